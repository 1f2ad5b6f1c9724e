// The main frame's menu bar, tool bars, keys and status prompts.
#include "commandtable.h"

#include <functional>
#include <map>

#include "editorview.h"

namespace {

MenuItemDef item(int id, const char* text) { return MenuItemDef{id, text, {}}; }
MenuItemDef separator() { return MenuItemDef{0, "", {}}; }
MenuItemDef submenu(const char* text, std::vector<MenuItemDef> items) {
    return MenuItemDef{-1, text, std::move(items)};
}

}  // namespace

const std::vector<MenuDef>& mainMenu() {
    static const std::vector<MenuDef> menu = {
        {"&File",
         {item(ID_FILE_NEW, "&New File...\tCtrl+N"),
          item(ID_FILE_OPEN, "&Open File...\tCtrl+O"),
          item(ID_FILE_CLOSE, "&Close"),
          separator(),
          item(ID_FILE_NEW_PROJECT, "Ne&w Project..."),
          item(ID_FILE_OPEN_PROJECT, "Op&en Project..."),
          item(ID_FILE_SAVE_PROJECT, "Save Pro&ject"),
          item(ID_FILE_CLOSE_PROJECT, "C&lose Project"),
          separator(),
          item(ID_FILE_SAVE, "&Save\tCtrl+S"),
          item(ID_FILE_SAVE_AS, "Save &As...\tF12"),
          item(ID_FILE_SAVE_ALL, "Sa&ve All\tCtrl+Shift+S"),
          separator(),
          item(ID_FILE_PRINT, "&Print...\tCtrl+P"),
          item(ID_FILE_PRINT_SETUP, "P&rint Setup..."),
          item(ID_FILE_PAGE_SETUP, "Page Set&up..."),
          separator(),
          submenu("Recent &Files", {item(ID_FILE_MRU_FILE1, "Recent File")}),
          submenu("&Recent Projects", {item(ID_RECENT_PROJECT_FIRST, "&Projects")}),
          separator(),
          item(ID_APP_EXIT, "E&xit")}},
        {"&Edit",
         {item(ID_EDIT_UNDO, "&Undo\tCtrl+Z"), item(ID_EDIT_REDO, "&Redo\tCtrl+Y"), separator(),
          item(ID_EDIT_CUT, "Cu&t\tCtrl+X"), item(ID_EDIT_COPY, "&Copy\tCtrl+C"), item(ID_EDIT_PASTE, "&Paste\tCtrl+V"),
          item(ID_EDIT_DELETE_SELECTION, "&Delete"), item(ID_EDIT_SELECT_ALL, "Select A&ll"), separator(),
          item(ID_EDIT_FIND, "&Find...\tCtrl+F"), item(ID_FIND_IN_FILES, "Fi&nd in Files...\tCtrl+Shift+F"),
          item(ID_EDIT_REPLACE, "R&eplace...\tCtrl+H"), item(ID_GOTO_LINE, "Go to &Line...\tCtrl+G"),
          item(ID_INCREMENTAL_SEARCH, "&Incremental Search...\tCtrl+I"), separator(),
          item(ID_EDIT_BREAKPOINTS, "Manage &Breakpoints..."),
          item(ID_MANAGE_ABBREVIATIONS, "Manage &Abbreviations...")}},
        {"&View",
         {item(ID_VIEW_WORKSPACE, "&Workspace"), item(ID_VIEW_OUTPUT, "&Output"),
          submenu("&Debug Windows", {item(ID_VIEW_DEBUG_WINDOWS, "Debug Windows")}),
          item(ID_VIEW_STATUS_BAR, "&Status Bar")}},
        {"&Project",
         {item(ID_PROJECT_ADD_FILES, "&Add Files..."), item(ID_PROJECT_REMOVE_SELECTED, "&Remove Selected File(s)"),
          separator(), item(ID_PROJECT_SETTINGS, "&Settings...\tAlt+F7"),
          item(ID_PROJECT_EXPORT_MAKEFILE, "&Export Makefile...")}},
        {"&Build",
         {item(ID_BUILD_COMPILE, "&Compile/Assemble\tCtrl+F7"), item(ID_BUILD_BUILD, "&Build\tF7"),
          item(ID_BUILD_REBUILD_ALL, "&Rebuild All"), item(ID_BUILD_CLEAN, "Clean"),
          item(ID_BUILD_STOP, "&Stop Build\tCtrl+Break"), separator(),
          item(ID_BUILD_UPDATE_DEPENDENCIES, "&Update All Dependencies"), separator(),
          item(ID_BUILD_SET_CONFIGURATION, "Set &Active Configuration..."),
          item(ID_BUILD_MANAGE_CONFIGURATIONS, "Manage Con&figurations...")}},
        {"&Debug",
         {item(ID_DEBUG_GO, "&Go\tF5"), item(ID_DEBUG_RUN_TO_CURSOR, "Run to &Cursor\tCtrl+F10"),
          item(ID_DEBUG_BREAK, "&Break\tCtrl+F5"), item(ID_DEBUG_STOP, "&Stop Debugging\tShift+F5"),
          item(ID_DEBUG_RESET, "&Reset\tCtrl+Shift+F5"), separator(), item(ID_DEBUG_STEP_INTO, "Step &Into\tF11"),
          item(ID_DEBUG_STEP_OVER, "Step &Over\tF10"), item(ID_DEBUG_STEP_OUT, "Step O&ut\tShift+F11"),
          item(ID_DEBUG_SET_NEXT, "Set &Next Instruction\tShift+F10"), separator(),
          item(ID_DEBUG_CONNECT, "Connect To Target"), item(ID_DEBUG_DOWNLOAD, "Download Code"),
          item(ID_DEBUG_VERIFY, "Verify Download")}},
        {"&Tools", {item(ID_TOOLS_CUSTOMIZE, "&Customize..."), item(ID_TOOLS_OPTIONS, "&Options...")}},
        {"&Window",
         {item(ID_WINDOW_NEW, "&New Window"), item(ID_WINDOW_CLOSE_ALL, "Close &All"), separator(),
          item(ID_WORKBOOK_MODE, "Workbook &Mode")}},
        {"&Help",
         {item(ID_HELP_INDEX, "&Help Topics..."), item(ID_HELP_HOTKEYS, "Help Hot&keys..."), separator(),
          item(ID_APP_ABOUT, "&About...")}},
    };
    return menu;
}

