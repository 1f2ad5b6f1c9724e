// cmdrun's console, its user interface without windows and its two loops:
// over a command file and over standard input.
#include "cmdrun.h"

#include <atomic>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <map>
#include <ostream>
#include <string>
#include <thread>

#include "batch.h"
#include "cmdactions.h"
#include "cmdinterpreter.h"
#include "cmdrunner.h"
#include "debugger.h"
#include "debuginfo.h"
#include "headlessui.h"
#include "ideservices.h"
#include "interrupt.h"
#include "obrinapi.h"
#include "programming.h"
#include "sessionlog.h"
#include "session.h"
#include "stackmanager.h"
#include "traceparts.h"
#include "xcoreconfig.h"
#include "xdebugtoolregistry.h"
#include "xttargetregistry.h"
#include "xinstall.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xuexception.h"
#include "xupath.h"

namespace projtool {

namespace {

using namespace std::chrono_literals;
namespace ca = velmora::cmdactions;

// The output pane that shows a category, as the output bar routes them (no
// debug session runs here, so "Target Communication" shows with the
// messages).
int paneOf(const std::string& category) {
    static const std::map<std::string, int> panes = {
        {"Build", LOGTAB_BUILD},           {"Debugger", LOGTAB_DEBUG},  {"find1", LOGTAB_FIND_IN_FILES},
        {"find2", LOGTAB_FIND_IN_FILES_2}, {"Command", LOGTAB_COMMAND},
    };
    const auto it = panes.find(category);
    return it == panes.end() ? LOGTAB_MESSAGES : it->second;
}

bool isError(int kind) { return kind == 3 || kind == 8; }

// The answer "No" in the form of the question.
int noAnswer(int kind) {
    return kind == XPROMPT_YES_NO || kind == XPROMPT_YES_NO_CANCEL ? XPROMPT_ANSWER_NO : XPROMPT_ANSWER_CANCEL;
}

class CommandConsole : public Console {
public:
    using Console::Console;

    // An error posted, or a build that failed or was cancelled.
    bool sawError() {
        if (failureCount() != 0) return true;
        std::lock_guard<std::mutex> lock(mutex());
        return m_error;
    }
    // The line of standard input now running: its first error is preceded
    // by a line that names it.
    void beginInputLine(unsigned number, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex());
        m_inputLine = number;
        m_inputText = text;
        m_inputNamed = false;
        m_parseErrorsBefore = CommandInterpreter::process().parseErrorCount();
    }
    void endInputLine() {
        std::lock_guard<std::mutex> lock(mutex());
        m_inputLine = 0;
    }
    // A line of this program's own (a stop, a UART's line).
    void show(const std::string& text) { print(text); }

    // While scripts run, the main frame's handler shows the router's
    // messages on the Command page.
    bool showMessage(const std::string& text, int kind) override {
        const int brokerKind = kind == XPROMPT_ERROR ? 3 : (kind == XPROMPT_WARNING ? 2 : 1);
        CoreRef core;
        core->getOutputBroker()->postLine("Command", text, brokerKind);
        return true;
    }
    // An unforced question keeps the answer its caller preset; one that
    // must be answered goes to the user at the terminal, else is No.
    bool askQuestion(const std::string& text, int kind, int* answer, bool force) override {
        {
            CoreRef core;
            core->getOutputBroker()->postLine("Command", text, 1);
        }
        if (!force) return true;
        int reply = noAnswer(kind);
        if (velmora::platform::standardInputIsTerminal()) {
            std::lock_guard<std::mutex> ask(m_askMutex);
            print(kind == XPROMPT_OK_CANCEL || kind == XPROMPT_RETRY_CANCEL ? "[y = go on, n = cancel] ?" : "[y/n] ?");
            std::string line;
            if (std::getline(std::cin, line) && !line.empty() && (line[0] == 'y' || line[0] == 'Y'))
                reply = kind == XPROMPT_OK_CANCEL      ? XPROMPT_ANSWER_OK
                        : kind == XPROMPT_RETRY_CANCEL ? XPROMPT_ANSWER_RETRY
                                                       : XPROMPT_ANSWER_YES;
        } else {
            print(reply == XPROMPT_ANSWER_NO ? "(answered No)" : "(answered Cancel)");
        }
        if (answer) *answer = reply;
        return true;
    }

protected:
    void printPiece(const std::string& category, const XOutputMessage& m) override {
        std::string whole;
        {
            std::lock_guard<std::mutex> lock(mutex());
            std::string& pending = m_pending[category];
            pending += m.text;
            const std::size_t end = pending.rfind('\n');
            if (end == std::string::npos) return;
            whole = pending.substr(0, end + 1);
            pending.erase(0, end + 1);
        }
        std::size_t start = 0;
        while (start < whole.size()) {
            std::size_t end = whole.find('\n', start);
            std::string line = whole.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            emit(category, line, m.kind);
            start = end + 1;
        }
    }

