// Serial ports; see serialport.h.
#include "serialport.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::platform {

namespace {

// Drives a serial line through termios and ioctl calls on one non-blocking descriptor. open()
// claims the device and configure() then sets its mode; after that wait() reports arriving bytes,
// read() drains them, and write() sends, pausing in poll() when the output queue is full. stop()
// sets a flag and raises a wake pipe that wait() and write() both watch, and the next open()
// resets them.
bool speedOf(uint32_t baud, speed_t& speed) {
  static const struct {
    uint32_t baud;
    speed_t speed;
  } table[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},    {9600, B9600},
               {19200, B19200},   {38400, B38400},   {57600, B57600},  {115200, B115200},
               {230400, B230400}, {460800, B460800}, {921600, B921600}};
  for (const auto& t : table)
    if (t.baud == baud) {
      speed = t.speed;
      return true;
    }
  return false;
}

}  // namespace

SerialPort::SerialPort() = default;

// The class is named because virtual calls in a destructor do not reach a derived class.
SerialPort::~SerialPort() { SerialPort::close(); }

SerialPort::Open SerialPort::open(const std::string& device) {
  close();
  stopped_ = false;
  wake_.clear();
  fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return errno == EACCES || errno == EBUSY || errno == EPERM ? Open::Busy : Open::Missing;
  if (!::isatty(fd_)) {
    close();
    return Open::Missing;
  }
  // flock() turns away programs that take the same lock, while TIOCEXCL makes further opens of the
  // terminal fail.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd_, TIOCEXCL) != 0) {
    close();
    return Open::Busy;
  }
  haveCounts_ = false;
  // This first call only records the counters, so errors from before the opening are not reported.
  takeLineErrors();
  return Open::Ok;
}

void SerialPort::close() {
  if (fd_ >= 0) {
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
  fd_ = -1;
}

bool SerialPort::configure(uint32_t baud) {
  termios mode{};
  speed_t speed;
  if (fd_ < 0 || !speedOf(baud, speed) || ::tcgetattr(fd_, &mode) != 0) return false;
  ::cfmakeraw(&mode);
  // CLOCAL ignores the carrier line, so a cable without it still works; CREAD turns the receiver
  // on.
  mode.c_cflag |= CLOCAL | CREAD | CRTSCTS;
  mode.c_cflag &= ~(CSTOPB | PARENB);
  mode.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With both at 0 a read returns at once with whatever is there.
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  ::cfsetispeed(&mode, speed);
  ::cfsetospeed(&mode, speed);
  if (::tcsetattr(fd_, TCSANOW, &mode) != 0) return false;
  setDtr(true);
  return purge();
}

// Unlike configure(), this keeps the other mode settings and does not purge waiting bytes.
bool SerialPort::setBaud(uint32_t baud) {
  termios mode{};
  speed_t speed;
  if (fd_ < 0 || !speedOf(baud, speed) || ::tcgetattr(fd_, &mode) != 0) return false;
  ::cfsetispeed(&mode, speed);
  ::cfsetospeed(&mode, speed);
  return ::tcsetattr(fd_, TCSANOW, &mode) == 0;
}

bool SerialPort::purge() { return fd_ >= 0 && ::tcflush(fd_, TCIOFLUSH) == 0; }

bool SerialPort::setBreak(bool on) { return fd_ >= 0 && ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0; }

bool SerialPort::setDtr(bool on) {
  int bits = TIOCM_DTR;
  return fd_ >= 0 && ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

uint32_t SerialPort::takeLineErrors() {
  serial_icounter_struct c{};
  // Ports without counters (pseudo-terminals among them) report none.
  if (fd_ < 0 || ::ioctl(fd_, TIOCGICOUNT, &c) != 0) return 0;
  // The order matches the error bits: parity stands at index 2, so a change there gives 1 << 2 =
  // 0x04, kParity.
  int now[5] = {c.buf_overrun, c.overrun, c.parity, c.frame, c.brk};
  uint32_t mask = 0;
  if (haveCounts_)
    for (int i = 0; i < 5; ++i)
      if (now[i] != counts_[i]) mask |= 1u << i;
  for (int i = 0; i < 5; ++i) counts_[i] = now[i];
  haveCounts_ = true;
  return mask;
}

SerialPort::Wait SerialPort::wait(int timeoutMs) {
  if (stopped_ || fd_ < 0) return Wait::Stopped;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
  int n;
  do {
    n = ::poll(fds, 2, timeoutMs);
  } while (n < 0 && errno == EINTR);
  // stopped_ is tested again because stop() may have come during the poll.
  if (stopped_ || n < 0 || fds[1].revents) return Wait::Stopped;
  // A port whose other side went away reports a hang-up for ever: nothing
  // more will come, so the wait is spent idle.
  if (n > 0 && (fds[0].revents & POLLIN)) return Wait::Data;
  // poll() returns at once on a hang-up, so without this sleep a caller's loop would spin.
  if (n > 0 && timeoutMs > 0) ::usleep(static_cast<useconds_t>(timeoutMs) * 1000);
  return Wait::Idle;
}

size_t SerialPort::read(std::string& out) {
  size_t total = 0;
  char buffer[4096];
  while (fd_ >= 0) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
      total += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return total;
}

int SerialPort::write(const char* data, size_t size) {
  while (size > 0) {
    if (fd_ < 0) return EBADF;
    ssize_t n = ::write(fd_, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_.fd(), POLLIN, 0}};
      // The 5000 ms apply to each pause, not the whole text, so a slow port that keeps taking
      // bytes does not time out.
      if (::poll(fds, 2, 5000) <= 0 || stopped_ || fds[1].revents) return EIO;
    } else {
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

void SerialPort::stop() {
  // The flag is set before the pipe is raised, so a thread woken by it finds stopped_ true.
  stopped_ = true;
  wake_.raise();
}

}  // namespace velmora::platform
