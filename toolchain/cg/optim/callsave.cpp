// The call-save pass: every register that is live across a call and that
// the callee may change is stored to a frame slot before the call and
// loaded back after it. Calls of the run-time routines keep their registers
// by contract and need nothing. The frame grows by the largest save area
// any one call needed; the slots lie below the locals and the spill slots.
#include <cstring>

#include "phases.h"

namespace velmora::cg {

using namespace ir;

namespace {

IrType* past_qualifiers_and_forwards(IrType* t) {
  for (int g = 0; t && g < 256; ++g) {
    if (t->typeKind == tk::AUX_TYPE)
      t = t->aux_qualified();
    else if (t->typeKind == tk::FORWARD_REF)
      t = resolve_forward(t);
    else
      break;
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
    if (bits <= 8)
      set_of(set, {reg::A});
    else if (bits <= 24)
      set_of(set, {reg::HL});
    else
      set_of(set, {reg::E, reg::HL});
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
    for (int k = 0; k < kRegisterClasses; ++k) {
      const uint8_t* allowed = o.classes[k].allowed;
      for (int n = 0; n < kFixedRegisters; ++n) {
        if (!save.test(n) || !bitset_test(allowed, n)) continue;
        // The slot of a pair holds its bytes too: D is saved on its own
        // only when DE is not (E returns part of a 32-bit result).
        unmark_register_set(cx, &save, &cx.registers[n], false);
        restore = save_register(cx, n, c, position, restore, &counter);
      }
    }
    if (counter > largest) largest = counter;
  }
  if (largest) cx.frameSize -= largest;
}

}  // namespace velmora::cg
