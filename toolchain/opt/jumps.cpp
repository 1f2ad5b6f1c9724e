// JMPOPT: jump optimisation over a function's statements. See passes.h.
#include <unordered_map>
#include <unordered_set>

#include "cfg.h"
#include "fold.h"
#include "passes.h"

namespace velmora::opt {

void Trace::note(const char* part, const IrNode* at, const std::string& what) {
  ++changes_;
  if (!out_) return;
  std::fprintf(out_, "%s %s(%d): %s\n", part, function_.c_str(), at ? int(at->line) : 0, what.c_str());
}

namespace {

const char* label_name(const IrSymbol* l) { return l && l->name ? l->name : "?"; }

// Statements no pass deletes: they declare, open or close the function, or
// carry switches and inline assembly for the code generator.
bool essential(const IrNode* n) {
  switch (n->nodeClass) {
    case nk::DECLARATION:
    case nk::BEGIN:
    case nk::END:
    case nk::OPTION:
    case nk::PASSTHRU: return true;
    default: return false;
  }
}

// Every slot of a statement that names a branch target.
std::vector<IrNode**> label_slots(IrNode* n) {
  std::vector<IrNode**> out;
  if (n->nodeClass == nk::BRANCH && n->operandCount >= 1) {
    out.push_back(&n->child[0]);
  } else if (n->nodeClass == nk::CASE && n->operandCount == 3) {
    out.push_back(&n->child[1]);
    for (IrNode* link = n->child[2]; link && link->nodeClass == nk::LINK; link = link->child[1])
      if (IrNode* sel = link->child[0]; sel && sel->operandCount == 2) out.push_back(&sel->child[1]);
  }
  return out;
}

class Jumps {
 public:
  explicit Jumps(PassContext& cx) : cx_(cx), code_(cx.fn.code) {}

  bool run() {
    bool changed = false;
    for (size_t i = 0; i < code_.size(); ++i) changed |= decide_branch(cx_, i, "JMPOPT");
    cx_.fn.compact();
    index_labels();
    changed |= shorten_chains();
    changed |= drop_branches_to_next();
    changed |= invert_branches_over_branches();
    cx_.fn.compact();
    if (!cx_.fn.hasAsm) {
      // Inline assembly may jump to any label: then both stay.
      changed |= drop_unreachable();
      cx_.fn.compact();
      changed |= drop_unused_labels();
      cx_.fn.compact();
    }
    return changed;
  }

 private:
  void index_labels() {
    at_.clear();
    for (size_t i = 0; i < code_.size(); ++i)
      if (code_[i].node->nodeClass == nk::LABEL_DEF && code_[i].node->symbol) at_[code_[i].node->symbol] = i;
  }

  // The first statement at or after i that is not a label (deleted ones
  // are passed over); code_.size() when there is none.
  size_t past_labels(size_t i) const {
    while (i < code_.size() && (!code_[i].node || code_[i].node->nodeClass == nk::LABEL_DEF)) ++i;
    return i;
  }

  // Whether the label is defined among the labels that directly follow i.
  bool defined_right_after(size_t i, const IrSymbol* label) const {
    for (size_t j = i + 1; j < code_.size(); ++j) {
      const IrNode* n = code_[j].node;
      if (!n) continue;
      if (n->nodeClass != nk::LABEL_DEF) return false;
      if (n->symbol == label) return true;
    }
    return false;
  }

  IrSymbol* final_target(IrSymbol* l) const {
    std::unordered_set<const IrSymbol*> seen{l};
    for (int step = 0; step < 64; ++step) {
      auto it = at_.find(l);
      if (it == at_.end()) break;
      size_t j = past_labels(it->second);
      if (j >= code_.size()) break;
      const IrNode* n = code_[j].node;
      if (n->nodeClass != nk::BRANCH || n->operandCount != 1) break;
      IrSymbol* next = datum_label(n->child[0]);
      if (!next || !seen.insert(next).second) break;
      l = next;
    }
    return l;
  }

  bool shorten_chains() {
    bool changed = false;
    for (Stmt& s : code_) {
      for (IrNode** slot : label_slots(s.node)) {
        IrSymbol* l = datum_label(*slot);
        if (!l) continue;
        IrSymbol* t = final_target(l);
        if (t == l) continue;
        *slot = cx_.fn.builder().variable(t);
        cx_.trace.note("JMPOPT", s.node,
                       std::string("branch to ") + label_name(l) + " goes straight to " + label_name(t));
        changed = true;
      }
    }
    return changed;
  }

  bool drop_branches_to_next() {
    bool changed = false;
    for (size_t i = 0; i < code_.size(); ++i) {
      IrNode* n = code_[i].node;
      if (!n || n->nodeClass != nk::BRANCH) continue;
      IrSymbol* l = datum_label(n->child[0]);
      if (!l || !defined_right_after(i, l)) continue;
      if (n->operandCount == 2) {
        TreeFacts f = tree_facts(n->child[1]);
        if (f.call || f.special || f.unknown) continue;
      }
      cx_.trace.note("JMPOPT", n, std::string("branch to the next statement ") + label_name(l) + " removed");
      code_[i].node = nullptr;
      changed = true;
    }
    return changed;
  }

