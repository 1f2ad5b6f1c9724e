// The Optionbits sheet opened from the Flash Loader.
#pragma once

class OptionbitsSource;
class wxWindow;

// Runs the sheet modally over the current target; true when OK stored the
// configuration tab.
bool runOptionbitsSheet(wxWindow* parent);
// The same over another source of option bits.
bool runOptionbitsSheet(wxWindow* parent, OptionbitsSource& source);
