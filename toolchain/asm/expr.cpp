// Building and folding expression trees.
//
// Layer: core (README.md).
#include "expr.h"

#include <climits>

#include "asm_context.h"
#include "messages.h"
#include "symbols.h"
#include "values.h"

namespace {

// Builds reference-counted expression trees and folds them to numbers as far as the current phase
// allows. eval_expr chooses a rule by operator and returns another node when something folded, or
// the same node when nothing could, so callers compare pointers to see a change. Folding also
// replaces child pointers inside existing nodes, and everyone who shares those nodes sees it. A
// label outside settled absolute segments stays a name, but the difference of two places in one
// segment can fold. At the end of assembly undefined names become external, and statement sizes
// and segment offsets can be resolved.
constexpr int kMaxEvalDepth = 200;

// Counts nested eval_expr calls; the destructor lowers the count on every return path. Past 200
// levels eval_expr hands the node back unfolded, which bounds the recursion.
struct DepthGuard {
  AsmContext& cx;
  explicit DepthGuard(AsmContext& c) : cx(c) { ++cx.eval_depth; }
  ~DepthGuard() { --cx.eval_depth; }
  bool too_deep() const { return cx.eval_depth > kMaxEvalDepth; }
};

// The node has no holder yet: the caller must give it to an ExprRef or to set_child, which take
// the reference.
AsmExpr* new_node(int32_t op) {
  AsmExpr* e = new AsmExpr;
  e->op = op;
  return e;
}

// Replaces a child pointer by its folded form, moving the reference.
void fold_child(AsmContext& cx, AsmExpr*& child) {
  if (!child) return;
  ExprRef r = eval_expr(cx, ExprRef(child));
  if (r.get() != child) {
    // r drops its own reference when this function returns, so the slot needs one for itself
    // before the old child is let go.
    ExprRef::retain(r.get());
    ExprRef::release(child);
    child = r.get();
  }
}

void set_child(AsmExpr*& child, AsmExpr* node) {
  // Retaining first keeps node alive when it is already this child or is held only by the old
  // child's tree.
  ExprRef::retain(node);
  ExprRef::release(child);
  child = node;
}

bool is_float_node(const AsmExpr* e) { return e && e->op == OP_FLOAT; }

// Structures and unions carry a Segment as segments do, so labels placed in them have offsets too.
// Null tells callers that there is no such place.
Segment* segment_of(SymbolEntry* s) {
  if (!s) return nullptr;
  if (s->kind == SYM_SEGMENT || s->kind == SYM_STRUCT || s->kind == SYM_UNION) return s->seg.get();
  return nullptr;
}

// Settles a name that is still symbolic at the end of assembly. An undefined local label is an
// error, while any other undefined name is turned into an external label with a warning.
void external_rule(AsmContext& cx, AsmExpr* e) {
  SymbolEntry* s = e->symbol;
  if (!s) return;
  if (s->kind == SYM_UNDEFINED) {
    if (is_local_label_name(cx, s->name)) {
      phase_error(cx, 5, "Label \"" + s->name + "\" not defined, and cannot be treated as XREF.");
      return;
    }
    define_label_entry(cx, s, SCOPE_EXTERNAL);
    phase_warning(cx, 5, "Label \"" + s->name + "\" not defined, treated as XREF.");
  }
  if (s->kind == SYM_LABEL && s->scope == SCOPE_EXTERNAL) s->defined = 1;
  // aux holds the space that check_label_space stored when the label could not be judged yet; the
  // check is made now.
  if (e->aux) check_label_space(cx, e, static_cast<SymbolEntry*>(e->aux), true);
}

// Gives the start of the current statement. At the end that is the location recorded in the
// statement; before that, the segment's location includes the statement's bytes, so they are taken
// off: location 0x105 with 2 bytes gives 0x103.
uint32_t pc_location(AsmContext& cx) {
  if (cx.phase == AsmPhase::EndOfAssembly && cx.current_statement) return cx.current_statement->location;
  if (!cx.current_segment) return 0;
  Segment& s = *cx.current_segment->seg;
  return s.location - s.statement_bytes;
}

// A term of a segment difference: its offset when it is relative to s0.
// Returns false when the term does not qualify; *known false when it
// qualifies but its offset cannot be computed yet.
bool segment_term(AsmContext& cx, AsmExpr* e, SymbolEntry*& s0, int32_t* offset, bool* known) {
  if (!e) return false;
  auto take_segment = [&](SymbolEntry* seg) {
    if (!seg) return false;
    // The first term fixes s0 and the second must match it, because only within one segment is the
    // difference independent of where the segment is placed. eval_expr therefore passes the same
    // s0 for both terms.
    if (!s0) s0 = seg;
    return s0 == seg;
  };
  switch (e->op) {
    case OP_SYMBOL:
    case OP_SYMBOL1:
    case OP_SYMBOL2: {
      SymbolEntry* s = e->symbol;
      if (!s || s->kind != SYM_LABEL || s->scope == SCOPE_EXTERNAL || !s->defined) return false;
      Segment* seg = segment_of(s->place);
      if (!seg || seg->uncertain) return false;
      if (!take_segment(s->place)) return false;
      *offset = int32_t(s->offset);
      return true;
    }
    case OP_PC:
      if (!take_segment(cx.current_segment)) return false;
      *offset = int32_t(pc_location(cx));
      return true;
    case OP_EQU_PC: {
      if (!take_segment(e->segment)) return false;
      // In this kind of node aux is the statement, not a label space. While it is null the term
      // still qualifies, so the difference is kept whole for a later fold.
      auto* st = static_cast<StatementRecord*>(e->aux);
      if (!st) {
        *known = false;
        *offset = 0;
        return true;
      }
      *offset = int32_t(st->location);
      return true;
    }
    case OP_ADD:
    case OP_SUB: {
      int32_t a = 0;
      // The place may be on either side of an addition but only on the left of a subtraction. With
      // a label at offset 10, label+3 and 3+label both give 13, and label-3 gives 7.
      bool left_term = segment_term(cx, e->left, s0, &a, known);
      AsmExpr* other = left_term ? e->right : e->left;
      if (!left_term) {
        if (e->op == OP_SUB) return false;  // absolute - term is not relative
        if (!segment_term(cx, e->right, s0, &a, known)) return false;
      }
      // The other side must be a plain number, since a second relocatable part would make the sum
      // more than an offset into s0.
      if (!is_absolute(cx, other)) return false;
      ExprRef folded = eval_expr(cx, ExprRef(other));
      if (!is_const(folded.get())) {
        *known = false;
        *offset = 0;
        return true;
      }
      int32_t v = folded->value;
      *offset = e->op == OP_ADD ? int32_t(uint32_t(a) + uint32_t(v)) : int32_t(uint32_t(a) - uint32_t(v));
      return true;
    }
    default: return false;
  }
}

ExprRef float_zero() { return make_float(kFloatZero); }

// A label that eval_expr leaves as it is while the source is read: not an
// equate, and not a defined label of an absolute segment whose offsets are
// settled.
bool label_stays(const AsmContext& cx, const AsmExpr* x) {
  if (!is_symbol_ref(x) || !x->symbol || cx.phase == AsmPhase::EndOfAssembly) return false;
  const SymbolEntry* s = x->symbol;
  if (s->kind != SYM_LABEL) return false;
  if (s->defined && s->scope != SCOPE_EXTERNAL) {
    const Segment* seg = segment_of(s->place);
    if (seg && seg->absolute && !seg->uncertain) return false;
  }
  return true;
}

ExprRef fold_arithmetic(AsmContext& cx, const ExprRef& node) {
  AsmExpr* e = node.get();
  // A label beside a number (an operand's low byte, its high byte): nothing
  // folds, and folding the two would give them back unchanged.
  if (is_const(e->right) && label_stays(cx, e->left)) return node;
  // Both children are folded before a and b are read, as fold_child may replace the nodes they
  // would point to.
  fold_child(cx, e->left);
  fold_child(cx, e->right);
  AsmExpr* a = e->left;
  AsmExpr* b = e->right;
  if (is_const(a) && is_const(b)) {
    int32_t x = a->value, y = b->value;
    int32_t r = 0;
    switch (e->op) {
      case OP_ADD:
        r = int32_t(uint32_t(x) + uint32_t(y));
        // The wrapped sum is still returned after the message: 2147483647 + 1 reports the overflow
        // and gives -2147483648.
        if ((x > 0 && y > 0 && r < 0) || (x < 0 && y < 0 && r > 0)) asm_error(cx, 20, "Constant overflow");
        break;
      case OP_SUB: r = int32_t(uint32_t(x) - uint32_t(y)); break;
      case OP_MUL: {
        // The product is formed in 64 bits and compared with its low 32 bits. 65536 * 65536 leaves
        // 0 there, which differs from the product, so it is reported and 0 is returned.
        int64_t p = int64_t(x) * int64_t(y);
        r = int32_t(uint32_t(uint64_t(p)));
        if (p != int64_t(r)) asm_error(cx, 20, "Constant overflow");
        break;
      }
      case OP_DIV:
      case OP_MOD:
        if (y == 0) {
          phase_error(cx, 21, "Division by Zero");
          r = 0;
        } else if (x == INT32_MIN && y == -1) {
          // INT32_MIN / -1 does not fit in 32 bits and is undefined in C++, so the wrapped
          // quotient and a remainder of 0 are given directly.
          r = e->op == OP_DIV ? INT32_MIN : 0;
        } else {
          r = e->op == OP_DIV ? x / y : x % y;
        }
        break;
      // Only the low five bits of a shift count are used, so a count of 33 shifts by 1. x is
      // signed here, so -8 shifted right by 1 gives -4.
      case OP_SHR: r = x >> (y & 31); break;
      case OP_SHL: r = int32_t(uint32_t(x) << (y & 31)); break;
      case OP_AND: r = x & y; break;
      case OP_OR: r = x | y; break;
      case OP_XOR: r = x ^ y; break;
    }
    return make_const(r);
  }
  if (is_float_node(a) || is_float_node(b)) {
    // An integer beside a float is converted and stored back in the node. If the other side is
    // still a name, no conversion applies and the expression is an error with the value 0.0.
    if (is_const(a)) {
      set_child(e->left, make_float_from_int(a->value).get());
      a = e->left;
    }
    if (is_const(b)) {
      set_child(e->right, make_float_from_int(b->value).get());
      b = e->right;
    }
    if (!is_float_node(a) || !is_float_node(b)) {
      phase_error(cx, 13, "Illegal floating point expression");
      return float_zero();
    }
    SoftFloat r;
    switch (e->op) {
      case OP_ADD: float_add(&a->fvalue, &b->fvalue, &r); break;
      case OP_SUB: float_subtract(&a->fvalue, &b->fvalue, &r); break;
      case OP_MUL: float_multiply(&a->fvalue, &b->fvalue, &r); break;
      case OP_DIV:
        if (float_is_zero(b->fvalue)) {
          phase_error(cx, 21, "Floating point division by zero");
          return float_zero();
        }
        float_divide(&a->fvalue, &b->fvalue, &r);
        break;
      default: phase_error(cx, 13, "Illegal floating point expression"); return float_zero();
    }
    return make_float(r);
  }
  return node;
}

int32_t single_ieee_of(const SoftFloat& f) {
  uint32_t bits;
  float_to_single_bits(&f, &bits);
  return int32_t(float_word_to_ieee(bits));
}

// The masks also remove the sign bits that the right shift brings in. For 0x81234567, OP_HIGH
// gives 0x45, OP_LOW 0x67, OP_HIGH16 0x8123, OP_LOW16 0x4567 and OP_TOP 0x23.
int32_t bit_field(int op, int32_t v) {
  switch (op) {
    case OP_HIGH: return (v >> 8) & 0xff;
    case OP_LOW: return v & 0xff;
    case OP_HIGH16: return (v >> 16) & 0xffff;
    case OP_LOW16: return v & 0xffff;
    case OP_TOP: return (v >> 16) & 0xff;
  }
  return 0;
}

}  // namespace

