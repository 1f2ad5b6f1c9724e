// GLOBALDEAD: dead stores and unused temporaries.
//
// Walking each block backwards from the variables live at its end
// (liveness), an assignment to a local variable that is not live after it,
// whose value has no effect of its own to compute (no call, no volatile or
// I/O access), goes; the walk then goes on without it, so a chain of dead
// assignments in one block goes at once. A temporary that no statement
// names any more loses its declaration.
//
// Without the global optimisations the same walk starts from every
// variable live at each block's end: a store goes only where the block
// itself writes the variable again before anything reads it, or where the
// block leaves the function.
#include <unordered_map>

#include "dataflow.h"
#include "passes.h"

namespace velmora::opt {

namespace {

class DeadStores {
 public:
  DeadStores(PassContext& cx, bool global) : cx_(cx), global_(global) {}

  bool run() {
    OptFunction& fn = cx_.fn;
    FunctionFacts ff(fn);
    if (!ff.graph.valid()) return false;
    const VarTable& vars = ff.vars;
    const FlowGraph& g = ff.graph;
    const std::vector<StmtEffects>& effects = ff.effects;
    Liveness live(fn, g, vars, effects);
    bool changed = false;
    for (int b : g.order) {
      const BasicBlock& bb = g.blocks[size_t(b)];
      // A block that leaves the function leaves nothing of its locals to
      // read, with the global optimisations or without.
      BitSet state = global_ || bb.succ.empty() ? live.at_block_end(b) : BitSet(vars.vars().size(), true);
      for (size_t s = bb.last; s-- > bb.first;) {
        if (dead(fn.code[s].node, effects[s], vars, state)) {
          cx_.trace.note(global_ ? "GLOBALDEAD" : "LOCALDEAD", fn.code[s].node,
                         std::string("store to ") + vars.vars()[size_t(effects[s].def)].symbol->name + " never read");
          fn.code[s].node = nullptr;
          changed = true;
          continue;
        }
        live.transfer(state, s);
      }
    }
    fn.compact();
    changed |= drop_unused_temporaries();
    return changed;
  }

 private:
  static bool dead(const IrNode* n, const StmtEffects& e, const VarTable& vars, const BitSet& live) {
    if (n->nodeClass != nk::ASSIGN || e.def < 0 || vars.cls(e.def) != VarClass::Local) return false;
    if (live.test(size_t(e.def)) || e.call || e.special) return false;
    TreeFacts f = tree_facts(n->child[1]);
    return !f.call && !f.special && !f.unknown;
  }

  bool drop_unused_temporaries() {
    OptFunction& fn = cx_.fn;
    std::unordered_map<const IrSymbol*, int> named;
    for (const Stmt& s : fn.code) {
      if (s.node->nodeClass == nk::DECLARATION) continue;
      visit_slots(s.node, [&](IrNode** slot, Place, IrNode*) {
        if (IrSymbol* v = datum_variable(*slot)) ++named[v];
      });
    }
    bool changed = false;
    for (Stmt& s : fn.code) {
      const IrNode* n = s.node;
      if (n->nodeClass != nk::DECLARATION || !n->symbol || n->symbol->symbolKind != sk::VARIABLE) continue;
      const IrSymbol* v = n->symbol;
      constexpr uint32_t kTemporary = vf::TEMPORARY | vf::GENERATED;
      if ((v->flags & kTemporary) != kTemporary || (v->flags & vf::INITIALISED) || v->staticLevel < 1) continue;
      if (named.count(v) || fn.hasAsm || fn.promoted.count(v)) continue;
      cx_.trace.note(global_ ? "GLOBALDEAD" : "LOCALDEAD", n,
                     std::string("unused temporary ") + (v->name ? v->name : "?") + " removed");
      s.node = nullptr;
      changed = true;
    }
    fn.compact();
    return changed;
  }

  PassContext& cx_;
  bool global_;
};

}  // namespace

bool remove_dead_stores(PassContext& cx, bool global) { return DeadStores(cx, global).run(); }

}  // namespace velmora::opt
