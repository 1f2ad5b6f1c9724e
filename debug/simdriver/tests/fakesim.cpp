// fakesim.so: a stand-in for the simulator library, for the simulator
// driver's tests. It exports what the driver binds and records every call
// as a line of text; resume_target runs until stop_target or until a test
// says the program reached a breakpoint. A stop_target that comes before
// resume_target has begun is lost, as it is in the simulator itself; only
// a stop that ends a run is recorded.
// Built a second time without stop_target (FAKESIM_NO_STOP).
//
// Extra exports (fake_*) let a test read the calls, end a run at a
// breakpoint, transmit through the UART callback the driver gave, read what
// the driver pushed into the UART model and set registers and status.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "peripheralmodel.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct State {
  std::mutex guard;
  std::condition_variable changed;
  std::vector<std::string> calls;
  uint32_t status = 0;  // 1 while resume_target runs
  bool hit = false;     // the running program reached a breakpoint
  int32_t forcedStatus = -1;
  uint32_t registerFile[22] = {};
  std::map<uint32_t, uint32_t> registers;  // file 0 by number
  std::map<uint32_t, uint8_t> memory;
  uint32_t cycles = 0;
  UartTransmitFn uart = nullptr;
  std::string pushed[2];
};

State& state() {
  static State s;
  return s;
}

void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void record(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  state().calls.push_back(line);
}

uint32_t uartApi(uint32_t channel, uint32_t operation, intptr_t argument) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  if (operation == 0 && channel < 2) s.pushed[channel].push_back(static_cast<char>(argument));
  return 1;
}

uint32_t timerApi(uint32_t, uint32_t, intptr_t) { return 0; }

}  // namespace

FAKE_EXPORT void init_target(const char* cpu, const char* clock) {
  std::lock_guard<std::mutex> g(state().guard);
  record("init_target %s %s", cpu, clock);
}

FAKE_EXPORT void reset_target() {
  std::lock_guard<std::mutex> g(state().guard);
  record("reset_target");
}

FAKE_EXPORT int resume_target() {
  State& s = state();
  std::unique_lock<std::mutex> lock(s.guard);
  record("resume_target");
  s.status = 1;
  s.changed.notify_all();
  s.changed.wait(lock, [&] { return s.status != 1 || s.hit; });
  record(s.hit ? "resume_target ends at a breakpoint" : "resume_target ends");
  s.hit = false;
  s.status = 0;
  s.changed.notify_all();
  return 1;
}

#ifndef FAKESIM_NO_STOP
FAKE_EXPORT void stop_target() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  if (s.status == 1) record("stop_target");  // only a stop that ends a run
  s.status = 0;
  s.changed.notify_all();
}
#endif

FAKE_EXPORT void terminate_target() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  record(s.status == 1 ? "terminate_target while running" : "terminate_target");
}

FAKE_EXPORT uint32_t* get_status_target(uint32_t* word) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  if (word) *word = s.forcedStatus >= 0 ? static_cast<uint32_t>(s.forcedStatus) : s.status;
  return word;
}

FAKE_EXPORT int stepinto_target(unsigned count) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  record("stepinto_target %u", count);
  s.cycles += count;
  return 0;
}

FAKE_EXPORT void set_bp_target(uint32_t address, int32_t passCount, uint32_t temporary) {
  std::lock_guard<std::mutex> g(state().guard);
  record("set_bp_target %X %d %u", address, passCount, temporary);
}

FAKE_EXPORT void cancel_bp_target(uint32_t address) {
  std::lock_guard<std::mutex> g(state().guard);
  record("cancel_bp_target %X", address);
}

FAKE_EXPORT void get_register_target(uint32_t file, uint32_t reg, uint32_t* value) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  if (value) *value = file == 0 ? s.registers[reg] : 0;
}

FAKE_EXPORT void set_register_target(uint32_t file, uint32_t reg, uint32_t value) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  record("set_register_target %u %u %X", file, reg, value);
  if (file == 0) s.registers[reg] = value;
}

FAKE_EXPORT void get_regfile_target(uint32_t flag, uint32_t* words) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  if (flag == 0 && words) std::memcpy(words, s.registerFile, sizeof s.registerFile);
}

