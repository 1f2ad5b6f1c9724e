// The engine's clock against its literal reference: the same programs run
// instruction by instruction on both must agree at every instruction
// boundary (and after runs of clocks) on every register (flags, latches and bus signals included),
// the pipeline's occupancy, the memory written and the cycle counter.
// Structured programs cover loops, calls, block moves, I/O, mode switches
// and interrupts; random programs drawn from the instruction families and
// plain random bytes cover the rest.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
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

// Everything a program starts from: code and data placed in memory, the
// registers that differ from their reset values, the interrupt requests.
struct RunSetup {
  std::vector<std::pair<uint32_t, Bytes>> memory;
  std::vector<std::pair<RegisterId, uint32_t>> registers;
  uint8_t requests = 0;  // source bits 0-7
  uint32_t cpu = 0;
  bool toggleRequests = false;  // runs below: requests on alternate runs only
};

// What the host can see at an instruction boundary.
struct Boundary {
  uint32_t storage[kRegisterCount];
  uint32_t cycles;
  uint32_t archPc;
  uint8_t flags;
  uint64_t memoryHash;
  std::string pipeline;
};

constexpr uint32_t kWatched = 0x4000;  // code, data and stack of the programs

uint64_t hashMemory() {
  uint64_t h = 1469598103934665603ull;
  const uint8_t* m = codeStorage();
  for (uint32_t i = 0; i < kWatched; i += 8) {
    uint64_t w;
    std::memcpy(&w, m + i, 8);
    h = (h ^ w) * 1099511628211ull;
  }
  return h;
}

// Breakpoints that every run carries, with pass counts so that some
// arrivals pass and a one-shot one: where a program has an instruction
// there, the run loops stop at it on every engine alike.
struct Stop {
  uint32_t address;
  int32_t passCount;
  uint32_t temporary;
};
constexpr Stop kStops[] = {{0x000A, 3, 0}, {0x0010, 0, 1}, {0x0044, 5, 0}, {0x0102, 1, 0}};

void setStops() {
  for (const Stop& b : kStops)
    while (breakpointAt(b.address)) cancelBreakpoint(b.address);
  for (const Stop& b : kStops) setBreakpoint(b.address, b.passCount, b.temporary);
}

void prepare(const RunSetup& setup) {
  cpuIndex = setup.cpu;
  initPortMap();
  forgetPeripheralInstances();
  // Two clocked model instances (ports 10h-17h, interrupt sources 0 and 1)
  // on every run: the programs' port reads see their clock counters.
  openPeripheral("Ttest", 0, nullptr);
  openPeripheral("Ttest", 1, nullptr);
  setStops();
  std::memset(codeStorage(), 0, 0x1000000);
  std::memset(interruptBytes, 0, sizeof interruptBytes);
  engine.interruptDelay = 0;
  engine.skipPeripheralClock = 0;
  resetTarget();
  for (const auto& m : setup.memory) writeMemory(m.first, m.second.data(), uint32_t(m.second.size()));
  for (const auto& r : setup.registers) writeRegister(r.first, r.second);
  interruptBytes[8] = setup.requests;
  for (int i = 0; i < 6; ++i) interruptBytes[i] = 0xFF;
  runState = 0;
}

// The engines: the literal reference, the clock-by-clock engine alone, and
// the clock-by-clock engine replaying its recorded segments (the default).
enum class Engine { Literal, Clocked, Memoised };

Boundary observe() {
  Boundary b;
  std::memcpy(b.storage, registerStorage, sizeof b.storage);
  b.cycles = cycleCounter;
  b.archPc = engine.archPc;
  b.flags = engine.boundaryFlags;
  b.memoryHash = hashMemory();
  b.pipeline = pipelineText();
  return b;
}

