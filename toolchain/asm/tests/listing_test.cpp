// The listing: page header, line format, object column and its wrapping,
// message lines, titles, paging, and the totals; first on records built in
// process against a source file on disk, then end to end through vexaasm.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm_context.h"
#include "assembly.h"
#include "asm_test_util.h"
#include "data.h"
#include "driver.h"
#include "items.h"
#include "listing.h"
#include "listing_directives.h"
#include "messages.h"
#include "objlib.h"
#include "record_list.h"
#include "segments.h"
#include "source.h"
#include "symbols.h"

namespace fs = std::filesystem;

namespace {

// The start of a source row in the listing of NOP and comment lines: the
// code column (a NOP's address and byte) and the line number.
std::string row_head(const std::string& line, size_t number, uint32_t& address) {
  char column[32] = "";
  if (line == " NOP") std::snprintf(column, sizeof column, "%06X 00 ", address++);
  char head[64];
  std::snprintf(head, sizeof head, "%-25s  A %5zu    ", column, number);
  return head;
}

// The listing's rows against the expected text; where they differ, the
// first differing byte with some text around it.
::testing::AssertionResult rows_equal(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  size_t k = 0;
  while (k < got.size() && got[k] == expected[k]) ++k;
  return ::testing::AssertionFailure() << "rows differ at byte " << k << ":\n"
                                       << got.substr(k - std::min<size_t>(k, 80), 200) << "\nexpected:\n"
                                       << expected.substr(k - std::min<size_t>(k, 80), 200);
}

// A run whose records are made line by line, as the line loop would make
// them, against a source file that the listing pass reads again.
class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    dir_ = make_temp_dir("listing_test");
    out_ = std::tmpfile();
    cx_.out = out_;
    cx_.settings.cpu = 1;
  }
  void TearDown() override {
    std::fclose(out_);
    fs::remove_all(dir_);
  }

  // Writes the source and opens it as the main file.
  void source(const std::vector<std::string>& lines) {
    std::ofstream f(dir_ / "prog.asm");
    for (const auto& l : lines) f << l << "\n";
    f.close();
    cx_.source_name = (dir_ / "prog.asm").string();
    set_output_names(cx_);
    cx_.listing_name = (dir_ / "prog.lst").string();
    cx_.object_name = (dir_ / "prog.obj").string();
    ASSERT_TRUE(open_source_file(cx_, cx_.source_name, true));
  }
  void at_line(int n) {
    cx_.line_number = n;
    cx_.line = "line\r\n";
    ++cx_.lines_assembled;
  }
  SymbolEntry* label(const std::string& name) {
    if (SymbolEntry* s = sym_lookup(cx_, name, SYM_UNDEFINED)) return s;
    return sym_add(cx_, name, SYM_UNDEFINED);
  }
  void code(std::vector<int> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) add_field(cx_, int(8 * i), 8, make_const(bytes[i]));
    close_item(cx_);
  }
  void data(int element_bits, std::vector<int> values) {
    for (int v : values) cx_.data_list.push_back(DataEntry{1, element_bits, make_const(v)});
    close_data(cx_, DATA_LONG, true);
  }
  std::string listing() {
    while (!cx_.files.empty()) close_source_file(cx_);
    end_of_assembly(cx_);
    return read_file(dir_ / "prog.lst");
  }

  fs::path dir_;
  AsmContext cx_;
  std::FILE* out_ = nullptr;
};

TEST_F(ListingTest, PageLayoutObjectColumnMessagesAndTotals) {
  source({
      "; listing layout",
      "start:  LD A,5",
      "table:  DL 1,2,3,4,5,6,7,8",
      "        JR back",
      "        bogus",
      "ten     EQU 10",
      "\tLD\tA,B\t; a comment that runs on well past the width the page leaves for the source text",
  });
  cx_.settings.page_width = 100;
  at_line(1);
  at_line(2);
  define_label_entry(cx_, label("start"), SCOPE_LOCAL);
  code({0x3E, 0x05});
  at_line(3);
  define_label_entry(cx_, label("table"), SCOPE_LOCAL);
  cx_.data_list.clear();
  for (int i = 1; i <= 8; ++i) cx_.data_list.push_back(DataEntry{1, 32, make_const(i)});
  close_data(cx_, DATA_LONG, true);
  at_line(4);
  // A backward JR: opcode and displacement, the displacement not constant
  // when the item closed.
  add_field(cx_, 0, 8, make_const(0x18));
  ExprRef end = make_expr(cx_, OP_ADD, make_expr(cx_, OP_PC), make_expr(cx_, OP_STMT_SIZE));
  add_field(cx_, 8, 8, make_expr(cx_, OP_SUB, make_symbol_ref(cx_, label("start")), end));
  close_item(cx_);
  at_line(5);
  asm_error(cx_, 1, "Syntax error");
  at_line(6);
  StatementRecord* eq = append_statement(cx_, STMT_EQUATE);
  eq->expr = make_const(10);
  at_line(7);
  code({0x78});
  std::string got = listing();
  std::string expected = read_file(fs::path(VELMORA_TEST_DATA) / "tests" / "data" / "out" / "layout.lst");
  EXPECT_EQ(got, expected);
  if (got != expected) std::ofstream(dir_.parent_path() / "layout.lst.actual") << got;
  EXPECT_FALSE(fs::exists(dir_ / "prog.obj"));  // an error was reported
}

