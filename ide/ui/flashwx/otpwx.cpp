// The OTP Programming window, a thin view of OtpSession and OtpDlg: the
// device, its voltage, the hex file and its pad, the option bits, the
// serialization, the status log and the operations; Read Options shows the
// part's bits in a window of their own.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <map>

#include "commandtable.h"
#include "mainframe.h"
#include "memoryviewwx.h"
#include "otpcore.h"
#include "otpwx.h"
#include "upperedit.h"
#include "statuslog.h"
#include "uiseams.h"
#include "uitoolkit.h"

namespace {

// Mirrors an OtpSession in wx controls and writes the user's edits back into it. Choices such as
// voltage, pad, option bits and serial mode go into the session as they are clicked, while the
// serial, address and pad texts are also gathered by take() before anything that reads or redraws
// them. An operation button goes through run() to the session's dlg, and the dlg's ended callback
// brings control back to show(), which reloads the controls from the session. The session is
// borrowed, so it must outlive the window. Strings cross between wx and the session as UTF-8.
wxString wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string utf8(const wxString& text) { return text.utf8_string(); }

// The option bits read from the part, unchangeable.
void showDeviceOptions(wxWindow* parent, const std::vector<std::string>& items, uint32_t bits) {
    wxDialog box(parent, wxID_ANY, "Programmed OptionBits");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* list = new wxCheckListBox(&box, wxID_ANY, wxDefaultPosition, wxSize(380, 220));
    for (size_t i = 0; i < items.size(); ++i) {
        list->Append(wx(items[i]));
        // Item i shows bit i, so bits 0x5 tick items 0 and 2. The modulus keeps the shift below
        // 32, as a larger shift of a 32-bit value is undefined.
        list->Check(static_cast<unsigned>(i), ((bits >> (i % 32)) & 1u) != 0);
    }
    // The control has already flipped the tick when this event arrives, so the handler sets it
    // back from the bits. Check() sends no event of its own, so this can't loop.
    list->Bind(wxEVT_CHECKLISTBOX, [list, bits](wxCommandEvent& e) {
        const int i = e.GetInt();
        list->Check(static_cast<unsigned>(i), ((bits >> (i % 32)) & 1u) != 0);
    });
    sizer->Add(list, 1, wxEXPAND | wxALL, 8);
    sizer->Add(new wxButton(&box, wxID_OK, "Close"), 0, wxALIGN_RIGHT | wxALL, 8);
    box.SetSizerAndFit(sizer);
    box.ShowModal();
}

// Child controls belong to their wx parents and the member pointers only refer to them. The
// constructor wires the callbacks, builds and fits the layout, binds the events and then fills the
// controls.
class OtpWindow : public wxDialog {
public:
    OtpWindow(wxWindow* parent, OtpSession& s)
        : wxDialog(parent, wxID_ANY, "OTP", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), m_s(s) {
        OtpDlg& d = s.dlg;
        d.showOptions = [this](uint32_t bits) { showDeviceOptions(this, m_s.optionItems, bits); };
        // The handler already installed is kept and called after the redraw, so it runs with the
        // window up to date.
        m_ended = d.ended;
        d.ended = [this](int id) {
            show();
            if (m_ended) m_ended(id);
        };
        auto* sizer = new wxBoxSizer(wxVERTICAL);

        auto* top = new wxBoxSizer(wxHORIZONTAL);
        top->Add(new wxStaticText(this, wxID_ANY, "Device:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        m_device = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(220, -1));
        for (const std::string& name : s.devices) m_device->Append(wx(name));
        top->Add(m_device, 0, wxRIGHT, 12);
        // While the debugger runs the part is the current CPU, shown by name.
        m_deviceName = new wxStaticText(this, wxID_ANY, s.devices.empty() ? wxString() : wx(s.devices.front()),
                                        wxDefaultPosition, wxSize(220, -1));
        top->Add(m_deviceName, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
        // Both device controls are created in either mode and one is hidden, so show() can set the
        // choice's selection without testing the mode.
        if (s.sessionMode) m_device->Hide();
        else m_deviceName->Hide();
        m_voltageBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Device Type");
        m_low = new wxRadioButton(m_voltageBox->GetStaticBox(), wxID_ANY, "Low Voltage", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP);
        m_high = new wxRadioButton(m_voltageBox->GetStaticBox(), wxID_ANY, "High Voltage");
        m_voltageBox->Add(m_low, 0, wxALL, 2);
        m_voltageBox->Add(m_high, 0, wxALL, 2);
        top->Add(m_voltageBox);
        sizer->Add(top, 0, wxALL, 8);

        m_fileBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Hex File:");
        wxWindow* fb = m_fileBox->GetStaticBox();
        m_path = new wxTextCtrl(fb, wxID_ANY, wx(s.hexPath), wxDefaultPosition, wxSize(300, -1), wxTE_READONLY);
        auto* browse = new wxButton(fb, wxID_ANY, "...", wxDefaultPosition, wxSize(40, -1));
        m_fileBox->Add(m_path, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
        m_fileBox->Add(browse, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
        auto* padBox = new wxStaticBoxSizer(wxVERTICAL, fb, "Pad File With");
        auto* padGrid = new wxFlexGridSizer(3, 2, 4);
        wxWindow* pb = padBox->GetStaticBox();
        // wxRB_GROUP opens a group that the radio buttons created next join, so creation order
        // matters here, while the grid below sets the visual order separately.
        m_pad[OtpDlg::PadFF] = new wxRadioButton(pb, wxID_ANY, "FF", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_pad[OtpDlg::PadNone] = new wxRadioButton(pb, wxID_ANY, "None");
        m_pad[OtpDlg::PadZero] = new wxRadioButton(pb, wxID_ANY, "00");
        m_pad[OtpDlg::PadOther] = new wxRadioButton(pb, wxID_ANY, "Other:");
        m_other = new wxTextCtrl(pb, wxID_ANY, "", wxDefaultPosition, wxSize(40, -1));
        m_other->SetMaxLength(2);
        keepUpperCase(m_other);
        padGrid->Add(m_pad[OtpDlg::PadFF]);
        padGrid->Add(m_pad[OtpDlg::PadNone]);
        // Fills the third column of the first row, so that "00" starts the second row and "Other:"
        // ends up beside its text field.
        padGrid->AddSpacer(0);
        padGrid->Add(m_pad[OtpDlg::PadZero]);
        padGrid->Add(m_pad[OtpDlg::PadOther]);
        padGrid->Add(m_other);
        padBox->Add(padGrid, 0, wxALL, 2);
        m_fileBox->Add(padBox, 0, wxALL, 4);
        sizer->Add(m_fileBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

        auto* middle = new wxBoxSizer(wxHORIZONTAL);
        auto* bitsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Programming Option Bits");
        m_bits = new wxCheckListBox(bitsBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(260, 140));
        bitsBox->Add(m_bits, 1, wxEXPAND | wxALL, 4);
        middle->Add(bitsBox, 1, wxEXPAND | wxRIGHT, 8);
        auto* serialBox = new wxStaticBoxSizer(wxVERTICAL, this, "Device Seriali&zation");
        wxWindow* sb = serialBox->GetStaticBox();
        auto* serialTop = new wxBoxSizer(wxHORIZONTAL);
        auto* method = new wxStaticBoxSizer(wxVERTICAL, sb, "Method");
        m_mode[OtpDlg::Sequential] = new wxRadioButton(method->GetStaticBox(), wxID_ANY, "Sequential",
                                                       wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_mode[OtpDlg::Pseudorandom] = new wxRadioButton(method->GetStaticBox(), wxID_ANY, "Pseudorandom");
        m_mode[OtpDlg::SerialNone] = new wxRadioButton(method->GetStaticBox(), wxID_ANY, "None");
        for (int m : {OtpDlg::Sequential, OtpDlg::Pseudorandom, OtpDlg::SerialNone}) method->Add(m_mode[m]);
        serialTop->Add(method, 0, wxRIGHT, 6);
        m_sizeBox = new wxStaticBoxSizer(wxVERTICAL, sb, "Serial Number Size");
        auto* sizeGrid = new wxGridSizer(2, 2, 2, 8);
        for (int n = 1; n <= 4; ++n) {
            m_size[n] = new wxRadioButton(m_sizeBox->GetStaticBox(), wxID_ANY, wxString::Format("&%d-Byte", n),
                                          wxDefaultPosition, wxDefaultSize, n == 1 ? wxRB_GROUP : 0);
        }
        // The grid fills row by row, so this order puts 1 and 2 in the left column and 3 and 4 in
        // the right.
        for (int n : {1, 3, 2, 4}) sizeGrid->Add(m_size[n]);
        m_sizeBox->Add(sizeGrid);
        serialTop->Add(m_sizeBox);
        serialBox->Add(serialTop, 0, wxALL, 4);
        auto* serialBottom = new wxBoxSizer(wxHORIZONTAL);
        m_numberBox = new wxStaticBoxSizer(wxVERTICAL, sb, "Serial N&umber");
        m_serial = new wxTextCtrl(m_numberBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxSize(110, -1));
        keepUpperCase(m_serial);
        m_numberBox->Add(m_serial, 0, wxALL, 2);
        serialBottom->Add(m_numberBox, 0, wxRIGHT, 6);
        m_addressBox = new wxStaticBoxSizer(wxVERTICAL, sb, "A&ddress");
        m_address = new wxTextCtrl(m_addressBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxSize(110, -1));
        keepUpperCase(m_address);
        // A key reaches the field only through Skip(). Tab (9) and the arrow keys, whose codes lie
        // above 127, pass at once; Backspace (8) is kept out of the first test and put to
        // hexKeyAccepted as '\b', as is a printable key. A refused key only beeps.
        m_address->Bind(wxEVT_CHAR, [](wxKeyEvent& e) {
            const int key = e.GetKeyCode();
            // Moving keys and shortcuts pass; a printable non-hex is dropped.
            if (key < 32 && key != WXK_BACK) return e.Skip();
            if (key >= 127 && key != WXK_DELETE) return e.Skip();
            if (key == WXK_DELETE || OtpDlg::hexKeyAccepted(key == WXK_BACK ? '\b' : key)) return e.Skip();
            wxBell();
        });
        m_addressBox->Add(m_address, 0, wxALL, 2);
        serialBottom->Add(m_addressBox);
        serialBox->Add(serialBottom, 0, wxALL, 4);
        middle->Add(serialBox, 0, wxEXPAND);
        sizer->Add(middle, 0, wxEXPAND | wxALL, 8);

        auto* bottom = new wxBoxSizer(wxHORIZONTAL);
        auto* statusBox = new wxStaticBoxSizer(wxVERTICAL, this, "Status");
        m_log = new wxTextCtrl(statusBox->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxSize(300, 170),
                               wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
        statusBox->Add(m_log, 1, wxEXPAND | wxALL, 4);
        // The event isn't skipped, so the log's own menu replaces the text control's standard one.
        m_log->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { logMenu(); });
        bottom->Add(statusBox, 1, wxEXPAND | wxRIGHT, 8);
        auto* opsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Operations");
        auto* opsGrid = new wxGridSizer(4, 2, 4, 6);
        const std::pair<int, const char*> operations[] = {{OtpDlg::BlankCheck, "Blank Check"},
                                                          {OtpDlg::OtpChecksum, "OTP Checksum"},
                                                          {OtpDlg::Burn, "&Burn"},
                                                          {OtpDlg::RamChecksum, "Ram Checksum"},
                                                          {OtpDlg::Verify, "Verify"},
                                                          {OtpDlg::ReadOptions, "Read Options"},
                                                          {OtpDlg::Read, "&Read"},
                                                          {OtpDlg::LoadFile, "&Load File"}};
        // The id is copied into each handler by an init capture, because C++17 lambdas can't
        // capture a structured binding directly. The map lets later code hide a button by its
        // operation.
        for (const auto& [id, text] : operations) {
            auto* button = new wxButton(opsBox->GetStaticBox(), wxID_ANY, text);
            button->Bind(wxEVT_BUTTON, [this, id = id](wxCommandEvent&) { run(id); });
            opsGrid->Add(button, 0, wxEXPAND);
            m_buttons[id] = button;
        }
        auto* memory = new wxButton(opsBox->GetStaticBox(), wxID_ANY, "View/Edit &Memory");
        opsGrid->Add(memory, 0, wxEXPAND);
        // Not an operation: it opens while nothing else runs.
        memory->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // The address is passed on by reference, so a change made in the memory view gets back
            // to viewMemory.
            m_s.viewMemory(
                [this](const std::string& cpu, std::string& address) { return runMemoryView(this, cpu, address); });
        });
        opsBox->Add(opsGrid, 0, wxALL, 4);
        bottom->Add(opsBox, 0, wxEXPAND);
        sizer->Add(bottom, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
        auto* close = new wxButton(this, wxID_CANCEL, "Close");
        sizer->Add(close, 0, wxALIGN_RIGHT | wxALL, 8);
        // While the debugger runs the image is the debugger's: no file.
        if (s.sessionMode) {
            // Hidden before the fit below, so the window is sized without the file box.
            sizer->Hide(m_fileBox);
            m_buttons[OtpDlg::LoadFile]->Hide();
        }
        // The window's size is settled here; show() later only calls Layout(), so hiding the
        // voltage box or a button doesn't resize the window.
        SetSizerAndFit(sizer);

        m_device->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            // Typed text is saved first, because show() overwrites the fields from the session
            // once the device has changed.
            take();
            m_s.deviceChanged(m_device->GetSelection());
            show();
        });
        // Radio events come from the user only, as SetValue() sends none, so show() can set the
        // buttons without triggering these handlers.
        m_low->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_s.voltage = 0; });
        m_high->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_s.voltage = 1; });
        browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            wxFileDialog chooser(this, "Hex File", "", m_path->GetValue(),
                                 "Intel Hex Files (*.hex)|*.hex|All Files (*.*)|*.*", wxFD_OPEN);
            // Cancelling leaves the path as it was. Choosing a file only records its path; nothing
            // is read here.
            if (chooser.ShowModal() != wxID_OK) return;
            m_s.hexPath = utf8(chooser.GetPath());
            m_path->ChangeValue(wx(m_s.hexPath));
        });
        for (auto& [choice, button] : m_pad)
            button->Bind(wxEVT_RADIOBUTTON, [this, choice = choice](wxCommandEvent&) { m_s.dlg.padChoice = choice; });
        // Runs on each edit. show() uses ChangeValue(), which sends no text event, so a redraw
        // doesn't come back through here.
        m_other->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_s.dlg.otherText = utf8(m_other->GetValue()); });
        m_bits->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& e) {
            const auto i = static_cast<size_t>(e.GetInt());
            // A negative index turns into a huge size_t, so this one comparison rejects both ends
            // of the range.
            if (i < m_s.optionChecks.size()) m_s.optionChecks[i] = m_bits->IsChecked(e.GetInt());
        });
        for (auto& [mode, button] : m_mode)
            button->Bind(wxEVT_RADIOBUTTON, [this, mode = mode](wxCommandEvent&) {
                m_s.dlg.serialMode = mode;
                showSerial();
            });
        for (auto& [n, button] : m_size)
            button->Bind(wxEVT_RADIOBUTTON, [this, n = n](wxCommandEvent&) {
                // The number as typed must reach the dlg before the size changes, since
                // showSerial() then replaces the field with the dlg's text.
                m_s.dlg.serialText = utf8(m_serial->GetValue());
                m_s.dlg.chooseSerialSize(n);
                showSerial();
            });
        m_serial->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            // Moving to a size button leaves the value to the new size.
            const bool toSize = dynamic_cast<wxRadioButton*>(e.GetWindow()) != nullptr &&
                                e.GetWindow()->GetParent() == m_sizeBox->GetStaticBox();
            m_s.dlg.serialText = utf8(m_serial->GetValue());
            // Focus shouldn't be moved inside a kill-focus handler, so the return to a refused
            // number waits until this event is done. If focus left for no known window,
            // GetWindow() is null and toSize is simply false.
            if (!m_s.dlg.onSerialFocusLost(toSize)) CallAfter([this] { m_serial->SetFocus(); });
        });
        m_address->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            m_s.dlg.addressText = utf8(m_address->GetValue());
            m_s.dlg.onAddressFocusLost();
        });
        // Close, Escape and the window's close box all store the settings.
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { closeDialog(); }, wxID_CANCEL);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { closeDialog(); });
        // Must come last: it uses nearly every control and the filled button maps.
        show();
    }

    // The installed ended handler captures this window, so it is taken out before the session can
    // call it on a destroyed object.
    ~OtpWindow() override { m_s.dlg.ended = m_ended; }

    // Every way out (Close, Escape, the close box) stores the settings.
    void EndModal(int code) override {
        // Picks up text in a field that still has the focus before store() runs.
        take();
        m_s.store();
        // The qualified call reaches the base version; an unqualified one would recurse.
        wxDialog::EndModal(code);
    }

