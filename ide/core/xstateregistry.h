// The state registry: named long-running activities ("commands running",
// "target running", "programming", "building", "debugging", "updating
// dependencies") with a count each.
//
// An activity enters a state for the life of an XStateGuard; listeners hear
// only when a state's count leaves zero (true) and returns to zero (false),
// in ascending address order of the listener objects, on the changing thread
// with the registry's mutex held. The registry is a process-wide object
// reached through XuSingleton<XStateRegistry>::acquire and release.
#pragma once
#include <map>
#include <set>
#include <string>

#include "xumutex.h"

class XIStateRegistryListener {
public:
    virtual void stateChanged(const std::string& name, bool active) = 0;

protected:
    ~XIStateRegistryListener() = default;
};

class XStateGuard {
public:
    explicit XStateGuard(const std::string& name);
    XStateGuard(const XStateGuard& other);  // enters the same state once more
    XStateGuard& operator=(const XStateGuard& other);
    ~XStateGuard();

    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

class XStateRegistry {
public:
    XStateRegistry() = default;
    ~XStateRegistry() = default;
    XStateRegistry(const XStateRegistry&) = delete;
    XStateRegistry& operator=(const XStateRegistry&) = delete;

    XStateGuard enterState(const std::string& name);
    bool isStateActive(const std::string& name);
    bool addListener(XIStateRegistryListener* listener);
    bool removeListener(XIStateRegistryListener* listener);

    void increment(const std::string& name);
    void decrement(const std::string& name);

private:
    void notifyListeners(const std::string& name, bool active);

    static XuMutex s_mutex;
    std::map<std::string, int> m_counts;
    std::set<XIStateRegistryListener*> m_listeners;
};
