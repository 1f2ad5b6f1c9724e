// Helpers shared by the front end's tests: a context whose messages are
// kept, the preprocessed text of a source in memory, temporary folders and
// the real vexafe run in a folder.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "context.h"
#include "ppwriter.h"
#include "preprocessor.h"

extern char** environ;

namespace velmora::fe::test {

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// An empty folder named after the running test; removed by the caller.
inline std::filesystem::path makeTempDir(const std::string& what) {
  std::filesystem::path d = std::filesystem::temp_directory_path() /
                            (what + "_" + std::to_string(getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

// A context for in-memory work: messages go to `messages`.
struct TestContext {
  FeContext cx;
  std::string messages;
  TestContext() {
    cx.diag.setSink(&messages);
    cx.installInclude = std::string(VELMORA_BUILD_DIR) + "/include";
  }
};

// The preprocessed text of `text` (without #line markers), messages in t.messages.
inline std::string preprocess(TestContext& t, const std::string& text,
                              const std::string& name = "t.c") {
  Preprocessor pp(t.cx);
  PpWriter w(t.cx.sources, false);
  pp.addObserver(&w);
  try {
    pp.beginText(name, text);
    Token tok;
    do {
      pp.next(tok);
    } while (tok.kind != Tok::Eof);
  } catch (const FeFatal&) {
  }
  return w.text();
}

// Runs the build tree's vexafe in `dir` with `args` (OSTRAARG unset);
// standard output into *console. Answers the exit status.
inline int runVexafe(const std::filesystem::path& dir, std::vector<std::string> args,
                     std::string* console = nullptr, const std::string& ostraarg = "",
                     bool useEnv = false) {
  std::string exe = std::string(VELMORA_BUILD_DIR) + "/bin/vexafe";
  std::vector<char*> argv;
  argv.push_back(exe.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "OSTRAARG=", 9) != 0) envText.push_back(*e);
  }
  if (useEnv) envText.push_back("OSTRAARG=" + ostraarg);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string outPath = (dir / "stdout.txt").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  EXPECT_EQ(rc, 0);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (console) *console = readFile(outPath);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace velmora::fe::test
