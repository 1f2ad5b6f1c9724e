// The LR line parser: the parse loop over the generated tables, the semantic
// predicates that choose between rules the tables cannot tell apart, error
// recovery, and the keyword test the scanner asks before it takes a word as
// a keyword.
//
// Layer: parser (README.md).
#include "parser.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "asm_parse_tables.h"
#include "asm_tokens.h"
#include "expr.h"
#include "messages.h"
#include "parser_actions.h"
#include "scanner.h"

namespace {

using velmora::lalr::kind;
using velmora::lalr::target;

const velmora::lalr::Tables& tables() { return asm_grammar::kTables; }

// The parse loop's look-ups go to the generated arrays directly: their
// addresses and sizes are constants, where going through kTables would load
// each of them from it first. They answer as kTables' look-ups do; lalrgen
// pads the slots to whole rows, so an in-range column needs no bounds test.
namespace direct = asm_grammar::direct;

inline uint32_t action_at(int state, int terminal) {
  if (static_cast<uint32_t>(terminal) >= static_cast<uint32_t>(direct::kNumTerminals)) {
    return velmora::lalr::kError;
  }
  const velmora::lalr::Slot& slot = direct::kActionSlots[direct::kActionBase[state] + terminal];
  return slot.check == state ? slot.entry : uint32_t{velmora::lalr::kError};
}

inline uint32_t action_before_predicates_at(int state, int terminal) {
  const uint32_t entry = action_at(state, terminal);
  if (kind(entry) != velmora::lalr::kError || (direct::kFirstPredicate >= 0 && terminal >= direct::kFirstPredicate &&
                                               terminal < direct::kFirstPredicate + direct::kPredicateCount)) {
    return entry;
  }
  return direct::kReduceBeforePredicate[state];
}

// `nonterminal` is a rule's left side: always inside the goto rows. The
// state a reduction uncovers always has a transition on the rule's left
// side, so the slot is the state's own and its owner is not tested.
inline int goto_at(int state, int nonterminal) {
  const velmora::lalr::Slot& slot = direct::kGotoSlots[direct::kGotoBase[state] + nonterminal];
  return static_cast<int>(target(slot.entry));
}

// The rare and long parts of a slot copy stay out of the parse loop.
__attribute__((noinline)) void assign_text(std::string& to, const std::string& from) { to = from; }
__attribute__((noinline)) void assign_pack(TokenValue& to, const TokenValue& from) { to.pack = from.pack; }
[[noreturn]] __attribute__((noinline)) void stack_overflow(AsmContext& cx) {
  asm_fatal(cx, "<<<<< Parser Stack Overflow >>>>>\n");
}

// Copies a text into a slot. A slot's text is kept from line to line, and
// mnemonics and register names are short: a text no longer than the slot's
// is written over it in place.
inline void copy_text(std::string& to, const std::string& from) {
  const size_t n = from.size();
  if (n <= to.size()) {
    char* a = to.data();
    const char* b = from.data();
    for (size_t i = 0; i < n; ++i) a[i] = b[i];
    if (n < to.size()) to.resize(n);
    return;
  }
  assign_text(to, from);
}

// Copies a record into a stack slot, member by member (every member of the
// record but its text), skipping the pending actions when both sides have
// none: most tokens carry none.
inline void copy_value_but_text(TokenValue& to, const TokenValue& from) {
  if (to.expr != from.expr) to.expr = from.expr;
  to.symbol = from.symbol;
  to.number = from.number;
  std::memcpy(to.spare, from.spare, sizeof to.spare);  // one 16-byte move
  if (!to.pack.empty() || !from.pack.empty()) assign_pack(to, from);
}

// How a rule's action uses the texts of the stack: kReadsTexts, the texts
// are copied out of the line first; kNoTexts, the action neither reads nor
// writes a text; kClearsTopText, it writes the top entry's text without
// reading it. The two actions that only name an entry of the right side as
// the value, and rules without an action, are done in the loop itself.
enum : uint8_t {
  kReadsTexts = 0,
  kNoTexts = 1,
  kClearsTopText = 2,
  kPassUpValue = 3,
  kPassUpPrevious = 4,
  kNoAction = 5
};

// The parser's own actions that neither read nor write a text.
constexpr AsmRuleAction kParserTextless[] = {pass_up_value,    pass_up_previous, expr_symbol, expr_location, open_paren,
                                             expr_close_paren, expr_binary,      expr_unary,  expr_power};

// Per state: whether it tests any predicate.
const uint8_t* states_testing_predicates() {
  static const std::vector<uint8_t> tests = [] {
    std::vector<uint8_t> v(size_t(tables().num_states));
    for (size_t s = 0; s < v.size(); ++s) v[s] = direct::kPredicateStart[s] != direct::kPredicateStart[s + 1];
    return v;
  }();
  return tests.data();
}

// Copies the texts still viewed in the line into their records: every stack
// entry's and the current token's.
__attribute__((noinline)) void take_texts(AsmContext& cx, AsmParserState& st) {
  for (int i = 0; i <= st.depth; ++i) {
    if (st.views[i].data()) {
      st.values[i].text.assign(st.views[i]);
      st.views[i] = {};
    }
  }
  take_token_text(cx);
}

// A slot takes a record's text: the record's view when it has one (only the
// token value and the stack entries do), else a copy of its own text.
inline void copy_text_or_view(AsmParserState& st, int slot, const TokenValue& from, std::string_view view) {
  if (view.data()) {
    st.views[slot] = view;
    return;
  }
  st.views[slot] = {};
  copy_text(st.values[slot].text, from.text);
}

// Gives a stack slot a copy of the record (the token value, a stack entry,
// or a record of an action's); without a record the slot is cleared, so no
// value of an earlier line survives in it.
inline void store_value(AsmContext& cx, AsmParserState& st, int slot, const TokenValue* value) {
  TokenValue& to = st.values[slot];
  if (value == &to) {
    return;
  }
  if (!value) {
    clear_value(to);
    st.views[slot] = {};
    return;
  }
  copy_value_but_text(to, *value);
  std::string_view view;
  if (value == &cx.token_value) {
    view = cx.token_text_view;
  } else if (value >= st.values && value < st.values + AsmParserState::kStackSize) {
    view = st.views[value - st.values];
  }
  copy_text_or_view(st, slot, *value, view);
}

// A new top entry in `state`; its slot is written by the caller.
[[gnu::always_inline]] inline void push_state(AsmContext& cx, AsmParserState& st, int state) {
  if (st.depth + 1 >= AsmParserState::kStackSize) {
    stack_overflow(cx);
  }
  ++st.depth;
  st.states[st.depth] = static_cast<uint16_t>(state);
  st.state = state;
  if (st.depth > st.deepest) {
    st.deepest = st.depth;
  }
}

[[gnu::always_inline]] inline void push(AsmContext& cx, AsmParserState& st, int state, const TokenValue* value) {
  push_state(cx, st, state);
  store_value(cx, st, st.depth, value);
}

// A shift's push: the slot takes a copy of the token value (store_value for
// the token value, with what it knows of it).
[[gnu::always_inline]] inline void push_token(AsmContext& cx, AsmParserState& st, int state) {
  push_state(cx, st, state);
  copy_value_but_text(st.values[st.depth], cx.token_value);
  copy_text_or_view(st, st.depth, cx.token_value, cx.token_text_view);
}

void pop(AsmContext& cx, AsmParserState& st) {
  if (st.depth == 0) {
    asm_fatal(cx, "<<<<< Parser Stack Underflow >>>>>\n");
  }
  --st.depth;
  st.state = st.states[st.depth];
}

[[gnu::always_inline]] inline void reduce(AsmContext& cx, AsmParserState& st, int rule) {
  const int length = direct::kRuleLength[rule];
  st.reduction = nullptr;
  st.rule = rule;
  st.rule_length = length;
  switch (st.text_use[rule]) {
    case kNoAction: break;
    case kPassUpPrevious:
      if (length > 1) st.reduction = &st.values[st.depth - 1];  // as pass_up_previous
      break;
    case kPassUpValue:
      if (length > 0) st.reduction = &st.values[st.depth];  // as pass_up_value
      break;
    case kReadsTexts:
      take_texts(cx, st);
      st.actions[rule](cx, st.arguments[rule]);
      break;
    case kClearsTopText:
      st.views[st.depth] = {};
      st.actions[rule](cx, st.arguments[rule]);
      break;
    default: st.actions[rule](cx, st.arguments[rule]); break;
  }
  // The reduction value may be one of the entries about to be popped: it is
  // copied into the new top slot, which is at or below all of them.
  if (st.depth < length) {
    st.depth = 0;
    pop(cx, st);  // reports the underflow
  }
  st.depth -= length;
  st.state = st.states[st.depth];
  const int to = goto_at(st.state, direct::kRuleLhs[rule]);
  const int slot = st.depth + 1;
  // (slot is at most kStackSize: its address is at most one past the end.)
  if (st.reduction == st.values + slot) {
    st.depth = slot;  // the value already sits in the slot the new entry takes
    st.states[slot] = static_cast<uint16_t>(to);
    st.state = to;
  } else {
    push(cx, st, to, st.reduction);
  }
}

inline void shift(AsmContext& cx, AsmParserState& st, int to) {
  push_token(cx, st, to);
  scan_token_viewing(cx);
}

void perform(AsmContext& cx, AsmParserState& st, uint32_t entry);

}  // namespace

