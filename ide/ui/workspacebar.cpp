// The workspace bar.
#include "workspacebar.h"

#include "bookmarkmap.h"
#include "mainframe.h"
#include "project.h"
#include "uiproject.h"
#include "uiseams.h"
#include "workspacemanager.h"
#include "xappoptions.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// Queues what the project and file registries report and turns it into changes of the project
// tree, the open documents and the bar's own registry of outside files. The listeners look the bar
// up through the main frame and post messages; handle later works through them in order. An
// activation detaches the file listener from the old project, unloads its workspace, then attaches
// to the new one and restores it. A file listed among the outside files moves between the two
// registries as the project gains or loses it while its document is open. Menu queries and
// commands act on the same pages.
enum : int {
    WM_PROJECTACTIVATED = 1061,
    WM_FILEADDED = 1062,
    WM_PATHREMOVED = 1065,
    WM_FILESCLEARED = 1067,
    WM_FILESUPDATED = 1068
};

// Null for an empty path, for a path the registry does not know and for an entry that is not a
// Project, so callers need one check only.
Project* projectOf(const std::string& path) {
    if (path.empty()) return nullptr;
    CoreRef core;
    return dynamic_cast<Project*>(core->getProjectRegistry()->getProject(path));
}

void status(const std::string& text) { setStatusMessage(text, false); }

}  // namespace

// ---------------------------------------------------------------------------
// Listeners

void WorkspaceBarProjRegListener::projectActivated(const std::string& oldPath, const std::string& newPath) {
    if (WorkspaceBar* bar = WorkspaceBar::fromMainFrame()) bar->postProjectActivated(oldPath, newPath);
}

// Only valid files with an empty filter key are passed on; the message carries its own File,
// because it is handled after this call has returned.
void WorkspaceBarFileRegListener::fileAdded(File& file) {
    WorkspaceBar* bar = WorkspaceBar::fromMainFrame();
    if (bar && file.checkValid() && file.getFilterKey().empty()) bar->postFileAdded(file);
}

// The flag is read when the removal is reported, not when the message is handled. Removals
// reported while updateAllDependencies scans are therefore dropped for good, and its closing
// refill makes up for them.
void WorkspaceBarFileRegListener::pathRemoved(const std::string& path) {
    WorkspaceBar* bar = WorkspaceBar::fromMainFrame();
    if (bar && bar->forwardsPathRemovals()) bar->postPathRemoved(path);
}

void WorkspaceBarFileRegListener::filesCleared() {
    if (WorkspaceBar* bar = WorkspaceBar::fromMainFrame()) bar->postFilesCleared();
}

void WorkspaceBarFileRegListener::reserved() {
    if (WorkspaceBar* bar = WorkspaceBar::fromMainFrame()) bar->postFilesUpdated();
}

void WorkspaceBarFileRegListener::scanning(const std::string& path) {
    if (WorkspaceBar* bar = WorkspaceBar::fromMainFrame()) bar->sendScanning(path);
}

// ---------------------------------------------------------------------------
// WorkspaceBar

WorkspaceBar::WorkspaceBar() : m_outsideFiles(nullptr) {
    m_helpId = kHelpId;
    m_projRegListener = std::make_unique<WorkspaceBarProjRegListener>();
    CoreRef core;
    core->getProjectRegistry()->addListener(m_projRegListener.get());
    m_queue.setHandler([this](std::vector<Message>& messages) { handle(messages); });
}

WorkspaceBar::~WorkspaceBar() {
    // The handler captures this, so it goes first: that also drops queued messages, and a run
    // already asked for finds nothing to do. The listeners are then taken out of the registries
    // before their owners here delete them.
    m_queue.setHandler(nullptr);
    CoreRef core;
    if (m_fileRegListener) {
        if (auto* project = dynamic_cast<Project*>(
                core->getProjectRegistry()->getProject(core->getProjectRegistry()->getActiveProjectPath())))
            project->getFileRegistry()->removeListener(m_fileRegListener.get());
    }
    core->getProjectRegistry()->removeListener(m_projRegListener.get());
    m_pages.clear();
}

// Null while there is no main frame or the frame has no bar; the listeners then let the notice go.
WorkspaceBar* WorkspaceBar::fromMainFrame() {
    MainFrame* frame = mainFrame();
    return frame ? frame->getWorkspaceBar() : nullptr;
}