private:
    // Reloads the controls from the session, so callers must save typed text beforehand or lose
    // it.
    void show() {
        OtpDlg& d = m_s.dlg;
        if (m_s.deviceIndex >= 0) m_device->SetSelection(m_s.deviceIndex);
        GetSizer()->Show(m_voltageBox, m_s.voltageShown);
        (m_s.voltage == 1 ? m_high : m_low)->SetValue(true);
        // The count() test matters because operator[] would insert a null button for an unknown
        // choice and then dereference it.
        if (m_pad.count(d.padChoice)) m_pad[d.padChoice]->SetValue(true);
        m_other->ChangeValue(wx(d.otherText));
        // The list is rebuilt because a device change may bring other items. optionChecks must
        // hold at least as many entries as optionItems.
        m_bits->Clear();
        for (size_t i = 0; i < m_s.optionItems.size(); ++i) {
            m_bits->Append(wx(m_s.optionItems[i]));
            m_bits->Check(static_cast<unsigned>(i), m_s.optionChecks[i]);
        }
        m_buttons[OtpDlg::ReadOptions]->Show(m_s.readOptionsShown);
        if (m_mode.count(d.serialMode)) m_mode[d.serialMode]->SetValue(true);
        showSerial();
        m_log->ChangeValue(logText(d.log()));
        m_log->ShowPosition(m_log->GetLastPosition());
        Layout();
    }
    // Refreshes the serial controls alone. The length limits are read again each time because they
    // depend on the dlg's current state, such as the chosen size.
    void showSerial() {
        OtpDlg& d = m_s.dlg;
        const bool on = d.serialGroupsEnabled();
        for (int n = 1; n <= 4; ++n) m_size[n]->Enable(on);
        m_serial->Enable(on);
        m_address->Enable(on);
        if (m_size.count(d.serialSize)) m_size[d.serialSize]->SetValue(true);
        m_serial->SetMaxLength(static_cast<unsigned long>(d.serialLimit()));
        m_serial->ChangeValue(wx(d.serialText));
        m_address->SetMaxLength(static_cast<unsigned long>(d.digits()));
        m_address->ChangeValue(wx(d.addressText));
    }
    void take() {
        OtpDlg& d = m_s.dlg;
        d.serialText = utf8(m_serial->GetValue());
        d.addressText = utf8(m_address->GetValue());
        d.otherText = utf8(m_other->GetValue());
        // Gives the address the same treatment as leaving its field, for cases where the focus
        // never moved.
        d.onAddressFocusLost();
    }
    void run(int id) {
        // Tested before take(), so a click during an operation neither starts another nor changes
        // the fields in use.
        if (m_s.dlg.busy()) return;
        take();
        // A number too large for its size is refused before anything runs.
        if (m_s.dlg.serialGroupsEnabled() && !m_s.dlg.onSerialFocusLost(false)) {
            m_serial->SetFocus();
            return;
        }
        wxBusyCursor wait;
        // No redraw follows here; it comes from the ended callback. The busy cursor lasts until
        // this scope ends.
        m_s.dlg.runOperation(id);
    }
    void closeDialog() { EndModal(wxID_CANCEL); }
    void logMenu() {
        enum { kCopy = 57634, kClear = 57632 };
        long from = 0, to = 0;
        m_log->GetSelection(&from, &to);
        wxMenu menu;
        menu.Append(kCopy, "&Copy");
        menu.AppendSeparator();
        menu.Append(kClear, "Clear");
        menu.Enable(kCopy, m_s.dlg.copyEnabled(from != to));
        menu.Enable(kClear, m_s.dlg.clearEnabled());
        // Dismissing the menu returns an id matching neither command, so nothing happens.
        const int chosen = m_log->GetPopupMenuSelectionFromUser(menu);
        if (chosen == kCopy) m_log->Copy();
        if (chosen == kClear) {
            // Both copies are cleared; with only the control emptied, the next show() would bring
            // the old log back.
            m_s.dlg.clearLog();
            m_log->Clear();
        }
    }

    OtpSession& m_s;
    std::function<void(int)> m_ended;
    wxChoice* m_device;
    wxStaticText* m_deviceName;
    wxStaticBoxSizer* m_voltageBox;
    wxRadioButton* m_low;
    wxRadioButton* m_high;
    wxStaticBoxSizer* m_fileBox;
    wxTextCtrl* m_path;
    std::map<int, wxRadioButton*> m_pad;
    wxTextCtrl* m_other;
    wxCheckListBox* m_bits;
    std::map<int, wxRadioButton*> m_mode;
    wxStaticBoxSizer* m_sizeBox;
    std::map<int, wxRadioButton*> m_size;
    wxStaticBoxSizer* m_numberBox;
    wxTextCtrl* m_serial;
    wxStaticBoxSizer* m_addressBox;
    wxTextCtrl* m_address;
    wxTextCtrl* m_log;
    std::map<int, wxButton*> m_buttons;
};

}  // namespace

void runOtpWindow(wxWindow* parent, OtpSession& session) {
    OtpWindow window(parent, session);
    window.ShowModal();
}

void installOtpWindow() {
    DialogMakers::registerMaker(ID_TOOLS_OTP, [](MainFrame&) {
        OtpSession session;
        {
            // The inner scope ends the busy cursor before the window opens. If open() fails, no
            // window is shown and the command reports IDCANCEL.
            wxBusyCursor wait;
            if (!session.open()) return IDCANCEL;
        }
        runOtpWindow(nullptr, session);
        return IDOK;
    });
}
