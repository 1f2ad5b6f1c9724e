// The scanner: longest match, tie order, token values and identifier
// classification.
#include <string>
#include <vector>

#include "asm_fixture.h"
#include "asm_tokens.h"
#include "symbols.h"

namespace {

class ScannerTest : public AsmFixture {
 protected:
  std::vector<int> tokens(const std::string& line) {
    set_line(line);
    std::vector<int> out;
    do {
      scan_token(cx_);
      out.push_back(cx_.token);
    } while (cx_.token != T_END_OF_INPUT);
    return out;
  }
  int32_t value_after(const std::string& line) {
    set_line(line);
    scan_token(cx_);
    return cx_.token_value.expr ? cx_.token_value.expr->value : INT32_MIN;
  }
};

constexpr int EOS = T_END_OF_STATEMENT, END = T_END_OF_INPUT;

TEST_F(ScannerTest, TokenSequences) {
  struct Case {
    const char* line;
    std::vector<int> expect;
  } cases[] = {
      {"ld a,b", {T_LD, T_REG_A, T_COMMA, T_REG_B, EOS, END}},
      {"Ld A,(IX+3) ; note", {T_LD, T_REG_A, T_COMMA, T_LPAREN, T_REG_IX, T_PLUS, T_INTEGER, T_RPAREN, EOS, END}},
      {"1%2", {T_INTEGER, T_INTEGER, EOS, END}},
      {"1 % 2", {T_INTEGER, T_PERCENT, T_INTEGER, EOS, END}},
      {"E5 AH AHX", {T_FLOAT, T_INTEGER, T_IDENTIFIER, EOS, END}},
      {"x MOD y .shl. z gt w", {T_IDENTIFIER, T_PERCENT, T_IDENTIFIER, T_SHL, T_CC_Z, T_GT, T_IDENTIFIER, EOS, END}},
      {"AND OR XOR", {T_AND, T_OR, T_XOR, EOS, END}},
      {"ex af,af'", {T_EX, T_REG_AF, T_COMMA, T_REG_AF_ALT, EOS, END}},
      {"''''", {T_INTEGER, EOS, END}},
      {"1.5 1. .5 . 1e5", {T_FLOAT, T_FLOAT, T_FLOAT, T_FLOAT, T_FLOAT, EOS, END}},
      {"a<=b<>c!=d>>e", {T_REG_A, T_LE, T_REG_B, T_NE, T_REG_C, T_NE, T_REG_D, T_SHR, T_REG_E, EOS, END}},
      {".$IF .$if .$If", {T_S_IF, T_S_IF, T_IDENTIFIER, EOS, END}},
      {".DEBUG .debug", {T_DBG_DEBUG, T_IDENTIFIER, EOS, END}},
      {"ORG: ORG", {T_IDENTIFIER, T_COLON, T_D_ORG, EOS, END}},
      {"", {EOS, END}},
      {"; only a comment", {EOS, END}},
      {"101b 17o 0FFh %f_f 12d", {T_INTEGER, T_INTEGER, T_INTEGER, T_INTEGER, T_INTEGER, EOS, END}},
  };
  for (const auto& k : cases) EXPECT_EQ(tokens(k.line), k.expect) << k.line;
  // The lone apostrophe after four apostrophes, and the exponent-only
  // constant E5, which the floating conversion does not accept.
  EXPECT_EQ(cx_.errors, 2);
}

TEST_F(ScannerTest, Values) {
  EXPECT_EQ(value_after("'a'"), 97);
  EXPECT_EQ(value_after("%2"), 2);
  EXPECT_EQ(value_after("0FFh"), 255);
  EXPECT_EQ(value_after("BEEFh"), 0xBEEF);
  EXPECT_EQ(value_after("101b"), 5);
  EXPECT_EQ(value_after("17o"), 15);
  EXPECT_EQ(value_after("1_000"), 1000);
  EXPECT_EQ(value_after("'''"), 39);
  EXPECT_EQ(value_after("HL"), 2);
  EXPECT_EQ(cx_.token_value.text, "HL");
  EXPECT_EQ(value_after("IY"), 9);
  set_line("\"a\\\"b\" 'xy'");
  scan_token(cx_);
  EXPECT_EQ(cx_.token, T_STRING_CONST);
  EXPECT_EQ(cx_.token_value.text, "a\"b");
  scan_token(cx_);
  EXPECT_EQ(cx_.token_value.text, "xy");
}

TEST_F(ScannerTest, Errors) {
  EXPECT_EQ(tokens("\"open"), (std::vector<int>{T_STRING_CONST, EOS, END}));
  EXPECT_NE(output().find("ERROR (517) Unterminated Quoted String"), std::string::npos);
  EXPECT_EQ(tokens("a\fb"), (std::vector<int>{T_REG_A, T_REG_B, EOS, END}));
  EXPECT_NE(output().find("ERROR (519) Unrecognized input symbol"), std::string::npos);
  EXPECT_EQ(tokens("''''"), (std::vector<int>{T_INTEGER, EOS, END}));
  tokens("'''''");
  EXPECT_NE(output().find("ERROR (519) Unrecognized input symbol"), std::string::npos);
}

TEST_F(ScannerTest, LocalLabelsAndIdentifiers) {
  set_line("$$ $$ $B $F");
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) {
    scan_token(cx_);
    names.push_back(cx_.token_value.symbol->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"$$0000", "$$0001", "$$0001", "$$0002"}));
  EXPECT_TRUE(is_local_label_name(cx_, "$abc"));
  EXPECT_TRUE(is_local_label_name(cx_, "abc?"));
  EXPECT_FALSE(is_local_label_name(cx_, "$f"));
  EXPECT_FALSE(is_local_label_name(cx_, "abc"));
  // Identifiers resolve to existing symbols, spaces and segments.
  set_line("code ram newname");
  scan_token(cx_);
  EXPECT_EQ(cx_.token_value.symbol->kind, SYM_SEGMENT);
  scan_token(cx_);
  EXPECT_EQ(cx_.token_value.symbol->kind, SYM_SPACE);
  scan_token(cx_);
  EXPECT_EQ(cx_.token_value.symbol->kind, SYM_UNDEFINED);
  set_line("start nop");
  EXPECT_TRUE(line_starts_with_label(cx_, "start", false));
  EXPECT_FALSE(line_starts_with_label(cx_, "nop", false));
  set_line("  x: nop");
  EXPECT_TRUE(line_starts_with_label(cx_, "x", true));
}

