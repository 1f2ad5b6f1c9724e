// The scanner: a longest-match lexer over the current line followed by the
// per-token actions. Lexical classes, in the order that wins a tie between
// matches of equal length: blanks, comment, carriage return, register names,
// operators and punctuation, integer constants, floating constants, strings,
// identifiers. Register names, operator words and directive words are all
// identifier-shaped, so an identifier-shaped run is matched once and then
// classified, which gives the same longest match as a character automaton.
#include "scanner.h"

#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "asm_tokens.h"
#include "data.h"
#include "items.h"
#include "messages.h"
#include "symbols.h"
#include "values.h"

namespace {

enum LexClass { LX_END, LX_BLANK, LX_COMMENT, LX_CR, LX_REGISTER, LX_OPERATOR, LX_INTEGER, LX_FLOAT, LX_STRING,
                LX_IDENT, LX_NONE };
enum IntKind { INT_DEC, INT_HEX, INT_OCT, INT_BIN, INT_PCT_HEX, INT_APOSTROPHE };

struct RegisterInfo;
struct Lexeme {
  LexClass cls = LX_NONE;
  size_t len = 0;
  int code = 0;       // register or operator code
  int int_kind = 0;
  const RegisterInfo* reg = nullptr;
};

struct RegisterInfo {
  int code;
  int number;
  const char* name;
};

const RegisterInfo kRegisters[] = {
    {T_REG_WR, 0, "WR"}, {T_REG_RD, 0, "RD"}, {T_REG_MREQ, 0, "MREQ"}, {T_REG_IOREQ, 0, "IOREQ"},
    {T_REG_INSTRD, 0, "INSTRD"}, {T_REG_DATA_OUT, 0, "DATA_OUT"}, {T_REG_DATA_IN, 0, "DATA_IN"},
    {T_REG_ADDR, 0, "ADDR"}, {T_REG_ADL, 0, "ADL"}, {T_REG_HL, 2, "HL"}, {T_REG_MB, 0, "MB"},
    {T_REG_SPS, 0, "SPS"}, {T_REG_SPL, 0, "SPL"}, {T_REG_IEF2, 0, "IEF2"}, {T_REG_IEF1, 0, "IEF1"},
    {T_REG_IYL, 0, "IYL"}, {T_REG_IYH, 0, "IYH"}, {T_REG_IXL, 0, "IXL"}, {T_REG_IXH, 0, "IXH"},
    {T_REG_AF, 3, "AF"}, {T_REG_SP, 3, "SP"}, {T_REG_IY, 9, "IY"}, {T_REG_IX, 8, "IX"}, {T_REG_R, 0, "R"},
    {T_REG_I, 0, "I"}, {T_REG_N, 0, "N"}, {T_REG_S, 0, "S"}, {T_REG_F, 0, "F"}, {T_REG_DE, 1, "DE"},
    {T_REG_BC, 0, "BC"}, {T_REG_L, 5, "L"}, {T_REG_H, 4, "H"}, {T_REG_E, 3, "E"}, {T_REG_D, 2, "D"},
    {T_REG_C, 1, "C"}, {T_REG_B, 0, "B"}, {T_REG_A, 7, "A"},
};

// Identifier-shaped words the lexer itself recognises, keyed by their text
// in upper case. `upper_only` words are recognised in upper case only;
// `one_case` words in all upper or all lower case; the rest in any case.
struct WordInfo {
  LexClass cls;
  int code;
  const RegisterInfo* reg;
  enum Case { AnyCase, UpperOnly, OneCase } letter_case;
  bool allow_trailing_dot;
};

struct WordEntry {
  std::string text;  // upper case
  WordInfo info;
};

// Lexer words bucketed by length and first character: a look-up compares a
// handful of candidates and allocates nothing.
struct WordTable {
  std::vector<WordEntry> buckets[13][64];
  void add(const char* text, WordInfo info) {
    std::string t = text;
    buckets[t.size()][static_cast<unsigned char>(t[0]) & 63].push_back(WordEntry{t, info});
  }
  const WordInfo* find(const char* upper, size_t len) const {
    for (const auto& e : buckets[len][static_cast<unsigned char>(upper[0]) & 63])
      if (std::memcmp(e.text.data(), upper, len) == 0) return &e.info;
    return nullptr;
  }
  WordTable() {
    for (const auto& r : kRegisters) add(r.name, {LX_REGISTER, r.code, &r, WordInfo::AnyCase, false});
    static const struct { const char* text; int code; } ops[] = {
        {".ADD", T_PLUS}, {".SUB", T_MINUS}, {".MUL", T_STAR}, {"MUL", T_STAR}, {".DIV", T_SLASH},
        {"DIV", T_SLASH}, {".MOD", T_PERCENT}, {"MOD", T_PERCENT}, {".SHR", T_SHR}, {"SHR", T_SHR},
        {".SHL", T_SHL}, {"SHL", T_SHL}, {".AND", T_AMP}, {".OR", T_BAR}, {".XOR", T_CARET},
        {".NOT", T_TILDE}, {".GT", T_GT}, {"GT", T_GT}, {".LT", T_LT}, {"LT", T_LT}, {".GE", T_GE},
        {".LE", T_LE}, {".EQ", T_EQ}, {".NE", T_NE}};
    for (const auto& o : ops) add(o.text, {LX_OPERATOR, o.code, nullptr, WordInfo::AnyCase, true});
    static const char* const debug[] = {".DEBUG", ".ALIAS", ".BEGFUNC", ".BEGREC", ".BASE", ".DEFINE",
                                        ".DIM", ".ENDEF", ".ENDFUNC", ".ENDREC", ".LENGTH", ".LINE", ".REG",
                                        ".GREG", ".GBIT", ".CLASS", ".SIZE", ".SPACE", ".TYPE", ".VALUE"};
    for (int i = 0; i < 20; ++i) add(debug[i], {LX_OPERATOR, T_DBG_DEBUG + i, nullptr, WordInfo::UpperOnly, false});
    static const char* const structured[] = {".$IF", ".$ELSEIF", ".$ELSE", ".$ENDIF", ".$WHILE",
                                             ".$WEND", ".$REPEAT", ".$UNTIL", ".$BREAK", ".$CONTINUE"};
    for (int i = 0; i < 10; ++i) add(structured[i], {LX_OPERATOR, T_S_IF + i, nullptr, WordInfo::OneCase, false});
    add(".FRAME", {LX_OPERATOR, T_FRAME, nullptr, WordInfo::OneCase, false});
    add(".FCALL", {LX_OPERATOR, T_FCALL, nullptr, WordInfo::OneCase, false});
  }
};

const WordTable& word_table() {
  static const WordTable t;
  return t;
}

// Character classes of the lexer, by table: ASCII only, as the automaton.
enum : uint8_t { C_IDSTART = 1, C_IDCHAR = 2, C_DIGIT = 4, C_HEX = 8 };
struct CharClasses {
  uint8_t bits[256] = {};
  CharClasses() {
    for (int c = 0; c < 256; ++c) {
      bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      bool digit = c >= '0' && c <= '9';
      if (alpha || c == '_' || c == '.' || c == '$' || c == '?') bits[c] |= C_IDSTART | C_IDCHAR;
      if (digit || c == '#') bits[c] |= C_IDCHAR;
      if (digit) bits[c] |= C_DIGIT;
      if (digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) bits[c] |= C_HEX;
    }
  }
};
const CharClasses kChars;
inline bool has(char c, uint8_t bit) { return kChars.bits[static_cast<unsigned char>(c)] & bit; }
bool is_ident_start(char c) { return has(c, C_IDSTART); }
bool is_ident_char(char c) { return has(c, C_IDCHAR); }
bool is_digit(char c) { return has(c, C_DIGIT); }
bool is_hex(char c) { return has(c, C_HEX); }

size_t run(const char* p, size_t i, bool (*pred)(char)) {
  while (pred(p[i])) ++i;
  return i;
}

// Length of an exponent ("E", optional sign, a digit, digits and "_") at i.
size_t exponent_len(const char* p, size_t i) {
  if (p[i] != 'E' && p[i] != 'e') return 0;
  size_t j = i + 1;
  if (p[j] == '+' || p[j] == '-') ++j;
  if (!is_digit(p[j])) return 0;
  ++j;
  while (is_digit(p[j]) || p[j] == '_') ++j;
  return j - i;
}

size_t float_len(const char* p) {
  size_t best = 0;
  size_t i = 0;
  while (is_digit(p[i]) || (i > 0 && p[i] == '_')) ++i;
  size_t digits = i;
  if (p[i] == '.') {
    size_t j = i + 1;
    while (is_digit(p[j]) || p[j] == '_') ++j;
    j += exponent_len(p, j);
    best = j;
  } else if (digits > 0) {
    size_t e = exponent_len(p, i);
    if (e) best = i + e;
  } else {
    best = exponent_len(p, 0);
  }
  return best;
}

// Integer constant forms starting with a digit (or a hexadecimal letter when
// `letters` is set), plus "%" hexadecimal and the apostrophe constant.
size_t integer_len(const char* p, bool letters, int* kind) {
  size_t best = 0;
  auto take = [&](size_t len, int k) {
    if (len > best) { best = len; *kind = k; }
  };
  if (p[0] == '%' && is_hex(p[1])) {
    size_t j = 2;
    while (is_hex(p[j]) || p[j] == '_') ++j;
    take(j, INT_PCT_HEX);
  }
  if (p[0] == '\'' && p[1] == '\'' && p[2] == '\'') take(3, INT_APOSTROPHE);
  if (is_digit(p[0])) {
    size_t j = 1;
    while (is_digit(p[j]) || p[j] == '_') ++j;
    take(p[j] == 'D' || p[j] == 'd' ? j + 1 : j, INT_DEC);
    j = 1;
    while (p[j] >= '0' && p[j] <= '7') ++j;
    while ((p[j] >= '0' && p[j] <= '7') || p[j] == '_') ++j;
    if (p[j] == 'O' || p[j] == 'o') take(j + 1, INT_OCT);
    if (p[0] == '0' || p[0] == '1') {
      j = 1;
      while (p[j] == '0' || p[j] == '1' || p[j] == '_') ++j;
      if (p[j] == 'B' || p[j] == 'b') take(j + 1, INT_BIN);
    }
  }
  if (is_digit(p[0]) || (letters && is_hex(p[0]))) {
    size_t j = 1;
    while (is_hex(p[j])) ++j;
    if (p[j] == 'H' || p[j] == 'h') take(j + 1, INT_HEX);
  }
  return best;
}

size_t operator_len(const char* p, int* code) {
  static const struct { const char* text; int code; } two[] = {
      {"**", T_POWER}, {"&&", T_ANDAND}, {"||", T_OROR}, {">>", T_SHR}, {"<<", T_SHL}, {">=", T_GE},
      {"<=", T_LE},    {"==", T_EQ},     {"!=", T_NE},   {"<>", T_NE}};
  for (const auto& t : two)
    if (p[0] == t.text[0] && p[1] == t.text[1]) { *code = t.code; return 2; }
  switch (p[0]) {
    case '=': *code = T_ASSIGN; return 1;
    case ',': *code = T_COMMA; return 1;
    case '+': *code = T_PLUS; return 1;
    case '-': *code = T_MINUS; return 1;
    case '*': *code = T_STAR; return 1;
    case '/': *code = T_SLASH; return 1;
    case '%': *code = T_PERCENT; return 1;
    case '&': *code = T_AMP; return 1;
    case '|': *code = T_BAR; return 1;
    case '^': *code = T_CARET; return 1;
    case '~': *code = T_TILDE; return 1;
    case '!': *code = T_BANG; return 1;
    case '>': *code = T_GT; return 1;
    case '<': *code = T_LT; return 1;
    case '(': *code = T_LPAREN; return 1;
    case ')': *code = T_RPAREN; return 1;
    case '[': *code = T_LBRACKET; return 1;
    case ']': *code = T_RBRACKET; return 1;
    case ':': *code = T_COLON; return 1;
    case '$': *code = T_DOLLAR; return 1;
    case '#': *code = T_HASH; return 1;
    case '\\': *code = T_BACKSLASH; return 1;
  }
  return 0;
}

size_t string_len(const char* p) {
  if (p[0] == '"') {
    size_t j = 1;
    while (p[j] && p[j] != '\r') {
      if (p[j] == '\\' && p[j + 1] == '"') { j += 2; continue; }
      if (p[j] == '"') return j + 1;
      ++j;
    }
    return j;  // unterminated: up to the line end
  }
  if (p[0] == '\'') {
    size_t j = 1;
    while (p[j] && p[j] != '\'' && p[j] != '\r') ++j;
    if (p[j] == '\'') return j + 1;
  }
  return 0;
}

// Classifies an identifier-shaped run as a lexer word, if it is one.
bool word_of(const char* p, size_t len, Lexeme* lx) {
  if (len > 12) return false;
  char upper[16];
  bool has_lower = false, has_upper = false;
  for (size_t i = 0; i < len; ++i) {
    char c = p[i];
    if (c >= 'a' && c <= 'z') {
      has_lower = true;
      c = char(c - 32);
    } else if (c >= 'A' && c <= 'Z') {
      has_upper = true;
    }
    upper[i] = c;
  }
  const WordTable& words = word_table();
  auto check = [&](size_t n) -> const WordInfo* {
    const WordInfo* w = words.find(upper, n);
    if (!w) return nullptr;
    if (w->letter_case == WordInfo::UpperOnly && has_lower) return nullptr;
    if (w->letter_case == WordInfo::OneCase && has_lower && has_upper) return nullptr;
    return w;
  };
  const WordInfo* w = check(len);
  if (!w && len > 1 && p[len - 1] == '.') {
    w = check(len - 1);
    if (w && !w->allow_trailing_dot) w = nullptr;
  }
  if (!w) return false;
  lx->cls = w->cls;
  lx->code = w->code;
  lx->reg = w->reg;
  lx->len = len;
  return true;
}

Lexeme lex(AsmContext& cx, size_t pos) {
  const char* p = cx.line.c_str() + pos;
  Lexeme lx;
  char c = p[0];
  unsigned char uc = static_cast<unsigned char>(c);
  if (c == '\0') { lx.cls = LX_END; return lx; }
  if (c == ' ' || c == '\t' || c == '\n' || uc > 127) {
    size_t j = 1;
    while (p[j] == ' ' || p[j] == '\t' || p[j] == '\n' || static_cast<unsigned char>(p[j]) > 127) ++j;
    lx.cls = LX_BLANK;
    lx.len = j;
    return lx;
  }
  if (c == ';') {
    size_t j = 1;
    while (p[j] && p[j] != '\r') ++j;
    lx.cls = LX_COMMENT;
    lx.len = j;
    return lx;
  }
  if (c == '\r') { lx.cls = LX_CR; lx.len = 1; return lx; }
  // Candidates in tie order; a later class needs a strictly longer match.
  // Only the classes that can start with this character are tried.
  auto offer = [&](LexClass cls, size_t len) {
    if (len > lx.len) { lx.cls = cls; lx.len = len; return true; }
    return false;
  };
  bool ident_start = is_ident_start(c);
  size_t ident = ident_start ? run(p, 1, is_ident_char) : 0;
  if (ident_start && c != '.' && c != '$') {
    // A name: a register or operator word, a hexadecimal constant, an
    // exponent-only floating constant, or an identifier.
    Lexeme word;
    bool is_word = word_of(p, ident, &word);
    if (is_word && word.cls == LX_REGISTER) {
      offer(LX_REGISTER, ident);
      lx.code = word.code;
      lx.reg = word.reg;
    }
    if (ident == 2 && p[2] == '\'' && (p[0] == 'A' || p[0] == 'a') && (p[1] == 'F' || p[1] == 'f')) {
      offer(LX_REGISTER, 3);
      lx.code = T_REG_AF_ALT;
      lx.reg = nullptr;
    }
    if (is_word && word.cls == LX_OPERATOR && offer(LX_OPERATOR, ident)) lx.code = word.code;
    int kind = 0;
    if (cx.hex_identifiers && is_hex(c) && offer(LX_INTEGER, integer_len(p, true, &kind))) lx.int_kind = kind;
    if (c == 'E' || c == 'e') offer(LX_FLOAT, float_len(p));
    offer(LX_IDENT, ident);
    return lx;
  }
  if (is_digit(c)) {
    int kind = 0;
    if (offer(LX_INTEGER, integer_len(p, cx.hex_identifiers, &kind))) lx.int_kind = kind;
    offer(LX_FLOAT, float_len(p));
    return lx;
  }
  int code = 0;
  size_t op = operator_len(p, &code);
  if (c == '.' && ident > 1) {
    Lexeme word;
    if (word_of(p, ident, &word) && word.cls == LX_OPERATOR && ident > op) {
      op = ident;
      code = word.code;
    }
  }
  if (offer(LX_OPERATOR, op)) lx.code = code;
  int kind = 0;
  if ((c == '%' || c == '\'') && offer(LX_INTEGER, integer_len(p, cx.hex_identifiers, &kind))) lx.int_kind = kind;
  if (c == '.') offer(LX_FLOAT, float_len(p));
  if (c == '"' || c == '\'') offer(LX_STRING, string_len(p));
  offer(LX_IDENT, ident);
  return lx;
}

const RegisterInfo* register_info(int code) {
  for (const auto& r : kRegisters)
    if (r.code == code) return &r;
  return nullptr;
}

void set_value_expr(AsmContext& cx, ExprRef e) {
  TokenValue& v = cx.token_value;
  v.expr = std::move(e);
  v.symbol = nullptr;
  v.number = 0;
  v.pack.clear();
}

bool keyword_ok(AsmContext& cx, int code) {
  if (cx.preprocessing || !cx.hooks.keyword_acceptable) return true;
  return cx.hooks.keyword_acceptable(cx, code);
}

// Classifies an identifier; sets the token code and value.
void identifier_action(AsmContext& cx) {
  std::string& name = cx.token_text;
  TokenValue& v = cx.token_value;
  char buf[32];
  if (name.size() == 2 && name[0] == '$') {
    char second = char(std::toupper(static_cast<unsigned char>(name[1])));
    if (second == '$') {
      std::snprintf(buf, sizeof buf, "$$%04d", cx.local_label_counter++);
      name = buf;
    } else if (second == 'F') {
      std::snprintf(buf, sizeof buf, "$$%04d", cx.local_label_counter);
      name = buf;
    } else if (second == 'B') {
      std::snprintf(buf, sizeof buf, "$$%04d", cx.local_label_counter - 1);
      name = buf;
    }
  }
  bool before_colon = cx.line[cx.scan_pos] == ':' && name[0] != '.';
  // One walk over the entries of the name as written finds a keyword, a
  // floating-constant name and the symbol itself; the case-folded forms are
  // looked up only when the name is no keyword as written.
  SymbolEntry* keyword = nullptr;
  SymbolEntry* float_name = nullptr;
  SymbolEntry* symbol = nullptr;
  bool folded_lookup = cx.settings.igcase;
  if (!folded_lookup) {
    for (SymbolEntry* e = cx.by_name.find(name); e; e = e->same_name) {
      switch (e->kind) {
        case SYM_KEYWORD: if (!keyword) keyword = e; break;
        case SYM_FLOAT: if (!float_name) float_name = e; if (!symbol) symbol = e; break;
        case SYM_FRAME: case SYM_RETIRED_LABEL: case SYM_RETIRED_EQU: case 13: case 14: break;
        default: if (!symbol) symbol = e; break;
      }
    }
  }
  if (!before_colon) {
    SymbolEntry* k = keyword;
    // The folded forms need a look-up only when they differ from the name.
    if (!k && (folded_lookup || fold_upper(cx, name) != name)) k = sym_lookup(cx, fold_upper(cx, name), SYM_KEYWORD);
    if (!k && !folded_lookup && fold_lower(cx, name) != name) k = sym_lookup(cx, cx.fold_lower_buffer, SYM_KEYWORD);
    if (k) {
      int code = k->token;
      if (k->word) code = cx.adl ? (k->word & 0xffff) : (k->word >> 16);
      if (keyword_ok(cx, code)) {
        cx.token = code;
        set_value_expr(cx, ExprRef());
        v.symbol = k;
        v.text = name;
        return;
      }
    }
  }
  if (folded_lookup) float_name = sym_lookup(cx, name, SYM_FLOAT);
  if (float_name) {
    cx.token = T_FLOAT;
    set_value_expr(cx, make_float(float_name->fvalue));
    return;
  }
  if (cx.hex_identifiers && is_hex_with_suffix(name)) {
    int32_t value;
    convert_hex(cx, &value, name);
    cx.token = T_INTEGER;
    set_value_expr(cx, make_const(value));
    return;
  }
  cx.token = T_IDENTIFIER;
  SymbolEntry* s = cx.with_resolve ? cx.with_resolve(cx, name) : nullptr;
  if (!s) s = folded_lookup ? sym_lookup(cx, name, SYM_UNDEFINED) : symbol;
  if (!s) s = sym_lookup(cx, fold_upper(cx, name), SYM_SPACE);
  if (!s) s = sym_lookup(cx, fold_upper(cx, name), SYM_SEGMENT);
  if (!s) s = sym_add(cx, name, SYM_UNDEFINED);
  set_value_expr(cx, ExprRef());
  v.symbol = s;
  v.text = name;
}

void integer_action(AsmContext& cx, int kind) {
  const std::string& t = cx.token_text;
  int32_t value = 0;
  switch (kind) {
    case INT_DEC: convert_decimal(cx, &value, t); break;
    case INT_HEX: convert_hex(cx, &value, t); break;
    case INT_OCT: parse_octal(cx, &value, t); break;
    case INT_BIN: value = binary_constant_value(cx, t); break;
    case INT_PCT_HEX: convert_hex(cx, &value, std::string_view(t).substr(1)); break;
    case INT_APOSTROPHE: value = '\''; break;
  }
  cx.token = T_INTEGER;
  set_value_expr(cx, make_const(value));
}

void string_action(AsmContext& cx) {
  const std::string& t = cx.token_text;
  TokenValue& v = cx.token_value;
  if (t[0] == '\'') {
    if (t.size() == 3) {
      cx.token = T_INTEGER;
      set_value_expr(cx, char_constant(std::string_view(t).substr(1, 1)));
      return;
    }
    cx.token = T_STRING_CONST;
    set_value_expr(cx, ExprRef());
    v.text.assign(t, 1, t.size() - 2);
    return;
  }
  cx.token = T_STRING_CONST;
  set_value_expr(cx, ExprRef());
  if (t.size() < 2 || t.back() != '"' || (t.size() >= 3 && t[t.size() - 2] == '\\' && false)) {
    asm_error(cx, 17, "Unterminated Quoted String");
    v.text = t;
    return;
  }
  v.text.clear();
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    if (t[i] == '\\' && t[i + 1] == '"' && i + 2 < t.size()) {
      v.text += '"';
      ++i;
    } else {
      v.text += t[i];
    }
  }
}

}  // namespace

