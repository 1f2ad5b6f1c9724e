// The debug session (DebuggerSession): its start with every check in order,
// the session body that connects, downloads, loads debug information, resets
// and sets up the emulator, its end and its tear-down; the listener on the
// application state registry and the one that copies simulated UART output
// into the session log; the tool's versions and the tear-down work.
//
// The start, the body's steps and the end are serialised by the session
// mutex; the start releases it before the body, which takes it again for
// each step, so an end from another thread can come between two steps (the
// remaining steps then skip).
#include <mutex>

#include "breakpointmanager.h"
#include "configuration.h"
#include "debuggerloading.h"
#include "debuggerparts.h"
#include "debuggersession.h"
#include "debuginfo.h"
#include "disassembler.h"
#include "guilistener.h"
#include "image695.h"
#include "project.h"
#include "projectfile.h"
#include "sessionlog.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xttarget.h"
#include "xttargetcomm.h"
#include "xuinifile.h"
#include "xupath.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;

namespace {

// Yields null when no project is open or when the registered object is not a Project, so callers
// test the result before using it.
Project* activeProject() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
}

// In this file kind 1 goes with progress lines and a cancelled connect, 2 with the CPU family
// mismatch and 3 with failures.
void post(const std::string& category, const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine(category, text, kind);
}

void showError(const std::string& text) {
    CoreRef core;
    core->getPromptRouter()->showMessage(text, XPROMPT_ERROR);
}

// The answer is copied out before the registry reference goes back, so each acquire here is
// matched by one release.
bool stateActive(const std::string& name) {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    const bool active = states->isStateActive(name);
    XuSingleton<XStateRegistry>::release();
    return active;
}

// The IDE settings; the settings object lives with Core.
struct Settings {
    // The constructor takes one reference on Core and the destructor gives it back, so options may
    // be used only while this object lives. Copying is disabled because a second destructor would
    // release Core twice.
    Settings() : core(Core::acquire()), options(core->getAppOptions()) {}
    ~Settings() { Core::release(); }
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
    Core* core;
    AppOptions* options;
};

Link* linkOf(XtTarget* target) { return target ? Link::of(target) : nullptr; }

}  // namespace

// On an empty path, a missing file or a failed read the result is false and time keeps its old
// value; it is written only on success.
bool getFileWriteTime(const std::string& path, int64_t& time) {
    if (path.empty() || !XuFile::exists(path)) return false;
    int64_t value = 0;
    if (!getFileLastWriteTime(path, value)) return false;
    time = value;
    return true;
}

// --- listeners ---

void DebuggerStateListener::stateChanged(const std::string& name, bool active) {
    if (name == "target running") m_debugger.onTargetRunningChanged(active);
}

// The text is built from the given length, not up to a zero byte, so zero bytes in the data stay
// in it. Two bytes "OK" from UART 0 become "UART0: [OK]".
void DebuggerUartListener::onUartData(int uart, const char* data, int length) {
    if (!isSessionLogOn() || !data || length <= 0) return;
    writeSessionLog(XuString::format("UART%d: [", uart) + std::string(data, static_cast<std::size_t>(length)) + "]");
}

// --- the part ---

DebuggerSession::DebuggerSession(Debugger& debugger) : m_debugger(debugger) {}

DebuggerSession::~DebuggerSession() = default;

// Each listener is taken off its source before its object is destroyed; the other order would
// leave the source holding a dangling pointer. A second call finds the pointers empty and skips
// both removals.
void DebuggerSession::removeListeners() {
    if (m_stateListener) {
        XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
        states->removeListener(m_stateListener.get());
        XuSingleton<XStateRegistry>::release();
        m_stateListener.reset();
    }
    if (m_uartListener) velmora::target::removeUartListener(m_uartListener.get());
    m_debuggingGuard.reset();
    m_uartListener.reset();
}

// --- start ---

