// The output bar's window and its panes.
#include "outputwindow.h"

#include <algorithm>

#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "baseeditcontroller.h"
#include "paneprintout.h"

namespace {
// FromUTF8 gives an empty string when the bytes are not valid UTF-8, so such text shows as nothing
// rather than garbled.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
}  // namespace

// A page starts small: the toolkit takes a page's first size for the least
// it may get, and the text control's own default (200 by 100) with the tabs
// below it is more than the Output bar's first height, which the toolkit
// then reports as a failed size assertion at every layout.
OutputPaneWindow::OutputPaneWindow(wxWindow* parent, OutputBar& bar, int index, unsigned)
    : wxStyledTextCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(40, 20)), m_bar(bar), m_index(index) {
    const wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleSetForeground(wxSTC_STYLE_DEFAULT, wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    StyleSetBackground(wxSTC_STYLE_DEFAULT, wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    // Copies the default style to all the others, so the font and colours have to be set before
    // it; set later, they would not reach the other styles.
    StyleClearAll();
    SetMarginWidth(1, 0);
    SetLexer(wxSTC_LEX_NULL);
    SetUseHorizontalScrollBar(true);
    SetCaretLineVisible(false);
    // Read-only refuses the program's own edits as well as typing, which is why appendText and
    // clear lift it around their changes.
    SetReadOnly(true);
    UsePopUp(wxSTC_POPUP_NEVER);
    Bind(wxEVT_STC_DOUBLECLICK, [this](wxStyledTextEvent& e) {
        // An event without a line falls back to the caret's line. The line is taken now, because
        // the caret may have moved by the time the deferred call runs.
        const int line = e.GetLine() >= 0 ? e.GetLine() : LineFromPosition(GetCurrentPos());
        // Deferred until the double click has been dealt with, so the pane's reaction may move the
        // focus or selection without the control's own mouse handling interfering. The pane is
        // looked up only then, and may be null.
        CallAfter([this, line] {
            if (BaseOutputCtrl* p = pane()) p->onDoubleClick(line);
        });
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F4 && !e.HasAnyModifiers()) {
            if (BaseOutputCtrl* p = pane()) p->onKey(PANE_KEY_F4);
            return;
        }
        if (onControllerKey(e)) return;
        // Keys nobody claimed go on to the text control, which does its usual caret movement and
        // copying.
        e.Skip();
    });
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
        BaseOutputCtrl* p = pane();
        if (!p || e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
            e.Skip();
            return;
        }
        const BaseEditController controller(p->model());
        const int lines = controller.onMouseWheel(e.GetWheelRotation(), std::max(1, e.GetLinesPerAction()),
                                                  GetFirstVisibleLine(), LinesOnScreen());
        // The event is not skipped here, so the control does not scroll a second time by itself; a
        // result of 0 leaves the view where it is.
        if (lines) LineScroll(0, lines);
    });
    Bind(wxEVT_STC_UPDATEUI, [this](wxStyledTextEvent& e) {
        e.Skip();
        // Updates also come from panes without the focus, for instance when text is appended; only
        // the focused one may report its caret. The focus handler below covers the switch between
        // panes.
        if (HasFocus())
            if (BaseOutputCtrl* p = pane()) p->updateCaretStatus();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        if (BaseOutputCtrl* p = pane()) p->updateCaretStatus();
    });
    Bind(wxEVT_CONTEXT_MENU, &OutputPaneWindow::onContextMenu, this);
}

// Returns true when the key was used up. The controller lives for this one key: the control's
// selection is copied in, the controller moves it, and the result is copied back to the control.
bool OutputPaneWindow::onControllerKey(wxKeyEvent& e) {
    BaseOutputCtrl* p = pane();
    if (!p) return false;
    const int key = e.GetKeyCode();
    // Ctrl together with Alt does not count, since AltGr can arrive as that pair.
    const bool ctrl = e.ControlDown() && !e.AltDown();
    BaseEditController controller(p->model());
    controller.setPrinter([this] { printOutputPane(this, paneName()); });
    if (controller.preTranslateKey(key == WXK_F1 ? PANE_KEY_F1 : key == 'P' ? PANE_KEY_P : 0, ctrl)) return true;
    const auto toPos = [this](int at) {
        const int line = LineFromPosition(at);
        // The column is an offset from the line's start, not a display column: with a line
        // starting at 120, position 125 becomes column 5, and toAt turns it back into 125.
        return EditPos{line, at - PositionFromLine(line)};
    };
    const auto toAt = [this](EditPos pos) { return PositionFromLine(pos.line) + pos.column; };
    if (key == WXK_TAB && e.ShiftDown() && !e.ControlDown() && !e.AltDown()) {
        // Shift+Tab: back to the previous tab stop (the pane is read-only,
        // so a selection of lines stays as it is).
        controller.setTabWidth(GetTabWidth());
        controller.setSelection(toPos(GetAnchor()), toPos(GetCurrentPos()));
        controller.onBackTab();
        if (!controller.hasSelection()) GotoPos(toAt(controller.caret()));
        return true;
    }
    if (!ctrl || (key != WXK_LEFT && key != WXK_RIGHT)) return false;
    // Word moves by the pane's own word rules (blanks skipped, line breaks a
    // word of their own).
    controller.setSelection(toPos(GetAnchor()), toPos(GetCurrentPos()));
    const bool extend = e.ShiftDown();
    if (key == WXK_LEFT) extend ? controller.onSelectWordLeft() : controller.onWordLeft();
    else extend ? controller.onSelectWordRight() : controller.onWordRight();
    const int caret = toAt(controller.caret());
    // The anchor goes first and the caret second, so a selection extended to the left keeps its
    // caret at the left end.
    if (extend) SetSelection(toAt(controller.anchor()), caret);
    else GotoPos(caret);
    EnsureCaretVisible();
    return true;
}

