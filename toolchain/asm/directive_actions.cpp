// Reduction actions of the directive rules: each collects its operands from
// the value stack and hands them to the routine that owns the effect.
//
// Layer: statements (README.md).
#include "statement_actions.h"

#include <cstdio>

#include "cpu.h"
#include "data.h"
#include "debug_directives.h"
#include "expr.h"
#include "items.h"
#include "listing_directives.h"
#include "macros.h"
#include "messages.h"
#include "parser.h"
#include "record_list.h"
#include "segdirectives.h"
#include "segments.h"
#include "source.h"
#include "structs.h"
#include "symbols.h"
#include "values.h"
#include "warnstack.h"

namespace {

void refuse_in_struct(AsmContext& cx, const char* what) { not_in_struct_error(cx, what); }

// Folds the expression in place; true with its value when it is an integer
// constant.
bool folded_constant(AsmContext& cx, ExprRef& slot, int32_t* value) {
  // On false the output value is left untouched, so callers must test the result first. The slot
  // may still have been changed by the evaluation.
  if (!slot) {
    return false;
  }
  eval_in_place(cx, slot);
  if (!is_const(slot.get())) {
    return false;
  }
  *value = slot->value;
  return true;
}

// The value of the last right-side symbol.
TokenValue& last(AsmContext& cx) { return stack_value(cx, 0); }

}  // namespace

// ---------------------------------------------------------------- data

void data_kind(AsmContext& cx, int kind) {
  // The kind travels up the value stack as a number; data_list_statement and data_single_zero read
  // it from their first operand.
  TokenValue& r = fresh_result(cx);
  r.number = kind;
  set_reduction_value(cx, &r);
}

void data_item_add(AsmContext& cx, int) { add_initialiser(cx, rhs_value(cx, 1).expr, nullptr); }

void data_item_repeat(AsmContext& cx, int) {
  ExprRef& count = rhs_value(cx, 2).expr;
  // The count is checked in its stack slot before the initialiser is added, so a change made by
  // the check also reaches add_initialiser.
  check_repeat(cx, count);
  add_initialiser(cx, rhs_value(cx, 4).expr, &count);
}

void data_string(AsmContext& cx, int) {
  // A copy and not a reference, so the text stays valid whatever fresh_result does to the stack.
  const std::string text = rhs_value(cx, 1).text;
  TokenValue& r = fresh_result(cx);
  r.expr = string_to_expression(cx, text);
  set_reduction_value(cx, &r);
}

// The items were added one by one as their own rules were reduced, so only the kind is taken from
// the stack here.
void data_list_statement(AsmContext& cx, int) { data_statement(cx, rhs_value(cx, 1).number, nullptr); }

void data_single_zero(AsmContext& cx, int) { data_single(cx, rhs_value(cx, 1).number, make_const(0)); }

void data_reserve_bes(AsmContext& cx, int) { data_reserve(cx, DATA_BES); }

void block_directive(AsmContext& cx, int kind) { allocate_block(cx, kind, &rhs_value(cx, 2).expr); }

void block_or_list(AsmContext& cx, int kind) { allocate_block_or_list(cx, kind, &rhs_value(cx, 2).expr); }

void block_fill(AsmContext& cx, int kind) {
  // The fill value becomes one initialiser with the block's size as its repeat count, and the
  // statement is then written like an ordinary data list.
  add_initialiser(cx, rhs_value(cx, 4).expr, &rhs_value(cx, 2).expr);
  data_statement(cx, kind, nullptr);
}

// ---------------------------------------------------------------- segments

void segment_by_symbol(AsmContext& cx, int) {
  refuse_in_struct(cx, "segment changes");
  switch_segment(cx, rhs_value(cx, 2));
}

void segment_by_text(AsmContext& cx, int) {
  refuse_in_struct(cx, "segment changes");
  switch_segment_by_name(cx, rhs_value(cx, 2).text, true);
}

void sect_directive(AsmContext& cx, int) { select_segment(cx, rhs_value(cx, 2).text, nullptr); }

void asect_directive(AsmContext& cx, int) { select_segment(cx, rhs_value(cx, 2).text, &rhs_value(cx, 4).expr); }

void segment_named(AsmContext& cx, int which) {
  refuse_in_struct(cx, "segment changes");
  switch_segment_by_name(cx, which == 1 ? "DATA" : "STRSECT", true);
}

