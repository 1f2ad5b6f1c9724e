// XtConverter: turns a target file of the older schema (root "TargetFile",
// settings in "Category" elements) into a target of the current model,
// registered in the target registry, and tells which kind of debug tool the
// old file used.
#pragma once
#include <string>

#include "xtxml.h"
#include "xumutex.h"

class XtTarget;
class XtTargetRegistry;

class XtConverter {
public:
    explicit XtConverter(XtTargetRegistry* registry);
    virtual ~XtConverter();

    void resetTargetDirectory();
    void setTargetDirectory(const std::string& folder);
    // The project converter's name for setTargetDirectory.
    void scanTargetDirectories(const std::string& folder) { setTargetDirectory(folder); }
    std::string getTargetDirectory() const { return m_targetDirectory; }
    virtual bool convertFile(const std::string& file, int& kind, std::string& name, bool& created);
    virtual bool convert(const std::string& file, const std::string& cpuName, int& kind, std::string& name,
                         bool& created);
    virtual bool saveTarget();

private:
    bool createFromOldFile(const std::string& file, const std::string& cpuName, XtXml& document);
    bool matchExistingTarget(const std::string& name);
    void convertCategories(XtXml& document);
    void postError(const std::string& text);
    void postInfo(const std::string& text);

    std::string m_targetDirectory;
    bool m_addedDirectory = false;
    XtTarget* m_target = nullptr;
    XuMutex m_mutex;
    XtTargetRegistry* m_registry;
};
