// Add and subtract, compares and branches, logic, shifts, multiply and
// divide, float and fract arithmetic.
#include <tuple>

#include "expand_fixture.h"

namespace velmora::cg {
namespace {

using testing::ExpandFixture;

struct Arith : ExpandFixture {
  CgOperand label(const char* name) { return addr(symbol(name, ir::sk::LABEL)); }
  // For size in a module that already calls the routines (so that their
  // inline forms no longer pay; the first uses are Arith.SizeInlinesWhile...).
  void for_size() {
    cx.sw.optSize = 1;
    cx.sw.optSpeed = 0;
    for (const char* r : {"__lshru", "__lshrs", "__lxor", "__ixor", "__land", "__lor", "__scmpzero", "__icmpzero",
                          "__iand", "__ior", "__setflag"})
      cx.routinesCalled.emplace_back(r);
  }
  // Memory at a symbol plus a register.
  CgOperand plus_symbol() {
    CgOperand o = addr(symbol("s"));
    o.mode = am::SYM_PLUS_REG;
    o.reg = R("DE");
    return o;
  }
};

TEST_F(Arith, AddAndSubtract) {
  ir::IrSymbol* x = symbol("x");
  const struct {
    const char* op;
    CgOperand d, a, b;
    const char* expected;
  } cases[] = {
      {"scalarADD8", r("B"), r("B"), imm(2), "INC B; INC B"},
      {"scalarADD8", r("B"), imm(1), r("B"), "INC B"},
      {"scalarADD8", idx("IX", 4), idx("IX", 4), imm(-1), "DEC (IX+%4)"},
      {"scalarADD8", r("B"), idx("IX", 4), imm(1), "LD PC_TEMP8_0,(IX+%4); INC PC_TEMP8_0; LD B,PC_TEMP8_0"},
      {"scalarADD8", r("B"), r("D"), mem(x), "LD BC,(x); LD A,D; ADD A,C; LD B,A"},
      {"scalarADD8", r("B"), r("D"), idx("IY", 2), "LD A,D; ADD A,(IY+%2); LD B,A"},
      {"scalarSUB8", r("B"), r("B"), imm(-1), "INC B"},
      {"scalarSUB8", r("B"), r("D"), imm(3), "LD A,D; SUB A,%3; LD B,A"},
      {"scalarADD16", r("DE"), r("BC"), imm(100), "LD IY,BC; LEA IY,IY+%64; LD PC_TEMP16_0,IY; LD DE,PC_TEMP16_0"},
      {"scalarADD16", r("DE"), r("BC"), imm(0), "LD IY,BC; LEA IY,IY+%0; LD PC_TEMP16_1,IY; LD DE,PC_TEMP16_1"},
      {"scalarADD16", r("DE"), r("BC"), imm(300),
       "LD HL,BC; LD.LIS DE,300; ADD.SIS HL,DE; LD PC_TEMP16_2,HL; LD DE,PC_TEMP16_2"},
      {"scalarADD16", r("DE"), idx("IX", 3), imm(2),
       "LD PC_TEMP16_3,(IX+%3); INC PC_TEMP16_3; INC PC_TEMP16_3; LD DE,PC_TEMP16_3"},
      {"scalarADD16", r("DE"), r("BC"), r("DE"),
       "LD PC_TEMP16_NO_IY_0,DE; LD HL,BC; ADD.SIS HL,PC_TEMP16_NO_IY_0; LD PC_TEMP16_4,HL; LD DE,PC_TEMP16_4"},
      {"scalarSUB16", r("DE"), r("BC"), imm(5), "LD IY,BC; LEA IY,IY+%FFFFFFFB; LD PC_TEMP16_5,IY; LD DE,PC_TEMP16_5"},
      {"scalarSUB16", r("DE"), r("BC"), imm(128),
       "LD IY,BC; LEA IY,IY+%FFFFFF80; LD PC_TEMP16_6,IY; LD DE,PC_TEMP16_6"},
      {"scalarSUB16", r("DE"), r("BC"), imm(-128), "LD HL,BC; LD.LIS DE,-128; RCF; SBC.SIS HL,DE; LD DE,HL"},
      {"scalarSUB16", r("BC"), r("BC"), imm(2), "DEC BC; DEC BC"},
      {"scalarADD24", r("SP"), r("SP"), imm(7), "POP PC_PTR24_0; POP PC_PTR24_0; INC SP"},
      {"scalarADD24", r("SP"), r("SP"), imm(24), "LD IY,24; ADD IY,SP; LD SP,IY"},
      // A negative adjustment is an addition too, not an empty chain.
      {"scalarADD24", r("SP"), r("SP"), imm(-6), "LD IY,16777210; ADD IY,SP; LD SP,IY"},
      {"scalarSUB24", r("SP"), r("SP"), imm(7), "PUSH BC; PUSH BC; DEC SP"},
      {"scalarADD24", r("DE"), r("DE"), imm(0xFFFFFF), "DEC DE"},
      {"scalarADD24", r("DE"), r("DE"), imm(-4), "DEC DE; DEC DE; DEC DE; DEC DE"},
      {"scalarADD24", r("DE"), idx("IX", 3), imm(1), "LD PC_TEMP24_0,(IX+%3); INC PC_TEMP24_0; LD DE,PC_TEMP24_0"},
      {"scalarADD24", idx("IY", 4), r("DE"), imm(10),
       "LD PC_TEMP24_NO_IY_0,10; LD HL,DE; ADD HL,PC_TEMP24_NO_IY_0; LD PC_TEMP24_1,HL; LD (IY+%4),PC_TEMP24_1"},
      // The carry is cleared by RCF, which reads no register (it becomes
      // OR A,A only after allocation): an OR A,A here would read A, which
      // then lived from the function's entry and was saved around every
      // call before the subtraction.
      {"scalarSUB24", r("DE"), r("BC"), r("DE"),
       "LD PC_TEMP24_2,BC; LD PC_TEMP24_NO_IY_1,DE; LD HL,PC_TEMP24_2; RCF; SBC HL,PC_TEMP24_NO_IY_1; "
       "LD PC_TEMP24_3,HL; LD DE,PC_TEMP24_3"},
      {"scalarADD32", r("E", 32), r("E", 32), imm(200), "LD A,%C8; CALL __ladd_b"},
      {"scalarADD32", r("E", 32), r("C", 32), imm(256),
       "LD HL,DE; LD E,C; LD PC_TEMP24_4,256; LD BC,PC_TEMP24_4; LD PC_TEMP8_1,%0; LD A,PC_TEMP8_1; CALL __ladd"},
      // Less a constant: plus its negation.
      {"scalarSUB32", r("C", 32), r("C", 32), imm(35000),
       "LD HL,DE; LD E,C; LD PC_TEMP24_5,16742216; LD BC,PC_TEMP24_5; LD PC_TEMP8_2,%FF; LD A,PC_TEMP8_2; CALL "
       "__ladd; LD C,E; LD DE,HL"},
      {"scalarSUB32", r("E", 32), r("E", 32), r("A", 32), "CALL __lsub"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.op, {c.d, c.a, c.b}), c.expected) << c.op << " " << c.expected;
}

TEST_F(Arith, StepsOfOneChangeMemoryWhereItLies) {
  ir::IrSymbol* x = symbol("x");
  ir::IrSymbol* v = symbol("v");
  v->flags |= ir::vf::VOLATILE;
  const struct {
    const char* op;
    CgOperand d, a;
    int32_t b;
    const char* expected;
  } cases[] = {
      // Before: LD BC,(x); INC BC; LD HL,x; LD (HL),C; INC HL; LD (HL),B.
      {"scalarADD16", mem(x), mem(x), 1, "LD HL,x; INC (HL); JR NZ,L__0; INC HL; INC (HL); L__0:"},
      {"scalarSUB16", mem(x), mem(x), -1, "LD HL,x; INC (HL); JR NZ,L__1; INC HL; INC (HL); L__1:"},
      // Before: LD HL,(IX+4); INC HL; LD (IX+4),L; LD (IX+5),H.
      {"scalarADD16", idx("IX", 4), idx("IX", 4), 1, "INC (IX+%4); JR NZ,L__2; INC (IX+%5); L__2:"},
      {"scalarADD16", idx("IY", -1), idx("IY", -1), 1, "INC (IY+%FFFFFFFF); JR NZ,L__3; INC (IY+%0); L__3:"},
      // The borrow reaches the high byte when the old low byte was 0.
      {"scalarADD16", mem(x), mem(x), -1, "LD HL,x; LD A,(HL); DEC (HL); OR A,A; JR NZ,L__4; INC HL; DEC (HL); L__4:"},
      // Before: LD A,(x); INC A; LD (x),A.
      {"scalarADD8", mem(x), mem(x), 1, "LD HL,x; INC (HL)"},
      {"scalarSUB8", mem(x), mem(x), 1, "LD HL,x; DEC (HL)"},
      // One read and one write of a volatile byte either way.
      {"scalarADD8", mem(v), mem(v), 1, "LD HL,v; INC (HL)"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.op, {c.d, c.a, imm(c.b)}), c.expected) << c.op << " " << c.expected;
  // What stays as it was: a frame variable counted down (as short through
  // a register), a displacement whose high byte leaves the signed byte, a
  // volatile variable (its bytes keep one load and one store each, in
  // order), and a volatile byte stepped twice.
  EXPECT_EQ(expand("scalarSUB16", {idx("IX", 4), idx("IX", 4), imm(1)}).find("DEC (IX"), std::string::npos);
  EXPECT_EQ(expand("scalarADD16", {idx("IX", 127), idx("IX", 127), imm(1)}).find("INC (IX"), std::string::npos);
  EXPECT_EQ(expand("scalarADD16", {mem(v), mem(v), imm(1)}).find("INC (HL)"), std::string::npos);
  EXPECT_EQ(expand("scalarADD8", {mem(v), mem(v), imm(2)}).find("INC (HL)"), std::string::npos);
  EXPECT_EQ(expand("scalarADD16", {mem(x), mem(v), imm(1)}).find("INC (HL)"), std::string::npos);
}

TEST_F(Arith, AStackReservationOfAStructureArgumentIsShort) {
  // A 300-byte argument: SP - 300 through HL, not a hundred pushes.
  EXPECT_EQ(expand("scalarSUB24", {r("SP"), r("SP"), imm(300)}),
            "LD PC_HL_IY_0,0; ADD PC_HL_IY_0,SP; LD HL,PC_HL_IY_0; LD PC_TEMP24_0,-300; ADD HL,PC_TEMP24_0; LD SP,HL");
  // The chain stops below 24 bytes, as the addition's does; an 8-bit
  // displacement takes LEA.
  EXPECT_EQ(expand("scalarSUB24", {r("SP"), r("SP"), imm(23)}),
            "PUSH BC; PUSH BC; PUSH BC; PUSH BC; PUSH BC; PUSH BC; PUSH BC; DEC SP; DEC SP");
  EXPECT_EQ(expand("scalarSUB24", {r("SP"), r("SP"), imm(24)}),
            "LD PC_HL_IY_1,0; ADD PC_HL_IY_1,SP; LD IY,PC_HL_IY_1; LEA IY,IY+%FFFFFFE8; LD SP,IY");
}

TEST_F(Arith, CompareAndBranch) {
  CgOperand target = label("L9");
  EXPECT_EQ(expand("scalarCMP8", {r("B"), imm(0)}), "LD A,B; OR A,A");
  EXPECT_EQ(expand("scalarBRANCHLT", {target}), "JP M,L9");
  EXPECT_EQ(m.zeroTestFlag, 0);
  EXPECT_EQ(expand("scalarCMP8", {r("B"), imm(5)}), "LD A,B; CP A,%5");
  EXPECT_EQ(expand("scalarBRANCHGE", {target}), "JP P,L__0; JP PE,L9; JR L__1; L__0:; JP PO,L9; L__1:");
  for_size();
  expand("scalarCMP8", {r("B"), imm(5)});
  EXPECT_EQ(expand("scalarBRANCHGE", {target}), "CALL __setflag; JP P,L9");
  EXPECT_EQ(expand("scalarCMP16", {r("BC"), imm(0)}), "LD HL,BC; CALL __scmpzero");
  EXPECT_EQ(expand("scalarCMP32", {r("E", 32), imm(0)}), "CALL __lcmpzero");
  cx.sw.optSize = 0;
  cx.sw.optSpeed = 1;
  EXPECT_EQ(expand("scalarCMP16", {r("BC"), imm(0)}), "LD.LIS PC_TEMP16_0,0; LD HL,BC; RCF; SBC.SIS HL,PC_TEMP16_0");
  // With a branch on Z or the carry next, a 16-bit compare with 0 is an OR
  // of the bytes (any size); before a signed branch the sign bit goes to
  // the carry, which the branch tests.
  {
    CgOperation compareOp, branchOp;
    compareOp.next = &branchOp;
    m.head = &compareOp;
    branchOp.number = op_number("scalarBRANCHNE");
    EXPECT_EQ(expand("scalarCMP16", {r("BC"), imm(0)}), "LD HL,BC; LD A,H; OR A,L");
    branchOp.number = op_number("scalarBRANCHLT");
    EXPECT_EQ(expand("scalarCMP16", {r("BC"), imm(0)}), "LD HL,BC; LD A,H; RLA");
    EXPECT_EQ(expand("scalarBRANCHLT", {target}), "JR C,L9");
    EXPECT_EQ(expand("scalarCMP24", {r("BC"), imm(0)}), "LD HL,BC; ADD HL,HL");
    EXPECT_EQ(expand("scalarBRANCHGE", {target}), "JR NC,L9");
    // 24 bits before an equal or not-equal branch: HL plus and minus SP,
    // which needs no register for the 0; before a branch on the carry a
    // subtraction of 0.
    branchOp.number = op_number("scalarBRANCHEQ");
    EXPECT_EQ(expand("scalarCMP24", {r("BC"), imm(0)}), "LD HL,BC; ADD HL,SP; RCF; SBC HL,SP");
    branchOp.number = op_number("scalarBRANCHUGE");
    EXPECT_EQ(expand("scalarCMP24", {r("BC"), imm(0)}), "LD PC_TEMP24_0,0; LD HL,BC; RCF; SBC HL,PC_TEMP24_0");
    // 32 bits: the four bytes, the upper byte of HL through the stack.
    branchOp.number = op_number("scalarBRANCHEQ");
    EXPECT_EQ(expand("scalarCMP32", {r("E", 32), imm(0)}),
              "LD A,E; OR A,L; PUSH HL; INC SP; POP HL; DEC SP; OR A,L; OR A,H");
    m.head = nullptr;
  }
  EXPECT_EQ(expand("scalarCMP24", {r("BC"), idx("IX", 3)}),
            "LD PC_TEMP24_1,(IX+%3); LD HL,BC; RCF; SBC HL,PC_TEMP24_1");
  EXPECT_EQ(expand("scalarCMP8", {r("B"), mem(symbol("x"))}), "LD A,B; LD HL,x; CP A,(HL)");
  // The first operand's type tells signed from unsigned.
  CgOperand isSigned = typed(r("A", 32), cx.int32_type), isUnsigned = typed(r("C", 32), cx.uint32_type);
  EXPECT_EQ(expand("scalarCMP32", {isSigned, isUnsigned}), "LD E,A; LD HL,BC; LD A,C; LD BC,DE; CALL __lcmps");
  EXPECT_EQ(expand("scalarCMP32", {isUnsigned, isSigned}), "LD HL,DE; LD E,C; CALL __lcmpu");
  EXPECT_EQ(expand("floatCMP32", {r("E", 32), r("A", 32)}), "CALL __fcmp");

  EXPECT_EQ(expand("scalarBRANCHEQ", {target}), "JR Z,L9");
  EXPECT_EQ(expand("scalarBRANCHEQ", {r("DE")}), "JR NZ,L__2; LD HL,DE; JP (HL); L__2:");
  EXPECT_EQ(expand("scalarBRANCHNE", {r("DE")}), "JR Z,L__3; LD HL,DE; JP (HL); L__3:");
  EXPECT_EQ(expand("scalarBRANCHUGE", {target}), "JR NC,L9");
  EXPECT_EQ(expand("scalarBRANCHULT", {r("DE")}), "JR NC,L__4; LD HL,DE; JP (HL); L__4:");
  EXPECT_EQ(expand("floatBRANCHGE", {target}), "JP P,L9");
  EXPECT_EQ(expand("floatBRANCHLT", {r("DE")}), "JR Z,L__5; JP P,L__5; LD HL,DE; JP (HL); L__5:");
  EXPECT_EQ(expand("scalarBRANCHGE", {r("DE")}), "JP M,L__6; LD HL,DE; JP (HL); L__6:");
  EXPECT_EQ(expand("scalarBRANCHLT", {r("DE")}), "JR Z,L__7; JP P,L__7; LD HL,DE; JP (HL); L__7:");
}

TEST_F(Arith, EveryCompareSaysWhetherItTestedForZero) {
  // After an 8-bit compare with 0 whose branch was of another kind, a
  // signed branch on another compare still tests sign and overflow.
  CgOperand target = label("L9");
  expand("scalarCMP8", {r("B"), imm(0)});
  expand("scalarBRANCHEQ", {target});
  EXPECT_EQ(m.zeroTestFlag, 1);
  expand("scalarCMP24", {r("BC"), r("DE")});
  EXPECT_EQ(m.zeroTestFlag, 0);
  const std::string lt = expand("scalarBRANCHLT", {target});
  EXPECT_EQ(lt.substr(lt.find("JP M")), "JP M,L__0; JP PE,L9; JR L__1; L__0:; JP PO,L9; L__1:");
  // floatBRANCHGE reads no flag and changes none.
  expand("scalarCMP8", {r("B"), imm(0)});
  expand("floatBRANCHGE", {target});
  EXPECT_EQ(m.zeroTestFlag, 1);
}

TEST_F(Arith, Logic) {
  const struct {
    const char* op;
    CgOperand d, a, b;
    const char* expected;
  } cases[] = {
      {"scalarAND8", r("B"), r("C"), imm(0xFE), "LD A,C; RES %0,A; LD B,A"},
      {"scalarAND8", r("B"), r("C"), imm(0x7F), "LD A,C; RES %7,A; LD B,A"},
      {"scalarAND8", r("B"), r("C"), imm(0xFF), "LD A,C; LD B,A"},
      {"scalarAND8", r("B"), r("C"), imm(0x0F), "LD A,C; AND A,%F; LD B,A"},
      {"scalarAND8", r("B"), imm(0xFE), r("C"), "LD A,C; RES %0,A; LD B,A"},
      {"scalarAND8", r("B"), r("C"), mem(symbol("x")), "LD BC,(x); LD A,C; AND A,C; LD B,A"},
      {"scalarOR8", r("B"), r("C"), imm(0x80), "LD A,C; SET %7,A; LD B,A"},
      {"scalarOR8", r("B"), r("C"), imm(0), "LD A,C; OR A,%0; LD B,A"},
      {"scalarOR8", r("B"), r("C"), imm(3), "LD A,C; OR A,%3; LD B,A"},
      {"scalarXOR8", r("B"), imm(3), r("C"), "LD A,%3; XOR A,C; LD B,A"},
      {"scalarAND16", r("DE"), r("BC"), imm(0xFF), "LD HL,BC; LD PC_TEMP8_0,L; LD E,PC_TEMP8_0; LD D,%0"},
      {"scalarAND16", r("DE"), r("BC"), imm(0x0F),
       "LD HL,BC; LD PC_TEMP8_1,L; LD A,PC_TEMP8_1; AND A,%F; LD PC_TEMP8_1,A; LD E,PC_TEMP8_1; LD D,%0"},
      {"scalarAND16", r("DE"), r("BC"), imm(0xFFFF), "LD DE,BC"},
      // With speed 16 bits go through A a byte at a time (the routine's
      // call with -optsize, below), a constant's bytes as immediates, a
      // byte of 0 loaded.
      {"scalarAND16", r("DE"), r("BC"), imm(0x100),
       "LD PC_TEMP16_0,BC; LD HL,PC_TEMP16_0; LD L,%0; LD A,H; AND A,%1; LD H,A; LD DE,HL"},
      {"scalarAND24", r("DE"), r("BC"), imm(0xFFFF),
       "LD PC_TEMP24_0,BC; LD PC_TEMP16_1,PC_TEMP24_0; LD BC,PC_TEMP16_1; CALL __stoiu; LD DE,HL"},
      {"scalarAND32", r("E", 32), r("C", 32), imm(-1), "LD HL,DE; LD E,C"},
      {"scalarAND32", r("E", 32), r("C", 32), imm(0xFFFFFF),
       "LD PC_TEMP24_1,DE; LD BC,PC_TEMP24_1; LD A,%0; LD E,A; LD HL,BC"},
      // With speed 24 and 32 bits too: the upper byte of BC through the
      // stack into A (POP AF), combined with HL's where PUSH HL leaves it.
      {"scalarOR24", r("DE"), r("BC"), r("DE"),
       "LD PC_TEMP24_2,BC; LD PC_TEMP24_3,DE; LD HL,PC_TEMP24_2; LD BC,PC_TEMP24_3; LD A,L; OR A,C; LD L,A; "
       "LD A,H; OR A,B; LD H,A; PUSH BC; INC SP; POP AF; DEC SP; PUSH HL; LD HL,2; ADD HL,SP; "
       "OR A,(HL); LD (HL),A; POP HL; LD DE,HL"},
      {"scalarXOR32", r("E", 32), r("E", 32), r("A", 32),
       "XOR A,E; LD E,A; LD A,L; XOR A,C; LD L,A; LD A,H; XOR A,B; LD H,A; PUSH BC; INC SP; POP AF; DEC SP; "
       "PUSH HL; LD HL,2; ADD HL,SP; XOR A,(HL); LD (HL),A; POP HL"},
      // A constant goes in byte by byte as immediates: a byte of 0 leaves
      // its byte alone (the upper byte of HL, so no trip through the
      // stack), one of FFh complements it.
      {"scalarXOR32", r("E", 32), r("E", 32), imm(0xFF00FF00), "LD A,E; CPL; LD E,A; LD A,H; CPL; LD H,A"},
      // The upper byte is combined where PUSH HL left it.
      {"scalarXOR32", r("E", 32), r("E", 32), imm(int32_t(0xEDB88320)),
       "LD A,E; XOR A,%ED; LD E,A; LD A,L; XOR A,%20; LD L,A; LD A,H; XOR A,%83; LD H,A; PUSH HL; "
       "LD HL,2; ADD HL,SP; LD A,(HL); XOR A,%B8; LD (HL),A; POP HL"},
      // A constant deciding L and H: PUSH HL reads the value, the upper
      // byte is combined on the stack (one bit cleared by RES), then L and H
      // are loaded.
      {"scalarAND24", r("DE"), r("DE"), imm(0x7F0000),
       "LD HL,DE; PUSH HL; LD HL,2; ADD HL,SP; RES %7,(HL); POP HL; LD L,%0; LD H,%0; LD DE,HL"},
      {"scalarAND24", r("DE"), r("DE"), imm(0x3F0000),
       "LD HL,DE; PUSH HL; LD HL,2; ADD HL,SP; LD A,(HL); AND A,%3F; LD (HL),A; POP HL; LD L,%0; LD H,%0; "
       "LD DE,HL"},
      // An upper byte the constant decides is stored, one bit set is SET.
      {"scalarAND32", r("E", 32), r("E", 32), imm(0x0000FF00),
       "LD E,%0; LD L,%0; PUSH HL; LD HL,2; ADD HL,SP; LD (HL),%0; POP HL"},
      {"scalarOR32", r("E", 32), r("E", 32), imm(0x00400001),
       "LD A,L; OR A,%1; LD L,A; PUSH HL; LD HL,2; ADD HL,SP; SET %6,(HL); POP HL"},
      // ... and one deciding all of HL is a whole load.
      {"scalarAND32", r("E", 32), r("E", 32), imm(int32_t(0xFF000000)), "LD HL,0"},
      {"scalarOR32", r("E", 32), r("E", 32), imm(0x00FFFFFF), "LD HL,16777215"},
      {"scalarOR24", r("DE"), imm(0xFF), r("DE"), "LD HL,DE; LD L,%FF; LD DE,HL"},
      // A frame variable into itself: each byte where it lies, through A,
      // left alone, loaded or complemented.
      {"scalarXOR32", idx("IX", 3), idx("IX", 3), imm(int32_t(0xEDB88320)),
       "LD A,(IX+%3); XOR A,%20; LD (IX+%3),A; LD A,(IX+%4); XOR A,%83; LD (IX+%4),A; LD A,(IX+%5); "
       "XOR A,%B8; LD (IX+%5),A; LD A,(IX+%6); XOR A,%ED; LD (IX+%6),A"},
      {"scalarOR32", idx("IY", 2), imm(0x01FF0000), idx("IY", 2),
       "LD (IY+%4),%FF; LD A,(IY+%5); OR A,%1; LD (IY+%5),A"},
      {"scalarXOR24", idx("IX", -3), idx("IX", -3), imm(0xFF0000), "LD A,(IX+%FFFFFFFF); CPL; LD (IX+%FFFFFFFF),A"},
      {"scalarAND32", idx("IX", 3), idx("IX", 3), imm(int32_t(0xFFFFFF00)), "LD (IX+%3),%0"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.op, {c.d, c.a, c.b}), c.expected) << c.op << " " << c.expected;
  EXPECT_EQ(expand("scalarNOT8", {r("B"), r("C")}), "LD A,C; CPL; LD B,A");
  EXPECT_EQ(expand("scalarNEG8", {r("B"), r("C")}), "LD A,C; NEG; LD B,A");
  // A negation 0 - a in HL, from another pair.
  EXPECT_EQ(expand("scalarNEG24", {r("DE"), r("BC")}),
            "LD PC_TEMP24_4,BC; RCF; SBC HL,HL; SBC HL,PC_TEMP24_4; LD PC_TEMP24_5,HL; LD DE,PC_TEMP24_5");
  // A complement of 32 bits: E complemented, HL as 0 - HL - 1 from BC; a
  // negation takes the borrow into E.
  EXPECT_EQ(expand("scalarNOT32", {r("C", 32), r("C", 32)}),
            "LD HL,DE; LD E,C; LD BC,HL; LD A,E; CPL; LD E,A; RCF; SBC HL,HL; SBC HL,BC; DEC HL; LD C,E; LD DE,HL");
  EXPECT_EQ(expand("scalarNEG32", {r("C", 32), r("C", 32)}),
            "LD HL,DE; LD E,C; LD BC,HL; RCF; SBC HL,HL; SBC HL,BC; LD A,%0; SBC A,E; LD E,A; LD C,E; LD DE,HL");
  EXPECT_EQ(expand("scalarOR16", {r("DE"), r("BC"), r("DE")}),
            "LD PC_TEMP16_2,BC; LD PC_TEMP16_3,DE; LD HL,PC_TEMP16_2; LD BC,PC_TEMP16_3; LD A,L; OR A,C; LD L,A; "
            "LD A,H; OR A,B; LD H,A; LD DE,HL");
  // With size 16 bits still inline (two bytes more than the call, the
  // routine left out), 24 and 32 bits by the routines.
  for_size();
  EXPECT_EQ(expand("scalarXOR16", {r("DE"), r("BC"), r("DE")}),
            "LD PC_TEMP16_4,BC; LD PC_TEMP16_5,DE; LD HL,PC_TEMP16_4; LD BC,PC_TEMP16_5; LD A,L; XOR A,C; LD L,A; "
            "LD A,H; XOR A,B; LD H,A; LD DE,HL");
  EXPECT_EQ(expand("scalarOR24", {r("DE"), r("BC"), r("DE")}),
            "LD PC_TEMP24_6,BC; LD PC_TEMP24_7,DE; LD HL,PC_TEMP24_6; LD BC,PC_TEMP24_7; CALL __ior; LD DE,HL");
  EXPECT_EQ(expand("scalarXOR32", {r("E", 32), r("E", 32), r("A", 32)}), "CALL __lxor");
  // Not in place: into another variable, or a last byte out of reach of
  // (IX+d).
  cx.sw.optSize = 0;
  cx.sw.optSpeed = 1;
  for (const auto& [d, a] : {std::pair{idx("IX", 3), idx("IX", 7)}, {idx("IX", 125), idx("IX", 125)}})
    EXPECT_EQ(expand("scalarXOR32", {d, a, imm(1)}).find("LD A,(IX+%"), std::string::npos) << d.value;
}

TEST_F(Arith, Shifts) {
  const struct {
    const char* op;
    int32_t count;
    const char* expected;
  } cases[] = {
      {"scalarSHL8", 4, "LD A,C; ADD A,A; ADD A,A; ADD A,A; ADD A,A; LD B,A"},
      {"scalarSHL8", 5,
       "LD PC_TEMP8_0,C; LD PC_TEMP8_1,%5; LD A,PC_TEMP8_0; LD B,PC_TEMP8_1; CALL __bshl; LD PC_TEMP8_2,A; "
       "LD B,PC_TEMP8_2"},
      {"scalarSHRU8", 5, "LD A,C; SRL A; SRL A; SRL A; SRL A; SRL A; LD B,A"},
      {"scalarSHRS8", 6, "LD B,%6; LD A,C; CALL __bshrs; LD PC_TEMP8_3,A; LD B,PC_TEMP8_3"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.op, {r("B"), r("C"), imm(c.count)}), c.expected) << c.op;
  const struct {
    const char* op;
    int32_t count;
    const char* expected;
  } wide[] = {
      {"scalarSHL16", 8, "LD HL,BC; LD H,L; LD L,%0; LD DE,HL"},
      {"scalarSHL16", 7,
       "LD HL,BC; ADD HL,HL; ADD HL,HL; ADD HL,HL; ADD HL,HL; ADD HL,HL; ADD HL,HL; ADD HL,HL; "
       "LD DE,HL"},
      // With speed: the byte moves and the rest shifts in registers (the
      // routine with -optsize, below, and past the rows' counts).
      {"scalarSHL16", 9, "LD HL,BC; LD H,L; LD L,%0; ADD HL,HL; LD DE,HL"},
      {"scalarSHRU16", 11, "LD HL,BC; LD L,H; LD H,%0; SRL L; SRL L; SRL L; LD DE,HL"},
      {"scalarSHRU16", 13, "LD HL,BC; LD A,H; RLCA; RLCA; RLCA; AND A,%7; LD L,A; LD H,%0; LD DE,HL"},
      {"scalarSHRS16", 10, "LD HL,BC; LD L,H; LD A,H; ADD A,A; SBC A,A; LD H,A; SRA L; SRA L; LD DE,HL"},
      {"scalarSHRU16", 2, "LD HL,BC; SRL H; RR L; SRL H; RR L; LD DE,HL"},
      {"scalarSHRS16", 1, "LD HL,BC; SRA H; RR L; LD DE,HL"},
      {"scalarSHRU16", 5, "LD HL,BC; LD A,%5; CALL __sshru_b; LD DE,HL"},
      {"scalarSHRS16", 8, "LD HL,BC; LD L,H; LD A,H; ADD A,A; SBC A,A; LD H,A; LD DE,HL"},
      {"scalarSHRU16", 8, "LD HL,BC; LD L,H; LD H,%0; LD DE,HL"},
      {"scalarSHL24", -1, "LD DE,0"},
      {"scalarSHL24", 16, "LD HL,BC; PUSH HL; UEXT HL; PUSH HL; INC SP; POP HL; INC SP; INC SP; LD DE,HL"},
      {"scalarSHRU24", 8, "UEXT HL; PUSH HL; LD HL,BC; PUSH HL; INC SP; POP HL; INC SP; INC SP; LD DE,HL"},
      {"scalarSHRS24", 16,
       "LD PC_TEMP24_0,BC; DEC SP; PUSH PC_TEMP24_0; INC SP; POP AF; SEXT HL; PUSH HL; PUSH PC_TEMP24_0; INC SP; "
       "INC SP; POP PC_TEMP24_0; INC SP; LD DE,PC_TEMP24_0"},
  };
  for (const auto& c : wide) EXPECT_EQ(expand(c.op, {r("DE"), r("BC"), imm(c.count)}), c.expected) << c.op;
  // A count in a register: its low byte in A for the routine's byte form.
  EXPECT_EQ(expand("scalarSHL16", {r("DE"), r("BC"), r("HL")}),
            "LD PC_TEMP16_0,BC; LD A,L; LD HL,PC_TEMP16_0; CALL __sshl_b; LD DE,HL");
  for_size();
  EXPECT_EQ(expand("scalarSHL24", {r("DE"), r("BC"), imm(16)}), "LD HL,BC; LD A,%10; CALL __ishl_b; LD DE,HL");
  // With size, 16 bits: by 1, and by 9 to 11 past the byte, in registers;
  // the rest by the routines.
  EXPECT_EQ(expand("scalarSHL16", {r("DE"), r("BC"), imm(9)}), "LD HL,BC; LD H,L; LD L,%0; ADD HL,HL; LD DE,HL");
  EXPECT_EQ(expand("scalarSHL16", {r("DE"), r("BC"), imm(12)}), "LD HL,BC; LD A,%C; CALL __sshl_b; LD DE,HL");
  EXPECT_EQ(expand("scalarSHRU16", {r("DE"), r("BC"), imm(11)}),
            "LD HL,BC; LD L,H; LD H,%0; SRL L; SRL L; SRL L; LD DE,HL");
  EXPECT_EQ(expand("scalarSHRU16", {r("DE"), r("BC"), imm(1)}), "LD HL,BC; SRL H; RR L; LD DE,HL");
  EXPECT_EQ(expand("scalarSHRU16", {r("DE"), r("BC"), imm(2)}), "LD HL,BC; LD A,%2; CALL __sshru_b; LD DE,HL");
  cx.sw.optSize = 0;
  cx.sw.optSpeed = 1;
  // 32 bits: the byte forms and the result steps of the routines.
  EXPECT_EQ(expand("scalarSHL32", {r("E", 32), idx("IX", 3), imm(24)}),
            "LD PC_TEMP8_4,(IX+%3); LD PC_TEMP24_1,0; LD E,PC_TEMP8_4; LD HL,PC_TEMP24_1");
  EXPECT_EQ(expand("scalarSHL32", {r("E", 32), r("A", 32), imm(24)}),
            "LD PC_TEMP8_5,C; LD PC_TEMP24_2,0; LD E,PC_TEMP8_5; LD HL,PC_TEMP24_2");
  EXPECT_EQ(expand("scalarSHRU32", {r("E", 32), r("A", 32), imm(24)}),
            "LD PC_TEMP8_6,A; LD PC_TEMP24_3,BC; LD A,PC_TEMP8_6; UEXT HL; LD L,A; LD PC_TEMP24_3,HL; "
            "LD PC_TEMP8_6,%0; LD E,PC_TEMP8_6; LD HL,PC_TEMP24_3");
  // A constant folds: 12345678h >> 8.
  EXPECT_EQ(expand("scalarSHRU32", {r("E", 32), imm(0x12345678), imm(8)}),
            "LD PC_TEMP24_5,1193046; LD HL,PC_TEMP24_5; LD PC_TEMP8_8,%0; LD E,PC_TEMP8_8");
  // With speed, small counts a bit at a time: right in A, H, L and C with
  // the upper byte of BC in H, left in E:HL.
  EXPECT_EQ(expand("scalarSHRS32", {r("E", 32), idx("IX", 3), imm(2)}),
            "LD PC_TEMP24_6,(IX+%3); LD BC,PC_TEMP24_6; LD PC_TEMP8_9,(IX+%6); LD A,PC_TEMP8_9; PUSH BC; INC SP; "
            "POP HL; DEC SP; SRA A; RR H; RR L; RR C; SRA A; RR H; RR L; RR C; PUSH HL; DEC SP; POP HL; INC SP; "
            "LD L,C; LD E,A");
  EXPECT_EQ(expand("scalarSHL32", {r("E", 32), r("E", 32), imm(2)}), "ADD HL,HL; RL E; ADD HL,HL; RL E");
  // A frame variable shifted right into itself by a bit or two: its bytes
  // where they lie, the high one first; by three in registers.
  EXPECT_EQ(expand("scalarSHRU32", {idx("IX", 3), idx("IX", 3), imm(2)}),
            "SRL (IX+%6); RR (IX+%5); RR (IX+%4); RR (IX+%3); SRL (IX+%6); RR (IX+%5); RR (IX+%4); RR (IX+%3)");
  EXPECT_EQ(expand("scalarSHRS32", {idx("IY", -4), idx("IY", -4), imm(1)}),
            "SRA (IY+%FFFFFFFF); RR (IY+%FFFFFFFE); RR (IY+%FFFFFFFD); RR (IY+%FFFFFFFC)");
  // Past the chain's counts, a left shift into A above E:HL (zero, or the
  // sign fill) and a step down by a byte or two through the stack.
  EXPECT_EQ(expand("scalarSHRU32", {r("E", 32), r("A", 32), imm(5)}),
            "LD E,A; LD HL,BC; XOR A,A; ADD HL,HL; RL E; RLA; ADD HL,HL; RL E; RLA; ADD HL,HL; RL E; RLA; "
            "PUSH DE; PUSH HL; INC SP; POP HL; INC SP; INC SP; LD E,A");
  // From three bits on the step is shorter and faster than the chain.
  EXPECT_EQ(expand("scalarSHRU32", {r("E", 32), r("E", 32), imm(4)}),
            "XOR A,A; ADD HL,HL; RL E; RLA; ADD HL,HL; RL E; RLA; ADD HL,HL; RL E; RLA; ADD HL,HL; RL E; RLA; "
            "PUSH DE; PUSH HL; INC SP; POP HL; INC SP; INC SP; LD E,A");
  EXPECT_EQ(expand("scalarSHRS32", {r("E", 32), r("E", 32), imm(15)}),
            "LD A,E; RLA; SBC A,A; ADD HL,HL; RL E; RLA; LD D,A; PUSH DE; PUSH HL; INC SP; INC SP; POP HL; INC SP; "
            "RLA; SBC A,A; LD E,A");
  // A logical shift by 8 of an operand no sequence reaches is an error.
  EXPECT_EQ(expand("scalarSHRU32", {r("E", 32), plus_symbol(), imm(8)}),
            "CALL __lshru; LD PC_TEMP8_11,A; LD PC_TEMP24_8,BC; LD E,PC_TEMP8_11; LD HL,PC_TEMP24_8");
  // With size, the call, but a left shift by 1 or 2 still in E:HL.
  for_size();
  EXPECT_EQ(expand("scalarSHRU32", {r("E", 32), r("A", 32), imm(1)}),
            "LD L,%1; CALL __lshru; LD PC_TEMP8_12,A; LD PC_TEMP24_9,BC; LD E,PC_TEMP8_12; LD HL,PC_TEMP24_9");
  EXPECT_EQ(expand("scalarSHL32", {r("E", 32), r("E", 32), imm(1)}), "ADD HL,HL; RL E");
  // In place by one bit (16 bytes, fewer than the call's loads, call and
  // stores), by two the call.
  EXPECT_EQ(expand("scalarSHRU32", {idx("IX", 3), idx("IX", 3), imm(1)}),
            "SRL (IX+%6); RR (IX+%5); RR (IX+%4); RR (IX+%3)");
  EXPECT_NE(expand("scalarSHRU32", {idx("IX", 3), idx("IX", 3), imm(2)}).find("CALL __lshru"), std::string::npos);
  // A logic in place when it takes no more bytes than the call with its
  // loads and stores (22 for 32 bits), else the call once it is linked.
  EXPECT_EQ(expand("scalarOR32", {idx("IX", 3), idx("IX", 3), imm(0x80000001)}),
            "LD A,(IX+%3); OR A,%1; LD (IX+%3),A; LD A,(IX+%6); OR A,%80; LD (IX+%6),A");
  EXPECT_NE(expand("scalarXOR32", {idx("IX", 3), idx("IX", 3), imm(0x01010101)}).find("CALL __lxor"),
            std::string::npos);
  EXPECT_NE(console().find("ERROR (400) FATAL - hscalarSHRU32 00008015\n"), std::string::npos) << console();
  // Not in place: by three bits, into another variable, or a last byte
  // out of reach of (IX+d).
  cx.sw.optSize = 0;
  cx.sw.optSpeed = 1;
  for (const auto& [d, a, count] : {std::tuple{idx("IX", 3), idx("IX", 3), 3},
                                    {idx("IX", 3), idx("IX", 7), 1},
                                    {idx("IX", 125), idx("IX", 125), 1}})
    EXPECT_EQ(expand("scalarSHRU32", {d, a, imm(count)}).find("RR ("), std::string::npos) << d.value << " " << count;
}

TEST_F(Arith, MultiplyAndDivide) {
  EXPECT_EQ(expand("scalarMULS8", {r("B"), r("C"), r("D")}),
            "LD PC_TEMP8_0,C; LD PC_TEMP8_1,D; MLT PC_TEMP24_0; LD B,PC_TEMP8_1");
  EXPECT_EQ(expand("fractMULU8", {r("B"), r("C"), r("D")}),
            "LD PC_TEMP8_2,C; LD PC_TEMP8_3,D; MLT PC_TEMP24_1; LD B,PC_TEMP8_2");
  EXPECT_EQ(expand("scalarMULU24", {r("DE"), r("BC"), imm(8)}),
            "LD PC_HL_IY_0,BC; LD HL,PC_HL_IY_0; ADD HL,HL; ADD HL,HL; ADD HL,HL; LD DE,HL");
  EXPECT_EQ(expand("scalarMULS24", {r("DE"), r("BC"), imm(6)}),
            "LD PC_HL_IY_1,BC; LD PC_BC_DE_IY_0,PC_HL_IY_1; LD HL,PC_HL_IY_1; ADD HL,HL; ADD HL,HL; "
            "ADD HL,PC_BC_DE_IY_0; ADD HL,PC_BC_DE_IY_0; LD DE,HL");
  EXPECT_EQ(expand("scalarMULU24", {r("DE"), r("BC"), imm(5)}),
            "LD PC_HL_IY_2,BC; LD PC_BC_DE_IY_1,PC_HL_IY_2; LD HL,PC_HL_IY_2; ADD HL,HL; ADD HL,HL; "
            "ADD HL,PC_BC_DE_IY_1; LD DE,HL");
  EXPECT_EQ(expand("scalarMULU24", {r("DE"), r("BC"), imm(256)}),
            "LD PC_TEMP24_2,BC; LD PC_TEMP24_3,256; LD HL,PC_TEMP24_2; LD BC,PC_TEMP24_3; CALL __imulu; LD DE,HL");
  EXPECT_EQ(expand("scalarMULU16", {r("DE"), r("BC"), r("DE")}),
            "LD PC_TEMP16_0,BC; LD PC_TEMP16_1,DE; LD BC,PC_TEMP16_0; LD HL,PC_TEMP16_1; CALL __smulu; LD DE,HL");
  EXPECT_EQ(expand("scalarREMS8", {r("B"), r("D"), r("E")}),
            "LD C,E; LD A,D; CALL __brems; LD PC_TEMP8_4,A; LD B,PC_TEMP8_4");
  EXPECT_EQ(expand("scalarDIVS8", {r("D"), r("E"), r("L")}),
            "LD B,E; LD C,L; CALL __bdivs; LD PC_TEMP8_5,A; LD D,PC_TEMP8_5");
  EXPECT_EQ(expand("scalarDIVU32", {r("C", 32), r("E", 32), r("A", 32)}), "CALL __ldivu; LD C,E; LD DE,HL");
  EXPECT_EQ(expand("scalarREMU24", {r("DE"), r("BC"), r("DE")}),
            "LD PC_TEMP24_4,BC; LD PC_TEMP24_5,DE; LD HL,PC_TEMP24_4; LD BC,PC_TEMP24_5; CALL __iremu; LD DE,HL");
}

TEST_F(Arith, FloatAndFractArithmetic) {
  EXPECT_EQ(expand("floatSUB32", {idx("IX", 3), r("C", 32), r("E", 32)}),
            "LD A,C; LD BC,DE; CALL __fsub; LD PC_TEMP8_0,A; LD PC_TEMP24_0,BC; LD (IX+%3),PC_TEMP24_0; "
            "LD PC_TEMP8_1,PC_TEMP8_0; LD (IX+%6),PC_TEMP8_1");
  EXPECT_EQ(expand("floatNEG32", {r("C", 32), idx("IX", 3)}),
            "LD PC_TEMP24_1,(IX+%3); LD BC,PC_TEMP24_1; LD PC_TEMP8_2,(IX+%6); LD A,PC_TEMP8_2; CALL __fneg; "
            "LD PC_TEMP8_3,A; LD PC_TEMP24_2,BC; LD C,PC_TEMP8_3; LD DE,PC_TEMP24_2");
  EXPECT_EQ(expand("fractDIVS8", {r("D"), r("E"), idx("IX", 3)}), "LD B,E; LD C,(IX+%3); CALL __bdivs; LD D,A");
  EXPECT_EQ(expand("fractMULS8", {r("D"), r("E"), r("C")}), "LD H,E; LD L,C; CALL __frbmuls; LD D,A");
  EXPECT_EQ(expand("fractMULU16", {r("DE"), r("BC"), r("DE")}), "LD HL,BC; LD BC,DE; CALL __frsmulu; LD DE,HL");
  EXPECT_EQ(expand("fractDIVU24", {r("DE"), r("BC"), r("DE")}),
            "LD PC_TEMP24_3,BC; LD HL,PC_TEMP24_3; LD BC,DE; CALL __idivu; LD PC_TEMP24_4,HL; LD DE,PC_TEMP24_4");
  EXPECT_EQ(expand("fractDIVS32", {r("E", 32), r("E", 32), r("A", 32)}), "CALL __ldivs");
}

TEST_F(Arith, SizeInlinesWhileTheRoutineCostsMoreThanItsUses) {
  cx.sw.optSize = 1;
  cx.sw.optSpeed = 0;
  // A module's first compares with 0 (three bytes more than the call) stay
  // inline while they cost less than the routine's thirteen bytes, then
  // the routine; once it is called the rest call it too.
  const char* inlined = "LD.LIS PC_TEMP16_0,0; LD HL,BC; RCF; SBC.SIS HL,PC_TEMP16_0";
  EXPECT_EQ(expand("scalarCMP16", {r("BC"), imm(0)}), inlined);
  for (int i = 0; i < 3; ++i) expand("scalarCMP16", {r("BC"), imm(0)});
  EXPECT_EQ(expand("scalarCMP16", {r("BC"), imm(0)}), "LD HL,BC; CALL __scmpzero");
  EXPECT_EQ(expand("scalarCMP16", {r("BC"), imm(0)}), "LD HL,BC; CALL __scmpzero");
  // A right shift by one bit inline at first; an unlisted routine never.
  EXPECT_EQ(expand("scalarSHRU32", {r("E", 32), r("E", 32), imm(1)}).find("CALL"), std::string::npos);
  EXPECT_NE(expand("scalarSHL32", {r("E", 32), r("E", 32), imm(8)}).find("CALL __lshl"), std::string::npos);
  // Then six arithmetic shifts by 15 (18 bytes, counted as eleven more
  // than the call; with the shift by one, 76 of the routine's 76), the
  // seventh calls.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(expand("scalarSHRS32", {r("E", 32), r("E", 32), imm(15)}).find("CALL"), std::string::npos) << i;
  EXPECT_NE(expand("scalarSHRS32", {r("E", 32), r("E", 32), imm(15)}).find("CALL __lshrs"), std::string::npos);
  // Two 24-bit ORs inline (twelve bytes more each, 28 the routine), the
  // third calls it; one signed branch inline (six bytes more, 10 the
  // routine), the next calls __setflag.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(expand("scalarOR24", {r("DE"), r("BC"), r("DE")}).find("CALL"), std::string::npos) << i;
  EXPECT_NE(expand("scalarOR24", {r("DE"), r("BC"), r("DE")}).find("CALL __ior"), std::string::npos);
  // A 32-bit XOR of a frame variable in place with a constant changing
  // every byte (32 bytes, ten more than the call and its loads and stores):
  // three of them together cost less than __lxor's 37 bytes, the fourth
  // calls it.
  const std::string inPlace = expand("scalarXOR32", {idx("IX", 3), idx("IX", 3), imm(0x01010101)});
  EXPECT_EQ(inPlace.substr(0, 40), "LD A,(IX+%3); XOR A,%1; LD (IX+%3),A; LD") << inPlace;
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(expand("scalarXOR32", {idx("IX", 3), idx("IX", 3), imm(0x01010101)}).find("CALL"), std::string::npos)
        << i;
  EXPECT_NE(expand("scalarXOR32", {idx("IX", 3), idx("IX", 3), imm(0x01010101)}).find("CALL __lxor"),
            std::string::npos);
  CgOperand target = label("L9");
  expand("scalarCMP8", {r("B"), imm(5)});
  EXPECT_EQ(expand("scalarBRANCHGE", {target}), "JP P,L__0; JP PE,L9; JR L__1; L__0:; JP PO,L9; L__1:");
  expand("scalarCMP8", {r("B"), imm(5)});
  EXPECT_EQ(expand("scalarBRANCHLT", {target}), "CALL __setflag; JP M,L9");
}

}  // namespace
}  // namespace velmora::cg