// Reserves space in another segment without leaving the present one. The current segment is put
// back by plain assignment, so no second switch takes place.
void usect_directive(AsmContext& cx, int) {
  SymbolEntry* saved = cx.current_segment;
  refuse_in_struct(cx, "segment changes");
  switch_segment_by_name(cx, rhs_value(cx, 2).text, false);
  // The label was read while the old segment was current. It has to be moved to the new segment's
  // location before allocate_block runs, so that it marks the start of the reserved space and not
  // its end.
  if (!cx.pending_labels.empty() && cx.current_segment) {
    SymbolEntry* label = cx.pending_labels.front();
    label->place = cx.current_segment;
    label->offset = current_seg(cx).location;
  }
  allocate_block(cx, DATA_BYTE, &rhs_value(cx, 4).expr);
  cx.current_segment = saved;
}

void bss_directive(AsmContext& cx, int) {
  SymbolEntry* saved = cx.current_segment;
  switch_segment_by_name(cx, "BSS", true);
  // The label is defined while BSS is current and before the block is allocated; either order
  // changed would give it another segment or offset.
  define_label(cx, rhs_value(cx, 2), SYM_LABEL, SCOPE_LOCAL);
  allocate_block(cx, DATA_BYTE, &rhs_value(cx, 4).expr);
  cx.current_segment = saved;
}

void define_segment_plain(AsmContext& cx, int) {
  std::vector<SegmentClause> none;
  define_segment(cx, &rhs_value(cx, 2), none);
}

void segment_clause(AsmContext& cx, int type) {
  // Clauses gather in the parser state until define_segment_clauses takes them, since they are
  // reduced before the directive as a whole.
  add_segment_clause(parser_state(cx).clauses, rhs_value(cx, 3), static_cast<SegmentClause::Type>(type));
}

void append_clause(AsmContext&, int) {}  // the clauses are kept in order as they are read

void define_segment_clauses(AsmContext& cx, int) {
  std::vector<SegmentClause> clauses = std::move(parser_state(cx).clauses);
  // The list is emptied before the segment is defined. A moved-from vector has no guaranteed
  // contents, and a leftover clause would pass to the next segment directive.
  parser_state(cx).clauses.clear();
  define_segment(cx, &rhs_value(cx, 2), clauses);
}

void origin_directive(AsmContext& cx, int) { set_origin(cx, rhs_value(cx, 2).expr); }

void align_directive(AsmContext& cx, int) {
  clear_pending_labels(cx);
  int32_t value = 0;
  ExprRef& n = rhs_value(cx, 2).expr;
  // Zero and a non-constant get the same error. An alignment of 1 is valid but needs no statement,
  // while 8 is passed on to align_statement.
  if (!folded_constant(cx, n, &value) || value == 0) {
    asm_error(cx, 7, "Illegal constant expression");
  } else if (value != 1) {
    align_statement(cx, value);
  }
  // The expression is released in its stack slot on each path, including the error path.
  n.reset();
}

void align_default(AsmContext& cx, int) {
  clear_pending_labels(cx);
  // Without an operand the alignment is 128.
  align_statement(cx, 128);
}

void pushseg_directive(AsmContext& cx, int) {
  refuse_in_struct(cx, "segment changes");
  push_segment(cx);
}

void popseg_directive(AsmContext& cx, int) {
  refuse_in_struct(cx, "segment changes");
  pop_segment(cx);
}

void end_directive(AsmContext& cx, int) { skip_to_end_of_file(cx); }

void end_start_directive(AsmContext& cx, int) {
  skip_to_end_of_file(cx);
  start_address_directive(cx, rhs_value(cx, 2).expr);
}

void include_file_directive(AsmContext& cx, int) { open_source_file(cx, rhs_value(cx, 2).text, true); }

void file_directive(AsmContext& cx, int) { set_module_source_name(cx, rhs_value(cx, 2).text); }

// The CPU is named by a plain name; anything else is refused by the callee.
void cpu_operand(AsmContext& cx, int) {
  // The changes go to a copy, so the value stack keeps its entry. The symbol is taken from the
  // expression alone: a bare name yields its symbol, while a sum such as name+1 yields null and
  // plain is false.
  TokenValue operand = last(cx);
  const AsmExpr* e = operand.expr.get();
  const bool plain = e && is_symbol_ref(e) && e->symbol;
  operand.symbol = plain ? e->symbol : nullptr;
  cpu_directive(cx, operand, plain);
}

void assume_adl(AsmContext& cx, int value) { cx.adl = value != 0; }

