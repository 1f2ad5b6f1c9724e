// The wizard frame, its pages and the new-project run.
#include "newprojectwizard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "configuration.h"
#include "model_values.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xpromptrouter.h"
#include "xuinifile.h"
#include "xustring.h"

namespace {

WizardHost& host() {
    static WizardHost h;
    return h;
}

const char* const kLinker = "Linker";
const char* const kCompiler = "Compiler";

XCpu* cpuOf(const std::string& name) {
    CoreRef core;
    XCpuRegistry* registry = core->getCpuRegistry();
    return registry && !name.empty() ? registry->getCpu(name) : nullptr;
}

int familyNumber() {
    CoreRef core;
    XCpuRegistry* registry = core->getCpuRegistry();
    return registry ? registry->getFamilyNumber() : -1;
}

void showError(const std::string& text) {
    CoreRef core;
    if (XPromptRouter* router = core->getPromptRouter()) router->showMessage(text, 2);
}

std::vector<std::string> splitAny(const std::string& text, const char* separators) {
    std::vector<std::string> out;
    std::string item;
    for (char c : text) {
        if (std::strchr(separators, c)) {
            out.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    out.push_back(item);
    return out;
}

std::string withoutBlanks(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; }), text.end());
    return text;
}

// The leading hexadecimal digits; none reads as 0.
std::uint32_t readHex(const std::string& text) {
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        value = (value << 4 | static_cast<std::uint64_t>(digit)) & 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

std::string toolsIniString(const std::string& section, const std::string& key) {
    const std::string path = getToolsIniFile();
    std::string value;
    if (!path.empty()) XuIniFile(path).readString(section, key, std::string(), value);
    return value;
}

}  // namespace

void setWizardHost(WizardHost h) { host() = std::move(h); }

int runWizard(WizardDlg& frame) { return host() ? host()(frame) : -1; }

// ---------------------------------------------------------------------------
// Page base

void WizardPageBase::showHelp() {
    if (!helpBrowser()->showContext(static_cast<unsigned>(templateId + WIZARD_HELP_CONTEXT_BASE))) {
        // Without the help book nothing more can be shown.
    }
}

bool WizardPageBase::updateData(bool save) { return window ? window->exchange(save) : true; }

Project* WizardPageBase::getProject() const { return frame ? frame->project : nullptr; }

Configuration* WizardPageBase::getConfiguration() const { return frame ? frame->getConfiguration() : nullptr; }

void WizardPageBase::noteChangedOption(const std::string& tool, const std::string& option) {
    if (frame) frame->addChangedOption(tool, option);
}

void WizardPageBase::enableNavigation(bool enable) {
    if (frame) frame->updateButtons(enable);
}

// ---------------------------------------------------------------------------
// The frame

WizardDlg::WizardDlg(Project* projectIn, const std::string& configuration, void* parentWindow)
    : project(projectIn), configurationName(configuration), parent(parentWindow) {}

// The pages may go first: the caller owns them.
WizardDlg::~WizardDlg() = default;

void WizardDlg::addPage(WizardPageBase* page, const std::string& stepTitle, int templateId) {
    pages.push_back(page);
    pageTitles.push_back(stepTitle);
    pageTemplates.push_back(templateId);
    std::string help = page ? page->getHelpPage() : std::string();
    helpPages.push_back(help.empty() ? "wizard.html" : help);
    if (page) page->frame = this;
}

Configuration* WizardDlg::getConfiguration() const {
    return project ? project->findConfiguration(configurationName) : nullptr;
}

void WizardDlg::addChangedOption(const std::string& tool, const std::string& option) {
    changedOptions.emplace_back(tool, option);
}

void WizardDlg::loadHelpLocation() {
    std::string path = toolsIniString(WIZARD_KEY_MARKUP, WIZARD_KEY_PATH);
    if (path.empty()) return;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string url = "file://" + installFolder(XFOLDER_BIN);
    if (!url.empty() && url.back() == '/' && !path.empty() && path.front() == '/') path.erase(0, 1);
    url += path;
    if (url.back() != '/') url += '/';
    helpBaseUrl = url;
}

void WizardDlg::showHelpPage(const std::string& name) {
    helpText = helpBaseUrl + name;
    if (m_window) m_window->setHelpText(helpText);
}

