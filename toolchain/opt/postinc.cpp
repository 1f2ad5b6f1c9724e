// Late increments: x++ and x-- without the copy of the old value.
//
// The front end writes a post-increment (or decrement) of a variable as
//   t = x;  x = t + k;  ... t ...
// and the code generator keeps t in the frame like any variable, so *p++
// stores the pointer twice and reads it back. Where x is a local scalar
// (its address never taken, so only these statements change it) the old
// value is x itself until the increment, and the increment can wait until
// after the statement that last reads t:
//   ... x ...;  x = x + k;
// when t is assigned only there, is read only in that block, and nothing
// between the increment and that statement names x or assigns t again.
//
// When the last reader of t is the branch that ends the block (while (n--)),
// the increment goes to the start of each successor where x is live, each
// reached from this block alone; a successor that does not read x again
// needs no increment at all.
#include <memory>

#include "dataflow.h"
#include "fold.h"
#include "passes.h"

namespace velmora::opt {

namespace {

constexpr uint32_t kTemporary = vf::TEMPORARY | vf::GENERATED;
constexpr int kMostChangesPerFunction = 256;

class LateIncrements {
 public:
  explicit LateIncrements(PassContext& cx) : cx_(cx), fn_(cx.fn) {}

  bool run() {
    bool changed = false;
    for (int n = 0; n < kMostChangesPerFunction && one(); ++n) changed = true;
    return changed;
  }

 private:
  // Finds and rewrites one post-increment; false when there is none left.
  bool one() {
    FunctionFacts ff(fn_);
    if (!ff.graph.valid()) return false;
    count_names(ff.vars);
    std::unique_ptr<Liveness> live;
    for (size_t b = 0; b < ff.graph.blocks.size(); ++b) {
      const BasicBlock& bb = ff.graph.blocks[b];
      if (!bb.reachable) continue;
      for (size_t s = bb.first; s + 1 < bb.last; ++s) {
        int t = -1, x = -1;
        if (!candidate(s, ff.vars, &t, &x)) continue;
        size_t last = 0;
        if (!region_clear(ff, bb, s, t, x, &last)) continue;
        if (last + 1 < bb.last || !ends_in_transfer(ff.graph, int(b))) {
          rewrite_within(s, last, ff.vars, t, x);
          return true;
        }
        if (!live) live = std::make_unique<Liveness>(fn_, ff.graph, ff.vars, ff.effects);
        if (rewrite_into_successors(ff, *live, int(b), s, t, x)) return true;
      }
    }
    return false;
  }

  // How often each tracked variable is named, and assigned, in the function.
  void count_names(const VarTable& vars) {
    reads_.assign(vars.size(), 0);
    defs_.assign(vars.size(), 0);
    for (const Stmt& st : fn_.code) {
      if (st.node->nodeClass == nk::DECLARATION) continue;
      visit_slots(st.node, [&](IrNode** slot, Place place, IrNode* parent) {
        int i = vars.index(datum_variable(*slot));
        if (i < 0) return;
        if (place == Place::Destination && parent && parent->nodeClass == nk::ASSIGN) ++defs_[size_t(i)];
        else ++reads_[size_t(i)];
      });
    }
  }

  // Statement s is t = x and s + 1 is x = t + k (or t - k), k a constant,
  // t a temporary assigned only there and x a local of t's type.
  bool candidate(size_t s, const VarTable& vars, int* t, int* x) const {
    const IrNode* copy = fn_.code[s].node;
    const IrNode* step = fn_.code[s + 1].node;
    if (copy->nodeClass != nk::ASSIGN || copy->operandCount != 2) return false;
    if (step->nodeClass != nk::ASSIGN || step->operandCount != 2) return false;
    IrSymbol* ts = datum_variable(copy->child[0]);
    IrSymbol* xs = datum_variable(copy->child[1]);
    int ti = vars.index(ts), xi = vars.index(xs);
    if (ti < 0 || xi < 0 || ti == xi) return false;
    if (vars.cls(ti) != VarClass::Local || vars.cls(xi) != VarClass::Local) return false;
    if ((ts->flags & kTemporary) != kTemporary || (ts->flags & vf::INITIALISED) || ts->staticLevel < 1) return false;
    if (fn_.promoted.count(ts) || defs_[size_t(ti)] != 1) return false;
    if (is_special_variable(xs) || is_special_variable(ts)) return false;
    IrType* tt = value_declaration_type(ts->type);
    IrType* xt = value_declaration_type(xs->type);
    if (!tt || !xt || !types_equal(tt, xt)) return false;
    Scalar sc = scalar_of(xt);
    if (sc.kind != Scalar::Int && sc.kind != Scalar::Pointer) return false;
    if (datum_variable(step->child[0]) != xs) return false;
    const IrNode* e = step->child[1];
    if (!e || (e->nodeClass != nk::ADD && e->nodeClass != nk::SUB) || e->operandCount != 2) return false;
    if (datum_variable(e->child[0]) != ts || !constant(e->child[1])) return false;
    *t = ti;
    *x = xi;
    return true;
  }

  // An integer constant of a type the node can be made again with.
  static bool constant(const IrNode* n) {
    auto c = constant_of(n);
    return c && c->kind == Const::Int && integer_base(value_type(n));
  }

  static int names_of(IrNode* statement, const VarTable& vars, int v) {
    int k = 0;
    visit_slots(statement, [&](IrNode** slot, Place, IrNode*) {
      if (vars.index(datum_variable(*slot)) == v) ++k;
    });
    return k;
  }

