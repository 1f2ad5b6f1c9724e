// The debug windows headless: the manager over fake windows, and the
// Registers, Clock, Memory, Call Stack and Watch presenters over a target of
// the test's own.
#include <gtest/gtest.h>

#include "callstackbar.h"
#include "debug_fixture.h"
#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "mainframe.h"
#include "memorydisplay.h"
#include "registerbar.h"
#include "watchbar.h"
#include "watchelement.h"

using namespace debugwintest;

namespace {

// ---------------------------------------------------------------------------
// The manager

class ManagerTest : public ::testing::Test {
protected:
    // Registers the classes but makes no bars, so that a test can still change the window maker
    // before it creates them.
    void SetUp() override { registerDebugWindowClasses(f.manager); }
    FakeManager f;
};

TEST_F(ManagerTest, CreatingTwiceMakesEachBarOnceAndFindsThemByIdTitleAndCommand) {
    DebugBarManager& m = f.manager;
    ASSERT_TRUE(m.createDebugBars(false));
    const std::size_t count = m.barCount();
    // Every window of each kind made (ten of the numbered ones), and no other.
    std::size_t expected = 0;
    // A kind counts if the bar with its first id was made, and then with all its windows, so the
    // expected number follows the table of kinds instead of being fixed here.
    for (const DebugBarKind& kind : debugBarKinds())
        if (m.findBarById(kind.barId)) expected += static_cast<std::size_t>(kind.count);
    EXPECT_EQ(count, expected);
    EXPECT_GE(count, 16u);  // call stack, clock, registers, watch, symbols, UART, ten memory windows
    const auto classes = m.debugBarClasses();
    EXPECT_EQ(classes.front(), "BaseDebugBar");
    ASSERT_TRUE(m.createDebugBars(false));
    EXPECT_EQ(m.barCount(), count);
    EXPECT_EQ(m.debugBarClasses(), classes);

    ASSERT_NE(m.findBar("Memory (3)"), nullptr);
    // The ids of the Memory windows run on from 38100, so the third has 38102.
    EXPECT_EQ(m.findBar("Memory (3)")->barId(), 38102);
    EXPECT_EQ(m.findBarByCommandId(32916)->title(), "Registers");
    EXPECT_EQ(m.findBar("Watch")->barId(), 38001);
    EXPECT_EQ(m.findBar("No such window"), nullptr);
}

TEST_F(ManagerTest, ABarIsFoundByIdBeforeItsWindowExistsButNotByTitle) {
    // Without a maker the bars are created but get no window. The id is enough to find such a bar,
    // while a lookup or toggle by title fails.
    f.manager.setWindowMaker(nullptr);
    ASSERT_TRUE(f.manager.createDebugBars(false));
    EXPECT_NE(f.manager.findBarById(38100), nullptr);
    EXPECT_EQ(f.manager.findBar("Memory"), nullptr);
    EXPECT_FALSE(f.manager.toggleDebugBar("Memory"));
}

TEST_F(ManagerTest, TheMemoryCommandShowsTheFirstHiddenMemoryWindow) {
    DebugBarManager& m = f.manager;
    m.createDebugBars(false);
    // Shows nine of the ten and hides the third, so the command has just one window it can pick.
    for (int id = 38100; id <= 38109; ++id) m.showBarById(id, id != 38102);
    // The main frame's "Open a Memory window" through the shell's interface.
    setDebugBarManager(&m);
    {
        MainFrame frame;
        frame.onNewMemoryWindow();
        EXPECT_TRUE(m.isBarIdVisible(38102));
        // Taken after the window was shown: a second command that touched it again would raise
        // this count.
        const int posts = fakeOf(m.findBarById(38102)).posts;
        frame.onNewMemoryWindow();  // all ten shown: nothing happens
        EXPECT_EQ(fakeOf(m.findBarById(38102)).posts, posts);
    }
    // The frame is gone by now, and the pointer is cleared before the fixture destroys the manager
    // it points to.
    setDebugBarManager(nullptr);
}

TEST_F(ManagerTest, FanOutsVisitVisibleLiveBarsAndRedisplayFollowsAsAPostedCall) {
    DebugBarManager& m = f.manager;
    m.createDebugBars(false);
    BaseDebugBar* clock = m.findBar("Clock");
    BaseDebugBar* registers = m.findBar("Registers");
    m.showBar(clock, true);
    // Runs what showing the bar posted, so that later counts and paints come from the fetches
    // alone.
    f.queue.pump();
    const int before = fakeOf(clock).posts;
    m.fetchVisibleBars(false);
    EXPECT_EQ(fakeOf(clock).posts, before + 1);
    // Registers has a window too but was never shown, so the fetch must pass it over.
    EXPECT_EQ(fakeOf(registers).posts, 0);
    // A redisplay posted to a bar that was hidden meanwhile does nothing.
    m.fetchVisibleBars(false);
    const int paints = fakeOf(clock).paints;
    // Hides the window after its redisplay was posted and before it runs; the posted call has to
    // look at the state again when its turn comes.
    fakeOf(clock).shown = false;
    f.queue.pump();
    EXPECT_EQ(fakeOf(clock).paints, paints);
    // A bar whose window is gone is skipped and toggles nothing.
    fakeOf(registers).alive = false;
    EXPECT_FALSE(m.toggleDebugBar("Registers"));
    // The session's end saves the debugging layout and hides every bar.
    m.showBar(clock, true);
    // The clock was shown again just before, so the check that it is hidden afterwards means
    // something.
    m.onDebugEnd();
    EXPECT_EQ(f.layoutsSaved, 1);
    EXPECT_FALSE(clock->isVisible());
}

TEST_F(ManagerTest, TheListenerFetchesOnTheUserInterfaceThreadOnly) {
    DebugWindowsListener listener(f.manager);
    std::vector<std::function<void()>> forwarded;
    // The listener asks through the hook on which thread it is, so the test can move it to the
    // user interface thread by changing this flag.
    bool uiThread = false;
    listener.onUiThread = [&] { return uiThread; };
    // Keeps the forwarded calls instead of running them, so the test decides when one gets
    // through.
    listener.runOnUi = [&](std::function<void()> w) { forwarded.push_back(std::move(w)); };
    f.manager.createDebugBars(false);
    BaseDebugBar* clock = f.manager.findBar("Clock");
    f.manager.showBar(clock, true);
    const int posts = fakeOf(clock).posts;
    EXPECT_TRUE(listener.refreshDebugWindows(0));
    EXPECT_EQ(fakeOf(clock).posts, posts);  // nothing fetched on this thread
    ASSERT_EQ(forwarded.size(), 1u);
    // The target stopped again before the call got through: the stop's own
    // refresh does the fetch.
    forwarded[0]();
    EXPECT_EQ(fakeOf(clock).posts, posts);
    uiThread = true;
    EXPECT_TRUE(listener.refreshDebugWindows(1));
    // On the user interface thread the fetch happens within the call, with nothing new forwarded:
    // the next forwarded entry is number two, from the session change.
    EXPECT_EQ(fakeOf(clock).posts, posts + 1);
    // Session changes leave the frame's part to the frame's listener.
    EXPECT_FALSE(listener.onSessionChanged(true));
    ASSERT_EQ(forwarded.size(), 2u);
    // The layout is loaded when the forwarded call runs, not when the session change is reported.
    forwarded[1]();
    EXPECT_EQ(f.layoutsLoaded, 1);
}

// ---------------------------------------------------------------------------
// Registers

TEST(RegisterBarTest, FieldsShareTheWidestWidthOfTheirLineAndNamesShowLiterally) {
    FakeManager f;
    RegisterBar bar(f.manager);
    bar.edit().setVisibleSize(80, 10);
    bar.parseRegisterText("A=12 BC=3456\r");
    // The carriage return becomes an entry of its own, so two registers give three entries.
    ASSERT_EQ(bar.entries().size(), 3u);
    // "BC=3456" is the widest field of the line with 7 characters, and "A=12" is padded to the
    // same width.
    EXPECT_EQ(bar.entries()[0].fieldWidth, 7);
    EXPECT_EQ(bar.entries()[1].fieldWidth, 7);
    EXPECT_EQ(bar.entries()[2].name, "__brk__");
    bar.edit().setMask(bar.buildMask());
    bar.edit().setText(bar.buildValueText(), 0, false, true);
    // The line-break entry closes the line.
    EXPECT_EQ(bar.edit().text(), "A=   12  BC=3456  \n");
    // Ranges give the first column and the one past the last. In "A=   12" the digits stand at 5
    // and 6; the next field starts at 9 after a gap of two, and "BC=" puts its value at 12 to 16.
    EXPECT_EQ(bar.valueRanges()[0], std::make_pair(5, 7));
    EXPECT_EQ(bar.valueRanges()[1], std::make_pair(12, 16));

    // A name holding mask letters shows as it is; its range still points
    // at the digits.
    RegisterBar other(f.manager, "Registers (test)");
    other.edit().setVisibleSize(80, 10);
    other.parseRegisterText("HL=0102 SR=A5\r");
    other.edit().setMask(other.buildMask());
    other.edit().setText(other.buildValueText(), 0, false, true);
    EXPECT_EQ(other.edit().text(), "HL=0102  SR=  A5  \n");
    EXPECT_EQ(other.edit().text().substr(other.valueRanges()[0].first, 4), "0102");
    EXPECT_EQ(other.edit().text().substr(other.valueRanges()[1].first, 2), "A5");
}

TEST(RegisterBarTest, ChangedValuesAreRedAndTypedValuesAreWrittenOnEnter) {
    FakeManager f;
    FakeTarget target;
    RegisterBar bar(f.manager);
    bar.edit().setVisibleSize(80, 10);
    target.registerText = "A=12 BC=3456 PC=000100\r";
    bar.fetchData(false);
    bar.redisplay();
    EXPECT_TRUE(bar.edit().colourRuns().empty());  // the first read marks nothing
    target.registerText = "A=12 BC=3457 PC=000102\r";
    bar.fetchData(false);
    bar.redisplay();
    // A kept its value and gets no run; BC and PC changed, and a run covers the whole value, not
    // just the digit that differs.
    std::vector<MaskedEdit::ColourRun> red = {{bar.valueRanges()[1].first, bar.valueRanges()[1].second, 0xFF0000},
                                              {bar.valueRanges()[2].first, bar.valueRanges()[2].second, 0xFF0000}};
    EXPECT_EQ(bar.edit().colourRuns(), red);
    // The text is the same as at the last read. Marks compare with the read before, not with the
    // first one, so they disappear now.
    bar.fetchData(false);
    bar.redisplay();
    EXPECT_TRUE(bar.edit().colourRuns().empty());

    // 2A typed into A, then Enter.
    const int a = bar.valueRanges()[0].first;
    bar.edit().setSelection(a, a);
    bar.edit().typeChar('2');
    bar.edit().typeChar('A');
    bar.edit().keyDown(MaskedEdit::KeyEnter);
    EXPECT_EQ(target.writtenRegisters["A"], "2A");

    // Narrower than one field: every field on its own line.
    bar.edit().setVisibleSize(8, 10);
    bar.redisplay();
    EXPECT_EQ(bar.edit().text(), "A=     12\nBC=  3457\nPC=000102\n");
}

TEST(RegisterBarTest, WithoutDataTheWindowSaysSo) {
    FakeManager f;
    FakeTarget target;
    RegisterBar bar(f.manager);
    bar.parseRegisterText("");
    bar.redisplay();
    EXPECT_EQ(bar.edit().text(), "Register data unavailable");
}

// ---------------------------------------------------------------------------
// Clock

TEST(ClockBarTest, TheCounterAndSecondsAreShownAndZeroTypedRestartsIt) {
    FakeManager f;
    FakeTarget target;
    ClockBar bar(f.manager);
    bar.edit().setVisibleSize(80, 4);
    bar.clearData();
    target.clock = 0;
    bar.fetchData(false);
    ASSERT_EQ(bar.items().size(), 2u);
    EXPECT_EQ(bar.items()[0].name, "clocks");
    // Padded to ten characters, enough for 4294967295, the largest count 32 bits can hold.
    EXPECT_EQ(bar.items()[0].value, "0         ");
    EXPECT_EQ(bar.items()[1].name, "seconds");
    target.clock = 123;
    bar.fetchData(false);
    bar.redisplay();
    // The fake target runs at 20 MHz: 123 / 20000000 is 0.00000615 seconds, shown as 6.15E-06.
    EXPECT_EQ(bar.edit().text(), "clocks=123         seconds=6.15E-06");
    ASSERT_EQ(bar.edit().colourRuns().size(), 2u);
    bar.fetchData(false);
    bar.redisplay();
    EXPECT_TRUE(bar.edit().colourRuns().empty());

    // Column 7 is the first digit after "clocks=". The 0 typed there overwrites the 1 of 123 and
    // leaves the other digits, hence 023.
    bar.edit().setSelection(7, 7);
    bar.edit().typeChar('0');
    bar.edit().keyDown(MaskedEdit::KeyEnter);
    EXPECT_EQ(target.clock, 23u);  // "023" read as decimal
    // A narrow window puts seconds on a line of its own.
    bar.edit().setVisibleSize(18, 4);
    bar.fetchData(false);
    bar.redisplay();
    EXPECT_EQ(bar.edit().text(), "clocks=23        \nseconds=1.15E-06");
    target.hasClock = false;
    bar.fetchData(false);
    bar.redisplay();
    EXPECT_EQ(bar.edit().text(), "Clock not supported.");
}

TEST(ClockBarTest, SecondsAreShortenedToNineCharacters) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "0"},
                 {1, "1"},
                 {0.5, "0.5"},
                 {0.123456789, "0.123456"},
                 {6.15e-6, "6.15E-06"},
                 {1.23456789e-7, "1.234E-07"},
                 {12.25, "12.25"},
                 {2.5e7, "2.5E+07"}};
    // Extra digits are cut, not rounded: 0.123456789 ends in 6 rather than 7, and 1.23456789e-7
    // gives 1.234E-07 with its exponent kept whole.
    for (const Case& c : cases) EXPECT_EQ(ClockBar::secondsText(c.seconds), c.text) << c.seconds;
}

