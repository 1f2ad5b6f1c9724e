// projtool: the commands over the project model.
#include "projtool.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>

#include "buildnames.h"
#include "buildrun.h"
#include "debugdata.h"
#include "exporter.h"
#include "makefile.h"
#include "optionvalues.h"
#include "projectservices.h"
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
    "       projtool files <project>\n"
    "       projtool build <project>\n"
    "       projtool rebuild <project>\n"
    "       projtool clean <project>\n"
    "       projtool makefile <project>\n"
    "       projtool compile <project> <file>\n";

// Prints what the broker receives and what the router is asked, as the
// Command page shows them while scripts run; questions keep their preset
// answers and prompts for texts and files go unanswered.
class Console : public XIOutputBrokerListener, public XIPromptRouterHandler {
public:
    explicit Console(std::ostream& out) : m_out(out) {}

    bool messagePosted(const std::string& category, const XOutputMessage& m) override {
        // A build's output arrives in pieces as the tools write it; lines
        // the model posts end in a line end of their own.
        std::string text = m.text;
        const bool wholeLine = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
        if (!wholeLine) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_out << text << std::flush;
            return true;
        }
        text.resize(text.size() - 2);
        if (text == "Build succeeded." || text == "Build failed." || text == "Build canceled by user.") {
            // The status bar's copy of the build's last line is not shown twice.
            if (category == "Notice") return true;
            m_lastStatus = text;
        }
        print(text);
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

    // The status line of the last build that ended.
    std::string lastStatus() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastStatus;
    }

private:
    void print(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_out << text << std::endl;
    }
    std::ostream& m_out;
    std::mutex m_mutex;  // build output arrives on the build's threads
    std::string m_lastStatus;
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
    std::string lastBuildStatus() { return m_console.lastStatus(); }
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
    const std::string script = absolute(a[2]);
    Project* project = s.open(a[1]);
    if (!project) return false;
    ProjectExporter exporter;
    exporter.fill(project);
    return exporter.write(script);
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

// The main frame's build commands: the project is saved first, a library is
// always built from fresh objects, and the tool waits for the build to end.
bool runBuild(Session& s, const std::vector<std::string>& a, bool rebuild) {
    Project* project = s.open(a[1]);
    if (!project) return false;
    const std::string path = project->getPathNameForTools(true);
    if (rebuild || project->getType() == Project::TYPE_STATIC_LIBRARY) {
        initBuildSettings(path);
        if (rebuild)
            deleteIntermediateFiles(path, std::string());
        else
            cleanObjectFiles(path, std::string());
        deleteOutputFiles(path, std::string());
    }
    project->save(false);
    initBuildSettings(path);
    if (!buildProject(path, BUILD_CHANGED, std::string())) return false;
    waitForBuilds(-1);
    return s.lastBuildStatus() == "Build succeeded.";
}

bool cmdBuild(Session& s, const std::vector<std::string>& a, std::ostream&) { return runBuild(s, a, false); }
bool cmdRebuild(Session& s, const std::vector<std::string>& a, std::ostream&) { return runBuild(s, a, true); }

bool cmdClean(Session& s, const std::vector<std::string>& a, std::ostream&) {
    Project* project = s.open(a[1]);
    if (!project) return false;
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    {
        XStateGuard building = states->enterState("building");
        CoreRef core;
        core->getOutputBroker()->postLine("Build",
                                          "Deleting intermediate files and output files for project '" +
                                              project->getName() + " - " + project->getActiveConfigurationName() +
                                              "'.",
                                          1);
        const std::string path = initBuildSettings(project->getPathNameForTools(true));
        deleteIntermediateFiles(path, std::string());
        deleteOutputFiles(path, std::string());
    }
    XuSingleton<XStateRegistry>::release();
    return true;
}

bool cmdMakefile(Session& s, const std::vector<std::string>& a, std::ostream& out) {
    Project* project = s.open(a[1]);
    if (!project) return false;
    const std::string path = initBuildSettings(project->getPathNameForTools(true));
    const std::string makefile = getOutputDirectory(path, std::string()) + getProjectBaseName(path) +
                                 getBuildConfigurationName(path, std::string()) + ".mak";
    if (!writeMakefile(path, makefile, std::string())) return false;
    out << makefile << std::endl;
    return true;
}

bool cmdCompile(Session& s, const std::vector<std::string>& a, std::ostream&) {
    // Named from the folder the tool started in; opening moves into the project's.
    const std::string filePath = absolute(a[2]);
    Project* project = s.open(a[1]);
    if (!project) return false;
    File file = project->getFileRegistry()->getFile(filePath);
    if (!file.checkValid() || file.isExternal()) {
        CoreRef core;
        core->getPromptRouter()->showMessage(a[2] + "\n\nCannot build file because it is not part of the project",
                                             XPROMPT_INFORMATION);
        return false;
    }
    const int type = file.getFileType();
    std::string tool;
    if (type == FILE_C || (type == FILE_WEB && isDraxiFamily())) tool = tools::COMPILER;
    if (type == FILE_ASM) tool = tools::ASSEMBLER;
    if (tool.empty()) return false;
    project->save(false);
    const std::string path = initBuildSettings(project->getPathNameForTools(true));
    if (!buildFile(path, file.getPathName(), tool, std::string())) return false;
    waitForBuilds(-1);
    return s.lastBuildStatus() == "Build succeeded.";
}

struct Entry {
    Command run;
    std::size_t leastArguments;
    std::size_t mostArguments;
};

const std::map<std::string, Entry>& commands() {
    static const std::map<std::string, Entry> table = {
        {"new", {cmdNew, 4, 5}},         {"open", {cmdOpen, 2, 2}},   {"save", {cmdSave, 2, 2}},
        {"export", {cmdExport, 3, 3}},   {"files", {cmdFiles, 2, 2}},     {"build", {cmdBuild, 2, 2}},
        {"rebuild", {cmdRebuild, 2, 2}}, {"clean", {cmdClean, 2, 2}},     {"makefile", {cmdMakefile, 2, 2}},
        {"compile", {cmdCompile, 3, 3}},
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
