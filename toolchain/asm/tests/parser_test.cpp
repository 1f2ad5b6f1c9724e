// Tests of the LR line parser with the real scanner and tables: expression
// grouping through the pre-processor's expressions, labels with and without
// colons, keywords taken only where the grammar can act on them, data
// directive shapes, error recovery and the stack-overflow exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm_parse_tables.h"
#include "asm_test_util.h"
#include "asm_tokens.h"
#include "data.h"
#include "expr.h"
#include "items.h"
#include "parser.h"
#include "scanner.h"
#include "segments.h"
#include "symbols.h"

namespace {

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = open_memstream(&buffer_, &size_);
    cx_.out = console_;
    create_predefined_segments(cx_);
    install_first_keywords(cx_);
    install_directive_keywords(cx_);
  }
  void TearDown() override {
    release_parser_state(cx_);
    std::fclose(console_);
    std::free(buffer_);
  }

  void prepare(const std::string& text) {
    cx_.line = text + "\r\n";
    ensure_token_buffers(cx_, cx_.line.size());
    reset_scanner(cx_);
  }
  void parse(const std::string& text) {
    prepare(text);
    parse_line(cx_);
  }
  PreprocessorValue preprocess(const std::string& text) {
    prepare(text);
    return parse_preprocessor_expression(cx_);
  }
  std::string console() {
    std::fflush(console_);
    return std::string(buffer_, size_);
  }
  // The newest data statement record of the run.
  const StatementRecord* last_data() {
    const StatementRecord* found = nullptr;
    for (const StatementRecord* r = cx_.first_statement; r; r = r->next_in_run) {
      if (r->kind == STMT_DATA) {
        found = r;
      }
    }
    return found;
  }
  // Parses one line and checks the error count it adds and the bytes of
  // the newest item record.
  void expect_item(const char* text, const std::vector<uint8_t>& bytes, int errors) {
    const int before = cx_.errors;
    parse(text);
    EXPECT_EQ(cx_.errors, before + errors) << text << "\n" << console();
    const StatementRecord* r = nullptr;
    for (const StatementRecord* s = cx_.first_statement; s; s = s->next_in_run) {
      if (s->kind == STMT_ITEM) {
        r = s;
      }
    }
    ASSERT_NE(r, nullptr) << text;
    bool constant = false;
    EXPECT_EQ(fields_to_bytes(r->fields, &constant), bytes) << text;
  }
  SymbolEntry* label(const char* name) {
    SymbolEntry* s = sym_lookup(cx_, name, 0);
    return s && s->kind == SYM_LABEL ? s : nullptr;
  }

  AsmContext cx_;
  std::FILE* console_ = nullptr;
  char* buffer_ = nullptr;
  size_t size_ = 0;
};

// The parse loop looks the tables up through the header's direct names with
// no bounds test: they must be kTables' own, padded to whole rows.
TEST(ParserTables, DirectLookupsStayInsideTheTables) {
  namespace d = asm_grammar::direct;
  const velmora::lalr::Tables& t = asm_grammar::kTables;
  EXPECT_EQ(d::kNumTerminals, t.num_terminals);
  EXPECT_EQ(d::kActionSize, t.action_size);
  EXPECT_EQ(d::kGotoSize, t.goto_size);
  EXPECT_EQ(d::kFirstPredicate, t.first_predicate);
  EXPECT_EQ(d::kPredicateCount, t.predicate_count);
  EXPECT_EQ(d::kFirstPredicate, T_PRED_0);
  EXPECT_EQ(d::kPredicateCount, T_PRED_30 - T_PRED_0 + 1);
  EXPECT_EQ(d::kActionSlots, t.action_slots);
  EXPECT_EQ(d::kGotoSlots, t.goto_slots);
  EXPECT_EQ(d::kRuleLength, t.rule_length_table);
  EXPECT_EQ(d::kRuleLhs, t.rule_lhs_table);
  int rows_ok = 0;
  for (int s = 0; s < t.num_states; ++s) {
    rows_ok += d::kActionBase[s] >= 0 && int64_t{d::kActionBase[s]} + t.num_terminals <= t.action_size &&
               d::kGotoBase[s] >= 0 && int64_t{d::kGotoBase[s]} + t.num_nonterminals <= t.goto_size;
  }
  EXPECT_EQ(rows_ok, t.num_states);
}

