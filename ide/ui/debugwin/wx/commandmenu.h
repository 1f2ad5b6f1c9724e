// A pop-up menu whose entries stand for the debug windows' command numbers.
// Most of those numbers lie above the toolkit's range of item ids (it checks
// and complains on every menu that carries one), so each entry takes the
// library id the frame's commands use and the menu hands back the chosen
// entry's command number.
#pragma once
#include <wx/menu.h>
#include <wx/window.h>

#include "commandids.h"

class CommandMenu {
public:
    wxMenuItem* append(int command, const wxString& text, wxItemKind kind = wxITEM_NORMAL) {
        return m_menu.Append(wxIdOfCommand(command), text, "", kind);
    }
    wxMenuItem* appendCheck(int command, const wxString& text) { return append(command, text, wxITEM_CHECK); }
    void appendSeparator() { m_menu.AppendSeparator(); }
    // The command number of the entry chosen, wxID_NONE when none was.
    int popup(wxWindow* at, const wxPoint& where = wxDefaultPosition) {
        const int id = at->GetPopupMenuSelectionFromUser(m_menu, where);
        const int command = id == wxID_NONE ? -1 : commandOfWxId(id);
        return command < 0 ? wxID_NONE : command;
    }

private:
    wxMenu m_menu;
};
