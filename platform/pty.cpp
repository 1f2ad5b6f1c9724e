// Pseudo-terminals; see pty.h.
#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::platform {

namespace {

// Opens a pseudo-terminal pair and moves bytes through its master side. open() must succeed before
// read() or write() can do anything; it also makes a pipe that read() polls beside the master, so
// that wake() can end a wait from another thread. Closed descriptors are held as -1, which makes
// close() harmless to repeat and lets open() begin with it.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

PseudoTerminal::~PseudoTerminal() { close(); }

bool PseudoTerminal::open() {
  close();
  auto fail = [this](const char* what) {
    // The message is built before close(), which may change errno.
    error_ = std::string(what) + ": " + std::strerror(errno);
    close();
    return false;
  };
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return fail("cannot open a pseudo-terminal");
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return fail("cannot unlock the pseudo-terminal");
  char name[256];
  if (::ptsname_r(master_, name, sizeof name) != 0) return fail("cannot name the pseudo-terminal");
  path_ = name;
  terminal_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal_ < 0) return fail("cannot open the terminal side");
  termios mode{};
  if (::tcgetattr(terminal_, &mode) != 0) return fail("cannot read the terminal mode");
  ::cfmakeraw(&mode);
  if (::tcsetattr(terminal_, TCSANOW, &mode) != 0) return fail("cannot set raw mode");
  // Non-blocking mode lets write() stop at a full queue and read() stop once the queue is empty,
  // instead of hanging.
  const int flags = ::fcntl(master_, F_GETFL);
  if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0)
    return fail("cannot set the terminal non-blocking");
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return fail("cannot make a wake-up pipe");
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  return true;
}

void PseudoTerminal::close() {
  closeFd(terminal_);
  closeFd(master_);
  closeFd(wakeRead_);
  closeFd(wakeWrite_);
  path_.clear();
}

size_t PseudoTerminal::write(const char* data, size_t size) {
  size_t done = 0;
  while (master_ >= 0 && done < size) {
    const ssize_t n = ::write(master_, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the terminal's queue is full: the rest is dropped
    }
  }
  return done;
}

bool PseudoTerminal::read(std::string& out, int timeoutMs) {
  if (master_ < 0) return false;
  pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  int ready;
  do {
    ready = ::poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
  } while (ready < 0 && errno == EINTR);
  // The wake-up byte is left in the pipe, so later reads return false too, until open() makes a
  // new pipe.
  if (ready < 0 || (fds[1].revents & POLLIN)) return false;
  if (fds[0].revents & POLLIN) {
    char buffer[256];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) {
        out.append(buffer, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
  }
  return true;
}

void PseudoTerminal::wake() {
  if (wakeWrite_ < 0) return;
  const char byte = 1;
  // The result can be ignored: if the pipe is full, a byte is already waiting there and wakes the
  // reader.
  [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &byte, 1);
}

}  // namespace velmora::platform