TEST_F(ParserTest, ExpressionGrouping) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"1+2<<3", 24},                                                  // one additive level, left to right
      {"10 - 2 - 3", 5},   {"-2**2", -4},                              // prefix minus is looser than **
      {"2 ** 3 ** 2", 64},                                             // ** groups from the left
      {"(1+2)*3", 9},      {"HIGH 100h+200h", 3},                      // HIGH takes everything that follows
      {"<1234h", 0x12},                                                // prefix < and > are HIGH and LOW
      {">1234h", 0x34},    {"~0 & 0FFh", 255},    {"1 || 0 && 0", 0},  // && and || share one level
      {"1 % 2", 1},        {"2 < 1", 0},          {"1 = 2", 0},       {"7 / 2 * 2", 6},
  };
  for (const Case& c : cases) {
    PreprocessorValue v = preprocess(c.text);
    ASSERT_EQ(v.kind, PreprocessorValue::Expression) << c.text;
    EXPECT_EQ(value_of(cx_, v.expr.get()), c.value) << c.text;
  }
  EXPECT_EQ(cx_.errors, 0) << console();
}

TEST_F(ParserTest, PreprocessorResultKinds) {
  EXPECT_EQ(preprocess("1.5").kind, PreprocessorValue::Float);
  PreprocessorValue s = preprocess("\"abc\"");
  EXPECT_EQ(s.kind, PreprocessorValue::String);
  EXPECT_EQ(s.text, "abc");
  PreprocessorValue r = preprocess("HL");
  EXPECT_EQ(r.kind, PreprocessorValue::String);
  EXPECT_EQ(r.text, "HL");
  EXPECT_EQ(cx_.errors, 0) << console();

  // A token that cannot follow the expression: the error rule takes the
  // rest of the line.
  preprocess("1 2");
  EXPECT_EQ(cx_.errors, 1);
  EXPECT_NE(console().find("Syntax Error - Illegal pre-processor expression"), std::string::npos) << console();
  // An error found at the end of the statement has nothing left to take:
  // the recovery reaches the end of the input.
  PreprocessorValue bad = preprocess("1 +");
  EXPECT_EQ(bad.kind, PreprocessorValue::Nothing);
  EXPECT_EQ(cx_.errors, 2);
  EXPECT_NE(console().find("Syntax Error in operand 1"), std::string::npos) << console();
}

TEST_F(ParserTest, LabelInColumnOneNeedsNoColon) {
  parse("LABEL NOP");
  EXPECT_EQ(cx_.errors, 0) << console();
  EXPECT_NE(label("LABEL"), nullptr);
  parse("WITHCOLON: NOP");
  EXPECT_EQ(cx_.errors, 0) << console();
  EXPECT_NE(label("WITHCOLON"), nullptr);
  // The directive after a label without a colon is still a keyword, and the
  // label is defined before the data statement is made.
  parse("TABLE DB 1,2");
  EXPECT_EQ(cx_.errors, 0) << console();
  ASSERT_NE(label("TABLE"), nullptr);
  ASSERT_NE(last_data(), nullptr);
  EXPECT_EQ(label("TABLE")->offset, last_data()->location);
  parse("ORG: NOP");
  EXPECT_EQ(cx_.errors, 0) << console();
  EXPECT_NE(label("ORG"), nullptr);
}

TEST_F(ParserTest, IndentedLabelWithoutColonIsSuppliedOne) {
  parse(" LATER NOP");
  EXPECT_EQ(cx_.errors, 1);
  EXPECT_NE(console().find("Missing \":\" detected"), std::string::npos) << console();
  EXPECT_NE(label("LATER"), nullptr);
}

