// The source view's popup menus.
#include "editpopupmenus.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "commandids.h"

namespace {

// Shows the editor's popup menus over the focused window and hands the choice back in one of two
// ways: as a menu event sent to the top-level window, or as an entry number returned to the
// caller. The installer at the end registers both the menus and the controller factory with the
// editor's own layer.
std::unique_ptr<IdeEditController> makeController(IDEView* view) { return std::make_unique<DebugEditController>(view); }

}  // namespace

int WxEditPopupMenus::trackPopupMenu(IDEView*, const std::vector<EditMenuEntry>& entries, int x, int y,
                                     bool returnCommand) {
    wxWindow* window = wxWindow::FindFocus();
    if (!window || entries.empty()) return 0;
    // The ring's entries are numbered from 1; wx ids must not be the
    // toolkit's own, so they are offset while the menu is shown.
    const int ringBase = wxID_HIGHEST + 1000;
    wxMenu menu;
    for (const EditMenuEntry& entry : entries) {
        if (entry.id == 0) {
            // An entry with id 0 is a separator; one that comes before any item is dropped, so the
            // menu never opens with a line.
            if (menu.GetMenuItemCount() > 0) menu.AppendSeparator();
            continue;
        }
        // Ring entry 3 is shown as ringBase + 3, and the subtraction below gives 3 back.
        const int id = returnCommand ? ringBase + entry.id : wxIdOfCommand(entry.id);
        wxString text = wxString::FromUTF8(entry.text.c_str());
        // Doubled so that a ring text such as a&b shows its ampersand instead of turning it into a
        // mnemonic.
        if (returnCommand) text.Replace("&", "&&");
        wxMenuItem* item = entry.checked ? menu.AppendCheckItem(id, text) : menu.Append(id, text);
        if (entry.checked) item->Check(true);
        item->Enable(entry.enabled);
    }
    const wxPoint point = window->ScreenToClient(wxPoint(x, y));
    const int chosen = window->GetPopupMenuSelectionFromUser(menu, point);
    // A dismissed menu gives 0, the same answer as no focus or no entries.
    if (chosen == wxID_NONE) return 0;
    if (returnCommand) return chosen - ringBase;
    // The selection call returns the id without sending a menu event, so the command is sent here
    // and has been handled by the time this method returns.
    wxWindow* top = wxGetTopLevelParent(window);
    if (top) {
        wxCommandEvent command(wxEVT_MENU, chosen);
        command.SetEventObject(top);
        top->GetEventHandler()->ProcessEvent(command);
    }
    return commandOfWxId(chosen);
}

void WxEditPopupMenus::clientToScreen(int& x, int& y) {
    if (wxWindow* window = wxWindow::FindFocus()) window->ClientToScreen(&x, &y);
}

void installSourceViewController() {
    // Static because the pointer registered below is used long after this function returns.
    static WxEditPopupMenus menus;
    setEditPopupMenus(&menus);
    IDEView::setControllerFactory(&makeController);
}
