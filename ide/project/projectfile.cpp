// Project file entries, their handles and the per-file include scan.
#include "projectfile.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#include "depparser.h"
#include "files.h"
#include "fileregistry.h"
#include "project.h"
#include "projectxml.h"
#include "xuexception.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// The size of one read of the include scan.
constexpr std::size_t kBlockSize = 16384;

std::int32_t now() { return static_cast<std::int32_t>(std::time(nullptr)); }

// The canonical form of a path. An absolute path needs no look at the file
// system for it, which keeps the include scan of a large project quick.
std::string canonicalPath(const std::string& path) {
    // Only a path with a leading slash or backslash takes the quick way; a drive path such as
    // "C:/a.c" starts with a letter and goes through XuPath::canonical.
    if (path.empty() || (path[0] != '/' && path[0] != '\\')) return XuPath::canonical(path);
    std::string normal = path;
    return XuPath::normalize(normal, false);
}

// The folder of an absolute path with its trailing '/'.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? XuPath::directoryOf(path) : path.substr(0, slash + 1);
}

}  // namespace

// An empty path sets out to 0 as well as failing; a failed query leaves out as it was.
bool getFileLastWriteTime(const std::string& path, std::int64_t& out) {
    if (path.empty()) {
        out = 0;
        return false;
    }
    std::uint64_t ticks = 0;
    if (!velmora::platform::fileWriteTime(path, ticks)) return false;
    out = static_cast<std::int64_t>(ticks);
    return true;
}

// ---------------------------------------------------------------------------
// FileImpl

FileImpl::FileImpl(const std::string& path) {
    m_path = canonicalPath(path);
    // Without a '/' rfind gives npos, and npos + 1 wraps to 0, so the whole path is classified as
    // the name.
    m_fileType = classifyFileName(m_path.substr(m_path.rfind('/') + 1));
    getFileLastWriteTime(path, m_lastWriteTime);
}

FileImpl::~FileImpl() {
    // Releasing looks up other entries in the registry and may remove them, which must not happen
    // while the registry is taking its own list apart.
    if (m_pRegistry && !m_pRegistry->isDestroying()) releaseDependencies();
}

bool FileImpl::writeXml(std::string& out) const {
    // External entries are left out of the project file and still report success; the include scan
    // finds them again.
    if (m_external) return true;
    const std::string path = m_pRegistry ? XuPath::makeRelative(m_path, m_pRegistry->getBaseDirectory()) : m_path;
    out += "<file filter-key=\"" + projectxml::encodeAttribute(m_filterKey) + "\">" + projectxml::encodeText(path) +
           "</file>\n";
    return true;
}

bool FileImpl::readXml(const std::string& xml, const std::string&, const std::string&) {
    projectxml::Element e;
    if (!projectxml::open(xml, "file", e)) return false;
    std::string value;
    if (e.attribute("external", value)) m_external = XuString::equalsNoCase(value, "true");
    e.attribute("filter-key", m_filterKey);
    for (const XuXmlTextEntry& c : e.children) {
        if (!projectxml::isText(c)) continue;
        std::string text = projectxml::text(xml, c);
        XuPath::toSlashes(text);
        // A relative path resolves against the registry's folder, or against the current directory
        // when the entry has no registry or the registry has no folder.
        std::string base = m_pRegistry && !text.empty() ? m_pRegistry->getBaseDirectory() : std::string();
        if (base.empty()) base = XuPath::currentDirectory(true);
        XuPath::addTrailingSeparator(base);
        base = XuPath::directoryOf(base);
        std::string absolute;
        m_path = XuPath::makeAbsolute(text, base, absolute) ? absolute : text;
    }
    m_fileType = classifyFileName(XuPath::fileNameOf(m_path, false, true));
    m_scanDepth = 0;
    // A scanned time of 0 makes needsRescan true for the newly read path, so the cleared
    // dependencies are collected again.
    m_scannedWriteTime = 0;
    m_dependencies.clear();
    m_lastWriteTime = 0;
    getFileLastWriteTime(m_path, m_lastWriteTime);
    return true;
}

// A file that cannot be queried counts as needing a scan. Otherwise the comparison is strict:
// scanned at 500, a disk time of 500 gives false and 501 gives true.
bool FileImpl::needsRescan() const {
    std::int64_t disk = 0;
    if (!getFileLastWriteTime(m_path, disk)) return true;
    return disk > m_scannedWriteTime;
}

