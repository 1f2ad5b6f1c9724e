// Switch lowering through code selection: a module with switch statements
// is selected as vexacg selects it, the lowering appends its operations,
// and each function's list is compared as text (name and operands, one
// line each; a table value as "CASEVAL #value, #bits").
#include <memory>
#include <optional>

#include "pipeline.h"
#include "select_fixture.h"

namespace velmora::cg::testing {
namespace {

namespace nk = ir::nk;

std::string list_text(const CgOperation* head) {
  std::string text;
  for (const CgOperation* o = head; o; o = o->next)
    text += o->number == op::CASEVAL
                ? "CASEVAL #" + std::to_string(o->integer) + ", #" + std::to_string(o->width) + "\n"
                : operation_dump(*o) + "\n";
  return text;
}

struct SwitchLowering : SelectFixture {
  std::unique_ptr<CgPipeline> pipeline;
  std::vector<std::string> lists;
  std::function<void()> atEnd;  // runs at each function's end, while its records live
  // The module links the search routines anyway: for size a switch of two
  // cases or more then takes the table form.
  bool searchLinked = false;

  // Selects the module with the lowering in place; the function lists as
  // they stand at each function's end.
  std::string lower(const ir::IrModule& m, const std::string& options = "") {
    prepare = [&](CgContext& cx) {
      if (searchLinked)
        for (const char* r : {"__case8", "__case16", "__case24", "__seqcase"}) cx.routinesCalled.emplace_back(r);
      CgSelector& s = selector(cx);
      pipeline = std::make_unique<CgPipeline>(cx, s);
      s.on_function_end = [&](CgSelector&, CgOperation* head) {
        lists.push_back(list_text(head));
        if (atEnd) atEnd();
      };
    };
    Selection s = run(m, options);
    EXPECT_EQ(s.status, 0) << s.console;
    std::string all;
    for (const std::string& l : lists) all += l;
    return all;
  }
};

// A function with one switch of the given cases, each case to its own
// label L<value>, the default to D.
struct OneSwitch {
  ModuleBuilder b;
  std::vector<IrSymbol*> labels;
  IrSymbol* defaultLabel = nullptr;