void reset_scanner(AsmContext& cx) {
  cx.scan_pos = 0;
  cx.token_start = 0;
  cx.pushed_count = 0;
  cx.token = 0;
}

void ensure_token_buffers(AsmContext& cx, size_t length) {
  if (cx.token_text.capacity() < length + 1) cx.token_text.reserve(length + 1);
}

void push_back_token(AsmContext& cx, int32_t code, const TokenValue* value) {
  if (cx.pushed_count == 2) return;
  // The store shifts down as tokens are served: the newest push is served first.
  if (cx.pushed_count == 1) cx.pushed[1] = std::move(cx.pushed[0]);
  cx.pushed[0].code = code;
  cx.pushed[0].has_value = value != nullptr;
  if (value) cx.pushed[0].value = *value;
  ++cx.pushed_count;
}

void scan_token(AsmContext& cx) {
  if (cx.pushed_count > 0) {
    AsmContext::PushedToken& t = cx.pushed[0];
    cx.token = t.code;
    if (t.has_value) cx.token_value = t.value;
    if (cx.pushed_count == 2) cx.pushed[0] = std::move(cx.pushed[1]);
    --cx.pushed_count;
    return;
  }
  for (;;) {
    cx.token_start = cx.scan_pos;
    Lexeme lx = lex(cx, cx.scan_pos);
    if (lx.cls == LX_END) {
      cx.token = T_END_OF_INPUT;
      return;
    }
    if (lx.cls == LX_NONE) {
      asm_error(cx, 19, "Unrecognized input symbol");
      ++cx.scan_pos;
      continue;
    }
    cx.token_text.assign(cx.line, cx.scan_pos, lx.len);
    cx.scan_pos += lx.len;
    switch (lx.cls) {
      case LX_BLANK: case LX_COMMENT:
        continue;
      case LX_CR:
        cx.token = T_END_OF_STATEMENT;
        return;
      case LX_REGISTER: {
        cx.token = lx.code;
        if (lx.code == T_REG_AF_ALT) return;
        const RegisterInfo* r = lx.reg ? lx.reg : register_info(lx.code);
        set_value_expr(cx, make_const(r->number));
        cx.token_value.number = r->number;
        cx.token_value.text = r->name;
        count_metric(cx, 0, r->name);
        return;
      }
      case LX_OPERATOR:
        cx.token = lx.code;
        return;
      case LX_INTEGER:
        integer_action(cx, lx.int_kind);
        return;
      case LX_FLOAT: {
        SoftFloat f;
        convert_float(cx, &f, cx.token_text);
        cx.token = T_FLOAT;
        set_value_expr(cx, make_float(f));
        return;
      }
      case LX_STRING:
        string_action(cx);
        return;
      case LX_IDENT:
        identifier_action(cx);
        return;
      default:
        return;
    }
  }
}

