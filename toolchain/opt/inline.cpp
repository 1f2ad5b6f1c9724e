// A static function called from one place only is written out at that
// place: the call, its argument pushes, the function's frame set-up and its
// return go, and the function's own code with them. This runs on the
// functions as the other passes left them, each with its own values in
// registers (the caller's, which may call others, would keep fewer there),
// and the caller's rounds then run again, seeing the arguments' values in
// the body (a constant count, a known buffer).
//
// The arguments are computed into new temporaries, in the order the code
// generator would push them, which then stand for the parameters; a RETURN
// stores its value where the call's went and jumps past the body. Only
// where nothing can tell the difference:
//   - the function is static, named nowhere but at its one call, which is a
//     statement of its own or the whole source of an assignment to a
//     variable, in another function;
//   - it takes no address of a parameter, holds no record or array and no
//     static of its own, no inline assembly, no switch and no pragma, and
//     calls itself nowhere; its parameters are scalars passed by value, as
//     many as the call's arguments, each of the argument's scalar class;
//   - its result is no record, and a kept result has the variable's class;
//   - its blocks hold nothing but its own code.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "cfg.h"
#include "dataflow.h"
#include "exprs.h"
#include "passes.h"

namespace velmora::opt {

namespace {

constexpr int kRounds = 16;
constexpr uint32_t kSpecialProcedure =
    pf::IMPORT | pf::EXPORT | pf::VAR_ARGS | pf::INTERRUPT | pf::INTERRUPT2 | pf::NMI | pf::REENTRANT | pf::CONCURRENT;

constexpr uint32_t kTemporary = vf::TEMPORARY | vf::GENERATED;

struct Site {
  size_t stmt = 0;             // the call's statement in the module
  IrNode* call = nullptr;      // its FCALL or CALL
  IrSymbol* result = nullptr;  // the variable the value goes to, or null
  bool usable = false;
};

// A function the inlining may take, with its parameters in order.
struct Candidate {
  ModuleCode::Range range;
  size_t begin = 0;  // its BEGIN
  std::vector<IrSymbol*> parameters;
};

bool function_of(const ModuleCode& mc, size_t stmt, ModuleCode::Range* r) {
  for (const ModuleCode::Range& f : mc.functions)
    if (stmt >= f.begin && stmt < f.end) {
      *r = f;
      return true;
    }
  return false;
}

// Whether the function's code is one the inlining may write elsewhere.
bool plain_function(IrModule& m, const ModuleCode& mc, const ModuleCode::Range& r, Candidate& c) {
  const IrSymbol* proc = mc.stmts[r.begin].node->symbol;
  if (!proc || (proc->flags & kSpecialProcedure) || is_record_or_array(proc->type)) return false;
  int tempCounter = 0;
  OptFunction fn(m, std::vector<Stmt>(mc.stmts.begin() + long(r.begin), mc.stmts.begin() + long(r.end)), tempCounter);
  if (!fn.understood || fn.hasAsm) return false;
  // A loop that calls a function, or multiplies, divides or shifts by a
  // count (a run-time routine at every width), keeps its values around the
  // calls in registers its own function leaves it; among the caller's
  // values it would spill them. Long additions and logic do not count.
  {
    FunctionFacts ff(fn);
    if (!ff.graph.valid()) return false;
    FlowGraph g = ff.graph;
    g.compute_dominators();
    for (const Loop& l : find_loops(g))
      for (int lb : l.blocks) {
        const BasicBlock& bb = g.blocks[size_t(lb)];
        for (size_t s = bb.first; s < bb.last; ++s)
          if (ff.effects[s].call || uses_helpers(fn.code[s].node, true, false)) return false;
      }
  }
  c.range = r;
  c.parameters.clear();
  std::unordered_set<const IrSymbol*> own;
  bool begun = false;
  for (size_t s = r.begin + 1; s < r.end; ++s) {
    const IrNode* n = mc.stmts[s].node;
    if (n->nodeClass == nk::OPTION || n->nodeClass == nk::CASE) return false;
    if (n->nodeClass == nk::BEGIN && !begun) {
      begun = true;
      c.begin = s;
    }
    if (n->nodeClass != nk::DECLARATION || !n->symbol || n->symbol->symbolKind != sk::VARIABLE) continue;
    const IrSymbol* v = n->symbol;
    if (v->staticLevel < 1 || (v->flags & (vf::IMPORT | vf::INITIALISED | vf::OUT_PARAMETER | vf::REF_PARAMETER)))
      return false;
    if (is_record_or_array(v->type)) return false;
    own.insert(v);
    if ((v->flags & vf::IN_PARAMETER) && !begun) {
      const Scalar p = scalar_of(v->type);
      if (p.kind == Scalar::None || !value_declaration_type(v->type)) return false;
      c.parameters.push_back(const_cast<IrSymbol*>(v));
    }
  }
  if (!begun) return false;
  bool fits = true;
  for (size_t s = r.begin + 1; s < r.end && fits; ++s)
    visit_slots(mc.stmts[s].node, [&](IrNode** slot, Place place, IrNode*) {
      IrNode* x = *slot;
      if (place == Place::Object && own.count(datum_variable(x))) fits = false;
      if (x->nodeClass == nk::ADDRESS && x->operandCount > 0 && own.count(datum_variable(x->child[0]))) fits = false;
      if ((x->nodeClass == nk::FCALL || x->nodeClass == nk::CALL) && called_procedure(x) == proc) fits = false;
    });
  if (!fits) return false;
  // Its blocks hold its own code alone: they move with it.
  std::unordered_set<const IrBlock*> blocks;
  for (size_t s = r.begin; s < r.end; ++s) blocks.insert(mc.stmts[s].owner);
  for (size_t s = 0; s < mc.stmts.size(); ++s)
    if ((s < r.begin || s >= r.end) && blocks.count(mc.stmts[s].owner)) return false;
  return true;
}

// The call's arguments in source order, matched against the parameters.
bool arguments_of(const Candidate& c, IrNode* call, std::vector<IrNode*>& args) {
  args.clear();
  if (call->operandCount != 2) return false;
  for (IrNode* l = call->child[1]; l && l->nodeClass != nk::EOA; l = l->child[1]) {
    if (l->nodeClass != nk::LINK || l->operandCount != 2 || !l->child[0]) return false;
    args.insert(args.begin(), l->child[0]);
  }
  if (args.size() != c.parameters.size()) return false;
  for (size_t i = 0; i < args.size(); ++i)
    if (!(scalar_of(c.parameters[i]->type) == value_or_result_scalar(args[i]))) return false;
  return true;
}

// Every call of a procedure by name, and the procedures named otherwise
// (their address taken, in code or in an initialiser).
struct CallSites {
  std::unordered_map<const IrSymbol*, std::vector<Site>> sites;
  std::unordered_set<const IrSymbol*> named;
};

// The procedures an initialiser names (a table of functions).
void names_in(const IrNode* n, std::unordered_set<const IrSymbol*>& named, int depth = 0) {
  if (!n || depth > 4096) return;
  if (n->nodeClass == nk::DATUM) {
    if (n->datum && n->datum->datumKind == dk::IDENTIFIER && n->datum->symbol &&
        n->datum->symbol->symbolKind == sk::PROCEDURE)
      named.insert(n->datum->symbol);
    return;
  }
  // An initialiser's lists keep their elements in children they do not
  // count.
  for (IrNode* c : n->child) names_in(c, named, depth + 1);
}

CallSites call_sites(ModuleCode& mc) {
  CallSites calls;
  for (size_t s = 0; s < mc.stmts.size(); ++s) {
    IrNode* n = mc.stmts[s].node;
    if (n->nodeClass == nk::DECLARATION) {
      names_in(n->child[0], calls.named);
      continue;
    }
    IrNode* whole = nullptr;
    IrSymbol* result = nullptr;
    if (n->nodeClass == nk::CALL) {
      whole = n;
    } else if (n->nodeClass == nk::ASSIGN && n->operandCount == 2 && n->child[1] &&
               n->child[1]->nodeClass == nk::FCALL && n->child[0]->nodeClass == nk::DATUM) {
      whole = n->child[1];
      result = datum_variable(n->child[0]);
    }
    visit_slots(n, [&](IrNode** slot, Place place, IrNode* parent) {
      const IrNode* x = *slot;
      if (x->nodeClass != nk::DATUM || !x->datum || x->datum->datumKind != dk::IDENTIFIER) return;
      const IrSymbol* f = x->datum->symbol;
      if (!f || f->symbolKind != sk::PROCEDURE) return;
      if (place != Place::Callee) {
        calls.named.insert(f);
        return;
      }
      calls.sites[f].push_back(Site{s, parent, result, parent == whole && (whole == n || result)});
    });
  }
  return calls;
}

class Inliner {
 public:
  Inliner(IrModule& m, ModuleCode& mc, int& tempCounter, std::FILE* trace)
      : m_(m), mc_(mc), tempCounter_(tempCounter), trace_(trace) {}

