// The main frame: construction, window creation, the listeners, the frame
// messages and the command routing.
#include "mainframe.h"

#include "cmdrunner.h"
#include "gotodlg.h"
#include "idestatus.h"
#include "outputbar.h"
#include "project.h"
#include "prompthandler.h"
#include "tavikdata.h"
#include "uiproject.h"
#include "uiseams.h"
#include "workspacebar.h"
#include "workspacemanager.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xttargetregistry.h"
#include "xupath.h"
#include "xustring.h"

std::atomic<bool> closingInProgress{false};
std::atomic<bool> frameDestroyed{false};
std::atomic<int> redrawOptimization{0};
std::atomic<bool> optionBitWarning{true};

namespace {

std::atomic<MainFrame*> g_mainFrame{nullptr};

}  // namespace

MainFrame* mainFrame() { return g_mainFrame.load(); }
void setMainFrame(MainFrame* frame) { g_mainFrame = frame; }

// ---------------------------------------------------------------------------
// Status services

void setStatusMessage(const std::string& text, bool post) {
    if (MainFrame* frame = mainFrame()) frame->setStatusMessage(text, post);
}

void setDebugStatePane(const std::string& text, bool post) {
    MainFrame* frame = mainFrame();
    if (!frame || closingInProgress) return;
    FrameMessage m{FM_DEBUG_STATE_TEXT, 0, text};
    if (post) frame->post(std::move(m));
    else frame->handleMessage(m);
}

void setConnectionPane(const std::string& text, bool post) {
    MainFrame* frame = mainFrame();
    if (!frame) return;
    FrameMessage m{FM_CONNECTION_TEXT, 0, text};
    if (post) frame->post(std::move(m));
    else frame->handleMessage(m);
}

void MainFrame::setStatusMessage(const std::string& text, bool fromOtherThread) {
    if (fromOtherThread || !onUiThreadNow()) {
        post(FrameMessage{FM_STATUS_TEXT, 0, text});
        uiToolkit()->sleepMs(10);
        return;
    }
    statusText(text);
}

void MainFrame::statusText(const std::string& text) {
    if (m_statusBar) m_statusBar->setPaneTextById(STATUS_MESSAGE, text);
}

void MainFrame::setLineCol(int column, int line) {
    if (m_statusBar) m_statusBar->setLineCol(column, line);
}

void MainFrame::resetLineCol() {
    if (m_statusBar) m_statusBar->resetLineCol();
}

// ---------------------------------------------------------------------------
// Listeners

class MainFrameProjectListener : public IProjectListener {
public:
    void activeConfigurationChanged(const std::string&, const std::string&, const std::string& newName) override {
        if (MainFrame* frame = mainFrame()) frame->post(FrameMessage{FM_ACTIVE_CONFIGURATION_CHANGED, 0, newName});
    }
    void configurationAdded(const std::string&, const std::string&) override {
        if (MainFrame* frame = mainFrame()) frame->post(FrameMessage{FM_CONFIGURATION_LIST_CHANGED});
    }
    void configurationRemoved(const std::string&, const std::string&) override {
        if (MainFrame* frame = mainFrame()) frame->post(FrameMessage{FM_CONFIGURATION_LIST_CHANGED});
    }
    void projectSaved(const std::string& path, bool flag) override {
        MainFrame* frame = mainFrame();
        if (!frame) return;
        if (WorkspaceBar* bar = frame->getWorkspaceBar()) bar->saveWorkspace(path, flag);
        frame->updateTitle();
    }
};

void MainFrameProjectRegistryListener::projectActivated(const std::string& oldPath, const std::string& newPath) {
    if (closingInProgress) return;
    MainFrame* frame = mainFrame();
    if (frame) frame->post(FrameMessage{FM_PROJECT_OPENED, 0, oldPath, newPath});
    if (newPath.empty()) return;
    CoreRef core;
    auto* project = dynamic_cast<Project*>(core->getProjectRegistry()->getProject(newPath));
    if (!project) return;
    core->getTargetRegistry()->addSearchPath(project->getDirectory(true), std::string(), true, false);
    project->selectTargetAndDebugTool();
}

