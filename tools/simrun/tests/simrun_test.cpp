// simrun end to end: the bundled example assembled by vexaasm, linked by
// vexalink and run by simrun in a temporary folder, with the final
// registers, memory and cycle count checked; and simrun alone on images
// written here by hand (Intel hex, S-records, broken and missing files).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "simrun.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

struct SimrunTool : ::testing::Test {
    fs::path dir;
    std::string text;  // what the last program printed, both streams

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "simrun-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a program of the build in the test folder; its exit status.
    int run(const std::string& program, const std::string& args) {
        std::string exe = std::string(VELMORA_BUILD_DIR) + "/bin/" + program;
        std::string cmd = "cd '" + dir.string() + "' && '" + exe + "' " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        text.clear();
        if (!p) return -1;
        for (int c; (c = std::fgetc(p)) != EOF;) text.push_back(static_cast<char>(c));
        int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool says(const std::string& part) const { return text.find(part) != std::string::npos; }

    // Copies the installed example into the test folder, assembles and links it.
    void buildExample() {
        fs::path example = fs::path(VELMORA_BUILD_DIR) / "src" / "examples" / "sum";
        for (const char* name : {"sum.asm", "sum.lnk"}) fs::copy_file(example / name, dir / name);
        ASSERT_EQ(run("vexaasm", "-cpu:VexaR26 -quiet sum.asm"), 0) << text;
        ASSERT_EQ(run("vexalink", "@sum.lnk"), 0) << text;
        ASSERT_TRUE(fs::exists(dir / "sum.hex"));
        ASSERT_TRUE(fs::exists(dir / "sum.lod"));
    }

    // Copies a program of tests/programs into the test folder, assembles and
    // links it into name.hex.
    void buildProgram(const std::string& name) {
        fs::path programs = fs::path(VELMORA_TEST_DATA) / "tests" / "programs";
        for (const char* ext : {".asm", ".lnk"}) fs::copy_file(programs / (name + ext), dir / (name + ext));
        ASSERT_EQ(run("vexaasm", "-cpu:VexaR26 -quiet " + name + ".asm"), 0) << text;
        ASSERT_EQ(run("vexalink", "@" + name + ".lnk"), 0) << text;
        ASSERT_TRUE(fs::exists(dir / (name + ".hex")));
    }
};

// The example's result: the squares 1..15 copied to FFA000, their sum 1240
// (4D8h) in HL and at FFA00F, the stack back at the top of the RAM.
void expectExampleResult(const SimrunTool& t) {
    EXPECT_TRUE(t.says("HALT at 000025 after 277 cycles\n")) << t.text;
    EXPECT_TRUE(t.says("HL=0004D8")) << t.text;
    EXPECT_TRUE(t.says("SPL=FFC000")) << t.text;
    EXPECT_TRUE(t.says("ADL=1")) << t.text;
    EXPECT_TRUE(t.says("BC=000000")) << t.text;  // LDIR and DJNZ ran out
    EXPECT_TRUE(t.says("IX=FFA00F")) << t.text;
    EXPECT_TRUE(t.says("Cycles: 277\n")) << t.text;
    EXPECT_TRUE(
        t.says("FFA000: 01 04 09 10 19 24 31 40 51 64 79 90 A9 C4 E1 D8\n"
               "FFA010: 04 00\n"))
        << t.text;
}

TEST_F(SimrunTool, ExampleAssembledLinkedAndRunFromIntelHex) {
    ASSERT_NO_FATAL_FAILURE(buildExample());
    ASSERT_EQ(run("simrun", "-dump FFA000,12 sum.hex"), 0) << text;
    EXPECT_TRUE(says("Loaded 73 bytes in 1 block from sum.hex\n")) << text;
    EXPECT_TRUE(says("sim: Cycle-accurate Vexa Instruction Simulator Version")) << text;
    expectExampleResult(*this);
}

TEST_F(SimrunTool, AnIntelHexFileNamedIhxRunsAsTheHexFileDoes) {
    ASSERT_NO_FATAL_FAILURE(buildExample());
    fs::copy_file(dir / "sum.hex", dir / "sum.ihx");
    ASSERT_EQ(run("simrun", "-dump FFA000,12 sum.ihx"), 0) << text;
    EXPECT_TRUE(says("Loaded 73 bytes in 1 block from sum.ihx\n")) << text;
    expectExampleResult(*this);
}

TEST_F(SimrunTool, ExampleRunFromTheAbsoluteFileGivesTheSameResult) {
    ASSERT_NO_FATAL_FAILURE(buildExample());
    ASSERT_EQ(run("simrun", "-cpu VexaR26 -dump FFA000,12 sum.lod"), 0) << text;
    EXPECT_TRUE(says("Loaded 73 bytes in 1 block from sum.lod\n")) << text;
    expectExampleResult(*this);
}

TEST_F(SimrunTool, ExampleStopsAtATooSmallCycleBound) {
    ASSERT_NO_FATAL_FAILURE(buildExample());
    EXPECT_EQ(run("simrun", "-max-cycles 100 sum.hex"), 1) << text;
    EXPECT_TRUE(says("simrun: the program did not halt within 100 cycles")) << text;
}

// LD A,5; ADD A,A; LD (1000h),A; HALT in 16-bit mode, as Intel hex.
const char* kSmallHex =
    ":070000003E05873200107677\n"
    ":00000001FF\n";

TEST_F(SimrunTool, HandWrittenIntelHex) {
    writeFile(dir / "small.hex", kSmallHex);
    ASSERT_EQ(run("simrun", "-dump 1000,1 small.hex"), 0) << text;
    EXPECT_TRUE(says("Loaded 7 bytes in 1 block from small.hex\n")) << text;
    EXPECT_TRUE(says("HALT at 000006 after")) << text;
    EXPECT_TRUE(says("A=0A")) << text;
    EXPECT_TRUE(says("ADL=0")) << text;
    EXPECT_TRUE(says("001000: 0A\n")) << text;
}

TEST_F(SimrunTool, HandWrittenSRecords) {
    // The same program as S-records.
    writeFile(dir / "small.srec",
              "S10A00003E05873200107673\n"
              "S9030000FC\n");
    ASSERT_EQ(run("simrun", "small.srec"), 0) << text;
    EXPECT_TRUE(says("HALT at 000006 after")) << text;
    EXPECT_TRUE(says("A=0A")) << text;
}

TEST_F(SimrunTool, ProgramWithoutHaltEndsAtTheCycleBound) {
    writeFile(dir / "loop.hex", ":0200000018FEE8\n:00000001FF\n");  // JR $
    EXPECT_EQ(run("simrun", "-max-cycles 500 loop.hex"), 1) << text;
    EXPECT_TRUE(says("No HALT within 500 cycles; stopped at 000000")) << text;
    EXPECT_TRUE(says("simrun: the program did not halt within 500 cycles")) << text;
    EXPECT_FALSE(says("-driver")) << text;  // it waits on no UART
}

// An Intel hex image of the bytes at address 0.
std::string hexImage(const std::vector<uint8_t>& bytes) {
    std::string text;
    char b[16];
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const size_t n = std::min<size_t>(16, bytes.size() - at);
        unsigned sum = unsigned(n) + unsigned(at >> 8) + unsigned(at & 0xFF);
        std::snprintf(b, sizeof b, ":%02X%04X00", unsigned(n), unsigned(at));
        text += b;
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%02X", bytes[at + i]);
            text += b;
            sum += bytes[at + i];
        }
        std::snprintf(b, sizeof b, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += b;
    }
    return text + ":00000001FF\n";
}

