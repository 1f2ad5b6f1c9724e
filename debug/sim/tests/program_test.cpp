// Instructions and whole programs executed through the exports: the code is
// placed with set_mau_target, the registers set with set_register_target,
// and the run made with stepinto_target and resume_target.
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "sim_library.h"

namespace {

struct SimRun : ::testing::Test {
  SimLibrary sim{"vexasim.so"};
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    sim.set_stat_callback(nullptr);
    sim.init_target("VexaR17", "20");
    sim.reset_target();
  }
  // Reset, place code at 0 and set the mode.
  void load(const std::vector<uint8_t>& code, uint32_t adl = 1) {
    sim.reset_target();
    sim.put(0, code);
    sim.set_register_target(0, kADL, adl);
  }
  void step(unsigned n = 1) {
    for (unsigned i = 0; i < n; ++i) sim.stepinto_target(1);
  }
  uint32_t flags() { return sim.reg(kF); }
};

constexpr uint32_t kS = 0x80, kZ = 0x40, kHC = 0x10, kV = 0x04, kN = 0x02, kCF = 0x01;

}  // namespace

TEST_F(SimRun, NopAfterResetTakesThreeClocks) {
  load({0x00, 0x00}, 0);
  EXPECT_EQ(sim.stepinto_target(5), 1);  // run state 0: exactly one instruction
  EXPECT_EQ(sim.cycles(), 3u);
  EXPECT_EQ(sim.reg(kPC), 1u);
  EXPECT_EQ(sim.stepinto_target(0), 0);
  EXPECT_EQ(sim.reg(kPC), 1u);
  uint32_t status = 9;
  sim.get_status_target(&status);
  EXPECT_EQ(status, 0u);
}

TEST_F(SimRun, HaltRepeatsAtItsOwnAddress) {
  load({0x76});
  step();
  EXPECT_EQ(sim.reg(kPC), 0u);
  uint32_t first = sim.cycles();
  step(10);
  EXPECT_EQ(sim.reg(kPC), 0u);
  EXPECT_EQ(sim.cycles() - first, 20u);  // two counted clocks per pass
}

TEST_F(SimRun, ShortModePcWrapsInItsLow16Bits) {
  load({}, 0);
  sim.put(0x12FFFF, {0x00});
  sim.put(0x120000, {0x3E, 0x05});  // LD A,5
  sim.put(0x130000, {0x3E, 0x07});  // LD A,7
  sim.set_register_target(0, kPC, 0x12FFFF);
  step();
  EXPECT_EQ(sim.reg(kPC), 0x120000u);
  step();
  EXPECT_EQ(sim.reg(kA), 5u);
  EXPECT_EQ(sim.reg(kPC), 0x120002u);
}

TEST_F(SimRun, AccumulatorAndFlagInstructions) {
  struct Case {
    std::vector<uint8_t> code;
    uint32_t a, f, wantA, wantF;
  };
  const Case cases[] = {
      {{0xED, 0x44}, 0x80, 0, 0x80, kS | kV | kN | kCF},   // NEG
      {{0xED, 0x44}, 0x00, 0, 0x00, kZ | kN},              // NEG of 0
      {{0x27}, 0x9A, 0, 0x00, kZ | kHC | kV | kCF},        // DAA
      {{0x2F}, 0x5A, 0, 0xA5, kHC | kN},                   // CPL
      {{0x37}, 0x00, kHC | kN, 0x00, kCF},                 // SCF
      {{0x3F}, 0x00, kCF, 0x00, kHC},                      // CCF
      {{0xC6, 0x01}, 0x7F, 0, 0x80, kS | kHC | kV},        // ADD A,n
      {{0xFE, 0x42}, 0x42, 0, 0x42, kZ | kN},              // CP A,n
      {{0xED, 0x64, 0x0F}, 0xF0, 0, 0xF0, kZ | kHC | kV},  // TST A,n
      {{0x17}, 0x80, kZ, 0x00, kZ | kCF},                  // RLA keeps Z
  };
  for (const Case& c : cases) {
    load(c.code);
    sim.set_register_target(0, kA, c.a);
    sim.set_register_target(0, kF, c.f);
    step();
    EXPECT_EQ(sim.reg(kA), c.wantA) << int(c.code[0]);
    EXPECT_EQ(flags(), c.wantF) << int(c.code[0]);
  }
}

TEST_F(SimRun, DigitRotates) {
  load({0xED, 0x6F});  // RLD
  sim.set_register_target(0, kA, 0x12);
  sim.set_register_target(0, kHL, 0x1000);
  sim.put(0x1000, {0x34});
  step();
  EXPECT_EQ(sim.reg(kA), 0x13u);
  EXPECT_EQ(sim.get(0x1000, 1)[0], 0x42);

  load({0xED, 0x67});  // RRD
  sim.set_register_target(0, kA, 0x12);
  sim.set_register_target(0, kHL, 0x1000);
  sim.put(0x1000, {0x34});
  step();
  EXPECT_EQ(sim.reg(kA), 0x14u);
  EXPECT_EQ(sim.get(0x1000, 1)[0], 0x23);
}

