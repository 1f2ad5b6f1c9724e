// projtool's write values (writevalues.h).
#include "writevalues.h"

#include <cctype>
#include <vector>

namespace projtool {

// Checks the text of a write command before it is used, by splitting it at blanks and testing each
// value against the requested kind and width. checkWriteValues passes floating values to
// isDecimalNumber, which must consume the whole text, and tests the others itself, stopping at the
// first problem.
bool isDecimalNumber(const std::string& text) {
    if (text == "+INF" || text == "-INF") return true;
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits on both sides of the point count together, so ".5" and "5." pass while "." and "e3"
    // have none and fail.
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    // For "1.5x" the scan stops at index 3 of 4, so the leftover character refuses it.
    return i == text.size();
}

std::string checkWriteValues(const std::string& text, int kind, int unitBytes, unsigned count) {
    std::vector<std::string> values;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t from = text.find_first_not_of(" \t", at);
        if (from == std::string::npos) break;
        at = text.find_first_of(" \t", from);
        if (at == std::string::npos) at = text.size();
        values.push_back(text.substr(from, at - from));
    }
    if (values.empty()) return "no value to write";
    if (values.size() > count) return std::to_string(values.size()) + " values for a count of " + std::to_string(count);
    const bool floating = kind == 4 || kind == 5;
    for (const std::string& value : values) {
        if (floating) {
            if (!isDecimalNumber(value)) return "value \"" + value + "\" is no decimal number";
            continue;
        }
        std::string digits = value;
        // A bare "0x" keeps its prefix, and the x then fails the digit test.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.erase(0, 2);
        if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return "value \"" + value + "\" is no hexadecimal number";
        // Leading zeros do not count: "000FF" has 5 - 3 = 2 significant digits and fits one byte.
        const std::size_t first = digits.find_first_not_of('0');
        const std::size_t significant = first == std::string::npos ? 0 : digits.size() - first;
        if (unitBytes > 0 && significant > static_cast<std::size_t>(unitBytes) * 2)
            return "value \"" + value + "\" does not fit in " + std::to_string(unitBytes) +
                   (unitBytes == 1 ? " byte" : " bytes");
    }
    return std::string();
}

}  // namespace projtool