bool is_local_label_name(AsmContext& cx, std::string_view name) {
  if (!name.empty() && name.back() == '?') return true;
  if (name.empty() || name[0] != cx.local_label_char) return false;
  if (name.size() == 2) {
    char second = char(std::toupper(static_cast<unsigned char>(name[1])));
    if (second == '$' || second == 'F' || second == 'B') return false;
  }
  return true;
}

bool line_starts_with_label(AsmContext& cx, std::string_view name, bool anywhere) {
  std::string line = cx.line.substr(0, 4095);
  if (cx.settings.igcase) line = fold_upper(cx, line);
  auto white_or_semicolon = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';'; };
  if (line.compare(0, name.size(), name) == 0 && name.size() < line.size() && white_or_semicolon(line[name.size()]))
    return true;
  if (name.substr(0, 2) == "$$" && line.compare(0, 2, "$$") == 0 && line.size() > 2 && white_or_semicolon(line[2]))
    return true;
  if (anywhere) {
    for (size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
      size_t j = at + name.size();
      while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
      if (j < line.size() && line[j] == ':') return true;
    }
  }
  return false;
}

bool label_at_line_start(AsmContext& cx, const TokenValue& value) {
  return !value.symbol || line_starts_with_label(cx, value.symbol->name, false);
}

