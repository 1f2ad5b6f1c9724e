// The parser's own reduction actions (chain, line error, expression and
// pre-processor rules) and the value-stack access every action uses.
//
// Layer: parser (README.md).
#include "parser_actions.h"

#include "asm_tokens.h"
#include "expr.h"
#include "messages.h"
#include "parser.h"
#include "symbols.h"

// Index 0 is the newest entry and larger values reach older ones, so from_top must not exceed the
// current depth.
TokenValue& stack_value(AsmContext& cx, int from_top) {
  AsmParserState& st = parser_state(cx);
  return st.values[st.depth - from_top];
}

// Counts back from the top by the length of the rule being reduced. With three symbols and the top
// at slot 7, i = 1 gives slot 5 and i = 3 gives slot 7.
TokenValue& rhs_value(AsmContext& cx, int i) {
  const AsmParserState& st = parser_state(cx);
  return stack_value(cx, st.rule_length - i);
}

void set_reduction_value(AsmContext& cx, TokenValue* value) { parser_state(cx).reduction = value; }

// There is one such record per parser state, so a second call empties what the first returned.
TokenValue& fresh_result(AsmContext& cx) {
  AsmParserState& st = parser_state(cx);
  clear_value(st.result);
  return st.result;
}

// Index runs from 0 to 4. The record is handed out as it stands, and its bit in scratch_in_use
// marks it as needing to be emptied.
TokenValue& form_scratch(AsmContext& cx, int index) {
  AsmParserState& st = parser_state(cx);
  st.scratch_in_use |= 1u << index;
  return st.form_scratch[index];
}

void pass_up_value(AsmContext& cx, int) {
  // An empty rule has no entry of its own on the stack: the top belongs to an earlier symbol and
  // must not be handed up.
  if (parser_state(cx).rule_length > 0) {
    set_reduction_value(cx, &stack_value(cx, 0));
  }
}

// Hands up the last symbol but one, for example B of A B C.
void pass_up_previous(AsmContext& cx, int) {
  if (parser_state(cx).rule_length > 1) {
    set_reduction_value(cx, &stack_value(cx, 1));
  }
}

namespace {

void set_result_expr(AsmContext& cx, ExprRef e) {
  TokenValue& r = fresh_result(cx);
  r.expr = std::move(e);
  set_reduction_value(cx, &r);
}

}  // namespace

// ---------------------------------------------------------------- line errors

void line_syntax_error(AsmContext& cx, int) {
  asm_error(cx, 1, "Syntax error");
  cx.operand_number = 1;
}

void directive_syntax_error(AsmContext& cx, int) {
  asm_error(cx, 1, "Syntax error -- Missing or illegal directive operands");
  // Parentheses opened before the error get no closing reduction, so their count is dropped here.
  parser_state(cx).paren_depth = 0;
  cx.operand_number = 1;
}

// ---------------------------------------------------------------- expressions

void expr_symbol(AsmContext& cx, int) {
  TokenValue& name = rhs_value(cx, 1);
  check_expr_symbol(cx, name);
  set_result_expr(cx, make_symbol_ref(cx, name.symbol, OP_SYMBOL));
}

void expr_location(AsmContext& cx, int) {
  set_result_expr(cx, make_expr(cx, parser_state(cx).dollar_is_equate_location ? OP_EQU_PC : OP_PC));
}

void open_paren(AsmContext& cx, int) { ++parser_state(cx).paren_depth; }

// Undoes the count made by open_paren. The value handed up is the third symbol's, so the rule must
// keep its expression in that place.
void expr_close_paren(AsmContext& cx, int) {
  --parser_state(cx).paren_depth;
  set_reduction_value(cx, &rhs_value(cx, 3));
}

// The operands are symbols 1 and 3; the operator comes from the rule's argument, not from the
// stack.
void expr_binary(AsmContext& cx, int op) {
  ExprRef a = rhs_value(cx, 1).expr;
  ExprRef b = rhs_value(cx, 3).expr;
  set_result_expr(cx, make_expr(cx, op, a, b));
}

void expr_unary(AsmContext& cx, int op) {
  ExprRef a = rhs_value(cx, 2).expr;
  set_result_expr(cx, make_expr(cx, op, a));
}

void expr_power(AsmContext& cx, int) {
  ExprRef a = rhs_value(cx, 1).expr;
  ExprRef b = rhs_value(cx, 3).expr;
  set_result_expr(cx, fold_exponent(cx, a, b));
}

// ---------------------------------------------------------------- pre-processor

void pp_integer(AsmContext& cx, int) {
  PreprocessorValue& r = parser_state(cx).pp_result;
  r.kind = PreprocessorValue::Expression;
  r.expr = rhs_value(cx, 1).expr;
}

void pp_float(AsmContext& cx, int) {
  PreprocessorValue& r = parser_state(cx).pp_result;
  r.kind = PreprocessorValue::Float;
  r.expr = rhs_value(cx, 1).expr;
  // Only a plain OP_FLOAT node has its number copied; any other tree is handed on in expr alone.
  if (r.expr && r.expr->op == OP_FLOAT) {
    r.fvalue = r.expr->fvalue;
  }
}

void pp_string(AsmContext& cx, int) {
  PreprocessorValue& r = parser_state(cx).pp_result;
  r.kind = PreprocessorValue::String;
  r.text = rhs_value(cx, 1).text;
}

// Registers compare as their names.
void pp_register(AsmContext& cx, int code) {
  PreprocessorValue& r = parser_state(cx).pp_result;
  r.kind = PreprocessorValue::String;
  r.text = std::string(token_text(code));
}

// Leaves pp_result as it was, so the flag has to be tested before the result is used.
void pp_error(AsmContext& cx, int) {
  AsmParserState& st = parser_state(cx);
  st.pp_error = true;
  st.paren_depth = 0;
}
