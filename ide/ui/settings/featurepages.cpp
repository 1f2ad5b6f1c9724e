/*
 * Runs the pages of two features that exclude each other, the Tavik kernel and the Norb library.
 * Both pages borrow their data from the dialog, and their click handlers change that data first
 * and then call updateControls(), which rebuilds the display from it and refreshes the pages
 * showing the defines. Turning Tavik on or off is broadcast, and NorbPage answers by setting Norb
 * to the opposite. Flags held by Guard keep list and tree events from being handled while the
 * controls are being filled.
 */
#include "featurepages.h"

#include <algorithm>

#include "configuration.h"
#include "norbdata.h"
#include "project.h"
#include "tavikdata.h"
#include "uitoolkit.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xustring.h"

const char* const kTavikEnableQuestion =
    "Enabling this feature will remove existing Tavik config files\rand add new files to project workspace. The new "
    "files are\rfrom project directory if found, else from the Velmora install\rdirectory. Please refer online help "
    "for more details. \r\rDo you want to continue?";
const char* const kTavikDisableQuestion =
    "Disabling this feature will remove all the Tavik\rrelated files from current project. Please refer\ronline help "
    "for more details.Do you want to continue?";
const char* const kTavikNotice = "Selecting the Tavik feature disables Norb features.\n";
const char* const kNorbTavikNotice = "Norb is disabled as Tavik is used";
const char* const kPlaceIsrIntoPram = "Place ISR into PRAM";

namespace {

// Clears a flag on every way out of a scope.
class Guard {
public:
    explicit Guard(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    // Puts back the earlier value, which need not be false. If an outer Guard has already set the
    // flag, an inner one saves true and restores true, so the outer scope stays protected until it
    // ends itself.
    ~Guard() { m_flag = m_old; }
    // A copy would restore the flag a second time, possibly after the scope that it was
    // protecting.
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// Shared by all TavikPage objects, so a click that arrives while another is being handled is
// dropped whichever page it reaches.
bool g_treeClickInProgress = false;

bool containsNoCase(const std::vector<std::string>& list, const std::string& text) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return XuString::equalsNoCase(s, text); });
}

}  // namespace

// ------------------------------------------------------------------- kernel

TavikPage::TavikPage() : ToolSettingsPage(PAGE_TAVIK, "Tavik") {}

// Returns false without a dialog or kernel data. The pointer is borrowed, and once set it is kept
// for the life of the page.
bool TavikPage::OnInitDialog() {
    ToolSettings* dialog = getToolSettings();
    if (!dialog || !dialog->getTavikData()) return false;
    if (!m_data) m_data = dialog->getTavikData();
    return true;
}

bool TavikPage::initPage() {
    OnInitDialog();
    return initFromCurrentToolList();
}

bool TavikPage::loadOptions(Configuration*) {
    reloadTree();
    return true;
}

// Rebuilds the tree from the data, leaving out components that have no features. The selection
// becomes the first component, or -1 when the tree is empty. The inner block ends the guard before
// updateControls() runs.
void TavikPage::reloadTree() {
    {
        Guard busy(m_busy);
        tree.clear();
        selectedComponent = -1;
        TavikComponentMap components;
        if (m_data) m_data->getComponents(components);
        for (const auto& [name, features] : components) {
            if (features.empty()) continue;
            Component component{name, {}};
            // Features start unticked; refreshTreeMarks(), reached through updateControls(), then
            // ticks the chosen ones.
            for (const std::string& feature : features) component.features.push_back({feature, false});
            tree.push_back(std::move(component));
        }
        if (!tree.empty()) selectedComponent = 0;
    }
    updateControls();
}

// Ticks are added here but not removed. A feature loses its tick in onTreeClick() or when
// reloadTree() builds the tree anew.
void TavikPage::refreshTreeMarks() {
    if (!m_data) return;
    Guard busy(m_busy);
    TavikComponentMap chosen;
    m_data->getSelectedFeatures(chosen);
    for (Component& component : tree) {
        auto it = chosen.find(component.name);
        if (it == chosen.end()) continue;
        for (Feature& feature : component.features)
            if (std::find(it->second.begin(), it->second.end(), feature.name) != it->second.end())
                feature.checked = true;
    }
}

