// The list-box editor's windows and the list dialogs' window.
#include "listboxeditorwx.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include <algorithm>

#include "optionspageeditorwx.h"
#include "shellpictures.h"
#include "wxtoolkit.h"

namespace {

// Text crosses the editor's interface as UTF-8 in std::string and is a wxString only inside this
// layer. std8 is the way back, so text typed into the edit keeps its non-ASCII characters.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string std8(const wxString& text) { return std::string(text.utf8_str()); }

// A UiRect holds its edges while a wxRect holds a corner and a size. Left 10 and right 60 become x
// 10 and width 50, and uiRectOf adds them up again to right 60.
wxRect wxRectOf(const UiRect& r) { return wxRect(r.left, r.top, r.width(), r.height()); }
UiRect uiRectOf(const wxRect& r) { return UiRect{r.x, r.y, r.x + r.width, r.y + r.height}; }

// wxWidgets answers -1 for a metric the platform doesn't know. That and zero are replaced by the
// fallback, so callers can use the result as a size without checking it.
int metric(wxSystemMetric which, int fallback) {
    const int value = wxSystemSettings::GetMetric(which);
    return value > 0 ? value : fallback;
}

// Folds the numeric pad's keys into the main ones, so the editor sees one code for both. Keys
// without a meaning of their own become Other and are still handed on; the editor's answer then
// decides whether the control gets them.
ListKey listKeyOf(int code) {
    switch (code) {
        case WXK_INSERT:
        case WXK_NUMPAD_INSERT: return ListKey::Insert;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE: return ListKey::Delete;
        case WXK_F2: return ListKey::F2;
        case WXK_UP:
        case WXK_NUMPAD_UP: return ListKey::Up;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN: return ListKey::Down;
        case WXK_HOME:
        case WXK_NUMPAD_HOME: return ListKey::Home;
        case WXK_END:
        case WXK_NUMPAD_END: return ListKey::End;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP: return ListKey::PageUp;
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN: return ListKey::PageDown;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: return ListKey::Enter;
        case WXK_ESCAPE: return ListKey::Escape;
        case WXK_TAB: return ListKey::Tab;
        default: return ListKey::Other;
    }
}

// The innermost list dialog being shown, or null. It points at a window on runListDialog's stack,
// so it holds only while that call is in ShowModal.
ListDialogWindow* g_running = nullptr;
WxListDialogHost g_listHost;
WxAddFileGroupHost g_groupHost;

}  // namespace

// ---------------------------------------------------------------------------
// EditorListCtrl

EditorListCtrl::EditorListCtrl(wxWindow* parent, int id, const wxPoint& position, const wxSize& size)
    : wxListCtrl(parent, id, position, size,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxBORDER_SUNKEN | wxHSCROLL | wxVSCROLL) {
    // A report list shows nothing without a column, even when it has no header. The width is
    // provisional: a default size (-1) gives 200 here, and the view's syncColumnWidth corrects it
    // later.
    AppendColumn("", wxLIST_FORMAT_LEFT, size.x > 0 ? size.x : 200);
    // The control's own list window (its only child without a header) takes
    // the mouse and keys.
    m_area = GetChildren().empty() ? static_cast<wxWindow*>(this) : GetChildren().front();
    wxWindow* target = area();
    // With an owner the event is consumed, so the control's own selection and drag handling
    // doesn't run beside the editor's. Without one, before the view is made or after it has gone,
    // Skip gives the control its normal behaviour back.
    const auto mouse = [this](wxMouseEvent& e) {
        if (m_owner) m_owner->onListMouse(e);
        else e.Skip();
    };
    target->Bind(wxEVT_LEFT_DOWN, mouse);
    target->Bind(wxEVT_LEFT_UP, mouse);
    target->Bind(wxEVT_LEFT_DCLICK, mouse);
    target->Bind(wxEVT_MOTION, mouse);
    // wxWidgets requires a window that captures the mouse to handle losing it. The loss is turned
    // into a button release marked with id -1, which onListMouse tells from a real one and uses to
    // cancel a running drag instead of dropping.
    target->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (!m_owner) return;
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetId(-1);  // lost, not released
        m_owner->onListMouse(up);
    });
    target->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (m_owner) m_owner->onListKey(e);
        else e.Skip();
    });
    target->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
        if (m_owner) m_owner->onListChar(e);
        else e.Skip();
    });
    target->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (m_owner) m_owner->onListCharHook(e);
        else e.Skip();
    });
}

