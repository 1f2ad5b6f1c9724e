// The Debugger page of Project Settings: the configuration's target (a list
// with one ticked row), its debug tool (the tools of the CPU's comm types)
// and page erase, with Add, Copy, Delete and Setup of targets and the set-up
// of the chosen tool's connection.
//
// The presenter holds the controls' state as fields; the page's view copies
// them into its controls (show) and back (gather).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "targetsetup.h"
#include "toolsettings.h"

enum : int {
    IDC_DBG_TARGETS = 1245,
    IDC_DBG_TARGET_SETUP = 1477,
    IDC_DBG_TARGET_ADD = 1246,
    IDC_DBG_TARGET_COPY = 1499,
    IDC_DBG_TARGET_DELETE = 1247,
    IDC_DBG_PAGE_ERASE = 1623,
    IDC_DBG_TOOLS = 1032,
    IDC_DBG_TOOL_SETUP = 1518,
    IDC_DBG_TOOL_ADD = 1517,
    IDC_DBG_TOOL_COPY = 1516,
    IDC_DBG_TOOL_DELETE = 1515,
};

extern const char* const kVelmoraDefaultLocation;  // "Velmora Default"
extern const char* const kProjectLocation;         // "Project"
extern const char* const kMissingDataSelection;    // "Missing data selection: "
extern const char* const kTargetNotSelected;       // "Target not selected\n\r"
extern const char* const kDebugToolNotSelected;    // "Debug Tool not selected"
extern const char* const kDefaultTargetReadOnly;

class DebuggerPage : public ToolSettingsPage, public ISetupWindow {
public:
    struct Row {
        std::string name, location;
        bool checked = false;
    };

    DebuggerPage();

    bool initPage() override;
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override;
    void onCpuChanged(const std::string& oldCpu, const std::string& newCpu) override;
    void onCpuFamilyChanged() override;

    // The page's window was made: the project folder joins the target
    // search folders.
    void onInitDialog();
    void onTargetSetup();
    void onAddTarget();
    void onDeleteTarget();
    void onCopyTarget();
    void onSetupDebugTool();
    void onDebugToolSelected();
    // A row's check box or selection changed: checkState 2 ticked, 1
    // unticked, 0 no check change.
    void onTargetListNotify(int row, int checkState, bool selected);
    void onSelectTarget(const std::string& name);

    void fillTargetList();
    void fillDebugToolCombo();
    void updateButtons();
    std::string getSelectedTargetName() const;
    bool getSettingsCpu(std::string& family, std::string& cpu);
    int findTargetRow(const std::string& name) const;
    void setRowCheck(int row, bool on);
    bool isRowChecked(int row) const;

    // The fields into the view, when one is attached.
    void refreshView() { show(); }

    // ISetupWindow
    void* ownerWindow() const override { return owner; }
    void postSelectTarget(std::string name) override;

    // Controls.
    std::vector<Row> rows;
    int selectedRow = -1;
    ChoiceList tools;
    bool usePageErase = false;

    // State.
    std::string projectTargetName, highlightedTargetName, debugToolName;
    bool ready = false;
    bool filling = false;

    // Runs a call once the running handler has returned (the window posts
    // it); none set: at once.
    std::function<void(std::function<void()>)> post;
    // Answers "Delete %s Target?"; none set: the prompt router, No preset.
    std::function<bool(const std::string& question)> confirm;
    // The CPU of a page that is not in the settings dialog (the new-project
    // wizard's page), and what it hears after every update of the buttons.
    std::string cpuOverride;
    std::function<void()> buttonsUpdated;

private:
    bool m_hasPageErase = false;
};

void registerDebuggerPage();