std::vector<Boundary> run(const RunSetup& setup, bool literal, int steps, std::vector<uint8_t>* finalMemory,
                          Engine mode = Engine::Memoised) {
  prepare(setup);
  setLiteralEngine(literal);
  setSegmentMemo(mode == Engine::Memoised);
  std::vector<Boundary> out;
  out.reserve(size_t(steps) + 3);
  // Instruction by instruction (the run state 0 of a stepping debugger),
  // then in runs of clocks as a running host makes them.
  for (int i = 0; i < steps + 3; ++i) {
    if (i < steps) {
      stepInto(1);
    } else {
      runState = 1;
      stepInto(997);
    }
    Boundary b;
    std::memcpy(b.storage, registerStorage, sizeof b.storage);
    b.cycles = cycleCounter;
    b.archPc = engine.archPc;
    b.flags = engine.boundaryFlags;
    b.memoryHash = hashMemory();
    b.pipeline = pipelineText();
    out.push_back(std::move(b));
  }
  setLiteralEngine(false);
  setSegmentMemo(true);
  if (finalMemory) finalMemory->assign(codeStorage(), codeStorage() + 0x1000000);
  return out;
}

// Runs of clocks of the given lengths with the run state of a running host
// (they stop anywhere, inside instructions too), observed after each.
std::vector<Boundary> runInRuns(const RunSetup& setup, Engine mode, const std::vector<uint32_t>& runs) {
  prepare(setup);
  setLiteralEngine(mode == Engine::Literal);
  setSegmentMemo(mode == Engine::Memoised);
  std::vector<Boundary> out;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (setup.toggleRequests) interruptBytes[8] = (i & 1) ? setup.requests : 0;
    runState = 1;
    stepInto(runs[i]);
    out.push_back(observe());
  }
  setLiteralEngine(false);
  setSegmentMemo(true);
  return out;
}

void expectSameBoundaries(const std::vector<Boundary>& want, const std::vector<Boundary>& got,
                          const std::string& name) {
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Boundary& w = want[i];
    const Boundary& g = got[i];
    SCOPED_TRACE(name + ", stop " + std::to_string(i) + " at " + std::to_string(w.archPc));
    ASSERT_EQ(g.cycles, w.cycles);
    ASSERT_EQ(g.archPc, w.archPc);
    ASSERT_EQ(g.flags, w.flags);
    for (int r = 1; r < kRegisterCount; ++r) ASSERT_EQ(g.storage[r], w.storage[r]) << registerTable[r].name;
    ASSERT_EQ(g.pipeline, w.pipeline);
    ASSERT_EQ(g.memoryHash, w.memoryHash);
  }
}

// The literal engine against the clock-by-clock engine with and without
// its recorded segments, in runs of clocks of random lengths.
void expectSameInRuns(const RunSetup& setup, std::mt19937& g, int count, const std::string& name) {
  std::vector<uint32_t> runs(static_cast<size_t>(count));
  for (auto& n : runs) n = 1 + g() % (g() % 4 == 0 ? 400 : 40);
  const std::vector<Boundary> want = runInRuns(setup, Engine::Literal, runs);
  expectSameBoundaries(want, runInRuns(setup, Engine::Clocked, runs), name + " (clocked)");
  expectSameBoundaries(want, runInRuns(setup, Engine::Memoised, runs), name + " (memoised)");
}

// Runs the program on both engines and reports the first disagreement;
// with wholeMemory the final 16 MB are compared too.
void expectSameRun(const RunSetup& setup, int steps, const std::string& name, bool wholeMemory = false) {
  std::vector<uint8_t> literalMemory, fastMemory;
  const std::vector<Boundary> want = run(setup, true, steps, wholeMemory ? &literalMemory : nullptr);
  const std::vector<Boundary> got = run(setup, false, steps, wholeMemory ? &fastMemory : nullptr);
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Boundary& w = want[i];
    const Boundary& g = got[i];
    SCOPED_TRACE(name + ", boundary " + std::to_string(i) + " at " + std::to_string(w.archPc));
    ASSERT_EQ(g.cycles, w.cycles);
    ASSERT_EQ(g.archPc, w.archPc);
    ASSERT_EQ(g.flags, w.flags);
    for (int r = 1; r < kRegisterCount; ++r) ASSERT_EQ(g.storage[r], w.storage[r]) << registerTable[r].name;
    ASSERT_EQ(g.pipeline, w.pipeline);
    ASSERT_EQ(g.memoryHash, w.memoryHash);
  }
  ASSERT_TRUE(literalMemory == fastMemory) << name << ": memory outside the watched area differs";
}

