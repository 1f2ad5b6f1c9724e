// The main frame's commands as data: the menu bar (menu 128), the seven tool
// bars, the accelerator table (67 keys) and the status prompts. The wx view
// builds its menus, tool bars and keys from these tables; the presenter and
// the tests read the same ids and texts.
#pragma once
#include <string>
#include <vector>

// Command ids of the frame (menu, tool bar and key commands).
enum : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PAGE_SETUP = 57605,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_MRU_FILE1 = 57616,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_INDEX = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_PASTE_SPECIAL = 57639,
    ID_EDIT_REPLACE = 57641,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_WINDOW_NEW = 57648,
    ID_VIEW_OUTPUT = 32778,
    ID_VIEW_WORKSPACE = 32787,
    ID_WORKBOOK_MODE = 32776,
    ID_REDRAW_NORMAL = 32784,
    ID_REDRAW_OPTIMIZED = 32785,
    ID_DEBUG_STEP_INTO = 32792,
    ID_DEBUG_STEP_OVER = 32793,
    ID_DEBUG_STEP_OUT = 32794,
    ID_DEBUG_RUN_TO_CURSOR = 32795,
    ID_FILE_SAVE_ALL = 32796,
    ID_DEBUG_STOP = 32797,
    ID_EDIT_DELETE_SELECTION = 32798,
    ID_TOOLS_CUSTOMIZE = 32820,
    ID_FIND_IN_FILES = 32826,
    ID_DEBUG_BREAKPOINT = 32841,
    ID_DEBUG_REMOVE_ALL_BREAKPOINTS = 32859,
    ID_BUILD_BUILD = 32869,
    ID_BUILD_REBUILD_ALL = 32870,
    ID_BUILD_CLEAN = 32871,
    ID_BUILD_COMPILE = 32872,
    ID_FILE_OPEN_PROJECT = 32874,
    ID_FILE_SAVE_PROJECT = 32875,
    ID_PROJECT_SETTINGS = 32876,
    ID_PROJECT_EXPORT_MAKEFILE = 32877,
    ID_DEBUG_GO = 32892,
    ID_BUILD_STOP = 32894,
    ID_FILE_NEW_PROJECT = 32899,
    ID_PROJECT_ADD_FILES = 32900,
    ID_TOOLS_OPTIONS = 32901,
    ID_BUILD_SET_CONFIGURATION = 32903,
    ID_BUILD_MANAGE_CONFIGURATIONS = 32904,
    ID_BUILD_UPDATE_DEPENDENCIES = 32905,
    ID_DEBUG_RESET = 32906,
    ID_DEBUG_BREAK = 32907,
    ID_EDIT_BREAKPOINTS = 32926,
    ID_COMMAND_RUN = 32927,
    ID_COMMAND_COMBO = 32929,
    ID_FILE_CLOSE_PROJECT = 32961,
    ID_WINDOW_CLOSE = 32963,
    ID_WINDOW_CLOSE_ALL = 32964,
    ID_VIEW_DEBUG_WINDOWS = 32971,
    ID_GOTO_LINE = 32983,
    ID_DEBUG_ENABLE_BREAKPOINT = 32987,
    ID_DEBUG_DISABLE_ALL_BREAKPOINTS = 32988,
    ID_DEBUG_SET_NEXT = 32990,
    ID_HELP_F1 = 32992,
    ID_EXPORT_PROJECT = 32993,
    ID_IMPORT_PROJECT = 32995,
    ID_PROJECT_REMOVE_SELECTED = 33006,
    ID_DEBUG_CONNECT = 33007,
    ID_DEBUG_DOWNLOAD = 33008,
    ID_VIEW_STATUS_BAR = 33029,
    ID_COMMAND_STOP = 33032,
    ID_DEBUG_VERIFY = 33044,
    ID_NEXT_MESSAGE = 33047,
    ID_HELP_HOTKEYS = 33048,
    ID_INCREMENTAL_SEARCH = 33049,
    ID_NEXT_OUTPUT_PANE = 33050,
    ID_MANAGE_ABBREVIATIONS = 33051,
    ID_PREVIOUS_MESSAGE = 33055,
    ID_REMOVE_FILE = 40001,
    ID_PROJECT_SETTINGS_DIALOG = 40003,
    ID_RECENT_PROJECT_FIRST = 40130,
    ID_RECENT_PROJECT_LAST = 40137,
    ID_EXPAND_ABBREVIATION = 61868,
    // The debug windows.
    ID_DEBUG_WINDOW_CLOCK = 32915,
    ID_DEBUG_WINDOW_REGISTERS = 32916,
    ID_DEBUG_WINDOW_WATCH = 32920,
    ID_DEBUG_WINDOW_LOCALS = 32921,
    ID_DEBUG_WINDOW_DISASSEMBLY = 32922,
    ID_DEBUG_WINDOW_SYMBOLS = 32925,
    ID_DEBUG_WINDOW_TRACE = 32928,
    ID_DEBUG_WINDOW_SFR = 32950,
    ID_DEBUG_WINDOW_CALL_STACK = 32978,
    ID_DEBUG_WINDOW_MEMORY = 32982,
    ID_DEBUG_WINDOW_UART = 33038,
    // The Tools menu's dynamic entries and the Edit menu's emulator entries.
    ID_TOOLS_TRACE_AND_EVENTS = 32933,
    ID_TOOLS_FLASH_LOADER = 33027,
    ID_TOOLS_OTP = 33028,
    ID_TOOLS_FILE_CHECKSUM = 33033,
    ID_TOOLS_FIRMWARE_UPGRADE = 33037,
    ID_TOOLS_CRC = 33039,
    ID_TOOLS_CONVERTER = 33040,
    ID_EDIT_EVENT_SYSTEM = 1382,
    ID_EDIT_CLEAR_TRACE = 1383,
    // The platform's status-bar command (the frame's context menu).
    ID_VIEW_STATUS_BAR_PANE = 59393,
    // The hot-key window's tool bar.
    ID_HOTKEYS_PRINT = 33053,
    ID_HOTKEYS_COPY = 33054,
    // Commands of the source and disassembly views that the frame's keys and
    // the Bookmarks bar reach. A view's own F9 (the editing kit's Toggle
    // Breakpoint) toggles at its caret as the frame's Toggle Breakpoint does.
    ID_OPEN_INCLUDE = 237,
    ID_SHOW_WHITESPACE = 4128,
    ID_NEXT_BOOKMARK_SELECT = 4129,
    ID_PREVIOUS_BOOKMARK_SELECT = 4130,
    ID_BLOCK_COMMENT = 40194,
    ID_BLOCK_UNCOMMENT = 40195,
    ID_TOGGLE_LINE_COMMENT = 40196,
    ID_EDIT_TOGGLE_BREAKPOINT = 45266,
    ID_TOGGLE_BOOKMARK = 45267,
    ID_NEXT_BOOKMARK = 45300,
    ID_PREVIOUS_BOOKMARK = 45333,
    ID_REMOVE_ALL_BOOKMARKS = 45366,
    // Status panes with an enabling rule: the run state and overtype.
    ID_PANE_RUN_STATE = 103,
    ID_PANE_OVERTYPE = 59140,
};