void FileImpl::collectDependencies(std::set<std::string>& out) const {
    for (const std::string& path : m_dependencies) {
        // The result set doubles as the visited set, which ends include cycles: with a.h and b.h
        // including each other, the second arrival at a.h fails to insert and goes no deeper.
        // Paths the caller already put in the set are not expanded either.
        if (!out.insert(path).second) continue;
        if (!m_pRegistry) continue;
        File dep = m_pRegistry->getFile(path);
        if (dep.checkValid()) dep.getImpl()->collectDependencies(out);
    }
}

void FileImpl::releaseDependencies() {
    if (!m_pRegistry) return;
    for (const std::string& path : m_dependencies) {
        File dep = m_pRegistry->getFile(path);
        if (!dep.checkValid()) continue;
        FileImpl* impl = dep.getImpl();
        // Just external entries leave with their last dependent; a member the user added stays at
        // a count of 0.
        if (--impl->m_dependentCount <= 0 && impl->m_external) m_pRegistry->removeFile(path);
    }
}

bool FileImpl::updateDependencies(bool force) {
    // The empty chain makes this file the root of the scan, whose type decides the parser for
    // FILE_OTHER entries below it.
    std::vector<std::string> chain;
    return scanDependencies(chain, force);
}

namespace {

// Decrements the scan depth on every way out of a scan.
struct ScanDepthGuard {
    explicit ScanDepthGuard(std::atomic<int>& depth) : m_depth(depth) { ++m_depth; }
    ~ScanDepthGuard() { --m_depth; }
    std::atomic<int>& m_depth;
};

bool inChain(const std::vector<std::string>& chain, const std::string& path) {
    for (const std::string& c : chain)
        if (c == path) return true;
    return false;
}

}  // namespace

void FileImpl::scanText(const char* data, std::size_t size, std::vector<std::string>& found, std::vector<int>& kinds,
                        DepParser* parser) {
    const std::string_view block(data, size);
    std::size_t pos = 0;
    std::string name;
    int kind = 0;
    while (parser->scan(name, kind, block, pos)) {
        // Names and kinds grow together, so index i in one belongs to index i in the other; the
        // search-path lookup relies on this.
        found.push_back(name);
        kinds.push_back(kind);
    }
}

