// obVexaSim.so: the simulator driver. The driver core's exported layer over
// ObSimDevice, registered when the library is loaded, and the driver's own
// exports: the simulator's cycle counter, its run limits and its two UARTs.
#include <new>
#include <string>

#include "device.h"
#include "obrecords.h"
#include "simdevice.h"
#include "simtarget.h"
#include "uartrouting.h"
#include "utilities.h"

using namespace velmora;
using namespace velmora::simdriver;

#define OB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

[[maybe_unused]] const bool registered = [] {
  driver::registerDeviceFactory([]() -> driver::ObDevice* { return new (std::nothrow) ObSimDevice; });
  driver::registerDriverInfo({"1.00", "23020901", "Simulator Obrin Layer DLL version %s (%s)"});
  return true;
}();

}  // namespace

OB_EXPORT int tGetClockCycles(uint32_t* cycles) { return readClockCycles(cycles) ? 1 : 0; }

OB_EXPORT int tSetClockCycles(uint32_t cycles) { return writeClockCycles(cycles) ? 1 : 0; }

// The run limits of the simulation (simtarget.h): a cycle limit and halt
// stops, taken by the next run; 1 when the simulator has them.
OB_EXPORT int tSetRunLimit(uint32_t cycles, uint32_t haltStops) { return setRunLimits(cycles, haltStops) ? 1 : 0; }

// How the last run ended: 1 a breakpoint or a stop, 2 the cycle limit, 3 a
// halt, 0 none yet.
OB_EXPORT int tGetRunEnd(uint32_t* end) { return lastRunEnd(end) ? 1 : 0; }

OB_EXPORT int tOpenComm(const char* name, ObUartSinkFn sink, ObUartSinkFn* send) {
  if (name) attachUart(name, sink, send);
  return 1;
}

// Typed input that loses nothing: the bytes go into the named UART's input
// queue, in order, as far as it has room, and the answer is how many it
// took (0 while it is full: the host keeps the rest and offers it again
// once the program has read). -1 for a name other than UART0 and UART1, or
// while no UART model takes input. The send function of tOpenComm drops
// what does not fit.
OB_EXPORT int tSendComm(const char* name, const char* text, int length) {
  const int channel = name ? uartChannelOf(name) : -1;
  if (channel < 0) return -1;
  return offerUartInput(static_cast<uint32_t>(channel), text, length);
}

OB_EXPORT int tCloseComm(const char* name) {
  if (!name) return 1;
  const std::string n = name;
  if (driver::compareNoCase(n, "UART0") == 0 || driver::compareNoCase(n, "UART1") == 0) detachUart(n);
  else if (driver::compareNoCase(n, "ALL") == 0) detachUart("ALLDEVICES");
  return 1;
}
