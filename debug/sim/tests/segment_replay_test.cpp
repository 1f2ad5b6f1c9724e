// The memoised segments against the literal engine where the replay takes
// shortcuts of its own: loops of every length (so that a pass fills every
// number of the ring's slots, the same one again included, and the replay
// finds slots it filled itself on the pass before), clocks with no fetch and
// no entry folded together, segments that end with a flush, straight code
// longer than a segment (whose segments follow one another with
// instructions in flight), code that the host rewrites between runs or that
// the loop rewrites itself, and branches
// decided by data, at random or the same way for long stretches, and calls
// and returns (nested, returning to different callers, changing the mode,
// with the stack in different places and modes, with interrupts taken in
// the middle of them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core.h"
#include "engine.h"
#include "memory.h"
#include "observe.h"
#include "peripherals.h"
#include "pipeline_text.h"
#include "registers.h"

using namespace vexa;

namespace {

using Bytes = std::vector<uint8_t>;

struct Observed {
  uint32_t storage[kRegisterCount];
  uint32_t cycles;
  uint32_t archPc;
  uint8_t flags;
  std::string pipeline;
  Bytes memory;  // the program's code and data
};

constexpr uint32_t kArea = 0x3000;

Observed observe() {
  Observed o;
  std::memcpy(o.storage, registerStorage, sizeof o.storage);
  o.cycles = cycleCounter;
  o.archPc = engine.archPc;
  o.flags = engine.boundaryFlags;
  o.pipeline = pipelineText();
  o.memory.assign(codeStorage(), codeStorage() + kArea);
  return o;
}

// A host rewrite of the code between two runs: the unit at `address`
// becomes `value` before run `run`.
struct Rewrite {
  size_t run;
  uint32_t address;
  uint8_t value;
};

// Breakpoints inside the loops (one with a pass count, one one-shot) that
// every run sets anew: the replays must stop where the literal engine does.
constexpr uint32_t kStopAddresses[] = {0x0004, 0x0009};

void setStops() {
  for (uint32_t a : kStopAddresses)
    while (breakpointAt(a)) cancelBreakpoint(a);
  setBreakpoint(0x0004, 9, 0);
  setBreakpoint(0x0009, 2, 1);
}

std::vector<Observed> runProgram(const Bytes& code, bool literal, const std::vector<uint32_t>& runs,
                                 const std::vector<Rewrite>& rewrites, unsigned adl = 1) {
  setStops();
  std::memset(codeStorage(), 0, kArea);
  std::memset(interruptBytes, 0, sizeof interruptBytes);
  engine.interruptDelay = 0;
  engine.skipPeripheralClock = 0;
  resetTarget();
  writeRegister(ADL, adl);
  writeRegister(SPL, 0x2F00);
  writeRegister(HL, 0x2000);
  writeMemory(0, code.data(), uint32_t(code.size()));
  setLiteralEngine(literal);
  setSegmentMemo(true);
  std::vector<Observed> out;
  for (size_t i = 0; i < runs.size(); ++i) {
    for (const Rewrite& w : rewrites)
      if (w.run == i) writeMemory(w.address, &w.value, 1);
    runState = 1;
    stepInto(runs[i]);
    out.push_back(observe());
  }
  setLiteralEngine(false);
  return out;
}

void expectSameObserved(const Observed& w, const Observed& g) {
  ASSERT_EQ(g.cycles, w.cycles);
  ASSERT_EQ(g.archPc, w.archPc);
  ASSERT_EQ(g.flags, w.flags);
  for (int r = 1; r < kRegisterCount; ++r) ASSERT_EQ(g.storage[r], w.storage[r]) << registerTable[r].name;
  ASSERT_EQ(g.pipeline, w.pipeline);
  ASSERT_TRUE(g.memory == w.memory) << "memory differs";
}

void expectSame(const Bytes& code, const std::vector<uint32_t>& runs, const std::vector<Rewrite>& rewrites,
                const std::string& name, unsigned adl = 1) {
  const std::vector<Observed> want = runProgram(code, true, runs, rewrites, adl);
  const std::vector<Observed> got = runProgram(code, false, runs, rewrites, adl);
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(name + ", run " + std::to_string(i));
    expectSameObserved(want[i], got[i]);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

struct SegmentReplay : ::testing::Test {
  void SetUp() override {
    allocateMemory();
    initPortMap();
    setClockTrace(false);
    // Two clocked model instances: the replays clock them clock by clock.
    setPeripheralFolder(VELMORA_SIM_TEST_MODELS);
    openPeripheral("Ttest", 0, nullptr);
    openPeripheral("Ttest", 1, nullptr);
  }
  void TearDown() override {
    unloadPeripherals();
    for (uint32_t a : kStopAddresses)
      while (breakpointAt(a)) cancelBreakpoint(a);
    setLiteralEngine(false);
    setSegmentMemo(true);
  }
};

// No peripheral model and no other per-clock work: the replays take their
// shortest path.
struct SegmentReplayWithoutModels : SegmentReplay {
  void SetUp() override {
    allocateMemory();
    initPortMap();
    setClockTrace(false);
    forgetPeripheralInstances();
    ASSERT_EQ(engineHooks, 0u);
  }
};

// Loop bodies of one-unit instructions: no work, arithmetic, a load and a
// store (which hold the fetch), a pointer step.
const uint8_t kBodyUnits[] = {0x00, 0x3C, 0x7E, 0x77, 0x23, 0x80};

// LD B,0 then a body of `length` units drawn from kBodyUnits, DJNZ back to
// the body, JP 0.
Bytes loopOfLength(std::mt19937& g, int length) {
  Bytes code = {0x06, 0x00};
  for (int i = 0; i < length; ++i) code.push_back(kBodyUnits[g() % sizeof kBodyUnits]);
  code.push_back(0x10);
  code.push_back(uint8_t(-(length + 2)));
  code.insert(code.end(), {0xC3, 0x00, 0x00, 0x00});
  return code;
}

void checkLoopsOfEveryLengthInRunsOfClocks() {
  std::mt19937 g(1217);
  for (int length = 0; length <= 24; ++length) {
    const Bytes code = loopOfLength(g, length);
    std::vector<uint32_t> runs(60);
    for (auto& n : runs) n = 1 + g() % (g() % 3 == 0 ? 700 : 60);
    expectSame(code, runs, {}, "loop of " + std::to_string(length));
  }
}

// Loops whose bodies only compute in registers, away from the fixed
// breakpoints, so that they replay quietly: a segment then holds several
// passes, whose fetches after the first are known, and goes on with
// itself. Closed by DJNZ, by DEC B and JR NZ, and by JP (for ever), in
// both modes; each run stops somewhere in a pass.
void checkRegisterLoopsReplayQuietly() {
  // ADD A,B; XOR C; LD C,A; INC D; DEC E; ADD A,D; OR L; LD H,A; INC A; SUB E
  const uint8_t units[] = {0x80, 0xA9, 0x4F, 0x14, 0x1D, 0x82, 0xB5, 0x67, 0x3C, 0x93};
  std::mt19937 g(4099);
  for (unsigned adl : {0u, 1u})
    for (int closing = 0; closing < 3; ++closing)
      for (int length : {1, 2, 3, 5, 8, 13}) {
        Bytes code = {0xC3, 0x40, 0x00, 0x00};
        code.resize(0x40, 0x00);
        code.insert(code.end(), {0x06, 0x00});  // 40h: LD B,0
        const size_t loop = code.size();
        for (int i = 0; i < length; ++i) code.push_back(units[g() % sizeof units]);
        if (closing == 0) {
          code.push_back(0x10);  // DJNZ loop
        } else if (closing == 1) {
          code.insert(code.end(), {0x05, 0x20});  // DEC B; JR NZ,loop
        }
        if (closing < 2) {
          code.push_back(uint8_t(int(loop) - int(code.size() + 1)));
          code.insert(code.end(), {0xC3, 0x40, 0x00, 0x00});  // JP 40h
        } else {
          code.insert(code.end(), {0xC3, uint8_t(loop), 0x00, 0x00});  // JP loop
        }
        std::vector<uint32_t> runs(50);
        for (auto& n : runs) n = 1 + g() % (g() % 4 == 0 ? 5000 : 400);
        expectSame(code, runs, {},
                   "register loop of " + std::to_string(length) + ", closing " + std::to_string(closing) + ", ADL " +
                       std::to_string(adl),
                   adl);
        if (::testing::Test::HasFatalFailure()) return;
      }
}

// A loop at 38h that RSTs back to its own start, so that each pass is one
// run of fetches and its pushes walk down the stack from 400h onto its own
// code (ADL mode: three units a pass): a pass whose fetches a segment knows
// from an earlier pass must see the units the pushes have written over them.
void checkLoopPushesOverItsOwnCode() {
  std::mt19937 g(7177);
  for (int nops = 0; nops <= 4; ++nops) {
    Bytes code = {0x31, 0x00, 0x04, 0x00, 0xC3, 0x38, 0x00, 0x00};  // LD SP,400h; JP 38h
    code.resize(0x38, 0x00);
    code.push_back(0x3C);  // 38h: INC A
    code.insert(code.end(), size_t(nops), 0x00);
    code.push_back(0xFF);  // RST 38h
    std::vector<uint32_t> runs(60);
    for (auto& n : runs) n = 1 + g() % 2000;
    expectSame(code, runs, {}, "loop pushing over itself after " + std::to_string(nops) + " NOPs");
    if (::testing::Test::HasFatalFailure()) return;
  }
}

void checkHostRewritesTheLoopBetweenRuns() {
  // Units of the loop body change between runs while its segments are
  // recorded and replayed: the next pass must run the new instruction.
  std::mt19937 g(2026);
  for (int length = 1; length <= 22; ++length) {
    const Bytes code = loopOfLength(g, length);
    std::vector<uint32_t> runs(80);
    for (auto& n : runs) n = 20 + g() % 300;
    std::vector<Rewrite> rewrites;
    for (size_t run = 5; run < runs.size(); run += 3 + g() % 5)
      rewrites.push_back({run, uint32_t(2 + g() % length), kBodyUnits[g() % sizeof kBodyUnits]});
    expectSame(code, runs, rewrites, "rewritten loop of " + std::to_string(length));
  }
}

void checkHostRewritesStraightCodeBetweenRuns() {
  // A loop of NOPs away from the fixed breakpoints, so that its segments
  // replay quietly and test runs of fetches as one: a unit that a later
  // fetch of such a run reads, far from the first one's address, changes
  // between runs (to INC A and back).
  std::mt19937 g(1492);
  Bytes code = {0xC3, 0x40, 0x00, 0x00};
  code.resize(0x40, 0x00);
  code.insert(code.end(), {0x06, 0x00});                          // 40h: LD B,0
  code.resize(0x42 + 14, 0x00);                                   // loop: 14 NOPs
  code.insert(code.end(), {0x10, 0xF0, 0xC3, 0x40, 0x00, 0x00});  // DJNZ loop; JP 40h
  std::vector<uint32_t> runs(120);
  for (auto& n : runs) n = 50 + g() % 400;
  std::vector<Rewrite> rewrites;
  for (size_t run = 3; run < runs.size(); run += 1 + g() % 3)
    rewrites.push_back({run, uint32_t(0x42 + g() % 14), uint8_t(g() % 2 ? 0x3C : 0x00)});
  expectSame(code, runs, rewrites, "rewritten straight code");
}

void checkLoopRewritesItsOwnNextInstruction() {
  // The store lands on the unit right after it, which the fetch may already
  // hold; C alternates between 3Ch and 00h, so that unit alternates between
  // INC A and NOP, and the replay of a segment recorded with one of them
  // meets the other.
  for (int pad = 0; pad <= 12; ++pad) {
    Bytes code = {0x21, 0x00, 0x00, 0x00, 0x06, 0x00, 0x0E, 0x3C};  // LD HL,target; LD B,0; LD C,3Ch
    const size_t loop = code.size();
    code.insert(code.end(), size_t(pad), 0x00);
    code.push_back(0x71);  // LD (HL),C
    const uint32_t target = uint32_t(code.size());
    code.push_back(0x00);                               // INC A or NOP
    code.insert(code.end(), {0x79, 0xEE, 0x3C, 0x4F});  // LD A,C; XOR 3Ch; LD C,A
    code.push_back(0x10);                               // DJNZ loop
    code.push_back(uint8_t(int(loop) - int(code.size() + 1)));
    code.insert(code.end(), {0xC3, 0x00, 0x00, 0x00});
    code[1] = uint8_t(target);
    std::mt19937 g{uint32_t(pad)};
    std::vector<uint32_t> runs(50);
    for (auto& n : runs) n = 1 + g() % 400;
    expectSame(code, runs, {}, "self-rewriting loop, pad " + std::to_string(pad));
  }
}

// One-unit instructions of straight code: as kBodyUnits, with INC L for
// INC HL, so that the loads and stores of a long run stay in the 256 units
// from 2000h on, which the tests clear.
const uint8_t kStraightUnits[] = {0x00, 0x3C, 0x7E, 0x77, 0x2C, 0x80};

// A loop of straight code longer than a segment, at `start` (reached by a
// JP from 0 when not 0): units drawn from kStraightUnits, JP start. The
// segments that follow one another in it start with instructions in flight,
// and each pass's first segment starts after the jump back, with the
// stretch's own phase.
Bytes straightLoop(std::mt19937& g, uint32_t start, int length) {
  Bytes code;
  if (start != 0) {
    code = {0xC3, uint8_t(start), uint8_t(start >> 8), 0x00};
    code.resize(start, 0x00);
  }
  for (int i = 0; i < length; ++i) code.push_back(kStraightUnits[g() % sizeof kStraightUnits]);
  code.insert(code.end(), {0xC3, uint8_t(start), uint8_t(start >> 8), 0x00});
  return code;
}

void checkStraightCodeInRunsOfClocks() {
  // At 0 the fixed breakpoints lie in the stretch (its segments replay with
  // their boundary tests); at 40h it replays quietly.
  std::mt19937 g(3001);
  for (uint32_t start : {0u, 0x40u})
    for (int length : {30, 47, 64, 95, 130, 201, 333}) {
      const Bytes code = straightLoop(g, start, length);
      std::vector<uint32_t> runs(60);
      for (auto& n : runs) n = 1 + g() % (g() % 4 == 0 ? 3000 : 400);
      expectSame(code, runs, {}, "straight code of " + std::to_string(length) + " at " + std::to_string(start));
      if (::testing::Test::HasFatalFailure()) return;
    }
}

void checkStoresAheadInStraightCode() {
  // A store at the top of the stretch rewrites a unit far ahead of it (in a
  // later segment of the chain, or the one after the next line), to INC A
  // and back on alternate passes: the replays of segments recorded with the
  // other unit meet the new one. LD HL,target; LD C,3Ch; loop: LD (HL),C;
  // LD A,C; XOR 3Ch; LD C,A; NOPs; JP loop.
  for (uint32_t ahead : {20u, 37u, 60u, 90u, 121u}) {
    Bytes code = {0x21, 0x00, 0x00, 0x00, 0x0E, 0x3C};
    const uint32_t loop = uint32_t(code.size());
    code.insert(code.end(), {0x71, 0x79, 0xEE, 0x3C, 0x4F});
    code.resize(loop + 140, 0x00);
    code.insert(code.end(), {0xC3, uint8_t(loop), 0x00, 0x00});
    code[1] = uint8_t(loop + ahead);
    std::mt19937 g{ahead};
    std::vector<uint32_t> runs(50);
    for (auto& n : runs) n = 1 + g() % 900;
    expectSame(code, runs, {}, "store " + std::to_string(ahead) + " units ahead");
    if (::testing::Test::HasFatalFailure()) return;
  }
  // The host rewrites units all over a long stretch between runs.
  std::mt19937 g(1789);
  const Bytes code = straightLoop(g, 0x40, 180);
  std::vector<uint32_t> runs(100);
  for (auto& n : runs) n = 100 + g() % 900;
  std::vector<Rewrite> rewrites;
  for (size_t run = 4; run < runs.size(); run += 1 + g() % 4)
    rewrites.push_back({run, uint32_t(0x40 + g() % 180), kStraightUnits[g() % sizeof kStraightUnits]});
  expectSame(code, runs, rewrites, "rewritten long straight code");
}

void checkBranchesDecidedByDataGoEitherWayFromTheSameStart() {
  // Each pass loads a random unit and branches on it, so the pass before
  // (and with it the pipeline at a segment's start) is random too: segments
  // recorded with a branch taken are met with it untaken and the other way
  // round, for relative and absolute jumps, calls and returns.
  struct Body {
    const char* name;
    Bytes units;  // after LD A,(HL); INC HL; AND 1 (or RRA for the carry)
  };
  const Body bodies[] = {
      {"JR Z over INC C", {0xE6, 0x01, 0x28, 0x01, 0x0C}},
      {"JP NZ to the next unit", {0xE6, 0x01, 0xC2, 0xFF, 0xFF, 0x00, 0x0C}},
      {"CALL Z of a return", {0xE6, 0x01, 0xCC, 0x00, 0x01, 0x00, 0x0C}},
      {"RET C in a called routine", {0x1F, 0xCD, 0x10, 0x01, 0x00, 0x0C}},
  };
  std::mt19937 g(4096);
  for (const Body& body : bodies) {
    Bytes code = {0x31, 0x00, 0x2F, 0x00, 0x21, 0x00, 0x20, 0x00, 0x06, 0x00};  // LD SP; LD HL,2000h; LD B,0
    const size_t loop = code.size();
    code.insert(code.end(), {0x7E, 0x23});  // LD A,(HL); INC HL
    code.insert(code.end(), body.units.begin(), body.units.end());
    for (size_t i = loop; i + 3 < code.size(); ++i)
      if (code[i] == 0xC2 && code[i + 1] == 0xFF) {  // JP NZ to the unit after it
        code[i + 1] = uint8_t(i + 4);
        code[i + 2] = 0x00;
      }
    code.push_back(0x10);  // DJNZ loop
    code.push_back(uint8_t(int(loop) - int(code.size() + 1)));
    code.insert(code.end(), {0xC3, 0x00, 0x00, 0x00});
    code.resize(0x100, 0x00);
    code.push_back(0xC9);  // 100h: RET
    code.resize(0x110, 0x00);
    code.insert(code.end(), {0xD8, 0x04, 0x05, 0xC9});  // 110h: RET C; INC B; DEC B; RET
    code.resize(0x2000, 0x00);
    for (int i = 0; i < 0x200; ++i) code.push_back(uint8_t(g()));
    std::vector<uint32_t> runs(60);
    for (auto& n : runs) n = 1 + g() % 900;
    expectSame(code, runs, {}, body.name);
  }
}

void checkDecisionsThatHoldForLongStretches() {
  // The table decides the branch the same way for long stretches (runs of
  // 1 to 40 units), so that a segment meets the other way many passes in a
  // row (and is then recorded anew) as well as now and then, for a relative
  // jump and for a call.
  struct Body {
    const char* name;
    Bytes units;  // after LD A,(HL); INC HL; AND 1 (or RRA for the carry)
  };
  const Body bodies[] = {
      {"JR Z over INC C", {0xE6, 0x01, 0x28, 0x01, 0x0C}},
      {"CALL C of a routine", {0x1F, 0xDC, 0x10, 0x01, 0x0C}},
  };
  std::mt19937 g(31337);
  for (const Body& body : bodies) {
    Bytes code = {0x31, 0x00, 0x2F, 0x00, 0x21, 0x00, 0x20, 0x00, 0x06, 0x00};  // LD SP; LD HL,2000h; LD B,0
    const size_t loop = code.size();
    code.insert(code.end(), {0x7E, 0x23});  // LD A,(HL); INC HL
    code.insert(code.end(), body.units.begin(), body.units.end());
    code.push_back(0x10);  // DJNZ loop
    code.push_back(uint8_t(int(loop) - int(code.size() + 1)));
    code.insert(code.end(), {0xC3, 0x00, 0x00, 0x00});
    code.resize(0x110, 0x00);
    code.insert(code.end(), {0x80, 0xC9});  // 110h: ADD A,B; RET
    code.resize(0x2000, 0x00);
    uint8_t unit = 0;
    while (code.size() < 0x2100) {
      unit ^= 1;
      code.insert(code.end(), 1 + g() % 40, uint8_t(unit | (g() & 0xFE)));
    }
    code.resize(0x2100);
    std::vector<uint32_t> runs(40);
    for (auto& n : runs) n = 200 + g() % 2000;
    expectSame(code, runs, {}, body.name);
  }
}

// Branches decided by a table of random units, as compiled code has them:
// LD A,(HL); INC HL; AND 3; JR Z over INC C; RRA; CALL C of a routine
// (ADD A,B; RET), DJNZ over the table, four times over: the replays go
// differently at one branch or another in most passes, and what follows a
// difference replays from segments that start with instructions in flight.
Bytes tableDecidedLoop() {
  Bytes code = {0x31, 0x00, 0x2F, 0x11, 0x00, 0x00, 0x21, 0x00, 0x20, 0x06, 0x00, 0x7E, 0x23, 0xE6, 0x03, 0x28,
                0x01, 0x0C, 0x1F, 0xDC, 0x00, 0x01, 0x10, 0xF3, 0x13, 0x7B, 0xFE, 0x04, 0xC2, 0x06, 0x00, 0x76};
  code.resize(0x100, 0x00);
  code.insert(code.end(), {0x80, 0xC9});
  code.resize(0x2000, 0x00);
  std::mt19937 g(77);
  for (int i = 0; i < 256; ++i) code.push_back(uint8_t(g()));
  return code;
}

// LD B,6; loop: 120 units of register arithmetic and NOPs; DEC B; JP NZ,loop;
// HALT at 7Eh.
Bytes straightHaltProgram() {
  const uint8_t units[] = {0x00, 0x3C, 0x80, 0xA9, 0x4F, 0x13};
  std::mt19937 g(120);
  Bytes code = {0x06, 0x06};
  for (int i = 0; i < 120; ++i) code.push_back(units[g() % sizeof units]);
  code.insert(code.end(), {0x05, 0xC2, 0x02, 0x00, 0x76});
  return code;
}

// LD A,5; loop: LD (2300h),A; LDIR of 40h units from 2000h to 2100h; CPIR
// for the pass count in 80h units from 2000h; LDDR of 30h units from 20FFh
// to 21FFh; LD A,(2300h); DEC A; JP NZ,loop; HALT at 2Ah.
Bytes blockHaltProgram() {
  Bytes code = {0x3E, 0x05, 0x32, 0x00, 0x23, 0x21, 0x00, 0x20, 0x11, 0x00, 0x21, 0x01, 0x40, 0x00, 0xED,
                0xB0, 0x21, 0x00, 0x20, 0x01, 0x80, 0x00, 0xED, 0xB1, 0x21, 0xFF, 0x20, 0x11, 0xFF, 0x21,
                0x01, 0x30, 0x00, 0xED, 0xB8, 0x3A, 0x00, 0x23, 0x3D, 0xC2, 0x02, 0x00, 0x76};
  code.resize(0x2000, 0x00);
  std::mt19937 g(256);
  for (int i = 0; i < 0x100; ++i) code.push_back(uint8_t(g() % 8));
  return code;
}

// Whole programs that end at a HALT: loops whose branches are taken,
// nested so that the inner loop's exit and the outer loop's branch break
// the replays' chains, in both modes, and branches decided by data.
struct HaltProgram {
  const char* name;
  uint32_t adl;
  Bytes code;
  uint32_t haltAt;
};

std::vector<HaltProgram> haltPrograms() {
  return {
      {"DJNZ inside JR NZ",
       0,
       {0x11, 0x00, 0x00, 0x06, 0x00, 0x80, 0xA9, 0x4F, 0x10, 0xFB, 0x13, 0x7B, 0xFE, 0x10, 0x20, 0xF3, 0x76},
       0x10},
      {"CALL and RET inside JP NZ",
       0,
       {0x11, 0x00, 0x00, 0x31, 0x00, 0xF0, 0x06, 0x00, 0xCD, 0x18, 0x00, 0x10, 0xFB,
        0x13, 0x7B, 0xFE, 0x08, 0xC2, 0x06, 0x00, 0x76, 0x00, 0x00, 0x00, 0x80, 0xC9},
       0x14},
      {"DEC B / JP NZ inside JP NZ",
       0,
       {0x11, 0x00, 0x00, 0x06, 0x00, 0x80, 0xA9, 0x05, 0xC2, 0x05, 0x00, 0x13, 0x7B, 0xFE, 0x10, 0xC2, 0x03, 0x00,
        0x76},
       0x12},
      {"long-mode calls, pushes and a conditional return",
       1,
       {0x31, 0x00, 0x2F, 0x00, 0x06, 0x00, 0xCD, 0x20, 0x00, 0x00, 0xC5, 0xC1, 0x10,
        0xF8, 0x0C, 0x79, 0xFE, 0x03, 0xC2, 0x04, 0x00, 0x00, 0x76, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x78, 0xE6, 0x01, 0xC8, 0x3C, 0xC9},
       0x16},
      {"branches decided by a table", 0, tableDecidedLoop(), 0x1F},
      {"straight code longer than a segment inside DEC B / JP NZ", 0, straightHaltProgram(), 0x7E},
      {"LDIR, CPIR and LDDR inside DEC A / JP NZ", 0, blockHaltProgram(), 0x2A},
  };
}

void checkRunsToHaltLikeTheLiteralEngine() {
  // Run by the resume loop to a breakpoint at their HALT.
  using Program = HaltProgram;
  const std::vector<Program> programs = haltPrograms();
  for (const Program& p : programs) {
    std::vector<Observed> ends[2];
    for (int literal = 0; literal < 2; ++literal) {
      std::memset(codeStorage(), 0, kArea);
      std::memset(interruptBytes, 0, sizeof interruptBytes);
      engine.interruptDelay = 0;
      engine.skipPeripheralClock = 0;
      writeMemory(0, p.code.data(), uint32_t(p.code.size()));
      setBreakpoint(p.haltAt, 0, 0);
      setLiteralEngine(literal != 0);
      // Twice from reset: the second run replays what the first recorded.
      for (int pass = 0; pass < 2; ++pass) {
        resetTarget();
        writeRegister(ADL, p.adl);
        resumeTarget();
        ends[literal].push_back(observe());
      }
      setLiteralEngine(false);
      cancelBreakpoint(p.haltAt);
    }
    for (size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(std::string(p.name) + ", pass " + std::to_string(i));
      ASSERT_EQ(ends[1][i].archPc, p.haltAt);
      expectSameObserved(ends[1][i], ends[0][i]);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Calls and returns: where the stack lies, in which mode, and with an
// interrupt request that comes and goes between runs.
// The run limits against stepping, the way simrun runs a program one
// instruction at a time: a cycle limit ends a run at the first instruction
// boundary at or past it, a halt stop after the first pass of the HALT
// (stepped once, as its clocks count). The replays (also of segments that
// were recorded while the halt stops were off) stop where stepping does
// (the literal engine's steps, looked at one by one),
// with the same registers, memory and pipeline.
void startHaltProgram(const HaltProgram& p, uint32_t ief1) {
  std::memset(codeStorage(), 0, kArea);
  std::memset(interruptBytes, 0, sizeof interruptBytes);
  engine.interruptDelay = 0;
  engine.skipPeripheralClock = 0;
  writeMemory(0, p.code.data(), uint32_t(p.code.size()));
  resetTarget();
  writeRegister(ADL, p.adl);
  writeRegister(IEF1, ief1);
}

// Steps from reset until the first boundary at or past the limit (0: none),
// or, with halts, past the first HALT it meets; true when it ended there.
bool stepToLimit(const HaltProgram& p, uint32_t ief1, uint32_t limit, bool halts, Observed& out) {
  startHaltProgram(p, ief1);
  setLiteralEngine(true);
  bool halted = false;
  while (limit == 0 || cycleCounter < limit) {
    uint8_t unit = 0;
    readMemory(engine.archPc, &unit, 1);
    runState = 0;
    stepInto(1);
    if (halts && unit == 0x76) {
      halted = true;
      break;
    }
  }
  setLiteralEngine(false);
  out = observe();
  return halted;
}

void expectSameStop(const Observed& want, Observed got) {
  got.flags = want.flags;  // stepping and running leave the boundary mark differently
  expectSameObserved(want, got);
}

void checkRunLimitsLikeStepping() {
  std::mt19937 g(4804);
  for (const HaltProgram& p : haltPrograms()) {
    for (uint32_t ief1 = 0; ief1 < 2; ++ief1) {
      SCOPED_TRACE(std::string(p.name) + (ief1 ? ", interrupts enabled" : ""));
      Observed atHalt;
      ASSERT_TRUE(stepToLimit(p, ief1, 0, true, atHalt));
      // Limits before the HALT, at it and in its loop; then the halt stops
      // alone (the HALT loop's segments recorded by the runs before).
      struct Case {
        uint32_t limit, halts;
      };
      std::vector<Case> cases;
      cases.push_back({1 + uint32_t(g() % atHalt.cycles), 0});
      for (uint32_t d : {1u, 2u, 3u, 40u}) cases.push_back({atHalt.cycles + d - 2, 0});
      cases.push_back({1 + uint32_t(g() % (atHalt.cycles + 60)), kHaltStopWhenDead});
      cases.push_back({0, kHaltStopWhenDead});
      cases.push_back({0, kHaltStopAlways});
      cases.push_back({atHalt.cycles + 30, kHaltStopAlways});
      for (const Case& c : cases) {
        const bool halts = (c.halts & kHaltStopAlways) || ((c.halts & kHaltStopWhenDead) && ief1 == 0);
        if (c.limit == 0 && !halts) continue;
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", halt stops " + std::to_string(c.halts));
        Observed want;
        const bool wantHalt = stepToLimit(p, ief1, c.limit, halts, want);
        // Twice: the second run replays what the first recorded.
        for (int pass = 0; pass < 2; ++pass) {
          startHaltProgram(p, ief1);
          setRunLimits(c.limit, c.halts);
          const int end = resumeTarget();
          setRunLimits(0, 0);
          EXPECT_EQ(end, wantHalt ? kRunAtHalt : kRunAtCycleLimit);
          expectSameStop(want, observe());
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

struct CallProgram {
  const char* name;
  uint32_t adl;
  uint32_t stack;  // SPL, or SPS in 16-bit mode
  Bytes code;
  // Where the routine's returns land, one per caller (when it has several),
  // or other points where data decides that the program goes on.
  std::vector<uint32_t> returnPoints;
};

// How a host drives the runs: the breakpoints it sets for a run besides
// the fixed ones (cancelled after it), and whether it steps a stopped
// target (each run from the run state a stopped target has, so that it
// finishes the instruction in flight).
struct Driving {
  std::vector<std::vector<uint32_t>> breakpoints;  // per run; none when empty
  bool stopped = false;
};

// The stack's bytes just below its start are compared too (it may lie
// outside the program's area).
struct CallObserved {
  Observed state;
  Bytes stack;
};

std::vector<CallObserved> runCallProgram(const CallProgram& p, bool literal, const std::vector<uint32_t>& runs,
                                         const std::vector<bool>& requests, const Driving& driving) {
  setStops();
  std::memset(codeStorage(), 0, kArea);
  std::memset(codeStorage() + 0xF000, 0, 0x1000);
  std::memset(codeStorage() + 0xFFF000, 0, 0x1000);
  std::memset(interruptBytes, 0, sizeof interruptBytes);
  engine.interruptDelay = 0;
  engine.skipPeripheralClock = 0;
  resetTarget();
  writeRegister(ADL, p.adl);
  writeRegister(p.adl ? SPL : SPS, p.stack);
  writeRegister(I, 0x28);  // vectors at 2800h
  writeMemory(0, p.code.data(), uint32_t(p.code.size()));
  setLiteralEngine(literal);
  setSegmentMemo(true);
  std::vector<CallObserved> out;
  for (size_t i = 0; i < runs.size(); ++i) {
    interruptBytes[8] = requests.empty() || !requests[i] ? 0 : 0x08;  // source 3
    const std::vector<uint32_t> none;
    const std::vector<uint32_t>& extra = i < driving.breakpoints.size() ? driving.breakpoints[i] : none;
    for (size_t k = 0; k < extra.size(); ++k) setBreakpoint(extra[k], int32_t(k % 3), k % 2);
    runState = driving.stopped ? 0 : 1;
    stepInto(runs[i]);
    for (uint32_t a : extra)
      while (breakpointAt(a)) cancelBreakpoint(a);
    CallObserved o{observe(), {}};
    const uint32_t low = (p.stack - 0x40) & (p.adl ? 0xFFFFFF : 0xFFFF);
    o.stack.resize(0x40);
    readMemory(0x80000000u | low, o.stack.data(), 0x40);
    out.push_back(std::move(o));
  }
  setLiteralEngine(false);
  return out;
}

void expectSameCalls(const CallProgram& p, const std::vector<uint32_t>& runs, const std::vector<bool>& requests,
                     const Driving& driving = {}) {
  const std::vector<CallObserved> want = runCallProgram(p, true, runs, requests, driving);
  const std::vector<CallObserved> got = runCallProgram(p, false, runs, requests, driving);
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(std::string(p.name) + ", run " + std::to_string(i));
    expectSameObserved(want[i].state, got[i].state);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(want[i].stack == got[i].stack) << "stack differs";
  }
}

// A call of `target` in the program's mode (three address units in long
// mode, two in 16-bit mode).
Bytes callTo(uint32_t adl, uint32_t target, uint8_t op = 0xCD) {
  Bytes b = {op, uint8_t(target), uint8_t(target >> 8)};
  if (adl) b.push_back(uint8_t(target >> 16));
  return b;
}

// The programs, each in both modes: calls nested three deep; one routine
// called from three places (its return goes to a different caller each
// time) and returning early on a carry; and a vector for the interrupt,
// which they enable first (or leave disabled: interruptsOff).
std::vector<CallProgram> callPrograms(uint32_t adl, const char* mode, bool interruptsOff = false) {
  const auto at = [](Bytes& code, uint32_t address, const Bytes& units) {
    if (code.size() < address + units.size()) code.resize(address + units.size(), 0x00);
    std::copy(units.begin(), units.end(), code.begin() + address);
  };
  const auto start = [&](Bytes& code) {
    // EI (or NOP); LD B,0; the vector of source 3 to 0F00h, whose handler
    // counts in E and returns with the interrupts enabled again.
    at(code, 0, {uint8_t(interruptsOff ? 0x00 : 0xFB), 0x06, 0x00});
    at(code, 0x2806, {0x00, 0x0F});
    at(code, 0x0F00, {0x1C, 0xFB, 0xED, 0x4D});  // INC E; EI; RETI
  };
  std::vector<CallProgram> programs;
  static std::vector<std::string> names;
  const auto name = [&](const std::string& n) {
    names.push_back(n + " (" + mode + ")");
    return names.back().c_str();
  };
  {
    Bytes code;
    start(code);
    // loop: CALL 40h; DJNZ loop; JP 0
    Bytes loop = callTo(adl, 0x40);
    loop.insert(loop.end(), {0x10, uint8_t(-int(loop.size()) - 2)});
    const Bytes back = callTo(adl, 0, 0xC3);
    loop.insert(loop.end(), back.begin(), back.end());
    at(code, 3, loop);
    Bytes f1 = {0x0C};  // 40h: INC C; CALL 60h; ADD A,C; RET
    const Bytes c2 = callTo(adl, 0x60);
    f1.insert(f1.end(), c2.begin(), c2.end());
    f1.insert(f1.end(), {0x81, 0xC9});
    at(code, 0x40, f1);
    Bytes f2 = callTo(adl, 0x80);  // 60h: CALL 80h; XOR C; RET
    f2.insert(f2.end(), {0xA9, 0xC9});
    at(code, 0x60, f2);
    at(code, 0x80, {0x3C, 0xC9});  // 80h: INC A; RET
    programs.push_back({name("calls nested three deep"), adl, 0x2F00, code, {}});
  }
  std::vector<uint32_t> returnPoints;
  const auto callers = [&](uint32_t sub) {
    Bytes code;
    start(code);
    // loop: CALL sub; INC C; CALL sub; INC D; CALL sub; DJNZ loop; JP 0
    Bytes loop;
    returnPoints.clear();
    for (uint8_t between : {uint8_t(0x0C), uint8_t(0x14), uint8_t(0)}) {
      const Bytes c = callTo(adl, sub);
      loop.insert(loop.end(), c.begin(), c.end());
      returnPoints.push_back(uint32_t(3 + loop.size()));
      if (between) loop.push_back(between);
    }
    loop.insert(loop.end(), {0x10, uint8_t(-int(loop.size()) - 2)});
    const Bytes back = callTo(adl, 0, 0xC3);
    loop.insert(loop.end(), back.begin(), back.end());
    at(code, 3, loop);
    at(code, sub, {0x80, 0x1F, 0xD8, 0x3C, 0xC9});  // sub: ADD A,B; RRA; RET C; INC A; RET
    return code;
  };
  {
    const Bytes code = callers(0x40);
    programs.push_back({name("returns to three callers, stack far away"), adl, 0x2F00, code, returnPoints});
  }
  {
    // The pushes land on the units right after the routine's last RET,
    // which the fetch reads after it: the return addresses of the three
    // callers take turns there.
    const Bytes code = callers(0x40);
    programs.push_back(
        {name("returns to three callers, stack on the units after the routine"), adl, 0x4B, code, returnPoints});
  }
  {
    // The stack at the top of memory (in 16-bit mode at the top of page 0).
    const Bytes code = callers(0x40);
    programs.push_back(
        {name("returns to three callers, stack at the top"), adl, adl ? 0x000000u : 0x0000u, code, returnPoints});
  }
  {
    // A call that changes the mode (CALL.LIL from 16-bit code, CALL.SIS
    // from long-mode code) of a routine that returns to the caller's mode
    // by the mark on the stack; the mode changes inside the segments.
    Bytes code;
    start(code);
    Bytes loop = adl ? Bytes{0x40, 0xCD, 0x40, 0x00} : Bytes{0x5B, 0xCD, 0x40, 0x00, 0x00};
    loop.insert(loop.end(), {0x0C, 0x10, uint8_t(-int(loop.size()) - 3)});  // INC C; DJNZ
    const Bytes back = callTo(adl, 0, 0xC3);
    loop.insert(loop.end(), back.begin(), back.end());
    at(code, 3, loop);
    // 40h: ADD A,B; RRA; RET.L C; INC A; RET.L
    const uint8_t suffix = adl ? 0x49 : 0x5B;
    at(code, 0x40, {0x80, 0x1F, suffix, 0xD8, 0x3C, suffix, 0xC9});
    programs.push_back({name("calls that change the mode"), adl, 0x2F00, code, {}});
  }
  {
    // A return to an address that data decides (40h or 41h, from a table),
    // soon enough after a segment's start that the same segment lands at
    // either.
    // LD DE,2000h; LD HL,0; loop: LD A,(DE); INC DE; LD L,A; PUSH HL; RET
    // (40h: INC C; 41h: INC D; JP back); back: DJNZ loop; JP 0
    Bytes code;
    start(code);
    Bytes loop = callTo(adl, 0x2000, 0x11);
    const Bytes clear = callTo(adl, 0, 0x21);
    loop.insert(loop.end(), clear.begin(), clear.end());
    const uint32_t top = uint32_t(3 + loop.size());
    loop.insert(loop.end(), {0x1A, 0x13, 0x6F, 0xE5, 0xC9});
    const uint32_t back = uint32_t(3 + loop.size());
    loop.insert(loop.end(), {0x10, uint8_t(int(top) - int(back) - 2)});
    const Bytes restart = callTo(adl, 0, 0xC3);
    loop.insert(loop.end(), restart.begin(), restart.end());
    at(code, 3, loop);
    Bytes landing = {0x0C, 0x14};
    const Bytes jump = callTo(adl, back, 0xC3);
    landing.insert(landing.end(), jump.begin(), jump.end());
    at(code, 0x40, landing);
    std::mt19937 g(adl + 7);
    Bytes table(0x400);
    for (uint8_t& u : table) u = uint8_t(0x40 + g() % 2);
    at(code, 0x2000, table);
    programs.push_back({name("returns to an address that data decides"), adl, 0x2F00, code, {0x40, 0x41}});
  }
  {
    // Interrupts disabled and enabled again inside the loop, around a
    // call: segments whose entries write the enable flags and the delay.
    // loop: DI; ADD A,B; EI; CALL 40h; DJNZ loop; JP 0 (40h: INC C; RET)
    Bytes code;
    start(code);
    Bytes loop = {0xF3, 0x80, 0xFB};
    const Bytes c = callTo(adl, 0x40);
    loop.insert(loop.end(), c.begin(), c.end());
    loop.insert(loop.end(), {0x10, uint8_t(-int(loop.size()) - 2)});
    const Bytes back = callTo(adl, 0, 0xC3);
    loop.insert(loop.end(), back.begin(), back.end());
    at(code, 3, loop);
    at(code, 0x40, {0x0C, 0xC9});
    programs.push_back({name("interrupts disabled and enabled in the loop"), adl, 0x2F00, code, {}});
  }
  {
    // An illegal instruction in three passes out of four: its trap (to 0,
    // pushing its address) runs the program again from the start.
    // 0: INC C; LD A,C; AND 3; JR Z,+2; illegal; JR 0
    const Bytes code = {0x0C, 0x79, 0xE6, 0x03, 0x28, 0x02, 0xED, 0x05, 0x18, 0xF6};
    programs.push_back({name("an illegal instruction trapping in a loop"), adl, 0x2F00, code, {}});
  }
  return programs;
}

// Breakpoints where the routine's returns land (one caller's at a time,
// with pass counts, one-shot and not), set for some runs only, with
// interrupts disabled throughout (so that segments replay without their
// boundary tests): a return that lands elsewhere than in a segment's
// recording may land on one.
void checkBreakpointsWhereReturnsLand() {
  std::mt19937 g(1979);
  for (uint32_t adl = 0; adl < 2; ++adl)
    for (const CallProgram& p : callPrograms(adl, adl ? "long mode" : "16-bit mode", true)) {
      if (p.returnPoints.empty()) continue;
      std::vector<uint32_t> runs(60);
      Driving driving;
      for (auto& n : runs) {
        n = 1 + g() % (g() % 3 == 0 ? 900 : 90);
        std::vector<uint32_t> stops;
        if (g() % 3 != 0) stops.push_back(p.returnPoints[g() % p.returnPoints.size()]);
        if (g() % 4 == 0) stops.push_back(p.returnPoints[g() % p.returnPoints.size()]);
        driving.breakpoints.push_back(stops);
      }
      expectSameCalls(p, runs, {}, driving);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

// A host that steps a stopped target, a few instructions or clocks at a
// time: each run finishes the instruction in flight, and the next starts
// with the pipeline full.
void checkSteppedCallsAndReturns() {
  std::mt19937 g(4711);
  for (uint32_t adl = 0; adl < 2; ++adl)
    for (const CallProgram& p : callPrograms(adl, adl ? "long mode" : "16-bit mode", adl == 1)) {
      std::vector<uint32_t> runs(300);
      for (auto& n : runs) n = 1 + g() % 6;
      Driving driving;
      driving.stopped = true;
      expectSameCalls(p, runs, {}, driving);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

void checkCallsAndReturns(bool interrupts) {
  std::mt19937 g(interrupts ? 8080 : 6502);
  for (uint32_t adl = 0; adl < 2; ++adl)
    for (const CallProgram& p : callPrograms(adl, adl ? "long mode" : "16-bit mode")) {
      std::vector<uint32_t> runs(50);
      for (auto& n : runs) n = 1 + g() % (g() % 3 == 0 ? 900 : 90);
      std::vector<bool> requests;
      // The request comes and goes: the handler runs between the calls,
      // inside them and in the middle of returns.
      if (interrupts)
        for (size_t i = 0; i < runs.size(); ++i) requests.push_back(g() % 3 == 0);
      expectSameCalls(p, runs, requests);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

// Loop bodies drawn at random from the instructions whose stage actions a
// replay runs in a form worked out when the segment is compiled (register
// arithmetic and loads, word steps with and without a mode suffix, taken
// and untaken relative and absolute jumps, calls, restarts and returns on
// every condition), in both modes, with flags and registers that data
// decides: every register, the memory and the stack must come out as the
// literal engine leaves them, and the conditions go either way from the
// same segment start. Breakpoints where untaken branches go on (set for
// some runs) stop the replay only if the boundary address it left is
// right.
CallProgram boundInstructionLoop(std::mt19937& g, uint32_t adl, const char* name) {
  const uint8_t regs[] = {0, 1, 2, 3, 4, 5, 7};  // B, C, D, E, H, L, A
  const auto reg = [&] { return regs[g() % sizeof regs]; };
  const auto address = [&](Bytes& b, uint32_t target) {
    b.push_back(uint8_t(target));
    b.push_back(uint8_t(target >> 8));
    if (adl) b.push_back(uint8_t(target >> 16));
  };
  constexpr uint32_t kStart = 0x40, kRoutine = 0x200;
  // 0: JP start; 38h (RST 38h): INC E; RET
  Bytes code = {0xC3};
  address(code, kStart);
  code.resize(0x38, 0x00);
  code.insert(code.end(), {0x1C, 0xC9});
  code.resize(kStart, 0x00);
  // start: LD HL,2000h; LD B,0; loop: LD A,(HL); INC HL; body; DJNZ loop;
  // JP start
  code.push_back(0x21);
  address(code, 0x2000);
  code.insert(code.end(), {0x06, 0x00});
  const size_t loop = code.size();
  code.insert(code.end(), {0x7E, 0x23});
  // Where the conditional branches go on when they are not taken.
  std::vector<uint32_t> untaken = {kRoutine + 2};
  const uint32_t addressUnits = adl ? 3 : 2;
  const int units = 4 + int(g() % 14);
  for (int i = 0; i < units; ++i) {
    Bytes u;
    const uint32_t here = uint32_t(code.size());
    const uint8_t cc = uint8_t(g() % 8);
    switch (g() % 16) {
      case 0:
      case 1: u = {uint8_t(0x80 | (g() % 8) << 3 | reg())}; break;        // ADD..CP A,r
      case 2: u = {uint8_t(0xC6 | (g() % 8) << 3), uint8_t(g())}; break;  // ADD..CP A,n
      case 3: u = g() % 2 ? Bytes{0xED, uint8_t(0x04 | reg() << 3)} : Bytes{0xED, 0x64, uint8_t(g())}; break;  // TST
      case 4: u = {uint8_t((g() % 2 ? 0x04 : 0x05) | reg() << 3)}; break;  // INC r, DEC r
      case 5: {  // INC rr, DEC rr, also with a mode suffix and for IX and IY
        const uint8_t op = uint8_t((g() % 2 ? 0x03 : 0x0B) | (g() % 3) << 4);
        const uint8_t prefixes[] = {0x40, 0x49, 0x52, 0x5B, 0xDD, 0xFD};
        if (g() % 2) u.push_back(prefixes[g() % sizeof prefixes]);
        u.push_back(u.empty() || u[0] < 0xDD ? op : uint8_t((op & 0x0F) | 0x20));
        break;
      }
      case 6: u = {0x33, 0x3B}; break;  // INC SP; DEC SP
      case 7: {                         // LD r,r' (LD B,B, LD C,C, LD D,D and LD E,E are the mode suffixes)
        uint8_t d = reg(), s = reg();
        while (d == s && d < 4) s = reg();
        u = {uint8_t(0x40 | d << 3 | s)};
        break;
      }
      case 8: u = {uint8_t(0x06 | reg() << 3), uint8_t(g())}; break;  // LD r,n
      case 9: {                                                       // the index registers' halves
        const Bytes forms[] = {{0xDD, 0x7C}, {0xDD, 0x67}, {0xFD, 0x2C}, {0xDD, 0x84}, {0xFD, 0x2E, uint8_t(g())}};
        u = forms[g() % 5];
        break;
      }
      case 10:  // JR cc over INC C
        u = {uint8_t(0x20 | (cc & 3) << 3), 0x01, 0x0C};
        untaken.push_back(here + 2);
        break;
      case 11: u = {0x18, 0x01, 0x0C}; break;  // JR over INC C
      case 12: {                               // JP cc over INC C
        u = {uint8_t(0xC2 | cc << 3)};
        address(u, here + addressUnits + 2);
        u.push_back(0x0C);
        untaken.push_back(here + addressUnits + 1);
        break;
      }
      case 13:
        u = {0xCD};
        address(u, kRoutine);
        break;  // CALL routine
      case 14:  // CALL cc,routine
        u = {uint8_t(0xC4 | cc << 3)};
        address(u, kRoutine);
        untaken.push_back(here + addressUnits + 1);
        break;
      default: u = {0xFF}; break;  // RST 38h
    }
    code.insert(code.end(), u.begin(), u.end());
  }
  code.push_back(0x10);
  code.push_back(uint8_t(int(loop) - int(code.size() + 1)));
  code.push_back(0xC3);
  address(code, kStart);
  // routine: INC D; RET cc; ADD A,E; RET
  code.resize(kRoutine, 0x00);
  code.insert(code.end(), {0x14, uint8_t(0xC0 | (g() % 8) << 3), 0x83, 0xC9});
  code.resize(0x2000, 0x00);
  for (int i = 0; i < 0x400; ++i) code.push_back(uint8_t(g()));
  return {name, adl, 0x2F00, code, untaken};
}

void checkBoundInstructionsAgainstTheLiteralEngine() {
  std::mt19937 g(1848);
  for (uint32_t adl = 0; adl < 2; ++adl)
    for (int k = 0; k < 16; ++k) {
      const std::string name = std::string("loop ") + std::to_string(k) + (adl ? " (long mode)" : " (16-bit mode)");
      const CallProgram p = boundInstructionLoop(g, adl, name.c_str());
      std::vector<uint32_t> runs(40);
      for (auto& n : runs) n = 1 + g() % (g() % 3 == 0 ? 1500 : 120);
      // Every fourth program is stepped a few clocks at a time by a host
      // that stops the target, so that segments start with instructions in
      // flight.
      Driving driving;
      driving.stopped = k % 4 == 3;
      for (auto& n : runs) {
        if (driving.stopped) n = 1 + g() % 6;
        std::vector<uint32_t> stops;
        if (g() % 2 == 0) stops.push_back(p.returnPoints[g() % p.returnPoints.size()]);
        driving.breakpoints.push_back(stops);
      }
      expectSameCalls(p, runs, {}, driving);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

// Breakpoints in a long stretch of straight code (pass counts, one-shot and
// not, set for some runs only), in both modes, and a host that steps the
// stopped target through it a few clocks at a time.
void checkBreakpointsInStraightCode() {
  std::mt19937 g(2718);
  for (uint32_t adl = 0; adl < 2; ++adl)
    for (int stopped = 0; stopped < 2; ++stopped) {
      // LD HL,2000h; JP 40h; 40h: the stretch; JP 40h.
      Bytes code = callTo(adl, 0x2000, 0x21);
      const Bytes in = callTo(adl, 0x40, 0xC3);
      code.insert(code.end(), in.begin(), in.end());
      code.resize(0x40, 0x00);
      for (int i = 0; i < 150; ++i) code.push_back(kStraightUnits[g() % sizeof kStraightUnits]);
      const Bytes back = callTo(adl, 0x40, 0xC3);
      code.insert(code.end(), back.begin(), back.end());
      std::vector<uint32_t> points;
      for (int i = 0; i < 6; ++i) points.push_back(0x40 + g() % 150);
      const std::string name =
          std::string("straight code") + (adl ? " (long mode)" : " (16-bit mode)") + (stopped ? ", stepped" : "");
      const CallProgram p{name.c_str(), adl, 0x2F00, code, points};
      std::vector<uint32_t> runs(stopped ? 300 : 60);
      Driving driving;
      driving.stopped = stopped != 0;
      for (auto& n : runs) {
        n = stopped ? 1 + g() % 6 : 1 + g() % (g() % 3 == 0 ? 2500 : 300);
        std::vector<uint32_t> stops;
        if (g() % 2 == 0) stops.push_back(points[g() % points.size()]);
        if (g() % 4 == 0) stops.push_back(points[g() % points.size()]);
        driving.breakpoints.push_back(stops);
      }
      expectSameCalls(p, runs, {}, driving);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

// Loops of block instructions (LDI, LDIR, LDD, LDDR, CPI, CPIR, CPD, CPDR,
// with and without a mode suffix, in both modes) whose counts change from
// pass to pass (1 to 32, from a count in memory), so that a replay meets
// the last pass of a repeat where its recording went on, and the other way
// round: moves between data tables, overlapping moves, searches for the
// count in random data (which end early where they find it), moves into
// the loop's own code (copies of NOP and INC A onto a stretch of NOPs the
// loop runs next), and an LDI that rewrites the first block instruction of
// the loop between LDIR and LDDR (or LDI and LDD) on alternate passes. The
// upper bytes of HL, DE and BC are not 0 where the instruction takes 16-bit
// words, so that only the words it takes are used.
CallProgram blockMoveLoop(std::mt19937& g, uint32_t adl, const char* name) {
  const auto op = [&](Bytes& b, uint8_t opcode, uint32_t value) {
    const Bytes u = callTo(adl, value, opcode);
    b.insert(b.end(), u.begin(), u.end());
  };
  // LD rr,Mmn with all 24 bits, in 16-bit mode by the .LIL suffix.
  const auto op24 = [&](Bytes& b, uint8_t opcode, uint32_t value) {
    if (!adl) b.push_back(0x5B);
    b.insert(b.end(), {opcode, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16)});
  };
  constexpr uint32_t kStart = 0x40, kCount = 0x2300, kFlip = 0x2280, kPadUnits = 48;
  // The pad's address, once the loop's length is known: its ops are made
  // twice, the second time with the address the first one found.
  uint32_t pad = 0x200;
  const uint8_t mask = uint8_t((1u << (2 + g() % 4)) - 1);
  const int ops = 2 + int(g() % 3);
  const bool flips = g() % 2 == 0;
  struct Op {
    int kind;  // 0: move between tables, 1: move into the pad, 2: search
    uint8_t instruction;
    uint8_t prefix;  // a mode suffix, 0 for none
    uint32_t from, to;
    uint32_t upper;  // of the three words, where they are 16-bit (else 0)
  };
  std::vector<Op> chosen;
  for (int i = 0; i < ops; ++i) {
    Op o{};
    o.kind = i == 0 ? 0 : int(g() % 3);
    const bool repeats = g() % 3 != 0, down = g() % 2 == 0;
    o.instruction = uint8_t((o.kind == 2 ? 0xA1 : 0xA0) | (repeats ? 0x10 : 0) | (down ? 0x08 : 0));
    if (g() % 3 == 0) o.prefix = adl ? 0x40 : (g() % 2 ? 0x5B : 0x49);
    const bool longWords = o.prefix ? !adl : adl != 0;
    if (!longWords) o.upper = uint32_t(1 + g() % 255) << 16;
    const uint32_t r = g() % 0x40;
    if (o.kind == 1) {
      o.from = 0x2200 + (down ? 0x40 : 0) + g() % 16;
      o.to = (down ? 40 : 0) + g() % 8;  // from the pad's start
    } else {
      o.from = 0x2040 + r;
      o.to = g() % 4 == 0 ? o.from + (down ? uint32_t(-1) : 1u) : 0x2140 + (g() % 0x40);
    }
    chosen.push_back(o);
  }
  Bytes code;
  std::vector<uint32_t> points;
  for (int build = 0; build < 2; ++build) {
    code = callTo(adl, kStart, 0xC3);
    code.resize(kStart, 0x00);
    points.clear();
    uint32_t firstBlock = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
      const Op& o = chosen[i];
      // LD A,(count); INC A; AND mask; LD (count),A once, then per op
      // LD BC,upper; LD A,(count); INC A; LD C,A; LD B,0; LD HL; LD DE;
      // the instruction.
      if (i == 0) {
        op(code, 0x3A, kCount);
        code.insert(code.end(), {0x3C, 0xE6, mask});
        op(code, 0x32, kCount);
      }
      op24(code, 0x01, o.upper);
      op(code, 0x3A, kCount);
      code.insert(code.end(), {0x3C, 0x4F, 0x06, 0x00});
      op24(code, 0x21, o.upper | o.from);
      op24(code, 0x11, o.upper | (o.kind == 1 ? pad + o.to : o.to));
      const uint32_t at = uint32_t(code.size());
      if (i == 0) firstBlock = at;
      points.push_back(at);
      if (o.prefix) code.push_back(o.prefix);
      code.insert(code.end(), {0xED, o.instruction});
      points.push_back(uint32_t(code.size()));
    }
    if (flips) {
      // LD HL,flip; LD A,(count); AND 1; OR L; LD L,A; LD DE,first + 1;
      // LD BC,1; LDI: the first block instruction's second unit from the
      // flip table, by the count's low bit.
      op(code, 0x21, kFlip);
      op(code, 0x3A, kCount);
      code.insert(code.end(), {0xE6, 0x01, 0xB5, 0x6F});
      op(code, 0x11, firstBlock + (chosen[0].prefix ? 2 : 1));
      op(code, 0x01, 1);
      code.insert(code.end(), {0xED, 0xA0});
    }
    pad = uint32_t(code.size());
    code.resize(pad + kPadUnits, 0x00);
    op(code, 0xC3, kStart);
  }
  code.resize(0x2000, 0x00);
  for (int i = 0; i < 0x200; ++i) code.push_back(uint8_t(g()));
  for (int i = 0; i < 0x80; ++i) code.push_back(g() % 2 ? 0x3C : 0x00);  // 2200h: NOP and INC A
  const uint8_t first = chosen[0].instruction;
  code.push_back(first & ~0x08);  // 2280h: the first instruction going up, then down
  code.push_back(first | 0x08);
  return {name, adl, 0x2F00, code, points};
}

void checkBlockMovesAgainstTheLiteralEngine() {
  std::mt19937 g(1956);
  for (uint32_t adl = 0; adl < 2; ++adl)
    for (int k = 0; k < 12; ++k) {
      const std::string name =
          std::string("block loop ") + std::to_string(k) + (adl ? " (long mode)" : " (16-bit mode)");
      const CallProgram p = blockMoveLoop(g, adl, name.c_str());
      // Every fourth program is stepped a few clocks at a time by a host
      // that stops the target; breakpoints at the block instructions and
      // after them for some runs.
      Driving driving;
      driving.stopped = k % 4 == 3;
      std::vector<uint32_t> runs(driving.stopped ? 200 : 40);
      for (auto& n : runs) {
        n = driving.stopped ? 1 + g() % 6 : 1 + g() % (g() % 3 == 0 ? 3000 : 200);
        std::vector<uint32_t> stops;
        if (g() % 2 == 0) stops.push_back(p.returnPoints[g() % p.returnPoints.size()]);
        driving.breakpoints.push_back(stops);
      }
      expectSameCalls(p, runs, {}, driving);
      if (::testing::Test::HasFatalFailure()) return;
    }
  // A long LDIR or LDDR with a breakpoint at it in alternate runs (and so
  // at every pass while it is set): segments of its passes recorded while
  // it is set end at every pass, and replay on into the next one (or move
  // the units of those ahead at once) while it is not, until a run sets it
  // again. The source runs over the top or the bottom of its word and wraps
  // (in 16-bit mode with the upper bytes of the words set); counts of 100
  // and of 9, a few passes more than one segment's. LD HL,from; LD DE,to;
  // LD BC,count; loop: LDIR or LDDR; LD HL; LD DE; LD BC; JP loop.
  static const char* const names[2][2] = {{"a long LDIR (16-bit mode)", "a long LDDR (16-bit mode)"},
                                          {"a long LDIR (long mode)", "a long LDDR (long mode)"}};
  for (uint32_t adl = 0; adl < 2; ++adl)
    for (const bool down : {false, true})
      for (const uint32_t count : {100u, 9u}) {
        const uint32_t upper = adl ? 0 : 0x5A0000, top = adl ? 0xFFFFFF : 0xFFFF;
        const uint32_t from = upper | (down ? 0x20 : top - 0x2F), to = upper | (down ? 0x21FF : 0x2100);
        Bytes setUp;
        for (const auto& [op, value] : {std::pair{0x21, from}, {0x11, to}, {0x01, upper | count}}) {
          if (!adl) setUp.push_back(0x5B);  // LD rr,Mmn with all 24 bits
          setUp.insert(setUp.end(), {uint8_t(op), uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16)});
        }
        Bytes code = setUp;
        const uint32_t loop = uint32_t(code.size());
        code.insert(code.end(), {0xED, uint8_t(down ? 0xB8 : 0xB0)});
        code.insert(code.end(), setUp.begin(), setUp.end());
        const Bytes back = callTo(adl, loop, 0xC3);
        code.insert(code.end(), back.begin(), back.end());
        code.resize(0x2000, 0x00);
        for (int i = 0; i < 0x100; ++i) code.push_back(uint8_t(g()));
        const CallProgram p{names[adl][down], adl, 0x2F00, code, {loop}};
        std::vector<uint32_t> runs(60);
        Driving driving;
        for (size_t i = 0; i < runs.size(); ++i) {
          runs[i] = 1 + g() % (g() % 3 == 0 ? 2000 : 300);
          driving.breakpoints.push_back(i % 2 ? std::vector<uint32_t>{loop} : std::vector<uint32_t>{});
        }
        expectSameCalls(p, runs, {}, driving);
        if (::testing::Test::HasFatalFailure()) return;
      }
}

// A loop that reads the clock counters of both model instances into a
// table every pass: what the replay hands the models at every clock (none
// at a retirement's) shows in the table, against the literal engine, in
// runs of every length. LD HL,2000h; loop: IN0 A,(10h); LD (HL),A; INC L;
// IN0 A,(14h); LD (HL),A; INC L; NOP; JR loop.
void checkModelClocksAgainstTheLiteralEngine() {
  std::mt19937 g(2024);
  Bytes code = {0x21, 0x00, 0x20, 0xED, 0x38, 0x10, 0x77, 0x2C, 0xED, 0x38, 0x14, 0x77, 0x2C, 0x00, 0x18, 0xF3};
  code.resize(0x2000, 0x00);
  const CallProgram p{"the model clocks", 0, 0x2F00, code, {}};
  std::vector<uint32_t> runs(80);
  for (auto& n : runs) n = 1 + g() % (g() % 3 == 0 ? 3000 : 200);
  expectSameCalls(p, runs, {});
}

}  // namespace

TEST_F(SegmentReplay, ModelClocksAgainstTheLiteralEngine) { checkModelClocksAgainstTheLiteralEngine(); }

TEST_F(SegmentReplay, CallsAndReturns) { checkCallsAndReturns(false); }
TEST_F(SegmentReplayWithoutModels, CallsAndReturns) { checkCallsAndReturns(false); }

TEST_F(SegmentReplay, InterruptsDuringCallsAndReturns) { checkCallsAndReturns(true); }
TEST_F(SegmentReplayWithoutModels, InterruptsDuringCallsAndReturns) { checkCallsAndReturns(true); }

TEST_F(SegmentReplay, BreakpointsWhereReturnsLand) { checkBreakpointsWhereReturnsLand(); }
TEST_F(SegmentReplayWithoutModels, BreakpointsWhereReturnsLand) { checkBreakpointsWhereReturnsLand(); }

TEST_F(SegmentReplay, SteppedCallsAndReturns) { checkSteppedCallsAndReturns(); }
TEST_F(SegmentReplayWithoutModels, SteppedCallsAndReturns) { checkSteppedCallsAndReturns(); }

TEST_F(SegmentReplay, LoopsOfEveryLengthInRunsOfClocks) { checkLoopsOfEveryLengthInRunsOfClocks(); }
TEST_F(SegmentReplayWithoutModels, LoopsOfEveryLengthInRunsOfClocks) { checkLoopsOfEveryLengthInRunsOfClocks(); }

TEST_F(SegmentReplay, RegisterLoopsReplayQuietly) { checkRegisterLoopsReplayQuietly(); }
TEST_F(SegmentReplayWithoutModels, RegisterLoopsReplayQuietly) { checkRegisterLoopsReplayQuietly(); }

TEST_F(SegmentReplay, LoopPushesOverItsOwnCode) { checkLoopPushesOverItsOwnCode(); }
TEST_F(SegmentReplayWithoutModels, LoopPushesOverItsOwnCode) { checkLoopPushesOverItsOwnCode(); }

TEST_F(SegmentReplay, HostRewritesTheLoopBetweenRuns) { checkHostRewritesTheLoopBetweenRuns(); }
TEST_F(SegmentReplayWithoutModels, HostRewritesTheLoopBetweenRuns) { checkHostRewritesTheLoopBetweenRuns(); }

TEST_F(SegmentReplay, HostRewritesStraightCodeBetweenRuns) { checkHostRewritesStraightCodeBetweenRuns(); }
TEST_F(SegmentReplayWithoutModels, HostRewritesStraightCodeBetweenRuns) { checkHostRewritesStraightCodeBetweenRuns(); }

TEST_F(SegmentReplay, LoopRewritesItsOwnNextInstruction) { checkLoopRewritesItsOwnNextInstruction(); }
TEST_F(SegmentReplayWithoutModels, LoopRewritesItsOwnNextInstruction) { checkLoopRewritesItsOwnNextInstruction(); }

TEST_F(SegmentReplay, BranchesDecidedByDataGoEitherWayFromTheSameStart) {
  checkBranchesDecidedByDataGoEitherWayFromTheSameStart();
}
TEST_F(SegmentReplayWithoutModels, BranchesDecidedByDataGoEitherWayFromTheSameStart) {
  checkBranchesDecidedByDataGoEitherWayFromTheSameStart();
}

TEST_F(SegmentReplay, DecisionsThatHoldForLongStretches) { checkDecisionsThatHoldForLongStretches(); }
TEST_F(SegmentReplayWithoutModels, DecisionsThatHoldForLongStretches) { checkDecisionsThatHoldForLongStretches(); }

TEST_F(SegmentReplay, RunsToHaltLikeTheLiteralEngine) { checkRunsToHaltLikeTheLiteralEngine(); }
TEST_F(SegmentReplayWithoutModels, RunsToHaltLikeTheLiteralEngine) { checkRunsToHaltLikeTheLiteralEngine(); }

TEST_F(SegmentReplay, RunLimitsStopWhereSteppingDoes) { checkRunLimitsLikeStepping(); }
TEST_F(SegmentReplayWithoutModels, RunLimitsStopWhereSteppingDoes) { checkRunLimitsLikeStepping(); }

TEST_F(SegmentReplay, BoundInstructionsAgainstTheLiteralEngine) { checkBoundInstructionsAgainstTheLiteralEngine(); }
TEST_F(SegmentReplayWithoutModels, BoundInstructionsAgainstTheLiteralEngine) {
  checkBoundInstructionsAgainstTheLiteralEngine();
}

TEST_F(SegmentReplay, StraightCodeInRunsOfClocks) { checkStraightCodeInRunsOfClocks(); }
TEST_F(SegmentReplayWithoutModels, StraightCodeInRunsOfClocks) { checkStraightCodeInRunsOfClocks(); }

TEST_F(SegmentReplay, StoresAheadInStraightCode) { checkStoresAheadInStraightCode(); }
TEST_F(SegmentReplayWithoutModels, StoresAheadInStraightCode) { checkStoresAheadInStraightCode(); }

TEST_F(SegmentReplay, BreakpointsInStraightCode) { checkBreakpointsInStraightCode(); }
TEST_F(SegmentReplayWithoutModels, BreakpointsInStraightCode) { checkBreakpointsInStraightCode(); }

TEST_F(SegmentReplay, BlockMovesAgainstTheLiteralEngine) { checkBlockMovesAgainstTheLiteralEngine(); }
TEST_F(SegmentReplayWithoutModels, BlockMovesAgainstTheLiteralEngine) { checkBlockMovesAgainstTheLiteralEngine(); }
