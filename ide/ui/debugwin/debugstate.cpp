// The debugger's state for the debug windows.
#include "debugstate.h"

#include "debugger.h"

namespace debugwin {

bool targetRunning() { return Debugger::exists() && Debugger::instance().isTargetRunning(); }

bool sessionEnding() { return Debugger::tearingDown().load(); }

bool presentingStop() { return Debugger::exists() && Debugger::instance().showingStopLocation.load(); }

bool sessionActive() { return Debugger::exists() && Debugger::instance().isSessionActive(); }

}  // namespace debugwin
