// Text operations of the IDE over 8-bit std::string.
//
// All operations are static. Those described as "in place" change the string
// they are given and return it; the others return a new string. Case rules
// are the C library's for the default locale.
#pragma once
#include <cstdarg>
#include <string>
#include <vector>

class XuString {
public:
    static bool equalsNoCase(const std::string& a, const std::string& b);
    static int compareNoCase(const std::string& a, const std::string& b);

    static std::string& padRight(std::string& s, std::size_t length, char fill);
    static std::string left(const std::string& s, std::size_t count);
    static std::string right(const std::string& s, std::size_t count);

    static std::string& trimLeft(std::string& s, const std::string& set);
    static std::string& trimRight(std::string& s, const std::string& set);
    static std::string& trim(std::string& s, const std::string& set);
    static std::string trimmed(const std::string& s, const std::string& set);
    static std::string& removeChar(std::string& s, char c);

    static std::string& toUpper(std::string& s);
    static std::string& toLower(std::string& s);
    static std::string upperCopy(const std::string& s);
    static std::string lowerCopy(const std::string& s);
    static std::string& capitalize(std::string& s);

    static int parseInt(const std::string& s, int radix = 10);
    static int toInt(const std::string& s, int radix = 10) { return parseInt(s, radix); }
    static std::string fromInt(int value, int radix = 10);
    static std::string fromLong(long value, int radix = 10);
    static bool toBool(const std::string& s);
    static std::string fromBool(bool value);

    // printf-style formatting. Conversions: c C s S d i o u x X e f g G p and
    // "%%"; flags "-+0 #*", width, ".precision", size prefixes "I64" (64-bit
    // integer), "l"/"ll" (long / long long integers, wide text or character),
    // "h" (narrow text or character); "F", "L" and "N" are skipped. Any other
    // conversion throws XuException(-1, 2, "", "Unknown formatting option").
    static std::string format(const char* fmt, ...);
    static std::string& formatInto(std::string& out, const char* fmt, ...);
    static std::string& vformat(std::string& out, const char* fmt, va_list args);

    static void tokenize(const std::string& s, std::vector<std::string>& tokens, const std::string& delimiters);
    static std::string join(const std::vector<std::string>& parts, const std::string& separator);
    static std::string& replaceAll(std::string& s, const std::string& from, const std::string& to);
    static std::string replaced(const std::string& s, const std::string& from, const std::string& to);

    // Makes a configuration or project name fit for file names and makefiles;
    // false (name unchanged) when nothing usable remains.
    static bool toIdentifier(std::string& s);
};
