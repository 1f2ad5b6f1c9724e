// XuString: text helpers and the printf-style formatter.
//
// The formatter first estimates the length of the result from the format and
// its arguments and refuses a result longer than that estimate ("eeek!"), so a
// conversion that renders far more text than its arguments suggest is caught
// rather than silently producing an oversized string.
#include "xustring.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <strings.h>

#include "text.h"
#include "xuexception.h"

// Case, trimming and cutting answer as the readers' text helpers do.
bool XuString::equalsNoCase(const std::string& a, const std::string& b) { return velmora::formats::equalsNoCase(a, b); }

int XuString::compareNoCase(const std::string& a, const std::string& b) {
    return velmora::formats::compareNoCase(a, b);
}

std::string& XuString::padRight(std::string& s, std::size_t length, char fill) {
    if (s.size() < length) s.append(length - s.size(), fill);
    return s;
}

std::string XuString::left(const std::string& s, std::size_t count) { return s.substr(0, std::min(count, s.size())); }

std::string XuString::right(const std::string& s, std::size_t count) {
    if (count >= s.size()) return s;
    return s.substr(s.size() - count);
}

std::string& XuString::trimLeft(std::string& s, const std::string& set) { return velmora::formats::trimLeft(s, set); }

std::string& XuString::trimRight(std::string& s, const std::string& set) { return velmora::formats::trimRight(s, set); }

std::string& XuString::trim(std::string& s, const std::string& set) { return velmora::formats::trim(s, set); }

std::string XuString::trimmed(const std::string& s, const std::string& set) {
    return velmora::formats::trimmed(s, set);
}

std::string& XuString::removeChar(std::string& s, char c) {
    std::erase(s, c);
    return s;
}

std::string& XuString::toUpper(std::string& s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string& XuString::toLower(std::string& s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string XuString::upperCopy(const std::string& s) {
    std::string copy = s;
    return toUpper(copy);
}

std::string XuString::lowerCopy(const std::string& s) { return velmora::formats::lowerCopy(s); }

namespace {
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
}  // namespace

std::string& XuString::capitalize(std::string& s) {
    toLower(s);
    if (s.empty()) return s;
    if (!isSpace(s[0])) s[0] = upper(s[0]);
    else if (s.size() > 1) s[1] = upper(s[1]);
    for (std::size_t i = 1; i < s.size(); ++i)
        if (isSpace(s[i - 1]) && !isSpace(s[i])) s[i] = upper(s[i]);
    return s;
}

int XuString::parseInt(const std::string& s, int radix) {
    if (radix == 10) {
        int value = 0;
        return std::sscanf(s.c_str(), "%d", &value) == 1 ? value : 0;
    }
    if (radix == 16) {
        unsigned value = 0;
        return std::sscanf(s.c_str(), "%x", &value) == 1 ? static_cast<int>(value) : 0;
    }
    if (radix < 2 || radix > 36) radix = 0;  // let the C library pick from the prefix
    return static_cast<int>(std::strtol(s.c_str(), nullptr, radix));
}

std::string XuString::fromInt(int value, int radix) {
    if (radix < 2 || radix > 36) radix = 10;
    if (radix == 10) return std::to_string(value);
    auto pattern = static_cast<std::uint32_t>(value);
    std::string digits;
    do {
        const unsigned d = pattern % static_cast<unsigned>(radix);
        digits.insert(digits.begin(), static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10));
        pattern /= static_cast<unsigned>(radix);
    } while (pattern != 0);
    return digits;
}

std::string XuString::fromLong(long value, int radix) {
    // The value is a 32-bit quantity whatever the width of long.
    return fromInt(static_cast<int>(static_cast<std::int32_t>(value)), radix);
}

bool XuString::toBool(const std::string& s) { return equalsNoCase(s, "true"); }

std::string XuString::fromBool(bool value) { return value ? "true" : "false"; }

void XuString::tokenize(const std::string& s, std::vector<std::string>& tokens, const std::string& delimiters) {
    velmora::formats::tokenize(s, tokens, delimiters);
}

std::string XuString::join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string& XuString::replaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (s.empty() || from.empty()) return s;
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
    return s;
}

