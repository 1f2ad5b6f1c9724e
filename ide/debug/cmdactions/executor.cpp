// The debugger command executor (executor.h): the table of codes, the
// operand conversions and the small register and symbol reports.
#include "executor.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "breakpointmanager.h"
#include "cmdinterpreter.h"
#include "cmdoutput.h"
#include "debugger.h"
#include "debuginfo.h"
#include "expression.h"
#include "guilistener.h"
#include "guarded.h"
#include "omfsymbols.h"
#include "registertable.h"
#include "scriptactions.h"
#include "xuexception.h"
#include "xustring.h"

namespace velmora::cmdactions {

namespace {

using C = Convert;

// Constants and computed integers count alike. showRegisterFile uses this to accept an integer
// record and refuse other records.
bool isIntegerKind(int32_t kind) { return kind == CMDVALUE_INTEGER || kind == CMDVALUE_INTEGER_CONSTANT; }

// These kinds name something in the target instead of holding its value, so word[0] means nothing
// as a number until loadOperandValue has run. convert and runChosenCommand both ask this before
// they use a record's value.
bool needsLoading(const CmdValue& v) {
    return v.kind == CMDVALUE_SYMBOL || v.kind == CMDVALUE_SYMBOL_LOCAL || v.kind == CMDVALUE_REGISTER_VARIABLE ||
           v.kind == CMDVALUE_THROUGH_POINTER;
}

// A text read as a number of the base; false for an absent, empty or
// malformed text (blanks around it are allowed).
bool parseNumber(const std::string& text, int base, int64_t& out) {
    // Trimming the blanks first matters because the end check below would take a trailing blank
    // for a malformed number.
    std::string t = XuString::trimmed(text, " \t");
    if (t.empty()) return false;
    // The prefix goes only when something follows it: "0x1F" becomes "1F" and reads as 31. A bare
    // "0x" stays as it is and fails the end check, since strtoll stops at the x.
    if (base == 16 && t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.erase(0, 2);
    // strtoll sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would make a good number look like a failure.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, base);
    // The whole text must be consumed: "12z" in base 10 stops at the z and is refused, not read as
    // 12. A number too large for long long sets errno and is refused too. out keeps its old value
    // on every false return.
    if (errno != 0 || !end || *end != '\0') return false;
    out = v;
    return true;
}

// The match is exact and case-sensitive; other texts, including an empty one, pass through
// unchanged.
std::string replaceDisable(const std::string& text, const char* by) { return text == "DISABLE" ? by : text; }

// Converts one operand; false when a record could not be read (reported,
// the line ended).
bool convert(Convert how, CmdOperand& operand, ExecutorArg& arg) {
    // Loading may read the target, so it is done just for the conversions that need a number. AsIs
    // and Text leave the record alone, and CMDCODE_SYMBOL_LOCATION depends on that: it must see
    // the symbol itself, not its value.
    if (operand.form == CmdOperand::RECORD && needsLoading(operand.record) && how != C::AsIs && how != C::Text) {
        loadOperandValue(operand.record, 1);
        // A load that fails leaves the kind as CMDVALUE_NONE. False makes executeDebugCommand stop
        // before the operation runs.
        if (operand.record.kind == CMDVALUE_NONE) return false;
        // The number passed by the form was set before the load, so it is taken again from the
        // loaded record.
        operand.number = operand.record.intValue();
    }
    // operand is the caller's own entry, so a loaded record is already visible there. The
    // operation gets this copy and works on it, and executeDebugCommand copies it back afterwards.
    arg.operand = operand;
    // A text operand is absent when its pointer is null, while an empty string still counts as
    // present. A number or record is present with an empty text unless it holds a string, so
    // operations that need a name test givenText and not just present.
    arg.present = operand.form == CmdOperand::TEXT ? operand.text != nullptr : operand.form != CmdOperand::NO_RECORD;
    if (operand.form == CmdOperand::TEXT && operand.text) arg.text = operand.text;
    // A string record also fills the text, so an operation finds a name in the same place whether
    // the form passed it as a text or as a record.
    if (operand.form == CmdOperand::RECORD &&
        (operand.record.kind == CMDVALUE_STRING || operand.record.kind == CMDVALUE_STRING_CONSTANT) &&
        operand.record.text)
        arg.text = operand.record.text;
    // This is the default for the conversions that do not set a number of their own; the cases
    // below overwrite it where the text decides.
    arg.number = operand.number;
    const bool isText = operand.form == CmdOperand::TEXT;
    switch (how) {
        case C::AsIs:
        case C::Text:
        case C::Integer: break;
        case C::Hex:
        case C::HexOrZero:
        case C::Decimal: {
            int64_t v = 0;
            // Hex, HexOrZero and Decimal share this step and differ in the base and in what a
            // failed parse gives. "10" gives 16 for Hex and 10 for Decimal.
            const bool ok = isText && operand.text && parseNumber(operand.text, how == C::Decimal ? 10 : 16, v);
            // An absent, empty or malformed text gives 0 for HexOrZero and -1 for the other two.
            // An operand that is not a text keeps the number it came with.
            arg.number = isText ? (ok ? v : (how == C::HexOrZero ? 0 : -1)) : operand.number;
            break;
        }
        case C::BitList: {
            uint32_t mask = 0;
            std::vector<std::string> words;
            XuString::tokenize(arg.text, words, ", \t");
            for (const std::string& word : words) {
                int64_t n = 0;
                // A word that is no decimal number, or a negative one, is skipped without a
                // message. "1, 3, 33" sets bits 1, 3 and again 1, because 33 % 32 is 1, so the
                // mask is 0xA. The modulo also keeps the shift below the width of the type.
                if (parseNumber(word, 10, n) && n >= 0) mask |= 1u << (n % 32);
            }
            // -1 marks an absent or empty list. A list that has text but no usable number gives 0,
            // so an operation can tell the two apart. The mask is widened from an unsigned value,
            // so even bit 31 alone stays positive and cannot be mistaken for -1.
            arg.number = isText && operand.text && *operand.text ? static_cast<int64_t>(mask) : -1;
            break;
        }
        case C::EventFirst: arg.text = replaceDisable(arg.text, "000"); break;
        case C::EventOther: arg.text = replaceDisable(arg.text, "00"); break;
        // The form counts from 1 and the operation from 0: 1, 2 and 3 become 0, 1 and 2. Anything
        // outside that range, such as 0 or 4, becomes -1.
        case C::OtpIncrement: arg.number = operand.number >= 1 && operand.number <= 3 ? operand.number - 1 : -1; break;
        case C::Pad: {
            int64_t v = 0;
            const bool ok = isText && operand.text && parseNumber(operand.text, 16, v);
            // Larger values are cut to 256 without a message: "1FF" is 511 and arrives as 256,
            // while "FF" stays 255. A text that does not parse, or an operand that is no text,
            // gives -1.
            arg.number = ok ? (v > 256 ? 256 : v) : -1;
            break;
        }
    }
    return true;
}

// The text goes through "%s" so that a percent sign in it is printed and not read as a format.
void post(const std::string& text, int kind) { commandPrintf(kind, "%s", text.c_str()); }

// An index past the end yields an empty argument instead of undefined behaviour, so operations can
// ask for operands the form did not pass. The shared object is const because every such request
// gets the same one.
const ExecutorArg& at(ExecutorArgs& a, std::size_t i) {
    static const ExecutorArg none;
    return i < a.size() ? a[i] : none;
}

std::string textAt(ExecutorArgs& a, std::size_t i) { return at(a, i).text; }
// Both tests are needed by the register and symbol reports: an absent operand and an empty name
// lead to the same "not specified" message.
bool givenText(ExecutorArgs& a, std::size_t i) { return at(a, i).present && !at(a, i).text.empty(); }
// a[i] is reached only when the argument is present, which also proves that the index is in range.
// The pointer refers into the argument vector and is good only while the operation runs.
const std::string* textPointer(ExecutorArgs& a, std::size_t i) { return at(a, i).present ? &a[i].text : nullptr; }

// Without a formatted address the report still shows plain upper-case hex digits: 0x1a0 becomes
// "1A0".
std::string addressText(uint32_t address) {
    std::string text;
    if (!cmdFormatAddress(address, text)) text = XuString::format("%X", address);
    return text;
}

// --- operations of the codes ---

int goToFunction(ExecutorArgs& a) {
    const std::string name = textAt(a, 0);
    DebugModule* module = nullptr;
    DebugSymbol* function = nullptr;
    // An empty name is refused before the lookup. The pointer is tested besides the lookup's
    // result because its start address is read below.
    if (name.empty() || !findFunctionInModule(name, &module, &function, true) || !function) {
        commandPrintf(COMMAND_ERROR, "Function \"%s\" not found", name.c_str());
        // 0 tells the caller that the function was not found. Once it is found the answer is 1,
        // whatever cmdRunToCursor returns.
        return 0;
    }
    cmdRunToCursor(addressText(function->start));
    return 1;
}

int showCycles(ExecutorArgs&) {
    uint32_t count = 0;
    if (cmdGetClockCycles(count)) commandPrintf(COMMAND_OUTPUT, "cycles=%ld", static_cast<long>(count));
    else commandPrintf(COMMAND_OUTPUT, "%s", "Unable to retrieve clock cycles");
    // A count that cannot be read is reported as ordinary output, and the command still answers 1.
    return 1;
}

int showRegister(ExecutorArgs& a) {
    if (!givenText(a, 0)) return post("Register was not specified.", COMMAND_ERROR), 1;
    const std::string name = textAt(a, 0);
    const DebugRegister* reg = nullptr;
    // The register is looked up before it is read, for two reasons: an unknown name gets its own
    // message, and the report needs the number from the table entry.
    if (!findDebugRegister(name, &reg) || !reg) {
        commandPrintf(COMMAND_ERROR, "Register \"%s\" not defined", name.c_str());
        return 1;
    }
    std::string value;
    if (!cmdReadRegisterText(name, value)) {
        commandPrintf(COMMAND_ERROR, "Unable to read register %s", name.c_str());
        return 1;
    }
    commandPrintf(COMMAND_OUTPUT, "%s(0x%X) = %s\r", name.c_str(), static_cast<unsigned>(reg->number), value.c_str());
    return 1;
}

int showRegisterFile(ExecutorArgs& a) {
    for (std::size_t i = 0; i < 2; ++i) {
        const CmdOperand& o = at(a, i).operand;
        // Both operands are checked before anything is read. A text or a record of a non-integer
        // kind is refused; an operand the form left out passes and later counts as 0.
        if (o.form == CmdOperand::TEXT || (o.form == CmdOperand::RECORD && !isIntegerKind(o.record.kind))) {
            post("Invalid optional register file/bank type for SHOW REGISTER", COMMAND_ERROR);
            return 1;
        }
    }
    const auto value16 = [&](std::size_t i) {
        const CmdOperand& o = at(a, i).operand;
        // Only the low 16 bits of the first value word count: 0x10002 selects group 2. An operand
        // that is not a record selects group 0.
        return o.form == CmdOperand::RECORD ? static_cast<unsigned>(o.record.word[0] & 0xFFFFu) : 0u;
    };
    // The Vexa has one bank per register file: the file picks the group.
    std::string text;
    (void)value16(1);
    if (cmdReadRegisterGroupText(text, value16(0))) commandPrintf(COMMAND_OUTPUT, "%s", text.c_str());
    else post("Unable to read the registers", COMMAND_ERROR);
    return 1;
}

int listSymbol(ExecutorArgs& a) {
    if (!givenText(a, 0)) return post("Symbol name is not specified.", COMMAND_ERROR), 1;
    const std::string name = textAt(a, 0);
    DebugModule* module = nullptr;
    DebugSymbol* symbol = nullptr;
    uint32_t address = 0;
    // Functions are tried first, so a name that is both a function and a data symbol is reported
    // with the function's start address.
    if (findFunctionInModule(name, &module, &symbol, true) && symbol) {
        address = symbol->start;
    } else {
        // The first lookup may have set one of these even though its result was not accepted, so
        // both are cleared before the second lookup fills them.
        module = nullptr;
        symbol = nullptr;
        if (!findSymbolInScope(name, &module, &symbol, true) || !symbol) {
            commandPrintf(COMMAND_ERROR, "Symbol \"%s\" not found.", name.c_str());
            return 1;
        }
        // A function's address is in start, that of another symbol in value; address takes
        // whichever applies, and the report below is the same for both.
        address = symbol->value;
    }
    commandPrintf(COMMAND_OUTPUT, "%s Address: %s (module:%s)\r", name.c_str(), addressText(address).c_str(),
                  module && module->name ? module->name : "None");
    return 1;
}

int listSymbols(ExecutorArgs&) {
    std::string path;
    {
        // The path is copied into a local string and the readers are released before the dump
        // begins, so they are not held through the whole listing.
        Readers* readers = Readers::acquire();
        path = readers->getLoadFileName();
        Readers::release();
    }
    dumpOmfSymbols(path);
    return 1;
}

int showScope(ExecutorArgs&) {
    printCurrentScope();
    // printCurrentScope leaves its text in the interpreter's result. It is printed here only when
    // the output goes to the window; otherwise the text just stays in the result for the caller to
    // use.
    CommandInterpreter& interp = CommandInterpreter::current();
    if (interp.isCommandOutputToWindow() && !interp.resultText().empty())
        commandPrintf(COMMAND_OUTPUT, "%s", interp.resultText().c_str());
    return 1;
}

// The path of a breakpoint line: the module's, else the editor's document.
std::string breakpointPath(const ExecutorArg& module) {
    // A record with a text wins. Without one the path comes from the broadcast, and it stays empty
    // if nothing answers.
    if (module.operand.form == CmdOperand::RECORD && module.operand.record.text) return module.operand.record.text;
    std::string path;
    broadcastGetActiveDocumentPath(path);
    return path;
}

int toggleLineBreakpoint(ExecutorArgs& a) {
    const ExecutorArg& module = at(a, 0);
    // Only a record can name the file. For any other form a null is passed on, and breakpointPath
    // is not used here.
    const char* file = module.operand.form == CmdOperand::RECORD ? module.operand.record.text : nullptr;
    // The call does not take the operands in the form's order: operand 5, as a yes or no, goes
    // before operand 2. The two texts are null when absent, and they point into the arguments,
    // which outlive the call.
    cmdToggleLineBreakpoint(file, 0, at(a, 1).integer(), at(a, 5).number != 0, at(a, 2).integer(),
                            at(a, 3).textOrNull(), at(a, 4).textOrNull());
    return 1;
}

int setRegister(ExecutorArgs& a) {
    if (!givenText(a, 0)) return post("Register was not specified.", COMMAND_ERROR), 1;
    const std::string name = textAt(a, 0);
    const DebugRegister* reg = nullptr;
    if (!findDebugRegister(name, &reg) || !reg) {
        commandPrintf(COMMAND_ERROR, "Register \"%s\" not defined", name.c_str());
        return 1;
    }
    // A value the form did not pass arrives as an empty text. A failed write is reported, and the
    // command still answers 1.
    if (!cmdWriteRegisterText(name, textAt(a, 1)))
        commandPrintf(COMMAND_ERROR, "Unable to write register %s", name.c_str());
    return 1;
}

int showRegisterGroup(ExecutorArgs& a) {
    if (!givenText(a, 0)) return post("Register was not specified.", COMMAND_ERROR), 1;
    const std::string name = textAt(a, 0);
    // The name is checked first so that an unknown group and a known group that cannot be read
    // give different messages.
    if (!isRegisterGroupName(name)) {
        commandPrintf(COMMAND_ERROR, "Register Group \"%s\" not defined", name.c_str());
        return 1;
    }
    std::string text;
    if (cmdFormatRegisterGroup(name, text)) commandPrintf(COMMAND_OUTPUT, "%s = %s\r", name.c_str(), text.c_str());
    else commandPrintf(COMMAND_ERROR, "Unable to read register group %s", name.c_str());
    return 1;
}

int unsupportedValue(ExecutorArgs& a, bool storeResult) {
    cmdUnsupported();
    // The second operand is where the caller looks for a value. It is set to 0 so that a command
    // that did nothing does not leave an old value there; executeDebugCommand then copies the
    // record back to the caller.
    if (storeResult && a.size() > 1 && a[1].operand.form == CmdOperand::RECORD) {
        a[1].operand.record.word[0] = 0;
        a[1].operand.number = 0;
    }
    return 1;
}

// Turns a debugger call without arguments or result into the 1 that the table's operations return.
int ok(void (*action)()) {
    action();
    return 1;
}

// The table. Conversions list the operands in the order the forms pass
// them.
std::vector<ExecutorEntry> makeTable() {
    const std::vector<C> none;
    // Each row's conversions must match its operation by position: at(a, 2) in a row is the
    // operand handled by the third conversion. A null operation marks a command that reports
    // itself as unsupported until setExecutorOperation fills it.
    std::vector<ExecutorEntry> t = {
        {CMDCODE_UPLOAD,
         {C::Text},
         [](ExecutorArgs& a) {
             // The executable is loaded before the session is started.
             cmdLoadExecutable(textAt(a, 0), 0);
             return ok(cmdStartDebugSession);
         }},
        {CMDCODE_VERIFY, {C::Text}, [](ExecutorArgs& a) { return cmdVerifyExecutable(textAt(a, 0), 0), 1; }},
        {CMDCODE_RESET, none, [](ExecutorArgs&) { return ok(cmdReset); }},
        {CMDCODE_GO, none, [](ExecutorArgs&) { return cmdGo(), 1; }},
        {CMDCODE_GO_TO_FUNCTION, {C::Text}, goToFunction},
        // The count of the step forms is accepted and not passed on: one step.
        {CMDCODE_STEP, {C::Integer}, [](ExecutorArgs&) { return ok(cmdStepOver); }},
        {CMDCODE_STEP_IN, {C::Integer}, [](ExecutorArgs&) { return ok(cmdStepInto); }},
        {CMDCODE_LIST_BREAKPOINTS, none, [](ExecutorArgs&) { return ok(cmdListBreakpoints); }},
        {CMDCODE_SHOW_CYCLES, none, showCycles},
        {CMDCODE_SHOW_REGISTER, {C::Text}, showRegister},
        {CMDCODE_SHOW_REGISTER_FILE, {C::Integer, C::Integer}, showRegisterFile},
        {CMDCODE_LIST_SYMBOL, {C::Text}, listSymbol},
        {CMDCODE_LIST_SYMBOLS, none, listSymbols},
        {CMDCODE_SHOW_WATCH, none, [](ExecutorArgs&) { return 1; }},
        {CMDCODE_SHOW_WATCH_FUNCTION, none, showScope},
        {CMDCODE_SHOW_WATCH_LOCALS, none, [](ExecutorArgs&) { return post("SHOW_WATCH_LOCAL", COMMAND_ERROR), 1; }},
        {CMDCODE_SHOW_WATCH_ALL, none, [](ExecutorArgs&) { return 1; }},
        {CMDCODE_CANCEL_ALL, none, [](ExecutorArgs&) { return ok(cmdDeleteAllBreakpoints); }},
        {CMDCODE_CANCEL_LINE,
         {C::AsIs, C::Integer},
         [](ExecutorArgs& a) {
             // The breakpoint functions are called directly and not through a cmd function that
             // holds the guard, so the row holds it itself. It comes first, so finding the path
             // also happens under it.
             CommandsRunningGuard guard;
             deleteBreakpointAtLine(at(a, 1).integer(), breakpointPath(at(a, 0)));
             return 1;
         }},
        {CMDCODE_CANCEL_SYMBOL,
         {C::Text},
         [](ExecutorArgs& a) {
             CommandsRunningGuard guard;
             deleteBreakpointAtSymbol(textAt(a, 0), nullptr);
             return 1;
         }},
        {CMDCODE_CANCEL_BREAKPOINT,
         {C::Integer},
         [](ExecutorArgs& a) {
             CommandsRunningGuard guard;
             deleteBreakpoint(static_cast<int16_t>(at(a, 0).number));
             return 1;
         }},
        {CMDCODE_DISABLE_ALL_BREAKPOINTS, none,
         [](ExecutorArgs&) {
             CommandsRunningGuard guard;
             disableAllBreakpoints();
             return 1;
         }},
        {CMDCODE_DISABLE_BREAKPOINT,
         {C::Integer},
         [](ExecutorArgs& a) {
             CommandsRunningGuard guard;
             disableBreakpoint(at(a, 0).integer());
             return 1;
         }},
        {CMDCODE_ENABLE_ALL_BREAKPOINTS, none,
         [](ExecutorArgs&) {
             CommandsRunningGuard guard;
             enableAllBreakpoints();
             return 1;
         }},
        {CMDCODE_ENABLE_BREAKPOINT,
         {C::Integer},
         [](ExecutorArgs& a) {
             CommandsRunningGuard guard;
             enableBreakpoint(at(a, 0).integer());
             return 1;
         }},
        {CMDCODE_BREAKPOINT_AT_LINE,
         {C::AsIs, C::Integer, C::Integer, C::Text, C::Text, C::Integer},
         toggleLineBreakpoint},
        {CMDCODE_BREAKPOINT_AT_SYMBOL,
         {C::Text, C::Integer, C::Text, C::Text, C::Integer},
         [](ExecutorArgs& a) {
             CommandsRunningGuard guard;
             const std::string* symbol = textPointer(a, 0);
             // The symbol row has no module operand, so its positions are one lower than the line
             // row's would suggest: texts at 2 and 3, the last integer at 4. Absent texts are
             // passed as null, not as empty strings.
             setBreakpointAtSymbol(symbol, nullptr, at(a, 4).integer(), at(a, 1).integer(), textPointer(a, 2),
                                   textPointer(a, 3), false);
             return 1;
         }},
        {CMDCODE_BREAKPOINT_AT_ADDRESS,
         {C::Integer, C::Integer, C::Text, C::Text, C::Integer},
         [](ExecutorArgs& a) {
             CommandsRunningGuard guard;
             // The positions are those of the symbol row, with the address as a number in place of
             // the name.
             setBreakpointAtAddress(static_cast<uint32_t>(at(a, 0).number), at(a, 4).integer(), at(a, 1).integer(),
                                    textPointer(a, 2), textPointer(a, 3), false);
             return 1;
         }},
        {CMDCODE_BREAKPOINT_WHEN,
         {C::Integer, C::Integer, C::Integer, C::Integer},
         [](ExecutorArgs& a) {
             const uint32_t mask = static_cast<uint32_t>(at(a, 3).number);
             // Operand 0 gives the kind, operand 2 the address and operand 3 the mask. The mask is
             // passed by pointer and lives only until this row returns.
             cmdSetBreakpoint(at(a, 0).integer(), static_cast<uint32_t>(at(a, 2).number), &mask);
             return 1;
         }},
        {CMDCODE_LIST_WATCH, none, [](ExecutorArgs&) { return 1; }},
        {CMDCODE_STOP, none, [](ExecutorArgs&) { return ok(cmdStop); }},
        {CMDCODE_STEP_OUT, {C::Integer}, [](ExecutorArgs&) { return ok(cmdStepOut); }},
        {CMDCODE_CANCEL_BREAKPOINT_WHEN,
         {C::Integer, C::Integer},
         [](ExecutorArgs& a) { return cmdClearBreakpoint(static_cast<uint32_t>(at(a, 1).number)), 1; }},
        {CMDCODE_SYMBOL_LOCATION,
         {C::AsIs},
         [](ExecutorArgs& a) { return a.empty() ? 0 : symbolLocationValue(a[0].operand.record); }},
        {CMDCODE_WDIPUT, none, [](ExecutorArgs& a) { return unsupportedValue(a, false); }},
        {CMDCODE_UNSUPPORTED_VALUE, none, [](ExecutorArgs& a) { return unsupportedValue(a, true); }},
        {CMDCODE_CONNECT, none, [](ExecutorArgs&) { return ok(cmdStartDebugSession); }},
        {CMDCODE_DOWNLOAD, none, [](ExecutorArgs&) { return ok(cmdLoadProgram); }},
        {CMDCODE_SHELL_COMMAND,
         {C::Text, C::Integer},
         [](ExecutorArgs& a) { return cmdNotSupported(at(a, 0).textOrNull()), 1; }},
        {CMDCODE_SET_REGISTER, {C::Text, C::Text}, setRegister},
        {CMDCODE_SHOW_REGISTER_GROUP, {C::Text}, showRegisterGroup},
        {CMDCODE_UPDATE_DEBUG_WINDOWS, none,
         [](ExecutorArgs&) {
             CommandsRunningGuard guard;
             refreshStopLocation();
             return 1;
         }},
        // Flash, OTP, checksums, trace, trigger events, FBDS and memory
        // files: the conversions are the executor's, the operations those
        // of the actions that install them.
        {CMDCODE_FLASH, {C::Integer, C::Integer}, nullptr},
        {CMDCODE_FLASH_SETUP, none, nullptr},
        {CMDCODE_TRACE_SETUP, none, nullptr},
        {CMDCODE_EVENTS_SETUP, none, [](ExecutorArgs&) { return ok(cmdEventsSetup); }},
        {CMDCODE_EVENTS_DISABLE, none, [](ExecutorArgs&) { return cmdEventsEnable(false), 1; }},
        {CMDCODE_EVENTS_ENABLE, none, [](ExecutorArgs&) { return cmdEventsEnable(true), 1; }},
        {CMDCODE_EVENTS_RESET, none, [](ExecutorArgs&) { return ok(cmdEventsReset); }},
        {CMDCODE_EVENT_PORT_FORM,
         {C::EventFirst, C::EventFirst, C::EventOther, C::EventOther, C::EventOther, C::EventOther, C::EventOther,
          C::EventOther, C::EventOther, C::EventOther, C::EventOther, C::EventOther, C::Integer, C::AsIs},
         nullptr},
        {CMDCODE_EVENT_REGISTER_FORM,
         {C::Integer, C::EventFirst, C::EventFirst, C::EventOther, C::EventOther, C::EventOther, C::EventOther,
          C::EventOther, C::EventOther, C::EventOther, C::EventOther, C::EventOther, C::EventOther, C::EventOther,
          C::EventOther, C::EventOther},
         nullptr},
        {CMDCODE_TRACE_SET, {C::Text, C::Text}, nullptr},
        {CMDCODE_TRACE_GET, {C::Decimal, C::Text, C::Text, C::Integer}, nullptr},
        {CMDCODE_TRACE_CLEAR, none, nullptr},
        {CMDCODE_EVENTS_RESET_NUMBER,
         {C::Integer},
         [](ExecutorArgs& a) { return cmdEventReset(at(a, 0).integer()), 1; }},
        {CMDCODE_CRC, {C::Hex, C::Hex}, nullptr},
        {CMDCODE_CHECKSUM, {C::Text}, nullptr},
        {CMDCODE_SHOW_FBDS_SIZE, none, nullptr},
        {CMDCODE_SET_FBDS_SIZE, {C::Integer}, nullptr},
        {CMDCODE_OTP,
         {C::Integer, C::Text, C::BitList, C::Hex, C::Hex, C::Hex, C::OtpIncrement, C::Pad, C::Integer},
         nullptr},
        {CMDCODE_OTP_SETUP, none, nullptr},
        {CMDCODE_FLASH_OPTIONS,
         {C::Text, C::Text, C::Integer, C::Text, C::Integer, C::Text, C::Text, C::Integer, C::Integer, C::Integer,
          C::Text, C::Text, C::Integer, C::Text, C::Integer, C::Integer, C::Integer, C::Integer},
         nullptr},
        {CMDCODE_FLASH_HELP, none, nullptr},
        {CMDCODE_LOAD_MEMORY, {C::Text, C::Integer, C::Text, C::HexOrZero}, nullptr},
        {CMDCODE_SAVE_MEMORY, {C::Text, C::Integer, C::Text, C::HexOrZero, C::HexOrZero}, nullptr},
        {CMDCODE_FILL_MEMORY, {C::Text, C::Text, C::HexOrZero, C::HexOrZero}, nullptr},
    };
    return t;
}

// The mutex covers lookups and changes of the rows. After construction no row is added or removed;
// only a row's operation can be replaced.
struct Table {
    std::mutex mutex;
    std::map<int, ExecutorEntry> rows;
    Table() {
        // emplace keeps the first row of a code and drops a later one with the same code, so each
        // code should stand once in makeTable.
        for (ExecutorEntry& e : makeTable()) rows.emplace(e.code, std::move(e));
    }
};

// The table is built at the first call, and the language makes that safe when several threads
// arrive at once. Actions can therefore install operations during start-up without depending on
// the order of static objects.
Table& table() {
    static Table t;
    return t;
}

}  // namespace

int symbolLocationValue(CmdValue& value) {
    const auto* symbol = static_cast<const DebugSymbol*>(value.symbol);
    // The kind of the value and the kind of the symbol are separate tests: the operand must still
    // be an unloaded symbol record, and the symbol itself must be of kind 4. Only word[0] is
    // written; the record's own kind stays as it was.
    if ((value.kind == CMDVALUE_SYMBOL_LOCAL || value.kind == CMDVALUE_SYMBOL) && symbol && symbol->kind == 4) {
        value.word[0] = symbol->value;
        return 1;
    }
    value.word[0] = 0;
    return 0;
}

// The lock covers the lookup only. The returned pointer stays good afterwards because a std::map
// does not move its entries and no row is erased, but a later setExecutorOperation changes the row
// it points to.
const ExecutorEntry* findExecutorEntry(int code) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.rows.find(code);
    return it == t.rows.end() ? nullptr : &it->second;
}

bool setExecutorOperation(int code, ExecutorOperation operation) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.rows.find(code);
    if (it == t.rows.end()) return false;
    // The conversions of the row stay in force, so the new operation must expect its operands in
    // that form. An empty function puts the command back to being reported as unsupported. A
    // command already running keeps the copy it took.
    it->second.operation = std::move(operation);
    return true;
}