// Control ids of the tool bars' combo boxes.
enum : int { COMBO_FIND = 61447, COMBO_CONFIGURATION = 61448, COMBO_COMMAND = 61450 };

// Tool-bar ids.
enum : unsigned {
    TOOLBAR_FILE = 59392,
    TOOLBAR_BUILD = 59396,
    TOOLBAR_FIND = 59397,
    TOOLBAR_DEBUG = 59398,
    TOOLBAR_DEBUG_WINDOWS = 59399,
    TOOLBAR_COMMAND = 59400,
    TOOLBAR_BOOKMARKS = 59402,
};

struct MenuItemDef {
    int id = 0;                      // 0: a separator; -1: a submenu
    std::string text;                // with its "\t" key name
    std::vector<MenuItemDef> items;  // a submenu's entries
};

struct MenuDef {
    std::string title;
    std::vector<MenuItemDef> items;
};

struct ToolBarDef {
    unsigned id;
    std::string title;
    unsigned nextTo;  // 0: the first bar or a new row
    bool visible;
    std::vector<int> buttons;  // 0 a separator
};

struct AcceleratorDef {
    int key;  // a key code (letters and digits as characters, the others below)
    unsigned modifiers;
    int command;
};

enum : unsigned { ACCEL_CTRL = 1, ACCEL_SHIFT = 2, ACCEL_ALT = 4 };
// Key codes of the keys that are no characters.
enum : int {
    VKEY_F1 = 0x70,
    VKEY_F2,
    VKEY_F3,
    VKEY_F4,
    VKEY_F5,
    VKEY_F6,
    VKEY_F7,
    VKEY_F8,
    VKEY_F9,
    VKEY_F10,
    VKEY_F11,
    VKEY_F12,
    VKEY_DELETE = 0x2E,
    VKEY_CANCEL = 0x03,
    VKEY_MINUS = 0xBD,
};

const std::vector<MenuDef>& mainMenu();
const std::vector<ToolBarDef>& toolBars(bool withTrace);
// The frame's keys: the one table of what each key does. The wx view makes
// its accelerators from it and the Help Hotkeys window names the keys it
// binds from it.
const std::vector<AcceleratorDef>& accelerators();
// A key as the IDE writes it: "Ctrl+", "Alt+" and "Shift+" in that order
// before the key's name ("Ctrl+Shift+F9", "Alt+0", "Ctrl+Break").
std::string acceleratorText(const AcceleratorDef& key);
// The text of the key the table binds to a command; "" when it binds none
// or more than one.
std::string acceleratorTextOf(int command);
// A command's status prompt ("text\ntool tip"): the status line text.
std::string statusPrompt(int command);
// The tool tip (the part after "\n"), or the prompt when there is none.
std::string toolTip(int command);
// The menu text of a command as the menu table holds it ("" when none).
std::string menuText(int command);
