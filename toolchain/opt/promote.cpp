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
//   - in a function without a switch; in a function with calls, only the
//     values of it that no call (nor run-time routine) separates from
//     their reads (see promote_webs);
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

// The constant second operand of an operator, or null.
static const IrDatum* constant_operand(const IrNode* n) {
  if (n->operandCount < 2 || !n->child[1] || n->child[1]->nodeClass != nk::CONVERT) return nullptr;
  const IrNode* c = n->child[1]->child[0];
  if (!c || c->nodeClass != nk::DATUM || !c->datum || c->datum->datumKind != dk::INTEGER) return nullptr;
  return c->datum;
}

// Whether some operation of the statement is done by a run-time routine.
// With scalingInline, multiplications by 1 to 4 or a power of two (an
// index scaled to its element's size: adds and shifts) are left out.
bool uses_helpers(IrNode* statement, bool scalingInline, bool longsToo) {
  bool found = false;
  visit_slots(statement, [&](IrNode** slot, Place, IrNode*) {
    const IrNode* n = *slot;
    switch (n->nodeClass) {
      case nk::MUL:
        if (const IrDatum* k = scalingInline ? constant_operand(n) : nullptr)
          if (k->intValue > 0 && (k->intValue <= 4 || (k->intValue & (k->intValue - 1)) == 0)) return;
        found = true;
        return;
      case nk::DIV:
      case nk::REM:
      case nk::MOD: found = true; return;
      case nk::SHL:
      case nk::SHR:
        if (!constant_operand(n)) found = true;
        return;
      default: {
        Scalar sc = value_scalar(n);
        if (longsToo && (sc.kind == Scalar::Float || (sc.kind != Scalar::None && sc.width > 24))) found = true;
        return;
      }
    }
  });
  return found;
}

namespace {

constexpr int kRegisterBudget = 2;
// In a function with calls the values kept for after the calls take their
// share of the pairs as well: one web at a time gets a register.
constexpr int kWebBudget = 1;
constexpr int kWebFrameScalars = 16;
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
  return t && t->typeKind == tk::POINTER ? uint32_t(vf::OPT_SPEED) : 0u;
}

bool function_uses_helpers(const OptFunction& fn) {
  return std::any_of(fn.code.begin(), fn.code.end(), [](const Stmt& s) { return uses_helpers(s.node); });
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
    cx.trace.note(part, at.node, std::string(p->name ? p->name : "?") + " kept in a register as " + it->second->name);
  }
  fn.compact();
}

constexpr uint32_t kTemporary = vf::TEMPORARY | vf::GENERATED;

// The locals live before (in) and after (out) each statement; statements
// of unreachable blocks have none.
void statement_liveness(const OptFunction& fn, const FunctionFacts& ff, std::vector<BitSet>& in,
                        std::vector<BitSet>& out) {
  Liveness live(fn, ff.graph, ff.vars, ff.effects);
  in.assign(fn.code.size(), BitSet(ff.vars.size()));
  out.assign(fn.code.size(), BitSet(ff.vars.size()));
  for (size_t b = 0; b < ff.graph.blocks.size(); ++b) {
    const BasicBlock& bb = ff.graph.blocks[b];
    BitSet state = live.at_block_end(int(b));
    for (size_t s = bb.last; s-- > bb.first;) {
      out[s] = state;
      live.transfer(state, s);
      in[s] = state;
    }
  }
}

// A user's local (or parameter) of a type some register holds.
bool local_candidate(const IrSymbol* v) {
  if ((v->flags & kTemporary) == kTemporary) return false;
  if (v->flags & (vf::OUT_PARAMETER | vf::REF_PARAMETER | vf::INITIALISED)) return false;
  return worth_a_register(v);
}

