// The values of projtool's "write <address> <kind> <count> <values>",
// checked before the debugger sees them.
//
// The debugger reads each value as far as it is hexadecimal and keeps its
// low bytes, so "ZZ" would write 00 and "1FF" into a char FF without a
// word. The check refuses such values with the reason.
#pragma once
#include <string>

namespace projtool {

// Why the values cannot be written as given, or "": each value must be
// hexadecimal digits (an "0x" before them allowed) that fit in the unit of
// unitBytes bytes (no limit when it is 0 or less), or for the floating
// kinds (4 float, 5 double) a decimal number; at least one value and no
// more than count.
std::string checkWriteValues(const std::string& text, int kind, int unitBytes, unsigned count);

// A decimal number as the floating kinds take it: digits with a point and
// an exponent, or +INF and -INF.
bool isDecimalNumber(const std::string& text);

}  // namespace projtool
