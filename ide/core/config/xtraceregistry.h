// TraceRegistry: the process-wide owner of the emulator's trace
// configuration and trace data.
//
// One per process (XuSingleton<TraceRegistry>, with its own mutex and
// reference count). The first acquire builds it with its trace configuration;
// the trace data follows on first use. The release that drops the last
// reference deletes it with both. The core object registry holds one
// reference for its whole life, so the registry lives as long as the IDE.
//
// The emulator-trace subsystem fills in what a configuration and a data set
// hold; here they are the interfaces it implements and empty stand-ins, so
// that the registry's ownership and lifetime are settled now.
#pragma once
#include <memory>

#include "xumutex.h"

// What the emulator records and how it shows it.
class XITraceConfig {
public:
    virtual ~XITraceConfig() = default;
};

// The frames read back from the emulator's trace buffer.
class XITraceData {
public:
    virtual ~XITraceData() = default;
};

class TraceConfig : public XITraceConfig {
public:
    TraceConfig() = default;
    ~TraceConfig() override = default;
};

class TraceData : public XITraceData {
public:
    TraceData() = default;
    ~TraceData() override = default;
};

class TraceRegistry : public XuSingleton<TraceRegistry> {
public:
    virtual ~TraceRegistry();
    TraceRegistry(const TraceRegistry&) = delete;
    TraceRegistry& operator=(const TraceRegistry&) = delete;

    XITraceConfig* getTraceConfig() const { return m_config.get(); }
    // Made on the first call; the same object afterwards.
    XITraceData* getTraceData();
    // False until the trace data was first asked for.
    bool hasTraceData();

private:
    friend class XuSingleton<TraceRegistry>;
    TraceRegistry();

    XuMutex m_dataMutex;
    std::unique_ptr<XITraceConfig> m_config;
    std::unique_ptr<XITraceData> m_data;
};
