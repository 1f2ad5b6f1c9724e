#include "morvatargetdlg.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "setupchecks.h"
#include "targetsetup.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xpromptrouter.h"
#include "xttarget.h"

namespace {
enum : int { kInternal = 2, kExternal = 3, kWatchdog = 4 };

std::string mhz(double hertz) { return megahertzText(hertz, "%2.5f"); }

std::vector<std::string> megahertzList(XtTarget* target, int id) {
    std::vector<std::string> hertz, out;
    if (target) target->getListValue(id, hertz);
    for (const auto& h : hertz) out.push_back(mhz(std::strtod(h.c_str(), nullptr)));
    return out;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string hex6(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(value));
    return text;
}

void routerError(const std::string& text) {
    CoreRef core;
    core->getPromptRouter()->showMessage(text, XPROMPT_ERROR);
}

}  // namespace

// ---------------------------------------------------------------------------
void MorvaClockSettings::onInitDialog() {
    if (m_target) {
        caption = "Configure Target -- " + m_target->getName();
        int hertz = 0;
        m_target->getIntValue(XVAL_FREQUENCY, hertz);
        current = mhz(hertz);
        m_target->getClockType(source);
        internalList = megahertzList(m_target, XVAL_INTERNAL_FREQ_OPTIONS);
        externalList = megahertzList(m_target, XVAL_EXTERNAL_FREQ_OPTIONS);
        watchdogList = megahertzList(m_target, XVAL_WATCHDOG_FREQ_OPTIONS);
    }
    refresh();
}

const std::vector<std::string>& MorvaClockSettings::listInUse() const {
    return source == kExternal ? externalList : source == kWatchdog ? watchdogList : internalList;
}

void MorvaClockSettings::refreshClock() {
    if (m_refreshing) return;
    m_refreshing = true;
    // A source without frequencies is not offered; its target falls back.
    internalRadio.shown = internalRadio.enabled = !internalList.empty();
    if (internalList.empty() && source == kInternal) source = kExternal;
    externalRadio.shown = externalRadio.enabled = !externalList.empty();
    if (externalList.empty() && source == kExternal) source = internalList.empty() ? kWatchdog : kInternal;
    watchdogRadio.shown = watchdogRadio.enabled = !watchdogList.empty();
    if (watchdogList.empty() && source == kWatchdog) source = internalList.empty() ? kExternal : kInternal;
    if (source != kExternal && source != kWatchdog) source = kInternal;
    internalRadio.checked = source == kInternal;
    externalRadio.checked = source == kExternal;
    watchdogRadio.checked = source == kWatchdog;

    const auto& list = listInUse();
    bool any = false;
    for (int j = 0; j < kPresets; ++j) {
        PresetRadio& r = radios[j];
        if (j < static_cast<int>(list.size())) {
            r.caption = list[j];
            r.shown = r.enabled = true;
            r.checked = list[j] == current && !other;
            any = any || r.checked;
        } else {
            r.shown = r.enabled = r.checked = false;
        }
    }
    if (!any) other = true;
    editEnabled = other;
    if (other) editText = current;
    m_refreshing = false;
}

void MorvaClockSettings::onSource(int clockType) {
    source = clockType;
    other = false;
    refresh();
}

void MorvaClockSettings::onPreset(int index) {
    const auto& list = listInUse();
    if (index >= 0 && index < static_cast<int>(list.size())) current = list[index];
    other = false;
    refresh();
}

void MorvaClockSettings::onOther() {
    other = true;
    refresh();
}

void MorvaClockSettings::onEditKillFocus() {
    if (editText.empty()) {
        current.clear();
        return;
    }
    editText = normaliseMegahertzEntry(editText);
    current = editText;
}

std::string MorvaClockSettings::checkClockText(const std::string& text) { return checkMegahertzEntry(text, true); }

bool MorvaClockSettings::checkClock(const std::string& text) {
    const std::string refusal = checkClockText(text);
    if (refusal.empty()) return true;
    (showError ? showError : routerError)(refusal);
    return false;
}