void WorkspaceBar::postProjectActivated(const std::string& oldPath, const std::string& newPath) {
    m_queue.push({WM_PROJECTACTIVATED, oldPath, newPath, File()});
}

void WorkspaceBar::postFileAdded(const File& file) { m_queue.push({WM_FILEADDED, {}, {}, file}); }

void WorkspaceBar::postPathRemoved(const std::string& path) { m_queue.push({WM_PATHREMOVED, path, {}, File()}); }

void WorkspaceBar::postFilesCleared() { m_queue.push({WM_FILESCLEARED, {}, {}, File()}); }

void WorkspaceBar::postFilesUpdated() { m_queue.push({WM_FILESUPDATED, {}, {}, File()}); }

void WorkspaceBar::sendScanning(const std::string& path) {
    // Sent, not posted: the status line shows the file while it is scanned.
    // A scan on another thread does not wait for the user-interface thread.
    setStatusMessage(XuString::format("Updating Dependencies: scanning %s", path.c_str()),
                     uiToolkit() && !uiToolkit()->isUiThread());
}

// A run the toolkit was already asked for still comes later, and returns without calling the
// handler if nothing new was queued.
void WorkspaceBar::flushMessages() { m_queue.flush(); }

// The batch has already been taken out of the queue, so a message posted by one of these handlers
// goes into a new batch and is not seen by this loop.
void WorkspaceBar::handle(std::vector<Message>& messages) {
    for (Message& m : messages) {
        switch (m.id) {
            case WM_PROJECTACTIVATED: onProjectActivated(m.first, m.second); break;
            case WM_FILEADDED: onFileAdded(m.file); break;
            case WM_PATHREMOVED: onPathRemoved(m.first); break;
            case WM_FILESCLEARED:
                if (!m_pages.empty())
                    if (FileView* page = activePage()) page->refill();
                break;
            case WM_FILESUPDATED:
                if (FileView* page = activePage()) page->syncWithRegistry();
                break;
            default: break;
        }
    }
}

void WorkspaceBar::onProjectActivated(const std::string& oldPath, const std::string& newPath) {
    if (!m_fileRegListener) m_fileRegListener = std::make_unique<WorkspaceBarFileRegListener>();
    // The listener leaves the old registry before the unload, and joins the new one before the
    // restore, so that the dependency scan in restoreWorkspace can already report through it.
    if (Project* old = projectOf(oldPath)) {
        old->getFileRegistry()->removeListener(m_fileRegListener.get());
        unloadWorkspace(oldPath, true);
    } else if (!m_pages.empty()) {
        // The old project is gone from the registry already: its pages go.
        removePages();
    }
    if (Project* now = projectOf(newPath)) {
        now->getFileRegistry()->addListener(m_fileRegListener.get());
        restoreWorkspace(newPath);
    }
}

void WorkspaceBar::onFileAdded(File& file) {
    if (!mainFrame() || !activeProject()) return;
    // Checked a second time because the message waited in the queue: the file, the frame or the
    // active project may have changed since the listener looked.
    if (!file.checkValid()) return;
    const std::string path = file.getPathName();
    // An open document that was an outside file is now a project member, so it must not stay in
    // both registries.
    if (mainFrame()->findOpenView(path)) m_outsideFiles.removeFile(path);
    if (FileView* page = getFileView()) page->addFile(file);
}

void WorkspaceBar::onPathRemoved(const std::string& path) {
    if (!mainFrame() || !activeProject()) return;
    // The reverse of onFileAdded: the document is still open though its file has left the project,
    // so the bar's own registry takes it over.
    if (mainFrame()->findOpenView(path)) {
        File outside(path);
        m_outsideFiles.addFile(outside, true);
    }
    if (FileView* page = activePage()) page->refill();
}

FileView* WorkspaceBar::activePage() {
    int index = -1;
    // The index comes from the window and the pages from this class, so it is checked against both
    // ends; with one page, an index of 1 yields null.
    if (!getActivePageIndex(index) || index < 0 || static_cast<std::size_t>(index) >= m_pages.size()) return nullptr;
    return m_pages[index].get();
}

// Without a view the first page counts as active. On false, index is left as the caller set it.
bool WorkspaceBar::getActivePageIndex(int& index) {
    if (m_pages.empty()) return false;
    const int active = m_view ? m_view->activePageIndex() : 0;
    if (active < 0) return false;
    index = active;
    return true;
}