// ---------------------------------------------------------------- symbols

void scope_directive(AsmContext& cx, int) { retire_local_scope(cx); }

void globals_directive(AsmContext& cx, int value) { cx.globals = value != 0; }

void with_directive(AsmContext& cx, int) { with_begin(cx, rhs_value(cx, 2)); }

// ENDWITH, ENDWITH name.
void endwith_directive(AsmContext& cx, int) {
  TokenValue& top = last(cx);
  // In the bare form the last stack value is the keyword itself, so a symbol there is not enough;
  // the rule must also have two parts before it counts as a name.
  with_end(cx, top.symbol && parser_state(cx).rule_length == 2 ? &top : nullptr);
}

void xref_name(AsmContext& cx, int) { declare_external(cx, rhs_value(cx, 1), nullptr); }

void xref_name_space(AsmContext& cx, int) { declare_external(cx, rhs_value(cx, 1), &rhs_value(cx, 3)); }

// The operands stand in the opposite order from xref_name_space, and are swapped here so that the
// name comes first for the callee.
void xref_space_name(AsmContext& cx, int) { declare_external(cx, rhs_value(cx, 2), &rhs_value(cx, 1)); }

void xdef_name(AsmContext& cx, int) { define_label(cx, rhs_value(cx, 1), SYM_LABEL, SCOPE_PUBLIC); }

// label STRUCT, label STRUCT n, label STRUCT : name (the form is `form`).
void struct_begin(AsmContext& cx, int form) {
  // The operand's place depends on the form: a plain offset is the third symbol, while a base name
  // is the fourth because the colon takes a place. With neither form there is no operand.
  TokenValue* operand = form == STRUCT_OFFSET ? &rhs_value(cx, 3) : form == STRUCT_BASE ? &rhs_value(cx, 4) : nullptr;
  begin_struct(cx, rhs_value(cx, 1), operand, form, SYM_STRUCT);
}

void union_begin(AsmContext& cx, int) { begin_struct(cx, rhs_value(cx, 1), nullptr, STRUCT_NO_OFFSET, SYM_UNION); }

// label ENDSTRUCT, label ENDSTRUCT name.
void struct_end(AsmContext& cx, int) {
  // Three symbols mean that a name follows ENDSTRUCT; a shorter rule passes null.
  end_struct(cx, rhs_value(cx, 1), parser_state(cx).rule_length == 3 ? &rhs_value(cx, 3) : nullptr);
}

// label TAG name, label TAG name n.
void tag_directive(AsmContext& cx, int) {
  tag_object(cx, rhs_value(cx, 1), rhs_value(cx, 3), parser_state(cx).rule_length == 4 ? &rhs_value(cx, 4) : nullptr);
}

// ---------------------------------------------------------------- listing and settings

void list_directive(AsmContext& cx, int on) {
  // The change is kept as a statement, 4 for on and 5 for off, so it takes its place among the
  // other statements. With the list setting off nothing is recorded.
  if (cx.settings.list) {
    append_statement(cx, on ? 4 : 5);
  }
}

void condlist_directive(AsmContext& cx, int on) { cx.settings.condlist = on != 0; }

void maclist_directive(AsmContext& cx, int on) { cx.settings.listmac = on != 0; }

void title_record(AsmContext& cx, int kind) {
  // The text is copied out before a statement is appended, and stored in the new record
  // afterwards.
  const std::string text = rhs_value(cx, 2).text;
  append_statement(cx, kind)->text = text;
}

void newpage_directive(AsmContext& cx, int) { append_statement(cx, 6); }

void page_size_directive(AsmContext& cx, int which) {
  if (which == 0) {
    set_listing_page_width(cx, rhs_value(cx, 2).expr);
  } else {
    set_listing_page_length(cx, rhs_value(cx, 2).expr);
  }
}

void tab_width_directive(AsmContext& cx, int) { set_listing_tab_width(cx, rhs_value(cx, 2).expr); }

// Unlike list_directive this changes a setting at once and leaves no statement behind.
void print_directive(AsmContext& cx, int on) { cx.settings.listing_on = on != 0; }

void print_option(AsmContext& cx, int) { listing_print_option(cx, rhs_value(cx, 2).text); }

void message_directive(AsmContext& cx, int) { std::fprintf(cx.out, "%s\n", rhs_value(cx, 2).text.c_str()); }

void error_directive(AsmContext& cx, int) { asm_error(cx, 75, "%s", rhs_value(cx, 2).text.c_str()); }

