// The preprocessing-token lexer. See lexer.h.
#include "lexer.h"

#include <cstring>

#include "context.h"

namespace velmora::fe {

namespace {

inline bool isIdentStart(unsigned char c) { return unsigned((c | 0x20) - 'a') < 26u || c == '_'; }
inline bool isDigit(unsigned char c) { return unsigned(c - '0') < 10u; }
inline bool isIdentChar(unsigned char c) { return isIdentStart(c) || isDigit(c); }

}  // namespace

Lexer::Lexer(FeContext& cx, const SourceFile& file)
    : cx_(cx), file_(file), begin_(file.text.data()), p_(begin_), end_(begin_ + file.text.size()) {
  nameIndex_ = cx.sources.nameIndex(file.path);
}

SrcLoc Lexer::locAt(const char* p) {
  uint32_t line, col;
  SourceManager::position(file_, uint32_t(p - begin_), segHint_, line, col);
  return SrcLoc{nameIndex_, uint32_t(int64_t(line) + lineDelta_), col};
}

SrcLoc Lexer::here() { return locAt(p_ < end_ ? p_ : end_ - 1); }

uint32_t Lexer::currentLine() { return here().line; }

void Lexer::setPresumed(uint32_t nextLine, uint32_t nameIndex) {
  // The line after the directive (the current position is at its start).
  uint32_t line, col;
  SourceManager::position(file_, uint32_t(p_ - begin_), segHint_, line, col);
  lineDelta_ = int64_t(nextLine) - int64_t(line);
  nameIndex_ = nameIndex;
}

bool Lexer::skipComment() {
  if (p_[1] == '*') {
    const char* start = p_;
    const char* q = p_ + 2;
    for (;;) {
      const char* star = static_cast<const char*>(std::memchr(q, '*', size_t(end_ - q)));
      if (!star || star + 1 >= end_) {
        cx_.diag.report(locAt(start), Msg::UnterminatedComment);
        p_ = end_ - 1;  // the final line end
        return true;
      }
      if (star[1] == '/') {
        p_ = star + 2;
        return true;
      }
      q = star + 1;
    }
  }
  if (p_[1] == '/') {
    const char* nl = static_cast<const char*>(std::memchr(p_, '\n', size_t(end_ - p_)));
    p_ = nl ? nl : end_ - 1;
    return true;
  }
  return false;
}

void Lexer::lexQuoted(Token& t, char quote) {
  const char* start = p_;
  const char* q = p_ + 1;
  while (*q != quote) {
    if (*q == '\n') {
      cx_.diag.report(locAt(start), Msg::UnterminatedString, quote);
      break;
    }
    if (*q == '\\' && q[1] != '\n') ++q;
    ++q;
  }
  if (*q == quote) ++q;
  p_ = q;
  t.text = std::string_view(t.text.data(), size_t(q - t.text.data()));
}

void Lexer::next(Token& t) {
  uint8_t flags = 0;
  for (;;) {
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r') {
      ++p_;
      flags |= kLeadingSpace;
      continue;
    }
    if (c == '\n') {
      if (p_ + 1 >= end_) {
        // End of the file.
        if (directive_) {
          t.kind = Tok::EndOfDirective;
          t.flags = 0;
          t.loc = locAt(p_);
          t.text = {};
          t.ident = nullptr;
          lineStart_ = true;
          return;
        }
        t.kind = Tok::Eof;
        t.flags = kLineStart;
        t.loc = locAt(p_);
        t.text = {};
        t.ident = nullptr;
        return;
      }
      if (directive_) {
        t.kind = Tok::EndOfDirective;
        t.flags = 0;
        t.loc = locAt(p_);
        t.text = {};
        t.ident = nullptr;
        ++p_;
        lineStart_ = true;
        return;
      }
      ++p_;
      lineStart_ = true;
      flags = 0;
      continue;
    }
    if (c == '/' && (p_[1] == '*' || p_[1] == '/')) {
      skipComment();
      flags |= kLeadingSpace;
      continue;
    }
    break;
  }
  if (lineStart_) {
    flags |= kLineStart;
    lineStart_ = false;
  }
  t.flags = flags;
  t.loc = locAt(p_);
  t.ident = nullptr;
  const char* s = p_;
  t.text = std::string_view(s, 1);
  unsigned char c = static_cast<unsigned char>(*p_);
  if (isIdentStart(c)) {
    if (c == 'L' && (p_[1] == '\'' || p_[1] == '"')) {
      ++p_;
      t.flags |= kWide;
      char q = *p_;
      t.kind = q == '"' ? Tok::String : Tok::CharConst;
      lexQuoted(t, q);
      return;
    }
    const char* q = p_ + 1;
    while (isIdentChar(static_cast<unsigned char>(*q))) ++q;
    t.kind = Tok::Identifier;
    t.text = std::string_view(s, size_t(q - s));
    t.ident = cx_.idents.get(t.text);
    p_ = q;
    return;
  }
  if (isDigit(c) || (c == '.' && isDigit(static_cast<unsigned char>(p_[1])))) {
    const char* q = p_ + 1;
    for (;;) {
      unsigned char d = static_cast<unsigned char>(*q);
      if ((d == '+' || d == '-') && ((q[-1] | 0x20) == 'e' || (q[-1] | 0x20) == 'p')) {
        ++q;
      } else if (isIdentChar(d) || d == '.') {
        ++q;
      } else {
        break;
      }
    }
    t.kind = Tok::Number;
    t.text = std::string_view(s, size_t(q - s));
    p_ = q;
    return;
  }
  if (c == '"' || c == '\'') {
    t.kind = c == '"' ? Tok::String : Tok::CharConst;
    lexQuoted(t, char(c));
    return;
  }
  if (c == '<' && headerName_) {
    const char* q = p_ + 1;
    while (*q != '>' && *q != '\n') ++q;
    if (*q == '>') {
      t.kind = Tok::HeaderName;
      t.text = std::string_view(s, size_t(q + 1 - s));
      p_ = q + 1;
      return;
    }
  }
  // Punctuators: the longest one that matches.
  char c1 = p_[1], c2 = p_[2];
  Tok k = Tok::Other;
  int len = 1;
  switch (c) {
    case '[': k = Tok::LBracket; break;
    case ']': k = Tok::RBracket; break;
    case '(': k = Tok::LParen; break;
    case ')': k = Tok::RParen; break;
    case '{': k = Tok::LBrace; break;
    case '}': k = Tok::RBrace; break;
    case '~': k = Tok::Tilde; break;
    case '?': k = Tok::Question; break;
    case ':': k = Tok::Colon; break;
    case ';': k = Tok::Semi; break;
    case ',': k = Tok::Comma; break;
    case '.':
      if (c1 == '.' && c2 == '.') {
        k = Tok::Ellipsis;
        len = 3;
      } else {
        k = Tok::Dot;
      }
      break;
    case '-':
      if (c1 == '>') {
        k = Tok::Arrow;
        len = 2;
      } else if (c1 == '-') {
        k = Tok::MinusMinus;
        len = 2;
      } else if (c1 == '=') {
        k = Tok::MinusAssign;
        len = 2;
      } else k = Tok::Minus;
      break;
    case '+':
      if (c1 == '+') {
        k = Tok::PlusPlus;
        len = 2;
      } else if (c1 == '=') {
        k = Tok::PlusAssign;
        len = 2;
      } else k = Tok::Plus;
      break;
    case '&':
      if (c1 == '&') {
        k = Tok::AmpAmp;
        len = 2;
      } else if (c1 == '=') {
        k = Tok::AmpAssign;
        len = 2;
      } else k = Tok::Amp;
      break;
    case '*':
      if (c1 == '=') {
        k = Tok::StarAssign;
        len = 2;
      } else k = Tok::Star;
      break;
    case '!':
      if (c1 == '=') {
        k = Tok::NotEq;
        len = 2;
      } else k = Tok::Bang;
      break;
    case '/':
      if (c1 == '=') {
        k = Tok::SlashAssign;
        len = 2;
      } else k = Tok::Slash;
      break;
    case '%':
      if (c1 == '=') {
        k = Tok::PercentAssign;
        len = 2;
      } else k = Tok::Percent;
      break;
    case '<':
      if (c1 == '<') {
        if (c2 == '=') {
          k = Tok::LShiftAssign;
          len = 3;
        } else {
          k = Tok::LShift;
          len = 2;
        }
      } else if (c1 == '=') {
        k = Tok::LessEq;
        len = 2;
      } else k = Tok::Less;
      break;
    case '>':
      if (c1 == '>') {
        if (c2 == '=') {
          k = Tok::RShiftAssign;
          len = 3;
        } else {
          k = Tok::RShift;
          len = 2;
        }
      } else if (c1 == '=') {
        k = Tok::GreaterEq;
        len = 2;
      } else k = Tok::Greater;
      break;
    case '=':
      if (c1 == '=') {
        k = Tok::EqEq;
        len = 2;
      } else k = Tok::Assign;
      break;
    case '^':
      if (c1 == '=') {
        k = Tok::CaretAssign;
        len = 2;
      } else k = Tok::Caret;
      break;
    case '|':
      if (c1 == '|') {
        k = Tok::PipePipe;
        len = 2;
      } else if (c1 == '=') {
        k = Tok::PipeAssign;
        len = 2;
      } else k = Tok::Pipe;
      break;
    case '#':
      if (c1 == '#') {
        k = Tok::HashHash;
        len = 2;
      } else k = Tok::Hash;
      break;
    default:
      // A character of no token: a UTF-8 sequence stays one.
      if (c >= 0xC0) {
        while ((static_cast<unsigned char>(p_[len]) & 0xC0) == 0x80 && len < 4) ++len;
      }
      break;
  }
  t.kind = k;
  t.text = std::string_view(s, size_t(len));
  p_ += len;
}

