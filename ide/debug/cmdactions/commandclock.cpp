// The command clock (commandclock.h).
#include "commandclock.h"

#include <atomic>
#include <thread>

namespace velmora::cmdactions {

namespace {

CommandClock& realClock() {
    static CommandClock clock;
    return clock;
}

std::atomic<CommandClock*> installed{nullptr};

}  // namespace

void CommandClock::sleep(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) std::this_thread::yield();
    else std::this_thread::sleep_for(duration);
}

CommandClock& commandClock() {
    CommandClock* clock = installed.load();
    return clock ? *clock : realClock();
}

CommandClock* setCommandClock(CommandClock* clock) { return installed.exchange(clock); }

}  // namespace velmora::cmdactions
