// The directive writer EMIT: every line that is not a machine instruction is
// asked for by an abstract directive name, formatted from the directive table
// (directives.tab, the dialect vexaasm reads) and appended to the current
// section. Arguments are typed and checked against the directive's template.
// EMIT also keeps the module's imported and exported names, written at the
// module end.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cstring>
#include <unordered_map>

#include "context.h"

namespace velmora::cg {

int32_t source_file_index(CgContext& cx) {
  if (cx.file && cx.lastFileSeen != cx.file) {
    int32_t found = -1;
    for (size_t i = 0; i < cx.files.size() && found < 0; ++i)
      if (cx.files[i].name == cx.file) found = int32_t(i);
    if (found < 0) {
      if (cx.files.size() >= kMaxSourceFiles) return -1;
      cx.files.push_back(SourceFile{cx.file, nullptr, 0});
      found = int32_t(cx.files.size() - 1);
    }
    cx.lastFileSeen = cx.file;
    cx.lastFileIndex = found;
  }
  return cx.lastFileIndex < 0 ? 0 : cx.lastFileIndex;
}

void append_line(CgContext& cx, CgInstr* line) {
  Section& s = cx.sections[cx.current];
  line->line = uint16_t(cx.line);
  line->next = nullptr;
  line->prev = s.last;
  if (s.last) s.last->next = line;
  else s.first = line;
  s.last = line;
}

namespace {

#include "cg_directives_table.inc"

int icompare(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    int x = std::toupper(static_cast<unsigned char>(a[i])), y = std::toupper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  return b[i] ? -1 : 0;
}

// Argument i as a number or a text; a mismatch is an internal error.
int64_t number_arg(CgContext& cx, const std::vector<EmitArg>& args, size_t i) {
  if (i < args.size())
    if (const int64_t* v = std::get_if<int64_t>(&args[i].v)) return *v;
  internal_error(cx, 12, 1);
}

std::string text_arg(CgContext& cx, const std::vector<EmitArg>& args, size_t i) {
  if (i < args.size()) {
    if (const std::string* s = std::get_if<std::string>(&args[i].v)) return *s;
    if (const std::string_view* s = std::get_if<std::string_view>(&args[i].v)) return std::string(*s);
  }
  internal_error(cx, 12, 2);
}

// Applies a printf-style template to the arguments from `first`, taking one
// per conversion; answers how many it took.
size_t apply_template(CgContext& cx, std::string& out, const char* t, const std::vector<EmitArg>& args, size_t first) {
  size_t used = 0;
  char buf[64];
  for (; *t; ++t) {
    if (*t != '%') {
      out.push_back(*t);
      continue;
    }
    ++t;
    if (*t == '%') {
      out.push_back('%');
      continue;
    }
    // A zero fill or left alignment and a field width, as in "%06x".
    bool zero = false, left = false;
    for (; *t == '0' || *t == '-'; ++t) (*t == '0' ? zero : left) = true;
    int width = 0;
    for (; *t >= '0' && *t <= '9'; ++t) width = std::min(width * 10 + (*t - '0'), 32);
    if (*t == 'l') ++t;  // numbers are 32-bit on the target either way
    switch (*t) {
      case 'd': {
        const int32_t v = int32_t(number_arg(cx, args, first + used));
        std::snprintf(buf, sizeof buf, left ? "%-*" PRId32 : zero ? "%0*" PRId32 : "%*" PRId32, width, v);
        out += buf;
        break;
      }
      case 'x': {
        const uint32_t v = uint32_t(number_arg(cx, args, first + used));
        std::snprintf(buf, sizeof buf, left ? "%-*" PRIx32 : zero ? "%0*" PRIx32 : "%*" PRIx32, width, v);
        out += buf;
        break;
      }
      case 's': out += text_arg(cx, args, first + used); break;
      default: internal_error(cx, 12, 3);
    }
    ++used;
  }
  return used;
}

CgInstr* new_line(CgContext& cx, const DirectiveEntry* entry, int32_t location) {
  CgInstr* line = cx.pools.make<CgInstr>(ir::IrPool::Main);
  line->kind = CgInstr::Directive;
  line->directive = entry;
  line->location = location;
  return line;
}

// The index of the current source file in the file table.
int32_t file_index(CgContext& cx) {
  int32_t index = source_file_index(cx);
  if (index < 0) {
    std::fputs("\n***** EMIT - file stack overflow *****\n", cx.console);
    cg_exit(cx, 1);
  }
  return index;
}

bool printable(uint32_t c) { return c >= 32 && c <= 126; }

// A string's items: quoted runs of printable characters, and runs of the
// others as numbers on lines of the element directive. Lines are kept below
// the assembler's line length by splitting a long run over several lines.
void string_items(CgContext& cx, CgInstr*& line, std::string& text, const DirectiveEntry* entry, std::string_view bytes,
                  uint32_t length, bool wide) {
  const char* elementTemplate = wide ? "\tDW\t" : "\tDB\t";
  auto item = [&](uint32_t i) -> uint32_t {
    if (!wide) return static_cast<unsigned char>(bytes[i]);
    return uint32_t(static_cast<unsigned char>(bytes[2 * i])) | uint32_t(static_cast<unsigned char>(bytes[2 * i + 1]))
                                                                    << 8;
  };
  auto close_line = [&](const char* start) {
    line->text = cx.pools.pool_strdup(text.c_str());
    append_line(cx, line);
    line = new_line(cx, entry, 0);
    text = start;
  };
  text = entry->format;
  bool hasItem = false;
  uint32_t i = 0;
  while (i < length) {
    if (printable(item(i))) {
      text.push_back('"');
      while (i < length && printable(item(i))) {
        if (text.size() >= kMaxStringLine) {
          text.push_back('"');
          close_line(entry->format);
          text.push_back('"');
        }
        char c = char(item(i++));
        if (c == '"' || c == '\\') text.push_back('\\');
        text.push_back(c);
      }
      text.push_back('"');
      hasItem = true;
    } else {
      if (hasItem) close_line(entry->format);
      uint32_t v = item(i++);
      int32_t value = wide ? int32_t(int16_t(v)) : int32_t(int8_t(v));
      text = elementTemplate + std::to_string(value);
      while (i < length && !printable(item(i))) {
        if (text.size() >= kMaxStringLine) close_line(elementTemplate);
        else text.push_back(',');
        uint32_t w = item(i++);
        text += std::to_string(wide ? int32_t(int16_t(w)) : int32_t(int8_t(w)));
      }
      hasItem = true;
      if (i < length) {
        close_line(entry->format);
        hasItem = false;
      }
    }
  }
}

// An infinity (or a NaN, which only a damaged intermediate file holds) has
// no decimal text the assembler reads back: "+INF" would be taken for a
// symbol. Such a value is written as the words of its IEEE pattern on a
// long-data line of the same bytes, its text in a comment: a float as the
// single the code's immediate loads use, a double as its low word and then
// its high word, in the order the assembler lays out a double.
void non_finite_data(CgContext& cx, std::string& text, const DirectiveEntry* e, const SoftFloat& f) {
  const DirectiveEntry* longData = find_directive(cx, ".DEFINE_LONG");
  const bool isDouble = std::strcmp(e->name, ".DEFINE_DOUBLE") == 0;
  uint32_t high, low = 0;
  if (isDouble) {
    high = ((f.w[0] & 1) << 31) | (((f.w[0] >> 1) & 0x7ff) << 20) | (((f.w[0] >> 12) & 0xf) << 16) | (f.w[0] >> 16);
    low = (f.w[1] >> 16) | (f.w[1] << 16);
  } else {
    uint32_t packed = 0;
    high = float_ieee_single(float_to_single_bits(&f, &packed));
  }
  const bool nan = isDouble ? ((high & 0xfffff) | low) != 0 : (high & 0x7fffff) != 0;
  std::vector<EmitArg> first{EmitArg(int64_t(int32_t(isDouble ? low : high)))};
  apply_template(cx, text, longData->format, first, 0);
  if (isDouble) {
    text += ',';
    text += std::to_string(int32_t(high));
  }
  text += nan ? "\t; NaN" : (high >> 31) ? "\t; -INF" : "\t; +INF";
}

}  // namespace

const DirectiveEntry* find_directive(CgContext& cx, std::string_view name) {
  // The callers name directives as the table spells them, once for every
  // line of data: such a name is found by its hash, the rest by the search
  // that ignores case (no two names of the table differ in case alone).
  static const std::unordered_map<std::string_view, const DirectiveEntry*> spelled = [] {
    std::unordered_map<std::string_view, const DirectiveEntry*> names;
    for (const DirectiveEntry& e : kDirectives) names.emplace(e.name, &e);
    return names;
  }();
  if (auto it = spelled.find(name); it != spelled.end()) return it->second;
  size_t lo = 0, hi = std::size(kDirectives);
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = icompare(name, kDirectives[mid].name);
    if (c == 0) return &kDirectives[mid];
    if (c < 0) hi = mid;
    else lo = mid + 1;
  }
  std::fprintf(cx.console, "\n***** EMIT -- Illegal directive \"%.*s\" *****\n", int(name.size()), name.data());
  cg_exit(cx, -1);
}

