// Queries of the flash and OTP description documents, built from steps
// instead of path texts.
//
// The names these documents are asked for (manufacturers, chips, families,
// OTP devices) come from targets and user settings. Pasted into a path text,
// a "]" or "/" in such a name would change which element answers; a step
// holds the element name, the attribute and the value apart, and the value
// is compared whole. Element names, attribute names and values compare as
// the document's nodes do: exactly, or ignoring letter case in a
// case-insensitive document.
#pragma once
#include <string>
#include <vector>

#include "xuxml.h"

class XDeviceQuery {
public:
    struct Step {
        std::string element;
        std::string attribute;  // empty: any element of that name
        std::string value;
    };

    XDeviceQuery() = default;
    // Below the element the query names so far: children named element.
    XDeviceQuery& child(const std::string& element);
    // ... whose attribute equals value; an empty value matches only an
    // attribute that is there and empty.
    XDeviceQuery& child(const std::string& element, const std::string& attribute, const std::string& value);
    XDeviceQuery with(const std::string& element) const;
    XDeviceQuery with(const std::string& element, const std::string& attribute, const std::string& value) const;
    const std::vector<Step>& steps() const { return m_steps; }

    // The first match in document order below the root; null when none or
    // the document is not loaded.
    XuXmlNode* find(const XuXml& document) const;
    // Every match in document order.
    std::vector<XuXmlNode*> findAll(const XuXml& document) const;
    bool exists(const XuXml& document) const { return find(document) != nullptr; }
    int count(const XuXml& document) const { return static_cast<int>(findAll(document).size()); }
    // The first match's text trimmed of blanks, tabs, CR and LF; false (out
    // unchanged) when nothing matches.
    bool text(const XuXml& document, std::string& out) const;
    // The trimmed texts of every match.
    std::vector<std::string> texts(const XuXml& document) const;
    // The attribute's value of every match that has it, in order.
    std::vector<std::string> attributeValues(const XuXml& document, const std::string& attribute) const;

private:
    std::vector<Step> m_steps;
};
