// The debug-tool registry: tools by name, the current tool, the defaults.
#include "xdebugtoolregistry.h"

#include <algorithm>

#include "files.h"
#include "model_services.h"
#include "registry_entries.h"
#include "xustring.h"

namespace {
std::string keyOf(const std::string& name) { return XuString::upperCopy(name); }
}  // namespace

XDebugToolRegistry::XDebugToolRegistry(void*) {
    XuMutexLock lock(&m_mutex);
    loadDefaults();
}

XDebugToolRegistry::~XDebugToolRegistry() { unloadAll(false); }

void XDebugToolRegistry::loadDefaults() {
    XuMutexLock lock(&m_mutex);
    m_folders.allFamilies = true;
    m_defaultsLoaded = false;
    unloadAll(true);
    std::string dir = XModelServices::get().getConfigDirectory();
    m_defaults.load(modelpath::resolve(dir, kDebugToolDefaultsFile));
    m_defaultsLoaded = m_defaults.isLoaded();
}

bool XDebugToolRegistry::hasTool(const std::string& name) {
    XuMutexLock lock(&m_mutex);
    return !name.empty() && m_entries.count(keyOf(name)) != 0;
}

XDebugTool* XDebugToolRegistry::getTool(const std::string& name) {
    if (name.empty()) return nullptr;
    XuMutexLock lock(&m_mutex);
    auto it = m_entries.find(keyOf(name));
    if (it != m_entries.end()) {
        Entry& e = it->second;
        if (e.tool) return e.tool.get();
        std::string folder = e.folder.empty() ? getDefaultToolDirectory() : e.folder;
        if (isValidFileName(name) && !folder.empty()) {
            auto tool =
                std::make_unique<XDebugTool>(modelpath::resolve(folder, name + kDebugToolFileExtension), m_defaults);
            if (tool->isValid()) e.tool = std::move(tool);
        }
        if (e.tool) return e.tool.get();
    }
    postMessage("Could not open the file for the debug tool " + name);
    return nullptr;
}

XDebugTool* XDebugToolRegistry::createTool(const std::string& name, int kind, bool overwrite) {
    XuMutexLock lock(&m_mutex);
    std::string folder = getDefaultToolDirectory();
    return folder.empty() ? nullptr : createCommon(name, folder, kind, nullptr, overwrite);
}

XDebugTool* XDebugToolRegistry::createToolIn(const std::string& name, const std::string& folder, int kind,
                                             bool overwrite) {
    return createCommon(name, folder, kind, nullptr, overwrite);
}

XDebugTool* XDebugToolRegistry::createToolLike(const std::string& name, XDebugTool* source, bool overwrite) {
    XuMutexLock lock(&m_mutex);
    std::string folder = getDefaultToolDirectory();
    return folder.empty() || !source ? nullptr : createCommon(name, folder, 0, source, overwrite);
}

XDebugTool* XDebugToolRegistry::createToolLikeIn(const std::string& name, const std::string& folder, XDebugTool* source,
                                                 bool overwrite) {
    return source ? createCommon(name, folder, 0, source, overwrite) : nullptr;
}

XDebugTool* XDebugToolRegistry::createCommon(const std::string& name, const std::string& folder, int kind,
                                             XDebugTool* source, bool overwrite) {
    if (name.empty() || folder.empty()) return nullptr;
    XuMutexLock lock(&m_mutex);
    // The name becomes a file name: a separator or "." / ".." would place
    // the file elsewhere.
    if (!isValidFileName(name)) {
        postMessage("Invalid name for a debug tool: " + name);
        return nullptr;
    }
    auto it = m_entries.find(keyOf(name));
    if (it != m_entries.end()) {
        if (!overwrite) {
            postMessage("Attempt to create a duplicate debug tool with the same name " + name);
            return nullptr;
        }
        if (it->second.tool) it->second.tool->save(false);
        m_entries.erase(it);
    }
    std::unique_ptr<XDebugTool> tool = source ? std::make_unique<XDebugTool>(name, folder, source)
                                              : std::make_unique<XDebugTool>(name, folder, kind, m_defaults);
    XDebugTool* raw = tool.get();
    return addTool(name, folder, tool) ? raw : nullptr;
}

bool XDebugToolRegistry::addTool(const std::string& name, const std::string& folder,
                                 std::unique_ptr<XDebugTool>& tool) {
    if (!tool || name.empty() || folder.empty()) return false;
    XuMutexLock lock(&m_mutex);
    if (!m_folders.contains(folder)) {
        postMessage("Invalid directory specified for debug tool file");
        return false;
    }
    if (!tool->isValid()) return false;
    Entry e;
    e.kind = tool->getKind();
    e.folder = modelpath::folder(folder);
    e.tool = std::move(tool);
    e.name = name;
    m_entries[keyOf(name)] = std::move(e);
    notifyToolsChanged();
    return true;
}