void WorkspaceBar::removeSelectedFiles() {
    if (!activeProject()) return;
    if (FileView* page = activePage()) page->removeSelectedFiles();
}

bool WorkspaceBar::createPages(const std::string& projectName) {
    auto page = std::make_unique<FileView>(this);
    // The view receives a reference to the page before the page is stored. Moving the unique_ptr
    // does not move the FileView, so that reference stays good; if the view refuses, the page is
    // destroyed and none is added.
    if (m_view && !m_view->createPages(projectName, *page)) return false;
    m_pages.push_back(std::move(page));
    return true;
}

void WorkspaceBar::removePages() {
    // The window lets go of its page before the FileView it was given is destroyed.
    if (m_view) m_view->removePages();
    destroyPages();
}

void WorkspaceBar::destroyPages() { m_pages.clear(); }

// Swaps the extension for .wsp, cutting at its last occurrence so that a folder name containing
// the same text is left alone: old.prj/demo.prj with extension .prj becomes old.prj/demo.wsp.
std::string WorkspaceBar::workspacePathOf(const std::string& projectPath) {
    const std::string extension = XuPath::extensionOf(projectPath);
    if (extension.empty()) return projectPath + ".wsp";
    return projectPath.substr(0, projectPath.rfind(extension)) + ".wsp";
}

void WorkspaceBar::restoreWorkspace(const std::string& projectPath) {
    if (!mainFrame()) return;
    Project* project = projectOf(projectPath);
    if (!project) {
        CoreRef core;
        core->getOutputBroker()->postLine(
            "Notice", "Unable to access open project to load associated workspace.  Process aborted.", 3);
        return;
    }
    // Without an options object the workspace is restored and saved as if the option were on.
    bool saveWorkspaceOn = true;
    if (AppOptions* options = mainFrame()->appOptions()) saveWorkspaceOn = options->saveWorkspace;
    if (saveWorkspaceOn) {
        status("Restoring workspace...");
        BookmarkMapRef()->clear();
        const std::string path = workspacePathOf(projectPath);
        if (!path.empty()) {
            mainFrame()->getWorkspaceManager()->loadWorkspace(path);
            status("Restoring workspace...");
        }
    }
    // The tree is built whether or not a workspace was loaded. Dependencies are updated before the
    // refill so that the tree shows the files the scan found.
    createPages(project->getName());
    project->getFileRegistry()->updateDependencies(true);
    status("Loading source and dependency files...");
    if (FileView* page = getFileView()) page->refill();
    status("");
    mainFrame()->showControlBar(kBarId, true);
    status("");
}

void WorkspaceBar::saveWorkspace(const std::string& projectPath, bool saveDocuments) {
    if (!mainFrame()) return;
    // During a debug session the debug layout is saved in place of the workspace file, and this
    // comes before the project is even looked up.
    if (debuggerState()->isSessionActive()) {
        debugBarManager()->saveDebugLayout();
        if (saveDocuments) mainFrame()->saveModifiedSources();
        return;
    }
    if (!projectOf(projectPath)) return;
    bool saveWorkspaceOn = true;
    if (AppOptions* options = mainFrame()->appOptions()) saveWorkspaceOn = options->saveWorkspace;
    if (!saveWorkspaceOn) return;
    status("Saving workspace...");
    if (saveDocuments) mainFrame()->saveModifiedSources();
    const std::string path = workspacePathOf(projectPath);
    if (!path.empty()) mainFrame()->getWorkspaceManager()->saveWorkspace(path, saveDocuments);
    status("");
}

// Writes no workspace file: a caller that wants the list of open documents kept must run
// saveWorkspace first, because the documents are closed here.
void WorkspaceBar::unloadWorkspace(const std::string&, bool) {
    if (!mainFrame()) return;
    status("Unloading workspace...");
    documentHost()->closeAllDocuments();
    removePages();
    BookmarkMapRef()->clear();
    status("");
}

void WorkspaceBar::trackDocumentFile(const std::string& path) {
    Project* project = activeProject();
    if (project && project->getFileRegistry()->getFile(path).checkValid()) return;
    File outside(path);
    m_outsideFiles.addFile(outside, true);
}

