// Structured assembly: the code each block form makes, generated labels,
// conditions on flags and comparisons, and the nesting errors.
#include "directive_fixture.h"

#include "structured.h"

namespace {

using StructuredTest = DirectiveRun;

TEST_F(StructuredTest, BlocksAndTheirJumps) {
  struct Case {
    const char* source;
    Bytes expected;
  } cases[] = {
      // One jump on NZ to the label the .$ENDIF defines.
      {" .$IF (Z)\n NOP\n .$ENDIF\n", {0x20, 0x01, 0x00}},
      // CP A,5 and a jump taken when A differs.
      {" .$IF (A == 5)\n INC A\n .$ENDIF\n", {0xFE, 0x05, 0x20, 0x01, 0x3C}},
      // The jump to the end and the previous branch's label come before
      // the CP of an .$ELSEIF; "not greater" is two jumps.
      {" .$IF (A == 5)\n INC A\n .$ELSEIF (A > 7)\n DEC A\n .$ELSE\n NOP\n .$ENDIF\n",
       {0xFE, 0x05, 0x20, 0x03, 0x3C, 0x18, 0x0A, 0xFE, 0x07, 0x28, 0x05, 0x38, 0x03, 0x3D, 0x18, 0x01, 0x00}},
      // Back to the top while the carry is set.
      {" .$REPEAT\n NOP\n .$UNTIL (NC)\n", {0x00, 0x38, 0xFD}},
      {" .$WHILE (A != (IX+3))\n .$BREAK\n .$CONTINUE .$IF (A == 0)\n .$WEND\n",
       {0xDD, 0xBE, 0x03, 0x28, 0x08, 0x18, 0x06, 0xFE, 0x00, 0x28, 0xF5, 0x18, 0xF3}},
      {" .$REPEAT\n .$CONTINUE\n .$BREAK .$IF (A < B)\n .$UNTIL (A >= (HL))\n",
       {0x18, 0x03, 0xB8, 0x38, 0x03, 0xBE, 0x38, 0xF8}},
      {" .$IF (A <= IYL)\n .$ENDIF\n .$IF (M)\n .$ENDIF\n", {0xFD, 0xBD, 0x28, 0x02, 0x30, 0x00, 0xF2, 0x09, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(assemble(std::string(" ORG 0\n") + c.source), 0) << c.source << output();
    EXPECT_EQ(bytes(), c.expected) << c.source;
  }
}

TEST_F(StructuredTest, GeneratedLabels) {
  ASSERT_EQ(assemble(" ORG 0\n NOP\n .$IF (Z)\n NOP\n NOP\n .$ENDIF\n"), 0) << output();
  // The first label of a run is _L000000: the exit, then the next branch.
  ASSERT_NE(symbol("_L000000"), nullptr);
  ASSERT_NE(symbol("_L000001"), nullptr);
  EXPECT_EQ(value("_L000000"), 5);
  EXPECT_EQ(value("_L000001"), 5);
}

TEST_F(StructuredTest, InvertCondition) {
  EXPECT_EQ(invert_condition(1), 2);
  EXPECT_EQ(invert_condition(3), 6);
  EXPECT_EQ(invert_condition(4), 5);
  EXPECT_EQ(invert_condition(int32_t(0xC0000000u)), int32_t(0xC1000000u));
  EXPECT_EQ(invert_condition(int32_t(0xC7000000u)), int32_t(0xC6000000u));
  EXPECT_EQ(invert_condition(0), 0);
}

TEST_F(StructuredTest, NestingErrors) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {" .$WHILE (Z)\n .$IF (C)\n .$BREAK\n .$ENDIF\n .$WEND\n", "ERROR (540) Illegal placement of .$break"},
      {" .$CONTINUE\n", "ERROR (540) Illegal placement of .$continue"},
      {" .$ELSEIF (Z)\n", "ERROR (540) No previous .$IF statement"},
      {" .$WHILE (Z)\n .$ELSEIF (Z)\n .$WEND\n",
       "ERROR (540) Illegal nesting of .$IF/.$ELSE/.$ELSEIF inside .$WHILE loop"},
      {" .$WEND\n", "ERROR (540) No previous .$WHILE statement"},
      {" .$REPEAT\n .$WEND\n .$UNTIL (Z)\n", "ERROR (540) Illegal nesting of .$WHILE inside .$REPEAT loop"},
      {" .$IF (Z)\n .$UNTIL (Z)\n .$ENDIF\n", "ERROR (540) Illegal nesting of .$REPEAT inside .$IF/.$ELSE/.$ELSEIF"},
      {" .$WHILE (Z)\n NOP\n", "ERROR (546) Missing .$wend at end-of-file"},
      {" .$IF (Z)\n", "ERROR (545) Missing .$endif at end-of-file"},
      {" .$REPEAT\n", "ERROR (547) Missing .$repeat at end-of-file"},
  };
  for (const Case& c : cases) {
    std::fclose(out_);
    out_ = std::tmpfile();
    EXPECT_LT(assemble(c.source), 0) << c.source;
    EXPECT_NE(output().find(c.message), std::string::npos) << c.source << output();
  }
}

}  // namespace
