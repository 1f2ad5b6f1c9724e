// The debug windows over a C program stopped on the simulator: after a step
// over the line that changes a global, the Registers, Memory, Watch, Call
// Stack and Clock windows show what the target holds (read back through the
// target link and computed by the test) and mark what changed.
#include <gtest/gtest.h>

#include "callstackbar.h"
#include "cmdactions.h"
#include "debugbridge.h"
#include "debuginfo.h"
#include "debugwin_fixture.h"
#include "memorydisplay.h"
#include "project.h"
#include "registerbar.h"
#include "session_fixture.h"
#include "watchbar.h"
#include "watchelement.h"

using namespace debugtest;
using debugwintest::FakeManager;

namespace {

const char* const kTotalC =
    "int total;\n"
    "int sum(int n)\n"
    "{\n"
    "    if (n == 0)\n"
    "        return 0;\n"
    "    return n + sum(n - 1);\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    total = sum(3);\n"
    "    return 0;\n"
    "}\n";

class DebugWindowsSession : public SessionTest {
protected:
    // The order matters: the window classes are registered before createDebugBars makes the bars,
    // and a bar can be looked up by title and sized only after that.
    void SetUp() override {
        SessionTest::SetUp();
        velmora::cmdactions::installDebuggerCommandActions();
        registerDebugWindowClasses(f.manager);
        ASSERT_TRUE(f.manager.createDebugBars(false));
        for (const char* title : {"Registers", "Memory", "Watch", "Call Stack", "Clock"})
            f.manager.showBar(f.manager.findBar(title), true);
        memory = dynamic_cast<MemoryBar*>(f.manager.findBar("Memory"));
        memory->setVisibleSize(16 * 4 + 12, 5);
        dynamic_cast<RegisterBar*>(f.manager.findBar("Registers"))->edit().setVisibleSize(80, 10);
        dynamic_cast<ClockBar*>(f.manager.findBar("Clock"))->edit().setVisibleSize(80, 3);
    }
    void TearDown() override {
        // Comes before the base class ends the session, because edits still pending in the Memory
        // window are written at the session's end and need the target.
        f.manager.onDebugEnd();
        SessionTest::TearDown();
    }
    // What the bridge does after a stop: fetch, then the posted redisplays.
    void refresh() {
        // The fetch only posts the redisplays; without the pump the windows would go on showing
        // the previous stop.
        f.manager.fetchVisibleBars(false);
        f.queue.pump();
    }
    FakeManager f;
    MemoryBar* memory = nullptr;
};

TEST_F(DebugWindowsSession, AStepOverTheAssignmentShowsAndMarksWhatChanged) {
    Project* project = makeProject("total", "Standard", "total.c", kTotalC);
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    ASSERT_EQ(stopLine(), "total.c:8");
    WatchElementList* watches = watchElementsOf(project->getWatchElementList());
    ASSERT_NE(watches, nullptr);
    watches->append(WatchElement("total", std::string()));

    f.manager.onDebugStart();
    uint32_t totalAddress = 0;
    getPublicSymbolValue("_total", totalAddress);
    // The variable starts at 0, so a value other than 0 tells that the lookup found the symbol.
    ASSERT_NE(totalAddress, 0u);
    memory->selectSpace("Ram");
    memory->setRowSize("16");
    char typed[32];
    // The mask keeps 24 bits, which fit the six digits: 0x1F04 is typed as "D#001F04".
    std::snprintf(typed, sizeof typed, "D#%06X", totalAddress & 0xFFFFFF);
    memory->setAddressBoxText(typed);
    ASSERT_TRUE(memory->parseAddressEntry()) << typed;
    // Goes from main's first line to the assignment without running it. The refresh that follows
    // reads the values from before the change, which the second refresh needs for its comparison.
    ASSERT_TRUE(step(Debugger::kStepOver));
    ASSERT_EQ(stopLine(), "total.c:10");
    refresh();

    auto* registers = dynamic_cast<RegisterBar*>(f.manager.findBar("Registers"));
    ASSERT_FALSE(registers->entries().empty());
    for (const RegisterEntry& entry : registers->entries()) EXPECT_FALSE(entry.changed) << entry.name;
    ASSERT_FALSE(memory->cells().empty());
    EXPECT_FALSE(memory->cells()[0].changed);

    ASSERT_TRUE(step(Debugger::kStepOver));
    ASSERT_NE(stopLine(), "total.c:10");
    refresh();

    // Registers: PC as the link reads it, and red.
    const RegisterEntry* pcEntry = nullptr;
    for (const RegisterEntry& entry : registers->entries())
        if (entry.name == "PC") pcEntry = &entry;
    ASSERT_NE(pcEntry, nullptr);
    EXPECT_EQ(std::stoul(pcEntry->value, nullptr, 16), pc());
    EXPECT_TRUE(pcEntry->changed);
    bool redPc = false;
    const auto& ranges = registers->valueRanges();
    // entries() and valueRanges() run in parallel, so the index of the PC entry also gives the
    // column where its value starts. A red run beginning at that column is the mark looked for.
    for (std::size_t i = 0; i < registers->entries().size(); ++i)
        if (&registers->entries()[i] == pcEntry)
            for (const auto& run : registers->edit().colourRuns())
                redPc = redPc || (run.from == ranges[i].first && run.colour == 0xFF0000);
    EXPECT_TRUE(redPc);

    // Memory at &total: 3 + 2 + 1, lowest byte first, as the link reads it.
    uint8_t bytes[3] = {};
    ASSERT_TRUE(link().readMemoryByName("D", totalAddress & 0xFFFFFF, 3, bytes));
    EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16, 3 + 2 + 1);
    char shown[8];
    std::snprintf(shown, sizeof shown, "%02X", bytes[0]);
    EXPECT_EQ(memory->cells()[0].text, shown);
    // total starts at 0 as a C global and becomes 6, so its bytes go from 00 00 00 to 06 00 00:
    // the first unit is marked and the second is not.
    EXPECT_TRUE(memory->cells()[0].changed);
    EXPECT_FALSE(memory->cells()[1].changed);

