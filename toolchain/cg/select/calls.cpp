// The calling convention. A call level opens when the called address is
// reduced; each argument's reduction records it; the call's reduction
// appends CALL, takes every argument's value right after the operation
// that computed it (pushing it, or holding it in a temporary), loads the
// register arguments just before the CALL, and removes the pushed arguments
// afterwards.
//
// Arguments travel in 3-byte stack words (a 32-bit one in two, high part
// first) or, with -fastcall, in the registers of the machine description's
// argument classes; the first argument is pushed last and sits at IX+6 in
// the callee. A record is copied onto the stack by value; a function that
// returns a record gets the address of a result area in the caller's frame
// as an extra argument. Intrinsics are expanded in place. On the called
// side, parameters are bound to the registers they arrive in.
#include <cstring>
#include <strings.h>

#include "select.h"

namespace velmora::cg {

using namespace ir;

namespace {

bool returns_record(IrType* result) {
  IrType* t = past_qualifiers(result);
  return is_kind(t, tk::RECORD) || is_kind(t, tk::FORWARD_REF);
}

CgOperand immediate(CgContext& cx, int32_t n) {
  CgOperand k{};
  make_int_immediate(cx, k, n);
  return k;
}

// The record the address of a record result travels in: an AUX_TYPE
// record over a new pointer to the result type.
IrType* record_address_type(CgContext& cx, IrType* result) {
  IrType* pointer = cx.pools.make<IrType>(IrPool::Main);
  pointer->typeKind = tk::POINTER;
  pointer->ref[0] = result;
  IrType* aux = cx.pools.make<IrType>(IrPool::Main);
  aux->typeKind = tk::AUX_TYPE;
  aux->ref[2] = pointer;
  return aux;
}

CallLevel& level(CgSelector& s) { return s.calls[s.callLevel]; }

CgRegister* fixed(CgContext& cx, int n) { return &cx.registers[n]; }

// The sons of a fixed register (the halves of a pair).
template <class F>
void for_each_son(const CgRegister* r, F f) {
  for (const CgRelation* rel = r->relations; rel; rel = rel->next)
    if (rel->kind == SON && rel->target) f(rel->target);
}

bool taken_with_sons(const uint8_t* taken, const CgRegister* r) {
  if (bitset_test(taken, r->number)) return true;
  bool any = false;
  for_each_son(r, [&](const CgRegister* son) { any = any || bitset_test(taken, son->number); });
  return any;
}

void take_with_sons(uint8_t* taken, const CgRegister* r) {
  bitset_set(taken, r->number);
  for_each_son(r, [&](const CgRegister* son) { bitset_set(taken, son->number); });
}

// The NEXT parts of a register that carry the rest of a value of `bits`,
// each free; empty when they do not reach.
std::vector<const CgRegister*> next_parts(const uint8_t* taken, const CgRegister* r, int bits) {
  std::vector<const CgRegister*> parts;
  int covered = r->width;
  for (const CgRegister* p = r; covered < bits;) {
    const CgRelation* next = find_relation(p, NEXT);
    if (!next || !next->target || next->target->kind != 0 || taken_with_sons(taken, next->target)) return {};
    p = next->target;
    parts.push_back(p);
    covered += p->width;
  }
  return parts;
}

CgOperation* insert_after(CgSelector& s, CgOperation* position, int operation,
                          std::initializer_list<const CgOperand*> operands) {
  CgOpArgs args;
  size_t i = 0;
  for (const CgOperand* o : operands)
    if (i < args.operands.size()) args.operands[i++] = o;
  return insert_op_after(s.cx, position, operation, args);
}

// Whether the call passes arguments in registers at all.
bool passes_registers(CgSelector& s) {
  CgContext& cx = s.cx;
  CallLevel& l = level(s);
  return !l.stackOnly && ((cx.sw.fastCalls && !l.callee) || !uses_stack_arguments(cx, l.callee));
}

bool is_float_argument(const CgOperand& argument) { return is_float_type(argument) || is_double_type(argument); }

bool is_scalar_argument(const CgOperand& argument) {
  return is_bit_type(argument) || is_int8_type(argument) || is_int16_type(argument) || is_int24_type(argument) ||
         is_int32_type(argument) || is_float_argument(argument);
}

int move_for(CgContext& cx, const CgOperand& argument) {
  const int bits = cx.layout.type_bits(argument.type);
  return is_float_argument(argument) ? float_move_op_for_width(bits) : move_op_for_width(bits);
}

// An integer or float argument that takes no register: pushed (3-byte
// words; a 32-bit integer or a float takes two).
CgOperation* push_scalar(CgSelector& s, CgOperand& argument, CgOperation* position) {
  CgContext& cx = s.cx;
  CallLevel& l = level(s);
  const int bits = cx.layout.type_bits(argument.type);
  const bool isFloat = is_float_argument(argument);
  align_to(&l.argumentSize, unit_bits(cx, {sec::DATA_SECT}), 1);
  l.argumentSize += isFloat ? bits + 16 : bits <= 24 ? 24 : 48;
  return insert_after(s, position, isFloat ? float_push_op_for_width(bits) : push_op_for_width(bits), {&argument});
}

CgOperation* pass_block(CgSelector& s, CgOperand& argument, CgOperation* position) {
  CgContext& cx = s.cx;
  IrType* t = argument.type;
  if (is_kind(past_qualifiers(t), tk::POINTER)) t = past_qualifiers(t)->pointer_target();
  const int32_t bytes = cx.layout.type_bits(t) / unit_bits(cx, {sec::DATA_SECT});
  const int32_t word = cx.keys[key::IntSize] / 8;
  int32_t size = bytes;
  if (word > 0 && size % word != 0) size += word - size % word;
  CgOperand sp = cx.registerOperands[reg::SP];
  CgOperand reserve = immediate(cx, size);
  CgOperation* last = insert_after(s, position, sub_op_for_width(cx.registers[reg::SP].width), {&sp, &sp, &reserve});
  level(s).argumentSize += size * 8;
  CgOperand address = argument;
  derive_type(s, address, nk::ADDRESS, argument, nullptr);
  CgOperand count = immediate(cx, bytes);
  return insert_after(s, last, opn::BLOCKMOVE, {&sp, &address, &count});
}

}  // namespace

void callee_result_operand(CgSelector& s, CgOperand& result, const CgOperand& target) {
  (void)s;
  IrType* t = target.type;
  result.isOperand = 1;
  result.mode = 0;
  result.type = is_kind(past_qualifiers(t), tk::FUNCTION) ? past_qualifiers(t)->function_result() : t;
}

int has_func0_qualifier(IrType* type) {
  IrType* t = type;
  for (int g = 0; g < 256; ++g) {
    IrType* bare = past_qualifiers(t);
    if (!is_kind(bare, tk::POINTER)) break;
    t = bare->pointer_target();
  }
  for (int g = 0; is_kind(t, tk::AUX_TYPE) && g < 256; ++g, t = t->aux_qualified())
    if (t->aux_attribute() == qa::FUNC0) return 1;
  return 0;
}

void open_call(CgSelector& s, const CgOperand& target) {
  CgContext& cx = s.cx;
  if (++s.spillLevel >= CgSelector::kCallLevels) internal_error(cx, 3, 0);
  s.spills[s.spillLevel][0] = s.spills[s.spillLevel][1] = 0;
  if (++s.callLevel >= CgSelector::kCallLevels) internal_error(cx, 3, 1);
  CallLevel& l = level(s);
  std::memset(l.argumentRegisters, 0, sizeof l.argumentRegisters);
  l.stackOnly = 0;
  l.callee = nullptr;
  l.argumentSize = 0;
  l.arguments = nullptr;
  if (target.mode == am::SYMADDR) {
    l.callee = target.symbol;
    if (!l.callee || (l.callee->flags & vf::INTRINSIC)) return;
    if (uses_stack_arguments(cx, l.callee)) l.stackOnly = 1;
    std::string name = l.callee->name ? l.callee->name : "";
    bool known = false;
    for (const std::string& n : s.calledNames) known = known || n == name;
    if (!known) s.calledNames.push_back(name);
    select_space(cx, sec::CODE_SECT);
    return;
  }
  CgOperand result{};
  callee_result_operand(s, result, target);
  if (has_func0_qualifier(result.type) || !cx.sw.fastCalls) l.stackOnly = 1;
  s.indirectCall = true;
}

void record_call_argument(CgSelector& s, const CgOperand& value, int block) {
  CallLevel& l = level(s);
  CallArgument* a = s.callArguments.take();
  a->block = block;
  a->image = value;
  a->prev = nullptr;
  a->next = l.arguments;
  a->after = machine(s.cx).tail;
  if (l.arguments) l.arguments->prev = a;
  l.arguments = a;
}

CgOperation* after_line_directive(CgOperation* position) {
  CgOperation* next = position ? position->next : nullptr;
  if (next && next->number == opn::ASM && next->text.size() >= 6 && strncasecmp(next->text.c_str(), ".line ", 6) == 0)
    return next;
  return position;
}

namespace {

// The registers of a class that an argument may still take, as both sides
// of a call see them: not taken, no son of theirs taken, and no pair one of
// whose halves (narrower than the class's registers) carries an argument.
void free_candidates(CgContext& cx, const CgRegisterClass* c, const uint8_t* taken, uint8_t* candidates) {
  std::memcpy(candidates, c->working ? c->working : c->allowed, kFixedSetBytes);
  for (int n = 1; n < kFixedRegisters; ++n) {
    const CgRegister* r = fixed(cx, n);
    if (bitset_test(candidates, n) && (r->width == 0 || taken_with_sons(taken, r))) bitset_clear(candidates, n);
    if (!bitset_test(taken, n) || r->width >= c->width) continue;
    if (const CgRelation* parent = find_relation(r, PARENT); parent && parent->target)
      bitset_clear(candidates, parent->target->number);
  }
}

}  // namespace

int alloc_argument_register(CgSelector& s, CgOperand& result, const CgOperand& argument, int bits) {
  CgContext& cx = s.cx;
  uint8_t* taken = level(s).argumentRegisters;
  for (CgRegisterClass* c = nullptr;;) {
    c = register_class_for_type(cx, kArgumentStorage, argument.type, c, 0);
    if (!c) return 0;
    uint8_t candidates[kFixedSetBytes];
    free_candidates(cx, c, taken, candidates);
    const CgRegister* best = nullptr;
    std::vector<const CgRegister*> bestParts;
    for (int n = 1; n < kFixedRegisters; ++n) {
      const CgRegister* r = fixed(cx, n);
      if (!bitset_test(candidates, n)) continue;
      std::vector<const CgRegister*> parts;
      if (r->width < bits) {
        parts = next_parts(taken, r, bits);
        if (parts.empty()) continue;
      }
      if (!best || r->index < best->index) {
        best = r;
        bestParts = parts;
      }
    }
    if (!best) continue;
    take_with_sons(taken, best);
    for (const CgRegister* p : bestParts) take_with_sons(taken, p);
    if (bits <= 16 && best->width == 24 && bestParts.empty()) bitset_set(taken + kFixedSetBytes, best->number);
    set_register_operand(cx, result, best->number);
    return 1;
  }
}

// An argument that takes no register: a record copied onto the stack, or a
// scalar pushed.
CgOperation* pass_argument(CgSelector& s, CgOperand& argument, int block, CgOperation* position) {
  if (block) return pass_block(s, argument, position);
  if (!is_scalar_argument(argument)) internal_error(s.cx, 23, 1);
  return push_scalar(s, argument, position);
}

void gen_intrinsic_call(CgSelector& s) {
  CgContext& cx = s.cx;
  CallLevel& l = level(s);
  // One operand per argument, newest first: as many as the call has.
  std::vector<CgOperand> arguments;
  for (CallArgument* a = l.arguments; a; a = a->next) {
    CgOperand op{};
    static_cast<CgOperandImage&>(op) = a->image;
    op.isOperand = 1;
    arguments.push_back(op);
  }
  // The routines read up to three arguments: a call with fewer leaves the
  // rest absent.
  std::vector<CgOperand*> items;
  for (CgOperand& op : arguments) items.push_back(&op);
  items.resize(std::max<size_t>(items.size() + 1, 4), nullptr);
  const int index = l.callee && l.callee->name ? find_intrinsic(l.callee->name) : -1;
  if (index < 0) internal_error(cx, 51, 0);
  call_intrinsic(cx, index, items.data());
}

void gen_call(CgSelector& s, const CgOperand& target) {
  CgContext& cx = s.cx;
  CallLevel& l = level(s);
  if (target.mode == am::SYMADDR && l.callee && (l.callee->flags & vf::INTRINSIC)) {
    gen_intrinsic_call(s);
  } else {
    CgOperand result{};
    callee_result_operand(s, result, target);
    const bool recordResult = returns_record(result.type);
    if (recordResult) {
      // The result area in the caller's frame; its address is the newest
      // argument.
      s.localOffset -= cx.layout.type_bytes(result.type);
      CgOperand area = cx.registerOperands[reg::IX];
      area.mode = am::REG_PLUS;
      area.value = s.localOffset;
      area.type = record_address_type(cx, result.type);
      record_call_argument(s, area, 0);
    }
    CgOperation* call = gen_op(cx, opn::CALL, {&target});
    std::vector<CallArgument*> order;  // newest first: the first argument of the source first
    for (CallArgument* a = l.arguments; a; a = a->next) order.push_back(a);
    std::vector<CgOperand> values(order.size()), registers(order.size());
    std::vector<char> inRegister(order.size(), 0);
    for (size_t i = 0; i < order.size(); ++i) {
      static_cast<CgOperandImage&>(values[i]) = order[i]->image;
      values[i].isOperand = 1;
    }
    // The registers go out from the first argument on, in the order the
    // called function binds its parameters to them. The result area's
    // address is always pushed: the called function reads it from its
    // first stack word, whatever its parameters arrive in.
    if (passes_registers(s))
      for (size_t i = recordResult ? 1 : 0; i < order.size(); ++i)
        if (!order[i]->block && is_scalar_argument(values[i]))
          inRegister[i] =
              char(alloc_argument_register(s, registers[i], values[i], cx.layout.type_bits(values[i].type)));
    // Every argument's value is taken right after the operation that
    // computed it, the last argument's first, so that the pushes leave the
    // first argument nearest the stack pointer; an argument computed at the
    // same point as one taken before it follows that one. A register
    // argument is held in a temporary until the call: what comes between
    // (other arguments' pushes, whose expansions load fixed registers, and
    // calls with arguments of their own) may use its register.
    std::vector<CgOperand> held(order.size());
    for (size_t k = order.size(); k-- > 0;) {
      CallArgument* a = order[k];
      CgOperation* recorded = a->after;
      CgOperation* position = after_line_directive(recorded);
      CgOperation* last;
      if (inRegister[k]) {
        new_temp_register(cx, held[k], type_kind_of(values[k]));
        last = insert_after(s, position, move_for(cx, values[k]), {&held[k], &values[k]});
      } else {
        last = pass_argument(s, values[k], order[k]->block, position);
      }
      for (size_t j = 0; j < k; ++j)
        if (order[j]->after == recorded) order[j]->after = last;
    }
    CgOperation* position = call && call->prev ? call->prev : machine(cx).tail;
    for (size_t i = 0; i < order.size(); ++i)
      if (inRegister[i]) position = insert_after(s, position, move_for(cx, values[i]), {&registers[i], &held[i]});
    if (call && call->argument_registers)
      std::memcpy(call->argument_registers, l.argumentRegisters, sizeof l.argumentRegisters);
    const int32_t n = l.argumentSize / unit_bits(cx, {sec::NEAR_DATA_SECT, sec::FAR_DATA_SECT, sec::DATA_SECT});
    if (call) call->stack_argument_bytes = n;
    if (l.argumentSize != 0) {
      CgOperand sp = cx.registerOperands[reg::SP];
      CgOperand count = immediate(cx, n);
      gen_op(cx, add_op_for_width(cx.registers[reg::SP].width), {&sp, &sp, &count});
    }
  }
  for (CallArgument* a = l.arguments; a;) {
    CallArgument* next = a->next;
    s.callArguments.give(a);
    a = next;
  }
  l.arguments = nullptr;
  for (int i = 0; i < kFixedSetBytes; ++i) cx.used_registers[i] |= l.argumentRegisters[i];
  --s.spillLevel;
  --s.callLevel;
}

void make_call_value(CgSelector& s, CgOperand& result, const CgOperand& target) {
  callee_result_operand(s, result, target);
  if (returns_record(result.type)) result.type = record_address_type(s.cx, result.type);
}

void gen_return_block(CgSelector& s, const CgOperand& value) {
  CgContext& cx = s.cx;
  CgOperand area{};
  set_register_operand(cx, area, 83);
  CgOperand slot = cx.registerOperands[reg::IX];
  slot.mode = am::INDEXED;
  slot.value = 6;
  slot.type = cx.int24_type;
  gen_op(cx, opn::scalar(opn::MOVE, 24), {&area, &slot});
  // BLOCKMOVE takes the two addresses, as every other block copy gives
  // them: the register itself, not the memory it points to, whose first
  // word would be taken for the destination.
  CgOperand size = immediate(cx, value.block_size);
  gen_block_move(s, area, value, size);
  CgOperand hl = cx.registerOperands[reg::HL];
  gen_op(cx, opn::scalar(opn::MOVE, 24), {&hl, &slot});
}

int bind_parameter(CgSelector& s, IrSymbol* v) {
  CgContext& cx = s.cx;
  IrType* bare = past_qualifiers(v->type);
  // The callers' view: a function of variable arguments, or one declared
  // to take them on the stack, reads every parameter from there.
  if (uses_stack_arguments(cx, s.procedure) || (v->flags & vf::REF_PARAMETER)) return 0;
  if (!is_kind(bare, tk::INTEGER) && !is_kind(bare, tk::FIXED_POINT) && !is_kind(bare, tk::FLOAT_POINT) &&
      !is_kind(bare, tk::POINTER))
    return 0;
  const int temporary = (v->flags & vf::TEMPORARY) ? 1 : 0;
  const int32_t bits = cx.layout.type_bits(v->type);
  v->flags |= vf::OPT_SPEED;

  // The registers the parameter arrives in: a first one of the lowest
  // argument order, then NEXT parts until its bits are covered.
  std::vector<CgOperand> parts;
  for (CgRegisterClass* c = nullptr;;) {
    c = register_class_for_type(cx, kParameterStorage, v->type, c, temporary);
    if (!c) {
      v->flags &= ~vf::OPT_SPEED;
      return 0;
    }
    // The same registers as the caller's side offers (free_candidates).
    uint8_t candidates[kFixedSetBytes];
    free_candidates(cx, c, s.parameterRegisters, candidates);
    if (CgRegister* r = pick_register_from_set(cx, candidates)) {
      CgOperand first{};
      set_register_operand(cx, first, r->number);
      parts.push_back(first);
      bitset_clear(candidates, r->number);
      take_with_sons(s.parameterRegisters, r);
      r->state = 2;
      int32_t covered = r->width;
      while (covered < bits) {
        CgOperand next{};
        if (!take_next_register(cx, next, parts.back(), candidates)) {
          for (CgOperand& p : parts) {
            bitset_clear(s.parameterRegisters, p.reg->number);
            p.reg->state = 0;
          }
          v->flags &= ~vf::OPT_SPEED;
          return 0;
        }
        bitset_set(s.parameterRegisters, next.reg->number);
        next.reg->state = 2;
        covered += next.reg->width;
        parts.push_back(next);
      }
      break;
    }
  }

  CgOperand argument = parts.front();
  argument.type = v->type;
  CgOperand value = typed_operand(v->type);
  const int move = is_float_type(value)    ? opn::floating(opn::FMOVE, 32)
                   : is_double_type(value) ? opn::floating(opn::FMOVE, 64)
                                           : move_op_for_width(bits);
  // Where the function loops, a parameter kept in a register all along
  // would crowd the loop's own values: it goes to the frame on arrival and
  // is read from there, as if it had come on the stack.
  const bool inFrame = !cx.sw.fastCalls && s.procedure && (s.procedure->flags & pf::LOOPS);
  // The registers stay reserved for the parameter: a later parameter of the
  // same function arrived in other registers, whatever happens to this one.
  auto to_memory = [&] {
    for (CgOperand& p : parts) {
      p.reg->state = 0;
      bitset_clear(cx.used_registers, p.reg->number);
    }
    int32_t size = bits / unit_bits(cx, {sec::NEAR_DATA_SECT, sec::FAR_DATA_SECT, sec::DATA_SECT});
    if (size < 1) size = 1;
    // Without a pad byte a single spilled parameter can still ride the
    // stack (the frame in IY then goes); a looping function's arguments
    // are stored whole.
    place_in_frame(s, v, size, inFrame);
    CgOperand slot = cx.registerOperands[reg::IX];
    slot.mode = am::INDEXED;
    slot.value = v->frameOffset;
    slot.type = v->type;
    gen_op(cx, move, {&slot, &argument});
    v->flags &= ~vf::OPT_SPEED;
    v->registerBindings = nullptr;
  };
  if (v->uses < 0 || (v->uses > 0 && inFrame)) {
    to_memory();
  } else if (v->uses > 0) {
    for (CgOperand& p : parts) p.reg->state = 0;
    CgRegisterClass* c = register_class_for_type(cx, kLocalStorage, v->type, nullptr, temporary);
    if (!c) {
      to_memory();
      return 1;
    }
    CgOperand first = bind_register_variable(cx, v, c);
    gen_op(cx, move, {&first, &argument});
  }
  return 1;
}

}  // namespace velmora::cg
