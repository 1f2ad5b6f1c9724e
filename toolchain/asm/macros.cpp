// Macros and the line-level pre-processor: the dispatch of every logical
// line, macro definition (MACRO ... ENDMACRO), calls with their argument
// lists, expansion into queued lines (parameters, unique local labels,
// concatenation), MACEXIT, the equate forms read at line level and the
// macro settings.
//
// Layer: statements (README.md).
#include "macros.h"

#include <algorithm>
#include <cstring>

#include "asm_tokens.h"
#include "conditional.h"
#include "directive_state.h"
#include "messages.h"
#include "parser.h"
#include "record_list.h"
#include "scanner.h"
#include "segments.h"
#include "source.h"
#include "structs.h"
#include "symbols.h"
#include "warnstack.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool line_end(char c) { return c == '\r' || c == '\n' || c == '\0'; }
bool ident_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' || c == '$' || c == '?';
}
bool ident_char(char c) { return ident_start(c) || (c >= '0' && c <= '9') || c == '#'; }
bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool same_text_nocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

MacroDefinition& definition(SymbolEntry* macro) { return *static_cast<MacroDefinition*>(macro->macro); }

size_t skip_blanks(const std::string& s, size_t p) {
  while (p < s.size() && blank(s[p])) ++p;
  return p;
}

// The keyword token of a name, as the line-level dispatch recognises it.
int keyword_of(AsmContext& cx, const std::string& text) {
  std::string name = cx.settings.igcase ? fold_upper(cx, text) : text;
  SymbolEntry* k = sym_lookup(cx, name, SYM_KEYWORD);
  if (!k && name.size() > 1 && name[0] == '.') k = sym_lookup(cx, std::string_view(name).substr(1), SYM_KEYWORD);
  return k ? k->token : T_IDENTIFIER;
}

// Finishes the current expansion line (listing record) and forgets it.
void drop_current_macro_line(AsmContext& cx) {
  if (!cx.current_macro_line) return;
  finish_macro_line(cx);
  cx.current_macro_line.reset();
}

bool only_blanks(const std::string& s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// Scans the current line for an ENDMACRO token; *after gets the first
// significant token behind it (empty when none).
bool holds_endmacro(AsmContext& cx, std::string* after) {
  cx.scan_pos = 0;
  cx.pushed_count = 0;
  std::string text;
  for (;;) {
    int code = preprocess_token(cx, &text);
    if (code == T_END_OF_INPUT || code == T_END_OF_STATEMENT) return false;
    if (code == T_IDENTIFIER && keyword_of(cx, text) == T_PRE_ENDMACRO) {
      after->clear();
      for (;;) {
        int c = preprocess_token(cx, &text);
        if (c == T_BLANK) continue;
        if (c == T_IDENTIFIER) *after = text;
        break;
      }
      return true;
    }
  }
}

// Reads and drops lines up to the first whose first token (after an
// optional leading name) is ENDMACRO: the body of a refused redefinition.
void skip_macro_body(AsmContext& cx) {
  for (;;) {
    drop_current_macro_line(cx);
    if (!read_source_line(cx)) {
      --cx.line_number;
      asm_error(cx, 25, "End of file found within macro definition");
      ++cx.line_number;
      return;
    }
    cx.scan_pos = 0;
    cx.pushed_count = 0;
    std::string text;
    int code = first_keyword(cx, &text);
    if (code == T_IDENTIFIER) code = first_keyword(cx, &text);
    if (code == T_PRE_ENDMACRO) return;
  }
}

std::string operand_text(AsmContext& cx, size_t from, const char* stops) {
  size_t p = skip_blanks(cx.line, from);
  size_t e = p;
  while (e < cx.line.size() && !std::strchr(stops, cx.line[e])) ++e;
  return cx.line.substr(p, e - p);
}

// Parameter references inside a quoted string: |name| or |name followed by
// a blank.
std::string substitute_in_string(AsmContext& cx, const std::string& s, const MacroDefinition& d) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '|') {
      out += s[i++];
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && s[j] != '|' && s[j] != ' ' && ident_char(s[j])) ++j;
    std::string name = s.substr(i + 1, j - i - 1);
    if (name.empty()) {
      i = j;  // a bar with no name behind it goes
      continue;
    }
    const MacroParameter* match = nullptr;
    for (const auto& p : d.parameters)
      if (cx.settings.igcase ? same_text_nocase(p.name, name) : p.name == name) match = &p;
    if (match) out += match->given ? match->argument : "";
    else out += name;
    i = j;
    if (i < s.size() && s[i] == '|') ++i;
  }
  return out;
}

