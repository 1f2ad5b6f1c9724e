/*
 * Mirrors the storage settings of the dialog's NorbData in the page's controls and writes each
 * edit straight back. Loading runs from initPage() through refreshSizes() to refreshControls(),
 * which decides what is enabled. The handlers first gather() the controls into the fields, then
 * update the data and have the pages that show Norb defines refreshed. validate() does the last
 * check of the address range, and a CPU change also rewrites the other configurations.
 */
#include "fbdspage.h"

#include "configuration.h"
#include "norbdata.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xpromptrouter.h"
#include "xustring.h"

const char* const kFbdsRangeHeading = "Current ROM Address Range : ";

namespace {
// "Auto" stands in the stored range where an address would be. Case is ignored, so "AUTO" counts
// as well.
bool isAuto(const std::string& text) { return XuString::equalsNoCase(text, "Auto"); }
}  // namespace

// This range is shown until updateRomRange() obtains one from the dialog.
FbdsPage::FbdsPage() : ToolSettingsPage(PAGE_FBDS, "Norb::FBDS") {
    rangeText = "Current ROM Address Range: 0 - 0xFFFF";
}

// The data belongs to the dialog; the page borrows the pointer and keeps the first one it gets.
bool FbdsPage::OnInitDialog() {
    ToolSettings* dialog = getToolSettings();
    if (!dialog || !dialog->getNorbData()) return false;
    if (!m_data) m_data = dialog->getNorbData();
    return true;
}

bool FbdsPage::initPage() {
    // The data has to be fetched before loading, because refreshControls() treats a null pointer
    // as an unsupported feature and disables every control.
    OnInitDialog();
    return initFromCurrentToolList();
}

// The configuration is ignored, since the values shown come from the shared data.
bool FbdsPage::loadOptions(Configuration*) {
    refreshSizes();
    return true;
}

void FbdsPage::refreshNorbDefines() {
    if (getToolSettings() && m_data) getToolSettings()->refreshNorbDefinePages();
}

void FbdsPage::refreshSizes() {
    {
        bool wasBusy = m_busy;
        m_busy = true;
        if (m_data && m_data->isFbdsSupported()) {
            sizes.clear();
            for (std::int32_t size : m_data->getFbdsSizes()) sizes.entries.push_back(std::to_string(size));
            // A stored size missing from the list falls back to the first entry. With sizes 512
            // and 1024, a stored 1024 selects index 1 and a stored 0 selects index 0. The data
            // itself is not changed here.
            sizes.selected = sizes.findExact(std::to_string(m_data->getFbdsSize()));
            if (sizes.selected < 0 && !sizes.entries.empty()) sizes.selected = 0;
        }
        m_busy = wasBusy;
    }
    refreshControls();
}

void FbdsPage::refreshControls() {
    const bool wasBusy = m_busy;
    m_busy = true;
    const int frame[] = {IDC_FBDS_FRAME,      IDC_FBDS_SIZE_LABEL, IDC_FBDS_SIZE,     IDC_FBDS_START_AUTO,
                         IDC_FBDS_START_USER, IDC_FBDS_START,      IDC_FBDS_END_AUTO, IDC_FBDS_END_USER,
                         IDC_FBDS_END,        IDC_FBDS_RANGE};
    ToolSettings* dialog = getToolSettings();
    const bool scheme = dialog && hasNorbScheme(dialog->cpuName);
    // There are three cases. Without the data, the scheme or the support, the box is cleared and
    // everything is disabled. If no new linker file is created, everything is disabled but the
    // tick stays. Otherwise the controls follow isFbdsActive().
    if (!m_data || !scheme || !m_data->isFbdsSupported()) {
        useFbds = false;
        enableControl(IDC_FBDS_USE, false);
        for (int id : frame) enableControl(id, false);
    } else if (!m_data->getCreateNewLinkFile()) {
        enableControl(IDC_FBDS_USE, false);
        for (int id : frame) enableControl(id, false);
    } else {
        const bool active = m_data->isFbdsActive();
        enableControl(IDC_FBDS_USE, true);
        useFbds = active;
        for (int id : frame) enableControl(id, active);
        if (active) {
            gather();
            sizes.selectIfPresent(std::to_string(m_data->getFbdsSize()));
            std::string start, end;
            m_data->getFbdsRange(start, end);
            startAuto = isAuto(start);
            // An automatic start leaves startText alone, so an address typed earlier is still
            // there when the user switches back.
            if (!startAuto) startText = start;
            endAuto = isAuto(end);
            if (!endAuto) endText = end;
            updateRomRange();
            show();
            // Must follow the loop above, which enabled both address boxes; this call disables the
            // one whose side is automatic.
            applyRangeChoice(startAuto, endAuto);
        }
    }
    m_busy = wasBusy;
    show();
    refreshNorbDefines();
}

// If the dialog has no ROM range, the previous range and text stay in place.
void FbdsPage::updateRomRange() {
    ToolSettings* dialog = getToolSettings();
    std::string text;
    if (!dialog || !dialog->getAddressSpaceRange("ROM", text)) return;
    romRange = text;
    rangeText = kFbdsRangeHeading + text;
    if (m_data) m_data->setRomRange(text);
}

