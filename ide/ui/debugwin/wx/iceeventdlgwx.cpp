// The emulators' trigger-event dialogs "Trace and Event System": their
// controls in dialog units, each frame group a hidden or visible box with
// the controls that lie wholly inside it, and the presenters behind every
// click, choice, focus loss and slider move.
#include "iceeventdlgwx.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdint>

#include "biteditwx.h"
#include "frametools.h"
#include "uiseams.h"
#include "uitoolkit.h"

namespace {

wxString wx(const std::string& text) { return wxString::FromUTF8(text); }

// A box or text is never drawn smaller than the toolkit needs for it (the
// toolkit complains of a failed size check on every layout).
template <class Window>
Window* fitted(Window* w) {
    const wxSize best = w->GetBestSize();
    w->SetSize(std::max(w->GetSize().x, best.x), std::max(w->GetSize().y, best.y));
    return w;
}

wxWindow* topWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// What both windows share

EventDialogWindow::EventDialogWindow(wxWindow* parent, int width, int height)
    : wxDialog(parent, wxID_ANY, "Trace and Event System", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    SetClientSize(ConvertDialogToPixels(wxSize(width, height)));
}

wxPoint EventDialogWindow::at(int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); }

wxSize EventDialogWindow::size(int width, int height) { return ConvertDialogToPixels(wxSize(width, height)); }

// From corner to corner, so that controls the template puts edge to edge
// stay so after rounding.
wxSize EventDialogWindow::sizeAt(int x, int y, int width, int height) {
    const wxPoint from = at(x, y), to = at(x + width, y + height);
    return wxSize(to.x - from.x, to.y - from.y);
}

wxStaticBox* EventDialogWindow::addBox(int id, int x, int y, int width, int height, bool visible) {
    auto* box = new wxStaticBox(this, id, "", at(x, y), size(width, height));
    if (!visible) box->Hide();
    return box;
}

wxStaticText* EventDialogWindow::addLabel(int id, const std::string& text, int x, int y, int width, long style) {
    return fitted(new wxStaticText(this, id, wx(text), at(x, y), size(width, 8), style));
}

wxCheckBox* EventDialogWindow::addCheck(int id, const std::string& text, int x, int y, int width) {
    return fitted(new wxCheckBox(this, id, wx(text), at(x, y), size(width, 10)));
}

wxRadioButton* EventDialogWindow::addRadio(int id, const std::string& text, int x, int y, int width, long style) {
    return fitted(new wxRadioButton(this, id, wx(text), at(x, y), size(width, 10), style));
}

wxTextCtrl* EventDialogWindow::addEdit(int id, int x, int y, int width, int height, int maxLength) {
    auto* edit = new wxTextCtrl(this, id, "", at(x, y), sizeAt(x, y, width, height));
    if (maxLength > 0) edit->SetMaxLength(static_cast<unsigned long>(maxLength));
    return edit;
}

wxButton* EventDialogWindow::addButton(int id, const std::string& text, int x, int y, int width, int height,
                                       long style) {
    // A button drawn wider than its place grows to the left when there is
    // room: the template lines buttons up at their right edges. One drawn
    // taller grows about the middle of its row, so that it keeps clear of
    // what lies below the row.
    const wxSize place = sizeAt(x, y, width, height);
    auto* button = fitted(new wxButton(this, id, wx(text), at(x, y), place, style));
    const int wider = std::min(button->GetSize().x - place.x, button->GetPosition().x);
    const int taller = (button->GetSize().y - place.y) / 2;
    if (wider > 0 || taller > 0)
        button->Move(button->GetPosition().x - std::max(wider, 0), button->GetPosition().y - std::max(taller, 0));
    return button;
}

CheckFrame& EventDialogWindow::frame(int frameId) {
    auto it = m_frames.find(frameId);
    if (it == m_frames.end()) {
        auto made = std::make_unique<CheckFrame>();
        made->attach(m_controls, frameId);
        it = m_frames.emplace(frameId, std::move(made)).first;
    }
    return *it->second;
}

bool EventDialogWindow::checkedOf(int id) const {
    wxWindow* w = FindWindow(id);
    if (auto* c = dynamic_cast<wxCheckBox*>(w)) return c->GetValue();
    if (auto* r = dynamic_cast<wxRadioButton*>(w)) return r->GetValue();
    return false;
}

