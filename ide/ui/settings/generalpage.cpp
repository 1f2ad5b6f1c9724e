/*
 * Moves the CPU choice, the output directory and a handful of flags between the dialog's working
 * copy and members that mirror the controls; gather() brings the controls' state into the members
 * and show() sends it back. A family choice refills the CPU list, the CPU picked there goes
 * through applyCpuChange, and that updates the current working copy before the dialog passes the
 * change on. Loading takes the same route, so a CPU that has to be replaced is handled like one
 * the user picked. The CPU name itself lives in the dialog, not in the configuration.
 */
#include "generalpage.h"

#include "composer.h"
#include "configuration.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xpromptrouter.h"
#include "xupath.h"
#include "xustring.h"

const char* const kUnsupportedCpuWarning =
    "The configured CPU is not supported by this Velmora release - the default or first available value is "
    "being selected.\n\nPlease make sure that the appropriate CPU is selected (General page).";

namespace {
constexpr int kCpuFamilyValue = 1;
constexpr int kRevAADefaultValue = 180;

// The cast matters: isspace is undefined for negative char values, which non-ASCII path characters
// can have.
std::string trimRight(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}
}  // namespace

GeneralPage::GeneralPage() : ToolSettingsPage(PAGE_GENERAL, "General") { onCreate(); }

void GeneralPage::onCreate() {
    // The list is built once; a repeated call leaves the entries and the selection alone.
    if (!families.entries.empty()) return;
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    std::vector<std::string> names;
    cpus->getFamilies(cpus->getActiveFamily(), names);
    for (const std::string& name : names) {
        std::vector<std::string> members;
        // Families without CPUs are left out, so choosing a listed family has a CPU to offer.
        if (cpus->getCpus(name, members) && !members.empty()) families.add(name);
    }
}

bool GeneralPage::initPage() {
    Configuration* copy = getToolSettings() ? getToolSettings()->getCurrentToolList() : nullptr;
    if (!copy) return false;
    loadOptions(copy);
    updateDeviceInfoButton();
    show();
    return true;
}

bool GeneralPage::loadOptions(Configuration* configuration) {
    ToolSettings* dialog = getToolSettings();
    if (!dialog) return false;
    cpu = dialog->cpuName;
    // Kept apart because cpu can change twice below: by the fallback and by onFamilySelected.
    const std::string configured = cpu;
    std::string familyText;
    {
        CoreRef core;
        XCpu* found = core->getCpuRegistry()->getCpu(cpu);
        if (!found) {
            // An unknown CPU gives way to the default one. If that is unknown too, loading stops
            // before any option is read.
            std::string fallback;
            getDefaultCpuName(fallback);
            cpu = fallback;
            found = cpu.empty() ? nullptr : core->getCpuRegistry()->getCpu(cpu);
            if (!found) return false;
        }
        found->getStringValue(kCpuFamilyValue, familyText);
    }
    if (!familyText.empty()) {
        const int at = families.findExact(familyText);
        families.selected = at >= 0 ? at : (families.entries.empty() ? -1 : 0);
        onFamilySelected();
    }
    if (cpus.findExact(cpu) < 0) {
        cpus.selected = cpus.entries.empty() ? -1 : 0;
        if (!cpus.entries.empty()) cpu = cpus.entries[0];
    }
    // A fallback found in the list looks unchanged to onCpuSelected, so it has not been announced
    // yet. Comparing with the configured name catches that case and also triggers the warning.
    if (!XuString::equalsNoCase(cpu, configured)) {
        applyCpuChange(cpu, configured);
        settingsMessage(kUnsupportedCpuWarning, XPROMPT_WARNING);
    }
    Project* project = settingsActiveProject();
    directory = configuration->optionText("General", "outputdir");
    std::string absolute;
    if (project && XuPath::makeAbsolute(directory, project->getDirectory(true), absolute)) directory = absolute;
    debugInfo = configuration->optionBool("General", "debug");
    debugCache = configuration->optionBool("General", "debugcache");
    reduceOpt = configuration->optionBool("Compiler", "reduceopt");
    // While reduceOpt is on, debugInfo is forced on and its box is locked; debugCache keeps the
    // user's own choice for later.
    enableControl(IDC_GEN_DEBUG, !reduceOpt);
    if (reduceOpt) debugInfo = true;
    else debugCache = debugInfo;
    ignoreCase = configuration->optionBool("General", "igcase");
    const bool caseChoice = !project || project->isAssemblyOnly();
    // Where the choice is hidden the flag is forced off, and storeOptions then writes it as off.
    if (!caseChoice) ignoreCase = false;
    enableControl(IDC_GEN_IGCASE, caseChoice);
    showControl(IDC_GEN_IGCASE, caseChoice);
    showWarnings = configuration->optionBool("General", "warn");
    show();
    return true;
}