bool FileImpl::scanDependencies(std::vector<std::string>& chain, bool force) {
    // A depth above 0 means a scan of this entry is already under way, as when an include cycle
    // leads back here. Returning true ends the recursion without reporting a failure.
    if (m_scanDepth > 0) return true;
    if (!m_pRegistry || !m_pRegistry->getProject()) return false;
    if (!force && !needsRescan()) return true;
    ScanDepthGuard depth(m_scanDepth);

    std::set<std::string> oldSet;
    // The previous dependencies move to oldSet and the member set starts empty. Names found again
    // are erased from oldSet, so what remains at the end is what the file no longer includes.
    oldSet.swap(m_dependencies);

    int type = m_fileType;
    // A file of no known kind is read with the parser of the scan's root: included from a FILE_ASM
    // root, it goes to the assembler parser.
    if (type == FILE_OTHER && !chain.empty()) {
        File first = m_pRegistry->getFile(chain.front());
        if (first.checkValid()) type = first.getImpl()->m_fileType;
    }
    DepParser* parser = nullptr;
    if (type == FILE_C || type == FILE_CPP || type == FILE_HEADER) parser = m_pRegistry->getCParser();
    else if (type == FILE_ASM || type == FILE_INCLUDE) parser = m_pRegistry->getAsmParser();
    if (!parser) return true;  // no scanner for this kind: no dependencies

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(m_path.c_str(), "rb"), &std::fclose);
    if (!in) return false;

    // Blocks are scanned up to their last line end; the unfinished last line
    // is carried into the next block, so no directive is cut in two.
    std::vector<std::string> names;
    std::vector<int> kinds;
    // The registry's parser is shared between files, so comment state left by the previous file
    // must go before the first block. It is not cleared between blocks, since a comment may span
    // them.
    parser->clearComments();
    std::string carry;
    std::vector<char> buffer(kBlockSize);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
        if (got == 0) break;
        std::string text;
        text.reserve(carry.size() + got);
        text.append(carry).append(buffer.data(), got);
        carry.clear();
        std::size_t lineEnd = text.find_last_of("\r\n");
        // For "#include <a.h>" plus a line feed and "#incl", the line end is at 14 and the 5
        // characters after it are carried. A tail of kBlockSize or more is scanned at once, which
        // keeps the carry below one block.
        if (lineEnd != std::string::npos && text.size() - lineEnd - 1 < kBlockSize) {
            carry.assign(text, lineEnd + 1, std::string::npos);
            text.resize(lineEnd + 1);
        }
        scanText(text.data(), text.size(), names, kinds, parser);
    }
    if (!carry.empty()) scanText(carry.data(), carry.size(), names, kinds, parser);
    // The file is closed and its names are complete before any nested scan, so deep includes do
    // not pile up open files or disturb the shared parser midway.
    in.reset();

    Project* project = m_pRegistry->getProject();
    const std::string folder = folderOf(m_path);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string given = names[i];
        // No file is named with a zero byte; the system would open the name
        // up to it, and the rest would make a new name each level deeper.
        if (given.find('\0') != std::string::npos) continue;
        std::string name = given;
        XuPath::toSlashes(name);
        // The including file's own folder is tried first; the search paths get the name as written
        // only if nothing exists there. A name found in neither place is skipped.
        if (!name.empty() && name[0] != '/') name = folder + name;
        name = canonicalPath(name);
        if (!XuFile::exists(name)) {
            std::string searched = given;
            XuPath::toSlashes(searched);
            if (!parser->findInSearchPaths(searched, kinds[i], project->getDirectory(true))) continue;
            name = XuPath::canonical(searched);
        }
        if (!m_pRegistry->isRegistered(name)) {
            if (!XuPath::isAbsolute(name)) name = m_pRegistry->getBaseDirectory() + name;
            chain.push_back(m_path);
            File added(name);
            // Marked external, the entry is not saved with the project and can be removed once
            // nothing depends on it.
            added.setExternal(true);
            m_pRegistry->addFile(added, false);
        }
        File dep = m_pRegistry->getFile(name);
        // A name already in the chain is not recorded. If a.h includes b.h and b.h includes a.h,
        // the scan of b.h leaves a.h out, so the two do not keep each other's count up.
        if (dep.checkValid() && !inChain(chain, name)) {
            // The count rises just for a dependency that is new to this file. One in oldSet was
            // counted by an earlier scan, and a name included twice fails the second insert, so it
            // is not counted again after its erasure from oldSet.
            if (m_dependencies.insert(name).second && oldSet.count(name) == 0) ++dep.getImpl()->m_dependentCount;
        }
        oldSet.erase(name);
    }

    chain.push_back(m_path);
    // The loop walks a copy, so it does not depend on the member set staying unchanged during
    // nested scans. These are never forced, even when this scan was.
    for (const std::string& path : std::set<std::string>(m_dependencies)) {
        File dep = m_pRegistry->getFile(path);
        dep.scanDependencies(chain, false);
    }

    // Dropped dependencies are let go after the nested scans. If a.c now reaches c.h through a new
    // b.h, the scan of b.h raises the count to 2 first and this loop lowers it to 1, so c.h stays
    // registered.
    for (const std::string& path : oldSet) {
        File dep = m_pRegistry->getFile(path);
        if (!dep.checkValid()) continue;
        FileImpl* impl = dep.getImpl();
        if (--impl->m_dependentCount < 1 && impl->m_external) m_pRegistry->removeFile(path);
    }

    // Set at the end, so a scan that failed to open the file leaves the old time in place and will
    // be tried again.
    getFileLastWriteTime(m_path, m_scannedWriteTime);
    m_lastCheckTime = now();
    return true;
}

// ---------------------------------------------------------------------------
// File

File::File(const std::string& path) : m_pImpl(new FileImpl(path)) { ++m_pImpl->m_referenceCount; }

File::File(FileRegistry* registry) : m_pImpl(new FileImpl()) {
    m_pImpl->m_pRegistry = registry;
    ++m_pImpl->m_referenceCount;
}

File::File(const File& other) : m_pImpl(other.m_pImpl) {
    if (m_pImpl) ++m_pImpl->m_referenceCount;
}

File::~File() { release(); }

void File::release() const {
    FileImpl* impl = m_pImpl;
    // The handle is emptied before the delete, because the entry's destructor can go back into the
    // registry and remove further entries.
    m_pImpl = nullptr;
    if (impl && --impl->m_referenceCount <= 0) delete impl;
}

