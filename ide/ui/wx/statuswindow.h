// The status bar's window: one field per pane of the presenter, the caret
// position in a read-only, centred box and the incremental-search box (its
// dialog comes with the editor).
#pragma once
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "idestatus.h"

class StatusWindow : public wxStatusBar, public IStatusBarView {
public:
    StatusWindow(wxWindow* parent, IDEStatus& status);

    void setPaneText(int index, const std::string& text) override;
    void setPositionText(const std::string& text) override;
    void showIncSearch(bool show) override;
    void setMinHeight(int pixels) override;

    wxTextCtrl* positionBox() const { return m_position; }

private:
    void placeChildren();

    IDEStatus& m_status;
    wxTextCtrl* m_position;
    wxTextCtrl* m_incSearch;
};
