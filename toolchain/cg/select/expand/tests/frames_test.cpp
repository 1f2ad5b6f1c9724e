// Frames, calls, returns and interrupt vectors; switch dispatch, block copy
// and pointer load; argument pushes.
#include "expand_fixture.h"

namespace velmora::cg {
namespace {

using testing::ExpandFixture;

struct Frames : ExpandFixture {
  std::string enter(int32_t params, int32_t locals, bool debug, bool calls = false) {
    m.frame.paramOffset = params;
    m.frame.localOffset = -locals;
    m.frame.callsFunctions = calls;
    cx.sw.debug = debug;
    ENTER(cx);
    std::string e = joined();
    LEAVE(cx);
    return e + " | " + joined();
  }
  void use(std::initializer_list<const char*> names) {
    for (const char* n : names) bitset_set(cx.used_registers, fixed_register_number(n));
  }
};

TEST_F(Frames, PrologueAndEpilogueOfOrdinaryFunctions) {
  EXPECT_EQ(enter(6, 0, false), " | ");
  // With speed the frame is built inline as with debug information, with
  // size by the routines.
  cx.sw.optSpeed = 1;
  // Without locals the stack pointer is back at IX at the return: only IX
  // is restored.
  EXPECT_EQ(enter(9, 0, false), "PUSH IX; LD IX,0; ADD IX,SP | POP IX");
  EXPECT_EQ(enter(6, 20, false), "PUSH IX; LD IX,0; ADD IX,SP; LEA HL,IX+%FFFFFFEC; LD SP,HL | LD SP,IX; POP IX");
  cx.sw.optSpeed = 0;
  cx.sw.optSize = 1;
  // A module's first frames of functions that call others inline while
  // they cost less than the routine (five bytes more each against its
  // 29), then the routine.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(enter(9, 0, false, true), "PUSH IX; LD IX,0; ADD IX,SP | POP IX") << i;
  EXPECT_EQ(enter(9, 0, false, true), "CALL __frameset0 | POP IX");
  EXPECT_EQ(enter(6, 20, false, true), "LD HL,-20; CALL __frameset | LD SP,IX; POP IX");
  // One that calls nothing keeps the inline frame, which the optimisers
  // move to IY or onto the stack, or drop; not with -noopt.
  EXPECT_EQ(enter(6, 20, false), "PUSH IX; LD IX,0; ADD IX,SP; LEA HL,IX+%FFFFFFEC; LD SP,HL | LD SP,IX; POP IX");
  cx.sw.noOpt = 1;
  EXPECT_EQ(enter(6, 20, false), "LD HL,-20; CALL __frameset | LD SP,IX; POP IX");
  cx.sw.noOpt = 0;
  EXPECT_EQ(enter(6, 0, true), "PUSH IX; LD IX,0; ADD IX,SP | LD SP,IX; POP IX");
  // The local area by its size: PUSH BC and DEC SP up to 10 bytes, LEA up
  // to 127, an addition beyond.
  EXPECT_EQ(enter(6, 7, true), "PUSH IX; LD IX,0; ADD IX,SP; PUSH BC; PUSH BC; DEC SP | LD SP,IX; POP IX");
  EXPECT_EQ(enter(6, 10, true), "PUSH IX; LD IX,0; ADD IX,SP; PUSH BC; PUSH BC; PUSH BC; DEC SP | LD SP,IX; POP IX");
  EXPECT_EQ(enter(6, 11, true), "PUSH IX; LD IX,0; ADD IX,SP; LEA HL,IX+%FFFFFFF5; LD SP,HL | LD SP,IX; POP IX");
  EXPECT_EQ(enter(6, 127, true), "PUSH IX; LD IX,0; ADD IX,SP; LEA HL,IX+%FFFFFF81; LD SP,HL | LD SP,IX; POP IX");
  EXPECT_EQ(enter(6, 128, true), "PUSH IX; LD IX,0; ADD IX,SP; LD HL,-128; ADD HL,SP; LD SP,HL | LD SP,IX; POP IX");
  // The imported routines are marked used.
  bool frameset = false;
  for (const ImportEntry& e : cx.imports) frameset = frameset || (e.name == "__frameset" && e.referenced);
  EXPECT_TRUE(frameset);
}

TEST_F(Frames, InterruptFunctions) {
  // A saving leaf function that uses only A and HL.
  use({"A", "HL"});
  IENTER(cx, 1);
  ILEAVE(cx, 1);
  EXPECT_EQ(expand("IRETURN", {}, 0), "PUSH AF; PUSH HL; POP HL; POP AF; EI; RETI");
  // One that calls others saves everything and has a frame.
  m.frame.callsFunctions = true;
  IENTER(cx, 1);
  ILEAVE(cx, 1);
  EXPECT_EQ(joined(),
            "PUSH AF; PUSH IY; PUSH BC; PUSH DE; PUSH HL; PUSH IX; LD IX,0; ADD IX,SP; LD SP,IX; POP IX; POP HL; "
            "POP DE; POP BC; POP IY; POP AF; EI");
  // A bank-switching NMI function with locals: IY carries the address, no
  // EI, RETN.
  m.frame.callsFunctions = false;
  m.frame.localOffset = -20;
  ir::IrSymbol* f = symbol("nmi", ir::sk::PROCEDURE);
  f->flags = ir::pf::NMI;
  m.frame.procedure = f;
  EXPECT_TRUE(is_interrupt_function(m.frame));
  EXPECT_EQ(interrupt_saving(m.frame), 0);
  expand_operation(cx, op_number("IENTER"), nullptr);
  expand_operation(cx, op_number("ILEAVE"), nullptr);
  EXPECT_EQ(expand("IRETURN", {}, 1),
            "PUSH IY; EXX; EX AF,AF'; PUSH IX; LD IX,0; ADD IX,SP; LEA IY,IX+%FFFFFFEC; LD SP,IY; EXX; EX AF,AF'; "
            "LD SP,IX; POP IX; POP IY; RETN");
  m.frame.localOffset = -200;
  IENTER(cx, 0);
  EXPECT_EQ(joined(), "PUSH IY; EXX; EX AF,AF'; PUSH IX; LD IX,0; ADD IX,SP; LD IY,-200; ADD IY,SP; LD SP,IY");
  f->flags = ir::pf::INTERRUPT2;
  EXPECT_EQ(interrupt_saving(m.frame), 1);
}

TEST_F(Frames, CallsJumpsAndReturns) {
  ir::IrSymbol* g = symbol("_g", ir::sk::PROCEDURE);
  EXPECT_EQ(expand("CALL", {addr(g)}), "CALL _g");
  EXPECT_EQ(expand("CALL", {ind("DE")}), "LD IY,DE; CALL __indcall");
  EXPECT_EQ(expand("CALL", {r("BC")}), "LD IY,BC; CALL __indcall");
  EXPECT_EQ(expand("JUMP", {addr(symbol("L__9", ir::sk::LABEL))}), "JMP L__9");
  EXPECT_EQ(expand("JUMP", {r("DE")}), "LD HL,DE; JP (HL)");
  EXPECT_EQ(expand("RETURN", {}), "RET");
  CgOperand* none[1] = {};
  call_intrinsic(cx, find_intrinsic("__di"), none);
  call_intrinsic(cx, find_intrinsic("__ei"), none);
  EXPECT_EQ(joined(), "DI; EI");
}

TEST_F(Frames, InterruptVectorsArePassedThrough) {
  CgOperand vector = imm(0x38), handler = addr(symbol("isr", ir::sk::PROCEDURE));
  CgOperand* args[2] = {&vector, &handler};
  call_intrinsic(cx, find_intrinsic("__SET_VECTOR"), args);
  std::vector<std::string> texts;
  for (CgInstr* e = mark->next; e; e = e->next) texts.push_back(e->text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"\tsegment __VECTORS\n", "\tORG 000038h\n", "\tJP\tisr\n", "\tsegment TEXT\n"}));
  EXPECT_EQ(printed(mark->next), "\tsegment __VECTORS\n");
}

