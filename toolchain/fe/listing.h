// The C listing (<base>.lis, written when LIST is on): the source lines
// with their numbers and the messages under the line they concern; with
// LISTINC the lines of included files where they are included; with EXPMAC
// each line that used a macro followed by its text after expansion; with
// LISTPAGES pages of 60 lines, each under a heading with its number.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "preprocessor.h"

namespace velmora::fe {

class FeContext;

class ListingRecorder : public PpObserver {
 public:
  explicit ListingRecorder(bool expandMacros) : expandMacros_(expandMacros) {}
  void enterFile(SrcLoc from, const SourceFile& file) override;
  void leaveFile() override {
    if (!stack_.empty()) stack_.pop_back();
  }
  void delivered(const Token& t) override;

  struct Visit {
    const SourceFile* file = nullptr;
    std::vector<std::pair<uint32_t, size_t>> includes;  // line, visit index
  };
  const std::vector<Visit>& visits() const { return visits_; }
  // The text after expansion of lines that used a macro, by (name, line).
  const std::map<std::pair<uint32_t, uint32_t>, std::string>& expansions() const { return expansions_; }

 private:
  bool expandMacros_;
  std::vector<Visit> visits_;
  std::vector<size_t> stack_;  // the visits being read, by nesting
  std::map<std::pair<uint32_t, uint32_t>, std::string> lineText_;
  std::map<std::pair<uint32_t, uint32_t>, std::string> expansions_;
};

// The listing's text.
std::string makeListing(FeContext& cx, const ListingRecorder& recorder);

}  // namespace velmora::fe
