// The data-flow framework: bit sets, one iterative solver over the flow
// graph (forward or backward, union or intersection), and the three
// analyses built on it:
//   reaching definitions  which assignments may have given each variable its
//                         value (an unknown value counts as a definition of
//                         its own: at the entry and where a call, inline
//                         assembly or a store through a pointer may change
//                         an exposed variable);
//   liveness              which local variables may be read again before
//                         they are assigned;
//   available facts       which expressions (or copies x = y) were computed
//                         on every path with nothing of theirs changed since.
// Each gives the set at the start of every block and a transfer over one
// statement, so a pass walks a block statement by statement from there.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "cfg.h"
#include "vars.h"

namespace velmora::opt {

class BitSet {
 public:
  BitSet() = default;
  explicit BitSet(size_t n, bool ones = false) : n_(n), w_((n + 63) / 64, ones ? ~uint64_t(0) : 0) { trim(); }
  size_t size() const { return n_; }
  bool test(size_t i) const { return (w_[i >> 6] >> (i & 63)) & 1; }
  void set(size_t i) { w_[i >> 6] |= uint64_t(1) << (i & 63); }
  void reset(size_t i) { w_[i >> 6] &= ~(uint64_t(1) << (i & 63)); }
  void clear() { std::fill(w_.begin(), w_.end(), 0); }
  BitSet& operator|=(const BitSet& o) {
    for (size_t i = 0; i < w_.size(); ++i) w_[i] |= o.w_[i];
    return *this;
  }
  BitSet& operator&=(const BitSet& o) {
    for (size_t i = 0; i < w_.size(); ++i) w_[i] &= o.w_[i];
    return *this;
  }
  // Removes the bits of o.
  BitSet& subtract(const BitSet& o) {
    for (size_t i = 0; i < w_.size(); ++i) w_[i] &= ~o.w_[i];
    return *this;
  }
  bool operator==(const BitSet& o) const { return n_ == o.n_ && w_ == o.w_; }
  bool any() const {
    for (uint64_t x : w_)
      if (x) return true;
    return false;
  }
  template <class F>
  void for_each(F f) const {
    for (size_t i = 0; i < w_.size(); ++i)
      for (uint64_t x = w_[i]; x; x &= x - 1) f(i * 64 + size_t(__builtin_ctzll(x)));
  }

 private:
  void trim() {
    if (n_ & 63 && !w_.empty()) w_.back() &= (uint64_t(1) << (n_ & 63)) - 1;
  }
  size_t n_ = 0;
  std::vector<uint64_t> w_;
};

// One data-flow problem: per block the set its statements generate and the
// set they kill; the value at the boundary (entry or exit).
struct DataFlowProblem {
  bool forward = true;
  bool intersect = false;  // meet by intersection (else union)
  size_t bits = 0;
  std::vector<BitSet> gen, kill;
  BitSet boundary;
};
// The set at the start (forward) or end (backward) of each block, over the
// reachable blocks; unreachable blocks get empty sets.
std::vector<BitSet> solve(const FlowGraph& g, const DataFlowProblem& p);

// Per statement effects, computed once for a pass.
std::vector<StmtEffects> all_effects(const OptFunction& fn, const VarTable& vars);

// What every analysis of a function starts from: its variables, its flow
// graph and what each statement does. A pass makes one when it starts and
// leaves a function whose graph is not valid alone.
struct FunctionFacts {
  explicit FunctionFacts(const OptFunction& fn) : vars(fn), graph(fn.code), effects(all_effects(fn, vars)) {}
  VarTable vars;
  FlowGraph graph;
  std::vector<StmtEffects> effects;
};

class ReachingDefinitions {
 public:
  ReachingDefinitions(const OptFunction& fn, const FlowGraph& g, const VarTable& vars,
                      const std::vector<StmtEffects>& effects, bool alias);
  // Definition d: d < variables is the unknown value of variable d; above,
  // the assignment statement defStmt[d].
  size_t size() const { return defVar_.size(); }
  int def_var(size_t d) const { return defVar_[d]; }
  bool unknown(size_t d) const { return d < vars_; }
  size_t def_stmt(size_t d) const { return defStmt_[d]; }
  const BitSet& at_block(int b) const { return in_[size_t(b)]; }
  void transfer(BitSet& state, size_t stmt) const;
  const std::vector<size_t>& defs_of(int var) const { return defsOfVar_[size_t(var)]; }

 private:
  size_t vars_;
  const std::vector<StmtEffects>& effects_;
  bool alias_;
  std::vector<int> defVar_;
  std::vector<size_t> defStmt_;
  std::vector<int> stmtDef_;  // the definition a statement makes, or -1
  std::vector<std::vector<size_t>> defsOfVar_;
  std::vector<int> exposed_;
  std::vector<BitSet> in_;
};

class Liveness {
 public:
  Liveness(const OptFunction& fn, const FlowGraph& g, const VarTable& vars, const std::vector<StmtEffects>& effects);
  // Local variables live at the end of the block.
  const BitSet& at_block_end(int b) const { return out_[size_t(b)]; }
  // Backward over one statement: live after it in, live before it out.
  void transfer(BitSet& live, size_t stmt) const;

 private:
  const VarTable& vars_;
  const std::vector<StmtEffects>& effects_;
  std::vector<BitSet> out_;
};

class AvailableFacts {
 public:
  // made[s]: facts statement s computes (available after it unless the
  // statement itself changes what they read); copies[s]: facts that hold
  // after s whatever it changed (the copy x = y it makes).
  AvailableFacts(const FlowGraph& g, const VarTable& vars, const std::vector<StmtEffects>& effects,
                 const std::vector<Fact>& facts, const std::vector<std::vector<size_t>>& made,
                 const std::vector<std::vector<size_t>>& copies, bool alias);
  const BitSet& at_block(int b) const { return in_[size_t(b)]; }
  void transfer(BitSet& state, size_t stmt) const;
  // Removes from state the facts a statement ends.
  void kill(BitSet& state, size_t stmt) const;
  // Adds to removed the facts a statement ends.
  void killed_by(BitSet& removed, size_t stmt) const;

 private:
  const std::vector<StmtEffects>& effects_;
  const std::vector<std::vector<size_t>>& made_;
  const std::vector<std::vector<size_t>>& copies_;
  bool alias_;
  std::vector<BitSet> byVar_;
  BitSet exposed_, memory_, cheap_;
  std::vector<BitSet> in_;
};

}  // namespace velmora::opt