void WizardDlg::onInitDialog(IWizardWindow* window) {
    m_window = window;
    loadHelpLocation();
    if (!pages.empty()) {
        Configuration* configuration = getConfiguration();
        for (WizardPageBase* page : pages) {
            if (!page || !project || !configuration) continue;
            page->load(project, configuration);
            if (m_window) m_window->createPageWindow(*page);
            page->onInitDialog();
            page->updateData(false);
            if (m_window) m_window->showPageWindow(*page, false);
        }
        showPage(0);
        showHelpPage(helpPages.front());
    } else {
        showHelpPage("wizard.html");
    }
    if (pages.size() == 1) {
        backVisible = backEnabled = false;
        nextVisible = nextEnabled = false;
    }
    updateButtons(true);
    initialised = true;
    if (m_window) m_window->refresh();
}

bool WizardDlg::showPage(int index) {
    if (index < 0 || index >= static_cast<int>(pages.size())) return false;
    if (currentPage >= 0) {
        WizardPageBase* current = pages[static_cast<std::size_t>(currentPage)];
        if (current && !current->updateData(true)) return false;
        if (current && m_window) m_window->showPageWindow(*current, false);
    }
    currentPage = index;
    WizardPageBase* page = pages[static_cast<std::size_t>(index)];
    if (page && m_window) m_window->showPageWindow(*page, true);
    subtitle = pageTitles[static_cast<std::size_t>(index)];
    if (m_window) m_window->refresh();
    return true;
}

void WizardDlg::updateButtons(bool enable) {
    if (pages.size() >= 2) {
        const int last = static_cast<int>(pages.size()) - 1;
        backEnabled = enable && currentPage > 0;
        nextEnabled = enable && currentPage < last;
    }
    finishEnabled = enable;
    if (m_window) m_window->refresh();
}

void WizardDlg::onNext() {
    if (currentPage < 0) return;
    WizardPageBase* page = pages[static_cast<std::size_t>(currentPage)];
    if (page && !page->canLeave()) return;
    if (currentPage < static_cast<int>(pages.size()) - 1 && showPage(currentPage + 1))
        showHelpPage(helpPages[std::min<std::size_t>(static_cast<std::size_t>(currentPage), helpPages.size() - 1)]);
    updateButtons(true);
}

void WizardDlg::onBack() {
    if (currentPage < 0) return;
    WizardPageBase* page = pages[static_cast<std::size_t>(currentPage)];
    if (page && !page->canLeave()) return;
    if (currentPage > 0 && showPage(currentPage - 1))
        showHelpPage(helpPages[std::min<std::size_t>(static_cast<std::size_t>(currentPage), helpPages.size() - 1)]);
    updateButtons(true);
}

void WizardDlg::onFinish() {
    if (currentPage >= 0) {
        WizardPageBase* page = pages[static_cast<std::size_t>(currentPage)];
        if (page && !page->canLeave()) return;
    }
    Configuration* configuration = getConfiguration();
    for (WizardPageBase* page : pages) {
        if (!page) continue;
        page->updateData(true);
        if (project && configuration) page->store(project, configuration);
    }
    destroyPages();
    result = WIZARD_RESULT_FINISH;
    if (m_window) m_window->endDialog(result);
}

void WizardDlg::onCancel() {
    destroyPages();
    result = WIZARD_RESULT_CANCEL;
    if (m_window) m_window->endDialog(result);
}

void WizardDlg::showHelp() {
    if (currentPage >= 0 && pages[static_cast<std::size_t>(currentPage)])
        pages[static_cast<std::size_t>(currentPage)]->showHelp();
}