TEST_F(ParserTest, EmptyAndCommentLinesAreJustTheEnd) {
  parse("");
  parse("   ; only a comment");
  parse("HERE:");
  EXPECT_EQ(cx_.errors, 0) << console();
  EXPECT_NE(label("HERE"), nullptr);
}

TEST_F(ParserTest, KeywordsOnlyWhereTheGrammarTakesThem) {
  parser_state(cx_).state = 0;  // the start of a line
  EXPECT_TRUE(keyword_acceptable(cx_, T_NOP));
  EXPECT_TRUE(keyword_acceptable(cx_, T_D_DB));
  EXPECT_FALSE(keyword_acceptable(cx_, T_D_HIGH));  // no line starts with HIGH
  cx_.preprocessing = true;
  EXPECT_TRUE(keyword_acceptable(cx_, T_D_HIGH));
  cx_.preprocessing = false;
  // LIST as an operand is a name, not the directive.
  parse(" DB LIST");
  EXPECT_EQ(cx_.errors, 0) << console();
  SymbolEntry* s = sym_lookup(cx_, "LIST", 0);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->kind, SYM_KEYWORD);
}

TEST_F(ParserTest, DataItems) {
  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {" DB [3] 5", {5, 5, 5}}, {" DB \"ab\",0", {'a', 'b', 0}}, {" DB 1 % 2", {1}}, {" DB 1 = 2", {0}},
      {" DB #7", {7}},
  };
  for (const Case& c : cases) {
    parse(c.text);
    const StatementRecord* r = last_data();
    ASSERT_NE(r, nullptr) << c.text;
    EXPECT_EQ(data_to_bytes(r->data), c.bytes) << c.text;
  }
  EXPECT_EQ(cx_.errors, 0) << console();
}

TEST_F(ParserTest, InstructionsThroughTheFormRules) {
  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;
    int errors;
  };
  const Case cases[] = {
      {" LD A,B", {0x78}, 0},
      {" LD B,(5)", {0x06, 0x05}, 1},           // immediate for B (the form warns of the parentheses)
      {" LD A,(5)", {0x3A, 0x05, 0x00}, 0},     // but an address for A
      {" LD A,(1234h", {0x3A, 0x34, 0x12}, 1},  // the missing ")" is supplied
      {" NOP", {0x00}, 0},
  };
  for (const Case& c : cases) expect_item(c.text, c.bytes, c.errors);
  EXPECT_NE(console().find("Missing \")\" detected"), std::string::npos) << console();
}

// Forms told apart by predicates: one tested after an expression, one after
// a register, one for a label written without a colon, and one tested while
// a token supplied by error recovery waits in the scanner's store.
TEST_F(ParserTest, PredicatesChooseTheForm) {
  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;
    int errors;
  };
  const Case cases[] = {
      {" LD HL,1234H", {0x21, 0x34, 0x12}, 0},
      {" LD A,(IX+5)", {0xDD, 0x7E, 0x05}, 0},
      {" LD (IY+2),A", {0xFD, 0x77, 0x02}, 0},
      {" ADD A,(IX+5)", {0xDD, 0x86, 0x05}, 0},
      {"here LD A,B", {0x78}, 0},
      {" LD A,(IX+5", {0xDD, 0x7E, 0x05}, 1},
  };
  for (const Case& c : cases) expect_item(c.text, c.bytes, c.errors);
}

TEST_F(ParserTest, FloatingAndIntegerItemsInOneList) {
  parse(" DF 1.5,2");
  EXPECT_EQ(cx_.errors, 0) << console();
  const StatementRecord* r = last_data();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->size, 8);  // two 32-bit words
}

