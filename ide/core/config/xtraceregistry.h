// TraceRegistry: the process-wide owner of the emulator's trace
// configuration and trace data.
//
// One per process (XuSingleton<TraceRegistry>, with its own mutex and
// reference count). The first acquire builds it with its trace configuration;
// the trace data follows on first use. The release that drops the last
// reference deletes it with both. The core object registry holds one
// reference for its whole life, so the registry lives as long as the IDE.
//
// TraceConfig and TraceData belong to the emulator-trace library, which sits
// above this one: it hands down the functions that make and delete them
// (registerTraceParts does, at start-up and in tests). Without them the
// getters have nothing to give and report the part as not made.
#pragma once
#include <memory>

#include "xumutex.h"

class TraceConfig;
class TraceData;

// The makers and deleters of the two parts. A maker may throw (the trace
// configuration asks the core configuration for the CPU family) or answer
// null.
struct TracePartFunctions {
    TraceConfig* (*makeConfig)() = nullptr;
    void (*deleteConfig)(TraceConfig*) = nullptr;
    TraceData* (*makeData)() = nullptr;
    void (*deleteData)(TraceData*) = nullptr;
};

// The record of the two owned parts, each or none.
struct TraceRegistry_Data {
    TraceConfig* config = nullptr;
    TraceData* data = nullptr;
};

class TraceRegistry : public XuSingleton<TraceRegistry> {
public:
    virtual ~TraceRegistry();
    TraceRegistry(const TraceRegistry&) = delete;
    TraceRegistry& operator=(const TraceRegistry&) = delete;

    // Installed once by the trace library; later registries use them.
    static void setPartFunctions(const TracePartFunctions& functions);
    static bool hasPartFunctions();

    // The configuration made with the registry (or now, when that failed);
    // XuNullObjectException ("TraceConfig") when there is none to give.
    TraceConfig* getTraceConfig();
    // Made on the first call; the same object afterwards.
    // XuNullObjectException ("TraceData") when it cannot be made.
    TraceData* getTraceData();
    // False until the trace data was first made.
    bool hasTraceData();

private:
    friend class XuSingleton<TraceRegistry>;
    TraceRegistry();

    XuMutex m_dataMutex;
    std::unique_ptr<TraceRegistry_Data> m_record;
};
