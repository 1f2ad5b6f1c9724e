// Source files of one compilation: each file is read once, its logical text
// made (line ends normalised, trigraphs replaced, backslash-newline splices
// removed) together with a map from logical offsets back to physical lines
// and columns, so that every message points at the place the user wrote.
//
// Display names are a second table: a file's own name, or a name given by a
// "#line" directive. A SrcLoc's file field indexes this table.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::fe {

// From this logical offset on, the text sits at physical line `line`,
// column `col` (both from 1) and advances one column per character.
struct SourceSegment {
  uint32_t offset;
  uint32_t line;
  uint32_t col;
};

struct SourceFile {
  uint32_t id = 0;
  std::string path;    // as opened, '/' separators
  std::string folder;  // the folder part of path ("" for the current folder)
  std::string text;    // logical text; always ends in '\n'
  std::vector<SourceSegment> segments;
  std::string physical;  // the file as read (CR LF lines kept), for the listing
  bool trigraphs = false;
};

class SourceManager {
 public:
  SourceManager();
  // Loads a file; null when it cannot be read. A path read before gives the
  // same object.
  const SourceFile* load(const std::string& path);
  // A file from memory (tests, _Pragma operands).
  const SourceFile* loadText(const std::string& name, const std::string& content);

  const SourceFile& file(uint32_t id) const { return *files_[id]; }
  size_t fileCount() const { return files_.size(); }

  // Display names: index 0 is "" (no place).
  uint32_t nameIndex(const std::string& name);
  const std::string& name(uint32_t index) const { return names_[index]; }

  // Physical line and column of a logical offset (a linear search from a
  // hint segment, which the lexer keeps as it moves forward).
  static void position(const SourceFile& f, uint32_t offset, size_t& hint, uint32_t& line, uint32_t& col);

 private:
  std::unique_ptr<SourceFile> make(const std::string& name, std::string content);
  std::vector<std::unique_ptr<SourceFile>> files_;
  std::unordered_map<std::string, uint32_t> byPath_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, uint32_t> nameIndex_;
};

// The folder part of a path ("" when it has none) and path joined to folder.
std::string folderOf(const std::string& path);
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace velmora::fe
