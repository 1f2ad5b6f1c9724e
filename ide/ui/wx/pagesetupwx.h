// The wx window of the Page Setup dialog: the variable list with "&Add" and
// "&Reset", the three header and three footer parts, the four margins and
// the line that shows the part being edited. The presenter (PageSetup)
// decides; this window only moves texts between it and the controls.
// runPageSetup is the editor view's page set-up command: the values come
// from the profile and go back to it only when the dialog ends with OK.
#pragma once
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>

#include "ideoptionsdlgs.h"

class PageSetupWindow : public wxDialog {
public:
    PageSetupWindow(wxWindow* parent, PageSetup& dialog);

    // The part fields 1..6 (header left, middle, right, footer left,
    // middle, right) and the margin fields 1..4 (left, right, top, bottom).
    wxTextCtrl* partField(int part) const { return m_parts[static_cast<std::size_t>(part - 1)]; }
    wxTextCtrl* marginField(int margin) const { return m_margins[static_cast<std::size_t>(margin - 1)]; }
    wxListBox* variableList() const { return m_variables; }
    wxStaticText* infoLine() const { return m_info; }
    // What "&Add" and OK do, callable without a click.
    void addVariable();
    bool accept();

private:
    void showParts();
    void showInfo();

    PageSetup& m_dialog;
    std::array<wxTextCtrl*, 6> m_parts{};
    std::array<wxTextCtrl*, 4> m_margins{};
    wxListBox* m_variables = nullptr;
    wxStaticText* m_info = nullptr;
};

// The page set-up command: loads the profile's page set-up, runs the
// dialog modally over the parent and saves the values after OK; true when
// it ended with OK.
bool runPageSetup(wxWindow* parent);
