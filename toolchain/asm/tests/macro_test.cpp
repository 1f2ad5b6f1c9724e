// Macros: definition, calls with their argument forms, expansion with
// parameters, unique local labels and concatenation, the depth limit,
// MACFIRST, MACEXIT and the errors of the macro directives.
#include "directive_fixture.h"

#include <algorithm>

namespace {

using MacroTest = DirectiveRun;

TEST_F(MacroTest, ExpandsParametersLocalLabelsAndIfma) {
  ASSERT_EQ(assemble("ADDIT   MACRO a,b\n"
                     "$loop:  ADD A,a\n"
                     "        IFMA 2\n"
                     "        LD B,b\n"
                     "        ENDIF\n"
                     "        JR $loop\n"
                     "        ENDMACRO\n"
                     "        ADDIT 1,2\n"
                     "        ADDIT 3\n"),
            0)
      << output();
  EXPECT_EQ(bytes(), (Bytes{0xC6, 0x01, 0x06, 0x02, 0x18, 0xFA, 0xC6, 0x03, 0x18, 0xFC}));
  // Each call has its own local label, numbered by the call.
  ASSERT_NE(symbol("__1loop"), nullptr);
  ASSERT_NE(symbol("__2loop"), nullptr);
  EXPECT_EQ(symbol("__2loop")->offset, 6u);
}

TEST_F(MacroTest, ArgumentForms) {
  ASSERT_EQ(assemble("LIST3 MACRO a,b,c\n"
                     "  DB a\n"
                     "  IFMA 2\n"
                     "  DB 0EEh\n"
                     "  ENDIF\n"
                     "  DB c\n"
                     "  ENDM\n"
                     "STR MACRO s\n"
                     "  DB \"|s|\"\n"
                     "  ENDM\n"
                     "  LIST3 1,,3\n"       // an empty argument leaves its parameter empty
                     "  LIST3 {4,5},2,6\n"  // a delimited argument passes its inside
                     "  STR \"x,y\"\n"      // a quoted argument keeps its commas
                     "  MACDELIM [\n"
                     "  LIST3 [7,8],,9\n"
                     "  MACDELIM '('\n"
                     "  LIST3 (10,11)\n"),
            0)
      << output();
  EXPECT_EQ(bytes(), (Bytes{1, 3, 4, 5, 0xEE, 6, 'x', ',', 'y', 7, 8, 9, 10, 11, 0}));  // DB alone: one zero
}

TEST_F(MacroTest, ConcatenationAndNext) {
  ASSERT_EQ(assemble("CAT MACRO p,q\n"
                     "  DB p&1, 3 & q\n"
                     "next? DB 9\n"
                     "  ENDM\n"
                     "  CAT 1,5\n"
                     "  .EVAL 2+3, FIVE\n"
                     "  DB FIVE\n"),
            0)
      << output();
  // "p&1" joins into 11; the AND between blanks stays an operator.
  EXPECT_EQ(bytes(), (Bytes{11, 1, 9, 5}));
  EXPECT_NE(symbol("next__1"), nullptr);
}

TEST_F(MacroTest, RecursionStopsAtTheDepthLimit) {
  const std::string rec = "REC MACRO\n  DB 1\n  REC\n  ENDM\n";
  EXPECT_EQ(assemble(rec + "  REC\n"), -1);
  EXPECT_NE(output().find("ERROR (529) Macro Call depth too deep"), std::string::npos) << output();
  EXPECT_EQ(bytes(), Bytes(50, 1));
  EXPECT_EQ(assemble(rec + "  MACCNTR 5\n  REC\n  DB 2\n"), -1);
  EXPECT_EQ(bytes(), (Bytes{1, 1, 1, 1, 1, 2}));
}

// Calls that branch multiply: the depth limit alone lets a macro that calls
// itself twice expand 2^50 times. One line of the file expands into at most
// macro_line_limit lines; past that the expansion is dropped with an error
// naming the macro called on that line, and the next line of the file goes on.
TEST_F(MacroTest, ExpansionOfOneLineIsBounded) {
  EXPECT_LT(assemble("M0 MACRO\nM0\nM0\nENDM\nM0\n  DB 7\n"), 0);
  EXPECT_NE(output().find("ERROR (529) Macro expansion of \"M0\" exceeds 100000 lines"), std::string::npos);
  EXPECT_EQ(bytes(), Bytes{7});

  prepare = [](AsmContext& c) { c.settings.macro_line_limit = 5000; };
  std::string chain;  // C0 calls C1 twice, C1 calls C2 twice, ...
  for (int i = 0; i < 24; ++i)
    chain +=
        "C" + std::to_string(i) + " MACRO\n C" + std::to_string(i + 1) + "\n C" + std::to_string(i + 1) + "\n ENDM\n";
  chain += "C24 MACRO\n DB 1\n ENDM\n";
  EXPECT_LT(assemble(chain + "  C0\n  DB 7\n"), 0);
  EXPECT_NE(output().find("ERROR (529) Macro expansion of \"C0\" exceeds 5000 lines"), std::string::npos);
  EXPECT_EQ(bytes().back(), 7);

  // Conditionals opened by the lines read before the bound are closed by the
  // dropped ones; a tree within the bound (511 calls of 7 lines) is whole,
  // on every line of the file.
  const std::string tree = "T MACRO n\n IF n>0\n T n-1\n T n-1\n ELSE\n DB 1\n ENDIF\n ENDM\n";
  EXPECT_LT(assemble(tree + "  T 9\n  DB 7\n"), 0);
  EXPECT_NE(output().find("Macro expansion of \"T\" exceeds"), std::string::npos);
  EXPECT_EQ(output().find("ERROR (512)"), std::string::npos) << "conditional levels left open";
  EXPECT_EQ(bytes().back(), 7);
  ASSERT_EQ(assemble(tree + "  T 8\n  T 8\n  DB 7\n"), 0) << output();
  Bytes whole(2 * 256, 1);
  whole.push_back(7);
  EXPECT_EQ(bytes(), whole);

  // All the expansions of a run are bounded too: many lines of the file,
  // each within its own bound, cannot add up to unbounded work.
  prepare = [](AsmContext& c) {
    c.settings.macro_line_limit = 5000;
    c.settings.macro_total_limit = 12000;
  };
  const size_t before = output().size();
  EXPECT_LT(assemble(tree + "  T 8\n  T 8\n  T 8\n  T 8\n  DB 7\n"), 0);
  const std::string said = output().substr(before);
  EXPECT_NE(said.find("ERROR (529) Macro expansion of \"T\" exceeds the 12000 lines of all expansions"),
            std::string::npos);
  EXPECT_EQ(said.find("exceeds 5000 lines"), std::string::npos);
  const Bytes all = bytes();
  EXPECT_EQ(all.back(), 7);
  const auto ones = std::count(all.begin(), all.end(), 1);
  EXPECT_GE(ones, 3 * 256);
  EXPECT_LT(ones, 4 * 256);  // the fourth tree is cut short
}

TEST_F(MacroTest, MacfirstChoosesBetweenMacroAndKeyword) {
  ASSERT_EQ(assemble("NOP: MACRO\n"
                     "  DB 0AAh\n"
                     "  ENDM\n"
                     "  NOP\n"
                     "lab NOP\n"
                     "  MACFIRST OFF\n"
                     "  NOP\n"
                     "ORD: MACRO\n"
                     "  DB 0BBh\n"
                     "  ENDM\n"
                     "  ORD\n"
                     "lab2 ORD\n"),
            0)
      << output();
  EXPECT_EQ(bytes(), (Bytes{0xAA, 0xAA, 0x00, 0xBB, 0xBB}));
  ASSERT_NE(symbol("lab"), nullptr);
  EXPECT_EQ(symbol("lab")->offset, 1u);
  EXPECT_EQ(symbol("lab2")->offset, 4u);
}

TEST_F(MacroTest, MacexitKeepsTheConditionalStackBalanced) {
  ASSERT_EQ(assemble("EXM MACRO\n"
                     "  IF 1\n"
                     "  DB 1\n"
                     "  MACEXIT\n"
                     "  DB 2\n"
                     "  ENDIF\n"
                     "  ENDM\n"
                     "  EXM\n"
                     "  IF 0\n"
                     "  DB 3\n"
                     "  ENDIF\n"
                     "  DB 4\n"),
            0)
      << output();
  EXPECT_EQ(bytes(), (Bytes{1, 4}));
}

TEST_F(MacroTest, Errors) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"  ENDM\n", "ERROR (530) Unexpected ENDMACRO directive"},
      {"  MACEXIT\n", "ERROR (530) Unexpected MACEXIT directive"},
      {"  MACRO XX\n  ENDM\n", "ERROR (501)"},
      {"M2: MACRO a\n  DB a\n  ENDM\n  M2 1,2\n", "ERROR (527) Too many arguments for macro \"M2\""},
      {"M2: MACRO a\n  DB a\n  ENDM\n  M2 1 2\n", "ERROR (527) Invalid argument list for macro \"M2\""},
      {"M2: MACRO a\n  DB a\n  ENDM\n  M2 {1\n", "ERROR (527) Missing closing macro delimiter"},
      {"M2: MACRO\n  ENDM\nM2: MACRO\n  DB 1\n  ENDM\n", "ERROR (500) Symbol \"M2\" already defined"},
      {"M2: MACRO\n  DB 1\n", "ERROR (525) End of file found within macro definition"},
      {"M2: MACRO\n  ENDM M3\n", "ERROR (526) End macro name mismatch for \"M2\""},
      {"  MACDELIM '<'\n", "ERROR (527) Illegal macro delimiter"},
      {"  MACCNTR 0\n", "ERROR (507) Illegal constant expression"},
  };
  for (const Case& c : cases) {
    std::fclose(out_);
    out_ = std::tmpfile();
    EXPECT_LT(assemble(c.source), 0) << c.source;
    EXPECT_NE(output().find(c.message), std::string::npos) << c.source << output();
  }
}

