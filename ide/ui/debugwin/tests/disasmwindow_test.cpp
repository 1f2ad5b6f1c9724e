// The Disassembly window over a small fake target: a code space of
// 0x0000-0xFFFF whose instructions are two bytes each ("NOP", operands
// naming the address), a source file whose line n begins at address
// 0x100 + 8 (n - 3) inside a function starting at 0x100, breakpoints kept
// by address.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "debugwin_fixture.h"
#include "disasmbar.h"

namespace {

class FakeDisasmTarget : public DisasmTarget {
public:
    DisasmCpu facts;
    bool session = true, running = false, haveCpu = true, disassemblerWorks = true;
    bool annotate = false, numbers = false;
    std::string pc = "C#000104", adl = "0";
    int disassemblies = 0;
    std::vector<std::string> errors, calls;
    std::map<uint32_t, int> marks;  // address -> number
    std::map<int, bool> enabled;
    int nextNumber = 1;
    std::vector<std::string> source;

    FakeDisasmTarget() {
        facts.family = 1;
        facts.upper = 0xFFFF;
        facts.hasRam = true;
        facts.ramUpper = 0xFFFFF;
        for (int n = 1; n <= 12; ++n) source.push_back("line " + std::to_string(n));
        setCurrent(this);
    }
    ~FakeDisasmTarget() override { setCurrent(nullptr); }

    bool cpu(DisasmCpu& c) override {
        c = facts;
        return haveCpu;
    }
    bool sessionActive() override { return session; }
    bool sessionStarting() override { return false; }
    bool sessionEnding() override { return false; }
    bool targetRunning() override { return running; }
    bool disassembleAt(const std::string& at, std::string& text, int count, uint32_t& first, uint32_t& end) override {
        ++disassemblies;
        if (!disassemblerWorks) return false;
        uint32_t a = FakeDisasmTarget::addressOf(at);
        first = a;
        for (int i = 0; i < count; ++i, a += 2) {
            char line[96];
            std::snprintf(line, sizeof line, "C#%04X %04X xx|  NOP  A%X, B\r", a, a & 0xFFFF, a);
            text += line;
        }
        end = a;
        return true;
    }
    static uint32_t addressOf(const std::string& at) {
        const std::size_t hash = at.find('#');
        return static_cast<uint32_t>(std::stoul(hash == std::string::npos ? at : at.substr(hash + 1), nullptr, 16));
    }
    bool readPC(std::string& text) override {
        text = pc;
        return true;
    }
    std::string stopPcText() override { return pc; }
    bool readRegister(const std::string& name, std::string& text) override {
        if (name != "ADL") return false;
        text = adl;
        return true;
    }
    std::string formatAddress(uint32_t address) override {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "C#%06X", address);
        return buffer;
    }
    bool parseAddress(const std::string& text, uint32_t& address) override {
        address = addressOf(text);
        return true;
    }
    bool sourceOf(uint32_t address, DisasmSource& s) override {
        if (address < 0x100 || address >= 0x100 + 8 * 10) return false;
        s.path = "/p/hello.c";
        s.line = 3 + (address - 0x100) / 8;
        s.lineAddress = 0x100 + (s.line - 3) * 8;
        s.functionStart = 0x100;
        s.hasPreceding = true;
        s.firstLineOfFunction = 1;
        return true;
    }
    bool readSourceLines(const std::string&, std::vector<std::string>& lines) override {
        lines = source;
        return true;
    }
    bool annotation() override { return annotate; }
    bool lineNumbers() override { return numbers; }
    void setAnnotation(bool on) override { annotate = on; }
    void setLineNumbers(bool on) override { numbers = on; }
    std::vector<DisasmBreakpoint> breakpoints() override {
        std::vector<DisasmBreakpoint> out;
        for (const auto& [address, number] : marks) out.push_back({number, formatAddress(address), enabled[number]});
        return out;
    }
    bool breakpointsActivated() override { return true; }
    bool canUseBreakpoints() override { return true; }
    bool isCommandsRunning() override { return false; }
    void toggleBreakpointAt(uint32_t address) override {
        if (marks.count(address)) {
            marks.erase(address);
        } else {
            marks[address] = nextNumber;
            enabled[nextNumber++] = true;
        }
    }
    bool breakpointEnabled(int number, bool& e) override {
        if (!enabled.count(number)) return false;
        e = enabled[number];
        return true;
    }
    void toggleBreakpointEnabled(int number) override { enabled[number] = !enabled[number]; }
    bool runToCursor(const std::string& text) override {
        calls.push_back("run to " + text);
        return true;
    }
    void setPC(const std::string& text) override {
        calls.push_back("pc " + text);
        pc = text;
    }
    bool requestStep(int kind) override {
        calls.push_back("step " + std::to_string(kind));
        return true;
    }
    bool saveDisassembly(uint32_t start, uint32_t end, const std::string& file, bool opcodes) override {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "save %X-%X %s %d", start, end, file.c_str(), opcodes ? 1 : 0);
        calls.push_back(buffer);
        return true;
    }
    void postError(const std::string& text) override { errors.push_back(text); }
};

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
    EXPECT_EQ(l.lastAddressText, "66");
    EXPECT_EQ(DisasmListing::keyOfText("C#000000"), "0");
}