int format_directive(CgContext& cx, std::string& text, const DirectiveEntry* e, const std::vector<EmitArg>& args,
                     size_t& cursor) {
  text.clear();
  switch (e->kind) {
    case 0: apply_template(cx, text, e->format, args, cursor); return e->unit;
    case 1:
    case 6:
    case 8:
    case 3:
    case 11:
    case 7:
    case 9: {
      size_t takes = (e->kind == 3 || e->kind == 11) ? 2 : (e->kind == 7 || e->kind == 9) ? 3 : 1;
      size_t used = apply_template(cx, text, e->format, args, cursor);
      cursor += std::max(used, std::min(takes, args.size() - std::min(args.size(), cursor)));
      return e->unit;
    }
    case 2: {
      int64_t count = number_arg(cx, args, cursor);
      apply_template(cx, text, e->format, args, cursor);
      ++cursor;
      return int(e->unit * count);
    }
    case 4: {
      const SoftFloat* f = cursor < args.size() ? std::get_if<SoftFloat>(&args[cursor].v) : nullptr;
      if (!f) internal_error(cx, 12, 4);
      if (float_exponent(*f) == 2047) {
        non_finite_data(cx, text, e, *f);
        ++cursor;
        return e->unit;
      }
      char digits[32];
      std::string value = float_to_text(f, digits);
      if (value.size() == 1) value += ".0";
      std::vector<EmitArg> one{EmitArg(value)};
      apply_template(cx, text, e->format, one, 0);
      ++cursor;
      return e->unit;
    }
    case 12:
      if (std::strcmp(e->name, ".DEFINE_PASSTHRU") == 0) {
        std::string t = text_arg(cx, args, cursor++);
        cursor += apply_template(cx, text, t.c_str(), args, cursor);
      } else {
        text = text_arg(cx, args, cursor++);
      }
      return e->unit;
    default: internal_error(cx, 12, 5);
  }
}

