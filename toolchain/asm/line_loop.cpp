// The pass over the source: line after line is read, the names of string
// equates in it are replaced by their texts, and the line is offered to the
// pre-processor (the hook the directives install) and then parsed (the
// parser's hook) or, without a parser, scanned to its end. Without a
// pre-processor the line input's own directives are acted on here.
//
// Layer: scanner (README.md).
#include "line_loop.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "asm_tokens.h"
#include "scanner.h"
#include "source.h"
#include "symbols.h"

namespace {

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

struct NameChars {
  bool start[256] = {};
  bool part[256] = {};
  NameChars() {
    for (int c = 0; c < 256; ++c) {
      start[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' || c == '$' || c == '?';
      part[c] = start[c] || (c >= '0' && c <= '9') || c == '#';
    }
  }
};
const NameChars kNameChars;
bool ident_start(char c) { return kNameChars.start[static_cast<unsigned char>(c)]; }
bool ident_char(char c) { return kNameChars.part[static_cast<unsigned char>(c)]; }

// Whether the first word of the line could be one of the directives below;
// most lines are not, and skip the keyword look-up.
bool may_be_line_directive(const std::string& line) {
  size_t p = 0;
  while (line[p] == ' ' || line[p] == '\t' || line[p] == ':') ++p;
  if (line[p] == '.') ++p;
  size_t b = p;
  while (ident_char(line[p])) ++p;
  size_t n = p - b;
  if (n < 4 || n > 8) return false;
  char w[9];
  for (size_t i = 0; i < n; ++i) w[i] = upper_ascii(line[b + i]);
  std::string_view word(w, n);
  return word == "INCLUDE" || word == "COPY" || word == "TITLE" || word == "SUBTITLE" || word == "COMMENT" ||
         word == "SBLOCK";
}

// Whether the line could name a string equate: one of the names' initials
// starts a run of name characters as long as one of the names. Most lines
// hold none (an initial in a longer or shorter word, or none at all) and
// skip the scan below, which looks at the line's words alone.
bool may_hold_string_equate(const AsmContext& cx) {
  const std::string& line = cx.line;
  const char* text = line.data();
  const size_t n = line.size();
  const uint8_t* initial = cx.string_equate_initial;
  const auto starts_fitting_word = [&](size_t at) {
    if (!initial[static_cast<unsigned char>(text[at])]) return false;
    size_t end = at;
    while (end < n && ident_char(text[end])) ++end;
    const size_t len = end - at < 63 ? end - at : 63;
    return ((cx.string_equate_lengths >> len) & 1) != 0;
  };
  const int count = cx.string_equate_initial_word_count;
  if (count < 0 || n < 8 || std::endian::native != std::endian::little) {
    for (size_t at = 0; at < n; ++at)
      if (starts_fitting_word(at)) return true;
    return false;
  }
  // Few initials: eight characters at a time, bit 5 set in each, the bytes
  // equal to an initial so found (a byte that differs only in bit 5 too),
  // and only those looked at. The last eight characters are read as the
  // last word, over the one before where the length is no multiple of 8.
  constexpr uint64_t kFold = 0x2020202020202020ull, kLow = 0x7F7F7F7F7F7F7F7Full;
  // With one initial (the usual: the predefined name alone) its word is
  // read once, not in a loop for each word of the line.
  const auto scan = [&](auto one) {
    const uint64_t first_initial = cx.string_equate_initial_words[0];
    for (size_t at = 0;; at += 8) {
      if (at + 8 > n) at = n - 8;
      uint64_t w;
      std::memcpy(&w, text + at, 8);
      w |= kFold;
      uint64_t equal = 0;  // the top bit of each byte equal to an initial
      if constexpr (decltype(one)::value) {
        const uint64_t x = w ^ first_initial;
        equal = ~(((x & kLow) + kLow) | x | kLow);
      } else {
        for (int i = 0; i < count; ++i) {
          const uint64_t x = w ^ cx.string_equate_initial_words[i];
          equal |= ~(((x & kLow) + kLow) | x | kLow);
        }
      }
      for (; equal; equal &= equal - 1)
        if (starts_fitting_word(at + (size_t(std::countr_zero(equal)) >> 3))) return true;
      if (at + 8 == n) return false;
    }
  };
  return count == 1 ? scan(std::true_type{}) : scan(std::false_type{});
}

// Whether any name in the line could be a string equate: a character scan
// that skips strings and the comment, ahead of the exact token pass.
bool may_need_substitution(const AsmContext& cx) {
  const std::string& s = cx.line;
  size_t i = 0, n = s.size();
  while (i < n) {
    char c = s[i];
    if (c == ';') return false;
    if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < n && s[j] != c && s[j] != '\r') j += (s[j] == '\\' && c == '"' && j + 1 < n) ? 2 : 1;
      if (c == '\'' && (j >= n || s[j] != c)) {
        ++i;  // a lone apostrophe starts no string
        continue;
      }
      i = j + 1;
      continue;
    }
    if (c >= '0' && c <= '9') {
      while (i < n && ident_char(s[i])) ++i;
      continue;
    }
    if (ident_start(c)) {
      size_t b = i;
      while (i < n && ident_char(s[i])) ++i;
      if (may_be_string_equate(cx, std::string_view(s).substr(b, i - b))) return true;
      continue;
    }
    ++i;
  }
  return false;
}

