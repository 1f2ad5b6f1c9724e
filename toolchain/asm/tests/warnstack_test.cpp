// The warning-state stack: WARNING ENABLE, DISABLE, ONCE, SUPPRESS, ERROR,
// PUSH and POP, for warnings issued at once and at the end of assembly.
#include "directive_fixture.h"

#include "warnstack.h"

namespace {

using WarnstackTest = DirectiveRun;

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const char* const kZeroBlock = " DS 0\n";  // warning 508

TEST_F(WarnstackTest, DisableBetweenPushAndPop) {
  std::string src =
      std::string(kZeroBlock) + " WARNING PUSH\n WARNING DISABLE 508\n" + kZeroBlock + " WARNING POP\n" + kZeroBlock;
  EXPECT_EQ(assemble(src), 0);
  EXPECT_EQ(count(output(), "WARNING (508)"), 2u) << output();
}

TEST_F(WarnstackTest, UnbalancedPop) {
  EXPECT_EQ(assemble(" WARNING POP\n"), 0);
  EXPECT_EQ(count(output(), "WARNING (557) Unbalanced POP of warning state"), 1u) << output();
  // The base frame that a set-state directive makes cannot be popped either.
  std::fclose(out_);
  out_ = std::tmpfile();
  EXPECT_EQ(assemble(" WARNING DISABLE 508\n WARNING POP\n"), 0);
  EXPECT_EQ(count(output(), "WARNING (557)"), 1u) << output();
}

TEST_F(WarnstackTest, OnceSuppressAndError) {
  std::string z = kZeroBlock;
  EXPECT_EQ(assemble(" WARNING ONCE 508\n" + z + z + z), 0);
  EXPECT_EQ(count(output(), "WARNING (508)"), 1u) << output();

  std::fclose(out_);
  out_ = std::tmpfile();
  EXPECT_EQ(assemble(" WARNING SUPPRESS 508\n" + z + z), 0);
  EXPECT_EQ(count(output(), "WARNING (508)"), 1u) << output();

  std::fclose(out_);
  out_ = std::tmpfile();
  EXPECT_EQ(assemble(" WARNING ERROR 508\n" + z + " WARNING ENABLE 508\n" + z), -1);
  EXPECT_EQ(count(output(), "ERROR (508)"), 1u) << output();
  EXPECT_EQ(count(output(), "WARNING (508)"), 1u) << output();

  std::fclose(out_);
  out_ = std::tmpfile();
  EXPECT_EQ(assemble(" WARNING DISABLE 508, 2-1+LBL\nLBL:\n"), -1);
  EXPECT_NE(output().find("ERROR (507) Warning number must be a constant"), std::string::npos) << output();
}

TEST_F(WarnstackTest, EndOfAssemblyWarningsUseTheirLinesState) {
  // Warning 505 (an undefined label taken as external) is issued at the end
  // of assembly, after the scope that disabled it was popped.
  EXPECT_EQ(assemble(" WARNING PUSH\n WARNING DISABLE 505\n DW NOWHERE\n WARNING POP\n DW ELSEWHERE\n"), 0);
  std::string out = output();
  EXPECT_EQ(out.find("\"NOWHERE\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"ELSEWHERE\""), std::string::npos) << out;
}

TEST(WarningStack, RulesOfInnerFramesDisappearOnPop) {
  AsmContext cx;
  warning_rule_add(cx, WSTATE_SUPPRESS, 600);
  DirectiveState& st = directive_state(cx);
  warning_push(st);
  warning_rule_add(cx, WSTATE_ERROR, 601);
  EXPECT_EQ(warning_state(st.warning_top->rules, 601), WSTATE_ERROR);
  EXPECT_EQ(warning_state(st.warning_top->rules, 600), WSTATE_SUPPRESS);
  EXPECT_EQ(warning_pop(st), 1);
  EXPECT_EQ(warning_state(st.warning_top->rules, 601), WSTATE_REPORT);
  EXPECT_EQ(warning_state(st.warning_top->rules, 600), WSTATE_SUPPRESS);
  EXPECT_EQ(warning_pop(st), 0);
}

}  // namespace
