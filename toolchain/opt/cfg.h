// The flow graph of a function: basic blocks over its statement sequence,
// their successors and predecessors, the blocks reachable from the entry in
// reverse post-order, dominators and natural loops.
//
// A basic block starts at a label definition (labels in a row share one)
// and ends after a BRANCH, a CASE or a RETURN. The entry is the block that
// holds the procedure's declaration; a function's declarations and BEGIN
// are statements without effect in it.
#pragma once
#include <unordered_map>
#include <vector>

#include "code.h"

namespace velmora::opt {

struct BasicBlock {
  size_t first = 0, last = 0;  // statements [first, last)
  std::vector<int> succ, pred;
  bool reachable = false;
};

class FlowGraph {
 public:
  explicit FlowGraph(const std::vector<Stmt>& code);

  // False when a branch names a label that no statement of the function
  // defines: such a function is left alone.
  bool valid() const { return valid_; }
  std::vector<BasicBlock> blocks;
  std::vector<int> order;      // reachable blocks in reverse post-order
  std::vector<int> stmtBlock;  // block of each statement
  int label_block(const IrSymbol* label) const;

  // Whether the block ends in a transfer (the statement that ends it), or
  // falls through to the next block.
  const IrNode* terminator(int block, const std::vector<Stmt>& code) const;

  // Immediate dominators of the reachable blocks (-1 for the entry and for
  // unreachable blocks).
  void compute_dominators();
  bool dominates(int a, int b) const;
  std::vector<int> idom;

 private:
  bool valid_ = true;
  std::unordered_map<const IrSymbol*, int> labels_;
  std::vector<int> rpoIndex_;
};

// The labels a statement may transfer to (BRANCH target, CASE labels).
std::vector<IrSymbol*> branch_targets(const IrNode* statement);

struct Loop {
  int header;
  std::vector<int> blocks;   // the header and the blocks of the body
  std::vector<bool> member;  // by block index
};
// Natural loops, innermost first (those with fewer blocks first); loops
// with one header are merged. Needs compute_dominators().
std::vector<Loop> find_loops(const FlowGraph& g);
// The one reachable block outside the loop that enters it, when it goes
// only to the header; -1 when there is none.
int preheader(const FlowGraph& g, const Loop& loop);

}  // namespace velmora::opt
