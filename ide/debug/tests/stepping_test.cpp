// Source-level stepping on the simulator. One check does not come from the
// stepping's own rules: the lines that source steps into pass from _main to
// the HALT equal the lines the test finds stepping the simulator library
// itself one instruction at a time, each program counter placed on its line
// by the assembler's listing. The others: helper functions run over (and,
// on the Vexa family, entered when only the letter case matches), a
// recursive function stepped over in its own activation, a loop on one
// line taken a pass a step, and step out past the prologue or to a
// breakpoint on the way.
#include <map>
#include <regex>
#include <sstream>

#include "session_fixture.h"
#include "simrun.h"

using namespace debugtest;

namespace {

// A program with a call, a loop back over three lines and a return.
const char* const kWalk =
    "        XDEF    _main, _twice\n"
    "        SEGMENT CODE\n"
    "        .ASSUME ADL=0\n"
    "        JP.LIL  start\n"
    "        .ASSUME ADL=1\n"
    "start:  LD      SP, 0FFC000H\n"
    "        CALL    _main\n"
    "        HALT\n"
    "_main:  LD      HL, 1\n"
    "        LD      B, 3\n"
    "again:  CALL    _twice\n"
    "        INC     HL\n"
    "        DJNZ    again\n"
    "        JR      done\n"
    "        NOP\n"
    "done:   RET\n"
    "_twice: ADD     HL, HL\n"
    "        RET\n"
    "        END\n";

// The listing's program counter of every line that has one, by address.
std::map<uint32_t, int> listingLines(const fs::path& listing, uint32_t base) {
    std::map<uint32_t, int> lines;
    std::istringstream in(coretest::readFile(listing.string()));
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 34) continue;
        const std::string pc = line.substr(0, 6), number = line.substr(28, 6);
        if (pc.find_first_not_of("0123456789ABCDEF") != std::string::npos) continue;
        if (number.find_first_not_of(' ') == std::string::npos ||
            number.find_first_not_of(" 0123456789") != std::string::npos || number.back() == ' ')
            continue;
        lines.emplace(base + static_cast<uint32_t>(std::stoul(pc, nullptr, 16)), std::stoi(number));
    }
    return lines;
}

// The address of a symbol in the linker's map ("_main   C:00000E ...").
uint32_t mapAddress(const fs::path& map, const std::string& symbol) {
    const std::string text = coretest::readFile(map.string());
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("\n" + symbol + R"(\s+[A-Z]:([0-9A-F]{6}) )"))) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
}

// The source lines the simulator passes from main to the HALT, one
// instruction a step, each line once per stay.
std::vector<int> simulatedLines(const fs::path& image, uint32_t main, const std::map<uint32_t, int>& lines,
                                std::string& error) {
    std::vector<velmora::simrun::ImageBlock> blocks;
    if (!velmora::simrun::readImage(image.string(), blocks, error)) return {};
    velmora::platform::DynamicLibrary library;
    if (!library.open(std::string(VELMORA_BUILD_DIR) + "/bin/vexasim.so")) {
        error = library.error();
        return {};
    }
    void (*init)(const char*, const char*) = nullptr;
    void (*reset)() = nullptr;
    int (*step)(unsigned) = nullptr;
    void (*reg)(uint32_t, uint32_t, uint32_t*) = nullptr;
    uint32_t (*getMau)(uint32_t, uint32_t, uint32_t, uint8_t*) = nullptr;
    uint32_t (*setMau)(uint32_t, uint32_t, uint32_t, const uint8_t*) = nullptr;
    if (!library.bind(init, "init_target") || !library.bind(reset, "reset_target") ||
        !library.bind(step, "stepinto_target") || !library.bind(reg, "get_register_target") ||
        !library.bind(getMau, "get_mau_target") || !library.bind(setMau, "set_mau_target")) {
        error = library.error();
        return {};
    }
    init("VexaR26", "50");
    for (const auto& b : blocks) setMau(b.space, b.address, static_cast<uint32_t>(b.bytes.size()), b.bytes.data());
    reset();
    std::vector<int> seen;
    bool inMain = false;
    for (int i = 0; i < 100000; ++i) {
        uint32_t pc = 0;
        uint8_t opcode = 0;
        reg(0, 21, &pc);
        getMau(1, pc, 1, &opcode);
        if (pc == main) inMain = true;
        if (inMain) {
            auto found = lines.find(pc);
            if (found == lines.end()) {
                error = "no listing line at " + std::to_string(pc);
                return {};
            }
            if (seen.empty() || seen.back() != found->second) seen.push_back(found->second);
        }
        if (opcode == 0x76) return seen;
        step(1);
    }
    error = "no HALT";
    return {};
}

class Stepping : public SessionTest {
protected:
    int stoppedLine() {
        const std::string at = stopLine();
        return at.empty() ? 0 : std::stoi(at.substr(at.rfind(':') + 1));
    }
    void addBreak(const std::string& file, int line) {
        BreakpointManager* manager = BreakpointManager::acquire();
        manager->addBreakpoint(Breakpoint((work / file).string(), line));
        BreakpointManager::release();
    }
    std::string framePointer() {
        std::string fp;
        d().readFramePointer(fp);
        return fp;
    }
};

}  // namespace

