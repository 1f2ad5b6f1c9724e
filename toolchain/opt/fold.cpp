// Constants and their evaluation. See fold.h.
#include "fold.h"

namespace velmora::opt {

// Masks v to its low width bits, then copies the top kept bit upward for a signed reading. At
// width 8, 200 reads as -56 when signed, and 300 becomes 44 when unsigned. Widths outside 1 to 63
// return v unchanged, which also keeps the shifts below defined.
int64_t normalize(int64_t v, int width, bool isSigned) {
  if (width <= 0 || width >= 64) return v;
  uint64_t mask = (uint64_t(1) << width) - 1;
  uint64_t bits = uint64_t(v) & mask;
  if (isSigned && (bits >> (width - 1)) & 1) bits |= ~mask;
  return int64_t(bits);
}

namespace {

// Integer results in this file are built here, so their v is already reduced to width and
// signedness. Later tests such as k->v == 0 or k->v == ones depend on that. Scalars that are not
// integers of 1 to 32 bits give none.
std::optional<Const> int_const(int64_t v, const Scalar& s) {
  if (s.kind != Scalar::Int || s.width < 1 || s.width > 32) return std::nullopt;
  Const c;
  c.kind = Const::Int;
  c.width = s.width;
  c.isSigned = s.isSigned;
  c.v = normalize(v, s.width, s.isSigned);
  return c;
}

// A soft value rounded to single; none outside the normal single range.
std::optional<Const> float_const(const SoftFloat& value) {
  Const c;
  c.kind = Const::Float;
  c.width = 32;
  c.isSigned = true;
  // Zero is taken as it is, before the rounding whose nonzero status would mean no constant.
  if (float_is_zero(value)) {
    c.f = value;
    return c;
  }
  if (float_round_single(&value, &c.f) != 0) return std::nullopt;
  return c;
}

// True when reducing v to the type loses nothing: 200 does not fit signed 8 bits, because it comes
// back as -56.
bool fits(int64_t v, const Scalar& s) { return normalize(v, s.width, s.isSigned) == v; }

}  // namespace

std::optional<Const> constant_of(const IrNode* n) {
  if (!n) return std::nullopt;
  if (n->nodeClass == nk::DATUM) {
    if (n->datum && n->datum->datumKind == dk::FLOAT) return float_const(n->datum->floatValue);
    return std::nullopt;
  }
  if (n->nodeClass != nk::CONVERT || n->operandCount != 1) return std::nullopt;
  const IrNode* d = n->child[0];
  if (!d || d->nodeClass != nk::DATUM || !d->datum || d->datum->datumKind != dk::INTEGER) return std::nullopt;
  // The width and signedness come from the CONVERT's type, not from the DATUM: a stored -1 under
  // an unsigned 32-bit type reads as 4294967295.
  return int_const(d->datum->intValue, scalar_of(n->type));
}

bool is_true(const Const& c) { return c.kind == Const::Int ? c.v != 0 : !float_is_zero(c.f); }

namespace {

// Integer to integer wraps, while float to integer must fit or gives none.
std::optional<Const> convert(const Const& a, IrType* to) {
  Scalar s = scalar_of(to);
  if (s.kind == Scalar::Int) {
    if (a.kind == Const::Int) return int_const(a.v, s);
    // These targets lie within the int32_t range, so one signed truncation serves them and fits()
    // rejects the rest: 300.0 to unsigned 8 bits gives r = 300, which reduces to 44, so there is
    // no constant. Unsigned 32-bit needs its own routine for values above 2147483647.
    if (s.isSigned || s.width < 32) {
      int32_t r = 0;
      if (float_to_int_truncated(&a.f, &r) != 0 || !fits(r, s)) return std::nullopt;
      return int_const(r, s);
    }
    uint32_t r = 0;
    if (float_to_unsigned_truncated(&a.f, &r) != 0) return std::nullopt;
    return int_const(int64_t(r), s);
  }
  if (s.kind == Scalar::Float) {
    if (a.kind == Const::Float) return a;
    SoftFloat f;
    // An unsigned value narrower than 32 bits still fits int32_t. An unsigned 32-bit one may not:
    // 4294967295 would turn into -1 here.
    if (a.isSigned || a.width < 32) float_from_int(int32_t(a.v), &f);
    else float_from_unsigned(uint32_t(a.v), &f);
    return float_const(f);
  }
  return std::nullopt;
}

std::optional<Const> integer_op(int32_t op, const Const& a, const Const& b) {
  if (a.width != b.width) return std::nullopt;
  Scalar s{Scalar::Int, a.width, a.isSigned};
  // Unsigned 64-bit arithmetic wraps without undefined behaviour. For the operators from ADD to
  // XOR the low bits of the result do not depend on how the operands were extended, so operands of
  // mixed signedness need no rereading.
  uint64_t x = uint64_t(a.v), y = uint64_t(b.v);
  switch (op) {
    case nk::ADD: return int_const(int64_t(x + y), s);
    case nk::SUB: return int_const(int64_t(x - y), s);
    case nk::MUL: return int_const(int64_t(x * y), s);
    case nk::AND: return int_const(int64_t(x & y), s);
    case nk::OR: return int_const(int64_t(x | y), s);
    case nk::XOR: return int_const(int64_t(x ^ y), s);
    case nk::DIV:
    case nk::REM: {
      // The operands as the operation reads them.
      int64_t p = normalize(a.v, a.width, a.isSigned), q = normalize(b.v, b.width, a.isSigned);
      // q was reread with the left operand's signedness: at width 8, signed -6 divided by unsigned
      // 255 uses q = -1 and gives 6.
      if (q == 0) return std::nullopt;
      // At width 8 this catches -128 with -1, whose quotient 128 has no signed 8-bit form. REM is
      // refused along with DIV.
      if (a.isSigned && q == -1 && p == normalize(int64_t(1) << (a.width - 1), a.width, true)) return std::nullopt;
      return int_const(op == nk::DIV ? p / q : p % q, s);
    }
    case nk::SHL:
    case nk::SHR: {
      // The count keeps its own signedness, so a negative one is seen as such and rejected before
      // it reaches the C++ shift.
      int64_t count = b.v;
      if (count < 0 || count >= a.width) return std::nullopt;
      if (op == nk::SHL) return int_const(int64_t(x << count), s);
      // Signed values shift in copies of the sign, unsigned ones zeros: the 8-bit pattern 248
      // shifted by 1 gives -4 when signed and 124 when unsigned.
      return int_const(a.isSigned ? a.v >> count : int64_t(x >> count), s);
    }
    default: return std::nullopt;
  }
}

std::optional<Const> float_op(int32_t op, const Const& a, const Const& b) {
  SoftFloat r;
  switch (op) {
    case nk::ADD: float_add(&a.f, &b.f, &r); break;
    case nk::SUB: float_subtract(&a.f, &b.f, &r); break;
    case nk::MUL: float_multiply(&a.f, &b.f, &r); break;
    case nk::DIV:
      if (float_is_zero(b.f)) return std::nullopt;
      float_divide(&a.f, &b.f, &r);
      break;
    default: return std::nullopt;
  }
  // Infinite results are dropped here, before float_const would try to round them.
  if (r == kFloatPosInf || r == kFloatNegInf) return std::nullopt;
  return float_const(r);
}

}  // namespace

std::optional<Const> evaluate(const IrNode* n, const Const& a, const Const* b) {
  switch (n->nodeClass) {
    case nk::CONVERT: return convert(a, n->type);
    case nk::NEGATE:
      if (a.kind == Const::Float) {
        Const c = a;
        float_negate(&a.f, &c.f);
        return c;
      }
      // Subtracting from 0 in unsigned arithmetic lets the most negative value wrap to itself: at
      // width 8, -128 gives 128, which reduces to -128.
      return int_const(int64_t(0 - uint64_t(a.v)), {Scalar::Int, a.width, a.isSigned});
    case nk::COMP:
      if (a.kind != Const::Int) return std::nullopt;
      // The complement sets the bits above the width for an unsigned value; int_const removes
      // them. Unsigned 8-bit 5 gives -6, then 250.
      return int_const(~a.v, {Scalar::Int, a.width, a.isSigned});
    default:
      if (!b || a.kind != b->kind) return std::nullopt;
      return a.kind == Const::Int ? integer_op(n->nodeClass, a, *b) : float_op(n->nodeClass, a, *b);
  }
}

std::optional<bool> compare(int32_t relation, const Const& a, const Const& b) {
  if (a.kind != b.kind) return std::nullopt;
  if (a.kind == Const::Float) {
    int c = float_compare(&a.f, &b.f);
    switch (relation) {
      case nk::EQ: return c == 0;
      case nk::NEQ: return c != 0;
      case nk::LT: return c < 0;
      case nk::LEQ: return c <= 0;
      case nk::GT: return c > 0;
      case nk::GEQ: return c >= 0;
      default: return std::nullopt;
    }
  }
  if (a.width != b.width) return std::nullopt;
  int w = a.width;
  // This range test relies on the unsigned relations being numbered contiguously from ULEQ to UGT.
  bool isUnsigned = relation >= nk::ULEQ && relation <= nk::UGT;
  if (!isUnsigned && relation != nk::EQ && relation != nk::NEQ && w <= 8) {
    // Eight-bit operands compare signed only when both are signed.
    if (a.isSigned != b.isSigned) return std::nullopt;
    // With both operands unsigned, a plain LT on 200 and 100 compares them as 200 and 100, not as
    // -56 and 100. Wider operands take their signedness from the relation alone.
    isUnsigned = !a.isSigned;
  }
  // Both sides are reread the same way, so EQ holds for 16-bit signed -1 and unsigned 65535: both
  // become -1.
  int64_t x = normalize(a.v, w, !isUnsigned), y = normalize(b.v, w, !isUnsigned);
  switch (relation) {
    case nk::EQ: return x == y;
    case nk::NEQ: return x != y;
    case nk::LT:
    case nk::ULT: return x < y;
    case nk::LEQ:
    case nk::ULEQ: return x <= y;
    case nk::GT:
    case nk::UGT: return x > y;
    case nk::GEQ:
    case nk::UGEQ: return x >= y;
    default: return std::nullopt;
  }
}

std::optional<bool> condition_value(const IrNode* cond) {
  if (!cond) return std::nullopt;
  if (cond->nodeClass == nk::BOOL_NOT) {
    auto v = cond->operandCount == 1 ? condition_value(cond->child[0]) : std::nullopt;
    if (!v) return std::nullopt;
    return !*v;
  }
  // Relies on the relation codes being contiguous from EQ to UGT, signed and unsigned alike.
  if (cond->nodeClass >= nk::EQ && cond->nodeClass <= nk::UGT) {
    if (cond->operandCount != 2) return std::nullopt;
    auto a = constant_of(cond->child[0]);
    auto b = constant_of(cond->child[1]);
    if (!a || !b) return std::nullopt;
    return compare(cond->nodeClass, *a, *b);
  }
  // A condition that is neither a negation nor a relation is a plain value, true when nonzero.
  auto c = constant_of(cond);
  if (!c) return std::nullopt;
  return is_true(*c);
}

IrNode* make_constant(fe::IrBuilder& b, IrType* type, const Const& c) {
  if (c.kind == Const::Float) return b.floatConstant(c.f);
  IrType* base = integer_base(type);
  if (!base) return nullptr;
  // Keeps the low 32 bits: unsigned 4294967295 is stored as -1, and constant_of reads it back
  // through the type. A type without an integer base gives null, which fold_node passes on as "no
  // replacement".
  return b.constant(base, int32_t(uint32_t(uint64_t(c.v))));
}

// --- what may trap

bool may_trap(const IrNode* n) {
  if (!n) return false;
  if (n->nodeClass == nk::DIV || n->nodeClass == nk::REM || n->nodeClass == nk::SHL || n->nodeClass == nk::SHR) {
    auto q = n->operandCount == 2 ? constant_of(n->child[1]) : std::nullopt;
    // A right operand that is not a known integer constant counts as a possible trap.
    if (!q || q->kind != Const::Int) return true;
    Scalar s = value_scalar(n->child[0]);
    if (n->nodeClass == nk::SHL || n->nodeClass == nk::SHR) {
      if (q->v < 0 || q->v >= s.width) return true;
    } else {
      // The divisor is read with the dividend's signedness, so an unsigned 8-bit 255 under a
      // signed dividend is -1. That counts as a trap whatever the dividend, since its value is not
      // examined here.
      int64_t d = normalize(q->v, q->width, s.isSigned);
      if (d == 0 || (s.isSigned && d == -1)) return true;
    }
  }
  // A LINK has both its children searched, whatever its operandCount says.
  int slots = n->nodeClass == nk::LINK ? 2 : n->operandCount;
  for (int i = 0; i < slots && i < 3; ++i)
    if (may_trap(n->child[i])) return true;
  return false;
}

// --- folding

namespace {

bool is_canonical_constant(const IrNode* n) {
  if (n->nodeClass == nk::DATUM) return n->datum && n->datum->datumKind == dk::FLOAT;
  if (n->nodeClass != nk::CONVERT || n->operandCount != 1) return false;
  const IrNode* d = n->child[0];
  if (!d || d->nodeClass != nk::DATUM || !d->datum || d->datum->datumKind != dk::INTEGER) return false;
  auto c = constant_of(n);
  // The stored number must already equal the reduced value: unsigned 8-bit over 300 reads as 44,
  // so it is not canonical and fold_node rewrites it.
  return c && int32_t(uint32_t(uint64_t(c->v))) == d->datum->intValue;
}

// Guards the identities that discard an operand: a call, or anything tree_facts marks special or
// unknown, has to stay.
bool without_effects(const IrNode* n) {
  TreeFacts f = tree_facts(n);
  return !f.call && !f.special && !f.unknown;
}

}  // namespace

IrNode* fold_node(IrNode* n, fe::IrBuilder& b) {
  // Without this stop, a finished constant would be replaced by an equal one and fold_tree would
  // report a change on each run.
  if (is_canonical_constant(n) && n->nodeClass == nk::CONVERT) return nullptr;
  int32_t c = n->nodeClass;
  bool unary = c == nk::CONVERT || c == nk::NEGATE || c == nk::COMP;
  bool binary = c == nk::ADD || c == nk::SUB || c == nk::MUL || c == nk::DIV || c == nk::REM || c == nk::AND ||
                c == nk::OR || c == nk::XOR || c == nk::SHL || c == nk::SHR;
  if (unary && n->operandCount == 1) {
    const IrNode* x = n->child[0];
    std::optional<Const> a;
    // constant_of gives none for a bare integer DATUM, so its value is supplied here as signed
    // 32-bit and evaluate applies the CONVERT's type, float included.
    if (c == nk::CONVERT && x && x->nodeClass == nk::DATUM && x->datum && x->datum->datumKind == dk::INTEGER) {
      // An integer DATUM under its CONVERT is exact: the value itself.
      Const exact;
      exact.kind = Const::Int;
      exact.width = 32;
      exact.isSigned = true;
      exact.v = x->datum->intValue;
      a = exact;
    } else {
      a = constant_of(x);
    }
    if (a) {
      auto r = evaluate(n, *a, nullptr);
      IrType* t = c == nk::CONVERT ? n->type : value_type(n);
      if (r) return make_constant(b, t, *r);
      return nullptr;
    }
    // A conversion to the integer type the value already has.
    if (c == nk::CONVERT && x) {
      Scalar to = scalar_of(n->type), from = value_scalar(x);
      if (to.kind == Scalar::Int && to == from && value_type(x)) return const_cast<IrNode*>(x);
    }
    return nullptr;
  }
  if (!binary || n->operandCount != 2) return nullptr;
  IrNode* x = n->child[0];
  auto a = constant_of(x);
  auto k = constant_of(n->child[1]);
  if (a && k) {
    auto r = evaluate(n, *a, &*k);
    return r ? make_constant(b, value_type(n), *r) : nullptr;
  }
  // From here on a constant must be the right operand; 0 + x stays as it is.
  if (!k || k->kind != Const::Int) return nullptr;
  Scalar s = value_scalar(x);
  // An address moved by nothing is the address.
  if (s.kind == Scalar::Pointer && (c == nk::ADD || c == nk::SUB) && k->v == 0) return x;
  // Returning x in place of n requires equal widths.
  if (s.kind != Scalar::Int || s.width != k->width) return nullptr;
  // All bits set, in k's own reading: -1 for signed 8 bits, 255 for unsigned, so it can be
  // compared with k->v directly.
  int64_t ones = normalize(-1, k->width, k->isSigned);
  switch (c) {
    case nk::ADD:
    case nk::SUB:
    case nk::OR:
    case nk::XOR:
    case nk::SHL:
    case nk::SHR: return k->v == 0 ? x : nullptr;
    case nk::MUL:
      if (k->v == 1) return x;
      if (k->v == 0 && without_effects(x)) return make_constant(b, value_type(n), *k);
      return nullptr;
    case nk::DIV: return k->v == 1 ? x : nullptr;
    case nk::AND:
      if (k->v == ones) return x;
      if (k->v == 0 && without_effects(x)) return make_constant(b, value_type(n), *k);
      return nullptr;
    default: return nullptr;
  }
}

bool fold_tree(IrNode* statement, fe::IrBuilder& b, const FoldNote& note) {
  bool changed = false;
  visit_slots(statement, [&](IrNode** slot, Place place, IrNode*) {
    // Slots in other places, such as destinations and conditions, are not replaced themselves.
    if (place != Place::Value) return;
    IrNode* r = fold_node(*slot, b);
    if (!r) return;
    // Called before the slot is overwritten, while the statement still holds the old node.
    if (note) note(*slot, r);
    *slot = r;
    changed = true;
  });
  return changed;
}

}  // namespace velmora::opt
