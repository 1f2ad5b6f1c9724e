// XuXmlText: scanning XML text by position, and entity encoding.
//
// Every scanner only reads its text and reports failure by the empty range
// (or -1, or false); malformed text never throws.
#include <cctype>
#include <cstring>
#include <string_view>

#include "text.h"
#include "xuxml.h"

namespace vf = velmora::formats;

namespace XuXmlText {

// Name that getChildElements gives to a run of text lying directly in an element, so text and
// child elements share one list in document order. findTextContent looks for this name.
const std::string kTextEntryName = "&text";
const XuXmlRange kEmptyRange{0, 0};

namespace {

constexpr std::size_t npos = std::string::npos;

XuXmlRange range(std::size_t from, std::size_t to) {  // [from, to)
    return XuXmlRange{static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to - from)};
}

// The cast matters: std::isspace is undefined for negative values, which a plain char can hold for
// bytes above 0x7F.
bool isWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Position right after the element name of the start tag at lt, and the name.
std::size_t scanName(const std::string& text, std::size_t lt, std::size_t tagEnd, std::string& name) {
    std::size_t p = lt + 1;
    while (p < tagEnd && text[p] == ' ') ++p;
    const std::size_t start = p;
    while (p < tagEnd && text[p] != ' ' && text[p] != '>' && text[p] != '<') ++p;
    name = text.substr(start, p - start);
    // In <br/> the slash directly follows the name and is scanned with it, so it is cut off here.
    // The returned position still lies behind the slash.
    vf::trimRight(name, "/");
    return p;
}

}  // namespace

// Goes back from pos to the nearest '<', then forward from pos + length to the closing '>'. A
// caller passing the position of the '<' itself needs a length of at least 1, or the forward scan
// meets that same '<' and gives up. The forward scan takes the first quote it meets as an opening
// one, so it has to start outside a quoted value.
XuXmlRange findTagExtent(const std::string& text, std::uint32_t pos, std::uint32_t length) {
    if (text.empty()) return kEmptyRange;
    // The empty text was turned away above because size() - 1 would wrap around.
    std::size_t from = std::min<std::size_t>(pos, text.size() - 1);
    const std::size_t lt = text.rfind('<', from);
    if (lt == npos) return kEmptyRange;
    for (std::size_t i = static_cast<std::size_t>(pos) + length; i < text.size(); ++i) {
        const char c = text[i];
        // A '>' inside a quoted value does not end the tag: in <a b="x>y"> the scan jumps from the
        // quote at 5 to the one at 9 and ends at 10, giving position 0, length 11.
        if (c == '"') {
            const std::size_t close = text.find('"', i + 1);
            if (close == npos) return kEmptyRange;
            i = close;
        } else if (c == '>') {
            return range(lt, i + 1);
        } else if (c == '<') {
            return kEmptyRange;
        }
    }
    return kEmptyRange;
}

// Finds the first comment at or after pos, not just one that starts there; the range includes both
// delimiters.
XuXmlRange findComment(const std::string& text, std::uint32_t pos) {
    const std::size_t open = text.find("<!--", pos);
    if (open == npos) return kEmptyRange;
    // Searching behind the four opening characters keeps the dashes of <!--> from serving as both
    // the opening and the close.
    const std::size_t close = text.find("-->", open + 4);
    if (close == npos) return kEmptyRange;
    return range(open, close + 3);
}

XuXmlRange findProcessingInstruction(const std::string& text, std::uint32_t pos) {
    const std::size_t open = text.find("<?", pos);
    if (open == npos) return kEmptyRange;
    // Starts behind the opening so that the question mark of <?> is not used twice.
    const std::size_t close = text.find("?>", open + 2);
    if (close == npos) return kEmptyRange;
    return range(open, close + 2);
}

