// The simulated UARTs' way to the host and back; see uartrouting.h.
#include "uartrouting.h"

#include <mutex>

#include "simtarget.h"
#include "utilities.h"

namespace velmora::simdriver {

namespace {

// Each sink slot is read, written and called under the sinkGuard of the same index, and host under
// hostGuard, so uartOutput on one channel takes no lock of the other.
struct Routing {
  // Recursive: a sink may detach itself from inside its own call.
  std::recursive_mutex sinkGuard[2];
  ObUartSinkFn sinks[2] = {nullptr, nullptr};
  // Not recursive: host is called with this held, so it must not enter send, offer or
  // setUartHostFunction again on the same thread.
  std::mutex hostGuard;
  PeripheralApiFn host = nullptr;
};

Routing& routing() {
  static Routing r;
  return r;
}

// Tries each byte once and ignores the answer of host, so a refused byte is lost while the bytes
// after it are still tried.
void send(uint32_t channel, const char* text, int length) {
  Routing& r = routing();
  std::lock_guard<std::mutex> g(r.hostGuard);
  if (!r.host || !text) return;
  // The cast makes bytes from 0x80 up negative whether or not plain char is signed: 0xE9 becomes
  // -23.
  for (int i = 0; i < length; ++i) r.host(channel, 0, static_cast<signed char>(text[i]));
}

int offer(uint32_t channel, const char* text, int length) {
  Routing& r = routing();
  std::lock_guard<std::mutex> g(r.hostGuard);
  if (!r.host) return -1;
  int taken = 0;
  // The model refuses a byte only when its queue is full, and only the
  // simulation's clock makes room: the first refusal ends the offer.
  while (text && taken < length && r.host(channel, 0, static_cast<signed char>(text[taken])) == 1) ++taken;
  // Null text with a host function set gives 0, not -1.
  return taken;
}

// The channel indexes the arrays unchecked, so it must be 0 or 1.
void clearSink(uint32_t channel) {
  Routing& r = routing();
  std::lock_guard<std::recursive_mutex> g(r.sinkGuard[channel]);
  r.sinks[channel] = nullptr;
}

bool hasSink(uint32_t channel) {
  Routing& r = routing();
  std::lock_guard<std::recursive_mutex> g(r.sinkGuard[channel]);
  return r.sinks[channel] != nullptr;
}

}  // namespace

void uartOutput(uint32_t channel, uint32_t kind, uint32_t byte) {
  if (kind != 0) return;
  Routing& r = routing();
  const uint32_t index = channel ? 1 : 0;
  std::lock_guard<std::recursive_mutex> g(r.sinkGuard[index]);
  if (!r.sinks[index]) return;
  // The closing 0 ends the text for a sink that reads to a terminator; a transmitted 0 byte still
  // arrives, with length 1.
  const char text[2] = {static_cast<char>(byte), 0};
  r.sinks[index](text, 1);
}

void uartSend0(const char* text, int length) { send(0, text, length); }
void uartSend1(const char* text, int length) { send(1, text, length); }

int offerUartInput(uint32_t channel, const char* text, int length) { return offer(channel ? 1 : 0, text, length); }

int uartChannelOf(const std::string& name) {
  if (driver::compareNoCase(name, "UART0") == 0) return 0;
  if (driver::compareNoCase(name, "UART1") == 0) return 1;
  return -1;
}

void setUartHostFunction(PeripheralApiFn api) {
  Routing& r = routing();
  std::lock_guard<std::mutex> g(r.hostGuard);
  r.host = api;
}

// Replaces any earlier sink of the channel; an unknown name changes nothing, sendOut included. The
// host function is not set here: what the send function is given goes nowhere until
// setUartHostFunction has set one.
bool attachUart(const std::string& name, ObUartSinkFn sink, ObUartSinkFn* sendOut) {
  const int found = uartChannelOf(name);
  if (found < 0) return false;
  const uint32_t channel = static_cast<uint32_t>(found);
  Routing& r = routing();
  {
    std::lock_guard<std::recursive_mutex> g(r.sinkGuard[channel]);
    r.sinks[channel] = sink;
  }
  if (sendOut) *sendOut = channel ? uartSend1 : uartSend0;
  return true;
}

void detachUart(const std::string& name) {
  if (driver::compareNoCase(name, "UART0") == 0) {
    clearSink(0);
  } else if (driver::compareNoCase(name, "UART1") == 0) {
    clearSink(1);
  } else if (driver::compareNoCase(name, "ALLDEVICES") == 0) {
    clearSink(0);
    clearSink(1);
  } else {
    throw TargetException(SIM_INVALID_PARAMETER);
  }
  // Detaching UART0 while UART1 has a sink keeps the host function. Once withdrawn, a later
  // attachUart does not bring it back.
  if (!hasSink(0) && !hasSink(1)) setUartHostFunction(nullptr);
}

}  // namespace velmora::simdriver
