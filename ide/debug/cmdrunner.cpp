// CmdRunner: the history, the run of one line with its echo and answer, and
// the stop request.
#include "cmdrunner.h"

#include <algorithm>
#include <vector>

#include "cmdinterpreter.h"
#include "guilistener.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xstateregistry.h"

// A line passes through run in a fixed order: it enters the history, is echoed, goes to the
// interpreter while window output is switched off, and has its answer posted last. The history is
// loaded by a broadcast in the constructor and saved by another in the destructor. The stop
// request shares no member with run; it reaches the interpreter through the command abort request,
// which run clears before each line.
const char* const commandEchoPrefix = "COMMAND: ";

namespace {

const char kCommandCategory[] = "Command";

void postCommand(const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine(kCommandCategory, text, kind);
}

// The command output goes back to the Command page however the line ends.
class CapturedOutput {
public:
    CapturedOutput() { setCommandOutputToWindow(false); }
    ~CapturedOutput() { setCommandOutputToWindow(true); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
};

}  // namespace

CmdRunner::CmdRunner() { loadHistory(); }

CmdRunner::~CmdRunner() { saveHistory(); }

void CmdRunner::loadHistory() {
    std::vector<std::string> history(m_history.begin(), m_history.end());
    // Both values start from the current state, so whatever the broadcast leaves untouched is
    // kept.
    int limit = m_historyLimit;
    broadcastLoadCommandHistory(history, limit);
    m_history.assign(history.begin(), history.end());
    m_historyLimit = std::clamp(limit, 0, kMostHistoryLimit);
    trimToLimit();
}

void CmdRunner::saveHistory() {
    const std::vector<std::string> history(m_history.begin(), m_history.end());
    broadcastSaveCommandHistory(history, m_historyLimit);
}

bool CmdRunner::trimToLimit() {
    const std::size_t limit = static_cast<std::size_t>(std::max(m_historyLimit, 0));
    if (m_history.size() <= limit) return false;
    m_history.resize(limit);
    return true;
}

void CmdRunner::setHistoryLimit(int limit) {
    // A limit below 0 would never be met, however many entries were taken.
    m_historyLimit = std::clamp(limit, 0, kMostHistoryLimit);
    if (trimToLimit()) broadcastRefreshCommandHistory();
}

void CmdRunner::clearHistory() {
    m_history.clear();
    broadcastRefreshCommandHistory();
}

void CmdRunner::addToHistory(const std::string& line) {
    auto it = std::find(m_history.begin(), m_history.end(), line);
    if (it != m_history.end()) m_history.erase(it);
    m_history.push_front(line);
    // One removal is enough, since a call adds at most one entry. With limit 2 and history b, a,
    // adding a gives a, b, and adding c then gives c, a. With limit 0 the new line is dropped at
    // once.
    if (m_history.size() > static_cast<std::size_t>(std::max(m_historyLimit, 0))) m_history.pop_back();
}

void CmdRunner::run(const std::string& line) {
    CoreRef core;
    XStateGuard running("commands running");
    addToHistory(line);
    postCommand(commandEchoPrefix + line, 1);
    clearCapturedCommandOutput();
    std::string answer;
    {
        // The inner scope ends the capture before the answer is posted below.
        CapturedOutput captured;
        // A stop request left over from an earlier line would otherwise still be pending for this
        // one.
        clearCommandAbort();
        answer = interpretCommand(line);
    }
    if (answer.empty()) return;
    if (answer == "Symbol not defined") postCommand("Invalid expression", 3);
    else postCommand(answer, 1);
}

void CmdRunner::stop() {
    postCommand(std::string(commandEchoPrefix) + "Stopping Command", 1);
    clearCapturedCommandOutput();
    requestCommandAbort();
}