void EMIT(CgContext& cx, std::string_view name, std::initializer_list<EmitArg> list) {
  std::vector<EmitArg> args(list);
  if (name == ".IMPORT") {
    std::string n = text_arg(cx, args, 0);
    if (cx.importIndex.count(n) || cx.exportNames.count(n)) return;
    ImportEntry entry;
    entry.section = uint8_t(number_arg(cx, args, 1));
    entry.name = n;
    cx.imports.push_front(entry);
    cx.importIndex.emplace(n, cx.imports.begin());
    return;
  }
  if (name == ".EXPORT") {
    std::string n = text_arg(cx, args, 0);
    if (cx.exportNames.count(n)) return;
    if (auto it = cx.importIndex.find(n); it != cx.importIndex.end()) {
      cx.imports.erase(it->second);
      cx.importIndex.erase(it);
    }
    cx.exports.push_back(n);
    cx.exportNames.insert(cx.exports.back());
    return;
  }
  const DirectiveEntry* entry = find_directive(cx, name);
  bool align = std::strcmp(entry->name, ".ALIGN") == 0;
  if (align && number_arg(cx, args, 0) == 1) return;
  Section& s = cx.sections[cx.current];
  CgInstr* line = new_line(cx, entry, s.location);
  std::string text;
  size_t cursor = 0;
  if (entry->kind == 5 || entry->kind == 13) {
    std::string_view bytes;
    if (!args.empty()) {
      if (const std::string_view* b = std::get_if<std::string_view>(&args[0].v)) bytes = *b;
      else internal_error(cx, 12, 6);
    }
    bool wide = entry->kind == 13;
    uint32_t length = uint32_t(wide ? bytes.size() / 2 : bytes.size());
    string_items(cx, line, text, entry, bytes, length, wide);
    s.location += int32_t(entry->unit * int64_t(length));
  } else {
    s.location += format_directive(cx, text, entry, args, cursor);
  }
  line->text = cx.pools.pool_strdup(text.c_str());
  if (std::strcmp(entry->name, ".SYM_REG") == 0 && !args.empty()) {
    if (CgRegister* const* r = std::get_if<CgRegister*>(&args.back().v)) line->extra.reg = *r;
    else line->extra.number = int32_t(number_arg(cx, args, 0));
  }
  if (std::strcmp(entry->name, ".DEFINE_LABEL") == 0 && args.size() > 1)
    if (const CgOperand* const* op = std::get_if<const CgOperand*>(&args[1].v)) line->extra.label = (*op)->symbol;
  line->fileIndex = uint8_t(file_index(cx));
  append_line(cx, line);
}