// Finds the first start tag at or after pos and returns the tag alone, without content;
// findElement adds the rest. name is written only on success.
XuXmlRange findNextElement(const std::string& text, std::uint32_t pos, std::string& name) {
    std::size_t at = pos;
    while (true) {
        const std::size_t lt = text.find('<', at);
        if (lt == npos) return kEmptyRange;
        if (lt + 1 < text.size()) {
            const char next = text[lt + 1];
            XuXmlRange skip = kEmptyRange;
            bool skipped = true;
            if (next == '/') skip = findTagExtent(text, static_cast<std::uint32_t>(lt));
            else if (next == '!') skip = findComment(text, static_cast<std::uint32_t>(lt));
            else if (next == '?') skip = findProcessingInstruction(text, static_cast<std::uint32_t>(lt));
            else skipped = false;
            if (skipped) {
                if (skip.isEmpty()) return kEmptyRange;
                // A skipped range that is not empty ends beyond lt, so each round moves forward
                // and the loop terminates.
                at = skip.end();
                continue;
            }
        }
        const XuXmlRange tag = findTagExtent(text, static_cast<std::uint32_t>(lt));
        if (tag.isEmpty()) return kEmptyRange;
        scanName(text, lt, tag.end(), name);
        return tag;
    }
}

// Finds opening, such as "<item" or "</item", as a whole name and outside comments.
int findTag(const std::string& text, const std::string& opening, std::uint32_t pos) {
    if (opening.empty()) return -1;
    std::size_t from = pos;
    while (from < text.size()) {
        const std::size_t match = text.find(opening, from);
        if (match == npos) return -1;
        const std::size_t after = match + opening.size();
        // The next character must be white space or '>', so "<item" does not match <items>. It
        // does not match <item/> either, which findEndTag can afford because such an element needs
        // no end tag.
        if (after >= text.size() || !(isWhite(text[after]) || text[after] == '>')) {
            from = match + 1;
            continue;
        }
        // Inside a comment that opened since the search began? Only the
        // stretch from the start position is searched, so scanning many
        // siblings stays linear in their length.
        const std::string_view stretch = std::string_view(text).substr(pos, match - pos);
        const std::size_t last = stretch.rfind("<!--");
        const std::size_t comment = last == std::string_view::npos ? npos : pos + last;
        if (comment != npos) {
            const std::size_t close = text.find("-->", comment + 4);
            if (close == npos) return -1;
            // The nearest comment opening before the match closes only behind it, so the match is
            // commented out and the search resumes after that comment.
            if (close >= match) {
                from = close + 3;
                continue;
            }
        }
        return static_cast<int>(match);
    }
    return -1;
}

// pos is the position of the element's start tag. Each nested start tag of the same name that
// precedes the current end tag moves the choice one end tag further. In <a><a></a></a>, close
// begins at 6, the inner tag at 3 moves it to 10, and no opening remains, so the range is position
// 10, length 4.
XuXmlRange findEndTag(const std::string& text, const std::string& name, std::uint32_t pos) {
    const std::string closing = "</" + name;
    const std::string opening = "<" + name;
    int close = findTag(text, closing, pos);
    if (close < 0) return kEmptyRange;
    // Starting past the '<' of the element's own start tag keeps it from counting as nested.
    int open = findTag(text, opening, pos + 2);
    while (open >= 0 && open < close) {
        const XuXmlRange nested = findTagExtent(text, static_cast<std::uint32_t>(open));
        // Catches forms such as <a /> or <a b="1"/>, where white space after the name lets findTag
        // match; they have no end tag to pair with.
        const bool selfClosing = !nested.isEmpty() && nested.length >= 2 && text[nested.end() - 2] == '/';
        if (!selfClosing) {
            close = findTag(text, closing, static_cast<std::uint32_t>(close) + 1);
            if (close < 0) return kEmptyRange;
        }
        open = findTag(text, opening, static_cast<std::uint32_t>(open) + 1);
    }
    return findTagExtent(text, static_cast<std::uint32_t>(close));
}