// Keywords and names are looked up by a hash that ignores letter case: the
// spellings of a name still stay apart, and a keyword is taken as written,
// in upper case or in lower case, never in mixed case (that is a name).
TEST_F(ScannerTest, LetterCaseOfKeywordsAndNames) {
  EXPECT_EQ(tokens("LD ld Ld lD"), (std::vector<int>{T_LD, T_LD, T_LD, T_LD, EOS, END}));
  EXPECT_EQ(tokens("PUSH push Push"), (std::vector<int>{T_PUSH, T_PUSH, T_PUSH, EOS, END}));
  // Lexer words: registers in any case, debug words in upper case only,
  // structured words in one case.
  EXPECT_EQ(tokens("hl Hl .Debug .$While .$WHILE"),
            (std::vector<int>{T_REG_HL, T_REG_HL, T_IDENTIFIER, T_IDENTIFIER, T_S_WHILE, EOS, END}));
  set_line("name NAME Name name");
  std::vector<SymbolEntry*> seen;
  for (int i = 0; i < 4; ++i) {
    scan_token(cx_);
    ASSERT_EQ(cx_.token, T_IDENTIFIER);
    seen.push_back(cx_.token_value.symbol);
  }
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
  EXPECT_EQ(seen[0], seen[3]);
  EXPECT_EQ(seen[2]->name, "Name");
  // A token's text, long and then short again.
  set_line("a_name_longer_than_sixteen_characters hl x");
  scan_token(cx_);
  EXPECT_EQ(cx_.token_value.text, "a_name_longer_than_sixteen_characters");
  scan_token(cx_);
  EXPECT_EQ(cx_.token_value.text, "HL");
  scan_token(cx_);
  EXPECT_EQ(cx_.token_value.text, "x");
  // A name spelt like a keyword in another case, before a colon, is a name.
  EXPECT_EQ(tokens("Ld: ld"), (std::vector<int>{T_IDENTIFIER, T_COLON, T_LD, EOS, END}));
  // Under IGCASE names are kept in upper case and keywords match any case.
  cx_.settings.igcase = true;
  set_line("Mixed mIXED Ld");
  scan_token(cx_);
  SymbolEntry* mixed = cx_.token_value.symbol;
  EXPECT_EQ(mixed->name, "MIXED");
  scan_token(cx_);
  EXPECT_EQ(cx_.token_value.symbol, mixed);
  scan_token(cx_);
  EXPECT_EQ(cx_.token, T_LD);
}

