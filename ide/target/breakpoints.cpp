// Hardware breakpoints in a fixed table of driver event slots, slot 0
// reserved for the temporary breakpoint of run-to requests, and the
// emulator's trigger events.
#include <cstring>

#include "scopedtoken.h"
#include "xttargetcomm.h"

namespace velmora::target {

// Condition kind -1 selects a plain address breakpoint in setComplexBreakpoint, so no condition
// data is needed.
bool XtTargetComm::setBreakpoint(const TargetAddress& at, int passCount, bool temporary) {
    return setComplexBreakpoint(at, passCount, temporary, -1, nullptr);
}

bool XtTargetComm::setBreakpoint(uint32_t address, int passCount, bool temporary) {
    return setBreakpoint(TargetAddress::plain(address), passCount, temporary);
}

bool XtTargetComm::setComplexBreakpoint(uint32_t address, int passCount, bool temporary, int conditionKind,
                                        const void* conditionData) {
    return setComplexBreakpoint(TargetAddress::plain(address), passCount, temporary, conditionKind, conditionData);
}

bool XtTargetComm::clearBreakpoint(uint32_t address) { return clearBreakpoint(TargetAddress::plain(address)); }

// Fails when the slot table is empty, when an ordinary request finds no free slot, or when the
// driver refuses the event. m_mutex has to be recursive, because clearBreakpoint locks it again
// while it is held here.
bool XtTargetComm::setComplexBreakpoint(const TargetAddress& at, int passCount, bool temporary, int conditionKind,
                                        const void* conditionData) {
    if (m_breakpoints.empty()) return false;
    XuMutexLock lock(&m_mutex);
    const uint32_t address = at.driverAddress();
    clearBreakpoint(address);
    size_t slot = 0;
    if (temporary) {
        if (m_breakpoints[0].active && m_api.clearEvent(m_breakpoints[0].eventId)) m_breakpoints[0].active = false;
    } else {
        // The table size stands for "no free slot". With five slots and slots 1 and 2 taken, the
        // search stops at 3; with 1 to 4 taken, slot stays 5 and the call fails.
        slot = m_breakpoints.size();
        for (size_t i = static_cast<size_t>(m_firstOrdinarySlot); i < m_breakpoints.size(); ++i)
            if (!m_breakpoints[i].active) {
                slot = i;
                break;
            }
        if (slot == m_breakpoints.size()) return false;
    }
    BreakpointSlot& s = m_breakpoints[slot];
    ObEventSpec spec{};
    spec.kind = OB_KIND_BREAKPOINT;
    spec.eventNumber = static_cast<uint32_t>(s.eventId);
    spec.address = address;
    // The condition data stays with the caller for the call; the driver
    // gets its token.
    std::unique_ptr<ScopedToken> data;
    if (conditionKind < 0) {
        spec.subKind = OB_BP_ADDRESS;
    } else {
        // Kinds 0 and 1 pass through and higher ones are sent as 2, so kind 7 reaches the driver
        // as 2.
        spec.bpParameter = conditionKind == 0 ? 0u : conditionKind == 1 ? 1u : 2u;
        spec.subKind = 0;
        data = std::make_unique<ScopedToken>(conditionData);
        spec.complexParameter = *data;
    }
    // The slot is filled in only after the driver has accepted the event, so a refused request
    // does not take up a free slot.
    if (!m_api.setEvent(spec)) return false;
    s.active = true;
    s.address = address;
    s.passCount = s.remaining = passCount;
    return true;
}

// False means that nothing was cleared: no table, no active slot at the address, or a refusal by
// the driver. After a refusal the slot stays active, so the call can be repeated.
bool XtTargetComm::clearBreakpoint(const TargetAddress& at) {
    if (m_breakpoints.empty()) return false;
    XuMutexLock lock(&m_mutex);
    const uint32_t address = at.driverAddress();
    for (BreakpointSlot& s : m_breakpoints) {
        if (!s.active || s.address != address) continue;
        if (!m_api.clearEvent(s.eventId)) return false;
        s.active = false;
        return true;
    }
    return false;
}

// The first refusal ends the loop. Slots cleared before it stay cleared, so a repeated call goes
// on with the rest.
bool XtTargetComm::clearAllBreakpoints(bool temporary) {
    if (m_breakpoints.empty()) return false;
    XuMutexLock lock(&m_mutex);
    const size_t first = temporary ? 0 : static_cast<size_t>(m_firstOrdinarySlot);
    const size_t end = temporary ? 1 : m_breakpoints.size();
    for (size_t i = first; i < end; ++i) {
        BreakpointSlot& s = m_breakpoints[i];
        if (!s.active) continue;
        if (!m_api.clearEvent(s.eventId)) return false;
        s.active = false;
    }
    return true;
}

// The result is the index in the table, slot 0 included, and not the driver's event number: if the
// numbers start at 3, a hit on event 5 returns 2.
int XtTargetComm::findBreakpoint(uint32_t address) const {
    for (size_t i = 0; i < m_breakpoints.size(); ++i)
        if (m_breakpoints[i].active && m_breakpoints[i].address == address) return static_cast<int>(i);
    return -1;
}

bool XtTargetComm::setEventTrigger(int index, int action, const uint8_t* data, const uint8_t* mask, int count,
                                   int limit) {
    if (data == nullptr || mask == nullptr || count > 16 || count < 0) return false;
    ObEventSpec spec{};
    spec.kind = OB_KIND_TRIGGER;
    spec.eventNumber = static_cast<uint32_t>(index);
    spec.bpParameter = static_cast<uint32_t>(action) & 0xFFFF;
    uint8_t* words = reinterpret_cast<uint8_t*>(&spec);
    // The copies rely on the byte layout of ObEventSpec: up to 16 data bytes from offset 12 and as
    // many mask bytes from offset 28. A count above 16 would run the data into the mask.
    std::memcpy(words + 12, data, static_cast<size_t>(count));
    std::memcpy(words + 28, mask, static_cast<size_t>(count));
    spec.triggerParameter5 = static_cast<uint32_t>(limit) & 0xFFFF;
    return m_api.setEvent(spec);
}

bool XtTargetComm::clearEventTrigger(int index) {
    ObEventSpec spec{};
    spec.kind = OB_KIND_TRIGGER;
    spec.eventNumber = static_cast<uint32_t>(index);
    spec.bpParameter = 0;
    // The 32 bytes from offset 12 to 43 cover the data and mask areas that setEventTrigger fills.
    std::memset(reinterpret_cast<uint8_t*>(&spec) + 12, 0xFF, 32);
    return m_api.setEvent(spec);
}

}  // namespace velmora::target
