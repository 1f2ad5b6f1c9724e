#include "setupchecks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "xdebugtoolregistry.h"

const char* const kNotValidTargetName = "Not a Valid Target Name";
const char* const kEnterValidClockFrequency = "Please enter a valid target clock frequency.";
const char* const kClockFrequencyTooSlow = "Target clock frequencies slower than 32 Hz are not supported.";
const char* const kClockFrequencyOutOfRange =
    "Target clock frequencies slower than 32 Hz and greater than 20MHz are not supported.";

bool isValidTargetName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\") == std::string::npos;
}

namespace {

std::vector<std::string> splitParts(const std::string& text, const char* separators) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (std::string(separators).find(c) != std::string::npos) {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads a decimal integer the way "%d" does: leading blanks, a sign, digits;
// no digits gives 0.
long long readDecimal(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

int compareCableIpAddress(const EthernetDeviceInfo& a, const EthernetDeviceInfo& b) {
    auto pa = splitParts(a.ipAddress, ".:-");
    auto pb = splitParts(b.ipAddress, ".:-");
    if (pa.size() != pb.size()) return pa.size() < pb.size() ? -1 : 1;
    for (size_t i = 0; i < pa.size(); ++i) {
        int c = lower(pa[i]).compare(lower(pb[i]));
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
}

void sortCableReplies(std::vector<EthernetDeviceInfo>& replies) {
    std::stable_sort(replies.begin(), replies.end(), [](const EthernetDeviceInfo& a, const EthernetDeviceInfo& b) {
        return compareCableIpAddress(a, b) < 0;
    });
}

bool isValidIpAddressText(const std::string& text, bool allowEmpty) {
    if (text.empty()) return allowEmpty;
    auto parts = splitParts(text, ".");
    if (parts.size() != 4) return false;
    for (const auto& part : parts) {
        long long value = readDecimal(part);
        if (value < 0 || value > 255) return false;
    }
    return true;
}

std::string megahertzText(double hertz, const char* format) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, hertz * 1e-6);
    return buffer;
}

long long megahertzTextToHertz(const std::string& text) {
    // Rounded, not cut: most decimal megahertz have no exact binary form, and
    // cutting turned a typed 0.062843 into 62842 Hz.
    return std::llround(std::strtod(text.c_str(), nullptr) * 1000000.0);
}

std::string normaliseMegahertzEntry(const std::string& text) {
    if (text.empty()) return text;
    auto dot = text.find('.');
    if (dot == std::string::npos) return text + ".000";
    if (text.size() - dot - 1 > 6) return text.substr(0, dot + 7);
    return text;
}

std::string checkMegahertzEntry(const std::string& text, bool upTo20MHz) {
    if (text.empty()) return kEnterValidClockFrequency;
    const char* refusal = upTo20MHz ? kClockFrequencyOutOfRange : kClockFrequencyTooSlow;
    float value = 0;
    if (std::sscanf(text.c_str(), "%f", &value) != 1) return refusal;
    double hertz = std::ceil(static_cast<double>(value) * 1000000.0);
    if (hertz < 32 || (upTo20MHz && value > 20.0f)) return refusal;
    return {};
}
