// Child processes.
//
// A child is started with posix_spawn from an argument vector, never through
// a shell, so no text the user typed can change what runs. Its working folder
// is set for the child alone. Each child leads a process group of its own
// unless asked to stay in the caller's, so cancelling it also ends whatever
// it started (make's compilers, say).
#pragma once
#include <cstdint>
#include <csignal>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora::platform {

struct SpawnOptions {
  enum class Stream { Inherit, Null, Pipe };

  // argv[0] is the program: a path holding '/' (relative to the child's
  // working folder), or a bare name looked up on PATH.
  std::vector<std::string> argv;
  // The child's working folder; empty: the parent's.
  std::string workDir;
  // Changes to the inherited environment: "NAME=value" sets, "NAME" removes.
  std::vector<std::string> environment;
  Stream input = Stream::Null;
  Stream output = Stream::Pipe;
  Stream errors = Stream::Pipe;
  // The child's standard error goes wherever its standard output goes.
  bool mergeErrors = false;
  // False: the child stays in the caller's process group, so whatever ends
  // the caller's group (a cancelled build, a terminal's interrupt) reaches
  // the child too; kill() then ends the child alone.
  bool ownGroup = true;
  // When not negative, the child's standard output (error) is this
  // descriptor, e.g. the write end of a pipe the caller reads itself; it
  // overrides output (errors).
  int outputFd = -1;
  int errorFd = -1;
};

struct ExitStatus {
  bool exited = false;  // ended by exit(); code is valid
  int code = -1;
  int signal = 0;          // the signal that ended it otherwise
  bool cancelled = false;  // kill() was called before it ended
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // A child still running is killed (with its group) and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the child; false with error() set when it could not be started
  // (the program missing or not executable, the working folder missing, ...).
  bool start(const SpawnOptions& options);
  const std::string& error() const { return error_; }
  // The system's error number of the failed start (0 when none).
  int errorNumber() const { return errorNumber_; }
  pid_t pid() const { return pid_; }

  // Writes to the child's standard input (input == Pipe); false when the
  // child no longer reads it.
  bool writeInput(const std::string& data);
  void closeInput();

  // Hands what arrives on the output and error pipes to onData (isError
  // tells which) until both reach end of file (true) or timeoutMs passes
  // (false; negative: no limit).
  bool readOutput(const std::function<void(const char* data, size_t size, bool isError)>& onData,
                  int64_t timeoutMs = -1);
  // readOutput collecting into two texts (appended to).
  bool readAll(std::string& output, std::string& errors, int64_t timeoutMs = -1);

  // Waits for the child to end; true when it has (status() is then valid).
  bool wait(int64_t timeoutMs = -1);
  bool hasEnded();
  const ExitStatus& status() const { return status_; }

  // Sends signal (SIGKILL by default) to the child's process group (to the
  // child alone when it stays in the caller's group) and marks
  // the child cancelled. Safe from another thread while one waits. False when
  // the child has already been reaped or was never started.
  bool kill(int signal = SIGKILL);

 private:
  bool reap(bool block);
  void closeFd(int& fd);
  std::mutex guard_;  // pid_, reaped_, cancelled_ between kill() and reaping
  pid_t pid_ = -1;
  bool ownGroup_ = true;
  bool reaped_ = false;
  bool cancelled_ = false;
  ExitStatus status_;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string error_;
  int errorNumber_ = 0;
};

struct RunResult {
  bool started = false;
  bool timedOut = false;  // killed after timeoutMs
  std::string error;      // why it did not start
  ExitStatus status;
  std::string output, errors;
};
// Starts the child, collects its output and waits for it; a child still
// running after timeoutMs (negative: no limit) is killed.
RunResult runProcess(const SpawnOptions& options, int64_t timeoutMs = -1);

}  // namespace velmora::platform