void MainFrameProjectRegistryListener::projectCreated(const std::string& path) {
    CoreRef core;
    if (auto* project = dynamic_cast<Project*>(core->getProjectRegistry()->getProject(path))) {
        project->save(false);
        project->selectTargetAndDebugTool();
    }
}

void MainFrameProjectRegistryListener::projectReleasing(const std::string& path) {
    if (MainFrame* frame = mainFrame())
        if (WorkspaceBar* bar = frame->getWorkspaceBar()) {
            if (debuggerState()->isSessionActive()) debugBarManager()->saveDebugLayout();
            else bar->saveWorkspace(path, false);
            bar->unloadWorkspace(path, true);
        }
    debuggerState()->clearAllBreakpoints();
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    if (path != projects->getActiveProjectPath()) return;
    core->getTargetRegistry()->setCurrentTarget(std::string());
    core->getDebugToolRegistry()->setCurrentTool(std::string());
    if (auto* project = dynamic_cast<Project*>(projects->getProject(path)))
        core->getTargetRegistry()->removeSearchPath(project->getDirectory(true));
}

void MainFrameDebugToolRegistryListener::currentToolChanged(const std::string&) {
    if (MainFrame* frame = mainFrame()) frame->post(FrameMessage{FM_DEBUG_TOOL_CHANGED});
}

void MainFrameDebugToolRegistryListener::currentToolCleared() {
    if (MainFrame* frame = mainFrame()) frame->post(FrameMessage{FM_DEBUG_TOOL_CHANGED});
}

void MainFrameStateRegistryListener::stateChanged(const std::string& name, bool active) {
    MainFrame* frame = mainFrame();
    if (!frame) return;
    if (XuString::equalsNoCase(name, "building")) {
        if (!active) frame->requestFilesChangedCheck();
    } else if (XuString::equalsNoCase(name, "updating dependencies")) {
        setStatusMessage(active ? "Updating dependencies..." : "", uiToolkit() && !uiToolkit()->isUiThread());
    }
}

void MainFrameProjectCreationExtender::extend(XIProject* project) {
    if (project) {
        if (MainFrame* frame = mainFrame()) {
            FrameMessage m{FM_RUN_NEW_PROJECT_WIZARD};
            m.object = project;
            frame->post(std::move(m));
        }
        return;
    }
    CoreRef core;
    core->getProjectRegistry()->abortPendingProject(project);
}

// ---------------------------------------------------------------------------
// Construction and creation

MainFrame::MainFrame() {
    // A new frame is neither closing nor gone.
    closingInProgress = false;
    frameDestroyed = false;
    m_workspaceBar = std::make_unique<WorkspaceBar>();
    m_statusBar = std::make_unique<IDEStatus>();
    m_outputBar = std::make_unique<OutputBar>();
    m_incSearch = std::make_unique<IncSearchDlg>();
    m_messages.setHandler([this](std::vector<FrameMessage>& messages) {
        for (FrameMessage& m : messages) handleMessage(m);
    });
    loadClipboardRing();
    loadSearchLists();
}

MainFrame::~MainFrame() {
    frameDestroyed = true;
    saveClipboardRing();
    saveSearchLists();
    m_messages.setHandler(nullptr);
    if (mainFrame() == this) setMainFrame(nullptr);
    if (editorFrame() == this) setEditorFrame(nullptr);
    if (AppOptions* options = appOptions()) options->workbookMode = m_workbookMode;
    m_workspaceBar.reset();
    m_statusBar.reset();
    CoreRef core;
    if (m_projectRegistryListener) core->getProjectRegistry()->removeListener(m_projectRegistryListener.get());
    if (m_creationExtender) core->getProjectRegistry()->clearCreationExtender(m_creationExtender.get());
    if (m_stateListener) {
        XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
        states->removeListener(m_stateListener.get());
        XuSingleton<XStateRegistry>::release();
    }
    if (m_debugToolListener) core->getDebugToolRegistry()->removeListener(m_debugToolListener.get());
    if (m_projectListener)
        if (Project* project = activeProject()) project->removeListener(m_projectListener.get());
    m_projectListener.reset();
    m_outputBar.reset();
    if (m_promptHandler) core->getPromptRouter()->removeHandler(m_promptHandler.get());
    m_promptHandler.reset();
}

