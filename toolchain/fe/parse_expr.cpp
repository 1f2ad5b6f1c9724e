// Expressions: parsing, typing and the conversions of C, with constants
// folded as the rules of the target's types say (24-bit int, 32-bit long,
// IEEE single floats).
#include <cstring>

#include "literals.h"
#include "parser.h"

namespace velmora::fe {

namespace {

// Returns f rounded to single precision and drops the status that float_round_single hands back.
// binary() calls float_round_single itself because it needs that status to report overflow.
SoftFloat roundSingle(const SoftFloat& f) {
  SoftFloat r;
  float_round_single(&f, &r);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

Expr* Parser::newExpr(EK k, const Type* t, SrcLoc loc) {
  // Nodes come from the translation unit's arena, so callers just keep raw pointers and delete
  // nothing. Kind, type and location are set here; operands, op, opType and flags are up to the
  // caller.
  Expr* e = tu_.arena.expr();
  e->kind = k;
  e->type = t;
  e->loc = loc;
  return e;
}

// Brings a constant to the one 32-bit form the folding code relies on: signed types are
// sign-extended from their own width, unsigned ones zero-extended, pointers cut to 24 bits. For
// 0xffffff, a 24-bit signed int gives 0xffffffff, so int32_t(ival) reads -1, while an unsigned int
// keeps 0x00ffffff, which reads 16777215. Types that are neither pointer nor integer pass through
// unchanged.
uint32_t Parser::normalize(uint32_t v, const Type* t) const {
  if (t->isPointer()) return v & 0xffffff;
  if (!t->isIntegerOrEnum()) return v;
  int w = intWidth(t);
  // Must return before the mask is built, since shifting 1u by 32 is undefined in C++.
  if (w >= 32) return v;
  uint32_t mask = (1u << w) - 1;
  v &= mask;
  if (isSignedInt(t, tt_) && (v & (1u << (w - 1)))) v |= ~mask;
  return v;
}

// Integer and pointer constants are built here, so folding code may pass a raw 32-bit result and
// let normalize() wrap it. 8388607 + 1 arrives as 0x800000 and, as an int, is stored as
// 0xff800000, which is -8388608.
Expr* Parser::intConst(uint32_t v, const Type* t, SrcLoc loc) {
  Expr* e = newExpr(EK::IntConst, t, loc);
  e->ival = normalize(v, t);
  return e;
}

// Stores f exactly as given, with no rounding. Whoever calls it must already have rounded the
// value to single precision, or folded results would differ from single-float arithmetic.
Expr* Parser::floatConst(const SoftFloat& f, const Type* t, SrcLoc loc) {
  Expr* e = newExpr(EK::FloatConst, t, loc);
  e->fval = f;
  return e;
}

// Reads an already folded constant; it does no folding of its own, since the builders have done
// that while parsing. Pointer constants count too. On failure value is left untouched, so callers
// must test the result before using it.
bool Parser::evalInt(Expr* e, int32_t& value, bool report) {
  if (e && e->kind == EK::IntConst && (e->type->isIntegerOrEnum() || e->type->isPointer())) {
    value = int32_t(e->ival);
    return true;
  }
  if (report && e) {
    // binary() leaves an integer division by constant zero as a Binary node instead of folding it.
    // Recognising that shape here lets the message name the real cause rather than just say that
    // the expression is not constant.
    bool zeroDivide = e->kind == EK::Binary && (e->op == Op::Div || e->op == Op::Rem) && e->b->kind == EK::IntConst &&
                      e->b->ival == 0;
    cx_.diag.report(e->loc, zeroDivide ? Msg::DivisionByZero : Msg::NotConstant);
  }
  return false;
}

// Counts a reference to a symbol. Inside the operand of sizeof nothing is evaluated, so names
// there do not count as used.
void Parser::markUse(Expr* e) {
  if (e->kind == EK::Var && !unevaluated_) {
    e->sym->used = true;
    ++e->sym->uses;
  }
}

// Applies array and function decay: either one becomes an AddrOf node whose type is a pointer to
// the element or to the function. Anything else comes back as the same node, with its qualifiers
// and lvalue flag intact, which is why callers go on to look at type->unqual. Calling it again on
// a decayed node changes nothing.
Expr* Parser::rvalue(Expr* e) {
  if (e->type->isArray()) {
    Expr* r = newExpr(EK::AddrOf, tt_.pointerTo(e->type->base), e->loc);
    r->a = e;
    // Decay exposes the variable's address just as an explicit & would, so it is recorded in the
    // same flag that addressOf() sets.
    if (e->kind == EK::Var) e->sym->addressTaken = true;
    return r;
  }
  if (e->type->isFunction()) {
    Expr* r = newExpr(EK::AddrOf, tt_.pointerTo(e->type), e->loc);
    r->a = e;
    return r;
  }
  return e;
}

// The integer promotions. Types of lower rank than int become int; int, long, floating and pointer
// operands are returned as they are. assign() repeats these cases on types alone, so a change here
// has to be made there as well.
Expr* Parser::promote(Expr* e) {
  const Type* t = e->type->unqual;
  switch (t->kind) {
    case TypeKind::Bool:
    case TypeKind::Char:
    case TypeKind::SChar:
    case TypeKind::UChar:
    case TypeKind::Short:
    case TypeKind::UShort:
    case TypeKind::Enum: return convert(e, tt_.intType());
    case TypeKind::UInt:
      // An unsigned bit-field narrower than int fits int.
      if (e->kind == EK::Member && e->field->bitWidth >= 0 && e->field->bitWidth < 24) {
        return convert(e, tt_.intType());
      }
      return e;
    default: return e;
  }
}

// The usual arithmetic conversions, tested from the highest rank down, so the first match wins.
// The operands are expected to be promoted already, because whatever matches no test ends up as
// int. For example, unsigned int with long gives long, but unsigned long with long gives unsigned
// long.
const Type* Parser::arithmeticResult(const Type* a, const Type* b) {
  a = a->unqual;
  b = b->unqual;
  if (a->kind == TypeKind::LongDouble || b->kind == TypeKind::LongDouble) return tt_.basic(TypeKind::LongDouble);
  if (a->kind == TypeKind::Double || b->kind == TypeKind::Double) return tt_.doubleType();
  if (a->kind == TypeKind::Float || b->kind == TypeKind::Float) return tt_.floatType();
  if (a->kind == TypeKind::ULong || b->kind == TypeKind::ULong) return tt_.basic(TypeKind::ULong);
  // long holds every unsigned int value (32 against 24 bits).
  if (a->kind == TypeKind::Long || b->kind == TypeKind::Long) return tt_.longType();
  if (a->kind == TypeKind::UInt || b->kind == TypeKind::UInt) return tt_.uintType();
  return tt_.intType();
}

// Converts e to the unqualified form of t, folding constants and otherwise wrapping e in a Convert
// node. It does not judge whether the conversion is allowed; assignConvert() and parseCast() check
// that first. The implicit flag is kept on the node so that binary() can tell a cast from a
// conversion the language made.
Expr* Parser::convert(Expr* e, const Type* t, bool implicit) {
  const Type* from = e->type->unqual;
  const Type* to = t->unqual;
  // An explicit cast skips this shortcut and so yields a fresh node even when the type stays the
  // same. parseCast() relies on that when it overwrites the location of the result.
  if (implicit && from == to) return e;
  // Tested before the constant cases so that a constant cast to void becomes a void Convert node
  // and can no longer be taken for a value.
  if (to->isVoid()) {
    Expr* c = newExpr(EK::Convert, to, e->loc);
    c->a = e;
    c->implicit = implicit;
    return c;
  }
  // Constants convert at once.
  if (e->kind == EK::IntConst && (to->isScalar())) {
    uint32_t v = e->ival;
    // Must come before the general integer case: conversion to Bool asks whether the value is
    // nonzero, whereas cutting it to the type's width could lose the bits that are set.
    if (to->kind == TypeKind::Bool) return intConst(v != 0, to, e->loc);
    if (to->isIntegerOrEnum() || to->isPointer()) {
      Expr* c = intConst(v, to, e->loc);
      c->implicit = implicit;
      return c;
    }
    SoftFloat f;
    // The stored bits mean different numbers by signedness: 0xffffffff is -1.0 from a signed type
    // but 4294967295 from an unsigned long, which then rounds to 4294967296.0 in single precision.
    if (from->isIntegerOrEnum() && isSignedInt(from, tt_)) {
      float_from_int(int32_t(v), &f);
    } else {
      float_from_unsigned(v, &f);
    }
    return floatConst(roundSingle(f), to, e->loc);
  }
  if (e->kind == EK::FloatConst && to->isArithmetic()) {
    // No rounding is needed here, because the constants this code creates were rounded to single
    // precision when they were made, whichever floating type they carry.
    if (to->isFloating()) return floatConst(e->fval, to, e->loc);
    // Compares with zero instead of truncating, so 0.5 becomes 1 and not 0.
    if (to->kind == TypeKind::Bool) return intConst(float_is_zero(e->fval) ? 0 : 1, to, e->loc);
    bool bad;
    uint32_t v;
    if (isSignedInt(to, tt_)) {
      int32_t i;
      bad = float_to_int_truncated(&e->fval, &i) != 0;
      v = uint32_t(i);
    } else {
      bad = float_to_unsigned_truncated(&e->fval, &v) != 0;
    }
    // The float routine checks against 32 bits, so narrower targets need a test of their own.
    // 9000000.0 fits 32 bits, but as a 24-bit int bit 23 is set, normalize() changes the value,
    // and the constant is reported.
    if (!bad && normalize(v, to) != v && isSignedInt(to, tt_)) bad = true;
    // For unsigned targets, any bit left above the type's width means the value does not fit. The
    // width test also keeps the shift count below 32.
    if (!bad && !isSignedInt(to, tt_) && intWidth(to) < 32 && (v >> intWidth(to)) != 0) bad = true;
    if (bad) {
      char text[32];
      cx_.diag.report(e->loc, Msg::ConstantTruncated, float_to_text(&e->fval, text), typeName(to).c_str());
    }
    // A value that does not fit is reported but still yields a constant, cut to the target's width
    // by intConst(), so parsing goes on with the right type.
    return intConst(v, to, e->loc);
  }
  Expr* c = newExpr(EK::Convert, to, e->loc);
  c->a = e;
  c->implicit = implicit;
  return c;
}

// Accepts a folded zero of integer or enum type, or a zero of type pointer to void. Since it looks
// at the folded node, an expression such as 1 - 1 qualifies as well as a literal 0.
bool Parser::isNullPointer(Expr* e) const {
  if (e->kind != EK::IntConst || e->ival != 0) return false;
  if (e->type->isIntegerOrEnum()) return true;
  return e->type->isPointer() && e->type->base->isVoid();
}

// Converts a value as if by assignment, for plain assignments and prototyped arguments. The
// context string goes into the messages. Questionable pointer conversions are reported but still
// carried out; void or incompatible operands are replaced by a zero constant, so the caller gets a
// usable expression either way.
Expr* Parser::assignConvert(Expr* e, const Type* t, const char* context, SrcLoc loc) {
  e = rvalue(e);
  const Type* from = e->type->unqual;
  const Type* to = t->unqual;
  if (from->isVoid()) {
    cx_.diag.report(loc, Msg::VoidValue);
    return intConst(0, to->isScalar() ? to : tt_.intType(), loc);
  }
  if (to->isArithmetic() && from->isArithmetic()) return convert(e, to);
  // Has to precede the integer case below, which would otherwise report a pointer stored in a Bool
  // as a pointer-to-integer conversion.
  if (to->kind == TypeKind::Bool && from->isPointer()) return convert(e, to);
  if (to->isPointer()) {
    if (from->isPointer()) {
      const Type* ft = from->base;
      const Type* tb = to->base;
      bool voidSide = ft->isVoid() || tb->isVoid();
      // Compatibility is judged without the qualifiers of the pointed-to types, as those get their
      // own test next. Passing a const char * where a char * is wanted thus draws the qualifier
      // message and not the incompatible-pointer one, and a mismatched pair draws a single
      // message.
      if (!voidSide && !compatible(ft->unqual, tb->unqual)) {
        cx_.diag.report(loc, Msg::IncompatiblePointer, context);
      } else if ((ft->quals & ~tb->quals) & (QConst | QVolatile)) {
        cx_.diag.report(loc, Msg::DiscardsQualifier, context, (ft->quals & ~tb->quals & QConst) ? "const" : "volatile");
      }
      return convert(e, to);
    }
    // A null pointer constant is retyped as a zero of the target pointer type and needs no
    // message. Other integers fall through to the report below.
    if (isNullPointer(e)) return intConst(0, to, e->loc);
    if (from->isIntegerOrEnum()) {
      cx_.diag.report(loc, Msg::PointerIntegerConversion, context, "a pointer from an integer");
      return convert(e, to);
    }
  }
  if (to->isIntegerOrEnum() && from->isPointer()) {
    cx_.diag.report(loc, Msg::PointerIntegerConversion, context, "an integer from a pointer");
    return convert(e, to);
  }
  // Structures match by sharing the same record object, not by having similar members, and need no
  // conversion node.
  if (to->isRecord() && from->isRecord() && to->record == from->record) return e;
  cx_.diag.report(loc, Msg::IncompatibleTypes, context);
  return intConst(0, to->isScalar() ? to : tt_.intType(), loc);
}

// Prepares an operand that is tested against zero: arrays and functions decay to pointers first
// and therefore pass. A non-scalar is reported and replaced by int 0, so the caller can build its
// node without further checks.
Expr* Parser::scalarCondition(Expr* e, const char* what) {
  (void)what;
  e = rvalue(e);
  if (!e->type->isScalar()) {
    cx_.diag.report(e->loc, e->type->isVoid() ? Msg::VoidValue : Msg::NotScalar);
    return intConst(0, tt_.intType(), e->loc);
  }
  return e;
}

// Checks that e may be stored into, reporting the first reason why not. It expects e before decay,
// since an array that had been through rvalue() would look like a pointer. assign() and incDec()
// still build their nodes when this fails, and use the result to hold back further messages.
bool Parser::checkModifiable(Expr* e, SrcLoc loc) {
  if (!e->lvalue || e->type->isArray() || e->type->isFunction()) {
    cx_.diag.report(loc, Msg::NotLvalue);
    return false;
  }
  bool constant = e->type->isConst();
  if (!constant && e->type->isRecord()) {
    // A structure with a const member cannot be assigned as a whole, even if the object itself is
    // not const. This looks at the direct members' own types.
    for (const Field& f : e->type->record->fields) constant |= f.type->isConst();
  }
  if (constant) {
    const char* name = e->kind == EK::Var      ? e->sym->name->name.c_str()
                       : e->kind == EK::Member ? (e->field->name ? e->field->name->name.c_str() : "")
                                               : "object";
    cx_.diag.report(loc, Msg::AssignToConst, name);
    return false;
  }
  if (typeSize(e->type) == 0) {
    cx_.diag.report(loc, Msg::IncompleteType, "object");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Operators

Expr* Parser::unary(Op op, Expr* a, SrcLoc loc) {
  // Op::None stands for unary plus here: it yields the promoted operand with no node of its own.
  a = rvalue(a);
  const Type* t = a->type->unqual;
  // Handled before the arithmetic check because ! also accepts pointers. Its result is int
  // whatever the operand type, and the operand is not promoted.
  if (op == Op::Not) {
    a = scalarCondition(a, "!");
    if (a->kind == EK::IntConst) return intConst(a->ival == 0, tt_.intType(), loc);
    if (a->kind == EK::FloatConst) return intConst(float_is_zero(a->fval), tt_.intType(), loc);
    Expr* e = newExpr(EK::Unary, tt_.intType(), loc);
    e->op = op;
    e->a = a;
    return e;
  }
  bool ok = op == Op::Compl ? t->isIntegerOrEnum() : t->isArithmetic();
  if (!ok) {
    cx_.diag.report(loc, Msg::InvalidOperands, op == Op::Compl ? "~" : "-");
    return intConst(0, tt_.intType(), loc);
  }
  a = promote(a);
  t = a->type->unqual;
  if (op == Op::None) return a;  // unary plus
  if (a->kind == EK::IntConst) {
    // Computed in unsigned arithmetic, where wrapping is well defined, and then cut to the type by
    // intConst(). Negating unsigned int 1 gives 0xffffffff, stored as 0x00ffffff, which is
    // 16777215.
    return intConst(op == Op::Neg ? 0u - a->ival : ~a->ival, t, loc);
  }
  if (a->kind == EK::FloatConst) {
    SoftFloat r;
    float_negate(&a->fval, &r);
    return floatConst(r, t, loc);
  }
  Expr* e = newExpr(EK::Unary, t, loc);
  e->op = op;
  e->a = a;
  return e;
}

namespace {

// Operator spelling for diagnostics. Compound assignments share the Op of their plain operator, so
// assign() reports *= as "*" through this table.
const char* opText(Op op) {
  switch (op) {
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::Rem: return "%";
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Shl: return "<<";
    case Op::Shr: return ">>";
    case Op::Lt: return "<";
    case Op::Gt: return ">";
    case Op::Le: return "<=";
    case Op::Ge: return ">=";
    case Op::Eq: return "==";
    case Op::Ne: return "!=";
    case Op::BitAnd: return "&";
    case Op::BitXor: return "^";
    case Op::BitOr: return "|";
    case Op::LogAnd: return "&&";
    case Op::LogOr: return "||";
    default: return "?";
  }
}

// Depends on the six comparison operators standing together in the Op enumeration, with Lt first
// and Ne last. Inserting another operator between them would give it an int result in binary().
bool isComparison(Op op) { return op >= Op::Lt && op <= Op::Ne; }

}  // namespace

// Types and builds a binary operation in stages: logical operators, pointer arithmetic, pointer
// comparison, then ordinary arithmetic. The order matters, because each stage assumes that the
// operand kinds handled earlier are gone. Constants are folded where possible; invalid operands
// are reported and replaced by int 0.
Expr* Parser::binary(Op op, Expr* a, Expr* b, SrcLoc loc) {
  a = rvalue(a);
  b = rvalue(b);
  const Type* ta = a->type->unqual;
  const Type* tb = b->type->unqual;
  auto invalid = [&]() {
    cx_.diag.report(loc, Msg::InvalidOperands, opText(op));
    return intConst(0, tt_.intType(), loc);
  };
  if (ta->isVoid() || tb->isVoid()) {
    cx_.diag.report(loc, Msg::VoidValue);
    return intConst(0, tt_.intType(), loc);
  }
  if (op == Op::LogAnd || op == Op::LogOr) {
    a = scalarCondition(a, opText(op));
    b = scalarCondition(b, opText(op));
    auto truth = [](Expr* x, bool& v) {
      if (x->kind == EK::IntConst) {
        v = x->ival != 0;
        return true;
      }
      if (x->kind == EK::FloatConst) {
        v = !float_is_zero(x->fval);
        return true;
      }
      return false;
    };
    bool va, vb;
    // A constant left side can settle the result alone: 0 && f() folds to 0 and 1 || f() to 1,
    // dropping the right operand, which would not be evaluated anyway. With only the right side
    // constant the node stays, because the left side must still be evaluated.
    if (truth(a, va)) {
      if (op == Op::LogAnd && !va) return intConst(0, tt_.intType(), loc);
      if (op == Op::LogOr && va) return intConst(1, tt_.intType(), loc);
      if (truth(b, vb)) return intConst(vb, tt_.intType(), loc);
    }
    Expr* e = newExpr(EK::Binary, tt_.intType(), loc);
    e->op = op;
    e->a = a;
    e->b = b;
    return e;
  }
  // Pointer arithmetic and comparison.
  if ((op == Op::Add || op == Op::Sub) && (ta->isPointer() || tb->isPointer())) {
    // Integer plus pointer is turned round so the code below finds the pointer on the left.
    // Subtraction is not swapped, so an integer minus a pointer ends as invalid operands.
    if (op == Op::Add && tb->isPointer() && ta->isIntegerOrEnum()) {
      std::swap(a, b);
      std::swap(ta, tb);
    }
    if (ta->isPointer() && tb->isIntegerOrEnum()) {
      const Type* target = ta->base;
      int32_t size = typeSize(target);
      if (size == 0 && !target->isVoid()) {
        cx_.diag.report(loc, Msg::BadPointerArithmetic);
      }
      if (size == 0) size = 1;  // arithmetic on void * counts bytes
      // The index is brought to int and multiplied by the element size here, so the node's right
      // operand is already a byte offset and must not be scaled again. With 6-byte elements, p + 2
      // gets the offset 12; the recursive call folds the product when the index is constant.
      Expr* n = convert(promote(b), tt_.intType());
      Expr* scaled = size == 1 ? n : binary(Op::Mul, n, intConst(uint32_t(size), tt_.intType(), loc), loc);
      if (a->kind == EK::IntConst && scaled->kind == EK::IntConst) {
        // Constant addresses fold too, and wrap at 24 bits because the result has pointer type.
        // Adding 1 to the byte address 0xffffff gives 0.
        return intConst(op == Op::Add ? a->ival + scaled->ival : a->ival - scaled->ival, ta, loc);
      }
      Expr* e = newExpr(EK::Binary, ta, loc);
      e->op = op;
      e->a = a;
      e->b = scaled;
      e->pointerArith = true;
      return e;
    }
    if (op == Op::Sub && ta->isPointer() && tb->isPointer()) {
      if (!compatible(ta->base->unqual, tb->base->unqual)) {
        cx_.diag.report(loc, Msg::IncompatiblePointer, "subtraction");
      }
      int32_t size = typeSize(ta->base);
      if (size == 0) size = 1;
      // Pointer difference is built in two steps, a byte difference marked pointerArith and then a
      // division by the element size. Addresses 12 bytes apart with 6-byte elements give 2. For
      // elements of size 1 the division is left out.
      Expr* diff = newExpr(EK::Binary, tt_.intType(), loc);
      diff->op = Op::Sub;
      diff->a = a;
      diff->b = b;
      diff->pointerArith = true;
      diff->opType = ta;
      if (size == 1) return diff;
      Expr* e = newExpr(EK::Binary, tt_.intType(), loc);
      e->op = Op::Div;
      e->a = diff;
      e->b = intConst(uint32_t(size), tt_.intType(), loc);
      return e;
    }
    return invalid();
  }
  if (isComparison(op) && (ta->isPointer() || tb->isPointer())) {
    bool eq = op == Op::Eq || op == Op::Ne;
    const Type* common = nullptr;
    if (ta->isPointer() && tb->isPointer()) {
      bool voidSide = ta->base->isVoid() || tb->base->isVoid();
      // A void pointer may be compared with any object pointer for equality, but ordering the two
      // is reported unless their target types are compatible.
      if (!compatible(ta->base->unqual, tb->base->unqual) && !(eq && voidSide)) {
        cx_.diag.report(loc, Msg::IncompatiblePointer, "comparison");
      }
      common = ta;
    } else if (ta->isPointer() && isNullPointer(b)) {
      common = ta;
      // Null constants are retyped to the other side's pointer type, so both operands of the node
      // agree with opType. The integer case further down is reached just for integers that are not
      // null constants.
      b = intConst(0, ta, loc);
    } else if (tb->isPointer() && isNullPointer(a)) {
      common = tb;
      a = intConst(0, tb, loc);
    } else if (ta->isPointer() ? tb->isIntegerOrEnum() : ta->isIntegerOrEnum()) {
      cx_.diag.report(loc, Msg::PointerIntegerConversion, "comparison", "a pointer from an integer");
      common = ta->isPointer() ? ta : tb;
      if (!ta->isPointer()) a = convert(a, common);
      if (!tb->isPointer()) b = convert(b, common);
    } else {
      return invalid();
    }
    if (a->kind == EK::IntConst && b->kind == EK::IntConst) {
      // Addresses compare as unsigned 24-bit numbers, so 0x800000 is greater than 0x7fffff, which
      // a signed 24-bit comparison would reverse.
      uint32_t x = a->ival & 0xffffff, y = b->ival & 0xffffff;
      bool r = op == Op::Eq   ? x == y
               : op == Op::Ne ? x != y
               : op == Op::Lt ? x < y
               : op == Op::Gt ? x > y
               : op == Op::Le ? x <= y
                              : x >= y;
      return intConst(r, tt_.intType(), loc);
    }
    Expr* e = newExpr(EK::Binary, tt_.intType(), loc);
    e->op = op;
    e->a = a;
    e->b = b;
    e->opType = common;
    return e;
  }
  bool integerOnly =
      op == Op::Rem || op == Op::Shl || op == Op::Shr || op == Op::BitAnd || op == Op::BitXor || op == Op::BitOr;
  if (integerOnly ? !(ta->isIntegerOrEnum() && tb->isIntegerOrEnum()) : !(ta->isArithmetic() && tb->isArithmetic())) {
    return invalid();
  }
  a = promote(a);
  b = promote(b);
  const Type* t;
  if (op == Op::Shl || op == Op::Shr) {
    // A shift takes its type from the promoted left operand alone; the count does not widen it. So
    // 1 << 2L is an int, and the count is converted to int to match.
    t = a->type->unqual;
    b = convert(b, t);
  } else {
    t = arithmeticResult(a->type, b->type);
    a = convert(a, t);
    b = convert(b, t);
  }
  // A comparison yields int but is carried out in t. The node keeps both, as type and opType,
  // since the signedness of the comparison can be told from opType alone.
  const Type* result = isComparison(op) ? tt_.intType() : t;
  // Folding.
  if (a->kind == EK::IntConst && b->kind == EK::IntConst) {
    bool sgn = isSignedInt(t, tt_);
    int w = intWidth(t);
    uint32_t x = a->ival, y = b->ival;
    uint32_t mask = w >= 32 ? 0xffffffffu : (1u << w) - 1;
    // Both operands are widened to 64 bits according to the common type, so one set of expressions
    // serves signed and unsigned. For -1 < 1u, t is unsigned int, -1 has become 16777215, and the
    // comparison folds to 0.
    int64_t sx = sgn ? int64_t(int32_t(x)) : int64_t(x & mask);
    int64_t sy = sgn ? int64_t(int32_t(y)) : int64_t(y & mask);
    bool fold = true;
    uint32_t r = 0;
    switch (op) {
      case Op::Mul: r = uint32_t(sx * sy); break;
      case Op::Div:
      case Op::Rem:
        // Left unfolded, so the node reaches the division check after the folding, and evalInt()
        // can still recognise it.
        if (sy == 0) {
          fold = false;
        } else {
          // The 64-bit quotient cannot overflow: -8388608 / -1 gives 8388608, which intConst()
          // then wraps back to -8388608 as a 24-bit int.
          int64_t q = sx / sy, m = sx % sy;
          r = uint32_t(op == Op::Div ? q : m);
        }
        break;
      case Op::Add: r = uint32_t(sx + sy); break;
      case Op::Sub: r = uint32_t(sx - sy); break;
      case Op::Shl:
      case Op::Shr:
        // The count must lie from 0 to w - 1. For an int, 1 << 23 folds and wraps to -8388608,
        // while 1 << 24 is reported and stays an unfolded node.
        if (sy < 0 || sy >= w) {
          cx_.diag.report(loc, Msg::ShiftCount);
          fold = false;
        } else {
          r = op == Op::Shl ? uint32_t(sx << sy) : uint32_t(sx >> sy);
        }
        break;
      case Op::Lt: r = sx < sy; break;
      case Op::Gt: r = sx > sy; break;
      case Op::Le: r = sx <= sy; break;
      case Op::Ge: r = sx >= sy; break;
      case Op::Eq: r = sx == sy; break;
      case Op::Ne: r = sx != sy; break;
      case Op::BitAnd: r = x & y; break;
      case Op::BitXor: r = x ^ y; break;
      case Op::BitOr: r = x | y; break;
      default: fold = false; break;
    }
    // The result takes the type result and not t, so comparisons come out as int even when the
    // operands were long or unsigned.
    if (fold) return intConst(r, result, loc);
  } else if (a->kind == EK::FloatConst && b->kind == EK::FloatConst) {
    SoftFloat r;
    bool fold = true;
    // One three-way comparison serves the six comparison operators, which return at once. The
    // arithmetic cases leave their value in r, to be rounded below.
    int c = float_compare(&a->fval, &b->fval);
    switch (op) {
      case Op::Mul: float_multiply(&a->fval, &b->fval, &r); break;
      case Op::Div:
        // A floating division by constant zero is not folded and draws no message here; it remains
        // an ordinary node.
        if (float_is_zero(b->fval)) fold = false;
        else float_divide(&a->fval, &b->fval, &r);
        break;
      case Op::Add: float_add(&a->fval, &b->fval, &r); break;
      case Op::Sub: float_subtract(&a->fval, &b->fval, &r); break;
      case Op::Lt: return intConst(c < 0, tt_.intType(), loc);
      case Op::Gt: return intConst(c > 0, tt_.intType(), loc);
      case Op::Le: return intConst(c <= 0, tt_.intType(), loc);
      case Op::Ge: return intConst(c >= 0, tt_.intType(), loc);
      case Op::Eq: return intConst(c == 0, tt_.intType(), loc);
      case Op::Ne: return intConst(c != 0, tt_.intType(), loc);
      default: fold = false; break;
    }
    if (fold) {
      SoftFloat s;
      // Each folded step is rounded to single precision, rather than the expression as a whole, so
      // that intermediate results match single-float arithmetic. Overflow is reported, yet the
      // rounded value is still used.
      if (float_round_single(&r, &s) == 1) cx_.diag.report(loc, Msg::FloatConstantOverflow);
      return floatConst(s, t, loc);
    }
  }
  // Silent inside sizeof, where the division is not carried out: sizeof(1 / 0) draws no message
  // from here.
  if ((op == Op::Div || op == Op::Rem) && b->kind == EK::IntConst && b->ival == 0 && !unevaluated_) {
    cx_.diag.report(loc, Msg::DivisionByZero);
  }
  // A signed operand made unsigned by the usual conversions (not by a cast).
  auto signedMadeUnsigned = [&](Expr* x) {
    return x->kind == EK::Convert && x->implicit && x->a->type->isIntegerOrEnum() && isSignedInt(x->a->type, tt_) &&
           intWidth(x->a->type) >= intWidth(t);
  };
  if (isComparison(op) && t->isIntegerOrEnum() && !isSignedInt(t, tt_) &&
      (signedMadeUnsigned(a) || signedMadeUnsigned(b))) {
    cx_.diag.report(loc, Msg::CompareSignedness);
  }
  Expr* e = newExpr(EK::Binary, result, loc);
  e->op = op;
  e->a = a;
  e->b = b;
  e->opType = t;
  return e;
}

// Builds plain and compound assignments; Op::None means plain "=". The left operand must not go
// through rvalue() or promote(), since the node needs the object itself. The result has the left
// operand's unqualified type, and opType tells a compound assignment which type to calculate in.
Expr* Parser::assign(Op op, Expr* a, Expr* b, SrcLoc loc) {
  bool ok = checkModifiable(a, loc);
  b = rvalue(b);
  const Type* ta = a->type->unqual;
  Expr* e = newExpr(EK::Assign, ta, loc);
  e->op = op;
  e->a = a;
  // The reason has already been reported, so the right side is kept without conversion checks to
  // avoid a second message. A void value is replaced because it cannot serve as an operand.
  if (!ok) {
    e->b = b->type->isVoid() ? intConst(0, tt_.intType(), loc) : b;
    e->opType = ta;
    return e;
  }
  if (op == Op::None) {
    e->b = assignConvert(b, ta, "assignment", loc);
    return e;
  }
  const Type* tb = b->type->unqual;
  if ((op == Op::Add || op == Op::Sub) && ta->isPointer()) {
    if (!tb->isIntegerOrEnum()) {
      cx_.diag.report(loc, Msg::InvalidOperands, op == Op::Add ? "+=" : "-=");
      e->b = intConst(0, tt_.intType(), loc);
    } else {
      int32_t size = typeSize(ta->base);
      if (size == 0) {
        if (!ta->base->isVoid()) cx_.diag.report(loc, Msg::BadPointerArithmetic);
        size = 1;
      }
      Expr* n = convert(promote(b), tt_.intType());
      // The same scaling as in binary(), so b is already a byte offset: p += 2 with 6-byte
      // elements stores 12.
      e->b = size == 1 ? n : binary(Op::Mul, n, intConst(uint32_t(size), tt_.intType(), loc), loc);
      e->pointerArith = true;
    }
    e->opType = ta;
    return e;
  }
  bool integerOnly =
      op == Op::Rem || op == Op::Shl || op == Op::Shr || op == Op::BitAnd || op == Op::BitXor || op == Op::BitOr;
  if (integerOnly ? !(ta->isIntegerOrEnum() && tb->isIntegerOrEnum()) : !(ta->isArithmetic() && tb->isArithmetic())) {
    cx_.diag.report(loc, Msg::InvalidOperands, opText(op));
    e->b = intConst(0, ta->isScalar() ? ta : tt_.intType(), loc);
    e->opType = ta->isScalar() ? ta : tt_.intType();
    return e;
  }
  // The operation is done in the type the operands meet in; the result
  // goes back to the left operand's type.
  const Type* pa = ta;
  // Works out the type promote() would give the left operand without building a node, because
  // wrapping the operand in a Convert would lose the object to store into. The cases must stay in
  // step with promote().
  switch (ta->kind) {
    case TypeKind::Bool:
    case TypeKind::Char:
    case TypeKind::SChar:
    case TypeKind::UChar:
    case TypeKind::Short:
    case TypeKind::UShort:
    case TypeKind::Enum: pa = tt_.intType(); break;
    case TypeKind::UInt:
      if (a->kind == EK::Member && a->field->bitWidth >= 0 && a->field->bitWidth < 24) pa = tt_.intType();
      break;
    default: break;
  }
  const Type* t;
  if (op == Op::Shl || op == Op::Shr) {
    t = pa;
  } else {
    // For an int variable i, i += 1L is calculated in long and the sum cut back to 24 bits on
    // storing, and i *= 0.5 is calculated in double.
    t = arithmeticResult(pa, promote(b)->type);
  }
  e->b = convert(promote(b), t);
  if ((op == Op::Div || op == Op::Rem) && e->b->kind == EK::IntConst && e->b->ival == 0) {
    cx_.diag.report(loc, Msg::DivisionByZero);
  }
  e->opType = t;
  return e;
}

// Builds the four increment and decrement forms, told apart by k. The node's ival holds the step:
// 1 for arithmetic types, the element size for pointers, so ++ on a pointer to 6-byte elements
// carries 6.
Expr* Parser::incDec(EK k, Expr* a, SrcLoc loc) {
  bool ok = checkModifiable(a, loc);
  const Type* t = a->type->unqual;
  Expr* e = newExpr(k, t, loc);
  e->a = a;
  e->ival = 1;
  // Testing ok first prevents a second message for an operand that checkModifiable() has already
  // rejected.
  if (ok && !t->isScalar()) {
    cx_.diag.report(loc, Msg::InvalidOperands, (k == EK::PreInc || k == EK::PostInc) ? "++" : "--");
  } else if (t->isPointer()) {
    int32_t size = typeSize(t->base);
    if (size == 0) {
      if (!t->base->isVoid()) cx_.diag.report(loc, Msg::BadPointerArithmetic);
      size = 1;
    }
    e->ival = uint32_t(size);
  }
  return e;
}

// Takes the operand before decay, so & on an array gives a pointer to the whole array and not to
// its first element. Forbidden operands such as bit-fields and register variables are reported,
// but a node of the expected pointer type is still returned.
Expr* Parser::addressOf(Expr* a, SrcLoc loc) {
  // & cancels *, giving back the original pointer with no memory access. Since parsePostfix()
  // builds a[i] as a dereferenced sum, &a[i] reduces to that sum, and stays constant when the sum
  // is constant.
  if (a->kind == EK::Deref) {
    Expr* p = a->a;
    if (p->type->unqual == tt_.pointerTo(a->type)) return p;
    return convert(p, tt_.pointerTo(a->type));
  }
  if (a->type->isFunction()) {
    Expr* e = newExpr(EK::AddrOf, tt_.pointerTo(a->type), loc);
    e->a = a;
    if (a->kind == EK::Var && a->sym->intrinsic) {
      cx_.diag.report(loc, Msg::IntrinsicAddress, a->sym->name->name.c_str());
    }
    return e;
  }
  if (!a->lvalue) {
    cx_.diag.report(loc, Msg::NotLvalue);
    return intConst(0, tt_.pointerTo(a->type), loc);
  }
  if (a->kind == EK::Member && a->field->bitWidth >= 0) {
    cx_.diag.report(loc, Msg::AddressOfBitField, a->field->name ? a->field->name->name.c_str() : "");
  }
  if (a->kind == EK::Var) {
    if (a->sym->storage == Storage::Register) {
      cx_.diag.report(loc, Msg::AddressOfRegister, a->sym->name->name.c_str());
    }
    a->sym->addressTaken = true;
  }
  if (a->type->quals & QIntIO) {
    cx_.diag.report(loc, Msg::IOObjectAddress, a->kind == EK::Var ? a->sym->name->name.c_str() : "");
  }
  Expr* e = newExpr(EK::AddrOf, tt_.pointerTo(a->type), loc);
  e->a = a;
  return e;
}

Expr* Parser::deref(Expr* a, SrcLoc loc) {
  a = rvalue(a);
  const Type* t = a->type->unqual;
  if (!t->isPointer()) {
    cx_.diag.report(loc, Msg::NotPointer);
    // After the error a made-up int variable is returned instead of a constant. It is an lvalue,
    // so assigning through the bad dereference does not draw a second message.
    Expr* e = newExpr(EK::Var, tt_.intType(), loc);
    Symbol* s = newSymbol(SymKind::Var, cx_.idents.get("<error>"), tt_.intType(), loc);
    s->storage = Storage::Auto;
    e->sym = s;
    e->lvalue = true;
    return e;
  }
  Expr* e = newExpr(EK::Deref, t->base, loc);
  e->a = a;
  // A dereferenced function pointer is a function, not an object. rvalue() turns it back into a
  // pointer, which is how (*fp)() reaches callExpr() in the form it expects.
  e->lvalue = !t->base->isFunction() && !t->base->isVoid();
  return e;
}

// Resolves "." and "->" alike. Just the arrow form decays its operand, so an array of structures
// works with "->" as a pointer to its first element. Each failure reports once and returns int 0.
Expr* Parser::member(Expr* a, Ident* name, bool arrow, SrcLoc loc) {
  const Type* rt;
  if (arrow) {
    a = rvalue(a);
    rt = a->type->unqual->isPointer() ? a->type->unqual->base : nullptr;
  } else {
    rt = a->type;
  }
  if (!rt || !rt->isRecord()) {
    cx_.diag.report(loc, Msg::NotStructure, arrow ? "->" : ".");
    return intConst(0, tt_.intType(), loc);
  }
  if (!rt->record->complete) {
    cx_.diag.report(loc, Msg::IncompleteType, typeName(rt).c_str());
    return intConst(0, tt_.intType(), loc);
  }
  const Field* f = rt->record->find(name);
  if (!f) {
    cx_.diag.report(loc, Msg::NoMember, name->name.c_str());
    return intConst(0, tt_.intType(), loc);
  }
  // A member takes on const and volatile from the structure it is reached through, so
  // checkModifiable() rejects s.x when s is const. Other qualifier bits of the structure are not
  // passed on.
  Expr* e = newExpr(EK::Member, tt_.qualified(f->type, rt->quals & (QConst | QVolatile)), loc);
  e->a = a;
  e->field = f;
  e->arrow = arrow;
  // Through a pointer the member is an object in memory; with "." it is one only if the structure
  // is, so a member of a function's returned structure cannot be assigned.
  e->lvalue = arrow || a->lvalue;
  return e;
}

// Finds the common type of the two arms, then folds if it can. The order of the cases matters:
// null pointer constants are handled before general pointer pairs, so c ? p : (void *)0 keeps the
// type of p instead of becoming void *.
Expr* Parser::conditional(Expr* c, Expr* a, Expr* b, SrcLoc loc) {
  c = scalarCondition(c, "?:");
  a = rvalue(a);
  b = rvalue(b);
  const Type* ta = a->type->unqual;
  const Type* tb = b->type->unqual;
  const Type* t = nullptr;
  if (ta->isArithmetic() && tb->isArithmetic()) {
    t = arithmeticResult(promote(a)->type, promote(b)->type);
    a = convert(promote(a), t);
    b = convert(promote(b), t);
  } else if (ta->isRecord() && tb->isRecord() && ta->record == tb->record) {
    t = ta;
  } else if (ta->isVoid() && tb->isVoid()) {
    t = ta;
  } else if (ta->isPointer() && isNullPointer(b)) {
    t = ta;
    b = intConst(0, t, loc);
  } else if (tb->isPointer() && isNullPointer(a)) {
    t = tb;
    a = intConst(0, t, loc);
  } else if (ta->isPointer() && tb->isPointer()) {
    // The result points to a type with the qualifiers of both sides: int * and const int * meet in
    // const int *.
    uint8_t q = uint8_t(ta->base->quals | tb->base->quals);
    if (ta->base->isVoid() || tb->base->isVoid()) {
      t = tt_.pointerTo(tt_.qualified(tt_.voidType(), q));
    } else {
      if (!compatible(ta->base->unqual, tb->base->unqual)) {
        cx_.diag.report(loc, Msg::IncompatiblePointer, "conditional expression");
      }
      t = tt_.pointerTo(tt_.qualified(ta->base, q));
    }
    a = convert(a, t);
    b = convert(b, t);
  } else {
    cx_.diag.report(loc, Msg::IncompatibleTypes, "conditional expression");
    return intConst(0, tt_.intType(), loc);
  }
  if (c->kind == EK::IntConst || c->kind == EK::FloatConst) {
    bool v = c->kind == EK::IntConst ? c->ival != 0 : !float_is_zero(c->fval);
    Expr* r = v ? a : b;
    // Folds when the chosen arm is itself a constant. That arm was converted above, so 1 ? 2 : 3.0
    // gives the double 2.0. A constant condition with a variable arm keeps the Cond node.
    if (r->kind == EK::IntConst || r->kind == EK::FloatConst) return r;
  }
  Expr* e = newExpr(EK::Cond, t, loc);
  e->a = c;
  e->b = a;
  e->c = b;
  return e;
}

// Declares a function at its first call when no declaration is visible, and returns a symbol that
// the caller can use like a declared one.
Symbol* Parser::implicitFunction(Ident* name, SrcLoc loc) {
  if (cx_.options.strict || cx_.options.ansiPrototypes) {
    cx_.diag.report(loc, Msg::ImplicitFunction, name->name.c_str());
  } else {
    cx_.diag.report(loc, Msg::ImplicitFunction, name->name.c_str());
  }
  // extern int name(); declared at file scope.
  for (Symbol* s : symbolsNamed(name)) {
    if (s->scope == 0 && s->kind == SymKind::Func) return s;
  }
  Symbol* s = newSymbol(SymKind::Func, name, tt_.function(tt_.intType(), {}, false, false, false), loc);
  s->scope = 0;
  s->storage = Storage::Extern;
  s->linkage = Linkage::External;
  ScopeRecord& file = scopes_.front();
  file.names.emplace_back(name, nullptr);
  file.bound.insert(name);
  if (!lookup(name)) name->binding = s;
  tu_.items.push_back(TopItem{s, "", loc});
  return s;
}

// Creates, on first use in a function, the static array that holds the function's name, and caches
// it in fn_->funcName so later uses share one object. Needs a current function; parsePrimary()
// checks fn_ before calling.
Symbol* Parser::funcNameSymbol(SrcLoc loc) {
  if (fn_->funcName) return fn_->funcName;
  const std::string& n = fn_->sym->name->name;
  // One element more than the name's length, for the terminating zero: a function called main gets
  // a const char[5]. The string literal itself stores just the four characters.
  const Type* t = tt_.arrayOf(tt_.qualified(tt_.charType(), QConst), int32_t(n.size() + 1));
  Symbol* s = newSymbol(SymKind::Var, funcNameId_, t, loc);
  s->storage = Storage::Static;
  s->defined = true;
  Init* in = tu_.arena.make<Init>();
  in->loc = loc;
  StringLit* str = tu_.arena.make<StringLit>();
  // Going through unsigned char keeps bytes of 0x80 and above from being sign-extended when they
  // are stored as wider units.
  for (char c : n) str->units.push_back(static_cast<unsigned char>(c));
  in->str = str;
  s->init = in;
  fn_->funcName = s;
  fn_->locals.push_back(s);
  return s;
}

// ---------------------------------------------------------------------------
// Parsing

Expr* Parser::parseExpr() {
  Expr* e = parseAssign();
  while (is(Tok::Comma)) {
    SrcLoc loc = cur_.loc;
    advance();
    Expr* r = parseAssign();
    Expr* c = newExpr(EK::Comma, rvalue(r)->type->unqual, loc);
    c->a = e;
    c->b = rvalue(r);
    e = c;
  }
  return e;
}

// Stops short of assignment and comma, as C's grammar requires for constant expressions. Nothing
// here checks that the result is constant; evalInt() does that.
Expr* Parser::parseConstantExpr() { return parseConditional(); }

// Reads the left side as a conditional expression, which is wider than C's grammar, and leaves it
// to checkModifiable() to refuse what is not an lvalue. Recursion on the right makes a = b = c
// group as a = (b = c).
Expr* Parser::parseAssign() {
  Expr* lhs = parseConditional();
  Op op;
  switch (cur_.kind) {
    case Tok::Assign: op = Op::None; break;
    case Tok::StarAssign: op = Op::Mul; break;
    case Tok::SlashAssign: op = Op::Div; break;
    case Tok::PercentAssign: op = Op::Rem; break;
    case Tok::PlusAssign: op = Op::Add; break;
    case Tok::MinusAssign: op = Op::Sub; break;
    case Tok::LShiftAssign: op = Op::Shl; break;
    case Tok::RShiftAssign: op = Op::Shr; break;
    case Tok::AmpAssign: op = Op::BitAnd; break;
    case Tok::CaretAssign: op = Op::BitXor; break;
    case Tok::PipeAssign: op = Op::BitOr; break;
    default: return lhs;
  }
  SrcLoc loc = cur_.loc;
  advance();
  Expr* rhs;
  {
    Nested nested(*this, loc);
    rhs = parseAssign();
  }
  return assign(op, lhs, rhs, loc);
}

Expr* Parser::parseConditional() {
  Expr* c = parseBinary(1);
  if (!is(Tok::Question)) return c;
  SrcLoc loc = cur_.loc;
  advance();
  // The middle operand is enclosed by "?" and ":", so it may hold commas and assignments. The last
  // one recurses into parseConditional(), which makes a ? b : c ? d : e group to the right.
  Expr* a = parseExpr();
  expect(Tok::Colon, "\":\"");
  Expr* b = parseConditional();
  return conditional(c, a, b, loc);
}

namespace {

// Maps a token to its operator and binding strength, 10 the tightest and 1 the loosest. Zero means
// the token is no binary operator and leaves op untouched; parseBinary() uses that to stop.
int binaryPrecedence(Tok k, Op& op) {
  switch (k) {
    case Tok::Star: op = Op::Mul; return 10;
    case Tok::Slash: op = Op::Div; return 10;
    case Tok::Percent: op = Op::Rem; return 10;
    case Tok::Plus: op = Op::Add; return 9;
    case Tok::Minus: op = Op::Sub; return 9;
    case Tok::LShift: op = Op::Shl; return 8;
    case Tok::RShift: op = Op::Shr; return 8;
    case Tok::Less: op = Op::Lt; return 7;
    case Tok::Greater: op = Op::Gt; return 7;
    case Tok::LessEq: op = Op::Le; return 7;
    case Tok::GreaterEq: op = Op::Ge; return 7;
    case Tok::EqEq: op = Op::Eq; return 6;
    case Tok::NotEq: op = Op::Ne; return 6;
    case Tok::Amp: op = Op::BitAnd; return 5;
    case Tok::Caret: op = Op::BitXor; return 4;
    case Tok::Pipe: op = Op::BitOr; return 3;
    case Tok::AmpAmp: op = Op::LogAnd; return 2;
    case Tok::PipePipe: op = Op::LogOr; return 1;
    default: return 0;
  }
}

}  // namespace

// Precedence climbing: takes operators that bind at least as tightly as minPrec. The right side is
// parsed with p + 1, so equal operators group to the left: in a - b - c the inner call, with
// minimum 10, stops at the second minus. In a + b * c it takes the star, giving a + (b * c).
Expr* Parser::parseBinary(int minPrec) {
  Expr* lhs = parseCast();
  for (;;) {
    Op op = Op::None;
    int p = binaryPrecedence(cur_.kind, op);
    if (p == 0 || p < minPrec) return lhs;
    SrcLoc loc = cur_.loc;
    advance();
    Expr* rhs = parseBinary(p + 1);
    lhs = binary(op, lhs, rhs, loc);
  }
}

Expr* Parser::parseCast() {
  if (is(Tok::LParen) && startsTypeName(peek(1))) {
    SrcLoc loc = cur_.loc;
    advance();
    const Type* t = parseTypeName();
    expect(Tok::RParen, "\")\"");
    // A brace after the parenthesis makes this a compound literal and not a cast. It is a postfix
    // expression, so an index, member access or call may follow it.
    if (is(Tok::LBrace)) return parsePostfix(compoundLiteral(t, loc));
    Expr* e;
    {
      Nested nested(*this, loc);
      e = rvalue(parseCast());
    }
    const Type* to = t->unqual;
    const Type* from = e->type->unqual;
    // Anything may be cast to void; otherwise both sides must be scalar, and pointers and floating
    // types do not convert into each other. The operand has decayed by now, so an array can be
    // cast to a pointer or an integer.
    bool ok = to->isVoid() || (to->isScalar() && from->isScalar() && !(to->isPointer() && from->isFloating()) &&
                               !(to->isFloating() && from->isPointer()));
    if (!ok) {
      cx_.diag.report(loc, Msg::CastType);
      return intConst(0, to->isScalar() ? to : tt_.intType(), loc);
    }
    Expr* c = convert(e, to, false);
    c->loc = loc;
    return c;
  }
  return parseUnary();
}

// A compound literal, "(type){...}" with the type read: an unnamed object,
// of static storage at file scope and automatic in a function, whose
// initialiser runs where the expression is evaluated.
Expr* Parser::compoundLiteral(const Type* t, SrcLoc loc) {
  if (cx_.options.strict) cx_.diag.report(loc, Msg::StrictC99, "A compound literal");
  if (t->isFunction() || (t->isArray() && t->base->isFunction())) {
    cx_.diag.report(loc, Msg::InitialiserType, "");
    skipTo(Tok::RBrace);
    accept(Tok::RBrace);
    return intConst(0, tt_.intType(), loc);
  }
  // The running counter gives each literal its own symbol name, so several in one function do not
  // collide.
  Ident* id = cx_.idents.get("__literal" + std::to_string(++literals_));
  Symbol* s = newSymbol(SymKind::Var, id, t, loc);
  s->defined = true;
  bool fileScope = fn_ == nullptr;
  if (fileScope) {
    s->storage = Storage::Static;
    s->linkage = Linkage::Internal;
  } else {
    s->storage = Storage::Auto;
  }
  Init* in = parseInitializer(t, fileScope, s);
  // With (int[]){1, 2, 3} the length is known just after the initialiser has been read, so the
  // symbol's type is completed here, before the Var node takes it over.
  s->type = completeArrayFromInit(t, in);
  if (s->type->isArray() && s->type->count < 0) {
    cx_.diag.report(loc, Msg::SizeofIncomplete);
    // If the length is still unknown, one element is assumed after the report, giving later code a
    // type with a size.
    s->type = tt_.arrayOf(t->base, 1);
  }
  s->init = in;
  if (fileScope) {
    TopItem item;
    item.sym = s;
    item.loc = loc;
    tu_.items.push_back(item);
  } else {
    fn_->locals.push_back(s);
  }
  Expr* e = newExpr(EK::Var, s->type, loc);
  e->sym = s;
  e->lvalue = true;
  // Marks the literals whose initialiser must run at this point in the function. Those at file
  // scope are static objects and need no such step.
  e->compoundLiteral = !fileScope;
  markUse(e);
  return e;
}

// Works out a size from the type alone. The operand expression is parsed and typed, then dropped,
// and its type is read without rvalue(), so an array gives its full size and not that of a
// pointer. The result is an unsigned int constant.
Expr* Parser::parseSizeof(SrcLoc loc) {
  const Type* t = nullptr;
  // The old value is saved rather than reset to false, so a nested sizeof does not switch
  // evaluation back on for the rest of the outer operand.
  bool wasUnevaluated = unevaluated_;
  unevaluated_ = true;
  if (is(Tok::LParen) && startsTypeName(peek(1))) {
    SrcLoc at = cur_.loc;
    advance();
    t = parseTypeName();
    expect(Tok::RParen, "\")\"");
    // sizeof (type){...} measures a compound literal.
    if (is(Tok::LBrace)) t = parsePostfix(compoundLiteral(t, at))->type;
  } else {
    Expr* e = parseUnary();
    if (e->kind == EK::Member && e->field->bitWidth >= 0) {
      cx_.diag.report(loc, Msg::SizeofIncomplete);
    }
    t = e->type;
  }
  unevaluated_ = wasUnevaluated;
  int32_t size = typeSize(t);
  if (size == 0 || t->isFunction()) {
    cx_.diag.report(loc, Msg::SizeofIncomplete);
    // A size of 1 stands in after the error, which keeps a zero from causing further messages,
    // such as a division by zero.
    size = 1;
  }
  return intConst(uint32_t(size), tt_.uintType(), loc);
}

// Reads a prefix operator and its operand. ++ and -- take another unary expression while the rest
// take a cast expression, as in C's grammar, so -(long)x negates the converted value. Operands are
// passed on before decay, which addressOf() depends on.
Expr* Parser::parseUnary() {
  SrcLoc loc = cur_.loc;
  Nested nested(*this, loc);
  switch (cur_.kind) {
    case Tok::PlusPlus: advance(); return incDec(EK::PreInc, parseUnary(), loc);
    case Tok::MinusMinus: advance(); return incDec(EK::PreDec, parseUnary(), loc);
    case Tok::Amp: advance(); return addressOf(parseCast(), loc);
    case Tok::Star: advance(); return deref(parseCast(), loc);
    case Tok::Plus: advance(); return unary(Op::None, parseCast(), loc);
    case Tok::Minus: advance(); return unary(Op::Neg, parseCast(), loc);
    case Tok::Tilde: advance(); return unary(Op::Compl, parseCast(), loc);
    case Tok::Bang: advance(); return unary(Op::Not, parseCast(), loc);
    case Tok::Kw_sizeof: advance(); return parseSizeof(loc);
    default: break;
  }
  return parsePostfix(parsePrimary());
}

Expr* Parser::callExpr(Expr* fn, SrcLoc loc) {
  // After "(".
  fn = rvalue(fn);
  // A function name has just decayed to a pointer, so direct calls and calls through a pointer are
  // treated alike from here on.
  const Type* ft = fn->type->unqual;
  const Type* func = ft->isPointer() && ft->base->isFunction() ? ft->base : nullptr;
  std::vector<Expr*> args;
  // The arguments are read before the callee is checked, so that a call of something that is no
  // function still consumes its whole argument list and parsing resumes after the parenthesis.
  if (!is(Tok::RParen)) {
    for (;;) {
      args.push_back(parseAssign());
      if (!accept(Tok::Comma)) break;
    }
  }
  expect(Tok::RParen, "\")\"");
  if (!func) {
    cx_.diag.report(loc, Msg::CallNotFunction);
    return intConst(0, tt_.intType(), loc);
  }
  // The symbol is known for a direct call alone; a call through a pointer has none, and messages
  // then say "function".
  Symbol* callee = fn->kind == EK::AddrOf && fn->a->kind == EK::Var ? fn->a->sym : nullptr;
  const char* name = callee ? callee->name->name.c_str() : "function";
  if (func->prototype) {
    if (args.size() < func->params.size() || (args.size() > func->params.size() && !func->variadic)) {
      cx_.diag.report(loc, Msg::ArgumentCountMismatch, args.size() < func->params.size() ? "few" : "many", name);
    }
  } else if (cx_.options.ansiPrototypes) {
    cx_.diag.report(loc, Msg::NoPrototype, name);
  }
  Expr** out = tu_.arena.exprArray(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    Expr* a = rvalue(args[i]);
    // Arguments with a matching parameter convert as if assigned to it. Those beyond the parameter
    // list, or passed without a prototype, get the default promotions. A wrong count was reported
    // above, and the arguments are still converted one by one.
    if (func->prototype && i < func->params.size()) {
      a = assignConvert(a, func->params[i].type, "argument", a->loc);
    } else if (a->type->isVoid()) {
      cx_.diag.report(a->loc, Msg::VoidValue);
      a = intConst(0, tt_.intType(), a->loc);
    } else {
      // The default argument promotions.
      if (a->type->unqual->kind == TypeKind::Float) {
        a = convert(a, tt_.doubleType());
      } else if (a->type->isIntegerOrEnum()) {
        a = promote(a);
      }
    }
    out[i] = a;
  }
  if (callee && callee->intrinsic) {
    static const char* const kIntrinsics[] = {"__ei", "__di", "__SET_VECTOR"};
    bool known = false;
    for (const char* k : kIntrinsics) known |= callee->name->name == k;
    if (!known) cx_.diag.report(loc, Msg::IntrinsicUnknown, name);
  }
  Expr* e = newExpr(EK::Call, func->base->unqual, loc);
  e->a = fn;
  e->args = out;
  e->argCount = uint32_t(args.size());
  return e;
}

// Applies suffixes from left to right, each one wrapping the expression built so far, so a.b[i](x)
// calls the element of a member. Callers may pass any finished operand, and parseCast() does so
// with compound literals.
Expr* Parser::parsePostfix(Expr* e) {
  for (;;) {
    SrcLoc loc = cur_.loc;
    switch (cur_.kind) {
      case Tok::LBracket: {
        advance();
        Expr* i = parseExpr();
        expect(Tok::RBracket, "\"]\"");
        Expr* a = rvalue(e);
        Expr* b = rvalue(i);
        // Either side may be the pointer, so i[a] works like a[i]; binary() puts the pointer on
        // the left.
        if (!a->type->isPointer() && !b->type->isPointer()) {
          cx_.diag.report(loc, Msg::InvalidOperands, "[]");
          e = intConst(0, tt_.intType(), loc);
          break;
        }
        e = deref(binary(Op::Add, a, b, loc), loc);
        break;
      }
      case Tok::LParen:
        advance();
        e = callExpr(e, loc);
        break;
      case Tok::Dot:
      case Tok::Arrow: {
        bool arrow = is(Tok::Arrow);
        advance();
        if (!is(Tok::Identifier)) {
          cx_.diag.report(cur_.loc, Msg::ExpectedIdentifier, spelling(cur_).c_str());
          // The unexpected token is left in place for the caller, and the expression before the
          // dot or arrow is returned.
          return e;
        }
        Ident* name = cur_.ident;
        advance();
        e = member(e, name, arrow, loc);
        break;
      }
      case Tok::PlusPlus:
        advance();
        e = incDec(EK::PostInc, e, loc);
        break;
      case Tok::MinusMinus:
        advance();
        e = incDec(EK::PostDec, e, loc);
        break;
      default: return e;
    }
  }
}

// Joins adjacent string tokens into one literal. Its type is an array one longer than the units
// stored, for the terminating zero: "ab" "cd" has 4 units and type char[5]. If any piece is wide,
// the whole literal is wide.
Expr* Parser::stringLiteral() {
  SrcLoc loc = cur_.loc;
  StringLit* s = tu_.arena.make<StringLit>();
  bool wide = false, narrow = false;
  std::vector<uint32_t> units;
  while (is(Tok::String)) {
    if (cur_.flags & kWide) wide = true;
    else narrow = true;
    decodeQuoted(cx_, cur_, units);
    s->units.insert(s->units.end(), units.begin(), units.end());
    advance();
  }
  if (wide && narrow) cx_.diag.report(loc, Msg::WideStringMixed);
  s->wide = wide;
  const Type* elem = wide ? tt_.wcharType() : tt_.charType();
  Expr* e = newExpr(EK::String, tt_.arrayOf(elem, int32_t(s->units.size() + 1)), loc);
  e->str = s;
  // A string literal is an object in memory, so & may be applied to it; elsewhere it decays
  // through rvalue() like any array.
  e->lvalue = true;
  return e;
}

// Reads the innermost operands: names, constants, strings and parenthesised expressions. A failure
// is reported and answered with a usable node, so callers never have to test for null.
Expr* Parser::parsePrimary() {
  SrcLoc loc = cur_.loc;
  switch (cur_.kind) {
    case Tok::Identifier: {
      Ident* id = cur_.ident;
      Symbol* s = lookup(id);
      advance();
      if (!s) {
        // The name has been consumed, so this looks at the token after it: an unknown name
        // followed by "(" is taken as a call of an undeclared function.
        if (is(Tok::LParen)) {
          s = implicitFunction(id, loc);
        } else if (id == funcNameId_ && fn_) {
          s = funcNameSymbol(loc);
        } else {
          cx_.diag.report(loc, Msg::Undeclared, id->name.c_str());
          // Declared in this scope so it is reported once: an int variable
          // in a function, the constant 0 at file scope (where initialisers
          // want constants), so that one mistake gives one message.
          if (fn_) {
            s = newSymbol(SymKind::Var, id, tt_.intType(), loc);
            s->storage = Storage::Auto;
            fn_->locals.push_back(s);
          } else {
            s = newSymbol(SymKind::EnumConst, id, tt_.intType(), loc);
          }
          bind(id, s);
        }
      }
      // Enumeration constants turn into plain int constants at once and so take part in folding.
      if (s->kind == SymKind::EnumConst) return intConst(uint32_t(s->enumValue), tt_.intType(), loc);
      if (s->kind == SymKind::Typedef) {
        cx_.diag.report(loc, Msg::ExpectedExpression, id->name.c_str());
        return intConst(0, tt_.intType(), loc);
      }
      Expr* e = newExpr(EK::Var, s->type, loc);
      e->sym = s;
      e->lvalue = s->kind == SymKind::Var;
      markUse(e);
      return e;
    }
    case Tok::Number: {
      NumberValue n = parseNumber(cx_, cur_);
      advance();
      switch (n.kind) {
        case NumberKind::Int: return intConst(n.integer, tt_.intType(), loc);
        case NumberKind::UInt: return intConst(n.integer, tt_.uintType(), loc);
        case NumberKind::Long: return intConst(n.integer, tt_.longType(), loc);
        case NumberKind::ULong: return intConst(n.integer, tt_.basic(TypeKind::ULong), loc);
        // The three floating types differ in type alone; their values are all rounded to single
        // precision here, which floatConst() relies on.
        case NumberKind::Float: return floatConst(roundSingle(n.floating), tt_.floatType(), loc);
        case NumberKind::Double: return floatConst(roundSingle(n.floating), tt_.doubleType(), loc);
        case NumberKind::LongDouble: return floatConst(roundSingle(n.floating), tt_.basic(TypeKind::LongDouble), loc);
        default: return intConst(0, tt_.intType(), loc);
      }
    }
    case Tok::CharConst: {
      bool wide = cur_.flags & kWide;
      int32_t v = charConstantValue(cx_, cur_);
      advance();
      return intConst(uint32_t(v), wide ? tt_.wcharType() : tt_.intType(), loc);
    }
    case Tok::String: return stringLiteral();
    case Tok::LParen: {
      advance();
      Expr* e;
      {
        Nested nested(*this, loc);
        e = parseExpr();
      }
      expect(Tok::RParen, "\")\"");
      // The inner node is returned unchanged, with no node for the parentheses, so (x) = 1 still
      // assigns to x.
      return e;
    }
    default:
      cx_.diag.report(loc, Msg::ExpectedExpression, spelling(cur_).c_str());
      // Skips the offending token so that parsing moves on, except for tokens an enclosing
      // construct is likely waiting for, such as a semicolon or a closing parenthesis.
      if (!is(Tok::Eof) && !is(Tok::Semi) && !is(Tok::RBrace) && !is(Tok::RParen)) advance();
      return intConst(0, tt_.intType(), loc);
  }
}

}  // namespace velmora::fe
