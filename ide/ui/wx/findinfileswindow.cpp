// The Find in Files dialog's window.
#include "findinfileswindow.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "commandtable.h"
#include "dialogs.h"
#include "uiseams.h"
#include "wxtoolkit.h"

namespace {

// Lays out the Find in Files dialog and moves its values to and from the fields of a FindInFiles
// presenter, which does the folder choice and the search. Each button handler first calls
// takeFields, so the presenter works on what the user sees; after browsing, showFields writes the
// result back. The constructor leaves the boxes empty, so showFields has to be called before the
// dialog is shown.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string std8(const wxString& text) { return std::string(text.utf8_str()); }

// Rebuilds the list and then the text. The match is case-sensitive, so Src does not select an
// entry src. The final SetValue also covers a text that is not in the list, which selecting an
// entry could not show.
void fill(wxComboBox* box, const std::vector<std::string>& list, const std::string& text) {
    box->Clear();
    for (const std::string& entry : list) box->Append(wx(entry));
    const int at = box->FindString(wx(text), true);
    if (at != wxNOT_FOUND) box->SetSelection(at);
    box->SetValue(wx(text));
}

std::vector<std::string> entries(wxComboBox* box) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < box->GetCount(); ++i) out.push_back(std8(box->GetString(i)));
    return out;
}

}  // namespace

FindInFilesWindow::FindInFilesWindow(wxWindow* parent, FindInFiles& presenter)
    : wxDialog(parent, wxID_ANY, "Find in Files"), m_presenter(presenter) {
    auto* grid = new wxFlexGridSizer(3, 3, 6, 6);
    grid->AddGrowableCol(1);
    const wxSize wide(360, -1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Fi&nd:"), 0, wxALIGN_CENTER_VERTICAL);
    m_find = new wxComboBox(this, 1184, "", wxDefaultPosition, wide, 0, nullptr, wxCB_DROPDOWN);
    grid->Add(m_find, 1, wxEXPAND);
    auto* find = new wxButton(this, wxID_OK, "&Find");
    find->SetDefault();
    grid->Add(find, 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "In file &types:"), 0, wxALIGN_CENTER_VERTICAL);
    m_types = new wxComboBox(this, 1185, "", wxDefaultPosition, wide, 0, nullptr, wxCB_DROPDOWN);
    grid->Add(m_types, 1, wxEXPAND);
    grid->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "In f&older:"), 0, wxALIGN_CENTER_VERTICAL);
    // The box sorts its entries, so the folder list read back by takeFields is in sorted order,
    // whatever order it was filled in.
    m_folder = new wxComboBox(this, 1034, "", wxDefaultPosition, wide, 0, nullptr, wxCB_DROPDOWN | wxCB_SORT);
    grid->Add(m_folder, 1, wxEXPAND);
    auto* browse = new wxButton(this, 1035, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    grid->Add(browse, 0, wxALIGN_LEFT);

    auto* checks = new wxFlexGridSizer(2, 2, 4, 24);
    m_wholeWord = new wxCheckBox(this, 1036, "Match &whole word only");
    m_subFolders = new wxCheckBox(this, 1040, "Look in &Subfolders");
    m_matchCase = new wxCheckBox(this, 1038, "Match &case");
    m_pane2 = new wxCheckBox(this, 1041, "Output to pane &2");
    checks->Add(m_wholeWord);
    checks->Add(m_subFolders);
    checks->Add(m_matchCase);
    checks->Add(m_pane2);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    top->Add(checks, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    // The fields are taken first because showFields refills every control afterwards; without
    // that, text typed but not yet stored would be lost. A cancelled chooser returns false and
    // leaves chosen untouched.
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        takeFields();
        m_presenter.browseFolder([](const std::string& start, std::string& chosen) {
            DirSelectDlg chooser(DirSelectDlg::MODE_BROWSE, "Find in Files", start);
            if (chooser.doModal() != IDOK) return false;
            chosen = chooser.getPath();
            return true;
        });
        showFields();
        m_folder->SetFocus();
    });
    // This handler replaces the dialog's own handling of wxID_OK: when run returns false the
    // dialog stays open with the user's entries in place.
    find->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        takeFields();
        if (m_presenter.run()) EndModal(wxID_OK);
    });
    CentreOnParent();
}

void FindInFilesWindow::showFields() {
    const FindInFilesFields& f = m_presenter.fields;
    fill(m_find, f.findList, f.findText);
    fill(m_types, f.typeList, f.typeText);
    fill(m_folder, f.folderList, f.folderText);
    m_wholeWord->SetValue(f.wholeWord);
    m_matchCase->SetValue(f.matchCase);
    m_subFolders->SetValue(f.subFolders);
    m_pane2->SetValue(f.outputPane2);
}

// Of the three lists the folder list alone is read back; findList and typeList stay as the
// presenter has them.
void FindInFilesWindow::takeFields() {
    FindInFilesFields& f = m_presenter.fields;
    f.findText = std8(m_find->GetValue());
    f.typeText = std8(m_types->GetValue());
    f.folderText = std8(m_folder->GetValue());
    f.folderList = entries(m_folder);
    f.wholeWord = m_wholeWord->GetValue();
    f.matchCase = m_matchCase->GetValue();
    f.subFolders = m_subFolders->GetValue();
    f.outputPane2 = m_pane2->GetValue();
}

void installFindInFilesDialog() {
    DialogMakers::registerMaker(ID_FIND_IN_FILES, [](MainFrame&) {
        // The presenter is declared before the window, so it is destroyed after it; the window
        // holds a reference to it for its whole life.
        FindInFiles presenter;
        // When no text can be proposed, no window is made and the command ends as if cancelled.
        if (!FindInFiles::proposeText(presenter.initialText)) return IDCANCEL;
        presenter.onInitDialog();
        FindInFilesWindow window(WxToolkit::topWindow(), presenter);
        // onInitDialog has to come before this, since the controls are filled from the presenter's
        // fields as they stand now.
        window.showFields();
        return window.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
    });
}