AppOptions* MainFrame::appOptions() const {
    if (!XuSingleton<Core>::exists()) return nullptr;
    Core* core = Core::acquire();
    AppOptions* options = core->getAppOptions();
    Core::release();
    return options;
}

bool MainFrame::onCreate(IMainFrameView* view) {
    if (!view) return false;
    m_view = view;
    CoreRef core;
    m_promptHandler = std::make_unique<MainFramePromptRouterHandler>();
    core->getPromptRouter()->addHandler(m_promptHandler.get());
    if (!m_view->createToolBars()) return false;
    IStatusBarView* statusView = m_view->createStatusBar(*m_statusBar);
    if (!m_statusBar->onCreate(statusView)) return false;
    m_incSearch->setWindow(statusView->incSearchWindow());
    if (!m_outputBar->onCreate(m_view->createOutputBar(*m_outputBar))) return false;
    IWorkspaceBarView* workspaceView = m_view->createWorkspaceBar(*m_workspaceBar);
    if (!workspaceView) return false;
    m_workspaceBar->setView(workspaceView);

    m_stateListener = std::make_unique<MainFrameStateRegistryListener>();
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    states->addListener(m_stateListener.get());
    XuSingleton<XStateRegistry>::release();
    m_projectRegistryListener = std::make_unique<MainFrameProjectRegistryListener>();
    core->getProjectRegistry()->addListener(m_projectRegistryListener.get());
    m_debugToolListener = std::make_unique<MainFrameDebugToolRegistryListener>();
    core->getDebugToolRegistry()->addListener(m_debugToolListener.get());
    m_creationExtender = std::make_unique<MainFrameProjectCreationExtender>();
    core->getProjectRegistry()->setCreationExtender(m_creationExtender.get());

    if (!m_view->createMenus()) return false;
    if (AppOptions* options = appOptions()) m_workbookMode = options->workbookMode;
    m_view->setWorkbookMode(m_workbookMode);
    setEditorFrame(this);
    return true;
}

void MainFrame::detachView() {
    if (m_outputBar) m_outputBar->detachView();
    if (m_statusBar) m_statusBar->detachView();
    if (m_workspaceBar) m_workspaceBar->setView(nullptr);
    m_view = nullptr;
}

// ---------------------------------------------------------------------------
// Frame messages

void MainFrame::post(FrameMessage message) { m_messages.push(std::move(message)); }

void MainFrame::dispatchPending() { m_messages.flush(); }

