// The interpreter's entry: echo, the query-radix words, the line limit,
// macros, the parse, and the routing of output between the Command page
// and the captured result text.
#include "cmdinterpreter.h"

#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "cmdmacros.h"
#include "cmdoutput.h"
#include "cmdparser.h"
#include "sessionlog.h"

namespace {

thread_local CommandInterpreter* t_running = nullptr;

bool equalsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == 0;
}

// "?" and the word dec or hex before an expression: the query of the
// expression alone, whose captured text is then shown in that radix.
bool splitQueryRadix(std::string& line, std::string& word) {
    if (line.empty() || line[0] != '?') return false;
    std::size_t i = 0;
    while (i < line.size() && (line[i] == '?' || line[i] == ' ' || line[i] == '\t')) ++i;
    std::vector<std::string> words;
    while (i < line.size()) {
        std::size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        words.push_back(line.substr(i, end - i));
        while (end < line.size() && (line[end] == ' ' || line[end] == '\t')) ++end;
        i = end;
    }
    if (words.size() < 2 || !(equalsNoCase(words[0], "dec") || equalsNoCase(words[0], "hex"))) return false;
    word = words[0];
    line = "?";
    for (std::size_t k = 1; k < words.size(); ++k) line += " " + words[k];
    return true;
}

// The captured display of a query holds the location and then the value
// after "*" ("&...*00001F "): the number is the one after the last "*" (the
// whole text when there is none). A text without a number stays as it is.
void convertQueryResult(std::string& result, const std::string& word) {
    const std::size_t star = result.rfind('*');
    std::size_t i = star == std::string::npos ? 0 : star + 1;
    while (i < result.size() && result[i] == ' ') ++i;
    uint32_t value = 0;
    std::size_t digits = 0;
    for (; i < result.size() && std::isxdigit(static_cast<unsigned char>(result[i])); ++i, ++digits) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(result[i])));
        value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    if (digits == 0) return;
    char text[32];
    if (equalsNoCase(word, "dec")) std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(value));
    else std::snprintf(text, sizeof text, "%X", value);
    result = text;
}

// Restores what a line changed on every way out.
class RunningLine {
public:
    explicit RunningLine(CommandInterpreter* interpreter) : m_previous(t_running) { t_running = interpreter; }
    ~RunningLine() { t_running = m_previous; }
    RunningLine(const RunningLine&) = delete;
    RunningLine& operator=(const RunningLine&) = delete;

private:
    CommandInterpreter* m_previous;
};

}  // namespace

CommandInterpreter::CommandInterpreter()
    : m_macros(std::make_unique<CommandMacros>()),
      m_log(std::make_unique<SessionLog>()),
      m_idleTexts(std::make_unique<velmora::cmdlang::LineParse>(*this)) {}

CommandInterpreter::~CommandInterpreter() = default;

CommandInterpreter& CommandInterpreter::process() {
    static CommandInterpreter instance;
    return instance;
}

CommandInterpreter& CommandInterpreter::current() { return t_running ? *t_running : process(); }

const std::string& CommandInterpreter::interpretCommand(const char* text) {
    if (!text) return m_result;
    // A line run from a rule action (IF) runs inside the line that runs it;
    // one that keeps running itself (through a macro) would never end.
    if (m_nesting >= kMostNestedLines) {
        commandPrintf(COMMAND_ERROR, "%s", "Command lines nested too deeply");
        if (m_line) m_line->stop();
        return m_result;
    }
    RunningLine running(this);
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(m_nesting);
    if (!m_line) m_idleTexts = std::make_unique<velmora::cmdlang::LineParse>(*this);
    interpretLine(text);
    return m_result;
}

void CommandInterpreter::interpretLine(const char* text) {
    std::string line = text;
    bool echo = m_echo;
    if (!line.empty() && line[0] == '@') {
        line.erase(0, 1);
        echo = false;
    }
    // The line is outside text: the argument of "%s", never a format.
    if (echo) commandPrintf(COMMAND_OUTPUT, "%s\n", line.c_str());
    std::string radixWord;
    const bool query = splitQueryRadix(line, radixWord);
    // A line longer than the line buffer is refused whole: cut, it would
    // run something other than what was written.
    if (refusedAsTooLong(line, "")) return;
    if (m_macros->processMacroLine(line)) return;
    if (refusedAsTooLong(line, " after macro expansion")) return;
    ++m_executing;
    struct Executing {
        std::atomic<int>& count;
        ~Executing() { --count; }
    } executing{m_executing};
    parseCommandLine(line);
    if (query) convertQueryResult(m_result, radixWord);
}

