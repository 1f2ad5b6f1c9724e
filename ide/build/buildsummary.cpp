// The error count of a build's summary (buildsummary.h).
#include "buildsummary.h"

#include <algorithm>

namespace {

// make names itself before its errors: "make: *** " or, in a sub-make,
// "make[2]: *** "; the name is the one it was started by, without a blank.
bool isMakeError(const std::string& text, std::string& rest) {
    static const std::string kMarker = ": *** ";
    const std::size_t at = text.find(kMarker);
    if (at == std::string::npos || at == 0) return false;
    if (text.find_first_of(" \t") < at) return false;
    rest = text.substr(at + kMarker.size());
    return true;
}

}  // namespace

void BuildErrorLines::feed(const std::string& piece) {
    std::size_t from = 0;
    for (std::size_t end = piece.find('\n'); end != std::string::npos; end = piece.find('\n', from)) {
        m_pending.append(piece, from, end - from);
        line(m_pending);
        m_pending.clear();
        from = end + 1;
    }
    m_pending.append(piece, from, std::string::npos);
}

void BuildErrorLines::finish() {
    if (!m_pending.empty()) line(m_pending);
    m_pending.clear();
}

void BuildErrorLines::line(const std::string& text) {
    if (text.compare(0, 6, "ERROR:") == 0) {
        ++m_errors;
        return;
    }
    std::string rest;
    if (!isMakeError(text, rest)) return;
    if (!rest.empty() && rest[0] == '[') ++m_failedRecipes;
    else ++m_errors;
}

int summaryErrorCount(int markedErrors, const BuildErrorLines& lines, bool failed) {
    const int errors = markedErrors + lines.errors();
    if (!failed || errors > 0) return errors;
    return std::max(lines.failedRecipes(), 1);
}
