// The Flash Loader's Memory View dialog.
#pragma once
#include <string>

class wxWindow;

// Shows the CPU's ROM space from the address text; answers in it the
// address the user left. False without a current CPU.
bool runMemoryView(wxWindow* parent, std::string& address);
