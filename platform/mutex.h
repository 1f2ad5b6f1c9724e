// A recursive mutex that knows which thread owns it and how deeply.
//
// The IDE's shared objects notify listeners with their mutex held, and a
// listener may call back into the object on the same thread, so every such
// mutex is recursive. Unlike std::recursive_mutex, unlock() by a thread that
// does not own the mutex is harmless: it answers false and changes nothing.
// lock()/unlock()/try_lock() also make it usable with std::lock_guard,
// std::unique_lock and std::condition_variable_any.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace velmora::platform {

class RecursiveMutex {
 public:
  RecursiveMutex() = default;
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  // Waits without limit until the calling thread owns the mutex (again).
  void lock();
  // Takes the mutex when it is free or already ours; false otherwise.
  bool tryLock();
  // As tryLock, waiting up to timeoutMs milliseconds (negative: no limit).
  bool tryLockFor(int64_t timeoutMs);
  // Releases one level of ownership; false (and no change) when the calling
  // thread does not own the mutex.
  bool unlock();

  bool try_lock() { return tryLock(); }

  // True when the calling thread owns the mutex.
  bool ownedByCurrentThread() const;
  // Number of times the owner has locked it; 0 when free.
  uint32_t depth() const;
  // The owning thread; a default id when free.
  std::thread::id owner() const;

 private:
  mutable std::mutex guard_;
  std::condition_variable freed_;
  std::thread::id owner_{};
  uint32_t depth_ = 0;
};

}  // namespace velmora::platform
