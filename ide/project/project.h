// Project: the open project of the IDE. It owns the option defaults of its
// kind, its build configurations, its file registry, its watch list and its
// related files, holds one reference each on the process-wide breakpoint and
// trigger-event lists, tells its observers of configuration changes and
// saves, and keeps the active configuration's target and debug tool in step
// with the target and debug-tool registries in both directions.
//
// A project is made empty by the project factory and filled by the
// composer or a project file reader; the project registry holds it through
// XIProject. Configuration, tool and option names compare ignoring case.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "configuration.h"
#include "xdebugtoolregistry.h"
#include "xiproject.h"
#include "xttargetregistry.h"

class FileRegistry;
class RelatedFileList;
class XIWatchElementList;
class XIBreakpointList;
class XIIceEventList;
class NorbData;
class TavikData;
class Project;

class IProjectListener {
public:
    virtual ~IProjectListener() = default;
    virtual void activeConfigurationChanged(const std::string& /*projectPath*/, const std::string& /*oldName*/,
                                            const std::string& /*newName*/) {}
    virtual void configurationAdded(const std::string& /*projectPath*/, const std::string& /*name*/) {}
    virtual void configurationRemoved(const std::string& /*projectPath*/, const std::string& /*name*/) {}
    virtual void projectSaving(const std::string& /*projectPath*/) {}
    virtual void projectSaved(const std::string& /*projectPath*/, bool /*flag*/) {}
};

// The project adopts the registries' current target and debug tool when they
// change elsewhere.
class ProjectTargetRegistryListener : public XtITargetRegistryListener {
public:
    explicit ProjectTargetRegistryListener(Project* project) : m_project(project) {}
    void currentTargetChanged(const std::string& name) override;
    void currentTargetCleared() override {}
    void targetsChanged() override {}

private:
    Project* m_project;
};

class ProjectDebugToolRegistryListener : public XIDebugToolRegistryListener {
public:
    explicit ProjectDebugToolRegistryListener(Project* project) : m_project(project) {}
    void currentToolChanged(const std::string& name) override;
    void currentToolCleared() override {}
    void toolsChanged() override {}

private:
    Project* m_project;
};

class Project : public XIProject {
public:
    static const char* const TYPE_EXECUTABLE;               // "Executable"
    static const char* const TYPE_STATIC_LIBRARY;           // "Static Library"
    static const char* const INVALID_NAME_CHARACTERS;       // "()$&+[],"
    static const char* const INVALID_NAME_CHARACTERS_TEXT;  // "(, ), $, &, +, [, ], and comma"
    static const char* const INCLUDE_MACRO;                 // "$(INCLUDE)/"

    Project();
    ~Project() override;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // XIProject
    void setPathName(const std::string& path) override;
    const std::string& getPathName() const override { return m_pathName; }
    bool isModified() const override;
    void setModified(bool modified) override;

    bool save(bool flag);
    void setCpu(const std::string& name);
    const std::string& getCpu() const { return m_cpu; }
    const std::string& getType() const { return m_type; }
    const std::string& getName() const { return m_name; }
    FileRegistry* getFileRegistry() const { return m_pFileRegistry.get(); }
    Configuration* getOptionDefaults() const;
    XIWatchElementList* getWatchElementList() const;
    // The process-wide breakpoint list (or the project's own stand-in).
    XIBreakpointList* getBreakpointList() const { return m_pBreakpoints; }
    XIIceEventList* getIceEvents() const { return m_pIceEvents; }
    ConfigurationList* getConfigurations() const { return m_pConfigurations.get(); }
    RelatedFileList* getRelatedFiles() const { return m_pRelatedFiles.get(); }