TEST_F(ListingTest, PagingTitlesAndListingSwitches) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 40; ++i) lines.push_back(" NOP ; " + std::to_string(i));
  source(lines);
  cx_.settings.page_length = 15;
  for (int i = 1; i <= 40; ++i) {
    at_line(i);
    if (i == 2) append_statement(cx_, STMT_TITLE)->text = "The Title";
    if (i == 3) append_statement(cx_, STMT_SUBTITLE)->text = "Second line";
    if (i == 10) append_statement(cx_, 5);  // NOLIST
    if (i == 20) append_statement(cx_, 4);  // LIST
    if (i == 25) append_statement(cx_, 6);  // PAGE
    code({0x00});
  }
  std::string got = listing();
  // Page breaks are form feeds; every page starts with the banner.
  size_t pages = 0;
  for (size_t p = got.find("Tarvane Vexa Macro Assembler"); p != std::string::npos;
       p = got.find("Tarvane Vexa Macro Assembler", p + 1))
    ++pages;
  size_t feeds = std::count(got.begin(), got.end(), '\f');
  EXPECT_EQ(feeds + 1, pages);
  EXPECT_GE(pages, 3u);
  EXPECT_NE(got.find("page:   2"), std::string::npos);
  // The title, centred, heads the pages after it was set.
  std::string centred = std::string((132 - 9) / 2, ' ') + "The Title\n";
  EXPECT_NE(got.find(centred), std::string::npos);
  EXPECT_NE(got.find(std::string((132 - 11) / 2, ' ') + "Second line\n"), std::string::npos);
  // Lines 10 to 19 are left out; line 20 (LIST) and the rest are there.
  EXPECT_NE(got.find("A     9     NOP ; 9\n"), std::string::npos);
  for (int i = 10; i <= 19; ++i) EXPECT_EQ(got.find("NOP ; " + std::to_string(i) + "\n"), std::string::npos) << i;
  EXPECT_NE(got.find("A    20     NOP ; 20\n"), std::string::npos);
  // Line 25 starts a page of its own.
  size_t l25 = got.find("NOP ; 25\n");
  size_t ff = got.rfind('\f', l25);
  ASSERT_NE(ff, std::string::npos);
  EXPECT_EQ(got.find("NOP ; ", ff), l25);
}

// A macro call's expansion lines follow it, marked "+" with the call line's
// number; their records precede the expansion-line record the line loop
// leaves. Without the listing of expansions only their messages show.
TEST_F(ListingTest, MacroExpansionLinesFollowTheCall) {
  source({" NOP", " TWICE", " NOP"});
  auto expansion = [&](int call, int index, std::vector<int> bytes, const char* text, bool error) {
    code(bytes);
    cx_.last_statement->file = int16_t(-call);
    cx_.last_statement->line = index;
    if (error) {
      StatementRecord* m = append_statement(cx_, STMT_MESSAGE);
      m->file = int16_t(-call);
      m->line = index;
      m->text = "ERROR (501) Syntax error\n";
    }
    StatementRecord* r = append_statement(cx_, 9);
    r->words[0] = call;
    r->words[1] = index;
    r->text = text;
  };
  at_line(1);
  code({0x00});
  at_line(2);
  expansion(1, 1, {0x3E, 0x01}, " LD A,1\n", false);
  expansion(1, 2, {0xC9}, " RET\n", true);
  at_line(3);
  code({0x00});
  std::string got = listing();
  const char* expected =
      "000000 00                  A     1     NOP\n"
      "                           A     2     TWICE\n"
      "000001 3E01                A+    2     LD A,1\n"
      "000003 C9                  A+    2     RET\n"
      "-----ERROR (501) Syntax error\n"
      "000004 00                  A     3     NOP\n";
  EXPECT_NE(got.find(expected), std::string::npos) << got;
}

