// LOCALFOLD and GLOBALFOLD: constant folding and constant propagation.
//
// Every statement's trees are folded. Then each block is walked with the
// constant values its variables are known to hold: none at the block's
// start (LOCALFOLD), or those that every definition reaching the start
// gives (GLOBALFOLD, by reaching definitions). A read of a variable with a
// known value becomes the constant, and the tree is folded again; an
// assignment of a constant makes the value known, any other assignment,
// and for exposed variables any statement that may change them, forgets it.
//
// GLOBALFOLD also decides the test of a loop that its one entry fails: a
// loop whose header is only its test, entered from one block, runs its
// body only after the test passed with the values that block leaves. When
// those values fail the test, no way back to it is ever taken, so the test
// always fails: its branch is decided, and the body becomes unreachable
// (nothing of it is then hoisted or kept for a run that never comes).
#include <optional>
#include <unordered_map>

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
    FlowGraph& g = facts.graph;
    const std::vector<StmtEffects>& effects = facts.effects;
    std::optional<ReachingDefinitions> rd;
    if (global_) rd.emplace(fn, g, vars, effects, cx_.options.alias);
    // The loops' tests by the block that enters each, and the values known
    // where that block ends.
    std::unordered_map<int, EntryTest> entries;
    if (global_) entries = entry_tests(g);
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
      auto entry = entries.find(b);
      if (entry != entries.end()) entry->second.known = std::move(known);
    }
    for (auto& [pre, t] : entries) changed |= decide_entry_test(t, vars, effects);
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

  struct EntryTest {
    size_t test;                              // the header's BRANCH
    bool intoLoopWhenTrue;                    // its label is in the loop (else its fall-through)
    std::vector<std::optional<Const>> known;  // at the end of the entering block
  };

  // The loops whose header holds nothing but labels and a conditional
  // branch that goes into the loop one way and out of it the other, by
  // the one block that enters each.
  std::unordered_map<int, EntryTest> entry_tests(FlowGraph& g) {
    std::unordered_map<int, EntryTest> out;
    g.compute_dominators();
    for (const Loop& loop : find_loops(g)) {
      int pre = preheader(g, loop);
      if (pre < 0) continue;
      const BasicBlock& h = g.blocks[size_t(loop.header)];
      const IrNode* test = cx_.fn.code[h.last - 1].node;
      if (!test || test->nodeClass != nk::BRANCH || test->operandCount != 2 || h.succ.size() != 2) continue;
      bool onlyLabels = true;
      for (size_t s = h.first; s + 1 < h.last; ++s) onlyLabels &= cx_.fn.code[s].node->nodeClass == nk::LABEL_DEF;
      const IrSymbol* label = datum_label(test->child[0]);
      int target = label ? g.label_block(label) : -1;
      if (!onlyLabels || target < 0) continue;
      int other = h.succ[0] == target ? h.succ[1] : h.succ[0];
      if (other == target || loop.member[size_t(target)] == loop.member[size_t(other)]) continue;
      out[pre] = EntryTest{h.last - 1, bool(loop.member[size_t(target)]), {}};
    }
    return out;
  }

  // The value of a tree of constants and variables whose values are known,
  // as folding would compute it once they were put in; none when some
  // operand is not known or the tree is of another kind.
  static std::optional<Const> value_with(const IrNode* n, const VarTable& vars,
                                         const std::vector<std::optional<Const>>& known, bool exposedToo) {
    if (!n) return std::nullopt;
    if (auto c = constant_of(n)) return c;
    if (n->nodeClass == nk::DATUM) {
      int i = vars.index(datum_variable(n));
      if (!vars.tracked(i) || !known[size_t(i)]) return std::nullopt;
      if (vars.cls(i) == VarClass::Exposed && !exposedToo) return std::nullopt;
      return known[size_t(i)];
    }
    const int32_t c = n->nodeClass;
    const bool unary = c == nk::CONVERT || c == nk::NEGATE || c == nk::COMP;
    const bool binary = c == nk::ADD || c == nk::SUB || c == nk::MUL || c == nk::DIV || c == nk::REM || c == nk::AND ||
                        c == nk::OR || c == nk::XOR || c == nk::SHL || c == nk::SHR;
    if (unary && n->operandCount == 1) {
      auto a = value_with(n->child[0], vars, known, exposedToo);
      return a ? evaluate(n, *a, nullptr) : std::nullopt;
    }
    if (binary && n->operandCount == 2) {
      auto a = value_with(n->child[0], vars, known, exposedToo);
      auto b = a ? value_with(n->child[1], vars, known, exposedToo) : std::nullopt;
      return b ? evaluate(n, *a, &*b) : std::nullopt;
    }
    return std::nullopt;
  }

  static std::optional<bool> condition_with(const IrNode* n, const VarTable& vars,
                                            const std::vector<std::optional<Const>>& known, bool exposedToo) {
    if (!n) return std::nullopt;
    if (n->nodeClass == nk::BOOL_NOT) {
      auto v = n->operandCount == 1 ? condition_with(n->child[0], vars, known, exposedToo) : std::nullopt;
      return v ? std::optional<bool>(!*v) : std::nullopt;
    }
    if (n->nodeClass >= nk::EQ && n->nodeClass <= nk::UGT) {
      if (n->operandCount != 2) return std::nullopt;
      auto a = value_with(n->child[0], vars, known, exposedToo);
      auto b = a ? value_with(n->child[1], vars, known, exposedToo) : std::nullopt;
      return b ? compare(n->nodeClass, *a, *b) : std::nullopt;
    }
    auto c = value_with(n, vars, known, exposedToo);
    return c ? std::optional<bool>(is_true(*c)) : std::nullopt;
  }

  // The loop's test decided when the values its entry leaves fail it.
  bool decide_entry_test(const EntryTest& t, const VarTable& vars, const std::vector<StmtEffects>& effects) {
    OptFunction& fn = cx_.fn;
    IrNode* n = fn.code[t.test].node;
    if (t.known.empty() || !n || n->nodeClass != nk::BRANCH || n->operandCount != 2) return false;
    auto v = condition_with(n->child[1], vars, t.known, effects[t.test].stable_reads());
    if (!v || *v == t.intoLoopWhenTrue) return false;
    IrSymbol* l = datum_label(n->child[0]);
    const std::string what = std::string("loop at line ") + std::to_string(n->line) + " never entered: ";
    if (*v) {
      fn.place(n);
      fn.code[t.test].node = fn.take(fn.builder().branch(l));
      cx_.trace.note(part_, n, what + "branch to " + (l->name ? l->name : "?") + " always taken");
    } else {
      fn.code[t.test].node = nullptr;
      cx_.trace.note(part_, n, what + "branch to " + (l->name ? l->name : "?") + " removed");
    }
    return true;
  }

  PassContext& cx_;
  const char* part_;
  bool global_;
};

}  // namespace

bool fold_constants(PassContext& cx, bool global) { return ConstantFolding(cx, global).run(); }

}  // namespace velmora::opt