// The current token's text outlives the line when the next line's first
// token leaves it in place (an operator): a text viewed in the line is
// moved to the context's own buffer (or copied into the token value).
void keep_token_text(AsmContext& cx) {
  const std::string_view v = cx.token_text_view;
  if (!v.data() || v.data() == cx.token_text_keep) return;
  const char* line = cx.line.data();
  if (v.data() < line || v.data() > line + cx.line.size()) return;  // a register's name: lasts
  if (v.size() > sizeof cx.token_text_keep) {
    take_token_text(cx);
    return;
  }
  for (size_t i = 0; i < v.size(); ++i) cx.token_text_keep[i] = v[i];
  cx.token_text_view = std::string_view(cx.token_text_keep, v.size());
}

namespace {

// A missing ":", "]", "[" or ")" is supplied when it is the only one of them
// the state can take; otherwise the parser falls back to the error rules.
void recover(AsmContext& cx, AsmParserState& st) {
  const velmora::lalr::Tables& t = tables();
  static const int kCandidates[] = {T_COLON, T_RBRACKET, T_LBRACKET, T_RPAREN};
  int found = -1;
  int count = 0;
  for (int c : kCandidates) {
    if (t.acceptable(st.state, c)) {
      found = c;
      ++count;
    }
  }
  if (count == 1) {
    asm_error(cx, 70, "Missing \"%s\" detected", std::string(token_text(found)).c_str());
    push_back_token(cx, cx.token, &cx.token_value);
    cx.token = found;
    perform(cx, st, t.action(st.state, found));
    return;
  }
  const int error = t.error_terminal;
  while (velmora::lalr::kind(t.action(st.state, error)) != velmora::lalr::kShift) {
    if (st.depth == 0) {
      asm_error(cx, 1, "Syntax Error");
      st.stop = true;
      return;
    }
    pop(cx, st);
  }
  shift(cx, st, static_cast<int>(velmora::lalr::target(t.action(st.state, error))));
  uint32_t entry = t.action(st.state, cx.token);
  if (velmora::lalr::kind(entry) == velmora::lalr::kReduce) {
    perform(cx, st, entry);
  }
  while (!st.stop && velmora::lalr::kind(t.action(st.state, cx.token)) == velmora::lalr::kError) {
    if (cx.token == T_END_OF_INPUT) {
      if (cx.operand_number != 0) {
        asm_error(cx, 1, "Syntax Error in operand %d", cx.operand_number);
      } else {
        asm_error(cx, 1, "Syntax Error");
      }
      cx.operand_number = 1;
      st.stop = true;
      return;
    }
    scan_token_viewing(cx);
  }
}

// One step of the parse; parse_line's loop makes the common steps inline.
void perform(AsmContext& cx, AsmParserState& st, uint32_t entry) {
  switch (velmora::lalr::kind(entry)) {
    case velmora::lalr::kShift:
    case velmora::lalr::kShiftNoValue: shift(cx, st, static_cast<int>(velmora::lalr::target(entry))); break;
    case velmora::lalr::kReduce: reduce(cx, st, static_cast<int>(velmora::lalr::target(entry))); break;
    case velmora::lalr::kAccept: st.stop = true; break;
    default: recover(cx, st); break;
  }
}

// The first predicate of the state's list that holds becomes the current
// token; the real token waits in the scanner's push-back store. Its value
// stays the current token value: nothing scans until the predicate has been
// shifted, and that scan serves the real token back first. True when the
// predicate was shifted at once (see below).
inline bool insert_predicate(AsmContext& cx, AsmParserState& st) {
  if (!st.tests_predicates[st.state] || (cx.token >= T_PRED_0 && cx.token <= T_PRED_30)) {
    return false;  // most states test no predicate
  }
  const int32_t* start = direct::kPredicateStart + st.state;
  for (int32_t i = start[0]; i < start[1]; ++i) {
    const uint16_t p = direct::kPredicateTerms[i];
    if (parser_predicate_holds(cx, p - T_PRED_0)) {
      // Shifting the predicate takes the current token value, and the scan
      // after it serves the real token back with its value untouched: a
      // predicate the state shifts is pushed here, the real token staying.
      const uint32_t entry = action_at(st.state, p);
      if (kind(entry) == velmora::lalr::kShift && cx.pushed_count < 2) {
        push_token(cx, st, static_cast<int>(target(entry)));
        return true;
      }
      push_back_token(cx, cx.token, nullptr);
      cx.token = p;
      return false;
    }
  }
  return false;
}

// The program runs in the "C" locale: only a-z have upper-case forms.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool follows_any(AsmContext& cx, std::initializer_list<const char*> texts) {
  // The first character that follows decides most tests: a text whose own
  // first character differs is passed over without a walk.
  const std::string& line = cx.line;
  size_t pos = cx.scan_pos;
  while (pos < line.size() && is_white(line[pos])) {
    ++pos;
  }
  const char next = pos < line.size() ? ascii_upper(line[pos]) : '\0';
  for (const char* t : texts) {
    const char* first = t;
    while (*first == ' ' || *first == '\t') {
      ++first;
    }
    if (*first && ascii_upper(*first) != next) {
      continue;
    }
    if (source_text_follows(cx, t)) {
      return true;
    }
  }
  return false;
}

