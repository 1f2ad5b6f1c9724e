// Thin wx views of the set-up presenters: each creates its controls, copies
// the presenter's fields in (show) and out (gather) and forwards events.
#include "setupwx.h"
#include "setupwx_morva.h"
#include "setupwx_ice.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/treectrl.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "commdlgs.h"
#include "debuggerpage.h"
#include "driverinitdlg.h"
#include "ethernetveyldlg.h"
#include "targetcopydlg.h"
#include "targetflashdlg.h"
#include "targetsetup.h"
#include "wizardtargetpage.h"

namespace {

// The presenters hold their text as UTF-8 in std::string, and this is the one way into wxString
// here. It goes through c_str(), so text ends at its first null character.
wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
// utf8_str() gives a temporary buffer; building the std::string copies it before that buffer goes
// away, so the result can be stored in a presenter.
std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

// The presenters pass their owner as a void pointer, so it must have been made from a wxWindow*:
// the cast back from void* adjusts nothing. A null owner falls back to the application's top
// window, which keeps the dialog above the program.
wxWindow* parentOf(void* owner) { return owner ? static_cast<wxWindow*>(owner) : wxTheApp->GetTopWindow(); }

// Replaces the whole list. An index outside the entries leaves nothing selected: with three
// entries, -1 and 3 both do. GetSelection() then answers wxNOT_FOUND, which is -1, and that is
// what the windows write back to the presenter. Selecting from code sends no wxEVT_CHOICE, so a
// refresh does not call the presenter.
void fillChoice(wxChoice* c, const std::vector<std::string>& entries, int selected) {
    c->Clear();
    for (const auto& e : entries) c->Append(wx(e));
    if (selected >= 0 && selected < int(entries.size())) c->SetSelection(selected);
}

// The control must already exist as a child of the same parent, because the row only arranges it.
// The label is added first and has to stay item 0: DriverInitWindow::edit() takes it from there to
// hide it together with its field.
wxBoxSizer* labelled(wxWindow* parent, const char* label, wxWindow* control, int labelWidth = 170) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The labels of a column line up at the given width; a longer one takes
    // the room its text needs instead of being cut.
    auto* text = new wxStaticText(parent, wxID_ANY, label);
    // With the default of 170, a text 120 pixels wide still gets 170 and one of 210 gets 210. The
    // -1 leaves the height to the control.
    text->SetMinSize(wxSize(std::max(labelWidth, text->GetBestSize().GetWidth()), -1));
    row->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
    return row;
}

// ---------------------------------------------------------------------------
// The Debugger page.
class DebuggerPageWindow : public SettingsPageWindow {
public:
    // Builds all controls, then lets the presenter load itself, and calls show() last, because
    // show() touches every one of them. The handlers call the presenter and hold no settings of
    // their own.
    DebuggerPageWindow(wxWindow* parent, DebuggerPage& p) : SettingsPageWindow(parent, p, {}), m_p(p) {
        auto* column = GetSizer();
        auto* targetBox = new wxStaticBoxSizer(wxVERTICAL, this, "Target");
        m_list = new wxListCtrl(targetBox->GetStaticBox(), IDC_DBG_TARGETS, wxDefaultPosition, wxSize(-1, 150),
                                wxLC_REPORT | wxLC_SINGLE_SEL);
        m_list->EnableCheckBoxes(true);
        m_list->AppendColumn("Target Name", wxLIST_FORMAT_LEFT, 200);
        m_list->AppendColumn("Location", wxLIST_FORMAT_LEFT, 140);
        targetBox->Add(m_list, 1, wxEXPAND | wxALL, 4);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        // Pairs a button with the presenter method it runs. A further button that needs nothing
        // but a call takes one more row in the table.
        struct Command {
            int id;
            const char* caption;
            void (DebuggerPage::*call)();
        };
        static const Command commands[] = {{IDC_DBG_TARGET_SETUP, "Setup", &DebuggerPage::onTargetSetup},
                                           {IDC_DBG_TARGET_ADD, "Add", &DebuggerPage::onAddTarget},
                                           {IDC_DBG_TARGET_COPY, "Copy", &DebuggerPage::onCopyTarget},
                                           {IDC_DBG_TARGET_DELETE, "Delete", &DebuggerPage::onDeleteTarget}};
        for (const Command& command : commands) {
            auto* b = new wxButton(targetBox->GetStaticBox(), command.id, command.caption);
            // The page pointer and the method pointer are copied into the handler, so it does not
            // depend on the loop's variables when the click comes later.
            DebuggerPage* page = &p;
            auto call = command.call;
            b->Bind(wxEVT_BUTTON, [page, call](wxCommandEvent&) { (page->*call)(); });
            buttons->Add(b, 0, wxRIGHT, 6);
        }
        targetBox->Add(buttons, 0, wxALL, 4);
        column->Add(targetBox, 1, wxEXPAND | wxALL, 4);
        m_erase = new wxCheckBox(this, IDC_DBG_PAGE_ERASE, "Use page erase before flashing");
        column->Add(m_erase, 0, wxALL, 6);

        auto* toolBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Debug Tool");
        toolBox->Add(new wxStaticText(toolBox->GetStaticBox(), wxID_ANY, "Current:"), 0,
                     wxALIGN_CENTER_VERTICAL | wxALL, 4);
        m_tools = new wxChoice(toolBox->GetStaticBox(), IDC_DBG_TOOLS, wxDefaultPosition, wxSize(200, -1));
        toolBox->Add(m_tools, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
        m_toolSetup = new wxButton(toolBox->GetStaticBox(), IDC_DBG_TOOL_SETUP, "Setup");
        toolBox->Add(m_toolSetup, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
        column->Add(toolBox, 0, wxEXPAND | wxALL, 4);

        m_tools->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_p.onDebugToolSelected(); });
        m_toolSetup->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_p.onSetupDebugTool(); });
        // The second argument of notify() says what happened to the row: 2 it was ticked, 1 it was
        // unticked, 0 it was selected and its tick stayed as it was.
        m_list->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& e) { notify(e.GetIndex(), 2); });
        m_list->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& e) { notify(e.GetIndex(), 1); });
        m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { notify(e.GetIndex(), 0); });
        // Gives the presenter a way to run something later from the event loop instead of inside
        // the current handler. It is set before onInitDialog() and initPage(), so it is there for
        // whatever those two start.
        p.post = [this](std::function<void()> call) { CallAfter(std::move(call)); };
        // The project folder joins the target folders before the list fills.
        p.onInitDialog();
        p.initPage();
        Layout();
        show();
    }
    // The posting function captures this window, while the presenter is only referenced and is not
    // destroyed with it. Without the reset, a later post would call into a destroyed window.
    ~DebuggerPageWindow() override { m_p.post = nullptr; }

    // Copies the controls into the presenter. It must do nothing during show(): the list is
    // emptied and refilled there, and a copy taken halfway would replace the presenter's ticks and
    // selection with those of an unfinished list. The null test covers a call made before the list
    // exists.
    void gather() override {
        SettingsPageWindow::gather();
        if (!m_list || m_busy) return;
        m_p.usePageErase = m_erase->GetValue();
        m_p.tools.selected = m_tools->GetSelection();
        // Stops at the shorter of the two. If the presenter already has four rows while the list
        // still shows three, the first three ticks are copied and the fourth row keeps its own.
        for (std::size_t i = 0; i < m_p.rows.size() && long(i) < m_list->GetItemCount(); ++i)
            m_p.rows[i].checked = m_list->IsItemChecked(long(i));
        // GetNextItem() returns -1 when no row is selected, and show() reads -1 as no selection.
        m_p.selectedRow = int(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    }
    // Rebuilds the list from the presenter's rows rather than patching it, so list index and row
    // index stay equal; gather() and notify() depend on that.
    void show() override {
        SettingsPageWindow::show();
        if (!m_list || m_busy) return;
        // Inserting, ticking and selecting rows from code raises the same list events as the user
        // does. The flag makes notify() drop them; without it a refresh would report changes to
        // the presenter and queue another refresh.
        m_busy = true;
        m_list->DeleteAllItems();
        for (std::size_t i = 0; i < m_p.rows.size(); ++i) {
            const long at = m_list->InsertItem(long(i), wx(m_p.rows[i].name));
            m_list->SetItem(at, 1, wx(m_p.rows[i].location));
            m_list->CheckItem(at, m_p.rows[i].checked);
        }
        // The widths are measured from the contents, so this has to follow the loop that fills the
        // rows.
        fitColumns();
        if (m_p.selectedRow >= 0 && m_p.selectedRow < m_list->GetItemCount())
            m_list->SetItemState(m_p.selectedRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        fillChoice(m_tools, m_p.tools.entries, m_p.tools.selected);
        m_erase->SetValue(m_p.usePageErase);
        m_erase->Show(m_p.isShown(IDC_DBG_PAGE_ERASE));
        m_erase->Enable(m_p.isEnabled(IDC_DBG_PAGE_ERASE));
        m_toolSetup->Show(m_p.isShown(IDC_DBG_TOOL_SETUP));
        for (int id : {IDC_DBG_TARGET_SETUP, IDC_DBG_TARGET_DELETE})
            if (wxWindow* w = FindWindow(id)) w->Enable(m_p.isEnabled(id));
        Layout();
        m_busy = false;
    }

private:
    // Each column as wide as its widest entry or its header, whichever is
    // wider; the last one also takes the room left in the list.
    void fitColumns() {
        // The control can only be asked for a fitting width by setting it, so each column is set
        // twice and read back. Example: a first column with contents of 180 and a header of 90
        // gets 180; in a list 400 wide, a last column needing 100 then gets 400 - 180 = 220.
        const int columns = m_list->GetColumnCount();
        int used = 0;
        for (int c = 0; c < columns; ++c) {
            m_list->SetColumnWidth(c, wxLIST_AUTOSIZE);
            const int contents = m_list->GetColumnWidth(c);
            m_list->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
            int width = std::max(contents, m_list->GetColumnWidth(c));
            if (c == columns - 1) width = std::max(width, m_list->GetClientSize().GetWidth() - used);
            m_list->SetColumnWidth(c, width);
            used += width;
        }
    }
    // Passes a user's tick or selection to the presenter, then refreshes. The refresh waits for
    // the event loop because show() deletes all rows, and the list is still in the middle of
    // sending an event about one of them.
    void notify(long row, int checkState) {
        if (m_busy) return;
        const bool selected = m_list->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
        m_p.onTargetListNotify(int(row), checkState, selected);
        CallAfter([this] { show(); });
    }
    DebuggerPage& m_p;
    wxListCtrl* m_list = nullptr;
    wxCheckBox* m_erase = nullptr;
    wxChoice* m_tools = nullptr;
    wxButton* m_toolSetup = nullptr;
    // True while show() is writing to the controls; list events that arrive then come from the
    // program and not from the user.
    bool m_busy = false;
};

// ---------------------------------------------------------------------------
// A plain modal dialog with OK and Cancel below a column of rows.
class SetupDialog : public wxDialog {
public:
    // Only makes the empty column. A derived window adds its rows to m_column and then calls
    // finish(), which has to come after them because it puts the buttons at the bottom and fits
    // the dialog to what is there.
    SetupDialog(wxWindow* parent, const std::string& caption)
        : wxDialog(parent, wxID_ANY, wx(caption), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
        m_column = new wxBoxSizer(wxVERTICAL);
        SetSizer(m_column);
    }
    // Adds the buttons and sizes the dialog; okCaption names the OK button.
    void finish(const char* okCaption = "OK") {
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        auto* ok = new wxButton(this, wxID_OK, okCaption);
        ok->SetDefault();
        buttons->Add(ok, 0, wxRIGHT, 8);
        buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
        m_column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
        // The handler does not skip the event, so the dialog's default OK handling does not run
        // and the window closes only if onOK() agrees. Cancel has no handler here: it takes the
        // default way out and onOK() is not called.
        ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (onOK()) EndModal(wxID_OK);
        });
        Fit();
        CentreOnParent();
    }
    // Copies the controls into the presenter and answers whether the dialog may close. False keeps
    // it open with the user's entries still in place.
    virtual bool onOK() = 0;

