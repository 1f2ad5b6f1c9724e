// The debugger command executor: the one dispatcher through which the
// command forms run debugger, breakpoint, register, symbol, flash, OTP,
// trace, checksum and memory commands by a code (CmdCode, commandcodes.h,
// which the command grammar names too).
//
// The executor is a table: each row names a code, how each operand the
// form passes is converted (texts that stand for numbers, records loaded
// into integers, option-bit lists into masks, ...) and the operation that
// does the work. Codes without a row report "Invalid case defined in
// INTERP.". The rows of the flash, OTP, checksum, memory-file, FBDS, trace
// and trigger-event codes carry their conversions; their operations are
// installed by the command actions that own them (setExecutorOperation),
// and until then they report the command as unsupported.
//
// Failures are messages only: the executor never throws (an exception of
// an operation becomes an error message) and answers 0 only for a function
// that GO cannot find (CMDCODE_GO_TO_FUNCTION) and for a value that is no
// static symbol (CMDCODE_SYMBOL_LOCATION).
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cmdvalue.h"
#include "commandcodes.h"

namespace velmora::cmdactions {

// How an operand reaches the operation.
enum class Convert : uint8_t {
    AsIs,          // the operand as the form passed it
    Text,          // a text; null stays absent
    Integer,       // a number, or a record's integer (a symbol read first)
    Hex,           // a hexadecimal text; absent or empty -1
    HexOrZero,     // the same, absent or empty 0 (the memory commands)
    Decimal,       // a decimal text; absent or empty -1
    BitList,       // comma-separated bit numbers: each sets bit n mod 32
    EventFirst,    // "DISABLE" becomes "000"
    EventOther,    // "DISABLE" becomes "00"
    OtpIncrement,  // NONE 0, PSEUDORANDOM 1, SEQUENTIAL 2; absent -1
    Pad,           // a hexadecimal text of at most 256; absent -1
};

// One converted operand: the text (present unless the form passed none),
// the number, and the operand as passed (records loaded).
struct ExecutorArg {
    bool present = false;
    std::string text;
    int64_t number = 0;
    CmdOperand operand;

    const char* textOrNull() const { return present ? text.c_str() : nullptr; }
    int32_t integer() const { return static_cast<int32_t>(number); }
};

using ExecutorArgs = std::vector<ExecutorArg>;
// The result is the executor's (1, or 0 where the table says so).
using ExecutorOperation = std::function<int(ExecutorArgs& args)>;

struct ExecutorEntry {
    int code;
    std::vector<Convert> conversions;  // by position; operands beyond are AsIs
    ExecutorOperation operation;       // empty: reported as unsupported
};

// Runs a code with the form's operands. Records the operation changes
// (CMDCODE_SYMBOL_LOCATION, CMDCODE_UNSUPPORTED_VALUE) are written back.
int executeDebugCommand(int code, std::span<CmdOperand> operands);
int executeDebugCommand(int code, std::vector<CmdOperand> operands);

// The operation of a code that has a row (the flash, OTP, trace, event,
// checksum, FBDS and memory-file codes are left to the actions that own
// them); false for a code without one.
bool setExecutorOperation(int code, ExecutorOperation operation);
// The row of a code, or null.
const ExecutorEntry* findExecutorEntry(int code);

// IF: the line of the branch the condition chooses (none: nothing runs).
void runChosenCommand(CmdValue& condition, const char* thenText, const char* elseText);
// QUIT.
void endDebugSessionCommand();

// The symbol's location as its value word when it is a symbol of storage
// class 4 (1), else 0 in the value word (0).
int symbolLocationValue(CmdValue& value);

}  // namespace velmora::cmdactions