// The number in "HALT at X after N cycles", or 0.
uint32_t haltCycles(const std::string& text) {
    const auto at = text.find(" after ");
    if (text.find("HALT at ") == std::string::npos || at == std::string::npos) return 0;
    return uint32_t(std::strtoul(text.c_str() + at + 7, nullptr, 10));
}

// Where a report says the run ended: the line of the registers that holds
// the PC and the cycle count.
std::string endOfRun(const std::string& text) {
    const auto pc = text.find("PC=");
    const auto cycles = text.find("\nCycles: ");
    if (pc == std::string::npos || cycles == std::string::npos) return "no end in: " + text;
    return text.substr(pc, 9) + text.substr(cycles, text.find('\n', cycles + 1) - cycles);
}

// simrun runs a program in one long run of the simulator, which stops
// itself after a HALT's first pass or at the cycle bound; whatever the
// program and the cycle bound, the report must be the one of the run
// stepped one instruction per call (-step), at the HALT, just before it, or
// where the bound cuts the run short. Under the simulator driver (-driver)
// the run ends in the same place with the same cycle count.
TEST_F(SimrunTool, LongRunsEndWhereSteppingEnds) {
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
    };
    std::vector<Case> cases = {
        // LD DE,0 / outer: LD B,16 / inner: ADD A,B / XOR C / LD C,A /
        // DJNZ inner / INC DE / LD A,D / CP 1 / JR NZ,outer / HALT
        {"branching",
         {0x11, 0x00, 0x00, 0x06, 0x10, 0x80, 0xA9, 0x4F, 0x10, 0xFB, 0x13, 0x7A, 0xFE, 0x01, 0x20, 0xF3, 0x76}},
        // LD DE,0 / LD SP,F000h / outer: LD B,16 / inner: CALL sub / DJNZ
        // inner / INC DE / LD A,D / CP 1 / JP NZ,outer / HALT / sub: ADD
        // A,B / RET; the HALT opcode also stands in CP 76h's operand.
        {"calling", {0x11, 0x00, 0x00, 0x31, 0x00, 0xF0, 0x06, 0x10, 0xCD, 0x18, 0x00, 0x10, 0xFB,
                     0x13, 0x7A, 0xFE, 0x01, 0xC2, 0x06, 0x00, 0x76, 0xFE, 0x76, 0x00, 0x80, 0xC9}},
        // LD A,76h / LD (0100h),A / LD B,0 / DJNZ $ / JP 0100h: the HALT
        // is written by the program where the image has none.
        {"written", {0x3E, 0x76, 0x32, 0x00, 0x01, 0x06, 0x00, 0x10, 0xFE, 0xC3, 0x00, 0x01}},
        // LD B,0 / DJNZ $ / JR $: no HALT at all.
        {"endless", {0x06, 0x00, 0x10, 0xFE, 0x18, 0xFE}},
        // LD A,5 / 40h 76h: no suffixed HALT, but LD B,B and then the HALT.
        {"suffixed", {0x3E, 0x05, 0x40, 0x76}},
    };
    // The branching loop followed by a table of HALT opcodes: more places
    // to mark than simrun marks, so it steps throughout.
    Case many{"many", cases[0].code};
    many.code.insert(many.code.end(), 40, 0x76);
    cases.push_back(many);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = std::string(c.name) + ".hex";
        writeFile(dir / image, hexImage(c.code));
        const int stepStatus = run("simrun", "-step -max-cycles 200000 " + image);
        const std::string stepped = text;
        const uint32_t cycles = haltCycles(stepped);
        EXPECT_EQ(stepStatus, std::string(c.name) == "endless" ? 1 : 0) << stepped;
        // Bounds that cut the run short; the HALT reached on the bound (not
        // halted) and one below it; the default bound.
        std::vector<uint32_t> bounds = {700, 5000};
        if (cycles > 2) bounds.insert(bounds.end(), {cycles / 2, cycles - 2, cycles - 1, 0});
        for (uint32_t bound : bounds) {
            SCOPED_TRACE(bound);
            const std::string limit = bound ? "-max-cycles " + std::to_string(bound) + " " : "";
            const int stepped = run("simrun", "-step -dump F000,4 " + limit + image);
            const std::string expected = text;
            EXPECT_EQ(run("simrun", "-dump F000,4 " + limit + image), stepped);
            EXPECT_EQ(text, expected);
            const bool halted = stepped == 0;
            if (bound == 0 && !halted) continue;  // no bound under the driver: it would run for ever
            run("simrun", "-driver " + (bound ? limit : std::string("-max-cycles 10000000 ")) + image);
            EXPECT_EQ(endOfRun(text), endOfRun(expected));
            // No -break: a run cut short names the HALT it did not reach.
            EXPECT_TRUE(says(halted ? "\nHALT at " : "No HALT within ")) << text;
        }
    }
}

