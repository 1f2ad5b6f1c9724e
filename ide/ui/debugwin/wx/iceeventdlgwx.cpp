// The Pella emulator's trigger-event dialog "Trace and Event System": its
// controls in dialog units, each frame group a hidden or visible box with
// the controls that lie wholly inside it, and the presenter behind every
// click, focus loss and slider move.
#include "iceeventdlgwx.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "frametools.h"
#include "uiseams.h"
#include "uitoolkit.h"

using namespace PellaIceEventIds;

namespace {

wxString wx(const std::string& text) { return wxString::FromUTF8(text); }

}  // namespace

PellaIceEventWindow::PellaIceEventWindow(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Trace and Event System", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    build();
    for (int id : {kArea, kPcFrame, kTriggerFrame, kTriggerValueFrame, kLimitFrame}) frame(id);
    for (int n = 0; n < 5; ++n) {
        frame(kPortOuterFrames[n]);
        frame(kPortInnerFrames[n]);
    }
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_presenter.onCommand(e.GetId()); });
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) { m_presenter.onCommand(e.GetId()); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        const int id = e.GetId() == wxID_OK ? kOk : e.GetId() == wxID_CANCEL ? kCancel : e.GetId();
        m_presenter.onCommand(id);
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_presenter.OnCancel(); });
    m_slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { m_presenter.onHScroll(); });
    for (int id : {kPcData, kPortData[0], kPortData[1], kPortData[2], kPortData[3], kPortData[4]})
        if (wxWindow* edit = FindWindow(id))
            edit->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent& e) {
                e.Skip();
                m_presenter.onKillFocus(id);
            });
    CentreOnParent();
}

