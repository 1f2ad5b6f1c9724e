// The operation table and the operation list of the current function.
//
// Code selection does not make machine instructions itself: each reduction
// appends abstract operations (add two 16-bit scalars, branch if less,
// define a label, pass inline assembly) to the function's list, and at the
// function's end the dispatcher expands them in order. Every operation owns
// copies of its operands, so that later changes to code selection's records
// do not reach it. With debug information on, the first operation of each
// new source line is preceded by its line mark.
#include <cstring>

#include "machine.h"

namespace velmora::cg {

namespace {

struct OperationRow {
  int number;
  const char* name;
  int operands, result, readsFlags, setsFlags, isBranch, isTyped;
  const char* routine;
};
#include "cg_operations_table.inc"
static_assert(sizeof kOperationRows / sizeof kOperationRows[0] == op::kCount);

CgOperand* copy_operand(const CgOperand* from) {
  auto* copy = new CgOperand{};
  if (from) *copy = *from;
  return copy;
}

CgOperand* number_operand(int32_t value) {
  auto* o = new CgOperand{};
  o->value = value;
  return o;
}

// The text of an ASM operation: every "%" doubled, so that the text passes
// a later format as it stands, and ended with a line feed. Any length.
std::string asm_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    out.push_back(c);
    if (c == '%') out.push_back('%');
  }
  if (out.empty() || out.back() != '\n') out.push_back('\n');
  return out;
}

// How many operand copies an operation holds.
int owned_operands(const CgOperation* o) {
  switch (o->number) {
    case op::IRETURN:
    case op::ASM:
    case op::DEBUG:
    case op::CASEVAL: return 0;
    default: return op::is_bitfield(o->number) ? 4 : o->descriptor ? o->descriptor->operand_count : 0;
  }
}

void link_at_tail(CgMachine& m, CgOperation* o) {
  o->prev = m.tail;
  o->next = nullptr;
  o->sequence = m.tail ? m.tail->sequence + 1 : 0;
  if (m.tail) m.tail->next = o;
  else m.head = o;
  m.tail = o;
}

}  // namespace

const CgOperationDescriptor* operation_rows() {
  static const std::array<CgOperationDescriptor, op::kCount> rows = [] {
    std::array<CgOperationDescriptor, op::kCount> a{};
    for (const OperationRow& r : kOperationRows)
      a[size_t(r.number)] = CgOperationDescriptor{r.name,      r.operands, r.result,  r.readsFlags,
                                                  r.setsFlags, r.isBranch, r.isTyped, nullptr};
    return a;
  }();
  return rows.data();
}

const CgOperationDescriptor& operation_descriptor(CgContext& cx, int number) {
  if (number < 0 || number >= op::kCount) internal_error(cx, 52, 2);
  return machine(cx).operations[size_t(number)];
}

void set_expansion_routine(CgContext& cx, int number, CgExpansionRoutine routine) {
  if (number < 0 || number >= op::kCount) internal_error(cx, 52, 2);
  machine(cx).operations[size_t(number)].semantic_subroutine = routine;
}

CgOperation* make_operation(CgContext& cx, int number, const CgOpArgs& args) {
  CgMachine& m = machine(cx);
  const CgOperationDescriptor& d = operation_descriptor(cx, number);
  // The line mark comes before every operation that carries code; a label's
  // comes after it (gen_op), so that the label stands before the code.
  if (cx.sw.debug && number != op::LABEL &&
      !(number == op::DEBUG && (args.directive == ".SYM_LINE_NUMBER" || args.directive == ".SYM_BEGFUNC")))
    gen_line_number(cx, cx.line);

  auto o = std::make_unique<CgOperation>();
  o->number = number;
  o->descriptor = &d;
  o->file = cx.file;
  o->line = uint16_t(cx.line);
  auto operand = [&](size_t i) { return i < args.operands.size() ? args.operands[i] : nullptr; };
  if (number == op::CALL) {
    o->argument_registers = new uint8_t[kCallRecordBytes];
    std::memcpy(o->argument_registers, m.callStackArguments, kCallRecordBytes);
  }
  if (op::is_bitfield(number)) {
    o->operands[0] = copy_operand(operand(0));
    o->operands[1] = copy_operand(operand(1));
    o->operands[2] = number_operand(args.numbers[0]);
    o->operands[3] = number_operand(args.numbers[1]);
  } else if (number == op::IRETURN) {
    o->integer = args.numbers[0];
  } else if (number == op::ASM) {
    // The text, or the label-name text of an operand that carries it.
    std::string_view text = args.text;
    if (text.empty() && operand(0) && operand(0)->labelName) text = operand(0)->labelName;
    o->text = asm_text(text);
  } else if (number == op::DEBUG) {
    o->text = std::string(args.text) + "\n";
    o->reg = args.reg;
  } else if (number == op::CASEVAL) {
    o->integer = args.numbers[0];
    o->width = args.numbers[1];
  } else {
    for (int i = 0; i < d.operand_count && i < 4; ++i) o->operands[i] = copy_operand(operand(size_t(i)));
  }
  return o.release();
}

CgOperation* gen_op(CgContext& cx, int number, const CgOpArgs& args) {
  CgOperation* o = make_operation(cx, number, args);
  link_at_tail(machine(cx), o);
  if (cx.sw.debug && number == op::LABEL) gen_line_number(cx, cx.line);
  return o;
}

CgOperation* gen_op(CgContext& cx, int number, std::initializer_list<const CgOperand*> operands) {
  CgOpArgs args;
  size_t i = 0;
  for (const CgOperand* o : operands)
    if (i < args.operands.size()) args.operands[i++] = o;
  return gen_op(cx, number, args);
}

CgOperation* insert_op_after(CgContext& cx, CgOperation* after, int number, const CgOpArgs& args) {
  CgMachine& m = machine(cx);
  CgOperation* o = make_operation(cx, number, args);
  o->prev = after;
  o->next = after->next;
  if (after->next) after->next->prev = o;
  else m.tail = o;  // after the tail the list simply grows
  after->next = o;
  if (cx.sw.debug && number == op::LABEL) gen_line_number(cx, cx.line);
  return o;
}

CgOperation* gen_debug(CgContext& cx, std::string_view directive, std::initializer_list<EmitArg> list) {
  const DirectiveEntry* entry = find_directive(cx, directive);
  std::vector<EmitArg> args(list);
  std::string text;
  size_t cursor = 0;
  format_directive(cx, text, entry, args, cursor);
  CgOpArgs a;
  a.directive = directive;
  a.text = text;
  if (directive == ".SYM_REG" && !args.empty())
    if (CgRegister* const* r = std::get_if<CgRegister*>(&args.back().v)) a.reg = *r;
  return gen_op(cx, op::DEBUG, a);
}

CgOperation* free_operation(CgOperation* o) {
  if (!o) return nullptr;
  CgOperation* next = o->next;
  int n = owned_operands(o);
  for (int i = 0; i < n && i < 4; ++i) delete o->operands[i];
  delete[] o->argument_registers;
  delete o;
  return next;
}

// --- the core's requests

CgOperation* CgMachine::gen_op(CgContext& c, int operation, std::initializer_list<const CgOperand*> operands) {
  return velmora::cg::gen_op(c, operation, operands);
}

CgOperation* CgMachine::gen_debug_op(CgContext& c, std::string_view directive, const std::string& text,
                                     CgRegister* reg) {
  CgOpArgs args;
  args.directive = directive;
  args.text = text;
  args.reg = reg;
  return velmora::cg::gen_op(c, op::DEBUG, args);
}

}  // namespace velmora::cg
