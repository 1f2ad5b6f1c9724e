// The Memory View dialog of the Flash Loader and the OTP window.
#pragma once
#include <string>

class wxWindow;

// Shows the ROM space of the CPU named from the address text; Close answers
// in it the address the user left, Escape leaves it as it was. False
// without a view to show (no such CPU).
bool runMemoryView(wxWindow* parent, const std::string& cpuName, std::string& address);
// The same on the current CPU; false without one.
bool runMemoryView(wxWindow* parent, std::string& address);
