// The lexer of preprocessing tokens over one source file's logical text
// (translation phase 3). It knows nothing of macros or directives; the
// preprocessor switches it into directive mode, where a line end is a
// token, and into header-name mode after #include.
#pragma once
#include <cstdint>

#include "source.h"
#include "token.h"

namespace velmora::fe {

class FeContext;

class Lexer {
 public:
  Lexer(FeContext& cx, const SourceFile& file);

  void next(Token& t);
  void setDirectiveMode(bool on) { directive_ = on; }
  void setHeaderNameMode(bool on) { headerName_ = on; }

  // Skipping a false group: moves to the next line whose first token is
  // "#" and answers true with that "#" as t; false at the end of the file.
  bool skipToDirective(Token& t);
  // Drops what is left of the current line (a directive's junk).
  void skipRestOfLine();

  const SourceFile& file() const { return file_; }
  // "#line": the next line is presumed to be `line` of display name `name`.
  void setPresumed(uint32_t nextLine, uint32_t nameIndex);
  uint32_t nameIndex() const { return nameIndex_; }
  // The presumed line of the text at the current position.
  uint32_t currentLine();
  // The place of the next character (for messages about the end of a file).
  SrcLoc here();

 private:
  SrcLoc locAt(const char* p);
  void lexQuoted(Token& t, char quote);
  bool skipComment();  // at "/*" or "//": true when one was skipped

  FeContext& cx_;
  const SourceFile& file_;
  const char* begin_;
  const char* p_;
  const char* end_;
  size_t segHint_ = 0;
  int64_t lineDelta_ = 0;
  uint32_t nameIndex_ = 0;
  bool directive_ = false;
  bool headerName_ = false;
  bool lineStart_ = true;
};

}  // namespace velmora::fe
