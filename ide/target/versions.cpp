// Small members: the version word of the session, the simulator's cycle
// counter, the clock of the on-chip debug interface and the emulator's
// trace buffer.
#include <algorithm>

#include "scopedtoken.h"
#include "xttargetcomm.h"
#include "xustring.h"

namespace velmora::target {

namespace {

ObControlBlock controlBlock(uint32_t code, uint32_t p0 = 0, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0) {
    ObControlBlock block{};
    block.code = code;
    block.params[0] = p0;
    block.params[1] = p1;
    block.params[2] = p2;
    block.params[3] = p3;
    return block;
}

}  // namespace

bool XtTargetComm::getVersionText(std::string& high, std::string& low) {
    const ObHandle* h = m_api.handle();
    if (h == nullptr) return false;
    high = XuString::format("%04X", h->targetId >> 16);
    low = XuString::format("%04X", h->targetId & 0xFFFF);
    return true;
}

bool XtTargetComm::getClockCycles(uint32_t& count) {
    count = 0;
    return m_api.getClockCycles(&count);
}

bool XtTargetComm::setClockCycles(uint32_t count) { return m_api.setClockCycles(count); }

bool XtTargetComm::getDebugClock(int& frequency) const {
    frequency = m_debugClock;
    return true;
}

bool XtTargetComm::setDebugClock(int frequency, bool flag) {
    XuMutexLock lock(&m_mutex);
    if (!m_api.control(controlBlock(OB_CTL_DEBUG_CLOCK, static_cast<uint32_t>(frequency), flag ? 1 : 0)))
        return false;
    m_debugClock = frequency;
    return true;
}

bool XtTargetComm::enableTrace(bool on) {
    XuMutexLock lock(&m_mutex);
    if (!m_api.control(controlBlock(OB_CTL_TRACE_CONTROL, on ? 2 : 3))) return false;
    m_traceEnabled = on;
    return true;
}

bool XtTargetComm::setTraceOption(bool on, int value) {
    XuMutexLock lock(&m_mutex);
    return m_api.control(controlBlock(OB_CTL_TRACE_CONTROL, on ? 4 : 5, static_cast<uint32_t>(value)));
}

bool XtTargetComm::clearTrace(bool reset) {
    XuMutexLock lock(&m_mutex);
    if (!m_api.control(controlBlock(OB_CTL_TRACE_CONTROL, reset ? 1 : 0))) return false;
    if (reset) m_traceEnabled = false;
    return true;
}

bool XtTargetComm::readTraceFrames(void* buffer, uint32_t first, uint32_t count, uint32_t* delivered) {
    XuMutexLock lock(&m_mutex);
    uint32_t captured = 0;
    ScopedToken bufferToken(buffer);
    ScopedToken countToken(&captured);
    const bool ok = m_api.control(controlBlock(OB_CTL_READ_TRACE, first, count, bufferToken, countToken));
    if (delivered) *delivered = ok ? std::min(count, captured) : 0;
    return ok;
}

bool XtTargetComm::getTraceFrameCount(bool* enabled, uint32_t* count) {
    XuMutexLock lock(&m_mutex);
    uint32_t captured = 0;
    ScopedToken countToken(&captured);
    if (!m_api.control(controlBlock(OB_CTL_READ_TRACE, 0, 0, 0, countToken))) return false;
    if (count) *count = captured;
    if (enabled) *enabled = m_traceEnabled;
    return true;
}

}  // namespace velmora::target
