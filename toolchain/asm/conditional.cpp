// Conditional assembly: the stack of open conditionals, the handlers of the
// IF family, ELIF, ELSE and ENDIF, and the loop that drops the lines of a
// false branch (recognising only the conditional directives in them).
//
// Layer: statements (README.md).
#include "conditional.h"

#include <cstring>

#include "asm_tokens.h"
#include "directive_state.h"
#include "macros.h"
#include "messages.h"
#include "parser.h"
#include "record_list.h"
#include "scanner.h"
#include "segments.h"
#include "source.h"

namespace {

enum ListMark { kBeginUnlisted = 22, kEndUnlisted = 23, kSkipLine = 24 };

bool enclosing_skipping(const DirectiveState& st) {
  size_t n = st.conditions.size();
  return n >= 2 && st.conditions[n - 2].skipping;
}

void elif_directive(AsmContext& cx) {
  DirectiveState& st = directive_state(cx);
  if (st.conditions.empty()) {
    asm_error(cx, 9, "Unexpected \"ELIF\" conditional");
    return;
  }
  CondLevel& level = st.conditions.back();
  if (level.taken || level.locked || enclosing_skipping(st)) {
    level.skipping = true;
    return;
  }
  const bool d = preprocessor_integer(cx) != 0;
  CondLevel& after = directive_state(cx).conditions.back();
  if (after.skipping) after.skipping = !d;
  else after.skipping = true;  // an ELSE before it was assembled
  if (d) after.locked = true;
}

void else_directive(AsmContext& cx) {
  DirectiveState& st = directive_state(cx);
  if (st.conditions.empty()) {
    asm_error(cx, 10, "Unexpected \"ELSE\" conditional");
    return;
  }
  CondLevel& level = st.conditions.back();
  if (level.taken || level.locked || enclosing_skipping(st)) level.skipping = true;
  else level.skipping = !level.skipping;
}

void endif_directive(AsmContext& cx) {
  DirectiveState& st = directive_state(cx);
  if (st.conditions.empty()) {
    asm_error(cx, 11, "Illegal \"endif\" directive");
    return;
  }
  st.conditions.pop_back();
}

// Runs ELIF, ELSE or ENDIF; false for any other token.
bool switch_or_close(AsmContext& cx, int code) {
  switch (code) {
    case T_PRE_ELIF: elif_directive(cx); return true;
    case T_PRE_ELSE: else_directive(cx); return true;
    case T_PRE_ENDIF: endif_directive(cx); return true;
    default: return false;
  }
}

// IFDEF name: a symbol of any kind but "only referenced so far".
int32_t defined_name(AsmContext& cx, bool* ok) {
  std::string text;
  int code;
  do code = preprocess_token(cx, &text);
  while (code == T_BLANK);
  *ok = code == T_IDENTIFIER;
  if (!*ok) return 0;
  SymbolEntry* s = sym_lookup(cx, text, SYM_UNDEFINED);
  return s && s->kind != SYM_UNDEFINED;
}

// IFDIFF / IFSAME: 1 when the texts differ, 0 when they are equal, -1
// without a comma.
int texts_differ(AsmContext& cx) {
  const std::string& s = cx.line;
  size_t p = cx.scan_pos;
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  size_t comma = p;
  while (comma < s.size() && s[comma] != ',' && s[comma] != '\r' && s[comma] != '\n') ++comma;
  if (comma >= s.size() || s[comma] != ',') return -1;
  std::string first = s.substr(p, comma - p);
  size_t e = comma + 1;
  while (e < s.size() && !std::strchr(" \t\r\n", s[e])) ++e;
  std::string second = s.substr(comma + 1, e - comma - 1);
  return first != second;
}

// Keeps a conditional directive's own line out of the listing.
void mark_directive_line(AsmContext& cx) {
  if (cx.settings.condlist) return;
  if (cx.current_macro_line) cx.current_macro_line->not_listed = 1;
  else append_statement(cx, kSkipLine);
}

}  // namespace

bool is_conditional_opener(int code) {
  switch (code) {
    case T_PRE_IF:
    case T_PRE_IFDEF:
    case T_PRE_IFNDEF:
    case T_PRE_IFMA:
    case T_PRE_IFNMA:
    case T_PRE_IFDIFF:
    case T_PRE_IFNDIFF:
    case T_PRE_IFZ: return true;
    default: return false;
  }
}

