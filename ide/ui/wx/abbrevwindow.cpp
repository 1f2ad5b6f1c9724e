// The Abbreviations dialog window.
#include "abbrevwindow.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>

#include "abbrevdlg.h"
#include "mainframe.h"
#include "uiseams.h"

namespace {

wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

IDEView* activeSourceView() {
    MainFrame* frame = mainFrame();
    IView* view = frame ? frame->getActiveView() : nullptr;
    return view ? view->sourceView() : nullptr;
}

class AbbrevWindow : public wxDialog, public IAbbrevDlgView {
public:
    AbbrevWindow(wxWindow* parent, AbbrevDlg& presenter)
        : wxDialog(parent, wxID_ANY, "Abbreviations", wxDefaultPosition, wxSize(640, 400),
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_presenter(presenter) {
        auto* top = new wxBoxSizer(wxVERTICAL);
        auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
        nameRow->Add(new wxStaticText(this, wxID_ANY, "A&bbreviation:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        m_name = new wxComboBox(this, 1710, "", wxDefaultPosition, wxSize(220, -1), 0, nullptr,
                                wxCB_DROPDOWN | wxCB_SORT | wxTE_PROCESS_ENTER);
        m_name->SetMaxLength(kAbbrevNameLimit);
        nameRow->Add(m_name, 0, wxALIGN_CENTER_VERTICAL);
        nameRow->AddStretchSpacer();
        for (auto [id, label] : {std::pair<int, const char*>{ABBREV_BUTTON_ADD, "&Add"},
                                 {ABBREV_BUTTON_REMOVE, "&Remove"},
                                 {ABBREV_BUTTON_SAVE, "&Save"}}) {
            m_buttons[id] = new wxButton(this, id, label);
            nameRow->Add(m_buttons[id], 0, wxLEFT, 4);
        }
        top->Add(nameRow, 0, wxEXPAND | wxALL, 8);
        top->Add(new wxStaticText(this, wxID_ANY, "&Expansion:"), 0, wxLEFT | wxRIGHT, 8);
        m_expansion = new wxTextCtrl(this, 1248, "", wxDefaultPosition, wxDefaultSize,
                                     wxTE_MULTILINE | wxTE_PROCESS_ENTER | wxVSCROLL);
        wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_MODERN).FaceName("Courier New"));
        m_expansion->SetFont(font);
        m_name->SetFont(font);
        top->Add(m_expansion, 1, wxEXPAND | wxALL, 8);
        auto* bottom = new wxBoxSizer(wxHORIZONTAL);
        m_buttons[ABBREV_BUTTON_INSERT] = new wxButton(this, ABBREV_BUTTON_INSERT, "&Insert In File");
        bottom->Add(m_buttons[ABBREV_BUTTON_INSERT]);
        bottom->AddStretchSpacer();
        bottom->Add(new wxButton(this, wxID_CLOSE, "&Close"));
        top->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
        SetSizer(top);
        m_buttons[ABBREV_BUTTON_INSERT]->SetDefault();

        m_name->Bind(wxEVT_CHAR, [](wxKeyEvent& e) {
            const int c = e.GetUnicodeKey();
            if (c != WXK_NONE && c < 128 && isRefusedAbbrevChar(static_cast<unsigned char>(c))) return;
            e.Skip();
        });
        m_name->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent&) { m_presenter.onListOpened(); });
        m_name->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { m_presenter.onNameChosen(); });
        m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            if (!m_loading) m_presenter.onNameEdited();
        });
        m_name->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            m_presenter.onNameFocusLost();
        });
        // A multi-line box of this toolkit has no length limit of its own:
        // the text past the limit is taken off again.
        m_expansion->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            if (m_loading) return;
            const wxString text = m_expansion->GetValue();
            if (text.length() > kAbbrevExpansionLimit) {
                {
                    Loading loading(m_loading);
                    m_expansion->ChangeValue(text.Left(kAbbrevExpansionLimit));
                    m_expansion->SetInsertionPointEnd();
                }
                m_presenter.onExpansionLimit();
            }
            m_presenter.onExpansionEdited();
        });
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.onAdd(); }, ABBREV_BUTTON_ADD);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.onRemove(); }, ABBREV_BUTTON_REMOVE);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.onSave(); }, ABBREV_BUTTON_SAVE);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.onInsertInFile(); }, ABBREV_BUTTON_INSERT);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_CLOSE);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    }

    void setNames(const std::vector<std::string>& names) override {
        Loading loading(m_loading);
        const wxString typed = m_name->GetValue();
        m_name->Clear();
        for (const std::string& n : names) m_name->Append(wx(n));
        m_name->ChangeValue(typed);
        m_names = names;
    }
    void selectName(int index) override {
        Loading loading(m_loading);
        if (index < 0 || index >= static_cast<int>(m_names.size())) {
            m_name->SetSelection(wxNOT_FOUND);
            m_name->ChangeValue("");
            return;
        }
        const int at = m_name->FindString(wx(m_names[index]), true);
        m_name->SetSelection(at);
    }
    int selectedName() const override {
        const int at = m_name->GetSelection();
        if (at == wxNOT_FOUND) return -1;
        const std::string text = utf8(m_name->GetString(at));
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == text) return static_cast<int>(i);
        return -1;
    }
    std::string nameText() const override { return utf8(m_name->GetValue()); }
    std::string expansionText() const override { return utf8(m_expansion->GetValue()); }
    void setExpansionText(const std::string& text) override {
        Loading loading(m_loading);
        m_expansion->ChangeValue(wx(text));
    }
    void enableButton(int button, bool on) override {
        auto it = m_buttons.find(button);
        if (it != m_buttons.end()) it->second->Enable(on);
    }
    void focusName() override { m_name->SetFocus(); }
    void hide() override { Hide(); }
    bool message(const std::string& text, bool yesNo) override {
        return wxMessageBox(wx(text), "Velmora", (yesNo ? wxYES_NO : wxOK) | wxICON_EXCLAMATION, this) == wxYES;
    }

private:
    struct Loading {
        explicit Loading(bool& flag) : flag(flag), was(flag) { flag = true; }
        ~Loading() { flag = was; }
        bool& flag;
        bool was;
    };
    AbbrevDlg& m_presenter;
    wxComboBox* m_name;
    wxTextCtrl* m_expansion;
    std::map<int, wxButton*> m_buttons;
    std::vector<std::string> m_names;
    bool m_loading = false;
};

AbbrevDlg& presenter() {
    static AbbrevDlg dialog;
    dialog.activeSourceView = &activeSourceView;
    return dialog;
}

AbbrevWindow* g_window = nullptr;

AbbrevWindow* window(wxWindow* parent) {
    if (g_window) return g_window;
    g_window = new AbbrevWindow(parent, presenter());
    g_window->Bind(wxEVT_DESTROY, [](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == g_window) {
            presenter().setView(nullptr);
            g_window = nullptr;
        }
        e.Skip();
    });
    presenter().setView(g_window);
    g_window->CentreOnParent();
    return g_window;
}

}  // namespace

void showAbbreviationsWindow(wxWindow* parent) {
    AbbrevWindow* w = window(parent);
    w->Show();
    w->Raise();
    presenter().loadAbbreviations();
    // A file that could not be made leaves no window behind.
    if (presenter().getAbbrevFilePath().empty()) w->Destroy();
}

void expandAbbreviation(wxWindow* parent) {
    const bool made = g_window == nullptr;
    AbbrevWindow* w = window(parent);
    if (made) {
        presenter().loadAbbreviations();
        w->Hide();
    }
    presenter().fillNames();
    presenter().expandAtCaret();
}