TEST_F(DisasmWindow, AStopInsideTheListingMovesOnlyTheArrowAndAnAdlChangeRedisassembles) {
    stopAt("C#000004");
    const int revision = pane().textRevision;
    stopAt("C#000010");
    EXPECT_EQ(target.disassemblies, 1);
    EXPECT_EQ(pane().textRevision, revision);
    EXPECT_EQ(pcLine(), 6);
    target.adl = "1";
    stopAt("C#000010");
    EXPECT_EQ(target.disassemblies, 2);
    EXPECT_EQ(pane().lines[0].text.substr(0, 5), " 0010");
    stopAt("C#000200");  // outside: a new listing
    EXPECT_EQ(target.disassemblies, 3);
    EXPECT_EQ(pcLine(), 0);
}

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
    EXPECT_EQ(pane().lines[8].data, 0x108u);
    // Line numbers: "%d:\t%s"; the refill keeps the PC line a pane line.
    c().onCommand(40192);
    EXPECT_EQ(pane().lines[1].text, "1:\tline 1");
    EXPECT_EQ(pane().lines[8].text, "4:\tline 4");
    EXPECT_EQ(c().listing().lines.at("100").number, 5);
    // The caret on an annotation line: F9 marks the next instruction.
    pane().caretLine = 8;
    c().onCommand(45266);
    EXPECT_EQ(target.marks.count(0x108), 1u);
    EXPECT_TRUE(pane().lines[9].flags & kDisasmBreakpoint);
    c().onCommand(40191);  // annotation off
    EXPECT_EQ(pane().lineCount(), 50);
}

TEST_F(DisasmWindow, MenuTextsFollowTheBreakpointAndTheAnnotationOption) {
    stopAt("C#000004");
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
    c().onCommand(32841);
    EXPECT_TRUE(pane().lines[2].flags & kDisasmBreakpoint);
    EXPECT_EQ(pane().lines[2].data, 1u);
    EXPECT_TRUE(has("&Disable Breakpoint"));
    EXPECT_TRUE(has("Remove &Breakpoint"));
    c().onCommand(32987);
    EXPECT_TRUE(has("&Enable Breakpoint"));
    target.annotate = true;
    EXPECT_TRUE(has("Source &Line Numbers"));
    c().onCommand(32841);
    EXPECT_FALSE(pane().lines[2].flags & kDisasmBreakpoint);
    // Not in a session: F9 does nothing.
    target.session = false;
    c().onCommand(32841);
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
    DisasmEditController::s_saveStart = DisasmEditController::s_saveEnd = 0xFFFFFFFF;
    DisasmEditController::s_saveFile.clear();
    DisasmEditController::s_saveOpcodes = false;
    stopAt("C#000004");
    std::vector<DisasmEditController::SaveChoice> asked;
    bool ok = true;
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
    EXPECT_EQ(asked[1].end, "2F");
    EXPECT_EQ(asked[1].fileName, "out.txt");
    EXPECT_TRUE(asked[1].opcodes);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"save 10-2F out.txt 1", "save 10-2F out.txt 1"}));
}

TEST_F(DisasmWindow, WithoutADisassemblerThePaneSaysSo) {
    target.disassemblerWorks = false;
    stopAt("C#000004");
    ASSERT_EQ(pane().lineCount(), 1);
    EXPECT_EQ(pane().lines[0].text, "Disassembly information is not available.");
    uint32_t address = 0;
    EXPECT_FALSE(c().caretAddress(address));
}

TEST_F(DisasmWindow, ScrollingPastTheListingsEdgesDisassemblesAgain) {
    stopAt("C#000100");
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
    ASSERT_TRUE(c().lineAddress(pane().caretLine, address));
    EXPECT_GT(address, 0x150u);
    const uint32_t before = c().listing().first;
    c().thumb(0x8000);
    EXPECT_NE(c().listing().first, before);
    EXPECT_EQ(c().listing().first, 0x8000u);
}

}  // namespace