bool DebuggerSession::startSession(int mode) {
    // A running session counts as success and its mode stays as it is: the mode passed here is
    // then ignored.
    if (m_debugger.sessionActive) return true;
    // The listener stays registered across sessions and failed starts, and only removeListeners
    // drops it. The test keeps a second start from registering another one.
    if (!m_stateListener) {
        m_stateListener = std::make_unique<DebuggerStateListener>(m_debugger);
        XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
        states->addListener(m_stateListener.get());
        XuSingleton<XStateRegistry>::release();
    }
    XtTarget* target = getActiveTarget();
    if (!target) {
        showError(std::string("Failed to Locate Target Configuration\r\n\r\n") +
                  "Please select a target and restart the debugger \r\n");
        return false;
    }
    XDebugTool* tool = getActiveDebugTool();
    if (!tool) {
        showError(std::string("Failed to Locate Debug Tool Configuration\r\n\r\n") +
                  "Please select a debug tool and restart the debugger \r\n");
        return false;
    }
    // A unique_lock is used because the mutex must be given back before openSession, ahead of the
    // end of this scope. The mutex is recursive since openSession calls endSession with it already
    // held.
    std::unique_lock<std::recursive_mutex> session(m_debugger.m_sessionMutex);
    Project* project = activeProject();
    if (!project) return false;
    if (!project->isCpuSupported(std::string())) {
        showError(std::string("The currently selected CPU does not appear in the list of valid CPUs.\n") +
                  "Either the CPU selected is obsolete or this project is not compatible with this version of "
                  "Velmora\n" +
                  "Please either select another project or " +
                  "select the appropriate CPU on the General page of the Project " + "Settings dialog.\r\n\r\n" +
                  "(Select the 'Settings...' item from the 'Project' menu)");
        return false;
    }
    // The family comparison is made for real hardware only. It ignores case, and a mismatch just
    // posts a notice: the start goes on.
    if (!tool->isSimulator(true)) {
        std::string targetFamily, projectFamily;
        target->getStringValue(XVAL_CPU_FAMILY, targetFamily);
        {
            CoreRef core;
            core->getCpuRegistry()->getCpuFamilyOf(project->getCpu(), projectFamily);
        }
        if (!XuString::equalsNoCase(targetFamily, projectFamily))
            post(XOutputBroker::NOTICE,
                 std::string("The CPU family configured for the project does not match ") +
                     "the CPU family for the selected target.",
                 2);
    }

    // From here isSessionActive() answers true although sessionActive is still false. Every
    // failure exit below must call tearDownSession, whose resetState clears this flag again.
    m_debugger.sessionStarting = true;
    std::unique_ptr<XStateGuard> debugging;
    {
        XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
        debugging = std::make_unique<XStateGuard>(states->enterState("debugging"));
        XuSingleton<XStateRegistry>::release();
    }
    // Two guards cover the "debugging" state: the local one lasts for the set-up, the member one
    // for the session. tearDownSession drops the member guard, so on a failed start the local one
    // lasts until the return.
    if (!m_debuggingGuard) m_debuggingGuard = std::make_unique<XStateGuard>(*debugging);

    if (!validateSessionSetup()) {
        tearDownSession();
        post("Debugger", "Unable to initialize debug session.", 3);
        return false;
    }
    // A target that is already connected is not connected again. A target without a link is
    // treated like result 1, a plain failure; result 2 is the user's cancel and is posted as kind
    // 1 instead of 3.
    if (!isTargetConnected(target)) {
        Link* link = linkOf(target);
        const int result = link ? link->connect(true) : 1;
        if (result != 0) {
            tearDownSession();
            if (result == 2) post("Debugger", "Connection cancelled by user.", 1);
            else post("Debugger", "Unable to connect to the target.", 3);
            return false;
        }
    }
    if (!initUserInterface()) {
        tearDownSession();
        post("Debugger", "Unable to initialize target interface", 3);
        return false;
    }
    // sessionActive is set before sessionStarting is cleared, so isSessionActive() has no moment
    // between the two where it would answer false.
    m_debugger.sessionActive = true;
    m_debugger.sessionStarting = false;
    loadHelperFunctions();

    debugging.reset();
    session.unlock();
    // True means that the set-up passed. The body has no result, so a download that fails and ends
    // the session inside it still gives true here.
    openSession(mode);
    return true;
}

// The values count, not the key names, and empty values are skipped. The file is read into a local
// list first, so m_textMutex is held only for the move and readers of the old list do not wait for
// the disk.
void DebuggerSession::loadHelperFunctions() {
    std::vector<std::string> helpers;
    XuIniFile ini(XCoreConfig::getDirectory(XCONFIG_DIRECTORY) + "helpers.ini");
    std::vector<std::string> keys;
    ini.getKeyNames("Helper Functions", keys);
    for (const std::string& key : keys) {
        std::string value;
        ini.readString("Helper Functions", key, std::string(), value);
        if (!value.empty()) helpers.push_back(value);
    }
    std::lock_guard<std::mutex> lock(m_textMutex);
    m_helperFunctions = std::move(helpers);
}

