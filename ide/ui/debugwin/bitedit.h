// BitEdit: the one-character field of a single bit, as the emulator event
// dialog shows each flag bit of a trigger condition. The field holds "0",
// "1" or nothing; typing either digit replaces what it held, Backspace and
// Delete empty it, and any other character is refused (with a beep unless
// the owner turned that off). Keys that move the focus or end the dialog
// are not the field's: the window passes them on.
//
// This is the control's rule with no window; the window forwards each
// typed character and shows text().
#pragma once
#include <functional>
#include <string>

class BitEdit {
public:
    // What a key does to the field.
    enum class Answer {
        Taken,    // the field changed (or kept its digit)
        Refused,  // a character the field does not take
        PassOn,   // not the field's key (Tab, Return, Escape, arrows)
    };
    static constexpr int kBackspace = 8;
    static constexpr int kDelete = 127;

    // A typed character (its code; kBackspace and kDelete for those keys).
    Answer typeChar(int ch);
    const std::string& text() const { return m_text; }
    // Text from the owner: a field that would hold anything but one digit 0
    // or 1 is left empty.
    void setText(const std::string& text);
    bool isSet() const { return isSet(m_text); }
    // Whether a field's text reads as a set bit.
    static bool isSet(const std::string& text) { return text == "1"; }
    // Whether a text is one the field can hold.
    static bool isFieldText(const std::string& text) { return text.empty() || text == "0" || text == "1"; }

    bool beepOnReject() const { return m_beepOnReject; }
    void setBeepOnReject(bool on) { m_beepOnReject = on; }
    std::function<void()> beep;

private:
    std::string m_text;
    bool m_beepOnReject = true;
};