bool is_conditional_token(int code) {
  return is_conditional_opener(code) || code == T_PRE_ELIF || code == T_PRE_ELSE || code == T_PRE_ENDIF;
}

void push_condition(AsmContext& cx, int32_t value) {
  DirectiveState& st = directive_state(cx);
  CondLevel level;
  level.value = value;
  if (st.conditions.empty() || !st.conditions.back().skipping) {
    level.skipping = value == 0;
    level.locked = false;
  } else {
    level.skipping = true;
    level.locked = true;
  }
  level.taken = !level.skipping;
  st.conditions.push_back(level);
}

void close_condition(AsmContext& cx) {
  DirectiveState& st = directive_state(cx);
  if (!st.conditions.empty()) st.conditions.pop_back();
}

bool conditional_directive(AsmContext& cx, int code) {
  switch (code) {
    case T_PRE_IF: push_condition(cx, preprocessor_integer(cx) != 0); break;
    case T_PRE_IFDEF:
    case T_PRE_IFNDEF: {
      bool ok = false;
      int32_t defined = defined_name(cx, &ok);
      if (!ok) {
        asm_error(cx, 18, "Illegal conditional syntax, expecting symbol name");
        push_condition(cx, 0);
      } else {
        push_condition(cx, code == T_PRE_IFDEF ? defined : !defined);
      }
      break;
    }
    case T_PRE_IFMA:
    case T_PRE_IFNMA: {
      int32_t n = preprocessor_integer(cx);
      int32_t value = 0;
      int given = macro_arguments_given(cx);
      if (given >= 0) {
        if (code == T_PRE_IFMA) value = n != 0 ? macro_argument_given(cx, n) : given == 0;
        else value = n != 0 ? !macro_argument_given(cx, n) : given > 0;
      }
      push_condition(cx, value);
      break;
    }
    case T_PRE_IFDIFF:
    case T_PRE_IFNDIFF: {
      int differ = texts_differ(cx);
      push_condition(cx, differ < 0 ? 0 : (code == T_PRE_IFDIFF ? differ : !differ));
      break;
    }
    default:
      if (!switch_or_close(cx, code)) return false;
      break;
  }
  mark_directive_line(cx);
  skip_false_block(cx);
  return true;
}

void skip_false_block(AsmContext& cx) {
  DirectiveState& st = directive_state(cx);
  if (st.conditions.empty() || !st.conditions.back().skipping) return;
  bool begin_mark = false, listmac_off = false;
  if (!cx.settings.condlist) {
    if (cx.current_macro_line) {
      if (cx.settings.listmac) {
        finish_macro_line(cx);
        cx.settings.listmac = false;
        listmac_off = true;
      }
    } else {
      append_statement(cx, kBeginUnlisted);
      begin_mark = true;
    }
  }
  for (;;) {
    if (cx.current_macro_line) {
      finish_macro_line(cx);
      cx.current_macro_line.reset();
    }
    if (!read_source_line(cx)) {
      --cx.line_number;
      asm_error(cx, 12, "EOF found within conditional assembly");
      ++cx.line_number;
      directive_state(cx).conditions.clear();
      break;
    }
    cx.scan_pos = 0;
    cx.pushed_count = 0;
    std::string text;
    int code = first_keyword(cx, &text);
    if (code == T_IDENTIFIER) code = first_keyword(cx, &text);  // a labelled directive
    if (!switch_or_close(cx, code) && is_conditional_opener(code)) push_condition(cx, 0);
    DirectiveState& now = directive_state(cx);
    if (now.conditions.empty() || !now.conditions.back().skipping) break;
  }
  if (begin_mark) {
    append_statement(cx, kEndUnlisted);
    if (!cx.settings.condlist) append_statement(cx, kSkipLine);
  }
  if (listmac_off) {
    cx.settings.listmac = true;
    finish_macro_line(cx);
  }
}

int32_t preprocessor_integer(AsmContext& cx) {
  cx.pushed_count = 0;
  PreprocessorValue v = parse_preprocessor_value(cx, false);
  switch (v.kind) {
    case PreprocessorValue::Expression: return v.expr ? v.expr->value : 0;
    case PreprocessorValue::Float: return float_is_zero(v.fvalue) ? 0 : 1;
    case PreprocessorValue::String: return v.text.empty() ? 0 : 1;
    default: return 0;
  }
}