bool MorvaClockSettings::onOK() {
    focusInEdit = false;
    if (other) {
        onEditKillFocus();
        if (!checkClock(current)) {
            focusInEdit = true;
            return false;
        }
    }
    std::string megahertz = current;
    if (!other)
        for (const PresetRadio& r : radios)
            if (r.shown && r.checked) {
                megahertz = r.caption;
                break;
            }
    if (m_target) {
        // The megahertz shown at opening, written back rounded to their five
        // decimals, are not an edit of the target.
        const bool edited = m_target->isEdited();
        int before = 0;
        m_target->getIntValue(XVAL_FREQUENCY, before);
        const int hertz = static_cast<int>(megahertzTextToHertz(megahertz));
        m_target->setIntValue(XVAL_FREQUENCY, hertz, true);
        if (mhz(before) == mhz(hertz)) m_target->setEdited(edited);
        m_target->setClockType(source, true);
    }
    return true;
}

// ---------------------------------------------------------------------------
const XtTarget* TargetSettingsMorva::s_lastTarget = nullptr;
int TargetSettingsMorva::s_lastIndex = 0;

void TargetSettingsMorva::onInitDialog() {
    csNames.clear();
    for (int n = 0; n < kChipSelects; ++n) csNames.push_back("CS" + std::to_string(n));
    m_chipSelects.clear();
    if (m_target) {
        flashSettings.load(m_target);
        for (int n = 0; n < kChipSelects; ++n) {
            XtCsDataMorva cs;
            if (!cs.load(m_target, n)) break;
            m_chipSelects.push_back(cs);
        }
        XCpu* cpu = m_target->getCpu();
        m_sixteenOffered = cpu && cpu->hasPkinRegister();
        m_hasBus = m_target->hasExternalBus();
        m_target->getExternalBusSelect(bus);
    }
    csSelected = m_target && m_target == s_lastTarget ? s_lastIndex : 0;
    if (csSelected < 0 || csSelected >= kChipSelects) csSelected = 0;
    m_shown = -1;
    MorvaClockSettings::onInitDialog();
}

void TargetSettingsMorva::refresh() {
    // What was typed into the shown chip select outlives the refresh.
    keepShownChipSelect();
    showChosenChipSelect();
    refreshClock();
    refreshBus();
}

void TargetSettingsMorva::keepShownChipSelect() {
    if (m_shown < 0 || m_shown >= static_cast<int>(m_chipSelects.size())) return;
    XtCsDataMorva& cs = m_chipSelects[m_shown];
    cs.enabled = csEnabled;
    cs.isaModeEnabled = isaMode;
    cs.polarityHigh = polarityHigh;
    cs.wordMode = wordMode;
    cs.waitStates = static_cast<int>(std::strtol(waitStateText.c_str(), nullptr, 10));
    cs.postReadWaitStates = static_cast<int>(std::strtol(postReadText.c_str(), nullptr, 10));
    cs.port = portText.empty() ? std::string() : portText.substr(portText.size() - 1);
}

void TargetSettingsMorva::showChosenChipSelect() {
    m_shown = csSelected;
    if (m_shown < 0 || m_shown >= static_cast<int>(m_chipSelects.size())) {
        // A chip select the target does not define: nothing to show or edit.
        lowerText = upperText = waitStateText = postReadText = portText = "";
        csEnabled = isaMode = polarityHigh = wordMode = false;
        waitStateEntries.clear();
        portEntries.clear();
        portShown = false;
        applyEnableRule();
        return;
    }
    const XtCsDataMorva& cs = m_chipSelects[m_shown];
    lowerText = hex6(cs.getLower());
    upperText = hex6(cs.getUpper());
    csEnabled = cs.enabled;
    isaMode = cs.isaModeEnabled;
    polarityHigh = cs.polarityHigh;
    wordMode = cs.wordMode;
    waitStateText = std::to_string(cs.waitStates);
    postReadText = std::to_string(cs.postReadWaitStates);
    waitStateEntries = cs.validWaitStates;
    // The port of the working copy, so a port chosen and kept is shown again.
    std::string port = cs.port;
    portEntries.clear();
    portShown = false;
    if (cs.portsAvailable.size() == 1) {
        port = cs.portsAvailable.front();
    } else if (cs.portsAvailable.size() > 1) {
        for (const auto& p : cs.portsAvailable) portEntries.push_back(upper(p));
        if (port.empty()) port = portEntries.front();
        portShown = true;
    }
    portText = upper(port);
    applyEnableRule();
}