// A program that waits for a UART to be ready never sees it in the plain
// run, which has no UART model: simrun says which UART it waits on and
// that -driver has one, stepped or not.
TEST_F(SimrunTool, ProgramWaitingOnAUartNamesTheDriver) {
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        const char* uart;
    };
    const Case cases[] = {
        // wait: IN0 A,(C5h) / AND 20h / JR Z,wait / HALT
        {"uart0", {0xED, 0x38, 0xC5, 0xE6, 0x20, 0x28, 0xF9, 0x76}, "UART0 (it reads ports C0h-C7h)"},
        // LD B,0 / wait: LD C,D5h / IN A,(C) / AND 20h / JR Z,wait / HALT
        {"uart1", {0x06, 0x00, 0x0E, 0xD5, 0xED, 0x78, 0xE6, 0x20, 0x28, 0xF8, 0x76}, "UART1 (it reads ports D0h-D7h)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = std::string(c.name) + ".hex";
        writeFile(dir / image, hexImage(c.code));
        for (const char* how : {"", "-step "}) {
            EXPECT_EQ(run("simrun", std::string(how) + "-max-cycles 2000 " + image), 1) << text;
            EXPECT_TRUE(says("simrun: the program did not halt within 2000 cycles\n")) << text;
            EXPECT_TRUE(says(std::string("simrun: it waits on ") + c.uart)) << text;
            EXPECT_TRUE(says("run it with -driver")) << text;
        }
    }
}