  // One function written at its call (or one call made a statement of its
  // own, for the next round): the function that calls it, or null when
  // none can be.
  const IrSymbol* once() {
    CallSites calls = call_sites(mc_);
    auto& sites = calls.sites;
    auto& named = calls.named;
    for (const ModuleCode::Range& r : mc_.functions) {
      IrSymbol* proc = mc_.stmts[r.begin].node->symbol;
      auto it = sites.find(proc);
      if (!proc || named.count(proc) || it == sites.end() || it->second.size() != 1) continue;
      const Site& site = it->second[0];
      ModuleCode::Range caller{};
      if (!function_of(mc_, site.stmt, &caller) || caller.begin == r.begin) continue;
      Candidate c;
      if (!plain_function(m_, mc_, r, c)) continue;
      if (site.result && site.usable) {
        const Scalar want = scalar_of(proc->type), have = scalar_of(site.result->type);
        if (want.kind == Scalar::None || !(want == have)) continue;
      }
      std::vector<IrNode*> args;
      if (!arguments_of(c, site.call, args)) continue;
      // A call inside an expression is computed first into a temporary of
      // its own, where nothing else the statement does can tell.
      const IrSymbol* callerProc = mc_.stmts[caller.begin].node->symbol;
      if (!site.usable) {
        if (hoist_call(caller, site, proc)) return callerProc;
        continue;
      }
      if (write_at_call(c, caller, site, args)) return callerProc;
    }
    return nullptr;
  }

