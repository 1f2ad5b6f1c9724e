// Expressions over a C program built by the real toolchain (projtool) and
// stopped on the simulator (bin/obVexaSim.so): symbols of every kind of
// the debug information, the value display of each type in both layouts,
// assignments written back to target memory, and what the program's
// memory holds read apart from the command language.
#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include "cmdactions_fixture.h"
#include "debugcontext.h"
#include "expression.h"
#include "guarded.h"
#include "omfsymbols.h"
#include "process.h"
#include "registertable.h"
#include "xttarget.h"
#include "xttargetcomm.h"

using cmdactionstest::CommandTest;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

const char* const kProgram =
    "int total = 55;\n"
    "struct point { char tag; int x; long y; } pt = { 'A', 300, -2 };\n"
    "int arr[3] = { 1, 2, 3 };\n"
    "int *p = &arr[1];\n"
    "struct point *pp = &pt;\n"
    "char s[600];\n"
    "char hi[3] = \"hi\";\n"
    "int m[2][3][4];\n"
    "struct bits { unsigned a:3; unsigned b:5; unsigned c:12; } bf = { 5, 3, 100 };\n"
    "float f = 1.5f;\n"
    "short sh = -2;\n"
    "unsigned char uc = 255;\n"
    "long lg = -5;\n"
    "char c = -1;\n"
    "int twice(int n)\n"
    "{\n"
    "    int r = n * 2;\n"
    "    return r;\n"  // line 19
    "}\n"
    "void done(void) { }\n"
    "int main(void) { m[1][2][3] = 9; s[599] = 'z'; total = total + twice(21) - 42; done(); return 0; }\n";

// The project, made and built once for the suite as a new user makes it.
struct BuiltProgram {
    coretest::FileDir dir;
    fs::path project;
    std::string map;
    std::string error;
};

BuiltProgram& built() {
    static BuiltProgram b;
    return b;
}

velmora::platform::RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                                     const fs::path& in) {
    velmora::platform::SpawnOptions options;
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/" + program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.workDir = in.string();
    options.mergeErrors = true;
    options.environment = {"VELMORA_CONFIG_HOME=" + (in / "user").string()};
    return velmora::platform::runProcess(options, 120000);
}

class Program : public CommandTest {
protected:
    static void SetUpTestSuite() {
        BuiltProgram& b = built();
        if (!b.project.empty() || !b.error.empty()) return;
        const fs::path work = fs::path(b.dir.path()) / "demo";
        fs::create_directories(work);
        auto r = runTool("projtool", {"new", "demo", "Standard", "Executable", "VexaR26"}, work);
        if (r.status.code != 0) {
            b.error = "projtool new failed: " + r.output;
            return;
        }
        const fs::path project = work / "demo.velmoraproj";
        std::string xml = coretest::readFile(project.string());
        xml.insert(xml.find("<files>\n") + 8, "<file filter-key=\"\">main.c</file>\n");
        coretest::writeFile(project.string(), xml);
        coretest::writeFile((work / "main.c").string(), kProgram);
        r = runTool("projtool", {"build", "demo.velmoraproj"}, work);
        if (r.status.code != 0 || r.output.find("Build succeeded.") == std::string::npos) {
            b.error = "projtool build failed: " + r.output;
            return;
        }
        b.map = coretest::readFile((work / "Debug/demo.map").string());
        b.project = project;
    }