TEST_F(ListingTest, ExpansionsNotListedShowOnlyTheirMessages) {
  source({" TWICE", " NOP"});
  at_line(1);
  code({0x3E, 0x01});
  cx_.last_statement->file = -1;
  StatementRecord* m = append_statement(cx_, STMT_MESSAGE);
  m->file = -1;
  m->text = "WARNING (586) note\n";
  at_line(2);
  code({0x00});
  std::string got = listing();
  const char* expected =
      "                           A     1     TWICE\n"
      "-----WARNING (586) note\n"
      "000002 00                  A     2     NOP\n";
  EXPECT_NE(got.find(expected), std::string::npos) << got;
}

TEST_F(ListingTest, PageLengthZeroGivesOneHeaderAndNoFormFeeds) {
  std::vector<std::string> lines(120, " NOP");
  source(lines);
  cx_.settings.page_length = 0;
  for (int i = 1; i <= 120; ++i) {
    at_line(i);
    code({0x00});
  }
  std::string got = listing();
  EXPECT_EQ(got.find('\f'), std::string::npos);
  EXPECT_EQ(got.find("page:"), got.rfind("page:"));
  EXPECT_NE(got.find("Lines Assembled: 120\n"), std::string::npos);
}

// A page header's date, time and page number are cut at 127 bytes, on
// every page, wherever the cut falls: before, inside or after the number.
class ListingDateTest : public ListingTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ListingDateTest, LongDateTextIsCutTheSameOnEveryPage) {
  size_t date_length = GetParam();
  {
    std::vector<std::string> lines(40, " NOP");
    source(lines);
    cx_.settings.page_length = 20;
    cx_.date_text = std::string(date_length, 'd');
    cx_.time_text = "12:34:56";
    for (int i = 1; i <= 40; ++i) {
      at_line(i);
      code({0x00});
    }
    std::string got = listing();
    int pages = 0;
    for (size_t at = 0; (at = got.find(cx_.date_text.substr(0, 20), at)) != std::string::npos; ++pages) {
      size_t start = got.rfind('\n', at);
      start = start == std::string::npos ? 0 : start + 1;
      size_t end = got.find('\n', at);
      char number[8];
      std::snprintf(number, sizeof number, "%3d", pages + 1);
      std::string right = (cx_.date_text + "     " + cx_.time_text + "     page: " + number).substr(0, 127);
      std::string line = got.substr(start, end - start);
      ASSERT_GE(line.size(), right.size());
      EXPECT_EQ(line.substr(line.size() - right.size()), right);
      at = end;
    }
    EXPECT_GE(pages, 2);
  }
}
INSTANTIATE_TEST_SUITE_P(Cuts, ListingDateTest, ::testing::Values(90u, 100u, 102u, 103u, 110u, 130u));

TEST_F(ListingTest, ListingThatCannotBeCreatedIsReportedOnly) {
  source({" NOP"});
  at_line(1);
  code({0x00});
  cx_.listing_name = (dir_ / "no-such-folder" / "prog.lst").string();
  while (!cx_.files.empty()) close_source_file(cx_);
  end_of_assembly(cx_);
  std::string console = stream_text(out_);
  EXPECT_NE(console.find("\nERROR - Could not open " + cx_.listing_name + " for listing\n"), std::string::npos);
  EXPECT_EQ(cx_.errors, 0);
  EXPECT_TRUE(fs::exists(dir_ / "prog.obj"));
}

