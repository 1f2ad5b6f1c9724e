// The tools of the build run from a test: a program of the build's bin
// folder in a folder of the test's, its exit status and everything it
// wrote; a file's text; and a scratch folder that goes with the test.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace velmora::cg::test {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string text;
};

inline ToolRun run(const fs::path& dir, const std::string& program, const std::vector<std::string>& args) {
  platform::SpawnOptions o;
  o.argv = {(fs::path(VELMORA_BUILD_DIR) / "bin" / program).string()};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.workDir = dir.string();
  o.mergeErrors = true;
  platform::RunResult r = platform::runProcess(o, 300000);
  return ToolRun{r.status.exited ? r.status.code : -1, r.output + r.error};
}

inline std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A new folder under the temporary one, named from `stem`, removed with
// everything in it when the scratch goes.
struct Scratch {
  fs::path dir;
  explicit Scratch(const std::string& stem) {
    std::string t = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (mkdtemp(t.data())) dir = t;
  }
  ~Scratch() {
    if (!dir.empty()) fs::remove_all(dir);
  }
};

}  // namespace velmora::cg::test
