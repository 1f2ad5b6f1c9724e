// Settings helpers: INI profile files, registry keys (the per-user key store)
// and build stamps.
//
// Neither class caches anything: every call goes to the formats library's
// profile engine or key store, so two objects naming one file or key always
// agree.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

class XuIniFile {
public:
    // Either part may be null; the default location supplies a missing one.
    XuIniFile(const char* folder, const char* name);
    // A non-empty path is used as it stands; "" gives the default location.
    explicit XuIniFile(const std::string& path = std::string());
    // Either part may be empty; the default location supplies a missing one.
    XuIniFile(const std::string& folder, const std::string& name);

    const std::string& path() const { return m_path; }

    // True only when the file holds a non-empty value for the key; out is
    // the default otherwise.
    bool readString(const std::string& section, const std::string& key, const std::string& defaultValue,
                    std::string& out) const;
    // False (nothing written) when section or key is empty or the file
    // cannot be written.
    bool writeString(const std::string& section, const std::string& key, const std::string& value) const;
    // The value's leading integer; the default when the key is absent or empty.
    int readInt(const std::string& section, const std::string& key, int defaultValue) const;
    bool writeInt(const std::string& section, const std::string& key, int value) const;
    // Names in file order; the count of names.
    int getSectionNames(std::vector<std::string>& names) const;
    int getKeyNames(const std::string& section, std::vector<std::string>& names) const;
    // A section's body: every line whole, without empty lines and comments;
    // false when it yields none.
    bool readSection(const std::string& section, std::vector<std::string>& lines) const;
    // Replaces the section's body; false (nothing written) for a line that
    // cannot be one body line or a file that cannot be written.
    bool writeSection(const std::string& section, const std::vector<std::string>& lines) const;
    bool deleteSection(const std::string& section) const;

    // folder + '/' + name, ".ini" added to a name without a '.'.
    void composePath(const std::string& folder, const std::string& name);
    // The running program's folder and its name with ".ini"; false when the
    // program's path cannot be had.
    static bool defaultPath(std::string& folder, std::string& name);

private:
    std::string m_path;
};

class XuRegistryKey {
public:
    enum { CURRENT_USER = 0, LOCAL_MACHINE = 1 };

    // Opens the key below the root (create: also makes it when missing). A
    // key that cannot be opened answers false to every operation.
    XuRegistryKey(int root, const std::string& keyPath, bool create);
    ~XuRegistryKey();
    XuRegistryKey(const XuRegistryKey&) = delete;
    XuRegistryKey& operator=(const XuRegistryKey&) = delete;

    bool isOpen() const;
    bool createKey();
    // Text values; an empty name is the key's default value.
    bool getItemValue(const std::string& name, std::string& out) const;
    // Number values; out is left alone unless the value is a number.
    bool getItemValue(const std::string& name, int& out) const;
    bool setItemValue(const std::string& name, const std::string& text);
    bool setItemValue(const std::string& name, const char* text) { return setItemValue(name, std::string(text)); }
    bool setItemValue(const std::string& name, int value);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A build stamp: eight digits, alone or followed by '_' and anything; read as
// four two-digit numbers ("23020901" is 23, 2, 9, 1).
bool parseVersionText(const std::string& text, std::array<int, 4>& out);
bool isVersionText(const std::string& text);
// -1 when a is older than b, 1 when newer, 0 when equal; -100 when either is
// not a build stamp.
int compareVersions(const std::string& a, const std::string& b);
// The operating-system generation the IDE's callers test: always that of a
// modern system (8).
int getWindowsVersion();