    // Watch: total's new value, marked.
    const WatchElement* total = watches->at(0);
    auto* watch = dynamic_cast<WatchBar*>(f.manager.findBar("Watch"));
    EXPECT_TRUE(watch->control().isValueChanged(*total)) << total->getValueText();
    EXPECT_EQ(watch->control().valueColour(*total), 0xFF0000u);
    EXPECT_EQ(std::stol(total->getValueText(), nullptr, WatchBar::hexadecimalDisplay() ? 16 : 10), 6);

    // Call stack: main with the arrow.
    auto* stack = dynamic_cast<CallStackBar*>(f.manager.findBar("Call Stack"));
    // rfind limited to position 0 is a test for the beginning: it gives 0 if the text starts with
    // "main(" and npos otherwise.
    EXPECT_EQ(stack->text().rfind("main(", 0), 0u) << stack->text();
    EXPECT_TRUE(stack->hasArrow(0));

    // Clock: counting, and 0 typed restarts it.
    auto* clock = dynamic_cast<ClockBar*>(f.manager.findBar("Clock"));
    ASSERT_EQ(clock->items().size(), 2u);
    const unsigned long cycles = std::stoul(clock->items()[0].value);
    EXPECT_GT(cycles, 0u);
    // The seconds at the target clock (VexaR26_Eval: 50 MHz).
    EXPECT_EQ(clock->items()[1].value, ClockBar::secondsText(cycles / 50e6));
    EXPECT_TRUE(clock->items()[0].changed);
    MaskedEdit& edit = clock->edit();
    // "clocks=" takes columns 0 to 6 and the value the ten after it, so this selects the whole
    // value and the typed 0 replaces it.
    edit.setSelection(7, 17);
    edit.typeChar('0');
    edit.keyDown(MaskedEdit::KeyEnter);
    f.queue.pump();
    EXPECT_EQ(clock->items()[0].value.substr(0, 2), "0 ");

    // A register typed and entered is written to the target.
    int a = -1;
    // Finds the column of A's value; a stays -1 if no register has that name, which the check
    // below catches.
    for (std::size_t i = 0; i < registers->entries().size(); ++i)
        if (registers->entries()[i].name == "A") a = ranges[i].first;
    ASSERT_GE(a, 0);
    // An empty selection at the first digit: the two keys overwrite the digits there, so A is
    // entered as 2A.
    registers->edit().setSelection(a, a);
    registers->edit().typeChar('2');
    registers->edit().typeChar('A');
    registers->edit().keyDown(MaskedEdit::KeyEnter);
    uint32_t value = 0;
    ASSERT_TRUE(link().readRegister("A", value));
    EXPECT_EQ(value, 0x2Au);
}

}  // namespace

