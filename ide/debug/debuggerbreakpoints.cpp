// The debugger's breakpoints in the target: entered through the active
// target's link at typed addresses or address texts, cleared, and all
// entered again.
#include "debuggerbreakpoints.h"

#include <mutex>

#include "breakpointmanager.h"
#include "debugger.h"
#include "xttarget.h"
#include "xttargetcomm.h"

using Link = velmora::target::XtTargetComm;
using velmora::target::TargetAddress;

namespace {

Link* connectedLink() {
    XtTarget* target = getActiveTarget();
    if (!isTargetConnected(target)) return nullptr;
    return Link::of(target);
}

}  // namespace

// A breakpoint goes to a connected target only once the run may start (a
// rebuild may be asked for) and the stored breakpoints are in it.
bool DebuggerBreakpoints::readyForBreakpoints() {
    if (!connectedLink() || !m_debugger.prepareRun()) return false;
    if (!m_debugger.breakpointsActivated) refreshBreakpoints();
    return true;
}

bool DebuggerBreakpoints::setBreakpointAt(const TargetAddress& at, uint16_t passCount, uint16_t temporary,
                                          uint16_t& handle) {
    handle = 0;
    if (!readyForBreakpoints()) return false;
    Link* link = connectedLink();
    if (!link || !link->setBreakpoint(at, passCount, temporary != 0)) return false;
    handle = 1;
    return true;
}

bool DebuggerBreakpoints::setBreakpointAtEx(const TargetAddress& at, uint16_t passCount, int conditionKind,
                                            const void* data) {
    if (!readyForBreakpoints()) return false;
    Link* link = connectedLink();
    const int kind = conditionKind == 0 || conditionKind == 1 ? conditionKind : 2;
    return link && link->setComplexBreakpoint(at, passCount, false, kind, data);
}

bool DebuggerBreakpoints::clearBreakpointAt(const TargetAddress& at) {
    Link* link = connectedLink();
    return link && link->clearBreakpoint(at);
}

// A typed text is read once the target is ready, as the typed forms go.
bool DebuggerBreakpoints::setBreakpointAt(const std::string& addressText, uint16_t passCount, uint16_t temporary,
                                          uint16_t& handle) {
    handle = 0;
    if (!readyForBreakpoints()) return false;
    Link* link = connectedLink();
    TargetAddress at;
    if (!link || !m_debugger.parseTargetAddress(addressText, at) || !link->setBreakpoint(at, passCount, temporary != 0))
        return false;
    handle = 1;
    return true;
}

bool DebuggerBreakpoints::setBreakpointAtEx(const std::string& addressText, uint16_t passCount, int conditionKind,
                                            const void* data) {
    if (!readyForBreakpoints()) return false;
    Link* link = connectedLink();
    TargetAddress at;
    if (!link || !m_debugger.parseTargetAddress(addressText, at)) return false;
    const int kind = conditionKind == 0 || conditionKind == 1 ? conditionKind : 2;
    return link->setComplexBreakpoint(at, passCount, false, kind, data);
}

bool DebuggerBreakpoints::clearBreakpointAt(const std::string& addressText) {
    Link* link = connectedLink();
    TargetAddress at;
    return link && m_debugger.parseTargetAddress(addressText, at) && link->clearBreakpoint(at);
}

void DebuggerBreakpoints::clearAllBreakpoints() {
    if (Link* link = connectedLink()) link->clearAllBreakpoints(false);
}

void DebuggerBreakpoints::refreshBreakpoints() {
    std::lock_guard<std::recursive_mutex> lock(m_debugger.m_stateMutex);
    BreakpointManager* breakpoints = BreakpointManager::acquire();
    // The flag goes first: each activation enters its target breakpoint
    // through setBreakpointAt, which refreshes while the flag is clear, so a
    // breakpoint from before the session would start this again and again.
    const bool wereActive = m_debugger.breakpointsActivated.exchange(true);
    if (wereActive) breakpoints->deactivateAll();
    breakpoints->activateAll();
    BreakpointManager::release();
}
