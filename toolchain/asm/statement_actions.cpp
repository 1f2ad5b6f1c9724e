// The reduction actions of the statement rules (an instruction line, a
// line's label, the instruction error rule), and the registration of the
// grammar's action table with the parser.
//
// Layer: statements (README.md).
#include "statement_actions.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asm_parse_actions.h"
#include "encoder_actions.h"
#include "items.h"
#include "messages.h"
#include "parser.h"
#include "structs.h"
#include "symbols.h"

namespace {

// The instruction lines remembered: by the line's text and what else its
// scan and parse read (the address mode, the CPU, the letter-case rule and
// the reading of hexadecimal names), the fields and instruction its first
// parse handed to close_item. Such a line's parse does nothing else that
// outlives it: its operand counter ends at 1 and its current instruction is
// the one kept; the record, the location and the pending labels are
// close_item's, which makes them again from the fields. The table holds a
// few thousand lines, the most any source repeats.
struct LineMemo : AsmExtension {
  static constexpr size_t kMostLines = 4096;
  struct Line {
    uint64_t hash = 0;
    uint32_t setting = 0;
    std::string text;
    std::vector<ItemField> fields;  // constants only
    int32_t instruction = -1;
  };
  std::vector<Line> lines = std::vector<Line>(2 * kMostLines);  // open addressing, half full at most
  size_t used = 0;
  // While a line is parsed: whether its instruction's fields were taken,
  // and they.
  bool listening = false;
  int captures = 0;
  std::vector<ItemField> fields;
  int32_t instruction = -1;
};

LineMemo& line_memo(AsmContext& cx) {
  if (!cx.line_memo) cx.line_memo = std::make_unique<LineMemo>();
  return static_cast<LineMemo&>(*cx.line_memo);
}

uint64_t text_hash(const std::string& text, uint32_t setting) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ setting;
  const char* p = text.data();
  size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  for (; n; ++p, --n) h = (h ^ uint8_t(*p)) * 0x100000001B3ull;
  return h ^ (h >> 29);
}

uint32_t line_setting(const AsmContext& cx) {
  return uint32_t(cx.adl) | uint32_t(cx.settings.igcase) << 1 | uint32_t(cx.hex_identifiers) << 2 |
         uint32_t(cx.settings.cpu & 0xFF) << 8;
}

// The slot of the line, or the empty slot it would take.
LineMemo::Line& memo_slot(LineMemo& memo, uint64_t hash, uint32_t setting, const std::string& text) {
  const size_t mask = memo.lines.size() - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    LineMemo::Line& l = memo.lines[i];
    if (l.text.empty() || (l.hash == hash && l.setting == setting && l.text == text)) return l;
  }
}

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
  if (cx.line_memo) {
    LineMemo& memo = line_memo(cx);
    if (memo.listening) {
      ++memo.captures;
      memo.fields = cx.statement_fields;
      memo.instruction = cx.current_instruction;
    }
  }
  close_item(cx);
  cx.operand_number = 1;
}

void parse_statement_line(AsmContext& cx) {
  // Not while a structure is declared (its statements are refused) or with
  // usage counted (the parse counts what it meets).
  if (cx.in_struct || cx.in_union || cx.settings.metrics || cx.line.size() > 200) {
    parse_line(cx);
    return;
  }
  LineMemo& memo = line_memo(cx);
  const uint32_t setting = line_setting(cx);
  const uint64_t hash = text_hash(cx.line, setting);
  LineMemo::Line& known = memo_slot(memo, hash, setting, cx.line);
  if (!known.text.empty()) {
    cx.statement_fields.assign(known.fields.begin(), known.fields.end());
    cx.current_instruction = known.instruction;
    close_item(cx);
    cx.operand_number = 1;
    return;
  }
  const int64_t messages = cx.message_calls;
  const int32_t errors = cx.errors, warnings = cx.warnings;
  cx.line_plain = true;
  memo.listening = memo.used < LineMemo::kMostLines;
  memo.captures = 0;
  parse_line(cx);
  const bool plain = memo.listening && memo.captures == 1 && cx.line_plain && cx.message_calls == messages &&
                     cx.errors == errors && cx.warnings == warnings;
  memo.listening = false;
  if (!plain) return;
  for (const ItemField& f : memo.fields)
    if (f.value || f.check) return;
  // No line is added while one is parsed: the slot found before is free.
  known.hash = hash;
  known.setting = setting;
  known.text = cx.line;
  known.fields = memo.fields;
  known.instruction = memo.instruction;
  ++memo.used;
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
