// The peephole rules: Vexa-specific rewrites of short instruction patterns.
//
// The main rule set runs inside mdiopt's block pass on every instruction q
// its backward walk meets, before q's own bookkeeping, and reads the walk's
// state: the pending uses below q, the next definitions, the block's sets.
// It is one table, in the order the rules are tried, each row a condition
// (the pattern, q first, and what must hold) and an action. Rows that
// rebuild an instruction carry their number (3 to 35); the others are named
// by their pattern. The first row whose condition holds acts.
//
// Beyond the patterns, a rule that moves a value into another instruction
// also makes sure that nothing between reads or writes what it moves, and
// that a rewritten instruction still has a form; where the pattern alone
// would allow a wrong rewrite, the row's condition says what it adds.
//
// The late rule set (peephole) runs once over the finished list.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dataflow.h"

namespace velmora::cg {

namespace {

// What a row's condition found, for its action.
struct Match {
  FlowState& st;
  CgInstr* q;
  int id;  // q's instruction, looked up once for all the rules
  bool is(int number) const { return id == number; }
  CgInstr* a = nullptr;  // the second instruction of the pattern
  CgInstr* b = nullptr;  // the third
  int r0 = -1, r1 = -1;
  int32_t value = 0;
};

// What q must be for a row's condition to hold: up to two instructions, or
// any move.
constexpr int kAnyMove = -2;
struct First {
  int instruction[2];
};

struct Rule {
  int number;           // the authors' number; 0 for the rows named by their pattern
  const char* pattern;  // in Vexa assembly, q first
  bool afterAllocation;
  First first;  // the condition's own first test, so a row is only tried where it can hold
  bool (*condition)(Match&);
  RuleResult (*action)(Match&);
};

// --- instructions and operands

CgOperandImage* opnd(CgInstr* e, int k) { return instruction_of(e)->operands[k]; }
bool is(CgInstr* e, int number) { return e && e->kind == CgInstr::Instruction && instruction_id(e) == number; }
// BC, DE or HL: a pair of byte registers.
bool is_byte_pair(int r) { return r == reg::BC || r == reg::DE || r == reg::HL; }
// Whether a call of a function (not of a run-time routine) may read any of
// the registers: only those it takes its arguments in.
// Whether the call takes the pair as an argument of 16 bits or fewer: the
// callee reads its two low bytes alone.
bool takes_narrow(CgInstr* call, int pair) {
  const auto* set = static_cast<const uint8_t*>(instruction_of(call)->callRecord);
  return set && bitset_test(set + kFixedSetBytes, pair);
}

bool call_reads_any(CgContext& cx, CgInstr* call, const RegisterSet& registers) {
  const auto* set = static_cast<const uint8_t*>(instruction_of(call)->callRecord);
  return set && !fixed_register_set(cx, set).disjoint(registers);
}
// An operand that reaches memory through the pair, typed like `like`.
CgOperandImage through_pair(CgContext& cx, int pair, const CgOperandImage* like) {
  CgOperandImage at = fixed_register_operand(cx, pair);
  at.mode = am::REGIND;
  at.type = like->type;
  return at;
}
bool is_move(CgInstr* e) { return e && e->kind == CgInstr::Instruction && (instruction_flags(e) & iflag::MOVE); }
int reg_at(CgInstr* e, int k) { return is_register_operand(opnd(e, k)) ? register_of(opnd(e, k)) : -1; }
bool is_register(CgInstr* e, int k, int number) { return reg_at(e, k) == number; }
bool both_registers(CgInstr* e) { return is_register_operand(opnd(e, 0)) && is_register_operand(opnd(e, 1)); }
bool is_indexed(const CgOperandImage* o, int base) { return o->mode == am::INDEXED && register_of(o) == base; }
bool is_reg_plus(const CgOperandImage* o, int base) { return o->mode == am::REG_PLUS && register_of(o) == base; }
bool in_range(int32_t d) { return d >= -128 && d <= 127; }
// An integer: an immediate, or an address without a symbol (what an
// immediate becomes where the form takes an address).
bool is_number(const CgOperandImage* o) { return o->mode == am::IMMSCALAR || (o->mode == am::SYMADDR && !o->symbol); }
bool is_constant(const CgOperandImage* o) {
  return o->mode == am::IMMSCALAR ||
         (o->mode == am::SYMADDR && !(o->symbol && std::strcmp(o->symbol->name ? o->symbol->name : "", "$") == 0));
}
// (IY) or (IY+e): an access through IY and its displacement.
bool iy_access(const CgOperandImage* o, int32_t* e) {
  if (o->mode == am::REGIND && register_of(o) == reg::IY) {
    *e = 0;
    return true;
  }
  if (o->mode == am::INDEXED && register_of(o) == reg::IY) {
    *e = o->value;
    return true;
  }
  return false;
}
CgOperandImage iy_displaced(const CgOperandImage* o, int32_t d) {
  CgOperandImage x = *o;
  x.mode = am::INDEXED;
  x.value = (o->mode == am::REGIND ? 0 : o->value) + d;
  return x;
}
CgOperandImage register_image(CgContext& cx, int n) { return fixed_register_operand(cx, n); }
bool fits_at(Match& m, CgInstr* e, int k, const CgOperandImage& x) {
  return e->kind == CgInstr::Instruction && fits_with(m.st.cx, e, k, x);
}
void rewrite(Match& m, CgInstr* e, int k, const CgOperandImage& x, int check) {
  set_operand(m.st.cx, e, k, x);
  rebuild_instruction(m.st.cx, e, check);
  m.st.note_change(e);
}
// e becomes another instruction with new operands, rebuilt.
void reshape(Match& m, CgInstr* e, int number, std::initializer_list<const CgOperandImage*> ops, int check) {
  reshape_instruction(m.st.cx, e, number, ops);
  rebuild_instruction(m.st.cx, e, check);
  m.st.note_change(e);
}
// The only pending use of r, when it is one.
CgInstr* only_use(Match& m, int r, int* operand = nullptr) {
  if (r < 0 || !m.st.single_use(r)) return nullptr;
  const PendingUse* u = m.st.first_use(r);
  if (operand) *operand = u->operand;
  return u->instr->kind == CgInstr::Instruction ? u->instr : nullptr;
}

// ---------------------------------------------------------------- the rows

// LD r, r, any move between the same register.
bool c_self_move(Match& m) {
  if (!is_move(m.q) || !both_registers(m.q) || reg_at(m.q, 0) != reg_at(m.q, 1)) return false;
  int r = reg_at(m.q, 0);
  if (m.st.special(r)) return false;
  RegisterSet own(m.st.m.setBytes);
  mark_register_set(m.st.cx, &own, m.st.reg(r), true);
  bool readLater = false;
  for_each_register(m.st.defs, [&](int n) { readLater = readLater || (!own.test(n) && m.st.block->use.test(n)); });
  return !readLater;
}
RuleResult a_delete_q(Match& m) {
  m.st.remove(m.q);
  return RuleResult::Handled;
}

// LD r, s ... LD s, r.
bool c_move_back(Match& m) {
  if (!is_move(m.q) || !both_registers(m.q)) return false;
  int r = reg_at(m.q, 0), s = reg_at(m.q, 1);
  if (m.st.special(r) || !m.st.dead_after(r)) return false;
  CgInstr* back = only_use(m, r);
  if (!back || !is_move(back) || !both_registers(back) || reg_at(back, 0) != s || reg_at(back, 1) != r) return false;
  if (!m.st.not_redefined_before(s, back)) return false;
  // Whatever else the second move defines is not read below it.
  RegisterSet w(m.st.m.setBytes), own(m.st.m.setBytes);
  memo_register_sets(m.st.cx, m.st.tables, back, nullptr, &w, nullptr);
  mark_register_set(m.st.cx, &own, m.st.reg(s), true);
  bool read = false;
  for_each_register(w, [&](int n) {
    if (own.test(n) || n >= m.st.count) return;
    m.st.touch(n);
    for (const PendingUse& u : m.st.pending[size_t(n)]) read = read || u.instr->number > back->number;
  });
  if (read) return false;
  m.a = back;
  m.r0 = r;
  m.r1 = s;
  return true;
}
RuleResult a_move_back(Match& m) {
  m.st.remove(m.a);
  m.st.set_next_def(m.r1, nullptr);
  m.st.set_use_bit(m.r0, true);
  m.st.set_live_out(m.r0, true);
  return RuleResult::Changed;
}

// After allocation: LD r, X ... LD r, X with X a constant.
bool c_reload_constant(Match& m) {
  if (!is_move(m.q) || !is_register_operand(opnd(m.q, 0)) || !is_constant(opnd(m.q, 1))) return false;
  int r = reg_at(m.q, 0);
  if (m.st.special(r)) return false;
  CgOperand x{};
  static_cast<CgOperandImage&>(x) = *opnd(m.q, 1);
  x.isOperand = 1;
  if (is_volatile_operand(x)) return false;
  m.st.touch(r);
  CgInstr* again = m.st.nextDef[size_t(r)];
  if (!again || again->kind != CgInstr::Instruction || instruction_of(again)->instruction != m.q->instruction)
    return false;
  if (reg_at(again, 0) != r) return false;
  CgOperand y{};
  static_cast<CgOperandImage&>(y) = *opnd(again, 1);
  if (!same_operand(x, y)) return false;
  if (!m.st.chain_check(r)) return false;
  m.a = again;
  return true;
}
RuleResult a_delete_second(Match& m) {
  m.st.remove(m.a);
  return RuleResult::Continue;
}

// After allocation: PUSH x; POP x.
bool c_push_pop(Match& m) {
  if (!m.is(ins::PUSH)) return false;
  CgInstr* pop = m.st.next_item(m.q);
  if (!is(pop, ins::POP)) return false;
  CgOperand x{}, y{};
  static_cast<CgOperandImage&>(x) = *opnd(m.q, 0);
  static_cast<CgOperandImage&>(y) = *opnd(pop, 0);
  if (!same_operand(x, y)) return false;
  m.a = pop;
  return true;
}
RuleResult a_delete_pair(Match& m) {
  m.st.remove(m.a);
  m.st.remove(m.q);
  return RuleResult::Handled;
}

// After allocation: a POP whose value nobody reads, and the PUSH that
// balances it.
bool c_dead_pop(Match& m) {
  if (!m.is(ins::POP) || !is_register_operand(opnd(m.q, 0))) return false;
  int rr = reg_at(m.q, 0);
  m.st.touch(rr);
  if (!m.st.pending[size_t(rr)].empty() || !m.st.dead_after(rr) || !m.st.sons_unused(rr)) return false;
  int depth = 1;
  for (CgInstr* e = m.q->prev; e; e = e->prev) {
    m.st.note_looked_at(e);
    if (!is_machine_instruction(e)) {
      if (is_label(e) || e == m.st.block->first) return false;
      continue;
    }
    if (e->kind != CgInstr::Instruction) return false;
    if (is(e, ins::POP)) {
      ++depth;
    } else if (is(e, ins::PUSH)) {
      if (--depth == 0) {
        if (!is_register_operand(opnd(e, 0)) || reg_at(e, 0) != rr) return false;
        m.a = e;
        return true;
      }
    } else if (instruction_flags(e) & iflag::CALL) {
      // The pushed value may be the call's stack argument, which the POP
      // only drops afterwards.
      return false;
    } else {
      // What moves or reads the stack pointer, or looks at the stack,
      // keeps the pair.
      RegisterSet r(m.st.m.setBytes), w(m.st.m.setBytes);
      memo_register_sets(m.st.cx, m.st.tables, e, &r, &w, nullptr);
      if (r.test(reg::SP) || w.test(reg::SP)) return false;
    }
    if (e == m.st.block->first) return false;
  }
  return false;
}

// POP rr; PUSH rr.
bool c_pop_push(Match& m) {
  if (!m.is(ins::POP) || !is_register_operand(opnd(m.q, 0))) return false;
  CgInstr* push = m.st.next_item(m.q);
  if (!is(push, ins::PUSH) || !is_register_operand(opnd(push, 0)) || reg_at(push, 0) != reg_at(m.q, 0)) return false;
  int rr = reg_at(m.q, 0);
  if (only_use(m, rr) != push || !m.st.dead_after(rr) || !m.st.sons_unused(rr)) return false;
  m.a = push;
  return true;
}

// 3: LD|LEA r0, X; ... PUSH r0; POP r1 — load r1 at once.
bool c_load_through_stack(Match& m) {
  if (!(m.is(ins::LD) || m.is(ins::LEA)) || !is_register_operand(opnd(m.q, 0))) return false;
  int r0 = reg_at(m.q, 0);
  CgInstr* push = only_use(m, r0);  // further uses of r0 would lose their value
  if (!is(push, ins::PUSH) || reg_at(push, 0) != r0 || m.st.block->liveOut.test(r0)) return false;
  CgInstr* pop = m.st.next_item(push);
  if (!is(pop, ins::POP) || !is_register_operand(opnd(pop, 0))) return false;
  int r1 = reg_at(pop, 0);
  m.st.touch(r1);
  if (m.st.nextDef[size_t(r1)] != pop || m.st.read_before(r1, pop)) return false;
  CgOperandImage x = *opnd(pop, 0);
  if (!fits_at(m, m.q, 0, x)) return false;
  m.a = push;
  m.b = pop;
  m.r0 = r0;
  m.r1 = r1;
  return true;
}
RuleResult a_load_through_stack(Match& m) {
  FlowState& st = m.st;
  st.drop_uses(m.r0);
  rewrite(m, m.q, 0, *opnd(m.b, 0), 0);
  st.remove(m.b);
  st.remove(m.a);
  st.set_next_def(m.r1, m.q);
  st.defs.clear(m.r0);
  mark_register_set(st.cx, &st.defs, st.reg(m.r1), true);
  st.set_use_bit(m.r1, true);
  st.set_def_bit(m.r1, false);
  st.set_live_out(m.r1, false);
  return RuleResult::Changed;
}

// 4: PUSH IY; POP HL; LD (HL), x — store through IY.
bool c_store_through_iy(Match& m) {
  if (!m.is(ins::PUSH) || !is_register(m.q, 0, reg::IY)) return false;
  CgInstr* pop = m.st.next_item(m.q);
  if (!is(pop, ins::POP) || !is_register(pop, 0, reg::HL)) return false;
  CgInstr* ld = m.st.next_item(pop);
  if (!is(ld, ins::LD) || opnd(ld, 0)->mode != am::REGIND || register_of(opnd(ld, 0)) != reg::HL) return false;
  // HL's value dies with the store.
  if (m.st.sole_reader(reg::HL, pop, nullptr) != ld) return false;
  CgOperandImage iy = register_image(m.st.cx, reg::IY);
  if (!fits_at(m, ld, 0, iy_displaced(&iy, 0))) return false;
  m.a = pop;
  m.b = ld;
  return true;
}
RuleResult a_store_through_iy(Match& m) {
  FlowState& st = m.st;
  st.drop_uses(reg::HL);
  st.set_next_def(reg::HL, nullptr);
  st.add_use(reg::IY, m.b, 0);
  st.remove(m.a);
  st.remove(m.q);
  CgOperandImage x = register_image(st.cx, reg::IY);
  x.mode = am::INDEXED;
  x.value = 0;
  rewrite(m, m.b, 0, x, 1);
  return RuleResult::Handled;
}

// 5: PUSH r0; POP r1; LD x, r1 — store r0 itself.
bool c_store_pushed(Match& m) {
  if (!m.is(ins::PUSH) || !is_register_operand(opnd(m.q, 0))) return false;
  CgInstr* pop = m.st.next_item(m.q);
  if (!is(pop, ins::POP) || !is_register_operand(opnd(pop, 0))) return false;
  int r0 = reg_at(m.q, 0), r1 = reg_at(pop, 0);
  int k = -1;
  CgInstr* ld = m.st.sole_reader(r1, pop, &k);
  if (!is(ld, ins::LD) || k != 1 || reg_at(ld, 1) != r1) return false;
  if (!m.st.not_redefined_before(r0, ld)) return false;
  if (!fits_at(m, ld, 1, *opnd(m.q, 0))) return false;
  m.a = pop;
  m.b = ld;
  m.r0 = r0;
  m.r1 = r1;
  return true;
}
RuleResult a_store_pushed(Match& m) {
  FlowState& st = m.st;
  st.drop_uses(m.r1);
  st.set_next_def(m.r1, nullptr);
  st.add_use_with_sons(m.r0, m.b, 1);
  CgOperandImage x = *opnd(m.q, 0);
  st.remove(m.a);
  st.remove(m.q);
  rewrite(m, m.b, 1, x, 1);
  return RuleResult::Handled;
}

// LD r, r with both operands registers.
bool c_ld_same(Match& m) { return m.is(ins::LD) && both_registers(m.q) && reg_at(m.q, 0) == reg_at(m.q, 1); }

// 6: LD r, s; ... LD (IX+d), r — store s itself.
bool c_store_source(Match& m) {
  if (!m.is(ins::LD) || !both_registers(m.q)) return false;
  int r = reg_at(m.q, 0), s = reg_at(m.q, 1);
  int k = -1;
  CgInstr* st = only_use(m, r, &k);
  if (!is(st, ins::LD) || k != 1 || opnd(st, 0)->mode != am::INDEXED || reg_at(st, 1) != r) return false;
  if (!m.st.not_redefined_before(s, st) || !m.st.dead_after(r) || !m.st.sons_unused(r)) return false;
  if (!fits_at(m, st, 1, *opnd(m.q, 1))) return false;
  m.a = st;
  m.r0 = r;
  m.r1 = s;
  return true;
}
RuleResult a_store_source(Match& m) {
  FlowState& st = m.st;
  st.drop_uses(m.r0);
  st.add_use_with_sons(m.r1, m.a, 1);
  rewrite(m, m.a, 1, *opnd(m.q, 1), 1);
  return RuleResult::Changed;
}

// After allocation: LD A, 0 becomes CLRA, when the flags it sets are dead.
bool c_clear_a(Match& m) {
  if (!m.is(ins::LD) || !is_register(m.q, 0, reg::A)) return false;
  if (!is_number(opnd(m.q, 1)) || opnd(m.q, 1)->value != 0) return false;
  for (int f : {12, 13, 14, 15, 16, 42})  // Z V HC N CF F
    if (m.st.live_below(f)) return false;
  return true;
}
RuleResult a_clear_a(Match& m) {
  reshape_instruction(m.st.cx, m.q, ins::CLRA, {});
  m.q->width = uint8_t(instr_length(m.st.cx, m.q));
  m.st.note_change(m.q);
  return RuleResult::Continue;
}

// LD r, (IX+d); ... LD s, r — load s at once.
bool c_load_slot_into(Match& m) {
  if (!m.is(ins::LD) || !is_register_operand(opnd(m.q, 0)) || opnd(m.q, 1)->mode != am::INDEXED ||
      register_of(opnd(m.q, 1)) != reg::IX)
    return false;
  int r = reg_at(m.q, 0);
  int k = -1;
  CgInstr* ld = only_use(m, r, &k);
  if (!is(ld, ins::LD) || k != 1 || !is_register_operand(opnd(ld, 0)) || reg_at(ld, 1) != r) return false;
  int s = reg_at(ld, 0);
  if (!m.st.dead_after(r) || !m.st.sons_unused(r)) return false;
  m.st.touch(s);
  if (m.st.nextDef[size_t(s)] != ld || m.st.block->use.test(s) || m.st.read_before(s, ld)) return false;
  if (!m.st.pair_check(s, ld)) return false;
  if (!fits_at(m, m.q, 0, *opnd(ld, 0))) return false;
  m.a = ld;
  m.r0 = r;
  m.r1 = s;
  return true;
}
RuleResult a_load_slot_into(Match& m) {
  FlowState& st = m.st;
  st.drop_uses(m.r0);
  st.set_use_bit(m.r1, true);
  rewrite(m, m.q, 0, *opnd(m.a, 0), 0);
  st.remove(m.a);
  return RuleResult::Changed;
}

// LD (sym), r; ... LD r, (sym) — the reload goes.
bool c_store_reload(Match& m) {
  if (!m.is(ins::LD) || opnd(m.q, 0)->mode != am::ABSADDR || !is_register_operand(opnd(m.q, 1))) return false;
  int r = reg_at(m.q, 1);
  m.st.touch(r);
  CgInstr* again = m.st.nextDef[size_t(r)];
  if (!is(again, ins::LD) || reg_at(again, 0) != r || opnd(again, 1)->mode != am::ABSADDR) return false;
  if (opnd(again, 1)->symbol != opnd(m.q, 0)->symbol || opnd(again, 1)->value != opnd(m.q, 0)->value) return false;
  CgOperand x{};
  static_cast<CgOperandImage&>(x) = *opnd(m.q, 0);
  x.isOperand = 1;
  if (is_volatile_operand(x) || m.st.memory_check(opnd(m.q, 0), m.q, again)) return false;
  m.a = again;
  return true;
}

// LD d, HL; LD HL, y; ... ADD HL, d — load d with y and add to HL as it was.
// ADD.SIS too: it adds the low words and keeps HL's upper byte, which a
// 16-bit sum does not define, so only that byte can differ.
bool c_add_swap(Match& m) {
  if (!m.is(ins::LD) || !is_register(m.q, 1, reg::HL) || !is_register_operand(opnd(m.q, 0))) return false;
  int d = reg_at(m.q, 0);
  if (d == reg::SP || m.st.special(d)) return false;
  m.st.touch(reg::HL);
  CgInstr* load = m.st.nextDef[size_t(reg::HL)];
  if (!is(load, ins::LD) || !is_register(load, 0, reg::HL)) return false;
  CgInstr* add = only_use(m, d);
  if (!(is(add, ins::ADD) || is(add, ins::ADD_SIS)) || !is_register(add, 0, reg::HL) || reg_at(add, 1) != d)
    return false;
  if (!m.st.dead_after(d) || !m.st.sons_unused(d) || !m.st.not_redefined_before(d, add)) return false;
  // HL is neither read nor written between the load and the add.
  RegisterSet r(m.st.m.setBytes), w(m.st.m.setBytes);
  for (CgInstr* e = load->next; e && e != add; e = e->next) {
    if (is_label(e)) return false;
    if (!is_machine_instruction(e)) continue;
    memo_register_sets(m.st.cx, m.st.tables, e, &r, &w, nullptr);
    for (int n : {reg::H, reg::L, reg::HL})
      if (r.test(n) || w.test(n)) return false;
    int k = listed_routine_of_call(m.st.cx, e);
    if (k >= 0 &&
        (bitset_test(routine_sets(m.st.cx, k).writes, reg::HL) || bitset_test(routine_sets(m.st.cx, k).reads, reg::HL)))
      return false;
    if (e == m.st.block->last) return false;
  }
  if (!fits_at(m, load, 0, *opnd(m.q, 0))) return false;
  m.a = load;
  m.b = add;
  m.r0 = d;
  return true;
}
RuleResult a_add_swap(Match& m) {
  FlowState& st = m.st;
  st.add_use_with_sons(reg::HL, m.b, 0);
  st.set_use_bit(m.r0, false);
  st.drop_uses(m.r0);
  rewrite(m, m.a, 0, *opnd(m.q, 0), 0);
  st.set_next_def(m.r0, m.a);
  st.remove(m.q);
  return RuleResult::Handled;
}

// 15: LEA IY, IY+d folded into the accesses through IY below.
bool c_fold_lea_iy(Match& m) {
  if (!m.is(ins::LEA) || !is_register(m.q, 0, reg::IY) || !is_reg_plus(opnd(m.q, 1), reg::IY)) return false;
  int32_t d = opnd(m.q, 1)->value;
  m.st.touch(reg::IY);
  const auto& uses = m.st.pending[size_t(reg::IY)];
  if (uses.empty() || !m.st.dead_after(reg::IY) || !m.st.sons_unused(reg::IY)) return false;
  for (const PendingUse& u : uses) {
    int32_t e = 0;
    if (u.operand < 0 || u.instr->kind != CgInstr::Instruction || !iy_access(opnd(u.instr, u.operand), &e) ||
        !in_range(e + d))
      return false;
    if (!fits_at(m, u.instr, u.operand, iy_displaced(opnd(u.instr, u.operand), d))) return false;
  }
  m.value = d;
  return true;
}
RuleResult a_fold_lea_iy(Match& m) {
  for (const PendingUse& u : m.st.pending[size_t(reg::IY)])
    rewrite(m, u.instr, u.operand, iy_displaced(opnd(u.instr, u.operand), m.value), 0);
  m.st.remove(m.q);
  return RuleResult::Handled;
}

// 16: INC IY folded into its one access.
bool c_fold_inc_iy(Match& m) {
  if (!m.is(ins::INC) || !is_register(m.q, 0, reg::IY)) return false;
  int k = -1;
  CgInstr* user = only_use(m, reg::IY, &k);
  int32_t e = 0;
  if (!user || k < 0 || !iy_access(opnd(user, k), &e) || e + 1 > 127) return false;
  if (!m.st.dead_after(reg::IY) || !m.st.sons_unused(reg::IY)) return false;
  if (!fits_at(m, user, k, iy_displaced(opnd(user, k), 1))) return false;
  m.a = user;
  m.r0 = k;
  return true;
}
RuleResult a_fold_inc_iy(Match& m) {
  rewrite(m, m.a, m.r0, iy_displaced(opnd(m.a, m.r0), 1), 0);
  m.st.remove(m.q);
  return RuleResult::Handled;
}

// LD r, s; ... LD s, r — the move back goes while neither changed.
bool c_copy_back(Match& m) {
  if (!m.is(ins::LD) || !both_registers(m.q)) return false;
  int r = reg_at(m.q, 0), s = reg_at(m.q, 1);
  const PendingUse* u = m.st.first_use(r);
  if (!u || !is(u->instr, ins::LD) || !both_registers(u->instr) || reg_at(u->instr, 0) != s || reg_at(u->instr, 1) != r)
    return false;
  CgInstr* back = u->instr;
  if (!m.st.not_redefined_before(s, back) || !m.st.chain_check(r) || !m.st.chain_check(s)) return false;
  if (!m.st.pair_check(r, back) || !m.st.pair_check(s, back)) return false;
  m.a = back;
  return true;
}

// LEA IY, IY+d; LEA IY, IY+e — one LEA.
bool c_lea_lea(Match& m) {
  if (!m.is(ins::LEA) || !is_register(m.q, 0, reg::IY) || !is_reg_plus(opnd(m.q, 1), reg::IY)) return false;
  CgInstr* next = only_use(m, reg::IY);
  if (!is(next, ins::LEA) || !is_register(next, 0, reg::IY) || !is_reg_plus(opnd(next, 1), reg::IY)) return false;
  if (!in_range(opnd(m.q, 1)->value + opnd(next, 1)->value) || !m.st.sons_unused(reg::IY)) return false;
  m.a = next;
  return true;
}

// AND x; OR A; JR|JP cc, L — the AND has set the flags the jump tests.
bool c_and_or(Match& m) {
  if (!m.is(ins::AND)) return false;
  CgInstr* orA = m.st.next_item(m.q);
  if (!is(orA, ins::OR) || !is_register(orA, 1, reg::A)) return false;
  if (opnd(orA, 0)->mode != 0 && !is_register(orA, 0, reg::A)) return false;
  CgInstr* jump = m.st.next_item(orA);
  if (!(is(jump, ins::JR) || is(jump, ins::JP)) || !am::is_condition(opnd(jump, 0)->mode)) return false;
  int cc = int((opnd(jump, 0)->mode >> 24) & 7);
  if (cc == 2 || cc == 3) return false;  // NC and C: the OR's carry
  m.a = orA;
  return true;
}

// 20: after allocation, JMP L becomes JR L.
bool c_jmp(Match& m) { return m.is(ins::JMP) && opnd(m.q, 0)->mode == am::SYMADDR; }
RuleResult a_jmp(Match& m) {
  CgOperandImage label = *opnd(m.q, 0);
  reshape(m, m.q, ins::JR, {nullptr, &label}, 1);
  return RuleResult::Continue;
}

// After allocation: JR L directly before L.
bool c_jump_to_next(Match& m) {
  if (!m.is(ins::JR) || opnd(m.q, 0)->mode != 0 || opnd(m.q, 1)->mode != am::SYMADDR || !opnd(m.q, 1)->symbol)
    return false;
  CgInstr* next = m.st.next_item(m.q);
  if (!next) {
    // The label may open the next block.
    for (CgInstr* e = m.q->next; e; e = e->next)
      if (is_item(e)) {
        next = e;
        break;
      }
  }
  if (!next || !is_label(next) || !next->extra.label || !next->extra.label->name) return false;
  const char* target = opnd(m.q, 1)->symbol->name;
  return target && std::strcmp(target, next->extra.label->name) == 0;
}

// 22: LEA IY, IY+d; ... LD r, IY — LEA r, IY+d.
bool c_lea_copy(Match& m) {
  if (!m.is(ins::LEA) || !is_register(m.q, 0, reg::IY) || !is_reg_plus(opnd(m.q, 1), reg::IY)) return false;
  int k = -1;
  CgInstr* ld = only_use(m, reg::IY, &k);
  if (!is(ld, ins::LD) || k != 1 || !is_register(ld, 1, reg::IY) || !is_register_operand(opnd(ld, 0))) return false;
  if (reg_at(ld, 0) == reg::SP || !m.st.dead_after(reg::IY) || !m.st.sons_unused(reg::IY)) return false;
  if (!m.st.chain_check(reg::IY) || !m.st.pair_check(reg::IY, ld)) return false;
  CgInstr probe = *ld;
  probe.instruction = instruction_descriptor(ins::LEA);
  probe.operandCount = probe.instruction->operandCount;
  CgOperandImage x = *opnd(m.q, 1);
  probe.operands[1] = &x;
  if (instr_length(m.st.cx, &probe) < 0 || !match_instr_form(m.st.cx, &probe)) return false;
  m.a = ld;
  return true;
}
RuleResult a_lea_copy(Match& m) {
  CgOperandImage dst = *opnd(m.a, 0), src = *opnd(m.q, 1);
  reshape(m, m.a, ins::LEA, {&dst, &src}, 0);
  m.st.remove(m.q);
  return RuleResult::Handled;
}

// 23: LD r, (IX+d); ... LD HL|IY, r — load from the slot there.
bool c_load_slot_late(Match& m) {
  if (!m.is(ins::LD) || !is_register_operand(opnd(m.q, 0)) || opnd(m.q, 1)->mode != am::INDEXED ||
      register_of(opnd(m.q, 1)) != reg::IX)
    return false;
  int r = reg_at(m.q, 0);
  int k = -1;
  CgInstr* ld = only_use(m, r, &k);
  if (!is(ld, ins::LD) || k != 1 || reg_at(ld, 1) != r) return false;
  if (!(is_register(ld, 0, reg::HL) || is_register(ld, 0, reg::IY))) return false;
  if (!m.st.dead_after(r) || !m.st.sons_unused(r) || !m.st.not_redefined_before(r, ld)) return false;
  if (m.st.slot_check(opnd(m.q, 1), m.q, ld, true) || !m.st.chain_check(r) || !m.st.pair_check(r, ld)) return false;
  if (!fits_at(m, ld, 1, *opnd(m.q, 1))) return false;
  m.a = ld;
  return true;
}
RuleResult a_move_source_down(Match& m) {
  rewrite(m, m.a, 1, *opnd(m.q, 1), 0);
  m.st.remove(m.q);
  return RuleResult::Handled;
}

// 25: LD (IX+d), s; ... LD BC, (IX+d) — LD BC, s.
bool c_slot_to_bc(Match& m) {
  if (!m.is(ins::LD) || !is_indexed(opnd(m.q, 0), reg::IX) || !is_register_operand(opnd(m.q, 1))) return false;
  int s = reg_at(m.q, 1);
  if (width_of(m.st.reg(s)) != 24) return false;
  m.st.touch(reg::BC);
  CgInstr* ld = m.st.nextDef[size_t(reg::BC)];
  if (!is(ld, ins::LD) || !is_register(ld, 0, reg::BC) || !is_indexed(opnd(ld, 1), reg::IX) ||
      opnd(ld, 1)->value != opnd(m.q, 0)->value)
    return false;
  if (m.st.slot_check(opnd(m.q, 0), m.q, ld, true) || !m.st.not_redefined_before(s, ld)) return false;
  if (!fits_at(m, ld, 1, *opnd(m.q, 1))) return false;
  m.a = ld;
  m.r1 = s;
  return true;
}
RuleResult a_slot_to_register(Match& m) {
  rewrite(m, m.a, 1, *opnd(m.q, 1), 0);
  m.st.add_use_with_sons(m.r1, m.a, 1);
  return RuleResult::Continue;
}

// 26: LD (IX+d), BC; ... LD HL, (IX+d) — LD HL, BC.
bool c_bc_slot_to_hl(Match& m) {
  if (!m.is(ins::LD) || !is_indexed(opnd(m.q, 0), reg::IX) || !is_register(m.q, 1, reg::BC)) return false;
  m.st.touch(reg::HL);
  CgInstr* ld = m.st.nextDef[size_t(reg::HL)];
  if (!is(ld, ins::LD) || !is_register(ld, 0, reg::HL) || !is_indexed(opnd(ld, 1), reg::IX) ||
      opnd(ld, 1)->value != opnd(m.q, 0)->value)
    return false;
  if (m.st.slot_check(opnd(m.q, 0), m.q, ld, true) || !m.st.not_redefined_before(reg::BC, ld)) return false;
  if (!fits_at(m, ld, 1, *opnd(m.q, 1))) return false;
  m.a = ld;
  m.r1 = reg::BC;
  return true;
}

// 28: after allocation, LD r, n (or CLRA); then LD (HL)|(IY)|(IY+d)|(IX+d), r —
// store the constant.
bool c_store_constant(Match& m) {
  bool clra = m.is(ins::CLRA);
  int r = clra ? reg::A : reg_at(m.q, 0);
  if (!clra) {
    if (!m.is(ins::LD) || r < reg::A || r > reg::L || !is_number(opnd(m.q, 1))) return false;
  }
  int k = -1;
  CgInstr* ld = only_use(m, r, &k);
  if (!is(ld, ins::LD) || k != 1 || reg_at(ld, 1) != r) return false;
  const CgOperandImage* dst = opnd(ld, 0);
  bool target = (dst->mode == am::REGIND && (register_of(dst) == reg::HL || register_of(dst) == reg::IY)) ||
                is_indexed(dst, reg::IY) || is_indexed(dst, reg::IX);
  if (!target || !m.st.dead_after(r) || !m.st.not_redefined_before(r, ld)) return false;
  CgOperandImage n{};
  if (clra) {
    n.mode = am::IMMSCALAR;
    n.value = 0;
    n.type = m.st.cx.int8_type;
  } else {
    n = *opnd(m.q, 1);
  }
  if (!fits_at(m, ld, 1, n)) return false;
  m.a = ld;
  m.value = n.value;
  return true;
}
RuleResult a_store_constant(Match& m) {
  CgOperandImage n{};
  if (m.is(ins::CLRA)) {
    n.mode = am::IMMSCALAR;
    n.type = m.st.cx.int8_type;
  } else {
    n = *opnd(m.q, 1);
  }
  rewrite(m, m.a, 1, n, 0);
  m.st.remove(m.q);
  return RuleResult::Handled;
}

// After allocation: LD IY, (IX+d); ... LD IY, (IX+d).
bool c_iy_reload(Match& m) {
  if (!m.is(ins::LD) || !is_register(m.q, 0, reg::IY) || !is_indexed(opnd(m.q, 1), reg::IX)) return false;
  m.st.touch(reg::IY);
  CgInstr* again = m.st.nextDef[size_t(reg::IY)];
  if (!is(again, ins::LD) || !is_register(again, 0, reg::IY) || !is_indexed(opnd(again, 1), reg::IX) ||
      opnd(again, 1)->value != opnd(m.q, 1)->value)
    return false;
  if (m.st.slot_check(opnd(m.q, 1), m.q, again, true)) return false;
  m.a = again;
  return true;
}

// After allocation: LEA IY, IX+d; ... LEA IY, IX+d.
bool c_lea_again(Match& m) {
  if (!m.is(ins::LEA) || !is_register(m.q, 0, reg::IY) || !is_reg_plus(opnd(m.q, 1), reg::IX)) return false;
  m.st.touch(reg::IY);
  CgInstr* again = m.st.nextDef[size_t(reg::IY)];
  if (!is(again, ins::LEA) || !is_register(again, 0, reg::IY) || !is_reg_plus(opnd(again, 1), reg::IX) ||
      opnd(again, 1)->value != opnd(m.q, 1)->value)
    return false;
  m.a = again;
  return true;
}

// 31: LD p, (IX+d); LD t, p with p a pseudo register — LD t, (IX+d).
// A frame slot only: IX lives throughout, while an access through IY moved
// down would leave IY's load above it without a reader in this sweep's
// books, and the load would go as dead.
bool c_pseudo_slot(Match& m) {
  if (!m.is(ins::LD) || !is_register_operand(opnd(m.q, 0)) || !is_indexed(opnd(m.q, 1), reg::IX)) return false;
  int p = reg_at(m.q, 0);
  if (p < kFixedRegisters) return false;
  int k = -1;
  CgInstr* ld = only_use(m, p, &k);
  if (!is(ld, ins::LD) || k != 1 || reg_at(ld, 1) != p || !is_register_operand(opnd(ld, 0))) return false;
  if (!m.st.dead_after(p) || m.st.slot_check(opnd(m.q, 1), m.q, ld, true)) return false;
  if (!m.st.not_redefined_before(register_of(opnd(m.q, 1)), ld)) return false;
  if (!fits_at(m, ld, 1, *opnd(m.q, 1))) return false;
  m.a = ld;
  return true;
}

// 32: LEA HL, IY+d; LD r, (HL) — LD r, (IY+d).
bool c_lea_hl_load(Match& m) {
  if (!m.is(ins::LEA) || !is_register(m.q, 0, reg::HL) || !is_reg_plus(opnd(m.q, 1), reg::IY)) return false;
  int k = -1;
  CgInstr* ld = only_use(m, reg::HL, &k);
  if (!is(ld, ins::LD) || k != 1 || opnd(ld, 1)->mode != am::REGIND || register_of(opnd(ld, 1)) != reg::HL)
    return false;
  if (!is_register_operand(opnd(ld, 0))) return false;
  int r = reg_at(ld, 0);
  if (r == reg::SP || !(width_of(m.st.reg(r)) > 8 || r == reg::A)) return false;
  m.st.touch(reg::HL);
  if (!m.st.dead_after(reg::HL) || m.st.nextDef[size_t(reg::HL)] || !m.st.sons_unused(reg::HL)) return false;
  if (!m.st.not_redefined_before(reg::IY, ld) || !m.st.chain_check(reg::HL) || !m.st.pair_check(reg::HL, ld))
    return false;
  if (!fits_at(m, ld, 1, iy_displaced(opnd(m.q, 1), 0))) return false;
  m.a = ld;
  return true;
}
RuleResult a_lea_hl_load(Match& m) {
  FlowState& st = m.st;
  rewrite(m, m.a, 1, iy_displaced(opnd(m.q, 1), 0), 0);
  st.add_use_with_sons(reg::IY, m.a, 1);
  st.drop_uses(reg::HL);
  st.set_next_def(reg::HL, nullptr);
  st.set_use_bit(reg::HL, false);
  st.remove(m.q);
  return RuleResult::Handled;
}

// 33: after allocation, LEA IY, IX+d; LEA IY, IY+e — LEA IY, IX+(d+e).
bool c_lea_ix_iy(Match& m) {
  if (!m.is(ins::LEA) || !is_register(m.q, 0, reg::IY) || !is_reg_plus(opnd(m.q, 1), reg::IX)) return false;
  CgInstr* next = m.st.next_item(m.q);
  if (!is(next, ins::LEA) || !is_register(next, 0, reg::IY) || !is_reg_plus(opnd(next, 1), reg::IY)) return false;
  if (only_use(m, reg::IY) != next || !m.st.dead_after(reg::IY) || !m.st.sons_unused(reg::IY)) return false;
  if (!in_range(opnd(m.q, 1)->value + opnd(next, 1)->value)) return false;
  m.a = next;
  return true;
}
// The second LEA adds its displacement to the first's base and
// displacement; the first goes.
RuleResult a_lea_rebase(Match& m) {
  CgOperandImage x = *opnd(m.q, 1);
  x.value += opnd(m.a, 1)->value;
  rewrite(m, m.a, 1, x, 0);
  m.st.remove(m.q);
  return RuleResult::Handled;
}

// 33: after allocation, LEA IY, X+d; ... LEA r, IY+e — LEA r, X+(d+e).
bool c_lea_through_iy(Match& m) {
  if (!m.is(ins::LEA) || !is_register(m.q, 0, reg::IY) || opnd(m.q, 1)->mode != am::REG_PLUS) return false;
  int x = register_of(opnd(m.q, 1));
  CgInstr* lea = only_use(m, reg::IY);
  if (!is(lea, ins::LEA) || !is_reg_plus(opnd(lea, 1), reg::IY)) return false;
  if (!m.st.dead_after(reg::IY) || !m.st.sons_unused(reg::IY) || !m.st.chain_check(reg::IY) ||
      !m.st.pair_check(reg::IY, lea) || !in_range(opnd(m.q, 1)->value + opnd(lea, 1)->value))
    return false;
  if (x != reg::IY && !m.st.not_redefined_before(x, lea)) return false;
  CgOperandImage sum = *opnd(m.q, 1);
  sum.value += opnd(lea, 1)->value;
  if (!fits_at(m, lea, 1, sum)) return false;
  m.a = lea;
  return true;
}

// 33: after allocation, LD IY, IX; LD r, n; ADD IY, r; LEA HL|BC, IY+e —
// LEA HL|BC, IX+(n+e).
bool c_frame_address(Match& m) {
  if (!m.is(ins::LD) || !is_register(m.q, 0, reg::IY) || !is_register(m.q, 1, reg::IX)) return false;
  CgInstr* load = m.st.next_item(m.q);
  if (!is(load, ins::LD) || !is_register_operand(opnd(load, 0)) || !is_number(opnd(load, 1))) return false;
  CgInstr* add = m.st.next_item(load);
  if (!is(add, ins::ADD) || !is_register(add, 0, reg::IY) || reg_at(add, 1) != reg_at(load, 0)) return false;
  CgInstr* lea = m.st.next_item(add);
  if (!is(lea, ins::LEA) || !(is_register(lea, 0, reg::HL) || is_register(lea, 0, reg::BC)) ||
      !is_reg_plus(opnd(lea, 1), reg::IY))
    return false;
  int32_t sum = opnd(load, 1)->value + opnd(lea, 1)->value;
  if (!in_range(sum)) return false;
  CgOperandImage x = *opnd(lea, 1);
  x.reg = &m.st.cx.registers[reg::IX];
  x.value = sum;
  if (!fits_at(m, lea, 1, x)) return false;
  m.a = lea;
  m.value = sum;
  return true;
}
RuleResult a_frame_address(Match& m) {
  CgOperandImage x = *opnd(m.a, 1);
  x.reg = &m.st.cx.registers[reg::IX];
  x.value = m.value;
  rewrite(m, m.a, 1, x, 0);
  return RuleResult::Continue;
}

// 35: after allocation, LD IY, sym; ... LEA r, IY+e — LD r, sym+e.
bool c_symbol_address(Match& m) {
  if (!m.is(ins::LD) || !is_register(m.q, 0, reg::IY) || opnd(m.q, 1)->mode != am::SYMADDR) return false;
  CgInstr* lea = only_use(m, reg::IY);
  if (!is(lea, ins::LEA) || !is_reg_plus(opnd(lea, 1), reg::IY) || !is_register_operand(opnd(lea, 0))) return false;
  if (!m.st.dead_after(reg::IY) || !m.st.sons_unused(reg::IY) || !m.st.chain_check(reg::IY) ||
      !m.st.pair_check(reg::IY, lea))
    return false;
  CgInstr probe = *lea;
  probe.instruction = instruction_descriptor(ins::LD);
  probe.operandCount = probe.instruction->operandCount;
  CgOperandImage address = *opnd(m.q, 1);
  address.value += opnd(lea, 1)->value;
  probe.operands[1] = &address;
  if (!match_instr_form(m.st.cx, &probe)) return false;
  m.a = lea;
  return true;
}
RuleResult a_symbol_address(Match& m) {
  CgOperandImage dst = *opnd(m.a, 0), address = *opnd(m.q, 1);
  address.value += opnd(m.a, 1)->value;
  reshape(m, m.a, ins::LD, {&dst, &address}, 0);
  m.st.remove(m.q);
  return RuleResult::Handled;
}

// After allocation: LD X, Y; I with X and Y pairs of BC, DE and HL, and I
// the next instruction, which reads a byte x of X that dies there (the
// move between pairs goes through the stack): I reads the same byte of Y.
struct PairBytes {
  int pair, high, low;
};
constexpr PairBytes kPairBytes[] = {{reg::BC, reg::B, reg::C}, {reg::DE, reg::D, reg::E}, {reg::HL, reg::H, reg::L}};
const PairBytes* pair_bytes(int r) {
  for (const PairBytes& p : kPairBytes)
    if (p.pair == r) return &p;
  return nullptr;
}
// The pair whose high or low byte the register is; null for none.
const PairBytes* pair_holding(int byte) {
  for (const PairBytes& p : kPairBytes)
    if (p.high == byte || p.low == byte) return &p;
  return nullptr;
}
bool c_pair_byte(Match& m) {
  if (!m.is(ins::LD) || !both_registers(m.q)) return false;
  const PairBytes* x = pair_bytes(reg_at(m.q, 0));
  const PairBytes* y = pair_bytes(reg_at(m.q, 1));
  if (!x || !y || x == y) return false;
  CgInstr* reader = m.st.next_item(m.q);
  if (!reader || reader->kind != CgInstr::Instruction || (instruction_flags(reader) & iflag::CALL)) return false;
  // Nothing below reads X or a byte of it but the reader, once, through
  // an operand of its own.
  int byte = -1, operand = -1;
  for (int n : {x->pair, x->high, x->low}) {
    m.st.touch(n);
    if (!m.st.dead_after(n)) return false;
    const auto& uses = m.st.pending[size_t(n)];
    if (uses.empty()) continue;
    if (n == x->pair || byte >= 0 || uses.size() != 1 || uses.front().instr != reader || uses.front().operand < 0)
      return false;
    byte = n;
    operand = uses.front().operand;
  }
  if (byte < 0 || reg_at(reader, operand) != byte) return false;
  m.a = reader;
  m.r0 = byte;
  m.r1 = byte == x->high ? y->high : y->low;
  m.value = operand;
  return fits_at(m, reader, operand, register_image(m.st.cx, m.r1));
}
RuleResult a_pair_byte(Match& m) {
  FlowState& st = m.st;
  st.drop_uses(m.r0);
  st.add_use(m.r1, m.a, int(m.value));
  rewrite(m, m.a, int(m.value), register_image(st.cx, m.r1), 1);
  st.remove(m.q);
  return RuleResult::Handled;
}

RuleResult a_delete_second_continue(Match& m) {
  m.st.remove(m.a);
  return RuleResult::Continue;
}
RuleResult a_delete_a_continue(Match& m) { return a_delete_second_continue(m); }

const Rule kRules[] = {
    {0, "move LD r, r", false, {kAnyMove, -1}, c_self_move, a_delete_q},
    {0, "move LD r, s ... LD s, r", false, {kAnyMove, -1}, c_move_back, a_move_back},
    {0, "LD r, X ... LD r, X", true, {kAnyMove, -1}, c_reload_constant, a_delete_second},
    {0, "PUSH x; POP x", true, {ins::PUSH, -1}, c_push_pop, a_delete_pair},
    {0, "POP rr (dead) ... its PUSH", true, {ins::POP, -1}, c_dead_pop, a_delete_pair},
    {0, "POP rr; PUSH rr", false, {ins::POP, -1}, c_pop_push, a_delete_pair},
    {3, "LD|LEA r0, X; ... PUSH r0; POP r1", false, {ins::LD, ins::LEA}, c_load_through_stack, a_load_through_stack},
    {4, "PUSH IY; POP HL; LD (HL), x", false, {ins::PUSH, -1}, c_store_through_iy, a_store_through_iy},
    {5, "PUSH r0; POP r1; LD x, r1", false, {ins::PUSH, -1}, c_store_pushed, a_store_pushed},
    {0, "LD r, r", false, {ins::LD, -1}, c_ld_same, a_delete_q},
    {6, "LD r, s; ... LD (IX+d), r", false, {ins::LD, -1}, c_store_source, a_store_source},
    {0, "LD A, 0", true, {ins::LD, -1}, c_clear_a, a_clear_a},
    {0, "LD r, (IX+d); ... LD s, r", false, {ins::LD, -1}, c_load_slot_into, a_load_slot_into},
    {0, "LD (sym), r; ... LD r, (sym)", false, {ins::LD, -1}, c_store_reload, a_delete_a_continue},
    {0, "LD d, HL; LD HL, y; ... ADD HL, d", false, {ins::LD, -1}, c_add_swap, a_add_swap},
    {15, "LEA IY, IY+d", false, {ins::LEA, -1}, c_fold_lea_iy, a_fold_lea_iy},
    {16, "INC IY", false, {ins::INC, -1}, c_fold_inc_iy, a_fold_inc_iy},
    {0, "LD r, s; ... LD s, r", false, {ins::LD, -1}, c_copy_back, a_delete_a_continue},
    {0, "LEA IY, IY+d; LEA IY, IY+e", false, {ins::LEA, -1}, c_lea_lea, a_lea_rebase},
    {0, "AND x; OR A; JR|JP cc, L", false, {ins::AND, -1}, c_and_or, a_delete_a_continue},
    {20, "JMP L", true, {ins::JMP, -1}, c_jmp, a_jmp},
    {0, "JR L; L:", true, {ins::JR, -1}, c_jump_to_next, a_delete_q},
    {22, "LEA IY, IY+d; ... LD r, IY", false, {ins::LEA, -1}, c_lea_copy, a_lea_copy},
    {23, "LD r, (IX+d); ... LD HL|IY, r", false, {ins::LD, -1}, c_load_slot_late, a_move_source_down},
    {25, "LD (IX+d), s; ... LD BC, (IX+d)", false, {ins::LD, -1}, c_slot_to_bc, a_slot_to_register},
    {26, "LD (IX+d), BC; ... LD HL, (IX+d)", false, {ins::LD, -1}, c_bc_slot_to_hl, a_slot_to_register},
    {28, "LD r, n; LD (HL)|(IY)|(IY+d), r", true, {ins::LD, ins::CLRA}, c_store_constant, a_store_constant},
    {0, "LD IY, (IX+d); ... LD IY, (IX+d)", true, {ins::LD, -1}, c_iy_reload, a_delete_a_continue},
    {0, "LEA IY, IX+d; ... LEA IY, IX+d", true, {ins::LEA, -1}, c_lea_again, a_delete_a_continue},
    {31, "LD p, (IX+d); LD t, p", false, {ins::LD, -1}, c_pseudo_slot, a_move_source_down},
    {32, "LEA HL, IY+d; LD r, (HL)", false, {ins::LEA, -1}, c_lea_hl_load, a_lea_hl_load},
    {33, "LEA IY, IX+d; LEA IY, IY+e", true, {ins::LEA, -1}, c_lea_ix_iy, a_lea_rebase},
    {33, "LEA IY, X+d; ... LEA r, IY+e", true, {ins::LEA, -1}, c_lea_through_iy, a_lea_rebase},
    {33, "LD IY, IX; LD r, n; ADD IY, r; LEA HL|BC, IY+e", true, {ins::LD, -1}, c_frame_address, a_frame_address},
    {35, "LD IY, sym; ... LEA r, IY+e", true, {ins::LD, -1}, c_symbol_address, a_symbol_address},
    {0, "LD X, Y; I reading a byte of X, which dies there", true, {ins::LD, -1}, c_pair_byte, a_pair_byte},
};

}  // namespace

namespace {

// The rows that may hold for each instruction as q, in table order, so that
// each instruction the walk meets tries only its own few rows.
const std::vector<const Rule*>& rows_for(int id) {
  static const std::vector<std::vector<const Rule*>> byInstruction = [] {
    std::vector<std::vector<const Rule*>> rows(static_cast<size_t>(ins::kCount));
    for (int i = 0; i < ins::kCount; ++i) {
      const CgInstrDescriptor* d = instruction_descriptor(i);
      bool move = d && (d->flags & iflag::MOVE);
      for (const Rule& rule : kRules)
        for (int first : rule.first.instruction)
          if (first == i || (first == kAnyMove && move)) {
            rows[size_t(i)].push_back(&rule);
            break;
          }
    }
    return rows;
  }();
  static const std::vector<const Rule*> none;
  return id >= 0 && id < ins::kCount ? byInstruction[size_t(id)] : none;
}

}  // namespace

RuleResult peephole_rules(FlowState& st, CgInstr* q) {
  bool allocated = st.m.coloringStarted;
  const int id = q->kind == CgInstr::Instruction ? instruction_id(q) : -1;
  for (const Rule* row : rows_for(id)) {
    const Rule& rule = *row;
    if (rule.afterAllocation && !allocated) continue;
    Match m{st, q, id};
    if (!rule.condition(m)) continue;
    return rule.action(m);
  }
  return RuleResult::NoMatch;
}

// ---------------------------------------------------------------- the late rules

namespace {

CgOperandImage a_register(CgContext& cx) { return fixed_register_operand(cx, reg::A); }

bool is_zero(const CgOperandImage* o) {
  return (o->mode == am::IMMSCALAR || (o->mode == am::SYMADDR && !o->symbol)) && o->value == 0;
}

constexpr int kFlagRegisters[] = {11, 12, 13, 14, 15, 16, 24, 42};  // S Z V HC N CF P F

// The next and the previous label or machine instruction.
CgInstr* next_item(CgInstr* e) {
  for (e = e ? e->next : nullptr; e && !is_item(e); e = e->next) {
  }
  return e;
}
CgInstr* previous_item(CgInstr* e) {
  for (e = e ? e->prev : nullptr; e && !is_item(e); e = e->prev) {
  }
  return e;
}

// The condition (0 NZ ... 7 M) a jump, call or return carries; -1 for none.
int condition_of(CgInstr* e) {
  const CgInstr* x = instruction_of(e);
  if (x->operandCount < 1 || !x->operands[0] || !am::is_condition(x->operands[0]->mode)) return -1;
  return int((x->operands[0]->mode >> 24) & 7);
}

// The label of the section that defines the symbol, or null.
CgInstr* label_item(CgContext& cx, int section, const IrSymbol* label) {
  for (CgInstr* e = cx.sections[section].first; e; e = e->next)
    if (is_label(e) && e->extra.label == label) return e;
  return nullptr;
}

// Whether the instruction would have a form as another instruction with
// these operands (the operands stay the caller's).
bool has_form_as(CgContext& cx, CgInstr* like, int number, std::initializer_list<CgOperandImage*> ops) {
  CgInstr probe = *instruction_of(like);
  probe.instruction = instruction_descriptor(number);
  probe.operandCount = probe.instruction->operandCount;
  int k = 0;
  for (CgOperandImage* o : ops) probe.operands[k++] = o;
  probe.form = nullptr;
  return match_instr_form(cx, &probe) != nullptr;
}

// Whether A's value after e is read again: false at a write of A, true at
// anything that is not followed (a label, a jump, a call, a return).
bool a_read_after(CgContext& cx, CgInstr* e) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  for (CgInstr* j = e->next; j; j = j->next) {
    if (is_label(j)) return true;
    if (!is_machine_instruction(j)) continue;
    if (instruction_flags(j) & (iflag::CALL | iflag::RETURN | iflag::JUMP)) return true;
    register_sets(cx, j, &r, &w, nullptr);
    if (r.test(reg::A) || r.test(reg::AF)) return true;
    if (w.test(reg::A)) return false;
  }
  return true;
}

// XOR A,A; ...; XOR A,r; LD r,A — r XORed with a known 0 and put back: r
// already holds the result (the zero byte of a 32-bit shift meeting a XOR).
// Between the clear and the XOR nothing reads or writes A or reads a flag,
// and after the LD neither A nor the flags are read. Answers the LD.
CgInstr* xor_with_zero(CgContext& cx, CgInstr* clear) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  for (CgInstr* j = clear->next; j; j = j->next) {
    if (is_label(j)) return nullptr;
    if (!is_machine_instruction(j)) continue;
    if (instruction_flags(j) & (iflag::CALL | iflag::RETURN | iflag::JUMP)) return nullptr;
    register_sets(cx, j, &r, &w, nullptr);
    for (int f : kFlagRegisters)
      if (r.test(f)) return nullptr;
    const bool readsA = r.test(reg::A) || r.test(reg::AF);
    if (!readsA) {
      if (w.test(reg::A) || w.test(reg::AF)) return nullptr;
      continue;
    }
    if (instruction_id(j) != ins::XOR || !is_register_operand(opnd(j, 1)) ||
        (opnd(j, 0)->mode != 0 && !is_register(j, 0, reg::A)))
      return nullptr;
    const int x = reg_at(j, 1);
    if (x < reg::B || x > reg::L) return nullptr;
    CgInstr* ld = j->next;
    while (ld && ld->kind != CgInstr::Instruction && !is_label(ld)) ld = ld->next;
    if (!ld || ld->kind != CgInstr::Instruction || instruction_id(ld) != ins::LD || !is_register_operand(opnd(ld, 0)) ||
        !is_register_operand(opnd(ld, 1)) || reg_at(ld, 0) != x || !is_register(ld, 1, reg::A))
      return nullptr;
    if (!flags_dead_after(cx, ld) || a_read_after(cx, ld)) return nullptr;
    return ld;
  }
  return nullptr;
}

