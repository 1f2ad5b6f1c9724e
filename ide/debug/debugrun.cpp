// Run control: the run state that follows the application state "target
// running", Go, Halt, Run to Cursor, Reset, the program-counter write, the
// step requests with the worker thread that carries them out, and the
// display of the stop location after every stop: the members of
// DebuggerRunControl but the source steps (stepping.cpp).
//
// The debugger learns of every start and stop only through "target running"
// (held by the target's link while it runs or steps, and by the step worker
// around each step). The state listener runs on whichever thread changed
// the state and posts the stop to the user interface's thread, which shows
// the stop location.
#include <chrono>
#include <mutex>
#include <thread>

#include "debugcontext.h"
#include "debuggerparts.h"
#include "debuggerruncontrol.h"
#include "debuginfo.h"
#include "guilistener.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xoutputbroker.h"
#include "xstateregistry.h"
#include "xttarget.h"
#include "xttargetcomm.h"

using Link = velmora::target::XtTargetComm;

namespace {

Link* connectedLink() {
    XtTarget* target = getActiveTarget();
    return isTargetConnected(target) ? Link::of(target) : nullptr;
}

bool stateActive(const std::string& name) {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    const bool active = states->isStateActive(name);
    XuSingleton<XStateRegistry>::release();
    return active;
}

bool linkRunning(Link* link) {
    if (!link) return false;
    const int state = link->runState();
    return state == velmora::target::kRunning || state == velmora::target::kStepping;
}

// Clears a flag on every way out.
struct FlagScope {
    explicit FlagScope(std::atomic<bool>& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    std::atomic<bool>& m_flag;
};

}  // namespace

DebuggerRunControl::DebuggerRunControl(Debugger& debugger) : m_debugger(debugger) {}

DebuggerRunControl::~DebuggerRunControl() = default;

// --- run state ---

void DebuggerRunControl::onTargetRunningChanged(bool running) {
    if (running) {
        m_debugger.runState = Debugger::RUN;
        // The last stop's address is not where the target is any more: a
        // view brought up to date before the next stop is shown (the source
        // windows mark the program counter's line and bring its file
        // forward) must not take it for the stop, or the file of the stop
        // before a reset would come back over the file of main. The texts
        // stay: a step reads the line it started from.
        {
            std::lock_guard<std::mutex> lock(m_stopMutex);
            m_stopAddress = 0xFFFFFFFFu;
        }
        broadcastUpdateDebugViews(true);
        broadcastRefreshDebugWindows(true);
    } else {
        m_debugger.runState = Debugger::STOP;
        m_debugger.postToUi(Debugger::WM_DEBUG_TARGETSTOPPED, 0, 0);
    }
    postRunStateText();
}

std::string DebuggerRunControl::getRunStateText() const {
    return m_debugger.runState == Debugger::RUN ? "RUN" : "STOP";
}

void DebuggerRunControl::postRunStateText() {
    auto* text = new std::string(getRunStateText());
    if (!m_debugger.postToUi(Debugger::WM_DEBUG_RUNSTATE, 0, reinterpret_cast<std::intptr_t>(text))) delete text;
}

void DebuggerRunControl::notifyRunControl(bool on) { broadcastSetDebugMode(on); }

// --- go, run to cursor, reset, halt, set PC ---

bool DebuggerRunControl::go() {
    if (!m_debugger.sessionActive && !m_debugger.sessionStarting && !m_debugger.startSession(Debugger::kDownload))
        return false;
    XtTarget* target = getActiveTarget();
    if (!target) {
        CoreRef core;
        core->getOutputBroker()->postLine("Debugger", "Target Not Available", 3);
        return false;
    }
    if (!m_debugger.prepareRun()) return false;
    if (Link* link = Link::of(target)) link->go(false, 0xFFFFFFFFu);
    return true;
}

bool DebuggerRunControl::runToCursor(const std::string* addressText) {
    if (!m_debugger.sessionActive && !m_debugger.sessionStarting && !m_debugger.startSession(Debugger::kDownload))
        return false;
    Link* link = connectedLink();
    if (!link || linkRunning(link) || !m_debugger.prepareRun()) return false;
    uint32_t address = 0;
    if (addressText) {
        int space = -1;
        // A text naming a space the CPU does not have gives no address.
        if (!m_debugger.parseAddressText(*addressText, address, space)) return false;
    } else if (!getRunToCursorAddress(address)) {
        return false;
    }
    if (address == 0) {
        CoreRef core;
        core->getOutputBroker()->postLine("Debugger", "Warning:: Current line not valid - Run To Cursor aborted.", 3);
        return false;
    }
    return link->go(false, address);
}

bool DebuggerRunControl::reset() {
    const bool connected = connectedLink() != nullptr;
    if (connected) {
        if (!m_debugger.prepareRun()) return false;
        if (currentFamilyNumber() != 2 && m_debugger.isTargetRunning()) {
            halt();
            for (int i = 0; i < 20; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                if (!m_debugger.isTargetRunning()) break;
            }
        }
        Link* link = connectedLink();
        if (!link || !link->reset(0)) return false;
    } else if (!m_debugger.startSession(Debugger::kDownload)) {
        return false;
    }
    if (!m_debugger.resetToMain()) showStopLocation(true, true);
    if (connected) m_debugger.configureEmulator();
    return true;
}

bool DebuggerRunControl::halt() {
    Link* link = connectedLink();
    if (!link) return false;
    m_debugger.haltRequested = true;
    const bool stopped = link->stop();
    // A step that was between two of its runs when the halt came starts the
    // next one before it sees the flag: it is stopped again until it ends.
    for (int i = 0; i < 100 && isStepPending(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (linkRunning(link)) link->stop();
    }
    return stopped;
}

void DebuggerRunControl::setPC(const std::string& addressText) {
    Link* link = connectedLink();
    if (!link || !m_debugger.prepareRun()) return;
    uint32_t address = 0;
    int space = -1;
    if (!m_debugger.parseAddressText(addressText, address, space)) return;
    link->writeRegister("PC", address);
    showStopLocation(true, true);
}

// --- steps ---

DebuggerStepWorker::DebuggerStepWorker(DebuggerRunControl& runControl)
    : m_thread([&runControl] { runControl.runStepWorker(); }) {}

DebuggerStepWorker::~DebuggerStepWorker() {
    ending = true;
    event.set();
    if (m_thread.joinable()) {
        if (isWorkerThread()) m_thread.detach();
        else m_thread.join();
    }
}

bool DebuggerRunControl::requestStep(int kind) {
    if (!m_debugger.sessionStarting && !m_debugger.sessionActive && !m_debugger.startSession(Debugger::kDownload))
        return false;
    if (m_debugger.isTargetRunning() || m_debugger.sessionStarting || !m_debugger.prepareRun() || !connectedLink())
        return false;
    std::lock_guard<std::mutex> lock(m_stepMutex);
    if (!m_stepWorker) m_stepWorker = std::make_unique<DebuggerStepWorker>(*this);
    // A set event is a step requested or under way.
    if (m_stepWorker->event.isSet()) return false;
    m_debugger.haltRequested = false;
    m_stepKind = kind;
    m_stepWorker->event.set();
    return true;
}

bool DebuggerRunControl::isStepPending() const {
    std::lock_guard<std::mutex> lock(m_stepMutex);
    return m_stepWorker && m_stepWorker->event.isSet();
}

bool DebuggerRunControl::lastStepSucceeded() const { return m_lastStepResult; }

void DebuggerRunControl::runStepWorker() {
    DebuggerStepWorker* worker = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_stepMutex);
        worker = m_stepWorker.get();
    }
    // The worker object is made before its thread can take the lock, and it
    // joins the thread before it goes.
    while (!worker) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::mutex> lock(m_stepMutex);
        worker = m_stepWorker.get();
    }
    for (;;) {
        // The end flag is set before the event: a request to end that came
        // while a step ran (and whose event the step's own reset cleared)
        // is seen here.
        if (worker->ending) return;
        if (!worker->event.wait(-1)) return;
        if (worker->ending || Debugger::tearingDown()) return;
        bool result = true;
        {
            XStateGuard running("target running");
            switch (m_stepKind.load()) {
                case Debugger::kStepIntoInstruction: result = stepInto(true); break;
                case Debugger::kStepOverInstruction: result = stepOver(true); break;
                case Debugger::kStepInto: result = stepInto(false); break;
                case Debugger::kStepOver: result = stepOver(false); break;
                case Debugger::kStepOut: result = stepOut(); break;
                default: break;
            }
            m_lastStepResult = result;
            worker->event.reset();
        }
    }
}

