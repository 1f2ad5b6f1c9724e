// Execution engine: clockOnce over the pipeline ring, the engine services,
// the run loops, reset and the interrupt entry.
#include "engine.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "alu.h"
#include "core.h"
#include "disasm.h"
#include "memory.h"
#include "observe.h"
#include "ops.h"
#include "peripherals.h"
#include "stimulus.h"

namespace vexa {

EngineState engine;
bool busDriven = true;

namespace {

void illegalEntry(const InstructionRecord&, const uint8_t*, uint8_t) { illegalInstructionTrap(); }

const FormEncoding emptyEncoding{};
InstructionForm bubbleForm{&emptyEncoding, nullptr, {}, nullptr, 0, 0, 0, 0, {}};
InstructionForm illegalForm{
    nullptr, nullptr, {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {illegalEntry, 0}}, nullptr, 0, 8, 8, 1u << 3, {}};

bool traceOn = false;

// The run limits (setRunLimits). haltStopArmed is set only while a resume
// runs with halt stops; haltReached marks the restart that ends it.
uint64_t runCycleLimit = 0;
uint32_t runHaltStops = 0;
bool haltStopArmed = false;
bool haltReached = false;

struct DecodeCacheEntry {
  bool valid;
  uint8_t adl;
  uint8_t bytes[6];
  uint32_t address;
  const InstructionForm* form;
  uint32_t length;
  uint8_t longMode;
  InstructionRecord record;
};
constexpr uint32_t kDecodeCacheSize = 65536;
// Constant-initialised (all zeros, no entry valid): the cache lies in
// zero pages that only the fetches touch, not in 7 MB that loading the
// library would have to write.
constinit DecodeCacheEntry decodeCache[kDecodeCacheSize] = {};
std::string traceText;

// The slots twice over in ring order: entry first + k is the k-th slot after
// slots[first].
PipelineSlot* ringOrder[2 * kStageCount];

struct RingInit {
  RingInit() {
    for (int i = 0; i < kStageCount; ++i) {
      PipelineSlot& s = engine.slots[i];
      s.next = &engine.slots[(i + 1) % kStageCount];
      s.previous = &engine.slots[(i + kStageCount - 1) % kStageCount];
      s.index = uint32_t(i);
      s.activeBits = (1u << i) | (1u << (i + kStageCount));
      ringOrder[i] = ringOrder[i + kStageCount] = &s;
      s.bubble = 1;
      s.stage = -1;
      s.form = &bubbleForm;
      s.record = &s.ownRecord;
      s.bytes = s.ownBytes;
    }
    engine.head = &engine.slots[0];
    engine.currentSlot = engine.head;
    bubbleForm.deriveWorkFrom();
    illegalForm.deriveWorkFrom();
  }
} ringInit;

inline void releaseBusSignals() {
  writeBusSignal(MREQ, 1);
  writeBusSignal(RD, 1);
  writeBusSignal(WR, 1);
}

// The bus signals change only in memory cycles; release them only after one.
inline void releaseBusSignalsIfDriven() {
  if (busDriven) {
    releaseBusSignals();
    busDriven = false;
  }
}

// Adds to the PC register in the width the mode gives.
inline void advancePc(uint32_t by) {
  uint32_t pc = readRegister(PC);
  if (readRegister(ADL)) writeRegister(PC, (pc & ~0xFFFFFFu) | ((pc + by) & 0xFFFFFF));
  else writeRegister(PC, (pc & ~0xFFFFu) | ((pc + by) & 0xFFFF));
}

inline void setPcLow(uint32_t value) {
  uint32_t pc = readRegister(PC);
  if (readRegister(ADL)) writeRegister(PC, (pc & ~0xFFFFFFu) | (value & 0xFFFFFF));
  else writeRegister(PC, (pc & ~0xFFFFu) | (value & 0xFFFF));
}

// Fetch of six units from the code space: straight from storage when the
// run does not wrap (at the top of memory, or in 16-bit mode at the end of
// the page), else through the bus as the mode wraps it.
inline void fetchSix(uint32_t f, unsigned adl, uint8_t* out) {
  const uint8_t* code = codeDataUnits;
  if (code && f <= 0xFFFFFA && (adl || (f & 0xFFFF) <= 0xFFFA)) std::memcpy(out, code + f, 6);
  else readInstructionUnits(f, adl, out, 6);
}

void appendTrace(uint32_t f, bool fetched) {
  char b[96];
  std::snprintf(b, sizeof b, "%6llu F=%06X%s hold=%u cd=%u |", (unsigned long long)cycleCounter, f,
                fetched ? " fetch" : "      ", engine.holdCount, engine.fetchCountdown);
  traceText += b;
  PipelineSlot* s = engine.head->next;
  for (int i = 0; i < kStageCount; ++i, s = s->next) {
    if (s->bubble) continue;
    std::snprintf(b, sizeof b, " %06X:%s@%d", s->address, s->form->group ? s->form->group->mnemonic : "ILLEGAL",
                  s->stage);
    traceText += b;
  }
  std::snprintf(b, sizeof b, " | b=%u pc=%06X\n", engine.boundaryFlags, engine.archPc);
  traceText += b;
}

}  // namespace

void setClockTrace(bool on) {
  traceOn = on;
  traceText.clear();
}

std::string takeClockTrace() {
  std::string t;
  t.swap(traceText);
  return t;
}

namespace ops {
void retireInstructionEntry(const InstructionRecord&, const uint8_t*, uint8_t);
}  // namespace ops

namespace {

bool literalEngine = false;
bool memoOn = true;

// A flush leaves the ring's head at this slot, wherever it was: what the
// pipeline does depends only on the order of the slots from the head, never
// on which slot it is, so every flush leaves the same ring, and a segment
// that starts after one is recorded once for its start instead of once for
// each head position it is met with (up to eleven, for a loop whose pass is
// not a multiple of the ring's length).
constexpr uint32_t kFlushHead = 0;

// While a segment replays, nothing reads the slots' stages before the
// replay writes them all back from its recording, so a flush there leaves
// them alone; the replay writes the flush's stages (applyFlushImage) only
// where it leaves the slots as that flush set them.
bool flushDeferred = false;
void applyFlushImage();

// Decodes a fetch that the cache does not hold and enters it there.
__attribute__((noinline)) DecodeCacheEntry& decodeIntoCache(DecodeCacheEntry& c, uint32_t f, unsigned adl,
                                                            const uint8_t* bytes) {
  DecodeResult d = decodeInstructionAt(bytes, adl);
  uint32_t length = d.bits / 8;
  InstructionRecord decoded{};
  const InstructionForm* form;
  if (d.form) {
    setPcLow(f + length);
    d.form->encoding->decodeOperands(bytes, decoded);
    setPcLow(f);
    form = d.form;
  } else {
    form = &illegalForm;
    length = 1;
  }
  const uint8_t b0 = bytes[0];
  const uint8_t longMode = (b0 == 0x40 || b0 == 0x52) ? 0 : (b0 == 0x49 || b0 == 0x5B) ? 1 : uint8_t(adl);
  c = {true, uint8_t(adl), {}, f, form, length, longMode, decoded};
  std::memcpy(c.bytes, bytes, 6);
  return c;
}

inline bool sameSix(const uint8_t* a, const uint8_t* b) {
  uint32_t a0, b0;
  uint16_t a1, b1;
  std::memcpy(&a0, a, 4);
  std::memcpy(&b0, b, 4);
  std::memcpy(&a1, a + 4, 2);
  std::memcpy(&b1, b + 4, 2);
  return ((a0 ^ b0) | uint32_t(a1 ^ b1)) == 0;
}

// The address after an instruction in the current mode.
inline uint32_t nextAddress(const PipelineSlot& s) { return addressAfter(s, readRegister(ADL)); }

// The retirement service, inlined into the walk and the replay (the most
// common entry of all).
__attribute__((always_inline)) inline void retireCurrent() {
  PipelineSlot& s = *engine.currentSlot;
  setBubble(s, 1);
  engine.archPc = nextAddress(s);
  engine.boundaryFlags = 1;
  logRequest(kLogRetire);
  ++engine.boundaries;
  --cycleCounter;
  engine.skipPeripheralClock = 1;
}

// ---------------------------------------------------------------------------
// The memoised segments.
//
// A segment is a run of clocks that starts at a clock entered with no
// boundary flag, most often with the pipeline empty after a flush (a taken
// jump, call, return or restart, or an interrupt), and ends at a boundary;
// in straight code the next segment starts where one ends, with the
// instructions in flight there.
// Its course depends only on where it starts (the fetch address and mode,
// the ring's head, the hold, the fetch countdown and the instructions in
// flight: their forms, stages, addresses and lengths), on the units fetched
// and on what the stage entries ask of the engine. Recording runs the
// clocks themselves and keeps, per clock, the fetch, the entries called and
// the pipeline's occupancy, and per call the engine's request block before
// and after it and the services the entry called (its request log: what an
// entry asked for is decided by those services, in order, from the block
// the replay starts it from).
//
// A recorded segment is compiled into a flat program of replay steps: the
// fetches to check, the entries to call, the boundaries to test. The
// pipeline's bookkeeping (the stages, the active set, the head, the hold,
// the countdown, the retirements) is not replayed at all: as long as every
// entry asks for what it asked for when recorded, it is the recording's,
// and it is written back from the recording wherever the replay leaves the
// program. So a replay does, per fetch, one comparison of the PC and the
// six units (the PC advance before it made a store); per entry the call
// and a comparison of its request log; per boundary the run loop's
// breakpoint test and the interrupt check, unless the segment has no
// breakpoint and cannot take an interrupt (interrupts disabled, and no
// entry of it writes their enable flags), when its quiet program leaves the
// boundaries out. The clocks, the retirements and their boundary address
// are counted and set where it leaves. The entries run on copies of the
// slots as the fetches filled them, kept in the segment (those in flight at
// the start on the ring's slots), and the ring's slots are filled from
// those copies only where the replay leaves instructions in flight. Each
// entry starts from a fixed request block (kReplayRequests) rather than the
// engine's, which the replay does not keep: where an entry asks for
// something else, the engine's block is made from the recorded one and
// what the entry changed in the fixed one.
//
// On any difference the occupancy of that very point is written back and
// the clock goes on clock by clock from there, so a replay never departs
// from the clock-by-clock engine. The clock trace and the literal engine
// never replay; a boundary at which an interrupt may be taken ends the
// replay. A replay that ends where the run loop would look up the next
// segment goes straight on to the one that followed it before, when that
// one's key matches; after a quiet replay whose end flushed the pipeline
// (a loop's taken branch, a call, a return) the link alone tells, with the
// PC, and the pipeline's bookkeeping is written only where the chain stops.

// Slot bookkeeping that the replay leaves to the recording.
struct Occupancy {
  int8_t stage[kStageCount];
  int8_t nextWork[kStageCount];
  uint8_t head;
  uint8_t boundaryFlags;
  uint32_t active;
  uint32_t holdCount;
  uint32_t fetchCountdown;
  uint32_t fetchLength;
};

// Where the replay leaves, the boundary address the engine must hold: that
// of the last retirement, when the replay made it itself (retired), else
// the one the engine holds (set by a service, or from before the segment).
struct LeftBoundary {
  uint32_t archPc;
  uint8_t retired;
};

inline void setLeftBoundary(const LeftBoundary& b) {
  if (b.retired) engine.archPc = b.archPc;
}

struct MemoCall {
  // The engine's request block as the entry left it, and as it stood
  // before the call (with the head).
  EngineRequests after;
  EngineRequests requestsBefore;
  StageAction action;        // null: the retirement service itself
  PipelineSlot* target;      // the ring's slot whose entry it is
  PipelineSlot* headBefore;  // the engine's head before the call
  uint8_t bothPhases;
  uint8_t adl;             // the ADL mode it ran in
  uint8_t flushed;         // the call flushed the pipeline
  uint8_t clock;           // the clock of the segment it falls in
  uint32_t pendingAfter;   // the walk's slots still to visit (ring order from its first)
  uint32_t archPc;         // the boundary address after the call
  uint32_t flushesBefore;  // flushes made by the segment's calls before this one
  LeftBoundary boundaryBefore;
  // The services the entry called, as the request log holds them: a
  // replayed entry that logs the same asked for the same (what a service
  // does to the request block depends only on the block and the slot, so
  // the recorded block and this log give the block the entry leaves).
  uint64_t log;
  Occupancy before;  // everything just before the call (the slot's stage advanced)
};

struct MemoClock {
  uint8_t fetch;
  uint8_t start;       // the walk's first slot
  uint8_t singleWalk;  // held or at a boundary: the walk visits only start
  uint8_t boundary;    // the clock ends at a boundary (flag 1)
  // The run loop looks at the boundary flags after this clock (a boundary
  // it tests for a breakpoint before it goes on).
  uint8_t loopCheck;
  // The clock's end steps the interrupt files (every clock that is held or
  // does not end at a boundary).
  uint8_t stepsFiles;
  uint8_t retires;        // the walk ends with a retirement (which the replay makes itself)
  uint8_t retiresBefore;  // such retirements in the clocks before this one
  uint8_t firstCall;
  uint8_t callCount;
  // The copy of the slot that the clock's fetch filled (an index of the
  // segment's images; kNoImage when it made none), and per ring slot the
  // copy of the latest fetch into it up to this clock (kNoImage: none in
  // the segment).
  uint8_t image;
  uint8_t imageOf[kStageCount];
  uint32_t advanceBy;  // PC advance at the clock's end, 0 for none
  uint32_t pcBeforeAdvance;
  uint32_t archPc;  // the boundary address after the walk
  LeftBoundary boundaryAtEntry;
  LeftBoundary boundaryAfterWalk;
  Occupancy atEntry;
  Occupancy afterWalk;
};

// The replay's program. A fetch step comes first in its clock, entry steps
// follow in the walk's order, and a boundary step ends a clock that retires
// or that ends at a boundary; clocks without any are only counted.
enum ReplayStepKind : uint8_t {
  kStepFetch,    // the PC advance of the clock before, then the fetch's test
  kStepRelease,  // the bus signals that a memory cycle of the clock before drove released
  // The same release with the step that follows it (after the fetch's
  // test, so that a fetch that differs leaves the signals as they were).
  kStepFetchReleasing,
  kStepEntryReleasing,
  kStepEntry,  // an entry called, its request log compared
  // An entry's bound action (see ops::bindForReplay); where it does not go
  // the recorded way, the entry is called as by kStepEntry.
  kStepBound,
  kStepBoundReleasing,
  kStepBoundary,  // the replay's retirement, the run loop's breakpoint test and the interrupt check
  kStepEnd,       // the last clock's end: the replay leaves
  // In the quiet program, fetches with no other step between them (see
  // FetchStep), tested as one, with the release or without.
  kStepFetchRun,
  kStepFetchRunReleasing,
  // In the quiet program, a fetch (or run) whose test an earlier one of
  // the same program has made already (see knownFetches): only its PC.
  kStepFetchKnown,
};

struct FetchStep {
  uint32_t address;
  uint32_t pcBefore;  // the PC before the advance (the address when none)
  uint64_t units;     // the six units, little-endian
  // A run of fetches: between them no entry runs, so no store changes the
  // code and nothing but their own advances moves the PC. The PC before the
  // first gives them all, and the units they read, sixteen from the first
  // one's address on, are tested at once: units under lowMask (the low
  // eight; units then holds them) and high under highMask. The PC is left
  // at lastAddress.
  uint64_t lowMask;
  uint64_t high;
  uint64_t highMask;
  uint32_t lastAddress;
};

struct EntryStep {
  StageAction action;
  PipelineSlot* slot;  // the segment's copy of the slot (the ring's own when in flight at the start)
  uint64_t log;
  uint8_t call;  // the recorded call
  uint8_t bothPhases;
  ops::BoundAction bound;  // for kStepBound
};

struct BoundaryStep {
  uint32_t archPc;  // the boundary address of the clock's retirement (when it retires)
  uint8_t retires;
  uint8_t loopCheck;
  uint8_t interruptCheck;
};

struct ReplayStep {
  uint8_t kind;
  uint8_t clock;
  union {
    FetchStep fetch;
    EntryStep entry;
    BoundaryStep boundary;
  };
};

// The mode is the recording's throughout a replay that has not left: the
// entries that write it either set the same mode every time and redirect
// (jumps, calls and restarts that change it) or take it from the stack and
// then skip a stage in 16-bit mode only (mixed returns), which their
// request log tells. So the fetches' mode needs no test, and an entry runs
// in the mode it was recorded in: its bound action may take the mode as
// given (an entry that only skips a stage in 16-bit mode then asks for the
// same as recorded and is left out of the program; the stage adjustment is
// the recording's).

// Whether a recorded log holds a service that sets the boundary address.
inline bool logSetsBoundary(uint64_t log) {
  for (; log > 1; log >>= 4) {
    const uint64_t code = log & 15;
    if (code == kLogRetire || code == kLogRetireToNext || code == kLogRedirect || code == kLogRestart ||
        (code >= adjustLogCode(-3) && code <= adjustLogCode(-1)))
      return true;
  }
  return false;
}

inline bool logHolds(uint64_t log, uint64_t wanted) {
  for (; log > 1; log >>= 4)
    if ((log & 15) == wanted) return true;
  return false;
}

// The request block that every replayed entry starts from: no stage
// adjustment, a boundary flag, fetch countdown and active set no service
// writes (which tells what the entry wrote) and no hold. Every service's
// part in the block is an addition (hold, stage adjustment), bits cleared
// (active), or a value set (boundary flags, countdown; a flush clears
// the hold too), so what an entry asked for can be added to the recorded
// block where a replay leaves at it.
constexpr uint8_t kNoBoundaryWritten = 0xFF;
constexpr EngineRequests kReplayRequests = {uint64_t(kNoBoundaryWritten) << 8, ~0ull};

// A segment may run through several boundaries (the run loop's handling of
// a boundary is then replayed too) and flushes: it ends at a boundary after
// a flush once it holds kMinClocks clocks, so that a loop of taken
// branches, calls and returns replays several flushes per segment rather
// than one (a segment's end and the step to the next cost more than a
// replayed clock), or after kSoftClocks clocks, and is dropped beyond the
// hard limits. (Since a branch decided by data no longer has its segment
// recorded anew at once, longer segments pay off for such code too: the
// part before a difference replays.) A segment of straight code (no flush
// yet) ends, once it holds kStraightClocks clocks, at the first boundary
// whose address lies in another line of kLineUnits units than the boundary
// before: where the segments of straight code end then depends on the code
// alone, not on where the chain that reaches it began, so a stretch of
// straight code met from several starts (a loop's pass in a stretch of
// another length, say) is recorded once, not once for each way in. Such a
// segment is long (its quiet program is little more than its fetch tests,
// and its end and the step to the next cost as much as the rest of it), up
// to kStraightSoftClocks clocks or kStraightSoftCalls calls.
constexpr uint32_t kMemoClocks = 240;
constexpr uint32_t kMemoCalls = 240;
constexpr uint32_t kSoftClocks = 42;
constexpr uint32_t kMinClocks = 24;
constexpr uint32_t kStraightClocks = 128;
constexpr uint32_t kStraightSoftClocks = 200;
constexpr uint32_t kStraightSoftCalls = 220;
constexpr uint32_t kLineUnits = 16;
constexpr uint32_t kSoftCalls = 84;
// A loop's pass that comes back to where its segment began (after a flush,
// the pipeline empty, at the start's PC) is recorded again as long as one
// more such pass keeps the segment within kLoopClocks clocks and
// kLoopCalls calls: a short loop's segment then holds several passes, and
// its end and the step to the next replay (often itself), which cost as
// much as a pass of a few instructions, come once for all of them.
constexpr uint32_t kLoopClocks = 80;
constexpr uint32_t kLoopCalls = 160;
// A fetch and a boundary per clock at most, and the calls.
constexpr uint32_t kMemoSteps = 2 * kMemoClocks + kMemoCalls;
constexpr uint32_t kMemoSegments = 8192;
constexpr uint32_t kMemoWays = 4;  // per set
// A segment keeps its programs, clocks, calls and copies of slots in a
// block of their own sizes (most need a fraction of the largest), and the
// blocks of all segments together stay within this budget.
constexpr size_t kMemoBudget = size_t(48) << 20;
// The uses (see segmentUses) after which a segment that none of them used
// may give its way up to another.
constexpr uint32_t kMemoAge = 2 * kMemoSegments;
constexpr uint8_t kFetchDivergence = 4;
constexpr uint8_t kCallDivergence = 1;
constexpr uint8_t kInvalidAfter = 8;
constexpr uint8_t kNoCall = 0xFF;
constexpr uint8_t kNoImage = 0xFF;
static_assert(kMemoCalls < kNoCall);

// An instruction in flight where a segment starts: what the key compares
// of its slot.
struct InFlight {
  const InstructionForm* form;
  uint32_t address;
  int8_t stage;
  int8_t length;
  uint8_t longMode;
  bool operator==(const InFlight&) const = default;
};

inline InFlight inFlightIn(const PipelineSlot& s) { return {s.form, s.address, int8_t(s.stage), s.length, s.longMode}; }

struct Segment {
  bool valid = false;
  // Replays in a row that went differently from the recording, weighed:
  // a fetch that differs (code that has since changed, say) counts four, an
  // entry that asks for something else (a branch decided by data) one; at
  // kInvalidAfter the segment is invalid, so that it is recorded anew. A
  // branch decided by data goes either way at random, and a new recording
  // would meet the other way as often as this one does: the part of the
  // segment before the difference still replays, and what follows the
  // difference has segments of its own. So such a segment is recorded anew
  // only when eight replays in a row went differently at the same entry
  // (divergedAt, the call: a decision that changed for good); data that
  // decides several branches of the segment at random makes its replays
  // go differently at one entry, then at another.
  uint8_t divergences = 0;
  uint8_t divergedAt = kNoCall;
  // When it was last recorded, or replayed at the start of a chain or
  // followed in one outside a quiet chain (see segmentUses; a stamp per
  // quiet step costs more than it saves): a recording takes the way used
  // longest ago.
  uint32_t lastUsed = 0;
  // Which boundary flags the run loop clears and goes on after (0: the
  // segment ends at its first boundary).
  uint8_t policy;
  uint8_t clockCount;
  uint8_t callCount;
  uint8_t adl;
  // The last call flushes the pipeline and leaves the slots as the flush
  // sets them (the replay's end writes only the engine's values).
  uint8_t endsFlushed;
  // An entry of the segment writes the interrupt enable flags or the delay.
  uint8_t touchesInterrupts;
  // A breakpoint at one of its boundaries but the last, as the breakpoint
  // table stood at its breakpointChanges.
  uint8_t hasBreakpoint;
  uint32_t breakpointsSeen;
  // The key: the pipeline's occupancy at the start, with what its slots
  // that hold instructions hold (their entries run on the ring's slots,
  // whose records they read).
  uint8_t head;
  uint32_t pc;
  uint32_t holdCount;
  uint32_t fetchCountdown;
  uint32_t fetchLength;
  uint32_t active;
  InFlight inFlight[kStageCount];
  // Counts the segment's recordings (unique among all segments), so that a
  // link to it holds only while it keeps the recording it was made with.
  uint32_t stamp;
  // The state its end leaves for the next look-up (after the last clock's
  // end): a segment whose key is that (and the policy) may follow it.
  uint8_t endHead;
  uint8_t endAdl;
  uint32_t endHold;
  uint32_t endCountdown;
  uint32_t endFetchLength;
  // The end flushes, with the pipeline empty, at a boundary the run loop
  // goes on after: a quiet replay that goes straight on to the next
  // segment leaves the pipeline's bookkeeping to be written where the chain
  // of replays stops (the next replay reads none of it).
  uint8_t chainsQuietly;
  // The segment ends where it starts, at a pass of a block instruction with
  // the fetch held: no fetch, flush, retirement or PC advance in it, and its
  // last clock leaves the hold, the countdown, the active set and the
  // stages of the instructions in flight as its key has them (the hold one
  // more, which that clock's end takes back). A replay that ran to its end
  // replays it again at once, without writing its end back or testing the
  // key, for as long as the run loop would go on.
  uint8_t loopsOnItself;
  // Such a segment whose quiet program is only passes of a repeating block
  // move (a read and a write each, with the bus releases): how many passes
  // one replay makes (0 when it is anything else), their mode and
  // direction. A quiet replay that goes on with it moves the units of the
  // passes ahead in bulk.
  uint8_t movePasses;
  uint8_t moveLong;
  int8_t moveDir;
  // No flush in it: straight code (see recordSegment).
  uint8_t straight = 0;
  // The slots' stages and bubble marks as the end leaves them (what
  // restoreOccupancy writes, each slot's pair as one word), and their next
  // working stages.
  uint64_t endStageAndBubble[kStageCount];
  int32_t endNextWork[kStageCount];
  // The segment that followed this one the last time it ended a replay,
  // with its stamp then; its key is this one's end state.
  Segment* next;
  uint32_t nextStamp;
  // The programs with and without the boundary steps, and the clocks and
  // calls they were compiled from: while the segment is recorded, the
  // recording's arrays of the largest sizes; once it is valid, its block,
  // which holds them in their own sizes.
  ReplayStep* steps = nullptr;
  ReplayStep* quietSteps = nullptr;
  MemoClock* clocks = nullptr;
  MemoCall* calls = nullptr;
  // The slots as the segment's fetches filled them, with their own copies
  // of the records and the units: the replayed entries run on them, and
  // the ring's slots are filled from them where a replay leaves their
  // instructions in flight.
  PipelineSlot* images = nullptr;
  uint16_t stepCount = 0;
  uint16_t quietCount = 0;
  uint8_t imageCount = 0;
  std::unique_ptr<std::byte[]> block;
  size_t blockBytes = 0;
};

// What a segment is recorded into, then compiled from (one for all).
struct RecordingArrays {
  ReplayStep steps[kMemoSteps];
  ReplayStep quietSteps[kMemoSteps];
  MemoClock clocks[kMemoClocks];
  MemoCall calls[kMemoCalls];
  PipelineSlot images[kMemoClocks];
};
std::unique_ptr<RecordingArrays> recordingArrays;
// The bytes of all segments' blocks.
size_t memoBlockBytes = 0;
// The most one block takes.
constexpr size_t kLargestBlock = sizeof(RecordingArrays) + 4 * alignof(std::max_align_t);

// The ways, each allocated when a segment is first recorded into it.
std::unique_ptr<Segment> segments[kMemoSegments];
uint32_t recordings = 0;
// Per set of ways, the key hashes of the last misses, one per way: a
// segment is recorded only when its start is missed again soon after, so
// code that does not repeat is not recorded; starts that share a set and
// take turns (a call and its subroutine, say) would otherwise each
// overwrite the other's miss and never be recorded at all.
uint32_t lastMisses[kMemoSegments];
// Counts the recordings and the replays that start or go on with a chain.
uint32_t segmentUses = 0;
// Segments start where the run loop looks one up: after a flush (a taken
// jump, call, return or restart, or an interrupt), after a replay that went
// differently, and where a replayed or recorded segment ended, in straight
// code too (what follows then starts with the instructions in flight
// there). The flush count at the last look-up; a look-up is due when it
// differs, so that straight code is not looked up at every boundary.
uint32_t lookedUpAt = ~0u;
// In straight code where a look-up found no segment, the line (of
// kLineUnits units) of the boundary it was made at: the next look-up is
// made at the first boundary in another line, not only after the next
// flush, so that straight code longer than a chain of segments that breaks
// off (a segment that no way holds) replays again after the gap.
constexpr uint32_t kNoRetry = ~0u;
uint32_t retryLine = kNoRetry;

// The segment being recorded (null when none) and whether it overflowed.
Segment* recording = nullptr;
// The segment whose replay or recording ended where the next look-up is
// made, for that look-up to note what follows it. A segment missed there in
// straight code (with instructions in flight) is recorded at once, not at
// its second miss: it follows code that repeats, on the only way on.
Segment* chainFrom = nullptr;
bool recordingFailed = false;

// A segment ran to its end: the next step looks up what follows it, unless
// the run loop stops at every boundary (policy 0: a step of a stopped
// target finishing its instruction, whose next step begins with a clock of
// its own), where segments start after flushes only.
inline void endChainAt(Segment& g) {
  chainFrom = &g;
  if (g.policy != 0) lookedUpAt = engine.flushes - 1;
}

inline Occupancy captureOccupancy() {
  const EngineState& e = engine;
  Occupancy o;
  for (int i = 0; i < kStageCount; ++i) {
    const PipelineSlot& s = e.slots[i];
    o.stage[i] = int8_t(s.stage);
    o.nextWork[i] = int8_t(s.nextWork);
    if (s.stage != o.stage[i] || s.nextWork != o.nextWork[i]) recordingFailed = true;
  }
  o.head = uint8_t(e.head->index);
  o.boundaryFlags = e.boundaryFlags;
  o.active = e.active;
  o.holdCount = e.holdCount;
  o.fetchCountdown = e.fetchCountdown;
  o.fetchLength = e.fetchLength;
  return o;
}

// Writes the slots' stages and the engine's occupancy back; with slotsToo
// false only the engine's values (a flush has already set the slots).
inline void restoreOccupancy(const Occupancy& o, bool slotsToo = true) {
  EngineState& e = engine;
  if (slotsToo) {
    const uint32_t active = o.active;
#pragma GCC unroll 11
    for (int i = 0; i < kStageCount; ++i) {
      PipelineSlot& s = e.slots[i];
      s.stage = o.stage[i];
      s.nextWork = o.nextWork[i];
      s.bubble = ((active >> i) & 1) ^ 1;
    }
  }
  e.head = &e.slots[o.head];
  e.stageAdjust = 0;
  e.boundaryFlags = o.boundaryFlags;
  e.active = o.active;
  e.holdCount = o.holdCount;
  e.fetchCountdown = o.fetchCountdown;
  e.fetchLength = o.fetchLength;
}

inline uint32_t segmentHash(uint32_t pc, uint32_t head, uint32_t active) {
  const uint32_t h = (pc * 0x9E3779B1u + active * 0x85EBCA6Bu + head) * 0xC2B2AE35u;
  return h ^ (h >> 15);
}
// The set of ways a start's segment lies in: the hash's top bits, which
// every bit of the key reaches (the low bits of a product see only the low
// bits of its factors, and the starts in straight code lie a line apart,
// with heads and active sets that follow their addresses).
constexpr uint32_t kMemoSetBits = 11;
static_assert(kMemoSegments == kMemoWays << kMemoSetBits);
inline uint32_t segmentSet(uint32_t hash) { return hash >> (32 - kMemoSetBits); }

// The six units at p as one word (p has two more units after them: the
// recording keeps clear of the top of memory).
inline uint64_t sixUnits(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  static_assert(std::endian::native == std::endian::little);
  return v & 0xFFFFFFFFFFFFull;
}

// The rest of a slot's step after its entry ran: the stage adjustment and
// the next working stage.
__attribute__((always_inline)) inline void finishSlot(PipelineSlot& s) {
  EngineState& e = engine;
  if (e.stageAdjust != 0) {
    s.stage += e.stageAdjust;
    e.stageAdjust = 0;
  }
  if (!s.bubble) s.nextWork = nextWorkStage(*s.form, s.stage);
}

// Advances one slot by a stage and runs that stage's entry. Returns whether
// an entry ran: only entries change the engine's hold, boundary and stage
// adjustment, so the walk checks those only then. With Rec the call is also
// entered in the segment being recorded (pending: the walk's slots after
// this one).
template <bool Rec>
__attribute__((always_inline)) inline bool walkSlot(PipelineSlot& s, uint32_t pending) {
  EngineState& e = engine;
  const int32_t stage = ++s.stage;
  if (stage != s.nextWork) return false;
  e.currentSlot = &s;
  const StageEntry& entry = s.form->stages[stage];
  const bool retire = entry.action == ops::retireInstructionEntry;
  MemoCall* m = nullptr;
  uint32_t flushesBefore = 0;
  if (Rec) {
    Segment& g = *recording;
    if (g.callCount >= kMemoCalls) {
      recordingFailed = true;
    } else {
      m = &g.calls[g.callCount++];
      ++g.clocks[g.clockCount].callCount;
      m->action = retire ? nullptr : entry.action;
      m->target = &s;
      m->headBefore = e.head;
      m->clock = g.clockCount;
      m->bothPhases = entry.bothPhases;
      m->adl = uint8_t(readRegister(ADL));
      m->pendingAfter = pending;
      m->before = captureOccupancy();
      m->requestsBefore = loadRequests(e);
      if (e.stageAdjust != 0 || e.requestSpare != 0) recordingFailed = true;
      flushesBefore = e.flushes;
      e.requestLog = 1;
    }
  }
  if (retire) {
    // The most common entry of all: the engine service itself, called
    // directly rather than through the table.
    retireCurrent();
  } else {
    aluLongMode = s.longMode;
    entry.action(*s.record, s.bytes, 0);
    if (entry.bothPhases) entry.action(*s.record, s.bytes, 1);
  }
  if (Rec && m) {
    m->flushed = e.flushes != flushesBefore;
    m->after = loadRequests(e);
    m->log = e.requestLog;
    m->archPc = e.archPc;
    // A log that is ambiguous: more codes than it holds, or an adjustment
    // it does not tell apart.
    bool ambiguous = (m->log >> 60) != 0;
    for (uint64_t l = m->log; l > 1; l >>= 4) ambiguous |= (l & 15) == kLogUnreplayable;
    if (ambiguous) recordingFailed = true;
  }
  finishSlot(s);
  return true;
}

// The end of a clock after the walk (rec: the clock being recorded, which
// notes its PC advance).
__attribute__((always_inline)) inline void clockTail(PipelineSlot* start, MemoClock* rec = nullptr) {
  EngineState& e = engine;
  const uint32_t hooks = engineHooks;
  if (e.skipPeripheralClock) e.skipPeripheralClock = 0;
  else if (hooks & kHookPeripherals) clockPeripherals(1);

  if (e.boundaryFlags & 1) {
    // Taking an interrupt leaves the delay alone, so either it counts down
    // or an interrupt may be taken.
    if (e.interruptDelay != 0) --e.interruptDelay;
    else if (readRegister(IEF1) == 1) acceptInterrupt();
  }
  if (e.holdCount != 0) {
    --e.holdCount;
    if (hooks & kHookInterruptFiles) stepInterruptFiles();
    return;
  }
  if (e.boundaryFlags & 1) return;
  // A full walk ended at the old head; the next slot becomes the head.
  e.head = start;
  if (hooks & kHookInterruptFiles) stepInterruptFiles();
  if (e.fetchCountdown != 0) {
    if (--e.fetchCountdown == 0) {
      if (rec) {
        rec->pcBeforeAdvance = readRegister(PC);
        rec->advanceBy = e.fetchLength;
      }
      advancePc(e.fetchLength);
    }
  }
}

// The walk over the slots in `pending` (ring order from slot `first`),
// stopped by a hold or a boundary.
template <bool Rec>
__attribute__((always_inline)) inline void walkOn(uint32_t first, uint32_t pending) {
  EngineState& e = engine;
  PipelineSlot* const* ring = ringOrder + first;
  while (pending) {
    const uint32_t k = uint32_t(__builtin_ctz(pending));
    pending &= pending - 1;
    if (!walkSlot<Rec>(*ring[k], pending)) continue;
    if (e.holdCount != 0) {
      if (!e.head->bubble) e.head = e.head->next;
      break;
    }
    if (e.boundaryFlags & 1) {
      e.head = e.head->next;
      break;
    }
  }
}

// The clock itself, inlined into the run loops.
template <bool Rec = false>
__attribute__((always_inline)) inline void clockFast() {
  EngineState& e = engine;
  const uint32_t f = readRegister(PC) & 0xFFFFFF;
  const uint32_t hooks = engineHooks;
  if (__builtin_expect(hooks & kHookProfiling, 0)) countProfiledClock(f);
  bool fetched = false;
  PipelineSlot* start;
  MemoClock* mc = nullptr;
  if (Rec) {
    Segment& g = *recording;
    if (g.clockCount >= kMemoClocks) {
      recordingFailed = true;
      g.clockCount = 0;  // keeps the entries below in bounds
    }
    mc = &g.clocks[g.clockCount];
    mc->image = kNoImage;
    mc->atEntry = captureOccupancy();
    mc->fetch = 0;
    mc->firstCall = g.callCount;
    mc->callCount = 0;
    mc->advanceBy = 0;
    mc->loopCheck = 0;
  }
  if (e.holdCount == 0) {
    PipelineSlot& h = *e.head;
    h.stage = -1;
    if (e.fetchCountdown == 0) {
      const unsigned adl = readRegister(ADL);
      fetchSix(f, adl, e.fetchBuffer);
      // Decoding is a pure function of the address, the six bytes and the
      // mode; a cache keyed by the address saves it for loops.
      DecodeCacheEntry* c = &decodeCache[f & (kDecodeCacheSize - 1)];
      if (__builtin_expect(!(c->valid && c->address == f && c->adl == adl && sameSix(c->bytes, e.fetchBuffer)), 0))
        c = &decodeIntoCache(*c, f, adl, e.fetchBuffer);
      const InstructionForm* form = c->form;
      e.fetchLength = c->length;
      e.fetchCountdown = c->length;
      fetched = true;
      setBubble(h, 0);
      h.form = form;
      h.nextWork = form->workFrom[0];
      h.address = f;
      h.longMode = c->longMode;
      h.length = int8_t(c->length);
      h.ownRecord = c->record;
      h.record = &h.ownRecord;
      std::memcpy(h.ownBytes, e.fetchBuffer, 6);
      h.bytes = h.ownBytes;
      if (Rec) {
        // The replay's test reads two units past the six, straight on in
        // storage: not across the top of memory, nor in 16-bit mode across
        // the end of the page, where the fetch wraps.
        if (f > 0xFFFFF8 || (!adl && (f & 0xFFFF) > 0xFFF8) || !codeDataUnits) recordingFailed = true;
        mc->fetch = 1;
        Segment& g = *recording;
        if (g.imageCount >= kMemoClocks) {
          recordingFailed = true;
          g.imageCount = 0;  // keeps the copy below in bounds
        }
        mc->image = g.imageCount;
        PipelineSlot& image = g.images[g.imageCount++];
        image = h;
        image.record = &image.ownRecord;
        image.bytes = image.ownBytes;
      }
    } else {
      setBubble(h, 1);
    }
    start = h.next;
  } else {
    start = e.head;
  }
  if (__builtin_expect(hooks & kHookInputFiles, 0)) stepInputFiles();
  ++cycleCounter;
  releaseBusSignalsIfDriven();

  // The walk: every slot from start along next, each advancing one stage
  // and running its stage action; a hold or a boundary stops it.
  if (Rec) {
    mc->start = uint8_t(start->index);
    mc->singleWalk = e.holdCount != 0 || (e.boundaryFlags & 1);
  }
  if (e.holdCount != 0 || (e.boundaryFlags & 1)) {
    // Already held or at a boundary: the walk stops after its first slot.
    if (!start->bubble) walkSlot<Rec>(*start, 0);
    if (e.holdCount != 0) {
      if (!e.head->bubble) e.head = e.head->next;
    } else {
      e.head = e.head->next;
    }
  } else {
    // Ring order from start: the doubled active bits shifted down, and the
    // doubled slot table from start.
    const uint32_t first = start->index;
    walkOn<Rec>(first, (e.active >> first) & ((1u << kStageCount) - 1));
  }

  if (__builtin_expect(traceOn, 0)) appendTrace(f, fetched);
  if (__builtin_expect(hooks & kHookTrace, 0)) traceClock(f);
  if (Rec) {
    mc->afterWalk = captureOccupancy();
    mc->archPc = e.archPc;
    clockTail(start, mc);
    ++recording->clockCount;
  } else {
    clockTail(start);
  }
}

// A clock that went differently from its recording is finished clock by
// clock from the point of the difference: the slot `s` whose entry just ran
// (walked from the clock's first slot with `pending` still to visit, or
// alone).
__attribute__((noinline)) void finishClockAfterCall(PipelineSlot& s, const MemoClock& mc, uint32_t pending) {
  EngineState& e = engine;
  finishSlot(s);
  PipelineSlot* start = &e.slots[mc.start];
  if (mc.singleWalk) {
    if (e.holdCount != 0) {
      if (!e.head->bubble) e.head = e.head->next;
    } else {
      e.head = e.head->next;
    }
  } else if (e.holdCount != 0) {
    if (!e.head->bubble) e.head = e.head->next;
  } else if (e.boundaryFlags & 1) {
    e.head = e.head->next;
  } else {
    walkOn<false>(mc.start, pending);
  }
  clockTail(start);
}

// Whether g starts here.
inline bool segmentMatches(const Segment& g, uint32_t pc, uint8_t policy) {
  const EngineState& e = engine;
  if (!(g.valid && g.pc == pc && g.policy == policy && g.head == e.head->index && g.active == e.active &&
        g.holdCount == e.holdCount && g.fetchCountdown == e.fetchCountdown && g.fetchLength == e.fetchLength &&
        g.adl == readRegister(ADL)))
    return false;
  for (uint32_t bits = g.active & ((1u << kStageCount) - 1); bits; bits &= bits - 1) {
    const uint32_t i = uint32_t(__builtin_ctz(bits));
    if (!(inFlightIn(e.slots[i]) == g.inFlight[i])) return false;
  }
  return true;
}

// Set by a replay that went differently from its recording: the weight of
// the difference (kFetchDivergence or kCallDivergence), 0 for none, and
// the call where an entry asked for something else (else kNoCall).
uint8_t replayDiverged = 0;
uint8_t replayDivergedAt = kNoCall;

// The segment's copy of the slot that holds slot `index`'s instruction at
// clock c: the latest fetch into it (null when none).
inline PipelineSlot* imageIn(Segment& g, uint32_t c, uint32_t index) {
  const uint8_t k = g.clocks[c].imageOf[index];
  return k == kNoImage ? nullptr : &g.images[k];
}

// Where a replay leaves its program: the ring's slots that hold
// instructions (active) take their fetch fields from the segment's copies.
void fillSlots(Segment& g, uint32_t c, uint32_t active) {
  for (uint32_t bits = active & ((1u << kStageCount) - 1); bits; bits &= bits - 1) {
    const uint32_t i = uint32_t(__builtin_ctz(bits));
    if (const PipelineSlot* image = imageIn(g, c, i)) std::memcpy(&engine.slots[i].form, &image->form, kSlotFillBytes);
  }
}

// Where a replay leaves its program in clock c: the clocks up to c started
// (and the replay's retirements before it made, and clock c's own with
// `retired`). With per-clock hooks they are counted as they go.
template <bool Hooks>
inline void countReplayedClocks(const Segment& g, uint32_t c, uint32_t retired) {
  if (Hooks) return;
  const uint32_t retires = g.clocks[c].retiresBefore + retired;
  cycleCounter += c + 1 - retires;
  engine.boundaries += retires;
}

// The end of clock c at a boundary where the replay leaves (a breakpoint,
// an interrupt that may be taken, or the segment's end): the occupancy
// after its walk, and the clock's end done clock by clock.
// (settleAtBoundary: the same once the clocks are counted and the boundary
// address set.)
void settleAtBoundary(Segment& g, uint32_t c, bool atEnd) {
  EngineState& e = engine;
  const MemoClock& mc = g.clocks[c];
  flushDeferred = false;
  // A segment that ends with a flush leaves the slots as the flush sets
  // them.
  const bool flushImage = atEnd && g.endsFlushed;
  if (flushImage) {
    applyFlushImage();
  } else if (atEnd) {
#pragma GCC unroll 11
    for (int i = 0; i < kStageCount; ++i) {
      std::memcpy(&e.slots[i].stage, &g.endStageAndBubble[i], 8);
      e.slots[i].nextWork = g.endNextWork[i];
    }
  }
  restoreOccupancy(mc.afterWalk, !atEnd);
  fillSlots(g, c, mc.afterWalk.active);
  clockTail(&e.slots[mc.start]);
}

template <bool Hooks>
__attribute__((noinline)) uint32_t leaveAtBoundary(Segment& g, uint32_t c, bool atEnd) {
  const MemoClock& mc = g.clocks[c];
  countReplayedClocks<Hooks>(g, c, mc.retires);
  setLeftBoundary(mc.boundaryAfterWalk);
  settleAtBoundary(g, c, atEnd);
  return atEnd ? g.clockCount : c + 1;
}

// A fetch that differs: the clock runs from its start clock by clock. The
// quiet program leaves the boundaries out, whose addresses its fetch tests
// prove as recorded; where a fetch differs, a boundary before it (the
// redirect of a return, say) may have had another address, one with a
// breakpoint, and the replay then leaves there as the run loop would.
template <bool Hooks, bool Quiet>
__attribute__((noinline)) uint32_t leaveAtFetch(Segment& g, const ReplayStep& s) {
  const uint32_t c = s.clock;
  if (Quiet) {
    for (uint32_t k = c; k-- > 0;) {
      const MemoClock& p = g.clocks[k];
      if (p.loopCheck) {
        if (!p.boundaryAfterWalk.retired && mayStopAt(engine.archPc)) return leaveAtBoundary<Hooks>(g, k, false);
        break;
      }
      if (p.fetch || p.callCount) break;
    }
  }
  countReplayedClocks<Hooks>(g, c, 0);
  --cycleCounter;  // the clock itself runs from its start
  setLeftBoundary(g.clocks[c].boundaryAtEntry);
  if (c > 0 && g.clocks[c - 1].advanceBy) advancePc(g.clocks[c - 1].advanceBy);
  flushDeferred = false;
  restoreOccupancy(g.clocks[c].atEntry);
  if (c > 0) fillSlots(g, c - 1, g.clocks[c].atEntry.active);
  clockFast();
  replayDiverged = kFetchDivergence;
  replayDivergedAt = kNoCall;
  return c + 1;
}

// An entry that asked for something else: the slots as they stood at this
// call (unless it flushed them), the engine's values as the entry left them
// (its requests on the recorded block), and the clock finished clock by
// clock.
template <bool Hooks>
__attribute__((noinline)) uint32_t leaveAtCall(Segment& g, const ReplayStep& s, uint32_t flushesAtStart) {
  EngineState& e = engine;
  const uint32_t c = s.clock;
  const MemoCall& m = g.calls[s.entry.call];
  countReplayedClocks<Hooks>(g, c, 0);
  const bool flushed = e.flushes != flushesAtStart + m.flushesBefore;
  const int8_t adjust = e.stageAdjust;
  const uint8_t flags = e.boundaryFlags;
  const uint32_t hold = e.holdCount, countdown = e.fetchCountdown, active = e.active;
  storeRequests(e, m.requestsBefore);
  e.head = flushed ? &e.slots[kFlushHead] : m.headBefore;
  e.stageAdjust = adjust;
  if (flags != kNoBoundaryWritten) e.boundaryFlags = flags;
  else setLeftBoundary(m.boundaryBefore);
  e.holdCount = flushed ? hold : e.holdCount + hold;
  if (countdown != kReplayRequests.high >> 32) e.fetchCountdown = countdown;
  e.active &= active;
  e.fetchLength = flushed ? 0 : m.before.fetchLength;
  flushDeferred = false;
  if (flushed) {
    applyFlushImage();
  } else {
    for (int i = 0; i < kStageCount; ++i) {
      PipelineSlot& t = e.slots[i];
      t.stage = m.before.stage[i];
      t.nextWork = m.before.nextWork[i];
      t.bubble = (e.active >> i) & 1 ? 0 : 1;
    }
  }
  fillSlots(g, c, m.before.active);
  PipelineSlot& slot = *m.target;
  e.currentSlot = &slot;
  finishClockAfterCall(slot, g.clocks[c], m.pendingAfter);
  replayDiverged = kCallDivergence;
  replayDivergedAt = s.entry.call;
  return c + 1;
}

// With per-clock hooks: the ends of the clocks from `from` up to `to` and
// the starts of those after them, made as the replay reaches clock `to`.
// A clock's end hands the peripherals their clock (unless the clock
// retired or restarted an instruction) and steps the interrupt files as
// recorded.
__attribute__((noinline)) uint32_t endClocksBefore(const Segment& g, uint32_t from, uint32_t to) {
  EngineState& e = engine;
  const uint32_t hooks = engineHooks;
  for (uint32_t k = from; k < to; ++k) {
    if (e.skipPeripheralClock) e.skipPeripheralClock = 0;
    else if (hooks & kHookPeripherals) clockPeripherals(1);
    if (g.clocks[k].stepsFiles && (hooks & kHookInterruptFiles)) stepInterruptFiles();
    ++cycleCounter;
  }
  return to;
}

// The same made at once where no interrupt file is stepped (what the
// clocks then hand the peripherals is a count): the replay reaches a new
// clock about once a step, and a call per clock cost a third of a watched
// loop's time.
__attribute__((always_inline)) inline uint32_t endClocks(const Segment& g, uint32_t from, uint32_t to) {
  const uint32_t hooks = engineHooks;
  if (__builtin_expect((hooks & kHookInterruptFiles) || to <= from, 0)) return endClocksBefore(g, from, to);
  EngineState& e = engine;
  uint32_t n = to - from;
  cycleCounter += n;
  if (e.skipPeripheralClock) {
    e.skipPeripheralClock = 0;
    --n;
  }
  if (hooks & kHookPeripherals) clockPeripherals(n);
  return to;
}

// The replay's own retirement with per-clock hooks, counted as it goes
// (without them, where the replay leaves).
template <bool Hooks>
inline void countRetirement() {
  if (Hooks) {
    ++engine.boundaries;
    --cycleCounter;
    engine.skipPeripheralClock = 1;
  }
}

// A fetch step: the PC before the advance (and the mode, which is the
// recording's) give the recorded address; its units as recorded. The PC is
// then advanced.
__attribute__((always_inline)) inline bool fetchAsRecorded(const FetchStep& f, const uint8_t* code) {
  uint32_t& pc = registerWord<PC>();
  if (pc != f.pcBefore || sixUnits(code + f.address) != f.units) return false;
  pc = f.address;
  return true;
}

__attribute__((always_inline)) inline bool fetchRunAsRecorded(const FetchStep& f, const uint8_t* code) {
  uint32_t& pc = registerWord<PC>();
  uint64_t low, high;
  std::memcpy(&low, code + f.address, 8);
  std::memcpy(&high, code + f.address + 8, 8);
  if (pc != f.pcBefore || (((low & f.lowMask) ^ f.units) | ((high & f.highMask) ^ f.high)) != 0) return false;
  pc = f.lastAddress;
  return true;
}

// Whether g's key is the state that the end of `from` leaves, so that a
// chain of replays may go from one to the other without a look-up.
inline bool startsWhereEnds(const Segment& g, const Segment& from) {
  return g.policy == from.policy && g.active == 0 && g.head == from.endHead && g.adl == from.endAdl &&
         g.holdCount == from.endHold && g.fetchCountdown == from.endCountdown && g.fetchLength == from.endFetchLength;
}

// Whether the replay may take g's quiet program: no breakpoint at its
// boundaries (the last one's the run loop tests), no interrupt to be taken
// at them.
inline bool replaysQuietly(Segment& g) {
  if (g.touchesInterrupts || engine.interruptDelay != 0 || readRegister(IEF1) != 0) return false;
  if (g.breakpointsSeen != breakpointChanges) {
    g.breakpointsSeen = breakpointChanges;
    g.hasBreakpoint = 0;
    for (uint32_t c = 0; c + 1 < g.clockCount; ++c)
      if (g.clocks[c].loopCheck && mayStopAt(g.clocks[c].archPc)) g.hasBreakpoint = 1;
  }
  return !g.hasBreakpoint;
}

// Whether a replay of g that ran to its end goes straight on to the
// segment linked after it: the run loop would look that one up next (no
// stop asked for, no breakpoint at the boundary, a flush since the last
// look-up) and find it (the link holds, and it starts at the PC), and the
// budget holds it.
inline Segment* linkedNext(const Segment& g, uint32_t budgetLeft) {
  const EngineState& e = engine;
  Segment* const next = g.next;
  const uint32_t run = runState.load(std::memory_order_relaxed);
  if (next && next->valid && next->stamp == g.nextStamp && next->pc == (readRegister(PC) & 0xFFFFFF) &&
      next->clockCount <= budgetLeft && (run == 1 || run == 2) && !mayStopAt(e.archPc) && e.flushes != lookedUpAt)
    return next;
  return nullptr;
}

// Whether a replay of g (which loops on itself) that ran to its end goes on
// with g again: the run loop would go on at its end (no stop asked for, no
// breakpoint at the block instruction, which the end leaves as the boundary
// address) and the budget holds two more.
inline bool loopGoesOn(const Segment& g, uint32_t budgetLeft) {
  const uint32_t run = runState.load(std::memory_order_relaxed);
  return (run == 1 || run == 2) && budgetLeft >= 2u * g.clockCount && !mayStopAt(engine.archPc);
}

// A block move's segment (see movePasses) that goes on after a replay of
// it: the replays that would follow, made at once by their units, counts
// and clocks, for as many as leave the count above the passes of one more
// replay and the budget one more replay's clocks. That replay, which every
// pass of repeats, then writes the bus, the flags and the registers a pass
// goes through as its passes do; the ones before it were written the same.
// At most kBulkPasses at once, so that a stop asked for is still seen soon.
// Returns the clocks made.
constexpr uint32_t kBulkPasses = 1u << 16;
inline uint32_t moveAhead(const Segment& g, uint32_t budgetLeft) {
  if (!codeStorage() || traceRecording) return 0;
  const uint32_t mask = g.moveLong ? 0xFFFFFFu : 0xFFFFu;
  uint32_t count = readRegister(BC) & mask;
  if (count == 0) count = mask + 1;
  const uint32_t passes = g.movePasses, clocks = g.clockCount;
  if (count < 2 * passes + 1 || budgetLeft < 2 * clocks) return 0;
  const uint32_t replays = std::min({(count - 1) / passes - 1, budgetLeft / clocks - 1, kBulkPasses / passes});
  ops::moveBlockPasses(g.moveLong, g.moveDir, replays * passes);
  cycleCounter += replays * clocks;
  return replays * clocks;
}

// Replays a matching segment's program (Quiet: the one without boundary
// steps), and with it the quiet programs of the segments linked after it
// for as long as they follow; `g` is left at the last one replayed, and
// `done` counts the clocks. Returns whether that one ran to its end (else
// it went differently and was finished clock by clock, or was left at a
// breakpoint or an interrupt). Without per-clock hooks (Hooks false) the
// clocks are counted only where the replay leaves a program; with them,
// each clock's end is made when the replay reaches the next clock.
//
// A step goes to its kind's handler through a table of the handlers'
// labels (labels as values, a GNU extension that the project's compilers
// have) rather than a switch: a switch's range test and its jump back to
// the loop's top were a third of what the short steps cost.
template <bool Hooks, bool Quiet>
__attribute__((noinline)) bool replaySegment(Segment*& g, uint32_t budget, uint32_t& done) {
  static const void* const handlers[] = {&&fetch, &&release,  &&fetchReleasing,    &&entryReleasing,
                                         &&entry, &&bound,    &&boundReleasing,    &&boundary,
                                         &&end,   &&fetchRun, &&fetchRunReleasing, &&fetchKnown};
  static_assert(kStepFetch == 0 && kStepRelease == 1 && kStepFetchReleasing == 2 && kStepEntryReleasing == 3 &&
                kStepEntry == 4 && kStepBound == 5 && kStepBoundReleasing == 6 && kStepBoundary == 7 && kStepEnd == 8 &&
                kStepFetchRun == 9 && kStepFetchRunReleasing == 10 && kStepFetchKnown == 11);
  EngineState& e = engine;
  const uint8_t* const code = codeDataUnits;
  uint32_t flushesAtStart = e.flushes;
  uint32_t clock = 0;  // with hooks: the clock under way
  if (Hooks) ++cycleCounter;
  flushDeferred = true;
  const ReplayStep* s = Quiet ? g->quietSteps : g->steps;
  goto dispatch;
next:
  ++s;
dispatch:
  if (Hooks && s->clock != clock) clock = endClocks(*g, clock, s->clock);
  goto* handlers[s->kind];

fetch:
  if (!fetchAsRecorded(s->fetch, code)) {
    done += leaveAtFetch<Hooks, Quiet>(*g, *s);
    return false;
  }
  goto next;
fetchReleasing:
  if (!fetchAsRecorded(s->fetch, code)) {
    done += leaveAtFetch<Hooks, Quiet>(*g, *s);
    return false;
  }
  releaseBusSignalsIfDriven();
  goto next;
fetchRun:
  if (!fetchRunAsRecorded(s->fetch, code)) {
    done += leaveAtFetch<Hooks, Quiet>(*g, *s);
    return false;
  }
  goto next;
fetchRunReleasing:
  if (!fetchRunAsRecorded(s->fetch, code)) {
    done += leaveAtFetch<Hooks, Quiet>(*g, *s);
    return false;
  }
  releaseBusSignalsIfDriven();
  goto next;
fetchKnown:
  registerWord<PC>() = s->fetch.lastAddress;
  goto next;
release:
  releaseBusSignalsIfDriven();
  goto next;
boundReleasing:
  releaseBusSignalsIfDriven();
bound:
  if (!s->entry.bound.run(s->entry.bound)) goto entry;
  // Bound steps mostly follow one another (a loop body's instructions):
  // a test of the next kind is a branch the host predicts from its own
  // place, where the table's jump shares one prediction among all kinds.
  if ((++s)->kind == kStepBound && (!Hooks || s->clock == clock)) goto bound;
  goto dispatch;
entryReleasing:
  releaseBusSignalsIfDriven();
entry : {
  const EntryStep& c = s->entry;
  PipelineSlot& slot = *c.slot;
  storeRequests(e, kReplayRequests);
  e.currentSlot = &slot;
  aluLongMode = slot.longMode;
  e.requestLog = 1;
  c.action(*slot.record, slot.bytes, 0);
  if (c.bothPhases) c.action(*slot.record, slot.bytes, 1);
  if (__builtin_expect(e.requestLog != c.log, 0)) {
    done += leaveAtCall<Hooks>(*g, *s, flushesAtStart);
    return false;
  }
  goto next;
}
boundary : {
  const BoundaryStep& b = s->boundary;
  if (b.retires) countRetirement<Hooks>();
  // A boundary with a breakpoint: the run loop tests it.
  if (b.loopCheck && mayStopAt(b.retires ? b.archPc : e.archPc)) {
    done += leaveAtBoundary<Hooks>(*g, s->clock, false);
    return false;
  }
  if (b.interruptCheck) {
    // A delay counts down as recorded; an interrupt that may be taken ends
    // the replay here.
    if (e.interruptDelay != 0) {
      --e.interruptDelay;
    } else if (readRegister(IEF1) == 1) {
      done += leaveAtBoundary<Hooks>(*g, s->clock, false);
      return false;
    }
  }
  goto next;
}
end:
  if (s->boundary.retires) countRetirement<Hooks>();
  if (Quiet && g->chainsQuietly) {
    // The pipeline's bookkeeping is written where the chain of replays
    // stops; the linked segment starts where this one ends, so only the PC
    // decides whether it follows.
    countReplayedClocks<Hooks>(*g, s->clock, s->boundary.retires);
    setLeftBoundary(g->clocks[s->clock].boundaryAfterWalk);
    done += g->clockCount;
    if (Segment* const next = linkedNext(*g, budget - done); next && replaysQuietly(*next)) {
      g->divergences = 0;
      lookedUpAt = e.flushes;
      g = next;
      flushesAtStart = e.flushes;
      s = g->quietSteps;
      goto dispatch;
    }
    flushDeferred = false;
    return true;
  }
  if (!Hooks && g->loopsOnItself && loopGoesOn(*g, budget - done)) {
    countReplayedClocks<Hooks>(*g, s->clock, 0);
    done += g->clockCount;
    if (Quiet && g->movePasses) done += moveAhead(*g, budget - done);
    g->divergences = 0;
    flushesAtStart = e.flushes;
    s = Quiet ? g->quietSteps : g->steps;
    goto dispatch;
  }
  done += leaveAtBoundary<Hooks>(*g, s->clock, true);
  return true;
}

// Adds fetch step f to the run that step t starts (making t a run if it is
// a single fetch); false where f's units do not lie within the sixteen the
// run tests, or where the run's test would reach past the top of memory.
bool joinFetchRun(ReplayStep& t, const ReplayStep& f) {
  if (f.kind != kStepFetch) return false;
  FetchStep& run = t.fetch;
  if (run.address > 0xFFFFF0 || f.fetch.address <= run.address || f.fetch.address + 6 > run.address + 16) return false;
  if (t.kind == kStepFetch || t.kind == kStepFetchReleasing) {
    t.kind = t.kind == kStepFetch ? kStepFetchRun : kStepFetchRunReleasing;
    run.lowMask = 0xFFFFFFFFFFFFull;
    run.high = run.highMask = 0;
  }
  // The run's sixteen units and mask as bytes, f's added.
  uint8_t units[16], mask[16];
  std::memcpy(units, &run.units, 8);
  std::memcpy(units + 8, &run.high, 8);
  std::memcpy(mask, &run.lowMask, 8);
  std::memcpy(mask + 8, &run.highMask, 8);
  const uint32_t at = f.fetch.address - run.address;
  for (uint32_t i = 0; i < 6; ++i) {
    const uint8_t u = uint8_t(f.fetch.units >> (8 * i));
    if (mask[at + i] && units[at + i] != u) return false;
    units[at + i] = u;
    mask[at + i] = 0xFF;
  }
  std::memcpy(&run.units, units, 8);
  std::memcpy(&run.high, units + 8, 8);
  std::memcpy(&run.lowMask, mask, 8);
  std::memcpy(&run.highMask, mask + 8, 8);
  run.lastAddress = f.fetch.address;
  return true;
}

// The units a fetch step tests, as sixteen from its address on with a mask.
void testedUnits(const ReplayStep& t, uint8_t units[16], uint8_t mask[16]) {
  const FetchStep& f = t.fetch;
  std::memset(mask, 0, 16);
  std::memset(units, 0, 16);
  if (t.kind == kStepFetchRun || t.kind == kStepFetchRunReleasing) {
    std::memcpy(units, &f.units, 8);
    std::memcpy(units + 8, &f.high, 8);
    std::memcpy(mask, &f.lowMask, 8);
    std::memcpy(mask + 8, &f.highMask, 8);
  } else {
    std::memcpy(units, &f.units, 6);
    std::memset(mask, 0xFF, 6);
  }
}

// Whether fetch step t tests only units that `by` tested, with the same
// values.
bool testedBy(const ReplayStep& t, const ReplayStep& by) {
  uint8_t units[16], mask[16], byUnits[16], byMask[16];
  testedUnits(t, units, mask);
  testedUnits(by, byUnits, byMask);
  for (uint32_t i = 0; i < 16; ++i) {
    if (!mask[i]) continue;
    const uint32_t at = t.fetch.address + i;
    if (at < by.fetch.address || at - by.fetch.address >= 16) return false;
    const uint32_t j = at - by.fetch.address;
    if (!byMask[j] || byUnits[j] != units[i]) return false;
  }
  return true;
}

// A quiet program that passes a loop several times tests the same fetches
// once a pass. Where, since an earlier fetch test of the program, every
// step has left memory alone and has moved the PC only to values its
// instruction gives (so the PC the later fetch tests is the recording's,
// given the earlier test held), a later test of units the earlier one
// tested holds as well: it only sets the PC. (Only within one replay: a
// replay's start tests everything, whatever ran before it.)
//
// Returns the program's new length: a known fetch right after a bound jump
// goes, the jump leaving the PC where the fetch would have (see
// ops::setsPcAfter).
uint32_t knownFetches(ReplayStep* program, uint32_t count) {
  const ReplayStep* tested = nullptr;
  for (uint32_t k = 0; k < count; ++k) {
    ReplayStep& t = program[k];
    switch (t.kind) {
      case kStepFetch:
      case kStepFetchRun:
        if (tested && testedBy(t, *tested)) {
          if (t.kind == kStepFetch) t.fetch.lastAddress = t.fetch.address;
          t.kind = kStepFetchKnown;
        } else {
          tested = &t;
        }
        break;
      case kStepFetchReleasing:
      case kStepFetchRunReleasing: tested = &t; break;
      case kStepRelease: break;
      case kStepBound:
      case kStepBoundReleasing:
        if (!ops::keepsMemoryAndPcAsRecorded(t.entry.bound)) tested = nullptr;
        break;
      default: tested = nullptr;
    }
  }
  uint32_t n = 0;
  for (uint32_t k = 0; k < count; ++k) {
    ReplayStep& t = program[k];
    if (t.kind == kStepFetchKnown && n > 0 && program[n - 1].kind == kStepBound &&
        ops::setsPcAfter(program[n - 1].entry.bound, t.fetch.lastAddress))
      continue;
    program[n++] = t;
  }
  return n;
}

// Turns a complete recording into the replay's programs; false when the
// recording has a shape they do not follow.
bool compileSegment(Segment& g) {
  uint32_t n = 0, retires = 0, flushes = 0;
  LeftBoundary boundary{0, 0};
  // The clock from which the bus signals are to be released (the segment
  // may start with them driven), none when ~0u.
  uint32_t releaseFrom = 0;
  g.touchesInterrupts = 0;
  uint8_t imageOf[kStageCount];
  std::memset(imageOf, kNoImage, sizeof imageOf);
  for (uint32_t c = 0; c < g.clockCount; ++c) {
    MemoClock& mc = g.clocks[c];
    if (mc.fetch) imageOf[g.images[mc.image].index] = mc.image;
    std::memcpy(mc.imageOf, imageOf, sizeof imageOf);
    mc.retiresBefore = uint8_t(retires);
    mc.retires = 0;
    mc.boundaryAtEntry = boundary;
    // The bus signals that a memory cycle drove are released at the next
    // clock's start, so with the next step the program has (one of its
    // own where that step tests a boundary, which the quiet program leaves
    // out).
    const auto emit = [&](uint8_t kind) -> ReplayStep& {
      if (c >= releaseFrom) {
        releaseFrom = ~0u;
        if (kind == kStepFetch) {
          kind = kStepFetchReleasing;
        } else if (kind == kStepEntry) {
          kind = kStepEntryReleasing;
        } else if (kind == kStepBound) {
          kind = kStepBoundReleasing;
        } else {
          g.steps[n] = ReplayStep{};
          g.steps[n].kind = kStepRelease;
          g.steps[n++].clock = uint8_t(c);
        }
      }
      ReplayStep& s = g.steps[n++];
      s = ReplayStep{};
      s.kind = kind;
      s.clock = uint8_t(c);
      return s;
    };
    const MemoClock* before = c > 0 ? &g.clocks[c - 1] : nullptr;
    if (mc.fetch) {
      ReplayStep& s = emit(kStepFetch);
      const PipelineSlot& image = g.images[mc.image];
      s.fetch.address = image.address;
      s.fetch.pcBefore = before && before->advanceBy ? before->pcBeforeAdvance : image.address;
      s.fetch.units = sixUnits(image.ownBytes);
    } else if (before && before->advanceBy) {
      return false;  // an advance is followed by a fetch, which the replay's test makes it part of
    }
    const uint32_t end = uint32_t(mc.firstCall) + mc.callCount;
    const bool last = c + 1 == g.clockCount;
    for (uint32_t k = mc.firstCall; k < end; ++k) {
      MemoCall& m = g.calls[k];
      m.flushesBefore = flushes;
      m.boundaryBefore = boundary;
      flushes += m.flushed;
      if (!m.action) {
        // A retirement stops the walk: it is the clock's last call.
        if (k + 1 != end) return false;
        mc.retires = 1;
        boundary = {m.archPc, 1};
        continue;
      }
      // The trap of an illegal instruction pushes the boundary address,
      // which the replay sets only where it leaves.
      if (m.action == illegalEntry) return false;
      if (logSetsBoundary(m.log)) boundary = {0, 0};
      if (logHolds(m.log, kLogInterruptState)) g.touchesInterrupts = 1;
      // The segment's copy of the slot (none for an instruction in flight at
      // the start, which runs on the ring's slot).
      PipelineSlot* const image = imageIn(g, c, m.target->index);
      const InFlight& atStart = g.inFlight[m.target->index];
      ops::BoundAction bound{};
      const bool isBound =
          ops::bindForReplay(m.action, image, image ? image->address : atStart.address,
                             image ? image->longMode : atStart.longMode, m.adl, m.log, m.bothPhases, bound);
      if (isBound && !bound.run) continue;
      ReplayStep& s = emit(isBound ? kStepBound : kStepEntry);
      // A memory cycle holds the fetch (and every entry that drives the
      // bus makes one).
      if (logHolds(m.log, kLogHold)) releaseFrom = c + 1;
      EntryStep& e = s.entry;
      e.action = m.action;
      e.slot = image ? image : m.target;
      e.log = m.log;
      e.call = uint8_t(k);
      e.bothPhases = m.bothPhases;
      e.bound = bound;
    }
    mc.boundaryAfterWalk = boundary;
    if (last || mc.retires || mc.loopCheck || mc.boundary) {
      ReplayStep& s = emit(last ? kStepEnd : kStepBoundary);
      s.boundary.retires = mc.retires;
      s.boundary.archPc = boundary.archPc;
      s.boundary.loopCheck = mc.loopCheck;
      s.boundary.interruptCheck = mc.boundary;
    }
    retires += mc.retires;
  }
  // The quiet program: the same without the boundary steps, and fetches
  // made one run with the fetches after them up to the first step that is
  // neither a fetch nor the bound action of a register operation: such an
  // action reads and writes registers only, never the PC or memory, so the
  // fetches' tests hold or fail alike before it, and the PC is never read
  // in between. (A run that fails its test leaves at its first fetch's
  // clock, before those actions ran.)
  uint32_t q = 0;
  bool joined[kMemoSteps] = {};
  for (uint32_t k = 0; k < n; ++k) {
    if (g.steps[k].kind == kStepBoundary || joined[k]) continue;
    ReplayStep& t = g.quietSteps[q++] = g.steps[k];
    if (t.kind != kStepFetch && t.kind != kStepFetchReleasing) continue;
    for (uint32_t after = k + 1; after < n; ++after) {
      const ReplayStep& s = g.steps[after];
      if (s.kind == kStepBoundary) continue;
      if (s.kind == kStepBound && ops::readsAndWritesRegistersOnly(s.entry.bound)) continue;
      if (!joinFetchRun(t, s)) break;
      joined[after] = true;
    }
  }
  q = knownFetches(g.quietSteps, q);
  g.breakpointsSeen = breakpointChanges - 1;  // found out at the first replay
  g.stepCount = uint16_t(n);
  g.quietCount = uint16_t(q);
  return true;
}

// Slots that still use a block's copies of a record or of the units (from
// a replay that left them in flight) take them into their own, so that the
// block can go.
void takeOwnCopies(const Segment& g) {
  if (!g.block) return;
  const uintptr_t low = reinterpret_cast<uintptr_t>(g.block.get()), high = low + g.blockBytes;
  for (PipelineSlot& s : engine.slots) {
    const uintptr_t r = reinterpret_cast<uintptr_t>(s.record), b = reinterpret_cast<uintptr_t>(s.bytes);
    if (r >= low && r < high) {
      s.ownRecord = *s.record;
      s.record = &s.ownRecord;
    }
    if (b >= low && b < high) {
      std::memcpy(s.ownBytes, s.bytes, 6);
      s.bytes = s.ownBytes;
    }
  }
}

void releaseBlock(Segment& g) {
  takeOwnCopies(g);
  memoBlockBytes -= g.blockBytes;
  g.block.reset();
  g.blockBytes = 0;
  g.steps = g.quietSteps = nullptr;
  g.clocks = nullptr;
  g.calls = nullptr;
  g.images = nullptr;
}

// Moves a valid recording out of the recording's arrays into a block of
// its own sizes; false (the segment then invalid) when the memo's budget
// has no room for it.
bool keepRecording(Segment& g) {
  constexpr size_t kAlign = alignof(std::max_align_t);
  auto rounded = [](size_t n) { return (n + kAlign - 1) / kAlign * kAlign; };
  const size_t stepsAt = 0;
  const size_t quietAt = stepsAt + rounded(sizeof(ReplayStep) * g.stepCount);
  const size_t clocksAt = quietAt + rounded(sizeof(ReplayStep) * g.quietCount);
  const size_t callsAt = clocksAt + rounded(sizeof(MemoClock) * g.clockCount);
  const size_t imagesAt = callsAt + rounded(sizeof(MemoCall) * g.callCount);
  const size_t bytes = imagesAt + rounded(sizeof(PipelineSlot) * g.imageCount);
  if (memoBlockBytes + bytes > kMemoBudget) return false;
  g.block = std::make_unique<std::byte[]>(bytes);
  g.blockBytes = bytes;
  memoBlockBytes += bytes;
  std::byte* const base = g.block.get();
  auto* const steps = reinterpret_cast<ReplayStep*>(base + stepsAt);
  auto* const quiet = reinterpret_cast<ReplayStep*>(base + quietAt);
  auto* const clocks = reinterpret_cast<MemoClock*>(base + clocksAt);
  auto* const calls = reinterpret_cast<MemoCall*>(base + callsAt);
  auto* const images = reinterpret_cast<PipelineSlot*>(base + imagesAt);
  std::copy(g.steps, g.steps + g.stepCount, steps);
  std::copy(g.quietSteps, g.quietSteps + g.quietCount, quiet);
  std::copy(g.clocks, g.clocks + g.clockCount, clocks);
  std::copy(g.calls, g.calls + g.callCount, calls);
  std::copy(g.images, g.images + g.imageCount, images);
  // What pointed into the recording's copies of the slots points into the
  // block's.
  const PipelineSlot* const from = g.images;
  for (uint32_t k = 0; k < g.imageCount; ++k) {
    images[k].record = &images[k].ownRecord;
    images[k].bytes = images[k].ownBytes;
  }
  auto rebase = [&](ReplayStep* program, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
      ReplayStep& s = program[k];
      if (s.kind != kStepEntry && s.kind != kStepEntryReleasing && s.kind != kStepBound &&
          s.kind != kStepBoundReleasing)
        continue;
      if (s.entry.slot >= from && s.entry.slot < from + g.imageCount) s.entry.slot = images + (s.entry.slot - from);
    }
  };
  rebase(steps, g.stepCount);
  rebase(quiet, g.quietCount);
  g.steps = steps;
  g.quietSteps = quiet;
  g.clocks = clocks;
  g.calls = calls;
  g.images = images;
  return true;
}

// Records the segment that starts here into g, running the clocks; returns
// the clocks done. longStart: it starts where a segment of straight code
// ended, in straight code.
__attribute__((noinline)) uint32_t recordSegment(Segment& g, uint32_t budget, uint8_t policy, bool longStart) {
  EngineState& e = engine;
  // The segment's earlier recording goes; this one is made in the
  // recording's arrays.
  releaseBlock(g);
  if (!recordingArrays) recordingArrays = std::make_unique<RecordingArrays>();
  g.steps = recordingArrays->steps;
  g.quietSteps = recordingArrays->quietSteps;
  g.clocks = recordingArrays->clocks;
  g.calls = recordingArrays->calls;
  g.images = recordingArrays->images;
  g.stepCount = g.quietCount = 0;
  g.imageCount = 0;
  g.valid = false;
  g.divergences = 0;
  g.divergedAt = kNoCall;
  g.lastUsed = ++segmentUses;
  g.stamp = ++recordings;
  g.next = nullptr;
  g.policy = policy;
  g.pc = readRegister(PC) & 0xFFFFFF;
  g.adl = uint8_t(readRegister(ADL));
  g.head = uint8_t(e.head->index);
  g.holdCount = e.holdCount;
  g.fetchCountdown = e.fetchCountdown;
  g.fetchLength = e.fetchLength;
  g.active = e.active;
  for (int i = 0; i < kStageCount; ++i) g.inFlight[i] = inFlightIn(e.slots[i]);
  g.clockCount = 0;
  g.callCount = 0;
  recordingFailed = false;
  recording = &g;
  uint32_t done = 0;
  bool ended = false;
  const uint32_t flushesAtStart = e.flushes;
  uint32_t lastLine = e.archPc / kLineUnits;
  // Where the last pass back to the start began (see kLoopClocks), and
  // whether the segment has gone round once.
  uint32_t passClock = 0, passCall = 0;
  bool goneRound = false;
  const bool startsEmpty = g.active == 0;
  while (done < budget && !recordingFailed) {
    const uint32_t flushes = e.flushes;
    clockFast<true>();
    ++done;
    MemoClock& mc = g.clocks[g.clockCount - 1];
    mc.boundary = mc.afterWalk.boundaryFlags & 1;
    mc.stepsFiles = mc.afterWalk.holdCount != 0 || !mc.boundary;
    if ((e.boundaryFlags & 3) == 0) continue;
    mc.loopCheck = 1;
    // Flushes that no entry of the clock made: an interrupt taken at its
    // end, which the replay leaves to the clock-by-clock engine (it ends
    // at a boundary where one may be taken), so the segment ends with it.
    uint32_t entryFlushes = 0;
    for (uint32_t k = mc.firstCall; k < g.callCount; ++k) entryFlushes += g.calls[k].flushed;
    const bool flushed = e.flushes != flushes;
    const bool interrupted = e.flushes - flushes != entryFlushes;
    const uint32_t line = e.archPc / kLineUnits;
    const bool newLine = line != lastLine && e.flushes == flushesAtStart;
    lastLine = line;
    // A boundary with a breakpoint ends the segment: the run loop tests it.
    // Long segments for straight code that a segment of straight code
    // led to (a stretch longer than one segment); not for the passes of a
    // block instruction, whose segment ends where it began.
    const bool longStraight = e.flushes == flushesAtStart && longStart && (e.boundaryFlags & 1);
    bool goesRound = false;
    if (flushed && !interrupted && startsEmpty && e.active == 0 && (readRegister(PC) & 0xFFFFFF) == g.pc) {
      goesRound = g.clockCount + (g.clockCount - passClock) <= kLoopClocks &&
                  g.callCount + (g.callCount - passCall) <= kLoopCalls;
      passClock = g.clockCount;
      passCall = g.callCount;
      goneRound = goneRound || goesRound;
    }
    if (policy == 0 || interrupted || (flushed && g.clockCount >= kMinClocks && !goesRound) ||
        (newLine && g.clockCount >= (longStraight ? kStraightClocks : kMinClocks)) ||
        g.clockCount >= (longStraight ? kStraightSoftClocks
                         : goneRound  ? kLoopClocks
                                      : kSoftClocks) ||
        g.callCount >= (longStraight ? kStraightSoftCalls
                        : goneRound  ? kLoopCalls
                                     : kSoftCalls) ||
        mayStopAt(e.archPc)) {
      ended = true;
      break;
    }
    // The run loop's handling of the boundary.
    if (e.boundaryFlags & policy) e.boundaryFlags = 0;
  }
  recording = nullptr;
  g.valid = !recordingFailed && ended && compileSegment(g);
  if (g.valid) {
    g.straight = e.flushes == flushesAtStart;
    g.endsFlushed = 0;
    if (g.callCount > 0) {
      const MemoCall& m = g.calls[g.callCount - 1];
      const MemoClock& lastClock = g.clocks[g.clockCount - 1];
      const bool noAdjust = reinterpret_cast<const unsigned char*>(&m.after)[0] == 0;
      bool flushPattern = m.flushed && m.clock == g.clockCount - 1 && noAdjust && lastClock.afterWalk.active == 0;
      const int h = int(kFlushHead);
      for (int i = 0; i < kStageCount && flushPattern; ++i) {
        const int back = h - i;
        flushPattern = lastClock.afterWalk.stage[i] == (back >= 0 ? back : back + kStageCount) - 1;
      }
      g.endsFlushed = flushPattern;
    }
    const Occupancy& end = g.clocks[g.clockCount - 1].afterWalk;
    g.endHead = end.head;
    g.endAdl = uint8_t(readRegister(ADL));
    g.endHold = end.holdCount != 0 ? end.holdCount - 1 : 0;
    g.endCountdown = end.fetchCountdown;
    g.endFetchLength = end.fetchLength;
    g.chainsQuietly = g.endsFlushed && end.active == 0 && (end.boundaryFlags & 1) && (end.boundaryFlags & policy);
    bool loops = (policy & 2) && end.boundaryFlags == 2 && end.holdCount == g.holdCount + 1 && end.head == g.head &&
                 end.active == g.active && end.fetchCountdown == g.fetchCountdown && end.fetchLength == g.fetchLength &&
                 g.endAdl == g.adl;
    for (uint32_t c = 0; c < g.clockCount && loops; ++c)
      loops = !g.clocks[c].fetch && !g.clocks[c].retires && !g.clocks[c].advanceBy;
    for (uint32_t k = 0; k < g.callCount && loops; ++k) loops = !g.calls[k].flushed;
    for (uint32_t bits = g.active & ((1u << kStageCount) - 1); bits && loops; bits &= bits - 1) {
      const uint32_t i = uint32_t(__builtin_ctz(bits));
      loops = end.stage[i] == g.inFlight[i].stage;
    }
    g.loopsOnItself = loops;
    g.movePasses = 0;
    if (loops) {
      uint32_t reads = 0, writes = 0;
      bool moves = true;
      for (const ReplayStep* t = g.quietSteps; moves && t->kind != kStepEnd; ++t) {
        if (t->kind == kStepRelease) continue;
        ops::BlockMoveHalf half{};
        moves = (t->kind == kStepBound || t->kind == kStepBoundReleasing) && ops::blockMoveHalf(t->entry.bound, half) &&
                half.write == (reads > writes) &&
                (reads == 0 || (half.longMode == g.moveLong && half.dir == g.moveDir));
        g.moveLong = half.longMode;
        g.moveDir = half.dir;
        (half.write ? writes : reads) += 1;
      }
      if (moves && writes > 0 && writes == reads) g.movePasses = uint8_t(writes);
    }
    for (int i = 0; i < kStageCount; ++i) {
      const uint32_t bubble = ((end.active >> i) & 1) ^ 1;
      g.endStageAndBubble[i] = uint64_t(uint32_t(int32_t(end.stage[i]))) | uint64_t(bubble) << 32;
      g.endNextWork[i] = end.nextWork[i];
    }
    g.valid = keepRecording(g);
    if (g.valid) endChainAt(g);
  }
  if (!g.valid) {
    // Nothing of it is kept: the recording's arrays serve the next one.
    g.steps = g.quietSteps = nullptr;
    g.clocks = nullptr;
    g.calls = nullptr;
    g.images = nullptr;
  }
  return done;
}

// Replays g and the segments that follow it for as long as the run loop
// would find them in its next steps: at a boundary that the loop goes on
// after (policy), with no stop asked for, no breakpoint and the budget
// left. Returns the clocks done.
__attribute__((noinline)) uint32_t replayChain(Segment* g, uint32_t budget, uint8_t policy) {
  EngineState& e = engine;
  uint32_t done = 0;
  for (;;) {
    g->lastUsed = ++segmentUses;
    replayDiverged = 0;
    replayDivergedAt = kNoCall;
    const bool quiet = engineHooks == 0 && replaysQuietly(*g);
    const bool complete = engineHooks != 0 ? replaySegment<true, false>(g, budget, done)
                          : quiet          ? replaySegment<false, true>(g, budget, done)
                                           : replaySegment<false, false>(g, budget, done);
    if (replayDiverged) {
      if (replayDivergedAt != g->divergedAt) g->divergences = 0;
      g->divergedAt = replayDivergedAt;
      g->divergences = uint8_t(g->divergences + replayDiverged);
      if (g->divergences >= kInvalidAfter) g->valid = false;
      // The next clock is looked up too, flush or not: where a branch
      // decided by data went the other way, what follows has a segment of
      // its own (keyed by the instructions in flight there), so that only
      // the clock of the difference runs clock by clock.
      lookedUpAt = e.flushes - 1;
      return done;
    }
    if (!complete) return done;
    g->divergences = 0;
    if (quiet && g->chainsQuietly) {
      // The end's bookkeeping is still to be written (the segment linked
      // after it replays without its quiet program, or does not follow).
      if (Segment* const next = linkedNext(*g, budget - done)) {
        lookedUpAt = e.flushes;
        g = next;
        continue;
      }
      settleAtBoundary(*g, g->clockCount - 1, true);
    }
    // The run loop's checks after a step, then its next step's look-up.
    const uint32_t run = runState.load(std::memory_order_relaxed);
    if ((run != 1 && run != 2) || mayStopAt(e.archPc) || !(e.boundaryFlags & policy)) {
      endChainAt(*g);
      return done;
    }
    Segment* const next = g->next;
    const uint8_t flags = e.boundaryFlags;
    e.boundaryFlags = 0;
    if (!next || !segmentMatches(*next, readRegister(PC) & 0xFFFFFF, policy) || next->clockCount > budget - done) {
      e.boundaryFlags = flags;
      endChainAt(*g);
      return done;
    }
    lookedUpAt = e.flushes;
    g = next;
  }
}

// Whether the budget holds one more block, once the blocks of segments
// that are invalid or that nothing has used for longer than kMemoAge uses
// have gone: a sweep over the ways, from where the last one stopped, frees
// those it meets until there is room or it has looked at kSweepWays.
constexpr uint32_t kSweepWays = 256;
uint32_t sweepHand = 0;
// After a sweep that found no room, the uses before the next one may: code
// longer than the memo holds then clocks what the memo does not hold,
// without a sweep at every start it misses.
uint32_t sweepAfter = 0;
bool roomForABlock() {
  if (memoBlockBytes + kLargestBlock <= kMemoBudget) return true;
  if (int32_t(segmentUses - sweepAfter) < 0) return false;
  for (uint32_t n = 0; n < kSweepWays && memoBlockBytes + kLargestBlock > kMemoBudget; ++n) {
    Segment* const g = segments[sweepHand].get();
    sweepHand = (sweepHand + 1) % kMemoSegments;
    if (g && g->block && (!g->valid || segmentUses - g->lastUsed > kMemoAge)) {
      g->valid = false;
      releaseBlock(*g);
    }
  }
  if (memoBlockBytes + kLargestBlock <= kMemoBudget) return true;
  sweepAfter = segmentUses + kMemoAge / 8;
  return false;
}

// Whether a set of ways has one without a valid segment. Straight code
// missed after a segment is recorded at once only into such a way: where
// every way holds one, its start waits for a second miss like any other, so
// that a stretch of straight code run in a loop but longer than the ways
// hold (each recording then taking the way of a segment the loop meets
// again before it meets its own) keeps the segments recorded and clocks
// the rest, instead of recording every segment anew at every pass.
inline bool hasRoom(const std::unique_ptr<Segment>* ways) {
  for (uint32_t w = 0; w < kMemoWays; ++w)
    if (!ways[w] || !ways[w]->valid) return true;
  return false;
}

// One step of a run loop: a replayed or recorded segment, or one clock.
// Returns the clocks done (at most budget); the run loop's checks after it
// are the ones it makes after that many clocks, the boundary's among them.
__attribute__((always_inline)) inline uint32_t stepFast(uint32_t budget, uint8_t policy) {
  EngineState& e = engine;
  if (__builtin_expect(e.flushes != lookedUpAt || (retryLine != kNoRetry && e.archPc / kLineUnits != retryLine), 0) &&
      e.boundaryFlags == 0 && memoOn && !traceOn && codeDataUnits && !(engineHooks & kHeavyHooks)) {
    lookedUpAt = e.flushes;
    const uint32_t pc = readRegister(PC) & 0xFFFFFF;
    const uint32_t hash = segmentHash(pc, e.head->index, e.active);
    const uint32_t set = segmentSet(hash);
    std::unique_ptr<Segment>* const ways = &segments[kMemoWays * set];
    Segment* const from = chainFrom;
    chainFrom = nullptr;
    Segment* g = nullptr;
    for (uint32_t w = 0; w < kMemoWays && !g; ++w)
      if (ways[w] && segmentMatches(*ways[w], pc, policy)) g = ways[w].get();
    if (g) {
      retryLine = kNoRetry;
      // A quiet chain follows a link on the PC alone (see linkedNext); any
      // other link is a guess that the chain tests in full.
      if (from && (!from->chainsQuietly || startsWhereEnds(*g, *from))) {
        from->next = g;
        from->nextStamp = g->stamp;
      }
      if (g->clockCount <= budget) return replayChain(g, budget, policy);
    } else if (uint32_t* const missed = &lastMisses[kMemoWays * set];
               (from && from->policy != 0 && e.active != 0 && hasRoom(ways)) ||
               std::find(missed, missed + kMemoWays, hash) != missed + kMemoWays) {
      // The way to fill: one whose segment is invalid (the start's own,
      // when it went differently for good), else a way not yet used, else
      // the one used longest ago.
      uint32_t invalid = kMemoWays, empty = kMemoWays, oldest = kMemoWays;
      for (uint32_t k = 0; k < kMemoWays; ++k) {
        if (!ways[k]) {
          if (empty == kMemoWays) empty = k;
        } else if (!ways[k]->valid) {
          if (invalid == kMemoWays) invalid = k;
        } else if (oldest == kMemoWays || segmentUses - ways[k]->lastUsed > segmentUses - ways[oldest]->lastUsed) {
          oldest = k;
        }
      }
      const uint32_t w = invalid != kMemoWays ? invalid : empty != kMemoWays ? empty : oldest;
      // A way without a block takes new memory, which the budget may not
      // have; a valid segment gives its way up only when nothing has used
      // it for longer than the ways last (code run in a loop longer than
      // the memo holds keeps what it holds and clocks the rest, instead of
      // recording each segment anew at every pass). The start is clocked
      // otherwise.
      const bool fits =
          ways[w] && ways[w]->block ? (w != oldest || segmentUses - ways[w]->lastUsed > kMemoAge) : roomForABlock();
      if (fits) {
        if (!ways[w]) ways[w] = std::make_unique<Segment>();
        retryLine = kNoRetry;
        return recordSegment(*ways[w], budget, policy, from && from->straight && e.active != 0);
      }
    } else {
      std::memmove(missed + 1, missed, (kMemoWays - 1) * sizeof *missed);
      missed[0] = hash;
    }
    if (!g) {
      // A miss counts as a use: where code runs that the memo does not
      // hold, the segments it holds age and give their ways and blocks up.
      ++segmentUses;
      // No segment here: straight code is looked up again where it enters
      // the next line, where a segment of it may start.
      retryLine = e.archPc / kLineUnits;
    }
  }
  clockFast();
  return 1;
}

}  // namespace

