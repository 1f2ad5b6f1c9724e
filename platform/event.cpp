// Manual- and auto-reset events; see event.h.
#include "event.h"

#include <chrono>

namespace velmora::platform {

Event::Event(Reset mode, bool initiallySet) : mode_(mode), set_(initiallySet) {}

void Event::set() {
  {
    std::lock_guard<std::mutex> g(guard_);
    set_ = true;
  }
  // An automatic event lets one waiter through per set, so waking more would only send them back
  // to sleep.
  if (mode_ == Reset::Manual) changed_.notify_all();
  else changed_.notify_one();
}

void Event::reset() {
  std::lock_guard<std::mutex> g(guard_);
  set_ = false;
}

bool Event::wait(int64_t timeoutMs) {
  std::unique_lock<std::mutex> g(guard_);
  auto isSet = [this] { return set_; };
  if (timeoutMs < 0) changed_.wait(g, isSet);
  else if (!changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), isSet)) return false;
  // Still under the lock that saw set_ true, so two waiters cannot both consume one set(); two
  // set() calls before a wait release one waiter.
  if (mode_ == Reset::Automatic) set_ = false;
  return true;
}

bool Event::isSet() const {
  std::lock_guard<std::mutex> g(guard_);
  return set_;
}

}  // namespace velmora::platform
