// The session log's state and its writer.
#include "sessionlog.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "cmdinterpreter.h"
#include "cmdoutput.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xupath.h"
#include "xustring.h"
#include "xversioninfo.h"

namespace {

struct TabName {
    const char* name;
    int tab;
};
// In the order the names are tried.
const TabName kTabNames[] = {
    {"build", LOGTAB_BUILD},
    {"debug", LOGTAB_DEBUG},
    {"command", LOGTAB_COMMAND},
    {"messages", LOGTAB_MESSAGES},
    {"find in files", LOGTAB_FIND_IN_FILES},
    {"find in files 2", LOGTAB_FIND_IN_FILES_2},
};

void postCommand(const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine("Command", text, kind);
}

std::string withLfLineEnds(std::string text) {
    XuString::replaceAll(text, "\r\n", "\n");
    return text;
}

}  // namespace

void SessionLog::cmdLogFile(const char* name, const char* mode) {
    if (!name || !*name) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_file = name;
    m_append = mode && XuString::equalsNoCase(mode, "append");
}

void SessionLog::cmdLogOn() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_on = true;
}

void SessionLog::cmdLogOff() {
    bool on;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        on = m_on;
    }
    // Not under the mutex: the text comes back here through the broker's
    // listeners, maybe on their own thread.
    if (on) commandPrintf(COMMAND_OUTPUT, "%s", "log off");
}

void SessionLog::setLogBanner(bool on) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_banner = on;
}

void SessionLog::setLogTimestamp(bool on) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_timestamp = on;
}

void SessionLog::cmdLogTabs(const std::string& list) {
    std::vector<std::string> tokens;
    XuString::tokenize(list, tokens, ",");
    std::string echo;
    std::vector<std::string> refused;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_tabs.clear();
        for (const std::string& token : tokens) {
            bool known = false;
            for (const TabName& t : kTabNames) {
                if (XuString::equalsNoCase(token, t.name)) {
                    m_tabs.insert(t.tab);
                    known = true;
                    break;
                }
            }
            if (!known) {
                refused.push_back(token);
                continue;
            }
            if (!echo.empty()) echo += ", ";
            echo += token;
        }
    }
    for (const std::string& token : refused) postCommand("Unknown/unsupported log tab '" + token + "'", 3);
    postCommand("Log tabs set to [" + (echo.empty() ? std::string("<all>") : echo) + "]", 1);
}

bool SessionLog::getLogAppend() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_append;
}

void SessionLog::setLogAppend(bool append) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_append = append;
}

bool SessionLog::getLogBanner() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_banner;
}

bool SessionLog::isLogTimestampOn() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_banner && m_timestamp;
}

bool SessionLog::isLogOn() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_on;
}

bool SessionLog::getSessionLogFile(std::string& name) const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    name = m_file;
    return isOpen();
}

bool SessionLog::logsTab(int tab) const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_tabs.empty() || m_tabs.count(tab) != 0;
}

void SessionLog::writeSessionLog(const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!isOpen()) return;
    if (text.compare(0, 7, "log off") == 0) {
        m_on = false;
        return;
    }
    const bool append = m_append;
    XuPath::createDirectories(m_file);
    std::FILE* file = std::fopen(m_file.c_str(), append ? "a" : "w");
    if (!file) return;  // skipped; logging stays on
    std::string out;
    if (!append && m_banner) {
        const std::string version = VersionInfo::getVersionText("Velmora");
        const std::string rule(version.size(), '=');
        out += rule + "\n" + version + "\n";
        if (m_timestamp) {
            const std::time_t now = std::time(nullptr);
            std::tm utc{};
            gmtime_r(&now, &utc);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%m/%d/%Y %H:%M:%S GMT", &utc);
            out += std::string(stamp) + "\n";
        }
        out += rule + "\n\n";
    }
    std::string line = text;
    XuString::trimRight(line, " \n\r");
    out += withLfLineEnds(line) + "\n";
    std::fwrite(out.data(), 1, out.size(), file);
    m_append = true;
    std::fclose(file);
}

void SessionLog::logOutputText(int tab, const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!isOpen() || !logsTab(tab)) return;
    writeSessionLog(text);
}

void writeSessionLog(const std::string& text) { CommandInterpreter::current().sessionLog().writeSessionLog(text); }
void logOutputText(int tab, const std::string& text) {
    CommandInterpreter::current().sessionLog().logOutputText(tab, text);
}
bool isSessionLogOn() { return CommandInterpreter::current().sessionLog().isLogOn(); }
