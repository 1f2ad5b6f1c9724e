// XuMutex over the platform's owner-tracking recursive mutex, and the scoped lock.
#include "xumutex.h"

int XuMutex::lock() {
    m_mutex.lock();
    return 0;
}

bool XuMutex::unlock() { return m_mutex.unlock(); }

bool XuMutex::ownedByCaller() const { return m_mutex.ownedByCurrentThread(); }

XuMutexLock::XuMutexLock(XuMutex* mutex) : m_mutex(mutex), m_result(-1), m_held(false) {
    if (m_mutex != nullptr) {
        m_result = m_mutex->lock();
        m_held = true;
    }
}

XuMutexLock::~XuMutexLock() { unlock(); }

void XuMutexLock::unlock() {
    // Unlocking once is enough: a second unlock (or the destructor after an
    // explicit unlock) must not release a level held by an outer lock.
    if (m_mutex != nullptr && m_held) {
        m_held = false;
        m_mutex->unlock();
    }
}