void WizardDlg::destroyPages() {
    for (WizardPageBase* page : pages) {
        if (!page) continue;
        page->updateData(true);
        page->onDestroyWindow();
        if (m_window && page->window) m_window->destroyPageWindow(*page);
        page->window = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Build options

bool WizardPageBuildOptions::load(Project*, Configuration* configuration) {
    if (!configuration) return false;
    bool ok = true;
    std::string text;
    if (configuration->getOption(kLinker, "startuptype", text))
        standardStartup = XuString::equalsNoCase(text, "Standard");
    else ok = false;
    if (!configuration->getOptionBool(kLinker, "usecrun", useCRuntime)) ok = false;
    if (!configuration->getOption(kLinker, "fplib", fpLibraryValue)) ok = false;
    if (configuration->hasOption(kCompiler, "optlink") &&
        !configuration->getOptionBool(kCompiler, "optlink", staticFramesValue))
        ok = false;
    if (configuration->hasOption(kCompiler, "model") && !configuration->getOption(kCompiler, "model", memoryModelValue))
        ok = false;
    return ok;
}

void WizardPageBuildOptions::onInitDialog() {
    cRuntimeCheck = useCRuntime;
    fpLibraryCheck = XuString::equalsNoCase(fpLibraryValue, "Real");
    startupCheck = standardStartup;
    Configuration* configuration = getConfiguration();
    if (configuration && configuration->hasOption(kCompiler, "optlink")) {
        staticFramesRadio = staticFramesValue;
        dynamicFramesRadio = !staticFramesValue;
    } else {
        staticFrames.set(false);
        dynamicFrames.set(false);
    }
    memoryModels.clear();
    if (configuration && configuration->hasOption(kCompiler, "model")) {
        Project* project = getProject();
        if (XCpu* cpu = project ? cpuOf(project->getCpu()) : nullptr) {
            std::vector<int> ids;
            cpu->getMemoryModelNames(ids);
            for (int id : ids) {
                XCpuMemoryModel model;
                if (!cpu->getMemoryModel(id, model)) continue;
                std::string name = model.getName();
                if (name.empty()) continue;
                memoryModels.items.push_back(XuString::capitalize(name));
            }
        }
        std::string wanted = memoryModelValue;
        XuString::capitalize(wanted);
        int chosen = 0;
        for (std::size_t i = 0; i < memoryModels.items.size(); ++i)
            if (!wanted.empty() && memoryModels.items[i].front() == wanted.front()) {
                chosen = static_cast<int>(i);
                break;
            }
        if (!memoryModels.items.empty()) memoryModels.selected = chosen;
    }
    memoryModel.set(!memoryModels.items.empty());
    const int family = familyNumber();
    const bool frameKind = family != 1 && family != 3;
    frameKindLabel.set(frameKind);
    if (frameKind) {
        staticFrames.set(true);
        dynamicFrames.set(true);
    } else {
        staticFrames.set(false);
        dynamicFrames.set(false);
    }
    fpLibrary.enabled = useCRuntime;
}

void WizardPageBuildOptions::onStaticFrames() {
    staticFramesValue = true;
    staticFramesRadio = true;
    dynamicFramesRadio = false;
}

void WizardPageBuildOptions::onDynamicFrames() {
    staticFramesValue = false;
    staticFramesRadio = false;
    dynamicFramesRadio = true;
}

void WizardPageBuildOptions::onCRuntime() {
    fpLibrary.enabled = cRuntimeCheck;
    if (!cRuntimeCheck) fpLibraryCheck = false;
}

bool WizardPageBuildOptions::store(Project*, Configuration* configuration) {
    if (!configuration) return false;
    bool ok = true;
    auto note = [&](bool set, const char* tool, const char* key) {
        if (set) noteChangedOption(tool, key);
        else ok = false;
    };
    note(configuration->setOption(kLinker, "startuptype", startupCheck ? "Standard" : "Included"), kLinker,
         "startuptype");
    useCRuntime = cRuntimeCheck;
    note(configuration->setOptionBool(kLinker, "usecrun", useCRuntime), kLinker, "usecrun");
    fpLibraryValue = useCRuntime && fpLibraryCheck ? "Real" : "None";
    note(configuration->setOption(kLinker, "fplib", fpLibraryValue), kLinker, "fplib");
    if (configuration->hasOption(kCompiler, "optlink"))
        note(configuration->setOptionBool(kCompiler, "optlink", staticFramesValue), kCompiler, "optlink");
    // Without a model to choose from the stored model stays as it was.
    if (configuration->hasOption(kCompiler, "model") && !memoryModels.selectedText().empty())
        note(configuration->setOption(kCompiler, "model", memoryModels.selectedText().substr(0, 1)), kCompiler,
             "model");
    return ok;
}

// ---------------------------------------------------------------------------
// Target memory configuration

std::string findRangeOverlaps(const std::map<std::string, std::string>& spaces) {
    // Two ranges overlap when each starts no later than the other ends, so
    // a range that encloses another is found too.
    auto ranges = [](const std::string& text) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        if (text.empty()) return out;
        for (const std::string& entry : splitAny(text, ",")) {
            const std::size_t dash = entry.find('-');
            if (dash == std::string::npos) break;
            out.emplace_back(readHex(entry.substr(0, dash)), readHex(entry.substr(dash + 1)));
        }
        return out;
    };
    std::string overlaps;
    for (auto a = spaces.begin(); a != spaces.end(); ++a)
        for (const auto& range : ranges(a->second))
            for (auto b = std::next(a); b != spaces.end(); ++b) {
                const auto other = ranges(b->second);
                if (std::any_of(other.begin(), other.end(),
                                [&](const auto& r) { return r.first <= range.second && range.first <= r.second; }))
                    overlaps += "   Spaces " + a->first + " and " + b->first + " overlap\n";
            }
    return overlaps;
}

int WizardPageTargetOptions::loadLinkConfigs() {
    linkConfigs.clear();
    std::vector<std::string> names;
    XCpu* cpu = cpuOf(cpuName);
    if (cpu) cpu->getListValue(XVAL_LINK_CONTROL_TYPES, names);
    if (names.empty()) {
        names = splitAny(withoutBlanks(toolsIniString("LinkConfigs", "Configs")), ",;:");
        names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    }
    int fallback = 0;
    for (const std::string& name : names) {
        const std::string display = toolsIniString("LinkConfigs_" + name, "Name");
        if (display.empty()) continue;
        const std::string types = toolsIniString("LinkConfigs_" + name, "ProjectTypes");
        if (!types.empty() && XuString::equalsNoCase(types, "Assembly Only") != assemblyOnly) continue;
        linkConfigs.emplace_back(name, display);
        if (XuString::equalsNoCase(display, linkConfigName)) fallback = static_cast<int>(linkConfigs.size()) - 1;
    }
    return fallback;
}

bool WizardPageTargetOptions::load(Project* project, Configuration* configurationIn) {
    cpuName = project ? project->getCpu() : std::string();
    configuration = configurationIn;
    assemblyOnly = project && project->isAssemblyOnly();
    XCpu* cpu = cpuOf(cpuName);
    if (!cpu) return false;
    if (!initialised) loadLinkConfigs();
    linkConfigName.clear();
    if (configuration && configuration->getOption(kLinker, "linkconfig", linkConfigName)) {
        std::string resolved;
        if (cpu->getDefaultLinkConfig(assemblyOnly, linkConfigName, resolved)) linkConfigName = resolved;
        for (const auto& entry : linkConfigs)
            if (XuString::equalsNoCase(entry.first, linkConfigName)) linkConfigDisplayName = entry.second;
    }
    fillSpaces();
    return true;
}

void WizardPageTargetOptions::fillSpaces() {
    XCpu* cpu = cpuOf(cpuName);
    if (!cpu || !configuration) return;
    std::vector<int> ids;
    cpu->getMemorySpaceIds(ids);
    std::string resolved;
    if (cpu->getDefaultLinkConfig(assemblyOnly, linkConfigName, resolved)) linkConfigName = resolved;
    std::vector<std::string> admitted = splitAny(toolsIniString("LinkConfigs_" + linkConfigName, "Spaces"), ",:;");
    admitted.erase(std::remove(admitted.begin(), admitted.end(), std::string()), admitted.end());
    spaceCount = 0;
    for (int id : ids) {
        if (spaceCount >= kSlots) break;
        std::string name;
        XCpuMemorySpace space;
        if (!memorySpaceNameFromId(id, name) || name.empty() || !cpu->getMemorySpace(id, space) ||
            !configuration->hasOption(kLinker, name))
            continue;
        if (!admitted.empty() && std::none_of(admitted.begin(), admitted.end(),
                                              [&](const std::string& a) { return XuString::equalsNoCase(a, name); }))
            continue;
        const auto slot = static_cast<std::size_t>(spaceCount++);
        spaceLabels[slot] = space.getLabel();
        spaceNames[slot] = name;
        configuration->getOption(kLinker, name, rangeTexts[slot]);
        bool inUse = true;
        hasInUseOption[slot] = configuration->getOptionBool(kLinker, name + "inuse", inUse);
        spaceInUse[slot] = hasInUseOption[slot] ? (inUse ? 1 : 0) : 1;
    }
    for (int i = spaceCount; i < kSlots; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        spaceLabels[slot].clear();
        spaceNames[slot].clear();
        rangeTexts[slot] = "0-ffff";
        hasInUseOption[slot] = false;
        spaceInUse[slot] = 0;
    }
    if (initialised) {
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            if (spaceLabels[slot].empty()) {
                rangeEdits[slot].set(false);
                labelStatics[slot].set(false);
                inUseChecks[slot].set(false);
            } else if (hasInUseOption[slot]) {
                inUseChecks[slot].set(true);
                labelStatics[slot].set(false);
                rangeEdits[slot].visible = true;
                rangeEdits[slot].enabled = spaceInUse[slot] != 0;
            } else {
                labelStatics[slot].set(true);
                rangeEdits[slot].set(true);
                inUseChecks[slot].set(false);
            }
        }
    }
}

