// The Options sheet as a wx property sheet.
#include "ideoptionswx.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "commandtable.h"
#include "mainframe.h"
#include "optionspageeditorwx.h"
#include "uiseams.h"
#include "wxtoolkit.h"

namespace {

std::string text(const wxString& s) { return std::string(s.utf8_str()); }

}  // namespace

OptionsSheetWindow::OptionsSheetWindow(wxWindow* parent, OptionsPropertySheet& sheet) : m_sheet(sheet) {
    Create(parent ? parent : WxToolkit::topWindow(), wxID_ANY, "Options", wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    CreateButtons(wxOK | wxCANCEL | wxHELP);
    for (const std::string& name : sheet.pageNames()) {
        auto* panel = new wxPanel(GetBookCtrl());
        panel->SetSizer(new wxBoxSizer(wxVERTICAL));
        GetBookCtrl()->AddPage(panel, wxString::FromUTF8(name));
        m_pages.push_back(panel);
    }
    sheet.showEditorPage = [](int) {};
    GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        showPage(event.GetSelection());
        event.Skip();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        readPages();
        // A page that cannot store its settings keeps the sheet open.
        if (m_sheet.onOK()) EndModal(wxID_OK);
    }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_sheet.requestHelp(); }, wxID_HELP);
    // The page the sheet closed on last time (the first when it is gone).
    int first = OptionsPropertySheet::lastOptionsPage;
    if (first < 0 || first >= static_cast<int>(m_pages.size())) first = 0;
    m_sheet.activePage = -1;
    showPage(first);
    GetBookCtrl()->SetSelection(static_cast<size_t>(first));
    SetMinSize(wxSize(560, 460));
    LayoutDialog();
    SetSize(wxSize(620, 520));
}

OptionsSheetWindow::~OptionsSheetWindow() = default;

int OptionsSheetWindow::run() {
    const int result = ShowModal();
    m_sheet.onDestroy();
    return result;
}

void OptionsSheetWindow::showPage(int index) {
    if (index < 0 || index >= static_cast<int>(m_pages.size())) return;
    const bool first = !m_sheet.pageShown[static_cast<std::size_t>(index)];
    if (first && m_sheet.activePage >= 0) readPages();
    m_sheet.activatePage(index);
    if (!first) return;
    wxPanel* page = m_pages[static_cast<std::size_t>(index)];
    switch (index) {
    case 0: buildGeneral(page); break;
    case 1:
        m_editor = new OptionsPageEditorWindow(page, *m_sheet.editor);
        page->GetSizer()->Add(m_editor, 1, wxEXPAND);
        break;
    case 2: buildDebugger(page); break;
    case 3: buildFileTypes(page); break;
    default: break;
    }
    fillPages();
    page->Layout();
}

void OptionsSheetWindow::buildGeneral(wxWindow* page) {
    auto* sizer = page->GetSizer();
    for (const OptionFlagBox& box : OptionsPageGeneral::boxes()) {
        auto* check = new wxCheckBox(page, box.id, box.caption);
        m_generalChecks[box.id] = check;
        sizer->Add(check, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    }
    auto* group = new wxStaticBoxSizer(wxHORIZONTAL, page, "Command Processor History");
    group->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, "Commands to keep:"), 0,
               wxALIGN_CENTER_VERTICAL | wxALL, 6);
    history = new wxTextCtrl(group->GetStaticBox(), IDC_GENERAL_HISTORY, "", wxDefaultPosition, wxSize(60, -1));
    auto* spin = new wxSpinButton(group->GetStaticBox(), IDC_GENERAL_HISTORY_SPIN, wxDefaultPosition, wxDefaultSize,
                                  wxSP_VERTICAL);
    spin->SetRange(-1000, 1000);
    auto* clear = new wxButton(group->GetStaticBox(), IDC_GENERAL_CLEAR, "Clear");
    group->Add(history, 0, wxALIGN_CENTER_VERTICAL);
    group->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
    group->AddStretchSpacer();
    group->Add(clear, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    sizer->Add(group, 0, wxEXPAND | wxALL, 8);
    auto onSpin = [this](int delta) {
        m_sheet.general.historyText = text(history->GetValue());
        m_sheet.general.onHistorySpin(delta);
        history->ChangeValue(wxString::FromUTF8(m_sheet.general.historyText));
    };
    spin->Bind(wxEVT_SPIN_UP, [onSpin](wxSpinEvent&) { onSpin(-1); });
    spin->Bind(wxEVT_SPIN_DOWN, [onSpin](wxSpinEvent&) { onSpin(1); });
    clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_sheet.general.onClearHistory(); });
}

void OptionsSheetWindow::buildDebugger(wxWindow* page) {
    auto* sizer = page->GetSizer();
    const auto& boxes = OptionsPageDebugger::boxes();
    auto add = [&](wxSizer* into, wxWindow* parent, const OptionFlagBox& box) {
        auto* check = new wxCheckBox(parent, box.id, box.caption);
        m_debuggerChecks[box.id] = check;
        into->Add(check, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    };
    add(sizer, page, boxes[0]);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, "On 'Connect To Target'");
    add(group, group->GetStaticBox(), boxes[1]);
    add(group, group->GetStaticBox(), boxes[2]);
    sizer->Add(group, 0, wxEXPAND | wxALL, 8);
    for (std::size_t i = 3; i < boxes.size(); ++i) add(sizer, page, boxes[i]);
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
    OptionsPageFileTypes& p = m_sheet.fileTypes;
    groups->Bind(wxEVT_LISTBOX, [this, &p](wxCommandEvent&) {
        p.extensionsText = text(extensions->GetValue());
        p.groupList.selected = groups->GetSelection();
        p.onGroupChanged();
        fillPages();
    });
    m_folders->Bind(wxEVT_CHOICE, [this, &p](wxCommandEvent&) {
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
        p.groupList.selected = groups->GetSelection();
        p.onDeleteGroup();
        fillPages();
    });
}

void OptionsSheetWindow::readPages() {
    if (m_filling) return;
    for (auto& [id, check] : m_generalChecks) m_sheet.general.checks[id] = check->GetValue();
    if (history) m_sheet.general.historyText = text(history->GetValue());
    for (auto& [id, check] : m_debuggerChecks) m_sheet.debugger.checks[id] = check->GetValue();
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
    if (groups) {
        const OptionsPageFileTypes& p = m_sheet.fileTypes;
        m_folders->Clear();
        for (const std::string& f : p.folderList.items) m_folders->Append(wxString::FromUTF8(f));
        if (p.folderList.selected >= 0) m_folders->SetSelection(p.folderList.selected);
        groups->Clear();
        for (const std::string& g : p.groupList.items) groups->Append(wxString::FromUTF8(g));
        if (p.groupList.selected >= 0) groups->SetSelection(p.groupList.selected);
        extensions->ChangeValue(wxString::FromUTF8(p.extensionsText));
    }
    m_filling = false;
}

void installOptionsSheet() {
    DialogMakers::registerMaker(ID_TOOLS_OPTIONS, [](MainFrame&) {
        OptionsPropertySheet sheet;
        OptionsSheetWindow window(WxToolkit::topWindow(), sheet);
        return window.run();
    });
}
