// AppOptions: the option flags and the typed settings operations.
#include "xappoptions.h"

#include <cstddef>

#include "ini.h"
#include "xinstall.h"
#include "xuinifile.h"
#include "xupath.h"

namespace {

// The flags live in this section of both INI files, and the same name builds the key-store path in
// load().
const char* const kSection = "Settings";

// Pairs a key with a pointer to the member it controls, so loading and saving share one table. A
// new option needs its member in the class and a row here; without the row it is neither read nor
// written.
struct Flag {
    const char* key;
    bool AppOptions::*member;
};

// The order every loader and the saver walk ("APP_DisableOptionbitWarn"
// comes last).
const Flag kFlags[] = {
    {"AutoSave", &AppOptions::autoSave},
    {"APP_ForceRebuildNewConfig", &AppOptions::forceRebuildNewConfig},
    {"LoadLastProject", &AppOptions::loadLastProject},
    {"APP_SaveWorkspace", &AppOptions::saveWorkspace},
    {"APP_SaveProjectOnDebug", &AppOptions::saveProjectOnDebug},
    {"APP_ResetToMain", &AppOptions::resetToMain},
    {"APP_LoadDebugInfoOnConnect", &AppOptions::loadDebugInfoOnConnect},
    {"APP_SetWdiFreqOnDebugStart", &AppOptions::setWdiFreqOnDebugStart},
    {"APP_ActivateBpsOnConnect", &AppOptions::activateBpsOnConnect},
    {"APP_ShowDataTip", &AppOptions::showDataTip},
    {"APP_HexadecimalDisplay", &AppOptions::hexadecimalDisplay},
    {"APP_WorkbookMode", &AppOptions::workbookMode},
    {"APP_VerifyFileDownload", &AppOptions::verifyFileDownload},
    {"APP_VerifyFilePostDownload", &AppOptions::verifyFilePostDownload},
    {"ShowFullPathInTitle", &AppOptions::showFullPathInTitle},
    {"AutoReload", &AppOptions::autoReload},
    {"DISASM_SourceAnnotaion", &AppOptions::disasmSourceAnnotation},
    {"DISASM_SourceLineNumbers", &AppOptions::disasmSourceLineNumbers},
    {"FLASH_CloseWhenComplete", &AppOptions::flashCloseWhenComplete},
    {"APP_DisableOptionbitWarn", &AppOptions::disableOptionbitWarn},
};

}  // namespace

// Both paths must be set before load() uses them. The separator is added first so that the file
// name does not run into the folder name.
AppOptions::AppOptions() {
    m_userFile = TargetConf::getUserDataFolder();
    XuPath::addTrailingSeparator(m_userFile);
    m_userFile += "AppOptions.ini";
    m_defaultsFile = installFolder(XFOLDER_CONFIG, false) + "DefaultAppOptions.ini";
    load();
}

// Saving happens even if no flag changed. Once this has created the user file, the next start
// reads that file and no longer the key store.
AppOptions::~AppOptions() { saveAll(); }

// "Settings" gives the product's key path followed by "Ide\Settings". No separator is put in front
// of "Ide".
std::string AppOptions::registryKeyOf(const std::string& section) {
    return TargetConf::registryKeyPath() + "Ide\\" + section;
}

// Later sources override earlier ones, so the order matters: the defaults file first, then either
// the user file or the key store, never both. Flags are not reset at the start, so a repeated call
// keeps the current value wherever no source has the key.
void AppOptions::load() {
    readAll(m_defaultsFile);
    if (hasIniFile()) {
        readAll(m_userFile);
        return;
    }
    XuRegistryKey key(XuRegistryKey::CURRENT_USER, registryKeyOf(kSection), true);
    for (const Flag& flag : kFlags) {
        int value = 0;
        // Only a number counts; a text value of the same name leaves the flag.
        if (key.getItemValue(flag.key, value)) this->*flag.member = value == 1;
    }
}

void AppOptions::readAll(const std::string& path) {
    // The current flag is passed as the default, which is how a missing key leaves it as it was. A
    // stored 2 reads as off.
    const XuIniFile ini(path);
    for (const Flag& flag : kFlags)
        this->*flag.member = ini.readInt(kSection, flag.key, this->*flag.member ? 1 : 0) == 1;
}

void AppOptions::saveAll() {
    // One write of the file for all the switches.
    velmora::formats::ProfileBatch batch(m_userFile);
    // Declared after the batch and so destroyed before it, which keeps the batch alive for the
    // whole loop of writes.
    const XuIniFile ini(m_userFile);
    for (const Flag& flag : kFlags) ini.writeInt(kSection, flag.key, this->*flag.member ? 1 : 0);
}

bool AppOptions::hasIniFile() const { return XuFile::exists(m_userFile); }

// Sources are tried in this order: the given INI file, the user file if it exists, then the key
// store. With useRegistry set, the path is ignored and the key store is read at once.
int AppOptions::getInt(const std::string& section, const std::string& key, int defaultValue, bool useRegistry,
                       const std::string& iniPath) {
    if (!useRegistry) {
        if (!iniPath.empty()) return XuIniFile(iniPath).readInt(section, key, defaultValue);
        if (hasIniFile()) return XuIniFile(m_userFile).readInt(section, key, defaultValue);
    }
    int value = defaultValue;
    XuRegistryKey regKey(XuRegistryKey::CURRENT_USER, registryKeyOf(section), true);
    // Sets the default again after a failed read, so the result does not depend on what that read
    // left in value.
    if (!regKey.getItemValue(key, value)) value = defaultValue;
    return value;
}

// Unlike getInt, this does not turn to the key store when the user file is missing; without
// useRegistry it reads a file and yields the default if the key is not found.
std::string AppOptions::getString(const std::string& section, const std::string& key, const std::string& defaultValue,
                                  bool useRegistry, const std::string& iniPath) {
    std::string value = defaultValue;
    if (useRegistry) {
        XuRegistryKey regKey(XuRegistryKey::CURRENT_USER, registryKeyOf(section), true);
        if (!regKey.getItemValue(key, value)) value = defaultValue;
        return value;
    }
    XuIniFile(iniPath.empty() ? m_userFile : iniPath).readString(section, key, defaultValue, value);
    return value;
}

// An empty iniPath means the user settings file, and the result of the underlying write is passed
// on to the caller.
bool AppOptions::setString(const std::string& section, const std::string& key, const std::string& value,
                           bool useRegistry, const std::string& iniPath) {
    if (useRegistry) {
        XuRegistryKey regKey(XuRegistryKey::CURRENT_USER, registryKeyOf(section), true);
        return regKey.setItemValue(key, value);
    }
    return XuIniFile(iniPath.empty() ? m_userFile : iniPath).writeString(section, key, value);
}

// Chooses its target just as setString does, so a value must be read back with the same
// useRegistry and iniPath.
bool AppOptions::setInt(const std::string& section, const std::string& key, int value, bool useRegistry,
                        const std::string& iniPath) {
    if (useRegistry) {
        XuRegistryKey regKey(XuRegistryKey::CURRENT_USER, registryKeyOf(section), true);
        return regKey.setItemValue(key, value);
    }
    return XuIniFile(iniPath.empty() ? m_userFile : iniPath).writeInt(section, key, value);
}
