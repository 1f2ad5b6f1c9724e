// XtTargetRegistry: every target of the installation and of the open
// projects, and the current target.
//
// Target files ("<name>.ttgt") are found in the search folders of the active
// family group; a target is loaded on first use and kept. The registry
// follows the CPU registry's changes of CPU and family group, and tells its
// listeners of every change. It also creates, copies, moves, imports and
// deletes targets and their files.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "listener_list.h"
#include "xcpuregistry.h"
#include "xtdirectory.h"
#include "xttarget.h"
#include "xumutex.h"

class XtITargetRegistryListener {
public:
    virtual ~XtITargetRegistryListener() = default;
    virtual void currentTargetChanged(const std::string& name) = 0;
    virtual void currentTargetCleared() = 0;
    virtual void targetsChanged() {}
};

// The name without a connection suffix (" - USB" and the like).
std::string targetBaseName(const std::string& name);

class XtTargetRegistry : public XICpuRegistryListener {
public:
    explicit XtTargetRegistry(XCpuRegistry* cpuRegistry);
    ~XtTargetRegistry() override;

    bool initialise(bool saveFirst);
    bool clear(bool saveFirst);
    bool rescan();

    bool hasTarget(const std::string& name);
    XtTarget* getTarget(const std::string& name);
    bool getTargetDirectory(const std::string& name, std::string& folder);
    bool getTargetNames(const std::string& cpuName, const std::string& familyName, std::vector<std::string>& out);
    bool isTargetListed(const std::string& name, const std::string& cpuName, const std::string& familyName);
    bool getTargetNameMap(const std::string& cpuName, const std::string& familyName,
                          std::map<std::string, std::string>& out);

    std::string getCurrentTargetName();
    XtTarget* getCurrentTarget();
    bool setCurrentTarget(const std::string& name);
    bool releaseCurrentTarget();

    bool addSearchPath(const std::string& folder, const std::string& familyGroup, bool append, bool isDefault);
    bool removeSearchPath(const std::string& folder);
    bool getSearchPaths(std::vector<std::string>& out, const std::string& familyGroup);
    bool getSearchPathsFiltered(std::vector<std::string>& out, bool nonDefault, const std::string& familyGroup);
    std::string getDefaultTargetDirectory();

    // Saves the targets that are new or (unless force) changed; an installed
    // target is never written.
    void saveAll(bool force);
    // A target loaded from the installation's targets folder (not one just
    // created there): its file is never written by a copy.
    static bool isInstalledTarget(const XtTarget& target);
    bool reloadAll(bool force);

    bool addListener(XtITargetRegistryListener* listener);
    void removeListener(XtITargetRegistryListener* listener);

    // Target file operations.
    XtTarget* createTarget(const std::string& name, const std::string& cpuName, bool replace);
    XtTarget* createTargetIn(const std::string& name, const std::string& cpuName, const std::string& folder,
                             bool replace);
    XtTarget* createTargetLike(const std::string& name, const std::string& cpuName, XtTarget* source, bool replace);
    XtTarget* createTargetCopyIn(const std::string& name, const std::string& cpuName, const std::string& folder,
                                 XtTarget* source, bool replace, bool registerIt);
    bool registerTarget(const std::string& name, const std::string& folder, std::unique_ptr<XtTarget>& target);
    bool copyTarget(const std::string& newName, const std::string& destination, XtTarget* source, bool move);
    bool copyTargetFile(const std::string& sourcePath, const std::string& destination, bool move);
    bool importTargetFile(const std::string& path, const std::string& destination);
    bool moveTarget(const std::string& name, const std::string& destination);
    bool deleteTarget(const std::string& name, bool deleteFile);

    // XICpuRegistryListener
    void cpuChanged(const std::string& cpuName, const std::string& familyName) override;
    void familyGroupChanged(const std::string& group) override;
    void unused() override {}

    static void postMessage(const std::string& text);

private:
    struct Entry {
        std::string cpuName;
        std::vector<std::string> familyList;
        std::string folder;
        std::string name;
        bool cpuMatch = false;
        std::unique_ptr<XtTarget> target;
    };
    bool servesFamily(const Entry& e, const std::string& family, bool strict);
    XtTarget* createCommon(const std::string& name, const std::string& cpuName, const std::string& folder,
                           XtTarget* source, bool replace, bool registerIt, bool copy);
    void notifyCurrentTargetChanged(const std::string& name);
    void notifyCurrentTargetCleared();
    void notifyTargetsChanged();

    XtDirectory m_directory;
    std::string m_currentName;
    std::map<std::string, Entry> m_entries;
    ListenerList<XtITargetRegistryListener> m_listeners;
    std::string m_familyGroup;
    bool m_initialised = false;
    XuMutex m_mutex;
    XCpuRegistry* m_cpuRegistry;
    bool m_clearingCurrent = false;
    std::unique_ptr<XtTarget> m_unregistered;  // a copy handed out without registering
};
