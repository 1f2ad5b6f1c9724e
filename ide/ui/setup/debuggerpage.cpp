// The Debugger page: the target list with its single tick, the debug tools
// of the CPU's comm types, and the target and tool commands.
#include "debuggerpage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "configuration.h"
#include "newprojectwizard.h"
#include "project.h"
#include "setupchecks.h"
#include "targetcopydlg.h"
#include "uitoolkit.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xinstall.h"
#include "xpromptrouter.h"
#include "model_values.h"
#include "xttarget.h"
#include "xttargetregistry.h"
#include "xupath.h"
#include "xustring.h"

const char* const kVelmoraDefaultLocation = "Velmora Default";
const char* const kProjectLocation = "Project";
const char* const kMissingDataSelection = "Missing data selection: ";
const char* const kTargetNotSelected = "Target not selected\n\r";
const char* const kDebugToolNotSelected = "Debug Tool not selected";
const char* const kDefaultTargetReadOnly = "Velmora Default Target file is read-only and cannot be deleted!!!";

namespace {

const char* const kDebugger = "Debugger";
const int kCommTypesAvailable = 61;

// A folder text without its trailing separators, for comparing folders.
std::string folderKey(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void error(const std::string& text) { settingsMessage(text, XPROMPT_ERROR); }

// The updateButtons guard: a call made while one runs returns at once.
bool g_updatingButtons = false;

}  // namespace

DebuggerPage::DebuggerPage() : ToolSettingsPage(PAGE_DEBUGGER, "Debugger") {
    tools.sorted = true;
    for (int id : {IDC_DBG_TOOL_ADD, IDC_DBG_TOOL_COPY, IDC_DBG_TOOL_DELETE}) {
        showControl(id, false);
        enableControl(id, false);
    }
}

void DebuggerPage::postSelectTarget(std::string name) {
    auto call = [this, name = std::move(name)] { onSelectTarget(name); };
    if (post) post(call);
    else call();
}

void DebuggerPage::onInitDialog() {
    rows.clear();
    selectedRow = -1;
    if (Project* project = settingsActiveProject()) {
        CoreRef core;
        core->getTargetRegistry()->addSearchPath(project->getDirectory(true), "", true, false);
    }
}

bool DebuggerPage::initPage() {
    ready = false;
    if (ToolSettings* settings = getToolSettings())
        if (Configuration* configuration = settings->getCurrentToolList()) loadOptions(configuration);
    fillTargetList();
    fillDebugToolCombo();
    updateButtons();
    ready = true;
    show();
    return true;
}

bool DebuggerPage::loadOptions(Configuration* configuration) {
    if (!configuration) return true;
    projectTargetName = configuration->optionText(kDebugger, "target");
    debugToolName = configuration->optionText(kDebugger, "debugtool");
    m_hasPageErase = configuration->hasOption(kDebugger, "usepageerase");
    usePageErase = m_hasPageErase && configuration->optionBool(kDebugger, "usepageerase");
    showControl(IDC_DBG_PAGE_ERASE, m_hasPageErase);
    enableControl(IDC_DBG_PAGE_ERASE, m_hasPageErase);
    return true;
}

bool DebuggerPage::storeOptions(Configuration* configuration) {
    gather();
    projectTargetName.clear();
    for (const Row& row : rows)
        if (row.checked) {
            projectTargetName = row.name;
            break;
        }
    debugToolName = tools.text();
    if (!configuration) return true;
    if (configuration->hasOption(kDebugger, "target")) configuration->setOption(kDebugger, "target", projectTargetName);
    if (configuration->hasOption(kDebugger, "debugtool"))
        configuration->setOption(kDebugger, "debugtool", debugToolName);
    if (configuration->hasOption(kDebugger, "usepageerase"))
        configuration->setOptionBool(kDebugger, "usepageerase", usePageErase);
    return true;
}

bool DebuggerPage::validate() {
    gather();
    if (!projectTargetName.empty() && !debugToolName.empty()) return true;
    std::string text = kMissingDataSelection;
    if (projectTargetName.empty()) text += kTargetNotSelected;
    if (debugToolName.empty()) text += kDebugToolNotSelected;
    settingsMessage(text, XPROMPT_WARNING);
    return false;
}

void DebuggerPage::onCpuChanged(const std::string&, const std::string&) {
    if (!ready) return;
    fillTargetList();
    updateButtons();
    show();
}

void DebuggerPage::onCpuFamilyChanged() {
    if (!ready) return;
    fillTargetList();
    fillDebugToolCombo();
    updateButtons();
    show();
}

bool DebuggerPage::getSettingsCpu(std::string& family, std::string& cpu) {
    ToolSettings* settings = getToolSettings();
    if (!cpuOverride.empty()) {
        cpu = cpuOverride;
    } else if (!settings) {
        error("Unable to initialize the appropriate Target Wizard dialog.");
        return false;
    } else {
        cpu = settings->cpuName;
    }
    CoreRef core;
    return core->getCpuRegistry()->getCpuFamilyOf(cpu, family);
}

std::string DebuggerPage::getSelectedTargetName() const {
    return highlightedTargetName.empty() ? projectTargetName : highlightedTargetName;
}

int DebuggerPage::findTargetRow(const std::string& name) const {
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (XuString::equalsNoCase(rows[i].name, name)) return static_cast<int>(i);
    return -1;
}

void DebuggerPage::setRowCheck(int row, bool on) {
    if (row >= 0 && row < static_cast<int>(rows.size())) rows[row].checked = on;
}

bool DebuggerPage::isRowChecked(int row) const {
    return row >= 0 && row < static_cast<int>(rows.size()) && rows[row].checked;
}

void DebuggerPage::fillTargetList() {
    std::string family, cpu;
    if (!getSettingsCpu(family, cpu)) return;
    WaitCursor wait;
    filling = true;
    rows.clear();
    selectedRow = -1;
    CoreRef core;
    XtTargetRegistry* targets = core->getTargetRegistry();
    std::map<std::string, std::string> found;
    targets->getTargetNameMap(cpu, family, found);
    if (found.empty() && core->getCpuRegistry()->getFamilyNumber() == 0) targets->getTargetNameMap("", family, found);
    const std::string installed = folderKey(installFolder(XFOLDER_TARGETS));
    int remembered = -1;
    for (const auto& [name, folder] : found) {
        if (name.empty()) continue;
        Row row;
        row.name = name;
        row.location = folderKey(folder) == installed ? kVelmoraDefaultLocation : kProjectLocation;
        rows.push_back(row);
        if (XuString::equalsNoCase(name, projectTargetName)) remembered = static_cast<int>(rows.size()) - 1;
    }
    if (remembered >= 0) {
        setRowCheck(remembered, true);
        projectTargetName = rows[remembered].name;
    } else {
        projectTargetName.clear();
        if (rows.size() == 1) {
            selectedRow = 0;
            setRowCheck(0, true);
            projectTargetName = rows[0].name;
        }
    }
    filling = false;
}

void DebuggerPage::fillDebugToolCombo() {
    std::string family, cpu;
    if (!getSettingsCpu(family, cpu)) return;
    WaitCursor wait;
    tools.clear();
    CoreRef core;
    XCpu* found = core->getCpuRegistry()->getCpu(cpu);
    if (!found) return;
    std::vector<std::string> commTypes;
    found->getListValue(kCommTypesAvailable, commTypes);
    if (commTypes.empty()) {
        debugToolName.clear();
    } else {
        std::string first;
        bool offered = false;
        for (const std::string& type : commTypes) {
            int kind = -1;
            if (!debugToolKindFromName(type, kind)) continue;
            std::vector<std::string> names;
            core->getDebugToolRegistry()->getToolNamesOfKind(kind, names);
            for (const std::string& name : names) {
                if (first.empty()) first = name;
                if (tools.findExact(name) < 0) tools.add(name);
                if (XuString::equalsNoCase(name, debugToolName)) offered = true;
            }
        }
        if (!offered) debugToolName = first;
    }
    const int at = tools.findExact(debugToolName);
    tools.selected = at;
    if (at >= 0) debugToolName = tools.entries[at];
    if (ToolSettings* settings = getToolSettings()) settings->setDebugToolName(debugToolName);
}

void DebuggerPage::updateButtons() {
    if (g_updatingButtons) return;
    g_updatingButtons = true;
    bool toolSetup = false;
    {
        CoreRef core;
        XDebugToolRegistry* registry = core->getDebugToolRegistry();
        if (!debugToolName.empty() && registry->hasTool(debugToolName))
            if (XDebugTool* tool = registry->getTool(debugToolName)) toolSetup = !tool->isSimulator(false);
    }
    showControl(IDC_DBG_TOOL_SETUP, toolSetup);
    const int highlighted = findTargetRow(highlightedTargetName);
    if (highlighted >= 0) selectedRow = highlighted;
    const bool anyTarget = !projectTargetName.empty() || !highlightedTargetName.empty();
    enableControl(IDC_DBG_TARGET_DELETE, anyTarget);
    enableControl(IDC_DBG_TARGET_SETUP, anyTarget);
    g_updatingButtons = false;
    if (buttonsUpdated) buttonsUpdated();
}

void DebuggerPage::onTargetListNotify(int row, int checkState, bool selected) {
    if (!ready || filling || row < 0 || row >= static_cast<int>(rows.size())) return;
    const std::string name = rows[row].name;
    if (checkState == 2) {
        const std::string old = projectTargetName;
        rows[row].checked = true;
        projectTargetName = name;
        if (!old.empty() && !XuString::equalsNoCase(old, name)) setRowCheck(findTargetRow(old), false);
    } else if (checkState == 1) {
        rows[row].checked = false;
        if (XuString::equalsNoCase(name, projectTargetName)) projectTargetName.clear();
    }
    if (selected) {
        highlightedTargetName = name;
        selectedRow = row;
    } else if (checkState == 0 && name == highlightedTargetName) {
        highlightedTargetName.clear();
    }
    updateButtons();
}

void DebuggerPage::onDebugToolSelected() {
    if (!ready) return;
    gather();
    debugToolName = tools.text();
    updateButtons();
    if (ToolSettings* settings = getToolSettings()) settings->setDebugToolName(debugToolName);
    show();
}

void DebuggerPage::onSetupDebugTool() {
    gather();
    if (!debugToolName.empty()) {
        XDebugTool* tool = nullptr;
        {
            CoreRef core;
            XDebugToolRegistry* registry = core->getDebugToolRegistry();
            if (registry->hasTool(debugToolName)) tool = registry->getTool(debugToolName);
        }
        if (!tool) error("Could not locate the debug tool in the registry");
        else setupDebugToolComm(this, tool);
    }
    updateButtons();
    show();
}

void DebuggerPage::onTargetSetup() {
    gather();
    Project* project = settingsActiveProject();
    if (!project) return;
    const std::string cpu = !cpuOverride.empty() ? cpuOverride
                            : getToolSettings()  ? getToolSettings()->cpuName
                                                 : std::string();
    XtTarget* target = nullptr;
    {
        CoreRef core;
        XtTargetRegistry* targets = core->getTargetRegistry();
        const std::string name = getSelectedTargetName();
        if (!name.empty() && targets->hasTarget(name)) target = targets->getTarget(name);
    }
    if (!target) {
        error("Invalid Target Selected. Check to see if the Targets Directory exists");
        return;
    }
    setupTargetOfFamily(this, project, target, cpu);
    updateButtons();
    show();
}

void DebuggerPage::onAddTarget() {
    std::string family, cpu;
    if (!getSettingsCpu(family, cpu)) return;
    gather();
    Project* project = settingsActiveProject();
    WizardTargetDlg naming(owner);
    naming.setName("targetCreate.html");
    for (;;) {
        WizardDlg wizard(project, "", owner);
        wizard.title = "Create New Target Wizard";
        wizard.addPage(&naming, "Create Target", IDD_WIZARD_TARGET_NAME);
        if (runWizard(wizard) != WIZARD_RESULT_FINISH) break;
        const std::string name = naming.getName();
        show();
        // The name becomes a file name in the target folder: one that would
        // leave it is refused like an empty one.
        if (!isValidTargetName(name)) {
            error(kNotValidTargetName);
            break;
        }
        CoreRef core;
        XtTargetRegistry* targets = core->getTargetRegistry();
        if (targets->hasTarget(name)) {
            naming.markNameValid(true);
            continue;
        }
        const std::string folder =
            naming.placeInProjectDir && project ? project->getDirectory(true) : installFolder(XFOLDER_TARGETS);
        XtTarget* made = targets->createTargetIn(name, cpu, folder, false);
        if (made && made->isValid()) fillTargetList();
        else error("Unable to Create Target");
        break;
    }
    updateButtons();
    show();
}

void DebuggerPage::onCopyTarget() {
    gather();
    CoreRef core;
    XtTargetRegistry* targets = core->getTargetRegistry();
    const std::string name = getSelectedTargetName();
    XtTarget* source = !name.empty() && targets->hasTarget(name) ? targets->getTarget(name) : nullptr;
    TargetCopyDialog dlg(settingsActiveProject(), source, targets);
    if (const auto& host = setupDialogHost().targetCopy) host(dlg, owner);
    fillTargetList();
    updateButtons();
    show();
}

void DebuggerPage::onDeleteTarget() {
    gather();
    const std::string name = getSelectedTargetName();
    if (name.empty()) return;
    const int row = selectedRow >= 0 ? selectedRow : findTargetRow(name);
    if (row >= 0 && row < static_cast<int>(rows.size()) && rows[row].location == kVelmoraDefaultLocation) {
        if (const auto& box = setupDialogHost().exclamation) box(kDefaultTargetReadOnly, owner);
        else settingsMessage(kDefaultTargetReadOnly, XPROMPT_WARNING);
        return;
    }
    char question[512];
    std::snprintf(question, sizeof question, "Delete %s Target?", name.c_str());
    bool yes = false;
    if (confirm) {
        yes = confirm(question);
    } else {
        // No preset: a question nobody answers deletes nothing.
        int answer = XPROMPT_ANSWER_NO;
        CoreRef core;
        core->getPromptRouter()->askQuestion(question, XPROMPT_YES_NO, &answer, false);
        yes = answer == XPROMPT_ANSWER_YES;
    }
    if (yes) {
        {
            CoreRef core;
            core->getTargetRegistry()->deleteTarget(name, true);
        }
        if (XuString::equalsNoCase(name, projectTargetName)) projectTargetName.clear();
        highlightedTargetName.clear();
        fillTargetList();
        updateButtons();
    }
    show();
}

void DebuggerPage::onSelectTarget(const std::string& name) {
    projectTargetName = name;
    fillTargetList();
    updateButtons();
    show();
}

void registerDebuggerPage() {
    ToolSettings::registerPageMaker(PAGE_DEBUGGER, [] { return std::make_unique<DebuggerPage>(); });
}
