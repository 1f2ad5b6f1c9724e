#include "printf.h"

#include <cstdio>

namespace velmora::platform {

std::string vformatText(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

std::string formatText(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = vformatText(format, ap);
  va_end(ap);
  return text;
}

}  // namespace velmora::platform