// In a function with calls a local as a whole often lives across one (a
// value kept for after the call), while a loop counter set afresh before
// each loop does not: each set of assignments and the reads they reach (a
// web) is a value of its own. A web that no call separates from its reads
// becomes a temporary of its own; a web a call cuts through stays in the
// frame, where the call leaves it alone. When every web of a local is taken
// the local itself becomes the temporary.
bool promote_webs(PassContext& cx, const FunctionFacts& ff) {
  OptFunction& fn = cx.fn;
  const VarTable& vars = ff.vars;
  const size_t n = fn.code.size();
  // A web that loses its register for a while takes a spill slot of its
  // own; in a large frame the slots push the frame's other values past the
  // index register's reach, where each access costs a routine call. So
  // not in a frame holding an array or a record, nor one of many scalars.
  int frameScalars = 0;
  std::vector<bool> seen(vars.size(), false);
  std::vector<int> candidates;
  for (const Stmt& s : fn.code) {
    const IrNode* d = s.node;
    if (d->nodeClass != nk::DECLARATION || !d->symbol) continue;
    const bool parameter = d->symbol->flags & (vf::IN_PARAMETER | vf::OUT_PARAMETER | vf::REF_PARAMETER);
    if (d->symbol->staticLevel >= 1 && !(d->symbol->flags & vf::IMPORT) && !parameter) {
      if (is_record_or_array(d->symbol->type)) return false;
      if (++frameScalars > kWebFrameScalars) return false;
    }
    int i = vars.index(d->symbol);
    if (i < 0 || vars.cls(i) != VarClass::Local || seen[size_t(i)]) continue;
    if (!local_candidate(d->symbol) || parameter) continue;
    seen[size_t(i)] = true;
    candidates.push_back(i);
  }
  if (candidates.empty()) return false;

  ReachingDefinitions rd(fn, ff.graph, vars, ff.effects, cx.options.alias);
  std::vector<BitSet> liveIn, liveOut;
  statement_liveness(fn, ff, liveIn, liveOut);

  // Webs: union-find over the definitions; a read joins every definition
  // that reaches it. The unknown value at the entry is a definition too.
  std::vector<size_t> up(rd.size());
  for (size_t d = 0; d < up.size(); ++d) up[d] = d;
  auto find = [&](size_t d) {
    while (up[d] != d) d = up[d] = up[up[d]];
    return d;
  };
  // The definition of v reaching before statement s (any one: all of them
  // are joined when v is read or live there), or SIZE_MAX.
  std::vector<std::vector<size_t>> reachIn(candidates.size(), std::vector<size_t>(n, SIZE_MAX));
  std::vector<int> defAt(n, -1);  // the definition statement s makes
  for (int v : candidates)
    for (size_t d : rd.defs_of(v))
      if (!rd.unknown(d)) defAt[rd.def_stmt(d)] = int(d);
  for (size_t b = 0; b < ff.graph.blocks.size(); ++b) {
    const BasicBlock& bb = ff.graph.blocks[b];
    if (!bb.reachable) continue;
    BitSet state = rd.at_block(int(b));
    for (size_t s = bb.first; s < bb.last; ++s) {
      for (size_t c = 0; c < candidates.size(); ++c) {
        const int v = candidates[c];
        const bool read =
            std::find(ff.effects[s].reads.begin(), ff.effects[s].reads.end(), v) != ff.effects[s].reads.end();
        if (!read && !liveIn[s].test(size_t(v))) continue;
        size_t first = SIZE_MAX;
        for (size_t d : rd.defs_of(v)) {
          if (!state.test(d)) continue;
          if (first == SIZE_MAX) first = d;
          else up[find(d)] = find(first);
        }
        reachIn[c][s] = first;
      }
      rd.transfer(state, s);
    }
  }

  // Per web: whether a call cuts through it, whether it holds the entry's
  // value, how often it is named and where it is live.
  struct Web {
    int var = -1;
    bool cut = false, entry = false;
    int named = 0;
    std::vector<size_t> at;  // statements where it is live
  };
  std::unordered_map<size_t, Web> webs;
  std::vector<bool> helpers(n);
  for (size_t s = 0; s < n; ++s) helpers[s] = uses_helpers(fn.code[s].node, true);
  for (size_t c = 0; c < candidates.size(); ++c) {
    const int v = candidates[c];
    for (size_t d : rd.defs_of(v)) {
      Web& w = webs[find(d)];
      w.var = v;
      if (rd.unknown(d)) w.entry = true;
      else ++w.named;
    }
    for (size_t s = 0; s < n; ++s) {
      const StmtEffects& e = ff.effects[s];
      const bool defines = e.def == v;
      const size_t in = reachIn[c][s];
      const auto reads = std::count(e.reads.begin(), e.reads.end(), v);
      const bool read = reads > 0;
      if (in != SIZE_MAX) {
        Web& w = webs[find(in)];
        if (read) ++w.named;
        if (liveIn[s].test(size_t(v)) || read) w.at.push_back(s);
        // Kept for after a call or a run-time routine (which take the
        // registers), or read after a call inside the statement (or read
        // twice where a routine runs, which may come between the reads).
        const bool across = liveOut[s].test(size_t(v)) && !defines;
        if ((e.call && (across || (read && e.nestedCall))) || (helpers[s] && (across || reads > 1))) w.cut = true;
      }
      if (defines && liveOut[s].test(size_t(v))) {
        Web& w = webs[find(size_t(defAt[s]))];
        if (w.at.empty() || w.at.back() != s) w.at.push_back(s);
      }
    }
  }

  std::vector<size_t> order;
  for (auto& [root, w] : webs)
    if (!w.cut && !w.entry && w.named > 1) order.push_back(root);
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return webs[a].named != webs[b].named ? webs[a].named > webs[b].named : a < b; });
  std::vector<int> pressure(n, 0);
  std::unordered_map<size_t, IrSymbol*> renamed;  // web root -> its temporary
  std::vector<int> taken(vars.size(), 0), total(vars.size(), 0);
  for (auto& [root, w] : webs)
    if (w.named > 0) ++total[size_t(w.var)];
  std::vector<size_t> chosen;
  for (size_t root : order) {
    const Web& w = webs[root];
    bool fits = true;
    for (size_t s : w.at) fits = fits && pressure[s] < kWebBudget;
    if (!fits) continue;
    for (size_t s : w.at) ++pressure[s];
    chosen.push_back(root);
    ++taken[size_t(w.var)];
  }
  if (chosen.empty()) return false;

  const char* part = cx.options.global() ? "GLOBALOPT" : "LOCALOPT";
  fe::IrBuilder& b = fn.builder();
  std::vector<bool> whole(vars.size(), false);
  for (size_t root : chosen) {
    const Web& w = webs[root];
    IrSymbol* v = vars.vars()[size_t(w.var)].symbol;
    const std::string name = v->name ? v->name : "?";
    if (taken[size_t(w.var)] == total[size_t(w.var)] && !whole[size_t(w.var)]) {
      // The last web keeps the local itself.
      whole[size_t(w.var)] = true;
      v->flags |= kTemporary | register_request(v);
      fn.promoted.insert(v);
      cx.trace.note(part, fn.code[w.at.front()].node, name + " kept in a register");
      continue;
    }
    IrType* type = value_declaration_type(v->type);
    if (!type) continue;
    IrSymbol* t = fn.new_temporary(type);
    t->flags |= register_request(t);
    fn.promoted.insert(t);
    renamed[root] = t;
    cx.trace.note(part, fn.code[w.at.front()].node, name + " kept in a register as " + t->name);
  }
  for (size_t s = 0; s < n; ++s) {
    for (size_t c = 0; c < candidates.size(); ++c) {
      const int v = candidates[c];
      IrSymbol* sym = vars.vars()[size_t(v)].symbol;
      IrSymbol* readAs = nullptr;
      IrSymbol* storeAs = nullptr;
      if (reachIn[c][s] != SIZE_MAX) {
        auto it = renamed.find(find(reachIn[c][s]));
        if (it != renamed.end()) readAs = it->second;
      }
      if (ff.effects[s].def == v) {
        auto it = renamed.find(find(size_t(defAt[s])));
        if (it != renamed.end()) storeAs = it->second;
      }
      if (!readAs && !storeAs) continue;
      visit_slots(fn.code[s].node, [&](IrNode** slot, Place place, IrNode*) {
        if (datum_variable(*slot) != sym) return;
        if ((place == Place::Value || place == Place::Condition) && readAs) *slot = b.variable(readAs);
        else if (place == Place::Destination && storeAs) *slot = b.variable(storeAs);
      });
    }
  }
  fn.compact();
  return true;
}

}  // namespace

