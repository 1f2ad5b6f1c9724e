// Thin wx views of the emulator set-up presenters: each creates its controls
// under the ids the presenters' callers know, copies the presenter's fields
// in (show) and out (gather) and forwards the events. Each set of choices is
// one radio group (the toolkit draws a radio standing alone as checked
// whatever its value); the presenter names the checked one of each group.
#include "setupwx_ice.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/choice.h>
#include <wx/generic/msgdlgg.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "clockdlgs.h"
#include "kelbfreqdlg.h"
#include "pellaicedlg.h"
#include "targetsetup.h"
#include "tirraicedlg.h"

namespace {

// Text passes between the presenters and wx as UTF-8 in both directions, so captions beyond ASCII
// do not depend on the locale. This direction goes through c_str() and so stops at the first zero
// byte.
wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

// The owner must have been a wxWindow* when it was turned into a void*, because the cast back
// adjusts nothing. A null owner falls back to the application's top window, so wxTheApp must exist
// by then.
wxWindow* parentOf(void* owner) { return owner ? static_cast<wxWindow*>(owner) : wxTheApp->GetTopWindow(); }

// An id is unique only within one dialog: IDC_CLOCK_OTHER, IDC_CLOCK_EDIT and IDC_VOLTAGES each
// serve several windows, and so do the preset numbers in the kIds tables below. Each window runs
// modally with its own controls.
enum : int {
    IDC_FREQ_LIST = 1001,
    IDC_FREQ_ADD = 1017,
    IDC_FREQ_DOWN = 1018,
    IDC_FREQ_UP = 1019,
    IDC_FREQ_DELETE = 1020,
    IDC_CLOCK_EDIT = 1271,
    IDC_CLOCK_OTHER = 1277,
    IDC_CLOCK_INTERNAL = 1423,
    IDC_CLOCK_EXTERNAL = 1424,
    IDC_TIRRA_PACKAGES = 1032,
    IDC_VOLTAGES = 1033,
    IDC_TIRRA_PACKAGE_NAME = 1363,
    IDC_PELLA_OPTION_BITS = 1002,
    IDC_PELLA_EDIT = 1248,
    IDC_PELLA_OTHER = 1641,
    IDC_PELLA_TIMESTAMP = 1633,
};

// A modal dialog with OK and Cancel below a column; OK ends it only when
// the presenter accepts.
class IceDialog : public wxDialog {
public:
    // Only the empty column is made here. A derived constructor fills m_column with its controls
    // and calls finish() as its last step.
    IceDialog(wxWindow* parent, const std::string& caption)
        : wxDialog(parent, wxID_ANY, wx(caption), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
        m_column = new wxBoxSizer(wxVERTICAL);
        SetSizer(m_column);
    }

protected:
    // Must be the last call of the derived constructor. It calls the virtual show(), which uses
    // the derived control pointers, so those have to be set already; called from the IceDialog
    // constructor it would reach a pure virtual. Fit() comes after show() so that the size follows
    // the captions and hidden controls the presenter chose.
    void finish() {
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        auto* ok = new wxButton(this, wxID_OK, "OK");
        ok->SetDefault();
        buttons->Add(ok, 0, wxRIGHT, 8);
        buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
        m_column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
        // The event is not skipped, so the dialog's own handling of wxID_OK does not close it and
        // a refusal keeps it open. show() runs even after a refusal, to display whatever accept()
        // changed in the presenter. Cancel has no handler here: wxDialog closes it, without a last
        // gather().
        ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            gather();
            const bool accepted = accept();
            show();
            if (accepted) EndModal(wxID_OK);
        });
        show();
        Fit();
        CentreOnParent();
    }
    // The contract of a window: gather() copies the controls into the presenter, show() copies the
    // presenter into the controls with m_busy set, and accept() lets the presenter judge the
    // gathered values. Handlers keep the order gather, presenter call, show; without the first
    // step, the show() at the end could overwrite input the presenter has not seen.
    virtual void gather() = 0;
    virtual void show() = 0;
    virtual bool accept() = 0;

    // A radio of a group: the first of each group starts it, the others
    // follow it under the same parent.
    wxRadioButton* radio(wxWindow* parent, int id, const char* caption, std::function<void()> onClick,
                         bool first = false) {
        // wxRB_GROUP opens a new group, and later radios under the same parent join it, so the
        // order of creation decides the membership. A second radio with first set would split the
        // group in two.
        auto* r = new wxRadioButton(parent, id, caption, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
        // Text still in the free entry is gathered before the presenter reacts to the click, and
        // the show() afterwards moves the checks and enables or disables controls as the presenter
        // decided.
        r->Bind(wxEVT_RADIOBUTTON, [this, onClick](wxCommandEvent&) {
            if (m_busy) return;
            gather();
            onClick();
            show();
        });
        return r;
    }
    // The free entry: typing keeps the text, leaving it normalises it.
    wxTextCtrl* entry(wxWindow* parent, int id, std::string& text, std::function<void()> onLeave) {
        // The text handler keeps a reference to the presenter's string, not a copy, so the
        // presenter must outlive the control. runModal ensures this, as the window is gone before
        // it returns.
        auto* e = new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(120, -1));
        e->Bind(wxEVT_TEXT, [this, e, &text](wxCommandEvent&) {
            if (!m_busy) text = std8(e->GetValue());
        });
        // Skip() comes first and unconditionally, because the native control needs the focus event
        // for its own work, such as the caret, even when the rest is ignored.
        e->Bind(wxEVT_KILL_FOCUS, [this, onLeave](wxFocusEvent& event) {
            event.Skip();
            if (m_busy) return;
            gather();
            onLeave();
            // Shown at once: an OK pressed next gathers the normalised text.
            show();
        });
        return e;
    }
    // The "Other:" choice with its free entry, the last row of a frequency box.
    template <class Dlg>
    void addOtherRow(wxStaticBoxSizer* box, Dlg& d, wxRadioButton*& other, wxTextCtrl*& edit) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        // Made without the first flag, so it joins the group that the presets opened under the
        // same static box. The caller therefore has to create its presets before adding this row.
        // The lambdas refer to the caller's presenter, which has to outlive the dialog.
        other = radio(box->GetStaticBox(), IDC_CLOCK_OTHER, "Other:", [&d] { d.onOther(); });
        edit = entry(box->GetStaticBox(), IDC_CLOCK_EDIT, d.editText, [&d] { d.onEditKillFocus(); });
        row->Add(other, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        row->Add(edit, 1, wxALIGN_CENTER_VERTICAL);
        box->Add(row, 0, wxEXPAND | wxALL, 4);
    }
    // OK through the presenter; a refused entry takes the keyboard back.
    template <class Dlg>
    static bool acceptWithEntry(Dlg& d, wxTextCtrl* edit) {
        if (d.onOK()) return true;
        if (d.focusInEdit) edit->SetFocus();
        return false;
    }
    // Takes caption, visibility and enabled state from the presenter each time, so whatever
    // caption the radio was created with lasts only until the first show().
    static void showRadio(wxRadioButton* r, const PresetRadio& state) {
        r->SetLabel(wx(state.caption));
        r->Show(state.shown);
        r->Enable(state.enabled);
        check(r, state.checked);
    }
    // Checking one radio of a group unchecks the others; a group cannot be
    // left with none checked, so only the checked one is set.
    static void check(wxRadioButton* r, bool checked) {
        // A call with false does nothing. When the choice moves from preset 0 to preset 2, the
        // call for 0 is skipped and the call for 2 clears 0 through the group. If the presenter
        // names no radio at all, the earlier mark stays on screen.
        if (checked && !r->GetValue()) r->SetValue(true);
    }
    // ChangeValue sends no wxEVT_TEXT, unlike SetValue, so the presenter is not written back to.
    // Equal text is left alone, since setting it again would move the caret.
    static void setText(wxTextCtrl* e, const std::string& text) {
        if (std8(e->GetValue()) != text) e->ChangeValue(wx(text));
    }

    // Owned by the dialog since SetSizer(); derived windows only add to it.
    wxBoxSizer* m_column;
    // True while show() writes to the controls. Handlers that could fire from those writes test it
    // and return, otherwise a half-updated window would be copied back into the presenter.
    bool m_busy = false;
};

