// Line input: logical lines from files, string joining, continuation across
// the end of an include file, the file-name table and queued macro lines.
#include <filesystem>
#include <fstream>
#include <vector>

#include "asm_fixture.h"
#include "asm_test_util.h"
#include "line_loop.h"
#include "source.h"
#include "symbols.h"

namespace fs = std::filesystem;

namespace {

class SourceTest : public AsmFixture {
 protected:
  void SetUp() override {
    AsmFixture::SetUp();
    dir_ = make_temp_dir("asm_source");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    AsmFixture::TearDown();
  }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  std::vector<std::string> all_lines() {
    std::vector<std::string> out;
    while (read_source_line(cx_)) out.push_back(cx_.line);
    return out;
  }
  fs::path dir_;
};

TEST_F(SourceTest, LogicalLines) {
  std::string main = write("m.asm",
                           "\"ab\" + \"cd\" + \"ef\" rest\r\n"
                           "* skipped\n"
                           "  ld a,\\\n"
                           "  b\n"
                           "; comment \\\n"
                           "last");
  ASSERT_TRUE(open_source_file(cx_, main, true));
  auto lines = all_lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "\"abcdef\"" + std::string(11, ' ') + "rest\r\n");
  EXPECT_EQ(lines[1], "  ld a,  b\r\n");
  EXPECT_EQ(lines[2], "; comment \\\r\n");
  EXPECT_EQ(lines[3], "last\r\n");
  EXPECT_EQ(cx_.lines_assembled, 6);  // four lines, one continuation, the final read
  EXPECT_EQ(cx_.line, "*** EOF ***\n");
}

// Lines are read ahead in 64 KiB blocks: a line may straddle a block's end,
// be longer than a block, or be the file's last line without a line feed.
// A physical line of any length is read whole.
TEST_F(SourceTest, LinesAcrossReadBlocks) {
  const size_t block = 1 << 16;
  std::string text;
  std::vector<std::string> expect;
  auto add = [&](const std::string& line, const std::string& end) {
    text += line + end;
    expect.push_back(line + "\r\n");
  };
  // Fill up to three characters before the first block's end, then a line
  // whose CR LF straddles it.
  while (text.size() < block - 1000) add(" nop", "\n");
  add(std::string(block - 3 - text.size() - 2, 'a'), "\r\n");  // ends at block - 3
  add("bc", "\r\n");                                           // CR at block - 1, LF after
  // Lines of 4092 and 4093 characters and lines longer than a block (one
  // of them 100,000 characters): each a line of its own, whole.
  add(std::string(4092, 'x'), "\n");
  add(std::string(4093, 'y'), "\n");
  add(std::string(block + 10, 'z'), "\n");
  add(std::string(100000, 'w'), "\r\n");
  // A NUL ends a line's text; the last line has no line feed.
  text += std::string(" ld a\0junk\n", 11);
  expect.push_back(" ld a\r\n");
  text += " last";
  expect.push_back(" last\r\n");
  ASSERT_TRUE(open_source_file(cx_, write("blocks.asm", text), true));
  auto lines = all_lines();
  for (size_t i = 0; i < lines.size() && i < expect.size(); ++i) ASSERT_EQ(lines[i], expect[i]) << "line " << i;
  ASSERT_EQ(lines.size(), expect.size());
  EXPECT_EQ(cx_.line_number, int32_t(expect.size()));
}

// A line whose end lies at any of the last places of a read-ahead block,
// with either line end: its text and CR LF come out whole, the next line
// starts after it.
TEST_F(SourceTest, LineEndsAtEachPlaceNearABlocksEnd) {
  const size_t block = 1 << 16;
  for (const std::string eol : {"\n", "\r\n"}) {
    for (size_t back = 0; back < 5; ++back) {
      SCOPED_TRACE("line end " + std::to_string(eol.size()) + ", " + std::to_string(back) + " before the end");
      std::string text;
      std::vector<std::string> expect;
      while (text.size() < block - 1000) {
        text += " nop" + eol;
        expect.push_back(" nop\r\n");
      }
      // Its last character lands `back` places before the block's end.
      const std::string line = "L" + std::string(block - back - eol.size() - text.size() - 1, 'x');
      text += line + eol;
      expect.push_back(line + "\r\n");
      ASSERT_EQ(text.size(), block - back);
      text += " ld a,b" + eol + " c" + eol;
      expect.push_back(" ld a,b\r\n");
      expect.push_back(" c\r\n");
      ASSERT_TRUE(
          open_source_file(cx_, write("end" + std::to_string(eol.size()) + std::to_string(back) + ".asm", text), true));
      auto lines = all_lines();
      ASSERT_EQ(lines.size(), expect.size());
      for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expect[i]) << "line " << i;
      EXPECT_EQ(cx_.line_number, int32_t(expect.size()));
    }
  }
}

// END stops the reading of the file even with more of it read ahead.
TEST_F(SourceTest, SkipToTheEndOfAFile) {
  ASSERT_TRUE(open_source_file(cx_, write("e.asm", " one\n two\n three\n"), true));
  ASSERT_TRUE(read_source_line(cx_));
  skip_to_end_of_file(cx_);
  EXPECT_FALSE(read_source_line(cx_));
  EXPECT_EQ(cx_.line, "*** EOF ***\n");
}

TEST_F(SourceTest, ContinuationAcrossTheEndOfAnInclude) {
  write("inc.asm", "  db 1,\\\n");
  std::string main = write("main.asm", "first\n 2\nafter\n");
  ASSERT_TRUE(open_source_file(cx_, main, true));
  ASSERT_TRUE(read_source_line(cx_));
  include_directive(cx_, "inc.asm");  // found beside the including file
  EXPECT_EQ(cx_.include_depth, 2);
  EXPECT_EQ(cx_.last_statement->kind, STMT_INCLUDE);
  auto lines = all_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "  db 1, 2\r\n");
  EXPECT_EQ(cx_.line_number, 3);
  EXPECT_EQ(cx_.include_depth, 0);
}

