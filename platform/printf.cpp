#include "printf.h"

#include <cstdio>

namespace velmora::platform {

std::string vformatText(const char* format, va_list args) {
  // Most texts are short: formatted once into a buffer on the stack, and
  // formatted again at their full length only when they did not fit.
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (size_t(n) < sizeof small) return std::string(small, size_t(n));
  std::string text(size_t(n), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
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
