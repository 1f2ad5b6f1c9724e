// The Options sheet as a wx property sheet.
#include "ideoptionswx.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <wx/colordlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>

#include <algorithm>
#include <array>

#include "commandtable.h"
#include "ideoptionsdlgs.h"
#include "mainframe.h"
#include "optionspageeditorwx.h"
#include "uiseams.h"
#include "wxtoolkit.h"

namespace {

// Puts the Options sheet and the Advanced Editor Options dialog on screen, each over a model
// object that holds the values and decides whether OK may close the window. In the sheet,
// readPages() copies the controls into the model and fillPages() copies the model back into the
// controls. Pages are built when they are first shown, so the controls of an unvisited page are
// null or absent from the maps, and both copying methods allow for that. The advanced dialog fills
// its controls in its constructor and collects them with a read() of its own. The install
// functions register the makers that open the two windows.
std::string text(const wxString& s) { return std::string(s.utf8_str()); }

}  // namespace

// The sheet is kept by reference and must outlive the window.
OptionsSheetWindow::OptionsSheetWindow(wxWindow* parent, OptionsPropertySheet& sheet) : m_sheet(sheet) {
    Create(parent ? parent : WxToolkit::topWindow(), wxID_ANY, "Options", wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    CreateButtons(wxOK | wxCANCEL | wxHELP);
    // Each page starts as an empty panel with a sizer; showPage() puts the controls in later. A
    // panel's place in m_pages equals its index in the book and in the model's pageShown.
    for (const std::string& name : sheet.pageNames()) {
        auto* panel = new wxPanel(GetBookCtrl());
        panel->SetSizer(new wxBoxSizer(wxVERTICAL));
        GetBookCtrl()->AddPage(panel, wxString::FromUTF8(name));
        m_pages.push_back(panel);
    }
    sheet.showEditorPage = [](int) {};
    GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        showPage(event.GetSelection());
        // Skip() passes the event on, so the book and the dialog can still handle the change
        // themselves.
        event.Skip();
    });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // onOK() works on the model, so the controls have to be read first.
            readPages();
            // A page that cannot store its settings keeps the sheet open.
            if (m_sheet.onOK()) EndModal(wxID_OK);
        },
        wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_sheet.requestHelp(); }, wxID_HELP);
    // The page the sheet closed on last time (the first when it is gone).
    int first = OptionsPropertySheet::lastOptionsPage;
    // The remembered index may be out of range, for example 4 when there are only four pages, 0 to
    // 3.
    if (first < 0 || first >= static_cast<int>(m_pages.size())) first = 0;
    // Marks that no page is active yet, so showPage() does not read controls that have not been
    // made.
    m_sheet.activePage = -1;
    // Called directly because selecting the page the book already shows sends no page-changed
    // event, and the page would stay empty.
    showPage(first);
    GetBookCtrl()->SetSelection(static_cast<size_t>(first));
    LayoutDialog();
    SetSize(wxSize(620, 520));
    fitToPages();
}

void OptionsSheetWindow::fitToPages() {
    // The book asks its pages for their sizes; the sheet's best size then
    // holds the largest page with the buttons.
    GetBookCtrl()->InvalidateBestSize();
    // Best sizes are cached; without dropping them GetBestSize() could return the value from
    // before a page got its controls.
    InvalidateBestSize();
    const wxSize best = GetBestSize();
    // The minimum never falls below 560 by 460 device-independent pixels, even when the pages need
    // less.
    const wxSize least(std::max(best.x, FromDIP(560)), std::max(best.y, FromDIP(460)));
    SetMinSize(least);
    const wxSize now = GetSize();
    // Grows the sheet but never shrinks it, each direction on its own: 620 by 520 with a minimum
    // of 700 by 460 becomes 700 by 520.
    if (now.x < least.x || now.y < least.y) SetSize(wxSize(std::max(now.x, least.x), std::max(now.y, least.y)));
    Layout();
}

