// Loading, verifying and reset to main (DebuggerLoading): the built
// executable put into the target (after the question whether an out-of-date
// one should be rebuilt first), compared with target memory on request, and
// the target brought from reset to the program's _main with a temporary
// breakpoint; and the test whether the executable is out of date.
//
// Messages that would be dialogs become "Debugger" lines while command
// scripts run.
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "breakpointmanager.h"
#include "debugger.h"
#include "debuggerloading.h"
#include "debuginfo.h"
#include "fileregistry.h"
#include "guilistener.h"
#include "project.h"
#include "projectfile.h"
#include "stackmanager.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xttarget.h"
#include "xttargetcomm.h"
#include "xupath.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;

namespace {

// Puts the executable into the target, compares it with target memory, runs the target from reset
// to _main and decides whether the executable is stale. loadExecutable first settles whether the
// file can be used, then downloads it, and only after success reads the debug information and
// enters the breakpoints again. resetToMain relies on debug information to find the symbol and its
// source line. Each direct acquire of a shared service is matched by a release in the same
// function, so an early return must not be put between the two.
Project* activeProject() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
}

bool commandsRunning() {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    const bool active = states->isStateActive("commands running");
    XuSingleton<XStateRegistry>::release();
    return active;
}

void post(const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine("Debugger", text, kind);
}

void showMessage(const std::string& text, int kind) {
    CoreRef core;
    core->getPromptRouter()->showMessage(text, kind);
}

// The name is copied before the readers are released, so the result does not depend on them.
std::string loadFileName() {
    Readers* readers = Readers::acquire();
    const std::string name = readers->getLoadFileName();
    Readers::release();
    return name;
}

std::string missingText(const std::string& name) {
    return XuString::format("Executable file (%s) does not exist.", name.c_str()) +
           "\r\n\r\nPlease build the project." + "\r\n\r\n(see the 'Build' output tab to view any build errors)";
}

// The settings are read anew each time one of these is made, so a changed option takes effect at
// the next load or reset.
struct Options {
    bool verifyWhileLoading = false, verifyAfterLoading = false, resetToMain = true;
    Options() {
        Core* core = Core::acquire();
        AppOptions* options = core->getAppOptions();
        verifyWhileLoading = options->verifyFileDownload;
        verifyAfterLoading = options->verifyFilePostDownload;
        resetToMain = options->resetToMain;
        Core::release();
    }
};

// The source types whose change makes the executable out of date.
const std::set<int>& watchedTypes() {
    static const std::set<int> types = [] {
        std::set<int> t{FILE_C, FILE_CPP, FILE_HEADER, FILE_ASM, FILE_INCLUDE};
        if (currentFamilyNumber() == 1) t.insert(FILE_WEB);
        return t;
    }();
    return types;
}

// Null when the active target is not connected, which loadExecutable treats as a failed download.
Link* connectedLink() {
    XtTarget* target = getActiveTarget();
    return isTargetConnected(target) ? Link::of(target) : nullptr;
}

// Stepping counts as running, and a null link is read as state 0.
bool linkRunning(Link* link) {
    const int state = link ? link->runState() : 0;
    return state == velmora::target::kRunning || state == velmora::target::kStepping;
}

}  // namespace

