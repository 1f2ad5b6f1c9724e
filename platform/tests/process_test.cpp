/*
 * Runs the helper program plat_test_child in its various modes and checks what the parent sees of
 * it: output, exit status, environment, working folder, process group and cleanup. Most tests use
 * runProcess, which starts the child, collects its output and waits in one call. Those that feed
 * input or kill a running child drive a ChildProcess themselves, from start() to wait().
 */
#include "process.h"

#include "files.h"
#include "test_util.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace velmora::platform;
using velmora::platform::test::TempDir;
using velmora::platform::test::testBinPath;
using namespace std::chrono_literals;

namespace {
// The first of args picks what the child does, and the rest are that mode's own arguments.
SpawnOptions helper(std::vector<std::string> args) {
  SpawnOptions o;
  o.argv = {testBinPath("plat_test_child")};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  return o;
}

// True while pid names a process that has not ended (zombies count as ended).
bool alive(pid_t pid) {
  std::string stat;
  if (!readFile("/proc/" + std::to_string(pid) + "/stat", stat)) return false;
  // The line reads "pid (name) state", and the name may itself hold spaces and parentheses.
  // Searching from the end finds the true closing one, with the state letter two places on: in "42
  // (a) b) S 1" that is the S.
  auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}
}  // namespace

TEST(Process, ArgumentsPassVerbatimWithoutAShell) {
  auto r = runProcess(helper({"args", "two words", "$HOME", "a;b|c", "'q'", ""}));
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_TRUE(r.status.exited);
  EXPECT_EQ(r.status.code, 0);
  // Each argument is printed on a line of its own, so the empty last one shows as the second of
  // the two final newlines.
  EXPECT_EQ(r.output, "two words\n$HOME\na;b|c\n'q'\n\n");
}

TEST(Process, WorkingFolderIsTheChildsAlone) {
  TempDir dir;
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  auto o = helper({"cwd"});
  o.workDir = dir.path();
  auto r = runProcess(o);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.output, dir.path() + "\n");
  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);

  o.workDir = dir / "missing";
  r = runProcess(o);
  // A working folder that cannot be entered counts as a failed start, not as a child that ran and
  // exited with an error.
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(r.error.empty());
}

TEST(Process, EnvironmentChanges) {
  ::setenv("VELMORA_PLAT_TEST_VAR", "parent", 1);
  auto o = helper({"env", "VELMORA_PLAT_TEST_VAR"});
  EXPECT_EQ(runProcess(o).output, "parent\n");
  // An entry is split at its first equals sign, so the value here is "child=1". An entry without
  // one, as below, removes the variable from the child's environment.
  o.environment = {"VELMORA_PLAT_TEST_VAR=child=1"};
  EXPECT_EQ(runProcess(o).output, "child=1\n");
  o.environment = {"VELMORA_PLAT_TEST_VAR"};
  EXPECT_EQ(runProcess(o).output, "(unset)\n");
  ::unsetenv("VELMORA_PLAT_TEST_VAR");
}

TEST(Process, StreamsSeparateMergedOrDiscarded) {
  auto o = helper({"streams"});
  auto r = runProcess(o);
  EXPECT_EQ(r.output, "out\nout2\n");
  EXPECT_EQ(r.errors, "err\n");

  o.mergeErrors = true;
  r = runProcess(o);
  // Sharing one stream keeps the order of writing, so err lands between the two output lines.
  EXPECT_EQ(r.output, "out\nerr\nout2\n");
  EXPECT_EQ(r.errors, "");

  o.mergeErrors = false;
  o.output = SpawnOptions::Stream::Null;
  o.errors = SpawnOptions::Stream::Null;
  r = runProcess(o);
  EXPECT_EQ(r.output + r.errors, "");
  EXPECT_EQ(r.status.code, 0);

  // The caller's own pipe as the child's output.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  o = helper({"streams"});
  o.outputFd = fds[1];
  o.mergeErrors = true;
  // Nobody reads the pipe until this returns, which works because the few bytes written fit into
  // it. A child that filled the pipe would block here.
  r = runProcess(o);
  ::close(fds[1]);
  // The loop ends when read gives 0, which needs every copy of the writing end closed. Without the
  // close above it would wait forever.
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(got, "out\nerr\nout2\n");
}

