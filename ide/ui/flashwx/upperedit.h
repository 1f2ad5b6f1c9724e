// Edits whose letters are kept in upper case as the user types.
#pragma once
#include <wx/textctrl.h>

// The GTK form of wxTextCtrl::ForceUpper leaves the caret in front of each
// character it inserts, so typed digits end up reversed ("480000" became
// "000084"). Instead the text is raised once the key is handled, with the
// caret where the user left it.
inline void keepUpperCase(wxTextCtrl* edit) {
    edit->Bind(wxEVT_TEXT, [edit](wxCommandEvent& e) {
        e.Skip();
        edit->CallAfter([edit] {
            const wxString value = edit->GetValue(), upper = value.Upper();
            if (value == upper) return;
            long from = 0, to = 0;
            edit->GetSelection(&from, &to);
            const long at = edit->GetInsertionPoint();
            edit->ChangeValue(upper);
            if (from != to) edit->SetSelection(from, to);
            else edit->SetInsertionPoint(at);
        });
    });
}
