// The file registry and the file kinds.
#include "fileregistry.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>

#include "debugdata.h"
#include "depparser.h"
#include "project.h"
#include "projectxml.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xstateregistry.h"
#include "xupath.h"
#include "xustring.h"

// ---------------------------------------------------------------------------
// File kinds

namespace {

std::map<int, std::set<std::string>>& typeTable() {
    static std::map<int, std::set<std::string>> table;
    return table;
}

std::mutex& typeTableMutex() {
    static std::mutex m;
    return m;
}

const char* const kWebFilesSection = "FileTypes\\Web Files";

// The built-in extensions by type; type 8 only when the settings name none.
const std::pair<int, std::vector<const char*>> kFixedTypes[] = {
    {FILE_C, {".c"}},
    {FILE_CPP, {".cpp"}},
    {FILE_HEADER, {".h"}},
    {FILE_ASM, {".asm", ".s", ".src"}},
    {FILE_INCLUDE, {".inc"}},
    {FILE_LIBRARY, {".lib"}},
    {FILE_OBJECT, {".obj", ".o"}},
    {FILE_LISTING, {".lst", ".lis"}},
    {FILE_HEX, {".hex"}},
};
const std::vector<const char*> kBuiltInWebFiles = {".html", ".htm", ".gif", ".jpg",   ".jpeg",
                                                   ".js",   ".css", ".jar", ".class", ".wav"};

void addWebPatterns(std::set<std::string>& web, const std::string& value) {
    const std::size_t bar = value.find('|');
    if (bar == std::string::npos) return;
    std::string patterns = value.substr(bar + 1);
    if (patterns.empty()) return;
    XuString::removeChar(patterns, '*');
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = patterns.find(';', start);
        if (semi == std::string::npos) {
            if (start < patterns.size()) web.insert(patterns.substr(start));
            return;
        }
        web.insert(patterns.substr(start, semi - start));
        start = semi + 1;
    }
}

void loadWebFiles(std::set<std::string>& web) {
    Core* core = Core::acquire();
    try {
        AppOptions* options = core->getAppOptions();
        const bool fromRegistry = !options->hasIniFile();
        const std::string defaults = options->getDefaultsFile();
        int count = options->getInt(kWebFilesSection, "GroupCount", 0, fromRegistry, "");
        if (count < 1) count = options->getInt(kWebFilesSection, "GroupCount", 0, false, defaults);
        for (int i = 0; i < count; ++i) {
            const std::string key = "Group_" + std::to_string(i);
            std::string value = options->getString(kWebFilesSection, key, "", fromRegistry, "");
            if (value.empty()) value = options->getString(kWebFilesSection, key, "", false, defaults);
            if (!value.empty()) addWebPatterns(web, value);
        }
    } catch (...) {
        Core::release();
        throw;
    }
    Core::release();
}

}  // namespace

void loadFileTypeGroups() {
    std::lock_guard<std::mutex> lock(typeTableMutex());
    auto& table = typeTable();
    if (!table.empty()) return;
    for (const auto& [type, extensions] : kFixedTypes) table[type].insert(extensions.begin(), extensions.end());
    if (!isDraxiFamily()) return;
    std::set<std::string>& web = table[FILE_WEB];
    loadWebFiles(web);
    if (web.empty()) web.insert(kBuiltInWebFiles.begin(), kBuiltInWebFiles.end());
}

void reloadFileTypeGroups() {
    {
        std::lock_guard<std::mutex> lock(typeTableMutex());
        typeTable().clear();
    }
    loadFileTypeGroups();
}

std::set<std::string>& getFileTypeGroup(int type) { return typeTable()[type]; }

namespace {

// The registry lets go of its handle on an entry. An entry that other
// handles still hold is detached now: its dependencies are released as its
// end would release them, and it stops pointing at the registry.
void letGo(std::unique_ptr<File>& handle, bool releaseDependencies) {
    FileImpl* impl = handle ? handle->getImpl() : nullptr;
    if (impl) impl->m_listedIn = nullptr;
    if (impl && impl->m_referenceCount > 1 && impl->m_pRegistry) {
        if (releaseDependencies) impl->releaseDependencies();
        impl->m_pRegistry = nullptr;
        impl->m_removed = true;
    }
    handle.reset();
}

bool inGroup(int type, const std::string& extension) {
    auto it = typeTable().find(type);
    return it != typeTable().end() && it->second.count(extension) != 0;
}

}  // namespace

