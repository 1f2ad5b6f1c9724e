// The routine column of the operation table: which operations have an
// expansion routine, and how the dispatcher reaches them from a function's
// operation list.
#include <set>

#include "expand_fixture.h"
#include "support.h"

namespace velmora::cg {
namespace {

using testing::ExpandFixture;

struct Install : ExpandFixture {};

// The operations without an expansion: those never expanded, those with no
// routine, and the label, inline assembly, debug and case-value operations
// the dispatcher writes itself.
const std::set<int> kWithout = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  13,  14,  15,  16,  17,  18,  22,  23,  45,
    46,  68,  69,  91,  92,  108, 109, 110, 118, 119, 120, 121, 122, 123, 124, 143, 144, 153, 154, 155, 156,
    157, 158, 159, 160, 168, 174, 179, 183, 184, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204,
    205, 210, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 232, 233, 234, 235, 236, 237, 238, 239, 240,
    241, 244, 247, 248, 251, 254, 257, 263, 264, 265, 266, 267, 268, 269, 272, 273, 274, 275, 277, 278, 279,
};

TEST_F(Install, EveryOperationWithAnExpansionHasItsRoutine) {
  for (int n = 0; n < op::kCount; ++n)
    EXPECT_EQ(operation_descriptor(cx, n).semantic_subroutine != nullptr, kWithout.count(n) == 0)
        << n << " " << operation_rows()[n].name;
  // And every intrinsic its body.
  for (int i = 0; intrinsic_table()[i].name; ++i) EXPECT_NE(m.intrinsics[size_t(i)], nullptr) << i;
}

TEST_F(Install, TheDispatcherExpandsAFunctionsOperations) {
  CgOperand b = r("B"), x = idx("IX", 5), two = imm(2);
  gen_op(cx, op::scalarMOVE8, {&b, &x});
  gen_op(cx, op_number("scalarADD8"), {&b, &b, &two});
  CgOpArgs nmi;
  nmi.numbers[0] = 1;
  gen_op(cx, op::IRETURN, nmi);
  CgOpArgs field;
  field.operands = {&x, &two, nullptr, nullptr};
  field.numbers[0] = 10;  // the field's offset and width
  field.numbers[1] = 1;
  gen_op(cx, op_number("scalarBFSTORE24"), field);
  expand_operations(cx);
  EXPECT_EQ(joined(), "LD B,(IX+%5); INC B; INC B; RETN; RES %5,(IX+%6)");
}

// An OR or XOR with the result of an AND with a constant of one byte, a
// temporary that operation alone writes, combines the low byte alone (the
// AND's own 8-bit temporary); written by a second operation too, the
// temporary's upper bytes are not known and every byte is combined.
TEST_F(Install, AnOrWithAByteOfAnAndCombinesTheLowByteAloneWhereTheAndAloneWritesIt) {
  const struct {
    const char* andOp;
    const char* op;
    int selector;
    IrType* type;
    const char* combined;  // the low byte's combination
  } cases[] = {
      {"scalarAND32", "scalarOR32", velmora::cg::expand::PC_TEMP32, cx.int32_type, "LD A,L; OR A,"},
      {"scalarAND24", "scalarXOR24", velmora::cg::expand::PC_TEMP24, cx.int24_type, "LD A,L; XOR A,"},
      {"scalarAND16", "scalarOR16", velmora::cg::expand::PC_TEMP16, cx.int16_type, "LD A,L; OR A,"},
  };
  for (const auto& c : cases)
    for (bool writtenAgain : {false, true}) {
      SCOPED_TRACE(std::string(c.op) + (writtenAgain ? " written again" : ""));
      CgOperand t = typed(p(c.selector), c.type), x = typed(idx("IX", 3), c.type), y = typed(idx("IX", 9), c.type),
                d = typed(idx("IX", 15), c.type), k = imm(0x3F);
      gen_op(cx, op_number(c.andOp), {&t, &x, &k});
      gen_op(cx, op_number(c.op), {&d, &y, &t});
      if (writtenAgain) gen_op(cx, op_number(c.andOp), {&t, &y, &x});
      expand_operations(cx);
      const std::string s = joined();
      const std::string orPart = s.substr(s.find("AND A,%3F"));
      if (writtenAgain) {
        EXPECT_EQ(orPart.find(std::string(c.combined) + "PC_TEMP8_"), std::string::npos) << s;
      } else {
        EXPECT_NE(orPart.find(std::string(c.combined) + "PC_TEMP8_"), std::string::npos) << s;
        EXPECT_EQ(orPart.find("PUSH"), std::string::npos) << s;
        EXPECT_EQ(orPart.find("LD A,H"), std::string::npos) << s;
      }
    }
}

TEST_F(Install, AnOperationWithoutRoutineIsAnInternalError) {
  CgOperand b = r("B"), c = r("C");
  gen_op(cx, op_number("scalarADDC8"), {&b, &b, &c});
  EXPECT_EQ(exit_status([&] { expand_operations(cx); }), -1);
  EXPECT_NE(console().find("Internal Error(5201)"), std::string::npos) << console();
}

TEST_F(Install, Float64ConversionsAreTheFloat32Ones) {
  for (const char* width : {"8", "16", "24"}) {
    CgOperand d = width[0] == '8' ? r("B") : width[0] == '1' ? r("DE", 16) : r("DE"), s = idx("IX", 3);
    const std::string f32 = expand((std::string("float32TOscalar") + width).c_str(), {d, s});
    const std::string f64 = expand((std::string("float64TOscalar") + width).c_str(), {d, s});
    // The same instructions, with temporaries of their own.
    auto strip = [](std::string t) {
      for (size_t at; (at = t.find("PC_TEMP")) != std::string::npos;) t.erase(at, t.find_first_of(",;)", at) - at);
      return t;
    };
    EXPECT_EQ(strip(f32), strip(f64)) << width;
    EXPECT_NE(f32.find("CALL __ftol"), std::string::npos);
  }
}

}  // namespace
}  // namespace velmora::cg