// ---------------------------------------------------------------------------
// "System Clocks Used in The Application".
class KelbFreqWindow : public IceDialog {
public:
    // The presenter is initialised before any control exists; the list gets its rows only from the
    // show() inside finish().
    KelbFreqWindow(wxWindow* parent, ConfigureKelbFreqDlg& d)
        : IceDialog(parent, "System Clocks Used in The Application"), m_d(d) {
        m_d.onInitDialog();
        auto* tools = new wxBoxSizer(wxHORIZONTAL);
        tools->AddStretchSpacer();
        // Pairs each button with a member function, so that one loop can create and bind all of
        // the tools. The order of the table is the order on screen.
        struct Tool {
            int id;
            const char* caption;
            const char* tip;
            void (KelbFreqWindow::*call)();
        };
        static const Tool kTools[] = {
            {IDC_FREQ_ADD, "+", "Add new item", &KelbFreqWindow::onAdd},
            {IDC_FREQ_UP, "\u2191", "Move the seleted item up", &KelbFreqWindow::onUp},
            {IDC_FREQ_DOWN, "\u2193", "Move the seleted item down", &KelbFreqWindow::onDown},
            {IDC_FREQ_DELETE, "\u2715", "Delete the seleted item", &KelbFreqWindow::onDelete}};
        for (const Tool& tool : kTools) {
            auto* b = new wxButton(this, tool.id, wxString::FromUTF8(tool.caption), wxDefaultPosition, wxSize(30, -1),
                                   wxBU_EXACTFIT);
            b->SetToolTip(tool.tip);
            auto call = tool.call;
            b->Bind(wxEVT_BUTTON, [this, call](wxCommandEvent&) { (this->*call)(); });
            tools->Add(b, 0, wxLEFT, 2);
        }
        m_column->Add(tools, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
        // Label editing applies to the first column, the frequency. The second column holds a
        // drawn mark instead of a real radio, which is why clicks on it are handled through a hit
        // test below.
        m_list = new wxListCtrl(this, IDC_FREQ_LIST, wxDefaultPosition, wxSize(270, 220),
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS);
        m_list->AppendColumn("Frequencies(HZ)", wxLIST_FORMAT_CENTRE, 140);
        m_list->AppendColumn("Default(_DEFFREQ)", wxLIST_FORMAT_CENTRE, 125);
        m_column->Add(m_list, 1, wxEXPAND | wxALL, 8);
        // show() deletes and selects rows itself; without the m_busy test those selection events
        // would overwrite the presenter's selection during the rebuild.
        m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
            if (!m_busy) m_d.selected = int(e.GetIndex());
        });
        // The editor may not exist yet while this event is being sent, so the key filter is
        // attached from CallAfter, once the event has been handled. The null check covers an edit
        // that has ended by then.
        m_list->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, [this](wxListEvent&) {
            // Only digits and Backspace reach the editor.
            CallAfter([this] {
                if (wxTextCtrl* editor = m_list->GetEditControl())
                    editor->Bind(wxEVT_CHAR, [](wxKeyEvent& key) {
                        const int c = key.GetKeyCode();
                        // A key that is not skipped is swallowed: '5' (53) passes, 'a' (97) does
                        // not. Codes below the space must pass, since Enter (13) and Escape (27)
                        // end the edit, and codes from WXK_START up include the arrow keys. The
                        // finished text still goes through validateRowText.
                        if ((c >= '0' && c <= '9') || c == WXK_BACK || c >= WXK_START || c < ' ') key.Skip();
                    });
            });
        });
        m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& e) { onEndEdit(e); });
        // Skip() lets the list do its normal selection as well. The column starts at -1, so a hit
        // test that reports no column marks nothing. The redraw is deferred because show() deletes
        // all rows, which must not happen while the list is still handling the click.
        m_list->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            e.Skip();
            int flags = 0;
            long column = -1;
            const long row = m_list->HitTest(e.GetPosition(), flags, &column);
            if (row >= 0 && column == 1) {
                m_d.marked = int(row);
                CallAfter([this] { show(); });
            }
        });
        finish();
    }

