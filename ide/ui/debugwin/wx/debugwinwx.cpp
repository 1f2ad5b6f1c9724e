// The debug windows as panes of the main frame.
#include "debugwinwx.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/headerctrl.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/wrapsizer.h>

#include "baseeditctrl.h"
#include "commandmenu.h"
#include "callstackbar.h"
#include "debugbar.h"
#include "debugbridge.h"
#include "disasmbar.h"
#include "disasmwx.h"
#include "iceeventdlgwx.h"
#include "debugpaneswx.h"
#include "memorydisplay.h"
#include "memorymenuwx.h"
#include "registerbar.h"
#include "watchbar.h"
#include "watchelement.h"

namespace {

wxColour colourOf(uint32_t rgb) { return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

const wxFont& fixedFont() {
    static const wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
    return font;
}

// ---------------------------------------------------------------------------
// A masked edit as a rich text control: the text is shown one character per
// mask position, the keys and characters go to the presenter.

class MaskedEditView : public wxTextCtrl {
public:
    MaskedEditView(wxWindow* parent, MaskedEdit& edit, const std::string& title)
        : wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                     wxTE_MULTILINE | wxTE_RICH2 | wxHSCROLL | wxTE_DONTWRAP | wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB |
                         wxWANTS_CHARS),
          m_edit(edit) {
        SetFont(fixedFont());
        // The presenter may outlive the control: it reaches it through a
        // weak reference.
        wxWeakRef<wxTextCtrl> self(this);
        m_edit.changed = [self] {
            if (self) static_cast<MaskedEditView*>(self.get())->scheduleRender();
        };
        m_edit.beep = [] { wxBell(); };
        Bind(wxEVT_KEY_DOWN, &MaskedEditView::onKeyDown, this);
        Bind(wxEVT_CHAR, &MaskedEditView::onChar, this);
        // P and F1 print the field's whole text.
        bindPrintKeys(
            this, [title] { return title; }, [this] { return m_edit.text(); });
        Bind(wxEVT_LEFT_UP, &MaskedEditView::onLeftUp, this);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            measure();
            e.Skip();
        });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
            long pos = 0;
            if (HitTest(e.GetPosition(), &pos) != wxTE_HT_UNKNOWN) m_edit.mouseOver(static_cast<int>(pos));
            e.Skip();
        });
    }

    void render() {
        m_pending = false;
        Freeze();
        ChangeValue(wxString::FromUTF8(m_edit.text()));
        for (const MaskedEdit::ColourRun& run : m_edit.colourRuns())
            SetStyle(run.from, run.to, wxTextAttr(colourOf(run.colour)));
        SetSelection(m_edit.selectionStart(), m_edit.selectionEnd());
        Thaw();
    }
    // The visible size in characters.
    void measure() {
        const wxSize client = GetClientSize();
        const int w = std::max(1, GetCharWidth()), h = std::max(1, GetCharHeight());
        m_edit.setVisibleSize(client.x / w, client.y / h);
    }
    std::function<void()> resized;
    // The least height the toolkit lays the control out in: its frame and
    // its two scroll bars, each no shorter than its own parts. Given less,
    // the scroll bars would be laid out in a negative length. Taken once
    // while the control shows (a hidden one measures 0), it keeps for the
    // control's life: font and theme decide it, not the text. 0 when the
    // toolkit cannot say. GTK is in the process already (the window library
    // runs on it): its function is looked up there rather than linked.
    int leastHeight() {
        if (m_leastHeight > 0 || !IsShown()) return m_leastHeight;
        using PreferredHeight = void (*)(void* widget, int* minimum, int* natural);
        static const auto preferred =
            reinterpret_cast<PreferredHeight>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height"));
        int minimum = 0, natural = 0;
        if (preferred && GetHandle()) preferred(GetHandle(), &minimum, &natural);
        m_leastHeight = std::max(0, minimum);
        return m_leastHeight;
    }

