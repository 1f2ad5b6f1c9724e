// The panes of the Locals, Special Function Registers, Symbols, Simulated
// UART Output and Trace windows, and the two views they share with the
// other debug windows' panes.
#pragma once
#include <functional>
#include <string>

class BaseDebugBar;
class MaskedEdit;
class WatchCtrl;
class wxPanel;
class wxWindow;

// A masked edit's view and a watch list's view as children of parent; the
// function given back repaints them from their presenter.
// The masked edit prints as a job of that title (P and F1).
wxWindow* newMaskedEditView(wxWindow* parent, MaskedEdit& edit, std::function<void()>& render,
                            const std::string& title);
wxWindow* newWatchListView(wxWindow* parent, WatchCtrl& control, std::function<void()>& refresh);

// Fills the pane when the bar is of a kind made here (false otherwise);
// render becomes the pane's repaint from its presenter.
bool fillMoreDebugPane(wxPanel* panel, BaseDebugBar& bar, std::function<void()>& render);