void warning_directive(AsmContext& cx, int) { asm_warning(cx, 76, "%s", rhs_value(cx, 2).text.c_str()); }

void exit_directive(AsmContext& cx, int) {
  // The message is reported before the skip, while the directive's own line is still the one being
  // read.
  asm_error(cx, 75, "%s", rhs_value(cx, 2).text.c_str());
  skip_to_end_of_file(cx);
}

void macnote_directive(AsmContext& cx, int) { asm_warning(cx, 76, "%s", rhs_value(cx, 2).text.c_str()); }

void macnote_exit_directive(AsmContext& cx, int) {
  // The message comes first because asm_exit ends the run with the given code. The error at the
  // bottom has no else, so it relies on asm_exit not returning.
  asm_error(cx, 75, "%s", rhs_value(cx, 4).text.c_str());
  int32_t value = 0;
  if (folded_constant(cx, rhs_value(cx, 2).expr, &value)) {
    asm_exit(cx, value);
  }
  asm_error(cx, 7, "MACNOTE directive expression must be a constant");
}

void maccntr_directive(AsmContext& cx, int) { set_macro_depth_limit(cx, rhs_value(cx, 2).expr); }

// MACDELIM '{': the operand is a character constant.
void macdelim_directive(AsmContext& cx, int) {
  ExprRef& c = rhs_value(cx, 2).expr;
  // The operand is not folded here, so it must already be a constant; anything else passes a zero
  // character on to set_macro_delimiters.
  set_macro_delimiters(cx, is_const(c.get()) ? char(c->value) : '\0');
}

void macfirst_directive(AsmContext& cx, int on) { cx.settings.macfirst = on != 0; }

// LEADZERO ON keeps names of hexadecimal digits ending in H names.
void leadzero_directive(AsmContext& cx, int on) { cx.hex_identifiers = on == 0; }

void padbranch_directive(AsmContext& cx, int mode) { set_padbranch_mode(cx, mode); }

void warning_push(AsmContext& cx, int) { warning_push_directive(cx); }

void warning_pop(AsmContext& cx, int) { warning_pop_directive(cx); }

// WARNING mode n {, n}: the numbers were collected as a data list.
void warning_set(AsmContext& cx, int) { warning_set_directive(cx, rhs_value(cx, 2).number); }

void warning_mode_word(AsmContext& cx, int mode) {
  TokenValue& r = fresh_result(cx);
  // warning_set reads this number back as its second operand.
  r.number = mode;
  set_reduction_value(cx, &r);
}

void warning_number(AsmContext& cx, int) {
  // The number is appended to the data list directly, without add_initialiser, and only its value
  // is set.
  DataEntry e;
  e.value = last(cx).expr;
  cx.data_list.push_back(std::move(e));
}

// ---------------------------------------------------------------- frames

void frame_named_symbol(AsmContext& cx, int) {
  refuse_in_struct(cx, "frames");
  define_frame(cx, rhs_value(cx, 2), rhs_value(cx, 4), rhs_value(cx, 6));
}

void frame_named_text(AsmContext& cx, int) {
  refuse_in_struct(cx, "frames");
  define_frame_named(cx, rhs_value(cx, 2).text, rhs_value(cx, 4), rhs_value(cx, 6));
}

void fcall_symbol(AsmContext& cx, int) { frame_note_symbol(cx, rhs_value(cx, 2)); }

void fcall_text(AsmContext& cx, int) { frame_note_name(cx, rhs_value(cx, 2).text); }

// ---------------------------------------------------------------- debug information

// Each keeps one directive statement: value, text, or text, value and a
// second text, as the directive has them.
void debug_value(AsmContext& cx, int code) { record_debug_directive(cx, code, {}, last(cx).expr); }

void debug_plain(AsmContext& cx, int code) { record_debug_directive(cx, code, {}, ExprRef()); }

void debug_text(AsmContext& cx, int code) { record_debug_directive(cx, code, last(cx).text, ExprRef()); }

void debug_text_value(AsmContext& cx, int code) {
  record_debug_directive(cx, code, rhs_value(cx, 2).text, rhs_value(cx, 4).expr);
}

void debug_text_value_text(AsmContext& cx, int code) {
  record_debug_directive(cx, code, rhs_value(cx, 2).text, rhs_value(cx, 4).expr, rhs_value(cx, 6).text);
}

void debug_note(AsmContext& cx, int) { note_compiler_debug(cx); }
