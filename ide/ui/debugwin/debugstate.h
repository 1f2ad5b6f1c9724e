// What the debug windows ask of the debugger's state, safe to ask when no
// debugger object exists (no session then).
#pragma once

namespace debugwin {

bool targetRunning();
// The debugger is ending a session (the windows fetch nothing then).
bool sessionEnding();
// A stop location is being shown: the windows treat the target as stopped.
bool presentingStop();
bool sessionActive();

}  // namespace debugwin
