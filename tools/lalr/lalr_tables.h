// Read-only LR parse tables written by lalrgen, and their look-ups.
//
// Every parser of the suite (assembler lines, command language, linker
// commands, code selection) runs on one of these. The tables are exact: an
// entry is non-error only where the automaton shifts, reduces or accepts, so
// acceptable() answers "can the parser act on this terminal here" without
// default reductions blurring the answer. Both matrices are stored as a comb:
// row r's entries live at base[r] + column, owned when check[] names r.
#pragma once

#include <cstdint>
#include <span>

namespace velmora::lalr {

// Entry layout: kind in the low three bits, rule or state above them.
enum Kind : uint32_t { kError = 0, kReduce = 1, kShift = 2, kShiftNoValue = 3, kAccept = 4 };

// One slot of a packed table: the state that owns it, and its entry. Kept
// side by side so a look-up touches one cache line.
struct Slot {
  int32_t check;  // owning state, or -1
  uint32_t entry;
};

constexpr uint32_t kind(uint32_t entry) { return entry & 7u; }
constexpr uint32_t target(uint32_t entry) { return entry >> 3; }

struct Tables {
  int num_terminals;
  int num_nonterminals;
  int num_rules;  // including rule 0, the start rule
  int num_states;
  int end_terminal;
  int error_terminal;  // -1 when the grammar has none

  const uint16_t* rule_lhs_table;
  const uint8_t* rule_length_table;

  const int32_t* action_base;  // per state
  const Slot* action_slots;
  int32_t action_size;

  const int32_t* goto_base;
  const Slot* goto_slots;
  int32_t goto_size;

  const int32_t* predicate_start;  // num_states + 1 offsets into predicate_terms
  const uint16_t* predicate_terms;

  const char* const* terminal_names;  // per terminal; nullptr where undeclared
  const char* const* rule_texts;      // per rule
  const char* const* action_names;    // per rule; nullptr when the rule has none

  int first_predicate;  // lowest predicate terminal, -1 when there are none
  int predicate_count;  // predicate terminals span first..first+count-1
  // Per state: the reduction it makes ahead of its lowest-numbered predicate
  // that it reduces on, else kError (see action_before_predicates).
  const uint32_t* reduce_before_predicate;

  uint32_t action(int state, int terminal) const {
    // One unsigned comparison each tests both ends of the ranges.
    if (static_cast<uint32_t>(terminal) >= static_cast<uint32_t>(num_terminals)) {
      return kError;
    }
    const int64_t slot = int64_t{action_base[state]} + terminal;
    if (static_cast<uint64_t>(slot) >= static_cast<uint64_t>(action_size) || action_slots[slot].check != state) {
      return kError;
    }
    return action_slots[slot].entry;
  }

  bool acceptable(int state, int terminal) const { return kind(action(state, terminal)) != kError; }

  // The action a predicate-driven parser takes: the terminal's own action;
  // where there is none but the state reduces ahead of a predicate (the
  // value a predicate is about must first be reduced), that reduction, so
  // the predicate is then tested in the state that can shift it.
  uint32_t action_before_predicates(int state, int terminal) const {
    const uint32_t entry = action(state, terminal);
    if (kind(entry) != kError || is_predicate(terminal)) {
      return entry;
    }
    return reduce_before_predicate[state];
  }

  bool is_predicate(int terminal) const {
    return first_predicate >= 0 && terminal >= first_predicate && terminal < first_predicate + predicate_count;
  }

  // The state after reducing to `nonterminal` with `state` on top; -1 when
  // the automaton has no such transition (a correct parse never asks).
  int goto_state(int state, int nonterminal) const {
    const int64_t slot = int64_t{goto_base[state]} + nonterminal;
    if (nonterminal < 0 || static_cast<uint64_t>(slot) >= static_cast<uint64_t>(goto_size) ||
        goto_slots[slot].check != state) {
      return -1;
    }
    return static_cast<int>(target(goto_slots[slot].entry));
  }

  // Predicate terminals the state can shift, in ascending number.
  std::span<const uint16_t> predicates(int state) const {
    return {predicate_terms + predicate_start[state],
            static_cast<size_t>(predicate_start[state + 1] - predicate_start[state])};
  }

  int rule_lhs(int rule) const { return rule_lhs_table[rule]; }
  int rule_length(int rule) const { return rule_length_table[rule]; }
  const char* rule_text(int rule) const { return rule_texts[rule]; }
  const char* action_name(int rule) const { return action_names[rule]; }
  const char* terminal_name(int terminal) const {
    return terminal >= 0 && terminal < num_terminals ? terminal_names[terminal] : nullptr;
  }
};

}  // namespace velmora::lalr