int classifyFileName(const std::string& name) {
    std::string path = name;
    XuPath::toSlashes(path);
    const std::string extension = XuString::lowerCopy(XuPath::extensionOf(path));
    if (typeTable().empty()) loadFileTypeGroups();
    for (int type = FILE_C; type <= FILE_LISTING; ++type)
        if (inGroup(type, extension)) return type;
    if (isDraxiFamily() && inGroup(FILE_WEB, extension)) return FILE_WEB;
    if (inGroup(FILE_HEX, extension)) return FILE_HEX;
    return FILE_OTHER;
}

bool isProjectFileExtension(const std::string& extension) {
    const std::string lower = XuString::lowerCopy(extension);
    if (typeTable().empty()) loadFileTypeGroups();
    for (int type : {FILE_C, FILE_HEADER, FILE_ASM, FILE_INCLUDE, FILE_LIBRARY, FILE_OBJECT, FILE_HEX})
        if (inGroup(type, lower)) return true;
    return isDraxiFamily() && inGroup(FILE_WEB, lower);
}

// ---------------------------------------------------------------------------
// FileRegistry

FileRegistry::FileRegistry(Project* project)
    : m_pProject(project),
      m_baseDirectory(XuPath::currentDirectory(true)),
      m_pCParser(std::make_unique<DepParserCfile>()),
      m_pAsmParser(std::make_unique<DepParserAsmfile>()) {
    loadFileTypeGroups();
}

FileRegistry::~FileRegistry() {
    m_destroying = true;
    removeAll();
}

std::string FileRegistry::makeKey(const std::string& path) {
    std::string key = path;
    return XuPath::toSlashes(key);
}

void FileRegistry::setBaseDirectory(const std::string& folder) {
    m_baseDirectory = folder;
    XuPath::addTrailingSeparator(m_baseDirectory);
}

bool FileRegistry::addFile(File& file, bool notify) {
    if (m_destroying) return false;
    const std::string path = file.getPathName();
    if (path.empty()) return false;
    XuMutexLock lock(&m_mutex);
    const std::string key = makeKey(path);
    auto it = m_files.find(key);
    if (it != m_files.end()) {
        if (!it->second->isExternal() || file.isExternal()) return true;
        removeFile(key);
        m_modified = true;
    }
    if (m_files.count(key)) return false;
    auto handle = std::make_unique<File>(file);
    File& stored = *handle;
    m_files.emplace(key, std::move(handle));
    if (stored.getImpl()) stored.getImpl()->m_listedIn = this;
    m_fileList.push_back(key);
    stored.setRegistry(this);
    if (!stored.isExternal()) m_modified = true;
    if (notify) notifyFileAdded(stored);
    return true;
}

void FileRegistry::removeFile(const std::string& path) {
    if (m_destroying) return;
    XuMutexLock lock(&m_mutex);
    const std::string key = makeKey(path);
    auto it = m_files.find(key);
    if (it == m_files.end()) return;
    {
        File handle(*it->second);
        notifyFileRemoved(handle);
    }
    it = m_files.find(key);  // a listener may have changed the map
    if (it != m_files.end()) {
        std::unique_ptr<File> dying = std::move(it->second);
        m_files.erase(it);
        letGo(dying, true);
    }
    auto listed = std::find(m_fileList.begin(), m_fileList.end(), key);
    if (listed != m_fileList.end()) {
        m_removedPaths.push_back(*listed);
        m_fileList.erase(listed);
        if (m_pProject) m_pProject->setFileListChanged(true);
    }
    m_modified = true;
    notifyPathRemoved(path);
}

void FileRegistry::removeFile(File& file) {
    if (file.checkValid()) removeFile(std::string(file.getPathName()));
}

bool FileRegistry::removeFileNamed(const std::string& name) {
    XuMutexLock lock(&m_mutex);
    const std::vector<std::string> list = m_fileList;
    for (const std::string& path : list) {
        if (XuPath::fileNameOf(path, true, true) == name) {
            removeFile(path);
            return true;
        }
    }
    return false;
}