ExprRef make_const(int32_t value) {
  AsmExpr* e = new_node(OP_CONST);
  e->value = value;
  return ExprRef(e);
}

ExprRef make_float(const SoftFloat& value) {
  AsmExpr* e = new_node(OP_FLOAT);
  e->fvalue = value;
  return ExprRef(e);
}

ExprRef make_float_from_int(int32_t value) {
  SoftFloat f;
  float_from_int(value, &f);
  return make_float(f);
}

ExprRef make_word(int32_t op, int32_t value) {
  AsmExpr* e = new_node(op);
  e->value = value;
  return ExprRef(e);
}

ExprRef make_symbol_ref(AsmContext&, SymbolEntry* symbol, int32_t op) {
  // An expression equate is replaced by its own tree, not by a copy, so its uses share the nodes
  // and whatever folding does to them.
  if (symbol && symbol->kind == SYM_EXPR_EQU && symbol->expr) return symbol->expr;
  AsmExpr* e = new_node(op);
  e->symbol = symbol;
  return ExprRef(e);
}

// A node has two children, so the branches go into an OP_THEN_ELSE node on the right. eval_expr
// folds the three parts but does not choose a branch.
ExprRef make_conditional(const ExprRef& cond, const ExprRef& then_value, const ExprRef& else_value) {
  AsmExpr* pair = new_node(OP_THEN_ELSE);
  set_child(pair->left, then_value.get());
  set_child(pair->right, else_value.get());
  AsmExpr* e = new_node(OP_COND);
  set_child(e->left, cond.get());
  set_child(e->right, pair);
  return ExprRef(e);
}

