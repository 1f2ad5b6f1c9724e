// Fuzz target: XML documents as the IDE reads them. The text scanners the
// project model reads its files with walk every element; the document loads
// into a tree, answers path queries for every element, and saves. What a
// save writes must load again into the same document: a second save giving
// other text means the first lost or changed something (a report and an
// abort).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "xuxml.h"

namespace {

void scanText(const std::string& text) {
    std::string name;
    for (uint32_t pos = 0; pos < text.size();) {
        XuXmlRange r = XuXmlText::findNextElement(text, pos, name);
        if (r.isEmpty()) break;
        std::map<std::string, std::string> attributes;
        XuXmlText::readAttributes(text, r.position, attributes);
        std::vector<XuXmlTextEntry> entries;
        XuXmlText::getChildElements(text, r.position, entries);
        XuXmlText::findTextContent(text, r.position);
        std::string whole;
        XuXmlText::findElement(text, r.position, whole);
        XuXmlText::findEndTag(text, name, r.position);
        XuXmlText::findTagExtent(text, r.position);
        pos = r.position + 1;
    }
    XuXmlText::findComment(text, 0);
    XuXmlText::findProcessingInstruction(text, 0);
    (void)XuXmlText::unescape(text);
}

// Asks the document for every element by its path, with and without the
// condition of its first attribute.
void queryAll(const XuXml& doc, const XuXmlElement& element, const std::string& path, int depth) {
    if (depth > 64) return;
    (void)doc.exists(path);
    const auto& attributes = element.node()->attributes();
    if (!attributes.empty()) {
        const auto& first = *attributes.begin();
        std::vector<XuXmlElement> found;
        doc.findAll(path + "[@" + first.first + "=" + first.second + "]", found);
        std::string value;
        doc.getAttribute(path, first.first, value);
    }
    std::string text;
    doc.getText(path, text);
    std::vector<XuXmlElement> children;
    element.getChildren(children);
    for (const XuXmlElement& child : children) queryAll(doc, child, path + "/" + child.getName(), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    scanText(text);
    const std::string path = velmora::fuzz::writeFile("f.xml", text);
    XuXml doc;
    if (doc.load(path) != 0) return 0;
    std::string first;
    XuXml::peekElementText(path, doc.getRoot().getName(), first);
    queryAll(doc, doc.getRoot(), "/" + doc.getRoot().getName(), 0);
    std::map<std::string, std::string> values;
    doc.collectValues(values);
    const std::string saved = velmora::fuzz::scratchFolder() + "/saved.xml";
    if (!doc.save(saved)) return 0;
    const std::string once = doc.toText();
    XuXml again;
    if (again.load(saved) != 0 || again.toText() != once) {
        std::fprintf(stderr, "xml: a saved document does not load as it was saved:\n%s\n---\n%s\n", once.c_str(),
                     again.toText().c_str());
        std::abort();
    }
    return 0;
}
