// The Page Setup dialog's window and the editor view's page set-up command.
#include "pagesetupwx.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "editorprofile.h"
#include "pagesetup.h"

namespace {

// The presenters hold their texts as UTF-8 in std::string. These two convert at the border, so
// text outside ASCII survives the trip into a control and back whatever the locale.
wxString wx(const std::string& s) { return wxString::FromUTF8(s); }
std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

// The fields' ids: the parts in the presenter's order, then the margins.
constexpr int kPartIds[6] = {1001, 1006, 1007, 1003, 1011, 1012};
// The order is left, right, top, bottom, the same as in dialog.margins and m_margins, so one index
// serves all three.
constexpr int kMarginIds[4] = {1014, 1015, 1016, 1017};
constexpr int kAddId = 1005, kResetId = 1050, kVariableListId = 1004, kInfoId = 1013;

// "%g" keeps six significant digits and drops trailing zeros: 1.0f shows as "1", and 0.7f, which
// widens to 0.699999988, shows as "0.7".
wxString marginText(float inches) { return wxString::Format("%g", static_cast<double>(inches)); }

}  // namespace

// The presenter's onInitDialog() runs first because the controls below are filled from its values.
// The callbacks given to the presenter at the end capture this window, so the presenter may call
// them only while the window exists.
PageSetupWindow::PageSetupWindow(wxWindow* parent, PageSetup& dialog)
    : wxDialog(parent, wxID_ANY, "Page Setup"), m_dialog(dialog) {
    dialog.onInitDialog();
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* list = new wxBoxSizer(wxVERTICAL);
    list->Add(new wxStaticText(this, wxID_ANY, "&Variable:"), 0, wxBOTTOM, 2);
    m_variables = new wxListBox(this, kVariableListId, wxDefaultPosition, wxSize(180, 110));
    for (const auto& [name, token] : PageSetup::variables()) m_variables->Append(wx(name));
    // The presenter's flags are the index of the chosen variable, with -1 for none. The range
    // check keeps an index outside the list from reaching SetSelection.
    if (dialog.getFlags() >= 0 && dialog.getFlags() < static_cast<int>(m_variables->GetCount()))
        m_variables->SetSelection(dialog.getFlags());
    list->Add(m_variables, 1, wxEXPAND);
    top->Add(list, 1, wxEXPAND | wxRIGHT, 8);
    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* add = new wxButton(this, kAddId, "&Add");
    auto* reset = new wxButton(this, kResetId, "&Reset");
    side->Add(add, 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(reset, 0, wxEXPAND);
    top->Add(side, 0);
    sizer->Add(top, 0, wxEXPAND | wxALL, 8);

    // Builds one row of three part fields. "first" is the row's offset into kPartIds and m_parts:
    // the header fills 0 to 2, the footer 3 to 5, which are parts 1 to 3 and 4 to 6 for
    // partField().
    auto band = [&](const char* title, int first) {
        auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, title);
        const char* names[3] = {"Left", "Middle", "Right"};
        for (int i = 0; i < 3; ++i) {
            auto* column = new wxBoxSizer(wxVERTICAL);
            column->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, names[i]), 0, wxBOTTOM, 2);
            auto* field = new wxTextCtrl(box->GetStaticBox(), kPartIds[first + i], wxEmptyString, wxDefaultPosition,
                                         wxSize(170, -1));
            field->SetMaxLength(PAGE_PART_LIMIT);
            column->Add(field, 0, wxEXPAND);
            box->Add(column, 1, wxALL, 4);
            m_parts[static_cast<std::size_t>(first + i)] = field;
        }
        sizer->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    };
    band("Header", 0);
    band("Footer", 3);

    auto* margins = new wxStaticBoxSizer(wxHORIZONTAL, this, "Margins (inches)");
    const char* marginNames[4] = {"Left", "Right", "Top", "Bottom"};
    for (int i = 0; i < 4; ++i) {
        margins->Add(new wxStaticText(margins->GetStaticBox(), wxID_ANY, marginNames[i]), 0,
                     wxALIGN_CENTER_VERTICAL | wxLEFT, i == 0 ? 4 : 12);
        auto* field =
            new wxTextCtrl(margins->GetStaticBox(), kMarginIds[i],
                           marginText(dialog.margins[static_cast<std::size_t>(i)]), wxDefaultPosition, wxSize(70, -1));
        margins->Add(field, 0, wxALL, 4);
        m_margins[static_cast<std::size_t>(i)] = field;
    }
    sizer->Add(margins, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    // The text changes with each edit. Without auto-resize the control keeps the width the sizer
    // gave it, and a text too long for it ends in an ellipsis.
    m_info = new wxStaticText(this, kInfoId, wxEmptyString, wxDefaultPosition, wxSize(-1, -1),
                              wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    sizer->Add(m_info, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    showParts();
    Centre();

    // The presenter's warning box, and the focus it moves to the next part
    // with the caret at the part's end.
    dialog.warn = [this](const std::string& text, const std::string& caption) {
        wxMessageBox(wx(text), wx(caption), wxOK | wxICON_WARNING, this);
    };
    dialog.focusPart = [this](int part) {
        // partField() subtracts 1 and does not check, so a part outside 1 to 6 would index past
        // the array.
        if (part < 1 || part > 6) return;
        wxTextCtrl* field = partField(part);
        field->SetFocus();
        field->SetInsertionPointEnd();
    };

    // The presenter must know which part is being edited and where. Gaining the focus names the
    // part, losing it saves the selection, and each edit copies the text over.
    for (int part = 1; part <= 6; ++part) {
        wxTextCtrl* field = partField(part);
        field->Bind(wxEVT_SET_FOCUS, [this, part](wxFocusEvent& e) {
            m_dialog.onPartFocus(part);
            showInfo();
            e.Skip();
        });
        field->Bind(wxEVT_KILL_FOCUS, [this, field](wxFocusEvent& e) {
            // Clicking "&Add" takes the focus from the field before addVariable() runs, so the
            // selection is saved here. With nothing selected both ends are the caret position.
            long from = 0, to = 0;
            field->GetSelection(&from, &to);
            m_dialog.rememberSelection(static_cast<int>(from), static_cast<int>(to));
            e.Skip();
        });
        // Runs for the user's edits. showParts() writes with ChangeValue, which sends no text
        // event, so the presenter's own changes do not come back through here.
        field->Bind(wxEVT_TEXT, [this, part, field](wxCommandEvent&) {
            m_dialog.part(part) = std8(field->GetValue());
            m_dialog.showPartInfo(part);
            showInfo();
        });
    }
    for (int margin = 1; margin <= 4; ++margin)
        marginField(margin)->Bind(wxEVT_SET_FOCUS, [this, margin](wxFocusEvent& e) {
            // The presenter counts the margins on from the six parts: margin 1 is field 7, margin
            // 4 is field 10.
            m_dialog.onMarginFocus(6 + margin);
            e.Skip();
        });
    // "$" never reaches a field, and a margin takes only what a number can hold.
    auto filter = [this](bool margin) {
        // A key event that is not skipped goes no further, so returning early drops the character.
        // Keys without a character and codes from 128 up pass unasked; control characters such as
        // Backspace are below 128 and do go through acceptsChar().
        return [margin](wxKeyEvent& e) {
            const int key = e.GetUnicodeKey();
            if (key != WXK_NONE && key < 128 && !PageSetup::acceptsChar(margin, static_cast<char>(key))) return;
            e.Skip();
        };
    };
    for (wxTextCtrl* field : m_parts) field->Bind(wxEVT_CHAR, filter(false));
    for (wxTextCtrl* field : m_margins) field->Bind(wxEVT_CHAR, filter(true));

    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addVariable(); });
    // The reset happens in the presenter alone, so the parts and the margins are both written back
    // to the controls afterwards.
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_dialog.onReset();
        showParts();
        for (int i = 0; i < 4; ++i)
            m_margins[static_cast<std::size_t>(i)]->ChangeValue(
                marginText(m_dialog.margins[static_cast<std::size_t>(i)]));
    });
    m_variables->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { m_dialog.setFlags(m_variables->GetSelection()); });
    // This handler takes the place of wxDialog's own for OK and does not skip the event, so a
    // refused margin leaves the dialog open.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (accept()) EndModal(wxID_OK);
        },
        wxID_OK);
}

