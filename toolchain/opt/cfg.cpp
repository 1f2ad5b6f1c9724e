// The flow graph of a function. See cfg.h.
#include "cfg.h"

#include <algorithm>

#include "exprs.h"

namespace velmora::opt {

// Cuts a statement sequence into basic blocks, joins them by the labels their last statements
// name, and derives the visiting order, dominators and loops from those edges. The constructor
// makes blocks, edges and order; compute_dominators() builds on that order and must run before
// dominates() and find_loops(), and preheader() takes a loop found on the same graph. Blocks refer
// to statements by index, so a graph no longer fits once statements are added or removed.
std::vector<IrSymbol*> branch_targets(const IrNode* n) {
  std::vector<IrSymbol*> out;
  if (n->nodeClass == nk::BRANCH && n->operandCount >= 1) {
    if (IrSymbol* l = datum_label(n->child[0])) out.push_back(l);
  } else if (n->nodeClass == nk::CASE && n->operandCount == 3) {
    // A CASE has one label in child 1 and more in a chain of LINK nodes, each with a selection in
    // child 0 and the next link in child 1.
    if (IrSymbol* l = datum_label(n->child[1])) out.push_back(l);
    for (const IrNode* link = n->child[2]; link && link->nodeClass == nk::LINK; link = link->child[1]) {
      const IrNode* sel = link->child[0];
      if (sel && sel->operandCount == 2)
        if (IrSymbol* l = datum_label(sel->child[1])) out.push_back(l);
    }
  }
  return out;
}

namespace {

bool ends_block(const IrNode* n) {
  return n->nodeClass == nk::BRANCH || n->nodeClass == nk::CASE || n->nodeClass == nk::RETURN;
}

}  // namespace

FlowGraph::FlowGraph(const std::vector<Stmt>& code) {
  stmtBlock.assign(code.size(), 0);
  bool open = false;     // a block is open
  bool hasCode = false;  // the open block holds more than labels
  for (size_t i = 0; i < code.size(); ++i) {
    const IrNode* n = code[i].node;
    bool label = n->nodeClass == nk::LABEL_DEF;
    // A label opens a new block only after code. For label, label, ASSIGN, label, BRANCH the
    // blocks are [0, 3) and [3, 5).
    if (!open || (label && hasCode)) {
      if (open) blocks.back().last = i;
      blocks.push_back({});
      blocks.back().first = i;
      open = true;
      hasCode = false;
    }
    stmtBlock[i] = int(blocks.size()) - 1;
    if (label) {
      if (n->symbol) labels_[n->symbol] = int(blocks.size()) - 1;
    } else {
      hasCode = true;
    }
    if (ends_block(n)) {
      blocks.back().last = i + 1;
      open = false;
    }
  }
  if (open) blocks.back().last = code.size();

  for (size_t b = 0; b < blocks.size(); ++b) {
    BasicBlock& bb = blocks[b];
    const IrNode* last = bb.last > bb.first ? code[bb.last - 1].node : nullptr;
    bool fallsThrough = true;
    if (last) {
      if (last->nodeClass == nk::BRANCH || last->nodeClass == nk::CASE) {
        for (IrSymbol* l : branch_targets(last)) {
          int t = label_block(l);
          if (t < 0) {
            // The edge is left out, so callers have to check valid() before they rely on the
            // successors.
            valid_ = false;
            continue;
          }
          bb.succ.push_back(t);
        }
        // A BRANCH with two operands is conditional and may go on to the next block; with one
        // operand it may not.
        fallsThrough = last->nodeClass == nk::BRANCH && last->operandCount == 2;
      } else if (last->nodeClass == nk::RETURN || last->nodeClass == nk::END) {
        fallsThrough = false;
      }
    }
    if (fallsThrough && b + 1 < blocks.size()) bb.succ.push_back(int(b) + 1);
    std::sort(bb.succ.begin(), bb.succ.end());
    // A conditional branch to the very next block would list it twice, and preheader() counts
    // successors.
    bb.succ.erase(std::unique(bb.succ.begin(), bb.succ.end()), bb.succ.end());
  }
  for (size_t b = 0; b < blocks.size(); ++b)
    for (int s : blocks[b].succ) blocks[size_t(s)].pred.push_back(int(b));

  // Reverse post-order from the entry, without recursion.
  if (blocks.empty()) return;
  std::vector<int> post;
  std::vector<std::pair<int, size_t>> stack{{0, 0}};
  blocks[0].reachable = true;
  while (!stack.empty()) {
    auto& [b, next] = stack.back();
    if (next < blocks[size_t(b)].succ.size()) {
      // The index is advanced before push_back(), which may move the stack and leave b and next
      // dangling.
      int s = blocks[size_t(b)].succ[next++];
      if (!blocks[size_t(s)].reachable) {
        blocks[size_t(s)].reachable = true;
        stack.push_back({s, 0});
      }
    } else {
      post.push_back(b);
      stack.pop_back();
    }
  }
  // With edges from 0 to 1 and 2, and from both to 3, post is 3, 1, 2, 0 and order becomes 0, 2,
  // 1, 3.
  order.assign(post.rbegin(), post.rend());
  rpoIndex_.assign(blocks.size(), -1);
  for (size_t i = 0; i < order.size(); ++i) rpoIndex_[size_t(order[i])] = int(i);
}

int FlowGraph::label_block(const IrSymbol* label) const {
  auto it = labels_.find(label);
  return it == labels_.end() ? -1 : it->second;
}

const IrNode* FlowGraph::terminator(int block, const std::vector<Stmt>& code) const {
  const BasicBlock& bb = blocks[size_t(block)];
  if (bb.last == bb.first) return nullptr;
  const IrNode* n = code[bb.last - 1].node;
  return ends_block(n) ? n : nullptr;
}

void FlowGraph::compute_dominators() {
  idom.assign(blocks.size(), -1);
  if (order.empty()) return;
  // The entry is its own dominator while the loop runs, so that it counts as done and intersect()
  // can stop there. It goes back to -1 at the end, which ends the walk in dominates().
  idom[size_t(order[0])] = order[0];
  // Moves whichever block comes later in the order up to its dominator until both meet.
  auto intersect = [&](int a, int b) {
    while (a != b) {
      while (rpoIndex_[size_t(a)] > rpoIndex_[size_t(b)]) a = idom[size_t(a)];
      while (rpoIndex_[size_t(b)] > rpoIndex_[size_t(a)]) b = idom[size_t(b)];
    }
    return a;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 1; i < order.size(); ++i) {
      int b = order[i];
      int d = -1;
      for (int p : blocks[size_t(b)].pred) {
        // This predecessor is unreachable or has no dominator yet, so it can say nothing about b.
        if (idom[size_t(p)] < 0) continue;
        d = d < 0 ? p : intersect(p, d);
      }
      if (d >= 0 && idom[size_t(b)] != d) {
        idom[size_t(b)] = d;
        changed = true;
      }
    }
  }
  idom[size_t(order[0])] = -1;
}

