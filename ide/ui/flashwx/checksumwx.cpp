// Show CRC and Calculate File Checksum as thin views of their presenters.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "checksumdlg.h"
#include "commandtable.h"
#include "flashtoolswx.h"
#include "mainframe.h"
#include "memorymenuwx.h"
#include "uiseams.h"
#include "uitoolkit.h"

namespace {

// Builds two modal dialogs, one for a CRC over an address range and one for the checksum of a
// file, and registers them for their menu commands. The windows calculate nothing: they copy the
// text of their controls to CrcChecksumDlg or CheckSumDlg, call it and put the answer back into
// the controls. The CRC route does its first read before a window exists and opens none if that
// fails. installFlashTools() connects the dialogs to their commands and also calls the installers
// of the flash loader, firmware and OTP windows.
wxString wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string utf8(const wxString& text) { return text.utf8_string(); }

// Null when there is no application object or no top window yet; the dialogs then open without an
// explicit parent.
wxWindow* topWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// Keeps a reference to the presenter, not a copy, so the CrcChecksumDlg must outlive the window.
// runCrc() declares the presenter first for that reason.
class CrcWindow : public wxDialog {
public:
    CrcWindow(wxWindow* parent, CrcChecksumDlg& d)
        : wxDialog(parent, wxID_ANY, "Show CRC", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_d(d) {
        auto* grid = new wxFlexGridSizer(2, 6, 8);
        grid->AddGrowableCol(1);
        m_start = new wxTextCtrl(this, wxID_ANY, wx(d.startText), wxDefaultPosition, wxSize(160, -1));
        m_end = new wxTextCtrl(this, wxID_ANY, wx(d.endText), wxDefaultPosition, wxSize(160, -1));
        m_crc = new wxStaticText(this, wxID_ANY, wx(d.crcText), wxDefaultPosition, wxSize(160, -1),
                                 wxBORDER_SUNKEN | wxST_NO_AUTORESIZE);
        grid->Add(new wxStaticText(this, wxID_ANY, "Start Address:"), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_start, 1, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, "End Address:"), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_end, 1, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, "CRC:"), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_crc, 1, wxEXPAND);
        m_result = new wxStaticText(this, wxID_ANY, wx(d.resultLine));
        auto* read = new wxButton(this, wxID_ANY, "Read");
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(read);
        buttons->AddStretchSpacer();
        buttons->Add(new wxButton(this, wxID_CANCEL, "Close"));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
        sizer->Add(m_result, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
        sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
        if (d.wholeDevice()) {
            // The whole device: only the result line and Close.
            sizer->Hide(grid);
            read->Hide();
        } else {
            m_result->Hide();
        }
        // Fitting comes after the hiding, because hidden items take no room in a sizer. Fitted
        // earlier, the dialog would open with a gap for the half that is not shown.
        SetSizerAndFit(sizer);
        read->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onRead(); });
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                m_d.close();
                EndModal(wxID_CANCEL);
            },
            wxID_CANCEL);
        // The title bar's close box takes the same two steps as the Close button: the presenter is
        // told first, then the modal loop ends. This handler replaces the default one of wxDialog.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
            m_d.close();
            EndModal(wxID_CANCEL);
        });
    }
    // Both addresses go to the presenter as typed; checking them is left to read(). show() follows
    // whatever the outcome, so the fields and labels match the presenter again.
    void onRead() {
        m_d.startText = utf8(m_start->GetValue());
        m_d.endText = utf8(m_end->GetValue());
        m_d.read();
        show();
    }
    // The end address is written back but the start address is not, so the start field keeps what
    // the user typed. Layout() is needed because a new label text can change the width of the
    // result line.
    void show() {
        m_end->ChangeValue(wx(m_d.endText));
        m_crc->SetLabel(wx(m_d.crcText));
        m_result->SetLabel(wx(m_d.resultLine));
        Layout();
    }

private:
    CrcChecksumDlg& m_d;
    wxTextCtrl* m_start;
    wxTextCtrl* m_end;
    wxStaticText* m_crc;
    wxStaticText* m_result;
};

