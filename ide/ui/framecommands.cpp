// The main frame's command map for the debug, debug-window, command
// processor, project, tools, view and help commands: one table from command
// id to handler.
#include <functional>
#include <map>

#include "commandtable.h"
#include "helpbrowser.h"
#include "mainframe.h"
#include "uiseams.h"

namespace {

using Handler = std::function<void(MainFrame&, int command)>;

// Wraps a handler that takes no argument: the member pointer is kept by value and the command id
// is dropped. A method that must know which id it was called for can't go through here, which is
// why onProjectSettings has lambdas of its own in the table.
Handler call(void (MainFrame::*member)()) {
    return [member](MainFrame& frame, int) { (frame.*member)(); };
}

// The lambda keeps the pointer, not a copy of the text, and the table lives until the program
// ends, so the title must last as long; a string literal does. The same text goes on to the debug
// bar manager's toggleBar, which gets nothing else to find the window by.
Handler toggle(const char* title) {
    return [title](MainFrame& frame, int) { frame.onToggleDebugWindow(title); };
}

// Passes the id on to DialogMakers, so one handler serves the breakpoints, hot keys and About
// entries alike.
Handler dialog() {
    return [](MainFrame& frame, int command) { DialogMakers::run(command, frame); };
}

// F1: the help of the docked window with the keyboard, else the frame's
// own help request.
Handler contextHelp() {
    return [](MainFrame& frame, int) {
        IMainFrameView* view = frame.view();
        // A docked window that has shown its own help ends the request; going on would open the
        // frame's help as well.
        if (view && view->helpOnFocusedBar()) return;
        // Without a view the place keeps its initial values and the frame's help is still asked
        // for.
        HelpRequestPlace place;
        if (view) view->helpPlace(place.printPreview, place.otherWindowActive, place.floatingWindow);
        showApplicationHelp(*helpBrowser(), kFrameHelpContext, place);
    };
}

// Built on the first call and shared from then on. No handler holds a frame, since each gets it as
// an argument. An id listed twice would keep its first entry and silently lose the later one.
const std::map<int, Handler>& handlers() {
    static const std::map<int, Handler> table = {
        // Debug menu and the Debug tool bar.
        {ID_DEBUG_GO, call(&MainFrame::onDebugGo)},
        {ID_DEBUG_RUN_TO_CURSOR, call(&MainFrame::onDebugRunToCursor)},
        {ID_DEBUG_STEP_INTO, call(&MainFrame::onDebugStepInto)},
        {ID_DEBUG_STEP_OVER, call(&MainFrame::onDebugStepOver)},
        {ID_DEBUG_STEP_OUT, call(&MainFrame::onDebugStepOut)},
        {ID_DEBUG_SET_NEXT, call(&MainFrame::onDebugSetNextInstruction)},
        {ID_DEBUG_BREAK, call(&MainFrame::onDebugBreak)},
        {ID_DEBUG_RESET, call(&MainFrame::onDebugReset)},
        {ID_DEBUG_STOP, call(&MainFrame::onDebugStop)},
        {ID_DEBUG_CONNECT, call(&MainFrame::onDebugConnect)},
        {ID_DEBUG_DOWNLOAD, call(&MainFrame::onDebugDownload)},
        {ID_DEBUG_VERIFY, call(&MainFrame::onDebugVerify)},
        {ID_DEBUG_REMOVE_ALL_BREAKPOINTS, call(&MainFrame::onRemoveAllBreakpoints)},
        {ID_DEBUG_DISABLE_ALL_BREAKPOINTS, call(&MainFrame::onDisableAllBreakpoints)},
        {ID_EDIT_BREAKPOINTS, dialog()},
        // Debug windows.
        {ID_DEBUG_WINDOW_REGISTERS, toggle("Registers")},
        {ID_DEBUG_WINDOW_CLOCK, toggle("Clock")},
        {ID_DEBUG_WINDOW_WATCH, toggle("Watch")},
        {ID_DEBUG_WINDOW_LOCALS, toggle("Locals")},
        {ID_DEBUG_WINDOW_CALL_STACK, toggle("Call Stack")},
        {ID_DEBUG_WINDOW_SYMBOLS, toggle("Symbols")},
        {ID_DEBUG_WINDOW_DISASSEMBLY, toggle("Disassembly")},
        {ID_DEBUG_WINDOW_TRACE, toggle("Trace")},
        {ID_DEBUG_WINDOW_UART, toggle("Simulated UART Output")},
        {ID_DEBUG_WINDOW_SFR, call(&MainFrame::onNewSfrWindow)},
        {ID_DEBUG_WINDOW_MEMORY, call(&MainFrame::onNewMemoryWindow)},
        // The Command Processor.
        {ID_COMMAND_RUN, call(&MainFrame::runCommand)},
        {ID_COMMAND_STOP, call(&MainFrame::stopCommand)},
        // Projects.
        {ID_EXPORT_PROJECT, call(&MainFrame::onExportProject)},
        {ID_IMPORT_PROJECT, call(&MainFrame::onImportProject)},
        {ID_PROJECT_ADD_FILES, call(&MainFrame::onAddFiles)},
        {ID_REMOVE_FILE, call(&MainFrame::onRemoveFile)},
        {ID_PROJECT_SETTINGS, [](MainFrame& f, int c) { f.onProjectSettings(c); }},
        {ID_PROJECT_SETTINGS_DIALOG, [](MainFrame& f, int c) { f.onProjectSettings(c); }},
        {ID_BUILD_MANAGE_CONFIGURATIONS, call(&MainFrame::onManageConfigurations)},
        {ID_BUILD_SET_CONFIGURATION, call(&MainFrame::onSetActiveConfiguration)},
        // Tools and the Edit menu's emulator entries.
        {ID_TOOLS_FLASH_LOADER, call(&MainFrame::onFlashLoader)},
        {ID_TOOLS_TRACE_AND_EVENTS, call(&MainFrame::onTraceAndEventSystem)},
        {ID_TOOLS_OTP, call(&MainFrame::onOtpProgramming)},
        {ID_TOOLS_FILE_CHECKSUM, call(&MainFrame::onFileChecksum)},
        {ID_TOOLS_CRC, call(&MainFrame::onShowCrc)},
        {ID_TOOLS_FIRMWARE_UPGRADE, call(&MainFrame::onFirmwareUpgrade)},
        {ID_TOOLS_CONVERTER, call(&MainFrame::onRunConverter)},
        {ID_TOOLS_CUSTOMIZE, call(&MainFrame::onToolsCustomize)},
        {ID_EDIT_EVENT_SYSTEM, call(&MainFrame::onEventSystem)},
        {ID_EDIT_CLEAR_TRACE, call(&MainFrame::onClearTrace)},
        // Help: the topics here, the hot keys and the About box through the
        // windows' makers.
        {ID_HELP_INDEX, call(&MainFrame::onHelpTopics)},
        {ID_HELP_F1, contextHelp()},
        {ID_CONTEXT_HELP, contextHelp()},
        {ID_HELP_HOTKEYS, dialog()},
        {ID_APP_ABOUT, dialog()},
    };
    return table;
}

}  // namespace

// True means the id belongs here, not that anything happened: Go during a running command script
// returns at once and still gives true. The table is tried first, then the status bar, then the
// tool bars.
bool MainFrame::onFrameCommand(int command) {
    if (auto it = handlers().find(command); it != handlers().end()) {
        it->second(*this, command);
        return true;
    }
    // The second id is the one the docking area's context menu sends; both flip the same bar, and
    // without a view both are still taken as handled.
    if (command == ID_VIEW_STATUS_BAR || command == ID_VIEW_STATUS_BAR_PANE) {
        if (m_view) m_view->showStatusBar(!m_view->isStatusBarShown());
        return true;
    }
    // A tool bar chosen in the context menu of the docking area.
    for (const ToolBarDef& bar : toolBars(debuggerState()->isIceSupportedByFamily()))
        if (static_cast<int>(bar.id) == command) {
            // Flips the bar: a visible one gives !(true && true), so false hides it. Without a
            // view the bar counts as hidden and true is passed.
            showControlBar(bar.id, !(m_view && m_view->isControlBarVisible(bar.id)));
            return true;
        }
    // Also reached by the id of a tool bar that the list for the current CPU family leaves out.
    return false;
}