// The front end returns through a temporary of its own, set on each way
// out before the jump to the one RETURN. Such a pointer lives only from
// its assignment to the return, where the value must be in a register
// anyway: it asks for one rather than a frame slot of its own.
bool request_result_registers(PassContext& cx) {
  OptFunction& fn = cx.fn;
  std::unordered_map<IrSymbol*, bool> onlyReturned;  // pointer temporary -> read by RETURNs alone
  std::unordered_map<const IrSymbol*, const IrNode*> declaredAt;
  for (const Stmt& s : fn.code) {
    const IrNode* d = s.node;
    if (d->nodeClass != nk::DECLARATION || !d->symbol || d->symbol->symbolKind != sk::VARIABLE) continue;
    IrSymbol* v = d->symbol;
    if ((v->flags & kTemporary) != kTemporary || (v->flags & (vf::INITIALISED | vf::OPT_SPEED)) || v->staticLevel < 1)
      continue;
    if (register_request(v) && worth_a_register(v)) onlyReturned[v] = true;
    declaredAt[v] = d;
  }
  if (onlyReturned.empty()) return false;
  for (const Stmt& s : fn.code) {
    IrNode* n = s.node;
    const bool ret =
        n->nodeClass == nk::RETURN && n->operandCount == 1 && n->child[0] && n->child[0]->nodeClass == nk::DATUM;
    visit_slots(n, [&](IrNode** slot, Place place, IrNode*) {
      auto it = onlyReturned.find(datum_variable(*slot));
      if (it == onlyReturned.end()) return;
      if (place == Place::Destination && n->nodeClass == nk::ASSIGN && slot == &n->child[0]) return;
      if (!(ret && slot == &n->child[0] && place == Place::Value)) it->second = false;
    });
  }
  bool changed = false;
  const char* part = cx.options.global() ? "GLOBALOPT" : "LOCALOPT";
  for (auto& [v, only] : onlyReturned)
    if (only) {
      v->flags |= register_request(v);
      cx.trace.note(part, declaredAt[v], std::string(v->name ? v->name : "?") + " returned from a register");
      changed = true;
    }
  return changed;
}

