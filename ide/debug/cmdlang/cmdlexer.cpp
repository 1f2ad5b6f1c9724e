// The command language's scanner: token syntax, the values of constants,
// identifiers and strings, and the escape and environment processing that
// rule actions apply to string operands.
//
// The scanner reads the line buffer that LineParse::parse prepared (every
// line ends in CR LF and a blank, so every line ends with the EOL token).
// Characters are upper-cased only to decide; texts keep what was typed.
// Only 7-bit characters can start a token; other bytes are illegal there and
// ordinary inside strings, character constants and comments.
#include <cstdlib>
#include <cstring>

#include "cmdinterpreter.h"
#include "cmdoutput.h"
#include "cmdparser.h"
#include "softdouble.h"

namespace velmora::cmdlang {

const std::vector<Keyword>& keywordTable() {
    static const std::vector<Keyword> table = {
#define COMMAND_KEYWORD(word, token) {word, token},
#include "keywords.def"
#undef COMMAND_KEYWORD
    };
    return table;
}

const std::vector<Punctuation>& punctuationTable() {
    // Longest texts first, so the first match is the longest.
    static const std::vector<Punctuation> table = {
        {">>=", 301}, {"<<=", 302}, {"::", 264}, {"->", 274}, {"<<", 282}, {">>", 283}, {"<=", 285},
        {">=", 286},  {"==", 288},  {"!=", 289}, {"&&", 292}, {"||", 293}, {"+=", 296}, {"-=", 297},
        {"*=", 298},  {"/=", 299},  {"%=", 300}, {"&=", 303}, {"^=", 304}, {"|=", 305}, {",", 265},
        {":", 266},   {"#", 267},   {"(", 268},  {")", 269},  {"[", 270},  {"*", 271},  {"]", 272},
        {".", 273},   {"&", 275},   {"-", 276},  {"!", 277},  {"~", 278},  {"/", 279},  {"+", 281},
        {"<", 284},   {">", 287},   {"^", 290},  {"|", 291},  {"?", 294},  {"=", 295},
    };
    return table;
}

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) {
    c = upper(c);
    return c >= 'A' && c <= 'Z';
}
bool isHexDigit(char c) {
    c = upper(c);
    return isDigit(c) || (c >= 'A' && c <= 'F');
}
int hexValue(char c) {
    c = upper(c);
    return isDigit(c) ? c - '0' : c - 'A' + 10;
}
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool isWordChar(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '$'; }

bool equalsNoCase(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return a[i] == 0 && i == b.size();
}

}  // namespace

const Keyword* findKeyword(const std::string& word) {
    for (const Keyword& k : keywordTable())
        if (equalsNoCase(k.word, word)) return &k;
    return nullptr;
}

std::string decodeEscapes(const std::string& text) {
    static constexpr std::size_t kLimit = 515;
    static const char kTrigraphFrom[] = "!'()-<=>";
    static const char kTrigraphTo[] = "|^[]~{#}";
    std::string out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && out.size() < kLimit) {
        bool escape = false;
        if (text[i] == '?' && i + 2 < n && text[i + 1] == '?') {
            const char* hit = std::strchr(kTrigraphFrom, text[i + 2]);
            if (hit && text[i + 2] != 0) {
                out += kTrigraphTo[hit - kTrigraphFrom];
                i += 3;
                continue;
            }
            if (text[i + 2] == '/') {
                escape = true;
                i += 3;
            }
        } else if (text[i] == '\\') {
            escape = true;
            i += 1;
        }
        if (!escape) {
            out += text[i++];
            continue;
        }
        if (i >= n) {
            out += '\\';
            break;
        }
        const char c = text[i];
        switch (c) {
            case '"':
            case '\'':
            case '?':
            case '\\':
                out += c;
                ++i;
                break;
            case 'a':
                out += '\a';
                ++i;
                break;
            case 'b':
                out += '\b';
                ++i;
                break;
            case 'f':
                out += '\f';
                ++i;
                break;
            case 'n':
                out += '\n';
                ++i;
                break;
            case 'r':
                out += '\r';
                ++i;
                break;
            case 't':
                out += '\t';
                ++i;
                break;
            case 'v':
                out += '\v';
                ++i;
                break;
            case 'x':
                if (i + 1 < n && isHexDigit(text[i + 1])) {
                    int value = 0;
                    std::size_t k = i + 1;
                    for (int d = 0; d < 3 && k < n && isHexDigit(text[k]); ++d, ++k)
                        value = value * 16 + hexValue(text[k]);
                    out += static_cast<char>(value & 0xFF);
                    i = k;
                } else {
                    out += '\\';  // "\x" without a digit stays as written
                }
                break;
            default:
                if (c >= '0' && c <= '7') {
                    int value = 0;
                    std::size_t k = i;
                    for (int d = 0; d < 3 && k < n && text[k] >= '0' && text[k] <= '7'; ++d, ++k)
                        value = value * 8 + (text[k] - '0');
                    out += static_cast<char>(value & 0xFF);
                    i = k;
                } else {
                    out += '\\';  // any other character keeps the backslash
                }
        }
    }
    return out;
}

