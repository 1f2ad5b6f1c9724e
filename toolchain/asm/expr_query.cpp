// Questions about expressions: integer value now, absoluteness, undefined
// references, constants required by directives, MAP look-up, item bits and
// the expression text of the ITEMS trace.
//
// Layer: core (README.md).
#include <cinttypes>
#include <climits>

#include "asm_context.h"
#include "expr.h"
#include "messages.h"
#include "symbols.h"

namespace {

// Closing an item sets the segment's uncertain flag, so PC values read before the end of assembly
// can draw this warning. Without a current segment it stays silent.
void warn_uncertain_pc(AsmContext& cx) {
  if (cx.current_segment && cx.current_segment->seg->uncertain)
    asm_warning(cx, 106, "Program counter uncertain at this point, using best estimate.");
}

}  // namespace

// Walks the tree without changing it and yields a number in every case: what cannot be known
// counts as 0. A caller that must tell a real 0 from an unknown has to ask is_absolute or
// refers_to_undefined as well. The walk can still report, through the PC warning and the MAP
// errors.
int32_t value_of(AsmContext& cx, const AsmExpr* e) {
  if (!e) return 0;
  // The depth lives in the context and is shared with is_absolute and expression_text. Equates
  // that refer to each other in a circle end here with 0 instead of exhausting the stack.
  if (cx.eval_depth > 200) return 0;
  struct G {
    AsmContext& c;
    G(AsmContext& x) : c(x) { ++c.eval_depth; }
    ~G() { --c.eval_depth; }
  } g(cx);
  auto v = [&](const AsmExpr* x) { return value_of(cx, x); };
  switch (e->op) {
    case OP_SYMBOL:
    case OP_SYMBOL1:
    case OP_SYMBOL2: {
      SymbolEntry* s = e->symbol;
      if (!s) return 0;
      // An equate stands for its expression, retired or not. The comparison stops an equate whose
      // expression is this very node; longer circles are left to the depth limit.
      if (s->kind == SYM_EXPR_EQU || s->kind == SYM_RETIRED_EQU) return s->expr.get() == e ? 0 : v(s->expr.get());
      return int32_t(s->offset);
    }
    case OP_CONST: return e->value;
    // Gives the first raw word of the floating value, not the number converted to an integer.
    case OP_FLOAT: return int32_t(e->fvalue.w[0]);
    // Adding as unsigned makes overflow wrap: 0x7fffffff + 1 gives INT32_MIN, where signed
    // addition would be undefined. OP_SUB, OP_MUL and OP_NEG go through unsigned for the same
    // reason.
    case OP_ADD: return int32_t(uint32_t(v(e->left)) + uint32_t(v(e->right)));
    case OP_SUB: return int32_t(uint32_t(v(e->left)) - uint32_t(v(e->right)));
    case OP_MUL: return int32_t(uint32_t(v(e->left)) * uint32_t(v(e->right)));
    case OP_DIV:
    case OP_MOD: {
      int32_t a = v(e->left), b = v(e->right);
      // Division by zero gives 0 without a message. The next line catches INT32_MIN / -1, whose
      // quotient does not fit in 32 bits and could trap.
      if (b == 0) return 0;
      if (a == INT32_MIN && b == -1) return e->op == OP_DIV ? INT32_MIN : 0;
      return e->op == OP_DIV ? a / b : a % b;
    }
    // Only the low five bits of the count are used, so a shift by 32 leaves the value as it is.
    // The right shift keeps the sign: -8 >> 1 is -4.
    case OP_SHR: return v(e->left) >> (v(e->right) & 31);
    case OP_SHL: return int32_t(uint32_t(v(e->left)) << (v(e->right) & 31));
    case OP_AND: return v(e->left) & v(e->right);
    case OP_OR: return v(e->left) | v(e->right);
    case OP_XOR: return v(e->left) ^ v(e->right);
    case OP_NEG: return int32_t(0u - uint32_t(v(e->left)));
    case OP_NOT: return ~v(e->left);
    case OP_LNOT: return v(e->left) == 0 ? 1 : 0;
    case OP_SEG_OFFSET:
    case OP_OFFSET:
      // A symbol directly below the operator gives its own offset, even when it is an equate,
      // whose expression OP_SYMBOL would follow. Undefined symbols and other operands take the
      // ordinary path.
      if (is_symbol_ref(e->left) && e->left->symbol) {
        SymbolEntry* s = e->left->symbol;
        if (s->kind == SYM_MACRO) return 0;
        if (s->kind != SYM_UNDEFINED) return int32_t(s->offset);
      }
      return v(e->left);
    case OP_STMT_SIZE:
      // Only at the end of assembly is the statement's real size used. Before that the answer is
      // 128 whatever the statement, so a PC-relative value worked out earlier is not final.
      if (cx.phase == AsmPhase::EndOfAssembly) return cx.current_statement ? cx.current_statement->size : 0;
      return 128;
    // For 0x123456 the parts are high 0x34, low 0x56, top 0x12, high16 0x0012 and low16 0x3456.
    // Masking after the shift removes the copied sign bits of a negative value.
    case OP_HIGH: return (v(e->left) >> 8) & 0xff;
    case OP_LOW: return v(e->left) & 0xff;
    case OP_HIGH16: return (v(e->left) >> 16) & 0xffff;
    case OP_LOW16: return v(e->left) & 0xffff;
    case OP_TOP: return (v(e->left) >> 16) & 0xff;
    case OP_PC:
      if (cx.phase == AsmPhase::EndOfAssembly)
        return cx.current_statement ? int32_t(cx.current_statement->location) : 0;
      warn_uncertain_pc(cx);
      if (!cx.current_segment) return 0;
      // Taking statement_bytes off keeps bytes already counted for the open statement from moving
      // its PC. Closing an item advances location and sets statement_bytes back to 0.
      return int32_t(cx.current_segment->seg->location - cx.current_segment->seg->statement_bytes);
    case OP_MAP_PAIR: return v(e->left);
    case OP_EQ: return v(e->left) == v(e->right);
    case OP_NE: return v(e->left) != v(e->right);
    case OP_GT: return v(e->left) > v(e->right);
    case OP_GE: return v(e->left) >= v(e->right);
    case OP_LT: return v(e->left) < v(e->right);
    case OP_LE: return v(e->left) <= v(e->right);
    case OP_COND: {
      // The right child holds both branches as a pair, left for true and right for false. Only the
      // chosen branch is evaluated, so the other one cannot raise a warning or an error.
      const AsmExpr* pair = e->right;
      if (!pair) return 0;
      return v(e->left) != 0 ? v(pair->left) : v(pair->right);
    }
    case OP_LAND: return v(e->left) != 0 && v(e->right) != 0;
    case OP_LOR: return v(e->left) != 0 || v(e->right) != 0;
    case OP_EQU_PC: {
      // The record is null until the equate is tied to its statement, and the value is 0 until
      // then.
      auto* st = static_cast<const StatementRecord*>(e->aux);
      if (!st) return 0;
      if (cx.phase == AsmPhase::EndOfAssembly) return int32_t(st->location);
      warn_uncertain_pc(cx);
      return int32_t(st->location - uint32_t(st->words[0]));
    }
    case OP_MAP: {
      bool failed = false;
      const AsmExpr* r = map_lookup(cx, e->left, e->right, &failed);
      if (!r) {
        // A null result means either that no pair matched or that the map was malformed. The
        // second case has been reported already, so only the first gets a message here.
        if (!failed) phase_error(cx, 7, "MAP operator failed.");
        return 0;
      }
      return v(r);
    }
    default: return 0;
  }
}

