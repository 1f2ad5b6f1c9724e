// Execution engine: the eleven-slot pipeline ring, clockOnce, the engine
// services that stage actions call, the run loops and reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "decoder.h"

#pragma GCC visibility push(hidden)
namespace vexa {

struct PipelineSlot {
  int32_t stage;
  uint32_t bubble;
  // What a fetch fills in, kept together from form to fillSpare so that a
  // replayed fetch copies it as one block (see kSlotFillBytes).
  const InstructionForm* form;
  // The instruction's operand record and units: the slot's own copies
  // below, or the copies a replayed memoised segment keeps (the engine moves
  // them into the slot before it records over that segment).
  const InstructionRecord* record;
  const uint8_t* bytes;
  uint32_t address;
  uint8_t longMode;
  int8_t length;
  uint8_t fillSpare[2];
  InstructionRecord ownRecord;
  uint8_t ownBytes[6];
  PipelineSlot* next;
  PipelineSlot* previous;
  uint32_t index;       // position in the ring's array
  uint32_t activeBits;  // its bits in EngineState::active
  // The next stage with work above the current one (kNoWork when none):
  // the walk compares with it instead of looking the stage up.
  int32_t nextWork;
};

constexpr size_t kSlotFillBytes = offsetof(PipelineSlot, fillSpare) + 2 - offsetof(PipelineSlot, form);
static_assert(kSlotFillBytes == 32, "a slot's fetch fields are one 32-byte block");

constexpr int kStageCount = 11;
constexpr int32_t kNoWork = -100;  // below any stage a slot in flight reaches

// The lowest stage above `stage` that holds work in the form's schedule.
inline int32_t nextWorkStage(const InstructionForm& form, int32_t stage) {
  uint32_t from = uint32_t(stage + 1);  // a slot in flight never goes below -1
  if (from > 15) from = 15;
  return form.workFrom[from];
}

struct EngineState;
extern EngineState engine;

struct EngineState {
  PipelineSlot slots[kStageCount];
  PipelineSlot* head;
  // What the stage entries ask of the engine, kept together in sixteen bytes
  // (in this order) so that the memoised segments set and compare them as a
  // block (see EngineRequests).
  alignas(16) int8_t stageAdjust;
  uint8_t boundaryFlags;
  uint16_t requestSpare;  // always zero
  uint32_t holdCount;
  uint32_t fetchCountdown;
  // Slots that hold an instruction (bits i and i + 11: slots[i] is not a
  // bubble; doubled so that the ring order from any slot is one shift). The
  // walk visits only these: a bubble performs nothing and its stage is reset
  // whenever the slot is filled.
  uint32_t active;
  uint32_t archPc;
  PipelineSlot* currentSlot;
  uint8_t skipPeripheralClock;
  // The engine services that write the request block, in the order they
  // were called, four bits each (see RequestLogCode) below a leading 1 that
  // the replay sets before an entry. Every service an entry can call logs
  // itself, and what each asks depends only on the request block before it
  // (and on the slot whose entry calls it), so an entry whose log matches
  // the recording's, from the same block, asked for exactly the same.
  uint64_t requestLog;
  uint32_t interruptDelay;
  uint8_t fetchBuffer[6];
  uint32_t fetchLength;
  // Instruction boundaries reached since library load (an instruction that
  // retires or redirects the flow); for speed measurements.
  uint64_t boundaries;
  // Flushes since library load (the memoised segments check it).
  uint32_t flushes;
};

// The engine's request block (stage adjustment, boundary flags, hold, fetch
// countdown, active set) as two words.
struct EngineRequests {
  uint64_t low;
  uint64_t high;
  bool operator==(const EngineRequests& o) const { return ((low ^ o.low) | (high ^ o.high)) == 0; }
};
static_assert(offsetof(EngineState, boundaryFlags) == offsetof(EngineState, stageAdjust) + 1 &&
                  offsetof(EngineState, requestSpare) == offsetof(EngineState, stageAdjust) + 2 &&
                  offsetof(EngineState, holdCount) == offsetof(EngineState, stageAdjust) + 4 &&
                  offsetof(EngineState, fetchCountdown) == offsetof(EngineState, stageAdjust) + 8 &&
                  offsetof(EngineState, active) == offsetof(EngineState, stageAdjust) + 12,
              "the engine's request block is sixteen contiguous bytes");

inline EngineRequests loadRequests(const EngineState& e) {
  EngineRequests r;
  std::memcpy(&r, reinterpret_cast<const unsigned char*>(&e) + offsetof(EngineState, stageAdjust), sizeof r);
  return r;
}

inline void storeRequests(EngineState& e, const EngineRequests& r) {
  std::memcpy(reinterpret_cast<unsigned char*>(&e) + offsetof(EngineState, stageAdjust), &r, sizeof r);
}

// The services' codes in the request log. None is 0 or 1, so that a log
// of sixteen codes or more (whose leading 1 has been shifted out) never
// equals a shorter one; a stage adjustment other than -3..-1 or 1..2 logs
// kLogUnreplayable, which no recording keeps.
enum RequestLogCode : uint64_t {
  kLogHold = 2,
  kLogRetire = 3,
  kLogRetireToNext = 4,
  kLogFlush = 5,
  kLogSkipStage = 6,
  kLogRedirect = 7,
  kLogRestart = 8,
  kLogInterruptState = 9,  // the interrupt enable flags or the delay after EI written
  // 10..14: adjustments by -3, -2, -1, 1 and 2 (see adjustLogCode)
  kLogUnreplayable = 15,
};
constexpr uint64_t adjustLogCode(int n) {
  if (n >= -3 && n <= -1) return uint64_t(13 + n);
  if (n >= 1 && n <= 2) return uint64_t(12 + n);
  return kLogUnreplayable;
}
static_assert(adjustLogCode(-3) == 10 && adjustLogCode(-1) == 12 && adjustLogCode(1) == 13 && adjustLogCode(2) == 14 &&
              adjustLogCode(0) == kLogUnreplayable);
inline void logRequest(uint64_t code) { engine.requestLog = engine.requestLog << 4 | code; }

inline void setBubble(PipelineSlot& s, uint32_t bubble) {
  s.bubble = bubble;
  const uint32_t bit = s.activeBits;
  if (bubble) engine.active &= ~bit;
  else engine.active |= bit;
}
extern EngineState engine;

// One simulated clock (or, when an instruction retires, a call that counts
// no clock and returns at the instruction boundary).
int clockOnce();
// The same clock done literally, step by step (the reference for the one
// above); setLiteralEngine makes the run loops use it.
int clockOnceLiteral();
void setLiteralEngine(bool on);
// The clock-by-clock engine replays recorded segments of clocks (from a
// flush to a later instruction boundary) when their pipeline occupancy,
// fetches and engine requests repeat; off, it runs every clock itself.
void setSegmentMemo(bool on);

// Engine services for stage actions.
void retireInstruction();
void retireToNext();
void redirectToPC();
void restartInstruction();
void adjustStage(int n);
// The interrupt enable flags and the delay after EI, as instructions write
// them: logged, so that a replayed segment knows whether its boundaries may
// take an interrupt.
void setInterruptEnable(uint32_t ief1, uint32_t ief2);
void delayInterrupts();
inline void holdFetch() {
  ++engine.holdCount;
  logRequest(kLogHold);
}
// Skips the next stage when the CPU is in 16-bit mode.
inline void skipStageInShortMode() {
  if (readRegister(ADL) == 0) {
    engine.stageAdjust = int8_t(engine.stageAdjust + 1);
    logRequest(kLogSkipStage);
  }
}
// The address after the instruction in s, advanced the way the fetch
// advances PC in ADL mode `adl`: in 16-bit mode the low 16 bits wrap and
// the upper byte stays, so the debugger's PC names the instruction that
// really comes next.
inline uint32_t addressAfter(const PipelineSlot& s, unsigned adl) {
  const uint32_t next = s.address + uint32_t(s.length);
  if (adl) return next & 0xFFFFFF;
  return (s.address & 0xFF0000) | (next & 0xFFFF);
}
// What the redirect and the retirement to the next instruction do beyond
// the request block and the slots' stages, which a replayed segment leaves
// to its recording: a replay's bound actions (ops.h) make only these.
inline void redirectBeyondRequests() {
  ++engine.flushes;
  engine.archPc = readRegister(PC) & 0xFFFFFF;
  ++engine.boundaries;
}
inline void retireToNextBeyondRequests(uint32_t next) {
  engine.archPc = next;
  ++engine.boundaries;
}
// Set by every memory cycle that drives MREQ, RD or WR low.
extern bool busDriven;
void flushPipeline();

// The stops of resumeTarget beyond breakpoints and stop requests that a
// host counting a program's cycles asks for: a cycle limit (0: none), at
// the first instruction boundary where the cycle counter is at or past it
// (a pass of a block instruction among them), and the end of the first pass
// of a HALT or SLP that begins at an instruction boundary at it (where a
// step from that boundary ends), either one that no interrupt can end (IEF1
// clear) or any. Both stay set for later runs; a run that begins at or past
// the limit stops at its first boundary.
enum HaltStop : uint32_t { kHaltStopWhenDead = 1, kHaltStopAlways = 2 };
void setRunLimits(uint64_t cycleLimit, uint32_t haltStops);
// How a resumeTarget ended.
enum RunEnd : int { kRunStopped = 1, kRunAtCycleLimit = 2, kRunAtHalt = 3 };

// Run loops; they return what the exports return.
int resumeTarget();
int stepInto(uint32_t count);
int stepOver();
void stepOut();
void runWhileInRange(uint32_t low, uint32_t high);
void runToAddress(const char* text);
bool isCallAt(uint32_t address);
bool isReturnAt(uint32_t address);

void resetTarget();

// Interrupts.
void acceptInterrupt();
void enterInterrupt(uint32_t target);
void illegalInstructionTrap();

// Per-clock trace for tests and timing questions: when enabled, every call
// of clockOnce appends one line (cycle counter, fetch, hold, the slots that
// hold instructions with their stages).
void setClockTrace(bool on);
std::string takeClockTrace();

}  // namespace vexa
#pragma GCC visibility pop
