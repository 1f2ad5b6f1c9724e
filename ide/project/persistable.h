// IXmlPersistable: the interface of every model object stored in a project
// file. An object appends its complete element to a text and fills itself
// from the text of such an element; the file's two version stamps
// (modified-by, created-by) come along so that older content can be read.
#pragma once
#include <string>

class IXmlPersistable {
public:
    virtual ~IXmlPersistable() = default;
    // Appends the element; false when a contained object's writer failed.
    virtual bool writeXml(std::string& out) const = 0;
    virtual bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) = 0;
};