void FbdsPage::applyRangeChoice(bool startIsAuto, bool endIsAuto) {
    if (!m_data) return;
    // With an automatic start and a typed end of 0x3FFF, the stored pair becomes "Auto" and
    // "0x3FFF".
    m_data->setFbdsRange(startIsAuto ? "Auto" : startText, endIsAuto ? "Auto" : endText);
    startAuto = startIsAuto;
    endAuto = endIsAuto;
    const bool active = isEnabled(IDC_FBDS_FRAME);
    enableControl(IDC_FBDS_START, active && !startIsAuto);
    enableControl(IDC_FBDS_END, active && !endIsAuto);
    show();
    refreshNorbDefines();
}

// Only the start is replaced; the end is read back from the data so that it survives. While the
// start is automatic, typed text is not stored.
void FbdsPage::onStartEdited() {
    gather();
    if (!m_data || startAuto) return;
    std::string start, end;
    m_data->getFbdsRange(start, end);
    m_data->setFbdsRange(startText, end);
    refreshNorbDefines();
}

void FbdsPage::onEndEdited() {
    gather();
    if (!m_data || endAuto) return;
    std::string start, end;
    m_data->getFbdsRange(start, end);
    m_data->setFbdsRange(start, endText);
    refreshNorbDefines();
}

void FbdsPage::onSizeSelected() {
    gather();
    if (!m_data) return;
    m_data->setFbdsSize(XuString::toInt(sizes.text()));
    refreshNorbDefines();
}

void FbdsPage::onUseFbdsClicked() {
    gather();
    if (!m_data) return;
    if (useFbds) {
        // A stored size of 0 takes the size shown in the list; any other stored size is kept.
        if (m_data->getFbdsSize() == 0) m_data->setFbdsSize(XuString::toInt(sizes.text()));
        m_data->setEnabled(true);
        if (ToolSettings* dialog = getToolSettings()) dialog->broadcastNorbEnabled(true);
    }
    m_data->setFbdsEnabled(useFbds);
    refreshControls();
    refreshNorbDefines();
}

void FbdsPage::onNorbEnabled(bool on) {
    gather();
    if (m_data) m_data->setEnabled(on);
    if (!on && useFbds) {
        useFbds = false;
        // The cleared box must reach the screen first, because onUseFbdsClicked() gathers the
        // controls again and would otherwise bring the tick back.
        show();
        onUseFbdsClicked();
    }
    refreshControls();
}

bool FbdsPage::validate() {
    gather();
    if (!m_data || !m_data->isFbdsActive()) return true;
    std::string start = startText, end = endText;
    updateRomRange();
    std::string message;
    if (startAuto) start = "Auto";
    else if (start.empty() || isAuto(start)) message += "Starting address is missing\n";
    if (endAuto) end = "Auto";
    else if (end.empty() || isAuto(end)) message += "Ending address is missing\n";
    if (!message.empty()) {
        settingsMessage(message, XPROMPT_ERROR);
        return false;
    }
    // The range is stored before it is checked, so it remains in the data even when the check
    // fails.
    m_data->setFbdsRange(start, end);
    return m_data->validateFbdsRange(romRange);
}

void FbdsPage::onCpuChanged(const std::string&, const std::string&) {
    ToolSettings* dialog = getToolSettings();
    if (!dialog) return;
    refreshSizes();
    std::string cpu;
    {
        CoreRef core;
        core->getCpuRegistry()->getCurrentCpuName(cpu);
    }
    std::vector<std::string> names;
    dialog->getConfigurationNames(names);
    for (const std::string& name : names) {
        Configuration* copy = dialog->getToolList(name);
        // The current configuration is skipped because its settings live in m_data. Each other one
        // goes through a temporary NorbData for the new CPU, which reads it, adjusts its assembler
        // defines if it has any, and writes it back.
        if (!copy || name == dialog->currentName) continue;
        NorbData data(cpu);
        data.readConfiguration(copy);
        const std::string model = copy->optionText("Compiler", "model");
        std::string defines;
        if (copy->getOption("Assembler", "define", defines)) {
            data.updateAssemblerDefines(defines, model);
            copy->setOption("Assembler", "define", defines);
        }
        data.writeConfiguration(copy);
    }
}

void FbdsPage::onCreateNewLinkFileChanged(bool) {
    gather();
    refreshControls();
}

bool FbdsPage::updateInfoText() {
    ToolSettings* dialog = getToolSettings();
    // The linker notice appears only for a CPU with a Norb scheme when no new linker file is being
    // created.
    if (!dialog || !hasNorbScheme(dialog->cpuName) || (m_data && m_data->getCreateNewLinkFile())) setInfoText("");
    else showLinkerFileNotice();
    return true;
}

void registerFbdsPage() {
    ToolSettings::registerPageMaker(PAGE_FBDS, [] { return std::make_unique<FbdsPage>(); });
}
