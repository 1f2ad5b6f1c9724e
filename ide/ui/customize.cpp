// The customisation sheet.
#include "customize.h"

#include "commandtable.h"
#include "editorprofile.h"
#include "mainframe.h"
#include "uiseams.h"

namespace {

// Copies the frame's tool-bar visibility and the stored switches when the sheet is built, lets the
// pages edit those copies, and writes both back when apply runs.
const char* const kSection = "CustToolBars-ToolBarManager";

}  // namespace

CustomizeSheet::CustomizeSheet(MainFrame& frame) : m_frame(frame), m_switches(loadSwitches()) {
    IMainFrameView* view = frame.view();
    // The leading :: picks the free function, which the member toolBars() would otherwise hide;
    // without a view each bar counts as hidden.
    for (const ToolBarDef& def : ::toolBars(debuggerState()->isIceSupportedByFamily()))
        m_bars.push_back({def.id, def.title, view && view->isControlBarVisible(def.id)});
}

std::vector<CommandGroup> CustomizeSheet::commandGroups(bool withTrace) {
    std::vector<CommandGroup> groups;
    const std::vector<ToolBarDef>& bars = ::toolBars(withTrace);
    // Groups follow this order of names, not the table's, and a name that matches no bar title
    // adds no group.
    for (const char* name : {"File", "Find", "Build", "Debug", "Debug Windows", "Bookmarks", "Command Processor"})
        for (const ToolBarDef& bar : bars)
            if (bar.title == name) groups.push_back({bar.title, bar.buttons});
    groups.push_back({"Menu", {}});
    return groups;
}

std::string CustomizeSheet::description(int command) {
    const std::string prompt = statusPrompt(command);
    return prompt.empty() ? toolTip(command) : prompt;
}

void CustomizeSheet::apply() {
    for (const ToolBarChoice& bar : m_bars) m_frame.showControlBar(bar.id, bar.visible);
    saveSwitches(m_switches);
}

ToolBarSwitches CustomizeSheet::loadSwitches() {
    ToolBarSwitches switches;
    if (IEditorProfile* profile = editorProfile()) {
        // With no stored value tool tips are on and large buttons off, the same as the struct's
        // defaults that remain when there is no profile.
        switches.toolTips = profile->getInt(kSection, "ToolTips", 1) != 0;
        switches.largeButtons = profile->getInt(kSection, "LargeButtons", 0) != 0;
    }
    return switches;
}

void CustomizeSheet::saveSwitches(const ToolBarSwitches& switches) {
    if (IEditorProfile* profile = editorProfile()) {
        profile->setInt(kSection, "ToolTips", switches.toolTips ? 1 : 0);
        profile->setInt(kSection, "LargeButtons", switches.largeButtons ? 1 : 0);
    }
}
