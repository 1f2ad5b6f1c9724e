// A counted reference to the core configuration for the length of a scope:
// an operation that needs the configuration holds one and lets it go on
// every way out.
#pragma once
#include "xcoreconfig.h"

namespace velmora::target {

class CoreRef {
public:
    CoreRef() : m_config(XCoreConfig::acquire()) {}
    ~CoreRef() { XCoreConfig::release(); }
    CoreRef(const CoreRef&) = delete;
    CoreRef& operator=(const CoreRef&) = delete;

    XCoreConfig* operator->() const { return m_config; }
    XCoreConfig* get() const { return m_config; }

private:
    XCoreConfig* m_config;
};

// The current CPU family number (99 when there is no CPU registry).
int currentFamily();

}  // namespace velmora::target
