// TraceRegistry: trace configuration at once, trace data on first use, both
// through the functions the trace library installed.
#include "xtraceregistry.h"

#include <atomic>
#include <new>

#include "xuexception.h"

namespace {

// Written once at start-up, read by every registry made afterwards.
std::atomic<bool> g_installed{false};
TracePartFunctions g_functions;
XuMutex g_functionsMutex;

TracePartFunctions partFunctions() {
    XuMutexLock lock(&g_functionsMutex);
    return g_functions;
}

}  // namespace

void TraceRegistry::setPartFunctions(const TracePartFunctions& functions) {
    XuMutexLock lock(&g_functionsMutex);
    g_functions = functions;
    g_installed = functions.makeConfig != nullptr || functions.makeData != nullptr;
}

bool TraceRegistry::hasPartFunctions() { return g_installed; }

TraceRegistry::TraceRegistry() {
    try {
        m_record = std::make_unique<TraceRegistry_Data>();
    } catch (const std::bad_alloc&) {
        return;  // the getters report it
    }
    // The configuration is fixed by the CPU family current now. A failure
    // (no core configuration yet, memory) leaves it to the first request.
    const TracePartFunctions f = partFunctions();
    if (f.makeConfig != nullptr) {
        try {
            m_record->config = f.makeConfig();
        } catch (const XuException&) {
        } catch (const std::bad_alloc&) {
        }
    }
}

TraceRegistry::~TraceRegistry() {
    if (!m_record) return;
    const TracePartFunctions f = partFunctions();
    if (m_record->config != nullptr && f.deleteConfig != nullptr) f.deleteConfig(m_record->config);
    m_record->config = nullptr;
    if (m_record->data != nullptr && f.deleteData != nullptr) f.deleteData(m_record->data);
    m_record->data = nullptr;
}

TraceConfig* TraceRegistry::getTraceConfig() {
    if (!m_record) throw XuNullObjectException("TraceConfig", "TraceRegistry");
    XuMutexLock lock(&m_dataMutex);
    if (m_record->config == nullptr) {
        const TracePartFunctions f = partFunctions();
        if (f.makeConfig != nullptr) {
            try {
                m_record->config = f.makeConfig();
            } catch (const std::bad_alloc&) {
            }
        }
    }
    if (m_record->config == nullptr) throw XuNullObjectException("TraceConfig", "TraceRegistry_Data");
    return m_record->config;
}

TraceData* TraceRegistry::getTraceData() {
    if (!m_record) throw XuNullObjectException("TraceData", "TraceRegistry");
    // The trace window and the debugger may both ask first; one data set.
    XuMutexLock lock(&m_dataMutex);
    if (m_record->data == nullptr) {
        const TracePartFunctions f = partFunctions();
        if (f.makeData != nullptr) {
            try {
                m_record->data = f.makeData();
            } catch (const std::bad_alloc&) {
            }
        }
    }
    if (m_record->data == nullptr) throw XuNullObjectException("TraceData", "TraceRegistry_Data");
    return m_record->data;
}

bool TraceRegistry::hasTraceData() {
    XuMutexLock lock(&m_dataMutex);
    return m_record && m_record->data != nullptr;
}