std::string XuString::replaced(const std::string& s, const std::string& from, const std::string& to) {
    std::string copy = s;
    return replaceAll(copy, from, to);
}

bool XuString::toIdentifier(std::string& s) {
    static const char kReplaced[] = {'(', ')', '$', '&', '+', '[', ']', ',', '\\', '/', ':', ';', '"', '\''};
    std::string result = s;
    for (char c : kReplaced) std::replace(result.begin(), result.end(), c, '_');
    trim(result, "_ ");
    std::size_t pos;
    while ((pos = result.find("__")) != std::string::npos) result.erase(pos, 1);
    if (result.empty() || result == "_") return false;
    s = result;
    return true;
}

// ---------------------------------------------------------------------------
// Formatter

namespace {

[[noreturn]] void unknownOption() { throw XuException(-1, 2, "", "Unknown formatting option"); }

int readNumber(const char*& p) {
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < 100000000) n = n * 10 + (*p - '0');
        ++p;
    }
    return n;
}

// Renders one conversion with the C library into out.
template <class V>
void renderOne(std::string& out, const std::string& pattern, V value) {
    const int n = std::snprintf(nullptr, 0, pattern.c_str(), value);
    if (n <= 0) return;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::snprintf(out.data() + at, static_cast<std::size_t>(n) + 1, pattern.c_str(), value);
    out.resize(at + static_cast<std::size_t>(n));
}

std::size_t applyTextRule(std::size_t item, int width, int precision) {
    if (precision != 0 && item >= static_cast<std::size_t>(precision)) item = static_cast<std::size_t>(precision);
    return std::max(item, static_cast<std::size_t>(width));
}

// Ends a started argument list however the formatting leaves, by return or
// by an exception (running out of memory).
struct VaListEnd {
    va_list& args;
    ~VaListEnd() { va_end(args); }
};

}  // namespace

std::string XuString::format(const char* fmt, ...) {
    std::string out;
    va_list args;
    va_start(args, fmt);
    VaListEnd end{args};
    vformat(out, fmt, args);
    return out;
}

std::string& XuString::formatInto(std::string& out, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    VaListEnd end{args};
    vformat(out, fmt, args);
    return out;
}

