// The data-flow framework and its three analyses. See dataflow.h.
#include "dataflow.h"

#include <algorithm>

namespace velmora::opt {

// Repeats the sweep until no block's outgoing set changes. Each block's result is its meet minus
// kill, plus gen, in that order, so a bit present in both gen and kill survives; the analyses
// below build their sets relying on this.
std::vector<BitSet> solve(const FlowGraph& g, const DataFlowProblem& p) {
  size_t n = g.blocks.size();
  // For an intersection the outgoing sets start full, so a loop's back edge that has not been
  // evaluated yet removes nothing: with {f} from the entry and all ones from the latch, the header
  // keeps f in the first sweep. Starting empty would lose f for good.
  std::vector<BitSet> at(n, BitSet(p.bits)), other(n, BitSet(p.bits, p.intersect));
  // at: the value on the side the meet computes; other: after the blocks.
  for (size_t b = 0; b < n; ++b)
    if (!g.blocks[b].reachable) other[b] = BitSet(p.bits);
  std::vector<int> sequence = g.order;
  if (!p.forward) sequence.assign(g.order.rbegin(), g.order.rend());
  BitSet meet(p.bits), result(p.bits);
  const BitSet ones(p.bits, true);
  for (bool changed = true; changed;) {
    changed = false;
    for (int b : sequence) {
      const BasicBlock& bb = g.blocks[size_t(b)];
      const std::vector<int>& from = p.forward ? bb.pred : bb.succ;
      if (p.intersect) meet = ones;
      else meet.clear();
      bool any = false;
      for (int x : from) {
        // Under intersection, the empty set of an unreachable neighbour would wipe out every fact.
        if (!g.blocks[size_t(x)].reachable) continue;
        if (p.intersect) meet &= other[size_t(x)];
        else meet |= other[size_t(x)];
        any = true;
      }
      bool entry = p.forward && b == g.order.front();
      // With no reachable neighbour the meet is still all ones or empty, which says nothing about
      // the program, so the boundary replaces it.
      if (!any) {
        meet = p.boundary;
      } else if (entry) {
        // The entry is also reached from inside the function.
        if (p.intersect) meet &= p.boundary;
        else meet |= p.boundary;
      }
      at[size_t(b)] = meet;
      result = meet;
      result.subtract(p.kill[size_t(b)]);
      result |= p.gen[size_t(b)];
      if (!(result == other[size_t(b)])) {
        // The swap leaves the old set in result, which is overwritten before it is next read.
        std::swap(other[size_t(b)], result);
        changed = true;
      }
    }
  }
  for (size_t b = 0; b < n; ++b)
    if (!g.blocks[b].reachable) at[b] = BitSet(p.bits);
  return at;
}

// Entry s describes fn.code[s], so the result is usable only while statements keep their
// positions.
std::vector<StmtEffects> all_effects(const OptFunction& fn, const VarTable& vars) {
  std::vector<StmtEffects> out;
  out.reserve(fn.code.size());
  for (const Stmt& s : fn.code) out.push_back(statement_effects(s.node, vars));
  return out;
}

// --- reaching definitions

ReachingDefinitions::ReachingDefinitions(const OptFunction& fn, const FlowGraph& g, const VarTable& vars,
                                         const std::vector<StmtEffects>& effects, bool alias)
    : vars_(vars.size()), effects_(effects), alias_(alias) {
  defsOfVar_.resize(vars_);
  // Definition v is the unknown value of variable v, and assignments are numbered from vars_ up.
  // With 3 variables and assignments at statements 0 and 2, those become definitions 3 and 4. The
  // 0 stored in defStmt_ here is a filler, so test unknown(d) before using def_stmt(d).
  for (size_t v = 0; v < vars_; ++v) {
    defVar_.push_back(int(v));
    defStmt_.push_back(0);
    defsOfVar_[v].push_back(v);
    if (vars.cls(int(v)) == VarClass::Exposed) exposed_.push_back(int(v));
  }
  stmtDef_.assign(fn.code.size(), -1);
  for (size_t s = 0; s < fn.code.size(); ++s) {
    int v = effects[s].def;
    if (v < 0) continue;
    stmtDef_[s] = int(defVar_.size());
    defsOfVar_[size_t(v)].push_back(defVar_.size());
    defVar_.push_back(v);
    defStmt_.push_back(s);
  }
  DataFlowProblem p;
  p.bits = defVar_.size();
  p.boundary = BitSet(p.bits);
  // At the entry every variable holds its unknown value.
  for (size_t v = 0; v < vars_; ++v) p.boundary.set(v);
  for (const BasicBlock& bb : g.blocks) {
    BitSet gen(p.bits), kill(p.bits);
    for (size_t s = bb.first; s < bb.last; ++s) {
      // The same steps as transfer(), on gen and kill.
      auto killVar = [&](int v) {
        for (size_t d : defsOfVar_[size_t(v)]) {
          gen.reset(d);
          kill.set(d);
        }
      };
      // The unknown values go in before the statement's own definition. For an exposed x assigned
      // by a statement that also kills exposed variables, the reverse order would discard the
      // assignment and leave only the unknown value.
      if (effects[s].kills_exposed(alias_)) {
        for (int v : exposed_) {
          killVar(v);
          gen.set(size_t(v));
        }
      }
      if (stmtDef_[s] >= 0) {
        killVar(effects[s].def);
        gen.set(size_t(stmtDef_[s]));
      }
    }
    p.gen.push_back(std::move(gen));
    p.kill.push_back(std::move(kill));
  }
  in_ = solve(g, p);
}

// Expects the state as it stands just before statement s, so a walk starts from at_block() and
// applies each statement in order.
void ReachingDefinitions::transfer(BitSet& state, size_t s) const {
  auto killVar = [&](int v) {
    for (size_t d : defsOfVar_[size_t(v)]) state.reset(d);
  };
  if (effects_[s].kills_exposed(alias_)) {
    for (int v : exposed_) {
      killVar(v);
      state.set(size_t(v));
    }
  }
  if (stmtDef_[s] >= 0) {
    killVar(effects_[s].def);
    state.set(size_t(stmtDef_[s]));
  }
}

// --- liveness

Liveness::Liveness(const OptFunction&, const FlowGraph& g, const VarTable& vars,
                   const std::vector<StmtEffects>& effects)
    : vars_(vars), effects_(effects) {
  DataFlowProblem p;
  p.forward = false;
  p.bits = vars.size();
  // No local is live where the function ends.
  p.boundary = BitSet(p.bits);
  for (const BasicBlock& bb : g.blocks) {
    BitSet gen(p.bits), kill(p.bits);
    // The test compares s before decrementing it, so the body runs from last - 1 down to first and
    // stops correctly even when first is 0.
    for (size_t s = bb.last; s-- > bb.first;) {
      // The definition is handled before the reads: in x = x + 1 the assignment clears x and the
      // read sets it again, leaving x live before the statement.
      int d = effects[s].def;
      if (d >= 0 && vars.cls(d) == VarClass::Local) {
        gen.reset(size_t(d));
        kill.set(size_t(d));
      }
      for (int r : effects[s].reads)
        if (vars.cls(r) == VarClass::Local) gen.set(size_t(r));
    }
    p.gen.push_back(std::move(gen));
    p.kill.push_back(std::move(kill));
  }
  out_ = solve(g, p);
}

// Variables of other classes never get a bit, so a clear bit means dead only for a Local one.
void Liveness::transfer(BitSet& live, size_t s) const {
  int d = effects_[s].def;
  if (d >= 0 && vars_.cls(d) == VarClass::Local) live.reset(size_t(d));
  for (int r : effects_[s].reads)
    if (vars_.cls(r) == VarClass::Local) live.set(size_t(r));
}

// --- available facts

AvailableFacts::AvailableFacts(const FlowGraph& g, const VarTable& vars, const std::vector<StmtEffects>& effects,
                               const std::vector<Fact>& facts, const std::vector<std::vector<size_t>>& made,
                               const std::vector<std::vector<size_t>>& copies, bool alias)
    : effects_(effects), made_(made), copies_(copies), alias_(alias) {
  size_t n = facts.size();
  // One mask per variable holds the facts that depend on it, so an assignment ends them all with a
  // single subtraction.
  byVar_.assign(vars.size(), BitSet(n));
  exposed_ = BitSet(n);
  memory_ = BitSet(n);
  cheap_ = BitSet(n);
  for (size_t f = 0; f < n; ++f) {
    if (facts[f].cheap) cheap_.set(f);
    for (int v : facts[f].vars) byVar_[size_t(v)].set(f);
    if (facts[f].exposed) exposed_.set(f);
    if (facts[f].memory) memory_.set(f);
  }
  DataFlowProblem p;
  p.intersect = true;
  p.bits = n;
  // Nothing has been computed at the entry, and this stays true when a loop leads back to it.
  p.boundary = BitSet(n);
  BitSet removed(n);
  for (const BasicBlock& bb : g.blocks) {
    BitSet gen(n), killed(n);
    for (size_t s = bb.first; s < bb.last; ++s) {
      for (size_t f : made_[s]) gen.set(f);
      // killed_by() only adds bits, so the previous statement's must go first.
      removed.clear();
      killed_by(removed, s);
      gen.subtract(removed);
      killed |= removed;
      // Copies are added after the removal because x = y assigns x and so ends every fact about x,
      // its own included.
      for (size_t f : copies_[s]) gen.set(f);
    }
    p.gen.push_back(std::move(gen));
    p.kill.push_back(std::move(killed));
  }
  in_ = solve(g, p);
}

// Must end exactly the facts killed_by() collects; otherwise the walk inside a block would
// disagree with the solved block sets.
void AvailableFacts::kill(BitSet& state, size_t s) const {
  const StmtEffects& e = effects_[s];
  if (e.def >= 0) state.subtract(byVar_[size_t(e.def)]);
  if (e.kills_exposed(alias_)) state.subtract(exposed_);
  if (e.kills_memory()) state.subtract(memory_);
  if (e.call) state.subtract(cheap_);
}

void AvailableFacts::killed_by(BitSet& removed, size_t s) const {
  const StmtEffects& e = effects_[s];
  if (e.def >= 0) removed |= byVar_[size_t(e.def)];
  if (e.kills_exposed(alias_)) removed |= exposed_;
  if (e.kills_memory()) removed |= memory_;
  if (e.call) removed |= cheap_;
}

// For x = x + 1 the fact x + 1 is set and then ended by the assignment to x, so it is not
// available afterwards.
void AvailableFacts::transfer(BitSet& state, size_t s) const {
  for (size_t f : made_[s]) state.set(f);
  kill(state, s);
  for (size_t f : copies_[s]) state.set(f);
}

}  // namespace velmora::opt