bool is_binary_operator(int code) {
  return code == T_ASSIGN || (code >= T_PLUS && code <= T_CARET) || (code >= T_ANDAND && code <= T_NE);
}

// The expression on top of the stack, folded in place.
AsmExpr* folded_top(AsmContext& cx) {
  AsmParserState& st = parser_state(cx);
  TokenValue& top = st.values[st.depth];
  if (top.expr) {
    eval_in_place(cx, top.expr);
  }
  return top.expr.get();
}

bool top_folds_to(AsmContext& cx, int32_t n) {
  const AsmExpr* e = folded_top(cx);
  return e && e->op == OP_CONST && e->value == n;
}

}  // namespace

__attribute__((noinline)) void clear_pack(TokenValue& v) { v.pack.clear(); }

GrammarActions grammar_actions(const AsmRuleAction* by_rule, const int32_t* arguments,
                               std::initializer_list<AsmRuleAction> textless, AsmRuleAction clears_top_text) {
  GrammarActions g;
  g.by_rule = by_rule;
  g.arguments = arguments;
  const int rules = tables().num_rules;
  g.text_use.assign(size_t(rules), kReadsTexts);
  for (int r = 0; r < rules; ++r) {
    const AsmRuleAction a = by_rule[r];
    if (!a) {
      g.text_use[size_t(r)] = kNoAction;
      continue;
    }
    if (a == pass_up_value || a == pass_up_previous) {
      g.text_use[size_t(r)] = a == pass_up_value ? kPassUpValue : kPassUpPrevious;
      continue;
    }
    if (a == clears_top_text) g.text_use[size_t(r)] = kClearsTopText;
    for (AsmRuleAction n : kParserTextless)
      if (a == n) g.text_use[size_t(r)] = kNoTexts;
    for (AsmRuleAction n : textless)
      if (a == n) g.text_use[size_t(r)] = kNoTexts;
  }
  return g;
}