FAKE_EXPORT uint32_t get_mau_target(uint32_t space, uint32_t address, uint32_t count, uint8_t* buffer) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  record("get_mau_target %u %X %u", space, address, count);
  for (uint32_t i = 0; i < count; ++i) buffer[i] = s.memory[(space << 24) + address + i];
  return 0;
}

FAKE_EXPORT uint32_t set_mau_target(uint32_t space, uint32_t address, uint32_t count, const uint8_t* buffer) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  record("set_mau_target %u %X %u", space, address, count);
  for (uint32_t i = 0; i < count; ++i) s.memory[(space << 24) + address + i] = buffer[i];
  return 0;
}

FAKE_EXPORT uint32_t* get_cycles_target(uint32_t* word) {
  std::lock_guard<std::mutex> g(state().guard);
  if (word) *word = state().cycles;
  return word;
}

FAKE_EXPORT void set_cycles_target(uint32_t value) {
  std::lock_guard<std::mutex> g(state().guard);
  state().cycles = value;
}

FAKE_EXPORT void* Tperipheral_open(const char* name, uint32_t instance, void* callback) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  record("Tperipheral_open %s %u%s", name, instance, callback ? " with callback" : "");
  const std::string model = name;
  if (model == "Tuart") {
    s.uart = reinterpret_cast<UartTransmitFn>(callback);
    return reinterpret_cast<void*>(uartApi);
  }
  if (model == "Ttimer") return reinterpret_cast<void*>(timerApi);
  return nullptr;
}

FAKE_EXPORT uint32_t Tperipheral_close(const char* name, uint32_t instance) {
  std::lock_guard<std::mutex> g(state().guard);
  record("Tperipheral_close %s %u", name, instance);
  return 0;
}

FAKE_EXPORT void DoCommand(void*) {}
FAKE_EXPORT void upload_target(const char*) {}

// --- what the tests use --------------------------------------------------------

// The calls so far, a line each; the full length (the buffer gets what fits).
FAKE_EXPORT int fake_calls(char* buffer, int size) {
  std::lock_guard<std::mutex> g(state().guard);
  std::string all;
  for (const auto& c : state().calls) all += c + "\n";
  if (buffer && size > 0) {
    const size_t n = std::min<size_t>(all.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, all.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(all.size());
}

FAKE_EXPORT void fake_clear() {
  std::lock_guard<std::mutex> g(state().guard);
  state().calls.clear();
  state().pushed[0].clear();
  state().pushed[1].clear();
}

// Waits up to timeoutMs for resume_target to run; false when it did not.
FAKE_EXPORT bool fake_waitRunning(int timeoutMs) {
  State& s = state();
  std::unique_lock<std::mutex> lock(s.guard);
  return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return s.status == 1; });
}

// The running program reaches a breakpoint: resume_target returns.
FAKE_EXPORT void fake_hit() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  s.hit = true;
  s.changed.notify_all();
}

FAKE_EXPORT bool fake_running() {
  std::lock_guard<std::mutex> g(state().guard);
  return state().status == 1;
}

// The status get_status_target answers from now on (-1: the real one).
FAKE_EXPORT void fake_setStatus(int status) {
  std::lock_guard<std::mutex> g(state().guard);
  state().forcedStatus = status;
}

FAKE_EXPORT void fake_setRegisterFile(const uint32_t* words) {
  std::lock_guard<std::mutex> g(state().guard);
  std::memcpy(state().registerFile, words, sizeof state().registerFile);
}

FAKE_EXPORT void fake_setRegister(uint32_t reg, uint32_t value) {
  std::lock_guard<std::mutex> g(state().guard);
  state().registers[reg] = value;
}

// The program writes a byte to a UART's transmit register.
FAKE_EXPORT void fake_transmit(uint32_t channel, uint32_t byte) {
  UartTransmitFn uart;
  {
    std::lock_guard<std::mutex> g(state().guard);
    uart = state().uart;
  }
  if (uart) uart(channel, 0, byte);
}

// What the host pushed into a UART channel's input.
FAKE_EXPORT int fake_pushed(uint32_t channel, char* buffer, int size) {
  std::lock_guard<std::mutex> g(state().guard);
  const std::string& p = state().pushed[channel & 1];
  const size_t n = std::min<size_t>(p.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, p.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(p.size());
}
