// The clock of the command actions that wait: WAIT, WAIT BP, CLOSE
// PROJECT's wait for the session to end and the batch files' wait for an
// idle interpreter. (BUILD waits on the state "building" itself.)
//
// Each of those waits sleeps in passes and tests the interpreter's abort
// request before every pass, so a stop request (Ctrl-C under cmdrun, the
// Stop command in the IDE) ends it at the next pass. Tests install a clock
// of their own, which records the passes instead of sleeping.
#pragma once
#include <chrono>

namespace velmora::cmdactions {

class CommandClock {
public:
    virtual ~CommandClock() = default;
    // One pass of a wait; 0 only yields the processor.
    virtual void sleep(std::chrono::milliseconds duration);
};

// The clock in use: the real one unless a test installed its own.
CommandClock& commandClock();
// Installs a clock (null: the real one again); returns the one it replaces.
// The caller keeps it alive while it is installed.
CommandClock* setCommandClock(CommandClock* clock);

}  // namespace velmora::cmdactions
