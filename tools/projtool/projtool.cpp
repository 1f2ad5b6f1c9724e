// projtool: the commands over the project model.
#include "projtool.h"

#include <functional>
#include <map>
#include <ostream>

#include "buildnames.h"
#include "buildrun.h"
#include "debugactions.h"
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
#include "session.h"
#include "traceparts.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xuexception.h"
#include "xupath.h"
#include "xustring.h"

namespace projtool {

namespace {

// Runs one project command for each start of the tool: the first word is looked up in a table, the
// argument count is checked against its entry, and the command function works through a Session
// made for that run. Commands on an existing project open it through the session and answer false
// when that fails. Opening changes the current folder, so file operands taken from the command
// line are made absolute beforehand. Builds are started, waited for and then judged by the status
// text the session recorded. The command's answer, any XuException and the session's own finish
// together decide between exit status 0 and 1.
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
    "       projtool compile <project> <file>\n"
    "       projtool debug <project> <action>...\n"
    "       projtool --help\n";

// The words of the debug actions, for the help text.
const char* const kDebugHelp =
    "Drives the IDE's project model, builds and debug sessions without a display.\n"
    "Debug actions: line <file>:<n>, addr <address>, symbol <name>, codelines <file>,\n"
    "  connect, download, go, halt, reset, run-to <file>:<n>, step-into, step-over,\n"
    "  step-out, wait, break <file>:<n>|<address>|<symbol>, delete <n>, breaks,\n"
    "  regs [<group>], read <address> <kind> <count>,\n"
    "  write <address> <kind> <count> <values>, stack, frame <n>,\n"
    "  fill <space> <value> <start> <end>, save|load text|binary|hex <space> <file>\n"
    "  <start> <end>, print <expression>, command <line>.\n"
    "The exit status is 0 when every command succeeded, else 1 (a build that\n"
    "failed, an action that failed, a command line with an error).\n";

bool asksForHelp(const std::string& word) {
    return word == "--help" || word == "-help" || word == "-h" || word == "-?";
}

using Command = std::function<bool(Session&, const std::vector<std::string>&, std::ostream&)>;

// The CPUs a new project may name: those of the current family group's
// families, in the CPU database's order.
std::vector<std::string> groupCpus() {
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    std::vector<std::string> families, out;
    cpus->getFamilies(cpus->getActiveFamily(), families);
    for (const std::string& family : families) {
        std::vector<std::string> names;
        // A family whose CPUs cannot be had adds nothing, and the others still count.
        if (cpus->getCpus(family, names)) out.insert(out.end(), names.begin(), names.end());
    }
    return out;
}

// A build type or CPU the model does not know would be written into the
// project as given (a type no build can make, or the default CPU in place
// of the one asked for): the command refuses it and names what it takes.
bool cmdNew(Session& s, const std::vector<std::string>& a, std::ostream& out) {
    // Takes the constant's own spelling, whatever the case of the operand, because later code
    // compares the type exactly, as runBuild does with operator==. It stays empty when neither
    // type matches.
    std::string buildType;
    for (const char* known : {Project::TYPE_EXECUTABLE, Project::TYPE_STATIC_LIBRARY})
        if (XuString::equalsNoCase(a[3], known)) buildType = known;
    if (buildType.empty()) {
        out << "Unknown build type \"" << a[3] << "\": the build types are \"" << Project::TYPE_EXECUTABLE
            << "\" and \"" << Project::TYPE_STATIC_LIBRARY << "\"." << std::endl;
        return false;
    }
    std::string cpu = a.size() > 4 ? a[4] : std::string();
    if (!cpu.empty()) {
        const std::vector<std::string> known = groupCpus();
        // The operand is replaced by the registry's spelling, so that the lookup below and the new
        // project get the name in its listed case.
        for (const std::string& name : known)
            if (XuString::equalsNoCase(name, cpu)) cpu = name;
        CoreRef core;
        // The registry's lookup decides, not the list above; the list only corrects the case and
        // fills the message. Without a CPU operand the whole check is passed over and an empty
        // name goes to createProject.
        if (!core->getCpuRegistry()->getCpu(cpu)) {
            out << "Unknown CPU \"" << cpu << "\": the CPUs are " << XuString::join(known, ", ") << "." << std::endl;
            return false;
        }
    }
    ProjectParams params(buildType, a[2]);
    return s.projects()->createProject(absolutePath(a[1]), cpu, true, false, false, &params);
}

bool cmdOpen(Session& s, const std::vector<std::string>& a, std::ostream&) { return s.open(a[1]) != nullptr; }

bool cmdSave(Session& s, const std::vector<std::string>& a, std::ostream&) {
    Project* project = s.open(a[1]);
    return project && s.projects()->saveProject(project->getPathName(), true);
}

bool cmdExport(Session& s, const std::vector<std::string>& a, std::ostream&) {
    // Resolved before the open, which moves into the project's folder; afterwards a relative
    // script name would land there instead of in the folder the tool was started from.
    const std::string script = absolutePath(a[2]);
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
    // The dependencies are updated before the list is taken, so the loop prints the registry as
    // the update leaves it.
    registry->updateDependencies(true);
    for (const std::string& path : registry->getFileList()) {
        File f = registry->getFile(path);
        if (!f.checkValid()) continue;
        // One line a file: the type, "external" or "member", then the path.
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
    // Both cases remove the output files, but only a rebuild deletes all intermediate files; a
    // plain library build clears just the objects. An executable under "build" skips this block,
    // so existing files stay and BUILD_CHANGED is passed with them in place.
    if (rebuild || project->getType() == Project::TYPE_STATIC_LIBRARY) {
        initBuildSettings(path);
        if (rebuild) deleteIntermediateFiles(path, std::string());
        else cleanObjectFiles(path, std::string());
        deleteOutputFiles(path, std::string());
    }
    project->save(false);
    initBuildSettings(path);
    if (!buildProject(path, BUILD_CHANGED, std::string())) return false;
    waitForBuilds(-1);
    // A true answer from buildProject is not yet success: the result is read only after the wait,
    // from the last status text. The comparison is exact, so a change to the wording of that
    // message would make each build here, and in cmdCompile, count as failed.
    return s.lastBuildStatus() == "Build succeeded.";
}

bool cmdBuild(Session& s, const std::vector<std::string>& a, std::ostream&) { return runBuild(s, a, false); }
bool cmdRebuild(Session& s, const std::vector<std::string>& a, std::ostream&) { return runBuild(s, a, true); }

bool cmdClean(Session& s, const std::vector<std::string>& a, std::ostream&) {
    Project* project = s.open(a[1]);
    if (!project) return false;
    // Acquired only after the project is open, so the early return above has nothing to release.
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    {
        // The guard lives in its own block so that it is destroyed, and the state left, before the
        // registry it came from is released below.
        XStateGuard building = states->enterState("building");
        CoreRef core;
        core->getOutputBroker()->postLine("Build",
                                          "Deleting intermediate files and output files for project '" +
                                              project->getName() + " - " + project->getActiveConfigurationName() + "'.",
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
    // The parts are joined without separators, so the output directory has to bring its own
    // trailing slash: "out/", "demo" and "Debug" would give "out/demoDebug.mak".
    const std::string makefile = getOutputDirectory(path, std::string()) + getProjectBaseName(path) +
                                 getBuildConfigurationName(path, std::string()) + ".mak";
    if (!writeMakefile(path, makefile, std::string())) return false;
    out << makefile << std::endl;
    return true;
}

bool cmdCompile(Session& s, const std::vector<std::string>& a, std::ostream&) {
    // Named from the folder the tool started in; opening moves into the project's.
    const std::string filePath = absolutePath(a[2]);
    Project* project = s.open(a[1]);
    if (!project) return false;
    // A path the registry does not hold as a valid file and one it holds as external are refused
    // alike, with the same message.
    File file = project->getFileRegistry()->getFile(filePath);
    if (!file.checkValid() || file.isExternal()) {
        CoreRef core;
        core->getPromptRouter()->showMessage(a[2] + "\n\nCannot build file because it is not part of the project",
                                             XPROMPT_INFORMATION);
        return false;
    }
    // The file type picks the tool: C sources go to the compiler, web files too but only for a
    // Draxi family, and assembler sources to the assembler. Another type leaves the name empty and
    // the command fails before the project is saved.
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

// Both bounds count the command word itself: "new" takes 4 words, or 5 with a CPU. The command
// functions index their arguments unchecked and rely on these bounds, so a changed operand means a
// changed entry. The -1 cast to size_t for "debug" is the largest value, which leaves its actions
// without an upper limit.
struct Entry {
    Command run;
    std::size_t leastArguments;
    std::size_t mostArguments;
};

const std::map<std::string, Entry>& commands() {
    // Built once, on the first call; run compares iterators from separate calls, which works
    // because each call returns this same map.
    static const std::map<std::string, Entry> table = {
        {"new", {cmdNew, 4, 5}},
        {"open", {cmdOpen, 2, 2}},
        {"save", {cmdSave, 2, 2}},
        {"export", {cmdExport, 3, 3}},
        {"files", {cmdFiles, 2, 2}},
        {"build", {cmdBuild, 2, 2}},
        {"rebuild", {cmdRebuild, 2, 2}},
        {"clean", {cmdClean, 2, 2}},
        {"makefile", {cmdMakefile, 2, 2}},
        {"compile", {cmdCompile, 3, 3}},
        {"debug", {runDebugActions, 3, static_cast<std::size_t>(-1)}},
    };
    return table;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out) {
    // Help is given only when it is the sole word; "--help build" finds no command and ends with
    // the usage text and status 1.
    if (args.size() == 1 && asksForHelp(args[0])) {
        out << kUsage << kDebugHelp;
        return 0;
    }
    // An empty argument list takes the end iterator directly, so args[0] is never read from it.
    auto it = args.empty() ? commands().end() : commands().find(args[0]);
    if (it == commands().end() || args.size() < it->second.leastArguments || args.size() > it->second.mostArguments) {
        out << kUsage;
        return 1;
    }
    // The trigger events a project holds come from the trace library.
    registerTraceParts();
    Session session(out);
    bool ok = false;
    try {
        ok = it->second.run(session, args, out);
    } catch (const XuException& e) {
        out << e.getMessage() << std::endl;
        ok = false;
    }
    // The session is finished after a failure or a caught exception as well. Its answer can turn a
    // success into status 1 but never a failure into 0.
    if (!session.finish()) ok = false;
    return ok ? 0 : 1;
}

}  // namespace projtool
