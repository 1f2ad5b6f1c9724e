// The installed trace debugger and the stand-in used without one.
#include "tracedebugger.h"

#include <atomic>

namespace {

// Gives callers a debugger to talk to at any time: traceDebugger returns the installed one, or
// this do-nothing object when the pointer is null, so no caller has to test for null.
class NoTraceDebugger : public ITraceDebugger {
public:
    bool isSessionActive() override { return false; }
    bool isTargetRunning() override { return false; }
    void getTraceInfo(bool*, std::uint32_t*) override {}
    void getTraceFrameCount(std::uint16_t&) override {}
    void readTraceFrames(std::uint8_t*, std::uint16_t&, int, std::uint16_t, std::uint16_t,
                         std::uint16_t& status) override {
        // Status 0 reports a failed read; the received count keeps the caller's value.
        status = 0;
    }
    void resetTraceBuffer() override {}
    void applyIceEventControl() override {}
    void downloadIceEvents() override {}
    bool formatAddress(std::uint32_t, std::string&) override { return false; }
    bool parseAddress(const std::string&, std::uint32_t&, int*) override { return false; }
    bool disassembleAt(const std::string&, std::string&, int) override { return false; }
};

NoTraceDebugger g_none;
std::atomic<ITraceDebugger*> g_installed{nullptr};

}  // namespace

void setTraceDebugger(ITraceDebugger* debugger) { g_installed = debugger; }

ITraceDebugger& traceDebugger() {
    // One load into a local makes the null test and the dereference use the same pointer, even if
    // setTraceDebugger runs in between.
    ITraceDebugger* d = g_installed;
    return d != nullptr ? *d : g_none;
}
