// Related files: files that belong with a project without being built. Each
// is a counted handle (RelatedFile) on a shared record (RelatedFileImpl);
// the project keeps them in a RelatedFileList whose base folder is the
// project's folder, and the project file stores them in its
// "related_files" element.
#pragma once
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "persistable.h"
#include "xumutex.h"

class RelatedFileList;
class RelatedFile;

class RelatedFileImpl : public IXmlPersistable {
public:
    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

    std::string m_path;
    RelatedFileList* m_owner = nullptr;
    std::atomic<int> m_referenceCount{0};
};

class IRelatedFileListener {
public:
    virtual ~IRelatedFileListener() = default;
    virtual void relatedFileAdded(RelatedFile& file) = 0;
};

class RelatedFile : public IXmlPersistable {
public:
    RelatedFile() = default;
    explicit RelatedFile(const std::string& path);
    RelatedFile(const RelatedFile& other);
    RelatedFile& operator=(const RelatedFile& other);
    ~RelatedFile() override;

    void validate();
    const std::string& getPath();
    RelatedFileList* getOwner() const { return m_pImpl ? m_pImpl->m_owner : nullptr; }
    bool sameImpl(const RelatedFile& other) const { return m_pImpl == other.m_pImpl; }
    RelatedFileImpl* getImpl() const { return m_pImpl; }

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

private:
    void release() const;
    mutable RelatedFileImpl* m_pImpl = nullptr;
};

class RelatedFileList : public IXmlPersistable {
public:
    RelatedFileList() = default;
    ~RelatedFileList() override;
    RelatedFileList(const RelatedFileList&) = delete;
    RelatedFileList& operator=(const RelatedFileList&) = delete;

    bool add(RelatedFile& file, bool notify);
    bool containsImpl(const RelatedFileImpl* record);
    static std::string makeKey(const std::string& path) { return path; }
    void notifyAdded(RelatedFile& file);
    bool addListener(IRelatedFileListener* listener);
    bool removeListener(IRelatedFileListener* listener);

    void setBaseFolder(const std::string& folder) { m_baseFolder = folder; }
    const std::string& getBaseFolder() const { return m_baseFolder; }
    void setLocked(bool locked) { m_locked = locked; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    // The paths in the order of adding.
    std::vector<std::string> getPaths() const { return m_order; }
    void clear();

    // The "related_files" element of the project file.
    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

private:
    std::map<std::string, RelatedFile> m_entries;
    std::vector<std::string> m_order;
    std::set<IRelatedFileListener*> m_listeners;
    std::string m_baseFolder;
    XuMutex m_mutex;
    bool m_modified = false;
    bool m_locked = false;
};
