// The linker pages of what is linked and what comes out: Output (the output
// file, executable formats, map file and hex settings) and Objects and
// Libraries (extra modules, the C start-up module, the default libraries
// and the peripheral library). Both grey themselves while an existing
// linker command file is used.
#pragma once
#include "toolsettings.h"

enum : int {
    IDC_OUT_FILE = 1042,
    IDC_OUT_MAP = 1078,
    IDC_OUT_SORT_NAME = 1547,
    IDC_OUT_SORT_ADDRESS = 1548,
    IDC_OUT_RELIST = 1081,
    IDC_OUT_FORMATS = 1090,
    IDC_OUT_PADHEX = 204,
    IDC_OUT_HEXLEN_LABEL = 1589,
    IDC_OUT_HEXLEN = 1524,
    IDC_OUT_FRAME = 1582,

    IDC_OBJ_EDIT = 1267,
    IDC_OBJ_STARTUP_GROUP = 1365,
    IDC_OBJ_STANDARD = 1576,
    IDC_OBJ_INCLUDED = 1575,
    IDC_OBJ_STARTUP_CMDS = 1600,
    IDC_OBJ_LIBS_GROUP = 1588,
    IDC_OBJ_CRUNTIME = 1577,
    IDC_OBJ_FPLIB = 1033,
    IDC_OBJ_NORB = 1554,
    IDC_OBJ_FRAME = 1581,
    IDC_OBJ_REGION = 1586,
};

class LinkOutputPage : public ToolSettingsPage {
public:
    struct Format {
        std::string name;     // as shown
        std::string keyword;  // as stored
        bool checked = false;
    };

    LinkOutputPage();

    bool initPage() override;
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override;
    void onCreateNewLinkFileChanged(bool on) override;
    void onAsmListingChanged(bool on) override;
    bool updateInfoText() override;

    void checkFormatsFromText();
    std::string buildFormatText() const;
    void onFormatsChanged();
    void onMapClicked();
    void onRelistClicked();
    void onOutputFileKillFocus();
    void updateControls();
    // The project folder, the configuration and the project's name.
    static std::string defaultOutputPath(const std::string& configuration);

    std::string outputFile;  // absolute while shown
    std::string configName;
    std::string formats;
    int map = 0, sortByAddress = 0, sortByName = 1, relist = 0, padHex = 0;
    bool asmListing = false;
    bool createNew = true;
    bool loaded = false;
    std::vector<Format> formatRows;
    ChoiceList hexLength;

private:
    void updateMapControls();
    void updateHexControls();
};

class LinkObjectsLibsPage : public ToolSettingsPage {
public:
    LinkObjectsLibsPage();

    bool initPage() override;
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override { return true; }
    void onNorbEnabled(bool on) override;
    void onTavikEnabled(bool on) override;
    void onUseCRuntimeChanged(bool on) override;
    void onCpuChanged(const std::string& oldCpu, const std::string& newCpu) override;
    void onCreateNewLinkFileChanged(bool on) override;
    bool updateInfoText() override;

    void setStartupType(const std::string& text);
    void updateControls();
    void onIncludedClicked() { gather(), setStartupType("Included"), show(); }
    void onStandardClicked() { gather(), setStartupType("Standard"), show(); }
    void onCRuntimeClicked();
    void onNorbClicked();
    void onEditObjLibMods();

    int useCRuntime = 0, useNorb = 0, startupLinkCmds = 0;
    std::string startupType = "Standard";
    std::vector<std::string> objLibMods;
    bool createNew = true;
    bool tavikOn = false;
    ChoiceList fpLib;
    // The start-up choice shown (the radio buttons are separate groups).
    bool standardChecked = true, includedChecked = false;

private:
    void announceUseCRuntime(bool on);
};

// Registers the output and objects pages' makers with the dialog.
void registerLinkOutputPages();