bool FileRegistry::removeFilesNamed(const std::string& name) {
    XuMutexLock lock(&m_mutex);
    const std::vector<std::string> list = m_fileList;
    bool removed = false;
    for (const std::string& path : list) {
        if (!XuString::equalsNoCase(XuPath::fileNameOf(path, true, true), name)) continue;
        auto it = m_files.find(path);
        if (it == m_files.end() || it->second->isExternal()) continue;
        removeFile(path);
        removed = true;
    }
    return removed;
}

void FileRegistry::removeAll() {
    XuMutexLock lock(&m_mutex);
    // The handles go after the registry is empty: an entry that dies with
    // its handle looks its dependencies up and must find none.
    std::map<std::string, std::unique_ptr<File>> dying;
    dying.swap(m_files);
    m_fileList.clear();
    for (auto& [key, handle] : dying)
        if (handle && handle->getImpl()) handle->getImpl()->m_listedIn = nullptr;
    for (auto& [key, handle] : dying) letGo(handle, !m_destroying);
    dying.clear();
    m_removedPaths.clear();
    m_modified = true;
    notifyFilesCleared();
}

void FileRegistry::removeExternalFiles() {
    const std::vector<std::string> list = m_fileList;
    for (const std::string& path : list) {
        File f = getFile(path);
        if (f.checkValid() && f.isExternal()) removeFile(path);
    }
    m_modified = false;
}

File FileRegistry::getFile(const std::string& path) {
    XuMutexLock lock(&m_mutex);
    if (!XuPath::isAbsolute(path, true)) return getFileRelative(path, std::string());
    auto it = m_files.find(makeKey(path));
    return it == m_files.end() ? File() : File(*it->second);
}

File FileRegistry::getFileRelative(const std::string& path, const std::string& base) {
    XuMutexLock lock(&m_mutex);
    std::string absolute;
    if (!XuPath::makeAbsolute(path, base.empty() ? m_baseDirectory : base, absolute)) return File();
    if (!XuPath::isAbsolute(absolute, true)) return File();
    auto it = m_files.find(makeKey(absolute));
    return it == m_files.end() ? File() : File(*it->second);
}

File FileRegistry::findFileByImpl(const FileImpl* impl) {
    XuMutexLock lock(&m_mutex);
    for (const auto& [key, handle] : m_files)
        if (handle->getImpl() == impl) return File(*handle);
    return File();
}

bool FileRegistry::contains(const FileImpl* impl) {
    if (impl == nullptr) return false;
    XuMutexLock lock(&m_mutex);
    return impl->m_listedIn == this;
}

bool FileRegistry::isRegistered(const std::string& path) {
    XuMutexLock lock(&m_mutex);
    return m_files.count(makeKey(path)) != 0;
}

void FileRegistry::getFilesByFilterKey(std::vector<std::string>& out, const std::string& key) {
    out.clear();
    XuMutexLock lock(&m_mutex);
    for (const std::string& path : m_fileList) {
        auto it = m_files.find(path);
        if (it == m_files.end()) continue;
        File f(*it->second);
        if (f.checkValid() && f.getFilterKey() == key) out.push_back(path);
    }
}

void FileRegistry::getFilesByFilterKey(std::vector<Member>& out, const std::string& key) {
    out.clear();
    XuMutexLock lock(&m_mutex);
    for (const std::string& path : m_fileList) {
        auto it = m_files.find(path);
        if (it == m_files.end()) continue;
        File f(*it->second);
        if (f.checkValid() && f.getFilterKey() == key) out.push_back({path, f});
    }
}

bool FileRegistry::anyFileNewerThan(std::int64_t time, const std::set<int>& types) {
    for (const auto& [key, handle] : m_files) {
        File f(*handle);
        if (!types.empty() && types.count(f.getFileType()) == 0) continue;
        std::int64_t disk = 0;
        if (getFileLastWriteTime(key, disk) && disk > time) return true;
    }
    return false;
}

void FileRegistry::setMemberOrder(const std::vector<std::string>& paths) {
    std::vector<std::string> list;
    std::set<std::string> taken;
    for (const std::string& p : paths) {
        const std::string key = makeKey(p);
        if (taken.count(key) || !getFile(key).checkValid()) continue;
        taken.insert(key);
        list.push_back(key);
    }
    for (const std::string& key : m_fileList)
        if (!taken.count(key)) list.push_back(key);
    m_fileList = std::move(list);
    m_modified = true;
}

