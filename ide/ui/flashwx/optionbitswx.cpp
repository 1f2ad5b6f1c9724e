// The Optionbits sheet, a thin view of OptionbitsSheet: the Configuration
// and Device tabs as check lists, Program on the first, the read-protection
// note on the second, OK and Cancel below.
#include "optionbitswx.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "optionbitscore.h"
#include "optionbitssheet.h"

namespace {

wxString wx(const std::string& text) { return wxString::FromUTF8(text); }

class OptionbitsWindow : public wxDialog {
public:
    OptionbitsWindow(wxWindow* parent, OptionbitsSheet& sheet)
        : wxDialog(parent, wxID_ANY, wx(sheet.caption()), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_sheet(sheet) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_tabs = new wxNotebook(this, wxID_ANY);
        for (int i = 0; i < 2; ++i) {
            auto* panel = new wxPanel(m_tabs);
            auto* inner = new wxBoxSizer(wxVERTICAL);
            m_lists[i] = new wxCheckListBox(panel, wxID_ANY, wxDefaultPosition, wxSize(420, 220));
            inner->Add(m_lists[i], 1, wxEXPAND | wxALL, 6);
            if (i == OptionbitsPage::Configuration) {
                auto* program = new wxButton(panel, wxID_ANY, "&Program");
                program->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
                    wxBusyCursor wait;
                    m_sheet.page(0).onProgram();
                });
                inner->Add(program, 0, wxLEFT | wxBOTTOM, 6);
            } else {
                m_note = new wxStaticText(panel, wxID_ANY, "");
                inner->Add(m_note, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
            }
            panel->SetSizer(inner);
            m_tabs->AddPage(panel, wx(OptionbitsSheet::tabText(i)));
            m_lists[i]->Bind(wxEVT_CHECKLISTBOX, [this, i](wxCommandEvent& e) {
                const int item = e.GetInt();
                // The device tab shows the part; its items do not change.
                m_sheet.page(i).toggle(static_cast<size_t>(item));
                const auto& checks = m_sheet.page(i).checks();
                if (item >= 0 && static_cast<size_t>(item) < checks.size())
                    m_lists[i]->Check(item, checks[static_cast<size_t>(item)]);
            });
        }
        sizer->Add(m_tabs, 1, wxEXPAND | wxALL, 8);
        sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
        SetSizerAndFit(sizer);

        m_sheet.initDialog();
        m_tabs->SetSelection(static_cast<size_t>(m_sheet.activePage()));
        show(0);
        show(1);
        m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
            wxBusyCursor wait;
            m_sheet.selectPage(e.GetSelection());
            show(e.GetSelection());
        });
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                m_sheet.onOk();
                m_sheet.onDestroy();
                EndModal(wxID_OK);
            },
            wxID_OK);
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                m_sheet.onDestroy();
                EndModal(wxID_CANCEL);
            },
            wxID_CANCEL);
    }

private:
    void show(int i) {
        OptionbitsPage& page = m_sheet.page(i);
        m_lists[i]->Clear();
        for (const std::string& item : page.items()) m_lists[i]->Append(wx(item));
        for (size_t k = 0; k < page.checks().size(); ++k) m_lists[i]->Check(static_cast<unsigned>(k), page.checks()[k]);
        if (i == OptionbitsPage::Device) m_note->SetLabel(wx(page.note()));
        Layout();
    }

    OptionbitsSheet& m_sheet;
    wxNotebook* m_tabs;
    wxCheckListBox* m_lists[2] = {};
    wxStaticText* m_note = nullptr;
};

}  // namespace

bool runOptionbitsSheet(wxWindow* parent) {
    OptionbitsCore source;
    return runOptionbitsSheet(parent, source);
}

bool runOptionbitsSheet(wxWindow* parent, OptionbitsSource& source) {
    OptionbitsSheet sheet(source);
    OptionbitsWindow window(parent, sheet);
    return window.ShowModal() == wxID_OK;
}
