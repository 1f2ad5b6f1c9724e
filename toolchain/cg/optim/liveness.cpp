// Two data-flow computations over the flow graph: the registers live into
// and out of every block, and the loop depth of every block (the number of
// back edges whose natural loop holds it), by which the allocator weighs a
// register's uses.
//
// A pseudo register is live only where some path from the function's entry
// may have given it a value. Without that, a value read before anything
// wrote it would be live from the entry on: the pair of a byte product,
// whose bytes are written one at a time (each write keeps the rest of the
// pair, and so reads it), held a register pair over every instruction
// from the entry down to its product, and the values there were kept
// apart by spill code.
#include <algorithm>
#include <vector>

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

// Takes out of every block's live sets the pseudo registers no path from
// the entry has written yet: the registers that may hold a value on entry
// to a block are those that may on leaving one of its predecessors, and a
// block adds those it writes or reads (reading one counts, which only
// keeps more). The fixed registers stay as they are: they bring values
// into the function.
void keep_pseudo_registers_where_written(CgBlock* first, int bytes) {
  int count = 0;
  for (CgBlock* b = first; b; b = b->next) count = std::max(count, b->id + 1);
  std::vector<RegisterSet> written(static_cast<size_t>(count));
  for (RegisterSet& w : written) {
    w.resize(bytes);
    w.zero();
  }
  RegisterSet in(bytes), out(bytes);
  for (bool changed = true; changed;) {
    changed = false;
    for (CgBlock* b = first; b; b = b->next) {
      out.zero();
      for (CgBlock* p : b->predecessors) out.or_with(written[size_t(p->id)]);
      out.or_with(b->def);
      out.or_with(b->use);
      RegisterSet& w = written[size_t(b->id)];
      if (!out.equal(w)) {
        w.copy(out);
        changed = true;
      }
    }
  }
  RegisterSet fixed(bytes);
  fixed.zero();
  for (int n = 0; n < kFixedRegisters; ++n) fixed.set(n);
  for (CgBlock* b = first; b; b = b->next) {
    // On entry: what a predecessor may have written, and what the block
    // reads before writing it, which stays live there whatever came before.
    in.copy(fixed);
    for (CgBlock* p : b->predecessors) in.or_with(written[size_t(p->id)]);
    in.or_with(b->use);
    b->liveIn.and_with(in);
    out.copy(fixed);
    out.or_with(written[size_t(b->id)]);
    b->liveOut.and_with(out);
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
  keep_pseudo_registers_where_written(first, bytes);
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
