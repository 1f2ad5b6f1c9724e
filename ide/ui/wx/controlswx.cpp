// The hover button, the coloured static and the checkable group box.
#include "controlswx.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <functional>

#include "shellpictures.h"

namespace {

// Draws and drives three small controls whose rules sit in presenters. ButtonExWindow reports
// mouse moves to its ButtonEx and asks it for a paint plan, which onPaint carries out; a finished
// click leaves as wxEVT_BUTTON. StaticCtrlWindow paints its label over the presenter's colour or
// the system's window colour. CheckableGroupBoxWindow forwards clicks and focus to its presenter,
// which is given this view and a WxDialogControls over the parent. A UiWindow here is a plain
// wxWindow pointer, so a handle is good only while its window lives.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string std8(const wxString& text) { return std::string(text.utf8_str()); }
wxRect wxRectOf(const UiRect& r) { return wxRect(r.left, r.top, r.width(), r.height()); }

// Left and top have no bits of their own in the DT_ flags, so they are the fallbacks. Right wins
// over centre and bottom over vertical centre when both are set: DT_CENTER | DT_BOTTOM gives
// centred horizontally at the bottom.
int alignmentOf(unsigned format) {
    int align = 0;
    if (format & DT_RIGHT) align |= wxALIGN_RIGHT;
    else if (format & DT_CENTER) align |= wxALIGN_CENTER_HORIZONTAL;
    else align |= wxALIGN_LEFT;
    if (format & DT_BOTTOM) align |= wxALIGN_BOTTOM;
    else if (format & DT_VCENTER) align |= wxALIGN_CENTER_VERTICAL;
    else align |= wxALIGN_TOP;
    return align;
}

void thinEdge(wxDC& dc, const wxRect& r, const wxColour& topLeft, const wxColour& bottomRight) {
    dc.SetPen(wxPen(topLeft));
    dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
    dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
    dc.SetPen(wxPen(bottomRight));
    dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
    // DrawLine leaves out its end point, so the line runs one pixel past the left edge to cover
    // the corner. In a rectangle 10 wide at 0 it goes from 9 to -1 and paints 9 down to 0.
    dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft() - 1, r.GetBottom());
}

// A group box whose caption is a window: no mnemonic goes to its caption,
// which is a button rather than a label (the toolkit would hand the
// button to the label's mnemonic call).
class CaptionButtonBox : public wxStaticBox {
public:
    CaptionButtonBox(wxWindow* parent, int id, wxWindow* caption, const wxPoint& position, const wxSize& size)
        : wxStaticBox(parent, id, caption, position, size) {}

protected:
#ifdef __WXGTK__
    bool GTKWidgetNeedsMnemonic() const override { return false; }
#endif
};

}  // namespace

wxColour wxColourOf(uint32_t colour) { return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

// Packs red into the lowest byte, the reverse of wxColourOf; alpha is dropped. Red 0x10, green
// 0x20 and blue 0x30 give 0x00302010.
uint32_t colourValueOf(const wxColour& colour) {
    return static_cast<uint32_t>(colour.Red()) | (static_cast<uint32_t>(colour.Green()) << 8) |
           (static_cast<uint32_t>(colour.Blue()) << 16);
}

// ---------------------------------------------------------------------------
// WxDialogControls

UiWindow WxDialogControls::findControl(int id) {
    if (!m_dialog) return nullptr;
    // The search is depth first through nested windows too, and the first match wins when several
    // controls share an id.
    for (UiWindow w : descendants())
        if (windowOf(w)->GetId() == id) return w;
    return nullptr;
}

std::vector<UiWindow> WxDialogControls::children() {
    std::vector<UiWindow> out;
    if (!m_dialog) return out;
    for (wxWindow* child : m_dialog->GetChildren()) {
        if (child->IsTopLevel()) continue;
        out.push_back(child);
        // A static box is followed directly by the controls inside it. Only one level is opened: a
        // box within a box is listed, but its own contents are not. Top-level windows are left
        // out, since a dialog can be the parent of other dialogs.
        if (dynamic_cast<wxStaticBox*>(child))
            for (wxWindow* inner : child->GetChildren())
                if (!inner->IsTopLevel()) out.push_back(inner);
    }
    return out;
}

std::vector<UiWindow> WxDialogControls::descendants() {
    std::vector<UiWindow> out;
    if (!m_dialog) return out;
    // A std::function rather than a plain lambda, because the walk has to call itself by name.
    // Each parent comes before its children in the result.
    std::function<void(wxWindow*)> walk = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
            if (child->IsTopLevel()) continue;
            out.push_back(child);
            walk(child);
        }
    };
    walk(m_dialog);
    return out;
}