const std::vector<ToolBarDef>& toolBars(bool withTrace) {
    static const std::vector<ToolBarDef> common = {
        {TOOLBAR_FILE,
         "File",
         0,
         true,
         {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_ALL, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
          ID_EDIT_DELETE_SELECTION, 0, ID_FILE_PRINT, 0, ID_VIEW_WORKSPACE, ID_VIEW_OUTPUT}},
        {TOOLBAR_BUILD,
         "Build",
         TOOLBAR_FILE,
         true,
         {ID_BUILD_SET_CONFIGURATION, 0, ID_BUILD_COMPILE, ID_BUILD_BUILD, ID_BUILD_REBUILD_ALL, ID_BUILD_STOP, 0,
          ID_DEBUG_CONNECT, ID_DEBUG_DOWNLOAD, ID_DEBUG_RESET, ID_DEBUG_GO, ID_DEBUG_BREAKPOINT,
          ID_DEBUG_ENABLE_BREAKPOINT, ID_DEBUG_REMOVE_ALL_BREAKPOINTS}},
        {TOOLBAR_FIND, "Find", TOOLBAR_BUILD, true, {ID_FIND_IN_FILES, ID_EDIT_FIND}},
        {TOOLBAR_DEBUG,
         "Debug",
         0,
         false,
         {ID_DEBUG_DOWNLOAD, ID_DEBUG_VERIFY, 0, ID_DEBUG_RESET, ID_DEBUG_STOP, 0, ID_DEBUG_GO, ID_DEBUG_RUN_TO_CURSOR,
          ID_DEBUG_BREAK, 0, ID_DEBUG_STEP_INTO, ID_DEBUG_STEP_OVER, ID_DEBUG_STEP_OUT, ID_DEBUG_SET_NEXT, 0,
          ID_DEBUG_BREAKPOINT, ID_DEBUG_ENABLE_BREAKPOINT, ID_DEBUG_DISABLE_ALL_BREAKPOINTS,
          ID_DEBUG_REMOVE_ALL_BREAKPOINTS}},
        {TOOLBAR_COMMAND, "Command Processor", 0, true, {ID_COMMAND_RUN, ID_COMMAND_STOP, ID_COMMAND_COMBO}},
        {TOOLBAR_BOOKMARKS,
         "Bookmarks",
         TOOLBAR_COMMAND,
         false,
         {ID_TOGGLE_BOOKMARK, ID_NEXT_BOOKMARK, ID_PREVIOUS_BOOKMARK, ID_REMOVE_ALL_BOOKMARKS}},
    };
    static const std::vector<int> debugWindows = {
        ID_DEBUG_WINDOW_REGISTERS,   ID_DEBUG_WINDOW_SFR,    ID_DEBUG_WINDOW_CLOCK,      ID_DEBUG_WINDOW_MEMORY,
        ID_DEBUG_WINDOW_WATCH,       ID_DEBUG_WINDOW_LOCALS, ID_DEBUG_WINDOW_CALL_STACK, ID_DEBUG_WINDOW_SYMBOLS,
        ID_DEBUG_WINDOW_DISASSEMBLY, ID_DEBUG_WINDOW_UART};
    static std::vector<ToolBarDef> withTraceBars, withoutTraceBars;
    std::vector<ToolBarDef>& bars = withTrace ? withTraceBars : withoutTraceBars;
    if (bars.empty()) {
        bars = common;
        ToolBarDef windows{TOOLBAR_DEBUG_WINDOWS, "Debug Windows", TOOLBAR_DEBUG, false, debugWindows};
        if (withTrace) windows.buttons.push_back(ID_DEBUG_WINDOW_TRACE);
        bars.push_back(windows);
    }
    return bars;
}