// Searches pairs joined by OP_OR from left to right, so the first of two equal keys wins. The
// caller must set *failed to false beforehand, since it is read between the two halves. The node
// returned is borrowed from the map and lives only as long as the map does.
const AsmExpr* map_lookup(AsmContext& cx, const AsmExpr* key, const AsmExpr* map, bool* failed) {
  if (!map) return nullptr;
  if (map->op == OP_MAP_PAIR) {
    // A pair whose key is not a constant simply never matches; it is not an error.
    if (is_const(map->left) && value_of(cx, key) == map->left->value) return map->right;
    return nullptr;
  }
  if (map->op == OP_OR) {
    const AsmExpr* r = map_lookup(cx, key, map->left, failed);
    if (r || *failed) return r;
    return map_lookup(cx, key, map->right, failed);
  }
  phase_error(cx, 7, "Illegal operator in MAP expression.");
  *failed = true;
  return nullptr;
}

// Tells whether the value is independent of where segments are placed. Operators not handled below
// answer 0, among them OP_PC on its own and OP_MAP, so 0 means "not known to be absolute".
int is_absolute(AsmContext& cx, const AsmExpr* e) {
  if (!e) return 0;
  if (cx.eval_depth > 200) return 0;
  struct G {
    AsmContext& c;
    G(AsmContext& x) : c(x) { ++c.eval_depth; }
    ~G() { --c.eval_depth; }
  } g(cx);
  switch (e->op) {
    case OP_CONST:
    case OP_FLOAT:
    case OP_STMT_SIZE: return 1;
    case OP_SYMBOL:
    case OP_SYMBOL1:
    case OP_SYMBOL2: {
      SymbolEntry* s = e->symbol;
      // Only a live equate is followed here; a retired one is not absolute, although value_of
      // still reads its expression.
      return s && s->kind == SYM_EXPR_EQU && s->expr && s->expr.get() != e && is_absolute(cx, s->expr.get());
    }
    case OP_NEG:
    case OP_NOT:
    case OP_HIGH:
    case OP_LOW:
    case OP_HIGH16:
    case OP_LOW16:
    case OP_LNOT:
    case OP_MAP_PAIR:
    case OP_TOP: return is_absolute(cx, e->left);
    default: break;
  }
  // The second range takes in OP_COND and OP_THEN_ELSE, so a conditional is absolute only when its
  // condition and both branches are.
  if ((e->op >= OP_ADD && e->op <= OP_XOR) || (e->op >= OP_EQ && e->op <= OP_THEN_ELSE)) {
    auto is_pc = [](const AsmExpr* x) { return x && x->op == OP_PC; };
    auto is_local_label = [&](const AsmExpr* x) {
      return x && x->op == OP_SYMBOL && x->symbol && x->symbol->kind == SYM_LABEL &&
             x->symbol->place == cx.current_segment;
    };
    // A label of the current segment moves together with PC, so their distance is fixed though
    // neither is absolute alone. PC must be a direct child: label - (PC + size), as the encoder
    // builds relative fields, does not qualify.
    if ((is_pc(e->left) && is_local_label(e->right)) || (is_pc(e->right) && is_local_label(e->left))) return 1;
    return is_absolute(cx, e->left) && is_absolute(cx, e->right);
  }
  return 0;
}

