// The Disassembly window as a read-only styled text with a marker margin
// (red or white octagon for a breakpoint, yellow arrow for the program
// counter) under an address box; its context menu and keys go to the
// presenter. The two dialogs it opens are laid out in sizers.
#include "disasmwx.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/print.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <vector>

#include "baseeditctrl.h"
#include "breakpointdlg.h"
#include "commandmenu.h"
#include "commandtable.h"
#include "debuginfo.h"
#include "disasmbar.h"
#include "disasmtofiledlg.h"
#include "mainframe.h"
#include "uiseams.h"

namespace {

// Program strings are UTF-8 and wx controls hold wxString, so text crosses that border through
// this pair: wx() on the way into a control, utf8() on the way out.
wxString wx(const std::string& s) { return wxString::FromUTF8(s); }
std::string utf8(const wxString& s) { return s.utf8_string(); }

// The values double as the styled text's marker numbers and as bit positions in its margin mask.
// Higher numbered markers are drawn over lower ones, so the arrow must keep the largest value to
// appear on top of an octagon.
enum Marker { kRedOctagon = 0, kWhiteOctagon = 1, kArrow = 2 };

// The margin glyphs, drawn to the margin's geometry: an octagon inside the
// square of side 2l and the arrow over it. Each is an image with alpha, its
// background transparent, so the arrow drawn over a breakpoint leaves the
// octagon showing around it.
void drawGlyph(wxDC& dc, Marker kind, int size) {
    // For size 14 this gives m = 13, l = 6, o = 12, t = 4 and u = 8, so the octagon runs from 1 to
    // 13 on both axes with its corners cut at 5 and 9.
    const int g = 1, h = 1, m = size - 1;
    const int l = std::min(size - h - 1, m - g) / 2;
    // Adding o % 3 makes u equal to o - t even when o is not a multiple of 3, which keeps the
    // shape symmetric: for o = 14, t is 4 and u is 10.
    const int o = 2 * l, t = o / 3, u = 2 * t + o % 3;
    dc.SetPen(*wxBLACK_PEN);
    if (kind == kArrow) {
        // The shaft lies between t and u, and the head spans the full height. The tip is clamped
        // to m: at size 14 it would fall at x = 15, outside the image, and is drawn at 13.
        const wxPoint arrow[] = {{g + t, h + t}, {g + u, h + t}, {g + u, h},    {std::min(g + l + u, m), h + l},
                                 {g + u, h + o}, {g + u, h + u}, {g + t, h + u}};
        dc.SetBrush(wxBrush(wxColour(255, 255, 0)));
        dc.DrawPolygon(7, arrow);
    } else {
        const wxPoint octagon[] = {{g + t, h},     {g + u, h},     {g + o, h + t}, {g + o, h + u},
                                   {g + u, h + o}, {g + t, h + o}, {g, h + u},     {g, h + t}};
        dc.SetBrush(wxBrush(kind == kRedOctagon ? wxColour(255, 0, 0) : wxColour(255, 255, 255)));
        dc.DrawPolygon(8, octagon);
    }
}

// The glyph drawn once on white and once on black: where the two agree the
// pixel is opaque, where they differ by the full range it is background;
// between, the edge's coverage. Row-major RGBA as the styled text takes it.
std::vector<unsigned char> glyphPixels(Marker kind, int size) {
    auto render = [&](const wxColour& background) {
        wxBitmap bitmap(size, size, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        drawGlyph(dc, kind, size);
        // The bitmap has to be released from the memory DC before it is converted, as its contents
        // are not dependable while it is still selected.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    const wxImage onWhite = render(*wxWHITE), onBlack = render(*wxBLACK);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The channel with the largest difference decides. The trailing 0 keeps the spread
            // from going negative, so alpha stays within 0 to 255.
            const int spread =
                std::max({onWhite.GetRed(x, y) - onBlack.GetRed(x, y), onWhite.GetGreen(x, y) - onBlack.GetGreen(x, y),
                          onWhite.GetBlue(x, y) - onBlack.GetBlue(x, y), 0});
            const int alpha = 255 - std::min(spread, 255);
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            // The black rendering holds each colour already scaled by its coverage, so dividing by
            // alpha restores the full colour. A red edge pixel that reads 128 on black, with a
            // spread of 127, gets alpha 128 and red 128 * 255 / 128 = 255. With alpha 0 the
            // division is skipped and the pixel is all zero.
            const int black[] = {onBlack.GetRed(x, y), onBlack.GetGreen(x, y), onBlack.GetBlue(x, y)};
            for (int c = 0; c < 3; ++c)
                p[c] = alpha ? static_cast<unsigned char>(std::min(255, black[c] * 255 / alpha)) : 0;
            p[3] = static_cast<unsigned char>(alpha);
        }
    return pixels;
}

// --- Save Disassembly To File ---

bool runSaveDialog(wxWindow* parent, DisasmEditController::SaveChoice& choice) {
    // The presenter d holds the values while the dialog is open. It is seeded from choice, and
    // choice is written back only after OK was accepted, so a cancelled dialog leaves the caller's
    // values as they were.
    DisasmToFileDlg d;
    d.startText = choice.start;
    d.endText = choice.end;
    d.fileName = choice.fileName;
    d.includeOpcodes = choice.opcodes;
    wxDialog dialog(parent, wxID_ANY, "Save Disassembly To File", wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, &dialog);
    // Three columns: label, field, browse button. The address rows have no button, so each adds an
    // empty spacer to fill its third cell; without it the next label would slide up into that
    // column.
    auto* grid = new wxFlexGridSizer(3, 4, 4);
    grid->AddGrowableCol(1);
    auto* file = new wxTextCtrl(&dialog, 1209, wx(d.fileName), wxDefaultPosition, wxSize(260, -1));
    file->SetMaxLength(DisasmToFileDlg::kMaxFileName);
    auto* browse = new wxButton(&dialog, 1059, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    auto* start = new wxTextCtrl(&dialog, 1207, wx(d.startText));
    start->SetMaxLength(DisasmToFileDlg::kMaxAddress);
    auto* end = new wxTextCtrl(&dialog, 1003, wx(d.endText));
    end->SetMaxLength(DisasmToFileDlg::kMaxAddress);
    grid->Add(new wxStaticText(&dialog, wxID_ANY, "File Name:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(file, 1, wxEXPAND);
    grid->Add(browse);
    grid->Add(new wxStaticText(&dialog, 1690, "Start Address (Hex):"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(start, 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(&dialog, 1691, "End Address (Hex):"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(end, 1, wxEXPAND);
    grid->AddSpacer(0);
    group->Add(grid, 0, wxEXPAND | wxALL, 4);
    auto* opcodes = new wxCheckBox(&dialog, 1755, "Include Opcodes");
    opcodes->SetValue(d.includeOpcodes);
    group->Add(opcodes, 0, wxALL, 4);
    top->Add(group, 1, wxEXPAND | wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(&dialog, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(&dialog, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 6);
    dialog.SetSizerAndFit(top);
    // The handlers capture locals by reference, which holds because ShowModal does not return
    // until the dialog has ended and the locals outlive it.
    browse->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        // wxFileDialog wants descriptions and patterns alternating in one string, split by bars,
        // so two filters become "A|*.a|B|*.b".
        wxString wildcard;
        for (const XPromptFileFilter& f : d.browseFilters()) {
            if (!wildcard.empty()) wildcard += "|";
            wildcard += wx(f.description) + "|" + wx(f.patterns);
        }
        wxFileDialog chooser(&dialog, wx(d.browseTitle()), "", file->GetValue(), wildcard,
                             wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (chooser.ShowModal() == wxID_OK) {
            // The chosen path goes through the presenter, and the field then shows whatever name
            // the presenter holds. ChangeValue sets it without raising a text event.
            d.setChosenFile(utf8(chooser.GetPath()));
            file->ChangeValue(wx(d.fileName));
        }
    });
    // The event is not skipped, so wxDialog's own closing on OK does not run. The dialog ends only
    // when the presenter's onOk accepts the values; otherwise it stays open for another try.
    ok->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        d.fileName = utf8(file->GetValue());
        d.startText = utf8(start->GetValue());
        d.endText = utf8(end->GetValue());
        d.includeOpcodes = opcodes->GetValue();
        const bool accepted = d.onOk();
        // The addresses are shown again whether or not they were accepted, so the fields match
        // what onOk left in the strings.
        start->ChangeValue(wx(d.startText));
        end->ChangeValue(wx(d.endText));
        if (accepted) dialog.EndModal(wxID_OK);
    });
    if (dialog.ShowModal() != wxID_OK) return false;
    choice.start = d.startText;
    choice.end = d.endText;
    choice.fileName = d.fileName;
    choice.opcodes = d.includeOpcodes;
    return true;
}

// --- the pane ---

class DisasmView {
public:
    // The controller's pane() is the model and the styled text its display. render() pushes the
    // model into the control, and syncFromPane() pulls caret and scroll position back. Most
    // handlers follow one pattern: sync if the position matters, call the controller, then render.
    // The controller reference is taken from the bar, so the bar must outlive the view.
    DisasmView(wxPanel* panel, DisasmBar& bar) : m_bar(bar), m_controller(bar.controller()) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* strip = new wxBoxSizer(wxHORIZONTAL);
        strip->Add(new wxStaticText(panel, wxID_ANY, " Address:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        // Without wxTE_PROCESS_ENTER the box would not send the text-enter event bound below.
        m_address = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
        strip->Add(m_address, 1, wxEXPAND);
        sizer->Add(strip, 0, wxEXPAND | wxALL, 2);
        m_pane =
            new wxStyledTextCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, "Disassembly");
        wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
        // Order matters here: StyleClearAll copies the default style to all the others, so the
        // font must be set before it and the green of style 8 after it. render() gives style 8 to
        // annotation lines.
        m_pane->StyleSetFont(wxSTC_STYLE_DEFAULT, font);
        m_pane->StyleClearAll();
        m_pane->StyleSetForeground(8, wxColour(0, 128, 0));
        m_pane->SetMarginWidth(0, 0);
        m_pane->SetMarginType(1, wxSTC_MARGIN_SYMBOL);
        m_pane->SetMarginWidth(1, 18);
        m_pane->SetMarginSensitive(1, true);
        // Bits 0 to 2, one for each Marker value; a marker whose bit is missing from the mask
        // would not be drawn as a symbol in this margin.
        m_pane->SetMarginMask(1, 0x7);
        const int size = 14;
        // The width and height must be set before the images are defined, because the control uses
        // them to read the bare pixel buffer that glyphPixels returns.
        m_pane->RGBAImageSetWidth(size);
        m_pane->RGBAImageSetHeight(size);
        for (Marker kind : {kRedOctagon, kWhiteOctagon, kArrow})
            m_pane->MarkerDefineRGBAImage(kind, glyphPixels(kind, size).data());
        m_pane->SetReadOnly(true);
        m_pane->SetCaretLineVisible(true);
        m_pane->SetCaretLineBackground(wxColour(232, 240, 255));
        m_pane->SetUseHorizontalScrollBar(false);
        sizer->Add(m_pane, 1, wxEXPAND);
        panel->SetSizer(sizer);

        m_address->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
            // After the jump the focus moves to the pane, so that the arrow and page keys act on
            // the code rather than on the address box.
            m_controller.addressEntered(utf8(m_address->GetValue()));
            render();
            m_pane->SetFocus();
        });
        // Caret moves and scrolling done by the control itself reach the model this way.
        m_pane->Bind(wxEVT_STC_UPDATEUI, [this](wxStyledTextEvent& e) {
            e.Skip();
            syncFromPane();
        });
        m_pane->Bind(wxEVT_KEY_DOWN, &DisasmView::onKey, this);
        m_pane->Bind(wxEVT_CONTEXT_MENU, &DisasmView::onContextMenu, this);
        m_pane->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            m_controller.caretFollows = true;
            e.Skip();
        });
        // A breakpoint toggles on a double-click in the margin (a single
        // click there does nothing). The pane does its own handling of the
        // click first; the toggle comes after it, on the clicked line.
        m_pane->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
            e.Skip();
            const int margin = m_pane->GetMarginWidth(0) + m_pane->GetMarginWidth(1);
            // Only clicks left of the text count, less half a character's width. With the margins
            // 18 wide in total and a digit 8 wide, x up to 14 toggles and 15 does not.
            if (e.GetX() > margin - m_pane->TextWidth(wxSTC_STYLE_DEFAULT, "0") / 2) return;
            // The line is looked up just right of the margin at the height of the click, as a
            // position belongs to the text area.
            const int line = m_pane->LineFromPosition(m_pane->PositionFromPoint(wxPoint(margin + 1, e.GetY())));
            // The deferred call may run after the window is gone. The view is deleted along with
            // its panel, so the weak reference is tested before anything is reached through this.
            wxWeakRef<wxStyledTextCtrl> pane(m_pane);
            m_pane->CallAfter([this, pane, line] {
                if (!pane) return;
                m_controller.marginDoubleClick(line);
                render();
            });
        });
        m_pane->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
            syncFromPane();
            if (e.GetWheelRotation() > 0 && m_pane->GetFirstVisibleLine() == 0) {
                m_controller.lineUp();
                render();
            } else if (e.GetWheelRotation() < 0 &&
                       m_pane->GetFirstVisibleLine() + m_pane->LinesOnScreen() >= m_pane->GetLineCount()) {
                m_controller.lineDown();
                render();
            } else {
                e.Skip();
            }
        });
        // These callbacks hold this, so they must be cleared before the view is deleted;
        // fillDisasmBar does that when the panel is destroyed.
        m_controller.askSaveRange = [this](DisasmEditController::SaveChoice& choice) {
            return runSaveDialog(m_pane, choice);
        };
        m_controller.editBreakpoints = [this] { runBreakpointsDialog(m_pane); };
        m_controller.copySelection = [this] { m_pane->Copy(); };
        wxWeakRef<wxStyledTextCtrl> pane(m_pane);
        m_bar.focusView = [pane] {
            if (pane) pane->SetFocus();
        };
    }

