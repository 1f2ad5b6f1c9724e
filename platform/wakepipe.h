// A pipe by which one thread wakes another that polls: raise() makes the
// read end readable until clear(). Part of the poll set of the socket and
// serial-port waits.
#pragma once
#include <fcntl.h>
#include <unistd.h>

namespace velmora::platform {

class WakePipe {
 public:
  WakePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      read_ = fds[0];
      write_ = fds[1];
    }
  }
  ~WakePipe() {
    if (read_ >= 0) ::close(read_);
    if (write_ >= 0) ::close(write_);
  }
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;
  void raise() {
    const char b = 1;
    if (write_ >= 0) {
      [[maybe_unused]] ssize_t n = ::write(write_, &b, 1);
    }
  }
  void clear() {
    char drop[64];
    while (read_ >= 0 && ::read(read_, drop, sizeof drop) > 0) {
    }
  }
  int fd() const { return read_; }

 private:
  int read_ = -1, write_ = -1;
};

}  // namespace velmora::platform