// Has no context to count depth in, so it keeps a counter per thread; past the limit it answers 0.
int refers_to_undefined(const AsmExpr* e) {
  static thread_local int depth = 0;
  if (!e || depth > 200) return 0;
  struct G {
    G() { ++depth; }
    ~G() { --depth; }
  } g;
  switch (e->op) {
    case OP_SYMBOL:
    case OP_SYMBOL1:
    case OP_SYMBOL2: {
      SymbolEntry* s = e->symbol;
      if (!s) return 0;
      if (s->kind == SYM_UNDEFINED || s->kind == SYM_MACRO) return 1;
      // An external label counts even when marked defined.
      if (s->kind == SYM_LABEL || s->kind == SYM_RETIRED_LABEL) return !s->defined || s->scope == SCOPE_EXTERNAL;
      if ((s->kind == SYM_EXPR_EQU || s->kind == SYM_RETIRED_EQU) && s->expr.get() != e)
        return refers_to_undefined(s->expr.get());
      return 0;
    }
    default: break;
  }
  if ((e->op >= OP_ADD && e->op <= OP_XOR) || e->op == OP_LIST || (e->op >= OP_EQ && e->op <= OP_LOR))
    return refers_to_undefined(e->left) || refers_to_undefined(e->right);
  switch (e->op) {
    case OP_NEG:
    case OP_NOT:
    case OP_SEG_OFFSET:
    case OP_HIGH:
    case OP_LOW:
    case OP_HIGH16:
    case OP_LOW16:
    case OP_OFFSET:
    case OP_LNOT:
    case OP_MAP_PAIR:
    case OP_TOP:
    case OP_CALL_OPT: return refers_to_undefined(e->left);
  }
  return 0;
}

// Folds into a local reference and does not assign to the slot. The 0 returned on failure looks
// like a real 0. With allow_relocatable set, a relocatable value gives 0 without any message, but
// an undefined reference is still reported.
int32_t const_value(AsmContext& cx, ExprRef& slot, bool allow_relocatable) {
  ExprRef folded = eval_expr(cx, slot);
  if (is_const(folded.get())) return folded->value;
  if (refers_to_undefined(folded.get())) phase_error(cx, 7, "Forward referenced labels not allowed in this expression");
  else if (!allow_relocatable) phase_error(cx, 7, "Relocatable values not allowed in this expression");
  return 0;
}