std::string unescapeStringValue(const std::string& text) {
    std::string out = text.find("\\\\") != std::string::npos ? decodeEscapes(text) : text;
    if (!out.empty() && out[0] == '%') {
        const std::size_t last = out.rfind('%');
        if (last > 1) {
            std::string name = out.substr(1, last - 1);
            for (char& c : name) c = upper(c);
            if (const char* value = std::getenv(name.c_str())) out = std::string(value) + out.substr(last + 1);
        }
    }
    return out;
}

bool convertIntegerText(const std::string& text, uint32_t& value, uint32_t& typeWord) {
    // A final H: the digits before it in hexadecimal.
    if (text.size() >= 2 && upper(text.back()) == 'H') {
        uint32_t v = 0;
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (!isHexDigit(text[i])) return false;
            v = v * 16 + static_cast<uint32_t>(hexValue(text[i]));
        }
        value = v;
        typeWord = CMDTYPE_INT;
        return true;
    }
    enum State { START, ZERO, DECIMAL, OCTAL, HEX_START, HEX, AFTER_U, AFTER_L, AFTER_BOTH };
    State state = START;
    uint32_t v = 0;
    bool unsignedSuffix = false, longSuffix = false;
    for (char raw : text) {
        const char c = upper(raw);
        const bool suffix = c == 'U' || c == 'L';
        switch (state) {
            case START:
                if (c == '0') state = ZERO;
                else if (c >= '1' && c <= '9') {
                    v = static_cast<uint32_t>(c - '0');
                    state = DECIMAL;
                } else return false;
                continue;
            case ZERO:
            case OCTAL:
                if (c >= '0' && c <= '7') {
                    v = v * 8 + static_cast<uint32_t>(c - '0');
                    state = OCTAL;
                    continue;
                }
                if (c == 'X' && state == ZERO) {
                    state = HEX_START;
                    continue;
                }
                break;
            case DECIMAL:
                if (isDigit(c)) {
                    v = v * 10 + static_cast<uint32_t>(c - '0');
                    continue;
                }
                break;
            case HEX_START:
            case HEX:
                if (isHexDigit(c)) {
                    v = v * 16 + static_cast<uint32_t>(hexValue(c));
                    state = HEX;
                    continue;
                }
                break;
            case AFTER_U:
                if (c == 'L') {
                    longSuffix = true;
                    state = AFTER_BOTH;
                    continue;
                }
                return false;
            case AFTER_L:
                if (c == 'U') {
                    unsignedSuffix = true;
                    state = AFTER_BOTH;
                    continue;
                }
                return false;
            case AFTER_BOTH: return false;
        }
        if (!suffix) return false;
        if (c == 'U') {
            unsignedSuffix = true;
            state = AFTER_U;
        } else {
            longSuffix = true;
            state = AFTER_L;
        }
    }
    if (state == START) return false;
    value = v;
    typeWord = unsignedSuffix ? (longSuffix ? CMDTYPE_UNSIGNED_LONG : CMDTYPE_UNSIGNED_INT)
                              : (longSuffix ? CMDTYPE_LONG : CMDTYPE_INT);
    return true;
}

void LineParse::setBuffer(const std::string& buffer) {
    m_buffer = buffer;
    m_scan = 0;
    m_tokenStart = 0;
}

