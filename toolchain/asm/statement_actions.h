// The reduction actions of the statements: what a parsed line leaves in
// records, segments and symbols, named in the grammar after "=>" like the
// parser's own actions (parser_actions.h). The parser calls them through
// the action table that install_grammar_actions registers on the context.
//
// Layer: statements (README.md).
#pragma once
#include "asm_context.h"
#include "parser_actions.h"

// Registers the grammar's actions (the generated tables' table of them)
// with the parser; the context's constructor calls it.
void install_grammar_actions(AsmContext& cx);

// The parse of a source line (the line loop's hook): an instruction line
// met before, word for word, with nothing in it but keywords, registers,
// numbers and punctuation, whose first parse left an item of constant
// fields and asked for no message, leaves the same item again without
// being scanned and parsed; the parse of the others is parse_line's.
void parse_statement_line(AsmContext& cx);

// Statements, labels and the instruction error rule.
void finish_instruction_line(AsmContext& cx, int arg);
void define_line_label(AsmContext& cx, int arg);
void instruction_syntax_error(AsmContext& cx, int arg);

// Directives (directive_actions.cpp).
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

// Adapters to the instruction encoder (instruction_actions.cpp).
void enc_class_handler(AsmContext& cx, int class_id);
void enc_class_error(AsmContext& cx, int class_id);
void enc_register_code(AsmContext& cx, int code);
void enc_form(AsmContext& cx, int form_id);
void enc_suffix(AsmContext& cx, int suffix);
void enc_suffix_group(AsmContext& cx, int arg);
void enc_close(AsmContext& cx, int close_id);