int clockOnce() {
  clockFast();
  return 1;
}

// The same clock written out step by step, with none of the shortcuts
// above: every slot walked, every entry looked up, every fetch decoded. It
// is the reference that the shortcuts must match at every instruction
// boundary (the differential tests run both), and it is what runs when the
// literal engine is selected.
int clockOnceLiteral() {
  EngineState& e = engine;
  const uint32_t f = readRegister(PC) & 0xFFFFFF;
  countProfiledClock(f);
  bool fetched = false;
  const InstructionForm* form = &bubbleForm;
  uint8_t longMode = 0;
  InstructionRecord record{};
  if (e.holdCount == 0 && e.fetchCountdown == 0) {
    const unsigned adl = readRegister(ADL);
    readInstructionUnits(f, adl, e.fetchBuffer, 6);
    DecodeResult d = decodeInstructionAt(e.fetchBuffer, adl);
    uint32_t length = d.bits / 8;
    const uint8_t b0 = e.fetchBuffer[0];
    longMode = (b0 == 0x40 || b0 == 0x52) ? 0 : (b0 == 0x49 || b0 == 0x5B) ? 1 : uint8_t(adl);
    e.fetchCountdown = length;
    if (d.form) {
      setPcLow(f + length);
      d.form->encoding->decodeOperands(e.fetchBuffer, record);
      setPcLow(f);
      form = d.form;
    } else {
      form = &illegalForm;
      length = 1;
      e.fetchCountdown = 1;
    }
    e.fetchLength = length;
    fetched = true;
  }
  stepInputFiles();
  ++cycleCounter;
  releaseBusSignals();
  busDriven = false;

  PipelineSlot* s;
  if (e.holdCount == 0) {
    PipelineSlot& h = *e.head;
    h.stage = -1;
    setBubble(h, fetched ? 0 : 1);
    if (fetched) {
      h.form = form;
      h.nextWork = form->workFrom[0];
      h.address = f;
      h.longMode = longMode;
      h.length = int8_t(e.fetchLength);
      h.ownRecord = record;
      h.record = &h.ownRecord;
      std::memcpy(h.ownBytes, e.fetchBuffer, 6);
      h.bytes = h.ownBytes;
    }
    s = h.next;
  } else {
    s = e.head;
  }
  PipelineSlot* const start = s;
  for (int i = 0; i < kStageCount; ++i, s = s->next) {
    s->stage += 1;
    e.currentSlot = s;
    if (s->stage < kStageCount && !s->bubble) {
      const StageEntry& entry = s->form->stages[s->stage];
      if (entry.action) {
        aluLongMode = s->longMode;
        entry.action(*s->record, s->bytes, 0);
        if (entry.bothPhases) entry.action(*s->record, s->bytes, 1);
      }
    }
    if (e.stageAdjust != 0) {
      s->stage += e.stageAdjust;
      e.stageAdjust = 0;
    }
    // Kept for the other engine's walk; this one looks every stage up.
    if (!s->bubble) s->nextWork = nextWorkStage(*s->form, s->stage);
    if (e.holdCount != 0) {
      if (!e.head->bubble) e.head = e.head->next;
      break;
    }
    if (e.boundaryFlags & 1) {
      e.head = e.head->next;
      break;
    }
  }

  if (traceOn) appendTrace(f, fetched);
  if (engineHooks & kHookTrace) traceClock(f);

  if (e.skipPeripheralClock) e.skipPeripheralClock = 0;
  else clockPeripherals(1);

  if (e.boundaryFlags & 1) {
    if (readRegister(IEF1) == 1 && e.interruptDelay == 0) acceptInterrupt();
    if (e.interruptDelay != 0) --e.interruptDelay;
  }
  if (e.holdCount != 0) {
    --e.holdCount;
    stepInterruptFiles();
    return 1;
  }
  if (e.boundaryFlags & 1) return 1;
  e.head = start;
  stepInterruptFiles();
  if (e.fetchCountdown != 0) {
    if (--e.fetchCountdown == 0) advancePc(e.fetchLength);
  }
  return 1;
}

