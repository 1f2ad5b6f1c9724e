// The main frame and the debugger core: the shell's debugger state over the
// Debugger object, and the frame's side of the debugger's user interface.
#include "framedebugger.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "breakpoint.h"
#include "breakpointmanager.h"
#include "cmdactions.h"
#include "debugdata.h"
#include "debugger.h"
#include "edithostctrl.h"
#include "ideservices.h"
#include "ideview.h"
#include "mainframe.h"
#include "programming.h"
#include "traceparts.h"
#include "uitoolkit.h"
#include "workspacemanager.h"
#include "xappoptions.h"
#include "xustring.h"

// ---------------------------------------------------------------------------
// CoreDebuggerState

namespace {

// Carries calls both ways between the shell and the process's Debugger object. Run control and
// state questions go out through CoreDebuggerState; the questions about a session or a running
// target look for an existing Debugger first and answer false without one. The debugger's requests
// come back through MainFrameDebuggerListener, which may be called from a worker thread: window
// work is then queued, questions about windows are refused, and runCommandText waits for the
// window thread. Queued work looks the frame up again, because it may be gone by the time the work
// runs. installFrameDebugger connects both objects, and removeFrameDebugger takes them away while
// the core configuration still exists.
Debugger* debuggerIfAny() { return Debugger::exists() ? &Debugger::instance() : nullptr; }

}  // namespace

bool CoreDebuggerState::isSessionActive() {
    Debugger* d = debuggerIfAny();
    return d && d->isSessionActive();
}

bool CoreDebuggerState::isStartingSession() {
    Debugger* d = debuggerIfAny();
    return d && d->sessionStarting.load();
}

// Reads the same flag as isTearingDown. The flag is reached through the class, not through an
// instance, so the answer is also available while no Debugger object exists.
bool CoreDebuggerState::isEndingSession() { return Debugger::tearingDown().load(); }

bool CoreDebuggerState::isTearingDown() { return Debugger::tearingDown().load(); }

bool CoreDebuggerState::isTargetRunning() {
    Debugger* d = debuggerIfAny();
    return d && d->isTargetRunning();
}

bool CoreDebuggerState::isIceSupportedByFamily() { return ::isIceSupported(false); }

bool CoreDebuggerState::isIceSupported(bool checkTool) { return ::isIceSupported(checkTool); }

// Without a Debugger object there is no session to end, so the call does nothing instead of
// reaching for instance().
void CoreDebuggerState::endSession() {
    if (Debugger* d = debuggerIfAny()) d->endSession();
}

void CoreDebuggerState::clearAllBreakpoints() { ::clearAllBreakpoints(); }

bool CoreDebuggerState::startSession(int mode) { return Debugger::instance().startSession(mode); }

bool CoreDebuggerState::go() { return Debugger::instance().go(); }

// The null argument stands in place of a location: the shell's command passes none of its own.
bool CoreDebuggerState::runToCursor() { return Debugger::instance().runToCursor(nullptr); }

bool CoreDebuggerState::requestStep(int kind) { return Debugger::instance().requestStep(kind); }

bool CoreDebuggerState::halt() { return Debugger::instance().halt(); }

bool CoreDebuggerState::reset() { return Debugger::instance().reset(); }

bool CoreDebuggerState::loadExecutable(int mode) { return Debugger::instance().loadExecutable("", mode, true); }

bool CoreDebuggerState::verifyExecutable(int mode) { return Debugger::instance().verifyExecutable("", mode); }

// Breakpoints are addressed by number, and each number is looked up again before use, so one that
// no longer resolves is skipped. The breakpoints stay in the manager; only their state changes.
// The release must match the acquire on every way out, so an early return added to the loop would
// have to release as well.
void CoreDebuggerState::disableAllBreakpoints() {
    BreakpointManager* manager = BreakpointManager::acquire();
    for (int number : manager->getAll())
        if (Breakpoint* breakpoint = manager->getBreakpoint(number)) breakpoint->disable();
    BreakpointManager::release();
}

void CoreDebuggerState::applyIceEventControl() { Debugger::instance().applyIceEventControl(); }