    void SetUp() override {
        CommandTest::SetUp();
        ASSERT_TRUE(built().error.empty()) << built().error;
        for (const char* name : {"obVexaSim.so", "vexasim.so", "Tuart.so", "Ttimer.so"})
            fs::create_symlink(fs::path(VELMORA_BUILD_DIR) / "bin" / name, install / "bin" / name);
        ASSERT_NE(open(built().project), nullptr);
        link = velmora::target::XtTargetComm::of(getActiveTarget());
        ASSERT_NE(link, nullptr);
        link->connectPollMs = 20;
        link->downloadPauseMs = 0;
        ASSERT_EQ(link->connect(true), 0);
        const std::string lod = (built().project.parent_path() / "Debug/demo.lod").string();
        ASSERT_TRUE(link->downloadFile(lod, 0, false));
        // The scope lives as long as it is held.
        context = DebugContextInfo::acquire();
        ASSERT_TRUE(link->reset(0));
        stopAt(symbol("_done"));
        // The debug information lives as long as the readers are held.
        readers = Readers::acquire();
        readers->setExecutable(lod);
        readers->loadDebugInformation();
        ASSERT_TRUE(Debugger::instance().setupBasicTypeSizes());
    }
    void TearDown() override {
        if (link) link->disconnect();
        if (readers) {
            readers->clearLoadState();
            Readers::release();
        }
        if (context) {
            context->setContext("", "");
            context->setAutoFollow(true);
            DebugContextInfo::release();
        }
        CommandTest::TearDown();
    }

    // A symbol's address in the linker's map.
    static uint32_t symbol(const std::string& name) {
        std::smatch m;
        const std::regex pattern("\\n" + name + " +[CD]:([0-9A-F]+)");
        if (!std::regex_search(built().map, m, pattern)) return 0;
        return static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
    }
    // Runs to the address and makes the stop the scope of expressions.
    void stopAt(uint32_t address) {
        ASSERT_TRUE(link->go(true, address));
        std::string pc, fp;
        ASSERT_TRUE(Debugger::instance().readPC(pc));
        ASSERT_TRUE(Debugger::instance().readFramePointer(fp));
        // The scope is this stop's, whatever the debugger hears of the link.
        DebugContextRef()->setAutoFollow(false);
        DebugContextRef()->setContext(pc, fp);
    }
    // The address text of a symbol of the map in the data space.
    static std::string data(const std::string& name, uint32_t plus = 0) {
        char text[16];
        std::snprintf(text, sizeof text, "D#%06X", symbol(name) + plus);
        return text;
    }
    std::vector<uint8_t> memory(uint32_t address, uint32_t n) {
        std::vector<uint8_t> bytes(n);
        EXPECT_TRUE(link->readMemoryByName("D", address, n, bytes.data()));
        return bytes;
    }

    velmora::target::XtTargetComm* link = nullptr;
    Readers* readers = nullptr;
    DebugContextInfo* context = nullptr;
};

}  // namespace

TEST_F(Program, TheNewUsersExpressions) {
    EXPECT_EQ(captured("? arr[2]"), "*000003 ");
    EXPECT_EQ(captured("? *p"), "*000002 ");
    EXPECT_EQ(captured("? pt.x"), "*00012C ");
    EXPECT_EQ(captured("? pt"), "&" + data("_pt") + "{ .tag=*41 .x=*00012C .y=*FFFFFFFE } ");
    EXPECT_EQ(captured("? total"), "&" + data("_total") + "*000037 ");
    EXPECT_EQ(captured("? arr[3]"), "expression error: Array index out of range");
    EXPECT_EQ(captured("? 2.5 * 2"), "*5.0 ");
    EXPECT_EQ(captured("? 1 ? 2 : 3 ? 4 : 5"), "*000002 ");
    EXPECT_EQ(captured("? -2147483648 / -1"), "*000000 ");
    EXPECT_EQ(window("SET arr[0] = arr[1] + 40"), Strings{});
    EXPECT_EQ(captured("? arr[0]"), "*00002A ");
    EXPECT_EQ(memory(symbol("_arr"), 3), (std::vector<uint8_t>{0x2A, 0, 0}));
    EXPECT_EQ(window("E \"abcabc\" - \"b\""), Strings{"\"acabc\""});
}