AsmParserState& make_parser_state(AsmContext& cx) {
  if (!cx.parser_state) {
    auto st = std::make_unique<AsmParserState>();
    st->actions = cx.grammar_actions->by_rule;
    st->arguments = cx.grammar_actions->arguments;
    st->text_use = cx.grammar_actions->text_use.data();
    st->tests_predicates = states_testing_predicates();
    cx.parser_state = std::move(st);
  }
  return static_cast<AsmParserState&>(*cx.parser_state);
}

void release_parser_state(AsmContext& cx) { cx.parser_state.reset(); }

void set_equate_location_mode(AsmContext& cx, bool on) { parser_state(cx).dollar_is_equate_location = on; }

bool source_text_follows(AsmContext& cx, const char* text) {
  const std::string& line = cx.line;
  size_t pos = cx.scan_pos;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ' || *p == '\t') {
      continue;
    }
    while (pos < line.size() && is_white(line[pos])) {
      ++pos;
    }
    if (pos >= line.size() || ascii_upper(line[pos]) != ascii_upper(*p)) {
      return false;
    }
    ++pos;
  }
  return true;
}

namespace {

// The predicates that read the source text ahead. Kept apart from the
// others: their lists of texts are set up on entry, which the predicates
// about the stack and the mode should not pay for.
__attribute__((noinline)) bool text_predicate_holds(AsmContext& cx, int n) {
  switch (n) {
    case 0: return follows_any(cx, {",IX", ",IY", ",BC", ",DE", ",SP"});
    case 2: return follows_any(cx, {",HL", ",A"});
    case 3: return !follows_any(cx, {"(C)", "(BC)"});
    case 4: return !follows_any(cx, {"(HL)", "IXH", "IXL", "IYH", "IYL"});
    case 5: return follows_any(cx, {"(IX+", "(IY+", "(IX-", "(IY-", "(IX)", "(IY)", "(C)"});
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
      return source_text_follows(cx, "(") && !follows_any(cx, {"(HL)", "(IX+", "(IX-", "(IY+", "(IY-", "(IX)", "(IY)"});
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: return follows_any(cx, {"IXH", "IXL", "IYH", "IYL"});
    case 17: return !follows_any(cx, {",HL", ",A"});
    case 18: return follows_any(cx, {",BC", ",DE", ",IX", ",IY", ",SP"});
    case 20: return follows_any(cx, {"(IX", "(IY"});
    case 21: return source_text_follows(cx, "(HL");
    case 22: return follows_any(cx, {"(IX+", "(IY+", "(IX-", "(IY-"});
    default: return false;
  }
}

}  // namespace

