// Expressions and types of the intermediate code. See exprs.h.
#include "exprs.h"

#include "layout.h"

namespace velmora::opt {

namespace {

// Answers questions about intermediate-code trees and types: what type a value has, whether two
// trees are alike, what an evaluation touches, and how a tree reads as text. Nothing here changes
// a tree. Typing runs through three functions that call each other (value_type_depth, object_type,
// pointee) and hand a depth along; the type walks mostly rest on strip_type. An answer that cannot
// be found comes back as null, an empty Scalar, or the cautious flag (special, unknown), so
// callers must test for it. The walks over types stop after about this many steps, so a type that
// leads back to itself cannot hang them.
constexpr int kMaxTypeDepth = 64;

// Gives null for a chain that ends in nothing, for a FORWARD_REF with no symbol or no type, and
// for a chain longer than the limit. Attributes met on the way stay in *quals even then, and
// is_special_variable relies on that: a volatile above an unresolved type still counts.
const IrType* strip_depth(const IrType* t, uint32_t* quals, int depth) {
  while (t && depth++ < kMaxTypeDepth) {
    if (t->typeKind == tk::AUX_TYPE) {
      if (quals) *quals |= t->aux_attribute();
      t = t->aux_qualified();
    } else if (t->typeKind == tk::FORWARD_REF) {
      t = t->symbol ? t->symbol->type : nullptr;
    } else {
      return t;
    }
  }
  return nullptr;
}

}  // namespace

const IrType* strip_type(const IrType* t, uint32_t* quals) { return strip_depth(t, quals, 0); }

// Unlike strip_type this does not look through a FORWARD_REF: it returns that record itself, which
// still serves for a declaration. One attribute outside kValueOnly at any level passed makes the
// result null, even if const stands beside it.
IrType* value_declaration_type(IrType* t) {
  constexpr uint32_t kValueOnly = qa::CONST | qa::VOLATILE | qa::TYPEDEF_NAME | qa::ENUM;
  for (int depth = 0; t && depth < kMaxTypeDepth; ++depth) {
    if (t->typeKind != tk::AUX_TYPE) return t;
    if (t->aux_attribute() & ~kValueOnly) return nullptr;
    t = t->aux_qualified();
  }
  return nullptr;
}

IrType* integer_base(IrType* t) {
  const IrType* s = strip_type(t);
  return s && s->typeKind == tk::INTEGER ? const_cast<IrType*>(s) : nullptr;
}

Scalar scalar_of(const IrType* t) {
  const IrType* s = strip_type(t);
  if (!s) return {};
  switch (s->typeKind) {
    case tk::INTEGER: {
      // The width comes from the span of the range and the sign from its lower bound alone:
      // -128..127 and 0..255 both span 255 and so get the same width, but only the first is
      // signed.
      int bits = bits_needed(s->word[1] - s->word[0]);
      return {Scalar::Int, bits, int32_t(s->word[0]) < 0};
    }
    // A bit field computes as its base type; its own number of bits does not show in the Scalar.
    case tk::BIT_VECTOR: return scalar_of(s->bitvector_base());
    case tk::POINTER: return {Scalar::Pointer, 24, false};
    case tk::FLOAT_POINT:
      if (s->float_digits() <= 6) return {Scalar::Float, 32, true};
      // More than 6 digits gives kind None, so a wider float looks to callers like a type with no
      // scalar class.
      return {};
    default: return {};
  }
}

bool is_single_float(const IrType* t) {
  const IrType* s = strip_type(t);
  return s && s->typeKind == tk::FLOAT_POINT && s->float_digits() <= 6;
}

// A type that cannot be resolved answers true, so a caller that leaves aggregates alone leaves it
// alone too.
bool is_record_or_array(const IrType* t) {
  const IrType* s = strip_type(t);
  return !s || s->typeKind == tk::RECORD || s->typeKind == tk::ARRAY;
}

IrSymbol* datum_variable(const IrNode* n) {
  if (!n || n->nodeClass != nk::DATUM || !n->datum || n->datum->datumKind != dk::IDENTIFIER) return nullptr;
  IrSymbol* s = n->datum->symbol;
  return s && s->symbolKind == sk::VARIABLE ? s : nullptr;
}

IrSymbol* datum_label(const IrNode* n) {
  if (!n || n->nodeClass != nk::DATUM || !n->datum || n->datum->datumKind != dk::IDENTIFIER) return nullptr;
  IrSymbol* s = n->datum->symbol;
  return s && s->symbolKind == sk::LABEL ? s : nullptr;
}

// A call through a pointer has no PROCEDURE identifier as its first operand and gives null, so
// null means an unknown target and not that the node is no call.
IrSymbol* called_procedure(const IrNode* call) {
  if (!call || (call->nodeClass != nk::FCALL && call->nodeClass != nk::CALL) || call->operandCount < 1) return nullptr;
  const IrNode* c = call->child[0];
  if (!c || c->nodeClass != nk::DATUM || !c->datum || c->datum->datumKind != dk::IDENTIFIER) return nullptr;
  IrSymbol* s = c->datum->symbol;
  return s && s->symbolKind == sk::PROCEDURE ? s : nullptr;
}

Scalar value_or_result_scalar(const IrNode* n) {
  if (n && n->nodeClass == nk::FCALL) {
    const IrSymbol* f = called_procedure(n);
    // An indirect call has no symbol to take a type from and stays an empty Scalar.
    return f ? scalar_of(f->type) : Scalar{};
  }
  return value_scalar(n);
}

namespace {

IrType* member_value_type(IrSymbol* m) {
  if (!m) return nullptr;
  const IrType* s = strip_type(m->type);
  if (s && s->typeKind == tk::BIT_VECTOR) return s->bitvector_base();
  return m->type;
}

// The type of the object a node designates (a DATUM, DEREFERENCE or REF).
IrType* object_type(const IrNode* n, int depth);

// An address computed from a named object: ADDRESS, or arithmetic on one.
const IrNode* address_root(const IrNode* p) {
  for (int i = 0; p && i < 256; ++i) {
    if (p->nodeClass == nk::ADDRESS) return p;
    if ((p->nodeClass != nk::ADD && p->nodeClass != nk::SUB) || p->operandCount != 2) return nullptr;
    p = p->child[0];
  }
  return nullptr;
}

IrType* value_type_depth(const IrNode* n, int depth);

// What a pointer value points at: the target of its type, or the type of
// the object it is the address of.
IrType* pointee(const IrNode* p, int depth) {
  // The root has to be tried first: value_type_depth has no type for an ADDRESS, nor for
  // arithmetic whose first operand is one, so the type route would end in null.
  if (const IrNode* a = address_root(p)) return a->operandCount > 0 ? object_type(a->child[0], depth + 1) : nullptr;
  const IrType* s = strip_type(value_type_depth(p, depth + 1));
  return s && s->typeKind == tk::POINTER ? s->pointer_target() : nullptr;
}

// The depth grows with each call, also through object_type and pointee, and past 256 the type is
// given up as null. Because an operator looks at its first operand only, 5 + x has no type when
// the 5 is a bare integer DATUM, although x has one.
IrType* value_type_depth(const IrNode* n, int depth) {
  if (!n || depth > 256) return nullptr;
  // An operator's value has its first operand's type.
  if (operator_class(n->nodeClass)) return n->operandCount > 0 ? value_type_depth(n->child[0], depth + 1) : nullptr;
  switch (n->nodeClass) {
    case nk::DATUM: {
      if (!n->datum || n->datum->datumKind != dk::IDENTIFIER || !n->datum->symbol) return nullptr;
      IrSymbol* s = n->datum->symbol;
      if (s->symbolKind == sk::VARIABLE) return s->type;
      // A member that is a bit field reads as its base type.
      if (s->symbolKind == sk::MEMBER) return member_value_type(s);
      return nullptr;
    }
    case nk::CONVERT: return n->type;
    case nk::DEREFERENCE:
    case nk::REF: return object_type(n, depth + 1);
    default: return nullptr;
  }
}

IrType* object_type(const IrNode* n, int depth) {
  if (!n || depth > 256) return nullptr;
  switch (n->nodeClass) {
    case nk::DATUM: return value_type_depth(n, depth);
    // The member alone decides the type; the operand that leads to the record is not checked.
    case nk::REF: {
      const IrNode* m = n->operandCount > 1 ? n->child[1] : nullptr;
      if (!m || m->nodeClass != nk::DATUM || !m->datum || m->datum->datumKind != dk::IDENTIFIER) return nullptr;
      IrSymbol* member = m->datum->symbol;
      return member && member->symbolKind == sk::MEMBER ? member_value_type(member) : nullptr;
    }
    case nk::DEREFERENCE: {
      if (n->operandCount < 1 || !n->child[0]) return nullptr;
      IrType* target = pointee(n->child[0], depth + 1);
      // Arrays are peeled down to their element, since a dereference yields a scalar or record and
      // not a whole array: with a pointer to an int[4][3] the loop runs twice and gives int. It
      // stops at a type that does not resolve and returns that type unstripped, so qualifiers on
      // the element survive.
      for (int i = 0; target && i < kMaxTypeDepth; ++i) {
        const IrType* s = strip_type(target);
        if (!s || s->typeKind != tk::ARRAY) break;
        target = s->array_element();
      }
      return target;
    }
    default: return nullptr;
  }
}

}  // namespace

IrType* value_type(const IrNode* n) { return value_type_depth(n, 0); }

Scalar value_scalar(const IrNode* n) {
  // A float constant has no type record for value_type to return, so its class is given here
  // directly.
  if (n && n->nodeClass == nk::DATUM && n->datum && n->datum->datumKind == dk::FLOAT) return {Scalar::Float, 32, true};
  return scalar_of(value_type(n));
}

namespace {

// Compares by structure, so two separately built records for the same type are equal. Qualifiers
// count: const int and int differ, as the first starts with an AUX_TYPE. Running past the depth
// limit answers false, which can only lose a match and never make a wrong one.
bool types_equal_depth(const IrType* a, const IrType* b, int depth) {
  if (a == b) return true;
  if (!a || !b || depth > kMaxTypeDepth) return false;
  if (a->typeKind != b->typeKind) return false;
  auto words = [&](int from, int to) {
    for (int i = from; i < to; ++i)
      if (a->word[i] != b->word[i]) return false;
    return true;
  };
  switch (a->typeKind) {
    case tk::AUX_TYPE: return words(0, 2) && types_equal_depth(a->aux_qualified(), b->aux_qualified(), depth + 1);
    case tk::INTEGER: return words(0, 2);
    case tk::FLOAT_POINT: return words(0, 5);
    case tk::FIXED_POINT: return words(0, 4);
    case tk::POINTER: return types_equal_depth(a->pointer_target(), b->pointer_target(), depth + 1);
    case tk::ARRAY:
      return words(0, 3) && a->tree == b->tree && types_equal_depth(a->array_element(), b->array_element(), depth + 1);
    case tk::BIT_VECTOR: return words(0, 1) && types_equal_depth(a->bitvector_base(), b->bitvector_base(), depth + 1);
    case tk::FUNCTION: return words(2, 3) && types_equal_depth(a->function_result(), b->function_result(), depth + 1);
    // Compared by symbol and not followed, so a type that refers to itself ends here.
    case tk::FORWARD_REF: return a->symbol == b->symbol;
    case tk::VVOID:
    case tk::BOOLEAN:
    case tk::CHARACTER: return true;
    // RECORD lands here too: two record types are equal only when they are the same object, which
    // the first line has already accepted.
    default: return false;
  }
}

}  // namespace

bool types_equal(const IrType* a, const IrType* b) { return types_equal_depth(a, b, 0); }

// Operand order matters: a + b and b + a are not equal. Two null trees are equal, which lets the
// empty slots of a LINK match.
bool trees_equal(const IrNode* a, const IrNode* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->nodeClass != b->nodeClass || a->operandCount != b->operandCount) return false;
  if (a->nodeClass == nk::DATUM) {
    const IrDatum* x = a->datum;
    const IrDatum* y = b->datum;
    if (!x || !y || x->datumKind != y->datumKind) return false;
    switch (x->datumKind) {
      case dk::IDENTIFIER: return x->symbol && x->symbol == y->symbol;
      case dk::INTEGER: return x->intValue == y->intValue;
      case dk::FLOAT: return x->floatValue == y->floatValue;
      default: return false;  // every string is its own object
    }
  }
  // Without the type check, conversions of the same x to two different types would count as one
  // value.
  if (a->nodeClass == nk::CONVERT || a->nodeClass == nk::SIZEOF) {
    if (!types_equal(a->type, b->type)) return false;
  }
  // A LINK's two slots are walked whatever its operandCount says; tree_hash, tree_size and facts
  // do the same, and the hash must keep in step with this function.
  int slots = a->nodeClass == nk::LINK ? 2 : a->operandCount;
  for (int i = 0; i < slots && i < 3; ++i)
    if (!trees_equal(a->child[i], b->child[i])) return false;
  return true;
}