protected:
    // The connection dialogs' "Use alternate WDI clock frequency" box, added
    // to the column ticked as given and shown only where the CPU offers it.
    wxCheckBox* addAltFreqBox(int id, bool ticked, bool shown) {
        auto* box = new wxCheckBox(this, id, "Use alternate WDI clock frequency");
        box->SetValue(ticked);
        // Hiding does not change the tick, so a window that reads the box in onOK() returns the
        // given value where the CPU lacks the option. The box is hidden before finish() measures
        // the dialog, so it takes no room.
        box->Show(shown);
        m_column->Add(box, 0, wxALL, 6);
        return box;
    }

    wxBoxSizer* m_column;
};

class SerialWindow : public SetupDialog {
public:
    SerialWindow(wxWindow* parent, ConfigureSerialDlg& d) : SetupDialog(parent, "Configure Driver"), m_d(d) {
        // Runs before the controls are made, because the entries, selections and caption read
        // below come from the presenter after its initialisation. An empty caption leaves the
        // title given to the base class.
        d.onInitDialog();
        if (!d.caption.empty()) SetTitle(wx(d.caption));
        m_port = new wxChoice(this, 1113);
        m_baud = new wxChoice(this, 1114);
        fillChoice(m_port, d.portEntries, d.portSelected);
        fillChoice(m_baud, d.baudEntries, d.baudSelected);
        m_column->Add(labelled(this, "Port:", m_port, 90), 0, wxEXPAND | wxALL, 6);
        m_column->Add(labelled(this, "Baud Rate:", m_baud, 90), 0, wxEXPAND | wxALL, 6);
        m_alt = addAltFreqBox(1491, d.altFreq, d.altFreqShown);
        finish();
    }
    bool onOK() override {
        // The presenter gets list positions and not texts, and -1 if nothing is chosen. They are
        // set before m_d.onOK(), which works from these fields.
        m_d.portSelected = m_port->GetSelection();
        m_d.baudSelected = m_baud->GetSelection();
        m_d.altFreq = m_alt->GetValue();
        m_d.onOK();
        return true;
    }

private:
    ConfigureSerialDlg& m_d;
    wxChoice *m_port, *m_baud;
    wxCheckBox* m_alt;
};

