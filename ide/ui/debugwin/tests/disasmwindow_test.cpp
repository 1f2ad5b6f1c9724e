// The Disassembly window over a small fake target (disasm_fixture.h): the
// listing, its annotation and marks, the address box, scrolling and the
// commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "commandtable.h"
#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "disasm_fixture.h"
#include "disasmbar.h"
#include "guilistener.h"

namespace {

using disasmtest::FakeDisasmTarget;

// Member order matters: target is built first, so it is current before the manager and the bar
// exist, and members are destroyed in reverse, so it goes last.
class DisasmWindow : public ::testing::Test {
protected:
    void SetUp() override {
        bar = std::make_unique<DisasmBar>(f.manager);
        bar->clearData();
    }
    DisasmEditController& c() { return bar->controller(); }
    DisasmPane& pane() { return c().pane(); }
    int pcLine() {
        for (int i = 0; i < pane().lineCount(); ++i)
            if (pane().lines[i].flags & kDisasmProgramCounter) return i;
        return -1;
    }
    // Stages a stop the way the window sees it: the PC text has to change before fetchData reads
    // it, and redisplay then updates the pane that the tests inspect.
    void stopAt(const std::string& pc) {
        target.pc = pc;
        bar->fetchData(false);
        bar->redisplay();
    }
    int lineOf(const std::string& start) {
        for (int i = 0; i < pane().lineCount(); ++i)
            if (pane().lines[i].text.rfind(start, 0) == 0) return i;
        return -1;
    }
    FakeDisasmTarget target;
    debugwintest::FakeManager f;
    std::unique_ptr<DisasmBar> bar;
};

TEST_F(DisasmWindow, ListsFiftyInstructionsFromThePcWithKeysWithoutLeadingZeros) {
    stopAt("C#000004");
    ASSERT_EQ(pane().lineCount(), 50);
    EXPECT_EQ(pane().lines[0].text, " 0004 0004 NOP  A4, B");
    EXPECT_EQ(pcLine(), 0);
    const DisasmListing& l = c().listing();
    EXPECT_EQ(l.lines.count("4"), 1u);
    EXPECT_EQ(l.lines.count("0004"), 0u);
    // The last of the 50 instructions starts at 4 + 49 * 2 = 102, which is 0x66.
    EXPECT_EQ(l.lastAddressText, "66");
    // Stripping leading zeros must leave one digit for address zero, or its key would be empty.
    EXPECT_EQ(DisasmListing::keyOfText("C#000000"), "0");
}

TEST_F(DisasmWindow, AStopInsideTheListingMovesOnlyTheArrowAndAnAdlChangeRedisassembles) {
    stopAt("C#000004");
    const int revision = pane().textRevision;
    stopAt("C#000010");
    EXPECT_EQ(target.disassemblies, 1);
    EXPECT_EQ(pane().textRevision, revision);
    // The listing still starts at 0x4, so 0x10 is on line (0x10 - 0x4) / 2 = 6.
    EXPECT_EQ(pcLine(), 6);
    // The PC stays inside the listing here, so the changed ADL text alone has to force the new
    // disassembly, which then starts at the PC.
    target.adl = "1";
    stopAt("C#000010");
    EXPECT_EQ(target.disassemblies, 2);
    EXPECT_EQ(pane().lines[0].text.substr(0, 5), " 0010");
    stopAt("C#000200");  // outside: a new listing
    EXPECT_EQ(target.disassemblies, 3);
    EXPECT_EQ(pcLine(), 0);
}

// The cases run in order on one window, and a refused entry must leave the previous listing in
// place: "D#40" still shows 0004 from the stop, and "1000000" still shows 0080 from the entry
// before it.
TEST_F(DisasmWindow, TheAddressBoxRefusesAnotherSpacesPrefixAndAnAddressOutOfRange) {
    stopAt("C#000004");
    struct Case {
        const char* typed;
        const char* error;
        const char* firstLine;
    } cases[] = {
        {"D#40", "Invalid address prefix", " 0004"},
        {"c#40", nullptr, " 0040"},
        {"80", nullptr, " 0080"},
        {"1000000", "Address out of range", " 0080"},
    };
    for (const Case& k : cases) {
        target.errors.clear();
        c().addressEntered(k.typed);
        if (k.error) {
            ASSERT_EQ(target.errors.size(), 1u) << k.typed;
            EXPECT_EQ(target.errors[0], k.error);
        } else {
            EXPECT_TRUE(target.errors.empty()) << k.typed;
        }
        EXPECT_EQ(pane().lines[0].text.substr(0, 5), k.firstLine) << k.typed;
    }
}

TEST_F(DisasmWindow, SourceLinesComeBeforeTheFunctionWithAHeaderAndNumbersWhenAsked) {
    target.annotate = true;
    stopAt("C#000100");
    EXPECT_EQ(pane().lines[0].text, "------------ /p/hello.c ------------");
    EXPECT_EQ(pane().lines[1].text, " line 1");
    EXPECT_EQ(pane().lines[3].text, " line 3");
    EXPECT_EQ(pane().lines[4].text.substr(0, 5), " 0100");
    EXPECT_EQ(pcLine(), 4);
    // The next source line comes before its first instruction only.
    EXPECT_EQ(pane().lines[8].text, " line 4");
    EXPECT_EQ(pane().lines[8].flags & kDisasmAnnotation, kDisasmAnnotation);
    // An annotation line carries the address of the instruction it precedes, which is what lets a
    // command on that line find its target.
    EXPECT_EQ(pane().lines[8].data, 0x108u);
    // Line numbers: "%d:\t%s"; the refill keeps the PC line a pane line.
    c().onCommand(40192);
    EXPECT_EQ(pane().lines[1].text, "1:\tline 1");
    EXPECT_EQ(pane().lines[8].text, "4:\tline 4");
    // The listing counts pane lines from one: instruction 0x100 is at index 4 and is stored as 5.
    EXPECT_EQ(c().listing().lines.at("100").number, 5);
    // The caret on an annotation line: F9 marks the next instruction.
    pane().caretLine = 8;
    c().onCommand(ID_EDIT_TOGGLE_BREAKPOINT);
    EXPECT_EQ(target.marks.count(0x108), 1u);
    EXPECT_TRUE(pane().lines[9].flags & kDisasmBreakpoint);
    c().onCommand(40191);  // annotation off
    // With the header and source lines gone, what remains is the 50 instructions.
    EXPECT_EQ(pane().lineCount(), 50);
}

TEST_F(DisasmWindow, MenuTextsFollowTheBreakpointAndTheAnnotationOption) {
    stopAt("C#000004");
    // The menu is built afresh on each call, so has() sees the state left by the command just
    // before it.
    auto captions = [this] {
        std::vector<std::string> out;
        for (const auto& item : c().contextMenu()) out.push_back(item.caption);
        return out;
    };
    auto has = [&](const std::string& caption) {
        const auto items = captions();
        return std::find(items.begin(), items.end(), caption) != items.end();
    };
    pane().caretLine = 2;
    EXPECT_TRUE(has("Insert &Breakpoint"));
    EXPECT_FALSE(has("Source &Line Numbers"));
    c().onCommand(ID_DEBUG_BREAKPOINT);
    EXPECT_TRUE(pane().lines[2].flags & kDisasmBreakpoint);
    // On an instruction line with a mark, data holds the breakpoint's number; 1 is the first one
    // the fake hands out.
    EXPECT_EQ(pane().lines[2].data, 1u);
    EXPECT_TRUE(has("&Disable Breakpoint"));
    EXPECT_TRUE(has("Remove &Breakpoint"));
    // Switches the breakpoint between enabled and disabled without removing it, so the caption
    // turns to its opposite.
    c().onCommand(32987);
    EXPECT_TRUE(has("&Enable Breakpoint"));
    target.annotate = true;
    EXPECT_TRUE(has("Source &Line Numbers"));
    c().onCommand(ID_DEBUG_BREAKPOINT);
    EXPECT_FALSE(pane().lines[2].flags & kDisasmBreakpoint);
    // Not in a session: F9 does nothing.
    target.session = false;
    // The mark was removed just above, so a toggle that got through without a session would leave
    // a new entry in marks.
    c().onCommand(ID_DEBUG_BREAKPOINT);
    EXPECT_TRUE(target.marks.empty());
}

TEST_F(DisasmWindow, RunToCursorSetNextInstructionAndStepsUseTheCaretsInstruction) {
    stopAt("C#000004");
    pane().caretLine = 3;
    c().onCommand(32795);
    c().onCommand(32990);
    c().onCommand(32792);
    c().onCommand(32793);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"run to C#00000A", "pc C#00000A", "step 0", "step 1"}));
    // No stop is staged after the command: the fake's setPC changed the PC text, and the window
    // has to move the arrow by itself.
    EXPECT_EQ(pcLine(), 3);
    // While the target runs they do nothing.
    target.running = true;
    target.calls.clear();
    c().onCommand(32795);
    c().onCommand(32990);
    EXPECT_TRUE(target.calls.empty());
    EXPECT_FALSE(c().onCommand(57600));  // not the pane's
}