bool FlowGraph::dominates(int a, int b) const {
  if (a < 0 || b < 0 || !blocks[size_t(a)].reachable || !blocks[size_t(b)].reachable) return false;
  for (int x = b; x >= 0; x = idom[size_t(x)])
    if (x == a) return true;
  return false;
}

std::vector<Loop> find_loops(const FlowGraph& g) {
  std::vector<Loop> loops;
  std::unordered_map<int, size_t> byHeader;
  for (int b : g.order) {
    for (int h : g.blocks[size_t(b)].succ) {
      if (!g.dominates(h, b)) continue;
      // A back edge b -> h: the loop is h and what reaches b without h.
      auto it = byHeader.find(h);
      if (it == byHeader.end()) {
        it = byHeader.emplace(h, loops.size()).first;
        Loop l;
        l.header = h;
        l.member.assign(g.blocks.size(), false);
        l.member[size_t(h)] = true;
        l.blocks.push_back(h);
        loops.push_back(std::move(l));
      }
      Loop& l = loops[it->second];
      std::vector<int> work;
      // When a block branches to itself, b is the header, already a member, and there is nothing
      // to walk.
      if (!l.member[size_t(b)]) {
        l.member[size_t(b)] = true;
        l.blocks.push_back(b);
        work.push_back(b);
      }
      while (!work.empty()) {
        int x = work.back();
        work.pop_back();
        // The header is a member from the start, so the backward walk stops there and stays inside
        // the loop.
        for (int p : g.blocks[size_t(x)].pred) {
          if (!g.blocks[size_t(p)].reachable || l.member[size_t(p)]) continue;
          l.member[size_t(p)] = true;
          l.blocks.push_back(p);
          work.push_back(p);
        }
      }
    }
  }
  for (Loop& l : loops) std::sort(l.blocks.begin(), l.blocks.end());
  // A nested loop has fewer blocks than the one around it, so it comes first. The indexes in
  // byHeader no longer hold after this.
  std::stable_sort(loops.begin(), loops.end(),
                   [](const Loop& a, const Loop& b) { return a.blocks.size() < b.blocks.size(); });
  return loops;
}

int preheader(const FlowGraph& g, const Loop& loop) {
  int pre = -1;
  for (int p : g.blocks[size_t(loop.header)].pred) {
    if (!g.blocks[size_t(p)].reachable || loop.member[size_t(p)]) continue;
    if (pre >= 0) return -1;
    pre = p;
  }
  // A block with a second successor won't do, since code put there would also run on the path that
  // skips the loop.
  if (pre < 0 || g.blocks[size_t(pre)].succ.size() != 1) return -1;
  return pre;
}

}  // namespace velmora::opt