namespace {
// The clock the run loops use; the busiest loops are built for each engine.
template <bool Literal>
__attribute__((always_inline)) inline void clockOf() {
  if (Literal) clockOnceLiteral();
  else clockFast();
}

// One clock, or a replayed segment of clocks ending at a boundary, for the
// loops that run until a boundary or a stop.
__attribute__((always_inline)) inline void clock() {
  if (__builtin_expect(literalEngine, 0)) clockOf<true>();
  else stepFast(~0u, 0);
}

// Up to budget clocks: one for the literal engine or when a stop is asked
// for, else a step of the clock-by-clock engine. Returns the clocks done.
// policy: the boundary flags that the run loop clears and goes on after.
template <bool Literal>
__attribute__((always_inline)) inline uint32_t stepOf(uint32_t budget, bool stopping, uint8_t policy) {
  if (Literal || stopping) {
    clockOf<Literal>();
    return 1;
  }
  return stepFast(budget, policy);
}
}  // namespace

void setLiteralEngine(bool on) { literalEngine = on; }
void setSegmentMemo(bool on) {
  memoOn = on;
  for (std::unique_ptr<Segment>& g : segments)
    if (g) g->valid = false;
}

// Engine services.

void retireInstruction() { retireCurrent(); }

void retireToNext() {
  PipelineSlot& s = *engine.currentSlot;
  setBubble(s, 1);
  engine.boundaryFlags = 1;
  logRequest(kLogRetireToNext);
  retireToNextBeyondRequests(nextAddress(s));
}