TEST_F(SimRun, MultiplyKeepsOrClearsTheUpperByteByMode) {
  load({0xED, 0x4C});  // MLT BC
  sim.set_register_target(0, kBC, 0xAAFFFF);
  step();
  EXPECT_EQ(sim.reg(kBC), 0x00FE01u);
  load({0xED, 0x4C}, 0);
  sim.set_register_target(0, kBC, 0xAAFFFF);
  step();
  EXPECT_EQ(sim.reg(kBC), 0xAAFE01u);
}

TEST_F(SimRun, BlockMoveWithCountOne) {
  load({0xED, 0xB0, 0x00});  // LDIR
  sim.set_register_target(0, kHL, 0x2000);
  sim.set_register_target(0, kDE, 0x3000);
  sim.set_register_target(0, kBC, 1);
  sim.set_register_target(0, kF, kV);
  sim.put(0x2000, {0x77, 0x88});
  step();
  EXPECT_EQ(sim.get(0x3000, 2), (std::vector<uint8_t>{0x77, 0x00}));
  EXPECT_EQ(sim.reg(kBC), 0u);
  EXPECT_EQ(sim.reg(kHL), 0x2001u);
  EXPECT_EQ(sim.reg(kDE), 0x3001u);
  EXPECT_EQ(flags() & kV, 0u);
  EXPECT_EQ(sim.reg(kPC), 2u);
}

