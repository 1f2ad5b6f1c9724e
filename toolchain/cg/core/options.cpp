// Pass options and the configuration file "Vexa.ini".
//
// Settings come from three sources, each overriding the one before: the
// keys' built-in defaults, "Vexa.ini" beside the program, and the pass
// option list (from the command line, and from the source's pragmas as
// OPTION nodes between functions).
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "context.h"
#include "ini.h"
#include "passargs.h"

namespace velmora::cg {

namespace {

// One option's listing text. A %s in display is where cg_pass_option inserts the option's value.
struct OptionRow {
  int id;
  const char* display;
};
#include "cg_pass_options_table.inc"

const OptionRow* option_row(int id) {
  for (const OptionRow& r : kOptionRows)
    if (r.id == id) return &r;
  return nullptr;
}

// Compares without regard to case. The casts matter because tolower is undefined for negative char
// values.
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The code segment of the code that follows: a segment pragma.
void switch_code_segment(CgContext& cx, const std::string& value) {
  // The word default, in any case, returns to the configured code segment, which is entered below
  // without being defined again.
  bool defined = iequal(value, "default");
  std::string name = defined ? cx.codeSegment : value;
  int code = find_space(cx, sec::CODE_SECT);
  cx.spaces[code].name = name;
  cx.current = code;
  Section& s = cx.sections[code];
  if (CgInstr* first = s.first) {
    const char* t = first->text ? first->text : "";
    while (*t == ' ' || *t == '\t') ++t;
    // A SEGMENT line at the head of the pending code is dropped; left in place, it would follow
    // the new lines and switch back to the old segment.
    if (first->kind == CgInstr::Directive && std::strncmp(t, "SEGMENT", 7) == 0) {
      s.first = first->next;
      if (s.first) s.first->prev = nullptr;
      else s.last = nullptr;
    }
  }
  CgInstr* before = s.last;  // the lines already pending stay after the new ones
  CgInstr* head = s.first;
  if (!defined) EMIT(cx, ".DEFINE_SEGMENT2", {name, cx.spaces[code].space});
  EMIT(cx, ".ENTER_SEGMENT", {name});
  // With nothing pending, the new lines already stand alone. Otherwise pending a, b and added x, y
  // form a, b, x, y and are relinked as x, y, a, b, with both ends of the section updated.
  if (before && head) {
    // Move the lines just added (after `before`) in front of the old ones.
    CgInstr* added = before->next;
    CgInstr* lastAdded = s.last;
    before->next = nullptr;
    s.last = before;
    lastAdded->next = head;
    head->prev = lastAdded;
    added->prev = nullptr;
    s.first = added;
  }
}

// Handles texts such as PUSH, POP or DISABLE 415. The words are matched in upper case, and the
// four that take a number include their trailing space, so the number starts right behind it.
void message_control_option(CgContext& cx, const std::string& v) {
  struct Form {
    const char* word;
    int32_t state;
  } forms[] = {{"ENABLE ", MessageControl::Enabled},
               {"DISABLE ", MessageControl::Disabled},
               {"ONCE ", MessageControl::Once},
               {"ERROR ", MessageControl::Error}};
  if (starts_with(v, "PUSH")) {
    message_control_push(cx.messages);
  } else if (starts_with(v, "POP")) {
    message_control_pop(cx.messages);
  } else {
    for (const Form& f : forms) {
      if (!starts_with(v, f.word)) continue;
      int n;
      // Numbers outside 400 to 499, and text that is no number, are ignored without a message.
      if (ir::scan_decimal(std::string_view(v).substr(std::strlen(f.word)), n) && n >= 400 && n <= 499)
        message_control_add(cx.messages, f.state, n);
      break;
    }
  }
  // Warnings are switched on whatever the text was, even if no form matched.
  cx.sw.warnings = 1;
}

}  // namespace

// Reads a leading integer by C's rules and stops at the first character that is no digit of its
// base: 0x1F gives 31, -010 gives -8, 12abc gives 12, and empty text gives 0. Larger values wrap
// modulo 2 to the 32.
int32_t c_number(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  uint32_t base = 10;
  // The prefix counts only with a hexadecimal digit after it; a bare 0x is read as octal 0 and
  // stops at the x.
  if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X') && i + 2 < t.size() &&
      std::isxdigit(static_cast<unsigned char>(t[i + 2]))) {
    base = 16;
    i += 2;
  } else if (i < t.size() && t[i] == '0') {
    base = 8;
  }
  uint32_t v = 0;
  for (; i < t.size(); ++i) {
    int c = std::tolower(static_cast<unsigned char>(t[i]));
    // 99 exceeds every base, so a character that is no digit ends the loop below.
    uint32_t d = c >= '0' && c <= '9' ? uint32_t(c - '0') : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10) : 99;
    if (d >= base) break;
    v = v * base + d;
  }
  return int32_t(negative ? 0u - v : v);
}