int LineParse::nextToken() {
    const std::string& b = m_buffer;
    const std::size_t n = b.size();
    auto at = [&](std::size_t i) { return i < n ? b[i] : '\0'; };
    for (;;) {
        const std::size_t start = m_scan;
        m_tokenStart = start;
        m_tokenEntry = StackEntry();
        const char c = at(start);
        std::size_t end = start;
        enum Class { NONE, SKIP, EOL, IDENT, PAGE_IDENT, INTEGER, FLOAT, CHARACTER, STRING, BATCH, PUNCT } cls = NONE;
        int punctToken = 0;

        if (start >= n || c == '\0') {
            m_token = TOKEN_END;
            m_tokenText.clear();
            return 1;
        }
        if (isBlank(c)) {
            end = start;
            while (isBlank(at(end))) ++end;
            cls = SKIP;
        } else if (c == ';') {
            end = start + 1;
            while (end < n && b[end] != '\t' && b[end] != '\f' && b[end] != '\r' && b[end] != '\0') ++end;
            if (end < n && b[end] != '\0') cls = SKIP;  // a comment the line never ends is unfinished
        } else if (c == '\r') {
            if (at(start + 1) == '\n') {
                end = start + 2;
                cls = EOL;
            }
        } else if (c == '%' && at(start + 1) == '=') {
            end = start + 2;
            cls = PUNCT;
            punctToken = 300;
        } else if (isLetter(c) || c == '_' || c == '$' || c == '%') {
            const char u = upper(c);
            if ((u == 'P' || u == 'D') && isDigit(at(start + 1)) && at(start + 2) == ':' && isDigit(at(start + 3))) {
                end = start + 4;
                cls = PAGE_IDENT;
            } else {
                end = start + 1;
                while (isWordChar(at(end))) ++end;
                cls = IDENT;
            }
        } else if (isDigit(c)) {
            end = start;
            while (isDigit(at(end))) ++end;
            const char next = upper(at(end));
            if (next == '.') {
                // Digits, a point, digits, an exponent when digits follow it,
                // and a final L.
                ++end;
                while (isDigit(at(end))) ++end;
                if (upper(at(end)) == 'E') {
                    std::size_t e = end + 1;
                    if (at(e) == '+' || at(e) == '-') ++e;
                    if (isDigit(at(e))) {
                        while (isDigit(at(e))) ++e;
                        end = e;
                    }
                }
                if (upper(at(end)) == 'L') ++end;
                cls = FLOAT;
            } else if (next == 'E' && (at(end + 1) == '+' || at(end + 1) == '-') && isDigit(at(end + 2))) {
                end += 2;
                while (isDigit(at(end))) ++end;
                if (upper(at(end)) == 'L') ++end;
                cls = FLOAT;
            } else {
                cls = INTEGER;
                for (;;) {
                    const char u = upper(at(end));
                    if (isHexDigit(u) || u == 'U' || u == 'L') {
                        ++end;
                    } else if (u == 'X' && end == start + 1 && c == '0') {
                        if (!isHexDigit(at(end + 1))) {
                            cls = NONE;  // "0X" needs a digit
                            break;
                        }
                        ++end;
                    } else if (u == 'H') {
                        ++end;
                        break;
                    } else if (u == ':' && isDigit(at(end + 1))) {
                        ++end;
                        while (isDigit(at(end))) ++end;
                    } else {
                        break;
                    }
                }
            }
        } else if (c == '\'' || c == '"') {
            end = start + 1;
            bool closed = false;
            while (end < n && b[end] != '\0') {
                const char d = b[end];
                if (d == '\\') {
                    if (end + 1 >= n || b[end + 1] == '\0') break;
                    end += 2;
                    continue;
                }
                ++end;
                if (d == c || d == '\r') {
                    closed = true;
                    break;
                }
            }
            if (closed) cls = c == '"' ? STRING : CHARACTER;
        } else if (c == '@') {
            end = start + 1;
            cls = BATCH;
        } else if (static_cast<unsigned char>(c) < 128) {
            for (const Punctuation& p : punctuationTable()) {
                const std::size_t len = std::strlen(p.text);
                if (b.compare(start, len, p.text) == 0) {
                    end = start + len;
                    cls = PUNCT;
                    punctToken = p.token;
                    break;
                }
            }
        }

        if (cls == NONE) {
            m_tokenText = b.substr(start, std::min<std::size_t>(1, n - start));
            reportIllegal();
            return 0;
        }
        m_scan = end;
        m_tokenText = b.substr(start, std::min(end - start, kTokenTextLimit));
        switch (cls) {
            case SKIP: continue;
            case EOL: m_token = TOKEN_EOL; break;
            case BATCH: m_token = TOKEN_BATCH; break;
            case PUNCT: m_token = punctToken; break;
            case IDENT: makeIdentifier(false); break;
            case PAGE_IDENT: makeIdentifier(true); break;
            case INTEGER: makeInteger(); break;
            case FLOAT: makeFloat(); break;
            case CHARACTER: makeCharacter(); break;
            case STRING: makeString(); break;
            case NONE: break;
        }
        return 1;
    }
}

