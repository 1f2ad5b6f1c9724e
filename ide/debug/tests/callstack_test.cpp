// The call stack: walks over programs stopped on the simulator, checked
// against a walker of the test's own that reads the IX chain and the return
// addresses from the simulator; locals through a recorder in the print
// command's place; the window texts and the chosen frame; and projtool's
// stack and frame actions over a compiled C program and over the same
// program in the code generator's dialect.
#include <sstream>

#include "debug_fixture.h"
#include "debugcontext.h"
#include "print_recorder.h"
#include "stackmanager.h"
#include "test_programs.h"
#include "xttargetcomm.h"
#include "xustring.h"

using namespace debugtest;
using velmora::platform::RunResult;

namespace {

// Two more arguments of main, b read before a.
const char* const kMainLocals =
    ".DEFINE \"b\"\n.CLASS 9\n.VALUE 9\n.TYPE 4\n.ENDEF\n"
    ".DEFINE \"a\"\n.CLASS 9\n.VALUE 12\n.TYPE 4\n.ENDEF\n";

// What the test reads of a frame: its frame pointer and return address.
struct RawFrame {
    uint32_t framePointer, returnAddress;
    bool operator==(const RawFrame&) const = default;
};

class CallStack : public DebugTest {
protected:
    void SetUp() override {
        DebugTest::SetUp();
        for (const char* name : {"obVexaSim.so", "vexasim.so", "Tuart.so", "Ttimer.so", "vexadisasm.so"})
            fs::create_symlink(fs::path(VELMORA_BUILD_DIR) / "bin" / name, install / "bin" / name);
        stack = StackManager::acquire();
    }
    void TearDown() override {
        if (link) link->disconnect();
        StackManager::release();
        DebugTest::TearDown();
    }
    RunResult projtool(const std::vector<std::string>& args) { return run("projtool", args); }
    // A project as a new user makes it (projtool new, the member named in
    // the project file), built.
    void newProject(const std::string& name, const std::string& templateType, const std::string& file,
                    const std::string& text) {
        RunResult r = projtool({"new", name, templateType, "Executable", "VexaR26"});
        ASSERT_EQ(r.status.code, 0) << r.output;
        const fs::path project = work / (name + ".velmoraproj");
        std::string xml = coretest::readFile(project.string());
        const std::size_t at = xml.find("<files>\n");
        ASSERT_NE(at, std::string::npos);
        xml.insert(at + 8, "<file filter-key=\"\">" + file + "</file>\n");
        coretest::writeFile(project.string(), xml);
        write(file, text);
        write("sum.c", kSumC);
        r = projtool({"build", name + ".velmoraproj"});
        ASSERT_EQ(r.status.code, 0) << r.output;
    }
    // The program of the project loaded on the simulator, run to the
    // address of a line of sum.c (or of the function's first address), a
    // session standing.
    void stopAt(const std::string& mainLocals, uint32_t line, bool atFunctionStart = false) {
        newProject("walk", "Assembly Only", "sumc.asm", sumSource(true, mainLocals));
        ASSERT_NE(open(work / "walk.velmoraproj"), nullptr);
        load((work / "Debug" / "walk.lod").string());
        link = velmora::target::XtTargetComm::of(getActiveTarget());
        ASSERT_NE(link, nullptr);
        link->connectPollMs = 5;
        link->downloadPauseMs = 0;
        ASSERT_EQ(link->connect(true), 0);
        ASSERT_TRUE(link->downloadFile((work / "Debug" / "walk.lod").string(), 0, false));
        ASSERT_TRUE(link->writeRegister("PC", 0));
        uint32_t address = 0;
        if (atFunctionStart) {
            getPublicSymbolValue("_sum", address);
        } else {
            ASSERT_TRUE(getAddressOfLine(line, (work / "sum.c").string(), address));
        }
        ASSERT_TRUE(link->setBreakpoint(address, 0, false));
        ASSERT_TRUE(link->go(true));
        uint32_t pc = 0;
        ASSERT_TRUE(link->readRegister("PC", pc));
        ASSERT_EQ(pc, address);
        Debugger::instance().sessionActive = true;
    }
    uint32_t read24(uint32_t address) {
        uint8_t b[3] = {};
        EXPECT_TRUE(link->readMemory(5, address, 3, b));
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16;
    }
    void write24(uint32_t address, uint32_t value) {
        const uint8_t b[3] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16)};
        ASSERT_TRUE(link->writeMemory(5, address, 3, b));
    }
    // The IX chain up to the frame the start's stack holds no more of.
    std::vector<RawFrame> walkIx() {
        std::vector<RawFrame> out;
        uint32_t ix = 0;
        EXPECT_TRUE(link->readRegister("IX", ix));
        while (ix != 0 && ix < 0xFFC000 && out.size() < 50) {
            out.push_back({ix, read24(ix + 3)});
            ix = read24(ix);
        }
        return out;
    }
    std::vector<RawFrame> framesSeen() {
        std::vector<RawFrame> out;
        for (const StackObject& f : stack->getFrames()) {
            uint32_t fp = 0;
            int space = -1;
            EXPECT_TRUE(Debugger::instance().parseAddressText(f.framePointerText, fp, space)) << f.framePointerText;
            out.push_back({fp, f.returnAddress});
        }
        return out;
    }
    std::vector<std::string> lines(int flags) {
        std::vector<std::string> out;
        std::istringstream in(stack->getText(flags));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
        }
        return out;
    }

    StackManager* stack = nullptr;
    velmora::target::XtTargetComm* link = nullptr;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(CallStack, TheFramesAreTheChainOfSavedFramePointers) {
    ASSERT_NO_FATAL_FAILURE(stopAt("", 5));
    PrintRecorder print;
    print.answerFor = [](const PrintRecorder::Asked& asked) { return "*" + asked.framePointerText + " "; };
    stack->refresh();
    const std::vector<RawFrame> raw = walkIx();
    ASSERT_EQ(raw.size(), 5u);
    EXPECT_EQ(framesSeen(), raw);
    const std::string path = (work / "sum.c").string();
    // The innermost frame pointer is the sum of the register's text and the
    // model's offset; the others are written as read ("%s#%x").
    EXPECT_EQ(lines(14), (Strings{"sum(n=*D#FFBFD6) line:5, file:" + path, "sum(n=*D#ffbfdf) line:6, file:" + path,
                                  "sum(n=*D#ffbfe8) line:6, file:" + path, "sum(n=*D#ffbff1) line:6, file:" + path,
                                  "main() line:10, file:" + path}));
    // Each argument was asked for in its own frame's scope, which is put
    // back afterwards.
    ASSERT_EQ(print.asked.size(), 4u);
    EXPECT_EQ(print.asked[2].framePointerText, "D#ffbfe8");
    EXPECT_EQ(print.asked[2].pcText, stack->getFrames()[2].pcText);
    EXPECT_EQ(DebugContextRef()->getFramePointerText(), "");
    // The outer frames stand on the first address of their return's line.
    const std::vector<StackObject> frames = stack->getFrames();
    uint32_t line6 = 0;
    ASSERT_TRUE(getAddressOfLine(6, path, line6));
    EXPECT_EQ(frames[1].pc, line6);
    EXPECT_EQ(frames[1].pcText, "C#" + XuString::lowerCopy(XuString::format("%x", line6)));
    EXPECT_EQ(frames[0].functionName, "sum");
    EXPECT_EQ(frames[4].functionName, "main");
    EXPECT_EQ(stack->getFrameFile(4), path);
    EXPECT_EQ(stack->getFrameLine(4), 10);
    EXPECT_EQ(stack->getFrameFile(5), "");
    EXPECT_EQ(stack->getFrameLine(-1), 0);
    // The lines without values, as the locals window lists the frames.
    EXPECT_EQ(lines(0), (Strings{"sum()", "sum()", "sum()", "sum()", "main()"}));
    EXPECT_EQ(lines(2), (Strings{"sum(n)", "sum(n)", "sum(n)", "sum(n)", "main()"}));
}

