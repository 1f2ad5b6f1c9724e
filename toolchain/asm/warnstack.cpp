// The warning-state stack and its directives.
//
// Layer: statements (README.md).
#include "warnstack.h"

#include "messages.h"

namespace {

// Copies the top frame's list into the context. Code that changes the frames or their rules must
// publish afterwards, or the context keeps the former list.
void publish(AsmContext& cx) {
  DirectiveState& st = directive_state(cx);
  cx.current_warning_rules = st.warning_top ? st.warning_top->rules : nullptr;
}

WarningFrame* new_frame(DirectiveState& st, bool poppable) {
  WarningFrame& f = st.frame_store.emplace_back();
  // Starting at the outer frame's list head makes the outer rules visible here, while rules added
  // later go in front and vanish with this frame. Frames and rules are linked by address, so their
  // stores must not move elements as they grow.
  f.next = st.warning_top;
  f.rules = st.warning_top ? st.warning_top->rules : nullptr;
  f.poppable = poppable;
  st.warning_top = &f;
  return &f;
}

}  // namespace

int warning_state(const WarningRule* rules, int number) {
  // Newer rules stand nearer the head, so the first match overrides older ones for the same
  // number.
  for (const WarningRule* r = rules; r; r = r->next) {
    if (r->number != number) continue;
    if (r->state == WSTATE_ONCE) {
      // Rules are shared by every list that reaches them: the first answer
      // of any of them turns the rule off.
      const_cast<WarningRule*>(r)->state = WSTATE_SUPPRESS;
      return WSTATE_REPORT;
    }
    return r->state;
  }
  return WSTATE_REPORT;
}

void warning_rule_add(AsmContext& cx, int state, int number) {
  DirectiveState& st = directive_state(cx);
  // A rule given outside a PUSH needs a frame to live in. This base frame isn't poppable, so
  // WARNING POP can't discard it.
  if (!st.warning_top) new_frame(st, false);
  WarningRule& r = st.rule_store.emplace_back();
  r.number = number;
  // Such a rule waits outside the current list until warning_scope_change gives it a frame of its
  // own.
  if (state == WSTATE_NEXT_STATEMENT) {
    r.state = WSTATE_SUPPRESS;
    r.next = st.pending_rules;
    st.pending_rules = &r;
  } else {
    r.state = state;
    r.next = st.warning_top->rules;
    st.warning_top->rules = &r;
  }
  publish(cx);
}

void warning_push(DirectiveState& st) { new_frame(st, true); }

int warning_pop(DirectiveState& st) {
  if (!st.warning_top || !st.warning_top->poppable) return 0;
  st.warning_top = st.warning_top->next;
  return 1;
}

void warning_line_start(AsmContext& cx) { warning_line_start(cx, directive_state(cx)); }

void warning_scope_change(AsmContext& cx, DirectiveState& st) {
  // The finished statement's frame goes first; otherwise the next one would inherit its rules.
  if (st.one_statement) {
    warning_pop(st);
    st.one_statement = false;
  }
  if (st.pending_rules) {
    WarningFrame* f = new_frame(st, true);
    // The pending rules go in front of the inherited list: copies, so the
    // inherited list itself stays as it was.
    const WarningRule* head = f->rules;
    std::vector<const WarningRule*> pending;
    // Pending rules run newest first. Copying them in reverse while adding at the front keeps that
    // order: pending B, A gives B, A, then the inherited rules.
    for (const WarningRule* r = st.pending_rules; r; r = r->next) pending.push_back(r);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
      WarningRule& copy = st.rule_store.emplace_back(**it);
      copy.next = head;
      head = &copy;
    }
    f->rules = head;
    st.pending_rules = nullptr;
    st.one_statement = true;
  }
  publish(cx);
}

void warning_push_directive(AsmContext& cx) {
  warning_push(directive_state(cx));
  publish(cx);
}

void warning_pop_directive(AsmContext& cx) {
  if (!warning_pop(directive_state(cx))) asm_warning(cx, 57, "Unbalanced POP of warning state");
  publish(cx);
}

void warning_set_directive(AsmContext& cx, int mode) {
  std::vector<DataEntry> list = std::move(cx.data_list);
  cx.data_list.clear();
  for (DataEntry& e : list) {
    ExprRef v = e.value ? eval_expr(cx, e.value) : ExprRef();
    if (!is_const(v.get())) {
      asm_error(cx, 7, "Warning number must be a constant");
      // The remaining numbers are still handled.
      continue;
    }
    warning_rule_add(cx, mode, v->value);
  }
}

int warning_answer(AsmContext& cx, int shown, const void* rules) {
  (void)cx;
  // Asking can change the answer: a ONCE rule reports now and suppresses from then on, so ask a
  // single time for each warning.
  int state = warning_state(static_cast<const WarningRule*>(rules), shown);
  switch (state) {
    case WSTATE_SUPPRESS: return WARN_SUPPRESS;
    case WSTATE_ERROR: return WARN_ERROR;
    default: return WARN_REPORT;
  }
}