XuXmlRange findElement(const std::string& text, std::uint32_t pos, std::string& name) {
    const XuXmlRange start = findNextElement(text, pos, name);
    if (start.isEmpty()) return kEmptyRange;
    // The range ends just after '>', so end() - 2 is the character before it; a slash there means
    // the start tag is the whole element.
    if (start.length >= 2 && text[start.end() - 2] == '/') return start;
    const XuXmlRange end = findEndTag(text, name, start.position);
    if (end.isEmpty()) return kEmptyRange;
    return range(start.position, end.end());
}

// Reads the first start tag at or after pos. A tag without attributes gives true and an empty map.
// On false the map may already hold the attributes read before the bad spot.
bool readAttributes(const std::string& text, std::uint32_t pos, std::map<std::string, std::string>& attributes) {
    attributes.clear();
    std::string name;
    const XuXmlRange tag = findNextElement(text, pos, name);
    if (tag.isEmpty()) return false;
    const std::size_t afterName = scanName(text, tag.position, tag.end(), name);
    // scanName stops at the closing '>' at the latest, so this length cannot wrap below zero.
    std::string rest = text.substr(afterName, tag.end() - 1 - afterName);
    vf::trimRight(rest, "/");
    vf::trim(rest, " ");
    if (rest.empty()) return true;

    std::string attr;
    bool afterEquals = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        // Drops line breaks between attributes; those within a value stay, since values are copied
        // whole below.
        if (c == '\n' || c == '\r') continue;
        if (!afterEquals) {
            if (c == '=') {
                vf::trim(attr, " ");
                afterEquals = true;
            } else if (c == '"') {
                return false;
            } else {
                attr += c;
            }
        } else if (c == '"') {
            const std::size_t close = rest.find('"', i + 1);
            if (close == npos) return false;
            std::string value = rest.substr(i + 1, close - i - 1);
            // Trimming comes before decoding, so a blank written as &#32; at the edge of a value
            // survives.
            vf::trim(value, " ");
            attributes.emplace(attr, unescape(value));  // the first of two equal names wins
            attr.clear();
            afterEquals = false;
            i = close;
        } else if (c != ' ') {
            return false;
        }
    }
    // Something followed the name, so these are incomplete: bare words with no value, or an '='
    // with none after it. The next check catches leftovers such as the b in <a x="1" b>.
    if (attributes.empty() || afterEquals) return false;
    if (!vf::trimmed(attr, " ").empty()) return false;
    return true;
}

// Lists the direct children and text pieces of the first element at or after pos. Each child is
// stepped over whole, so deeper descendants do not appear. A self-closing element gives true and
// no entries.
bool getChildElements(const std::string& text, std::uint32_t pos, std::vector<XuXmlTextEntry>& entries) {
    entries.clear();
    if (pos > text.size()) return false;
    std::string name;
    const XuXmlRange start = findNextElement(text, pos, name);
    if (start.isEmpty()) return false;
    if (start.length >= 2 && text[start.end() - 2] == '/') return true;
    const XuXmlRange end = findEndTag(text, name, start.position);
    if (end.isEmpty()) return false;

    std::string piece;
    std::size_t pieceStart = start.end();
    // Records the collected text, if any is left after trimming. The length comes from the trimmed
    // copy, which fits pieceStart only because the loop below never lets a piece begin with white
    // space.
    auto flush = [&](const char* trimSet) {
        std::string trimmedPiece = vf::trimmed(piece, trimSet);
        if (!trimmedPiece.empty())
            entries.push_back({kTextEntryName, static_cast<std::uint32_t>(pieceStart),
                               static_cast<std::uint32_t>(trimmedPiece.size())});
        piece.clear();
    };

    std::size_t i = start.end();
    while (i < end.position) {
        const char c = text[i];
        if (c == '<' && i + 1 < text.size() && text[i + 1] == '!') {
            const XuXmlRange comment = findComment(text, static_cast<std::uint32_t>(i == 0 ? 0 : i - 1));
            if (comment.isEmpty()) break;
            // Text on the two sides of a comment becomes two pieces, so each
            // piece's range covers exactly its own text.
            flush(" \t\n\r");
            i = comment.end();
            pieceStart = i;
            continue;
        }
        if (c == '<') {
            flush(" \t\n\r");
            std::string childName;
            const XuXmlRange child = findElement(text, static_cast<std::uint32_t>(i), childName);
            // With no further complete element, a processing instruction ends the list
            // successfully, while any other '<' makes the call fail.
            if (child.isEmpty()) return text.compare(i, 2, "<?") == 0;
            // After a processing instruction, findElement may return an element beyond this one's
            // end tag; it is not a child, and moving past it ends the loop.
            if (child.end() <= end.position) entries.push_back({childName, child.position, child.length});
            i = child.end();
            pieceStart = i;
            continue;
        }
        // Leading white space moves the start instead of being stored. For <a>  hi </a> the start
        // goes from 3 to 5, and the entry has position 5, length 2.
        if (piece.empty() && isWhite(c)) pieceStart = i + 1;
        else piece += c;
        ++i;
    }
    // Only blanks are trimmed here, so a tab or line break before the end tag counts in the
    // length.
    flush(" ");
    return true;
}