// Returns a copy made under the lock, so the caller can go on using it while tearDownSession
// clears the list.
std::vector<std::string> DebuggerSession::helperFunctions() const {
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_helperFunctions;
}

std::string DebuggerSession::toolHardwareVersion() const {
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_toolHardwareVersion;
}

std::string DebuggerSession::toolFirmwareVersion() const {
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_toolFirmwareVersion;
}

// The link works on local copies, so the text mutex is free while the tool is asked and the
// version getters do not wait for it. The session mutex keeps two checks from overlapping. Without
// a link the text stored earlier is returned.
std::string DebuggerSession::checkToolFirmware() {
    XtTarget* target = getActiveTarget();
    if (Link* link = linkOf(target)) {
        std::lock_guard<std::recursive_mutex> lock(m_debugger.m_sessionMutex);
        std::string hardware, firmware;
        {
            std::lock_guard<std::mutex> texts(m_textMutex);
            hardware = m_toolHardwareVersion;
            firmware = m_toolFirmwareVersion;
        }
        link->checkFirmwareVersion(hardware, firmware);
        // This lock must end with the block: m_textMutex is not recursive, and
        // toolFirmwareVersion() below takes it again.
        std::lock_guard<std::mutex> texts(m_textMutex);
        m_toolHardwareVersion = hardware;
        m_toolFirmwareVersion = firmware;
    }
    return toolFirmwareVersion();
}