namespace {
// What a flush writes into each slot: its stage (the i-th slot back from
// the head gets stage i - 1) and the bubble mark, as the two adjacent words
// of the slot hold them.
struct FlushImage {
  uint64_t image[kStageCount];
  constexpr FlushImage() : image() {
    for (int k = 0; k < kStageCount; ++k) {
      const int back = int(kFlushHead) - k;  // slots back from the head, before the wrap
      const int32_t stage = (back >= 0 ? back : back + kStageCount) - 1;
      image[k] = uint64_t(uint32_t(stage)) | uint64_t(1) << 32;
    }
  }
};
constexpr FlushImage flushImage{};
static_assert(offsetof(PipelineSlot, bubble) == offsetof(PipelineSlot, stage) + 4 &&
                  std::endian::native == std::endian::little,
              "a slot's stage and bubble mark are adjacent words, the stage first");
}  // namespace

namespace {
void applyFlushImage() {
  const uint64_t* image = flushImage.image;
#pragma GCC unroll 11
  for (int k = 0; k < kStageCount; ++k) std::memcpy(&engine.slots[k].stage, &image[k], 8);
}
}  // namespace

namespace {
// The flush's part in the request block and the slots.
inline void flushRequests() {
  engine.head = &engine.slots[kFlushHead];
  if (!flushDeferred) applyFlushImage();
  engine.active = 0;
  engine.holdCount = 0;
  engine.fetchCountdown = 0;
  // The last fetch's length is read only when a countdown runs out, and the
  // next fetch sets both: cleared, it leaves every flush the same start.
  engine.fetchLength = 0;
  logRequest(kLogFlush);
}
}  // namespace

