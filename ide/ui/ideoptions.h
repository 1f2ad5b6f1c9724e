// The IDE's options: OptionsPropertySheet, the "Options" sheet of Tools >
// Options, with its pages General, Editor (the source editor's own page),
// Debugger and, for the Vexa family only, File Types.
//
// Every page loads its controls when its window is first shown and sets its
// initialised flag; the sheet's OK moves each shown page's controls into
// its members (OnOK) and storeAll applies them. A page that was never shown
// applies nothing. The sheet remembers the page it closed on ("OptionsPage"
// of "Settings") whether it ended with OK or Cancel.
//
// The pages keep what their controls show as members; the sheet's window
// exchanges them with the real controls.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "newproject.h"

class AppOptions;
class OptionsPageEditor;

enum : int {
    IDD_OPTIONS_GENERAL = 384,
    IDD_OPTIONS_FILE_TYPES = 386,
    IDD_OPTIONS_DEBUGGER = 390,
    OPTIONS_HELP_CONTEXT_BASE = 0x20000,
    IDC_GENERAL_HISTORY = 1248,
    IDC_GENERAL_HISTORY_SPIN = 1413,
    IDC_GENERAL_CLEAR = 1246,
    IDC_DEBUGGER_OPTIONBIT_WARN = 1514,
    ID_DEBUG_HEXADECIMAL_DISPLAY = 40010,
};

extern const char* const kDuplicateFileGroup;  // "Unable to add file group.  A group with ..."

class OptionsPage {
public:
    explicit OptionsPage(int templateId) : templateId(templateId) {}
    virtual ~OptionsPage() = default;
    virtual void showHelp();
    void onHelp() { showHelp(); }
    const int templateId;
};

// One check box of a page and the flag it edits.
struct OptionFlagBox {
    int id;
    const char* caption;
    const char* key;
    bool AppOptions::*flag;
};

class OptionsPageGeneral : public OptionsPage {
public:
    OptionsPageGeneral() : OptionsPage(IDD_OPTIONS_GENERAL) {}
    static const std::vector<OptionFlagBox>& boxes();
    void OnInitDialog();
    // The spin's arrow: delta -1 up, +1 down; the field kept within 4..50.
    void onHistorySpin(int delta);
    void onClearHistory();
    void OnOK();
    void apply();

    std::map<int, bool> checks;  // the six boxes by control id
    std::string historyText;     // "Commands to keep:"
    std::map<int, bool> values;  // taken on OK
    int historyCount = 15;
    bool initialised = false;
};

class OptionsPageDebugger : public OptionsPage {
public:
    OptionsPageDebugger() : OptionsPage(IDD_OPTIONS_DEBUGGER) {}
    static const std::vector<OptionFlagBox>& boxes();
    static const OptionFlagBox& optionBitBox();
    void OnInitDialog();
    void OnOK();
    void apply();

    std::map<int, bool> checks;
    bool optionBitBoxShown = false;
    std::map<int, bool> values;
    bool initialised = false;
};

class OptionsPageFileTypes : public OptionsPage {
public:
    OptionsPageFileTypes();
    void OnInitDialog();
    void selectFolder(int index);
    void showGroup(int listIndex);
    void commitGroup();
    void onGroupChanged();
    void onFolderChanged();
    // The name the add dialog answered with; false when it was refused.
    bool onAddGroup();
    bool addGroup(const std::string& name);
    void onDeleteGroup();
    void OnOK();
    void apply();
    static std::string sectionOf(const std::string& folder) { return "FileTypes\\" + folder; }

    // The controls.
    std::string extensionsText;
    SortedChoice groupList;
    SortedChoice folderList;
    // The page's data.
    std::vector<std::string> folders;
    std::vector<std::map<std::string, std::string>> groups;
    int currentFolder = 0;
    std::string currentGroup;
    bool initialised = false;
};

class OptionsPropertySheet {
public:
    OptionsPropertySheet();
    ~OptionsPropertySheet();
    OptionsPropertySheet(const OptionsPropertySheet&) = delete;
    OptionsPropertySheet& operator=(const OptionsPropertySheet&) = delete;

    // The page captions in order ("General", "Editor", "Debugger" and
    // "File Types" for the Vexa family).
    std::vector<std::string> pageNames() const;
    void OnInitDialog();
    // A page's window was shown for the first time: it loads.
    void activatePage(int index);
    // The sheet's OK: the shown pages take their controls (false when the
    // Editor page's fields could not be read), then storeAll.
    bool onOK();
    void storeAll();
    void onDestroy();
    void requestHelp();

    OptionsPageGeneral general;
    std::unique_ptr<OptionsPageEditor> editor;
    OptionsPageDebugger debugger;
    OptionsPageFileTypes fileTypes;
    bool hasFileTypes = false;
    int activePage = 0;
    std::vector<bool> pageShown;

    static int lastOptionsPage;
    void loadActivePage();
    void saveActivePage();

    // Set by the window: the Editor page's window is shown (the editor page
    // presenter needs its view) and the pages' controls are read back.
    std::function<void(int index)> showEditorPage;
};

// The debug windows titled "Watch" and "Locals" show their values in the
// given base; the debug windows register how.
using DebugRadixShower = std::function<void(const std::string& windowTitle, bool hexadecimal)>;
void setDebugRadixShower(DebugRadixShower shower);