TEST_F(Program, PointersIndicesAndMembers) {
    // p + 1 is one unit on, p[1] the next element.
    EXPECT_EQ(captured("? p + 1"), "*@" + data("_arr", 4) + " ");
    EXPECT_EQ(captured("? p[1]"), "*000003 ");
    EXPECT_EQ(captured("? p[-1]"), "*000001 ");
    EXPECT_EQ(captured("? &arr[1]"), "*@" + data("_arr", 3) + " ");
    EXPECT_EQ(captured("? *&total"), "*000037 ");
    EXPECT_EQ(captured("? pp->y"), "*FFFFFFFE ");
    EXPECT_EQ(captured("? (*pp).tag"), "*41 ");
    // A pointer to a structure at the top shows the structure too.
    EXPECT_EQ(captured("? pp"), "&" + data("_pp") + "*@" + data("_pt") + " { .tag=*41 .x=*00012C .y=*FFFFFFFE } ");
    EXPECT_EQ(captured("? arr"), "&" + data("_arr") + " [0]=*000001 [1]=*000002 [2]=*000003 ");
    EXPECT_EQ(captured("? m[1][2][3]"), "*000009 ");
    EXPECT_EQ(captured("? m[1][2][3][0]"), "expression error: Too many dimensions");
    EXPECT_EQ(captured("? m[2]"), "expression error: Array index out of range");
    EXPECT_EQ(captured("? arr[1.5]"), "expression error: Array index must be integer type");
    EXPECT_EQ(captured("? pt.z"), "expression error: \"z\" is not a member of this struct or union");
    EXPECT_EQ(captured("? total->x"), "*000000 ");  // captured: no message, the line goes on
    EXPECT_EQ(window("E total->x"),
              Strings{"expression error: Expression left of \"->\" is not a pointer to a struct or union"});
    EXPECT_EQ(window("E *f"), Strings{"expression error: Cannot dereference a non-pointer"});
    // An integer is taken as the address of an int.
    char star[48];
    std::snprintf(star, sizeof star, "? *0x%X", 0x80000000u | symbol("_arr"));
    EXPECT_EQ(captured(star), "*000001 ");
    EXPECT_EQ(captured("? bf"), "&" + data("_bf") + "{ .a=*5 .b=*03 .c=*064 } ");
    EXPECT_EQ(captured("? bf.c"), "*064 ");
    // A computed value shows what it holds, not what its address holds.
    EXPECT_EQ(captured("? total + 1"), "*000038 ");
    EXPECT_EQ(captured("? CHAR total"), "&" + data("_total") + "*37 ");
}

TEST_F(Program, ScalarsOfEveryTypeAndRadix) {
    EXPECT_EQ(captured("? sh"), "&" + data("_sh") + "*FFFE ");
    EXPECT_EQ(captured("? lg"), "&" + data("_lg") + "*FFFFFFFB ");
    EXPECT_EQ(captured("? f"), "&" + data("_f") + "*1.5 ");
    EXPECT_EQ(captured("? f * 2"), "*3.0 ");
    // Shown as an integer type, a computed floating value is converted; the
    // variable itself shows its bytes (1.5f is 3FC00000) read as that type.
    EXPECT_EQ(captured("? INTEGER f * 3"), "*000004 ");
    EXPECT_EQ(captured("? LONG f * -3"), "*FFFFFFFC ");
    EXPECT_EQ(captured("? SHORT f * 175"), "*0106 ");
    EXPECT_EQ(captured("? CHAR f + 64"), "*41 ");
    EXPECT_EQ(captured("? LONG f"), "&" + data("_f") + "*3FC00000 ");
    EXPECT_EQ(captured("? INTEGER f"), "&" + data("_f") + "*C00000 ");
    EXPECT_EQ(captured("? sh < 0"), "*000001 ");
    interp.setDefaultRadix(10);
    EXPECT_EQ(captured("? sh"), "&" + data("_sh") + "*-2 ");
    EXPECT_EQ(captured("? c"), "&" + data("_c") + "*-1 ");
    EXPECT_EQ(captured("? uc"), "&" + data("_uc") + "*255 ");
    EXPECT_EQ(captured("? c + 1"), "*0 ");
    interp.setDefaultRadix(16);
    EXPECT_EQ(captured("? ASCIZ hi"), "&" + data("_hi") + " \"hi\" ");
    EXPECT_EQ(captured("? ASCII hi[0]"), "*'68'h'");
    // A function is the integer of its address.
    char main[32];
    std::snprintf(main, sizeof main, "&C#%06X*%06X ", symbol("_main"), symbol("_main"));
    EXPECT_EQ(captured("? main"), main);
    // done returns void: its module-level symbol has no function type.
    std::snprintf(main, sizeof main, "&C#%06X*%06X ", symbol("_done"), symbol("_done"));
    EXPECT_EQ(captured("? done"), main);
}

