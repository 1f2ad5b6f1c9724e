// Operand referencing and I/O objects: what REFER and its relatives make of
// each kind of operand, the instructions they emit on the way, and the
// messages about I/O objects.
#include "expand_fixture.h"

namespace velmora::cg {
namespace {

using testing::ExpandFixture;

struct Refer : ExpandFixture {
  ir::IrModule& ir = CgFixture::m;
  IrType* intio8 = ir.qualified(ir::qa::NEAR, ir.integer_type(0, 255));
  IrType* extio8 = ir.qualified(ir::qa::FAR, ir.integer_type(0, 255));
  IrType* intio24 = ir.qualified(ir::qa::NEAR, ir.integer_type(0, 0xFFFFFF));

  // REFER's result and the lines it emitted.
  std::string refer(const CgOperand& o, CgOperand* result = nullptr) {
    CgOperand out{};
    REFER(cx, out, o);
    if (result) *result = out;
    std::string text = joined();
    char mode[16];
    std::snprintf(mode, sizeof mode, "%X", out.mode);
    return text + " => " + mode + (out.reg ? std::string(" ") + out.reg->name : "") + " " + std::to_string(out.value);
  }
};

TEST_F(Refer, OperandsByModeBaseAndDisplacement) {
  ir::IrSymbol* s = symbol("s");
  CgOperand symPlusReg = addr(s, 3);
  symPlusReg.mode = am::SYM_PLUS_REG;
  symPlusReg.reg = R("DE");
  const struct {
    CgOperand operand;
    const char* expected;
  } cases[] = {
      {idx("IX", 127), " => 15 IX 127"},
      {idx("IY", -128), " => 15 IY -128"},
      {idx("IX", 128), "LD PC_HL_IY_0,128; LD PC_BC_DE_IY_0,IX; ADD PC_HL_IY_0,PC_BC_DE_IY_0 => 5 PC_HL_IY_0 0"},
      {idx("BC", 5), "LD IY,BC; LEA IY,IY+%5 => 5 IY 0"},
      {idx("BC", 200), "LD PC_HL_IY_1,200; LD PC_BC_DE_IY_1,BC; ADD PC_HL_IY_1,PC_BC_DE_IY_1 => 5 PC_HL_IY_1 0"},
      {ind("HL"), " => 5 HL 0"},
      {ind("IY"), " => 5 IY 0"},
      {ind("DE"), "LD PC_HL_IY_2,DE => 5 PC_HL_IY_2 0"},
      {plus("IX", -20), "LEA PC_TEMP24_0,IX+%FFFFFFEC => 4 PC_TEMP24_0 0"},
      {plus("IY", 300), "LD PC_HL_IY_3,IY; LD PC_BC_DE_IY_2,300; ADD PC_HL_IY_3,PC_BC_DE_IY_2 => 4 PC_HL_IY_3 0"},
      {plus("DE", 4), "LD IY,DE; LEA PC_TEMP24_1,IY+%4 => 4 PC_TEMP24_1 0"},
      {plus("DE", -300), "LD PC_HL_IY_4,-300; LD PC_BC_DE_IY_3,DE; ADD PC_HL_IY_4,PC_BC_DE_IY_3 => 4 PC_HL_IY_4 0"},
      {symPlusReg, "LD PC_HL_IY_5,s+3; ADD PC_HL_IY_5,DE => 5 PC_HL_IY_5 0"},
      {mem(s, 2), " => 8011 2"},
      {imm(7), " => 10 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(refer(c.operand), c.expected);
}

TEST_F(Refer, A32BitTemporaryIsNamedByItsHighByte) {
  CgOperand t = p(71);  // PC_TEMP32
  EXPECT_EQ(refer(t), " => 4 PC_TEMP8_0 0");
  // The high byte is attached to the low 24 bits and stays the son.
  EXPECT_STREQ(attached_register(cx, leading_son(cx, t.reg))->name, "PC_TEMP24_0");
  EXPECT_EQ(refer(t), " => 4 PC_TEMP8_0 0");
}

TEST_F(Refer, FloatConstantsBecomeTheirSinglePrecisionBits) {
  CgOperand f{};
  make_float_immediate(cx, f, "1.5");
  CgOperand out{};
  REFER(cx, out, f);
  EXPECT_EQ(out.mode, am::IMMSCALAR);
  EXPECT_EQ(uint32_t(out.value), 0x3FC00000u);
}

TEST_F(Refer, NextPartsOfWideOperands) {
  CgOperand out{};
  REFERNEXT(cx, out, imm(0x1234));
  EXPECT_EQ(out.value, 0x12);
  REFERNEXT32(cx, out, imm(0x12345678));
  EXPECT_EQ(out.value, 0x12);
  REFERNEXT(cx, out, ind("HL"));
  EXPECT_EQ(out.mode, am::INDEXED);
  EXPECT_EQ(out.value, 1);
  REFERNEXT(cx, out, r("BC"));
  EXPECT_STREQ(out.reg->name, "B");
  REFERNEXT32(cx, out, r("A", 32));
  EXPECT_STREQ(out.reg->name, "BC");
  REFERNEXT32(cx, out, r("E", 32));
  EXPECT_STREQ(out.reg->name, "HL");
  REFERNEXT32(cx, out, idx("IX", -4));
  EXPECT_EQ(out.value, -1);
  // A register without bytes of its own gets two, the high one answered.
  CgOperand t = p(83);
  REFERNEXT(cx, out, t);
  EXPECT_STREQ(out.reg->name, "PC_TEMP8_0");
  EXPECT_STREQ(attached_register(cx, out.reg)->name, "PC_TEMP8_1");
  EXPECT_EQ(joined(), "");

  CgOperand low{}, high{};
  REFER32(cx, low, high, imm(0x12345678));
  EXPECT_EQ(low.value, 0x12345678);
  EXPECT_EQ(high.value, 0x12);
  REFER32(cx, low, high, r("E", 32));
  EXPECT_STREQ(low.reg->name, "HL");
  EXPECT_STREQ(high.reg->name, "E");

  CgOperand f{};
  f.isOperand = 1;
  f.mode = am::FLOAT_IMM;
  REFERNEXT(cx, out, f);
  EXPECT_NE(console().find("ERROR (400) FATAL - REFERNEXT 00001000"), std::string::npos) << console();
  REFERNEXT32(cx, out, f);
  EXPECT_NE(console().find("ERROR (400) FATAL - REFERNEXT32 00001000"), std::string::npos) << console();
  EXPECT_EQ(cx.errors, 2);
}

TEST_F(Refer, InternalAndExternalIoObjects) {
  CgOperand port = typed(imm(0x1F3), intio8);
  EXPECT_TRUE(ISINTIO(cx, port));
  EXPECT_FALSE(ISEXTIO(cx, port));
  EXPECT_EQ(refer(port), " => 8011 243");

  ir::IrSymbol* x = symbol("x");
  CgOperand external = typed(mem(x), extio8);
  EXPECT_TRUE(ISEXTIO(cx, external));
  EXPECT_EQ(refer(external), "LD.SIS BC,x => 5 BC 0");
  EXPECT_EQ(refer(typed(idx("IY", 4), extio8)), "LEA BC,IY+%4 => 5 BC 0");
  EXPECT_EQ(refer(typed(ind("DE"), extio8)), "LD BC,DE => 5 BC 0");
  EXPECT_EQ(refer(typed(plus("IX", 300), extio8)), "LD HL,IX; PUSH BC; LD BC,300; ADD HL,BC; POP BC => 4 HL 0");
  // A register is no object: it is neither.
  EXPECT_FALSE(ISEXTIO(cx, typed(r("B"), extio8)));

  // Through the intrinsic entries, as a call of ISINTIO(&flag, x) reaches them.
  CgOperand flag{};
  CgOperand* args[2] = {&flag, &port};
  call_intrinsic(cx, find_intrinsic("ISINTIO"), args);
  EXPECT_EQ(flag.value, 1);
  args[1] = &external;
  call_intrinsic(cx, find_intrinsic("ISEXTIO"), args);
  EXPECT_EQ(flag.value, 1);
}

TEST_F(Refer, APointerToAnInternalIoObjectIsRefused) {
  // The move stops at the message: nothing more is emitted for it.
  EXPECT_EQ(expand("scalarMOVE8", {r("B"), typed(ind("HL"), intio8)}), "");
  EXPECT_NE(console().find("ERROR (400) Pointers to __INTIO objects are not allowed. Use (unsigned volatile "
                           "char*)(0xnn)"),
            std::string::npos)
      << console();
  EXPECT_EQ(cx.errors, 1);
}

TEST_F(Refer, IoChecksLoadIoObjectsIntoTemporaries) {
  CgOperand plain = idx("IX", 4);
  IOCHECK8(cx, plain);
  EXPECT_EQ(plain.mode, am::INDEXED);
  EXPECT_EQ(joined(), "");

  CgOperand port = typed(imm(0x40), intio8);
  IOCHECK8(cx, port);
  EXPECT_EQ(joined(), "IN0 A,(64); LD PC_TEMP8_0,A");
  EXPECT_STREQ(port.reg->name, "PC_TEMP8_0");

  // The 24-bit move refuses I/O objects, so the check of 24 bits reports.
  CgOperand wide = typed(imm(0x40), intio24);
  IOCHECK24(cx, wide);
  EXPECT_EQ(joined(), "");
  EXPECT_NE(console().find("ERROR (400) IO variables of 'int/long' type are not supported"), std::string::npos);
}

TEST_F(Refer, ThirtyTwoBitArgumentsSurviveTheLargeDisplacementRoutines) {
  cx.sw.optSize = 1;
  cx.sw.optSpeed = 0;
  LOADARGS32(cx, idx("IX", -300), idx("IX", 400));
  EXPECT_EQ(joined(),
            "LD BC,-300; CALL __lldix; PUSH HL; LD PC_TEMP8_0,E; LD BC,400; CALL __lldix; "
            "LD A,E; LD BC,HL; LD E,PC_TEMP8_0; POP HL");
  LOADARGS32_ARITH(cx, idx("IX", -300), idx("IX", 400));
  EXPECT_EQ(joined(), "LD BC,-300; CALL __lldix; LD A,E; LD BC,HL; PUSH BC; LD BC,400; CALL __lldix; POP BC");
  // One near operand: the far one first, so that its routine's BC goes
  // before the other is loaded.
  LOADARGS32(cx, idx("IX", 4), idx("IX", 400));
  EXPECT_EQ(joined().substr(0, 26), "LD BC,400; CALL __lldix; L");
}

}  // namespace
}  // namespace velmora::cg
