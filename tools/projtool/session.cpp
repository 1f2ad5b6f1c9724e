// The headless session and console shared by projtool and cmdrun.
#include "session.h"

#include <ostream>

#include "breakpointmanager.h"
#include "headless.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xupath.h"

namespace projtool {

// Sorts a message into piece or whole line, then drops the status bar's repeats. The mutex is not
// recursive and the print functions take it themselves, so every lock here must end before one of
// them is called.
bool Console::messagePosted(const std::string& category, const XOutputMessage& m) {
    const std::string& text = m.text;
    // An error and the failed build it causes both add to the count, so a rise means that
    // something failed, not how many things did.
    if (m.kind == 3 || m.kind == 8) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_failures;
    }
    const bool wholeLine = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
    if (!wholeLine) {
        printPiece(category, m);
        return true;
    }
    const std::string line = text.substr(0, text.size() - 2);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (category == "Build") {
            m_lastBuildLine = line;
        } else if (category == "Notice" && line == m_lastBuildLine) {
            // Forgetting the line lets one "Build" line swallow one "Notice" copy: after Build
            // "x", the first Notice "x" is dropped and a second is printed.
            m_lastBuildLine.clear();
            return true;
        }
    }
    if (line == "Build succeeded." || line == "Build failed." || line == "Build canceled by user.") {
        // The status bar's copy of the build's last line is not shown twice.
        if (category == "Notice") return true;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastStatus = line;
        if (line != "Build succeeded.") ++m_failures;
    }
    printLine(category, line, m);
    return true;
}

bool Console::showMessage(const std::string& text, int) {
    print(text);
    return true;
}

bool Console::askQuestion(const std::string& text, int, int*, bool) {
    // The answer pointer is left unwritten, which is what keeps the preset answer.
    print(text);
    return true;
}

std::string Console::lastStatus() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastStatus;
}

unsigned Console::failureCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures;
}

void Console::printPiece(const std::string&, const XOutputMessage& m) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_out << m.text << std::flush;
}

void Console::printLine(const std::string&, const std::string& text, const XOutputMessage&) { print(text); }

void Console::print(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_out << text << std::endl;
}

std::string absolutePath(const std::string& path) {
    std::string p = path;
    XuPath::toSlashes(p);
    std::string out;
    return XuPath::makeAbsolute(p, XuPath::currentDirectory(true), out) ? out : p;
}

// Static because it runs while m_services is being initialized, before the constructor's body.
IdeServices::Options Session::servicesOptions() {
    // A project's breakpoints are the debugger's: registered before the
    // project model comes up.
    registerDebuggerParts();
    IdeServices::Options options;
    options.heldState = "commands running";
    options.core = IdeServices::Core::ProjectModel;
    return options;
}

Session::Session(std::ostream& out) : m_ownConsole(std::make_unique<Console>(out)), m_console(m_ownConsole.get()) {
    start();
}

Session::Session(Console& console) : m_console(&console) { start(); }

void Session::start() {
    m_services.config()->getOutputBroker()->addListener(m_console);
    m_services.config()->getPromptRouter()->addHandler(m_console);
}

// The console is detached while the configuration still exists, so nothing posted during shutDown
// reaches it. A modified project is not saved here; finish() must be called first.
Session::~Session() {
    m_services.config()->getOutputBroker()->removeListener(m_console);
    m_services.config()->getPromptRouter()->removeHandler(m_console);
    m_services.shutDown();
}

XProjectRegistry* Session::projects() const { return m_services.config()->getProjectRegistry(); }

// Null when the registry gives no project for the active path, or one that is not a Project.
Project* Session::active() const {
    return dynamic_cast<Project*>(projects()->getProject(projects()->getActiveProjectPath()));
}

// Returns whichever project is active after the load, so a successful load can still give null.
Project* Session::open(const std::string& path) {
    return projects()->loadProject(absolutePath(path), true) ? active() : nullptr;
}

// True also when there is nothing to save; false only when the save itself fails.
bool Session::finish() {
    Project* project = active();
    return !project || !project->isModified() || projects()->saveProject(project->getPathName(), false);
}

}  // namespace projtool