private:
    int m_leastHeight = 0;
    void scheduleRender() {
        if (m_pending) return;
        m_pending = true;
        wxWeakRef<wxTextCtrl> self(this);
        CallAfter([self] {
            if (self) static_cast<MaskedEditView*>(self.get())->render();
        });
    }
    // The user's caret, where the control holds a newer one than the edit:
    // while the edit's own move (a click snapped onto a value, say) waits to
    // be shown, the control still has the old place, and a key typed that
    // soon would go there (onto a fixed character, and be lost).
    void syncSelection() {
        if (m_pending) return;
        long from = 0, to = 0;
        GetSelection(&from, &to);
        if (from != m_edit.selectionStart() || to != m_edit.selectionEnd())
            m_edit.setSelection(static_cast<int>(from), static_cast<int>(to));
    }
    void onKeyDown(wxKeyEvent& e) {
        syncSelection();
        const bool shift = e.ShiftDown();
        if (e.ControlDown() && (e.GetKeyCode() == 'C' || e.GetKeyCode() == 'V' || e.GetKeyCode() == 'A')) {
            clipboardKey(e.GetKeyCode());
            return;
        }
        MaskedEdit::Key key;
        switch (e.GetKeyCode()) {
            case WXK_BACK: key = MaskedEdit::KeyBackspace; break;
            case WXK_TAB: key = MaskedEdit::KeyTab; break;
            case WXK_RETURN:
            case WXK_NUMPAD_ENTER: key = MaskedEdit::KeyEnter; break;
            case WXK_PAGEUP: key = MaskedEdit::KeyPageUp; break;
            case WXK_PAGEDOWN: key = MaskedEdit::KeyPageDown; break;
            case WXK_END: key = MaskedEdit::KeyEnd; break;
            case WXK_HOME: key = MaskedEdit::KeyHome; break;
            case WXK_LEFT: key = MaskedEdit::KeyLeft; break;
            case WXK_RIGHT: key = MaskedEdit::KeyRight; break;
            case WXK_UP: key = MaskedEdit::KeyUp; break;
            case WXK_DOWN: key = MaskedEdit::KeyDown; break;
            case WXK_INSERT: key = MaskedEdit::KeyInsert; break;
            case WXK_DELETE: key = MaskedEdit::KeyDelete; break;
            default:
                e.Skip();  // the character follows
                return;
        }
        m_edit.keyDown(key, shift);
        render();
    }
    // Copy gives the selected values without the fixed text; paste writes
    // into the input positions from the caret on.
    void clipboardKey(int key) {
        if (key == 'A') {
            m_edit.setSelection(0, static_cast<int>(m_edit.text().size()));
        } else if (key == 'C') {
            if (wxTheClipboard->Open()) {
                wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(m_edit.copySelection())));
                wxTheClipboard->Close();
            }
        } else if (wxTheClipboard->Open()) {
            wxTextDataObject data;
            if (wxTheClipboard->IsSupported(wxDF_TEXT) && wxTheClipboard->GetData(data))
                m_edit.paste(data.GetText().utf8_string());
            wxTheClipboard->Close();
        }
        render();
    }
    void onChar(wxKeyEvent& e) {
        const int code = e.GetUnicodeKey();
        if (code < 32 || code > 126 || e.ControlDown() || e.AltDown()) {
            e.Skip();
            return;
        }
        // The selection was taken at the key's key-down: by the time the
        // character arrives the toolkit has already put it in place of its
        // own selection, which is collapsed then (a double-clicked count
        // would lose all but its first digit).
        m_edit.typeChar(static_cast<char>(code));
        render();
    }
    void onLeftUp(wxMouseEvent& e) {
        e.Skip();
        long from = 0, to = 0;
        GetSelection(&from, &to);
        if (from == to) {
            m_edit.click(static_cast<int>(from));
            wxWeakRef<wxTextCtrl> self(this);
            CallAfter([self] {
                if (self) static_cast<MaskedEditView*>(self.get())->render();
            });
        } else {
            m_edit.setSelection(static_cast<int>(from), static_cast<int>(to));
        }
    }

    MaskedEdit& m_edit;
    bool m_pending = false;
};

// ---------------------------------------------------------------------------
// The pane of a bar.

class BarPanel : public wxPanel {
public:
    BarPanel(wxWindow* parent, BaseDebugBar& bar) : wxPanel(parent, wxID_ANY), m_bar(bar) {
        // The bar's tip shows over the bar itself, not over its controls:
        // the toolkit would otherwise take the panel's tip for every child
        // without one, and the title would cover the rows under the mouse.
        Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
            e.Skip();
            if (!GetToolTip() && !m_bar.toolTip().empty()) SetToolTip(wxString::FromUTF8(m_bar.toolTip()));
        });
        Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            e.Skip();
            CallAfter([this] {
                const wxSize s = GetClientSize();
                if (s.x > 0 && s.y > 0) m_bar.resize(s.x, s.y);
            });
        });
    }
    std::function<void()> render;
    // Once the controls are made: entering any of them takes the tip away.
    void keepTipOffControls() { keepTipOff(this); }

private:
    void keepTipOff(wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            if (child->IsTopLevel()) continue;
            child->Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& e) {
                e.Skip();
                if (GetToolTip()) UnsetToolTip();
            });
            keepTipOff(child);
        }
    }
    BaseDebugBar& m_bar;
};

class WxDebugBarWindow : public IDebugBarWindow {
public:
    WxDebugBarWindow(wxFrame* frame, BaseDebugBar& bar, BarPanel* panel) : m_frame(frame), m_panel(panel) {
        m_name = debugPaneName(bar.className(), 0);
        std::shared_ptr<std::atomic<bool>> alive = m_alive;
        panel->Bind(wxEVT_DESTROY, [alive, panel](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == panel) alive->store(false);
            e.Skip();
        });
    }
    ~WxDebugBarWindow() override { m_alive->store(false); }
    void setPaneName(const std::string& name) { m_name = name; }
    bool exists() const override { return m_panel.get() != nullptr; }
    bool isShown() const override {
        wxAuiManager* aui = manager();
        if (!aui || !m_panel) return false;
        wxAuiPaneInfo& pane = aui->GetPane(m_panel.get());
        return pane.IsOk() && pane.IsShown();
    }
    void show(bool show) override {
        wxAuiManager* aui = manager();
        if (!aui || !m_panel) return;
        wxAuiPaneInfo& pane = aui->GetPane(m_panel.get());
        if (!pane.IsOk() || pane.IsShown() == show) return;
        pane.Show(show);
        aui->Update();
    }
    // Called from any thread: it touches no window. The work goes to the
    // application's queue and runs only while the panel lives, which the
    // user-interface thread alone decides, so the check cannot race with
    // the panel's destruction.
    void post(std::function<void()> work) override {
        if (!m_alive->load() || !wxTheApp) return;
        std::shared_ptr<std::atomic<bool>> alive = m_alive;
        wxTheApp->CallAfter([alive, work] {
            if (alive->load()) work();
        });
    }
    void invalidate() override {
        if (!m_panel) return;
        auto* panel = static_cast<BarPanel*>(m_panel.get());
        if (panel->render) panel->render();
        panel->Refresh();
    }
    bool hasFocus() const override {
        wxWindow* focus = wxWindow::FindFocus();
        for (wxWindow* w = focus; w; w = w->GetParent())
            if (w == m_panel.get()) return true;
        return false;
    }

