// The call-save pass: registers live across a call that the callee may
// change are saved before it and restored after it, in the class order: a
// pair on the stack around the call and its stack arguments, anything else
// (or a pair where the code between gives no safe place) in a frame slot,
// and the frame grows by the largest slot area.
#include <gtest/gtest.h>

#include <vector>

#include "optim_fixture.h"

namespace velmora::cg {
namespace {

using testing::OptimFixture;

struct CallSave : OptimFixture {
  std::string saved(const std::string& text, int32_t frame = 0) {
    emit(text);
    cx.frameSize = frame;
    m.coloringStarted = true;
    number();
    int status = exit_status([&] {
      velmora::cg::mdiopt(cx, code);
      velmora::cg::allocate_spill_locations(cx, m.graph);
    });
    EXPECT_EQ(status, -999) << console();
    return listing();
  }
  ir::IrType* record_type() {
    auto* t = cx.pools.make<ir::IrType>(ir::IrPool::Main);
    t->typeKind = ir::tk::RECORD;
    return t;
  }
};

TEST_F(CallSave, NothingLiveAcrossACallAddsNothing) {
  callee("_f", cx.int24_type);
  EXPECT_EQ(saved("LD A, 1\nCALL _f\nLD (IX+3), HL\nRET", -5), "CALL\t_f\nLD\t(IX+%3),HL\nRET\n");
  EXPECT_EQ(cx.frameSize, -5);
}

TEST_F(CallSave, RegistersAreSavedInClassOrderAndRestoredInTheOrderOfTheSaves) {
  callee("_f", cx.int24_type);
  // BC (class PC_BC_DE_IY) comes before A (PC_TEMP32); HL holds the result.
  // A takes a slot, BC the stack: pushed before the call, popped after the
  // slot's load.
  EXPECT_EQ(saved("LD A, (IX+1)\nLD BC, (IX+3)\nCALL _f\nLD (IX+1), A\nLD (IX+3), BC\nLD (IX+6), HL\nRET"),
            "LD\tA,(IX+%1)\nLD\tBC,(IX+%3)\n"
            "LD\t(IX+%FFFFFFFF),A\nPUSH\tBC\n"
            "CALL\t_f\n"
            "LD\tA,(IX+%FFFFFFFF)\nPOP\tBC\n"
            "LD\t(IX+%1),A\nLD\t(IX+%3),BC\nLD\t(IX+%6),HL\nRET\n");
  EXPECT_EQ(cx.frameSize, -1);
}

TEST_F(CallSave, TheFrameGrowsByTheLargestArea) {
  callee("_f", nullptr);
  saved(
      "LD A, (IX+1)\nCALL _f\nLD (IX+1), A\n"
      "LD BC, (IX+3)\nLD A, (IX+1)\nPEA IX+9\nLD HL, 0\nADD HL, SP\nLD (IX+6), HL\nCALL _f\nINC SP\nINC SP\nINC SP\n"
      "LD (IX+1), A\nLD (IX+3), BC\nRET",
      -10);
  // A alone, then BC (no place on the stack: SP is read between the
  // argument's push and the call) and A.
  EXPECT_EQ(cx.frameSize, -14);
}

TEST_F(CallSave, AByteIsSavedWithItsPair) {
  callee("_f", nullptr);
  EXPECT_EQ(saved("LD B, (IX+1)\nCALL _f\nLD (IX+1), B\nRET"),
            "LD\tB,(IX+%1)\nPUSH\tBC\nCALL\t_f\nPOP\tBC\nLD\t(IX+%1),B\nRET\n");
}

// A pair goes on the stack before the call's first stack argument and
// comes off after the arguments are taken off, so that the callee finds
// its arguments where they were; pairs come off last first. Where the
// pair changes after the first argument is pushed, or something between
// reads the stack pointer other than a push, or the arguments come off
// otherwise than by POP and INC SP, the pair takes a slot.
struct StackCase {
  const char* code;
  const char* listing;
  int32_t frame;
};
struct CallSaveOnTheStack : CallSave, ::testing::WithParamInterface<StackCase> {};

TEST_P(CallSaveOnTheStack, APairGoesOnTheStackOutsideTheCallsArguments) {
  callee("_f", nullptr);
  EXPECT_EQ(saved(GetParam().code), GetParam().listing) << GetParam().code;
  EXPECT_EQ(cx.frameSize, GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallSaveOnTheStack,
    ::testing::ValuesIn(std::vector<StackCase>{
        {"LD DE, (IX+3)\nLD HL, (IX+6)\nLD BC, 1\nPUSH BC\nLD C, (IX+9)\nPUSH BC\nCALL _f\nPOP BC\nPOP BC\n"
         "LD (IX+3), DE\nLD (IX+6), HL\nRET",
         "LD\tDE,(IX+%3)\nLD\tHL,(IX+%6)\nLD\tBC,1\nPUSH\tDE\nPUSH\tHL\nPUSH\tBC\nLD\tC,(IX+%9)\nPUSH\tBC\n"
         "CALL\t_f\nPOP\tBC\nPOP\tBC\nPOP\tHL\nPOP\tDE\nLD\t(IX+%3),DE\nLD\t(IX+%6),HL\nRET\n",
         0},
        // A byte argument's slot taken off a byte at a time.
        {"LD DE, (IX+3)\nPEA IX+9\nCALL _f\nINC SP\nINC SP\nINC SP\nLD (IX+3), DE\nRET",
         "LD\tDE,(IX+%3)\nPUSH\tDE\nPEA\tIX+%9\nCALL\t_f\nINC\tSP\nINC\tSP\nINC\tSP\nPOP\tDE\nLD\t(IX+%3),DE\nRET\n",
         0},
        // DE is written after the argument's push: its value at the call is
        // not the one a push before the argument would save.
        {"LD BC, (IX+9)\nPUSH BC\nLD DE, (IX+3)\nCALL _f\nPOP BC\nLD (IX+3), DE\nRET",
         "LD\tBC,(IX+%9)\nPUSH\tBC\nLD\tDE,(IX+%3)\nLD\t(IX+%FFFFFFFD),DE\nCALL\t_f\nLD\tDE,(IX+%FFFFFFFD)\nPOP\tBC\n"
         "LD\t(IX+%3),DE\nRET\n",
         -3},
        // The stack pointer read between the push and the call.
        {"LD DE, (IX+3)\nLD BC, (IX+9)\nPUSH BC\nLD HL, 0\nADD HL, SP\nLD (IX+6), HL\nCALL _f\nPOP BC\nLD (IX+3), "
         "DE\nRET",
         "LD\tDE,(IX+%3)\nLD\tBC,(IX+%9)\nPUSH\tBC\nLD\tHL,0\nADD\tHL,SP\nLD\t(IX+%6),HL\nLD\t(IX+%FFFFFFFD),"
         "DE\nCALL\t_f\n"
         "LD\tDE,(IX+%FFFFFFFD)\nPOP\tBC\nLD\t(IX+%3),DE\nRET\n",
         -3},
        // The arguments taken off by an addition to SP (a structure argument):
        // the pops' count says nothing of them.
        {"LD DE, (IX+3)\nLD IY, (IX+6)\nLD SP, IY\nCALL _f\nLD IY, 6\nADD IY, SP\nLD SP, IY\nLD (IX+3), DE\nRET",
         "LD\tDE,(IX+%3)\nLD\tIY,(IX+%6)\nLD\tSP,IY\nLD\t(IX+%FFFFFFFD),DE\nCALL\t_f\nLD\tDE,(IX+%FFFFFFFD)\n"
         "LD\tIY,6\nADD\tIY,SP\nLD\tSP,IY\nLD\t(IX+%3),DE\nRET\n",
         -3},
    }));

// E returns the high byte of a 32-bit result: its pair DE is not saved, D
// (kept across calls itself) is.
TEST_F(CallSave, AThirtyTwoBitResultTakesDeWithIt) {
  callee("_f", cx.int32_type);
  EXPECT_EQ(
      saved("LD DE, (IX+3)\nCALL _f\nLD (IX+3), DE\nLD (IX+6), HL\nRET"),
      "LD\tDE,(IX+%3)\nLD\t(IX+%FFFFFFFF),D\nCALL\t_f\nLD\tD,(IX+%FFFFFFFF)\nLD\t(IX+%3),DE\nLD\t(IX+%6),HL\nRET\n");
}

// A function returning a structure returns the result area's address in
// HL: a value in DE outlives the call.
TEST_F(CallSave, AStructureResultLeavesDeAlone) {
  callee("_s", record_type());
  EXPECT_EQ(saved("LD DE, (IX+3)\nCALL _s\nLD (IX+3), DE\nRET"),
            "LD\tDE,(IX+%3)\nPUSH\tDE\nCALL\t_s\nPOP\tDE\nLD\t(IX+%3),DE\nRET\n");
}

// D is kept across calls on its own (for a 32-bit result in E:HL), but a
// saved DE holds it already: DE alone is saved, and needs no slot.
TEST_F(CallSave, ASavedPairCoversItsBytes) {
  callee("_f", cx.int24_type);
  EXPECT_EQ(saved("LD DE, (IX+3)\nCALL _f\nLD (IX+3), DE\nLD (IX+6), HL\nRET"),
            "LD\tDE,(IX+%3)\nPUSH\tDE\nCALL\t_f\nPOP\tDE\nLD\t(IX+%3),DE\nLD\t(IX+%6),HL\nRET\n");
  EXPECT_EQ(cx.frameSize, 0);
}

// After the call IY is loaded afresh, and rule 35 folds its load and the
// LEA that reads it into one LD (IY is written again further down, so the
// fold needs no liveness): IY is not live across the call, and nothing is
// saved. The first walk of a block left the LEA's read of IY in the block's
// upward uses, and liveness solved from them kept IY live into the call's
// block (the pointer benchmark's main saved IY around printf).
TEST_F(CallSave, ARegisterAFoldedInstructionNoLongerReadsIsNotSaved) {
  callee("_f", nullptr);
  EXPECT_EQ(saved("LD IY, @d\nLD BC, (IY+3)\nPUSH BC\nCALL _f\nPOP BC\nLD IY, @d\nLEA BC, IY+30\nLD (IX+3), BC\nLD IY, "
                  "(IX+6)\nLD (IY), BC\nRET"),
            "LD\tIY,d\nLD\tBC,(IY+%3)\nPUSH\tBC\nCALL\t_f\nPOP\tBC\nLD\tBC,d+30\nLD\t(IX+%3),BC\nLD\tIY,(IX+%6)\nLD\t("
            "IY),BC\nRET\n");
  EXPECT_EQ(cx.frameSize, 0);
}

// UEXT HL is OR A,A and SBC HL,HL: HL becomes 0 whatever A holds, so a
// value of A met after a call only by a UEXT is not live across the call
// and not saved (before, every function whose code widened a byte kept A
// across its calls: LD (IX-10),A before each, LD A,(IX-10) after).
TEST_F(CallSave, AZeroExtensionReadsNoRegister) {
  callee("_f", nullptr);
  EXPECT_EQ(saved("LD A, (IX+1)\nLD (IX+2), A\nCALL _f\nUEXT HL\nLD (IX+3), HL\nRET"),
            "LD\tA,(IX+%1)\nLD\t(IX+%2),A\nCALL\t_f\nUEXT\tHL\nLD\t(IX+%3),HL\nRET\n");
  EXPECT_EQ(cx.frameSize, 0);
}

TEST_F(CallSave, ARunTimeRoutineKeepsItsRegisters) {
  // __imul_b writes H, L and the flags.
  list_runtime_routines();
  EXPECT_EQ(saved("LD BC, (IX+3)\nLD HL, (IX+6)\nLD A, 6\nCALL __imul_b\nLD (IX+3), BC\nLD (IX+6), HL\nRET"),
            "LD\tBC,(IX+%3)\nLD\tHL,(IX+%6)\nLD\tA,%6\nCALL\t__imul_b\nLD\t(IX+%3),BC\nLD\t(IX+%6),HL\nRET\n");
}

}  // namespace
}  // namespace velmora::cg