TEST_F(SourceTest, FileNameTableAndRecursion) {
  std::string main = write("main.asm", "x\n");
  ASSERT_TRUE(open_source_file(cx_, main, true));
  EXPECT_FALSE(open_source_file(cx_, main, true));
  EXPECT_NE(output().find("ERROR (532) Recursive inclusion of file"), std::string::npos);
  for (int i = 2; i <= 22; ++i) {
    std::string f = write("f" + std::to_string(i) + ".inc", "y\n");
    ASSERT_TRUE(open_source_file(cx_, f, true));
  }
  EXPECT_EQ(cx_.current_file_index, 22);
  EXPECT_NE(cx_.include_names[20], "");
  EXPECT_FALSE(open_source_file(cx_, (dir_ / "absent.inc").string(), false));
  EXPECT_THROW(open_source_file(cx_, (dir_ / "absent.inc").string(), true), AsmExit);
  EXPECT_NE(output().find("ERROR (523) Cannot open include file"), std::string::npos);
}

TEST_F(SourceTest, QueuedMacroLinesComeFirst) {
  std::string main = write("main.asm", "file line\n");
  ASSERT_TRUE(open_source_file(cx_, main, true));
  cx_.macro_queue.push_back(QueuedLine{1, 0, 0, " nop\r\n"});
  ASSERT_TRUE(read_source_line(cx_));
  EXPECT_EQ(cx_.line, " nop\r\n");
  EXPECT_TRUE(cx_.current_macro_line);
  cx_.current_macro_line.reset();
  ASSERT_TRUE(read_source_line(cx_));
  EXPECT_EQ(cx_.line, "file line\r\n");
}

TEST_F(SourceTest, StringEquatesAndLineDirectives) {
  SymbolEntry* e = sym_add(cx_, "TWO", SYM_STRING_EQU);
  e->text = "ONE+ONE";
  SymbolEntry* one = sym_add(cx_, "ONE", SYM_STRING_EQU);
  one->text = "1";
  set_line(" db TWO, \"TWO\" ; TWO");
  substitute_string_equates(cx_);
  EXPECT_EQ(cx_.line, " db 1+1, \"TWO\" ; TWO\r\n");
  set_line(" IFDEF TWO");
  substitute_string_equates(cx_);
  EXPECT_EQ(cx_.line, " IFDEF TWO\r\n");
  // A text that leads back to its own name stops.
  SymbolEntry* self = sym_add(cx_, "SELF", SYM_STRING_EQU);
  self->text = "SELF";
  set_line("SELF");
  substitute_string_equates(cx_);
  EXPECT_EQ(cx_.line, "SELF\r\n");
  std::string main = write("c.asm", " COMMENT # start\nhidden\nend # here\nnext\n");
  ASSERT_TRUE(open_source_file(cx_, main, true));
  ASSERT_TRUE(read_source_line(cx_));
  comment_directive(cx_, 9);
  ASSERT_TRUE(read_source_line(cx_));
  EXPECT_EQ(cx_.line, "next\r\n");
  EXPECT_EQ(cx_.line_number, 4);
}

std::vector<std::string>* g_parsed = nullptr;
void record_line(AsmContext& cx) { g_parsed->push_back(cx.line); }

// Lines are searched for the initials of the string equates' names, each
// starting a word as long as a name, before the names are looked at (with
// up to four initials, REGDIR's among them, eight characters at a time;
// with more by a table): every use is replaced, in upper or lower case
// initial, anywhere in a line of any length, and a name's initial in a
// longer or shorter word, or inside one, leaves the line as it is.
TEST_F(SourceTest, StringEquatesThroughTheLineLoop) {
  for (int names : {1, 3, 4, 5}) {
    AsmContext cx;
    cx.out = out_;
    cx.hooks = AsmHooks{};
    cx.settings.cpu = 1;
    set_output_names(cx);
    const char* const all[] = {"two", "Xy", "Kappa", "zed", "Mu"};
    for (int i = 0; i < names; ++i) {
      SymbolEntry* e = sym_add(cx, all[i], SYM_STRING_EQU);
      e->text = "2";
      cx.string_equates = true;
    }
    std::vector<std::string> parsed;
    g_parsed = &parsed;
    cx.hooks.parse_line = &record_line;
    std::string text;
    for (int i = 0; i < names; ++i) text += std::string(" db ") + all[i] + ", '" + all[i] + "'\n";
    text += " db none\n";
    text += " db twos, tw, xtwo, t\n";
    text += "two\n";
    text += " db 1,2,3,4,two\n";
    ASSERT_TRUE(open_source_file(cx, write("e" + std::to_string(names) + ".asm", text), true));
    assemble_lines(cx);
    ASSERT_EQ(parsed.size(), size_t(names) + 4);
    for (int i = 0; i < names; ++i) EXPECT_EQ(parsed[size_t(i)], " db 2, '" + std::string(all[i]) + "'\r\n");
    EXPECT_EQ(parsed[size_t(names)], " db none\r\n");
    EXPECT_EQ(parsed[size_t(names) + 1], " db twos, tw, xtwo, t\r\n");
    EXPECT_EQ(parsed[size_t(names) + 2], "2\r\n");
    EXPECT_EQ(parsed[size_t(names) + 3], " db 1,2,3,4,2\r\n");
    g_parsed = nullptr;
  }
}

}  // namespace
