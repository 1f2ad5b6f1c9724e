// The main frame's command enabling as data: each rule names command ids and
// says, over the IDE's named conditions, when they are available, in a small
// text form ("tool allowed target project !commands !building | showtrace":
// a command is enabled when every condition of one of the "|" terms holds,
// "!" negating one). One presenter function evaluates the rules for the
// views, which ask it on every update of a menu entry, tool-bar button or
// key; conditions are read afresh each time, only those a rule names.
#pragma once
#include <bitset>
#include <optional>
#include <string>
#include <vector>

enum FrameCondition : int {
    COND_PROJECT,         // a project is open
    COND_BUILDING,        // the state "building"
    COND_COMMANDS,        // the state "commands running"
    COND_DEBUGGING,       // the state "debugging"
    COND_SESSION,         // a debug session is active
    COND_STARTING,        // a session is being started
    COND_ENDING,          // a session is being ended
    COND_RUNNING,         // the target runs
    COND_TOOL,            // a current debug tool exists
    COND_ALLOWED,         // it allows debugging
    COND_SIMULATOR,       // it is the simulator (or the VDB kind)
    COND_TARGET,          // a current target exists
    COND_ACTIVE_PROJECT,  // the registry has a project for its active path
    COND_VIEW,            // the active child window has an active view
    COND_EDITOR,          // ... and it is a source editor view
    COND_FILES,           // the open project has files
    COND_ICE,             // emulator events and trace for the family and tool
    COND_SHOW_TRACE,      // the support switch "ShowTrace"
    COND_BREAKPOINTS,     // canUseBreakpoints()
    COND_MODIFIED,        // an open document reports itself modified
    COND_SELECTED_FILES,  // the workspace bar has selected files
    COND_MAKER,           // the command's dialog has its maker
    COND_OVERTYPE,        // the active editor is in overtype mode
    COND_COUNT
};

using FrameConditions = std::bitset<COND_COUNT>;

struct EnablingTerm {
    FrameConditions required;
    FrameConditions refused;
};

struct EnablingRule {
    std::vector<int> ids;
    std::string text;                 // the rule as written
    std::vector<EnablingTerm> terms;  // parsed from it
};

// The table, parsed once.
const std::vector<EnablingRule>& enablingRules();
// The rule of a command; null when the table has none.
const EnablingRule* enablingRuleOf(int command);
// Parses a rule text; throws std::invalid_argument on an unknown word.
std::vector<EnablingTerm> parseEnablingRule(const std::string& text);
// The conditions one of the terms needs, or-ed (what must be read).
FrameConditions conditionsOf(const std::vector<EnablingTerm>& terms);
// Whether the terms hold under the conditions.
bool termsHold(const std::vector<EnablingTerm>& terms, const FrameConditions& conditions);
// The commands whose tool-bar button shows pressed while their debug
// window is visible.
bool isPressedCommand(int command);

class MainFrame;
// Reads the named conditions of the IDE as they are now (only those asked
// for), the frame's own (active view, workspace bar) from the frame. The
// command matters for COND_MAKER.
FrameConditions readFrameConditions(MainFrame* frame, const FrameConditions& wanted, int command);