UiRect WxDialogControls::rectOf(UiWindow window) {
    wxWindow* w = windowOf(window);
    if (!w || !m_dialog) return UiRect{};
    // Positions added up the parents (a window not yet shown has no place
    // on the screen).
    wxPoint at = w->GetPosition();
    // A child's position counts from its parent's client area, so that origin is added along with
    // the parent's position. A control at (10, 20) in a box at (100, 50) whose client area starts
    // at (2, 15) comes out at (112, 85).
    for (wxWindow* p = w->GetParent(); p && p != m_dialog && !p->IsTopLevel(); p = p->GetParent())
        at += p->GetPosition() + p->GetClientAreaOrigin();
    const wxSize size = w->GetSize();
    return UiRect{at.x, at.y, at.x + size.x, at.y + size.y};
}

int WxDialogControls::idOf(UiWindow window) { return windowOf(window) ? windowOf(window)->GetId() : 0; }

void WxDialogControls::enable(UiWindow window, bool enabled) {
    if (wxWindow* w = windowOf(window)) w->Enable(enabled);
}

bool WxDialogControls::isEnabled(UiWindow window) {
    wxWindow* w = windowOf(window);
    // Asks for the window's own flag, not the effective state: a control in a disabled dialog
    // still counts as enabled unless it was disabled itself. Null gives false.
    return w && w->IsThisEnabled();
}

void WxDialogControls::show(UiWindow window, bool visible) {
    if (wxWindow* w = windowOf(window)) w->Show(visible);
}

void WxDialogControls::place(UiWindow window, const UiRect& rect) {
    wxWindow* w = windowOf(window);
    if (!w || !m_dialog) return;
    wxPoint at(rect.left, rect.top);
    // SetSize takes coordinates of the window's real parent, which may be a static box instead of
    // the dialog, so the point is converted by way of the screen.
    if (w->GetParent() != m_dialog) at = w->GetParent()->ScreenToClient(m_dialog->ClientToScreen(at));
    w->SetSize(at.x, at.y, rect.width(), rect.height());
}

// ---------------------------------------------------------------------------
// ButtonExWindow

ButtonExWindow::ButtonExWindow(wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                               const wxSize& size, long style)
    : wxControl(parent, id, position, size, (style & wxTRANSPARENT_WINDOW) | wxBORDER_NONE | wxWANTS_CHARS) {
    SetLabel(label);
    // With this style nothing erases the background beforehand, so onPaint must fill the whole
    // client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The wxBU_ bits are not handed to the base class; they are translated to the BS_ bits the
    // presenter works with.
    unsigned buttonStyle = 0;
    if (style & wxBU_LEFT) buttonStyle |= BS_LEFT;
    if (style & wxBU_RIGHT) buttonStyle |= BS_RIGHT;
    if (style & wxBU_TOP) buttonStyle |= BS_TOP;
    if (style & wxBU_BOTTOM) buttonStyle |= BS_BOTTOM;
    m_button.setView(this);
    m_button.preSubclassWindow(buttonStyle,
                               (style & wxTRANSPARENT_WINDOW) ? static_cast<unsigned>(WS_EX_TRANSPARENT) : 0u);
    Bind(wxEVT_PAINT, &ButtonExWindow::onPaint, this);
    Bind(wxEVT_ENTER_WINDOW, &ButtonExWindow::onMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &ButtonExWindow::onMouse, this);
    Bind(wxEVT_MOTION, &ButtonExWindow::onMouse, this);
    Bind(wxEVT_LEFT_DOWN, &ButtonExWindow::onMouse, this);
    Bind(wxEVT_LEFT_UP, &ButtonExWindow::onMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &ButtonExWindow::onMouse, this);
    // wx requires a window that captures the mouse to handle losing it. Dropping both flags also
    // keeps a later button release from counting as a click.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        m_held = m_heldInside = false;
        Refresh();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        Refresh();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        Refresh();
    });
    // wxWANTS_CHARS in the constructor lets Return arrive here instead of going to the dialog's
    // default button. Other keys are skipped so that normal handling goes on.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_SPACE || e.GetKeyCode() == WXK_RETURN) click();
        else e.Skip();
    });
    if (size == wxDefaultSize) SetInitialSize(DoGetBestSize());
}

