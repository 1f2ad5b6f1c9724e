// The rule actions of the command grammar (grammar/commands.grammar), as
// the generated tables name them, and the frame a reduction hands them. The
// executor codes the grammar's actions name come with it (commandcodes.h).
//
// An action runs before the rule's right side is popped: it reads the right
// side's values from the frame and may name a result, which the parser
// pushes for the left side (a cleared value when it names none).
#pragma once
#include "cmdvalue.h"
#include "commandcodes.h"

namespace velmora::cmdlang {

class LineParse;

// One entry of the parser's stack: the state, the grammar symbol that was
// pushed (a terminal, or kNonterminalBase + nonterminal), how the value
// reaches a routine as an operand, an action's own mark, and the value.
struct StackEntry {
    static constexpr int kNonterminalBase = 1000;

    int state = 0;
    int symbol = -1;
    CmdOperand::Form form = CmdOperand::NUMBER;
    int tag = 0;
    CmdValue value;
};

struct RuleFrame {
    LineParse& line;
    int rule;
    int arg;          // the rule's number after the action's name
    int length;       // symbols on the right side
    StackEntry* rhs;  // rhs[0] is the first symbol
    StackEntry result;
    bool hasResult = false;

    StackEntry& at(int i) { return rhs[i - 1]; }  // 1-based, as the rules count
    CmdValue& value(int i) { return rhs[i - 1].value; }
    const char* text(int i) { return rhs[i - 1].value.text; }
    void setResult(const StackEntry& entry) {
        result = entry;
        hasResult = true;
    }
    void setResult(const CmdValue& value, CmdOperand::Form form, int tag = 0) {
        result.value = value;
        result.form = form;
        result.tag = tag;
        hasResult = true;
    }
};

using CmdRuleAction = void (*)(RuleFrame& frame);

}  // namespace velmora::cmdlang

namespace velmora::cmdlang::grammar {

// clang-format off
#define VELMORA_CMD_ACTIONS(X)                                                                                \
    X(print_text) X(file_name) X(number) X(pass) X(default_radix) X(module_operand) X(null_text)               \
    X(null_record) X(empty_text) X(fixed_text) X(watch_mark) X(exwatch_mark) X(examine) X(print_item)           \
    X(identifier) X(register_operand) X(address_operand) X(operator1) X(operator2) X(member) X(conditional)   \
    X(assignment) X(breakpoint) X(exec) X(exec_once) X(exec_zero_first) X(history_to_end) X(define_input)       \
    X(define_output) X(quit) X(show_pc) X(show_frame_pointer) X(assemble) X(uart) X(if_command) X(watch_done)   \
    X(exwatch_done) X(project_open) X(project_close) X(project_new) X(file_add) X(file_remove) X(build)         \
    X(rebuild) X(write_makefile) X(exit_command) X(print_working_directory) X(change_directory)               \
    X(wait_command) X(wait_for_stop) X(configuration_set) X(configuration_delete) X(option_list)              \
    X(option_show) X(option_assignment) X(define_add) X(define_replace) X(define_remove) X(target_help)         \
    X(target_select) X(target_set) X(target_get) X(target_setup) X(target_list) X(target_delete)              \
    X(target_copy) X(target_create) X(target_save) X(debug_tool_help) X(debug_tool_select) X(debug_tool_set)    \
    X(debug_tool_get) X(debug_tool_setup) X(debug_tool_list) X(debug_tool_create) X(debug_tool_save)          \
    X(log_file) X(log_file_append) X(log_on) X(log_off) X(log_banner) X(log_timestamp) X(log_tabs) X(batch)   \
    X(echo) X(print_command) X(shell_command) X(event_command) X(event_part_list) X(event_absent)             \
    X(event_pass) X(event_tirra) X(event_pella) X(event_tirra_text) X(event_trigger_in) X(event_break)
// clang-format on

#define VELMORA_DECLARE_CMD_ACTION(name) void name(RuleFrame& frame);
VELMORA_CMD_ACTIONS(VELMORA_DECLARE_CMD_ACTION)
#undef VELMORA_DECLARE_CMD_ACTION

}  // namespace velmora::cmdlang::grammar
