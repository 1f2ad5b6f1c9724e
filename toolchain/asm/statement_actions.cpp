// The reduction actions of the statement rules (an instruction line, a
// line's label, the instruction error rule), and the registration of the
// grammar's action table with the parser.
//
// Layer: statements (README.md).
#include "statement_actions.h"

#include "asm_parse_actions.h"
#include "encoder_actions.h"
#include "items.h"
#include "messages.h"
#include "parser.h"
#include "structs.h"
#include "symbols.h"

namespace {

// Statements that cannot stand inside a structure declaration are reported
// and then go on.
void refuse_in_struct(AsmContext& cx, const char* what) {
  if (cx.in_struct || cx.in_union) {
    asm_error(cx, 77, "%s are not permitted within structure declarations", what);
  }
}

}  // namespace

void install_grammar_actions(AsmContext& cx) {
  // The statements' actions that neither read nor write a text of the
  // value stack, and the one that only writes the top entry's.
  static const GrammarActions actions =
      grammar_actions(asm_grammar::kRuleActions, asm_grammar::kRuleArgs,
                      {finish_instruction_line, enc_class_handler, enc_class_error, enc_form, enc_close, enc_suffix,
                       enc_suffix_group, enc_operand_separator},
                      enc_register_code);
  cx.grammar_actions = &actions;
}

void finish_instruction_line(AsmContext& cx, int) {
  refuse_in_struct(cx, "instructions");
  close_item(cx);
  cx.operand_number = 1;
}

void define_line_label(AsmContext& cx, int) {
  TokenValue& label = rhs_value(cx, 1);
  // The structure directives take the label as their own operand.
  set_reduction_value(cx, &label);
  if (label.symbol && !is_struct_directive_token(cx.token)) {
    label.symbol = struct_field_label(cx, label.symbol);
    define_label(cx, label, SYM_LABEL, SCOPE_LOCAL);
  }
}

void instruction_syntax_error(AsmContext& cx, int) {
  asm_error(cx, 1, "Syntax error -- Illegal instruction operands");
  free_field_list(cx);
  parser_state(cx).paren_depth = 0;
  cx.reencoding = false;
  cx.operand_number = 1;
}
