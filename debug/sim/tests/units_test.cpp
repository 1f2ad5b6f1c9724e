// Unit tests of the simulator's internals: register model, ALU units,
// decoder, disassembly lines, bus and address texts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "alu.h"
#include "core.h"
#include "decoder.h"
#include "disasm.h"
#include "memory.h"
#include "registers.h"

using namespace vexa;

namespace vexa::ops {
void retireInstructionEntry(const InstructionRecord&, const uint8_t*, uint8_t);
void restartInstructionEntry(const InstructionRecord&, const uint8_t*, uint8_t);
}  // namespace vexa::ops

namespace {

struct SimUnits : ::testing::Test {
  void SetUp() override {
    allocateMemory();
    initPortMap();
    resetRegisters();
    runState = 0;
  }
};

uint32_t flagsOf() { return readRegister(F); }

}  // namespace

TEST_F(SimUnits, RegisterFieldsShareStorageWithTheirParents) {
  writeRegister(AF, 0x1234);
  writeRegister(CF, 1);
  EXPECT_EQ(readRegister(AF), 0x1235u);
  EXPECT_EQ(readRegister(F), 0x35u);
  writeRegister(A, 0xFF);
  EXPECT_EQ(readRegister(AF), 0xFF35u);

  writeRegister(HL, 0x123456);
  EXPECT_EQ(readRegister(H), 0x34u);
  EXPECT_EQ(readRegister(L), 0x56u);
  EXPECT_EQ(readRegister(HLU), 0x12u);
  writeRegister(HLU, 0xAA);
  EXPECT_EQ(readRegister(HL), 0xAA3456u);

  writeRegister(MBASE, 5);
  EXPECT_EQ(readRegister(MB), 5u);
  writeRegister(ADL, 3);
  EXPECT_EQ(readRegister(ADL), 1u);
  writeRegister(SPS, 0x12345);
  EXPECT_EQ(readRegister(SPS), 0x2345u);
  // A one-bit root lives in bit 7 of its storage byte.
  EXPECT_EQ(registerStorage[ADL], 0x80u);
}

// The compile-time shapes behind the accessors must agree with the table.
TEST_F(SimUnits, RegisterShapesAgreeWithTheTable) {
  for (int i = 1; i <= A; ++i) {
    const SimRegister& r = registerTable[i];
    const RegisterShape& s = kRegisterShapes[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.index, i);
    EXPECT_EQ(r.width, s.width);
    EXPECT_EQ(r.position, s.position);
    EXPECT_EQ(r.parent ? r.parent->index : 0, int(s.parent));
    EXPECT_EQ(r.alias ? r.alias->index : 0, int(s.alias));
  }
}

TEST_F(SimUnits, FlagsAreTheDocumentedBitsOfF) {
  const struct {
    RegisterId flag;
    uint32_t bit;
  } cases[] = {{S, 7}, {Z, 6}, {HC, 4}, {V, 2}, {N, 1}, {CF, 0}};
  for (const auto& c : cases) {
    writeRegister(F, 0);
    writeRegister(c.flag, 1);
    EXPECT_EQ(readRegister(F), 1u << c.bit) << registerTable[c.flag].name;
  }
}