void EventDialogWindow::checkControl(int id, bool checked) {
    wxWindow* w = FindWindow(id);
    if (auto* c = dynamic_cast<wxCheckBox*>(w)) c->SetValue(checked);
    else if (auto* r = dynamic_cast<wxRadioButton*>(w); r && checked) r->SetValue(true);
}

std::string EventDialogWindow::textOf(int id) const {
    wxWindow* w = FindWindow(id);
    if (auto* e = dynamic_cast<wxTextCtrl*>(w)) return e->GetValue().utf8_string();
    return w ? w->GetLabel().utf8_string() : std::string();
}

void EventDialogWindow::putText(int id, const std::string& text) {
    wxWindow* w = FindWindow(id);
    if (auto* bit = dynamic_cast<BitEditWindow*>(w)) bit->setBit(text);
    else if (auto* e = dynamic_cast<wxTextCtrl*>(w)) e->ChangeValue(wx(text));
    else if (w) w->SetLabel(wx(text));
}

void EventDialogWindow::showById(int id, bool shown) {
    if (wxWindow* w = FindWindow(id)) w->Show(shown);
}

void EventDialogWindow::closeWith(bool ok) {
    if (IsModal()) EndModal(ok ? wxID_OK : wxID_CANCEL);
}

// ---------------------------------------------------------------------------
// The Pella emulator's dialog

PellaIceEventWindow::PellaIceEventWindow(wxWindow* parent) : EventDialogWindow(parent, 312, 216) {
    using namespace PellaIceEventIds;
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
    using namespace PellaIceEventIds;
    addBox(wxID_ANY, 4, 2, 304, 18, true);
    addCheck(kEnable, "Enable event system", 10, 6, 100);
    addBox(kArea, 4, 22, 304, 168, true);
    addLabel(wxID_ANY, "When:", 10, 30, 30);
    addLabel(wxID_ANY, "Data:", 100, 30, 30);
    addLabel(wxID_ANY, "Mask:", 146, 30, 30);
    addLabel(wxID_ANY, "Then:", 206, 30, 30);

    // The program counter (the address bus): four digits.
    addCheck(kPcCheck, "Program Counter:", 22, 42, 74);
    addBox(kPcFrame, 98, 39, 92, 16, false);
    addEdit(kPcData, 100, 41, 40, 12, 4);
    addEdit(kPcMask, 146, 41, 40, 12, 4);

    // Five port rows; the CPU's port names replace the check boxes' texts.
    const char* ports[] = {"PortA", "PortB", "PortC", "PortD", "PortE"};
    for (int n = 0; n < 5; ++n) {
        const int y = 60 + n * 18;
        addBox(kPortOuterFrames[n], 8, y - 4, 184, 18, false);
        addLabel(kPortAnds[n], "AND", 10, y + 1, 12)->Hide();
        addCheck(kPortChecks[n], ports[n], 22, y, 74);
        addBox(kPortInnerFrames[n], 98, y - 3, 92, 16, false);
        addEdit(kPortData[n], 100, y - 1, 40, 12, 2);
        addEdit(kPortMasks[n], 146, y - 1, 40, 12, 2);
    }

    // The trigger input and its value.
    addBox(kTriggerFrame, 8, 150, 184, 32, false);
    addLabel(kTriggerAnd, "AND", 10, 158, 12)->Hide();
    addCheck(kTriggerCheck, "Trigger In", 22, 157, 60);
    addBox(kTriggerValueFrame, 98, 152, 92, 26, true);
    addRadio(kTrigger0, "0", 106, 161, 24, wxRB_GROUP);
    addRadio(kTrigger1, "1", 140, 161, 24);

    // The action: Break, or the event's position in the trace buffer with
    // its size (0 to 64K) on the slider.
    addRadio(kBreak, "Break", 206, 42, 70, wxRB_GROUP);
    addRadio(kBufferPosition, "Event Position in Buffer", 206, 56, 98);
    addBox(kLimitFrame, 202, 70, 104, 48, false);
    addLabel(kSizeLabel, "Size", 208, 74, 20);
    m_slider = new wxSlider(this, kSlider, 0, 0, 64, at(206, 84), size(96, 16), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    addLabel(wxID_ANY, "0K", 208, 104, 14);
    addLabel(wxID_ANY, "64K", 286, 104, 16);

    new wxButton(this, kResetEvent, "Reset Event", at(232, 168), size(64, 14));
    auto* ok = new wxButton(this, wxID_OK, "OK", at(198, 196), size(50, 14));
    new wxButton(this, wxID_CANCEL, "Cancel", at(254, 196), size(50, 14));
    ok->SetDefault();
}

bool PellaIceEventWindow::isChecked(int id) const { return checkedOf(id); }

void PellaIceEventWindow::setChecked(int id, bool checked) { checkControl(id, checked); }

std::string PellaIceEventWindow::getText(int id) const { return textOf(id); }

void PellaIceEventWindow::setText(int id, const std::string& text) { putText(id, text); }

void PellaIceEventWindow::showControl(int id, bool shown) { showById(id, shown); }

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
    wxWindow* label = FindWindow(PellaIceEventIds::kSizeLabel);
    if (!label) return;
    const wxRect track = m_slider->GetRect();
    const int span = std::max(1, m_slider->GetMax() - m_slider->GetMin());
    const int thumb = ConvertDialogToPixels(wxSize(8, 0)).x;
    const int x = track.x + (track.width - thumb) * (m_slider->GetValue() - m_slider->GetMin()) / span;
    label->Move(x, label->GetPosition().y);
}

