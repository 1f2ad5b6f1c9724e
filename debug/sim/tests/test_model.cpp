// Ttest: a small peripheral model for the simulator's tests (bin/Ttest.so).
//
// Instance n serves ports 10h + 4n to 13h + 4n: a free-running clock
// counter (low and high byte), a scratch register and a control register
// whose written value is the period, in clocks, at which the instance
// raises interrupt source n; reading the control register drops the
// request again (its side-effect-free read does not). Every call is
// counted, so tests can see what the host called.
#include <cstdint>
#include <cstring>

namespace {
struct Unit {
  uint32_t counter = 0;
  uint8_t scratch = 0;
  uint8_t period = 0;
  uint8_t* requests = nullptr;
  uint32_t firstPort = 0;
};
Unit units[32];
uint32_t calls[8];
enum Call { kOpen, kClose, kReset, kClk, kRead, kWrite, kGetsfr };

Unit* unitOfPort(uint32_t port) {
  const uint32_t p = port & 0xFF;
  if (p < 0x10) return nullptr;
  const uint32_t n = (p - 0x10) / 4;
  return n < 32 ? &units[n] : nullptr;
}

void setRequest(uint32_t n, bool on) {
  uint8_t* r = units[n].requests;
  if (!r) return;
  const uint8_t bit = uint8_t(1u << (n % 8));
  r[n / 8] = on ? uint8_t(r[n / 8] | bit) : uint8_t(r[n / 8] & ~bit);
}

uint32_t peek(uint32_t port) {
  Unit* u = unitOfPort(port);
  if (!u) return 0;
  switch (port & 3) {
    case 0: return u->counter & 0xFF;
    case 1: return (u->counter >> 8) & 0xFF;
    case 2: return u->scratch;
    default: return u->period;
  }
}
}  // namespace

extern "C" {

uint32_t Ttest_open(uint32_t instance, void*, uint32_t* ports, uint8_t* requests, uint32_t) {
  ++calls[kOpen];
  Unit& u = units[instance % 32];
  u = Unit();
  u.requests = requests;
  u.firstPort = 0x10 + 4 * (instance % 32);
  ports[0] = u.firstPort;
  ports[1] = u.firstPort + 3;
  return 0;
}

uint32_t Ttest_close(uint32_t instance) {
  ++calls[kClose];
  units[instance % 32].requests = nullptr;
  return 0;
}

uint32_t Ttest_reset(uint32_t instance) {
  ++calls[kReset];
  Unit& u = units[instance % 32];
  setRequest(instance % 32, false);
  u.counter = 0;
  u.scratch = 0;
  u.period = 0;
  return 0;
}

uint32_t Ttest_clk(uint32_t cycles, uint32_t instance) {
  ++calls[kClk];
  Unit& u = units[instance % 32];
  const uint32_t before = u.counter;
  u.counter += cycles;
  if (u.period && before / u.period != u.counter / u.period) setRequest(instance % 32, true);
  return 0;
}

uint32_t Ttest_read(uint32_t port) {
  ++calls[kRead];
  const uint32_t v = peek(port);
  if (Unit* u = unitOfPort(port); u && (port & 3) == 3) setRequest(uint32_t(u - units), false);
  return v;
}

uint32_t Ttest_write(uint32_t port, uint32_t byte) {
  ++calls[kWrite];
  Unit* u = unitOfPort(port);
  if (!u) return 0;
  if ((port & 3) == 2) u->scratch = uint8_t(byte);
  if ((port & 3) == 3) u->period = uint8_t(byte);
  return 0;
}

uint32_t Ttest_getsfr(uint32_t port) {
  ++calls[kGetsfr];
  return peek(port);
}

uint32_t Ttest_api(uint32_t channel, uint32_t, uint32_t) { return units[channel % 32].counter; }

// For the tests: how often the host called an operation (0 open, 1 close,
// 2 reset, 3 clk, 4 read, 5 write, 6 getsfr), and a way to start over.
uint32_t Ttest_calls(uint32_t which) { return which < 8 ? calls[which] : 0; }
void Ttest_clear_calls() { std::memset(calls, 0, sizeof calls); }
}
