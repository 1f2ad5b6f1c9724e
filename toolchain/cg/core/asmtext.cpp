// Inline assembly: the text of a C asm statement written line by line into
// the current section, its labels as label lines, each instruction line read
// as far as a small recogniser allows so the later phases know what it uses,
// and the variable references (a backslash and a name) replaced when the
// line is finally written.
#include <cctype>
#include <cstring>

#include "context.h"

namespace velmora::cg {

using namespace ir;

namespace {

bool ident_char(char c) { return c && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_.$?#", c)); }

struct Condition {
  const char* name;
  uint32_t mode;
};
const Condition kConditions[] = {{"NZ", 0xC0000000}, {"NE", 0xC0000000}, {"NC", 0xC2000000}, {"P", 0xC6000000},
                                 {"PO", 0xC4000000}, {"PE", 0xC5000000}, {"C", 0xC3000000},  {"EQ", 0xC1000000},
                                 {"Z", 0xC1000000},  {"M", 0xC7000000}};
const char* const kBinary[] = {".ADD.", ".ADD", "+",     ".SUB.", ".SUB", "-",     "!",   ".NOT.", ".NOT",  "~",
                               ".AND.", ".AND", "&",     "|",     ".OR",  ".OR.",  "*",   "%",     ".MOD.", ".MOD",
                               "MOD.",  "MOD",  ".DIV.", ".DIV",  "DIV.", "DIV",   "/",   ".XOR.", ".XOR",  "^",
                               "**",    "<>",   "!=",    ".NE.",  ".NE",  "NE.",   "NE",  "<=",    "<>",    ".LE.",
                               ".LE",   "LE.",  "LE",    ">=",    ".GT.", ".GT",   "GT.", "GT",    "==",    ".EQ.",
                               ".EQ",   "EQ.",  "EQ",    "<",     ".LT.", ".LT",   "LT.", "LT",    ">",     ".GT.",
                               ".GT",   "GT.",  "GT",    "<<",    ".SHL", ".SHL.", ">>",  ".SHR",  ".SHR."};
const char* const kUnary[] = {".ADD.", ".ADD", "+", ".SUB.", ".SUB", "-", "!", ".NOT.", ".NOT", "~", "&"};

// The recogniser's cursor over one line.
struct Cursor {
  CgContext& cx;
  const char* p;
  void skip() {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  }
  // An operator of the table at the cursor: the run of up to 5 characters
  // that are not white space, upper-cased, equals one of the texts.
  template <size_t N>
  bool op(const char* const (&table)[N]) {
    skip();
    std::string run;
    for (const char* q = p; *q && !std::isspace(static_cast<unsigned char>(*q)) && run.size() < 5; ++q)
      run.push_back(char(std::toupper(static_cast<unsigned char>(*q))));
    for (const char* t : table) {
      size_t n = std::strlen(t);
      if (run.compare(0, n, t) == 0 && n <= run.size()) {
        p += n;
        return true;
      }
    }
    return false;
  }
  enum Term { Fail, Register, Value };
  Term term(CgOperandImage& img) {
    skip();
    bool hex = false;
    if (*p == '%') {
      hex = true;
      ++p;
    }
    const char* start = p;
    std::string upper;
    bool special = false;
    while (ident_char(*p)) {
      if (upper.size() < 10) upper.push_back(char(std::toupper(static_cast<unsigned char>(*p))));
      if (std::strchr("_.$?#", *p)) special = true;
      ++p;
    }
    size_t n = size_t(p - start);
    if (!hex && n < 10 && !special)
      for (int r = 0; r < kFixedRegisters; ++r)
        if (cx.registers[r].name && upper == cx.registers[r].name) {
          img.reg = &cx.registers[r];
          return Register;
        }
    if (n == 0) return Fail;
    if (!hex && !std::isdigit(static_cast<unsigned char>(*start))) {
      IrSymbol* label = asm_label_symbol(cx, std::string_view(start, n));
      if (!label) return Fail;
      img.symbol = label;
      img.mode = am::ABSADDR;
      return Value;
    }
    std::string digits(start, n);
    int base = 10;
    if (hex || (!digits.empty() && (digits.back() == 'h' || digits.back() == 'H'))) {
      base = 16;
      if (!hex) digits.pop_back();
    }
    uint32_t v = 0;
    for (char c : digits) {
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
      if (d < 0 || d >= base) return Fail;
      v = v * uint32_t(base) + uint32_t(d);
    }
    img.value = int32_t(v);
    img.mode = am::IMMSCALAR;
    return Value;
  }
  Term expression(CgOperandImage& img) {
    skip();
    while (op(kUnary)) {
    }
    skip();
    if (*p == '(') {
      ++p;
      if (expression(img) != Value) return Fail;
      skip();
      if (*p != ')') return Fail;
      ++p;
      while (op(kBinary))
        if (expression(img) != Value) return Fail;
      return Value;
    }
    Term t = term(img);
    if (t != Value) return t;
    while (op(kBinary))
      if (expression(img) != Value) return Fail;
    return Value;
  }
  bool operand(CgOperandImage& img, bool jumpTarget) {
    skip();
    if (*p == '#') {
      ++p;
      if (expression(img) != Value) return false;
      img.mode = am::IMMSCALAR;
      return true;
    }
    if (*p == '(') {
      ++p;
      if (expression(img) != Register) return false;
      skip();
      if (*p == '+' || *p == '-') {
        ++p;
        CgOperandImage disp{};
        if (expression(disp) == Value && disp.mode == am::IMMSCALAR) {
          img.value = disp.value;
          img.mode = am::INDEXED;
        }
      } else {
        img.mode = am::REGIND;
      }
      skip();
      return *p == ')';
    }
    if (*p == ',' || *p == ';') return false;
    Term t = expression(img);
    if (t == Fail) return false;
    if (t == Register) {
      img.mode = am::REGDIR;
      return true;
    }
    skip();
    if (*p == '(') {
      ++p;
      int32_t value = img.value;
      if (expression(img) != Register) return false;
      skip();
      if (*p != ')') return false;
      ++p;
      img.mode = am::INDEXED;
      img.value = value;
      return true;
    }
    if (jumpTarget) img.mode = am::SYMADDR;
    return true;
  }
  uint32_t condition() {
    skip();
    std::string name;
    for (const char* q = p; std::isalpha(static_cast<unsigned char>(*q)) && name.size() < 3; ++q)
      name.push_back(char(std::toupper(static_cast<unsigned char>(*q))));
    for (const Condition& c : kConditions)
      if (name == c.name) {
        p += name.size();
        return c.mode;
      }
    return 0;
  }
};

}  // namespace

IrSymbol* asm_label_symbol(CgContext& cx, std::string_view name) {
  for (char c : name)
    if (!ident_char(c)) return nullptr;
  for (IrSymbol* s : cx.asmLabels)
    if (s->name && name == s->name) return s;
  IrSymbol* s = static_cast<IrSymbol*>(cx.pools.mem_alloc(sizeof(IrSymbol)));
  s->symbolKind = sk::LABEL;
  s->length = symbol_length_for_kind(sk::LABEL);
  std::string copy(name);
  s->name = cx.pools.heap_strdup(copy.c_str());
  cx.asmLabels.insert(cx.asmLabels.begin(), s);
  return s;
}

int parse_asm_instruction(CgContext& cx, CgInstr* line) {
  Cursor c{cx, line->text ? line->text : ""};
  c.skip();
  std::string mnemonic;
  bool special = false;
  while (*c.p && (std::isalnum(static_cast<unsigned char>(*c.p)) || std::strchr("_.$", *c.p))) {
    if (mnemonic.size() < 10) mnemonic.push_back(char(std::toupper(static_cast<unsigned char>(*c.p))));
    if (std::strchr("_.$", *c.p)) special = true;
    ++c.p;
  }
  if (mnemonic.empty() || mnemonic.size() >= 10 || special) return 0;
  const CgInstrDescriptor* d = cx.services->find_instruction(mnemonic);
  if (!d) return 0;
  CgOperandImage* slots[3] = {};
  int next = 0;
  bool branch = mnemonic == "JP" || mnemonic == "JR" || mnemonic == "CALL" || mnemonic == "RET";
  static CgOperandImage empty{};
  if (branch) {
    if (uint32_t mode = c.condition()) {
      slots[0] = static_cast<CgOperandImage*>(cx.pools.mem_alloc(sizeof(CgOperandImage)));
      slots[0]->mode = mode;
      c.skip();
      if (*c.p != ',') return 0;
      ++c.p;
    } else if (mnemonic == "JP" || mnemonic == "JR") {
      slots[0] = &empty;
    }
    next = 1;
  }
  bool jumpTarget = mnemonic == "JR" || mnemonic == "DJNZ";
  while (next < 3) {
    CgOperandImage img{};
    if (!c.operand(img, jumpTarget)) break;
    slots[next] = static_cast<CgOperandImage*>(cx.pools.mem_alloc(sizeof(CgOperandImage)));
    *slots[next] = img;
    ++next;
    c.skip();
    if (*c.p != ',') break;
    ++c.p;
  }
  int filled = next;
  int count = d->operandCount;
  if (filled < count) {
    int shift = count - filled;
    for (int i = count - 1; i >= 0; --i) slots[i] = i - shift >= 0 ? slots[i - shift] : nullptr;
  }
  CgInstr probe{};
  probe.kind = CgInstr::Instruction;
  probe.operandCount = uint8_t(count);
  probe.fileIndex = line->fileIndex;
  probe.line = line->line;
  probe.instruction = d;
  for (int i = 0; i < 3; ++i) probe.operands[i] = slots[i];
  probe.form = cx.services->match_instr_form(cx, &probe);
  if (!probe.form) return 0;
  auto* copy = static_cast<CgInstr*>(cx.pools.mem_alloc(sizeof(CgInstr)));
  *copy = probe;
  line->extra.recognised = copy;
  line->kind = CgInstr::AsmInstruction;
  return 1;
}

void emit_asm_text(CgContext& cx, const char* text) {
  std::string all = text ? text : "";
  size_t pos = 0, lineStart = 0;
  int emitted = 0;
  Section& s = cx.sections[cx.current];
  while (pos < all.size()) {
    size_t end = all.find_first_of(":\n", pos);
    bool label = end != std::string::npos && all[end] == ':';
    if (end == std::string::npos) end = all.size();
    std::string piece = all.substr(pos, end - pos);
    ++emitted;
    if (label) {
      size_t b = piece.find_first_not_of(" \t\r");
      size_t e = piece.find_last_not_of(" \t\r");
      std::string name = b == std::string::npos ? "" : piece.substr(b, e - b + 1);
      IrSymbol* l = asm_label_symbol(cx, name);
      CgOperand* op = new_operand(cx, am::SYMADDR);
      op->labelName = l ? l->name : "";
      op->symbol = l;
      EMIT(cx, ".DEFINE_LABEL", {l ? l->name : name.c_str(), op});
      pos = end + 1;
      continue;
    }
    EMIT(cx, ".DEFINE_ASM", {piece + "\n"});
    if (!parse_asm_instruction(cx, s.last)) {
      // Take back what this source line gave and write the line as it stands.
      for (int i = 0; i < emitted && s.last; ++i) {
        s.last = s.last->prev;
        if (s.last) s.last->next = nullptr;
        else s.first = nullptr;
      }
      EMIT(cx, ".DEFINE_ASM", {all.substr(lineStart, end - lineStart) + "\n"});
    }
    pos = end;
    while (pos < all.size() && all[pos] == '\n') ++pos;
    lineStart = pos;
    emitted = 0;
  }
}

IrSymbol* find_asm_variable(CgContext& cx, const std::string& name) {
  auto matches = [&](const IrSymbol* s) {
    if (!s->name) return false;
    bool prefixed = (s->flags & vf::EXPORT) || (s->staticLevel == 0 && s->lexicalLevel == 0);
    const char* stored = prefixed && *s->name ? s->name + 1 : s->name;
    return name == stored;
  };
  for (IrSymbol* s : cx.functionVariables)
    if (!(s->flags & vf::TEMPORARY) && matches(s)) return s;
  for (IrSymbol* s : cx.staticVariables)
    if (matches(s)) return s;
  return nullptr;
}

std::string expand_asm_text(CgContext& cx, const char* text) {
  std::string out;
  for (const char* p = text; *p;) {
    if (*p != '\\') {
      out.push_back(*p++);
      continue;
    }
    ++p;
    std::string name;
    while (std::isalnum(static_cast<unsigned char>(*p))) name.push_back(*p++);
    IrSymbol* v = find_asm_variable(cx, name);
    if (!v) {
      diagnostic(cx, 27, 0, name.c_str());
    } else if ((v->flags & vf::IMPORT) || v->staticLevel == 0) {
      out += v->name;
    } else if (v->registerBindings) {
      IrRegisterBinding* last = v->registerBindings;
      while (last->next) last = last->next;
      if (last->operand.reg && last->operand.reg->name) out += last->operand.reg->name;
    } else {
      diagnostic(cx, 26, 0, name.c_str());
    }
  }
  return out;
}

}  // namespace velmora::cg
