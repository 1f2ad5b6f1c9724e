// Observation facilities on the engine: breakpoints (tested by the run
// loops at instruction boundaries), profiling regions (clocks counted by
// fetch address) and the trace channel (the memory accesses of each clock
// in an address range, handed out as text lines).
//
// The engine asks `engineHooks` once per clock whether any per-clock work
// is switched on at all, so that a run without observation pays one test.
#pragma once

#include <cstdint>
#include <string>

#pragma GCC visibility push(hidden)
namespace vexa {

// Per-clock work that is on. The light ones (peripheral clocks, interrupt
// files) the memoised segments replay clock by clock; while a heavy one is
// on, the engine runs every clock itself.
enum EngineHook : uint32_t {
  kHookProfiling = 1,
  kHookTrace = 2,
  kHookInputFiles = 4,
  kHookPeripherals = 8,
  kHookInterruptFiles = 16,
  kHeavyHooks = kHookProfiling | kHookTrace | kHookInputFiles,
};
extern uint32_t engineHooks;
inline void setEngineHook(uint32_t hook, bool on) { engineHooks = on ? engineHooks | hook : engineHooks & ~hook; }

// Breakpoints.
void setBreakpoint(uint32_t address, int32_t passCount, uint32_t temporary);
void cancelBreakpoint(uint32_t address);
// The run loops' test at a boundary: counts the arrival down and frees a
// one-shot entry that hits.
bool breakpointHit(uint32_t address);
// Whether a breakpoint is set at the address (no arrival counted): the
// memoised segments end their replay there so that the run loop tests it.
extern uint32_t breakpointsInUse;
// Counts every change of the breakpoint table (the memoised segments keep
// what they found there until it changes).
extern uint32_t breakpointChanges;
// Entries in use per low address byte: most boundaries find 0 here and
// never look at the table.
extern uint8_t breakpointFilter[256];
bool breakpointAt(uint32_t address);
inline bool mayStopAt(uint32_t address) {
  return breakpointsInUse != 0 && breakpointFilter[address & 0xFF] != 0 && breakpointAt(address);
}

// Profiling.
void profilingOn();
uint32_t profilingOffAndRead();
void addProfileRegion(const char* low, const char* high);
void clearProfileRegions();
std::string firstProfileRegionText();
std::string nextProfileRegionText();
void countProfiledClock(uint32_t fetchAddress);

// Trace channel 0.
void configureTraceChannel(uint32_t channel, const char* low, const char* high, uint32_t limit);
void enableTraceChannel(uint32_t channel);
void disableTraceChannel(uint32_t channel);
std::string readTraceLine(uint32_t channel);
std::string rewindTraceChannel(uint32_t channel);
void emptyTraceRing();
// The end of a clock while the channel is enabled: a record of the clock's
// accesses when the fetch address is in range, then the lists emptied.
void traceClock(uint32_t fetchAddress);
// Accesses of the current clock (recorded only while the channel is
// enabled and a run is in progress).
extern bool traceRecording;
void recordReadAccess(uint32_t address, uint32_t value);
void recordWriteAccess(uint32_t address, uint32_t value);

}  // namespace vexa
#pragma GCC visibility pop
