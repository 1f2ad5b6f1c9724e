// The scanner: a longest-match lexer over the current line followed by the
// per-token actions. Lexical classes, in the order that wins a tie between
// matches of equal length: blanks, comment, carriage return, register names,
// operators and punctuation, integer constants, floating constants, strings,
// identifiers. Register names, operator words and directive words are all
// identifier-shaped, so an identifier-shaped run is matched once and then
// classified, which gives the same longest match as a character automaton.
//
// Layer: scanner (README.md).
#include "scanner.h"

#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "asm_tokens.h"
#include "constants.h"
#include "messages.h"
#include "symbols.h"
#include "values.h"

namespace {

enum LexClass {
  LX_END,
  LX_BLANK,
  LX_COMMENT,
  LX_CR,
  LX_REGISTER,
  LX_OPERATOR,
  LX_INTEGER,
  LX_FLOAT,
  LX_STRING,
  LX_IDENT,
  LX_NONE
};
enum IntKind { INT_DEC, INT_HEX, INT_OCT, INT_BIN, INT_PCT_HEX, INT_APOSTROPHE };

// A longest match: its class, its length and, for a register or an
// operator, its token code (for an integer constant, its IntKind).
struct Lexeme {
  LexClass cls;
  uint32_t len;
  int32_t code;
};

struct RegisterInfo {
  int code;
  int number;
  std::string_view name;
};

const RegisterInfo kRegisters[] = {
    {T_REG_WR, 0, "WR"},
    {T_REG_RD, 0, "RD"},
    {T_REG_MREQ, 0, "MREQ"},
    {T_REG_IOREQ, 0, "IOREQ"},
    {T_REG_INSTRD, 0, "INSTRD"},
    {T_REG_DATA_OUT, 0, "DATA_OUT"},
    {T_REG_DATA_IN, 0, "DATA_IN"},
    {T_REG_ADDR, 0, "ADDR"},
    {T_REG_ADL, 0, "ADL"},
    {T_REG_HL, 2, "HL"},
    {T_REG_MB, 0, "MB"},
    {T_REG_SPS, 0, "SPS"},
    {T_REG_SPL, 0, "SPL"},
    {T_REG_IEF2, 0, "IEF2"},
    {T_REG_IEF1, 0, "IEF1"},
    {T_REG_IYL, 0, "IYL"},
    {T_REG_IYH, 0, "IYH"},
    {T_REG_IXL, 0, "IXL"},
    {T_REG_IXH, 0, "IXH"},
    {T_REG_AF, 3, "AF"},
    {T_REG_SP, 3, "SP"},
    {T_REG_IY, 9, "IY"},
    {T_REG_IX, 8, "IX"},
    {T_REG_R, 0, "R"},
    {T_REG_I, 0, "I"},
    {T_REG_N, 0, "N"},
    {T_REG_S, 0, "S"},
    {T_REG_F, 0, "F"},
    {T_REG_DE, 1, "DE"},
    {T_REG_BC, 0, "BC"},
    {T_REG_L, 5, "L"},
    {T_REG_H, 4, "H"},
    {T_REG_E, 3, "E"},
    {T_REG_D, 2, "D"},
    {T_REG_C, 1, "C"},
    {T_REG_B, 0, "B"},
    {T_REG_A, 7, "A"},
};

// The register of a register token code.
struct RegistersByCode {
  const RegisterInfo* by_code[64] = {};
  RegistersByCode() {
    for (const auto& r : kRegisters) by_code[r.code] = &r;
  }
};
const RegistersByCode kRegistersByCode;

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

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// Lexer words in an open-addressed table keyed by the name hash the lexer
// computes as it reads a name: a name that is no lexer word usually meets
// an empty slot at once.
class WordTable {
 public:
  static constexpr size_t kMaxLength = 12;
  const WordInfo* find(const char* p, size_t len, uint64_t hash) const {
    for (size_t i = home(hash); slots_[i].len; i = (i + 1) & kMask) {
      const Slot& s = slots_[i];
      if (s.hash != hash || s.len != len) continue;
      size_t k = 0;
      while (k < len && upper_ascii(p[k]) == s.text[k]) ++k;
      if (k == len) return &s.info;
    }
    return nullptr;
  }
  WordTable() {
    for (const auto& r : kRegisters) add(r.name.data(), {LX_REGISTER, r.code, &r, WordInfo::AnyCase, false});
    static const struct {
      const char* text;
      int code;
    } ops[] = {{".ADD", T_PLUS},  {".SUB", T_MINUS},   {".MUL", T_STAR},   {"MUL", T_STAR}, {".DIV", T_SLASH},
               {"DIV", T_SLASH},  {".MOD", T_PERCENT}, {"MOD", T_PERCENT}, {".SHR", T_SHR}, {"SHR", T_SHR},
               {".SHL", T_SHL},   {"SHL", T_SHL},      {".AND", T_AMP},    {".OR", T_BAR},  {".XOR", T_CARET},
               {".NOT", T_TILDE}, {".GT", T_GT},       {"GT", T_GT},       {".LT", T_LT},   {"LT", T_LT},
               {".GE", T_GE},     {".LE", T_LE},       {".EQ", T_EQ},      {".NE", T_NE}};
    for (const auto& o : ops) add(o.text, {LX_OPERATOR, o.code, nullptr, WordInfo::AnyCase, true});
    static const char* const debug[] = {".DEBUG", ".ALIAS",   ".BEGFUNC", ".BEGREC", ".BASE", ".DEFINE", ".DIM",
                                        ".ENDEF", ".ENDFUNC", ".ENDREC",  ".LENGTH", ".LINE", ".REG",    ".GREG",
                                        ".GBIT",  ".CLASS",   ".SIZE",    ".SPACE",  ".TYPE", ".VALUE"};
    for (int i = 0; i < 20; ++i) add(debug[i], {LX_OPERATOR, T_DBG_DEBUG + i, nullptr, WordInfo::UpperOnly, false});
    static const char* const structured[] = {".$IF",   ".$ELSEIF", ".$ELSE",  ".$ENDIF", ".$WHILE",
                                             ".$WEND", ".$REPEAT", ".$UNTIL", ".$BREAK", ".$CONTINUE"};
    for (int i = 0; i < 10; ++i) add(structured[i], {LX_OPERATOR, T_S_IF + i, nullptr, WordInfo::OneCase, false});
    add(".FRAME", {LX_OPERATOR, T_FRAME, nullptr, WordInfo::OneCase, false});
    add(".FCALL", {LX_OPERATOR, T_FCALL, nullptr, WordInfo::OneCase, false});
  }

