// C expressions over the program being debugged: operands, the loader and
// writer of target values, the evaluator of one operator and the value
// display, as the command language's rule actions reach them through
// CommandOperations (cmdactions.h installs them).
//
// Every routine works on CmdValue records (cmdvalue.h) and on the
// interpreter running the line (CommandInterpreter::current()): its output
// mode decides whether errors and displays go to the Command page or into
// the line's result text. Target memory and registers are reached only
// through the guarded operations (guarded.h). Nothing here throws for bad
// input: every failure is reported as a message, and those that make the
// rest of the line meaningless end it.
//
// A value's work words: work[0] marks a value read from an object of the
// target (kFromObject), which the display reads again; computed values
// show what they hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "cmdvalue.h"

namespace velmora::cmdactions {

constexpr uint32_t kFromObject = 0x4F424A;

// --- errors and output ---
bool outputCaptured();
// "expression error: " and the message: the line's result text, and with
// output to the Command page also an error there.
void reportExpressionError(const std::string& message);
// Ends the parse of the running line after the current action, which
// failed: the interpreter counts the line as failed.
void endLine();

// --- operands ---
void lookupIdentifier(CmdValue& result, const char* name);
void lookupRegisterOperand(CmdValue& result, const char* name);
void formatAddressOperand(CmdValue& result, const CmdValue& space, const CmdValue& offset);
uint32_t parseAddressOperand(const CmdValue& address, const CmdValue& text);
void findModuleOperand(CmdValue& result, const char* name);
// Brings two loaded operands to a common kind.
void checkOperandTypes(CmdValue& left, CmdValue& right);
// The record of register names the debug information does not know is
// emptied (the end of a session).
void dropUnknownRegisterRecord();

// --- values of the target ---
// Completes a symbol operand (kinds 4 and 5) from its symbol; with fetch 1
// also reads its value. Other kinds are left as they are (a register
// variable or an object reached through a pointer is read when fetch is 1).
void loadOperandValue(CmdValue& value, int fetch);
// Sets the value's kind and size for the type and, with fetch, reads its
// value at value.address, or takes it from the image (the bytes of the
// enclosing object that start at this value) when one is given. False
// after a failed read, which is reported and ends the line.
bool readTypedValue(uint32_t type, CmdValue& value, bool fetch, const uint8_t* image = nullptr,
                    std::size_t imageSize = 0);
// Reads a value loaded from an object again (its register, or its address
// with its type).
bool reloadValue(CmdValue& value);
// Writes the value to the target: to its register when the register flag
// is set, else at value.address by the type. False when nothing was
// written (reported).
bool storeOperandValue(uint32_t type, CmdValue& value);
// The address text of a debug address (empty when there is no CPU).
std::string addressTextOf(uint32_t address);

// --- the evaluator ---
void evaluateExpression(CmdValue& result, int op, CmdValue* first, CmdValue* second, CmdValue* third);

// --- display ---
// Display types beyond the basic types.
enum : int { kDisplayAscii = 101, kDisplayAsciz = 102, kDisplayFract = 26, kDisplayUfract = 27 };
// count: its value word is the element count (0: one element, or an
// array's whole dimension). mode 0 is the window layout, 5 the captured
// layout. False after an error.
bool printValue(CmdValue& value, const CmdValue& count, int displayType, int radix, int depth, int mode,
                const uint8_t* image = nullptr, std::size_t imageSize = 0, bool showLocation = false);
// The result text becomes the current scope's text.
void printCurrentScope();

}  // namespace velmora::cmdactions
