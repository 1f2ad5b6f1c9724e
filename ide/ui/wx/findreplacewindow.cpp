// The Find and Replace dialogs' window.
#include "findreplacewindow.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "editorwindows.h"
#include "wxtoolkit.h"

namespace {

// Builds one modeless dialog in two variants, Find and Replace, over a presenter that holds the
// texts, the options and the enabled state of the controls. A user action copies the controls into
// the presenter, calls it, then redraws the controls from it. The presenter may let go of the
// window during such a call, so m_presenter is tested again before it is used. g_current ties the
// callbacks registered at the end to the window now open.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string std8(const wxString& text) { return std::string(text.utf8_str()); }

// The window now open, or null. A window clears it only while it still points to itself, so an old
// window that goes late cannot wipe out its successor.
FindReplaceWindow* g_current = nullptr;

// The text by value: clearing the box reports an edit that changes the
// presenter's field.
void fill(wxComboBox* box, const std::deque<std::string>* history, const std::string text) {
    // The Find variant has no replace box, so showFields passes null for it.
    if (!box) return;
    box->Clear();
    if (history)
        for (const std::string& entry : *history) box->Append(wx(entry));
    // ChangeValue sends no text event, unlike SetValue.
    box->ChangeValue(wx(text));
}

}  // namespace

FindReplaceWindow* FindReplaceWindow::current() { return g_current; }