TEST_F(Program, SixHundredCharactersAreCutAtFiveHundredAndTwelve) {
    const std::string text = captured("? s");
    ASSERT_EQ(text.rfind("&" + data("_s") + " [0]=*00 [1]=*00 ", 0), 0u) << text;
    EXPECT_NE(text.find("[511]=*00 [512...599]=truncated"), std::string::npos) << text.substr(text.size() - 80);
    EXPECT_EQ(text.find("[512]="), std::string::npos);
    EXPECT_EQ(captured("? s[599]"), "*7A ");
}

TEST_F(Program, TheWindowLayout) {
    // One message; the page shows a line per scalar.
    EXPECT_EQ(window("E pt"), Strings{"&" + data("_pt") + "{\n  tag=*41 \n  x=*00012C \n  y=*FFFFFFFE \n}"});
    EXPECT_EQ(window("E arr"), Strings{"&" + data("_arr") + "\n  [0] *000001 \n  [1] *000002 \n  [2] *000003 "});
    EXPECT_EQ(window("E pp"),
              Strings{"&" + data("_pp") + "*@" + data("_pt") + " {\n  tag=*41 \n  x=*00012C \n  y=*FFFFFFFE \n}"});
}

TEST_F(Program, AssignmentsAreWrittenToTheTarget) {
    window("SET pt.x = -1");
    EXPECT_EQ(memory(symbol("_pt") + 1, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
    window("SET c = 0x12C");  // a char keeps its low byte
    EXPECT_EQ(memory(symbol("_c"), 1), std::vector<uint8_t>{0x2C});
    window("SET lg += 10");
    EXPECT_EQ(memory(symbol("_lg"), 4), (std::vector<uint8_t>{5, 0, 0, 0}));
    window("SET total %= -1");
    EXPECT_EQ(memory(symbol("_total"), 3), (std::vector<uint8_t>{0, 0, 0}));
    window("SET total = 7 / 2.0");  // the floating value truncated
    EXPECT_EQ(memory(symbol("_total"), 3), (std::vector<uint8_t>{3, 0, 0}));
    window("SET f = 2.25");
    EXPECT_EQ(memory(symbol("_f"), 4), (std::vector<uint8_t>{0, 0, 0x10, 0x40}));
    window("SET bf.b = 7");
    EXPECT_EQ(captured("? bf"), "&" + data("_bf") + "{ .a=*5 .b=*07 .c=*064 } ");
    window("SET p = &arr[2]");
    EXPECT_EQ(captured("? *p"), "*000003 ");
    // A literal address is a char there.
    char target[32];
    std::snprintf(target, sizeof target, "SET 0x8%07X = 0x141", symbol("_hi") + 2);
    window(target);
    EXPECT_EQ(memory(symbol("_hi") + 2, 1), std::vector<uint8_t>{0x41});
    EXPECT_EQ(window("SET total /= 0"), Strings{"expression error: Division by zero"});
    EXPECT_EQ(memory(symbol("_total"), 3), (std::vector<uint8_t>{3, 0, 0}));
    EXPECT_EQ(window("SET p *= 2"), Strings{"expression error: Cannot multiply pointers"});
    EXPECT_EQ(window("SET arr = 1"),
              Strings{"expression error: Lvalue must be integer, floating point, pointer or string type"});
    // The program counter moves.
    char pc[32];
    std::snprintf(pc, sizeof pc, "SET REG PC = 0x%X", symbol("_main"));
    window(pc);
    uint32_t value = 0;
    ASSERT_TRUE(link->readRegister("PC", value));
    EXPECT_EQ(value, symbol("_main"));
}

TEST_F(Program, FrameVariablesRegistersAndScope) {
    uint32_t line = 0;
    ASSERT_TRUE(getAddressOfLine(19, (built().project.parent_path() / "main.c").string(), line));
    ASSERT_TRUE(link->reset(0));
    stopAt(line);
    // n is an argument above the frame pointer, r a local below it.
    const std::string fp = context->getFramePointerText();
    ASSERT_EQ(fp.rfind("D#", 0), 0u) << fp;
    const uint32_t frame = static_cast<uint32_t>(std::stoul(fp.substr(2), nullptr, 16));
    char n[32], r[32];
    std::snprintf(n, sizeof n, "&D#%06X*000015 ", frame + 6);
    std::snprintf(r, sizeof r, "&D#%06X*00002A ", frame - 3);
    EXPECT_EQ(captured("? n"), n);
    EXPECT_EQ(captured("? r"), r);
    EXPECT_EQ(captured("? n + r"), "*00003F ");
    CommandInterpreter::process().clearResultText();
    velmora::cmdactions::printCurrentScope();
    EXPECT_EQ(CommandInterpreter::process().resultText(),
              "#twice(" + (built().project.parent_path() / "main.c").string() + ") n r ");
    uint32_t hl = 0;
    ASSERT_TRUE(link->readRegister("HL", hl));
    char expected[16];
    std::snprintf(expected, sizeof expected, "&HL*%06X ", hl);
    EXPECT_EQ(captured("? REG HL"), expected);
    EXPECT_EQ(captured("? REG NOSUCH"), "expression error: Unable to read register NOSUCH");
    window("SET REG BC = 0x123");
    uint32_t bc = 0;
    ASSERT_TRUE(link->readRegister("BC", bc));
    EXPECT_EQ(bc, 0x123u);
    // Outside every function the globals are found all the same.
    DebugContextRef()->setContext("C#000000", "");
    EXPECT_EQ(captured("? total"), "&" + data("_total") + "*000037 ");
    EXPECT_EQ(captured("? n"), "Symbol not defined");
    EXPECT_EQ(window("E n"), Strings{"Identifier \"n\" not defined within current scope"});
}

TEST_F(Program, AVariableWithoutALocationAndAStructureTag) {
    DebugModule* module = nullptr;
    ASSERT_TRUE(findModuleByPath((built().project.parent_path() / "main.c").string(), &module));
    DebugSymbol* gone = debugInfoModel().arena.make<DebugSymbol>();
    gone->name = "gone";
    gone->kind = kSymRegister;
    gone->value = 0xFFFFFFFFu;
    gone->typeWord = 4;
    module->globalsTail->next = gone;
    module->globalsTail = gone;
    DebugSymbol* tag = debugInfoModel().arena.make<DebugSymbol>();
    tag->name = "shape";
    tag->kind = kSymStructTag;
    tag->typeWord = 8;
    gone->next = tag;
    module->globalsTail = tag;
    EXPECT_EQ(window("E shape"), Strings{"Cannot examine structure tags"});
    EXPECT_EQ(captured("? shape"), "");
    EXPECT_EQ(captured("? gone"), "Variable has been optimized out.");
    EXPECT_EQ(window("E gone + 1"), Strings{"Variable has been optimized out."});
    std::string text;
    EXPECT_TRUE(Debugger::instance().evaluateExpressionText("gone", text) == false);
    EXPECT_EQ(text, "Optimized out");
}

TEST_F(Program, GuardedAddresses) {
    uint32_t address = 0;
    velmora::cmdactions::cmdParseAddress("I#12", address);
    EXPECT_EQ(address, 0x20000012u);  // the internal I/O space has mask 2
    velmora::cmdactions::cmdParseAddress("C#12", address);
    EXPECT_EQ(address, 0x12u);  // mask 0
}

// The user's road through the real programs: projtool debug stops the
// program at done and prints; cmdrun, without a session, refuses what it
// cannot read and goes on.
TEST_F(Program, ThroughProjtoolAndCmdrun) {
    const fs::path folder = built().project.parent_path();
    auto r = runTool("projtool", {"debug",   "demo.velmoraproj",
                                  "break",   "done",
                                  "go",      "wait",
                                  "print",   "arr[2]",
                                  "print",   "*p",
                                  "print",   "pt.x",
                                  "print",   "pt",
                                  "print",   "total",
                                  "command", "SET arr[0] = arr[1] + 40",
                                  "print",   "arr[0]",
                                  "read",    data("_arr"),
                                  "int",     "1",
                                  "print",   "2.5 * 2",
                                  "print",   "1 ? 2 : 3 ? 4 : 5",
                                  "print",   "-2147483648 / -1",
                                  "command", "E \"abcabc\" - \"b\""},
                     folder);
    EXPECT_EQ(r.status.code, 0) << r.output;
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    bool after = false;
    for (std::string line; std::getline(in, line);) {
        if (after) lines.push_back(line);
        if (line.rfind("stop C#", 0) == 0) after = true;
    }
    EXPECT_EQ(lines,
              (Strings{"*000003 ", "*000002 ", "*00012C ", "&" + data("_pt") + "{ .tag=*41 .x=*00012C .y=*FFFFFFFE } ",
                       "&" + data("_total") + "*000037 ", "*00002A ", "00002A ", "*5.0 ", "*000002 ", "*000000 ",
                       "\"acabc\""}))
        << r.output;
    // An expression that fails prints its error and fails the tool.
    r = runTool("projtool", {"debug", "demo.velmoraproj", "break", "done", "go", "wait", "print", "arr[3]"}, folder);
    EXPECT_EQ(r.status.code, 1) << r.output;
    EXPECT_NE(r.output.find("\nexpression error: Array index out of range\nprint: failed\n"), std::string::npos)
        << r.output;

    velmora::platform::SpawnOptions options;
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/cmdrun"};
    options.workDir = folder.string();
    options.input = velmora::platform::SpawnOptions::Stream::Pipe;
    options.mergeErrors = true;
    options.environment = {"VELMORA_CONFIG_HOME=" + (folder / "user").string()};
    velmora::platform::ChildProcess child;
    ASSERT_TRUE(child.start(options)) << child.error();
    child.writeInput("E 1 + 2\nE total\nE *0x1000\nE REG PC\nSET 0x1000 = 5\nE \"ab\" + \"cd\"\n");
    child.closeInput();
    std::string output, errors;
    child.readAll(output, errors, 60000);
    ASSERT_TRUE(child.wait(60000));
    EXPECT_EQ(child.status().code, 1);
    // Each error is preceded by the input line that made it.
    EXPECT_EQ(output,
              "*00000003 \n"
              "standard input, line 2: E total\n"
              "Identifier \"total\" not defined within current scope\n"
              "standard input, line 3: E *0x1000\n"
              "expression error: Unable to read memory at 1000\n"
              "standard input, line 4: E REG PC\n"
              "expression error: Unable to read register PC\n"
              "standard input, line 5: SET 0x1000 = 5\n"
              "expression error: Unable to write memory at 1000\n"
              "\"abcd\"\n");
}

TEST_F(Program, EveryProcedureOfTheSymbolReportLiesWhereTheLinkerPlacedIt) {
    // The report reads the load file on its own; the linker's map is the
    // other witness of where each procedure went.
    velmora::cmdactions::OmfSymbolReport report((built().project.parent_path() / "Debug/demo.lod").string());
    Strings lines;
    report.setSink([&](const std::string& line, bool error) { lines.push_back((error ? "!" : "") + line); });
    report.writeReport();
    auto heading = std::find_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("\n======== PROCEDURES ", 0) == 0; });
    ASSERT_NE(heading, lines.end()) << ::testing::PrintToString(lines);
    ASSERT_GT(lines.end() - heading, 3);
    std::set<std::string> seen;
    for (auto it = heading + 3; it != lines.end(); ++it) {
        std::istringstream in(*it);
        std::string name, location;
        in >> name >> location;
        ASSERT_FALSE(location.empty()) << *it;
        std::smatch m;
        const std::regex pattern("\\n" + name + " +[CD]:([0-9A-F]+) ");
        ASSERT_TRUE(std::regex_search(built().map, m, pattern)) << name << " is not in the map";
        EXPECT_EQ(std::stoul(location, nullptr, 16), std::stoul(m[1], nullptr, 16)) << name;
        seen.insert(name);
    }
    for (const char* name : {"_main", "_twice", "_done"}) EXPECT_EQ(seen.count(name), 1u) << name;
}