// Returns the first text piece, still encoded. No text and a failed scan both give the empty
// range.
XuXmlRange findTextContent(const std::string& text, std::uint32_t pos) {
    std::vector<XuXmlTextEntry> entries;
    if (!getChildElements(text, pos, entries)) return kEmptyRange;
    for (const XuXmlTextEntry& e : entries)
        if (vf::equalsNoCase(e.name, kTextEntryName)) return XuXmlRange{e.position, e.length};
    return kEmptyRange;
}

// Quotes need encoding only inside attribute values, where they would end the value. Encoding
// twice is not harmless: "&lt;" becomes "&amp;lt;".
std::string escape(const std::string& raw, bool attribute) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                if (attribute) out += "&quot;";
                else out += c;
                break;
            default: out += c;
        }
    }
    return out;
}

namespace {
// Writes one to four bytes by the size of cp, which unescape has limited to 0x10FFFF. For example,
// 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

// Decodes in one pass without rescanning its output, so "&amp;lt;" becomes "&lt;" and not "<". A
// reference it cannot decode stays in the text as written.
std::string unescape(const std::string& encoded) {
    if (encoded.find('&') == npos) return encoded;
    static const struct {
        const char* name;
        char c;
    } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '&') {
            out += encoded[i];
            continue;
        }
        const std::size_t semi = encoded.find(';', i + 1);
        // A semicolon this far off belongs to ordinary text, so the ampersand stands for itself.
        if (semi == npos || semi - i > 12) {
            out += '&';
            continue;
        }
        const std::string ref = encoded.substr(i + 1, semi - i - 1);
        bool done = false;
        for (const auto& n : kNamed) {
            if (ref == n.name) {
                out += n.c;
                done = true;
                break;
            }
        }
        if (!done && ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x' || ref[1] == 'X';
            const std::string digits = ref.substr(hex ? 2 : 1);
            const char* set = hex ? "0123456789abcdefABCDEF" : "0123456789";
            // Checking the digits first keeps std::stoul from throwing: there is at least one
            // valid digit, and eight fit an unsigned long in either base.
            if (!digits.empty() && digits.size() <= 8 && digits.find_first_not_of(set) == npos) {
                const unsigned long cp = std::stoul(digits, nullptr, hex ? 16 : 10);
                // Zero, surrogates and values above the Unicode range are not decoded.
                if (cp != 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                    appendUtf8(out, cp);
                    done = true;
                }
            }
        }
        // Jumps to the semicolon, which the loop then steps over. Otherwise only '&' is written
        // and the following characters are copied in the next rounds.
        if (done) i = semi;
        else out += '&';
    }
    return out;
}

}  // namespace XuXmlText