// The cycle count and its bound are 64-bit: a bound past 2^32 is taken
// (the count itself past 2^32 is the simulator's test, which starts its
// counter near 2^32), under the driver as well, whose own counter is 32
// bits: simrun carries the count over spans of the run.
TEST_F(SimrunTool, CycleBoundsPast32Bits) {
    writeFile(dir / "small.hex", kSmallHex);
    for (const char* how : {"", "-driver "}) {
        SCOPED_TRACE(how);
        EXPECT_EQ(run("simrun", std::string(how) + "-max-cycles 5000000000 small.hex"), 0) << text;
        EXPECT_TRUE(says("HALT at 000006 after 9 cycles")) << text;
        EXPECT_EQ(run("simrun", std::string(how) + "-max-cycles 4294967295 small.hex"), 0) << text;
        EXPECT_TRUE(says("HALT at 000006 after 9 cycles")) << text;
        EXPECT_EQ(run("simrun", std::string(how) + "-max-cycles 18446744073709551615 small.hex"), 0) << text;
        EXPECT_EQ(run("simrun", std::string(how) + "-max-cycles 18446744073709551616 small.hex"), 2) << text;
        EXPECT_EQ(run("simrun", std::string(how) + "-max-cycles 0 small.hex"), 2) << text;
    }
}

// The run under the driver goes in spans of at most 2^31 cycles, the count
// carried from one to the next. With spans of a few dozen cycles (a test
// setting) every run below crosses hundreds of them, and each must still
// end where the run stepped one instruction per call ends, with its count.
TEST_F(SimrunTool, DriverSpansEndWhereSteppingEnds) {
    const struct {
        const char* name;
        std::vector<uint8_t> code;
    } cases[] = {
        // the branching loop of LongRunsEndWhereSteppingEnds, then HALT
        {"branching",
         {0x11, 0x00, 0x00, 0x06, 0x10, 0x80, 0xA9, 0x4F, 0x10, 0xFB, 0x13, 0x7A, 0xFE, 0x01, 0x20, 0xF3, 0x76}},
        // LD B,0 / DJNZ $ / JR $: no HALT at all.
        {"endless", {0x06, 0x00, 0x10, 0xFE, 0x18, 0xFE}},
    };
    ::setenv("VELMORA_SIMRUN_SPAN", "37", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = std::string(c.name) + ".hex";
        writeFile(dir / image, hexImage(c.code));
        for (const char* bound : {"30000", "4099", "200000"}) {
            SCOPED_TRACE(bound);
            const int status = run("simrun", std::string("-step -max-cycles ") + bound + " " + image);
            const std::string stepped = text;
            EXPECT_EQ(run("simrun", std::string("-driver -max-cycles ") + bound + " " + image), status) << text;
            EXPECT_EQ(endOfRun(text), endOfRun(stepped));
        }
    }
    ::unsetenv("VELMORA_SIMRUN_SPAN");
}

// A folder named as the image is refused with a message (it used to end
// the program with an uncaught exception, status 134), with -driver too.
TEST_F(SimrunTool, AFolderIsNoImage) {
    for (const char* name : {"dir.hex", "dir.srec", "dir.lod", "dir.ihx"}) {
        fs::create_directories(dir / name);
        for (const char* how : {"", "-driver "}) {
            EXPECT_EQ(run("simrun", std::string(how) + name), 1) << text;
            EXPECT_TRUE(says(std::string("simrun: cannot read ") + name + ": it is a folder")) << text;
            EXPECT_FALSE(says("terminate")) << text;
        }
    }
}