void WizardPageTargetOptions::onInitDialog() {
    const int fallback = initialised ? 0 : loadLinkConfigs();
    initialised = true;  // the slots' controls follow the members from now on
    fillSpaces();
    linkConfigItems.clear();
    linkConfigSelected = -1;
    linkConfigShown = !(linkConfigs.size() < 2 || (assemblyOnly && familyNumber() != 2));
    if (linkConfigShown) {
        for (const auto& entry : linkConfigs) linkConfigItems.push_back(entry.second);
        for (std::size_t i = 0; i < linkConfigs.size(); ++i)
            if (XuString::equalsNoCase(linkConfigs[i].second, linkConfigDisplayName))
                linkConfigSelected = static_cast<int>(i);
        if (linkConfigSelected < 0) linkConfigSelected = fallback;
        const auto& chosen = linkConfigs[static_cast<std::size_t>(linkConfigSelected)];
        linkConfigName = chosen.first;
        linkConfigDisplayName = chosen.second;
    }
}

void WizardPageTargetOptions::onLinkConfigChanged() {
    if (linkConfigSelected < 0 || linkConfigSelected >= static_cast<int>(linkConfigs.size())) return;
    const auto& chosen = linkConfigs[static_cast<std::size_t>(linkConfigSelected)];
    linkConfigName = chosen.first;
    linkConfigDisplayName = chosen.second;
    fillSpaces();
    updateData(false);
}

