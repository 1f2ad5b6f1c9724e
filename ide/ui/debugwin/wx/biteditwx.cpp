// BitEditWindow: each key goes through the field's rule as it is pressed,
// before the toolkit's entry acts on it (which would first delete a
// selected bit, so that a refused key left the field empty); text that
// arrives another way (pasted, dropped) is put back when it is no bit.
#include "biteditwx.h"

#include <wx/utils.h>

BitEditWindow::BitEditWindow(wxWindow* parent, int id, const wxPoint& position, const wxSize& size)
    : wxTextCtrl(parent, id, "", position, size, wxTE_CENTRE) {
    // No length limit of the toolkit's: the field's rule keeps it to one
    // character, and refuses with a beep.
    m_field.beep = [] { wxBell(); };
#ifdef __WXGTK3__
    // The entry's own padding would leave no room for the digit in a field
    // one character wide.
    GTKApplyCssStyle("* { padding-left: 0; padding-right: 0; min-width: 0; }");
#endif
    Bind(wxEVT_KEY_DOWN, &BitEditWindow::onKey, this);
    Bind(wxEVT_TEXT, &BitEditWindow::onText, this);
}

void BitEditWindow::setBit(const std::string& text) {
    m_field.setText(text);
    ChangeValue(wxString::FromUTF8(m_field.text()));
}

// The character a key stands for in the field's rule; 0 for a key that is
// not the field's (moving the focus, closing the dialog, a shortcut).
int BitEditWindow::ruleCharOf(const wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (event.HasModifiers()) return 0;  // Ctrl or Alt: a shortcut
    switch (code) {
        case WXK_BACK: return BitEdit::kBackspace;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE: return BitEdit::kDelete;
        case WXK_NUMPAD0: return '0';
        case WXK_NUMPAD1: return '1';
        default: break;
    }
    const wxChar ch = event.GetUnicodeKey();
    if (ch == WXK_NONE || ch < 32) return 0;
    // A digit key with Shift types no digit.
    if (event.ShiftDown() && (ch == '0' || ch == '1')) return '!';
    return static_cast<int>(ch);
}

void BitEditWindow::onKey(wxKeyEvent& event) {
    const int ch = ruleCharOf(event);
    if (ch == 0) {
        event.Skip();
        return;
    }
    switch (m_field.typeChar(ch)) {
        case BitEdit::Answer::Taken:
            ChangeValue(wxString::FromUTF8(m_field.text()));
            SetInsertionPointEnd();
            break;
        case BitEdit::Answer::Refused: break;
        case BitEdit::Answer::PassOn: event.Skip(); break;
    }
}

void BitEditWindow::onText(wxCommandEvent& event) {
    const std::string text = GetValue().utf8_string();
    if (BitEdit::isFieldText(text)) m_field.setText(text);
    else ChangeValue(wxString::FromUTF8(m_field.text()));
    event.Skip();
}