int executeDebugCommand(int code, std::span<CmdOperand> operands) {
    std::vector<Convert> conversions;
    ExecutorOperation operation;
    {
        Table& t = table();
        std::lock_guard<std::mutex> lock(t.mutex);
        const auto it = t.rows.find(code);
        if (it == t.rows.end()) {
            commandPrintf(COMMAND_ERROR, "%s in INTERP.", "Invalid case defined");
            return 1;
        }
        // Both are copied so that the lock can be dropped before the operation runs. An operation
        // may itself run a command or install an operation, and locking this non-recursive mutex
        // twice in one thread would hang or worse.
        conversions = it->second.conversions;
        operation = it->second.operation;
    }
    // This comes before the conversions, so an unsupported command reads nothing from the target.
    if (!operation) {
        reportUnsupportedCommand();
        return 1;
    }
    ExecutorArgs args(operands.size());
    // Operands are converted from left to right, and those beyond the row's list are passed as
    // they are. The first failure ends the command with 1; operands already loaded stay loaded in
    // the caller's entries.
    for (std::size_t i = 0; i < operands.size(); ++i)
        if (!convert(i < conversions.size() ? conversions[i] : Convert::AsIs, operands[i], args[i])) return 1;
    // The value stands when the operation throws, so an exception is reported as a message and
    // answered with 1, not with the 0 that means "not found".
    int result = 1;
    try {
        result = operation(args);
    } catch (const XuException& e) {
        commandPrintf(COMMAND_ERROR, "%s", e.getMessage().c_str());
    } catch (const std::exception& e) {
        commandPrintf(COMMAND_ERROR, "%s", e.what());
    }
    // Only records carry results back; texts and numbers are left alone. This also runs after a
    // caught exception, so changes made before the throw reach the caller.
    for (std::size_t i = 0; i < operands.size(); ++i)
        if (operands[i].form == CmdOperand::RECORD) operands[i] = args[i].operand;
    return result;
}

int executeDebugCommand(int code, std::vector<CmdOperand> operands) {
    // The span is named explicitly to select the other overload; passing the vector would call
    // this function again without end. The vector is a copy, so changed records are lost here, and
    // a caller that needs them must use the span form.
    return executeDebugCommand(code, std::span<CmdOperand>(operands));
}

void runChosenCommand(CmdValue& condition, const char* thenText, const char* elseText) {
    // The load works on a copy, so the caller's condition keeps its symbol or pointer form.
    CmdValue value = condition;
    if (needsLoading(value)) {
        loadOperandValue(value, 1);
        // When the condition cannot be read, neither branch runs; a failed read is not taken as
        // false.
        if (value.kind == CMDVALUE_NONE) return;
    }
    // Only the first value word decides: 0 takes the else line, any other value the then line.
    const char* line = value.word[0] != 0 ? thenText : elseText;
    if (line) CommandInterpreter::current().interpretCommand(line);
}

void endDebugSessionCommand() { cmdEndDebugSession(); }

}  // namespace velmora::cmdactions
