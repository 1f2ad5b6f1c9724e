// Writer of the preprocessed text. See ppwriter.h.
#include "ppwriter.h"

#include "source.h"

namespace velmora::fe {

void PpWriter::delivered(const Token& t) {
  if (t.kind == Tok::Eof) {
    if (lineHasText_) out_ += '\n';
    lineHasText_ = false;
    return;
  }
  bool newLine = t.loc.file != file_ || t.loc.line != line_;
  if (newLine) {
    if (lineHasText_) out_ += '\n';
    if (t.loc.file != file_ || t.loc.line < line_ || t.loc.line > line_ + 8) {
      if (markers_) {
        out_ += "#line " + std::to_string(t.loc.line) + " \"" + sources_.name(t.loc.file) + "\"\n";
      }
    } else {
      for (uint32_t l = line_ + 1; l < t.loc.line; ++l) out_ += '\n';
    }
    file_ = t.loc.file;
    line_ = t.loc.line;
    lineHasText_ = false;
  }
  if (lineHasText_ && (t.flags & kLeadingSpace)) out_ += ' ';
  out_ += t.text;
  lineHasText_ = true;
}

}  // namespace velmora::fe
