// The wx window of the IDE's Options sheet: a property sheet in tab mode
// with the General, Editor, Debugger and (Vexa family) File Types pages.
// Each page's controls are made when its tab is first shown, so a page the
// user never opened neither loads nor stores.
#pragma once
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/propdlg.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <map>

#include "ideoptions.h"

class OptionsPageEditorWindow;

class OptionsSheetWindow : public wxPropertySheetDialog {
public:
    OptionsSheetWindow(wxWindow* parent, OptionsPropertySheet& sheet);
    ~OptionsSheetWindow() override;
    int run();
    // Makes the page's controls when the page is first shown.
    void showPage(int index);
    // The controls into the pages' members.
    void readPages();
    void fillPages();

    wxTextCtrl* history = nullptr;
    wxListBox* groups = nullptr;
    wxTextCtrl* extensions = nullptr;

private:
    // Grows the sheet (and its smallest size) until every page built so far
    // shows its controls whole.
    void fitToPages();
    void buildGeneral(wxWindow* page);
    void buildDebugger(wxWindow* page);
    void buildFileTypes(wxWindow* page);

    OptionsPropertySheet& m_sheet;
    std::vector<wxPanel*> m_pages;
    std::map<int, wxCheckBox*> m_generalChecks, m_debuggerChecks;
    wxCheckBox* m_optionBit = nullptr;
    wxChoice* m_folders = nullptr;
    OptionsPageEditorWindow* m_editor = nullptr;
    bool m_filling = false;
};

void installOptionsSheet();