void DebuggerRunControl::stopStepWorker() {
    // A step under way ends at its next look at the flag.
    if (isStepPending()) halt();
    std::unique_ptr<DebuggerStepWorker> worker;
    {
        std::lock_guard<std::mutex> lock(m_stepMutex);
        if (!m_stepWorker) return;
        m_stepKind = Debugger::kStepNothing;
        worker = std::move(m_stepWorker);
    }
    worker.reset();
}

// --- the stop location ---

uint32_t DebuggerRunControl::stopAddress() const {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    return m_stopAddress;
}

std::string DebuggerRunControl::stopPcText() const {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    return m_stopPcText;
}

std::string DebuggerRunControl::stopFramePointerText() const {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    return m_stopFramePointerText;
}

void DebuggerRunControl::setStopLocation(uint32_t address, const std::string& pcText,
                                         const std::string& framePointerText) {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_stopAddress = address;
    m_stopPcText = pcText;
    m_stopFramePointerText = framePointerText;
}

bool DebuggerRunControl::showStopLocation(bool refresh, bool post) {
    // The run state, not the link's: the stop is posted once "target
    // running" has ended, which the link leaves a moment before it writes
    // its own state, so its running state would hide the very stop.
    if (stateActive("commands running") && m_debugger.runState == Debugger::RUN) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_debugger.m_stateMutex);
        if (m_debugger.openingSession) return false;
    }
    if (!m_debugger.sessionActive) return false;
    FlagScope showing(m_debugger.showingStopLocation);
    if (!broadcastIsMainWindowAvailable()) return false;
    if (Debugger::tearingDown()) {
        broadcastUpdateDebugViews(post);
        return false;
    }
    if (!connectedLink()) return false;
    uint32_t address = stopAddress();
    if (refresh) {
        setStopLocation(0, std::string(), std::string());
        std::string pc;
        if (!m_debugger.readPC(pc)) return false;
        int space = -1;
        address = 0;
        m_debugger.parseAddress(pc, address, space);
        setStopLocation(address, pc, std::string());
        DebugContextRef context;
        if (context->isAutoFollow()) {
            std::string fp;
            if (!m_debugger.readFramePointer(fp)) return false;
            context->setContext(pc, fp);
            setStopLocation(address, pc, fp);
        }
    }
    broadcastRefreshDebugWindows(true);
    std::string path;
    uint32_t line = 0;
    int space = -1;
    uint32_t within = 0;
    const std::string pc = stopPcText();
    // The line query takes debug addresses: the code space's tag with the
    // address within it.
    const uint32_t debugAddress =
        m_debugger.parseAddressText(pc, within, space) ? (spaceBitsOfSpace(space) | within) : address;
    if (getSourceLineOfAddress(debugAddress, path, line)) broadcastShowSourceFile(path, post);
    else if (m_debugger.sessionActive) broadcastShowDisassemblyAt(address, post);
    broadcastUpdateDebugViews(post);
    return true;
}
