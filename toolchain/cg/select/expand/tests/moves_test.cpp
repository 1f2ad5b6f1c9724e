// The moves of every width and their large-displacement paths, printed as
// the assembly file shows them, with pseudo registers by class.
#include "expand_fixture.h"

namespace velmora::cg {
namespace {

using testing::ExpandFixture;

// Drives each move by name through expand and compares the instructions it emits, joined by "; ",
// with the exact text expected. Operands come from the fixture's builders and the two helpers
// below. Each register class numbers its pseudo registers on through a whole test, so adding,
// dropping or reordering an expand call changes the numbers later lines expect. The optimisation
// switches and the allocation flag also stay as set until the test ends, which is why the cases
// that need them come after the change.
struct Moves : ExpandFixture {
  // Must stay above the types: members are initialised in the order of declaration, and each type
  // is built through this reference.
  ir::IrModule& ir = CgFixture::m;
  // NEAR gives an internal I/O object, reached by IN0 and OUT0 at a constant port; FAR gives an
  // external one, whose address travels in BC. The range sets the width: 0 to 255 is one byte.
  IrType* intio8 = ir.qualified(ir::qa::NEAR, ir.integer_type(0, 255));
  IrType* extio8 = ir.qualified(ir::qa::FAR, ir.integer_type(0, 255));
  IrType* intio16 = ir.qualified(ir::qa::NEAR, ir.integer_type(0, 65535));
  IrType* extio16 = ir.qualified(ir::qa::FAR, ir.integer_type(0, 65535));
  IrType* intio32 = ir.qualified(ir::qa::NEAR, ir.integer_type(0, 0x7FFFFFFF));