wxWindow* EditorListCtrl::area() const { return m_area; }

// Called by the virtual list whenever it paints a row. The range check matters because the
// control's item count follows the model only in listChanged, which setRedraw can delay: with 5
// rows in the control and 3 entries in the model, rows 3 and 4 come out blank.
wxString EditorListCtrl::OnGetItemText(long item, long) const {
    if (!m_model || item < 0 || item >= m_model->count()) return wxString();
    return wx(m_model->text(static_cast<int>(item)));
}

// ---------------------------------------------------------------------------
// HeaderStrip

HeaderStrip::HeaderStrip(wxWindow* parent, ListBoxEditor& editor)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(10, 10), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_editor(editor) {
    // Tells wxWidgets not to erase the background before painting. onPaint therefore has to cover
    // the whole client area itself, which it does with Clear.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(parent->GetFont());
    Bind(wxEVT_PAINT, &HeaderStrip::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &HeaderStrip::onMouse, this);
    Bind(wxEVT_LEFT_UP, &HeaderStrip::onMouse, this);
    Bind(wxEVT_MOTION, &HeaderStrip::onMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &HeaderStrip::onMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &HeaderStrip::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (m_owner) m_owner->onHeaderCaptureLost();
    });
    // The strip's layout depends on its size, so the owner is told of each change. No owner is set
    // yet during construction, and those early size events stop here.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        Refresh();
        if (m_owner) m_owner->onHeaderSize();
    });
}

// Forgets which tip was showing, since an index into the old list means nothing in the new one.
// The next mouse movement picks the tip again.
void HeaderStrip::setTips(const std::vector<HeaderToolTip>& tips, bool active) {
    m_tips = tips;
    m_tipsActive = active;
    m_tipShown = -1;
    UnsetToolTip();
}

// The editor gets each event first, through the owner. Only movement goes on to choose a tip, and
// only while the tips are active.
void HeaderStrip::onMouse(wxMouseEvent& event) {
    if (m_owner) m_owner->onHeaderMouse(event);
    // The tool tip of the button under the pointer.
    if (!m_tipsActive || event.GetEventType() != wxEVT_MOTION) return;
    int tip = -1;
    for (std::size_t i = 0; i < m_tips.size(); ++i)
        if (wxRectOf(m_tips[i].rect).Contains(event.GetPosition())) tip = static_cast<int>(i);
    // The tip is set only when the pointer crosses to another button or off them all. Setting it
    // on each movement would keep restarting it.
    if (tip == m_tipShown) return;
    m_tipShown = tip;
    if (tip < 0) UnsetToolTip();
    else SetToolTip(wx(m_tips[tip].text));
}

// Paints from the editor's state alone: caption, flags, button rectangles, and the pressed and hot
// button. The strip keeps no copy of these, so a change shows only after repaintHeader or another
// refresh.
void HeaderStrip::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(face));
    // The two lowest pixel rows keep the parent's colour, as a gap between strip and list. A strip
    // 20 high has its face on rows 0 to 17.
    dc.DrawRectangle(0, 0, size.x, std::max(0, size.y - 2));
    // The caption, vertically centred, two borders in.
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString caption = wx(m_editor.windowText());
    const int border = metric(wxSYS_BORDER_X, 1);
    const int textHeight = dc.GetCharHeight();
    // With a border of 1, a header height of 20 and text 13 high, the caption starts at x 4 and y
    // 3. Text taller than the header starts at 0 rather than above the strip.
    dc.DrawText(caption, 2 * border + 2, std::max(0, (m_editor.headerHeight - textHeight) / 2));
    if (!(m_editor.flags & flagButtons)) return;
    wxRendererNative& renderer = wxRendererNative::Get();
    for (int i = 0; i < HEADER_BUTTONS; ++i) {
        if (!m_editor.buttonShown[i]) continue;
        const wxRect rect = wxRectOf(m_editor.buttonRects[i]);
        // The pictures' ids must follow one another in the order of the buttons, because the
        // button's index is added to the first id. bitmapSize relies on the same order.
        const wxBitmap picture = shellPicture(IDB_LBE_NEW + i);
        // A held button looks pressed only while the pointer is over it, and no other button
        // lights up while one is held. Pressed and hot can therefore never both be true.
        const bool pressed = m_editor.pressedButton() == i && m_editor.pressedInside();
        const bool hot = m_editor.pressedButton() < 0 && m_editor.hotButton() == i;
        if (pressed) renderer.DrawPushButton(this, dc, rect, wxCONTROL_PRESSED);
        else if (hot) renderer.DrawPushButton(this, dc, rect, wxCONTROL_CURRENT);
        // The picture shifts by one pixel right and down when the button is lit or pressed.
        // Vertically it is centred first: 16 in a button of 24 starts 4 below the top.
        const int offset = pressed || hot ? 1 : 0;
        if (picture.IsOk()) {
            const int y = rect.y + std::max(0, (rect.height - picture.GetHeight()) / 2);
            dc.DrawBitmap(IsEnabled() ? picture : picture.ConvertToDisabled(), rect.x + offset, y + offset, true);
        }
    }
}

