// "Configure Target" for the Morva family: the clock source (internal,
// external or watchdog oscillator) and frequency, and, on parts with an
// external bus, the six chip selects, the bus width and the flash settings.
// TargetSettingsMorvaInternal is the clock alone, for parts without a bus.
//
// The presenters hold their controls' state as fields; a view copies what
// the user changed into them before each call and shows them after it.
// Both dialogs write into the target themselves, at OK only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "clockdlgs.h"
#include "driverinitdlg.h"
#include "xtcsdata.h"

class XtTarget;

// Control ids shared by both dialogs and their views.
enum : int {
    IDC_MV_PRESET0 = 1419,  // ... 1422
    IDC_MV_OTHER = 1277,
    IDC_MV_OTHER_EDIT = 1271,
    IDC_MV_INTERNAL = 1423,
    IDC_MV_EXTERNAL = 1424,
    IDC_MV_WATCHDOG = 1528,
    IDC_MV_CSLIST = 1367,
    IDC_MV_CSLOWER = 1541,
    IDC_MV_CSUPPER = 1461,
    IDC_MV_CSENABLED = 1531,
    IDC_MV_CSISA = 1532,
    IDC_MV_CSPOLARITY = 1539,
    IDC_MV_CSWORD = 1540,
    IDC_MV_CSWAITS = 1032,
    IDC_MV_CSPOSTREAD = 1536,
    IDC_MV_CSPORT_LABEL = 1567,
    IDC_MV_CSPORT = 1568,
    IDC_MV_CSFRAME = 1591,
    IDC_MV_BUS_GROUP = 1546,
    IDC_MV_BUS_NONE = 1208,
    IDC_MV_BUS_8 = 1545,
    IDC_MV_BUS_16 = 1547,
    IDC_MV_CONFIGFLASH = 1246,
};

// A radio or check control as the view shows it.
struct MorvaToggle {
    bool shown = true, enabled = true, checked = false;
};

// The clock part both dialogs share.
class MorvaClockSettings {
public:
    static constexpr int kPresets = 4;
    explicit MorvaClockSettings(XtTarget* target) : m_target(target) {}
    virtual ~MorvaClockSettings() = default;

    virtual void onInitDialog();
    // Clock type 2 internal, 3 external, 4 watchdog.
    void onSource(int clockType);
    void onPreset(int index);
    void onOther();
    void onEditKillFocus();
    // False (error shown, focus to the edit, nothing written) for a refused
    // free entry; otherwise writes the target and answers true.
    virtual bool onOK();
    virtual void onCancel() {}

    // Empty when the typed megahertz are 32 Hz to 20 MHz, else the refusal.
    static std::string checkClockText(const std::string& text);
    // The refusal, when there is one, goes to showError.
    bool checkClock(const std::string& text);

    std::string caption;
    int source = 2;
    std::vector<std::string> internalList, externalList, watchdogList;  // "%2.5f" MHz
    std::string current;                                                // "%2.5f" MHz
    MorvaToggle internalRadio, externalRadio, watchdogRadio;
    PresetRadio radios[kPresets];
    bool other = false;
    bool editEnabled = false;
    std::string editText;
    bool focusInEdit = false;
    std::function<void(const std::string&)> showError;  // default: the prompt router

protected:
    // The refresh after a clock or bus change.
    virtual void refresh() { refreshClock(); }
    void refreshClock();
    const std::vector<std::string>& listInUse() const;
    XtTarget* m_target;

private:
    bool m_refreshing = false;
};

class TargetSettingsMorvaInternal : public MorvaClockSettings {
public:
    using MorvaClockSettings::MorvaClockSettings;
};

class TargetSettingsMorva : public MorvaClockSettings {
public:
    static constexpr int kChipSelects = 6;
    explicit TargetSettingsMorva(XtTarget* target) : MorvaClockSettings(target) {}

    void onInitDialog() override;
    void onChipSelectSelected(int index);
    void onEnabledClicked();
    // 0 none, 1 8-bit, 2 16-bit.
    void onBus(int bus);
    void onConfigureFlash();
    bool onOK() override;
    void onCancel() override;

    // The chip-select controls (list 1367 holds CS0 to CS5 always).
    std::vector<std::string> csNames;
    int csSelected = 0;
    std::string lowerText, upperText;
    bool csEnabled = false, isaMode = false, polarityHigh = false, wordMode = false;
    std::string waitStateText, postReadText;
    std::vector<std::string> waitStateEntries;
    std::vector<std::string> postReadEntries{"0", "1", "2", "3"};
    std::vector<std::string> portEntries;
    std::string portText;
    bool portShown = false;
    // The frame with every chip-select control, and inside it the controls
    // that follow "Enabled".
    bool frameEnabled = false;
    bool csControlsEnabled = false;
    // The external bus.
    int bus = 0;
    MorvaToggle busNone, bus8, bus16;
    bool busGroupShown = false;

    TargetFlashSettings flashSettings;
    // Runs the flash settings dialog; its answer is not looked at.
    std::function<bool(const std::string& cpu, TargetFlashSettings& record)> configureFlash;

    const std::vector<XtCsDataMorva>& chipSelects() const { return m_chipSelects; }
    int shownChipSelect() const { return m_shown; }
    // False while the chosen chip select is one the target does not define:
    // it is shown empty, and nothing of it can be edited.
    bool csLoaded() const;
    // The index of the port entry the port text names (-1: none).
    int portSelected() const;

protected:
    void refresh() override;

private:
    void keepShownChipSelect();
    void showChosenChipSelect();
    void applyEnableRule();
    void refreshBus();
    void remember();

    std::vector<XtCsDataMorva> m_chipSelects;
    int m_shown = -1;
    bool m_hasBus = false, m_sixteenOffered = false;

    // The last dialog closed, for the whole run: reopening it for the same
    // target starts on the chip select it showed.
    static const XtTarget* s_lastTarget;
    static int s_lastIndex;
};

// The host that runs the dialogs modally (the wx windows, or a test): it
// starts the presenter (onInitDialog), lets the user work and answers
// whether the dialog ended with OK. None set: the set-up counts as cancelled.
struct MorvaDialogHost {
    std::function<bool(TargetSettingsMorva&, void* owner)> morva;
    std::function<bool(TargetSettingsMorvaInternal&, void* owner)> morvaInternal;
};
MorvaDialogHost& morvaDialogHost();
