// The CPU database, its family groups and the current CPU.
#include "xcpuregistry.h"

#include <algorithm>

#include "files.h"
#include "ini.h"
#include "model_services.h"
#include "xustring.h"

// Loads the CPU database once and then builds CPUs and register documents on demand, keeping both
// until the registry is destroyed. Asking for a CPU can also change the current one: getCpu calls
// setCurrentCpu, which calls getCpu back, and m_inSetCurrentCpu ends that loop. Such nested calls
// lock m_mutex again on the same thread, so it has to be recursive, and listeners are told while
// it is held. File lookups for CPUs, registers and tool settings go through the search folders in
// m_folders.
XCpuRegistry::XCpuRegistry() { load(); }

// The CPUs were given a pointer to this registry, so they are released here while it is still
// whole. m_currentCpu points into m_cpus and is reset before its target goes away.
XCpuRegistry::~XCpuRegistry() {
    XuMutexLock lock(&m_mutex);
    m_document.clear();
    m_currentCpu = nullptr;
    m_cpus.clear();
    m_registerDocs.clear();
}

void XCpuRegistry::load() {
    XuMutexLock lock(&m_mutex);
    std::string dir = XModelServices::get().getConfigDirectory();
    m_document.clear();
    m_document.load(modelpath::resolve(dir, kCpuDatabaseFile));
    m_loaded = m_document.isLoaded();
    // Once the database is there, folders count by family group.
    m_folders.allFamilies = !m_loaded;
}

// Names differing only in case share one object, because the key is upper case. The registry owns
// the result, which stays valid until the registry is destroyed. A CPU whose file is missing or
// does not load gives null and is not remembered, so a later call tries again.
XCpu* XCpuRegistry::getCpu(const std::string& name) {
    if (!m_loaded || name.empty()) return nullptr;
    XuMutexLock lock(&m_mutex);
    std::string key = XuString::upperCopy(name);
    XCpu* cpu = nullptr;
    auto it = m_cpus.find(key);
    if (it != m_cpus.end()) {
        cpu = it->second.get();
    } else {
        std::string folder = findCpuFilePath(name);
        if (folder.empty()) return nullptr;
        auto made = std::make_unique<XCpu>(name, folder, this);
        if (!made->isLoaded()) return nullptr;
        cpu = made.get();
        // Stored before listeners are told, so a listener that calls getCpu for this name finds
        // the object and does not build a second one.
        m_cpus[key] = std::move(made);
        notifyCpuLoaded(name);
    }
    // The CPU becomes current if there was none or if it belongs to another family group. With
    // "Draxi" current, asking for a Tirra CPU switches to it, but asking for another Draxi CPU
    // does not.
    if (m_currentGroup.empty() || m_currentCpu == nullptr) {
        setCurrentCpu(name);
    } else {
        std::string group;
        cpu->getStringValue(XVAL_CPU_FAMILY_GROUP, group);
        if (!XuString::equalsNoCase(group, m_currentGroup)) setCurrentCpu(name);
    }
    return cpu;
}

bool XCpuRegistry::isCpuLoaded(const std::string& name) {
    if (!m_loaded || name.empty()) return false;
    XuMutexLock lock(&m_mutex);
    return m_cpus.count(XuString::upperCopy(name)) != 0;
}

// Goes through getCpu, so it may load the CPU and make it current; isCpuLoaded has no such effect.
bool XCpuRegistry::getCpuFamilyOf(const std::string& name, std::string& family) {
    XCpu* cpu = getCpu(name);
    if (cpu == nullptr) return false;
    cpu->getStringValue(XVAL_CPU_FAMILY, family);
    return true;
}

// Lists only families with at least one CPU whose file can be found. A current family group must
// already be set, even though the group to list is passed in.
bool XCpuRegistry::getFamilies(const std::string& group, std::vector<std::string>& out) {
    if (m_currentGroup.empty() || !m_loaded) return false;
    out.clear();
    std::vector<std::string> families;
    m_document.getTexts("/CpuFamilyGroup[@name=" + group + "]/cpuFamily", families);
    for (const auto& family : families) {
        std::vector<std::string> cpus;
        if (getCpus(family, cpus)) out.push_back(family);
    }
    return !out.empty();
}

bool XCpuRegistry::getCpus(const std::string& family, std::vector<std::string>& out) {
    if (!m_loaded) return false;
    out.clear();
    std::vector<std::string> cpus;
    m_document.getTexts("/CpuFamily[@name=" + family + "]/cpu", cpus);
    // A CPU named in the database counts only if its file is in a search folder.
    for (const auto& cpu : cpus)
        if (!findCpuFilePath(cpu).empty()) out.push_back(cpu);
    return !out.empty();
}

