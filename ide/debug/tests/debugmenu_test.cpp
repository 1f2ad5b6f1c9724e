// The Debug menu through "projtool debug" as a new user runs it: the demo
// reset to main, run to a breakpoint, stepped, its breakpoints listed and
// saved with the project; a compiled C project stepped into and out of a
// recursive function; refused actions ending the run with exit code 1.
#include <sstream>

#include "session_fixture.h"

using namespace debugtest;
using velmora::platform::RunResult;

namespace {

// Every call of debug is a run of projtool of its own, so one run learns of another just through
// the files in the work folder.
class DebugMenu : public SessionTest {
protected:
    RunResult debug(const std::string& project, const std::vector<std::string>& actions) {
        std::vector<std::string> args{"debug", project};
        args.insert(args.end(), actions.begin(), actions.end());
        return run("projtool", args);
    }
    // The lines of the output that begin with the text.
    static std::vector<std::string> linesOf(const RunResult& r, const std::string& start) {
        std::vector<std::string> out;
        std::istringstream in(r.output);
        // Line by line, so the text must stand at a line's start; the order of the output is kept.
        for (std::string line; std::getline(in, line);)
            if (line.rfind(start, 0) == 0) out.push_back(line);
        return out;
    }
    static bool holds(const RunResult& r, const std::string& line) {
        // Matches a whole line: it must begin the output or follow a line break, and end with one.
        // A longer line containing the text does not count.
        return r.output.rfind(line + "\n", 0) == 0 || r.output.find("\n" + line + "\n") != std::string::npos;
    }
};

}  // namespace

TEST_F(DebugMenu, TheDemoAsANewUserDebugsIt) {
    ASSERT_NE(makeDemo(), nullptr);
    const std::string source = (work / "demo.asm").string();
    RunResult r = debug("demo.velmoraproj", {"break", "demo.asm:12", "reset", "go", "wait", "regs"});
    EXPECT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(holds(r, "Starting debug session [project:demo, configuration:Debug]...")) << r.output;
    EXPECT_TRUE(holds(r, "Checksum(NOT including pad bytes): 0x0008FE")) << r.output;
    EXPECT_EQ(linesOf(r, "stop "),
              (std::vector<std::string>{"stop C#00000E " + source + ":10", "stop C#000016 " + source + ":12"}))
        << r.output;
    const std::vector<std::string> regs = linesOf(r, "A=");
    ASSERT_EQ(regs.size(), 1u) << r.output;
    EXPECT_NE(regs[0].find(" HL=00002A "), std::string::npos) << regs[0];

    r = debug("demo.velmoraproj", {"reset", "step-over", "step-into", "step-out"});
    EXPECT_EQ(r.status.code, 1) << r.output;
    const std::vector<std::string> stops = linesOf(r, "stop ");
    // Guards the indexing below. The first stop comes from the reset, the next two from the steps.
    ASSERT_GE(stops.size(), 3u) << r.output;
    EXPECT_EQ(stops[1], "stop C#000012 " + source + ":11");
    EXPECT_EQ(stops[2], "stop C#00001B " + source + ":14");
    // Step-out needs an end address, which is not found for this assembler routine. The failure
    // gives the run its exit code 1; in the compiled project below the same action succeeds.
    EXPECT_TRUE(holds(r, "Unable to determine end address")) << r.output;
    EXPECT_TRUE(holds(r, "step-out: failed")) << r.output;

    // The breakpoint of the first run was saved with the project: it is
    // number 1 of this run, the moved one number 2.
    r = debug("demo.velmoraproj", {"reset", "break", "demo.asm:6", "breaks"});
    EXPECT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(holds(r, "Breakpoint moved from line [6] to valid code line [7] in file [" + source + "]."))
        << r.output;
    EXPECT_TRUE(holds(r, "[001] File:\"" + source + "\"  Line:12  Enabled")) << r.output;
    // The line number is padded to two places, hence the blank before 7.
    EXPECT_TRUE(holds(r, "[002] File:\"" + source + "\"  Line: 7  Enabled")) << r.output;

    // Typed reads and writes, an address and a deleted breakpoint.
    r = debug("demo.velmoraproj",
              {"delete",   "1",   "delete", "2",      "break", "C#00001B", "reset", "go", "wait", "write",
               "D#FFA000", "int", "1",      "123456", "read",  "D#FFA000", "char",  "3",  "regs", "nosuch"});
    EXPECT_EQ(r.status.code, 1) << r.output;
    // Deleting number 1 does not renumber number 2, or the second delete would have failed and
    // ended the run before this stop.
    EXPECT_EQ(linesOf(r, "stop ").back(), "stop C#00001B " + source + ":14") << r.output;
    // The value 123456 is taken as hexadecimal and stored in three bytes with the lowest first, so
    // reading three chars from the same address shows 56 34 12.
    EXPECT_TRUE(holds(r, "56 34 12 ")) << r.output;
    // The unknown name after regs makes the last action fail, which explains the exit code 1 after
    // all the others worked.
    EXPECT_TRUE(holds(r, "regs: failed")) << r.output;
}