// LD DE, HL and LD HL, DE go through the stack (two bytes, two memory
// accesses). EX DE, HL (one byte, no flags) gives the destination the same
// value and leaves the source holding the destination's old value, which
// is as good wherever the source's old value is read nowhere after: not
// before a full write of the source on every way on, across branches and
// calls. This runs last, over the list as it is finally laid out (the
// saves around calls in place), on a liveness of its own of the two pairs:
// done inside the block pass, the EX would read the destination and make
// it look live across the calls above, which would then save it.
struct PairGroup {
  int pair;
  RegisterSet own;  // the pair, its bytes and the registers holding it
};

// Whether the function returns its value in a register of the group (HL,
// A, E with HL...): a return reads it.
bool returns_value_in(CgContext& cx, const PairGroup& g) {
  if (!cx.functionResultType) return false;
  uint8_t results[kFixedSetBytes] = {};
  return_registers_of_type(cx, cx.functionResultType, results);
  for (int n = 1; n < kFixedRegisters; ++n)
    if (bitset_test(results, n) && g.own.test(n)) return true;
  return false;
}

// A write of the whole pair, not of a byte of it only.
bool writes_whole(CgContext& cx, const RegisterSet& written, int pair) {
  if (!written.test(pair)) return false;
  for (const CgRelation* rel = cx.registers[pair].relations; rel; rel = rel->next)
    if (rel->kind == SON && rel->target && !written.test(register_number(rel->target))) return false;
  return true;
}

enum class PairEvent { None, Read, Written };