// Does more than check: it may save the project, add an output format to the linker options,
// choose the executable for the readers and set two flags on the link. A false result leaves
// earlier changes in place, and startSession then tears down.
bool DebuggerSession::validateSessionSetup() {
    Project* project = activeProject();
    if (!project) {
        post(XOutputBroker::NOTICE, "Unable to start debugger - there is no open project", 3);
        return false;
    }
    Configuration* configuration = project->getActiveConfiguration();
    if (!configuration) {
        post(XOutputBroker::NOTICE, "Unable to start debugger - cannot access current configuration", 3);
        return false;
    }
    XtTarget* target = getActiveTarget();
    if (!target) {
        post(XOutputBroker::NOTICE, "Unable to start debugger - cannot find current target", 3);
        return false;
    }
    if (!target->getCpu()) {
        post(XOutputBroker::NOTICE, "Unable to start debugger - cannot find current target CPU", 3);
        return false;
    }
    if (!getActiveDebugTool()) {
        post(XOutputBroker::NOTICE, "Unable to start debugger - cannot find current debug tool", 3);
        return false;
    }
    if (!m_debugger.setupBasicTypeSizes()) return false;
    if (!broadcastIsMainWindowAvailable()) {
        post(XOutputBroker::NOTICE, "Unable to start debugger - cannot access main window", 3);
        return false;
    }
    bool saveOnDebug = false, disableOptionBitWarning = false;
    {
        // The settings are copied out in a short scope so that the Core reference is returned
        // before the project is saved.
        Settings settings;
        saveOnDebug = settings.options->saveProjectOnDebug;
        disableOptionBitWarning = settings.options->disableOptionbitWarn;
    }
    // The save comes before the question about formats, so a format added below is only marked as
    // a modification and is not written to disk by this call.
    if (saveOnDebug) project->save(false);

    // Executable formats: one of them must carry debug information.
    std::string formats;
    configuration->getOption("Linker", "exeform", formats);
    bool debuggable = false;
    std::vector<std::string> names;
    XuString::tokenize(formats, names, ",");
    // Each name is taken by value because trim edits it. "Hex, ieee 695" splits into "Hex" and "
    // ieee 695"; after the trim the second matches, as case is ignored.
    for (std::string name : names) {
        XuString::trim(name, " ");
        if (XuString::equalsNoCase(name, "IEEE 695") || XuString::equalsNoCase(name, "OMF695")) debuggable = true;
    }
    if (!debuggable) {
        bool accepted = false;
        // While commands are running no question is asked, so a script does not stop at a prompt:
        // the start is refused with a posted message instead.
        if (!stateActive("commands running")) {
            int answer = XPROMPT_ANSWER_YES;
            CoreRef core;
            core->getPromptRouter()->askQuestion(
                "Debugging is not supported for any of the selected executable "
                "formats: '" +
                    formats + "'.\r\n\r\nWould you add support for " + "IEEE 695" + "?",
                XPROMPT_YES_NO, &answer, false);
            // Any answer but an explicit no counts as consent, including the initial value if the
            // prompt leaves it alone.
            if (answer != XPROMPT_ANSWER_NO) {
                // The comma is added only after existing text: an empty list becomes "OMF695", and
                // "Hex" becomes "Hex,OMF695".
                configuration->setOption("Linker", "exeform", formats + (formats.empty() ? "" : ",") + "OMF695");
                project->setModified(true);
                accepted = true;
            }
        }
        if (!accepted) {
            post(XOutputBroker::NOTICE,
                 "Debugging is not supported for any of the selected executable formats: '" + formats + "'.", 3);
            post("Debugger", "Exiting debugger.", 1);
            return false;
        }
    }

    // The executable whose debug information the session reads.
    Readers* readers = Readers::acquire();
    // A name the readers already hold wins; the project's settings are consulted only when there
    // is none.
    const bool named = !readers->getLoadFileName().empty();
    bool ok = true;
    if (!named) {
        std::string of, name;
        if (configuration->getOption("Linker", "of", of)) {
            // An output option of "out/demo" gives "out/demo.lod", which is then made absolute
            // from the project directory. If that fails, the relative name is kept.
            name = of + ".lod";
            XuPath::toSlashes(name);
            std::string absolute;
            if (XuPath::makeAbsolute(name, project->getDirectory(true), absolute)) name = absolute;
        } else if (XuString::equalsNoCase(project->getType(), "Executable")) {
            name = project->getDirectory(true) + project->getName();
        } else {
            // With neither an output option nor the type "Executable" no name can be derived. The
            // flag delays the return until the readers have been released.
            ok = false;
        }
        if (ok) readers->setExecutable(name);
    }
    Readers::release();
    if (!ok) return false;

    // The two flash settings target communication reads while it programs.
    const bool optionBitWarning = !disableOptionBitWarning && !stateActive("commands running");
    // Stays false if the configuration has no such option.
    bool pageErase = false;
    std::string erase;
    if (configuration->getOption("Debugger", "usepageerase", erase)) pageErase = XuString::toBool(erase);
    if (Link* link = linkOf(target)) {
        link->sessionOptionBitWarning = optionBitWarning;
        link->usePageErase = pageErase;
    }
    return true;
}

// Posts the run state text before the windows hear that a session has begun. notifySessionEnded
// sends the matching broadcast with false.
bool DebuggerSession::initUserInterface() {
    if (!broadcastIsMainWindowAvailable()) {
        post(XOutputBroker::NOTICE, "Unable to initialize user interface for debugging - cannot access main window", 3);
        return false;
    }
    m_debugger.postRunStateText();
    broadcastSessionChanged(true);
    return true;
}

// --- the session body ---