// Trees that trees_equal accepts must hash alike, so a field may be mixed in here only if that
// function compares it too. The reverse does not hold, and a match still needs trees_equal.
// Symbols are hashed by address, so values differ from run to run and must not decide the order of
// any output.
size_t tree_hash(const IrNode* n) {
  if (!n) return 0x9e37;
  size_t h = size_t(n->nodeClass) * 0x100000001b3ull + size_t(n->operandCount);
  if (n->nodeClass == nk::DATUM && n->datum) {
    const IrDatum* d = n->datum;
    h = h * 31 + size_t(d->datumKind);
    if (d->datumKind == dk::IDENTIFIER) h = h * 31 + std::hash<const void*>()(d->symbol);
    if (d->datumKind == dk::INTEGER) h = h * 31 + size_t(uint32_t(d->intValue));
    if (d->datumKind == dk::FLOAT) h = h * 31 + d->floatValue.w[0] * 7 + d->floatValue.w[1];
    return h;
  }
  if (n->nodeClass == nk::CONVERT && n->type) {
    // Coarser than types_equal on purpose of the rule above: equal types have equal scalar
    // classes, while conversions to two different pointer types collide and are told apart by
    // trees_equal.
    Scalar s = scalar_of(n->type);
    h = h * 31 + size_t(s.kind) * 64 + size_t(s.width) * 2 + s.isSigned;
  }
  int slots = n->nodeClass == nk::LINK ? 2 : n->operandCount;
  for (int i = 0; i < slots && i < 3; ++i) h = h * 1099511628211ull + tree_hash(n->child[i]);
  return h;
}

