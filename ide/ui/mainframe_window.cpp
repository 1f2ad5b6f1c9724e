// The main frame's window: placement, the close sequence and power
// suspend; the title, the open documents and views, the check for files
// changed on disk; the questions about modified documents and the
// Disassembly window's services.
#include "mainframe.h"

#include <cstdio>

#include "fileregistry.h"
#include "idestatus.h"
#include "outputbar.h"
#include "project.h"
#include "prompthandler.h"
#include "uiproject.h"
#include "uiseams.h"
#include "workspacebar.h"
#include "workspacemanager.h"
#include "xappoptions.h"
#include "xcoreconfig.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xttarget.h"
#include "xttargetregistry.h"
#include "xupath.h"
#include "xustring.h"
#include "xversioninfo.h"

// ---------------------------------------------------------------------------
// Placement

std::string formatWindowPlacement(const WindowPlacement& p) {
    // parseWindowPlacement reads the ten numbers by position, so the order here must stay the same
    // as there. Coordinates are signed, because a window can lie left of or above the main screen.
    return XuString::format("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd, p.minX, p.minY, p.maxX, p.maxY, p.left,
                            p.top, p.right, p.bottom);
}

// Accepts a text of exactly ten numbers. The extra %c catches anything after the last one:
// "...,700x" makes eleven conversions and is refused, as is a text with nine numbers. p is written
// only on success.
bool parseWindowPlacement(const std::string& text, WindowPlacement& p) {
    WindowPlacement read;
    char tail = 0;
    const int n =
        std::sscanf(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d%c", &read.flags, &read.showCmd, &read.minX, &read.minY,
                    &read.maxX, &read.maxY, &read.left, &read.top, &read.right, &read.bottom, &tail);
    if (n != 10) return false;
    p = read;
    return true;
}

bool MainFrame::loadWindowPlacement(WindowPlacement& placement) {
    AppOptions* options = appOptions();
    if (!options) return false;
    // A setting that was not stored reads as an empty text, which the parser refuses, so the
    // caller sees false and an unchanged placement.
    const std::string text =
        options->getString("Settings", "WindowPos", std::string(), !options->hasIniFile(), std::string());
    return parseWindowPlacement(text, placement);
}

// If the view cannot report its placement, nothing is written and the earlier setting stays.
void MainFrame::saveWindowPlacement() {
    AppOptions* options = appOptions();
    WindowPlacement placement;
    if (!options || !m_view || !m_view->getPlacement(placement)) return;
    options->setString("Settings", "WindowPos", formatWindowPlacement(placement), !options->hasIniFile(),
                       std::string());
}

// Menus, the command combo and the debug bars are set up before the window is shown. Without a
// view the work ends there.
void MainFrame::restoreState(int showCommand) {
    addEventMenuEntries();
    insertToolsMenuEntries();
    fillCommandCombo();
    debugBarManager()->createDebugBars(false);
    if (!m_view) return;
    WindowPlacement placement;
    if (loadWindowPlacement(placement)) {
        // A special show command, such as a minimized start, wins over the stored one. A normal
        // start takes the stored state, so a window that was closed maximized opens maximized.
        if (showCommand != SW_SHOWNORMAL) placement.showCmd = static_cast<unsigned>(showCommand);
        m_view->setPlacement(placement);
        m_view->show(static_cast<int>(placement.showCmd));
        getWorkspaceManager()->loadAppDockBars(true);
    } else {
        // With no stored placement the window appears at its default position, and the saved dock
        // bars are not loaded.
        m_view->show(showCommand);
    }
}

// ---------------------------------------------------------------------------
// Closing

bool MainFrame::onClose() {
    // Asks and decides, but does not end the session itself; saveStateForClose does that. False
    // keeps the window open.
    if (debuggerState()->isSessionActive() && askYesNo("This debugging session will be terminated.\n\nExit?",
                                                       XPROMPT_YES_NO, XPROMPT_ANSWER_YES) != XPROMPT_ANSWER_YES)
        return false;
    return saveStateForClose();
}

