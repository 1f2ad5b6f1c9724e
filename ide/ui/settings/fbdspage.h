// The flash data storage page of the peripheral library: whether the
// storage is used (which turns the library on), its size and the ROM range
// it takes. It edits the dialog's library data only; the page exists only
// while the storage feature is switched on.
#pragma once
#include "toolsettings.h"

enum : int {
    IDC_FBDS_USE = 1624,
    IDC_FBDS_SIZE_LABEL = 1625,
    IDC_FBDS_SIZE = 1032,
    IDC_FBDS_FRAME = 1627,
    IDC_FBDS_START_AUTO = 1628,
    IDC_FBDS_START_USER = 1629,
    IDC_FBDS_START = 1248,
    IDC_FBDS_END_AUTO = 1630,
    IDC_FBDS_END_USER = 1631,
    IDC_FBDS_END = 1249,
    IDC_FBDS_RANGE = 1632,
};

extern const char* const kFbdsRangeHeading;

class FbdsPage : public ToolSettingsPage {
public:
    FbdsPage();

    bool OnInitDialog();
    bool initPage() override;
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration*) override { return true; }
    bool validate() override;
    void onNorbEnabled(bool on) override;
    void onCpuChanged(const std::string& oldCpu, const std::string& newCpu) override;
    void onDebugToolChanged(const std::string&) override { refreshControls(); }
    void onCreateNewLinkFileChanged(bool) override;
    bool updateInfoText() override;

    void refreshSizes();
    void refreshControls();
    void updateRomRange();
    void refreshNorbDefines();

    void onUseFbdsClicked();
    void onSizeSelected();
    void onStartAutoClicked() { gather(), applyRangeChoice(startAuto, endAuto); }
    void onStartUserClicked() { gather(), applyRangeChoice(startAuto, endAuto); }
    void onEndUserClicked() { gather(), applyRangeChoice(startAuto, endAuto); }
    void onStartEdited();
    void onEndEdited();

    bool useFbds = false;
    ChoiceList sizes;
    bool startAuto = true, endAuto = true;  // the radio groups
    std::string startText, endText, rangeText;
    std::string romRange;

private:
    void applyRangeChoice(bool startIsAuto, bool endIsAuto);
    NorbData* m_data = nullptr;
    bool m_busy = false;
};

void registerFbdsPage();
