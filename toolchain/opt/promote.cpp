// LOCALOPT or GLOBALOPT without DEBUG: local scalars whose address is never taken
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
// A parameter the function names often (a pointer walked along a string,
// a count run down) is a candidate as well: it is copied once at the entry
// into a new temporary which takes its place everywhere, so the loop works
// on a register instead of the parameter's stack slot. A parameter named
// only once or twice would pay for the copy without gaining from it, and
// so would one in a function whose arithmetic calls run-time routines
// (multiply, divide, shifts by a count, long and float values): those take
// the register pairs the copies would live in.
#include <algorithm>
#include <unordered_map>

#include "dataflow.h"
#include "passes.h"
#include "vars.h"

namespace velmora::opt {

namespace {

constexpr int kRegisterBudget = 2;
constexpr int kWidestPromoted = 24;
constexpr int kParameterNamings = 3;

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

// The code generator keeps pointer temporaries in the frame unless asked:
// a promoted pointer asks for a register pair.
uint32_t register_request(const IrSymbol* v) {
  const IrType* t = strip_type(v->type);
  return t && t->typeKind == tk::POINTER ? vf::OPT_SPEED : 0;
}

// Whether some operation of the function is done by a run-time routine.
bool uses_helpers(const OptFunction& fn) {
  bool found = false;
  for (const Stmt& st : fn.code) {
    if (found) break;
    visit_slots(st.node, [&](IrNode** slot, Place, IrNode*) {
      const IrNode* n = *slot;
      switch (n->nodeClass) {
        case nk::MUL: case nk::DIV: case nk::REM: case nk::MOD:
          found = true;
          return;
        case nk::SHL: case nk::SHR:
          if (n->operandCount < 2 || !n->child[1] || n->child[1]->nodeClass != nk::CONVERT ||
              !n->child[1]->child[0] || n->child[1]->child[0]->nodeClass != nk::DATUM ||
              !n->child[1]->child[0]->datum || n->child[1]->child[0]->datum->datumKind != dk::INTEGER)
            found = true;
          return;
        default: {
          Scalar sc = value_scalar(n);
          if (sc.kind == Scalar::Float || (sc.kind != Scalar::None && sc.width > kWidestPromoted)) found = true;
          return;
        }
      }
    });
  }
  return found;
}

// Each parameter is copied into a new temporary at the start of the body,
// and every statement after the copy names the temporary instead.
void copy_parameters(PassContext& cx, const std::vector<IrSymbol*>& parameters, const char* part) {
  OptFunction& fn = cx.fn;
  fe::IrBuilder& b = fn.builder();
  const size_t body = fn.body_start();
  const bool afterBegin = body < fn.code.size() && fn.code[body].node->nodeClass == nk::BEGIN;
  const size_t first = afterBegin ? body + 1 : body;
  std::unordered_map<const IrSymbol*, IrSymbol*> copy;
  for (IrSymbol* p : parameters) {
    IrType* type = value_declaration_type(p->type);
    if (!type) continue;
    IrSymbol* t = fn.new_temporary(type);
    t->flags |= register_request(t);
    copy[p] = t;
  }
  if (copy.empty()) return;
  for (size_t s = first; s < fn.code.size(); ++s)
    visit_slots(fn.code[s].node, [&](IrNode** slot, Place, IrNode*) {
      auto it = copy.find(datum_variable(*slot));
      if (it != copy.end()) *slot = b.variable(it->second);
    });
  const Stmt& at = first < fn.code.size() ? fn.code[first] : fn.code.back();
  for (IrSymbol* p : parameters) {
    auto it = copy.find(p);
    if (it == copy.end()) continue;
    fn.place(at.node);
    fn.insert(first, fn.take(b.assign(b.variable(it->second), b.variable(p))), at.owner);
    cx.trace.note(part, at.node,
                  std::string(p->name ? p->name : "?") + " kept in a register as " + it->second->name);
  }
  fn.compact();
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
  const bool parametersToo = !uses_helpers(fn);
  for (const Stmt& s : fn.code) {
    const IrNode* n = s.node;
    if (n->nodeClass != nk::DECLARATION || !n->symbol) continue;
    IrSymbol* v = n->symbol;
    int i = vars.index(v);
    if (i < 0 || vars.cls(i) != VarClass::Local) continue;
    if ((v->flags & kTemporary) == kTemporary) continue;
    if (v->flags & (vf::OUT_PARAMETER | vf::REF_PARAMETER | vf::INITIALISED)) continue;
    if ((v->flags & vf::IN_PARAMETER) && (!parametersToo || named[size_t(i)] < kParameterNamings)) continue;
    if (!worth_a_register(v)) continue;
    declaration[size_t(i)] = n;
    candidates.push_back(i);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](int a, int b) { return named[size_t(a)] > named[size_t(b)]; });

  std::vector<int> pressure(fn.code.size(), 0);
  std::vector<IrSymbol*> parameters;
  bool changed = false;
  const char* part = cx.options.global() ? "GLOBALOPT" : "LOCALOPT";
  for (int i : candidates) {
    bool fits = true;
    for (size_t s = 0; s < liveAt.size() && fits; ++s)
      fits = !liveAt[s].test(size_t(i)) || pressure[s] < kRegisterBudget;
    if (!fits) continue;
    for (size_t s = 0; s < liveAt.size(); ++s)
      if (liveAt[s].test(size_t(i))) ++pressure[s];
    IrSymbol* v = vars.vars()[size_t(i)].symbol;
    changed = true;
    if (v->flags & vf::IN_PARAMETER) {
      parameters.push_back(v);
      continue;
    }
    v->flags |= kTemporary | register_request(v);
    fn.promoted.insert(v);
    cx.trace.note(part, declaration[size_t(i)], std::string(v->name ? v->name : "?") + " kept in a register");
  }
  if (!parameters.empty()) copy_parameters(cx, parameters, part);
  return changed;
}

}  // namespace velmora::opt