void DebuggerSession::openSession(int mode) {
    {
        // Each way out has to clear this flag: the normal end and the failed reset do it here, an
        // ended session does it through resetState.
        std::lock_guard<std::recursive_mutex> lock(m_debugger.m_stateMutex);
        m_debugger.openingSession = true;
    }
    // The session mutex was released before this call, so the project is looked up again and may
    // be gone; then the line is left out.
    if (Project* project = activeProject())
        post("Debugger",
             "Starting debug session [project:" + project->getName() +
                 ", configuration:" + project->getActiveConfigurationName() + "]...",
             1);
    bool download = false, resetTarget = false, breakpoints = false, loadInformation = false;
    if (mode == Debugger::kDownload) {
        download = resetTarget = breakpoints = true;
    } else {
        Settings settings;
        // One option drives two steps: when it is on, connecting both loads the debug information
        // and resets the target; when it is off, neither happens. Breakpoints have an option of
        // their own.
        loadInformation = resetTarget = settings.options->loadDebugInfoOnConnect;
        breakpoints = settings.options->activateBpsOnConnect;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_debugger.m_sessionMutex);
        // Local copies are handed over, so the text mutex is not held while the tool is described.
        std::string firmware = toolFirmwareVersion(), hardware = toolHardwareVersion(), text;
        m_debugger.describeDebugTool(firmware, hardware, text);
        if (!text.empty()) post("Debugger", text, 1);
    }
    // There is no return after the end: endSession clears sessionActive, and the steps guarded by
    // going() below then do nothing.
    if (!m_debugger.checkSiliconRevision()) {
        std::lock_guard<std::recursive_mutex> lock(m_debugger.m_sessionMutex);
        endSession();
    }
    // Captures by reference and reads the live flags at each call. It has to be asked after the
    // session mutex is taken, or an end from another thread could fall between the test and the
    // step.
    auto going = [&] { return m_debugger.sessionActive && !Debugger::tearingDown(); };
    bool resetFailed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_debugger.m_sessionMutex);
        if (download && going()) {
            Readers* readers = Readers::acquire();
            // The name is copied so that the reference on the readers is back before
            // loadExecutable runs.
            const std::string name = readers->getLoadFileName();
            Readers::release();
            if (!m_debugger.loadExecutable(name, 3, false)) {
                endSession();
            } else {
                IeeeAbsFile image(name);
                uint32_t sum = 0;
                // A checksum that cannot be computed only drops the message; the download still
                // counts as done.
                if (image.checksum(sum)) {
                    int mask = 0xFFFF;
                    if (XtTarget* target = getActiveTarget()) {
                        int value = 0;
                        if (target->getIntValue(XVAL_ADDRESS_MASK, value)) mask = value;
                    }
                    // The width follows the mask: 0xFFFF prints as "FFFF", so four digits, and a
                    // sum of 0x12AB3 is shown as 0x2AB3. The cast through uint32_t keeps a mask
                    // with its top bit set at eight digits where long has 64 bits.
                    const int digits = static_cast<int>(
                        XuString::format("%lX", static_cast<unsigned long>(static_cast<uint32_t>(mask))).size());
                    post("Debugger",
                         XuString::format("Checksum(NOT including pad bytes): 0x%0*X", digits,
                                          sum & static_cast<uint32_t>(mask)),
                         1);
                }
            }
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_debugger.m_sessionMutex);
        if (loadInformation && !download && going()) {
            Readers* readers = Readers::acquire();
            const bool loaded = readers->loadDebugInformation();
            Readers::release();
            // Missing debug information is reported but does not end the session, unlike a failed
            // download.
            if (!loaded) post("Debugger", "Unable to load debug information", 3);
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_debugger.m_sessionMutex);
        if (resetTarget && going()) {
            Link* link = linkOf(getActiveTarget());
            // The reset gets 2 after a download and 1 otherwise. The emulator is set up only after
            // a reset that succeeded; a missing link counts as a failed one.
            if (link && link->reset(mode == Debugger::kDownload ? 2 : 1)) {
                m_debugger.configureEmulator();
            } else {
                // The state mutex is taken inside the session mutex, the same order as in
                // resetState under endSession. Reversing it in one place could deadlock two
                // threads.
                std::lock_guard<std::recursive_mutex> flags(m_debugger.m_stateMutex);
                m_debugger.openingSession = false;
                resetFailed = true;
            }
        }
    }
    // Returning here, outside the block, has already released the session mutex. Breakpoints, the
    // run control notice and the status text are skipped, while sessionActive stays set.
    if (resetFailed) return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_debugger.m_sessionMutex);
        if (breakpoints && going()) m_debugger.refreshBreakpoints();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_debugger.m_sessionMutex);
        if (going()) {
            Readers* readers = Readers::acquire();
            const bool loaded = readers->isLoaded();
            Readers::release();
            // Run control is announced only when the readers have an executable loaded.
            if (loaded) m_debugger.notifyRunControl(true);
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_debugger.m_stateMutex);
        m_debugger.openingSession = false;
    }
    XDebugTool* tool = getActiveDebugTool();
    const bool simulator = tool && tool->isSimulator(false);
    if (broadcastIsIceSupported()) broadcastStatusText(simulator ? "Simulator" : "Connected to target", true);
    if (simulator) {
        // The object is made once and reused, but it is registered anew for each simulator
        // session, because tearDownSession unregisters it without destroying it.
        if (!m_uartListener) m_uartListener = std::make_unique<DebuggerUartListener>();
        velmora::target::addUartListener(m_uartListener.get());
    }
    if (mode == Debugger::kConnectOnly) m_debugger.showStopLocation(true, true);
}