TEST(ListingDirectives, PageSettingsAndPrintOptions) {
  struct Case {
    void (*apply)(AsmContext&, const ExprRef&);
    int value;  // INT32_MIN: not a constant
    int width, length, tab;
    int warnings, errors;
  } cases[] = {
      {set_listing_page_width, 79, 80, 56, 4, 1, 0},         {set_listing_page_width, 80, 80, 56, 4, 0, 0},
      {set_listing_page_width, 512, 512, 56, 4, 0, 0},       {set_listing_page_width, 513, 512, 56, 4, 1, 0},
      {set_listing_page_width, INT32_MIN, 132, 56, 4, 1, 0}, {set_listing_page_length, 0, 132, 0, 4, 0, 0},
      {set_listing_page_length, 14, 132, 15, 4, 1, 0},       {set_listing_page_length, 15, 132, 15, 4, 0, 0},
      {set_listing_page_length, 256, 132, 255, 4, 1, 0},     {set_listing_page_length, INT32_MIN, 132, 56, 4, 1, 0},
      {set_listing_tab_width, 8, 132, 56, 8, 0, 0},          {set_listing_tab_width, 0, 132, 56, 4, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    AsmContext cx;
    std::FILE* out = std::tmpfile();
    cx.out = out;
    SymbolEntry* undefined = sym_add(cx, "later", SYM_UNDEFINED);
    ExprRef v = c.value == INT32_MIN ? make_symbol_ref(cx, undefined) : make_const(c.value);
    c.apply(cx, v);
    EXPECT_EQ(cx.settings.page_width, c.width);
    EXPECT_EQ(cx.settings.page_length, c.length);
    EXPECT_EQ(cx.settings.tab_width, c.tab);
    EXPECT_EQ(cx.warnings, c.warnings);
    EXPECT_EQ(cx.errors, c.errors);
    std::fclose(out);
  }
  AsmContext cx;
  std::FILE* out = std::tmpfile();
  cx.out = out;
  listing_print_option(cx, "nologic");
  listing_print_option(cx, "MDATA");
  EXPECT_EQ(cx.errors, 0);
  listing_print_option(cx, "NOMACRO");
  EXPECT_FALSE(cx.settings.listmac);
  listing_print_option(cx, "off");
  EXPECT_FALSE(cx.settings.listing_on);
  listing_print_option(cx, "SIDEWAYS");
  EXPECT_EQ(cx.errors, 1);
  std::string console = stream_text(out);
  EXPECT_NE(console.find("ERROR (540) Unknown PRINT directive"), std::string::npos) << console;
  std::fclose(out);
}

// ------------------------------------------------------------ end to end

class VexaasmOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir("vexaasm_out"); }
  void TearDown() override { fs::remove_all(dir_); }

  int run(std::vector<std::string> args) { return run_vexaasm(dir_, std::move(args), &console_); }

  fs::path dir_;
  std::string console_;
};

// As a new user meets it: a file with errors shows each error line with its
// message, fails, and leaves no object (not even an old one).
TEST_F(VexaasmOutputTest, ErrorsAreListedAfterTheirLinesAndNoObjectIsLeft) {
  std::ofstream(dir_ / "bad.asm") << " NOP\n @@@ what\n NOP\n ??? again\n";
  std::ofstream(dir_ / "bad.obj") << "stale";
  int status = run({"-cpu:VEXAP53", "bad.asm"});
  EXPECT_NE(status, 0);
  EXPECT_FALSE(fs::exists(dir_ / "bad.obj"));
  std::string lst = read_file(dir_ / "bad.lst");
  size_t l2 = lst.find("A     2     @@@ what\n");
  ASSERT_NE(l2, std::string::npos) << lst;
  EXPECT_EQ(lst.compare(l2 + std::strlen("A     2     @@@ what\n"), 10, "-----ERROR"), 0) << lst;
  size_t l4 = lst.find("A     4     ??? again\n");
  ASSERT_NE(l4, std::string::npos) << lst;
  EXPECT_EQ(lst.compare(l4 + std::strlen("A     4     ??? again\n"), 10, "-----ERROR"), 0) << lst;
  EXPECT_NE(lst.find("\nErrors: "), std::string::npos);
  EXPECT_NE(console_.find("Lines Assembled: "), std::string::npos) << console_;
}

// A value defined further on is checked for its directive's range once it
// is known, as one known at once is (it was stored cut to its byte).
TEST_F(VexaasmOutputTest, ForwardValuesAreCheckedForTheirRange) {
  std::ofstream(dir_ / "fwd.asm") << " SEGMENT CODE\n DB fwd\n DB fits, least\n DW most\n DW big\n"
                                     "fwd EQU 300\nfits EQU 255\nleast EQU -128\nmost EQU 65535\nbig EQU 70000\n END\n";
  EXPECT_NE(run({"-cpu:VEXAP53", "fwd.asm"}), 0);
  EXPECT_NE(console_.find("Errors: 2\n"), std::string::npos) << console_;
  // Listed after the two lines whose values did not fit.
  std::string lst = read_file(dir_ / "fwd.lst");
  for (const char* line :
       {"A     2     DB fwd\n-----ERROR (535) Range error", "A     5     DW big\n-----ERROR (535) Range error"})
    EXPECT_NE(lst.find(line), std::string::npos) << line << "\n" << lst;
}