// ---------------------------------------------------------------------------
// Memory

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        DisplaySpace ram;
        ram.displayPrefix = "D#";
        ram.workingPrefix = "D#";
        ram.lower = 0;
        ram.upper = 0xFFFF;
        ram.addressBits = 16;
        ram.unitBits = 8;
        // The key 3 is the number that fill, save and load hand to the target as the space; it
        // comes back in the recorded calls.
        ram.members[3] = "IDATA";
        // Starts as a copy of ram for the same range and unit size. Prefixes and members have to
        // be replaced, or the two spaces could not be told apart.
        DisplaySpace rom = ram;
        rom.displayPrefix = rom.workingPrefix = "C#";
        rom.members = {{0, "CODE"}};
        table["Ram"] = ram;
        table["Rom"] = rom;
        // A byte holds its own address, so expected texts can be read off the address: unit 0x23
        // shows 23.
        for (uint32_t a = 0; a < 0x100; ++a) target.memory[a] = static_cast<uint8_t>(a);
        // Another test of this program may have answered the dialogs.
        MemoryDisplayBase::forgetDialogAnswers();
        bar = std::make_unique<MemoryBar>(f.manager, "Memory");
        // The bar gets the table's address, and tests change the table afterwards to move a limit,
        // protect a space or empty it.
        bar->useTable(&table);
        bar->setVisibleSize(16 * 4 + 8, 5);  // 16 units a row, four rows
        bar->setRowSize("16");
        bar->selectSpace("Ram");
    }
    void show() {
        bar->fetchData(false);
        bar->redisplay();
    }
    // Types the value over the unit and leaves its field.
    void typeAt(int cell, const std::string& value) {
        // Looked up at the time of typing, since a unit's place in the text depends on the layout
        // last shown.
        const int at = bar->cells()[cell].start;
        bar->edit().setSelection(at, at);
        for (char c : value) bar->edit().typeChar(c);
    }
    FakeManager f;
    FakeTarget target;
    SpaceTable table;
    // Declared last and so destroyed first, while the manager, target and table it works with
    // still exist.
    std::unique_ptr<MemoryBar> bar;
};