// What e does to the pair's value: reads it, replaces it whole, or neither.
// Unknown code (inline assembly) reads everything.
PairEvent pair_event(CgContext& cx, CgInstr* e, const PairGroup& g, RegisterSet& read, RegisterSet& written) {
  if (!is_machine_instruction(e)) return PairEvent::None;
  if (e->kind != CgInstr::Instruction) return PairEvent::Read;
  if (instruction_flags(e) & iflag::CALL) {
    CgInstr* call = instruction_of(e);
    read.zero();
    written.zero();
    if (call->callRecord)
      for (int n = 1; n < kFixedRegisters; ++n)
        if (bitset_test(static_cast<const uint8_t*>(call->callRecord), n))
          mark_register_set(cx, &read, &cx.registers[n], false);
    uint8_t results[kFixedSetBytes] = {};
    int k = runtime_routine_of_call(cx, call);
    if (k >= 0) {
      const CgOptimizer::RoutineSets& sets = routine_sets(cx, k);
      for (int n = 1; n < kFixedRegisters; ++n)
        if (bitset_test(sets.reads, n)) mark_register_set(cx, &read, &cx.registers[n], false);
      if (!call->flags[0])
        for (int n = 1; n < kFixedRegisters; ++n)
          if (bitset_test(sets.writes, n)) written.set(n);
    }
    if (k < 0 || call->flags[0]) {
      const IrSymbol* callee = call_target(e);
      if (call->flags[0] && call->operandCount > 1 && call->operands[1])
        return_registers_of_type(cx, callee_result_type(call->operands[1]->type), results);
      else if (callee && !call->flags[0])
        return_registers_of_type(
            cx, callee->symbolKind == ir::sk::PROCEDURE ? callee->type : callee_result_type(callee->type), results);
      for (int n = 1; n < kFixedRegisters; ++n)
        if (bitset_test(results, n)) mark_register_sons(cx, &written, &cx.registers[n], false);
    }
  } else {
    register_sets(cx, e, &read, &written, nullptr);
    if (instruction_flags(e) & iflag::RETURN) {
      uint8_t results[kFixedSetBytes] = {};
      if (cx.functionResultType) return_registers_of_type(cx, cx.functionResultType, results);
      for (int n = 1; n < kFixedRegisters; ++n)
        if (bitset_test(results, n)) mark_register_set(cx, &read, &cx.registers[n], false);
    }
  }
  if (!read.disjoint(g.own)) return PairEvent::Read;
  return writes_whole(cx, written, g.pair) ? PairEvent::Written : PairEvent::None;
}

// Whether the value the pair holds at the end of b may be read: through a
// successor, or anywhere when b ends where the graph does not follow.
bool live_out_of(const CgBlock* b, const std::vector<uint8_t>& liveIn, CgBlock* graph) {
  // A jump whose target lies outside the graph may lead anywhere.
  if (!b->successor1 && !b->endsInComputedJump && (instruction_flags(b->last) & iflag::JUMP) &&
      !(instruction_flags(b->last) & iflag::RETURN))
    return true;
  bool live = false, any = false;
  auto from = [&](const CgBlock* s) {
    any = true;
    live = live || liveIn[size_t(s->id)];
  };
  if (b->successor1) from(b->successor1);
  if (b->successor2) from(b->successor2);
  if (b->endsInComputedJump)
    for (CgBlock* p = graph; p; p = p->next)
      for (const CgBlock* q : p->predecessors)
        if (q == b) from(p);
  if (any) return live;
  CgInstr* e = b->last;
  if (!is_machine_instruction(e) || e->kind != CgInstr::Instruction) return true;
  bool plainReturn =
      (instruction_flags(e) & iflag::RETURN) && !(instruction_flags(e) & iflag::JUMP) && condition_of(e) < 0;
  return !plainReturn;
}

// LD BC, HL; POP HL (PUSH HL; POP BC; POP HL, three bytes) is EX (SP), HL;
// POP BC (two): BC takes HL's value and HL the value on the stack either
// way, and the flags stay. Only the freed slot below the stack pointer
// holds another value afterwards. Answers the POP, or null.
CgInstr* copy_before_pop(CgContext& cx, CgInstr* ld) {
  if (!is(ld, ins::LD) || !is_register(ld, 0, reg::BC) || !is_register(ld, 1, reg::HL)) return nullptr;
  CgInstr* pop = next_item(ld);
  if (!is(pop, ins::POP) || !is_register(pop, 0, reg::HL)) return nullptr;
  CgOperandImage top = fixed_register_operand(cx, reg::SP), hl = fixed_register_operand(cx, reg::HL);
  top.mode = am::REGIND;
  return has_form_as(cx, ld, ins::EX, {&top, &hl}) ? pop : nullptr;
}

void exchange_with_stack(CgContext& cx, CgInstr* ld, CgInstr* pop) {
  CgOperandImage top = fixed_register_operand(cx, reg::SP), hl = fixed_register_operand(cx, reg::HL),
                 bc = fixed_register_operand(cx, reg::BC);
  top.mode = am::REGIND;
  rewrite_instruction(cx, ld, ins::EX, {&top, &hl});
  rewrite_instruction(cx, pop, ins::POP, {&bc});
}

bool is_pair_copy(CgInstr* e) {
  if (!is(e, ins::LD) || !both_registers(e)) return false;
  int to = reg_at(e, 0), from = reg_at(e, 1);
  return (to == reg::DE && from == reg::HL) || (to == reg::HL && from == reg::DE);
}

// Whether each block's entry may read the value the group's pair holds
// there (by block id), solved to a fixed point from each block's first
// event for the pair.
std::vector<uint8_t> pair_live_in(CgContext& cx, CgBlock* graph, int blocks, const PairGroup& g, RegisterSet& read,
                                  RegisterSet& written) {
  std::vector<PairEvent> first(size_t(blocks), PairEvent::None);
  for (CgBlock* b = graph; b; b = b->next)
    for (CgInstr* e = b->first; e; e = e->next) {
      PairEvent v = pair_event(cx, e, g, read, written);
      if (v != PairEvent::None) {
        first[size_t(b->id)] = v;
        break;
      }
      if (e == b->last) break;
    }
  std::vector<uint8_t> liveIn(size_t(blocks), 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (CgBlock* b = graph; b; b = b->next) {
      PairEvent v = first[size_t(b->id)];
      uint8_t live = v == PairEvent::Read || (v == PairEvent::None && b->first && live_out_of(b, liveIn, graph));
      if (!b->first) live = live_out_of(b, liveIn, graph);
      if (live != liveIn[size_t(b->id)]) {
        liveIn[size_t(b->id)] = live;
        changed = true;
      }
    }
  }
  return liveIn;
}

// Whether the pair's value after e (in b) is read nowhere on.
bool pair_dead_after(CgContext& cx, CgInstr* e, CgBlock* b, CgBlock* graph, const std::vector<uint8_t>& liveIn,
                     const PairGroup& g, RegisterSet& read, RegisterSet& written) {
  PairEvent v = PairEvent::None;
  for (CgInstr* j = e; j != b->last && v == PairEvent::None;) {
    j = j->next;
    v = pair_event(cx, j, g, read, written);
  }
  return v == PairEvent::Written || (v == PairEvent::None && !live_out_of(b, liveIn, graph));
}

PairGroup pair_group(CgContext& cx, int pair) {
  PairGroup g{pair, RegisterSet(machine(cx).setBytes)};
  mark_register_set(cx, &g.own, &cx.registers[pair], true);
  mark_register_parents(cx, &g.own, &cx.registers[pair], true);
  return g;
}

// The section's flow graph with its blocks numbered, when some instruction
// is one the pass rewrites; null otherwise.
CgBlock* numbered_graph(CgContext& cx, int section, bool (*rewritten)(CgInstr*), int* blocks) {
  bool any = false;
  for (CgInstr* e = cx.sections[section].first; e && !any; e = e->next) any = rewritten(e);
  if (!any) return nullptr;
  CgBlock* graph = build_flow_graph(cx, section);
  *blocks = 0;
  for (CgBlock* b = graph; b; b = b->next) b->id = (*blocks)++;
  return graph;
}

// Whether a register's (or a pair's) value after an instruction is read on
// any way on, over a section's numbered flow graph: the liveness of one
// group, solved once, asked at each site.
class PairLiveness {
 public:
  PairLiveness(CgContext& cx, CgBlock* graph, int blocks, int pair)
      : cx_(cx),
        graph_(graph),
        read_(machine(cx).setBytes),
        written_(machine(cx).setBytes),
        group_(pair_group(cx, pair)),
        liveIn_(pair_live_in(cx, graph, blocks, group_, read_, written_)) {}
  bool dead_after(CgInstr* e, CgBlock* b) {
    return pair_dead_after(cx_, e, b, graph_, liveIn_, group_, read_, written_);
  }

 private:
  CgContext& cx_;
  CgBlock* graph_;
  RegisterSet read_, written_;
  PairGroup group_;
  std::vector<uint8_t> liveIn_;
};

void exchange_dead_pair_copies(CgContext& cx, int section) {
  int blocks = 0;
  CgBlock* graph = numbered_graph(cx, section, is_pair_copy, &blocks);
  if (!graph) return;
  PairLiveness hl(cx, graph, blocks, reg::HL), de(cx, graph, blocks, reg::DE);
  for (CgBlock* b = graph; b; b = b->next)
    for (CgInstr* e = b->first; e; e = e->next) {
      if (is_pair_copy(e)) {
        PairLiveness& source = reg_at(e, 1) == reg::HL ? hl : de;
        if (source.dead_after(e, b)) {
          CgOperandImage de = fixed_register_operand(cx, reg::DE), hl = fixed_register_operand(cx, reg::HL);
          rewrite_instruction(cx, e, ins::EX, {&de, &hl});
        }
      }
      if (e == b->last) break;
    }
  free_flow_graph(graph);
}

// LD IY, rr or LD HL, rr (PUSH rr; POP p) and then an access at (IY) or
// (HL): where the pointer's new value is read nowhere after the access,
// the access takes (rr) itself (LD A,(HL) for LD IY,HL; LD A,(IY), LD
// A,(BC) for LD HL,BC; LD A,(HL)), if the instruction has that form: any
// access for HL, A's loads and stores for BC and DE. Between the copy and
// the access nothing may name the pointer or change rr, which still holds
// the address there.
bool is_copy_into_pointer(CgInstr* e) {
  if (!is(e, ins::LD) || !both_registers(e)) return false;
  const int to = reg_at(e, 0), from = reg_at(e, 1);
  if (to != reg::IY && to != reg::HL) return false;
  return from != to && (from == reg::HL || from == reg::BC || from == reg::DE);
}

// The operand of e that addresses (p) with no displacement, when no other
// operand names p or a byte of it.
int pointer_address_operand(CgInstr* e, const RegisterSet& p, int pointer) {
  int found = -1;
  CgInstr* x = instruction_of(e);
  for (int k = 0; k < x->operandCount; ++k) {
    const CgOperandImage* o = x->operands[k];
    if (!o || o->mode == 0) continue;
    const bool names = ((o->mode & am::REGDIR) && o->reg && p.test(register_of(o))) ||
                       (o->indexReg && p.test(register_number(o->indexReg)));
    if (!names) continue;
    const bool plain =
        register_of(o) == pointer && (o->mode == am::REGIND || (o->mode == am::INDEXED && o->value == 0));
    if (!plain || found >= 0) return -1;
    found = k;
  }
  return found;
}

// The next machine instruction of the straight run after e, with the
// registers it reads and writes, or null where the run ends: at a label,
// inline assembly, a call, a jump or a return.
CgInstr* next_plain_in_run(CgContext& cx, CgInstr* e, RegisterSet& read, RegisterSet& written) {
  for (CgInstr* u = e->next; u; u = u->next) {
    if (is_label(u)) return nullptr;
    if (!is_machine_instruction(u)) continue;
    if (u->kind != CgInstr::Instruction || is_inline_asm(u) ||
        (instruction_flags(u) & (iflag::CALL | iflag::JUMP | iflag::RETURN)))
      return nullptr;
    read.zero();
    written.zero();
    register_sets(cx, u, &read, &written, nullptr);
    return u;
  }
  return nullptr;
}

// Whether j ends a straight run that goes on past conditional jumps: inline
// assembly, a call, a return or a jump that always jumps.
bool ends_run_past_branches(CgInstr* j) {
  if (j->kind != CgInstr::Instruction || is_inline_asm(j)) return true;
  const uint32_t f = instruction_flags(j);
  return (f & (iflag::CALL | iflag::RETURN)) || ((f & iflag::JUMP) && condition_of(j) < 0 && !is(j, ins::DJNZ));
}

// The first instruction after the copy that names the pointer, when it
// comes in the same straight run and nothing before it changes rr.
CgInstr* pointer_use(CgContext& cx, CgInstr* copy, const PairGroup& pointer, const PairGroup& source, RegisterSet& read,
                     RegisterSet& written) {
  for (CgInstr* u = copy; (u = next_plain_in_run(cx, u, read, written));) {
    if (!read.disjoint(pointer.own) || !written.disjoint(pointer.own)) return u;
    if (!written.disjoint(source.own)) return nullptr;
  }
  return nullptr;
}

// LD HL, rr and then only reads of H and L (LD A, H; OR A, L, the test of
// a 16-bit count) until HL dies: the reads take rr's bytes instead and the
// copy goes (two bytes and eight cycles). Nothing between may write HL, its
// bytes or rr, and each reader must have its form with the other byte.
bool bytes_from_source_pair(CgContext& cx, CgInstr* copy, CgBlock* b, PairLiveness& hl, const PairGroup& hlGroup,
                            RegisterSet& read, RegisterSet& written) {
  const PairBytes* from = pair_bytes(reg_at(copy, 1));
  if (!from) return false;
  const PairGroup source = pair_group(cx, from->pair);
  std::vector<std::pair<CgInstr*, int>> readers;  // the instruction and the operand
  for (CgInstr* u = copy; (u = next_plain_in_run(cx, u, read, written));) {
    if (!written.disjoint(source.own)) return false;
    if (read.disjoint(hlGroup.own) && written.disjoint(hlGroup.own)) continue;
    if (!written.disjoint(hlGroup.own) || read.test(reg::HL)) return false;
    CgInstr* x = instruction_of(u);
    int byte = -1;
    for (int k = 0; k < x->operandCount; ++k) {
      const CgOperandImage* o = x->operands[k];
      if (!o || o->mode == 0 || !o->reg) continue;
      const int r = register_of(o);
      if (!hlGroup.own.test(r) && !(o->indexReg && hlGroup.own.test(register_number(o->indexReg)))) continue;
      if (o->mode != am::REGDIR || (r != reg::H && r != reg::L) || byte >= 0) return false;
      byte = k;
    }
    if (byte < 0) return false;
    readers.push_back({u, byte});
    if (hl.dead_after(u, b)) {
      for (auto [r, k] : readers) {
        CgOperandImage other =
            fixed_register_operand(cx, register_of(instruction_of(r)->operands[k]) == reg::H ? from->high : from->low);
        if (!fits_with(cx, r, k, other)) return false;
      }
      for (auto [r, k] : readers) {
        CgOperandImage other =
            fixed_register_operand(cx, register_of(instruction_of(r)->operands[k]) == reg::H ? from->high : from->low);
        set_operand(cx, instruction_of(r), k, other);
        rebuild_instruction(cx, r, 1);
      }
      return true;
    }
  }
  return false;
}

void address_through_source_pair(CgContext& cx, int section) {
  int blocks = 0;
  CgBlock* graph = numbered_graph(cx, section, is_copy_into_pointer, &blocks);
  if (!graph) return;
  PairLiveness iy(cx, graph, blocks, reg::IY), hl(cx, graph, blocks, reg::HL);
  const PairGroup iyGroup = pair_group(cx, reg::IY), hlGroup = pair_group(cx, reg::HL);
  RegisterSet read(machine(cx).setBytes), written(machine(cx).setBytes);
  std::vector<std::pair<CgInstr*, CgBlock*>> copies;
  for (CgBlock* b = graph; b; b = b->next)
    for (CgInstr* e = b->first; e && e != b->last; e = e->next) {
      if (!is_copy_into_pointer(e)) continue;
      const int to = reg_at(e, 0);
      const PairGroup& pointer = to == reg::IY ? iyGroup : hlGroup;
      CgInstr* use = pointer_use(cx, e, pointer, pair_group(cx, reg_at(e, 1)), read, written);
      if (!use) continue;
      const int k = pointer_address_operand(use, pointer.own, to);
      if (k < 0 || !(to == reg::IY ? iy : hl).dead_after(use, b)) {
        if (to == reg::HL && bytes_from_source_pair(cx, e, b, hl, hlGroup, read, written)) copies.push_back({e, b});
        continue;
      }
      const CgOperandImage at = through_pair(cx, reg_at(e, 1), instruction_of(use)->operands[k]);
      if (!fits_with(cx, use, k, at)) continue;
      set_operand(cx, instruction_of(use), k, at);
      rebuild_instruction(cx, use, 1);
      copies.push_back({e, b});
    }
  for (auto [e, b] : copies) delete_instruction(cx, e, b);
  free_flow_graph(graph);
}

// Whether two operands name the same memory: the same mode, registers,
// displacement and symbol.
bool same_memory(const CgOperandImage* a, const CgOperandImage* b) {
  if (!a || !b || a->mode != b->mode || a->value != b->value || a->symbol != b->symbol) return false;
  auto number = [](const CgRegister* r) { return r ? register_number(r) : -1; };
  return number(a->reg) == number(b->reg) && number(a->indexReg) == number(b->indexReg);
}

bool is_memory_operand(const CgOperandImage* o) {
  return o && (o->mode == am::REGIND || o->mode == am::INDEXED || o->mode == am::ABSADDR);
}

const IrSymbol* label_target(CgInstr* e);

// The labels of a section that only one jump of it reaches and that no
// code falls into (the code before each always jumps or returns): there
// the registers and memory are as they were at that jump.
class SoleEntries {
 public:
  SoleEntries(CgContext& cx, int section) : cx_(cx), section_(section) {}
  // The label the conditional jump e goes to, when e is its only way in.
  CgInstr* after(CgInstr* e) {
    const IrSymbol* target = label_target(e);
    if (!target) return nullptr;
    if (!built_) build();
    auto it = labels_.find(target);
    if (it == labels_.end() || it->second.jumps != 1 || !it->second.label) return nullptr;
    return target->name && tabled_.count(target->name) ? nullptr : it->second.label;
  }

 private:
  struct Entry {
    CgInstr* label = nullptr;
    int jumps = 0;
  };
  void build() {
    built_ = true;
    for (CgInstr* e = cx_.sections[section_].first; e; e = e->next) {
      if (is_label(e)) {
        CgInstr* before = previous_item(e);
        const uint32_t f = before && before->kind == CgInstr::Instruction ? instruction_flags(before) : 0;
        const bool fallsIn = !before || !(f & (iflag::JUMP | iflag::RETURN)) || condition_of(before) >= 0 ||
                             is(before, ins::DJNZ) || before->kind != CgInstr::Instruction;
        if (!fallsIn) labels_[e->extra.label].label = e;
      } else if (const IrSymbol* t = e->kind == CgInstr::Instruction ? label_target(e) : nullptr) {
        ++labels_[t].jumps;
      } else if (e->kind == CgInstr::Directive && e->text) {
        // A case table's word names a label the dispatch reaches.
        const char* x = std::strstr(e->text, "DW24");
        if (!x) continue;
        x += 4;
        while (*x == ' ' || *x == '\t') ++x;
        const char* end = x;
        while (*end && *end != ' ' && *end != '\t' && *end != '\n' && *end != ',') ++end;
        tabled_.emplace(x, end);
      }
    }
  }
  CgContext& cx_;
  int section_;
  bool built_ = false;
  std::unordered_map<const IrSymbol*, Entry> labels_;
  std::unordered_set<std::string> tabled_;
};

// The load j of s, whose value register v holds: it goes where s is v, or
// copies v. False where that copy has no form.
bool load_from_register(CgContext& cx, CgInstr* j, int s, int v) {
  if (s == v) {
    delete_instruction(cx, j, nullptr);
    return true;
  }
  CgOperandImage to = fixed_register_operand(cx, s), from = fixed_register_operand(cx, v);
  if (!has_form_as(cx, j, ins::LD, {&to, &from})) return false;
  rewrite_instruction(cx, j, ins::LD, {&to, &from});
  return true;
}

// A load, LD r, m, whose value the run after it may take from r.
struct LoadedValue {
  CgInstr* load;
  int r;
  const CgOperandImage* memory;
  PairGroup value;      // r, its bytes and the registers holding it
  RegisterSet address;  // the registers that address m
};

// The walks of one load: past a conditional jump, and at the label of one
// that is the only way there. Four at most.
constexpr size_t kSoleEntryWalks = 4;

// One straight run from `from` (the load itself or a label it reaches).
void reuse_in_run(CgContext& cx, const LoadedValue& v, CgInstr* from, SoleEntries& entries,
                  std::vector<CgInstr*>& starts, RegisterSet& read, RegisterSet& written) {
  const bool byte = cx.registers[size_t(v.r)].width == 8;
  for (CgInstr *j = from->next, *next = nullptr; j; j = next) {
    next = j->next;
    if (is_label(j)) return;
    if (!is_machine_instruction(j)) continue;
    if (ends_run_past_branches(j)) return;
    const uint32_t f = instruction_flags(j);
    if (is(j, ins::LD) && is_register_operand(opnd(j, 0)) && same_memory(opnd(j, 1), v.memory)) {
      const int s = reg_at(j, 0);
      if (s == v.r) {
        delete_instruction(cx, j, nullptr);
        continue;
      }
      if (byte && cx.registers[size_t(s)].width == 8) load_from_register(cx, j, s, v.r);
    }
    uint32_t access = 0;
    read.zero();
    written.zero();
    register_sets(cx, j, &read, &written, &access);
    const int id = instruction_id(j);
    // OR A, A and AND A, A set the flags and leave A as it is.
    if ((id == ins::OR || id == ins::AND) && is_register(j, 0, reg::A) && is_register(j, 1, reg::A))
      written.clear(reg::A), written.clear(reg::AF);
    if (!written.disjoint(v.value.own) || !written.disjoint(v.address)) return;
    if (stores_to_memory(cx, j, access) && id != ins::PUSH && id != ins::PEA) return;
    if ((f & iflag::JUMP) && !is(j, ins::DJNZ))
      if (CgInstr* label = entries.after(j)) starts.push_back(label);
  }
}

// LD r, m and, further on in the same straight run, LD s, m: where nothing
// between writes r, memory, or the registers that address m, s would load
// the value r holds. The load goes where s is r; a byte register takes it
// from r (LD s, r: a byte and a cycle in place of up to three and four).
// The run goes on past a conditional jump, and on at its label where that
// jump is the only way there. Volatile memory is read each time it is
// named; a call, a jump that always jumps, a label or inline assembly ends
// the run, and so does any store.
void reuse_loaded_values(CgContext& cx, int section) {
  if (cx.sw.debug) return;
  RegisterSet read(machine(cx).setBytes), written(machine(cx).setBytes);
  SoleEntries entries(cx, section);
  std::vector<CgInstr*> starts;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is(e, ins::LD) || !is_register_operand(opnd(e, 0)) || !is_memory_operand(opnd(e, 1))) continue;
    const CgOperandImage* m = opnd(e, 1);
    if (is_volatile_memory(cx, *m)) continue;
    LoadedValue v{e, reg_at(e, 0), m, pair_group(cx, reg_at(e, 0)), RegisterSet(machine(cx).setBytes)};
    for (const CgRegister* base : {static_cast<const CgRegister*>(m->reg), static_cast<const CgRegister*>(m->indexReg)})
      if (base && m->mode != am::ABSADDR) v.address.or_with(pair_group(cx, register_number(base)).own);
    if (!v.address.disjoint(v.value.own)) continue;  // LD HL, (HL) moves its own address
    starts.assign(1, e);
    for (size_t w = 0; w < starts.size() && w < kSoleEntryWalks; ++w)
      reuse_in_run(cx, v, starts[w], entries, starts, read, written);
  }
}

// LD BC, HL; EX DE, HL; LD A, L; op A, C; LD L, A; LD A, H; op A, B; LD H, A
// (op AND, OR or XOR) is the 16-bit operation of the values in HL and DE,
// brought to HL and BC first. Where BC and DE are read nowhere after (DE
// only by an exchange a few instructions on that takes it into HL, read
// nowhere after that: the result made for a call's DE), the
// same operation with E and D does it in place: the result and the flags
// are the same (the operations commute); DE keeps its own value and BC its
// old one. Three bytes and some ten cycles fewer.
struct LogicThroughBC {
  CgInstr *copy, *exchange, *low, *high;
};
bool logic_through_bc(CgInstr* e, LogicThroughBC* m = nullptr) {
  if (!is(e, ins::LD) || !both_registers(e) || !is_register(e, 0, reg::BC) || !is_register(e, 1, reg::HL)) return false;
  CgInstr* x = next_item(e);
  if (!is(x, ins::EX) || !is_register(x, 0, reg::DE) || !is_register(x, 1, reg::HL)) return false;
  CgInstr* at[6];
  CgInstr* j = x;
  for (CgInstr*& k : at) k = j = next_item(j);
  const int op = at[1] && at[1]->kind == CgInstr::Instruction ? instruction_id(at[1]) : -1;
  if (op != ins::AND && op != ins::OR && op != ins::XOR) return false;
  const int expect[6][2] = {{reg::A, reg::L}, {reg::A, reg::C}, {reg::L, reg::A},
                            {reg::A, reg::H}, {reg::A, reg::B}, {reg::H, reg::A}};
  for (int k = 0; k < 6; ++k) {
    if (!is(at[k], k == 1 || k == 4 ? op : ins::LD) || !both_registers(at[k])) return false;
    if (!is_register(at[k], 0, expect[k][0]) || !is_register(at[k], 1, expect[k][1])) return false;
  }
  if (m) *m = {e, x, at[1], at[4]};
  return true;
}

void logic_with_de(CgContext& cx, int section) {
  int blocks = 0;
  CgBlock* graph = numbered_graph(
      cx, section, [](CgInstr* e) { return logic_through_bc(e); }, &blocks);
  if (!graph) return;
  PairLiveness bc(cx, graph, blocks, reg::BC), de(cx, graph, blocks, reg::DE), hl(cx, graph, blocks, reg::HL);
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes), pairs(machine(cx).setBytes);
  for (int n : {int(reg::DE), int(reg::HL)}) mark_register_set(cx, &pairs, &cx.registers[n], true);
  // DE's value after the operation read only by an exchange a few
  // instructions on that takes it into HL, which is dead after it: the
  // value itself is not wanted (the result goes to DE for a call).
  auto swapped_away = [&](CgInstr* last, CgBlock* b) {
    CgInstr* j = next_item(last);
    for (int k = 0; j && k < 4 && j != b->last; ++k, j = next_item(j)) {
      if (is_label(j) || j->kind != CgInstr::Instruction || is_inline_asm(j)) return false;
      if (is(j, ins::EX) && is_register(j, 0, reg::DE) && is_register(j, 1, reg::HL)) return hl.dead_after(j, b);
      r.zero();
      w.zero();
      register_sets(cx, j, &r, &w, nullptr);
      if (!r.disjoint(pairs) || !w.disjoint(pairs)) return false;
    }
    return false;
  };
  std::vector<LogicThroughBC> sites;
  for (CgBlock* b = graph; b; b = b->next)
    for (CgInstr* e = b->first; e && e != b->last; e = e->next) {
      LogicThroughBC m;
      if (!logic_through_bc(e, &m)) continue;
      CgInstr* last = next_item(m.high);
      if (bc.dead_after(last, b) && (de.dead_after(last, b) || swapped_away(last, b))) sites.push_back(m);
    }
  free_flow_graph(graph);
  for (const LogicThroughBC& m : sites) {
    CgOperandImage a = a_register(cx), e = fixed_register_operand(cx, reg::E), d = fixed_register_operand(cx, reg::D);
    const int op = instruction_id(m.low);
    reshape_instruction(cx, m.low, op, {&a, &e});
    rebuild_instruction(cx, m.low, 1);
    CgOperandImage a2 = a_register(cx);
    reshape_instruction(cx, m.high, op, {&a2, &d});
    rebuild_instruction(cx, m.high, 1);
    delete_instruction(cx, m.exchange, nullptr);
    delete_instruction(cx, m.copy, nullptr);
  }
}

// LD BC, DE; CALL __stoiu (the run-time routine: LD HL, 0; LD H, B; LD L, C;
// RET) widens a 16-bit value to 24 bits in six bytes and some twenty
// cycles. Where the routine's BC is read nowhere after, LD HL, 0; LD H, D;
// LD L, E does it in place in the same six bytes (five once the LD HL, 0
// becomes OR A,A; SBC HL,HL) and a third of the time, leaving the flags
// alone as the routine does. From HL itself it goes through DE where DE is
// dead too: EX DE, HL and the same three.
bool is_widening_call(CgInstr* call) {
  if (!is(call, ins::CALL) || condition_of(call) >= 0) return false;
  const IrSymbol* callee = call_target(call);
  return callee && callee->name && std::string_view(callee->name) == "__stoiu";
}

bool is_widening_copy(CgInstr* e) {
  if (!is(e, ins::LD) || !both_registers(e) || !is_register(e, 0, reg::BC)) return false;
  if (!is_register(e, 1, reg::DE) && !is_register(e, 1, reg::HL)) return false;
  return is_widening_call(next_item(e));
}

// A copy of the instruction, put right after it, for reshaping.
CgInstr* insert_copy_after(CgContext& cx, CgInstr* at) {
  auto* e = cx.pools.make<CgInstr>(ir::IrPool::Main);
  *e = *at;
  e->prev = at;
  e->next = at->next;
  if (at->next) at->next->prev = e;
  at->next = e;
  return e;
}

// Any other call of the routine becomes the routine's own LD HL, 0;
// LD H, B; LD L, C: two bytes more than the call and a quarter of its
// cycles (a 16-bit index widened in a loop). For size only where the
// function's calls are so few that their bytes more stay below the
// routine's seven, which the program then need not link.
constexpr int kWideningRoutineBytes = 7;

// `at` becomes LD HL, 0, followed by LD H, high; LD L, low: the widening
// routine's body from the pair of those bytes. Returns the last of the three.
CgInstr* widen_into_hl(CgContext& cx, CgInstr* at, int high, int low) {
  CgOperandImage hl = fixed_register_operand(cx, reg::HL), h = fixed_register_operand(cx, reg::H),
                 l = fixed_register_operand(cx, reg::L), x = fixed_register_operand(cx, high),
                 y = fixed_register_operand(cx, low);
  CgOperandImage zero{};
  zero.mode = am::IMMSCALAR;
  zero.type = cx.int24_type;
  rewrite_instruction(cx, at, ins::LD, {&hl, &zero});
  CgInstr* upper = insert_copy_after(cx, at);
  rewrite_instruction(cx, upper, ins::LD, {&h, &x});
  CgInstr* lower = insert_copy_after(cx, upper);
  rewrite_instruction(cx, lower, ins::LD, {&l, &y});
  return lower;
}

