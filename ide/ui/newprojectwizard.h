// The IDE's wizard: WizardDlg, a frame that shows one page at a time beside
// a help pane, and the pages of the new-project wizard (build options and
// target memory configuration) and the name pages of new targets and debug
// tools. The pages read their settings from one configuration of a project
// when the wizard opens and write them back on Finish, noting every option
// they wrote so that the caller can copy it into the other configurations.
//
// The frame and the pages are presenters: they keep what their controls
// show. A window (IWizardWindow, IWizardPageWindow) exchanges that state
// with its controls, as a dialog's data exchange does; without windows the
// state itself is what the user sees (the headless tests drive it so).
//
// NewProjectWizard is the main frame's wizard runner for a project being
// created: it builds the frame with the pages the project needs, runs it
// through the registered host (the wx window) and copies the changed
// options on Finish.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "newproject.h"
#include "uiseams.h"

class Project;
class Configuration;
class WizardDlg;

enum : int {
    IDD_WIZARD_BASE = 391,
    IDD_WIZARD_BUILD_OPTIONS = 392,
    IDD_WIZARD_TARGET_OPTIONS = 394,
    IDD_WIZARD_TARGET_NAME = 432,
    IDD_WIZARD_TOOL_NAME = 3928,
    WIZARD_RESULT_FINISH = 12325,
    WIZARD_RESULT_CANCEL = 2,
    WIZARD_HELP_CONTEXT_BASE = 0x20000,
};

// A page's window: the data exchange of its controls.
class IWizardPageWindow {
public:
    virtual ~IWizardPageWindow() = default;
    // save: the controls into the page's state (false when a field does not
    // validate); otherwise the state into the controls.
    virtual bool exchange(bool save) = 0;
};

class WizardPageBase {
public:
    explicit WizardPageBase(int templateId) : templateId(templateId) {}
    virtual ~WizardPageBase() = default;

    virtual bool load(Project* project, Configuration* configuration) = 0;
    virtual bool store(Project* project, Configuration* configuration) = 0;
    virtual std::string getHelpPage() const { return std::string(); }
    virtual bool canLeave() { return true; }
    virtual void showHelp();

    // The page window was made (its controls take the page's state) and
    // is about to go.
    virtual void onInitDialog() {}
    virtual void onDestroyWindow() {}

    // The state into the controls and back; true without a window.
    bool updateData(bool save);

    Project* getProject() const;
    Configuration* getConfiguration() const;
    void noteChangedOption(const std::string& tool, const std::string& option);
    void enableNavigation(bool enable);

    const int templateId;
    WizardDlg* frame = nullptr;           // set while the page is in a frame
    IWizardPageWindow* window = nullptr;  // set while its window exists
};

// The frame's window: the page windows, the help pane and the end.
class IWizardWindow {
public:
    virtual ~IWizardWindow() = default;
    virtual void createPageWindow(WizardPageBase& page) = 0;
    virtual void destroyPageWindow(WizardPageBase& page) = 0;
    virtual void showPageWindow(WizardPageBase& page, bool show) = 0;
    // The help pane navigates to the text.
    virtual void setHelpText(const std::string& text) = 0;
    // The buttons, the caption and the subtitle changed.
    virtual void refresh() = 0;
    virtual void endDialog(int result) = 0;
};

class WizardDlg {
public:
    WizardDlg(Project* project, const std::string& configurationName, void* parent = nullptr);
    ~WizardDlg();
    WizardDlg(const WizardDlg&) = delete;
    WizardDlg& operator=(const WizardDlg&) = delete;

    void addPage(WizardPageBase* page, const std::string& stepTitle, int templateId);
    // The window's initialisation: the help location, the pages loaded and
    // made, the first shown.
    void onInitDialog(IWizardWindow* window);
    bool showPage(int index);
    void onNext();
    void onBack();
    void onFinish();
    void onCancel();
    void updateButtons(bool enable);
    void showHelp();

    Configuration* getConfiguration() const;
    void addChangedOption(const std::string& tool, const std::string& option);
    // "file://" + the bin folder + the tools INI's "Markup" "Path", or "".
    void loadHelpLocation();
    void showHelpPage(const std::string& name);

    // The state of the frame's controls.
    std::string title = "Wizard";
    std::string subtitle = "Wizard";
    bool backEnabled = false, backVisible = true;
    bool nextEnabled = true, nextVisible = true;
    bool finishEnabled = true;
    std::string helpText;  // what the help pane was last given

    std::vector<WizardPageBase*> pages;
    std::vector<std::string> pageTitles;
    std::vector<int> pageTemplates;
    std::vector<std::string> helpPages;
    int currentPage = -1;
    std::string helpBaseUrl;
    Project* project;
    std::string configurationName;
    std::vector<std::pair<std::string, std::string>> changedOptions;
    bool initialised = false;
    int result = 0;  // 12325 after Finish, 2 after Cancel
    void* parent;

private:
    void destroyPages();
    IWizardWindow* m_window = nullptr;
};

// Runs a frame modally: the wx window registers itself; without one a
// wizard cannot open and its run answers -1 (a cancel to every caller).
using WizardHost = std::function<int(WizardDlg& frame)>;
void setWizardHost(WizardHost host);
int runWizard(WizardDlg& frame);

// ---------------------------------------------------------------------------
// "Build options": start-up module, libraries, frame kind, memory model.
enum : int {
    IDC_BUILDOPT_STATIC = 4119,
    IDC_BUILDOPT_CRUNTIME = 4115,
    IDC_BUILDOPT_FPLIB = 4116,
    IDC_BUILDOPT_STARTUP = 1599,
    IDC_BUILDOPT_DYNAMIC = 4120,
    IDC_BUILDOPT_MODEL = 4118,
    IDC_BUILDOPT_MODEL_LABEL = 4117,
    IDC_BUILDOPT_FRAME_LABEL = 1653,
};

