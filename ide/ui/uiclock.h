// The milliseconds the shell's controls time themselves by (a drag's least
// length, the pace of auto-scrolling). The program runs on the steady clock;
// a test installs its own clock and moves it by hand.
#pragma once
#include <cstdint>

class IUiClock {
public:
    virtual ~IUiClock() = default;
    virtual uint64_t nowMs() = 0;
};

// The installed clock; the steady clock when none is.
IUiClock* uiClock();
void setUiClock(IUiClock* clock);  // null: the steady clock

// A clock that moves only when told, for tests.
class ManualClock : public IUiClock {
public:
    uint64_t nowMs() override { return now; }
    void advance(uint64_t ms) { now += ms; }
    uint64_t now = 1000000;
};