TEST_F(MemoryTest, RowsShowAddressesUnitsAndCharactersAndMarkOnlyChangedUnits) {
    show();
    // Of the five lines one is the column header; four rows of 16 units make 64 cells.
    ASSERT_EQ(bar->cells().size(), 64u);
    const std::string& text = bar->edit().text();
    EXPECT_EQ(text.substr(0, text.find('\n')), "        0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F");
    const std::string row3 = text.substr(text.find("D#0020"));
    EXPECT_EQ(row3.substr(0, row3.find('\n')),
              "D#0020  20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F   !\"#$%&'()*+,-./");
    for (const MemoryCell& cell : bar->cells()) EXPECT_FALSE(cell.changed);
    // Changes the target without going through the window. The display starts at 0, so the cell's
    // index is the same as the address.
    target.memory[0x12] = 0xAA;
    show();
    for (std::size_t i = 0; i < bar->cells().size(); ++i) EXPECT_EQ(bar->cells()[i].changed, i == 0x12) << i;
    // A retyped value differing in case only is no change.
    typeAt(0x13, "13");
    EXPECT_FALSE(bar->editsPending());
}

TEST_F(MemoryTest, AdjacentEditsAreOneWriteAndSeparatedOnesTwo) {
    show();
    typeAt(1, "a1");
    typeAt(2, "B2");
    typeAt(5, "C5");
    EXPECT_TRUE(bar->editsPending());
    EXPECT_TRUE(target.writes.empty());  // only on Enter, a fetch or the session's end
    bar->edit().keyDown(MaskedEdit::KeyEnter);
    ASSERT_EQ(target.writes.size(), 2u);
    // Units 1 and 2 are neighbours and go out together; 5 stands apart, and the untouched 3 and 4
    // are not written. The text goes as typed, so a1 stays in lower case, and a unit is followed
    // by a blank.
    EXPECT_EQ(target.writes[0], std::make_pair(std::string("D#0001"), std::string("a1 B2 ")));
    EXPECT_EQ(target.writes[1], std::make_pair(std::string("D#0005"), std::string("C5 ")));
    EXPECT_EQ(target.memory[2], 0xB2);
}

