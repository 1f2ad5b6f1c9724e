// The wx windows of the editor's small dialogs: the go-to-line dialog and
// the incremental-search box of the status bar.
#pragma once
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <functional>

#include "gotodlg.h"

class GotoWindow : public wxDialog, public IGotoDlgWindow {
public:
    GotoWindow(wxWindow* parent, GotoDlg& presenter);
    void setLineText(const std::string& text) override;
    std::string lineText() override;
    void selectLineText() override;
    void endDialog(bool ok) override;
    wxTextCtrl* lineBox() const { return m_line; }

private:
    GotoDlg& m_presenter;
    wxTextCtrl* m_line;
};

class IncSearchBox : public wxPanel, public IIncSearchWindow {
public:
    // onShow: the status bar makes room for the box (or takes it back).
    IncSearchBox(wxWindow* parent, std::function<void(bool)> onShow);
    void bind(IncSearchDlg* presenter) override { m_presenter = presenter; }
    std::string searchText() override;
    void showBox(bool show) override;
    void focusBox() override;
    wxTextCtrl* textBox() const { return m_text; }

private:
    IncSearchDlg* m_presenter = nullptr;
    std::function<void(bool)> m_onShow;
    wxTextCtrl* m_text;
    wxButton* m_next;
};

// The go-to-line dialog's window, shown modally whenever the frame runs it.
void installEditorDialogs();