// The line-level directives of this layer, used when no pre-processor is
// installed: INCLUDE, TITLE, SUBTITLE, COMMENT and .SBLOCK.
bool line_directives(AsmContext& cx) {
  if (!may_be_line_directive(cx.line)) return false;
  cx.scan_pos = 0;
  std::string text;
  int code = first_keyword(cx, &text);
  auto operand_start = [&]() {
    size_t p = cx.scan_pos;
    while (cx.line[p] == ' ' || cx.line[p] == '\t') ++p;
    return p;
  };
  switch (code) {
    case T_D_INCLUDE: {
      size_t p = operand_start();
      if (cx.line[p] == '"' || cx.line[p] == '\'') return false;
      size_t e = p;
      while (e < cx.line.size() && !std::strchr("\r\n; \t", cx.line[e])) ++e;
      include_directive(cx, cx.line.substr(p, e - p));
      return true;
    }
    case T_D_TITLE:
    case T_D_SUBTITLE: {
      size_t p = operand_start();
      if (cx.line[p] == '"' || cx.line[p] == '\'') return false;
      size_t e = p;
      while (e < cx.line.size() && !std::strchr("\r\n;", cx.line[e])) ++e;
      title_directive(cx, cx.line.substr(p, e - p), code == T_D_SUBTITLE);
      return true;
    }
    case T_D_COMMENT: comment_directive(cx, cx.scan_pos); return true;
    case T_PRE_SBLOCK: return true;
    default: return false;
  }
}

}  // namespace

void substitute_string_equates(AsmContext& cx) {
  cx.scan_pos = 0;
  std::string text;
  bool after_ifdef = false;
  int replacements = 0;
  for (;;) {
    size_t start = cx.scan_pos;
    int code = preprocess_token(cx, &text);
    if (code == T_END_OF_INPUT || code == T_END_OF_STATEMENT) break;
    if (code == T_BLANK) continue;
    if (code != T_IDENTIFIER) {
      after_ifdef = false;
      continue;
    }
    // The name that directly follows IFDEF is not replaced. A text that
    // leads back to its own name would not end: replacements are bounded.
    if (!after_ifdef && replacements < 1000) {
      if (SymbolEntry* s = sym_lookup(cx, text, SYM_STRING_EQU)) {
        cx.line.replace(start, text.size(), s->text);
        cx.scan_pos = start;
        ++replacements;
        continue;
      }
    }
    // IFDEF is written in upper or lower case (any case under IGCASE).
    after_ifdef = !after_ifdef && text.size() == 5 &&
                  (text == "IFDEF" || text == "ifdef" || (cx.settings.igcase && fold_upper(cx, text) == "IFDEF"));
  }
  cx.scan_pos = 0;
}

void assemble_lines(AsmContext& cx) {
  while (read_source_line(cx)) {
    cx.preprocessing = true;
    if (cx.string_equates && may_hold_string_equate(cx) && may_need_substitution(cx)) substitute_string_equates(cx);
    bool consumed = cx.hooks.preprocess_line ? cx.hooks.preprocess_line(cx) : line_directives(cx);
    cx.preprocessing = false;
    if (!consumed) {
      reset_scanner(cx);
      if (cx.hooks.parse_line) {
        cx.hooks.parse_line(cx);
      } else {
        do scan_token(cx);
        while (cx.token != T_END_OF_INPUT);
      }
    }
    // An expansion line's records stay keyed by it while it is handled; its
    // listing record follows them.
    if (cx.current_macro_line && cx.hooks.finish_macro_line) cx.hooks.finish_macro_line(cx);
    cx.current_macro_line.reset();
  }
}