ExprRef make_expr(AsmContext& cx, int32_t op, const ExprRef& a, const ExprRef& b) {
  switch (op) {
    case OP_PAREN: return a;
    case OP_INT_TO_FLOAT: return make_float_from_int(a ? a->value : 0);
    case OP_TO_SINGLE: {
      // The conversion is done now if the operand folds to a number; otherwise control leaves the
      // switch and an ordinary node is built.
      ExprRef f = eval_expr(cx, a);
      if (is_const(f.get())) f = make_float_from_int(f->value);
      if (is_float_node(f.get())) return make_const(single_ieee_of(f->fvalue));
      break;
    }
    case OP_EQU_PC: {
      AsmExpr* e = new_node(OP_EQU_PC);
      // The segment is recorded now because another may be current when the node is folded. aux is
      // left unset, and segment_term takes the location as unknown until it is filled.
      e->segment = cx.current_segment;
      return ExprRef(e);
    }
    case OP_RESERVED:
    case OP_DGREG:
    case OP_DGBIT: asm_error(cx, 40, "Internal Error -- Unexpected expression class."); return make_word(OP_ERROR, 0);
  }
  AsmExpr* e = new_node(op);
  ExprRef result(e);
  // OP_TOP folds its operand at once; the other operators that reach this point keep theirs as
  // given until eval_expr is called.
  if (op == OP_TOP) {
    ExprRef f = eval_expr(cx, a);
    set_child(e->left, f.get());
  } else {
    set_child(e->left, a.get());
  }
  set_child(e->right, b.get());
  return result;
}