// ---------------------------------------------------------------------------
// WxListBoxEditorView

WxListBoxEditorView::WxListBoxEditorView(ListBoxEditor& editor, wxWindow* dialog, EditorListCtrl* list)
    : m_editor(editor), m_dialog(dialog), m_list(list), m_dragTimer(this) {
    // The list keeps a plain pointer to the editor's model and to this view. Both are cleared in
    // the destructor, so the editor must live at least as long as the view.
    list->setModel(&editor.list());
    list->setOwner(this);
    Bind(wxEVT_TIMER, &WxListBoxEditorView::onDragTimer, this);
    // The column is never narrower than the client area, so it has to be measured again whenever
    // the list changes size.
    list->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        syncColumnWidth();
    });
    list->area()->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        if (m_list) m_editor.onListKillFocus();
    });
}

// The list and the strip belong to the dialog's window tree and are only detached here, after
// giving up any mouse capture. Each is reached through a weak reference, since the dialog may have
// destroyed it first. The edit and the browse button were made by the view and go with it.
WxListBoxEditorView::~WxListBoxEditorView() {
    m_dragTimer.Stop();
    if (m_list) {
        if (m_list->HasCapture()) m_list->ReleaseMouse();
        if (m_list->area()->HasCapture()) m_list->area()->ReleaseMouse();
        m_list->setOwner(nullptr);
        m_list->setModel(nullptr);
    }
    if (m_header) {
        if (m_header->HasCapture()) m_header->ReleaseMouse();
        m_header->setOwner(nullptr);
    }
    if (m_edit) dispose(m_edit.get());
    if (m_browse) dispose(m_browse.get());
}

void WxListBoxEditorView::dispose(wxWindow* window) {
    // Never deleted inside one of its own events: it goes once they are done.
    window->Hide();
    // The window lives on until the application gets round to destroying it, so its handlers are
    // taken off now and can't reach the view in between. Unbinding one that was never bound does
    // nothing, which lets the edit and the button share this method.
    window->Unbind(wxEVT_CHAR_HOOK, &WxListBoxEditorView::onEditCharHook, this);
    window->Unbind(wxEVT_BUTTON, &WxListBoxEditorView::onBrowseButton, this);
    if (wxTheApp) wxTheApp->ScheduleForDestruction(window);
    else window->Destroy();
}

// Measures the first row, since all rows of a report list are equally high. An empty list has
// nothing to measure, so the height is estimated from the font: characters 15 high give 21.
// Without a list it is 18.
int WxListBoxEditorView::rowHeight() {
    if (m_list && m_list->GetItemCount() > 0) {
        wxRect r;
        if (m_list->GetItemRect(0, r) && r.height > 0) return r.height;
    }
    return m_list ? m_list->GetCharHeight() + 6 : 18;
}

