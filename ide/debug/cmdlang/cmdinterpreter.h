// The command language's interpreter: the one entry every command line
// passes through (the Command page, batch files, the debugger's command
// runner, expression requests of the watch, locals and data-tip windows).
//
// interpretCommand echoes the line when asked, lets the macro processor
// define or expand macros, runs the table-driven parser over it (whose rule
// actions do the work) and hands back the result text: what the line's
// displays captured while output was switched to capture, else what it held
// before. Output otherwise goes to the "Command" output category through
// commandPrintf (cmdoutput.h).
//
// One CommandInterpreter holds all of the language's state: the output
// routing, echo and abort flags, the default radix, the result text, the
// macros, the session log and the table of operations the command forms
// reach. The free functions below act on the process's interpreter, or, on
// a thread where another interpreter is running a line, on that one (tests
// make their own). Each line parses in a context of its own, so a line run
// from inside a rule action (IF) leaves the running line's parse and texts
// alone. Callers run one line at a time per interpreter; only the abort
// request may be set from another thread.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "cmdoperations.h"

class CommandMacros;
class SessionLog;
namespace velmora::cmdlang {
class LineParse;
}

class CommandInterpreter {
public:
    CommandInterpreter();
    ~CommandInterpreter();
    CommandInterpreter(const CommandInterpreter&) = delete;
    CommandInterpreter& operator=(const CommandInterpreter&) = delete;

    // The process's interpreter, made on first use.
    static CommandInterpreter& process();
    // The interpreter running a line on this thread, else the process's.
    static CommandInterpreter& current();

    // Lines that rule actions run inside a running line, at most.
    static constexpr int kMostNestedLines = 32;

    // Runs one line. A null text runs nothing. The result text stays valid
    // (and unchanged) until the next line is interpreted. A line nested
    // deeper than kMostNestedLines is refused ("Command lines nested too
    // deeply") and ends the line that ran it; so is a line longer than the
    // line buffer (1535 characters), before and after macro expansion
    // ("Command line too long ...").
    const std::string& interpretCommand(const char* text);
    // The body of the main frame's "run this command line" message: unless
    // an abort is requested, interprets the text, then pauses 100 ms.
    int runCommandFromUi(const char* text);

    // True: output goes to the Command page; false: displays are captured
    // into the result text. Returns onWindow.
    bool setCommandOutputToWindow(bool onWindow);
    bool isCommandOutputToWindow() const { return m_outputToWindow; }
    bool isCommandCaptured() const { return !m_outputToWindow; }

    void setCommandEcho(bool on) { m_echo = on; }
    bool isCommandEcho() const { return m_echo; }
    bool isCommandExecuting() const { return m_executing.load() != 0; }

    void clearCommandAbort() { m_abort.store(false); }
    void requestCommandAbort() { m_abort.store(true); }
    bool isCommandAbortRequested() const { return m_abort.load(); }

    // Ends the parse of the running line after the current action (the
    // parser's accept; operand and evaluator errors).
    void acceptParse();

    // The radix of integer display where a command names none: 16 or 10.
    void setDefaultRadix(int radix) { m_defaultRadix = radix; }
    int defaultRadix() const { return m_defaultRadix; }

    // The captured output of the current line (what interpretCommand
    // returns); the command runner empties it before each line.
    std::string& resultText() { return m_result; }
    void clearResultText() { m_result.clear(); }
    // The value printer's text gathered while output goes to the window,
    // posted as one message when a top-level display ends.
    std::string& pendingOutput() { return m_pending; }
    // printf-style, at most 2047 characters per call: to the result text in
    // captured display mode, else to the pending output line.
    void appendCommandOutput(bool captured, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Posts the pending output line (kind 9) and empties it.
    void flushPendingOutput();

    // A text that lives until the running line ends; returns its copy.
    // Outside a line the text lives until the next line starts.
    const char* trackTempString(const std::string& text);

    // A lexical or syntax error of the running line ("Illegal Character",
    // "Syntax Error", "Stack overflow", "Stack underflow").
    void reportParseError(const char* message);
    // Counts a line ended by such an error without reporting it.
    void countParseError() { ++m_parseErrors; }
    // How many lines ended in such an error since the interpreter was made.
    unsigned parseErrorCount() const { return m_parseErrors; }
    // A line an action ended early because it failed (an operand not
    // found, an expression error, a target read that failed), also where
    // the failure was captured as the line's result text rather than
    // posted; tools that run lines for a caller tell failure by the count.
    void countFailedLine() { ++m_failedLines; }
    unsigned failedLineCount() const { return m_failedLines.load(); }

    // The batch files running (the syntax-error report then also shows the
    // offending line).
    // Batch files run on threads of their own: the count and the echo
    // switch change there while lines run here.
    void enterBatchFile() { ++m_batchFiles; }
    void leaveBatchFile() {
        int n = m_batchFiles.load();
        while (n > 0 && !m_batchFiles.compare_exchange_weak(n, n - 1)) {
        }
    }
    int batchFileCount() const { return m_batchFiles.load(); }

    void setOperations(const CommandOperations& operations);
    const CommandOperations& operations() const { return m_operations; }

    CommandMacros& macros() { return *m_macros; }
    SessionLog& sessionLog() { return *m_log; }

    // The parse of the line running on this interpreter, or null.
    velmora::cmdlang::LineParse* runningLine() const { return m_line; }

private:
    friend class velmora::cmdlang::LineParse;
    void interpretLine(const char* text);
    // Reports a line beyond the line buffer; true when it was.
    bool refusedAsTooLong(const std::string& line, const char* when);
    void parseCommandLine(const std::string& buffer);

    CommandOperations m_operations;
    std::unique_ptr<CommandMacros> m_macros;
    std::unique_ptr<SessionLog> m_log;
    bool m_outputToWindow = true;
    std::atomic<bool> m_echo{false};
    std::atomic<int> m_executing{0};
    std::atomic<bool> m_abort{false};
    int m_defaultRadix = 16;
    std::atomic<int> m_batchFiles{0};
    int m_nesting = 0;
    unsigned m_parseErrors = 0;
    std::atomic<unsigned> m_failedLines{0};
    std::string m_result;
    std::string m_pending;
    velmora::cmdlang::LineParse* m_line = nullptr;
    std::unique_ptr<velmora::cmdlang::LineParse> m_idleTexts;  // texts tracked outside a line
};

// --- The process's (or the running) interpreter ----------------------------
const std::string& interpretCommand(const char* text);
inline const std::string& interpretCommand(const std::string& text) { return interpretCommand(text.c_str()); }
int runCommandFromUi(const char* text);
bool setCommandOutputToWindow(bool onWindow);
void setCommandEcho(bool on);
bool isCommandExecuting();
void clearCommandAbort();
void requestCommandAbort();
bool isCommandAbortRequested();
void acceptParse();
void setDefaultRadix(int radix);
// The interpreter's captured output text, and emptying it.
const std::string& capturedCommandOutput();
void clearCapturedCommandOutput();
void appendCommandOutput(bool captured, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* trackTempString(const std::string& text);
void reportParseError(const char* message);
