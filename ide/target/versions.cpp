// Small members: the version word of the session, the simulator's cycle
// counter, the clock of the on-chip debug interface and the emulator's
// trace buffer.
#include <algorithm>

#include "controlblock.h"
#include "scopedtoken.h"
#include "xttargetcomm.h"
#include "xustring.h"

namespace velmora::target {

bool XtTargetComm::getVersionText(std::string& high, std::string& low) {
    // Without a handle both strings stay as they were. A targetId of 0x00530001 splits into "0053"
    // and "0001".
    const ObHandle* h = m_api.handle();
    if (h == nullptr) return false;
    high = XuString::format("%04X", h->targetId >> 16);
    low = XuString::format("%04X", h->targetId & 0xFFFF);
    return true;
}

bool XtTargetComm::getClockCycles(uint32_t& count) {
    // Cleared before the driver call, which runs without the link mutex.
    count = 0;
    return m_api.getClockCycles(&count);
}

bool XtTargetComm::setClockCycles(uint32_t count) { return m_api.setClockCycles(count); }

// Answers from the last frequency the driver accepted, without asking it.
bool XtTargetComm::getDebugClock(int& frequency) const {
    frequency = m_debugClock;
    return true;
}

bool XtTargetComm::setDebugClock(int frequency, bool flag) {
    XuMutexLock lock(&m_mutex);
    if (!m_api.control(controlBlock(OB_CTL_DEBUG_CLOCK, {static_cast<uint32_t>(frequency), flag ? 1u : 0u})))
        return false;
    // Stored only after the driver accepts, so a refusal keeps the earlier value.
    m_debugClock = frequency;
    return true;
}

bool XtTargetComm::enableTrace(bool on) {
    XuMutexLock lock(&m_mutex);
    // The first word picks the trace action: 0 and 1 clear, 2 and 3 switch, 4 and 5 set an option.
    if (!m_api.control(controlBlock(OB_CTL_TRACE_CONTROL, {on ? 2u : 3u}))) return false;
    m_traceEnabled = on;
    return true;
}

bool XtTargetComm::setTraceOption(bool on, int value) {
    return controlLocked(controlBlock(OB_CTL_TRACE_CONTROL, {on ? 4u : 5u, static_cast<uint32_t>(value)}));
}

bool XtTargetComm::clearTrace(bool reset) {
    XuMutexLock lock(&m_mutex);
    if (!m_api.control(controlBlock(OB_CTL_TRACE_CONTROL, {reset ? 1u : 0u}))) return false;
    // Only the reset form turns the flag off; a plain clear leaves it.
    if (reset) m_traceEnabled = false;
    return true;
}

bool XtTargetComm::readTraceFrames(void* buffer, uint32_t first, uint32_t count, uint32_t* delivered) {
    XuMutexLock lock(&m_mutex);
    uint32_t captured = 0;
    // The tokens stand for the two pointers in the block and must outlive the control call.
    ScopedToken bufferToken(buffer);
    ScopedToken countToken(&captured);
    const bool ok = m_api.control(controlBlock(OB_CTL_READ_TRACE, {first, count, bufferToken, countToken}));
    // With count 10, a captured total of 4 delivers 4 and one of 500 delivers 10.
    if (delivered) *delivered = ok ? std::min(count, captured) : 0;
    return ok;
}

bool XtTargetComm::getTraceFrameCount(bool* enabled, uint32_t* count) {
    XuMutexLock lock(&m_mutex);
    uint32_t captured = 0;
    ScopedToken countToken(&captured);
    // Asks for zero frames with no buffer, so only the total comes back; on failure neither output
    // is written.
    if (!m_api.control(controlBlock(OB_CTL_READ_TRACE, {0, 0, 0, countToken}))) return false;
    if (count) *count = captured;
    if (enabled) *enabled = m_traceEnabled;
    return true;
}

}  // namespace velmora::target
