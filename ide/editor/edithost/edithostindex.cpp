// The identifier index.
#include "edithostindex.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return lower(path.substr(dot));
}

bool isCExtension(const std::string& e) {
    return e == ".c" || e == ".h" || e == ".cc" || e == ".cpp" || e == ".cxx" || e == ".inl";
}

bool isAsmExtension(const std::string& e) { return e == ".asm" || e == ".s" || e == ".src" || e == ".inc"; }

bool wordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool asmWordStart(char c) { return wordStart(c) || c == '.' || c == '$' || c == '?' || c == '@'; }
bool asmWordChar(char c) { return wordChar(c) || c == '.' || c == '$' || c == '?' || c == '@'; }

// The C text with comments, strings and characters blanked (lengths kept, so
// positions stay), and line ends kept.
std::string blankedC(const std::string& text) {
    std::string out = text;
    enum { CODE, LINE, BLOCK, STRING, CHAR } state = CODE;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = text[i], next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (state) {
            case CODE:
                if (c == '/' && next == '/') state = LINE, out[i] = ' ';
                else if (c == '/' && next == '*') state = BLOCK, out[i] = ' ', out[++i] = ' ';
                else if (c == '"') state = STRING;
                else if (c == '\'') state = CHAR;
                break;
            case LINE:
                if (c == '\n') state = CODE;
                else out[i] = ' ';
                break;
            case BLOCK:
                if (c == '*' && next == '/') state = CODE, out[i] = ' ', out[++i] = ' ';
                else if (c != '\n') out[i] = ' ';
                break;
            case STRING:
            case CHAR:
                if (c == '\\' && next != '\0' && next != '\n') out[i] = ' ', out[++i] = ' ';
                else if (c == (state == STRING ? '"' : '\'') || c == '\n') state = CODE;
                else out[i] = ' ';
                break;
        }
    }
    return out;
}

const std::set<std::string>& cKeywords() {
    static const std::set<std::string> words = {
        "if",     "else",  "for",      "while",    "do",      "switch",  "case",  "default", "return",
        "goto",   "break", "continue", "sizeof",   "typedef", "struct",  "union", "enum",    "static",
        "extern", "const", "volatile", "register", "auto",    "inline",  "void",  "char",    "short",
        "int",    "long",  "float",    "double",   "signed",  "unsigned"};
    return words;
}

// For every "(" of the C text, in text order, the position of the ")" that
// closes it (npos when none does), found in one pass: a name before "(" then
// finds the end of its parameters without reading the rest of the file
// again (a file of many unclosed "(" would otherwise take time growing with
// the square of its length).
struct ParenPair {
    std::size_t open;
    std::size_t close;
};

std::vector<ParenPair> matchParens(const std::string& text) {
    std::vector<ParenPair> pairs;
    std::vector<std::size_t> open;  // indexes into pairs
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') {
            open.push_back(pairs.size());
            pairs.push_back({i, std::string::npos});
        } else if (text[i] == ')' && !open.empty()) {
            pairs[open.back()].close = i;
            open.pop_back();
        }
    }
    return pairs;
}

// The scan asks for the "(" in text order, so a cursor finds each.
class ClosingParens {
public:
    explicit ClosingParens(const std::string& text) : m_pairs(matchParens(text)) {}
    std::size_t of(std::size_t open) {
        while (m_next < m_pairs.size() && m_pairs[m_next].open < open) ++m_next;
        return m_next < m_pairs.size() && m_pairs[m_next].open == open ? m_pairs[m_next].close : std::string::npos;
    }

private:
    std::vector<ParenPair> m_pairs;
    std::size_t m_next = 0;
};

