// BitEdit's rule for typed characters.
#include "bitedit.h"

BitEdit::Answer BitEdit::typeChar(int ch) {
    if (ch == '0' || ch == '1') {
        m_text.assign(1, static_cast<char>(ch));
        return Answer::Taken;
    }
    if (ch == kBackspace || ch == kDelete) {
        m_text.clear();
        return Answer::Taken;
    }
    // Tab, Return and Escape belong to the dialog; other control codes
    // (the editing shortcuts) are not text either.
    if (ch == '\t' || ch == '\r' || ch == '\n' || ch == 27 || ch < 32) return Answer::PassOn;
    if (m_beepOnReject && beep) beep();
    return Answer::Refused;
}

void BitEdit::setText(const std::string& text) { m_text = text == "0" || text == "1" ? text : std::string(); }
