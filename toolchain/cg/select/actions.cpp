// The reduction actions of memory operands and addresses, labels, branches
// and conditions, switches, calls, arguments and returns, and the function
// boundary; the dispatcher; the selector's own life.
//
// The assignments (assign.cpp), the arithmetic (arithmetic.cpp) and the
// conversions (conversions.cpp) are families run from tables.
#include "action_support.h"
#include "select_grammar.h"

namespace velmora::cg {

using namespace ir;

// ---------------------------------------------------------------- the selector

CgSelector::CgSelector(CgContext& context) : cx(context) { cx.translator = this; }

// Clears the context's pointer only while it still names this selector, so that destroying an
// older selector does not unhook one made later over the same context.
CgSelector::~CgSelector() {
  if (cx.translator == this) cx.translator = nullptr;
}

// The argument is ignored: the parse works on the context the constructor was given.
void CgSelector::translate(CgContext&) { cg_parse(*this); }

// The cast is unchecked, so the context's translator must never be set to anything but a
// CgSelector.
CgSelector& selector(CgContext& cx) {
  if (!cx.translator) internal_error(cx, 5, 3);
  return static_cast<CgSelector&>(*cx.translator);
}

// The rule indexes both tables without a range check. A rule with no action leaves reduceResult as
// it was. The table's argument lets one function serve several rules, as the width does for
// dereference and condition_value.
void run_action(CgSelector& s, int rule) {
  if (SelectAction a = select_grammar::kRuleActions[rule]) a(s, select_grammar::kRuleArgs[rule]);
}

namespace act {

namespace {

// The pointer kind of a temporary that holds an address of what op designates.
uint32_t pointer_kind(const CgOperand& op) {
  // The first space that matches decides; an operand in none of them gets the general kind 0x40.
  if (is_near_space(op)) return 0x100;
  if (is_far_space(op)) return 0x200;
  if (is_rom_space(op)) return 0x80;
  if (is_bank0_space(op)) return 0x400;
  if (is_bank1_space(op)) return 0x800;
  return 0x40;
}

// Rounds the width up to the next size there is: 1 bit reads as 8, and anything above 24 as 32.
int dereference_op(int bits) {
  return bits <= 8    ? opn::addressDEREF8
         : bits <= 16 ? opn::addressDEREF16
         : bits <= 24 ? opn::addressDEREF24
                      : opn::addressDEREF32;
}

// A constant address becomes an absolute memory operand with no operation at all, but only where
// the caller allows it; otherwise the address goes into a pointer temporary of the operand's own
// space.
void dereference_value(CgSelector& s, const CgOperand& value, int bits, bool constantCase) {
  CgOperand& r = fresh_result(s);
  if (constantCase && is_const_operand(value)) {
    r = value;
    derive_type(s, r, nk::DEREFERENCE, value, nullptr);
    // Set after the copy from value, which would bring the constant's own mode back.
    r.mode = am::ABSADDR;  // memory at that constant address
  } else {
    new_temp_register(s.cx, r, pointer_kind(value));
    CgOperand* space = space_id_operand(s.cx, value);
    gen_op(s.cx, dereference_op(bits), {&r, &value, space});
    derive_type(s, r, nk::DEREFERENCE, value, nullptr);
    // Until here r is the register the operation writes; from here on it stands for the memory
    // that register points at.
    r.mode = am::REGIND;
  }
  leave(s, &r);
}

// The displacement converted to the base's width and added (block slices).
void add_converted(CgSelector& s, CgOperand& r, const CgOperand& base, const CgOperand& displacement, int baseBits) {
  make_temp(s, r, baseBits);
  const int dispBits = width_of(displacement);
  const int conversion = dispBits == baseBits ? -1 : int_conversion(dispBits, baseBits, is_signed_type(displacement));
  // A signed 8-bit displacement on a 24-bit base takes int_conversion(8, 24, true), which is 166,
  // and then a 24-bit ADD. The converted value and the sum share r, so base must not be the same
  // record as r.
  if (conversion >= 0) {
    gen_op(s.cx, conversion, {&r, &displacement});
    gen_op(s.cx, opn::scalar(opn::ADD, baseBits), {&r, &base, &r});
  } else {
    gen_op(s.cx, opn::scalar(opn::ADD, baseBits), {&r, &base, &displacement});
  }
}

// Rules 271, 286, 301: a condition's value, 1 where it holds, 0 where not.
void value_of_condition(CgSelector& s, CgOperand& condition, int bits) {
  CgContext& cx = s.cx;
  // Clears every scratch record, so the condition must not be one of them: its jump lists are
  // still needed at the end.
  for (CgOperand& r : s.scratch) r = CgOperand{};
  CgOperand& value = s.scratch[0];
  CgOperand &whenTrue = s.scratch[2], &whenFalse = s.scratch[3], &end = s.scratch[4];
  CgOperand &zero = s.scratch[5], &one = s.scratch[6];
  make_temp(s, value, bits);
  make_local_label(cx, whenTrue);
  make_local_label(cx, whenFalse);
  make_local_label(cx, end);
  make_int_immediate(cx, zero, 0);
  make_int_immediate(cx, one, 1);
  const int move = opn::scalar(opn::MOVE, bits);
  place_label(s, whenTrue);
  gen_op(cx, move, {&value, &one});
  // Without this jump the 1 just stored would run on into the store of 0.
  gen_op(cx, opn::JUMP, {&end});
  place_label(s, whenFalse);
  gen_op(cx, move, {&value, &zero});
  place_label(s, end);
  // The jump to E was given its label directly: count its use.
  void* use = nullptr;
  patch_list_new(s, use);
  patch_list_resolve(s, use, end);
  patch_list_resolve(s, condition.false_list, whenFalse);
  patch_list_resolve(s, condition.true_list, whenTrue);
  // Both lists are now resolved; emptying them keeps a later action from resolving the same jumps
  // twice.
  condition.false_list = condition.true_list = nullptr;
  leave(s, &value);
}

}  // namespace

// Hands on the symbol's own record, not a copy, and null when the symbol has no value.
void pass_up(CgSelector& s, int32_t) { leave(s, arg(s, 1)); }

// ---------------------------------------------------------------- memory operands and addresses

void memory_add(CgSelector& s, int32_t) {
  CgOperand &memory = *arg(s, 2), &offset = *arg(s, 3);
  CgOperand& r = fresh_result(s);
  // An offset of 0 costs no operation: the result is a copy of the memory operand.
  if (is_immediate_value(offset, 0)) {
    r = memory;
  } else {
    make_temp(s, r, 24);
    gen_op(s.cx, opn::scalar(opn::ADD, 24), {&r, &memory, &offset});
    // The sum is a plain 24-bit temporary until it is given the type of the memory it addresses.
    r.type = memory.type;
  }
  leave(s, &r);
}

void dereference(CgSelector& s, int32_t bits) { dereference_value(s, *arg(s, 2), bits, true); }

// The width comes from the value's type, not from the rule, and a constant address goes through a
// temporary as well.
void dereference_by_width(CgSelector& s, int32_t) {
  const CgOperand& value = *arg(s, 2);
  dereference_value(s, value, width_of(value), false);
}

void dereference_address(CgSelector& s, int32_t) {
  CgOperand& a = *arg(s, 3);
  // Only the type changes, there and back; no operation is made, and the operand is altered in
  // place.
  derive_type(s, a, nk::ADDRESS, a, nullptr);
  derive_type(s, a, nk::DEREFERENCE, a, nullptr);
  leave(s, &a);
}

void address_of(CgSelector& s, int32_t) {
  CgOperand& a = *arg(s, 2);
  // The address of an assignment's destination or a call's target is the
  // object itself.
  if (is_rvalue_position(s, arg(s, 1))) derive_type(s, a, nk::ADDRESS, a, nullptr);
  leave(s, &a);
}

// Adds a displacement to a base in the cheapest form the operands allow: a fold of two constants,
// a load of a pointer held in memory, an offset kept in the operand itself, or else an ADD into a
// new pointer temporary.
void ref(CgSelector& s, int32_t) {
  CgContext& cx = s.cx;
  CgOperand &base = *arg(s, 2), &displacement = *arg(s, 3);
  fresh_result(s, 2);
  CgOperand& r = s.aux();
  // Changes the base in place, so the tests below see the derived type.
  if (!is_pointer_type(base)) derive_type(s, base, nk::ADDRESS, base, nullptr);
  // Bit 0 of the mode marks an operand in memory; the register case below sets the same bit when
  // it turns a register into a memory reference.
  const bool inMemory = (base.mode & 1) != 0;
  if (is_const_operand(base) && is_const_operand(displacement) && !is_pointer_type(base)) {
    FOLD(cx, r, nk::ADD, base, &displacement);
  } else if (inMemory) {
    new_temp_register(cx, r, 0x40);
    gen_op(cx, opn::scalar(opn::MOVE, 24), {&r, &base});
    derive_type(s, r, nk::DEREFERENCE, base, nullptr);
    if (is_const_operand(displacement)) {
      // The constant stays in the operand: with a displacement of 5, r is the memory 5 bytes past
      // the loaded pointer, and no ADD is made.
      r.mode = am::INDEXED;
      r.value = displacement.value;
    } else {
      const uint32_t mark = displacement.mode & am::BITFIELD;
      // The ADD is made without the BITFIELD mark, which is put back afterwards because
      // derive_type still reads the displacement at the end.
      displacement.mode &= ~am::BITFIELD;
      gen_op(cx, opn::scalar(opn::ADD, 24), {&r, &base, &displacement});
      displacement.mode |= mark;
      r.mode = am::REGIND;
    }
  } else if ((base.mode == am::SYMADDR || base.mode == am::REG_PLUS) && is_const_operand(displacement)) {
    r = base;
    // Offsets add up without an operation: a symbol at +4 with a displacement of 6 becomes the
    // symbol at +10.
    r.value += displacement.value;
  } else if (is_const_operand(displacement) && base.mode == am::REGDIR) {
    r = base;
    // Here the value is replaced, not added to as above: a plain register operand becomes that
    // register with the displacement.
    r.value = displacement.value;
    r.mode = displacement.mode | base.mode | 1;
  } else {
    const uint32_t mark = displacement.mode & am::BITFIELD;
    displacement.mode &= ~am::BITFIELD;
    new_temp_register(cx, r, pointer_kind(base));
    // Must follow new_temp_register: the width is that of the temporary just made, not of the
    // base.
    const int add = opn::scalar(opn::ADD, width_of(r));
    // Addition gives the same sum either way round, so a constant base is moved to the second
    // place.
    if (is_const_operand(base)) gen_op(cx, add, {&r, &displacement, &base});
    else gen_op(cx, add, {&r, &base, &displacement});
    displacement.mode |= mark;
  }
  // Runs for every case, and replaces the type that a copy of the base brought along.
  derive_type(s, r, nk::REF, base, &displacement);
  leave(s, &r);
}

// Takes the call's pointer out of the return register into a temporary, adding the displacement in
// the same operation unless it is 0.
void ref_call(CgSelector& s, int32_t) {
  CgContext& cx = s.cx;
  CgOperand &call = *arg(s, 3), &displacement = *arg(s, 4);
  fresh_result(s, 2);
  CgOperand &r = s.result(), &returned = s.aux();
  new_temp_register(cx, r, 0x40);
  return_register_for(cx, returned, call);
  returned.type = call.type;
  if (is_immediate_value(displacement, 0)) gen_op(cx, opn::scalar(opn::MOVE, 24), {&r, &returned});
  else gen_op(cx, opn::scalar(opn::ADD, 24), {&r, &returned, &displacement});
  derive_type(s, r, nk::REF, call, &displacement);
  leave(s, &r);
}

// Unlike ref_call this makes no operation: the result names the return register itself.
void base_call(CgSelector& s, int32_t) {
  CgOperand& call = *arg(s, 1);
  CgOperand& r = fresh_result(s);
  return_register_for(s.cx, r, call);
  r.type = call.type;
  leave(s, &r);
}

void slice(CgSelector& s, int32_t) {
  CgOperand &base = *arg(s, 2), &displacement = *arg(s, 3), &size = *arg(s, 4);
  CgOperand& r = fresh_result(s);
  if (is_const_operand(base) && is_const_operand(displacement)) FOLD(s.cx, r, nk::ADD, base, &displacement);
  else if (is_immediate_value(displacement, 0)) r = base;
  else add_converted(s, r, base, displacement, width_of(base));
  // Size and type are set last, because each branch above may overwrite the whole record. The size
  // is read as a constant, without a test.
  r.block_size = size.value;
  r.type = base.type;
  leave(s, &r);
}

// Like slice, but over the return register, so even a displacement of 0 needs a move into a
// temporary. The width follows the call's type, where ref_call always uses 24 bits.
void slice_call(CgSelector& s, int32_t) {
  CgContext& cx = s.cx;
  CgOperand &call = *arg(s, 3), &displacement = *arg(s, 4), &size = *arg(s, 5);
  fresh_result(s, 2);
  CgOperand &r = s.result(), &returned = s.aux();
  return_register_for(cx, returned, call);
  if (is_immediate_value(displacement, 0)) {
    new_temp_register(cx, r, pointer_kind(call));
    gen_op(cx, opn::scalar(opn::MOVE, width_of(call)), {&r, &returned});
  } else {
    add_converted(s, r, returned, displacement, width_of(call));
  }
  r.block_size = size.value;
  r.type = call.type;
  leave(s, &r);
}

void block_memory(CgSelector& s, int32_t) {
  CgOperand& m = *arg(s, 1);
  // The size must be taken first: once the type is turned into an address, it would be the size of
  // the pointer and no longer that of the block.
  m.block_size = s.cx.layout.type_bytes(m.type);
  derive_type(s, m, nk::ADDRESS, m, nullptr);
  leave(s, &m);
}

// ---------------------------------------------------------------- labels, branches, conditions

void place_label(CgSelector& s, int32_t) { cg::place_label(s, *arg(s, 1)); }

void branch(CgSelector& s, int32_t) {
  CgOperand& r = fresh_result(s);
  // The jump starts with the placeholder label and gets its target through a patch list, the same
  // way as conditional jumps do.
  gen_op(s.cx, opn::JUMP, {&s.cx.placeholder_label_operand});
  patch_list_new(s, r.true_list);
  patch_list_resolve(s, r.true_list, *arg(s, 3));
  r.true_list = nullptr;
}

void branch_if(CgSelector& s, int32_t) {
  CgOperand &target = *arg(s, 3), &condition = *arg(s, 4);
  CgOperand& fallThrough = fresh_result(s);
  // The label stands right after the condition's code, so a false condition simply goes on there
  // while a true one jumps to the target.
  make_local_label(s.cx, fallThrough);
  cg::place_label(s, fallThrough);
  patch_list_resolve(s, condition.false_list, fallThrough);
  patch_list_resolve(s, condition.true_list, target);
  condition.false_list = condition.true_list = nullptr;
}

// Negation costs no code: the jumps taken on true and on false change places.
void condition_not(CgSelector& s, int32_t) {
  CgOperand& c = *arg(s, 2);
  std::swap(c.false_list, c.true_list);
  leave(s, &c);
}

void value_condition(CgSelector& s, int32_t) {
  CgContext& cx = s.cx;
  CgOperand& value = *arg(s, 1);
  const bool isFloat = s.rule == 199 || s.rule == 200;
  fresh_result(s, 2);
  CgOperand &c = s.result(), &zero = s.aux();
  // A constant decides the condition now: one unconditional jump goes into the false list for 0,
  // or into the true list for a value such as 5, and the other list stays empty.
  if (isFloat ? is_float_immediate(value) : is_const_operand(value) != 0) {
    const bool isZero = isFloat ? is_float_immediate_value(value, "0.0") : is_immediate_value(value, 0);
    gen_op(cx, opn::JUMP, {&cx.placeholder_label_operand});
    patch_list_new(s, isZero ? c.false_list : c.true_list);
  } else {
    if (isFloat) make_float_immediate(cx, zero, "0.0");
    else make_int_immediate(cx, zero, 0);
    // block_size carries the kind of comparison, here "not equal to zero"; relop fills the same
    // field for written comparisons.
    c.block_size = nk::NEQ;
    if (s.rule == 194) gen_bit_relation(s, c, value, zero);
    else gen_compare(s, c, value, zero);
  }
  leave(s, &c);
}

void relation(CgSelector& s, int32_t) {
  // The operator's record becomes the condition, which keeps the comparison kind in its
  // block_size.
  CgOperand& r = *arg(s, 1);
  gen_compare(s, r, *arg(s, 2), *arg(s, 3));
  leave(s, &r);
}

void relation_bit(CgSelector& s, int32_t) {
  CgOperand& r = *arg(s, 1);
  gen_bit_relation(s, r, *arg(s, 2), *arg(s, 3));
  leave(s, &r);
}

// Rules 210, 212, 213: the predicate token is the rule's last symbol.
void relation_bit_pred(CgSelector& s, int32_t) { relation_bit(s, 0); }

void relop(CgSelector& s, int32_t) {
  CgOperand& r = *arg(s, 1);
  r.block_size = int32_t(r.opFlags);  // the comparison's node class is its token
  leave(s, &r);
}

void condition_value(CgSelector& s, int32_t bits) { value_of_condition(s, *arg(s, 1), bits); }

// ---------------------------------------------------------------- switches

void case_statement(CgSelector& s, int32_t) {
  // The switch is handed to the callback; with none set, no code is made for it here.
  CgOperand &selector = *arg(s, 2), &defaultLabel = *arg(s, 4), &selections = *arg(s, 5);
  if (s.on_case_dispatch) s.on_case_dispatch(s, selector, defaultLabel, selections.case_list);
}

void merge_selections(CgSelector& s, int32_t) {
  CgOperand& r = fresh_result(s);
  merge_selection(s, r, *arg(s, 1), *arg(s, 2));
  leave(s, &r);
}

void no_selections(CgSelector& s, int32_t) {
  CgOperand& r = fresh_result(s);
  // The empty list that merging starts from: an operand whose case_list is null.
  r.isOperand = 1;
  leave(s, &r);
}

void selection(CgSelector& s, int32_t) {
  CgOperand& r = fresh_result(s);
  make_case_entry(s.cx, r, *arg(s, 2), *arg(s, 3));
  leave(s, &r);
}

// ---------------------------------------------------------------- calls and returns

void callee(CgSelector& s, int32_t) {
  // Opens the call before its arguments are recorded; function_call or procedure_call then
  // generates it.
  open_call(s, *arg(s, 1));
  leave(s, arg(s, 1));
}

void argument(CgSelector& s, int32_t) {
  record_call_argument(s, *arg(s, 1), 0);
  leave(s, arg(s, 1));
}

void block_argument(CgSelector& s, int32_t) {
  // The 1 tells a block argument from the plain ones, which argument records with 0.
  record_call_argument(s, *arg(s, 1), 1);
  leave(s, arg(s, 1));
}

void first_argument(CgSelector& s, int32_t) {
  CgOperand& a = *arg(s, 1);
  // From here on the record counts only for its block_size, the size of the arguments so far.
  a.type = nullptr;
  leave(s, &a);
}

void more_arguments(CgSelector& s, int32_t) {
  // Summed before fresh_result clears the scratch record. Sizes of 3 and 6 give 9.
  const int32_t size = arg(s, 1)->block_size + arg(s, 2)->block_size;
  CgOperand& r = fresh_result(s);
  r.block_size = size;
  leave(s, &r);
}

void function_call(CgSelector& s, int32_t) {
  CgOperand& target = *arg(s, 2);
  CgOperand& r = fresh_result(s);
  // The call comes first, since the value is made from what it leaves.
  gen_call(s, target);
  make_call_value(s, r, target);
  leave(s, &r);
}

void procedure_call(CgSelector& s, int32_t) { gen_call(s, *arg(s, 2)); }

void return_value(CgSelector& s, int32_t) {
  CgContext& cx = s.cx;
  CgOperand& value = *arg(s, 2);
  fresh_result(s, 2);
  CgOperand &placeholder = s.result(), &returned = s.aux();
  // This record is never a real value: it carries the function's type, from which the return
  // register is chosen.
  placeholder.isOperand = 1;
  placeholder.type = s.procedure ? s.procedure->type : nullptr;
  return_register_for(cx, returned, placeholder);
  int operation = -1;
  switch (s.rule) {
    case 182:  // an 8-bit value widened to the function's result
      if (is_int8_type(placeholder)) operation = opn::scalar(opn::MOVE, 8);
      else if (is_int24_type(placeholder)) operation = int_conversion(8, 24, is_signed_type(value));
      else if (is_int16_type(placeholder)) operation = int_conversion(8, 16, is_signed_type(value));
      break;
    case 183: operation = opn::scalar(opn::MOVE, 16); break;
    case 184: operation = opn::scalar(opn::MOVE, 24); break;
    case 185:
      // A 32-bit value is cut to 24 bits when the return register is only that wide.
      operation = returned.reg && returned.reg->width == 24 ? opn::scalar32TOscalar24 : opn::scalar(opn::MOVE, 32);
      break;
    case 186: operation = opn::floating(opn::FMOVE, 32); break;
    case 187: operation = opn::floating(opn::FMOVE, 64); break;
    default: break;
  }
  if (operation >= 0) gen_op(cx, operation, {&returned, &value});
}

void return_block(CgSelector& s, int32_t) { gen_return_block(s, *arg(s, 2)); }

void function_end(CgSelector& s, int32_t) {
  CgContext& cx = s.cx;
  CgMachine& m = machine(cx);
  // Until the per-function pipeline takes the list, it goes to whoever
  // asked for it and is freed.
  if (s.on_function_end) s.on_function_end(s, m.head);
  // free_operation gives back the next operation, so the loop never reads one already freed. The
  // callback above must therefore keep no pointer into the list.
  for (CgOperation* o = m.head; o;) o = free_operation(o);
  m.head = m.tail = nullptr;
  select_space(cx, sec::CODE_SECT);
  // The sections are flushed before the pool drops the function's memory, and entered again only
  // afterwards.
  flush_all_sections(cx);
  cx.pools.pool_release_to_mark();
  enter_all_sections(cx);
  end_function(s);
}

}  // namespace act

void end_function(CgSelector& s) {
  CgContext& cx = s.cx;
  // The function's symbols die with its pool memory: none stays listed.
  cx.functionVariables.clear();
  // New statics stand at the front of the list, so the function's own are the first ones: with 5
  // listed and 3 before the function, the first 2 go.
  if (cx.staticVariables.size() > s.staticsBefore)
    cx.staticVariables.erase(cx.staticVariables.begin(),
                             cx.staticVariables.begin() + ptrdiff_t(cx.staticVariables.size() - s.staticsBefore));
  s.procedure = nullptr;
  s.procedureName = nullptr;
  s.calledNames.clear();
  s.indirectCall = false;
  // The next function starts with no register marked as used.
  std::memset(cx.used_registers, 0, sizeof cx.used_registers);
}

}  // namespace velmora::cg