// Exponents have no node of their own, so both operands must be constant at this point; otherwise
// an error is reported and 1 is returned.
ExprRef fold_exponent(AsmContext& cx, const ExprRef& base, const ExprRef& exponent) {
  ExprRef b = eval_expr(cx, base);
  ExprRef n = eval_expr(cx, exponent);
  if (!is_const(b.get()) || !is_const(n.get())) {
    asm_error(cx, 7, "Expecting constant expression for exponent operator");
    return make_const(1);
  }
  int32_t x = b->value, k = n->value;
  uint32_t p = 1;
  // The magnitude is taken in unsigned arithmetic, so even the most negative exponent has one.
  uint32_t count = k < 0 ? 0u - uint32_t(k) : uint32_t(k);
  for (uint32_t i = 0; i < count; ++i) {
    p *= uint32_t(x);
    if (p == 0) break;  // stays 0; spares long loops for large exponents
  }
  if (k >= 0) return make_const(int32_t(p));
  int32_t ip = int32_t(p);
  // A negative exponent gives the integer reciprocal: 2 to the -1 is 1 / 2, so 0, and -1 to the -3
  // is -1. Testing for 0 first avoids a division by zero.
  if (ip == 0) return make_const(0);
  if (ip == -1) return make_const(-1);
  return make_const(1 / ip);
}

