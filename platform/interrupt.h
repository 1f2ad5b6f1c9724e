// The console interrupt (Ctrl-C, SIGINT) as a flag the program polls, and
// whether the console has a user at it; standard input read by a program
// that must see an interrupt while it waits for a line.
#pragma once
#include <cstddef>

namespace velmora::platform {

// From now on an interrupt only sets the flag; the program decides when to
// end.
void catchInterrupts();
bool interruptRequested();
void clearInterruptRequest();

// Whether standard input is a terminal a user types at (a question may be
// asked there).
bool standardInputIsTerminal();

// At most size bytes of standard input, waiting at most timeoutMs for the
// first of them: the count read, 0 at the end of the input, -1 when
// nothing came in time (or the wait was interrupted).
long readStandardInput(char* buffer, std::size_t size, int timeoutMs);

}  // namespace velmora::platform