// An object that cannot take its name fails the run with a message naming it.
TEST_F(VexaasmOutputTest, AnObjectThatCannotBeWrittenIsNamed) {
  std::ofstream(dir_ / "m.asm") << " SEGMENT CODE\n NOP\n END\n";
  fs::create_directory(dir_ / "m.obj");
  EXPECT_NE(run({"-cpu:VEXAP53", "m.asm"}), 0);
  EXPECT_NE(console_.find("ERROR (523) Unable to open \"m.obj\" in write mode"), std::string::npos) << console_;
  EXPECT_NE(console_.find("Errors: 1\n"), std::string::npos) << console_;
}

// An object of the name from before is replaced by the new module, whatever
// names it: a file of its own, one the folder alone lets go (no write
// access), a second name of another file or a link to one, which keep
// their old bytes.
TEST_F(VexaasmOutputTest, AnObjectFromBeforeIsReplacedAndWhatItNamedIsKept) {
  std::ofstream(dir_ / "m.asm") << " SEGMENT CODE\n NOP\n END\n";
  ASSERT_EQ(run({"-cpu:VEXAP53", "-nolist", "m.asm"}), 0) << console_;
  const std::string fresh = read_file(dir_ / "m.obj");
  ASSERT_FALSE(fresh.empty());
  const std::string old = "old bytes";
  for (const char* how : {"file", "read-only", "hard link", "symbolic link"}) {
    SCOPED_TRACE(how);
    fs::remove(dir_ / "m.obj");
    fs::remove(dir_ / "other.obj");
    const std::string name = how == std::string("file") || how == std::string("read-only") ? "m.obj" : "other.obj";
    std::ofstream(dir_ / name) << old;
    if (how == std::string("read-only")) fs::permissions(dir_ / name, fs::perms::owner_read);
    if (how == std::string("hard link")) fs::create_hard_link(dir_ / "other.obj", dir_ / "m.obj");
    if (how == std::string("symbolic link")) fs::create_symlink("other.obj", dir_ / "m.obj");
    EXPECT_EQ(run({"-cpu:VEXAP53", "-nolist", "m.asm"}), 0) << console_;
    EXPECT_FALSE(fs::is_symlink(dir_ / "m.obj"));
    EXPECT_EQ(read_file(dir_ / "m.obj"), fresh);
    if (name == "other.obj") EXPECT_EQ(read_file(dir_ / "other.obj"), old);
    fs::permissions(dir_ / name, fs::perms::owner_all, fs::perm_options::add);
  }
}

TEST_F(VexaasmOutputTest, CleanSourceGivesObjectAndListingWithFixedDates) {
  std::ofstream(dir_ / "ok.asm") << " NOP\n NOP\n";
  EXPECT_EQ(run({"-cpu:VEXAP53", "ok.asm"}), 0) << console_;
  EXPECT_TRUE(fs::exists(dir_ / "ok.obj"));
  std::string lst = read_file(dir_ / "ok.lst");
  EXPECT_EQ(lst.rfind("Tarvane Vexa Macro Assembler Version 4.3 (19073001)", 0), 0u);
  EXPECT_NE(lst.find("14-Nov-23     22:13:20     page:   1\n"), std::string::npos) << lst;
  EXPECT_NE(lst.find("000000 00                  A     1     NOP\n"), std::string::npos) << lst;
  EXPECT_NE(lst.find("000001 00                  A     2     NOP\n"), std::string::npos) << lst;
  EXPECT_NE(lst.find("\n\nErrors: 0\nWarnings: 0\nLines Assembled: "), std::string::npos) << lst;
  // Reproducible: a second run writes the same bytes.
  std::string obj1 = read_file(dir_ / "ok.obj");
  EXPECT_EQ(run({"-cpu:VEXAP53", "ok.asm"}), 0);
  EXPECT_EQ(read_file(dir_ / "ok.obj"), obj1);
  EXPECT_EQ(read_file(dir_ / "ok.lst"), lst);
}