    void render() {
        DisasmPane& p = m_controller.pane();
        // While this is set, syncFromPane does nothing. Replacing the text resets the control's
        // caret and scrolling, and an update event arriving midway would overwrite the model's
        // caretLine and firstVisible before they are applied at the end.
        m_rendering = true;
        // The text is replaced only when its revision or line count differs, as a refill would
        // drop the user's selection. An empty control still counts one line, hence the max: a
        // model with 0 lines matches a control with 1.
        if (m_revision != p.textRevision || m_pane->GetLineCount() != std::max(1, p.lineCount())) {
            m_revision = p.textRevision;
            // The control refuses changes made by code too while it is read-only, so the flag is
            // lifted just for the refill.
            m_pane->SetReadOnly(false);
            m_pane->SetText(wx(p.text()));
            m_pane->StartStyling(0);
            // The whole text goes back to style 0 first; then the annotation lines alone are given
            // style 8.
            m_pane->SetStyling(m_pane->GetTextLength(), 0);
            for (int i = 0; i < p.lineCount(); ++i) {
                if (!(p.lines[i].flags & kDisasmAnnotation)) continue;
                m_pane->StartStyling(m_pane->PositionFromLine(i));
                m_pane->SetStyling(m_pane->GetLineLength(i), 8);
            }
            m_pane->SetReadOnly(true);
        }
        // Markers are rebuilt on each call, even when the text is kept, since breakpoints and the
        // program counter can change without a new text revision.
        m_pane->MarkerDeleteAll(kRedOctagon);
        m_pane->MarkerDeleteAll(kWhiteOctagon);
        m_pane->MarkerDeleteAll(kArrow);
        DisasmTarget& target = DisasmTarget::current();
        const bool activated = target.breakpointsActivated();
        for (int i = 0; i < p.lineCount(); ++i) {
            const DisasmPaneLine& line = p.lines[i];
            if (line.flags & kDisasmBreakpoint) {
                bool enabled = false;
                // The line's data identifies the breakpoint to the target. Red needs both the
                // breakpoint enabled and breakpoints activated as a whole, so an enabled one turns
                // white while activation is off. If the lookup fails, the line gets no octagon.
                if (target.breakpointEnabled(static_cast<int>(line.data), enabled))
                    m_pane->MarkerAdd(i, enabled && activated ? kRedOctagon : kWhiteOctagon);
            }
            if (line.flags & kDisasmProgramCounter) m_pane->MarkerAdd(i, kArrow);
        }
        // GotoPos scrolls the caret into view and may shift the top line, so the first visible
        // line is set again after it.
        m_pane->SetFirstVisibleLine(p.firstVisible);
        m_pane->GotoPos(m_pane->PositionFromLine(p.caretLine));
        m_pane->SetFirstVisibleLine(p.firstVisible);
        m_rendering = false;
    }

private:
    // The reverse of render(): it copies caret line, top line and page size into the model. The
    // page size is kept at 1 or more, even when the pane is too low to show a line.
    void syncFromPane() {
        if (m_rendering) return;
        DisasmPane& p = m_controller.pane();
        p.caretLine = m_pane->GetCurrentLine();
        p.firstVisible = m_pane->GetFirstVisibleLine();
        p.linesPerPage = std::max(1, m_pane->LinesOnScreen());
    }
    void onKey(wxKeyEvent& e) {
        // The controller works from the model's caret, so the model is brought up to date before
        // any key is acted on.
        syncFromPane();
        DisasmPane& p = m_controller.pane();
        const bool plain = !e.ControlDown() && !e.ShiftDown() && !e.AltDown();
        switch (e.GetKeyCode()) {
            case WXK_F9:
                // With a modifier held, the break leaves the switch and the key goes on to the
                // control through Skip.
                if (!plain) break;
                m_controller.onCommand(ID_EDIT_TOGGLE_BREAKPOINT);
                render();
                return;
            case WXK_UP:
                // Up is taken over only on the very first line with nothing left to scroll;
                // anywhere else the control moves the caret itself.
                if (plain && p.caretLine == p.firstVisible && p.firstVisible == 0) {
                    m_controller.lineUp();
                    render();
                    return;
                }
                break;
            case WXK_DOWN:
                if (plain && p.caretLine == p.lineCount() - 1) {
                    m_controller.lineDown();
                    render();
                    return;
                }
                break;
            case WXK_PAGEDOWN:
                // Plain page keys go to the controller wherever the caret is, unlike the arrows.
                if (plain) {
                    m_controller.pageDown();
                    render();
                    return;
                }
                break;
            case WXK_PAGEUP:
                if (plain) {
                    m_controller.pageUp();
                    render();
                    return;
                }
                break;
            default: break;
        }
        e.Skip();
    }
    void onContextMenu(wxContextMenuEvent& e) {
        if (m_pane->GetLineCount() == 0) return;
        wxPoint at = e.GetPosition();
        // A menu opened from the keyboard has no position and keeps the caret where it is. For a
        // mouse click the caret first moves to the clicked line, and the sync that follows makes
        // the menu and its command apply to that line.
        if (at != wxDefaultPosition) {
            at = m_pane->ScreenToClient(at);
            const int line = m_pane->LineFromPosition(m_pane->PositionFromPoint(at));
            m_pane->GotoLine(line);
        }
        syncFromPane();
        CommandMenu menu;
        for (const DisasmEditController::MenuItem& item : m_controller.contextMenu()) {
            if (item.command == 0) {
                menu.appendSeparator();
                continue;
            }
            // A menu item's kind is fixed when it is created, and Check is valid only on a check
            // item, so the two commands that show a tick are picked out before appending.
            const bool checkable = item.command == 40191 || item.command == 40192;
            wxMenuItem* entry = menu.append(item.command, wx(item.caption), checkable ? wxITEM_CHECK : wxITEM_NORMAL);
            // This command copies the selection further down, so it depends on whether the pane
            // has one rather than on the presenter's enabled flag.
            if (item.command == 57634) entry->Enable(m_pane->GetSelectionStart() != m_pane->GetSelectionEnd());
            else entry->Enable(item.enabled);
            if (checkable) entry->Check(item.checked);
        }
        const int chosen = menu.popup(m_pane);
        // A dismissed menu ends here, with no command run and no redraw.
        if (chosen == wxID_NONE) return;
        if (chosen == 57634) {
            m_pane->Copy();
        } else if (chosen == 57607) {
            // The printout is built from the pane's whole current text, whatever is selected. It
            // lives on the stack, which suffices as Print returns only when printing is over; the
            // last argument shows the print dialog first.
            wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
            RichEditPrintout printout("Disassembly", utf8(m_pane->GetText()), font);
            wxPrinter printer;
            printer.Print(m_pane, &printout, true);
        } else {
            m_controller.onCommand(chosen);
        }
        render();
    }

