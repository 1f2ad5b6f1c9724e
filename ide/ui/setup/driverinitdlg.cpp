// The Vexa "Configure Target" dialog: reading the target, the chip-select
// edits, the clock and wait-state controls, OK's comparison and the write
// into a target.
#include "driverinitdlg.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "linkcmd.h"
#include "xtcsdata.h"
#include "xttarget.h"
#include "xuint96.h"
#include "xustring.h"

namespace {

// Numbers and texts the way the dialog's edits show and read them.
std::string hexText(unsigned n) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", n);
    return buffer;
}
std::string decimalText(unsigned n) { return std::to_string(n); }
std::string twoDigits(unsigned n) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02x", n);
    return buffer;
}
// Text that does not start with a number gives 0.
unsigned readHex(const std::string& text) {
    unsigned n = 0;
    return std::sscanf(text.c_str(), "%x", &n) == 1 ? n : 0;
}
unsigned readDecimal(const std::string& text) {
    int n = 0;
    return std::sscanf(text.c_str(), "%d", &n) == 1 ? static_cast<unsigned>(n) : 0;
}
bool readUnsigned(XtTarget* target, int id, unsigned& out) {
    XuInt96 value;
    if (!target->getValue(id, value)) return false;
    out = value.low();
    return true;
}

// A chip select whose bounds the dialog sets before storing it.
struct EditableCs : XtCsDataDraxi {
    void setRange(std::uint32_t lower, std::uint32_t upper) {
        m_lower = lower;
        m_upper = upper;
    }
};

// One comparison of OK: a difference goes into the record and counts.
template <typename T>
void take(T& field, const T& now, bool& modified) {
    if (field == now) return;
    field = now;
    modified = true;
}

}  // namespace

int DriverInitializationDlg::rememberedRecommendation = -1;

// ---------------------------------------------------------------------------
bool TargetFlashSettings::load(XtTarget* target) {
    if (!target) return false;
    externalAddress = 0;
    readUnsigned(target, XVAL_FLASH_EXT_ADDRESS, externalAddress);
    target->getStringValue(XVAL_FLASH_MANUFACTURER, manufacturer);
    target->getStringValue(XVAL_FLASH_DEVICE, device);
    target->getBoolValue(XVAL_FLASH_USING_INTERNAL, usingInternal);
    target->getBoolValue(XVAL_FLASH_USING_EXTERNAL, usingExternal);
    target->getIntValue(XVAL_FLASH_UNITS, units);
    target->getBoolValue(XVAL_FLASH_EXT_AUTO_SELECT, externalAutoSelect);
    autoSelectSupported = target->supportsExternalFlashAutoSelect();
    return true;
}

void TargetFlashSettings::store(XtTarget* target) const {
    if (!target) return;
    target->setUnsignedValue(XVAL_FLASH_EXT_ADDRESS, externalAddress, true);
    target->setStringValue(XVAL_FLASH_MANUFACTURER, manufacturer, true);
    target->setStringValue(XVAL_FLASH_DEVICE, device, true);
    target->setBoolValue(XVAL_FLASH_USING_INTERNAL, usingInternal, true);
    target->setBoolValue(XVAL_FLASH_USING_EXTERNAL, usingExternal, true);
    target->setIntValue(XVAL_FLASH_UNITS, units, true);
    if (target->supportsExternalFlashAutoSelect())
        target->setBoolValue(XVAL_FLASH_EXT_AUTO_SELECT, externalAutoSelect, true);
}

// ---------------------------------------------------------------------------
DriverInitializationDlg::DriverInitializationDlg(XtTarget* target) : m_target(target) {
    settings.chargePumpFreq = 100;
    settings.clockLockCriteria = 8;
    csNames = {"CS0", "CS1", "CS2", "CS3"};
}

void DriverInitializationDlg::show(int id, bool on) {
    if (on) m_hidden.erase(id);
    else m_hidden.insert(id);
}
void DriverInitializationDlg::enable(int id, bool on) {
    if (on) m_disabled.erase(id);
    else m_disabled.insert(id);
}