// One body line with the call's arguments, local labels and concatenation.
std::string expand_line(AsmContext& cx, const std::string& body, const MacroDefinition& d, const std::string& suffix) {
  cx.line = body;
  cx.scan_pos = 0;
  cx.pushed_count = 0;
  std::string out, text;
  for (;;) {
    size_t start = cx.scan_pos;
    int code = preprocess_token(cx, &text);
    if (code == T_END_OF_INPUT) break;
    if (code == T_END_OF_STATEMENT) {
      out += cx.line.substr(start);
      break;
    }
    if (code == T_IDENTIFIER) {
      if (is_local_label_name(cx, text) && !sym_lookup(cx, text, SYM_UNDEFINED)) {
        std::string name = text;
        if (name[0] == cx.local_label_char) {
          out += suffix;
          name.erase(0, 1);
        }
        if (!name.empty() && name.back() == '?') {
          name.pop_back();
          name += suffix;
        }
        out += name;
        continue;
      }
      std::string key = cx.settings.igcase ? fold_upper(cx, text) : text;
      const MacroParameter* match = nullptr;
      for (const auto& p : d.parameters)
        if (p.name == key) match = &p;
      if (match) out += match->given ? match->argument : "";
      else out += text;
      continue;
    }
    if (code == T_STRING_CONST) {
      out += substitute_in_string(cx, text, d);
      continue;
    }
    if (code == T_BACKSLASH || text == "\\") continue;
    if (code == T_AMP) {
      char after = cx.scan_pos < cx.line.size() ? cx.line[cx.scan_pos] : '\0';
      char before = start > 0 ? cx.line[start - 1] : '\0';
      bool joins = letter(after) || after == '_' || letter(before) || (before >= '0' && before <= '9') || before == '_';
      if (joins) continue;
    }
    out += text;
  }
  return out;
}

// EQU, SET/VAR and GREGISTER: `name` is defined from the rest of the line.
void line_equate(AsmContext& cx, const std::string& name, int code) {
  SymbolEntry named;  // carries the name only; the symbol code looks it up
  named.name = name;
  if (code == T_PRE_GREGISTER) {
    cx.pushed_count = 0;
    PreprocessorValue v = parse_preprocessor_value(cx, false);
    define_greg(cx, &named, v);
    return;
  }
  cx.pushed_count = 0;
  PreprocessorValue v = parse_preprocessor_value(cx, true);
  define_equate(cx, &named, code == T_PRE_VAR, v);
}

bool valid_identifier(const std::string& name) {
  if (name.empty() || !ident_start(name[0])) return false;
  return std::all_of(name.begin(), name.end(), ident_char);
}

// .EVAL expression, name
bool eval_directive(AsmContext& cx) {
  size_t comma = cx.line.rfind(',');
  if (comma == std::string::npos || comma < cx.scan_pos) return false;
  std::string name = operand_text(cx, comma + 1, " \t\r\n");
  std::string saved = cx.line;
  cx.line = cx.line.substr(0, comma) + "\r\n";
  cx.pushed_count = 0;
  PreprocessorValue v = parse_preprocessor_value(cx, true);
  cx.line = saved;
  SymbolEntry named;
  named.name = name;
  define_equate(cx, &named, true, v);
  return true;
}

// .ASG text, name: the name becomes a string equate standing for the text.
bool asg_directive(AsmContext& cx) {
  size_t p = skip_blanks(cx.line, cx.scan_pos);
  size_t comma = cx.line.find(',', p);
  if (comma == std::string::npos) return false;
  std::string text = cx.line.substr(p, comma - p);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  size_t n = skip_blanks(cx.line, comma + 1);
  size_t e = n;
  while (e < cx.line.size() && !std::strchr(" \t\r\n", cx.line[e])) ++e;
  std::string name = cx.line.substr(n, e - n);
  if (sym_lookup(cx, name, SYM_STRING_EQU)) {
    asm_error(cx, 0, "Symbol \"%s\" already defined", name.c_str());
    return true;
  }
  if (SymbolEntry* s = sym_add(cx, name, SYM_STRING_EQU)) {
    s->text = text;
    cx.string_equates = true;
  }
  return true;
}

