// Backpatch lists: the jumps of a condition are emitted before their
// targets are placed, with the shared placeholder label as target, and
// travel in the condition's true and false lists until a branch or a value
// rule places the labels and points every listed jump at its own.
//
// A list word of a value record (true_list, false_list) holds the first
// node or null. Nodes come from the selector's pool and go back to it when
// their list is resolved.
#include "select.h"

namespace velmora::cg {

namespace {

PatchNode* first_node(void* list) { return static_cast<PatchNode*>(list); }

// The slot that holds a jump's target: the last operand of the bit tests,
// the first of the others (JUMP, the branches).
int patch_target_slot(const CgOperation* o) {
  if (o->number == opn::scalarTESTSet1 || o->number == opn::scalarTESTReset1) return 1;
  if (o->number >= 234 && o->number <= 241) return 2;
  return 0;
}

}  // namespace

void patch_list_new(CgSelector& s, void*& list) {
  PatchNode* n = s.patchNodes.take();
  n->operation = machine(s.cx).tail;
  n->next = nullptr;
  list = n;  // a list the word held is dropped, not freed
}

void patch_list_merge(void*& list, void* other) {
  if (!list) {
    list = other;
    return;
  }
  PatchNode* n = first_node(list);
  while (n->next) n = n->next;
  n->next = first_node(other);
}

void patch_list_resolve(CgSelector& s, void* list, const CgOperand& label) {
  for (PatchNode* n = first_node(list); n;) {
    PatchNode* next = n->next;
    if (label.symbol) label.symbol->uses += 1;
    if (n->operation) {
      CgOperand* target = n->operation->operands[patch_target_slot(n->operation)];
      if (target) {
        target->symbol = label.symbol;
        target->labelName = label.symbol ? label.symbol->name : nullptr;
      }
    }
    s.patchNodes.give(n);
    n = next;
  }
}

CgOperation* label_at_tail(CgSelector& s, const CgOperand& label) {
  CgMachine& m = machine(s.cx);
  CgOperation* found = m.tail;
  for (CgOperation* o = m.tail; o; o = o->prev) {
    if (o->number == opn::DEBUG) continue;
    if (o->number == opn::LABEL) found = o;
    break;
  }
  if (label.symbol) label.symbol->definingItem = found;
  return found;
}

}  // namespace velmora::cg