// Each child gets only the budget that is left, so the result never exceeds limit, and a result
// equal to limit means that many nodes or more. With limit 3, (a + b) + c counts the outer ADD,
// the inner ADD and a, then stops at 3 of its 5 nodes.
int tree_size(const IrNode* n, int limit) {
  if (!n || limit <= 0) return 0;
  int c = 1;
  int slots = n->nodeClass == nk::LINK ? 2 : n->operandCount;
  for (int i = 0; i < slots && i < 3 && c < limit; ++i) c += tree_size(n->child[i], limit - c);
  return c;
}

// --- properties

bool is_special_variable(const IrSymbol* s) {
  if (!s || s->symbolKind != sk::VARIABLE) return false;
  if (s->flags & kSpecialVariableFlags) return true;
  uint32_t quals = 0;
  const IrType* t = s->type;
  // Qualifiers may sit on the array or on its elements, so they are collected at every array
  // level. A pointer's target is not entered: a volatile pointer is special, a plain pointer to
  // volatile data is not, and is_special_access judges that data at the dereference.
  for (int i = 0; i < kMaxTypeDepth; ++i) {
    const IrType* base = strip_type(t, &quals);
    if (!base || base->typeKind != tk::ARRAY) break;
    t = base->array_element();
  }
  return (quals & kSpecialQualifiers) != 0;
}