// Brings the control in line with the editor's model: first the count, then each row's selected
// and focused state. The model is the master here; nothing is read back from the control into it.
void WxListBoxEditorView::listChanged() {
    if (!m_list) return;
    if (m_redrawOff > 0) {
        m_changedWhileOff = true;
        return;
    }
    const ListBoxModel& model = m_editor.list();
    if (m_list->GetItemCount() != model.count()) m_list->SetItemCount(model.count());
    for (int i = 0; i < model.count(); ++i) {
        long state = 0;
        if (model.isSelected(i)) state |= wxLIST_STATE_SELECTED;
        if (model.current() == i) state |= wxLIST_STATE_FOCUSED;
        // Only rows whose state differs are written, which spares the control needless updates and
        // events when little has changed.
        if (m_list->GetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED) != state)
            m_list->SetItemState(i, state, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    m_list->Refresh();
}

// Calls nest: after two calls with false, the second call with true is the one that updates.
// However many changes came in between, listChanged then runs once, or not at all if there were
// none. A surplus true is ignored.
void WxListBoxEditorView::setRedraw(bool on) {
    if (!on) {
        ++m_redrawOff;
        return;
    }
    if (m_redrawOff > 0 && --m_redrawOff == 0 && m_changedWhileOff) {
        m_changedWhileOff = false;
        listChanged();
    }
}

UiRect WxListBoxEditorView::clientRect() {
    if (!m_list) return UiRect{};
    const wxSize size = m_list->area()->GetClientSize();
    return UiRect{0, 0, size.x, size.y};
}

// Computed from the first row's top instead of asking for the row itself, so it also works for an
// index at or past the end. With the first row at -40 and rows 20 high, index 3 spans 20 to 40.
UiRect WxListBoxEditorView::itemRect(int index) {
    if (!m_list) return UiRect{};
    const int height = rowHeight();
    int firstTop = 0;
    wxRect first;
    if (m_list->GetItemCount() > 0 && m_list->GetItemRect(0, first)) firstTop = first.y;
    else firstTop = -m_list->GetTopItem() * height;
    // A row reaches as far as the widest entry, even beyond the visible part of the list.
    const int width = std::max(clientRect().width(), m_extent);
    return UiRect{0, firstTop + index * height, width, firstTop + (index + 1) * height};
}

int WxListBoxEditorView::itemFromPoint(int, int y, bool& outside) {
    const int count = m_editor.list().count();
    const int height = rowHeight();
    const int firstTop = itemRect(0).top;
    const int offset = y - firstTop;
    // Rounds down for points above the first row too, where plain division would round towards
    // zero and give row 0. With rows 20 high, offsets -1 and -20 give -1, and -21 gives -2.
    const int index = offset >= 0 ? offset / height : -1 - (-offset - 1) / height;
    outside = index < 0 || index >= count || y < 0 || y >= clientRect().height();
    // The index is clamped to an existing row even when the point is outside, so callers must look
    // at the flag as well. For an empty list the result is 0 and outside is true.
    return std::max(0, std::min(index, count - 1));
}

int WxListBoxEditorView::topIndex() { return m_list ? static_cast<int>(m_list->GetTopItem()) : 0; }

// ScrollList wants a distance in pixels, not a row. Going from top row 4 to 7 with rows 20 high
// scrolls by 60.
void WxListBoxEditorView::setTopIndex(int index) {
    if (!m_list) return;
    const int delta = index - topIndex();
    if (delta != 0) m_list->ScrollList(0, delta * rowHeight());
}

int WxListBoxEditorView::textWidth(const std::string& text) { return m_list ? m_list->GetTextExtent(wx(text)).x : 0; }

void WxListBoxEditorView::syncColumnWidth() {
    if (!m_list) return;
    // The one column is as wide as the widest entry, at least the client.
    const int width = std::max(m_extent, m_list->GetClientSize().x);
    if (m_list->GetColumnWidth(0) != width) m_list->SetColumnWidth(0, width);
}

void WxListBoxEditorView::setHorizontalExtent(int extent) {
    m_extent = extent;
    syncColumnWidth();
}

// Capture and drag timer go together: while the mouse is held, the editor is called every 10 ms
// even if the pointer rests, so a drag can go on without mouse movement. The result is false only
// when the list is gone.
bool WxListBoxEditorView::captureMouse(bool capture) {
    if (!m_list) return false;
    wxWindow* area = m_list->area();
    if (capture) {
        if (!area->HasCapture()) area->CaptureMouse();
        m_dragTimer.Start(10);
    } else {
        m_dragTimer.Stop();
        if (area->HasCapture()) area->ReleaseMouse();
    }
    return true;
}

// Works as a toggle on the position. 40 then 40 shows the line and hides it; 40 then 60 moves it.
// The window is made once and reused, and a hidden line drawn again at its old place is shown
// again.
void WxListBoxEditorView::drawInsertionLine(int y) {
    if (!m_list) return;
    // The line is a thin grey window over the list: drawn again at the same
    // place it goes.
    if (m_line && m_line->IsShown() && y == m_lineY) {
        m_line->Hide();
        return;
    }
    if (!m_line) {
        m_line = new wxWindow(m_list->area(), wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxBORDER_NONE);
        m_line->SetBackgroundColour(wxColour(128, 128, 128));
    }
    const wxSize client = m_list->area()->GetClientSize();
    m_line->SetSize(2, y, std::max(1, client.x - 1), 1);
    m_line->Show();
    m_line->Raise();
    m_lineY = y;
}

void WxListBoxEditorView::doubleClickSize(int& width, int& height) {
    width = metric(wxSYS_DCLICK_X, 4);
    height = metric(wxSYS_DCLICK_Y, 4);
}

UiRect WxListBoxEditorView::listBoxRect() { return m_list ? uiRectOf(m_list->GetRect()) : UiRect{}; }
int WxListBoxEditorView::borderWidth() { return metric(wxSYS_BORDER_X, 1); }
int WxListBoxEditorView::borderHeight() { return metric(wxSYS_BORDER_Y, 1); }

// The focus goes to the inner window, since that is where the key handlers are bound.
void WxListBoxEditorView::focusList() {
    if (m_list) m_list->area()->SetFocus();
}

void WxListBoxEditorView::createEdit(const UiRect& rect, const std::string& text, bool caretAtEnd) {
    if (!m_list) return;
    // The weak reference is still set while an earlier edit waits for destruction, so an edit that
    // is open is retired before the new one takes its place.
    if (m_edit) dispose(m_edit.get());
    // A child of the list's own window, so that it scrolls with the entries.
    auto* edit = new wxTextCtrl(m_list->area(), ID_LBE_EDIT, wx(text), wxPoint(rect.left, rect.top),
                                wxSize(rect.width(), rect.height()), wxBORDER_SIMPLE | wxTE_PROCESS_ENTER);
    edit->SetFont(m_list->GetFont());
    edit->Bind(wxEVT_CHAR_HOOK, &WxListBoxEditorView::onEditCharHook, this);
    m_edit = edit;
    edit->Show();
    edit->Raise();
    // Taking the focus selects an entry's whole text on this desktop, which
    // would make the next key typed replace the character that opened the
    // edit: the caret is placed after the focus, and once more when the
    // focus has settled, unless the user has typed since.
    edit->SetFocus();
    const wxString initial = edit->GetValue();
    auto place = [caretAtEnd](wxTextCtrl* e) {
        if (caretAtEnd) e->SetInsertionPointEnd();
        else e->SelectAll();
        e->ShowPosition(e->GetInsertionPoint());
    };
    place(edit);
    if (wxTheApp) {
        // The edit may be gone by the time the call runs, so it is held weakly. Comparing the text
        // with the initial one shows whether the user has typed.
        wxWeakRef<wxTextCtrl> later(edit);
        wxTheApp->CallAfter([later, initial, place] {
            if (later && later->GetValue() == initial) place(later.get());
        });
    }
}

void WxListBoxEditorView::destroyEdit() {
    if (m_edit) dispose(m_edit.get());
    // Cleared by hand because the window is only scheduled for destruction. Until it really goes,
    // the weak reference would still report an open edit.
    m_edit = nullptr;
    focusList();
}

std::string WxListBoxEditorView::editText() { return m_edit ? std8(m_edit->GetValue()) : std::string(); }

void WxListBoxEditorView::setEditText(const std::string& text) {
    // ChangeValue, unlike SetValue, sends no text event.
    if (m_edit) m_edit->ChangeValue(wx(text));
}

void WxListBoxEditorView::selectAllEditText() {
    if (m_edit) m_edit->SelectAll();
}

void WxListBoxEditorView::focusEdit() {
    if (m_edit) m_edit->SetFocus();
}

// Measured in the edit's own font while one is open, otherwise in the list's.
int WxListBoxEditorView::editTextWidth(const std::string& text) {
    if (m_edit) return m_edit->GetTextExtent(wx(text)).x;
    return textWidth(text);
}

void WxListBoxEditorView::createBrowseButton(const UiRect& rect) {
    if (!m_list) return;
    if (m_browse) dispose(m_browse.get());
    auto* button = new wxButton(m_list->area(), ID_LBE_BROWSE, "...", wxPoint(rect.left, rect.top),
                                wxSize(rect.width(), rect.height()), wxBU_EXACTFIT);
    button->Bind(wxEVT_BUTTON, &WxListBoxEditorView::onBrowseButton, this);
    button->Raise();
    m_browse = button;
}

void WxListBoxEditorView::destroyBrowseButton() {
    if (m_browse) dispose(m_browse.get());
    m_browse = nullptr;
}

void WxListBoxEditorView::focusBrowseButton() {
    if (m_browse) m_browse->SetFocus();
}

// Blocks until the user has closed the box. The owner is the window around the edit or, without
// one, around the list; if both are gone the box has no parent.
void WxListBoxEditorView::messageBox(const std::string& text, const std::string& caption) {
    wxWindow* owner = m_edit ? static_cast<wxWindow*>(m_edit.get()) : m_list ? m_list.get() : nullptr;
    wxMessageDialog box(owner ? wxGetTopLevelParent(owner) : nullptr, wx(text), wx(caption), wxOK | wxICON_EXCLAMATION);
    box.ShowModal();
}

void WxListBoxEditorView::moveFocus(bool forward) {
    if (!m_list) return;
    // Navigation starts from the focused control. The edit sits inside the list, so the focus is
    // first brought back to the list and the step then leads to the list's neighbour in the
    // dialog.
    m_list->area()->SetFocus();
    m_list->Navigate(forward ? wxNavigationKeyEvent::IsForward : wxNavigationKeyEvent::IsBackward);
    if (auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus())) {
        text->SelectAll();
        text->ShowPosition(0);
    }
}