  // The selector is a variable x of that many bits, or a constant.
  OneSwitch(int bits, std::initializer_list<int32_t> values, const char* labelPrefix = "L",
            std::optional<int32_t> constant = {}) {
    ir::IrType* type = bits == 8 ? b.i8 : bits == 16 ? b.i16 : bits == 24 ? b.i24 : b.i32;
    IrSymbol* x = b.global("x", type);
    b.function("f");
    defaultLabel = b.label("D");
    IrNode* chain = nullptr;
    std::vector<std::pair<int32_t, IrSymbol*>> cases;
    for (int32_t v : values) {
      IrSymbol* l = b.label(std::string(labelPrefix) + std::to_string(v));
      labels.push_back(l);
      cases.emplace_back(v, l);
    }
    b.begin();
    for (auto it = cases.rbegin(); it != cases.rend(); ++it)
      chain = b.m.link(b.op(nk::SELECT, {b.k(it->first), b.id(it->second)}), chain);
    IrNode* selector = constant ? b.k(*constant) : b.id(x);
    if (chain) b.statement(nk::CASE, {selector, b.id(defaultLabel), chain});
    else b.statement(nk::CASE, {selector, b.id(defaultLabel)});
    for (IrSymbol* l : labels) b.m.define_label(b.block, l, "t.c", ++b.line);
    b.m.define_label(b.block, defaultLabel, "t.c", ++b.line);
    b.end();
  }
};

TEST_F(SwitchLowering, TreeFormTablesTheDenseRunAndTestsTheLoneValue) {
  // 1..3 and 10 stay apart ((3 + 1) x 100 / 10 < 66): the root tests 10,
  // its left subtree bounds 1..3 and jumps through the table.
  OneSwitch sw(8, {1, 2, 3, 10});
  EXPECT_EQ(lower(sw.b.m),
            ": &_f\n"
            "scalarMOVE8 PC_TEMP8_0, [_x]\n"
            ": &L__1\n"
            "scalarCMP8 PC_TEMP8_0, #10\n"
            "scalarBRANCHEQ &L10\n"
            "JUMP &L__2\n"
            ": &L__2\n"
            "scalarCMP8 #10, PC_TEMP8_0\n"
            "scalarBRANCHULT &D\n"
            "JUMP &L__3\n"
            ": &L__3\n"
            "scalarCMP8 PC_TEMP8_0, #1\n"
            "scalarBRANCHULT &D\n"
            "JUMP &L__4\n"
            ": &L__4\n"
            "scalarCMP8 #3, PC_TEMP8_0\n"
            "scalarBRANCHULT &D\n"
            "JUMP &L__5\n"
            ": &L__5\n"
            "scalarU8TOscalar24 PC_TEMP24_0, PC_TEMP8_0\n"
            "scalarMULU24 PC_TEMP24_1, PC_TEMP24_0, #3\n"
            "scalarADD24 PC_TEMP24_1, PC_TEMP24_1, &L__0-3\n"
            "scalarMOVE24 PC_TEMP24_2, [PC_TEMP24_1]\n"
            "JUMP PC_TEMP24_2\n"
            ": &L__0\n"
            "SWBRANCH &L1\n"
            "SWBRANCH &L2\n"
            "SWBRANCH &L3\n"
            ": &L1\n: &L2\n: &L3\n: &L10\n: &D\n");
}

TEST_F(SwitchLowering, NearRangesMergeAndTheHoleTakesTheDefault) {
  OneSwitch sw(24, {1, 2, 4});
  const std::string text = lower(sw.b.m);
  EXPECT_NE(text.find("SWBRANCH &L1\nSWBRANCH &L2\nSWBRANCH &D\nSWBRANCH &L4\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("scalarCMP24 PC_TEMP24_0, #4"), std::string::npos) << text;
}

TEST_F(SwitchLowering, AConstantSelectorJumpsStraightToItsCase) {
  for (const char* options : {"", "13,"}) {
    lists.clear();
    OneSwitch sw(24, {3, 5, 7}, "L", 5);
    EXPECT_EQ(lower(sw.b.m, options), ": &_f\nJUMP &L5\n: &L3\n: &L5\n: &L7\n: &D\n") << options;
  }
  lists.clear();
  OneSwitch none(24, {3}, "L", 4);
  EXPECT_EQ(lower(none.b.m), ": &_f\nJUMP &D\n: &L3\n: &D\n");
}

TEST_F(SwitchLowering, ASwitchWithoutCasesGoesToItsDefault) {
  for (const char* options : {"", "13,"}) {
    lists.clear();
    OneSwitch sw(24, {});
    EXPECT_EQ(lower(sw.b.m, options), ": &_f\nJUMP &D\n: &D\n") << options;
  }
}

TEST_F(SwitchLowering, OneCaseForSizeIsACompareNotACaseCall) {
  OneSwitch sw(16, {7});
  EXPECT_EQ(lower(sw.b.m, "13,"), ": &_f\nscalarCMP16 [_x], #7\nscalarBRANCHEQ &L7\nJUMP &D\n: &L7\n: &D\n");
}

TEST_F(SwitchLowering, ForSizeASmallSwitchTakesItsTreeWhileTheSearchRoutineIsNotLinked) {
  OneSwitch sw(24, {0, 1, 2, 3});
  const std::string text = lower(sw.b.m, "13,");
  EXPECT_EQ(text.find("CASE "), std::string::npos) << text;
  EXPECT_NE(text.find("SWBRANCH &L0\nSWBRANCH &L1\nSWBRANCH &L2\nSWBRANCH &L3\n"), std::string::npos) << text;
}

TEST_F(SwitchLowering, ADenseTableForSizeHoldsItsMinimumAndLabelsAlone) {
  searchLinked = true;
  OneSwitch sw(24, {0, 1, 2, 3});
  EXPECT_EQ(lower(sw.b.m, "13,"),
            ": &_f\n"
            "CASE [_x], #8, #1\n"
            ": &L__0\n"
            "CASEVAL #4, #16\n"
            "CASEVAL #0, #24\n"
            "SWBRANCH &L0\nSWBRANCH &L1\nSWBRANCH &L2\nSWBRANCH &L3\nSWBRANCH &D\n"
            ": &L0\n: &L1\n: &L2\n: &L3\n: &D\n");
}

TEST_F(SwitchLowering, ASparseTableForSizePairsValuesOfItsWidthWithLabels) {
  searchLinked = true;
  OneSwitch sw(24, {1, 300});
  // The table is known by its label to the flow analysis.
  atEnd = [&] {
    ASSERT_EQ(pipeline->switches.size(), 1u);
    EXPECT_EQ(find_switch_record(*pipeline, "L__0"), &pipeline->switches[0]);
    EXPECT_EQ(find_switch_record(*pipeline, "L__1"), nullptr);
    EXPECT_STREQ(pipeline->switches[0].defaultLabel->name, "D");
  };
  EXPECT_EQ(lower(sw.b.m, "13,"),
            ": &_f\n"
            "CASE [_x], #16, #0\n"
            ": &L__0\n"
            "CASEVAL #2, #16\n"
            "CASEVAL #1, #16\nSWBRANCH &L1\n"
            "CASEVAL #300, #16\nSWBRANCH &L300\n"
            "SWBRANCH &D\n"
            ": &L1\n: &L300\n: &D\n");
}

TEST_F(SwitchLowering, ALongSelectorIsComparedCaseByCaseInBothForms) {
  // Cases 16 M apart would meet in the 24 bits of a case table.
  for (const char* options : {"", "13,"}) {
    lists.clear();
    OneSwitch sw(32, {5, 0x1000000, 0x1000005});
    EXPECT_EQ(lower(sw.b.m, options),
              ": &_f\n"
              "scalarCMP32 [_x], #5\nscalarBRANCHEQ &L5\n"
              "scalarCMP32 [_x], #16777216\nscalarBRANCHEQ &L16777216\n"
              "scalarCMP32 [_x], #16777221\nscalarBRANCHEQ &L16777221\n"
              "JUMP &D\n"
              ": &L5\n: &L16777216\n: &L16777221\n: &D\n")
        << options;
  }
}

TEST_F(SwitchLowering, ATableLabelLosesItsDollarSignsEverywhere) {
  searchLinked = true;
  OneSwitch sw(24, {1, 2}, "L$");
  const std::string text = lower(sw.b.m, "13,");
  EXPECT_EQ(text.find('$'), std::string::npos) << text;
  EXPECT_NE(text.find("SWBRANCH &L_1\nCASEVAL #2, #8\nSWBRANCH &L_2\n"), std::string::npos) << text;
  EXPECT_NE(text.find(": &L_1\n"), std::string::npos) << text;
}

TEST(ConvertOpForWidths, EqualWidthsMoveAndOthersConvert) {
  struct Case {
    int to, from, op;
  } cases[] = {{8, 8, 38},    {24, 24, 84}, {32, 32, 107}, {8, 1, 169},   {8, 16, 169}, {8, 24, 175},
               {8, 32, 180},  {16, 8, 162}, {16, 24, 176}, {16, 32, 181}, {24, 8, 163}, {24, 16, 170},
               {24, 32, 182}, {32, 8, 164}, {32, 16, 172}, {32, 24, 177}};
  for (const Case& c : cases) EXPECT_EQ(convert_op_for_widths(c.to, c.from), c.op) << c.to << " " << c.from;
}

}  // namespace
}  // namespace velmora::cg::testing
