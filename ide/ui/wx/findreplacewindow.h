// The modeless Find and Replace dialogs' window over their presenter.
#pragma once
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>

#include "findreplacedlg.h"

class FindReplaceWindow : public wxDialog {
public:
    FindReplaceWindow(wxWindow* parent, CEditorFindReplaceDlg& presenter);
    // The presenter is gone (the view closed the dialog): the window goes.
    void presenterGone();
    void showFields();
    wxComboBox* findBox() const { return m_find; }
    wxComboBox* replaceBox() const { return m_replace; }
    // The window open now, or null.
    static FindReplaceWindow* current();

private:
    void takeFields();
    void press(CEditorFindReplaceDlg::Action action);

    CEditorFindReplaceDlg* m_presenter;
    bool m_findOnly;
    bool m_filling = false;
    wxComboBox* m_find = nullptr;
    wxComboBox* m_replace = nullptr;
    wxCheckBox* m_wholeWord = nullptr;
    wxCheckBox* m_matchCase = nullptr;
    wxCheckBox* m_regex = nullptr;
    wxRadioButton* m_up = nullptr;
    wxRadioButton* m_down = nullptr;
    wxRadioButton* m_selection = nullptr;
    wxRadioButton* m_wholeFile = nullptr;
    wxButton* m_findNext = nullptr;
    wxButton* m_markAll = nullptr;
    wxButton* m_replaceOne = nullptr;
    wxButton* m_replaceAll = nullptr;
};

// The editor views open their Find and Replace dialogs through this window.
void installFindReplaceWindow();
