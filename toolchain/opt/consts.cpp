// LOCALFOLD and GLOBALFOLD: constant folding and constant propagation.
//
// Every statement's trees are folded. Then each block is walked with the
// constant values its variables are known to hold: none at the block's
// start (LOCALFOLD), or those that every definition reaching the start
// gives (GLOBALFOLD, by reaching definitions). A read of a variable with a
// known value becomes the constant, and the tree is folded again; an
// assignment of a constant makes the value known, any other assignment,
// and for exposed variables any statement that may change them, forgets it.
#include <optional>

#include "dataflow.h"
#include "fold.h"
#include "passes.h"

namespace velmora::opt {

namespace {

class ConstantFolding {
 public:
  ConstantFolding(PassContext& cx, bool global)
      : cx_(cx), part_(global ? "GLOBALFOLD" : "LOCALFOLD"), global_(global) {}

  bool run() {
    OptFunction& fn = cx_.fn;
    bool changed = false;
    for (Stmt& s : fn.code) changed |= fold_statement(s.node);
    FunctionFacts facts(fn);
    if (!facts.graph.valid()) return changed;
    const VarTable& vars = facts.vars;
    const FlowGraph& g = facts.graph;
    const std::vector<StmtEffects>& effects = facts.effects;
    std::optional<ReachingDefinitions> rd;
    if (global_) rd.emplace(fn, g, vars, effects, cx_.options.alias);
    // The constant each assignment gives its variable.
    std::vector<std::optional<Const>> given(fn.code.size());
    for (size_t s = 0; s < fn.code.size(); ++s)
      if (effects[s].def >= 0)
        given[s] = assigned_constant(fn.code[s].node, vars.vars()[size_t(effects[s].def)].symbol);

    for (int b : g.order) {
      std::vector<std::optional<Const>> known(vars.size());
      if (rd) {
        BitSet reaching = rd->at_block(b);
        for (size_t v = 0; v < vars.size(); ++v) known[v] = agreed(*rd, reaching, int(v), given);
      }
      const BasicBlock& bb = g.blocks[size_t(b)];
      for (size_t s = bb.first; s < bb.last; ++s) {
        changed |= substitute(s, vars, effects[s], known);
        if (decide_branch(cx_, s, part_)) {
          changed = true;
          if (!fn.code[s].node) continue;
        }
        const StmtEffects& e = effects[s];
        if (e.kills_exposed(cx_.options.alias))
          for (size_t v = 0; v < vars.size(); ++v)
            if (vars.cls(int(v)) == VarClass::Exposed) known[v].reset();
        if (e.def >= 0) known[size_t(e.def)] = assigned_constant(fn.code[s].node, vars.vars()[size_t(e.def)].symbol);
      }
    }
    fn.compact();
    return changed;
  }

 private:
  bool fold_statement(IrNode* n) {
    return fold_tree(n, cx_.fn.builder(), [&](const IrNode* before, const IrNode* after) {
      cx_.trace.note(part_, n, tree_text(before) + " -> " + tree_text(after));
    });
  }

  // The constant an ASSIGN stores into the variable, in its type.
  static std::optional<Const> assigned_constant(const IrNode* n, const IrSymbol* v) {
    if (!n || n->nodeClass != nk::ASSIGN || n->operandCount != 2) return std::nullopt;
    auto c = constant_of(n->child[1]);
    if (!c) return std::nullopt;
    Scalar s = scalar_of(v->type);
    if (c->kind == Const::Float) {
      if (s.kind != Scalar::Float) return std::nullopt;
      return c;
    }
    if (s.kind != Scalar::Int || s.width != c->width) return std::nullopt;
    Const r = *c;
    r.isSigned = s.isSigned;
    r.v = normalize(c->v, s.width, s.isSigned);
    return r;
  }

  // The value every definition of v reaching here agrees on.
  static std::optional<Const> agreed(const ReachingDefinitions& rd, const BitSet& reaching, int v,
                                     const std::vector<std::optional<Const>>& given) {
    std::optional<Const> value;
    for (size_t d : rd.defs_of(v)) {
      if (!reaching.test(d)) continue;
      if (rd.unknown(d)) return std::nullopt;
      const auto& c = given[rd.def_stmt(d)];
      if (!c) return std::nullopt;
      if (value && !(value->kind == c->kind && value->v == c->v && value->f == c->f)) return std::nullopt;
      value = c;
    }
    return value;
  }

  bool substitute(size_t s, const VarTable& vars, const StmtEffects& e,
                  const std::vector<std::optional<Const>>& known) {
    IrNode* n = cx_.fn.code[s].node;
    bool changed = false;
    visit_slots(n, [&](IrNode** slot, Place place, IrNode*) {
      if (place != Place::Value && place != Place::Condition) return;
      IrSymbol* v = datum_variable(*slot);
      int i = vars.index(v);
      if (!vars.tracked(i) || !known[size_t(i)]) return;
      if (vars.cls(i) == VarClass::Exposed && !e.stable_reads()) return;
      IrNode* c = make_constant(cx_.fn.builder(), v->type, *known[size_t(i)]);
      if (!c) return;
      cx_.trace.note(part_, n, std::string(v->name ? v->name : "?") + " is " + tree_text(c));
      *slot = c;
      changed = true;
    });
    if (changed) fold_statement(n);
    return changed;
  }

  PassContext& cx_;
  const char* part_;
  bool global_;
};

}  // namespace

bool fold_constants(PassContext& cx, bool global) { return ConstantFolding(cx, global).run(); }

}  // namespace velmora::opt
