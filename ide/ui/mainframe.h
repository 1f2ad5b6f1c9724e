// MainFrame: the IDE's main window, as a presenter over a window that the wx
// layer makes (IMainFrameView): its menus, tool bars and keys (the command
// tables), the output and workspace bars, the status bar, the listeners it
// registers on the model's registries, and the frame messages through which
// other code and worker threads reach it.
//
// Frame messages travel in one typed queue with owned payloads (a message's
// texts are its own), handled on the user-interface thread from the message
// loop; the listeners of the registries only post them. The frame's
// commands (build, project, window placement, title and status services)
// are member operations named as the commands are.
#pragma once
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "commandtable.h"
#include "editorframe.h"
#include "uitoolkit.h"
#include "xdebugtoolregistry.h"
#include "xprojectregistry.h"
#include "xstateregistry.h"

class AppOptions;
class IDEStatus;
class IStatusBarView;
class OutputBar;
class IOutputBarView;
class WorkspaceBar;
class IWorkspaceBarView;
class MainFramePromptRouterHandler;
class Project;
class IDocument;
class IView;
class MainFrame;
class IDockLayoutView;
class IncSearchDlg;
class WorkspaceManager;
class CmdRunner;
class IMenuBarEditor;
class ICommandComboView;
struct ContextMenuEntry;

// Process-wide flags of the shell.
extern std::atomic<bool> closingInProgress;
extern std::atomic<bool> frameDestroyed;
extern std::atomic<int> redrawOptimization;
extern std::atomic<bool> optionBitWarning;

// The main window's presenter; null before the frame has loaded and after
// it is gone.
MainFrame* mainFrame();
void setMainFrame(MainFrame* frame);

// Status line services any code may call (with post, from any thread).
void setStatusMessage(const std::string& text, bool post);
void setDebugStatePane(const std::string& text, bool post);
void setConnectionPane(const std::string& text, bool post);

// Show commands of a window.
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_SHOWMINNOACTIVE = 7,
    SW_SHOWNA = 8,
    SW_RESTORE = 9,
    SW_SHOWDEFAULT = 10,
};

// The window-placement record.
struct WindowPlacement {
    unsigned flags = 0;
    unsigned showCmd = SW_SHOWNORMAL;
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The stored form: "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d"; false unless all ten
// numbers are there.
std::string formatWindowPlacement(const WindowPlacement& placement);
bool parseWindowPlacement(const std::string& text, WindowPlacement& placement);

// A menu entry the presenter computes for the window (a dynamic submenu).
struct MenuEntry {
    int id;
    std::string text;
    bool enabled;
};

class IMainFrameView {
public:
    virtual ~IMainFrameView() = default;
    // The window's parts; each null when it cannot be made.
    virtual IStatusBarView* createStatusBar(IDEStatus& status) = 0;
    virtual IOutputBarView* createOutputBar(OutputBar& bar) = 0;
    virtual IWorkspaceBarView* createWorkspaceBar(WorkspaceBar& bar) = 0;
    virtual bool createToolBars() = 0;
    virtual bool createMenus() = 0;

    virtual void setTitle(const std::string& title) = 0;
    virtual bool getPlacement(WindowPlacement& placement) = 0;
    virtual void setPlacement(const WindowPlacement& placement) = 0;
    virtual void show(int showCommand) = 0;
    virtual void repaint() = 0;
    // The base close: the window goes and the message loop ends.
    virtual void destroy() = 0;

    virtual void showControlBar(unsigned barId, bool show) = 0;
    virtual bool isControlBarVisible(unsigned barId) = 0;

    // The configuration combo of the Build tool bar.
    virtual bool hasConfigCombo() = 0;
    virtual void clearConfigCombo() = 0;
    virtual void appendConfigCombo(const std::string& name) = 0;
    // Selects the entry equal to name ignoring case; false when none is.
    virtual bool selectConfigCombo(const std::string& name) = 0;
    virtual std::string configComboSelection() = 0;

    virtual void setWorkbookMode(bool on) = 0;
    virtual bool isWorkbookMode() = 0;

