// The key store: the per-user settings tree that takes the place of the
// Windows registry.
//
// Keys are paths of names separated by '\' (a '/' is accepted and stored as
// '\'), compared ignoring ASCII letter case, below one of two roots. Each key
// holds named values of two types kept apart: text and 32-bit number; reading
// a value as the other type fails. An empty value name is the key's default
// value. The store is one INI file, by default registry.ini in the per-user
// settings folder: one section per key ("[HKEY_CURRENT_USER\Software\...]"),
// one line per value ("name=text:..." or "name=dword:0000002a").
// Every operation reads or rewrites the file; writes are atomic and
// serialised with the other profile writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::formats {

enum class KeyRoot { CurrentUser, LocalMachine };

class KeyStore {
public:
    enum class ValueType { Missing, Text, Number, Other };

    // The store at defaultPath().
    KeyStore();
    explicit KeyStore(std::string path);
    // <userConfigDir>/registry.ini
    static std::string defaultPath();
    const std::string& path() const { return path_; }

    // A key exists when it was created or has a sub-key; a root always exists.
    bool keyExists(KeyRoot root, const std::string& key) const;
    // Creates the key (and the store's folder) unless it exists.
    bool createKey(KeyRoot root, const std::string& key);
    // Deletes the key with its values and sub-keys; false when it does not exist.
    bool deleteKey(KeyRoot root, const std::string& key);

    ValueType valueType(KeyRoot root, const std::string& key, const std::string& name) const;
    // True when the value exists and is text; out is left alone otherwise.
    bool getText(KeyRoot root, const std::string& key, const std::string& name, std::string& out) const;
    // True when the value exists and is a number; out is left alone otherwise.
    bool getNumber(KeyRoot root, const std::string& key, const std::string& name, uint32_t& out) const;
    // Store the value, replacing one of either type; the key is created as needed.
    bool setText(KeyRoot root, const std::string& key, const std::string& name, const std::string& text);
    bool setNumber(KeyRoot root, const std::string& key, const std::string& name, uint32_t value);
    bool deleteValue(KeyRoot root, const std::string& key, const std::string& name);

    std::vector<std::string> valueNames(KeyRoot root, const std::string& key) const;
    // Names of the direct sub-keys, in the order they were created.
    std::vector<std::string> subKeys(KeyRoot root, const std::string& key) const;

private:
    bool setRaw(KeyRoot root, const std::string& key, const std::string& name, const std::string& stored);
    bool getRaw(KeyRoot root, const std::string& key, const std::string& name, std::string& stored) const;
    std::string path_;
};

}  // namespace velmora::formats
