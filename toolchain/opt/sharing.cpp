// After the passes: generated temporaries that the code generator keeps in
// the frame share their slots.
//
// The code generator gives every pointer temporary that did not ask for a
// register (and every generated pointer into another memory space) a frame
// slot of its own. Loop invariants and common subexpressions of address
// arithmetic make many of them, most alive over a loop or two: a function
// with dozens of them grew its frame past the reach of IX's displacement,
// and every access beyond it went through a run-time routine. Two such
// temporaries of one type of which neither is live where the other is
// assigned hold their values at different times, so one variable serves
// both: the second is renamed to the first and its declaration goes.
//
// Interference is the classic one over the liveness of the function's
// local variables: a temporary assigned at a statement interferes with
// every other temporary live after it. A temporary read where another one
// is assigned and dead after it does not interfere with it (t = *t + 3
// reads before it writes).
#include <unordered_map>

#include "dataflow.h"
#include "passes.h"

namespace velmora::opt {

namespace {

constexpr uint32_t kTemporary = vf::TEMPORARY | vf::GENERATED;

// Whether the code generator places the variable in the frame rather than
// in registers of its own: a generated pointer that asked for no register.
bool frame_temporary(const IrSymbol* v) {
  if (!v || v->symbolKind != sk::VARIABLE || !(v->flags & vf::GENERATED) || v->staticLevel < 1) return false;
  if (v->flags & (vf::INITIALISED | vf::OPT_SPEED | vf::ADDRESS_TAKEN | vf::VOLATILE)) return false;
  const IrType* t = strip_type(v->type);
  return t && t->typeKind == tk::POINTER;
}

}  // namespace

bool share_temporary_slots(PassContext& cx) {
  OptFunction& fn = cx.fn;
  if (fn.hasAsm || cx.options.debug) return false;
  int declared = 0;
  for (const Stmt& s : fn.code)
    if (s.node->nodeClass == nk::DECLARATION && frame_temporary(s.node->symbol)) ++declared;
  if (declared < 2) return false;
  FunctionFacts ff(fn);
  const VarTable& vars = ff.vars;
  const FlowGraph& g = ff.graph;
  if (!g.valid()) return false;
  // The candidates, in the order of their declarations.
  std::vector<int> candidates;
  std::unordered_map<int, size_t> candidateOf;
  for (const Stmt& s : fn.code) {
    const IrNode* n = s.node;
    if (n->nodeClass != nk::DECLARATION || !frame_temporary(n->symbol) || fn.promoted.count(n->symbol)) continue;
    const int v = vars.index(n->symbol);
    if (v < 0 || vars.cls(v) != VarClass::Local || candidateOf.count(v)) continue;
    candidateOf[v] = candidates.size();
    candidates.push_back(v);
  }
  if (candidates.size() < 2) return false;
  const size_t n = candidates.size();
  std::vector<BitSet> interferes(n, BitSet(n));
  Liveness live(fn, g, vars, ff.effects);
  for (int b : g.order) {
    const BasicBlock& bb = g.blocks[size_t(b)];
    BitSet state = live.at_block_end(b);
    for (size_t s = bb.last; s-- > bb.first;) {
      const int d = ff.effects[s].def;
      auto at = d >= 0 ? candidateOf.find(d) : candidateOf.end();
      if (at != candidateOf.end())
        for (size_t c = 0; c < n; ++c)
          if (c != at->second && state.test(size_t(candidates[c]))) {
            interferes[at->second].set(c);
            interferes[c].set(at->second);
          }
      live.transfer(state, s);
    }
  }
  // Each candidate joins the first group of its type none of whose members
  // it interferes with.
  std::vector<size_t> groupOf(n);
  std::vector<std::vector<size_t>> groups;
  for (size_t c = 0; c < n; ++c) {
    const IrSymbol* v = vars.vars()[size_t(candidates[c])].symbol;
    size_t chosen = groups.size();
    for (size_t k = 0; k < groups.size() && chosen == groups.size(); ++k) {
      const IrSymbol* head = vars.vars()[size_t(candidates[groups[k].front()])].symbol;
      if (!types_equal(head->type, v->type) || (head->flags & kTemporary) != (v->flags & kTemporary)) continue;
      bool free = true;
      for (size_t m : groups[k]) free = free && !interferes[c].test(m);
      if (free) chosen = k;
    }
    if (chosen == groups.size()) groups.emplace_back();
    groups[chosen].push_back(c);
    groupOf[c] = chosen;
  }
  if (groups.size() == n) return false;
  std::unordered_map<const IrSymbol*, IrSymbol*> renamed;
  const char* part = cx.options.global() ? "GLOBALOPT" : "LOCALOPT";
  for (const std::vector<size_t>& group : groups)
    for (size_t k = 1; k < group.size(); ++k) {
      IrSymbol* head = vars.vars()[size_t(candidates[group.front()])].symbol;
      IrSymbol* v = vars.vars()[size_t(candidates[group[k]])].symbol;
      renamed[v] = head;
    }
  fe::IrBuilder& b = fn.builder();
  for (Stmt& s : fn.code) {
    IrNode* node = s.node;
    if (node->nodeClass == nk::DECLARATION) {
      if (node->symbol && renamed.count(node->symbol)) {
        const IrSymbol* v = node->symbol;
        cx.trace.note(part, node,
                      std::string(v->name ? v->name : "?") + " shares the frame slot of " +
                          (renamed[v]->name ? renamed[v]->name : "?"));
        s.node = nullptr;
      }
      continue;
    }
    visit_slots(node, [&](IrNode** slot, Place, IrNode*) {
      auto it = renamed.find(datum_variable(*slot));
      if (it != renamed.end()) *slot = b.variable(it->second);
    });
  }
  fn.compact();
  return true;
}

}  // namespace velmora::opt
