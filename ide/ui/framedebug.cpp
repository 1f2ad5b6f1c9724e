// The main frame's Debug menu and the commands that show debug windows: run
// control through the debugger (refused while a command script runs, while
// a session is being started or while the target runs, as each command
// says), the breakpoint commands, the Debug Windows submenu built the first
// time the View menu drops down, the window toggles and the new memory and
// special function register windows, the context menu of the docking area,
// and Help Topics.
#include <atomic>

#include "commandtable.h"
#include "framemenus.h"
#include "mainframe.h"
#include "prompthandler.h"
#include "uiseams.h"
#include "uitoolkit.h"
#include "workspacebar.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"

namespace {

// Set once the Debug Windows submenu has been built; never cleared, so the
// submenu keeps the items of its first showing for the rest of the run.
std::atomic<bool> g_debugWindowsMenuBuilt{false};

// A session being started or a running target leaves the target alone.
bool targetBusy() { return debuggerState()->isStartingSession() || debuggerState()->isTargetRunning(); }

bool familyWithDebugWindows() {
    CoreRef core;
    const int family = core->getCpuRegistry()->getFamilyNumber();
    return family >= 0 && family <= 3;
}

}  // namespace

// ---------------------------------------------------------------------------
// Run control

void MainFrame::onDebugGo() {
    if (isCommandsRunning() || targetBusy()) return;
    debuggerState()->go();
}

void MainFrame::onDebugRunToCursor() {
    if (isCommandsRunning()) return;
    WaitCursor wait;
    if (targetBusy()) return;
    debuggerState()->runToCursor();
}

void MainFrame::onDebugStepInto() {
    if (isCommandsRunning()) return;
    WaitCursor wait;
    if (targetBusy()) return;
    debuggerState()->requestStep(isDisassemblyFocused() ? 0 : 2);
}

void MainFrame::onDebugStepOver() {
    if (isCommandsRunning() || targetBusy()) return;
    debuggerState()->requestStep(isDisassemblyFocused() ? 1 : 3);
}

void MainFrame::onDebugStepOut() {
    if (isCommandsRunning()) return;
    WaitCursor wait;
    if (targetBusy()) return;
    debuggerState()->requestStep(4);
}

void MainFrame::onDebugSetNextInstruction() {
    if (isCommandsRunning()) return;
    WaitCursor wait;
    if (targetBusy() || !getActiveView()) return;
    // The active view sets the program counter to its caret line.
    documentHost()->routeCommand(ID_DEBUG_SET_NEXT);
}

void MainFrame::onDebugBreak() {
    if (isCommandsRunning()) return;
    debuggerState()->halt();
}

void MainFrame::onDebugReset() {
    if (isCommandsRunning()) return;
    WaitCursor wait;
    debuggerState()->reset();
}

void MainFrame::onDebugStop() { debuggerState()->endSession(); }

void MainFrame::onDebugConnect() {
    if (isCommandsRunning()) return;
    WaitCursor wait;
    if (debuggerState()->isStartingSession() || debuggerState()->isSessionActive()) return;
    debuggerState()->startSession(0);
}

void MainFrame::onDebugDownload() {
    if (isCommandsRunning()) return;
    debuggerState()->loadExecutable(3);
}

void MainFrame::onDebugVerify() {
    if (isCommandsRunning()) return;
    debuggerState()->verifyExecutable(3);
}

void MainFrame::onRemoveAllBreakpoints() { debuggerState()->clearAllBreakpoints(); }

void MainFrame::onDisableAllBreakpoints() { debuggerState()->disableAllBreakpoints(); }

// ---------------------------------------------------------------------------
// Debug windows

bool MainFrame::debugWindowsMenuBuilt() const { return g_debugWindowsMenuBuilt; }

void resetEventMenuFlag();

void resetFrameMenuFlags() {
    g_debugWindowsMenuBuilt = false;
    resetEventMenuFlag();
}