void flushPipeline() {
  flushRequests();
  ++engine.flushes;
}

void redirectToPC() {
  flushRequests();
  engine.boundaryFlags = 1;
  logRequest(kLogRedirect);
  redirectBeyondRequests();
}

void restartInstruction() {
  PipelineSlot& s = *engine.currentSlot;
  // Whether this pass began at an instruction boundary at the instruction
  // (the boundary address is the last boundary's until this one): the
  // first pass may also be the first boundary there, when the instruction
  // before it was still in flight and the restart's flush ends it.
  const bool fromBoundary = engine.archPc == s.address;
  engine.archPc = s.address;
  writeRegister(PC, (readRegister(PC) & ~0xFFFFFFu) | (s.address & 0xFFFFFF));
  redirectToPC();
  setBubble(s, 1);
  logRequest(kLogRestart);
  engine.skipPeripheralClock = 1;
  --cycleCounter;
  if (__builtin_expect(haltStopArmed, 0) && fromBoundary &&
      ((runHaltStops & kHaltStopAlways) || readRegister(IEF1) == 0)) {
    // The halt the run ends at, after the pass that stepping from the
    // boundary at the instruction would make. A log no recording holds makes a replay
    // leave at this call and finish its clock clock by clock, and makes a
    // recording fail here, so the run loop sees the restart's boundary.
    haltReached = true;
    logRequest(kLogUnreplayable);
  }
}