 private:
  // Whether nothing below n but the call itself may read what the call can
  // change: constants, and locals of the caller whose address it never
  // takes. `memoryOk` allows a DEREFERENCE or REF at n itself (the object
  // an assignment stores into, written after the call either way).
  static bool call_proof(const IrNode* n, const IrNode* call, const std::unordered_set<const IrSymbol*>& locals,
                         bool memoryOk = false) {
    if (!n || n == call) return true;
    switch (n->nodeClass) {
      case nk::DATUM: {
        const IrSymbol* v = datum_variable(n);
        if (!v) return true;  // a constant, a label, a member
        return locals.count(v) > 0;
      }
      case nk::FCALL:
      case nk::CALL: return false;
      case nk::DEREFERENCE:
      case nk::REF:
        if (!memoryOk) return false;
        break;
      default: break;
    }
    for (int i = 0; i < n->operandCount && i < 3; ++i)
      if (n->child[i] && !call_proof(n->child[i], call, locals, n->nodeClass == nk::REF && i == 1)) return false;
    return true;
  }

  bool hoist_call(const ModuleCode::Range& callerRange, const Site& site, IrSymbol* proc) {
    std::vector<Stmt>& stmts = mc_.stmts;
    OptFunction fn(m_,
                   std::vector<Stmt>(stmts.begin() + long(callerRange.begin), stmts.begin() + long(callerRange.end)),
                   tempCounter_);
    if (!fn.understood) return false;
    IrType* type = value_declaration_type(proc->type);
    if (!type || scalar_of(type).kind == Scalar::None) return false;
    // The caller's own scalars whose address it never takes.
    std::unordered_set<const IrSymbol*> locals, addressed;
    for (const Stmt& st : fn.code) {
      const IrNode* d = st.node;
      if (d->nodeClass == nk::DECLARATION && d->symbol && d->symbol->symbolKind == sk::VARIABLE &&
          d->symbol->staticLevel >= 1 && !(d->symbol->flags & (vf::IMPORT | kSpecialVariableFlags)) &&
          !is_record_or_array(d->symbol->type))
        locals.insert(d->symbol);
      visit_slots(st.node, [&](IrNode** slot, Place place, IrNode*) {
        if (place == Place::Object) addressed.insert(datum_variable(*slot));
      });
    }
    for (const IrSymbol* v : addressed) locals.erase(v);
    const size_t at = site.stmt - callerRange.begin;
    IrNode* n = fn.code[at].node;
    bool proof = false;
    switch (n->nodeClass) {
      case nk::ASSIGN:
        proof = n->operandCount == 2 && call_proof(n->child[1], site.call, locals) &&
                (n->child[0]->nodeClass == nk::DATUM || call_proof(n->child[0], site.call, locals, true));
        break;
      case nk::BRANCH: proof = n->operandCount == 2 && call_proof(n->child[1], site.call, locals); break;
      case nk::RETURN: proof = n->operandCount == 1 && call_proof(n->child[0], site.call, locals); break;
      default: break;
    }
    if (!proof) return false;
    fe::IrBuilder& b = fn.builder();
    IrSymbol* r = fn.new_temporary(type);
    const IrType* st = strip_type(r->type);
    if (st && st->typeKind == tk::POINTER && (r->flags & kTemporary) == kTemporary) r->flags |= vf::OPT_SPEED;
    bool replaced = false;
    visit_slots(n, [&](IrNode** slot, Place, IrNode*) {
      if (*slot == site.call && !replaced) {
        *slot = b.variable(r);
        replaced = true;
      }
    });
    if (!replaced) return false;
    fn.place(n);
    fn.insert(at, fn.take(b.assign(b.variable(r), site.call)), fn.code[at].owner);
    fn.compact();
    replace_function(callerRange, fn.code, nullptr);
    return true;
  }