void GeneralPage::onFamilySelected() {
    familyName = families.text();
    cpus.clear();
    {
        CoreRef core;
        std::vector<std::string> names;
        core->getCpuRegistry()->getCpus(familyName, names);
        for (const std::string& name : names) cpus.add(name);
    }
    // The current CPU stays selected if the new family has it; otherwise the first one is taken
    // and announced through onCpuSelected.
    const int at = cpus.findExact(cpu);
    if (at >= 0 || !cpus.entries.empty()) {
        cpus.selected = at >= 0 ? at : 0;
        onCpuSelected();
    }
    if (getToolSettings()) getToolSettings()->changeCpuFamily();
}

void GeneralPage::onCpuSelected() {
    const std::string previous = cpu;
    cpu = cpus.text();
    if (!XuString::equalsNoCase(cpu, previous)) applyCpuChange(cpu, previous);
}

void GeneralPage::applyCpuChange(const std::string& newCpu, const std::string& oldCpu) {
    if (XuString::equalsNoCase(newCpu, oldCpu)) return;
    ToolSettings* dialog = getToolSettings();
    if (!dialog) return;
    // "revaa" is set before changeCpu, so a page that reacts to the change already finds the new
    // value. A CPU without this value gets false.
    if (Configuration* copy = dialog->getCurrentToolList()) {
        CoreRef core;
        if (XCpu* found = core->getCpuRegistry()->getCpu(newCpu)) {
            std::string text;
            const bool revAA = found->getStringValue(kRevAADefaultValue, text) && (text == "true" || text == "1");
            copy->setOptionBool("Assembler", "revaa", revAA);
        }
    }
    dialog->changeCpu(oldCpu, newCpu);
    updateDeviceInfoButton();
}

std::string GeneralPage::deviceInfoPath() const {
    std::string folder = installFolder(XFOLDER_CONFIG);
    XuPath::addTrailingSeparator(folder);
    return folder + "deviceInfo/" + cpu + ".html";
}

void GeneralPage::updateDeviceInfoButton() { showControl(IDC_GEN_DEVICE_INFO, XuFile::exists(deviceInfoPath())); }

void GeneralPage::onDeviceInfo() {
    if (openDeviceInfo) openDeviceInfo(deviceInfoPath());
}

void GeneralPage::onOutputDirKillFocus() {
    Project* project = settingsActiveProject();
    if (!project) return;
    gather();
    std::string absolute;
    if (XuPath::makeAbsolute(directory, project->getDirectory(true), absolute)) {
        directory = absolute;
        show();
    }
}

void GeneralPage::onBrowseOutputDir() {
    std::string answer;
    // Starts as canceled, so the directory is replaced only after the prompt reports a real
    // answer.
    bool canceled = true;
    bool answered = false;
    {
        CoreRef core;
        answered = core->getPromptRouter()->promptText("Select project output directory", answer, canceled);
    }
    if (answered && !canceled) {
        directory = answer;
        show();
    }
}

void GeneralPage::onDebugInfoClicked() {
    gather();
    debugCache = debugInfo;
}

// With debugInfo off, switching on saves false in debugCache and sets debugInfo to true; switching
// off brings false back.
void GeneralPage::onReduceOptChanged(bool on) {
    gather();
    reduceOpt = on;
    if (on) {
        debugCache = debugInfo;
        debugInfo = true;
    } else {
        debugInfo = debugCache;
    }
    enableControl(IDC_GEN_DEBUG, !on);
    show();
}

// A blank directory is not an error: with an active project, the project's own directory takes its
// place.
bool GeneralPage::validate() {
    gather();
    directory = trimRight(directory);
    if (!directory.empty()) return true;
    if (Project* project = settingsActiveProject()) {
        directory = project->getDirectory(false);
        show();
    }
    return true;
}

bool GeneralPage::storeOptions(Configuration* configuration) {
    gather();
    // With reduceOpt on this stores the forced true; "debugcache" carries the user's choice to the
    // next load.
    configuration->setOptionBool("General", "debug", debugInfo);
    configuration->setOptionBool("General", "debugcache", debugCache);
    configuration->setOptionBool("General", "igcase", ignoreCase);
    configuration->setOptionBool("General", "warn", showWarnings);
    ToolSettings* dialog = getToolSettings();
    if (!dialog) return false;
    dialog->cpuName = cpu;
    std::string text = directory;
    if (Project* project = settingsActiveProject()) {
        // The separator is added before the path is made relative to the project. The text already
        // stored goes into keepEquivalentPath along with the new one.
        XuPath::addTrailingSeparator(text);
        text = keepEquivalentPath(configuration->optionText("General", "outputdir"),
                                  XuPath::makeRelative(text, project->getDirectory(true)), project->getDirectory(true));
    }
    configuration->setOption("General", "outputdir", text);
    return true;
}

bool GeneralPage::updateInfoText() {
    if (reduceOpt) showReduceOptNotice();
    else setInfoText("");
    return true;
}
