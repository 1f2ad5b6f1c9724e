// Child processes; see process.h.
#include "process.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

// Starts a program through posix_spawn, moves bytes over pipes to and from it, and collects its
// exit status once. start() prepares the child's descriptors, environment and signal state, then
// stores the pid and the parent's pipe ends in the object. Reading and writing work on those ends,
// while wait(), hasEnded() and the destructor collect the child through reap(). A mutex shared by
// reap() and kill() guards the reaped_ flag, so no signal goes to a pid the system may have given
// to another process. runProcess() joins the steps: start, close input, drain output, wait, and
// kill on time-out.
extern char** environ;

namespace velmora::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline; -1 for no deadline.
int remainingMs(bool limited, Clock::time_point deadline) {
  if (!limited) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A passed deadline becomes 0, so poll() checks once and returns; a negative number would make
  // it wait without limit.
  return left < 0 ? 0 : static_cast<int>(left);
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  for (const auto& change : changes) {
    auto eq = change.find('=');
    // Without '=' eq is npos, and substr() then takes the whole text as the name.
    std::string name = change.substr(0, eq);
    if (name.empty()) continue;
    for (auto it = env.begin(); it != env.end();) {
      // The '=' is part of the comparison, so a change to "A" removes "A=0" but leaves "AB=2". The
      // loop goes on after a match, which removes duplicates too.
      if (it->compare(0, name.size() + 1, name + "=") == 0) it = env.erase(it);
      else ++it;
    }
    if (eq != std::string::npos) env.push_back(change);
  }
  return env;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged while the
// result is used. The closing null marks the end of the list for posix_spawn.
std::vector<char*> cStrings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// The pieces of a posix_spawn call, released on every way out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

ChildProcess::~ChildProcess() {
  closeFd(in_);
  closeFd(out_);
  closeFd(err_);
  if (pid_ > 0 && !reaped_) {
    // The kill comes first because reap(true) blocks until the child has ended, holding guard_ all
    // the while.
    kill();
    reap(true);
  }
}

void ChildProcess::closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool ChildProcess::start(const SpawnOptions& o) {
  error_.clear();
  errorNumber_ = 0;
  // pid_ keeps its value after the child is reaped, so one object starts one child at most. A
  // failed start leaves it at -1, and start() may be called again.
  if (pid_ > 0) {
    error_ = "A child process was already started";
    return false;
  }
  if (o.argv.empty() || o.argv[0].empty()) {
    error_ = "No program to start";
    return false;
  }
  using Stream = SpawnOptions::Stream;
  SpawnSetup s;
  // Every descriptor is made close-on-exec, so children that other threads
  // start at the same time never inherit our pipe ends.
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* p : {inPipe, outPipe, errPipe})
      for (int i = 0; i < 2; ++i)
        if (p[i] >= 0) ::close(p[i]);
  };
  auto failWith = [&](const std::string& what, int err) {
    // The error number came in as a copy, so these close calls cannot disturb it by changing
    // errno.
    closeAll();
    error_ = what + ": " + std::strerror(err);
    errorNumber_ = err;
    return false;
  };
  if (o.input == Stream::Pipe && ::pipe2(inPipe, O_CLOEXEC) != 0) return failWith("pipe", errno);
  // A descriptor given by the caller wins over the Stream setting. No pipe is made then, out_
  // stays -1, and readOutput() passes over that stream.
  bool outPiped = o.outputFd < 0 && o.output == Stream::Pipe;
  bool errPiped = !o.mergeErrors && o.errorFd < 0 && o.errors == Stream::Pipe;
  if (outPiped && ::pipe2(outPipe, O_CLOEXEC) != 0) return failWith("pipe", errno);
  if (errPiped && ::pipe2(errPipe, O_CLOEXEC) != 0) return failWith("pipe", errno);

  auto* fa = &s.actions;
  if (!o.workDir.empty()) posix_spawn_file_actions_addchdir_np(fa, o.workDir.c_str());
  if (o.input == Stream::Pipe) posix_spawn_file_actions_adddup2(fa, inPipe[0], 0);
  else if (o.input == Stream::Null) posix_spawn_file_actions_addopen(fa, 0, "/dev/null", O_RDONLY, 0);

  if (o.outputFd >= 0) posix_spawn_file_actions_adddup2(fa, o.outputFd, 1);
  else if (outPiped) posix_spawn_file_actions_adddup2(fa, outPipe[1], 1);
  else if (o.output == Stream::Null) posix_spawn_file_actions_addopen(fa, 1, "/dev/null", O_WRONLY, 0);

  // File actions run in the order they were added, so descriptor 1 already has its final target
  // when it is copied to 2.
  if (o.mergeErrors) posix_spawn_file_actions_adddup2(fa, 1, 2);
  else if (o.errorFd >= 0) posix_spawn_file_actions_adddup2(fa, o.errorFd, 2);
  else if (errPiped) posix_spawn_file_actions_adddup2(fa, errPipe[1], 2);
  else if (o.errors == Stream::Null) posix_spawn_file_actions_addopen(fa, 2, "/dev/null", O_WRONLY, 0);

  // A group of its own (unless the caller keeps it in its own), an empty
  // signal mask and default handling of the signals a parent commonly ignores.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so these have to be reset by name.
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (o.ownGroup) flags |= POSIX_SPAWN_SETPGROUP;
  posix_spawnattr_setflags(&s.attr, flags);
  // Group 0 makes the child the leader of a group numbered like its own pid, which kill() relies
  // on when it signals -pid_. It takes effect only with POSIX_SPAWN_SETPGROUP.
  posix_spawnattr_setpgroup(&s.attr, 0);
  posix_spawnattr_setsigmask(&s.attr, &none);
  posix_spawnattr_setsigdefault(&s.attr, &defaults);

  std::vector<std::string> args = o.argv;
  std::vector<std::string> env = childEnvironment(o.environment);
  auto argvC = cStrings(args);
  auto envC = cStrings(env);
  pid_t pid = -1;
  int rc = o.argv[0].find('/') == std::string::npos
               ? posix_spawnp(&pid, argvC[0], fa, &s.attr, argvC.data(), envC.data())
               : posix_spawn(&pid, argvC[0], fa, &s.attr, argvC.data(), envC.data());
  // posix_spawn returns its error number instead of setting errno, hence rc here.
  if (rc != 0) return failWith("Cannot start \"" + o.argv[0] + "\"", rc);

  // Keep our ends, close the child's.
  in_ = inPipe[1];
  // An end marked -1 is skipped by closeAll() below, which then closes just the child's ends.
  inPipe[1] = -1;
  out_ = outPipe[0];
  outPipe[0] = -1;
  err_ = errPipe[0];
  errPipe[0] = -1;
  // Were the parent to keep a write end of an output pipe open, readOutput() would never see end
  // of file.
  closeAll();
  std::lock_guard<std::mutex> g(guard_);
  pid_ = pid;
  ownGroup_ = o.ownGroup;
  reaped_ = false;
  cancelled_ = false;
  status_ = ExitStatus{};
  return true;
}