    void printLine(const std::string& category, const std::string& text, const XOutputMessage& m) override {
        std::string line;
        {
            std::lock_guard<std::mutex> lock(mutex());
            std::string& pending = m_pending[category];
            line = pending + text;
            pending.clear();
        }
        emit(category, line, m.kind);
    }

private:
    void emit(const std::string& category, std::string text, int kind) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::string where;
        {
            std::lock_guard<std::mutex> lock(mutex());
            if (isError(kind)) m_error = true;
            if (category == "Command") {
                m_lastCommandError = isError(kind) ? text : std::string();
            } else if (category == XOutputBroker::NOTICE && isError(kind) && text == m_lastCommandError) {
                m_lastCommandError.clear();
                return;  // the copy of an error the Command page showed
            }
            // A syntax error comes as plain output after the count of such
            // errors rose.
            const bool parseError =
                category == "Command" && CommandInterpreter::process().parseErrorCount() != m_parseErrorsBefore;
            if (m_inputLine != 0 && !m_inputNamed && (isError(kind) || parseError)) {
                m_inputNamed = true;
                std::string shown = m_inputText;
                if (shown.size() > kShownLineText) shown = shown.substr(0, kShownLineText) + "...";
                where = "standard input, line " + std::to_string(m_inputLine) + ": " + shown;
            }
        }
        if (!where.empty()) print(where);
        print(category == "Command" ? text : category + ": " + text);
        logOutputText(paneOf(category), text);
    }

    static constexpr std::size_t kShownLineText = 100;

    std::map<std::string, std::string> m_pending;  // a line's pieces so far, per category
    std::string m_lastCommandError;
    bool m_error = false;
    unsigned m_inputLine = 0;  // 0: no line of standard input runs
    std::string m_inputText;
    bool m_inputNamed = false;
    unsigned m_parseErrorsBefore = 0;
    std::mutex m_askMutex;
};

// The "Simulated UART Output" window: what a UART sends, a line at a time.
class UartLines : public velmora::target::XtIUartListener {
public:
    explicit UartLines(CommandConsole& console) : m_console(console) { velmora::target::addUartListener(this); }
    ~UartLines() override {
        velmora::target::removeUartListener(this);
        flush();
    }
    UartLines(const UartLines&) = delete;
    UartLines& operator=(const UartLines&) = delete;

    void onUartData(int uart, const char* data, int length) override {
        if (uart < 0 || uart > 1 || !data || length <= 0) return;
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::string& pending = m_pending[uart];
            for (int i = 0; i < length; ++i) {
                const char c = data[i];
                if (c == '\n') {
                    if (!pending.empty() && pending.back() == '\r') pending.pop_back();
                    lines.push_back(prefix(uart) + pending);
                    pending.clear();
                } else {
                    pending.push_back(c);
                }
            }
        }
        for (const std::string& line : lines) m_console.show(line);
    }
    // A last line without its line end.
    void flush() {
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int uart = 0; uart < 2; ++uart)
                if (!m_pending[uart].empty()) {
                    lines.push_back(prefix(uart) + m_pending[uart]);
                    m_pending[uart].clear();
                }
        }
        for (const std::string& line : lines) m_console.show(line);
    }

