// Description documents: the CPU, target and debug-tool documents of the
// installation and the user, with the schema-version stamp written on saving.
//
// The operations that complete and build such documents (merging, the target
// and debug-tool skeletons, read-only removal, peeking at a file) are members
// of XuXml; see xuxml.h.
#pragma once
#include <string>

#include "xuxml.h"

class XtXml : public XuXml {
public:
    static const char* const SCHEMA_VERSION_PATH;  // "/schemaVersion"
    static const char* const SCHEMA_VERSION;       // "1.0.1"
    static const char* const READ_ONLY_ATTRIBUTE;  // "readOnly"
    static const char* const READ_ONLY_VALUE;      // "true"

    XtXml() = default;

    // Stamps "/schemaVersion" (only when the document has it), then saves.
    virtual bool saveVersioned(const std::string& fileName);
    // Number of elements matching the path (1 for "" when there is a root).
    int countNodes(const std::string& path) const;
};

// The document form of a debug-tool kind (0 to 12): the section of the
// defaults document a new tool takes its elements from and the document type
// of a new tool. Kinds outside the range answer those of kind 2 (USB).
void debugToolKindDocument(int kind, std::string& defaultsSection, std::string& xsiType);