// INCLUDE, TITLE, SUBTITLE and COMMENT written without quotes.
bool source_directive(AsmContext& cx, int code) {
  size_t p = skip_blanks(cx.line, cx.scan_pos);
  switch (code) {
    case T_D_INCLUDE: {
      if (cx.line[p] == '"' || cx.line[p] == '\'') return false;
      include_directive(cx, operand_text(cx, p, "\r\n; \t"));
      return true;
    }
    case T_D_TITLE:
    case T_D_SUBTITLE: {
      if (cx.line[p] == '"' || cx.line[p] == '\'') return false;
      title_directive(cx, operand_text(cx, p, "\r\n;"), code == T_D_SUBTITLE);
      return true;
    }
    case T_D_COMMENT: comment_directive(cx, cx.scan_pos); return true;
    default: return false;
  }
}

// The quick test of a line's first words. Character kinds: a word's first
// character as the test takes it (a letter or "_"), the characters of a name
// as the scanner reads it, what the pre-processor passes over between the
// first words (blanks and colons), and what may follow a first word that is
// a token of its own.
enum : uint8_t { Q_LEAD = 1, Q_NAME = 2, Q_SKIP = 4, Q_AFTER = 8, Q_PLAIN = 16 };
struct QuickChars {
  uint8_t kind[256] = {};
  uint8_t initial[256] = {};  // of a word's first character: A to Z 0 to 25, "_" 26
  QuickChars() {
    for (int c = 0; c < 128; ++c) {
      const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (alpha) initial[c] = uint8_t((c | 0x20) - 'a');
      if (c == '_') initial[c] = 26;
      if (alpha || c == '_') kind[c] |= Q_LEAD;
      if (alpha || c == '_' || (c >= '0' && c <= '9') || c == '.' || c == '$' || c == '?' || c == '#')
        kind[c] |= Q_NAME;
      if (c == ' ' || c == '\t' || c == '\n' || c == ':') kind[c] |= Q_SKIP | Q_AFTER;
      if (c == ';' || c == '\r' || c == '\0') kind[c] |= Q_AFTER;
      // No name starts here: a second word starting so is no keyword.
      if (!alpha && c != '_' && c != '.' && c != '$' && c != '?' && c != ' ' && c != '\t' && c != '\n' && c != ':')
        kind[c] |= Q_PLAIN;
    }
  }
};
const QuickChars kQuick;
inline bool quick(char c, uint8_t k) { return kQuick.kind[static_cast<unsigned char>(c)] & k; }

// The pre-processor acts on a line whose first word, or whose word after a
// leading name, is one of these (or a macro's name).
bool line_level_token(int code) {
  switch (code) {
    case T_PRE_ENDMACRO:
    case T_PRE_MACEXIT:
    case T_PRE_EVAL:
    case T_PRE_ASG:
    case T_PRE_SBLOCK:
    case T_D_INCLUDE:
    case T_D_TITLE:
    case T_D_SUBTITLE:
    case T_D_COMMENT:
    case T_D_MACDELIM:
    case T_PRE_EQU:
    case T_PRE_VAR:
    case T_PRE_GREGISTER:
    case T_PRE_MACRO: return true;
    default: return is_conditional_token(code);
  }
}

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// A word of up to 16 characters, in upper case, packed into two words.
DirectiveState::PackedWord pack_upper(const char* w, size_t n) {
  DirectiveState::PackedWord k;
  for (size_t j = 0; j < n && j < 8; ++j) k.low |= uint64_t(uint8_t(upper_ascii(w[j]))) << (8 * j);
  for (size_t j = 8; j < n; ++j) k.high |= uint64_t(uint8_t(upper_ascii(w[j]))) << (8 * (j - 8));
  return k;
}

