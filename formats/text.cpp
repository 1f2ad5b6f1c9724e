// Text helpers of the readers; see text.h.
#include "text.h"

#include <algorithm>
#include <cctype>

namespace velmora::formats {

bool equalsNoCase(const std::string& a, const std::string& b) { return compareNoCase(a, b) == 0; }

// The casts to unsigned char are needed because tolower is undefined for negative values other
// than EOF. The first differing pair decides by its difference; when one string is a prefix of the
// other, the shorter sorts first, so "ab" comes before "ABC".
int compareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string lowerCopy(const std::string& s) {
    std::string copy = s;
    for (char& c : copy) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return copy;
}

// When s consists wholly of characters from set, the search finds nothing and the whole string is
// erased.
std::string& trimLeft(std::string& s, const std::string& set) {
    if (set.empty()) return s;
    const std::size_t first = s.find_first_not_of(set);
    s.erase(0, first == std::string::npos ? s.size() : first);
    return s;
}

std::string& trimRight(std::string& s, const std::string& set) {
    if (set.empty()) return s;
    const std::size_t last = s.find_last_not_of(set);
    // Erases from the character after the last one kept; with none to keep it erases from 0, which
    // empties s.
    s.erase(last == std::string::npos ? 0 : last + 1);
    return s;
}

std::string& trim(std::string& s, const std::string& set) {
    if (s.empty()) return s;
    trimLeft(s, set);
    return trimRight(s, set);
}

std::string trimmed(const std::string& s, const std::string& set) {
    std::string copy = s;
    trim(copy, set);
    return copy;
}

// A run of delimiters cuts once: "a==b" at "=" gives "a" and "b". Pieces are added behind those
// already in tokens.
void tokenize(const std::string& s, std::vector<std::string>& tokens, const std::string& delimiters) {
    if (delimiters.empty()) {
        if (!s.empty()) tokens.push_back(s);
        return;
    }
    std::size_t pos = 0;
    while (true) {
        const std::size_t start = s.find_first_not_of(delimiters, pos);
        if (start == std::string::npos) return;
        const std::size_t end = s.find_first_of(delimiters, start);
        if (end == std::string::npos) {
            tokens.push_back(s.substr(start));
            return;
        }
        tokens.push_back(s.substr(start, end - start));
        // pos stays on the delimiter, and the next find_first_not_of skips it with its neighbours.
        pos = end;
    }
}

}  // namespace velmora::formats