void adjustStage(int n) {
  engine.stageAdjust = int8_t(engine.stageAdjust + n);
  logRequest(adjustLogCode(n));
  if (n < 0) {
    engine.boundaryFlags = 2;
    engine.archPc = engine.currentSlot->address;
  }
}

void setInterruptEnable(uint32_t ief1, uint32_t ief2) {
  writeRegister(IEF1, ief1);
  writeRegister(IEF2, ief2);
  logRequest(kLogInterruptState);
}

void delayInterrupts() {
  engine.interruptDelay = 1;
  logRequest(kLogInterruptState);
}

namespace ops {
void retireInstructionEntry(const InstructionRecord&, const uint8_t*, uint8_t) { retireInstruction(); }
void restartInstructionEntry(const InstructionRecord&, const uint8_t*, uint8_t) { restartInstruction(); }
}  // namespace ops

// Run loops.

namespace {
inline bool stopRequested() {
  uint32_t r = runState.load(std::memory_order_relaxed);
  return r != 1 && r != 2;
}

// Runs to the next instruction boundary, where a stop leaves the program.
// The clocks read the boundary mark to end their walk early, and only the
// run loops clear it: a stop that finds the last step ended on a boundary
// is already there, and any older mark is cleared before clocking on, or
// the first clock would stop its walk after one slot and leave the other
// instructions in the pipeline a stage short (a multi-byte store then lost
// the bytes after its first).
void finish() {
  runState.store(2, std::memory_order_relaxed);
  if (!(engine.boundaryFlags & 1)) {
    engine.boundaryFlags = 0;
    do {
      clock();
    } while ((engine.boundaryFlags & 3) == 0);
  }
  runState.store(0, std::memory_order_relaxed);
}

DecodeResult decodeAt(uint32_t address) {
  uint8_t b[6];
  const unsigned adl = readRegister(ADL);
  readInstructionUnits(address, adl, b, 6);
  return decodeInstructionAt(b, adl);
}
}  // namespace