private:
    wxAuiManager* manager() const { return m_frame ? wxAuiManager::GetManager(m_frame.get()) : nullptr; }
    wxWeakRef<wxFrame> m_frame;
    wxWeakRef<wxPanel> m_panel;
    // Set once here, read by post on any thread; cleared on the
    // user-interface thread when the panel or this window goes.
    const std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    std::string m_name;
};

// ---------------------------------------------------------------------------
// The contents of each kind.

void fillMaskedBar(BarPanel* panel, MaskedEdit& edit, BaseDebugBar& bar) {
    auto* view = new MaskedEditView(panel, edit, bar.title());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    panel->SetSizer(sizer);
    panel->render = [view] { view->render(); };
}

// The Memory window's header above its rows. Squeezed in the dock (several
// windows in one row, the header on three lines), the rows may get less
// height than their control needs for its scroll bars, which the toolkit
// would then lay out in a negative length. The control keeps that least
// height and runs on below the window's edge, which cuts it off; the
// window's own sizes, which the docking lays the other windows out by,
// stay what they are.
class HeaderAboveRows : public wxBoxSizer {
public:
    HeaderAboveRows() : wxBoxSizer(wxVERTICAL) {}
    void setRows(MaskedEditView* rows) { m_rows = rows; }
    void RepositionChildren(const wxSize& minSize) override {
        wxBoxSizer::RepositionChildren(minSize);
        auto* rows = static_cast<MaskedEditView*>(m_rows.get());
        if (!rows) return;
        const int least = rows->leastHeight();
        const wxRect place = rows->GetRect();
        if (place.height < least) rows->SetSize(place.x, place.y, place.width, least);
    }

private:
    wxWeakRef<wxTextCtrl> m_rows;
};

