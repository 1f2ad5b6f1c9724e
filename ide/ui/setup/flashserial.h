// The Flash Loader's serial-number and address fields: the serial value
// read from and shown in its edit in decimal or hexadecimal for a size of 1
// to 8 bytes, and the lenient hexadecimal reading of its address fields.
#pragma once
#include <cstdint>
#include <string>

#include "xuint96.h"

namespace flashserial {

// Decimal: signed text, and a value above 2^64 - 1 becomes 0. Hexadecimal:
// only the last 2 x size characters count. Unreadable text gives 0.
XuInt96 readSerial(const std::string& text, bool decimal, int size);
// Decimal: signed text; hexadecimal: the last 2 x size digits. Upper case.
std::string showSerial(const XuInt96& value, bool decimal, int size);
// The first maxChars characters: leading blanks skipped, an optional sign
// and "0x" accepted, reading stops at the first other character; no digit
// gives 0.
uint32_t readHexField(const std::string& text, size_t maxChars);

}  // namespace flashserial
