// The key store over one INI file; see keystore.h.
#include "keystore.h"

#include "files.h"
#include "folders.h"
#include "ini.h"

#include <cstdio>

namespace velmora::formats {

using platform::makeDirectories;

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(s[i]) != lowerAscii(prefix[i])) return false;
    return true;
}

bool equalsNoCase(const std::string& a, const std::string& b) { return a.size() == b.size() && startsWithNoCase(a, b); }

void appendEscaped(std::string& out, unsigned char c) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    out += buf;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Escapes the bytes that cannot stand in the INI line as they are: '%',
// control bytes, the given specials anywhere, the given leaders at the
// start, and blanks at either end (the profile reader trims those).
std::string escape(const std::string& s, const char* specials, const char* leaders) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        bool edgeBlank = isBlank(s[i]) && (i == 0 || i + 1 == s.size());
        bool leader = i == 0 && std::string(leaders).find(s[i]) != std::string::npos;
        if (c == '%' || c < 0x20 || c == 0x7f || edgeBlank || leader ||
            std::string(specials).find(s[i]) != std::string::npos)
            appendEscaped(out, c);
        else out += s[i];
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The section name of a key: the root's name and the key's components, each
// component escaped so that it fits in a section header.
std::string sectionOf(KeyRoot root, const std::string& key) {
    std::string out = root == KeyRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
    std::string part;
    auto flush = [&] {
        if (!part.empty()) out += "\\" + escape(part, "[]", "");
        part.clear();
    };
    for (char c : key) {
        if (c == '\\' || c == '/') flush();
        else part += c;
    }
    flush();
    return out;
}

std::string valueKeyOf(const std::string& name) {
    if (name.empty()) return "@";
    return escape(name, "=", "@[;\"'");
}

const std::string kText = "text:";
const std::string kNumber = "dword:";

}  // namespace

KeyStore::KeyStore() : path_(defaultPath()) {}
KeyStore::KeyStore(std::string path) : path_(std::move(path)) {}

std::string KeyStore::defaultPath() { return platform::userConfigDir() + "/registry.ini"; }

bool KeyStore::keyExists(KeyRoot root, const std::string& key) const {
    std::string section = sectionOf(root, key);
    if (section == sectionOf(root, "")) return true;
    for (const auto& s : profileSectionNames(path_))
        if (equalsNoCase(s, section) || startsWithNoCase(s, section + "\\")) return true;
    return false;
}

bool KeyStore::createKey(KeyRoot root, const std::string& key) {
    std::string section = sectionOf(root, key);
    if (section == sectionOf(root, "") || keyExists(root, key)) return true;
    std::string folder = path_.substr(0, path_.find_last_of('/') + 1);
    if (!folder.empty() && !makeDirectories(folder)) return false;
    return profileUpdate(path_, [&](IniFile& ini) { return ini.addSection(section); });
}

bool KeyStore::deleteKey(KeyRoot root, const std::string& key) {
    std::string section = sectionOf(root, key);
    if (section == sectionOf(root, "")) return false;
    return profileUpdate(path_, [&](IniFile& ini) {
        bool removed = false;
        for (const auto& s : ini.sectionNames())
            if (equalsNoCase(s, section) || startsWithNoCase(s, section + "\\")) removed |= ini.removeSection(s);
        return removed;
    });
}

bool KeyStore::getRaw(KeyRoot root, const std::string& key, const std::string& name, std::string& stored) const {
    return profileGetString(path_, sectionOf(root, key), valueKeyOf(name), stored);
}

bool KeyStore::setRaw(KeyRoot root, const std::string& key, const std::string& name, const std::string& stored) {
    std::string folder = path_.substr(0, path_.find_last_of('/') + 1);
    if (!folder.empty() && !makeDirectories(folder)) return false;
    return profileWriteString(path_, sectionOf(root, key), valueKeyOf(name), stored);
}

KeyStore::ValueType KeyStore::valueType(KeyRoot root, const std::string& key, const std::string& name) const {
    std::string stored;
    if (!getRaw(root, key, name, stored)) return ValueType::Missing;
    if (stored.compare(0, kText.size(), kText) == 0) return ValueType::Text;
    if (stored.compare(0, kNumber.size(), kNumber) == 0) return ValueType::Number;
    return ValueType::Other;
}

bool KeyStore::getText(KeyRoot root, const std::string& key, const std::string& name, std::string& out) const {
    std::string stored;
    if (!getRaw(root, key, name, stored) || stored.compare(0, kText.size(), kText) != 0) return false;
    out = unescape(stored.substr(kText.size()));
    return true;
}

bool KeyStore::getNumber(KeyRoot root, const std::string& key, const std::string& name, uint32_t& out) const {
    std::string stored;
    if (!getRaw(root, key, name, stored) || stored.compare(0, kNumber.size(), kNumber) != 0) return false;
    std::string digits = stored.substr(kNumber.size());
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t v = 0;
    for (char c : digits) {
        int h = hexValue(c);
        if (h < 0) return false;
        v = v * 16u + static_cast<uint32_t>(h);
    }
    out = v;
    return true;
}

bool KeyStore::setText(KeyRoot root, const std::string& key, const std::string& name, const std::string& text) {
    return setRaw(root, key, name, kText + escape(text, "", ""));
}

bool KeyStore::setNumber(KeyRoot root, const std::string& key, const std::string& name, uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", value);
    return setRaw(root, key, name, kNumber + buf);
}

bool KeyStore::deleteValue(KeyRoot root, const std::string& key, const std::string& name) {
    std::string section = sectionOf(root, key);
    std::string valueKey = valueKeyOf(name);
    return profileUpdate(path_, [&](IniFile& ini) { return ini.removeKey(section, valueKey); });
}

std::vector<std::string> KeyStore::valueNames(KeyRoot root, const std::string& key) const {
    std::vector<std::string> names;
    for (const auto& k : profileKeyNames(path_, sectionOf(root, key)))
        names.push_back(k == "@" ? std::string() : unescape(k));
    return names;
}

std::vector<std::string> KeyStore::subKeys(KeyRoot root, const std::string& key) const {
    std::string prefix = sectionOf(root, key) + "\\";
    std::vector<std::string> names;
    for (const auto& s : profileSectionNames(path_)) {
        if (!startsWithNoCase(s, prefix)) continue;
        std::string rest = s.substr(prefix.size());
        std::string first = unescape(rest.substr(0, rest.find('\\')));
        bool seen = false;
        for (const auto& n : names) seen = seen || equalsNoCase(n, first);
        if (!seen && !first.empty()) names.push_back(first);
    }
    return names;
}

}  // namespace velmora::formats