  // The caller's code takes its range; the function written at its call,
  // when given, goes.
  void replace_function(const ModuleCode::Range& callerRange, const std::vector<Stmt>& code,
                        const ModuleCode::Range* gone) {
    std::vector<Stmt>& stmts = mc_.stmts;
    std::vector<Stmt> out;
    out.reserve(stmts.size() + code.size());
    for (size_t s = 0; s < stmts.size(); ++s) {
      if (s == callerRange.begin) out.insert(out.end(), code.begin(), code.end());
      if (s >= callerRange.begin && s < callerRange.end) continue;
      if (gone && s >= gone->begin && s < gone->end) continue;
      out.push_back(stmts[s]);
    }
    stmts = std::move(out);
    mc_.relink(m_);
    mc_ = ModuleCode(m_);
  }

  bool write_at_call(const Candidate& c, const ModuleCode::Range& callerRange, const Site& site,
                     const std::vector<IrNode*>& args) {
    std::vector<Stmt>& stmts = mc_.stmts;
    OptFunction fn(m_,
                   std::vector<Stmt>(stmts.begin() + long(callerRange.begin), stmts.begin() + long(callerRange.end)),
                   tempCounter_);
    if (!fn.understood) return false;
    for (const Stmt& s : fn.code)
      if (s.node->nodeClass == nk::OPTION) return false;
    fe::IrBuilder& b = fn.builder();
    const size_t at = site.stmt - callerRange.begin;
    IrNode* siteNode = fn.code[at].node;
    IrBlock* block = fn.code[at].owner;
    const std::string callee = c.range.begin < stmts.size() && stmts[c.range.begin].node->symbol->name
                                   ? stmts[c.range.begin].node->symbol->name
                                   : "?";

    // The parameters' temporaries and the label past the body.
    std::unordered_map<const IrSymbol*, IrSymbol*> temporaryOf;
    for (IrSymbol* p : c.parameters) {
      IrSymbol* t = fn.new_temporary(value_declaration_type(p->type));
      const IrType* st = strip_type(t->type);
      if (st && st->typeKind == tk::POINTER && (t->flags & kTemporary) == kTemporary) t->flags |= vf::OPT_SPEED;
      temporaryOf[p] = t;
    }
    IrSymbol* end = fn.new_label();
    // The function's own declarations join the caller's.
    const size_t body = fn.body_start();
    IrBlock* declarations = body < fn.code.size() ? fn.code[body].owner : fn.code.front().owner;
    // Code written out stands at the lines of the call (its declarations at
    // the caller's own): the lines keep their order, and a listing or a
    // step shows the call.
    const IrNode* opening = body < fn.code.size() ? fn.code[body].node : fn.code.front().node;
    auto at_line_of = [](IrNode* n, const IrNode* of) {
      n->line = of->line;
      n->sourceFile = of->sourceFile;
    };
    for (size_t s = c.range.begin + 1; s < c.begin; ++s) {
      IrNode* n = stmts[s].node;
      if (n->nodeClass != nk::DECLARATION || !n->symbol) continue;
      if (temporaryOf.count(n->symbol)) continue;
      at_line_of(n, opening);
      fn.insert(body, n, declarations);
    }

    // The arguments in push order, then the body, then the label.
    IrBlock* rest = fn.new_block_after(block);
    std::vector<Stmt> written;
    for (size_t k = args.size(); k-- > 0;) {
      fn.place(siteNode);
      written.push_back({fn.take(b.assign(b.variable(temporaryOf[c.parameters[k]]), args[k])), block});
    }
    std::vector<IrBlock*> moved;
    for (size_t s = c.begin + 1; s + 1 < c.range.end; ++s) {
      IrNode* n = stmts[s].node;
      IrBlock* owner = stmts[s].owner;
      if (std::find(moved.begin(), moved.end(), owner) == moved.end()) moved.push_back(owner);
      visit_slots(n, [&](IrNode** slot, Place, IrNode*) {
        auto t = temporaryOf.find(datum_variable(*slot));
        if (t != temporaryOf.end()) *slot = b.variable(t->second);
      });
      at_line_of(n, siteNode);
      if (n->nodeClass == nk::RETURN) {
        fn.place(n);
        if (site.result && n->operandCount == 1 && n->child[0])
          written.push_back({fn.take(b.assign(b.variable(site.result), n->child[0])), owner});
        fn.place(n);
        written.push_back({fn.take(b.branch(end)), owner});
        continue;
      }
      written.push_back({n, owner});
    }
    fn.place(siteNode);
    written.push_back({fn.take(b.defineLabel(end)), rest});
    for (size_t s = at + 1; s < fn.code.size() && fn.code[s].owner == block; ++s) fn.code[s].owner = rest;
    fn.code[at].node = nullptr;
    for (const Stmt& w : written) fn.insert(at + 1, w.node, w.owner);
    fn.compact();

    // The body's blocks stand between the call's and the rest of it.
    std::vector<IrBlock*>& order = m_.blocks;
    for (IrBlock* mb : moved) order.erase(std::remove(order.begin(), order.end(), mb), order.end());
    auto after = std::find(order.begin(), order.end(), block);
    order.insert(after == order.end() ? after : after + 1, moved.begin(), moved.end());
    for (size_t i = 0; i < order.size(); ++i) order[i]->blockNumber = int32_t(i);

    Trace(trace_, fn.name).note("LOCALOPT", siteNode, callee + ", called only here, written out at its call");
    replace_function(callerRange, fn.code, &c.range);
    return true;
  }