void CoreDebuggerState::downloadIceEvents() { Debugger::instance().downloadIceEvents(); }

// ---------------------------------------------------------------------------
// MainFrameDebuggerListener

namespace {

bool onUiThread() { return onUiThreadNow(); }

// Runs the work on the user-interface thread: at once there, else later.
void onUi(std::function<void()> work) {
    // On the window thread the work has finished when onUi returns; from another thread it has
    // only been queued. Work passed here must therefore capture by value, since the caller's
    // locals may be gone when it runs.
    if (onUiThread()) work();
    else uiToolkit()->callAfter(std::move(work));
}

// A question about the frame's windows (the active document, the caret, an
// editor's lines) has its answer only on the user-interface thread. Asked
// from another thread it is reported and left unanswered, and the caller
// goes on as without a window: sending it over and waiting would hang
// whenever the window thread itself waits for the asking thread (the end
// of a session waits for its step worker).
bool answerable(const char* question) { return checkUiThread(question); }

// Gives null both when no view is active and when the active view has no source view, so callers
// need a single test.
IDEView* activeSourceView(MainFrame& frame) {
    IView* view = frame.getActiveView();
    return view ? view->sourceView() : nullptr;
}

// The hint data of the views' debugger updates: the stop address, read when
// the update is asked for.
uint32_t g_stopAddress = 0;

// The hint points to static storage, so it stays valid for an update that is delivered after the
// caller has returned. Without a Debugger object the last address read is kept, which is 0 if none
// was ever read.
void* stopAddressHint() {
    if (Debugger* d = debuggerIfAny()) g_stopAddress = d->stopAddress();
    return &g_stopAddress;
}

const char* const kHistorySection = "CmdRunner";

}  // namespace

bool MainFrameDebuggerListener::showSourceFile(const std::string& path, bool post) {
    MainFrame* frame = mainFrame();
    if (!frame) return false;
    // While the application is closing the request is dropped but still reported as taken, so that
    // no window is opened late. A caller off the window thread gets a posted request even if it
    // asked for an immediate one.
    if (!closingInProgress) frame->openSourceLocation(path, post || !onUiThread());
    return true;
}

bool MainFrameDebuggerListener::showDisassemblyAt(uint32_t address, bool post) {
    MainFrame* frame = mainFrame();
    if (!frame) return false;
    frame->refreshDebugWindows(address, post || !onUiThread());
    return true;
}

bool MainFrameDebuggerListener::onSessionChanged(bool started) {
    if (!mainFrame()) return false;
    // Only the flag is captured, not the frame: the frame found above may be destroyed before
    // queued work runs, so it is looked up a second time inside.
    onUi([started] {
        if (MainFrame* frame = mainFrame()) showSessionChange(*frame, started);
    });
    return true;
}

void MainFrameDebuggerListener::showSessionChange(MainFrame& frame, bool started) {
    WaitCursor wait;
    if (started) {
        frame.showControlBar(TOOLBAR_DEBUG, true);
        frame.showControlBar(TOOLBAR_DEBUG_WINDOWS, true);
        // The layout is saved before the debug bars are created, so what is saved is the
        // arrangement without them. Creating them first would mix the session's windows into the
        // layout that the session's end restores.
        frame.getWorkspaceManager()->saveAppDockBars(true);
        debugBarManager()->createDebugBars(false);
        frame.updateAllViews(103, nullptr, false);
    } else {
        // Restoring comes before hiding. The two debug tool bars were already shown when the
        // layout was saved at the session's start, so hiding them first could be undone by the
        // load.
        frame.getWorkspaceManager()->loadAppDockBars(true);
        frame.showControlBar(TOOLBAR_DEBUG, false);
        frame.showControlBar(TOOLBAR_DEBUG_WINDOWS, false);
        // No session, no run state.
        setDebugStatePane(std::string(), true);
    }
}

bool MainFrameDebuggerListener::showStatusText(const std::string& text, bool post) {
    if (!mainFrame()) return false;
    setConnectionPane(text, post || !onUiThread());
    return true;
}

bool MainFrameDebuggerListener::saveAllDocuments() {
    MainFrame* frame = mainFrame();
    if (!frame || !answerable("saving the documents")) return false;
    WaitCursor wait;
    frame->saveModifiedSources();
    return true;
}

