// Constants of static initialisers. See consteval.h.
#include "consteval.h"

namespace velmora::fe {

namespace {

// A static local has a fixed address just like a file-scope object, whereas automatic variables
// and parameters get theirs at run time.
bool staticStorage(const Symbol* s) {
  if (s->kind == SymKind::Func) return true;
  if (s->kind != SymKind::Var) return false;
  return s->scope == 0 || s->storage == Storage::Static;
}

// Works with evalConstant by mutual recursion: this one finds where an lvalue lies, the other what
// an expression is worth. On false, v may hold a partial result and must not be used.
bool lvalueAddress(const Expr* e, ConstValue& v) {
  switch (e->kind) {
    case EK::Var:
      if (!staticStorage(e->sym)) return false;
      v = ConstValue{};
      v.kind = ConstValue::Kind::Address;
      v.sym = e->sym;
      return true;
    case EK::FuncName: return false;
    case EK::String:
      v = ConstValue{};
      v.kind = ConstValue::Kind::Address;
      v.str = e->str;
      return true;
    case EK::Member:
      if (e->field->bitWidth >= 0) return false;
      // With an arrow the base is a pointer's value, with a dot the address of an object.
      if (e->arrow ? !evalConstant(e->a, v) : !lvalueAddress(e->a, v)) return false;
      // A constant pointer base is an absolute address: member offset 4 of a structure at 0x100
      // gives 0x104.
      if (v.kind == ConstValue::Kind::Int) {
        v.ival += uint32_t(e->field->offset);
        return true;
      }
      if (v.kind != ConstValue::Kind::Address) return false;
      v.offset += e->field->offset;
      return true;
    case EK::Deref:
      // The address of *p is the value of p, so nothing is read from memory.
      return evalConstant(e->a, v) && (v.kind == ConstValue::Kind::Address || v.kind == ConstValue::Kind::Int);
    default: return false;
  }
}

}  // namespace

bool evalConstant(const Expr* e, ConstValue& v) {
  switch (e->kind) {
    case EK::IntConst:
      v = ConstValue{};
      v.kind = ConstValue::Kind::Int;
      v.ival = e->ival;
      return true;
    case EK::FloatConst:
      v = ConstValue{};
      v.kind = ConstValue::Kind::Float;
      v.fval = e->fval;
      return true;
    case EK::AddrOf: return lvalueAddress(e->a, v);
    case EK::Convert: {
      if (!evalConstant(e->a, v)) return false;
      if (v.kind == ConstValue::Kind::Address) {
        // An address fits a pointer or an integer of 24 bits or more.
        if (e->type->isPointer()) return true;
        return e->type->isIntegerOrEnum() && typeSize(e->type) >= 3;
      }
      return v.kind != ConstValue::Kind::None && !e->type->isVoid();
    }
    case EK::Binary: {
      // A difference of two pointers has an integer type and is refused here.
      if (!e->pointerArith || e->type->isIntegerOrEnum()) return false;
      ConstValue r;
      if (!evalConstant(e->a, v) || !evalConstant(e->b, r)) return false;
      if (r.kind != ConstValue::Kind::Int) return false;
      if (v.kind == ConstValue::Kind::Int) {
        v.ival = e->op == Op::Add ? v.ival + r.ival : v.ival - r.ival;
        return true;
      }
      if (v.kind != ConstValue::Kind::Address) return false;
      // The integer is taken as bytes without scaling here, and the cast makes 0xFFFFFFFC count as
      // -4.
      v.offset += e->op == Op::Add ? int32_t(r.ival) : -int32_t(r.ival);
      return true;
    }
    case EK::Cond: {
      ConstValue c;
      if (!evalConstant(e->a, c)) return false;
      bool truth;
      if (c.kind == ConstValue::Kind::Int) {
        truth = c.ival != 0;
      } else if (c.kind == ConstValue::Kind::Float) {
        truth = !float_is_zero(c.fval);
      } else {
        truth = true;  // an address is never null
      }
      // Only the chosen branch is evaluated, so the other one need not be constant.
      return evalConstant(truth ? e->b : e->c, v);
    }
    default: return false;
  }
}

}  // namespace velmora::fe