const std::vector<AcceleratorDef>& accelerators() {
    static const std::vector<AcceleratorDef> keys = {
        {VKEY_MINUS, ACCEL_ALT, ID_DEBUG_WINDOW_TRACE},
        {'0', ACCEL_ALT, ID_DEBUG_WINDOW_REGISTERS},
        {'1', ACCEL_ALT, ID_DEBUG_WINDOW_SFR},
        {'2', ACCEL_ALT, ID_DEBUG_WINDOW_CLOCK},
        {'3', ACCEL_ALT, ID_DEBUG_WINDOW_MEMORY},
        {'4', ACCEL_ALT, ID_DEBUG_WINDOW_WATCH},
        {'5', ACCEL_ALT, ID_DEBUG_WINDOW_LOCALS},
        {'6', ACCEL_ALT, ID_DEBUG_WINDOW_CALL_STACK},
        {'7', ACCEL_ALT, ID_DEBUG_WINDOW_SYMBOLS},
        {'8', ACCEL_ALT, ID_DEBUG_WINDOW_DISASSEMBLY},
        {'9', ACCEL_ALT, ID_DEBUG_WINDOW_UART},
        {'B', ACCEL_CTRL, ID_EXPAND_ABBREVIATION},
        {'C', ACCEL_CTRL, ID_EDIT_COPY},
        {'F', ACCEL_CTRL, ID_EDIT_FIND},
        {'F', ACCEL_CTRL | ACCEL_SHIFT, ID_FIND_IN_FILES},
        {'G', ACCEL_CTRL, ID_GOTO_LINE},
        {'G', ACCEL_ALT, ID_OPEN_INCLUDE},
        {'H', ACCEL_CTRL, ID_EDIT_REPLACE},
        {'I', ACCEL_CTRL, ID_INCREMENTAL_SEARCH},
        {'M', ACCEL_CTRL, ID_BLOCK_COMMENT},
        {'M', ACCEL_CTRL | ACCEL_SHIFT, ID_BLOCK_UNCOMMENT},
        {'N', ACCEL_CTRL, ID_FILE_NEW},
        {'O', ACCEL_CTRL, ID_FILE_OPEN},
        {'P', ACCEL_CTRL, ID_FILE_PRINT},
        {'S', ACCEL_CTRL, ID_FILE_SAVE},
        {'S', ACCEL_CTRL | ACCEL_SHIFT, ID_FILE_SAVE_ALL},
        {'V', ACCEL_CTRL, ID_EDIT_PASTE},
        {'V', ACCEL_CTRL | ACCEL_SHIFT, ID_EDIT_PASTE_SPECIAL},
        {VKEY_CANCEL, ACCEL_CTRL, ID_BUILD_STOP},
        {VKEY_DELETE, ACCEL_ALT, ID_REMOVE_FILE},
        {VKEY_F1, 0, ID_HELP_F1},
        {VKEY_F1, ACCEL_SHIFT, ID_CONTEXT_HELP},
        {VKEY_F10, 0, ID_DEBUG_STEP_OVER},
        {VKEY_F10, ACCEL_CTRL, ID_DEBUG_RUN_TO_CURSOR},
        {VKEY_F10, ACCEL_SHIFT, ID_DEBUG_SET_NEXT},
        {VKEY_F11, 0, ID_DEBUG_STEP_INTO},
        {VKEY_F11, ACCEL_SHIFT, ID_DEBUG_STEP_OUT},
        {VKEY_F12, 0, ID_FILE_SAVE_AS},
        {VKEY_F12, ACCEL_CTRL, ID_EXPORT_PROJECT},
        {VKEY_F12, ACCEL_SHIFT, ID_FILE_SAVE},
        {VKEY_F12, ACCEL_CTRL | ACCEL_SHIFT, ID_IMPORT_PROJECT},
        {VKEY_F2, 0, ID_NEXT_BOOKMARK},
        {VKEY_F2, ACCEL_CTRL, ID_TOGGLE_BOOKMARK},
        {VKEY_F2, ACCEL_ALT, ID_NEXT_BOOKMARK_SELECT},
        {VKEY_F2, ACCEL_SHIFT, ID_PREVIOUS_BOOKMARK},
        {VKEY_F2, ACCEL_CTRL | ACCEL_SHIFT, ID_REMOVE_ALL_BOOKMARKS},
        {VKEY_F2, ACCEL_ALT | ACCEL_SHIFT, ID_PREVIOUS_BOOKMARK_SELECT},
        {VKEY_F3, 0, editorcmd::FIND_AGAIN},
        {VKEY_F3, ACCEL_CTRL, editorcmd::FIND_NEXT_SELECTED},
        {VKEY_F3, ACCEL_SHIFT, editorcmd::FIND_PREVIOUS},
        {VKEY_F3, ACCEL_CTRL | ACCEL_SHIFT, editorcmd::FIND_PREVIOUS_SELECTED},
        {VKEY_F4, 0, ID_NEXT_MESSAGE},
        {VKEY_F4, ACCEL_SHIFT, ID_PREVIOUS_MESSAGE},
        {VKEY_F5, 0, ID_DEBUG_GO},
        {VKEY_F5, ACCEL_CTRL, ID_DEBUG_BREAK},
        {VKEY_F5, ACCEL_SHIFT, ID_DEBUG_STOP},
        {VKEY_F5, ACCEL_CTRL | ACCEL_SHIFT, ID_DEBUG_RESET},
        {VKEY_F7, 0, ID_BUILD_BUILD},
        {VKEY_F7, ACCEL_CTRL, ID_BUILD_COMPILE},
        {VKEY_F7, ACCEL_ALT, ID_PROJECT_SETTINGS},
        {VKEY_F8, 0, ID_NEXT_OUTPUT_PANE},
        {VKEY_F9, 0, ID_DEBUG_BREAKPOINT},
        {VKEY_F9, ACCEL_CTRL | ACCEL_SHIFT, ID_DEBUG_REMOVE_ALL_BREAKPOINTS},
        {'W', ACCEL_CTRL, ID_SHOW_WHITESPACE},
        {'X', ACCEL_CTRL, ID_EDIT_CUT},
        {'Y', ACCEL_CTRL, ID_EDIT_REDO},
        {'Z', ACCEL_CTRL, ID_EDIT_UNDO},
    };
    return keys;
}