OptionsSheetWindow::~OptionsSheetWindow() = default;

int OptionsSheetWindow::run() {
    const int result = ShowModal();
    // Runs after the modal loop whichever button ended it, while the window and its controls still
    // exist.
    m_sheet.onDestroy();
    return result;
}

void OptionsSheetWindow::showPage(int index) {
    // A page-changed event can carry wxNOT_FOUND, which is -1.
    if (index < 0 || index >= static_cast<int>(m_pages.size())) return;
    // Read before activatePage(), which may mark the page as shown; afterwards it would be too
    // late to tell a first visit.
    const bool first = !m_sheet.pageShown[static_cast<std::size_t>(index)];
    // fillPages() below rewrites the controls of all pages built so far, so edits not yet in the
    // model would be lost without this. On later visits nothing is refilled and the controls
    // simply keep their state.
    if (first && m_sheet.activePage >= 0) readPages();
    m_sheet.activatePage(index);
    if (!first) return;
    wxPanel* page = m_pages[static_cast<std::size_t>(index)];
    switch (index) {
        case 0: buildGeneral(page); break;
        case 1:
            // The editor page has a window of its own that works on m_sheet.editor directly;
            // readPages() and fillPages() do not touch it. The pointer must be set by now.
            m_editor = new OptionsPageEditorWindow(page, *m_sheet.editor);
            page->GetSizer()->Add(m_editor, 1, wxEXPAND);
            break;
        case 2: buildDebugger(page); break;
        case 3: buildFileTypes(page); break;
        default: break;
    }
    // The new controls were made without values, so the model's are put in here.
    fillPages();
    // A page laid out in less room than its controls need would squeeze
    // them below their size (the sheet grows to the page below).
    const wxSize need = page->GetSizer()->GetMinSize();
    const wxSize have = page->GetSize();
    if (have.x < need.x || have.y < need.y) page->SetSize(wxSize(std::max(have.x, need.x), std::max(have.y, need.y)));
    page->Layout();
    // While the sheet is made, its constructor fits it once all is in place.
    if (IsShown()) fitToPages();
}

void OptionsSheetWindow::buildGeneral(wxWindow* page) {
    auto* sizer = page->GetSizer();
    for (const OptionFlagBox& box : OptionsPageGeneral::boxes()) {
        auto* check = new wxCheckBox(page, box.id, box.caption);
        // The control id is also the key in the model's checks, which lets the copying loops run
        // without naming each box.
        m_generalChecks[box.id] = check;
        sizer->Add(check, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    }
    auto* group = new wxStaticBoxSizer(wxHORIZONTAL, page, "Command Processor History");
    group->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, "Commands to keep:"), 0,
               wxALIGN_CENTER_VERTICAL | wxALL, 6);
    history = new wxTextCtrl(group->GetStaticBox(), IDC_GENERAL_HISTORY, "", wxDefaultPosition, wxSize(60, -1));
    auto* spin = new wxSpinButton(group->GetStaticBox(), IDC_GENERAL_HISTORY_SPIN, wxDefaultPosition, wxDefaultSize,
                                  wxSP_VERTICAL);
    // Only the button's up and down events are used, not its position. A range on both sides of 0
    // lets it move either way from the start.
    spin->SetRange(-1000, 1000);
    auto* clear = new wxButton(group->GetStaticBox(), IDC_GENERAL_CLEAR, "Clear");
    group->Add(history, 0, wxALIGN_CENTER_VERTICAL);
    group->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
    group->AddStretchSpacer();
    group->Add(clear, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    sizer->Add(group, 0, wxEXPAND | wxALL, 8);
    auto onSpin = [this](int delta) {
        // The user may have typed a number since the last step, so the field goes to the model
        // before the step is applied. ChangeValue() then shows the result without sending a text
        // event.
        m_sheet.general.historyText = text(history->GetValue());
        m_sheet.general.onHistorySpin(delta);
        history->ChangeValue(wxString::FromUTF8(m_sheet.general.historyText));
    };
    // Up passes -1 and down passes 1; what the sign does to the number is settled in
    // onHistorySpin().
    spin->Bind(wxEVT_SPIN_UP, [onSpin](wxSpinEvent&) { onSpin(-1); });
    spin->Bind(wxEVT_SPIN_DOWN, [onSpin](wxSpinEvent&) { onSpin(1); });
    clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_sheet.general.onClearHistory(); });
}

