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

// The blocks still to be walked back from while a loop body is collected.
// A loop too large for it ends the compilation.
struct LoopStack {
  int ids[kLoopStack];
  int count = 0;
};

// The blocks of one loop: a mark per block, and the blocks marked, so
// that a loop costs its own size and not the function's.
struct LoopBody {
  std::vector<uint8_t> in;
  std::vector<int> blocks;
  void clear() {
    for (int k : blocks) in[size_t(k)] = 0;
    blocks.clear();
  }
  bool has(int k) const { return in[size_t(k)] != 0; }
  void add(int k) {
    in[size_t(k)] = 1;
    blocks.push_back(k);
  }
};

void add_to_loop(CgContext& cx, LoopBody& body, LoopStack& stack, int m) {
  if (body.has(m)) return;
  if (stack.count >= kLoopStack) internal_error(cx, 20, 0);  // the loop is too large for the optimiser
  body.add(m);
  stack.ids[stack.count++] = m;
}

void collect_loop_body(CgContext& cx, LoopBody& body, const std::vector<std::vector<int>>& pred, int i, int j) {
  LoopStack stack;
  body.clear();
  body.add(j);  // the header: in the body, never pushed, so the walk stops there
  add_to_loop(cx, body, stack, i);
  while (stack.count > 0) {
    int k = stack.ids[--stack.count];
    for (int m : pred[size_t(k)]) add_to_loop(cx, body, stack, m);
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
  // A dispatch through a case table reaches every block that lists it
  // among its predecessors, however many others lead there too: those
  // blocks, found once for the whole solution rather than on every visit.
  int count = 0;
  for (CgBlock* b = first; b; b = b->next) count = std::max(count, b->id + 1);
  std::vector<std::vector<CgBlock*>> dispatched(static_cast<size_t>(count));
  for (CgBlock* p = first; p; p = p->next)
    for (CgBlock* q : p->predecessors)
      if (q->endsInComputedJump) {
        std::vector<CgBlock*>& to = dispatched[size_t(q->id)];
        if (to.empty() || to.back() != p) to.push_back(p);
      }
  RegisterSet before(bytes);
  for (bool forward = true, changed = true; changed; forward = !forward) {
    changed = false;
    auto visit = [&](CgBlock* b) {
      b->liveOut.resize(bytes);
      b->liveOut.zero();
      if (b->successor1) b->liveOut.or_with(b->successor1->liveIn);
      if (b->successor2) b->liveOut.or_with(b->successor2->liveIn);
      if (b->endsInComputedJump)
        for (CgBlock* p : dispatched[size_t(b->id)]) b->liveOut.or_with(p->liveIn);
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

void mark_loop_depths(CgContext& cx, const std::vector<CgBlock*>& blocks, const DominatorTree& dom,
                      const std::vector<std::vector<int>>& pred, const std::vector<std::vector<int>>& succ) {
  int count = int(blocks.size());
  LoopBody body;
  body.in.assign(size_t(count), 0);
  for (int i = 0; i < count; ++i)
    for (int j : succ[size_t(i)]) {
      if (!dom.dominates(j, i)) continue;
      collect_loop_body(cx, body, pred, i, j);
      for (int k : body.blocks) ++blocks[size_t(k)]->loopDepth;
    }
}

}  // namespace velmora::cg