void DriverInitializationDlg::onInitDialog() {
    show(IDC_DI_OSCNOTE, false);
    if (!m_target) return;
    XtTarget* t = m_target;
    flashSettings.load(t);
    caption = "Configure Target -- " + t->getName();
    t->getStringValue(XVAL_CPU, cpuName);

    m_hasInternalRam = t->hasInternalRam();
    m_hasMaccRam = t->hasMaccRam();
    t->getBoolValue(XVAL_USE_INTERNAL_DATA_RAM, settings.useInternalDataRam);
    dataRam = settings.useInternalDataRam;
    t->getBoolValue(XVAL_USE_MACC_RAM, settings.useMaccRam);
    maccRam = settings.useMaccRam;
    showAndEnable(IDC_DI_DATARAM, m_hasInternalRam);
    showAndEnable(IDC_DI_MACCRAM, m_hasMaccRam);
    if (hasRam()) {
        readUnsigned(t, XVAL_MAP_RAM_TO_PAGE, settings.mapRamToPage);
        ramPageText = hexText(settings.mapRamToPage);
    } else {
        showAndEnable(IDC_DI_INTMEM_GROUP, false);
        showAndEnable(IDC_DI_RAMPAGE_LABEL, false);
    }

    m_hasFlashRam = t->hasFlashRam();
    if (m_hasFlashRam) {
        t->getBoolValue(XVAL_USE_FLASH_RAM, settings.useFlashRam);
        flash = settings.useFlashRam;
        readUnsigned(t, XVAL_MAP_FLASH_TO_PAGE, settings.mapFlashToPage);
        flashPageText = hexText(settings.mapFlashToPage);
    } else {
        for (int id :
             {IDC_DI_FLASHPAGE, IDC_DI_FLASHPAGE_LABEL, IDC_DI_FLASH, IDC_DI_WAITSTATES, IDC_DI_WAITSTATES_LABEL})
            showAndEnable(id, false);
    }

    readUnsigned(t, XVAL_PC, settings.pc);
    readUnsigned(t, XVAL_SPL_STACK_PTR, settings.splStackPtr);
    readUnsigned(t, XVAL_SPS_STACK_PTR, settings.spsStackPtr);
    pcText = hexText(settings.pc);
    splText = hexText(settings.splStackPtr);
    spsText = hexText(settings.spsStackPtr);
    t->getBoolValue(XVAL_USE_ADL_MODE, settings.useAdlMode);
    adlMode = settings.useAdlMode;

    csNames.clear();
    working.clear();
    settings.chipSelects.clear();
    for (int n = 0; n < 4; ++n) {
        XtCsDataDraxi cs;
        if (!cs.load(t, n)) break;
        const std::string name = "CS" + std::to_string(n);
        csNames.push_back(name);
        CsText text{twoDigits(cs.getLower()), twoDigits(cs.getUpper()), twoDigits(cs.controlRegister),
                    twoDigits(cs.busMode)};
        working[name] = text;
        settings.chipSelects[name] = text;
    }

    if (!m_hasMaccRam) show(IDC_DI_MACCRAM, false);
    std::string alias;
    if (t->getStringValue(XVAL_MACC_RAM_ALIAS, alias) && !alias.empty()) {
        const auto at = maccCaption.find("MACC");
        if (at != std::string::npos) maccCaption.replace(at, 4, alias);
    }
    if (!t->hasBusControlMode()) {
        show(IDC_DI_CSBUSMODE, false);
        show(IDC_DI_CSBUSMODE_LABEL, false);
    }

    readUnsigned(t, XVAL_FREQUENCY, settings.frequency);
    systemClockText = decimalText(settings.frequency);
    unsigned waits = 0;
    if (readUnsigned(t, XVAL_WAIT_STATES, waits)) settings.waitStates = waits;
    else settings.waitStates = static_cast<unsigned>(-1);
    fillWaitStates(static_cast<int>(settings.waitStates));

    int clockType = 0;
    t->getClockType(clockType);
    settings.clockType = clockType;
    pllMode = clockType != 0 ? 1 : 0;

    m_hasPll = t->hasPll();
    if (m_hasPll) {
        readUnsigned(t, XVAL_PLL_OSC_FREQUENCY, settings.oscFrequency);
        oscFrequencyText = decimalText(settings.oscFrequency);
        t->getBoolValue(XVAL_PLL_CHANGE_FREQ_ON_RESET, settings.changeFrequencyOnReset);
        changeClockOnReset = settings.changeFrequencyOnReset;
        if (readUnsigned(t, XVAL_PLL_CHARGE_PUMP_FREQ, settings.chargePumpFreq)) chargePump = settings.chargePumpFreq;
        if (readUnsigned(t, XVAL_PLL_CLOCK_LOCK_CRITERIA, settings.clockLockCriteria))
            lockCriteria = settings.clockLockCriteria;
    } else {
        showAndEnable(IDC_DI_PLL, false);
    }

    readUnsigned(t, XVAL_FLASH_EXT_RAM_UPPER, settings.externalRamUpper);
    readUnsigned(t, XVAL_FLASH_EXT_RAM_LOWER, settings.externalRamLower);
    extRamUpperText = hexText(settings.externalRamUpper);
    extRamLowerText = hexText(settings.externalRamLower);

    updateClockControls();
    onRamClicked();
    onFlashClicked();
    if (!csNames.empty()) showChipSelect(csNames.front());
}

