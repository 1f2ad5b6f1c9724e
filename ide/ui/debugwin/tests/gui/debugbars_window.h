// What the desktop tests of the debug windows set up the same way each time:
// the windows' manager as the program makes it, with its views docked in a
// test's frame, and a data space for the Memory window.
#pragma once
#include <wx/frame.h>

#include <cstdint>

#include "debugbar.h"
#include "debugbridge.h"
#include "debugwinwx.h"
#include "memorydisplay.h"

namespace debugbarswindow {

// Makes the debug windows of every registered class in manager, their views
// docked in frame, as the program does with a main window but without saved
// layouts; false when the windows cannot be made.
inline bool createDockedBars(DebugBarManager& manager, wxFrame* frame) {
    manager.hasMainWindow = [] { return true; };
    manager.saveLayout = manager.loadLayout = [] {};
    registerDebugWindowClasses(manager);
    installDebugWindowViews(manager, [frame] { return frame; });
    return manager.createDebugBars(false);
}

// A data space of 24-bit addresses from lower to upper, shown and worked
// with the prefix "D#".
inline DisplaySpace ramSpace(uint32_t lower = 0, uint32_t upper = 0xFFFFFF) {
    DisplaySpace ram;
    ram.displayPrefix = ram.workingPrefix = "D#";
    ram.lower = lower;
    ram.upper = upper;
    ram.addressBits = 24;
    return ram;
}

}  // namespace debugbarswindow
