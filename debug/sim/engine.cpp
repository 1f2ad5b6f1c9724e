// Execution engine: clockOnce over the pipeline ring, the engine services,
// the run loops, reset and the interrupt entry.
#include "engine.h"

#include <cstdio>
#include <cstring>

#include "alu.h"
#include "core.h"
#include "disasm.h"
#include "memory.h"

namespace vexa {

EngineState engine;
bool busDriven = true;

namespace {

void illegalEntry(const InstructionRecord&, const uint8_t*, uint8_t) { illegalInstructionTrap(); }

const FormEncoding emptyEncoding{};
InstructionForm bubbleForm{&emptyEncoding, nullptr, {}, nullptr, 0, 0, 0, 0, {}};
InstructionForm illegalForm{nullptr, nullptr, {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {illegalEntry, 0}}, nullptr,
                            0, 8, 8, 1u << 3, {}};

bool traceOn = false;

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
constexpr uint32_t kDecodeCacheSize = 4096;
DecodeCacheEntry decodeCache[kDecodeCacheSize];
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
    }
    engine.head = &engine.slots[0];
    engine.currentSlot = engine.head;
    bubbleForm.deriveWorkFrom();
    illegalForm.deriveWorkFrom();
  }
} ringInit;

inline void releaseBusSignals() {
  writeRegister(MREQ, 1);
  writeRegister(RD, 1);
  writeRegister(WR, 1);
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
  if (readRegister(ADL))
    writeRegister(PC, (pc & ~0xFFFFFFu) | ((pc + by) & 0xFFFFFF));
  else
    writeRegister(PC, (pc & ~0xFFFFu) | ((pc + by) & 0xFFFF));
}

inline void setPcLow(uint32_t value) {
  uint32_t pc = readRegister(PC);
  if (readRegister(ADL))
    writeRegister(PC, (pc & ~0xFFFFFFu) | (value & 0xFFFFFF));
  else
    writeRegister(PC, (pc & ~0xFFFFu) | (value & 0xFFFF));
}

// Fetch of six units from the code space: straight from storage when the
// run does not wrap, else through the bus.
inline void fetchSix(uint32_t f, uint8_t* out) {
  const uint8_t* code = codeDataUnits;
  if (code && f <= 0xFFFFFA)
    std::memcpy(out, code + f, 6);
  else
    readMemory(f, out, 6);
}

void clockPeripherals(uint32_t) {}
void stepInterruptFiles() {}

void appendTrace(uint32_t f, bool fetched) {
  char b[96];
  std::snprintf(b, sizeof b, "%6u F=%06X%s hold=%u cd=%u |", cycleCounter, f, fetched ? " fetch" : "      ",
                engine.holdCount, engine.fetchCountdown);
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

// Advances one slot by a stage and runs that stage's entry. Returns whether
// an entry ran: only entries change the engine's hold, boundary and stage
// adjustment, so the walk checks those only then.
inline bool walkSlot(PipelineSlot& s) {
  EngineState& e = engine;
  const int32_t stage = ++s.stage;
  if (stage != s.nextWork) return false;
  e.currentSlot = &s;
  const StageEntry& entry = s.form->stages[stage];
  if (entry.action == ops::retireInstructionEntry) {
    // The most common entry of all: the engine service itself, called
    // directly rather than through the table.
    retireInstruction();
  } else {
    aluLongMode = s.longMode;
    entry.action(s.record, s.bytes, 0);
    if (entry.bothPhases) entry.action(s.record, s.bytes, 1);
  }
  if (e.stageAdjust != 0) {
    s.stage += e.stageAdjust;
    e.stageAdjust = 0;
  }
  if (!s.bubble) s.nextWork = nextWorkStage(*s.form, s.stage);
  return true;
}

}  // namespace