class TcpipWindow : public SetupDialog {
public:
    TcpipWindow(wxWindow* parent, ConfigureTcpipDlg& d) : SetupDialog(parent, "Configure Driver"), m_d(d) {
        // The texts are read from the presenter once, when the fields are created; nothing
        // refreshes them afterwards.
        d.onInitDialog();
        if (!d.caption.empty()) SetTitle(wx(d.caption));
        m_ip = new wxTextCtrl(this, 1493, wx(d.ipText), wxDefaultPosition, wxSize(180, -1));
        m_port = new wxTextCtrl(this, 1494, wx(d.portText));
        m_column->Add(labelled(this, "IP Address:", m_ip, 90), 0, wxEXPAND | wxALL, 6);
        m_column->Add(labelled(this, "TCP Port:", m_port, 90), 0, wxEXPAND | wxALL, 6);
        m_alt = addAltFreqBox(1500, d.altFreq, d.altFreqShown);
        finish();
    }
    // Hands both texts over exactly as typed. There is no further step on the presenter, so
    // whoever holds it turns them into an address and a port.
    bool onOK() override {
        m_d.ipText = std8(m_ip->GetValue());
        m_d.portText = std8(m_port->GetValue());
        m_d.altFreq = m_alt->GetValue();
        return true;
    }

private:
    ConfigureTcpipDlg& m_d;
    wxTextCtrl *m_ip, *m_port;
    wxCheckBox* m_alt;
};

class UsbWindow : public SetupDialog {
public:
    UsbWindow(wxWindow* parent, ConfigureUsbDlg& d) : SetupDialog(parent, "Configure USB"), m_d(d) {
        d.onInitDialog();
        if (!d.caption.empty()) SetTitle(wx(d.caption));
        m_serials = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(220, -1));
        // The list has no fixed id, so the name is what other code can find it by.
        m_serials->SetName("serialNumbers");
        fillChoice(m_serials, d.entries, d.selected);
        m_column->Add(labelled(this, "Serial Number:", m_serials, 110), 0, wxEXPAND | wxALL, 8);
        m_alt = addAltFreqBox(1491, d.altFreq, d.altFreqShown);
        finish();
    }
    bool onOK() override {
        // The position in the entries is stored first, since the presenter's own onOK() follows
        // and turns to the fields just set.
        m_d.selected = m_serials->GetSelection();
        m_d.altFreq = m_alt->GetValue();
        m_d.onOK();
        return true;
    }

private:
    ConfigureUsbDlg& m_d;
    wxChoice* m_serials;
    wxCheckBox* m_alt;
};

class EthernetWindow : public SetupDialog {
public:
    // Makes the controls empty, initialises the presenter, connects the handlers and fills
    // everything through show(). Unlike the simpler connection dialogs it has to refresh while
    // open, because ticking a row, typing an address or searching again can change the other
    // fields.
    EthernetWindow(wxWindow* parent, ConfigureEthernetVeylDlg& d)
        : SetupDialog(parent, "Configure Ethernet Veyl"), m_d(d) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Veyls Available");
        m_list = new wxListCtrl(box->GetStaticBox(), 1597, wxDefaultPosition, wxSize(460, 140),
                                wxLC_REPORT | wxLC_SINGLE_SEL);
        m_list->EnableCheckBoxes(true);
        m_list->AppendColumn("IP Address", wxLIST_FORMAT_LEFT, 120);
        m_list->AppendColumn("Port No.", wxLIST_FORMAT_LEFT, 60);
        m_list->AppendColumn("MAC Address", wxLIST_FORMAT_LEFT, 140);
        m_list->AppendColumn("Description", wxLIST_FORMAT_LEFT, 140);
        box->Add(m_list, 1, wxEXPAND | wxALL, 4);
        auto* refreshRow = new wxBoxSizer(wxHORIZONTAL);
        m_broadcast = new wxTextCtrl(box->GetStaticBox(), 1248, "");
        refreshRow->Add(new wxStaticText(box->GetStaticBox(), 1676, "Broadcast Address:"), 0,
                        wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        refreshRow->Add(m_broadcast, 1, wxRIGHT, 6);
        auto* refresh = new wxButton(box->GetStaticBox(), 1246, "Refresh");
        refreshRow->Add(refresh);
        box->Add(refreshRow, 0, wxEXPAND | wxALL, 4);
        m_column->Add(box, 1, wxEXPAND | wxALL, 6);
        auto* chosen = new wxStaticBoxSizer(wxHORIZONTAL, this, "Veyl Selected");
        m_ip = new wxTextCtrl(chosen->GetStaticBox(), 1493, "");
        m_port = new wxTextCtrl(chosen->GetStaticBox(), 1494, "", wxDefaultPosition, wxSize(70, -1));
        chosen->Add(new wxStaticText(chosen->GetStaticBox(), 1678, "IP Address:"), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                    4);
        chosen->Add(m_ip, 1, wxALL, 4);
        chosen->Add(new wxStaticText(chosen->GetStaticBox(), 1679, "TCP Port:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
        chosen->Add(m_port, 0, wxALL, 4);
        m_column->Add(chosen, 0, wxEXPAND | wxALL, 6);
        m_alt = new wxCheckBox(this, 1500, "Use alternate WDI clock frequency");
        m_column->Add(m_alt, 0, wxALL, 6);

        d.onInitDialog();
        if (!d.caption.empty()) SetTitle(wx(d.caption));
        // The typed texts are gathered before the search, so that the presenter has the current
        // broadcast address, and because show() then rewrites every field from the presenter: text
        // not gathered would be lost.
        refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            gather();
            m_d.onRefresh();
            show();
        });
        m_list->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& e) { tick(e.GetIndex(), true); });
        m_list->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& e) { tick(e.GetIndex(), false); });
        // Reports each edit of the address, so that the presenter can bring its rows into line.
        // The refresh is put off until the text event is finished, since it writes to this same
        // field.
        m_ip->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            if (m_busy) return;
            m_d.onIpAddressChanged(std8(m_ip->GetValue()));
            CallAfter([this] { show(); });
        });
        show();
        finish();
    }
    // The presenter's answer decides whether the window closes, so entries it refuses can be
    // corrected without opening the dialog again.
    bool onOK() override {
        gather();
        return m_d.onOK();
    }

private:
    // Ignores ticks that show() sets itself. For a user's tick the texts are gathered first, so
    // the presenter starts from what is on screen; the refresh is deferred because it deletes the
    // row whose event is being handled.
    void tick(long row, bool on) {
        if (m_busy) return;
        gather();
        m_d.onCableListNotify(int(row), on);
        CallAfter([this] { show(); });
    }
    // Leaves the ticks out: they reach the presenter through tick() at the moment they change.
    void gather() {
        m_d.ipText = std8(m_ip->GetValue());
        m_d.portText = std8(m_port->GetValue());
        m_d.broadcastText = std8(m_broadcast->GetValue());
        m_d.altFreq = m_alt->GetValue();
    }
    // Writes all of the presenter's state to the controls. Ticking rows raises list events, which
    // m_busy holds back. The text fields use ChangeValue(), which, unlike SetValue(), sends no
    // wxEVT_TEXT and so does not look like typing.
    void show() {
        m_busy = true;
        m_list->DeleteAllItems();
        for (std::size_t i = 0; i < m_d.rows.size(); ++i) {
            const auto& r = m_d.rows[i];
            const long at = m_list->InsertItem(long(i), wx(r.ip));
            m_list->SetItem(at, 1, wx(r.port));
            m_list->SetItem(at, 2, wx(r.mac));
            m_list->SetItem(at, 3, wx(r.description));
            m_list->CheckItem(at, r.ticked);
        }
        m_ip->ChangeValue(wx(m_d.ipText));
        m_port->ChangeValue(wx(m_d.portText));
        m_broadcast->ChangeValue(wx(m_d.broadcastText));
        m_alt->SetValue(m_d.altFreq);
        m_alt->Show(m_d.altFreqShown);
        // Cleared before the messages, because a message box runs an event loop of its own and
        // events handled there must not be dropped. The counter moves on before each box opens, so
        // a refresh during the box does not repeat it. With two messages and a count of 1, only
        // the second is shown and the count becomes 2.
        m_busy = false;
        // The refusals the presenter noted since the last look.
        while (m_shownMessages < m_d.messages.size())
            wxMessageBox(wx(m_d.messages[m_shownMessages++]), "Velmora", wxOK | wxICON_INFORMATION, this);
    }
    ConfigureEthernetVeylDlg& m_d;
    wxListCtrl* m_list;
    wxTextCtrl *m_broadcast, *m_ip, *m_port;
    wxCheckBox* m_alt;
    bool m_busy = false;
    // How many of the presenter's messages have been shown. It relies on that list only growing
    // while the window is open.
    std::size_t m_shownMessages = 0;
};