// The constant made is the answer to is_absolute, 1 or 0, and not the value of the expression.
ExprRef const_expr_from(AsmContext& cx, const AsmExpr* e) { return make_const(is_absolute(cx, e) ? 1 : 0); }

// Unlike const_value, this leaves the folded tree in the caller's slot, whatever the answer.
int is_constant_equal(AsmContext& cx, ExprRef& slot, int32_t n) {
  eval_in_place(cx, slot);
  return is_absolute(cx, slot.get()) && is_const(slot.get()) && slot->value == n;
}

// Does not look through symbols or into conditionals, so a float behind an equate's name goes
// unnoticed.
int contains_float(const AsmExpr* e) {
  if (!e) return 0;
  if (e->op == OP_FLOAT) return 1;
  if ((e->op >= OP_ADD && e->op <= OP_XOR) || (e->op >= OP_EQ && e->op <= OP_LOR && e->op != OP_COND))
    return contains_float(e->left) || contains_float(e->right);
  if (e->op == OP_NEG || e->op == OP_NOT || e->op == OP_LNOT) return contains_float(e->left);
  return 0;
}

SymbolEntry* first_symbol(const AsmExpr* e) {
  static thread_local int depth = 0;
  if (!e || depth > 200) return nullptr;
  struct G {
    G() { ++depth; }
    ~G() { --depth; }
  } g;
  if (is_symbol_ref(e)) {
    SymbolEntry* s = e->symbol;
    if (s && (s->kind == SYM_EXPR_EQU || s->kind == SYM_RETIRED_EQU) && s->expr && s->expr.get() != e) {
      // Prefers the symbol inside an equate; an equate of a plain number has none, and then the
      // equate itself is the answer.
      if (SymbolEntry* inner = first_symbol(s->expr.get())) return inner;
    }
    return s;
  }
  if (SymbolEntry* s = first_symbol(e->left)) return s;
  if (e->op != OP_EQU_PC) return first_symbol(e->right);
  return nullptr;
}

// Bit 0 is the highest bit. With a field at bits 8..15, asking for first 8, width 4 gives (value
// >> 4) & 15. A range that no single field covers, such as one spanning two fields, gives the
// constant 0.
ExprRef extract_item_bits(AsmContext& cx, int first, int width) {
  for (const ItemField& f : cx.statement_fields) {
    // A pending constant field holds its value as a number.
    if (f.first == first && f.width == width) return f.value ? f.value : make_const(f.constant);
    int end = first + width - 1;
    int fend = f.first + f.width - 1;
    if (f.first <= first && fend >= end) {
      ExprRef shifted = make_expr(cx, OP_SHR, f.value ? f.value : make_const(f.constant), make_const(fend - end));
      uint32_t mask = width >= 32 ? 0xffffffffu : (1u << width) - 1;
      return make_expr(cx, OP_AND, shifted, make_const(int32_t(mask)));
    }
  }
  return make_const(0);
}

// There is one slot per context, so the next call replaces what the returned reference shows.
ExprRef& scratch_constant(AsmContext& cx, int32_t value) {
  cx.scratch = make_const(value);
  return cx.scratch;
}

// The position packs the width in bits 0..7, the start bit in 8..10 and the byte index in 11..15.
// 0x0A04 means width 4, start 2, byte 1: for a byte 0xB4 the result is (0xB4 >> 2) & 15 = 13.
int32_t extract_byte_field(uint32_t position, const uint8_t* bytes) {
  int width = int(position & 0xff);
  int start = int((position >> 8) & 7);
  int index = int((position >> 11) & 0x1f);
  if (width == 0) return 0;
  const uint8_t* b = bytes + index;
  int end = start + width;
  uint32_t raw;
  int total;
  if (end <= 8) {
    raw = b[0];
    total = 8;
  } else if (end <= 16) {
    raw = (uint32_t(b[0]) << 8) | b[1];
    total = 16;
  } else {
    // A field ending past bit 16 reads four bytes, even if it needs three, so all four must exist.
    // Start plus width must not exceed 32.
    raw = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    total = 32;
  }
  uint32_t v = raw >> (total - end);
  uint32_t mask = width >= 32 ? 0xffffffffu : (1u << width) - 1;
  return int32_t(v & mask);
}

void set_module_source_name(AsmContext& cx, const std::string& text) { cx.module_source_name = text; }

