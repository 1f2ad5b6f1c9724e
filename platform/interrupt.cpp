// The console interrupt as a flag; see interrupt.h.
#include "interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace velmora::platform {

namespace {

std::atomic<bool> requested{false};

void onInterrupt(int) { requested.store(true); }

}  // namespace

void catchInterrupts() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

bool interruptRequested() { return requested.load(); }

void clearInterruptRequest() { requested.store(false); }

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

}  // namespace velmora::platform