// The current CPU decides if there is one, otherwise the database entry of the current group. That
// entry counts as yes for "true" in any letter case or for text starting with 1; a missing entry
// means no.
bool XCpuRegistry::isFlashSupported() const {
    if (!m_loaded) return false;
    if (m_currentCpu) return m_currentCpu->isFlashSupported();
    if (m_currentGroup.empty()) return false;
    std::string text;
    m_document.getText("/CpuFamilyGroup[@name=" + m_currentGroup + "]/Memory/flashSupported", text);
    return XuString::equalsNoCase(text, "true") || (!text.empty() && text[0] == '1');
}

// Naming the group that is already current, in any letter case, succeeds without telling
// listeners. An unknown group changes nothing and gives false.
bool XCpuRegistry::setCurrentFamilyGroup(const std::string& name) {
    if (XuString::equalsNoCase(name, m_currentGroup)) return true;
    XuMutexLock lock(&m_mutex);
    if (!m_document.exists("/CpuFamilyGroup[@name=" + name + "]")) return false;
    // The old CPU belongs to the old group, so listeners of the group change see no current CPU.
    m_currentCpu = nullptr;
    m_currentGroup = name;
    notifyFamilyGroupChanged(name);
    mergeTestModeMemory();
    return true;
}

// Returns 99 if no group is set or the group is not in the table. XDebugTool::isDebuggingAllowed
// compares the result with 2, so the numbers must stay as they are.
int XCpuRegistry::getFamilyNumber() const {
    static const std::pair<const char*, int> kGroups[] = {
        {"Draxi", 1}, {"Tirra", 0}, {"Pella", 2}, {"Morva", 3}, {"Quarn", 4}};
    for (const auto& [group, number] : kGroups)
        if (XuString::equalsNoCase(m_currentGroup, group)) return number;
    return 99;
}

bool XCpuRegistry::setCurrentCpu(const std::string& name) {
    if (!m_loaded) return false;
    XuMutexLock lock(&m_mutex);
    // getCpu below may call back into this method, and that inner call ends here. The flag stays
    // set while listeners are told, so a listener's own call also returns true without changing
    // the CPU.
    if (m_inSetCurrentCpu) return true;
    m_inSetCurrentCpu = true;
    bool result = false;
    XCpu* cpu = getCpu(name);
    if (cpu) {
        std::string group, cpuName, family;
        cpu->getStringValue(XVAL_CPU_FAMILY_GROUP, group);
        // Must come before m_currentCpu is assigned, because a change of group sets that pointer
        // to null.
        setCurrentFamilyGroup(group);
        m_currentCpu = cpu;
        cpu->getStringValue(XVAL_CPU, cpuName);
        cpu->getStringValue(XVAL_CPU_FAMILY, family);
        notifyCpuChanged(cpuName, family);
        result = true;
    }
    m_inSetCurrentCpu = false;
    return result;
}

void XCpuRegistry::getCurrentCpuName(std::string& out) const {
    out.clear();
    if (m_currentCpu) m_currentCpu->getStringValue(XVAL_CPU, out);
}

void XCpuRegistry::getCurrentCpuFamily(std::string& out) const {
    out.clear();
    if (m_currentCpu) m_currentCpu->getStringValue(XVAL_CPU_FAMILY, out);
}

bool XCpuRegistry::addListener(XICpuRegistryListener* listener) { return m_listeners.add(listener); }

void XCpuRegistry::removeListener(XICpuRegistryListener* listener) { m_listeners.remove(listener); }

bool XCpuRegistry::addSearchPath(const std::string& folder, const std::string& group, bool append) {
    XuMutexLock lock(&m_mutex);
    return m_folders.add(folder, group, append, false);
}

bool XCpuRegistry::getSearchPaths(std::vector<std::string>& out, const std::string& group) {
    XuMutexLock lock(&m_mutex);
    if (!group.empty()) return m_folders.getPathsOf(group, out);
    // Without a group, folders of every family are wanted, so the switch is turned on for this one
    // query and then restored. The lock keeps other calls that take it from seeing the temporary
    // value.
    bool saved = m_folders.allFamilies;
    m_folders.allFamilies = true;
    bool found = m_folders.getPaths(out);
    m_folders.allFamilies = saved;
    return found;
}

// Returns the folder that holds the file, not the full path, so callers join the name themselves.
// The first folder with a match wins, and an empty string means not found.
std::string XCpuRegistry::findFile(const std::string& fileName, const std::string& group) {
    std::vector<std::string> folders;
    getSearchPaths(folders, group);
    for (const auto& folder : folders)
        if (!velmora::platform::findInstallFile(folder, fileName).empty()) return folder;
    return std::string();
}

