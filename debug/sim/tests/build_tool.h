// The simulator tests that make their programs with the toolchain run its
// programs from the build tree the same way, in a folder of the test's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace simtest {

// Runs the program of the build that argv[0] names, with the rest of argv,
// in folder; fails the test, with its output, unless it ends with status 0.
inline void runBuildTool(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
  velmora::platform::SpawnOptions o;
  o.argv = argv;
  o.argv[0] = std::string(VELMORA_BUILD_DIR) + "/bin/" + argv[0];
  o.workDir = folder.string();
  const velmora::platform::RunResult r = velmora::platform::runProcess(o, 60000);
  ASSERT_TRUE(r.started && r.status.exited && r.status.code == 0) << argv[0] << ": " << r.output << r.errors;
}

}  // namespace simtest