ExprRef eval_expr(AsmContext& cx, const ExprRef& node) {
  AsmExpr* e = node.get();
  if (!e || e->op == OP_CONST) return node;
  DepthGuard guard(cx);
  if (guard.too_deep()) return node;
  switch (e->op) {
    case OP_SYMBOL:
    case OP_SYMBOL1:
    case OP_SYMBOL2: {
      SymbolEntry* s = e->symbol;
      if (!s) return node;
      if ((s->kind == SYM_EXPR_EQU || s->kind == SYM_RETIRED_EQU) && s->expr) {
        // An equate chain that leads back to this equate stays unfolded.
        if (s->expr.get() == e || s->folding) return node;
        // With a = b+1 and b = a+1, folding a reaches b and then a again; the flag makes that
        // inner a stay a name instead of recursing.
        s->folding = true;
        eval_in_place(cx, s->expr);
        s->folding = false;
        return s->expr;
      }
      if (s->kind == SYM_LABEL && s->defined && s->scope != SCOPE_EXTERNAL) {
        Segment* seg = segment_of(s->place);
        if (seg && seg->absolute && !seg->uncertain) return make_const(int32_t(s->offset));
      }
      // This waits for the end because a later source line may still define the name.
      if (cx.phase == AsmPhase::EndOfAssembly) external_rule(cx, e);
      return node;
    }
    case OP_SUB: {
      SymbolEntry* s0 = nullptr;
      int32_t a = 0, b = 0;
      bool ka = true, kb = true;
      // Places are tried before ordinary arithmetic, since relocatable labels do not fold on their
      // own. Labels at 0x120 and 0x100 of one segment give 0x20; if an offset is not known yet,
      // the node is kept.
      if (segment_term(cx, e->left, s0, &a, &ka) && segment_term(cx, e->right, s0, &b, &kb)) {
        if (ka && kb) return make_const(int32_t(uint32_t(a) - uint32_t(b)));
        return node;
      }
      return fold_arithmetic(cx, node);
    }
    case OP_ADD:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
    case OP_SHR:
    case OP_SHL:
    case OP_AND:
    case OP_OR:
    case OP_XOR: return fold_arithmetic(cx, node);
    case OP_NEG:
    case OP_NOT:
    case OP_LNOT: {
      fold_child(cx, e->left);
      AsmExpr* a = e->left;
      if (is_const(a)) {
        int32_t v = a->value;
        if (e->op == OP_NEG) return make_const(int32_t(0u - uint32_t(v)));
        if (e->op == OP_NOT) return make_const(~v);
        return make_const(v == 0 ? 1 : 0);
      }
      if (is_float_node(a)) {
        if (e->op == OP_NEG) {
          SoftFloat r;
          float_negate(&a->fvalue, &r);
          return make_float(r);
        }
        phase_error(cx, 13, "Complement cannot be used with floating point values");
      }
      return node;
    }
    case OP_SEG_OFFSET: {
      // Before the end of assembly the node is returned untouched. An external label has no offset
      // in this source, so asking for it is an error.
      if (cx.phase != AsmPhase::EndOfAssembly || !is_symbol_ref(e->left)) return node;
      SymbolEntry* s = e->left->symbol;
      if (s && s->kind == SYM_LABEL && s->scope == SCOPE_EXTERNAL) {
        phase_error(cx, 6, "Illegal use of XREF'd Label \"" + s->name + "\"");
        return node;
      }
      if (s && s->kind == SYM_LABEL && s->defined) return make_const(int32_t(s->offset));
      return node;
    }
    case OP_OFFSET:
      // This operator never becomes a number here, but its name must still go through the external
      // rule, which no other step would apply to it.
      if (cx.phase == AsmPhase::EndOfAssembly && is_symbol_ref(e->left)) external_rule(cx, e->left);
      return node;
    case OP_STMT_SIZE:
      // The size is taken from the statement being finished, and only when its segment is not
      // uncertain.
      if (cx.phase == AsmPhase::EndOfAssembly && cx.current_statement && cx.current_segment &&
          !cx.current_segment->seg->uncertain)
        return make_const(cx.current_statement->size);
      return node;
    case OP_HIGH:
    case OP_LOW:
    case OP_HIGH16:
    case OP_LOW16:
    case OP_TOP: {
      fold_child(cx, e->left);
      AsmExpr* a = e->left;
      if (is_const(a) && is_absolute(cx, a)) return make_const(bit_field(e->op, a->value));
      // A float gives parts of its IEEE single pattern: 1.0 is 0x3F800000, so OP_HIGH16 gives
      // 0x3F80 and OP_TOP gives 0x80.
      if (is_float_node(a)) return make_const(bit_field(e->op, single_ieee_of(a->fvalue)));
      return node;
    }
    case OP_MAP_PAIR:
      fold_child(cx, e->left);
      if (is_const(e->left)) return ExprRef(e->left);
      return node;
    case OP_MAP: {
      fold_child(cx, e->left);
      // A key not known yet keeps the map, to be looked up once it is known
      // (no key would match it now, and the lookup's 0 would stand for it).
      if (!is_const(e->left)) return node;
      bool failed = false;
      const AsmExpr* v = map_lookup(cx, e->left, e->right, &failed);
      if (!v) return make_const(0);
      // The value found may itself be an expression, so it is folded too. The cast is needed
      // because ExprRef holds a non-const node.
      return eval_expr(cx, ExprRef(const_cast<AsmExpr*>(v)));
    }
    case OP_EQ:
    case OP_NE:
    case OP_GT:
    case OP_GE:
    case OP_LT:
    case OP_LE:
    case OP_LAND:
    case OP_LOR: {
      fold_child(cx, e->left);
      fold_child(cx, e->right);
      AsmExpr* a = e->left;
      AsmExpr* b = e->right;
      int cmp;
      bool both_int = is_const(a) && is_const(b);
      bool with_float = (is_float_node(a) || is_float_node(b)) && (is_const(a) || is_float_node(a)) &&
                        (is_const(b) || is_float_node(b));
      // Both sides must be numbers, for the logical operators too: 0 && label stays unfolded
      // although its result is already certain.
      if (!both_int && !with_float) return node;
      if (both_int) {
        int32_t x = a->value, y = b->value;
        switch (e->op) {
          case OP_EQ: cmp = x == y; break;
          case OP_NE: cmp = x != y; break;
          case OP_GT: cmp = x > y; break;
          case OP_GE: cmp = x >= y; break;
          case OP_LT: cmp = x < y; break;
          case OP_LE: cmp = x <= y; break;
          case OP_LAND: cmp = x != 0 && y != 0; break;
          default: cmp = x != 0 || y != 0; break;
        }
        return make_const(cmp);
      }
      SoftFloat x, y;
      // With a float on one side the integer side is converted, so 1 == 1.0 holds. The result is
      // an integer 0 or 1 even for floats.
      if (is_const(a)) float_from_int(a->value, &x);
      else x = a->fvalue;
      if (is_const(b)) float_from_int(b->value, &y);
      else y = b->fvalue;
      int c = float_compare(&x, &y);
      switch (e->op) {
        case OP_EQ: cmp = c == 0; break;
        case OP_NE: cmp = c != 0; break;
        case OP_GT: cmp = c > 0; break;
        case OP_GE: cmp = c >= 0; break;
        case OP_LT: cmp = c < 0; break;
        case OP_LE: cmp = c <= 0; break;
        case OP_LAND: cmp = !float_is_zero(x) && !float_is_zero(y); break;
        default: cmp = !float_is_zero(x) || !float_is_zero(y); break;
      }
      return make_const(cmp);
    }
    case OP_COND:
    case OP_THEN_ELSE:
    case OP_CALL_OPT:
    case OP_LIST:
      // The node itself is kept, so the pointer returned is the same even when a child was
      // replaced.
      fold_child(cx, e->left);
      fold_child(cx, e->right);
      return node;
    default: return node;
  }
}