namespace {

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

// The clock itself, inlined into the run loops.
__attribute__((always_inline)) inline void clockFast() {
  EngineState& e = engine;
  const uint32_t f = readRegister(PC) & 0xFFFFFF;
  bool fetched = false;
  PipelineSlot* start;
  if (e.holdCount == 0) {
    PipelineSlot& h = *e.head;
    h.stage = -1;
    if (e.fetchCountdown == 0) {
      fetchSix(f, e.fetchBuffer);
      const unsigned adl = readRegister(ADL);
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
      h.actionMask = form->actionMask;
      h.nextWork = form->workFrom[0];
      h.address = f;
      h.longMode = c->longMode;
      h.length = int8_t(c->length);
      h.record = c->record;
      std::memcpy(h.bytes, e.fetchBuffer, 6);
    } else {
      setBubble(h, 1);
    }
    start = h.next;
  } else {
    start = e.head;
  }
  ++cycleCounter;
  releaseBusSignalsIfDriven();

  // The walk: every slot from start along next, each advancing one stage
  // and running its stage action; a hold or a boundary stops it.
  if (e.holdCount != 0 || (e.boundaryFlags & 1)) {
    // Already held or at a boundary: the walk stops after its first slot.
    if (!start->bubble) walkSlot(*start);
    if (e.holdCount != 0) {
      if (!e.head->bubble) e.head = e.head->next;
    } else {
      e.head = e.head->next;
    }
  } else {
    // Ring order from start: the doubled active bits shifted down, and the
    // doubled slot table from start.
    const uint32_t first = start->index;
    PipelineSlot* const* ring = ringOrder + first;
    uint32_t pending = (e.active >> first) & ((1u << kStageCount) - 1);
    while (pending) {
      const uint32_t k = uint32_t(__builtin_ctz(pending));
      pending &= pending - 1;
      if (!walkSlot(*ring[k])) continue;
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

  if (__builtin_expect(traceOn, 0)) appendTrace(f, fetched);

  if (e.skipPeripheralClock)
    e.skipPeripheralClock = 0;
  else
    clockPeripherals(1);

  if (e.boundaryFlags & 1) {
    // Taking an interrupt leaves the delay alone, so either it counts down
    // or an interrupt may be taken.
    if (e.interruptDelay != 0)
      --e.interruptDelay;
    else if (readRegister(IEF1) == 1)
      acceptInterrupt();
  }
  if (e.holdCount != 0) {
    --e.holdCount;
    stepInterruptFiles();
    return;
  }
  if (e.boundaryFlags & 1) return;
  // A full walk ended at the old head; the next slot becomes the head.
  e.head = start;
  stepInterruptFiles();
  if (e.fetchCountdown != 0) {
    if (--e.fetchCountdown == 0) advancePc(e.fetchLength);
  }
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
  bool fetched = false;
  const InstructionForm* form = &bubbleForm;
  uint8_t longMode = 0;
  InstructionRecord record{};
  if (e.holdCount == 0 && e.fetchCountdown == 0) {
    readMemory(f, e.fetchBuffer, 6);
    const unsigned adl = readRegister(ADL);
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
      h.actionMask = form->actionMask;
      h.nextWork = form->workFrom[0];
      h.address = f;
      h.longMode = longMode;
      h.length = int8_t(e.fetchLength);
      h.record = record;
      std::memcpy(h.bytes, e.fetchBuffer, 6);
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
        entry.action(s->record, s->bytes, 0);
        if (entry.bothPhases) entry.action(s->record, s->bytes, 1);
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

  if (e.skipPeripheralClock)
    e.skipPeripheralClock = 0;
  else
    clockPeripherals(1);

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
  if (Literal)
    clockOnceLiteral();
  else
    clockFast();
}

__attribute__((always_inline)) inline void clock() {
  if (__builtin_expect(literalEngine, 0))
    clockOf<true>();
  else
    clockOf<false>();
}
}  // namespace

void setLiteralEngine(bool on) { literalEngine = on; }

// Engine services.

namespace {
// The address after an instruction, advanced the way the fetch advances PC:
// in 16-bit mode the low 16 bits wrap and the upper byte stays, so the
// debugger's PC names the instruction that really comes next.
uint32_t nextAddress(const PipelineSlot& s) {
  uint32_t next = s.address + uint32_t(s.length);
  if (readRegister(ADL)) return next & 0xFFFFFF;
  return (s.address & 0xFF0000) | (next & 0xFFFF);
}
}  // namespace

void retireInstruction() {
  PipelineSlot& s = *engine.currentSlot;
  setBubble(s, 1);
  engine.archPc = nextAddress(s);
  engine.boundaryFlags = 1;
  ++engine.boundaries;
  --cycleCounter;
  engine.skipPeripheralClock = 1;
}

void retireToNext() {
  PipelineSlot& s = *engine.currentSlot;
  setBubble(s, 1);
  engine.boundaryFlags = 1;
  engine.archPc = nextAddress(s);
  ++engine.boundaries;
}

void flushPipeline() {
  // From head backwards along previous: the i-th slot gets stage i - 1.
  // Slot indices go down from head's and wrap once.
  const int h = int(engine.head->index);
  for (int k = h; k >= 0; --k) {
    PipelineSlot& s = engine.slots[k];
    s.form = &bubbleForm;
    s.stage = h - k - 1;
    s.bubble = 1;
  }
  for (int k = kStageCount - 1; k > h; --k) {
    PipelineSlot& s = engine.slots[k];
    s.form = &bubbleForm;
    s.stage = h + kStageCount - k - 1;
    s.bubble = 1;
  }
  engine.active = 0;
  engine.holdCount = 0;
  engine.fetchCountdown = 0;
}

void redirectToPC() {
  flushPipeline();
  engine.fetchCountdown = 0;
  engine.archPc = readRegister(PC) & 0xFFFFFF;
  engine.boundaryFlags = 1;
  ++engine.boundaries;
}

void restartInstruction() {
  PipelineSlot& s = *engine.currentSlot;
  engine.archPc = s.address;
  writeRegister(PC, (readRegister(PC) & ~0xFFFFFFu) | (s.address & 0xFFFFFF));
  redirectToPC();
  setBubble(s, 1);
  engine.skipPeripheralClock = 1;
  --cycleCounter;
}

void adjustStage(int n) {
  engine.stageAdjust = int8_t(engine.stageAdjust + n);
  if (n < 0) {
    engine.boundaryFlags = 2;
    engine.archPc = engine.currentSlot->address;
  }
}

void skipStageInShortMode() {
  if (readRegister(ADL) == 0) engine.stageAdjust = int8_t(engine.stageAdjust + 1);
}

namespace ops {
void retireInstructionEntry(const InstructionRecord&, const uint8_t*, uint8_t) { retireInstruction(); }
void restartInstructionEntry(const InstructionRecord&, const uint8_t*, uint8_t) { restartInstruction(); }
}  // namespace ops

// Run loops.

bool breakpointHit(uint32_t) { return false; }

namespace {
inline bool stopRequested() {
  uint32_t r = runState.load(std::memory_order_relaxed);
  return r != 1 && r != 2;
}

void finish() {
  runState.store(2, std::memory_order_relaxed);
  do {
    clock();
  } while ((engine.boundaryFlags & 3) == 0);
  runState.store(0, std::memory_order_relaxed);
}

DecodeResult decodeAt(uint32_t address) {
  uint8_t b[6];
  readMemory(address, b, 6);
  return decodeInstruction(b);
}
}  // namespace

namespace {
template <bool Literal>
int resumeWith() {
  engine.boundaryFlags = 0;
  runState.store(1, std::memory_order_relaxed);
  for (;;) {
    clockOf<Literal>();
    if (stopRequested()) {
      finish();
      return 1;
    }
    if (engine.boundaryFlags & 1) {
      if (breakpointHit(engine.archPc)) {
        runState.store(0, std::memory_order_relaxed);
        return 1;
      }
      engine.boundaryFlags = 0;
    }
  }
}

template <bool Literal>
int stepIntoWith(uint32_t count) {
  engine.boundaryFlags = 0;
  for (uint32_t i = 0; i < count; ++i) {
    clockOf<Literal>();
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

int resumeTarget() { return literalEngine ? resumeWith<true>() : resumeWith<false>(); }
int stepInto(uint32_t count) { return literalEngine ? stepIntoWith<true>(count) : stepIntoWith<false>(count); }

bool isCallAt(uint32_t address) {
  DecodeResult d = decodeAt(address);
  return d.form && (d.form->group->flags & 1);
}

bool isReturnAt(uint32_t address) {
  DecodeResult d = decodeAt(address);
  return d.form && (d.form->group->flags & 2);
}

int stepOver() {
  uint32_t p = engine.archPc;
  engine.boundaryFlags = 0;
  if (!isCallAt(p)) {
    do {
      clock();
    } while (!(engine.boundaryFlags & 1));
    return 1;
  }
  uint32_t r = p + decodeAt(p).bits / 8;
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
  while (stepOver() == 1 && !stopRequested() && low <= engine.archPc && engine.archPc <= high) {
  }
  runState.store(0, std::memory_order_relaxed);
}

void stepOut() {
  runState.store(2, std::memory_order_relaxed);
  for (;;) {
    uint32_t a = engine.archPc;
    if (stepOver() == 0 || breakpointHit(engine.archPc) || isReturnAt(a)) break;
  }
  runState.store(0, std::memory_order_relaxed);
}

void runToAddress(const char* text) {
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

void resetPeripherals() { std::memset(interruptBytes, 0, sizeof interruptBytes); }

void resetTarget() {
  flushPipeline();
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
    uint8_t units[2] = {uint8_t(r), uint8_t(r >> 8)};
    writeMemory(0x80000000u | ((readRegister(MBASE) << 16) + sps), units, 2);
    writeRegister(PC, (readRegister(PC) & 0xFF0000) | (target & 0xFFFF));
    cost = 2;
  }
  cycleCounter += cost;
  clockPeripherals(cost);
  redirectToPC();
}

void acceptInterrupt() {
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
  if (cpuIndex == 2)
    readMemory(0x80000000u | (((readRegister(I) & 0xFFFF) * 256 + 0x40 + 4 * n) & 0xFFFFFF), units, 4);
  else
    readMemory(0x80000000u | (((readRegister(I) & 0xFF) * 256 + 2 * n) & 0xFFFFFF), units, 2);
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
