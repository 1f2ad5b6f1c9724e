// The reduction actions of the assembler's grammar and what they may use of
// the parser. Every action has the type AsmRuleAction and is named in the
// grammar after "=>", with the rule's integer argument. An action runs before
// the right side is popped: rhs_value(cx, i) is right-side symbol i
// (1-based), and set_reduction_value names the left side's value (a record
// that the parser copies; none leaves the new entry empty).
#pragma once
#include "asm_context.h"

using AsmRuleAction = void (*)(AsmContext& cx, int arg);

TokenValue& rhs_value(AsmContext& cx, int i);
// The entry `from_top` below the top of the value stack (0: the top).
TokenValue& stack_value(AsmContext& cx, int from_top);
void set_reduction_value(AsmContext& cx, TokenValue* value);
// A cleared scratch record owned by the parser, for an action's result.
TokenValue& fresh_result(AsmContext& cx);
TokenValue& form_scratch(AsmContext& cx, int index);

// Generic chain actions.
void pass_up_value(AsmContext& cx, int arg);
void pass_up_previous(AsmContext& cx, int arg);

// Statements, labels and error rules.
void finish_instruction_line(AsmContext& cx, int arg);
void define_line_label(AsmContext& cx, int arg);
void line_syntax_error(AsmContext& cx, int arg);
void instruction_syntax_error(AsmContext& cx, int arg);
void directive_syntax_error(AsmContext& cx, int arg);

// Expressions.
void expr_symbol(AsmContext& cx, int arg);
void expr_location(AsmContext& cx, int arg);
void open_paren(AsmContext& cx, int arg);
void expr_close_paren(AsmContext& cx, int arg);
void expr_binary(AsmContext& cx, int op);
void expr_unary(AsmContext& cx, int op);
void expr_power(AsmContext& cx, int arg);

// The pre-processor's expression.
void pp_integer(AsmContext& cx, int arg);
void pp_float(AsmContext& cx, int arg);
void pp_string(AsmContext& cx, int arg);
void pp_register(AsmContext& cx, int code);
void pp_error(AsmContext& cx, int arg);

// Directives (parser_directives.cpp).
void data_kind(AsmContext& cx, int kind);
void data_list_statement(AsmContext& cx, int arg);
void data_single_zero(AsmContext& cx, int arg);
void data_reserve_bes(AsmContext& cx, int arg);
void data_item_add(AsmContext& cx, int arg);
void data_item_repeat(AsmContext& cx, int arg);
void data_string(AsmContext& cx, int arg);
void block_directive(AsmContext& cx, int kind);
void block_or_list(AsmContext& cx, int kind);
void block_fill(AsmContext& cx, int kind);
void segment_by_symbol(AsmContext& cx, int arg);
void segment_by_text(AsmContext& cx, int arg);
void sect_directive(AsmContext& cx, int arg);
void asect_directive(AsmContext& cx, int arg);
void segment_named(AsmContext& cx, int which);
void usect_directive(AsmContext& cx, int arg);
void bss_directive(AsmContext& cx, int arg);
void define_segment_plain(AsmContext& cx, int arg);
void define_segment_clauses(AsmContext& cx, int arg);
void segment_clause(AsmContext& cx, int type);
void append_clause(AsmContext& cx, int arg);
void origin_directive(AsmContext& cx, int arg);
void align_directive(AsmContext& cx, int arg);
void align_default(AsmContext& cx, int arg);
void pushseg_directive(AsmContext& cx, int arg);
void popseg_directive(AsmContext& cx, int arg);
void end_directive(AsmContext& cx, int arg);
void end_start_directive(AsmContext& cx, int arg);
void include_file_directive(AsmContext& cx, int arg);
void file_directive(AsmContext& cx, int arg);
void cpu_operand(AsmContext& cx, int arg);
void assume_adl(AsmContext& cx, int value);
void scope_directive(AsmContext& cx, int arg);
void globals_directive(AsmContext& cx, int value);
void with_directive(AsmContext& cx, int arg);
void endwith_directive(AsmContext& cx, int arg);
void xref_name(AsmContext& cx, int arg);
void xref_name_space(AsmContext& cx, int arg);
void xref_space_name(AsmContext& cx, int arg);
void xdef_name(AsmContext& cx, int arg);
void struct_begin(AsmContext& cx, int form);
void union_begin(AsmContext& cx, int arg);
void struct_end(AsmContext& cx, int arg);
void tag_directive(AsmContext& cx, int arg);
void list_directive(AsmContext& cx, int on);
void condlist_directive(AsmContext& cx, int on);
void maclist_directive(AsmContext& cx, int on);
void title_record(AsmContext& cx, int kind);
void newpage_directive(AsmContext& cx, int arg);
void page_size_directive(AsmContext& cx, int which);
void tab_width_directive(AsmContext& cx, int arg);
void print_directive(AsmContext& cx, int on);
void print_option(AsmContext& cx, int arg);
void message_directive(AsmContext& cx, int arg);
void error_directive(AsmContext& cx, int arg);
void warning_directive(AsmContext& cx, int arg);
void exit_directive(AsmContext& cx, int arg);
void macnote_directive(AsmContext& cx, int arg);
void macnote_exit_directive(AsmContext& cx, int arg);
void maccntr_directive(AsmContext& cx, int arg);
void macdelim_directive(AsmContext& cx, int arg);
void macfirst_directive(AsmContext& cx, int on);
void leadzero_directive(AsmContext& cx, int on);
void padbranch_directive(AsmContext& cx, int mode);
void warning_push(AsmContext& cx, int arg);
void warning_pop(AsmContext& cx, int arg);
void warning_set(AsmContext& cx, int arg);
void warning_mode_word(AsmContext& cx, int mode);
void warning_number(AsmContext& cx, int arg);
void frame_named_symbol(AsmContext& cx, int arg);
void frame_named_text(AsmContext& cx, int arg);
void fcall_symbol(AsmContext& cx, int arg);
void fcall_text(AsmContext& cx, int arg);
void debug_value(AsmContext& cx, int code);
void debug_plain(AsmContext& cx, int code);
void debug_text(AsmContext& cx, int code);
void debug_text_value(AsmContext& cx, int code);
void debug_text_value_text(AsmContext& cx, int code);
void debug_note(AsmContext& cx, int arg);

// Adapters to the instruction encoder (parser_encoder.cpp).
void enc_class_handler(AsmContext& cx, int class_id);
void enc_class_error(AsmContext& cx, int class_id);
void enc_register_code(AsmContext& cx, int code);
void enc_form(AsmContext& cx, int form_id);
void enc_suffix(AsmContext& cx, int suffix);
void enc_suffix_group(AsmContext& cx, int arg);
void enc_close(AsmContext& cx, int close_id);
