// Operands: the small constructors and tests code selection shares, the
// equality of operands, their assembler text, and the text of a line of a
// section list.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "context.h"
#include "vexa_isa.h"

namespace velmora::cg {

// Picks the narrowest signed type whose range holds n: 127 gives int8_type, 128 gives int16_type,
// 32768 gives int24_type. Whatever lies outside the 24-bit range gets int32_type.
IrType* int_type_for(CgContext& cx, int64_t n) {
  if (n >= -128 && n <= 127) return cx.int8_type;
  if (n >= -32768 && n <= 32767) return cx.int16_type;
  if (n >= -8388608 && n <= 8388607) return cx.int24_type;
  return cx.int32_type;
}

// Only isOperand and mode are set here; the caller fills in the fields that its mode calls for.
CgOperand* new_operand(CgContext& cx, uint32_t mode) {
  CgOperand* op = cx.pools.make<CgOperand>(ir::IrPool::Main);
  op->isOperand = 1;
  op->mode = mode;
  return op;
}

// Makes op an integer constant in place, so an operand that held something else can be reused. The
// symbol must be cleared because same_operand compares symbols for immediates too, and a leftover
// one would make two equal constants differ.
void make_int_immediate(CgContext& cx, CgOperand& op, int32_t n) {
  op.isOperand = 1;
  op.operandClass = 3;
  op.value = op.value2 = n;
  op.symbol = nullptr;
  op.value3 = 0;
  // These two bits are the marks that print_instr reports as spill (0x200) and unspill (0x400); a
  // constant must not inherit them from the operand's earlier use.
  op.opFlags &= ~0x600u;
  op.mode = am::IMMSCALAR;
  op.type = int_type_for(cx, n);
}

// Parses the text into floatValue and types the result as double_type whatever the text looks
// like. The value, symbol and opFlags of op stay as they were.
void make_float_immediate(CgContext& cx, CgOperand& op, const char* text) {
  op.isOperand = 1;
  float_from_text(text, &op.floatValue);
  op.type = cx.double_type;
  op.mode = am::FLOAT_IMM;
}

// Builds a label symbol and makes op its address with offset 0. The counter steps on each call, so
// counter 7 yields L__7 and the next call L__8.
void make_local_label(CgContext& cx, CgOperand& op) {
  IrSymbol* label = cx.pools.make<IrSymbol>(ir::IrPool::Main);
  label->symbolKind = ir::sk::LABEL;
  label->length = ir::symbol_length_for_kind(ir::sk::LABEL);
  label->name = cx.pools.pool_strdup(("L__" + std::to_string(cx.labelCounter++)).c_str());
  label->flags = (label->flags & ~ir::lf::IMPORT) | ir::lf::LOCAL;
  op.isOperand = 1;
  op.labelName = label->name;
  op.mode = am::SYMADDR;
  op.symbol = label;
  op.value = 0;
  op.opFlags &= ~0x600u;
}

// Packs one case of a switch into an operand: the constant from value, the target symbol from
// label. Mode 0 marks it as having no text, and operands_text and print_instr skip such operands.
void make_case_entry(CgContext& cx, CgOperand& result, const CgOperand& value, const CgOperand& label) {
  result.isOperand = 1;
  result.mode = 0;
  auto* e = static_cast<CgCaseEntry*>(cx.pools.mem_alloc(sizeof(CgCaseEntry)));
  e->value = value.value;
  e->label = label.symbol;
  result.case_list = e;
}

// Looks the operand's symbol up by name and, as a side effect, marks the entry as referenced.
// symbol_table_comments calls it for that mark alone and ignores the result.
ImportEntry* find_import(CgContext& cx, const CgOperand& op) {
  if (!op.symbol || !op.symbol->name) return nullptr;
  ImportEntry* e = cx.find_import_entry(op.symbol->name);
  if (e) e->referenced = true;
  return e;
}

// Returns 1 when the constant is exactly 2 to the power k with k from low to high, both included.
// With low 1 and high 7, the value 8 stops at k = 3 and passes, while 12 also stops at k = 3 but
// differs from 8 and fails.
int is_power_of_two_immediate(const CgOperand& op, int low, int high) {
  // 64 bits wide, so that the loop's shift one past the highest bit cannot overflow for large
  // 32-bit values.
  int64_t v;
  if (op.mode == am::IMMSCALAR) {
    v = op.value;
  } else if (op.mode == am::FLOAT_IMM) {
    int32_t n;
    float_to_int_rounded(&op.floatValue, &n);
    SoftFloat back;
    float_from_int(n, &back);
    // A float counts only if it survives the trip to an integer and back: 4.0 does, 2.5 does not.
    if (!(back == op.floatValue)) return 0;
    v = n;
  } else {
    return 0;
  }
  if (v <= 0) return 0;
  int k = 0;
  while ((int64_t(1) << (k + 1)) <= v) ++k;
  return v == (int64_t(1) << k) && k >= low && k <= high;
}

namespace {
// Looks through the qualifiers wrapped around the outermost type and stops at the first node that
// is not one, so a volatile target behind a pointer is not found. The guard ends the walk after
// 256 steps.
bool volatile_at_front(IrType* t) {
  for (int guard = 0; t && t->typeKind == ir::tk::AUX_TYPE && guard < 256; ++guard) {
    if (t->aux_attribute() == ir::qa::VOLATILE) return true;
    t = t->aux_qualified();
  }
  return false;
}
}  // namespace

int is_volatile_operand(const CgOperandImage& op) {
  if (op.mode == am::IMMSCALAR) return 0;
  // A variable addressed directly is judged by its symbol's flag alone; its type is not consulted.
  if (op.mode == am::ABSADDR && op.symbol) return (op.symbol->flags & ir::vf::VOLATILE) ? 1 : 0;
  return volatile_at_front(op.type) ? 1 : 0;
}

// Unlike the operand test, this also descends through arrays. For an array of volatile elements
// the first round finds nothing in front, moves to the element type in ref[3], and the second
// round finds the qualifier.
bool is_volatile_type(IrType* t) {
  for (int guard = 0; t && guard < 256; ++guard) {
    if (volatile_at_front(t)) return true;
    while (t && t->typeKind == ir::tk::AUX_TYPE) t = t->aux_qualified();
    if (!t || t->typeKind != ir::tk::ARRAY) return false;
    t = t->ref[3];
  }
  return false;
}

// Adds to the operand test the stack slots reached through IX. The range asked about is four bytes
// whatever the operand's type, so displacement -6 checks -6 to -3; plain register indirection
// counts as displacement 0.
bool is_volatile_memory(const CgContext& cx, const CgOperandImage& op) {
  if (is_volatile_operand(op)) return true;
  const bool framed = (op.mode == am::INDEXED || op.mode == am::REGIND) && op.reg && register_number(op.reg) == reg::IX;
  const int32_t d = op.mode == am::INDEXED ? op.value : 0;
  return framed && cx.frame_volatile_within(d, d + 3);
}

// Removes volatile from the operand's type by rebuilding its qualifier chain. The kept qualifiers
// are copied, not relinked, because other operands and symbols may point at the same type nodes.
void strip_volatile(CgContext& cx, CgOperand& op) {
  if (!op.type || op.type->typeKind != ir::tk::AUX_TYPE || !is_volatile_operand(op)) return;
  IrType* t = op.type;
  IrType* first = nullptr;
  IrType** link = &first;
  for (; t && t->typeKind == ir::tk::AUX_TYPE; t = t->aux_qualified()) {
    if (t->aux_attribute() == ir::qa::VOLATILE) continue;
    auto* copy = static_cast<IrType*>(cx.pools.mem_alloc(sizeof(IrType)));
    *copy = *t;
    *link = copy;
    // link holds the place where the next kept node, or finally the unqualified type, is stored.
    // For const, volatile, int the result is a copied const leading to the original int; with
    // volatile alone, first becomes the int itself.
    link = &copy->ref[2];
  }
  *link = t;
  op.type = first;
}

// Compares just the parts that the mode bits select. Types and opFlags are not compared, so a
// spill mark does not make two operands differ.
int same_operand(const CgOperand& a, const CgOperand& b) {
  if (a.mode != b.mode) return 0;
  if ((a.mode & am::REGDIR) && a.reg && register_number(a.reg) != register_number(b.reg)) return 0;
  if ((a.mode & am::INDEXREG) && a.indexReg && register_number(a.indexReg) != register_number(b.indexReg)) return 0;
  if ((a.mode & am::SYMADDR) == am::SYMADDR || (a.mode & am::IMMSCALAR))
    if (a.symbol != b.symbol || a.value != b.value) return 0;
  return 1;
}

// --- operand text

namespace {

// Writes an operand's text into a buffer of 256 bytes, as formatted
// printing into it would (what does not fit is cut off at 255 characters),
// without the cost of parsing a format for each of the many operands of a
// file.
class TextBuffer {
 public:
  explicit TextBuffer(char* b) : b_(b) {}
  TextBuffer& put(const char* s) {
    while (*s && n_ < kLimit) b_[n_++] = *s++;
    return *this;
  }
  TextBuffer& put(std::string_view s) {
    for (char c : s) put(c);
    return *this;
  }
  TextBuffer& put(char c) {
    if (n_ < kLimit) b_[n_++] = c;
    return *this;
  }
  // As %X: upper-case hexadecimal digits, no leading zeros.
  TextBuffer& hex(uint32_t v) {
    // Eight digits hold any 32-bit value. They are produced lowest first and emitted in reverse:
    // 0x2F stores F, then 2, and prints 2F. The do loop makes zero print as one digit.
    char digits[8];
    int k = 0;
    do {
      digits[k++] = "0123456789ABCDEF"[v & 15];
      v >>= 4;
    } while (v);
    while (k) put(digits[--k]);
    return *this;
  }
  // As %ld.
  TextBuffer& decimal(long v) {
    // The negation is done unsigned because the most negative long has no positive counterpart.
    unsigned long magnitude = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    if (v < 0) put('-');
    char digits[20];
    int k = 0;
    do {
      digits[k++] = char('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    while (k) put(digits[--k]);
    return *this;
  }
  // Call this last: the put methods write no terminator. Since n_ never exceeds 255, the zero
  // stays inside the 256 bytes.
  char* done() {
    b_[n_] = 0;
    return b_;
  }

 private:
  static constexpr int kLimit = 255;
  char* b_;
  int n_ = 0;
};

}  // namespace

// Gives a symbol with its offset, such as buf+4, buf-4 or plain buf for offset 0; the minus comes
// from the number itself. Without a symbol it prints the bare value in decimal.
char* operand_text(const CgOperandImage* op, char* buffer) {
  TextBuffer out(buffer);
  if ((op->mode & am::SYMADDR) == am::SYMADDR && op->symbol) {
    out.put(op->symbol->name ? op->symbol->name : "");
    if (op->value > 0) out.put('+');
    if (op->value != 0) out.decimal(long(op->value));
  } else {
    out.decimal(long(op->value));
  }
  return out.done();
}

namespace text {

namespace {
const char* reg_name(const CgOperandImage* op) { return op->reg && op->reg->name ? op->reg->name : ""; }
}  // namespace

char* register_name(char* b, const CgOperandImage* op) { return TextBuffer(b).put(reg_name(op)).done(); }
char* register_indirect(char* b, const CgOperandImage* op) {
  return TextBuffer(b).put('(').put(reg_name(op)).put(')').done();
}
// The value prints as an unsigned 32-bit pattern, so -1 becomes %FFFFFFFF. The indexed forms treat
// displacements alike: -3 off IX gives (IX+%FFFFFFFD).
char* immediate(char* b, const CgOperandImage* op) { return TextBuffer(b).put('%').hex(uint32_t(op->value)).done(); }
char* register_plus(char* b, const CgOperandImage* op) {
  return TextBuffer(b).put(reg_name(op)).put("+%").hex(uint32_t(op->value)).done();
}
char* indexed_ix(char* b, const CgOperandImage* op) {
  return TextBuffer(b).put("(IX+%").hex(uint32_t(op->value)).put(')').done();
}
char* indexed_iy(char* b, const CgOperandImage* op) {
  return TextBuffer(b).put("(IY+%").hex(uint32_t(op->value)).put(')').done();
}
char* address(char* b, const CgOperandImage* op) { return operand_text(op, b); }
char* memory(char* b, const CgOperandImage* op) {
  // operand_text starts writing at the front of its buffer, so it needs one of its own; using b
  // would overwrite the opening parenthesis.
  char inner[256];
  return TextBuffer(b).put('(').put(operand_text(op, inner)).put(')').done();
}
// The condition sits in bits 24 to 26 of the mode; the mask keeps the index between 0 and 7.
char* condition(char* b, const CgOperandImage* op) {
  return TextBuffer(b).put(vexa_isa::kConditionNames[(op->mode >> 24) & 7]).done();
}
char* alternate_pair(char* b, const CgOperandImage*) { return TextBuffer(b).put("AF'").done(); }

namespace {
// The register is a template argument so that each name gets its own plain function, which fits
// the routine pointer without extra state. N indexes names, so the order there must agree with the
// cases in fixed_register.
template <int N>
char* fixed(char* b, const CgOperandImage*) {
  static const char* const names[] = {"A", "BC", "DE", "HL",  "SP",  "IX",  "IY", "AF",
                                      "I", "R",  "MB", "IXH", "IXL", "IYH", "IYL"};
  return TextBuffer(b).put(names[N]).done();
}
template <int N>
char* fixed_ind(char* b, const CgOperandImage*) {
  static const char* const names[] = {"(HL)", "(BC)", "(DE)", "(SP)", "(IX)", "(IY)"};
  return TextBuffer(b).put(names[N]).done();
}
}  // namespace

// Returns null for a register without a fixed name; format_operand passes over a kind whose
// routine is null.
OperandTextRoutine fixed_register(int number) {
  switch (number) {
    case reg::A: return fixed<0>;
    case reg::BC: return fixed<1>;
    case reg::DE: return fixed<2>;
    case reg::HL: return fixed<3>;
    case reg::SP: return fixed<4>;
    case reg::IX: return fixed<5>;
    case reg::IY: return fixed<6>;
    case reg::AF: return fixed<7>;
    case reg::I: return fixed<8>;
    case reg::R: return fixed<9>;
    case reg::MB: return fixed<10>;
    case 26: return fixed<11>;
    case 27: return fixed<12>;
    case 28: return fixed<13>;
    case 29: return fixed<14>;
    default: return nullptr;
  }
}

OperandTextRoutine fixed_indirect(int number) {
  switch (number) {
    case reg::HL: return fixed_ind<0>;
    case reg::BC: return fixed_ind<1>;
    case reg::DE: return fixed_ind<2>;
    case reg::SP: return fixed_ind<3>;
    case reg::IX: return fixed_ind<4>;
    case reg::IY: return fixed_ind<5>;
    default: return nullptr;
  }
}

}  // namespace text

// --- instruction text

char* format_operand(char* buffer, const CgInstrForm* form, int position, const CgOperandImage* op) {
  // Takes the first kind listed for this position that matches the mode and has a routine. Symbol
  // addresses and integer constants stand in for each other, so a label prints in a slot described
  // as an immediate. With no form or no match the text is question marks.
  for (const CgOperandKind* k = form ? form->operands[position] : nullptr; k; k = k->next) {
    bool match = k->mode == op->mode || (k->mode == am::SYMADDR && op->mode == am::IMMSCALAR) ||
                 (k->mode == am::IMMSCALAR && op->mode == am::SYMADDR);
    if (match && k->text) return k->text(buffer, op);
  }
  return TextBuffer(buffer).put("?????").done();
}

namespace {

// An inline-assembly line: ".REG" with the register allocated to its
// pseudo register, else the text with its variable references expanded.
// Debug records take the same way, for their ".REG" lines.
bool print_inline_asm(CgContext& cx, std::FILE* file, const CgInstr* e) {
  if (!e->directive) return false;
  bool asmLine = std::strcmp(e->directive->name, ".DEFINE_ASM") == 0;
  if (!asmLine && std::strcmp(e->directive->name, ".DEFINE_DEBUG") != 0) return false;
  const char* t = e->text ? e->text : "";
  if (std::strncmp(t, ".REG", 4) == 0) {
    const CgRegister* r = e->extra.reg;
    // Prints -1 when there is no register or it is still of kind 3.
    std::fprintf(file, ".REG %d\n", r && r->kind != 3 ? int(r->number) : -1);
    return true;
  }
  std::string line = asmLine ? expand_asm_text(cx, t) : std::string(t);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  std::fputs(line.c_str(), file);
  return true;
}

}  // namespace

// One buffer serves all operands because each text is appended before the next is formatted.
std::string operands_text(const CgInstr* e) {
  std::string text;
  char buffer[256];
  for (int i = 0; i < e->operandCount && i < 3; ++i) {
    const CgOperandImage* op = e->operands[i];
    if (!op || op->mode == 0) continue;
    text += format_operand(buffer, e->form, i, op);
    if (i != e->operandCount - 1) text += ',';
  }
  return text;
}

std::string instruction_text(const CgInstr* e) {
  std::string text = e->instruction && e->instruction->mnemonic ? e->instruction->mnemonic : "";
  text += '\t';
  return text + operands_text(e);
}

// With a null file the listing goes to the console and shows the instruction's number as well.
void print_instr(CgContext& cx, std::FILE* file, const CgInstr* e) {
  std::FILE* f = file ? file : cx.console;
  if (e->kind == CgInstr::Instruction) {
    const char* mnemonic = e->instruction && e->instruction->mnemonic ? e->instruction->mnemonic : "";
    if (file) {
      std::fputc('\t', f);
      std::fputs(mnemonic, f);
      std::fputc('\t', f);
    } else {
      std::fprintf(f, "\t%d: %s\t", e->number, mnemonic);
    }
    bool spill = false, unspill = false;
    std::fputs(operands_text(e).c_str(), f);
    for (int i = 0; i < e->operandCount && i < 3; ++i) {
      const CgOperandImage* op = e->operands[i];
      if (!op || op->mode == 0) continue;
      // The marks are gathered over all printed operands, so the line gets one comment at most,
      // and spill wins if both occur.
      spill = spill || (op->opFlags & 0x200);
      unspill = unspill || (op->opFlags & 0x400);
    }
    if (spill) std::fputs("\t; spill", f);
    else if (unspill) std::fputs("\t; unspill", f);
    std::fputc('\n', f);
    return;
  }
  if (print_inline_asm(cx, f, e)) return;
  // A line whose text carries its own line end (passed-through text) gets
  // no second one.
  const char* t = e->text ? e->text : "";
  // The length is checked first because empty text has no last character to look at; it still
  // yields a blank line.
  const size_t n = std::strlen(t);
  std::fputs(t, f);
  if (!n || t[n - 1] != '\n') std::fputc('\n', f);
}

}  // namespace velmora::cg
