// The console interrupt (Ctrl-C, SIGINT) as a flag the program polls.
#pragma once

namespace velmora::platform {

// From now on an interrupt only sets the flag; the program decides when to
// end.
void catchInterrupts();
bool interruptRequested();
void clearInterruptRequest();

}  // namespace velmora::platform
