// The engine clock by clock: boundaries and counted clocks, HALT, interrupt
// acceptance and entry, and a frozen per-clock trace of a short program.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core.h"
#include "engine.h"
#include "memory.h"
#include "observe.h"
#include "registers.h"

using namespace vexa;

namespace {

struct Engine : ::testing::Test {
  void SetUp() override {
    cpuIndex = 0;
    allocateMemory();
    initPortMap();
    resetTarget();
    runState = 0;
    setClockTrace(false);
  }
  void TearDown() override { setClockTrace(false); }
  void put(uint32_t address, const std::vector<uint8_t>& bytes) {
    writeMemory(address, bytes.data(), uint32_t(bytes.size()));
  }
  std::vector<uint8_t> get(uint32_t address, uint32_t n) {
    std::vector<uint8_t> out(n);
    readMemory(0x80000000u | address, out.data(), n);
    return out;
  }
  // Runs instructions one at a time, as stepinto_target does.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) stepInto(1);
  }
};

}  // namespace

TEST_F(Engine, NopCountsThreeClocksThenReturnsAtTheBoundary) {
  for (int call = 1; call <= 3; ++call) {
    clockOnce();
    EXPECT_EQ(cycleCounter, uint32_t(call));
    EXPECT_EQ(engine.boundaryFlags, 0);
  }
  clockOnce();
  EXPECT_EQ(engine.boundaryFlags, 1);
  EXPECT_EQ(engine.archPc, 1u);
  EXPECT_EQ(cycleCounter, 3u);
}

TEST_F(Engine, HaltCostsTwoCountedClocksPerThreeCalls) {
  put(0, {0x76});
  for (int pass = 1; pass <= 3; ++pass) {
    engine.boundaryFlags = 0;
    clockOnce();
    clockOnce();
    EXPECT_EQ(engine.boundaryFlags, 0);
    clockOnce();
    EXPECT_EQ(engine.boundaryFlags, 1);
    EXPECT_EQ(engine.archPc, 0u);
    EXPECT_EQ(cycleCounter, uint32_t(2 * pass));
  }
}

TEST_F(Engine, EiThenHaltTakesThePendingInterruptAtTheHalt) {
  writeRegister(ADL, 1);
  writeRegister(SPL, 0x8000);
  writeRegister(I, 0x12);
  put(0, {0xFB, 0x76});       // EI; HALT
  put(0x1218, {0x00, 0x05});  // vector of source 12
  interruptBytes[9] = 0x10;   // source 12 requests
  step();                     // EI: the delay keeps the interrupt off
  EXPECT_EQ(engine.archPc, 1u);
  EXPECT_EQ(readRegister(IEF1), 1u);
  step();  // HALT's first pass ends with the interrupt entry
  EXPECT_EQ(engine.archPc, 0x500u);
  EXPECT_EQ(readRegister(IEF1), 0u);
  EXPECT_EQ(readRegister(SPL), 0x7FFDu);
  EXPECT_EQ(get(0x7FFD, 3), (std::vector<uint8_t>{0x01, 0x00, 0x00}));
}

TEST_F(Engine, DiThenHaltNeverTakesAnInterrupt) {
  put(0, {0xF3, 0x76});
  interruptBytes[8] = 1;
  step(20);
  EXPECT_EQ(engine.archPc, 1u);
}

TEST_F(Engine, InterruptEntryByMode) {
  struct Case {
    uint32_t madl, adl;
    std::vector<uint8_t> stack;
    uint32_t spl, sps, cost, pc;
  };
  const Case cases[] = {
      {1, 1, {0x03, 0x56, 0x34, 0x12}, 0x7FFC, 0x6000, 4, 0x0ABCDE},
      {1, 0, {0x02, 0x56, 0x34}, 0x7FFD, 0x6000, 3, 0x0ABCDE},
      {0, 1, {0x56, 0x34, 0x12}, 0x7FFD, 0x6000, 3, 0x0ABCDE},
      {0, 0, {0x56, 0x34}, 0x8000, 0x5FFE, 2, 0x77BCDE},
  };
  for (const Case& c : cases) {
    resetTarget();
    writeRegister(MADL, c.madl);
    writeRegister(ADL, c.adl);
    writeRegister(SPL, 0x8000);
    writeRegister(SPS, 0x6000);
    writeRegister(MBASE, 0x01);
    writeRegister(PC, 0x770000);
    engine.archPc = 0x123456;
    uint32_t before = cycleCounter;
    enterInterrupt(0x0ABCDE);
    SCOPED_TRACE(testing::Message() << "MADL " << c.madl << " ADL " << c.adl);
    EXPECT_EQ(readRegister(SPL), c.spl);
    EXPECT_EQ(readRegister(SPS), c.sps);
    // The 16-bit stack lies in page 0, where its pops read it, whatever MBASE.
    uint32_t at = c.madl || c.adl ? c.spl : c.sps;
    EXPECT_EQ(get(at, uint32_t(c.stack.size())), c.stack);
    EXPECT_EQ(cycleCounter - before, c.cost);
    EXPECT_EQ(readRegister(PC), c.pc);
    EXPECT_EQ(engine.archPc, c.pc);
    if (c.madl) {
      EXPECT_EQ(readRegister(ADL), 1u);
    }
  }
}

