// Fuzz target: the values of projtool's debug action "write <address>
// <kind> <count> <values>", checked as the action checks them before the
// debugger writes anything.
//
// Input: a byte for the kind (0-10), one for the unit's bytes (0-8), one
// for the count, then the values text. A value the check lets through must
// be one the debugger reads whole: for the integer kinds hexadecimal digits
// that fit in the unit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "writevalues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const int kind = in.byte() % 11;
    const int unit = in.byte() % 9;
    const unsigned count = in.byte();
    const std::string text(in.take(in.left()));
    if (!projtool::checkWriteValues(text, kind, unit, count).empty()) return 0;
    if (kind == 4 || kind == 5) return 0;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        std::size_t end = text.find_first_of(" \t", at);
        if (end == std::string::npos) end = text.size();
        std::string value = text.substr(at, end - at);
        if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) value.erase(0, 2);
        const std::size_t first = value.find_first_not_of('0');
        if (value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) std::abort();
        if (unit > 0 && first != std::string::npos && value.size() - first > static_cast<std::size_t>(unit) * 2)
            std::abort();
        at = end;
    }
    return 0;
}