// Carries out the close: the debugger ends first, then the documents are asked about, then
// settings and project are saved, and the window goes last. False means that the user chose to
// stay.
bool MainFrame::saveStateForClose() {
    WaitCursor wait;
    // While this is set, openSourceLocation and refreshDebugWindows return at once, so the ending
    // session opens no new windows. Both refusals below must reset it, or the frame would go on
    // without showing stop locations.
    closingInProgress = true;
    if (debuggerState()->isSessionActive()) {
        // The session can still be active when endSession returns, so the loop after it waits in
        // steps of 250 ms until it is over.
        debuggerState()->endSession();
        while (debuggerState()->isSessionActive()) uiToolkit()->sleepMs(250);
    }
    const int answer = saveModifiedDocuments();
    if (answer == XPROMPT_ANSWER_CANCEL) {
        closingInProgress = false;
        return false;
    }
    // No means that edits will be lost, so it is confirmed once more. While commands run that
    // second question is left out.
    if (answer == XPROMPT_ANSWER_NO && !isCommandsRunning() &&
        askYesNo("Modified buffers exist.  Exit anyway?", XPROMPT_YES_NO, XPROMPT_ANSWER_YES) != XPROMPT_ANSWER_YES) {
        closingInProgress = false;
        return false;
    }
    saveRecentProjects();
    // The placement is read from the view, so this has to come before destroy.
    saveWindowPlacement();
    uiToolkit()->pumpMessages(500);
    {
        CoreRef core;
        XProjectRegistry* projects = core->getProjectRegistry();
        if (Project* project = activeProject()) {
            // Unlike closeProject, this saves a modified project without asking. The enclosing
            // block lets go of the core reference before the window is taken down.
            if (project->isModified()) project->save(false);
            projects->releaseProject(projects->getActiveProjectPath());
        }
    }
    debuggerState()->clearAllBreakpoints();
    exitWithoutSaving = true;
    getWorkspaceManager()->saveAppDockBars(true);
    if (m_view) m_view->destroy();
    return true;
}

// Acts only when a real, connected target is in use; a simulator or an unconnected target is left
// as it is. A running session is ended and waited for, otherwise the connection is closed
// directly. The message is posted in both cases.
void MainFrame::onPowerSuspend() {
    CoreRef core;
    XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
    XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
    if (target && tool && !tool->isSimulator(true) && target->getComm().isConnected()) {
        if (debuggerState()->isSessionActive()) {
            debuggerState()->endSession();
            while (debuggerState()->isSessionActive()) uiToolkit()->sleepMs(250);
        } else {
            target->getComm().disconnect();
        }
        core->getOutputBroker()->postLine("Debugger", "Debug session terminated due to system suspend.", 1);
    }
}

// ---------------------------------------------------------------------------
// Title, views and documents

std::string MainFrame::titleText() {
    // With project demo and a modified main.c the title reads "demo -- ", the version text, then "
    // -- main.c*". A part without its project or document is left out together with its dashes.
    std::string part1;
    if (Project* project = activeProject()) part1 = project->getName() + " -- ";
    const std::string part2 = VersionInfo::getVersionText("Velmora");
    std::string part3;
    if (IDocument* document = getActiveDocument())
        part3 = " -- " + document->getTitle() + (document->isModified() ? "*" : "");
    return XuString::format("%s%s%s", part1.c_str(), part2.c_str(), part3.c_str());
}

void MainFrame::updateTitle() {
    if (!m_view) return;
    // Off the user-interface thread (a project saved by a command script) the
    // title waits for the message loop.
    if (uiToolkit() && !uiToolkit()->isUiThread()) {
        post(FrameMessage{FM_UPDATE_TITLE});
        return;
    }
    m_view->setTitle(titleText());
}