bool flags_free_after(CgContext& cx, CgInstr* e, std::span<const int> flags = kFlagRegisters);

bool pair_bytes_dead_after(CgContext& cx, int section, CgInstr* e, int pair);

void inline_widening_calls(CgContext& cx, int section) {
  if (cx.sw.noOpt) return;
  // Where the flags are free after it, LD HL, 0 becomes OR A, A; SBC HL, HL
  // later on: the inline form costs one byte more than the call, not two.
  int extra = 0;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next)
    if (e->kind == CgInstr::Instruction && is_widening_call(e)) extra += flags_free_after(cx, e) ? 1 : 2;
  if (cx.sw.optSize && extra >= kWideningRoutineBytes) return;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (e->kind != CgInstr::Instruction || !is_widening_call(e)) continue;
    // A copy of DE into BC for the call, BC read nowhere after: the bytes
    // come from DE itself.
    CgInstr* copy = previous_item(e);
    const bool fromDE = is(copy, ins::LD) && is_register(copy, 0, reg::BC) && is_register(copy, 1, reg::DE) &&
                        pair_bytes_dead_after(cx, section, e, reg::BC);
    e = widen_into_hl(cx, e, fromDE ? reg::D : reg::B, fromDE ? reg::E : reg::C);
    if (fromDE) delete_instruction(cx, copy, nullptr);
  }
}

void widen_in_place(CgContext& cx, int section) {
  int blocks = 0;
  CgBlock* graph = numbered_graph(cx, section, is_widening_copy, &blocks);
  if (!graph) {
    inline_widening_calls(cx, section);
    return;
  }
  PairLiveness bc(cx, graph, blocks, reg::BC), de(cx, graph, blocks, reg::DE);
  struct Site {
    CgInstr *copy, *call;
    bool fromHL;
  };
  std::vector<Site> sites;
  for (CgBlock* b = graph; b; b = b->next)
    for (CgInstr* e = b->first; e && e != b->last; e = e->next) {
      if (!is_widening_copy(e)) continue;
      CgInstr* call = next_item(e);
      if (!bc.dead_after(call, b)) continue;
      const bool fromHL = is_register(e, 1, reg::HL);
      if (fromHL && !de.dead_after(call, b)) continue;
      sites.push_back({e, call, fromHL});
    }
  free_flow_graph(graph);
  for (const Site& w : sites) {
    CgInstr* at = w.copy;
    if (w.fromHL) {
      CgOperandImage hl = fixed_register_operand(cx, reg::HL), de = fixed_register_operand(cx, reg::DE);
      rewrite_instruction(cx, at, ins::EX, {&de, &hl});
      at = insert_copy_after(cx, at);
    }
    widen_into_hl(cx, at, reg::D, reg::E);
    delete_instruction(cx, w.call, nullptr);
  }
  inline_widening_calls(cx, section);
}

// A loop counted up in B from a constant to a constant, its count read
// nowhere in the body:
//       LD B, c0             LD B, n - c0
//       JR Lc
//   Lb: ...body...       Lb: ...body...
//       INC B                DJNZ Lb
//   Lc: LD A, B
//       CP A, n
//       JR C, Lb
// counts down instead (the body runs at least once, c0 < n): four bytes and
// some five cycles a turn fewer, eight with the entry jump. The body
// neither reads nor writes B, calls nothing and jumps only to its own
// labels, which nothing outside it names; after the loop B, A and the
// flags (which now hold other values) are read nowhere before they are
// written. The assembler makes DEC B; JP NZ of a DJNZ out of reach.
struct CountedLoop {
  CgInstr *init, *entry, *body, *inc, *cond, *load, *compare, *branch;
  int turns;
};

const IrSymbol* label_target(CgInstr* e) {
  if (e->kind != CgInstr::Instruction || !(instruction_flags(e) & iflag::JUMP)) return nullptr;
  const int t = target_operand_index(instruction_of(e));
  const CgOperandImage* o = t >= 0 ? instruction_of(e)->operands[t] : nullptr;
  return o && o->mode == am::SYMADDR ? o->symbol : nullptr;
}
bool is_plain_jump_to(CgInstr* e, const IrSymbol* label) {
  return (is(e, ins::JR) || is(e, ins::JP)) && condition_of(e) < 0 && label_target(e) == label;
}

// Whether B's, A's or the flags' value after e may be read before each is
// written again. The walk follows plain jumps to their labels (a few dozen
// steps at most); any other jump, a call, a return or the end of the list
// counts as a read.
bool loop_registers_read_after(CgContext& cx, int section, CgInstr* e) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  bool a = true, b = true, flags = true;
  CgInstr* j = e->next;
  for (int steps = 0; j && (a || b || flags) && steps < 64; ++steps, j = j->next) {
    if (is_inline_asm(j)) return true;
    if (!is_machine_instruction(j)) continue;
    if (const IrSymbol* to = label_target(j); to && is_plain_jump_to(j, to)) {
      CgInstr* there = label_item(cx, section, to);
      if (!there) return true;
      j = there;
      continue;
    }
    if (instruction_flags(j) & (iflag::CALL | iflag::RETURN | iflag::JUMP)) return true;
    register_sets(cx, j, &r, &w, nullptr);
    if ((a && (r.test(reg::A) || r.test(reg::AF))) || (b && (r.test(reg::B) || r.test(reg::BC)))) return true;
    for (int f : kFlagRegisters)
      if (flags && r.test(f)) return true;
    if (w.test(reg::A)) a = false;
    if (w.test(reg::B)) b = false;
    if (sets_compare_flags(w)) flags = false;
  }
  return a || b || flags;
}

bool counted_loop(CgContext& cx, int section, CgInstr* inc, CountedLoop* loop) {
  if (!is(inc, ins::INC) || !is_register(inc, 0, reg::B)) return false;
  CountedLoop l{};
  l.inc = inc;
  l.cond = next_item(inc);
  if (!is_label(l.cond) || !l.cond->extra.label) return false;
  l.load = next_item(l.cond);
  if (!is(l.load, ins::LD) || !is_register(l.load, 0, reg::A) || !is_register(l.load, 1, reg::B)) return false;
  l.compare = next_item(l.load);
  if (!is(l.compare, ins::CP) || !is_register(l.compare, 0, reg::A) || !is_number(opnd(l.compare, 1))) return false;
  l.branch = next_item(l.compare);
  if ((!is(l.branch, ins::JR) && !is(l.branch, ins::JP)) || condition_of(l.branch) != 3) return false;  // C
  const IrSymbol* bodyLabel = label_target(l.branch);
  if (!bodyLabel) return false;
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  const PairGroup b = pair_group(cx, reg::B);
  std::vector<const IrSymbol*> own;
  for (CgInstr* j = previous_item(inc); j; j = previous_item(j)) {
    if (is_label(j)) {
      own.push_back(j->extra.label);
      if (j->extra.label == bodyLabel) {
        l.body = j;
        break;
      }
      continue;
    }
    if (j->kind != CgInstr::Instruction) return false;
    if (instruction_flags(j) & (iflag::CALL | iflag::RETURN)) return false;
    register_sets(cx, j, &r, &w, nullptr);
    if (!r.disjoint(b.own) || !w.disjoint(b.own)) return false;
  }
  if (!l.body) return false;
  l.entry = previous_item(l.body);
  if (!is_plain_jump_to(l.entry, l.cond->extra.label)) return false;
  l.init = previous_item(l.entry);
  if (!is(l.init, ins::LD) || !is_register(l.init, 0, reg::B) || !is_number(opnd(l.init, 1))) return false;
  const int from = opnd(l.init, 1)->value & 0xFF, to = opnd(l.compare, 1)->value & 0xFF;
  if (from >= to) return false;
  l.turns = to - from;
  // Jumps in the body stay in it; nothing else names its labels or the
  // condition's, but the loop's own jumps.
  for (CgInstr* j = l.body; j != l.inc; j = j->next)
    if (j->kind == CgInstr::Instruction && (instruction_flags(j) & iflag::JUMP)) {
      const IrSymbol* t = label_target(j);
      if (!t || std::find(own.begin(), own.end(), t) == own.end()) return false;
    }
  bool inside = false;
  for (CgInstr* j = cx.sections[section].first; j; j = j->next) {
    if (j == l.body) inside = true;
    if (j == l.inc) inside = false;
    if (j->kind != CgInstr::Instruction) {
      if (!is_label(j) && j->text && std::strstr(j->text, "DW24")) return false;  // a case table names labels
      continue;
    }
    if (inside || j == l.entry || j == l.branch) continue;
    const IrSymbol* t = label_target(j);
    if (t && (t == l.cond->extra.label || std::find(own.begin(), own.end(), t) != own.end())) return false;
  }
  if (loop_registers_read_after(cx, section, l.branch)) return false;
  *loop = l;
  return true;
}

// A new label right after e.
const IrSymbol* label_after(CgContext& cx, int section, CgInstr* e) {
  if (CgInstr* n = next_item(e); n && is_label(n) && n->extra.label) return n->extra.label;
  return new_label_after(cx, section, e);
}

// A plain jump to the DJNZ (the end of one way through the body) takes the
// DJNZ itself and then jumps past it: the same turn without the jump, and
// one jump when the loop ends, for two bytes.
void jumps_take_the_count(CgContext& cx, int section, CgInstr* djnz) {
  std::vector<const IrSymbol*> labels;
  for (CgInstr* j = previous_item(djnz); j && is_label(j); j = previous_item(j)) labels.push_back(j->extra.label);
  if (labels.empty()) return;
  std::vector<CgInstr*> jumps;
  for (CgInstr* j = cx.sections[section].first; j; j = j->next) {
    const IrSymbol* to = j->kind == CgInstr::Instruction ? label_target(j) : nullptr;
    if (to && std::find(labels.begin(), labels.end(), to) != labels.end() && is_plain_jump_to(j, to) && is(j, ins::JR))
      jumps.push_back(j);
  }
  // A jump that only labels part from the DJNZ (an arm whose other arm
  // went empty) just goes.
  std::erase_if(jumps, [&](CgInstr* j) {
    CgInstr* n = next_item(j);
    while (n && is_label(n)) n = next_item(n);
    if (n != djnz) return false;
    delete_instruction(cx, j, nullptr);
    return true;
  });
  if (jumps.empty()) return;
  IrSymbol* after = const_cast<IrSymbol*>(label_after(cx, section, djnz));
  CgOperandImage count = *instruction_of(djnz)->operands[0];
  for (CgInstr* j : jumps) {
    CgInstr* on = insert_copy_after(cx, j);
    CgOperandImage past = *instruction_of(j)->operands[instruction_of(j)->operandCount - 1];
    release_label_reference(j);
    rewrite_instruction(cx, j, ins::DJNZ, {&count});
    if (count.symbol) ++count.symbol->uses;
    past.symbol = after;
    rewrite_instruction(cx, on, ins::JR, {nullptr, &past});
    ++after->uses;
  }
}

void count_down_loops(CgContext& cx, int section) {
  std::vector<CountedLoop> loops;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    CountedLoop l;
    if (counted_loop(cx, section, e, &l)) loops.push_back(l);
  }
  for (CountedLoop& l : loops) {
    CgOperandImage turns = *opnd(l.init, 1);
    turns.value = l.turns;
    set_operand(cx, instruction_of(l.init), 1, turns);
    rebuild_instruction(cx, l.init, 1);
    CgOperandImage target = *instruction_of(l.branch)->operands[1];
    reshape_instruction(cx, l.inc, ins::DJNZ, {&target});
    rebuild_instruction(cx, l.inc, 1);
    if (target.symbol) ++target.symbol->uses;
    for (CgInstr* gone : {l.entry, l.load, l.compare, l.branch, l.cond}) delete_instruction(cx, gone, nullptr);
    if (l.turns >= 4) jumps_take_the_count(cx, section, l.inc);
  }
}

// LD A, m; AND A, 2^k; JR Z|NZ, L tests one bit of a byte in memory
// through A. BIT k, m sets Z the same way, in one instruction (a byte and
// two cycles fewer), where A's value is read nowhere after and no flag but
// Z is read on either way on before the flags are set again (BIT leaves
// the carry, which the AND cleared).
bool is_bit_test(CgInstr* ld) {
  if (!is(ld, ins::LD) || !is_register(ld, 0, reg::A)) return false;
  const CgOperandImage* m = opnd(ld, 1);
  if (!(m->mode == am::REGIND && register_of(m) == reg::HL) && !is_indexed(m, reg::IX) && !is_indexed(m, reg::IY))
    return false;
  CgInstr* test = next_item(ld);
  if (!is(test, ins::AND) || !is_register(test, 0, reg::A) || !is_number(opnd(test, 1))) return false;
  const int32_t bit = opnd(test, 1)->value & 0xFF;
  if (bit == 0 || (bit & (bit - 1)) != 0) return false;
  CgInstr* jump = next_item(test);
  const int c = condition_of(jump);
  return (is(jump, ins::JR) || is(jump, ins::JP)) && (c == 0 || c == 1) && label_target(jump);  // NZ, Z
}

// Whether, going on from e, the first instruction that touches a flag sets
// all of S, Z, H, P/V, N and C from its own result without reading any:
// an 8-bit AND, OR, XOR, CP, ADD or SUB of A, or SRL. Labels
// are passed; a jump, call or return ends the search unanswered.
bool flags_set_again(CgContext& cx, CgInstr* e) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  for (CgInstr* j = e->next; j; j = j->next) {
    if (is_inline_asm(j)) return false;
    if (!is_machine_instruction(j)) continue;
    if (instruction_flags(j) & (iflag::CALL | iflag::RETURN | iflag::JUMP)) return false;
    register_sets(cx, j, &r, &w, nullptr);
    bool touches = false;
    for (int f : kFlagRegisters) touches = touches || r.test(f) || w.test(f);
    if (!touches) continue;
    for (int f : kFlagRegisters)
      if (r.test(f)) return false;
    const int id = instruction_id(j);
    if (id == ins::SRL) return true;
    const bool ofA = is_register(j, 0, reg::A) || opnd(j, 0)->mode == 0;
    return ofA &&
           (id == ins::AND || id == ins::OR || id == ins::XOR || id == ins::CP || id == ins::ADD || id == ins::SUB);
  }
  return false;
}

// Whether no flag that e leaves is read: going on from e, past labels, each
// flag is written before any instruction reads it. A function reads none of
// its caller's flags (a run-time routine may); a jump ends the search
// unanswered.
bool flags_free_after(CgContext& cx, CgInstr* e, std::span<const int> flags) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  std::vector<bool> written(flags.size(), false);
  for (CgInstr* j = e->next; j; j = j->next) {
    if (is_inline_asm(j)) return false;
    if (!is_machine_instruction(j)) continue;
    const uint32_t f = instruction_flags(j);
    // A conditional jump, call or return reads its flag.
    if (condition_of(j) >= 0) return false;
    if (f & iflag::CALL) return listed_routine_of_call(cx, j) < 0;
    if (f & iflag::RETURN) return true;
    r.zero();
    w.zero();
    register_sets(cx, j, &r, &w, nullptr);
    // The flag register as a whole (42) is read by PUSH AF and the like and
    // written by none of the arithmetic: the search ends once the others are.
    bool all = true;
    for (std::size_t k = 0; k < flags.size(); ++k) {
      if (r.test(flags[k]) && !written[k]) return false;
      if (w.test(flags[k])) written[k] = true;
      all = all && (written[k] || flags[k] == 42);
    }
    if (all) return true;
    if (f & iflag::JUMP) return false;
  }
  return true;
}

void test_bits_in_place(CgContext& cx, int section) {
  int blocks = 0;
  CgBlock* graph = numbered_graph(cx, section, is_bit_test, &blocks);
  if (!graph) return;
  PairLiveness a(cx, graph, blocks, reg::A);
  std::vector<CgInstr*> tests;
  for (CgBlock* b = graph; b; b = b->next)
    for (CgInstr* e = b->first; e && e != b->last; e = e->next) {
      if (!is_bit_test(e)) continue;
      CgInstr* jump = next_item(next_item(e));
      if (jump != b->last || !a.dead_after(jump, b)) continue;
      CgInstr* there = label_item(cx, section, label_target(jump));
      if (!there || !flags_set_again(cx, jump) || !flags_set_again(cx, there)) continue;
      tests.push_back(e);
    }
  free_flow_graph(graph);
  for (CgInstr* ld : tests) {
    CgInstr* test = next_item(ld);
    CgOperandImage bit{}, m = *opnd(ld, 1);
    bit.mode = am::IMMSCALAR;
    bit.type = cx.int8_type;
    bit.value = __builtin_ctz(uint32_t(opnd(test, 1)->value & 0xFF));
    if (!has_form_as(cx, test, ins::BIT, {&bit, &m})) continue;
    rewrite_instruction(cx, test, ins::BIT, {&bit, &m});
    delete_instruction(cx, ld, nullptr);
  }
}

// LD (IX+d), lo; LD (IX+d+1), hi with lo and hi the bytes of BC, DE or HL
// becomes LD (IX+d), pair where the byte at d+2 belongs to no object (the
// rest of a parameter's stack word, the byte above a 16-bit local): three
// bytes and some cycles fewer.
void store_pairs_whole(CgContext& cx, int section) {
  if (cx.framePadding.empty()) return;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is(e, ins::LD) || !is_indexed(opnd(e, 0), reg::IX) || !is_register_operand(opnd(e, 1))) continue;
    CgInstr* high = next_item(e);
    if (!is(high, ins::LD) || !is_indexed(opnd(high, 0), reg::IX) || !is_register_operand(opnd(high, 1))) continue;
    const int32_t d = opnd(e, 0)->value;
    if (opnd(high, 0)->value != d + 1 || !cx.frame_padding_at(d + 2)) continue;
    const PairBytes* pair = nullptr;
    for (const PairBytes& p : kPairBytes)
      if (p.low == reg_at(e, 1) && p.high == reg_at(high, 1)) pair = &p;
    if (!pair) continue;
    CgOperandImage slot = *opnd(e, 0), whole = fixed_register_operand(cx, pair->pair);
    if (!has_form_as(cx, e, ins::LD, {&slot, &whole})) continue;
    rewrite_instruction(cx, e, ins::LD, {&slot, &whole});
    delete_instruction(cx, high, nullptr);
  }
}

bool pair_bytes_dead_after(CgContext& cx, int section, CgInstr* e, int pair);
CgInstr* next_in_run(CgInstr* e);

// `clear` becomes LD HL, 0 and `store` LD place, HL: a padded word cleared
// whole. False, with nothing changed, where the machine has no such store.
bool zero_word_through_hl(CgContext& cx, CgInstr* clear, CgInstr* store, const CgOperandImage& place) {
  CgOperandImage hl = fixed_register_operand(cx, reg::HL), zero{}, at = place;
  zero.mode = am::IMMSCALAR;
  zero.type = cx.int24_type;
  if (!has_form_as(cx, store, ins::LD, {&at, &hl})) return false;
  rewrite_instruction(cx, clear, ins::LD, {&hl, &zero});
  rewrite_instruction(cx, store, ins::LD, {&at, &hl});
  return true;
}

// LD HL, sym; LD (HL), lo; INC HL; LD (HL), hi with lo and hi the bytes of
// BC or DE, where the byte above the 16-bit variable sym is its own pad,
// and HL read nowhere after: LD (sym), pair, four bytes fewer. The copy
// LD pair, HL before it (HL freed for the address) goes as well where the
// pair is read nowhere after: LD (sym), HL. Two zero bytes so stored are
// LD HL, 0; LD (sym), HL.
void store_words_whole(CgContext& cx, int section) {
  for (CgInstr *e = cx.sections[section].first, *following = nullptr; e; e = following) {
    following = e->next;
    if (!is(e, ins::LD) || !is_register(e, 0, reg::HL) || opnd(e, 1)->mode != am::SYMADDR) continue;
    const CgOperandImage* at = opnd(e, 1);
    if (at->value != 0 || !padded_word(cx, at->symbol)) continue;
    CgInstr* low = next_in_run(e);
    CgInstr* step = low ? next_in_run(low) : nullptr;
    CgInstr* high = step ? next_in_run(step) : nullptr;
    if (!is(low, ins::LD) || !is(step, ins::INC) || !is_register(step, 0, reg::HL) || !is(high, ins::LD)) continue;
    auto through_hl = [](CgInstr* x, bool zero) {
      return opnd(x, 0)->mode == am::REGIND && register_of(opnd(x, 0)) == reg::HL &&
             (zero ? is_zero(opnd(x, 1)) && !is_register_operand(opnd(x, 1)) : is_register_operand(opnd(x, 1)));
    };
    // Two zero bytes: HL := 0 takes the address's place, and is stored whole.
    if (through_hl(low, true) && through_hl(high, true)) {
      CgOperandImage place = *at;
      place.mode = am::ABSADDR;
      if (!pair_bytes_dead_after(cx, section, high, reg::HL) || !zero_word_through_hl(cx, e, high, place)) continue;
      delete_instruction(cx, step, nullptr);
      delete_instruction(cx, low, nullptr);
      continue;
    }
    if (!through_hl(low, false) || !through_hl(high, false)) continue;
    const PairBytes* pair = nullptr;
    for (const PairBytes& p : kPairBytes)
      if (p.pair != reg::HL && p.low == reg_at(low, 1) && p.high == reg_at(high, 1)) pair = &p;
    if (!pair || !pair_bytes_dead_after(cx, section, high, reg::HL)) continue;
    CgOperandImage place = *at, value = fixed_register_operand(cx, pair->pair);
    place.mode = am::ABSADDR;
    // The copy into the pair that freed HL goes where the pair dies here.
    CgInstr* copy = previous_item(e);
    const bool fromHl = is(copy, ins::LD) && both_registers(copy) && is_register(copy, 0, pair->pair) &&
                        is_register(copy, 1, reg::HL) && pair_bytes_dead_after(cx, section, high, pair->pair);
    if (fromHl) value = fixed_register_operand(cx, reg::HL);
    if (!has_form_as(cx, high, ins::LD, {&place, &value})) continue;
    rewrite_instruction(cx, high, ins::LD, {&place, &value});
    delete_instruction(cx, step, nullptr);
    delete_instruction(cx, low, nullptr);
    delete_instruction(cx, e, nullptr);
    if (fromHl) delete_instruction(cx, copy, nullptr);
  }
}

// Whether the pair's value after e is read nowhere before a whole write of
// it, looking only along the straight run of code from e: a label, a jump
// or the end of the list leaves the answer open (false), unless the pair
// never carries a value out of a run (`deadPastRun`).
bool pair_dead_in_run(CgContext& cx, CgInstr* e, const PairGroup& g, RegisterSet& read, RegisterSet& written,
                      bool deadPastRun = false, bool deadAtCalls = false) {
  for (CgInstr* j = e->next; j; j = j->next) {
    if (is_label(j)) return deadPastRun;
    if (!is_machine_instruction(j)) continue;
    const PairEvent v = pair_event(cx, j, g, read, written);
    if (v != PairEvent::None) return v == PairEvent::Written;
    if (j->kind != CgInstr::Instruction) return false;
    // A function may change any register that is not its argument: what the
    // pair held before the call is not read after it (`deadAtCalls`, for a
    // register the call save pass does not keep).
    if (deadAtCalls && (instruction_flags(j) & iflag::CALL) && runtime_routine_of_call(cx, j) < 0) return true;
    const uint32_t f = instruction_flags(j);
    if (f & iflag::JUMP) return deadPastRun;
    if (f & iflag::RETURN) return condition_of(j) < 0 || deadPastRun;
  }
  return deadPastRun;
}

// Whether every read of the pair in the section follows a whole write of it
// in the same straight run (no value of it crosses a label, a jump or a
// call): the pair is then dead wherever a run ends.
bool pair_kept_within_runs(CgContext& cx, int section, int pair) {
  const PairGroup g = pair_group(cx, pair);
  RegisterSet read(machine(cx).setBytes), written(machine(cx).setBytes);
  bool defined = false;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (is_label(e)) defined = false;
    if (!is_machine_instruction(e)) continue;
    const PairEvent v = pair_event(cx, e, g, read, written);
    if (v == PairEvent::Read && !defined) return false;
    if (v == PairEvent::Written) defined = true;
    if (e->kind != CgInstr::Instruction || (instruction_flags(e) & (iflag::CALL | iflag::JUMP | iflag::RETURN)))
      defined = false;
  }
  return true;
}

// Whether e, met between a store to the frame bytes [d, d+3) and a load of
// them, leaves those bytes as they are: it stores nowhere, only to other
// bytes of the frame or below the stack pointer, or through a pointer in a
// function that takes no address in its frame.
bool keeps_frame_bytes(CgContext& cx, CgInstr* e, int32_t d, uint32_t access, bool frameAddressed) {
  if (!stores_to_memory(cx, e, access)) return true;
  const int id = instruction_id(e);
  if (id == ins::PUSH || id == ins::PEA) return true;
  CgInstr* x = instruction_of(e);
  bool placed = false;
  for (int k = 0; k < x->operandCount && k < 3; ++k) {
    const CgOperandImage* o = x->operands[k];
    if (!o || o->mode != am::INDEXED || !o->reg || register_of(o) != reg::IX) continue;
    if (o->value < d + 3 && d < o->value + 3) return false;
    placed = true;
  }
  return placed || !frameAddressed;
}

// The next machine instruction after e, or null at a label.
CgInstr* next_in_run(CgInstr* e) {
  CgInstr* x = next_item(e);
  return is_label(x) ? nullptr : x;
}

// LD C, x; LD B, 0; LD HL, BC (a byte widened to 16 bits in BC and moved:
// a char returned as a short) with BC read nowhere after: LD L, x; LD H, 0,
// two bytes and some four cycles fewer. The same through DE.
bool is_widened_byte_copy(CgInstr* e) {
  if (!is(e, ins::LD) || !both_registers(e) || !is_register(e, 0, reg::HL)) return false;
  const int from = reg_at(e, 1);
  if (from != reg::BC && from != reg::DE) return false;
  const PairBytes* bytes = pair_bytes(from);
  CgInstr* zero = previous_item(e);
  CgInstr* low = previous_item(zero);
  return is(zero, ins::LD) && is_register(zero, 0, bytes->high) && is_zero(opnd(zero, 1)) && is(low, ins::LD) &&
         is_register(low, 0, bytes->low);
}

// What an instruction met on a walk says of the value followed.
enum class Way { On, Dead, Live };

// Walks every way on from j, plain jumps followed and conditional ones
// both ways, for as long as `step` answers On; true when every way ends
// Dead. `state` goes down each way by value. A label reached again with the
// same state adds nothing (a loop's way back): what lies past it is walked,
// or being walked, on the way that reached it first. Inline assembly, a
// computed jump, the end of the code or a long way leave the answer open
// (false).
// The labels of a section by symbol, for walks that look many up.
struct LabelIndex {
  std::vector<std::pair<const IrSymbol*, CgInstr*>> labels;
  LabelIndex(CgContext& cx, int section) {
    for (CgInstr* e = cx.sections[section].first; e; e = e->next)
      if (is_label(e)) labels.emplace_back(e->extra.label, e);
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  CgInstr* find(const IrSymbol* label) const {
    auto at = std::lower_bound(labels.begin(), labels.end(), label,
                               [](const auto& entry, const IrSymbol* l) { return entry.first < l; });
    return at != labels.end() && at->first == label ? at->second : nullptr;
  }
};

template <class State, class Step>
bool every_way(CgContext& cx, int section, CgInstr* j, State state, const Step& step, int& budget,
               std::vector<std::pair<CgInstr*, State>>* seen = nullptr, const LabelIndex* index = nullptr) {
  std::vector<std::pair<CgInstr*, State>> own;
  if (!seen) seen = &own;
  for (; j; j = j->next) {
    if (is_inline_asm(j) || --budget < 0) return false;
    if (!is_machine_instruction(j)) continue;
    const Way way = step(j, state);
    if (way != Way::On) return way == Way::Dead;
    const uint32_t f = instruction_flags(j);
    if (!(f & iflag::JUMP) || (f & iflag::RETURN)) continue;
    const IrSymbol* t = label_target(j);
    CgInstr* target = !t ? nullptr : index ? index->find(t) : label_item(cx, section, t);
    if (!target) return false;
    const bool again = std::find(seen->begin(), seen->end(), std::pair<CgInstr*, State>{target, state}) != seen->end();
    if (!again) seen->push_back({target, state});
    if (condition_of(j) < 0 && !is(j, ins::DJNZ)) {
      if (again) return true;
      j = target;
      continue;
    }
    if (!again && !every_way(cx, section, target, state, step, budget, seen, index)) return false;
  }
  return false;
}

// Whether neither byte of the pair is read from j on before it is written,
// on every way: along plain and conditional jumps (both ways), to a return
// or a call of a function (which reads no register of ours without fast
// calls, and keeps none). A return reads the registers the function's value
// goes back in (the machine's RET names none), so a pair holding a byte of
// the value is live there. A run-time routine's call, a computed jump, the
// end of the code or a long way leaves the answer open (false).
bool pair_dead_along(CgContext& cx, int section, CgInstr* j, const PairGroup& g, int high, int low, bool highWritten,
                     bool lowWritten, int& budget) {
  struct Written {
    bool high, low;
    bool operator==(const Written&) const = default;
  };
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  const bool returned = returns_value_in(cx, g);
  auto step = [&](CgInstr* e, Written& written) {
    const uint32_t f = instruction_flags(e);
    if (f & iflag::CALL) {
      if (condition_of(e) >= 0) return Way::Live;
      // A run-time routine reads and writes what its contract says.
      if (const int k = listed_routine_of_call(cx, e); k >= 0) {
        const auto& sets = routine_sets(cx, k);
        for (int n : {g.pair, high, low})
          if (bitset_test(sets.reads, n)) return Way::Live;
        return bitset_test(sets.writes, g.pair) ? Way::Dead : Way::On;
      }
      return call_reads_any(cx, e, g.own) ? Way::Live : Way::Dead;
    }
    r.zero();
    w.zero();
    register_sets(cx, e, &r, &w, nullptr);
    if (!r.disjoint(g.own) &&
        ((r.test(high) && !written.high) || (r.test(low) && !written.low) || (!r.test(high) && !r.test(low))))
      return Way::Live;
    // A byte's write marks its pair as well: each byte counts only its own.
    written.high = written.high || w.test(high);
    written.low = written.low || w.test(low);
    if (written.high && written.low) return Way::Dead;
    if ((f & iflag::RETURN) && returned) return Way::Live;
    if ((f & iflag::RETURN) && condition_of(e) < 0) return f & iflag::JUMP ? Way::Live : Way::Dead;
    return Way::On;
  };
  return every_way(cx, section, j, Written{highWritten, lowWritten}, step, budget);
}

// Whether A's value is read nowhere from j on before it is written, on
// every way: a call of a function reads no register of ours without fast
// calls; a run-time routine's call may read it, and so may a return of a
// function whose result is in A (or a conditional one, or a jump out).
// A loop that asks this of many instructions passes `index`, made at its
// first question, so that each jump's label is not looked for through the
// whole section.
bool a_dead_along(CgContext& cx, int section, CgInstr* j, std::optional<LabelIndex>* index = nullptr) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  const PairGroup a = pair_group(cx, reg::A);
  const bool returned = returns_value_in(cx, a);
  auto step = [&](CgInstr* e, bool&) {
    const uint32_t f = instruction_flags(e);
    if (f & iflag::CALL)
      return condition_of(e) < 0 && !call_reads_any(cx, e, a.own) && listed_routine_of_call(cx, e) < 0 ? Way::Dead
                                                                                                       : Way::Live;
    if (f & iflag::RETURN)
      return !returned && is(e, ins::RET) && condition_of(e) < 0 && !(f & iflag::JUMP) && !is_inline_asm(e) ? Way::Dead
                                                                                                            : Way::Live;
    // XOR A,A, SUB A,A and SBC A,A make A whatever it held.
    if ((is(e, ins::XOR) || is(e, ins::SUB) || is(e, ins::SBC)) && instruction_of(e)->operandCount == 2 &&
        is_register(e, 0, reg::A) && is_register(e, 1, reg::A))
      return Way::Dead;
    r.zero();
    w.zero();
    register_sets(cx, e, &r, &w, nullptr);
    if (r.test(reg::A) || r.test(reg::AF)) return Way::Live;
    return w.test(reg::A) ? Way::Dead : Way::On;
  };
  int budget = 96;
  if (index && !*index) index->emplace(cx, section);
  return every_way<bool>(cx, section, j, false, step, budget, nullptr, index ? &**index : nullptr);
}