TEST_F(SimrunTool, MissingBrokenAndUnknownImagesFail) {
    EXPECT_EQ(run("simrun", "absent.hex"), 1) << text;
    EXPECT_TRUE(says("simrun: cannot open absent.hex")) << text;

    writeFile(dir / "bad.hex", ":070000003E05873200107678\n:00000001FF\n");
    EXPECT_EQ(run("simrun", "bad.hex"), 1) << text;
    EXPECT_TRUE(says("simrun: Invalid checksum in file bad.hex")) << text;

    writeFile(dir / "empty.hex", ":00000001FF\n");
    EXPECT_EQ(run("simrun", "empty.hex"), 1) << text;
    EXPECT_TRUE(says("empty.hex holds no data to load")) << text;

    writeFile(dir / "junk.lod", "not an absolute file");
    EXPECT_EQ(run("simrun", "junk.lod"), 1) << text;
    EXPECT_TRUE(says("simrun: ")) << text;

    writeFile(dir / "image.bin", "x");
    EXPECT_EQ(run("simrun", "image.bin"), 1) << text;
    EXPECT_TRUE(says("is not an image simrun reads")) << text;
}

TEST_F(SimrunTool, BadCommandLinesAndAnUnknownCpu) {
    writeFile(dir / "small.hex", kSmallHex);
    EXPECT_EQ(run("simrun", ""), 2) << text;
    EXPECT_TRUE(says("no image given")) << text;
    EXPECT_EQ(run("simrun", "-max-cycles x small.hex"), 2) << text;
    EXPECT_EQ(run("simrun", "-dump 1000 small.hex"), 2) << text;
    EXPECT_EQ(run("simrun", "-bogus small.hex"), 2) << text;
    EXPECT_EQ(run("simrun", "-driver -step small.hex"), 2) << text;
    EXPECT_TRUE(says("-step and -driver do not go together")) << text;
    EXPECT_EQ(run("simrun", "-cpu XYZ small.hex"), 1) << text;
    EXPECT_TRUE(says("sim: Unsupported CPU type")) << text;
}

// Under the simulator driver, as a debug session runs: UART output on the
// console, the run ended by the breakpoint.
TEST_F(SimrunTool, DriverRunsToABreakpoint) {
    ASSERT_NO_FATAL_FAILURE(buildProgram("hi"));
    ASSERT_EQ(run("simrun", "-driver -break F hi.hex"), 0) << text;
    EXPECT_TRUE(says("Loaded 17 bytes in 1 block from hi.hex\nHi\nBreakpoint at 00000F after ")) << text;
    EXPECT_TRUE(says("A=69")) << text;
    EXPECT_TRUE(says("PC=00000F")) << text;
    EXPECT_TRUE(says("ADL=1")) << text;
    EXPECT_TRUE(says("\nCycles: ")) << text;
}

// A program that halts with interrupts disabled has ended: the run stops
// there with HL's low byte as the exit status, the UART output before it.
TEST_F(SimrunTool, DriverEndsAtAFinalHaltWithTheProgramsStatus) {
    ASSERT_NO_FATAL_FAILURE(buildProgram("status"));
    EXPECT_EQ(run("simrun", "-driver -uart0 - status.hex"), 42) << text;
    EXPECT_TRUE(says("Loaded ")) << text;
    EXPECT_TRUE(says("\nBye\nHALT at ")) << text;
    EXPECT_TRUE(says("HL=01002A")) << text;
}

TEST_F(SimrunTool, DriverStopsAtTheCycleBound) {
    ASSERT_NO_FATAL_FAILURE(buildProgram("echo"));
    EXPECT_EQ(run("simrun", "-driver -max-cycles 20000 -break 1000 echo.hex"), 1) << text;
    EXPECT_TRUE(says("No breakpoint within 20000 cycles; stopped at 0000")) << text;
    EXPECT_TRUE(says("simrun: the program did not reach its breakpoint within 20000 cycles")) << text;
}