bool MainFrameDebuggerListener::postMessage(uint32_t message, std::uintptr_t, std::intptr_t lparam) {
    // The sender passes a heap-allocated string in lparam and gives up its ownership: it is
    // deleted here and must not be used after the call. A null pointer is allowed and empties the
    // pane.
    if (message == Debugger::WM_DEBUG_RUNSTATE) {
        auto* text = reinterpret_cast<std::string*>(lparam);
        setDebugStatePane(text ? *text : std::string(), true);
        delete text;
        return true;
    }
    if (message == Debugger::WM_DEBUG_TARGETSTOPPED) {
        if (!uiToolkit()) return false;
        // The stop is shown later, not inside the sender's call. By then the application may be
        // closing or the Debugger object may be gone, so both are tested when the work runs and
        // not when it is queued.
        uiToolkit()->callAfter([] {
            if (closingInProgress) return;
            WaitCursor wait;
            if (Debugger* d = debuggerIfAny()) d->showStopLocation(true, true);
        });
        return true;
    }
    return false;
}

bool MainFrameDebuggerListener::postResetCommand() {
    if (!mainFrame() || !uiToolkit()) return false;
    // The reset goes through the frame's command handler, as if chosen from the menu, and is
    // queued even on the window thread, so the caller returns before it starts.
    uiToolkit()->callAfter([] {
        if (MainFrame* frame = mainFrame()) frame->onCommand(ID_DEBUG_RESET);
    });
    return true;
}

bool MainFrameDebuggerListener::openSourceFile(const std::string& path) {
    MainFrame* frame = mainFrame();
    if (!frame || !answerable("opening a source window")) return false;
    // A file that already has a view counts as open and is not opened again. After opening, the
    // lookup is repeated, so the result tells whether a view really exists and not merely that the
    // attempt was made.
    if (frame->findOpenView(path)) return true;
    documentHost()->openDocumentFile(path);
    return frame->findOpenView(path) != nullptr;
}

bool MainFrameDebuggerListener::getActiveDocumentPath(std::string& path) {
    MainFrame* frame = mainFrame();
    if (!frame || !answerable("the active document")) return false;
    IDocument* document = frame->getActiveDocument();
    if (!document) return false;
    path = document->getPathName();
    return true;
}

bool MainFrameDebuggerListener::activateSourceFile(const std::string& path) {
    MainFrame* frame = mainFrame();
    if (!frame || !answerable("bringing a source window forward")) return false;
    // Must be read before the file is opened, because opening and focusing the source window move
    // the focus. With the value taken later, the Disassembly window would not be brought back at
    // the end.
    const bool disassemblyFocused = frame->isDisassemblyFocused();
    if (!openSourceFile(path)) return false;
    IView* view = frame->findOpenView(path);
    if (!view) return false;
    if (view->isMinimized()) view->restore();
    view->focus();
    if (disassemblyFocused) frame->showDisassemblyWindow(true);
    return true;
}

bool MainFrameDebuggerListener::getActiveLine(uint32_t& line) {
    MainFrame* frame = mainFrame();
    if (!frame || !answerable("the caret's line")) return false;
    IDEView* view = activeSourceView(*frame);
    if (!view) return false;
    const EditHostCtrl& ctrl = view->getEditHostCtrl();
    line = static_cast<uint32_t>(ctrl.lineFromPosition(ctrl.getCurrentPos()) + 1);
    return true;
}

bool MainFrameDebuggerListener::gotoLine(uint32_t line) {
    MainFrame* frame = mainFrame();
    if (!frame || !answerable("moving the caret")) return false;
    IDEView* view = activeSourceView(*frame);
    if (!view) return false;
    view->gotoLine(static_cast<int>(line), false);
    return true;
}

bool MainFrameDebuggerListener::updateDebugViews(bool post) {
    MainFrame* frame = mainFrame();
    if (!frame) return false;
    // From another thread (a step's worker as the target starts running)
    // the update goes to the frame's queue; the wait cursor belongs to the
    // window thread and is shown only there.
    if (post || !onUiThread()) {
        frame->updateAllViews(100, stopAddressHint(), true);
        return true;
    }
    WaitCursor wait;
    frame->updateAllViews(100, stopAddressHint(), false);
    return true;
}

