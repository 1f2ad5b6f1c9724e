// The Options sheet and its General, Debugger and File Types pages.
#include "ideoptions.h"

#include <algorithm>

#include "cmdrunner.h"
#include "debugdata.h"
#include "fileregistry.h"
#include "listboxeditor.h"
#include "mainframe.h"
#include "optionspageeditor.h"
#include "uiseams.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xpromptrouter.h"
#include "xustring.h"

const char* const kDuplicateFileGroup = "Unable to add file group.  A group with the same name already exists.";

namespace {

DebugRadixShower& radixShower() {
    static DebugRadixShower shower;
    return shower;
}

AppOptions* options() {
    Core* core = Core::acquire();
    AppOptions* result = core->getAppOptions();
    Core::release();
    return result;
}

int familyNumber() {
    CoreRef core;
    XCpuRegistry* registry = core->getCpuRegistry();
    return registry ? registry->getFamilyNumber() : -1;
}

bool hasOptionBitBox() {
    const int family = familyNumber();
    return family == 0 || family == 3;
}

// The number a field holds as typed (its leading digits, with a sign).
bool fieldNumber(const std::string& text, int& value) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) return false;
    try {
        value = std::stoi(text.substr(i));
    } catch (...) {
        value = 0;
    }
    return true;
}

}  // namespace

void setDebugRadixShower(DebugRadixShower shower) { radixShower() = std::move(shower); }

void OptionsPage::showHelp() {
    helpBrowser()->showContext(static_cast<unsigned>(templateId + OPTIONS_HELP_CONTEXT_BASE));
}

// ---------------------------------------------------------------------------
// General

const std::vector<OptionFlagBox>& OptionsPageGeneral::boxes() {
    static const std::vector<OptionFlagBox> table = {
        {1251, "Automatically reload externally modified files", "AutoReload", &AppOptions::autoReload},
        {1250, "Save files before build", "AutoSave", &AppOptions::autoSave},
        {1252, "Load last project on startup", "LoadLastProject", &AppOptions::loadLastProject},
        {1253, "Show the full path in the document window's title bar", "ShowFullPathInTitle",
         &AppOptions::showFullPathInTitle},
        {1254, "Save/restore project workspace", "APP_SaveWorkspace", &AppOptions::saveWorkspace},
        {1255, "Always rebuild after configuration activated", "APP_ForceRebuildNewConfig",
         &AppOptions::forceRebuildNewConfig},
    };
    return table;
}

void OptionsPageGeneral::OnInitDialog() {
    AppOptions* o = options();
    for (const OptionFlagBox& box : boxes()) checks[box.id] = o->*box.flag;
    if (MainFrame* frame = mainFrame()) historyText = std::to_string(frame->getCmdRunner()->getHistoryLimit());
    initialised = true;
}

void OptionsPageGeneral::onHistorySpin(int delta) {
    int value = 0;
    fieldNumber(historyText, value);
    value = std::clamp(value - delta, 4, 50);
    historyText = std::to_string(value);
}

void OptionsPageGeneral::onClearHistory() {
    // At once: Cancel does not bring the history back.
    if (MainFrame* frame = mainFrame()) frame->getCmdRunner()->clearHistory();
}

void OptionsPageGeneral::OnOK() {
    values = checks;
    int value = 0;
    historyCount = fieldNumber(historyText, value) ? value : 15;
}

void OptionsPageGeneral::apply() {
    if (!initialised) return;
    AppOptions* o = options();
    for (const OptionFlagBox& box : boxes()) o->*box.flag = values[box.id];
    if (MainFrame* frame = mainFrame()) {
        frame->getCmdRunner()->setHistoryLimit(historyCount);
        // Every view takes the title option at once.
        frame->updateAllViews(102, nullptr, false);
    }
}

// ---------------------------------------------------------------------------
// Debugger

const std::vector<OptionFlagBox>& OptionsPageDebugger::boxes() {
    static const std::vector<OptionFlagBox> table = {
        {1255, "Save project before start of debug session", "APP_SaveProjectOnDebug", &AppOptions::saveProjectOnDebug},
        {1256, "Load debug information (current project)", "APP_LoadDebugInfoOnConnect",
         &AppOptions::loadDebugInfoOnConnect},
        {1257, "Activate breakpoints", "APP_ActivateBpsOnConnect", &AppOptions::activateBpsOnConnect},
        {1259, "Reset to symbol 'main' (where applicable)", "APP_ResetToMain", &AppOptions::resetToMain},
        {1275, "Show &DataTips pop-up information", "APP_ShowDataTip", &AppOptions::showDataTip},
        {1276, "&Hexadecimal Display", "APP_HexadecimalDisplay", &AppOptions::hexadecimalDisplay},
        {1523, "Verify File Downloads -- Read after Write", "APP_VerifyFileDownload", &AppOptions::verifyFileDownload},
        {1524, "Verify File Downloads -- Upon Completion", "APP_VerifyFilePostDownload",
         &AppOptions::verifyFilePostDownload},
    };
    return table;
}

