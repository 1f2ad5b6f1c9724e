// The Find in Files dialog's window over its presenter.
#pragma once
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>

#include "findinfiles.h"

class FindInFilesWindow : public wxDialog {
public:
    FindInFilesWindow(wxWindow* parent, FindInFiles& presenter);
    // The presenter's fields into the controls and back.
    void showFields();
    void takeFields();
    wxComboBox* findBox() const { return m_find; }
    wxComboBox* typesBox() const { return m_types; }
    wxComboBox* folderBox() const { return m_folder; }
    wxCheckBox* subFoldersBox() const { return m_subFolders; }
    wxCheckBox* pane2Box() const { return m_pane2; }

private:
    FindInFiles& m_presenter;
    wxComboBox* m_find;
    wxComboBox* m_types;
    wxComboBox* m_folder;
    wxCheckBox* m_wholeWord;
    wxCheckBox* m_matchCase;
    wxCheckBox* m_subFolders;
    wxCheckBox* m_pane2;
};

// Ctrl+Shift+F opens the dialog (its command's maker).
void installFindInFilesDialog();