// Source rows of every length, from empty to past the page width, among
// enough code rows that the rows cross the blocks they are kept and read
// back in: each row is its code column padded to 25, the include letter,
// the line number right-aligned in 5 and the text cut at the page width.
TEST_F(VexaasmOutputTest, SourceRowsOfEveryLengthKeepTheirLayout) {
  std::vector<std::string> lines;
  for (int i = 0; lines.size() < 4000; ++i) {
    if (i % 5 == 0) lines.push_back("; " + std::string(size_t(i * 37 % 700), char('a' + i % 26)));
    else lines.push_back(" NOP");
  }
  lines.push_back(" PW 512");
  std::ofstream src(dir_ / "rows.asm");
  for (const std::string& l : lines) src << l << "\n";
  src.close();
  ASSERT_EQ(run({"-cpu:VEXAP53", "-pagelength:0", "rows.asm"}), 0) << console_;
  std::string expected;
  uint32_t address = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    expected += row_head(lines[i], i + 1, address) + lines[i].substr(0, 512 - 33) + "\n";
  }
  std::string lst = read_file(dir_ / "rows.lst");
  size_t at = lst.find("Source ");
  ASSERT_NE(at, std::string::npos) << lst.substr(0, 400);
  at = lst.find('\n', at) + 1;
  ASSERT_GE(lst.size(), at + expected.size());
  EXPECT_TRUE(rows_equal(lst.substr(at, expected.size()), expected));
  EXPECT_EQ(lst.compare(at + expected.size(), 11, "\n\nErrors: 0"), 0) << lst.substr(at + expected.size(), 80);
}

// Lines are listed from the reader's block when they lie there whole and
// from a copy otherwise (a CR before the line feed, a line across two
// blocks, a last line without a line feed), and their numbers are counted
// on from the row before: through lines of every ending, past each power of
// ten and back from an included file, every row keeps its own number and
// text.
TEST_F(VexaasmOutputTest, RowsKeepTheirTextAndNumberHoweverTheLineWasRead) {
  struct Line {
    std::string text, code;
  };
  std::vector<Line> main_lines, inc_lines = {{" INC B", "04"}, {" NOP", "00"}, {" INC C", "0C"}};
  std::ofstream src(dir_ / "m.asm", std::ios::binary);
  for (int i = 1; i <= 10010; ++i) {
    Line l;
    if (i == 9995) {
      l = {" INCLUDE \"in.inc\"", ""};
    } else if (i % 7 == 0) {
      // Comment lines of changing length (all within the page width), so
      // lines cross the read blocks at changing offsets.
      l = {"; " + std::string(size_t(i % 90), char('a' + i % 26)), ""};
    } else {
      l = i % 2 ? Line{" INC A", "3C"} : Line{" NOP", "00"};
    }
    main_lines.push_back(l);
    src << l.text << (i % 3 == 0 ? "\r\n" : "\n");
  }
  src << " INC D";  // no line feed at the end
  main_lines.push_back({" INC D", "14"});
  src.close();
  std::ofstream inc(dir_ / "in.inc", std::ios::binary);
  inc << " INC B\r\n NOP\n INC C";
  inc.close();
  ASSERT_EQ(run({"-cpu:VEXAP53", "-pagelength:0", "m.asm"}), 0) << console_;

  std::string expected;
  uint32_t address = 0;
  auto row = [&](const Line& l, char letter, size_t number) {
    char column[32] = "";
    if (!l.code.empty()) std::snprintf(column, sizeof column, "%06X %s ", address++, l.code.c_str());
    char head[64];
    std::snprintf(head, sizeof head, "%-25s  %c %5zu    ", column, letter, number);
    expected += head + l.text + "\n";
  };
  for (size_t i = 0; i < main_lines.size(); ++i) {
    row(main_lines[i], 'A', i + 1);
    if (i + 1 == 9995)
      for (size_t k = 0; k < inc_lines.size(); ++k) row(inc_lines[k], 'B', k + 1);
  }
  std::string lst = read_file(dir_ / "m.lst");
  size_t at = lst.find("Source ");
  ASSERT_NE(at, std::string::npos) << lst.substr(0, 400);
  at = lst.find('\n', at) + 1;
  EXPECT_TRUE(rows_equal(lst.substr(at, expected.size()), expected));
}

