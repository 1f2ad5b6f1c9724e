// A function that calls itself as the last thing it does, returning what
// the call returns (or nothing), jumps back to its start with its
// parameters set to the call's arguments: the call, its argument pushes,
// the new frame and the returns through every level go, and so does the
// stack the recursion took. `return gcd(b, a % b)`, the second move of the
// towers of Hanoi, Ackermann's outer call.
//
// The arguments are computed into temporaries first (each may read any
// parameter), in the order the code generator would push them, and then
// set. Only where no activation can tell the difference:
//   - no address of a local or parameter is taken, and no local is an
//     array or a record (whose address an argument could carry into the
//     next activation, which now shares the frame);
//   - the parameters are scalars passed by value, as many as the call's
//     arguments, each argument of its parameter's scalar class;
//   - the result is no record, the function holds no inline assembly;
//   - from the call to the return nothing runs but jumps, labels and
//     copies of the result among the function's own locals.
#include <unordered_map>
#include <unordered_set>

#include "exprs.h"
#include "passes.h"

namespace velmora::opt {

namespace {

constexpr int kPathLimit = 64;

struct Function {
  OptFunction& fn;
  std::vector<IrSymbol*> parameters;
  std::unordered_set<const IrSymbol*> locals;
  std::unordered_map<const IrSymbol*, size_t> labelAt;  // label -> its LABEL_DEF
};

bool calls_itself(const Function& f, const IrNode* call) {
  return f.fn.proc && call && call->operandCount == 2 && called_procedure(call) == f.fn.proc;
}

// The call's arguments in source order, or false when they do not match
// the parameters (or a parameter's value has no type a temporary takes).
bool arguments_of(const Function& f, IrNode* call, std::vector<IrNode*>& args) {
  args.clear();
  for (IrNode* l = call->child[1]; l && l->nodeClass != nk::EOA; l = l->child[1]) {
    if (l->nodeClass != nk::LINK || l->operandCount != 2 || !l->child[0]) return false;
    args.insert(args.begin(), l->child[0]);
  }
  if (args.size() != f.parameters.size()) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    const Scalar p = scalar_of(f.parameters[i]->type);
    if (p.kind == Scalar::None || !(p == value_or_result_scalar(args[i]))) return false;
    if (!value_declaration_type(f.parameters[i]->type)) return false;
  }
  return true;
}

// Whether what statement s leaves in `result` (null for a call whose value
// is not kept) is what the function returns, nothing else running on the
// way; `next` is the statement after s.
bool returns_at_once(const Function& f, size_t next, const IrSymbol* result) {
  const std::vector<Stmt>& code = f.fn.code;
  for (int steps = 0; steps < kPathLimit && next < code.size(); ++steps) {
    const IrNode* n = code[next].node;
    switch (n->nodeClass) {
      case nk::LABEL_DEF: ++next; continue;
      case nk::BRANCH: {
        if (n->operandCount != 1) return false;
        auto it = f.labelAt.find(datum_label(n->child[0]));
        if (it == f.labelAt.end()) return false;
        next = it->second + 1;
        continue;
      }
      case nk::ASSIGN: {
        IrSymbol* to = datum_variable(n->child[0]);
        if (!result || datum_variable(n->child[1]) != result || !f.locals.count(to)) return false;
        if (n->child[1]->nodeClass != nk::DATUM) return false;
        result = to;
        ++next;
        continue;
      }
      case nk::RETURN:
        if (n->operandCount == 0) return true;
        return result && n->child[0] && n->child[0]->nodeClass == nk::DATUM && datum_variable(n->child[0]) == result;
      case nk::END: return true;
      default: return false;
    }
  }
  return false;
}

// Whether the function's frame may be shared by its activations; collects
// its parameters, locals and labels on the way.
bool frame_shareable(Function& f) {
  OptFunction& fn = f.fn;
  if (!fn.understood || fn.hasAsm || !fn.proc || is_record_or_array(fn.proc->type)) return false;
  const size_t begin = fn.body_start();
  for (size_t s = 1; s < fn.code.size(); ++s) {
    const IrNode* n = fn.code[s].node;
    if (n->nodeClass == nk::LABEL_DEF && n->symbol) f.labelAt[n->symbol] = s;
    if (n->nodeClass != nk::DECLARATION || !n->symbol || n->symbol->symbolKind != sk::VARIABLE) continue;
    IrSymbol* v = n->symbol;
    if (v->staticLevel < 1 || (v->flags & vf::IMPORT)) continue;  // a static or an outside object
    if (is_record_or_array(v->type)) return false;
    if (v->flags & (vf::OUT_PARAMETER | vf::REF_PARAMETER)) return false;
    f.locals.insert(v);
    if ((v->flags & vf::IN_PARAMETER) && s < begin) f.parameters.push_back(v);
  }
  bool address = false;
  for (Stmt& st : fn.code)
    visit_slots(st.node, [&](IrNode** slot, Place place, IrNode*) {
      if (place == Place::Object && f.locals.count(datum_variable(*slot))) address = true;
      if ((*slot)->nodeClass == nk::ADDRESS && (*slot)->operandCount > 0 &&
          f.locals.count(datum_variable((*slot)->child[0])))
        address = true;
    });
  return !address;
}

}  // namespace