void Lexer::skipRestOfLine() {
  // Comments may run over the line end; strings may not.
  for (;;) {
    char c = *p_;
    if (c == '\n') {
      if (p_ + 1 < end_) ++p_;
      lineStart_ = true;
      return;
    }
    if (c == '/' && (p_[1] == '*' || p_[1] == '/')) {
      skipComment();
      continue;
    }
    if (c == '"' || c == '\'') {
      const char* q = p_ + 1;
      while (*q != c && *q != '\n') {
        if (*q == '\\' && q[1] != '\n') ++q;
        ++q;
      }
      p_ = *q == c ? q + 1 : q;
      continue;
    }
    ++p_;
  }
}

bool Lexer::skipToDirective(Token& t) {
  for (;;) {
    // At a line start: white space and comments, then "#" or not.
    for (;;) {
      char c = *p_;
      if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r') {
        ++p_;
      } else if (c == '/' && (p_[1] == '*' || p_[1] == '/')) {
        skipComment();
      } else {
        break;
      }
    }
    if (*p_ == '\n' && p_ + 1 >= end_) return false;
    if (*p_ == '#') {
      lineStart_ = true;
      next(t);
      return true;
    }
    skipRestOfLine();
    if (p_ + 1 >= end_ && *p_ == '\n') return false;
  }
}

}  // namespace velmora::fe