TEST_F(MemoryTest, AddressEntryChecksThePrefixAndTheRange) {
    show();
    struct Case {
        const char* typed;
        bool ok;
        const char* space;
        uint32_t start;
    } cases[] = {{"D#0040", true, "Ram", 0x40},
                 {"c#80", true, "Rom", 0x80},
                 {"X#10", false, "Rom", 0x80},
                 {"D#123456", true, "Ram", 0x1234},
                 {"30", true, "Ram", 0x30}};
    // The cases build on one another. The refused "X#10" must leave Rom and 0x80 from the case
    // before it; "D#123456" keeps its first four digits, as the space has 16-bit addresses; "30"
    // has no prefix and stays in the current space.
    for (const Case& c : cases) {
        bar->setAddressBoxText(c.typed);
        EXPECT_EQ(bar->parseAddressEntry(), c.ok) << c.typed;
        EXPECT_EQ(bar->currentSpaceName(), c.space) << c.typed;
        EXPECT_EQ(bar->startAddress(), c.start) << c.typed;
    }
    table["Ram"].upper = 0xFF;
    // One past the new top of 0xFF: refused, not pulled back into the range.
    bar->setAddressBoxText("D#0100");
    EXPECT_FALSE(bar->parseAddressEntry());
}

TEST_F(MemoryTest, TheTopOfASpaceShortensTheReadAndPagingStaysInside) {
    table["Ram"].upper = 0x27;
    bar->setAddressBoxText("D#0010");
    bar->parseAddressEntry();
    show();
    // From 0x10 to 0x27 there are 24 units. They need two rows of 16, so cells 0 to 23 hold bytes
    // and the last eight show "--".
    ASSERT_EQ(bar->cells().size(), 32u);
    EXPECT_EQ(bar->cells()[23].text, "27");
    EXPECT_EQ(bar->cells()[24].text, "--");
    bar->pageDown();
    EXPECT_EQ(bar->startAddress(), 0x10u);  // 0x10 + 48 is past the top
    bar->pageUp();
    // A page is 48 units, more than the 16 there are below 0x10, so paging up stops at 0; the next
    // one has nowhere to go.
    EXPECT_EQ(bar->startAddress(), 0u);
    bar->pageUp();
    EXPECT_EQ(bar->startAddress(), 0u);
}

