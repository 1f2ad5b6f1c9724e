// Source files and line input: the stack of open files with their line
// numbers, the include search order, logical lines (comment lines,
// continuation, string joining, line ends) and the main line loop.
#include "source.h"

#include <dirent.h>
#include <sys/stat.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "asm_tokens.h"
#include "folders.h"
#include "messages.h"
#include "record_list.h"
#include "scanner.h"
#include "symbols.h"

namespace {

constexpr size_t kPhysicalRead = kPhysicalLineLimit;

std::string slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::FILE* try_open(const std::string& path) { return std::fopen(path.c_str(), "r"); }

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

// Reads one physical line onto `out`: up to and with its line feed, at most
// kPhysicalRead characters (the rest of a longer line is the next physical
// line). A NUL character ends the line's text. False at the end of the file
// with nothing read.
bool read_physical_in_pieces(SourceFile& f, std::string& out) {
  const size_t start = out.size();
  size_t taken = 0;
  bool nul = false;
  for (;;) {
    if (f.begin == f.end && !refill(f)) break;
    nul |= f.block_has_nul;
    const char* from = f.buffer.data() + f.begin;
    const size_t n = std::min(f.end - f.begin, kPhysicalRead - taken);
    const char* feed = static_cast<const char*>(std::memchr(from, '\n', n));
    const size_t len = feed ? size_t(feed - from) + 1 : n;
    out.append(from, len);
    f.begin += len;
    taken += len;
    if (feed || taken == kPhysicalRead) break;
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
  const char* feed = static_cast<const char*>(std::memchr(from, '\n', std::min(avail, kPhysicalRead)));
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

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

struct NameChars {
  bool start[256] = {};
  bool part[256] = {};
  NameChars() {
    for (int c = 0; c < 256; ++c) {
      start[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' || c == '$' || c == '?';
      part[c] = start[c] || (c >= '0' && c <= '9') || c == '#';
    }
  }
};
const NameChars kNameChars;
bool ident_start(char c) { return kNameChars.start[static_cast<unsigned char>(c)]; }
bool ident_char(char c) { return kNameChars.part[static_cast<unsigned char>(c)]; }

// Whether the first word of the line could be one of the directives below;
// most lines are not, and skip the keyword look-up.
bool may_be_line_directive(const std::string& line) {
  size_t p = 0;
  while (line[p] == ' ' || line[p] == '\t' || line[p] == ':') ++p;
  if (line[p] == '.') ++p;
  size_t b = p;
  while (ident_char(line[p])) ++p;
  size_t n = p - b;
  if (n < 4 || n > 8) return false;
  char w[9];
  for (size_t i = 0; i < n; ++i) w[i] = upper_ascii(line[b + i]);
  std::string_view word(w, n);
  return word == "INCLUDE" || word == "COPY" || word == "TITLE" || word == "SUBTITLE" || word == "COMMENT" ||
         word == "SBLOCK";
}

// Whether any character of the line could start the name of a string
// equate: most lines hold none, and skip the scan below.
bool may_hold_string_equate(const AsmContext& cx) {
  const std::string& line = cx.line;
  if (cx.string_equate_initial_count <= 4) {
    // Few initials (REGDIR alone gives two): searched for one by one.
    for (int i = 0; i < cx.string_equate_initial_count; ++i)
      if (std::memchr(line.data(), cx.string_equate_initial_list[i], line.size())) return true;
    return false;
  }
  const uint8_t* initial = cx.string_equate_initial;
  for (char c : line)
    if (initial[static_cast<unsigned char>(c)]) return true;
  return false;
}

// Whether any name in the line could be a string equate: a character scan
// that skips strings and the comment, ahead of the exact token pass.
bool may_need_substitution(const AsmContext& cx) {
  const std::string& s = cx.line;
  size_t i = 0, n = s.size();
  while (i < n) {
    char c = s[i];
    if (c == ';') return false;
    if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < n && s[j] != c && s[j] != '\r') j += (s[j] == '\\' && c == '"' && j + 1 < n) ? 2 : 1;
      if (c == '\'' && (j >= n || s[j] != c)) {
        ++i;  // a lone apostrophe starts no string
        continue;
      }
      i = j + 1;
      continue;
    }
    if (c >= '0' && c <= '9') {
      while (i < n && ident_char(s[i])) ++i;
      continue;
    }
    if (ident_start(c)) {
      size_t b = i;
      while (i < n && ident_char(s[i])) ++i;
      if (may_be_string_equate(cx, std::string_view(s).substr(b, i - b))) return true;
      continue;
    }
    ++i;
  }
  return false;
}

// The line-level directives of this layer, used when no pre-processor is
// installed: INCLUDE, TITLE, SUBTITLE, COMMENT and .SBLOCK.
bool line_directives(AsmContext& cx) {
  if (!may_be_line_directive(cx.line)) return false;
  cx.scan_pos = 0;
  std::string text;
  int code = first_keyword(cx, &text);
  auto operand_start = [&]() {
    size_t p = cx.scan_pos;
    while (cx.line[p] == ' ' || cx.line[p] == '\t') ++p;
    return p;
  };
  switch (code) {
    case T_D_INCLUDE: {
      size_t p = operand_start();
      if (cx.line[p] == '"' || cx.line[p] == '\'') return false;
      size_t e = p;
      while (e < cx.line.size() && !std::strchr("\r\n; \t", cx.line[e])) ++e;
      include_directive(cx, cx.line.substr(p, e - p));
      return true;
    }
    case T_D_TITLE: case T_D_SUBTITLE: {
      size_t p = operand_start();
      if (cx.line[p] == '"' || cx.line[p] == '\'') return false;
      size_t e = p;
      while (e < cx.line.size() && !std::strchr("\r\n;", cx.line[e])) ++e;
      title_directive(cx, cx.line.substr(p, e - p), code == T_D_SUBTITLE);
      return true;
    }
    case T_D_COMMENT:
      comment_directive(cx, cx.scan_pos);
      return true;
    case T_PRE_SBLOCK:
      return true;
    default:
      return false;
  }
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
  const char* feed = static_cast<const char*>(std::memchr(from, '\n', std::min(avail, kPhysicalRead)));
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

void substitute_string_equates(AsmContext& cx) {
  cx.scan_pos = 0;
  std::string text;
  bool after_ifdef = false;
  int replacements = 0;
  for (;;) {
    size_t start = cx.scan_pos;
    int code = preprocess_token(cx, &text);
    if (code == T_END_OF_INPUT || code == T_END_OF_STATEMENT) break;
    if (code == T_BLANK) continue;
    if (code != T_IDENTIFIER) {
      after_ifdef = false;
      continue;
    }
    // The name that directly follows IFDEF is not replaced. A text that
    // leads back to its own name would not end: replacements are bounded.
    if (!after_ifdef && replacements < 1000) {
      if (SymbolEntry* s = sym_lookup(cx, text, SYM_STRING_EQU)) {
        cx.line.replace(start, text.size(), s->text);
        cx.scan_pos = start;
        ++replacements;
        continue;
      }
    }
    // IFDEF is written in upper or lower case (any case under IGCASE).
    after_ifdef = !after_ifdef && text.size() == 5 &&
                  (text == "IFDEF" || text == "ifdef" || (cx.settings.igcase && fold_upper(cx, text) == "IFDEF"));
  }
  cx.scan_pos = 0;
}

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

void assemble_lines(AsmContext& cx) {
  while (read_plain_line(cx) || read_other_line(cx)) {
    cx.preprocessing = true;
    if (cx.string_equates && may_hold_string_equate(cx) && may_need_substitution(cx)) substitute_string_equates(cx);
    bool consumed = cx.hooks.preprocess_line ? cx.hooks.preprocess_line(cx) : line_directives(cx);
    cx.preprocessing = false;
    if (!consumed) {
      reset_scanner(cx);
      if (cx.hooks.parse_line) {
        cx.hooks.parse_line(cx);
      } else {
        do scan_token(cx);
        while (cx.token != T_END_OF_INPUT);
      }
    }
    // An expansion line's records stay keyed by it while it is handled; its
    // listing record follows them.
    if (cx.current_macro_line && cx.hooks.finish_macro_line) cx.hooks.finish_macro_line(cx);
    cx.current_macro_line.reset();
  }
}