TEST_F(Frames, SwitchDispatch) {
  CgOperand c = typed(r("B"), cx.int8_type);
  EXPECT_EQ(expand("CASE", {c, imm(8), imm(0)}),
            "LD A,B; SEXT HL; LD L,B; LD PC_TEMP24_0,HL; LD HL,PC_TEMP24_0; CALL __case8");
  cx.sw.debug = 1;
  EXPECT_EQ(expand("CASE", {c, imm(8), imm(0)}),
            "LD A,B; SEXT HL; LD L,B; LD PC_TEMP24_1,HL; LD HL,PC_TEMP24_1; CALL __case8D; JP (HL)");
  cx.sw.debug = 0;
  CgOperand s16 = typed(r("DE"), cx.uint16_type);
  EXPECT_EQ(expand("CASE", {s16, imm(16), imm(1)}), "LD BC,DE; CALL __stoiu; CALL __seqcase");
  CgOperand s24 = typed(r("DE"), cx.int24_type);
  EXPECT_EQ(expand("CASE", {s24, imm(24), imm(0)}), "LD HL,DE; CALL __case24");
  // A 32-bit selector: its low 24 bits.
  CgOperand s32 = typed(idx("IX", 6), cx.int32_type);
  EXPECT_EQ(expand("CASE", {s32, imm(16), imm(0)}), "LD HL,(IX+%6); CALL __case16");
  EXPECT_EQ(expand("SWBRANCH", {addr(symbol("L__3", ir::sk::LABEL))}), "DW24 L__3");
  EXPECT_EQ(last()->text, std::string("\tDW24\tL__3\t\n"));
}