TEST(Process, InputPipe) {
  ChildProcess child;
  auto o = helper({"cat"});
  o.input = SpawnOptions::Stream::Pipe;
  ASSERT_TRUE(child.start(o)) << child.error();
  std::string big(200000, 'x');  // more than a pipe holds, so reading must overlap writing
  std::thread writer([&] {
    EXPECT_TRUE(child.writeInput(big));
    // Tells the child that its input is over. Otherwise a child copying until end of file would
    // not finish, and readAll would keep waiting.
    child.closeInput();
  });
  std::string out, err;
  EXPECT_TRUE(child.readAll(out, err));
  writer.join();
  EXPECT_TRUE(child.wait());
  EXPECT_EQ(out.size(), big.size());

  // Writing to a child that has ended fails instead of ending this program.
  ChildProcess quitter;
  auto q = helper({"exit", "0"});
  q.input = SpawnOptions::Stream::Pipe;
  ASSERT_TRUE(quitter.start(q));
  // Once the child has been waited for, its reading end is gone and the write below must fail. A
  // plain write to such a pipe raises SIGPIPE, which by default ends the writer.
  ASSERT_TRUE(quitter.wait());
  EXPECT_FALSE(quitter.writeInput("lost"));
}

TEST(Process, ExitStatusAndStartFailures) {
  struct Case {
    const char* code;
    int expect;
  } cases[] = {{"0", 0}, {"3", 3}, {"255", 255}};
  for (const auto& c : cases) {
    auto r = runProcess(helper({"exit", c.code}));
    EXPECT_TRUE(r.status.exited);
    EXPECT_EQ(r.status.code, c.expect);
    EXPECT_FALSE(r.status.cancelled);
  }
  SpawnOptions missing;
  missing.argv = {testBinPath("no_such_program")};
  auto r = runProcess(missing);
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("no_such_program"), std::string::npos);
  missing.argv = {"velmora-no-such-program-on-path"};
  EXPECT_FALSE(runProcess(missing).started);
  missing.argv = {};
  EXPECT_FALSE(runProcess(missing).started);
  // A bare name is looked up on PATH.
  SpawnOptions onPath;
  onPath.argv = {"true"};
  EXPECT_EQ(runProcess(onPath).status.code, 0);
}

TEST(Process, KillEndsTheWholeGroup) {
  TempDir dir;
  std::string pidFile = dir / "grandchild.pid";
  ChildProcess child;
  ASSERT_TRUE(child.start(helper({"group", pidFile})));
  pid_t grandchild = 0;
  // Looks up to 500 times at 10 ms intervals, about 5 seconds. The text counts only once it ends
  // in a newline, so a number still being written is not taken for a whole one.
  for (int i = 0; i < 500 && grandchild == 0; ++i) {
    std::string text;
    if (readFile(pidFile, text) && !text.empty() && text.back() == '\n') grandchild = std::stoi(text);
    else std::this_thread::sleep_for(10ms);
  }
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(alive(grandchild));
  // A wait that runs out returns false and leaves the child running, so it can be waited for
  // again.
  EXPECT_FALSE(child.wait(20));

  std::thread canceller([&] { EXPECT_TRUE(child.kill()); });  // from another thread, as a Cancel button would
  canceller.join();
  ASSERT_TRUE(child.wait(5000));
  EXPECT_TRUE(child.status().cancelled);
  // A child ended by a signal has not exited, so the cause is in signal and not in code.
  EXPECT_FALSE(child.status().exited);
  EXPECT_EQ(child.status().signal, SIGKILL);
  // The grandchild is no child of this program and wait() does not cover it, so its end has to be
  // polled for.
  for (int i = 0; i < 500 && alive(grandchild); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(alive(grandchild));
  EXPECT_FALSE(child.kill());  // nothing left to kill
}

TEST(Process, AChildCanStayInTheCallersGroup) {
  SpawnOptions own = helper({"pgid"});
  RunResult r = runProcess(own);
  // The child prints its process group, which by default differs from the caller's.
  EXPECT_NE(std::stoi(r.output), static_cast<int>(getpgrp()));
  SpawnOptions shared = helper({"pgid"});
  shared.ownGroup = false;
  r = runProcess(shared);
  EXPECT_EQ(std::stoi(r.output), static_cast<int>(getpgrp()));
  // Killing it ends the child alone, not the group it shares with us.
  ChildProcess child;
  SpawnOptions sleeper = helper({"sleep", "60000"});
  sleeper.ownGroup = false;
  ASSERT_TRUE(child.start(sleeper));
  // A signal sent to the shared group would end this test program as well, so merely getting past
  // this call is part of the check.
  EXPECT_TRUE(child.kill());
  ASSERT_TRUE(child.wait(5000));
  EXPECT_EQ(child.status().signal, SIGKILL);
}

TEST(Process, TimeoutKillsAndDestructorReaps) {
  auto r = runProcess(helper({"sleep", "10000"}), 100);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_TRUE(r.status.cancelled);

  pid_t pid;
  {
    // The inner scope makes the destructor run while the child still sleeps. The pid is kept
    // outside to look for the process afterwards.
    ChildProcess child;
    ASSERT_TRUE(child.start(helper({"sleep", "10000"})));
    pid = child.pid();
  }
  EXPECT_FALSE(alive(pid));
  // Needed besides alive(), which is false for a zombie too.
  EXPECT_FALSE(pathExists("/proc/" + std::to_string(pid)));  // reaped, no zombie left
}
