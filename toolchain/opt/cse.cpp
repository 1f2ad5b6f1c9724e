// LOCALCSE and GLOBALCSE: common subexpressions.
//
// Each expression worth keeping (an operator, or a read of memory through a
// pointer) is one fact of the available-facts analysis; an assignment to a
// variable it reads ends it, and so, for expressions that read exposed
// variables or memory, does anything that may change those. An occurrence
// is redundant when its expression is available before its statement (on
// every path for GLOBALCSE, within the block for LOCALCSE) or was computed
// earlier in the same statement. A call ends a cheap expression
// (Fact::cheap): computing it again costs less than the store and reload
// that keep a register across the call. An expression with a redundant
// occurrence gets a temporary: where it is computed, t = e goes just before the
// statement and the statement reads t; where it is redundant, the statement
// reads t. The occurrences rewritten are all of the function's (GLOBALCSE)
// or all of the blocks with a redundant one (LOCALCSE), so every t read was
// assigned by the last computation of its expression.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "dataflow.h"
#include "fold.h"
#include "passes.h"

namespace velmora::opt {

namespace {

struct Occurrence {
  size_t stmt;
  IrNode** slot;
  IrNode* node;
  size_t fact;
  bool availableBefore = false;  // available at the start of its statement
  bool redundant = false;
};

// Facts numbered by their trees.
struct ExpressionFacts {
  explicit ExpressionFacts(const VarTable& v) : vars(v) {}
  const VarTable& vars;
  std::vector<Fact> facts;
  std::vector<IrNode*> trees;  // a representative tree of each fact
  std::unordered_map<size_t, std::vector<size_t>> byHash;

  // The fact of a candidate tree, or -1.
  long fact_of(IrNode* n) {
    Fact f;
    if (!expression_fact(n, vars, &f)) return -1;
    size_t h = tree_hash(n);
    for (size_t id : byHash[h])
      if (trees_equal(trees[id], n)) return long(id);
    byHash[h].push_back(facts.size());
    facts.push_back(f);
    trees.push_back(n);
    return long(facts.size() - 1);
  }
};

class CommonExpressions {
 public:
  CommonExpressions(PassContext& cx, bool global)
      : cx_(cx), part_(global ? "GLOBALCSE" : "LOCALCSE"), global_(global) {}

  bool run() {
    OptFunction& fn = cx_.fn;
    FunctionFacts ff(fn);
    if (!ff.graph.valid()) return false;
    const VarTable& vars = ff.vars;
    const FlowGraph& g = ff.graph;
    const std::vector<StmtEffects>& effects = ff.effects;
    ExpressionFacts ef(vars);
    std::vector<Occurrence> occ;
    std::vector<std::vector<size_t>> inStmt(fn.code.size()), made(fn.code.size()), none(fn.code.size());
    for (int b : g.order) {
      const BasicBlock& bb = g.blocks[size_t(b)];
      for (size_t s = bb.first; s < bb.last; ++s) {
        bool stable = effects[s].stable_reads();
        visit_slots(fn.code[s].node, [&](IrNode** slot, Place place, IrNode*) {
          if (place != Place::Value) return;
          long f = ef.fact_of(*slot);
          if (f < 0) return;
          const Fact& fact = ef.facts[size_t(f)];
          // A call inside the statement may come between two occurrences.
          if (!stable && (fact.exposed || fact.memory || fact.cheap)) return;
          inStmt[s].push_back(occ.size());
          occ.push_back({s, slot, *slot, size_t(f)});
          if (std::find(made[s].begin(), made[s].end(), size_t(f)) == made[s].end()) made[s].push_back(size_t(f));
        });
      }
    }
    if (occ.empty()) return false;
    size_t nf = ef.facts.size();
    AvailableFacts avail(g, vars, effects, ef.facts, made, none, cx_.options.alias);
    std::vector<bool> wanted(nf, false);
    // Blocks holding a redundant occurrence, per fact (LOCALCSE rewrites those).
    std::vector<std::unordered_set<int>> redundantIn(nf);
    for (int b : g.order) {
      const BasicBlock& bb = g.blocks[size_t(b)];
      BitSet state = global_ ? avail.at_block(b) : BitSet(nf);
      for (size_t s = bb.first; s < bb.last; ++s) {
        std::unordered_set<size_t> seen;
        for (size_t o : inStmt[s]) {
          Occurrence& x = occ[o];
          x.availableBefore = state.test(x.fact);
          x.redundant = x.availableBefore || !seen.insert(x.fact).second;
          if (x.redundant) {
            wanted[x.fact] = true;
            redundantIn[x.fact].insert(b);
          }
        }
        avail.transfer(state, s);
      }
    }
    // Larger expressions first; one whose occurrence lies inside a chosen
    // one waits for the next round.
    std::vector<size_t> order;
    for (size_t f = 0; f < nf; ++f)
      if (wanted[f]) order.push_back(f);
    if (order.empty()) return false;
    std::vector<int> size(nf, 0);
    for (size_t f : order) size[f] = tree_size(ef.trees[f]);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return size[a] > size[b]; });
    std::vector<std::vector<size_t>> ofFact(nf);
    for (size_t o = 0; o < occ.size(); ++o) ofFact[occ[o].fact].push_back(o);
    std::unordered_set<const IrNode*> claimed;
    bool changed = false;
    for (size_t f : order) {
      std::vector<size_t> chosen;
      for (size_t o : ofFact[f])
        if (global_ || redundantIn[f].count(g.stmtBlock[occ[o].stmt])) chosen.push_back(o);
      bool inside = false;
      for (size_t o : chosen) inside |= claimed.count(occ[o].node) > 0;
      if (inside) continue;
      for (size_t o : chosen) claim(occ[o].node, claimed);
      rewrite(f, chosen, occ, ef);
      changed = true;
    }
    fn.compact();
    return changed;
  }

 private:
  static void claim(IrNode* n, std::unordered_set<const IrNode*>& claimed) {
    claimed.insert(n);
    visit_below(n, [&](IrNode** slot, Place, IrNode*) { claimed.insert(*slot); });
  }

  void rewrite(size_t f, const std::vector<size_t>& chosen, std::vector<Occurrence>& occ, ExpressionFacts& ef) {
    OptFunction& fn = cx_.fn;
    fe::IrBuilder& b = fn.builder();
    IrSymbol* t = fn.new_temporary(value_declaration_type(value_type(ef.trees[f])));
    std::string text = tree_text(ef.trees[f]);
    size_t lastStmt = SIZE_MAX;
    int kept = 0;
    for (size_t o : chosen) {
      Occurrence& x = occ[o];
      bool first = x.stmt != lastStmt;
      lastStmt = x.stmt;
      if (first && !x.availableBefore) {
        const Stmt& at = fn.code[x.stmt];
        fn.place(at.node);
        fn.insert(x.stmt, fn.take(b.assign(b.variable(t), x.node)), at.owner);
        ++kept;
      }
      *x.slot = b.variable(t);
    }
    cx_.trace.note(part_, fn.code[occ[chosen.front()].stmt].node,
                   text + " kept in " + t->name + " (computed " + std::to_string(kept) + " time" +
                       (kept == 1 ? "" : "s") + ", read " + std::to_string(chosen.size()) + ")");
  }

  PassContext& cx_;
  const char* part_;
  bool global_;
};

}  // namespace

bool eliminate_common_expressions(PassContext& cx, bool global) { return CommonExpressions(cx, global).run(); }

}  // namespace velmora::opt
