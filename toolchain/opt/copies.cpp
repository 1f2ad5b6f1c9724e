// LOCALCOPY and GLOBALCOPY: copy propagation.
//
// After x = y (two variables the analyses follow, of one type), a read of x
// becomes a read of y while neither has changed: within the block, or along
// every path (available facts, where each copy is one fact that an
// assignment to either variable, or for exposed ones anything that may
// change them, ends). x = x goes.
#include <map>
#include <optional>

#include "dataflow.h"
#include "passes.h"

namespace velmora::opt {

namespace {

class CopyPropagation {
 public:
  CopyPropagation(PassContext& cx, bool global)
      : cx_(cx), part_(global ? "GLOBALCOPY" : "LOCALCOPY"), global_(global) {}

  bool run() {
    OptFunction& fn = cx_.fn;
    bool changed = drop_self_copies(VarTable(fn));
    fn.compact();
    FunctionFacts ff(fn);
    if (!ff.graph.valid()) return changed;
    const VarTable& vars = ff.vars;
    const FlowGraph& g = ff.graph;
    const std::vector<StmtEffects>& effects = ff.effects;

    // One fact per copy pair.
    std::vector<Fact> facts;
    std::vector<std::pair<int, int>> pairs;  // (x, y)
    std::map<std::pair<int, int>, size_t> id;
    std::vector<std::vector<size_t>> none(fn.code.size()), copies(fn.code.size());
    for (size_t s = 0; s < fn.code.size(); ++s) {
      auto c = copy_of(fn.code[s].node, vars);
      if (!c) continue;
      auto [it, added] = id.emplace(*c, facts.size());
      if (added) {
        Fact f;
        f.vars = {c->first, c->second};
        f.exposed = vars.cls(c->first) == VarClass::Exposed || vars.cls(c->second) == VarClass::Exposed;
        facts.push_back(f);
        pairs.push_back(*c);
      }
      copies[s].push_back(it->second);
    }
    if (facts.empty()) return changed;
    AvailableFacts avail(g, vars, effects, facts, none, copies, cx_.options.alias);
    for (int b : g.order) {
      const BasicBlock& bb = g.blocks[size_t(b)];
      BitSet state = global_ ? avail.at_block(b) : BitSet(facts.size());
      for (size_t s = bb.first; s < bb.last; ++s) {
        if (fn.code[s].node && state.any()) changed |= substitute(s, vars, effects[s], state, pairs);
        avail.transfer(state, s);
      }
    }
    fn.compact();
    return changed;
  }

 private:
  // The pair (x, y) of an assignment x = y that copies.
  static std::optional<std::pair<int, int>> copy_of(const IrNode* n, const VarTable& vars) {
    if (n->nodeClass != nk::ASSIGN || n->operandCount != 2) return std::nullopt;
    IrSymbol* x = datum_variable(n->child[0]);
    IrSymbol* y = datum_variable(n->child[1]);
    int i = vars.index(x), j = vars.index(y);
    if (!vars.tracked(i) || !vars.tracked(j) || i == j) return std::nullopt;
    IrType* tx = value_declaration_type(x->type);
    IrType* ty = value_declaration_type(y->type);
    if (!tx || !ty || !types_equal(tx, ty)) return std::nullopt;
    return std::make_pair(i, j);
  }

  bool drop_self_copies(const VarTable& vars) {
    bool changed = false;
    for (Stmt& s : cx_.fn.code) {
      const IrNode* n = s.node;
      if (n->nodeClass != nk::ASSIGN || n->operandCount != 2) continue;
      IrSymbol* x = datum_variable(n->child[0]);
      if (!x || x != datum_variable(n->child[1]) || !vars.tracked(vars.index(x))) continue;
      cx_.trace.note(part_, n, std::string(x->name ? x->name : "?") + " = itself removed");
      s.node = nullptr;
      changed = true;
    }
    return changed;
  }

  // A temporary lives in a register: reading it is cheaper than reading a
  // variable of the frame or a static one, so its reads stay as they are.
  static bool in_register(const IrSymbol* v) { return (v->flags & vf::TEMPORARY) != 0; }

  bool substitute(size_t s, const VarTable& vars, const StmtEffects& e, const BitSet& state,
                  const std::vector<std::pair<int, int>>& pairs) {
    // The variable each copied one is read as.
    std::map<int, int> as;
    state.for_each([&](size_t f) { as[pairs[f].first] = pairs[f].second; });
    IrNode* n = cx_.fn.code[s].node;
    bool changed = false;
    visit_slots(n, [&](IrNode** slot, Place place, IrNode*) {
      if (place != Place::Value && place != Place::Condition) return;
      int x = vars.index(datum_variable(*slot));
      auto it = as.find(x);
      if (it == as.end()) return;
      int y = it->second;
      if (!e.stable_reads() && (vars.cls(x) == VarClass::Exposed || vars.cls(y) == VarClass::Exposed)) return;
      IrSymbol* ys = vars.vars()[size_t(y)].symbol;
      if (in_register(vars.vars()[size_t(x)].symbol) && !in_register(ys)) return;
      cx_.trace.note(part_, n, std::string(vars.vars()[size_t(x)].symbol->name) + " read as " + ys->name);
      *slot = cx_.fn.builder().variable(ys);
      changed = true;
    });
    return changed;
  }

  PassContext& cx_;
  const char* part_;
  bool global_;
};

}  // namespace

bool propagate_copies(PassContext& cx, bool global) { return CopyPropagation(cx, global).run(); }

}  // namespace velmora::opt