// With post set, the update is queued and data travels as a bare pointer, so the object must live
// until the message is handled. Otherwise the views are updated before the call returns, which has
// to happen on the user-interface thread.
void MainFrame::updateAllViews(int hint, void* data, bool post) {
    if (post) {
        FrameMessage m{FM_UPDATE_ALL_VIEWS, hint};
        m.object = data;
        // The parameter hides the method of the same name, hence this->.
        this->post(std::move(m));
        return;
    }
    if (!checkUiThread("updating the views")) return;
    for (IDocument* document : documentHost()->documents()) document->updateAllViews(hint, data);
}

IDocument* MainFrame::getActiveDocument() { return documentHost()->activeDocument(); }

IView* MainFrame::getActiveView() { return documentHost()->activeView(); }

// Compares with isSameFile instead of by text, so that different spellings of one path can match.
// Null means that the file is not open.
IDocument* MainFrame::findOpenDocument(const std::string& path) {
    for (IDocument* document : documentHost()->documents())
        if (XuPath::isSameFile(document->getPathName(), path)) return document;
    return nullptr;
}

IView* MainFrame::findOpenView(const std::string& path) {
    IDocument* document = findOpenDocument(path);
    return document ? document->firstView() : nullptr;
}

// Looks for an open view, then opens the path as given, then tries it below each source folder. If
// none of these succeeds, the disassembly is shown instead.
void MainFrame::openSourceLocation(const std::string& path, bool post) {
    if (closingInProgress) return;
    if (post) {
        this->post(FrameMessage{FM_OPEN_SOURCE_LOCATION, 0, path});
        return;
    }
    if (!checkUiThread("opening the stop's source")) return;
    // Noted before anything is opened, because opening a document can move the focus and the end
    // of the method needs the earlier state.
    const bool disassemblyFocused = isDisassemblyFocused();
    IView* view = findOpenView(path);
    IDocument* document = view ? nullptr : documentHost()->openDocumentFile(path);
    if (!view && !document) {
        if (Project* project = activeProject()) {
            std::vector<std::string> folders;
            // The standard folders come first and the project's library folders after them, so
            // with two files of the same name the first folder in this order wins.
            getStandardSourceSearchPaths(folders);
            project->getLibrarySourceSearchPaths(folders);
            // A copy, because the separator is added to it: "C:/src" and "main.c" give
            // "C:/src/main.c".
            for (std::string folder : folders) {
                XuPath::addTrailingSeparator(folder);
                if ((view = findOpenView(folder + path))) break;
                if ((document = documentHost()->openDocumentFile(folder + path))) break;
            }
        }
    }
    if (!view && !document) {
        showDisassemblyWindow(true);
        return;
    }
    // This concerns a view that was open already; for a document opened just now view is null.
    if (view && debugBarManager()->hasBar("Disassembly") && !disassemblyFocused) {
        if (view->isMinimized()) view->restore();
        view->focus();
    }
    // If the user was working in the disassembly, the focus goes back there after the source has
    // been opened.
    if (debugBarManager()->hasBar("Disassembly") && disassemblyFocused) showDisassemblyWindow(true);
}

// Without a session, or while the frame closes, there is nothing to show. A hidden disassembly is
// shown without focus and moved to the address, a visible one without the focus is given it, and
// one that has the focus is left alone.
void MainFrame::refreshDebugWindows(unsigned long address, bool post) {
    if (closingInProgress || !debuggerState()->isSessionActive()) return;
    if (post) {
        FrameMessage m{FM_SHOW_DISASSEMBLY};
        m.value = static_cast<long>(address);
        this->post(std::move(m));
        return;
    }
    if (!checkUiThread("showing the disassembly")) return;
    IDebugBarManager* bars = debugBarManager();
    if (!bars->isBarVisible("Disassembly")) {
        bars->showDisassembly(false);
        bars->showAddress(address);
    } else if (!bars->disassemblyOwnsFocus()) {
        bars->showDisassembly(true);
    }
}

