// The IDE's recursive mutex, its scoped lock and the process-wide singleton
// template.
//
// XuMutex knows which thread owns it, so a release by a thread that does not
// hold it is refused (false) instead of corrupting the lock. Every service
// object of the IDE exists once per process through XuSingleton<T>:
// acquire() creates it on first use under the class's own mutex, and the
// release that brings the count back to zero deletes it.
#pragma once
#include <cstdint>

#include "mutex.h"

class XuMutex {
public:
    XuMutex() = default;
    XuMutex(const XuMutex&) = delete;
    XuMutex& operator=(const XuMutex&) = delete;

    // Waits without a time limit until the calling thread owns the mutex;
    // 0 when it was obtained.
    int lock();
    // Releases one level of ownership; false when the caller does not own it.
    bool unlock();
    // True when the calling thread owns the mutex.
    bool ownedByCaller() const;

private:
    velmora::platform::RecursiveMutex m_mutex;
};

// Scoped lock: locks in the constructor, unlocks on every way out of scope.
class XuMutexLock {
public:
    explicit XuMutexLock(XuMutex* mutex);
    ~XuMutexLock();
    XuMutexLock(const XuMutexLock&) = delete;
    XuMutexLock& operator=(const XuMutexLock&) = delete;

    void unlock();
    // 0 when the mutex was obtained, -1 for a null mutex.
    int waitResult() const { return m_result; }

private:
    XuMutex* m_mutex;
    int m_result;
    bool m_held;
};

// Base of every process-wide service class T (which names itself as the
// argument). T needs a default constructor and a virtual destructor.
template <class T>
class XuSingleton {
public:
    static T* acquire() {
        XuMutexLock lock(&s_mutex);
        if (s_instance == nullptr) {
            // A constructor that throws stores nothing; the lock is released
            // on the way out and the next acquire tries again.
            T* made = new T();
            s_instance = made;
        }
        if (++s_count == 0) s_count = 1;
        return s_instance;
    }

    static void release() {
        XuMutexLock lock(&s_mutex);
        if (--s_count == 0 && s_instance != nullptr) {
            T* dying = s_instance;
            s_instance = nullptr;
            delete dying;
        }
    }

    // For diagnostics and tests.
    static std::uint32_t referenceCount() {
        XuMutexLock lock(&s_mutex);
        return s_count;
    }
    static bool exists() {
        XuMutexLock lock(&s_mutex);
        return s_instance != nullptr;
    }

private:
    static inline T* s_instance = nullptr;
    static inline std::uint32_t s_count = 0;
    static inline XuMutex s_mutex;
};