// "Setup VDB": an address and a port, kept by the dialog.
class VdbWindow : public SetupDialog {
public:
    // The presenter needs no initialisation step here: its two texts are shown as they stand and
    // are replaced only on OK, so Cancel leaves them alone.
    VdbWindow(wxWindow* parent, ConfigureVDBDialog& d) : SetupDialog(parent, "Setup VDB"), m_d(d) {
        m_ip = new wxTextCtrl(this, 1493, wx(d.ipText), wxDefaultPosition, wxSize(180, -1));
        m_port = new wxTextCtrl(this, 1494, wx(d.portText));
        m_column->Add(labelled(this, "IP Address:", m_ip, 90), 0, wxEXPAND | wxALL, 6);
        m_column->Add(labelled(this, "TCP Port:", m_port, 90), 0, wxEXPAND | wxALL, 6);
        finish();
    }
    bool onOK() override {
        m_d.ipText = std8(m_ip->GetValue());
        m_d.portText = std8(m_port->GetValue());
        return true;
    }

private:
    ConfigureVDBDialog& m_d;
    wxTextCtrl *m_ip, *m_port;
};

// ---------------------------------------------------------------------------
class TargetSaveWindow : public SetupDialog {
public:
    TargetSaveWindow(wxWindow* parent, TargetSaveDlg& d) : SetupDialog(parent, "Save settings"), m_d(d) {
        auto* note = new wxStaticText(this, wxID_ANY,
                                      "The default target files are read-only. The modified settings will be saved "
                                      "to the new target file in your project directory. ");
        note->Wrap(460);
        m_column->Add(note, 0, wxALL, 10);
        // Shown for information only; onOK() does not read it back, so the directory stays what
        // the presenter says.
        auto* folder =
            new wxTextCtrl(this, 1249, wx(d.directoryText), wxDefaultPosition, wxSize(340, -1), wxTE_READONLY);
        m_name = new wxTextCtrl(this, 1248, wx(d.nameText));
        m_column->Add(labelled(this, "Target Directory:", folder, 150), 0, wxEXPAND | wxALL, 6);
        m_column->Add(labelled(this, "Taraget File Name:", m_name, 150), 0, wxEXPAND | wxALL, 6);
        // Lets the presenter report a failure over this dialog. Together with a false from its
        // onOK() this keeps the window open, and the user can enter another name.
        d.showError = [this](const std::string& text) { wxMessageBox(wx(text), "Velmora", wxOK | wxICON_ERROR, this); };
        finish("Save");
    }
    bool onOK() override {
        m_d.nameText = std8(m_name->GetValue());
        return m_d.onOK();
    }

private:
    TargetSaveDlg& m_d;
    wxTextCtrl* m_name;
};

