// Helpers shared by the front end's tests: a context whose messages are
// kept, the preprocessed text of a source in memory, temporary folders and
// the real vexafe run in a folder.
#pragma once
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "context.h"
#include "ppwriter.h"
#include "process.h"
#include "preprocessor.h"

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
  // A parameterised test's name holds a '/': one folder level, so that the
  // test's removal of the folder leaves nothing behind in the shared
  // temporary folder (a parent left there, under another user's name, would
  // refuse the next run that draws the same process number).
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  std::filesystem::path d =
      std::filesystem::temp_directory_path() / (what + "_" + std::to_string(getpid()) + "_" + name);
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
inline std::string preprocess(TestContext& t, const std::string& text, const std::string& name = "t.c") {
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

// Runs a program (a path, or a name looked up on PATH) in `dir` with
// `args` and the environment changes of platform::SpawnOptions; its
// standard output (with its errors when `mergeErrors`) into *out. Answers
// the exit status, -1 when it did not start or did not exit normally.
inline int runIn(const std::filesystem::path& dir, const std::string& exe, std::vector<std::string> args,
                 std::string* out = nullptr, std::vector<std::string> environment = {}, bool mergeErrors = false) {
  platform::SpawnOptions o;
  o.argv.push_back(exe);
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.workDir = dir.string();
  o.environment = std::move(environment);
  o.mergeErrors = mergeErrors;
  platform::RunResult r = platform::runProcess(o, 300000);
  EXPECT_TRUE(r.started) << exe << ": " << r.error;
  if (out) *out = r.output;
  return r.status.exited ? r.status.code : -1;
}

// Runs the build tree's program `name` in `dir` (see runIn).
inline int runBuilt(const std::filesystem::path& dir, const std::string& name, std::vector<std::string> args,
                    std::string* out = nullptr) {
  return runIn(dir, std::string(VELMORA_BUILD_DIR) + "/bin/" + name, std::move(args), out);
}

// Runs the build tree's vexafe in `dir` with `args`; OSTRAARG unset, or
// set to `ostraarg` when `useEnv`.
inline int runVexafe(const std::filesystem::path& dir, std::vector<std::string> args, std::string* console = nullptr,
                     const std::string& ostraarg = "", bool useEnv = false) {
  return runIn(dir, std::string(VELMORA_BUILD_DIR) + "/bin/vexafe", std::move(args), console,
               {useEnv ? "OSTRAARG=" + ostraarg : "OSTRAARG"});
}

}  // namespace velmora::fe::test