void DriverInitializationDlg::updateClockControls() {
    const bool pll = pllMode == 1;
    for (int id :
         {IDC_DI_OSCFREQ_LABEL, IDC_DI_OSCFREQ, IDC_DI_PUMP_LABEL, IDC_DI_PUMP100, IDC_DI_PUMP500, IDC_DI_PUMP1000,
          IDC_DI_PUMP1500, IDC_DI_LOCK_LABEL, IDC_DI_LOCK8, IDC_DI_LOCK16, IDC_DI_CHANGECLOCK})
        showAndEnable(id, pll);
    showAndEnable(IDC_DI_OSCNOTE, !pll);
}

void DriverInitializationDlg::onRamClicked() {
    const bool on = dataRam || maccRam;
    enable(IDC_DI_RAMPAGE, on);
    enable(IDC_DI_RAMPAGE_LABEL, on);
}

void DriverInitializationDlg::onFlashClicked() {
    for (int id : {IDC_DI_FLASHPAGE, IDC_DI_FLASHPAGE_LABEL, IDC_DI_WAITSTATES, IDC_DI_WAITSTATES_LABEL})
        enable(id, flash);
}

void DriverInitializationDlg::onOscillator() {
    pllMode = 0;
    updateClockControls();
}
void DriverInitializationDlg::onPll() {
    pllMode = 1;
    updateClockControls();
}
void DriverInitializationDlg::onChargePump(unsigned microamps) { chargePump = microamps; }
void DriverInitializationDlg::onLockCriteria(unsigned cycles) { lockCriteria = cycles; }
void DriverInitializationDlg::onChangeClockClicked() {}

void DriverInitializationDlg::saveChipSelectEdits(const std::string& name) {
    if (name.empty()) return;
    CsText& entry = working[name];
    auto copy = [this](std::string& stored, const std::string& typed) {
        if (m_copyAll || !XuString::equalsNoCase(stored, typed)) {
            if (!m_copyAll && stored != typed) m_copyAll = true;
            stored = typed;
        }
    };
    copy(entry.controlRegister, csControl);
    copy(entry.busMode, csBusMode);
    copy(entry.lower, csLower);
    copy(entry.upper, csUpper);
}

void DriverInitializationDlg::showChipSelect(const std::string& name) {
    saveChipSelectEdits(currentChipSelect);
    int found = -1;
    for (std::size_t i = 0; i < csNames.size(); ++i)
        if (csNames[i].compare(0, name.size(), name) == 0) {
            found = static_cast<int>(i);
            break;
        }
    if (found < 0 || name.empty()) return;
    csSelected = found;
    const CsText& entry = working[csNames[found]];
    csBusMode = entry.busMode;
    csControl = entry.controlRegister;
    csLower = entry.lower;
    csUpper = entry.upper;
    currentChipSelect = csNames[found];
}

void DriverInitializationDlg::onChipSelectSelected(int index) {
    if (index >= 0 && index < static_cast<int>(csNames.size())) showChipSelect(csNames[index]);
}

