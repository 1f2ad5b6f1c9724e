// XCpuRegistry: the installation's CPU database.
//
// Reads the family groups, families and CPUs from "DefaultCpuConfigs.xml",
// creates and keeps every XCpu asked for, keeps the current family group and
// CPU and tells its listeners when they change, finds CPU and register files
// in its search folders and reads tool settings from the tools INI files.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "listener_list.h"
#include "xcpu.h"
#include "xtdirectory.h"
#include "xtxml.h"
#include "xumutex.h"

// Declares the CPU registry and the interface through which it reports changes. Listeners learn of
// a new current CPU, a new family group and a CPU loaded for the first time; only the last has an
// empty default. CPUs and register documents are owned by maps in the registry, and the pointers
// it hands out lead into those maps. The current CPU and group change together through
// setCurrentCpu, while a change of group alone leaves no current CPU.
class XICpuRegistryListener {
public:
    virtual ~XICpuRegistryListener() = default;
    virtual void cpuChanged(const std::string& cpuName, const std::string& cpuFamily) = 0;
    virtual void familyGroupChanged(const std::string& groupName) = 0;
    virtual void unused() = 0;
    virtual void cpuLoaded(const std::string& /*cpuName*/) {}
};

// Tool indexes of the tool table.
enum CpuToolIndex {
    // These values index the tables in XCpuRegistry::getToolFile, so both must keep the same order
    // from 0 on.
    kToolCompiler = 0,
    kToolAssembler,
    kToolLinker,
    kToolLibrarian,
    kToolWebtoc,
    kToolDisassembler,
    // This is 6, the highest index getToolFile accepts; a further tool needs a higher limit and an
    // entry in both tables.
    kToolConvert,
};

class XCpuRegistry {
public:
    XCpuRegistry();
    virtual ~XCpuRegistry();
    // Copying is ruled out because each XCpu is created with a pointer to its registry.
    XCpuRegistry(const XCpuRegistry&) = delete;
    XCpuRegistry& operator=(const XCpuRegistry&) = delete;

    bool isLoaded() const { return m_loaded; }
    const XtXml& getDocument() const { return m_document; }

    XCpu* getCpu(const std::string& name);
    bool isCpuLoaded(const std::string& name);
    bool getCpuFamilyOf(const std::string& name, std::string& family);
    bool getFamilies(const std::string& group, std::vector<std::string>& out);
    bool getCpus(const std::string& family, std::vector<std::string>& out);
    bool isFlashSupported() const;

    bool setCurrentFamilyGroup(const std::string& name);
    // Returns the family group, such as "Draxi", not the CPU's family, which getCurrentCpuFamily
    // gives.
    std::string getActiveFamily() const { return m_currentGroup; }
    int getFamilyNumber() const;
    bool setCurrentCpu(const std::string& name);
    XCpu* getCurrentCpu() const { return m_currentCpu; }
    void getCurrentCpuName(std::string& out) const;
    void getCurrentCpuFamily(std::string& out) const;
    bool addListener(XICpuRegistryListener* listener);
    void removeListener(XICpuRegistryListener* listener);

    bool addSearchPath(const std::string& folder, const std::string& group, bool append);
    bool getSearchPaths(std::vector<std::string>& out, const std::string& group);
    std::string findFile(const std::string& fileName, const std::string& group);
    std::string findCpuFilePath(const std::string& cpuName);
    const XtXml* getRegisterDocument(const std::string& family);
    bool readToolSetting(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& defaultValue, std::string& value);
    bool getToolFile(int toolIndex, std::string& file);

private:
    void load();
    void mergeTestModeMemory();
    void notifyCpuChanged(const std::string& name, const std::string& family);
    void notifyFamilyGroupChanged(const std::string& group);
    void notifyCpuLoaded(const std::string& name);

    XtXml m_document;
    // Keyed by the CPU name in upper case.
    std::map<std::string, std::unique_ptr<XCpu>> m_cpus;
    // Keyed by the family name exactly as passed, so letter case matters here.
    std::map<std::string, std::unique_ptr<XtXml>> m_registerDocs;
    // Not owned: points into m_cpus, or is null.
    XCpu* m_currentCpu = nullptr;
    ListenerList<XICpuRegistryListener> m_listeners;
    bool m_loaded = false;
    XtDirectory m_folders;
    std::string m_currentGroup;
    mutable XuMutex m_mutex;
    bool m_inSetCurrentCpu = false;
};
