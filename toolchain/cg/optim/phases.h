// What the optimisation and allocation phases share among themselves: the
// questions they ask of an instruction-list entry, the run-time routine of
// a call, and the register sets of return values.
#pragma once
#include <cstdint>

#include "optim.h"

namespace velmora::cg {

// An entry the phases look at: a machine instruction (also one recognised
// in inline assembly) or a label; directives are stepped over.
inline bool is_item(const CgInstr* e) { return e && (e->kind != CgInstr::Directive || is_label(e)); }
inline bool is_machine_instruction(const CgInstr* e) { return e && e->kind != CgInstr::Directive; }
// The descriptor flags of an instruction entry (0 for a directive).
uint32_t instruction_flags(CgInstr* e);
// The instruction number of an instruction entry's descriptor; -1 for none.
int instruction_id(CgInstr* e);

// The run-time routine a call calls; -1 for none, and for a call marked like
// __indcall (a call of an unknown function).
int listed_routine_of_call(CgContext& cx, CgInstr* e);
// A call that ends its block: any call but one of a listed run-time routine.
bool is_block_ending_call(CgContext& cx, CgInstr* e);
// The register contract of routine k.
const CgOptimizer::RoutineSets& routine_sets(CgContext& cx, int k);
// The name of the symbol a call calls, or null.
const IrSymbol* call_target(CgInstr* e);
// A new local label (no uses yet) placed right after `at` in the section.
IrSymbol* new_label_after(CgContext& cx, int section, CgInstr* at);

// instruction_register_sets, answered from the optimiser's memo of the
// instructions last asked about while nothing the answer depends on has
// changed (read and written both null, or written not null).
int register_sets(CgContext& cx, CgInstr* e, RegisterSet* read, RegisterSet* written, uint32_t* access);

// The number of the register an operand names (-1 for none), and whether
// it is a register-direct operand.
inline int register_of(const CgOperandImage* o) {
  return o && (o->mode & 0x4) && o->reg ? register_number(o->reg) : -1;
}
inline bool is_register_operand(const CgOperandImage* o) { return o && o->mode == am::REGDIR && o->reg; }
// A register-direct operand of fixed register n, typed by its width.
CgOperandImage fixed_register_operand(CgContext& cx, int n);
// A fixed 7-byte set as a register set of the current size.
RegisterSet fixed_register_set(CgContext& cx, const uint8_t* fixed);
// The numbers of the registers in a set, in order. They are listed before
// f runs, so f may change the set; a set of a few registers lists them
// without allocating.
template <class F>
void for_each_register(const RegisterSet& set, F&& f) {
  const uint8_t* d = set.data();
  int few[64];
  int count = 0;
  std::vector<int> many;
  set.for_each_byte([&](int i) {
    for_each_bit(i, d[i], [&](int n) {
      if (count < 64) few[count++] = n;
      else many.push_back(n);
    });
  });
  for (int k = 0; k < count; ++k) f(few[k]);
  for (int n : many) f(n);
}
// Takes the instructions appended to the section after `tail` (null: all of
// them) off its end; the first of them (null: none), the last in *last.
CgInstr* cut_appended(Section& s, CgInstr* tail, CgInstr** last);
// Takes one entry out of the section's list (it is not freed).
void unlink_entry(Section& s, CgInstr* e);
// Links first..last, taken out of the list, in between the neighbours
// `after` and `before` (null: the list's start or end).
void link_chain(Section& s, CgInstr* first, CgInstr* last, CgInstr* after, CgInstr* before);
// The width of a register in bits, whatever its colouring.
inline int width_of(const CgRegister* r) { return r ? (r->width < 0 ? -r->width : r->width) : 0; }
// SP, PC, IEF1, IEF2, IM: never in the data-flow sets.
inline bool is_special(const CgRegister* r) { return r && r->special; }
bool is_special_number(CgContext& cx, int n);

// The bits per addressable unit and the pointer width of a memory space
// by its section kind; 8 and 24 when the space is missing.
int unit_bits(CgContext& cx, int kind);
int pointer_bits(CgContext& cx, int kind);

}  // namespace velmora::cg
