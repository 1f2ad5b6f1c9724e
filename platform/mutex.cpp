// Recursive mutex with owner and depth; see mutex.h.
#include "mutex.h"

#include <chrono>

namespace velmora::platform {

void RecursiveMutex::lock() { tryLockFor(-1); }

bool RecursiveMutex::tryLock() { return tryLockFor(0); }

bool RecursiveMutex::tryLockFor(int64_t timeoutMs) {
  const auto self = std::this_thread::get_id();
  std::unique_lock<std::mutex> g(guard_);
  // Has to come before the wait: depth_ falls to 0 only through the owner, so an owner waiting
  // here would wait for itself.
  if (depth_ > 0 && owner_ == self) {
    ++depth_;
    return true;
  }
  auto isFree = [this] { return depth_ == 0; };
  if (timeoutMs < 0) {
    // wait lets go of guard_ while it sleeps, which is what allows the owner to get into unlock().
    freed_.wait(g, isFree);
  } else if (!freed_.wait_for(g, std::chrono::milliseconds(timeoutMs), isFree)) {
    return false;
  }
  owner_ = self;
  depth_ = 1;
  return true;
}

bool RecursiveMutex::unlock() {
  std::unique_lock<std::mutex> g(guard_);
  if (depth_ == 0 || owner_ != std::this_thread::get_id()) return false;
  // After two locks, the first unlock leaves depth 1 and the owner in place; the second frees the
  // mutex and wakes one waiter.
  if (--depth_ == 0) {
    owner_ = std::thread::id{};
    g.unlock();
    freed_.notify_one();
  }
  return true;
}

bool RecursiveMutex::ownedByCurrentThread() const {
  std::lock_guard<std::mutex> g(guard_);
  return depth_ > 0 && owner_ == std::this_thread::get_id();
}

uint32_t RecursiveMutex::depth() const {
  std::lock_guard<std::mutex> g(guard_);
  return depth_;
}

std::thread::id RecursiveMutex::owner() const {
  std::lock_guard<std::mutex> g(guard_);
  return owner_;
}

}  // namespace velmora::platform