// CALL __ladd adds A:BC to E:HL and keeps A and BC. Where A is read
// nowhere after, ADD HL,BC; ADC A,E; LD E,A is the routine's sum with its
// flags (the high bytes' addition the same with its operands swapped), in
// three bytes for the call's four and a few cycles for some twenty-five.
void add_longs_in_place(CgContext& cx, int section) {
  if (cx.sw.noOpt || cx.sw.debug) return;
  std::optional<LabelIndex> index;  // the rewrites below add and remove no label
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is(e, ins::CALL) || is_inline_asm(e) || condition_of(e) >= 0) continue;
    const IrSymbol* callee = call_target(e);
    if (!callee || !callee->name || std::string_view(callee->name) != "__ladd") continue;
    if (!a_dead_along(cx, section, e->next, &index)) continue;
    const CgOperandImage hl = fixed_register_operand(cx, reg::HL), bc = fixed_register_operand(cx, reg::BC),
                         a = fixed_register_operand(cx, reg::A), de = fixed_register_operand(cx, reg::E);
    instruction_of(e)->callRecord = nullptr;
    CgInstr* high = insert_copy_after(cx, e);
    CgInstr* back = insert_copy_after(cx, high);
    rewrite_instruction(cx, e, ins::ADD, {&hl, &bc});
    rewrite_instruction(cx, high, ins::ADC, {&a, &de});
    rewrite_instruction(cx, back, ins::LD, {&de, &a});
    e = back;
  }
}

// Whether e is LD BC,HL and the carry before it is the sign of HL's 24
// bits: the value was widened in HL by SEXT HL or SBC HL,HL (HL all the
// carry) and only its low bytes were loaded since, which keep the flags
// and the upper byte.
bool sign_in_carry_at_copy(CgInstr* e) {
  for (CgInstr* j = previous_item(e); j && !is_inline_asm(j); j = previous_item(j)) {
    if (is(j, ins::SEXT) || (is(j, ins::SBC) && is_register(j, 0, reg::HL) && is_register(j, 1, reg::HL))) return true;
    if (!is(j, ins::LD) || !both_registers(j) || !(is_register(j, 0, reg::H) || is_register(j, 0, reg::L)))
      return false;
  }
  return false;
}

// CALL __itol gives A the sign of BC's 24 bits (the byte above them when
// widened to 32) and keeps HL. Where HL's bytes are read nowhere after,
// LD HL,BC; ADD HL,HL; SBC A,A is the routine's body without its saving
// of HL: the same A and flags in the call's four bytes, for some ten
// cycles instead of twenty-five. After LD BC,HL the first copy goes; and
// when the carry is already the sign there (a 16-bit value just widened in
// HL), SBC A,A alone does, keeping HL whatever follows. Where neither A nor
// the flags are read after (a count widened to 32 bits for a shift that
// reads its low byte), the call goes.
bool flags_dead_along(CgContext& cx, int section, CgInstr* e);

void sign_bytes_in_place(CgContext& cx, int section) {
  if (cx.sw.noOpt || cx.sw.debug) return;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is(e, ins::CALL) || is_inline_asm(e) || condition_of(e) >= 0) continue;
    const IrSymbol* callee = call_target(e);
    if (!callee || !callee->name || std::string_view(callee->name) != "__itol") continue;
    CgInstr* before = previous_item(e);
    const bool copied = is(before, ins::LD) && !is_inline_asm(before) && both_registers(before) &&
                        is_register(before, 0, reg::BC) && is_register(before, 1, reg::HL);
    // A sign read nowhere: the call has nothing to give.
    if (a_dead_along(cx, section, e->next) && flags_dead_along(cx, section, e)) {
      CgInstr* at = e->prev;
      delete_instruction(cx, e, nullptr);
      e = at ? at : cx.sections[section].first;
      continue;
    }
    const CgOperandImage hl = fixed_register_operand(cx, reg::HL), hl2 = hl, bc = fixed_register_operand(cx, reg::BC),
                         a = fixed_register_operand(cx, reg::A), a2 = a;
    if (copied && sign_in_carry_at_copy(before)) {
      instruction_of(e)->callRecord = nullptr;
      rewrite_instruction(cx, e, ins::SBC, {&a, &a2});
      continue;
    }
    if (!pair_bytes_dead_after(cx, section, e, reg::HL)) continue;
    instruction_of(e)->callRecord = nullptr;
    CgInstr* sign = insert_copy_after(cx, e);
    if (copied) {
      rewrite_instruction(cx, e, ins::ADD, {&hl, &hl2});
    } else {
      CgInstr* twice = insert_copy_after(cx, e);
      rewrite_instruction(cx, e, ins::LD, {&hl, &bc});
      rewrite_instruction(cx, twice, ins::ADD, {&hl, &hl2});
    }
    rewrite_instruction(cx, sign, ins::SBC, {&a, &a2});
    for (int n : {int(reg::HL), int(reg::H), int(reg::L)}) bitset_set(cx.used_registers, n);
    e = sign;
  }
}

// LD x,y and, further on in the same straight run with neither byte
// register written between, LD y,x: the second copy finds the value already
// there (the high byte of a sum made in place, then stored through A) and
// goes, a byte and a cycle less; the same for pairs (LD BC,HL; LD HL,BC),
// two bytes and eight cycles. A copy changes no flag.
void copies_back(CgContext& cx, int section) {
  if (cx.sw.noOpt || cx.sw.debug) return;
  constexpr int kLookAhead = 8;
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes), held(machine(cx).setBytes);
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is(e, ins::LD) || is_inline_asm(e) || !both_registers(e)) continue;
    const int x = reg_at(e, 0), y = reg_at(e, 1);
    auto byte = [](int n) { return n == reg::A || (n >= reg::B && n <= reg::L); };
    if (x == y || !((byte(x) && byte(y)) || (is_byte_pair(x) && is_byte_pair(y)))) continue;
    held.zero();
    mark_register_set(cx, &held, &cx.registers[x], true);
    mark_register_set(cx, &held, &cx.registers[y], true);
    CgInstr* j = next_item(e);
    for (int k = 0; j && k < kLookAhead; ++k, j = next_item(j)) {
      if (is_label(j) || j->kind != CgInstr::Instruction || is_inline_asm(j)) break;
      if (is(j, ins::LD) && both_registers(j) && reg_at(j, 0) == y && reg_at(j, 1) == x) {
        delete_instruction(cx, j, nullptr);
        break;
      }
      if (instruction_flags(j) & (iflag::JUMP | iflag::CONDITIONAL_JUMP | iflag::CALL | iflag::RETURN)) break;
      r.zero();
      w.zero();
      register_sets(cx, j, &r, &w, nullptr);
      if (!w.disjoint(held)) break;
    }
  }
}

// XOR A, A; LD (sym), A; LD (sym+1), A with sym a padded 16-bit variable,
// A and HL read nowhere after (a function's call reads neither without fast
// calls): LD HL, 0; LD (sym), HL (which the finishing
// pass makes OR A, A; SBC HL, HL where the flags are free), two bytes fewer.
void store_zero_words_whole(CgContext& cx, int section) {
  for (CgInstr *e = cx.sections[section].first, *following = nullptr; e; e = following) {
    following = e->next;
    if (!is(e, ins::XOR) && !is(e, ins::CLRA)) continue;
    if (is(e, ins::XOR) && !(is_register(e, 0, reg::A) && is_register(e, 1, reg::A))) continue;
    CgInstr* low = next_in_run(e);
    CgInstr* high = low ? next_in_run(low) : nullptr;
    if (!is(low, ins::LD) || !is(high, ins::LD) || !is_register(low, 1, reg::A) || !is_register(high, 1, reg::A))
      continue;
    const CgOperandImage *a = opnd(low, 0), *b = opnd(high, 0);
    if (a->mode != am::ABSADDR || b->mode != am::ABSADDR || a->symbol != b->symbol || a->value != 0 || b->value != 1 ||
        !padded_word(cx, a->symbol))
      continue;
    if (!a_dead_along(cx, section, high->next) || !pair_bytes_dead_after(cx, section, high, reg::HL)) continue;
    if (!zero_word_through_hl(cx, e, high, *a)) continue;
    delete_instruction(cx, low, nullptr);
  }
}

// Whether no flag's value after e is read on any way on before it is
// written again: along its straight run (as flags_dead_after answers), else
// on every way, where a conditional jump, call or return reads its flag; a
// call of a function reads none, a run-time routine's those its contract
// names.
bool flags_dead_along(CgContext& cx, int section, CgInstr* e) {
  if (flags_dead_after(cx, e)) return true;
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  auto step = [&](CgInstr* j, bool&) {
    const uint32_t f = instruction_flags(j);
    if (condition_of(j) >= 0) return Way::Live;
    if (f & iflag::CALL) {
      const int k = listed_routine_of_call(cx, j);
      if (k < 0) return Way::Dead;
      // A run-time routine reads the flags its contract names; one that
      // changes them all ends the way.
      const CgOptimizer::RoutineSets& sets = routine_sets(cx, k);
      bool all = true;
      for (int n : kFlagRegisters) {
        if (bitset_test(sets.reads, n)) return Way::Live;
        all = all && bitset_test(sets.writes, n);
      }
      return all ? Way::Dead : Way::On;
    }
    if (f & iflag::RETURN) return Way::Dead;
    if (f & iflag::JUMP) return Way::On;  // a plain jump or DJNZ reads no flag
    r.zero();
    w.zero();
    register_sets(cx, j, &r, &w, nullptr);
    for (int n : kFlagRegisters)
      if (r.test(n)) return Way::Live;
    return sets_compare_flags(w) ? Way::Dead : Way::On;
  };
  int budget = 96;
  return every_way(cx, section, e->next, false, step, budget);
}

// BC, DE or HL.
bool pair_bytes_dead_after(CgContext& cx, int section, CgInstr* e, int pair) {
  const PairBytes* bytes = pair_bytes(pair);
  int budget = 96;
  return pair_dead_along(cx, section, e->next, pair_group(cx, pair), bytes->high, bytes->low, false, false, budget);
}

void widen_byte_into_hl(CgContext& cx, int section) {
  CgOperandImage h = fixed_register_operand(cx, reg::H), l = fixed_register_operand(cx, reg::L);
  for (CgInstr *e = cx.sections[section].first, *following = nullptr; e; e = following) {
    following = e->next;
    if (!is_widened_byte_copy(e) || !pair_bytes_dead_after(cx, section, e, reg_at(e, 1))) continue;
    CgInstr* zero = previous_item(e);
    CgInstr* low = previous_item(zero);
    CgOperandImage x = *opnd(low, 1), nothing = *opnd(zero, 1);
    // A byte already in L stays there (the CPU has no LD L,L).
    const bool inL = is_register(low, 1, reg::L);
    if (!inL && !has_form_as(cx, low, ins::LD, {&l, &x})) continue;
    if (inL) {
      delete_instruction(cx, low, nullptr);
    } else {
      rewrite_instruction(cx, low, ins::LD, {&l, &x});
    }
    rewrite_instruction(cx, zero, ins::LD, {&h, &nothing});
    delete_instruction(cx, e, nullptr);
  }
}

// Whether IY's value after an instruction is read nowhere on, along its
// straight run and past the run's end where no value of IY in the section
// crosses a run (asked once, at the first question).
class IyDeadness {
 public:
  IyDeadness(CgContext& cx, int section)
      : cx_(cx), section_(section), iy_(pair_group(cx, reg::IY)), r_(machine(cx).setBytes), w_(machine(cx).setBytes) {}
  bool after(CgInstr* e) {
    if (withinRuns_ < 0) withinRuns_ = pair_kept_within_runs(cx_, section_, reg::IY) ? 1 : 0;
    return pair_dead_in_run(cx_, e, iy_, r_, w_, withinRuns_ != 0);
  }

 private:
  CgContext& cx_;
  int section_;
  PairGroup iy_;
  RegisterSet r_, w_;
  int withinRuns_ = -1;
};

// LD P, sym+d or LEA P, IX|IY+d with P HL or IY, and the next instruction
// loading or storing a register (or storing a constant) through P (at (HL)
// after INC HL or DEC HL at most three times, or at (IY+e)), with P
// read nowhere after (or loaded itself): the instruction addresses sym+d(+e)
// or (IX|IY+d(+e)) itself. A word of a long read as ((uint16_t *)&x)[1]
// costs three to five bytes rather than six or seven.
void access_without_pointer(CgContext& cx, int section) {
  IyDeadness iyDead(cx, section);
  for (CgInstr *e = cx.sections[section].first, *following = nullptr; e; e = following) {
    following = e->next;
    const int p = reg_at(e, 0);
    if ((p != reg::HL && p != reg::IY) || !(is(e, ins::LD) || is(e, ins::LEA))) continue;
    const CgOperandImage* a = opnd(e, 1);
    CgOperandImage place = *a;
    if (is(e, ins::LD) && a->mode == am::SYMADDR && a->symbol) {
      place.mode = am::ABSADDR;
    } else if (is(e, ins::LEA) && (is_reg_plus(a, reg::IX) || (is_reg_plus(a, reg::IY) && p == reg::HL))) {
      place.mode = am::INDEXED;
    } else {
      continue;
    }
    CgInstr* use = next_in_run(e);
    // INC HL and DEC HL between (the next byte of an array) move the place.
    int32_t offset = 0;
    std::vector<CgInstr*> steps;
    while (p == reg::HL && (is(use, ins::INC) || is(use, ins::DEC)) && is_register(use, 0, reg::HL) &&
           steps.size() < 3) {
      offset += is(use, ins::INC) ? 1 : -1;
      steps.push_back(use);
      use = next_in_run(use);
    }
    if (!is(use, ins::LD) || use->operandCount != 2) continue;
    int k = -1;
    for (int i = 0; i < 2; ++i) {
      const CgOperandImage* o = opnd(use, i);
      if (p == reg::HL && o->mode == am::REGIND && register_of(o) == reg::HL) k = i;
      if (p == reg::IY && (o->mode == am::REGIND || o->mode == am::INDEXED) && o->reg && register_of(o) == reg::IY) {
        k = i;
        offset = o->mode == am::INDEXED ? o->value : 0;
      }
    }
    if (k < 0 || !(is_register_operand(opnd(use, 1 - k)) || (k == 0 && is_number(opnd(use, 1))))) continue;
    place.value += offset;
    if (place.mode == am::INDEXED && !in_range(place.value)) continue;
    const int other = reg_at(use, 1 - k);
    const PairBytes* own = p == reg::HL ? pair_bytes(reg::HL) : nullptr;
    // A store of the pointer's own register would store the address.
    if (k == 0 && (other == p || (own && (other == own->high || other == own->low)))) continue;
    if (p == reg::HL && !(k == 1 && other == reg::HL) && !pair_bytes_dead_after(cx, section, use, reg::HL)) continue;
    if (p == reg::IY && !(k == 1 && other == reg::IY) && !iyDead.after(use)) continue;
    CgOperandImage value = *opnd(use, 1 - k);
    const bool fits =
        k == 1 ? has_form_as(cx, use, ins::LD, {&value, &place}) : has_form_as(cx, use, ins::LD, {&place, &value});
    if (!fits) continue;
    if (k == 1) reshape_instruction(cx, use, ins::LD, {&value, &place});
    else reshape_instruction(cx, use, ins::LD, {&place, &value});
    rebuild_instruction(cx, use, 1);
    for (CgInstr* step : steps) delete_instruction(cx, step, nullptr);
    delete_instruction(cx, e, nullptr);
  }
}

// Whether from j on, on every way, the pair is read only through its low
// byte until an instruction writes it whole. A call, a return (which may
// hand the pair back), a computed jump or a long way leaves it open.
bool only_low_byte_read(CgContext& cx, int section, CgInstr* j, const PairGroup& g, const PairBytes& bytes,
                        int& budget) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  auto step = [&](CgInstr* e, bool&) {
    if (instruction_flags(e) & (iflag::CALL | iflag::RETURN)) return Way::Live;
    r.zero();
    w.zero();
    register_sets(cx, e, &r, &w, nullptr);
    // A read of the pair that names neither byte reads it whole.
    if (!r.disjoint(g.own) && (r.test(bytes.high) || !r.test(bytes.low))) return Way::Live;
    return writes_whole(cx, w, g.pair) ? Way::Dead : Way::On;
  };
  return every_way(cx, section, j, false, step, budget);
}

// LD rr, n (BC, DE or HL) of which only the low byte is read before the
// pair is written again, on every way on (a constant byte made in a pair,
// the value of c ? 29 : 0 XORed into a byte): LD r, n's low byte, two
// bytes and a cycle fewer. The upper bytes can only be read through the
// whole pair, which the walk counts as a read of its high byte.
void load_constant_bytes(CgContext& cx, int section) {
  for (CgInstr *e = cx.sections[section].first, *following = nullptr; e; e = following) {
    following = e->next;
    if (!(is(e, ins::LD) || is(e, ins::LD_LIS)) || !is_number(opnd(e, 1))) continue;
    const int rr = reg_at(e, 0);
    if (rr != reg::BC && rr != reg::DE && rr != reg::HL) continue;
    const PairBytes* bytes = pair_bytes(rr);
    int budget = 96;
    if (!only_low_byte_read(cx, section, e->next, pair_group(cx, rr), *bytes, budget)) continue;
    CgOperandImage low = fixed_register_operand(cx, bytes->low), value = *opnd(e, 1);
    value.value &= 0xFF;
    if (!has_form_as(cx, e, ins::LD, {&low, &value})) continue;
    rewrite_instruction(cx, e, ins::LD, {&low, &value});
  }
}

// LD ss, rr; PUSH ss with ss read nowhere after: PUSH rr (the copy goes
// through the stack itself, two bytes and eight cycles).
void push_copied_pairs(CgContext& cx, int section) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  auto pushable = [](int n) { return n == reg::BC || n == reg::DE || n == reg::HL || n == reg::IY; };
  for (CgInstr *e = cx.sections[section].first, *following = nullptr; e; e = following) {
    following = e->next;
    if (!is(e, ins::LD) || !both_registers(e) || !pushable(reg_at(e, 0)) || !pushable(reg_at(e, 1))) continue;
    CgInstr* push = next_in_run(e);
    if (!is(push, ins::PUSH) || !is_register(push, 0, reg_at(e, 0))) continue;
    CgOperandImage from = fixed_register_operand(cx, reg_at(e, 1));
    if (!has_form_as(cx, push, ins::PUSH, {&from}) ||
        !pair_dead_in_run(cx, push, pair_group(cx, reg_at(e, 0)), r, w, false, true))
      continue;
    rewrite_instruction(cx, push, ins::PUSH, {&from});
    delete_instruction(cx, e, nullptr);
  }
}

// LD IY, m; LEA rr, IY+k with IY read nowhere after and k within two of
// zero (a count or a pointer stepped by one, the loop's n--): LD rr, m and
// k increments or decrements, two bytes and some cycles fewer. Neither
// form touches the flags.
void step_without_iy(CgContext& cx, int section) {
  IyDeadness iyDead(cx, section);
  for (CgInstr *e = cx.sections[section].first, *following = nullptr; e; e = following) {
    following = e->next;
    if (!is(e, ins::LD) || !is_register(e, 0, reg::IY) || !is_memory_operand(opnd(e, 1))) continue;
    CgInstr* lea = next_in_run(e);
    if (!is(lea, ins::LEA) || !is_reg_plus(opnd(lea, 1), reg::IY)) continue;
    const int rr = reg_at(lea, 0), k = int(opnd(lea, 1)->value);
    if ((rr != reg::HL && rr != reg::BC && rr != reg::DE) || k < -2 || k > 2) continue;
    CgOperandImage to = fixed_register_operand(cx, rr), from = *opnd(e, 1);
    if (!has_form_as(cx, e, ins::LD, {&to, &from})) continue;
    if (!iyDead.after(lea)) continue;
    rewrite_instruction(cx, e, ins::LD, {&to, &from});
    // The LEA becomes the first step, or goes; the other step follows it.
    if (k == 0) {
      delete_instruction(cx, lea, nullptr);
      continue;
    }
    CgOperandImage pair = to;
    rewrite_instruction(cx, lea, k > 0 ? ins::INC : ins::DEC, {&pair});
    if (k == 2 || k == -2) {
      CgInstr* again = insert_copy_after(cx, lea);
      CgOperandImage same = to;
      rewrite_instruction(cx, again, k > 0 ? ins::INC : ins::DEC, {&same});
    }
    following = lea->next;
  }
}

bool byte_register(int n) { return n >= reg::B && n <= reg::L; }

// LD IY, HL; LEA HL, IY+k; LD A, L with HL and IY read nowhere after and
// the flags free: only the low byte of the sum is wanted (a byte computed
// from a wider value plus a constant), so LD A, L; ADD A, k (INC A or
// DEC A for one), three or four bytes fewer.
void add_to_low_byte(CgContext& cx, int section) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  const PairGroup hl = pair_group(cx, reg::HL);
  IyDeadness iyDead(cx, section);
  for (CgInstr *e = cx.sections[section].first, *following = nullptr; e; e = following) {
    following = e->next;
    if (!is(e, ins::LD) || !is_register(e, 0, reg::IY) || !is_register(e, 1, reg::HL)) continue;
    CgInstr* lea = next_in_run(e);
    if (!is(lea, ins::LEA) || !is_register(lea, 0, reg::HL) || !is_reg_plus(opnd(lea, 1), reg::IY) ||
        opnd(lea, 1)->symbol)
      continue;
    CgInstr* take = next_in_run(lea);
    if (!is(take, ins::LD) || !is_register(take, 0, reg::A) || !is_register(take, 1, reg::L)) continue;
    if (!flags_free_after(cx, take) || !pair_dead_in_run(cx, take, hl, r, w)) continue;
    if (!iyDead.after(take)) continue;
    CgOperandImage a = a_register(cx), l = fixed_register_operand(cx, reg::L), k{};
    k.mode = am::IMMSCALAR;
    k.type = cx.int8_type;
    k.value = int32_t(opnd(lea, 1)->value & 0xFF);
    if (!has_form_as(cx, lea, ins::ADD, {&a, &k})) continue;
    // HL built from a byte pair just before (LD HL,0; LD H,x; LD L,y, a
    // 16-bit value zero-extended) is read for its low byte alone: y.
    CgInstr* low = previous_item(e);
    CgInstr* high =
        is(low, ins::LD) && is_register(low, 0, reg::L) && byte_register(reg_at(low, 1)) ? previous_item(low) : nullptr;
    CgInstr* zero = is(high, ins::LD) && is_register(high, 0, reg::H) && byte_register(reg_at(high, 1))
                        ? previous_item(high)
                        : nullptr;
    if ((is(zero, ins::LD) || is(zero, ins::LD_LIS)) && is_register(zero, 0, reg::HL) && is_zero(opnd(zero, 1)) &&
        reg_at(low, 1) != reg::H && reg_at(low, 1) != reg::L) {
      l = fixed_register_operand(cx, reg_at(low, 1));
      delete_instruction(cx, zero, nullptr);
      delete_instruction(cx, high, nullptr);
      delete_instruction(cx, low, nullptr);
    }
    rewrite_instruction(cx, e, ins::LD, {&a, &l});
    delete_instruction(cx, take, nullptr);
    if (k.value == 0) {
      following = lea->next;
      delete_instruction(cx, lea, nullptr);
      continue;
    }
    CgOperandImage a2 = a_register(cx);
    if (k.value == 1 || k.value == 0xFF) reshape_instruction(cx, lea, k.value == 1 ? ins::INC : ins::DEC, {&a2});
    else reshape_instruction(cx, lea, ins::ADD, {&a2, &k});
    rebuild_instruction(cx, lea, 1);
    following = lea->next;
  }
}

// Whether byte register z's value after e is read nowhere: further on in
// the same run, z is written before anything reads it or the pair it is a
// byte of.
bool byte_dead_in_run(CgContext& cx, CgInstr* e, int z) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  for (CgInstr* j = e->next; j; j = j->next) {
    if (is_label(j)) return false;
    if (!is_machine_instruction(j)) continue;
    if (j->kind != CgInstr::Instruction || is_inline_asm(j)) return false;
    r.zero();
    w.zero();
    register_sets(cx, j, &r, &w, nullptr);
    if (r.test(z)) return false;
    for (const CgRelation* rel = cx.registers[size_t(z)].relations; rel; rel = rel->next)
      if (rel->kind == PARENT && rel->target && r.test(register_number(rel->target))) return false;
    if (w.test(z)) return true;
    if (instruction_flags(j) & (iflag::CALL | iflag::RETURN | iflag::JUMP)) return false;
  }
  return false;
}

// Whether w writes the pair byte register z belongs to as more than
// another of its bytes alone (SRL L writes HL through L and leaves H).
bool writes_pair_of(CgContext& cx, const RegisterSet& w, int z) {
  for (const CgRelation* rel = cx.registers[size_t(z)].relations; rel; rel = rel->next) {
    if (rel->kind != PARENT || !rel->target || !w.test(register_number(rel->target))) continue;
    bool sibling = false;
    for (const CgRelation* son = rel->target->relations; son && !sibling; son = son->next)
      sibling =
          son->kind == SON && son->target && register_number(son->target) != z && w.test(register_number(son->target));
    if (!sibling) return true;
  }
  return false;
}

// LD z, 0 and further on in the same run LD A, x; OR|XOR A, z; LD x, A
// with z still 0 (the high byte of a zero-extended byte in a 16-bit OR):
// x keeps its value, so where A and the flags are read nowhere after, the
// three go. LD A, z; OR|XOR A, y; LD z, A with z still 0 is LD z, y.
void drop_logic_with_zero(CgContext& cx, int section) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  const PairGroup aGroup = pair_group(cx, reg::A);
  for (CgInstr *e = cx.sections[section].first, *following = nullptr; e; e = following) {
    following = e->next;
    if (!is(e, ins::LD) || !byte_register(reg_at(e, 0)) || !is_zero(opnd(e, 1))) continue;
    const int z = reg_at(e, 0);
    bool dropped = false, replaced = false;
    for (CgInstr *j = e->next, *next = nullptr; j; j = next) {
      next = j->next;
      if (is_label(j)) break;
      if (!is_machine_instruction(j)) continue;
      if (j->kind != CgInstr::Instruction || is_inline_asm(j)) break;
      if (instruction_flags(j) & (iflag::CALL | iflag::RETURN | iflag::JUMP)) break;
      // LD A, x; OR|XOR A, y; LD x, A with A and the flags read nowhere after.
      CgInstr* logic =
          is(j, ins::LD) && is_register(j, 0, reg::A) && byte_register(reg_at(j, 1)) ? next_in_run(j) : nullptr;
      CgInstr* back = logic ? next_in_run(logic) : nullptr;
      const int x = reg_at(j, 1), y = logic ? reg_at(logic, 1) : -1;
      const bool shaped = back && (is(logic, ins::OR) || is(logic, ins::XOR)) &&
                          (opnd(logic, 0)->mode == 0 || is_register(logic, 0, reg::A)) && is(back, ins::LD) &&
                          is_register(back, 0, x) && is_register(back, 1, reg::A) && flags_dead_after(cx, back) &&
                          pair_dead_in_run(cx, back, aGroup, r, w, false, true);
      if (shaped && y == z && x != z) {
        next = back->next;
        delete_instruction(cx, j, nullptr);
        delete_instruction(cx, logic, nullptr);
        delete_instruction(cx, back, nullptr);
        dropped = true;
        continue;
      }
      // The zero itself or'ed with y (the high byte of a zero-extended
      // byte or'ed with a 16-bit value): z becomes y, LD z, y.
      if (shaped && x == z && byte_register(y) && y != z) {
        CgOperandImage to = fixed_register_operand(cx, z), from = fixed_register_operand(cx, y);
        if (!has_form_as(cx, back, ins::LD, {&to, &from})) break;
        rewrite_instruction(cx, back, ins::LD, {&to, &from});
        delete_instruction(cx, j, nullptr);
        delete_instruction(cx, logic, nullptr);
        replaced = true;
        break;
      }
      r.zero();
      w.zero();
      register_sets(cx, j, &r, &w, nullptr);
      if (w.test(z) || writes_pair_of(cx, w, z)) break;
    }
    // The zero may have been wanted only there.
    following = e->next;
    if ((replaced && byte_dead_in_run(cx, e, z)) ||
        (dropped && !replaced && pair_dead_in_run(cx, e, pair_group(cx, z), r, w, false, true)))
      delete_instruction(cx, e, nullptr);
  }
}

