// The parts of the main window that the frame's commands change as the IDE's
// state changes, as the presenters see them: the menu bar whose Tools and
// Edit menus gain and lose entries (a menu is found by the command of its
// first entry), the command box of the Command Processor tool bar, and the
// context menu of the docking area.
#pragma once
#include <string>
#include <vector>

class IMenuBarEditor {
public:
    virtual ~IMenuBarEditor() = default;
    // Top-level menus by position, from 0.
    virtual int menuCount() = 0;
    virtual int itemCount(int menu) = 0;
    // The command of the item at the position: 0 for a separator, -1 for a
    // submenu or a position past the end.
    virtual int itemCommand(int menu, int position) = 0;
    // The item's text (its "\t" key name included).
    virtual std::string itemText(int menu, int position) = 0;
    virtual void insertItem(int menu, int position, int command, const std::string& text) = 0;
    virtual void insertSeparator(int menu, int position) = 0;
    virtual void deleteItem(int menu, int position) = 0;
    // Enables or greys every item of the command.
    virtual void enableCommand(int command, bool enable) = 0;
    virtual bool isCommandEnabled(int command) = 0;
};

// The top-level menu whose first entry is the command, searched from the
// last menu backwards; -1 when none is.
int findMenuByFirstCommand(IMenuBarEditor& menus, int command);
// The position of the first item of the command in the menu; -1 when absent.
int findMenuItem(IMenuBarEditor& menus, int menu, int command);

class ICommandComboView {
public:
    virtual ~ICommandComboView() = default;
    // The text in the box's edit field.
    virtual std::string text() = 0;
    virtual void setText(const std::string& text) = 0;
    // The list below it.
    virtual int count() = 0;
    virtual std::string entry(int index) = 0;
    virtual void insert(int index, const std::string& text) = 0;
    virtual void remove(int index) = 0;
    virtual void clear() = 0;
    // False once the box's window is gone.
    virtual bool exists() = 0;
    virtual void focus() = 0;
};

// One item of the context menu of the docking area: a command (0: a
// separator) with its text and whether it shows a check mark.
struct ContextMenuEntry {
    int command = 0;
    std::string text;
    bool checked = false;
};

// A tool bar of the frame as the context menu lists it.
struct ToolBarRef {
    unsigned id = 0;
    std::string title;
    bool customizable = true;
    bool visible = true;
};

// The context menu: the four bar commands, a separator, one item per
// customizable tool bar (not the one titled "Menu bar", at most 21), a
// separator and "&Customize...".
std::vector<ContextMenuEntry> frameContextMenu(const std::vector<ToolBarRef>& toolBars);
// Where a context menu opened from the keyboard goes: a quarter of the
// client width across and 10 pixels down.
void keyboardContextMenuPosition(int clientX, int clientY, int clientWidth, int& x, int& y);

// The once-per-run flags of the dynamic menus (the Debug Windows submenu
// built, the Edit menu's emulator entries added) cleared, as at the start of
// a run; for tests, which make several frames in one process.
void resetFrameMenuFlags();