TEST_F(CallStack, AStopOnAFunctionsFirstAddress) {
    ASSERT_NO_FATAL_FAILURE(stopAt("", 0, true));
    PrintRecorder print;
    print.answers = {{"n", "*000003 "}};
    stack->refresh();
    // sum has not made its frame: it stands 3 below the stack pointer,
    // and the return address is the one the stack pointer holds.
    uint32_t sp = 0, ix = 0;
    ASSERT_TRUE(link->readRegister("SPL", sp));
    ASSERT_TRUE(link->readRegister("IX", ix));
    const std::vector<StackObject> frames = stack->getFrames();
    ASSERT_EQ(frames.size(), 2u);
    const std::vector<RawFrame> seen = framesSeen();
    EXPECT_EQ(seen[0], (RawFrame{sp - 3, read24(sp)}));
    EXPECT_EQ(DebugContextRef()->getFramePointerText(), frames[0].framePointerText);
    EXPECT_EQ(frames[0].functionName, "sum");
    EXPECT_EQ(frames[0].lineNumber, 2);
    // The caller's frame is the frame-pointer register's.
    EXPECT_EQ(seen[1], (RawFrame{ix, read24(ix + 3)}));
    EXPECT_EQ(frames[1].functionName, "main");
    EXPECT_EQ(frames[1].lineNumber, 10);
}

