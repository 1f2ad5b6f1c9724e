// The LR parse of one command line over the tables lalrgen makes from
// grammar/commands.grammar.
//
// The stack holds 50 entries; entry 0 is the bottom with state 0, so a line
// can push 49 symbols (an expression inside 46 pairs of parentheses after
// EXAMINE still fits, 47 overflow). There is no error recovery: the first
// error ends the line, after the commands it completed before the error.
#include <algorithm>

#include "cmd_grammar.h"
#include "cmdinterpreter.h"
#include "cmdoutput.h"
#include "cmdparser.h"

namespace velmora::cmdlang {

namespace {

// Runs one prepared line through a table-driven shift and reduce loop. parse sets up the buffer
// and the stack, and parseLoop looks up the action for the current state and token and hands it to
// performAction, which shifts, reduces or accepts. Rule actions run during reductions, so commands
// take effect while the rest of the line is still unread. They reach the outside through the
// interpreter's operations table, using integerOf, operandsOf and execute to turn stack entries
// into arguments. m_state mirrors the state on top of the stack, and takesKeyword relies on that
// when the scanner asks about a word.
const velmora::lalr::Tables& tables() { return grammar::kTables; }

// Decides which symbols of a right side become operands. Nonterminals are recognised by their
// number, because a reduction pushes them with kNonterminalBase added.
bool carriesOperand(int symbol) {
    return symbol >= StackEntry::kNonterminalBase || symbol == TOKEN_STRING || symbol == TOKEN_INTEGER ||
           symbol == TOKEN_FLOAT || symbol == TOKEN_IDENT;
}

}  // namespace

LineParse::LineParse(CommandInterpreter& interpreter) : m_interpreter(interpreter) {}

const CommandOperations& LineParse::operations() const { return m_interpreter.operations(); }

const char* LineParse::keepText(std::string text) {
    // A deque does not move its elements when it grows at the end, so pointers handed out earlier
    // stay valid. In a vector, short texts stored inside the string object would move.
    m_texts.push_back(std::move(text));
    return m_texts.back().c_str();
}

int LineParse::parse(const std::string& line) {
    std::string buffer = line;
    while (!buffer.empty() &&
           (buffer.back() == '\t' || buffer.back() == '\n' || buffer.back() == '\r' || buffer.back() == ' '))
        buffer.pop_back();
    // The scanner sees the same ending whatever the caller passed: "GO" and "GO \n" both become
    // "GO", CR, LF and a blank.
    buffer += "\r\n ";
    setBuffer(buffer);
    m_depth = 0;
    m_state = 0;
    m_stack[0] = StackEntry();
    return parseLoop();
}

int LineParse::parseLoop() {
    if (!nextToken()) return 0;
    m_stop = false;
    do {
        const uint32_t entry = tables().action(m_state, m_token);
        // An abort can be requested while the first token is scanned, so it is tested here as well
        // as at the loop's end. An aborted line counts as finished and gives 1, not 0.
        if (!m_interpreter.isCommandAbortRequested()) {
            if (!performAction(entry)) return 0;
        }
    } while (!m_stop && !m_interpreter.isCommandAbortRequested());
    return 1;
}

int LineParse::performAction(uint32_t entry) {
    using namespace velmora::lalr;
    const uint32_t target = velmora::lalr::target(entry);
    switch (kind(entry)) {
        case kError: m_interpreter.reportParseError("Syntax Error"); return 0;
        case kReduce: {
            if (m_interpreter.isCommandAbortRequested()) return 1;
            const int rule = static_cast<int>(target);
            const int length = tables().rule_length(rule);
            // Checked before the frame is built, as its pointer would otherwise start below entry
            // 1.
            if (length > m_depth) {
                m_interpreter.reportParseError("Stack underflow");
                return 0;
            }
            // The frame points at the rule's symbols in place: at depth 5 a rule of length 3 sees
            // entries 3, 4 and 5.
            RuleFrame frame{*this, rule, grammar::kRuleArgs[rule], length, m_stack.data() + (m_depth - length + 1),
                            {},    false};
            // The action must run before the entries are popped, while the right side is still on
            // the stack. A rule without an action only changes the state.
            if (CmdRuleAction action = grammar::kRuleActions[rule]) action(frame);
            m_depth -= length;
            const int lhs = tables().rule_lhs(rule);
            // The depth is already reduced, so this reads the state beneath the rule's symbols. In
            // the example above that is entry 2, and the result then goes to entry 3.
            const int next = tables().goto_state(m_stack[m_depth].state, lhs);
            if (next < 0) {
                m_interpreter.reportParseError("Syntax Error");
                return 0;
            }
            m_state = next;
            return push(next, StackEntry::kNonterminalBase + lhs, frame.hasResult ? &frame.result : nullptr) == 0;
        }
        case kShift:
        case kShiftNoValue: {
            m_state = static_cast<int>(target);
            const StackEntry token = m_tokenEntry;
            if (push(m_state, m_token, kind(entry) == kShift ? &token : nullptr) != 0) return 0;
            // A constant that failed to convert was reported when it was scanned.
            if (kind(entry) == kShift && token.value.kind == CMDVALUE_NONE) return 0;
            // Only a shift reads on; a reduction keeps the current token, which is then looked up
            // again in the new state.
            return nextToken();
        }
        case kAccept:
            m_interpreter.acceptParse();
            m_stop = true;
            return 1;
        default: commandPrintf(COMMAND_ERROR, "Invalid case defined"); return 0;
    }
}

int LineParse::push(int state, int symbol, const StackEntry* value) {
    // At depth 48 the push fills entry 49, the last one; at depth 49 it is refused.
    if (m_depth + 1 >= kStackSize) {
        m_interpreter.reportParseError("Stack overflow");
        return -1;
    }
    ++m_depth;
    StackEntry& e = m_stack[m_depth];
    e = value ? *value : StackEntry();
    // State and symbol are set after the copy, which would otherwise overwrite them with those in
    // the value.
    e.state = state;
    e.symbol = symbol;
    return 0;
}

bool LineParse::takesKeyword(int token) const {
    // Follow the reductions the parser would make before it acted on the
    // token, on a copy of the states.
    std::vector<int> states;
    states.reserve(static_cast<std::size_t>(m_depth) + 8);
    // Only states are copied. The trial needs no values and runs no rule actions, so asking has no
    // effect on the parse.
    for (int i = 0; i <= m_depth; ++i) states.push_back(m_stack[i].state);
    int state = m_state;
    // The bound ends a chain of reductions that never reaches a shift, as rules of length 0 could
    // form; the word then stays an identifier.
    for (int steps = 0; steps < 10000; ++steps) {
        const uint32_t entry = tables().action(state, token);
        switch (velmora::lalr::kind(entry)) {
            case velmora::lalr::kShift:
            case velmora::lalr::kShiftNoValue:
            case velmora::lalr::kAccept: return true;
            case velmora::lalr::kReduce: {
                const int rule = static_cast<int>(velmora::lalr::target(entry));
                const std::size_t length = static_cast<std::size_t>(tables().rule_length(rule));
                // The bottom state must remain, because the goto below reads the last state left.
                if (length >= states.size()) return false;
                states.resize(states.size() - length);
                state = tables().goto_state(states.back(), tables().rule_lhs(rule));
                if (state < 0) return false;
                states.push_back(state);
                break;
            }
            default: return false;
        }
    }
    return false;
}

void LineParse::unsupported() {
    reportUnsupportedCommand();
    m_interpreter.acceptParse();
}

// Values that name a symbol, register variable or pointer target are loaded first, in place, so
// the stack entry itself changes. Other kinds are converted directly. On false, value is untouched
// and the caller should do nothing more with the operand.
bool LineParse::integerOf(StackEntry& entry, int32_t& value) {
    CmdValue& v = entry.value;
    if (v.kind == CMDVALUE_SYMBOL || v.kind == CMDVALUE_SYMBOL_LOCAL || v.kind == CMDVALUE_REGISTER_VARIABLE ||
        v.kind == CMDVALUE_THROUGH_POINTER) {
        if (!operations().loadOperandValue) {
            unsupported();
            return false;
        }
        operations().loadOperandValue(v, 1);
        // The load reports failure by leaving no kind; it may also have stopped the line itself.
        if (v.kind == CMDVALUE_NONE || m_stop) {
            m_interpreter.acceptParse();
            return false;
        }
    }
    value = v.intValue();
    return true;
}

// A RECORD operand carries both the full record and its integer, whereas NUMBER and NO_RECORD
// carry the integer alone.
CmdOperand LineParse::operandOf(const StackEntry& entry) {
    CmdOperand operand;
    operand.form = entry.form;
    switch (entry.form) {
        case CmdOperand::TEXT: operand.text = entry.value.text; break;
        case CmdOperand::RECORD:
            operand.record = entry.value;
            operand.number = entry.value.intValue();
            break;
        case CmdOperand::NUMBER:
        case CmdOperand::NO_RECORD: operand.number = entry.value.intValue(); break;
    }
    return operand;
}

// For a right side of keyword, identifier, comma and integer this gives two operands, the
// identifier first.
std::vector<CmdOperand> LineParse::operandsOf(const RuleFrame& frame) const {
    std::vector<CmdOperand> operands;
    for (int i = 0; i < frame.length; ++i)
        if (carriesOperand(frame.rhs[i].symbol)) operands.push_back(operandOf(frame.rhs[i]));
    return operands;
}

void LineParse::execute(int code, const std::vector<CmdOperand>& operands) {
    // Calling an empty std::function would throw, so it is tested first. Unlike unsupported, this
    // does not call acceptParse.
    if (!operations().executeDebugCommand) {
        commandPrintf(COMMAND_ERROR, "%s in INTERP.", "Invalid case defined");
        return;
    }
    operations().executeDebugCommand(code, operands);
}

}  // namespace velmora::cmdlang