void MainFrame::handleMessage(FrameMessage& m) {
    // Every message reaches windows; another thread posts it instead.
    if (!checkUiThread("a main frame message")) return;
    switch (m.id) {
        case FM_REBUILD_QUESTION: onRebuildQuestion(m.param); break;
        case FM_TOOLBAR_COMBO_UPDATE: fillConfigurationCombo(); break;
        case FM_RUN_COMMAND_FILE: onRunCommandFile(m.text); break;
        case FM_FILES_CHANGED_ON_DISK: onFilesChangedOnDisk(); break;
        case FM_UPDATE_ALL_VIEWS: updateAllViews(m.param, m.object, false); break;
        case FM_DEBUG_STATE_TEXT: {
            // The run state is a debug session's: a state posted before the
            // session ended and handled after it leaves the pane empty.
            IDebuggerState* state = debuggerState();
            const bool session = state->isSessionActive() || state->isStartingSession();
            if (m_statusBar) m_statusBar->setPaneTextById(STATUS_DEBUG_STATE, session ? m.text : std::string());
            break;
        }
        case FM_OPEN_SOURCE_LOCATION: openSourceLocation(m.text, false); break;
        case FM_STATUS_TEXT: statusText(m.text); break;
        case FM_CONNECTION_TEXT:
            if (m_statusBar) m_statusBar->setPaneTextById(STATUS_CONNECTION, m.text);
            break;
        case FM_CARET_POSITION:
            if (m_statusBar) m_statusBar->setLineCol(m.param, static_cast<int>(m.value));
            break;
        case FM_PROJECT_OPENED: onProjectOpened(m.text, m.text2); break;
        case FM_ACTIVE_CONFIGURATION_CHANGED: onActiveConfigurationChanged(m.text); break;
        case FM_CONFIGURATION_LIST_CHANGED: onConfigurationListChanged(); break;
        case FM_RUN_NEW_PROJECT_WIZARD: onRunNewProjectWizard(static_cast<XIProject*>(m.object)); break;
        case FM_SHOW_DISASSEMBLY: refreshDebugWindows(static_cast<unsigned long>(m.value), false); break;
        case FM_DEBUG_TOOL_CHANGED: onDebugToolChanged(); break;
        case FM_RUN_COMMAND_TEXT: onRunCommandText(m.text); break;
        case FM_UPDATE_ALL_DEPENDENCIES: updateAllDependencies(); break;
        case FM_UPDATE_TITLE: updateTitle(); break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Project events

void MainFrame::onProjectOpened(const std::string& oldPath, const std::string& newPath) {
    if (!m_projectListener) m_projectListener = std::make_unique<MainFrameProjectListener>();
    CoreRef core;
    if (auto* old = dynamic_cast<Project*>(core->getProjectRegistry()->getProject(oldPath)))
        old->removeListener(m_projectListener.get());
    if (auto* now = dynamic_cast<Project*>(core->getProjectRegistry()->getProject(newPath))) {
        now->addListener(m_projectListener.get());
        addRecentProject(now->getPathNameForTools(true));
    }
    fillConfigurationCombo();
    updateTitle();
    updateAllViews(0, nullptr, false);
    addEventMenuEntries();
    updateDebugMenu();
}

void MainFrame::onActiveConfigurationChanged(const std::string& name) {
    selectConfiguration(name);
    addEventMenuEntries();
    updateDebugMenu();
}

void MainFrame::onDebugToolChanged() {
    addEventMenuEntries();
    updateDebugMenu();
}

void MainFrame::onConfigurationListChanged() { fillConfigurationCombo(); }

void MainFrame::onRunNewProjectWizard(XIProject* project) {
    if (!project) return;
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    bool finished = runNewProjectWizard(project);
    if (finished) {
        // The new project replaces the open one now; a user who keeps the
        // open one (the debugger's question, the project's unsaved changes)
        // has no new project either.
        const std::string active = projects->getActiveProjectPath();
        if (!active.empty() && !XuPath::isSameFile(active, project->getPathName())) {
            closeProject(false);
            finished = projects->getActiveProjectPath().empty();
        }
    }
    if (!finished) {
        projects->abortPendingProject(project);
        dropPendingCreation();
        return;
    }
    m_creation = ProjectCreation();
    // The new project's folder is the current one, as its creation made it
    // (closing the old project went back to the old one's).
    const std::string folder = XuPath::directoryOf(project->getPathName());
    projects->finishPendingProject(project);
    if (!folder.empty()) XuPath::changeDirectory(folder);
}

// ---------------------------------------------------------------------------
// Commands

std::string MainFrame::statusPromptOf(int command) const { return statusPrompt(command); }

bool MainFrame::onCommand(int command) {
    // The Disassembly window while it holds the focus, then the active view
    // and document, and the document manager, come first.
    if (isDisassemblyFocused() && debugBarManager()->sendDisassemblyCommand(command)) return true;
    if (documentHost()->routeCommand(command)) return true;
    if (command >= ID_RECENT_PROJECT_FIRST && command <= ID_RECENT_PROJECT_LAST) return onRecentProject(command);
    switch (command) {
        case ID_FILE_OPEN_PROJECT: onOpenProject(); return true;
        case ID_FILE_SAVE_PROJECT: onSaveProject(); return true;
        case ID_FILE_CLOSE_PROJECT: onCloseProject(); return true;
        case ID_FILE_SAVE_ALL: onSaveAll(); return true;
        case ID_FILE_NEW_PROJECT: onNewProject(); return true;
        case ID_BUILD_BUILD: onBuild(); return true;
        case ID_BUILD_REBUILD_ALL: onRebuildAll(); return true;
        case ID_BUILD_COMPILE: onCompileFile(); return true;
        case ID_BUILD_CLEAN: onClean(); return true;
        case ID_BUILD_STOP: onStopBuild(); return true;
        case ID_BUILD_UPDATE_DEPENDENCIES: updateAllDependencies(); return true;
        case ID_PROJECT_EXPORT_MAKEFILE: onExportMakefile(); return true;
        case ID_VIEW_WORKSPACE:
            showControlBar(WorkspaceBar::kBarId, !(m_view && m_view->isControlBarVisible(WorkspaceBar::kBarId)));
            return true;
        case ID_VIEW_OUTPUT:
            showControlBar(OutputBar::kBarId, !(m_view && m_view->isControlBarVisible(OutputBar::kBarId)));
            return true;
        case ID_REDRAW_NORMAL: redrawOptimization = 0; return true;
        case ID_REDRAW_OPTIMIZED: redrawOptimization = 1; return true;
        case ID_WORKBOOK_MODE: onToggleWorkbookMode(); return true;
        case ID_NEXT_MESSAGE:
            if (m_outputBar) m_outputBar->gotoNextMessage(true);
            return true;
        case ID_PREVIOUS_MESSAGE:
            if (m_outputBar) m_outputBar->gotoNextMessage(false);
            return true;
        case ID_NEXT_OUTPUT_PANE:
            if (m_outputBar) m_outputBar->activateNextPane();
            return true;
        case ID_PROJECT_REMOVE_SELECTED:
            if (m_workspaceBar) m_workspaceBar->removeSelectedFiles();
            return true;
        case ID_APP_EXIT: onClose(); return true;
        case ID_GOTO_LINE: onGotoLine(); return true;
        case ID_TOOLS_OPTIONS:
            if (isCommandsRunning()) return true;
            DialogMakers::run(command, *this);
            return true;
        default: break;
    }
    // The debug, command-processor, project, tools and help commands.
    if (onFrameCommand(command)) return true;
    if (DialogMakers::hasMaker(command)) {
        DialogMakers::run(command, *this);
        return true;
    }
    return false;
}

void MainFrame::showControlBar(unsigned barId, bool show) {
    if (m_view) m_view->showControlBar(barId, show);
}

void MainFrame::onToggleWorkbookMode() {
    m_workbookMode = !m_workbookMode;
    if (m_view) m_view->setWorkbookMode(m_workbookMode);
}

int MainFrame::askYesNo(const std::string& text, int kind, int preset) {
    int answer = preset;
    CoreRef core;
    core->getPromptRouter()->askQuestion(text, kind, &answer, false);
    return answer;
}

void MainFrame::showMessage(const std::string& text, int kind) {
    CoreRef core;
    core->getPromptRouter()->showMessage(text, kind);
}

bool MainFrame::isTavikUsedByProject() {
    Project* project = activeProject();
    if (!project || !project->getActiveConfiguration() || !isTavikInstalled()) return false;
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCurrentCpu();
    std::string name;
    if (!cpu || !cpu->getStringValue(XVAL_CPU, name) || !isTavikAvailableForCpu(name)) return false;
    TavikData kernel(name);
    kernel.readConfiguration(project->getActiveConfiguration());
    return kernel.isEnabled();
}

void MainFrame::trackDocumentFile(const std::string& path) {
    if (m_workspaceBar) m_workspaceBar->trackDocumentFile(path);
}

void MainFrame::touchDocumentFile(const std::string& path) {
    if (m_workspaceBar) m_workspaceBar->touchDocumentFile(path);
}

void MainFrame::untrackDocumentFile(const std::string& path) {
    if (m_workspaceBar) m_workspaceBar->untrackDocumentFile(path);
}

void MainFrame::addRecentFile(const std::string& path) {
    for (auto it = m_recentFiles.begin(); it != m_recentFiles.end();)
        it = *it == path ? m_recentFiles.erase(it) : it + 1;
    m_recentFiles.push_front(path);
    while (m_recentFiles.size() > kRecentFiles) m_recentFiles.pop_back();
}
