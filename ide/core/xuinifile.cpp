// XuIniFile, XuRegistryKey and build stamps over the formats library's profile
// engine and key store.
#include "xuinifile.h"

#include <folders.h>
#include <ini.h>
#include <keystore.h>

#include "xupath.h"
#include "xustring.h"

namespace vf = velmora::formats;
namespace vp = velmora::platform;

// Values and name lists are read as through a buffer of 5120 bytes, so a
// very long value or list is cut the same way on every system: the settings
// helpers' cut of formats/ini.h.
namespace {
const vf::ProfileCut& kCut = vf::kSettingsHelperCut;
}  // namespace

XuIniFile::XuIniFile(const char* folder, const char* name) {
    std::string defFolder, defName;
    if (folder == nullptr || name == nullptr) defaultPath(defFolder, defName);
    composePath(folder ? std::string(folder) : defFolder, name ? std::string(name) : defName);
}

XuIniFile::XuIniFile(const std::string& path) {
    if (!path.empty()) {
        m_path = path;
        XuPath::toSlashes(m_path);
        return;
    }
    std::string folder, name;
    defaultPath(folder, name);
    composePath(folder, name);
}

XuIniFile::XuIniFile(const std::string& folder, const std::string& name) {
    std::string defFolder, defName;
    if (folder.empty() || name.empty()) defaultPath(defFolder, defName);
    composePath(folder.empty() ? defFolder : folder, name.empty() ? defName : name);
}

void XuIniFile::composePath(const std::string& folder, const std::string& name) {
    std::string file = name;
    if (file.find('.') == std::string::npos) file += ".ini";
    if (folder.empty()) {
        m_path = file;
    } else {
        m_path = folder;
        XuPath::addTrailingSeparator(m_path);
        m_path += file;
    }
    XuPath::toSlashes(m_path);
}

bool XuIniFile::defaultPath(std::string& folder, std::string& name) {
    folder.clear();
    name.clear();
    const std::string exe = vp::executablePath();
    if (exe.empty()) return false;
    const std::size_t slash = exe.rfind('/');
    folder = exe.substr(0, slash + 1);
    std::string base = exe.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot != 0) base.erase(dot);
    name = base + ".ini";
    return true;
}

bool XuIniFile::readString(const std::string& section, const std::string& key, const std::string& defaultValue,
                           std::string& out) const {
    return vf::profileReadText(m_path, section, key, defaultValue, out, kCut);
}

bool XuIniFile::writeString(const std::string& section, const std::string& key, const std::string& value) const {
    if (section.empty() || key.empty()) return false;
    return vf::profileWriteString(m_path, section, key, value);
}

int XuIniFile::readInt(const std::string& section, const std::string& key, int defaultValue) const {
    if (section.empty() || key.empty()) return defaultValue;
    return vf::profileGetInt(m_path, section, key, defaultValue);
}

bool XuIniFile::writeInt(const std::string& section, const std::string& key, int value) const {
    return writeString(section, key, std::to_string(value));
}

int XuIniFile::getSectionNames(std::vector<std::string>& names) const {
    names = vf::profileReadSectionNames(m_path, kCut);
    return static_cast<int>(names.size());
}

int XuIniFile::getKeyNames(const std::string& section, std::vector<std::string>& names) const {
    names = vf::profileReadKeyNames(m_path, section, kCut);
    return static_cast<int>(names.size());
}

bool XuIniFile::readSection(const std::string& section, std::vector<std::string>& lines) const {
    lines = section.empty() ? std::vector<std::string>() : vf::profileSectionLines(m_path, section);
    return !lines.empty();
}

bool XuIniFile::writeSection(const std::string& section, const std::vector<std::string>& lines) const {
    return !section.empty() && vf::profileWriteSectionLines(m_path, section, lines);
}

bool XuIniFile::deleteSection(const std::string& section) const {
    return !section.empty() && vf::profileDeleteSection(m_path, section);
}

// ---------------------------------------------------------------------------
// XuRegistryKey

struct XuRegistryKey::Impl {
    Impl(int r, const std::string& k) : root(r), keyPath(k) {}
    int root;
    std::string keyPath;
    bool open = false;
    vf::KeyStore store;

    bool hasRoot() const { return root == CURRENT_USER || root == LOCAL_MACHINE; }
    vf::KeyRoot keyRoot() const { return root == LOCAL_MACHINE ? vf::KeyRoot::LocalMachine : vf::KeyRoot::CurrentUser; }
};

XuRegistryKey::XuRegistryKey(int root, const std::string& keyPath, bool create)
    : m_impl(std::make_unique<Impl>(root, keyPath)) {
    XuString::trimLeft(m_impl->keyPath, "\\/");
    if (create) createKey();
    else m_impl->open = m_impl->hasRoot() && m_impl->store.keyExists(m_impl->keyRoot(), m_impl->keyPath);
}

XuRegistryKey::~XuRegistryKey() = default;

bool XuRegistryKey::isOpen() const { return m_impl->open; }

bool XuRegistryKey::createKey() {
    if (!m_impl->hasRoot()) return false;
    m_impl->open = m_impl->store.createKey(m_impl->keyRoot(), m_impl->keyPath);
    return m_impl->open;
}

bool XuRegistryKey::getItemValue(const std::string& name, std::string& out) const {
    if (!m_impl->open) return false;
    return m_impl->store.getText(m_impl->keyRoot(), m_impl->keyPath, name, out);
}

bool XuRegistryKey::getItemValue(const std::string& name, int& out) const {
    if (!m_impl->open) return false;
    std::uint32_t value = 0;
    if (!m_impl->store.getNumber(m_impl->keyRoot(), m_impl->keyPath, name, value)) return false;
    out = static_cast<int>(value);
    return true;
}

bool XuRegistryKey::setItemValue(const std::string& name, const std::string& text) {
    if (!m_impl->open) return false;
    return m_impl->store.setText(m_impl->keyRoot(), m_impl->keyPath, name, text);
}

bool XuRegistryKey::setItemValue(const std::string& name, int value) {
    if (!m_impl->open) return false;
    return m_impl->store.setNumber(m_impl->keyRoot(), m_impl->keyPath, name, static_cast<std::uint32_t>(value));
}

// ---------------------------------------------------------------------------
// Build stamps

bool parseVersionText(const std::string& text, std::array<int, 4>& out) {
    if (text.empty()) return false;
    if (text.size() >= 9) {
        if (text[8] != '_') return false;
    } else if (text.size() != 8) {
        return false;
    }
    for (std::size_t i = 0; i < 8; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    for (std::size_t i = 0; i < 4; ++i) out[i] = XuString::toInt(text.substr(i * 2, 2), 10);
    return true;
}

bool isVersionText(const std::string& text) {
    std::array<int, 4> parts{};
    return parseVersionText(text, parts);
}

int compareVersions(const std::string& a, const std::string& b) {
    std::array<int, 4> pa{}, pb{};
    if (!parseVersionText(a, pa) || !parseVersionText(b, pb)) return -100;
    for (std::size_t i = 0; i < 4; ++i) {
        if (pa[i] < pb[i]) return -1;
        if (pa[i] > pb[i]) return 1;
    }
    return 0;
}

int getWindowsVersion() { return 8; }