private:
    static std::string prefix(int uart) { return uart == 0 ? "UART0: " : "UART1: "; }

    CommandConsole& m_console;
    std::mutex m_mutex;
    std::string m_pending[2];
};

// Ctrl-C: the running command stops at its next check (a build is
// cancelled), batch files end after their line and the run ends.
class InterruptWatch {
public:
    explicit InterruptWatch(ca::HeadlessCommandUi& ui) : m_ui(ui) {
        velmora::platform::catchInterrupts();
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_done) {
                if (velmora::platform::interruptRequested()) {
                    m_interrupted = true;
                    lock.unlock();
                    CommandInterpreter::process().requestCommandAbort();
                    ca::stopBatchFiles();
                    m_ui.stop();
                    return;
                }
                m_wake.wait_for(lock, 50ms);
            }
        });
    }
    ~InterruptWatch() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    bool interrupted() const { return m_interrupted.load(); }

private:
    ca::HeadlessCommandUi& m_ui;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_interrupted{false};
    std::thread m_thread;
};

// The headless IDE of one run.
class ScriptHost {
public:
    explicit ScriptHost(std::ostream& out) : m_console(out), m_session((startUp(), m_console)), m_uart(m_console) {
        velmora::cmdactions::installDebuggerCommandActions();
        ca::allowBatchFiles();
        m_ui.setStopSink([this](const std::string& line) { m_console.show(line); });
        m_watch = std::make_unique<InterruptWatch>(m_ui);
    }
    ~ScriptHost() { finish(); }
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    CommandConsole& console() { return m_console; }
    ca::HeadlessCommandUi& ui() { return m_ui; }
    bool interrupted() const { return m_wasInterrupted || (m_watch && m_watch->interrupted()); }
    bool ended() const { return interrupted() || m_ui.exitRequested() || m_ui.stopped(); }
    // A line ended in a syntax error, or an action ended its line because
    // it failed (also where the failure was only captured, not posted).
    bool lineFailed() const {
        const CommandInterpreter& interpreter = CommandInterpreter::process();
        return interpreter.parseErrorCount() != m_parseErrors || interpreter.failedLineCount() != m_failedLines;
    }

    // Runs what is queued until the batch files have ended and nothing is
    // left, or the run ends.
    void runUntilIdle() {
        while (!ended()) {
            // (A batch thread that ends queues nothing: the short wait sees it.)
            if (m_ui.runPending(10ms)) continue;
            if (ca::runningBatchFiles() == 0 && m_ui.pendingCount() == 0) return;
        }
    }

    // The end of the run, as the main frame closes: the batch files end,
    // the session ends, the active project is saved when modified.
    bool finish() {
        if (m_finished) return m_saved;
        m_finished = true;
        m_ui.stop();
        ca::stopBatchFiles();
        ca::waitForBatchFiles(10s);
        // The run's status still tells of the interrupt once the watch has gone.
        m_wasInterrupted = interrupted();
        m_watch.reset();
        m_services.shutDown([this] { m_saved = m_session.finish(); });
        m_uart.flush();
        return m_saved;
    }

    int status() {
        const bool saved = finish();
        return !saved || m_console.sawError() || lineFailed() || interrupted() ? 1 : 0;
    }

private:
    // The parts of the libraries above the project model that it holds
    // without knowing them: the trigger events a project keeps (without
    // them a project saved here loses its events) and the programming
    // library's makers.
    static void startUp() {
        registerTraceParts();
        registerProgrammingParts();
    }
    // The call stack lives for the whole run, as the IDE holds it from its
    // start; at the end the session ends before the project is saved, and
    // targets and debug tools a script changed keep their changes.
    static IdeServices::Options servicesOptions() {
        IdeServices::Options options;
        options.holdCallStack = true;
        options.endSessionFirst = true;
        options.saveTargetsAndTools = true;
        options.emptyDebugInformation = true;
        return options;
    }

