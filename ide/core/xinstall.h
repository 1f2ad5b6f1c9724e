// Installation layout and the product's family configuration.
//
// installFolder() is the one place that spells the installation's folder
// names. TargetConf reads the active CPU family's tools INI once and keeps
// the product's display name and registry key name; from them come the
// settings key path and the include-path variable name.
//
// The active family (its tools INI and name) belongs to the core
// configuration, which tells this module through setFamilySource() when it is
// built; until then there is no tools INI.
#pragma once
#include <functional>
#include <string>

#include "xumutex.h"

// Folder ids of installFolder().
enum : int {
    XFOLDER_BASE = 0,
    XFOLDER_BIN = 1,
    XFOLDER_CONFIG = 2,
    XFOLDER_INCLUDE = 3,
    XFOLDER_LIB = 4,
    XFOLDER_SRC = 5,
    XFOLDER_CONVERT = 6,
    XFOLDER_LOGS = 7,
    XFOLDER_TARGETS = 8,
    XFOLDER_DEBUG_TOOLS = 9,
    XFOLDER_CONFIG_TOO = 10,
    XFOLDER_TCPIP_STACK = 11,
};

// Names shared with other parts of the IDE.
extern const char* const ICEBOXES_INI;        // "iceboxes.ini"
extern const char* const WIZARD_KEY_DEFAULT;  // "Default"
extern const char* const WIZARD_KEY_MARKUP;   // "Markup"
extern const char* const WIZARD_KEY_PATH;     // "Path"

struct XFamilySource {
    std::function<std::string()> toolsIniPath;  // full path of the family's tools INI
    std::function<std::string()> familyName;    // the active CPU family's name
};
void setFamilySource(const XFamilySource& source);

// The installation folder (id 0, and any unknown id) or one of its
// sub-folders, with a trailing '/'. Id 11 is "QUENET" followed by the tools
// INI's "General"/"QUENET Version", or "" when that is not set.
std::string installFolder(int id, bool allowSpaces = true);

// The tools INI of the active family; "" when no family is known.
std::string getToolsIniFile();
bool readToolsIniString(const std::string& section, const std::string& key, std::string& out);
// "General"/"CopyRightYear", 1999 when missing.
int readAboutYear();
// Name of the environment variable with extra include folders: the display
// target followed by "_include" once TargetConf has read the tools INI.
std::string includePathVariableName();

class TargetConf : public XuSingleton<TargetConf> {
public:
    TargetConf();
    virtual ~TargetConf();

    // False when the tools INI was missing or had no sections.
    bool isValid() const { return !m_notFound; }
    const std::string& errorText() const { return m_errorText; }
    void appendError(const std::string& text);
    const std::string& displayTargetName() const { return m_displayTarget; }
    const std::string& registryKeyName() const { return m_registryKey; }

    static std::string displayTarget();
    // "Software\Tarvane\Velmora\" + (registry key name, or the display
    // target) + "\".
    static std::string registryKeyPath();
    // The per-user data folder, made when missing; the installation's config
    // folder when it cannot be had.
    static std::string getUserDataFolder();

    static const char* const REGISTRY_KEY_BASE;

private:
    std::string m_displayTarget;
    std::string m_registryKey;
    bool m_notFound = false;
    std::string m_errorText;
};
