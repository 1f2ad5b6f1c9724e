// The C listing. See listing.h.
#include "listing.h"

#include <cstdio>
#include <ctime>

#include "context.h"
#include "outputtime.h"

namespace velmora::fe {

namespace {

constexpr int kPageLines = 60;

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

std::string listingDate() {
  const std::tm tm = platform::outputTime();
  char buf[32];
  std::strftime(buf, sizeof buf, "%d-%b-%Y %H:%M:%S", &tm);
  return buf;
}

class Writer {
 public:
  Writer(FeContext& cx, const ListingRecorder& rec) : cx_(cx), rec_(rec), shown_(cx.diag.reported().size(), false) {
    for (size_t i = 0; i < cx.diag.reported().size(); ++i) {
      const Reported& r = cx.diag.reported()[i];
      byLine_[{r.loc.file, r.loc.line}].push_back(i);
      byFile_[r.loc.file].push_back(i);
    }
    date_ = listingDate();
  }

  std::string run() {
    const auto& visits = rec_.visits();
    // Messages without a place, then the main file.
    for (const Reported& r : cx_.diag.reported()) {
      if (r.loc.line == 0) line("*** " + r.text);
    }
    if (!visits.empty()) listVisit(0, 0);
    // Messages in lines the listing did not show (included files without
    // LISTINC are shown at their #include).
    line("");
    line(std::to_string(cx_.diag.errors()) + " error(s), " + std::to_string(cx_.diag.warnings()) + " warning(s)");
    return out_;
  }

 private:
  void heading() {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Page %d", ++page_);
    std::string h = "Tarvane Vexa ANSI C Compiler 3.4   " + cx_.options.source + "   " + date_ + "   " + buf;
    if (page_ > 1) out_ += '\f';
    out_ += h + "\n\n";
    onPage_ = 0;
  }

  void line(const std::string& text) {
    if (cx_.options.listPages && (page_ == 0 || onPage_ >= kPageLines)) heading();
    out_ += text;
    out_ += '\n';
    ++onPage_;
  }

  // Once shown, a line's or a file's messages are all shown: their entry
  // goes, so a file listed again at every level of a deep nesting does not
  // walk them again each time.
  void messagesAt(uint32_t name, uint32_t ln) {
    auto it = byLine_.find({name, ln});
    if (it == byLine_.end()) return;
    for (size_t i : it->second) {
      if (show(i)) line("*** " + cx_.diag.reported()[i].text);
    }
    byLine_.erase(it);
  }

  // Messages from a file that is not listed, shown at its #include.
  void messagesInside(size_t visit) {
    const auto& v = rec_.visits()[visit];
    uint32_t name = cx_.sources.nameIndex(v.file->path);
    auto it = byFile_.find(name);
    if (it != byFile_.end()) {
      for (size_t i : it->second) {
        const Reported& r = cx_.diag.reported()[i];
        if (show(i)) line("*** " + v.file->path + "(" + std::to_string(r.loc.line) + "): " + r.text);
      }
      byFile_.erase(it);
    }
    for (auto& inc : v.includes) messagesInside(inc.second);
  }

  // True the first time message i is asked for.
  bool show(size_t i) {
    if (shown_[i]) return false;
    shown_[i] = true;
    return true;
  }

  const std::vector<std::string>& linesOf(const SourceFile* file) {
    auto it = lines_.find(file);
    if (it == lines_.end()) it = lines_.emplace(file, splitLines(file->physical)).first;
    return it->second;
  }

  void listVisit(size_t visit, int depth) {
    const auto& v = rec_.visits()[visit];
    uint32_t name = cx_.sources.nameIndex(v.file->path);
    if (depth > 0) line("      -- " + v.file->path);
    const std::vector<std::string>& lines = linesOf(v.file);
    size_t inc = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      uint32_t ln = uint32_t(i + 1);
      char num[16];
      std::snprintf(num, sizeof num, "%5u%c ", ln, depth > 0 ? '+' : ' ');
      line(num + lines[i]);
      auto ex = rec_.expansions().find({name, ln});
      if (cx_.options.expandMacros && ex != rec_.expansions().end()) line("      = " + ex->second);
      messagesAt(name, ln);
      while (inc < v.includes.size() && v.includes[inc].first == ln) {
        if (cx_.options.listIncludes) {
          listVisit(v.includes[inc].second, depth + 1);
          line("      -- " + v.file->path);
        } else {
          messagesInside(v.includes[inc].second);
        }
        ++inc;
      }
    }
  }

  FeContext& cx_;
  const ListingRecorder& rec_;
  std::map<std::pair<uint32_t, uint32_t>, std::vector<size_t>> byLine_;
  std::map<uint32_t, std::vector<size_t>> byFile_;
  std::vector<bool> shown_;
  std::map<const SourceFile*, std::vector<std::string>> lines_;  // a file's lines, split once
  std::string out_;
  std::string date_;
  int page_ = 0;
  int onPage_ = 0;
};

}  // namespace

void ListingRecorder::enterFile(SrcLoc from, const SourceFile& file) {
  Visit v;
  v.file = &file;
  visits_.push_back(v);
  size_t index = visits_.size() - 1;
  // The includer is the file being read.
  if (from.line != 0 && !stack_.empty()) visits_[stack_.back()].includes.emplace_back(from.line, index);
  stack_.push_back(index);
}

void ListingRecorder::delivered(const Token& t) {
  if (!expandMacros_ || t.kind == Tok::Eof) return;
  auto key = std::make_pair(t.loc.file, t.loc.line);
  std::string& text = lineText_[key];
  if (!text.empty() && (t.flags & kLeadingSpace)) text += ' ';
  text += t.text;
  if (t.flags & kFromMacro) expansions_[key] = text;
  else if (expansions_.count(key)) expansions_[key] = text;
}

std::string makeListing(FeContext& cx, const ListingRecorder& recorder) {
  Writer w(cx, recorder);
  return w.run();
}

}  // namespace velmora::fe
