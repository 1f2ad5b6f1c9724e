// The recorders and the fixture of the command language's tests.
#include "cmdlang_test_util.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace cmdlangtest {

namespace {

// The core configuration lives for the whole test program (it is built
// once; every post acquires and releases it).
class CoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home = std::filesystem::temp_directory_path() / ("cmdlang_" + std::to_string(::getpid()));
        std::filesystem::create_directories(home);
        ::setenv("VELMORA_CONFIG_HOME", home.c_str(), 1);
        XCoreConfig::acquire();
    }
    void TearDown() override {
        XCoreConfig::release();
        std::filesystem::remove_all(home);
    }
    std::filesystem::path home;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CoreEnvironment);

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

bool isConstant(const CmdValue* v) { return v && v->kind == CMDVALUE_INTEGER_CONSTANT; }

}  // namespace

std::string Recorder::describe(const CmdValue& v) {
    if (v.kind == CMDVALUE_STRING_CONSTANT || v.kind == CMDVALUE_SYMBOL)
        return "'" + std::string(v.text ? v.text : "") + "'";
    if (v.kind == CMDVALUE_INTEGER_CONSTANT || v.kind == CMDVALUE_INTEGER) return std::to_string(v.intValue());
    return "k" + std::to_string(v.kind) + ":" + hex(v.word[0]) + (v.word[1] ? "." + hex(v.word[1]) : "");
}

std::string Recorder::describe(const CmdOperand& o) {
    switch (o.form) {
        case CmdOperand::NUMBER: return std::to_string(o.number);
        case CmdOperand::TEXT: return o.text ? "\"" + std::string(o.text) + "\"" : "null";
        case CmdOperand::RECORD: return "rec " + describe(o.record);
        case CmdOperand::NO_RECORD: return "none";
    }
    return "?";
}

