// The Memory View dialog, a thin view of MemoryDlg: the CPU's ROM space
// from an address, read from the target as its opener left it connected.
// The address the user leaves in its box is the dialog's answer on Close.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "memorydlg.h"
#include "memoryviewwx.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"

namespace {

wxString wx(const std::string& text) { return wxString::FromUTF8(text); }

class MemoryViewWindow : public wxDialog {
public:
    MemoryViewWindow(wxWindow* parent, MemoryDlg& d)
        : wxDialog(parent, wxID_ANY, "Memory View", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_d(d) {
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
        buttons->Add(new wxButton(this, wxID_OK, "Close"));
        sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
        SetSizerAndFit(sizer);
        // Escape (and the close box) cancel: the address stays as given.
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
            if (e.GetKeyCode() == WXK_ESCAPE) EndModal(wxID_CANCEL);
            else e.Skip();
        });
        m_address->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { go(); });
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                // What the box holds is the answer, confirmed or not.
                m_d.view()->setAddressBoxText(m_address->GetValue().utf8_string());
                m_d.onOk();
                EndModal(wxID_OK);
            },
            wxID_OK);
        m_d.view()->setVisibleSize(96, 17);
        refresh();
    }

private:
    void go() {
        m_d.view()->setAddressText(m_address->GetValue().utf8_string());
        refresh();
    }
    void refresh() {
        wxBusyCursor wait;
        MemoryEditCtrl& view = *m_d.view();
        view.lockedFetch(false);
        if (view.cells().empty()) {
            m_text->ChangeValue("Memory not available");
        } else {
            view.edit().setMask(view.buildMaskText());
            view.edit().setText(view.buildDataText(), 0, false, true);
            m_text->ChangeValue(wx(view.edit().text()));
        }
        m_address->ChangeValue(wx(view.getAddressText()));
    }
    MemoryDlg& m_d;
    wxTextCtrl* m_address;
    wxTextCtrl* m_text;
};

}  // namespace

bool runMemoryView(wxWindow* parent, const std::string& cpuName, std::string& address) {
    std::string romType = "ROM";
    {
        CoreRef core;
        XCpu* cpu = core->getCpuRegistry()->getCpu(cpuName);
        if (!cpu) return false;
        cpu->getStringValue(XVAL_ROM_TYPE, romType);
    }
    MemoryDlg d(cpuName, {romType}, address);
    if (!d.initDialog()) return false;
    {
        MemoryViewWindow window(parent, d);
        window.ShowModal();
    }
    d.destroy();
    address = d.getAddressText();
    return true;
}

bool runMemoryView(wxWindow* parent, std::string& address) {
    std::string cpu;
    {
        CoreRef core;
        if (!core->getCpuRegistry()->getCurrentCpu()) return false;
        core->getCpuRegistry()->getCurrentCpuName(cpu);
    }
    return runMemoryView(parent, cpu, address);
}
