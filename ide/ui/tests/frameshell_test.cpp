// The main frame's pure pieces, headless: the enabling rules over the named
// conditions, the context menu of the docking area, the hot-key list, the
// About box's component list, the splash position, the tool-bar resource
// reader and the hex text of memory dumps, and the refusals of programs
// started from the bin folder or the desktop's registered opener.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "aboutdlg.h"
#include "commandtable.h"
#include "frameenabling.h"
#include "framemenus.h"
#include "frametools.h"
#include "hotkeyhelp.h"
#include "splash.h"
#include "toolbarinfo.h"

namespace {

// Conditions not listed stay off, so a state built here holds exactly what its call names.
FrameConditions conditions(std::initializer_list<FrameCondition> on) {
    FrameConditions c;
    for (FrameCondition f : on) c.set(f);
    return c;
}

// The null check comes first, so a command without a rule reads as disabled. A true result
// therefore also shows that the command has a rule.
bool enabled(int command, const FrameConditions& c) {
    const EnablingRule* rule = enablingRuleOf(command);
    return rule && termsHold(rule->terms, c);
}

// A project open with files, the simulator chosen and allowed to debug.
const FrameConditions kIdle = conditions({COND_PROJECT, COND_FILES, COND_TOOL, COND_ALLOWED, COND_SIMULATOR,
                                          COND_TARGET, COND_ACTIVE_PROJECT, COND_BREAKPOINTS});

// Takes the set by value, so the shared kIdle stays as it is. It can only switch conditions on; to
// switch one off, a test copies the set and calls reset().
FrameConditions with(FrameConditions c, std::initializer_list<FrameCondition> on) {
    for (FrameCondition f : on) c.set(f);
    return c;
}

TEST(FrameEnablingTest, WhileBuildingStopBuildIsTheOnlyBuildCommand) {
    // Building is the only difference from kIdle, so a command that is enabled there and disabled
    // here owes the change to that one condition.
    const FrameConditions building = with(kIdle, {COND_BUILDING});
    for (int command : {ID_BUILD_BUILD, ID_BUILD_REBUILD_ALL, ID_BUILD_CLEAN, ID_BUILD_UPDATE_DEPENDENCIES,
                        ID_BUILD_COMPILE, ID_DEBUG_GO, ID_FILE_OPEN_PROJECT})
        EXPECT_FALSE(enabled(command, building)) << command;
    EXPECT_TRUE(enabled(ID_BUILD_STOP, building));
    EXPECT_FALSE(enabled(ID_BUILD_STOP, kIdle));
    EXPECT_TRUE(enabled(ID_BUILD_BUILD, kIdle));
    // A project without files has nothing to build.
    FrameConditions empty = kIdle;
    empty.reset(COND_FILES);
    EXPECT_FALSE(enabled(ID_BUILD_BUILD, empty));
}

TEST(FrameEnablingTest, RunControlFollowsTheSessionAndTheRunningTarget) {
    // One state of the frame with the expected enabling of five commands. The flags are
    // positional: go, break, stop, set next, connect.
    struct Case {
        const char* what;
        FrameConditions c;
        bool go, brk, stop, setNext, connect;
    };
    // Starting from a stopped session, running swaps go for break, keeps stop and drops set next.
    // Running commands on top of that takes break and stop away too. Connect is false throughout,
    // in the kIdle rows because kIdle has the simulator chosen.
    const Case cases[] = {
        {"no session", kIdle, true, false, false, false, false},
        {"stopped", with(kIdle, {COND_SESSION}), true, false, true, true, false},
        {"running", with(kIdle, {COND_SESSION, COND_RUNNING}), false, true, true, false, false},
        {"commands run", with(kIdle, {COND_SESSION, COND_RUNNING, COND_COMMANDS}), false, false, false, false, false},
        {"no tool", with(conditions({COND_PROJECT, COND_FILES, COND_TARGET}), {}), false, false, false, false, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(enabled(ID_DEBUG_GO, k.c), k.go) << k.what;
        EXPECT_EQ(enabled(ID_DEBUG_BREAK, k.c), k.brk) << k.what;
        EXPECT_EQ(enabled(ID_DEBUG_STOP, k.c), k.stop) << k.what;
        EXPECT_EQ(enabled(ID_DEBUG_SET_NEXT, k.c), k.setNext) << k.what;
        EXPECT_EQ(enabled(ID_DEBUG_CONNECT, k.c), k.connect) << k.what;
    }
    // A hardware tool connects while no session runs.
    FrameConditions hardware = kIdle;
    // Clearing the simulator while the tool stays chosen is all that makes this a hardware tool to
    // the rules.
    hardware.reset(COND_SIMULATOR);
    EXPECT_TRUE(enabled(ID_DEBUG_CONNECT, hardware));
    EXPECT_FALSE(enabled(ID_DEBUG_CONNECT, with(hardware, {COND_SESSION})));
}

TEST(FrameEnablingTest, DebugWindowsNeedASessionAndTraceItsSwitchOrTheEmulator) {
    EXPECT_FALSE(enabled(ID_DEBUG_WINDOW_REGISTERS, kIdle));
    EXPECT_TRUE(enabled(ID_DEBUG_WINDOW_REGISTERS, with(kIdle, {COND_SESSION})));
    EXPECT_TRUE(enabled(ID_DEBUG_WINDOW_UART, with(kIdle, {COND_SESSION})));
    // A session alone opens the registers and UART windows but not the trace window, which also
    // needs the emulator and a target that is not running.
    EXPECT_FALSE(enabled(ID_DEBUG_WINDOW_TRACE, with(kIdle, {COND_SESSION})));
    EXPECT_TRUE(enabled(ID_DEBUG_WINDOW_TRACE, with(kIdle, {COND_SESSION, COND_ICE})));
    EXPECT_FALSE(enabled(ID_DEBUG_WINDOW_TRACE, with(kIdle, {COND_SESSION, COND_ICE, COND_RUNNING})));
    // The switch is enough by itself: neither a project nor a session is set here.
    EXPECT_TRUE(enabled(ID_DEBUG_WINDOW_TRACE, conditions({COND_SHOW_TRACE})));
}

TEST(FrameEnablingTest, RulesReadTheirWordsAndRefuseUnknownOnes) {
    // Words side by side must all hold, "!" negates one, and "|" starts an alternative. This text
    // gives two terms: "project !building" and "showtrace".
    const std::vector<EnablingTerm> terms = parseEnablingRule("project !building | showtrace");
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_TRUE(termsHold(terms, conditions({COND_PROJECT})));
    EXPECT_FALSE(termsHold(terms, conditions({COND_PROJECT, COND_BUILDING})));
    // The first term fails here, as there is no project and a build is on, so the result comes
    // from the second term alone.
    EXPECT_TRUE(termsHold(terms, conditions({COND_BUILDING, COND_SHOW_TRACE})));
    // Every condition a rule mentions is collected across its terms, the negated one included.
    EXPECT_EQ(conditionsOf(terms), conditions({COND_PROJECT, COND_BUILDING, COND_SHOW_TRACE}));
    // An empty rule holds even with no condition set, so it stands for a command that is enabled
    // at all times.
    EXPECT_TRUE(termsHold(parseEnablingRule(""), FrameConditions()));
    // A misspelt word throws instead of being skipped; a dropped "!building" would leave the
    // command enabled during a build.
    EXPECT_THROW(parseEnablingRule("project !bilding"), std::invalid_argument);
    // Every rule of the table parses, and no command has two rules.
    std::vector<int> seen;
    for (const EnablingRule& rule : enablingRules())
        for (int id : rule.ids) {
            // The count is taken before the push and over the ids of all rules so far, so a repeat
            // inside one rule is found as well as one between two rules.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 0) << id;
            seen.push_back(id);
        }
}

TEST(FrameContextMenuTest, ListsTwentyOneToolBarsAtMostAndNeverTheMenuBar) {
    std::vector<ToolBarRef> bars;
    bars.push_back({500, "Menu bar", true, true});
    bars.push_back({501, "Hidden kind", false, true});
    // 25 bars exceed the limit of 21, so "Bar 21" to "Bar 24" must be left out. The even ones
    // carry the flag that shows up as the check mark.
    for (unsigned i = 0; i < 25; ++i) bars.push_back({600 + i, "Bar " + std::to_string(i), true, i % 2 == 0});
    const std::vector<ContextMenuEntry> entries = frameContextMenu(bars);
    // Five fixed entries come first, then the 21 bars, then two closing entries. Bar n therefore
    // sits at index 5 + n, as "Bar 20" does at 25.
    ASSERT_EQ(entries.size(), 5u + 21u + 2u);
    EXPECT_EQ(entries[0].text, "&Output");
    EXPECT_EQ(entries[4].command, 0);
    // "Bar 0" directly after the fixed entries shows that neither the menu bar nor the bar of the
    // hidden kind took a place.
    EXPECT_EQ(entries[5].text, "Bar 0");
    EXPECT_TRUE(entries[5].checked);
    EXPECT_FALSE(entries[6].checked);
    EXPECT_EQ(entries[25].text, "Bar 20");
    EXPECT_EQ(entries.back().text, "&Customize...");
    for (const ContextMenuEntry& e : entries) EXPECT_NE(e.text, "Menu bar");
    int x = 0, y = 0;
    keyboardContextMenuPosition(100, 50, 800, x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 60);
}

TEST(FrameMenusTest, DebugWindowEntriesCarryTheirTextsAndKeys) {
    EXPECT_EQ(menuText(ID_DEBUG_WINDOW_REGISTERS), "&Registers\tAlt+0");
    EXPECT_EQ(menuText(ID_DEBUG_WINDOW_UART), "Simulated &UART Output\tAlt+9");
    EXPECT_EQ(menuText(ID_APP_EXIT), "E&xit");
}

TEST(HotKeyHelpTest, SortsByAColumnAndCopiesInTheTablesOrder) {
    HotKeyHelp help;
    ASSERT_EQ(help.entries().size(), 143u);
    help.onHeaderClick(2);  // "Hot keys"
    std::vector<std::string> keys;
    // The display order holds indices into entries(), which itself is not rearranged by a sort.
    for (std::size_t index : help.displayOrder()) keys.push_back(help.entries()[index].hotKeys);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    const auto alt0 = std::find(keys.begin(), keys.end(), "Alt+0");
    const auto ctrlA = std::find(keys.begin(), keys.end(), "Ctrl+A");
    // Both keys must be found before their positions are compared, since an end iterator would
    // make the comparison meaningless.
    ASSERT_NE(alt0, keys.end());
    ASSERT_NE(ctrlA, keys.end());
    EXPECT_LT(alt0, ctrlA);
    // The copy ignores the sort.
    const std::string copy = help.copyText();
    // rfind with start 0 can match only at the very beginning, so this tests that the copy starts
    // with row 1.
    EXPECT_EQ(copy.rfind("1\t", 0), 0u);
    EXPECT_NE(copy.find("\r\n143\t"), std::string::npos);
    EXPECT_LT(copy.find("\r\n2\t"), copy.find("\r\n3\t"));
    help.onHeaderClick(0);
    EXPECT_EQ(help.entries()[help.displayOrder().front()].number, 1);
}

// The frame's keys are bound in its key table alone: the accelerators the
// window makes and the keys the Help Hotkeys list names for them come from
// it.
TEST(HotKeyHelpTest, TheFramesKeysAreNamedFromItsKeyTable) {
    // The command member is 0 in each row, as the name is expected from the key and its modifiers.
    // Ctrl or Alt is written before Shift.
    const std::vector<std::pair<AcceleratorDef, std::string>> texts = {
        {{VKEY_F9, 0, 0}, "F9"},
        {{VKEY_F9, ACCEL_CTRL | ACCEL_SHIFT, 0}, "Ctrl+Shift+F9"},
        {{VKEY_F2, ACCEL_ALT | ACCEL_SHIFT, 0}, "Alt+Shift+F2"},
        {{VKEY_F12, ACCEL_CTRL, 0}, "Ctrl+F12"},
        {{'0', ACCEL_ALT, 0}, "Alt+0"},
        {{VKEY_CANCEL, ACCEL_CTRL, 0}, "Ctrl+Break"},
        {{VKEY_DELETE, ACCEL_ALT, 0}, "Alt+Delete"},
        {{VKEY_MINUS, ACCEL_ALT, 0}, "Alt+-"},
        {{'M', ACCEL_CTRL | ACCEL_SHIFT, 0}, "Ctrl+Shift+M"},
    };
    for (const auto& [key, text] : texts) EXPECT_EQ(acceleratorText(key), text);
    EXPECT_EQ(acceleratorTextOf(ID_DEBUG_BREAKPOINT), "F9");
    // A command with two keys gets an empty text, the same as a command with none.
    EXPECT_EQ(acceleratorTextOf(ID_FILE_SAVE), "");  // Ctrl+S and Shift+F12
    EXPECT_EQ(acceleratorTextOf(ID_APP_EXIT), "");   // no key
    int named = 0;
    for (const HotKeyEntry& e : hotKeyTable()) {
        const auto key = std::find_if(accelerators().begin(), accelerators().end(),
                                      [&](const AcceleratorDef& a) { return acceleratorText(a) == e.hotKeys; });
        // Skips rows whose keys are not in the key table and rows whose command has several keys.
        // The end test must stay first, as it guards the dereference of key.
        if (key == accelerators().end() || acceleratorTextOf(key->command).empty()) continue;
        ++named;
        EXPECT_EQ(e.hotKeys, acceleratorTextOf(key->command)) << e.command;
    }
    // Keeps the loop from passing merely because nearly every row was skipped.
    EXPECT_GT(named, 50);
    // The index counts from zero while the printed row numbers start at 1, so this is row 125. A
    // row inserted earlier in the table shifts these checks.
    EXPECT_EQ(hotKeyTable().at(124).command, "Debug Toggle Breakpoint");
    EXPECT_EQ(hotKeyTable().at(124).hotKeys, "F9");
    EXPECT_EQ(hotKeyTable().at(125).hotKeys, "Ctrl+Shift+F9");
}

TEST(HotKeyHelpTest, PrintTextIsCutAtTheLastBlankBeforeTheWidth) {
    EXPECT_EQ(cutPrintText("short", 25, 3), (std::vector<std::string>{"short"}));
    const std::vector<std::string> lines = cutPrintText("Show or hide the output window of the IDE", 25, 3);
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 25u);
    // These words take 23 characters, and adding " window" would make 30, over the width of 25.
    // The blank at the cut is dropped.
    EXPECT_EQ(lines[0], "Show or hide the output");
}

TEST(HotKeyHelpTest, ThePagesTogetherPrintEveryRowOnce) {
    // The row numbers each page prints in their column, header aside.
    struct Numbers : IPrintCanvas {
        void setFont(int, int) override {}
        void drawLine(int, int, int, int) override {}
        void drawText(const std::string& text, int x, int y) override {
            // The filter depends on the page layout: if the number column moves from x 350,
            // nothing is collected and the comparison below fails.
            if (x == 350 && y > 200) printed.push_back(text);
        }
        std::vector<std::string> printed;
    };
    for (const int height : {6600, 3300, 400}) {
        // The list holds the first row of each page and then the table size as an end mark, so
        // even a single page gives two entries.
        const std::vector<std::size_t> starts = hotKeyPageStarts(hotKeyTable(), height, 600);
        ASSERT_GE(starts.size(), 2u) << height;
        EXPECT_EQ(starts.back(), hotKeyTable().size()) << height;
        Numbers canvas;
        // Stops before the end mark. Each page must return the start of the next one, so paging
        // and printing agree on where a page breaks.
        for (std::size_t page = 0; page + 1 < starts.size(); ++page)
            EXPECT_EQ(printHotKeyPage(hotKeyTable(), starts[page], height, 600, canvas), starts[page + 1]);
        std::vector<std::string> expected;
        for (std::size_t n = 1; n <= hotKeyTable().size(); ++n) expected.push_back(std::to_string(n));
        // Comparing the whole sequence catches a row that is lost, printed twice or out of order
        // at a page break.
        EXPECT_EQ(canvas.printed, expected) << height;
    }
    // A page too short for any row still takes one: the pages end.
    EXPECT_EQ(hotKeyPageStarts(hotKeyTable(), 10, 600).size(), hotKeyTable().size() + 1);
}

TEST(AboutDlgTest, ComponentListHasNoEmptyLines) {
    // The first line joins an empty list without a separator, and the blank lines around it are
    // dropped.
    std::string list = AboutDlg::appendVersionText("", "\nvexaasm 1.0\n\n");
    EXPECT_EQ(list, "vexaasm 1.0");
    // Input lines may end in either "\n" or "\r\n"; the list joins them with "\r\n" and has none
    // at its end.
    list = AboutDlg::appendVersionText(list, "vexalink 1.0\r\n\r\nbuilt today\n");
    EXPECT_EQ(list, "vexaasm 1.0\r\nvexalink 1.0\r\nbuilt today");
}

TEST(SplashTest, CentredOnTheScreen) {
    int x = 0, y = 0;
    // Half of what is left over on each axis: (1024 - 400) / 2 = 312 and (768 - 300) / 2 = 234.
    IdeSplashWnd::centredPosition(1024, 768, 400, 300, x, y);
    EXPECT_EQ(x, 312);
    EXPECT_EQ(y, 234);
}

TEST(ToolBarInfoTest, ReadsTheResourceLayoutItMakes) {
    const std::string bytes = makeToolBarResource(1, 16, 15, {ID_FILE_NEW, 0, ID_FILE_OPEN, ID_FILE_OPEN});
    // Eight bytes precede the items, and each item takes two. The 0 between the commands is stored
    // and counted like the others.
    ASSERT_EQ(bytes.size(), 8u + 4u * 2u);
    ToolBarInfo info;
    ASSERT_TRUE(info.loadFromBytes(bytes));
    EXPECT_EQ(info.version(), 1);
    EXPECT_EQ(info.bitmapWidth(), 16);
    EXPECT_EQ(info.bitmapHeight(), 15);
    EXPECT_EQ(info.itemCount(), 4);
    // The command is in slots 2 and 3, and the first one wins. Slots count from zero and include
    // the 0 entry.
    EXPECT_EQ(info.findCommand(ID_FILE_OPEN), 2);
    EXPECT_EQ(info.findCommand(ID_FILE_SAVE), -1);
    EXPECT_FALSE(info.loadFromBytes(bytes));  // loads once
    ToolBarInfo shortOne;
    // Five bytes are fewer than the eight that come before the items, so the load is refused.
    EXPECT_FALSE(shortOne.loadFromBytes(bytes.substr(0, 5)));
    EXPECT_FALSE(ToolBarInfo().load(0));
}

TEST(ToolBarInfoTest, HexTextShowsPrintableCharactersAndDotsForTheRest) {
    EXPECT_EQ(hexToText("48656C6C6F"), "Hello");
    EXPECT_EQ(hexToText("0041FF"), ".A.");
    // A character that is no hex digit counts as zero: 4 * 16 + 0 = 64, which is "@".
    EXPECT_EQ(hexToText("4G"), "@");
    EXPECT_EQ(hexToText("6869"), "hi");  // either case of digit
    EXPECT_EQ(hexToText("6a6B"), "jk");
}

TEST(FrameToolsTest, ProgramsOfTheBinFolderAndTheRegisteredOpener) {
    // A name is refused when it is empty or contains a slash, a backslash or two dots in a row, so
    // "a..b" fails even without a separator.
    for (const char* name : {"", "../vexasim", "sub/tool", "a..b", "x\\y"}) EXPECT_FALSE(startBinProgram(name)) << name;
    // For a quoted program the text between the quotes is taken, blanks included; without quotes,
    // as below, the name ends at the first blank.
    EXPECT_EQ(programOfCommandText("\"/opt/web browser/run\" \"%1\""), "/opt/web browser/run");
    EXPECT_EQ(programOfCommandText("browser --new %1"), "browser");
    EXPECT_EQ(programOfCommandText(""), "");
}

}  // namespace
