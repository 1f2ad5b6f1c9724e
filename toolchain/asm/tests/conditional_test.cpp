// Conditional assembly: which branches assemble, nesting in dropped
// regions, the operand forms of the IF family and the errors.
#include "directive_fixture.h"

namespace {

using ConditionalTest = DirectiveRun;

TEST_F(ConditionalTest, BranchSelection) {
  struct Case {
    const char* source;
    Bytes expected;
  } cases[] = {
      {" IF 0\n DB 1\n ELIF 1\n DB 2\n ELIF 1\n DB 3\n ELSE\n DB 4\n ENDIF\n", {2}},
      {" IF 0\n DB 1\n ELSE\n DB 2\n ELSE\n DB 3\n ENDIF\n", {2}},
      {" IF 1\n DB 1\n ELSE\n DB 2\n ELSE\n DB 3\n ENDIF\n", {1}},
      {" IF 0\n DB 1\n ELSE\n DB 2\n ELIF 1\n DB 3\n ENDIF\n", {2}},
      // A conditional inside a dropped branch is never evaluated.
      {" IF 0\n IF )(\n DB 1\n ELSE\n DB 2\n ENDIF\n DB 3\n ELSE\n DB 4\n ENDIF\n", {4}},
      {" IF 2+3 == 5\n DB 1\n ENDIF\n .IF 0\n DB 2\n ENDC\n", {1}},
      {"VV EQU 3\n IFDEF VV\n DB 1\n ENDIF\n IFNDEF VV\n DB 2\n ENDIF\n DW WW\n IFDEF WW\n DB 3\n ENDIF\n", {1, 0, 0}},
      {" IFSAME a,a\n DB 1\n ENDIF\n IFSAME a ,a\n DB 2\n ENDIF\n IFDIFF a,b\n DB 3\n ENDIF\n IFNSAME x\n DB 4\n "
       "ENDIF\n",
       {1, 3}},
      // IFZ and its synonyms open a level only inside a dropped region.
      {" IF 0\n IFZ 0\n DB 1\n ELSE\n DB 2\n ENDIF\n ENDIF\n DB 3\n", {3}},
      {" IFMA 1\n DB 1\n ENDIF\n IFNMA 1\n DB 2\n ENDIF\n", {}},
      {"M0: MACRO a\n IFMA 0\n DB 1\n ENDIF\n IFNMA 1\n DB 2\n ENDIF\n ENDM\n M0\n M0 7\n", {1, 2}},
      {"lab IF 1\n DB 1\n ENDIF\n DB 2\n", {1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(assemble(c.source), 0) << c.source << output();
    EXPECT_EQ(bytes(), c.expected) << c.source;
  }
  EXPECT_EQ(assemble("lab IF 1\n ENDIF\n"), 0);
  ASSERT_NE(symbol("lab"), nullptr);
  EXPECT_EQ(symbol("lab")->kind, SYM_LABEL);
}

TEST_F(ConditionalTest, Errors) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {" ELIF 1\n", "ERROR (509) Unexpected \"ELIF\" conditional"},
      {" ELSE\n", "ERROR (510) Unexpected \"ELSE\" conditional"},
      {" ENDIF\n", "ERROR (511) Illegal \"endif\" directive"},
      {" DB 1\n IF 0\n DB 2\n", "ERROR (512) EOF found within conditional assembly"},
      {" IFDEF 12\n DB 1\n ENDIF\n", "ERROR (518) Illegal conditional syntax, expecting symbol name"},
      {" IF )\n ENDIF\n", "ERROR (501) Syntax Error - Illegal pre-processor expression"},
      {" IFZ 0\n", "ERROR (501)"},
  };
  for (const Case& c : cases) {
    std::fclose(out_);
    out_ = std::tmpfile();
    EXPECT_LT(assemble(c.source), 0) << c.source;
    EXPECT_NE(output().find(c.message), std::string::npos) << c.source << output();
  }
  // The bad IFDEF opened a false level: its branch is dropped.
  EXPECT_EQ(assemble(" IFDEF 12\n DB 1\n ENDIF\n DB 2\n"), -1);
  EXPECT_EQ(bytes(), (Bytes{2}));
}

}  // namespace
