// Run control: the run state that follows the application state "target
// running", Go, Halt, Run to Cursor, Reset, the program-counter write, the
// step requests with the worker thread that carries them out, and the
// display of the stop location after every stop.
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

// --- run state ---

void Debugger::onTargetRunningChanged(bool running) {
    if (running) {
        runState = RUN;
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
        runState = STOP;
        postToUi(WM_DEBUG_TARGETSTOPPED, 0, 0);
    }
    postRunStateText();
}

std::string Debugger::getRunStateText() const { return runState == RUN ? "RUN" : "STOP"; }

void Debugger::postRunStateText() {
    auto* text = new std::string(getRunStateText());
    if (!postToUi(WM_DEBUG_RUNSTATE, 0, reinterpret_cast<std::intptr_t>(text))) delete text;
}

void Debugger::notifyRunControl(bool on) { broadcastSetDebugMode(on); }

// --- go, run to cursor, reset, halt, set PC ---

bool Debugger::go() {
    if (!sessionActive && !sessionStarting && !startSession(kDownload)) return false;
    XtTarget* target = getActiveTarget();
    if (!target) {
        CoreRef core;
        core->getOutputBroker()->postLine("Debugger", "Target Not Available", 3);
        return false;
    }
    if (!prepareRun()) return false;
    if (Link* link = Link::of(target)) link->go(false, 0xFFFFFFFFu);
    return true;
}

bool Debugger::runToCursor(const std::string* addressText) {
    if (!sessionActive && !sessionStarting && !startSession(kDownload)) return false;
    Link* link = connectedLink();
    if (!link || linkRunning(link) || !prepareRun()) return false;
    uint32_t address = 0;
    if (addressText) {
        int space = -1;
        // A text naming a space the CPU does not have gives no address.
        if (!parseAddressText(*addressText, address, space)) return false;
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

bool Debugger::reset() {
    const bool connected = connectedLink() != nullptr;
    if (connected) {
        if (!prepareRun()) return false;
        if (currentFamilyNumber() != 2 && isTargetRunning()) {
            halt();
            for (int i = 0; i < 20; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                if (!isTargetRunning()) break;
            }
        }
        Link* link = connectedLink();
        if (!link || !link->reset(0)) return false;
    } else if (!startSession(kDownload)) {
        return false;
    }
    if (!resetToMain()) showStopLocation(true, true);
    if (connected) configureEmulator();
    return true;
}

bool Debugger::halt() {
    Link* link = connectedLink();
    if (!link) return false;
    haltRequested = true;
    const bool stopped = link->stop();
    // A step that was between two of its runs when the halt came starts the
    // next one before it sees the flag: it is stopped again until it ends.
    for (int i = 0; i < 100 && isStepPending(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (linkRunning(link)) link->stop();
    }
    return stopped;
}

void Debugger::setPC(const std::string& addressText) {
    Link* link = connectedLink();
    if (!link || !prepareRun()) return;
    uint32_t address = 0;
    int space = -1;
    if (!parseAddressText(addressText, address, space)) return;
    link->writeRegister("PC", address);
    showStopLocation(true, true);
}

// --- steps ---

DebuggerStepWorker::DebuggerStepWorker(Debugger& debugger)
    : m_thread([&debugger] { debugger.runStepWorker(); }) {}

DebuggerStepWorker::~DebuggerStepWorker() {
    ending = true;
    event.set();
    if (m_thread.joinable()) {
        if (isWorkerThread())
            m_thread.detach();
        else
            m_thread.join();
    }
}

bool Debugger::requestStep(int kind) {
    if (!sessionStarting && !sessionActive && !startSession(kDownload)) return false;
    if (isTargetRunning() || sessionStarting || !prepareRun() || !connectedLink()) return false;
    std::lock_guard<std::mutex> lock(m_stepMutex);
    if (!m_stepWorker) m_stepWorker = std::make_unique<DebuggerStepWorker>(*this);
    // A set event is a step requested or under way.
    if (m_stepWorker->event.isSet()) return false;
    haltRequested = false;
    m_stepKind = kind;
    m_stepWorker->event.set();
    return true;
}

bool Debugger::isStepPending() const {
    std::lock_guard<std::mutex> lock(m_stepMutex);
    return m_stepWorker && m_stepWorker->event.isSet();
}

bool Debugger::lastStepSucceeded() const { return m_lastStepResult; }

void Debugger::runStepWorker() {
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
        if (worker->ending || tearingDown()) return;
        bool result = true;
        {
            XStateGuard running("target running");
            switch (m_stepKind.load()) {
                case kStepIntoInstruction:
                    result = stepInto(true);
                    break;
                case kStepOverInstruction:
                    result = stepOver(true);
                    break;
                case kStepInto:
                    result = stepInto(false);
                    break;
                case kStepOver:
                    result = stepOver(false);
                    break;
                case kStepOut:
                    result = stepOut();
                    break;
                default:
                    break;
            }
            m_lastStepResult = result;
            worker->event.reset();
        }
    }
}

void Debugger::stopStepWorker() {
    // A step under way ends at its next look at the flag.
    if (isStepPending()) halt();
    std::unique_ptr<DebuggerStepWorker> worker;
    {
        std::lock_guard<std::mutex> lock(m_stepMutex);
        if (!m_stepWorker) return;
        m_stepKind = kStepNothing;
        worker = std::move(m_stepWorker);
    }
    worker.reset();
}

// --- the stop location ---

bool Debugger::showStopLocation(bool refresh, bool post) {
    // The run state, not the link's: the stop is posted once "target
    // running" has ended, which the link leaves a moment before it writes
    // its own state, so its running state would hide the very stop.
    if (stateActive("commands running") && runState == RUN) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        if (openingSession) return false;
    }
    if (!sessionActive) return false;
    FlagScope showing(showingStopLocation);
    if (!broadcastIsMainWindowAvailable()) return false;
    if (tearingDown()) {
        broadcastUpdateDebugViews(post);
        return false;
    }
    if (!connectedLink()) return false;
    uint32_t address = stopAddress();
    if (refresh) {
        setStopLocation(0, std::string(), std::string());
        std::string pc;
        if (!readPC(pc)) return false;
        int space = -1;
        address = 0;
        parseAddress(pc, address, space);
        setStopLocation(address, pc, std::string());
        DebugContextRef context;
        if (context->isAutoFollow()) {
            std::string fp;
            if (!readFramePointer(fp)) return false;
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
        parseAddressText(pc, within, space) ? (spaceBitsOfSpace(space) | within) : address;
    if (getSourceLineOfAddress(debugAddress, path, line))
        broadcastShowSourceFile(path, post);
    else if (sessionActive)
        broadcastShowDisassemblyAt(address, post);
    broadcastUpdateDebugViews(post);
    return true;
}
