// The console interrupt (Ctrl-C, SIGINT) as a flag the program polls, and
// whether the console has a user at it.
#pragma once

namespace velmora::platform {

// From now on an interrupt only sets the flag; the program decides when to
// end.
void catchInterrupts();
bool interruptRequested();
void clearInterruptRequest();

// Whether standard input is a terminal a user types at (a question may be
// asked there).
bool standardInputIsTerminal();

}  // namespace velmora::platform