void fillMemoryBar(BarPanel* panel, MemoryBar& bar) {
    auto* sizer = new HeaderAboveRows;
    // The header's groups (a label with its control) wrap onto more lines
    // when the window is narrow, each keeping the width its texts need.
    auto* header = new wxWrapSizer(wxHORIZONTAL, wxREMOVE_LEADING_SPACES);
    auto* space = new wxChoice(panel, wxID_ANY);
    auto* size = new wxChoice(panel, wxID_ANY);
    for (const char* item : {"Auto", "8", "16"}) size->Append(item);
    auto* address = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    address->SetFont(fixedFont());
    // Room for an address with its space, "D#FFA010".
    address->SetMinSize(wxSize(address->GetSizeFromTextSize(address->GetTextExtent("D#FFFFFF").x).x, -1));
    auto* status = new wxStaticText(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    // The address under the mouse: "0x" and up to eight digits.
    status->SetMinSize(wxSize(status->GetTextExtent("0x00000000").x + 4, -1));
    auto group = [&](const char* label, wxWindow* control) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        if (label) row->Add(new wxStaticText(panel, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        row->Add(control, 0, wxALIGN_CENTER_VERTICAL);
        header->Add(row, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        return row;
    };
    std::vector<wxSizer*> groups = {group(" Space:", space), group("Address:", address), group(nullptr, status),
                                    group("Size:", size)};
    auto* view = new MaskedEditView(panel, bar.edit(), bar.title());
    sizer->setRows(view);
    sizer->Add(header, 0, wxEXPAND | wxALL, 2);
    sizer->Add(view, 1, wxEXPAND);
    panel->SetSizer(sizer);
    // Never narrower than its widest group: no control is squeezed below
    // what its text needs (the spaces' names widen their list).
    auto fitWidth = [panel, groups] {
        int widest = 0;
        for (wxSizer* g : groups) widest = std::max(widest, g->CalcMin().x + 8 + 4);
        panel->SetMinSize(wxSize(widest, -1));
        if (wxAuiManager* aui = wxAuiManager::GetManager(panel)) {
            wxAuiPaneInfo& pane = aui->GetPane(panel);
            if (pane.IsOk() && pane.min_size.x < widest) pane.MinSize(widest, std::max(pane.min_size.y, 60));
        }
    };
    fitWidth();
    MemoryBar* memory = &bar;
    panel->render = [=] {
        wxArrayString spaces;
        for (const std::string& name : memory->spaceList()) spaces.Add(wxString::FromUTF8(name));
        if (space->GetStrings() != spaces) {
            space->Set(spaces);
            space->InvalidateBestSize();
            fitWidth();
            panel->Layout();
        }
        space->SetStringSelection(wxString::FromUTF8(memory->currentSpaceName()));
        size->SetStringSelection(wxString::FromUTF8(memory->rowSizeText().empty() ? "Auto" : memory->rowSizeText()));
        if (!address->HasFocus()) address->ChangeValue(wxString::FromUTF8(memory->addressText()));
        status->SetLabel(wxString::FromUTF8(memory->statusText()));
        view->render();
    };
    // The address under the mouse follows every move.
    wxWeakRef<wxStaticText> statusRef(status);
    memory->statusChanged = [memory, statusRef] {
        if (statusRef) statusRef->SetLabel(wxString::FromUTF8(memory->statusText()));
    };
    panel->Bind(wxEVT_DESTROY, [memory, panel](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == panel) memory->statusChanged = nullptr;
        e.Skip();
    });
    panel->Bind(wxEVT_MOTION, [memory](wxMouseEvent& e) {
        memory->mouseOverWindow();
        e.Skip();
    });
    space->Bind(wxEVT_CHOICE,
                [memory, space](wxCommandEvent&) { memory->selectSpace(space->GetStringSelection().utf8_string()); });
    size->Bind(wxEVT_CHOICE,
               [memory, size](wxCommandEvent&) { memory->setRowSize(size->GetStringSelection().utf8_string()); });
    address->Bind(wxEVT_TEXT_ENTER, [memory, address, view](wxCommandEvent&) {
        memory->setAddressBoxText(address->GetValue().utf8_string());
        memory->parseAddressEntry();
        view->SetFocus();
    });
    view->Bind(wxEVT_CONTEXT_MENU, [memory, view](wxContextMenuEvent&) { showMemoryContextMenu(view, *memory); });
    view->Bind(wxEVT_SIZE, [memory, view](wxSizeEvent& e) {
        e.Skip();
        view->measure();
        memory->setVisibleSize(memory->edit().visibleColumns() - 1, memory->edit().visibleRows());
    });
}

void fillCallStackBar(BarPanel* panel, CallStackBar& bar) {
    auto* pane = new wxStyledTextCtrl(panel, wxID_ANY);
    pane->StyleSetFont(wxSTC_STYLE_DEFAULT, const_cast<wxFont&>(fixedFont()));
    pane->StyleClearAll();
    pane->SetMarginType(1, wxSTC_MARGIN_SYMBOL);
    pane->SetMarginWidth(1, 16);
    pane->SetMarginWidth(0, 0);
    pane->MarkerDefine(0, wxSTC_MARK_SHORTARROW, *wxBLACK, wxColour(255, 255, 0));
    pane->MarkerDefine(1, wxSTC_MARK_BACKGROUND, wxNullColour, wxColour(200, 220, 255));
    pane->SetReadOnly(true);
    pane->SetCaretLineVisible(false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(pane, 1, wxEXPAND);
    panel->SetSizer(sizer);
    CallStackBar* stack = &bar;
    int* shown = new int(-1);
    panel->Bind(wxEVT_DESTROY, [shown](wxWindowDestroyEvent& e) {
        e.Skip();
        delete shown;
    });
    panel->render = [stack, pane, shown] {
        if (*shown != stack->textReplacements()) {
            *shown = stack->textReplacements();
            pane->SetReadOnly(false);
            pane->SetText(wxString::FromUTF8(stack->text()));
            pane->SetReadOnly(true);
            pane->GotoLine(stack->caretLine());
        }
        pane->MarkerDeleteAll(0);
        pane->MarkerDeleteAll(1);
        for (int i = 0; i < stack->lineCount(); ++i) {
            if (stack->hasArrow(i)) pane->MarkerAdd(i, 0);
            if (stack->isHighlighted(i)) pane->MarkerAdd(i, 1);
        }
    };
    // Only a pane with text has a menu: select all, copy, print.
    pane->Bind(wxEVT_CONTEXT_MENU, [stack, pane](wxContextMenuEvent&) {
        if (pane->GetTextLength() == 0) return;
        wxMenu menu;
        menu.Append(wxID_SELECTALL, "Select&All");
        menu.AppendSeparator();
        menu.Append(wxID_COPY, "&Copy")->Enable(pane->GetSelectionStart() != pane->GetSelectionEnd());
        menu.AppendSeparator();
        menu.Append(wxID_PRINT, "&Print");
        switch (pane->GetPopupMenuSelectionFromUser(menu)) {
            case wxID_SELECTALL: pane->SelectAll(); break;
            case wxID_COPY: pane->Copy(); break;
            case wxID_PRINT: {
                RichEditPrintout printout(wxString::FromUTF8(stack->title()), pane->GetText().utf8_string(),
                                          fixedFont());
                wxPrinter printer;
                printer.Print(pane, &printout, true);
                break;
            }
            default: break;
        }
    });
    pane->Bind(wxEVT_LEFT_DCLICK, [stack, pane, panel](wxMouseEvent& e) {
        const int line = pane->LineFromPosition(pane->PositionFromPoint(e.GetPosition()));
        stack->doubleClick(line);
        if (panel->render) panel->render();
    });
}

// The watch list's header: the three columns "Expression", "Value" and
// "Address". Only the first is sized by its divider and sorts on a click;
// the other two share what it leaves.
class WatchHeader : public wxHeaderCtrl {
public:
    explicit WatchHeader(wxWindow* parent) : wxHeaderCtrl(parent, wxID_ANY) {
        const char* titles[] = {"Expression", "Value", "Address"};
        for (int c = 0; c < 3; ++c) {
            m_columns[c].SetTitle(titles[c]);
            m_columns[c].SetWidth(80);
            m_columns[c].SetAlignment(wxALIGN_LEFT);
            m_columns[c].SetFlags(c == 0 ? wxCOL_RESIZABLE | wxCOL_SORTABLE : 0);
        }
        SetColumnCount(3);
    }
    int width(int column) const { return m_columns[column].GetWidth(); }
    void setWidth(int column, int width) {
        if (m_columns[column].GetWidth() == width) return;
        m_columns[column].SetWidth(width);
        UpdateColumn(column);
    }
    // The sort arrow on "Expression": -1 none, 0 ascending, 1 descending.
    void showSort(int direction) {
        const bool shown = m_columns[0].IsSortKey();
        if (direction < 0 ? !shown : shown && m_columns[0].IsSortOrderAscending() == (direction == 0)) return;
        m_columns[0].UnsetAsSortKey();
        if (direction >= 0) m_columns[0].SetSortOrder(direction == 0);
        UpdateColumn(0);
    }
    wxString title(int column) const { return m_columns[column].GetTitle(); }

private:
    const wxHeaderColumn& GetColumn(unsigned int index) const override { return m_columns[index]; }
    wxHeaderColumnSimple m_columns[3] = {wxHeaderColumnSimple(""), wxHeaderColumnSimple(""), wxHeaderColumnSimple("")};
};

// The watch list: the header over three columns painted by hand, the last
// row "<new watch>". A click on "<new watch>" opens the editor over its
// expression cell; on another row a second click on the cell clicked
// before (or a double click) opens it over that cell. What was typed is
// kept when the editor loses the keyboard focus (Enter, a click elsewhere,
// in the list or outside it) and dropped with Escape.
class WatchListView : public wxPanel {
public:
    WatchListView(wxWindow* parent, WatchCtrl& control) : wxPanel(parent, wxID_ANY), m_control(control) {
        m_header = new WatchHeader(this);
        m_header->SetName("watchHeader");
        m_rows = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxWANTS_CHARS);
        m_rows->SetName("watchRows");
        m_rows->SetBackgroundStyle(wxBG_STYLE_PAINT);
        m_rows->SetFont(fixedFont());
        m_rows->SetScrollRate(0, rowHeight());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_header, 0, wxEXPAND);
        sizer->Add(m_rows, 1, wxEXPAND);
        SetSizer(sizer);
        m_rows->Bind(wxEVT_PAINT, &WatchListView::onPaint, this);
        m_rows->Bind(wxEVT_LEFT_DOWN, &WatchListView::onLeftDown, this);
        m_rows->Bind(wxEVT_LEFT_DCLICK, &WatchListView::onDoubleClick, this);
        m_rows->Bind(wxEVT_KEY_DOWN, &WatchListView::onKey, this);
        m_rows->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            e.Skip();
            layoutColumns();
            m_rows->Refresh();
        });
        // Scrolling ends an edit as a click away does: the box would stay
        // behind over another row.
        const auto endEditAndScroll = [this](wxEvent& e) {
            e.Skip();
            finishEdit(true, false);
        };
        for (const auto type :
             {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
              wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK})
            m_rows->Bind(type, endEditAndScroll);
        m_rows->Bind(wxEVT_MOUSEWHEEL, endEditAndScroll);
        m_header->Bind(wxEVT_HEADER_CLICK, [this](wxHeaderCtrlEvent& e) {
            if (e.GetColumn() != 0) return;
            finishEdit(true, false);
            m_control.headerClicked();
            refreshRows();
        });
        // Only the first divider moves; the second is refused.
        m_header->Bind(wxEVT_HEADER_BEGIN_RESIZE, [this](wxHeaderCtrlEvent& e) {
            if (e.GetColumn() != 0) e.Veto();
            else finishEdit(true, false);
        });
        const auto resized = [this](wxHeaderCtrlEvent& e) {
            if (e.GetColumn() != 0) return;
            m_control.setColumn0Width(e.GetWidth());
            layoutColumns();
            m_rows->Refresh();
        };
        m_header->Bind(wxEVT_HEADER_RESIZING, resized);
        m_header->Bind(wxEVT_HEADER_END_RESIZE, resized);
        // A double click on the first divider makes the column as wide as
        // its widest text.
        m_header->Bind(wxEVT_HEADER_SEPARATOR_DCLICK, [this](wxHeaderCtrlEvent& e) {
            if (e.GetColumn() != 0) return;
            m_control.setColumn0Width(wantedWidths()[0]);
            layoutColumns();
            m_rows->Refresh();
        });
        struct Drop : wxTextDropTarget {
            WatchListView* view;
            explicit Drop(WatchListView* v) : view(v) {}
            bool OnDropText(wxCoord, wxCoord, const wxString& text) override {
                const bool added = view->m_control.dropText(text.utf8_string());
                view->refreshRows();
                return added;
            }
        };
        m_rows->SetDropTarget(new Drop(this));
    }
    void refreshRows() {
        m_rows->SetVirtualSize(-1, rowHeight() * m_control.rowCount());
        layoutColumns();
        m_header->showSort(m_control.sortedDirection());
        m_rows->Refresh();
    }
    wxWindow* rows() const { return m_rows; }