bool XDebugToolRegistry::deleteTool(const std::string& name, bool deleteFile) {
    XuMutexLock lock(&m_mutex);
    bool result = true;
    auto it = name.empty() ? m_entries.end() : m_entries.find(keyOf(name));
    if (it == m_entries.end()) return true;
    Entry& e = it->second;
    if (e.tool) {
        if (deleteFile && !e.tool->isNew()) {
            std::string path = e.tool->getFilePath();
            if (path.empty() || !velmora::platform::removeFile(path)) {
                postMessage("Error deleting file for debug tool " + name);
                result = false;
            }
        }
    } else if (!e.folder.empty() && deleteFile) {
        if (!velmora::platform::removeFile(e.folder + e.name + kDebugToolFileExtension)) {
            postMessage("Error deleting file for debug tool " + name);
            result = false;
        }
    }
    m_entries.erase(it);
    if (XuString::equalsNoCase(name, m_currentName)) setCurrentTool("");
    notifyToolsChanged();
    return result;
}

XDebugTool* XDebugToolRegistry::getCurrentTool() {
    XuMutexLock lock(&m_mutex);
    if (m_currentName.empty()) return nullptr;
    auto it = m_entries.find(keyOf(m_currentName));
    if (it == m_entries.end()) return nullptr;
    return it->second.tool ? it->second.tool.get() : getTool(m_currentName);
}

std::string XDebugToolRegistry::getCurrentToolName() {
    XuMutexLock lock(&m_mutex);
    return m_currentName;
}

bool XDebugToolRegistry::setCurrentTool(const std::string& name) {
    XuMutexLock lock(&m_mutex);
    if (name == m_currentName) return true;
    if (XuString::equalsNoCase(name, m_currentName) && !name.empty()) return true;
    if (name.empty()) {
        m_currentName.clear();
        notifyCurrentToolCleared();
        return true;
    }
    if (m_entries.count(keyOf(name)) == 0) return false;
    m_currentName = name;
    notifyCurrentToolChanged();
    return true;
}

bool XDebugToolRegistry::getToolNames(std::vector<std::string>& out) { return getToolNamesOfKind(-1, out); }

bool XDebugToolRegistry::getToolNamesOfKind(int kind, std::vector<std::string>& out) {
    XuMutexLock lock(&m_mutex);
    out.clear();
    for (const auto& [key, e] : m_entries)
        if (!e.name.empty() && (kind < 0 || e.kind == kind)) out.push_back(e.name);
    return !out.empty();
}

void XDebugToolRegistry::saveAll(bool force) {
    XuMutexLock lock(&m_mutex);
    for (auto& [key, e] : m_entries)
        if (e.tool) e.tool->save(force);
}

void XDebugToolRegistry::reloadAll(bool force) {
    XuMutexLock lock(&m_mutex);
    reloadRegistryEntries(
        m_entries, &Entry::tool, &XDebugTool::isModified, force,
        [this](const std::string& path) { return std::make_unique<XDebugTool>(path, m_defaults); },
        [](const std::string& key) { postMessage("Could not load information for the debug tool " + key); });
    rescan();
}

bool XDebugToolRegistry::addSearchPath(const std::string& folder, bool append, bool isDefault) {
    XuMutexLock lock(&m_mutex);
    saveAll(false);
    if (!m_folders.add(folder, "", append, isDefault)) return false;
    rescan();
    return true;
}

std::string XDebugToolRegistry::getDefaultToolDirectory() {
    XuMutexLock lock(&m_mutex);
    std::vector<std::string> paths;
    if (!m_folders.getPaths(paths) || !m_defaultsLoaded) return std::string();
    std::string first = m_folders.getFirstDefault();
    return first.empty() ? first : modelpath::folder(first);
}

void XDebugToolRegistry::rescan() {
    XuMutexLock lock(&m_mutex);
    saveAll(false);
    std::vector<std::string> folders;
    m_folders.getPaths(folders);
    rescanRegistryEntries(m_entries, &Entry::tool, folders, kDebugToolFileExtension, debugToolNameFromPath,
                          [](const std::string& path, Entry& e) {
                              std::string commType;
                              if (!XuXml::peekElementText(path, "commType", commType)) return false;
                              debugToolKindFromName(commType, e.kind);
                              return true;
                          });
    notifyToolsChanged();
    if (!m_currentName.empty() && m_entries.count(keyOf(m_currentName)) == 0) setCurrentTool("");
}

void XDebugToolRegistry::unloadAll(bool save) {
    XuMutexLock lock(&m_mutex);
    if (save) saveAll(false);
    m_defaults.clear();
    m_entries.clear();
}

bool XDebugToolRegistry::addListener(XIDebugToolRegistryListener* listener) {
    XuMutexLock lock(&m_mutex);
    return m_listeners.add(listener);
}

void XDebugToolRegistry::removeListener(XIDebugToolRegistryListener* listener) {
    XuMutexLock lock(&m_mutex);
    m_listeners.remove(listener);
}

void XDebugToolRegistry::notifyCurrentToolChanged() {
    m_listeners.tellAll([&](auto* l) {
        if (m_currentName.empty()) l->currentToolCleared();
        else l->currentToolChanged(m_currentName);
    });
}

void XDebugToolRegistry::notifyCurrentToolCleared() {
    m_listeners.tellAll([&](auto* l) { l->currentToolCleared(); });
}

void XDebugToolRegistry::notifyToolsChanged() {
    m_listeners.tellAll([&](auto* l) { l->toolsChanged(); });
}

void XDebugToolRegistry::postMessage(const std::string& text) {
    XModelServices::get().post("Notice", kOutputError, text + "\n");
}