// ---------------------------------------------------------------------------
// "Target Copy or Move": a target or a target file copied into the project,
// the installation's targets folder or another folder.
class TargetCopyWindow : public SetupDialog {
public:
    TargetCopyWindow(wxWindow* parent, TargetCopyDialog& d) : SetupDialog(parent, "Target Copy or Move"), m_d(d) {
        // A caller's own handler (a test) is kept.
        if (!d.showError)
            d.showError = [this](const std::string& text) {
                wxMessageBox(wx(text), "Velmora", wxOK | wxICON_ERROR, this);
            };
        // Comes after the error handler is in place, so that a problem found here can be reported,
        // and before the controls, because the first radio button takes its caption from the
        // presenter.
        d.onInitDialog();
        auto* source = new wxStaticBoxSizer(wxVERTICAL, this, "Source");
        wxWindow* sb = source->GetStaticBox();
        // wxRB_GROUP starts a group that the following radio button of the same box joins. The
        // creation order therefore matters: a button made between these two, or one without the
        // flag at the start, would change which choices exclude each other.
        m_selected = new wxRadioButton(sb, 1557, wx(d.selectedCaption.empty() ? "Selected Target" : d.selectedCaption),
                                       wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        source->Add(m_selected, 0, wxALL, 4);
        auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
        m_file = new wxRadioButton(sb, 1558, "Target File:");
        m_fileText = new wxTextCtrl(sb, 1248, "", wxDefaultPosition, wxSize(300, -1));
        m_fileBrowse = new wxButton(sb, 1246, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        fileRow->Add(m_file, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        fileRow->Add(m_fileText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        fileRow->Add(m_fileBrowse, 0, wxALIGN_CENTER_VERTICAL);
        source->Add(fileRow, 0, wxEXPAND | wxALL, 4);
        m_delete = new wxCheckBox(sb, 1562, "Delete Source Target After Copy");
        source->Add(m_delete, 0, wxALL, 4);
        m_column->Add(source, 0, wxEXPAND | wxALL, 6);

        auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
        m_nameLabel = new wxStaticText(this, 1565, "New Target Name:");
        m_name = new wxTextCtrl(this, 1566, "", wxDefaultPosition, wxSize(280, -1));
        nameRow->Add(m_nameLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        nameRow->Add(m_name, 1, wxALIGN_CENTER_VERTICAL);
        m_column->Add(nameRow, 0, wxEXPAND | wxALL, 10);

        auto* dest = new wxStaticBoxSizer(wxVERTICAL, this, "Destination");
        wxWindow* db = dest->GetStaticBox();
        m_project = new wxRadioButton(db, 1561, "Project Directory", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_default = new wxRadioButton(db, 1560, "Velmora Default Directory");
        dest->Add(m_project, 0, wxALL, 4);
        dest->Add(m_default, 0, wxALL, 4);
        auto* otherRow = new wxBoxSizer(wxHORIZONTAL);
        m_other = new wxRadioButton(db, 1559, "Another Location:");
        m_otherText = new wxTextCtrl(db, 1250, "", wxDefaultPosition, wxSize(260, -1));
        m_otherBrowse = new wxButton(db, 1247, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        otherRow->Add(m_other, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        otherRow->Add(m_otherText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        otherRow->Add(m_otherBrowse, 0, wxALIGN_CENTER_VERTICAL);
        dest->Add(otherRow, 0, wxEXPAND | wxALL, 4);
        m_column->Add(dest, 0, wxEXPAND | wxALL, 6);

        radio(m_selected, [this] { m_d.onSelectedTarget(); });
        radio(m_file, [this] { m_d.onTargetFile(); });
        radio(m_project, [this] { m_d.onProjectDirectory(); });
        radio(m_default, [this] { m_d.onDefaultDirectory(); });
        radio(m_other, [this] { m_d.onAnotherLocation(); });
        // Each edit goes through the presenter at once, because what is typed can decide which
        // controls, OK among them, are enabled. Refreshing inside the event is possible since
        // show() leaves a field alone when its text already matches.
        for (wxTextCtrl* t : {m_fileText, m_name, m_otherText})
            t->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
                if (m_busy) return;
                gather();
                m_d.updateControls();
                show();
            });
        // Nothing else on the dialog depends on this box, so storing it is enough.
        m_delete->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { gather(); });
        m_fileBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            wxFileDialog choose(this, "Select Target File to Copy", "", "",
                                "Target Files (*.ttgt)|*.ttgt|4.9.x Target Files (*.xml)|*.xml",
                                wxFD_OPEN | wxFD_FILE_MUST_EXIST);
            if (choose.ShowModal() != wxID_OK) return;
            // The order counts: gather() copies the old content of the file field, and the chosen
            // path then replaces it. The other way round, the old text would overwrite the choice.
            gather();
            m_d.sourceFileText = std8(choose.GetPath());
            m_d.updateControls();
            show();
        });
        m_otherBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            wxDirDialog choose(this, "Select directory for copied target file");
            if (choose.ShowModal() != wxID_OK) return;
            // As with the source file, the current entries are saved first and the chosen folder
            // then replaces the old one. Strip() takes blanks off both ends of the path.
            gather();
            m_d.otherLocationText = std8(choose.GetPath().Strip(wxString::both));
            m_d.updateControls();
            show();
        });
        finish();
        // After finish: OK exists and follows the entries.
        show();
    }
    bool onOK() override {
        gather();
        return m_d.onOK();
    }

private:
    // Connects a radio button to the presenter method for that choice. Texts are saved before the
    // call and everything is redrawn after it, since a choice switches other fields on and off.
    // Setting a radio button from code sends no event, so show() does not come back here.
    void radio(wxRadioButton* button, std::function<void()> call) {
        button->Bind(wxEVT_RADIOBUTTON, [this, call](wxCommandEvent&) {
            gather();
            call();
            show();
        });
    }
    // Leaves the radio buttons out: which source and destination are chosen is kept by the
    // presenter and changed only through its own methods.
    void gather() {
        m_d.sourceFileText = std8(m_fileText->GetValue());
        m_d.newNameText = std8(m_name->GetValue());
        m_d.otherLocationText = std8(m_otherText->GetValue());
        m_d.deleteSource = m_delete->GetValue();
    }
    void show() {
        // From here on text events are ignored. The destination is picked by precedence: another
        // location first, then the default directory, and the project directory when neither flag
        // is set.
        m_busy = true;
        // One radio of each group on; the toolkit turns its others off.
        (m_d.sourceSelected ? m_selected : m_file)->SetValue(true);
        (m_d.destOther ? m_other : m_d.destDefault ? m_default : m_project)->SetValue(true);
        m_selected->Enable(m_d.selectedEnabled);
        for (wxWindow* w : {static_cast<wxWindow*>(m_fileText), static_cast<wxWindow*>(m_fileBrowse)})
            w->Enable(m_d.sourceFileEnabled);
        m_name->Enable(m_d.newNameEnabled);
        m_nameLabel->Enable(m_d.newNameEnabled);
        for (wxWindow* w : {static_cast<wxWindow*>(m_otherText), static_cast<wxWindow*>(m_otherBrowse)})
            w->Enable(m_d.otherLocationEnabled);
        // A disabled delete box copies and never moves.
        if (!m_d.deleteEnabled) m_d.deleteSource = false;
        m_delete->Enable(m_d.deleteEnabled);
        m_delete->SetValue(m_d.deleteSource);
        // The fields are written only if they differ, because replacing a text moves the caret.
        // Typing in the middle of a name would otherwise throw the caret out of place after each
        // letter.
        if (m_fileText->GetValue() != wx(m_d.sourceFileText)) m_fileText->ChangeValue(wx(m_d.sourceFileText));
        if (m_name->GetValue() != wx(m_d.newNameText)) m_name->ChangeValue(wx(m_d.newNameText));
        if (m_otherText->GetValue() != wx(m_d.otherLocationText)) m_otherText->ChangeValue(wx(m_d.otherLocationText));
        // Looked up by id because the button belongs to the base class and exists only after
        // finish(); before that the lookup gives null and the line does nothing.
        if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(m_d.okEnabled);
        m_busy = false;
    }
    TargetCopyDialog& m_d;
    wxRadioButton *m_selected, *m_file, *m_project, *m_default, *m_other;
    wxTextCtrl *m_fileText, *m_name, *m_otherText;
    wxButton *m_fileBrowse, *m_otherBrowse;
    wxCheckBox* m_delete;
    wxStaticText* m_nameLabel;
    bool m_busy = false;
};

// ---------------------------------------------------------------------------
// "Target Flash Settings": the internal flash item and the external devices
// as a tree of check boxes.
class TargetFlashWindow : public SetupDialog {
public:
    TargetFlashWindow(wxWindow* parent, TargetFlashDialog& d)
        : SetupDialog(parent, "Target Flash Settings"), m_d(d), m_images(16, 16) {
        d.onInitDialog();
        // Draws the two pictures the tree uses as check boxes. The order fixes their numbers:
        // image 0 is ticked and image 1 is clear, as show() and the items below expect.
        for (bool ticked : {true, false}) {
            wxBitmap box(16, 16);
            {
                // The inner block ends the drawing context before the bitmap is added to the list;
                // a bitmap still selected into a context must not be used elsewhere.
                wxMemoryDC dc(box);
                dc.SetBackground(*wxWHITE_BRUSH);
                dc.Clear();
                wxRendererNative::Get().DrawCheckBox(this, dc, wxRect(1, 1, 14, 14), ticked ? wxCONTROL_CHECKED : 0);
            }
            m_images.Add(box);
        }
        m_internalHeading = new wxStaticText(this, 1420, "Internal Flash");
        m_internal = new wxCheckListBox(this, 1598, wxDefaultPosition, wxSize(-1, 28));
        m_internal->Append("Internal Flash");
        m_externalHeading = new wxStaticText(this, 1422, "External Flash");
        m_tree = new wxTreeCtrl(this, 1419, wxDefaultPosition, wxSize(300, 180),
                                wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_SINGLE);
        // SetImageList() leaves the list with this window. AssignImageList() would make the tree
        // delete it, which must not happen to a member.
        m_tree->SetImageList(&m_images);
        m_baseLabel = new wxStaticText(this, 1475, "External Flash Base:");
        m_base = new wxTextCtrl(this, 1249, wx(d.baseText));
        m_base->SetMaxLength(8);
        m_unitsLabel = new wxStaticText(this, 1476, "Units:");
        m_units = new wxChoice(this, 1474);
        fillChoice(m_units, d.unitEntries, d.unitSelected);
        m_auto = new wxCheckBox(this, 1692, "Automatically Detect Device");
        m_column->Add(m_internalHeading, 0, wxLEFT | wxTOP, 8);
        m_column->Add(m_internal, 0, wxEXPAND | wxALL, 6);
        m_column->Add(m_externalHeading, 0, wxLEFT | wxTOP, 8);
        m_column->Add(m_tree, 1, wxEXPAND | wxALL, 6);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(m_baseLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        row->Add(m_base, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
        row->Add(m_unitsLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        row->Add(m_units, 0, wxALIGN_CENTER_VERTICAL);
        m_column->Add(row, 0, wxEXPAND | wxALL, 6);
        m_column->Add(m_auto, 0, wxALL, 6);

        const wxTreeItemId root = m_tree->AddRoot("");
        // Only devices are recorded in m_items, with their two indices: the first device of the
        // second maker becomes {id, 1, 0}. Maker rows are not, so a click on one matches nothing.
        // Devices start with the clear picture, and a maker is expanded only after its children
        // exist.
        for (std::size_t m = 0; m < d.tree.size(); ++m) {
            const wxTreeItemId maker = m_tree->AppendItem(root, wx(d.tree[m].name));
            for (std::size_t i = 0; i < d.tree[m].devices.size(); ++i)
                m_items.push_back({m_tree->AppendItem(maker, wx(d.tree[m].devices[i]), 1), int(m), int(i)});
            if (d.tree[m].expanded) m_tree->Expand(maker);
        }
        // The control has already flipped its tick, but show() sets it again from internalTicked,
        // so the presenter has the last word.
        m_internal->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent&) {
            m_d.onInternalClicked();
            show();
        });
        // A selection stands for a click on the device's box. The flag drops the events caused by
        // clearing the selection from code.
        m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
            if (m_busy) return;
            for (const Item& item : m_items)
                if (item.id == e.GetItem()) {
                    // The selection is cleared afterwards, outside the event that is changing it.
                    // Clearing it also lets the same device be clicked again: if it stayed
                    // selected, a second click would change nothing and send no event.
                    m_d.onDeviceClicked(item.manufacturer, item.device);
                    // The tree acts as a list of check boxes: no highlight stays.
                    CallAfter([this] {
                        m_busy = true;
                        m_tree->UnselectAll();
                        m_busy = false;
                        show();
                    });
                }
        });
        m_units->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_d.onUnitsSelected(m_units->GetSelection()); });
        m_auto->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_d.onAutoDetectClicked(m_auto->GetValue()); });
        SetMinSize(wxSize(320, -1));
        // Runs before finish(), so controls that do not apply to this CPU are already hidden when
        // the dialog is fitted to its contents.
        show();
        finish();
        // Put off until the event loop runs, so the messages appear over the open dialog and not
        // before it. Each text is copied into its handler.
        for (const std::string& text : d.messages)
            CallAfter([this, text] { wxMessageBox(wx(text), "Velmora", wxOK | wxICON_INFORMATION, this); });
    }
    // The base address is the one field read only here; the device, units and boxes reached the
    // presenter when they were clicked.
    bool onOK() override {
        m_d.baseText = std8(m_base->GetValue());
        m_d.onOK();
        return true;
    }

