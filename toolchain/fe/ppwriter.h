// The text of the preprocessed source, as the KEEPI switch keeps it (and as
// the tests read it): tokens with their spacing, one source line per line,
// and #line markers where the file changes or lines are left out.
#pragma once
#include <string>

#include "preprocessor.h"

namespace velmora::fe {

class SourceManager;

class PpWriter : public PpObserver {
 public:
  explicit PpWriter(const SourceManager& sources, bool markers = true) : sources_(sources), markers_(markers) {}
  void delivered(const Token& t) override;
  const std::string& text() const { return out_; }

 private:
  const SourceManager& sources_;
  bool markers_;
  std::string out_;
  uint32_t file_ = ~0u;
  uint32_t line_ = 0;
  bool lineHasText_ = false;
};

}  // namespace velmora::fe