// The template, 312 by 216 dialog units: the enable switch at the top, the
// conditions ("When:") on the left with their data and mask, the action
// ("Then:") on the right, Reset Event in the frame, OK and Cancel below.
void PellaIceEventWindow::build() {
    SetClientSize(ConvertDialogToPixels(wxSize(312, 216)));
    const auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    const auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    const auto box = [&](int id, int x, int y, int w, int h, bool visible) {
        auto* b = new wxStaticBox(this, id, "", at(x, y), size(w, h));
        if (!visible) b->Hide();
        return b;
    };
    // A box or text is never drawn smaller than the toolkit needs for it
    // (the toolkit complains of a failed size check on every layout).
    const auto fitted = [](wxWindow* w) {
        const wxSize best = w->GetBestSize();
        w->SetSize(std::max(w->GetSize().x, best.x), std::max(w->GetSize().y, best.y));
        return w;
    };
    const auto label = [&](int id, const char* text, int x, int y, int w) {
        return fitted(new wxStaticText(this, id, text, at(x, y), size(w, 8)));
    };
    const auto check = [&](int id, const std::string& text, int x, int y, int w) {
        return fitted(new wxCheckBox(this, id, wx(text), at(x, y), size(w, 10)));
    };
    const auto radio = [&](int id, const char* text, int x, int y, int w, long style = 0) {
        return fitted(new wxRadioButton(this, id, text, at(x, y), size(w, 10), style));
    };
    const auto edit = [&](int id, int x, int y, int digits) {
        auto* e = new wxTextCtrl(this, id, "", at(x, y), size(40, 12));
        e->SetMaxLength(static_cast<unsigned long>(digits));
        return e;
    };

    box(wxID_ANY, 4, 2, 304, 18, true);
    check(kEnable, "Enable event system", 10, 6, 100);
    box(kArea, 4, 22, 304, 168, true);
    label(wxID_ANY, "When:", 10, 30, 30);
    label(wxID_ANY, "Data:", 100, 30, 30);
    label(wxID_ANY, "Mask:", 146, 30, 30);
    label(wxID_ANY, "Then:", 206, 30, 30);

    // The program counter (the address bus): four digits.
    check(kPcCheck, "Program Counter:", 22, 42, 74);
    box(kPcFrame, 98, 39, 92, 16, false);
    edit(kPcData, 100, 41, 4);
    edit(kPcMask, 146, 41, 4);

    // Five port rows; the CPU's port names replace the check boxes' texts.
    const char* ports[] = {"PortA", "PortB", "PortC", "PortD", "PortE"};
    for (int n = 0; n < 5; ++n) {
        const int y = 60 + n * 18;
        box(kPortOuterFrames[n], 8, y - 4, 184, 18, false);
        label(kPortAnds[n], "AND", 10, y + 1, 12)->Hide();
        check(kPortChecks[n], ports[n], 22, y, 74);
        box(kPortInnerFrames[n], 98, y - 3, 92, 16, false);
        edit(kPortData[n], 100, y - 1, 2);
        edit(kPortMasks[n], 146, y - 1, 2);
    }

    // The trigger input and its value.
    box(kTriggerFrame, 8, 150, 184, 32, false);
    label(kTriggerAnd, "AND", 10, 158, 12)->Hide();
    check(kTriggerCheck, "Trigger In", 22, 157, 60);
    box(kTriggerValueFrame, 98, 152, 92, 26, true);
    radio(kTrigger0, "0", 106, 161, 24, wxRB_GROUP);
    radio(kTrigger1, "1", 140, 161, 24);

    // The action: Break, or the event's position in the trace buffer with
    // its size (0 to 64K) on the slider.
    radio(kBreak, "Break", 206, 42, 70, wxRB_GROUP);
    radio(kBufferPosition, "Event Position in Buffer", 206, 56, 98);
    box(kLimitFrame, 202, 70, 104, 48, false);
    label(kSizeLabel, "Size", 208, 74, 20);
    m_slider = new wxSlider(this, kSlider, 0, 0, 64, at(206, 84), size(96, 16), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    label(wxID_ANY, "0K", 208, 104, 14);
    label(wxID_ANY, "64K", 286, 104, 16);

    new wxButton(this, kResetEvent, "Reset Event", at(232, 168), size(64, 14));
    auto* ok = new wxButton(this, wxID_OK, "OK", at(198, 196), size(50, 14));
    new wxButton(this, wxID_CANCEL, "Cancel", at(254, 196), size(50, 14));
    ok->SetDefault();
}

CheckFrame& PellaIceEventWindow::frame(int frameId) {
    auto it = m_frames.find(frameId);
    if (it == m_frames.end()) {
        auto made = std::make_unique<CheckFrame>();
        made->attach(m_controls, frameId);
        it = m_frames.emplace(frameId, std::move(made)).first;
    }
    return *it->second;
}

bool PellaIceEventWindow::isChecked(int id) const {
    wxWindow* w = FindWindow(id);
    if (auto* c = dynamic_cast<wxCheckBox*>(w)) return c->GetValue();
    if (auto* r = dynamic_cast<wxRadioButton*>(w)) return r->GetValue();
    return false;
}

void PellaIceEventWindow::setChecked(int id, bool checked) {
    wxWindow* w = FindWindow(id);
    if (auto* c = dynamic_cast<wxCheckBox*>(w)) c->SetValue(checked);
    // A radio button is cleared by checking another of its group.
    else if (auto* r = dynamic_cast<wxRadioButton*>(w); r && checked) r->SetValue(true);
}

std::string PellaIceEventWindow::getText(int id) const {
    wxWindow* w = FindWindow(id);
    if (auto* e = dynamic_cast<wxTextCtrl*>(w)) return e->GetValue().utf8_string();
    return w ? w->GetLabel().utf8_string() : std::string();
}

void PellaIceEventWindow::setText(int id, const std::string& text) {
    wxWindow* w = FindWindow(id);
    if (auto* e = dynamic_cast<wxTextCtrl*>(w)) e->ChangeValue(wx(text));
    else if (w) w->SetLabel(wx(text));
}

void PellaIceEventWindow::showControl(int id, bool shown) {
    if (wxWindow* w = FindWindow(id)) w->Show(shown);
}

void PellaIceEventWindow::enableFrame(int frameId, bool enabled) { frame(frameId).enable(enabled); }

void PellaIceEventWindow::showFrame(int frameId, bool controlsShown, int frameShown) {
    frame(frameId).show(controlsShown, frameShown);
}

int PellaIceEventWindow::frameTop(int frameId) const {
    wxWindow* w = FindWindow(frameId);
    return w ? w->GetPosition().y : 0;
}

void PellaIceEventWindow::moveFrameTo(int frameId, int top) { frame(frameId).moveTo(top); }

int PellaIceEventWindow::sliderPosition() const { return m_slider->GetValue(); }

void PellaIceEventWindow::setSliderPosition(int position) { m_slider->SetValue(position); }

void PellaIceEventWindow::setSliderRange(int low, int high) { m_slider->SetRange(low, high); }

void PellaIceEventWindow::setSliderTickFrequency(int every) { m_slider->SetTickFreq(every); }

// The thumb's left edge, taken from the slider's track: the toolkit keeps
// the thumb's own rectangle to itself.
void PellaIceEventWindow::placeSizeLabelAtThumb() {
    wxWindow* label = FindWindow(kSizeLabel);
    if (!label) return;
    const wxRect track = m_slider->GetRect();
    const int span = std::max(1, m_slider->GetMax() - m_slider->GetMin());
    const int thumb = ConvertDialogToPixels(wxSize(8, 0)).x;
    const int x = track.x + (track.width - thumb) * (m_slider->GetValue() - m_slider->GetMin()) / span;
    label->Move(x, label->GetPosition().y);
}

void PellaIceEventWindow::endDialog(int result) {
    if (IsModal()) EndModal(result == kOk ? wxID_OK : wxID_CANCEL);
}

void installEventDialogs() {
    // OK with a change answers IDOK: the frame then sends the events to a
    // stopped target.
    DialogMakers::registerMaker(DIALOG_PELLA_EVENTS, [](MainFrame&) {
        PellaIceEventWindow window(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        window.presenter().OnInitDialog();
        const int shown = window.ShowModal();
        return shown == wxID_OK && window.presenter().changed() ? IDOK : IDCANCEL;
    });
}
