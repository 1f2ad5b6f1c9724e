// The debugger's inner parts, shared by its source files: the listener on
// the application state registry, the listener that copies simulated UART
// output into the session log, and the step worker's thread.
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "debugger.h"
#include "debuggerruncontrol.h"
#include "event.h"
#include "obrinapi.h"
#include "xstateregistry.h"

// Follows the application state "target running" into the run state.
class DebuggerStateListener final : public XIStateRegistryListener {
public:
    explicit DebuggerStateListener(Debugger& debugger) : m_debugger(debugger) {}
    void stateChanged(const std::string& name, bool active) override;

private:
    Debugger& m_debugger;
};

// Writes what a simulated UART sends into the session log while it is on.
class DebuggerUartListener : public velmora::target::XtIUartListener {
public:
    void onUartData(int uart, const char* data, int length) override;
};

// The step worker: one thread woken by a manual-reset event for each step
// request. The event stays set while a step is requested or under way; the
// worker resets it when the step is done. Destruction wakes the thread with
// its end flag set and joins it (the caller halts a step under way first).
class DebuggerStepWorker {
public:
    explicit DebuggerStepWorker(DebuggerRunControl& runControl);
    ~DebuggerStepWorker();
    DebuggerStepWorker(const DebuggerStepWorker&) = delete;
    DebuggerStepWorker& operator=(const DebuggerStepWorker&) = delete;

    velmora::platform::Event event{velmora::platform::Event::Reset::Manual};
    std::atomic<bool> ending{false};
    bool isWorkerThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    std::thread m_thread;
};
