// The call-save pass: registers live across a call that the callee may
// change are stored before it and loaded after it, in the class order, and
// the frame grows by the largest save area.
#include <gtest/gtest.h>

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
  EXPECT_EQ(saved("LD A, (IX+1)\nLD BC, (IX+3)\nCALL _f\nLD (IX+1), A\nLD (IX+3), BC\nLD (IX+6), HL\nRET"),
            "LD\tA,(IX+%1)\nLD\tBC,(IX+%3)\n"
            "LD\t(IX+%FFFFFFFC),A\nLD\t(IX+%FFFFFFFD),BC\n"
            "CALL\t_f\n"
            "LD\tBC,(IX+%FFFFFFFD)\nLD\tA,(IX+%FFFFFFFC)\n"
            "LD\t(IX+%1),A\nLD\t(IX+%3),BC\nLD\t(IX+%6),HL\nRET\n");
  EXPECT_EQ(cx.frameSize, -4);
}

TEST_F(CallSave, TheFrameGrowsByTheLargestArea) {
  callee("_f", nullptr);
  saved(
      "LD BC, (IX+3)\nCALL _f\nLD (IX+3), BC\n"
      "LD HL, (IX+6)\nCALL _f\nLD (IX+3), BC\nLD (IX+6), HL\nRET",
      -10);
  EXPECT_EQ(cx.frameSize, -16);
}

TEST_F(CallSave, AByteIsSavedWithItsPair) {
  callee("_f", nullptr);
  EXPECT_EQ(saved("LD B, (IX+1)\nCALL _f\nLD (IX+1), B\nRET"),
            "LD\tB,(IX+%1)\nLD\t(IX+%FFFFFFFD),BC\nCALL\t_f\nLD\tBC,(IX+%FFFFFFFD)\nLD\t(IX+%1),B\nRET\n");
}

// E returns the high byte of a 32-bit result: its pair DE is not saved, D
// (kept across calls itself) is.
TEST_F(CallSave, AThirtyTwoBitResultTakesDeWithIt) {
  callee("_f", cx.int32_type);
  EXPECT_EQ(saved("LD DE, (IX+3)\nCALL _f\nLD (IX+3), DE\nLD (IX+6), HL\nRET"),
            "LD\tDE,(IX+%3)\nLD\t(IX+%FFFFFFFF),D\nCALL\t_f\nLD\tD,(IX+%FFFFFFFF)\nLD\t(IX+%3),DE\nLD\t(IX+%6),HL\nRET\n");
}

// A function returning a structure returns the result area's address in
// HL: a value in DE outlives the call.
TEST_F(CallSave, AStructureResultLeavesDeAlone) {
  callee("_s", record_type());
  EXPECT_EQ(saved("LD DE, (IX+3)\nCALL _s\nLD (IX+3), DE\nRET"),
            "LD\tDE,(IX+%3)\nLD\t(IX+%FFFFFFFD),DE\nCALL\t_s\n"
            "LD\tDE,(IX+%FFFFFFFD)\nLD\t(IX+%3),DE\nRET\n");
}

// D is kept across calls on its own (for a 32-bit result in E:HL), but a
// saved DE holds it already: DE alone goes to the slot, and the frame grows
// by its three bytes.
TEST_F(CallSave, ASavedPairCoversItsBytes) {
  callee("_f", cx.int24_type);
  EXPECT_EQ(saved("LD DE, (IX+3)\nCALL _f\nLD (IX+3), DE\nLD (IX+6), HL\nRET"),
            "LD\tDE,(IX+%3)\nLD\t(IX+%FFFFFFFD),DE\nCALL\t_f\n"
            "LD\tDE,(IX+%FFFFFFFD)\nLD\t(IX+%3),DE\nLD\t(IX+%6),HL\nRET\n");
  EXPECT_EQ(cx.frameSize, -3);
}

// After the call IY is loaded afresh, and rule 35 folds its load and the
// LEA that reads it into one LD (IY is written again further down, so the
// fold needs no liveness): IY is not live across the call, and nothing is
// saved. The first walk of a block left the LEA's read of IY in the block's
// upward uses, and liveness solved from them kept IY live into the call's
// block (the pointer benchmark's main saved IY around printf).
TEST_F(CallSave, ARegisterAFoldedInstructionNoLongerReadsIsNotSaved) {
  callee("_f", nullptr);
  EXPECT_EQ(saved("LD IY, @d\nLD BC, (IY+3)\nPUSH BC\nCALL _f\nPOP BC\nLD IY, @d\nLEA BC, IY+30\nLD (IX+3), BC\nLD IY, (IX+6)\nLD (IY), BC\nRET"),
            "LD\tIY,d\nLD\tBC,(IY+%3)\nPUSH\tBC\nCALL\t_f\nPOP\tBC\nLD\tBC,d+30\nLD\t(IX+%3),BC\nLD\tIY,(IX+%6)\nLD\t(IY),BC\nRET\n");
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