// Without -break the bound is no breakpoint's: the run says it did not
// halt. Several -break options each stop the run, whichever comes first.
TEST_F(SimrunTool, DriverBreakpointsAndTheBoundsText) {
    ASSERT_NO_FATAL_FAILURE(buildProgram("hi"));
    EXPECT_EQ(run("simrun", "-driver -max-cycles 20000 hi.hex"), 1) << text;
    EXPECT_TRUE(says("No HALT within 20000 cycles; stopped at 00000F")) << text;
    EXPECT_TRUE(says("simrun: the program did not halt within 20000 cycles\n")) << text;
    EXPECT_FALSE(says("breakpoint")) << text;
    for (const char* breaks : {"-break 1000 -break F", "-break F -break 1000"}) {
        EXPECT_EQ(run("simrun", std::string("-driver -max-cycles 2000000 ") + breaks + " hi.hex"), 0) << text;
        EXPECT_TRUE(says("Breakpoint at 00000F after ")) << breaks << text;
    }
    EXPECT_EQ(run("simrun", "-driver -max-cycles 20000 -break 1000 -break 2000 hi.hex"), 1) << text;
    EXPECT_TRUE(says("simrun: the program did not reach any of its breakpoints within 20000 cycles")) << text;
}

// UART0 reads a pipe at simrun's standard input, and a program that waits
// for more input than came ends at the default bound, which is named, as
// is where the input came from.
TEST_F(SimrunTool, DriverFeedsStandardInputToUart0AndKeepsADefaultBound) {
    ASSERT_NO_FATAL_FAILURE(buildProgram("echo"));
    writeFile(dir / "in.txt", "abcq\n");
    // The default bound of 1,000,000,000 cycles, as the usage gives it; the
    // run below ends at a smaller one set for the test, which the program
    // reports as the default bound all the same (the real one takes minutes
    // on a sanitizer build).
    EXPECT_EQ(run("simrun", "--help"), 0) << text;
    EXPECT_TRUE(says("(default 10000000; with -driver 1000000000)")) << text;
    ::setenv("VELMORA_SIMRUN_DEFAULT_BOUND", "3000000", 1);
    const int status = run("simrun", "-driver echo.hex < in.txt");
    ::unsetenv("VELMORA_SIMRUN_DEFAULT_BOUND");
    EXPECT_EQ(status, 1) << text;
    EXPECT_TRUE(says("\nABCQ\n")) << text;
    EXPECT_TRUE(says("No HALT within 3000000 cycles; stopped at ")) << text;
    EXPECT_TRUE(
        says("simrun: the program did not halt within 3000000 cycles (the default bound; -max-cycles "
             "sets another)\n"))
        << text;
    EXPECT_TRUE(says("simrun: UART0's input was the standard input (5 bytes, then its end)\n")) << text;
}

// Input is handed to UART0 only as fast as the program reads it, so none
// is lost however far it outruns the UART's input queue: thousands of
// bytes of every value come back whole and in order. A program that stops
// reading (the mirror halts at its 'q') ends the run although input is left.
TEST_F(SimrunTool, DriverLosesNoPipedInput) {
    ASSERT_NO_FATAL_FAILURE(buildProgram("mirror"));
    std::string input;
    uint32_t seed = 12345;
    while (input.size() < 5000) {
        seed = seed * 1103515245u + 12345u;
        const char c = static_cast<char>(seed >> 16);
        if (c != 'q') input.push_back(c);
    }
    writeFile(dir / "in.bin", input + "q");
    EXPECT_EQ(run("simrun", "-driver mirror.hex < in.bin"), 0) << text.substr(0, 400);
    EXPECT_TRUE(says("from mirror.hex\n" + input + "q\nHALT at ")) << text.size();

    writeFile(dir / "early.bin", "abq" + input);
    EXPECT_EQ(run("simrun", "-driver mirror.hex < early.bin"), 0) << text.substr(0, 400);
    EXPECT_TRUE(says("from mirror.hex\nabq\nHALT at ")) << text.substr(0, 400);
}

