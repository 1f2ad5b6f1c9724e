// The debugger command executor's codes: the numbers by which the command
// grammar's rule actions (grammar/commands.grammar: `exec CMDCODE_GO`, ...)
// and the rule actions' own forms (ruleactions.cpp) reach the executor's
// table (cmdactions/executor.cpp) and the operations other command actions
// install there. One list, so the grammar and the executor name a code the
// same way; the numbers are the executor's documented codes, which batch
// files and tests name by number.
//
// Codes the grammar passes without an executor row (the profile, history,
// stimulus-file, code and memory display forms) report "Invalid case
// defined in INTERP." as every unknown code does.
#pragma once
#include <cstdint>

enum CmdCode : int32_t {
    // Loading, run control and the session.
    CMDCODE_UPLOAD = 3,                  // UPLOAD: load the executable, then connect
    CMDCODE_VERIFY = 4,                  // VERIFY
    CMDCODE_RESET = 5,                   // RESET
    CMDCODE_GO = 6,                      // GO
    CMDCODE_GO_TO_FUNCTION = 7,          // GO function
    CMDCODE_STEP = 9,                    // STEP [count]
    CMDCODE_STEP_IN = 10,                // STEPIN [count]
    CMDCODE_STOP = 84,                   // STOP, BREAK
    CMDCODE_STEP_OUT = 85,               // STEPOUT [count]
    CMDCODE_CONNECT = 98,                // CONNECT
    CMDCODE_DOWNLOAD = 99,               // DOWNLOAD
    CMDCODE_UPDATE_DEBUG_WINDOWS = 130,  // UPDATE DEBUGWIN

    // History (no executor row).
    CMDCODE_DELETE_HISTORY = 13,
    CMDCODE_DISABLE_HISTORY = 14,
    CMDCODE_ENABLE_HISTORY = 15,
    CMDCODE_HISTORY = 16,  // HISTORY text start [TO end] count
    CMDCODE_LIST_HISTORY = 19,
    CMDCODE_SHOW_HISTORY = 25,

    // Breakpoints.
    CMDCODE_LIST_BREAKPOINTS = 17,   // LIST BP
    CMDCODE_CANCEL_ALL = 37,         // CANCEL ALL, CLEAR ALL
    CMDCODE_CANCEL_LINE = 38,        // CANCEL [MOD] LINE n
    CMDCODE_CANCEL_SYMBOL = 39,      // CANCEL symbol
    CMDCODE_CANCEL_BREAKPOINT = 40,  // CANCEL BP n
    CMDCODE_DISABLE_ALL_BREAKPOINTS = 41,
    CMDCODE_DISABLE_BREAKPOINT = 42,
    CMDCODE_ENABLE_ALL_BREAKPOINTS = 43,
    CMDCODE_ENABLE_BREAKPOINT = 44,
    CMDCODE_BREAKPOINT_AT_LINE = 48,      // BP [TEMP] [MOD] LINE n ...
    CMDCODE_BREAKPOINT_AT_SYMBOL = 49,    // BP [TEMP] symbol ...
    CMDCODE_BREAKPOINT_AT_ADDRESS = 50,   // BP [TEMP] AT address ...
    CMDCODE_BREAKPOINT_WHEN = 51,         // BP WHEN access [REG] address [MASK m]
    CMDCODE_CANCEL_BREAKPOINT_WHEN = 94,  // CANCEL BP WHEN [REG] address

    // Code, memory, modules, files and calls (no executor row).
    CMDCODE_LIST_CALLS = 18,
    CMDCODE_SHOW_CODE = 22,
    CMDCODE_SHOW_MEMORY = 26,
    CMDCODE_LIST_MODULES = 28,
    CMDCODE_LIST_FILES = 83,

    // Registers, symbols, cycles and watches.
    CMDCODE_SHOW_CYCLES = 24,
    CMDCODE_SHOW_REGISTER = 29,       // SHOW REG "name"
    CMDCODE_SHOW_REGISTER_FILE = 30,  // SHOW REG [file] [: bank]
    CMDCODE_LIST_SYMBOL = 31,
    CMDCODE_LIST_SYMBOLS = 32,
    CMDCODE_SHOW_WATCH = 33,
    CMDCODE_SHOW_WATCH_FUNCTION = 34,
    CMDCODE_SHOW_WATCH_LOCALS = 35,
    CMDCODE_SHOW_WATCH_ALL = 36,
    CMDCODE_LIST_WATCH = 82,
    CMDCODE_SET_REGISTER = 128,         // SET REG "name" "value"
    CMDCODE_SHOW_REGISTER_GROUP = 129,  // SHOW REGGROUP "name"