const OptionFlagBox& OptionsPageDebugger::optionBitBox() {
    static const OptionFlagBox box{IDC_DEBUGGER_OPTIONBIT_WARN, "Disable warning on Flash Optionbits programming",
                                   "APP_DisableOptionbitWarn", &AppOptions::disableOptionbitWarn};
    return box;
}

void OptionsPageDebugger::OnInitDialog() {
    AppOptions* o = options();
    for (const OptionFlagBox& box : boxes()) checks[box.id] = o->*box.flag;
    optionBitBoxShown = hasOptionBitBox();
    if (optionBitBoxShown) checks[optionBitBox().id] = o->*optionBitBox().flag;
    initialised = true;
}

void OptionsPageDebugger::OnOK() { values = checks; }

void OptionsPageDebugger::apply() {
    if (!initialised || !mainFrame()) return;
    AppOptions* o = options();
    for (const OptionFlagBox& box : boxes()) o->*box.flag = values[box.id];
    if (hasOptionBitBox()) {
        o->*optionBitBox().flag = values[optionBitBox().id];
        optionBitWarning = !o->disableOptionbitWarn;
    }
    // The flag is set once above; the windows are asked to show that base
    // rather than to toggle it, so a missing window cannot invert it.
    if (debuggerState()->isSessionActive() && radixShower())
        for (const char* title : {"Watch", "Locals"}) radixShower()(title, o->hexadecimalDisplay);
}

// ---------------------------------------------------------------------------
// File Types

OptionsPageFileTypes::OptionsPageFileTypes() : OptionsPage(IDD_OPTIONS_FILE_TYPES), folders{"Web Files"} {
    groups.resize(folders.size());
}

void OptionsPageFileTypes::OnInitDialog() {
    AppOptions* o = options();
    const bool fromRegistry = !o->hasIniFile();
    const std::string defaults = o->getDefaultsFile();
    folderList.clear();
    for (const std::string& folder : folders) folderList.add(folder);
    bool webConfigured = false;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const std::string section = sectionOf(folders[f]);
        int count = o->getInt(section, "GroupCount", 0, fromRegistry, std::string());
        if (count < 1) count = o->getInt(section, "GroupCount", 0, false, defaults);
        bool taken = false;
        for (int k = 0; k < count; ++k) {
            const std::string key = "Group_" + std::to_string(k);
            std::string entry = o->getString(section, key, std::string(), fromRegistry, std::string());
            if (entry.empty()) entry = o->getString(section, key, std::string(), false, defaults);
            const std::size_t bar = entry.find('|');
            if (bar == std::string::npos) continue;
            groups[f].emplace(entry.substr(0, bar), entry.substr(bar + 1));
            taken = true;
        }
        if (folders[f] == "Web Files" && taken) webConfigured = true;
    }
    if (!webConfigured && isDraxiFamily()) {
        const auto web = std::find(folders.begin(), folders.end(), "Web Files");
        std::string list;
        for (const std::string& extension : getFileTypeGroup(8)) list += (list.empty() ? "*" : ";*") + extension;
        if (!list.empty() && web != folders.end())
            groups[static_cast<std::size_t>(web - folders.begin())].emplace("Web Files", list);
    }
    selectFolder(0);
    groupList.selected = groupList.items.empty() ? -1 : 0;
    showGroup(0);
    initialised = true;
}

void OptionsPageFileTypes::selectFolder(int index) {
    if (index < 0 || index >= static_cast<int>(folders.size())) return;
    folderList.selected = folderList.findExact(folders[static_cast<std::size_t>(index)]);
    currentFolder = index;
    groupList.clear();
    for (const auto& group : groups[static_cast<std::size_t>(index)]) groupList.add(group.first);
}

void OptionsPageFileTypes::commitGroup() {
    std::string text = extensionsText;
    std::replace(text.begin(), text.end(), ',', ';');
    auto& map = groups[static_cast<std::size_t>(currentFolder)];
    auto found = map.find(currentGroup);
    if (found != map.end()) found->second = text;
}

void OptionsPageFileTypes::showGroup(int listIndex) {
    commitGroup();
    if (listIndex < 0 || listIndex >= static_cast<int>(groupList.items.size())) return;
    currentGroup = groupList.items[static_cast<std::size_t>(listIndex)];
    const auto& map = groups[static_cast<std::size_t>(currentFolder)];
    auto found = map.find(currentGroup);
    if (found != map.end()) extensionsText = found->second;
}

