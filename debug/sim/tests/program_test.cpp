// Instructions and whole programs executed through the exports: the code is
// placed with set_mau_target, the registers set with set_register_target,
// and the run made with stepinto_target and resume_target.
#include <chrono>
#include <thread>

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
    0x06, 0x10,              // 08 LD B,16
    0x3E, 0x01,              // 0A LD A,1
    0x77,                    // 0C LD (HL),A
    0x23,                    // 0D INC HL
    0x87,                    // 0E ADD A,A
    0x10, 0xFB,              // 0F DJNZ 0C
    0x21, 0x00, 0x20, 0x00,  // 11 LD HL,002000h
    0x11, 0x00, 0x30, 0x00,  // 15 LD DE,003000h
    0x01, 0x10, 0x00, 0x00,  // 19 LD BC,000010h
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
    0x06, 0x10,              // 45 LD B,16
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
  // 4 + 16x4 + 3 + 16 (LDIR passes) + 1 + 3 + 16x3 + 2 + 6 instructions.
  EXPECT_EQ(steps, 4 + 64 + 3 + 16 + 1 + 3 + 48 + 2 + 6);
  EXPECT_EQ(sim.get(0x2000, 8), (std::vector<uint8_t>{1, 2, 4, 8, 16, 32, 64, 128}));
  EXPECT_EQ(sim.get(0x3000, 10), (std::vector<uint8_t>{1, 2, 4, 8, 16, 32, 64, 128, 0, 0}));
  EXPECT_EQ(sim.get(0x4000, 1)[0], 0xFF);
  EXPECT_EQ(sim.reg(kA), 0xFFu);
  EXPECT_EQ(sim.reg(kBC), 0x5A10u);
  EXPECT_EQ(sim.reg(kDE), 0x3010u);
  EXPECT_EQ(sim.reg(kHL), 0x3010u);
  EXPECT_EQ(sim.reg(kSPL), 0x010000u);
  uint32_t port = 0;
  sim.get_register_target(1, 0x10, &port);
  EXPECT_EQ(port & 0xFF, 0xFFu);
  sim.get_register_target(1, 0x11, &port);
  EXPECT_EQ(port & 0xFF, 0x5Au);
  EXPECT_EQ(sim.cycles(), 352u);
}

TEST_F(SimRun, ProgramRunsUntilStopped) {
  load(kProgram);
  sim.put(0x40, kSubroutine);
  int result = 0;
  std::thread runner([&] { result = sim.resume_target(); });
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
  EXPECT_GT(sim.cycles(), 352u);
}
