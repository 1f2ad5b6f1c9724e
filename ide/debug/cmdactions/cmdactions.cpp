// The table of command actions above the debugger.
#include "cmdactions.h"

#include <mutex>

#include "batch.h"
#include "debugger.h"
#include "executor.h"
#include "expression.h"
#include "guarded.h"
#include "optionactions.h"
#include "scriptactions.h"
#include "targetcommands.h"
#include "targetactions.h"

namespace velmora::cmdactions {

namespace {

// The record of unknown register names is dropped when a session ends;
// the hook goes to each debugger object the process makes.
void hookTearDown() {
    static std::mutex mutex;
    static const Debugger* hooked = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    Debugger& debugger = Debugger::instance();
    if (hooked == &debugger) return;
    hooked = &debugger;
    debugger.addTearDownHook(dropUnknownRegisterRecord);
}

}  // namespace

void addExpressionOperations(CommandOperations& operations) {
    operations.evaluateExpression = evaluateExpression;
    operations.lookupIdentifier = lookupIdentifier;
    operations.lookupRegisterOperand = [](CmdValue& result, const char* name) {
        hookTearDown();
        lookupRegisterOperand(result, name);
    };
    operations.formatAddressOperand = formatAddressOperand;
    operations.parseAddressOperand = parseAddressOperand;
    operations.findModuleOperand = findModuleOperand;
    operations.printValue = [](CmdValue& value, int displayType, int radix, const CmdValue& count, int depth,
                               int mode) { printValue(value, count, displayType, radix, depth, mode); };
    operations.loadOperandValue = loadOperandValue;
    operations.cmdIsDebugSessionActive = [] { return Debugger::instance().isSessionActive(); };
    operations.cmdSimulatorFeature = [](const CmdValue& channel, const char* text, int length) {
        CmdValue uart = channel;
        loadOperandValue(uart, 1);
        if (uart.kind == CMDVALUE_NONE) return;
        cmdSimulatorFeature(uart.intValue(), text, length);
    };
}

void addScriptOperations(CommandOperations& operations) {
    operations.executeDebugCommand = [](int code, std::span<const CmdOperand> operands) {
        executeDebugCommand(code, std::vector<CmdOperand>(operands.begin(), operands.end()));
    };
    operations.endDebugSessionCommand = endDebugSessionCommand;
    operations.cmdIsDebugSessionActive = cmdIsDebugSessionActive;
    operations.runChosenCommand = runChosenCommand;
    operations.cmdShowPc = cmdShowPc;
    operations.cmdShowFramePointer = cmdShowFramePointer;
    operations.runBatchFile = runBatchFile;
    operations.cmdProjectOpen = cmdProjectOpen;
    operations.cmdProjectClose = cmdProjectClose;
    operations.cmdProjectNew = cmdProjectNew;
    operations.cmdFileAdd = cmdFileAdd;
    operations.cmdFileRemove = cmdFileRemove;
    operations.cmdBuild = cmdBuild;
    operations.cmdRebuild = cmdRebuild;
    operations.cmdWriteMakefile = cmdWriteMakefile;
    operations.cmdExit = cmdExit;
    operations.cmdPrintWorkingDirectory = cmdPrintWorkingDirectory;
    operations.cmdChangeDirectory = cmdChangeDirectory;
    operations.cmdWait = cmdWait;
    operations.cmdWaitForStop = cmdWaitForStop;
    operations.cmdOptionSetText = cmdOptionSetText;
    operations.cmdOptionSetNumber = cmdOptionSetNumber;
    operations.cmdOptionShow = cmdOptionShow;
    operations.cmdConfigurationSet = cmdConfigurationSet;
    operations.cmdConfigurationDelete = cmdConfigurationDelete;
    operations.cmdDefineAdd = cmdDefineAdd;
    operations.cmdDefineReplace = cmdDefineReplace;
    operations.cmdDefineRemove = cmdDefineRemove;
    operations.cmdTargetHelp = cmdTargetHelp;
    operations.cmdTargetSelect = cmdTargetSelect;
    operations.cmdTargetSet = cmdTargetSet;
    operations.cmdTargetGet = cmdTargetGet;
    operations.cmdTargetSetup = cmdTargetSetup;
    operations.cmdTargetList = cmdTargetList;
    operations.cmdTargetDelete = cmdTargetDelete;
    operations.cmdTargetCopy = cmdTargetCopy;
    operations.cmdTargetCreate = cmdTargetCreate;
    operations.cmdTargetSave = cmdTargetSave;
    operations.cmdDebugToolHelp = cmdDebugToolHelp;
    operations.cmdDebugToolSelect = cmdDebugToolSelect;
    operations.cmdDebugToolSetValue = cmdDebugToolSetValue;
    operations.cmdDebugToolGetValue = cmdDebugToolGetValue;
    operations.cmdDebugToolSetup = cmdDebugToolSetup;
    operations.cmdDebugToolList = cmdDebugToolList;
    operations.cmdDebugToolCreate = cmdDebugToolCreate;
    operations.cmdDebugToolSave = cmdDebugToolSave;
}

void installDebuggerCommandActions() {
    CommandOperations operations;
    addExpressionOperations(operations);
    addScriptOperations(operations);
    installCommandActions(operations);
    installMemoryCommandActions();
    installProgrammingCommandActions();
    installTraceCommandActions();
    hookTearDown();
}

}  // namespace velmora::cmdactions