// Many names: the name index grows and rehashes while the keywords and the
// earlier names stay found, each spelling apart.
TEST_F(ScannerTest, ManyNames) {
  std::vector<SymbolEntry*> upper, lower;
  for (int i = 0; i < 5000; ++i) {
    std::string n = "n" + std::to_string(i);
    upper.push_back(sym_add(cx_, "N" + n.substr(1), SYM_UNDEFINED));
    lower.push_back(sym_add(cx_, n, SYM_UNDEFINED));
  }
  for (int i = 0; i < 5000; i += 97) {
    set_line("n" + std::to_string(i) + " N" + std::to_string(i) + " ld");
    scan_token(cx_);
    EXPECT_EQ(cx_.token_value.symbol, lower[size_t(i)]);
    scan_token(cx_);
    EXPECT_EQ(cx_.token_value.symbol, upper[size_t(i)]);
    scan_token(cx_);
    EXPECT_EQ(cx_.token, T_LD);
  }
}

// Digits alone are a decimal constant; a letter, "_" or "." behind them
// makes another form (or a constant and a name).
TEST_F(ScannerTest, DigitsAndWhatFollowsThem) {
  EXPECT_EQ(tokens("12+3 4) 5_0 6. 7e1 8a"),
            (std::vector<int>{T_INTEGER, T_PLUS, T_INTEGER, T_INTEGER, T_RPAREN, T_INTEGER, T_FLOAT, T_FLOAT, T_INTEGER,
                              T_REG_A, EOS, END}));
  EXPECT_EQ(value_after("4294967295,"), -1);
  EXPECT_EQ(value_after("5_0"), 50);
  EXPECT_EQ(value_after("8a"), 8);
}

// A token that ends the text with no line end behind it.
TEST_F(ScannerTest, TokenAtTheVeryEnd) {
  const char* texts[] = {"ld", "12h", "'a'", "\"ab\"", "x", ",", ".5", "12"};
  const int codes[] = {T_LD, T_INTEGER, T_INTEGER, T_STRING_CONST, T_IDENTIFIER, T_COMMA, T_FLOAT, T_INTEGER};
  for (size_t i = 0; i < std::size(texts); ++i) {
    cx_.line = texts[i];
    reset_scanner(cx_);
    scan_token(cx_);
    EXPECT_EQ(cx_.token, codes[i]) << texts[i];
    EXPECT_EQ(cx_.scan_pos, cx_.line.size()) << texts[i];
    scan_token(cx_);
    EXPECT_EQ(cx_.token, END) << texts[i];
  }
}

// The parser's scan leaves a name's text in the line (the token value's own
// text is not written) and takes it out on request; a string, and a local
// label name made for the token, are written as before.
TEST_F(ScannerTest, ViewedNameTexts) {
  struct Case {
    const char* line;
    int code;
    const char* text;
    bool viewed;
  } cases[] = {
      {"ld", T_LD, "ld", true},
      {"hl", T_REG_HL, "HL", true},
      {"a_name_longer_than_sixteen_characters", T_IDENTIFIER, "a_name_longer_than_sixteen_characters", true},
      {"\"ab\"", T_STRING_CONST, "ab", false},
      {"$$", T_IDENTIFIER, "$$0000", false},
  };
  for (const Case& c : cases) {
    set_line(c.line);
    cx_.token_value.text = "before";
    cx_.token_text_view = {};
    scan_token_viewing(cx_);
    EXPECT_EQ(cx_.token, c.code) << c.line;
    EXPECT_EQ(cx_.token_text_view.data() != nullptr, c.viewed) << c.line;
    EXPECT_EQ(cx_.token_value.text, c.viewed ? "before" : c.text) << c.line;
    take_token_text(cx_);
    EXPECT_EQ(cx_.token_value.text, c.text) << c.line;
    EXPECT_EQ(cx_.token_text_view.data(), nullptr) << c.line;
  }
  // An operator leaves the text of the token before it in place, viewed.
  set_line("xy,");
  scan_token_viewing(cx_);
  scan_token_viewing(cx_);
  EXPECT_EQ(cx_.token, T_COMMA);
  take_token_text(cx_);
  EXPECT_EQ(cx_.token_value.text, "xy");
}

// The parser's scan reads punctuation, comments and the line's end itself
// and hands every other token to the full scan: both scans cut each line
// into the same tokens at the same places, with or without a line end.
TEST_F(ScannerTest, ParserScanCutsAsTheFullScan) {
  const char* lines[] = {
      "ld a,(ix+3) ; note", "  ,  ;c",     ")(][:#\\",       "x\t,\t\ty", ";only",      "",        ",",
      "a ; b ; c",          "1+2-3/4^5~6", "ld (hl),'a' ;x", "  \t",      ".5,\"s\";,", "lbl: ret"};
  auto cut = [&](const std::string& line, bool viewing) {
    cx_.line = line;
    reset_scanner(cx_);
    std::vector<std::vector<size_t>> out;
    do {
      viewing ? scan_token_viewing(cx_) : scan_token(cx_);
      out.push_back({size_t(cx_.token), cx_.token_start, cx_.scan_pos});
    } while (cx_.token != END && out.size() < 40);
    return out;
  };
  for (const char* l : lines) {
    for (const std::string& line : {std::string(l), std::string(l) + "\r\n", std::string(l) + "\r"}) {
      EXPECT_EQ(cut(line, true), cut(line, false)) << line;
    }
  }
}