// Reported only while output goes to the window; the line ends either way.
void LineParse::reportIllegal() {
    if (m_interpreter.isCommandOutputToWindow()) m_interpreter.reportParseError("Illegal Character");
    else m_interpreter.countParseError();
}

void LineParse::makeIdentifier(bool) {
    if (const Keyword* keyword = findKeyword(m_tokenText)) {
        if (takesKeyword(keyword->token)) {
            m_token = keyword->token;
            return;
        }
    }
    m_token = TOKEN_IDENT;
    m_tokenEntry.value.kind = CMDVALUE_STRING_CONSTANT;
    m_tokenEntry.value.text = keepText(m_tokenText);
    m_tokenEntry.value.type = CMDTYPE_STRING;
    m_tokenEntry.form = CmdOperand::TEXT;
}

void LineParse::makeInteger() {
    m_token = TOKEN_INTEGER;
    CmdValue& v = m_tokenEntry.value;
    m_tokenEntry.form = CmdOperand::RECORD;
    uint32_t value = 0, type = 0;
    if (!convertIntegerText(m_tokenText, value, type)) {
        v.kind = CMDVALUE_NONE;
        commandPrintf(COMMAND_ERROR, "INTCONST  - Unexpected character");
        return;
    }
    v.kind = CMDVALUE_INTEGER_CONSTANT;
    v.word[0] = value;
    v.type = type;
}

void LineParse::makeCharacter() {
    m_token = TOKEN_INTEGER;
    CmdValue& v = m_tokenEntry.value;
    m_tokenEntry.form = CmdOperand::RECORD;
    const std::string inner = m_tokenText.size() >= 2 ? m_tokenText.substr(1, m_tokenText.size() - 2) : "";
    uint32_t value = 0;
    for (unsigned char ch : decodeEscapes(inner)) value = value * 256 + ch;
    v.kind = CMDVALUE_INTEGER_CONSTANT;
    v.word[0] = value;
    v.type = CMDTYPE_CHAR;
}

void LineParse::makeString() {
    m_token = TOKEN_STRING;
    CmdValue& v = m_tokenEntry.value;
    m_tokenEntry.form = CmdOperand::TEXT;
    v.kind = CMDVALUE_STRING_CONSTANT;
    v.type = CMDTYPE_STRING;
    v.text = keepText(m_tokenText.size() >= 2 ? m_tokenText.substr(1, m_tokenText.size() - 2) : std::string());
}

void LineParse::makeFloat() {
    m_token = TOKEN_FLOAT;
    CmdValue& v = m_tokenEntry.value;
    m_tokenEntry.form = CmdOperand::RECORD;
    std::string digits = m_tokenText;
    bool isDouble = false;
    const std::size_t cut = digits.find_first_of("LlfF");
    if (cut != std::string::npos) {
        isDouble = digits[cut] == 'L' || digits[cut] == 'l';
        digits.resize(cut);
    }
    SoftDouble f;
    parseDecimalNumber(digits.c_str(), f);
    v.kind = CMDVALUE_FLOAT_CONSTANT;
    v.word[0] = f.word[0];
    v.word[1] = f.word[1];
    v.type = isDouble ? CMDTYPE_DOUBLE : CMDTYPE_FLOAT;
}

}  // namespace velmora::cmdlang