 private:
  static constexpr size_t kSlots = 512, kMask = kSlots - 1;
  static size_t home(uint64_t hash) { return size_t((hash * 0x9E3779B97F4A7C15ull) >> 55); }
  struct Slot {
    uint64_t hash = 0;
    size_t len = 0;  // 0: empty
    char text[kMaxLength + 1] = {};
    WordInfo info{};
  };
  // The first row of a text wins.
  void add(const char* text, WordInfo info) {
    size_t len = std::strlen(text);
    uint64_t hash = NameIndex::hash_of(std::string_view(text, len));
    size_t i = home(hash);
    for (; slots_[i].len; i = (i + 1) & kMask)
      if (slots_[i].len == len && std::memcmp(slots_[i].text, text, len) == 0) return;
    slots_[i].hash = hash;
    slots_[i].len = len;
    std::memcpy(slots_[i].text, text, len);
    slots_[i].info = info;
  }
  Slot slots_[kSlots];
};

const WordTable kWords;

// Character classes of the lexer, by table: ASCII only, as the automaton.
// Bytes above 127 are blanks to the lexer.
enum : uint8_t { C_IDSTART = 1, C_IDCHAR = 2, C_DIGIT = 4, C_HEX = 8, C_BLANK = 16 };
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
      if (c == ' ' || c == '\t' || c == '\n' || c > 127) bits[c] |= C_BLANK;
    }
  }
};
const CharClasses kChars;

