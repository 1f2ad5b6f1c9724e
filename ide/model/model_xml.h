// Description documents of the model: the XML document with its
// schema-version stamp, and the operations by which defaults and family data
// complete a document, new target and debug-tool documents are made,
// read-only elements are dropped and a file is peeked at without loading.
#pragma once
#include <string>
#include <vector>

#include "xuxml.h"

class XmDocument : public XuXml {
public:
    // Stamps "/schemaVersion" (when present) with "1.0.1", then saves.
    virtual bool saveVersioned(const std::string& fileName);
};

namespace modelxml {

// Merges copies of the source elements into the destination parent (an
// element of doc found at destPath, "" for the root). A leaf found at the
// same place takes the source's text only with overwrite; a branch is merged
// recursively unless skipBranches. Names in skip are passed over.
bool mergeElements(XuXml& doc, XuXmlElement destination, const std::vector<XuXmlElement>& sources,
                   const std::string& destPath, const std::vector<std::string>& skip,
                   bool overwrite, bool skipBranches);
// Completes a CPU document with its family's and family group's data.
bool mergeCpuFamily(XuXml& cpuDoc, const XuXml& database);
// Removes every element below e whose "readOnly" attribute is "true".
bool removeReadOnlyElements(XuXmlElement e);
// doc becomes the skeleton of a new target of the CPU.
bool initTargetDocument(XuXml& doc, const std::string& targetName, const XuXml& cpuDoc);
// doc becomes the skeleton of a new debug tool of the kind.
bool initDebugToolDocument(XuXml& doc, const std::string& toolName, int kind, const XuXml& defaults);
// Text of the first element of that name in the first 8192 bytes of a file.
bool peekElementText(const std::string& fileName, const std::string& element, std::string& out);

}  // namespace modelxml