TEST_F(MemoryTest, AFetchWithoutASpaceChoosesOneAndTheRedisplayFillsTheList) {
    MemoryBar other(f.manager, "Memory (2)");
    other.useTable(&table);
    other.setVisibleSize(16 * 4 + 8, 3);
    // The fetch may run on any thread: it only chooses the space.
    other.fetchData(false);
    EXPECT_EQ(other.currentSpaceName(), "Ram");
    // The list belongs to the controls, so it stays empty until the redisplay.
    EXPECT_TRUE(other.spaceList().empty());
    // Three lines less the header leave two rows of 16.
    EXPECT_EQ(other.cells().size(), 32u);  // "Auto": 16 units fit a row
    other.redisplay();
    EXPECT_EQ(other.spaceList(), (std::vector<std::string>{"Ram", "Rom"}));
}

TEST_F(MemoryTest, TheAddressUnderTheMouseIsRepaintedOnlyWhenItChanges) {
    show();
    int repaints = 0;
    bar->statusChanged = [&] { ++repaints; };
    const int unit = bar->cells()[0x23].start;
    bar->edit().mouseOver(unit);
    EXPECT_EQ(bar->statusText(), "0x0023");
    bar->edit().mouseOver(unit + 1);  // the same unit
    EXPECT_EQ(repaints, 1);
    bar->edit().mouseOver(0);  // the column header
    // The header belongs to no unit, so the address is cleared, which counts as the second
    // repaint.
    EXPECT_EQ(bar->statusText(), "");
    EXPECT_EQ(repaints, 2);
    // Over the window beside its rows the address goes, once.
    bar->edit().mouseOver(unit);
    // Returning to the unit was the third repaint and this is the fourth; the call after it finds
    // the address already gone and adds none.
    bar->mouseOverWindow();
    bar->mouseOverWindow();
    EXPECT_EQ(bar->statusText(), "");
    EXPECT_EQ(repaints, 4);
}

