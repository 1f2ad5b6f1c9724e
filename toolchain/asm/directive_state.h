// The run state of the line-level pre-processor and of the directives that
// keep state between lines: macros and their call stack, the conditional
// stack, the warning-state stack, structures and WITH scopes, and the open
// blocks of structured assembly. One DirectiveState per AsmContext, made on
// first use and owned by the context.
//
// Layer: statements (README.md).
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "asm_context.h"

struct MacroParameter {
  std::string name;
  std::string argument;
  bool given = false;  // false: the shared "no argument" marker
};

struct MacroDefinition {
  std::vector<MacroParameter> parameters;
  std::vector<std::string> body;  // lines as read, each ending in "\r\n"
};

struct MacroCallFrame {
  SymbolEntry* macro = nullptr;
  int32_t given = 0;  // arguments bound to parameters
  int32_t call = 0;
  std::vector<bool> parameter_given;  // per parameter, as bound by this call
};

struct CondLevel {
  int32_t value = 0;
  bool skipping = false;
  bool taken = false;
  bool locked = false;
};

struct WarningRule {
  const WarningRule* next = nullptr;
  int32_t number = 0;
  int32_t state = 0;
};

struct WarningFrame {
  WarningFrame* next = nullptr;
  const WarningRule* rules = nullptr;
  bool poppable = false;
};

// What a structure keeps beside its segment record.
struct StructInfo {
  std::string prefix;  // "NAME." or "" for an anonymous structure
  SymbolEntry* base = nullptr;
  std::vector<SymbolEntry*> fields;  // in definition order
  // The same fields as a set, and their names without the first
  // `tails_after` characters (the prefix's length when they were taken):
  // a structure can gather many thousands of fields, and both are asked
  // for at every field recorded and every name read under WITH.
  std::unordered_set<const SymbolEntry*> field_set;
  std::unordered_set<std::string> tails;
  size_t tails_after = 0;
};

struct StructuredBlock {
  int32_t kind = 0;  // 0 IF, 1 WHILE, 2 REPEAT
  int32_t else_seen = 0;
  ExprRef exit_label;
  ExprRef top_label;
  ExprRef next_label;
};

struct DirectiveState : AsmExtension {
  // Macros.
  std::deque<MacroDefinition> macros;
  static constexpr int kCallStackSize = 50;
  MacroCallFrame frames[kCallStackSize];
  int32_t macro_depth = 0;
  int32_t call_counter = 0;
  // The expansion of the current line of the file: the macro called there
  // and the lines queued for it so far (bounded by macro_line_limit); the
  // lines queued by all expansions (bounded by macro_total_limit).
  SymbolEntry* expansion_root = nullptr;
  int64_t expanded_lines = 0;
  int64_t all_expanded_lines = 0;

  // Conditional assembly, innermost level last.
  std::vector<CondLevel> conditions;

  // Warning states. Rules and frames are never freed before the run ends:
  // statement records keep pointing at the rule lists in force.
  std::deque<WarningRule> rule_store;
  std::deque<WarningFrame> frame_store;
  WarningFrame* warning_top = nullptr;
  const WarningRule* pending_rules = nullptr;
  bool one_statement = false;

  // Structures.
  SymbolEntry* open_struct = nullptr;
  std::unordered_map<const SymbolEntry*, StructInfo> structs;
  std::deque<std::vector<SymbolEntry*>> type_lists;  // storage of SymbolEntry::type_list
  std::vector<SymbolEntry*> with_stack;              // innermost last
  int32_t anonymous_structs = 0;

  // Structured assembly.
  std::vector<StructuredBlock> blocks;  // innermost last
  int32_t generated_labels = 0;
  TokenValue branch_scratch;  // the pack actions of a jump being built

  // The spellings (in upper case) of the words the line-level
  // pre-processor acts on, its keywords and the macros' names, for its
  // quick test of a line's first words: the keywords are gathered once they
  // are installed, a macro's name is added as it is defined. Those of up to
  // 16 characters are kept packed, 8 characters to a word, in an
  // open-addressed table at most half full (an empty slot has no first
  // character); longer ones in a list. Before those, by initial (A to Z,
  // then "_"): bit n of line_keyword_lengths is set when a spelling of n
  // characters (31: 31 or more) has that initial, and bit k of
  // line_keyword_seconds when one's second character is k in the same
  // numbering (any other character counts as "A"; 27: a word of one).
  uint32_t line_keyword_lengths[27] = {};
  uint32_t line_keyword_seconds[27] = {};
  struct PackedWord {
    uint64_t low = 0, high = 0;
  };
  bool line_keywords_ready = false;
  std::vector<PackedWord> line_keywords;  // its size a power of two
  size_t line_keyword_count = 0;
  std::vector<std::string> long_line_keywords;

  // The compiler's debug directives: whether the source held any (the run
  // then keeps its records), and the second names of the .BEGFUNC and
  // .ENDFUNC records.
  bool has_debug_directives = false;
  std::unordered_map<const StatementRecord*, std::string> debug_second_names;
};

// Makes the state on first use.
DirectiveState& make_directive_state(AsmContext& cx);
inline DirectiveState& directive_state(AsmContext& cx) {
  if (cx.preprocessor_state) [[likely]]
    return static_cast<DirectiveState&>(*cx.preprocessor_state);
  return make_directive_state(cx);
}

// At the end of the source: reports structured blocks left open and gives
// every typed object its field names. The end of assembly calls it first.
void finish_directives(AsmContext& cx);

// Installs the pre-processor, the warning-state query and the WITH name
// resolution on the context; the context's constructor calls it.
void install_directive_hooks(AsmContext& cx);
