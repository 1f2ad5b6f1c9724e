// printf-style formatting into a std::string, for the toolchain's messages
// and listings: a short text is formatted once, a long one measured first.
#pragma once
#include <cstdarg>
#include <string>

namespace velmora::platform {

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformatText(const char* format, va_list args);

}  // namespace velmora::platform