// A control's shown and enabled state.
struct ControlShown {
    bool visible = true;
    bool enabled = true;
    void set(bool on) { visible = enabled = on; }
};

class WizardPageBuildOptions : public WizardPageBase {
public:
    WizardPageBuildOptions() : WizardPageBase(IDD_WIZARD_BUILD_OPTIONS) {}
    bool load(Project* project, Configuration* configuration) override;
    bool store(Project* project, Configuration* configuration) override;
    std::string getHelpPage() const override { return "wizard_buildoptions.html"; }
    void onInitDialog() override;
    void onStaticFrames();
    void onDynamicFrames();
    void onCRuntime();

    // The controls.
    bool startupCheck = false, cRuntimeCheck = false, fpLibraryCheck = false;
    bool staticFramesRadio = false, dynamicFramesRadio = false;
    ControlShown fpLibrary, staticFrames, dynamicFrames, frameKindLabel, memoryModel;
    SortedChoice memoryModels;  // in the CPU data's order, not sorted

    // The settings.
    bool standardStartup = false;
    bool useCRuntime = false;
    std::string fpLibraryValue;
    bool staticFramesValue = false;
    std::string memoryModelValue;
};

// ---------------------------------------------------------------------------
// "Target Memory Configuration": the link configuration and the ranges of
// the memory spaces it uses.
class WizardPageTargetOptions : public WizardPageBase {
public:
    static constexpr int kSlots = 6;
    WizardPageTargetOptions() : WizardPageBase(IDD_WIZARD_TARGET_OPTIONS) {}
    bool load(Project* project, Configuration* configuration) override;
    bool store(Project* project, Configuration* configuration) override;
    std::string getHelpPage() const override { return "wizard_targetoptions.html"; }
    bool canLeave() override;
    void onInitDialog() override;
    void onLinkConfigChanged();
    void onUseSpaceClicked(int slot);

    int loadLinkConfigs();
    void fillSpaces();

    // The slots' controls and settings.
    std::array<std::string, kSlots> rangeTexts, spaceNames, spaceLabels;
    std::array<int, kSlots> spaceInUse{};
    std::array<bool, kSlots> hasInUseOption{};
    std::array<ControlShown, kSlots> rangeEdits, labelStatics, inUseChecks;
    int spaceCount = 0;
    // The link configurations offered: (name, display name).
    std::vector<std::pair<std::string, std::string>> linkConfigs;
    std::vector<std::string> linkConfigItems;  // the combo box's entries
    int linkConfigSelected = -1;
    bool linkConfigShown = false;
    std::string linkConfigDisplayName, linkConfigName;
    bool initialised = false;
    bool assemblyOnly = false;
    std::string cpuName;
    Configuration* configuration = nullptr;
};

// The overlap entries of the memory spaces' range lists (space name to
// list, compared in name order): one "   Spaces A and B overlap" line per
// range of A that a range of a later B overlaps.
std::string findRangeOverlaps(const std::map<std::string, std::string>& spaces);

// ---------------------------------------------------------------------------
// The name pages of a new (or copied) target and debug tool.
class WizardTargetDlg : public WizardPageBase {
public:
    explicit WizardTargetDlg(void* parent = nullptr);
    bool load(Project*, Configuration*) override { return true; }
    bool store(Project*, Configuration*) override { return true; }
    std::string getHelpPage() const override { return helpPage; }
    void onInitDialog() override;
    void onDestroyWindow() override;
    void setName(const std::string& page) { helpPage = page; }
    std::string getName() const { return name; }
    void markNameValid(bool exists) { nameExists = exists; }

    std::string nameText;
    bool placeInProjectDirCheck = true;
    bool errorShown = false;
    std::string helpPage, name;
    bool nameExists = false;
    bool placeInProjectDir = true;
};

class WizardToolDlg : public WizardPageBase {
public:
    explicit WizardToolDlg(void* parent = nullptr);
    bool load(Project*, Configuration*) override { return true; }
    bool store(Project*, Configuration*) override { return true; }
    std::string getHelpPage() const override { return helpPage; }
    void onInitDialog() override;
    void onDestroyWindow() override;
    void setName(const std::string& page) { helpPage = page; }
    std::string getName() const { return name; }
    void markNameValid(bool exists) { nameExists = exists; }
    void onKindChanged();

    std::string nameText;
    bool errorShown = false;
    // The communication types offered, and the one chosen (a kind number
    // of XDebugTool for each entry).
    SortedChoice kinds;
    std::vector<std::pair<std::string, int>> kindNumbers;
    std::string helpPage, name;
    int kind = 0;
    bool nameExists = false;
};

// ---------------------------------------------------------------------------
// The new-project wizard of the main frame.
class NewProjectWizard : public IWizardRunner {
public:
    bool runNewProjectWizard(MainFrame& frame, void* project) override;
    // The steps for a project: which pages it gets.
    static bool run(Project* project);
};
// The page "Target and Debug Tool Selection" comes from the target set-up,
// which registers its maker; without one the wizard goes without it.
using WizardPageMaker = std::function<std::unique_ptr<WizardPageBase>()>;
void setTargetDebuggerPageMaker(WizardPageMaker maker);

// The makers of the New Project and Options commands and the wizard
// runner, registered once at start-up.
void registerNewProjectDialogs(std::function<int(NewProjectDlg&)> runDialog);