bool ChildProcess::writeInput(const std::string& data) {
  if (in_ < 0) return false;
  // A child that has closed its input would raise SIGPIPE, which ends the
  // whole program by default: block it on this thread and consume it.
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  bool ok = true;
  const char* p = data.data();
  size_t n = data.size();
  while (n > 0) {
    ssize_t w = ::write(in_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      ok = false;
      if (errno == EPIPE) {
        struct timespec zero = {0, 0};
        // The blocked SIGPIPE is still pending; it is taken here without waiting, or it would be
        // delivered once the old mask returns.
        sigtimedwait(&pipeSet, nullptr, &zero);
      }
      break;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

void ChildProcess::closeInput() { closeFd(in_); }

bool ChildProcess::readOutput(const std::function<void(const char*, size_t, bool)>& onData, int64_t timeoutMs) {
  const bool limited = timeoutMs >= 0;
  // The deadline is fixed once, so neither arriving data nor an interrupted poll() extends it.
  const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
  char buf[4096];
  while (out_ >= 0 || err_ >= 0) {
    struct pollfd fds[2];
    nfds_t n = 0;
    if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
    if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
    int rc = ::poll(fds, n, remainingMs(limited, deadline));
    if (rc < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (rc == 0) return false;  // timed out
    for (nfds_t i = 0; i < n; ++i) {
      // A hang-up leads to a read as well: what remains in the pipe is handed over first, then a
      // read of 0 closes our end.
      if (!fds[i].revents) continue;
      bool isError = fds[i].fd == err_;
      int& fd = isError ? err_ : out_;
      ssize_t got = ::read(fd, buf, sizeof buf);
      if (got > 0) onData(buf, static_cast<size_t>(got), isError);
      else if (got == 0 || errno != EINTR) closeFd(fd);
    }
  }
  return true;
}

bool ChildProcess::readAll(std::string& output, std::string& errors, int64_t timeoutMs) {
  return readOutput([&](const char* p, size_t n, bool isError) { (isError ? errors : output).append(p, n); },
                    timeoutMs);
}

bool ChildProcess::reap(bool block) {
  std::lock_guard<std::mutex> g(guard_);
  if (pid_ <= 0) return false;
  if (reaped_) return true;
  int st = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &st, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  // Set even when waitpid() fails, as there is nothing left to collect; the status then keeps code
  // -1 and signal 0.
  reaped_ = true;
  status_ = ExitStatus{};
  // A child calling exit(3) gives exited true and code 3; one ended by SIGKILL gives exited false,
  // code -1 and signal 9.
  if (r > 0 && WIFEXITED(st)) {
    status_.exited = true;
    status_.code = WEXITSTATUS(st);
  } else if (r > 0 && WIFSIGNALED(st)) {
    status_.signal = WTERMSIG(st);
  }
  status_.cancelled = cancelled_;
  return true;
}

bool ChildProcess::wait(int64_t timeoutMs) {
  if (pid_ <= 0) return false;
  const bool limited = timeoutMs >= 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
  // Polled, so that kill() from another thread can still tell whether the
  // pid is ours; the pause grows to 20 ms.
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    // Checked before the deadline, so a time-out of 0 still notices a child that has ended.
    if (reap(false)) return true;
    if (limited && Clock::now() >= deadline) return false;
    auto step = pause;
    // The cast drops fractions, so 0.4 ms left counts as 0; the added millisecond keeps the last
    // step from being an empty sleep.
    if (limited)
      step = std::min(step, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()) +
                                std::chrono::milliseconds(1));
    std::this_thread::sleep_for(step);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

bool ChildProcess::hasEnded() { return reap(false); }

bool ChildProcess::kill(int signal) {
  std::lock_guard<std::mutex> g(guard_);
  // With guard_ held, reap() cannot collect the child between this check and the signal, and an
  // uncollected pid is not reused.
  if (pid_ <= 0 || reaped_) return false;
  cancelled_ = true;
  // A child that leads its own group: end it and everything it started.
  if (!ownGroup_ || ::kill(-pid_, signal) != 0) ::kill(pid_, signal);
  return true;
}

RunResult runProcess(const SpawnOptions& options, int64_t timeoutMs) {
  RunResult r;
  ChildProcess child;
  if (!child.start(options)) {
    r.error = child.error();
    return r;
  }
  r.started = true;
  const auto begin = Clock::now();
  // Reading and waiting share one budget: of 1000 ms, a read that took 700 leaves 300 for the
  // wait.
  auto left = [&]() -> int64_t {
    if (timeoutMs < 0) return -1;
    auto used = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    return used >= timeoutMs ? 0 : timeoutMs - used;
  };
  child.closeInput();
  // Output is drained before waiting, because a child blocked on a full pipe would not end.
  bool done = child.readAll(r.output, r.errors, left()) && child.wait(left());
  if (!done) {
    r.timedOut = true;
    child.kill();
    // The wait needs no limit, since SIGKILL cannot be caught or ignored; it makes the status
    // below valid.
    child.wait();
  }
  r.status = child.status();
  return r;
}

}  // namespace velmora::platform
