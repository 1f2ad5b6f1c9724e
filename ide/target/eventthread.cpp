// The target-event thread: one per connected link, waiting in the driver
// for its target events and turning them into the link's state. A break
// becomes "stopped" with the program counter read and the stop event
// signalled (after the breakpoint's pass count is counted down); notices
// reach the user; the status of a long operation goes to the OTP handshake.
// The thread waits in the driver a time-out at a time (a wait that ends
// with nothing answers an event code it passes over), and ends when the
// driver's wait fails or the connection closes, and whenever it ends it
// releases every wait on it: the stop event is signalled and a long
// operation's handshake is given up.
#include <cstring>

#include "coreref.h"
#include "targetmessages.h"
#include "tokens.h"
#include "xpromptrouter.h"
#include "xttargetcomm.h"

namespace velmora::target {

namespace {

// The longest wait in the driver for one event (the least a driver takes).
constexpr unsigned kEventWaitMs = 100;

// The driver's event data: its second word addresses the event's text or
// status record.
template <class T>
const T* eventPayload(const ObEventRecord& record) {
    const auto* data = velmora::platform::tokenTarget<const uint8_t>(record.data);
    if (data == nullptr) return nullptr;
    uint32_t token = 0;
    std::memcpy(&token, data + 4, 4);
    return velmora::platform::tokenTarget<const T>(token);
}

}  // namespace

bool XtTargetComm::startEventThread() {
    m_eventThreadEnded.reset();
    m_eventThreadRunning = true;
    m_eventThread = std::thread([this] {
        try {
            eventLoop();
        } catch (...) {
        }
        m_eventThreadRunning = false;
        m_otpStatus->abandon();
        m_stopEvent.set();
        m_eventThreadEnded.set();
    });
    return true;
}

void XtTargetComm::eventLoop() {
    uint32_t programCounter = 0;
    for (;;) {
        ObEventRecord record{};
        // A wait that ends with nothing answers a code of no event (passed
        // over below); a failed wait (a closed session, a refused handle, a
        // broken driver) ends the thread.
        if (!m_api.getEvent(record, kEventWaitMs, true)) return;
        const int family = currentFamily();
        switch (record.code) {
            case OB_EVENT_MESSAGE:
                if (const char* text = eventPayload<char>(record)) postTargetMessage(text, 1);
                break;
            case OB_EVENT_BREAK:
            case OB_EVENT_BREAK_260:
            case OB_EVENT_BREAK_MATCH:
            case OB_EVENT_PC_OUT_OF_RANGE: handleBreak(record.code, programCounter); break;
            case OB_EVENT_HALT:
                // The core is held only for the message: nothing of this thread
                // holds it while it waits in the driver or after it ends.
                if (family == 2)
                    CoreRef()->getPromptRouter()->showMessage(
                        "Target processor is in STOP or HALT mode!\n\nPlease provide interrupt/wakeup source to "
                        "recover\nthe processor or press reset button to reset the emulator.",
                        XPROMPT_WARNING);
                else postTargetMessage("Target is in HALT/SLEEP mode!", 1);
                break;
            case OB_EVENT_RESET:
                postTargetMessage(
                    "Target reset detected. Debugger may be out of synchronization with the target.\nTo "
                    "resynchronize, please stop and restart the debug session",
                    1);
                break;
            case OB_EVENT_POWER_LOST:
                postTargetMessage("Target power loss detected.  Please restart the debugging session.", 1);
                break;
            case OB_EVENT_CLOSED: postTargetMessage("Target connection closed", 1); return;
            case OB_EVENT_STATUS: m_otpStatus->onDriverStatus(eventPayload<ObDriverStatus>(record)); break;
            default: break;
        }
    }
}

void XtTargetComm::handleBreak(int code, uint32_t& programCounter) {
    XuMutexLock lock(&m_mutex);
    uint32_t pc = 0;
    if (readRegister("PC", pc)) programCounter = pc;
    const int family = currentFamily();
    if (m_runState == kRunning) {
        if (code == OB_EVENT_BREAK) {
            const int slot = findBreakpoint(programCounter);
            if (slot < 0) {
                if (family == 1) {
                    // Not one of ours: the target goes on. A resume the
                    // driver refuses is reported as the stop it is.
                    setRunState(kStopped);
                    if (go(false)) return;
                }
            } else {
                BreakpointSlot& s = m_breakpoints[static_cast<size_t>(slot)];
                if (--s.remaining > 0) {
                    setRunState(kStopped);
                    if (go(false)) return;
                }
                s.remaining = s.passCount;
            }
        } else if (code == OB_EVENT_BREAK_MATCH || code == OB_EVENT_PC_OUT_OF_RANGE) {
            setRunState(kStopped);
            if (family == 2)
                postTargetMessage(code == OB_EVENT_BREAK_MATCH
                                      ? "The device breaks on Event Match."
                                      : "The device breaks because the program counter is out of range.",
                                  1);
        }
        clearAllBreakpoints(true);
    }
    m_programCounter = programCounter;
    settleStopped();
    m_stopReported = true;
    m_stopEvent.set();
}

}  // namespace velmora::target
