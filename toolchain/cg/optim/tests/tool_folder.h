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
  // A long compilation under the sanitizers is given a longer bound.
  platform::RunResult run(const std::string& tool, const std::vector<std::string>& args, int timeoutMs = 120000) const {
    platform::SpawnOptions o;
    o.argv = {(build_path("bin") / tool).string()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.workDir = dir.string();
    o.environment = {"OSTRAARG"};
    o.mergeErrors = true;
    return platform::runProcess(o, timeoutMs);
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

  // The linker's command file that vexacc -keeplnk writes for the program
  // `name` (its start-up, crt.lib and the float stub), with a ROM of a
  // megabyte for code of some hundreds of kilobytes.
  static std::string megabyte_rom_link_file(const std::string& name) {
    const std::string lib = build_path("lib/std").string();
    return "-format = OMF695\n\n\"" + name + "\" = \"" + lib + "/startup.obj\",\"" + name + ".obj\",\"" + lib +
           "/crt.lib\",\"" + lib +
           "/fpdumy.obj\"\nORDER DATA,TEXT\nRANGE ROM $000000:$0fffff\nRANGE RAM $ffa000:$ffbfff\nCOPY DATA ROM\n"
           "LOCATE .startup at $000000\n"
           "define __low_romdata = copy base of DATA\ndefine __low_data = base of DATA\ndefine __len_data = length of "
           "DATA\n"
           "define __low_bss = base of BSS\ndefine __len_bss = length of BSS\ndefine __heaptop = highaddr of RAM\n"
           "define __stack = highaddr of RAM\ndefine __heapbot = top of RAM + 1\ndefine __vector_base = base of DATA\n"
           "define __low_romcode = copy base of CODE\ndefine __low_code = base of CODE\n"
           "define __len_code = length of CODE\ndefine __copy_code_to_ram = 0\n";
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
