// mdiopt: dead instructions, move coalescing and the registers a return
// keeps alive, before and after allocation.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "dataflow.h"
#include "optim_fixture.h"

namespace velmora::cg {
namespace {

using testing::OptimFixture;

struct Mdiopt : OptimFixture {
  // The listing after one run over the text, before or after allocation.
  std::string optimised(const std::string& text, bool allocated = false) {
    emit(text);
    m.coloringStarted = allocated;
    number();
    int status = exit_status([&] { velmora::cg::mdiopt(cx, code); });
    EXPECT_EQ(status, -999) << console();
    return listing();
  }
};

TEST_F(Mdiopt, SelfMovesGoBeforeAndAfterAllocation) {
  EXPECT_EQ(optimised("LD B, B\nLD (IX+2), B\nRET"), "LD\t(IX+%2),B\nRET\n");
  cx.sections[code].first = cx.sections[code].last = nullptr;
  EXPECT_EQ(optimised("LD C, C\nLD (IX+2), C\nRET", true), "LD\t(IX+%2),C\nRET\n");
}

TEST_F(Mdiopt, ResultsNobodyReadsGoButNotWhatElseAnInstructionDoes) {
  ir::IrSymbol* v = sym("v", ir::sk::VARIABLE);
  v->flags |= ir::vf::VOLATILE;
  // B is never read; SP is special; the volatile read and the store stay.
  EXPECT_EQ(optimised("LD B, 5\nLD SP, HL\nLD A, (@v)\nLD (@x), HL\nRET"), "LD\tSP,HL\nLD\tA,(v)\nLD\t(x),HL\nRET\n");
}

TEST_F(Mdiopt, AReturnKeepsTheLoadOfItsResultRegisters) {
  struct Case {
    ir::IrType* type;
    const char* kept;
  };
  const std::string text = "LD A, 1\nLD HL, 2\nLD E, 3\nRET";
  for (const Case& c :
       {Case{cx.int8_type, "LD\tA,%1\n"}, Case{cx.int16_type, "LD\tHL,2\n"}, Case{cx.int24_type, "LD\tHL,2\n"},
        Case{cx.int32_type, "LD\tHL,2\nLD\tE,%3\n"}, Case{cx.float_type, "LD\tHL,2\nLD\tE,%3\n"}, Case{nullptr, ""}}) {
    cx.sections[code].first = cx.sections[code].last = nullptr;
    cx.functionResultType = c.type;
    EXPECT_EQ(optimised(text), std::string(c.kept) + "RET\n");
  }
}

// With register arguments a call reads its argument registers, also one
// its result comes back in: a function returning a long takes its third
// byte argument in E and answers in E:HL, and the load of E stays.
TEST_F(Mdiopt, AnArgumentInAResultRegisterIsLoaded) {
  callee("_l", cx.int32_type);
  cx.sw.fastCalls = 1;
  std::memset(m.callArguments, 0, sizeof m.callArguments);
  for (int r : {reg::D, reg::E}) bitset_set(m.callArguments, r);
  EXPECT_EQ(optimised("LD E, 3\nLD D, 2\nCALL _l\nLD (IX+3), HL\nLD (IX+6), E\nRET"),
            "LD\tE,%3\nLD\tD,%2\nCALL\t_l\nLD\t(IX+%3),HL\nLD\t(IX+%6),E\nRET\n");
}

// An argument computed in the blocks before the call's own (a condition's
// value): the call's block reads it, so both loads stay.
TEST_F(Mdiopt, AnArgumentLoadedBeforeTheCallsBlockStays) {
  callee("_f", cx.int24_type);
  cx.sw.fastCalls = 1;
  std::memset(m.callArguments, 0, sizeof m.callArguments);
  bitset_set(m.callArguments, reg::BC);
  EXPECT_EQ(optimised("LD BC, 1\nJR Z, L1\nLD BC, 0\nL1:\nCALL _f\nLD (IX+3), HL\nRET"),
            "LD\tBC,1\nJR\tZ,L1\nLD\tBC,0\nL1:\nCALL\t_f\nLD\t(IX+%3),HL\nRET\n");
}

TEST_F(Mdiopt, AMoveWhoseDestinationDiesInTheBlockIsCoalesced) {
  pseudo("s", 16);
  pseudo("d", 16);
  std::string s = reg_name("s");
  EXPECT_EQ(optimised("LD %s, (IX+3)\nLD %d, %s\nLD A, %d\nADD A, %d\nLD (IX+4), A\nRET"),
            "LD\t" + s + ",(IX+%3)\nLD\tA," + s + "\nADD\tA," + s + "\nLD\t(IX+%4),A\nRET\n");
}

TEST_F(Mdiopt, AMoveWhoseDestinationLivesOnStays) {
  pseudo("s", 16);
  pseudo("d", 16);
  std::string d = reg_name("d");
  // s is read again below (no definition targeting); d is read in the next block.
  std::string out = optimised("LD %s, (IX+3)\nLD %d, %s\nLD (IX+5), %d\nLD (IX+6), %s\nJR L1\nL1:\nLD (IX+4), %d\nRET");
  EXPECT_NE(out.find("LD\t" + d + "," + reg_name("s")), std::string::npos) << out;
  EXPECT_NE(out.find("LD\t(IX+%5)," + d), std::string::npos) << out;
}

TEST_F(Mdiopt, CoalescingKeepsToTheClassAndNeverMakesAFixedRegisterATemporary) {
  // PC_LOCAL8 takes B, C, D and E: A may not stand for it.
  pseudo("d", 13);
  std::string local8 = optimised("LD %d, A\nLD (IX+1), %d\nLD (IX+2), %d\nRET");
  EXPECT_NE(local8.find("LD\t" + reg_name("d") + ",A"), std::string::npos) << local8;
  // PC_TEMP8 takes A.
  cx.sections[code].first = cx.sections[code].last = nullptr;
  pseudo("t", 16);
  EXPECT_EQ(optimised("LD %t, A\nLD (IX+1), %t\nLD (IX+2), %t\nRET"), "LD\t(IX+%1),A\nLD\t(IX+%2),A\nRET\n");
  // A register variable is not replaced by a temporary.
  cx.sections[code].first = cx.sections[code].last = nullptr;
  CgOperand& v = pseudo("v", 13);
  CONSTRAN(cx, VARIABLE_REG, v);
  pseudo("u", 16);
  std::string variable = optimised("LD %u, (IX+3)\nLD %v, %u\nLD (IX+5), %u\nLD (IX+1), %v\nLD (IX+2), %v\nRET");
  EXPECT_NE(variable.find("LD\t" + reg_name("v") + "," + reg_name("u")), std::string::npos) << variable;
}

TEST_F(Mdiopt, TheLastSweepRecordsLiveRangesBeforeAllocationOnly) {
  pseudo("a", 16);
  // LD B,%a; LD (IX+2),B becomes LD (IX+2),%a; numbers stay as they were.
  EXPECT_EQ(optimised("LD %a, (IX+1)\nLD B, %a\nLD (IX+2), B\nRET"),
            "LD\t" + reg_name("a") + ",(IX+%1)\nLD\t(IX+%2)," + reg_name("a") + "\nRET\n");
  CgRegisterUse* a = find_register_use(m.uses, pseudos.at("a").reg);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->ranges, nullptr);
  EXPECT_EQ(a->ranges->first->number, 1);
  EXPECT_EQ(a->ranges->last->number, 3);
  EXPECT_EQ(a->ranges->next, nullptr);
  cx.sections[code].first = cx.sections[code].last = nullptr;
  optimised("LD C, (IX+1)\nLD B, C\nLD (IX+2), B\nRET", true);
  EXPECT_EQ(m.uses, nullptr);
}

// The second run before allocation over a list nothing has touched since
// the first ends where the first did, with the same live ranges; a list
// changed in between, even inside an operand, is walked again.
TEST_F(Mdiopt, ASecondRunTakesTheFirstsFixedPointOnlyForAnUntouchedList) {
  pseudo("a", 16);
  auto again = [&] {
    number();
    EXPECT_EQ(exit_status([&] { velmora::cg::mdiopt(cx, code); }), -999) << console();
    return listing();
  };
  const std::string a = reg_name("a");
  const std::string first = optimised("LD %a, (IX+1)\nLD B, %a\nLD (IX+2), B\nRET");
  ASSERT_EQ(first, "LD\t" + a + ",(IX+%1)\nLD\t(IX+%2)," + a + "\nRET\n");
  CgRegisterUse* use = find_register_use(m.uses, pseudos.at("a").reg);
  ASSERT_TRUE(use && use->ranges);
  CgInstr* load = use->ranges->first;
  CgInstr* store = use->ranges->last;
  EXPECT_EQ(again(), first);
  use = find_register_use(m.uses, pseudos.at("a").reg);
  ASSERT_TRUE(use && use->ranges);
  EXPECT_EQ(use->ranges->first, load);
  EXPECT_EQ(use->ranges->last, store);
  EXPECT_EQ(use->ranges->next, nullptr);
  // The store now reads C: the load of %a is dead.
  ASSERT_EQ(store->operands[1]->reg, pseudos.at("a").reg);
  store->operands[1]->reg = &cx.registers[reg::C];
  EXPECT_EQ(again(), "LD\t(IX+%2),C\nRET\n");
}

// n-- as code selection gives it for n in a pseudo register p (a parameter
// that arrives in a register): t := p; u := t;
// u -= 1; p := u; then t is read. Once u is p, the copy back p := t goes,
// and t's reader must still get the value from before the decrement:
// deleting p's definition leaves the decrement as p's next definition, past
// which t is not replaced by p.
TEST_F(Mdiopt, AReadOfACopyStaysAboveTheSourcesNextDefinition) {
  pseudo("t", 14);
  pseudo("u", 14);
  pseudo("p", 11);
  const std::string v = reg_name("p");
  list_runtime_routines();
  std::string out =
      optimised("L1:\nLD %t, %p\nLD %u, %t\nDEC %u\nLD %p, %u\nLD BC, %t\nCALL __itol\nLD (IX+6), %p\nJR L1");
  const size_t dec = out.find("DEC\t" + v);
  ASSERT_NE(dec, std::string::npos) << out;
  // BC gets p's value from before the DEC, directly or through t.
  EXPECT_NE(out.find("LD\tBC,"), std::string::npos) << out;
  EXPECT_EQ(out.find("LD\tBC," + v + "\n", dec), std::string::npos) << out;
}

// A value copied out of a register and back just before a routine reads
// it: deleting the copy back (below the walk) must not leave the routine's
// read unseen, or the first load looks dead and the routine gets whatever
// the register held (a divisor loaded this way vanished and the division by
// it never ended).
TEST_F(Mdiopt, DeletingAMoveBackKeepsTheLoadItsReaderNeeds) {
  pseudo("t", 14);
  pseudo("a", 16);
  list_runtime_routines();
  std::string out = optimised(
      "LD BC, (IX+12)\nLD A, 0\nLD %a, A\nLD %t, BC\nLD HL, (IX+6)\nLD E, (IX+9)\n"
      "LD A, %a\nLD BC, %t\nCALL __ldivu\nRET");
  EXPECT_NE(out.find("LD\tBC,(IX+%C)"), std::string::npos) << out;
  EXPECT_LT(out.find("LD\tBC,(IX+%C)"), out.find("CALL\t__ldivu")) << out;
}

// A block whose walk starts again after a rule deleted an instruction below
// it must still be walked to its first instruction: the registers it reads
// are gathered on the way, and the block before it is judged by them. Cut
// short, DE's read at the top went unseen, so the load of DE in the block
// before looked dead and went (a comparison's result register, set to 1
// before a call, came out of the call unset).
TEST_F(Mdiopt, ARestartedWalkStillSeesTheReadsAtTheTopOfItsBlock) {
  // The pair POP BC; PUSH BC goes (BC is not read after it) while the walk
  // stands at the POP: the PUSH lies below.
  const std::string text =
      "LD DE, 1\nJR L1\nL1:\nLD HL, DE\nLD (IX+3), HL\nPOP BC\nPUSH BC\nLD BC, 0\nLD (IX+6), BC\nRET";
  for (bool allocated : {false, true}) {
    cx.sections[code].first = cx.sections[code].last = nullptr;
    std::string out = optimised(text, allocated);
    EXPECT_NE(out.find("LD\tDE,1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DE\n", out.find("L1:")), std::string::npos) << out;
  }
}

// A POP whose register pair is only partly written below keeps its PUSH:
// after LD B,0 the pair's C still holds the popped value, which the store
// of BC reads. (An 8-bit reload far from IX, saved around with PUSH BC and
// POP BC, lost the C it had just set, and printf got another byte.)
TEST_F(Mdiopt, APopStaysWhilePartOfItsPairIsReadBelowAPartialWrite) {
  std::string out = optimised("PUSH BC\nLD BC, IX\nLD (IX+3), BC\nPOP BC\nLD B, 0\nLD (IX+6), BC\nRET", true);
  EXPECT_NE(out.find("PUSH\tBC\n"), std::string::npos) << out;
  EXPECT_NE(out.find("POP\tBC\nLD\tB,%0\n"), std::string::npos) << out;
}

// Writing both low bytes of a pair leaves its upper byte as it was, which a
// read of the whole pair takes: the load of the pair stays, before and after
// allocation. A load of the whole pair, or reads of the low bytes alone, let
// it go. (x & 800000h loaded HL, set L and H to 0 and pushed HL: the load
// went and the result kept a stale upper byte.)
TEST_F(Mdiopt, ByteWritesToAPairKeepTheLoadOfItsUpperByte) {
  struct Case {
    const char* text;
    bool kept;
  };
  for (const Case& c : {Case{"LD HL, (IX+6)\nLD L, 0\nLD H, 0\nPUSH HL\nPOP BC\nLD (IX+3), BC\nRET", true},
                        Case{"LD DE, (IX+6)\nLD E, 0\nLD D, 0\nLD (IX+3), DE\nRET", true},
                        Case{"LD BC, (IX+6)\nLD B, 0\nLD C, 0\nLD (IX+3), BC\nRET", true},
                        Case{"LD HL, (IX+6)\nLD HL, 0\nLD (IX+3), HL\nRET", false},
                        Case{"LD HL, (IX+6)\nLD L, 0\nLD H, 0\nLD (IX+3), L\nLD (IX+4), H\nRET", false}})
    for (bool allocated : {false, true}) {
      cx.sections[code].first = cx.sections[code].last = nullptr;
      std::string out = optimised(c.text, allocated);
      EXPECT_EQ(out.find("(IX+%6)\n") != std::string::npos, c.kept) << c.text << "\n" << out;
    }
}

// The block pass keeps each instruction's register sets from one walk to
// the next; whatever they are worked out from may change in between, and
// every answer must be the one worked out afresh.
TEST_F(Mdiopt, AnInstructionsRegisterSetsFollowItsChanges) {
  pseudo("p", 14);
  emit("LD %p, HL\nLD BC, DE\nRET");
  number();
  FlowState st(cx, code);
  CgInstr* toPseudo = instructions()[0];
  CgInstr* move = instructions()[1];
  struct Step {
    const char* what;
    CgInstr* instr;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"first walk", move, [] {}},
      {"walked again", move, [] {}},
      {"a register changed in the operand's own image", move,
       [&] { move->operands[1]->reg = &cx.registers[fixed_register_number("HL")]; }},
      {"an operand replaced", move, [&] { set_operand(cx, move, 0, reg("IY")); }},
      {"the instruction made another", move,
       [&] {
         CgOperand a = reg("A"), b = reg("B");
         reshape_instruction(cx, move, ins::LD, {&a, &b});
       }},
      {"first walk of the pseudo's load", toPseudo, [] {}},
      {"a relation given to the pseudo register", toPseudo,
       [&] {
         CgOperand b = reg("B");
         CONSTRAN(cx, SON, pseudos.at("p"), &b);
       }},
  };
  for (const Step& step : steps) {
    step.change();
    RegisterSet read(m.setBytes), written(m.setBytes);
    uint32_t access = 0;
    int result = instruction_register_sets(cx, step.instr, &read, &written, &access);
    EXPECT_EQ(st.current_register_sets(step.instr), result) << step.what;
    EXPECT_TRUE(st.uses.equal(read)) << step.what;
    EXPECT_TRUE(st.defs.equal(written)) << step.what;
    EXPECT_EQ(st.access, access) << step.what;
  }
  // The relation reaches the sets: the load writes B as a part of p.
  EXPECT_TRUE(st.defs.test(fixed_register_number("B")));
}

// A rule's rewrite that no form of the instruction takes is a failed
// internal check: its code with the source line and file, and the run ends.
TEST_F(Mdiopt, ARewriteWithoutAFormStops) {
  emit("LD A, (IX+1)\nRET");
  CgInstr* load = instructions().front();
  set_operand(cx, load, 0, idx("IX", 2));  // LD (IX+2), (IX+1): memory to memory
  cx.line = 9;
  EXPECT_EQ(exit_status([&] { rebuild_instruction(cx, load, 1); }), -1);
  EXPECT_NE(console().find("Internal Error(2401) On line 9 of \"t.c\""), std::string::npos) << console();
}

}  // namespace
}  // namespace velmora::cg