void PellaIceEventWindow::endDialog(int result) { closeWith(result == PellaIceEventIds::kOk); }

// ---------------------------------------------------------------------------
// The Tirra emulator's dialog

namespace tirra = TirraIceEventIds;

const std::vector<int>& TirraIceEventWindow::frameIds() {
    static const std::vector<int> ids{tirra::kEditor,     tirra::kPcFrame,    tirra::kAddressFrame,   tirra::kDataFrame,
                                      tirra::kFlagsFrame, tirra::kTraceFrame, tirra::kTriggerOutFrame};
    return ids;
}

TirraIceEventWindow::TirraIceEventWindow(wxWindow* parent) : EventDialogWindow(parent, 334, 282) {
    build();
    for (int id : frameIds()) frame(id);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_presenter.onCommand(e.GetId()); });
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) { m_presenter.onCommand(e.GetId()); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        const int id = e.GetId() == wxID_OK ? tirra::kOk : e.GetId() == wxID_CANCEL ? tirra::kCancel : e.GetId();
        m_presenter.onCommand(id);
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_presenter.OnCancel(); });
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { m_presenter.onSelectionChange(); });
    for (int id : {tirra::kPcValue, tirra::kAddressValue, tirra::kDataValue})
        if (wxWindow* edit = FindWindow(id))
            edit->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent& e) {
                e.Skip();
                m_presenter.onKillFocus(id);
            });
}

