// Reading and writing the element form of project files.
#include "projectxml.h"

#include "xustring.h"

namespace projectxml {

namespace {

// Line ends inside a value are written as character references, so that the
// text neither changes with the file's line ends nor is trimmed away.
std::string encodeLineEnds(std::string s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '\r') out += "&#13;";
        else if (c == '\n') out += "&#10;";
        else if (c == '\t') out += "&#9;";
        else out += c;
    }
    return out;
}

}  // namespace

bool Element::attribute(const std::string& key, std::string& out) const {
    auto it = attributes.find(key);
    // A missing attribute leaves out untouched, so a caller can set a default beforehand.
    if (it == attributes.end()) return false;
    out = it->second;
    return true;
}

bool openTag(const std::string& xml, Element& out) {
    out = Element{};
    const XuXmlRange tag = XuXmlText::findNextElement(xml, 0, out.name);
    if (tag.isEmpty()) return false;
    return XuXmlText::readAttributes(xml, tag.position, out.attributes);
}

bool open(const std::string& xml, const std::string& expected, Element& out) {
    // Starting from an empty element keeps children and attributes of an earlier read out of the
    // result. After a failure, name and attributes may already be filled.
    out = Element{};
    const XuXmlRange tag = XuXmlText::findNextElement(xml, 0, out.name);
    if (tag.isEmpty()) return false;
    if (!expected.empty() && out.name != expected) return false;
    if (!XuXmlText::readAttributes(xml, tag.position, out.attributes)) return false;
    if (tag.length >= 2 && xml[tag.end() - 2] == '/') return false;
    return XuXmlText::getChildElements(xml, tag.position, out.children);
}

bool isText(const XuXmlTextEntry& entry) { return XuString::equalsNoCase(entry.name, XuXmlText::kTextEntryName); }

std::string text(const std::string& xml, const XuXmlTextEntry& entry) {
    return XuXmlText::unescape(xml.substr(entry.position, entry.length));
}

std::string content(const std::string& xml, const Element& element) {
    std::string value;
    for (const XuXmlTextEntry& e : element.children)
        if (isText(e)) value = text(xml, e);
    // Later pieces overwrite earlier ones; they are not joined.
    return value;
}

// Escaping must come first: done afterwards, it would turn the '&' of "&#10;" into "&amp;" and the
// line end would be read back as plain characters.
std::string encodeText(const std::string& raw) { return encodeLineEnds(XuXmlText::escape(raw, false)); }

std::string encodeAttribute(const std::string& raw) { return encodeLineEnds(XuXmlText::escape(raw, true)); }

}  // namespace projectxml