File& File::operator=(const File& other) {
    if (m_pImpl == other.m_pImpl) return *this;
    release();
    m_pImpl = other.m_pImpl;
    if (m_pImpl) ++m_pImpl->m_referenceCount;
    return *this;
}

void File::validate() {
    if (!m_pImpl) throw InvalidFileException();
    // Checked before the registry pointer: a removed entry has none and would otherwise pass below
    // as a free entry, which is valid without a registry.
    if (m_pImpl->m_removed) {
        release();
        throw InvalidFileException();
    }
    if (!m_pImpl->m_pRegistry || m_pImpl->m_pRegistry->contains(m_pImpl)) return;
    release();
    throw InvalidFileException();
}

// Asking is not free of effects: when the entry is gone, validate has already dropped the
// reference and the handle is empty afterwards.
bool File::checkValid() {
    try {
        validate();
        return true;
    } catch (const InvalidFileException&) {
        return false;
    }
}

const std::string& File::getPathName() {
    validate();
    return m_pImpl->m_path;
}

// The shared entry is not renamed. This handle moves to a new entry without registry, filter key
// or external mark, while other handles keep the old one.
void File::setPathName(const std::string& path) {
    if (m_pImpl && m_pImpl->m_path == path) return;
    release();
    m_pImpl = new FileImpl(path);
    ++m_pImpl->m_referenceCount;
}

int File::getFileType() { return checkValid() ? m_pImpl->m_fileType : FILE_OTHER; }

bool File::isExternal() {
    validate();
    return m_pImpl->m_external;
}

void File::setExternal(bool external) {
    validate();
    m_pImpl->m_external = external;
}

const std::string& File::getFilterKey() {
    validate();
    return m_pImpl->m_filterKey;
}

void File::setFilterKey(const std::string& key) {
    validate();
    m_pImpl->m_filterKey = key;
}

bool File::refreshTimeStamp() {
    if (!checkValid()) return false;
    return getFileLastWriteTime(m_pImpl->m_path, m_pImpl->m_lastWriteTime);
}

bool File::hasChangedOnDisk() {
    if (!checkValid()) return true;
    FileRegistry* registry = m_pImpl->m_pRegistry;
    // A check made at or after the registry's reference time still stands: with reference 1000 and
    // last check 1005 the disk is not queried. A reference time of 0 turns this shortcut off.
    if (registry && registry->getReferenceTime() != 0 && m_pImpl->m_lastCheckTime >= registry->getReferenceTime())
        return false;
    std::int64_t disk = 0;
    // A file that cannot be queried counts as unchanged. The stored write time is not moved here;
    // refreshTimeStamp does that.
    const bool changed = getFileLastWriteTime(m_pImpl->m_path, disk) && disk > m_pImpl->m_lastWriteTime;
    m_pImpl->m_lastCheckTime = now();
    return changed;
}

bool File::isBuildSource() {
    static const std::set<int> kBuilt = {FILE_C, FILE_CPP, FILE_ASM, FILE_WEB};
    return kBuilt.count(getFileType()) != 0;
}

// The direct form replaces the contents of out, while the transitive form adds to them.
void File::getDependencies(std::set<std::string>& out, bool transitive) {
    validate();
    if (!transitive) {
        if (&out != &m_pImpl->m_dependencies) out = m_pImpl->m_dependencies;
        return;
    }
    m_pImpl->collectDependencies(out);
}

void File::releaseDependencies() {
    validate();
    m_pImpl->releaseDependencies();
}

bool File::updateDependencies(bool force) {
    validate();
    return m_pImpl->updateDependencies(force);
}

bool File::scanDependencies(std::vector<std::string>& chain, bool force) {
    validate();
    return m_pImpl->scanDependencies(chain, force);
}

bool File::needsRescan() { return checkValid() ? m_pImpl->needsRescan() : true; }

bool File::writeXml(std::string& out) const {
    const_cast<File*>(this)->validate();
    return m_pImpl->writeXml(out);
}

bool File::readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) {
    const bool fresh = m_pImpl == nullptr;
    if (fresh) m_pImpl = new FileImpl();
    if (!m_pImpl->readXml(xml, modifiedBy, createdBy)) {
        // A handle that was empty becomes empty again after a failed read; one that already held
        // an entry keeps it.
        if (fresh) {
            delete m_pImpl;
            m_pImpl = nullptr;
        }
        return false;
    }
    if (fresh) m_pImpl->m_referenceCount = 1;
    return true;
}
