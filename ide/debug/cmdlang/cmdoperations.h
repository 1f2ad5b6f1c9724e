// CommandOperations: everything the command forms reach outside the
// interpreter, as one table that the program fills at start.
//
// The interpreter sits above the core services only; what its rule actions
// call (the expression evaluator and value display, the debugger command
// executor, batch files, and the actions over projects, options,
// configurations, targets and debug tools) lives above the debugger and the
// project model and installs itself here (installCommandActions). Tests fill
// the table with recorders.
//
// An entry left empty reports "The command entered is not supported by this
// software." and ends the line; an empty executor reports "Invalid case
// defined in INTERP." (its error for a code without an operation). Texts are
// NUL-terminated and live until the line ends; a null text is the "none" a
// form passes where an optional text was not written.
#pragma once
#include <cstdint>
#include <functional>
#include <span>

#include "cmdvalue.h"

struct CommandOperations {
    // --- Expressions and values -------------------------------------------
    // One operator on parsed operands (its code, the operands in their
    // positions: first, second, third; null where the operator has none).
    // The result record is cleared before the call.
    std::function<void(CmdValue& result, int op, CmdValue* first, CmdValue* second, CmdValue* third)>
        evaluateExpression;
    std::function<void(CmdValue& result, const char* name)> lookupIdentifier;
    std::function<void(CmdValue& result, const char* name)> lookupRegisterOperand;
    // An address in a named (text) or numbered memory space.
    std::function<void(CmdValue& result, const CmdValue& space, const CmdValue& offset)> formatAddressOperand;
    std::function<uint32_t(const CmdValue& address, const CmdValue& text)> parseAddressOperand;
    // The module operand of MOD (a source path); result is its record.
    std::function<void(CmdValue& result, const char* name)> findModuleOperand;
    // The examine display: display type, radix, count record, depth, mode
    // (0 window layout, 5 captured).
    std::function<void(CmdValue& value, int displayType, int radix, const CmdValue& count, int depth, int mode)>
        printValue;
    std::function<void(CmdValue& value, int fetch)> loadOperandValue;

    // --- Debugger ----------------------------------------------------------
    // The debugger command executor: a code and the form's operands in
    // order.
    std::function<void(int code, std::span<const CmdOperand> operands)> executeDebugCommand;
    std::function<void()> endDebugSessionCommand;   // QUIT
    std::function<bool()> cmdIsDebugSessionActive;  // PRINT with items
    // IF: the condition and the lines to run (else text null when absent).
    std::function<void(CmdValue& condition, const char* thenText, const char* elseText)> runChosenCommand;
    std::function<void(const CmdValue& channel, const char* text, int length)> cmdSimulatorFeature;  // UART
    std::function<void()> cmdShowPc;
    std::function<void()> cmdShowFramePointer;

    // --- Scripting -----------------------------------------------------------
    std::function<void(const char* path, bool suspendRunning)> runBatchFile;

    // --- Projects, files and builds ------------------------------------------
    std::function<void(const char* file)> cmdProjectOpen;
    std::function<void()> cmdProjectClose;
    std::function<void(const char* name, const char* displayTarget, const char* projectType, const char* buildType,
                       const char* cpu, bool replace)>
        cmdProjectNew;
    std::function<void(const char* path)> cmdFileAdd;
    std::function<void(const char* path)> cmdFileRemove;
    std::function<void()> cmdBuild;
    std::function<void()> cmdRebuild;
    std::function<void(const char* file)> cmdWriteMakefile;
    std::function<void()> cmdExit;
    std::function<void()> cmdPrintWorkingDirectory;
    std::function<void(const char* directory)> cmdChangeDirectory;
    std::function<void(int32_t milliseconds)> cmdWait;         // -1 already made 300000
    std::function<void(int32_t milliseconds)> cmdWaitForStop;  // WAIT BP

    // --- Options, configurations and defines --------------------------------
    std::function<void(const char* tool, const char* key, const char* value)> cmdOptionSetText;
    std::function<void(const char* tool, const char* key, int32_t value)> cmdOptionSetNumber;
    std::function<void(const char* tool, const char* key)> cmdOptionShow;
    std::function<void(const char* name, const char* baseName)> cmdConfigurationSet;
    std::function<void(const char* name)> cmdConfigurationDelete;
    // The tool word is "ASSEMBLER" or "COMPILER".
    std::function<void(const char* tool, const char* define)> cmdDefineAdd;
    std::function<void(const char* tool, const char* oldDefine, const char* newDefine)> cmdDefineReplace;
    std::function<void(const char* tool, const char* define)> cmdDefineRemove;

    // --- Targets and debug tools (absent NAME =, CPU =, FAMILY = and
    // COMMTYPE = clauses give the empty text) --------------------------------
    std::function<void()> cmdTargetHelp;
    std::function<void(const char* name)> cmdTargetSelect;
    std::function<void(const char* valueName, const char* value)> cmdTargetSet;
    std::function<void(const char* valueName)> cmdTargetGet;
    std::function<void()> cmdTargetSetup;
    std::function<void(const char* family, const char* cpu)> cmdTargetList;
    std::function<void(const char* name)> cmdTargetDelete;
    std::function<void(const char* name, const char* source, const char* flag)> cmdTargetCopy;
    std::function<void(const char* name, const char* cpu, const char* flag)> cmdTargetCreate;
    std::function<void(const char* name, const char* flag)> cmdTargetSave;
    std::function<void()> cmdDebugToolHelp;
    std::function<void(const char* name)> cmdDebugToolSelect;
    std::function<void(const char* valueName, const char* value)> cmdDebugToolSetValue;
    std::function<void(const char* valueName)> cmdDebugToolGetValue;
    std::function<void()> cmdDebugToolSetup;
    std::function<void(const char* commType)> cmdDebugToolList;
    std::function<void(const char* name, const char* commType)> cmdDebugToolCreate;
    std::function<void(const char* name)> cmdDebugToolSave;
};

// Installs the table in the process's interpreter (entries replace the
// whole table; fill one table and install it once).
void installCommandActions(const CommandOperations& operations);