private:
    // Leaves the text of the base field alone, so an address being typed survives the refresh
    // after a click on a device.
    void show() {
        m_busy = true;
        for (wxWindow* w : {static_cast<wxWindow*>(m_internalHeading), static_cast<wxWindow*>(m_internal)})
            w->Show(m_d.internalShown);
        m_internal->Check(0, m_d.internalTicked);
        m_internal->SetSelection(wxNOT_FOUND);
        for (wxWindow* w : {static_cast<wxWindow*>(m_externalHeading), static_cast<wxWindow*>(m_tree),
                            static_cast<wxWindow*>(m_baseLabel), static_cast<wxWindow*>(m_base),
                            static_cast<wxWindow*>(m_unitsLabel), static_cast<wxWindow*>(m_units)})
            w->Show(m_d.externalShown);
        for (wxWindow* w : {static_cast<wxWindow*>(m_baseLabel), static_cast<wxWindow*>(m_base),
                            static_cast<wxWindow*>(m_unitsLabel), static_cast<wxWindow*>(m_units)})
            w->Enable(m_d.externalControlsEnabled);
        // A device counts as chosen only if both indices agree, since the device index starts
        // again at 0 under each maker. With maker 1 and device 0 chosen, device 0 of maker 0 stays
        // clear. If the presenter's pair fits no item, all are clear.
        for (const Item& item : m_items)
            m_tree->SetItemImage(
                item.id, item.manufacturer == m_d.chosenManufacturer && item.device == m_d.chosenDevice ? 0 : 1);
        if (m_d.unitSelected >= 0) m_units->SetSelection(m_d.unitSelected);
        m_auto->Show(m_d.autoDetectShown);
        m_auto->SetValue(m_d.autoDetect);
        m_busy = false;
        Layout();
    }
    // Ties a tree row to its place in the presenter's tree. The rows are built once, so the
    // indices hold only as long as that tree keeps its shape while the window is open.
    struct Item {
        wxTreeItemId id;
        int manufacturer, device;
    };
    TargetFlashDialog& m_d;
    wxImageList m_images;
    wxStaticText *m_internalHeading, *m_externalHeading, *m_baseLabel, *m_unitsLabel;
    wxCheckListBox* m_internal;
    wxTreeCtrl* m_tree;
    wxTextCtrl* m_base;
    wxChoice* m_units;
    wxCheckBox* m_auto;
    std::vector<Item> m_items;
    bool m_busy = false;
};