void WxListBoxEditorView::notifyParent(int code, bool posted) {
    if (!onNotify) return;
    if (posted && wxTheApp) {
        // A posted notification runs after the current event. It takes its own copy of the
        // callback, so it doesn't need the view to exist by then.
        std::function<void(int)> notify = onNotify;
        wxTheApp->CallAfter([notify, code] { notify(code); });
    } else {
        onNotify(code);
    }
}

void WxListBoxEditorView::createHeader() {
    // A second call does nothing, so there is one strip per view. It is a sibling of the list,
    // made hidden, and stays so until showHeader.
    if (!m_list || m_header) return;
    auto* header = new HeaderStrip(m_list->GetParent(), m_editor);
    header->Hide();
    // The strip takes the list box's place among the dialog's controls.
    header->MoveBeforeInTabOrder(m_list.get());
    header->setOwner(this);
    m_header = header;
}

int WxListBoxEditorView::headerTextHeight() { return m_header ? m_header->GetCharHeight() : 13; }

bool WxListBoxEditorView::bitmapSize(int button, int& width, int& height) {
    const wxBitmap picture = shellPicture(IDB_LBE_NEW + button);
    // On failure width and height are left untouched, so the caller must check the result before
    // using them.
    if (!picture.IsOk()) return false;
    width = picture.GetWidth();
    height = picture.GetHeight();
    return true;
}

