// The Firmware Upgrade dialog, a thin view of FirmwareUpgradeDlg: the file
// field with its browse button, the progress bar moved by the presenter's
// timer, Upgrade and Cancel. The worker's end comes back as a posted call,
// so the dialog keeps painting while a transfer or its cancelling runs.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <memory>
#include <thread>
#include <algorithm>
#include <system_error>

#include "commandtable.h"
#include "firmwareupgradedlg.h"
#include "flashtoolswx.h"
#include "mainframe.h"
#include "model_services.h"
#include "uiseams.h"
#include "uitoolkit.h"

namespace {

// Shows the firmware upgrade dialog and lends its presenter what it needs from the toolkit:
// message boxes, notices, a progress bar, a timer, a worker thread and calls posted back to the
// main thread. Button, timer and close events go to FirmwareUpgradeDlg, which answers through the
// FirmwareUpgradeView methods implemented by the same window. The window owns the link, the
// presenter and the thread, and its destructor waits for the thread before any of them goes away.
wxString wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string utf8(const wxString& text) { return text.utf8_string(); }

// The presenter receives this window as its view before the constructor's body has run. The
// control pointers are null until then, so the view methods can be used only once the body has
// created the controls.
class FirmwareWindow : public wxDialog, public FirmwareUpgradeView {
public:
    explicit FirmwareWindow(wxWindow* parent)
        : wxDialog(parent, wxID_ANY, "Firmware Upgrade", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_link(FirmwareLink::current()),
          m_d(*this, *m_link),
          m_timer(this) {
        auto* top = new wxBoxSizer(wxHORIZONTAL);
        top->Add(new wxStaticText(this, wxID_ANY, "Firmware File:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        m_file = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(320, -1));
        top->Add(m_file, 1, wxEXPAND);
        m_browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxSize(40, -1));
        top->Add(m_browse, 0, wxLEFT, 4);
        auto* bottom = new wxBoxSizer(wxHORIZONTAL);
        m_progress = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(260, 18), wxGA_SMOOTH);
        bottom->Add(m_progress, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        m_upgrade = new wxButton(this, wxID_OK, "Upgrade");
        m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
        bottom->Add(m_upgrade, 0, wxRIGHT, 4);
        bottom->Add(m_cancel);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(top, 0, wxEXPAND | wxALL, 10);
        sizer->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
        SetSizerAndFit(sizer);
        m_upgrade->SetDefault();
        m_upgrade->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // The limit counts UTF-8 bytes, not characters.
            m_d.fileText = utf8(m_file->GetValue()).substr(0, FirmwareUpgradeDlg::kMaxPath);
            m_d.onOk();
        });
        m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_d.onCancel(); });
        // Closing the window is only a request, treated like Cancel. The dialog ends when the
        // presenter calls close(), so it can stay open until a running transfer has been
        // cancelled.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_d.onCancel(); });
        m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            wxString wildcard;
            // Joins the filters into the form wxFileDialog expects. Two filters "Hex" with "*.hex"
            // and "All" with "*.*" become "Hex|*.hex|All|*.*"; the bar goes in front of each
            // filter but the first.
            for (const XPromptFileFilter& f : m_d.browseFilters()) {
                if (!wildcard.empty()) wildcard += "|";
                wildcard += wx(f.description) + "|" + wx(f.patterns);
            }
            wxFileDialog chooser(this, wx(m_d.browseTitle()), "", m_file->GetValue(), wildcard, wxFD_OPEN);
            if (chooser.ShowModal() != wxID_OK) return;
            m_d.setChosenFile(utf8(chooser.GetPath()));
            m_file->ChangeValue(wx(m_d.fileText));
        });
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_d.onTimer(); });
    }
    // A std::thread destroyed while still joinable ends the program, hence the join. It blocks
    // until the work returns, and the link and the presenter are still alive during that time.
    ~FirmwareWindow() override {
        m_timer.Stop();
        if (m_worker.joinable()) m_worker.join();
    }

    // Opens a modal box, so it belongs on the main thread; a worker has to come through post().
    void showError(const std::string& text) override {
        wxMessageDialog box(this, wx(text), "Firmware Upgrade", wxOK | wxICON_ERROR);
        box.ShowModal();
    }
    bool askYesNo(const std::string& text) override {
        wxMessageDialog box(this, wx(text), "Firmware Upgrade", wxYES_NO | wxICON_QUESTION);
        return box.ShowModal() == wxID_YES;
    }
    // Ends the notice with a line break unless it has one: "Done" gains it, "Done\n" stays as it
    // is, and an empty text becomes a lone line break. The test for empty must come first, since
    // back() needs at least one character.
    void postNotice(const std::string& text, int kind) override {
        XModelServices::get().post("Notice", kind, !text.empty() && text.back() == '\n' ? text : text + "\n");
    }
    void setControlsEnabled(bool upgrade, bool browse, bool fileEdit, bool cancel) override {
        m_upgrade->Enable(upgrade);
        m_browse->Enable(browse);
        m_file->Enable(fileEdit);
        m_cancel->Enable(cancel);
    }
    // The gauge runs from 0 to 100, so a position of 120 is shown as 100 and -5 as 0.
    void setProgress(int position) override { m_progress->SetValue(std::clamp(position, 0, 100)); }
    void startTimer(int periodMs) override { m_timer.Start(periodMs); }
    void stopTimer() override { m_timer.Stop(); }
    void close(int result) override { EndModal(result == 1 ? wxID_OK : wxID_CANCEL); }
    // A thread that has finished its work still counts as joinable, and assigning over it would
    // end the program, so the former one is joined first. False means that the system could not
    // create a thread and the work has not run.
    bool startWorker(std::function<void()> work) override {
        if (m_worker.joinable()) m_worker.join();
        try {
            m_worker = std::thread(std::move(work));
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }
    // Can be called from the worker: CallAfter() queues the work, and the main thread's event loop
    // runs it later.
    void post(std::function<void()> work) override { CallAfter(std::move(work)); }

private:
    // Declared before m_d because the presenter is constructed with this link and must be
    // destroyed before it.
    std::unique_ptr<FirmwareLink> m_link;
    FirmwareUpgradeDlg m_d;
    wxTimer m_timer;
    std::thread m_worker;
    wxTextCtrl* m_file = nullptr;
    wxButton* m_browse = nullptr;
    wxGauge* m_progress = nullptr;
    wxButton* m_upgrade = nullptr;
    wxButton* m_cancel = nullptr;
};

}  // namespace

void installFirmwareWindow() {
    // A presenter result of 1 arrives here as wxID_OK and gives IDOK; other results give IDCANCEL.
    DialogMakers::registerMaker(ID_TOOLS_FIRMWARE_UPGRADE, [](MainFrame&) {
        FirmwareWindow window(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        return window.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
    });
}