TEST_F(ParserTest, SyntaxErrorsByStatementKind) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {" DB 1 2", "Syntax error -- Missing or illegal directive operands"},
      {" .ASSUME ADL=2", "Syntax error -- Missing or illegal directive operands"},
      {" 123", "Syntax error"},
      {" NOP 5", "Syntax error -- Illegal instruction operands"},
  };
  for (const Case& c : cases) {
    const int before = cx_.errors;
    parse(c.text);
    EXPECT_EQ(cx_.errors, before + 1) << c.text << "\n" << console();
    EXPECT_NE(console().find(c.message), std::string::npos) << c.text << "\n" << console();
    EXPECT_EQ(cx_.operand_number, 1);
  }
  // The line after an error parses afresh.
  const int before = cx_.errors;
  parse(" NOP");
  EXPECT_EQ(cx_.errors, before);
}

TEST_F(ParserTest, DirectivesReachTheirRoutines) {
  auto count = [&](int kind) {
    int n = 0;
    for (const StatementRecord* r = cx_.first_statement; r; r = r->next_in_run) {
      n += r->kind == kind;
    }
    return n;
  };
  auto newest = [&](int kind) {
    const StatementRecord* found = nullptr;
    for (const StatementRecord* r = cx_.first_statement; r; r = r->next_in_run) {
      if (r->kind == kind) {
        found = r;
      }
    }
    return found;
  };
  parse(" .LINE 5");
  const StatementRecord* line = newest(STMT_DEBUG);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->words[0], 4);
  ASSERT_TRUE(line->expr);
  EXPECT_EQ(value_of(cx_, line->expr.get()), 5);
  parse(" .BEGFUNC \"main\",3,\"x\"");
  const StatementRecord* func = newest(STMT_DEBUG);
  ASSERT_NE(func, nullptr);
  EXPECT_EQ(func->words[0], 11);
  EXPECT_EQ(func->text, "main");
  EXPECT_EQ(cx_.errors, 0) << console();
  // ALIGN 1 aligns nothing; ALIGN 0 is refused; ALIGN alone takes 128.
  const int aligns = count(STMT_ALIGN);
  parse(" ALIGN 1");
  EXPECT_EQ(count(STMT_ALIGN), aligns);
  parse(" ALIGN 0");
  EXPECT_EQ(cx_.errors, 1);
  EXPECT_NE(console().find("Illegal constant expression"), std::string::npos) << console();
  parse(" ALIGN");
  EXPECT_EQ(count(STMT_ALIGN), aligns + 1);
  // XREF in both spellings of a name in a space.
  parse(" XREF ROM abc");
  parse(" XREF def:ROM");
  EXPECT_EQ(cx_.errors, 1) << console();
  for (const char* name : {"abc", "def"}) {
    SymbolEntry* s = label(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->scope, SCOPE_EXTERNAL) << name;
  }
}

TEST_F(ParserTest, AssumeSetsTheAddressMode) {
  parse(" .ASSUME ADL=1");
  EXPECT_TRUE(cx_.adl);
  parse(" .ASSUME ADL=0");
  EXPECT_FALSE(cx_.adl);
  EXPECT_EQ(cx_.errors, 0) << console();
}

// The last name of a line stays the token's text after the line (the next
// line's first token may leave it in place): a name viewed in the line must
// not follow the line buffer when that is overwritten, short or long.
TEST_F(ParserTest, LastNameOutlivesItsLine) {
  const std::string names[] = {"short_name", "a_label_name_longer_than_thirty_two_characters"};
  for (const std::string& name : names) {
    parse(" JP " + name);
    std::fill(cx_.line.begin(), cx_.line.end(), 'x');
    take_token_text(cx_);
    EXPECT_EQ(cx_.token_value.text, name);
  }
}