// Controls that belong to the other variant stay null, and the rest of the class tests for null
// instead of asking m_findOnly again. The presenter must have its fields and controls state ready,
// because the constructor ends by showing them.
FindReplaceWindow::FindReplaceWindow(wxWindow* parent, CEditorFindReplaceDlg& presenter)
    : wxDialog(parent, wxID_ANY, presenter.findOnly ? "Find" : "Replace"),
      m_presenter(&presenter),
      m_findOnly(presenter.findOnly) {
    g_current = this;
    auto* boxes = new wxFlexGridSizer(2, 6, 6);
    boxes->AddGrowableCol(1);
    boxes->Add(new wxStaticText(this, wxID_ANY, "Fi&nd what:"), 0, wxALIGN_CENTER_VERTICAL);
    // The Find dialog's box shares its number with the Find box of the tool
    // bar, above what a window id may be: it goes by its name.
    m_find = new wxComboBox(this, m_findOnly ? wxID_ANY : 1032, "", wxDefaultPosition, wxSize(260, -1));
    m_find->SetName(m_findOnly ? "61447" : "1032");
    boxes->Add(m_find, 1, wxEXPAND);
    if (!m_findOnly) {
        boxes->Add(new wxStaticText(this, wxID_ANY, "Re&place with:"), 0, wxALIGN_CENTER_VERTICAL);
        m_replace = new wxComboBox(this, 1033, "", wxDefaultPosition, wxSize(260, -1));
        boxes->Add(m_replace, 1, wxEXPAND);
    }
    auto* options = new wxBoxSizer(wxVERTICAL);
    m_wholeWord = new wxCheckBox(this, 1040, "Match &whole word only");
    m_matchCase = new wxCheckBox(this, 1041, "Match &case");
    m_regex = new wxCheckBox(this, 1742, "Regular &expression");
    options->Add(m_wholeWord, 0, wxBOTTOM, 4);
    options->Add(m_matchCase, 0, wxBOTTOM, 4);
    options->Add(m_regex);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, m_findOnly ? "Direction" : "Replace in");
    if (m_findOnly) {
        // wxRB_GROUP starts a new group, so Up and Down exclude each other; Selection does the
        // same for the other variant.
        m_up = new wxRadioButton(group->GetStaticBox(), 1056, "&Up", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_down = new wxRadioButton(group->GetStaticBox(), 1057, "&Down");
        group->Add(m_up);
        group->Add(m_down);
    } else {
        m_selection =
            new wxRadioButton(group->GetStaticBox(), 1746, "&Selection", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_wholeFile = new wxRadioButton(group->GetStaticBox(), 1747, "Wh&ole file");
        group->Add(m_selection);
        group->Add(m_wholeFile);
    }
    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    lower->Add(options, 1, wxRIGHT, 12);
    lower->Add(group, 0);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(boxes, 0, wxEXPAND | wxBOTTOM, 10);
    left->Add(lower, 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    m_findNext = new wxButton(this, wxID_OK, "&Find Next");
    buttons->Add(m_findNext, 0, wxEXPAND | wxBOTTOM, 4);
    if (m_findOnly) {
        m_markAll = new wxButton(this, 3, "&MarkAll");
        buttons->Add(m_markAll, 0, wxEXPAND | wxBOTTOM, 4);
    } else {
        m_replaceOne = new wxButton(this, 1024, "&Replace");
        m_replaceAll = new wxButton(this, 1025, "Replace &All");
        buttons->Add(m_replaceOne, 0, wxEXPAND | wxBOTTOM, 4);
        buttons->Add(m_replaceAll, 0, wxEXPAND | wxBOTTOM, 4);
    }
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->Add(cancel, 0, wxEXPAND);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 1, wxALL, 10);
    top->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    // The button has the id wxID_OK, but this handler does not skip the event, so the dialog stays
    // open for the next search.
    m_findNext->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { press(CEditorFindReplaceDlg::ACTION_FIND_NEXT); });
    if (m_markAll)
        m_markAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { press(CEditorFindReplaceDlg::ACTION_MARK_ALL); });
    if (m_replaceOne)
        m_replaceOne->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { press(CEditorFindReplaceDlg::ACTION_REPLACE); });
    if (m_replaceAll)
        m_replaceAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { press(CEditorFindReplaceDlg::ACTION_REPLACE_ALL); });
    // Cancel goes through the close event, so the button and the title bar's close box tell the
    // presenter in the same way.
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        // The member is cleared before the call, so an event that arrives while the presenter
        // closes finds null and returns. The local copy still reaches the presenter. After
        // presenterGone the member is already null and the presenter is not called.
        if (CEditorFindReplaceDlg* p = m_presenter) {
            m_presenter = nullptr;
            p->onButton(CEditorFindReplaceDlg::ACTION_CLOSE);
        }
        if (g_current == this) g_current = nullptr;
        // Destroy puts off the deletion of a top-level window until idle time, so the handler can
        // still finish on this object.
        Destroy();
    });
    // The other fields are taken first, since showFields afterwards overwrites every control,
    // including what the user has just typed.
    m_regex->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        if (!m_presenter) return;
        takeFields();
        m_presenter->onRegularExpression(m_regex->GetValue());
        showFields();
    });
    // In the Find variant both pointers are null and nothing is bound.
    for (wxRadioButton* r : {m_selection, m_wholeFile})
        if (r)
            r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
                if (!m_presenter) return;
                takeFields();
                // Both buttons report through Selection's state: choosing Whole file has already
                // cleared Selection, so the presenter gets false.
                m_presenter->onReplaceIn(m_selection->GetValue());
                showFields();
            });
    // Typing updates the enabled state of the buttons but does not call showFields, which would
    // clear and refill the box under the user's cursor. Edits reported while showFields fills the
    // boxes are ignored through m_filling; otherwise the clearing would store an empty search
    // text.
    m_find->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_presenter || m_filling) return;
        m_presenter->onFindTextEdited(std8(m_find->GetValue()));
        m_findNext->Enable(m_presenter->controls.findNextEnabled);
        if (m_markAll) m_markAll->Enable(m_presenter->controls.actionsEnabled);
        if (m_replaceOne) m_replaceOne->Enable(m_presenter->controls.replaceEnabled);
        if (m_replaceAll) m_replaceAll->Enable(m_presenter->controls.actionsEnabled);
    });
    showFields();
    CentreOnParent();
}

// Called from the presenter's side, so no ACTION_CLOSE is sent back. It can run inside press,
// which is why the pointer is cleared at once while the window itself goes later.
void FindReplaceWindow::presenterGone() {
    m_presenter = nullptr;
    if (g_current == this) g_current = nullptr;
    Destroy();
}

// Needs a live presenter; each caller tests for it first. Fields whose controls this variant lacks
// keep their values, so a Find dialog leaves replaceText and replaceInSelection alone.
void FindReplaceWindow::takeFields() {
    CEditorFindReplaceDlg& p = *m_presenter;
    p.findText = std8(m_find->GetValue());
    if (m_replace) p.replaceText = std8(m_replace->GetValue());
    p.matchCase = m_matchCase->GetValue();
    p.wholeWord = m_wholeWord->GetValue();
    p.regularExpression = m_regex->GetValue();
    if (m_down) p.searchDown = m_down->GetValue();
    if (m_selection) p.replaceInSelection = m_selection->GetValue();
}

