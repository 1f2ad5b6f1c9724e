// Fuzz target: command lines as the Command page hands them to the command
// language, one after another in a fresh interpreter (so the input's macro
// definitions meet its calls). The first byte chooses the table of
// operations, empty (every form reports itself unsupported) or one that
// answers as a debugger with plain integer values and runs IF's lines, and
// whether output goes to the window or is captured; the rest is the lines.
//
// LOG names the file it writes: the run is confined to the scratch folder,
// or, where the kernel offers no confinement, separators become "_".
#include <algorithm>
#include <string>

#include "cmdinterpreter.h"
#include "fuzz_support.h"
#include "xcoreconfig.h"

namespace {

bool confined = false;

CommandOperations answering(CommandInterpreter& interp) {
    CommandOperations ops;
    ops.evaluateExpression = [](CmdValue& result, int op, CmdValue* a, CmdValue* b, CmdValue*) {
        const uint32_t x = a ? a->word[0] : 0, y = b ? b->word[0] : 0;
        result = CmdValue::integerConstant(static_cast<int32_t>(op == 13 ? x + y : x ^ y));
    };
    ops.lookupIdentifier = [](CmdValue& result, const char* name) {
        result.kind = CMDVALUE_SYMBOL;
        result.text = name;
    };
    ops.lookupRegisterOperand = ops.lookupIdentifier;
    ops.formatAddressOperand = [](CmdValue& result, const CmdValue&, const CmdValue& offset) {
        result = CmdValue::integerConstant(static_cast<int32_t>(offset.word[0]));
    };
    ops.parseAddressOperand = [](const CmdValue& address, const CmdValue&) { return address.word[0]; };
    ops.findModuleOperand = [](CmdValue& result, const char* name) {
        result.kind = CMDVALUE_STRING_CONSTANT;
        result.text = name;
    };
    ops.printValue = [&interp](CmdValue& v, int, int, const CmdValue&, int depth, int mode) {
        if (mode == 5 && depth == 0) interp.clearResultText();
        interp.appendCommandOutput(mode == 5, "*%06X ", v.word[0]);
        if (mode != 5) interp.flushPendingOutput();
    };
    ops.loadOperandValue = [](CmdValue& v, int) {
        if (v.kind == CMDVALUE_SYMBOL) v = CmdValue::integerConstant(1);
    };
    ops.executeDebugCommand = [](int, std::span<const CmdOperand>) {};
    ops.cmdIsDebugSessionActive = [] { return true; };
    ops.runChosenCommand = [&interp](CmdValue& condition, const char* thenText, const char* elseText) {
        interp.interpretCommand(condition.word[0] ? thenText : elseText);
    };
    ops.cmdWait = [](int32_t) {};
    ops.cmdOptionSetNumber = [](const char*, const char*, int32_t) {};
    ops.cmdOptionSetText = [](const char*, const char*, const char*) {};
    return ops;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    XCoreConfig::acquire();  // held for the process, as the IDE holds it
    confined = velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    std::string lines(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!confined)
        std::replace_if(
            lines.begin(), lines.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
    {
        velmora::fuzz::InScratch here;
        CommandInterpreter interp;
        if (mode & 1) interp.setOperations(answering(interp));
        interp.setCommandOutputToWindow((mode & 2) == 0);
        std::size_t start = 0;
        while (start <= lines.size()) {
            std::size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            interp.interpretCommand(lines.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    velmora::fuzz::clearScratch();
    return 0;
}
