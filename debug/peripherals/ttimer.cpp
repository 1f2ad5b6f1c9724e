// Ttimer.so: the timer model's exports over a table of four channels.
//
// Channel n occupies five ports from 60h, 65h, 6Fh or 74h and requests its
// interrupt through source 5 + n (bits 5-7 of the first request byte, bit 0
// of the second). An instance outside 0-3 is refused (its port range is
// empty), and a port or clock of a channel that is not open reaches nothing
// and reads 0.
#include "peripheralmodel.h"
#include "timer.h"

using velmora::peripherals::TimerChannel;

#define MODEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kChannels = 4;
constexpr uint32_t kFirstPort[kChannels] = {0x60, 0x65, 0x6F, 0x74};
constexpr uint32_t kPortsPerChannel = 5;
constexpr uint32_t kFirstSource = 5;

TimerChannel* channels[kChannels];

TimerChannel* channelOf(uint32_t instance) { return instance < kChannels ? channels[instance] : nullptr; }

// The open channel whose ports hold the port, and the register's offset.
TimerChannel* channelOfPort(uint32_t port, uint32_t& offset) {
  const uint32_t p = port & 0xFF;
  for (uint32_t n = 0; n < kChannels; ++n)
    if (p >= kFirstPort[n] && p < kFirstPort[n] + kPortsPerChannel) {
      offset = p - kFirstPort[n];
      return channels[n];
    }
  return nullptr;
}

}  // namespace

MODEL_EXPORT uint32_t Ttimer_open(uint32_t instance, void* /*callback*/, uint32_t* ports, uint8_t* requests,
                                  uint32_t /*cpuIndex*/) {
  if (instance >= kChannels) {
    if (ports) ports[0] = 1, ports[1] = 0;
    return 0;
  }
  const uint32_t source = kFirstSource + instance;
  delete channels[instance];
  channels[instance] =
      new TimerChannel(requests ? requests + source / 8 : nullptr, static_cast<uint8_t>(1u << (source % 8)));
  if (ports) {
    ports[0] = kFirstPort[instance];
    ports[1] = kFirstPort[instance] + kPortsPerChannel - 1;
  }
  return 0;
}

MODEL_EXPORT uint32_t Ttimer_reset(uint32_t instance) {
  if (TimerChannel* c = channelOf(instance)) c->reset();
  return 0;
}

MODEL_EXPORT uint32_t Ttimer_close(uint32_t instance) {
  if (instance < kChannels) {
    delete channels[instance];
    channels[instance] = nullptr;
  }
  return 0;
}

MODEL_EXPORT uint32_t Ttimer_clk(uint32_t cycles, uint32_t instance) {
  if (TimerChannel* c = channelOf(instance)) c->clock(cycles);
  return 0;
}

MODEL_EXPORT uint32_t Ttimer_read(uint32_t port) {
  uint32_t offset = 0;
  TimerChannel* c = channelOfPort(port, offset);
  return c ? c->read(offset) : 0;
}

MODEL_EXPORT uint32_t Ttimer_write(uint32_t port, uint32_t value) {
  uint32_t offset = 0;
  if (TimerChannel* c = channelOfPort(port, offset)) c->write(offset, static_cast<uint8_t>(value));
  return 0;
}

MODEL_EXPORT uint32_t Ttimer_getsfr(uint32_t port) {
  uint32_t offset = 0;
  TimerChannel* c = channelOfPort(port, offset);
  return c ? c->peek(offset) : 0;
}

MODEL_EXPORT uint32_t Ttimer_api(uint32_t, uint32_t, intptr_t) { return 0; }