// The template, 334 by 282 dialog units: the two switches at the top, the
// event list on the left, the editor's conditions ("When:") and actions
// ("Then:") in its frame, the buttons below it, and under those the raw
// view of the event's bytes, which the window shows only when expanded.
// Controls are made in the order the keyboard visits them.
void TirraIceEventWindow::build() {
    using namespace TirraIceEventIds;
    addCheck(kEnable, "Enable event system", 9, 9, 86);
    addCheck(kBreakOnFull, "Break when trace buffer is full", 102, 9, 109);
    m_list = new wxListBox(this, kEventList, at(2, 26), size(71, 179), 0, nullptr, wxLB_SINGLE | wxLB_SORT);
    addBox(kEditor, 75, 22, 257, 183, true);
    addLabel(wxID_ANY, "When:", 80, 28, 22);

    // The three conditions with a value and its mask, as many digits as
    // their fields are wide.
    addBox(kPcFrame, 146, 35, 78, 29, false);
    addCheck(kPcCheck, "Program Counter:", 106, 39, 69);
    addEdit(kPcValue, 178, 38, 40, 12, 4);
    addLabel(wxID_ANY, "Mask:", 153, 52, 22);
    addEdit(kPcMask, 178, 50, 40, 12, 4);
    addBox(kAddressFrame, 148, 62, 76, 29, false);
    addCheck(kAddressCheck, "Register Address:", 106, 66, 71);
    addEdit(kAddressValue, 178, 64, 40, 12, 3);
    addLabel(wxID_ANY, "Mask:", 153, 79, 22);
    addEdit(kAddressMask, 178, 77, 40, 12, 3);
    addBox(kDataFrame, 148, 89, 77, 29, false);
    addCheck(kDataCheck, "Register Data:", 106, 92, 61);
    addEdit(kDataValue, 178, 91, 40, 12, 2);
    addLabel(wxID_ANY, "Mask:", 153, 105, 22);
    addEdit(kDataMask, 178, 103, 40, 12, 2);
    addCheck(kReadCheck, "Register Read", 106, 117, 61);
    addCheck(kWriteCheck, "Register Write", 106, 130, 61);

    // The flags: a column per bit, its value above its mask.
    addBox(kFlagsFrame, 139, 139, 80, 49, false);
    addCheck(kFlagsCheck, "Flags:", 106, 144, 32);
    static const int columns[6] = {151, 162, 173, 183, 194, 205};
    static const char* const heads[6] = {"C", "Z", "S", "V", "D", "H"};
    for (int n = 0; n < 6; ++n) addLabel(wxID_ANY, heads[n], columns[n] + 2, 145, 6);
    addLabel(wxID_ANY, "Value:", 114, 158, 24);
    for (int n = 0; n < 6; ++n) new BitEditWindow(this, kFlagValues[n], at(columns[n], 155), size(9, 14));
    addLabel(wxID_ANY, "Mask:", 114, 174, 24);
    for (int n = 0; n < 6; ++n) new BitEditWindow(this, kFlagMasks[n], at(columns[n], 171), size(9, 14));
    addCheck(kTriggerInCheck, "Trigger In", 106, 190, 46);
    wxCheckBox* traceFull = addCheck(kTraceFullCheck, "Trace Full", 168, 191, 47);
    traceFull->Disable();
    traceFull->Hide();
    // "AND" between the checked conditions.
    const int conditionRows[6] = {66, 92, 117, 130, 144, 190};
    for (int n = 0; n < 6; ++n) addLabel(kConditionAnds[n], "AND", 87, conditionRows[n] + 1, 16)->Hide();

    // The actions.
    addLabel(wxID_ANY, "Then:", 243, 28, 20);
    addCheck(kTraceCheck, "Trace", 263, 38, 33);
    addBox(kTraceFrame, 260, 44, 69, 39, false);
    addRadio(kTraceOn, "On", 274, 51, 30, wxRB_GROUP);
    addRadio(kTraceOff, "Off", 274, 61, 30);
    addRadio(kTraceWhileTrue, "While True", 274, 71, 50);
    addCheck(kBreakCheck, "Break", 263, 85, 35);
    addCheck(kTriggerOutCheck, "Trigger Out", 263, 98, 51);
    addBox(kTriggerOutFrame, 260, 105, 69, 26, false);
    addRadio(kTriggerToggle, "Toggle", 274, 110, 40, wxRB_GROUP);
    addRadio(kTriggerPulse, "Pulse", 274, 120, 40);
    addCheck(kArmCheck, "Arm Next Event", 263, 134, 65);
    const int actionRows[3] = {85, 98, 134};
    for (int n = 0; n < 3; ++n) addLabel(kActionAnds[n], "AND", 243, actionRows[n] + 1, 16)->Hide();

    addButton(kResetEvent, "Reset Event", 279, 185, 50, 14);
    addButton(kResetAll, "Reset All Events", 156, 209, 65, 14);
    wxButton* ok = addButton(wxID_OK, "OK", 229, 209, 50, 14);
    addButton(wxID_CANCEL, "Cancel", 282, 209, 50, 14);
    ok->SetDefault();
    wxButton* expand = addButton(kExpand, ">>", 3, 211, 17, 12, wxBU_EXACTFIT);
    expand->Disable();
    expand->Hide();
    // ">>" ends where the row of OK ends, as in the template: the collapsed
    // window ends that far below it, however tall the toolkit draws OK.
    expand->Move(expand->GetPosition().x, ok->GetRect().GetBottom() + 1 - expand->GetSize().y);

    // The raw view.
    addBox(wxID_ANY, 2, 225, 330, 56, true);
    addLabel(wxID_ANY, "Data:", 8, 235, 22);
    addEdit(kRawData, 33, 232, 239, 14, 0);
    addLabel(wxID_ANY, "Mask:", 8, 250, 22);
    addEdit(kRawMask, 33, 247, 240, 14, 0);
    addLabel(wxID_ANY, "Action:", 8, 265, 24);
    addEdit(kRawAction, 33, 262, 110, 14, 0);
    addCheck(kRawBinary, "Binary", 250, 266, 35)->Disable();
    addButton(kRawUpdate, "Update", 287, 263, 41, 14);
}