void OptionsPageFileTypes::onGroupChanged() {
    if (groupList.selected >= 0) showGroup(groupList.selected);
}

void OptionsPageFileTypes::onFolderChanged() {
    commitGroup();
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (folders[i] == folderList.selectedText()) selectFolder(static_cast<int>(i));
}

bool OptionsPageFileTypes::onAddGroup() {
    AddFileGroupDlg dialog;
    if (dialog.doModal() != 1) return false;
    return addGroup(dialog.groupName);
}

bool OptionsPageFileTypes::addGroup(const std::string& name) {
    // A group without a name could not be told apart in the list.
    if (name.empty()) return false;
    if (groupList.findExact(name) >= 0) {
        CoreRef core;
        if (XPromptRouter* router = core->getPromptRouter()) router->showMessage(kDuplicateFileGroup, 2);
        return false;
    }
    groupList.add(name);
    groups[static_cast<std::size_t>(currentFolder)].emplace(name, std::string());
    return true;
}

void OptionsPageFileTypes::onDeleteGroup() {
    if (groupList.selected < 0) return;
    const std::string name = groupList.selectedText();
    groupList.items.erase(groupList.items.begin() + groupList.selected);
    groupList.selected = -1;
    groups[static_cast<std::size_t>(currentFolder)].erase(name);
}

void OptionsPageFileTypes::OnOK() { commitGroup(); }

void OptionsPageFileTypes::apply() {
    if (!initialised) return;
    AppOptions* o = options();
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const std::string section = sectionOf(folders[f]);
        o->setInt(section, "GroupCount", static_cast<int>(groups[f].size()), false, std::string());
        int k = 0;
        for (const auto& group : groups[f])
            o->setString(section, "Group_" + std::to_string(k++), group.first + "|" + group.second, false,
                         std::string());
    }
    reloadFileTypeGroups();
}

// ---------------------------------------------------------------------------
// The sheet

int OptionsPropertySheet::lastOptionsPage = 0;

OptionsPropertySheet::OptionsPropertySheet()
    : editor(std::make_unique<OptionsPageEditor>()), hasFileTypes(isDraxiFamily()) {
    pageShown.assign(pageNames().size(), false);
    loadActivePage();
}

OptionsPropertySheet::~OptionsPropertySheet() { saveActivePage(); }

std::vector<std::string> OptionsPropertySheet::pageNames() const {
    std::vector<std::string> names{"General", "Editor", "Debugger"};
    if (hasFileTypes) names.emplace_back("File Types");
    return names;
}

void OptionsPropertySheet::loadActivePage() {
    AppOptions* o = options();
    lastOptionsPage = o->getInt("Settings", "OptionsPage", 0, !o->hasIniFile(), std::string());
}

void OptionsPropertySheet::saveActivePage() {
    options()->setInt("Settings", "OptionsPage", lastOptionsPage, false, std::string());
}

void OptionsPropertySheet::OnInitDialog() {
    if (lastOptionsPage < 0 || lastOptionsPage >= static_cast<int>(pageNames().size())) lastOptionsPage = 0;
    activatePage(lastOptionsPage);
}

void OptionsPropertySheet::activatePage(int index) {
    if (index < 0 || index >= static_cast<int>(pageShown.size())) return;
    activePage = index;
    if (pageShown[static_cast<std::size_t>(index)]) return;
    pageShown[static_cast<std::size_t>(index)] = true;
    switch (index) {
        case 0: general.OnInitDialog(); break;
        case 1:
            if (showEditorPage) showEditorPage(index);
            break;
        case 2: debugger.OnInitDialog(); break;
        case 3: fileTypes.OnInitDialog(); break;
        default: break;
    }
}

bool OptionsPropertySheet::onOK() {
    if (general.initialised) general.OnOK();
    if (editor->pageInitialised && !editor->OnOK()) return false;
    if (debugger.initialised) debugger.OnOK();
    if (fileTypes.initialised) fileTypes.OnOK();
    storeAll();
    return true;
}

void OptionsPropertySheet::storeAll() {
    general.apply();
    editor->apply();
    debugger.apply();
    if (isDraxiFamily()) fileTypes.apply();
}

void OptionsPropertySheet::onDestroy() { lastOptionsPage = activePage; }

void OptionsPropertySheet::requestHelp() {
    switch (activePage) {
        case 0: general.showHelp(); break;
        case 2: debugger.showHelp(); break;
        case 3: fileTypes.showHelp(); break;
        default: helpBrowser()->showContext(static_cast<unsigned>(OPTIONS_HELP_CONTEXT_BASE + 385)); break;
    }
}
