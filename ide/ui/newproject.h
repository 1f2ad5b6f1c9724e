// NewProjectDlg: the "New Project" dialog of the main frame's New Project
// command. It asks for the project file's path and name, the project type,
// the CPU family and CPU and the build type, checks the path and name and
// ends with Cancel (2), "&Finish" (1: the frame creates the project) or
// "&Continue" (12325: the frame creates it and runs the new-project wizard).
// It creates nothing itself; the frame reads the result texts afterwards.
//
// The presenter keeps what the controls show (the four sorted lists, the
// name field, the state of "&Continue"); the window shows that state after
// every handler (refresh) and puts the user's choices back into it before
// calling one. validate works on projectPath alone, without a window.
#pragma once
#include <functional>
#include <string>
#include <vector>

enum : int {
    IDD_NEW_PROJECT = 171,
    IDC_NEWPROJ_CONTINUE = 3,
    IDC_NEWPROJ_TYPE = 4124,
    IDC_NEWPROJ_BUILD_TYPE = 4111,
    IDC_NEWPROJ_FAMILY = 1386,
    IDC_NEWPROJ_CPU = 1387,
    IDC_NEWPROJ_NAME = 1037,
    IDC_NEWPROJ_BROWSE = 1268,
    NEWPROJ_RESULT_CONTINUE = 12325,
};

extern const char* const kNewProjectNoName;       // "Please enter a name for your new project."
extern const char* const kNewProjectInvalidPath;  // "Invalid project path and/or name entered - ..."

// A drop-down list with the sorted style: items in alphabetical order
// (letter case ignored) whatever the order they were added in.
struct SortedChoice {
    std::vector<std::string> items;
    int selected = -1;
    void clear() {
        items.clear();
        selected = -1;
    }
    int add(const std::string& item);
    // Case ignored; -1 when nothing matches.
    int findExact(const std::string& text) const;
    int findPrefix(const std::string& text) const;
    std::string selectedText() const;
};

class NewProjectDlg {
public:
    explicit NewProjectDlg(void* parent = nullptr);

    // Fills the lists and the name field; the window then shows them.
    void onInitDialog();
    void onFamilyChanged();
    void onBuildTypeChanged();
    // The browse dialog for the project file; true when a path was taken.
    bool onBrowse();
    // The result the dialog ends with, or 0 when it stays open.
    int onContinue();
    int OnOK();

    void collectInput();
    bool validate();

    // What the controls show.
    SortedChoice projectTypes, buildTypes, families, cpus;
    std::string nameText;
    bool continueEnabled = true;

    // The results, valid after "&Finish" or "&Continue".
    std::string projectPath, projectType, displayTarget, cpuName, buildType;

    // Set by the window: shows the state above again.
    std::function<void()> refresh;
    void* parent;
};