UiRect WxListBoxEditorView::headerRect() { return m_header ? uiRectOf(m_header->GetRect()) : UiRect{}; }

void WxListBoxEditorView::placeHeader(const UiRect& rect) {
    if (m_header) m_header->SetSize(wxRectOf(rect));
}

void WxListBoxEditorView::placeList(const UiRect& rect) {
    if (!m_list) return;
    m_list->SetSize(wxRectOf(rect));
    syncColumnWidth();
}

void WxListBoxEditorView::showHeader(bool visible) {
    if (m_header) m_header->Show(visible);
}

void WxListBoxEditorView::repaintHeader() {
    if (m_header) m_header->Refresh();
}

void WxListBoxEditorView::setToolTips(const std::vector<HeaderToolTip>& tips, bool active) {
    if (m_header) m_header->setTips(tips, active);
}

void WxListBoxEditorView::captureHeaderMouse(bool capture) {
    // Capture is asked for or given up only when that changes something, because wxWidgets asserts
    // on releasing a mouse the window doesn't hold.
    if (!m_header) return;
    if (capture && !m_header->HasCapture()) m_header->CaptureMouse();
    else if (!capture && m_header->HasCapture()) m_header->ReleaseMouse();
}

// --- events ---

void WxListBoxEditorView::onListMouse(wxMouseEvent& event) {
    const wxPoint p = event.GetPosition();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        // The press isn't skipped, so the control wouldn't take the focus by itself.
        if (m_list) m_list->area()->SetFocus();
        m_editor.onListLButtonDown(p.x, p.y, event.ControlDown(), event.ShiftDown());
    } else if (type == wxEVT_LEFT_DCLICK) {
        m_editor.onListLButtonDblClk(p.x, p.y);
    } else if (type == wxEVT_MOTION) {
        // Movement matters to the editor only during a drag. Otherwise the control gets it.
        if (m_editor.isDragging()) m_editor.onListMouseMove(p.x, p.y);
        else event.Skip();
    } else if (type == wxEVT_LEFT_UP) {
        if (event.GetId() == -1 && m_editor.isDragging()) {
            // The capture was taken away: the drag ends as Esc ends it.
            m_editor.onListKeyDown(ListKey::Escape, false, false);
        }
        m_editor.onListLButtonUp();
    }
}

