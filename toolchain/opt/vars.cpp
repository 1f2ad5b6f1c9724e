// Variables and statement effects. See vars.h.
#include "vars.h"

#include <algorithm>

namespace velmora::opt {

// Classifies the variables a function mentions and works out, for one statement or expression,
// what it reads, stores or may disturb. A VarTable is built from the whole function first;
// statement_effects and expression_fact then turn symbols into its indices, so their results mean
// something only beside the table they were given. An untracked variable is left out of a
// statement's reads and def, and keeps an expression from being a fact at all.
bool scalar_variable(const IrSymbol* s) {
  if (!s || s->symbolKind != sk::VARIABLE) return false;
  if (s->flags & (vf::IGNORE | vf::REF_PARAMETER | vf::OUT_PARAMETER | vf::INTRINSIC)) return false;
  if (is_special_variable(s)) return false;
  Scalar sc = scalar_of(s->type);
  return sc.kind != Scalar::None;
}

// Works in two passes: a variable's class can be settled only after all statements are seen, since
// its address may be taken later than its first use.
VarTable::VarTable(const OptFunction& fn) {
  std::unordered_map<const IrSymbol*, bool> addressed;
  std::vector<IrSymbol*> order;
  auto note = [&](IrSymbol* s) {
    // The vector numbers variables by first appearance; walking the unordered map instead would
    // give no dependable order.
    if (s && s->symbolKind == sk::VARIABLE && !addressed.count(s)) {
      addressed[s] = false;
      order.push_back(s);
    }
  };
  for (const Stmt& st : fn.code) {
    IrNode* n = st.node;
    if (n->nodeClass == nk::DECLARATION) {
      note(n->symbol);
      continue;
    }
    visit_slots(n, [&](IrNode** slot, Place place, IrNode*) {
      IrSymbol* v = datum_variable(*slot);
      if (!v) return;
      note(v);
      if (place == Place::Object) addressed[v] = true;
    });
  }
  for (IrSymbol* s : order) {
    VarClass c = VarClass::Untracked;
    if (scalar_variable(s)) {
      bool frame = s->staticLevel >= 1 && !(s->flags & vf::IMPORT);
      bool taken = (s->flags & vf::ADDRESS_TAKEN) || addressed[s];
      // Assembly is a barrier, which casts doubt on exposed variables but not on locals, so a
      // local it might change must not be tracked.
      if (frame && !taken) c = fn.hasAsm ? VarClass::Untracked : VarClass::Local;
      else c = VarClass::Exposed;
    }
    index_[s] = int(vars_.size());
    vars_.push_back({s, c});
  }
}

StmtEffects statement_effects(const IrNode* statement, const VarTable& vars) {
  StmtEffects e;
  IrNode* n = const_cast<IrNode*>(statement);
  switch (n->nodeClass) {
    // The operands are not visited: reads stays empty, and callers must go by asmCode.
    case nk::PASSTHRU: e.asmCode = true; return e;
    case nk::CALL: e.call = true; break;
    case nk::ASSIGN: {
      IrNode* dst = n->operandCount > 0 ? n->child[0] : nullptr;
      if (IrSymbol* v = datum_variable(dst)) {
        int i = vars.index(v);
        if (vars.tracked(i)) e.def = i;
        // Index -1, untracked and exposed all count here, because a pointer may reach such an
        // object.
        if (i < 0 || vars.cls(i) != VarClass::Local) e.namedStore = true;
      } else {
        e.pointerStore = true;
      }
      if (dst && is_special_access(dst)) e.special = true;
      break;
    }
    default: break;
  }
  visit_slots(n, [&](IrNode** slot, Place place, IrNode*) {
    IrNode* c = *slot;
    if (c->nodeClass == nk::FCALL) {
      e.call = true;
      e.nestedCall = true;
    }
    if (place != Place::Destination && is_special_access(c)) e.special = true;
    if (place == Place::Value || place == Place::Condition) {
      int i = vars.index(datum_variable(c));
      // Repeats are kept: x + x lists x twice, unlike Fact::vars.
      if (vars.tracked(i)) e.reads.push_back(i);
    }
  });
  return e;
}

namespace {

// A load through a computed address (not a named object's own place).
bool computed_load(const IrNode* n) {
  if (n->nodeClass != nk::DEREFERENCE && n->nodeClass != nk::REF) return false;
  if (n->operandCount < 1 || !n->child[0] || n->child[0]->nodeClass == nk::ADDRESS) return false;
  if (n->nodeClass == nk::REF) {
    const IrNode* m = n->operandCount > 1 ? n->child[1] : nullptr;
    IrSymbol* member = m && m->datum ? m->datum->symbol : nullptr;
    const IrType* t = member ? strip_type(member->type) : nullptr;
    // A REF whose member symbol cannot be found is refused along with bit-fields.
    if (!t || t->typeKind == tk::BIT_VECTOR) return false;
  }
  return true;
}

}  // namespace

namespace {

// A multiplication by 1 to 4: an index scaled to its element's size, which
// the code generator makes of an add or two.
bool scales_an_index(const IrNode* x) {
  // The constant must be the second operand and sit under a CONVERT: i * (T)4 matches, while (T)4
  // * i, a bare 4 or a factor of 5 does not.
  if (x->nodeClass != nk::MUL || x->operandCount < 2 || !x->child[1] || x->child[1]->nodeClass != nk::CONVERT)
    return false;
  const IrNode* c = x->child[1]->child[0];
  return c && c->nodeClass == nk::DATUM && c->datum && c->datum->datumKind == dk::INTEGER && c->datum->intValue > 0 &&
         c->datum->intValue <= 4;
}

bool cheap_to_compute(IrNode* n, bool scalingCheap) {
  bool cheap = true;
  auto check = [&](const IrNode* x) {
    // An accepted scaling skips the width test as well, but its operands are still checked in
    // their own right.
    if (scalingCheap && scales_an_index(x)) return;
    switch (x->nodeClass) {
      case nk::MUL:
      case nk::DIV:
      case nk::REM:
      case nk::MOD:
      case nk::SHL:
      case nk::SHR: cheap = false; return;
      default: break;
    }
    if (x->nodeClass == nk::DATUM && !x->datum) return;
    IrType* t = value_declaration_type(value_type(const_cast<IrNode*>(x)));
    Scalar sc = t ? scalar_of(t) : Scalar{};
    if (sc.kind == Scalar::Float || sc.width > 24) cheap = false;
  };
  check(n);
  visit_below(n, [&](IrNode** slot, Place, IrNode*) { check(*slot); });
  return cheap;
}

}  // namespace

// *fact is written only on success; on false it keeps its old contents.
bool expression_fact(IrNode* n, const VarTable& vars, Fact* fact) {
  if (!operator_class(n->nodeClass) && !computed_load(n)) return false;
  IrType* t = value_declaration_type(value_type(n));
  if (!t || scalar_of(t).kind == Scalar::None) return false;
  TreeFacts tf = tree_facts(n);
  if (tf.call || tf.special || tf.unknown || tf.string) return false;
  Fact f;
  f.memory = tf.memory;
  bool ok = true;
  visit_below(n, [&](IrNode** slot, Place place, IrNode*) {
    if (place != Place::Value && place != Place::Condition) return;
    IrSymbol* s = datum_variable(*slot);
    if (!s) return;
    int i = vars.index(s);
    if (!vars.tracked(i)) {
      ok = false;
      return;
    }
    if (vars.cls(i) == VarClass::Exposed) f.exposed = true;
    if (std::find(f.vars.begin(), f.vars.end(), i) == f.vars.end()) f.vars.push_back(i);
  });
  // A constant, or an address with a constant offset, costs nothing to
  // compute again: the code generator makes an operand of it.
  if (!ok || (f.vars.empty() && !f.memory)) return false;
  f.cheap = cheap_to_compute(n, false);
  // For p + i * (T)2 within 24 bits the multiplication makes cheap false, yet the second walk lets
  // it pass, so cheapInLoops is true.
  f.cheapInLoops = f.cheap || cheap_to_compute(n, true);
  *fact = std::move(f);
  return true;
}

}  // namespace velmora::opt