namespace {

bool special_type(const IrType* t) {
  uint32_t quals = 0;
  for (int i = 0; t && i < kMaxTypeDepth; ++i) {
    const IrType* base = strip_type(t, &quals);
    if (!base || base->typeKind != tk::ARRAY) break;
    t = base->array_element();
  }
  return (quals & kSpecialQualifiers) != 0;
}

}  // namespace

// Where the object cannot be determined the answer is true, which keeps the access in place; a
// wrong false would let a volatile or I/O access be merged or dropped.
bool is_special_access(const IrNode* n) {
  if (!n) return false;
  switch (n->nodeClass) {
    case nk::DATUM: return is_special_variable(datum_variable(n));
    case nk::DEREFERENCE: {
      if (n->operandCount < 1 || !n->child[0]) return true;
      const IrNode* p = n->child[0];
      // With a named object at the root, that object decides: *(&v + 2) is special exactly when v
      // is.
      if (const IrNode* a = address_root(p)) return a->operandCount < 1 || is_special_access(a->child[0]);
      const IrType* pt = strip_type(value_type(p));
      if (!pt || pt->typeKind != tk::POINTER) return true;  // cannot tell: leave it alone
      return special_type(pt->pointer_target());
    }
    case nk::REF: {
      if (n->operandCount < 2) return true;
      const IrNode* m = n->child[1];
      IrSymbol* member = m && m->datum ? m->datum->symbol : nullptr;
      // A member can be special inside an ordinary record, and an ordinary member can lie in a
      // special one, so the member is tested here and the object holding it below.
      if (!member || special_type(member->type)) return true;
      const IrNode* base = n->child[0];
      if (const IrNode* a = address_root(base)) return a->operandCount < 1 || is_special_access(a->child[0]);
      const IrType* bt = strip_type(value_type(base));
      if (bt && bt->typeKind == tk::POINTER) return special_type(bt->pointer_target());
      return true;
    }
    case nk::SLICE: {
      if (n->operandCount < 1 || !n->child[0]) return true;
      const IrNode* a = n->child[0];
      if (const IrNode* r = address_root(a)) return r->operandCount < 1 || is_special_access(r->child[0]);
      const IrType* at = strip_type(value_type(a));
      if (at && at->typeKind == tk::POINTER) return special_type(at->pointer_target());
      return true;
    }
    default: return false;
  }
}