bool ButtonExWindow::loadIcon(int resourceId, int& width, int& height) {
    const wxBitmap picture = shellPicture(resourceId);
    // On failure width and height are left untouched.
    if (!picture.IsOk()) return false;
    width = picture.GetWidth();
    height = picture.GetHeight();
    // The icon counts in DoGetBestSize, so the cached best size is dropped and measured again when
    // next asked for.
    InvalidateBestSize();
    return true;
}

void ButtonExWindow::setToolTip(const std::string& text, bool active) {
    if (active) SetToolTip(wx(text));
    else UnsetToolTip();
}

// Icon and caption stand side by side, so widths add up while the height is the larger one. A
// 16x16 icon with a 40x15 text gives 24 + 52 = 76 wide and max(24, 25) = 25 high.
wxSize ButtonExWindow::DoGetBestSize() const {
    wxSize size(8, 8);
    if (m_button.hasIcon()) size = wxSize(m_button.iconWidth() + 8, m_button.iconHeight() + 8);
    if (!GetLabel().empty()) {
        const wxSize text = GetTextExtent(GetLabel());
        size.x += text.x + 12;
        size.y = std::max(size.y, text.y + 10);
    }
    return size;
}

void ButtonExWindow::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    const UiRect item{0, 0, size.x, size.y};
    // The button looks pressed only while the pointer is over it; dragging off with the mouse held
    // shows it released.
    const bool pressed = m_held && m_heldInside;
    const ButtonExPaint plan = m_button.drawItem(item, std8(GetLabel()), pressed, HasFocus(), !IsEnabled());
    const wxRect rect = wxRectOf(item);
    wxRendererNative& renderer = wxRendererNative::Get();
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    int flags = IsEnabled() ? 0 : static_cast<int>(wxCONTROL_DISABLED);
    if (m_button.isHovered()) flags |= wxCONTROL_CURRENT;
    if (HasFocus()) flags |= wxCONTROL_FOCUSED;
    switch (plan.frame) {
        case ButtonExPaint::Frame::Push: renderer.DrawPushButton(this, dc, rect, flags); break;
        case ButtonExPaint::Frame::PushPressed:
            renderer.DrawPushButton(this, dc, rect, flags | wxCONTROL_PRESSED);
            break;
        case ButtonExPaint::Frame::FlatSunken: thinEdge(dc, rect, shadow, highlight); break;
        case ButtonExPaint::Frame::FlatRaised: thinEdge(dc, rect, highlight, shadow); break;
        case ButtonExPaint::Frame::None: break;
    }
    if (plan.drawIcon) {
        wxBitmap picture = shellPicture(m_button.iconId());
        if (picture.IsOk()) {
            // The conversion yields a new bitmap held in the local variable, so the picture from
            // shellPicture keeps its colours.
            if (plan.iconGreyed) picture = picture.ConvertToDisabled();
            dc.DrawBitmap(picture, plan.iconRect.left + (pressed ? 1 : 0), plan.iconRect.top + (pressed ? 1 : 0), true);
        }
    }
    if (plan.drawText) {
        wxColour colour;
        switch (plan.textColour) {
            case ButtonExPaint::TextColour::ButtonShadow: colour = shadow; break;
            case ButtonExPaint::TextColour::ButtonText:
                colour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
                break;
            case ButtonExPaint::TextColour::WindowText:
                colour = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
                break;
        }
        dc.SetTextForeground(colour);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetFont(GetFont());
        wxRect text = wxRectOf(plan.textRect);
        text.Deflate(2, 0);
        dc.DrawLabel(GetLabel(), text, alignmentOf(plan.textFormat));
    }
}

