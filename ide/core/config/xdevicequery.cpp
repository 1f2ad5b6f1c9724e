// Step queries of the description documents.
#include "xdevicequery.h"

#include "xustring.h"

namespace {

const char* const kBlank = " \t\n\r";

bool sameName(const XuXmlNode& node, const std::string& a, const std::string& b) {
    return node.caseSensitive() ? a == b : XuString::equalsNoCase(a, b);
}

bool matches(const XuXmlNode& node, const XDeviceQuery::Step& step) {
    if (step.attribute.empty()) return true;
    for (const auto& [key, value] : node.attributes())
        if (sameName(node, key, step.attribute)) return sameName(node, value, step.value);
    return false;
}

XuXmlNode* root(const XuXml& document) { return document.isLoaded() ? document.getRoot().node() : nullptr; }

XuXmlNode* findFrom(XuXmlNode* node, const std::vector<XDeviceQuery::Step>& steps, size_t at) {
    if (at == steps.size()) return node;
    for (XuXmlNode* candidate : node->childrenNamed(steps[at].element)) {
        if (!matches(*candidate, steps[at])) continue;
        if (XuXmlNode* found = findFrom(candidate, steps, at + 1)) return found;
    }
    return nullptr;
}

void collectFrom(XuXmlNode* node, const std::vector<XDeviceQuery::Step>& steps, size_t at,
                 std::vector<XuXmlNode*>& out) {
    if (at == steps.size()) {
        out.push_back(node);
        return;
    }
    for (XuXmlNode* candidate : node->childrenNamed(steps[at].element))
        if (matches(*candidate, steps[at])) collectFrom(candidate, steps, at + 1, out);
}

}  // namespace

XDeviceQuery& XDeviceQuery::child(const std::string& element) { return child(element, std::string(), std::string()); }

XDeviceQuery& XDeviceQuery::child(const std::string& element, const std::string& attribute, const std::string& value) {
    m_steps.push_back({element, attribute, value});
    return *this;
}

XDeviceQuery XDeviceQuery::with(const std::string& element) const {
    XDeviceQuery copy(*this);
    return copy.child(element);
}

XDeviceQuery XDeviceQuery::with(const std::string& element, const std::string& attribute,
                                const std::string& value) const {
    XDeviceQuery copy(*this);
    return copy.child(element, attribute, value);
}

XuXmlNode* XDeviceQuery::find(const XuXml& document) const {
    XuXmlNode* top = root(document);
    if (top == nullptr || m_steps.empty()) return nullptr;
    return findFrom(top, m_steps, 0);
}

std::vector<XuXmlNode*> XDeviceQuery::findAll(const XuXml& document) const {
    std::vector<XuXmlNode*> out;
    XuXmlNode* top = root(document);
    if (top != nullptr && !m_steps.empty()) collectFrom(top, m_steps, 0, out);
    return out;
}

bool XDeviceQuery::text(const XuXml& document, std::string& out) const {
    const XuXmlNode* found = find(document);
    if (found == nullptr) return false;
    out = XuString::trimmed(found->text(), kBlank);
    return true;
}

std::vector<std::string> XDeviceQuery::texts(const XuXml& document) const {
    std::vector<std::string> out;
    for (const XuXmlNode* n : findAll(document)) out.push_back(XuString::trimmed(n->text(), kBlank));
    return out;
}

std::vector<std::string> XDeviceQuery::attributeValues(const XuXml& document, const std::string& attribute) const {
    std::vector<std::string> out;
    for (const XuXmlNode* n : findAll(document))
        for (const auto& [key, value] : n->attributes())
            if (sameName(*n, key, attribute)) {
                out.push_back(XuString::trimmed(value, kBlank));
                break;
            }
    return out;
}