namespace {

// The range test depends on the order of the nk constants: a class added between DECLARATION and
// PASSTHRU counts as understood unless it is excluded here.
bool known_class(int32_t c) {
  return c >= nk::DECLARATION && c <= nk::PASSTHRU && c != nk::LIST && c != nk::MOD && c != nk::SIZEOF;
}

// Flags are only ever set, so out gathers the whole tree, and a node that cannot be followed sets
// unknown on top of what was found. DeadStores::dead keeps a store whose source has call, special
// or unknown set; memory and string do not hold it back.
void facts(const IrNode* n, TreeFacts& out, int depth) {
  if (!n) return;
  if (depth > 4096 || !known_class(n->nodeClass)) {
    out.unknown = true;
    return;
  }
  switch (n->nodeClass) {
    case nk::FCALL: out.call = true; break;
    case nk::DEREFERENCE:
    case nk::REF:
    case nk::SLICE:
      out.memory = true;
      if (is_special_access(n)) out.special = true;
      break;
    case nk::DATUM:
      if (!n->datum) {
        out.unknown = true;
        return;
      }
      if (string_datum_width(n->datum->datumKind)) out.string = true;
      // This also fires below an ADDRESS, where the variable is not read: taking the address of a
      // volatile variable marks the tree special, which errs on the cautious side.
      if (is_special_access(n)) out.special = true;
      return;
    case nk::CONVERT:
      if (!n->type) out.unknown = true;
      break;
    default: break;
  }
  int slots = n->nodeClass == nk::LINK ? 2 : n->operandCount;
  if (slots < 0 || slots > 3) {
    out.unknown = true;
    return;
  }
  for (int i = 0; i < slots; ++i) {
    if (!n->child[i]) {
      // A LINK may have an empty slot; in any other node a null operand means the tree is not
      // understood.
      if (n->nodeClass != nk::LINK) out.unknown = true;
      continue;
    }
    facts(n->child[i], out, depth + 1);
  }
}

}  // namespace

