// Tuart.so: the UART model's exports over a table of two channels.
//
// Channel n occupies ports C0h + 10h x n to C7h + 10h x n; the register is
// the port's low three bits and the channel its bit 4. An instance outside
// 0-1 is refused (its port range is empty), and a port, clock or host call
// of a channel that is not open reaches nothing and reads 0.
#include <atomic>

#include "peripheralmodel.h"
#include "uart.h"

using velmora::peripherals::UartChannel;

#define MODEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kChannels = 2;
// Written on the simulator's thread (open, close), read by the host's too.
std::atomic<UartChannel*> channels[kChannels];

UartChannel* channelOf(uint32_t instance) {
  return instance < kChannels ? channels[instance].load(std::memory_order_acquire) : nullptr;
}

UartChannel* channelOfPort(uint32_t port) { return channelOf((port >> 4) & 1); }

}  // namespace

MODEL_EXPORT uint32_t Tuart_open(uint32_t instance, void* callback, uint32_t* ports, uint8_t* requests,
                                 uint32_t /*cpuIndex*/) {
  if (instance >= kChannels) {
    if (ports) ports[0] = 1, ports[1] = 0;
    return 0;
  }
  auto* channel =
      new UartChannel(instance, reinterpret_cast<UartTransmitFn>(callback), requests ? requests + 1 : nullptr);
  delete channels[instance].exchange(channel);
  if (ports) {
    ports[0] = (instance + 12) * 16;
    ports[1] = ports[0] + 7;
  }
  return 0;
}

MODEL_EXPORT uint32_t Tuart_reset(uint32_t instance) {
  if (UartChannel* c = channelOf(instance)) c->reset();
  return 0;
}

MODEL_EXPORT uint32_t Tuart_close(uint32_t instance) {
  if (instance < kChannels) delete channels[instance].exchange(nullptr);
  return 0;
}

MODEL_EXPORT uint32_t Tuart_clk(uint32_t cycles, uint32_t instance) {
  // Every clock of the simulation: the channel table is the simulator
  // thread's own, so a plain load will do.
  if (instance < kChannels)
    if (UartChannel* c = channels[instance].load(std::memory_order_relaxed)) c->clock(cycles);
  return 0;
}

MODEL_EXPORT uint32_t Tuart_read(uint32_t port) {
  UartChannel* c = channelOfPort(port);
  return c ? c->read(port & 7) : 0;
}

MODEL_EXPORT uint32_t Tuart_write(uint32_t port, uint32_t value) {
  if (UartChannel* c = channelOfPort(port)) c->write(port & 7, static_cast<uint8_t>(value));
  return 0;
}

MODEL_EXPORT uint32_t Tuart_getsfr(uint32_t port) {
  UartChannel* c = channelOfPort(port);
  return c ? c->peek(port & 7) : 0;
}

MODEL_EXPORT uint32_t Tuart_api(uint32_t instance, uint32_t operation, intptr_t argument) {
  UartChannel* c = channelOf(instance);
  return c ? c->api(operation, argument) : 0;
}