void OptionsSheetWindow::buildDebugger(wxWindow* page) {
    auto* sizer = page->GetSizer();
    const auto& boxes = OptionsPageDebugger::boxes();
    // The parent is separate from the sizer because boxes inside a group must be children of its
    // static box, not of the page.
    auto add = [&](wxSizer* into, wxWindow* parent, const OptionFlagBox& box) {
        auto* check = new wxCheckBox(parent, box.id, box.caption);
        m_debuggerChecks[box.id] = check;
        into->Add(check, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    };
    // The order of boxes() decides the layout: the first stands alone, the second and third go
    // into the group, and the rest follow below. There must be at least three.
    add(sizer, page, boxes[0]);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, "On 'Connect To Target'");
    add(group, group->GetStaticBox(), boxes[1]);
    add(group, group->GetStaticBox(), boxes[2]);
    sizer->Add(group, 0, wxEXPAND | wxALL, 8);
    for (std::size_t i = 3; i < boxes.size(); ++i) add(sizer, page, boxes[i]);
    // Kept out of m_debuggerChecks because the model decides whether this box is shown at all, so
    // it is read and filled separately.
    m_optionBit = new wxCheckBox(page, IDC_DEBUGGER_OPTIONBIT_WARN, OptionsPageDebugger::optionBitBox().caption);
    sizer->Add(m_optionBit, 0, wxALL, 8);
}

