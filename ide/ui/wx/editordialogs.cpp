// The go-to-line dialog and the incremental-search box.
#include "editordialogs.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/valtext.h>

#include "findinfileswindow.h"
#include "findreplacewindow.h"
#include "wxtoolkit.h"

namespace {

// Puts wx windows behind two editor presenters: GotoWindow for a modal dialog, IncSearchBox for a
// panel that is shown and hidden. User events go to the presenter, which reads and drives the
// window through the interface methods. GotoWindow gets its presenter when it is made;
// IncSearchBox has none until bind() is called.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string std8(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

GotoWindow::GotoWindow(wxWindow* parent, GotoDlg& presenter)
    : wxDialog(parent, wxID_ANY, "Go to Line Number"), m_presenter(presenter) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_line = new wxTextCtrl(this, 1215, "", wxDefaultPosition, wxSize(110, -1), 0, wxTextValidator(wxFILTER_DIGITS));
    auto* go = new wxButton(this, wxID_OK, "Go To");
    go->SetDefault();
    sizer->Add(m_line, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    sizer->Add(go, 0, wxTOP | wxBOTTOM | wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
    SetSizerAndFit(sizer);
    m_line->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_presenter.onLineChanged(); });
    // The event is not skipped, so wxDialog's own OK handling does not close the window; that is
    // left to endDialog().
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.onOK(); }, wxID_OK);
    CentreOnParent();
}

// ChangeValue sends no wxEVT_TEXT, so text set by the presenter does not come back to it as
// onLineChanged().
void GotoWindow::setLineText(const std::string& text) { m_line->ChangeValue(wx(text)); }

// Returns at most 2047 bytes; an empty box gives an empty string.
std::string GotoWindow::lineText() { return std8(m_line->GetLineText(0)).substr(0, 2047); }

void GotoWindow::selectLineText() {
    m_line->SelectAll();
    m_line->ShowPosition(0);
}

void GotoWindow::endDialog(bool ok) { EndModal(ok ? wxID_OK : wxID_CANCEL); }

IncSearchBox::IncSearchBox(wxWindow* parent, std::function<void(bool)> onShow)
    : wxPanel(parent, 440), m_onShow(std::move(onShow)) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Search for:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 3);
    m_text = new wxTextCtrl(this, 999, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_next = new wxButton(this, 1000, ">", wxDefaultPosition, wxSize(24, -1), wxBU_EXACTFIT);
    sizer->Add(m_text, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(m_next, 0, wxALIGN_CENTER_VERTICAL);
    SetSizer(sizer);
    // Typing passes false to search(), while Enter and the button pass true.
    m_text->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (m_presenter) m_presenter->search(false);
    });
    m_text->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        if (m_presenter) m_presenter->search(true);
    });
    m_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_presenter) m_presenter->search(true);
    });
    m_text->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        // Escape is consumed once a presenter is bound. Other keys must be skipped, or the text
        // control would never receive them.
        if (e.GetKeyCode() == WXK_ESCAPE && m_presenter) m_presenter->onEscape();
        else e.Skip();
    });
    Hide();
}

std::string IncSearchBox::searchText() { return std8(m_text->GetValue()); }

void IncSearchBox::showBox(bool show) {
    // The callback runs before Show(), so the parent can adjust its layout first.
    if (m_onShow) m_onShow(show);
    Show(show);
}

void IncSearchBox::focusBox() {
    m_text->SetFocus();
    m_text->SelectAll();
}

void installEditorDialogs() {
    GotoDlg::setRunner([](GotoDlg& dialog) {
        GotoWindow window(WxToolkit::topWindow(), dialog);
        // The presenter gets its window before ShowModal(), which returns only when the dialog has
        // ended.
        dialog.onInitDialog(&window);
        return window.ShowModal() == wxID_OK;
    });
    installFindInFilesDialog();
    installFindReplaceWindow();
}