void WizardPageTargetOptions::onUseSpaceClicked(int slot) {
    updateData(true);
    if (slot >= 0 && slot < kSlots)
        rangeEdits[static_cast<std::size_t>(slot)].enabled = spaceInUse[static_cast<std::size_t>(slot)] != 0;
}

bool WizardPageTargetOptions::canLeave() {
    updateData(true);
    XCpu* cpu = cpuOf(cpuName);
    if (!cpu) return false;
    std::string errors;
    std::map<std::string, std::string> tested;
    for (int i = 0; i < std::min(spaceCount, kSlots); ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (spaceNames[slot].empty() || spaceInUse[slot] == 0) continue;
        int id = 0;
        XCpuMemorySpace space;
        if (!memorySpaceIdFromName(spaceNames[slot], id) || !cpu->getMemorySpace(id, space)) continue;
        const std::string& text = rangeTexts[slot];
        bool bad = false;
        if (assemblyOnly) {
            for (const std::string& entry : splitAny(text, ",")) {
                if (text.empty()) break;
                const std::size_t dash = entry.find('-');
                if (dash == std::string::npos || readHex(entry.substr(dash + 1)) < readHex(entry.substr(0, dash))) {
                    bad = true;
                    break;
                }
            }
            if (bad) errors += "   Space: " + spaceNames[slot] + " Invalid value specified: " + text + "\n";
        } else {
            std::uint32_t lower = 0, upper = 0;
            space.getRange(lower, upper);
            for (const std::string& entry : splitAny(text, ",")) {
                const std::vector<std::string> parts = splitAny(entry, "-:");
                if (parts.size() != 2) continue;
                const std::uint32_t low = readHex(parts[0]), high = readHex(parts[1]);
                if (low < lower || low > upper || high < lower || high > upper || low > high) {
                    bad = true;
                    break;
                }
            }
            if (bad) {
                char limits[64];
                std::snprintf(limits, sizeof limits, " , valid range: %X-%X\n", lower, upper);
                errors += "   Space: " + spaceNames[slot] + ", current value: " + text + limits;
            }
        }
        tested[spaceNames[slot]] = text;
    }
    if (!errors.empty()) {
        showError(std::string("The following memory spaces range values are invalid") +
                  (assemblyOnly ? "" : " for the currently selected CPU") + ":\n\n" + errors + "\n" +
                  "Please correct them.");
        return false;
    }
    if (familyNumber() == 3 && !assemblyOnly) {
        const std::string overlaps = findRangeOverlaps(tested);
        if (!overlaps.empty()) {
            showError("The following memory spaces range values are invalid:\n\n" + overlaps +
                      "\nPlease correct them.");
            return false;
        }
    }
    return true;
}