CommandOperations Recorder::operations() {
    CommandOperations ops;
    auto text = [](const char* t) { return t ? "\"" + std::string(t) + "\"" : std::string("null"); };
    auto record = [this](std::string call) { calls.push_back(std::move(call)); };

    ops.evaluateExpression = [this, record](CmdValue& result, int op, CmdValue* a, CmdValue* b, CmdValue* c) {
        record("eval " + std::to_string(op));
        const bool constants = isConstant(a) && (!b || isConstant(b) || op == 27) && (!c || isConstant(c));
        if (!constants) {
            result.kind = CMDVALUE_INTEGER;
            return;
        }
        const uint32_t x = a->word[0], y = b ? b->word[0] : 0, z = c ? c->word[0] : 0;
        const int32_t sx = static_cast<int32_t>(x), sy = static_cast<int32_t>(y);
        uint32_t r = 0;
        switch (op) {
            case 5: r = x; break;
            case 6: r = 0u - x; break;
            case 7: r = x == 0; break;
            case 8: r = ~x; break;
            case 10: r = x * y; break;
            case 11: r = y ? static_cast<uint32_t>(sy == -1 ? 0u - x : static_cast<uint32_t>(sx / sy)) : 0; break;
            case 13: r = x + y; break;
            case 14: r = x - y; break;
            case 15: r = x << (y & 31); break;
            case 16: r = static_cast<uint32_t>(sx >> (y & 31)); break;
            case 17: r = x ^ y; break;
            case 18: r = x | y; break;
            case 19: r = x & y; break;
            case 20: r = sx >= sy; break;
            case 21: r = sx < sy; break;
            case 22: r = sx <= sy; break;
            case 23: r = sx > sy; break;
            case 24: r = x == y; break;
            case 25: r = x != y; break;
            case 26: r = x ? y : z; break;
            case 27: r = z; break;
            default: break;
        }
        result = CmdValue::integerConstant(static_cast<int32_t>(r));
    };
    ops.lookupIdentifier = [this, record](CmdValue& result, const char* name) {
        record("lookup " + std::string(name));
        if (std::find(undefined.begin(), undefined.end(), name) != undefined.end()) {
            result.kind = CMDVALUE_NONE;
            acceptParse();
            return;
        }
        result.kind = CMDVALUE_SYMBOL;
        result.text = name;
    };
    ops.lookupRegisterOperand = [record](CmdValue& result, const char* name) {
        record("register " + std::string(name));
        result.kind = CMDVALUE_SYMBOL;
        result.text = name;
    };
    ops.formatAddressOperand = [record](CmdValue& result, const CmdValue& space, const CmdValue& offset) {
        record("address " + describe(space) + " " + describe(offset));
        result = CmdValue::integerConstant(static_cast<int32_t>(offset.word[0]));
    };
    ops.parseAddressOperand = [record](const CmdValue& address, const CmdValue& t) {
        record("parseAddress " + describe(address) + " " + describe(t));
        return address.word[0];
    };
    ops.findModuleOperand = [record](CmdValue& result, const char* name) {
        record("module " + std::string(name));
        result.kind = CMDVALUE_STRING_CONSTANT;
        result.text = name;
    };
    ops.printValue = [record](CmdValue& v, int type, int radix, const CmdValue& count, int depth, int mode) {
        record("print " + describe(v) + " type " + std::to_string(type) + " radix " + std::to_string(radix) +
               " count " + describe(count) + " depth " + std::to_string(depth) + " mode " + std::to_string(mode));
        // The captured layout of a scalar: its location, then "*" and the value.
        if (mode == 5) {
            if (depth == 0) CommandInterpreter::current().clearResultText();
            CommandInterpreter::current().appendCommandOutput(true, "&C#000010*%06X ", v.word[0]);
        }
    };
    ops.loadOperandValue = [record](CmdValue& v, int fetch) {
        record("load " + describe(v) + " " + std::to_string(fetch));
        if (v.kind == CMDVALUE_SYMBOL) {
            v.kind = CMDVALUE_INTEGER;
            v.word[0] = 7;
        }
    };
    ops.executeDebugCommand = [record](int code, std::span<const CmdOperand> operands) {
        std::string call = "exec " + std::to_string(code) + "(";
        for (std::size_t i = 0; i < operands.size(); ++i) call += (i ? ", " : "") + describe(operands[i]);
        record(call + ")");
    };
    ops.endDebugSessionCommand = [record] { record("endDebugSession"); };
    ops.cmdIsDebugSessionActive = [this] { return sessionActive; };
    ops.runChosenCommand = [record, text](CmdValue& condition, const char* thenText, const char* elseText) {
        record("if " + describe(condition) + " " + text(thenText) + " " + text(elseText));
    };
    ops.cmdSimulatorFeature = [record](const CmdValue& channel, const char* t, int length) {
        record("uart " + describe(channel) + " \"" + t + "\" " + std::to_string(length));
    };
    ops.cmdShowPc = [record] { record("showPc"); };
    ops.cmdShowFramePointer = [record] { record("showFp"); };
    ops.runBatchFile = [record, text](const char* path, bool suspend) {
        record("batch " + text(path) + " " + std::to_string(suspend));
    };
    ops.cmdProjectOpen = [record, text](const char* f) { record("projectOpen " + text(f)); };
    ops.cmdProjectClose = [record] { record("projectClose"); };
    ops.cmdProjectNew = [record, text](const char* n, const char* d, const char* p, const char* b, const char* c,
                                       bool replace) {
        record("projectNew " + text(n) + " " + text(d) + " " + text(p) + " " + text(b) + " " + text(c) + " " +
               std::to_string(replace));
    };
    ops.cmdFileAdd = [record, text](const char* f) { record("fileAdd " + text(f)); };
    ops.cmdFileRemove = [record, text](const char* f) { record("fileRemove " + text(f)); };
    ops.cmdBuild = [record] { record("build"); };
    ops.cmdRebuild = [record] { record("rebuild"); };
    ops.cmdWriteMakefile = [record, text](const char* f) { record("makefile " + text(f)); };
    ops.cmdExit = [record] { record("exit"); };
    ops.cmdPrintWorkingDirectory = [record] { record("pwd"); };
    ops.cmdChangeDirectory = [record, text](const char* d) { record("cd " + text(d)); };
    ops.cmdWait = [record](int32_t ms) { record("wait " + std::to_string(ms)); };
    ops.cmdWaitForStop = [record](int32_t ms) { record("waitForStop " + std::to_string(ms)); };
    ops.cmdOptionSetText = [record, text](const char* tool, const char* key, const char* value) {
        record("optionText " + text(tool) + " " + text(key) + " " + text(value));
    };
    ops.cmdOptionSetNumber = [record, text](const char* tool, const char* key, int32_t value) {
        record("optionNumber " + text(tool) + " " + text(key) + " " + std::to_string(value));
    };
    ops.cmdOptionShow = [record, text](const char* tool, const char* key) {
        record("optionShow " + text(tool) + " " + text(key));
    };
    ops.cmdConfigurationSet = [record, text](const char* n, const char* b) {
        record("configurationSet " + text(n) + " " + text(b));
    };
    ops.cmdConfigurationDelete = [record, text](const char* n) { record("configurationDelete " + text(n)); };
    ops.cmdDefineAdd = [record, text](const char* t, const char* d) { record("defineAdd " + text(t) + " " + text(d)); };
    ops.cmdDefineReplace = [record, text](const char* t, const char* o, const char* n) {
        record("defineReplace " + text(t) + " " + text(o) + " " + text(n));
    };
    ops.cmdDefineRemove = [record, text](const char* t, const char* d) {
        record("defineRemove " + text(t) + " " + text(d));
    };
    ops.cmdTargetHelp = [record] { record("targetHelp"); };
    ops.cmdTargetSelect = [record, text](const char* n) { record("targetSelect " + text(n)); };
    ops.cmdTargetSet = [record, text](const char* n, const char* v) { record("targetSet " + text(n) + " " + text(v)); };
    ops.cmdTargetGet = [record, text](const char* n) { record("targetGet " + text(n)); };
    ops.cmdTargetSetup = [record] { record("targetSetup"); };
    ops.cmdTargetList = [record, text](const char* f, const char* c) {
        record("targetList " + text(f) + " " + text(c));
    };
    ops.cmdTargetDelete = [record, text](const char* n) { record("targetDelete " + text(n)); };
    ops.cmdTargetCopy = [record, text](const char* n, const char* s, const char* f) {
        record("targetCopy " + text(n) + " " + text(s) + " " + text(f));
    };
    ops.cmdTargetCreate = [record, text](const char* n, const char* c, const char* f) {
        record("targetCreate " + text(n) + " " + text(c) + " " + text(f));
    };
    ops.cmdTargetSave = [record, text](const char* n, const char* f) {
        record("targetSave " + text(n) + " " + text(f));
    };
    ops.cmdDebugToolHelp = [record] { record("toolHelp"); };
    ops.cmdDebugToolSelect = [record, text](const char* n) { record("toolSelect " + text(n)); };
    ops.cmdDebugToolSetValue = [record, text](const char* n, const char* v) {
        record("toolSet " + text(n) + " " + text(v));
    };
    ops.cmdDebugToolGetValue = [record, text](const char* n) { record("toolGet " + text(n)); };
    ops.cmdDebugToolSetup = [record] { record("toolSetup"); };
    ops.cmdDebugToolList = [record, text](const char* c) { record("toolList " + text(c)); };
    ops.cmdDebugToolCreate = [record, text](const char* n, const char* c) {
        record("toolCreate " + text(n) + " " + text(c));
    };
    ops.cmdDebugToolSave = [record, text](const char* n) { record("toolSave " + text(n)); };
    return ops;
}

void InterpreterTest::SetUp() {
    interp.setOperations(recorder.operations());
    CoreRef core;
    core->getOutputBroker()->addListener(&broker);
}

void InterpreterTest::TearDown() {
    CoreRef core;
    core->getOutputBroker()->removeListener(&broker);
}

}  // namespace cmdlangtest
