// GLOBALOPT without DEBUG: local scalars whose address is never taken
// become temporaries, which the code generator keeps in registers. Pointers
// into an I/O space stay in the frame: no register class holds them.
//
// A register is only worth having where the code generator can keep the
// value in it. The machine has few register pairs, and calls, the compare
// chains of a switch and the long and float helpers all want them for
// themselves; a variable that loses its register there is spilled and
// reloaded around every instruction that needs the pair, which costs more
// than the frame access it replaced. So a local is promoted only
//   - in a function without calls and without a switch;
//   - when it is at most 24 bits wide and not a float (longs and floats
//     take two registers and the helpers' fixed ones);
//   - when, at every statement, fewer than kRegisterBudget promoted locals
//     are live with it; the locals named most often are chosen first.
#include <algorithm>

#include "dataflow.h"
#include "passes.h"
#include "vars.h"

namespace velmora::opt {

namespace {

constexpr int kRegisterBudget = 2;
constexpr int kWidestPromoted = 24;

bool worth_a_register(const IrSymbol* v) {
  Scalar sc = scalar_of(v->type);
  if (sc.kind == Scalar::None || sc.kind == Scalar::Float || sc.width > kWidestPromoted) return false;
  const IrType* t = strip_type(v->type);
  if (t && t->typeKind == tk::POINTER) {
    uint32_t quals = 0;
    strip_type(t->pointer_target(), &quals);
    if (quals & (qa::NEAR | qa::FAR | qa::NEAR2 | qa::IO)) return false;
  }
  return true;
}

}  // namespace

bool promote_locals(PassContext& cx) {
  OptFunction& fn = cx.fn;
  FunctionFacts ff(fn);
  const VarTable& vars = ff.vars;
  if (!ff.graph.valid()) return false;
  for (size_t s = 0; s < fn.code.size(); ++s)
    if (ff.effects[s].call || fn.code[s].node->nodeClass == nk::CASE) return false;

  // The locals live at each statement (before or after it), and how often
  // each variable is named.
  Liveness live(fn, ff.graph, vars, ff.effects);
  std::vector<BitSet> liveAt(fn.code.size(), BitSet(vars.size()));
  std::vector<int> named(vars.size(), 0);
  for (size_t b = 0; b < ff.graph.blocks.size(); ++b) {
    const BasicBlock& bb = ff.graph.blocks[b];
    BitSet state = live.at_block_end(int(b));
    for (size_t s = bb.last; s-- > bb.first;) {
      liveAt[s] = state;
      live.transfer(state, s);
      liveAt[s] |= state;
      for (int r : ff.effects[s].reads) ++named[size_t(r)];
      if (ff.effects[s].def >= 0) ++named[size_t(ff.effects[s].def)];
    }
  }

  constexpr uint32_t kTemporary = vf::TEMPORARY | vf::GENERATED;
  std::vector<const IrNode*> declaration(vars.size(), nullptr);
  std::vector<int> candidates;
  for (const Stmt& s : fn.code) {
    const IrNode* n = s.node;
    if (n->nodeClass != nk::DECLARATION || !n->symbol) continue;
    IrSymbol* v = n->symbol;
    int i = vars.index(v);
    if (i < 0 || vars.cls(i) != VarClass::Local) continue;
    if ((v->flags & kTemporary) == kTemporary) continue;
    if (v->flags & (vf::IN_PARAMETER | vf::OUT_PARAMETER | vf::INITIALISED)) continue;
    if (!worth_a_register(v)) continue;
    declaration[size_t(i)] = n;
    candidates.push_back(i);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](int a, int b) { return named[size_t(a)] > named[size_t(b)]; });

  std::vector<int> pressure(fn.code.size(), 0);
  bool changed = false;
  for (int i : candidates) {
    bool fits = true;
    for (size_t s = 0; s < liveAt.size() && fits; ++s)
      fits = !liveAt[s].test(size_t(i)) || pressure[s] < kRegisterBudget;
    if (!fits) continue;
    for (size_t s = 0; s < liveAt.size(); ++s)
      if (liveAt[s].test(size_t(i))) ++pressure[s];
    IrSymbol* v = vars.vars()[size_t(i)].symbol;
    v->flags |= kTemporary;
    fn.promoted.insert(v);
    cx.trace.note("GLOBALOPT", declaration[size_t(i)], std::string(v->name ? v->name : "?") + " kept in a register");
    changed = true;
  }
  return changed;
}

}  // namespace velmora::opt