bool WizardPageTargetOptions::store(Project*, Configuration* target) {
    if (!target) return false;
    for (int i = 0; i < spaceCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (target->setOption(kLinker, spaceNames[slot], rangeTexts[slot]))
            noteChangedOption(kLinker, spaceNames[slot]);
        if (hasInUseOption[slot]) {
            target->setOptionBool(kLinker, spaceNames[slot] + "inuse", spaceInUse[slot] != 0);
            noteChangedOption(kLinker, spaceNames[slot] + "inuse");
        }
    }
    if (target->setOption(kLinker, "linkconfig", linkConfigName)) noteChangedOption(kLinker, "linkconfig");
    return true;
}

// ---------------------------------------------------------------------------
// Name pages

WizardTargetDlg::WizardTargetDlg(void*) : WizardPageBase(IDD_WIZARD_TARGET_NAME) {}

void WizardTargetDlg::onInitDialog() {
    errorShown = nameExists;
    placeInProjectDirCheck = true;
}

void WizardTargetDlg::onDestroyWindow() {
    name = nameText;
    placeInProjectDir = placeInProjectDirCheck;
}

WizardToolDlg::WizardToolDlg(void*) : WizardPageBase(IDD_WIZARD_TOOL_NAME) {}

void WizardToolDlg::onInitDialog() {
    errorShown = nameExists;
    // The kinds a user creates by hand; the simulator until one is chosen.
    kinds.clear();
    kindNumbers.clear();
    for (int k = 0; k < 16; ++k) {
        std::string text;
        if (debugToolKindName(k, text) && !text.empty()) {
            kinds.add(text);
            kindNumbers.emplace_back(text, k);
        }
    }
    if (kind == 0) kind = 3;
    for (const auto& entry : kindNumbers)
        if (entry.second == kind) kinds.selected = kinds.findExact(entry.first);
    if (kinds.selected < 0 && !kinds.items.empty()) onKindChanged();
}

void WizardToolDlg::onKindChanged() {
    if (kinds.selected < 0 && !kinds.items.empty()) kinds.selected = 0;
    for (const auto& entry : kindNumbers)
        if (entry.first == kinds.selectedText()) kind = entry.second;
}

void WizardToolDlg::onDestroyWindow() {
    name = nameText;
    onKindChanged();
}

// ---------------------------------------------------------------------------
// The new-project run

namespace {
WizardPageMaker& targetDebuggerPageMaker() {
    static WizardPageMaker maker;
    return maker;
}
}  // namespace

void setTargetDebuggerPageMaker(WizardPageMaker maker) { targetDebuggerPageMaker() = std::move(maker); }

bool NewProjectWizard::run(Project* project) {
    if (!project) return true;
    const bool assemblyOnly = project->isAssemblyOnly();
    const bool library = XuString::equalsNoCase(project->getType(), Project::TYPE_STATIC_LIBRARY);
    if (assemblyOnly && library) return true;
    WizardPageBuildOptions buildOptions;
    WizardPageTargetOptions targetOptions;
    WizardDlg frame(project, project->getActiveConfigurationName());
    frame.title = "New Project Wizard";
    int step = 0;
    auto title = [&](const char* text) { return "Step " + std::to_string(++step) + " - " + text; };
    if (!assemblyOnly) frame.addPage(&buildOptions, title("Build options"), IDD_WIZARD_BUILD_OPTIONS);
    std::unique_ptr<WizardPageBase> targetDebugger =
        !library && targetDebuggerPageMaker() ? targetDebuggerPageMaker()() : nullptr;
    if (targetDebugger)
        frame.addPage(targetDebugger.get(), title("Target and Debug Tool Selection"), targetDebugger->templateId);
    if (!library) frame.addPage(&targetOptions, title("Target Memory Configuration"), IDD_WIZARD_TARGET_OPTIONS);
    if (runWizard(frame) != WIZARD_RESULT_FINISH) return false;
    OptionPairs pairs(frame.changedOptions.begin(), frame.changedOptions.end());
    project->copyOptionsToConfigurations(frame.configurationName, pairs);
    return true;
}

bool NewProjectWizard::runNewProjectWizard(MainFrame&, void* project) {
    return run(dynamic_cast<Project*>(static_cast<XIProject*>(project)));
}