namespace {

// Copies the tree with all its children, so that folding children in the copy does not rewrite the
// source tree. The new children have no holder, so the parent's reference is added by hand.
AsmExpr* copy_nodes(const AsmExpr* e) {
  if (!e) return nullptr;
  AsmExpr* n = copy_node(*e);
  n->left = copy_nodes(e->left);
  n->right = copy_nodes(e->right);
  ExprRef::retain(n->left);
  ExprRef::retain(n->right);
  return n;
}

}  // namespace

ExprRef copy_expr(const AsmExpr* e) { return ExprRef(copy_nodes(e)); }

namespace {

// Whether eval_expr gives the tree back as it is, with nothing said and no
// node changed, told without folding: names that stay names (no equate, no
// label of a settled absolute segment), numbers, the location and the
// statement's size under the arithmetic operators, no operator with two
// numbers (those fold) and no difference whose first term is a place
// (those may fold too). While the source is read only: at the end a name
// may be made external. False says nothing: the fold decides.
bool stays_as_is(const AsmContext& cx, const AsmExpr* e, int depth = 0) {
  // The depth limit keeps this test cheap; a deeper tree merely takes the normal fold.
  if (!e || depth > 32) return false;
  switch (e->op) {
    case OP_CONST:
    case OP_PC:
    case OP_STMT_SIZE: return true;
    case OP_SYMBOL:
    case OP_SYMBOL1:
    case OP_SYMBOL2: {
      const SymbolEntry* s = e->symbol;
      // eval_expr returns a node without a symbol unchanged, so the answer here is true.
      if (!s) return true;
      if (s->kind == SYM_EXPR_EQU || s->kind == SYM_RETIRED_EQU) return false;
      if (s->kind == SYM_LABEL && s->defined && s->scope != SCOPE_EXTERNAL) {
        const Segment* seg = s->place ? segment_of(s->place) : nullptr;
        if (seg && seg->absolute && !seg->uncertain) return false;
      }
      return true;
    }
    case OP_SUB: {
      // The difference of two places is folded apart: its first term must
      // be no settled place (a number, or a name that is none).
      const AsmExpr* l = e->left;
      if (!l) return false;
      if (is_symbol_ref(l)) {
        const SymbolEntry* s = l->symbol;
        if (s && s->kind == SYM_LABEL && s->scope != SCOPE_EXTERNAL && s->defined && segment_of(s->place) &&
            !segment_of(s->place)->uncertain)
          return false;
      } else if (l->op != OP_CONST) {
        // A compound first term such as label+3 is refused as well, because segment_term accepts
        // it as a place.
        return false;
      }
      [[fallthrough]];
    }
    case OP_ADD:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
    case OP_SHR:
    case OP_SHL:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
      // A number on the right (a mask, a shift count) stays as it is: its
      // walk is not made.
      if (is_const(e->right) && depth < 32) return !is_const(e->left) && stays_as_is(cx, e->left, depth + 1);
      return !(is_const(e->left) && is_const(e->right)) && stays_as_is(cx, e->left, depth + 1) &&
             stays_as_is(cx, e->right, depth + 1);
    default: return false;
  }
}

}  // namespace