int preprocess_token(AsmContext& cx, std::string* text) {
  cx.token_start = cx.scan_pos;
  Lexeme lx = lex(cx, cx.scan_pos);
  if (lx.cls == LX_END) {
    if (text) text->clear();
    return T_END_OF_INPUT;
  }
  size_t len = lx.cls == LX_NONE ? 1 : lx.len;
  if (text) text->assign(cx.line, cx.scan_pos, len);
  cx.scan_pos += len;
  switch (lx.cls) {
    case LX_BLANK: return T_BLANK;
    case LX_COMMENT: return T_COMMENT_TEXT;
    case LX_CR: return T_END_OF_STATEMENT;
    case LX_STRING: return T_STRING_CONST;
    case LX_IDENT: case LX_REGISTER: return T_IDENTIFIER;
    case LX_OPERATOR: return lx.code;
    case LX_INTEGER: return T_INTEGER;
    case LX_FLOAT: return T_FLOAT;
    default: return -1;
  }
}

int first_keyword(AsmContext& cx, std::string* text) {
  std::string local;
  std::string& t = text ? *text : local;  // each token replaces the text
  int code;
  do {
    code = preprocess_token(cx, &t);
  } while (code == T_BLANK || code == T_COLON);
  if (code != T_IDENTIFIER) return code;
  std::string folded;
  std::string_view name = t;
  if (cx.settings.igcase) {
    folded = fold_upper(cx, t);
    name = folded;
  }
  SymbolEntry* k = sym_lookup(cx, name, SYM_KEYWORD);
  if (!k && name.size() > 1 && name[0] == '.') k = sym_lookup(cx, std::string_view(name).substr(1), SYM_KEYWORD);
  if (!k) return code;
  bool conditional = (k->token >= T_PRE_ELIF && k->token <= T_PRE_ENDIF) ||
                     (k->token >= T_PRE_IF && k->token <= T_PRE_IFNMA) || k->token == T_PRE_IFDIFF ||
                     k->token == T_PRE_IFZ || k->token == T_PRE_IFNDIFF;
  if (!conditional && name[0] != '.' && cx.line[cx.scan_pos] == ':') return code;
  return k->token;
}