TEST_F(Stepping, StepsIntoPassTheLinesTheSimulatorRuns) {
    ASSERT_NE(makeProject("walk", "Assembly Only", "walk.asm", kWalk), nullptr);
    const uint32_t main = mapAddress(work / "Debug/walk.map", "_main");
    ASSERT_NE(main, 0xFFFFFFFFu);
    const std::map<uint32_t, int> lines = listingLines(work / "Debug/walk.lst", 0);
    std::string error;
    const std::vector<int> expected = simulatedLines(work / "Debug/walk.hex", main, lines, error);
    ASSERT_TRUE(error.empty()) << error;
    // main, the call, _twice and its return, the loop three times, the jump
    // over the NOP, the return, the HALT.
    ASSERT_GT(expected.size(), 15u);
    ASSERT_EQ(expected.back(), 8);

    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    std::vector<int> stepped{stoppedLine()};
    while (stepped.back() != 8 && stepped.size() < 60) {
        ASSERT_TRUE(step(Debugger::kStepInto)) << stepped.size();
        stepped.push_back(stoppedLine());
        // Each stop lies where the listing places a line.
        EXPECT_EQ(lines.count(pc()), 1u) << pc();
    }
    EXPECT_EQ(stepped, expected);
}

// The C program of a new user, compiled: recursion, step out, the
// epilogue's line.
TEST_F(Stepping, ACompiledRecursiveFunction) {
    ASSERT_NE(makeProject("sum", "Standard", "sum.c", kSumC), nullptr);
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(stopLine(), "sum.c:8");
    ASSERT_TRUE(step(Debugger::kStepOver));
    EXPECT_EQ(stopLine(), "sum.c:10");
    ASSERT_TRUE(step(Debugger::kStepInto));
    EXPECT_EQ(stopLine(), "sum.c:2");
    ASSERT_TRUE(step(Debugger::kStepOut));
    EXPECT_EQ(stopLine(), "sum.c:10");

    // Step over the recursive call: the stop is in the activation where it
    // began (its frame), not in a deeper one.
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    addBreak("sum.c", 6);
    ASSERT_TRUE(d().go());
    ASSERT_TRUE(waitStopped());
    ASSERT_EQ(stopLine(), "sum.c:6");
    const std::string outer = framePointer();
    BreakpointManager* manager = BreakpointManager::acquire();
    manager->removeAll();
    BreakpointManager::release();
    ASSERT_TRUE(step(Debugger::kStepOver));
    EXPECT_EQ(stopLine(), "sum.c:7");
    EXPECT_EQ(framePointer(), outer);
    // No stop in sum shows main's header.
    ASSERT_TRUE(step(Debugger::kStepOver));
    EXPECT_EQ(stopLine(), "sum.c:10");

    // Step out of the first line of the function: past the prologue, then
    // to the return; a breakpoint on the way ends it there.
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    addBreak("sum.c", 2);
    ASSERT_TRUE(d().go());
    ASSERT_TRUE(waitStopped());
    ASSERT_EQ(stopLine(), "sum.c:2");
    manager = BreakpointManager::acquire();
    manager->removeAll();
    BreakpointManager::release();
    addBreak("sum.c", 5);
    ASSERT_TRUE(step(Debugger::kStepOut));
    EXPECT_EQ(stopLine(), "sum.c:5");
}

// A loop on one line whose jump back goes to the line's first instruction:
// each pass is one step. A multiplication calls a run-time helper, which a
// step into runs over, unless its name matches the list only ignoring case.
TEST_F(Stepping, ALoopOnOneLineAndAHelperCall) {
    const char* const source =
        "int total;\n"
        "int add(int n)\n"
        "{\n"
        "    int s = 0;\n"
        "    do s += n--; while (n > 0);\n"
        "    return s;\n"
        "}\n"
        "int main(void)\n"
        "{\n"
        "    total = add(3);\n"
        "    total = total * total;\n"
        "    return total;\n"
        "}\n";
    ASSERT_NE(makeProject("loop", "Standard", "loop.c", source), nullptr);
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    addBreak("loop.c", 5);
    ASSERT_TRUE(d().go());
    ASSERT_TRUE(waitStopped());
    ASSERT_EQ(stopLine(), "loop.c:5");
    BreakpointManager* manager = BreakpointManager::acquire();
    manager->removeAll();
    BreakpointManager::release();
    int onTheLine = 0;
    while (stopLine() == "loop.c:5" && onTheLine < 10) {
        ASSERT_TRUE(step(Debugger::kStepOver));
        ++onTheLine;
    }
    EXPECT_EQ(stopLine(), "loop.c:6");
    EXPECT_EQ(onTheLine, 3);  // n = 3, 2, 1

    addBreak("loop.c", 11);
    ASSERT_TRUE(d().go());
    ASSERT_TRUE(waitStopped());
    ASSERT_EQ(stopLine(), "loop.c:11");
    ASSERT_TRUE(step(Debugger::kStepInto));
    // Line 12 has no code of its own (the value is in HL already): the
    // next line is main's end.
    EXPECT_EQ(stopLine(), "loop.c:13");
    d().endSession();
    manager = BreakpointManager::acquire();
    manager->removeAll();
    BreakpointManager::release();
    // The helper of another letter case is entered on the Vexa family.
    fs::remove(install / "config/helpers.ini");
    coretest::writeFile((install / "config/helpers.ini").string(), "[Helper Functions]\nH=__IMULS\n");
    addBreak("loop.c", 11);
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    ASSERT_TRUE(d().go());
    ASSERT_TRUE(waitStopped());
    ASSERT_EQ(stopLine(), "loop.c:11");
    ASSERT_TRUE(step(Debugger::kStepInto));
    EXPECT_NE(stopLine(), "loop.c:13");
    EXPECT_NE(stopLine(), "loop.c:11");
}