struct Differential : ::testing::Test {
  void SetUp() override {
    allocateMemory();
    setClockTrace(false);
    setPeripheralFolder(VELMORA_SIM_TEST_MODELS);
  }
  void TearDown() override {
    unloadPeripherals();
    for (const Stop& b : kStops)
      while (breakpointAt(b.address)) cancelBreakpoint(b.address);
    setLiteralEngine(false);
    cpuIndex = 0;
    initPortMap();
    std::memset(interruptBytes, 0, sizeof interruptBytes);
  }
};

// Registers every program starts from: pointers into the data area, a stack
// below the watched end, a vector table for interrupts.
std::vector<std::pair<RegisterId, uint32_t>> baseRegisters(uint32_t adl) {
  return {{ADL, adl},   {SPL, 0x3F00}, {SPS, 0x3E00}, {HL, 0x2000}, {DE, 0x2800}, {BC, 0x0005},
          {IX, 0x2100}, {IY, 0x2200},  {A, 0x12},     {I, 0x0030},  {MBASE, 0}};
}

}  // namespace

TEST_F(Differential, StructuredPrograms) {
  struct Program {
    const char* name;
    uint32_t adl;
    Bytes code;
    std::vector<std::pair<uint32_t, Bytes>> extra;
    uint8_t requests;
    int steps;
  };
  const Program programs[] = {
      {"load and arithmetic loop",
       1,
       {0x21, 0x00, 0x10, 0x00, 0x11, 0x00, 0x20, 0x00, 0x06, 0x00, 0x7E,
        0x80, 0x12, 0x23, 0x13, 0x3C, 0x10, 0xF8, 0xC3, 0x00, 0x00, 0x00},
       {},
       0,
       1500},
      {"loops, call, block move and ports",
       1,
       {0x31, 0x00, 0x00, 0x01, 0x21, 0x00, 0x20, 0x00, 0x06, 0x20, 0x3E, 0x01, 0x77, 0x23, 0x87, 0x10, 0xFB,
        0x21, 0x00, 0x20, 0x00, 0x11, 0x00, 0x30, 0x00, 0x01, 0x20, 0x00, 0x00, 0xED, 0xB0, 0xCD, 0x40, 0x00,
        0x00, 0xED, 0x39, 0x10, 0x3E, 0x5A, 0xED, 0x39, 0x11, 0xED, 0x00, 0x11, 0x0E, 0x10, 0xED, 0x78, 0x76},
       {{0x40, {0x21, 0x00, 0x30, 0x00, 0xAF, 0x06, 0x20, 0x86, 0x23, 0x10, 0xFC, 0x32, 0x00, 0x40, 0x00, 0xC9}}},
       0,
       400},
      {"short-mode calls, returns and pushes",
       0,
       {0xCD, 0x10, 0x00, 0xC5, 0xD5, 0xE1, 0xC1, 0xDD, 0xE5, 0xFD, 0xE1, 0xE3, 0xE3, 0x18, 0xF1},
       {{0x10, {0x3E, 0x07, 0xC6, 0x09, 0x27, 0xC8, 0xC9}}},
       0,
       600},
      {"mixed-mode calls and returns",
       1,
       {0x49, 0xCD, 0x10, 0x00, 0x5B, 0xCD, 0x20, 0x00, 0x00, 0x52, 0xC3, 0x00, 0x00},
       {{0x10, {0x3C, 0x49, 0xC9}}, {0x20, {0x04, 0x5B, 0xC9}}},
       0,
       400},
      {"block moves, compares and block I/O",
       1,
       {0x01, 0x10, 0x00, 0x00, 0xED, 0xB0, 0x01, 0x08, 0x00, 0x00, 0xED, 0xB8, 0x3E, 0x00,
        0x01, 0x20, 0x00, 0x00, 0xED, 0xB1, 0x06, 0x04, 0x0E, 0x10, 0xED, 0xB3, 0x06, 0x03,
        0xED, 0xB2, 0xED, 0xA3, 0xED, 0xAA, 0xED, 0x93, 0xED, 0x82, 0xC3, 0x00, 0x00, 0x00},
       {{0x2000, Bytes(64, 0x5A)}},
       0,
       800},
      {"interrupts while running",
       1,
       {0xED, 0x5E, 0xFB, 0x00, 0x3C, 0x00, 0x18, 0xFC},
       {{0x3000, {0x00, 0x05, 0x00}}, {0x3002, {0x00, 0x05, 0x00}}, {0x500, {0x04, 0xFB, 0xED, 0x4D}}},
       0x01,
       300},
      {"halt, multiply and digit rotates",
       0,
       {0xED, 0x4C, 0xED, 0x5C, 0xED, 0x6F, 0xED, 0x67, 0xED, 0x44, 0xDD, 0x34,
        0x02, 0xFD, 0xCB, 0x01, 0x06, 0xED, 0x54, 0xED, 0x65, 0x10, 0x76, 0x76},
       {},
       0,
       200},
  };
  for (const Program& p : programs) {
    RunSetup s;
    s.registers = baseRegisters(p.adl);
    s.memory.push_back({0, p.code});
    for (const auto& e : p.extra) s.memory.push_back(e);
    s.requests = p.requests;
    expectSameRun(s, p.steps, p.name, true);
  }
}