// Source rows go to the page layout in runs, written as they stand when
// none needs cutting and holds no NUL, row by row otherwise; pages of every
// length split the runs at changing places. Each page holds its share of
// the rows, each row as it would stand alone: a row past the page width cut
// there, a row with a NUL ending at it (with no line feed, as printf's %s
// writes it).
TEST_F(VexaasmOutputTest, PagesSplitSourceRowsWhereverTheyFall) {
  std::vector<std::string> lines;
  for (int i = 0; i < 1500; ++i) {
    if (i % 41 == 40) lines.push_back(std::string("; a") + '\0' + "b " + std::to_string(i));
    else if (i % 3 == 0) lines.push_back("; " + std::string(size_t(i * 7 % 120), char('a' + i % 26)));
    else lines.push_back(" NOP");
  }
  std::ofstream src(dir_ / "pages.asm", std::ios::binary);
  for (const std::string& l : lines) src << l << "\n";
  src.close();
  std::vector<std::string> rows;
  uint32_t address = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string head = row_head(lines[i], i + 1, address);
    std::string text = lines[i];
    if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    else text = text.substr(0, 132 - 33) + "\n";
    rows.push_back(head + text);
  }
  for (int length : {0, 15, 16, 23, 60}) {
    SCOPED_TRACE(length);
    ASSERT_EQ(run({"-cpu:VEXAP53", "-pagelength:" + std::to_string(length), "pages.asm"}), 0) << console_;
    std::string lst = read_file(dir_ / "pages.lst");
    lst.resize(lst.rfind("\n\nErrors: "));
    // The rows of each page follow its column header line.
    std::vector<std::string> pages;
    for (size_t at = 0; at < lst.size();) {
      size_t end = std::min(lst.find('\f', at), lst.size());
      size_t head = lst.find("\nPC     Object", at);
      ASSERT_LT(head, end);
      size_t first = lst.find('\n', head + 1) + 1;
      pages.push_back(lst.substr(first, end - first));
      at = end + 1;
    }
    size_t per_page = length == 0 ? rows.size() : size_t(length - 4);
    size_t full_pages = (rows.size() + per_page - 1) / per_page;
    // The totals start a page of their own when the last has no room.
    if (pages.size() == full_pages + 1 && pages.back().empty()) pages.pop_back();
    ASSERT_EQ(pages.size(), full_pages);
    for (size_t p = 0; p < pages.size(); ++p) {
      std::string expected;
      for (size_t i = p * per_page; i < std::min(rows.size(), (p + 1) * per_page); ++i) expected += rows[i];
      ASSERT_EQ(pages[p], expected) << "page " << p + 1;
    }
  }
}

// Instructions of every common shape list their code as the fields group
// it: opcode bytes alone or with their operands, a 32-bit group and the
// rest, a label's bytes in their own groups.
TEST_F(VexaasmOutputTest, ItemCodeColumnsKeepTheirGroups) {
  struct Case {
    const char* source;
    const char* column;
  };
  const Case cases[] = {
      {" LD A,B", "000000 78 "},
      {" LD HL,1234H", "000001 213412 "},
      {"here: ADD A,(IX+5)", "000004 DD8605 "},
      {" JP NZ,here", "000007 C2 04 00 "},
      {" LD (IX+5),12H", "00000A DD360512 "},
      {" LD.LIL (IX+5),HL", "00000E 5BDD2F05 "},
      {" LD.SIS HL,1234H", "000012 40213412 "},
      {" BIT 3,(IY+2)", "000016 FDCB025E "},
      {" IM 2", "00001A ED5E "},
  };
  std::ofstream src(dir_ / "shapes.asm");
  for (const Case& c : cases) src << c.source << "\n";
  src.close();
  ASSERT_EQ(run({"-cpu:VEXAP53", "shapes.asm"}), 0) << console_;
  std::string lst = read_file(dir_ / "shapes.lst");
  for (size_t i = 0; i < std::size(cases); ++i) {
    char head[64];
    std::snprintf(head, sizeof head, "%-25s  A %5zu    ", cases[i].column, i + 1);
    std::string row = head + std::string(cases[i].source) + "\n";
    EXPECT_NE(lst.find(row), std::string::npos) << row << lst;
  }
}

// A line of any length is one line, in assembly and in the listing alike:
// every listed row keeps the code of its own source text, however long the
// lines before it were.
TEST_F(VexaasmOutputTest, LongLinesKeepCodeBesideItsSource) {
  std::ofstream src(dir_ / "long.asm");
  for (size_t length : {4090, 4091, 4092, 4093, 4095, 4096, 5000, 9000, 70000, 100000})
    src << std::string(length, ';') << "\n INC A\n";
  src.close();
  ASSERT_EQ(run({"-cpu:VEXAP53", "-pagelength:0", "long.asm"}), 0) << console_;
  std::istringstream lst(read_file(dir_ / "long.lst"));
  int rows_with_code = 0;
  for (std::string row; std::getline(lst, row);) {
    if (row.size() < 38 || row.find("    ") == 0 || row.compare(27, 1, "A") != 0) continue;
    bool code = row.compare(7, 3, "3C ") == 0;
    bool inc = row.compare(38, std::string::npos, " INC A") == 0;
    EXPECT_EQ(code, inc) << row.substr(0, 60);
    rows_with_code += code;
  }
  EXPECT_EQ(rows_with_code, 10);
}