    // Profiling (no executor row).
    CMDCODE_DEFINE_PROFILE_RANGE = 58,
    CMDCODE_DEFINE_PROFILE_FUNCTION = 59,
    CMDCODE_DEFINE_PROFILE_ALL = 61,
    CMDCODE_RESET_PROFILE = 62,
    CMDCODE_START_PROFILE = 63,
    CMDCODE_STOP_PROFILE = 64,
    CMDCODE_SHOW_PROFILE = 65,

    // Stimulus files and windows (no executor row).
    CMDCODE_DEFINE_INTERRUPT_FILE = 66,
    CMDCODE_DELETE_INTERRUPT_FILE = 67,
    CMDCODE_ENABLE_INTERRUPT_FILE = 68,
    CMDCODE_DISABLE_INTERRUPT_FILE = 69,
    CMDCODE_DEFINE_INPUT_FILE = 70,
    CMDCODE_DELETE_INPUT_FILE = 71,
    CMDCODE_ENABLE_INPUT_FILE = 72,
    CMDCODE_DISABLE_INPUT_FILE = 73,
    CMDCODE_DEFINE_OUTPUT_FILE = 74,
    CMDCODE_DELETE_OUTPUT_FILE = 75,
    CMDCODE_ENABLE_OUTPUT_FILE = 76,
    CMDCODE_DISABLE_OUTPUT_FILE = 77,
    CMDCODE_DEFINE_OUTPUT_WINDOW = 78,
    CMDCODE_DELETE_OUTPUT_WINDOW = 79,
    CMDCODE_ENABLE_OUTPUT_WINDOW = 80,
    CMDCODE_DISABLE_OUTPUT_WINDOW = 81,

    // The evaluator's codes and the refused forms.
    CMDCODE_SYMBOL_LOCATION = 95,    // a static symbol's location as its value
    CMDCODE_WDIPUT = 96,             // WDIPUT: not supported
    CMDCODE_UNSUPPORTED_VALUE = 97,  // not supported, the result 0 stored
    CMDCODE_SHELL_COMMAND = 102,     // SHELLCMD [WAIT] "text": not supported

    // Flash and OTP programming.
    CMDCODE_FLASH = 100,  // FLASH operation [REPEAT]
    CMDCODE_FLASH_SETUP = 101,
    CMDCODE_OTP = 120,
    CMDCODE_OTP_SETUP = 121,
    CMDCODE_FLASH_OPTIONS = 123,
    CMDCODE_FLASH_HELP = 124,

    // Trace and trigger events.
    CMDCODE_TRACE_SETUP = 103,
    CMDCODE_EVENTS_SETUP = 104,
    CMDCODE_EVENTS_DISABLE = 105,
    CMDCODE_EVENTS_ENABLE = 106,
    CMDCODE_EVENTS_RESET = 107,
    CMDCODE_EVENT_PORT_FORM = 108,      // EVENT ... WHEN ... THEN ...: the port form
    CMDCODE_EVENT_REGISTER_FORM = 109,  // the same: the register form
    CMDCODE_TRACE_SET = 110,
    CMDCODE_TRACE_GET = 111,
    CMDCODE_TRACE_CLEAR = 112,
    CMDCODE_EVENTS_RESET_NUMBER = 113,  // EVENTS RESET : n

    // Checksums, the FBDS size and memory files.
    CMDCODE_CRC = 114,
    CMDCODE_CHECKSUM = 115,
    CMDCODE_SHOW_FBDS_SIZE = 116,
    CMDCODE_SET_FBDS_SIZE = 117,
    CMDCODE_LOAD_MEMORY = 125,  // LOADMEM
    CMDCODE_SAVE_MEMORY = 126,  // SAVEMEM
    CMDCODE_FILL_MEMORY = 127,  // FILLMEM
};