private:
    int rowHeight() const { return m_rows->GetCharHeight() + 4; }
    // What each column's widest text needs, its title included.
    std::vector<int> wantedWidths() const {
        std::vector<int> wanted(3, 0);
        for (int c = 0; c < 3; ++c) wanted[c] = m_header->GetTextExtent(m_header->title(c)).x + 24;
        wxClientDC dc(m_rows);
        dc.SetFont(m_rows->GetFont());
        const bool hex = WatchBar::hexadecimalDisplay();
        const int rows = m_control.rowCount();
        for (int row = 0; row < rows && m_control.list; ++row) {
            const WatchElement* e = m_control.list->findByRow(row);
            if (!e) continue;
            wanted[0] = std::max(wanted[0],
                                 16 * e->getDepth() + 18 + dc.GetTextExtent(wxString::FromUTF8(e->getLabel())).x + 4);
            wanted[1] =
                std::max(wanted[1], dc.GetTextExtent(wxString::FromUTF8(WatchCtrl::displayValue(*e, hex))).x + 10);
            wanted[2] = std::max(wanted[2], dc.GetTextExtent(wxString::FromUTF8(e->getLocationText())).x + 10);
        }
        return wanted;
    }
    // The columns as the presenter gives them for the rows' width; the
    // header follows.
    void layoutColumns() {
        m_widths = m_control.columnWidths(m_rows->GetClientSize().x, wantedWidths());
        for (int c = 0; c < 3; ++c) m_header->setWidth(c, std::max(0, m_widths[c]));
    }
    int columnLeft(int column) const {
        int x = 0;
        for (int c = 0; c < column && c < static_cast<int>(m_widths.size()); ++c) x += m_widths[c];
        return x;
    }
    int columnWidth(int column) const {
        return column < static_cast<int>(m_widths.size()) ? m_widths[column] : m_rows->GetClientSize().x / 3;
    }
    int columnAt(int x) const {
        for (int c = 0; c < 2; ++c)
            if (x < columnLeft(c + 1)) return c;
        return 2;
    }
    wxPoint unscrolled(const wxPoint& p) const {
        int x = 0, y = 0;
        m_rows->CalcUnscrolledPosition(p.x, p.y, &x, &y);
        return wxPoint(x, y);
    }
    int rowAt(const wxPoint& p) const { return p.y / rowHeight(); }
    void onPaint(wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(m_rows);
        m_rows->DoPrepareDC(dc);
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
        dc.Clear();
        dc.SetFont(m_rows->GetFont());
        const int h = rowHeight(), full = m_rows->GetClientSize().x;
        const int w0 = columnWidth(0), x1 = columnLeft(1), w1 = columnWidth(1), x2 = columnLeft(2), w2 = columnWidth(2);
        WatchCtrl& ctrl = m_control;
        const bool hex = WatchBar::hexadecimalDisplay();
        const bool focused = wxWindow::FindFocus() == m_rows;
        const int rows = ctrl.rowCount();
        for (int row = 0; row < rows; ++row) {
            const int y = row * h;
            dc.SetPen(wxPen(wxColour(220, 220, 220)));
            dc.DrawLine(0, y + h - 1, full, y + h - 1);
            const bool highlighted = row == m_selected && focused;
            if (highlighted) {
                dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.DrawRectangle(0, y, full, h - 1);
            }
            const wxColour text = highlighted ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                              : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
            if (ctrl.isNewWatchRow(row)) {
                if (ctrl.isFixedList()) continue;
                dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
                dc.DrawText("<new watch>", 16, y + 2);
                continue;
            }
            const WatchElement* e = ctrl.list ? ctrl.list->findByRow(row) : nullptr;
            if (!e) continue;
            const int x = 16 * e->getDepth();
            dc.SetTextForeground(text);
            if (e->hasChildren() || e->isPointer()) {
                dc.SetPen(wxPen(text));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRectangle(x + 3, y + 3, 9, 9);
                dc.DrawLine(x + 5, y + 7, x + 10, y + 7);
                if (!e->isExpanded()) dc.DrawLine(x + 7, y + 5, x + 7, y + 10);
            }
            // Each text stays within its column.
            {
                wxDCClipper clip(dc, wxRect(0, y, std::max(0, w0 - 1), h));
                dc.DrawText(wxString::FromUTF8(e->getLabel()), x + 18, y + 2);
            }
            const uint32_t colour = ctrl.valueColour(*e);
            dc.SetTextForeground(colour && !highlighted ? colourOf(colour) : text);
            {
                wxDCClipper clip(dc, wxRect(x1, y, std::max(0, w1 - 1), h));
                dc.DrawText(wxString::FromUTF8(WatchCtrl::displayValue(*e, hex)), x1 + 5, y + 2);
            }
            dc.SetTextForeground(text);
            {
                wxDCClipper clip(dc, wxRect(x2, y, std::max(0, w2 - 1), h));
                dc.DrawText(wxString::FromUTF8(e->getLocationText()), x2 + 5, y + 2);
            }
        }
    }
    void onLeftDown(wxMouseEvent& e) {
        // A click ends an open edit with what was typed, as any move of
        // the keyboard focus away from the box does.
        finishEdit(true, false);
        m_rows->SetFocus();
        const wxPoint p = unscrolled(e.GetPosition());
        const int row = rowAt(p), column = columnAt(p.x);
        WatchCtrl& ctrl = m_control;
        if (!ctrl.list || row < 0 || row >= ctrl.rowCount()) {
            m_lastClickRow = m_lastClickColumn = -1;
            m_rows->Refresh();
            return;
        }
        m_selected = row;
        if (ctrl.isNewWatchRow(row)) {
            m_lastClickRow = row;
            m_lastClickColumn = column;
            if (ctrl.canEdit(row, column)) openEditor(row, 0);
            m_rows->Refresh();
            return;
        }
        const WatchElement* element = ctrl.list->findByRow(row);
        if (!element) return;
        if (column == 0 && p.x <= element->getDepth() * 16 + 18 && (element->hasChildren() || element->isPointer())) {
            ctrl.toggleExpanded(row);
            refreshRows();
            return;
        }
        if (row == m_lastClickRow && column == m_lastClickColumn && ctrl.canEdit(row, column)) {
            openEditor(row, column);
        } else {
            m_lastClickRow = row;
            m_lastClickColumn = column;
        }
        m_rows->Refresh();
    }
    void onDoubleClick(wxMouseEvent& e) {
        finishEdit(true, false);
        WatchCtrl& ctrl = m_control;
        const wxPoint p = unscrolled(e.GetPosition());
        const int row = rowAt(p), column = columnAt(p.x);
        if (!ctrl.list || row < 0 || row >= ctrl.rowCount()) return;
        if (ctrl.isNewWatchRow(row)) {
            if (ctrl.canEdit(row, 0)) openEditor(row, 0);
            return;
        }
        const WatchElement* element = ctrl.list->findByRow(row);
        if (element && (column > 0 || p.x > element->getDepth() * 16 + 18) && ctrl.canEdit(row, column))
            openEditor(row, column);
    }
    void onKey(wxKeyEvent& e) {
        WatchCtrl& ctrl = m_control;
        const int key = e.GetKeyCode();
        if (key == WXK_DELETE && m_selected >= 0) {
            ctrl.deleteRow(m_selected);
            m_selected = std::min(m_selected, ctrl.rowCount() - 1);
            refreshRows();
        } else if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_F2) && m_selected >= 0) {
            if (ctrl.canEdit(m_selected, 0)) openEditor(m_selected, 0);
        } else if ((key == WXK_UP || key == WXK_DOWN) && ctrl.rowCount() > 0) {
            m_selected = std::clamp(m_selected + (key == WXK_UP ? -1 : 1), 0, ctrl.rowCount() - 1);
            ensureVisible(m_selected);
            m_rows->Refresh();
        } else {
            e.Skip();
        }
    }
    void ensureVisible(int row) {
        int ppuX = 0, ppuY = 0, startX = 0, startY = 0;
        m_rows->GetScrollPixelsPerUnit(&ppuX, &ppuY);
        m_rows->GetViewStart(&startX, &startY);
        if (ppuY <= 0) return;
        const int h = rowHeight(), top = startY * ppuY, visible = m_rows->GetClientSize().y;
        if (row * h < top) m_rows->Scroll(-1, row * h / ppuY);
        else if ((row + 1) * h > top + visible) m_rows->Scroll(-1, ((row + 1) * h - visible + ppuY - 1) / ppuY);
    }
    // The box over the cell, holding the cell's text selected; it has the
    // keyboard focus.
    void openEditor(int row, int column) {
        WatchCtrl& ctrl = m_control;
        if (row < 0 || !ctrl.canEdit(row, column)) return;
        finishEdit(true, false);
        if (columnWidth(column) <= 4) return;
        ensureVisible(row);
        const int indent = column == 0 ? 18 : 0;
        int x = 0, y = 0;
        m_rows->CalcScrolledPosition(columnLeft(column), row * rowHeight(), &x, &y);
        const int width = std::min(columnWidth(column) - indent, m_rows->GetClientSize().x - x - indent);
        auto* editor =
            new wxTextCtrl(m_rows, 4100, wxString::FromUTF8(ctrl.editText(row, column, WatchBar::hexadecimalDisplay())),
                           wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
        editor->SetFont(m_rows->GetFont());
        // The box is as high as the row and a pixel more on each side, or
        // as high as the toolkit draws such a box, centred on the row.
        const int height = std::max(rowHeight() + 2, editor->GetBestSize().y);
        editor->SetSize(x + indent, y + rowHeight() / 2 - height / 2, std::max(20, width), height);
        m_editor = editor;
        m_editRow = row;
        m_editColumn = column;
        m_cancelled = false;
        editor->SetFocus();
        editor->SelectAll();
        editor->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { finishEdit(true, true); });
        editor->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& k) {
            if (k.GetKeyCode() == WXK_ESCAPE) finishEdit(false, true);
            else k.Skip();
        });
        // The editing keys the main window takes for its own commands (Ctrl
        // with C, V, X, Z, Y, A: the source's clipboard and undo) work on
        // the box while it is open.
        editor->Bind(wxEVT_CHAR_HOOK, [editor](wxKeyEvent& k) {
            if (!k.ControlDown() || k.AltDown()) {
                k.Skip();
                return;
            }
            switch (k.GetKeyCode()) {
                case 'C': editor->Copy(); break;
                case 'V': editor->Paste(); break;
                case 'X': editor->Cut(); break;
                case 'Z': editor->Undo(); break;
                case 'Y': editor->Redo(); break;
                case 'A': editor->SelectAll(); break;
                default: k.Skip(); break;
            }
        });
        editor->Bind(wxEVT_KILL_FOCUS, [this, editor](wxFocusEvent& f) {
            f.Skip();
            if (m_editor == editor) finishEdit(true, false);
        });
        // The box grows with its text, up to the list's right edge.
        editor->Bind(wxEVT_TEXT, [this, editor](wxCommandEvent& t) {
            t.Skip();
            const int needed = editor->GetTextExtent(editor->GetValue()).x + 5 + 8;
            const wxRect r = editor->GetRect();
            if (r.width < needed)
                editor->SetSize(r.x, r.y, std::min(needed, m_rows->GetClientSize().x - r.x), r.height);
        });
    }
    // The end of an edit: kept, the typed text goes to the presenter.
    // refocus gives the keyboard back to the rows (Enter, Escape); a box
    // that lost it to another window leaves it there.
    void finishEdit(bool keep, bool refocus) {
        if (!m_editor) return;
        wxTextCtrl* editor = m_editor;
        m_editor = nullptr;
        const std::string text = editor->GetValue().utf8_string();
        const bool cancelled = !keep || m_cancelled;
        if (refocus) m_rows->SetFocus();
        editor->Hide();
        CallAfter([editor] { editor->Destroy(); });
        if (!cancelled) m_control.endEdit(m_editRow, m_editColumn, text, WatchBar::hexadecimalDisplay());
        refreshRows();
    }

    WatchCtrl& m_control;
    WatchHeader* m_header = nullptr;
    wxScrolledWindow* m_rows = nullptr;
    std::vector<int> m_widths;
    int m_selected = -1;
    int m_lastClickRow = -1, m_lastClickColumn = -1;
    wxTextCtrl* m_editor = nullptr;
    int m_editRow = -1, m_editColumn = -1;
    bool m_cancelled = false;
};