void ButtonExWindow::onMouse(wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    // While the mouse is captured, events also come from outside the window, so the position has
    // to be tested.
    const bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
    if (type == wxEVT_LEAVE_WINDOW) {
        // Leaving during a held press is not reported yet; the release below reports it if the
        // pointer is still outside.
        if (!m_held) m_button.onMouseLeave();
    } else if (type == wxEVT_ENTER_WINDOW || type == wxEVT_MOTION) {
        m_button.onMouseMove(inside, event.LeftIsDown());
        if (m_held && inside != m_heldInside) {
            m_heldInside = inside;
            Refresh();
        }
    } else if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        if (!IsEnabled()) return;
        SetFocus();
        // A double click is treated as a press, because wx sends it in place of the second down
        // event; without it the second of two quick clicks would be lost.
        m_held = m_heldInside = true;
        if (!HasCapture()) CaptureMouse();
        Refresh();
    } else if (type == wxEVT_LEFT_UP) {
        if (HasCapture()) ReleaseMouse();
        // Worked out before the flags are cleared. Only a press that began here and is released
        // inside runs the button.
        const bool run = m_held && inside;
        m_held = m_heldInside = false;
        if (!inside) m_button.onMouseLeave();
        Refresh();
        // Comes last, with the capture released and the flags reset, because a handler may open a
        // modal dialog or destroy this button.
        if (run) click();
    }
}

// The common end of mouse and keyboard clicks. As a command event it travels up to the parents if
// this window does not handle it.
void ButtonExWindow::click() {
    if (!IsEnabled()) return;
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

// ---------------------------------------------------------------------------
// StaticCtrlWindow

StaticCtrlWindow::StaticCtrlWindow(wxWindow* parent, int id, const wxString& label, const wxPoint& position,
                                   const wxSize& size, long style)
    : wxControl(parent, id, position, size, (style & wxALIGN_MASK) | wxBORDER_NONE) {
    SetLabel(label);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &StaticCtrlWindow::onPaint, this);
    if (size == wxDefaultSize) SetInitialSize(DoGetBestSize());
}

void StaticCtrlWindow::setBackgroundColor(uint32_t colour) {
    m_static.setBackgroundColor(colour);
    Refresh();
}

wxSize StaticCtrlWindow::DoGetBestSize() const {
    const wxSize text = GetTextExtent(GetLabel());
    // The 4 extra pixels in width are the 2 that onPaint takes off on each side.
    return wxSize(text.x + 4, text.y + 2);
}

void StaticCtrlWindow::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxColour back = m_static.hasOwnColour() ? wxColourOf(m_static.backgroundColour())
                                                  : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    dc.SetBackground(wxBrush(back));
    dc.Clear();
    // The text keeps the dialog's text colour.
    dc.SetTextForeground(GetParent()->GetForegroundColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(GetFont());
    wxRect rect(GetClientSize());
    rect.Deflate(2, 0);
    int align = static_cast<int>(GetWindowStyle() & (wxALIGN_RIGHT | wxALIGN_CENTER_HORIZONTAL));
    // wxALIGN_LEFT has no bit to test, so a style with neither of the other two means left.
    // Vertical alignment in the style is ignored; the text is centred.
    if (!(align & (wxALIGN_RIGHT | wxALIGN_CENTER_HORIZONTAL))) align = wxALIGN_LEFT;
    dc.DrawLabel(GetLabel(), rect, align | wxALIGN_CENTER_VERTICAL);
}

