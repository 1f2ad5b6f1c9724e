// Redundant load removal: the last optimisation of a function, over the
// finished instruction list and the flow graph of the last mdiopt run.
//
// A load LD r, s of a register goes when every path into its block already
// leaves the value of s in r and nothing in the block before the load has
// changed r or s. Each predecessor is walked backwards from its end: a load
// of r from s by the same instruction proves the value; anything else that
// writes r, or any part of s, disproves it; reaching a block's start goes on
// into its own predecessors, and a block met twice, or the function's
// entry, disproves it. Calls of unknown functions change every register,
// and so does inline assembly the code generator could not read.
#include <algorithm>

#include "phases.h"

namespace velmora::cg {

namespace {

enum class Entry { Skipped, Instruction, Opaque };

// What an entry of the list is to this phase. Inline assembly read as an
// instruction counts with its registers but is never removed itself.
Entry entry_kind(const CgInstr* e) {
  if (e->kind == CgInstr::Instruction) return e->instruction ? Entry::Instruction : Entry::Skipped;
  if (e->kind == CgInstr::AsmInstruction)
    return e->extra.recognised && e->extra.recognised->instruction ? Entry::Instruction : Entry::Opaque;
  return is_inline_asm(e) ? Entry::Opaque : Entry::Skipped;
}

bool is_register(const CgOperandImage* o) { return o && o->mode == am::REGDIR && o->reg; }

// The index of the first operand the instruction writes, a register or
// memory; -1 for none.
int first_written_operand(const CgInstr* e, uint32_t access) {
  for (int i = 0; i < e->operandCount && i < 3; ++i)
    if ((access >> (28 - 4 * i)) & 0xA) return i;
  return -1;
}

bool same(const CgOperandImage* x, const CgOperandImage* y) {
  if (!x || !y) return false;
  CgOperand a{}, b{};
  static_cast<CgOperandImage&>(a) = *x;
  static_cast<CgOperandImage&>(b) = *y;
  return same_operand(a, b) != 0;
}

bool is_move(const CgInstr* e) { return e->instruction && (e->instruction->flags & iflag::MOVE); }

// A move of a register into itself: it leaves every register as it was.
bool moves_register_into_itself(const CgInstr* e, int n) {
  return is_move(e) && e->operandCount == 2 && is_register(e->operands[1]) && register_number(e->operands[1]->reg) == n;
}

struct Load {
  CgInstr* instr;
  int r;                    // the register loaded
  const CgOperandImage* s;  // what it is loaded from
  bool fromRegister;
  RegisterSet sourceParts;  // s and the registers within it, when a register
};

class Run {
 public:
  Run(CgContext& cx, int blocks)
      : cx_(cx),
        bytes_(machine(cx).setBytes),
        reads_(bytes_),
        defs_(bytes_),
        defined_(bytes_),
        walked_(bytes_),
        visited_(size_t(blocks) / 8 + 1) {}

  void block(CgBlock* b) {
    defined_.zero();
    for (CgInstr* e = b->first; e && b->last && e->number <= b->last->number;) {
      CgInstr* next = e->next;
      Entry kind = entry_kind(e);
      if (kind == Entry::Opaque) {
        defined_.fill();
      } else if (kind == Entry::Instruction) {
        uint32_t access = 0;
        definitions(e, defs_, access, false);
        Load load{nullptr, 0, nullptr, false, RegisterSet(bytes_)};
        if (e->kind == CgInstr::Instruction && candidate(e, access, load) && redundant(b, load)) {
          delete_in_block(cx_, e, b);
          e = next;
          continue;
        }
        defined_.or_with(defs_);
      }
      e = next;
    }
  }

 private:
  // The registers an instruction defines. A call of a listed run-time
  // routine defines what its contract writes (in the load's own block with
  // the registers those are parts of), any other call every register. In a
  // predecessor every part of what an instruction writes counts too.
  void definitions(CgInstr* e, RegisterSet& d, uint32_t& access, bool predecessor) {
    register_sets(cx_, e, &reads_, &d, &access);
    if (instruction_flags(e) & iflag::CALL) {
      int k = listed_routine_of_call(cx_, e);
      if (k < 0) {
        d.fill();
        return;
      }
      const uint8_t* writes = routine_sets(cx_, k).writes;
      for (int n = 1; n < kFixedRegisters; ++n)
        if (bitset_test(writes, n)) {
          mark_register_set(cx_, &d, &cx_.registers[n], !predecessor);
          mark_register_sons(cx_, &d, &cx_.registers[n], !predecessor);
        }
      return;
    }
    if (!predecessor) return;
    for_each_register(d, [&](int n) {
      if (n < kFixedRegisters) mark_register_sons(cx_, &d, &cx_.registers[n], true);
    });
  }

