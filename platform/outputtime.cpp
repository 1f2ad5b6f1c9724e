// Output time stamps; see outputtime.h.
#include "outputtime.h"

#include <cstdlib>

namespace velmora::platform {

// Gives the time broken down as UTC when SOURCE_DATE_EPOCH holds any text, and as local time when
// unset or empty.
std::tm outputTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
    gmtime_r(&now, &tm);
  } else {
    localtime_r(&now, &tm);
  }
  return tm;
}

}  // namespace velmora::platform