// ---------------------------------------------------------------------------
// The Vexa "Configure Target" dialog.
class DriverInitWindow : public SetupDialog {
public:
    // The fields are built with edit() and check(), which remember each control with the address
    // of the presenter's field behind it. gather() and show() then copy them all in a loop, so a
    // new plain field needs only its one line here.
    DriverInitWindow(wxWindow* parent, DriverInitializationDlg& d) : SetupDialog(parent, "Configure Target"), m_d(d) {
        d.onInitDialog();
        SetTitle(wx(d.caption));
        auto* columns = new wxBoxSizer(wxHORIZONTAL);
        auto* left = new wxBoxSizer(wxVERTICAL);
        auto* right = new wxBoxSizer(wxVERTICAL);
        columns->Add(left, 1, wxEXPAND | wxALL, 4);
        columns->Add(right, 1, wxEXPAND | wxALL, 4);
        m_column->Add(columns, 1, wxEXPAND);

        auto* regs = group(left, "PC/STACK Registers");
        edit(regs, IDC_DI_PC, "Program Counter (hex):", d.pcText);
        edit(regs, IDC_DI_SPL, "SPL Stack Pointer (hex):", d.splText);
        edit(regs, IDC_DI_SPS, "SPS Stack Pointer (hex):", d.spsText);

        auto* ext = group(left, "External Memory/IO");
        // One set of four fields serves all chip selects, and this list says whose values they
        // show.
        m_cs = new wxChoice(ext->GetStaticBox(), IDC_DI_CSLIST);
        ext->Add(labelled(ext->GetStaticBox(), "Chip Select Registers:", m_cs), 0, wxEXPAND | wxALL, 3);
        m_cs->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            // Stores the fields under the chip select that was shown until now, before the
            // presenter switches to the new one and show() loads its values. Without this step,
            // edits to the previous chip select would be lost on switching.
            gather();
            m_d.onChipSelectSelected(m_cs->GetSelection());
            show();
        });
        edit(ext, IDC_DI_CSLOWER, "Lower Bound (hex):", d.csLower, 2);
        edit(ext, IDC_DI_CSUPPER, "Upper Bound (hex):", d.csUpper, 2);
        edit(ext, IDC_DI_CSCONTROL, "Control Register (hex):", d.csControl, 2);
        edit(ext, IDC_DI_CSBUSMODE, "Bus Mode (hex):", d.csBusMode, 2);

        auto* mode = group(left, "Mode");
        check(mode, IDC_DI_ADL, "Start in ADL mode", d.adlMode, {});

        auto* memory = group(right, "Internal Memory");
        // The sizer makes its box without a fixed id, so FindWindow() cannot find it by this one.
        // The entry lets show() hide and enable the frame like any other control.
        m_groups[IDC_DI_INTMEM_GROUP] = memory->GetStaticBox();
        check(memory, IDC_DI_DATARAM, "Enable Data RAM ", d.dataRam, [this] { m_d.onRamClicked(); });
        check(memory, IDC_DI_MACCRAM, d.maccCaption.c_str(), d.maccRam, [this] { m_d.onRamClicked(); });
        edit(memory, IDC_DI_RAMPAGE, "Address Upper Byte (hex):", d.ramPageText, 2);
        check(memory, IDC_DI_FLASH, "Enable Flash", d.flash, [this] { m_d.onFlashClicked(); });
        edit(memory, IDC_DI_FLASHPAGE, "Address Upper Byte (hex):", d.flashPageText, 2);
        // Has no handler of its own: gather() picks the selection up whenever another control or
        // OK calls it.
        m_waits = new wxChoice(memory->GetStaticBox(), IDC_DI_WAITSTATES);
        memory->Add(labelled(memory->GetStaticBox(), "Wait States:", m_waits), 0, wxEXPAND | wxALL, 3);
        auto* extRam = group(right, "External RAM");
        edit(extRam, IDC_DI_EXTRAM_LOWER, "Range(hex) lower:", d.extRamLowerText, 6);
        edit(extRam, IDC_DI_EXTRAM_UPPER, "Range(hex) upper:", d.extRamUpperText, 6);

        auto* clock = group(right, "Clock");
        radio(
            clock, IDC_DI_OSCILLATOR, "Oscillator", [this] { m_d.onOscillator(); }, true);
        radio(clock, IDC_DI_PLL, "Phase-locked Loop", [this] { m_d.onPll(); });
        edit(clock, IDC_DI_SYSCLOCK, "System Clock Frequency (Hz):", d.systemClockText, 0,
             [this] { m_d.onSystemClockKillFocus(); });
        edit(clock, IDC_DI_OSCFREQ, "Oscillator Frequency (Hz):", d.oscFrequencyText);
        auto* note =
            new wxStaticText(clock->GetStaticBox(), IDC_DI_OSCNOTE, "(Oscillator Frequency = System Clock Frequency)");
        clock->Add(note, 0, wxALL, 3);
        clock->Add(new wxStaticText(clock->GetStaticBox(), IDC_DI_PUMP_LABEL, "Charge Pump Current:"), 0, wxALL, 3);
        auto* pumps = new wxBoxSizer(wxHORIZONTAL);
        clock->Add(pumps);
        struct Pump {
            int id;
            const char* caption;
            unsigned value;
        };
        // Only the first button of the row carries wxRB_GROUP. That separates the row from the
        // clock source buttons made earlier in the same box, which would otherwise share one group
        // with it.
        bool first = true;
        for (const Pump& p : {Pump{IDC_DI_PUMP100, "100 \u00b5A", 100}, Pump{IDC_DI_PUMP500, "500 \u00b5A", 500},
                              Pump{IDC_DI_PUMP1000, "1.0 mA", 1000000}, Pump{IDC_DI_PUMP1500, "1.5 mA", 1500000}}) {
            auto* r = new wxRadioButton(clock->GetStaticBox(), p.id, wxString::FromUTF8(p.caption), wxDefaultPosition,
                                        wxDefaultSize, first ? wxRB_GROUP : 0);
            first = false;
            // The value is copied into the handler because the list being looped over is gone when
            // the button is clicked.
            r->Bind(wxEVT_RADIOBUTTON, [this, v = p.value](wxCommandEvent&) { m_d.onChargePump(v); });
            pumps->Add(r, 0, wxRIGHT, 6);
            m_pumps.push_back({r, p.value});
        }
        clock->Add(new wxStaticText(clock->GetStaticBox(), IDC_DI_LOCK_LABEL, "Lock Criteria:"), 0, wxALL, 3);
        auto* locks = new wxBoxSizer(wxHORIZONTAL);
        clock->Add(locks);
        // The first entry, 8, opens a new group. The value is passed to the lambda under a new
        // name, since before C++20 a structured binding cannot be captured directly.
        for (auto [id, caption, value] :
             {std::tuple<int, const char*, unsigned>{IDC_DI_LOCK8, "8 cycles", 8}, {IDC_DI_LOCK16, "16 cycles", 16}}) {
            auto* r = new wxRadioButton(clock->GetStaticBox(), id, caption, wxDefaultPosition, wxDefaultSize,
                                        value == 8 ? wxRB_GROUP : 0);
            r->Bind(wxEVT_RADIOBUTTON, [this, v = value](wxCommandEvent&) { m_d.onLockCriteria(v); });
            locks->Add(r, 0, wxRIGHT, 6);
            m_locks.push_back({r, value});
        }
        check(clock, IDC_DI_CHANGECLOCK, "Change WDI Clock Upon Reset", d.changeClockOnReset, {});
        auto* configureFlash = new wxButton(this, IDC_DI_CONFIGFLASH, "Configure Flash");
        right->Add(configureFlash, 0, wxALL, 6);
        // Lets the presenter open the flash dialog over this one without knowing about windows.
        // The record is edited through the pointer, and true means both that OK was pressed and
        // that something changed.
        d.configureFlash = [this](const std::string& cpu, TargetFlashSettings& record) {
            TargetFlashDialog flash(cpu, &record);
            TargetFlashWindow window(this, flash);
            return window.ShowModal() == wxID_OK && flash.isChanged();
        };
        configureFlash->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_d.onConfigureFlash(); });
        // Fills the fields and hides those that do not apply before finish() fits the dialog. The
        // edits are created empty, so this call is also what first puts the texts in.
        show();
        finish();
    }
    bool onOK() override {
        gather();
        m_d.onOK();
        return true;
    }
    // The function captures this window, and the presenter may be used after it; the reset keeps
    // it from opening a dialog over a destroyed parent.
    ~DriverInitWindow() override { m_d.configureFlash = nullptr; }

