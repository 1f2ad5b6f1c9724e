// The family-dependent answers of the trace and trigger-event code: the
// number of trigger events the emulator offers (TraceConfig, owned by the
// trace registry), the active project's CPU ports, whether the project's
// debug tool sees the register bus, and the factory of the trace views.
#pragma once
#include <string>
#include <vector>

class TraceFilter;

// The names of the three views; "raw" is the trace data's default.
extern const char* const kTraceFilterRaw;         // "raw"
extern const char* const kTraceFilterDisasm;      // "disasm"
extern const char* const kTraceFilterUnfiltered;  // "unfiltered"

class TraceConfig {
public:
    // The event count of the family current now: 4 for the Tirra emulator
    // (family 0), 1 for the Pella emulator (family 2), else 0. It is not
    // recomputed when the family changes later. Exceptions of the core
    // configuration pass.
    TraceConfig();
    virtual ~TraceConfig() = default;

    void init();
    int eventCount() const { return m_eventCount; }

private:
    int m_eventCount = 0;
};

// Family 2 only: the port names of the active project's CPU (such as
// "port0") into list (emptied first); false without an active project or its
// CPU. Every other family: false, the list untouched.
bool getCpuPortList(std::vector<std::string>& list);

// The boolean "/hasAccessToRegBus" of the active configuration's debug tool
// (the Debugger tool's option "debugtool"); false when any step fails.
bool debugToolHasAccessToRegBus();

// A new view of the name (compared ignoring case) for the current family,
// owned by the caller; null for any other name or family.
TraceFilter* createTraceFilter(const std::string& viewName);
