// The PRINT command's formatter: a format over 32-bit words.
//
// d, i, u, x, X, o and c (with flags, width, precision and an h or l
// length, which change nothing: every item is a 32-bit word) take the next
// item; "%%" gives "%". Any other conversion, and one for which no item is
// left, is printed as written, so a format never reads or writes beyond its
// items. The result holds at most 1023 characters.
#pragma once
#include <cstdint>
#include <span>
#include <string>

std::string formatPrintText(const std::string& format, std::span<const int32_t> items);
