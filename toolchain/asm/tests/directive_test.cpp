// Directive actions: segments and origins, alignment, externals, data
// forms, messages and exit codes, frames and the start address; and a whole
// source through the real vexaasm.
#include "directive_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "asm_test_util.h"
#include "asm_tokens.h"

namespace {

using DirectiveTest = DirectiveRun;

// Assembles short sources in process and checks the returned status, the console text and the
// context left behind; tests that need an object, a listing or a real exit status run vexaasm
// instead. Each assemble() builds a new context, so symbols, bytes and the current segment belong
// to the latest run, while the console stream is shared by the runs of a test unless it is
// reopened. count_kind walks the run's statement chain and leaves in word the first word of the
// last match, or leaves it untouched if there is none.
int count_kind(AsmContext& cx, int kind, int32_t* word = nullptr) {
  int n = 0;
  for (StatementRecord* r = cx.first_statement; r; r = r->next_in_run)
    if (r->kind == kind) {
      ++n;
      if (word) *word = r->words[0];
    }
  return n;
}

TEST_F(DirectiveTest, Alignment) {
  EXPECT_EQ(assemble(" ALIGN 1\n"), 0);
  // An alignment of 1 moves nothing, so it is accepted without recording a statement.
  EXPECT_EQ(count_kind(cx(), STMT_ALIGN), 0);
  int32_t alignment = 0;
  EXPECT_EQ(assemble(" ALIGN\n"), 0);
  EXPECT_EQ(count_kind(cx(), STMT_ALIGN, &alignment), 1);
  EXPECT_EQ(alignment, 128);
  // With ordinary errors the result is minus their number, so -1 also says that nothing else was
  // reported.
  EXPECT_EQ(assemble(" ALIGN 0\n"), -1);
  EXPECT_NE(output().find("ERROR (507) Illegal constant expression"), std::string::npos) << output();
}

TEST_F(DirectiveTest, SegmentSelection) {
  EXPECT_EQ(assemble(" SEGMENT code\n"), 0);
  // The source says "code" in lower case; the segment's name is held in capitals.
  EXPECT_EQ(cx().current_segment->name, "CODE");
  EXPECT_EQ(assemble(" .text\n"), 0);
  EXPECT_EQ(cx().current_segment->name, "STRSECT");
  EXPECT_EQ(assemble(" .data\n"), 0);
  EXPECT_EQ(cx().current_segment->name, "DATA");
  // .sect matches names without regard to case; a new segment lies in the
  // space of the current one.
  EXPECT_EQ(assemble(" SEGMENT DATA\n .sect \"code\"\n"), 0) << output();
  EXPECT_EQ(cx().current_segment->name, "CODE");
  EXPECT_EQ(assemble(" SEGMENT DATA\n .sect \"mine\"\n DB 1\n"), 0) << output();
  // Must stop the test on failure, as the next check is about the new segment only; its space is
  // RAM because DATA was current when it was created.
  ASSERT_EQ(cx().current_segment->name, "MINE");
  EXPECT_EQ(cx().current_segment->seg->space->name, "RAM");
  EXPECT_EQ(assemble(" .ASECT \"abs\", 200h\nhere DB 1\n"), 0) << output();
  // value() gives a label's offset, which here is the origin named in the directive, as nothing
  // was placed before it.
  EXPECT_EQ(value("here"), 0x200);
}

TEST_F(DirectiveTest, OriginNeedsAConstant) {
  // The origin is needed at once, and LATER has no value yet when the line is read.
  EXPECT_EQ(assemble(" ORG LATER\nLATER:\n"), -1);
  EXPECT_NE(output().find("ERROR (507) Forward referenced labels not allowed in this expression"), std::string::npos)
      << output();
  // A fresh stream keeps the first run's message out of the second check; TearDown closes the new
  // one.
  std::fclose(out_);
  out_ = std::tmpfile();
  // Being defined is not enough: EARLY is known here but is relative to its segment, so it is no
  // constant.
  EXPECT_EQ(assemble("EARLY: DB 1\n ORG EARLY\n"), -1);
  EXPECT_NE(output().find("ERROR (507) Relocatable values not allowed in this expression"), std::string::npos)
      << output();
}

TEST_F(DirectiveTest, ExternalsInASpace) {
  // The space can stand before the name, after it behind a colon, or be left out, in which case
  // the symbol's place stays null.
  EXPECT_EQ(assemble(" XREF ROM abc\n XREF def:ROM\n XREF ghi\n"), 0) << output();
  for (const char* name : {"abc", "def"}) {
    SymbolEntry* s = symbol(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->scope, SCOPE_EXTERNAL);
    ASSERT_NE(s->place, nullptr);
    EXPECT_EQ(s->place->name, "ROM");
  }
  EXPECT_EQ(symbol("ghi")->place, nullptr);
}

TEST_F(DirectiveTest, DataForms) {
  // The repeat count gives three bytes and the string with its explicit 0 three more, so lab is at
  // 3 + 3 = 6. No terminator is added to a string.
  EXPECT_EQ(assemble(" DB [3] 5\n DB \"ab\", 0\nlab DB 9\n"), 0) << output();
  EXPECT_EQ(bytes(), (Bytes{5, 5, 5, 'a', 'b', 0, 9}));
  EXPECT_EQ(value("lab"), 6);
}

TEST_F(DirectiveTest, MessagesPrintTheUsersTextAsItIs) {
  // The texts hold printf conversions: used as a format, they would read arguments that do not
  // exist, and %n would write through one. Only ERROR counts towards the status; MACNOTE without a
  // number prints as a warning.
  EXPECT_EQ(assemble(" ERROR \"100%s%d%n\"\n WARNING \"w%s\"\n MACNOTE \"m%x\"\n"), -1);
  std::string out = output();
  EXPECT_NE(out.find("ERROR (575) 100%s%d%n"), std::string::npos) << out;
  EXPECT_NE(out.find("WARNING (576) w%s"), std::string::npos) << out;
  EXPECT_NE(out.find("WARNING (576) m%x"), std::string::npos) << out;
}

TEST_F(DirectiveTest, MacnoteEndsTheRunWithItsStatus) {
  // A MACNOTE with a number prints as an error, and that number, not the negative error count,
  // becomes the result.
  EXPECT_EQ(assemble(" MACNOTE 3, \"stop %s\"\n DB 1\n"), 3);
  EXPECT_NE(output().find("ERROR (575) stop %s"), std::string::npos) << output();
  // X1 stands for a label defined further down, so it cannot supply a status.
  EXPECT_EQ(assemble("X1 EQU LATER\n MACNOTE X1, \"go\"\nLATER:\n"), -2);
  EXPECT_NE(output().find("MACNOTE directive expression must be a constant"), std::string::npos) << output();
}

TEST_F(DirectiveTest, AssumeAdl) {
  EXPECT_EQ(assemble(" .ASSUME ADL=1\n"), 0);
  EXPECT_TRUE(cx().adl);
  EXPECT_EQ(assemble(" .ASSUME ADL=2\n"), -1);
  EXPECT_NE(output().find("ERROR (501)"), std::string::npos);
}

TEST_F(DirectiveTest, StartAddress) {
  // An external symbol has no address in this module, so it cannot be the start.
  EXPECT_EQ(assemble(" XREF far\n END far\n"), -1);
  EXPECT_NE(output().find("ERROR (506) Start address requires a local label"), std::string::npos) << output();
  EXPECT_EQ(assemble("go: DB 1\n END go\n DB 2\n"), 0);
  EXPECT_EQ(bytes(), (Bytes{1}));  // END stops reading
}

TEST_F(DirectiveTest, FrameDeclaresItsSegment) {
  EXPECT_EQ(assemble(" .FRAME _main, ?_main, RAM\n DB 1\n .FRAME \"_f2\", ?_f2, ROM\n"), 0) << output();
  SymbolEntry* seg = sym_lookup(cx(), "?_main", SYM_SEGMENT);
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->seg->space->name, "RAM");
  SymbolEntry* frame = sym_lookup(cx(), "_main", SYM_FRAME);
  ASSERT_NE(frame, nullptr);
  // The frame refers to its segment by index, not by pointer.
  EXPECT_EQ(frame->frame_segment, seg->seg->index);
  ASSERT_NE(sym_lookup(cx(), "_f2", SYM_FRAME), nullptr);
  // The directive also selects the segment it declares, so code after it goes there.
  EXPECT_EQ(cx().current_segment->name, "?_f2");
}