TEST_F(MemoryTest, WithoutSpacesTheWindowShowsNoData) {
    // The bar still points at this table, so emptying it takes the spaces away from a window that
    // had one selected.
    table.clear();
    bar->redisplay();
    EXPECT_EQ(bar->edit().text(), "Memory data unavailable");
}

// Dialogs that answer as the test set them and keep what they were given.
struct ScriptedDialogs : MemoryDialogs {
    bool ok = true;
    FillMemoryRequest fill, fillAnswer;
    SaveMemoryRequest save, saveAnswer;
    LoadMemoryRequest load, loadAnswer;
    std::vector<std::string> status;
    int crcBlock = 0;
    bool askFill(FillMemoryRequest& r) override {
        // The proposal is kept before the answer overwrites it, so tests can check what the window
        // offered. When ok is false the request goes back unchanged.
        fill = r;
        if (ok) r = fillAnswer;
        return ok;
    }
    bool askSave(SaveMemoryRequest& r) override {
        save = r;
        if (ok) r = saveAnswer;
        return ok;
    }
    bool askLoad(LoadMemoryRequest& r) override {
        load = r;
        if (ok) r = loadAnswer;
        return ok;
    }
    void showCrc(int block) override { crcBlock = block; }
    void setStatus(const std::string& text) override { status.push_back(text); }
};

TEST_F(MemoryTest, TheContextMenuFollowsTheToolTheSpaceAndItsProtection) {
    struct Case {
        const char* space;
        bool cpuAndTool, crcOffered, flash;
        MemoryMenuState expected;
    };
    const Case cases[] = {
        {"Ram", true, true, false, {true, true, true, true, false}},  // no CRC outside code
        {"Rom", true, true, false, {true, true, true, true, true}},
        {"Rom", true, false, false, {true, true, true, true, false}},  // the simulator: none
        {"Rom", true, true, true, {true, false, true, false, true}},   // protected: no fill, no load
        {"Rom", false, true, false, {false, true, true, true, true}},  // no CPU or tool: no menu
    };
    for (const Case& c : cases) {
        target.haveCpuAndTool = c.cpuAndTool;
        target.crcOffered = c.crcOffered;
        // The flag is set anew for every case, so protection from one row does not carry over to
        // the next.
        table["Rom"].flashStorage = c.flash;
        bar->selectSpace(c.space);
        const MemoryMenuState m = bar->contextMenu();
        EXPECT_EQ(m.shown, c.expected.shown) << c.space << c.cpuAndTool << c.crcOffered << c.flash;
        // Without a menu the other flags mean nothing and are not compared.
        if (!m.shown) continue;
        EXPECT_EQ(std::vector<bool>({m.fill, m.save, m.load, m.crc}),
                  std::vector<bool>({c.expected.fill, c.expected.save, c.expected.load, c.expected.crc}))
            << c.space << c.crcOffered << c.flash;
    }
}