bool parser_predicate_holds(AsmContext& cx, int n) {
  AsmParserState& st = parser_state(cx);
  switch (n) {
    case 0: return cx.adl && text_predicate_holds(cx, n);
    case 1:
    case 23: return cx.adl;
    case 19: return true;
    case 24: {
      const bool ends =
          cx.token == T_COMMA || cx.token == T_END_OF_STATEMENT || (cx.token == T_RPAREN && st.paren_depth == 0);
      if (!ends) {
        return false;
      }
      if (is_const(st.values[st.depth].expr.get())) return false;  // folded, and no float
      const AsmExpr* e = folded_top(cx);
      return e && contains_float(e);
    }
    case 25: {
      if (is_binary_operator(cx.token) || !st.values[st.depth].expr) {
        return false;
      }
      if (is_const(st.values[st.depth].expr.get())) return true;  // folded, and no float
      const AsmExpr* e = folded_top(cx);
      return e && !contains_float(e);
    }
    case 26:
    case 27: return top_folds_to(cx, 1);
    case 28:
    case 29: return top_folds_to(cx, 0);
    case 30: {
      const TokenValue& top = st.values[st.depth];
      return !top.symbol || label_at_line_start(cx, top);
    }
    default: return text_predicate_holds(cx, n);  // the rest read the text ahead
  }
}