TEST_F(Frames, BlockCopyAndPointerLoad) {
  EXPECT_EQ(expand("BLOCKMOVE", {plus("IX", -10), r("BC"), imm(10)}),
            "LEA PC_TEMP24_0,IX+%FFFFFFF6; LD DE,PC_TEMP24_0; LD HL,BC; LD BC,10; LDIR");
  EXPECT_EQ(expand("addressDEREF24", {r("DE"), idx("IX", 3), imm(0)}), "LD PC_IND_0,(IX+%3); LD DE,PC_IND_0");
}

TEST_F(Frames, ArgumentPushes) {
  const struct {
    const char* op;
    CgOperand a;
    const char* expected;
  } cases[] = {
      {"scalarPUSH8", imm('A'), "LD PC_TEMP16_0,65; PUSH PC_TEMP16_0"},
      {"scalarPUSH8", idx("IX", 4), "LD C,(IX+%4); LD B,%0; LD PC_TEMP16_1,BC; PUSH PC_TEMP16_1"},
      {"scalarPUSH16", imm(0x1234), "LD PC_TEMP16_2,4660; PUSH PC_TEMP16_2"},
      {"scalarPUSH16", r("DE"), "LD PC_TEMP16_3,DE; PUSH PC_TEMP16_3"},
      {"scalarPUSH24", plus("IX", -20), "PEA IX+%FFFFFFEC"},
      {"scalarPUSH24", plus("BC", 4), "LD IY,BC; PEA IY+%4"},
      {"scalarPUSH24", plus("IX", 127), "LEA PC_TEMP24_1,IX+%7F; LD PC_TEMP24_0,PC_TEMP24_1; PUSH PC_TEMP24_0"},
      {"scalarPUSH32", idx("IX", 10), "LD C,(IX+%D); LD B,%0; PUSH BC; LD BC,(IX+%A); PUSH BC"},
      {"scalarPUSH32", imm(0x12345678),
       "LD PC_TEMP24_2,18; PUSH PC_TEMP24_2; LD PC_TEMP24_2,3430008; PUSH PC_TEMP24_2"},
      {"scalarPUSH32", r("E", 32),
       "LD C,E; LD B,%0; LD PC_TEMP24_3,BC; PUSH PC_TEMP24_3; LD PC_TEMP24_3,HL; "
       "PUSH PC_TEMP24_3"},
      {"floatPUSH32", ind("HL"), "LD IY,HL; LD BC,(IY); LD A,(IY+%3); LD H,%0; LD L,A; PUSH HL; PUSH BC"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.op, {c.a}), c.expected) << c.op;
  // The long at (IX+126): its high byte beyond the signed byte, so through
  // A:BC.
  EXPECT_NE(expand("scalarPUSH32", {idx("IX", 126)}).find("LD H,%0; LD L,A; PUSH HL; PUSH BC"), std::string::npos);
}

}  // namespace
}  // namespace velmora::cg