// The selection is passed on again so that a call without a preceding list event works too. The
// presenter changes its own part texts; showParts() then brings them into the fields.
void PageSetupWindow::addVariable() {
    m_dialog.setFlags(m_variables->GetSelection());
    m_dialog.onAddVariable();
    showParts();
    showInfo();
}

// Copies the controls into the presenter and returns false at the first margin that is not a
// number. Margins before that one are already stored then, but runPageSetup() reads them only
// after OK.
bool PageSetupWindow::accept() {
    for (int i = 0; i < 4; ++i) {
        wxTextCtrl* field = m_margins[static_cast<std::size_t>(i)];
        double inches = 0;
        // GetValue() returns a copy, so trimming both ends leaves the field as typed. The whole
        // rest must be a number: an empty field and "1 in" are both refused.
        if (!field->GetValue().Trim().Trim(false).ToCDouble(&inches)) {
            wxMessageBox("Please enter a number.", "Page Setup", wxOK | wxICON_WARNING, this);
            field->SetFocus();
            field->SelectAll();
            return false;
        }
        m_dialog.margins[static_cast<std::size_t>(i)] = static_cast<float>(inches);
    }
    for (int part = 1; part <= 6; ++part) m_dialog.part(part) = std8(partField(part)->GetValue());
    m_dialog.setFlags(m_variables->GetSelection());
    return true;
}

