// The memory window's context menu and the dialogs of its actions.
#pragma once
#include <functional>

class MemoryBar;
class wxWindow;

// Opens the menu at the mouse over the window; runs the chosen action.
void showMemoryContextMenu(wxWindow* window, MemoryBar& bar);
// The CRC dialog of Show CRC (parent, CRC block size), set by its view.
void setMemoryCrcDialog(std::function<void(wxWindow*, int)> dialog);
