// The file registry: the files one project knows (its members and the
// external files the include scan found), their order, the paths removed
// since the editor last asked, and the listeners that mirror the registry in
// the workspace. It stores the project file's "files" element and runs the
// dependency update over every member.
//
// The file kinds (type numbers by extension) live here too:
//   0 C source, 1 C++ source, 2 C header, 3 assembly source, 4 assembly
//   include, 5 library, 6 object module, 7 listing, 8 web file (Draxi family
//   only), 9 hex image, 1001 any other file.
//
// Paths compare exactly (file names are case-sensitive); a path is its own
// key. The registry's recursive mutex is held for a whole dependency update,
// during which the scans add and remove files on the same thread.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "persistable.h"
#include "projectfile.h"
#include "xumutex.h"

class Project;
class DepParserCfile;
class DepParserAsmfile;

enum FileType {
    FILE_C = 0,
    FILE_CPP = 1,
    FILE_HEADER = 2,
    FILE_ASM = 3,
    FILE_INCLUDE = 4,
    FILE_LIBRARY = 5,
    FILE_OBJECT = 6,
    FILE_LISTING = 7,
    FILE_WEB = 8,
    FILE_HEX = 9,
    FILE_OTHER = 1001,
};

void loadFileTypeGroups();
void reloadFileTypeGroups();
// The extension set of a type (made empty for a type that has none).
std::set<std::string>& getFileTypeGroup(int type);
int classifyFileName(const std::string& name);
bool isProjectFileExtension(const std::string& extension);

class IFileRegistryListener {
public:
    virtual ~IFileRegistryListener() = default;
    virtual void fileAdded(File& file) = 0;
    virtual void fileRemoved(File& file) = 0;
    virtual void pathRemoved(const std::string& path) = 0;
    virtual void filesCleared() {}
    virtual void reserved() {}
    virtual void scanning(const std::string& path) = 0;
};

class FileRegistry : public IXmlPersistable {
public:
    explicit FileRegistry(Project* project);
    ~FileRegistry() override;
    FileRegistry(const FileRegistry&) = delete;
    FileRegistry& operator=(const FileRegistry&) = delete;

    static std::string makeKey(const std::string& path);

    bool addFile(File& file, bool notify);
    void removeFile(const std::string& path);
    void removeFile(File& file);
    bool removeFileNamed(const std::string& name);
    // Removes every member whose file name (without folder) equals name
    // ignoring letter case; true when any was removed.
    bool removeFilesNamed(const std::string& name);
    void removeAll();
    void removeExternalFiles();
    File getFile(const std::string& path);
    File getFileRelative(const std::string& path, const std::string& base);
    File findFileByImpl(const FileImpl* impl);
    bool contains(const FileImpl* impl);
    bool isRegistered(const std::string& path);
    void getFilesByFilterKey(std::vector<std::string>& out, const std::string& key);
    // The same paths with their files, in the same order: one look-up each,
    // where the paths and a getFile of each take two (the build files walk
    // every member several times).
    struct Member {
        std::string path;
        File file;
    };
    void getFilesByFilterKey(std::vector<Member>& out, const std::string& key);
    bool anyFileNewerThan(std::int64_t time, const std::set<int>& types);
    void setMemberOrder(const std::vector<std::string>& paths);
    void takeRemovedPaths(std::vector<std::string>& out);
    void collectEntryIds(std::set<const FileImpl*>& out);
    void updateDependencies(bool force);
    // The registered paths in list order (members and external files).
    const std::vector<std::string>& getFileList() const { return m_fileList; }
    std::size_t getFileCount() const { return m_fileList.size(); }

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

    bool addListener(IFileRegistryListener* listener);
    bool removeListener(IFileRegistryListener* listener);

    Project* getProject() const { return m_pProject; }
    const std::string& getBaseDirectory() const { return m_baseDirectory; }
    void setBaseDirectory(const std::string& folder);
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    bool isDestroying() const { return m_destroying; }
    std::int32_t getReferenceTime() const { return m_referenceTime; }
    DepParserCfile* getCParser() const { return m_pCParser.get(); }
    DepParserAsmfile* getAsmParser() const { return m_pAsmParser.get(); }

private:
    void notifyFileAdded(File& file);
    void notifyFileRemoved(File& file);
    void notifyPathRemoved(const std::string& path);
    void notifyFilesCleared();
    void notifyScanning(const std::string& path);

    Project* m_pProject;
    std::map<std::string, std::unique_ptr<File>> m_files;
    std::vector<std::string> m_fileList;
    std::vector<std::string> m_removedPaths;
    std::set<IFileRegistryListener*> m_listeners;
    std::string m_baseDirectory;
    XuMutex m_mutex;
    std::int32_t m_referenceTime = 0;
    bool m_modified = false;
    bool m_destroying = false;
    std::unique_ptr<DepParserCfile> m_pCParser;
    std::unique_ptr<DepParserAsmfile> m_pAsmParser;
};
