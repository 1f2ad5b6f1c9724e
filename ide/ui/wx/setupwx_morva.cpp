// The Morva "Configure Target" windows: they create the controls, copy what
// the user changed into the presenter before each call (gather) and show
// its fields after it (show).
#include "setupwx_morva.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "morvatargetdlg.h"
#include "setupwx.h"

namespace {

// Takes UTF-8 text. The string is read up to its first NUL, and bytes that are not valid UTF-8
// give an empty wxString.
wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
// utf8_str() may return a temporary buffer, so its contents are copied into the string before it
// goes away.
std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

// Rebuilds the list and selects by exact, case-sensitive text. A text that is not among the
// entries makes FindString return wxNOT_FOUND, which leaves the list with no selection: entries
// "0" and "1" with "7" selected show blank. gather() relies on that to tell an unlisted value from
// a choice.
void fill(wxChoice* c, const std::vector<std::string>& entries, const std::string& selected) {
    c->Clear();
    for (const auto& e : entries) c->Append(wx(e));
    c->SetSelection(c->FindString(wx(selected), true));
}

// Checking one radio button clears the others of its group, so a toggle that is not checked needs
// no call. If no toggle of a group is checked, the button that was on stays on.
void toggle(wxRadioButton* r, const MorvaToggle& t) {
    r->Show(t.shown);
    r->Enable(t.enabled);
    if (t.checked) r->SetValue(true);
}

// The clock controls both windows share: the source radios and the
// frequency radios with the free entry.
class MorvaClockWindow : public wxDialog {
public:
    // Keeps a reference, so the presenter must outlive the window. No control exists yet: a
    // derived constructor has to call addClock() before show() or gather(), which use the control
    // pointers unchecked.
    MorvaClockWindow(wxWindow* parent, MorvaClockSettings& d)
        : wxDialog(parent, wxID_ANY, "Configure Target", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_clock(d) {}

protected:
    // The source and frequency groups into the given sizer, under captions.
    void addClock(wxWindow* parent, wxSizer* into, const char* sourceCaption, const char* frequencyCaption) {
        auto* source = new wxStaticBoxSizer(wxVERTICAL, parent, sourceCaption);
        wxWindow* sb = source->GetStaticBox();
        // wxRB_GROUP opens a new group, and the two buttons created next without it join it.
        // Creation order therefore decides which buttons exclude one another.
        m_internal = new wxRadioButton(sb, IDC_MV_INTERNAL, "Internal", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_external = new wxRadioButton(sb, IDC_MV_EXTERNAL, "External");
        m_watchdog = new wxRadioButton(sb, IDC_MV_WATCHDOG, "Watchdog");
        // The numbers are the source codes handed to onSource(): a click on External sends 3. The
        // handler outlives the loop, so it holds its own copy, made with an initialiser because
        // C++17 does not let a lambda capture a structured binding by name.
        for (auto [r, type] : {std::pair{m_internal, 2}, std::pair{m_external, 3}, std::pair{m_watchdog, 4}}) {
            source->Add(r, 0, wxALL, 3);
            r->Bind(wxEVT_RADIOBUTTON, [this, t = type](wxCommandEvent&) { act([this, t] { m_clock.onSource(t); }); });
        }
        into->Add(source, 0, wxEXPAND | wxALL, 4);
        auto* frequency = new wxStaticBoxSizer(wxVERTICAL, parent, frequencyCaption);
        wxWindow* fb = frequency->GetStaticBox();
        for (int j = 0; j < MorvaClockSettings::kPresets; ++j) {
            // Preset j gets the id IDC_MV_PRESET0 + j, so those ids must stay consecutive. The
            // caption is a placeholder until show() writes the presenter's text.
            m_presets[j] = new wxRadioButton(fb, IDC_MV_PRESET0 + j, "00.00000", wxDefaultPosition, wxDefaultSize,
                                             j == 0 ? wxRB_GROUP : 0);
            frequency->Add(m_presets[j], 0, wxALL, 3);
            m_presets[j]->Bind(wxEVT_RADIOBUTTON,
                               [this, j](wxCommandEvent&) { act([this, j] { m_clock.onPreset(j); }); });
        }
        auto* otherRow = new wxBoxSizer(wxHORIZONTAL);
        // Created after the presets and without wxRB_GROUP, so it belongs to their group and
        // selecting it clears them.
        m_other = new wxRadioButton(fb, IDC_MV_OTHER, "Other:");
        m_edit = new wxTextCtrl(fb, IDC_MV_OTHER_EDIT, "", wxDefaultPosition, wxSize(90, -1));
        otherRow->Add(m_other, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        otherRow->Add(m_edit, 1, wxALIGN_CENTER_VERTICAL);
        frequency->Add(otherRow, 0, wxEXPAND | wxALL, 3);
        m_other->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { act([this] { m_clock.onOther(); }); });
        // The presenter sees the text at once, but the redraw waits until the focus change is
        // over, because show() enables, disables and rewrites controls. Skip() lets the native
        // control finish its own focus handling.
        m_edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            gather();
            m_clock.onEditKillFocus();
            CallAfter([this] { show(); });
        });
        into->Add(frequency, 0, wxEXPAND | wxALL, 4);
    }
    // OK and Cancel (and any buttons before them) in a row under the rest.
    void addButtons(wxBoxSizer* column, wxButton* first = nullptr) {
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        // The optional button stands at the left edge, and the stretch spacer pushes OK and Cancel
        // to the right.
        if (first) {
            buttons->Add(first, 0, wxRIGHT, 8);
            buttons->AddStretchSpacer();
        }
        auto* ok = new wxButton(this, wxID_OK, "OK");
        ok->SetDefault();
        buttons->Add(ok, 0, wxRIGHT, 8);
        buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
        column->Add(buttons, 0, wxEXPAND | wxALL, 8);
        // The event is not skipped, so the dialog's default OK handling does not run and the
        // window closes only when onOK() accepts. After a refusal show() comes before SetFocus(),
        // since it may have to enable the edit field and a disabled control cannot take the focus.
        ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            gather();
            if (m_clock.onOK()) {
                EndModal(wxID_OK);
                return;
            }
            show();
            if (m_clock.focusInEdit) m_edit->SetFocus();
        });
        // Bound on the dialog by id, so it catches the Cancel button's click as it travels up;
        // wxWidgets turns Escape and the close box into that same click. Nothing is gathered
        // first, so edits still in the controls do not reach the presenter.
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                m_clock.onCancel();
                EndModal(wxID_CANCEL);
            },
            wxID_CANCEL);
    }
    // Runs a presenter call between gathering and showing.
    void act(const std::function<void()>& call) {
        // Drops events that arrive while show() is filling the controls; otherwise gather() would
        // read a half-updated window back into the presenter.
        if (m_busy) return;
        gather();
        call();
        show();
    }
    // Radio buttons are not read here because their clicks go straight to the presenter. Once
    // show() has blanked the edit field with "Other" off, the next gather stores an empty
    // editText.
    virtual void gather() { m_clock.editText = std8(m_edit->GetValue()); }
    virtual void show() {
        m_busy = true;
        toggle(m_internal, m_clock.internalRadio);
        toggle(m_external, m_clock.externalRadio);
        toggle(m_watchdog, m_clock.watchdogRadio);
        for (int j = 0; j < MorvaClockSettings::kPresets; ++j) {
            const PresetRadio& r = m_clock.radios[j];
            m_presets[j]->SetLabel(wx(r.caption));
            m_presets[j]->Show(r.shown);
            m_presets[j]->Enable(r.enabled);
            if (r.checked) m_presets[j]->SetValue(true);
        }
        if (m_clock.other) m_other->SetValue(true);
        m_edit->Enable(m_clock.editEnabled);
        // ChangeValue() sets the text without raising a text event, which SetValue() would do.
        m_edit->ChangeValue(wx(m_clock.other ? m_clock.editText : std::string()));
        m_busy = false;
        // Captions and visibility may have changed, so the sizers have to place the controls
        // again.
        Layout();
    }
    MorvaClockSettings& m_clock;
    wxRadioButton *m_internal = nullptr, *m_external = nullptr, *m_watchdog = nullptr;
    wxRadioButton* m_presets[MorvaClockSettings::kPresets] = {};
    wxRadioButton* m_other = nullptr;
    wxTextCtrl* m_edit = nullptr;
    bool m_busy = false;
};

