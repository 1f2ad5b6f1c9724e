// Small helpers shared by the assembler tests: a file read whole, a fresh
// temporary folder named after the running test, and the real vexaasm run
// in a folder with its console output kept.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

extern char** environ;

// The whole content of a file ("" when it cannot be read).
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Everything written so far to a console stream (a temporary file).
inline std::string stream_text(std::FILE* out) {
  std::fflush(out);
  std::rewind(out);
  std::string s;
  for (int c; (c = std::fgetc(out)) != EOF;) s += char(c);
  return s;
}

// An empty folder "<what>_<pid>_<test name>" under the system's temporary
// folder, one level even for a parameterised test; the caller removes it.
inline std::filesystem::path make_temp_dir(const std::string& what) {
  return velmora::platform::test::freshTestFolder(what);
}

// The build tree's vexaasm as an installation without the outside message
// formatter runs it (a link in a folder of its own, tests/asm-plain/bin), so
// its console shows the assembler's own message formats.
inline std::string plain_vexaasm() {
  namespace fs = std::filesystem;
  const fs::path built = fs::path(VELMORA_BUILD_DIR) / "bin" / "vexaasm";
  const fs::path folder = fs::path(VELMORA_BUILD_DIR) / "tests" / "asm-plain" / "bin";
  const fs::path linked = folder / "vexaasm";
  std::error_code ec;
  if (!fs::equivalent(built, linked, ec)) {
    fs::create_directories(folder, ec);
    const fs::path fresh = folder / ("vexaasm." + std::to_string(getpid()));
    fs::remove(fresh, ec);
    fs::create_hard_link(built, fresh, ec);
    if (!ec) fs::rename(fresh, linked, ec);
    fs::remove(fresh, ec);
  }
  return fs::equivalent(built, linked, ec) ? linked.string() : built.string();
}

// Runs the vexaasm of the build tree (plain_vexaasm) with `args` in `dir`,
// its standard output going to dir/stdout.txt (copied to `console` when
// given); returns the exit status, or -1 when it did not start or did not
// exit normally.
inline int run_vexaasm(const std::filesystem::path& dir, std::vector<std::string> args,
                       std::string* console = nullptr) {
  std::string exe = plain_vexaasm();
  std::vector<char*> argv;
  argv.push_back(exe.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string out_path = (dir / "stdout.txt").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  EXPECT_EQ(rc, 0);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (console) *console = read_file(out_path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
