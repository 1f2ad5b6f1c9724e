// installFolder, the tools INI readers and TargetConf.
#include "xinstall.h"

#include <mutex>

#include "folders.h"
#include "xuinifile.h"
#include "xupath.h"

const char* const ICEBOXES_INI = "iceboxes.ini";
const char* const WIZARD_KEY_DEFAULT = "Default";
const char* const WIZARD_KEY_MARKUP = "Markup";
const char* const WIZARD_KEY_PATH = "Path";
const char* const TargetConf::REGISTRY_KEY_BASE = "Software\\Tarvane\\Velmora\\";

namespace {

std::mutex& stateMutex() {
    static std::mutex m;
    return m;
}

XFamilySource& familySource() {
    static XFamilySource source;
    return source;
}

std::string& includeVariable() {
    static std::string name = "Kelb_include";
    return name;
}

std::string familyName() {
    XFamilySource source;
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        source = familySource();
    }
    return source.familyName ? source.familyName() : std::string();
}

}  // namespace

void setFamilySource(const XFamilySource& source) {
    std::lock_guard<std::mutex> lock(stateMutex());
    familySource() = source;
}

std::string getToolsIniFile() {
    XFamilySource source;
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        source = familySource();
    }
    return source.toolsIniPath ? source.toolsIniPath() : std::string();
}

bool readToolsIniString(const std::string& section, const std::string& key, std::string& out) {
    const std::string path = getToolsIniFile();
    if (path.empty()) {
        out.clear();
        return false;
    }
    return XuIniFile(path).readString(section, key, "", out);
}

int readAboutYear() {
    const std::string path = getToolsIniFile();
    if (path.empty()) return 1999;
    return XuIniFile(path).readInt("General", "CopyRightYear", 1999);
}

std::string includePathVariableName() {
    std::lock_guard<std::mutex> lock(stateMutex());
    return includeVariable();
}

std::string installFolder(int id, bool allowSpaces) {
    static const char* const kSubFolders[] = {"",     "bin",     "config",     "include", "lib", "src", "bin/convert",
                                              "logs", "targets", "debugTools", "config"};
    std::string path = velmora::platform::installDir();
    XuPath::addTrailingSeparator(path);
    if (id == XFOLDER_TCPIP_STACK) {
        std::string version;
        if (readToolsIniString("General", "QUENET Version", version) && !version.empty()) path += "QUENET" + version;
        else return std::string();  // no stack installed
    } else if (id > 0 && id < XFOLDER_TCPIP_STACK) {
        path += kSubFolders[id];
    }
    XuPath::toSlashes(path);
    XuPath::addTrailingSeparator(path);
    return XuPath::directoryOf(path, allowSpaces);
}

// ---------------------------------------------------------------------------
// TargetConf

TargetConf::TargetConf() {
    const std::string path = getToolsIniFile();
    std::vector<std::string> sections;
    if (!path.empty()) XuIniFile(path).getSectionNames(sections);
    if (sections.empty()) {
        m_notFound = true;
        appendError("File not found.");
        return;
    }
    const XuIniFile ini(path);
    ini.readString("General", "Display Target", "", m_displayTarget);
    if (m_displayTarget.empty()) m_displayTarget = familyName();
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        includeVariable() = m_displayTarget + "_include";
    }
    ini.readString("General", "Registry Key", "", m_registryKey);
}

TargetConf::~TargetConf() = default;

void TargetConf::appendError(const std::string& text) {
    m_errorText += text;
    if (m_errorText.empty() || m_errorText.back() != '\n') m_errorText += "\n";
}

std::string TargetConf::displayTarget() {
    TargetConf* conf = acquire();
    const std::string name = conf->m_displayTarget;
    release();
    return name;
}

std::string TargetConf::registryKeyPath() {
    TargetConf* conf = acquire();
    const std::string name = conf->m_registryKey.empty() ? conf->m_displayTarget : conf->m_registryKey;
    release();
    return REGISTRY_KEY_BASE + name + "\\";
}

std::string TargetConf::getUserDataFolder() {
    std::string folder = velmora::platform::userConfigDir();
    if (!folder.empty()) {
        XuPath::addTrailingSeparator(folder);
        if (XuPath::directoryExists(folder) || XuPath::createDirectories(folder)) return folder;
    }
    return installFolder(XFOLDER_CONFIG, false);
}
