// projtool's fill, save and load on the demo project's simulator session,
// as a new user runs them: the Intel hex file of a filled range, each
// format saved and loaded back, and bad input refused.
#include <sstream>

#include "debug_fixture.h"

using namespace debugtest;
using velmora::platform::RunResult;

namespace {

// The program sets its stack, calls an empty _main and halts. With the stack starting at FFC000
// and growing down, the ranges from FFA000 that the tests use lie almost 2000 hex bytes below it,
// clear of the return address that the call pushes.
const char* const kDemo =
    "        XDEF    _main\n"
    "        SEGMENT CODE\n"
    "        .ASSUME ADL=0\n"
    "        JP.LIL  start\n"
    "        .ASSUME ADL=1\n"
    "start:  LD      SP, 0FFC000H\n"
    "        CALL    _main\n"
    "        HALT\n"
    "_main:  RET\n"
    "        END\n";

class MemoryActions : public DebugTest {
protected:
    // Each test gets a freshly created and built project. A failed assertion in here keeps the
    // test body from running, so a broken build is reported as such and not as a memory failure.
    void SetUp() override {
        DebugTest::SetUp();
        // The simulator, its peripherals and the disassembler are linked from the build's bin
        // directory into the test's installation, before any projtool run that could need them.
        for (const char* name : {"obVexaSim.so", "vexasim.so", "Tuart.so", "Ttimer.so", "vexadisasm.so"})
            fs::create_symlink(fs::path(VELMORA_BUILD_DIR) / "bin" / name, install / "bin" / name);
        RunResult r = projtool({"new", "demo", "Assembly Only", "Executable", "VexaR26"});
        ASSERT_EQ(r.status.code, 0) << r.output;
        const fs::path project = work / "demo.velmoraproj";
        std::string xml = coretest::readFile(project.string());
        // The offset 8 is the length of the searched text, seven characters and the newline, so
        // the entry lands on its own line as the first in the list. The build further down needs
        // demo.asm listed here.
        xml.insert(xml.find("<files>\n") + 8, "<file filter-key=\"\">demo.asm</file>\n");
        coretest::writeFile(project.string(), xml);
        write("demo.asm", kDemo);
        r = projtool({"build", "demo.velmoraproj"});
        ASSERT_EQ(r.status.code, 0) << r.output;
    }
    RunResult projtool(const std::vector<std::string>& args) { return run("projtool", args); }
    // The actions follow connect on a single command line and run in the order given. Steps that
    // depend on one another's memory, such as fill and then save, belong in the same call.
    RunResult debug(const std::vector<std::string>& actions) {
        std::vector<std::string> args = {"debug", "demo.velmoraproj", "connect"};
        args.insert(args.end(), actions.begin(), actions.end());
        return projtool(args);
    }
    std::string file(const std::string& name) { return coretest::readFile((work / name).string()); }
};

}  // namespace

TEST_F(MemoryActions, AFilledRangeSavedAsIntelHex) {
    // Both ends of a range are inclusive: FFA000 to FFA01F is 32 bytes, which makes two full
    // records of 16.
    RunResult r = debug({"fill", "D", "5A", "FFA000", "FFA01F", "save", "hex", "D", "m.hex", "FFA000", "FFA01F"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += "5A";
    // The first data record adds up to 10 + A0 + 00 + 00 + 16 * 5A = 650 hex; the low byte 50
    // negated gives B0. The second has an address byte 10 higher and ends in A0. The leading
    // record supplies the upper address half 00FF, with 02 + 04 + FF = 105 giving FB.
    EXPECT_EQ(file("m.hex"), ":0200000400FFFB\n:10A00000" + sixteen + "B0\n:10A01000" + sixteen + "A0\n:00000001FF\n");
}

TEST_F(MemoryActions, EachFormatLoadsBackWhatItSaved) {
    // A pattern written with the Debug menu's write, saved, overwritten,
    // loaded and read.
    const std::string values = "01 23 45 67 89 AB CD EF 10 32 54 76 98 BA DC FE";
    // The fill with 00 between save and load is what makes the final read meaningful: without it
    // the values could simply be those of the first write.
    for (const char* format : {"text", "binary", "hex"}) {
        RunResult r = debug({"write",
                             "D#FFA100",
                             "char",
                             "16",
                             values,
                             "save",
                             format,
                             "D",
                             std::string("m.") + format,
                             "FFA100",
                             "FFA10F",
                             "fill",
                             "D",
                             "00",
                             "FFA100",
                             "FFA10F",
                             "load",
                             format,
                             "D",
                             std::string("m.") + format,
                             "FFA100",
                             "FFA10F",
                             "read",
                             "D#FFA100",
                             "char",
                             "16"});
        ASSERT_EQ(r.status.code, 0) << format << "\n" << r.output;
        // The newline in front and the space and newline behind anchor the match to a whole output
        // line, so the 16 values have to appear together with nothing before or after them.
        EXPECT_NE(r.output.find("\n" + values + " \n"), std::string::npos) << format << "\n" << r.output;
    }
    // Text is saved five values to a line. Sixteen values give three full lines and a last one
    // with a single value, which ends in its space and has no newline.
    EXPECT_EQ(file("m.text"), "01 23 45 67 89 \nAB CD EF 10 32 \n54 76 98 BA DC \nFE ");
}

TEST_F(MemoryActions, BadInputIsRefused) {
    // The second record announces two bytes but stops in the middle of its address.
    write("short.hex", ":02A00000AABB00\n:0230\n");
    // The block runs from FFA0F0 to FFA0FF. With the load's upper end at FFA0F7 it starts inside
    // the range and ends outside, which refuses all of it and not just the excess.
    write("above.hex", ":0200000400FFFB\n:10A0F00001020304050607080910111213141516FF\n:00000001FF\n");
    struct Case {
        std::vector<std::string> actions;
        const char* message;
    } cases[] = {
        {{"load", "hex", "D", "none.hex", "FFA000", "FFA0FF"}, "load: failed"},
        {{"load", "hex", "D", "short.hex", "FFA000", "FFA0FF"}, "load: failed"},
        {{"load", "hex", "D", "above.hex", "FFA000", "FFA0F7"}, "Invalid Address Range"},
        {{"fill", "D", "5A", "FFA01F", "FFA000"}, "fill: failed"},
        {{"fill", "Q", "5A", "FFA000", "FFA01F"}, "fill: failed"},
        {{"save", "hex", "D", "no/such/m.hex", "FFA000", "FFA01F"}, "save: failed"},
    };
    for (const Case& c : cases) {
        RunResult r = debug(c.actions);
        // Both signs of a refusal are required: a script sees the exit status, a user sees the
        // message.
        EXPECT_NE(r.status.code, 0) << c.actions[0] << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.message << "\n" << r.output;
    }
    // The range above was left as it was: nothing of the refused block.
    RunResult r = debug({"read", "D#FFA0F0", "char", "1"});
    EXPECT_EQ(r.output.find("\n01 \n"), std::string::npos) << r.output;
}
