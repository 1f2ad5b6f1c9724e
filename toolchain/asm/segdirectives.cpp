// Segment selection by name, origins, frames and the start address.
//
// Layer: statements (README.md).
#include "segdirectives.h"

#include <vector>

#include "messages.h"
#include "segments.h"
#include "structs.h"
#include "symbols.h"

namespace {

// A label referred to by the expression (the first one met), or null.
SymbolEntry* referenced_label(const AsmExpr* e, int depth) {
  // Nesting deeper than 200 levels counts as holding no label, which bounds the recursion.
  if (!e || depth > 200) return nullptr;
  if (is_symbol_ref(e)) {
    SymbolEntry* s = e->symbol;
    // An undefined symbol counts too, since it may yet become a label. A symbol of another kind
    // gives null, and the search goes on in the other operand.
    if (s && (s->kind == SYM_LABEL || s->kind == SYM_UNDEFINED)) return s;
    return nullptr;
  }
  if (SymbolEntry* s = referenced_label(e->left, depth + 1)) return s;
  return referenced_label(e->right, depth + 1);
}

}  // namespace

// Finds or creates the segment and makes it current. With an origin outside a struct or union, the
// named segment only lends its address space and nospan value: org_directive at once opens a new
// absolute segment.
void select_segment(AsmContext& cx, const std::string& name, ExprRef* origin) {
  std::string upper = fold_upper(cx, name);
  SymbolEntry* s = sym_lookup(cx, upper, SYM_SEGMENT);
  if (!s) {
    SymbolEntry* other = sym_lookup(cx, upper, SYM_UNDEFINED);
    if (other && other->kind != SYM_UNDEFINED) {
      asm_error(cx, 0, "Symbol \"%s\" already defined", upper.c_str());
      return;
    }
    // A new segment lies in the address space of the current one.
    SymbolEntry* space =
        cx.current_segment && cx.current_segment->seg ? cx.current_segment->seg->space : cx.default_space;
    // The name was referred to before, so that same symbol becomes the segment. define_segment
    // puts it in the default space, hence the overwrite after it.
    if (other) {
      TokenValue named;
      named.symbol = other;
      std::vector<SegmentClause> none;
      define_segment(cx, &named, none);
      if (other->seg) other->seg->space = space;
      s = other->kind == SYM_SEGMENT ? other : nullptr;
    } else {
      s = create_segment(cx, upper, space);
    }
    if (!s) return;
  }
  // Must come before switch_segment, which clears the pending labels; labels waiting here take the
  // target segment's location.
  set_pending_label_values(cx, s->seg->location);
  TokenValue value;
  value.symbol = s;
  switch_segment(cx, value);
  if (origin && *origin) set_origin(cx, *origin);
}

void set_origin(AsmContext& cx, ExprRef& origin) { org_directive(cx, origin); }

// A label known to be external is refused, while an undefined one passes; the expression is stored
// unevaluated.
void start_address_directive(AsmContext& cx, const ExprRef& address) {
  if (SymbolEntry* label = referenced_label(address.get(), 0)) {
    if (label->kind == SYM_LABEL && label->scope == SCOPE_EXTERNAL) {
      asm_error(cx, 6, "Start address requires a local label");
      return;
    }
  }
  set_start_address(cx, address);
}

void set_start_address(AsmContext& cx, const ExprRef& address) {
  cx.start_address = address;
  cx.start_line = cx.line_number;
}

void define_frame(AsmContext& cx, TokenValue& function, TokenValue& segment, TokenValue& space) {
  if (!function.symbol) return;
  define_frame_named(cx, function.symbol->name, segment, space);
}

void define_frame_named(AsmContext& cx, const std::string& function, TokenValue& segment, TokenValue& space) {
  SymbolEntry* frame = sym_lookup(cx, function, SYM_FRAME);
  if (!frame) frame = sym_add(cx, function, SYM_FRAME);
  std::vector<SegmentClause> clauses;
  add_segment_clause(clauses, space, SegmentClause::Space);
  define_segment(cx, &segment, clauses);
  // A name that was already a segment draws define_segment's error but passes here, so the frame
  // is still tied to it and it becomes current.
  if (!segment.symbol || segment.symbol->kind != SYM_SEGMENT) return;
  if (frame) {
    frame->frame_segment = segment.symbol->seg->index;
    cx.current_frame = frame;
  }
  switch_segment(cx, segment);
}
