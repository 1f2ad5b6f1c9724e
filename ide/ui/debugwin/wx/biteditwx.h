// The one-bit field as a window: a one-character text box that holds "0",
// "1" or nothing, over BitEdit's rule for typed characters.
#pragma once
#include <wx/textctrl.h>

#include <string>

#include "bitedit.h"

class BitEditWindow : public wxTextCtrl {
public:
    BitEditWindow(wxWindow* parent, int id, const wxPoint& position, const wxSize& size);
    BitEdit& field() { return m_field; }
    bool isSet() const { return m_field.isSet(); }
    // The owner's text; anything but one bit leaves the field empty.
    void setBit(const std::string& text);

private:
    static int ruleCharOf(const wxKeyEvent& event);
    void onKey(wxKeyEvent& event);
    void onText(wxCommandEvent& event);

    BitEdit m_field;
};
