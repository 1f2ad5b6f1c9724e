// The wx views of the Disassembly window, the Save Disassembly To File
// dialog and the Breakpoints dialog.
#pragma once
#include <functional>

class DisasmBar;
class wxPanel;
class wxWindow;

// The window's controls inside the bar's panel; render is set to the
// panel's repaint from the presenter.
void fillDisasmBar(wxPanel* panel, DisasmBar& bar, std::function<void()>& render);
// The Breakpoints dialog, modal; true when it ended with OK.
bool runBreakpointsDialog(wxWindow* parent);
// Edit > Manage Breakpoints opens the dialog.
void installBreakpointsDialog();
