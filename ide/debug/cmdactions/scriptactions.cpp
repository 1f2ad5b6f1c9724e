// The command actions of command scripts (scriptactions.h).
#include "scriptactions.h"

#include <thread>

#include "breakpointmanager.h"
#include "buildrun.h"
#include "cmdinterpreter.h"
#include "commandclock.h"
#include "composer.h"
#include "debugcontext.h"
#include "debugger.h"
#include "fileregistry.h"
#include "guarded.h"
#include "guilistener.h"
#include "iceevent.h"
#include "iceevents.h"
#include "makefile.h"
#include "project.h"
#include "projectfile.h"
#include "xcoreconfig.h"
#include "xdebugtool.h"
#include "xflashdata.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xttargetregistry.h"
#include "xupath.h"
#include "xustring.h"

namespace velmora::cmdactions {

namespace {

using namespace std::chrono_literals;

const char* const kCommand = "Command";
const char* const kNoProject = "No project is currently open.  Please open a project and try again.";

// The CoreRef is taken for the one call and given back when the function returns, so callers need
// not hold one. A script's run can count as failed through a message of kind 3, as cmdWaitForStop
// uses it, so changing a kind can change a script's outcome and not just how the line looks.
void post(const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine(kCommand, text, kind);
}

// Goes to the prompt router instead of the output broker that post uses. The file add and remove
// actions report their failures this way.
void showError(const std::string& text) {
    CoreRef core;
    core->getPromptRouter()->showMessage(text, XPROMPT_ERROR);
}

bool abortRequested() { return CommandInterpreter::current().isCommandAbortRequested(); }

// The answer is copied into a local before the registry is released, so nothing is read through
// the pointer afterwards. An early return added between acquire and release would leave the two
// unbalanced.
bool stateActive(const char* name) {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    const bool active = states->isStateActive(name);
    XuSingleton<XStateRegistry>::release();
    return active;
}

XProjectRegistry* projects(CoreRef& core) { return core->getProjectRegistry(); }

// The result is null when the active path yields no project and also when the entry found is not a
// Project, because the cast is dynamic. Callers have to test it before use.
Project* activeProject(CoreRef& core) {
    XProjectRegistry* registry = projects(core);
    return dynamic_cast<Project*>(registry->getProject(registry->getActiveProjectPath()));
}

// The path made absolute against the working directory; unchanged when
// that fails.
std::string absoluteOf(const std::string& path) {
    std::string out;
    return XuPath::makeAbsolute(path, XuPath::currentDirectory(true), out) ? out : path;
}

// The exists() test comes first and short-circuits, so asking about a session does not reach
// instance() while there is no debugger.
bool sessionActive() { return Debugger::exists() && Debugger::instance().sessionActive; }

// "Executable" or "Static Library" by the first letters, else empty.
std::string buildTypeOf(const std::string& text) {
    // Compares just the first n characters, ignoring case. "EXE" and "executable" both give
    // "Executable", while "Library", "lib" and "static library" all give "Static Library". A text
    // shorter than the prefix, such as "Ex", matches nothing.
    const auto startsWith = [&](const char* prefix) {
        const std::size_t n = std::char_traits<char>::length(prefix);
        return text.size() >= n && XuString::equalsNoCase(text.substr(0, n), prefix);
    };
    if (startsWith("Exe")) return "Executable";
    if (startsWith("lib") || startsWith("stat")) return "Static Library";
    return std::string();
}

// Shared body of cmdBuild and cmdRebuild, which differ in the BUILD_ALL or BUILD_CHANGED argument.
// It blocks the calling script until the build is over, so the script's next line can use the
// results.
void runBuild(bool rebuild) {
    CommandsRunningGuard guard;
    CoreRef core;
    Project* project = activeProject(core);
    if (!project) return reportNoProjectOpen();
    // Saving comes before the path is handed to the build, so that the project file on disk holds
    // the current settings when the tools are started on it.
    project->save(false);
    const std::string path = project->getPathNameForTools(false);
    initBuildSettings(path);
    // A build that did not start has no end to wait for, so the action leaves here.
    if (!buildProject(path, rebuild ? BUILD_ALL : BUILD_CHANGED, std::string())) return;
    // The action returns when the build has ended: the wait wakes as the
    // state "building" ends and looks at the stop request in between; a
    // stop request cancels the build and waits for the tools to go.
    bool cancelled = false;
    // A false result means the state was still active after 100 ms, which is how often a stop
    // request gets noticed. The cancelled flag keeps cancelBuild to a single call although the
    // request may stay set during the remaining passes.
    while (!XStateRegistry::waitWhileActive("building", 100ms)) {
        if (!cancelled && abortRequested()) {
            cancelBuild(path, std::string());
            cancelled = true;
        }
    }
}

// The trigger-event actions' common start: false when the action ends.
bool eventsAvailable() {
    XDebugTool* tool = getActiveDebugTool();
    if (tool && tool->isSimulator(true)) {
        post("Trace functions are unavailable when active debug tool is simulator.", 3);
        return false;
    }
    if (!isIceSupported(true)) return false;
    CoreRef core;
    if (!activeProject(core)) {
        post(kNoProject, 3);
        return false;
    }
    return true;
}

// Ties one acquire, made by the member initializer, to one release in the destructor, so early
// returns and exceptions keep the pair balanced. Copying is deleted because a copy would release a
// second time without having acquired.
struct EventsRef {
    IceEvents* events = IceEvents::acquire();
    EventsRef() = default;
    EventsRef(const EventsRef&) = delete;
    EventsRef& operator=(const EventsRef&) = delete;
    ~EventsRef() { IceEvents::release(); }
};

// Resets the event at the index; false when it cannot be reached.
bool resetEvent(IceEvents& events, int index) {
    try {
        // A null event counts as success, as there is nothing to reset. Just the exception yields
        // false.
        if (IIceEvent* event = events.eventAt(index)) event->reset();
        return true;
    } catch (const IceEvents::Exception&) {
        post(XuString::format("Problem opening Event:: %d", index), 3);
        return false;
    }
}

}  // namespace

void reportNoProjectOpen() { post(kNoProject, 3); }

// --- projects, files and builds ---

void cmdProjectNew(const char* name, const char*, const char* projectType, const char* buildType, const char* cpu,
                   bool replace) {
    // The guard is held while cmdProjectClose takes one of its own, so guards must be able to
    // nest. The second text parameter has no name and is not used.
    CommandsRunningGuard guard;
    // Closing happens before any argument is checked, so a rejected name or build type still
    // leaves the earlier project closed.
    cmdProjectClose();
    const std::string path = absoluteOf(name ? name : "");
    if (!isValidProjectName(path)) {
        post(std::string("Project names may not include the following characters - ") +
                 Project::INVALID_NAME_CHARACTERS_TEXT + ".  Please use a different name.",
             1);
        return;
    }
    std::string type = projectType ? projectType : "";
    // An empty or null project type is not an error: the composer supplies a default and the
    // message names it. The build type has no such default and ends the action when it is not
    // recognised.
    if (type.empty()) {
        ProjectComposer composer;
        composer.getDefaultType(type);
        post("Project type not provided -- using default '" + type + "'.", 2);
    }
    const std::string build = buildTypeOf(buildType ? buildType : "");
    if (build.empty()) {
        post("Unable to create new project - build type must be Executable or Static Library", 3);
        return;
    }
    ProjectParams params(build, type);
    CoreRef core;
    // params lives on this stack frame and is passed by address, so it is valid for the duration
    // of the call.
    if (!projects(core)->createProject(path, cpu ? cpu : "", true, replace, false, &params)) return;
    // The advice about targets below is for executables; a new static library ends here.
    if (build != "Executable") return;
    if (core->getTargetRegistry()->getCurrentTarget())
        post(
            "The project created is using the default target and debug tools.  These may not be optimal for your "
            "application.\n\rPlease select the appropriate target and debug tool for your new project.\n\r",
            1);
    else
        post(
            "The project created does not currently have a target selected.\n\rPlease select the appropriate "
            "target for your new project.\n\r",
            1);
}

void cmdProjectOpen(const char* file) {
    // Tested before cmdProjectClose, so that a running build does not have its project closed
    // underneath it.
    if (stateActive("building")) {
        post("A build is running, cannot open project", 1);
        return;
    }
    CommandsRunningGuard guard;
    cmdProjectClose();
    // Null and empty differ: null stops with a message, while an empty string goes on to
    // loadProject as an empty path, without being made absolute.
    if (!file) {
        post("Missing project name", 1);
        return;
    }
    CoreRef core;
    const std::string path = *file ? absoluteOf(file) : std::string();
    if (!projects(core)->loadProject(path, true)) return;
    Project* project = activeProject(core);
    std::vector<std::string> flash;
    if (project) project->getFileRegistry()->getFilesByFilterKey(flash, "flash");
    std::string first;
    if (!flash.empty()) {
        // A non-empty list implies that project is not null, since the list is filled just when
        // there is one. The first entry is used, and its raw name stands in when the registry
        // gives no valid file for it.
        File f = project->getFileRegistry()->getFile(flash.front());
        first = f.checkValid() ? f.getPathName() : flash.front();
    }
    // Also called with an empty string when the project has no flash file, so a value set for the
    // previous project does not stay behind.
    if (XFlashData* data = core->getFlashData()) data->setFlashFiles(first);
}

// Order matters here: the debug session ends first, then the project is saved, then it is
// released. With neither a session nor a project the action does nothing, so cmdProjectNew and
// cmdProjectOpen can call it unconditionally.
void cmdProjectClose() {
    CommandsRunningGuard guard;
    if (sessionActive()) {
        Debugger& debugger = Debugger::instance();
        // The session may still be active when endSession returns, hence the polling every 250 ms.
        // A stop request ends the wait but not the action: the project is still saved and
        // released.
        debugger.endSession();
        while (debugger.sessionActive && !abortRequested()) commandClock().sleep(250ms);
    }
    CoreRef core;
    XProjectRegistry* registry = projects(core);
    if (Project* project = activeProject(core)) project->save(false);
    // Taken as a copy, so the string stays valid while releaseProject removes the project it
    // names. The test is on the path and not on the Project pointer, so an active entry of another
    // type is released too.
    const std::string path = registry->getActiveProjectPath();
    if (!path.empty()) registry->releaseProject(path);
}

void cmdFileAdd(const char* path) {
    CommandsRunningGuard guard;
    CoreRef core;
    Project* project = activeProject(core);
    if (!project) return reportNoProjectOpen();
    const std::string text = path ? path : "";
    // The text is checked as the script gave it, before absoluteOf adds the working directory. A
    // null path is treated as an empty one.
    if (!isValidProjectFilePath(text)) {
        showError(
            XuString::format("Velmora was unable to add the file to the project. The file name contains "
                             "unsupported characters -- %s.",
                             Project::INVALID_NAME_CHARACTERS_TEXT));
        return;
    }
    File file(absoluteOf(text));
    project->getFileRegistry()->addFile(file, true);
}

void cmdFileRemove(const char* path) {
    CommandsRunningGuard guard;
    CoreRef core;
    Project* project = activeProject(core);
    if (!project) return reportNoProjectOpen();
    const std::string text = path ? path : "";
    if (!isValidProjectFilePath(text)) {
        showError(
            XuString::format("Velmora was unable to Remove the file from the project. The file name contains "
                             "unsupported characters -- %s.",
                             Project::INVALID_NAME_CHARACTERS_TEXT));
        return;
    }
    FileRegistry* registry = project->getFileRegistry();
    // The lookup uses the text as given, unlike cmdFileAdd, which makes it absolute first. The
    // removal further down then uses the path name of the file found, not the script's text.
    File file = registry->getFile(text);
    if (!file.checkValid()) {
        showError("Velmora was unable to Remove the file from the project");
        return;
    }
    // A name without an extension names no file of the project to remove.
    if (text.find('.') != std::string::npos) registry->removeFile(file.getPathName());
}

void cmdBuild() { runBuild(false); }
void cmdRebuild() { runBuild(true); }

void cmdWriteMakefile(const char* file) {
    CommandsRunningGuard guard;
    CoreRef core;
    if (!activeProject(core)) {
        post(kNoProject, 3);
        return;
    }
    const std::string makefile = absoluteOf(file ? file : "");
    // The settings returned here are an input of writeMakefile, so this call has to come first.
    const std::string settings = initBuildSettings(projects(core)->getActiveProjectPath());
    writeMakefile(settings, makefile, std::string());
}

void cmdPrintWorkingDirectory() {
    CommandsRunningGuard guard;
    const std::string dir = XuPath::currentDirectory();
    post(dir.empty() ? std::string("ERROR: Unable to get working directory") : "Working directory [" + dir + "]", 1);
}

void cmdChangeDirectory(const char* directory) {
    CommandsRunningGuard guard;
    const std::string dir = directory ? directory : "";
    // The change outlasts this action: relative names given to later actions, such as
    // cmdProjectOpen or cmdFileAdd, are then resolved against the new directory.
    if (!XuPath::changeDirectory(dir)) {
        post("ERROR: Unable to change the working directory to [" + dir + "]", 3);
        return;
    }
    const std::string now = XuPath::currentDirectory();
    // The change has already succeeded at this point, so an empty answer just alters the wording
    // of the message.
    post(now.empty() ? std::string("Working directory successfully changed.") : "Working directory [" + now + "]", 1);
}

void cmdExit() {
    CommandsRunningGuard guard;
    broadcastExitApplication();
}

// --- debug session and run control ---

void cmdStartDebugSession() {
    CommandsRunningGuard guard;
    Debugger& d = Debugger::instance();
    // A start already under way counts like an active session, so repeating the command does not
    // begin a second one.
    if (d.sessionStarting || d.sessionActive) return;
    d.startSession(Debugger::kConnectOnly);
}

void cmdEndDebugSession() {
    CommandsRunningGuard guard;
    // Does not wait for the session to go, in contrast to cmdProjectClose, which polls until it
    // has.
    Debugger::instance().endSession();
}

void cmdReset() {
    CommandsRunningGuard guard;
    Debugger::instance().reset();
}

void cmdStop() {
    CommandsRunningGuard guard;
    Debugger::instance().halt();
}

void cmdStepOver() {
    CommandsRunningGuard guard;
    // The step is a request and may still be pending when the action returns. A script that needs
    // its result follows it with cmdWaitForStop, which counts a pending step as running.
    Debugger::instance().requestStep(Debugger::kStepOver);
}

void cmdStepInto() {
    CommandsRunningGuard guard;
    Debugger::instance().requestStep(Debugger::kStepInto);
}

void cmdStepOut() {
    CommandsRunningGuard guard;
    Debugger::instance().requestStep(Debugger::kStepOut);
}

void cmdListBreakpoints() {
    CommandsRunningGuard guard;
    showBreakpointList();
}

void cmdDeleteAllBreakpoints() {
    CommandsRunningGuard guard;
    clearAllBreakpoints();
    Debugger::instance().clearAllBreakpoints();
}

void cmdWait(int32_t milliseconds) {
    CommandsRunningGuard guard;
    const int32_t c = milliseconds < 0 ? 0 : milliseconds;
    // The wait is cut into slices of 250 ms so that a stop request is noticed between them. For
    // example, 1000 gives 4 passes, and 1100 also gives 4 because the division drops the
    // remainder. Zero and negative values make one pass with a sleep of 0 ms.
    const int32_t passes = c > 0 ? c / 250 : 1;
    for (int32_t i = 0; i < passes && !abortRequested(); ++i) commandClock().sleep(c > 0 ? 250ms : 0ms);
}

void cmdWaitForStop(int32_t milliseconds) {
    CommandsRunningGuard guard;
    const bool unlimited = milliseconds == -1;
    // Of the negative values -1 means no limit; anything below it returns at once without a
    // message.
    if (milliseconds < -1) return;
    const int32_t passes = milliseconds > 0 ? milliseconds / 250 : 1;
    Debugger& d = Debugger::instance();
    // A queued step is a run of the target too, though the worker may not
    // have started it yet.
    const auto running = [&d] { return d.sessionActive && (d.isTargetRunning() || d.isStepPending()); };
    // Checks before it sleeps, so a target that is already stopped, or a missing session, returns
    // without delay. With 1000 there are up to 4 checks, each followed by a 250 ms sleep. The
    // target can stop during the last sleep, which is why running() is asked once more after the
    // loop.
    for (int32_t i = 0; unlimited || i < passes; ++i) {
        if (abortRequested()) return;
        if (!running()) return;
        commandClock().sleep(250ms);
    }
    // The lines after a wait rely on the stop: a wait that ran out says so,
    // so that a script's run counts as failed.
    if (milliseconds > 0 && !abortRequested() && running())
        post(XuString::format("The target did not stop within %d ms.", static_cast<int>(milliseconds)), 3);
}

// --- download, line breakpoints, PC and frame pointer ---

void cmdLoadProgram() {
    CommandsRunningGuard guard;
    Debugger::instance().loadExecutable(std::string(), Debugger::kDownload, true);
}

// Removes what is at the line if there is anything, and otherwise adds a breakpoint. Both outcomes
// return true, so the result does not tell which one happened; false means no main window, no
// project or no document. The address, count, condition and command matter just when adding.
bool cmdToggleLineBreakpoint(const char* file, uint32_t address, int32_t line, bool temporary, int32_t count,
                             const char* condition, const char* command) {
    CommandsRunningGuard guard;
    if (!broadcastIsMainWindowAvailable()) return false;
    CoreRef core;
    if (!activeProject(core)) {
        post(kNoProject, 3);
        return false;
    }
    std::string path;
    // A given file name is used unchanged. Null or empty falls back to the active document.
    if (file && *file) {
        path = file;
    } else if (!broadcastGetActiveDocumentPath(path) || path.empty()) {
        post("No Document selected", 3);
        return false;
    }
    BreakpointManager* manager = BreakpointManager::acquire();
    // A local object releases the manager on whichever return is taken, including the one after a
    // removal.
    struct Release {
        ~Release() { BreakpointManager::release(); }
    } release;
    if (Breakpoint* found = manager->findAtLine(path, line)) {
        while (found) {
            // Works on a copy because the removal may invalidate what found points to. The loop
            // repeats until the line is clear, as several breakpoints can share it, and the break
            // keeps it from spinning forever on one that cannot be removed.
            const Breakpoint copy = *found;
            if (!manager->removeMatching(copy, true)) break;
            found = manager->findAtLine(path, line);
        }
        return true;
    }
    // Address 0 stands for no address, and the breakpoint is then described by file and line
    // alone.
    Breakpoint breakpoint = address != 0 ? Breakpoint(address) : Breakpoint();
    breakpoint.temporary = temporary;
    breakpoint.passCount = count;
    breakpoint.setLine(line);
    breakpoint.setPathName(path);
    // Null leaves the condition as constructed, while an empty or blank text sets it to an empty
    // string.
    if (condition) {
        std::string text = condition;
        XuString::trim(text, " \t");
        breakpoint.condition = text;
    }
    if (command) breakpoint.setCommand(command);
    manager->addBreakpoint(breakpoint);
    return true;
}

void cmdShowPc() {
    CommandsRunningGuard guard;
    if (!sessionActive()) return post("Not Available", 1);
    DebugContextInfo* context = DebugContextInfo::acquire();
    // The text is copied out before the context is released. An empty text prints nothing, whereas
    // a missing session prints "Not Available".
    const std::string text = context->getPcText();
    DebugContextInfo::release();
    if (!text.empty()) post(text, 1);
}

void cmdShowFramePointer() {
    CommandsRunningGuard guard;
    if (!sessionActive()) return post("Not Available", 1);
    DebugContextInfo* context = DebugContextInfo::acquire();
    const std::string text = context->getFramePointerText();
    DebugContextInfo::release();
    if (!text.empty()) post(text, 1);
}

bool cmdIsDebugSessionActive() {
    CommandsRunningGuard guard;
    return sessionActive();
}

// --- emulator trigger events ---

void cmdEventsSetup() {
    CommandsRunningGuard guard;
    if (!eventsAvailable()) return;
    EventsRef ref;
    post(XuString::format(">> Event :: %s", ref.events->isEnabled() ? "ENABLED" : "DISABLED"), 1);
    for (int i = 0; i < ref.events->count(); ++i) {
        // The try block sits inside the loop, so an event that cannot be opened is left out and
        // the listing goes on. cmdEventsReset instead stops at the first such event.
        try {
            if (IIceEvent* event = ref.events->eventAt(i))
                post(XuString::format(">> Event(%d) ", i) + event->describe(), 1);
        } catch (const IceEvents::Exception&) {
        }
    }
}

void cmdEventsEnable(bool enable) {
    CommandsRunningGuard guard;
    if (!eventsAvailable()) return;
    Debugger& d = Debugger::instance();
    if (d.isTargetRunning()) {
        post("Unable to modify event state while target is running.", 3);
        return;
    }
    {
        // The inner block limits the reference to the change of the flag, so it is released before
        // the debugger calls that follow.
        EventsRef ref;
        ref.events->setEnabled(enable);
    }
    // The new state has to be set before these two calls, which pass it on through the debugger:
    // first the control, then the events.
    d.applyIceEventControl();
    d.downloadIceEvents();
}

void cmdEventsReset() {
    CommandsRunningGuard guard;
    if (!eventsAvailable()) return;
    EventsRef ref;
    for (int i = 0; i < ref.events->count(); ++i)
        if (!resetEvent(*ref.events, i)) return;
}

void cmdEventReset(int32_t index) {
    CommandsRunningGuard guard;
    if (!eventsAvailable()) return;
    EventsRef ref;
    const int count = ref.events->count();
    // Valid indexes run from 0 to count - 1, so with 8 events 7 is accepted and 8 is refused. With
    // no events every index is refused.
    if (index < 0 || index > count - 1) {
        post(XuString::format("Invalid Event number Event must be between : 0 and %d", count - 1), 3);
        return;
    }
    // The result can be ignored, because resetEvent has already posted the message for a failure.
    resetEvent(*ref.events, index);
}

}  // namespace velmora::cmdactions