namespace {

// One instruction of a family with random operands.
Bytes randomInstruction(std::mt19937& g, uint32_t here) {
  auto byte = [&] { return uint8_t(g()); };
  auto reg = [&] {
    uint8_t r = uint8_t(g() % 7);
    return uint8_t(r == 6 ? 7 : r);
  };
  auto small = [&] { return uint8_t(g() % 6); };
  auto dataAddress = [&](Bytes b) {
    uint32_t a = 0x2000 + g() % 0x1000;
    b.push_back(uint8_t(a));
    b.push_back(uint8_t(a >> 8));
    b.push_back(0);
    return b;
  };
  switch (g() % 32) {
    case 0: return {uint8_t(0x06 | reg() << 3), byte()};                                   // LD r,n
    case 1: return {uint8_t(0x40 | reg() << 3 | reg())};                                   // LD r,r
    case 2: return {uint8_t(0x80 | (g() % 8) << 3 | reg())};                               // ALU A,r
    case 3: return {uint8_t(0xC6 | (g() % 8) << 3), byte()};                               // ALU A,n
    case 4: return {uint8_t(0x04 | reg() << 3 | (g() % 2))};                               // INC/DEC r
    case 5: return {uint8_t(0x03 | (g() % 8) << 3)};                                       // INC/DEC rr
    case 6: return dataAddress({uint8_t(0x01 | (g() % 3) << 4)});                          // LD rr,Mmn
    case 7: return {uint8_t(0x46 | reg() << 3)};                                           // LD r,(HL)
    case 8: return {uint8_t(0x70 | reg())};                                                // LD (HL),r
    case 9: return {uint8_t(g() % 2 ? 0xDD : 0xFD), uint8_t(0x46 | reg() << 3), small()};  // LD r,(IX+d)
    case 10: return {uint8_t(g() % 2 ? 0xDD : 0xFD), uint8_t(0x70 | reg()), small()};      // LD (IX+d),r
    case 11: return {uint8_t(0xC5 | (g() % 4) << 4)};                                      // PUSH qq
    case 12: return {uint8_t(0xC1 | (g() % 4) << 4)};                                      // POP qq
    case 13: return {uint8_t(0x18 | (g() % 5) << 3), uint8_t(g() % 5)};                    // JR, JR cc, DJNZ (10h)
    case 14: return {0x10, uint8_t(g() % 4)};                                              // DJNZ forward
    case 15: {                                                                             // CALL to the next one
      uint32_t next = here + 4;
      return {0xCD, uint8_t(next), uint8_t(next >> 8), uint8_t(next >> 16)};
    }
    case 16: return {uint8_t(0xC0 | (g() % 8) << 3)};                             // RET cc
    case 17: return {0xED, uint8_t(0xA0 | (g() % 4) << 3 | (g() % 4))};           // block op
    case 18: return {0xD3, byte()};                                               // OUT (n),A
    case 19: return {0xDB, byte()};                                               // IN A,(n)
    case 20: return {0xED, uint8_t(0x01 | reg() << 3), uint8_t(0x10 + g() % 6)};  // OUT0 (n),r
    case 21: return {0xED, uint8_t(0x00 | reg() << 3), uint8_t(0x10 + g() % 6)};  // IN0 r,(n)
    case 22: {                                                                    // suffixed
      const uint8_t suffix[] = {0x40, 0x49, 0x52, 0x5B};
      Bytes b{suffix[g() % 4]};
      Bytes rest = randomInstruction(g, here + 1);
      b.insert(b.end(), rest.begin(), rest.end());
      return b;
    }
    case 23: {  // jump to the next instruction, switching mode
      uint32_t next = here + 5;
      return {uint8_t(g() % 2 ? 0x5B : 0x40), 0xC3, uint8_t(next), uint8_t(next >> 8), uint8_t(next >> 16)};
    }
    case 24: return {uint8_t(0x07 | (g() % 8) << 3)};                         // rotates, DAA, CPL, SCF, CCF
    case 25: return {0xCB, byte()};                                           // rotates and bits
    case 26: return {uint8_t(g() % 2 ? 0xDD : 0xFD), 0xCB, small(), byte()};  // indexed bits
    case 27: return {0xED, uint8_t(0x4C | (g() % 4) << 4)};                   // MLT
    case 28: {
      const uint8_t misc[] = {0x44, 0x67, 0x6F, 0x57, 0x5F, 0x47, 0x4F, 0x7D, 0x6D};
      return {0xED, misc[g() % 9]};
    }
    case 29: {
      const uint8_t misc[] = {0x08, 0xD9, 0xEB, 0xE3, 0xF3, 0xFB, 0xF9};
      return {misc[g() % 7]};
    }
    case 30: return {uint8_t(g() % 2 ? 0xDD : 0xFD), uint8_t(0x34 | (g() % 2)), small()};  // INC/DEC (IX+d)
    default: return {0xED, uint8_t(0x32 | (g() % 2) << 4 | (g() % 2) << 5), small()};      // LEA/PEA family
  }
}

}  // namespace