TEST_F(DisasmWindow, TheFirstSaveProposesTheWholeCodeSpaceAndLaterOnesTheLastChoice) {
    // These statics outlive a window, so values from another test would otherwise be proposed.
    // 0xFFFFFFFF in both stands for no choice made yet.
    DisasmEditController::s_saveStart = DisasmEditController::s_saveEnd = 0xFFFFFFFF;
    DisasmEditController::s_saveFile.clear();
    DisasmEditController::s_saveOpcodes = false;
    stopAt("C#000004");
    std::vector<DisasmEditController::SaveChoice> asked;
    bool ok = true;
    // The proposal is recorded before it is overwritten, so asked holds what the window offered
    // and choice carries back what the user would have typed. ok is captured by reference and
    // turns the third call into a cancel.
    c().askSaveRange = [&](DisasmEditController::SaveChoice& choice) {
        asked.push_back(choice);
        choice = {"10", "2f", "out.txt", true};
        return ok;
    };
    c().onCommand(40193);
    c().onCommand(40193);
    ok = false;
    c().onCommand(40193);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].start, "0");
    EXPECT_EQ(asked[0].end, "FFFF");
    EXPECT_EQ(asked[1].start, "10");
    // Typed as "2f": the last choice is offered again in upper case.
    EXPECT_EQ(asked[1].end, "2F");
    EXPECT_EQ(asked[1].fileName, "out.txt");
    EXPECT_TRUE(asked[1].opcodes);
    // Three questions but two saves, since the cancelled one must not reach the target.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"save 10-2F out.txt 1", "save 10-2F out.txt 1"}));
}

