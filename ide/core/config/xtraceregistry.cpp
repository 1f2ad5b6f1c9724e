// TraceRegistry: trace configuration at once, trace data on first use.
#include "xtraceregistry.h"

TraceRegistry::TraceRegistry() : m_config(std::make_unique<TraceConfig>()) {}

TraceRegistry::~TraceRegistry() = default;

XITraceData* TraceRegistry::getTraceData() {
    // The trace window and the debugger may both ask first; one data set.
    XuMutexLock lock(&m_dataMutex);
    if (!m_data) m_data = std::make_unique<TraceData>();
    return m_data.get();
}

bool TraceRegistry::hasTraceData() {
    XuMutexLock lock(&m_dataMutex);
    return m_data != nullptr;
}