  // Every read of t is in this block after the increment, and none of the
  // statements from there to the last of them names x; *last is that one.
  bool region_clear(const FunctionFacts& ff, const BasicBlock& bb, size_t s, int t, int x, size_t* last) const {
    // The increment's own read of t counts among its reads.
    int seen = 1;
    size_t at = 0;
    for (size_t i = s + 2; i < bb.last && seen < reads_[size_t(t)]; ++i) {
      IrNode* n = fn_.code[i].node;
      if (n->nodeClass == nk::DECLARATION || n->nodeClass == nk::OPTION) return false;
      if (ff.effects[i].asmCode) return false;
      if (names_of(n, ff.vars, x)) return false;
      int k = names_of(n, ff.vars, t);
      if (k) {
        seen += k;
        at = i;
      }
    }
    if (seen != reads_[size_t(t)] || !at) return false;
    *last = at;
    return true;
  }

  bool ends_in_transfer(const FlowGraph& g, int b) const { return g.terminator(b, fn_.code) != nullptr; }

  // Reads of t from s + 2 to last become reads of x.
  void read_as_x(size_t from, size_t last, const VarTable& vars, int t, int x) {
    IrSymbol* xs = vars.vars()[size_t(x)].symbol;
    for (size_t i = from; i <= last; ++i)
      visit_slots(fn_.code[i].node, [&](IrNode** slot, Place, IrNode*) {
        if (vars.index(datum_variable(*slot)) == t) *slot = fn_.builder().variable(xs);
      });
  }

  // x = x + k, the increment reading x instead of t.
  IrNode* step_of_x(size_t s, const VarTable& vars, int x) {
    IrNode* step = fn_.code[s + 1].node;
    step->child[1]->child[0] = fn_.builder().variable(vars.vars()[size_t(x)].symbol);
    return step;
  }

  void drop_declaration(const IrSymbol* ts) {
    for (Stmt& st : fn_.code)
      if (st.node && st.node->nodeClass == nk::DECLARATION && st.node->symbol == ts) st.node = nullptr;
  }

  void rewrite_within(size_t s, size_t last, const VarTable& vars, int t, int x) {
    IrSymbol* ts = vars.vars()[size_t(t)].symbol;
    IrNode* step = step_of_x(s, vars, x);
    read_as_x(s + 2, last, vars, t, x);
    cx_.trace.note("LOCALOPT", step,
                   std::string(vars.vars()[size_t(x)].symbol->name) + " read in place of " +
                       (ts->name ? ts->name : "?") + ", its increment after the reads");
    fn_.insert(last + 1, step, fn_.code[last].owner);
    fn_.code[s].node = nullptr;
    fn_.code[s + 1].node = nullptr;
    drop_declaration(ts);
    fn_.compact();
  }

  // The last read of t is the branch that ends block b.
  bool rewrite_into_successors(const FunctionFacts& ff, const Liveness& live, int b, size_t s, int t, int x) {
    const FlowGraph& g = ff.graph;
    const BasicBlock& bb = g.blocks[size_t(b)];
    const IrNode* end = fn_.code[bb.last - 1].node;
    if (end->nodeClass != nk::BRANCH) return false;
    std::vector<size_t> at;  // where the increment goes in each successor that reads x
    for (int succ : bb.succ) {
      const BasicBlock& sb = g.blocks[size_t(succ)];
      if (succ == b) return false;
      if (!x_live_at_start(live, ff, succ, x)) continue;
      if (sb.pred.size() != 1) return false;
      size_t first = sb.first;
      while (first < sb.last && fn_.code[first].node->nodeClass == nk::LABEL_DEF) ++first;
      if (first >= sb.last) return false;
      at.push_back(first);
    }
    if (at.size() == 2 && at[0] == at[1]) at.pop_back();  // both edges to one block
    IrSymbol* ts = ff.vars.vars()[size_t(t)].symbol;
    IrNode* step = step_of_x(s, ff.vars, x);
    read_as_x(s + 2, bb.last - 1, ff.vars, t, x);
    cx_.trace.note("LOCALOPT", step,
                   std::string(ff.vars.vars()[size_t(x)].symbol->name) + " read in place of " +
                       (ts->name ? ts->name : "?") + ", its increment after the branch");
    for (size_t k = 0; k < at.size(); ++k) {
      IrNode* copy = k == 0 ? step : fn_.take(clone(step));
      fn_.insert(at[k], copy, fn_.code[at[k]].owner);
    }
    fn_.code[s].node = nullptr;
    fn_.code[s + 1].node = nullptr;
    drop_declaration(ts);
    fn_.compact();
    return true;
  }

  static bool x_live_at_start(const Liveness& live, const FunctionFacts& ff, int b, int x) {
    const BasicBlock& bb = ff.graph.blocks[size_t(b)];
    BitSet state = live.at_block_end(b);
    for (size_t s = bb.last; s-- > bb.first;) live.transfer(state, s);
    return state.test(size_t(x));
  }

  // x = x +- k made again for a second successor.
  IrNode* clone(const IrNode* step) {
    fe::IrBuilder& bld = fn_.builder();
    fn_.place(step);
    const IrNode* e = step->child[1];
    IrNode* target = bld.variable(datum_variable(step->child[0]));
    IrNode* value = bld.binary(e->nodeClass, bld.variable(datum_variable(e->child[0])),
                               make_constant(bld, value_type(e->child[1]), *constant_of(e->child[1])));
    return bld.assign(target, value);
  }

  PassContext& cx_;
  OptFunction& fn_;
  std::vector<int> reads_, defs_;
};

}  // namespace

bool late_increments(PassContext& cx) { return LateIncrements(cx).run(); }

}  // namespace velmora::opt