    bool applyOptionDefaults(Configuration* cfg) const;
    Configuration* addConfiguration(const std::string& name);
    bool removeConfiguration(const std::string& name);
    bool setActiveConfiguration(const std::string& name);
    Configuration* getActiveConfiguration() const;
    const std::string& getActiveConfigurationName() const { return m_activeConfiguration; }
    Configuration* findConfiguration(const std::string& name) const;
    void copyOptionsBetweenConfigurations(const std::string& from, const std::string& to, const OptionPairs& pairs);
    void copyOptionsToConfigurations(const std::string& from, const OptionPairs& pairs);

    bool addListener(IProjectListener* listener);
    bool removeListener(IProjectListener* listener);

    bool isAssemblyOnly() const;
    void setProjectType(const std::string& type) { m_projectType = type; }
    const std::string& getProjectType() const { return m_projectType; }
    bool isCpuSupported(const std::string& name) const;
    bool isIntellisenseBuilt() const { return m_intellisenseBuilt; }
    void setIntellisenseBuilt(bool on) { m_intellisenseBuilt = on; }
    bool isFileListChanged() const { return m_fileListChanged; }
    void setFileListChanged(bool on) { m_fileListChanged = on; }
    bool isNorbAvailable() const { return m_norbAvailable; }

    // Paths and include paths.
    std::string getPathNameForTools(bool longNames) const;
    std::string getDirectory(bool longNames) const;
    std::string getStdIncludePath(const Configuration* cfg, bool useMacro, const std::string& base);
    std::string getUserIncludePath(const Configuration* cfg, bool useMacro, const std::string& base);
    std::string getAsmIncludePath(const Configuration* cfg, bool useMacro, const std::string& base);
    std::string resolveIncludePaths(const std::vector<std::string>& list, const std::string& base, bool useMacro,
                                    bool longNames) const;
    int getLibrarySourceSearchPaths(std::vector<std::string>& list);

    // Target and debug-tool selection.
    void selectTargetAndDebugTool();
    void activateTargetAndDebugTool();
    void activateTarget();
    void activateDebugTool();

    // Public data the composer and the project file readers and writers set
    // and read directly.
    std::string m_projectType;
    std::string m_type;
    std::string m_cpu;
    std::string m_createdBy;
    bool m_rebuildRequired = false;

private:
    void onActiveConfigurationChanged(const std::string& oldName, const std::string& newName);
    template <class Call>
    void notify(Call call);
    // The include folders of one kind: the option entries, then the
    // installation's and the middleware's folders.
    std::string includePath(const Configuration* cfg, bool useMacro, std::string base, const char* tool,
                            const char* key, bool standard, bool assembler);
    NorbData* norbData();
    TavikData* tavikData();

    std::unique_ptr<Configuration> m_pOptionDefaults;
    std::unique_ptr<ConfigurationList> m_pConfigurations;
    std::string m_pathName;
    std::string m_name;
    std::string m_activeConfiguration;
    XIBreakpointList* m_pBreakpoints = nullptr;  // from acquireBreakpointList
    XIIceEventList* m_pIceEvents = nullptr;      // one counted reference, none without a list
    std::unique_ptr<FileRegistry> m_pFileRegistry;
    std::unique_ptr<RelatedFileList> m_pRelatedFiles;
    std::unique_ptr<XIWatchElementList> m_pWatchElementList;
    bool m_modified = false;
    bool m_intellisenseBuilt = false;
    bool m_fileListChanged = false;
    bool m_norbAvailable = false;
    std::vector<IProjectListener*> m_listeners;
    std::unique_ptr<ProjectDebugToolRegistryListener> m_pDebugToolListener;
    std::unique_ptr<ProjectTargetRegistryListener> m_pTargetListener;
};

// The short (8.3) form of a path; on this system the path itself.
std::string toShortPathName(const std::string& path);
int getStandardSourceSearchPaths(std::vector<std::string>& list);
bool isValidProjectName(const std::string& name);
bool isValidProjectFilePath(const std::string& path);
// A target whose file lies in the installation's targets folder.
bool isInstalledTarget(XtTarget* target);