void CommandInterpreter::parseCommandLine(const std::string& buffer) {
    std::size_t i = 0;
    while (i < buffer.size() && (buffer[i] == ' ' || buffer[i] == '\t')) ++i;
    if (i < buffer.size() && buffer[i] == ';') return;  // a comment line
    velmora::cmdlang::LineParse parse(*this);
    velmora::cmdlang::LineParse* outer = m_line;
    struct Restore {
        CommandInterpreter& interpreter;
        velmora::cmdlang::LineParse& parse;
        velmora::cmdlang::LineParse* outer;
        ~Restore() {
            // A line that ended inside EX_WATCH's operand leaves output on the
            // window, as the command would have.
            if (parse.exWatchCapturing) interpreter.setCommandOutputToWindow(true);
            interpreter.m_line = outer;
        }
    } restore{*this, parse, outer};
    m_line = &parse;
    parse.parse(buffer);
}

bool CommandInterpreter::refusedAsTooLong(const std::string& line, const char* when) {
    if (line.size() <= velmora::cmdlang::LineParse::kLineLimit) return false;
    commandPrintf(COMMAND_ERROR, "Command line too long%s: a line holds at most %zu characters", when,
                  velmora::cmdlang::LineParse::kLineLimit);
    if (m_line) m_line->stop();
    return true;
}

int CommandInterpreter::runCommandFromUi(const char* text) {
    if (!isCommandAbortRequested()) {
        interpretCommand(text);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

bool CommandInterpreter::setCommandOutputToWindow(bool onWindow) {
    m_outputToWindow = onWindow;
    return onWindow;
}

void CommandInterpreter::acceptParse() {
    if (m_line) m_line->stop();
}

void CommandInterpreter::appendCommandOutput(bool captured, const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    (captured ? m_result : m_pending) += buffer;
}

void CommandInterpreter::flushPendingOutput() {
    if (m_pending.empty()) return;
    std::string text;
    text.swap(m_pending);
    commandPrintf(COMMAND_OUTPUT, "%s", text.c_str());
}

const char* CommandInterpreter::trackTempString(const std::string& text) {
    return (m_line ? m_line : m_idleTexts.get())->keepText(text);
}

void CommandInterpreter::reportParseError(const char* message) {
    ++m_parseErrors;
    if (!m_outputToWindow) m_result = "Syntax error";
    if (m_batchFiles > 0 && m_line && m_outputToWindow) {
        // The offending line of the batch file stands above the error.
        std::string line = m_line->buffer();
        line = line.substr(0, line.find_first_of("\r\n"));
        commandPrintf(COMMAND_OUTPUT, "%s\r", line.c_str());
    }
    if (m_outputToWindow) commandPrintf(COMMAND_OUTPUT, "%s%s\r", "ERROR -- ", message);
}

void CommandInterpreter::setOperations(const CommandOperations& operations) { m_operations = operations; }

// ---------------------------------------------------------------------------

void installCommandActions(const CommandOperations& operations) {
    CommandInterpreter::process().setOperations(operations);
}

const std::string& interpretCommand(const char* text) { return CommandInterpreter::current().interpretCommand(text); }
int runCommandFromUi(const char* text) { return CommandInterpreter::current().runCommandFromUi(text); }
bool setCommandOutputToWindow(bool onWindow) {
    return CommandInterpreter::current().setCommandOutputToWindow(onWindow);
}
void setCommandEcho(bool on) { CommandInterpreter::current().setCommandEcho(on); }
bool isCommandExecuting() { return CommandInterpreter::current().isCommandExecuting(); }
void clearCommandAbort() { CommandInterpreter::current().clearCommandAbort(); }
void requestCommandAbort() { CommandInterpreter::current().requestCommandAbort(); }
bool isCommandAbortRequested() { return CommandInterpreter::current().isCommandAbortRequested(); }
void acceptParse() { CommandInterpreter::current().acceptParse(); }
void setDefaultRadix(int radix) { CommandInterpreter::current().setDefaultRadix(radix); }
const std::string& capturedCommandOutput() { return CommandInterpreter::current().resultText(); }
void clearCapturedCommandOutput() { CommandInterpreter::current().clearResultText(); }
const char* trackTempString(const std::string& text) { return CommandInterpreter::current().trackTempString(text); }
void reportParseError(const char* message) { CommandInterpreter::current().reportParseError(message); }

void appendCommandOutput(bool captured, const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    CommandInterpreter::current().appendCommandOutput(captured, "%s", buffer);
}