    DisasmBar& m_bar;
    DisasmEditController& m_controller;
    // Both controls are children of the panel, which destroys them; the view never deletes them.
    wxTextCtrl* m_address = nullptr;
    wxStyledTextCtrl* m_pane = nullptr;
    // Revision of the text last put into the control, which render() compares with the model's.
    int m_revision = -1;
    bool m_rendering = false;
};

}  // namespace

// Builds the view inside the panel and ties its life to it: the view is an ordinary heap object,
// not a window, so wx would not delete it. The caller gets a render callback that redraws the pane
// from the model.
void fillDisasmBar(wxPanel* panel, DisasmBar& bar, std::function<void()>& render) {
    auto* view = new DisasmView(panel, bar);
    panel->Bind(wxEVT_DESTROY, [view, panel, &bar](wxWindowDestroyEvent& e) {
        e.Skip();
        // Destroy events travel up from child windows too. Without this test, the end of the
        // address box alone would delete the view.
        if (e.GetEventObject() != panel) return;
        // The callbacks refer to the view or its pane, so they are cleared before the delete,
        // while the bar and its controller live on.
        bar.focusView = nullptr;
        bar.controller().askSaveRange = nullptr;
        bar.controller().editBreakpoints = nullptr;
        bar.controller().copySelection = nullptr;
        delete view;
    });
    render = [view] { view->render(); };
}