void FileRegistry::takeRemovedPaths(std::vector<std::string>& out) {
    out.clear();
    XuMutexLock lock(&m_mutex);
    out = std::move(m_removedPaths);
    m_removedPaths.clear();
    if (m_pProject) m_pProject->setFileListChanged(false);
}

void FileRegistry::collectEntryIds(std::set<const FileImpl*>& out) {
    out.clear();
    XuMutexLock lock(&m_mutex);
    for (const std::string& key : m_fileList) {
        auto it = m_files.find(key);
        if (it != m_files.end() && it->second->getImpl()) out.insert(it->second->getImpl());
    }
}

void FileRegistry::updateDependencies(bool force) {
    if (!m_pProject) return;
    XuMutexLock lock(&m_mutex);
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    struct StateRelease {
        ~StateRelease() { XuSingleton<XStateRegistry>::release(); }
    } release;
    XStateGuard busy = states->enterState("updating dependencies");
    const bool wasModified = m_modified;
    m_referenceTime = static_cast<std::int32_t>(std::time(nullptr));
    if (force) {
        m_pCParser = std::make_unique<DepParserCfile>();
        m_pAsmParser = std::make_unique<DepParserAsmfile>();
        removeExternalFiles();
    }
    m_pCParser->setSearchPaths(INCLUDE_ANGLE, m_pProject->getStdIncludePath(nullptr, false, ""), ';');
    m_pCParser->setSearchPaths(INCLUDE_QUOTED, m_pProject->getUserIncludePath(nullptr, false, ""), ';');
    m_pAsmParser->setSearchPaths(INCLUDE_ASM, m_pProject->getAsmIncludePath(nullptr, false, ""), ';');

    std::vector<std::string> keys;
    keys.reserve(m_files.size());
    for (const auto& [key, handle] : m_files) keys.push_back(key);
    for (const std::string& key : keys) {
        File f = getFile(key);
        if (!f.checkValid() || f.isExternal()) continue;
        notifyScanning(key);
        f.updateDependencies(force);
    }
    m_referenceTime = 0;
    m_modified = wasModified;
}

bool FileRegistry::writeXml(std::string& out) const {
    out += "<files>\n";
    for (const std::string& key : m_fileList) {
        auto it = m_files.find(key);
        if (it == m_files.end()) continue;
        File f(*it->second);
        if (!f.checkValid()) continue;
        if (!f.writeXml(out)) return false;
    }
    out += "</files>\n";
    return true;
}

bool FileRegistry::readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) {
    removeAll();
    projectxml::Element e;
    if (!projectxml::open(xml, "files", e)) return false;
    for (const XuXmlTextEntry& c : e.children) {
        if (!XuString::equalsNoCase(c.name, "file")) continue;
        File file(this);
        const bool read = file.readXml(projectxml::child(xml, c), modifiedBy, createdBy);
        file.getImpl()->m_pRegistry = nullptr;  // registered by addFile below
        if (!read) return false;
        // A file element without a path is skipped.
        if (!file.getImpl()->m_path.empty()) addFile(file, true);
    }
    return true;
}

bool FileRegistry::addListener(IFileRegistryListener* listener) {
    if (!listener) return false;
    m_listeners.insert(listener);
    return true;
}

bool FileRegistry::removeListener(IFileRegistryListener* listener) {
    m_listeners.erase(listener);
    return true;
}

void FileRegistry::notifyFileAdded(File& file) {
    for (IFileRegistryListener* l : m_listeners) l->fileAdded(file);
}

void FileRegistry::notifyFileRemoved(File& file) {
    for (IFileRegistryListener* l : m_listeners) l->fileRemoved(file);
}

void FileRegistry::notifyPathRemoved(const std::string& path) {
    for (IFileRegistryListener* l : m_listeners) l->pathRemoved(path);
}

void FileRegistry::notifyFilesCleared() {
    for (IFileRegistryListener* l : m_listeners) l->filesCleared();
}

void FileRegistry::notifyScanning(const std::string& path) {
    for (IFileRegistryListener* l : m_listeners) l->scanning(path);
}
