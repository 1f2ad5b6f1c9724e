// Two data-flow computations over the flow graph: the registers live into
// and out of every block, and the loop depth of every block (the number of
// back edges whose natural loop holds it), by which the allocator weighs a
// register's uses.
#include <algorithm>

#include "phases.h"

namespace velmora::cg {

namespace {

using IdSet = std::vector<uint8_t>;
bool id_test(const IdSet& s, int i) { return (s[size_t(i >> 3)] & (0x80 >> (i & 7))) != 0; }
void id_set(IdSet& s, int i) { s[size_t(i >> 3)] |= uint8_t(0x80 >> (i & 7)); }
// Calls f(i) for every block id i below count in the set, ascending: a
// block has few predecessors and successors, so most bytes are empty.
template <class F>
void for_each_id(const IdSet& s, int count, F&& f) {
  for (int byte = 0; byte * 8 < count && size_t(byte) < s.size(); ++byte)
    for_each_bit(byte, s[size_t(byte)], [&](int i) {
      if (i < count) f(i);
    });
}

// The blocks still to be walked back from while a loop body is collected.
// A loop too large for it ends the compilation.
struct LoopStack {
  int ids[kLoopStack];
  int count = 0;
};

void add_to_loop(CgContext& cx, IdSet& body, LoopStack& stack, int m) {
  if (id_test(body, m)) return;
  if (stack.count >= kLoopStack) internal_error(cx, 20, 0);  // the loop is too large for the optimiser
  id_set(body, m);
  stack.ids[stack.count++] = m;
}

void collect_loop_body(CgContext& cx, IdSet& body, const std::vector<IdSet>& pred, int i, int j, int count) {
  LoopStack stack;
  std::fill(body.begin(), body.end(), uint8_t(0));
  id_set(body, j);  // the header: in the body, never pushed, so the walk stops there
  add_to_loop(cx, body, stack, i);
  while (stack.count > 0) {
    int k = stack.ids[--stack.count];
    for_each_id(pred[size_t(k)], count, [&](int m) { add_to_loop(cx, body, stack, m); });
  }
}

}  // namespace

void solve_liveness(CgContext& cx, CgBlock* first) {
  if (!first) return;
  CgBlock* last = first;
  int bytes = machine(cx).setBytes;
  for (CgBlock* b = first; b; b = b->next) {
    b->liveIn.resize(bytes);
    b->liveIn.zero();
    last = b;
  }
  RegisterSet before(bytes);
  for (bool forward = true, changed = true; changed; forward = !forward) {
    changed = false;
    auto visit = [&](CgBlock* b) {
      b->liveOut.resize(bytes);
      b->liveOut.zero();
      if (b->successor1) b->liveOut.or_with(b->successor1->liveIn);
      if (b->successor2) b->liveOut.or_with(b->successor2->liveIn);
      // A dispatch through a case table reaches every block that lists it
      // among its predecessors, however many others lead there too.
      if (b->endsInComputedJump)
        for (CgBlock* p = first; p; p = p->next)
          if (std::find(p->predecessors.begin(), p->predecessors.end(), b) != p->predecessors.end())
            b->liveOut.or_with(p->liveIn);
      before.copy(b->liveIn);
      b->liveIn.copy(b->liveOut);
      b->liveIn.and_not(b->def);
      b->liveIn.or_with(b->use);
      if (!b->liveIn.equal(before)) changed = true;
    };
    if (forward) {
      for (CgBlock* b = first; b; b = b->next)
        if (b->first) visit(b);
    } else {
      for (CgBlock* b = last; b; b = b->prev) visit(b);
    }
  }
}

void mark_loop_depths(CgContext& cx, const std::vector<CgBlock*>& blocks, const std::vector<IdSet>& dom,
                      const std::vector<IdSet>& pred, const std::vector<IdSet>& succ, int bytes) {
  int count = int(blocks.size());
  IdSet body(size_t(bytes), 0);
  for (int i = 0; i < count; ++i)
    for_each_id(succ[size_t(i)], count, [&](int j) {
      if (!id_test(dom[size_t(i)], j)) return;
      collect_loop_body(cx, body, pred, i, j, count);
      for_each_id(body, count, [&](int k) { ++blocks[size_t(k)]->loopDepth; });
    });
}

}  // namespace velmora::cg
