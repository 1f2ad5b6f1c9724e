// The source view's popup menus as wx menus: the context menu, whose choice
// arrives as an ordinary command of the main window, and the clipboard-ring
// menu, whose choice comes back to the caller.
#pragma once
#include "debugeditcontroller.h"

class WxEditPopupMenus : public IEditPopupMenus {
public:
    int trackPopupMenu(IDEView* view, const std::vector<EditMenuEntry>& entries, int x, int y,
                       bool returnCommand) override;
    void clientToScreen(int& x, int& y) override;
};

// Installs the wx menus and the debugger's controller for every new source view.
void installSourceViewController();