TEST_F(MemoryTest, FillSaveAndLoadTakeTheDialogsAnswersAndRememberThem) {
    show();
    ScriptedDialogs dialogs;
    // Lower case on purpose: the recorded call and the value offered next time must both read 5A.
    dialogs.fillAnswer.value = "5a";
    dialogs.fillAnswer.startText = "0010";
    dialogs.fillAnswer.endText = "0013";
    ASSERT_TRUE(bar->fillMemory(dialogs));
    // With nothing remembered yet, the dialog is offered FF and the whole space; the units have 8
    // bits, hence two digits.
    EXPECT_EQ(dialogs.fill.value, "FF");
    EXPECT_EQ(dialogs.fill.startText, "0000");
    EXPECT_EQ(dialogs.fill.endText, "FFFF");
    EXPECT_EQ(dialogs.fill.valueDigits, 2);
    EXPECT_EQ(target.memoryCalls.back(), "fill 3 5A 10-13");
    // The display was read again: the filled units are marked.
    EXPECT_EQ(bar->cells()[0x10].text, "5A");
    EXPECT_TRUE(bar->cells()[0x10].changed);
    // The end 0x13 is included in the fill, so 0x14 is the first unit left alone.
    EXPECT_FALSE(bar->cells()[0x14].changed);
    EXPECT_EQ(dialogs.status, (std::vector<std::string>{"Filling memory...", "Updating display...", ""}));
    // Answers the next dialog with the first proposal, FF over the whole space. What is checked
    // afterwards is not this answer but the proposal made before it, which carries the 5A.
    dialogs.fillAnswer = dialogs.fill;
    ASSERT_TRUE(bar->fillMemory(dialogs));
    EXPECT_EQ(dialogs.fill.value, "5A");  // the last value, upper case

    // A text save starting mid-row keeps the window's columns.
    dialogs.saveAnswer.format = 0;
    dialogs.saveAnswer.fileName = "out.txt";
    dialogs.saveAnswer.startText = "0013";
    dialogs.saveAnswer.endText = "0040";
    dialogs.saveAnswer.valuesPerLine = 16;
    ASSERT_TRUE(bar->saveMemoryToFile(dialogs));
    EXPECT_EQ(dialogs.save.format, 1);
    EXPECT_EQ(dialogs.save.valuesPerLine, 16);
    EXPECT_EQ(target.memoryCalls.back(), "save 0 3 out.txt 9/48 13-40");
    dialogs.saveAnswer.format = 2;
    ASSERT_TRUE(bar->saveMemoryToFile(dialogs));
    // The proposal shows the format of the save before, 0, and not the 2 just answered.
    EXPECT_EQ(dialogs.save.format, 0);
    EXPECT_EQ(target.memoryCalls.back(), "save 2 3 out.txt 9/48 13-40");

    // A load reaches up to the top of the space.
    dialogs.loadAnswer.format = 2;
    dialogs.loadAnswer.fileName = "in.bin";
    dialogs.loadAnswer.startText = "0100";
    ASSERT_TRUE(bar->loadMemoryFromFile(dialogs));
    EXPECT_EQ(dialogs.load.startText, "0000");
    // The dialog gives no end for a load, so the window passes the top of Ram, FFFF.
    EXPECT_EQ(target.memoryCalls.back(), "load 2 3 in.bin 100-FFFF");
    // Save and load remember their formats apart: a save in Intel hex
    // leaves the next load on the binary format it last used.
    dialogs.saveAnswer.format = 1;
    ASSERT_TRUE(bar->saveMemoryToFile(dialogs));
    ASSERT_TRUE(bar->loadMemoryFromFile(dialogs));
    EXPECT_EQ(dialogs.load.format, 2);
    ASSERT_TRUE(bar->saveMemoryToFile(dialogs));
    EXPECT_EQ(dialogs.save.format, 1);

    // Cancelled dialogs do nothing.
    dialogs.ok = false;
    // Counted first, so that a call recorded in spite of the cancel would show.
    const std::size_t calls = target.memoryCalls.size();
    EXPECT_FALSE(bar->fillMemory(dialogs));
    EXPECT_FALSE(bar->saveMemoryToFile(dialogs));
    EXPECT_FALSE(bar->loadMemoryFromFile(dialogs));
    EXPECT_EQ(target.memoryCalls.size(), calls);
    // The CRC opens only with a block size.
    bar->showCrc(dialogs);
    EXPECT_EQ(dialogs.crcBlock, 0);
    target.crcBlock = 1024;
    bar->showCrc(dialogs);
    EXPECT_EQ(dialogs.crcBlock, 1024);
}

// ---------------------------------------------------------------------------
// Call stack

