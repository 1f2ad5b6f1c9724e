// Tokens of the preprocessor and of the parser. The preprocessor works on
// preprocessing tokens (identifiers, pp-numbers, character constants,
// string literals, punctuators, other characters); the parser sees the same
// records after keywords have been recognised.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "diag.h"

namespace velmora::fe {

enum class Tok : uint8_t {
  Eof,
  EndOfDirective,  // the line end that closes a directive
  Identifier,
  Number,       // a pp-number
  CharConst,    // 'x' or L'x' (flag kWide)
  String,       // "x" or L"x" (flag kWide)
  HeaderName,   // <x> after #include
  Other,        // a character that is no other token
  Placemarker,  // an empty argument during ## pasting
  // Punctuators.
  LBracket,
  RBracket,
  LParen,
  RParen,
  LBrace,
  RBrace,
  Dot,
  Arrow,
  PlusPlus,
  MinusMinus,
  Amp,
  Star,
  Plus,
  Minus,
  Tilde,
  Bang,
  Slash,
  Percent,
  LShift,
  RShift,
  Less,
  Greater,
  LessEq,
  GreaterEq,
  EqEq,
  NotEq,
  Caret,
  Pipe,
  AmpAmp,
  PipePipe,
  Question,
  Colon,
  Semi,
  Ellipsis,
  Assign,
  StarAssign,
  SlashAssign,
  PercentAssign,
  PlusAssign,
  MinusAssign,
  LShiftAssign,
  RShiftAssign,
  AmpAssign,
  CaretAssign,
  PipeAssign,
  Comma,
  Hash,
  HashHash,
  // Keywords (keywords.tab).
  Kw_auto,
  Kw_break,
  Kw_case,
  Kw_char,
  Kw_const,
  Kw_continue,
  Kw_default,
  Kw_do,
  Kw_double,
  Kw_else,
  Kw_enum,
  Kw_extern,
  Kw_float,
  Kw_for,
  Kw_goto,
  Kw_if,
  Kw_int,
  Kw_long,
  Kw_register,
  Kw_return,
  Kw_short,
  Kw_signed,
  Kw_sizeof,
  Kw_static,
  Kw_struct,
  Kw_switch,
  Kw_typedef,
  Kw_union,
  Kw_unsigned,
  Kw_void,
  Kw_volatile,
  Kw_while,
  Kw_inline,
  Kw_Bool,
  Kw_restrict,
  Kw_Complex,
  Kw_Imaginary,
  Kw_INTIO,
  Kw_EXTIO,
  Kw_at,
  Kw_align,
  Kw_interrupt,
  Kw_fast_interrupt,
  Kw_nmi,
  Kw_stackargs,
  Kw_intrinsic,
  Kw_asm,
  Count
};

// The spelling of a punctuator or keyword token ("" for the others).
const char* tokSpelling(Tok t);

struct Ident;
struct Macro;

// Token flags.
enum : uint8_t {
  kLeadingSpace = 1,  // white space before the token
  kLineStart = 2,     // first token of a line
  kNoExpand = 4,      // an identifier that can never be expanded again
  kWide = 8,          // L'x', L"x"
  kFromMacro = 16,    // produced by a macro expansion
};

struct Token {
  Tok kind = Tok::Eof;
  uint8_t flags = 0;
  SrcLoc loc;
  std::string_view text;   // the spelling as written
  Ident* ident = nullptr;  // identifiers and keywords
};

// An interned identifier: one record per spelling, shared by the
// preprocessor (its macro) and the parser (keyword, current binding).
struct Ident {
  std::string name;
  Macro* macro = nullptr;
  Tok keyword = Tok::Identifier;  // Identifier when it is no keyword
  void* binding = nullptr;        // the parser's innermost declaration
  void* tagBinding = nullptr;     // the parser's innermost tag
  void* labelBinding = nullptr;   // the current function's label
};

}  // namespace velmora::fe