namespace velmora::cg {
namespace {

TEST_F(Arith, SizeMultipliesAShortByAByteWithTheByteRoutineOnlyWhereItIsLinkedAnyway) {
  cx.sw.optSize = 1;
  cx.sw.optSpeed = 0;
  // Nothing calls the 24-bit routines yet: a factor of few bits adds
  // (75 is 1001011b: six doublings, three additions of the copy), one of
  // many bits calls the 16-bit routine.
  EXPECT_EQ(expand("scalarMULU16", {r("DE"), r("BC"), imm(75)}),
            "LD PC_TEMP16_0,BC; LD PC_TEMP16_1,PC_TEMP16_0; LD HL,PC_TEMP16_0; ADD HL,HL; ADD HL,HL; ADD HL,HL; "
            "ADD HL,PC_TEMP16_1; ADD HL,HL; ADD HL,HL; ADD HL,PC_TEMP16_1; ADD HL,HL; ADD HL,PC_TEMP16_1; LD DE,HL");
  const std::string wide = expand("scalarMULU16", {r("DE"), r("BC"), imm(0x5555)});
  EXPECT_NE(wide.find("CALL __smulu"), std::string::npos) << wide;
  EXPECT_EQ(wide.find("__imul_b"), std::string::npos) << wide;
  // Once the module calls __imul_b, a factor of one byte (either operand,
  // signed or not) takes it; a wider factor still the 16-bit routine.
  expand("scalarMULU24", {r("DE"), r("BC"), r("HL")});
  EXPECT_EQ(expand("scalarMULU16", {r("DE"), r("BC"), imm(75)}),
            "LD PC_TEMP16_4,BC; LD HL,PC_TEMP16_4; LD A,%4B; CALL __imul_b; LD DE,HL");
  EXPECT_EQ(expand("scalarMULS16", {r("DE"), imm(255), r("DE")}),
            "LD PC_TEMP16_5,DE; LD HL,PC_TEMP16_5; LD A,%FF; CALL __imul_b; LD DE,HL");
  EXPECT_NE(expand("scalarMULU16", {r("DE"), r("BC"), imm(0x5555)}).find("CALL __smulu"), std::string::npos);
  EXPECT_NE(expand("scalarMULU16", {r("DE"), r("BC"), imm(0)}).find("CALL __smulu"), std::string::npos);
  // With speed a factor of few bits always adds, a power of two only
  // doubles; one of many bits calls the 16-bit routine.
  cx.sw.optSize = 0;
  cx.sw.optSpeed = 1;
  const std::string fast = expand("scalarMULU16", {r("DE"), r("BC"), imm(75)});
  EXPECT_EQ(fast.find("CALL"), std::string::npos) << fast;
  const std::string doubled = expand("scalarMULS16", {r("DE"), r("BC"), imm(256)});
  EXPECT_NE(doubled.find("LD HL,PC_TEMP16_12; ADD HL,HL; ADD HL,HL; ADD HL,HL; ADD HL,HL; ADD HL,HL; ADD HL,HL; "
                         "ADD HL,HL; ADD HL,HL; LD DE,HL"),
            std::string::npos)
      << doubled;
  EXPECT_EQ(doubled.find("CALL"), std::string::npos) << doubled;
  EXPECT_NE(expand("scalarMULU16", {r("DE"), r("BC"), imm(0x5555)}).find("CALL __smulu"), std::string::npos);
}

// 32-bit shifts by whole bytes that need no register of the allocator's:
// left by 8 and 16 in E:HL (the upper byte of HL down into A through POP AF,
// HL popped a byte higher), logically right by 16 of a frame variable (its
// upper two bytes into a cleared BC).
TEST_F(Arith, ShiftsOfALongByWholeBytesTakeNoTemporary) {
  cx.sw.optSize = 0;
  cx.sw.optSpeed = 1;
  const struct {
    const char* op;
    CgOperand a;
    int32_t count;
    const char* expected;
  } cases[] = {
      {"scalarSHL32", r("E", 32), 8,
       "PUSH HL; INC SP; POP AF; DEC SP; LD E,A; PUSH HL; DEC SP; POP HL; INC SP; LD L,%0"},
      {"scalarSHL32", r("E", 32), 16, "LD E,H; LD H,L; LD L,%0; PUSH HL; DEC SP; POP HL; INC SP; LD L,%0"},
      {"scalarSHRU32", idx("IX", 3), 16, "LD BC,0; LD C,(IX+%5); LD B,(IX+%6); XOR A,A; LD E,A; LD HL,BC"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(expand(c.op, {r("E", 32), c.a, imm(c.count)}), c.expected) << c.op << " " << c.count;
}
}  // namespace
}  // namespace velmora::cg