// The watch window's menu: the display radix and the two sorts.
void showWatchMenu(wxWindow* at, WatchBar& bar, WatchListView* view) {
    CommandMenu menu;
    menu.appendCheck(40010, "Hexadecimal display")->Check(WatchBar::hexadecimalDisplay());
    menu.appendSeparator();
    menu.append(61869, "Sort Ascending");
    menu.append(61870, "Sort Descending");
    switch (menu.popup(at)) {
        case 40010: bar.showValuesInRadix(WatchBar::hexadecimalDisplay() ? 10 : 16); break;
        case 61869: bar.control().sortByExpression(0); break;
        case 61870: bar.control().sortByExpression(1); break;
        default: return;
    }
    view->refreshRows();
}

void fillWatchBar(BarPanel* panel, WatchBar& bar) {
    auto* view = new WatchListView(panel, bar.control());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    panel->SetSizer(sizer);
    panel->render = [view] { view->refreshRows(); };
    WatchBar* watch = &bar;
    view->Bind(wxEVT_CONTEXT_MENU, [watch, view](wxContextMenuEvent&) { showWatchMenu(view, *watch, view); });
}

}  // namespace

wxWindow* newMaskedEditView(wxWindow* parent, MaskedEdit& edit, std::function<void()>& render,
                            const std::string& title) {
    auto* view = new MaskedEditView(parent, edit, title);
    render = [view] { view->render(); };
    return view;
}