bool promote_locals(PassContext& cx) {
  OptFunction& fn = cx.fn;
  const bool results = request_result_registers(cx);
  FunctionFacts ff(fn);
  const VarTable& vars = ff.vars;
  if (!ff.graph.valid()) return results;
  bool calls = false;
  for (size_t s = 0; s < fn.code.size(); ++s) {
    if (fn.code[s].node->nodeClass == nk::CASE) return results;
    calls |= ff.effects[s].call;
  }
  if (calls) return promote_webs(cx, ff) || results;

  // The locals live at each statement (before or after it), and how often
  // each variable is named.
  std::vector<BitSet> liveAt, liveOut;
  statement_liveness(fn, ff, liveAt, liveOut);
  // A parameter that a loop steps along (written inside it: a pointer
  // walked, a count run down) is worth its copy at the entry however few
  // its namings; one only read there shares the pairs with the loop's own
  // values and would be spilled. (Parameters are candidates only in a
  // function without run-time helpers: only then are the loops wanted.)
  const bool parametersToo = !function_uses_helpers(fn);
  std::vector<bool> inLoop(ff.graph.blocks.size(), false);
  if (parametersToo) {
    FlowGraph g = ff.graph;
    g.compute_dominators();
    for (const Loop& l : find_loops(g))
      for (int b : l.blocks) inLoop[size_t(b)] = true;
  }
  std::vector<int> named(vars.size(), 0);
  std::vector<bool> steppedInLoop(vars.size(), false);
  for (size_t s = 0; s < fn.code.size(); ++s) {
    liveAt[s] |= liveOut[s];
    for (int r : ff.effects[s].reads) ++named[size_t(r)];
    if (const int d = ff.effects[s].def; d >= 0) {
      ++named[size_t(d)];
      if (inLoop[size_t(ff.graph.stmtBlock[s])]) steppedInLoop[size_t(d)] = true;
    }
  }

  std::vector<const IrNode*> declaration(vars.size(), nullptr);
  std::vector<int> candidates;
  for (const Stmt& s : fn.code) {
    const IrNode* n = s.node;
    if (n->nodeClass != nk::DECLARATION || !n->symbol) continue;
    IrSymbol* v = n->symbol;
    int i = vars.index(v);
    if (i < 0 || vars.cls(i) != VarClass::Local) continue;
    if (!local_candidate(v)) continue;
    if ((v->flags & vf::IN_PARAMETER) &&
        (!parametersToo || (named[size_t(i)] < kParameterNamings && !steppedInLoop[size_t(i)])))
      continue;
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
  return changed || results;
}

}  // namespace velmora::opt