void DriverInitializationDlg::fillWaitStates(int chosen) {
    if (waitStateEntries.empty()) rememberedRecommendation = -1;
    const int recommended = getFlashWaitStates(systemClockText);
    if (recommended != rememberedRecommendation) {
        rememberedRecommendation = recommended;
        waitStateEntries.clear();
        for (int n = 0; n <= 7; ++n) waitStateEntries.push_back(std::to_string(n) + (n == recommended ? "*" : ""));
    }
    auto startsWith = [this](const std::string& prefix) {
        for (std::size_t i = 0; i < waitStateEntries.size(); ++i)
            if (waitStateEntries[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
        return -1;
    };
    int at = startsWith(std::to_string(chosen == -1 ? recommended : chosen));
    if (at < 0) at = startsWith(std::to_string(recommended));
    if (at < 0 && !waitStateEntries.empty()) at = 0;
    waitStateSelected = at;
}

void DriverInitializationDlg::onSystemClockKillFocus() {
    if (waitStateSelected >= 0 && waitStateSelected < static_cast<int>(waitStateEntries.size()))
        fillWaitStates(static_cast<int>(readDecimal(waitStateEntries[waitStateSelected])));
    else fillWaitStates(-1);
}

void DriverInitializationDlg::onConfigureFlash() {
    if (configureFlash && configureFlash(cpuName, flashSettings)) m_modified = true;
}

void DriverInitializationDlg::onOK() {
    if (!m_target) return;
    if (csSelected >= 0 && csSelected < static_cast<int>(csNames.size())) saveChipSelectEdits(csNames[csSelected]);
    TargetSettings& s = settings;
    bool& m = m_modified;
    if (m_hasInternalRam) take(s.useInternalDataRam, dataRam, m);
    if (m_hasMaccRam) take(s.useMaccRam, maccRam, m);
    if (hasRam()) take(s.mapRamToPage, readHex(ramPageText), m);
    if (m_hasFlashRam) {
        take(s.useFlashRam, flash, m);
        take(s.mapFlashToPage, readHex(flashPageText), m);
    }
    take(s.pc, readHex(pcText), m);
    take(s.splStackPtr, readHex(splText), m);
    take(s.spsStackPtr, readHex(spsText), m);
    take(s.useAdlMode, adlMode, m);
    for (int n = 0; n < 4; ++n) {
        XtCsDataDraxi cs;
        if (!cs.load(m_target, n)) break;
        const std::string name = "CS" + std::to_string(n);
        const CsText& typed = working[name];
        CsText& stored = s.chipSelects[name];
        take(stored.upper, typed.upper, m);
        take(stored.lower, typed.lower, m);
        take(stored.controlRegister, typed.controlRegister, m);
        take(stored.busMode, typed.busMode, m);
    }
    std::string waits = waitStateSelected >= 0 && waitStateSelected < static_cast<int>(waitStateEntries.size())
                            ? waitStateEntries[waitStateSelected]
                            : std::string();
    while (!waits.empty() && waits.back() == '*') waits.pop_back();
    take(s.waitStates, readDecimal(waits), m);
    take(s.frequency, readDecimal(systemClockText), m);
    if (m_hasPll) {
        take(s.oscFrequency, readDecimal(pllMode == 1 ? oscFrequencyText : systemClockText), m);
        take(s.clockType, pllMode == 1 ? 1 : 0, m);
        take(s.changeFrequencyOnReset, changeClockOnReset, m);
        take(s.chargePumpFreq, chargePump, m);
        take(s.clockLockCriteria, lockCriteria, m);
    }
    take(s.externalRamUpper, readHex(extRamUpperText), m);
    take(s.externalRamLower, readHex(extRamLowerText), m);
}

void DriverInitializationDlg::storeToTarget(XtTarget* t) const {
    if (!t) return;
    const TargetSettings& s = settings;
    const bool internalRam = t->hasInternalRam(), macc = t->hasMaccRam();
    if (internalRam) t->setBoolValue(XVAL_USE_INTERNAL_DATA_RAM, s.useInternalDataRam, true);
    if (macc) {
        t->setBoolValue(XVAL_USE_MACC_RAM, s.useMaccRam, true);
        t->setUnsignedValue(XVAL_MAP_RAM_TO_PAGE, s.mapRamToPage, true);
    } else if (internalRam) {
        t->setUnsignedValue(XVAL_MAP_RAM_TO_PAGE, s.mapRamToPage, true);
    }
    if (t->hasFlashRam()) {
        t->setBoolValue(XVAL_USE_FLASH_RAM, s.useFlashRam, true);
        t->setUnsignedValue(XVAL_MAP_FLASH_TO_PAGE, s.mapFlashToPage, true);
    }
    t->setUnsignedValue(XVAL_PC, s.pc, true);
    t->setUnsignedValue(XVAL_SPL_STACK_PTR, s.splStackPtr, true);
    t->setUnsignedValue(XVAL_SPS_STACK_PTR, s.spsStackPtr, true);
    t->setBoolValue(XVAL_USE_ADL_MODE, s.useAdlMode, true);
    for (int n = 0; n < 4; ++n) {
        EditableCs cs;
        if (!cs.load(t, n)) break;
        const std::string name = "CS" + std::to_string(n);
        auto it = s.chipSelects.find(name);
        const CsText text = it != s.chipSelects.end() ? it->second : CsText{};
        cs.setRange(readHex(text.lower), readHex(text.upper));
        cs.controlRegister = readHex(text.controlRegister);
        cs.busMode = readHex(text.busMode);
        cs.store(t);
    }
    t->setUnsignedValue(XVAL_WAIT_STATES, s.waitStates, true);
    t->setUnsignedValue(XVAL_FREQUENCY, s.frequency, true);
    if (t->hasPll()) {
        t->setUnsignedValue(XVAL_PLL_OSC_FREQUENCY, s.oscFrequency, true);
        t->setClockType(s.clockType, true);
        t->setBoolValue(XVAL_PLL_CHANGE_FREQ_ON_RESET, s.changeFrequencyOnReset, true);
        t->setUnsignedValue(XVAL_PLL_CHARGE_PUMP_FREQ, s.chargePumpFreq, true);
        t->setUnsignedValue(XVAL_PLL_CLOCK_LOCK_CRITERIA, s.clockLockCriteria, true);
    }
    t->setUnsignedValue(XVAL_FLASH_EXT_RAM_UPPER, s.externalRamUpper, true);
    t->setUnsignedValue(XVAL_FLASH_EXT_RAM_LOWER, s.externalRamLower, true);
    flashSettings.store(t);
}
