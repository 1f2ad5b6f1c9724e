// Source files: reading, the logical text (translation phases 1 and 2) and
// the offset-to-place map. See source.h.
#include "source.h"

#include <array>

#include "files.h"

namespace velmora::fe {

namespace {

// The character a trigraph "??x" stands for, or 0.
char trigraphOf(char c) {
  switch (c) {
    case '=': return '#';
    case '(': return '[';
    case '/': return '\\';
    case ')': return ']';
    case '\'': return '^';
    case '<': return '{';
    case '!': return '|';
    case '>': return '}';
    case '-': return '~';
    default: return 0;
  }
}

}  // namespace

SourceManager::SourceManager() {
  names_.push_back("");
  nameIndex_[""] = 0;
}

uint32_t SourceManager::nameIndex(const std::string& name) {
  auto it = nameIndex_.find(name);
  if (it != nameIndex_.end()) return it->second;
  uint32_t i = uint32_t(names_.size());
  names_.push_back(name);
  nameIndex_[name] = i;
  return i;
}

std::unique_ptr<SourceFile> SourceManager::make(const std::string& name, std::string content) {
  auto f = std::make_unique<SourceFile>();
  f->path = name;
  f->folder = folderOf(name);
  f->physical = std::move(content);
  const std::string& in = f->physical;
  std::string& out = f->text;
  out.reserve(in.size() + 1);
  auto& segs = f->segments;
  segs.reserve(in.size() / 24 + 2);
  uint32_t line = 1;
  uint32_t col = 1;
  segs.push_back({0, 1, 1});
  size_t i = 0, n = in.size();
  // A backslash (or its trigraph) of `width` characters at i that ends its
  // line is a splice: the line end is skipped with it.
  auto splice = [&](size_t width) {
    size_t j = i + width;
    if (j < n && in[j] == '\r' && j + 1 < n && in[j + 1] == '\n') ++j;
    if (j >= n || in[j] != '\n') return false;
    i = j + 1;
    ++line;
    col = 1;
    segs.push_back({uint32_t(out.size()), line, col});
    return true;
  };
  // Each step takes a run of characters that need nothing, or one physical
  // character (or a trigraph, a CR LF, a splice) and writes at most one
  // logical character.
  static const auto kPlain = [] {
    std::array<bool, 256> plain{};
    plain.fill(true);
    for (unsigned char c : {'?', '\\', '\r', '\n'}) plain[c] = false;
    return plain;
  }();
  while (i < n) {
    size_t run = i;
    while (run < n && kPlain[static_cast<unsigned char>(in[run])]) ++run;
    if (run > i) {
      out.append(in, i, run - i);
      col += uint32_t(run - i);
      i = run;
      continue;
    }
    char c = in[i];
    if (c == '?' && i + 2 < n && in[i + 1] == '?' && trigraphOf(in[i + 2])) {
      c = trigraphOf(in[i + 2]);
      f->trigraphs = true;
      if (c == '\\' && splice(3)) continue;
      out += c;
      i += 3;
      col += 3;
      segs.push_back({uint32_t(out.size()), line, col});
      continue;
    }
    if (c == '\\' && splice(1)) continue;
    if (c == '\r' && i + 1 < n && in[i + 1] == '\n') {
      ++i;
      continue;  // the LF that follows ends the line
    }
    out += c;
    ++i;
    if (c == '\n') {
      ++line;
      col = 1;
      segs.push_back({uint32_t(out.size()), line, col});
    } else {
      ++col;
    }
  }
  if (out.empty() || out.back() != '\n') {
    out += '\n';
  }
  return f;
}

const SourceFile* SourceManager::load(const std::string& path) {
  auto it = byPath_.find(path);
  if (it != byPath_.end()) return files_[it->second].get();
  std::string content;
  if (!platform::isRegularFile(path) || !platform::readFile(path, content)) return nullptr;
  auto f = make(path, std::move(content));
  f->id = uint32_t(files_.size());
  byPath_[path] = f->id;
  nameIndex(path);
  files_.push_back(std::move(f));
  return files_.back().get();
}

const SourceFile* SourceManager::loadText(const std::string& name, const std::string& content) {
  auto f = make(name, content);
  f->id = uint32_t(files_.size());
  files_.push_back(std::move(f));
  return files_.back().get();
}

void SourceManager::position(const SourceFile& f, uint32_t offset, size_t& hint, uint32_t& line, uint32_t& col) {
  const auto& s = f.segments;
  if (hint >= s.size() || s[hint].offset > offset) hint = 0;
  while (hint + 1 < s.size() && s[hint + 1].offset <= offset) ++hint;
  // Several segments may start at one offset (a splice right after a line
  // end); the last of them holds the place.
  line = s[hint].line;
  col = s[hint].col + (offset - s[hint].offset);
}

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || (!name.empty() && name[0] == '/')) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace velmora::fe