TEST_F(DirectiveTest, WholeSourceThroughVexaasm) {
  std::filesystem::copy_file(std::filesystem::path(VELMORA_TEST_DATA) / "tests" / "data" / "dir" / "program.asm",
                             dir_ / "program.asm");
  std::string out;
  ASSERT_EQ(run_vexaasm(dir_, {"-cpu:VEXAP53", "program.asm"}, &out), 0) << out;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "program.obj")) << out;
  std::string listing = read_file(dir_ / "program.lst");
  EXPECT_NE(listing.find("WAITN   20, B"), std::string::npos) << listing;
  EXPECT_NE(listing.find("__2wait"), std::string::npos) << listing;  // expansion lines are listed
  EXPECT_EQ(listing.find("ERROR"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("dropped and not listed"), std::string::npos) << listing;
  // Neither phrase contains the other, so this search and the one before it cannot be satisfied by
  // the same text.
  EXPECT_NE(listing.find("dropped and listed"), std::string::npos) << listing;

  // The same source in process: the code the macros and conditionals made.
  ASSERT_EQ(assemble(read_file(dir_ / "program.asm")), 0) << output();
  Bytes b = bytes();
  // Guards the begin() + 10 below, which would run past the end of a shorter vector.
  ASSERT_GE(b.size(), 10u);
  // Two expansions with counts 10 and 20: 06 loads B, and 10 FE is a DJNZ whose offset of -2 leads
  // back to itself. The last pair is LD A,3.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 10), (Bytes{0x06, 10, 0x10, 0xFE, 0x06, 20, 0x10, 0xFE, 0x3E, 3}));
  // Each expansion numbers its own label, so repeated use of the macro does not define one name
  // twice.
  ASSERT_NE(symbol("__1wait"), nullptr);
  ASSERT_NE(symbol("__2wait"), nullptr);
  EXPECT_EQ(value("where.py"), value("where") + 2);
  // After LD HL,nn: CP 5, JR NZ over INC A, INC A.
  const Bytes structured = {0xFE, 0x05, 0x20, 0x01, 0x3C, 0xC9};
  // The jump offset 01 counts from the byte after the jump, so it skips the single INC A and lands
  // on C9.
  EXPECT_NE(std::search(b.begin(), b.end(), structured.begin(), structured.end()), b.end());

  // A source with errors: each is shown with its line, the run fails and
  // leaves no object.
  write("bad.asm", " DB 1\n ENDIF\n LD A,\n");
  // Only failure is required here, not a particular number of errors.
  ASSERT_NE(run_vexaasm(dir_, {"-cpu:VEXAP53", "bad.asm"}, &out), 0);
  EXPECT_NE(out.find("    2\t ENDIF"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR (511) Illegal \"endif\" directive"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.obj"));
}

}  // namespace

// The listing directives reach the page settings with their range checks.
TEST_F(DirectiveTest, ListingPageDirectives) {
  // Values outside the range are moved to the nearest limit with a warning: 600 becomes 512 and 10
  // becomes 15. That makes two warnings, which do not fail the run.
  EXPECT_EQ(assemble(" PW 600\n PL 10\n PT 4\n PRINT NOMACRO\n"), 0);
  EXPECT_EQ(cx().settings.page_width, 512);
  EXPECT_EQ(cx().settings.page_length, 15);
  EXPECT_EQ(cx().settings.tab_width, 4);
  EXPECT_FALSE(cx().settings.listmac);
  EXPECT_EQ(cx().warnings, 2);
  EXPECT_NE(assemble(" PRINT SIDEWAYS\n"), 0);
  EXPECT_NE(output().find("ERROR (540) Unknown PRINT directive"), std::string::npos) << output();
}

// An equate whose value names itself, directly or through another equate,
// is refused and reads as 0 from then on; using it later must neither loop
// nor crash.
TEST_F(DirectiveTest, EquatesNamingThemselvesReadAsZero) {
  struct Case {
    const char* source;
    const char* error;
    // The trailing blanks belong to the match and prove that no further byte follows.
    const char* row;  // the code column of the DB line
  };
  // In the second case loop3 reads as 0, so next is 0 + 2 = 2. In the third, b1 closes the circle
  // and is refused; it reads as 0 and a1 as 0 + 1, which gives 01 00.
  const Case cases[] = {
      {"loop3 .equ loop3+2\n DB loop3\n", "ERROR (505) Label \"loop3\" not defined.", "000000 00  "},
      {"loop3 .set loop3+2\nnext .set loop3+2\n DB next\n", "ERROR (505) Label \"loop3\" not defined.", "000000 02  "},
      {"a1 .equ b1+1\nb1 .equ a1+1\n DB a1,b1\n", "ERROR (505) Label \"b1\" not defined.", "000000 0100  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    write("self.asm", c.source);
    std::string out;
    // 255 is -1 as a process status: one error in all, so using the refused equate later adds
    // none. In a separate process a crash shows as a wrong status instead of ending the tests.
    ASSERT_EQ(run_vexaasm(dir_, {"-cpu:VEXAP53", "-list", "self.asm"}, &out), 255) << out;
    EXPECT_NE(out.find(c.error), std::string::npos) << out;
    std::ifstream f(dir_ / "self.lst");
    std::stringstream lst;
    lst << f.rdbuf();
    EXPECT_NE(lst.str().find(c.row), std::string::npos) << lst.str();
  }
}
