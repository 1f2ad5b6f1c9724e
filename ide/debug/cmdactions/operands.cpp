// Expression operands: identifiers in the current scope, registers,
// address operands and modules; bringing two operands to a common kind;
// the report of expression errors.
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "cmdinterpreter.h"
#include "cmdoutput.h"
#include "debugcontext.h"
#include "debuginfo.h"
#include "expression.h"
#include "guarded.h"
#include "immortal.h"
#include "registertable.h"
#include "softdouble.h"
#include "xupath.h"
#include "xustring.h"

namespace velmora::cmdactions {

namespace {

constexpr uint32_t kUnknownRegisterLocation = static_cast<uint32_t>(-99);

// The symbols that stand for registers. Those the register table knows
// are kept for the process, one per name (the table is small); names it
// does not know share one placeholder, whose name grows as needed and is
// given back at the end of a session.
struct RegisterSymbols {
    std::mutex mutex;
    std::map<std::string, DebugSymbol*> known;
    std::deque<DebugSymbol> records;
    std::deque<std::string> names;
    std::string unknownName;
    DebugSymbol unknown;
};

RegisterSymbols& registerSymbols() {
    // Never destroyed: the debugger's teardown, which may run as the process
    // exits after this table would have been destroyed (it is made at the
    // first register named, later than a debugger kept to the end), still
    // lets go of the unknown register's record here.
    static RegisterSymbols& symbols = *velmora::platform::makeImmortal<RegisterSymbols>();
    return symbols;
}

bool isIntegerKind(int32_t k) { return k == CMDVALUE_INTEGER || k == CMDVALUE_INTEGER_CONSTANT; }
bool isFloatKind(int32_t k) { return k == CMDVALUE_FLOAT || k == CMDVALUE_FLOAT_CONSTANT; }

// The kind without its constant mark (0/2, 1/3, 6/7, 14/15, 16/17 pair up).
int32_t family(int32_t k) {
    switch (k) {
        case CMDVALUE_INTEGER_CONSTANT: return CMDVALUE_INTEGER;
        case CMDVALUE_FLOAT_CONSTANT: return CMDVALUE_FLOAT;
        case CMDVALUE_STRING_CONSTANT: return CMDVALUE_STRING;
        case CMDVALUE_FRACT_CONSTANT: return CMDVALUE_FRACT;
        case CMDVALUE_UFRACT_CONSTANT: return CMDVALUE_UFRACT;
        default: return k;
    }
}

// The comma-separated addresses of a program-counter text.
std::vector<std::string> splitAddresses(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t comma = text.find(',', from);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(from, comma - from);
        XuString::trim(item, " ");
        if (!item.empty()) out.push_back(item);
        from = comma + 1;
    }
    return out;
}

}  // namespace

bool outputCaptured() { return CommandInterpreter::current().isCommandCaptured(); }

void endLine() {
    CommandInterpreter& interpreter = CommandInterpreter::current();
    interpreter.countFailedLine();
    interpreter.acceptParse();
}

void reportExpressionError(const std::string& message) {
    const std::string text = "expression error: " + message;
    CommandInterpreter::current().resultText() = text;
    if (!outputCaptured()) commandPrintf(COMMAND_ERROR, "%s", text.c_str());
}

void lookupIdentifier(CmdValue& result, const char* name) {
    result = CmdValue();
    result.kind = CMDVALUE_SYMBOL;
    const std::string wanted = name ? name : "";
    result.text = name;

    // The scope: the first address of the program-counter list that lies
    // in a function, the current location first, then its callers.
    const std::string pcText = DebugContextRef()->getPcText();
    DebugModule* module = nullptr;
    DebugSymbol* function = nullptr;
    for (const std::string& item : splitAddresses(pcText)) {
        uint32_t address = 0xFFFFFFFFu;
        cmdParseAddress(item, address);
        if (address == 0xFFFFFFFFu) continue;
        DebugModule* m = nullptr;
        DebugSymbol* f = nullptr;
        lookupAddress(address, &m, nullptr, nullptr, &f);
        if (f) {
            module = m;
            function = f;
            break;
        }
    }

    DebugSymbol* symbol = function;
    DebugModule* in = module;
    const bool found = !wanted.empty() && findSymbolInScope(wanted, &in, &symbol, true) && symbol;
    bool local = false;
    for (const DebugSymbol* s = function ? function->locals : nullptr; found && s && !local; s = s->next)
        local = s == symbol;
    if (found && local) {
        result.symbol = symbol;
        return;
    }
    // Outside the function's own symbols a function of the name is the
    // function (the code generator gives a function returning void a
    // module-level symbol without its function type).
    DebugModule* functionModule = nullptr;
    DebugSymbol* named = nullptr;
    if (!wanted.empty() && findFunctionInModule(wanted, &functionModule, &named, true) && named) {
        result.symbol = named;
        return;
    }
    if (found) {
        result.symbol = symbol;
        return;
    }
    if (!wanted.empty() && findPublicSymbolRecord(wanted, &symbol) && symbol) {
        result.symbol = symbol;
        return;
    }
    result.kind = CMDVALUE_NONE;
    if (outputCaptured()) CommandInterpreter::current().resultText() = "Symbol not defined";
    else commandPrintf(COMMAND_ERROR, "Identifier \"%s\" not defined within current scope", wanted.c_str());
    endLine();
}