void TavikPage::updateControls() {
    {
        Guard busy(m_busy);
        const int ids[] = {IDC_TAVIK_TREE, IDC_TAVIK_ENABLE, IDC_TAVIK_MINI,         IDC_TAVIK_PI,
                           IDC_TAVIK_NPI,  IDC_TAVIK_INNER,  IDC_TAVIK_CONFIG_GROUP, IDC_TAVIK_COMPONENTS_GROUP,
                           IDC_TAVIK_OUTER};
        if (m_data && m_data->getCreateNewLinkFile()) {
            const bool used = m_data->isEnabled();
            for (int id : ids) enableControl(id, used);
            // The loop has just disabled these two along with the rest if the kernel is off. They
            // must be enabled again, or the user could not turn it on: of the nine controls, seven
            // then stay disabled.
            enableControl(IDC_TAVIK_OUTER, true);
            enableControl(IDC_TAVIK_ENABLE, true);
            enabled = used;
            mini = m_data->getConfigMini();
            debugPi = m_data->getConfigPi();
        } else {
            // The enabled, mini and debugPi fields keep their values here, so the disabled
            // controls still show the last state.
            for (int id : ids) enableControl(id, false);
        }
    }
    refreshTreeMarks();
    show();
    refreshDefines();
}

void TavikPage::refreshDefines() {
    if (m_data && getToolSettings()) getToolSettings()->refreshTavikDefinePages();
}

// Stores the state without broadcasting it again, so receiving the notice does not set off
// another.
void TavikPage::onTavikEnabled(bool on) {
    if (m_data) m_data->setEnabled(on);
    updateControls();
}

void TavikPage::onCreateNewLinkFileChanged(bool on) {
    // Takes over what is on screen before updateControls() writes the controls again.
    gather();
    if (m_data) m_data->setCreateNewLinkFile(on);
    updateControls();
}

void TavikPage::onCpuChanged(const std::string&, const std::string& newCpu) {
    ToolSettings* dialog = getToolSettings();
    if (!dialog) return;
    reloadTree();
    std::vector<std::string> names;
    dialog->getConfigurationNames(names);
    for (const std::string& name : names) {
        Configuration* copy = dialog->getToolList(name);
        // The current configuration is left to m_data and reloadTree(); the stored copies of the
        // others need their defines updated for the new CPU here.
        if (copy && name != dialog->currentName) updateTavikDefines(copy, newCpu);
    }
}

bool TavikPage::updateInfoText() {
    if (m_data && m_data->getCreateNewLinkFile()) setInfoText(kTavikNotice);
    else showLinkerFileNotice();
    return true;
}