private:
    // The order matters: show() has to insert the new row before EditLabel() can open an editor on
    // it, and m_newRow has to be set before that edit can end. The row to edit is the one the
    // presenter leaves selected after addItem().
    void onAdd() {
        gather();
        m_d.addItem();
        show();
        m_newRow = m_d.selected;
        if (m_newRow >= 0) m_list->EditLabel(m_newRow);
    }
    // The comma operator runs the three calls from left to right: the list's selection goes to the
    // presenter, the presenter acts on it, and the list is rebuilt.
    void onUp() { gather(), m_d.moveItemUp(), show(); }
    void onDown() { gather(), m_d.moveItemDown(), show(); }
    void onDelete() { gather(), m_d.deleteSelected(), show(); }
    void onEndEdit(wxListEvent& e) {
        const int row = int(e.GetIndex());
        const bool added = row == m_newRow;
        // Cleared on every path once compared, so a later edit of the same row counts as an
        // ordinary edit and cancelling it does not remove the row.
        m_newRow = -1;
        if (e.IsEditCancelled()) {
            // An added row left empty goes away again.
            if (added && row < int(m_d.rows.size()) && m_d.rows[row].empty()) {
                // deleteSelected() takes its row from the presenter's selection, which may have
                // changed during the edit, so it is pointed at the edited row first.
                m_d.selected = row;
                m_d.deleteSelected();
            }
        } else {
            // The message list grows over the life of the dialog, so its length before validation
            // marks where the new ones begin. With 2 messages already there and 1 added, the loop
            // starts at index 2 and shows just the new one.
            const std::size_t shown = m_d.messages.size();
            // Without the veto the control would put the refused text into the row.
            if (!m_d.validateRowText(row, std8(e.GetLabel()))) e.Veto();
            // Each refusal in a box of its own, owned by the dialog.
            for (std::size_t i = shown; i < m_d.messages.size(); ++i) {
                wxGenericMessageDialog box(this, wx(m_d.messages[i].second), wx(m_d.messages[i].first),
                                           wxOK | wxICON_EXCLAMATION);
                box.ShowModal();
            }
        }
        // While this event runs the editor may still be open, and show() would then leave the rows
        // as they are. Deferring it lets the list be rebuilt from the presenter's rows, including
        // any change validation made to the text.
        CallAfter([this] { show(); });
    }
    void gather() override {
        // During a label edit the presenter's selection is kept as it is. Otherwise it is read
        // from the list, with -1 for no selected row. Row texts are not gathered here; they reach
        // the presenter through onEndEdit.
        if (m_list->GetEditControl() == nullptr)
            m_d.selected = int(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    }
    bool accept() override { return m_d.onOK(); }
    void show() override {
        m_busy = true;
        // Rebuilding the list would destroy an open editor along with what was typed, so the rows
        // stay untouched until the edit ends.
        if (m_list->GetEditControl() == nullptr) {
            m_list->DeleteAllItems();
            for (std::size_t i = 0; i < m_d.rows.size(); ++i) {
                const long at = m_list->InsertItem(long(i), wx(m_d.rows[i]));
                // The filled circle goes to the row whose index equals marked and the hollow one
                // to the rest, so at most one row appears as the default.
                m_list->SetItem(at, 1, wxString::FromUTF8(int(i) == m_d.marked ? "\u25c9" : "\u25cb"));
            }
            // Skips -1 for no selection, and an index beyond the last row.
            if (m_d.selected >= 0 && m_d.selected < m_list->GetItemCount())
                m_list->SetItemState(m_d.selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        }
        m_busy = false;
    }

    ConfigureKelbFreqDlg& m_d;
    wxListCtrl* m_list;
    // Row whose first edit follows onAdd(), or -1 when there is none. It lets a cancelled edit
    // tell a fresh row from an existing one.
    int m_newRow = -1;
};

// ---------------------------------------------------------------------------
// "Setup Target": clock source and frequency.
class IceWInternalFreqWindow : public IceDialog {
public:
    IceWInternalFreqWindow(wxWindow* parent, ConfigureIceWInternalFreq& d) : IceDialog(parent, "Setup Target"), m_d(d) {
        m_d.onInitDialog();
        // An empty caption from the presenter keeps the title given to the base class. The
        // presenter must have been initialised before this test.
        if (!m_d.caption.empty()) SetTitle(wx(m_d.caption));
        auto* source = new wxStaticBoxSizer(wxHORIZONTAL, this, "Clock Source");
        // Internal opens the clock source group and External joins it. The frequency presets open
        // a group of their own below, so choosing a source leaves the frequency mark alone.
        m_internal = radio(
            source->GetStaticBox(), IDC_CLOCK_INTERNAL, "Internal", [this] { m_d.onInternal(); }, true);
        m_external = radio(source->GetStaticBox(), IDC_CLOCK_EXTERNAL, "External", [this] { m_d.onExternal(); });
        source->Add(m_internal, 1, wxALL, 4);
        source->Add(m_external, 1, wxALL, 4);
        m_column->Add(source, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
        auto* frequency = new wxStaticBoxSizer(wxVERTICAL, this, "Clock Frequency (MHz)");
        auto* grid = new wxFlexGridSizer(2, 4, 24);
        // Left column 1419 to 1422, right column 1428, 1429, 1427, 1426.
        static const int kIds[ConfigureIceWInternalFreq::kPresets] = {1419, 1420, 1421, 1422, 1428, 1429, 1427, 1426};
        // The index i ties together the id, the presenter's radios[i] and onPreset(i), so a change
        // of order in kIds has to match the presenter's order.
        for (int i = 0; i < ConfigureIceWInternalFreq::kPresets; ++i)
            m_presets[i] = radio(
                frequency->GetStaticBox(), kIds[i], "00.00000", [this, i] { m_d.onPreset(i); }, i == 0);
        // The grid fills row by row, while the presets are numbered column by column. Row 0
        // therefore takes presets 0 and 4 (ids 1419 and 1428), and row 3 takes 3 and 7 (1422 and
        // 1426). The loop relies on there being eight presets.
        for (int row = 0; row < 4; ++row) {
            grid->Add(m_presets[row]);
            grid->Add(m_presets[row + 4]);
        }
        frequency->Add(grid, 0, wxALL, 4);
        addOtherRow(frequency, m_d, m_other, m_edit);
        m_column->Add(frequency, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
        finish();
    }

private:
    // Only the text is read back. The radios reach the presenter through their click handlers,
    // which keep its checked flags current.
    void gather() override { m_d.editText = std8(m_edit->GetValue()); }
    bool accept() override { return acceptWithEntry(m_d, m_edit); }
    void show() override {
        m_busy = true;
        m_internal->Enable(m_d.internalEnabled);
        check(m_internal, m_d.internalChecked);
        m_external->Enable(m_d.externalEnabled);
        check(m_external, m_d.externalChecked);
        for (int i = 0; i < ConfigureIceWInternalFreq::kPresets; ++i) showRadio(m_presets[i], m_d.radios[i]);
        check(m_other, m_d.otherChecked);
        m_edit->Enable(m_d.editEnabled);
        setText(m_edit, m_d.editText);
        // Presets may have been hidden or given longer captions, so the sizers have to place the
        // controls again.
        Layout();
        m_busy = false;
    }

    ConfigureIceWInternalFreq& m_d;
    wxRadioButton *m_internal, *m_external, *m_other;
    wxRadioButton* m_presets[ConfigureIceWInternalFreq::kPresets];
    wxTextCtrl* m_edit;
};

// ---------------------------------------------------------------------------
// "Setup Target": the frequency alone.
class IceWFreqWindow : public IceDialog {
public:
    IceWFreqWindow(wxWindow* parent, ConfigureIceWFreq& d) : IceDialog(parent, "Setup Target"), m_d(d) {
        m_d.onInitDialog();
        if (!m_d.caption.empty()) SetTitle(wx(m_d.caption));
        auto* frequency = new wxStaticBoxSizer(wxVERTICAL, this, "Clock Frequency (MHz)");
        static const int kIds[ConfigureIceWFreq::kPresets] = {1420, 1421, 1422, 1428};
        // The first preset opens the group, the others join it, and the "Other:" radio added after
        // the loop becomes its last member.
        for (int i = 0; i < ConfigureIceWFreq::kPresets; ++i) {
            m_presets[i] = radio(
                frequency->GetStaticBox(), kIds[i], "00.000", [this, i] { m_d.onPreset(i); }, i == 0);
            frequency->Add(m_presets[i], 0, wxALL, 4);
        }
        addOtherRow(frequency, m_d, m_other, m_edit);
        m_column->Add(frequency, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
        // Keeps the dialog from shrinking to the width of its short captions when finish() fits
        // it.
        m_column->SetMinSize(wxSize(260, -1));
        finish();
    }

private:
    void gather() override { m_d.editText = std8(m_edit->GetValue()); }
    bool accept() override { return acceptWithEntry(m_d, m_edit); }
    void show() override {
        m_busy = true;
        for (int i = 0; i < ConfigureIceWFreq::kPresets; ++i) showRadio(m_presets[i], m_d.radios[i]);
        check(m_other, m_d.otherChecked);
        m_edit->Enable(m_d.editEnabled);
        setText(m_edit, m_d.editText);
        Layout();
        m_busy = false;
    }

    ConfigureIceWFreq& m_d;
    wxRadioButton* m_other;
    wxRadioButton* m_presets[ConfigureIceWFreq::kPresets];
    wxTextCtrl* m_edit;
};

// ---------------------------------------------------------------------------
// The Tirra emulator set-up: package, voltage and emulator clock.
class TirraIceWindow : public IceDialog {
public:
    TirraIceWindow(wxWindow* parent, ConfigureTirraIceDlg& d) : IceDialog(parent, "Emulator Setup"), m_d(d) {
        auto* grid = new wxFlexGridSizer(2, 6, 8);
        grid->AddGrowableCol(1);
        grid->Add(new wxStaticText(this, wxID_ANY, "Device Package:"), 0, wxALIGN_CENTER_VERTICAL);
        auto* package = new wxBoxSizer(wxHORIZONTAL);
        m_packages = new wxChoice(this, IDC_TIRRA_PACKAGES, wxDefaultPosition, wxSize(180, -1));
        m_packageName = new wxStaticText(this, IDC_TIRRA_PACKAGE_NAME, "");
        package->Add(m_packages, 1, wxALIGN_CENTER_VERTICAL);
        package->Add(m_packageName, 1, wxALIGN_CENTER_VERTICAL);
        grid->Add(package, 1, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, "Target Voltage:"), 0, wxALIGN_CENTER_VERTICAL);
        m_voltages = new wxChoice(this, IDC_VOLTAGES, wxDefaultPosition, wxSize(180, -1));
        grid->Add(m_voltages, 1, wxEXPAND);
        m_column->Add(grid, 0, wxEXPAND | wxALL, 8);
        auto* clock = new wxStaticBoxSizer(wxVERTICAL, this, "Emulator Clock (MHz)");
        static const struct {
            int id;
            const char* caption;
        } kClocks[3] = {{1274, "18.432"}, {1275, "16.000"}, {1276, "8.000"}};
        // Radios 0 to 2 are the fixed clocks and 3 is the free entry; onClock() and clockChecked
        // use the same numbering.
        for (int i = 0; i < 3; ++i) {
            m_clocks[i] = radio(
                clock->GetStaticBox(), kClocks[i].id, kClocks[i].caption, [this, i] { m_d.onClock(i); }, i == 0);
            clock->Add(m_clocks[i], 0, wxALL, 4);
        }
        auto* other = new wxBoxSizer(wxHORIZONTAL);
        m_clocks[3] = radio(clock->GetStaticBox(), IDC_CLOCK_OTHER, "Other:", [this] { m_d.onClock(3); });
        m_edit = entry(clock->GetStaticBox(), IDC_CLOCK_EDIT, m_d.editText, [this] { m_d.onEditKillFocus(); });
        other->Add(m_clocks[3], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        other->Add(m_edit, 1, wxALIGN_CENTER_VERTICAL);
        clock->Add(other, 0, wxEXPAND | wxALL, 4);
        m_column->Add(clock, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
        // Stores the choice without a show(), so a change of package does not refresh the other
        // controls at once.
        m_packages->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            if (!m_busy) m_d.onPackageSelected(m_packages->GetSelection());
        });
        m_voltages->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            if (!m_busy) m_d.voltageSelected = m_voltages->GetSelection();
        });
        // Runs after the controls are created but before the choices are filled, since it supplies
        // their entries. Both lists have to be complete before finish(), because show() selects by
        // index and skips an index beyond the count.
        m_d.onInitDialog();
        if (!m_d.caption.empty()) SetTitle(wx(m_d.caption));
        m_packages->Clear();
        for (const auto& name : m_d.packageEntries) m_packages->Append(wx(name));
        m_voltages->Clear();
        for (const auto& [label, number] : m_d.voltages) m_voltages->Append(wx(label));
        finish();
    }

private:
    void gather() override {
        m_d.editText = std8(m_edit->GetValue());
        // While the name is shown as plain text the hidden list may have no selection, and reading
        // it would replace the presenter's packageSelected with -1.
        if (m_d.packageListShown) m_d.packageSelected = m_packages->GetSelection();
        m_d.voltageSelected = m_voltages->GetSelection();
    }
    bool accept() override { return acceptWithEntry(m_d, m_edit); }
    void show() override {
        m_busy = true;
        m_packages->Show(m_d.packageListShown);
        m_packages->Enable(m_d.packageListShown);
        // An index of -1 or past the end leaves the list's present selection as it is.
        if (m_d.packageSelected >= 0 && m_d.packageSelected < int(m_packages->GetCount()))
            m_packages->SetSelection(m_d.packageSelected);
        m_packageName->Show(m_d.packageStaticShown);
        m_packageName->SetLabel(wx(m_d.packageName));
        if (m_d.voltageSelected >= 0 && m_d.voltageSelected < int(m_voltages->GetCount()))
            m_voltages->SetSelection(m_d.voltageSelected);
        for (int i = 0; i < 4; ++i) check(m_clocks[i], m_d.clockChecked[i]);
        m_edit->Enable(m_d.editEnabled);
        setText(m_edit, m_d.editText);
        Layout();
        m_busy = false;
    }

    ConfigureTirraIceDlg& m_d;
    wxChoice *m_packages, *m_voltages;
    wxStaticText* m_packageName;
    wxRadioButton* m_clocks[4];
    wxTextCtrl* m_edit;
};

// ---------------------------------------------------------------------------
// The Pella "Configure Target": voltage, clock and option bits.
class PellaIceWindow : public IceDialog {
public:
    PellaIceWindow(wxWindow* parent, ConfigurePellaICEDlg& d) : IceDialog(parent, "Configure Target"), m_d(d) {
        // Has to come first here: the option rows and voltage entries read further down this
        // constructor are taken from the initialised presenter.
        m_d.onInitDialog();
        if (!m_d.caption.empty()) SetTitle(wx(m_d.caption));
        auto* sides = new wxBoxSizer(wxHORIZONTAL);
        auto* left = new wxStaticBoxSizer(wxVERTICAL, this, "");
        auto* voltage = new wxBoxSizer(wxHORIZONTAL);
        voltage->Add(new wxStaticText(left->GetStaticBox(), wxID_ANY, "Voltage:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                     6);
        m_voltages = new wxChoice(left->GetStaticBox(), IDC_VOLTAGES, wxDefaultPosition, wxSize(150, -1));
        voltage->Add(m_voltages, 1, wxALIGN_CENTER_VERTICAL);
        left->Add(voltage, 0, wxEXPAND | wxALL, 4);
        // The static boxes are nested, so each inner box has the outer box as its parent. The
        // radios take their own box as parent, which also keeps the source and frequency groups
        // apart.
        auto* source = new wxStaticBoxSizer(wxHORIZONTAL, left->GetStaticBox(), "Clock Source");
        m_internal = radio(
            source->GetStaticBox(), IDC_CLOCK_INTERNAL, "Internal", [this] { m_d.onInternal(); }, true);
        m_external = radio(source->GetStaticBox(), IDC_CLOCK_EXTERNAL, "External", [this] { m_d.onExternal(); });
        source->Add(m_internal, 1, wxALL, 4);
        source->Add(m_external, 1, wxALL, 4);
        left->Add(source, 0, wxEXPAND | wxALL, 4);
        auto* frequency = new wxStaticBoxSizer(wxVERTICAL, left->GetStaticBox(), "Clock Frequency (MHz)");
        wxWindow* box = frequency->GetStaticBox();
        m_timestamp = new wxStaticText(box, IDC_PELLA_TIMESTAMP, "(For TimeStamp Reference Only)");
        frequency->Add(m_timestamp, 0, wxALL, 4);
        auto* grid = new wxFlexGridSizer(2, 4, 24);
        // Left column 1420, 1421, 1422, 1428; right column 1429, 1427, 1426, 1425.
        static const int kIds[ConfigurePellaICEDlg::kPresets] = {1420, 1421, 1422, 1428, 1429, 1427, 1426, 1425};
        for (int i = 0; i < ConfigurePellaICEDlg::kPresets; ++i)
            m_presets[i] = radio(
                box, kIds[i], "00.00000", [this, i] { m_d.onPreset(i); }, i == 0);
        // Row 0 takes presets 0 and 4 (ids 1420 and 1429), and row 3 takes 3 and 7 (1428 and
        // 1425), which gives the two columns named above.
        for (int row = 0; row < 4; ++row) {
            grid->Add(m_presets[row]);
            grid->Add(m_presets[row + 4]);
        }
        frequency->Add(grid, 0, wxALL, 4);
        auto* other = new wxBoxSizer(wxHORIZONTAL);
        m_other = radio(box, IDC_PELLA_OTHER, "Other", [this] { m_d.onOther(); });
        m_edit = entry(box, IDC_PELLA_EDIT, m_d.editText, [this] { m_d.onEditKillFocus(); });
        other->Add(m_other, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        other->Add(m_edit, 1, wxALIGN_CENTER_VERTICAL);
        frequency->Add(other, 0, wxEXPAND | wxALL, 4);
        left->Add(frequency, 0, wxEXPAND | wxALL, 4);
        sides->Add(left, 0, wxEXPAND | wxRIGHT, 8);
        auto* bits = new wxStaticBoxSizer(wxVERTICAL, this, "Programming Option Bits");
        m_bits = new wxCheckListBox(bits->GetStaticBox(), IDC_PELLA_OPTION_BITS, wxDefaultPosition, wxSize(240, 200));
        // Row j of the list must stay row j of optionRows, as gather(), show() and the tick
        // handler all match them by index. The ticks themselves are set by show().
        for (const auto& [name, ticked] : m_d.optionRows) m_bits->Append(wx(name));
        bits->Add(m_bits, 1, wxEXPAND | wxALL, 4);
        sides->Add(bits, 1, wxEXPAND);
        m_column->Add(sides, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
        for (const auto& entry : m_d.voltageEntries) m_voltages->Append(wx(entry));
        m_voltages->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            if (m_busy) return;
            gather();
            // The other fields are gathered first, because the show() that follows redraws the
            // whole window and would otherwise undo what the presenter had not yet received.
            m_d.onVoltageSelected(m_voltages->GetSelection());
            show();
        });
        m_bits->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& e) {
            // A row of -1 becomes 4294967295 as a 32-bit unsigned value, so the single comparison
            // with the size rejects it too.
            const unsigned row = unsigned(e.GetInt());
            if (!m_busy && row < m_d.optionRows.size()) m_d.optionRows[row].second = m_bits->IsChecked(row);
        });
        finish();
    }

private:
    void gather() override {
        m_d.editText = std8(m_edit->GetValue());
        m_d.voltageSelected = m_voltages->GetSelection();
        for (unsigned j = 0; j < m_d.optionRows.size() && j < m_bits->GetCount(); ++j)
            m_d.optionRows[j].second = m_bits->IsChecked(j);
    }
    bool accept() override { return acceptWithEntry(m_d, m_edit); }
    void show() override {
        m_busy = true;
        if (m_d.voltageSelected >= 0 && m_d.voltageSelected < int(m_voltages->GetCount()))
            m_voltages->SetSelection(m_d.voltageSelected);
        check(m_internal, m_d.internalChecked);
        check(m_external, m_d.externalChecked);
        m_external->Show(m_d.externalShown);
        for (int i = 0; i < ConfigurePellaICEDlg::kPresets; ++i) showRadio(m_presets[i], m_d.radios[i]);
        // One flag governs the whole free entry: the note, the radio and the text field appear and
        // disappear together.
        m_timestamp->Show(m_d.otherShown);
        m_other->Show(m_d.otherShown);
        check(m_other, m_d.otherChecked);
        m_edit->Show(m_d.otherShown);
        m_edit->Enable(m_d.editEnabled);
        setText(m_edit, m_d.editText);
        for (unsigned j = 0; j < m_d.optionRows.size() && j < m_bits->GetCount(); ++j)
            m_bits->Check(j, m_d.optionRows[j].second);
        Layout();
        m_busy = false;
    }

    ConfigurePellaICEDlg& m_d;
    wxChoice* m_voltages;
    wxRadioButton *m_internal, *m_external, *m_other;
    wxRadioButton* m_presets[ConfigurePellaICEDlg::kPresets];
    wxStaticText* m_timestamp;
    wxTextCtrl* m_edit;
    wxCheckListBox* m_bits;
};

template <typename Window, typename Dialog>
bool runModal(Dialog& d, void* owner) {
    // The window lives on the stack for the length of the modal loop, and its controls are
    // destroyed with it. Results stay in the presenter, which the caller owns; the return value
    // only tells whether OK was accepted.
    Window window(parentOf(owner), d);
    return window.ShowModal() == wxID_OK;
}

}  // namespace

void installIceSetupDialogs() {
    // Taken by reference, since a copy of the host would lose the assignments below. The lambdas
    // capture nothing, so they can be called at any later time, and each call builds a fresh
    // window over the presenter it is given.
    SetupDialogHost& host = setupDialogHost();
    host.kelbFreq = [](ConfigureKelbFreqDlg& d, void* owner) { return runModal<KelbFreqWindow>(d, owner); };
    host.iceWInternalFreq = [](ConfigureIceWInternalFreq& d, void* owner) {
        return runModal<IceWInternalFreqWindow>(d, owner);
    };
    host.iceWFreq = [](ConfigureIceWFreq& d, void* owner) { return runModal<IceWFreqWindow>(d, owner); };
    host.tirraIce = [](ConfigureTirraIceDlg& d, void* owner) { return runModal<TirraIceWindow>(d, owner); };
    host.pellaIce = [](ConfigurePellaICEDlg& d, void* owner) { return runModal<PellaIceWindow>(d, owner); };
}