TreeFacts tree_facts(const IrNode* n) {
  TreeFacts f;
  facts(n, f, 0);
  return f;
}

// --- text

namespace {

// Signed and unsigned relations share their text, so the trace does not tell LT from ULT.
const char* op_text(int32_t c) {
  switch (c) {
    case nk::ADD: return "+";
    case nk::SUB: return "-";
    case nk::MUL: return "*";
    case nk::DIV: return "/";
    case nk::REM: return "%";
    case nk::AND: return "&";
    case nk::OR: return "|";
    case nk::XOR: return "^";
    case nk::SHL: return "<<";
    case nk::SHR: return ">>";
    case nk::EQ: return "==";
    case nk::NEQ: return "!=";
    case nk::LEQ:
    case nk::ULEQ: return "<=";
    case nk::LT:
    case nk::ULT: return "<";
    case nk::GEQ:
    case nk::UGEQ: return ">=";
    case nk::GT:
    case nk::UGT: return ">";
    default: return nullptr;
  }
}

// Meant for reading only, not for comparing trees: conversions do not show their type, calls do
// not show their arguments, and anything nested more than 12 levels down becomes "...".
std::string text(const IrNode* n, int depth) {
  if (!n) return "?";
  if (depth > 12) return "...";
  auto sub = [&](int i) { return i < n->operandCount ? text(n->child[i], depth + 1) : std::string("?"); };
  switch (n->nodeClass) {
    case nk::DATUM: {
      const IrDatum* d = n->datum;
      if (!d) return "?";
      if (d->datumKind == dk::IDENTIFIER) return d->symbol && d->symbol->name ? d->symbol->name : "?";
      if (d->datumKind == dk::INTEGER) return std::to_string(d->intValue);
      if (d->datumKind == dk::FLOAT) {
        char b[32];
        return float_to_text(&d->floatValue, b);
      }
      return "\"...\"";
    }
    case nk::CONVERT: {
      const IrNode* c = n->operandCount > 0 ? n->child[0] : nullptr;
      // A constant under its CONVERT prints bare, as 5 and not (5).
      if (c && c->nodeClass == nk::DATUM && c->datum && c->datum->datumKind == dk::INTEGER) return sub(0);
      return "(" + sub(0) + ")";
    }
    case nk::NEGATE: return "-" + sub(0);
    case nk::COMP: return "~" + sub(0);
    case nk::BOOL_NOT: return "!" + sub(0);
    case nk::DEREFERENCE: return "*" + sub(0);
    case nk::ADDRESS: return "&" + sub(0);
    case nk::REF: return sub(0) + "->" + sub(1);
    case nk::FCALL: return sub(0) + "()";
    default:
      if (const char* op = op_text(n->nodeClass)) return "(" + sub(0) + " " + op + " " + sub(1) + ")";
      return "?";
  }
}

}  // namespace

std::string tree_text(const IrNode* n) {
  std::string t = text(n, 0);
  if (t.size() > 2 && t.front() == '(' && t.back() == ')') {
    // Drop one pair of outer parentheses when they enclose the whole text.
    int depth = 0;
    bool whole = true;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '(') ++depth;
      // Depth back at 0 before the last character means the first parenthesis closes early: (f)()
      // reaches 0 at its third character and is kept whole, while (a + b) reaches it only at the
      // end and becomes a + b.
      if (t[i] == ')' && --depth == 0 && i + 1 < t.size()) whole = false;
    }
    if (whole) t = t.substr(1, t.size() - 2);
  }
  return t;
}

// value_type_depth gives each class listed here the type of its first operand. Relations and
// BOOL_NOT are left out and so have no value type; listing one would give a comparison the type of
// what it compares.
bool operator_class(int32_t c) {
  switch (c) {
    case nk::ADD:
    case nk::SUB:
    case nk::MUL:
    case nk::DIV:
    case nk::REM:
    case nk::AND:
    case nk::OR:
    case nk::XOR:
    case nk::SHL:
    case nk::SHR:
    case nk::NEGATE:
    case nk::COMP: return true;
    default: return false;
  }
}

}  // namespace velmora::opt
