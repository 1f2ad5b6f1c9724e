// Jump optimisation over the operation list of a function, before the
// operations become machine instructions.
//
// Code selection places a label wherever a condition or a statement may need
// one and jumps to labels without looking ahead, so the list carries jumps
// to the very next label, jumps to jumps, branches over a jump and labels
// nothing names. Each pass walks the list once and tidies what it meets;
// passes repeat until one changes nothing. A label's reference count (the
// symbol's uses) is the number of jumps that name it: a jump that moves or
// goes gives its count back, and a local label whose count is down to 0 goes
// with the code that only it could reach.
#include "optim.h"

namespace velmora::cg {

namespace {

bool is_label_operation(const CgOperation* o) { return o && o->number == op::LABEL; }
bool is_debug_operation(const CgOperation* o) { return o && o->number == op::DEBUG; }
bool is_unconditional_jump(const CgOperation* o) { return is_jump_operation(o) && !is_conditional_branch(o); }

// The label symbol an operand addresses; null when it is no label address.
IrSymbol* label_of_operand(const CgOperand* o) {
  return o && o->mode == am::SYMADDR && o->symbol && o->symbol->symbolKind == ir::sk::LABEL ? o->symbol : nullptr;
}

// The label a jump's label slot names; null for none (a computed jump).
IrSymbol* jump_label(const CgOperation* o) { return label_of_operand(o->operands[label_slot(o)]); }

// The label operation that defines the label; null while it has none.
CgOperation* defining_operation(const IrSymbol* label) {
  return label ? static_cast<CgOperation*>(label->definingItem) : nullptr;
}

// Labels that code selection made, and the function's own labels of the
// intermediate file (the front end's, a goto's): neither is known outside
// the function, and once no jump names one it only splits the code around
// it. Exported and imported labels keep their place.
bool is_local_label(const IrSymbol* label) {
  return (label->flags & ir::lf::LOCAL) != 0 || !(label->flags & (ir::lf::IMPORT | ir::lf::EXPORT));
}

struct Pass {
  CgContext& cx;
  bool changed = false;

  // A label operation: an unused local label goes, and when a jump stands
  // before it, the code up to the next label goes with it (only the label
  // could reach it). DEBUG operations stay. The operation to go on with.
  CgOperation* dead_label(CgOperation* x) {
    IrSymbol* label = label_of_operand(x->operands[0]);
    if (!label || !is_local_label(label) || label->uses > 0) return x->next;
    CgOperation* before = x->prev;
    if (label->definingItem == x) label->definingItem = nullptr;
    CgOperation* after = delete_operation(cx, x);
    changed = true;
    if (!before || !is_unconditional_jump(before)) return after;
    while (after && !is_label_operation(after)) {
      if (is_debug_operation(after)) {
        after = after->next;
        continue;
      }
      after = delete_operation(cx, after);
      changed = true;
    }
    return after;
  }

  // A jump operation; `next` is the operation to go on with and moves when
  // the operation after this one goes.
  void jump(CgOperation* o, CgOperation*& next) {
    IrSymbol* label = jump_label(o);
    CgOperation* target = defining_operation(label);

    // A jump to a label that other labels follow goes to the last of them.
    if (target && is_label_operation(target->next)) {
      CgOperation* last = target->next;
      while (is_label_operation(last->next)) last = last->next;
      if (IrSymbol* to = label_of_operand(last->operands[0])) {
        release_label(o);
        retarget_jump(o, to);
        label = to;
        target = last;
      }
    }

    // Nothing after an unconditional jump reaches a RETURN right behind it.
    if (is_unconditional_jump(o) && next && next->number == op::RETURN) {
      next = delete_operation(cx, next);
      changed = true;
    }

    // A branch over a jump: the opposite branch to the jump's target.
    if (is_conditional_branch(o)) {
      CgOperation* j = next_code_operation(o);
      if (is_unconditional_jump(j) && jump_label(j) && falls_to_label(j, target)) {
        IrSymbol* to = jump_label(j);
        invert_branch(cx, o);
        release_label(o);
        release_label(j);
        retarget_jump(o, to);
        if (next == j) next = delete_operation(cx, j);
        else delete_operation(cx, j);
        changed = true;
        label = to;
        target = defining_operation(label);
      }
    }

    // A jump to the label that follows it.
    if (falls_to_label(o, target)) {
      next = delete_operation(cx, o);
      --label->uses;
      changed = true;
      return;
    }

    // A jump to a jump goes where that one goes.
    if (target) {
      CgOperation* j = next_code_operation(target);
      if (j && j != o && is_unconditional_jump(j) && jump_label(j) && jump_label(j) != label) {
        release_label(o);
        retarget_jump(o, jump_label(j));
        changed = true;
      }
    }
  }

  bool run() {
    CgOperation* o = machine(cx).head;
    while (o) {
      CgOperation* next = o->next;
      if (is_debug_operation(o)) {
      } else if (is_label_operation(o)) {
        next = dead_label(o);
      } else if (is_jump_operation(o) && jump_label(o)) {
        jump(o, next);
      }
      o = next;
    }
    return changed;
  }
};

}  // namespace

bool is_conditional_branch(const CgOperation* o) { return o && o->number >= 234 && o->number <= 257; }

bool is_jump_operation(const CgOperation* o) {
  return o && (o->number == op::JUMP || o->number == op::CASE || is_conditional_branch(o));
}

int label_slot(const CgOperation* o) { return o->number >= 234 && o->number <= 241 ? 2 : 0; }

void release_label(CgOperation* o) {
  if (IrSymbol* label = label_of_operand(o->operands[label_slot(o)])) --label->uses;
}

void retarget_jump(CgOperation* o, IrSymbol* label) {
  CgOperand* slot = o->operands[label_slot(o)];
  if (!slot) return;
  slot->symbol = label;
  slot->labelName = label->name;
  ++label->uses;
}

CgOperation* next_code_operation(CgOperation* o) {
  for (CgOperation* n = o ? o->next : nullptr; n; n = n->next) {
    if (is_label_operation(n)) return nullptr;
    if (!is_debug_operation(n)) return n;
  }
  return nullptr;
}

bool falls_to_label(const CgOperation* o, const CgOperation* target) {
  if (!target) return false;
  for (CgOperation* n = o->next; n && (is_label_operation(n) || is_debug_operation(n)); n = n->next)
    if (n == target) return true;
  return false;
}

void invert_branch(CgContext& cx, CgOperation* o) {
  static constexpr int kOpposite[][2] = {{234, 235}, {236, 237}, {238, 239}, {240, 241}, {242, 243}, {244, 247},
                                         {245, 246}, {248, 251}, {249, 250}, {252, 253}, {254, 257}, {255, 256}};
  for (const auto& pair : kOpposite)
    for (int side = 0; side < 2; ++side)
      if (o->number == pair[side]) {
        o->number = pair[1 - side];
        o->descriptor = &operation_descriptor(cx, o->number);
        return;
      }
}

CgOperation* delete_operation(CgContext& cx, CgOperation* o) {
  CgMachine& m = machine(cx);
  if (o->prev) o->prev->next = o->next;
  else m.head = o->next;
  if (o->next) o->next->prev = o->prev;
  else m.tail = o->prev;
  return free_operation(o);
}

void jmpopt(CgContext& cx) {
  while (Pass{cx}.run()) {
  }
}

}  // namespace velmora::cg
