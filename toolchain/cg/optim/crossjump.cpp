// Cross jumping over the finished instruction list of a function.
//
// Where two blocks both continue into the same block, one by falling through
// (or jumping) and one by a jump, and both end in the same instructions, the
// jumping block keeps only what differs and jumps into the other block's
// copy of the common instructions, to a new label placed in front of it.
//
// The walk backwards over the two copies stops at a label: control must
// reach the removed copy only by running into it from the instruction
// before. The flow graph of the last mdiopt run is read and not updated
// (a jumping block that loses all its own entries is given its jump as its
// first entry, so that walks of its entries stay inside it); once a block
// jumps into the middle of another the graph no longer tells the paths, and
// the optimiser builds it again for the phase after this one.
#include <cstring>

#include "phases.h"

namespace velmora::cg {

namespace {

// Inline assembly may define its own labels and jump anywhere, and is the
// program's own: it is never cut out, and no label is placed before it.
bool is_inline_code(const CgInstr* e) { return e->kind == CgInstr::AsmInstruction || is_inline_asm(e); }

// The block's last machine instruction: from its last entry back over
// everything that is not an instruction, down to its first entry at most.
// Null when inline assembly comes after it.
CgInstr* last_machine_instruction(CgBlock* b) {
  CgInstr* e = b->last;
  while (e && e != b->first && e->kind != CgInstr::Instruction) {
    if (is_inline_code(e)) return nullptr;
    e = e->prev;
  }
  return e && !is_inline_code(e) ? e : nullptr;
}

// The nearest instruction, label or inline assembly at or before `e`.
CgInstr* item_at_or_before(CgInstr* e) {
  while (e && e->kind != CgInstr::Instruction && !is_label(e) && !is_inline_code(e)) e = e->prev;
  return e;
}

// An unconditional jump to a label: the block jumps into its successor.
bool is_jumping_instruction(const CgInstr* e) {
  if (!e || e->kind != CgInstr::Instruction || !e->instruction || e->operandCount == 0) return false;
  uint32_t f = e->instruction->flags;
  if (!(f & iflag::JUMP) || (f & iflag::CONDITIONAL_JUMP)) return false;
  const CgOperandImage* target = e->operands[e->operandCount - 1];
  return target && target->mode == am::SYMADDR;
}

bool only_successor_is(const CgBlock* p, const CgBlock* b) { return p->successor1 == b && !p->successor2; }

// Whether `e` lies after `from` and before `to` in the list.
bool lies_between(const CgInstr* e, const CgInstr* from, const CgInstr* to) {
  for (const CgInstr* i = from->next; i && i != to; i = i->next)
    if (i == e) return true;
  return false;
}

}  // namespace

IrSymbol* new_label_after(CgContext& cx, int section, CgInstr* at) {
  Section& s = cx.sections[section];
  CgOperand item{};
  make_local_label(cx, item);
  sync_label_number(item);
  EMIT(cx, ".DEFINE_LABEL", {item.labelName, &item});
  // EMIT appended it to the section's end: it moves to its place.
  CgInstr* label = s.last;
  item.symbol->definingItem = label;
  s.last = label->prev;
  if (s.last) s.last->next = nullptr;
  else s.first = nullptr;
  label->line = at->line;
  label->prev = at;
  label->next = at->next;
  if (at->next) at->next->prev = label;
  else s.last = label;
  at->next = label;
  return item.symbol;
}

int compare_tails(CgInstr*& x, CgInstr*& y) {
  int count = 0;
  CgInstr* px = x;
  CgInstr* py = y;
  CgOperand a{}, b{};
  while (px && py) {
    px = item_at_or_before(px);
    py = item_at_or_before(py);
    if (!px || !py) break;
    x = px;
    y = py;
    if (x->kind != CgInstr::Instruction || y->kind != CgInstr::Instruction || x->instruction != y->instruction) break;
    bool same = true;
    for (int i = 0; i < x->operandCount && i < 3 && same; ++i) {
      a = CgOperand{};
      b = CgOperand{};
      if (x->operands[i]) static_cast<CgOperandImage&>(a) = *x->operands[i];
      if (y->operands[i]) static_cast<CgOperandImage&>(b) = *y->operands[i];
      same = same_operand(a, b) != 0;
    }
    if (!same) break;
    ++count;
    px = x->prev;
    py = y->prev;
  }
  return count;
}

int cross_jump(CgContext& cx, CgBlock* first) {
  if (cx.keys[key::DebugInfo] != 0 && cx.keys[key::ReduceOptimization] != 0) return 0;
  int shared = 0;
  const int code = select_space(cx, sec::CODE_SECT);
  for (CgBlock* b = first; b; b = b->next) {
    if (b->predecessors.size() < 2) continue;
    CgBlock* p = b->predecessors[0];
    CgBlock* q = b->predecessors[1];
    if (!p || !q || !only_successor_is(p, b) || !only_successor_is(q, b)) continue;
    CgInstr* a = last_machine_instruction(p);
    CgInstr* c = last_machine_instruction(q);
    CgBlock* jumping;
    CgInstr *jump, *x, *y;
    if (is_jumping_instruction(a)) {
      jumping = p;
      jump = a;
      x = a->prev;
      y = c;
    } else if (is_jumping_instruction(c)) {
      jumping = q;
      jump = c;
      x = c->prev;
      y = a;
    } else {
      continue;
    }
    if (compare_tails(x, y) == 0) continue;

    // The jumping block's copy leaves the list (its entries are not freed).
    const bool firstCut = lies_between(jumping->first, x, jump);
    x->next = jump;
    jump->prev = x;
    if (firstCut) jumping->first = jump;

    // A new label before the other copy.
    IrSymbol* label = new_label_after(cx, code, y);
    label->uses = 1;
    jump->operands[jump->operandCount - 1]->symbol = label;
    jump->line = x->line;
    ++shared;
  }
  return shared;
}

}  // namespace velmora::cg