TEST_F(DisasmWindow, WithoutADisassemblerThePaneSaysSo) {
    target.disassemblerWorks = false;
    stopAt("C#000004");
    ASSERT_EQ(pane().lineCount(), 1);
    EXPECT_EQ(pane().lines[0].text, "Disassembly information is not available.");
    uint32_t address = 0;
    // The message line stands for no instruction, so commands that need an address under the caret
    // get none.
    EXPECT_FALSE(c().caretAddress(address));
}

TEST_F(DisasmWindow, ScrollingPastTheListingsEdgesDisassemblesAgain) {
    stopAt("C#000100");
    // Paging depends on the pane's height, so it is set by hand to make the steps below
    // predictable.
    pane().linesPerPage = 10;
    pane().firstVisible = 0;
    // Before the first line without source there: one byte back, which
    // may start inside an instruction.
    c().lineUp();
    EXPECT_EQ(c().listing().first, 0xFFu);
    EXPECT_EQ(pane().lines[pane().firstVisible].text.substr(0, 5), " 00FF");
    c().pageDown();
    c().pageDown();
    c().pageDown();
    c().pageDown();
    c().pageDown();
    uint32_t address = 0;
    // Five pages of ten two-byte instructions cover about 0x64 bytes from 0xFF, so the caret ends
    // well beyond 0x150; the bound is loose on purpose and does not pin the exact line.
    ASSERT_TRUE(c().lineAddress(pane().caretLine, address));
    EXPECT_GT(address, 0x150u);
    const uint32_t before = c().listing().first;
    // The thumb position acts as an address here: 0x8000 becomes the start of the new listing.
    c().thumb(0x8000);
    EXPECT_NE(c().listing().first, before);
    EXPECT_EQ(c().listing().first, 0x8000u);
}

