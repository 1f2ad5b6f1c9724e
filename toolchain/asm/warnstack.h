// The warning-state stack: WARNING ENABLE, DISABLE, ONCE, SUPPRESS and
// ERROR add rules for message numbers; WARNING PUSH and POP scope them.
// Every statement record keeps the rule list in force when it was made, so
// a warning issued at the end of assembly is judged by its own line's state.
//
// Layer: statements (README.md).
#pragma once
#include "asm_context.h"
#include "directive_state.h"

enum WarningRuleState {
  WSTATE_REPORT = 0,
  WSTATE_SUPPRESS = 1,
  WSTATE_ONCE = 2,
  WSTATE_NEXT_STATEMENT = 3,
  WSTATE_ERROR = 4,
};

// The state for a shown message number under a rule list (0: report).
int warning_state(const WarningRule* rules, int number);
void warning_rule_add(AsmContext& cx, int state, int number);
void warning_push(DirectiveState& st);
// 1 on success, 0 when nothing can be popped.
int warning_pop(DirectiveState& st);
// Before every source line: ends a one-statement scope, starts the next.
void warning_line_start(AsmContext& cx);
// The same with the state at hand; most lines change no scope.
void warning_scope_change(AsmContext& cx, DirectiveState& st);
inline void warning_line_start(AsmContext& cx, DirectiveState& st) {
  if (st.one_statement || st.pending_rules) [[unlikely]] {
    warning_scope_change(cx, st);
    return;
  }
  cx.current_warning_rules = st.warning_top ? st.warning_top->rules : nullptr;
}
void warning_push_directive(AsmContext& cx);
void warning_pop_directive(AsmContext& cx);
// The numbers are the current data list; it is emptied.
void warning_set_directive(AsmContext& cx, int mode);
// The message reporter's question: 0 report, 1 suppress, 2 report once, 3 error.
int warning_answer(AsmContext& cx, int shown, const void* rules);