// What a token can be, by its first character. A LEAD_PUNCTUATION
// character is a token of its own whatever follows it.
enum Lead : uint8_t {
  LEAD_END,
  LEAD_BLANK,
  LEAD_COMMENT,
  LEAD_CR,
  LEAD_NAME,
  LEAD_DIGIT,
  LEAD_PUNCTUATION,
  LEAD_OTHER
};
struct LeadClasses {
  uint8_t lead[256] = {};
  int16_t punctuation[256] = {};  // the token code of a LEAD_PUNCTUATION character
  // The characters that start an operator of punctuation only (no word
  // operator, which starts with a letter or "."): what a line of plain
  // tokens may hold (AsmContext::line_plain).
  bool punctuation_only[256] = {};
  LeadClasses() {
    static const struct {
      char c;
      int code;
    } single[] = {{',', T_COMMA}, {'+', T_PLUS},   {'-', T_MINUS},     {'/', T_SLASH},    {'^', T_CARET},
                  {'~', T_TILDE}, {'(', T_LPAREN}, {')', T_RPAREN},    {'[', T_LBRACKET}, {']', T_RBRACKET},
                  {':', T_COLON}, {'#', T_HASH},   {'\\', T_BACKSLASH}};
    for (const auto& s : single) punctuation[static_cast<unsigned char>(s.c)] = int16_t(s.code);
    for (unsigned char c : std::string_view(",+-*/%^~()[]:<>=!&|")) punctuation_only[c] = true;
    for (int c = 0; c < 256; ++c) {
      bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (c == 0) lead[c] = LEAD_END;
      else if (c == ' ' || c == '\t' || c == '\n' || c > 127) lead[c] = LEAD_BLANK;
      else if (c == ';') lead[c] = LEAD_COMMENT;
      else if (c == '\r') lead[c] = LEAD_CR;
      else if (alpha || c == '_' || c == '?') lead[c] = LEAD_NAME;  // "." and "$" start operators too
      else if (c >= '0' && c <= '9') lead[c] = LEAD_DIGIT;
      else if (punctuation[c]) lead[c] = LEAD_PUNCTUATION;
      else lead[c] = LEAD_OTHER;
    }
  }
};
const LeadClasses kLeads;
inline bool has(char c, uint8_t bit) { return kChars.bits[static_cast<unsigned char>(c)] & bit; }
inline bool is_ident_start(char c) { return has(c, C_IDSTART); }
inline bool is_ident_char(char c) { return has(c, C_IDCHAR); }
inline bool is_digit(char c) { return has(c, C_DIGIT); }
inline bool is_hex(char c) { return has(c, C_HEX); }
inline bool is_blank(char c) { return has(c, C_BLANK); }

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
    if (len > best) {
      best = len;
      *kind = k;
    }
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
  auto pick = [&](char second, int two, int one) -> size_t {
    if (p[1] == second) {
      *code = two;
      return 2;
    }
    *code = one;
    return 1;
  };
  switch (p[0]) {
    case '*': return pick('*', T_POWER, T_STAR);
    case '&': return pick('&', T_ANDAND, T_AMP);
    case '|': return pick('|', T_OROR, T_BAR);
    case '=': return pick('=', T_EQ, T_ASSIGN);
    case '!': return pick('=', T_NE, T_BANG);
    case '>':
      if (p[1] == '>') {
        *code = T_SHR;
        return 2;
      }
      return pick('=', T_GE, T_GT);
    case '<':
      if (p[1] == '<') {
        *code = T_SHL;
        return 2;
      }
      if (p[1] == '>') {
        *code = T_NE;
        return 2;
      }
      return pick('=', T_LE, T_LT);
    case ',': *code = T_COMMA; return 1;
    case '+': *code = T_PLUS; return 1;
    case '-': *code = T_MINUS; return 1;
    case '/': *code = T_SLASH; return 1;
    case '%': *code = T_PERCENT; return 1;
    case '^': *code = T_CARET; return 1;
    case '~': *code = T_TILDE; return 1;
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
      if (p[j] == '\\' && p[j + 1] == '"') {
        j += 2;
        continue;
      }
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

// Whether the letters of a run allow a word of this letter-case rule.
bool case_allowed(const char* p, size_t len, WordInfo::Case rule) {
  bool has_lower = false, has_upper = false;
  for (size_t i = 0; i < len; ++i) {
    has_lower |= p[i] >= 'a' && p[i] <= 'z';
    has_upper |= p[i] >= 'A' && p[i] <= 'Z';
  }
  if (rule == WordInfo::UpperOnly) return !has_lower;
  if (rule == WordInfo::OneCase) return !(has_lower && has_upper);
  return true;
}

// An operator word followed by a dot (".AND." or "MOD.").
[[gnu::noinline]] const WordInfo* word_with_dot(const char* p, size_t len) {
  const WordInfo* w = kWords.find(p, len - 1, NameIndex::hash_of(std::string_view(p, len - 1)));
  if (w && w->letter_case != WordInfo::AnyCase && !case_allowed(p, len, w->letter_case)) w = nullptr;
  return w && w->allow_trailing_dot ? w : nullptr;
}

// The lexer word an identifier-shaped run (with its name hash) is, if any.
inline const WordInfo* word_of(const char* p, size_t len, uint64_t hash) {
  if (len > WordTable::kMaxLength) return nullptr;
  const WordInfo* w = kWords.find(p, len, hash);
  if (w && w->letter_case != WordInfo::AnyCase && !case_allowed(p, len, w->letter_case)) w = nullptr;
  if (!w && len > 1 && p[len - 1] == '.') w = word_with_dot(p, len);
  return w;
}

// Reads a name (identifier characters) at p: its length, and its hash into
// *hash.
inline size_t name_run(const char* p, uint64_t* hash) {
  size_t n = 0;
  uint64_t h = NameIndex::kHashStart;
  do h = NameIndex::hash_step(h, p[n++]);
  while (is_ident_char(p[n]));
  *hash = h;
  return n;
}

// The candidates of a token in tie order: a later class needs a strictly
// longer match. Only the classes that can start with the token's first
// character are offered.
struct Candidates {
  LexClass cls = LX_NONE;
  size_t len = 0;
  int32_t code = 0;
  bool offer(LexClass c, size_t n, int32_t with_code = 0) {
    if (n <= len) return false;
    cls = c;
    len = n;
    code = with_code;
    return true;
  }
  Lexeme lexeme() const { return Lexeme{cls, uint32_t(len), code}; }
};

// A token starting with a digit: an integer or a floating constant.
[[gnu::noinline]] Lexeme lex_number(bool hex_identifiers, const char* p) {
  // Digits followed by neither a name character nor "." can only be a
  // decimal constant (every other form needs a letter, "_" or "." there).
  size_t digits = 1;
  while (is_digit(p[digits])) ++digits;
  if (!is_ident_char(p[digits]) && p[digits] != '.') return Lexeme{LX_INTEGER, uint32_t(digits), INT_DEC};
  Candidates c;
  int kind = 0;
  size_t n = integer_len(p, hex_identifiers, &kind);
  c.offer(LX_INTEGER, n, kind);
  c.offer(LX_FLOAT, float_len(p));
  return c.lexeme();
}

// A token starting with anything but a blank, a comment, a line end, a
// digit or a name's first character: operators and punctuation (and the
// operator words starting with "."), "%" hexadecimal and apostrophe
// constants, floating constants starting with ".", strings, and names
// starting with "." or "$".
[[gnu::noinline]] Lexeme lex_other(bool hex_identifiers, const char* p, uint64_t* hash) {
  const char c = p[0];
  const size_t ident = is_ident_start(c) ? name_run(p, hash) : 0;
  int code = 0;
  size_t op = operator_len(p, &code);
  if (c == '.' && ident > 1) {
    const WordInfo* word = word_of(p, ident, *hash);
    if (word && word->cls == LX_OPERATOR && ident > op) {
      op = ident;
      code = word->code;
    }
  }
  Candidates best;
  best.offer(LX_OPERATOR, op, code);
  if (c == '%' || c == '\'') {
    int kind = 0;
    size_t n = integer_len(p, hex_identifiers, &kind);
    best.offer(LX_INTEGER, n, kind);
  }
  if (c == '.') best.offer(LX_FLOAT, float_len(p));
  if (c == '"' || c == '\'') best.offer(LX_STRING, string_len(p));
  best.offer(LX_IDENT, ident);
  return best.lexeme();
}

// A token starting with a letter, "_" or "?": a register or operator word, a
// hexadecimal constant, an exponent-only floating constant, or a name.
[[gnu::always_inline]] inline Lexeme lex_name(bool hex_identifiers, const char* p, uint64_t* hash) {
  const char c = p[0];
  const size_t ident = name_run(p, hash);
  const WordInfo* word = word_of(p, ident, *hash);
  // Most names can be nothing longer than themselves: no "AF'", no
  // hexadecimal constant, no exponent.
  const bool longer = (ident == 2 && p[2] == '\'') || c == 'E' || c == 'e' ||
                      (hex_identifiers && is_hex(c) && (p[ident - 1] == 'H' || p[ident - 1] == 'h'));
  if (!longer) return word ? Lexeme{word->cls, uint32_t(ident), word->code} : Lexeme{LX_IDENT, uint32_t(ident), 0};
  Candidates best;
  if (word) best.offer(word->cls, ident, word->code);
  if (ident == 2 && p[2] == '\'' && (p[0] == 'A' || p[0] == 'a') && (p[1] == 'F' || p[1] == 'f'))
    best.offer(LX_REGISTER, 3, T_REG_AF_ALT);
  // A constant starting with a letter is hexadecimal digits and an "H", all
  // name characters: only a name ending in "H" can be one.
  if (hex_identifiers && is_hex(c) && (p[ident - 1] == 'H' || p[ident - 1] == 'h')) {
    int kind = 0;
    size_t n = integer_len(p, true, &kind);
    best.offer(LX_INTEGER, n, kind);
  }
  if (c == 'E' || c == 'e') best.offer(LX_FLOAT, float_len(p));
  best.offer(LX_IDENT, ident);
  return best.lexeme();
}

// The longest match at p (a position in a text that ends in a NUL). When the
// token starts with a name's characters, *hash gets the name's hash.
[[gnu::always_inline]] inline Lexeme lex(bool hex_identifiers, const char* p, uint64_t* hash) {
  const char c = p[0];
  switch (kLeads.lead[static_cast<unsigned char>(c)]) {
    case LEAD_END: return Lexeme{LX_END, 0, 0};
    case LEAD_BLANK: {
      size_t j = 1;
      while (is_blank(p[j])) ++j;
      return Lexeme{LX_BLANK, uint32_t(j), 0};
    }
    case LEAD_COMMENT: {
      size_t j = 1;
      while (p[j] && p[j] != '\r') ++j;
      return Lexeme{LX_COMMENT, uint32_t(j), 0};
    }
    case LEAD_CR: return Lexeme{LX_CR, 1, 0};
    case LEAD_NAME: return lex_name(hex_identifiers, p, hash);
    case LEAD_DIGIT: return lex_number(hex_identifiers, p);
    case LEAD_PUNCTUATION: return Lexeme{LX_OPERATOR, 1, kLeads.punctuation[static_cast<unsigned char>(c)]};
    default: return lex_other(hex_identifiers, p, hash);
  }
}

// Sets a token value's text; names are short, and a short text is copied
// here rather than by the library's general copy.
inline void set_text(std::string& text, std::string_view from) {
  const size_t n = from.size();
  if (n > 15) {
    text.assign(from);
    return;
  }
  text.resize(n);
  char* out = text.data();
  for (size_t i = 0; i < n; ++i) out[i] = from[i];
}

// The token's text: a view for the parser's scans, else a copy.
inline void set_token_text(AsmContext& cx, std::string_view name, bool view) {
  if (view) {
    cx.token_text_view = name;
    return;
  }
  set_text(cx.token_value.text, name);
  cx.token_text_view = {};
}

inline void set_value_expr(AsmContext& cx, ExprRef&& e) {
  TokenValue& v = cx.token_value;
  v.expr = std::move(e);
  v.symbol = nullptr;
  v.number = 0;
  v.pack.clear();
}

inline void set_value_const(AsmContext& cx, int32_t value) {
  TokenValue& v = cx.token_value;
  v.expr = shared_const(cx, value);
  v.symbol = nullptr;
  v.number = 0;
  v.pack.clear();
}

inline void clear_value_expr(AsmContext& cx) {
  TokenValue& v = cx.token_value;
  v.expr.reset();
  v.symbol = nullptr;
  v.number = 0;
  v.pack.clear();
}

// The entries of `name` spelt in upper or in lower case (ASCII letters, as
// fold_upper and fold_lower); `hash` is the name's hash, which ignores case.
SymbolEntry* entries_in_case(AsmContext& cx, std::string_view name, uint64_t hash, bool upper) {
  char small[64];
  std::string large;
  char* out = small;
  if (name.size() > sizeof small) {
    large.resize(name.size());
    out = large.data();
  }
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (upper && c >= 'a' && c <= 'z') c = char(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = char(c + 32);
    out[i] = c;
  }
  return cx.by_name.find(std::string_view(out, name.size()), hash);
}

bool keyword_ok(AsmContext& cx, int code) {
  if (cx.preprocessing || !cx.hooks.keyword_acceptable) return true;
  return cx.hooks.keyword_acceptable(cx, code);
}

// The usual first word of an instruction line: a keyword as written, whose
// entries the pre-scan looked up (its note). Sets the token when the name is
// that keyword and the parser takes it here, as identifier_action would;
// false leaves everything to identifier_action.
inline bool noted_keyword_action(AsmContext& cx, std::string_view name, const AsmContext::NameNote* note, bool view) {
  if (!note || !note->has_entry || cx.settings.igcase || note->generation != cx.by_name.generation()) return false;
  if (name.size() == 2 && name[0] == '$') return false;
  if (cx.line[cx.scan_pos] == ':' && name[0] != '.') return false;
  SymbolEntry* k = sym_in_chain(note->entry, SYM_KEYWORD);
  if (!k) return false;
  int code = k->token;
  if (k->word) code = cx.adl ? (k->word & 0xffff) : (k->word >> 16);
  if (!keyword_ok(cx, code)) return false;
  cx.token = code;
  clear_value_expr(cx);
  cx.token_value.symbol = k;
  set_token_text(cx, name, view);
  return true;
}

// Classifies an identifier (`hash` is its name hash); sets the token code
// and value. `name` is a view into the current line. Without `add` a name
// not yet known is left so (an identifier token without an entry).
[[gnu::noinline]] void identifier_action(AsmContext& cx, std::string_view name, uint64_t hash,
                                         const AsmContext::NameNote* note, bool view, bool add = true) {
  TokenValue& v = cx.token_value;
  char buf[32];
  if (name.size() == 2 && name[0] == '$') {
    // $$ makes the next numbered local label; $F names it, $B the last one.
    char second = upper_ascii(name[1]);
    int n = -1;
    if (second == '$') n = std::snprintf(buf, sizeof buf, "$$%04d", cx.local_label_counter++);
    else if (second == 'F') n = std::snprintf(buf, sizeof buf, "$$%04d", cx.local_label_counter);
    else if (second == 'B') n = std::snprintf(buf, sizeof buf, "$$%04d", cx.local_label_counter - 1);
    if (n > 0) {
      name = std::string_view(buf, size_t(n));
      hash = NameIndex::hash_of(name);
      note = nullptr;
      view = false;  // the name is in this frame
    }
  }
  bool before_colon = cx.line[cx.scan_pos] == ':' && name[0] != '.';
  // The letter cases in the name (bit 0 lower, bit 1 upper), when needed.
  int cases = -1;
  auto letter_cases = [&]() {
    if (cases < 0) {
      cases = 0;
      for (char c : name) {
        if (c >= 'a' && c <= 'z') cases |= 1;
        else if (c >= 'A' && c <= 'Z') cases |= 2;
      }
    }
    return cases;
  };
  // The walk over the entries of the name as written finds a keyword, a
  // floating-constant name and the symbol itself. The upper-case spelling
  // (every name's under IGCASE) is looked up once, when first needed; the
  // case-folded spellings are searched for a keyword only when the name is
  // no keyword as written and may be one in another case.
  SymbolEntry* keyword = nullptr;
  SymbolEntry* float_name = nullptr;
  SymbolEntry* symbol = nullptr;
  const bool folded_lookup = cx.settings.igcase;
  SymbolEntry* as_written = nullptr;
  if (folded_lookup) as_written = nullptr;
  else if (note && note->has_entry && note->generation == cx.by_name.generation()) as_written = note->entry;
  else as_written = cx.by_name.find(name, hash);
  for (SymbolEntry* e = as_written; e; e = e->same_name) {
    switch (e->kind) {
      case SYM_KEYWORD:
        if (!keyword) keyword = e;
        break;
      case SYM_FLOAT:
        if (!float_name) float_name = e;
        if (!symbol) symbol = e;
        break;
      case SYM_FRAME:
      case SYM_RETIRED_LABEL:
      case SYM_RETIRED_EQU:
      case 13:
      case 14: break;
      default:
        if (!symbol) symbol = e;
        break;
    }
  }
  SymbolEntry* upper_head = nullptr;
  bool upper_known = false;
  auto upper_entries = [&]() {
    if (!upper_known) {
      upper_head = !folded_lookup && !(letter_cases() & 1) ? as_written : entries_in_case(cx, name, hash, true);
      upper_known = true;
    }
    return upper_head;
  };
  if (!before_colon) {
    SymbolEntry* k = keyword;
    const bool other_case = !k && may_be_keyword(cx, hash);
    if (other_case && (folded_lookup || (letter_cases() & 1))) k = sym_in_chain(upper_entries(), SYM_KEYWORD);
    if (other_case && !k && !folded_lookup && (letter_cases() & 2))
      k = sym_in_chain(entries_in_case(cx, name, hash, false), SYM_KEYWORD);
    if (k) {
      int code = k->token;
      if (k->word) code = cx.adl ? (k->word & 0xffff) : (k->word >> 16);
      if (keyword_ok(cx, code)) {
        cx.token = code;
        clear_value_expr(cx);
        v.symbol = k;
        set_token_text(cx, name, view);
        return;
      }
    }
  }
  if (folded_lookup) float_name = sym_in_chain(upper_entries(), SYM_FLOAT);
  if (float_name) {
    cx.token = T_FLOAT;
    set_value_expr(cx, make_float(float_name->fvalue));
    return;
  }
  if (cx.hex_identifiers && is_hex_with_suffix(name)) {
    int32_t value;
    convert_hex(cx, &value, name);
    cx.token = T_INTEGER;
    set_value_const(cx, value);
    return;
  }
  cx.token = T_IDENTIFIER;
  // A WITH scope that resolves the name may add the resolved entry; when it
  // resolves nothing it adds nothing, and the entries found above stand.
  SymbolEntry* s = cx.with_resolve ? cx.with_resolve(cx, name) : nullptr;
  if (!s) s = folded_lookup ? sym_in_chain(upper_entries(), SYM_UNDEFINED) : symbol;
  if (!s) s = sym_in_chain(upper_entries(), SYM_SPACE);
  if (!s) s = sym_in_chain(upper_entries(), SYM_SEGMENT);
  if (!s && add) s = sym_add(cx, name, SYM_UNDEFINED);
  clear_value_expr(cx);
  v.symbol = s;
  set_token_text(cx, name, view);
}

// A name of the line that stands for any name while the line is parsed as
// its shape (AsmContext::LiteralStandIns): read as its stand-in. A name
// read as written there is marked too, and keeps the line plain.
bool stand_in_name_action(AsmContext& cx, const AsmContext::LiteralStandIns& in) {
  for (int k = 0; k < in.name_count; ++k) {
    if (in.name_at[k] != cx.token_start) continue;
    if (!in.name_stand_ins) return false;
    ++in.names_read;
    cx.token = T_IDENTIFIER;
    clear_value_expr(cx);
    cx.token_value.symbol = in.name_stand_ins[k];
    cx.token_text_view = {};
    cx.token_value.text.clear();
    return true;
  }
  return false;
}

bool marked_name(const AsmContext& cx) {
  const AsmContext::LiteralStandIns* in = cx.literal_stand_ins;
  for (int k = 0; in && k < in->name_count; ++k)
    if (in->name_at[k] == cx.token_start) return true;
  return false;
}

// Decimal and hexadecimal constants without "_" are converted here; the
// rest by the general conversions (same values, same overflow errors).
void integer_action(AsmContext& cx, int kind, std::string_view t) {
  if (const AsmContext::LiteralStandIns* in = cx.literal_stand_ins) {
    for (int k = 0; k < in->count; ++k) {
      if (in->at[k] != cx.token_start) continue;
      ++in->read;
      AsmExpr* name = new AsmExpr;
      name->op = OP_SYMBOL;
      name->symbol = in->names[k];
      cx.token = T_INTEGER;
      TokenValue& v = cx.token_value;
      v.expr = ExprRef(name);
      v.symbol = nullptr;
      v.number = 0;
      v.pack.clear();
      return;
    }
  }
  int32_t value = 0;
  // Constants are short: looked through here rather than by a library call.
  bool plain = true;
  for (char c : t) plain &= c != '_';
  switch (kind) {
    case INT_DEC:
      // Nine digits always fit in 32 bits; ten may not (the conversion
      // says so).
      if (plain && t.size() <= 9) {
        uint32_t v = 0;
        for (char c : t) {
          if (c < '0' || c > '9') break;
          v = v * 10 + uint32_t(c - '0');
        }
        value = int32_t(v);
      } else {
        convert_decimal(cx, &value, t);
      }
      break;
    case INT_HEX:
      if (plain && t.size() <= 9) {
        uint32_t v = 0;
        for (size_t i = 0; i + 1 < t.size(); ++i) {
          char c = t[i];
          v = (v << 4) | uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        value = int32_t(v);
      } else {
        convert_hex(cx, &value, t);
      }
      break;
    case INT_OCT: parse_octal(cx, &value, t); break;
    case INT_BIN: value = binary_constant_value(cx, t); break;
    case INT_PCT_HEX: convert_hex(cx, &value, t.substr(1)); break;
    case INT_APOSTROPHE: value = '\''; break;
  }
  cx.token = T_INTEGER;
  set_value_const(cx, value);
}

void string_action(AsmContext& cx, std::string_view t) {
  TokenValue& v = cx.token_value;
  if (t[0] == '\'') {
    if (t.size() == 3) {
      cx.token = T_INTEGER;
      set_value_expr(cx, char_constant(t.substr(1, 1)));
      return;
    }
    cx.token = T_STRING_CONST;
    clear_value_expr(cx);
    cx.token_text_view = {};
    v.text.assign(t.substr(1, t.size() - 2));
    return;
  }
  cx.token = T_STRING_CONST;
  clear_value_expr(cx);
  cx.token_text_view = {};
  if (t.size() < 2 || t.back() != '"') {
    asm_error(cx, 17, "Unterminated Quoted String");
    v.text.assign(t);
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

// The pre-processor's token code of a lexeme.
int preprocess_code(const Lexeme& lx) {
  switch (lx.cls) {
    case LX_BLANK: return T_BLANK;
    case LX_COMMENT: return T_COMMENT_TEXT;
    case LX_CR: return T_END_OF_STATEMENT;
    case LX_STRING: return T_STRING_CONST;
    case LX_IDENT:
    case LX_REGISTER: return T_IDENTIFIER;
    case LX_OPERATOR: return lx.code;
    case LX_INTEGER: return T_INTEGER;
    case LX_FLOAT: return T_FLOAT;
    default: return -1;
  }
}

}  // namespace

namespace {

LiteralAt literal_of(const Lexeme& lx, const char* p) {
  LiteralAt at;
  if (lx.len > 1) at.len = lx.len;
  if (lx.cls != LX_INTEGER) return at;
  at.kind = LiteralAt::kOther;
  const std::string_view t(p, lx.len);
  if (t.size() > 9 || t.find('_') != std::string_view::npos || (lx.code != INT_DEC && lx.code != INT_HEX)) return at;
  // As integer_action converts them.
  uint32_t v = 0;
  if (lx.code == INT_DEC) {
    for (char c : t) {
      if (c < '0' || c > '9') break;
      v = v * 10 + uint32_t(c - '0');
    }
  } else {
    for (size_t i = 0; i + 1 < t.size(); ++i) {
      char c = t[i];
      v = (v << 4) | uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
  }
  at.kind = LiteralAt::kPlain;
  at.value = int32_t(v);
  return at;
}

}  // namespace

LiteralAt integer_literal_at(const AsmContext& cx, size_t pos) {
  const char* p = cx.line.c_str() + pos;
  // The two usual forms the lexer reads at once: digits followed by neither
  // a name's character nor "." (decimal, lex_number's own first test), and
  // a digit with hexadecimal digits and "H" followed by neither (hexadecimal:
  // the longest integer there, and no floating constant holds an "H").
  // Both values are worked out as the digits are read (used only where the
  // digits are few enough for them to be exact).
  if (is_digit(p[0])) {
    uint32_t decimal = 0, hex = 0;
    size_t d = 0;
    do {
      const uint32_t digit = uint32_t(p[d] - '0');
      decimal = decimal * 10 + digit;
      hex = (hex << 4) | digit;
      ++d;
    } while (is_digit(p[d]));
    if (!is_ident_char(p[d]) && p[d] != '.') {
      LiteralAt at;
      at.len = d;
      at.kind = LiteralAt::kOther;
      if (d > 9) return at;
      at.kind = LiteralAt::kPlain;
      at.value = int32_t(decimal);
      return at;
    }
    size_t h = d;
    for (; is_hex(p[h]); ++h) hex = (hex << 4) | uint32_t(p[h] <= '9' ? p[h] - '0' : (p[h] | 0x20) - 'a' + 10);
    if ((p[h] == 'H' || p[h] == 'h') && !is_ident_char(p[h + 1]) && p[h + 1] != '.') {
      LiteralAt at;
      at.len = h + 1;
      at.kind = LiteralAt::kOther;
      if (at.len > 9) return at;
      at.kind = LiteralAt::kPlain;
      at.value = int32_t(hex);
      return at;
    }
  }
  uint64_t hash;
  return literal_of(lex(cx.hex_identifiers, p, &hash), p);
}

size_t token_at(const AsmContext& cx, size_t pos, LiteralAt* integer) {
  const char* p = cx.line.c_str() + pos;
  uint64_t hash;
  const Lexeme lx = lex(cx.hex_identifiers, p, &hash);
  *integer = literal_of(lx, p);
  if (lx.cls == LX_END) return 0;
  return lx.len ? lx.len : 1;
}

PlainName plain_name_at(AsmContext& cx, size_t pos, bool add, bool with_scopes) {
  const char* p = cx.line.c_str() + pos;
  uint64_t hash;
  const Lexeme lx = lex(cx.hex_identifiers, p, &hash);
  PlainName out;
  out.len = lx.len ? lx.len : 1;
  if (lx.cls != LX_IDENT || cx.settings.igcase) return out;
  const std::string_view name(p, lx.len);
  // $$, $F and $B name numbered local labels; a hexadecimal number with its
  // suffix is a number; a name before a colon is a label being defined.
  if ((name.size() == 2 && name[0] == '$') || (cx.hex_identifiers && is_hex_with_suffix(name)) || p[lx.len] == ':')
    return out;
  // A keyword in any letter case may be taken as one where the parser
  // accepts it.
  if (may_be_keyword(cx, hash)) return out;
  SymbolEntry* head = cx.by_name.find(name, hash);
  if (sym_in_chain(head, SYM_KEYWORD)) return out;
  if (!with_scopes) {
    // What the identifier's classification gives with no WITH scope open,
    // read straight off the entries: a floating-constant name is no
    // identifier; the name's first entry of another kind (those the
    // scanner passes over aside) is its symbol. A name without one and
    // with a lower-case letter may name a space or segment in upper case,
    // which the classification below looks for.
    SymbolEntry* symbol = nullptr;
    bool floating = false;
    for (SymbolEntry* e = head; e; e = e->same_name) {
      switch (e->kind) {
        case SYM_FLOAT: floating = true; break;
        case SYM_FRAME:
        case SYM_RETIRED_LABEL:
        case SYM_RETIRED_EQU:
        case 13:
        case 14: break;
        default:
          if (!symbol) symbol = e;
          break;
      }
    }
    if (floating) return out;
    bool lower = false;
    if (!symbol)
      for (char c : name) lower |= c >= 'a' && c <= 'z';
    if (!lower) {
      out.unknown = !symbol && !add;
      if (!symbol && add) symbol = sym_add(cx, name, SYM_UNDEFINED);
      out.identifier = true;
      out.entry = symbol;
      return out;
    }
  }
  // The identifier's own classification, with the scanner's state kept.
  TokenValue& v = cx.token_value;
  const int32_t token = cx.token;
  const size_t scan = cx.scan_pos, start = cx.token_start;
  const std::string_view view = cx.token_text_view;
  ExprRef expr = std::move(v.expr);
  SymbolEntry* symbol = v.symbol;
  const int32_t number = v.number;
  std::vector<AsmPackAction> pack;
  pack.swap(v.pack);
  cx.token_start = pos;
  cx.scan_pos = pos + lx.len;
  AsmContext::NameNote looked_up;  // the entries found above
  looked_up.has_entry = true;
  looked_up.entry = head;
  looked_up.generation = cx.by_name.generation();
  identifier_action(cx, name, hash, &looked_up, true, add);
  if (cx.token == T_IDENTIFIER) {
    out.identifier = true;
    out.entry = v.symbol;
  }
  cx.token = token;
  cx.scan_pos = scan;
  cx.token_start = start;
  cx.token_text_view = view;
  v.expr = std::move(expr);
  v.symbol = symbol;
  v.number = number;
  v.pack.swap(pack);
  return out;
}

void reset_scanner(AsmContext& cx) {
  cx.scan_pos = 0;
  cx.token_start = 0;
  cx.pushed_count = 0;
  cx.token = 0;
}

void push_back_token(AsmContext& cx, int32_t code, const TokenValue* value) {
  if (cx.pushed_count == 2) return;
  // The store shifts down as tokens are served: the newest push is served first.
  if (cx.pushed_count == 1) cx.pushed[1] = std::move(cx.pushed[0]);
  cx.pushed[0].code = code;
  cx.pushed[0].has_value = value != nullptr;
  if (value == &cx.token_value) take_token_text(cx);
  if (value) cx.pushed[0].value = *value;
  ++cx.pushed_count;
}

namespace {

// The pre-scan's note of the name at p, if it is for this name: the same
// text, read to the same end, under the same hexadecimal rule. A name's
// lexeme depends on nothing else when it was noted (see note_name).
inline const AsmContext::NameNote* noted_name(const AsmContext& cx, const char* p) {
  const AsmContext::NameNote& n = cx.name_note;
  if (n.len == 0 || p[0] != n.text[0] || n.hex_identifiers != cx.hex_identifiers) return nullptr;
  size_t k = 1;
  while (k < n.len && p[k] == n.text[k]) ++k;  // stops at the line's NUL at the latest
  if (k < n.len || is_ident_char(p[k]) || p[k] == '\'') return nullptr;
  return &n;
}

// Notes a name the pre-scan read at p. Only a name starting with a letter,
// "_" or "?" that is a name, register or operator word, and does not start
// with "E" (an exponent may follow it), keeps its lexeme wherever its text
// recurs with a blank or punctuation behind it.
void note_name(AsmContext& cx, const char* p, const Lexeme& lx, uint64_t hash) {
  AsmContext::NameNote& n = cx.name_note;
  n.len = 0;
  if (lx.len >= sizeof n.text || kLeads.lead[static_cast<unsigned char>(p[0])] != LEAD_NAME) return;
  if (p[0] == 'E' || p[0] == 'e' || p[lx.len] == '\'') return;
  if (lx.cls != LX_IDENT && lx.cls != LX_REGISTER && lx.cls != LX_OPERATOR) return;
  for (size_t i = 0; i < lx.len; ++i) n.text[i] = p[i];
  n.len = uint8_t(lx.len);
  n.hex_identifiers = cx.hex_identifiers;
  n.has_entry = false;
  n.cls = lx.cls;
  n.code = lx.code;
  n.hash = hash;
}

}  // namespace

void take_token_text(AsmContext& cx) {
  if (!cx.token_text_view.data()) return;
  cx.token_value.text.assign(cx.token_text_view);
  cx.token_text_view = {};
}

namespace {

// Serves the newest pushed-back token.
[[gnu::noinline]] void serve_pushed(AsmContext& cx) {
  AsmContext::PushedToken& t = cx.pushed[0];
  cx.token = t.code;
  if (t.has_value) {
    cx.token_value = std::move(t.value);  // the slot is spent
    cx.token_text_view = {};
  }
  if (cx.pushed_count == 2) cx.pushed[0] = std::move(cx.pushed[1]);
  --cx.pushed_count;
}

// Reads the next token of `line` from p on.
template <bool kView>
[[gnu::noinline]] void scan_at(AsmContext& cx, const char* line, const char* p) {
  for (;;) {
    // Blanks and the comment only separate tokens: they are passed over.
    while (is_blank(*p)) ++p;
    uint64_t hash;
    const AsmContext::NameNote* note = noted_name(cx, p);
    const Lexeme lx = note ? Lexeme{LexClass(note->cls), note->len, note->code} : lex(cx.hex_identifiers, p, &hash);
    if (note) hash = note->hash;
    cx.token_start = size_t(p - line);
    cx.scan_pos = cx.token_start + lx.len;
    switch (lx.cls) {
      case LX_END: cx.token = T_END_OF_INPUT; return;
      case LX_NONE:
        cx.scan_pos = cx.token_start;
        asm_error(cx, 19, "Unrecognized input symbol");
        cx.scan_pos = cx.token_start + 1;
        line = cx.line.c_str();
        p = line + cx.scan_pos;
        continue;
      case LX_BLANK:
      case LX_COMMENT: p += lx.len; continue;
      case LX_CR: cx.token = T_END_OF_STATEMENT; return;
      case LX_REGISTER: {
        cx.token = lx.code;
        if (lx.code == T_REG_AF_ALT) return;
        const RegisterInfo* r = kRegistersByCode.by_code[lx.code];
        set_value_const(cx, r->number);
        cx.token_value.number = r->number;
        set_token_text(cx, r->name, kView);
        if (cx.settings.metrics) count_metric(cx, 0, std::string(r->name));
        return;
      }
      case LX_OPERATOR:
        cx.token = lx.code;
        // "$", "#" and the word operators make more of a line than its text.
        if (lx.code == T_DOLLAR || lx.code == T_HASH || lx.code == T_BACKSLASH || !kLeads.punctuation_only[*p & 0xFF])
          cx.line_plain = false;
        return;
      case LX_INTEGER: integer_action(cx, lx.code, std::string_view(p, lx.len)); return;
      case LX_FLOAT: {
        cx.line_plain = false;
        SoftFloat f;
        convert_float(cx, &f, std::string_view(p, lx.len));
        cx.token = T_FLOAT;
        set_value_expr(cx, make_float(f));
        return;
      }
      case LX_STRING:
        cx.line_plain = false;
        string_action(cx, std::string_view(p, lx.len));
        return;
      case LX_IDENT:
        if (cx.literal_stand_ins && stand_in_name_action(cx, *cx.literal_stand_ins)) return;
        if (noted_keyword_action(cx, std::string_view(p, lx.len), note, kView)) return;
        identifier_action(cx, std::string_view(p, lx.len), hash, note, kView);
        if ((!cx.token_value.symbol || cx.token_value.symbol->kind != SYM_KEYWORD) &&
            !(cx.literal_stand_ins && marked_name(cx)))
          cx.line_plain = false;
        return;
      default: return;
    }
  }
}

}  // namespace

void scan_token(AsmContext& cx) {
  if (cx.pushed_count > 0) {
    serve_pushed(cx);
    return;
  }
  const char* line = cx.line.c_str();
  scan_at<false>(cx, line, line + cx.scan_pos);
}

// Punctuation, the line's end and a comment before it need nothing past
// their first character: the parser's scan reads them here, in a frame far
// smaller than the full scan's, and leaves every other token to it. (No
// name note can match here: a noted name starts with a name's character.)
void scan_token_viewing(AsmContext& cx) {
  if (cx.pushed_count == 0) {
    const char* line = cx.line.c_str();
    const char* p = line + cx.scan_pos;
    for (;;) {
      while (is_blank(*p)) ++p;
      const unsigned char c = static_cast<unsigned char>(*p);
      const size_t start = size_t(p - line);
      switch (kLeads.lead[c]) {
        case LEAD_PUNCTUATION:
          cx.token_start = start;
          cx.scan_pos = start + 1;
          cx.token = kLeads.punctuation[c];
          if (cx.token == T_HASH || cx.token == T_BACKSLASH) cx.line_plain = false;
          return;
        case LEAD_CR:
          cx.token_start = start;
          cx.scan_pos = start + 1;
          cx.token = T_END_OF_STATEMENT;
          return;
        case LEAD_END:
          cx.token_start = start;
          cx.scan_pos = start;
          cx.token = T_END_OF_INPUT;
          return;
        case LEAD_COMMENT: {
          size_t j = 1;
          while (p[j] && p[j] != '\r') ++j;
          p += j;
          continue;
        }
        default: scan_at<true>(cx, line, p); return;
      }
    }
  }
  serve_pushed(cx);
}

// Compares the line's first 4095 characters (in upper case under IGCASE)
// with the name, in place.
bool line_starts_with_label(AsmContext& cx, std::string_view name, bool anywhere) {
  const std::string_view line = std::string_view(cx.line).substr(0, 4095);
  const bool fold = cx.settings.igcase;
  auto at = [&](size_t i) { return fold ? upper_ascii(line[i]) : line[i]; };
  auto matches = [&](size_t pos, std::string_view text) {
    if (pos + text.size() > line.size()) return false;
    for (size_t k = 0; k < text.size(); ++k)
      if (at(pos + k) != text[k]) return false;
    return true;
  };
  auto white_or_semicolon = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';'; };
  if (matches(0, name) && name.size() < line.size() && white_or_semicolon(at(name.size()))) return true;
  if (name.substr(0, 2) == "$$" && matches(0, "$$") && line.size() > 2 && white_or_semicolon(at(2))) return true;
  if (anywhere) {
    for (size_t pos = 0; pos + name.size() <= line.size(); ++pos) {
      if (!matches(pos, name)) continue;
      size_t j = pos + name.size();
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
  const char* p = cx.line.c_str() + cx.scan_pos;
  uint64_t hash;
  const Lexeme lx = lex(cx.hex_identifiers, p, &hash);
  if (lx.cls == LX_END) {
    if (text) text->clear();
    return T_END_OF_INPUT;
  }
  size_t len = lx.cls == LX_NONE ? 1 : lx.len;
  if (text) text->assign(p, len);
  cx.scan_pos += len;
  return preprocess_code(lx);
}

int first_keyword(AsmContext& cx, std::string_view* text) {
  // Blanks and colons are passed over without copying them out.
  const char* const line = cx.line.c_str();
  const char* p = line + cx.scan_pos;
  uint64_t hash;
  Lexeme lx;
  size_t len;
  int code;
  for (;;) {
    while (is_blank(*p)) ++p;
    lx = lex(cx.hex_identifiers, p, &hash);
    cx.token_start = size_t(p - line);
    if (lx.cls == LX_END) {
      cx.scan_pos = cx.token_start;
      *text = std::string_view();
      return T_END_OF_INPUT;
    }
    len = lx.cls == LX_NONE ? 1 : lx.len;
    cx.scan_pos = cx.token_start + len;
    code = preprocess_code(lx);
    if (code != T_BLANK && code != T_COLON) break;
    p += len;
  }
  const std::string_view name(p, len);
  *text = name;
  if (code != T_IDENTIFIER) return code;
  if (lx.cls == LX_REGISTER && lx.code == T_REG_AF_ALT) hash = NameIndex::hash_of(name);  // "AF'"
  note_name(cx, p, lx, hash);
  // Under IGCASE the keywords are stored in upper case.
  SymbolEntry* k = nullptr;
  if (may_be_keyword(cx, hash)) {
    if (!cx.settings.igcase) {
      SymbolEntry* head = cx.by_name.find(name, hash);
      if (cx.name_note.len) {
        cx.name_note.has_entry = true;
        cx.name_note.entry = head;
        cx.name_note.generation = cx.by_name.generation();
      }
      k = sym_in_chain(head, SYM_KEYWORD);
    } else {
      k = sym_in_chain(entries_in_case(cx, name, hash, true), SYM_KEYWORD);
    }
  }
  if (!k && name.size() > 1 && name[0] == '.') {
    const std::string_view rest = name.substr(1);
    const uint64_t h = NameIndex::hash_of(rest);
    if (may_be_keyword(cx, h))
      k = sym_in_chain(cx.settings.igcase ? entries_in_case(cx, rest, h, true) : cx.by_name.find(rest, h), SYM_KEYWORD);
  }
  if (!k) return code;
  bool conditional = (k->token >= T_PRE_ELIF && k->token <= T_PRE_ENDIF) ||
                     (k->token >= T_PRE_IF && k->token <= T_PRE_IFNMA) || k->token == T_PRE_IFDIFF ||
                     k->token == T_PRE_IFZ || k->token == T_PRE_IFNDIFF;
  if (!conditional && name[0] != '.' && cx.line[cx.scan_pos] == ':') return code;
  return k->token;
}

int first_keyword(AsmContext& cx, std::string* text) {
  std::string_view view;
  int code = first_keyword(cx, &view);
  if (text) text->assign(view);
  return code;
}