void OutputPaneWindow::onContextMenu(wxContextMenuEvent&) {
    BaseOutputCtrl* p = pane();
    if (!p) return;
    const std::vector<PaneMenuItem> items = p->contextMenu();
    if (items.empty()) return;
    wxMenu menu;
    // The pane's command serves as the menu id, so the chosen id can be compared with the PANE_
    // values directly; a dismissed menu matches none of them.
    for (const PaneMenuItem& item : items) menu.Append(item.command, wx(item.text))->Enable(item.enabled);
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    if (chosen == PANE_COPY) Copy();
    else if (chosen == PANE_CLEAR) p->onEditClear();
    else if (chosen == PANE_PRINT) printOutputPane(this, paneName());
}

std::string OutputPaneWindow::paneName() const {
    // Looked up with find, so asking for an unknown index adds no entry; the name is then just "
    // Output".
    auto it = m_bar.panes().find(m_index);
    return (it != m_bar.panes().end() ? it->second.caption : std::string()) + " Output";
}

void OutputPaneWindow::appendText(const std::string& text) {
    // The caret stays where it is; a pane whose last line was in sight keeps
    // its end in sight, as a log the user follows.
    const int lines = GetLineCount();
    // Must be measured before the text is added. With 100 lines and 20 on screen, a first visible
    // line of 80 follows (80 + 20 >= 100), while 70 stays put. After five more lines the following
    // pane scrolls to 105 - 20 = 85.
    const bool following = GetFirstVisibleLine() + LinesOnScreen() >= lines;
    SetReadOnly(false);
    AppendText(wx(text));
    SetReadOnly(true);
    SetSavePoint();
    if (following) ScrollToLine(std::max(0, GetLineCount() - LinesOnScreen()));
}

void OutputPaneWindow::clear() {
    SetReadOnly(false);
    ClearAll();
    SetReadOnly(true);
    SetSavePoint();
}

int OutputPaneWindow::caretLine() { return LineFromPosition(GetCurrentPos()); }

// A display column with tabs expanded, unlike the offsets in onControllerKey: after one leading
// tab of width 8 this is 8, where the offset is 1.
int OutputPaneWindow::caretColumn() { return GetColumn(GetCurrentPos()); }

bool OutputPaneWindow::hasSelection() { return GetSelectionStart() != GetSelectionEnd(); }

int OutputPaneWindow::selectionFirstLine() { return LineFromPosition(GetSelectionStart()); }

void OutputPaneWindow::markLine(int line, int startColumn, int endColumn) {
    const int begin = PositionFromLine(line);
    EnsureVisible(line);
    GotoLine(line);
    // The end is passed as the anchor and the start as the caret, so it is the start of the mark
    // that is kept in sight. For a line at 200 and columns 4 to 9, the anchor is 209 and the caret
    // 204.
    SetSelection(begin + endColumn, begin + startColumn);
    EnsureCaretVisible();
}

// The line end position lies before the line break, so the break is not part of the selection.
void OutputPaneWindow::selectLine(int line) { SetSelection(PositionFromLine(line), GetLineEndPosition(line)); }

void OutputPaneWindow::setFocus() { SetFocus(); }

OutputBarWindow::OutputBarWindow(wxWindow* parent, OutputBar& bar) : wxPanel(parent, wxID_ANY), m_bar(bar) {
    m_tabs = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tabs, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { m_bar.onHelp(); });
}

IOutputPaneView* OutputBarWindow::createPaneView(int index, const std::string& caption, unsigned childId) {
    // The notebook is the parent and destroys the pane; the returned pointer does not own it.
    // Pages are appended, while activateTab and paneWindow take the index as the page position, so
    // panes have to be created in index order from 0.
    auto* pane = new OutputPaneWindow(m_tabs, m_bar, index, childId);
    pane->SetName(wx(caption + " Output"));
    m_tabs->AddPage(pane, wx(caption));
    return pane;
}

void OutputBarWindow::activateTab(int index) {
    // The sign is tested before the cast, which would turn a negative index into a huge one. An
    // index without a page is ignored.
    if (index >= 0 && static_cast<std::size_t>(index) < m_tabs->GetPageCount()) m_tabs->SetSelection(index);
}

// Gives wxNOT_FOUND (-1) while there are no pages, a value activateTab and paneWindow both
// tolerate.
int OutputBarWindow::activeTab() { return m_tabs->GetSelection(); }

OutputPaneWindow* OutputBarWindow::paneWindow(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_tabs->GetPageCount()) return nullptr;
    return dynamic_cast<OutputPaneWindow*>(m_tabs->GetPage(index));
}