bool DebuggerLoading::loadExecutable(const std::string& fileNameIn, int format, bool showStopLocationAfter) {
    // Outside a session the request becomes the start of one with the download mode. While a
    // session is starting, sessionStarting lets the load go on here instead of starting another.
    if (!m_debugger.sessionStarting && !m_debugger.sessionActive) return m_debugger.startSession(Debugger::kDownload);
    const std::string fileName = fileNameIn.empty() ? loadFileName() : fileNameIn;
    // Format 0 means the caller chose none; 3 is also what verifyExecutable picks for a .lod name.
    if (format == 0) format = 3;
    // The messages name the configured executable, which differs from fileName when the caller
    // passed a file of its own.
    const std::string loadFile = loadFileName();
    bool download = true;
    bool result = true;
    // The answers -1 and 1 end the session and fail. With -2 the download is skipped but result
    // stays true, 0 records that a stale file was accepted, and other values go straight on to the
    // download.
    switch (checkExecutableCurrent()) {
        case -1: m_debugger.endSession(); return false;
        case 1:
            if (commandsRunning()) post(missingText(loadFile), 3);
            else showMessage(missingText(loadFile), XPROMPT_WARNING);
            m_debugger.endSession();
            return false;
        case -2:
            post(XuString::format("Unable to determine whether executable file (%s) is current.", loadFile.c_str()), 2);
            download = false;
            break;
        case 0: m_debugger.staleExecutableAccepted = true; break;
        default: break;
    }
    if (download) {
        Options options;
        Link* link = connectedLink();
        result = link && link->downloadFile(fileName, format, options.verifyWhileLoading);
        // A failed comparison counts as a failed load, so the debug information and breakpoints
        // below are then left alone.
        if (result && options.verifyAfterLoading) result = link->verifyFile(fileName, 0, 1);
        if (result) {
            Readers* readers = Readers::acquire();
            readers->loadDebugInformation();
            Readers::release();
            m_debugger.notifyRunControl(false);
            m_debugger.notifyRunControl(true);
            if (!m_debugger.openingSession) {
                BreakpointManager* breakpoints = BreakpointManager::acquire();
                // exchange sets the flag and gives its former value in one step. If breakpoints
                // were active they are taken out and entered again; if not, they are only entered.
                const bool wereActive = m_debugger.breakpointsActivated.exchange(true);
                // The flag is set first: each activation enters its target
                // breakpoint through setBreakpointAt, which would activate
                // all again while the flag is clear.
                if (wereActive) breakpoints->deactivateAll();
                breakpoints->activateAll();
                BreakpointManager::release();
            }
        } else if (!m_debugger.sessionStarting && !m_debugger.sessionActive) {
            post(
                "Failed to load file.  This debug session may not work correctly.\r\nPlease restart the session or "
                "retry loading the file.",
                2);
        }
    }
    // The stop location is shown after a failed download too, as long as no case above returned
    // early.
    if (showStopLocationAfter) m_debugger.showStopLocation(true, true);
    return result;
}

bool DebuggerLoading::verifyExecutable(const std::string& fileNameIn, int format) {
    const std::string fileName = fileNameIn.empty() ? loadFileName() : fileNameIn;
    std::string text;
    bool result = false;
    if (!m_debugger.sessionActive) {
        text = "Target connection required for file verification";
    } else if (!XuFile::exists(fileName) || !std::ifstream(fileName)) {
        // A file that exists but cannot be opened gets the same text as a missing one.
        text = missingText(fileName);
    } else {
        // The length test must come first: for a three-character name, size() - 4 would wrap round
        // and substr would throw. With format 0, DEMO.LOD has 8 characters, its last four match
        // .lod regardless of case, and format becomes 3.
        if (format == 0 && fileName.size() >= 4 && XuString::equalsNoCase(fileName.substr(fileName.size() - 4), ".lod"))
            format = 3;
        XtTarget* target = getActiveTarget();
        Link* link = target ? Link::of(target) : nullptr;
        if (!link) return true;
        result = link->verifyFile(fileName, format, 1);
        if (!result)
            text =
                "Verification between the load file and target memory contents failed.\r\nPlease retry loading the "
                "file.";
    }
    // The text is still empty only when the comparison succeeded, so this one call serves each
    // failure above.
    if (!text.empty()) showMessage(text, XPROMPT_WARNING);
    return result;
}

