// simrun's report; see report.h.
#include "report.h"

#include <cstdio>
#include <ostream>

namespace velmora::simrun {

// digits is a minimum width, not a limit: hex(0x1234, 2) gives "1234". The buffer has room for 15
// characters, so a larger digits would cut the text.
std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

void printRegisters(std::ostream& out, const uint32_t (&r)[22]) {
    struct Field {
        const char* name;
        int index, digits;
    };
    // index is the place in the register file, so print order is free of it; index 18 (IEF2) has
    // no entry. A null name ends a line with fewer than six fields.
    static const Field kLines[][6] = {
        {{"A", 0, 2}, {"F", 1, 2}, {"BC", 2, 6}, {"DE", 3, 6}, {"HL", 4, 6}, {nullptr, 0, 0}},
        {{"A'", 5, 2}, {"F'", 6, 2}, {"BC'", 7, 6}, {"DE'", 8, 6}, {"HL'", 9, 6}, {nullptr, 0, 0}},
        {{"IX", 10, 6}, {"IY", 11, 6}, {"SPL", 19, 6}, {"SPS", 20, 4}, {"PC", 21, 6}, {nullptr, 0, 0}},
        {{"I", 12, 4}, {"R", 13, 2}, {"MBASE", 16, 2}, {"ADL", 14, 1}, {"MADL", 15, 1}, {"IEF1", 17, 1}},
    };
    for (const auto& line : kLines) {
        const char* sep = "";
        for (const Field& f : line) {
            if (!f.name) break;
            out << sep << f.name << "=" << hex(r[f.index], f.digits);
            sep = "  ";
        }
        out << "\n";
    }
}

void printDump(std::ostream& out, uint32_t address, const std::vector<uint8_t>& bytes) {
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    for (uint32_t i = 0; i < length; i += 16) {
        // The label wraps at 24 bits: 20h bytes from FFFFF8 give lines FFFFF8 and 000008. An empty
        // dump prints nothing.
        out << hex((address + i) & 0xFFFFFF, 6) << ":";
        for (uint32_t j = i; j < length && j < i + 16; ++j) out << " " << hex(bytes[j], 2);
        out << "\n";
    }
}

}  // namespace velmora::simrun