std::string acceleratorText(const AcceleratorDef& key) {
    std::string text;
    if (key.modifiers & ACCEL_CTRL) text += "Ctrl+";
    if (key.modifiers & ACCEL_ALT) text += "Alt+";
    if (key.modifiers & ACCEL_SHIFT) text += "Shift+";
    if (key.key >= VKEY_F1 && key.key <= VKEY_F12) return text + "F" + std::to_string(key.key - VKEY_F1 + 1);
    switch (key.key) {
        case VKEY_DELETE: return text + "Delete";
        case VKEY_CANCEL: return text + "Break";
        case VKEY_MINUS: return text + "-";
        default: return text + static_cast<char>(key.key);
    }
}

std::string acceleratorTextOf(int command) {
    const AcceleratorDef* found = nullptr;
    for (const AcceleratorDef& a : accelerators()) {
        if (a.command != command) continue;
        if (found) return "";
        found = &a;
    }
    return found ? acceleratorText(*found) : "";
}

namespace {

const std::map<int, std::string>& prompts() {
    static const std::map<int, std::string> table = {
        {ID_FILE_NEW, "Create a new file\nNew File"},
        {ID_FILE_OPEN, "Open an existing file\nOpen File"},
        {ID_FILE_SAVE, "Save the active document\nSave"},
        {ID_FILE_PRINT, "Print the active document\nPrint"},
        {ID_FILE_PAGE_SETUP, "Change the headers, footers and margins of printed pages\nPage Setup"},
        {ID_FILE_NEW_PROJECT, "Create a new project"},
        {ID_FILE_OPEN_PROJECT, "Opens an existing project"},
        {ID_FILE_SAVE_PROJECT, "Saves the current project"},
        {ID_FILE_CLOSE_PROJECT, "Close the current project"},
        {ID_FILE_SAVE_ALL, "Save All Documents\nSave All"},
        {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
        {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
        {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
        {ID_EDIT_DELETE_SELECTION, "Delete the selection\nDelete"},
        {ID_EDIT_FIND, "Find the specified text\nFind"},
        {ID_VIEW_WORKSPACE, "Show or hide the workspace\nWorkspace"},
        {ID_VIEW_OUTPUT, "Show or hide the output window\nOutput"},
        {ID_WORKBOOK_MODE, "Show documents as worksheets in a workbook"},
        {ID_REDRAW_NORMAL, "Normal, unoptimized redraw performance for control bars"},
        {ID_REDRAW_OPTIMIZED, "Apply control bar redraw optimizations"},
        {ID_BUILD_BUILD, "Build the project\nBuild"},
        {ID_BUILD_REBUILD_ALL, "Rebuild the project and all dependencies\nRebuild All"},
        {ID_BUILD_COMPILE, "Compile/assemble the file\nCompile/Assemble File"},
        {ID_BUILD_CLEAN, "Delete intermediate and output files"},
        {ID_BUILD_STOP, "Stops a running build\nStop Build"},
        {ID_BUILD_UPDATE_DEPENDENCIES, "Update dependencies for all configurations"},
        {ID_PROJECT_EXPORT_MAKEFILE, "Export project to makefile"},
        {ID_PROJECT_ADD_FILES, "Add files to this project"},
        {ID_PROJECT_SETTINGS, "Edit project build and debug settings"},
        {ID_PROJECT_REMOVE_SELECTED, "Remove the selected files from the project"},
        {ID_BUILD_MANAGE_CONFIGURATIONS, "Manage configurations\nManage Configurations"},
        {ID_BUILD_SET_CONFIGURATION, "Select a build configuration\nSelect Build Configuration"},
        {ID_RECENT_PROJECT_FIRST, "Open this project"},
        {ID_REMOVE_FILE, "&Remove File"},
        {ID_PROJECT_SETTINGS_DIALOG, "Settings"},
        {ID_FIND_IN_FILES, "Find in Files\nFind in Files"},
        {ID_GOTO_LINE, "Go to line\nGo to Line"},
        {ID_HELP_INDEX, "List Help topics\nHelp Topics"},
        {ID_DEBUG_GO, "Start or continue the program\nGo"},
        {ID_DEBUG_RESET, "Reset the target\nReset"},
        {ID_DEBUG_CONNECT, "Connect to the target\nConnect To Target"},
        {ID_DEBUG_DOWNLOAD, "Download the code to the target\nDownload Code"},
        {ID_DEBUG_BREAKPOINT, "Insert or remove a breakpoint\nInsert/Remove Breakpoint"},
        {ID_DEBUG_ENABLE_BREAKPOINT, "Enable or disable a breakpoint\nEnable/Disable Breakpoint"},
        {ID_DEBUG_REMOVE_ALL_BREAKPOINTS, "Remove all breakpoints\nRemove All Breakpoints"},
        {ID_COMMAND_RUN, "Run the specified command\nRun command"},
        {ID_COMMAND_STOP, "Stop the specified command\nStop command"},
        {ID_DEBUG_RUN_TO_CURSOR, "Run the program to the line of the cursor\nRun to Cursor"},
        {ID_DEBUG_BREAK, "Stop the running program\nBreak"},
        {ID_DEBUG_STOP, "End the debug session\nStop Debugging"},
        {ID_DEBUG_STEP_INTO, "Step into the next statement\nStep Into"},
        {ID_DEBUG_STEP_OVER, "Step over the next statement\nStep Over"},
        {ID_DEBUG_STEP_OUT, "Step out of the current function\nStep Out"},
        {ID_DEBUG_SET_NEXT, "Make the line of the cursor the next to run\nSet Next Instruction"},
        {ID_DEBUG_VERIFY, "Verify the code in the target\nVerify Download"},
        {ID_DEBUG_DISABLE_ALL_BREAKPOINTS, "Disable all breakpoints\nDisable All Breakpoints"},
        {ID_EDIT_BREAKPOINTS, "Manage the breakpoints\nManage Breakpoints"},
        {ID_VIEW_DEBUG_WINDOWS, "Open the selected debug window"},
        {ID_DEBUG_WINDOW_REGISTERS, "Show/hide the Registers window\nRegisters"},
        {ID_DEBUG_WINDOW_SFR, "Show the Special Function Registers window\nSpecial Function Registers"},
        {ID_DEBUG_WINDOW_CLOCK, "Show/hide the Clock window\nClock"},
        {ID_DEBUG_WINDOW_MEMORY, "Open a Memory window\nMemory"},
        {ID_DEBUG_WINDOW_WATCH, "Show/hide the Watch windows\nWatch"},
        {ID_DEBUG_WINDOW_LOCALS, "Show/hide the Locals window\nLocals"},
        {ID_DEBUG_WINDOW_CALL_STACK, "Show/hide the CallStack window\nCall Stack"},
        {ID_DEBUG_WINDOW_SYMBOLS, "Show/hide the Symbols window\nSymbols"},
        {ID_DEBUG_WINDOW_DISASSEMBLY, "Show the Disassembly window\nDisassembly"},
        {ID_DEBUG_WINDOW_TRACE, "Show/hide the Trace window\nTrace"},
        {ID_DEBUG_WINDOW_UART, "Show/hide the Simulated UART Output window\nSimulated UART Output"},
        {ID_TOOLS_FLASH_LOADER, "Run the application flash loader"},
        {ID_TOOLS_OTP, "Run the application OTP Programming"},
        {ID_TOOLS_CRC, "Show CRC of the internal flash"},
        {ID_TOOLS_FIRMWARE_UPGRADE, "Firmware upgrade (selected debug tool)"},
        {ID_TOOLS_CONVERTER, "Tconvert utility"},
        {ID_TOOLS_CUSTOMIZE, "Customize the tool bars\nCustomize"},
        {ID_TOOLS_OPTIONS, "Change the IDE's options\nOptions"},
        {ID_HELP_HOTKEYS, "Display a List of Hot keys and their description"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
        {ID_EXPORT_PROJECT, "Export the project as a command script"},
        {ID_IMPORT_PROJECT, "Import a project from a command script"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    };
    return table;
}

}  // namespace

std::string statusPrompt(int command) {
    auto it = prompts().find(command);
    if (it == prompts().end()) return std::string();
    return it->second.substr(0, it->second.find('\n'));
}

std::string toolTip(int command) {
    auto it = prompts().find(command);
    if (it == prompts().end()) {
        std::string text = menuText(command);
        std::string plain;
        for (char c : text.substr(0, text.find('\t')))
            if (c != '&') plain += c;
        while (!plain.empty() && plain.back() == '.') plain.pop_back();
        return plain;
    }
    const std::size_t nl = it->second.find('\n');
    return nl == std::string::npos ? it->second : it->second.substr(nl + 1);
}

namespace {

// The Debug Windows submenu's entries, built when the View menu first drops
// down: their texts carry the key names the accelerator table binds.
const std::map<int, std::string>& debugWindowTexts() {
    static const std::map<int, std::string> table = {
        {ID_DEBUG_WINDOW_REGISTERS, "&Registers\tAlt+0"},
        {ID_DEBUG_WINDOW_SFR, "S&pecial Function Registers\tAlt+1"},
        {ID_DEBUG_WINDOW_CLOCK, "&Clock\tAlt+2"},
        {ID_DEBUG_WINDOW_MEMORY, "&Memory\tAlt+3"},
        {ID_DEBUG_WINDOW_WATCH, "&Watch\tAlt+4"},
        {ID_DEBUG_WINDOW_LOCALS, "&Locals\tAlt+5"},
        {ID_DEBUG_WINDOW_CALL_STACK, "Call &Stack\tAlt+6"},
        {ID_DEBUG_WINDOW_SYMBOLS, "S&ymbols\tAlt+7"},
        {ID_DEBUG_WINDOW_DISASSEMBLY, "&Disassembly\tAlt+8"},
        {ID_DEBUG_WINDOW_TRACE, "&Trace\tAlt+T"},
        {ID_DEBUG_WINDOW_UART, "Simulated &UART Output\tAlt+9"},
    };
    return table;
}

}  // namespace

std::string menuText(int command) {
    const auto window = debugWindowTexts().find(command);
    if (window != debugWindowTexts().end()) return window->second;
    std::string found;
    std::function<void(const std::vector<MenuItemDef>&)> walk = [&](const std::vector<MenuItemDef>& items) {
        for (const MenuItemDef& i : items) {
            if (!found.empty()) return;
            if (i.id == command) found = i.text;
            walk(i.items);
        }
    };
    for (const MenuDef& m : mainMenu()) walk(m.items);
    return found;
}
