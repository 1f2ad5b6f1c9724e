// Description documents: the CPU, target and debug-tool documents of the
// installation and the user, with the schema-version stamp written on saving,
// and the operations that complete and build them (merging, the target and
// debug-tool skeletons, read-only removal). The XML document itself, its
// reader and writer are XuXml (xuxml.h).
#pragma once
#include <string>
#include <vector>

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

    // Merges copies of the source elements into destParent (found at
    // destPath, "" for the root): elements are matched by name and "name"
    // attribute; missing ones are copied in (branches only without
    // skipBranches), branches are merged recursively, and an existing leaf's
    // text is replaced only with overwrite.
    bool mergeElements(XuXmlElement destParent, std::vector<XuXmlElement> sources, const std::string& destPath,
                       const std::vector<std::string>& skipNames, bool overwrite, bool skipBranches);
    // Completes a CPU document with its family's and family group's data
    // from the CPU database document.
    bool mergeCpuFamily(const XuXml& registry);
    // Removes every element below the given one whose "readOnly" is "true".
    bool removeReadOnlyElements(XuXmlElement element);
    // This document becomes the skeleton of a new target of the CPU.
    bool initTargetDocument(const std::string& targetName, const XuXml& cpuDocument);
    // This document becomes the skeleton of a new debug tool of the kind,
    // with the elements of the kind's section of the defaults document.
    bool initDebugToolDocument(const std::string& toolName, int kind, const XuXml& defaults);
};

// The document form of a debug-tool kind (0 to 12): the section of the
// defaults document a new tool takes its elements from and the document type
// of a new tool. Kinds outside the range answer those of kind 2 (USB).
void debugToolKindDocument(int kind, std::string& defaultsSection, std::string& xsiType);
