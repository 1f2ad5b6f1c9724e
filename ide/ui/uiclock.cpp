// The controls' clock.
#include "uiclock.h"

#include <chrono>

namespace {

class SteadyClock : public IUiClock {
public:
    uint64_t nowMs() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

SteadyClock g_steady;
IUiClock* g_clock = &g_steady;

}  // namespace

IUiClock* uiClock() { return g_clock; }
void setUiClock(IUiClock* clock) { g_clock = clock ? clock : &g_steady; }