void lookupRegisterOperand(CmdValue& result, const char* name) {
    result = CmdValue();
    result.kind = CMDVALUE_SYMBOL;
    const std::string text = name ? name : "";
    RegisterSymbols& symbols = registerSymbols();
    std::lock_guard<std::mutex> lock(symbols.mutex);
    const DebugRegister* reg = nullptr;
    if (!text.empty() && findDebugRegister(text, &reg) && reg) {
        DebugSymbol*& record = symbols.known[reg->name];
        if (!record) {
            symbols.names.push_back(reg->name);
            symbols.records.emplace_back();
            record = &symbols.records.back();
            record->name = symbols.names.back().c_str();
        }
        // The number follows the table, which each load rebuilds.
        record->value = static_cast<uint32_t>(reg->number);
        record->typeWord = CMDTYPE_INT;
        record->kind = kSymRegister;
        result.symbol = record;
        result.text = record->name;
        return;
    }
    symbols.unknownName = text;
    symbols.unknown = DebugSymbol();
    symbols.unknown.name = symbols.unknownName.c_str();
    symbols.unknown.value = kUnknownRegisterLocation;
    symbols.unknown.typeWord = CMDTYPE_INT;
    symbols.unknown.kind = kSymRegister;
    result.symbol = &symbols.unknown;
    result.text = symbols.unknown.name;
}

void dropUnknownRegisterRecord() {
    RegisterSymbols& symbols = registerSymbols();
    std::lock_guard<std::mutex> lock(symbols.mutex);
    symbols.unknownName.clear();
    symbols.unknownName.shrink_to_fit();
    symbols.unknown = DebugSymbol();
    symbols.unknown.name = "";
    symbols.unknown.value = kUnknownRegisterLocation;
}

void formatAddressOperand(CmdValue& result, const CmdValue& space, const CmdValue& offset) {
    result = CmdValue();
    char number[40];
    std::snprintf(number, sizeof number, "#%X", offset.word[0]);
    std::string text;
    if (isIntegerKind(space.kind)) text = std::to_string(long(space.intValue()));
    else text = space.text ? space.text : "";
    text += number;
    uint32_t address = offset.word[0];
    cmdParseAddress(text, address);
    result.kind = CMDVALUE_INTEGER_CONSTANT;
    result.word[0] = address;
    result.address = address;
    result.type = CMDTYPE_INT;
}

uint32_t parseAddressOperand(const CmdValue& address, const CmdValue& text) {
    if (text.kind != CMDVALUE_STRING && text.kind != CMDVALUE_STRING_CONSTANT) {
        commandPrintf(COMMAND_ERROR, "%s", "Invalid value type  String type expected ");
        return 0;
    }
    if (!isIntegerKind(address.kind)) {
        commandPrintf(COMMAND_ERROR, "%s", "Invalid or zero address value");
        return 0;
    }
    std::string addressText;
    cmdFormatAddress(address.word[0], addressText);
    cmdReturnFalse(addressText, address.word[0]);
    return address.word[0];
}

void findModuleOperand(CmdValue& result, const char* name) {
    result = CmdValue();
    std::string path = name ? name : "";
    XuPath::toSlashes(path);
    DebugModule* module = nullptr;
    std::string absolute;
    bool found = !path.empty() && findModuleByPath(path, &module);
    if (!found && !path.empty() && !XuPath::isAbsolute(path) &&
        XuPath::makeAbsolute(path, XuPath::currentDirectory(true), absolute))
        found = findModuleByPath(absolute, &module);
    if (!found || !module) {
        commandPrintf(COMMAND_ERROR, "Module \"%s\" not found", name ? name : "");
        result.kind = CMDVALUE_NONE;
        endLine();
        return;
    }
    result.kind = CMDVALUE_STRING_CONSTANT;
    result.type = CMDTYPE_STRING;
    result.text = module->name;
}

void checkOperandTypes(CmdValue& left, CmdValue& right) {
    if (family(left.kind) == family(right.kind)) return;
    auto toFloat = [](CmdValue& integer, const CmdValue& other) {
        SoftDouble f;
        softDoubleFromInt(integer.intValue(), f);
        const bool constant = integer.kind == CMDVALUE_INTEGER_CONSTANT && other.kind == CMDVALUE_FLOAT_CONSTANT;
        integer.kind = constant ? CMDVALUE_FLOAT_CONSTANT : CMDVALUE_FLOAT;
        integer.word[0] = f.word[0];
        integer.word[1] = f.word[1];
    };
    if (isIntegerKind(left.kind) && isFloatKind(right.kind)) return toFloat(left, right);
    if (isFloatKind(left.kind) && isIntegerKind(right.kind)) return toFloat(right, left);
    const bool leftScalar = left.kind >= CMDVALUE_INTEGER && left.kind <= CMDVALUE_FLOAT_CONSTANT;
    const bool rightScalar = right.kind >= CMDVALUE_INTEGER && right.kind <= CMDVALUE_FLOAT_CONSTANT;
    if ((leftScalar && right.kind == CMDVALUE_POINTER) || (rightScalar && left.kind == CMDVALUE_POINTER)) return;
    reportExpressionError("Illegal operand type combination");
}

}  // namespace velmora::cmdactions
