// The session log: a copy of what the IDE shows on its output pages in a
// text file the user names with the LOG command.
//
// Texts arrive from the command language's own output, from every output
// pane (with the pane's tab number) and from the path that delivers what a
// simulated UART sends. The file is opened and closed for every text, so a
// text is on disk when the call returns; lines end in LF. One writer at a
// time: every operation takes the log's mutex.
#pragma once
#include <mutex>
#include <set>
#include <string>

// The output tabs by the numbers the panes pass.
enum LogTab : int {
    LOGTAB_BUILD = 0,
    LOGTAB_DEBUG = 1,
    LOGTAB_FIND_IN_FILES = 2,
    LOGTAB_FIND_IN_FILES_2 = 3,
    LOGTAB_MESSAGES = 4,
    LOGTAB_COMMAND = 5,
};

class SessionLog {
public:
    // The texts the LOG command's forms run.
    void cmdLogFile(const char* name, const char* mode);
    void cmdLogOn();
    // Posts "log off" (kind 9), which ends logging when it reaches the log.
    void cmdLogOff();
    void setLogBanner(bool on);
    void setLogTimestamp(bool on);
    // A comma-separated list of tab names; reports what it set.
    void cmdLogTabs(const std::string& list);

    bool getLogAppend() const;
    void setLogAppend(bool append);
    bool getLogBanner() const;
    bool isLogTimestampOn() const;
    bool isLogOn() const;
    // Copies the file name; true when logging is on and the name is set.
    bool getSessionLogFile(std::string& name) const;
    bool logsTab(int tab) const;

    void writeSessionLog(const std::string& text);
    void logOutputText(int tab, const std::string& text);

private:
    bool isOpen() const { return m_on && !m_file.empty(); }

    mutable std::recursive_mutex m_mutex;
    std::string m_file;
    bool m_on = false;
    bool m_append = false;
    bool m_banner = true;
    bool m_timestamp = false;
    std::set<int> m_tabs;
};

// --- The process's (or the running) interpreter's log ----------------------
void writeSessionLog(const std::string& text);
void logOutputText(int tab, const std::string& text);
bool isSessionLogOn();
