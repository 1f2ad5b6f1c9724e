// The status bar's window.
#include "statuswindow.h"

#include <vector>

#include "editordialogs.h"

namespace {
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
}  // namespace

// The fields follow the order of status.indicators(). The message pane's -1 makes it take the
// width the others leave; a plain pane gets its sample text's width plus 16 pixels, so 50 becomes
// 66. The status is held by reference and must outlive the bar.
StatusWindow::StatusWindow(wxWindow* parent, IDEStatus& status)
    : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE), m_status(status) {
    const std::vector<int>& panes = status.indicators();
    std::vector<int> widths;
    for (int id : panes) {
        if (id == STATUS_MESSAGE) {
            widths.push_back(-1);
            continue;
        }
        if (id == STATUS_INCSEARCH) {
            widths.push_back(0);  // the box takes room only when it shows
            continue;
        }
        const std::string text = IDEStatus::widthText(id);
        widths.push_back(GetTextExtent(wx(text)).x + 16);
    }
    // Kept because the widths can only be set all together, and makeRoomForIncSearch changes just
    // one.
    m_widths = widths;
    SetFieldsCount(static_cast<int>(widths.size()), widths.data());
    m_position = new wxTextCtrl(this, wxID_ANY, "Ln 1, Col 1", wxPoint(0, 0), wxSize(120, 20),
                                wxTE_READONLY | wxTE_CENTRE | wxBORDER_NONE);
    m_position->SetBackgroundColour(GetBackgroundColour());
    // The box can ask for its room itself, without going through showIncSearch.
    m_incSearch = new IncSearchBox(this, [this](bool show) { makeRoomForIncSearch(show); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        placeChildren();
    });
    placeChildren();
}

// Texts come before the frame lays the bar out (a window manager shows the
// frame only once its frame is known): the window library takes no repaint
// of a pane of a negative size.
void StatusWindow::DoUpdateStatusText(int field) {
    wxRect r;
    if (!GetFieldRect(field, r) || r.width <= 0 || r.height <= 0) return;
    wxStatusBar::DoUpdateStatusText(field);
}

// Lays the two child controls over their panes, which the status bar does not do by itself. A pane
// that is absent or at most 4 pixels in either direction is passed over, so the closed search pane
// leaves its box at its last size.
void StatusWindow::placeChildren() {
    wxRect r;
    const int position = m_status.paneIndex(STATUS_POSITION);
    if (position >= 0 && GetFieldRect(position, r) && r.width > 4 && r.height > 4) m_position->SetSize(r.Deflate(1, 1));
    const int search = m_status.paneIndex(STATUS_INCSEARCH);
    if (search >= 0 && GetFieldRect(search, r) && r.width > 4 && r.height > 4) m_incSearch->SetSize(r);
}

void StatusWindow::setPaneText(int index, const std::string& text) {
    if (index >= 0 && index < GetFieldsCount()) SetStatusText(wx(text), index);
}

// The position stands in a read-only text control over its pane, not in the pane's own text;
// ChangeValue sets it without a text event.
void StatusWindow::setPositionText(const std::string& text) { m_position->ChangeValue(wx(text)); }

// Room is made first, so the box already has its place when it appears.
void StatusWindow::showIncSearch(bool show) {
    makeRoomForIncSearch(show);
    m_incSearch->Show(show);
}

// Changing field widths sends no size event, yet it can move the position pane as well, so the
// children are placed again here.
void StatusWindow::makeRoomForIncSearch(bool show) {
    const int index = m_status.paneIndex(STATUS_INCSEARCH);
    if (index < 0 || index >= static_cast<int>(m_widths.size())) return;
    m_widths[index] = show ? 230 : 0;
    SetStatusWidths(static_cast<int>(m_widths.size()), m_widths.data());
    placeChildren();
}

// The box is a child window of the bar and is deleted with it; callers only borrow the pointer.
IIncSearchWindow* StatusWindow::incSearchWindow() { return m_incSearch; }

void StatusWindow::setMinHeight(int pixels) { SetMinHeight(pixels); }