    // The docking manager's layout; null when layouts cannot be kept.
    virtual IDockLayoutView* dockLayout() { return nullptr; }
    // The Find box of the Find tool bar.
    virtual bool hasFindCombo() { return false; }
    virtual void clearFindCombo() {}
    virtual void appendFindCombo(const std::string& /*text*/) {}
    virtual int findComboCount() { return 0; }
    // The index of the entry equal to text (exactly); -1 when none is.
    virtual int findComboFindExact(const std::string& /*text*/) { return -1; }
    virtual void selectFindCombo(int /*index*/) {}
    virtual std::string findComboText() { return std::string(); }
    virtual std::string findComboSelection() { return std::string(); }
    virtual void showStatusBar(bool /*show*/) {}
    // The menu bar as the dynamic entries edit it; null when it cannot be.
    virtual IMenuBarEditor* menuBar() { return nullptr; }
    // The command box of the Command Processor tool bar; null before it exists.
    virtual ICommandComboView* commandCombo() { return nullptr; }
    virtual bool isStatusBarShown() { return true; }
    // Tracks the frame's context menu at a screen position ((-1, -1): from
    // the keyboard, placed by the presenter).
    virtual void popupContextMenu(const std::vector<ContextMenuEntry>& /*entries*/, int /*x*/, int /*y*/) {}
    // The frame's client area on the screen (the context menu's place).
    virtual bool clientScreenRect(int& /*x*/, int& /*y*/, int& /*width*/, int& /*height*/) { return false; }
    // F1: the docked window that holds the keyboard shows its own help
    // (true when one did); else where the frame's own request was made.
    virtual bool helpOnFocusedBar() { return false; }
    virtual void helpPlace(bool& printPreview, bool& otherWindowActive, bool& floatingWindow) {
        printPreview = otherWindowActive = floatingWindow = false;
    }
};

// The frame's listeners.
class MainFrameProjectRegistryListener : public XIProjectRegistryListener {
public:
    void projectActivated(const std::string& oldPath, const std::string& newPath) override;
    void projectCreated(const std::string& path) override;
    void projectReleasing(const std::string& path) override;
};

class MainFrameDebugToolRegistryListener : public XIDebugToolRegistryListener {
public:
    void currentToolChanged(const std::string& name) override;
    void currentToolCleared() override;
};

class MainFrameStateRegistryListener final : public XIStateRegistryListener {
public:
    void stateChanged(const std::string& name, bool active) override;
};

class MainFrameProjectCreationExtender final : public XIProjectCreationExtender {
public:
    void extend(XIProject* project) override;
};

class MainFrameProjectListener;

// The frame messages.
enum : int {
    FM_REBUILD_QUESTION = 1025,
    FM_TOOLBAR_COMBO_UPDATE = 1026,
    FM_RUN_COMMAND_FILE = 1027,
    FM_FILES_CHANGED_ON_DISK = 1028,
    FM_UPDATE_ALL_VIEWS = 1029,
    FM_DEBUG_STATE_TEXT = 1030,
    FM_OPEN_SOURCE_LOCATION = 1031,
    FM_STATUS_TEXT = 1032,
    FM_CONNECTION_TEXT = 1033,
    FM_CARET_POSITION = 1034,
    FM_PROJECT_OPENED = 1035,
    FM_ACTIVE_CONFIGURATION_CHANGED = 1036,
    FM_CONFIGURATION_LIST_CHANGED = 1037,
    FM_RUN_NEW_PROJECT_WIZARD = 1038,
    FM_SHOW_DISASSEMBLY = 1039,
    FM_DEBUG_TOOL_CHANGED = 1040,
    FM_RUN_COMMAND_TEXT = 1050,
    FM_UPDATE_ALL_DEPENDENCIES = 1074,
    // The frame's own: the title, asked for off the user-interface thread.
    FM_UPDATE_TITLE = 1100,
};

struct FrameMessage {
    explicit FrameMessage(int messageId = 0, int firstParameter = 0, std::string firstText = std::string(),
                          std::string secondText = std::string())
        : id(messageId), param(firstParameter), text(std::move(firstText)), text2(std::move(secondText)) {}
    int id = 0;
    int param = 0;           // the first parameter (a hint, a change action)
    std::string text;        // a text the message owns (a path, a name)
    std::string text2;       // the second text of a pair (1035: the new path)
    long value = 0;          // 1034: the line; 1039: the address
    void* object = nullptr;  // 1029: the hint object; 1038: the parked project (not owned)
};

// What New Project's dialog hands to createProject.
struct ProjectCreationData {
    std::string type;
    std::string parameter1, parameter2;
    bool option1 = true;
    bool option2 = false;
};

class MainFrame : public IEditorFrame {
public:
    MainFrame();
    ~MainFrame() override;
    MainFrame(const MainFrame&) = delete;
    MainFrame& operator=(const MainFrame&) = delete;

    // Window creation: false makes the start-up end.
    bool onCreate(IMainFrameView* view);
    // The window is going (or gone): nothing touches it any more.
    void detachView();
    IMainFrameView* view() const { return m_view; }

    IDEStatus* getStatusBar() const { return m_statusBar.get(); }
    OutputBar* getOutputBar() const { return m_outputBar.get(); }
    WorkspaceBar* getWorkspaceBar() const { return m_workspaceBar.get(); }
    MainFramePromptRouterHandler* promptHandler() const { return m_promptHandler.get(); }
    AppOptions* appOptions() const;