TEST_F(CallStack, WhatEndsTheStack) {
    ASSERT_NO_FATAL_FAILURE(stopAt("", 5));
    PrintRecorder print;
    std::vector<RawFrame> raw = walkIx();
    ASSERT_EQ(raw.size(), 5u);
    stack->refresh();
    ASSERT_EQ(stack->getFrameCount(), 5u);
    // A return address outside every function ends the stack after the
    // frame holding it; its bytes 34 12 00 read as 1234h.
    const uint8_t bytes[3] = {0x34, 0x12, 0x00};
    ASSERT_TRUE(link->writeMemory(5, raw[1].framePointer + 3, 3, bytes));
    // A stop in the same function and frame as the last walk only moves
    // the innermost line: the chain is not read again.
    stack->refresh();
    EXPECT_EQ(stack->getFrameCount(), 5u);
    // Each of the walks below starts afresh.
    stack->clear();
    stack->refresh();
    std::vector<StackObject> frames = stack->getFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].returnAddress, 0x1234u);
    // A saved frame pointer of 0 ends it after that frame.
    write24(raw[1].framePointer + 3, raw[1].returnAddress);
    write24(raw[2].framePointer, 0);
    stack->clear();
    stack->refresh();
    EXPECT_EQ(stack->getFrameCount(), 3u);

    // A chain that comes back to a frame seen before ends at once.
    write24(raw[2].framePointer, raw[0].framePointer);
    stack->clear();
    stack->refresh();
    EXPECT_EQ(stack->getFrameCount(), 3u);
    // A return address of sum's line 4, little-endian in memory, makes the
    // next frame stand at that line.
    write24(raw[2].framePointer, raw[3].framePointer);
    uint32_t line4 = 0;
    ASSERT_TRUE(getAddressOfLine(4, (work / "sum.c").string(), line4));
    write24(raw[0].framePointer + 3, line4);
    stack->clear();
    stack->refresh();
    frames = stack->getFrames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[1].lineNumber, 4);
    EXPECT_EQ(frames[1].pc, line4);
}

TEST_F(CallStack, LocalsTextsAndTheChosenFrame) {
    ASSERT_NO_FATAL_FAILURE(stopAt(kMainLocals, 5));
    PrintRecorder print;
    print.answers = {{"n", "&D#FFBFDC *000000 "}, {"a", "{ .x=*01 .y=*02 } "}, {"b", " @D#FFA010 "}};
    // No frames yet: the window's text, stopped and running.
    EXPECT_EQ(stack->getText(14), "Call stack data unavailable");
    Debugger& d = Debugger::instance();
    d.runState = Debugger::RUN;
    EXPECT_EQ(stack->getText(14), "Call stack data unavailable (processor running)");
    stack->refresh();  // while the target runs: nothing
    EXPECT_TRUE(stack->isEmpty());
    d.runState = Debugger::STOP;
    stack->refresh();
    ASSERT_EQ(stack->getFrameCount(), 5u);
    // Flags 6: each local's name and value, the last collected first; a
    // structure shows as {...}, a pointer without its '@'.
    EXPECT_EQ(lines(6).back(), "main(b=D#FFA010, a={...})");
    EXPECT_EQ(lines(6).front(), "sum(n=&D#FFBFDC *000000)");
    EXPECT_EQ(lines(8).back().substr(0, 15), "main() line:10,");
    // The last line has its carriage return but no line feed.
    const std::string text = stack->getText(0);
    EXPECT_EQ(text.substr(text.size() - 7), "main()\r");

    // The chosen frame becomes the scope; findCurrentFrame finds it.
    DebugContextRef()->setContext("C#0", stack->getFrames()[0].framePointerText);
    EXPECT_EQ(stack->findCurrentFrame(), 0);
    stack->selectFrame(1);
    EXPECT_EQ(stack->findCurrentFrame(), 1);
    EXPECT_EQ(DebugContextRef()->getPcText(), stack->getFrames()[1].pcText);
    EXPECT_TRUE(DebugContextRef()->isAutoFollow());
    stack->selectFrame(9);  // no such frame: nothing changes
    EXPECT_EQ(stack->findCurrentFrame(), 1);
    DebugContextRef()->setFramePointerText("D#000001");
    EXPECT_EQ(stack->findCurrentFrame(), -1);

    // Without a session there is no walk; clear drops the frames.
    d.sessionActive = false;
    stack->clear();
    stack->refresh();
    EXPECT_TRUE(stack->isEmpty());
}

