// The Memory View dialog of the Flash Loader: the CPU's ROM space from an
// address, read from the target as the loader left it connected. The
// address the user leaves in its box is the dialog's answer.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "memoryeditctrl.h"
#include "memoryviewwx.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"

namespace {

wxString wx(const std::string& text) { return wxString::FromUTF8(text); }

class MemoryViewWindow : public wxDialog {
public:
    MemoryViewWindow(wxWindow* parent, MemoryEditCtrl& view)
        : wxDialog(parent, wxID_ANY, "Memory View", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_view(view) {
        auto* top = new wxBoxSizer(wxHORIZONTAL);
        top->Add(new wxStaticText(this, wxID_ANY, "Address:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        m_address = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(120, -1), wxTE_PROCESS_ENTER);
        top->Add(m_address);
        m_text = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(640, 300),
                                wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_DONTWRAP);
        m_text->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(top, 0, wxALL, 8);
        sizer->Add(m_text, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->AddStretchSpacer();
        buttons->Add(new wxButton(this, wxID_CANCEL, "Close"));
        sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
        SetSizerAndFit(sizer);
        m_address->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { go(); });
    }
    void show(const std::string& address) {
        m_view.setVisibleSize(96, 17);
        m_view.setAddressText(address);
        refresh();
    }
    std::string address() const { return m_view.getAddressText(); }

private:
    void go() {
        m_view.setAddressText(m_address->GetValue().utf8_string());
        refresh();
    }
    void refresh() {
        wxBusyCursor wait;
        m_view.lockedFetch(false);
        if (m_view.cells().empty()) {
            m_text->ChangeValue("Memory not available");
        } else {
            m_view.edit().setMask(m_view.buildMaskText());
            m_view.edit().setText(m_view.buildDataText(), 0, false, true);
            m_text->ChangeValue(wx(m_view.edit().text()));
        }
        m_address->ChangeValue(wx(m_view.getAddressText()));
    }
    MemoryEditCtrl& m_view;
    wxTextCtrl* m_address;
    wxTextCtrl* m_text;
};

}  // namespace

bool runMemoryView(wxWindow* parent, std::string& address) {
    std::string cpu;
    {
        CoreRef core;
        if (!core->getCpuRegistry()->getCurrentCpu()) return false;
        core->getCpuRegistry()->getCurrentCpuName(cpu);
    }
    MemoryEditCtrl view(cpu);
    view.initDisplay();
    MemoryViewWindow window(parent, view);
    window.show(address);
    window.ShowModal();
    address = window.address();
    view.saveLastChoice();
    return true;
}