    // Frame messages.
    void post(FrameMessage message);
    void dispatchPending();
    void handleMessage(FrameMessage& message);

    // Commands: the handler of a command id, and whether it can act now
    // (the enabling table), is checked, or shows its tool-bar button pressed.
    bool onCommand(int command);
    bool isCommandEnabled(int command);
    bool isCommandChecked(int command);
    bool isCommandPressed(int command);
    std::string statusPromptOf(int command) const;

    // Placement, closing and power (window placement, close sequence).
    void restoreState(int showCommand);
    bool loadWindowPlacement(WindowPlacement& placement);
    void saveWindowPlacement();
    // The window asks to close; true when the frame went.
    bool onClose();
    bool saveStateForClose();
    bool saveState() { return saveStateForClose(); }
    void onPowerSuspend();

    // Projects.
    bool openProject(const std::string& path);
    void closeProject(bool askDocuments);
    bool createProject(const std::string& path, const ProjectCreationData& data);
    bool deleteProjectFiles(const std::string& path);
    bool runNewProjectWizard(XIProject* project);
    void reopenLastProject();

    // Project commands, recent projects and the configuration combo.
    void onOpenProject();
    void onSaveProject();
    void onCloseProject();
    void onSaveAll();
    bool onRecentProject(int command);
    std::vector<MenuEntry> updateRecentProjectsMenu();
    void loadRecentProjects();
    void saveRecentProjects();
    void addRecentProject(const std::string& path);
    const std::deque<std::string>& recentProjects() const { return m_recentProjects; }
    void fillConfigurationCombo();
    void addConfigurationToCombo(const std::string& name);
    void selectConfiguration(const std::string& name);
    void onConfigurationComboSelect();
    void onNewProject();

    // Build commands.
    void onBuild();
    void onRebuildAll();
    void startProjectBuild(bool rebuild);
    void runProjectBuild();
    void onCompileFile();
    void onClean();
    void onStopBuild();
    void updateAllDependencies();
    void onExportMakefile();
    void onRebuildQuestion(int changeAction);
    void saveModifiedSources() override;

    // Status line, title, documents and changed files.
    void updateAllViews(int hint, void* data, bool post) override;
    void openSourceLocation(const std::string& path, bool post) override;
    void refreshDebugWindows(unsigned long address, bool post);
    IDocument* getActiveDocument();
    IView* getActiveView();
    IDocument* findOpenDocument(const std::string& path);
    IView* findOpenView(const std::string& path);
    void updateTitle() override;
    std::string titleText();
    void onActivate(bool active);
    void requestFilesChangedCheck();
    void onFilesChangedOnDisk();
    bool collectModifiedProjectFiles(std::vector<std::string>& paths);

    // Windows, views and keys.
    int saveModifiedDocuments();
    void showDisassemblyWindow(bool focus);
    bool isDisassemblyFocused();
    void onToggleWorkbookMode();
    void showControlBar(unsigned barId, bool show);
    void addRecentFile(const std::string& path) override;
    const std::deque<std::string>& recentFiles() const { return m_recentFiles; }

    // IEditorFrame
    void setStatusMessage(const std::string& text, bool fromOtherThread) override;
    void setLineCol(int column, int line) override;
    void resetLineCol() override;
    void addFindText(const std::string& text) override;
    void addClipboardText(const std::string& text) override;
    int messageBox(const std::string& text, int style) override;
    void beginWaitCursor() override;
    void endWaitCursor() override;
    bool promptSaveFileName(std::string& path, const std::string& title) override;
    void fillFindCombo() override;
    void activateIncrementalSearch() override;

    // Find history, clipboard ring, file filters (the editing memory).
    void onFindComboEnter();
    void onFindComboSelect();
    void loadSearchLists();
    void saveSearchLists();
    void loadClipboardRing();
    void saveClipboardRing();
    const std::deque<std::string>& clipboardRing() const { return m_clipboardRing; }
    static std::string clipboardRingPath();
    std::string buildFileFilter(bool excludeLibraries, bool withLinkerCommandFiles);
    void onGotoLine();
    IncSearchDlg* incSearch() const { return m_incSearch.get(); }
    // The keeper of workspace files, made on first use.
    WorkspaceManager* getWorkspaceManager();
    void trackDocumentFile(const std::string& path) override;
    void touchDocumentFile(const std::string& path) override;
    void untrackDocumentFile(const std::string& path) override;
    bool isTavikUsedByProject() override;
    bool canUseBreakpoints() override;

