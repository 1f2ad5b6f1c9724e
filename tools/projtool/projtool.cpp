// projtool: the commands over the project model.
#include "projtool.h"

#include <functional>
#include <map>
#include <memory>
#include <ostream>

#include "exporter.h"
#include "fileregistry.h"
#include "headless.h"
#include "project.h"
#include "projectfactory.h"
#include "composer.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xuexception.h"
#include "xupath.h"

namespace projtool {

namespace {

const char* const kUsage =
    "usage: projtool new <path> <template type> <build type> [<cpu>]\n"
    "       projtool open <project>\n"
    "       projtool save <project>\n"
    "       projtool export <project> <script.prx>\n"
    "       projtool files <project>\n";

// Prints what the broker receives and what the router is asked, as the
// Command page shows them while scripts run; questions keep their preset
// answers and prompts for texts and files go unanswered.
class Console : public XIOutputBrokerListener, public XIPromptRouterHandler {
public:
    explicit Console(std::ostream& out) : m_out(out) {}

    bool messagePosted(const std::string&, const XOutputMessage& m) override {
        print(m.text);
        return true;
    }
    void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}
    bool showMessage(const std::string& text, int) override {
        print(text);
        return true;
    }
    bool askQuestion(const std::string& text, int, int*, bool) override {
        print(text);
        return true;
    }
    bool promptText(const std::string&, std::string&, bool&) override { return false; }
    bool promptFileName(const std::string&, bool, bool, const XPromptFileFilters&, std::string&, bool&) override {
        return false;
    }
    bool beginProgress(int, int, int, const std::string&, const std::string&, bool, bool) override { return false; }
    bool setProgressStep(int, int) override { return false; }
    bool stepProgress(int, const std::string&) override { return false; }
    bool setProgressPos(int, int, const std::string&) override { return false; }
    bool setProgressText(int, const std::string&) override { return false; }
    bool isProgressCanceled(int, bool&) override { return false; }
    bool resetProgressCancel(int) override { return false; }
    bool endProgress(int) override { return false; }

private:
    void print(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        m_out << text << std::endl;
    }
    std::ostream& m_out;
};

std::string absolute(const std::string& path) {
    std::string p = path;
    XuPath::toSlashes(p);
    std::string out;
    return XuPath::makeAbsolute(p, XuPath::currentDirectory(true), out) ? out : p;
}

// The session of one command: the headless IDE with the console attached.
class Session {
public:
    explicit Session(std::ostream& out) : m_console(out), m_states(XuSingleton<XStateRegistry>::acquire()) {
        m_scripting = std::make_unique<XStateGuard>(m_states->enterState("commands running"));
        m_ide = std::make_unique<HeadlessIde>();
        m_ide->config()->getOutputBroker()->addListener(&m_console);
        m_ide->config()->getPromptRouter()->addHandler(&m_console);
    }
    ~Session() {
        m_ide->config()->getOutputBroker()->removeListener(&m_console);
        m_ide->config()->getPromptRouter()->removeHandler(&m_console);
        m_ide.reset();
        m_scripting.reset();
        XuSingleton<XStateRegistry>::release();
    }

    XProjectRegistry* projects() const { return m_ide->config()->getProjectRegistry(); }
    Project* active() const {
        return dynamic_cast<Project*>(projects()->getProject(projects()->getActiveProjectPath()));
    }
    Project* open(const std::string& path) {
        return projects()->loadProject(absolute(path), true) ? active() : nullptr;
    }
    // A project still modified is saved before the tool ends.
    bool finish() {
        Project* project = active();
        return !project || !project->isModified() || projects()->saveProject(project->getPathName(), false);
    }

private:
    Console m_console;
    XStateRegistry* m_states;
    std::unique_ptr<XStateGuard> m_scripting;
    std::unique_ptr<HeadlessIde> m_ide;
};

using Command = std::function<bool(Session&, const std::vector<std::string>&, std::ostream&)>;

bool cmdNew(Session& s, const std::vector<std::string>& a, std::ostream&) {
    ProjectParams params(a[3], a[2]);
    const std::string cpu = a.size() > 4 ? a[4] : std::string();
    return s.projects()->createProject(absolute(a[1]), cpu, true, false, false, &params);
}

bool cmdOpen(Session& s, const std::vector<std::string>& a, std::ostream&) { return s.open(a[1]) != nullptr; }

bool cmdSave(Session& s, const std::vector<std::string>& a, std::ostream&) {
    Project* project = s.open(a[1]);
    return project && s.projects()->saveProject(project->getPathName(), true);
}

bool cmdExport(Session& s, const std::vector<std::string>& a, std::ostream&) {
    Project* project = s.open(a[1]);
    if (!project) return false;
    ProjectExporter exporter;
    exporter.fill(project);
    return exporter.write(absolute(a[2]));
}

bool cmdFiles(Session& s, const std::vector<std::string>& a, std::ostream& out) {
    Project* project = s.open(a[1]);
    if (!project) return false;
    FileRegistry* registry = project->getFileRegistry();
    registry->updateDependencies(true);
    for (const std::string& path : registry->getFileList()) {
        File f = registry->getFile(path);
        if (!f.checkValid()) continue;
        out << f.getFileType() << " " << (f.isExternal() ? "external" : "member") << " " << f.getPathName()
            << std::endl;
    }
    return true;
}

struct Entry {
    Command run;
    std::size_t leastArguments;
    std::size_t mostArguments;
};

const std::map<std::string, Entry>& commands() {
    static const std::map<std::string, Entry> table = {
        {"new", {cmdNew, 4, 5}},         {"open", {cmdOpen, 2, 2}},   {"save", {cmdSave, 2, 2}},
        {"export", {cmdExport, 3, 3}},   {"files", {cmdFiles, 2, 2}},
    };
    return table;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out) {
    auto it = args.empty() ? commands().end() : commands().find(args[0]);
    if (it == commands().end() || args.size() < it->second.leastArguments ||
        args.size() > it->second.mostArguments) {
        out << kUsage;
        return 1;
    }
    Session session(out);
    bool ok = false;
    try {
        ok = it->second.run(session, args, out);
    } catch (const XuException& e) {
        out << e.getMessage() << std::endl;
        ok = false;
    }
    if (!session.finish()) ok = false;
    return ok ? 0 : 1;
}

}  // namespace projtool
