// The "Configure Target" dialog of Vexa targets and the flash settings
// record it shares with the other target dialogs.
//
// The dialog never writes into the target by itself: OK gathers what the user
// typed into a settings record and raises the modified flag when anything
// differs from what was read; the caller chooses the target the record goes
// to (the target itself, or the project's copy of a read-only installed one)
// and writes it with storeToTarget.
//
// The presenter holds the controls' state as fields; a view copies them in
// and out. Without a view the fields are the controls (the tests).
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class XtTarget;

// Which flash the programmer works on for a target, and the external device.
struct TargetFlashSettings {
    std::string manufacturer;
    std::string device;
    unsigned externalAddress = 0;
    bool usingInternal = false;
    bool usingExternal = false;
    int units = 0;
    bool autoSelectSupported = false;
    bool externalAutoSelect = false;

    bool load(XtTarget* target);
    // The record into the target; the auto-select flag only where the target
    // supports it.
    void store(XtTarget* target) const;
};

// Control ids of the dialog.
enum : int {
    IDC_DI_PC = 1218,
    IDC_DI_SPL = 1008,
    IDC_DI_SPS = 1366,
    IDC_DI_CSLIST = 1367,
    IDC_DI_CSLOWER = 1370,
    IDC_DI_CSUPPER = 1371,
    IDC_DI_CSCONTROL = 1372,
    IDC_DI_CSBUSMODE = 1382,
    IDC_DI_CSBUSMODE_LABEL = 1374,
    IDC_DI_ADL = 1379,
    IDC_DI_INTMEM_GROUP = 1463,
    IDC_DI_DATARAM = 1244,
    IDC_DI_MACCRAM = 1375,
    IDC_DI_RAMPAGE = 1376,
    IDC_DI_RAMPAGE_LABEL = 1377,
    IDC_DI_FLASH = 1378,
    IDC_DI_FLASHPAGE = 1381,
    IDC_DI_FLASHPAGE_LABEL = 1380,
    IDC_DI_WAITSTATES = 1032,
    IDC_DI_WAITSTATES_LABEL = 1513,
    IDC_DI_EXTRAM_LOWER = 1596,
    IDC_DI_EXTRAM_UPPER = 1435,
    IDC_DI_OSCILLATOR = 1477,
    IDC_DI_PLL = 1478,
    IDC_DI_SYSCLOCK = 1248,
    IDC_DI_OSCFREQ = 1249,
    IDC_DI_OSCFREQ_LABEL = 1490,
    IDC_DI_OSCNOTE = 1489,
    IDC_DI_PUMP_LABEL = 1488,
    IDC_DI_PUMP100 = 1479,
    IDC_DI_PUMP500 = 1480,
    IDC_DI_PUMP1000 = 1481,
    IDC_DI_PUMP1500 = 1482,
    IDC_DI_LOCK_LABEL = 1485,
    IDC_DI_LOCK8 = 1483,
    IDC_DI_LOCK16 = 1484,
    IDC_DI_CHANGECLOCK = 1492,
    IDC_DI_CONFIGFLASH = 1246,
};

class DriverInitializationDlg {
public:
    struct CsText {
        std::string lower, upper, controlRegister, busMode;
    };
    struct TargetSettings {
        bool useInternalDataRam = false, useMaccRam = false, useFlashRam = false, useAdlMode = false,
             changeFrequencyOnReset = false;
        unsigned mapRamToPage = 0, mapFlashToPage = 0, pc = 0, splStackPtr = 0, spsStackPtr = 0;
        unsigned waitStates = 0, frequency = 0, oscFrequency = 0;
        int clockType = 0;
        unsigned chargePumpFreq = 0, clockLockCriteria = 0, externalRamUpper = 0, externalRamLower = 0;
        std::map<std::string, CsText> chipSelects;
    };

    explicit DriverInitializationDlg(XtTarget* target);

    // Fills the fields from the target.
    void onInitDialog();
    void onChipSelectSelected(int index);
    void onRamClicked();
    void onFlashClicked();
    void onOscillator();
    void onPll();
    void onChargePump(unsigned microamps);  // 100, 500, 1000000, 1500000
    void onLockCriteria(unsigned cycles);   // 8 or 16
    void onChangeClockClicked();
    // The system clock edit lost the focus.
    void onSystemClockKillFocus();
    // "Configure Flash": the flash dialog's OK with a change raises the
    // modified flag.
    void onConfigureFlash();
    void onOK();

    bool isModified() const { return m_modified; }
    void storeToTarget(XtTarget* target) const;

    void saveChipSelectEdits(const std::string& name);
    void showChipSelect(const std::string& name);
    void fillWaitStates(int chosen);

    // Shown and enabled states by control id; a control not listed is shown
    // and enabled.
    bool isShown(int id) const { return !m_hidden.count(id); }
    bool isEnabled(int id) const { return !m_disabled.count(id); }

    // Controls.
    std::string caption = "Configure Target";
    std::string pcText, splText, spsText;
    std::vector<std::string> csNames;
    int csSelected = -1;
    std::string csLower, csUpper, csControl, csBusMode;
    bool adlMode = false, dataRam = false, maccRam = false, flash = false;
    std::string maccCaption = "Enable MACC RAM";
    std::string ramPageText, flashPageText;
    std::vector<std::string> waitStateEntries;
    int waitStateSelected = -1;
    std::string extRamLowerText, extRamUpperText;
    int pllMode = 0;
    std::string systemClockText, oscFrequencyText;
    unsigned chargePump = 100, lockCriteria = 8;
    bool changeClockOnReset = false;

    TargetSettings settings;
    TargetFlashSettings flashSettings;
    std::string cpuName;
    std::map<std::string, CsText> working;
    std::string currentChipSelect;

    // Runs the flash settings dialog; true when it ended with OK and changed
    // the record. None set: the button does nothing.
    std::function<bool(const std::string& cpu, TargetFlashSettings& record)> configureFlash;

    // The recommendation the wait-state list was last built for (one for the
    // whole program, as the list is).
    static int rememberedRecommendation;

private:
    void show(int id, bool on);
    void enable(int id, bool on);
    void showAndEnable(int id, bool on) {
        show(id, on);
        enable(id, on);
    }
    void updateClockControls();
    bool hasRam() const { return m_hasInternalRam || m_hasMaccRam; }

    XtTarget* m_target;
    bool m_modified = false;
    bool m_copyAll = false;
    bool m_hasInternalRam = false, m_hasMaccRam = false, m_hasFlashRam = false, m_hasPll = false;
    std::set<int> m_hidden, m_disabled;
};