// Has the clock groups alone, so the base class's gather() and show() serve it unchanged.
class MorvaInternalWindow : public MorvaClockWindow {
public:
    MorvaInternalWindow(wxWindow* parent, TargetSettingsMorvaInternal& d) : MorvaClockWindow(parent, d) {
        d.onInitDialog();
        SetTitle(wx(d.caption));
        auto* column = new wxBoxSizer(wxVERTICAL);
        SetSizer(column);
        auto* groups = new wxBoxSizer(wxHORIZONTAL);
        addClock(this, groups, "Clock Source", "Clock Frequency (MHz)");
        column->Add(groups, 1, wxEXPAND | wxALL, 4);
        addButtons(column);
        // The order matters: show() needs onInitDialog() to have filled the presenter and the
        // controls to exist, Fit() measures the real captions, and centring needs the final size.
        show();
        Fit();
        CentreOnParent();
    }
};

// m_d and the base class's m_clock refer to the same presenter object, so clock and chip select
// calls act on one state.
class MorvaWindow : public MorvaClockWindow {
public:
    MorvaWindow(wxWindow* parent, TargetSettingsMorva& d) : MorvaClockWindow(parent, d), m_d(d) {
        // Lets the presenter open the flash dialog with this window as its parent. It is set
        // before onInitDialog() so that it is there for any presenter call; the destructor removes
        // it.
        d.configureFlash = [this](const std::string& cpu, TargetFlashSettings& record) {
            return runTargetFlashSettings(this, cpu, record);
        };
        d.onInitDialog();
        SetTitle(wx(d.caption));
        auto* column = new wxBoxSizer(wxVERTICAL);
        SetSizer(column);
        auto* columns = new wxBoxSizer(wxHORIZONTAL);
        column->Add(columns, 1, wxEXPAND | wxALL, 4);

        auto* frame = new wxStaticBoxSizer(wxVERTICAL, this, "Chip Select Settings");
        // Must be set before label(), row() with a caption, or check() is used, since they create
        // their controls as children of this box.
        m_frame = frame->GetStaticBox();
        m_frame->SetId(IDC_MV_CSFRAME);
        m_cs = new wxChoice(m_frame, IDC_MV_CSLIST);
        frame->Add(row("Chip Select Register:", m_cs), 0, wxEXPAND | wxALL, 3);
        auto* bounds = new wxBoxSizer(wxHORIZONTAL);
        bounds->Add(label("Bound (hex):"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        bounds->Add(label("Lower"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        m_lower = new wxStaticText(m_frame, IDC_MV_CSLOWER, "000000");
        bounds->Add(m_lower, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
        bounds->Add(label("Upper"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        m_upper = new wxStaticText(m_frame, IDC_MV_CSUPPER, "FFFFFF");
        bounds->Add(m_upper, 0, wxALIGN_CENTER_VERTICAL);
        frame->Add(bounds, 0, wxALL, 3);
        m_enabled = check(frame, IDC_MV_CSENABLED, "Enabled");
        m_isa = check(frame, IDC_MV_CSISA, "ISA Mode Enabled");
        m_polarity = check(frame, IDC_MV_CSPOLARITY, "Polarity Active High");
        m_word = check(frame, IDC_MV_CSWORD, "16 Bit Data Width");
        m_waits = new wxChoice(m_frame, IDC_MV_CSWAITS);
        m_waitsLabel = label("Wait States:");
        frame->Add(row(m_waitsLabel, m_waits), 0, wxEXPAND | wxALL, 3);
        m_postRead = new wxChoice(m_frame, IDC_MV_CSPOSTREAD);
        m_postReadLabel = label("Post Read Wait States:");
        frame->Add(row(m_postReadLabel, m_postRead), 0, wxEXPAND | wxALL, 3);
        m_port = new wxChoice(m_frame, IDC_MV_CSPORT);
        m_portLabel = new wxStaticText(m_frame, IDC_MV_CSPORT_LABEL, "GPIO Port:");
        frame->Add(row(m_portLabel, m_port, true), 0, wxEXPAND | wxALL, 3);
        columns->Add(frame, 1, wxEXPAND | wxALL, 4);

        auto* right = new wxBoxSizer(wxVERTICAL);
        auto* clock = new wxStaticBoxSizer(wxHORIZONTAL, this, "Clock");
        // The source and frequency boxes are nested in the "Clock" box, so its static box is their
        // parent.
        addClock(clock->GetStaticBox(), clock, "Source", "Frequency (MHz)");
        right->Add(clock, 0, wxEXPAND | wxALL, 4);
        auto* bus = new wxStaticBoxSizer(wxHORIZONTAL, this, "External Bus Interface");
        m_busGroup = bus->GetStaticBox();
        m_busGroup->SetId(IDC_MV_BUS_GROUP);
        m_busNone =
            new wxRadioButton(m_busGroup, IDC_MV_BUS_NONE, "None", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_bus8 = new wxRadioButton(m_busGroup, IDC_MV_BUS_8, "8-Bit");
        m_bus16 = new wxRadioButton(m_busGroup, IDC_MV_BUS_16, "16-Bit");
        // The second value is a code for onBus(), not a number of bits: "16-Bit" sends 2.
        for (auto [r, width] : {std::pair{m_busNone, 0}, std::pair{m_bus8, 1}, std::pair{m_bus16, 2}}) {
            bus->Add(r, 0, wxALL, 4);
            r->Bind(wxEVT_RADIOBUTTON, [this, w = width](wxCommandEvent&) { act([this, w] { m_d.onBus(w); }); });
        }
        right->Add(bus, 0, wxEXPAND | wxALL, 4);
        columns->Add(right, 0, wxEXPAND);

        // When onChipSelectSelected() runs, gather() has already stored the new index in
        // csSelected, while the other fields hold what the controls showed for the previous
        // register. Going from entry 0 to entry 2 gives csSelected 2 with entry 0's check boxes;
        // show() then loads the new values.
        m_cs->Bind(wxEVT_CHOICE,
                   [this](wxCommandEvent&) { act([this] { m_d.onChipSelectSelected(m_cs->GetSelection()); }); });
        m_enabled->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { act([this] { m_d.onEnabledClicked(); }); });
        auto* flash = new wxButton(this, IDC_MV_CONFIGFLASH, "Configure Flash");
        // The flash dialog runs inside act(), so it starts from the values now in the controls,
        // and the window is refreshed after it closes.
        flash->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { act([this] { m_d.onConfigureFlash(); }); });
        addButtons(column, flash);
        show();
        Fit();
        CentreOnParent();
    }
    // The callback captures this window, and the presenter lives on after it, so a callback left
    // in place would point to a destroyed object.
    ~MorvaWindow() override { m_d.configureFlash = nullptr; }

private:
    wxStaticText* label(const char* text) { return new wxStaticText(m_frame, wxID_ANY, text); }
    wxBoxSizer* row(const char* text, wxWindow* control) { return row(label(text), control); }
    // keepRoom: the row keeps its place while hidden, so the window does
    // not change size from one chip select to the next.
    wxBoxSizer* row(wxStaticText* text, wxWindow* control, bool keepRoom = false) {
        const int keep = keepRoom ? wxRESERVE_SPACE_EVEN_IF_HIDDEN : 0;
        auto* r = new wxBoxSizer(wxHORIZONTAL);
        r->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | keep, 6);
        r->AddStretchSpacer();
        r->Add(control, 0, wxALIGN_CENTER_VERTICAL | keep);
        return r;
    }
    wxCheckBox* check(wxStaticBoxSizer* box, int id, const char* caption) {
        auto* c = new wxCheckBox(m_frame, id, caption);
        box->Add(c, 0, wxALL, 3);
        return c;
    }
    // Reached through the base class's handlers as well, such as OK and the edit field's loss of
    // focus. The ISA, polarity, data width, wait state and port controls have no handlers of their
    // own, so this is how their changes get to the presenter.
    void gather() override {
        MorvaClockWindow::gather();
        m_d.csSelected = m_cs->GetSelection();
        m_d.csEnabled = m_enabled->GetValue();
        m_d.isaMode = m_isa->GetValue();
        m_d.polarityHigh = m_polarity->GetValue();
        m_d.wordMode = m_word->GetValue();
        // A stored value the list does not offer stays as it was.
        if (m_waits->GetSelection() != wxNOT_FOUND) m_d.waitStateText = std8(m_waits->GetStringSelection());
        if (m_postRead->GetSelection() != wxNOT_FOUND) m_d.postReadText = std8(m_postRead->GetStringSelection());
        // While the port row is hidden, its list does not count and portText keeps its value.
        if (m_d.portShown && m_port->GetSelection() != wxNOT_FOUND) m_d.portText = std8(m_port->GetStringSelection());
    }
    void show() override {
        MorvaClockWindow::show();
        // The base show() cleared the flag on return, so it is set again for the rest of the
        // update.
        m_busy = true;
        // With a list that is not empty, csSelected must be a valid index. The entry is then found
        // again by name, so of two equal names the first would be selected.
        fill(m_cs, m_d.csNames, m_d.csNames.empty() ? std::string() : m_d.csNames[m_d.csSelected]);
        m_lower->SetLabel(wx(m_d.lowerText));
        m_upper->SetLabel(wx(m_d.upperText));
        m_enabled->SetValue(m_d.csEnabled);
        m_isa->SetValue(m_d.isaMode);
        m_polarity->SetValue(m_d.polarityHigh);
        m_word->SetValue(m_d.wordMode);
        fill(m_waits, m_d.waitStateEntries, m_d.waitStateText);
        // With no chip select loaded the list is emptied. It then has no selection, and gather()
        // leaves postReadText alone.
        fill(m_postRead, m_d.csLoaded() ? m_d.postReadEntries : std::vector<std::string>{}, m_d.postReadText);
        fill(m_port, m_d.portEntries, "");
        // The port is chosen by index, which overrides whatever selection fill() made.
        m_port->SetSelection(m_d.portSelected());
        m_port->Show(m_d.portShown);
        m_portLabel->Show(m_d.portShown);
        // The frame follows the bus; inside it the settings follow "Enabled".
        for (wxWindow* w : m_frame->GetChildren()) w->Enable(m_d.frameEnabled);
        m_frame->Enable(m_d.frameEnabled);
        // Narrows the blanket setting made just above, so it must come after it. With the frame
        // enabled but no chip select loaded, the list of registers stays usable and "Enabled" is
        // greyed.
        m_enabled->Enable(m_d.frameEnabled && m_d.csLoaded());
        for (wxWindow* w :
             {static_cast<wxWindow*>(m_isa), static_cast<wxWindow*>(m_polarity), static_cast<wxWindow*>(m_word),
              static_cast<wxWindow*>(m_waits), static_cast<wxWindow*>(m_waitsLabel), static_cast<wxWindow*>(m_postRead),
              static_cast<wxWindow*>(m_postReadLabel), static_cast<wxWindow*>(m_port),
              static_cast<wxWindow*>(m_portLabel)})
            w->Enable(m_d.frameEnabled && m_d.csControlsEnabled);
        toggle(m_busNone, m_d.busNone);
        toggle(m_bus8, m_d.bus8);
        toggle(m_bus16, m_d.bus16);
        // The bus radio buttons are children of this box and vanish with it.
        m_busGroup->Show(m_d.busGroupShown);
        m_busy = false;
        Layout();
    }
    // The same object as m_clock, under its full type.
    TargetSettingsMorva& m_d;
    wxStaticBox *m_frame = nullptr, *m_busGroup = nullptr;
    wxChoice *m_cs = nullptr, *m_waits = nullptr, *m_postRead = nullptr, *m_port = nullptr;
    wxStaticText *m_lower = nullptr, *m_upper = nullptr, *m_waitsLabel = nullptr, *m_postReadLabel = nullptr,
                 *m_portLabel = nullptr;
    wxCheckBox *m_enabled = nullptr, *m_isa = nullptr, *m_polarity = nullptr, *m_word = nullptr;
    wxRadioButton *m_busNone = nullptr, *m_bus8 = nullptr, *m_bus16 = nullptr;
};

// The owner must have been a wxWindow pointer when it was turned into void*, because the cast back
// cannot check or adjust it. Null picks the application's top window.
wxWindow* parentOf(void* owner) { return owner ? static_cast<wxWindow*>(owner) : wxTheApp->GetTopWindow(); }

}  // namespace

// Has to run before a presenter asks the host for one of these windows. Running it again merely
// stores equivalent functions.
void installMorvaSetupDialogs() {
    MorvaDialogHost& host = morvaDialogHost();
    host.morva = [](TargetSettingsMorva& d, void* owner) {
        // The window lives on the stack for the length of the modal loop, so the presenter is
        // borrowed for this call alone. The result is true only when onOK() accepted; cancelling
        // gives false.
        MorvaWindow window(parentOf(owner), d);
        return window.ShowModal() == wxID_OK;
    };
    host.morvaInternal = [](TargetSettingsMorvaInternal& d, void* owner) {
        MorvaInternalWindow window(parentOf(owner), d);
        return window.ShowModal() == wxID_OK;
    };
}