// A breakpoint set or cleared elsewhere (the editor's F9, the Breakpoints
// dialog) reaches the window through the debugger's notification: the
// marks follow once the user-interface thread runs the posted work, the
// listing and the caret stay where they were, and the frame's listener
// still gets the notification.
TEST(DisasmBreakpointChanges, ReachTheWindowThroughTheDebuggersNotification) {
    FakeDisasmTarget target;
    debugwintest::FakeManager f;
    // The window classes have to be known to the manager before createDebugBars can make the bar
    // that findBar looks up.
    registerDebugWindowClasses(f.manager);
    ASSERT_TRUE(f.manager.createDebugBars(false));
    auto* bar = dynamic_cast<DisasmBar*>(f.manager.findBar("Disassembly"));
    ASSERT_NE(bar, nullptr);
    bar->clearData();
    target.pc = "C#000004";
    bar->fetchData(false);
    bar->redisplay();
    DisasmPane& pane = bar->controller().pane();
    // Set away from the PC line and the marked line, so a refresh that moved the caret would show.
    pane.caretLine = 9;
    const int disassemblies = target.disassemblies;
    const int paints = debugwintest::fakeOf(bar).paints;

    DebugWindowsListener listener(f.manager);
    std::vector<std::function<void()>> onUi;
    // Work is queued rather than run, which lets the test look at the pane between the
    // notification and the user-interface thread's turn.
    listener.runOnUi = [&](std::function<void()> work) { onUi.push_back(std::move(work)); };
    struct Frame : DebugWindowsListener {
        using DebugWindowsListener::DebugWindowsListener;
        int told = 0;
        bool onBreakpointsChanged() override { return ++told, true; }
    } frame(f.manager);
    registerGuiListener(&listener);
    registerGuiListener(&frame);
    // Marks are written straight into the target, past the window's own commands. 0x8 is line (0x8
    // - 0x4) / 2 = 2; number 7 differs from its position among the breakpoints, so a mix-up of the
    // two would show in data.
    for (const auto& [address, number] : std::vector<std::pair<uint32_t, int>>{{0x8, 7}, {0x2, 3}}) {
        target.marks[address] = number;
        target.enabled[number] = true;
    }
    broadcastBreakpointsChanged();
    EXPECT_EQ(frame.told, 1);
    // Nothing read while the list still holds its lock.
    EXPECT_EQ(pane.lines[2].flags & kDisasmBreakpoint, 0u);
    ASSERT_EQ(onUi.size(), 1u);
    onUi.front()();
    EXPECT_EQ(pane.lines[2].flags & kDisasmBreakpoint, kDisasmBreakpoint);
    EXPECT_EQ(pane.lines[2].data, 7u);
    EXPECT_EQ(pane.lines[0].flags & kDisasmBreakpoint, 0u);  // 0002 lies outside the listing
    EXPECT_EQ(pane.caretLine, 9);
    EXPECT_EQ(target.disassemblies, disassemblies);
    // The marks changed without a new listing, so the bar has to be painted again for them to
    // appear.
    EXPECT_GT(debugwintest::fakeOf(bar).paints, paints);

    // Cleared elsewhere: the mark goes.
    target.marks.erase(0x8);
    broadcastBreakpointsChanged();
    // The queue still holds the first piece of work, so the newest one is taken from the back.
    onUi.back()();
    EXPECT_EQ(pane.lines[2].flags & kDisasmBreakpoint, 0u);
    // Both listeners are locals registered by pointer, so they are taken out before they go out of
    // scope; a later broadcast would otherwise reach destroyed objects.
    unregisterGuiListener(&frame);
    unregisterGuiListener(&listener);
}

}  // namespace