    // The handlers of the frame messages of project events.
    void onProjectOpened(const std::string& oldPath, const std::string& newPath);
    void onActiveConfigurationChanged(const std::string& name);
    void onConfigurationListChanged();
    void onRunNewProjectWizard(XIProject* project);
    void onDebugToolChanged();

    // Debug commands (framedebug.cpp).
    void onDebugGo();
    void onDebugRunToCursor();
    void onDebugStepInto();
    void onDebugStepOver();
    void onDebugStepOut();
    void onDebugSetNextInstruction();
    void onDebugBreak();
    void onDebugReset();
    void onDebugStop();
    void onDebugConnect();
    void onDebugDownload();
    void onDebugVerify();
    void onRemoveAllBreakpoints();
    void onDisableAllBreakpoints();
    // The Debug Windows submenu: its entries the first time the View menu
    // drops down, nothing ever after.
    std::vector<MenuEntry> updateDebugWindowsMenu();
    bool debugWindowsMenuBuilt() const;
    void onToggleDebugWindow(const std::string& title);
    void onNewSfrWindow();
    void onNewMemoryWindow();
    // The context menu of the docking area, at a screen position.
    void OnContextMenu(int x, int y);
    void onHelpTopics();

    // The Command Processor (framecommandproc.cpp).
    CmdRunner* getCmdRunner();
    void runCommand();
    void stopCommand();
    void fillCommandCombo();
    void postRunCommandFile(const std::string& path);
    void onRunCommandText(const std::string& text);

    // The rest of the project commands (frameprojectcommands.cpp).
    void onExportProject();
    bool exportProject(const std::string& path, const std::string& projectName, const std::string& configurationName);
    void onImportProject();
    void onAddFiles();
    void onRemoveFile();
    void onProjectSettings(int command);
    void onManageConfigurations();
    void onSetActiveConfiguration();

    // The dynamic Tools and Edit entries and the Tools commands (frametools.cpp).
    void insertToolsMenuEntries();
    void updateDebugMenu();
    void addEventMenuEntries();
    int setDynamicMenuItem(int menu, int command, const std::string& text, bool remove, bool enable, int position);
    int toolsMenuPosition() const { return m_toolsMenuPosition; }
    void onFlashLoader();
    void onTraceAndEventSystem();
    void onOtpProgramming();
    void onFileChecksum();
    void onShowCrc();
    void onFirmwareUpgrade();
    void onRunConverter();
    void onEventSystem();
    void onClearTrace();
    void onToolsCustomize();

    // The application's exit flag: set once the frame has dealt with the
    // modified documents.
    bool exitWithoutSaving = false;

    static constexpr std::size_t kRecentProjects = 8;
    static constexpr std::size_t kRecentFiles = 4;

private:
    // The commands of the debug, command-processor, project, tools and help
    // files; false for a command none of them handles.
    bool onFrameCommand(int command);
    void statusText(const std::string& text);
    void endDebugSessionFor(bool askAlways, bool& proceed);
    void onRunCommandFile(const std::string& path);
    int askYesNo(const std::string& text, int kind, int preset);
    void showMessage(const std::string& text, int kind);

    IMainFrameView* m_view = nullptr;
    std::unique_ptr<IDEStatus> m_statusBar;
    std::unique_ptr<OutputBar> m_outputBar;
    std::unique_ptr<WorkspaceBar> m_workspaceBar;
    std::unique_ptr<MainFramePromptRouterHandler> m_promptHandler;
    std::unique_ptr<MainFrameStateRegistryListener> m_stateListener;
    std::unique_ptr<MainFrameProjectRegistryListener> m_projectRegistryListener;
    std::unique_ptr<MainFrameDebugToolRegistryListener> m_debugToolListener;
    std::unique_ptr<MainFrameProjectCreationExtender> m_creationExtender;
    std::unique_ptr<MainFrameProjectListener> m_projectListener;
    // A new project waiting for its wizard: the folders its creation made
    // (the outermost of them; empty when its folder was there) and the
    // current folder before, for a Cancel that leaves nothing behind.
    struct ProjectCreation {
        std::string madeFolder;
        std::string previousFolder;
    };
    ProjectCreation m_creation;
    void dropPendingCreation();
    std::deque<std::string> m_recentProjects;
    std::deque<std::string> m_recentFiles;
    UiQueue<FrameMessage> m_messages;
    bool m_workbookMode = false;
    std::deque<std::string> m_clipboardRing;
    std::unique_ptr<IncSearchDlg> m_incSearch;
    std::unique_ptr<WorkspaceManager> m_workspaceManager;
    std::unique_ptr<CmdRunner> m_cmdRunner;
    int m_toolsMenuPosition = -1;
};