void MainFrame::showDisassemblyWindow(bool focus) { debugBarManager()->showDisassembly(focus); }

bool MainFrame::isDisassemblyFocused() {
    IDebugBarManager* bars = debugBarManager();
    return bars->isBarVisible("Disassembly") && bars->disassemblyOwnsFocus();
}

// ---------------------------------------------------------------------------
// Files changed on disk

void MainFrame::onActivate(bool active) {
    // Coming back from another program is the moment when its changes to open files are noticed.
    if (active) onFilesChangedOnDisk();
}

// Queued, so the questions appear from the message loop and not in the middle of the caller's
// work.
void MainFrame::requestFilesChangedCheck() { post(FrameMessage{FM_FILES_CHANGED_ON_DISK}); }

// Goes through the open documents and compares each file with its remembered time stamp. Unsaved
// edits are lost only after a Yes; the automatic reload applies to unmodified documents alone.
void MainFrame::onFilesChangedOnDisk() {
    Project* project = activeProject();
    AppOptions* options = appOptions();
    const bool autoReload = options && options->autoReload;
    for (IDocument* document : documentHost()->documents()) {
        const std::string path = document->getPathName();
        File file;
        if (project) file = project->getFileRegistry()->getFile(path);
        // Files that do not belong to the project are looked up among the workspace bar's outside
        // files. A document known to neither is skipped.
        if (!file.checkValid() && m_workspaceBar) file = m_workspaceBar->outsideFiles().getFile(path);
        if (!file.checkValid() || !file.hasChangedOnDisk()) continue;
        const std::string title = document->getTitle();
        // Refreshed before the question: closing the message box can activate the frame again, and
        // the same change would then be asked about twice. It also means that a No holds until the
        // file changes again.
        file.refreshTimeStamp();
        if (document->isModified()) {
            // No keeps the editor's text and its modified mark, so the edits are
            // still offered for saving when the window closes.
            if (askYesNo(XuString::format("File \"%s\" was externally modified. \nDo you want to reload it and lose "
                                          "the changes made in the source editor?",
                                          title.c_str()),
                         XPROMPT_YES_NO, XPROMPT_ANSWER_NO) == XPROMPT_ANSWER_YES) {
                document->setModified(false);
                document->updateAllViews(105, nullptr);
            }
        } else if (autoReload) {
            document->updateAllViews(105, nullptr);
        } else {
            document->setModified(false);
            if (askYesNo(XuString::format("File \"%s\" was externally modified. Reload?", title.c_str()),
                         XPROMPT_YES_NO, XPROMPT_ANSWER_NO) == XPROMPT_ANSWER_YES)
                document->updateAllViews(105, nullptr);
        }
    }
}

// Lists the modified documents that the project's registry knows and whose filter key is empty.
// The list is cleared first, so it is empty whenever the result is false, also without a project.
bool MainFrame::collectModifiedProjectFiles(std::vector<std::string>& paths) {
    paths.clear();
    Project* project = activeProject();
    if (!project) return false;
    for (IDocument* document : documentHost()->documents()) {
        if (!document->isModified()) continue;
        File file = project->getFileRegistry()->getFile(document->getPathName());
        if (file.checkValid() && file.getFilterKey().empty()) paths.push_back(document->getPathName());
    }
    return !paths.empty();
}

// ---------------------------------------------------------------------------
// Windows

int MainFrame::saveModifiedDocuments() {
    // With no document open the answer is Yes, so callers simply go on.
    int last = XPROMPT_ANSWER_YES;
    for (IDocument* document : documentHost()->documents()) {
        last = document->saveModifiedPrompt(0);
        // Cancel leaves the remaining documents unasked, but those already saved stay saved.
        // Otherwise the answer for the last document is returned.
        if (last == XPROMPT_ANSWER_CANCEL) break;
    }
    return last;
}