// Run this before read_config_file, since it overwrites every key in the table. Target data is
// refreshed once, after all keys are set.
void load_config_defaults(CgContext& cx) {
  size_t n;
  const ConfigKey* keys = config_key_table(&n);
  for (size_t i = 0; i < n; ++i) cx.keys[keys[i].number] = keys[i].defaultValue;
  cx.refresh_target();
}

// Returns -2 if the file cannot be opened, leaving the keys alone; otherwise 0, 2, 4, or 6 when
// both kinds of problem occurred. Good lines still take effect, and a later line for the same key
// replaces an earlier one.
int read_config_file(CgContext& cx, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -2;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  size_t n;
  const ConfigKey* keys = config_key_table(&n);
  int result = 0;
  // Key lines without sections: a bad line sets 2, an unknown key 4.
  formats::readIniLines(text, formats::IniDialect::KeyValues, [&](const formats::IniLine& line) {
    if (line.kind == formats::IniLine::Kind::Bad) result |= 2;
    if (line.kind != formats::IniLine::Kind::Entry) return;
    bool found = false;
    for (size_t i = 0; i < n && !found; ++i)
      if (iequal(line.name, keys[i].name)) {
        cx.keys[keys[i].number] = c_number(line.value);
        found = true;
      }
    if (!found) result |= 4;
  });
  cx.refresh_target();
  return result;
}

