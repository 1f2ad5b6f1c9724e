// A temporary folder in which a test runs the installed tools of the build
// tree (vexafe, vexacg, vexaasm, vexalink, simrun) as a user would; removed
// with the fixture.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace velmora::cg::testing {

struct ToolFolder {
  std::filesystem::path dir;

  explicit ToolFolder(const char* prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    dir = mkdtemp(tmpl.data());
  }
  ~ToolFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  static std::filesystem::path build_path(const char* part) { return std::filesystem::path(VELMORA_BUILD_DIR) / part; }
  static bool has_tool(const char* tool) { return std::filesystem::exists(build_path("bin") / tool); }

  // Runs a program of the build tree in the folder, its messages and output
  // together; the code generator reads no arguments from the environment.
  platform::RunResult run(const std::string& tool, const std::vector<std::string>& args) const {
    platform::SpawnOptions o;
    o.argv = {(build_path("bin") / tool).string()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.workDir = dir.string();
    o.environment = {"OSTRAARG"};
    o.mergeErrors = true;
    return platform::runProcess(o, 120000);
  }

  std::string read(const std::string& name) const {
    std::ifstream in(dir / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }

  // The linker's command file of the test programs: code from 0, RAM from
  // FFA000h with the stack at its top; `more` adds lines before the output
  // line `t = <objects>`.
  static std::string link_commands(const std::string& objects, const std::string& more = "") {
    return "-FORMAT=INTEL\nRANGE ROM $000000 : $01FFFF\nRANGE RAM $FFA000 : $FFBFFF\nLOCATE CODE AT $000000\n" + more +
           "DEFINE __stack = HIGHADDR OF RAM + 1\nt = " + objects + "\n";
  }

  // The bytes of simrun's -dump lines ("FFA000: 07 00 00 ...").
  static std::vector<uint8_t> dumped_bytes(const std::string& output) {
    std::vector<uint8_t> got;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      if (line.size() < 8 || line[6] != ':' || !std::all_of(line.begin(), line.begin() + 6, [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
          }))
        continue;
      std::istringstream bytes(line.substr(7));
      for (std::string b; bytes >> b;) got.push_back(uint8_t(std::stoul(b, nullptr, 16)));
    }
    return got;
  }
};

}  // namespace velmora::cg::testing