TEST_F(SimRun, BlockMoveRepeats) {
  load({0xED, 0xB0, 0x00});  // LDIR of 5 bytes
  sim.set_register_target(0, kHL, 0x2000);
  sim.set_register_target(0, kDE, 0x3000);
  sim.set_register_target(0, kBC, 5);
  sim.put(0x2000, {1, 2, 3, 4, 5, 6});
  for (int i = 0; i < 5 && sim.reg(kPC) != 2; ++i) step();
  EXPECT_EQ(sim.reg(kPC), 2u);
  EXPECT_EQ(sim.get(0x3000, 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(sim.reg(kBC), 0u);
}

TEST_F(SimRun, OtirWithANonzeroUpperPortByteDoesNotRepeat) {
  load({0xED, 0xB3, 0x00});  // OTIR
  sim.set_register_target(0, kBC, 0x0310);
  sim.set_register_target(0, kHL, 0x2000);
  sim.put(0x2000, {0x99});
  step();
  EXPECT_EQ(sim.reg(kBC), 0x0210u);
  EXPECT_EQ(sim.reg(kHL), 0x2001u);
  EXPECT_EQ(sim.reg(kPC), 2u);
  uint32_t w = 0;
  sim.get_register_target(1, 0x10, &w);  // the controller's byte stayed 0
  EXPECT_EQ(w & 0xFF, 0u);
}

TEST_F(SimRun, CallAndReturnInBothModes) {
  // CALL 000010h; LD A,1 ... at 10h: RET
  load({0xCD, 0x10, 0x00, 0x00, 0x3E, 0x01});
  sim.put(0x10, {0xC9});
  sim.set_register_target(0, kSPL, 0x8000);
  step();
  EXPECT_EQ(sim.reg(kPC), 0x10u);
  EXPECT_EQ(sim.reg(kSPL), 0x7FFDu);
  EXPECT_EQ(sim.get(0x7FFD, 3), (std::vector<uint8_t>{0x04, 0x00, 0x00}));
  step(2);
  EXPECT_EQ(sim.reg(kA), 1u);
  EXPECT_EQ(sim.reg(kSPL), 0x8000u);

  load({0xCD, 0x10, 0x00, 0x3E, 0x01}, 0);
  sim.put(0x10, {0xC9});
  sim.set_register_target(0, kSPS, 0x8000);
  step();
  EXPECT_EQ(sim.reg(kPC), 0x10u);
  EXPECT_EQ(sim.reg(kSPS), 0x7FFEu);
  EXPECT_EQ(sim.get(0x7FFE, 2), (std::vector<uint8_t>{0x03, 0x00}));
  step(2);
  EXPECT_EQ(sim.reg(kA), 1u);
}

TEST_F(SimRun, MixedModeCallFromAdlModeAndBack) {
  // CALL.IS 0010h from ADL mode: marker 3 on SPL, the address low bytes on SPS.
  load({0x49, 0xCD, 0x10, 0x00, 0x3E, 0x01});
  sim.set_register_target(0, kMBASE, 0x00);
  sim.put(0x10, {0x49, 0xC9});  // RET.LIS... the return pops the marker from SPL
  sim.set_register_target(0, kSPL, 0x8000);
  sim.set_register_target(0, kSPS, 0x6000);
  step();
  EXPECT_EQ(sim.reg(kADL), 0u);
  EXPECT_EQ(sim.reg(kPC), 0x10u);
  EXPECT_EQ(sim.get(0x7FFE, 2), (std::vector<uint8_t>{0x03, 0x00}));
  EXPECT_EQ(sim.get(0x5FFE, 2), (std::vector<uint8_t>{0x04, 0x00}));
  step();
  EXPECT_EQ(sim.reg(kADL), 1u);
  EXPECT_EQ(sim.reg(kPC), 4u);
}

namespace {

// A program of loops, a call, a block move and port I/O (ADL mode).
const std::vector<uint8_t> kProgram = {
    0x31, 0x00, 0x00, 0x01,  // 00 LD SP,010000h
    0x21, 0x00, 0x20, 0x00,  // 04 LD HL,002000h
    0x06, 0x20,              // 08 LD B,32
    0x3E, 0x01,              // 0A LD A,1
    0x77,                    // 0C LD (HL),A
    0x23,                    // 0D INC HL
    0x87,                    // 0E ADD A,A
    0x10, 0xFB,              // 0F DJNZ 0C
    0x21, 0x00, 0x20, 0x00,  // 11 LD HL,002000h
    0x11, 0x00, 0x30, 0x00,  // 15 LD DE,003000h
    0x01, 0x20, 0x00, 0x00,  // 19 LD BC,000020h
    0xED, 0xB0,              // 1D LDIR
    0xCD, 0x40, 0x00, 0x00,  // 1F CALL 000040h
    0xED, 0x39, 0x10,        // 23 OUT0 (10h),A
    0x3E, 0x5A,              // 26 LD A,5Ah
    0xED, 0x39, 0x11,        // 28 OUT0 (11h),A
    0xED, 0x00, 0x11,        // 2B IN0 B,(11h)
    0x0E, 0x10,              // 2E LD C,10h
    0xED, 0x78,              // 30 IN A,(C)   port 5A10h: upper byte set, reads FFh
    0x76,                    // 32 HALT
};
const std::vector<uint8_t> kSubroutine = {
    0x21, 0x00, 0x30, 0x00,  // 40 LD HL,003000h
    0xAF,                    // 44 XOR A,A
    0x06, 0x20,              // 45 LD B,32
    0x86,                    // 47 ADD A,(HL)
    0x23,                    // 48 INC HL
    0x10, 0xFC,              // 49 DJNZ 47
    0x32, 0x00, 0x40, 0x00,  // 4B LD (004000h),A
    0xC9,                    // 4F RET
};

}  // namespace

TEST_F(SimRun, ProgramStepsToTheExpectedState) {
  load(kProgram);
  sim.put(0x40, kSubroutine);
  int steps = 0;
  while (sim.reg(kPC) != 0x32 && steps < 2000) {
    sim.stepinto_target(1);
    ++steps;
  }
  ASSERT_EQ(sim.reg(kPC), 0x32u);
  // 4 + 32x4 + 3 + 32 (LDIR passes) + 1 + 3 + 32x3 + 2 + 6 instructions.
  EXPECT_EQ(steps, 4 + 128 + 3 + 32 + 1 + 3 + 96 + 2 + 6);
  EXPECT_EQ(sim.get(0x2000, 8), (std::vector<uint8_t>{1, 2, 4, 8, 16, 32, 64, 128}));
  EXPECT_EQ(sim.get(0x3000, 10), (std::vector<uint8_t>{1, 2, 4, 8, 16, 32, 64, 128, 0, 0}));
  EXPECT_EQ(sim.get(0x4000, 1)[0], 0xFF);
  EXPECT_EQ(sim.reg(kA), 0xFFu);
  EXPECT_EQ(sim.reg(kBC), 0x5A10u);
  EXPECT_EQ(sim.reg(kDE), 0x3020u);
  EXPECT_EQ(sim.reg(kHL), 0x3020u);
  EXPECT_EQ(sim.get(0x2018, 8), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(sim.reg(kSPL), 0x010000u);
  uint32_t port = 0;
  sim.get_register_target(1, 0x10, &port);
  EXPECT_EQ(port & 0xFF, 0xFFu);
  sim.get_register_target(1, 0x11, &port);
  EXPECT_EQ(port & 0xFF, 0x5Au);
  EXPECT_EQ(sim.cycles(), 640u);
}

TEST_F(SimRun, RunLimitsEndRunsWhereSteppingEnds) {
  // The program reaches its HALT at 32h after 640 clocks (LDIR passes on
  // the way). Stepping is the reference: the first boundary at or past a
  // limit (a block instruction's passes are steps of their own), or the
  // step of the HALT, whose first pass the pipeline has begun.
  auto stepTo = [&](uint32_t limit, bool halts) {
    load(kProgram);
    sim.put(0x40, kSubroutine);
    while (sim.cycles() < limit) {
      const bool atHalt = sim.get(sim.reg(kPC), 1, 1)[0] == 0x76;
      sim.stepinto_target(1);
      if (halts && atHalt) break;
    }
    return std::make_pair(sim.cycles(), sim.reg(kPC));
  };
  auto runTo = [&](uint32_t limit, uint32_t halts, uint32_t ief1, int end) {
    load(kProgram);
    sim.put(0x40, kSubroutine);
    sim.set_register_target(0, kIEF1, ief1);
    sim.set_run_limit_target(limit, halts);
    EXPECT_EQ(sim.resume_target(), end);
    sim.set_run_limit_target(0, 0);
    uint32_t status = 7;
    sim.get_status_target(&status);
    EXPECT_EQ(status, 0u);
    return std::make_pair(sim.cycles(), sim.reg(kPC));
  };
  const auto atHalt = stepTo(~0u, true);
  EXPECT_EQ(atHalt.second, 0x32u);
  EXPECT_EQ(runTo(0, 1, 0, 3), atHalt);
  for (uint32_t limit : {1u, 300u, 301u, 302u, 303u, 639u, 640u, 641u, 5001u})
    EXPECT_EQ(runTo(limit, 0, 0, 2), stepTo(limit, false)) << "limit " << limit;
  EXPECT_EQ(runTo(5001, 1, 0, 3), atHalt);
  // With interrupts enabled the HALT waits for one: only the limit ends
  // the run, unless every halt stops it.
  EXPECT_EQ(runTo(5001, 1, 1, 2), stepTo(5001, false));
  EXPECT_EQ(runTo(5001, 2, 1, 3), atHalt);
  // Without limits a run ends only at a breakpoint or a stop, answering 1.
  load(kProgram);
  sim.put(0x40, kSubroutine);
  sim.set_bp_target(0x32, 0, 0);
  EXPECT_EQ(sim.resume_target(), 1);
  EXPECT_EQ(sim.cycles(), 640u);
  sim.cancel_bp_target(0x32);
}

// The cycle counter counts on past 2^32: the documented 32-bit word is its
// low half, get_cycles64_target gives all of it, and a run limit beyond
// 2^32 ends the run where stepping from the same count does. (The counter
// is set just short of 2^32 first; a program that runs that long itself is
// simrun's to show.)
TEST_F(SimRun, CycleCounterCountsPast32Bits) {
  constexpr uint64_t kStart = 0xFFFFFF00u;
  auto prepare = [&] {
    load(kProgram);
    sim.put(0x40, kSubroutine);
    sim.set_cycles_target(uint32_t(kStart));
  };
  // The run to the HALT's first pass from 0, then from just short of 2^32.
  load(kProgram);
  sim.put(0x40, kSubroutine);
  sim.set_run_limit_target(0, 1);
  EXPECT_EQ(sim.resume_target(), 3);
  const uint64_t run = sim.cycles64();
  EXPECT_GT(run, 0x100u);
  prepare();
  EXPECT_EQ(sim.resume_target(), 3);
  EXPECT_EQ(sim.reg(kPC), 0x32u);
  EXPECT_EQ(sim.cycles64(), kStart + run);
  EXPECT_EQ(sim.cycles(), uint32_t(kStart + run));
  for (uint64_t past : {1u, 300u, 301u}) {
    const uint64_t limit = (uint64_t(1) << 32) + past;
    prepare();
    while (sim.cycles64() < limit) sim.stepinto_target(1);
    const uint64_t stepped = sim.cycles64();
    const uint32_t steppedPc = sim.reg(kPC);
    prepare();
    sim.set_run_limit_target(limit, 0);
    EXPECT_EQ(sim.resume_target(), 2) << "limit " << limit;
    EXPECT_EQ(sim.cycles64(), stepped) << "limit " << limit;
    EXPECT_EQ(sim.reg(kPC), steppedPc) << "limit " << limit;
  }
  sim.set_run_limit_target(0, 0);
  // A reset clears all 64 bits; set_cycles_target sets the whole counter.
  sim.reset_target();
  EXPECT_EQ(sim.cycles64(), 0u);
  sim.set_cycles_target(7);
  EXPECT_EQ(sim.cycles64(), 7u);
}

TEST_F(SimRun, ProgramRunsUntilStopped) {
  load(kProgram);
  sim.put(0x40, kSubroutine);
  int result = 0;
  std::thread runner([&] { result = sim.resume_target(); });
  // Stop only once the run has begun: a stop that comes first would be lost
  // and the run would never end. The program reaches its HALT within a few
  // hundred clocks; the pause leaves it ample time on a loaded machine.
  uint32_t state = 0;
  for (int i = 0; i < 10000 && state != 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sim.get_status_target(&state);
  }
  EXPECT_EQ(state, 1u) << "the run did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  sim.stop_target();
  runner.join();
  EXPECT_EQ(result, 1);
  uint32_t status = 7;
  sim.get_status_target(&status);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(sim.reg(kPC), 0x32u);  // halted
  EXPECT_EQ(sim.get(0x4000, 1)[0], 0xFF);
  EXPECT_EQ(sim.reg(kBC), 0x5A10u);
  EXPECT_GT(sim.cycles(), 640u);
}

namespace {

struct Mem {
  uint32_t address;
  std::vector<uint8_t> bytes;
};
struct Reg {
  uint32_t index, value;
};
struct InstructionCase {
  const char* name;
  std::vector<uint8_t> code;
  uint32_t adl;
  std::vector<Reg> setup;
  std::vector<Mem> memory;
  int steps;  // instructions (a repeating instruction counts each pass)
  std::vector<Reg> want;
  std::vector<Mem> wantMemory;
};

const InstructionCase kInstructionCases[] = {
    {"LD B,C", {0x41}, 1, {{kBC, 0x77}}, {}, 1, {{kBC, 0x7777}}, {}},
    {"LD A,(IX-2)", {0xDD, 0x7E, 0xFE}, 1, {{kIX, 0x1002}}, {{0x1000, {0x5A}}}, 1, {{kA, 0x5A}}, {}},
    {"LD (IY+5),n", {0xFD, 0x36, 0x05, 0x99}, 1, {{kIY, 0x2000}}, {}, 1, {}, {{0x2005, {0x99}}}},
    {"INC (HL)", {0x34}, 1, {{kHL, 0x1000}}, {{0x1000, {0x7F}}}, 1, {{kF, 0x94}}, {{0x1000, {0x80}}}},
    {"DEC C", {0x0D}, 1, {{kBC, 0x01}}, {}, 1, {{kBC, 0}, {kF, 0x42}}, {}},
    {"ADD HL,DE in 16-bit mode", {0x19}, 0, {{kHL, 0xAAFFFF}, {kDE, 1}}, {}, 1, {{kHL, 0xAA0000}, {kF, 0x11}}, {}},
    {"SBC HL,BC", {0xED, 0x42}, 1, {{kHL, 0x1000}, {kBC, 1}, {kF, 0x01}}, {}, 1, {{kHL, 0x0FFE}, {kF, 0x12}}, {}},
    {"PUSH AF; POP BC",
     {0xF5, 0xC1},
     1,
     {{kA, 0x12}, {kF, 0x34}, {kSPL, 0x8000}},
     {},
     2,
     {{kBC, 0x1234}, {kSPL, 0x8000}},
     {{0x7FFD, {0x34, 0x12, 0x00}}}},
    {"EX AF,AF'",
     {0x08},
     1,
     {{kA, 1}, {kF, 2}, {kA_P, 3}, {kF_P, 4}},
     {},
     1,
     {{kA, 3}, {kF, 4}, {kA_P, 1}, {kF_P, 2}},
     {}},
    {"EXX in 16-bit mode",
     {0xD9},
     0,
     {{kBC, 0x112233}, {kBC_P, 0x445566}},
     {},
     1,
     {{kBC, 0x115566}, {kBC_P, 0x002233}},
     {}},
    {"EX (SP),HL",
     {0xE3},
     1,
     {{kSPL, 0x8000}, {kHL, 0x445566}},
     {{0x8000, {0x11, 0x22, 0x33}}},
     1,
     {{kHL, 0x332211}, {kSPL, 0x8000}},
     {{0x8000, {0x66, 0x55, 0x44}}}},
    {"LEA IX,IY-1", {0xED, 0x54, 0xFF}, 1, {{kIY, 0x1000}}, {}, 1, {{kIX, 0x0FFF}}, {}},
    {"PEA IX+2",
     {0xED, 0x65, 0x02},
     1,
     {{kIX, 0x1000}, {kSPL, 0x8000}},
     {},
     1,
     {{kSPL, 0x7FFD}},
     {{0x7FFD, {0x02, 0x10, 0x00}}}},
    {"BIT 7,A", {0xCB, 0x7F}, 1, {{kA, 0x80}, {kF, 0x81}}, {}, 1, {{kF, 0x91}}, {}},
    {"SET 0,(HL)", {0xCB, 0xC6}, 1, {{kHL, 0x1000}}, {{0x1000, {0xFE}}}, 1, {{kF, 0}}, {{0x1000, {0xFF}}}},
    {"RES 7,(IX+1)", {0xDD, 0xCB, 0x01, 0xBE}, 1, {{kIX, 0x1000}}, {{0x1001, {0xFF}}}, 1, {}, {{0x1001, {0x7F}}}},
    {"RLC (HL)", {0xCB, 0x06}, 1, {{kHL, 0x1000}}, {{0x1000, {0x80}}}, 1, {{kF, 0x01}}, {{0x1000, {0x01}}}},
    {"SRA B", {0xCB, 0x28}, 1, {{kBC, 0x8100}}, {}, 1, {{kBC, 0xC000}, {kF, 0x85}}, {}},
    {"CPIR finds the third byte",
     {0xED, 0xB1},
     1,
     {{kHL, 0x1000}, {kBC, 5}, {kA, 0x33}, {kF, 0x01}},
     {{0x1000, {0x11, 0x22, 0x33, 0x44}}},
     3,
     {{kHL, 0x1003}, {kBC, 2}, {kF, 0x47}, {kPC, 2}},
     {}},
    {"LDDR",
     {0xED, 0xB8},
     1,
     {{kHL, 0x1002}, {kDE, 0x2002}, {kBC, 3}},
     {{0x1000, {1, 2, 3}}},
     3,
     {{kHL, 0x0FFF}, {kDE, 0x1FFF}, {kBC, 0}, {kPC, 2}},
     {{0x2000, {1, 2, 3}}}},
    {"TSTIO 80h", {0xED, 0x74, 0x80}, 1, {{kBC, 0x80}}, {}, 1, {{kF, 0x90}, {kBC, 0x80}}, {}},
    {"JP (HL)", {0xE9}, 1, {{kHL, 0x123456}}, {}, 1, {{kPC, 0x123456}}, {}},
    {"JR NZ taken", {0x20, 0x05}, 1, {}, {}, 1, {{kPC, 0x07}}, {}},
    {"JR NZ not taken", {0x20, 0x05}, 1, {{kF, 0x40}}, {}, 1, {{kPC, 0x02}}, {}},
    {"JP Z,nn not taken in 16-bit mode", {0xCA, 0x00, 0x10}, 0, {}, {}, 1, {{kPC, 0x03}}, {}},
    {"CALL NZ,nn not taken",
     {0xC4, 0x00, 0x10, 0x00},
     1,
     {{kF, 0x40}, {kSPL, 0x8000}},
     {},
     1,
     {{kPC, 0x04}, {kSPL, 0x8000}},
     {}},
    {"RET C taken",
     {0xD8},
     1,
     {{kF, 0x01}, {kSPL, 0x8000}},
     {{0x8000, {0x34, 0x12, 0x00}}},
     1,
     {{kPC, 0x1234}, {kSPL, 0x8003}},
     {}},
    {"RST 38h", {0xFF}, 1, {{kSPL, 0x8000}}, {}, 1, {{kPC, 0x38}}, {{0x7FFD, {0x01, 0x00, 0x00}}}},
    {"RETN",
     {0xED, 0x45},
     1,
     {{kSPL, 0x8000}, {kIEF2, 1}},
     {{0x8000, {0x34, 0x12, 0x00}}},
     1,
     {{kPC, 0x1234}, {kIEF1, 1}},
     {}},
    {"RETI",
     {0xED, 0x4D},
     1,
     {{kSPL, 0x8000}, {kIEF2, 1}},
     {{0x8000, {0x34, 0x12, 0x00}}},
     1,
     {{kPC, 0x1234}, {kIEF1, 0}},
     {}},
    {"LD A,I", {0xED, 0x57}, 1, {{kI, 0x0080}, {kIEF2, 1}}, {}, 1, {{kA, 0x80}, {kF, 0x84}}, {}},
    {"LD I,A", {0xED, 0x47}, 1, {{kI, 0x1234}, {kA, 0x56}}, {}, 1, {{kI, 0x0056}}, {}},
    {"LD HL,I in 16-bit mode", {0xED, 0xD7}, 0, {{kHL, 0xAA0000}, {kI, 0x1234}}, {}, 1, {{kHL, 0xAA1234}}, {}},
    {"LD MB,A", {0xED, 0x6D}, 1, {{kA, 0x12}}, {}, 1, {{kMBASE, 0x12}}, {}},
    {"LD A,MB in 16-bit mode", {0xED, 0x6E}, 0, {{kA, 0x77}, {kMBASE, 0x12}}, {}, 1, {{kA, 0x77}}, {}},
    {"MLT SP", {0xED, 0x7C}, 1, {{kSPL, 0x000304}}, {}, 1, {{kSPL, 0x00000C}}, {}},
    {"DJNZ falls through at B = 1",
     {0x10, 0xFE},
     1,
     {{kBC, 0x0100}, {kF, 0xFF}},
     {},
     1,
     {{kBC, 0}, {kF, 0xFF}, {kPC, 2}},
     {}},
    {"LD HL,(nn) in 16-bit mode",
     {0x2A, 0x00, 0x10},
     0,
     {{kHL, 0xAA0000}},
     {{0x1000, {0x34, 0x12}}},
     1,
     {{kHL, 0xAA1234}, {kPC, 3}},
     {}},
    {"LD.LIL HL,nnn in 16-bit mode", {0x5B, 0x21, 0x56, 0x34, 0x12}, 0, {}, {}, 1, {{kHL, 0x123456}, {kPC, 5}}, {}},
    {"LD.LIS HL,nn keeps HLU", {0x49, 0x21, 0x34, 0x12}, 1, {{kHL, 0xAA0000}}, {}, 1, {{kHL, 0xAA1234}}, {}},
    {"CALL.IL from 16-bit mode",
     {0x5B, 0xCD, 0x00, 0x10, 0x00},
     0,
     {{kSPL, 0x8000}},
     {},
     1,
     {{kPC, 0x1000}, {kADL, 1}, {kSPL, 0x7FFD}},
     {{0x7FFD, {0x02, 0x05, 0x00}}}},
    {"JP.SIS nn", {0x40, 0xC3, 0x34, 0x12}, 1, {{kMBASE, 0x05}}, {}, 1, {{kPC, 0x051234}, {kADL, 0}}, {}},
    {"POP AF drops the third byte in ADL mode",
     {0xF1},
     1,
     {{kSPL, 0x8000}},
     {{0x8000, {0x11, 0x22, 0x33}}},
     1,
     {{kA, 0x22}, {kF, 0x11}, {kSPL, 0x8003}},
     {}},
    {"INC SP in 16-bit mode", {0x33}, 0, {{kSPS, 0xFFFF}, {kSPL, 0x123456}}, {}, 1, {{kSPS, 0}, {kSPL, 0x123456}}, {}},
    {"PUSH.SIS BC in ADL mode",
     {0x40, 0xC5},
     1,
     {{kBC, 0x123456}, {kSPS, 0x6000}, {kSPL, 0x8000}},
     {},
     1,
     {{kSPS, 0x5FFE}, {kSPL, 0x8000}},
     {{0x5FFE, {0x56, 0x34}}}},
    {"POP.LIL DE in 16-bit mode",
     {0x5B, 0xD1},
     0,
     {{kSPL, 0x8000}},
     {{0x8000, {0x11, 0x22, 0x33}}},
     1,
     {{kDE, 0x332211}, {kSPL, 0x8003}},
     {}},
    {"RST.SIS 08h from ADL mode",
     {0x40, 0xCF},
     1,
     {{kSPL, 0x8000}, {kSPS, 0x6000}, {kMADL, 1}},
     {},
     1,
     {{kPC, 0x08}, {kADL, 0}, {kSPL, 0x7FFE}, {kSPS, 0x5FFE}},
     {{0x7FFE, {0x03, 0x00}}, {0x5FFE, {0x02, 0x00}}}},
    {"RET.LIL back to 16-bit mode",
     {0x5B, 0xC9},
     1,
     {{kSPL, 0x8000}, {kMBASE, 0x05}},
     {{0x8000, {0x02, 0x34, 0x12}}},
     1,
     {{kPC, 0x051234}, {kADL, 0}, {kSPL, 0x8003}},
     {}},
    {"LEA IX,IX-80h in 16-bit mode keeps IXU", {0xED, 0x32, 0x80}, 0, {{kIX, 0xAA0010}}, {}, 1, {{kIX, 0xAAFF90}}, {}},
    {"CPIR without a match",
     {0xED, 0xB1},
     1,
     {{kHL, 0x1000}, {kBC, 3}, {kA, 0x99}},
     {{0x1000, {1, 2, 3}}},
     3,
     {{kHL, 0x1003}, {kBC, 0}, {kPC, 2}},
     {}},
    {"LD (IX+d),DE writes past FFFF in 16-bit mode",
     {0xDD, 0x1F, 0x00},
     0,
     {{kIX, 0xFFFF}, {kDE, 0x3412}},
     {},
     1,
     {},
     {{0xFFFF, {0x12, 0x34}}}},
};

}  // namespace

TEST_F(SimRun, InstructionTable) {
  for (const InstructionCase& c : kInstructionCases) {
    SCOPED_TRACE(c.name);
    load(c.code, c.adl);
    for (const Reg& r : c.setup) sim.set_register_target(0, r.index, r.value);
    for (const Mem& m : c.memory) sim.put(m.address, m.bytes, 0);
    step(unsigned(c.steps));
    for (const Reg& r : c.want) EXPECT_EQ(sim.reg(r.index), r.value) << "register " << r.index;
    for (const Mem& m : c.wantMemory)
      EXPECT_EQ(sim.get(m.address, uint32_t(m.bytes.size())), m.bytes) << "memory " << m.address;
  }
}

TEST_F(SimRun, PortInstructionsReachTheInterruptController) {
  // VexaR17 serves ports 16-20 with the interrupt controller's bytes.
  load({0xED, 0x79,        // OUT (C),A with B = 0, C = 10h
        0xED, 0x10, 0x11,  // IN0 D,(11h)
        0xED, 0xA2});      // INI from port B*256+C
  sim.set_register_target(0, kBC, 0x0010);
  sim.set_register_target(0, kA, 0x5C);
  sim.set_register_target(1, 17, 0x66);
  sim.set_register_target(1, 18, 0xAB);
  sim.set_register_target(0, kHL, 0x1000);
  step();
  uint32_t w = 0;
  sim.get_register_target(1, 16, &w);
  EXPECT_EQ(w & 0xFF, 0x5Cu);
  step();
  EXPECT_EQ(sim.reg(kDE) >> 8, 0x66u);
  sim.set_register_target(0, kBC, 0x0112);
  sim.set_register_target(0, kF, 0);
  step();
  // With B = 1 the port number is 0112h: its upper byte is set, so the read
  // gives FFh rather than the controller's byte.
  EXPECT_EQ(sim.get(0x1000, 1)[0], 0xFF);
  EXPECT_EQ(sim.reg(kBC), 0x0012u);
  EXPECT_EQ(sim.reg(kHL), 0x1001u);
  EXPECT_EQ(flags(), kZ | kN);
}

namespace {

// A loop whose every pass reads and writes 3-byte values and calls a
// subroutine (3-byte return addresses on the stack): a stop that leaves an
// instruction's later memory cycles undone shows as wrong totals.
const std::vector<uint8_t> kCounting = {
    0x31, 0x00, 0x00, 0x01,        // 00 LD SP,010000h
    0xDD, 0x21, 0x00, 0x20, 0x00,  // 04 LD IX,002000h
    0x0E, 0x40,                    // 09 LD C,64
    0x06, 0x00,                    // 0B LD B,0        (256 passes)
    0xDD, 0x27, 0x00,              // 0D LD HL,(IX+0)
    0x23,                          // 10 INC HL
    0xDD, 0x2F, 0x00,              // 11 LD (IX+0),HL  counter
    0xDD, 0x17, 0x03,              // 14 LD DE,(IX+3)
    0x19,                          // 17 ADD HL,DE
    0xDD, 0x2F, 0x03,              // 18 LD (IX+3),HL  sum of the counter's values
    0xCD, 0x40, 0x00, 0x00,        // 1B CALL 000040h
    0x10, 0xEC,                    // 1F DJNZ 0D
    0x0D,                          // 21 DEC C
    0x20, 0xE7,                    // 22 JR NZ,0B
    0x76,                          // 24 HALT
};
const std::vector<uint8_t> kCountingSubroutine = {
    0xDD, 0x27, 0x06,  // 40 LD HL,(IX+6)
    0x19,              // 43 ADD HL,DE
    0xDD, 0x2F, 0x06,  // 44 LD (IX+6),HL  sum of the sums before each pass
    0xC9,              // 47 RET
};
constexpr uint32_t kCountingHalt = 0x24;

}  // namespace

// The debugger stops a running program many times a second to look at it
// and resumes it: the program must end exactly as when it runs straight
// through, in the same number of clocks.
TEST_F(SimRun, StoppingAndResumingOftenChangesNothing) {
  auto runOnce = [&](bool interrupted, int* resumes) {
    load(kCounting);
    sim.put(0x40, kCountingSubroutine);
    sim.put(0x2000, std::vector<uint8_t>(9, 0));
    sim.set_bp_target(kCountingHalt, 0, 0);
    std::atomic<bool> done{false};
    std::thread stopper;
    if (interrupted) {
      stopper = std::thread([&] {
        while (!done.load()) {
          sim.stop_target();
          std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
      });
    }
    *resumes = 0;
    while (sim.reg(kPC) != kCountingHalt && *resumes < 1000000) {
      sim.resume_target();
      ++*resumes;
    }
    done = true;
    if (stopper.joinable()) stopper.join();
    sim.cancel_bp_target(kCountingHalt);
  };
  int straight = 0, stopped = 0;
  runOnce(false, &straight);
  ASSERT_EQ(sim.reg(kPC), kCountingHalt);
  const std::vector<uint8_t> memory = sim.get(0x2000, 9);
  const uint32_t cycles = sim.cycles();
  uint32_t counter = 0, sum = 0, sums = 0;
  for (int pass = 0; pass < 16384; ++pass) {
    counter = (counter + 1) & 0xFFFFFF;
    sums = (sums + sum) & 0xFFFFFF;
    sum = (sum + counter) & 0xFFFFFF;
  }
  std::vector<uint8_t> want;
  for (uint32_t v : {counter, sum, sums})
    for (int i = 0; i < 3; ++i) want.push_back(uint8_t(v >> (8 * i)));
  EXPECT_EQ(memory, want);
  EXPECT_EQ(straight, 1);

  // A loaded machine may leave the stopping thread unscheduled for most of
  // a short run: such a run is checked too, and tried again.
  for (int attempt = 0; attempt < 5 && stopped <= 10; ++attempt) {
    runOnce(true, &stopped);
    ASSERT_EQ(sim.reg(kPC), kCountingHalt);
    EXPECT_EQ(sim.get(0x2000, 9), memory);
    EXPECT_EQ(sim.cycles(), cycles);
  }
  EXPECT_GT(stopped, 10) << "the run was hardly stopped; the check proves little";
}
