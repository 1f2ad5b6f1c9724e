// An event with the reset semantics of the IDE's threads: a manual-reset
// event stays set, releasing every waiter, until reset(); an auto-reset event
// releases one waiter and clears itself as it does so.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace velmora::platform {

class Event {
 public:
  enum class Reset { Manual, Automatic };

  explicit Event(Reset mode, bool initiallySet = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();
  void reset();
  // Waits until the event is set or timeoutMs milliseconds have passed
  // (negative: no limit; 0: only test). True when the event was set; an
  // auto-reset event is then cleared for the other waiters.
  bool wait(int64_t timeoutMs = -1);
  // True when set, without consuming an auto-reset event.
  bool isSet() const;

 private:
  const Reset mode_;
  mutable std::mutex guard_;
  std::condition_variable changed_;
  bool set_;
};

}  // namespace velmora::platform
