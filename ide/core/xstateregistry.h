// The state registry: named long-running activities ("commands running",
// "target running", "programming", "building", "debugging", "updating
// dependencies") with a count each.
//
// An activity enters a state for the life of an XStateGuard; listeners hear
// only when a state's count leaves zero (true) and returns to zero (false),
// in ascending address order of the listener objects, on the changing thread
// with the registry's mutex held. A thread that must not go on while a state
// is active waits for it to end (waitWhileActive) instead of polling it. The
// registry is a process-wide object reached through
// XuSingleton<XStateRegistry>::acquire and release.
#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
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
    // The states go with the registry: their waiters go on.
    ~XStateRegistry();
    XStateRegistry(const XStateRegistry&) = delete;
    XStateRegistry& operator=(const XStateRegistry&) = delete;

    XStateGuard enterState(const std::string& name);
    bool isStateActive(const std::string& name);
    // Returns once the state is not active (at once when it is not); woken
    // when a state returns to inactive. Not from a listener, which runs
    // while the state changes. With a limit: false when the state was still
    // active when it ran out.
    static void waitWhileActive(const std::string& name);
    static bool waitWhileActive(const std::string& name, std::chrono::milliseconds limit);
    bool addListener(XIStateRegistryListener* listener);
    bool removeListener(XIStateRegistryListener* listener);

    void increment(const std::string& name);
    void decrement(const std::string& name);

private:
    void notifyListeners(const std::string& name, bool active);
    // With s_mutex held: the waiters of a state whose count is zero go on.
    void releaseWaiters(const std::string& name);

    static XuMutex s_mutex;
    // The active states as the waiters see them: changed with s_mutex held,
    // read under s_waitMutex alone, so a waiter never takes s_mutex.
    static std::mutex s_waitMutex;
    static std::condition_variable s_stateEnded;
    static std::set<std::string> s_active;
    std::map<std::string, int> m_counts;
    std::set<XIStateRegistryListener*> m_listeners;
};
