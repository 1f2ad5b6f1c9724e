// A pop-up menu whose entries stand for the debug windows' command numbers.
// Most of those numbers lie above the toolkit's range of item ids (it checks
// and complains on every menu that carries one), so each entry gets a small
// id of its own and the menu hands back the chosen entry's command number.
#pragma once
#include <wx/menu.h>
#include <wx/window.h>

#include <vector>

class CommandMenu {
public:
    wxMenuItem* append(int command, const wxString& text, wxItemKind kind = wxITEM_NORMAL) {
        m_commands.push_back(command);
        return m_menu.Append(kFirstId + static_cast<int>(m_commands.size()) - 1, text, "", kind);
    }
    wxMenuItem* appendCheck(int command, const wxString& text) { return append(command, text, wxITEM_CHECK); }
    void appendSeparator() { m_menu.AppendSeparator(); }
    // The command number of the entry chosen, wxID_NONE when none was.
    int popup(wxWindow* at, const wxPoint& where = wxDefaultPosition) {
        const int id = at->GetPopupMenuSelectionFromUser(m_menu, where);
        const int index = id - kFirstId;
        if (id == wxID_NONE || index < 0 || index >= static_cast<int>(m_commands.size())) return wxID_NONE;
        return m_commands[static_cast<std::size_t>(index)];
    }
    wxMenu& menu() { return m_menu; }

private:
    static constexpr int kFirstId = wxID_HIGHEST + 1;
    wxMenu m_menu;
    std::vector<int> m_commands;
};