// Relative jumps at the edges of their reach, through the real program: the
// listing shows which stayed short and which became JP, and the object
// reads back with its section, public and external.
TEST_F(VexaasmOutputTest, JumpReachInTheListingAndTheObject) {
  fs::path data = fs::path(VELMORA_TEST_DATA) / "tests" / "data" / "out";
  fs::copy_file(data / "jr.asm", dir_ / "jr.asm");
  ASSERT_EQ(run({"-cpu:VEXAP53", "jr.asm"}), 0) << console_;
  std::string got = read_file(dir_ / "jr.lst");
  std::string expected = read_file(data / "jr.lst");
  // The totals are checked elsewhere; the lines are compared here.
  auto body = [](const std::string& s) { return s.substr(0, s.find("\n\nErrors:")); };
  EXPECT_EQ(body(got), body(expected));

  struct Host : velmora::objlib::OmHost {
    void fatal(velmora::objlib::OmContext& lib, int i) override { fatals.push_back(lib.fatal_text(i)); }
    void warning(velmora::objlib::OmContext&, int, const char*) override {}
    void exit_program(int) override {}
    void data_run(velmora::objlib::OmContext&, const velmora::objlib::DataRun&) override {}
    uint32_t function5(uint32_t a, uint32_t) override { return a; }
    void place_attribute21(velmora::objlib::OmContext&, velmora::objlib::OmVariable*) override {}
    std::vector<std::string> fatals;
  } host;
  velmora::objlib::OmContext lib(host);
  velmora::objlib::OmModule* m = lib.open_module(2, (dir_ / "jr.obj").string(), "rb");
  ASSERT_NE(m, nullptr);
  for (int part : {9, 0, 1, 2, 3, 5}) lib.set_part(part, m);
  EXPECT_TRUE(host.fatals.empty()) << host.fatals.front();
  bool code_found = false;
  for (const auto& sec : m->sections)
    if (sec && sec->name == "CODE") {
      code_found = true;
      EXPECT_EQ(sec->size, 0x20Eu);
    }
  EXPECT_TRUE(code_found);
  auto* start = lib.find_global_symbol("start");
  ASSERT_NE(start, nullptr);
  EXPECT_NE(start->definition, nullptr);
  auto* ext = lib.find_global_symbol("ext");
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->definition, nullptr);
  lib.close_module(m);
}

// A full disk while the object is written: the run fails, and neither the
// partial object nor its temporary file is left.
TEST_F(VexaasmOutputTest, WriteErrorFailsTheRunAndLeavesNoObject) {
  std::string src;
  for (int i = 0; i < 2000; ++i) src += " NOP\n";
  std::ofstream(dir_ / "big.asm") << src;
  std::string exe = std::string(VELMORA_BUILD_DIR) + "/bin/vexaasm";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(100);
    int out_fd = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd >= 0) dup2(out_fd, 1);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {1024, 1024};
    setrlimit(RLIMIT_FSIZE, &lim);
    execl(exe.c_str(), exe.c_str(), "-cpu:VEXAP53", "-nolist", "big.asm", static_cast<char*>(nullptr));
    _exit(101);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(WEXITSTATUS(status), 100);
  EXPECT_NE(WEXITSTATUS(status), 101);
  EXPECT_NE(read_file(dir_ / "console.txt").find("(1056)"), std::string::npos) << read_file(dir_ / "console.txt");
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_TRUE(e.path().extension() == ".asm" || e.path().extension() == ".txt") << "left behind: " << e.path();
}

TEST_F(VexaasmOutputTest, NolistWritesNoListingAndNogenobjRemovesTheObject) {
  std::ofstream(dir_ / "n.asm") << " NOP\n";
  std::ofstream(dir_ / "n.obj") << "stale";
  EXPECT_EQ(run({"-cpu:VEXAP53", "-nolist", "-nogenobj", "n.asm"}), 0) << console_;
  EXPECT_FALSE(fs::exists(dir_ / "n.lst"));
  EXPECT_FALSE(fs::exists(dir_ / "n.obj"));
}

}  // namespace
