// What a reduction action of the assembler's grammar may use of the parser,
// and the parser's own actions (the chain, expression, pre-processor and
// line error rules); the statements' actions are in statement_actions.h.
// Every action has the type AsmRuleAction and is named in the grammar after
// "=>", with the rule's integer argument. An action runs before the right
// side is popped: rhs_value(cx, i) is right-side symbol i (1-based), and
// set_reduction_value names the left side's value (a record that the
// parser copies; none leaves the new entry empty).
//
// Layer: parser (README.md).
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

// Error rules of lines and directives.
void line_syntax_error(AsmContext& cx, int arg);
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