bool MainFrameDebuggerListener::onBreakpointsChanged() {
    MainFrame* frame = mainFrame();
    if (!frame) return false;
    // Sent directly on the window thread and posted from any other; the hint carries the stop
    // address as it is at the moment of this call.
    frame->updateAllViews(101, stopAddressHint(), !onUiThread());
    return true;
}

bool MainFrameDebuggerListener::refreshCommandHistory() {
    if (!mainFrame()) return false;
    onUi([] {
        if (MainFrame* frame = mainFrame()) frame->fillCommandCombo();
    });
    return true;
}

bool MainFrameDebuggerListener::onConfigurationChanged() {
    if (!mainFrame()) return false;
    onUi([] {
        if (MainFrame* frame = mainFrame()) frame->fillConfigurationCombo();
    });
    return true;
}

bool MainFrameDebuggerListener::saveCommandHistory(const std::vector<std::string>& history, int limit) {
    MainFrame* frame = mainFrame();
    AppOptions* options = frame ? frame->appOptions() : nullptr;
    if (!options) return false;
    // The registry is used only when the options have no ini file. Loading derives the same flag
    // in the same way; if the two differed, a saved history would not be found again.
    const bool registry = !options->hasIniFile();
    options->setInt(kHistorySection, "CMD_Count", static_cast<int>(history.size()), registry, std::string());
    options->setInt(kHistorySection, "CMD_Max", limit, registry, std::string());
    // Entries are numbered from zero with at least two digits: the first is CMD_00, the eighth
    // CMD_07, the hundred and first CMD_100. Entries left from a longer history are not removed
    // here; they do no harm because loading stops at CMD_Count.
    for (std::size_t i = 0; i < history.size(); ++i)
        options->setString(kHistorySection, XuString::format("CMD_%02d", static_cast<int>(i)), history[i], registry,
                           std::string());
    return true;
}

bool MainFrameDebuggerListener::loadCommandHistory(std::vector<std::string>& history, int& limit) {
    MainFrame* frame = mainFrame();
    AppOptions* options = frame ? frame->appOptions() : nullptr;
    if (!options) return false;
    // The limit is found in two steps: the defaults file gives CMD_Max, or 15 if it has none, and
    // that value is then the fallback for the user's own setting. With 20 in the defaults file and
    // no user setting, the limit becomes 20.
    const int defaultLimit = options->getInt(kHistorySection, "CMD_Max", 15, false, options->getDefaultsFile());
    const bool registry = !options->hasIniFile();
    const int count = options->getInt(kHistorySection, "CMD_Count", 0, registry, std::string());
    limit = options->getInt(kHistorySection, "CMD_Max", defaultLimit, registry, std::string());
    for (int i = 0; i < count; ++i) {
        std::string line = options->getString(kHistorySection, XuString::format("CMD_%02d", i), std::string(), registry,
                                              std::string());
        // Lines are appended to whatever the caller's vector already holds. Missing or empty
        // entries are skipped, so the vector may grow by fewer than CMD_Count lines.
        if (!line.empty()) history.push_back(line);
    }
    return true;
}

bool MainFrameDebuggerListener::isMainWindowAvailable(bool& available) {
    available = mainFrame() != nullptr && mainFrame()->view() != nullptr;
    return true;
}

bool MainFrameDebuggerListener::isFileModified(bool& modified, std::vector<std::string>& paths) {
    MainFrame* frame = mainFrame();
    if (!frame || !answerable("the modified documents")) {
        // The paths are cleared on refusal so that the caller cannot take an old list for an
        // answer; the modified flag is left as it was.
        paths.clear();
        return false;
    }
    modified = frame->collectModifiedProjectFiles(paths);
    return true;
}

bool MainFrameDebuggerListener::setDebugMode(bool on) {
    MainFrame* frame = mainFrame();
    if (!frame) return false;
    frame->updateAllViews(on ? 103 : 104, nullptr, !onUiThread());
    return true;
}