// IDCANCEL means that the first read failed and no window was shown. Once the window has been open
// the result is IDOK, however it was closed.
int runCrc(wxWindow* parent, int blockSize, bool handleConnection) {
    CrcChecksumDlg d(blockSize, handleConnection);
    // Created on the heap so that the normal pointer can come back right after the read. As a
    // local object it would last until the function returns and show the wait cursor over the open
    // dialog.
    wxBusyCursor* wait = new wxBusyCursor;
    // The presenter reads the offered range once on opening.
    const bool opened = d.initDialog();
    delete wait;
    if (!opened) return IDCANCEL;
    CrcWindow window(parent, d);
    window.show();
    window.ShowModal();
    return IDOK;
}

class FileChecksumWindow : public wxDialog {
public:
    explicit FileChecksumWindow(wxWindow* parent)
        : wxDialog(parent, wxID_ANY, "Calculate Checksum", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
        auto* grid = new wxFlexGridSizer(3, 6, 8);
        grid->AddGrowableCol(1);
        m_file = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(320, -1), wxTE_PROCESS_ENTER);
        auto* browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxSize(40, -1));
        m_result = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxSize(120, -1),
                                    wxBORDER_SUNKEN | wxST_NO_AUTORESIZE);
        grid->Add(new wxStaticText(this, wxID_ANY, "File Name:"), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_file, 1, wxEXPAND);
        grid->Add(browse);
        grid->Add(new wxStaticText(this, wxID_ANY, "Checksum:"), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_result, 0);
        grid->AddSpacer(0);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->AddStretchSpacer();
        buttons->Add(new wxButton(this, wxID_CANCEL, "Close"));
        sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
        SetSizerAndFit(sizer);
        // The fit above still counted this field, so its room is already there when compute()
        // shows it.
        m_result->Hide();
        // SetValue() raises this event as typing does, which is how a browsed or remembered file
        // gets its checksum; ChangeValue() would fill the field and calculate nothing. The binding
        // therefore has to stand before the kept name is set at the end of the constructor.
        m_file->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { compute(); });
        // Return is swallowed: it neither closes the dialog nor recomputes.
        m_file->Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
        browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            wxFileDialog chooser(this, "Open", "", m_file->GetValue(),
                                 "Intel Hex Files (*.hex)|*.hex|All Files (*.*)|*.*", wxFD_OPEN);
            if (chooser.ShowModal() != wxID_OK) return;
            wxBusyCursor wait;
            // The chosen path is kept in a static of the presenter, so the next opening starts
            // with this file and its checksum.
            CheckSumDlg::keptFileName() = utf8(chooser.GetPath());
            m_file->SetValue(chooser.GetPath());
        });
        if (!CheckSumDlg::keptFileName().empty()) m_file->SetValue(wx(CheckSumDlg::keptFileName()));
    }

private:
    // Runs at each change of the text, so half-typed names get here too. The limit of 4096 counts
    // UTF-8 bytes, not characters: a path of two-byte letters ends after 2048 of them. An empty
    // result hides the field instead of showing an empty frame.
    void compute() {
        wxBusyCursor wait;
        const std::string result = CheckSumDlg::computeChecksum(utf8(m_file->GetValue()).substr(0, 4096));
        m_result->SetLabel(wx(result));
        m_result->Show(!result.empty());
        Layout();
    }
    wxTextCtrl* m_file;
    wxStaticText* m_result;
};

}  // namespace

void installFlashLoaderWindow();
void installFirmwareWindow();
void installOtpWindow();

// The lambdas capture nothing and build their dialogs when they are called, so no window exists
// after this call.
void installFlashTools() {
    installFlashLoaderWindow();
    installFirmwareWindow();
    installOtpWindow();
    DialogMakers::registerMaker(ID_TOOLS_FILE_CHECKSUM, [](MainFrame&) {
        FileChecksumWindow window(topWindow());
        window.ShowModal();
        return IDOK;
    });
    // The answer carries input here: its address field holds the block size and its flag says
    // whether the presenter handles the connection. The opener has to set both beforehand.
    DialogMakers::registerAnswerMaker(ID_TOOLS_CRC, [](MainFrame&, DialogAnswer& answer) {
        return runCrc(topWindow(), static_cast<int>(answer.address), answer.flag);
    });
    // A second way to the same dialog, with the caller's window as parent and connection handling
    // switched off. The result is dropped.
    setMemoryCrcDialog([](wxWindow* parent, int blockSize) { runCrc(parent, blockSize, false); });
}
