// XStateRegistry and XStateGuard.
#include "xstateregistry.h"

#include <vector>

// Guards the counts and listeners; separate from the singleton's own mutex,
// which only guards creation and reference counting. Lock order: this one
// first, then the singleton's; the waiters' mutex is taken last and alone.
XuMutex XStateRegistry::s_mutex;
std::mutex XStateRegistry::s_waitMutex;
std::condition_variable XStateRegistry::s_stateEnded;
std::set<std::string> XStateRegistry::s_active;

XStateGuard::XStateGuard(const std::string& name) : m_name(name) {
    XStateRegistry* registry = XuSingleton<XStateRegistry>::acquire();
    registry->increment(m_name);
    XuSingleton<XStateRegistry>::release();
}

XStateGuard::XStateGuard(const XStateGuard& other) : XStateGuard(other.m_name) {}

XStateGuard& XStateGuard::operator=(const XStateGuard& other) {
    if (this != &other) {
        // Enter the new state before leaving the old, so assigning a guard
        // of the same state never lets it drop to inactive.
        XStateRegistry* registry = XuSingleton<XStateRegistry>::acquire();
        registry->decrement(m_name);
        registry->increment(other.m_name);
        XuSingleton<XStateRegistry>::release();
        m_name = other.m_name;
    }
    return *this;
}

XStateGuard::~XStateGuard() {
    XStateRegistry* registry = XuSingleton<XStateRegistry>::acquire();
    registry->decrement(m_name);
    XuSingleton<XStateRegistry>::release();
}

XStateRegistry::~XStateRegistry() {
    {
        std::lock_guard<std::mutex> waiters(s_waitMutex);
        s_active.clear();
    }
    s_stateEnded.notify_all();
}

XStateGuard XStateRegistry::enterState(const std::string& name) {
    XuMutexLock lock(&s_mutex);
    return XStateGuard(name);
}

bool XStateRegistry::isStateActive(const std::string& name) {
    XuMutexLock lock(&s_mutex);
    XuSingleton<XStateRegistry>::acquire();
    const auto it = m_counts.find(name);
    const bool active = it != m_counts.end() && it->second > 0;
    XuSingleton<XStateRegistry>::release();
    return active;
}

bool XStateRegistry::addListener(XIStateRegistryListener* listener) {
    if (listener == nullptr) return false;
    XuMutexLock lock(&s_mutex);
    m_listeners.insert(listener);
    return true;
}

bool XStateRegistry::removeListener(XIStateRegistryListener* listener) {
    XuMutexLock lock(&s_mutex);
    m_listeners.erase(listener);
    return true;
}

void XStateRegistry::increment(const std::string& name) {
    XuMutexLock lock(&s_mutex);
    int& count = m_counts[name];
    if (count != 0) {
        ++count;
        return;
    }
    count = 1;
    {
        std::lock_guard<std::mutex> waiters(s_waitMutex);
        s_active.insert(name);
    }
    notifyListeners(name, true);
}

void XStateRegistry::decrement(const std::string& name) {
    XuMutexLock lock(&s_mutex);
    const auto it = m_counts.find(name);
    if (it == m_counts.end() || it->second <= 0) return;
    if (--it->second != 0) return;
    // The listeners hear first: a waiter goes on once they did, as a
    // thread asking isStateActive would. A listener that throws still lets
    // the waiters go.
    try {
        notifyListeners(name, false);
    } catch (...) {
        releaseWaiters(name);
        throw;
    }
    releaseWaiters(name);
}

void XStateRegistry::releaseWaiters(const std::string& name) {
    if (m_counts[name] != 0) return;  // a listener entered it again
    {
        std::lock_guard<std::mutex> waiters(s_waitMutex);
        s_active.erase(name);
    }
    s_stateEnded.notify_all();
}

void XStateRegistry::waitWhileActive(const std::string& name) {
    std::unique_lock<std::mutex> lock(s_waitMutex);
    s_stateEnded.wait(lock, [&] { return s_active.count(name) == 0; });
}

bool XStateRegistry::waitWhileActive(const std::string& name, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(s_waitMutex);
    return s_stateEnded.wait_for(lock, limit, [&] { return s_active.count(name) == 0; });
}

void XStateRegistry::notifyListeners(const std::string& name, bool active) {
    // A listener may remove itself (or another) while being told.
    const std::vector<XIStateRegistryListener*> listeners(m_listeners.begin(), m_listeners.end());
    for (XIStateRegistryListener* l : listeners)
        if (m_listeners.count(l) != 0) l->stateChanged(name, active);
}