bool MainFrameDebuggerListener::queryEditorLine(const std::string& path, int& count) {
    MainFrame* frame = mainFrame();
    if (!frame || !answerable("an editor's lines")) return false;
    IView* view = frame->findOpenView(path);
    IDEView* source = view ? view->sourceView() : nullptr;
    // A file that is not open in a source view gives false and leaves count untouched, so the
    // caller can tell this from an editor with few lines.
    if (!source) return false;
    count = static_cast<int>(source->getEditHostCtrl().getLineCount());
    return true;
}

bool MainFrameDebuggerListener::isIceSupported(bool& supported) {
    supported = debuggerState()->isIceSupportedByFamily();
    return true;
}

bool MainFrameDebuggerListener::isShuttingDown(bool& shuttingDown) {
    shuttingDown = closingInProgress.load();
    return true;
}

bool MainFrameDebuggerListener::exitApplication() {
    if (!mainFrame()) return false;
    onUi([] {
        if (MainFrame* frame = mainFrame()) frame->saveState();
    });
    return true;
}

bool MainFrameDebuggerListener::runCommandText(const std::string& line) {
    if (!mainFrame() || frameDestroyed) return false;
    // The window thread runs the line itself. Queuing it and then waiting would block the very
    // thread that has to run it.
    if (onUiThread()) {
        WaitCursor wait;
        mainFrame()->onRunCommandText(line);
        return true;
    }
    // Sent, not posted: the batch file's thread waits until the
    // user-interface thread has run its line. A frame that goes meanwhile
    // drops the line and lets the thread go on.
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool finished = false;
    };
    // Shared by the waiting thread and the queued work. If the wait is given up early, the work
    // may still run later, and its own reference keeps the mutex and the flag alive until then.
    auto done = std::make_shared<Done>();
    uiToolkit()->callAfter([done, line] {
        if (MainFrame* frame = mainFrame(); frame && !frameDestroyed) {
            WaitCursor wait;
            frame->onRunCommandText(line);
        }
        // Taken only after the command has run, so the waiting thread can keep waking and testing
        // the frame during a long command. The flag is set even when the line was dropped;
        // otherwise the waiting thread would not be released by it.
        std::lock_guard<std::mutex> lock(done->mutex);
        done->finished = true;
        done->cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(done->mutex);
    while (!done->finished) {
        // Queued work may never run once the frame goes, so the wait is cut into slices of 100 ms
        // and the frame is tested before each. The loop also absorbs wake-ups that come without
        // the flag being set.
        if (frameDestroyed || !mainFrame()) return false;
        done->cv.wait_for(lock, std::chrono::milliseconds(100));
    }
    return true;
}

bool MainFrameDebuggerListener::saveWorkspace() {
    if (!mainFrame()) return false;
    onUi([] {
        if (MainFrame* frame = mainFrame()) frame->updateAllDependencies();
    });
    return true;
}

// ---------------------------------------------------------------------------
// Installation

namespace {

// A function-local static has one address for the whole run, which removeFrameDebugger relies on
// when it compares the installed state with this one.
CoreDebuggerState& coreState() {
    static CoreDebuggerState state;
    return state;
}

MainFrameDebuggerListener& frameListener() {
    static MainFrameDebuggerListener listener;
    return listener;
}

}  // namespace

void installFrameDebugger() {
    registerDebuggerParts();
    registerTraceParts();
    registerProgrammingParts();
    velmora::cmdactions::installDebuggerCommandActions();
    setDebuggerState(&coreState());
    registerGuiListener(&frameListener());
}

void removeFrameDebugger() {
    // Cleared only if this file's state is still the installed one, so a state that somebody else
    // has set since is left alone.
    if (debuggerState() == &coreState()) setDebuggerState(nullptr);
    // The session ends and the object goes while the core configuration is
    // still there: the desktop's start-up holds the configuration and the
    // project model, so the debugger's services go down here, before them.
    IdeServices(IdeServices::Options()).shutDown();
    // Comes after the shutdown, so the frame's listener is still registered while the session is
    // being ended.
    unregisterGuiListener(&frameListener());
}
