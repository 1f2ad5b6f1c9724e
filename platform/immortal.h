// Objects that live until the process ends.
//
// Process-wide state that threads may still reach while a library unloads
// or the process exits is made once and never destroyed. The leak checker
// of sanitised builds is told so, together with all that the object holds.
#pragma once
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace velmora::platform {

template <class T, class... Args>
T* makeImmortal(Args&&... args) {
  T* p = new T(std::forward<Args>(args)...);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_ignore_object(p);
#endif
  return p;
}

}  // namespace velmora::platform