// --- Breakpoints ---

bool runBreakpointsDialog(wxWindow* parent) {
    // The presenter holds the rows and does the work; the list only mirrors them. Each button
    // press collects the list's state into the rows, runs the presenter's action and, if the
    // dialog stays open, fills the list again.
    BreakpointDlg d;
    d.initDialog();
    d.goToSource = [](const std::string& path, int line) {
        // The test keeps 0 and negative lines from reaching the unsigned cast, where -1 would
        // become 4294967295.
        return line > 0 && showSourceLine(path, static_cast<uint32_t>(line));
    };
    wxDialog dialog(parent, wxID_ANY, "Breakpoints", wxDefaultPosition, wxSize(560, 260),
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* list = new wxListCtrl(&dialog, 1218, wxDefaultPosition, wxSize(420, 220),
                                wxLC_REPORT | wxLC_NO_HEADER | wxBORDER_SUNKEN);
    // Check boxes have to be switched on before CheckItem and IsItemChecked can be used on the
    // rows.
    list->EnableCheckBoxes(true);
    list->InsertColumn(0, "", wxLIST_FORMAT_LEFT, 35);
    top->Add(list, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    struct Button {
        // The ids are the case labels of the button handler's switch, so a change here needs the
        // same change there.
        int id;
        const char* caption;
    };
    const Button upper[] = {
        {3, "&Go to Code"}, {6, "&Enable All"}, {7, "&Disable All"}, {4, "&Remove"}, {5, "Remove &All"}};
    for (const Button& b : upper) buttons->Add(new wxButton(&dialog, b.id, b.caption), 0, wxEXPAND | wxBOTTOM, 3);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(&dialog, wxID_OK, "OK"), 0, wxEXPAND | wxBOTTOM, 3);
    buttons->Add(new wxButton(&dialog, wxID_CANCEL, "Cancel"), 0, wxEXPAND);
    top->Add(buttons, 0, wxEXPAND | wxALL, 4);
    dialog.SetSizer(top);

    // The rows from the presenter, and the user's checks, focus and
    // selection back into it.
    auto fill = [&] {
        list->DeleteAllItems();
        for (std::size_t i = 0; i < d.rows().size(); ++i) {
            const BreakpointDlg::Row& row = d.rows()[i];
            const long item = list->InsertItem(static_cast<long>(i), wx(row.text));
            list->SetItemData(item, row.number);
            list->CheckItem(item, row.checked);
        }
        // The column is fitted to the longest text, with a floor of 10 pixels for when there is
        // little or nothing to measure.
        list->SetColumnWidth(0, wxLIST_AUTOSIZE);
        if (list->GetColumnWidth(0) < 10) list->SetColumnWidth(0, 10);
    };
    auto collect = [&] {
        // Rows and list items are matched by index, which holds because fill inserts them in the
        // presenter's order. With no focused item this is -1, and no row is marked as focused.
        const long focused = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        for (std::size_t i = 0; i < d.rows().size(); ++i) {
            BreakpointDlg::Row& row = d.rows()[i];
            const long item = static_cast<long>(i);
            row.checked = list->IsItemChecked(item);
            row.selected = list->GetItemState(item, wxLIST_STATE_SELECTED) != 0;
            row.focused = item == focused;
        }
    };
    fill();
    // Button events rise from the buttons to the dialog, so one handler serves them all.
    // Collecting comes first, as actions such as removeSelected depend on the checks and selection
    // the user has just made.
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
        collect();
        switch (e.GetId()) {
            case 3:
                // The dialog closes only if the jump succeeded; otherwise it stays open with the
                // list untouched.
                if (d.goToCode()) dialog.EndModal(wxID_OK);
                return;
            case 4: d.removeSelected(); break;
            case 5: d.removeAll(); break;
            case 6: d.enableAll(true); break;
            case 7: d.enableAll(false); break;
            case wxID_OK:
                d.onOk();
                dialog.EndModal(wxID_OK);
                return;
            // Cancel lands here and is passed on to wxDialog's own handling, which closes the
            // dialog without calling the presenter's onOk.
            default: e.Skip(); return;
        }
        fill();
    });
    return dialog.ShowModal() == wxID_OK;
}

// Registers the dialog under its command number, so it can be opened through DialogMakers without
// the caller knowing this code.
void installBreakpointsDialog() {
    DialogMakers::registerMaker(32926, [](MainFrame&) {
        const bool ok = runBreakpointsDialog(nullptr);
        // The window's marks follow what OK changed.
        if (auto* bars = dynamic_cast<DebugBarManager*>(debugBarManager()))
            if (auto* bar = dynamic_cast<DisasmBar*>(bars->findBar("Disassembly"))) {
                // Reached only if the manager is a DebugBarManager and has the Disassembly bar; a
                // failed cast gives null and the step is skipped. The marks are updated before the
                // redisplay that shows them, and this runs after Cancel as well.
                bar->controller().markBreakpoints();
                bar->redisplay();
            }
        // The usual Windows dialog results: 1 for OK, 2 for Cancel.
        return ok ? 1 : 2;
    });
}