// A user's terminal on the pseudo-terminal of UART0 types to the echo
// program and sees its answer, a burst of typing far beyond the UART's
// input queue as well; Ctrl-C ends the run with the report.
TEST_F(SimrunTool, DriverEchoesThroughAPseudoTerminal) {
    ASSERT_NO_FATAL_FAILURE(buildProgram("echo"));
    velmora::platform::ChildProcess simrun;
    velmora::platform::SpawnOptions options;
    options.argv = {
        std::string(VELMORA_BUILD_DIR) + "/bin/simrun", "-driver", "-uart0", "pty", "-uart1", "pty", "echo.hex"};
    options.workDir = dir.string();
    options.mergeErrors = true;
    ASSERT_TRUE(simrun.start(options)) << simrun.error();
    std::string output;
    auto collect = [&](int64_t ms) {
        simrun.readOutput([&](const char* data, size_t size, bool) { output.append(data, size); }, ms);
    };
    // Both paths come at once, then the image loads.
    for (int i = 0; i < 200 && output.find("\nLoaded ") == std::string::npos; ++i) collect(50);
    const size_t at = output.find("UART0: ");
    ASSERT_NE(at, std::string::npos) << output;
    ASSERT_NE(output.find("UART1: /dev/pts/"), std::string::npos) << output;
    const std::string path = output.substr(at + 7, output.find('\n', at) - at - 7);
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

    const int terminal = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0) << path;
    // What comes back, until it is as long as what was typed or nothing
    // more comes for a long while.
    auto answer = [&](size_t length) {
        std::string seen;
        while (seen.size() < length) {
            pollfd p{terminal, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) break;
            char buffer[512];
            const ssize_t n = ::read(terminal, buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, static_cast<size_t>(n));
        }
        return seen;
    };
    const std::string typed = "abc, Hello 42!";
    ASSERT_EQ(::write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    EXPECT_EQ(answer(typed.size()), "ABC, HELLO 42!");
    std::string burst, upper;
    for (int i = 0; i < 3000; ++i) {
        const char c = static_cast<char>(' ' + (i * 7) % 95);
        burst.push_back(c);
        upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    ASSERT_EQ(::write(terminal, burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
    const std::string back = answer(burst.size());
    EXPECT_EQ(back.size(), burst.size());
    EXPECT_TRUE(back == upper) << back.substr(0, 200);
    ::close(terminal);

    ASSERT_TRUE(simrun.kill(SIGINT));
    collect(20000);
    ASSERT_TRUE(simrun.wait(20000));
    EXPECT_TRUE(simrun.status().exited) << output;
    EXPECT_EQ(simrun.status().code, 130) << output;
    EXPECT_NE(output.find("Interrupted at 0000"), std::string::npos) << output;
    EXPECT_NE(output.find("PC=0000"), std::string::npos) << output;
    EXPECT_NE(output.find("\nCycles: "), std::string::npos) << output;
}

TEST_F(SimrunTool, DriverCommandLines) {
    writeFile(dir / "small.hex", kSmallHex);
    EXPECT_EQ(run("simrun", "-uart0 pty small.hex"), 2) << text;
    EXPECT_TRUE(says("-uart0, -uart1 and -break need -driver")) << text;
    EXPECT_EQ(run("simrun", "-break 10 small.hex"), 2) << text;
    EXPECT_EQ(run("simrun", "-driver -uart1 tty small.hex"), 2) << text;
    EXPECT_TRUE(says("-uart1 needs the word pty")) << text;
    EXPECT_EQ(run("simrun", "-driver -break xyz small.hex"), 2) << text;
    EXPECT_EQ(run("simrun", "-driver -break 1000000 small.hex"), 2) << text;
    EXPECT_EQ(run("simrun", "-driver -max-cycles 0 small.hex"), 2) << text;
    EXPECT_EQ(run("simrun", "-driver absent.hex"), 1) << text;
}

TEST(SimrunImage, ReadsBlocksOfAnIntelHexFile) {
    std::string tmpl = (fs::temp_directory_path() / "simrun-image-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::path dir = tmpl;
    writeFile(dir / "two.hex", ":020000000102FB\n:02001000030AE1\n:00000001FF\n");
    std::vector<velmora::simrun::ImageBlock> blocks;
    std::string error;
    ASSERT_TRUE(velmora::simrun::readImage((dir / "two.hex").string(), blocks, error)) << error;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].address, 0u);
    EXPECT_EQ(blocks[0].bytes, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(blocks[1].address, 0x10u);
    EXPECT_EQ(blocks[1].bytes, (std::vector<uint8_t>{3, 10}));
    fs::remove_all(dir);
}

}  // namespace
