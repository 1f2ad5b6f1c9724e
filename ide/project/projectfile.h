// Project file entries: the shared record of one file the project knows
// (FileImpl) and the counted handles through which the IDE passes it around
// (File).
//
// An entry is a member the user added or an external file that the include
// scan found. It lives in the project's FileRegistry; a handle stays safe
// after its entry left the registry, since every use checks the entry
// against its registry first and throws InvalidFileException when it is
// gone. The entry also keeps the files its file includes and rescans them
// (updateDependencies).
#pragma once
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "persistable.h"

class FileRegistry;

// Last-write time of a file in 100-nanosecond units since 1601-01-01; false
// (out unchanged) when the file cannot be queried.
bool getFileLastWriteTime(const std::string& path, std::int64_t& out);

class FileImpl : public IXmlPersistable {
public:
    FileImpl() = default;
    explicit FileImpl(const std::string& path);
    ~FileImpl() override;

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

    bool updateDependencies(bool force);
    bool scanDependencies(std::vector<std::string>& chain, bool force);
    bool needsRescan() const;
    void collectDependencies(std::set<std::string>& out) const;
    void releaseDependencies();

    std::atomic<int> m_scanDepth{0};
    std::string m_path;
    int m_fileType = 1001;
    bool m_external = false;
    std::string m_filterKey;
    std::int64_t m_lastWriteTime = 0;
    std::int64_t m_scannedWriteTime = 0;
    std::set<std::string> m_dependencies;
    FileRegistry* m_pRegistry = nullptr;
    std::atomic<int> m_referenceCount{0};
    std::int32_t m_lastCheckTime = 0;
    std::atomic<int> m_dependentCount{0};
    // Set when the registry let the entry go while handles still held it;
    // the entry then no longer points at the registry, which may go first.
    bool m_removed = false;
    // The registry whose list holds the entry now (under its mutex): a
    // handle checks this on every use, where a look-up by path would cost
    // a search of the list.
    FileRegistry* m_listedIn = nullptr;

private:
    void scanText(const char* data, std::size_t size, std::vector<std::string>& found, std::vector<int>& kinds,
                  class DepParser* parser);
};

class File : public IXmlPersistable {
public:
    File() = default;
    explicit File(const std::string& path);
    // An empty entry of the registry, to be read from a "file" element: a
    // relative path then resolves against the registry's folder.
    explicit File(FileRegistry* registry);
    File(const File& other);
    ~File() override;
    File& operator=(const File& other);
    bool operator==(const File& other) const { return m_pImpl == other.m_pImpl; }

    FileImpl* getImpl() const { return m_pImpl; }
    void validate();
    bool checkValid();
    FileRegistry* getRegistry() const { return m_pImpl ? m_pImpl->m_pRegistry : nullptr; }
    void setRegistry(FileRegistry* registry) {
        if (registry && m_pImpl) m_pImpl->m_pRegistry = registry;
    }

    const std::string& getPathName();
    void setPathName(const std::string& path);
    int getFileType();
    bool isExternal();
    void setExternal(bool external);
    const std::string& getFilterKey();
    void setFilterKey(const std::string& key);
    bool refreshTimeStamp();
    bool hasChangedOnDisk();
    bool isBuildSource();
    void getDependencies(std::set<std::string>& out, bool transitive);
    void releaseDependencies();
    bool updateDependencies(bool force);
    bool scanDependencies(std::vector<std::string>& chain, bool force);
    bool needsRescan();

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

private:
    void release() const;

    mutable FileImpl* m_pImpl = nullptr;
};