TEST_F(Engine, VectorReadAndPriorities) {
  cpuIndex = 2;
  initPortMap();
  writeRegister(ADL, 1);
  writeRegister(SPL, 0x8000);
  writeRegister(I, 0x0001);
  writeRegister(IEF1, 1);
  put(0x170, {0x11, 0x22, 0x33, 0x44});  // source 12: 4 units at D#000170
  interruptBytes[9] = 0x10;
  acceptInterrupt();
  EXPECT_EQ(readRegister(PC), 0x332211u);

  // Sources 3 and 20 pending; only 20 has high priority.
  put(0x100 + 0x40 + 4 * 3, {0x03, 0, 0, 0});
  put(0x100 + 0x40 + 4 * 20, {0x20, 0, 0, 0});
  std::memset(interruptBytes, 0, sizeof interruptBytes);
  interruptBytes[8] = 0x08;
  interruptBytes[10] = 0x10;
  interruptBytes[2] = 0x10;
  acceptInterrupt();
  EXPECT_EQ(readRegister(PC), 0x20u);
  interruptBytes[2] = 0;
  acceptInterrupt();
  EXPECT_EQ(readRegister(PC), 0x03u);
  // Other CPUs ignore priorities and read 2-unit vectors.
  cpuIndex = 0;
  writeRegister(I, 0x12);
  put(0x1206, {0x34, 0x12});
  interruptBytes[2] = 0x10;
  acceptInterrupt();
  EXPECT_EQ(readRegister(PC), 0x1234u);
}

TEST_F(Engine, IllegalInstructionTrapsToZero) {
  writeRegister(ADL, 1);
  writeRegister(SPL, 0x8000);
  writeRegister(IEF1, 1);
  put(0, {0x00, 0x00, 0xED, 0xFF});
  writeRegister(PC, 2);
  redirectToPC();
  std::vector<std::string> seen;
  static std::vector<std::string>* sink;
  sink = &seen;
  statusCallback = [](const char* t) { sink->push_back(t); };
  step();
  statusCallback = nullptr;
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Illegal Instruction");
  EXPECT_EQ(engine.archPc, 0u);
  EXPECT_EQ(readRegister(IEF1), 1u);
  EXPECT_EQ(get(0x7FFD, 3), (std::vector<uint8_t>{0x02, 0x00, 0x00}));
}

// A handful of instructions (loads, arithmetic, a memory access, a jump)
// with the engine's per-clock trace frozen as a golden file.
TEST_F(Engine, TraceOfAShortProgramIsStable) {
  writeRegister(ADL, 1);
  put(0, {0x3E, 0x05,              // LD A,5
          0x21, 0x00, 0x10, 0x00,  // LD HL,001000h
          0x86,                    // ADD A,(HL)
          0x77,                    // LD (HL),A
          0x3D,                    // DEC A
          0x18, 0xF7});            // JR 2 (back to LD HL)
  put(0x1000, {0x02});
  setClockTrace(true);
  step(8);
  std::string trace = takeClockTrace();
  std::string path = std::string(VELMORA_TEST_DATA) + "/tests/golden/trace_short_program.txt";
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing " << path << "; trace was:\n" << trace;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(trace, golden.str());
  EXPECT_EQ(readRegister(A), 0x0Du);
}

TEST_F(Engine, StepOverAndStepOutFollowCallsAndReturns) {
  writeRegister(ADL, 1);
  writeRegister(SPL, 0x8000);
  put(0, {0xCD, 0x10, 0x00, 0x00,  // CALL 10h
          0x3E, 0x01});            // LD A,1
  put(0x10, {0x00, 0x00, 0xC9});   // NOP; NOP; RET
  runState = 1;                    // as the command thread sets it
  EXPECT_EQ(stepOver(), 1);
  EXPECT_EQ(engine.archPc, 4u);  // the whole call ran
  EXPECT_EQ(readRegister(SPL), 0x8000u);

  resetTarget();
  writeRegister(ADL, 1);
  writeRegister(SPL, 0x8000);
  runState = 0;
  step();  // into the call
  EXPECT_EQ(engine.archPc, 0x10u);
  stepOut();
  EXPECT_EQ(engine.archPc, 4u);
  EXPECT_EQ(runState.load(), 0u);
  EXPECT_TRUE(isCallAt(0));
  EXPECT_TRUE(isReturnAt(0x12));
  EXPECT_FALSE(isReturnAt(0x10));

  // A 16-bit call across the end of its page returns to the start of that
  // page, where the step over ends (a breakpoint one instruction on ends a
  // step that missed it).
  resetTarget();
  writeRegister(MBASE, 0x12);
  writeRegister(SPS, 0x8000);
  writeRegister(PC, 0x12FFFE);
  redirectToPC();
  put(0x12FFFE, {0xCD, 0x00});  // CALL 1000h, its last byte at 120000h
  put(0x120000, {0x10, 0x00});  // ... NOP
  put(0x121000, {0xC9});        // RET
  setBreakpoint(0x120002, 0, 0);
  runState = 1;
  EXPECT_TRUE(isCallAt(0x12FFFE));
  EXPECT_EQ(stepOver(), 1);
  EXPECT_EQ(engine.archPc, 0x120001u);
  cancelBreakpoint(0x120002);
}

TEST_F(Engine, RunToAddressStopsThere) {
  put(0, {0x00, 0x00, 0x00, 0x00, 0x18, 0xFA});  // NOPs and a jump back
  runState = 1;                                  // as the command thread sets it
  runToAddress("C#000003");
  EXPECT_EQ(engine.archPc, 3u);
  EXPECT_EQ(runState.load(), 0u);
  // Without the run state set it executes one instruction.
  runToAddress("C#000000");
  EXPECT_EQ(engine.archPc, 4u);
}