// The line pre-scan's first name is not read and looked up again by the
// scanner when the scanner meets the same name: a different line, a longer
// name, an apostrophe behind "AF" and a name defined in between must each
// be read afresh.
TEST_F(ScannerTest, NameSeenByThePreScan) {
  auto first = [&](const std::string& line) {
    set_line(line);
    std::string text;
    int code = first_keyword(cx_, &text);
    reset_scanner(cx_);
    return code;
  };
  EXPECT_EQ(first("nop"), T_NOP);
  EXPECT_EQ(tokens("nop"), (std::vector<int>{T_NOP, EOS, END}));
  EXPECT_EQ(tokens("nopx nop"), (std::vector<int>{T_IDENTIFIER, T_NOP, EOS, END}));
  first("af,af'");
  EXPECT_EQ(tokens("af'"), (std::vector<int>{T_REG_AF_ALT, EOS, END}));
  EXPECT_EQ(tokens("af"), (std::vector<int>{T_REG_AF, EOS, END}));
  // A label spelt like the noted keyword, made after the note.
  first("nop: nop");
  SymbolEntry* label = sym_add(cx_, "nop", SYM_UNDEFINED);
  set_line("nop: nop");
  scan_token(cx_);
  EXPECT_EQ(cx_.token, T_IDENTIFIER);
  EXPECT_EQ(cx_.token_value.symbol, label);
  // A name with no entry when noted gets one on its first scan.
  first("fresh");
  set_line("fresh fresh");
  scan_token(cx_);
  SymbolEntry* made = cx_.token_value.symbol;
  ASSERT_TRUE(made);
  scan_token(cx_);
  EXPECT_EQ(cx_.token_value.symbol, made);
  // The note follows the hexadecimal rule in force.
  first("abh");
  EXPECT_EQ(tokens("abh"), (std::vector<int>{T_INTEGER, EOS, END}));
  first("abh");
  cx_.hex_identifiers = false;
  EXPECT_EQ(tokens("abh"), (std::vector<int>{T_IDENTIFIER, EOS, END}));
}

TEST_F(ScannerTest, ShortSuffixesFollowTheAddressMode) {
  EXPECT_EQ(tokens("LD.S"), (std::vector<int>{T_LD_SIS, EOS, END}));
  EXPECT_EQ(tokens("sub.l"), (std::vector<int>{T_SUB_LIS, EOS, END}));
  cx_.adl = true;
  EXPECT_EQ(tokens("LD.S"), (std::vector<int>{T_LD_SIL, EOS, END}));
  EXPECT_EQ(tokens("SUB.S JP.IS OTDIR.L"), (std::vector<int>{T_SUB_SIL, T_JP_LIS, T_OTIMR_LIL, EOS, END}));
}

// Constant tokens share value nodes by value: a node a token still holds
// keeps its value however many other values come after it (and take over
// its entry of the shared table).
TEST_F(ScannerTest, SharedConstantNodesKeepTheirValues) {
  ASSERT_EQ(value_after("5"), 5);
  const ExprRef five = cx_.token_value.expr;
  ASSERT_EQ(value_after("A"), value_after("A"));
  const ExprRef reg_a = cx_.token_value.expr;
  const int32_t a_number = reg_a->value;
  for (int v = 0; v < 300; ++v) {
    EXPECT_EQ(value_after(std::to_string(v)), v);
    EXPECT_EQ(value_after(std::to_string(v) + "H"), std::stoi(std::to_string(v), nullptr, 16));
  }
  EXPECT_EQ(five->op, OP_CONST);
  EXPECT_EQ(five->value, 5);
  EXPECT_EQ(reg_a->op, OP_CONST);
  EXPECT_EQ(reg_a->value, a_number);
  EXPECT_EQ(value_after("5"), 5);
}