size_t packed_home(const DirectiveState::PackedWord& k, size_t mask) {
  return size_t(((k.low ^ (k.high * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull) >> 40) & mask;
}

void put_packed(std::vector<DirectiveState::PackedWord>& table, const DirectiveState::PackedWord& k) {
  const size_t mask = table.size() - 1;
  size_t i = packed_home(k, mask);
  for (; table[i].low; i = (i + 1) & mask)
    if (table[i].low == k.low && table[i].high == k.high) return;
  table[i] = k;
}

// The second character of a word of `n` in the numbering of initials (27:
// none), for the filter in front of the line keywords' table.
inline uint32_t second_class(const char* w, size_t n) {
  return n >= 2 ? kQuick.initial[static_cast<unsigned char>(w[1])] : 27;
}

void add_line_keyword(DirectiveState& st, const std::string& text) {
  if (!quick(text[0], Q_LEAD)) return;  // no word the quick test takes starts so
  const uint8_t initial = kQuick.initial[static_cast<unsigned char>(text[0])];
  st.line_keyword_lengths[initial] |= uint32_t{1} << std::min<size_t>(text.size(), 31);
  st.line_keyword_seconds[initial] |= uint32_t{1} << second_class(text.data(), text.size());
  if (text.size() > 16) {
    std::string upper = text;
    for (char& c : upper) c = upper_ascii(c);
    st.long_line_keywords.push_back(upper);
    return;
  }
  if (st.line_keywords.empty()) st.line_keywords.resize(512);
  if (2 * (st.line_keyword_count + 1) > st.line_keywords.size()) {
    std::vector<DirectiveState::PackedWord> larger(2 * st.line_keywords.size());
    for (const auto& k : st.line_keywords)
      if (k.low) put_packed(larger, k);
    st.line_keywords.swap(larger);
  }
  ++st.line_keyword_count;  // at most one too many, for a spelling already there
  put_packed(st.line_keywords, pack_upper(text.data(), text.size()));
}

[[gnu::noinline]] void gather_line_keywords(AsmContext& cx, DirectiveState& st) {
  for (SymbolEntry* head : cx.buckets)
    for (SymbolEntry* s = head; s; s = s->next)
      if (!s->name.empty() && ((s->kind == SYM_KEYWORD && line_level_token(s->token)) || s->kind == SYM_MACRO))
        add_line_keyword(st, s->name);
  add_line_keyword(st, "SET");  // the equate after a name, whatever the keyword SET stands for
  st.line_keywords_ready = true;
}

// Whether the word (starting with a letter or "_", no NUL in it), taken in
// upper case, is a spelling gathered above; the initial and the length
// were looked at.
[[gnu::noinline]] bool line_keyword_in_table(const DirectiveState& st, const char* w, size_t n) {
  if (n > 16) {
    for (const std::string& k : st.long_line_keywords) {
      if (k.size() != n) continue;
      size_t j = 0;
      while (j < n && k[j] == upper_ascii(w[j])) ++j;
      if (j == n) return true;
    }
    return false;
  }
  const DirectiveState::PackedWord k = pack_upper(w, n);
  const size_t mask = st.line_keywords.size() - 1;
  for (size_t i = packed_home(k, mask); st.line_keywords[i].low; i = (i + 1) & mask)
    if (st.line_keywords[i].low == k.low && st.line_keywords[i].high == k.high) return true;
  return false;
}

inline bool may_be_line_keyword(const DirectiveState& st, const char* w, size_t n) {
  const uint8_t initial = kQuick.initial[static_cast<unsigned char>(w[0])];
  return ((st.line_keyword_lengths[initial] >> (n < 31 ? n : 31)) & 1) &&
         ((st.line_keyword_seconds[initial] >> second_class(w, n)) & 1) && line_keyword_in_table(st, w, n);
}

// Whether the line is surely one the pre-processor leaves to the parser,
// told from its first words alone: a line is acted on only for one of the
// words gathered above (a keyword or a macro's name), either first or
// behind a leading name. Here the first word is a name read to its end, and
// what follows it (passing blanks and colons) a name of neither spelling or
// no name at all. Anything less plain takes the full look-up.
[[gnu::always_inline]] inline bool plain_line(const char* p, const DirectiveState& st) {
  while (quick(*p, Q_SKIP)) ++p;
  if (*p == ';' || *p == '\r' || *p == '\0') return true;  // a comment or nothing
  if (!quick(*p, Q_LEAD)) return false;
  const char* w = p;
  while (quick(*p, Q_NAME)) ++p;
  // A name behind which the scanner reads no longer token ("AF'", "E+1").
  if (!quick(*p, Q_AFTER) || may_be_line_keyword(st, w, size_t(p - w))) return false;
  while (quick(*p, Q_SKIP)) ++p;
  if (quick(*p, Q_PLAIN)) return true;
  if (!quick(*p, Q_LEAD)) return false;
  w = p;
  while (quick(*p, Q_NAME)) ++p;
  return !may_be_line_keyword(st, w, size_t(p - w));
}

bool ends_expansion(AsmContext& cx) {
  DirectiveState& st = directive_state(cx);
  if (st.macro_depth > 0) --st.macro_depth;
  else asm_error(cx, 30, "Unexpected ENDMACRO directive");
  return true;
}

}  // namespace

void define_name_as_label(AsmContext& cx, const std::string& name) {
  if (!valid_identifier(name)) {
    asm_error(cx, 1, "Syntax Error");
    return;
  }
  SymbolEntry* s = sym_lookup(cx, name, SYM_UNDEFINED);
  if (!s) s = sym_add(cx, name, SYM_UNDEFINED);
  if (!s) return;
  s = struct_field_label(cx, s);
  define_label_entry(cx, s, SCOPE_LOCAL);
}

namespace {

// The line's dispatch by its first keyword (and the one after a leading name).
[[gnu::noinline]] bool preprocess_by_keyword(AsmContext& cx, DirectiveState& st) {
  cx.scan_pos = 0;
  cx.pushed_count = 0;
  // The first token's text, in the line; copied out only for a macro call
  // or a labelled line, which may change the line.
  std::string_view first;
  int code = first_keyword(cx, &first);
  const size_t after_first = cx.scan_pos;
  const bool name_like = !first.empty() && ident_start(first[0]);
  if (cx.settings.macfirst && name_like && !st.macros.empty() && try_macro_call(cx, std::string(first))) return true;
  cx.scan_pos = after_first;
  if (is_conditional_token(code) && code != T_PRE_IFZ) return conditional_directive(cx, code);
  switch (code) {
    case T_PRE_ENDMACRO: return ends_expansion(cx);
    case T_PRE_MACEXIT: macro_exit(cx); return true;
    case T_PRE_EVAL: return eval_directive(cx);
    case T_PRE_ASG: return asg_directive(cx);
    case T_PRE_SBLOCK: return true;
    case T_D_INCLUDE:
    case T_D_TITLE:
    case T_D_SUBTITLE:
    case T_D_COMMENT: return source_directive(cx, code);
    case T_D_MACDELIM: {
      size_t p = skip_blanks(cx.line, cx.scan_pos);
      if (cx.line[p] == '\'') return false;
      set_macro_delimiters(cx, cx.line[p]);
      return true;
    }
    case T_IDENTIFIER: {
      const std::string text(first);
      if (!cx.settings.macfirst && try_macro_call(cx, text)) return true;
      cx.scan_pos = after_first;
      return labelled_line(cx, text);
    }
    default: return false;
  }
}

}  // namespace

bool preprocess_line(AsmContext& cx) {
  DirectiveState& st = directive_state(cx);
  warning_line_start(cx, st);
  if (st.line_keywords_ready && plain_line(cx.line.c_str(), st)) return false;
  if (!st.line_keywords_ready && cx.keywords_installed) gather_line_keywords(cx, st);
  return preprocess_by_keyword(cx, st);
}

bool labelled_line(AsmContext& cx, const std::string& first) {
  std::string second;
  int code = first_keyword(cx, &second);
  const size_t after_second = cx.scan_pos;
  const bool name_like = !second.empty() && ident_start(second[0]);
  if (cx.settings.macfirst && name_like && !directive_state(cx).macros.empty() && sym_lookup(cx, second, SYM_MACRO)) {
    define_name_as_label(cx, first);
    cx.scan_pos = after_second;
    try_macro_call(cx, second);
    return true;
  }
  if (code == T_END_OF_STATEMENT || code == T_END_OF_INPUT) return false;
  // SET is also the bit instruction, written with a bit number, a comma
  // and an operand; after a name without those it is the equate form.
  if (code != T_PRE_VAR && same_text_nocase(second[0] == '.' ? second.substr(1) : second, "SET") &&
      cx.line.find(',', after_second) == std::string::npos)
    code = T_PRE_VAR;
  if (is_conditional_token(code) && code != T_PRE_IFZ) {
    define_name_as_label(cx, first);
    cx.scan_pos = after_second;
    return conditional_directive(cx, code);
  }
  switch (code) {
    case T_PRE_ENDMACRO: define_name_as_label(cx, first); return ends_expansion(cx);
    case T_PRE_EQU: line_equate(cx, first, code); return true;
    case T_PRE_VAR:
    case T_PRE_GREGISTER:
      if (!valid_identifier(first)) {
        asm_error(cx, 1, "Syntax Error");
        return true;
      }
      line_equate(cx, first, code);
      return true;
    case T_PRE_MACRO:
      if (!valid_identifier(first)) {
        asm_error(cx, 1, "Syntax Error");
        return true;
      }
      define_macro(cx, first);
      return true;
    case T_IDENTIFIER:
      if (!cx.settings.macfirst && sym_lookup(cx, second, SYM_MACRO)) {
        define_name_as_label(cx, first);
        cx.scan_pos = after_second;
        try_macro_call(cx, second);
        return true;
      }
      return false;
    default: return false;
  }
}

void define_macro(AsmContext& cx, const std::string& name) {
  DirectiveState& st = directive_state(cx);
  not_in_struct_error(cx, "Macros");
  if (sym_lookup(cx, name, SYM_MACRO)) {
    asm_error(cx, 0, "Symbol \"%s\" already defined", name.c_str());
    skip_macro_body(cx);
    return;
  }
  SymbolEntry* m = sym_add(cx, name, SYM_MACRO);
  if (!m) return;
  if (st.line_keywords_ready) add_line_keyword(st, m->name);
  MacroDefinition& d = st.macros.emplace_back();
  m->macro = &d;
  // Parameters: names separated by commas up to the end of the line or ";".
  const std::string& s = cx.line;
  size_t p = cx.scan_pos;
  for (;;) {
    p = skip_blanks(s, p);
    size_t b = p;
    while (p < s.size() && !std::strchr(" \t,\r\n;", s[p])) ++p;
    if (p > b) {
      MacroParameter param;
      param.name = s.substr(b, p - b);
      if (cx.settings.igcase) param.name = fold_upper(cx, param.name);
      d.parameters.push_back(std::move(param));
    }
    p = skip_blanks(s, p);
    if (p < s.size() && s[p] == ',') {
      ++p;
      continue;
    }
    break;
  }
  const std::string macro_name = m->name;
  for (;;) {
    drop_current_macro_line(cx);
    if (!read_source_line(cx)) {
      --cx.line_number;
      asm_error(cx, 25, "End of file found within macro definition");
      ++cx.line_number;
      return;
    }
    if (only_blanks(cx.line)) continue;
    std::string after;
    bool end = holds_endmacro(cx, &after);
    d.body.push_back(cx.line);
    if (end) {
      if (!after.empty() && !same_text_nocase(after, macro_name))
        asm_error(cx, 26, "End macro name mismatch for \"%s\"", macro_name.c_str());
      return;
    }
  }
}

bool try_macro_call(AsmContext& cx, const std::string& name) {
  if (directive_state(cx).macros.empty()) return false;  // most sources define none
  if (cx.scan_pos < cx.line.size() && cx.line[cx.scan_pos] == ':' && name[0] != '.') return false;
  SymbolEntry* m = sym_lookup(cx, name, SYM_MACRO);
  if (!m || !m->macro) return false;
  DirectiveState& st = directive_state(cx);
  if (cx.settings.cpu == 0 && same_text_nocase(m->name, "ldir"))
    asm_warning(cx, 65, "LDIR instruction replaced by equivalent macro");
  if (!cx.current_macro_line) {  // a call on a line of the file starts a new expansion
    st.expansion_root = m;
    st.expanded_lines = 0;
  }
  if (st.macro_depth >= cx.settings.macro_depth_limit || st.macro_depth >= DirectiveState::kCallStackSize) {
    asm_error(cx, 29, "Macro Call depth too deep");
    return true;
  }
  const int64_t lines = int64_t(definition(m).body.size());
  st.expanded_lines += lines;
  st.all_expanded_lines += lines;
  if (st.expanded_lines > cx.settings.macro_line_limit || st.all_expanded_lines > cx.settings.macro_total_limit) {
    if (st.expanded_lines > cx.settings.macro_line_limit)
      asm_error(cx, 29, "Macro expansion of \"%s\" exceeds %lld lines", st.expansion_root->name.c_str(),
                static_cast<long long>(cx.settings.macro_line_limit));
    else
      asm_error(cx, 29, "Macro expansion of \"%s\" exceeds the %lld lines of all expansions",
                st.expansion_root->name.c_str(), static_cast<long long>(cx.settings.macro_total_limit));
    st.all_expanded_lines -= lines;  // the refused call queues nothing
    abandon_expansion(cx);
    return true;
  }
  ++st.call_counter;
  MacroCallFrame& f = st.frames[st.macro_depth];
  f.macro = m;
  f.call = st.call_counter;
  f.given = parse_macro_arguments(cx, m);
  f.parameter_given.clear();
  for (const auto& p : definition(m).parameters) f.parameter_given.push_back(p.given);
  // The debug lines of an expansion are those of the source line that
  // called it; only a call from a file line starts a new one.
  if (cx.settings.debug && cx.first_pass && !cx.current_macro_line) append_statement(cx, STMT_LINE_BASE);
  expand_macro(cx, m);
  // The depth counts expansions under way: the expansion's ENDMACRO line
  // lowers it again. A refused call queues nothing, so it does not count.
  ++st.macro_depth;
  return true;
}

int parse_macro_arguments(AsmContext& cx, SymbolEntry* macro) {
  MacroDefinition& d = definition(macro);
  for (auto& p : d.parameters) {
    p.argument.clear();
    p.given = false;
  }
  const std::string& s = cx.line;
  const char open = cx.settings.macro_delimiters[0], close = cx.settings.macro_delimiters[1];
  auto separator = [&](size_t p) { return p >= s.size() || std::strchr(" \t,\r\n;", s[p]) != nullptr; };
  size_t p = cx.scan_pos;
  size_t next = 0;
  int count = 0;
  for (;;) {
    p = skip_blanks(s, p);
    std::string arg;
    bool stop = false;
    auto to_separator = [&](size_t from) {
      size_t e = from;
      while (!separator(e)) ++e;
      return e;
    };
    if (p < s.size() && (s[p] == '"' || s[p] == open)) {
      const char closing = s[p] == '"' ? '"' : close;
      size_t q = p + 1;
      while (q < s.size() && s[q] != closing && !line_end(s[q])) ++q;
      if (q < s.size() && s[q] == closing) {
        arg = s.substr(p + 1, q - p - 1);
        p = to_separator(q + 1);
      } else {
        asm_error(cx, 27, closing == '"' ? "Missing closing string delimiter" : "Missing closing macro delimiter");
        size_t e = to_separator(p + 1);
        arg = s.substr(p + 1, e - p - 1);
        p = e;
        stop = true;
      }
    } else {
      size_t e = to_separator(p);
      arg = s.substr(p, e - p);
      p = e;
    }
    if (!arg.empty()) {
      if (next < d.parameters.size()) {
        d.parameters[next].argument = arg;
        d.parameters[next].given = true;
        ++count;
      } else {
        asm_error(cx, 27, "Too many arguments for macro \"%s\"", macro->name.c_str());
      }
    }
    ++next;
    if (stop) break;
    p = skip_blanks(s, p);
    if (p >= s.size() || line_end(s[p]) || s[p] == ';') break;
    if (s[p] == ',') {
      ++p;
      continue;
    }
    asm_error(cx, 27, "Invalid argument list for macro \"%s\"", macro->name.c_str());
    break;
  }
  return count;
}

void expand_macro(AsmContext& cx, SymbolEntry* macro) {
  DirectiveState& st = directive_state(cx);
  const MacroDefinition& d = definition(macro);
  const int32_t call = st.call_counter;
  const std::string suffix = "__" + std::to_string(call);
  const std::string saved_line = cx.line;
  const size_t saved_pos = cx.scan_pos;
  std::vector<QueuedLine> lines;
  lines.reserve(d.body.size());
  int32_t index = 0;
  for (const std::string& body : d.body) {
    QueuedLine q;
    q.call = call;
    q.index = ++index;
    q.text = expand_line(cx, body, d, suffix);
    lines.push_back(std::move(q));
  }
  cx.line = saved_line;
  cx.scan_pos = saved_pos;
  cx.pushed_count = 0;
  // In front of what is queued: a nested expansion is read completely
  // before the rest of the outer one.
  cx.macro_queue.insert(cx.macro_queue.begin(), std::make_move_iterator(lines.begin()),
                        std::make_move_iterator(lines.end()));
}

namespace {

// Drops queued expansion lines, up to and including the first ENDMACRO line
// or all of them, keeping the conditional levels that the dropped lines
// would have opened and closed in balance.
void drop_queued_lines(AsmContext& cx, bool to_first_endmacro) {
  DirectiveState& st = directive_state(cx);
  const std::string saved_line = cx.line;
  while (!cx.macro_queue.empty()) {
    QueuedLine q = std::move(cx.macro_queue.front());
    cx.macro_queue.pop_front();
    cx.line = q.text;
    cx.scan_pos = 0;
    cx.pushed_count = 0;
    std::string text;
    int code = first_keyword(cx, &text);
    if (code == T_IDENTIFIER) code = first_keyword(cx, &text);
    if (code == T_PRE_ELIF || code == T_PRE_ELSE) {
      if (st.conditions.empty()) {
        cx.line = saved_line;
        asm_error(cx, 9, "Illegal \"ELSE\\ELIF\" conditional");
      }
    } else if (code == T_PRE_ENDIF) {
      close_condition(cx);
    } else if (is_conditional_opener(code)) {
      st.conditions.push_back(CondLevel{0, true, false, true});
    } else if (code == T_PRE_ENDMACRO && to_first_endmacro) {
      break;
    }
  }
  cx.line = saved_line;
  cx.scan_pos = 0;
}

}  // namespace

void macro_exit(AsmContext& cx) {
  DirectiveState& st = directive_state(cx);
  if (cx.macro_queue.empty()) {
    asm_error(cx, 30, "Unexpected MACEXIT directive");
    return;
  }
  drop_queued_lines(cx, true);
  if (st.macro_depth > 0) --st.macro_depth;
}

void abandon_expansion(AsmContext& cx) {
  drop_queued_lines(cx, false);
  directive_state(cx).macro_depth = 0;
}

void finish_macro_line(AsmContext& cx) {
  if (!cx.current_macro_line) return;
  QueuedLine& q = *cx.current_macro_line;
  if (!cx.settings.listmac || q.not_listed) return;
  q.not_listed = 1;  // recorded once
  StatementRecord* r = append_statement(cx, 9);
  // Keyed by the calling source line; the line's own records precede it.
  r->file = int16_t(cx.current_file_index);
  r->line = cx.line_number;
  r->text = q.text;
  size_t cr = r->text.find("\r\n");
  if (cr != std::string::npos) r->text.replace(cr, 2, "\n");
  r->words[0] = q.call;
  r->words[1] = q.index;
}

bool macro_argument_given(AsmContext& cx, int n) {
  DirectiveState& st = directive_state(cx);
  if (st.macro_depth <= 0 || n < 1) return false;
  const MacroCallFrame& f = st.frames[st.macro_depth - 1];
  return size_t(n) <= f.parameter_given.size() && f.parameter_given[size_t(n) - 1];
}

int macro_arguments_given(AsmContext& cx) {
  DirectiveState& st = directive_state(cx);
  if (st.macro_depth <= 0) return -1;
  return st.frames[st.macro_depth - 1].given;
}

void set_macro_delimiters(AsmContext& cx, char opening) {
  switch (opening) {
    case '[':
      cx.settings.macro_delimiters[0] = '[';
      cx.settings.macro_delimiters[1] = ']';
      break;
    case '{':
      cx.settings.macro_delimiters[0] = '{';
      cx.settings.macro_delimiters[1] = '}';
      break;
    case '(':
      cx.settings.macro_delimiters[0] = '(';
      cx.settings.macro_delimiters[1] = ')';
      break;
    default: asm_error(cx, 27, "Illegal macro delimiter"); break;
  }
}

void set_macro_depth_limit(AsmContext& cx, ExprRef& value) {
  ExprRef v = value ? eval_expr(cx, value) : ExprRef();
  if (!is_const(v.get()) || v->value == 0) {
    asm_error(cx, 7, "Illegal constant expression");
    return;
  }
  cx.settings.macro_depth_limit = v->value;
}
