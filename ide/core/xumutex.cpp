// XuMutex: a recursive mutex that tracks its owner and depth.
#include "xumutex.h"

int XuMutex::lock() {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_state);
    m_free.wait(guard, [&] { return m_depth == 0 || m_owner == me; });
    m_owner = me;
    ++m_depth;
    return 0;
}

bool XuMutex::unlock() {
    std::unique_lock<std::mutex> guard(m_state);
    if (m_depth == 0 || m_owner != std::this_thread::get_id()) return false;
    if (--m_depth == 0) {
        m_owner = std::thread::id{};
        guard.unlock();
        m_free.notify_one();
    }
    return true;
}

bool XuMutex::ownedByCaller() const {
    std::lock_guard<std::mutex> guard(m_state);
    return m_depth != 0 && m_owner == std::this_thread::get_id();
}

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
