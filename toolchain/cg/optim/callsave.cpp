// The call-save pass: every register that is live across a call and that
// the callee may change is saved before the call and restored after it.
// Calls of the run-time routines keep their registers by contract and need
// nothing. A register pair goes on the stack, pushed before the call's
// stack arguments and popped after they are taken off again (two bytes
// and fewer cycles than a frame slot's store and load), wherever the
// instructions between are plain enough to show where that is; any other
// register is stored to a frame slot right before the call and loaded back
// right after it. The frame grows by the largest slot area any one call
// needed; the slots lie below the locals and the spill slots.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dataflow.h"
#include "phases.h"

namespace velmora::cg {

using namespace ir;

namespace {

IrType* past_qualifiers_and_forwards(IrType* t) {
  for (int g = 0; t && g < 256; ++g) {
    if (t->typeKind == tk::AUX_TYPE) t = t->aux_qualified();
    else if (t->typeKind == tk::FORWARD_REF) t = resolve_forward(t);
    else break;
  }
  return t;
}

void set_of(uint8_t set[kFixedSetBytes], std::initializer_list<int> registers) {
  std::memset(set, 0, kFixedSetBytes);
  for (int r : registers) bitset_set(set, r);
}

// The registers a call leaves its result in.
void call_result_set(CgContext& cx, CgInstr* call, uint8_t set[kFixedSetBytes]) {
  int t = target_operand_index(call);
  if (t < 0) {
    int bits = pointer_bits(cx, sec::CODE_SECT);
    if (bits <= 8) set_of(set, {reg::A});
    else if (bits <= 24) set_of(set, {reg::HL});
    else set_of(set, {reg::E, reg::HL});
    return;
  }
  IrType* result = nullptr;
  if (call->flags[0]) {
    result = callee_result_type(call->operands[1] ? call->operands[1]->type : nullptr);
  } else if (const IrSymbol* s = call->operands[t]->symbol) {
    result = s->symbolKind == sk::PROCEDURE ? s->type : callee_result_type(s->type);
  }
  IrType* bare = past_qualifiers_and_forwards(result);
  CgOperand v = typed_operand(result);
  if (!bare || bare->typeKind == tk::VVOID) {
    set_of(set, {});
  } else if (bare->typeKind == tk::ARRAY || bare->typeKind == tk::RECORD) {
    // Such a callee returns the address of the result area in HL.
    set_of(set, {reg::HL});
  } else if (is_int8_type(v)) {
    set_of(set, {reg::A});
  } else if (is_int16_type(v) || is_int24_type(v)) {
    set_of(set, {reg::HL});
  } else if (is_double_type(v) && !is_float_type(v)) {
    set_of(set, {});
  } else {
    set_of(set, {reg::E, reg::HL});
  }
}

// Links first..last after `position` (at the head when null); each takes
// the line and number of the call they serve.
void insert_instruction_chain(Section& s, CgInstr* position, CgInstr* first, CgInstr* last, const CgInstr* call) {
  for (CgInstr* e = first; e; e = e->next) {
    e->line = call->line;
    e->fileIndex = call->fileIndex;
    e->number = call->number;
    if (e == last) break;
  }
  link_chain(s, first, last, position, position ? position->next : s.first);
}

// Saves register n before the call (after `save`) and restores it after
// `restore`; the last restore instruction.
CgInstr* save_register(CgContext& cx, int n, CgInstr* call, CgInstr* save, CgInstr* restore, int32_t* counter) {
  Section& s = cx.sections[cx.current];
  *counter += width_of(&cx.registers[n]) / unit_bits(cx, sec::DATA_SECT);
  CgOperand slot{};
  slot.isOperand = 1;
  slot.mode = am::INDEXED;
  slot.reg = &cx.registers[reg::IX];
  slot.value = cx.frameSize - *counter;
  CgOperand r{};
  static_cast<CgOperandImage&>(r) = fixed_register_operand(cx, n);
  r.isOperand = 1;
  slot.type = r.type;
  CgInstr* last = nullptr;
  CgInstr* tail = s.last;
  gen_transfer(cx, slot, r);
  if (CgInstr* first = cut_appended(s, tail, &last)) insert_instruction_chain(s, save, first, last, call);
  tail = s.last;
  gen_transfer(cx, r, slot);
  CgInstr* first = cut_appended(s, tail, &last);
  if (!first) return restore;
  insert_instruction_chain(s, restore, first, last, call);
  return last;
}

// Where a pair live across `call` can be pushed and popped instead of
// stored in a slot: the push goes before `*pushBefore` (the call's first
// stack argument, or the call itself when it has none) and the pop after
// `*popAfter` (the last instruction that takes the arguments off, or the
// call). Between the push and the call only pushes may move the stack
// pointer, and after the call only POP and INC SP until the arguments are
// off, so that the pop finds the pushed value on top. Decided before any
// save is placed around the call.
bool stack_save_points(CgContext& cx, CgInstr* call, CgInstr** pushBefore, CgInstr** popAfter) {
  const int slot = width_of(&cx.registers[reg::SP]) / unit_bits(cx, sec::DATA_SECT);
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  auto pushes = [](int id, const CgOperandImage* o) {
    return id == ins::PEA || (id == ins::PUSH && is_register_operand(o) && register_of(o) != reg::AF);
  };
  int32_t taken = 0;
  CgInstr* last = call;
  for (CgInstr* e = call->next; e; e = e->next) {
    if (is_label(e) || e->kind == CgInstr::AsmInstruction) break;
    if (e->kind != CgInstr::Instruction) continue;
    const int id = instruction_id(e);
    const CgOperandImage* o = instruction_of(e)->operands[0];
    if (id == ins::POP && is_register_operand(o) && register_of(o) != reg::AF) taken += slot;
    else if (id == ins::INC && is_register_operand(o) && register_of(o) == reg::SP) taken += 1;
    else break;
    last = e;
  }
  // The pops right after the call must be the ones that take its arguments
  // off: code placed between (spill code of a far frame) would otherwise
  // leave the arguments uncounted, and the pushes of the saves would go
  // between them and the call, where the callee reads its arguments.
  if (call->stackArguments >= 0 && taken != call->stackArguments) return false;
  // The arguments may also come off another way (an addition to SP after a
  // structure argument): then what follows moves or reads the stack
  // pointer before it pushes anything of its own, and the count above is
  // short. Up to the block's end, only pushes and the pops that take them
  // back may come.
  int32_t depth = 0;
  for (CgInstr* e = last->next; e && !is_label(e); e = e->next) {
    if (e->kind == CgInstr::AsmInstruction) return false;
    if (e->kind != CgInstr::Instruction) continue;
    if (instruction_flags(e) & (iflag::CALL | iflag::JUMP | iflag::RETURN)) break;
    r.zero();
    w.zero();
    register_sets(cx, e, &r, &w, nullptr);
    if (!r.test(reg::SP) && !w.test(reg::SP)) continue;
    const int id = instruction_id(e);
    const CgOperandImage* o = instruction_of(e)->operands[0];
    if (pushes(id, o)) depth += slot;
    else if (id == ins::POP && is_register_operand(o) && register_of(o) != reg::AF) depth -= slot;
    else return false;
    if (depth < 0) return false;
  }
  int32_t pushed = 0;
  CgInstr* first = call;
  for (CgInstr* e = call->prev; pushed < taken; e = e->prev) {
    if (!e || is_label(e) || e->kind == CgInstr::AsmInstruction) return false;
    if (e->kind != CgInstr::Instruction) continue;
    r.zero();
    w.zero();
    register_sets(cx, e, &r, &w, nullptr);
    if (!r.test(reg::SP) && !w.test(reg::SP)) continue;
    if (!pushes(instruction_id(e), instruction_of(e)->operands[0])) return false;
    pushed += slot;
    first = e;
  }
  if (pushed != taken) return false;
  *pushBefore = first;
  *popAfter = last;
  return true;
}

// Whether the pair keeps its value from `pushBefore` to the call and is
// not read again before `popAfter` is done.
bool pair_can_be_stacked(CgContext& cx, int pair, CgInstr* pushBefore, CgInstr* call, CgInstr* popAfter) {
  if (pair != reg::BC && pair != reg::DE && pair != reg::HL && pair != reg::IY) return false;
  RegisterSet related(machine(cx).setBytes), r(machine(cx).setBytes), w(machine(cx).setBytes);
  mark_register_sons(cx, &related, &cx.registers[pair], false);
  related.set(pair);
  for (CgInstr* e = pushBefore; e && e != call; e = e->next) {
    if (e->kind != CgInstr::Instruction) continue;
    r.zero();
    w.zero();
    register_sets(cx, e, &r, &w, nullptr);
    if (!w.disjoint(related)) return false;
  }
  for (CgInstr* e = call->next; e && e != popAfter->next; e = e->next) {
    if (e->kind != CgInstr::Instruction) continue;
    r.zero();
    w.zero();
    register_sets(cx, e, &r, &w, nullptr);
    if (!r.disjoint(related)) return false;
  }
  return true;
}

// Whether the value byte register n has after `call` is read nowhere: on
// the straight run after the call it is written before it is read, or it
// goes onto the stack with a push of its pair and the stack pointer steps
// past it before anything takes it back (a 32-bit value shifted by whole
// bytes through the stack pushes all of DE and keeps E alone). The stack
// is followed a byte at a time from the call on; anything else that reads
// SP, a label, a jump, a call or a return while the byte may still be
// read keeps it.
bool byte_dropped_after(CgContext& cx, int n, CgInstr* call) {
  if (cx.sw.noOpt || cx.sw.debug || n < reg::A || n > reg::L) return false;
  const int pair = n == reg::A ? reg::AF : n <= reg::C ? reg::BC : n <= reg::E ? reg::DE : reg::HL;
  const bool high = n == reg::B || n == reg::D || n == reg::H;
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  bool inRegister = true;
  // The stack's bytes by their depth, from some way below the call's (its
  // arguments come off after it): whether each holds n.
  constexpr int32_t kBelow = 64;
  std::vector<bool> held(size_t(kBelow), false);
  int32_t depth = kBelow;
  auto on_stack = [&] {
    for (int32_t k = 0; k < depth && k < int32_t(held.size()); ++k)
      if (held[size_t(k)]) return true;
    return false;
  };
  constexpr int kLookAhead = 32;
  int k = 0;
  for (CgInstr* e = call->next; e && k < kLookAhead; e = e->next) {
    if (is_label(e) || e->kind == CgInstr::AsmInstruction) return false;
    if (e->kind != CgInstr::Instruction) continue;
    ++k;
    if (instruction_flags(e) & (iflag::CALL | iflag::JUMP | iflag::RETURN)) return false;
    const int id = instruction_id(e);
    const CgOperandImage* o = instruction_of(e)->operands[0];
    const bool sp = is_register_operand(o) && register_of(o) == reg::SP;
    if (id == ins::PUSH && is_register_operand(o)) {
      if (inRegister && pair == reg::AF && register_of(o) == reg::AF) return false;
      // Its upper byte first, then the high and the low byte.
      held.resize(size_t(std::max<int32_t>(int32_t(held.size()), depth + 3)));
      const bool mine = inRegister && register_of(o) == pair;
      held[size_t(depth)] = false;
      held[size_t(depth + 1)] = mine && high;
      held[size_t(depth + 2)] = mine && !high;
      depth += 3;
      continue;
    }
    if (id == ins::POP && is_register_operand(o)) {
      if (depth < 3) return false;
      for (int32_t b = depth - 3; b < depth; ++b)
        if (held[size_t(b)]) return false;
      depth -= 3;
      if (register_of(o) == pair) inRegister = false;
    } else if ((id == ins::INC || id == ins::DEC) && sp) {
      depth += id == ins::DEC ? 1 : -1;
      if (depth < 0) return false;
      held.resize(size_t(std::max<int32_t>(int32_t(held.size()), depth)));
    } else if ((id == ins::XOR || id == ins::SUB || id == ins::SBC) && n == reg::A &&
               instruction_of(e)->operandCount == 2 && is_register_operand(o) && register_of(o) == reg::A &&
               is_register_operand(instruction_of(e)->operands[1]) &&
               register_of(instruction_of(e)->operands[1]) == reg::A) {
      inRegister = false;  // A made whatever it held
    } else {
      r.zero();
      w.zero();
      register_sets(cx, e, &r, &w, nullptr);
      if ((r.test(reg::SP) || w.test(reg::SP)) && (on_stack() || w.test(reg::SP))) return false;
      if (inRegister && (r.test(n) || r.test(pair))) return false;
      if (w.test(n)) inRegister = false;
    }
    if (!inRegister && !on_stack()) return true;
  }
  return false;
}

// A PUSH or POP of the pair, made in the call's image, linked before
// `before` or after `after`.
void link_push_or_pop(CgContext& cx, int instruction, int pair, CgInstr* call, CgInstr* before, CgInstr* after) {
  Section& s = cx.sections[cx.current];
  auto* e = cx.pools.make<CgInstr>(ir::IrPool::Main);
  *e = *call;
  e->flags[0] = e->flags[1] = 0;
  e->callRecord = nullptr;
  CgOperandImage op = fixed_register_operand(cx, pair);
  reshape_instruction(cx, e, instruction, {&op});
  rebuild_instruction(cx, e, 1);
  if (before) link_chain(s, e, e, before->prev, before);
  else link_chain(s, e, e, after, after->next);
}

}  // namespace

void allocate_spill_locations(CgContext& cx, CgBlock* firstBlock) {
  CgOptimizer& o = optimizer(cx);
  int32_t largest = 0;
  for (CgBlock* b = firstBlock; b; b = b->next) {
    CgInstr* c = b->last;
    if (!is_machine_instruction(c) || !(instruction_flags(c) & iflag::CALL)) continue;
    CgInstr* call = instruction_of(c);
    if (runtime_routine_of_call(cx, call) >= 0 && !call->flags[0]) continue;
    int32_t counter = 0;

    RegisterSet save(kFixedSetBytes);
    for (int n = 1; n < kFixedRegisters; ++n)
      if (b->liveOut.test(n)) mark_register_parents(cx, &save, &cx.registers[n], false);
    if (call->callRecord) {
      const auto* arguments = static_cast<const uint8_t*>(call->callRecord);
      for (int n = 0; n < kFixedRegisters; ++n)
        if (bitset_test(arguments, n)) save.clear(n);
    }
    for (int n = 0; n < kFixedRegisters; ++n)
      if (!cx.registers[n].saved) save.clear(n);
    int t = target_operand_index(call);
    if (t >= 0) {
      uint8_t changed[kFixedSetBytes];
      const IrSymbol* callee = call->operands[t]->symbol;
      o.calleeChangedRegisters(callee && callee->name ? callee->name : "", changed);
      save.and_with(RegisterSet::of(changed));
    }
    uint8_t result[kFixedSetBytes];
    call_result_set(cx, call, result);
    save.clear(reg::IX);
    RegisterSet returned(kFixedSetBytes);
    for (int n = 1; n < kFixedRegisters; ++n)
      if (bitset_test(result, n)) mark_register_parents(cx, &returned, &cx.registers[n], false);
    save.and_not(returned);

    CgInstr* position = c->prev;
    CgInstr* restore = c;
    std::vector<int> stacked;
    CgInstr *pushBefore = nullptr, *popAfter = nullptr;
    const bool stackable = stack_save_points(cx, c, &pushBefore, &popAfter);
    for (int k = 0; k < kRegisterClasses; ++k) {
      const uint8_t* allowed = o.classes[k].allowed;
      for (int n = 0; n < kFixedRegisters; ++n) {
        if (!save.test(n) || !bitset_test(allowed, n)) continue;
        // The slot of a pair holds its bytes too: D is saved on its own
        // only when DE is not (E returns part of a 32-bit result).
        unmark_register_set(cx, &save, &cx.registers[n], false);
        if (byte_dropped_after(cx, n, c)) continue;
        if (stackable && pair_can_be_stacked(cx, n, pushBefore, c, popAfter)) {
          stacked.push_back(n);
          continue;
        }
        restore = save_register(cx, n, c, position, restore, &counter);
      }
    }
    // Pushed in order, popped last first; the slot loads right after the
    // call come before the pops.
    for (int n : stacked) link_push_or_pop(cx, ins::PUSH, n, c, pushBefore, nullptr);
    if (popAfter == c) popAfter = restore;
    for (int n : stacked) link_push_or_pop(cx, ins::POP, n, c, nullptr, popAfter);
    if (counter > largest) largest = counter;
  }
  if (largest) cx.frameSize -= largest;
}

}  // namespace velmora::cg