wxWindow* newWatchListView(wxWindow* parent, WatchCtrl& control, std::function<void()>& refresh) {
    auto* view = new WatchListView(parent, control);
    refresh = [view] { view->refreshRows(); };
    return view;
}

namespace {

std::unique_ptr<IDebugBarWindow> makeWindow(wxFrame* frame, BaseDebugBar& bar, int barId) {
    if (!frame) return nullptr;
    wxAuiManager* aui = wxAuiManager::GetManager(frame);
    if (!aui) return nullptr;
    auto* panel = new BarPanel(frame, bar);
    if (fillMoreDebugPane(panel, bar, panel->render)) {
    } else if (auto* b = dynamic_cast<MemoryBar*>(&bar)) fillMemoryBar(panel, *b);
    else if (auto* r = dynamic_cast<RegisterBar*>(&bar)) fillMaskedBar(panel, r->edit(), bar);
    else if (auto* c = dynamic_cast<ClockBar*>(&bar)) fillMaskedBar(panel, c->edit(), bar);
    else if (auto* s = dynamic_cast<CallStackBar*>(&bar)) fillCallStackBar(panel, *s);
    else if (auto* w = dynamic_cast<WatchBar*>(&bar)) fillWatchBar(panel, *w);
    else if (auto* d = dynamic_cast<DisasmBar*>(&bar)) fillDisasmBar(panel, *d, panel->render);
    panel->keepTipOffControls();
    const wxSize client = frame->GetClientSize();
    // The Registers get a row of their own above the other windows: at the
    // frame's full width every register, PC among them, shows in two or
    // three lines, where a share of the one row hid the last ones.
    const bool registers = bar.className() == "RegisterBar";
    // The Trace lists thousands of frames: below its button row and header
    // it gets the most the docking allows a bottom row (a third of the
    // frame), not the two or three rows of the other windows' height.
    const bool trace = bar.className() == "TraceBar";
    const int height = registers ? 92 : trace ? std::max(130, client.y / 3) : 130;
    aui->AddPane(panel, wxAuiPaneInfo()
                            .Name(wxString::FromUTF8(debugPaneName(bar.className(), barId)))
                            .Caption(wxString::FromUTF8(bar.title()))
                            .Bottom()
                            .Layer(0)
                            .Row(registers ? 1 : 0)
                            .BestSize(std::max(200, client.x * 7 / 10), height)
                            .MinSize(std::max(120, panel->GetMinSize().x), 60)
                            .Hide());
    aui->Update();
    return std::make_unique<WxDebugBarWindow>(frame, bar, panel);
}

// The bar ids the manager gives, known before attachWindow: the next id of
// the bar's kind that no bar holds.
int barIdFor(DebugBarManager& manager, BaseDebugBar& bar) {
    for (const DebugBarKind& kind : debugBarKinds()) {
        if (bar.className() != kind.className) continue;
        for (int n = 0; n < kind.count; ++n) {
            const std::string title =
                n == 0 ? std::string(kind.title) : std::string(kind.title) + " (" + std::to_string(n + 1) + ")";
            if (title == bar.title()) return kind.barId + n;
        }
    }
    (void)manager;
    return 0;
}

}  // namespace

void installDebugWindowViews(DebugBarManager& manager, std::function<wxFrame*()> frame) {
    if (!frame) frame = [] { return wxTheApp ? dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow()) : nullptr; };
    DebugBarManager* m = &manager;
    manager.setWindowMaker([frame, m](BaseDebugBar& bar) { return makeWindow(frame(), bar, barIdFor(*m, bar)); });
}

void installProgramDebugWindows() {
    DebugBarManager* manager = installDebugWindows();
    installDebugWindowViews(*manager);
    installBreakpointsDialog();
    installEventDialogs();
}