void OptionsSheetWindow::buildFileTypes(wxWindow* page) {
    auto* sizer = page->GetSizer();
    sizer->Add(new wxStaticText(page, wxID_ANY, "Project Folder:"), 0, wxLEFT | wxTOP, 8);
    m_folders = new wxChoice(page, 1255);
    sizer->Add(m_folders, 0, wxLEFT | wxTOP, 8);
    sizer->Add(new wxStaticText(page, wxID_ANY, "File Extension Groups:"), 0, wxLEFT | wxTOP, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    groups = new wxListBox(page, 1245, wxDefaultPosition, wxSize(-1, 140));
    row->Add(groups, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* add = new wxButton(page, 1246, "Add");
    auto* remove = new wxButton(page, 1247, "Delete");
    buttons->Add(add, 0, wxBOTTOM, 4);
    buttons->Add(remove);
    row->Add(buttons, 0, wxLEFT, 8);
    sizer->Add(row, 1, wxEXPAND | wxALL, 8);
    sizer->Add(new wxStaticText(page, 1671, "Associated File Types (delimit with semi-colons):"), 0, wxLEFT, 8);
    extensions = new wxTextCtrl(page, 1248);
    sizer->Add(extensions, 0, wxEXPAND | wxALL, 8);
    // Refers to a member of the sheet, not to a local, so the handlers can go on using it after
    // this method returns.
    OptionsPageFileTypes& p = m_sheet.fileTypes;
    groups->Bind(wxEVT_LISTBOX, [this, &p](wxCommandEvent&) {
        // The field still shows the text of the group selected before, so it is handed over before
        // the selection changes and fillPages() replaces it.
        p.extensionsText = text(extensions->GetValue());
        p.groupList.selected = groups->GetSelection();
        p.onGroupChanged();
        fillPages();
    });
    m_folders->Bind(wxEVT_CHOICE, [this, &p](wxCommandEvent&) {
        // As with the groups, the typed text is saved first, since the refill below overwrites the
        // field.
        p.extensionsText = text(extensions->GetValue());
        p.folderList.selected = m_folders->GetSelection();
        p.onFolderChanged();
        fillPages();
    });
    add->Bind(wxEVT_BUTTON, [this, &p](wxCommandEvent&) {
        p.extensionsText = text(extensions->GetValue());
        p.onAddGroup();
        fillPages();
    });
    remove->Bind(wxEVT_BUTTON, [this, &p](wxCommandEvent&) {
        // Only the selection is passed on. Text typed for the group is not read, and the refill
        // puts the model's text in its place.
        p.groupList.selected = groups->GetSelection();
        p.onDeleteGroup();
        fillPages();
    });
}

void OptionsSheetWindow::readPages() {
    // While fillPages() runs, some controls hold new values and others old ones; reading them then
    // would write stale values back into the model.
    if (m_filling) return;
    for (auto& [id, check] : m_generalChecks) m_sheet.general.checks[id] = check->GetValue();
    if (history) m_sheet.general.historyText = text(history->GetValue());
    for (auto& [id, check] : m_debuggerChecks) m_sheet.debugger.checks[id] = check->GetValue();
    // A hidden box says nothing about the user's choice, so the model keeps its value.
    if (m_optionBit && m_sheet.debugger.optionBitBoxShown)
        m_sheet.debugger.checks[IDC_DEBUGGER_OPTIONBIT_WARN] = m_optionBit->GetValue();
    if (extensions) m_sheet.fileTypes.extensionsText = text(extensions->GetValue());
}

void OptionsSheetWindow::fillPages() {
    m_filling = true;
    for (auto& [id, check] : m_generalChecks) check->SetValue(m_sheet.general.checks[id]);
    if (history) history->ChangeValue(wxString::FromUTF8(m_sheet.general.historyText));
    for (auto& [id, check] : m_debuggerChecks) check->SetValue(m_sheet.debugger.checks[id]);
    if (m_optionBit) {
        m_optionBit->Show(m_sheet.debugger.optionBitBoxShown);
        m_optionBit->Enable(m_sheet.debugger.optionBitBoxShown);
        if (m_sheet.debugger.optionBitBoxShown)
            m_optionBit->SetValue(m_sheet.debugger.checks[IDC_DEBUGGER_OPTIONBIT_WARN]);
    }
    // buildFileTypes() makes the folder choice, the group list and the extensions field together,
    // so testing one covers all three.
    if (groups) {
        const OptionsPageFileTypes& p = m_sheet.fileTypes;
        m_folders->Clear();
        for (const std::string& f : p.folderList.items) m_folders->Append(wxString::FromUTF8(f));
        // Clearing the list drops its selection, so it is set again once the items are back; a
        // negative index leaves nothing selected.
        if (p.folderList.selected >= 0) m_folders->SetSelection(p.folderList.selected);
        groups->Clear();
        for (const std::string& g : p.groupList.items) groups->Append(wxString::FromUTF8(g));
        if (p.groupList.selected >= 0) groups->SetSelection(p.groupList.selected);
        extensions->ChangeValue(wxString::FromUTF8(p.extensionsText));
    }
    m_filling = false;
}

// Declared ahead because its definition comes after the dialog class further down.
void installAdvancedEditorOptions();

void installOptionsSheet() {
    installAdvancedEditorOptions();
    DialogMakers::registerMaker(ID_TOOLS_OPTIONS, [](MainFrame&) {
        // Every opening gets a fresh model. It is declared before the window that refers to it, so
        // it is destroyed after it.
        OptionsPropertySheet sheet;
        OptionsSheetWindow window(WxToolkit::topWindow(), sheet);
        return window.run();
    });
}

// ---------------------------------------------------------------------------
// Advanced Editor Options

namespace {

class AdvancedEditorWindow : public wxDialog {
public:
    AdvancedEditorWindow(wxWindow* parent, PageEditorAdvanced& dialog)
        : wxDialog(parent, wxID_ANY, "Advanced Editor Options"), m_dialog(dialog) {
        // Comes before any control is made, because the values, the columns text and the wrap
        // state are read from the dialog below.
        dialog.onInitDialog();
        EditorGeneralSettings& v = dialog.values;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* fold = new wxStaticBoxSizer(wxVERTICAL, this, "");
        wxWindow* foldBox = fold->GetStaticBox();
        m_fold = new wxCheckBox(foldBox, 1704, "Display Code Folding &Margin");
        fold->Add(m_fold, 0, wxALL, 4);
        auto* styles = new wxBoxSizer(wxHORIZONTAL);
        const char* names[] = {"Simple", "Arrow", "Circle", "Box"};
        for (int i = 0; i < 4; ++i) {
            // wxRB_GROUP on the first button makes the four exclude one another. The index serves
            // as the stored fold style, so the order of the names must not change.
            m_styles[i] = new wxRadioButton(foldBox, 1719 + i, names[i], wxDefaultPosition, wxDefaultSize,
                                            i == 0 ? wxRB_GROUP : 0);
            styles->Add(m_styles[i], 0, wxRIGHT, 8);
        }
        fold->Add(styles, 0, wxALL, 4);
        m_foldComments = new wxCheckBox(foldBox, 1723, "Fold Comments");
        m_foldPreproc = new wxCheckBox(foldBox, 1724, "Fold Preprocessors");
        fold->Add(m_foldComments, 0, wxALL, 4);
        fold->Add(m_foldPreproc, 0, wxALL, 4);
        sizer->Add(fold, 0, wxEXPAND | wxALL, 8);
        // Makes a box whose only reaction to a click is to report a change; its value is not
        // collected until read() runs. The order of the calls is the order on screen.
        auto check = [&](int id, const char* caption, int32_t value) {
            auto* box = new wxCheckBox(this, id, caption);
            box->SetValue(value != 0);
            sizer->Add(box, 0, wxLEFT | wxRIGHT | wxTOP, 8);
            box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_dialog.onChanged(); });
            return box;
        };
        m_number = check(1705, "Display Line &Number Margin", v.numberMargin);
        m_guide = check(1706, "Display &Indentation Guide ", v.indentationGuide);
        m_longLine = check(1707, "Display Long &Line Indicator", v.lineLengthMargin);
        auto* columns = new wxBoxSizer(wxHORIZONTAL);
        columns->Add(new wxStaticText(this, wxID_ANY, "Number of C&haracters:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT,
                     28);
        m_columns =
            new wxTextCtrl(this, 1248, wxString::FromUTF8(dialog.columnsText), wxDefaultPosition, wxSize(60, -1));
        columns->Add(m_columns, 0, wxLEFT, 6);
        sizer->Add(columns, 0, wxTOP, 4);
        m_completion = check(1709, "Show &Auto Completion List", v.autocompletion);
        m_tips = check(1745, "Show Call &Tips Window", v.callTips);
        m_unicode = check(1710, "Support &UNICODE", v.unicode);
        m_wrap = check(1711, "&Wrap Long Lines", v.lineWrap);
        m_braces = check(1744, "Auto Insert }  )  ] and &Quotes", v.autoInsertBraces);
        m_pcLine = check(1708, "Highlight &PC line in Debug mode", v.highlightPCline);
        m_colour = new wxButton(this, 1246, "Colour...");
        sizer->Add(m_colour, 0, wxLEFT | wxTOP, 28);
        auto* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL | wxHELP);
        sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
        SetSizerAndFit(sizer);
        m_fold->SetValue(v.fold.foldMargin);
        // A stored style outside 0 to 3 would index past the array; 7 selects Box and -5 selects
        // Simple.
        m_styles[std::clamp(v.fold.foldStyle, 0, 3)]->SetValue(true);
        m_foldComments->SetValue(v.fold.foldComments);
        m_foldPreproc->SetValue(v.fold.foldPreprocessor);
        m_wrap->Enable(dialog.wrapEnabled);
        m_fold->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            // The model decides on the current state of the controls, so they are read first. The
            // click can change line wrapping, so that box alone is then updated from the model.
            read();
            m_dialog.onFoldMarginClicked();
            m_wrap->SetValue(m_dialog.values.lineWrap != 0);
            m_wrap->Enable(m_dialog.wrapEnabled);
        });
        for (wxWindow* w : {static_cast<wxWindow*>(m_foldComments), static_cast<wxWindow*>(m_foldPreproc)})
            w->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_dialog.onChanged(); });
        for (wxRadioButton* r : m_styles) r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_dialog.onChanged(); });
        m_columns->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_dialog.onChanged(); });
        m_colour->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            wxColourData data;
            const uint32_t c = m_dialog.values.highlightPClineColor;
            // Red is in the lowest byte, then green, then blue: 0x00FF8000 means red 0, green 128,
            // blue 255.
            data.SetColour(wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
            wxColourDialog chooser(this, &data);
            const bool picked = chooser.ShowModal() == wxID_OK;
            const wxColour got = chooser.GetColourData().GetColour();
            // Packs the colour the same way round. The model is told about a cancelled choice too,
            // with picked as false.
            m_dialog.onPickColor(picked, static_cast<uint32_t>(got.Red() | got.Green() << 8 | got.Blue() << 16));
        });
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                read();
                // When the model refuses the values, its message is shown and the dialog stays
                // open with the user's input.
                if (m_dialog.onOK()) EndModal(wxID_OK);
                else wxMessageBox(wxString::FromUTF8(m_dialog.rangeMessage), "Advanced Editor Options", wxOK, this);
            },
            wxID_OK);
        Bind(
            wxEVT_BUTTON,
            [](wxCommandEvent&) {
                helpBrowser()->showContext(static_cast<unsigned>(IDD_ADVANCED_EDITOR + OPTIONS_HELP_CONTEXT_BASE));
            },
            wxID_HELP);
    }