TEST(CallStackBarTest, TheSameTextKeepsTheHighlightAndADoubleClickShowsItsFrameNext) {
    FakeManager f;
    FakeTarget target;
    CallStackBar bar(f.manager);
    target.stackText =
        "sum(a=1, b=2) line:5, file:sum.c\r\nf(x=3) line:9, file:sum.c\r\ng() line:12, file:sum.c\r\n"
        "main() line:20, file:sum.c\r\n";
    bar.redisplay();
    // Four lines, with none added for the line end that closes the text.
    ASSERT_EQ(bar.lineCount(), 4);
    EXPECT_TRUE(bar.hasArrow(0));
    EXPECT_TRUE(bar.isHighlighted(0));
    bar.setCaretLine(2);
    bar.redisplay();
    EXPECT_EQ(bar.textReplacements(), 1);
    EXPECT_EQ(bar.caretLine(), 2);

    bar.doubleClick(3);
    EXPECT_EQ(target.selectedFrame, 3);
    // The arrow stays on the innermost frame, while the highlight moves to the one chosen.
    EXPECT_TRUE(bar.hasArrow(0));
    EXPECT_FALSE(bar.isHighlighted(0));
    EXPECT_TRUE(bar.isHighlighted(3));
    bar.redisplay();
    // Just one location in spite of three redisplays: the first two had no double click to follow,
    // and the click itself only leaves the work for the next one.
    ASSERT_EQ(target.shownLines.size(), 1u);
    EXPECT_EQ(target.shownLines[0], std::make_pair(std::string("f3.c"), 13));
    EXPECT_TRUE(bar.isHighlighted(3));
    EXPECT_EQ(bar.textReplacements(), 1);

    target.stackText = "main() line:21, file:sum.c\r\n";
    bar.redisplay();
    EXPECT_EQ(bar.lineCount(), 1);
    EXPECT_TRUE(bar.isHighlighted(0));
    EXPECT_EQ(bar.caretLine(), 0);
}

// ---------------------------------------------------------------------------
// Watch

// Watches evaluate through the debugger, which needs an installation.
class WatchCtrlTest : public debugtest::DebugTest {};

TEST_F(WatchCtrlTest, PlainValuesAndTheirDecorations) {
    for (const char* text : {"26", "1A", "-3"}) EXPECT_TRUE(WatchCtrl::isPlainValueText(text)) << text;
    for (const char* text : {"", "1.5", "D#0010", "Expression error"})
        EXPECT_FALSE(WatchCtrl::isPlainValueText(text)) << text;

    struct Case {
        const char* expression;
        const char* value;
        bool hex;
        const char* shown;
    } cases[] = {
        {"total", "1A", true, "0x1A"},      {"total", "26", false, "26"},  {"dec total", "26", true, "26"},
        {"hex total", "1A", false, "0x1A"}, {"total", "1.5", true, "1.5"},
    };
    // "dec" or "hex" before the expression wins over the window's setting: "dec total" stays 26
    // with hex on, and "hex total" shows 0x1A with it off. 1.5 is not a plain value and gets no
    // prefix.
    for (const Case& c : cases) {
        WatchElement element(c.expression, "");
        element.setValueText(c.value);
        EXPECT_EQ(WatchCtrl::displayValue(element, c.hex), c.shown) << c.expression << " " << c.value;
    }
}

TEST_F(WatchCtrlTest, TypedValuesAreSetThroughTheCommandLanguageAndDropsTakeTheFirstLine) {
    // Takes the debugger's place, so the commands are collected instead of run.
    FakeTarget target;
    // Declared before the control, which holds a pointer to it, so the list is destroyed after it.
    WatchElementList list;
    WatchCtrl ctrl;
    ctrl.list = &list;
    EXPECT_TRUE(ctrl.dropText("  total \nsecond line"));
    EXPECT_FALSE(ctrl.dropText("\n\n"));
    EXPECT_FALSE(ctrl.dropText("   "));
    // The first drop added its first line without the blanks around it; the two blank drops added
    // nothing.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.at(0)->getExpression(), "total");
    list.countRows();

    // Values go out in decimal: 0x1A becomes 26, and C#1234 loses its prefix and becomes 4660. The
    // 26 passed with false is already decimal.
    ctrl.endEdit(0, 1, "0x1A", true);
    ctrl.endEdit(0, 1, "C#1234", true);
    ctrl.endEdit(0, 1, "26", false);
    const std::vector<std::string> sent = {"set total = 26", "set total = 4660", "set total = 26"};
    EXPECT_EQ(target.commands, sent);

    // A new watch typed on the last row; Delete on that row removes nothing.
    ctrl.endEdit(ctrl.rowCount() - 1, 0, "i", true);
    EXPECT_EQ(list.size(), 2u);
    // The row count is asked for again instead of kept, because the watch just added changes which
    // row is last.
    EXPECT_FALSE(ctrl.deleteRow(ctrl.rowCount() - 1));
    EXPECT_TRUE(ctrl.deleteRow(1));
    EXPECT_EQ(list.size(), 1u);
}

}  // namespace