// As a new user tries it: projtool's stack and frame actions.
class CallStackEndToEnd : public CallStack {
protected:
    static std::vector<std::string> stackLines(const RunResult& r) {
        std::vector<std::string> out;
        std::istringstream in(r.output);
        for (std::string line; std::getline(in, line);)
            if (line.find(") line:") != std::string::npos || line.rfind("frame ", 0) == 0) out.push_back(line);
        return out;
    }
};

TEST_F(CallStackEndToEnd, ACompiledCProgram) {
    ASSERT_NO_FATAL_FAILURE(newProject("sum", "Standard", "sum.c", kSumC));
    RunResult r = projtool({"debug", "sum.velmoraproj", "break", "sum.c:5", "go", "wait", "stack"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    const std::string path = (work / "sum.c").string();
    const std::vector<std::string> got = stackLines(r);
    ASSERT_EQ(got.size(), 5u) << r.output;
    auto frame = [&](const std::string& line, const std::string& start, const std::string& end) {
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
    };
    frame(got[0], "sum(n=", ") line:5, file:" + path);
    for (int i = 1; i <= 3; ++i) frame(got[static_cast<std::size_t>(i)], "sum(n=", ") line:6, file:" + path);
    EXPECT_EQ(got[4], "main() line:10, file:" + path);
    // Each frame's n as the print command answers it in that frame: 0 in
    // the innermost, 3 in the outermost call.
    for (int i = 0; i <= 3; ++i)
        EXPECT_NE(got[static_cast<std::size_t>(i)].find("*00000" + std::to_string(i) + ")"), std::string::npos)
            << got[static_cast<std::size_t>(i)];
}

TEST_F(CallStackEndToEnd, TheCodeGeneratorsDialectAndAChosenFrame) {
    ASSERT_NO_FATAL_FAILURE(newProject("sum", "Assembly Only", "sumc.asm", sumSource(true)));
    RunResult r = projtool({"debug", "sum.velmoraproj", "break", "sum.c:5", "go", "wait", "stack", "frame", "2", "read",
                            "D#FFBFEE", "2", "1"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    const std::vector<std::string> got = stackLines(r);
    ASSERT_EQ(got.size(), 6u) << r.output;
    EXPECT_EQ(got[5].rfind("frame 2 C#", 0), 0u) << got[5];
    EXPECT_EQ(got[5].substr(got[5].size() - 9), " D#ffbfe8");
    EXPECT_NE(r.output.find("\n000002"), std::string::npos) << r.output;
    // A frame the stack does not have fails.
    r = projtool({"debug", "sum.velmoraproj", "break", "sum.c:5", "go", "wait", "stack", "frame", "7"});
    EXPECT_NE(r.status.code, 0);
    EXPECT_NE(r.output.find("frame: failed"), std::string::npos) << r.output;
}

// Once main has returned, the stop in the run-time's exit code (a module
// of no C function) shows no frame of main: the walk of the earlier stop is
// not kept.
TEST_F(CallStackEndToEnd, PastMainNoFrameOfMainStays) {
    ASSERT_NO_FATAL_FAILURE(newProject("sum", "Standard", "sum.c", kSumC));
    RunResult r = projtool({"debug", "sum.velmoraproj", "break", "sum.c:10", "go", "wait", "stack", "delete", "1",
                            "break", "_exit", "go", "wait", "stack"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    const std::vector<std::string> got = stackLines(r);
    ASSERT_EQ(got.size(), 1u) << r.output;
    EXPECT_EQ(got[0].rfind("main() line:10, file:", 0), 0u) << got[0];
    // The second stop is in exit, with no frame shown.
    EXPECT_NE(r.output.find("exit.asm:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Call stack data unavailable"), std::string::npos) << r.output;
}
