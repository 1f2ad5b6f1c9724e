// The wx views of the debug windows: each bar a pane of the main frame's
// docking manager, created hidden at the bottom; the masked edits as a
// multi-line rich text control, the call stack as a read-only styled text
// with the arrow in a margin, the watches as a list that paints itself.
#pragma once
#include <functional>

class DebugBarManager;
class wxFrame;
class wxWindow;

// The manager's windows become panes of the frame (by default the
// application's top window when the bars are made).
void installDebugWindowViews(DebugBarManager& manager, std::function<wxFrame*()> frame = nullptr);

// The debug windows of the program: the manager, its listener and its wx
// views, installed before the IDE starts (the listener must come before
// the main frame's).
void installProgramDebugWindows();