    CommandConsole m_console;
    Session m_session;
    IdeServices m_services{servicesOptions()};
    ca::HeadlessCommandUi m_ui;
    UartLines m_uart;
    std::unique_ptr<InterruptWatch> m_watch;
    unsigned m_parseErrors = CommandInterpreter::process().parseErrorCount();
    unsigned m_failedLines = CommandInterpreter::process().failedLineCount();
    bool m_finished = false;
    bool m_saved = true;
    bool m_wasInterrupted = false;
};

// A name the batch command cannot carry as it is: its text goes through
// the command language's string and path rules.
bool unsafeScriptPath(const std::string& path) {
    return path.find_first_of("\"\r\n\\") != std::string::npos || (!path.empty() && path[0] == '%') ||
           path.size() > 500;
}

void postCommandError(const std::string& text) {
    CoreRef core;
    core->getOutputBroker()->postLine("Command", text, 3);
}

}  // namespace

ca::BatchCharacters standardInput() {
    struct Buffer {
        char bytes[4096];
        long size = 0, at = 0;
    };
    auto buffer = std::make_shared<Buffer>();
    return [buffer]() -> int {
        while (buffer->at == buffer->size) {
            // A stop (Ctrl-C, EXIT) ends the input even while nothing comes.
            if (ca::batchFilesStopped()) return -1;
            const long n = velmora::platform::readStandardInput(buffer->bytes, sizeof buffer->bytes, 50);
            if (n == 0) return -1;
            if (n > 0) {
                buffer->size = n;
                buffer->at = 0;
            }
        }
        return static_cast<unsigned char>(buffer->bytes[buffer->at++]);
    };
}

int runCommandLines(const ca::BatchCharacters& input, std::ostream& out) {
    ScriptHost host(out);
    // The input runs as a batch file does, on a thread of its own that
    // hands each line to this one, and without the echo and the shown line
    // of a syntax error: the console names the input line of an error.
    ca::BatchStream stream;
    stream.next = input;
    stream.echo = false;
    stream.countsAsBatchFile = false;
    CommandConsole& console = host.console();
    ca::HeadlessCommandUi& ui = host.ui();
    stream.handOver = [&console, &ui](const std::string& line, unsigned number) {
        return ui.runCommandText(
            line, [&console, line, number] { console.beginInputLine(number, line); },
            [&console] { console.endInputLine(); });
    };
    CommandInterpreter* interpreter = &CommandInterpreter::process();
    if (!ca::startBatchThread(
            [stream, interpreter](uint64_t id) mutable { ca::runBatchStream(stream, id, interpreter); }, false))
        postCommandError("Unable to read standard input - no thread could be started");
    // The batch files started from the input run to their end too.
    host.runUntilIdle();
    return host.status();
}

int runCommandFile(const std::string& path, std::ostream& out) {
    ScriptHost host(out);
    if (unsafeScriptPath(path)) {
        postCommandError("Unable to run command file [" + path +
                         "] - a command file's name may not hold a double quote, a backslash or a line end, "
                         "begin with % or be longer than 500 characters");
        return host.status();
    }
    // Not in the current folder: the installation's bin folder.
    std::string prefix;
    if (!XuFile::exists(path)) {
        prefix = installFolder(XFOLDER_BIN);
        if (!XuFile::exists(prefix + path)) {
            postCommandError("Unable to run command file [" + path + "] - file not found");
            return host.status();
        }
    }
    {
        XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
        {
            XStateGuard running = states->enterState("commands running");
            try {
                CmdRunner runner;
                runner.run("batch \"" + prefix + path + "\"");
            } catch (const XuException& e) {
                postCommandError(e.getMessage());
            }
        }
        XuSingleton<XStateRegistry>::release();
    }
    host.runUntilIdle();
    return host.status();
}

}  // namespace projtool
