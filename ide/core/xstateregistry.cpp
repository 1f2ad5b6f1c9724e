// XStateRegistry and XStateGuard.
#include "xstateregistry.h"

#include <vector>

// Guards the counts and listeners; separate from the singleton's own mutex,
// which only guards creation and reference counting. Lock order: this one
// first, then the singleton's.
XuMutex XStateRegistry::s_mutex;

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
    notifyListeners(name, true);
}

void XStateRegistry::decrement(const std::string& name) {
    XuMutexLock lock(&s_mutex);
    const auto it = m_counts.find(name);
    if (it == m_counts.end() || it->second <= 0) return;
    if (--it->second == 0) notifyListeners(name, false);
}

void XStateRegistry::notifyListeners(const std::string& name, bool active) {
    // A listener may remove itself (or another) while being told.
    const std::vector<XIStateRegistryListener*> listeners(m_listeners.begin(), m_listeners.end());
    for (XIStateRegistryListener* l : listeners)
        if (m_listeners.count(l) != 0) l->stateChanged(name, active);
}