void scanC(const std::string& original, const std::string& path, std::vector<IndexedDefinition>& out) {
    const std::string text = blankedC(original);
    ClosingParens closing(text);
    int depth = 0;
    std::size_t lineStart = 0;
    // Where the declaration being read began on its line: after the last
    // ";" or "}" at file level or the last function header. A signature
    // starts there, so that the headers of one line never overlap.
    std::size_t declStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            lineStart = declStart = i + 1;
            continue;
        }
        if (c == '{') ++depth;
        else if (c == '}' && depth > 0) --depth;
        if (depth == 0 && (c == ';' || c == '}')) declStart = i + 1;
        if (i == lineStart) {
            // "#define NAME" anywhere.
            std::size_t p = i;
            while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
            if (p < text.size() && text[p] == '#') {
                std::size_t q = p + 1;
                while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
                if (text.compare(q, 6, "define") == 0) {
                    q += 6;
                    while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
                    const std::size_t nameStart = q;
                    while (q < text.size() && wordChar(text[q])) ++q;
                    if (q > nameStart && wordStart(text[nameStart]))
                        out.push_back({text.substr(nameStart, q - nameStart), path, static_cast<long>(nameStart), {}});
                }
                // The rest of the directive is no declaration.
                while (i < text.size() && text[i] != '\n') ++i;
                lineStart = declStart = i + 1;
                continue;
            }
        }
        if (depth != 0 || !wordStart(c) || (i > 0 && wordChar(text[i - 1]))) continue;
        // A name at file level: what follows says what it is.
        std::size_t end = i;
        while (end < text.size() && wordChar(text[end])) ++end;
        const std::string name = text.substr(i, end - i);
        std::size_t after = end;
        while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
        const char follow = after < text.size() ? text[after] : '\0';
        // Only the last name before "(", "=", ";", "[" or "," of a
        // declaration is defined; a type's name is followed by another name.
        if (cKeywords().count(name) ||
            (follow != '(' && follow != '=' && follow != ';' && follow != '[' && follow != ',' && follow != '{')) {
            i = end - 1;
            continue;
        }
        IndexedDefinition d{name, path, static_cast<long>(i), {}};
        if (follow == '(') {
            const std::size_t close = closing.of(after);
            if (close == std::string::npos) {
                i = end - 1;
                continue;
            }
            // The header from the start of its declaration (blanks before
            // it dropped unless it begins its line) to its ")".
            std::size_t from = std::max(lineStart, declStart);
            if (from > lineStart)
                while (from < i && (text[from] == ' ' || text[from] == '\t')) ++from;
            d.signature = original.substr(from, close + 1 - from);
            for (char& s : d.signature)
                if (s == '\n' || s == '\r' || s == '\t') s = ' ';
            i = close;
            declStart = close + 1;
        } else {
            i = end - 1;
        }
        out.push_back(d);
    }
}

void scanAsm(const std::string& text, const std::string& path, std::vector<IndexedDefinition>& out) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // A label starts in the first column: "name:" or "name EQU value".
        if (asmWordStart(text[start])) {
            std::size_t p = start;
            while (p < end && asmWordChar(text[p])) ++p;
            const std::string name = text.substr(start, p - start);
            std::size_t q = p;
            bool defines = q < end && text[q] == ':';
            if (!defines) {
                while (q < end && (text[q] == ' ' || text[q] == '\t')) ++q;
                std::size_t r = q;
                while (r < end && asmWordChar(text[r])) ++r;
                const std::string word = lower(text.substr(q, r - q));
                defines =
                    word == "equ" || word == ".equ" || word == "set" || word == ".set" || (q < end && text[q] == '=');
            }
            if (defines) out.push_back({name, path, static_cast<long>(start), {}});
        }
        start = end + 1;
    }
}

}  // namespace

IdentifierIndex& IdentifierIndex::instance() {
    static IdentifierIndex index;
    return index;
}

bool IdentifierIndex::isCandidate(const std::string& path) const {
    const std::string e = extensionOf(path);
    return (isCExtension(e) || isAsmExtension(e)) && !contains(path);
}

std::vector<IndexedDefinition> IdentifierIndex::scan(const std::string& text, const std::string& path) {
    std::vector<IndexedDefinition> out;
    const std::string e = extensionOf(path);
    if (isCExtension(e)) scanC(text, path, out);
    else if (isAsmExtension(e)) scanAsm(text, path, out);
    return out;
}

bool IdentifierIndex::addFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream bytes;
    bytes << in.rdbuf();
    setText(path, bytes.str());
    return true;
}

void IdentifierIndex::setText(const std::string& path, const std::string& text) { m_files[path] = scan(text, path); }

void IdentifierIndex::clear() { m_files.clear(); }

bool IdentifierIndex::find(const std::string& name, const std::string& preferredPath, IndexedDefinition& out) const {
    if (name.empty()) return false;
    auto look = [&](const std::vector<IndexedDefinition>& list) {
        for (const IndexedDefinition& d : list)
            if (d.name == name) {
                out = d;
                return true;
            }
        return false;
    };
    auto preferred = m_files.find(preferredPath);
    if (preferred != m_files.end() && look(preferred->second)) return true;
    for (const auto& [path, list] : m_files)
        if (path != preferredPath && look(list)) return true;
    return false;
}

std::vector<std::string> IdentifierIndex::completions(const std::string& prefix, std::size_t limit) const {
    std::set<std::string> names;
    const std::string low = lower(prefix);
    for (const auto& [path, list] : m_files)
        for (const IndexedDefinition& d : list)
            if (d.name.size() >= prefix.size() && lower(d.name.substr(0, prefix.size())) == low) names.insert(d.name);
    std::vector<std::string> out(names.begin(), names.end());
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::vector<std::string> IdentifierIndex::splitPaths(const std::string& paths) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= paths.size()) {
        const std::size_t tab = paths.find('\t', start);
        const std::string piece = paths.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (!piece.empty()) out.push_back(piece);
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return out;
}