// LD IY, (IX+d) loaded back from the bytes rr was stored to, and then an
// access at (IY) with IY read nowhere after: where neither IY nor rr
// changes in between, the access goes through (rr) itself, if it has that
// form, and the load is not wanted (three bytes).
bool access_through_pair(CgContext& cx, CgInstr* load, int rr, RegisterSet& read, RegisterSet& written,
                         bool iyWithinRuns) {
  const PairGroup iy = pair_group(cx, reg::IY), pair = pair_group(cx, rr);
  for (CgInstr* u = load; (u = next_plain_in_run(cx, u, read, written));) {
    if (read.disjoint(iy.own) && written.disjoint(iy.own)) {
      if (!written.disjoint(pair.own)) return false;
      continue;
    }
    const int k = pointer_address_operand(u, iy.own, reg::IY);
    if (k < 0 || !pair_dead_in_run(cx, u, iy, read, written, iyWithinRuns)) return false;
    const CgOperandImage at = through_pair(cx, rr, instruction_of(u)->operands[k]);
    if (!fits_with(cx, u, k, at)) return false;
    set_operand(cx, instruction_of(u), k, at);
    rebuild_instruction(cx, u, 1);
    return true;
  }
  return false;
}

// Whether the pair `to`, written whole by e, is then read only a byte at a
// time on every way on until it is written whole, ends there or is left
// behind by a call (its third byte nobody's): a read of the whole pair, a
// call or run-time routine that takes it, or a return of the function's
// value in it answers no.
bool read_bytewise_after(CgContext& cx, int section, CgInstr* e, int to) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  const PairGroup g = pair_group(cx, to);
  const bool returned = returns_value_in(cx, g);
  const PairBytes* d = pair_bytes(to);
  auto step = [&](CgInstr* j, bool&) {
    const uint32_t f = instruction_flags(j);
    if (f & iflag::CALL) {
      if (condition_of(j) >= 0) return Way::Live;
      if (const int k = listed_routine_of_call(cx, j); k >= 0) {
        const auto& sets = routine_sets(cx, k);
        for (int n : {to, d->high, d->low})
          if (bitset_test(sets.reads, n)) return Way::Live;
        return bitset_test(sets.writes, to) ? Way::Dead : Way::On;
      }
      if (takes_narrow(j, to)) return Way::Dead;
      return call_reads_any(cx, j, g.own) ? Way::Live : Way::Dead;
    }
    r.zero();
    w.zero();
    register_sets(cx, j, &r, &w, nullptr);
    bool whole = r.test(to);
    for (int n = 1; n < kFixedRegisters && !whole; ++n)
      whole = g.own.test(n) && r.test(n) && n != d->high && n != d->low;
    if (whole) return Way::Live;
    if (writes_whole(cx, w, to)) return Way::Dead;
    if (f & iflag::RETURN) {
      if (returned) return Way::Live;
      if (condition_of(j) < 0) return f & iflag::JUMP ? Way::Live : Way::Dead;
    }
    return Way::On;
  };
  int budget = 96;
  return every_way(cx, section, e->next, false, step, budget);
}

// A byte register or A.
bool holds_byte(int n) { return byte_register(n) || n == reg::A; }

// LD (IX+d), rr and, further on in the same straight run, LD ss, (IX+d):
// the three bytes read back are the ones rr wrote, so where nothing between
// writes rr or those bytes, ss can take rr's value without the load. The
// load goes where ss is rr (three bytes); LD ss, (IX+d); PUSH ss with ss
// read nowhere after becomes PUSH rr (four bytes become one); DE and HL
// are exchanged where the source is read nowhere after (EX DE, HL, one
// byte); with optimise for size any other pair is copied (LD ss, rr, a
// byte fewer and two cycles more), and so is code that runs once, and with
// speed a pair then read only a byte at a time. IY loaded back for an access through
// it makes the access through rr. A byte register stored is taken the same
// way by a byte load of its slot. A call, a jump that always jumps, a
// label, inline assembly or a store that may reach the bytes ends the run. Debug builds
// keep their loads: the debugger may change a local in the frame between
// two lines.
void forward_frame_reloads(CgContext& cx, int section) {
  if (cx.sw.debug) return;
  RegisterSet read(machine(cx).setBytes), written(machine(cx).setBytes);
  const bool frameAddressed = frame_address_taken(cx, section);
  RunOnce once{cx, section};
  int iyWithinRuns = -1;  // asked when an IY load is met
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is(e, ins::LD) || !is_indexed(opnd(e, 0), reg::IX) || is_volatile_memory(cx, *opnd(e, 0))) continue;
    const int rr = reg_at(e, 1);
    const bool byte = holds_byte(rr);
    if (!is_byte_pair(rr) && !byte) continue;
    const int32_t d = opnd(e, 0)->value;
    const PairGroup source = pair_group(cx, rr);
    for (CgInstr *j = e->next, *next = nullptr; j; j = next) {
      next = j->next;
      if (is_label(j)) break;
      if (!is_machine_instruction(j)) continue;
      // A conditional jump leaves the run going on where it does not jump.
      if (ends_run_past_branches(j)) break;
      const int ss = reg_at(j, 0);
      const bool byteLoad = is(j, ins::LD) && holds_byte(ss) && is_indexed(opnd(j, 1), reg::IX);
      // A byte stored and read back: the load goes, or copies the register
      // (one byte instead of three).
      if (byte && byteLoad && opnd(j, 1)->value == d) {
        if (!load_from_register(cx, j, ss, rr)) break;
        continue;
      }
      // A byte of the pair read back: its low or middle byte register.
      if (!byte && byteLoad && (opnd(j, 1)->value == d || opnd(j, 1)->value == d + 1)) {
        const PairBytes* bytes = pair_bytes(rr);
        if (load_from_register(cx, j, ss, opnd(j, 1)->value == d ? bytes->low : bytes->high)) continue;
      }
      if (!byte && is(j, ins::LD) && is_byte_pair(ss) && is_indexed(opnd(j, 1), reg::IX) && opnd(j, 1)->value == d) {
        CgOperandImage to = fixed_register_operand(cx, ss), from = fixed_register_operand(cx, rr);
        if (ss == rr) {
          delete_instruction(cx, j, nullptr);
          continue;
        }
        CgInstr* push = next_item(j);
        if (is(push, ins::PUSH) && is_register(push, 0, ss) && has_form_as(cx, push, ins::PUSH, {&from}) &&
            pair_dead_in_run(cx, push, pair_group(cx, ss), read, written)) {
          rewrite_instruction(cx, push, ins::PUSH, {&from});
          next = push;
          delete_instruction(cx, j, nullptr);
          continue;
        }
        if (ss + rr == reg::DE + reg::HL && pair_dead_in_run(cx, j, source, read, written)) {
          CgOperandImage de = fixed_register_operand(cx, reg::DE), hl = fixed_register_operand(cx, reg::HL);
          rewrite_instruction(cx, j, ins::EX, {&de, &hl});
          break;  // rr now holds what ss held
        }
        // A pair read on only a byte at a time takes the copy with speed
        // too: it becomes two byte moves (two bytes and cycles, against
        // the load's three bytes and six cycles).
        if ((cx.sw.optSize || once.holds(j) || (is_byte_pair(rr) && read_bytewise_after(cx, section, j, ss))) &&
            has_form_as(cx, j, ins::LD, {&to, &from})) {
          rewrite_instruction(cx, j, ins::LD, {&to, &from});
        }
        continue;
      }
      if (!byte && is(j, ins::LD) && ss == reg::IY && is_indexed(opnd(j, 1), reg::IX) && opnd(j, 1)->value == d) {
        if (iyWithinRuns < 0) iyWithinRuns = pair_kept_within_runs(cx, section, reg::IY) ? 1 : 0;
        if (access_through_pair(cx, j, rr, read, written, iyWithinRuns != 0)) {
          delete_instruction(cx, j, nullptr);
          continue;
        }
      }
      uint32_t access = 0;
      read.zero();
      written.zero();
      register_sets(cx, j, &read, &written, &access);
      // A byte's pair (AF for A) changes with the flags: only the byte counts.
      if ((byte ? written.test(rr) : !written.disjoint(source.own)) || written.test(reg::IX) ||
          !keeps_frame_bytes(cx, j, d, access, frameAddressed))
        break;
    }
  }
}

// LD (IX+d), 0; LD (IX+d+1), 0 with the byte at d+2 no object's (a 16-bit
// local set to 0): where HL and the flags are read nowhere after, OR A, A;
// SBC HL, HL; LD (IX+d), HL stores the zero in six bytes instead of eight.
void store_zero_words(CgContext& cx, int section) {
  if (cx.framePadding.empty()) return;
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  const PairGroup hl = pair_group(cx, reg::HL);
  auto zero_store = [](CgInstr* e) {
    return is(e, ins::LD) && is_indexed(opnd(e, 0), reg::IX) && is_zero(opnd(e, 1)) && !is_register_operand(opnd(e, 1));
  };
  for (CgInstr *e = cx.sections[section].first, *following = nullptr; e; e = following) {
    following = e->next;
    if (!zero_store(e)) continue;
    CgInstr* high = next_item(e);
    const int32_t d = opnd(e, 0)->value;
    if (!zero_store(high) || opnd(high, 0)->value != d + 1 || !cx.frame_padding_at(d + 2)) continue;
    if (!flags_dead_along(cx, section, high) ||
        !(pair_dead_in_run(cx, high, hl, r, w, false, true) || pair_bytes_dead_after(cx, section, high, reg::HL)))
      continue;
    CgOperandImage slot = *opnd(e, 0), whole = fixed_register_operand(cx, reg::HL), zero = whole;
    if (!has_form_as(cx, e, ins::LD, {&slot, &whole})) continue;
    // HL := 0 first; the finishing pass makes it OR A, A; SBC HL, HL.
    CgOperandImage n = *opnd(e, 1);
    n.type = whole.type;
    rewrite_instruction(cx, e, ins::LD, {&zero, &n});
    rewrite_instruction(cx, high, ins::LD, {&slot, &whole});
    following = high->next;
  }
}

// A store to a local's bytes below IX that no instruction of the function
// reads goes (a value kept for a return that the function returns from a
// register anyway, a spill never reloaded). Where no access below IX is
// left, the function needs no local area at all. Any other use of IX (an
// address in the frame, IX as a value), inline assembly or a frame past
// the displacement's reach (whose far bytes the run-time routines read
// through IX plus BC, unseen here) leaves the function as it is; debug
// builds keep every store, which the debugger may read.
void drop_dead_frame_stores(CgContext& cx, int section) {
  constexpr int32_t kReach = 128;
  if (cx.sw.debug || cx.frameSize < -kReach) return;
  struct Store {
    CgInstr* e;
    int32_t from, to;  // the bytes [from, to) below IX
  };
  std::vector<Store> stores;
  bool read[kReach] = {};  // by byte, -1 first
  bool anyRead = false;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (e->kind == CgInstr::AsmInstruction || is_inline_asm(e)) return;
    if (e->kind != CgInstr::Instruction) continue;
    CgInstr* x = instruction_of(e);
    for (int k = 0; k < x->operandCount; ++k) {
      const CgOperandImage* o = x->operands[k];
      if (!o || o->mode == 0 || !o->reg || register_of(o) != reg::IX) continue;
      if (o->mode != am::INDEXED) return;  // IX as a value or an address
      if (o->value >= 0) continue;
      if (k == 0 && is(e, ins::LD) && x->operandCount == 2 && !is_volatile_memory(cx, *o)) {
        const bool pair = is_register_operand(opnd(e, 1)) && cx.registers[size_t(reg_at(e, 1))].width > 8;
        stores.push_back({e, o->value, o->value + (pair ? 3 : 1)});
        continue;
      }
      // An instruction with a pair reads three bytes; one of bytes, one.
      bool pairLoad = false;
      for (int j = 0; j < x->operandCount && j < 3; ++j)
        pairLoad = pairLoad || (is_register_operand(x->operands[j]) && width_of(x->operands[j]->reg) > 8);
      for (int32_t at = o->value; at < o->value + (pairLoad ? 3 : 1) && at < 0; ++at) read[-1 - at] = true;
      anyRead = true;
    }
  }
  for (const Store& w : stores) {
    bool used = false;
    for (int32_t at = w.from; at < w.to && at < 0; ++at) used = used || read[-1 - at];
    if (used) continue;
    delete_instruction(cx, w.e, nullptr);
  }
  if (!anyRead && !stores.empty()) cx.frameSize = 0;  // every store went
}

// A load of a pair or of A from the frame, or a copy of one pair into
// another, whose register is read nowhere on before it is written again,
// on every way: colouring's reload of a value for an instruction that has
// since gone, or what the late rewrites left behind them. Three bytes each
// (a copy's two), and the cycles.
//
// A load of a register from a variable right after the register's store to
// it (a word stored whole by the late rewrites, where its bytes were
// stored before) finds the register holding it already, and goes too.
void drop_dead_loads(CgContext& cx, int section) {
  if (cx.sw.noOpt || cx.sw.debug) return;
  std::optional<LabelIndex> index;  // no label comes or goes below
  auto is_variable = [&](const CgOperandImage* o) {
    if (o->mode != am::ABSADDR || !o->symbol) return false;
    CgOperand x{};
    static_cast<CgOperandImage&>(x) = *o;
    x.isOperand = 1;
    return !is_volatile_operand(x);
  };
  for (CgInstr *e = cx.sections[section].first, *next = nullptr; e; e = next) {
    next = e->next;
    if (!is(e, ins::LD) || is_inline_asm(e) || instruction_of(e)->operandCount != 2) continue;
    if (CgInstr* reload = next_item(e);
        is_register_operand(opnd(e, 1)) && is_variable(opnd(e, 0)) && is(reload, ins::LD) && !is_inline_asm(reload) &&
        instruction_of(reload)->operandCount == 2 && is_register_operand(opnd(reload, 0)) &&
        reg_at(reload, 0) == reg_at(e, 1) && is_variable(opnd(reload, 1)) &&
        opnd(reload, 1)->symbol == opnd(e, 0)->symbol && opnd(reload, 1)->value == opnd(e, 0)->value) {
      next = reload->next;
      delete_instruction(cx, reload, nullptr);
      continue;
    }
    const CgOperandImage* from = opnd(e, 1);
    const int to = reg_at(e, 0);
    const bool copy =
        is_byte_pair(to) && is_register_operand(from) && is_byte_pair(register_of(from)) && register_of(from) != to;
    if (!copy && (!is_indexed(from, reg::IX) || from->value >= 0 || is_volatile_memory(cx, *from))) continue;
    if (is_byte_pair(to) ? !pair_bytes_dead_after(cx, section, e, to)
                         : to != reg::A || !a_dead_along(cx, section, e->next, &index))
      continue;
    delete_instruction(cx, e, nullptr);
  }
}

// UEXT HL; LD L,x (a byte widened to 24 bits in HL: H and the upper byte
// cleared, and the carry) where nothing reads H, HL's upper byte or the
// flags before HL is written whole again, on every way: the count of a
// 32-bit shift, which the routine reads from L alone. Three bytes and
// some four cycles each.
void drop_unread_widening(CgContext& cx, int section) {
  if (cx.sw.noOpt || cx.sw.debug) return;
  const PairGroup hl = pair_group(cx, reg::HL);
  const bool returned = returns_value_in(cx, hl);
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  auto step = [&](CgInstr* e, bool&) {
    const uint32_t f = instruction_flags(e);
    if (f & iflag::CALL) {
      if (condition_of(e) >= 0) return Way::Live;
      if (const int k = listed_routine_of_call(cx, e); k >= 0) {
        const auto& sets = routine_sets(cx, k);
        return bitset_test(sets.reads, reg::HL) || bitset_test(sets.reads, reg::H) ? Way::Live : Way::On;
      }
      return call_reads_any(cx, e, hl.own) ? Way::Live : Way::Dead;
    }
    if (f & iflag::RETURN) return returned || condition_of(e) >= 0 || (f & iflag::JUMP) ? Way::Live : Way::Dead;
    r.zero();
    w.zero();
    register_sets(cx, e, &r, &w, nullptr);
    if (!r.disjoint(hl.own) && (r.test(reg::H) || !r.test(reg::L))) return Way::Live;
    // Written whole: a load of all of HL, its pop or its widening.
    if ((is(e, ins::LD) || is(e, ins::POP) || is(e, ins::UEXT) || is(e, ins::SEXT)) && is_register(e, 0, reg::HL))
      return Way::Dead;
    return Way::On;
  };
  for (CgInstr *e = cx.sections[section].first, *next = nullptr; e; e = next) {
    next = e->next;
    if (!is(e, ins::UEXT) || is_inline_asm(e) || !is_register(e, 0, reg::HL)) continue;
    CgInstr* low = next_item(e);
    if (!is(low, ins::LD) || is_inline_asm(low) || !is_register(low, 0, reg::L)) continue;
    r.zero();
    w.zero();
    register_sets(cx, low, &r, &w, nullptr);
    if (!r.disjoint(hl.own) || !flags_dead_along(cx, section, low)) continue;
    int budget = 96;
    if (!every_way<bool>(cx, section, low->next, false, step, budget)) continue;
    delete_instruction(cx, e, nullptr);
  }
}

// A store to a local's bytes below IX that every way on from it writes
// again before any of them is read, or that meets the function's return
// first, goes: a long summed in the frame and then in registers, stored at
// each step, keeps only its last store before the next read. The function
// is taken on the same terms as above (its frame only ever reached through
// (IX+d) within reach, no inline assembly): a call of a function cannot
// read the frame then, and one of a run-time routine only where its
// contract reads IX. An instruction that reads any of the bytes not yet
// written again, a pair's access three bytes and a byte's one, keeps the
// store; so does a computed jump, the end of the code or a long way.
void drop_overwritten_frame_stores(CgContext& cx, int section) {
  constexpr int32_t kReach = 128;
  if (cx.sw.noOpt || cx.sw.debug || cx.frameSize < -kReach) return;
  auto ix_operand = [](const CgOperandImage* o) { return o && o->mode != 0 && o->reg && register_of(o) == reg::IX; };
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (e->kind == CgInstr::AsmInstruction || is_inline_asm(e)) return;
    if (e->kind != CgInstr::Instruction) continue;
    CgInstr* x = instruction_of(e);
    for (int k = 0; k < x->operandCount; ++k)
      if (ix_operand(x->operands[k]) && x->operands[k]->mode != am::INDEXED) return;
  }
  // The bytes LD (IX+d), x stores: [d, d+3) for a pair.
  auto stored_bytes = [&](CgInstr* e, int32_t& from, int32_t& to) {
    if (!is(e, ins::LD) || instruction_of(e)->operandCount != 2 || !is_indexed(opnd(e, 0), reg::IX)) return false;
    from = opnd(e, 0)->value;
    const bool pair = is_register_operand(opnd(e, 1)) && cx.registers[size_t(reg_at(e, 1))].width > 8;
    to = from + (pair ? 3 : 1);
    return true;
  };
  std::optional<LabelIndex> index;  // made at the first store walked
  for (CgInstr *e = cx.sections[section].first, *next = nullptr; e; e = next) {
    next = e->next;
    int32_t from = 0, to = 0;
    if (!stored_bytes(e, from, to) || to > 0 || is_volatile_memory(cx, *opnd(e, 0))) continue;
    const uint32_t all = (1u << (to - from)) - 1;
    auto step = [&](CgInstr* j, uint32_t& written) {
      const uint32_t f = instruction_flags(j);
      if (f & iflag::CALL)
        if (const int k = listed_routine_of_call(cx, j); k >= 0 && bitset_test(routine_sets(cx, k).reads, reg::IX))
          return Way::Live;
      CgInstr* x = instruction_of(j);
      bool framed = false;
      for (int k = 0; k < x->operandCount && !framed; ++k) framed = ix_operand(x->operands[k]);
      int32_t a = 0, b = 0;
      if (framed && stored_bytes(j, a, b)) {
        for (int32_t at = std::max(a, from); at < std::min(b, to); ++at) written |= 1u << (at - from);
        if (written == all) return Way::Dead;
      } else if (framed) {
        bool pairAccess = false;
        for (int k = 0; k < x->operandCount && k < 3; ++k)
          pairAccess = pairAccess || (is_register_operand(x->operands[k]) && width_of(x->operands[k]->reg) > 8);
        for (int k = 0; k < x->operandCount; ++k) {
          const CgOperandImage* o = x->operands[k];
          if (!ix_operand(o)) continue;
          for (int32_t at = std::max(o->value, from); at < std::min(o->value + (pairAccess ? 3 : 1), to); ++at)
            if (!(written >> (at - from) & 1)) return Way::Live;
        }
      }
      if ((f & iflag::RETURN) && condition_of(j) < 0) return Way::Dead;
      return Way::On;
    };
    int budget = 40;
    if (!index) index.emplace(cx, section);
    if (every_way<uint32_t>(cx, section, e->next, 0u, step, budget, nullptr, &*index))
      delete_instruction(cx, e, nullptr);
  }
}

// LD r, (IX+d); INC r (or DEC r); LD (IX+d), r, a byte local stepped
// through a register, with r read nowhere after: INC (IX+d) itself, three
// bytes for seven, with the same flags.
void step_frame_bytes_in_place(CgContext& cx, int section) {
  if (cx.sw.noOpt || cx.sw.debug) return;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is(e, ins::LD) || is_inline_asm(e) || !is_register_operand(opnd(e, 0)) || !is_indexed(opnd(e, 1), reg::IX))
      continue;
    const int r = reg_at(e, 0);
    const PairBytes* bytes = pair_holding(r);
    if (r != reg::A && !(byte_register(r) && bytes)) continue;
    CgInstr* step = next_item(e);
    if (!(is(step, ins::INC) || is(step, ins::DEC)) || is_inline_asm(step) || !is_register(step, 0, r)) continue;
    CgInstr* store = next_item(step);
    if (!is(store, ins::LD) || is_inline_asm(store) || !is_indexed(opnd(store, 0), reg::IX) ||
        opnd(store, 0)->value != opnd(e, 1)->value || !is_register(store, 1, r) || is_volatile_memory(cx, *opnd(e, 1)))
      continue;
    int budget = 96;
    const bool dead = r == reg::A ? a_dead_along(cx, section, store->next)
                                  : pair_dead_along(cx, section, store->next, pair_group(cx, bytes->pair), bytes->high,
                                                    bytes->low, r != bytes->high, r != bytes->low, budget);
    CgOperandImage slot = *opnd(e, 1);
    const int number = is(step, ins::INC) ? ins::INC : ins::DEC;
    if (!dead || !has_form_as(cx, e, number, {&slot})) continue;
    rewrite_instruction(cx, e, number, {&slot});
    delete_instruction(cx, step, nullptr);
    delete_instruction(cx, store, nullptr);
  }
}

// IX, IXH, IXL, IXU; IY, IYH, IYL, IYU.
bool is_ix_register(int r) { return r == reg::IX || r == 26 || r == 27 || r == 34; }
bool is_iy_register(int r) { return r == reg::IY || r == 28 || r == 29 || r == 35; }

// The function's frame set-up, PUSH IX; LD IX,0; ADD IX,SP, as its first
// instructions (the zero is an address without a symbol); false when the
// code starts otherwise or holds inline assembly before it.
struct FramePrologue {
  CgInstr *push = nullptr, *load = nullptr, *add = nullptr;
};
bool frame_prologue(CgContext& cx, int section, FramePrologue& f) {
  for (CgInstr* e = cx.sections[section].first; e && !f.push; e = e->next) {
    if (e->kind == CgInstr::AsmInstruction || is_inline_asm(e)) return false;
    if (e->kind == CgInstr::Instruction) f.push = e;
  }
  f.load = f.push ? next_item(f.push) : nullptr;
  f.add = f.load ? next_item(f.load) : nullptr;
  if (!is(f.push, ins::PUSH) || !is_register(f.push, 0, reg::IX) || !is(f.load, ins::LD) ||
      !is_register(f.load, 0, reg::IX) || !is(f.add, ins::ADD) || !is_register(f.add, 0, reg::IX) ||
      !is_register(f.add, 1, reg::SP))
    return false;
  const CgOperandImage* zero = opnd(f.load, 1);
  return (zero->mode & am::IMMSCALAR) && !zero->symbol && zero->value == 0;
}

}  // namespace

// LD B,H; LD C,L; LEA HL,IY+d; LD (HL),C; INC HL; LD (HL),B, a word in HL
// stored through HL at an index register's displacement (IX as well), with
// HL and BC read nowhere after: LD (IY+d),L; LD (IY+d+1),H, six bytes for
// eight, the flags as they were. Run after the removal of redundant loads,
// which makes the LEA of an address an index register holds.
void store_word_at_displacement(CgContext& cx, int section) {
  if (cx.sw.noOpt || cx.sw.debug) return;
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is(e, ins::LD) || !is_register(e, 0, reg::B) || !is_register(e, 1, reg::H)) continue;
    CgInstr* seq[6] = {e};
    bool plain = true;
    for (int k = 1; k < 6 && plain; ++k) plain = (seq[k] = next_item(seq[k - 1])) != nullptr;
    if (!plain) continue;
    for (CgInstr* j : seq) plain = plain && !is_label(j) && !is_inline_asm(j);
    if (!plain) continue;
    auto copy = [](CgInstr* j, int to, int from) {
      return is(j, ins::LD) && both_registers(j) && is_register(j, 0, to) && is_register(j, 1, from);
    };
    auto through_hl = [](CgInstr* j, int from) {
      return is(j, ins::LD) && opnd(j, 0)->mode == am::REGIND && register_of(opnd(j, 0)) == reg::HL &&
             is_register(j, 1, from);
    };
    CgInstr* lea = seq[2];
    if (!copy(seq[0], reg::B, reg::H) || !copy(seq[1], reg::C, reg::L) || !is(lea, ins::LEA) ||
        !is_register(lea, 0, reg::HL) || !through_hl(seq[3], reg::C) || !is(seq[4], ins::INC) ||
        !is_register(seq[4], 0, reg::HL) || !through_hl(seq[5], reg::B))
      continue;
    const CgOperandImage* at = opnd(lea, 1);
    if (at->mode != am::REG_PLUS || !(register_of(at) == reg::IX || register_of(at) == reg::IY) ||
        !in_range(at->value) || !in_range(at->value + 1))
      continue;
    // SBC HL,HL (and SEXT or UEXT HL) makes HL from the carry alone,
    // though the register model reads HL there: met first in the run, HL
    // is dead.
    const PairGroup hl = pair_group(cx, reg::HL);
    CgInstr* j = next_item(seq[5]);
    for (; j && !is_label(j) && !is_inline_asm(j); j = next_item(j)) {
      if ((is(j, ins::SBC) && is_register(j, 0, reg::HL) && is_register(j, 1, reg::HL)) || is(j, ins::UEXT) ||
          is(j, ins::SEXT))
        break;
      if (instruction_flags(j) & (iflag::JUMP | iflag::CONDITIONAL_JUMP | iflag::CALL | iflag::RETURN)) {
        j = nullptr;
        break;
      }
      r.zero();
      w.zero();
      register_sets(cx, j, &r, &w, nullptr);
      if (!r.disjoint(hl.own) || !w.disjoint(hl.own)) {
        j = nullptr;
        break;
      }
    }
    const bool hlMadeAgain = j && !is_label(j) && !is_inline_asm(j);
    int budget = 96, budget2 = 96;
    if (!pair_dead_along(cx, section, seq[5]->next, pair_group(cx, reg::BC), reg::B, reg::C, false, false, budget) ||
        (!hlMadeAgain && !pair_dead_along(cx, section, seq[5]->next, hl, reg::H, reg::L, false, false, budget2)))
      continue;
    CgOperandImage low = *at, high = *at, l = fixed_register_operand(cx, reg::L),
                   h = fixed_register_operand(cx, reg::H);
    low.mode = high.mode = am::INDEXED;
    high.value += 1;
    if (!has_form_as(cx, seq[3], ins::LD, {&low, &l})) continue;
    rewrite_instruction(cx, seq[0], ins::LD, {&low, &l});
    rewrite_instruction(cx, seq[1], ins::LD, {&high, &h});
    for (int k = 2; k < 6; ++k) delete_instruction(cx, seq[k], nullptr);
    e = seq[1];
  }
}