// Looks for the file in the project, then among the outside files, and refreshes the first match.
// A path found in neither is new: it becomes an outside file and enters the recent files.
void WorkspaceBar::touchDocumentFile(const std::string& path) {
    if (Project* project = activeProject()) {
        File member = project->getFileRegistry()->getFile(path);
        if (member.checkValid()) {
            member.refreshTimeStamp();
            return;
        }
    }
    File outside = m_outsideFiles.getFile(path);
    if (outside.checkValid()) {
        outside.refreshTimeStamp();
        return;
    }
    File added(path);
    m_outsideFiles.addFile(added, true);
    if (mainFrame()) mainFrame()->addRecentFile(path);
}

void WorkspaceBar::untrackDocumentFile(const std::string& path) { m_outsideFiles.removeFile(path); }

bool WorkspaceBar::hasSelectedFiles() {
    FileView* page = activePage();
    return page && page->hasSelectedFiles();
}

int WorkspaceBar::countSelectedFiles() {
    FileView* page = activePage();
    return page ? page->countSelectedFiles() : 0;
}

// Changes only the registry; the tree follows when the registry's fileAdded notice has gone
// through the queue. Without an active page nothing is added.
bool WorkspaceBar::addFiles(const std::vector<std::string>& paths) {
    Project* project = activeProject();
    if (!project || !activePage()) return false;
    for (const std::string& path : paths) {
        File file(path);
        project->getFileRegistry()->addFile(file, true);
    }
    return true;
}

bool WorkspaceBar::updateAllDependencies() {
    Project* project = activeProject();
    if (!project) return false;
    WaitCursor wait;
    // Holds back single path removals during the scan, each of which would refill the tree; one
    // refill follows at the end.
    m_forwardPathRemovals = false;
    project->getFileRegistry()->updateDependencies(true);
    m_forwardPathRemovals = true;
    if (FileView* page = getFileView()) page->refill();
    return true;
}

std::vector<BarMenuItem> WorkspaceBar::extendContextMenu() {
    std::vector<BarMenuItem> items = {{"", 0}, {"&Add Files To Project...", WSB_ADD_FILES}};
    int index = 0;
    // True as well when there is no active page, so the project-wide entries are still offered.
    const bool first = !getActivePageIndex(index) || index == 0;
    if (first) {
        items.push_back({"&Update All Dependencies...", WSB_UPDATE_DEPENDENCIES});
        items.push_back({"&Sort Files ascendingly...", WSB_SORT_ASCENDING});
        items.push_back({"&Sort File descendingly...", WSB_SORT_DESCENDING});
    }
    if (!hasSelectedFiles()) return items;
    items.push_back({"&Remove Selected File(s)", WSB_REMOVE_FILES});
    // The build entry needs one selected file on the first page; otherwise the menu ends here.
    if (countSelectedFiles() > 1 || !first || !getFileView()) return items;
    const TreeItem* caret = getFileView()->tree().caretItem();
    std::string name = caret ? caret->text : std::string();
    // A caret text with a bracketed suffix is cut to its first word: main.c [x] gives main.c.
    if (!name.empty() && name.back() == ']') {
        std::vector<std::string> pieces;
        XuString::tokenize(name, pieces, " ");
        if (pieces.size() > 1) name = pieces.front();
    }
    // Only the comparison uses lower case, so Main.CPP is offered as Compile Main.CPP.
    const std::string extension = XuString::lowerCopy(XuPath::extensionOf(name));
    if (std::string(".c,.cpp").find(extension) != std::string::npos)
        items.push_back({XuString::format("&Compile %s", name.c_str()), WSB_BUILD_FILE});
    else if (std::string(".asm,.s").find(extension) != std::string::npos)
        items.push_back({XuString::format("&Assemble %s", name.c_str()), WSB_BUILD_FILE});
    return items;
}

void WorkspaceBar::onCommand(int command) {
    switch (command) {
        case WSB_SORT_ASCENDING:
            if (FileView* page = activePage()) page->sortFiles(false);
            break;
        case WSB_SORT_DESCENDING:
            if (FileView* page = activePage()) page->sortFiles(true);
            break;
        case WSB_REMOVE_FILES: removeSelectedFiles(); break;
        case WSB_BUILD_FILE:
            if (FileView* page = getFileView()) page->buildSelectedFile();
            break;
        default:
            // Add Files and Update All Dependencies are the main frame's.
            if (mainFrame()) mainFrame()->onCommand(command);
            break;
    }
}