TEST_F(DebugMenu, ACompiledProject) {
    ASSERT_NE(makeProject("sum", "Standard", "sum.c", kSumC), nullptr);
    const std::string source = (work / "sum.c").string();
    RunResult r = debug("sum.velmoraproj", {"reset", "step-over", "step-into", "step-out"});
    EXPECT_EQ(r.status.code, 0) << r.output;
    const std::vector<std::string> stops = linesOf(r, "stop ");
    ASSERT_EQ(stops.size(), 4u) << r.output;
    // Takes what follows the last colon, so colons earlier in the text do no harm.
    auto lineOf = [](const std::string& stop) { return stop.substr(stop.rfind(':') + 1); };
    EXPECT_EQ(lineOf(stops[0]), "8");
    EXPECT_EQ(lineOf(stops[1]), "10");
    EXPECT_EQ(lineOf(stops[2]), "2");
    EXPECT_EQ(lineOf(stops[3]), "10");
    for (const std::string& stop : stops) EXPECT_NE(stop.find(" " + source + ":"), std::string::npos) << stop;

    r = debug("sum.velmoraproj",
              {"reset", "break", "sum.c:5", "go", "wait", "step-over", "step-over", "step-over", "step-over"});
    EXPECT_EQ(r.status.code, 0) << r.output;
    const std::vector<std::string> more = linesOf(r, "stop ");
    // One stop from the reset, one from the breakpoint and four from the steps.
    ASSERT_EQ(more.size(), 6u) << r.output;
    EXPECT_EQ(lineOf(more[1]), "5");
    // No stop in sum shows main's header.
    for (std::size_t i = 1; i < more.size(); ++i) EXPECT_NE(lineOf(more[i]), "8") << more[i];
}

TEST_F(DebugMenu, RefusedActions) {
    ASSERT_NE(makeDemo(), nullptr);
    RunResult r = debug("demo.velmoraproj", {"run-to", "demo.asm:3"});
    EXPECT_EQ(r.status.code, 1) << r.output;
    EXPECT_TRUE(holds(r, "Warning:: Current line not valid - Run To Cursor aborted.")) << r.output;
    r = debug("demo.velmoraproj", {"break", "nosuch", "breaks"});
    EXPECT_EQ(r.status.code, 1) << r.output;
    EXPECT_TRUE(holds(r, "break: failed")) << r.output;
    // Q names no address space, so the read is refused.
    r = debug("demo.velmoraproj", {"read", "Q#0", "char", "1"});
    EXPECT_EQ(r.status.code, 1);
    EXPECT_TRUE(holds(r, "read: failed")) << r.output;
    // The count of 1 is there but the value to write is missing.
    r = debug("demo.velmoraproj", {"write", "D#FFA000", "int", "1"});
    EXPECT_EQ(r.status.code, 1);
    EXPECT_TRUE(holds(r, "write: failed")) << r.output;
    r = debug("demo.velmoraproj", {"run-to", "demo.asm:12", "wait", "delete", "x"});
    EXPECT_EQ(r.status.code, 1);
    EXPECT_TRUE(holds(r, "delete: failed")) << r.output;
    EXPECT_FALSE(linesOf(r, "stop C#000016").empty()) << r.output;
    // Without an executable the session ends at its download.
    fs::remove(work / "Debug/demo.lod");
    // Both forms of the built program go, so the download finds neither.
    fs::remove(work / "Debug/demo.hex");
    r = debug("demo.velmoraproj", {"connect", "download"});
    EXPECT_EQ(r.status.code, 1) << r.output;
}