// Each short-suffixed form is the spelled-out form of the address mode.
TEST_F(ScannerTest, ShortSuffixesMatchTheSpelledOutForms) {
  struct Case {
    const char* form;
    const char* adl;
    const char* non_adl;
  };
  const Case cases[] = {
      {"ADC.S", "ADC.SIL", "ADC.SIS"},       {"ADC.L", "ADC.LIL", "ADC.LIS"},       {"CPIR.S", "CPIR.SIL", "CPIR.SIS"},
      {"INIRX.L", "INIRX.LIL", "INIRX.LIS"}, {"OUTI2.S", "OUTI2.SIL", "OUTI2.SIS"}, {"XOR.L", "XOR.LIL", "XOR.LIS"},
      {"RET.L", "RET.LIL", "RET.LIS"},       {"RETN.L", "RETN.LIL", "RETN.LIS"},    {"CALL.IS", "CALL.LIS", "CALL.SIS"},
      {"LD.IL", "LD.LIL", "LD.SIL"},         {"OTDIR.S", "OTIMR.SIL", "OTIMR.SIS"}, {"TST.S", "TST.SIL", "TST.SIS"},
  };
  for (const Case& c : cases) {
    for (bool adl : {false, true}) {
      cx_.adl = adl;
      std::vector<int> expected = tokens(adl ? c.adl : c.non_adl);
      EXPECT_NE(expected[0], T_IDENTIFIER) << c.form;
      EXPECT_EQ(tokens(c.form), expected) << c.form << (adl ? " ADL" : "");
    }
  }
}

// A word read as a name with no WITH scope open is classified straight off
// its entries; the scanner's own classification of it gives the same: the
// same length, the same verdict, the same entry, and the same entries made.
TEST_F(ScannerTest, PlainNamesReadAsTheScannerReadsThem) {
  const char* const words[] = {"Known", "KNOWN", "fresh", "FRESH", "L18554", "FLT", "Float", "OLD",
                               "FRM",   "code",  "CODE",  "ram",   "nop",    "NOP", "a",     "AF",
                               "0abh",  "abh",   "$$",    "$F",    "here:",  "_x?", "v.w",   "IX"};
  auto prepare = [&](AsmContext& cx) {
    cx.out = out_;
    cx.hooks = AsmHooks{};
    cx.settings.cpu = 1;
    set_output_names(cx);
    sym_add(cx, "Known", SYM_LABEL);
    sym_add(cx, "FLT", SYM_FLOAT);
    sym_add(cx, "Float", SYM_FLOAT);
    sym_add(cx, "OLD", SYM_UNDEFINED)->kind = SYM_RETIRED_LABEL;
    sym_add(cx, "FRM", SYM_FRAME);
  };
  for (const char* word : words)
    for (bool add : {false, true}) {
      AsmContext scanned, direct;
      prepare(scanned);
      prepare(direct);
      for (AsmContext* cx : {&scanned, &direct}) {
        cx->line = std::string(" jp ") + word + ",1\r\n";
        reset_scanner(*cx);
      }
      const size_t before = scanned.symbols_added;
      const PlainName a = plain_name_at(scanned, 4, add, true);
      const PlainName b = plain_name_at(direct, 4, add, false);
      EXPECT_EQ(a.len, b.len) << word;
      EXPECT_EQ(a.identifier, b.identifier) << word << " add " << add;
      ASSERT_EQ(!a.entry, !b.entry) << word << " add " << add;
      if (a.entry) {
        EXPECT_EQ(a.entry->name, b.entry->name) << word;
        EXPECT_EQ(a.entry->kind, b.entry->kind) << word;
      }
      EXPECT_EQ(scanned.symbols_added, direct.symbols_added) << word << " add " << add;
      if (!add) EXPECT_EQ(scanned.symbols_added, before) << word;
      EXPECT_EQ(direct.scan_pos, 0u);
      EXPECT_EQ(direct.token, scanned.token);
    }
}

// A keyword where the parser cannot take it is an identifier.
bool only_identifiers(AsmContext&, int) { return false; }

TEST_F(ScannerTest, KeywordsOnlyWhereAcceptable) {
  cx_.hooks.keyword_acceptable = &only_identifiers;
  EXPECT_EQ(tokens("LIST"), (std::vector<int>{T_IDENTIFIER, EOS, END}));
  cx_.preprocessing = true;  // the pre-scan takes every keyword
  EXPECT_EQ(tokens("LIST"), (std::vector<int>{T_D_LIST, EOS, END}));
}

TEST_F(ScannerTest, PushBack) {
  set_line("a b");
  scan_token(cx_);
  TokenValue v = cx_.token_value;
  push_back_token(cx_, T_PRED_0 + 4, nullptr);
  scan_token(cx_);
  EXPECT_EQ(cx_.token, T_PRED_4);
  scan_token(cx_);
  EXPECT_EQ(cx_.token, T_REG_B);
}

}  // namespace