  // if (c) goto L1; goto L2; L1:  becomes  if (!c) goto L2; L1:
  bool invert_branches_over_branches() {
    bool changed = false;
    for (size_t i = 0; i + 1 < code_.size(); ++i) {
      IrNode* n = code_[i].node;
      if (!n || n->nodeClass != nk::BRANCH || n->operandCount != 2) continue;
      size_t j = i + 1;
      while (j < code_.size() && !code_[j].node) ++j;
      if (j >= code_.size()) continue;
      IrNode* m = code_[j].node;
      if (m->nodeClass != nk::BRANCH || m->operandCount != 1) continue;
      IrSymbol* over = datum_label(n->child[0]);
      IrSymbol* to = datum_label(m->child[0]);
      if (!over || !to || !defined_right_after(j, over)) continue;
      IrNode* cond = n->child[1];
      fe::IrBuilder& b = cx_.fn.builder();
      IrNode* inverted =
          cond->nodeClass == nk::BOOL_NOT && cond->operandCount == 1 ? cond->child[0] : b.unary(nk::BOOL_NOT, cond);
      cx_.fn.place(n);
      code_[i].node = cx_.fn.take(b.branch(to, inverted));
      code_[j].node = nullptr;
      cx_.trace.note("JMPOPT", n, std::string("branch over a branch to ") + label_name(to) + " turned into one branch");
      changed = true;
    }
    return changed;
  }

  bool drop_unreachable() {
    FlowGraph g(code_);
    if (!g.valid()) return false;
    bool changed = false;
    for (const BasicBlock& bb : g.blocks) {
      if (bb.reachable) continue;
      bool noted = false;
      for (size_t s = bb.first; s < bb.last; ++s) {
        if (essential(code_[s].node)) continue;
        if (!noted) cx_.trace.note("JMPOPT", code_[s].node, "unreachable code removed");
        noted = true;
        code_[s].node = nullptr;
        changed = true;
      }
    }
    return changed;
  }

  bool drop_unused_labels() {
    std::unordered_set<const IrSymbol*> used;
    for (const Stmt& s : code_)
      for (IrSymbol* l : branch_targets(s.node)) used.insert(l);
    bool changed = false;
    for (Stmt& s : code_) {
      const IrNode* n = s.node;
      if (n->nodeClass != nk::LABEL_DEF || !n->symbol || n->symbol->flags != 0 || used.count(n->symbol)) continue;
      cx_.trace.note("JMPOPT", n, std::string("unused label ") + label_name(n->symbol) + " removed");
      s.node = nullptr;
      changed = true;
    }
    return changed;
  }

  PassContext& cx_;
  std::vector<Stmt>& code_;
  std::unordered_map<const IrSymbol*, size_t> at_;
};

}  // namespace

bool decide_branch(PassContext& cx, size_t i, const char* part) {
  std::vector<Stmt>& code = cx.fn.code;
  IrNode* n = code[i].node;
  if (!n) return false;
  fe::IrBuilder& b = cx.fn.builder();
  if (n->nodeClass == nk::BRANCH && n->operandCount == 2) {
    auto v = condition_value(n->child[1]);
    IrSymbol* l = datum_label(n->child[0]);
    if (!v || !l) return false;
    if (*v) {
      cx.fn.place(n);
      code[i].node = cx.fn.take(b.branch(l));
      cx.trace.note(part, n, std::string("condition always true: branch to ") + label_name(l));
    } else {
      code[i].node = nullptr;
      cx.trace.note(part, n, std::string("condition never true: branch to ") + label_name(l) + " removed");
    }
    return true;
  }
  if (n->nodeClass == nk::CASE && n->operandCount == 3) {
    auto c = constant_of(n->child[0]);
    if (!c || c->kind != Const::Int) return false;
    IrSymbol* target = datum_label(n->child[1]);
    for (const IrNode* link = n->child[2]; link && link->nodeClass == nk::LINK; link = link->child[1]) {
      const IrNode* sel = link->child[0];
      if (!sel || sel->operandCount != 2) return false;
      const IrNode* v = sel->child[0];
      if (!v || !v->datum || v->datum->datumKind != dk::INTEGER) return false;
      if (normalize(v->datum->intValue, c->width, c->isSigned) == c->v) {
        target = datum_label(sel->child[1]);
        break;
      }
    }
    if (!target) return false;
    cx.fn.place(n);
    code[i].node = cx.fn.take(b.branch(target));
    cx.trace.note(part, n,
                  std::string("selector always ") + std::to_string(c->v) + ": branch to " + label_name(target));
    return true;
  }
  return false;
}

bool optimise_jumps(PassContext& cx) { return Jumps(cx).run(); }

}  // namespace velmora::opt