void cg_pass_option(CgContext& cx, int id, const std::string& value, std::string* optionText) {
  CgSwitches& s = cx.sw;
  auto set_key = [&](int k) {
    int n;
    // A value that is no number leaves the key as it was, without a message.
    if (ir::scan_decimal(value, n)) cx.keys[k] = n;
    cx.refresh_target();
  };
  bool display = true;
  switch (id) {
    case 2: {
      int n;
      if (!ir::scan_decimal(value, n)) {
        std::fprintf(cx.console, "\n***** Illegal cache size %d *****\n", s.pageSize);
        cg_exit(cx, -1);
      }
      if (n < 1) {  // the reader divides by the page size
        std::fprintf(cx.console, "\n***** Illegal cache size %d *****\n", n);
        cg_exit(cx, -1);
      }
      s.pageSize = n;
      break;
    }
    case 5: set_key(key::IntSize); break;
    case 6: s.listInc = 1; break;
    case 12: s.noOpt = 1; break;
    case 13:
      s.optSize = 1;
      s.optSpeed = 0;
      break;
    case 14:
      s.optSize = 0;
      s.optSpeed = 1;
      // Records that speed was requested explicitly; option 13 changes the other two switches but
      // leaves this one.
      s.speedAsked = 1;
      break;
    case 15: s.tempFolder = value + "/"; break;
    case 16: s.intSrc = 1; break;
    case 17: s.intSrc = 0; break;
    case 25: s.trace = 1; break;
    case 26: s.watch = 1; break;
    case 27: {
      int n;
      // The number is only checked for form; its value is not kept.
      if (!ir::scan_decimal(value, n)) {
        std::fprintf(cx.console, "\n***** Illegal string table size *****\n");
        cg_exit(cx, 3);
      }
      break;
    }
    case 48: s.debug = 1; break;
    case 52: {
      // Only the first letter matters, in either case: medium becomes M, which stands at index 2
      // of models.
      char c = value.empty() ? 0 : char(std::toupper(static_cast<unsigned char>(value[0])));
      const char* models = "SCML";
      // The test for zero is needed because strchr finds the terminator when asked for it, and an
      // empty value would then pass as model 4.
      const char* at = c ? std::strchr(models, c) : nullptr;
      if (!at) {
        std::fprintf(cx.console, "***** Illegal argument \"%s\" to \"-model\" switch *****\n", value.c_str());
        cg_exit(cx, 1);
      }
      s.model = int32_t(at - models);
      break;
    }
    case 70: s.optLink = 1; break;
    case 71: s.optLink = 0; break;
    case 72:
      // Without a value this is a plain switch; with one it names a segment, which takes effect at
      // once and stays out of the option text.
      if (value.empty()) {
        s.modSect = 1;
      } else {
        switch_code_segment(cx, value);
        display = false;
      }
      break;
    case 73: s.modSect = 0; break;
    case 100: set_key(key::CharSize); break;
    case 102: set_key(key::LongSize); break;
    case 103: set_key(key::FloatSize); break;
    case 104: set_key(key::DoubleSize); break;
    case 116: s.globalOpt = 1; break;
    case 117: s.globalOpt = 0; break;
    case 120: set_key(key::BitfieldSize); break;
    case 155:
      if (iequal(value, "RAM")) {
        s.constInRam = 1;
      } else if (iequal(value, "ROM")) {
        s.constInRam = 0;
      } else {
        std::fprintf(cx.console, "***** Illegal argument \"%s\" to \"-const\" switch *****\n", value.c_str());
        cg_exit(cx, 1);
      }
      break;
    case 159: s.fastCalls = 1; break;
    case 160: s.fastCalls = 0; break;
    case 172: s.interproc = 1; break;
    case 173: s.interproc = 0; break;
    case 218:
      cx.keys[key::ReduceOptimization] = 1;
      cx.keys[key::InstructionScheduling] = 0;
      break;
    case 219: cx.keys[key::ReduceOptimization] = 0; break;
    case 229:
      if (value.empty()) {
        s.padBranch = 1;
      } else {
        CgOperand text{};
        text.isOperand = 1;
        // The text is copied to the pool because the joined string is a temporary that ends with
        // this statement, while the operand is used after it.
        text.labelName = cx.pools.pool_strdup((".PADBRANCH " + value).c_str());
        cx.services->gen_op(cx, 274, {&text});
        s.padBranch = value == "OFF" ? 0 : 1;
        display = false;
      }
      break;
    case 230: s.padBranch = 0; break;
    case 231: message_control_option(cx, value); break;
    case 232: s.warnings = 1; break;
    case 233: s.warnings = 0; break;
    default: break;
  }
  // Options that emitted their own lines, and callers that pass no string, get no listing text.
  if (!optionText || !display) return;
  if (const OptionRow* row = option_row(id)) {
    // Works on a copy, so the table's pattern stays intact for the next use of the option.
    std::string d = row->display;
    size_t at = d.find("%s");
    if (at != std::string::npos) d.replace(at, 2, value);
    *optionText += d;
  }
}

// The text is cleared once per list and then grows option by option, so it describes this list
// alone.
void apply_option_list(CgContext& cx, std::string_view list, std::string* optionText) {
  if (optionText) optionText->clear();
  ir::cg_parse_options(list, [&](int id, const std::string& value) { cg_pass_option(cx, id, value, optionText); });
}

}  // namespace velmora::cg
