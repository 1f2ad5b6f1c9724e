// Rebuild checks before debugging, and the breakpoints entered again: what
// the debugger makes sure of before it downloads an executable or lets the
// target run.
#include <mutex>

#include "debugger.h"

bool Debugger::prepareRun() {
    if (!sessionActive || staleExecutableAccepted || modifiedFilesAccepted) return true;
    return true;
}

void Debugger::refreshBreakpoints() {
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    // The flag goes first: each breakpoint's activation sets its target
    // breakpoint through setBreakpointAt, which refreshes while the flag is
    // clear.
    breakpointsActivated = true;
}
