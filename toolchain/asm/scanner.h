// The scanner: cuts the current line into tokens for the parser and builds
// each token's value (numbers converted, strings copied, registers encoded,
// identifiers classified against keywords and symbols).
//
// Layer: scanner (README.md).
#pragma once
#include <string>
#include <string_view>

#include "asm_context.h"

void scan_token(AsmContext& cx);
// The parser's scan: a name's text (identifier, keyword, register) is left
// as cx.token_text_view instead of being copied into the token value.
void scan_token_viewing(AsmContext& cx);
// Copies a viewed token text into the token value (clears the view).
void take_token_text(AsmContext& cx);
void reset_scanner(AsmContext& cx);
// What the scanner reads at `pos` of the current line when a token starts
// there: an integer it converts without a message (decimal or hexadecimal,
// nine characters at most, no "_"), any other integer, or no integer; with
// the token's length (at least 1) and, for the first, its value.
struct LiteralAt {
  enum Kind { kNone, kPlain, kOther } kind = kNone;
  size_t len = 1;
  int32_t value = 0;
};
LiteralAt integer_literal_at(const AsmContext& cx, size_t pos);
// The token the scanner reads at `pos` of the current line (blanks and a
// comment are tokens here too): its length (at least 1, 0 at the line's
// end) and, when it is an integer, what integer_literal_at says of it.
size_t token_at(const AsmContext& cx, size_t pos, LiteralAt* integer);
// What the scanner makes of the word at `pos` of the current line read as
// a name where the parser takes no keyword: `identifier` when it is an
// identifier wherever it stands (no keyword in any letter case, no
// floating-constant name, no number, no label being defined), with its
// entry; `len` is the length of the word's token. Without `add` a name not
// yet known gets no entry (and `entry` is null); the scanner's state is
// left as it was. `with_scopes` false: the caller knows that no WITH scope
// is open, and the usual name is classified without the scanner.
struct PlainName {
  size_t len = 1;
  bool identifier = false;
  SymbolEntry* entry = nullptr;
  // An identifier read straight off the entries (no WITH scope) that has
  // none: read again with `add` while no entry is made, it is given
  // sym_add's new entry of its name (SYM_UNDEFINED).
  bool unknown = false;
};
PlainName plain_name_at(AsmContext& cx, size_t pos, bool add, bool with_scopes = true);
// Nothing to prepare: tokens are read in place in the line.
inline void ensure_token_buffers(AsmContext&, size_t) {}
// Pushes a token back; the scanner serves pushed tokens first (two deep).
void push_back_token(AsmContext& cx, int32_t code, const TokenValue* value);
// The first keyword table (mnemonics, condition codes and the core
// directives) and the second (the other directive words, short suffixes).
void install_first_keywords(AsmContext& cx);
void install_directive_keywords(AsmContext& cx);
bool line_starts_with_label(AsmContext& cx, std::string_view name, bool anywhere);
bool label_at_line_start(AsmContext& cx, const TokenValue& value);
// Token reading for the line-level pre-processor.
int preprocess_token(AsmContext& cx, std::string* text);
int first_keyword(AsmContext& cx, std::string* text);
// The same with the token's text as a view into the current line.
int first_keyword(AsmContext& cx, std::string_view* text);