std::string XCpuRegistry::findCpuFilePath(const std::string& cpuName) {
    if (!m_loaded) return std::string();
    return findFile(cpuName + kCpuFileExtension, "");
}

// Loads a family's register document on first use and keeps ownership of it. Failures are not
// cached, so a file added later is picked up by the next call.
const XtXml* XCpuRegistry::getRegisterDocument(const std::string& family) {
    if (family.empty()) return nullptr;
    auto it = m_registerDocs.find(family);
    if (it != m_registerDocs.end()) return it->second.get();
    std::string file = family + kRegisterFileExtension;
    std::string folder = findFile(file, "");
    auto doc = std::make_unique<XtXml>();
    if (folder.empty() || doc->load(modelpath::resolve(folder, file)) != 0) return nullptr;
    const XtXml* result = doc.get();
    m_registerDocs[family] = std::move(doc);
    return result;
}

// Searches for one INI setting in three places: the given file, a file of the same name in the
// folders of the current group, and one in the configuration directory. The first non-empty text
// wins. If there is none, value gets the default and the result is false, which lets a caller go
// on to another file.
bool XCpuRegistry::readToolSetting(const std::string& file, const std::string& section, const std::string& key,
                                   const std::string& defaultValue, std::string& value) {
    auto readFrom = [&](const std::string& path) {
        velmora::formats::IniFile ini;
        std::string text;
        if (path.empty() || !ini.load(path) || !ini.getString(section, key, text) || text.empty()) return false;
        value = text;
        return true;
    };
    std::string name = modelpath::fileNameOf(file);
    std::string direct = velmora::platform::findInstallFile(modelpath::directoryOf(file), name);
    if (readFrom(direct.empty() ? file : direct)) return true;
    std::string folder = findFile(name, m_currentGroup);
    if (!folder.empty() && readFrom(modelpath::resolve(folder, name))) return true;
    std::string dir = XModelServices::get().getConfigDirectory();
    if (readFrom(modelpath::resolve(dir, name))) return true;
    value = defaultValue;
    return false;
}

bool XCpuRegistry::getToolFile(int toolIndex, std::string& file) {
    // Both tables are indexed by CpuToolIndex and must keep its order: index 3 is the librarian in
    // each. The value ids serve the current CPU, the keys serve the INI files when there is no
    // CPU.
    static const int kValueIds[] = {XVAL_TOOL_COMPILER, XVAL_TOOL_ASSEMBLER,    XVAL_TOOL_LINKER, XVAL_TOOL_LIBRARIAN,
                                    XVAL_TOOL_WEBTOC,   XVAL_TOOL_DISASSEMBLER, XVAL_HAS_TCONVERT};
    static const char* const kKeys[] = {"Compiler", "Assembler",    "Linker",  "Librarian",
                                        "WEBTOC",   "Disassembler", "TConvert"};
    if (toolIndex < 0 || toolIndex > 6) return false;
    if (m_currentCpu) return m_currentCpu->getToolFile(kValueIds[toolIndex], file);
    std::string dir = XModelServices::get().getConfigDirectory();
    std::string familyIni = dir + (m_currentGroup.empty() ? kToolsIniFile : m_currentGroup + "_tools.ini");
    if (readToolSetting(familyIni, "Tools", kKeys[toolIndex], "", file)) return true;
    return readToolSetting(dir + kToolsIniFile, "Tools", kKeys[toolIndex], "", file);
}

// Merges the current group's Memory entries from the test mode file into the loaded database, in
// memory only. It needs m_currentGroup to be set already. If the file or either Memory element is
// missing, the database stays as it is.
void XCpuRegistry::mergeTestModeMemory() {
    XtXml testMode;
    std::string dir = XModelServices::get().getConfigDirectory();
    if (testMode.load(modelpath::resolve(dir, kTestModeFile)) != 0) return;
    std::string path = "/CpuFamilyGroup[@name=" + m_currentGroup + "]/Memory";
    XuXmlElement source = testMode.find(path);
    XuXmlElement destination = m_document.find(path);
    if (source.isNull() || destination.isNull()) return;
    std::vector<XuXmlElement> children;
    source.getChildren(children);
    m_document.mergeElements(destination, children, path, {}, false, false);
}

void XCpuRegistry::notifyCpuChanged(const std::string& name, const std::string& family) {
    m_listeners.tellAll([&](auto* l) { l->cpuChanged(name, family); });
}

void XCpuRegistry::notifyFamilyGroupChanged(const std::string& group) {
    if (group.empty()) return;
    m_listeners.tellAll([&](auto* l) { l->familyGroupChanged(group); });
}

void XCpuRegistry::notifyCpuLoaded(const std::string& name) {
    m_listeners.tellAll([&](auto* l) { l->cpuLoaded(name); });
}
