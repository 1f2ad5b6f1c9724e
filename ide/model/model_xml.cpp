// Description-document operations of the model.
#include "model_xml.h"

#include <fstream>

#include "model_values.h"
#include "xustring.h"

// Fills and reshapes documents by copying elements between trees. mergeElements does the central
// work: the CPU family data and the debug-tool defaults both pass through it with overwrite off,
// so a text already in the document wins over the merged one. New targets start from a whole CPU
// document that is then cut down and renamed, while new debug tools start from an empty root. The
// peek at a file works on raw bytes and builds no document.
bool XmDocument::saveVersioned(const std::string& fileName) {
    setText("/schemaVersion", "1.0.1", false);
    return save(fileName);
}

namespace modelxml {

namespace {

std::string childPath(const std::string& parent, const std::string& name) {
    return parent + "/" + name;
}

// Adds a copy, so the source tree keeps its own element. When the parent refuses the copy, it is
// replaced by a null element.
void addCopy(XuXmlElement parent, const XuXmlElement& source) {
    XuXmlElement copy;
    copy.assignCopy(source);
    if (!parent.addChild(copy)) {
        XuXmlElement none;
        copy.assignCopy(none);
    }
}

}  // namespace

bool mergeElements(XuXml& doc, XuXmlElement destination, const std::vector<XuXmlElement>& sources,
                   const std::string& destPath, const std::vector<std::string>& skip,
                   bool overwrite, bool skipBranches) {
    if (doc.getRoot().isNull()) return false;
    if (destination.isNull()) return true;
    for (const XuXmlElement& s : sources) {
        if (s.isNull()) continue;
        std::string name = s.getName();
        bool skipped = false;
        for (const auto& k : skip)
            if (k == name) skipped = true;
        if (skipped) continue;
        // Element name and "name" attribute together identify an element: two Reg elements named
        // R1 and R2 are different places, not one to be merged.
        std::string attr = s.getAttribute("name");
        std::string path = childPath(destPath, attr.empty() ? name : name + "[@name=" + attr + "]");
        // Look only among the destination's own children.
        XuXmlElement d;
        std::vector<XuXmlElement> same;
        // Read again for each source, so a copy added for one source is found by the next source
        // of the same name and attribute.
        destination.getChildrenNamed(name, same);
        for (const auto& c : same)
            if (c.getAttribute("name") == attr) {
                d = c;
                break;
            }
        // Nothing to merge with, so the whole subtree is copied. This happens before the test of
        // skipBranches, which therefore holds back only branches the destination already has.
        if (d.isNull()) {
            addCopy(destination, s);
            continue;
        }
        if (s.hasChildren()) {
            if (skipBranches) continue;
            std::vector<XuXmlElement> grand;
            s.getChildren(grand);
            // The skip list goes down empty: it applies to the top level only, and an element of
            // the same name deeper down is merged.
            mergeElements(doc, d, grand, path, {}, overwrite, skipBranches);
        } else if (!d.hasChildren()) {
            // Reached only when both sides are leaves. A source leaf never replaces a destination
            // that has children.
            if (overwrite) d.setText(s.getText());
        }
    }
    return true;
}

bool mergeCpuFamily(XuXml& cpuDoc, const XuXml& database) {
    XuXmlElement root = cpuDoc.getRoot();
    if (root.isNull()) return false;
    std::string family;
    bool haveFamily = cpuDoc.getText("/cpuFamily", family);
    XuXmlElement familyElement = database.find("/CpuFamily[@name=" + family + "]");
    // With a family text the database does not know, the answer is true and nothing is merged;
    // without a family text it is false.
    if (familyElement.isNull()) return haveFamily;
    std::vector<XuXmlElement> children;
    familyElement.getChildren(children);
    // The family comes before the group because it may supply the "/familyGroup" text read next.
    // Its "cpu" elements list the family's members and do not belong in the document of one CPU.
    mergeElements(cpuDoc, root, children, "", {"cpu"}, false, false);
    std::string group;
    cpuDoc.getText("/familyGroup", group);
    XuXmlElement groupElement = database.find("/CpuFamilyGroup[@name=" + group + "]");
    if (!groupElement.isNull()) {
        groupElement.getChildren(children);
        mergeElements(cpuDoc, root, children, "", {"cpuFamily"}, false, false);
    }
    return true;
}

bool removeReadOnlyElements(XuXmlElement e) {
    std::vector<XuXmlElement> children;
    e.getChildren(children);
    // Walks a list taken beforehand, so removing a child does not disturb the loop. The element e
    // itself is not tested.
    for (const auto& c : children) {
        if (c.getAttribute("readOnly") == "true")
            e.removeChild(c);
        else
            removeReadOnlyElements(c);
    }
    return true;
}

bool initTargetDocument(XuXml& doc, const std::string& targetName, const XuXml& cpuDoc) {
    doc = cpuDoc;
    XuXmlElement root = doc.getRoot();
    if (root.isNull()) return false;
    doc.setLoaded(true);
    doc.createPath("/cpu");
    XuXmlElement cpu = doc.find("/cpu");
    if (cpu.isNull()) return false;
    // Has to happen before the root's name is set to the target's, because until then that
    // attribute still holds the CPU's name.
    cpu.setText(root.getAttribute("name"));
    removeReadOnlyElements(root);
    root.setName("Target");
    root.setAttribute("name", targetName);
    root.setAttribute("xsi:type", "Target");
    root.setAttribute("xsi:noNamespaceSchemaLocation", "target.tsd");
    root.setAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    return true;
}

bool initDebugToolDocument(XuXml& doc, const std::string& toolName, int kind, const XuXml& defaults) {
    doc.createRoot("DebugTool");
    XuXmlElement root = doc.getRoot();
    if (root.isNull()) return false;
    doc.setLoaded(true);
    std::string section, xsiType;
    int driver = 0;
    // The result is not looked at: for an unknown kind section and xsiType stay empty, no defaults
    // are merged, and the document still gets its root.
    debugToolKindInfo(kind, section, xsiType, driver);
    root.setName("DebugTool");
    root.setAttribute("name", toolName);
    root.setAttribute("xsi:type", xsiType);
    root.setAttribute("xsi:noNamespaceSchemaLocation", "debugtool.tsd");
    root.setAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    XuXmlElement sectionElement = section.empty() ? XuXmlElement() : defaults.find(section);
    if (!sectionElement.isNull()) {
        std::vector<XuXmlElement> children;
        sectionElement.getChildren(children);
        mergeElements(doc, root, children, "", {}, false, false);
    }
    return true;
}

bool peekElementText(const std::string& fileName, const std::string& element, std::string& out) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::string block(8192, '\0');
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    block.resize(static_cast<std::size_t>(in.gcount()));
    if (block.empty()) return false;
    std::string opening = "<" + element;
    for (std::size_t pos = block.find(opening); pos != std::string::npos;
         pos = block.find(opening, pos + 1)) {
        std::size_t after = pos + opening.size();
        // The name touches the end of the block, so it cannot be told whether it goes on.
        if (after >= block.size()) return false;
        char c = block[after];
        // The name must end here: a search for "cpu" passes over "<cpuFamily>", where an 'F'
        // follows.
        if (c != '>' && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/') continue;
        std::size_t close = block.find('>', after);
        if (close == std::string::npos) return false;
        if (block[close - 1] == '/') {
            out.clear();
            return true;
        }
        std::size_t end = block.find("</" + element, close);
        if (end == std::string::npos) return false;
        // In "<a>xy</a>" close is 2 and end is 5, so the text starts at 3 and is 5 - 2 - 1 = 2
        // long.
        std::string text = XuXmlText::unescape(block.substr(close + 1, end - close - 1));
        XuString::trim(text, " \t\r\n");
        out = text;
        return true;
    }
    return false;
}

}  // namespace modelxml
