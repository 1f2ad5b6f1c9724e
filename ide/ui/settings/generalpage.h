// The General page: the project's CPU (family, then CPU of that family)
// and the General options "warn", "debug" with "debugcache", "igcase" and
// "outputdir". A CPU change enters the dialog here: the current working
// copy's Assembler "revaa" follows the CPU data and every page hears it.
#pragma once
#include "toolsettings.h"

enum : int {
    IDC_GEN_FAMILY = 1093,
    IDC_GEN_CPU = 1092,
    IDC_GEN_DEVICE_INFO = 1976,
    IDC_GEN_WARN = 203,
    IDC_GEN_DEBUG = 201,
    IDC_GEN_IGCASE = 202,
    IDC_GEN_OUTPUTDIR = 1068,
    IDC_GEN_BROWSE = 1246,
};

extern const char* const kUnsupportedCpuWarning;

class GeneralPage : public ToolSettingsPage {
public:
    GeneralPage();

    bool initPage() override;
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override;
    bool updateInfoText() override;
    void onReduceOptChanged(bool on) override;

    // The window was created: the family list.
    void onCreate();
    void onFamilySelected();
    void onCpuSelected();
    void applyCpuChange(const std::string& newCpu, const std::string& oldCpu);
    void updateDeviceInfoButton();
    std::string deviceInfoPath() const;
    // Opens the device page; the view sets it.
    std::function<void(const std::string& path)> openDeviceInfo;
    void onDeviceInfo();
    void onOutputDirKillFocus();
    void onBrowseOutputDir();
    void onDebugInfoClicked();

    ChoiceList families{{}, -1, true};
    ChoiceList cpus{{}, -1, true};
    std::string familyName, cpu;
    std::string directory;  // the edit's text
    bool showWarnings = true, ignoreCase = false, debugInfo = false;
    bool debugCache = false;
    bool reduceOpt = false;
};
