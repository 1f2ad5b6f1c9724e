// The selection parser: one LR parse of the whole module over the tables
// lalrgen makes of select.grammar.
//
// Tokens come from the linearizer one statement at a time. Before each
// look-up the state's predicate tokens are tried in ascending order; the
// first that holds becomes the current token and the real one waits behind
// it. The tables are exact (no default reductions), so the look-up goes
// through action_before_predicates: where the real token has no action but
// the state reduces ahead of a predicate, that reduction is made, and the
// predicates are tried again in the state it leads to.
#include "select_grammar.h"
#include "select.h"

namespace velmora::cg {

namespace {

const lalr::Tables& tables() { return select_grammar::kTables; }

bool is_predicate_token(int token) {
  return token >= CgSelector::kFirstPredicate && token < CgSelector::kFirstPredicate + 113;
}

void reduce(CgSelector& s, int rule) {
  CgContext& cx = s.cx;
  s.reduceResult = nullptr;
  s.rule = rule;
  // Reductions that the first token of the next statement triggers run
  // under the line of the statement whose tokens they reduce.
  int32_t line = cx.line;
  cx.line = s.savedLine;
  run_action(s, rule);
  if (cx.sw.globalOpt && s.after_action) s.after_action(s);
  cx.line = line;
  for (int n = tables().rule_length(rule); n > 0; --n) stack_pop(s);
  int state = tables().goto_state(s.stack[size_t(s.depth)].state, tables().rule_lhs(rule));
  if (state < 0) internal_error(cx, 5, 3);
  stack_push(s, state, s.reduceResult);
}

// The current token is taken: its record goes back to the pool.
void consume_token(CgSelector& s) {
  if (s.tokenRecord) free_token(s, s.tokenRecord);
  s.tokenRecord = nullptr;
  s.tokenValue = nullptr;
  next_token(s);
}

void shift(CgSelector& s, int state) {
  stack_push(s, state, s.tokenValue);
  consume_token(s);
}

}  // namespace

const char* rule_text(int rule) { return tables().rule_text(rule); }
int rule_length(int rule) { return tables().rule_length(rule); }

void stack_push(CgSelector& s, int state, const CgOperand* record) {
  if (s.depth + 1 >= CgSelector::kStackSize) internal_error(s.cx, 5, 0);
  ParseEntry& e = s.stack[size_t(++s.depth)];
  e.state = int16_t(state);
  if (!record) {
    e.value = nullptr;
    return;
  }
  // Entries keep their records across pops, so a push allocates only the
  // first time an entry is used.
  if (!e.record) e.record = static_cast<CgOperand*>(s.cx.pools.mem_alloc(sizeof(CgOperand)));
  if (e.record != record) *e.record = *record;
  e.value = e.record;
}

void stack_pop(CgSelector& s) {
  if (s.depth == 0) internal_error(s.cx, 5, 2);
  --s.depth;
}

void next_token(CgSelector& s) {
  if (s.pushedToken >= 0) {
    s.token = s.pushedToken;
    s.tokenValue = s.pushedValue;
    s.tokenRecord = s.pushedRecord;
    s.pushedToken = -1;
    s.pushedValue = nullptr;
    s.pushedRecord = nullptr;
    return;
  }
  if (s.tokenHead) s.savedLine = s.cx.line;
  while (!s.tokenHead) {
    s.tokenTail = nullptr;
    linearize_next(s);
  }
  CgToken* t = s.tokenHead;
  s.tokenHead = t->next;
  if (!s.tokenHead) s.tokenTail = nullptr;
  s.token = int(t->record.opFlags);
  if (s.token == ir::nk::DATUM || s.token == CgSelector::LABEL) {
    // The value is the operand the token carries; the token itself is done.
    s.tokenValue = t->carried;
    s.tokenRecord = nullptr;
    free_token(s, t);
  } else {
    s.tokenValue = &t->record;
    s.tokenRecord = t;
  }
  if (s.token == CgSelector::END_OF_INPUT) s.savedLine = s.cx.line;
}

void try_predicates(CgSelector& s) {
  if (is_predicate_token(s.token)) return;
  for (uint16_t t : tables().predicates(s.stack[size_t(s.depth)].state)) {
    if (eval_predicate(s, t - CgSelector::kFirstPredicate)) {
      s.pushedToken = s.token;
      s.pushedValue = s.tokenValue;
      s.pushedRecord = s.tokenRecord;
      s.token = t;
      s.tokenValue = nullptr;
      s.tokenRecord = nullptr;
      return;
    }
  }
}

void cg_parse(CgSelector& s) {
  s.depth = 0;
  s.stack[0] = ParseEntry{0, nullptr, s.stack[0].record};
  s.pushedToken = -1;
  s.accepted = false;
  next_token(s);
  while (!s.accepted) {
    try_predicates(s);
    const int state = s.stack[size_t(s.depth)].state;
    const uint32_t entry = tables().action_before_predicates(state, s.token);
    switch (lalr::kind(entry)) {
      case lalr::kShift: shift(s, int(lalr::target(entry))); break;
      case lalr::kShiftNoValue:
        stack_push(s, int(lalr::target(entry)), nullptr);
        consume_token(s);
        break;
      case lalr::kReduce: reduce(s, int(lalr::target(entry))); break;
      case lalr::kAccept: s.accepted = true; break;
      default: internal_error(s.cx, 5, 3);  // a token string the grammar does not cover
    }
  }
}

}  // namespace velmora::cg
