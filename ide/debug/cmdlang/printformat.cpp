// The PRINT command's formatter.
#include "printformat.h"

#include <cstdio>
#include <cstring>

namespace {

// The loop in formatPrintText tests this limit before a step, not after it, so a single conversion
// can carry the text past it; the resize at the end makes the limit exact.
constexpr std::size_t kLimit = 1023;
constexpr int kMostDigits = 1023;  // width and precision beyond this are cut

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string formatPrintText(const std::string& format, std::span<const int32_t> items) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    const std::size_t n = format.size();
    while (i < n && out.size() < kLimit) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < n && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // A conversion: % flags width [. precision] [h | hh | l | ll] letter.
        std::size_t j = i + 1;
        std::string flags;
        while (j < n && std::strchr("-+ #0", format[j]) && format[j] != 0) flags += format[j++];
        // -1 stands for not written, which differs from a written 0: "%.0d" keeps its precision,
        // "%d" gets none.
        int width = -1, precision = -1;
        if (j < n && isDigit(format[j])) {
            width = 0;
            // Cutting after each digit keeps the sum small however many digits follow: at most
            // 1023 * 10 + 9 = 10239. "%99999d" goes 9, 99, 999, 1023, 1023.
            for (; j < n && isDigit(format[j]); ++j) width = std::min(kMostDigits, width * 10 + (format[j] - '0'));
        }
        if (j < n && format[j] == '.') {
            ++j;
            precision = 0;
            for (; j < n && isDigit(format[j]); ++j)
                precision = std::min(kMostDigits, precision * 10 + (format[j] - '0'));
        }
        for (int k = 0; k < 2 && j < n && (format[j] == 'h' || format[j] == 'l'); ++k) ++j;
        const char conversion = j < n ? format[j] : '\0';
        // The zero test must come first, because strchr also finds the terminating NUL. A
        // conversion printed as written takes no item: "%s %d" over the item 5 gives "%s 5".
        if (!conversion || !std::strchr("diuxXoc", conversion) || next >= items.size()) {
            out += format.substr(i, (conversion ? j + 1 : j) - i);  // as written
            i = conversion ? j + 1 : j;
            continue;
        }
        // The specification is rebuilt without the h or l, so it matches the 32-bit argument
        // passed below: "%-5ld" becomes "%-5d".
        std::string spec = "%" + flags;
        if (width >= 0) spec += std::to_string(width);
        if (precision >= 0) spec += "." + std::to_string(precision);
        spec += conversion;
        const int32_t item = items[next++];
        char buffer[2 * kMostDigits + 64];
        if (conversion == 'd' || conversion == 'i') std::snprintf(buffer, sizeof buffer, spec.c_str(), item);
        else if (conversion == 'c')
            std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned char>(item));
        else std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<uint32_t>(item));
        out += buffer;
        i = j + 1;
    }
    if (out.size() > kLimit) out.resize(kLimit);
    return out;
}
