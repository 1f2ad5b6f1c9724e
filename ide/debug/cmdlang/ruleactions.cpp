// The rule actions of the command grammar: shared operands, expressions,
// displays, and the forwarders that hand each command form's operands to the
// routine it reaches through CommandOperations.
#include <cstring>

#include "cmd_grammar.h"
#include "cmdinterpreter.h"
#include "cmdoutput.h"
#include "cmdparser.h"
#include "printformat.h"
#include "sessionlog.h"

namespace velmora::cmdlang::grammar {

namespace {

// Texts the grammar gives fixed clauses, by the rule's number.
const char* const kFixedTexts[] = {
    "ASSEMBLER", "COMPILER", "ON", "OFF", "RAW", "DISASM", "UNFILTERED", "DISABLE",
    "000",       "2",        "4",  "8",   "00",  "40",     "60",
};

// The trigger-event parts' mark: which emulator's form the part belongs to.
enum EventMark : int { EVENT_ABSENT = -1, EVENT_SHARED = 0, EVENT_TIRRA = 1, EVENT_PELLA = 2, EVENT_TRIGGER_OFF = 3 };

// Entries of this table may be unset, so an action tests the one it needs before the call; where
// it is missing, unsupported() takes the place of the call and the action sets no result.
const CommandOperations& ops(RuleFrame& f) { return f.line.operations(); }
CommandInterpreter& interpreter(RuleFrame& f) { return f.line.interpreter(); }

void resultNumber(RuleFrame& f, int32_t n) { f.setResult(CmdValue::integerConstant(n), CmdOperand::NUMBER); }

// The value keeps the pointer and not a copy, so text must live as long as the line: a literal, a
// text of the line, or one handed to keepText. The tag carries an EventMark for the trigger-event
// parts; 0 is EVENT_SHARED.
void resultText(RuleFrame& f, const char* text, int tag = 0) {
    CmdValue v;
    v.kind = CMDVALUE_STRING_CONSTANT;
    v.type = CMDTYPE_STRING;
    v.text = text;
    f.setResult(v, CmdOperand::TEXT, tag);
}

void resultRecord(RuleFrame& f, const CmdValue& v) { f.setResult(v, CmdOperand::RECORD); }

// The text an optional text operand carries, or null.
const char* textOf(const StackEntry& e) { return e.form == CmdOperand::TEXT ? e.value.text : nullptr; }
// The same, with the empty text for none.
const char* textOrEmpty(const StackEntry& e) {
    const char* t = textOf(e);
    return t ? t : "";
}

CmdOperand numberOperand(int32_t n) {
    CmdOperand o;
    o.form = CmdOperand::NUMBER;
    o.number = n;
    return o;
}

CmdOperand textOperand(const char* text) {
    CmdOperand o;
    o.form = CmdOperand::TEXT;
    o.text = text;
    return o;
}

// Runs an operator through the evaluator; false when it is missing.
bool evaluate(RuleFrame& f, int op, CmdValue* first, CmdValue* second, CmdValue* third) {
    // False also means that the frame has received no result. When the evaluator runs, it writes
    // into a separate record, so the operands it reads through the pointers are not overwritten by
    // the result halfway.
    if (!ops(f).evaluateExpression) {
        f.line.unsupported();
        return false;
    }
    CmdValue result;
    ops(f).evaluateExpression(result, op, first, second, third);
    resultRecord(f, result);
    return true;
}

// Loads a value that has yet to be read (a symbol) when a loader is there;
// constants and computed values need none.
bool needsLoading(const CmdValue& v) {
    // The kinds listed already hold their value in word[] or text. The default takes in symbols,
    // pointers, arrays, structures, functions and register variables, and CMDVALUE_NONE too, so a
    // new kind counts as unread until it is listed here.
    switch (v.kind) {
        case CMDVALUE_INTEGER:
        case CMDVALUE_FLOAT:
        case CMDVALUE_INTEGER_CONSTANT:
        case CMDVALUE_FLOAT_CONSTANT:
        case CMDVALUE_STRING:
        case CMDVALUE_STRING_CONSTANT:
        case CMDVALUE_PARSER_MADE:
        case CMDVALUE_FRACT:
        case CMDVALUE_FRACT_CONSTANT:
        case CMDVALUE_UFRACT:
        case CMDVALUE_UFRACT_CONSTANT: return false;
        default: return true;
    }
}

// The positions of an examine operand's parts by its layout (the rule's
// number): display type, radix, expression, count; 0 where not written.
struct ExamineParts {
    int displayType;
    int radix;
    int expression;
    int count;
};
ExamineParts examineParts(int layout) {
    // Positions count the rule's symbols from 1, which leaves 0 free to mean not written. Layout 2
    // is radix, display type, expression, count, hence {2, 1, 3, 4}; the default layout has the
    // expression and the count alone.
    switch (layout) {
        case 1: return {1, 2, 3, 4};
        case 2: return {2, 1, 3, 4};
        case 3: return {1, 0, 2, 3};
        case 4: return {0, 1, 2, 3};
        default: return {0, 0, 1, 2};
    }
}

// The order of the operands is all that tells the executor's routine which is which, so the
// actions below rearrange them to the order of the code before they call this.
void executeWith(RuleFrame& f, int code, const std::vector<CmdOperand>& operands) { f.line.execute(code, operands); }

}  // namespace

// ------------------------------------------------------------ shared operands

void print_text(RuleFrame& f) {
    // The decoded text is a local string that ends with this action, so keepText has to store it
    // with the line before the result may point at it.
    const std::string decoded = decodeEscapes(f.text(1) ? f.text(1) : "");
    resultText(f, f.line.keepText(decoded));
}

void file_name(RuleFrame& f) {
    // The separators are replaced after unescaping, so that a backslash is first read as part of
    // an escape and becomes "/" if it is still there afterwards.
    std::string path = unescapeStringValue(f.text(1) ? f.text(1) : "");
    // Typed paths may use either separator; in memory it is "/".
    for (char& c : path)
        if (c == '\\') c = '/';
    resultText(f, f.line.keepText(path));
}

// f.arg is the value itself here: the number the grammar gives a fixed clause or a default.
void number(RuleFrame& f) { resultNumber(f, f.arg); }
// f.arg is a position in the rule here, not a value; the stack entry found there becomes the
// result.
void pass(RuleFrame& f) { f.setResult(f.at(f.arg)); }
void default_radix(RuleFrame& f) { resultNumber(f, interpreter(f).defaultRadix()); }
// A null text and an empty one both have the form TEXT, but textOf gives null for the first and ""
// for the second, so a routine can tell them apart.
void null_text(RuleFrame& f) { resultText(f, nullptr); }
void empty_text(RuleFrame& f) { resultText(f, ""); }
// f.arg is an index into kFixedTexts and must be 0 to 14. The grammar relies on the order of that
// table (2 is "ON", 8 is "000"), so a new text belongs at its end.
void fixed_text(RuleFrame& f) { resultText(f, kFixedTexts[f.arg]); }

// The form marks the record as not written, while f.arg travels along as the number the routine
// sees in its place.
void null_record(RuleFrame& f) { f.setResult(CmdValue::integerConstant(f.arg), CmdOperand::NO_RECORD); }

void module_operand(RuleFrame& f) {
    if (!ops(f).findModuleOperand) return f.line.unsupported();
    CmdValue result;
    ops(f).findModuleOperand(result, f.text(2));
    resultRecord(f, result);
}

// --------------------------------------------------------- display operands

void watch_mark(RuleFrame& f) { f.line.noDisplay = true; }

// Sending command output away from the window also turns off the load-only branch of examine, so
// the values are printed for the capture. exwatch_done has to undo both settings, or later output
// would stay diverted.
void exwatch_mark(RuleFrame& f) {
    interpreter(f).setCommandOutputToWindow(false);
    f.line.exWatchCapturing = true;
}

// Until this runs, examine loads values without printing them while output goes to the window.
void watch_done(RuleFrame& f) { f.line.noDisplay = false; }

void exwatch_done(RuleFrame& f) {
    interpreter(f).setCommandOutputToWindow(true);
    f.line.exWatchCapturing = false;
}

void examine(RuleFrame& f) {
    const ExamineParts parts = examineParts(f.arg);
    // This is a reference to the entry on the parse stack, so loading the operand changes that
    // entry in place.
    CmdValue& value = f.value(parts.expression);
    const int displayType = parts.displayType ? f.value(parts.displayType).intValue() : 0;
    // A radix that was not written falls back to the interpreter's default at the time the action
    // runs; a display type that was not written is 0.
    const int radix = parts.radix ? f.value(parts.radix).intValue() : interpreter(f).defaultRadix();
    const CmdValue& count = f.value(parts.count);
    // Both conditions are needed: under a watch mark the operand is loaded and not shown, but when
    // output is being diverted from the window it must still be printed.
    if (f.line.noDisplay && interpreter(f).isCommandOutputToWindow()) {
        if (!ops(f).loadOperandValue) return f.line.unsupported();
        ops(f).loadOperandValue(value, 1);
        return;
    }
    if (!ops(f).printValue) return f.line.unsupported();
    ops(f).printValue(value, displayType, radix, count, 0, interpreter(f).isCommandCaptured() ? 5 : 0);
}

// Appends one item to the line's printValues in the order written; print_command later takes the
// whole list. Without a loader, constants and computed values still work, and a value yet to be
// read is refused.
void print_item(RuleFrame& f) {
    CmdValue& value = f.value(examineParts(f.arg).expression);
    if (ops(f).loadOperandValue) {
        ops(f).loadOperandValue(value, 1);
    } else if (needsLoading(value)) {
        return f.line.unsupported();
    }
    // Read after the load, through the same reference, so a symbol gives its loaded value. One
    // 32-bit word is kept for an item, which is what formatPrintText takes.
    f.line.printValues.push_back(value.intValue());
}

// -------------------------------------------------------------- expressions

void identifier(RuleFrame& f) {
    if (!ops(f).lookupIdentifier) return f.line.unsupported();
    CmdValue result;
    ops(f).lookupIdentifier(result, f.text(1));
    resultRecord(f, result);
}

void register_operand(RuleFrame& f) {
    if (!ops(f).lookupRegisterOperand) return f.line.unsupported();
    CmdValue result;
    ops(f).lookupRegisterOperand(result, f.text(2));
    resultRecord(f, result);
}

void address_operand(RuleFrame& f) {
    if (!ops(f).formatAddressOperand) return f.line.unsupported();
    CmdValue result;
    ops(f).formatAddressOperand(result, f.value(1), f.value(3));
    resultRecord(f, result);
}

// f.arg is the evaluator's operator number. The operand stands at 2, after the operator sign; in
// the two-operand forms below the sign is at 2 and the operands are at 1 and 3.
void operator1(RuleFrame& f) { evaluate(f, f.arg, &f.value(2), nullptr, nullptr); }
void operator2(RuleFrame& f) { evaluate(f, f.arg, &f.value(1), &f.value(3), nullptr); }
void member(RuleFrame& f) { evaluate(f, f.arg, &f.value(1), &f.value(3), nullptr); }
// The condition, the value if true and the value if false stand at 1, 3 and 5, with the signs
// between them. All three are already on the stack, so the evaluator receives both alternatives.
void conditional(RuleFrame& f) { evaluate(f, 26, &f.value(1), &f.value(3), &f.value(5)); }

void assignment(RuleFrame& f) {
    // The evaluator has one number, 27, for assignments, so the kind of assignment goes in as the
    // second operand, between the target and the new value.
    CmdValue code = f.value(2);  // the assignment operator's number
    evaluate(f, 27, &f.value(1), &code, &f.value(3));
}

// ------------------------------------------------------------- executor forms

void exec(RuleFrame& f) { executeWith(f, f.arg, f.line.operandsOf(f)); }

// Run control without a count: one step.
void exec_once(RuleFrame& f) { executeWith(f, f.arg, {numberOperand(1)}); }

void exec_zero_first(RuleFrame& f) {
    // Operands a and b reach the executor as 0, a, b, so the later ones keep the places its
    // routine expects although the first was not written.
    std::vector<CmdOperand> operands = f.line.operandsOf(f);
    operands.insert(operands.begin(), numberOperand(0));
    executeWith(f, f.arg, operands);
}

// BP: the temporary flag is written first and passed last; a line
// breakpoint without MOD passes 0 for the module.
void breakpoint(RuleFrame& f) {
    std::vector<CmdOperand> operands = f.line.operandsOf(f);
    // Copied before the erase, which moves the next operand into this place. The form must yield
    // at least this one operand.
    const CmdOperand temporary = operands.front();
    operands.erase(operands.begin());
    operands.push_back(temporary);
    // Seven symbols is the length of the form without MOD. The 0 goes in after the flag has moved,
    // so flag, line, rest become 0, line, rest, flag.
    if (f.arg == CMDCODE_BREAKPOINT_AT_LINE && f.length == 7) operands.insert(operands.begin(), numberOperand(0));
    executeWith(f, f.arg, operands);
}

// HISTORY text start count: the end is 0.
void history_to_end(RuleFrame& f) {
    std::vector<CmdOperand> operands = f.line.operandsOf(f);
    // Text, start, count become text, start, 0, count, the same four places as the form with TO.
    // The insertion needs at least two operands in front of it.
    operands.insert(operands.begin() + 2, numberOperand(0));
    executeWith(f, CMDCODE_HISTORY, operands);
}

// DEFINE INPUT FILE: file, address, repeat or close, register flag.
void define_input(RuleFrame& f) {
    const std::vector<CmdOperand> o = f.line.operandsOf(f);
    // The register flag is written second and passed last. The form must yield four operands, so
    // clauses left out have to arrive as defaults.
    executeWith(f, f.arg, {o[0], o[2], o[3], o[1]});
}

// DEFINE OUTPUT FILE or WINDOW: file, address, format, timed, register flag.
void define_output(RuleFrame& f) {
    const std::vector<CmdOperand> o = f.line.operandsOf(f);
    // The same move of the register flag from second to last, over five operands.
    executeWith(f, f.arg, {o[0], o[2], o[3], o[4], o[1]});
}

void shell_command(RuleFrame& f) {
    // The text is the last symbol of the rule, so taking it at f.length serves the form with WAIT
    // and the one without. f.arg goes along as the second operand.
    const char* text = f.line.keepText(unescapeStringValue(f.text(f.length) ? f.text(f.length) : ""));
    executeWith(f, CMDCODE_SHELL_COMMAND, {textOperand(text), numberOperand(f.arg)});
}

// ------------------------------------------------------- direct debugger calls

void quit(RuleFrame& f) {
    if (!ops(f).endDebugSessionCommand) return f.line.unsupported();
    ops(f).endDebugSessionCommand();
}

void show_pc(RuleFrame& f) {
    if (!ops(f).cmdShowPc) return f.line.unsupported();
    ops(f).cmdShowPc();
}

void show_frame_pointer(RuleFrame& f) {
    if (!ops(f).cmdShowFramePointer) return f.line.unsupported();
    ops(f).cmdShowFramePointer();
}

void assemble(RuleFrame& f) {
    if (!ops(f).parseAddressOperand) return f.line.unsupported();
    ops(f).parseAddressOperand(f.value(2), f.value(3));
}

void uart(RuleFrame& f) {
    if (!ops(f).cmdSimulatorFeature) return f.line.unsupported();
    const char* text = f.text(4) ? f.text(4) : "";
    // The length leaves out the terminating NUL; a text that was not given arrives as "" with
    // length 0.
    ops(f).cmdSimulatorFeature(f.value(2), text, static_cast<int>(std::strlen(text)));
}

void if_command(RuleFrame& f) {
    if (!ops(f).runChosenCommand) return f.line.unsupported();
    // The commands are passed as text, not yet run, for the operation to choose from. Five symbols
    // mean that an ELSE part was written; otherwise its text is null, and position 5 must not be
    // read.
    ops(f).runChosenCommand(f.value(2), f.text(3), f.length == 5 ? f.text(5) : nullptr);
}

// ----------------------------------------------------- projects and options

#define VELMORA_FORWARD0(action, entry)                 \
    void action(RuleFrame& f) {                         \
        if (!ops(f).entry) return f.line.unsupported(); \
        ops(f).entry();                                 \
    }
// Defines an action that hands on the text at one position, counted from 1. textOf turns an entry
// that is not a text into null, so the routine must be ready for null where the operand is
// optional.
#define VELMORA_FORWARD_TEXT(action, entry, position)   \
    void action(RuleFrame& f) {                         \
        if (!ops(f).entry) return f.line.unsupported(); \
        ops(f).entry(textOf(f.at(position)));           \
    }

// In each line below, the first name is the action the grammar calls and the second an entry of
// CommandOperations; a number is the position of the text in the rule.
VELMORA_FORWARD_TEXT(project_open, cmdProjectOpen, 3)
VELMORA_FORWARD0(project_close, cmdProjectClose)
VELMORA_FORWARD_TEXT(file_add, cmdFileAdd, 3)
VELMORA_FORWARD_TEXT(file_remove, cmdFileRemove, 3)
VELMORA_FORWARD0(build, cmdBuild)
VELMORA_FORWARD0(rebuild, cmdRebuild)
VELMORA_FORWARD_TEXT(write_makefile, cmdWriteMakefile, 2)
VELMORA_FORWARD0(exit_command, cmdExit)
VELMORA_FORWARD0(print_working_directory, cmdPrintWorkingDirectory)
VELMORA_FORWARD_TEXT(change_directory, cmdChangeDirectory, 2)
VELMORA_FORWARD_TEXT(configuration_delete, cmdConfigurationDelete, 3)
VELMORA_FORWARD0(target_help, cmdTargetHelp)
VELMORA_FORWARD_TEXT(target_select, cmdTargetSelect, 3)
VELMORA_FORWARD_TEXT(target_get, cmdTargetGet, 3)
VELMORA_FORWARD0(target_setup, cmdTargetSetup)
VELMORA_FORWARD_TEXT(target_delete, cmdTargetDelete, 3)
VELMORA_FORWARD0(debug_tool_help, cmdDebugToolHelp)
VELMORA_FORWARD_TEXT(debug_tool_select, cmdDebugToolSelect, 3)
VELMORA_FORWARD_TEXT(debug_tool_get, cmdDebugToolGetValue, 3)
VELMORA_FORWARD0(debug_tool_setup, cmdDebugToolSetup)
VELMORA_FORWARD_TEXT(debug_tool_list, cmdDebugToolList, 3)
VELMORA_FORWARD_TEXT(debug_tool_save, cmdDebugToolSave, 3)

#undef VELMORA_FORWARD0
#undef VELMORA_FORWARD_TEXT

// NEW PROJECT file, then two, three or four texts (the rule's number):
// display target and build type; then the CPU; then the project type before
// the build type.
void project_new(RuleFrame& f) {
    if (!ops(f).cmdProjectNew) return f.line.unsupported();
    const char* file = f.text(3);
    const char* s[4] = {};
    // The texts start at position 4, right after the file. f.arg is also the number of texts and
    // must not exceed 4, the size of the array.
    for (int i = 0; i < f.arg; ++i) s[i] = f.text(4 + i);
    // The replace flag is the rule's last symbol, so its position moves with the number of texts.
    const bool replace = f.value(f.length).intValue() != 0;
    switch (f.arg) {
        // After the file come display target, project type, build type and CPU, with null for one
        // not written. With two or three texts the project type is missing, so s[1] is the build
        // type; with four it is s[2].
        case 2: ops(f).cmdProjectNew(file, s[0], nullptr, s[1], nullptr, replace); break;
        case 3: ops(f).cmdProjectNew(file, s[0], nullptr, s[1], s[2], replace); break;
        default: ops(f).cmdProjectNew(file, s[0], s[1], s[2], s[3], replace); break;
    }
}

// WAIT: -1 waits the longest, five minutes.
void wait_command(RuleFrame& f) {
    if (!ops(f).cmdWait) return f.line.unsupported();
    int32_t ms = 0;
    // When no integer can be had from the operand, the command ends here without waiting.
    if (!f.line.integerOf(f.at(2), ms)) return;
    // 300000 milliseconds are the five minutes; other values are passed on unchanged.
    ops(f).cmdWait(ms == -1 ? 300000 : ms);
}

void wait_for_stop(RuleFrame& f) {
    if (!ops(f).cmdWaitForStop) return f.line.unsupported();
    int32_t ms = 0;
    if (!f.line.integerOf(f.at(3), ms)) return;
    // Unlike in WAIT, -1 gets no special treatment here and reaches the operation as written.
    ops(f).cmdWaitForStop(ms);
}

void configuration_set(RuleFrame& f) {
    if (!ops(f).cmdConfigurationSet) return f.line.unsupported();
    ops(f).cmdConfigurationSet(f.text(3), f.length == 4 ? f.text(4) : "");
}

// One OPTION assignment: TRUE and FALSE (the rule's number) and integer
// constants set values, texts set texts; anything else is refused when the
// list runs. A text's escapes are decoded as PRINT's are, so that a value of
// several lines (the linker's added directives) fits on one command line.
void option_assignment(RuleFrame& f) {
    // Kind 0 marks a value that cannot be set, 1 a number and 2 a text. A node that no branch
    // below changes, as with a floating constant, stays 0, and option_list reports it.
    LineParse::OptionNode node{f.text(1), 0, 0, nullptr};
    if (f.arg == 0 || f.arg == 1) {
        node.kind = 1;
        // The rule's number is itself the value stored: 0 for FALSE, 1 for TRUE.
        node.number = f.arg;
    } else {
        const CmdValue& v = f.value(3);
        if (v.kind == CMDVALUE_INTEGER || v.kind == CMDVALUE_INTEGER_CONSTANT) {
            node.kind = 1;
            node.number = v.intValue();
        } else if (v.kind == CMDVALUE_STRING || v.kind == CMDVALUE_STRING_CONSTANT) {
            node.kind = 2;
            node.text = f.line.keepText(decodeEscapes(v.text ? v.text : ""));
        }
    }
    f.line.options.push_back(node);
}

void option_list(RuleFrame& f) {
    const char* tool = f.text(2);
    std::vector<LineParse::OptionNode> options;
    // Taking the list out of the line first leaves it empty on every way out of this action, so no
    // assignment is carried over to a later list.
    options.swap(f.line.options);
    // Assignments take effect one by one in the order written. A refused value is reported and the
    // rest still run, but a missing operation ends the list, with the earlier assignments already
    // made.
    for (const LineParse::OptionNode& node : options) {
        if (node.kind == 1) {
            if (!ops(f).cmdOptionSetNumber) return f.line.unsupported();
            ops(f).cmdOptionSetNumber(tool, node.key, node.number);
        } else if (node.kind == 2) {
            if (!ops(f).cmdOptionSetText) return f.line.unsupported();
            ops(f).cmdOptionSetText(tool, node.key, node.text);
        } else {
            cmdPostResult("Internal Error: Option not set", true);
        }
    }
}

void option_show(RuleFrame& f) {
    if (!ops(f).cmdOptionShow) return f.line.unsupported();
    ops(f).cmdOptionShow(f.text(3), f.text(4));
}

void define_add(RuleFrame& f) {
    if (!ops(f).cmdDefineAdd) return f.line.unsupported();
    ops(f).cmdDefineAdd(f.text(2), f.text(4));
}

void define_replace(RuleFrame& f) {
    if (!ops(f).cmdDefineReplace) return f.line.unsupported();
    ops(f).cmdDefineReplace(f.text(2), f.text(4), f.text(5));
}

void define_remove(RuleFrame& f) {
    if (!ops(f).cmdDefineRemove) return f.line.unsupported();
    ops(f).cmdDefineRemove(f.text(2), f.text(4));
}

// --------------------------------------------------- targets and debug tools

void target_set(RuleFrame& f) {
    if (!ops(f).cmdTargetSet) return f.line.unsupported();
    ops(f).cmdTargetSet(f.text(3), f.text(4));
}

void target_list(RuleFrame& f) {
    if (!ops(f).cmdTargetList) return f.line.unsupported();
    // The operation takes the two texts in the reverse of the order written: position 4 first,
    // then 3. One left out becomes "".
    ops(f).cmdTargetList(textOrEmpty(f.at(4)), textOrEmpty(f.at(3)));
}

// TARGET COPY name SOURCE = text [flag]; DEBUGTOOL COPY has no flag.
void target_copy(RuleFrame& f) {
    if (!ops(f).cmdTargetCopy) return f.line.unsupported();
    // The length tells the two forms apart: with six symbols there is no position 7 to read, and
    // the flag is passed as null.
    ops(f).cmdTargetCopy(textOrEmpty(f.at(3)), f.text(6), f.length == 7 ? textOf(f.at(7)) : nullptr);
}

void target_create(RuleFrame& f) {
    if (!ops(f).cmdTargetCreate) return f.line.unsupported();
    ops(f).cmdTargetCreate(textOrEmpty(f.at(3)), f.text(6), textOf(f.at(7)));
}

void target_save(RuleFrame& f) {
    if (!ops(f).cmdTargetSave) return f.line.unsupported();
    ops(f).cmdTargetSave(textOrEmpty(f.at(3)), textOf(f.at(4)));
}

void debug_tool_set(RuleFrame& f) {
    if (!ops(f).cmdDebugToolSetValue) return f.line.unsupported();
    ops(f).cmdDebugToolSetValue(f.text(3), f.text(4));
}

void debug_tool_create(RuleFrame& f) {
    if (!ops(f).cmdDebugToolCreate) return f.line.unsupported();
    ops(f).cmdDebugToolCreate(textOrEmpty(f.at(3)), textOrEmpty(f.at(4)));
}

// ------------------------------------------------ logging, batch and output

void log_file(RuleFrame& f) { interpreter(f).sessionLog().cmdLogFile(f.text(2), textOf(f.at(3))); }
// Shares cmdLogFile with log_file, which passes the written mode, or null for none, where this
// passes the fixed "append".
void log_file_append(RuleFrame& f) { interpreter(f).sessionLog().cmdLogFile(f.text(2), "append"); }
void log_on(RuleFrame& f) { interpreter(f).sessionLog().cmdLogOn(); }
void log_off(RuleFrame& f) { interpreter(f).sessionLog().cmdLogOff(); }
void log_banner(RuleFrame& f) { interpreter(f).sessionLog().setLogBanner(f.arg != 0); }
void log_timestamp(RuleFrame& f) { interpreter(f).sessionLog().setLogTimestamp(f.arg != 0); }
void log_tabs(RuleFrame& f) { interpreter(f).sessionLog().cmdLogTabs(f.text(3) ? f.text(3) : ""); }

void batch(RuleFrame& f) {
    if (!ops(f).runBatchFile) return f.line.unsupported();
    ops(f).runBatchFile(f.text(f.length), f.arg != 0);
}

void echo(RuleFrame& f) { interpreter(f).setCommandEcho(f.arg != 0); }

// PRINT: the format alone, or, in a debug session, over the items' values.
void print_command(RuleFrame& f) {
    const std::string format = f.text(2) ? f.text(2) : "";
    std::vector<int32_t> items;
    // The swap empties the line's list, so the items of this PRINT are not printed again by a
    // later one.
    items.swap(f.line.printValues);
    if (items.empty()) {
        // The finished text is passed as an argument of "%s" and never as the format, since it may
        // still hold a percent sign: "100%%" has become "100%" by now. Without items no debug
        // session is needed.
        commandPrintf(COMMAND_OUTPUT, "%s", formatPrintText(format, {}).c_str());
        return;
    }
    if (!ops(f).cmdIsDebugSessionActive) return f.line.unsupported();
    if (!ops(f).cmdIsDebugSessionActive()) {
        commandPrintf(COMMAND_OUTPUT, "%s", "Debugger Not Connected");
        return;
    }
    commandPrintf(COMMAND_OUTPUT, "%s", formatPrintText(format, items).c_str());
}

// ---------------------------------------------------------- trigger events

void event_absent(RuleFrame& f) { resultText(f, "", EVENT_ABSENT); }
// f.arg is the position of the text to hand on. The mark EVENT_SHARED has no say in
// event_command's choice of form, while the two actions below tie the same kind of text to one
// form.
void event_pass(RuleFrame& f) { resultText(f, textOf(f.at(f.arg)), EVENT_SHARED); }
void event_tirra(RuleFrame& f) { resultText(f, textOf(f.at(f.arg)), EVENT_TIRRA); }
void event_pella(RuleFrame& f) { resultText(f, textOf(f.at(f.arg)), EVENT_PELLA); }
void event_tirra_text(RuleFrame& f) { resultText(f, kFixedTexts[f.arg], EVENT_TIRRA); }

// TRIGGERIN ON (1), OFF (0), or ":" and a number (2), whose sign the port
// form passes (0, 1 or -1).
void event_trigger_in(RuleFrame& f) {
    if (f.arg == 1) return resultText(f, "ON", EVENT_TIRRA);
    // OFF has a mark of its own because both forms accept it: the register form passes its text,
    // the port form the number -2.
    if (f.arg == 0) return resultText(f, "OFF", EVENT_TRIGGER_OFF);
    int32_t n = 0;
    if (!f.line.integerOf(f.at(3), n)) return;
    // Just the sign is kept: 5 gives 1, 0 stays 0 and -7 gives -1. The mark ties the part to the
    // port form.
    f.setResult(CmdValue::integerConstant(n == 0 ? 0 : (n > 0 ? 1 : -1)), CmdOperand::NUMBER, EVENT_PELLA);
}

// BREAK ON (1) and OFF (0) of the register form; a bare BREAK (2),
// BREAKONLIMIT (3) and BREAKONLIMIT ":" n (4) of the port form.
void event_break(RuleFrame& f) {
    switch (f.arg) {
        case 1: return resultText(f, "ON", EVENT_TIRRA);
        case 0: return resultText(f, "OFF", EVENT_TIRRA);
        case 2: return f.setResult(CmdValue::integerConstant(-2), CmdOperand::NUMBER, EVENT_PELLA);
        case 3: return f.setResult(CmdValue::integerConstant(-3), CmdOperand::NUMBER, EVENT_PELLA);
        default: {
            CmdValue limit = f.value(3);
            int32_t n = 0;
            // integerOf works on a copy, and the limit is then taken from that copy, so the entry
            // at position 3 stays as it was parsed.
            StackEntry copy = f.at(3);
            if (!f.line.integerOf(copy, n)) return;
            limit = copy.value;
            // A negative limit becomes 0, which keeps it apart from the -2 and -3 that stand for
            // BREAK and BREAKONLIMIT without a number.
            if (n < 0) limit.word[0] = 0;
            f.setResult(limit, CmdOperand::RECORD, EVENT_PELLA);
        }
    }
}

void event_part_list(RuleFrame& f) {
    // One action serves both lists and tells them apart by length: four parts are the actions, any
    // other length the conditions. A change to either rule in the grammar must keep this true.
    std::vector<StackEntry>& parts = f.length == 4 ? f.line.eventActions : f.line.eventConditions;
    // The entries are copied into the line because event_command reads them in a later action,
    // when this rule's right side has been replaced by its result.
    parts.assign(f.rhs, f.rhs + f.length);
}

// EVENT [":" n] WHEN conditions THEN actions: the register form or the
// port form by the parts written.
void event_command(RuleFrame& f) {
    const std::vector<StackEntry>& c = f.line.eventConditions;
    const std::vector<StackEntry>& a = f.line.eventActions;
    // A written event number settles the register form by itself, before a part is looked at.
    // Where nothing is marked for either form, the port form is used.
    bool tirra = f.at(2).form == CmdOperand::RECORD;  // an event number
    bool pella = false;
    for (const std::vector<StackEntry>* parts : {&c, &a}) {
        for (const StackEntry& e : *parts) {
            tirra = tirra || e.tag == EVENT_TIRRA;
            pella = pella || e.tag == EVENT_PELLA;
        }
    }
    // Parts of both forms in one command cannot be passed to either code, so the error is reported
    // and the parse is ended without reaching the executor.
    if (tirra && pella) {
        interpreter(f).reportParseError("Syntax Error");
        interpreter(f).acceptParse();
        return;
    }
    std::vector<CmdOperand> operands;
    auto text = [](const StackEntry& e) {
        // The register form and most operands of the port form are texts; an entry that holds a
        // number or a null text becomes "" here.
        return textOperand(e.form == CmdOperand::TEXT && e.value.text ? e.value.text : "");
    };
    if (tirra) {
        operands.push_back(LineParse::operandOf(f.at(2)));
        // Conditions 0 and 1 are common to both forms, 2 to 9 belong to this one and 20 is the
        // trigger. With the event number in front and the four actions behind, sixteen operands
        // are passed.
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20}) operands.push_back(text(c[static_cast<std::size_t>(i)]));
        for (const StackEntry& e : a) operands.push_back(text(e));
        executeWith(f, CMDCODE_EVENT_REGISTER_FORM, operands);
        return;
    }
    // The two common conditions and 10 to 19 make twelve texts; the trigger and one action follow
    // as numbers or a record, fourteen operands in all.
    for (int i : {0, 1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19})
        operands.push_back(text(c[static_cast<std::size_t>(i)]));
    const StackEntry& trigger = c[20];
    // TRIGGERIN ON cannot arrive here, because its mark has already chosen the register form. What
    // remains after the two tests is the sign that event_trigger_in stored.
    operands.push_back(numberOperand(trigger.tag == EVENT_ABSENT        ? -1
                                     : trigger.tag == EVENT_TRIGGER_OFF ? -2
                                                                        : trigger.value.intValue()));
    const StackEntry& action = a[1];
    // Of the four actions the port form passes a[1] alone. operandOf keeps its form, so a limit
    // stays a record and a fixed number stays a number.
    operands.push_back(action.tag == EVENT_ABSENT ? numberOperand(-1) : LineParse::operandOf(action));
    executeWith(f, CMDCODE_EVENT_PORT_FORM, operands);
}

}  // namespace velmora::cmdlang::grammar