void emit_kept_line(CgContext& cx, CgInstr& line, std::string& text, std::string_view name,
                    std::initializer_list<EmitArg> list) {
  std::vector<EmitArg> args(list);
  const DirectiveEntry* entry = find_directive(cx, name);
  if (entry->kind == 5 || entry->kind == 13 || name == ".IMPORT" || name == ".EXPORT") internal_error(cx, 12, 6);
  Section& s = cx.sections[cx.current];
  line = CgInstr{};
  line.kind = CgInstr::Directive;
  line.directive = entry;
  line.location = s.location;
  size_t cursor = 0;
  s.location += format_directive(cx, text, entry, args, cursor);
  line.text = text.c_str();
  line.fileIndex = uint8_t(file_index(cx));
  append_line(cx, &line);
}

void NumberLines::add(std::string_view directive, int64_t value) {
  if (section_ >= 0 && (section_ != cx_.current || text_.size() + 40 > ir::IrPools::kBlockSpace)) flush();
  if (directive.data() != lastName_.data() || directive.size() != lastName_.size()) {
    lastName_ = directive;
    lastEntry_ = find_directive(cx_, directive);
    if (lastEntry_->kind != 8) internal_error(cx_, 12, 5);
    // The template of a plain number at its end ("\tDB\t%ld") is written
    // here; any other goes through the template writer.
    const std::string_view format = lastEntry_->format;
    const size_t percent = format.find('%');
    const std::string_view conversion = percent == std::string_view::npos ? "" : format.substr(percent);
    prefix_ = conversion == "%ld" || conversion == "%d" ? percent : std::string::npos;
  }
  Section& s = cx_.sections[cx_.current];
  if (section_ < 0) {
    section_ = cx_.current;
    location_ = s.location;
    first_ = lastEntry_;
  } else {
    text_.push_back('\n');
  }
  if (prefix_ != std::string::npos) {
    text_.append(lastEntry_->format, prefix_);
    // As the template writer takes a number: 32 bits wide.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, int32_t(value)).ptr;
    text_.append(digits, end);
    s.location += lastEntry_->unit;
  } else {
    std::string line;
    std::vector<EmitArg> args{EmitArg(value)};
    size_t cursor = 0;
    s.location += format_directive(cx_, line, lastEntry_, args, cursor);
    text_ += line;
  }
}

void NumberLines::flush() {
  if (section_ < 0) return;
  const int saved = cx_.current;
  cx_.current = section_;
  CgInstr* line = new_line(cx_, first_, location_);
  line->text = cx_.pools.pool_strdup(text_.c_str());
  line->fileIndex = uint8_t(file_index(cx_));
  append_line(cx_, line);
  cx_.current = saved;
  text_.clear();
  section_ = -1;
}

void emit_module_end(CgContext& cx) {
  flush_all_sections(cx);
  int code = find_space(cx, sec::CODE_SECT);
  cx.current = code;
  cx.sections[code].first = cx.sections[code].last = nullptr;
  const DirectiveEntry* import = find_directive(cx, ".IMPORT");
  const DirectiveEntry* exportEntry = find_directive(cx, ".EXPORT");
  int savedLine = cx.line;
  cx.line = 0;
  // A module of many functions exports every one: the lines go out one at
  // a time through one record, unless an include file's source lines are
  // still being interleaved, which the lines after them place
  // (flush_section).
  const bool oneByOne = cx.curFileIndex <= 0;
  CgInstr kept;
  std::string keptText;
  auto name_line = [&](const DirectiveEntry* entry, std::string text) {
    CgInstr* line = &kept;
    if (oneByOne) {
      kept = CgInstr{};
      kept.kind = CgInstr::Directive;
      kept.directive = entry;
      kept.location = cx.sections[code].location;
      keptText = std::move(text);
      kept.text = keptText.c_str();
    } else {
      line = new_line(cx, entry, cx.sections[code].location);
      line->text = cx.pools.pool_strdup(text.c_str());
    }
    append_line(cx, line);
    if (oneByOne) flush_section(cx, code);
  };
  for (const ImportEntry& e : cx.imports) {
    if (!e.referenced || e.suppressed) continue;
    std::string space = e.section < kSpaces ? cx.spaces[e.section].space : "";
    name_line(import, "\tXREF " + e.name + ":" + space);
  }
  // Newest first.
  for (auto it = cx.exports.rbegin(); it != cx.exports.rend(); ++it) name_line(exportEntry, "\tXDEF " + *it);
  cx.line = savedLine;
  cx.importIndex.clear();
  cx.imports.clear();
  cx.exportNames.clear();
  cx.exports.clear();
  EMIT(cx, ".FILE_END");
  flush_section(cx, code);
}

}  // namespace velmora::cg
