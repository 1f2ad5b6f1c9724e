// Tools > Customize: the customisation sheet's presenter. Its Toolbars page
// lists the frame's tool bars to show or hide, with the switches for tool
// tips and large buttons; the user cannot create new tool bars there. Its
// Commands page offers the buttons by group (each tool bar's buttons, and
// the menus), with each command's description.
//
// The switches are kept in the profile under "CustToolBars-ToolBarManager"
// ("ToolTips", "LargeButtons"); the view applies them to its tool bars.
#pragma once
#include <string>
#include <vector>

class MainFrame;

struct ToolBarChoice {
    unsigned id = 0;
    std::string title;
    bool visible = false;
};

struct CommandGroup {
    std::string name;
    std::vector<int> commands;  // 0 a separator
};

struct ToolBarSwitches {
    bool toolTips = true;
    bool largeButtons = false;
};

class CustomizeSheet {
public:
    explicit CustomizeSheet(MainFrame& frame);

    // The Toolbars page.
    std::vector<ToolBarChoice>& toolBars() { return m_bars; }
    ToolBarSwitches& switches() { return m_switches; }
    // The kit page's "&New..." button is hidden: no new tool bars.
    static bool canCreateToolBars() { return false; }
    // The Commands page: "File", "Find", "Build", "Debug", "Debug Windows",
    // "Bookmarks", "Command Processor", then "Menu" (the menus' titles as
    // their commands' groups are not buttons, so it lists no commands).
    static std::vector<CommandGroup> commandGroups(bool withTrace);
    // A command's description on the Commands page: its status prompt.
    static std::string description(int command);

    // OK: the bars shown and hidden through the frame, the switches stored.
    void apply();

    static ToolBarSwitches loadSwitches();
    static void saveSwitches(const ToolBarSwitches& switches);

private:
    MainFrame& m_frame;
    std::vector<ToolBarChoice> m_bars;
    ToolBarSwitches m_switches;
};