// Writes every control from the presenter and does nothing once it is gone, so handlers may call
// it after an action without a test of their own. The default button is Find Next, unless
// findNextDefault is false and there is a Replace All button to take its place.
void FindReplaceWindow::showFields() {
    if (!m_presenter) return;
    const CEditorFindReplaceDlg& p = *m_presenter;
    const CEditorFindReplaceDlg::Controls& c = p.controls;
    m_filling = true;
    fill(m_find, p.findHistory, p.findText);
    fill(m_replace, p.replaceHistory, p.replaceText);
    m_filling = false;
    m_regex->SetValue(p.regularExpression);
    // With a regular expression the box is shown unticked, whatever wholeWord holds.
    m_wholeWord->SetValue(p.wholeWord && !p.regularExpression);
    m_wholeWord->Enable(c.wholeWordEnabled);
    m_matchCase->SetValue(p.matchCase);
    // Up and Down are made together, so one test covers both; the same holds for Selection and
    // Whole file.
    if (m_up) {
        m_down->SetValue(p.searchDown);
        m_up->SetValue(!p.searchDown);
        m_up->Enable(c.upEnabled);
    }
    if (m_selection) {
        m_selection->Enable(c.selectionEnabled);
        m_selection->SetValue(p.replaceInSelection);
        m_wholeFile->SetValue(!p.replaceInSelection);
    }
    m_findNext->Enable(c.findNextEnabled);
    if (m_markAll) m_markAll->Enable(c.actionsEnabled);
    if (m_replaceOne) m_replaceOne->Enable(c.replaceEnabled);
    if (m_replaceAll) m_replaceAll->Enable(c.actionsEnabled);
    (c.findNextDefault ? m_findNext : (m_replaceAll ? m_replaceAll : m_findNext))->SetDefault();
}

void FindReplaceWindow::press(CEditorFindReplaceDlg::Action action) {
    if (!m_presenter) return;
    takeFields();
    // The view may close the dialog while it acts: the presenter is gone then.
    m_presenter->onButton(action);
    // The object is still valid here even if the action closed the dialog, because its deletion is
    // put off; the cleared pointer tells that there is nothing left to show.
    if (m_presenter) showFields();
}

void installFindReplaceWindow() {
    CEditorFindReplaceDlg::setWindowMaker(
        [](CEditorFindReplaceDlg& presenter) {
            // One window at a time: an open one is dropped without an ACTION_CLOSE to its
            // presenter before the new one takes over g_current.
            if (FindReplaceWindow* old = FindReplaceWindow::current()) old->presenterGone();
            // The window is not deleted here: it is modeless, outlives this call and goes through
            // its own Destroy.
            auto* window = new FindReplaceWindow(WxToolkit::topWindow(), presenter);
            window->Show();
            window->Raise();
            return true;
        },
        [](CEditorFindReplaceDlg&) {
            // Does nothing when the window has already closed itself and cleared g_current.
            if (FindReplaceWindow* window = FindReplaceWindow::current()) window->presenterGone();
        });
    // Keeps the dialog off a point in the text, given in the client coordinates of the view's
    // control. The point is turned into screen coordinates first, because the dialog's rectangle
    // is in those.
    CEditorFindReplaceDlg::setWindowMover([](CEditorFindReplaceDlg&, CEditorView& view, int x, int y) {
        FindReplaceWindow* window = FindReplaceWindow::current();
        // A view whose window is not a SourceView, or has no control yet, leaves the dialog where
        // it is.
        auto* source = dynamic_cast<SourceView*>(view.window());
        wxWindow* control = source ? source->control() : nullptr;
        if (!window || !control) return;
        const wxPoint point = control->ClientToScreen(wxPoint(x, y));
        const wxRect rect = window->GetScreenRect();
        const int display = wxDisplay::GetFromWindow(window);
        // A window that lies on no display gives wxNOT_FOUND; the first display's height is used
        // then.
        const int screenHeight =
            wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetGeometry().GetHeight();
        // Starts at the present top edge and is passed on to be changed; the dialog moves up or
        // down, never sideways, and only when the function returns true.
        int top = rect.y;
        if (findDialogTopOffPoint(rect.x, rect.y, rect.width, rect.height, point.x, point.y, screenHeight, top))
            window->Move(rect.x, top);
    });
}