void PageSetupWindow::showParts() {
    for (int part = 1; part <= 6; ++part) {
        wxTextCtrl* field = partField(part);
        const wxString text = wx(m_dialog.part(part));
        // Only a changed text is written, so the other fields keep their caret and selection.
        if (field->GetValue() != text) field->ChangeValue(text);
    }
}

void PageSetupWindow::showInfo() { m_info->SetLabel(wx(m_dialog.infoText)); }

// The presenter works on copies of the set-up's values. They go back into the set-up, and from
// there to the profile, only after OK, so Cancel changes neither the profile nor lastVariable.
bool runPageSetup(wxWindow* parent) {
    // The list keeps its last choice from one run to the next.
    static int lastVariable = -1;
    PrintPageSetup setup;
    setup.load(editorProfile());
    PageSetup dialog(parent);
    dialog.setFlags(lastVariable);
    dialog.parts = {setup.headerLeft, setup.headerMiddle, setup.headerRight,
                    setup.footerLeft, setup.footerMiddle, setup.footerRight};
    dialog.margins = {setup.leftMargin, setup.rightMargin, setup.topMargin, setup.bottomMargin};
    // Declared after the presenter and so destroyed before it, as the window holds a reference to
    // it.
    PageSetupWindow window(parent, dialog);
    if (window.ShowModal() != wxID_OK) return false;
    lastVariable = dialog.getFlags();
    setup.headerLeft = dialog.parts[0];
    setup.headerMiddle = dialog.parts[1];
    setup.headerRight = dialog.parts[2];
    setup.footerLeft = dialog.parts[3];
    setup.footerMiddle = dialog.parts[4];
    setup.footerRight = dialog.parts[5];
    setup.leftMargin = dialog.margins[0];
    setup.rightMargin = dialog.margins[1];
    setup.topMargin = dialog.margins[2];
    setup.bottomMargin = dialog.margins[3];
    setup.save(editorProfile());
    return true;
}
