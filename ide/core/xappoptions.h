// AppOptions: the IDE's on/off options and the gateway to every per-user
// setting.
//
// The flags load at creation from the built-in defaults, then the
// installation's "DefaultAppOptions.ini", then the user's "AppOptions.ini"
// (or, until that file exists, the key store below the product's key) and
// are written back to "AppOptions.ini" when the object goes. The four typed
// value operations give other parts of the IDE the same sources for their
// own settings.
#pragma once
#include <string>

class AppOptions {
public:
    AppOptions();
    virtual ~AppOptions();
    AppOptions(const AppOptions&) = delete;
    AppOptions& operator=(const AppOptions&) = delete;

    void load();
    // Reads the flags from the "Settings" section of the INI file; a missing
    // file or key keeps the flag, any value but 1 turns it off.
    void readAll(const std::string& path);
    // Writes every flag (1 or 0) to the user settings file.
    void saveAll();
    bool hasIniFile() const;
    std::string getDefaultsFile() const { return m_defaultsFile; }
    const std::string& getUserFile() const { return m_userFile; }

    int getInt(const std::string& section, const std::string& key, int defaultValue, bool useRegistry,
               const std::string& iniPath);
    std::string getString(const std::string& section, const std::string& key, const std::string& defaultValue,
                          bool useRegistry, const std::string& iniPath);
    bool setString(const std::string& section, const std::string& key, const std::string& value, bool useRegistry,
                   const std::string& iniPath);
    bool setInt(const std::string& section, const std::string& key, int value, bool useRegistry,
                const std::string& iniPath);

    // The key-store path of a section's settings: the product's key +
    // "Ide\" + section.
    static std::string registryKeyOf(const std::string& section);

    // The options, by their keys in the files.
    bool autoSave = true;                  // "AutoSave"
    bool forceRebuildNewConfig = false;    // "APP_ForceRebuildNewConfig"
    bool loadLastProject = false;          // "LoadLastProject"
    bool saveWorkspace = true;             // "APP_SaveWorkspace"
    bool saveProjectOnDebug = true;        // "APP_SaveProjectOnDebug"
    bool resetToMain = true;               // "APP_ResetToMain"
    bool loadDebugInfoOnConnect = true;    // "APP_LoadDebugInfoOnConnect"
    bool setWdiFreqOnDebugStart = true;    // "APP_SetWdiFreqOnDebugStart"
    bool activateBpsOnConnect = true;      // "APP_ActivateBpsOnConnect"
    bool showDataTip = true;               // "APP_ShowDataTip"
    bool hexadecimalDisplay = true;        // "APP_HexadecimalDisplay"
    bool workbookMode = false;             // "APP_WorkbookMode"
    bool verifyFileDownload = false;       // "APP_VerifyFileDownload"
    bool verifyFilePostDownload = false;   // "APP_VerifyFilePostDownload"
    bool disableOptionbitWarn = false;     // "APP_DisableOptionbitWarn"
    bool showFullPathInTitle = false;      // "ShowFullPathInTitle"
    bool autoReload = false;               // "AutoReload"
    bool disasmSourceAnnotation = true;    // "DISASM_SourceAnnotaion"
    bool disasmSourceLineNumbers = false;  // "DISASM_SourceLineNumbers"
    bool flashCloseWhenComplete = false;   // "FLASH_CloseWhenComplete"

private:
    std::string m_userFile;
    std::string m_defaultsFile;
};
