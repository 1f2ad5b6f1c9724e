// The status bar's window: one field per pane of the presenter, the caret
// position in a read-only, centred box and the incremental-search box (its
// dialog comes with the editor).
#pragma once
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <vector>

#include "idestatus.h"

class IncSearchBox;

class StatusWindow : public wxStatusBar, public IStatusBarView {
public:
    StatusWindow(wxWindow* parent, IDEStatus& status);

    void setPaneText(int index, const std::string& text) override;
    void setPositionText(const std::string& text) override;
    void showIncSearch(bool show) override;
    void setMinHeight(int pixels) override;
    IIncSearchWindow* incSearchWindow() override;

    wxTextCtrl* positionBox() const { return m_position; }
    IncSearchBox* incSearchBox() const { return m_incSearch; }

protected:
    // A pane without room (the frame has not laid the bar out yet) is not
    // repainted: the text shows with the bar's first paint.
    void DoUpdateStatusText(int field) override;

private:
    void placeChildren();
    // The search box's pane takes room only while the box shows.
    void makeRoomForIncSearch(bool show);

    IDEStatus& m_status;
    wxTextCtrl* m_position;
    IncSearchBox* m_incSearch;
    std::vector<int> m_widths;
};