bool DebuggerLoading::resetToMain() {
    {
        // The call stack is cleared before the option is tested, so its old frames go even when no
        // run to main follows.
        StackManager* stack = StackManager::acquire();
        stack->clear();
        StackManager::release();
    }
    if (!Options().resetToMain) return false;
    if (m_debugger.isTargetRunning()) {
        bool stopped = false;
        // Polls every 200 ms and goes on once a stop is seen, for example after 0.6 s when the
        // third check finds it. It gives up after 25 sleeps, about five seconds.
        for (int sleeps = 0; sleeps < 25 && !stopped; ++sleeps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stopped = !m_debugger.isTargetRunning() && sleeps + 1 < 25;
        }
        if (!stopped) {
            showMessage("Unable to attempt to reset to main() - processor running.", XPROMPT_WARNING);
            return false;
        }
    }
    XtTarget* target = getActiveTarget();
    Link* link = target ? Link::of(target) : nullptr;
    if (!link) return false;
    // The all-ones value marks a symbol that was not found, so it must be set before the lookup.
    uint32_t main = 0xFFFFFFFFu;
    getPublicSymbolValue("_main", main);
    std::string path;
    uint32_t line = 0;
    if (main == 0xFFFFFFFFu || !getSourceLineOfAddress(main, path, line)) return false;
    if (Project* project = activeProject()) {
        FileRegistry* registry = project->getFileRegistry();
        // The debug information may spell the path in another case than the project does. The
        // project's own spelling is taken over, so the registry lookup and the later display use
        // the same name.
        for (const std::string& member : registry->getFileList())
            if (XuString::equalsNoCase(member, path)) {
                path = member;
                break;
            }
        if (!registry->getFile(path).checkValid()) return true;
    }
    // The source lookup took the full symbol value, while the PC and the breakpoint use it without
    // its top four bits: 0x10001234 becomes 0x00001234.
    const uint32_t address = main & 0x0FFFFFFFu;
    uint32_t pc = 0;
    if (!link->readRegister("PC", pc)) return false;
    // The target already stands at main, so running it would leave that place; false here means
    // that nothing was run.
    if (pc == address) return false;
    {
        BreakpointManager* breakpoints = BreakpointManager::acquire();
        const bool present = breakpoints->findByAddress(address) != nullptr;
        BreakpointManager::release();
        // The temporary breakpoint goes straight to the link and not through the manager. It is
        // left out when the manager already has a breakpoint at this address.
        if (!present) link->setBreakpoint(address, 1, true);
    }
    link->go(false, 0xFFFFFFFFu);
    // Waits at most 200 checks of 20 ms, about four seconds, for the target to stop.
    for (int checks = 0; checks < 200 && m_debugger.isTargetRunning(); ++checks)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A stop reported by either the debugger or the link is enough; the failure path needs both to
    // report a running target.
    if (!m_debugger.isTargetRunning() || !linkRunning(link)) {
        broadcastShowSourceFile(path, true);
        return true;
    }
    // The target is halted before the message, so it does not keep running while the message is
    // shown.
    m_debugger.halt();
    std::string text = std::string("Unable to reset to main() - temporary breakpoint not hit.\r\n\r\n") +
                       "This may be due to incorrect project settings such as\r\n" +
                       "  - linker address spaces (Settings > Linker > Address Spaces)\r\n";
    if (currentFamilyNumber() == 1) text += "  - driver initialization settings (Settings > Debugger > Setup)\r\n";
    text += std::string("\r\n") +
            "You may want to disable the \"Reset to symbol 'main'\" option (Tools > Options > Debugger)\r\n\r\n" +
            "Debugger exiting.\r\n";
    showMessage(text, XPROMPT_ERROR);
    m_debugger.endSession();
    return false;
}

bool DebuggerLoading::isExecutableOutOfDate(const std::string& fileName) {
    // Without a main window the answer is always false, so such a host is not told that its
    // executable is stale.
    if (!broadcastIsMainWindowAvailable()) return false;
    Project* project = activeProject();
    if (!project) return false;
    FileRegistry* registry = project->getFileRegistry();
    std::vector<std::string> modified;
    broadcastIsFileModified(modified);
    // An unsaved edit counts before it reaches the disk, but only for a valid project file of a
    // watched type: a changed header answers true, a file of an unwatched type does not.
    for (const std::string& path : modified) {
        File file = registry->getFile(path);
        if (file.checkValid() && watchedTypes().count(file.getFileType())) return true;
    }
    if (registry->isModified()) return true;
    // Zero means the write time is not known yet. Once read it is kept, and this function does not
    // look at the file again while the member is nonzero; fileName matters only for that first
    // read.
    if (m_executableWriteTime == 0) {
        int64_t time = 0;
        if (getFileWriteTime(fileName.empty() ? loadFileName() : fileName, time)) m_executableWriteTime = time;
    }
    // With no write time there is nothing to compare the sources with, so the executable is not
    // called out of date.
    if (m_executableWriteTime == 0) return false;
    return registry->anyFileNewerThan(m_executableWriteTime, watchedTypes());
}