  // LD r, s of a register r from a register, an integer or an address,
  // with neither changed before it in its block.
  bool candidate(CgInstr* e, uint32_t access, Load& load) {
    if (e->operandCount != 2) return false;
    int w = first_written_operand(e, access);
    if (w < 0 || !is_register(e->operands[w])) return false;
    const CgOperandImage* s = e->operands[1];
    if (!s || (s->mode != am::REGDIR && s->mode != am::IMMSCALAR && s->mode != am::SYMADDR)) return false;
    if (s->mode == am::REGDIR && !s->reg) return false;
    load.instr = e;
    load.r = register_number(e->operands[w]->reg);
    load.s = s;
    load.fromRegister = s->mode == am::REGDIR;
    if (defined_.test(load.r)) return false;
    if (load.fromRegister) {
      if (defined_.test(register_number(s->reg))) return false;
      load.sourceParts = RegisterSet(bytes_);
      mark_register_sons(cx_, &load.sourceParts, s->reg, true);
    }
    return true;
  }

  // Whether every predecessor of the block leaves the load's value.
  bool redundant(CgBlock* b, const Load& load) {
    if (b->predecessors.empty()) return false;
    for (CgBlock* p : b->predecessors) {
      std::fill(visited_.begin(), visited_.end(), uint8_t(0));
      visit(b);
      if (!reaches(p, load)) return false;
    }
    return true;
  }

  bool visited(const CgBlock* b) const {
    size_t i = size_t(b->id) >> 3;
    return i < visited_.size() && (visited_[i] & (0x80 >> (b->id & 7)));
  }
  void visit(const CgBlock* b) {
    size_t i = size_t(b->id) >> 3;
    if (i >= visited_.size()) visited_.resize(i + 1, 0);
    visited_[i] |= uint8_t(0x80 >> (b->id & 7));
  }

  enum class Walk { Proved, Disproved, ReachedStart };

  // Every path that ends at the end of `first` leaves the value: the
  // blocks are searched depth first, each at most once.
  bool reaches(CgBlock* first, const Load& load) {
    std::vector<CgBlock*> stack{first};
    while (!stack.empty()) {
      CgBlock* p = stack.back();
      stack.pop_back();
      if (!p) continue;
      if (visited(p)) return false;
      visit(p);
      Walk w = walk(p, load);
      if (w == Walk::Disproved) return false;
      if (w == Walk::Proved) continue;
      if (p->predecessors.empty()) return false;
      for (auto q = p->predecessors.rbegin(); q != p->predecessors.rend(); ++q) stack.push_back(*q);
    }
    return true;
  }

  Walk walk(CgBlock* p, const Load& load) {
    // Inline assembly the code generator could not read is no item of a
    // block: the walk starts after the block's last item, at the end of
    // the directives that follow it.
    CgInstr* end = p->last;
    while (end && end->next && !is_item(end->next)) end = end->next;
    for (CgInstr* j = end; j; j = j == p->first ? nullptr : j->prev) {
      Entry kind = entry_kind(j);
      if (kind == Entry::Skipped) continue;
      if (kind == Entry::Opaque) return Walk::Disproved;
      uint32_t access = 0;
      definitions(j, walked_, access, true);
      CgInstr* i = instruction_of(j);
      if (load.fromRegister) {
        bool touched = false;
        for_each_register(load.sourceParts, [&](int n) { touched = touched || walked_.test(n); });
        if (touched) return Walk::Disproved;
      }
      int w = first_written_operand(i, access);
      if (w < 0) {
        if (walked_.test(load.r)) return Walk::Disproved;
        continue;
      }
      const CgOperandImage* written = i->operands[w];
      if (is_register(written) && register_number(written->reg) == load.r) {
        if (i->operandCount != 2) return Walk::Disproved;
        if (is_move(i) && i->instruction == load.instr->instruction && same(i->operands[1], load.s))
          return Walk::Proved;
        if (moves_register_into_itself(i, load.r)) continue;
        return Walk::Disproved;
      }
      if (same(written, load.s)) {
        // J writes the register the load reads: LD s, r leaves them equal.
        if (i->operandCount == 2 && is_move(i) && is_register(i->operands[1]) &&
            register_number(i->operands[1]->reg) == load.r)
          return Walk::Proved;
        if (is_register(written) && moves_register_into_itself(i, register_number(written->reg))) continue;
        return Walk::Disproved;
      }
      if (!walked_.test(load.r)) continue;
      // r changes through another operand, as a part of another register,
      // or implicitly: only a move of a register into itself keeps it.
      if (is_register(written) && moves_register_into_itself(i, register_number(written->reg))) continue;
      return Walk::Disproved;
    }
    return Walk::ReachedStart;
  }

  CgContext& cx_;
  int bytes_;
  // What the load's own block has defined so far; what the instruction of
  // the block and one of a predecessor define (the walk must not overwrite
  // the former, which joins defined_ when the load stays).
  RegisterSet reads_, defs_, defined_, walked_;
  std::vector<uint8_t> visited_;
};

}  // namespace

void reaching_definitions(CgContext& cx, CgBlock* first) {
  if (cx.keys[key::ReduceOptimization] != 0) return;
  int blocks = 0;
  for (CgBlock* b = first; b; b = b->next) blocks = std::max(blocks, b->id + 1);
  Run run(cx, blocks);
  for (CgBlock* b = first; b; b = b->next) run.block(b);
}

}  // namespace velmora::cg