void WxListBoxEditorView::onListKey(wxKeyEvent& event) {
    const ListKey key = listKeyOf(event.GetKeyCode());
    // Outside a drag, Tab and Enter belong to the dialog, for moving between controls and for the
    // default button. During a drag the editor gets them like any other key.
    if (key == ListKey::Tab || key == ListKey::Enter) {
        if (!m_editor.isDragging()) {
            event.Skip();
            return;
        }
    }
    if (!m_editor.onListKeyDown(key, event.ShiftDown(), event.AltDown())) event.Skip();
}

void WxListBoxEditorView::onListChar(wxKeyEvent& event) {
    const int code = event.GetUnicodeKey();
    // Control codes such as backspace (0x08) and delete (0x7F) are not text for the editor and go
    // on to the control's own handling.
    if (code == WXK_NONE || code < 0x20 || code > 0xFF || code == 0x7F) {
        event.Skip();
        return;
    }
    if (!m_editor.onListChar(static_cast<char>(code), event.ControlDown())) event.Skip();
}

void WxListBoxEditorView::onListCharHook(wxKeyEvent& event) {
    // The dialog must not take Esc (or any key) while a drag runs.
    if (m_editor.isDragging()) {
        // Returning without Skip stops wxWidgets from sending the key down event that would
        // follow, so the editor sees the key once, from here and not again from onListKey.
        m_editor.onListKeyDown(listKeyOf(event.GetKeyCode()), event.ShiftDown(), event.AltDown());
        return;
    }
    event.Skip();
}

// Hooked before normal key handling, because the dialog would otherwise take Enter, Esc and Tab
// for itself. With Ctrl or Alt held, or when the editor declines the key, it goes on as usual.
void WxListBoxEditorView::onEditCharHook(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const ListKey key = listKeyOf(code);
    if ((key == ListKey::Enter || key == ListKey::Escape || key == ListKey::Tab || key == ListKey::F2) &&
        !event.AltDown() && !event.ControlDown()) {
        if (m_editor.onEditKey(key, event.ShiftDown())) return;
    }
    event.Skip();
}

void WxListBoxEditorView::onBrowseButton(wxCommandEvent&) {
    // After the click is done: the browse ends the edit and its button.
    if (wxTheApp)
        wxTheApp->CallAfter([this] {
            if (m_list) m_editor.onBrowseClicked();
        });
}

void WxListBoxEditorView::onDragTimer(wxTimerEvent&) {
    // The timer also ends itself here when a drag is over but the capture was never released
    // through captureMouse.
    if (m_editor.isDragging()) m_editor.onDragTimer();
    else m_dragTimer.Stop();
}

// A double click counts as another press, so two quick clicks press a button twice. Leaving the
// strip is not reported while a button is held, since the press lasts until the release.
void WxListBoxEditorView::onHeaderMouse(wxMouseEvent& event) {
    const wxPoint p = event.GetPosition();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) m_editor.onHeaderLButtonDown(p.x, p.y);
    else if (type == wxEVT_LEFT_UP) m_editor.onHeaderLButtonUp(p.x, p.y);
    else if (type == wxEVT_MOTION) m_editor.onHeaderMouseMove(p.x, p.y);
    else if (type == wxEVT_LEAVE_WINDOW && m_editor.pressedButton() < 0) m_editor.onHeaderMouseLeave();
}

void WxListBoxEditorView::onHeaderCaptureLost() {
    // Losing the capture is reported as a release far off the strip, so the held button is let go
    // without the pointer being over it.
    if (m_editor.pressedButton() >= 0) m_editor.onHeaderLButtonUp(-1000, -1000);
}

void WxListBoxEditorView::onHeaderSize() { m_editor.onHeaderSize(); }

// ---------------------------------------------------------------------------
// WxListBoxEditorParent

