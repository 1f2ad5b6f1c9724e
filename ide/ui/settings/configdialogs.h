// The build-configuration dialogs: Manage Configurations (add, remove, copy
// settings), Add Project Configuration, Copy Configuration Settings and
// Select Configuration. They change the active project at once and keep the
// main frame's configuration combo in step; Close only ends them.
//
// Each is a presenter whose list and selection are fields; the dialogs it
// opens run through the installed IConfigDialogHost (the window layer's or
// a test's).
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

extern const char* const kDuplicateConfiguration;
extern const char* const kUnableToAddConfiguration;
extern const char* const kUnableToCopySettings;
extern const char* const kCannotRemoveAll;
extern const char* const kSelectCopyTargets;
extern const char* const kCopyingConfigurations;

// A sorted list box with its selected entries.
struct NameList {
    std::vector<std::string> entries;  // sorted, letter case ignored
    std::set<int> selection;
    void add(const std::string& name);
    void clear() {
        entries.clear();
        selection.clear();
    }
    int findPrefix(const std::string& text) const;  // letter case ignored
    int findExact(const std::string& text) const;   // letter case ignored
    std::string selectedText() const {
        return selection.empty() ? std::string() : entries[std::size_t(*selection.begin())];
    }
};

class NewConfig {
public:
    void onInitDialog();
    std::string name;    // the edit, as typed
    std::string source;  // the combo's selected entry
    NameList sources;
};

class CopyConfigSettingsDlg {
public:
    void onInitDialog();
    void fillTargetList();
    void onSourceChanged();
    void onCopy();

    NameList sources, targets;
    // The pause between progress steps; tests make it instant.
    std::function<void(int milliseconds)> pause;
};

class SelectConfigurationDlg {
public:
    void onInitDialog();
    // OK and a double click: the chosen name from the list.
    void onOK();
    NameList list;
    std::string chosen;
};

class ConfigurationsDlg {
public:
    void onInitDialog();
    void onAdd();
    void onRemove();
    void onCopy();
    NameList list;
};

// Runs the modal dialogs the configuration dialogs open; IDOK or IDCANCEL.
class IConfigDialogHost {
public:
    virtual ~IConfigDialogHost() = default;
    virtual int runNewConfig(NewConfig& dialog) = 0;
    virtual int runCopySettings(CopyConfigSettingsDlg& dialog) = 0;
};
IConfigDialogHost* configDialogHost();
void setConfigDialogHost(IConfigDialogHost* host);
