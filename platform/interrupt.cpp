// The console interrupt as a flag; see interrupt.h.
#include "interrupt.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace velmora::platform {

namespace {

std::atomic<bool> requested{false};

// Runs inside the signal handler, where little is allowed, so it only stores the flag.
void onInterrupt(int) { requested.store(true); }

}  // namespace

void catchInterrupts() {
  // The braces zero sa_flags: without SA_RESTART, a read blocked when SIGINT comes fails with
  // EINTR instead of resuming.
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

bool interruptRequested() { return requested.load(); }

void clearInterruptRequest() { requested.store(false); }

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

long readStandardInput(char* buffer, std::size_t size, int timeoutMs) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  const int ready = ::poll(&in, 1, timeoutMs);
  if (ready <= 0) return -1;
  const ssize_t n = ::read(STDIN_FILENO, buffer, size);
  // Any other read error counts as end of input, so a caller that loops on -1 does not loop
  // forever.
  if (n < 0) return errno == EINTR || errno == EAGAIN ? -1 : 0;
  return static_cast<long>(n);
}

}  // namespace velmora::platform
