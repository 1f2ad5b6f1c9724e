// The element form shared by every model object stored in a project file:
// how one element is taken apart when read, and how names and texts are
// written so that any character survives a save and a load.
//
// Each reader is handed the text of exactly its own element. It takes the
// first start tag (comments and processing instructions skipped), requires
// the element's own name exactly, reads the attributes and lists the
// children; a self-closing tag is refused, since every element of the
// format has content or an end tag. Texts are written with the XML entities
// (and line ends as character references) and decoded on reading.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "xuxml.h"

namespace projectxml {

// One element of a stored document, opened for reading.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;  // values decoded
    std::vector<XuXmlTextEntry> children;

    // True when the attribute is present; its value into out.
    bool attribute(const std::string& key, std::string& out) const;
    bool has(const std::string& key) const { return attributes.count(key) != 0; }
};

// Opens the first element of xml. With expected not empty the element's
// name must equal it exactly. False for no element, another name, an
// unreadable attribute list, a self-closing tag or children that cannot be
// listed.
bool open(const std::string& xml, const std::string& expected, Element& out);
// Only the name and the attributes (children not listed, a self-closing tag
// accepted).
bool openTag(const std::string& xml, Element& out);

// True when the entry is a text piece ("&text", any case).
bool isText(const XuXmlTextEntry& entry);
// The decoded text of a text piece.
std::string text(const std::string& xml, const XuXmlTextEntry& entry);
// The raw text of a child element (start tag to end tag).
inline std::string child(const std::string& xml, const XuXmlTextEntry& entry) {
    return xml.substr(entry.position, entry.length);
}
// The decoded text content of an element: its last text piece, "" when none.
std::string content(const std::string& xml, const Element& element);

// Encoded forms for writing: element text and attribute values.
std::string encodeText(const std::string& raw);
std::string encodeAttribute(const std::string& raw);

}  // namespace projectxml