TEST_F(Differential, RandomProgramsOfTheInstructionFamilies) {
  std::mt19937 g(20261217);
  for (int program = 0; program < 120; ++program) {
    Bytes code;
    while (code.size() < 0x300) {
      Bytes i = randomInstruction(g, uint32_t(code.size()));
      code.insert(code.end(), i.begin(), i.end());
    }
    code.insert(code.end(), {0xC3, 0x00, 0x00, 0x00});
    RunSetup s;
    s.registers = baseRegisters(g() % 2);
    s.memory.push_back({0, code});
    Bytes data(0x1000);
    for (auto& b : data) b = uint8_t(g());
    s.memory.push_back({0x2000, data});
    // A vector table in the data area; some programs get a pending request.
    s.memory.push_back({0x3000, {0x40, 0x00, 0x00, 0x40, 0x00, 0x00}});
    s.requests = (program % 3 == 0) ? 0x01 : 0;
    s.registers.push_back({IEF1, uint32_t(program % 2)});
    expectSameRun(s, 250, "random program " + std::to_string(program));
  }
}

TEST_F(Differential, RandomBytes) {
  std::mt19937 g(7);
  for (int program = 0; program < 60; ++program) {
    Bytes code(0x400);
    for (auto& b : code) b = uint8_t(g());
    RunSetup s;
    s.registers = baseRegisters(g() % 2);
    s.memory.push_back({0, code});
    expectSameRun(s, 200, "random bytes " + std::to_string(program));
  }
}

namespace {
// The structured programs' code in one place for the runs below.
RunSetup loopSetup(uint32_t adl, Bytes code, std::vector<std::pair<uint32_t, Bytes>> extra, uint8_t requests) {
  RunSetup s;
  s.registers = baseRegisters(adl);
  s.memory.push_back({0, std::move(code)});
  for (auto& e : extra) s.memory.push_back(std::move(e));
  s.requests = requests;
  return s;
}
}  // namespace