bool TirraIceEventWindow::isChecked(int id) const { return checkedOf(id); }

void TirraIceEventWindow::setChecked(int id, bool checked) { checkControl(id, checked); }

std::string TirraIceEventWindow::getText(int id) const { return textOf(id); }

void TirraIceEventWindow::setText(int id, const std::string& text) { putText(id, text); }

void TirraIceEventWindow::showControl(int id, bool shown) { showById(id, shown); }

void TirraIceEventWindow::enableControl(int id, bool enabled) {
    if (wxWindow* w = FindWindow(id)) w->Enable(enabled);
}

void TirraIceEventWindow::enableFrame(int frameId, bool enabled) { frame(frameId).enable(enabled); }

void TirraIceEventWindow::addListItem(const std::string& text, int data) {
    m_list->Append(wx(text), reinterpret_cast<void*>(static_cast<std::intptr_t>(data)));
}

void TirraIceEventWindow::selectListItem(int position) {
    if (position >= 0 && position < static_cast<int>(m_list->GetCount())) m_list->SetSelection(position);
}

int TirraIceEventWindow::selectedListData() const {
    const int at = m_list->GetSelection();
    if (at == wxNOT_FOUND) return -1;
    return static_cast<int>(reinterpret_cast<std::intptr_t>(m_list->GetClientData(static_cast<unsigned>(at))));
}

// In the client area's coordinates: a window that is not shown yet has no
// place on the screen. Its title and borders are counted above the client
// area, so the heights come out as the window's own.
UiRect TirraIceEventWindow::windowRect() const {
    const wxSize outer = GetSize();
    const int above = outer.y - GetClientSize().y;
    return UiRect{0, -above, outer.x, outer.y - above};
}

UiRect TirraIceEventWindow::controlRect(int id) const {
    wxWindow* w = FindWindow(id);
    if (!w) return UiRect{};
    const wxRect r = w->GetRect();
    return UiRect{r.x, r.y, r.x + r.width, r.y + r.height};
}

// The window's height through its client area's: the toolkit keeps a
// dialog that the user cannot resize at the size its client area asks for.
// The controls below the new client area are hidden while they lie outside
// it (the raw view when collapsed), so that the keyboard does not reach
// them, and shown again once they are inside.
void TirraIceEventWindow::setWindowHeight(int height) {
    const int clientBottom = height - (GetSize().y - GetClientSize().y);
    for (wxWindow* child : GetChildren()) {
        const bool outside = child->GetRect().GetBottom() >= clientBottom;
        if (outside && child->IsShown()) {
            child->Hide();
            m_belowEdge.insert(child);
        } else if (!outside && m_belowEdge.erase(child) > 0) {
            child->Show();
        }
    }
    SetClientSize(GetClientSize().x, clientBottom);
}

void TirraIceEventWindow::endDialog(int result) { closeWith(result == tirra::kOk); }

// ---------------------------------------------------------------------------

void installEventDialogs() {
    // OK with a change answers IDOK: the frame then sends the events to a
    // stopped target.
    DialogMakers::registerMaker(DIALOG_PELLA_EVENTS, [](MainFrame&) {
        PellaIceEventWindow window(topWindow());
        window.presenter().OnInitDialog();
        const int shown = window.ShowModal();
        return shown == wxID_OK && window.presenter().changed() ? IDOK : IDCANCEL;
    });
    DialogMakers::registerMaker(DIALOG_TIRRA_EVENTS, [](MainFrame&) {
        TirraIceEventWindow window(topWindow());
        window.presenter().OnInitDialog();
        window.CentreOnParent();
        const int shown = window.ShowModal();
        return shown == wxID_OK && window.presenter().changeResult() != 0 ? IDOK : IDCANCEL;
    });
}
