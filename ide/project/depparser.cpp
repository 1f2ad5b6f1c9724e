// The C and assembly include scanners.
#include "depparser.h"

#include <strings.h>

#include "xupath.h"
#include "xustring.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The keyword at pos, ignoring case, with at least one byte of the block
// after it.
bool keywordAt(std::string_view block, std::size_t pos, std::string_view word) {
    if (pos + word.size() >= block.size()) return false;
    return strncasecmp(block.data() + pos, word.data(), word.size()) == 0;
}

}  // namespace

void DepParser::setSearchPaths(int kind, const std::string& list, char separator) {
    std::vector<std::string>& paths = m_searchPaths[kind];
    paths.clear();
    if (list.empty()) return;
    XuString::tokenize(list, paths, std::string(1, separator));
    for (std::string& p : paths) XuString::trim(p, " ");
}

bool DepParser::findInSearchPaths(std::string& name, int kind, const std::string& base) const {
    auto it = m_searchPaths.find(kind);
    if (it == m_searchPaths.end()) return false;
    const std::string folder = base.empty() ? XuPath::currentDirectory(true) : base;
    for (std::string candidate : it->second) {
        XuPath::addTrailingSeparator(candidate);
        candidate += name;
        std::string absolute;
        if (!XuPath::makeAbsolute(candidate, folder, absolute)) continue;
        if (XuFile::exists(absolute)) {
            name = absolute;
            return true;
        }
    }
    return false;
}

bool DepParser::skipToLineEnd(std::string_view block, std::size_t& pos) {
    if (block.empty() || pos >= block.size()) return false;
    while (pos < block.size() && !isLineEnd(block[pos])) ++pos;
    if (pos >= block.size()) return false;
    m_inLineComment = false;
    return true;
}

bool DepParser::skipToCommentEnd(std::string_view block, std::size_t& pos) {
    if (block.empty() || pos >= block.size() || m_commentEnd.empty()) return false;
    const std::size_t found = block.find(m_commentEnd, pos);
    if (found == std::string_view::npos) {
        pos = block.size();
        return false;
    }
    pos = found + m_commentEnd.size();
    m_inBlockComment = false;
    return true;
}

bool DepParser::resumeComments(std::string_view block, std::size_t& pos) {
    if (block.empty() || pos >= block.size()) return false;
    if (m_inLineComment && !skipToLineEnd(block, pos)) return false;
    if (m_inBlockComment && !skipToCommentEnd(block, pos)) return false;
    return true;
}

bool DepParserCfile::scan(std::string& name, int& kind, std::string_view block, std::size_t& pos) {
    if (!resumeComments(block, pos)) return false;
    while (pos < block.size()) {
        const char c = block[pos];
        if (c == '#') {
            // The directive word: "#", blanks, then up to the next blank or
            // tab after the first other character.
            std::size_t end = pos + 1;
            while (end < block.size() && isBlank(block[end])) ++end;
            while (end < block.size() && !isBlank(block[end])) ++end;
            if (end >= block.size()) {
                ++pos;
                continue;
            }
            std::string word(block.substr(pos, end - pos));
            XuString::removeChar(word, ' ');
            XuString::removeChar(word, '\t');
            if (word != "#include") {
                ++pos;
                continue;
            }
            pos = end;
            if (readIncludeName(name, kind, block, pos)) return true;
            continue;
        }
        if (c == '/' && pos + 1 < block.size() && block[pos + 1] == '/') {
            ++pos;
            if (!skipToLineEnd(block, pos)) m_inLineComment = true;
            ++pos;
            continue;
        }
        if (c == '/' && pos + 1 < block.size() && block[pos + 1] == '*') {
            ++pos;
            m_commentEnd = "*/";
            if (!skipToCommentEnd(block, pos)) m_inBlockComment = true;
            ++pos;  // the byte right after the comment is skipped
            continue;
        }
        ++pos;
    }
    return false;
}

bool DepParserCfile::readIncludeName(std::string& name, int& kind, std::string_view block, std::size_t& pos) {
    std::size_t p = pos;
    while (p < block.size() && isBlank(block[p])) ++p;
    if (p >= block.size()) return false;
    char closing;
    int found;
    if (block[p] == '<') {
        closing = '>';
        found = INCLUDE_ANGLE;
    } else if (block[p] == '"') {
        closing = '"';
        found = INCLUDE_QUOTED;
    } else {
        return false;
    }
    std::size_t end = p + 1;
    while (end < block.size() && block[end] != closing && !isLineEnd(block[end])) ++end;
    if (end >= block.size() || block[end] != closing) return false;
    name.assign(block.substr(p + 1, end - p - 1));
    kind = found;
    pos = end + 1;
    return true;
}

bool DepParserAsmfile::scan(std::string& name, int& kind, std::string_view block, std::size_t& pos) {
    if (!resumeComments(block, pos)) return false;
    while (pos < block.size()) {
        const char c = block[pos];
        if (c == '.') {
            const char next = pos + 1 < block.size() ? block[pos + 1] : '\0';
            std::string_view word;
            if ((next == 'i' || next == 'I') && keywordAt(block, pos, ".include")) word = ".include";
            else if ((next == 'c' || next == 'C') && keywordAt(block, pos, ".copy")) word = ".copy";
            if (!word.empty()) {
                std::size_t after = pos + word.size();
                if (readQuotedName(name, block, after)) {
                    pos = after;
                    kind = INCLUDE_ASM;
                    return true;
                }
            }
            ++pos;
            continue;
        }
        if (c == ';') {
            if (!skipToLineEnd(block, pos)) m_inLineComment = true;
            ++pos;
            continue;
        }
        if ((c == 'c' || c == 'C') && keywordAt(block, pos, "comment")) {
            pos += 7;
            while (pos < block.size() && isBlank(block[pos])) ++pos;
            if (pos < block.size()) {
                m_commentEnd.assign(1, block[pos]);
                ++pos;
                if (!skipToCommentEnd(block, pos)) m_inBlockComment = true;
            }
            ++pos;
            continue;
        }
        if ((c == 'i' || c == 'I') && keywordAt(block, pos, "include")) {
            std::size_t after = pos + 7;
            if (readQuotedName(name, block, after)) {
                pos = after;
                kind = INCLUDE_ASM;
                return true;
            }
        }
        ++pos;
    }
    return false;
}

bool DepParserAsmfile::readQuotedName(std::string& name, std::string_view block, std::size_t& pos) {
    std::size_t p = pos;
    while (p < block.size() && isBlank(block[p])) ++p;
    if (p >= block.size() || block[p] != '"') return false;
    std::size_t end = p + 1;
    while (end < block.size() && block[end] != '"' && !isLineEnd(block[end])) ++end;
    if (end >= block.size() || block[end] != '"') return false;
    name.assign(block.substr(p + 1, end - p - 1));
    pos = end + 1;
    return true;
}
