// CmdRunner: the user interface's way into the command language for the
// command box and command files, one line at a time.
//
// The runner keeps the history of recent lines (the most recent first, at
// most historyLimit of them, never more than 50), echoes each line to the
// "Command" output page, holds the application state "commands running"
// while the line runs, hands the line to the interpreter with its output
// captured and posts what the line answered. Its stop carries the user's
// request to end a running command. The user interface stores the history
// and its limit between runs; the runner asks for them when it is made and
// hands them back when it goes (the listener broadcasts of the debugger).
//
// One runner, made by the main frame and used on the user-interface thread.
#pragma once
#include <deque>
#include <string>

// Put before every line the runner echoes.
extern const char* const commandEchoPrefix;  // "COMMAND: "

class CmdRunner {
public:
    static constexpr int kDefaultHistoryLimit = 15;
    static constexpr int kMostHistoryLimit = 50;

    // Limit 15 and an empty history, then loadHistory.
    CmdRunner();
    // saveHistory.
    virtual ~CmdRunner();
    CmdRunner(const CmdRunner&) = delete;
    CmdRunner& operator=(const CmdRunner&) = delete;

    // The history and the limit from the user interface's settings (a limit
    // outside 0 to 50 is taken as the nearest of them).
    void loadHistory();
    void saveHistory();
    // 50 or more gives 50, below 0 gives 0; the oldest entries beyond the
    // limit are dropped and the user interface refreshes its list.
    void setHistoryLimit(int limit);
    int getHistoryLimit() const { return m_historyLimit; }
    void clearHistory();
    // The line at the front, an equal older entry removed, the oldest
    // dropped beyond the limit.
    void addToHistory(const std::string& line);
    const std::deque<std::string>& getHistory() const { return m_history; }

    // Runs one command line: the echo, the line through the interpreter and
    // its answer ("Symbol not defined" shown as the error "Invalid
    // expression"). A command file runs as the line batch "<path>".
    void run(const std::string& line);
    // Asks a running command to stop at its next check.
    void stop();

private:
    // Drops the oldest entries beyond the limit; true when it dropped any.
    bool trimToLimit();

    int m_historyLimit = kDefaultHistoryLimit;
    std::deque<std::string> m_history;
};