// --- end and tear-down ---

void DebuggerSession::endSession() {
    std::lock_guard<std::recursive_mutex> lock(m_debugger.m_sessionMutex);
    // While this is set, going() is false and the configuration and command text broadcasts are
    // refused, so the windows cannot start new work through them during the end.
    Debugger::tearingDown() = true;
    // Stopping, disconnecting and the end notice need a live session and a main window. The
    // tear-down below runs in either case.
    if (m_debugger.sessionActive && broadcastIsMainWindowAvailable()) {
        XtTarget* target = getActiveTarget();
        Link* link = linkOf(target);
        if (link) {
            // The order matters: isTargetRunning() may have to ask the link, and stop() needs it
            // too, so both come before disconnect(). The step worker is stopped in between, so it
            // is not left stepping over a closed link.
            if (m_debugger.isTargetRunning()) link->stop();
            m_debugger.stopStepWorker();
            link->disconnect();
        }
        notifySessionEnded();
    }
    tearDownSession();
    m_debuggingGuard.reset();
    m_debugger.sessionActive = false;
    Debugger::tearingDown() = false;
}

// Called by endSession while sessionActive is still true, so listeners that ask isSessionActive()
// during these calls get true.
void DebuggerSession::notifySessionEnded() {
    broadcastSessionChanged(false);
    m_debugger.notifyRunControl(false);
}

// Shared by failed starts and endSession, both of which hold the session mutex. It therefore has
// to cope with a session that was only partly set up.
void DebuggerSession::tearDownSession() {
    m_debuggingGuard.reset();
    // Hooks run ahead of the clean-up, while the debug information and the session flags are still
    // there for them to read.
    runTearDownHooks();
    // When the application is closing, the breakpoints and the stop location display are left
    // alone.
    if (!broadcastIsShuttingDown()) {
        BreakpointManager* breakpoints = BreakpointManager::acquire();
        breakpoints->deactivateAll();
        BreakpointManager::release();
        m_debugger.showStopLocation(true, true);
    }
    if (m_uartListener && getActiveTarget()) velmora::target::removeUartListener(m_uartListener.get());
    m_debugger.setStopLocation(0xFFFFFFFFu, std::string(), std::string());
    freeDebugInformation();
    {
        Readers* readers = Readers::acquire();
        readers->clearLoadState();
        Readers::release();
    }
    velmora::target::unloadDisassembler();
    if (broadcastIsIceSupported()) broadcastStatusText(std::string(), true);
    // endSession has stopped the worker already if there was a link; this call covers the failed
    // starts and an end without a link or window. It precedes resetState so that the flags are
    // reset after the worker has been told to stop.
    m_debugger.stopStepWorker();
    resetState();
    std::lock_guard<std::mutex> lock(m_textMutex);
    m_helperFunctions.clear();
}

// Both accepted flags and the remembered executable time last for one session only; the next start
// begins without them.
void DebuggerSession::resetState() {
    std::lock_guard<std::recursive_mutex> lock(m_debugger.m_stateMutex);
    m_debugger.runState = Debugger::STOP;
    m_debugger.sessionStarting = false;
    m_debugger.sessionActive = false;
    m_debugger.breakpointsActivated = false;
    m_debugger.modifiedFilesAccepted = false;
    m_debugger.openingSession = false;
    m_debugger.showingStopLocation = false;
    m_debugger.staleExecutableAccepted = false;
    Debugger::tearingDown() = false;
    m_debugger.loading().forgetExecutableWriteTime();
}

// Hooks stay in the list after a run, so each one runs at every tear-down, failed starts included.
// An empty function is ignored, because calling it would throw.
void DebuggerSession::addTearDownHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(m_hookMutex);
    if (hook) m_tearDownHooks.push_back(std::move(hook));
}

void DebuggerSession::runTearDownHooks() {
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        // The hooks are called from a copy with the mutex free, so a hook may add another without
        // deadlock. One added during the run is first called at the next tear-down.
        hooks = m_tearDownHooks;
    }
    for (auto& hook : hooks) hook();
}
