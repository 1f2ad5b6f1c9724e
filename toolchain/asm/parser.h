// The assembler's LR line parser: one table-driven parse per source line,
// with semantic predicates and error recovery. Its reductions run the
// grammar's actions, which the statements register (GrammarActions). The
// tables come from grammar/asm.grammar (plus the encoder's generated form
// rules) through lalrgen.
//
// parse_line and keyword_acceptable (line_parser.h) are the line loop's and
// the scanner's entry points; the conditional-assembly code evaluates its
// expressions with parse_preprocessor_expression.
//
// Layer: parser (README.md).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "asm_context.h"
#include "line_parser.h"
#include "parser_actions.h"
#include "symbols.h"

// The grammar's actions by rule, as the generated tables bind them, with
// the argument each rule gives its action. The statements stage, whose
// actions most of them are, registers them on the context before the first
// parse (install_grammar_actions); the parser calls them only through this.
struct GrammarActions {
  const AsmRuleAction* by_rule = nullptr;
  const int32_t* arguments = nullptr;
  // Per rule, how the parse treats the stack's texts for its action: the
  // texts stay views into the line for actions that neither read nor write
  // one.
  std::vector<uint8_t> text_use;
};
// The actions of the tables `by_rule` and `arguments`, told which of the
// registering stage's actions neither read nor write a text of the stack
// and which one writes the top entry's text without reading it (the
// parser knows its own).
GrammarActions grammar_actions(const AsmRuleAction* by_rule, const int32_t* arguments,
                               std::initializer_list<AsmRuleAction> textless, AsmRuleAction clears_top_text);

// The parser's per-run state: value stack, current state, parenthesis depth
// and the pre-processor's results. One per AsmContext, made on first use and
// owned by the context.
struct AsmParserState : AsmExtension {
  static constexpr int kStackSize = 50;

  int depth = 0;    // index of the top entry
  int deepest = 0;  // highest entry used by the current line
  int state = 0;    // state on top
  bool stop = false;
  int paren_depth = 0;
  uint16_t states[kStackSize] = {};
  // The value records of the stack entries, reused line after line: their
  // text and pending-action buffers keep their capacity.
  TokenValue values[kStackSize];
  // A slot's text while it is still a view into the line (a name the
  // scanner left uncopied, see scan_token_viewing); empty (no data) when
  // the slot's own text is its text. Copied out before any action that may
  // read texts runs.
  std::string_view views[kStackSize];
  // The grammar's actions and their arguments by rule, and per rule how its
  // action uses the stack's texts (GrammarActions).
  const AsmRuleAction* actions = nullptr;
  const int32_t* arguments = nullptr;
  const uint8_t* text_use = nullptr;
  const uint8_t* tests_predicates = nullptr;  // per state

  // The reduction in progress: its rule and right-side length, and the
  // record the action names as the left side's value (none: nullptr).
  int rule = 0;
  int rule_length = 0;
  TokenValue* reduction = nullptr;
  TokenValue result;  // a scratch record the actions may hand up
  TokenValue form_scratch[5];
  // Form scratch records handed out since they were last emptied (bit i:
  // record i); the others are empty already.
  unsigned scratch_in_use = 0;

  // "$" is the equate's own location while the conditional code evaluates
  // an expression with its location flag set.
  bool dollar_is_equate_location = false;

  // Clauses of the DEFINE directive being read.
  std::vector<SegmentClause> clauses;

  // Results of parse_preprocessor_expression.
  bool pp_error = false;
  PreprocessorValue pp_result;
};

// Empties a record's pending actions: out of line, as it is rare and long
// (the actions hold expressions), so clear_value stays small for the parse
// loop.
void clear_pack(TokenValue& v);

// Empties a value record in place, keeping its buffers for reuse.
inline void clear_value(TokenValue& v) {
  v.expr.reset();
  v.symbol = nullptr;
  v.text.clear();
  v.number = 0;
  v.spare[0] = v.spare[1] = v.spare[2] = v.spare[3] = 0;
  if (!v.pack.empty()) clear_pack(v);
}

// Makes the context's parser state on first use.
AsmParserState& make_parser_state(AsmContext& cx);
inline AsmParserState& parser_state(AsmContext& cx) {
  if (!cx.parser_state) return make_parser_state(cx);
  return static_cast<AsmParserState&>(*cx.parser_state);
}
// Drops the context's parser state (the next parse starts a fresh one).
void release_parser_state(AsmContext& cx);
// What the end of a parse does with the current token's text: a text still
// viewed in the line is kept past it.
void keep_token_text(AsmContext& cx);

// Parses the current line behind the pre-processor-expression entry token:
// the first of an integer result (Expression), a floating result (Float), a
// string result (String), else Nothing. A malformed expression reports
// "Syntax Error - Illegal pre-processor expression".
PreprocessorValue parse_preprocessor_expression(AsmContext& cx);
// The value form of EQU, SET and their kin: the rest of the statement as a
// pre-processor expression; with `keep` "$" is the equate's own location and
// an expression stays a tree, else it is folded to an integer constant.
PreprocessorValue parse_preprocessor_value(AsmContext& cx, bool keep);

// Set by the conditional-assembly code around an evaluation whose "$" means
// the location of the equate being read.
void set_equate_location_mode(AsmContext& cx, bool on);

// Tests predicate n (0-30) in the current parser state; exposed for tests.
bool parser_predicate_holds(AsmContext& cx, int n);
// True when the source line from the scanner's position begins with `text`,
// blanks ignored on both sides and letters compared without case.
bool source_text_follows(AsmContext& cx, const char* text);
