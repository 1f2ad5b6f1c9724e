// Source files and line input: the stack of open files with their line
// numbers, the include search order and logical lines (comment lines,
// continuation, string joining, line ends).
//
// Layer: input (README.md).
#include "source.h"

#include <dirent.h>
#include <sys/stat.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "folders.h"
#include "messages.h"
#include "record_list.h"

namespace {

std::string slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Only a file is a source: a folder opens for reading too (an empty name
// beside the including file is its folder) and would read as no lines.
std::FILE* try_open(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  struct stat st;
  if (f && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

// Installation data is opened by its exact name first, then by a
// case-insensitive match in the same folder.
std::FILE* open_in_folder(const std::string& folder, const std::string& name, std::string* opened) {
  std::string path = folder + "/" + name;
  if (std::FILE* f = try_open(path)) {
    *opened = path;
    return f;
  }
  if (name.find('/') != std::string::npos) return nullptr;
  DIR* d = opendir(folder.c_str());
  if (!d) return nullptr;
  std::FILE* f = nullptr;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      path = folder + "/" + e->d_name;
      if ((f = try_open(path))) {
        *opened = path;
        break;
      }
    }
  }
  closedir(d);
  return f;
}

// Reads the next block of the file into its buffer; false at the end.
bool refill(SourceFile& f) {
  if (f.at_end) return false;
  size_t n = std::fread(f.buffer.data(), 1, f.buffer.size(), f.handle);
  f.begin = 0;
  f.end = n;
  f.block_has_nul = n > 0 && std::memchr(f.buffer.data(), '\0', n);
  if (n == 0) f.at_end = true;
  return n > 0;
}

// Reads one physical line onto `out`, of any length: up to and with its
// line feed. A NUL character ends the line's text. False at the end of the
// file with nothing read.
bool read_physical_in_pieces(SourceFile& f, std::string& out) {
  const size_t start = out.size();
  size_t taken = 0;
  bool nul = false;
  for (;;) {
    if (f.begin == f.end && !refill(f)) break;
    nul |= f.block_has_nul;
    const char* from = f.buffer.data() + f.begin;
    const size_t n = f.end - f.begin;
    const char* feed = static_cast<const char*>(std::memchr(from, '\n', n));
    const size_t len = feed ? size_t(feed - from) + 1 : n;
    out.append(from, len);
    f.begin += len;
    taken += len;
    if (feed) break;
  }
  if (taken == 0) return false;
  if (nul && std::memchr(out.data() + start, '\0', taken)) out.resize(start + std::strlen(out.data() + start));
  // A CR before the LF is dropped: CR LF files read like LF files.
  size_t n = out.size() - start;
  if (n >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\r') out.erase(out.size() - 2, 1);
  return true;
}

// The same; most lines lie whole in the block read ahead, free of NULs.
inline bool read_physical(SourceFile& f, std::string& out) {
  const size_t avail = f.end - f.begin;
  if (avail == 0 || f.block_has_nul) return read_physical_in_pieces(f, out);
  const char* from = f.buffer.data() + f.begin;
  const char* feed = static_cast<const char*>(std::memchr(from, '\n', avail));
  if (!feed) return read_physical_in_pieces(f, out);
  const size_t len = size_t(feed - from) + 1;
  f.begin += len;
  // A CR before the LF is dropped: CR LF files read like LF files.
  if (len >= 2 && feed[-1] == '\r') {
    out.append(from, len - 2);
    out += '\n';
  } else {
    out.append(from, len);
  }
  return true;
}

bool join_quoted_strings(std::string& s) {
  if (s.empty() || s[0] != '"') return false;
  size_t q1 = s.find('"', 1);
  if (q1 == std::string::npos) return false;
  size_t j = q1 + 1;
  while (j < s.size() && s[j] != '"' && s[j] != '+' && s[j] != '\n' && s[j] != '\r') ++j;
  if (j >= s.size() || s[j] != '+') return false;
  size_t q2 = j + 1;
  while (q2 < s.size() && (s[q2] == ' ' || s[q2] == '\t')) ++q2;
  if (q2 >= s.size() || s[q2] != '"') return false;
  size_t q3 = s.find('"', q2 + 1);
  if (q3 == std::string::npos) return false;
  std::string second = s.substr(q2 + 1, q3 - q2 - 1);
  size_t span = q3 - q1 + 1;
  std::string replacement = second + '"';
  replacement.append(span - replacement.size(), ' ');
  s.replace(q1, span, replacement);
  return true;
}

void normalise_line_end(std::string& s) {
  if (!s.empty() && s.back() == '\n') s.back() = '\r';
  else s += '\r';
  s += '\n';
}

bool already_open(const AsmContext& cx, std::FILE* handle) {
  struct stat st;
  if (fstat(fileno(handle), &st) != 0) return false;
  for (const auto& f : cx.files) {
    struct stat other;
    if (fstat(fileno(f->handle), &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino) return true;
  }
  return false;
}

}  // namespace

std::FILE* find_source_file(const AsmContext& cx, const std::string& given, const std::string& including,
                            std::string* opened) {
  std::string name = slashes(given);
  *opened = name;
  std::FILE* handle = try_open(name);
  if (!handle && !including.empty() && name[0] != '/') {
    size_t slash = including.rfind('/');
    if (slash != std::string::npos) {
      *opened = including.substr(0, slash + 1) + name;
      handle = try_open(*opened);
    }
  }
  if (!handle && name[0] != '/') {
    std::string folder = velmora::platform::installSubdir("include");
    handle = open_in_folder(folder, name, opened);
  }
  if (!handle && name[0] != '/') {
    const std::string& list = cx.settings.include_path;
    size_t start = 0;
    while (!handle && start <= list.size()) {
      size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      std::string element = slashes(list.substr(start, end - start));
      size_t b = element.find_first_not_of(" \t");
      if (b != std::string::npos) {
        *opened = element.substr(b) + "/" + name;
        handle = try_open(*opened);
      }
      start = end + 1;
    }
  }
  if (!handle) *opened = name;
  return handle;
}

bool open_source_file(AsmContext& cx, const std::string& given, bool report) {
  std::string name = slashes(given);
  for (const auto& f : cx.files) {
    if (strcasecmp(f->name.c_str(), name.c_str()) == 0) {
      asm_error(cx, 32, "Recursive inclusion of file \"%s\"", name.c_str());
      return false;
    }
  }
  std::string opened;
  std::FILE* handle = find_source_file(cx, name, cx.files.empty() ? std::string() : cx.files.back()->name, &opened);
  if (handle && already_open(cx, handle)) {
    // The same file reached under another name (beside the including file,
    // say) is a recursive inclusion too; opening it again would not end.
    std::fclose(handle);
    asm_error(cx, 32, "Recursive inclusion of file \"%s\"", name.c_str());
    return false;
  }
  if (!handle) {
    if (!report) return false;
    if (cx.files.empty()) asm_error(cx, 23, "Cannot open source input file \"%s\"", name.c_str());
    else asm_error(cx, 23, "Cannot open include file \"%s\"", name.c_str());
    asm_exit(cx, 1);
  }
  if (!cx.files.empty()) {
    cx.files.back()->saved_line = uint16_t(cx.line_number);
    if (cx.first_pass) {
      // The mark names the file and the index its lines will carry.
      StatementRecord* mark = append_statement(cx, STMT_INCLUDE);
      mark->text = opened;
      mark->words[0] = cx.files_opened + 1;
    }
  }
  ++cx.files_opened;
  cx.current_file_index = cx.files_opened;
  auto f = std::make_unique<SourceFile>();
  f->handle = handle;
  f->name = opened;
  f->index = uint8_t(cx.current_file_index);
  f->buffer.resize(1 << 16);
  std::setvbuf(handle, nullptr, _IONBF, 0);
  cx.files.push_back(std::move(f));
  if (cx.current_file_index >= 1 && cx.current_file_index <= 20) cx.include_names[cx.current_file_index] = opened;
  cx.line_number = 0;
  ++cx.include_depth;
  return true;
}

void close_source_file(AsmContext& cx) {
  if (cx.files.empty()) return;
  std::fclose(cx.files.back()->handle);
  cx.files.pop_back();
  --cx.include_depth;
  if (!cx.files.empty()) {
    cx.line_number = cx.files.back()->saved_line;
    cx.current_file_index = cx.files.back()->index;
  }
}

void skip_to_end_of_file(AsmContext& cx) {
  if (cx.files.empty()) return;
  SourceFile& f = *cx.files.back();
  f.begin = f.end = 0;
  f.at_end = true;
}

namespace {

// The common case of read_source_line: a file's line lying whole in the
// block read ahead that needs none of the handling there (no comment line,
// no continuation, no strings to join, no NUL). False, with nothing read,
// for any other.
inline bool read_plain_line(AsmContext& cx) {
  if (!cx.macro_queue.empty() || cx.files.empty()) return false;
  SourceFile& f = *cx.files.back();
  if (f.begin >= f.end || f.block_has_nul) return false;
  const char* from = f.buffer.data() + f.begin;
  const size_t avail = f.end - f.begin;
  const char* feed = static_cast<const char*>(std::memchr(from, '\n', avail));
  if (!feed || feed == from) return false;
  const char* end = feed[-1] == '\r' ? feed - 1 : feed;  // a CR before the LF is dropped
  const size_t n = size_t(end - from);
  if (n == 0 || from[0] == '*' || from[0] == '"' || end[-1] == '\\') return false;
  ++cx.lines_assembled;
  f.begin += size_t(feed - from) + 1;
  ++cx.line_number;
  f.saved_line = uint16_t(cx.line_number);
  // The line ends in CR LF: the two characters after the text are taken
  // along (when the block holds them) and overwritten.
  std::string& line = cx.line;
  if (n + 2 <= avail) {
    line.assign(from, n + 2);
  } else {
    line.assign(from, n);
    line.push_back('\r');
    line.push_back('\n');
  }
  line[n] = '\r';
  line[n + 1] = '\n';
  return true;
}

// Any other line, and the end of input.
bool read_other_line(AsmContext& cx) {
  ++cx.lines_assembled;
  if (!cx.macro_queue.empty()) {
    cx.current_macro_line = std::make_unique<QueuedLine>(std::move(cx.macro_queue.front()));
    cx.macro_queue.pop_front();
    cx.line = cx.current_macro_line->text;
    return true;
  }
  if (cx.files.empty()) {
    cx.line = "*** EOF ***\n";
    return false;
  }
  std::string& line = cx.line;
  line.clear();
  for (;;) {
    size_t start = line.size();
    if (cx.files.empty()) {
      if (start == 0) {
        line = "*** EOF ***\n";
        return false;
      }
      break;  // a continued last line is still delivered
    }
    if (!read_physical(*cx.files.back(), line)) {
      close_source_file(cx);
      continue;
    }
    ++cx.line_number;
    if (line[start] == '*') {
      line.resize(start);
      continue;
    }
    cx.files.back()->saved_line = uint16_t(cx.line_number);
    size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
    if (first < line.size() && line[first] == ';') break;
    size_t end = line.size();
    if (end > 0 && line[end - 1] == '\n') --end;
    if (end > start && line[end - 1] == '\\') {
      line.resize(end - 1);
      ++cx.lines_assembled;
      continue;
    }
    break;
  }
  while (join_quoted_strings(line)) {
  }
  normalise_line_end(line);
  return true;
}

}  // namespace

bool read_source_line(AsmContext& cx) { return read_plain_line(cx) || read_other_line(cx); }

void include_directive(AsmContext& cx, const std::string& operand) { open_source_file(cx, operand, true); }

void title_directive(AsmContext& cx, const std::string& operand, bool subtitle) {
  StatementRecord* r = append_statement(cx, subtitle ? STMT_SUBTITLE : STMT_TITLE);
  r->text = operand.empty() ? " " : operand;
}

void comment_directive(AsmContext& cx, size_t position) {
  size_t p = position;
  while (cx.line[p] == ' ' || cx.line[p] == '\t') ++p;
  char delimiter = cx.line[p];
  if (delimiter == '\0' || delimiter == '\r' || delimiter == '\n') return;
  if (cx.line.find(delimiter, p + 1) != std::string::npos) return;
  std::string physical;
  for (;;) {
    physical.clear();
    if (cx.files.empty() || !read_physical(*cx.files.back(), physical)) {
      --cx.line_number;
      asm_error(cx, 61, "End-of-file found within \"COMMENT\" directive");
      ++cx.line_number;
      return;
    }
    ++cx.line_number;
    if (physical.find(delimiter) != std::string::npos) return;
  }
}
