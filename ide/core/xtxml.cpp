// XtXml: the description documents and the operations that complete and
// build them.
#include "xtxml.h"

#include <algorithm>

const char* const XtXml::SCHEMA_VERSION_PATH = "/schemaVersion";
const char* const XtXml::SCHEMA_VERSION = "1.0.1";
const char* const XtXml::READ_ONLY_ATTRIBUTE = "readOnly";
const char* const XtXml::READ_ONLY_VALUE = "true";

namespace {

const char* const kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";
const char* const kSchemaLocation = "target.tsd";

void labelDocument(XuXmlElement root, const std::string& name, const std::string& type) {
    root.setAttribute("name", name);
    root.setAttribute("xsi:type", type);
    root.setAttribute("xsi:noNamespaceSchemaLocation", kSchemaLocation);
    root.setAttribute("xmlns:xsi", kSchemaInstance);
}

}  // namespace

bool XtXml::saveVersioned(const std::string& fileName) {
    setText(SCHEMA_VERSION_PATH, SCHEMA_VERSION, false);
    return XuXml::save(fileName);
}

int XtXml::countNodes(const std::string& path) const {
    std::vector<XuXmlElement> found;
    findAll(path, found);
    return static_cast<int>(found.size());
}

void debugToolKindDocument(int kind, std::string& defaultsSection, std::string& xsiType) {
    static const struct {
        const char* section;
        const char* type;
    } kKinds[] = {
        {"/Serial", "DebugToolSerial"},
        {"/TCPIP", "DebugToolTcpip"},
        {"/USB", "DebugToolUsb"},
        {"/Simulator", "DebugToolSimulator"},
        {"/VDB", "DebugToolVdb"},
        {"/EthernetVeyl", "DebugToolEthernetVeyl"},
        {"/EthernetEmulator", "DebugToolEthernetEmulator"},
        {"/USBEmulator", "DebugToolUsbEmulator"},
        {"/EthernetOtpProgrammer", "DebugToolEthernetOtpProgrammer"},
        {"/UsbOtpProgrammer", "DebugToolUsbOtpProgrammer"},
        {"/USBVeylII", "DebugToolUsbVeylII"},
        {"/QuarnFlashIsp", "DebugToolQuarnFlashIsp"},
        {"/DraxiVeyl", "DebugToolDraxiVeyl"},
    };
    if (kind < 0 || kind > 12) kind = 2;
    defaultsSection = kKinds[kind].section;
    xsiType = kKinds[kind].type;
}

bool XtXml::mergeElements(XuXmlElement destParent, std::vector<XuXmlElement> sources, const std::string& destPath,
                          const std::vector<std::string>& skipNames, bool overwrite, bool skipBranches) {
    if (!rootNode()) return false;
    auto addCopy = [this](XuXmlElement parent, const XuXmlElement& source) {
        auto copy = std::make_unique<XuXmlNode>(*source.node());
        copy->setCaseSensitive(isCaseSensitive(), true);
        if (parent.node() && parent.node()->addChild(copy.get())) copy.release();
    };
    for (const XuXmlElement& source : sources) {
        if (source.isNull()) continue;
        const std::string name = source.getName();
        if (std::find(skipNames.begin(), skipNames.end(), name) != skipNames.end()) continue;
        std::string key = name;
        const std::string nameAttribute = source.getAttribute("name");
        if (!nameAttribute.empty()) key += "[@name=" + nameAttribute + "]";
        const std::string path = destPath + "/" + key;
        XuXmlElement dest = find(path);
        if (dest.isNull()) {
            if (!(source.hasChildren() && skipBranches)) addCopy(destParent, source);
        } else if (source.hasChildren()) {
            std::vector<XuXmlElement> children;
            source.getChildren(children);
            mergeElements(dest, children, path, skipNames, overwrite, skipBranches);
        } else if (!dest.hasChildren()) {
            if (overwrite) dest.setText(source.getText());
        } else {
            std::vector<XuXmlElement> present;
            findAll(path, present);
            const bool same = std::any_of(present.begin(), present.end(),
                                          [&](const XuXmlElement& e) { return e.getText() == source.getText(); });
            if (!same) addCopy(dest, source);
        }
    }
    return true;
}

bool XtXml::mergeCpuFamily(const XuXml& registry) {
    if (!rootNode()) return false;
    std::string family;
    const bool read = getText("/cpuFamily", family);
    // A CPU without a family name must not pick up whichever family comes
    // first: "[@name=]" would match any named family.
    if (!read || family.empty()) return read;
    const XuXmlElement familyElement = registry.find("/CpuFamily[@name=" + family + "]");
    if (familyElement.isNull()) return true;
    std::vector<XuXmlElement> children;
    familyElement.getChildren(children);
    mergeElements(getRoot(), children, "", {"cpu"}, false, false);
    std::string group;
    if (getText("/familyGroup", group) && !group.empty()) {
        const XuXmlElement groupElement = registry.find("/CpuFamilyGroup[@name=" + group + "]");
        if (!groupElement.isNull()) {
            groupElement.getChildren(children);
            mergeElements(getRoot(), children, "", {"cpuFamily"}, false, false);
        }
    }
    return true;
}

bool XtXml::removeReadOnlyElements(XuXmlElement element) {
    std::vector<XuXmlElement> children;
    element.getChildren(children);
    for (const XuXmlElement& child : children) {
        if (child.getAttribute(XtXml::READ_ONLY_ATTRIBUTE) == XtXml::READ_ONLY_VALUE) element.removeChild(child);
        else removeReadOnlyElements(child);
    }
    return true;
}

bool XtXml::initTargetDocument(const std::string& targetName, const XuXml& cpuDocument) {
    static_cast<XuXml&>(*this) = cpuDocument;
    if (!rootNode()) return false;
    setLoaded(true);
    createPath("/cpu");
    XuXmlElement cpu = find("/cpu");
    if (cpu.isNull()) return false;
    XuXmlElement root = getRoot();
    cpu.setText(root.getAttribute("name"));
    removeReadOnlyElements(root);
    root.setName("Target");
    labelDocument(root, targetName, "Target");
    return true;
}

bool XtXml::initDebugToolDocument(const std::string& toolName, int kind, const XuXml& defaults) {
    createRoot("DebugTool");
    if (!rootNode()) return false;
    setLoaded(true);
    XuXmlElement root = getRoot();
    root.setName("DebugTool");
    std::string section, type;
    debugToolKindDocument(kind, section, type);
    labelDocument(root, toolName, type);
    const XuXmlElement defaultsSection = defaults.find(section);
    if (!defaultsSection.isNull()) {
        std::vector<XuXmlElement> children;
        defaultsSection.getChildren(children);
        mergeElements(root, children, "", {}, false, false);
    }
    return true;
}