// The operation table of the ALU: inputs, result and flags.
TEST_F(SimUnits, AluOperations) {
  struct Case {
    int code;
    uint8_t longMode;
    uint32_t a, b, carryIn, result;
    int s, z, hc, v, n, cf;  // -1: unchanged (checked against the preset)
  };
  const Case cases[] = {
      {8, 1, 0x42, 0x42, 0, 0, 0, 1, 0, 0, 1, 0},    {20, 1, 0x7F, 0, 0, 0x80, 1, 0, 1, 1, 0, -1},
      {17, 1, 0x80, 0, 0, 0x7F, 0, 0, 1, 1, 1, -1},  {5, 0, 0xFFFF, 1, 0, 0, -1, -1, 1, -1, 0, 1},
      {13, 1, 0, 0, 1, 0xFFFFFF, 1, 0, 1, 0, 1, 1},  {9, 1, 0x10, 0x0F, 1, 0, 0, 1, 0, 0, 1, 0},
      {15, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0},         {14, 1, 0xF0, 0x0F, 0, 0, 0, 1, 1, 1, 0, 0},
      {1, 1, 0x7F, 0x01, 0, 0x80, 1, 0, 1, 1, 0, 0}, {2, 1, 0xFF, 0x00, 1, 0x00, 0, 1, 1, 0, 0, 1},
      {7, 1, 0x80, 0x01, 0, 0x7F, 0, 0, 1, 1, 1, 0}, {6, 1, 0x7FFFFF, 0, 1, 0x800000, 1, 0, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // Preset flags with a pattern so "unchanged" is visible.
    writeRegister(F, 0xFF);
    writeRegister(CF, c.carryIn);
    aluLongMode = c.longMode;
    uint32_t dest = 0xDEAD;
    aluOperate(c.a, c.b, dest, c.code);
    SCOPED_TRACE("code " + std::to_string(c.code));
    EXPECT_EQ(dest, c.result);
    auto check = [](RegisterId f, int want, uint32_t preset) {
      EXPECT_EQ(readRegister(f), want < 0 ? preset : uint32_t(want)) << registerTable[f].name;
    };
    check(S, c.s, 1);
    check(Z, c.z, 1);
    check(HC, c.hc, 1);
    check(V, c.v, 1);
    check(N, c.n, 1);
    check(CF, c.cf, c.carryIn);
  }
  // Word increment and decrement never touch a flag.
  writeRegister(F, 0xA5);
  aluLongMode = 0;
  uint32_t dest = 0;
  aluOperate(0, 0, dest, 19);
  EXPECT_EQ(dest, 0xFFFFu);
  EXPECT_EQ(flagsOf(), 0xA5u);
  aluLongMode = 1;
}

TEST_F(SimUnits, RotateShiftAndDecimalAdjust) {
  writeRegister(F, 0);
  uint32_t d = 0;
  rotateShift(0x80, d, 2);  // RLA keeps Z even for a zero result
  EXPECT_EQ(d, 0u);
  EXPECT_EQ(readRegister(CF), 1u);
  EXPECT_EQ(readRegister(Z), 0u);
  rotateShift(0x80, d, 3);  // RLC
  EXPECT_EQ(d, 1u);
  EXPECT_EQ(readRegister(CF), 1u);
  EXPECT_EQ(readRegister(V), 0u);

  writeRegister(F, 0);
  writeRegister(A, 0x9A);
  decimalAdjust();
  EXPECT_EQ(readRegister(A), 0u);
  EXPECT_EQ(readRegister(CF), 1u);
  EXPECT_EQ(readRegister(HC), 1u);
  EXPECT_EQ(readRegister(Z), 1u);
  EXPECT_EQ(readRegister(V), 1u);

  // After an addition with both digits carried out (N = 0, CF = 1,
  // HC = 1) the adjust adds 66h and keeps the carry, as the instruction set
  // documents it.
  for (uint32_t a : {0x00u, 0x45u, 0x9Au, 0xFFu}) {
    writeRegister(F, 0x11);
    writeRegister(A, a);
    decimalAdjust();
    EXPECT_EQ(readRegister(A), (a + 0x66) & 0xFF);
    EXPECT_EQ(readRegister(CF), 1u);
  }
  // After a subtraction the correction is subtracted and HC is its borrow.
  writeRegister(F, 0x12);  // N, HC: 15h - 08h left 0Dh
  writeRegister(A, 0x0D);
  decimalAdjust();
  EXPECT_EQ(readRegister(A), 0x07u);
  EXPECT_EQ(readRegister(HC), 0u);
  EXPECT_EQ(readRegister(N), 1u);
  uint32_t p = 0;
  multiply8(0x1FF, 0xFF, p, 1);
  EXPECT_EQ(p, 0xFE01u);
}

TEST_F(SimUnits, DecoderExamples) {
  struct Case {
    uint8_t bytes[6];
    unsigned adl;
    const char* mnemonic;
    unsigned bits;
  };
  const Case cases[] = {
      {{0x40, 0x96}, 0, "SUB.SIS", 16},
      {{0x5B, 0xFD, 0x21, 1, 2, 3}, 0, "LD.LIL", 48},
      {{0x5B, 0xFD, 0x21, 1, 2, 3}, 1, "LD.LIL", 48},
      {{0xCD, 1, 2, 3}, 0, "CALL", 24},
      {{0xCD, 1, 2, 3}, 1, "CALL", 32},
      {{0x76}, 1, "HALT", 8},
      {{0x40, 0xED, 0xA2}, 1, "INI.SIS", 24},
      {{0x49, 0xFD, 0x22, 0x34, 0x12}, 1, "LD.LIS", 40},
      {{0xED, 0x74, 0x55}, 1, "TSTIO", 24},
  };
  for (const Case& c : cases) {
    DecodeResult d = decodeInstructionAt(c.bytes, c.adl);
    ASSERT_NE(d.form, nullptr) << c.mnemonic;
    EXPECT_STREQ(d.form->group->mnemonic, c.mnemonic);
    EXPECT_EQ(d.bits, c.bits) << c.mnemonic;
  }
  const uint8_t illegal[6] = {0xED, 0xFF};
  EXPECT_EQ(decodeInstructionAt(illegal, 1).form, nullptr);
  EXPECT_EQ(decodeInstructionAt(illegal, 1).bits, 0u);

  // Operands of LD.LIS (mn),IY: the address from bytes 3 and 4.
  const uint8_t lis[6] = {0x49, 0xFD, 0x22, 0x34, 0x12, 0x99};
  InstructionRecord rec;
  decodeInstructionAt(lis, 1).form->encoding->decodeOperands(lis, rec);
  EXPECT_EQ(rec.operand[0].address, 0x1234u);
  EXPECT_EQ(rec.operand[1].reg, IY);
  // CALL keeps all three bytes in its value in either mode.
  const uint8_t call[6] = {0xCD, 0x34, 0x12, 0x56};
  InstructionRecord callRec;
  decodeInstructionAt(call, 0).form->encoding->decodeOperands(call, callRec);
  EXPECT_EQ(callRec.operand[1].value, 0x561234u);
  // JR at 1000h with displacement FEh, decoded with PC 1002h.
  writeRegister(PC, 0x1002);
  const uint8_t jr[6] = {0x18, 0xFE};
  InstructionRecord jrRec;
  decodeInstructionAt(jr, 1).form->encoding->decodeOperands(jr, jrRec);
  EXPECT_EQ(jrRec.operand[1].value, 0x1000u);
  // TSTIO n: the value is byte 2.
  const uint8_t tstio[6] = {0xED, 0x74, 0x77};
  InstructionRecord tRec;
  decodeInstructionAt(tstio, 1).form->encoding->decodeOperands(tstio, tRec);
  EXPECT_EQ(tRec.operand[0].value, 0x77u);
}

TEST_F(SimUnits, TableShapeAndFlags) {
  int forms = 0, calls = 0, returns = 0;
  for (int g = 0; g < kGroupCount; ++g) {
    for (const InstructionForm* f = patternGroups[g].forms; f; f = f->next) ++forms;
    if (patternGroups[g].flags & 1) ++calls;
    if (patternGroups[g].flags & 2) ++returns;
  }
  EXPECT_EQ(forms, kFormCount);
  EXPECT_EQ(calls, 5);    // CALL and its four suffixed groups
  EXPECT_EQ(returns, 9);  // RET, RETI, RETN and their .LIL/.LIS groups
  // Every form has exactly one retire or restart entry, its last one.
  int retire = 0, restart = 0;
  for (int i = 0; i < kFormCount; ++i) {
    int last = -1;
    for (int s = 0; s < 11; ++s)
      if (instructionForms[i].stages[s].action) last = s;
    ASSERT_GE(last, 0);
    StageAction a = instructionForms[i].stages[last].action;
    if (a == ops::retireInstructionEntry) ++retire;
    if (a == ops::restartInstructionEntry) ++restart;
  }
  EXPECT_EQ(retire, 1135);
  EXPECT_EQ(restart, 2);
}

// The pre-filtered decoder must give exactly the literal group scan's answer.
TEST_F(SimUnits, FastDecoderAgreesWithTheGroupScan) {
  std::mt19937 rng(12345);
  const uint8_t prefixes[] = {0x40, 0x49, 0x52, 0x5B, 0xED, 0xDD, 0xFD, 0xCB};
  for (int i = 0; i < 30000; ++i) {
    uint8_t b[6];
    for (auto& x : b) x = uint8_t(rng());
    if (i % 2) b[0] = prefixes[rng() % 8];
    if (i % 4 == 1) b[1] = prefixes[rng() % 8];
    for (unsigned adl = 0; adl < 2; ++adl) {
      DecodeResult fast = decodeInstructionAt(b, adl), scan = decodeInstructionByScan(b, adl);
      ASSERT_EQ(fast.form, scan.form);
      ASSERT_EQ(fast.bits, scan.bits);
    }
  }
}

TEST_F(SimUnits, ExtractBits) {
  const uint8_t b[6] = {0xCB, 0x7E, 0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(extractBits(0x0A03, b), 7u);
  EXPECT_EQ(extractBits(0, b), 0u);
  EXPECT_EQ(extractBits(0x0808, b), 0x7Eu);
  EXPECT_EQ(extractBits(0x1008, b), 0x12u);
  EXPECT_EQ(extractBits(0x0810, b), 0x7E12u);
  EXPECT_EQ(extractBits(0x0C0C, b), 0xE12u);
  EXPECT_EQ(extractBits(0x0820, b), 0x7E123456u);
}

namespace {
std::string lines(const std::vector<uint8_t>& bytes, uint32_t address, int count, uint32_t* covered = nullptr) {
  std::vector<uint8_t> padded(bytes);
  padded.resize(6 * size_t(count) + 6, 0);
  std::string text(80 * size_t(count), '?');
  uint32_t n = formatInstructionLines(padded.data(), address, text.data(), int16_t(count), 0);
  if (covered) *covered = n;
  return text;
}
std::string line(const std::string& content) {
  std::string l = content;
  l.resize(79, ' ');
  return l + "\r";
}
}  // namespace

TEST_F(SimUnits, DisassemblyLines) {
  writeRegister(ADL, 1);
  uint32_t n = 0;
  EXPECT_EQ(lines({0x00}, 0x100, 1, &n), line("C#000100 00           | NOP"));
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(lines({0x5B, 0xFD, 0x21, 0x56, 0x34, 0x12}, 0, 1), line("C#000000 5BFD21563412 | LD.LIL  IY,%123456"));
  EXPECT_EQ(lines({0xDD, 0x7E, 0xFE}, 0, 1), line("C#000000 DD7EFE       | LD      A,(IX+%FE)"));
  EXPECT_EQ(lines({0xDD, 0x7E, 0x00}, 0, 1), line("C#000000 DD7E00       | LD      A,(IX+%0)"));
  EXPECT_EQ(lines({0xED, 0x32, 0x00}, 0, 1), line("C#000000 ED3200       | LEA     IX,IX+%0"));
  EXPECT_EQ(lines({0xE9}, 0, 1), line("C#000000 E9           | JP      (HL)"));
  EXPECT_EQ(lines({0x18, 0xFE}, 0x1000, 1), line("C#001000 18FE         | JR      %1000"));
  EXPECT_EQ(lines({0x20, 0x00}, 0x1000, 1), line("C#001000 2000         | JR      NZ,%1002"));
  EXPECT_EQ(lines({0xCD, 0x34, 0x12, 0x56}, 0, 1, &n), line("C#000000 CD341256     | CALL    %561234"));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(lines({0xC4, 0x34, 0x12, 0x56}, 0, 1), line("C#000000 C4341256     | CALL    NZ,%561234"));
  EXPECT_EQ(lines({0x08}, 0, 1), line("C#000000 08           | EX      AF,AF'"));
  EXPECT_EQ(lines({0xD3, 0x10}, 0, 1), line("C#000000 D310         | OUT     (%10),A"));
  EXPECT_EQ(lines({0xED, 0x38, 0x10}, 0, 1), line("C#000000 ED3810       | IN0     A,(%10)"));
  // Encodings whose field names nothing of the instruction set are no
  // instruction: ED 63 (LD (Mmn),rrS with the code of HL), IN0 (n), IN
  // and OUT with the code of (HL), IM with mode code 1, LD (IX+d),r with
  // the code of (HL).
  for (const std::vector<uint8_t>& none : std::vector<std::vector<uint8_t>>{{0xED, 0x63, 0x34, 0x12, 0x00, 0x00},
                                                                            {0xED, 0x30, 0x11, 0, 0, 0},
                                                                            {0xED, 0x70, 0, 0, 0, 0},
                                                                            {0xED, 0x71, 0, 0, 0, 0},
                                                                            {0xED, 0x4E, 0, 0, 0, 0},
                                                                            {0xDD, 0x76, 0x75, 0, 0, 0},
                                                                            {0xFD, 0x76, 0x75, 0, 0, 0}})
    EXPECT_NE(lines(none, 0, 1).find("| <Illegal Instruction>"), std::string::npos) << lines(none, 0, 1);
  // A suffix that no suffixed form takes is an instruction of its own: a
  // suffixed HALT is LD B,B (or LD E,E) and then the HALT.
  EXPECT_EQ(lines({0x40, 0x76}, 0, 2),
            line("C#000000 40           | LD      B,B") + line("C#000001 76           | HALT"));
  EXPECT_EQ(lines({0x5B, 0x76}, 0, 1), line("C#000000 5B           | LD      E,E"));
  EXPECT_EQ(lines({0x40, 0xDD, 0x76, 0x75}, 0, 2),
            line("C#000000 40           | LD      B,B") + line("C#000001 DD7675000000 | <Illegal Instruction>"));
  // A mnemonic of eight characters keeps a space before its operands.
  EXPECT_EQ(lines({0x40, 0xC4, 0x02, 0x80}, 0, 1), line("C#000000 40C40280     | CALL.SIS NZ,%8002"));
  // Relative targets wrap as the jump does: at 24 bits in ADL mode.
  EXPECT_EQ(lines({0x18, 0xE5}, 0, 1), line("C#000000 18E5         | JR      %FFFFE7"));
  EXPECT_EQ(lines({0x18, 0x7F}, 0xFFFFF0, 1), line("C#FFFFF0 187F         | JR      %71"));
  writeRegister(ADL, 0);
  // In 16-bit mode at 16 bits; a suffixed jump or call shows the target it
  // reaches in its own width.
  EXPECT_EQ(lines({0x18, 0xE5}, 0, 1), line("C#000000 18E5         | JR      %FFE7"));
  EXPECT_EQ(lines({0x10, 0xF0}, 0, 1), line("C#000000 10F0         | DJNZ    %FFF2"));
  EXPECT_EQ(lines({0x5B, 0xC3, 0x56, 0x34, 0x02}, 0, 1), line("C#000000 5BC3563402   | JP.LIL  %23456"));
  EXPECT_EQ(lines({0x52, 0xCD, 0x56, 0x34, 0x02}, 0, 1), line("C#000000 52CD563402   | CALL.SIL %23456"));
  EXPECT_EQ(lines({0xCD, 0x34, 0x12, 0x56}, 0, 1, &n), line("C#000000 CD3412       | CALL    %1234"));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(lines({0x2A, 0x34, 0x12, 0x56}, 0, 1), line("C#000000 2A3412       | LD      HL,(%1234)"));
  EXPECT_EQ(lines({0xED, 0xFF, 1, 2, 3, 4, 0x00}, 0, 2, &n),
            line("C#000000 EDFF01020304 | <Illegal Instruction>") + line("C#000006 00           | NOP"));
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(lines({0, 0, 0}, 0, 3, &n).size(), 240u);
  EXPECT_EQ(n, 3u);
  char none[1] = {'x'};
  EXPECT_EQ(formatInstructionLines(nullptr, 0, none, 0, 0), 0u);
  EXPECT_EQ(none[0], 'x');
}

TEST_F(SimUnits, MemoryWrapsInsideItsSpace) {
  const uint8_t four[4] = {1, 2, 3, 4};
  writeMemory(0x80FFFFFE, four, 4);
  uint8_t got[4] = {};
  readMemory(0x80FFFFFE, got, 4);
  EXPECT_EQ(std::memcmp(got, four, 4), 0);
  readMemory(0x00000000, got, 2);  // code and data share storage
  EXPECT_EQ(got[0], 3);
  EXPECT_EQ(got[1], 4);
  writeMemory(0x4000FFFF, four, 2);
  readMemory(0x40000000, got, 1);
  EXPECT_EQ(got[0], 2);
  writeMemory(0x200000FF, four, 2);
  readMemory(0x20000000, got, 1);
  EXPECT_EQ(got[0], 2);
  // Top bits 110 select no space: the data space answers.
  readMemory(0xC0FFFFFE, got, 1);
  EXPECT_EQ(got[0], 1);
  allocateMemory();
  readMemory(0x80FFFFFE, got, 1);
  EXPECT_EQ(got[0], 0);
}

TEST_F(SimUnits, PortsAndTheInterruptController) {
  EXPECT_EQ(portRead(0x100), 0xFF);
  EXPECT_EQ(portRead(0x10), 0);
  uint32_t w = 0x12345678;
  portPeek(0x100, &w);
  EXPECT_EQ(w, 0x123456FFu);
  cpuIndex = 2;
  initPortMap();
  portWrite(0x10, 0x5A);
  EXPECT_EQ(portRead(0x10), 0x5A);
  EXPECT_EQ(interruptBytes[0], 0x5A);
  portWrite(21, 0x77);  // priority byte 5 has no port
  EXPECT_EQ(interruptBytes[5], 0);
  cpuIndex = 0;
  initPortMap();
  EXPECT_EQ(portRead(0x10), 0);
}

TEST_F(SimUnits, AddressTexts) {
  EXPECT_EQ(formatAddressText(0x80001234), "D#001234");
  EXPECT_EQ(formatAddressText(0x00000100), "C#000100");
  EXPECT_EQ(formatAddressText(0x40000012), "E#0012");
  EXPECT_EQ(formatAddressText(0x20000012), "I#0012");
  EXPECT_EQ(formatAddressText(0x60000012), "00000012");
  EXPECT_EQ(parseAddressText("d#12"), 0x80000012u);
  EXPECT_EQ(parseAddressText("X#12"), 0x12u);
  EXPECT_EQ(parseAddressText("1234"), 0x1234u);
  EXPECT_EQ(addAddressTexts("D#FFFFFE", "4"), "D#000002");
  EXPECT_EQ(subtractAddressTexts("E#0001", "2"), "E#FFFF");
  EXPECT_EQ(hexText8(0x1234), "00001234");
}

TEST_F(SimUnits, MemoryAsText) {
  fillMemory("D#000100", "34 12", 1, 2);
  EXPECT_EQ(dumpMemory("D#000100", 2, 1), "1234");
  EXPECT_EQ(dumpMemory("D#000100", 1, 2), "34 12");
  fillMemory("D#000200", "1234 ABCD", 2, 2);
  EXPECT_EQ(dumpMemory("D#000200", 1, 4), "34 12 CD AB");
  fillMemory("D#000300", "12", 1, 1);
  EXPECT_EQ(readPointer("D#000300", 1, 1), "I#0012");
  fillMemory("D#000300", "1234", 2, 1);
  EXPECT_EQ(readPointer("D#000300", 2, 1), "E#1234");
  fillMemory("D#000300", "00123456", 4, 1);
  EXPECT_EQ(readPointer("D#000300", 4, 1), "C#123456");
  fillMemory("D#000400", "ABCDEF 11", 3, 2);
  EXPECT_EQ(dumpMemory("D#000400", 3, 2), "ABCDEF 000011");
  EXPECT_EQ(dumpMemory("D#000400", 4, 1), "11ABCDEF");
  EXPECT_EQ(dumpMemory("D#000400", 1, 0), "");
  // Fewer values than the count: the fill stops at the last value.
  fillMemory("D#000500", "7", 1, 3);
  EXPECT_EQ(dumpMemory("D#000500", 1, 3), "07 00 00");
}