std::unique_ptr<IListBoxEditorView> WxListBoxEditorParent::attachListBox(int listBoxId, ListBoxEditor& editor) {
    // Returns null when the dialog is missing or has no window with this id, so callers must be
    // ready for an editor without a view.
    wxWindow* found = m_dialog ? m_dialog->FindWindow(listBoxId) : nullptr;
    if (!found) return nullptr;
    auto* list = dynamic_cast<EditorListCtrl*>(found);
    if (!list) {
        // Another control stands where the list goes: the list takes its
        // place, its id and its place in the tab order.
        list = new EditorListCtrl(found->GetParent(), listBoxId, found->GetPosition(), found->GetSize());
        // The order counts: position, size and place in the tab order are taken from the old
        // control, so it can be destroyed only after them.
        list->MoveAfterInTabOrder(found);
        found->Destroy();
    }
    auto view = std::make_unique<WxListBoxEditorView>(editor, m_dialog, list);
    if (onNotify) {
        // The callback is copied when the list box is attached. onNotify must be set before that,
        // and changing it later doesn't affect views already made.
        std::function<void(int, int)> notify = onNotify;
        view->onNotify = [notify, listBoxId](int code) { notify(listBoxId, code); };
    }
    // Only a plain pointer is kept; the view belongs to the caller and the pointer lasts no longer
    // than it does.
    m_last = view.get();
    return view;
}

// ---------------------------------------------------------------------------
// ListDialogWindow

ListDialogWindow::ListDialogWindow(wxWindow* parent, ListBoxEditorDlg& dialog)
    : wxDialog(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_dialog(dialog),
      m_parent(this) {
    // The dialog's template, in dialog units: 372 by 213, Cancel, the list,
    // OK.
    SetClientSize(ConvertDialogToPixels(wxSize(372, 213)));
    // Turns a position and a size from dialog units into pixels, so the layout grows with the
    // dialog's font.
    auto place = [this](int x, int y, int w, int h) {
        return std::make_pair(ConvertDialogToPixels(wxPoint(x, y)), ConvertDialogToPixels(wxSize(w, h)));
    };
    const auto cancelPlace = place(314, 193, 50, 14);
    new wxButton(this, wxID_CANCEL, "Cancel", cancelPlace.first, cancelPlace.second);
    const auto listPlace = place(7, 13, 358, 175);
    new EditorListCtrl(this, IDC_LIST_EDITOR, listPlace.first, listPlace.second);
    const auto okPlace = place(253, 194, 50, 14);
    auto* ok = new wxButton(this, wxID_OK, "OK", okPlace.first, okPlace.second);
    ok->SetDefault();
    // The buttons and the close box go to the dialog object, which decides whether to end. Since
    // these events aren't skipped, wxWidgets doesn't close the window itself; that happens through
    // endDialog.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_dialog.onOK(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_dialog.onCancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_dialog.onCancel(); });
    CentreOnParent();
}

std::unique_ptr<IListBoxEditorView> ListDialogWindow::attachListBox(int listBoxId, ListBoxEditor& editor) {
    return m_parent.attachListBox(listBoxId, editor);
}

void ListDialogWindow::setCaption(const std::string& caption) { SetTitle(wx(caption)); }

void ListDialogWindow::endDialog(int result) {
    // EndModal is valid only while the dialog runs modally. A call during onInitDialog, before
    // ShowModal, therefore does nothing.
    if (IsModal()) EndModal(result == IDOK ? wxID_OK : wxID_CANCEL);
}

// ---------------------------------------------------------------------------
// WxListDialogHost

int WxListDialogHost::runListDialog(ListBoxEditorDlg& dialog) {
    wxWindow* parent = dialog.parent ? static_cast<wxWindow*>(dialog.parent) : WxToolkit::topWindow();
    ListDialogWindow window(parent, dialog);
    // The window must exist before this call, because the dialog attaches its list box to it here.
    // If it refuses, the window is never shown and the result is that of Cancel.
    if (!dialog.onInitDialog(window)) {
        dialog.onDestroy();
        return IDCANCEL;
    }
    // Saved and put back, so that a list dialog opened from within another leaves running()
    // pointing at the outer one afterwards.
    ListDialogWindow* outer = g_running;
    g_running = &window;
    const int result = window.ShowModal();
    g_running = outer;
    // Called on both ways out while the window still exists, so the dialog can let go of its
    // editor before the window's destructor takes the controls down.
    dialog.onDestroy();
    return result == wxID_OK ? IDOK : IDCANCEL;
}

ListDialogWindow* WxListDialogHost::running() { return g_running; }

void installShellDialogs() {
    // The hosts are passed by address and have static storage, so they stay valid for as long as
    // the program runs.
    setListDialogHost(&g_listHost);
    AddFileGroupDlg::setHost(&g_groupHost);
}