  IrModule& m_;
  ModuleCode& mc_;
  int& tempCounter_;
  std::FILE* trace_;
};

}  // namespace

std::unordered_set<const IrSymbol*> inline_single_calls(IrModule& m, ModuleCode& mc, int& tempCounter,
                                                        std::FILE* trace) {
  std::unordered_set<const IrSymbol*> callers;
  for (const Stmt& s : mc.stmts)
    if (s.node->nodeClass == nk::OPTION) return callers;  // switches that change from one function to the next
  Inliner inliner(m, mc, tempCounter, trace);
  for (int round = 0; round < kRounds; ++round) {
    const IrSymbol* caller = inliner.once();
    if (!caller) break;
    callers.insert(caller);
  }
  return callers;
}

bool module_wide_candidate(const IrSymbol* proc) { return proc && !(proc->flags & kSpecialProcedure); }

void mark_local_calls(ModuleCode& mc) {
  for (const Stmt& s : mc.stmts)
    // Switches that change from one function to the next, and assembly
    // that may call a function by its name.
    if (s.node->nodeClass == nk::OPTION || s.node->nodeClass == nk::PASSTHRU) return;
  const CallSites calls = call_sites(mc);
  for (const ModuleCode::Range& r : mc.functions) {
    IrSymbol* proc = mc.stmts[r.begin].node->symbol;
    if (!proc || (proc->flags & kSpecialProcedure) || calls.named.count(proc) || !calls.sites.count(proc)) continue;
    // Any call, by name or through a pointer.
    bool calling = false;
    for (size_t s = r.begin; s < r.end && !calling; ++s)
      calling = mc.stmts[s].node->nodeClass == nk::CALL || tree_facts(mc.stmts[s].node).call;
    FlowGraph g(std::vector<Stmt>(mc.stmts.begin() + long(r.begin), mc.stmts.begin() + long(r.end)));
    if (!g.valid()) continue;
    g.compute_dominators();
    const bool loops = !find_loops(g).empty();
    // A function that calls keeps what it needs after a call on the stack
    // or in its frame whichever way its argument came; in a register it
    // saves the caller's push and pop and its own reads through the stack
    // pointer, and is kept across a call by a push and a pop. Two or more
    // arguments, each wanted after a call, go to frame slots and are
    // reloaded for every use, which costs more than reading them where the
    // caller pushed them; one that loops (a tail call turned into a jump
    // back) keeps its arguments in its frame anyway.
    if (calling && (loops || proc->argumentCount != 1)) continue;
    // A run-time routine (a product, a quotient, a long or a float) takes
    // its operands in the registers the arguments would hold; a function
    // that loops keeps its arguments in its frame from its first
    // instruction on, and leaves those registers to the routines. With
    // more arguments than the two pairs hold, the rest still come on the
    // stack, and such a function is better left as it is.
    const bool inFrame = loops && proc->argumentCount <= 2;
    bool helpers = false;
    for (size_t s = r.begin; s < r.end && !helpers && !inFrame; ++s)
      helpers = uses_helpers(mc.stmts[s].node, true, true);
    if (helpers) continue;
    proc->flags |= pf::LOCAL_CALLS | (loops ? uint32_t(pf::LOOPS) : 0u);
  }
}

}  // namespace velmora::opt