std::string& XuString::vformat(std::string& out, const char* fmt, va_list args) {
    if (fmt == nullptr || *fmt == '\0') {
        out.clear();
        return out;
    }
    va_list ap;
    va_copy(ap, args);
    struct ApEnd {
        va_list& a;
        ~ApEnd() { va_end(a); }
    } apEnd{ap};

    std::size_t estimate = 0;
    std::string rendered;
    rendered.reserve(std::strlen(fmt) * 2);
    for (const char* p = fmt; *p != '\0';) {
        if (*p != '%') {
            rendered += *p++;
            ++estimate;
            continue;
        }
        ++p;
        if (*p == '%') {
            rendered += '%';
            ++p;
            ++estimate;
            continue;
        }
        // Flags.
        std::string flags;
        bool starWidth = false;
        int width = 0;
        for (;; ++p) {
            if (*p == '-' || *p == '+' || *p == '0' || *p == ' ') {
                flags += *p;
            } else if (*p == '#') {
                flags += '#';
                estimate += 2;
            } else if (*p == '*') {
                starWidth = true;
                width = va_arg(ap, int);
            } else {
                break;
            }
        }
        if (!starWidth) width = readNumber(p);
        int renderWidth = width;
        if (width < 0) {
            // The C rule for a negative '*' width: left-justify in its magnitude.
            flags += '-';
            renderWidth = width == INT32_MIN ? 0 : -width;
            width = 0;
        }
        int precision = 0;
        bool hasPrecision = false;
        if (*p == '.') {
            ++p;
            hasPrecision = true;
            if (*p == '*') {
                ++p;
                precision = va_arg(ap, int);
            } else {
                precision = readNumber(p);
            }
            if (precision < 0) {
                precision = 0;
                hasPrecision = false;  // as in C: a negative precision is none
            }
        }
        // Size prefixes.
        bool i64 = false;
        int longs = 0;
        bool narrow = false;
        for (;;) {
            if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
                i64 = true;
                p += 3;
            } else if (*p == 'h') {
                narrow = true;
                ++p;
            } else if (*p == 'l') {
                ++longs;
                ++p;
            } else if (*p == 'F' || *p == 'L' || *p == 'N') {
                ++p;
            } else {
                break;
            }
        }
        const char conv = *p;
        if (conv == '\0') unknownOption();
        ++p;

        std::string pattern = "%" + flags;
        if (renderWidth > 0) pattern += std::to_string(renderWidth);
        if (hasPrecision) pattern += "." + std::to_string(precision);

        const bool isInteger = std::strchr("dioupxX", conv) != nullptr && conv != 'p';
        if (i64 && !isInteger) unknownOption();

        switch (conv) {
            case 'c':
            case 'C': {
                const bool wide = longs > 0 || (conv == 'C' && !narrow);
                estimate += applyTextRule(2, width, precision);
                if (wide) renderOne(rendered, pattern + "lc", static_cast<wint_t>(va_arg(ap, wint_t)));
                else renderOne(rendered, pattern + "c", va_arg(ap, int));
                break;
            }
            case 's':
            case 'S': {
                const bool wide = longs > 0 || (conv == 'S' && !narrow);
                if (wide) {
                    const wchar_t* text = va_arg(ap, const wchar_t*);
                    const std::size_t len = text == nullptr ? 6 : std::max<std::size_t>(std::wcslen(text), 1);
                    estimate += applyTextRule(len, width, precision);
                    if (text == nullptr) renderOne(rendered, pattern + "s", "(null)");
                    else renderOne(rendered, pattern + "ls", text);
                } else {
                    const char* text = va_arg(ap, const char*);
                    const std::size_t len = text == nullptr ? 6 : std::max<std::size_t>(std::strlen(text), 1);
                    estimate += applyTextRule(len, width, precision);
                    renderOne(rendered, pattern + "s", text == nullptr ? "(null)" : text);
                }
                break;
            }
            case 'd':
            case 'i':
            case 'o':
            case 'u':
            case 'x':
            case 'X': {
                estimate += std::max(32, width + precision);
                const bool isSigned = conv == 'd' || conv == 'i';
                if (i64 || longs >= 2) {
                    if (isSigned) renderOne(rendered, pattern + "ll" + conv, va_arg(ap, long long));
                    else renderOne(rendered, pattern + "ll" + conv, va_arg(ap, unsigned long long));
                } else if (longs == 1) {
                    if (isSigned) renderOne(rendered, pattern + "l" + conv, va_arg(ap, long));
                    else renderOne(rendered, pattern + "l" + conv, va_arg(ap, unsigned long));
                } else {
                    if (isSigned) renderOne(rendered, pattern + conv, va_arg(ap, int));
                    else renderOne(rendered, pattern + conv, va_arg(ap, unsigned));
                }
                break;
            }
            case 'e':
            case 'g':
            case 'G':
                estimate += std::max(128, width + precision);
                renderOne(rendered, pattern + conv, va_arg(ap, double));
                break;
            case 'f':
                estimate += std::max(128, precision + 312);
                renderOne(rendered, pattern + conv, va_arg(ap, double));
                break;
            case 'p':
                estimate += std::max(32, width + precision);
                renderOne(rendered, pattern + conv, va_arg(ap, void*));
                break;
            default:
                // Also "%n": writing through a pointer taken from the argument
                // list is refused, like every conversion not listed above.
                unknownOption();
        }
    }
    if (rendered.size() > estimate) throw XuException(-1, 2, "", "eeek!");
    out = std::move(rendered);
    return out;
}