TEST_F(ParserTest, StackOverflowEndsTheRun) {
  const std::string deep = std::string(60, '(') + "1" + std::string(60, ')');
  prepare(deep);
  try {
    parse_preprocessor_expression(cx_);
    FAIL() << "no exit";
  } catch (const AsmExit& e) {
    EXPECT_EQ(e.code, -1);
  }
  EXPECT_NE(console().find("<<<<< Parser Stack Overflow >>>>>"), std::string::npos) << console();
  // Twenty pairs still fit.
  const std::string fits = std::string(20, '(') + "1" + std::string(20, ')');
  EXPECT_EQ(value_of(cx_, preprocess(fits).expr.get()), 1);
}

TEST(ParserText, SourceTextFollowsIgnoresBlanksAndCase) {
  AsmContext cx;
  cx.line = "LD A, ( ix + 3)\r\n";
  cx.scan_pos = 4;  // behind "A"
  EXPECT_TRUE(source_text_follows(cx, ",(IX+"));
  EXPECT_TRUE(source_text_follows(cx, ", ( I X"));
  EXPECT_TRUE(source_text_follows(cx, ""));
  EXPECT_FALSE(source_text_follows(cx, ",(IY"));
  cx.scan_pos = cx.line.size() - 2;
  EXPECT_FALSE(source_text_follows(cx, ","));
  release_parser_state(cx);
}

// Each predicate that reads the text ahead, where it holds and where not.
TEST(ParserText, TextPredicatesReadWhatFollows) {
  struct Case {
    int n;
    const char* ahead;
    bool holds;
  } cases[] = {
      {0, " , ix", true},  {0, ",hl", false},  {2, ",hl", true},  {2, ",b", false},    {3, "(c)", false},
      {3, "(ix+1)", true}, {4, "(hl)", false}, {4, "b", true},    {5, "(iy-2)", true}, {5, "(hl)", false},
      {17, ",a", false},   {17, ",b", true},   {18, ",sp", true}, {18, ",hl", false},  {19, "", true},
      {20, "(iy", true},   {20, "(hl", false}, {21, "(hl", true}, {21, "(ix", false},  {22, "(ix-", true},
      {22, "(ix)", false},
  };
  AsmContext cx;
  cx.adl = true;
  auto holds = [&](int n, const char* ahead) {
    cx.line = std::string(ahead) + "\r\n";
    cx.scan_pos = 0;
    return parser_predicate_holds(cx, n);
  };
  for (const Case& c : cases) EXPECT_EQ(holds(c.n, c.ahead), c.holds) << c.n << " " << c.ahead;
  for (int n = 6; n <= 11; ++n) {
    EXPECT_TRUE(holds(n, "(nn)")) << n;
    EXPECT_FALSE(holds(n, "(hl)")) << n;
    EXPECT_FALSE(holds(n, "nn")) << n;
  }
  for (int n = 12; n <= 16; ++n) {
    EXPECT_TRUE(holds(n, "iyl")) << n;
    EXPECT_FALSE(holds(n, "h")) << n;
  }
  cx.adl = false;
  EXPECT_FALSE(holds(0, ",ix"));
  release_parser_state(cx);
}

// The program end to end: the parser's exit paths reach the process status.
class ParserProgram : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir("parser_program"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  int assemble(const std::string& source) {
    std::ofstream(dir_ / "t.asm") << source;
    return run_vexaasm(dir_, {"-cpu:vexap53", "t.asm"}, &out_);
  }

  std::filesystem::path dir_;
  std::string out_;
};

TEST_F(ParserProgram, ExitStatusFollowsTheParse) {
  EXPECT_EQ(assemble("START: LD A,B\n NOP\nTABLE DB 1,2\n"), 0) << out_;
  EXPECT_EQ(assemble(" DB " + std::string(60, '(') + "1" + std::string(60, ')') + "\n NOP\n"), 255) << out_;
  EXPECT_NE(out_.find("<<<<< Parser Stack Overflow >>>>>"), std::string::npos) << out_;
  // Three lines with a syntax error each: minus three, as a failing status.
  EXPECT_EQ(assemble(" 123\n DB 1 2\n NOP 5\n NOP\n"), 253) << out_;
}

}  // namespace