// PUSH IX; LD IX,0; ADD IX,SP, then pushes that make the frame (of any
// pair: their bytes are not read) and DEC SP: the first push writes the
// three bytes below IX, the next the three below those. Where the code
// then first stores pairs there, each in the bytes of the next push, in
// order and with nothing between, the pushes push those pairs (unchanged
// since the entry: only pushes and the other stores stand between) and the
// stores go. Parameters that arrive in registers and live in the frame
// thus cost nothing more to keep there.
void frame_from_pushes(CgContext& cx, int section) {
  FramePrologue f;
  if (!frame_prologue(cx, section, f)) return;
  std::vector<CgInstr*> pushes;
  int32_t made = 0;
  CgInstr* e = next_item(f.add);
  for (; is(e, ins::PUSH) || (is(e, ins::DEC) && is_register(e, 0, reg::SP)); e = next_item(e)) {
    made += is(e, ins::PUSH) ? 3 : 1;
    if (!is(e, ins::PUSH)) continue;
    if (!is_byte_pair(reg_at(e, 0))) return;
    pushes.push_back(e);
  }
  // The pushes and steps make exactly the frame: nothing else was saved.
  if (made != -cx.frameSize) return;
  for (size_t k = 0; k < pushes.size() && is(e, ins::LD) && !is_label(e); ++k) {
    const CgOperandImage* to = opnd(e, 0);
    const int pair = reg_at(e, 1);
    if (!is_indexed(to, reg::IX) || to->value != -3 * int32_t(k + 1) || !is_byte_pair(pair) ||
        instruction_of(e)->operandCount != 2)
      break;
    CgOperandImage which = fixed_register_operand(cx, pair);
    reshape_instruction(cx, pushes[k], ins::PUSH, {&which});
    rebuild_instruction(cx, pushes[k], 1);
    CgInstr* next = next_item(e);
    delete_instruction(cx, e, nullptr);
    e = next;
  }
}

// BIT 0 of a value, then a jump on Z or NZ to an arm that, like the arm
// that runs on, starts by shifting the value right down to that byte (the
// step of a CRC or of a shift register): the shift goes before the test,
// once, and the jump reads the bit where the shift left it, in the carry.
// The jump must be its arm's only way in. The shifts overwrite every flag
// BIT set, so nothing after them read BIT's flags.
void shift_before_bit_test(CgContext& cx, int section) {
  auto shifts_right = [](CgInstr* e) {
    if (!e || e->kind != CgInstr::Instruction || !e->instruction || !e->instruction->mnemonic) return false;
    const std::string_view m = e->instruction->mnemonic;
    return m == "SRL" || m == "SRA" || m == "RR";
  };
  SoleEntries entries(cx, section);
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is(e, ins::BIT) || !is_number(opnd(e, 0)) || opnd(e, 0)->value != 0) continue;
    CgInstr* jump = next_item(e);
    if (!(is(jump, ins::JR) || is(jump, ins::JP)) || (condition_of(jump) != 0 && condition_of(jump) != 1)) continue;
    CgInstr* label = entries.after(jump);
    if (!label) continue;
    const std::string tested = operands_text(e).substr(operands_text(e).find(',') + 1);
    std::vector<CgInstr*> on, taken;
    for (CgInstr *x = next_item(jump), *y = next_item(label);
         shifts_right(x) && shifts_right(y) && instruction_text(x) == instruction_text(y);
         x = next_item(x), y = next_item(y)) {
      on.push_back(x);
      taken.push_back(y);
      if (operands_text(x) == tested) break;
    }
    // The last shift is the tested byte's, and the only one of it.
    if (on.empty() || operands_text(on.back()) != tested) continue;
    // The arm's shifts go before the test.
    Section& sec = cx.sections[section];
    for (CgInstr* x : on) {
      unlink_entry(sec, x);
      link_chain(sec, x, x, e->prev, e);
    }
    for (CgInstr* y : taken) delete_instruction(cx, y, nullptr);
    CgOperandImage carry = *opnd(jump, 0);
    carry.mode = am::condition(condition_of(jump) == 1 ? 2 : 3);  // Z: bit clear, no carry; NZ: carry
    set_operand(cx, jump, 0, carry);
    rebuild_instruction(cx, jump, 1);
    CgInstr* next = e->next;
    delete_instruction(cx, e, nullptr);
    e = next ? next->prev : nullptr;
    if (!e) break;
  }
}

namespace {

// The operand of e that names one byte of the frame below or above IX, where
// e reads or writes that byte alone (with A, a byte register, a constant or
// nothing beside it); -1 for any other instruction.
int frame_byte_operand(CgInstr* e) {
  const CgInstr* x = instruction_of(e);
  int k = -1;
  for (int i = 0; i < x->operandCount; ++i) {
    const CgOperandImage* o = x->operands[i];
    if (!o || o->mode == 0) continue;
    if (o->mode == am::INDEXED) {
      if (k >= 0 || register_of(o) != reg::IX || !in_range(o->value)) return -1;
      k = i;
    } else if (is_register_operand(o)) {
      if (width_of(o->reg) != 8) return -1;
    } else if (!is_number(o)) {
      return -1;
    }
  }
  return k;
}

// A copy of the instruction, put right before it, for reshaping.
CgInstr* insert_copy_before(CgContext& cx, Section& s, CgInstr* at) {
  auto* e = cx.pools.make<CgInstr>(ir::IrPool::Main);
  *e = *at;
  link_chain(s, e, e, at->prev, at);
  return e;
}

}  // namespace

// Steps on neighbouring bytes of the frame in one straight run, such as the
// bytes of a long shifted or changed one by one through A: each (IX+d)
// becomes (HL), HL set once by LEA HL, IX+d and moved by INC HL or DEC HL
// from byte to byte. An access through HL is two bytes and some cycles
// shorter, the LEA costs three and each move one, so the run changes only
// where it gains. LEA, INC HL and DEC HL leave the flags as they were (a
// carry rotated from byte to byte passes). Nothing in the run may touch HL
// or IX, and HL's value before the run must be read nowhere after, on every
// way on, conditional jumps within the run included.
void frame_bytes_through_hl(CgContext& cx, int section) {
  if (cx.sw.noOpt || cx.sw.debug) return;
  const PairGroup hl = pair_group(cx, reg::HL), ix = pair_group(cx, reg::IX);
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  Section& sec = cx.sections[section];
  struct Access {
    CgInstr* e;
    int k;
    int32_t d;
    bool afterJump;  // a conditional jump of the run stands before it
  };
  std::vector<Access> run;
  bool jumped = false;
  auto finish = [&] {
    // Bytes gained, in all and before the run's first conditional jump:
    // unless the bytes count first, the accesses that run every time pay
    // for the LEA and the moves (cycles follow bytes closely here).
    int gain = -3, sure = -3;
    for (size_t i = 0; i < run.size(); ++i) {
      const int g = 2 - (i > 0 && run[i].d != run[i - 1].d);
      gain += g;
      if (!run[i].afterJump) sure += g;
    }
    if (gain > 0 && (cx.sw.optSize || sure >= 0) && pair_bytes_dead_after(cx, section, run.front().e, reg::HL) &&
        std::all_of(run.begin(), run.end(), [&](const Access& a) {
          return fits_with(cx, a.e, a.k, through_pair(cx, reg::HL, opnd(a.e, a.k)));
        })) {
      CgOperandImage pair = fixed_register_operand(cx, reg::HL), from = *opnd(run.front().e, run.front().k);
      from.mode = am::REG_PLUS;
      CgInstr* lea = insert_copy_before(cx, sec, run.front().e);
      rewrite_instruction(cx, lea, ins::LEA, {&pair, &from});
      for (size_t i = 0; i < run.size(); ++i) {
        const Access& a = run[i];
        if (i > 0 && a.d != run[i - 1].d) {
          CgInstr* step = insert_copy_before(cx, sec, a.e);
          CgOperandImage same = fixed_register_operand(cx, reg::HL);
          rewrite_instruction(cx, step, a.d > run[i - 1].d ? ins::INC : ins::DEC, {&same});
        }
        set_operand(cx, instruction_of(a.e), a.k, through_pair(cx, reg::HL, opnd(a.e, a.k)));
        rebuild_instruction(cx, a.e, 1);
      }
    }
    run.clear();
    jumped = false;
  };
  for (CgInstr* e = sec.first; e; e = e->next) {
    if (is_label(e)) {
      finish();
      continue;
    }
    if (!is_machine_instruction(e)) continue;
    if (e->kind != CgInstr::Instruction || is_inline_asm(e)) {
      finish();
      continue;
    }
    const uint32_t f = instruction_flags(e);
    r.zero();
    w.zero();
    register_sets(cx, e, &r, &w, nullptr);
    if ((f & (iflag::CALL | iflag::RETURN)) || ((f & iflag::JUMP) && condition_of(e) < 0 && !is(e, ins::DJNZ)) ||
        !r.disjoint(hl.own) || !w.disjoint(hl.own) || !w.disjoint(ix.own)) {
      finish();
      continue;
    }
    if (f & iflag::JUMP) {
      jumped = jumped || !run.empty();
      continue;
    }
    const int k = frame_byte_operand(e);
    // A volatile byte keeps its own access, as the debugger shows it.
    if (k < 0 || is_volatile_memory(cx, *opnd(e, k))) continue;
    const int32_t d = opnd(e, k)->value;
    if (!run.empty() && std::abs(d - run.back().d) > 1) finish();
    run.push_back({e, k, d, jumped});
  }
  finish();
}

// (x << 1) ^ (x & 80h ? k : 0) of a byte (a step of a shift register, a
// product in a Galois field), made as
//     LD A, x; AND A, 80h; JR Z, Lz; LD r, k; JR Lj; Lz: LD r, 0;
//     Lj: LD A, x; ADD A, A; XOR A, r
// with r and the flags read nowhere after: the doubling's carry is the
// tested bit, so LD A, x; ADD A, A; JR NC, Lj; XOR A, k does it, ten bytes
// and a branch fewer. OR takes the same form. x is read once instead of
// twice, so a volatile x keeps its code; so does anything in which r
// takes part in x, or a label another jump reaches.
void combine_on_carry(CgContext& cx, int section) {
  // Debug builds keep each line's code as it was written.
  if (cx.sw.noOpt || cx.sw.debug) return;
  SoleEntries entries(cx, section);
  auto only_jump_to = [&](CgInstr* label, CgInstr* jump) {
    for (CgInstr* j = cx.sections[section].first; j; j = j->next) {
      if (j->kind == CgInstr::Directive && !is_label(j) && j->text && label->extra.label->name &&
          std::strstr(j->text, label->extra.label->name))
        return false;  // a case table's word may name it
      if (j != jump && j->kind == CgInstr::Instruction && label_target(j) == label->extra.label) return false;
    }
    return true;
  };
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  for (CgInstr *e = cx.sections[section].first, *following = nullptr; e; e = following) {
    following = e->next;
    if (!is(e, ins::LD) || !is_register(e, 0, reg::A) || is_register(e, 1, reg::A)) continue;
    const CgOperandImage* x = opnd(e, 1);
    // A byte register or plain memory: reading it twice or once is the
    // same (not so for R, or for a volatile byte).
    if (!(is_memory_operand(x) || (is_register_operand(x) && byte_register(register_of(x)))) ||
        (is_memory_operand(x) && is_volatile_memory(cx, *x)))
      continue;
    CgInstr* test = next_in_run(e);
    if (!is(test, ins::AND) || !is_number(opnd(test, 1)) || (opnd(test, 1)->value & 0xFF) != 0x80) continue;
    CgInstr* jump = next_in_run(test);
    if (!is(jump, ins::JR) || condition_of(jump) != 1) continue;  // JR Z
    CgInstr* lz = entries.after(jump);
    CgInstr* set = next_in_run(jump);
    CgInstr* skip = set ? next_in_run(set) : nullptr;
    // r, or the pair whose byte r is, set to k on one arm and to 0 on the
    // other.
    const int to = set ? reg_at(set, 0) : -1;
    if (!lz || !is(set, ins::LD) || !(byte_register(to) || is_byte_pair(to)) || !is_number(opnd(set, 1)) ||
        !is(skip, ins::JR) || condition_of(skip) >= 0 || next_item(skip) != lz)
      continue;
    CgInstr* clear = next_item(lz);
    CgInstr* lj = next_item(clear);
    if (!is(clear, ins::LD) || reg_at(clear, 0) != to || !is_zero(opnd(clear, 1)) ||
        is_register_operand(opnd(clear, 1)) || !is_label(lj) || label_target(skip) != lj->extra.label ||
        !only_jump_to(lj, skip))
      continue;
    CgInstr* again = next_in_run(lj);
    CgInstr* twice = again ? next_in_run(again) : nullptr;
    CgInstr* combine = twice ? next_in_run(twice) : nullptr;
    if (!again || instruction_text(again) != instruction_text(e) || !is(twice, ins::ADD) ||
        !is_register(twice, 0, reg::A) || !is_register(twice, 1, reg::A) ||
        !(is(combine, ins::XOR) || is(combine, ins::OR)) || !is_register(combine, 0, reg::A))
      continue;
    const int b = reg_at(combine, 1);
    const PairBytes* bytes = pair_holding(b);
    if (!bytes || (to != b && to != bytes->pair)) continue;
    const int pair = bytes->pair, high = bytes->high, low = bytes->low;
    const bool whole = to == pair;
    // x must not involve what the arms write before it is read again.
    r.zero();
    w.zero();
    register_sets(cx, e, &r, &w, nullptr);
    if (!r.disjoint(pair_group(cx, pair).own)) continue;
    int budget = 96;
    if (!pair_dead_along(cx, section, combine->next, pair_group(cx, pair), high, low, !whole && b != high,
                         !whole && b != low, budget) ||
        !flags_dead_along(cx, section, combine))
      continue;
    CgOperandImage a = a_register(cx), a2 = a_register(cx), k = *opnd(set, 1);
    k.value = whole && b == high ? (k.value >> 8) & 0xFF : k.value & 0xFF;
    k.type = cx.int8_type;
    rewrite_instruction(cx, test, ins::ADD, {&a, &a2});
    CgOperandImage nc = *opnd(jump, 0);
    nc.mode = am::condition(2);  // NC
    set_operand(cx, jump, 0, nc);
    rebuild_instruction(cx, jump, 1);
    const int op = is(combine, ins::XOR) ? ins::XOR : ins::OR;
    rewrite_instruction(cx, set, op, {&a, &k});
    following = combine->next;
    for (CgInstr* gone : {skip, clear, again, twice, combine}) delete_instruction(cx, gone, nullptr);
  }
}

// LD HL, BC|DE; LD (IX+d), HL with HL read nowhere after: the pair is
// stored itself, two bytes and a few cycles fewer.
void store_pair_without_copy(CgContext& cx, int section) {
  for (CgInstr *e = cx.sections[section].first, *following = nullptr; e; e = following) {
    following = e->next;
    if (!is(e, ins::LD) || !both_registers(e) || !is_register(e, 0, reg::HL)) continue;
    const int from = reg_at(e, 1);
    CgInstr* store = next_in_run(e);
    if ((from != reg::BC && from != reg::DE) || !is(store, ins::LD) || !is_indexed(opnd(store, 0), reg::IX) ||
        !is_register(store, 1, reg::HL) || !pair_bytes_dead_after(cx, section, store, reg::HL))
      continue;
    CgOperandImage place = *opnd(store, 0), pair = fixed_register_operand(cx, from);
    if (!has_form_as(cx, store, ins::LD, {&place, &pair})) continue;
    rewrite_instruction(cx, store, ins::LD, {&place, &pair});
    delete_instruction(cx, e, nullptr);
  }
}

// A loop that tests each byte it loads for zero and keeps nothing else in
// A (`while (*p) p++`), as the loop is laid out: a jump to the test, the
// body, then LD A,(m); OR A,A; JR NZ back to the body. With A cleared once
// before the jump in, it stays zero all round, and CP A,(m) makes the test
// of the byte alone: a cycle less each time round, for the same bytes. The
// loop leaves on Z, with A zero both ways. CP sets the other flags from
// 0 - byte, so none but Z may be read after: the body reads no flag before
// the CP writes them again, and on the way out each is written first. The
// body is straight code that leaves A alone, and nothing else jumps to the
// body or to the test.
void compare_with_held_zero(CgContext& cx, int section) {
  if (cx.sw.noOpt || cx.sw.debug) return;
  static constexpr int kAllButZero[] = {11, 13, 14, 15, 16, 24, 42};
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  // Whether anything in the section but the two jumps names the label.
  auto named_elsewhere = [&](const IrSymbol* label, CgInstr* in, CgInstr* back) {
    for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
      if (e == in || e == back || e->kind != CgInstr::Instruction) continue;
      if (is_inline_asm(e)) return true;
      const CgInstr* x = instruction_of(e);
      for (int k = 0; k < x->operandCount; ++k)
        if (x->operands[k] && x->operands[k]->symbol == label) return true;
    }
    return false;
  };
  for (CgInstr* load = cx.sections[section].first; load; load = load->next) {
    if (!is(load, ins::LD) || is_inline_asm(load) || !is_register(load, 0, reg::A)) continue;
    const CgOperandImage* m = opnd(load, 1);
    if (m->mode != am::REGIND && m->mode != am::INDEXED) continue;
    CgInstr* test = next_item(load);
    CgInstr* back = next_item(test);
    if (!(is(test, ins::OR) || is(test, ins::AND)) || !is_register(test, 0, reg::A) || !is_register(test, 1, reg::A) ||
        is_inline_asm(test))
      continue;
    if (!(is(back, ins::JR) || is(back, ins::JP)) || is_inline_asm(back) || condition_of(back) != 0) continue;
    const IrSymbol* bodyLabel = label_target(back);
    CgInstr* entry = previous_item(load);
    if (!bodyLabel || !is_label(entry) || !entry->extra.label || is_label(previous_item(entry))) continue;
    // The body, from its label to the test's, straight and without A.
    CgInstr* body = entry;
    bool plain = true;
    for (body = previous_item(entry); body && !is_label(body) && plain; body = previous_item(body)) {
      const uint32_t f = instruction_flags(body);
      if (body->kind != CgInstr::Instruction || is_inline_asm(body) ||
          (f & (iflag::JUMP | iflag::CONDITIONAL_JUMP | iflag::CALL | iflag::RETURN))) {
        plain = false;
        break;
      }
      r.zero();
      w.zero();
      register_sets(cx, body, &r, &w, nullptr);
      for (int n : kFlagRegisters) plain = plain && !r.test(n);
      plain = plain && !r.test(reg::A) && !r.test(reg::AF) && !w.test(reg::A) && !w.test(reg::AF);
    }
    if (!plain || !body || body->extra.label != bodyLabel) continue;
    CgInstr* in = previous_item(body);
    if (!(is(in, ins::JR) || is(in, ins::JP)) || is_inline_asm(in) || condition_of(in) >= 0 ||
        label_target(in) != entry->extra.label)
      continue;
    if (named_elsewhere(bodyLabel, in, back) || named_elsewhere(entry->extra.label, in, back)) continue;
    if (!flags_free_after(cx, back, kAllButZero)) continue;
    CgOperandImage a = a_register(cx), a2 = a_register(cx), place = *m;
    if (!has_form_as(cx, load, ins::CP, {&a, &place})) continue;
    rewrite_instruction(cx, load, ins::CP, {&a, &place});
    delete_instruction(cx, test, nullptr);
    CgInstr* clear = insert_copy_before(cx, cx.sections[section], in);
    rewrite_instruction(cx, clear, ins::XOR, {&a, &a2});
  }
}

void peephole(CgContext& cx, int section) {
  access_without_pointer(cx, section);
  store_words_whole(cx, section);
  store_zero_words_whole(cx, section);
  store_pairs_whole(cx, section);
  store_zero_words(cx, section);
  // Widening in place first leaves the runs the forwarding walks unbroken
  // by the routine's call.
  widen_in_place(cx, section);
  add_longs_in_place(cx, section);
  sign_bytes_in_place(cx, section);
  copies_back(cx, section);
  forward_frame_reloads(cx, section);
  drop_dead_frame_stores(cx, section);
  drop_overwritten_frame_stores(cx, section);
  step_frame_bytes_in_place(cx, section);
  combine_on_carry(cx, section);
  test_bits_in_place(cx, section);
  shift_before_bit_test(cx, section);
  count_down_loops(cx, section);
  compare_with_held_zero(cx, section);
  address_through_source_pair(cx, section);
  reuse_loaded_values(cx, section);
  push_copied_pairs(cx, section);
  load_constant_bytes(cx, section);
  widen_byte_into_hl(cx, section);
  step_without_iy(cx, section);
  add_to_low_byte(cx, section);
  exchange_dead_pair_copies(cx, section);
  logic_with_de(cx, section);
  // After the logic through DE, whose bytes it reads.
  drop_logic_with_zero(cx, section);
  store_pair_without_copy(cx, section);
  frame_bytes_through_hl(cx, section);
  drop_dead_loads(cx, section);
  drop_unread_widening(cx, section);
  for (CgInstr *e = cx.sections[section].first, *next = nullptr; e; e = next) {
    next = e->next;
    if (e->kind != CgInstr::Instruction) continue;
    int id = instruction_id(e);
    if (CgInstr* pop = copy_before_pop(cx, e)) {
      exchange_with_stack(cx, e, pop);
      next = pop->next;
      continue;
    }
    if (id == ins::CLRA) {
      if (CgInstr* ld = xor_with_zero(cx, e)) {
        CgInstr* x = ld->prev;
        while (x->kind != CgInstr::Instruction) x = x->prev;
        next = ld->next;
        delete_instruction(cx, ld, nullptr);
        delete_instruction(cx, x, nullptr);
        delete_instruction(cx, e, nullptr);
        continue;
      }
    }
    if (id == ins::RCF || id == ins::CLRA) {
      CgOperandImage a = a_register(cx), b = a_register(cx);
      rewrite_instruction(cx, e, id == ins::RCF ? ins::OR : ins::XOR, {&a, &b});
    } else if ((id == ins::LD || id == ins::LD_LIS) && is_register(e, 0, reg::HL) && is_zero(opnd(e, 1)) &&
               flags_dead_along(cx, section, e)) {
      // OR A,A; SBC HL,HL: HL := 0 in two bytes, with the carry cleared first.
      CgInstr* clear = insert_copy_before(cx, cx.sections[section], e);
      CgOperandImage a = a_register(cx), b = a_register(cx);
      rewrite_instruction(cx, clear, ins::OR, {&a, &b});
      CgOperandImage hl = fixed_register_operand(cx, reg::HL), hl2 = hl;
      rewrite_instruction(cx, e, ins::SBC, {&hl, &hl2});
    }
  }
}

namespace {

// The bytes pushed since the frame's reservation, followed through the
// code a step at a time: each label's depth as the first way to it brought
// it, which every other way there must agree with. A step answers false
// where a way's depth is not known (a computed jump, a label no way seen
// reaches) or SP changes otherwise than by pushes, pops, steps, calls and
// returns; what else a walk allows (a jump back, LD SP,IX at an exit, a
// conditional return) is its own choice.
struct StackWalk {
  bool jumpsBack = true;       // to a label already passed, at the same depth
  bool restoresFromIX = true;  // LD SP,IX, which ends the frame whatever the depth
  bool returnsOnCondition = true;
  std::unordered_map<const IrSymbol*, int32_t> depthAt;
  std::unordered_set<const IrSymbol*> passed;
  int32_t depth = 0;
  bool reached = true;  // whether the way falls through to what follows

  // The head of a step at e, the same for every walk: Stop where the walk
  // cannot go on (assembly written inline, a label whose depth is not
  // known or disagrees, an instruction that no way reaches), Skip past a
  // label or what is not an instruction, Go on to an instruction, whose
  // depth is `depth`.
  enum Step { Stop, Skip, Go };
  Step step(CgInstr* e) {
    if (e->kind == CgInstr::AsmInstruction || is_inline_asm(e)) return Stop;
    if (is_label(e)) return label(e->extra.label) ? Skip : Stop;
    if (e->kind != CgInstr::Instruction) return Skip;
    return reached ? Go : Stop;
  }

  bool label(const IrSymbol* l) {
    passed.insert(l);
    auto at = depthAt.find(l);
    if (at == depthAt.end()) {
      if (!reached) return false;
      depthAt.emplace(l, depth);
    } else {
      if (reached && at->second != depth) return false;
      depth = at->second;
    }
    reached = true;
    return true;
  }

  bool instruction(CgContext& cx, CgInstr* e, RegisterSet& r, RegisterSet& w) {
    const int id = instruction_id(e);
    const uint32_t f = instruction_flags(e);
    if (id == ins::RETI || id == ins::RETN || id == ins::RST) return false;
    if (id == ins::PUSH) {
      depth += 3;
    } else if (id == ins::POP) {
      depth -= 3;
    } else if ((id == ins::INC || id == ins::DEC) && is_register(e, 0, reg::SP)) {
      depth += id == ins::DEC ? 1 : -1;
    } else if (!(f & (iflag::CALL | iflag::RETURN))) {
      r.zero();
      w.zero();
      register_sets(cx, e, &r, &w, nullptr);
      if (w.test(reg::SP) && !(restoresFromIX && is(e, ins::LD) && is_register(e, 1, reg::IX))) return false;
    }
    if (f & iflag::JUMP) {
      const IrSymbol* t = label_target(e);
      if (!t || (!jumpsBack && passed.count(t))) return false;
      auto [at, fresh] = depthAt.emplace(t, depth);
      if (!fresh && at->second != depth) return false;
      if (passed.count(t) && fresh) return false;
      if (condition_of(e) < 0 && id != ins::DJNZ) reached = false;
    }
    if (f & iflag::RETURN) {
      if (condition_of(e) >= 0 && !returnsOnCondition) return false;
      if (condition_of(e) < 0) reached = false;
    }
    return true;
  }
};

// Each instruction's depth from `from` on; false where it is not known.
bool stack_depths(CgContext& cx, CgInstr* from, std::unordered_map<const CgInstr*, int32_t>& depthOf) {
  StackWalk walk;
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  for (CgInstr* e = from; e; e = e->next) {
    const StackWalk::Step step = walk.step(e);
    if (step == StackWalk::Stop) return false;
    if (step == StackWalk::Skip) continue;
    depthOf[e] = walk.depth;
    if (!walk.instruction(cx, e, r, w)) return false;
  }
  return true;
}

}  // namespace

// Whether the upper byte of the pair (BC, DE or HL) as it is before j is
// read nowhere on the straight run from j: the pair written whole first,
// or reaching a call only in its two low bytes (an argument of 16 bits or
// fewer, or none), through an exchange of DE and HL as well. An operand
// that names the pair itself (a pair copy, an address through it) reads it.
bool upper_byte_unread(CgContext& cx, CgInstr* j, int pair) {
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  for (int k = 0; j && k < 16; j = next_item(j), ++k) {
    if (is_label(j) || j->kind != CgInstr::Instruction || is_inline_asm(j)) return false;
    const uint32_t f = instruction_flags(j);
    if (f & iflag::CALL) {
      if (condition_of(j) >= 0 || listed_routine_of_call(cx, j) >= 0) return false;
      RegisterSet own(machine(cx).setBytes);
      own.set(pair);
      return !call_reads_any(cx, j, own) || takes_narrow(j, pair);
    }
    if (f & (iflag::JUMP | iflag::CONDITIONAL_JUMP | iflag::RETURN)) return false;
    if (is(j, ins::EX) && is_register(j, 0, reg::DE) && is_register(j, 1, reg::HL)) {
      if (pair == reg::DE || pair == reg::HL) pair = pair == reg::DE ? reg::HL : reg::DE;
      continue;
    }
    CgInstr* x = instruction_of(j);
    for (int n = 0; n < x->operandCount && n < 3; ++n)
      if (x->operands[n] && x->operands[n]->mode && register_of(x->operands[n]) == pair &&
          (n != 0 || !is(j, ins::LD) || !is_register_operand(x->operands[0])))
        return false;
    if ((is(j, ins::LD) || is(j, ins::POP)) && is_register(j, 0, pair)) return true;
    r.zero();
    w.zero();
    register_sets(cx, j, &r, &w, nullptr);
    if (r.test(reg::SP) || w.test(reg::SP)) return false;
  }
  return false;
}