private:
    wxStaticBoxSizer* group(wxBoxSizer* into, const char* caption) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, caption);
        into->Add(box, 0, wxEXPAND | wxALL, 3);
        return box;
    }
    // Takes the text by reference because its address is kept: it must be a field of the presenter
    // that stays where it is while the window lives. A limit of 0 means no limit and the wide
    // field of 110 pixels; any other limit caps the characters and gives 50. The optional call
    // runs when the field loses the focus.
    void edit(wxStaticBoxSizer* box, int id, const char* label, std::string& text, int limit = 0,
              std::function<void()> leave = {}) {
        auto* t = new wxTextCtrl(box->GetStaticBox(), id, "", wxDefaultPosition, wxSize(limit ? 50 : 110, -1));
        if (limit) t->SetMaxLength(limit);
        auto* row = labelled(box->GetStaticBox(), label, t);
        box->Add(row, 0, wxEXPAND | wxALL, 3);
        // The label goes and comes with its edit.
        m_labels[t] = row->GetItem(std::size_t(0))->GetWindow();
        m_edits.push_back({t, &text});
        if (leave)
            t->Bind(wxEVT_KILL_FOCUS, [this, leave](wxFocusEvent& e) {
                // Focus events have to be passed on, or the native control does not finish its own
                // handling of the loss.
                e.Skip();
                gather();
                leave();
                // The refresh can hide or disable controls, so it waits until the focus has
                // finished moving.
                CallAfter([this] { show(); });
            });
    }
    // Keeps the address of the flag as edit() does with its text. On a click the flag is brought
    // up to date before the presenter is called, so its method sees the new state. With no call
    // given, the click is still stored and the dialog refreshed.
    void check(wxStaticBoxSizer* box, int id, const char* caption, bool& flag, std::function<void()> click) {
        auto* c = new wxCheckBox(box->GetStaticBox(), id, wx(caption));
        box->Add(c, 0, wxALL, 3);
        m_checks.push_back({c, &flag});
        c->Bind(wxEVT_CHECKBOX, [this, click](wxCommandEvent&) {
            gather();
            if (click) click();
            show();
        });
    }
    // The choice itself is made by the call and not read from the button, so gather() knows
    // nothing of radio buttons; it is run first only to save the other fields.
    void radio(wxStaticBoxSizer* box, int id, const char* caption, std::function<void()> click,
               bool firstOfGroup = false) {
        auto* r = new wxRadioButton(box->GetStaticBox(), id, caption, wxDefaultPosition, wxDefaultSize,
                                    firstOfGroup ? wxRB_GROUP : 0);
        box->Add(r, 0, wxALL, 3);
        r->Bind(wxEVT_RADIOBUTTON, [this, click](wxCommandEvent&) {
            gather();
            click();
            show();
        });
    }
    // Copies hidden and disabled fields as well. That does no harm to their values, because such a
    // control still holds the text show() last put there.
    void gather() {
        for (auto& [t, text] : m_edits) *text = std8(t->GetValue());
        for (auto& [c, flag] : m_checks) *flag = c->GetValue();
        m_d.waitStateSelected = m_waits->GetSelection();
    }
    // Refills both lists each time, since their entries belong to the presenter and may have
    // changed. The text fields are set with ChangeValue(), which sends no event.
    void show() {
        for (auto& [t, text] : m_edits) t->ChangeValue(wx(*text));
        for (auto& [c, flag] : m_checks) c->SetValue(*flag);
        fillChoice(m_cs, m_d.csNames, m_d.csSelected);
        fillChoice(m_waits, m_d.waitStateEntries, m_d.waitStateSelected);
        // Only a mode of 1 selects the phase-locked loop; any other value shows the oscillator.
        if (auto* osc = dynamic_cast<wxRadioButton*>(FindWindow(m_d.pllMode == 1 ? IDC_DI_PLL : IDC_DI_OSCILLATOR)))
            osc->SetValue(true);
        for (auto& [r, v] : m_pumps) r->SetValue(v == m_d.chargePump);
        for (auto& [r, v] : m_locks) r->SetValue(v == m_d.lockCriteria);
        // Asks the presenter about each id from 1000 to 1699 instead of naming the controls, so
        // one added with an id in that range follows isShown() and isEnabled() by itself. Ids
        // without a control are skipped, and buttons are left as they are.
        for (int id = 1000; id < 1700; ++id) {
            wxWindow* w = FindWindow(id);
            if (m_groups.count(id)) w = m_groups[id];
            if (!w || w == this || dynamic_cast<wxButton*>(w)) continue;
            w->Show(m_d.isShown(id));
            w->Enable(m_d.isEnabled(id));
            // A label has no id the presenter knows, so it is found through its field and given
            // the same state; otherwise it would stay behind when the field is hidden.
            if (auto label = m_labels.find(w); label != m_labels.end()) {
                label->second->Show(m_d.isShown(id));
                label->second->Enable(m_d.isEnabled(id));
            }
        }
        // Hiding and showing does not move the neighbours; this closes the gaps or makes the room.
        Layout();
    }
    DriverInitializationDlg& m_d;
    wxChoice *m_cs = nullptr, *m_waits = nullptr;
    // Pairs of a control and the presenter field it edits. The pointers are borrowed: the window
    // owns the controls and the presenter the values.
    std::vector<std::pair<wxTextCtrl*, std::string*>> m_edits;
    std::vector<std::pair<wxCheckBox*, bool*>> m_checks;
    std::vector<std::pair<wxRadioButton*, unsigned>> m_pumps, m_locks;
    std::map<int, wxWindow*> m_groups;
    std::map<wxWindow*, wxWindow*> m_labels;
};

// Opens one window over its presenter and tells whether it was closed with OK. The window type is
// named by the caller and the presenter type deduced. The window lives only for the call; the
// results remain in d.
template <typename Window, typename Dialog>
bool runModal(Dialog& d, void* owner) {
    Window window(parentOf(owner), d);
    return window.ShowModal() == wxID_OK;
}

}  // namespace

// False covers both Cancel and an OK that changed nothing, so a caller need act on the record only
// when this is true.
bool runTargetFlashSettings(wxWindow* parent, const std::string& cpu, TargetFlashSettings& record) {
    TargetFlashDialog flash(cpu, &record);
    TargetFlashWindow window(parent, flash);
    return window.ShowModal() == wxID_OK && flash.isChanged();
}

// Null means the page is of another kind, which lets a caller try elsewhere. The new window
// belongs to its parent, which destroys it.
SettingsPageWindow* makeSetupSettingsPageWindow(wxWindow* parent, ToolSettingsPage& page) {
    if (auto* p = dynamic_cast<DebuggerPage*>(&page)) return new DebuggerPageWindow(parent, *p);
    return nullptr;
}

// The wizard's page contains an ordinary debugger page, so the same window serves the wizard and
// the settings dialog.
wxPanel* makeSetupWizardPageWindow(wxWindow* parent, WizardPageBase& page) {
    if (auto* p = dynamic_cast<WizardPageTargetDebugger*>(&page)) return new DebuggerPageWindow(parent, p->page);
    return nullptr;
}

// Connects the presenters to their windows. It has to run before a presenter asks for one of these
// dialogs. The functions capture nothing and get their presenter and owner with each call, so they
// stay usable for as long as the host does.
void installSetupDialogs() {
    registerDebuggerPage();
    registerWizardTargetPage();
    installIceSetupDialogs();
    installMorvaSetupDialogs();
    SetupDialogHost& host = setupDialogHost();
    host.serial = [](ConfigureSerialDlg& d, void* owner) { return runModal<SerialWindow>(d, owner); };
    host.tcpip = [](ConfigureTcpipDlg& d, void* owner) { return runModal<TcpipWindow>(d, owner); };
    host.usb = [](ConfigureUsbDlg& d, void* owner) { return runModal<UsbWindow>(d, owner); };
    host.vdb = [](ConfigureVDBDialog& d, void* owner) { return runModal<VdbWindow>(d, owner); };
    host.ethernetVeyl = [](ConfigureEthernetVeylDlg& d, void* owner) { return runModal<EthernetWindow>(d, owner); };
    host.vexaTarget = [](DriverInitializationDlg& d, void* owner) { return runModal<DriverInitWindow>(d, owner); };
    host.targetSave = [](TargetSaveDlg& d, void* owner) { return runModal<TargetSaveWindow>(d, owner); };
    host.targetCopy = [](TargetCopyDialog& d, void* owner) { return runModal<TargetCopyWindow>(d, owner); };
    host.exclamation = [](const std::string& text, void* owner) {
        wxMessageBox(wx(text), "Velmora", wxOK | wxICON_EXCLAMATION, parentOf(owner));
    };
}
