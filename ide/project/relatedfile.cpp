// Related files.
#include "relatedfile.h"

#include "projectxml.h"
#include "xuexception.h"
#include "xupath.h"
#include "xustring.h"

// A path is written relative to the owner's base folder when there is an owner that has one, and
// as stored otherwise. encodeText keeps a name such as "a & <b>.txt" from breaking the element.
bool RelatedFileImpl::writeXml(std::string& out) const {
    const std::string path =
        m_owner && !m_owner->getBaseFolder().empty() ? XuPath::makeRelative(m_path, m_owner->getBaseFolder()) : m_path;
    out += "<file >" + projectxml::encodeText(path) + "</file>\n";
    return true;
}

bool RelatedFileImpl::readXml(const std::string& xml, const std::string&, const std::string&) {
    projectxml::Element e;
    if (!projectxml::open(xml, "file", e)) return false;
    for (const XuXmlTextEntry& c : e.children) {
        if (!projectxml::isText(c)) continue;
        std::string base = m_owner ? m_owner->getBaseFolder() : std::string();
        // Without an owner or a base folder, relative paths resolve against the current directory.
        if (base.empty()) base = XuPath::currentDirectory(true);
        // The separator goes on first so that directoryOf takes the last part of the base for a
        // folder, not for a file name to cut off.
        XuPath::addTrailingSeparator(base);
        base = XuPath::directoryOf(base);
        std::string text = projectxml::text(xml, c);
        XuPath::toSlashes(text);
        std::string absolute;
        // When no absolute path can be made, the text stays as read, with its slashes already
        // converted.
        m_path = XuPath::makeAbsolute(text, base, absolute) ? absolute : text;
    }
    return true;
}

RelatedFile::RelatedFile(const std::string& path) : m_pImpl(new RelatedFileImpl) {
    m_pImpl->m_path = XuPath::canonical(path);
    m_pImpl->m_referenceCount = 1;
}

RelatedFile::RelatedFile(const RelatedFile& other) : m_pImpl(other.m_pImpl) {
    if (m_pImpl) ++m_pImpl->m_referenceCount;
}

RelatedFile& RelatedFile::operator=(const RelatedFile& other) {
    // Covers self-assignment and two handles on one record; releasing first could delete the very
    // record that is about to be taken over.
    if (m_pImpl == other.m_pImpl) return *this;
    release();
    m_pImpl = other.m_pImpl;
    if (m_pImpl) ++m_pImpl->m_referenceCount;
    return *this;
}

RelatedFile::~RelatedFile() { release(); }

// The pointer is cleared before the count drops, so a second call on the same handle does nothing.
// The handle that brings the count to zero deletes the record.
void RelatedFile::release() const {
    RelatedFileImpl* impl = m_pImpl;
    m_pImpl = nullptr;
    if (impl && --impl->m_referenceCount < 1) delete impl;
}

// A record without an owner is valid; one with an owner must still be in that list. Otherwise the
// handle drops its record and throws, so it is empty afterwards and throws again on the next call.
void RelatedFile::validate() {
    if (m_pImpl && (!m_pImpl->m_owner || m_pImpl->m_owner->containsImpl(m_pImpl))) return;
    release();
    throw InvalidFileException();
}

const std::string& RelatedFile::getPath() {
    validate();
    return m_pImpl->m_path;
}

bool RelatedFile::writeXml(std::string& out) const {
    const_cast<RelatedFile*>(this)->validate();
    return m_pImpl->writeXml(out);
}

bool RelatedFile::readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) {
    const bool fresh = m_pImpl == nullptr;
    if (fresh) m_pImpl = new RelatedFileImpl;
    if (!m_pImpl->readXml(xml, modifiedBy, createdBy)) {
        // Only a record made in this call is deleted; an existing one may be shared with other
        // handles.
        if (fresh) {
            delete m_pImpl;
            m_pImpl = nullptr;
        }
        return false;
    }
    ++m_pImpl->m_referenceCount;
    return true;
}

RelatedFileList::~RelatedFileList() { clear(); }

void RelatedFileList::clear() {
    XuMutexLock lock(&m_mutex);
    std::map<std::string, RelatedFile> dying;
    dying.swap(m_entries);
    m_order.clear();
    // Handles outside the list can outlive it. A stale owner would send their validate into a
    // destroyed list.
    for (auto& [key, file] : dying)
        if (file.getImpl()) file.getImpl()->m_owner = nullptr;
}

bool RelatedFileList::add(RelatedFile& file, bool notify) {
    if (m_locked) return false;
    // getPath validates, so an empty handle throws here instead of returning false.
    const std::string path = file.getPath();
    if (path.empty()) return false;
    XuMutexLock lock(&m_mutex);
    const std::string key = makeKey(path);
    // A path already listed counts as success but changes nothing: no owner is set, no flag raised
    // and no listener told. Keys are the paths as they stand, so letter case counts.
    if (m_entries.count(key)) return true;
    m_entries.emplace(key, file);
    file.getImpl()->m_owner = this;
    m_order.push_back(key);
    m_modified = true;
    if (notify) notifyAdded(file);
    return true;
}

bool RelatedFileList::containsImpl(const RelatedFileImpl* record) {
    XuMutexLock lock(&m_mutex);
    for (const auto& [key, file] : m_entries)
        if (file.getImpl() == record) return true;
    return false;
}

void RelatedFileList::notifyAdded(RelatedFile& file) {
    for (IRelatedFileListener* l : m_listeners) l->relatedFileAdded(file);
}

bool RelatedFileList::addListener(IRelatedFileListener* listener) {
    if (!listener) return false;
    m_listeners.insert(listener);
    return true;
}

bool RelatedFileList::removeListener(IRelatedFileListener* listener) {
    m_listeners.erase(listener);
    return true;
}

bool RelatedFileList::writeXml(std::string& out) const {
    out += "<related_files>\n";
    // Walks m_order because the map would give the paths sorted, not in the order of adding.
    for (const std::string& key : m_order) {
        auto it = m_entries.find(key);
        if (it != m_entries.end() && !it->second.writeXml(out)) return false;
    }
    out += "</related_files>\n";
    return true;
}

bool RelatedFileList::readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) {
    clear();
    projectxml::Element e;
    if (!projectxml::open(xml, "related_files", e)) return false;
    for (const XuXmlTextEntry& c : e.children) {
        if (!XuString::equalsNoCase(c.name, "file")) continue;
        RelatedFile file;
        // Read with this list as the owner, so the path resolves against its
        // base folder.
        RelatedFileImpl* impl = new RelatedFileImpl;
        impl->m_owner = this;
        if (!impl->readXml(projectxml::child(xml, c), modifiedBy, createdBy)) {
            delete impl;
            return false;
        }
        // This record is not counted by any handle, so it is deleted by hand. A new handle takes
        // over just the path, and add sets its owner.
        impl->m_owner = nullptr;
        RelatedFile handle(impl->m_path);
        delete impl;
        if (!handle.getPath().empty()) add(handle, false);
    }
    // add has raised the flag, but a list just read does not differ from its source.
    m_modified = false;
    return true;
}