// A function that calls others and keeps its frame in IX: a pair stored to
// a frame slot and loaded back as the slot's next access further on in the
// same straight run (across a call: every register may change there) goes
// to the stack with PUSH and comes back with POP, where everything between
// leaves SP where the push put it (pushes popped again, calls whose stack
// arguments were pushed after it) and touches the stack in no other way,
// and where, on every way on from the load, the slot is stored whole again
// before it is read (a value kept in the frame across each of a run of
// calls, as well as the spill of colouring): one byte each instead of
// three, and fewer cycles. Where no slot of the frame is then left, the
// frame's reservation and the restoring of SP at the exits go too, and the
// frame pointer itself may follow (frame_through_sp), unless a run-time
// routine set the frame up.
void spills_through_stack_across_calls(CgContext& cx, int section) {
  FramePrologue f;
  // The frame's set-up made inline, or by a call of __frameset (after the
  // LD HL,-n of its size) or __frameset0 where bytes count first: its last
  // instruction.
  CgInstr* start = frame_prologue(cx, section, f) ? f.add : nullptr;
  if (!start) {
    CgInstr* first = cx.sections[section].first;
    while (first && first->kind != CgInstr::Instruction && !is_inline_asm(first) &&
           first->kind != CgInstr::AsmInstruction)
      first = first->next;
    auto calls = [](CgInstr* e, std::string_view routine) {
      const IrSymbol* callee = is(e, ins::CALL) && condition_of(e) < 0 ? call_target(e) : nullptr;
      return callee && callee->name && std::string_view(callee->name) == routine;
    };
    if (calls(first, "__frameset0")) start = first;
    else if (is(first, ins::LD) && is_register(first, 0, reg::HL) && calls(next_item(first), "__frameset"))
      start = next_item(first);
    if (!start) return;
  }
  struct Access {
    CgInstr* e;
    int k;
    int32_t d;
  };
  std::vector<Access> frame;  // every access below IX
  // Whether IX is read otherwise than as the base of a displacement, at
  // the exits' LD SP,IX and POP IX aside: then the frame's address may be
  // elsewhere, and a slot is left to the spill code alone, which no
  // address reaches.
  bool frameAddressed = false;
  // A frame too large for pushes is reserved by LEA HL,IX-n; LD SP,HL.
  CgInstr* reservation = next_item(start);
  if (!is(reservation, ins::LEA) || !is_register(reservation, 0, reg::HL) || !is(next_item(reservation), ins::LD) ||
      !is_register(next_item(reservation), 0, reg::SP) || !is_register(next_item(reservation), 1, reg::HL))
    reservation = nullptr;
  for (CgInstr* e = start->next; e; e = e->next) {
    if (e->kind == CgInstr::AsmInstruction || is_inline_asm(e)) return;
    if (e->kind != CgInstr::Instruction || e == reservation) continue;
    CgInstr* x = instruction_of(e);
    const bool exit = (is(e, ins::LD) && is_register(e, 0, reg::SP)) || is(e, ins::POP);
    for (int k = 0; k < x->operandCount && k < 3; ++k) {
      const CgOperandImage* o = x->operands[k];
      if (!o || o->mode == 0 || !is_ix_register(register_of(o))) continue;
      // An address within the frame may be read anywhere.
      if (o->mode == am::REG_PLUS || o->mode == am::REGIND) return;
      if (o->mode == am::INDEXED && o->value < 0) frame.push_back({e, k, o->value});
      else if (o->mode != am::INDEXED && !exit) frameAddressed = true;
    }
  }
  if (frame.empty()) return;
  std::unordered_map<const CgInstr*, int32_t> depthOf;
  const bool depthsKnown = start == f.add && stack_depths(cx, start->next, depthOf);

  // The whole-pair stores and loads at a slot, of spill code alone where
  // the frame's address may be taken; a volatile value stays in memory.
  auto pair_store = [&](CgInstr* e) {
    if (!is(e, ins::LD) || instruction_of(e)->operandCount != 2 || !is_indexed(opnd(e, 0), reg::IX) ||
        !is_byte_pair(reg_at(e, 1)) || is_volatile_operand(*opnd(e, 0)))
      return false;
    return !frameAddressed || (opnd(e, 0)->opFlags & 0x200);
  };
  auto pair_load = [&](CgInstr* e, int32_t d) {
    if (!is(e, ins::LD) || instruction_of(e)->operandCount != 2 || !is_indexed(opnd(e, 1), reg::IX) ||
        opnd(e, 1)->value != d || !is_byte_pair(reg_at(e, 0)) || is_volatile_operand(*opnd(e, 1)))
      return false;
    return !frameAddressed || (opnd(e, 1)->opFlags & 0x400);
  };
  // Whether e reaches any byte of the pair's slot at d: an instruction
  // with a pair reaches three bytes (one at d-2 meets it), one of bytes one.
  auto meets_slot = [](CgInstr* e, int32_t d) {
    CgInstr* x = instruction_of(e);
    bool pair = false;
    for (int k = 0; k < x->operandCount && k < 3; ++k)
      pair = pair || (is_register_operand(x->operands[k]) && width_of(x->operands[k]->reg) > 8);
    for (int k = 0; k < x->operandCount && k < 3; ++k) {
      const CgOperandImage* o = x->operands[k];
      if (o && o->mode == am::INDEXED && is_ix_register(register_of(o)) && o->value > d - (pair ? 3 : 1) &&
          o->value < d + 3)
        return true;
    }
    return false;
  };
  std::optional<LabelIndex> labels;
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  std::unordered_set<const CgInstr*> gone;
  for (const Access& store : frame) {
    if (store.k != 0 || !pair_store(store.e)) continue;
    // The straight run from the store to the slot's next access, SP back
    // where it was.
    int32_t depth = 0;
    bool plain = true;
    CgInstr* e = next_item(store.e);
    for (; e && plain && !(e->kind == CgInstr::Instruction && meets_slot(e, store.d)); e = next_item(e)) {
      if (is_label(e) || e->kind != CgInstr::Instruction || is_inline_asm(e)) {
        plain = false;
        break;
      }
      const int id = instruction_id(e);
      const uint32_t fl = instruction_flags(e);
      if (fl & (iflag::JUMP | iflag::CONDITIONAL_JUMP | iflag::RETURN)) plain = false;
      else if (id == ins::PUSH) depth += 3;
      else if (id == ins::POP) {
        depth -= 3;
        // PUSH rr; INC SP; POP rr; DEC SP (a pair's bytes moved down by
        // one): the pop takes the byte above into the pair's upper byte,
        // here a byte of the pushed pair, which is fine where that byte is
        // read nowhere after.
        CgInstr* back = next_item(e);
        if (depth == -1 && is(back, ins::DEC) && is_register(back, 0, reg::SP) && is_byte_pair(reg_at(e, 0)) &&
            upper_byte_unread(cx, next_item(back), reg_at(e, 0))) {
          depth = 0;
          e = back;
        }
      } else if ((id == ins::INC || id == ins::DEC) && is_register(e, 0, reg::SP)) depth += id == ins::DEC ? 1 : -1;
      else if (id == ins::RST || id == ins::PEA) plain = false;
      else if (id == ins::EX) plain = register_of(opnd(e, 0)) != reg::SP;  // EX (SP),HL
      else if (fl & iflag::CALL) {
        // A call reads the arguments pushed for it: all of them above the
        // pair's place (a run-time routine's come in registers).
        if (listed_routine_of_call(cx, e) < 0 && (e->stackArguments < 0 || e->stackArguments > depth)) plain = false;
      } else {
        r.zero();
        w.zero();
        register_sets(cx, e, &r, &w, nullptr);
        if (r.test(reg::SP) || w.test(reg::SP)) plain = false;
      }
      if (depth < 0) plain = false;  // a pop of what came before the store
    }
    if (!plain || !e || depth != 0 || !pair_load(e, store.d)) continue;
    CgInstr* load = e;
    // The slot keeps its earlier value from here on: every way on from the
    // load must store it whole before it reads any byte of it.
    auto step = [&](CgInstr* j, bool&) {
      if (meets_slot(j, store.d)) return pair_store(j) && opnd(j, 0)->value == store.d ? Way::Dead : Way::Live;
      const uint32_t fl = instruction_flags(j);
      if ((fl & iflag::RETURN) && condition_of(j) < 0) return fl & iflag::JUMP ? Way::Live : Way::Dead;
      return Way::On;
    };
    int budget = 256;
    if (!labels) labels.emplace(cx, section);
    if (!every_way<bool>(cx, section, load->next, false, step, budget, nullptr, &*labels)) continue;
    const CgOperandImage source = fixed_register_operand(cx, reg_at(store.e, 1)),
                         target = fixed_register_operand(cx, reg_at(load, 0));
    reshape_instruction(cx, store.e, ins::PUSH, {&source});
    rebuild_instruction(cx, store.e, 1);
    rewrite_instruction(cx, load, ins::POP, {&target});
    gone.insert(store.e);
    gone.insert(load);
    // The depths of what lies between moved by the push: known again only
    // by walking anew, which the frame's removal below does not need (it
    // wants depth 0 at the exits, and the pair is popped before them).
  }
  if (gone.empty()) return;
  for (const Access& a : frame)
    if (!gone.count(a.e)) return;  // the frame keeps other slots
  if (start != f.add) return;      // a frame set up by a routine stays

  // The reservation: pushes of any pair and steps of SP, exactly the frame.
  std::vector<CgInstr*> reserve;
  int32_t made = 0;
  for (CgInstr* e = next_item(f.add); is(e, ins::PUSH) || (is(e, ins::DEC) && is_register(e, 0, reg::SP));
       e = next_item(e)) {
    if (is(e, ins::PUSH) && !is_byte_pair(reg_at(e, 0))) return;
    made += is(e, ins::PUSH) ? 3 : 1;
    reserve.push_back(e);
  }
  if (!depthsKnown || made != -cx.frameSize) return;
  // Each LD SP,IX stands where SP is at the reservation again.
  std::vector<CgInstr*> restores;
  const int32_t reserved = made;
  for (CgInstr* e = f.add->next; e; e = e->next) {
    if (!is(e, ins::LD) || !is_register(e, 0, reg::SP) || !is_register(e, 1, reg::IX)) continue;
    auto at = depthOf.find(e);
    if (at == depthOf.end() || at->second != reserved) return;
    restores.push_back(e);
  }
  for (CgInstr* e : reserve) delete_instruction(cx, e, nullptr);
  for (CgInstr* e : restores) delete_instruction(cx, e, nullptr);
  cx.frameSize = 0;
}

// Each label of the section whose code (past any labels beside it) starts
// with an exit that `is_exit` knows, with the exit's first instruction.
template <class IsExit>
std::unordered_map<const IrSymbol*, CgInstr*> exits_after_labels(CgContext& cx, int section, const IsExit& is_exit) {
  std::unordered_map<const IrSymbol*, CgInstr*> exits;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is_label(e) || !e->extra.label) continue;
    CgInstr* x = next_item(e);
    while (x && is_label(x)) x = next_item(x);
    if (x && is_exit(x)) exits[e->extra.label] = x;
  }
  return exits;
}

// Once the frame has gone a function's exit is RET alone: a jump there,
// plain or on a condition, becomes the return itself (RET or RET cc, one
// byte for two and no jump before the return).
void jumps_to_lone_returns(CgContext& cx, int section) {
  const auto returns =
      exits_after_labels(cx, section, [](CgInstr* x) { return is(x, ins::RET) && condition_of(x) < 0; });
  if (returns.empty()) return;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!(is(e, ins::JR) || is(e, ins::JP)) || is_inline_asm(e)) continue;
    const CgOperandImage* to = opnd(e, 1);
    if (!to || to->mode != am::SYMADDR || !to->symbol || !returns.count(to->symbol)) continue;
    CgOperandImage condition = *opnd(e, 0);
    const bool conditional = am::is_condition(condition.mode);
    if (conditional && !has_form_as(cx, e, ins::RET, {&condition})) continue;
    rewrite_instruction(cx, e, ins::RET, {conditional ? &condition : nullptr});
  }
}

// A function that calls others but keeps nothing in its frame besides its
// parameters, and reads them at most three times on a way without loops,
// needs no frame pointer: each read takes its parameter's address from the
// stack pointer (LD HL,n; ADD HL,SP and the access through HL) where HL and
// the flags are free, and PUSH IX; LD IX,0; ADD IX,SP and POP IX go: eleven
// bytes and some nineteen cycles a call, for three bytes and two cycles a
// read. The stack pointer's distance from the frame is followed through
// the pushes and pops of the code, and must agree at each label; a jump
// back, any other change of SP, a local or a read of the saved IX or the
// return address leaves the frame as it is.
constexpr int kStackReadsAtMost = 3;
constexpr int kAddFlags[] = {14, 15, 16, 42};  // HC N CF, and F as a whole: what ADD HL,SP writes

bool frame_through_sp(CgContext& cx, int section) {
  spills_through_stack_across_calls(cx, section);
  FramePrologue prologue;
  if (!frame_prologue(cx, section, prologue)) return false;
  CgInstr *push = prologue.push, *load = prologue.load, *add = prologue.add;
  struct Read {
    CgInstr* e;
    int k;
    int32_t offset;  // from the stack pointer at the read
  };
  std::vector<Read> reads;
  CgInstr* pop = nullptr;
  StackWalk walk;  // bytes pushed since the frame
  walk.jumpsBack = walk.restoresFromIX = walk.returnsOnCondition = false;
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  for (CgInstr* e = add->next; e; e = e->next) {
    const StackWalk::Step step = walk.step(e);
    if (step == StackWalk::Stop) return false;
    if (step == StackWalk::Skip) continue;
    if (is(e, ins::POP) && is_register(e, 0, reg::IX)) {
      if (pop || walk.depth != 0) return false;
      pop = e;
      continue;
    }
    CgInstr* x = instruction_of(e);
    int onFrame = 0;
    for (int k = 0; k < x->operandCount; ++k) {
      const CgOperandImage* o = x->operands[k];
      const int n = o && o->mode ? register_of(o) : -1;
      if (!is_ix_register(n)) continue;
      if (n != reg::IX || o->mode != am::INDEXED || o->value < 6 || ++onFrame > 1) return false;
      reads.push_back({e, k, walk.depth + o->value - 3});
    }
    if (!walk.instruction(cx, e, r, w)) return false;
  }
  if (!pop || reads.size() > size_t(kStackReadsAtMost)) return false;

  int blocks = 0;
  CgBlock* graph = numbered_graph(
      cx, section, [](CgInstr*) { return true; }, &blocks);
  if (!graph) return false;
  bool free = true;
  {
    PairLiveness hl(cx, graph, blocks, reg::HL);
    const PairGroup group = pair_group(cx, reg::HL);
    for (const Read& read : reads) {
      auto holds = [&](CgBlock* b) {
        for (CgInstr* j = b->first; j; j = j->next) {
          if (j == read.e) return true;
          if (j == b->last) break;
        }
        return false;
      };
      CgBlock* b = graph;
      while (b && !holds(b)) b = b->next;
      const CgOperandImage at = through_pair(cx, reg::HL, opnd(read.e, read.k));
      r.zero();
      w.zero();
      register_sets(cx, read.e, &r, &w, nullptr);
      // HL is free where the read does not take it and nothing after reads
      // it before it is written, or where the read fills it whole.
      const bool fills = read.k == 0 && is_register(read.e, 0, reg::HL);
      const bool hlFree =
          b && (fills || (r.disjoint(group.own) &&
                          (hl.dead_after(read.e, b) || pair_bytes_dead_after(cx, section, read.e, reg::HL))));
      free = free && hlFree && fits_with(cx, read.e, read.k, at) && flags_free_after(cx, read.e->prev, kAddFlags);
    }
  }
  free_flow_graph(graph);
  if (!free) return false;

  const CgOperandImage hl = fixed_register_operand(cx, reg::HL), sp = fixed_register_operand(cx, reg::SP);
  for (const Read& read : reads) {
    // The read moves two places on; its own place takes LD HL,n, then
    // ADD HL,SP.
    CgInstr* access = insert_copy_after(cx, read.e);
    CgInstr* sum = insert_copy_after(cx, read.e);
    CgOperandImage n{};
    n.mode = am::IMMSCALAR;
    n.type = cx.int24_type;
    n.value = read.offset;
    reshape_instruction(cx, read.e, ins::LD, {&hl, &n});
    rebuild_instruction(cx, read.e, 1);
    rewrite_instruction(cx, sum, ins::ADD, {&hl, &sp});
    set_operand(cx, instruction_of(access), read.k, through_pair(cx, reg::HL, opnd(access, read.k)));
    rebuild_instruction(cx, access, 1);
  }
  for (CgInstr* e : {pop, add, load, push}) delete_instruction(cx, e, nullptr);
  for (int n : {int(reg::HL), int(reg::H), int(reg::L)}) bitset_set(cx.used_registers, n);
  jumps_to_lone_returns(cx, section);
  return true;
}

// After a call its stack arguments come off with a POP a word, four cycles
// each. From three words on, where nothing reads the popped pairs, HL or
// the flags ADD HL,SP writes before they are written again,
// LD HL,n; ADD HL,SP; LD SP,HL takes them off at once in six cycles (for
// three bytes more with three words, two with four). Not where the bytes
// count first.
constexpr int kPopsForOneStep = 3;

void stack_arguments_off_at_once(CgContext& cx, int section) {
  if (cx.sw.noOpt || cx.sw.optSize || cx.sw.debug) return;
  std::vector<std::vector<CgInstr*>> runs;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (e->kind != CgInstr::Instruction || !(instruction_flags(e) & iflag::CALL) || condition_of(e) >= 0) continue;
    std::vector<CgInstr*> pops;
    for (CgInstr* x = next_item(e); is(x, ins::POP) && is_byte_pair(reg_at(x, 0)); x = next_item(x)) pops.push_back(x);
    // Only the call's own arguments: a pop beyond them restores a value.
    const int32_t words = e->stackArguments >= 0 ? e->stackArguments / 3 : 0;
    if (int(pops.size()) > words) pops.resize(size_t(words));
    if (int(pops.size()) < kPopsForOneStep) continue;
    CgInstr* last = pops.back();
    std::vector<int> pairs = {reg::HL};
    for (CgInstr* p : pops)
      if (std::find(pairs.begin(), pairs.end(), reg_at(p, 0)) == pairs.end()) pairs.push_back(reg_at(p, 0));
    bool free = flags_free_after(cx, last, kAddFlags);
    for (int pair : pairs) free = free && pair_bytes_dead_after(cx, section, last, pair);
    if (!free) continue;
    e = last;
    runs.push_back(std::move(pops));
  }
  const CgOperandImage hl = fixed_register_operand(cx, reg::HL), sp = fixed_register_operand(cx, reg::SP);
  for (const std::vector<CgInstr*>& pops : runs) {
    CgOperandImage n{};
    n.mode = am::IMMSCALAR;
    n.type = cx.int24_type;
    n.value = 3 * int32_t(pops.size());
    reshape_instruction(cx, pops[0], ins::LD, {&hl, &n});
    rebuild_instruction(cx, pops[0], 1);
    reshape_instruction(cx, pops[1], ins::ADD, {&hl, &sp});
    rebuild_instruction(cx, pops[1], 1);
    reshape_instruction(cx, pops[2], ins::LD, {&sp, &hl});
    rebuild_instruction(cx, pops[2], 1);
    for (size_t k = 3; k < pops.size(); ++k) delete_instruction(cx, pops[k], nullptr);
    for (int r : {int(reg::HL), int(reg::H), int(reg::L)}) bitset_set(cx.used_registers, r);
  }
}

// The source's two bytes loaded right before the copy of their pair (LD C,x;
// LD B,y; LD DE,BC, either order), and the source dead after it: the loads
// go to the destination's bytes instead and the copy goes (the copy's
// caller has found the destination's third byte unread). The loads read
// neither pair. Answers the second load where it did, else null.
CgInstr* bytes_loaded_into(CgContext& cx, int section, CgInstr* copy, const PairGroup& source, const PairGroup& target,
                           const PairBytes& from, const PairBytes& to) {
  CgInstr* second = previous_item(copy);
  CgInstr* first = second ? previous_item(second) : nullptr;
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  bool high = false, low = false;
  for (CgInstr* x : {first, second}) {
    if (!is(x, ins::LD) || is_inline_asm(x) || instruction_of(x)->operandCount != 2) return nullptr;
    const int n = reg_at(x, 0);
    if (n == from.high && !high) high = true;
    else if (n == from.low && !low) low = true;
    else return nullptr;
    r.zero();
    w.zero();
    register_sets(cx, x, &r, &w, nullptr);
    if (!r.disjoint(source.own) || !r.disjoint(target.own)) return nullptr;
  }
  if (!pair_bytes_dead_after(cx, section, copy, source.pair)) return nullptr;
  CgOperandImage places[2] = {fixed_register_operand(cx, reg_at(first, 0) == from.high ? to.high : to.low),
                              fixed_register_operand(cx, reg_at(second, 0) == from.high ? to.high : to.low)};
  CgOperandImage values[2] = {*opnd(first, 1), *opnd(second, 1)};
  if (!has_form_as(cx, first, ins::LD, {&places[0], &values[0]}) ||
      !has_form_as(cx, second, ins::LD, {&places[1], &values[1]}))
    return nullptr;
  rewrite_instruction(cx, first, ins::LD, {&places[0], &values[0]});
  rewrite_instruction(cx, second, ins::LD, {&places[1], &values[1]});
  delete_instruction(cx, copy, nullptr);
  return second;
}

// A copy from pair to pair (which the machine makes as PUSH and POP, four
// times the cycles of a byte move) whose destination is then read only a
// byte at a time, on every way on until it is written whole, ends there or
// is left behind by a call: its third byte is nobody's, and LD H,B; LD L,C
// (the same two bytes) does. A read of the whole pair, a call or run-time
// routine that takes it, or a return of the function's value in it keeps
// the copy.
void byte_copies_of_pairs(CgContext& cx, int section) {
  if (cx.sw.noOpt || cx.sw.debug) return;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is(e, ins::LD) || is_inline_asm(e) || instruction_of(e)->operandCount != 2) continue;
    const int to = reg_at(e, 0), from = reg_at(e, 1);
    if (!is_byte_pair(to) || !is_byte_pair(from) || to == from) continue;
    const PairGroup g = pair_group(cx, to);
    const PairBytes* d = pair_bytes(to);
    if (!read_bytewise_after(cx, section, e, to)) continue;
    const PairBytes* s = pair_bytes(from);
    const CgOperandImage dh = fixed_register_operand(cx, d->high), sh = fixed_register_operand(cx, s->high),
                         dl = fixed_register_operand(cx, d->low), sl = fixed_register_operand(cx, s->low);
    if (CgInstr* loaded = bytes_loaded_into(cx, section, e, pair_group(cx, from), g, *s, *d)) {
      e = loaded;
      continue;
    }
    CgInstr* low = insert_copy_after(cx, e);
    rewrite_instruction(cx, e, ins::LD, {&dh, &sh});
    rewrite_instruction(cx, low, ins::LD, {&dl, &sl});
    e = low;
  }
}

// A plain jump to the exit of a function that keeps its frame pointer,
// POP IX; RET, becomes that exit itself: one byte more, and no jump before
// the return (three cycles). Not where the bytes count first.
void exits_for_jumps(CgContext& cx, int section) {
  if (cx.sw.noOpt || cx.sw.optSize || cx.sw.debug) return;
  const auto exits = exits_after_labels(cx, section, [](CgInstr* x) {
    CgInstr* ret = next_item(x);
    return is(x, ins::POP) && is_register(x, 0, reg::IX) && is(ret, ins::RET) && condition_of(ret) < 0 &&
           !is_inline_asm(x) && !is_inline_asm(ret);
  });
  if (exits.empty()) return;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!(is(e, ins::JR) || is(e, ins::JP)) || is_inline_asm(e) || am::is_condition(opnd(e, 0)->mode)) continue;
    const CgOperandImage* to = opnd(e, 1);
    if (!to || to->mode != am::SYMADDR || !to->symbol) continue;
    auto at = exits.find(to->symbol);
    if (at == exits.end()) continue;
    const CgOperandImage ix = *opnd(at->second, 0);
    CgInstr* ret = insert_copy_after(cx, e);
    rewrite_instruction(cx, e, ins::POP, {&ix});
    rewrite_instruction(cx, ret, ins::RET, {nullptr});
    e = ret;
  }
}

// A frame in IY that holds one value only, spilled at the entry and read
// back once (a parameter that came in a register the code wanted, or kept
// for the return): the value goes to the stack with PUSH and comes back
// with POP, and the frame goes. Between the two nothing may touch SP or
// IY, no way may leave or enter, and no way may come back to the read:
// every jump there goes to a label there, and none after the read goes
// back to it or before.
void spill_through_stack(CgContext& cx, CgInstr* load, CgInstr* add) {
  // The frame's bytes: DEC SP, or PUSH of what a pair holds.
  CgInstr* e = next_item(add);
  std::vector<CgInstr*> reserve;
  int k = 0;
  for (; e; e = next_item(e)) {
    if (is(e, ins::DEC) && is_register(e, 0, reg::SP)) k += 1;
    else if (is(e, ins::PUSH) && is_byte_pair(reg_at(e, 0))) k += 3;
    else break;
    reserve.push_back(e);
  }
  if (k < 2) return;
  // The stores: a pair at IY+d, or the low and high bytes of a pair at
  // IY+d and IY+d+1.
  auto stored = [&](CgInstr* x) {
    return is(x, ins::LD) && is_indexed(opnd(x, 0), reg::IY) && is_register_operand(opnd(x, 1)) &&
           opnd(x, 0)->value < 0 && opnd(x, 0)->value >= -k;
  };
  if (!stored(e)) return;
  const int32_t d = opnd(e, 0)->value;
  std::vector<CgInstr*> stores = {e};
  int pair = -1;
  if (is_byte_pair(reg_at(e, 1))) {
    pair = reg_at(e, 1);
  } else if (CgInstr* high = next_item(e); stored(high) && opnd(high, 0)->value == d + 1) {
    const PairBytes* b = pair_holding(reg_at(e, 1));
    if (b && reg_at(e, 1) == b->low && reg_at(high, 1) == b->high) pair = b->pair;
    stores.push_back(high);
  }
  if (pair < 0) return;
  // Everything after the stores, in order, with the labels' places.
  std::vector<CgInstr*> order;
  std::unordered_map<const IrSymbol*, size_t> labels;
  for (CgInstr* x = next_item(stores.back()); x; x = next_item(x)) {
    if (is_label(x) && x->extra.label) labels[x->extra.label] = order.size();
    order.push_back(x);
  }
  size_t read = order.size();
  std::vector<CgInstr*> restores;
  for (size_t n = 0; n < order.size(); ++n) {
    CgInstr* x = order[n];
    if (is_label(x)) continue;
    if (x->kind != CgInstr::Instruction) return;
    if (is(x, ins::LD) && is_register(x, 0, reg::SP) && is_register(x, 1, reg::IY)) {
      restores.push_back(x);
      continue;
    }
    const uint32_t f = instruction_flags(x);
    if ((f & iflag::CALL) || is(x, ins::RST) || is(x, ins::PUSH) || is(x, ins::POP) || is(x, ins::PEA)) return;
    if (f & (iflag::JUMP | iflag::CONDITIONAL_JUMP)) {
      const IrSymbol* t = call_target(x);
      auto at = t ? labels.find(t) : labels.end();
      if (at == labels.end()) return;  // a computed jump, or one back before the stores
      // After the read no way goes back to it or before it.
      if (read != order.size() && at->second <= read) return;
    }
    if ((f & iflag::RETURN) && read == order.size()) return;
    CgInstr* i = instruction_of(x);
    bool touches = false, isRead = false;
    for (int m = 0; m < i->operandCount && m < 3; ++m) {
      const CgOperandImage* o = i->operands[m];
      if (!o || o->mode == 0) continue;
      const int q = register_of(o);
      if (q == reg::SP || is_iy_register(q)) touches = true;
      if (m == 1 && is(x, ins::LD) && is_indexed(o, reg::IY) && o->value == d) isRead = true;
    }
    if (!touches) continue;
    const int to = reg_at(x, 0);
    if (!isRead || read != order.size() || !is_byte_pair(to)) return;
    read = n;
  }
  if (read == order.size() || restores.empty()) return;
  // The ways before the read stay between the stores and the read.
  for (size_t n = 0; n < read; ++n) {
    if (!(instruction_flags(order[n]) & (iflag::JUMP | iflag::CONDITIONAL_JUMP))) continue;
    auto at = labels.find(call_target(order[n]));
    if (at->second >= read) return;
  }
  CgInstr* reader = order[read];
  const CgOperandImage source = fixed_register_operand(cx, pair),
                       target = fixed_register_operand(cx, reg_at(reader, 0));
  reshape_instruction(cx, stores.front(), ins::PUSH, {&source});
  rebuild_instruction(cx, stores.front(), 1);
  rewrite_instruction(cx, reader, ins::POP, {&target});
  for (size_t n = 1; n < stores.size(); ++n) delete_instruction(cx, stores[n], nullptr);
  for (CgInstr* x : reserve) delete_instruction(cx, x, nullptr);
  for (CgInstr* x : restores) delete_instruction(cx, x, nullptr);
  delete_instruction(cx, add, nullptr);
  delete_instruction(cx, load, nullptr);
}

// A function that calls nothing keeps its frame in IY, which every call may
// change and so no caller keeps a value in across one: the prologue's
// PUSH IX and the epilogue's POP IX go (four bytes and some ten cycles a
// call), LD IX,0; ADD IX,SP becomes LD IY,0; ADD IY,SP, and each frame
// access moves over to IY. IY then holds the stack pointer at entry, where
// IX held it less the saved IX: a parameter at IX+d (d from 6) is at
// IY+d-3, and the locals, reserved below the stack pointer as before, stay
// at the same displacements below the new frame pointer.
//
// Only where the frame is IX's alone: the function uses IY nowhere else,
// holds no inline assembly and no interrupt return, and names IX only in
// the prologue and epilogue, in frame accesses and in LEA from the frame.
// A frame access between IX+0 and IX+5 (the saved IX, the return address)
// leaves the frame as it is.
bool frame_in_iy(CgContext& cx, int section) {
  FramePrologue prologue;
  if (!frame_prologue(cx, section, prologue)) return false;
  CgInstr *push = prologue.push, *load = prologue.load, *add = prologue.add;
  std::vector<CgInstr*> pops, stackLoads;
  std::vector<std::pair<CgInstr*, int>> accesses;  // instruction, operand
  for (CgInstr* e = add->next; e; e = e->next) {
    if (e->kind == CgInstr::AsmInstruction || is_inline_asm(e)) return false;
    if (e->kind != CgInstr::Instruction) continue;
    const int id = instruction_id(e);
    if (id == ins::RETI || id == ins::RETN || id == ins::CALL || id == ins::RST) return false;
    if (is(e, ins::POP) && is_register(e, 0, reg::IX)) {
      pops.push_back(e);
      continue;
    }
    if (id == ins::LD && register_of(opnd(e, 0)) == reg::SP && is_register_operand(opnd(e, 1)) &&
        register_of(opnd(e, 1)) == reg::IX) {
      stackLoads.push_back(e);
      continue;
    }
    CgInstr* x = instruction_of(e);
    for (int k = 0; k < x->operandCount; ++k) {
      const CgOperandImage* o = x->operands[k];
      if (!o || o->mode == 0) continue;
      const int r = register_of(o);
      if (is_iy_register(r)) return false;
      if (!is_ix_register(r)) continue;
      const bool frame = r == reg::IX && (o->mode == am::INDEXED || (o->mode == am::REG_PLUS && id == ins::LEA));
      if (!frame || (o->value >= 0 && o->value < 6)) return false;
      accesses.emplace_back(e, k);
    }
  }
  if (pops.size() != 1) return false;

  const CgOperandImage iy = fixed_register_operand(cx, reg::IY), sp = fixed_register_operand(cx, reg::SP);
  const CgOperandImage start = *opnd(load, 1);  // the zero
  rewrite_instruction(cx, load, ins::LD, {&iy, &start});
  rewrite_instruction(cx, add, ins::ADD, {&iy, &sp});
  for (CgInstr* e : stackLoads) {
    rewrite_instruction(cx, e, ins::LD, {&sp, &iy});
  }
  for (auto [e, k] : accesses) {
    CgOperandImage o = *opnd(e, k);
    o.reg = iy.reg;
    if (o.value >= 6) o.value -= 3;
    set_operand(cx, e, k, o);
    rebuild_instruction(cx, e, 1);
  }
  delete_instruction(cx, pops.front(), nullptr);
  delete_instruction(cx, push, nullptr);
  for (int r : {int(reg::IY), 28, 29, 35}) bitset_set(cx.used_registers, r);
  spill_through_stack(cx, load, add);
  return true;
}

}  // namespace velmora::cg
