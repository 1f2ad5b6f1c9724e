// The "Abbreviations" dialog window: modeless, made the first time it is
// needed and only hidden when closed, over the AbbrevDlg presenter.
#pragma once
class wxWindow;

// Manage Abbreviations: the window shown (made and centred the first time).
void showAbbreviationsWindow(wxWindow* parent);
// Ctrl+B: the abbreviation at the caret of the active source window expanded.
void expandAbbreviation(wxWindow* parent);
