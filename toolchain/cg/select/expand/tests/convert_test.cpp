// Integer width conversions, float and fraction conversions, bit fields.
#include "expand_fixture.h"

namespace velmora::cg {
namespace {

using testing::ExpandFixture;

// GoogleTest builds a fresh fixture for each TEST_F, so temporaries are numbered from 0 again and
// the error count starts over in every test below.
struct Convert : ExpandFixture {};

// The rows share one context and its temporary counters: a row that makes a PC_TEMP register
// shifts the suffixes expected in later rows. Adding, removing or reordering rows therefore means
// renumbering the texts after them.
TEST_F(Convert, Widening) {
  ir::IrSymbol* x = symbol("x");
  const struct {
    const char* op;
    // Destination first, then source. At 32 bits the register name gives only the top byte and the
    // low 24 bits sit in the pair after it: "A" means A:BC, "C" means C:DE and "E" means E:HL.
    CgOperand d, s;
    const char* expected;
  } cases[] = {
      {"scalarS8TOscalar16", r("DE", 16), r("B"), "LD A,B; LD PC_TEMP8_0,A; SEXT HL; LD L,PC_TEMP8_0; LD DE,HL"},
      // A pair with byte registers takes the byte itself: before, through
      // BC (LD C,(IX+%6); LD B,%0; LD HL,BC).
      {"scalarU8TOscalar16", r("DE", 16), mem(x), "LD A,(x); LD E,A; LD D,%0"},
      {"scalarU8TOscalar16", r("DE", 16), r("D"), "LD E,D; LD D,%0"},
      {"scalarU8TOscalar16", r("HL", 16), idx("IX", 6), "LD L,(IX+%6); LD H,%0"},
      {"scalarU8TOscalar16", r("HL", 16), ind("HL"), "LD L,(HL); LD H,%0"},
      {"scalarU8TOscalar16", r("IY", 16), r("D"), "LD C,D; LD B,%0; LD IY,BC"},
      {"scalarU8TOscalar24", r("DE"), mem(x), "LD A,(x); UEXT HL; LD L,A; LD PC_TEMP24_0,HL; LD DE,PC_TEMP24_0"},
      {"scalarS8TOscalar24", r("DE"), idx("IX", 3),
       "LD A,(IX+%3); SEXT HL; LD L,(IX+%3); LD PC_TEMP24_1,HL; LD DE,PC_TEMP24_1"},
      // A byte that SEXT changes is saved first: A, H, L, and memory read
      // through a pointer or at an absolute address.
      {"scalarS8TOscalar24", r("DE"), r("A"),
       "LD PC_TEMP8_1,A; SEXT HL; LD L,PC_TEMP8_1; LD PC_TEMP24_2,HL; LD DE,PC_TEMP24_2"},
      {"scalarS8TOscalar24", r("DE"), mem(x),
       "LD A,(x); LD PC_TEMP8_2,A; SEXT HL; LD L,PC_TEMP8_2; LD PC_TEMP24_3,HL; LD DE,PC_TEMP24_3"},
      {"scalarU8TOscalar32", r("A", 32), r("D"),
       "UEXT HL; LD L,D; LD PC_TEMP8_3,H; LD PC_TEMP24_4,HL; "
       "LD A,PC_TEMP8_3; LD BC,PC_TEMP24_4"},
      {"scalarS8TOscalar32", r("A", 32), r("D"),
       "LD A,D; SEXT HL; LD L,D; LD PC_TEMP8_4,H; LD PC_TEMP24_5,HL; "
       "LD A,PC_TEMP8_4; LD BC,PC_TEMP24_5"},
      {"scalarS16TOscalar24", r("DE"), r("HL", 16), "LD BC,HL; LD A,B; SEXT HL; LD H,B; LD L,C; LD DE,HL"},
      // The value into BC, then its sign from B into A and the carry, which
      // SBC HL,HL spreads above B and C: memory through a pointer needs no
      // index register for its high byte.
      {"scalarS16TOscalar32", r("E", 32), idx("IX", 4),
       "LD BC,(IX+%4); LD A,B; RLA; SBC A,A; SBC HL,HL; LD H,B; LD L,C; LD PC_TEMP8_5,A; LD PC_TEMP24_6,HL; "
       "LD E,PC_TEMP8_5; LD HL,PC_TEMP24_6"},
      {"scalarS16TOscalar32", r("E", 32), r("DE", 16),
       "LD BC,DE; LD A,B; RLA; SBC A,A; SBC HL,HL; LD H,B; LD L,C; LD PC_TEMP8_6,A; LD PC_TEMP24_7,HL; "
       "LD E,PC_TEMP8_6; LD HL,PC_TEMP24_7"},
      {"scalarS16TOscalar32", r("A", 32), ind("HL"),
       "LD BC,(HL); LD A,B; RLA; SBC A,A; SBC HL,HL; LD H,B; LD L,C; LD PC_TEMP8_7,A; LD PC_TEMP24_8,HL; "
       "LD A,PC_TEMP8_7; LD BC,PC_TEMP24_8"},
      {"scalarU16TOscalar32", r("E", 32), r("DE", 16),
       "LD BC,DE; CALL __stoiu; LD PC_TEMP24_9,HL; LD PC_TEMP8_8,%0; LD E,PC_TEMP8_8; LD HL,PC_TEMP24_9"},
      {"scalarU24TOscalar32", r("E", 32), r("DE"), "LD BC,DE; LD A,%0; LD E,A; LD HL,BC"},
      {"scalarS24TOscalar32", r("E", 32), r("DE"),
       "LD BC,DE; CALL __itol; LD PC_TEMP8_9,A; LD PC_TEMP24_10,BC; LD E,PC_TEMP8_9; LD HL,PC_TEMP24_10"},
  };
  // Each call returns only the lines appended since the previous one, so a mismatch in one row
  // does not spill its instructions into the next comparison.
  for (const auto& c : cases) EXPECT_EQ(expand(c.op, {c.d, c.s}), c.expected) << c.op;
}

// Narrowing keeps the low end of the value. In memory that is the first byte, so (IX+%4) is read
// at its own offset. A constant is cut the same way: 0x12345678 to 24 bits leaves 0x345678,
// printed as 3430008.
TEST_F(Convert, Narrowing) {
  ir::IrSymbol* x = symbol("x");
  // The whole table is built before the loop runs, so the register made by p(83) takes PC_TEMP24_0
  // and the first expansion that needs a 24-bit temporary gets PC_TEMP24_1.
  const struct {
    const char* op;
    CgOperand d, s;
    const char* expected;
  } cases[] = {
      {"scalar16TOscalar8", r("B"), idx("IX", 4), "LD B,(IX+%4)"},
      {"scalar16TOscalar8", r("B"), r("DE", 16), "LD HL,DE; LD B,L"},
      {"scalar24TOscalar8", r("B"), r("HL"), "LD B,L"},
      {"scalar24TOscalar8", r("B"), p(83), "LD HL,PC_TEMP24_0; LD B,L"},
      {"scalar24TOscalar8", r("B"), imm(0x123456), "LD PC_TEMP24_1,1193046; LD B,PC_TEMP8_1"},
      {"scalar24TOscalar16", r("BC", 16), mem(x), "LD PC_TEMP24_2,(x); LD BC,PC_TEMP24_2"},
      {"scalar32TOscalar8", r("B"), mem(x), "LD A,(x); LD B,A"},
      {"scalar32TOscalar8", r("B"), r("E", 32), "LD BC,HL; LD B,C"},
      {"scalar32TOscalar16", r("DE", 16), idx("IX", 6), "LD DE,(IX+%6)"},
      {"scalar32TOscalar16", r("DE", 16), r("A", 32), "LD DE,BC"},
      {"scalar32TOscalar24", r("DE"), ind("HL"), "LD DE,(HL)"},
      {"scalar32TOscalar24", r("DE"), imm(0x12345678), "LD DE,3430008"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.op, {c.d, c.s}), c.expected) << c.op;
  // The returned lines are ignored here; only the message on the console counts.
  expand("scalar8TOscalar1", {r("B"), r("C")});
  EXPECT_NE(console().find("ERROR (400) scalar8TOscalar1 not implemented\n"), std::string::npos);
}

TEST_F(Convert, FloatsThroughRunTimeRoutines) {
  ir::IrSymbol* f = symbol("f");
  // The routine takes its argument in A:BC, so the low 24 bits come from f and the top byte from
  // f+3. The integer comes back with its low byte in C.
  const std::string toChar = expand("float32TOscalar8", {r("B"), mem(f)});
  EXPECT_EQ(toChar,
            "LD PC_TEMP24_0,(f); LD BC,PC_TEMP24_0; LD A,(f+3); LD PC_TEMP8_0,A; LD A,PC_TEMP8_0; "
            "CALL __ftol; LD B,C");
  // The float64 rows are the float32 ones.
  EXPECT_EQ(expand("float32TOscalar16", {r("DE", 16), r("E", 32)}),
            expand("float64TOscalar16", {r("DE", 16), r("E", 32)}));
  // The byte is first widened to a 32-bit integer in A:BC. H is zero after the UEXT, so it also
  // supplies the top byte: D = 200 gives A = 0 and BC = 200.
  EXPECT_EQ(expand("scalarU8TOfloat32", {r("E", 32), r("D")}),
            "UEXT HL; LD L,D; LD PC_TEMP8_1,H; LD PC_TEMP24_1,HL; LD A,PC_TEMP8_1; LD BC,PC_TEMP24_1; CALL __ultof; "
            "LD E,A; LD HL,BC");
  // C must reach A before BC is loaded from DE, since that load overwrites C.
  EXPECT_EQ(expand("scalarS32TOfloat32", {r("E", 32), r("C", 32)}),
            "LD A,C; LD BC,DE; CALL __ltof; LD PC_TEMP8_2,A; LD PC_TEMP24_2,BC; LD E,PC_TEMP8_2; LD HL,PC_TEMP24_2");
  EXPECT_EQ(expand("float32TOscalar24", {r("DE"), r("C", 32)}),
            "LD A,C; LD BC,DE; CALL __ftol; LD PC_TEMP24_3,BC; LD DE,PC_TEMP24_3");
  // E:HL from C:DE: HL first, since E is part of the source's DE.
  EXPECT_EQ(expand("float32TOfractS16", {r("DE", 16), r("C", 32)}), "LD HL,DE; LD E,C; CALL __frftos; LD DE,HL");
  // The 8-bit fraction comes back in A, where the 16-bit one came back in HL.
  EXPECT_EQ(expand("float32TOfractU8", {r("B"), r("C", 32)}), "LD HL,DE; LD E,C; CALL __frftoub; LD B,A");
  // The result arrives in E:HL and goes to C:DE. E is copied out first because loading DE would
  // destroy it.
  EXPECT_EQ(expand("fractS8TOfloat32", {r("C", 32), r("B")}), "LD A,B; CALL __frbtof; LD C,E; LD DE,HL");
  EXPECT_EQ(expand("fractU24TOfloat32", {r("C", 32), r("BC")}), "LD HL,BC; CALL __fruitof; LD C,E; LD DE,HL");
}

// The two numbers are the field's offset, counted from the most significant bit of the 24-bit
// unit, and its width. The field's lowest bit is thus 24 - offset - width: offset 0, width 8
// starts at bit 16, the third byte, which for (IX+4) is (IX+6).
TEST_F(Convert, BitFieldLoads) {
  EXPECT_EQ(expand("scalarBFLOADU24", {r("DE"), idx("IX", 4)}, 0, 8),
            "LD A,(IX+%6); UEXT HL; LD L,A; LD PC_TEMP24_0,HL; LD DE,PC_TEMP24_0");
  EXPECT_EQ(expand("scalarBFLOADS24", {r("DE"), idx("IX", 4)}, 8, 16),
            "LD BC,(IX+%4); LD A,B; SEXT HL; LD H,B; LD L,C; LD DE,HL");
  // Lowest bit 24 - 0 - 16 = 8, so the 16-bit load starts one byte up, at IX+5.
  EXPECT_EQ(expand("scalarBFLOADU24", {r("DE"), idx("IX", 4)}, 0, 16), "LD BC,(IX+%5); CALL __stoiu; LD DE,HL");
  // A field off the byte boundaries is shifted to the top, then back down with its sign: three
  // doublings drop the 3 bits above it, and a right shift of 24 - 5 = 19 (%13) drops those below.
  EXPECT_EQ(expand("scalarBFLOADS24", {r("DE"), r("BC")}, 3, 5),
            "LD HL,BC; ADD HL,HL; ADD HL,HL; ADD HL,HL; LD PC_TEMP24_1,HL; LD HL,PC_TEMP24_1; LD A,%13; "
            "CALL __ishrs_b; LD DE,HL");
  // A width of 24 covers the whole unit, so the load is a plain move.
  EXPECT_EQ(expand("scalarBFLOADU24", {r("DE"), r("BC")}, 24, 24), "LD DE,BC");
  // Through a pointer: the field's byte as an indexed operand of it.
  EXPECT_EQ(expand("scalarBFLOADU24", {r("DE"), ind("HL")}, 16, 8),
            "LD IY,HL; LEA IY,IY+%0; LD A,(IY); UEXT HL; LD L,A; LD PC_TEMP24_2,HL; LD DE,PC_TEMP24_2");
}

TEST_F(Convert, BitFieldStores) {
  // Offset 10 is bit 23 - 10 = 13, that is bit 5 of the second byte: IX-6+1 = IX-5, printed as
  // %FFFFFFFB.
  EXPECT_EQ(expand("scalarBFSTORE24", {idx("IX", -6), imm(1)}, 10, 1), "SET %5,(IX+%FFFFFFFB)");
  // Bit 20 is bit 4 of the third byte, hence w+2. RES has no absolute address form, so the address
  // goes through HL.
  EXPECT_EQ(expand("scalarBFSTORE24", {mem(symbol("w")), imm(0)}, 3, 1), "LD HL,w+2; RES %4,(HL)");
  // The byte at (IX+128) is beyond the signed byte: its address into HL.
  EXPECT_EQ(expand("scalarBFSTORE24", {idx("IX", 126), imm(1)}, 3, 1),
            "LD PC_HL_IY_0,IX; LD PC_BC_DE_IY_0,128; ADD PC_HL_IY_0,PC_BC_DE_IY_0; LD HL,PC_HL_IY_0; SET %4,(HL)");
  // A field that is exactly one byte is stored directly, with no read of its neighbours: lowest
  // bit 8, so IX+4 takes the source's low byte.
  EXPECT_EQ(expand("scalarBFSTORE24", {idx("IX", 3), r("DE")}, 8, 8), "LD (IX+%4),E");
  EXPECT_EQ(expand("scalarBFSTORE24", {idx("IX", 3), r("DE")}, 0, 24), "LD (IX+%3),DE");
  // A constant 0: only the AND with the complemented mask, its bytes as
  // immediates (only the upper byte changes: it is combined on the stack).
  EXPECT_EQ(expand("scalarBFSTORE24", {idx("IX", 3), imm(0)}, 4, 4),
            "LD HL,(IX+%3); PUSH HL; LD HL,2; ADD HL,SP; LD A,(HL); AND A,%F0; LD (HL),A; POP HL; "
            "LD PC_TEMP24_0,HL; LD (IX+%3),PC_TEMP24_0");
  // A register: AND, the value shifted into place and masked, OR, store.
  const std::string fromRegister = expand("scalarBFSTORE24", {idx("IX", 3), r("DE")}, 8, 4);
  // Offset 8, width 4 occupies bits 12 to 15, the upper half of H; the AND clears just those and
  // keeps the neighbours.
  EXPECT_NE(fromRegister.find("LD HL,(IX+%3); LD A,H; AND A,%F; LD H,A"), std::string::npos) << fromRegister;
  EXPECT_NE(fromRegister.find("LD A,%C; CALL __ishl_b"), std::string::npos) << fromRegister;
  // The shifted value is masked as well, so source bits beyond the field's four cannot reach the
  // bits above it.
  EXPECT_NE(fromRegister.find("LD A,H; AND A,%F0; LD H,A"), std::string::npos) << fromRegister;
  // The upper byte of BC has no name of its own. After the three-byte PUSH, INC SP moves the stack
  // up one byte so that POP AF brings that byte into A; DEC SP then restores the balance.
  EXPECT_NE(fromRegister.find("OR A,B; LD H,A; PUSH BC; INC SP; POP AF; DEC SP; PUSH HL"), std::string::npos)
      << fromRegister;
  // Cutting at the last semicolon checks that the store is the final instruction. The suffix 1
  // depends on the constant store above having used PC_TEMP24_0.
  EXPECT_EQ(fromRegister.substr(fromRegister.rfind(';') + 2), "LD (IX+%3),PC_TEMP24_1");
}

TEST_F(Convert, NarrowBitFieldsAreNotImplemented) {
  // A refused operation must append no instructions, so the text is empty.
  for (const char* op :
       {"scalarBFLOADS8", "scalarBFLOADU8", "scalarBFSTORE8", "scalarBFLOADS16", "scalarBFLOADU16", "scalarBFSTORE16"})
    EXPECT_EQ(expand(op, {r("B"), r("C")}, 1, 2), "") << op;
  const std::string text = console();
  for (const char* message :
       {"scalarBFLOADS8 not implemented", "scalarBFLOADU8 not implemented", "scalarBFSTORE8 not implemented",
        "scalarBFLOADS16 not implemented", "scalarBFLOADU16 not implemented", "scalarBFSTORE16 not implement4ed"})
    EXPECT_NE(text.find(std::string("ERROR (400) ") + message + "\n"), std::string::npos) << message;
  // One error per operation: a refusal neither stops the run nor is counted twice.
  EXPECT_EQ(cx.errors, 6);
}

}  // namespace
}  // namespace velmora::cg