// At the end of assembly only constants pass, since names may still have to go through
// external_rule. A false answer just means that eval_in_place must fold and compare.
bool folds_to_itself(const AsmContext& cx, const AsmExpr* e) {
  // A constant folds to itself, and so does a label that stays a name.
  return is_const(e) || label_stays(cx, e) || (cx.phase != AsmPhase::EndOfAssembly && stays_as_is(cx, e));
}

void eval_in_place(AsmContext& cx, ExprRef& slot) {
  if (folds_to_itself(cx, slot.get())) return;
  ExprRef r = eval_expr(cx, slot);
  // r already holds the result when the slot lets go of its old tree, so a result taken from
  // inside that tree survives.
  if (r.get() != slot.get()) slot = std::move(r);
}

// With report false this is a quiet test that returns 0 for a wrong space or an undefined name.
// With report true it returns 1 in every case, having warned or stored the space for later where
// needed.
int check_label_space(AsmContext& cx, AsmExpr* e, SymbolEntry* space, bool report) {
  if (!is_symbol_ref(e) || !e->symbol) return 1;
  SymbolEntry* s = e->symbol;
  auto wrong_space = [&]() {
    if (!report) return 0;
    phase_warning(cx, 38, "Label resides in illegal space for instruction");
    return 1;
  };
  switch (s->kind) {
    case SYM_UNDEFINED:
      if (!report) return 0;
      // There is no place to compare yet, so the wanted space is left in the node for
      // external_rule to check.
      e->aux = space;
      return 1;
    case SYM_EXPR_EQU:
    case SYM_RETIRED_EQU: return 1;
    case SYM_LABEL:
      if (s->scope == SCOPE_EXTERNAL) {
        // An external label with no place recorded is accepted, as there is nothing to compare.
        if (s->place && s->place != space) return wrong_space();
        return 1;
      }
      if (s->defined) {
        Segment* seg = segment_of(s->place);
        if (seg && seg->space != space) return wrong_space();
        return 1;
      }
      // A public label may still be without a definition here, so its check is put off in the same
      // way.
      if (s->scope == SCOPE_PUBLIC && report) e->aux = space;
      return 1;
    default: return 1;
  }
}