namespace {
template <bool Literal>
int resumeWith() {
  engine.boundaryFlags = 0;
  runState.store(1, std::memory_order_relaxed);
  const uint64_t limit = runCycleLimit;
  haltReached = false;
  haltStopArmed = runHaltStops != 0;
  struct Disarm {
    ~Disarm() { haltStopArmed = false; }
  } disarm;
  for (;;) {
    // Short of a cycle limit a step goes no further than the cycle before
    // it (a step counts at most one cycle per clock it does, and an
    // interrupt entry, which costs more, ends its step). From there the run
    // goes one clock at a time and stops at the first boundary at or past
    // the limit, a repetition of a block instruction among them, as
    // stepping would: the boundary mark is cleared before each such clock,
    // so that what it holds after it is that clock's.
    uint32_t budget = ~0u;
    bool nearLimit = false;
    if (limit != 0) {
      const uint64_t now = cycleCounter;
      nearLimit = now >= limit - 1;
      if (nearLimit) {
        budget = 1;
        engine.boundaryFlags = 0;
      } else if (limit - 1 - now < budget) {
        budget = uint32_t(limit - 1 - now);
      }
    }
    // The run goes on after an instruction boundary and after a pass of a
    // block instruction (the mark is cleared at both, as stepping clears
    // it); it tests breakpoints only at the boundaries, the limit at both
    // (short of it a step ends below it).
    stepOf<Literal>(budget, false, 3);
    if (haltReached) {
      // At the restart's boundary (a recording may have handled its flag
      // already); a breakpoint there is still the stop it is.
      const bool hit = (engine.boundaryFlags & 1) && breakpointHit(engine.archPc);
      runState.store(0, std::memory_order_relaxed);
      return hit ? kRunStopped : kRunAtHalt;
    }
    if (stopRequested()) {
      finish();
      return kRunStopped;
    }
    if (engine.boundaryFlags & 3) {
      if ((engine.boundaryFlags & 1) && breakpointHit(engine.archPc)) {
        runState.store(0, std::memory_order_relaxed);
        return kRunStopped;
      }
      if (limit != 0 && cycleCounter >= limit) {
        runState.store(0, std::memory_order_relaxed);
        return kRunAtCycleLimit;
      }
      engine.boundaryFlags = 0;
    }
  }
}

template <bool Literal>
int stepIntoWith(uint32_t count) {
  engine.boundaryFlags = 0;
  // A stop asked for before the first clock leaves one clock and the rest
  // of the instruction; later ones end the loop right after their step.
  const bool stopping = stopRequested();
  for (uint32_t i = 0; i < count;) {
    i += stepOf<Literal>(count - i, stopping, 3);
    if (stopRequested()) {
      finish();
      return 1;
    }
    if (engine.boundaryFlags & 3) {
      if (breakpointHit(engine.archPc)) {
        runState.store(0, std::memory_order_relaxed);
        return 1;
      }
      engine.boundaryFlags = 0;
    }
  }
  runState.store(0, std::memory_order_relaxed);
  return 0;
}
}  // namespace