TEST_F(Differential, EnginesInRunsOfClocks) {
  std::mt19937 g(31);
  expectSameInRuns(loopSetup(1, {0x21, 0x00, 0x10, 0x00, 0x11, 0x00, 0x20, 0x00, 0x06, 0x00, 0x7E,
                                 0x80, 0x12, 0x23, 0x13, 0x3C, 0x10, 0xF8, 0xC3, 0x00, 0x00, 0x00},
                             {}, 0),
                   g, 300, "load and arithmetic loop");
  expectSameInRuns(
      loopSetup(0, {0xCD, 0x10, 0x00, 0xC5, 0xD5, 0xE1, 0xC1, 0xDD, 0xE5, 0xFD, 0xE1, 0xE3, 0xE3, 0x18, 0xF1},
                {{0x10, {0x3E, 0x07, 0xC6, 0x09, 0x27, 0xC8, 0xC9}}}, 0),
      g, 300, "short-mode calls, returns and pushes");
  expectSameInRuns(loopSetup(1, {0x01, 0x10, 0x00, 0x00, 0xED, 0xB0, 0x01, 0x08, 0x00, 0x00, 0xED, 0xB8, 0x3E, 0x00,
                                 0x01, 0x20, 0x00, 0x00, 0xED, 0xB1, 0x06, 0x04, 0x0E, 0x10, 0xED, 0xB3, 0x06, 0x03,
                                 0xED, 0xB2, 0xED, 0xA3, 0xED, 0xAA, 0xED, 0x93, 0xED, 0x82, 0xC3, 0x00, 0x00, 0x00},
                             {{0x2000, Bytes(64, 0x5A)}}, 0),
                   g, 300, "block moves, compares and block I/O");
  expectSameInRuns(
      loopSetup(1, {0xED, 0x5E, 0xFB, 0x00, 0x3C, 0x00, 0x18, 0xFC},
                {{0x3000, {0x00, 0x05, 0x00}}, {0x3002, {0x00, 0x05, 0x00}}, {0x500, {0x04, 0xFB, 0xED, 0x4D}}}, 0x01),
      g, 300, "interrupts while running");
  // A loop whose data changes the course of its instructions: a conditional
  // jump taken on alternate passes, a conditional return, and code that
  // rewrites an immediate of its own loop.
  expectSameInRuns(loopSetup(1,
                             {0x3E, 0x00, 0x3C, 0xCB, 0x47, 0x28, 0x02, 0x00, 0x00, 0xCD, 0x20, 0x00, 0x00, 0x32, 0x03,
                              0x00, 0x00, 0x18, 0xEF},
                             {{0x20, {0xE6, 0x03, 0xC8, 0x04, 0xC9}}}, 0),
                   g, 400, "data-dependent loop");
  // Interrupts enabled inside a loop while a request comes and goes
  // between runs (as a peripheral raises and drops it).
  {
    RunSetup s = loopSetup(1, {0xED, 0x5E, 0xFB, 0x00, 0x00, 0x3C, 0x00, 0xF3, 0x0C, 0x18, 0xF7},
                           {{0x3000, {0x00, 0x05, 0x00}}, {0x500, {0x04, 0xED, 0x4D}}}, 0x01);
    s.toggleRequests = true;
    expectSameInRuns(s, g, 400, "requests that come and go");
  }
  for (int program = 0; program < 40; ++program) {
    Bytes code;
    while (code.size() < 0x100) {
      Bytes i = randomInstruction(g, uint32_t(code.size()));
      code.insert(code.end(), i.begin(), i.end());
    }
    code.insert(code.end(), {0xC3, 0x00, 0x00, 0x00});
    Bytes data(0x1000);
    for (auto& b : data) b = uint8_t(g());
    RunSetup s = loopSetup(g() % 2, code, {{0x2000, data}, {0x3000, {0x40, 0x00, 0x00, 0x40, 0x00, 0x00}}},
                           (program % 3 == 0) ? 0x01 : 0);
    s.registers.push_back({IEF1, uint32_t(program % 2)});
    expectSameInRuns(s, g, 120, "random program " + std::to_string(program));
  }
}
