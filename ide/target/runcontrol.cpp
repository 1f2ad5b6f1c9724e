// Run control: reset, stop, go (to a temporary breakpoint when asked),
// stepping by instructions and over an address range, the run state that
// keeps the IDE's "target running" state, and the target-status query.
//
// A run or a step is started here and finished by the event thread, which
// reads the program counter, sets the run state to stopped and signals the
// stop event. The requests wait for that event outside the link mutex; a
// wait fails once the session is gone, since the event thread signals the
// stop event when it ends.
#include "controlblock.h"
#include "coreref.h"
#include "scopedtoken.h"
#include "targetmessages.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xttargetcomm.h"

namespace velmora::target {

namespace {

// One mutex for all XtTargetComm objects, created on first use. It is separate from the link
// mutex, so the run state can be settled without waiting for a driver call.
std::mutex& runningGuardLock() {
    static std::mutex m;
    return m;
}

XDebugTool* currentTool() {
    CoreRef core;
    return core->getDebugToolRegistry()->getCurrentTool();
}

// The tool's communication type takes precedence over its own kind; -1 means that no tool is
// selected.
int toolKind() {
    XDebugTool* tool = currentTool();
    int kind = -1;
    if (tool && !tool->getIntValue(XTOOLVAL_COMM_TYPE, kind)) kind = tool->getKind();
    return kind;
}

}  // namespace

// The guard exists exactly while the state is running or stepping. Going from one of these to the
// other keeps the guard, so the "target running" state isn't dropped in between.
void XtTargetComm::setRunState(int state) {
    std::lock_guard<std::mutex> lock(runningGuardLock());
    if (state == kRunning || state == kStepping) {
        if (!m_runningGuard) m_runningGuard = std::make_unique<XStateGuard>("target running");
    } else {
        m_runningGuard.reset();
    }
    m_runState = state;
}

// Used by the requests after their wait. Check and change happen under one lock, so a disconnect
// can't slip in between and be overwritten with stopped.
void XtTargetComm::settleStopped() {
    // A session that ended meanwhile stays disconnected.
    std::lock_guard<std::mutex> lock(runningGuardLock());
    if (m_runState == kDisconnected) return;
    m_runningGuard.reset();
    m_runState = kStopped;
}

// The two flags choose the action of the one run command: reset sends 1, 1, stop sends 0, 1 and go
// sends 0, 0.
bool XtTargetComm::sendRun(uint32_t resetFlag, uint32_t stopFlag) {
    ObControlBlock block = controlBlock(OB_CTL_RUN);
    block.value1 = resetFlag;
    block.value2 = stopFlag;
    return m_api.control(block);
}

// Without an event thread nobody would signal the event, so the wait is skipped and only a stop
// already reported counts. m_stopReported tells a real stop from a wake-up because the session
// ended.
bool XtTargetComm::waitForStop() {
    if (!m_eventThreadRunning) return m_stopEvent.isSet() && m_stopReported;
    m_stopEvent.wait(-1);
    return m_stopReported;
}

// Must come before the command that starts the program: a stop arriving right after that command
// would otherwise be erased and the wait would not end.
void XtTargetComm::markStopRequest() {
    m_stopEvent.reset();
    m_stopReported = false;
    m_registersStale = true;
}

// Mode 1 initialises the target again first, except on family 4. If that fails, no reset command
// is sent and the run state stays as it was.
bool XtTargetComm::reset(int mode) {
    XuMutexLock lock(&m_mutex);
    m_registersStale = true;
    if (currentFamily() != 4 && mode == 1) {
        const bool ok = initializeAfterOpen(false);
        postTargetMessage(ok ? "Successfully initialized target." : "Failure re-initializing target.", 1);
        if (!ok) return false;
    }
    bool result = sendRun(1, 1);
    int clockType = -1, oscillator = 0;
    bool changeOnReset = false, hintUpper = true;
    XDebugTool* tool = currentTool();
    // Each test fills the variable that the next one checks, so the order matters. The clock is
    // set to the oscillator frequency here; go switches it to the configured frequency once the
    // program runs.
    if (mode == 1 && m_target && m_target->getIntValue(XVAL_CLOCK_TYPE, clockType) && clockType == 1 &&
        m_target->getBoolValue(XVAL_PLL_CHANGE_FREQ_ON_RESET, changeOnReset) && changeOnReset &&
        m_target->getIntValue(XVAL_PLL_OSC_FREQUENCY, oscillator) && oscillator != 0 && tool &&
        tool->getBoolValue(XTOOLVAL_USE_ALT_FREQ, hintUpper))
        result = setDebugClock(oscillator, !hintUpper);
    setRunState(kStopped);
    return result;
}

bool XtTargetComm::stop() {
    int32_t status = 0;
    // The question is asked before stop takes the link mutex, so stop doesn't hold up the driver
    // while the user decides.
    if (currentFamily() == 0 && getTargetStatus(status) && status == 4) {
        int answer = XPROMPT_ANSWER_YES;
        promptTarget(
            "The CPU is in Halt Mode! Stopping execution will bring the CPU out of Halt Mode.\n\nDo you "
            "want to Proceed?",
            XPROMPT_YES_NO, answer);
        // Declining counts as success: nothing is sent and the program stays in Halt Mode.
        if (answer != XPROMPT_ANSWER_YES) return true;
    }
    XuMutexLock lock(&m_mutex);
    if (!sendRun(0, 1)) return false;
    setRunState(kStopped);
    clearAllBreakpoints(true);
    // Set before the event is signalled, because a request woken in waitForStop reads it at once
    // and would report failure if it were still false.
    m_stopReported = true;
    m_stopEvent.set();
    return true;
}

// An address of 0xFFFFFFFF means no temporary breakpoint. When waiting, the result tells whether a
// stop was reported; otherwise it tells whether the start went through.
bool XtTargetComm::go(bool waitForStop, uint32_t temporaryAddress) {
    if (m_runState == kRunning || m_runState == kStepping) return false;
    bool result = true;
    {
        XuMutexLock lock(&m_mutex);
        if (temporaryAddress != 0xFFFFFFFFu) {
            const int slot = findBreakpoint(temporaryAddress);
            // A breakpoint already at this address is reused with a remaining count of 1, so no
            // second one is set there.
            if (slot >= 0) m_breakpoints[static_cast<size_t>(slot)].remaining = 1;
            else setBreakpoint(temporaryAddress, 1, true);
        }
        // Kept so that a refused run command can put the state back; the running state is set
        // before the command because the event thread may report a stop very soon after it.
        const int previous = m_runState;
        markStopRequest();
        setRunState(kRunning);
        if (!sendRun(0, 0)) {
            setRunState(previous);
            return false;
        }
        int clockType = -1, frequency = 0;
        bool changeOnReset = false, hintUpper = true;
        XDebugTool* tool = currentTool();
        if (m_target && m_target->getIntValue(XVAL_CLOCK_TYPE, clockType) && clockType == 1 &&
            m_target->getBoolValue(XVAL_PLL_CHANGE_FREQ_ON_RESET, changeOnReset) && changeOnReset && tool &&
            tool->getBoolValue(XTOOLVAL_USE_ALT_FREQ, hintUpper) && m_target->getIntValue(XVAL_FREQUENCY, frequency))
            result = setDebugClock(frequency, !hintUpper);
    }
    if (!waitForStop) return result;
    // The parameter hides the method of the same name, hence this->. The link mutex was released
    // at the end of the block above, so other calls can use the driver during the wait.
    const bool stopped = this->waitForStop();
    settleStopped();
    return stopped;
}

// One driver step and one wait per instruction, with the mutex held only while sending. The first
// failure ends the loop; a count of 0 succeeds without a step.
bool XtTargetComm::stepInstructions(unsigned count) {
    if (m_runState == kRunning || m_runState == kStepping) return false;
    setRunState(kStepping);
    bool result = true;
    for (unsigned i = 0; i < count; ++i) {
        bool sent;
        {
            XuMutexLock lock(&m_mutex);
            markStopRequest();
            ObEventSpec spec{};
            spec.kind = OB_KIND_STEP;
            sent = m_api.setEvent(spec);
        }
        if (!sent || !waitForStop()) {
            result = false;
            break;
        }
    }
    settleStopped();
    return result;
}

bool XtTargetComm::stepRange(uint32_t from, uint32_t to) {
    if (m_runState == kRunning || m_runState == kStepping) return false;
    setRunState(kStepping);
    ObEventSpec spec{};
    spec.kind = OB_KIND_STEP_RANGE;
    spec.rangeEnd = to;
    bool accepted;
    int error;
    {
        XuMutexLock lock(&m_mutex);
        markStopRequest();
        accepted = m_api.setEvent(spec);
        // Read under the same lock as the call, since another thread's driver call could replace
        // the code.
        error = m_api.lastError();
    }
    bool result;
    if (accepted) {
        result = waitForStop();
    } else if (error != OB_NOT_SUPPORTED) {
        result = false;
    } else {
        // The driver has no range step: single steps until the program
        // counter leaves the range.
        spec.kind = OB_KIND_STEP;
        // At least one step is made before the program counter is compared. The event thread
        // stores the counter before it signals the stop, so the comparison sees the new position;
        // a failed step ends the loop first.
        do {
            bool sent;
            {
                XuMutexLock lock(&m_mutex);
                markStopRequest();
                sent = m_api.setEvent(spec);
            }
            result = sent && waitForStop();
        } while (result && from < m_programCounter && m_programCounter < to);
    }
    settleStopped();
    return result;
}

// The driver writes through the token into a local, so the caller's status changes only on
// success.
bool XtTargetComm::getTargetStatus(int32_t& status) {
    XuMutexLock lock(&m_mutex);
    int32_t value = 0;
    ScopedToken token(&value);
    if (!m_api.control(controlBlock(OB_CTL_TARGET_STATUS, {token}))) return false;
    status = value;
    return true;
}

bool XtTargetComm::isSimulatorSession() { return toolKind() == 3; }

bool XtTargetComm::isOtpProgrammerSession() {
    XDebugTool* tool = currentTool();
    return tool && tool->isOtpProgrammer();
}

bool XtTargetComm::isFlashIspSession() {
    XDebugTool* tool = currentTool();
    return tool && tool->isFlashIsp();
}

}  // namespace velmora::target