// Every run operation hands the models their clocks before it returns, so
// the host finds them up to date.
struct PeripheralSync {
  ~PeripheralSync() { syncPeripherals(); }
};

void setRunLimits(uint64_t cycleLimit, uint32_t haltStops) {
  runCycleLimit = cycleLimit;
  runHaltStops = haltStops & (kHaltStopWhenDead | kHaltStopAlways);
}

int resumeTarget() {
  PeripheralSync sync;
  return literalEngine ? resumeWith<true>() : resumeWith<false>();
}
int stepInto(uint32_t count) {
  PeripheralSync sync;
  return literalEngine ? stepIntoWith<true>(count) : stepIntoWith<false>(count);
}

bool isCallAt(uint32_t address) {
  DecodeResult d = decodeAt(address);
  return d.form && (d.form->group->flags & 1);
}

bool isReturnAt(uint32_t address) {
  DecodeResult d = decodeAt(address);
  return d.form && (d.form->group->flags & 2);
}

int stepOver() {
  PeripheralSync sync;
  uint32_t p = engine.archPc;
  engine.boundaryFlags = 0;
  if (!isCallAt(p)) {
    do {
      clock();
    } while (!(engine.boundaryFlags & 1));
    return 1;
  }
  // The call's return address, in the width the mode advances the PC in.
  const uint32_t after = p + decodeAt(p).bits / 8;
  const uint32_t r = readRegister(ADL) ? after & 0xFFFFFF : (p & 0xFF0000) | (after & 0xFFFF);
  for (;;) {
    clock();
    if (stopRequested()) {
      finish();
      return 0;
    }
    if (engine.boundaryFlags & 1) {
      if (breakpointHit(engine.archPc)) return 0;
      if (engine.archPc == r) return 1;
      engine.boundaryFlags = 0;
    }
  }
}

void runWhileInRange(uint32_t low, uint32_t high) {
  PeripheralSync sync;
  while (stepOver() == 1 && !stopRequested() && low <= engine.archPc && engine.archPc <= high) {
  }
  runState.store(0, std::memory_order_relaxed);
}

void stepOut() {
  PeripheralSync sync;
  runState.store(2, std::memory_order_relaxed);
  for (;;) {
    uint32_t a = engine.archPc;
    if (stepOver() == 0 || breakpointHit(engine.archPc) || isReturnAt(a)) break;
  }
  runState.store(0, std::memory_order_relaxed);
}

void runToAddress(const char* text) {
  PeripheralSync sync;
  // The disassembler build has no command thread to set the run state.
  if (kDisassemblerBuild) runState.store(1, std::memory_order_relaxed);
  const uint32_t t = parseAddressText(text);
  engine.boundaryFlags = 0;
  clock();
  for (;;) {
    if (stopRequested()) {
      finish();
      return;
    }
    if (engine.boundaryFlags & 1) {
      if (breakpointHit(engine.archPc) || engine.archPc == t) {
        runState.store(0, std::memory_order_relaxed);
        return;
      }
      engine.boundaryFlags = 0;
    }
    clock();
  }
}

// Reset.

void resetTarget() {
  flushPipeline();
  rewindStimulusFiles();
  resetRegisters();
  busDriven = true;  // the reset values of the bus signals are 0
  engine.archPc = 0;
  for (uint32_t port = 0xA8; port <= 0xB3; ++port) portWrite(port, 0);
  resetPeripherals();
  cycleCounter = 0;
}

// Interrupts.

void enterInterrupt(uint32_t target) {
  const uint32_t r = engine.archPc;
  const uint32_t madl = readRegister(MADL), adl = readRegister(ADL);
  uint32_t cost;
  if (madl || adl) {
    uint8_t units[4];
    int n = 0;
    if (madl) units[n++] = adl ? 0x03 : 0x02;
    units[n++] = uint8_t(r);
    units[n++] = uint8_t(r >> 8);
    if (adl) units[n++] = uint8_t(r >> 16);
    uint32_t spl = (readRegister(SPL) - uint32_t(n)) & 0xFFFFFF;
    writeRegister(SPL, spl);
    if (madl && !adl) writeRegister(ADL, 1);
    writeMemory(0x80000000u | spl, units, uint32_t(n));
    writeRegister(PC, target & 0xFFFFFF);
    cost = uint32_t(n);
  } else {
    uint32_t sps = (readRegister(SPS) - 2) & 0xFFFF;
    writeRegister(SPS, sps);
    // Where the 16-bit stack's pops read it back: page 0.
    uint8_t units[2] = {uint8_t(r), uint8_t(r >> 8)};
    writeMemory(0x80000000u | sps, units, 2);
    writeRegister(PC, (readRegister(PC) & 0xFF0000) | (target & 0xFFFF));
    cost = 2;
  }
  cycleCounter += cost;
  if (engineHooks & kHookPeripherals) clockPeripherals(cost);
  redirectToPC();
}

void acceptInterrupt() {
  syncPeripherals();  // the models' requests as of this clock
  int byteIndex = -1, bit = 0;
  for (int i = 0; i < 6; ++i)
    if (interruptBytes[8 + i]) {
      byteIndex = i;
      bit = __builtin_ctz(interruptBytes[8 + i]);
      break;
    }
  if (byteIndex < 0) return;
  if (cpuIndex == 2 && !((interruptBytes[byteIndex] >> bit) & 1)) {
    for (int source = byteIndex * 8 + bit + 1; source < 48; ++source) {
      int i = source / 8, b = source % 8;
      if (((interruptBytes[8 + i] >> b) & 1) && ((interruptBytes[i] >> b) & 1)) {
        byteIndex = i;
        bit = b;
        break;
      }
    }
  }
  const uint32_t n = uint32_t(byteIndex * 8 + bit);
  uint8_t units[4] = {0, 0, 0, 0};
  if (cpuIndex == 2) readMemory(0x80000000u | (((readRegister(I) & 0xFFFF) * 256 + 0x40 + 4 * n) & 0xFFFFFF), units, 4);
  else readMemory(0x80000000u | (((readRegister(I) & 0xFF) * 256 + 2 * n) & 0xFFFFFF), units, 2);
  uint32_t target = units[0] | uint32_t(units[1]) << 8 | uint32_t(units[2]) << 16;
  writeRegister(IEF1, 0);
  writeRegister(IEF2, 0);
  enterInterrupt(target);
}

void illegalInstructionTrap() {
  logMessage(kMessageError, "Illegal Instruction");
  enterInterrupt(0);
}

}  // namespace vexa