// ---------------------------------------------------------------------------
// CheckableGroupBoxWindow

CheckableGroupBoxWindow::CheckableGroupBoxWindow(wxWindow* parent, int id, const wxString& caption,
                                                 const wxPoint& position, const wxSize& size, bool radio)
    : m_parentControls(parent), m_caption(caption) {
    // The label window is made before the box that shows it.
    if (radio) {
        // wxRB_SINGLE keeps the button out of any group with neighbouring radio buttons, whose
        // selection would otherwise clear it.
        m_radio = new wxRadioButton(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxRB_SINGLE);
        m_radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_presenter.onButtonClicked(); });
        m_button = m_radio;
    } else {
        m_check = new wxCheckBox(parent, wxID_ANY, caption);
        // The event is not skipped, so the parent does not see the check box's own event; it hears
        // of changes through notifyParent. The handler holds a pointer to this object, which must
        // therefore live as long as the button can send events.
        m_check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_presenter.onButtonClicked(); });
        m_button = m_check;
    }
    m_box = new CaptionButtonBox(parent, id, m_button, position, size);
    m_box->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_presenter.onSetFocus(); });
    // Attached last, since the view methods the presenter may call need both m_button and m_box.
    m_presenter.attach(this, &m_parentControls);
}

// Only detaches the presenter. The box and its button belong to the wx window tree and are
// destroyed with their parent.
CheckableGroupBoxWindow::~CheckableGroupBoxWindow() { m_presenter.attach(nullptr, nullptr); }

void CheckableGroupBoxWindow::enable(bool enabled) {
    // The box changes first, so the presenter finds it in its new state.
    m_box->Enable(enabled);
    m_presenter.onEnable(enabled);
}

UiRect CheckableGroupBoxWindow::boxRect() { return m_parentControls.rectOf(m_box); }

std::string CheckableGroupBoxWindow::caption() { return std8(m_caption); }

void CheckableGroupBoxWindow::captionExtent(int& width, int& height) {
    const wxSize size = m_box->GetTextExtent(m_caption);
    width = size.x;
    height = size.y;
}

UiWindow CheckableGroupBoxWindow::createButton(int, const std::string&, const UiRect&) {
    // The box shows its button in its caption since it was made.
    m_button->Show();
    // The arguments are unused, and repeated calls return the same window.
    return m_button;
}

void CheckableGroupBoxWindow::showButton(bool visible) { m_button->Show(visible); }
void CheckableGroupBoxWindow::repaintButton() { m_button->Refresh(); }

int CheckableGroupBoxWindow::buttonCheck() {
    // Exactly one of m_check and m_radio is set, as chosen in the constructor, so a null m_check
    // means the radio button exists.
    if (m_check) return m_check->GetValue() ? 1 : 0;
    return m_radio->GetValue() ? 1 : 0;
}

void CheckableGroupBoxWindow::setButtonCheck(int state) {
    // Any state but 1 clears the button, so 2 leaves it unchecked. SetValue sends no event, so
    // this does not lead back into onButtonClicked.
    if (m_check) m_check->SetValue(state == 1);
    else m_radio->SetValue(state == 1);
}

bool CheckableGroupBoxWindow::buttonEnabled() { return m_button->IsThisEnabled(); }
void CheckableGroupBoxWindow::enableButton(bool enabled) { m_button->Enable(enabled); }
void CheckableGroupBoxWindow::focusButton() { m_button->SetFocus(); }

void CheckableGroupBoxWindow::notifyParent(int boxId) {
    // The parent receives a button event with the box's id and the box as its source, not the
    // inner button, whose id is wxID_ANY's automatic one.
    wxCommandEvent click(wxEVT_BUTTON, boxId);
    click.SetEventObject(m_box);
    m_box->GetParent()->GetEventHandler()->ProcessEvent(click);
}
