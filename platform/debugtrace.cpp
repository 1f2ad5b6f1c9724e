// The debug trace: appended to the file the environment names, one write
// per text so that lines of several threads do not mix.
#include "debugtrace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace velmora::platform {

void debugTrace(const std::string& text) {
  const char* target = std::getenv("VELMORA_DEBUG_TRACE");
  if (target == nullptr || *target == '\0' || text.empty()) return;
  static std::mutex guard;
  std::lock_guard<std::mutex> lock(guard);
  if (target[0] == '-' && target[1] == '\0') {
    std::fwrite(text.data(), 1, text.size(), stderr);
    return;
  }
  if (std::FILE* f = std::fopen(target, "a")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

}  // namespace velmora::platform
