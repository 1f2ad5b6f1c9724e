// Where a link finds the maker of an outside thing it talks through (the
// echo channel of the reachability check, the serial port): the system's
// own by default, a test's while it installs one. One slot per kind, for
// the whole process.
#pragma once
#include <functional>
#include <memory>
#include <mutex>

namespace velmora::links {

template <class T>
class MakerSlot {
 public:
  using Maker = std::function<std::unique_ptr<T>()>;
  void set(Maker maker) {
    std::lock_guard<std::mutex> g(guard_);
    maker_ = std::move(maker);
  }
  // The installed maker; empty when none is.
  Maker get() {
    std::lock_guard<std::mutex> g(guard_);
    return maker_;
  }

 private:
  std::mutex guard_;
  Maker maker_;
};

}  // namespace velmora::links