TEST_F(MacroTest, RedefinitionKeepsTheFirstBody) {
  EXPECT_EQ(assemble("M2: MACRO\n  DB 1\n  ENDM\nM2: MACRO\n  DB 2\n  ENDM\n  M2\n"), -1);
  EXPECT_EQ(bytes(), (Bytes{1}));
}

TEST_F(MacroTest, LdirMacroWarnsOnTheSmallCpu) {
  EXPECT_EQ(assemble("ldir: MACRO\n  DB 1\n  ENDM\n  ldir\n  ldir\n", {"-cpu:VEXAN44"}), 0);
  std::string out = output();
  size_t first = out.find("WARNING (565) LDIR instruction replaced by equivalent macro");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find("WARNING (565)", first + 1), std::string::npos);
}

}  // namespace

namespace {

TEST_F(MacroTest, EquateFormsReadAtLineLevel) {
  ASSERT_EQ(assemble(" .ASG \"7\", SEVEN\n"
                     " DB SEVEN\n"
                     "CNT VAR 1\n"
                     "CNT SET CNT+1\n"
                     " DB CNT\n"
                     "HERE EQU $\n"
                     "lab SET 3,A\n"),  // the bit instruction
            0)
      << output();
  EXPECT_EQ(bytes(), (Bytes{7, 2, 0xCB, 0xDF}));
  ASSERT_NE(symbol("HERE"), nullptr);
  EXPECT_EQ(symbol("HERE")->kind, SYM_EXPR_EQU);
}

// The lines the pre-processor acts on are told from instruction lines by
// their first words: a keyword first or after a leading name, in the
// spellings the keywords have, beside names and mnemonics that resemble
// them.
TEST_F(MacroTest, LineLevelWordsFirstOrAfterAName) {
  const struct {
    const char* source;
    Bytes bytes;
    std::vector<std::string> flags;
  } cases[] = {
      {"lbl: if 0\n db 1\n endif\n db 2\n", {2}, {}},
      {"lbl:\tIF 1\n db 1\n ELSE\n db 2\n ENDC\n", {1}, {}},
      {"\tifdef zz\n db 1\n else\n db 2\n endif\n", {2}, {}},
      {" COND 1\n db 1\n ENDIF\n db 3\n", {1, 3}, {}},
      {"x set 5\n db x\n", {5}, {}},
      {"vv Set 4\n db vv\n", {4}, {}},  // SET after a name, in any case
      {"y:equ 7\n db y\n", {7}, {}},
      {"zz equal 3\n db zz\n", {3}, {}},
      {"zz .equ 3\n db zz\n", {3}, {}},
      {"_u VAR 6\n db _u\n", {6}, {}},
      {"x SET 2\n db X\n", {2}, {"-igcase"}},
      {"mm:\tmacro\n db 8\n endm\n mm\n db 1\n", {8, 1}, {}},
      {" DB 1 ; if 0\n db 2\n", {1, 2}, {}},
      {"a_very_long_label_name_with_many_characters: db 1\n db 2\n", {1, 2}, {}},
      {"ifx: db 1\n endifx equ 2\n db endifx\n", {1, 2}, {}},
      {"lab SET 3,A\n", {0xCB, 0xDF}, {}},  // the bit instruction
      {" set 3,a\n", {0xCB, 0xDF}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(assemble(c.source, c.flags), 0) << output();
    EXPECT_EQ(bytes(), c.bytes);
  }
}

// A macro's name among a line's first words makes the line a call, however
// many macros there are and however long the name.
TEST_F(MacroTest, MacroNamesAmongTheFirstWords) {
  std::string many;
  for (int i = 0; i < 700; ++i)
    many += "m" + std::to_string(i) + " MACRO\n db " + std::to_string(i % 256) + "\n ENDM\n";
  const struct {
    std::string source;
    Bytes bytes;
    std::vector<std::string> flags;
  } cases[] = {
      {"LDX MACRO\n db 1\n ENDM\n LDX\nlab: LDX\nlab2\tLDX\n", {1, 1, 1}, {}},
      {"Twice MACRO\n db 2\n ENDM\n TWICE\n twice\n", {2, 2}, {"-igcase"}},
      {" MACFIRST OFF\nmymac MACRO\n db 5\n ENDM\n mymac\nl: mymac\n", {5, 5}, {}},
      {"a_macro_with_a_long_name MACRO\n db 3\n ENDM\n a_macro_with_a_long_name\nl1: a_macro_with_a_long_name\n",
       {3, 3},
       {}},
      {many + " m0\n m699\nx: m200\n m7\n", {0, 699 % 256, 200, 7}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.substr(0, 60));
    EXPECT_EQ(assemble(c.source, c.flags), 0) << output();
    EXPECT_EQ(bytes(), c.bytes);
  }
}

TEST_F(MacroTest, IgcaseMatchesParametersInAnyCase) {
  ASSERT_EQ(assemble("twice: macro Val\n db val, VAL\n endm\n TWICE 4\n", {"-igcase"}), 0) << output();
  EXPECT_EQ(bytes(), (Bytes{4, 4}));
}

}  // namespace
