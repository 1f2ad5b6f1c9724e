// printf-style formatting into a std::string, sized by a first measuring
// pass, for the toolchain's messages and listings.
#pragma once
#include <cstdarg>
#include <string>

namespace velmora::platform {

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformatText(const char* format, va_list args);

}  // namespace velmora::platform