std::string expression_text(AsmContext& cx, const AsmExpr* e) {
  if (!e) return "";
  char buf[64];
  auto t = [&](const AsmExpr* x) { return expression_text(cx, x); };
  auto bin = [&](const char* op) { return "(" + t(e->left) + op + t(e->right) + ")"; };
  switch (e->op) {
    case OP_SYMBOL:
    case OP_SYMBOL1:
    case OP_SYMBOL2: {
      SymbolEntry* s = e->symbol;
      if (!s) return "";
      // Past 50 levels an equate is printed with its offset like any other symbol, which ends the
      // text of circular equates.
      if (s->kind == SYM_EXPR_EQU && s->expr && s->expr.get() != e && cx.eval_depth < 50) {
        ++cx.eval_depth;
        std::string r = s->name + "(" + t(s->expr.get()) + ")";
        --cx.eval_depth;
        return r;
      }
      std::snprintf(buf, sizeof buf, "($%lx)", (unsigned long)s->offset);
      return s->name + buf;
    }
    case OP_CONST: std::snprintf(buf, sizeof buf, "$%lX", (unsigned long)(uint32_t)e->value); return buf;
    case OP_FLOAT: {
      char fb[32];
      return float_to_text(&e->fvalue, fb);
    }
    case OP_ADD: return bin(" + ");
    case OP_SUB: return bin(" - ");
    case OP_MUL: return bin(" * ");
    case OP_DIV: return bin(" / ");
    case OP_MOD: return bin(" % ");
    case OP_SHR: return bin(" >> ");
    case OP_SHL: return bin(" << ");
    case OP_AND: return bin(" & ");
    case OP_OR: return bin(" | ");
    case OP_XOR: return bin(" ^ ");
    case OP_NEG: return "-" + t(e->left);
    case OP_NOT: return "~" + t(e->left);
    case OP_SEG_OFFSET: return "#" + t(e->left);
    case OP_LIST: return e->right ? t(e->left) + "," + t(e->right) : t(e->left);
    case OP_STMT_SIZE:
      std::snprintf(buf, sizeof buf, "$(%d)", cx.current_statement ? cx.current_statement->size : 0);
      return buf;
    case OP_HIGH: return "high (" + t(e->left) + ")";
    case OP_LOW: return "low (" + t(e->left) + ")";
    case OP_HIGH16: return "high16 (" + t(e->left) + ")";
    case OP_LOW16: return "low16 (" + t(e->left) + ")";
    case OP_PC:
      std::snprintf(buf, sizeof buf, "PC($%lx)",
                    (unsigned long)(cx.current_statement ? cx.current_statement->location : 0));
      return buf;
    case OP_OFFSET: return "OFFSET " + t(e->left);
    case OP_LNOT: return "!" + t(e->left);
    case OP_MAP_PAIR: return "(" + t(e->left) + " <> " + t(e->right) + ")";
    case OP_TOP: return "top (" + t(e->left) + ")";
    case OP_EQ: return bin(" == ");
    case OP_NE: return bin(" != ");
    case OP_GT: return bin(" > ");
    case OP_GE: return bin(" >= ");
    case OP_LT: return bin(" < ");
    case OP_LE: return bin(" <= ");
    // The right child supplies the rest of the text, giving " IF (c) THEN (a) ELSE (b)".
    case OP_COND: return " IF (" + t(e->left) + ")" + t(e->right);
    case OP_LAND: return bin(" && ");
    case OP_LOR: return bin(" || ");
    case OP_THEN_ELSE: return " THEN (" + t(e->left) + ") ELSE (" + t(e->right) + ")";
    case OP_CALL_OPT: return "(call_opt cmd<" + t(e->left) + " > ( " + t(e->right) + "))";
    case OP_EQU_PC: {
      auto* st = static_cast<const StatementRecord*>(e->aux);
      std::snprintf(buf, sizeof buf, "EQU_PC($%lx)", (unsigned long)(st ? st->location : 0));
      return buf;
    }
    case OP_ERROR: return "$ERROR";
    case OP_GREG: return "(greg cmd<" + t(e->left) + " > ( " + t(e->right) + "))";
    case OP_GBIT: return "(gbit cmd<" + t(e->left) + " > ( " + t(e->right) + "))";
    case OP_DGREG: return "(dgreg cmd<" + t(e->left) + " > ( " + t(e->right) + "))";
    case OP_DGBIT: return "(dgbit cmd<" + t(e->left) + " > ( " + t(e->right) + "))";
    case OP_MAP: return t(e->left) + " MAP ( " + t(e->right) + ")";
    default: return "";
  }
}