namespace {

// Dialogs answered as the user would fill them in.
struct AnsweredDialogs : MemoryDialogs {
    FillMemoryRequest fill;
    SaveMemoryRequest save;
    LoadMemoryRequest load;
    // The comma expression copies the prepared answer over the window's request and then gives
    // true, as if OK had been pressed.
    bool askFill(FillMemoryRequest& r) override { return (r = fill, true); }
    bool askSave(SaveMemoryRequest& r) override { return (r = save, true); }
    bool askLoad(LoadMemoryRequest& r) override { return (r = load, true); }
    void showCrc(int) override {}
};

TEST_F(DebugWindowsSession, RamSavedAsTextAndLoadedBackAfterAFillHoldsItsBytesAgain) {
    ASSERT_NE(makeProject("total", "Standard", "total.c", kTotalC), nullptr);
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    f.manager.onDebugStart();
    uint32_t address = 0;
    getPublicSymbolValue("_total", address);
    address &= 0xFFFFFF;
    ASSERT_NE(address, 0u);
    memory->selectSpace("Ram");
    memory->setRowSize("16");

    // 40 bytes no two rows alike, from an address that is not a row's start.
    uint8_t original[40];
    // Bytes 0, 16 and 32 become 00, 21 and 42 hex, so rows loaded in the wrong place would show.
    // The cast wraps larger sums: i = 29 gives 238 + 29 = 267, kept as 11.
    for (int i = 0; i < 40; ++i) original[i] = static_cast<uint8_t>(0x11 * (i % 15) + i);
    ASSERT_TRUE(link().writeMemoryByName("D", address, sizeof original, original));
    const uint8_t sentinel = 0xA5;
    // A marker in the byte right after the 40, outside the range saved and filled, to catch a load
    // that runs too far.
    ASSERT_TRUE(link().writeMemoryByName("D", address + sizeof original, 1, &sentinel));
    char start[16], end[16];
    std::snprintf(start, sizeof start, "%06X", address);
    // The end address is included, hence the minus one: 40 bytes from 001000 end at 001027.
    std::snprintf(end, sizeof end, "%06X", address + static_cast<uint32_t>(sizeof original) - 1);

    AnsweredDialogs dialogs;
    const std::string file = (work / "ram.txt").string();
    dialogs.save.format = 0;
    dialogs.save.fileName = file;
    dialogs.save.startText = start;
    dialogs.save.endText = end;
    dialogs.save.valuesPerLine = 16;
    ASSERT_TRUE(memory->saveMemoryToFile(dialogs));
    const std::string text = coretest::readFile(file);
    char firstValues[16];
    std::snprintf(firstValues, sizeof firstValues, "%02X %02X", original[0], original[1]);
    EXPECT_NE(text.find(firstValues), std::string::npos) << text;

    dialogs.fill.value = "00";
    dialogs.fill.startText = start;
    dialogs.fill.endText = end;
    ASSERT_TRUE(memory->fillMemory(dialogs));
    uint8_t bytes[sizeof original];
    ASSERT_TRUE(link().readMemoryByName("D", address, sizeof bytes, bytes));
    // The zeros prove that the fill reached the target. Without this check the comparison after
    // the load would pass even if neither the fill nor the load did anything.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof bytes), std::vector<uint8_t>(sizeof bytes, 0));

    dialogs.load.format = 0;
    dialogs.load.fileName = file;
    // A load is given a start but no end; how far it writes depends on what the file holds.
    dialogs.load.startText = start;
    ASSERT_TRUE(memory->loadMemoryFromFile(dialogs));
    ASSERT_TRUE(link().readMemoryByName("D", address, sizeof bytes, bytes));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof bytes),
              std::vector<uint8_t>(original, original + sizeof original))
        << text;
    // The load wrote what the file holds and nothing past it.
    uint8_t after = 0;
    ASSERT_TRUE(link().readMemoryByName("D", address + sizeof original, 1, &after));
    EXPECT_EQ(after, 0xA5);
}

}  // namespace
