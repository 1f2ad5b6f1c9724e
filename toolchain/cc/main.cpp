// vexacc: the compiler driver of the Vexa toolchain.
#include <signal.h>

#include "driver.h"

namespace {
volatile std::sig_atomic_t interrupted = 0;
// Only notes the interrupt: the driver ends the running child and the run
// from its own loop.
void on_interrupt(int) { interrupted = 1; }
}  // namespace

int main(int argc, char** argv) {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  // Ctrl-C, a kill or timeout's TERM and a closed terminal all end the run
  // the same way: the running pass is stopped and the intermediate files
  // are removed.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
  velmora::cc::CcContext cx;
  cx.interrupted = &interrupted;
  return velmora::cc::cc_main(cx, argc, argv);
}
