// XtDirectory: the ordered list of search folders of a registry of the model.
//
// A folder may belong to one CPU family group, so that switching the family
// group changes which folders count, and may be marked as a default folder,
// in which new files are created. Folders are kept in normal form (slashes,
// trailing '/'); folders and groups compare ignoring letter case.
#pragma once
#include <memory>
#include <string>
#include <vector>

class XtDirectory {
public:
    XtDirectory() = default;
    virtual ~XtDirectory() = default;

    bool add(const std::string& path, const std::string& familyGroup, bool append, bool isDefault);
    bool add(const std::string& path, bool append, bool isDefault) {
        return add(path, std::string(), append, isDefault);
    }
    bool remove(const std::string& path, bool anyGroup);
    bool getPaths(std::vector<std::string>& out) const;
    bool getPathsOf(const std::string& familyGroup, std::vector<std::string>& out) const;
    bool getPathsFiltered(const std::string& familyGroup, bool isDefault, std::vector<std::string>& out) const;
    std::string getFirstDefault() const;
    bool contains(const std::string& path) const;
    void clear() { m_entries.clear(); }

    bool allFamilies = true;

private:
    struct Entry {
        std::string path;
        bool isDefault = false;
        std::string familyGroup;
    };
    bool counts(const Entry& e, const std::string& active) const;
    std::string activeFamily() const;

    std::vector<std::unique_ptr<Entry>> m_entries;
};