std::vector<MenuEntry> MainFrame::updateDebugWindowsMenu() {
    if (g_debugWindowsMenuBuilt) return {};
    bool grayed = !debuggerState()->isSessionActive();
    {
        CoreRef core;
        XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
        std::string driver;
        if (!tool || !tool->getDriverFile(driver) || driver.empty()) grayed = true;
    }
    std::vector<MenuEntry> items;
    auto add = [&](int id) { items.push_back({id, menuText(id), !grayed}); };
    add(ID_DEBUG_WINDOW_REGISTERS);
    if (familyWithDebugWindows()) add(ID_DEBUG_WINDOW_SFR);
    add(ID_DEBUG_WINDOW_CLOCK);
    add(ID_DEBUG_WINDOW_MEMORY);
    add(ID_DEBUG_WINDOW_WATCH);
    add(ID_DEBUG_WINDOW_LOCALS);
    add(ID_DEBUG_WINDOW_CALL_STACK);
    add(ID_DEBUG_WINDOW_SYMBOLS);
    add(ID_DEBUG_WINDOW_DISASSEMBLY);
    if (debuggerState()->isIceSupportedByFamily()) add(ID_DEBUG_WINDOW_TRACE);
    add(ID_DEBUG_WINDOW_UART);
    g_debugWindowsMenuBuilt = true;
    return items;
}

void MainFrame::onToggleDebugWindow(const std::string& title) { debugBarManager()->toggleBar(title); }

void MainFrame::onNewSfrWindow() {
    for (int id = 38120; id <= 38129; ++id)
        if (!debugBarManager()->isBarIdVisible(id)) {
            debugBarManager()->showBarById(id, true);
            return;
        }
}

void MainFrame::onNewMemoryWindow() {
    for (int id = 38100; id <= 38109; ++id)
        if (!debugBarManager()->isBarIdVisible(id)) {
            debugBarManager()->showBarById(id, true);
            return;
        }
}

// ---------------------------------------------------------------------------
// The context menu of the docking area

std::vector<ContextMenuEntry> frameContextMenu(const std::vector<ToolBarRef>& toolBars) {
    std::vector<ContextMenuEntry> entries = {
        {ID_VIEW_OUTPUT, "&Output"},
        {ID_VIEW_WORKSPACE, "&Workspace"},
        {ID_VIEW_STATUS_BAR_PANE, "&Status Bar"},
        {ID_WORKBOOK_MODE, "Workbook &Mode"},
        {0, ""},
    };
    int listed = 0;
    for (const ToolBarRef& bar : toolBars) {
        if (listed == 21) break;
        if (!bar.customizable || bar.title == "Menu bar") continue;
        entries.push_back({static_cast<int>(bar.id), bar.title, bar.visible});
        ++listed;
    }
    entries.push_back({0, ""});
    entries.push_back({ID_TOOLS_CUSTOMIZE, "&Customize..."});
    return entries;
}

void keyboardContextMenuPosition(int clientX, int clientY, int clientWidth, int& x, int& y) {
    x = clientX + clientWidth / 4;
    y = clientY + 10;
}

void MainFrame::OnContextMenu(int x, int y) {
    if (!m_view) return;
    std::vector<ToolBarRef> bars;
    for (const ToolBarDef& def : toolBars(debuggerState()->isIceSupportedByFamily()))
        bars.push_back({def.id, def.title, true, m_view->isControlBarVisible(def.id)});
    std::vector<ContextMenuEntry> entries = frameContextMenu(bars);
    for (ContextMenuEntry& entry : entries)
        if (entry.command != 0 && entry.command < static_cast<int>(TOOLBAR_FILE))
            entry.checked = isCommandChecked(entry.command);
    if (x == -1 && y == -1) {
        int cx = 0, cy = 0, width = 0, height = 0;
        if (m_view->clientScreenRect(cx, cy, width, height)) keyboardContextMenuPosition(cx, cy, width, x, y);
    }
    m_view->popupContextMenu(entries, x, y);
}

// ---------------------------------------------------------------------------
// Help

void MainFrame::onHelpTopics() { helpBrowser()->showHelpFile(); }