private:
    // Copies the controls into the dialog's values. The column count goes over as plain text, so
    // checking it is left to the model.
    void read() {
        EditorGeneralSettings& v = m_dialog.values;
        v.fold.foldMargin = m_fold->GetValue();
        // At most one button is set; if none were, the earlier style would stay.
        for (int i = 0; i < 4; ++i)
            if (m_styles[i]->GetValue()) v.fold.foldStyle = i;
        v.fold.foldComments = m_foldComments->GetValue();
        v.fold.foldPreprocessor = m_foldPreproc->GetValue();
        v.numberMargin = m_number->GetValue();
        v.indentationGuide = m_guide->GetValue();
        v.lineLengthMargin = m_longLine->GetValue();
        v.autocompletion = m_completion->GetValue();
        v.callTips = m_tips->GetValue();
        v.unicode = m_unicode->GetValue();
        v.lineWrap = m_wrap->GetValue();
        v.autoInsertBraces = m_braces->GetValue();
        v.highlightPCline = m_pcLine->GetValue();
        m_dialog.columnsText = text(m_columns->GetValue());
    }

    PageEditorAdvanced& m_dialog;
    // The parent windows own these controls and delete them, so the class needs no destructor for
    // them.
    wxCheckBox *m_fold, *m_foldComments, *m_foldPreproc, *m_number, *m_guide, *m_longLine, *m_completion, *m_tips,
        *m_unicode, *m_wrap, *m_braces, *m_pcLine;
    std::array<wxRadioButton*, 4> m_styles{};
    wxTextCtrl* m_columns;
    wxButton* m_colour;
};

}  // namespace

void installAdvancedEditorOptions() {
    setAdvancedEditorOptionsMaker([] {
        PageEditorAdvanced dialog;
        AdvancedEditorWindow window(WxToolkit::topWindow(), dialog);
        // The caller gets 1 for OK and 2 for any other way of closing.
        return window.ShowModal() == wxID_OK ? 1 : 2;
    });
}
