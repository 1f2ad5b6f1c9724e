// cmdrun's console and its loop over the input lines.
#include "cmdrun.h"

#include <istream>
#include <map>
#include <ostream>
#include <string>

#include "cmdactions.h"
#include "cmdinterpreter.h"
#include "sessionlog.h"
#include "session.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xuexception.h"

namespace projtool {

namespace {

// The output pane that shows a category, as the output bar routes them (no
// debug session runs here, so "Target Communication" shows with the
// messages).
int paneOf(const std::string& category) {
    static const std::map<std::string, int> panes = {
        {"Build", LOGTAB_BUILD}, {"Debugger", LOGTAB_DEBUG}, {"find1", LOGTAB_FIND_IN_FILES},
        {"find2", LOGTAB_FIND_IN_FILES_2}, {"Command", LOGTAB_COMMAND},
    };
    const auto it = panes.find(category);
    return it == panes.end() ? LOGTAB_MESSAGES : it->second;
}

bool isError(int kind) { return kind == 3 || kind == 8; }

class CommandConsole : public Console {
public:
    using Console::Console;

    bool sawError() {
        std::lock_guard<std::mutex> lock(mutex());
        return m_error;
    }

    // While scripts run, the main frame's handler shows the router's
    // messages on the Command page.
    bool showMessage(const std::string& text, int kind) override {
        const int brokerKind = kind == XPROMPT_ERROR ? 3 : (kind == XPROMPT_WARNING ? 2 : 1);
        CoreRef core;
        core->getOutputBroker()->postLine("Command", text, brokerKind);
        return true;
    }
    bool askQuestion(const std::string& text, int, int*, bool) override {
        CoreRef core;
        core->getOutputBroker()->postLine("Command", text, 1);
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
        {
            std::lock_guard<std::mutex> lock(mutex());
            if (isError(kind)) m_error = true;
            if (category == "Command") {
                m_lastCommandError = isError(kind) ? text : std::string();
            } else if (category == XOutputBroker::NOTICE && isError(kind) && text == m_lastCommandError) {
                m_lastCommandError.clear();
                return;  // the copy of an error the Command page showed
            }
        }
        print(category == "Command" ? text : category + ": " + text);
        logOutputText(paneOf(category), text);
    }

    std::map<std::string, std::string> m_pending;  // a line's pieces so far, per category
    std::string m_lastCommandError;
    bool m_error = false;
};

}  // namespace

int runCommandLines(std::istream& in, std::ostream& out) {
    CommandConsole console(out);
    Session session(console);
    CommandInterpreter& interpreter = CommandInterpreter::process();
    velmora::cmdactions::installDebuggerCommandActions();
    bool failed = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const unsigned errors = interpreter.parseErrorCount();
        try {
            runCommandFromUi(line.c_str());
        } catch (const XuException& e) {
            out << e.getMessage() << std::endl;
            failed = true;
        }
        if (interpreter.parseErrorCount() != errors) failed = true;
    }
    if (!session.finish()) failed = true;
    if (console.sawError()) failed = true;
    return failed ? 1 : 0;
}

}  // namespace projtool