TEST_F(Program, ASessionScriptRunByCmdrun) {
    // A copy of the project: the run saves its breakpoints.
    const fs::path folder = fs::path(dir.path()) / "copy";
    // Source steps read the program's instructions through the disassembler.
    fs::create_symlink(fs::path(VELMORA_BUILD_DIR) / "bin" / "vexadisasm.so", install / "bin" / "vexadisasm.so");
    fs::copy(built().project.parent_path(), folder, fs::copy_options::recursive);
    coretest::writeFile((folder / "s.cmd").string(),
                        "OPEN PROJECT \"demo.velmoraproj\"\nCONNECT\nCONNECT\nDOWNLOAD\nBP twice\nGO\nWAIT BP 10000\n"
                        "STEP 5\nWAIT BP 10000\nPC\nQUIT\nPC\nEXIT\n");
    auto r = runTool("cmdrun", {"s.cmd"}, folder);
    EXPECT_EQ(r.status.code, 0) << r.output;
    const std::string main = (fs::canonical(folder) / "main.c").string();
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    int starts = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("Starting debug session") != std::string::npos) ++starts;
        // "stop C#000123 <path>:<line>": the address and the place.
        if (line.rfind("stop C#", 0) == 0 && line.size() > 14) lines.push_back(line.substr(5));
        if (line == "PC") {
            std::getline(in, line);
            lines.push_back("PC " + line);
        }
    }
    // The second CONNECT changes nothing; STEP 5 is one step, from the
    // function's line to its first statement.
    EXPECT_EQ(starts, 1) << r.output;
    ASSERT_EQ(lines.size(), 4u) << r.output;
    EXPECT_EQ(lines[0].substr(9), main + ":15");
    EXPECT_EQ(lines[1].substr(9), main + ":17");
    // PC shows where the step stopped; without a session nothing.
    EXPECT_EQ("PC " + lines[1].substr(0, 8), lines[2]);
    EXPECT_EQ(lines[3], "PC Not Available");
}

TEST_F(Program, UploadLoadsTheFileAndStartsTheSession) {
    const fs::path folder = fs::path(dir.path()) / "upload";
    fs::copy(built().project.parent_path(), folder, fs::copy_options::recursive);
    coretest::writeFile((folder / "u.cmd").string(),
                        "OPEN PROJECT \"demo.velmoraproj\"\nUPLOAD \"Debug/demo.lod\"\nQUIT\n");
    auto r = runTool("cmdrun", {"u.cmd"}, folder);
    EXPECT_EQ(r.status.code, 0) << r.output;
    const auto loaded =
        r.output.find("Loading file " + (fs::canonical(folder) / "Debug/demo.lod").string() + " successful.");
    const auto started = r.output.find("Starting debug session [project:demo, configuration:Debug]...");
    ASSERT_NE(loaded, std::string::npos) << r.output;
    EXPECT_NE(started, std::string::npos) << r.output;
}