void parse_line(AsmContext& cx) {
  AsmParserState& st = parser_state(cx);
  st.depth = 0;
  st.state = 0;
  st.states[0] = 0;
  st.stop = false;
  st.paren_depth = 0;
  st.clauses.clear();
  store_value(cx, st, 0, nullptr);
  scan_token_viewing(cx);
  // Only accepting and recovery stop the parse.
  for (;;) {
    if (insert_predicate(cx, st)) {
      continue;  // shifted; the new state may test its own predicates
    }
    const uint32_t entry = action_before_predicates_at(st.state, cx.token);
    const uint32_t k = kind(entry);
    if (k == velmora::lalr::kReduce) {
      reduce(cx, st, static_cast<int>(target(entry)));
    } else if (k == velmora::lalr::kShift || k == velmora::lalr::kShiftNoValue) {
      shift(cx, st, static_cast<int>(target(entry)));
    } else if (k == velmora::lalr::kAccept) {
      st.stop = true;
      break;
    } else {
      perform(cx, st, entry);  // recovery
      if (st.stop) break;
    }
  }
  // No expression of this line stays referenced from the stack. The texts
  // and views stay (nothing reads a slot before a push or a clear has
  // written it, views included).
  for (int i = 0; i <= st.deepest; ++i) {
    TokenValue& v = st.values[i];
    v.expr.reset();
    v.symbol = nullptr;
    v.pack.clear();
  }
  st.deepest = 0;
  keep_token_text(cx);
  clear_value(st.result);
}

bool keyword_acceptable(AsmContext& cx, int code) {
  if (cx.preprocessing) {
    return true;
  }
  const AsmParserState& st = parser_state(cx);
  const int state = st.state;
  if (kind(action_at(state, code)) != velmora::lalr::kError) {
    return true;
  }
  // The parser tests the state's predicates before it acts on the token, so
  // a word the state takes once a predicate is inserted is a keyword too (a
  // mnemonic after a label written without a colon).
  if (!st.tests_predicates[state]) {
    return false;
  }
  for (int32_t i = direct::kPredicateStart[state]; i < direct::kPredicateStart[state + 1]; ++i) {
    const uint32_t e = action_at(state, direct::kPredicateTerms[i]);
    if (kind(e) == velmora::lalr::kShift &&
        kind(action_at(static_cast<int>(target(e)), code)) != velmora::lalr::kError) {
      return true;
    }
  }
  return false;
}

PreprocessorValue parse_preprocessor_expression(AsmContext& cx) {
  AsmParserState& st = parser_state(cx);
  st.pp_error = false;
  st.pp_result = PreprocessorValue{};
  push_back_token(cx, T_PRE_PREPROCESSOR_ENTRY, nullptr);
  parse_line(cx);
  if (st.pp_error) {
    asm_error(cx, 1, "Syntax Error - Illegal pre-processor expression");
  }
  PreprocessorValue result = std::move(st.pp_result);
  st.pp_result = PreprocessorValue{};
  return result;
}

PreprocessorValue parse_preprocessor_value(AsmContext& cx, bool keep) {
  set_equate_location_mode(cx, keep);
  PreprocessorValue v = parse_preprocessor_expression(cx);
  set_equate_location_mode(cx, false);
  if (v.kind == PreprocessorValue::Expression && !keep) {
    ExprRef folded = eval_expr(cx, v.expr);
    if (refers_to_undefined(folded.get())) {
      asm_error(cx, 7, "Forward referenced/external label(s) not allowed in this expression");
      v.expr = make_const(0);
    } else {
      v.expr = make_const(value_of(cx, folded.get()));
    }
  }
  return v;
}