bool eliminate_tail_recursion(PassContext& cx) {
  OptFunction& fn = cx.fn;
  Function f{fn, {}, {}, {}};
  bool any = false;
  for (const Stmt& s : fn.code) {
    const IrNode* n = s.node;
    any = any || calls_itself(f, n) ||
          (n->nodeClass == nk::ASSIGN && n->operandCount == 2 && calls_itself(f, n->child[1]));
  }
  if (!any || !frame_shareable(f)) return false;

  struct Site {
    size_t at;
    std::vector<IrNode*> args;
  };
  std::vector<Site> sites;
  for (size_t s = fn.body_start() + 1; s + 1 < fn.code.size(); ++s) {
    IrNode* n = fn.code[s].node;
    IrNode* call = nullptr;
    const IrSymbol* result = nullptr;
    if (n->nodeClass == nk::CALL && calls_itself(f, n)) {
      call = n;
    } else if (n->nodeClass == nk::ASSIGN && n->operandCount == 2 && calls_itself(f, n->child[1])) {
      result = datum_variable(n->child[0]);
      if (!f.locals.count(result) || (result->flags & vf::IN_PARAMETER)) continue;
      call = n->child[1];
    }
    if (!call) continue;
    // The jump back takes the place of a jump that ends the block, or ends
    // it itself before the label that starts the next.
    const int32_t after = fn.code[s + 1].node->nodeClass;
    const bool jumpAfter = after == nk::BRANCH && fn.code[s + 1].node->operandCount == 1;
    if (!jumpAfter && after != nk::LABEL_DEF) continue;
    Site site{s, {}};
    if (!arguments_of(f, call, site.args) || !returns_at_once(f, s + 1, result)) continue;
    sites.push_back(std::move(site));
  }
  if (sites.empty()) return false;

  // The start of the body: its first label if it has one, else a new one
  // that starts a block of its own.
  fe::IrBuilder& b = fn.builder();
  const size_t first = fn.body_start() + 1;
  IrSymbol* top = nullptr;
  if (fn.code[first].node->nodeClass == nk::LABEL_DEF && fn.code[first].node->symbol) {
    top = fn.code[first].node->symbol;
  } else {
    top = fn.new_label();
    IrBlock* owner = fn.code[first].owner;
    if (fn.code[first - 1].owner == owner) {
      IrBlock* rest = fn.new_block_after(owner);
      for (size_t s = first; s < fn.code.size() && fn.code[s].owner == owner; ++s) fn.code[s].owner = rest;
      owner = rest;
    }
    fn.place(fn.code[first].node);
    fn.insert(first, fn.take(b.defineLabel(top)), owner);
  }
  const char* part = cx.options.global() ? "GLOBALOPT" : "LOCALOPT";
  for (const Site& site : sites) {
    const size_t s = site.at;
    IrBlock* owner = fn.code[s].owner;
    fn.place(fn.code[s].node);
    std::vector<IrNode*> steps;
    std::vector<std::pair<IrSymbol*, IrSymbol*>> sets;  // parameter, temporary
    // Pushed last argument first: computed in that order.
    for (size_t k = site.args.size(); k-- > 0;) {
      IrSymbol* p = f.parameters[k];
      if (site.args[k]->nodeClass == nk::DATUM && datum_variable(site.args[k]) == p) continue;
      IrSymbol* t = fn.new_temporary(value_declaration_type(p->type));
      fn.place(fn.code[s].node);
      steps.push_back(fn.take(b.assign(b.variable(t), site.args[k])));
      sets.emplace_back(p, t);
    }
    for (const auto& [p, t] : sets) steps.push_back(fn.take(b.assign(b.variable(p), b.variable(t))));
    steps.push_back(fn.take(b.branch(top)));
    // The call's place takes the first; the jump that ended the block goes.
    fn.code[s].node = steps.front();
    for (size_t k = 1; k < steps.size(); ++k) fn.insert(s + 1, steps[k], owner);
    if (fn.code[s + 1].node->nodeClass == nk::BRANCH) fn.code[s + 1].node = nullptr;
    cx.trace.note(part, steps.back(), "the call of " + fn.name + " itself is a jump back to its start");
  }
  fn.compact();
  return true;
}

}  // namespace velmora::opt