bool TargetSettingsMorva::csLoaded() const { return m_shown >= 0 && m_shown < static_cast<int>(m_chipSelects.size()); }

void TargetSettingsMorva::applyEnableRule() { csControlsEnabled = csEnabled && csLoaded(); }

int TargetSettingsMorva::portSelected() const {
    if (portText.empty()) return -1;
    for (std::size_t i = 0; i < portEntries.size(); ++i)
        if (portEntries[i] == portText) return static_cast<int>(i);
    // A port is stored as its last character: entry PB for a stored B.
    for (std::size_t i = 0; i < portEntries.size(); ++i)
        if (portEntries[i].back() == portText.back()) return static_cast<int>(i);
    return -1;
}

void TargetSettingsMorva::refreshBus() {
    if (m_hasBus) {
        bus16.shown = bus16.enabled = m_sixteenOffered;
        if (!m_sixteenOffered && bus == 2) bus = 0;
        busNone.shown = busNone.enabled = bus8.shown = bus8.enabled = true;
        busGroupShown = true;
    } else {
        bus = 0;
        busNone.shown = bus8.shown = bus16.shown = false;
        busGroupShown = false;
    }
    busNone.checked = bus == 0;
    bus8.checked = bus == 1;
    bus16.checked = bus == 2;
    // Without a bus no chip select is in use; with one the frame is live and
    // the controls inside it still follow "Enabled".
    frameEnabled = bus != 0;
}

void TargetSettingsMorva::onChipSelectSelected(int index) {
    keepShownChipSelect();
    csSelected = index;
    showChosenChipSelect();
}

void TargetSettingsMorva::onEnabledClicked() { applyEnableRule(); }

void TargetSettingsMorva::onBus(int chosen) {
    bus = chosen;
    refresh();
}

void TargetSettingsMorva::onConfigureFlash() {
    std::string cpu;
    if (m_target) m_target->getStringValue(XVAL_CPU, cpu);
    if (configureFlash) configureFlash(cpu, flashSettings);
}

void TargetSettingsMorva::remember() {
    s_lastTarget = m_target;
    s_lastIndex = csSelected;
}

bool TargetSettingsMorva::onOK() {
    if (!MorvaClockSettings::onOK()) return false;
    keepShownChipSelect();
    showChosenChipSelect();
    if (m_target) {
        for (XtCsDataMorva& cs : m_chipSelects) cs.store(m_target);
        if (m_target->hasExternalBus()) m_target->setExternalBusSelect(bus8.checked ? 1 : bus16.checked ? 2 : 0);
        flashSettings.store(m_target);
    }
    remember();
    return true;
}

void TargetSettingsMorva::onCancel() { remember(); }

// ---------------------------------------------------------------------------
MorvaDialogHost& morvaDialogHost() {
    static MorvaDialogHost host;
    return host;
}

// A part with an external bus has the chip selects and the bus width to set
// up; one without has its clock only.
// Both write into the target at OK: a default target is set up through a
// copy in the project.
bool setupMorvaTarget(ISetupWindow* window, Project* project, XtTarget* target) {
    void* owner = window ? window->ownerWindow() : nullptr;
    return setupIntoTarget(window, project, target, [owner](XtTarget* target) {
        XCpu* cpu = target->getCpu();
        if (cpu && cpu->hasExternalBus()) {
            TargetSettingsMorva dlg(target);
            const auto& host = morvaDialogHost().morva;
            return host && host(dlg, owner);
        }
        TargetSettingsMorvaInternal dlg(target);
        const auto& host = morvaDialogHost().morvaInternal;
        return host && host(dlg, owner);
    });
}