void TavikPage::onEnableClicked() {
    gather();
    Project* project = settingsActiveProject();
    if (!project || !project->getActiveConfiguration() || !m_data) return;
    // After gather(), enabled already holds the state the user wants, so it picks the question.
    const char* question = enabled ? kTavikEnableQuestion : kTavikDisableQuestion;
    if (uiToolkit()->messageBox(question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        // Any answer other than Yes flips the field back and shows it again, before the data has
        // been touched.
        enabled = !enabled;
        show();
        return;
    }
    // The data must change before the broadcast, because NorbPage::updateControls() asks it
    // whether the kernel is enabled.
    m_data->setEnabled(enabled);
    if (ToolSettings* dialog = getToolSettings()) dialog->broadcastTavikEnabled(enabled);
    updateControls();
    updateInfoText();
}

void TavikPage::onMiniClicked() {
    gather();
    if (m_data) m_data->setConfigMini(mini);
    updateControls();
}

void TavikPage::onDebugVariantClicked() {
    gather();
    if (m_data) m_data->setConfigPi(debugPi);
    updateControls();
}

void TavikPage::onTreeClick(int component, int feature) {
    // Ignores clicks that arise while the tree is being filled or while an earlier click is still
    // being handled.
    if (m_busy || g_treeClickInProgress) return;
    Guard click(g_treeClickInProgress);
    // Indexes outside the tree are ignored; with two components, 0 and 1 are accepted. The feature
    // index is checked the same way against its component.
    if (component < 0 || component >= int(tree.size())) return;
    Component& c = tree[component];
    if (feature < 0 || feature >= int(c.features.size())) return;
    Feature& f = c.features[feature];
    f.checked = !f.checked;
    if (m_data) {
        // The choice has to be stored before updateControls(), since refreshTreeMarks() would tick
        // a feature again if the data still listed it as selected.
        if (f.checked) m_data->selectFeature(c.name, f.name);
        else m_data->deselectFeature(c.name, f.name);
    }
    updateControls();
}

// ------------------------------------------------------------------ library

NorbPage::NorbPage() : ToolSettingsPage(PAGE_NORB, "Norb") {}

bool NorbPage::OnInitDialog() {
    ToolSettings* dialog = getToolSettings();
    if (!dialog || !dialog->getNorbData()) return false;
    if (!m_data) m_data = dialog->getNorbData();
    return true;
}

bool NorbPage::initPage() {
    OnInitDialog();
    return initFromCurrentToolList();
}

bool NorbPage::loadOptions(Configuration*) {
    fillLists();
    return true;
}

// True only if the data offers the option, the current family number is 0, and the dialog's CPU is
// known and has memory space 4. A missing dialog or missing data gives false.
bool NorbPage::supportsPramIsrs() const {
    ToolSettings* dialog = getToolSettings();
    if (!m_data || !dialog || !m_data->hasPramIsrsOption()) return false;
    CoreRef core;
    if (core->getCpuRegistry()->getFamilyNumber() != 0) return false;
    XCpu* cpu = core->getCpuRegistry()->getCpu(dialog->cpuName);
    XCpuMemorySpace space;
    return cpu && cpu->getMemorySpace(4, space);
}

void NorbPage::fillLists() {
    {
        Guard updating(m_updating);
        ports.clear();
        uarts.clear();
        if (m_data) {
            std::vector<std::string> names;
            m_data->getAvailablePorts(names);
            for (const std::string& name : names) ports.push_back({name, false});
            names.clear();
            m_data->getAvailableUarts(names);
            // Asked once before the loop, so every UART in the list gets the same answer on
            // whether it has a PRAM box.
            const bool pram = supportsPramIsrs();
            for (const std::string& text : names) uarts.push_back({text, false, pram, false});
        }
    }
    updateControls();
}

// Works in layers: CPU support first, then whether a new linker file is created, then whether Norb
// is usable. The kernel check comes last and overrides them all.
void NorbPage::updateControls() {
    {
        Guard updating(m_updating);
        ToolSettings* dialog = getToolSettings();
        const bool kernelUsed = dialog && dialog->getTavikData() && dialog->getTavikData()->isEnabled();
        if (m_data && isNorbUartSupportedForCpu(m_data->getCpu())) {
            enableControl(IDC_NORB_OUTER, true);
            if (m_data->getCreateNew()) {
                enableControl(IDC_NORB_USE, true);
                useNorb = m_data->isUsable();
                for (int id : {IDC_NORB_INNER, IDC_NORB_PORTS, IDC_NORB_UARTS}) enableControl(id, useNorb);
            } else {
                // useNorb is not touched here, so the disabled box keeps its tick, whereas an
                // unsupported CPU clears it.
                enableControl(IDC_NORB_USE, false);
                for (int id : {IDC_NORB_INNER, IDC_NORB_PORTS, IDC_NORB_UARTS}) enableControl(id, false);
            }
        } else {
            useNorb = false;
            for (int id : {IDC_NORB_USE, IDC_NORB_INNER, IDC_NORB_PORTS, IDC_NORB_UARTS, IDC_NORB_OUTER})
                enableControl(id, false);
        }
        // Has to stay after the branches above, which may just have enabled these controls. The
        // outer frame is left as they set it.
        if (kernelUsed) {
            for (int id : {IDC_NORB_INNER, IDC_NORB_PORTS, IDC_NORB_UARTS, IDC_NORB_USE}) enableControl(id, false);
            useNorb = false;
        }
    }
    showSelection();
    show();
    if (getToolSettings() && m_data) getToolSettings()->refreshNorbDefinePages();
}

void NorbPage::showSelection() {
    if (!m_data) return;
    Guard updating(m_updating);
    std::vector<std::string> chosenPorts, chosenUarts, pramUarts;
    m_data->getPorts(chosenPorts);
    m_data->getUarts(chosenUarts);
    const bool pram = supportsPramIsrs();
    if (pram) m_data->getPramIsrUarts(pramUarts);
    for (Port& port : ports) port.checked = containsNoCase(chosenPorts, port.name);
    for (Uart& uart : uarts) {
        // The list holds display text while the data works with plain names, so the name is
        // extracted before comparing.
        const std::string name = uartNameFromDisplay(uart.text);
        uart.checked = containsNoCase(chosenUarts, name);
        if (!uart.hasPram) continue;
        if (containsNoCase(pramUarts, name)) {
            uart.pramChecked = uart.checked;
            // A PRAM choice may not outlive its UART. If UART0 is in the PRAM list but not among
            // the chosen UARTs, its PRAM box is cleared and the entry is dropped from the data.
            if (!uart.checked) m_data->removePramIsrUart(name);
        } else {
            uart.pramChecked = false;
        }
    }
}

void NorbPage::onNorbEnabled(bool on) {
    if (m_data) m_data->setEnabled(on);
    updateControls();
}

void NorbPage::onTavikEnabled(bool on) {
    // Norb takes the opposite state: Tavik on turns it off, and Tavik off turns it on again. The
    // broadcast passes the same value to the other pages.
    if (m_data) m_data->setEnabled(!on);
    if (ToolSettings* dialog = getToolSettings()) dialog->broadcastNorbEnabled(!on);
    updateControls();
}

void NorbPage::onCpuChanged(const std::string&, const std::string& newCpu) {
    fillLists();
    ToolSettings* dialog = getToolSettings();
    if (!dialog) return;
    std::vector<std::string> names;
    dialog->getConfigurationNames(names);
    for (const std::string& name : names) {
        Configuration* copy = dialog->getToolList(name);
        if (copy && name != dialog->currentName) updateNorbDefines(copy, newCpu);
    }
}

void NorbPage::onDebugToolChanged(const std::string& name) {
    ToolSettings* dialog = getToolSettings();
    if (!dialog) return;
    bool simulator = false;
    {
        CoreRef core;
        // A tool name the registry does not know leaves simulator false, so the notice then goes
        // out with false.
        if (XDebugTool* tool = core->getDebugToolRegistry()->getTool(name)) simulator = tool->isSimulator(true);
    }
    // substr(1) drops the leading underscore, so the notice carries the name SIMULATE. It is sent
    // after the block above has released the core.
    dialog->broadcastPageNotice(std::string("_SIMULATE").substr(1), simulator);
}

void NorbPage::onCreateNewLinkFileChanged(bool) {
    gather();
    updateControls();
}

void NorbPage::onStartupModuleChanged() {
    if (getToolSettings() && m_data) getToolSettings()->refreshNorbDefinePages();
}

bool NorbPage::updateInfoText() {
    // The linker notice takes precedence over the kernel notice and returns at once. Otherwise the
    // text is cleared, then set only if Tavik is enabled.
    if (m_data && isNorbUartSupportedForCpu(m_data->getCpu()) && !m_data->getCreateNew()) {
        showLinkerFileNotice();
        return true;
    }
    setInfoText("");
    ToolSettings* dialog = getToolSettings();
    if (dialog && dialog->getTavikData() && dialog->getTavikData()->isEnabled()) setInfoText(kNorbTavikNotice);
    return true;
}

void NorbPage::onUseNorbClicked() {
    gather();
    if (!m_data) return;
    // Stored before updateControls(), which reads useNorb back from the data and would otherwise
    // undo the click.
    m_data->setEnabled(useNorb);
    updateControls();
    if (ToolSettings* dialog = getToolSettings()) dialog->broadcastNorbEnabled(useNorb);
}

// Receives the new state from the caller, whereas onUartClicked() gets just the index and flips
// the state itself. Changes made while the list is being filled and indexes out of range are
// ignored.
void NorbPage::onPortChanged(int index, bool checked) {
    if (m_updating || !m_data || index < 0 || index >= int(ports.size())) return;
    if (checked) m_data->addPort(ports[index].name);
    else m_data->removePort(ports[index].name);
    updateControls();
}

void NorbPage::onUartClicked(int index) {
    if (m_updating || !m_data || index < 0 || index >= int(uarts.size())) return;
    Uart& uart = uarts[index];
    uart.checked = !uart.checked;
    if (uart.checked) {
        m_data->addUart(uart.text);
    } else {
        m_data->removeUart(uart.text);
        // Removing a UART takes its PRAM choice with it.
        m_data->removePramIsrUart(uart.text);
    }
    updateControls();
}

void NorbPage::onPramClicked(int index) {
    if (m_updating || !m_data || index < 0 || index >= int(uarts.size()) || !uarts[index].hasPram) return;
    Uart& uart = uarts[index];
    uart.pramChecked = !uart.pramChecked;
    const std::string name = uartNameFromDisplay(uart.text);
    if (uart.pramChecked) {
        m_data->addPramIsrUart(name);
        // Placing the ISR in PRAM implies using the UART. Without this call, showSelection() would
        // find the UART unchosen and remove the PRAM entry just added. Clearing the PRAM box
        // leaves the UART chosen.
        m_data->addUart(name);
    } else {
        m_data->removePramIsrUart(name);
    }
    updateControls();
}

// Registers a factory for each page id; each call of a factory creates a new page owned by the
// caller.
void registerFeaturePages() {
    ToolSettings::registerPageMaker(PAGE_TAVIK, [] { return std::make_unique<TavikPage>(); });
    ToolSettings::registerPageMaker(PAGE_NORB, [] { return std::make_unique<NorbPage>(); });
}