  // Sets both switches, and nothing here sets them back: whatever a test expands after this call
  // is expanded for size.
  void for_size() {
    cx.sw.optSize = 1;
    cx.sw.optSpeed = 0;
  }
  // Memory at a fixed address of a space.
  CgOperand port(int32_t address, IrType* type) {
    // With no symbol the number is the whole address, so port(0x40, intio8) is written as OUT0
    // (64).
    CgOperand o = mem(nullptr, address);
    o.type = type;
    return o;
  }
  // A pointer register of the class that is HL or IY, plus a displacement.
  CgOperand through_hl_iy(int32_t d) {
    // Each call takes a new pseudo register, so two calls in one test give operands with different
    // numbers.
    CgOperand o = p(75);
    o.mode = am::INDEXED;
    o.value = d;
    return o;
  }
};

// A LEA and the access after it each add a signed byte, so the walk reaches from -256 to 254: -200
// is -128 then -72 (%FFFFFFB8), 200 is 127 then 73 (%49). One step further, at 255 or -257, the
// routine is called with the displacement in BC. In the two-byte store at -130 the high byte's
// temporary is numbered before the low one's, hence PC_TEMP8_1 at the lower address.
TEST_F(Moves, IndexWalkOrRunTimeRoutineWithOptimiseForSize) {
  for_size();
  const struct {
    const char* op;
    CgOperand d, s;
    const char* expected;
  } cases[] = {
      {"scalarMOVE8", r("B"), idx("IX", -200), "LEA IY,IX+%FFFFFF80; LD A,(IY+%FFFFFFB8); LD B,A"},
      {"scalarMOVE8", r("B"), idx("IX", 254), "LEA IY,IX+%7F; LD A,(IY+%7F); LD B,A"},
      {"scalarMOVE8", r("B"), idx("IX", 255), "LD BC,255; CALL __bldix; LD B,A"},
      {"scalarMOVE8", r("B"), idx("IX", -256), "LEA IY,IX+%FFFFFF80; LD A,(IY+%FFFFFF80); LD B,A"},
      {"scalarMOVE8", r("B"), idx("IX", -257), "LD BC,-257; CALL __bldix; LD B,A"},
      {"scalarMOVE8", r("B"), idx("IX", -128), "LD B,(IX+%FFFFFF80)"},
      {"scalarMOVE8", r("B"), idx("IX", 127), "LD B,(IX+%7F)"},
      {"scalarMOVE8", idx("DE", 400), r("C"), "LD A,C; LD BC,400; LD IY,DE; CALL __bstiy"},
      {"scalarMOVE24", idx("IX", 200), r("DE"), "LD PC_TEMP24_0,DE; LEA IY,IX+%7F; LD (IY+%49),PC_TEMP24_0"},
      {"scalarMOVE24", r("DE"), idx("IY", 1000), "LD BC,1000; CALL __ildiy; LD DE,HL"},
      {"scalarMOVE16", r("DE"), idx("IX", 130), "LEA IY,IX+%7F; LD PC_PTR24_0,(IY+%3); LD DE,PC_PTR24_0"},
      {"scalarMOVE16", idx("IX", -130), r("DE"),
       "LD PC_TEMP24_1,DE; LEA IY,IX+%FFFFFF80; LD (IY+%FFFFFFFE),PC_TEMP8_1; LD (IY+%FFFFFFFF),PC_TEMP8_0"},
      // Both bytes of a two-byte store must lie within the walk.
      {"scalarMOVE16", idx("IX", 254), r("DE"), "LD HL,DE; LD BC,254; CALL __sstix"},
      {"scalarMOVE32", r("E", 32), idx("IX", 130), "LD BC,130; CALL __lldix"},
      {"scalarMOVE32", idx("IX", -130), r("A", 32), "LD E,A; LD HL,BC; LD BC,-130; CALL __lstix"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.op, {c.d, c.s}), c.expected) << c.op << " " << c.expected;
}

// Once registers are assigned no pseudo register may appear, so a register the expansion borrows
// is pushed and popped around it.
TEST_F(Moves, AfterAllocationEveryRegisterUsedIsSaved) {
  m.coloringStarted = true;
  // The routine answers in HL, which is the destination here, so only BC needs saving.
  EXPECT_EQ(expand("scalarMOVE24", {r("HL"), idx("IX", -500)}), "PUSH BC; LD BC,-500; CALL __ildix; POP BC");
  // HL is borrowed for the answer, so DE must be loaded from it before POP HL brings the old value
  // back.
  EXPECT_EQ(expand("scalarMOVE24", {r("DE"), idx("IX", -500)}),
            "PUSH BC; LD BC,-500; PUSH HL; CALL __ildix; LD DE,HL; POP HL; POP BC");
  EXPECT_EQ(expand("scalarMOVE24", {idx("IX", 300), r("DE")}),
            "PUSH BC; PUSH HL; LD HL,DE; LD BC,300; CALL __istix; POP HL; POP BC");
  // Spill code may stand between a comparison and its jump: a byte's
  // move keeps the flags, through the walk, the routine or the stack.
  EXPECT_EQ(expand("scalarMOVE8", {r("C"), idx("IX", -200)}),
            "PUSH IY; LEA IY,IX+%FFFFFF80; LD C,(IY+%FFFFFFB8); POP IY");
  // ADD changes the flags, so AF is saved outermost. IX reaches the sum through DE, which is
  // therefore saved too.
  EXPECT_EQ(expand("scalarMOVE8", {r("C"), idx("IX", 300)}),
            "PUSH AF; PUSH IY; PUSH DE; LD IY,300; LD DE,IX; ADD IY,DE; LD C,(IY); POP DE; POP IY; POP AF");
  EXPECT_EQ(expand("scalarMOVE8", {idx("IX", -300), r("A")}), "PUSH BC; LD BC,-300; CALL __bstix; POP BC");
  // The byte arrives in A, so a PUSH AF and POP AF pair, as in the case for C, would overwrite it.
  // Calling the routine needs only BC saved.
  EXPECT_EQ(expand("scalarMOVE8", {r("A"), idx("IX", 300)}), "PUSH BC; LD BC,300; CALL __bldix; POP BC");
  for_size();
  // The walk is the same for size as it was for -200 before the switch: 200 is 127 plus 73, and IY
  // alone is borrowed.
  EXPECT_EQ(expand("scalarMOVE8", {r("C"), idx("IX", 200)}), "PUSH IY; LEA IY,IX+%7F; LD C,(IY+%49); POP IY");
}

// Bytes at a symbol's address pass through A, as do moves from memory to memory. Constants are cut
// to their low byte, so 0x1FF becomes %FF and 0x305 becomes %5. Negative displacements print as
// 32-bit hex: -3 is %FFFFFFFD.
TEST_F(Moves, EightBitMoves) {
  ir::IrSymbol* x = symbol("x");
  const struct {
    CgOperand d, s;
    const char* expected;
  } cases[] = {
      {r("C"), imm(0x1FF), "LD C,%FF"},
      {idx("IX", 3), imm(5), "LD (IX+%3),%5"},
      {ind("HL"), imm(5), "LD (HL),%5"},
      {r("B"), mem(x), "LD A,(x); LD B,A"},
      {mem(x), imm(0x305), "LD A,%5; LD (x),A"},
      {mem(x), idx("IY", 2), "LD A,(IY+%2); LD (x),A"},
      {idx("IX", 4), mem(x), "LD A,(x); LD (IX+%4),A"},
      {idx("IX", 4), idx("IY", -3), "LD A,(IY+%FFFFFFFD); LD (IX+%4),A"},
      {idx("IX", 4), r("D"), "LD (IX+%4),D"},
      // Before allocation, with speed: the address computed by REFER.
      {idx("IX", 300), imm(5),
       "LD PC_TEMP8_0,%5; LD PC_HL_IY_0,300; LD PC_BC_DE_IY_0,IX; ADD PC_HL_IY_0,PC_BC_DE_IY_0; "
       "LD (PC_HL_IY_0),PC_TEMP8_0"},
  };
  // The last row uses up PC_TEMP8_0 and PC_HL_IY_0, so the checks after this loop start at number
  // 1.
  for (const auto& c : cases) EXPECT_EQ(expand("scalarMOVE8", {c.d, c.s}), c.expected);
  // Through a pointer register that is HL or IY: the constant through a
  // temporary, the address into IY.
  EXPECT_EQ(expand("scalarMOVE8", {through_hl_iy(1), imm(5)}),
            "LD PC_TEMP8_1,%5; LD IY,PC_HL_IY_1; LEA IY,IY+%1; LD (IY),PC_TEMP8_1");
  // A byte loaded through such a register goes through a temporary, not A.
  EXPECT_EQ(expand("scalarMOVE8", {idx("IX", 2), through_hl_iy(3)}),
            "LD IY,PC_HL_IY_2; LEA IY,IY+%3; LD PC_TEMP8_2,(IY); LD (IX+%2),PC_TEMP8_2");
}

TEST_F(Moves, EightBitIoObjects) {
  ir::IrSymbol* ext = symbol("ext");
  // An internal port keeps only the low byte of its address: 0x1F3 becomes 0xF3, which is 243. The
  // source is read into A before BC takes the external address.
  EXPECT_EQ(expand("scalarMOVE8", {typed(mem(ext), extio8), typed(imm(0x1F3), intio8)}),
            "IN0 A,(243); LD.SIS BC,ext; OUT (BC),A");
  EXPECT_EQ(expand("scalarMOVE8", {port(0x40, intio8), r("B")}), "LD A,B; OUT0 (64),A");
  EXPECT_EQ(expand("scalarMOVE8", {r("B"), typed(mem(ext), extio8)}), "LD.SIS BC,ext; IN B,(BC)");
  // A pointer in DE is copied to BC, since the external access goes through BC.
  EXPECT_EQ(expand("scalarMOVE8", {typed(ind("DE"), extio8), imm(7)}),
            "LD PC_TEMP8_0,%7; LD BC,DE; OUT (BC),PC_TEMP8_0");
}

// Constants are cut to 24 bits: 0x1234567 becomes 0x234567, or 2311527, and -1 becomes 16777215.
// SP is read by adding it to a zeroed register.
TEST_F(Moves, TwentyFourBitMoves) {
  ir::IrSymbol* x = symbol("x");
  const struct {
    CgOperand d, s;
    const char* expected;
  } cases[] = {
      {r("DE"), imm(0x1234567), "LD DE,2311527"},
      {r("DE"), r("SP"), "LD PC_HL_IY_0,0; ADD PC_HL_IY_0,SP; LD DE,PC_HL_IY_0"},
      {idx("IX", 6), idx("IY", 3), "LD PC_TEMP24_0,(IY+%3); LD (IX+%6),PC_TEMP24_0"},
      {mem(x), imm(-1), "LD PC_TEMP24_1,16777215; LD (x),PC_TEMP24_1"},
      {idx("IX", -3), r("HL"), "LD (IX+%FFFFFFFD),HL"},
      {r("BC"), mem(x, 3), "LD BC,(x+3)"},
      {r("BC"), addr(x), "LD BC,x"},
      // IY onto itself, which the assembler refuses, is no move at all.
      {r("IY"), r("IY"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(expand("scalarMOVE24", {c.d, c.s}), c.expected);
}

TEST_F(Moves, SixteenBitMoves) {
  ir::IrSymbol* var = symbol("var");
  // The low byte goes to the lower address: %34 to var, %12 to var+1.
  EXPECT_EQ(expand("scalarMOVE16", {mem(var), imm(0x1234)}), "LD A,%34; LD (var),A; LD A,%12; LD (var+1),A");
  // HL holds the address here, so the value is moved out to BC and stored from C and B.
  EXPECT_EQ(expand("scalarMOVE16", {mem(var), r("DE")}), "LD BC,DE; LD HL,var; LD (HL),C; INC HL; LD (HL),B");
  EXPECT_EQ(expand("scalarMOVE16", {r("DE"), imm(5)}), "LD.LIS DE,5");
  EXPECT_EQ(expand("scalarMOVE16", {idx("IX", 2), r("BC")}), "LD HL,BC; LD (IX+%2),L; LD (IX+%3),H");
  // The load fills all of BC, but only C and B are stored; storing the whole register would also
  // overwrite the byte at IX+4.
  EXPECT_EQ(expand("scalarMOVE16", {idx("IX", 2), idx("IY", 5)}), "LD BC,(IY+%5); LD (IX+%2),C; LD (IX+%3),B");
  EXPECT_EQ(expand("scalarMOVE16", {idx("IX", 2), imm(0x1234)}), "LD (IX+%2),%34; LD (IX+%3),%12");
  // The byte after (IX+127) lies beyond the signed byte: its address is
  // computed.
  EXPECT_EQ(expand("scalarMOVE16", {idx("IX", 127), r("BC")}),
            "LD HL,BC; LD (IX+%7F),L; LD PC_HL_IY_0,128; LD PC_BC_DE_IY_0,IX; ADD PC_HL_IY_0,PC_BC_DE_IY_0; "
            "LD (PC_HL_IY_0),H");
  // A store through a pointer other than HL loads the pointer into HL.
  EXPECT_EQ(expand("scalarMOVE16", {ind("DE"), r("BC")}), "LD HL,DE; LD (HL),C; INC HL; LD (HL),B");
  EXPECT_EQ(expand("scalarMOVE16", {ind("DE"), imm(0x1234)}), "LD HL,DE; LD (HL),%34; INC HL; LD (HL),%12");
  for_size();
  // For size the address is loaded once and stepped with INC HL, where the earlier expansion of
  // this move names var twice and passes each byte through A.
  EXPECT_EQ(expand("scalarMOVE16", {mem(var), imm(0x1234)}), "LD HL,var; LD (HL),%34; INC HL; LD (HL),%12");
}

// A two-byte object takes two accesses, low byte first: ports 64 and 65 inside, BC and then BC+1
// outside.
TEST_F(Moves, SixteenBitIoObjects) {
  ir::IrSymbol* ext = symbol("ext");
  EXPECT_EQ(expand("scalarMOVE16", {idx("IX", 2), typed(imm(0x40), intio16)}),
            "IN0 A,(64); LD L,A; IN0 A,(65); LD H,A; LD (IX+%2),L; LD (IX+%3),H");
  // BC is busy with the address, so the bytes gather in L and H before the pair moves to DE.
  EXPECT_EQ(expand("scalarMOVE16", {r("DE"), typed(mem(ext), extio16)}),
            "LD.SIS BC,ext; IN L,(BC); INC BC; IN H,(BC); LD DE,HL");
  EXPECT_EQ(expand("scalarMOVE16", {port(0x40, intio16), imm(0x1234)}), "LD A,%34; OUT0 (64),A; LD A,%12; OUT0 (65),A");
  EXPECT_EQ(expand("scalarMOVE16", {typed(mem(ext), extio16), r("DE")}),
            "LD HL,DE; LD.SIS BC,ext; OUT (BC),L; INC BC; OUT (BC),H");
}

// A 32-bit value is a high byte beside a 24-bit register, and its operand is named by the high
// byte: A with BC, C with DE, E with HL. In memory the high byte lies 3 above the start.
// 0x12345678 splits into 0x345678, which is 3430008, and %12.
TEST_F(Moves, ThirtyTwoBitMoves) {
  ir::IrSymbol* x = symbol("x");
  EXPECT_EQ(expand("scalarMOVE32", {idx("IX", 6), imm(0x12345678)}),
            "LD PC_TEMP24_0,3430008; LD PC_TEMP8_0,%12; LD (IX+%6),PC_TEMP24_0; LD (IX+%9),PC_TEMP8_0");
  EXPECT_EQ(expand("scalarMOVE32", {idx("IX", -4), r("E", 32)}),
            "LD (IX+%FFFFFFFC),HL; LD PC_TEMP8_1,E; LD (IX+%FFFFFFFF),PC_TEMP8_1");
  // The high byte needs a displacement of 3, so the pointer in DE is brought into IY first.
  EXPECT_EQ(expand("scalarMOVE32", {r("A", 32), ind("DE")}),
            "LD PC_HL_IY_0,DE; LD IY,PC_HL_IY_0; LD BC,(IY); "
            "LD A,(IY+%3)");
  // Through IY already: no LD IY,IY.
  EXPECT_EQ(expand("scalarMOVE32", {r("A", 32), ind("IY")}), "LD BC,(IY); LD A,(IY+%3)");
  EXPECT_EQ(expand("scalarMOVE32", {r("E", 32), mem(x)}),
            "LD PC_TEMP24_1,(x); LD HL,PC_TEMP24_1; LD A,(x+3); LD PC_TEMP8_2,A; LD E,PC_TEMP8_2");
  // An indirect source leaves its pointer advanced by 3.
  EXPECT_EQ(expand("scalarMOVE32", {idx("IX", 3), ind("HL")}),
            "LD PC_TEMP24_2,(HL); INC HL; INC HL; INC HL; LD PC_TEMP8_3,(HL); LD (IX+%3),PC_TEMP24_2; "
            "LD (IX+%6),PC_TEMP8_3");
  // Between overlapping pairs the part that would spoil the source goes
  // second: A:BC <- C:DE writes A first, C:DE <- A:BC writes DE first.
  EXPECT_EQ(expand("scalarMOVE32", {r("A", 32), r("C", 32)}), "LD A,C; LD BC,DE");
  // C is part of BC, so writing it first would spoil the low 24 bits before they reach DE.
  EXPECT_EQ(expand("scalarMOVE32", {r("C", 32), r("A", 32)}), "LD DE,BC; LD C,A");
  // E is part of DE, so HL must take DE before E is overwritten.
  EXPECT_EQ(expand("scalarMOVE32", {r("E", 32), r("C", 32)}), "LD HL,DE; LD E,C");
}

TEST_F(Moves, IoObjectsOfMoreThanSixteenBitsAreRefused) {
  // The object's type is one byte wide, yet the move is refused: the width of the move decides,
  // not that of the object.
  EXPECT_EQ(expand("scalarMOVE24", {typed(imm(0x40), intio8), r("DE")}), "");
  EXPECT_EQ(expand("scalarMOVE32", {r("E", 32), typed(imm(0x40), intio32)}), "");
  EXPECT_EQ(cx.errors, 2);
  const std::string text = console();
  EXPECT_NE(text.find("t.c(0) : ERROR (400) IO variables of 'int/long' type are not supported\n"), std::string::npos)
      << text;
}

// The emitted text is ignored; only the messages count. c1000000 is the mode of the condition
// operand in hex, and 00000004 that of a plain register.
TEST_F(Moves, MovesOfModesTheyDoNotTakeAreErrors) {
  // The local hides the fixture's function of the same name, so the call needs this->.
  CgOperand cond = this->cond(1);
  expand("scalarMOVE8", {cond, r("B")});
  expand("scalarMOVE24", {idx("IX", 3), cond});
  expand("scalarMOVE24", {r("DE"), cond});
  expand("scalarMOVE24", {cond, r("DE")});
  expand("scalarMOVE16", {mem(symbol("v")), cond});
  expand("scalarMOVE16", {cond, r("DE")});
  expand("scalarMOVE32", {idx("IX", 3), cond});
  expand("scalarMOVE32", {ind("HL"), cond});
  expand("scalarMOVE32", {r("A", 32), cond});
  expand("scalarMOVE32", {cond, r("A", 32)});
  const std::string text = console();
  // One message for each call, in the order of the calls. The dashes and spaces differ between
  // moves and are matched exactly.
  for (const char* message :
       {"scalarMOVE8 - unexpected dest mask=c1000000",
        "FATAL - scalarMOVE24(ABSADDR, REGIND|IMMSCALAR, REGIND, c1000000)", "FATAL - scalarMOVE24(REGDIR, c1000000)",
        "FATAL - scalarMOVE24(c1000000, 00000004)", "FATAL -- scalarMOVE16(ABSADDR, c1000000)",
        "FATAL -- scalarMOVE16(c1000000, 00000004)", "FATAL - scalarMOVE32(ABSADDR, REGIND|IMMSCALAR, c1000000)",
        "FATAL - scalarMOVE32( REGIND, c1000000)", "FATAL - scalarMOVE32(REGDIR, c1000000)",
        "FATAL - scalarMOVE32(c1000000, 00000004)"})
    EXPECT_NE(text.find(std::string("ERROR (400) ") + message + "\n"), std::string::npos) << message << "\n" << text;
  // Ten calls, one error each: even a message that says FATAL lets the next expansion run.
  EXPECT_EQ(cx.errors, 10);
}

}  // namespace
}  // namespace velmora::cg
