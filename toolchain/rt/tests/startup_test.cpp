// The start-up and the C library's assembly parts in whole programs, built
// the way a user builds them (vexacc -asm -link -of:intel, which links
// lib/std's startup.obj, crt.lib and fpdumy.obj) and run with simrun: main's
// status reaches HALT, the data is copied and the zeroed data cleared,
// atexit functions run last first, setjmp and longjmp, the console on
// UART0, interrupts through the vector table. And the libraries: every
// run-time routine links from crt.lib and crtd.lib, and every name the
// IDE's build derives from the shipped templates is a file of lib/vexa.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "harness.h"

namespace velmora::rt::test {
namespace {

struct Program : ::testing::Test {
  Scratch scratch{"program"};
  std::string log;
  // Builds main.asm with vexacc into main.hex.
  bool build(const std::string& source) {
    std::ofstream(scratch.dir / "main.asm") << source;
    ToolRun r = runTool(scratch.dir, "vexacc", {"-asm", "-link", "-map", "-of:intel", "main.asm"});
    log = r.output;
    return r.status == 0 && fs::exists(scratch.dir / "main.hex");
  }
  // The same, linked as a board's IDE project links: code and constants in
  // ROM, the data in RAM with its first values copied from ROM.
  bool buildForBoard(const std::string& source) {
    std::ofstream(scratch.dir / "main.asm") << source;
    ToolRun r = runTool(scratch.dir, "vexacc", {"-asm", "main.asm"});
    log = r.output;
    if (r.status != 0) return false;
    const std::string lib = buildDir() + "/lib/std/";
    std::ofstream(scratch.dir / "main.lnk")
        << "-FORMAT=INTEL\n\"main\" = \"" << lib << "startup.obj\",\"main.obj\",\"" << lib << "crt.lib\",\"" << lib
        << "fpdumy.obj\"\nRANGE ROM $000000 : $01FFFF\nRANGE RAM $FFA000 : $FFBFFF\nCOPY DATA ROM\n"
        << "LOCATE .startup at 0\ndefine __low_romdata = copy base of DATA\ndefine __low_data = base of DATA\n"
        << "define __len_data = length of DATA\ndefine __low_bss = base of BSS\ndefine __len_bss = length of BSS\n"
        << "define __heaptop = top of RAM\ndefine __stack = highaddr of RAM\ndefine __heapbot = top of RAM + 1\n"
        << "define __low_romcode = copy base of CODE\ndefine __low_code = base of CODE\n"
        << "define __len_code = length of CODE\ndefine __copy_code_to_ram = 0\n";
    r = runTool(scratch.dir, "vexalink", {"@main.lnk"});
    log += r.output;
    return r.status == 0 && fs::exists(scratch.dir / "main.hex");
  }
  // Runs main.hex, under the simulator driver (with the UART model) when
  // asked; the exit status and the output.
  ToolRun run(bool driver) {
    std::vector<std::string> args = {"-max-cycles", "20000000"};
    if (driver) args.insert(args.begin(), {"-driver", "-uart0", "-"});
    args.push_back("main.hex");
    return runTool(scratch.dir, "simrun", args);
  }
};

TEST_F(Program, MainsStatusEndsTheRunInHL) {
  ASSERT_TRUE(build(R"(
        .ASSUME ADL=1
        XDEF    _main
        SEGMENT CODE
_main:  LD      HL,12345h
        RET
        END
)")) << log;
  ToolRun r = run(false);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("HALT at "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("HL=012345"), std::string::npos) << r.output;
  // Under the driver the status is the exit status.
  r = run(true);
  EXPECT_EQ(r.status, 0x45) << r.output;
  // An empty main links little more than the start-up: the jump at 0, the
  // start code, exit and the empty chip set-up, and the vector table (and
  // fpdumy.obj, which vexacc always links without the float library).
  const std::string map = readText(scratch.dir / "main.map");
  std::set<std::string> modules;
  std::regex module(R"(Module: (\S+) )");
  for (std::sregex_iterator i(map.begin(), map.end(), module), end; i != end; ++i)
    modules.insert(fs::path((*i)[1].str()).filename().string());
  EXPECT_EQ(modules, (std::set<std::string>{"main.asm", "startup.asm", "exit.asm", "chipnone.asm", "fpdumy.asm"}))
      << map;
  std::smatch rom;
  ASSERT_TRUE(std::regex_search(map, rom, std::regex(R"(Space: ROM\s+\S+\s+\S+\s+\S+\s+(\w+)H)"))) << map;
  EXPECT_LE(std::stoul(rom[1].str(), nullptr, 16), 0x180u) << map;  // bytes of code and constants
}

TEST_F(Program, DataIsCopiedAndZeroedDataCleared) {
  // The first time through, main spoils the initialised and the zeroed
  // data and starts the program again (a mark outside every segment tells
  // the two apart); the second time it returns 0 when the start-up has put
  // both back, else the number of the check that failed.
  ASSERT_TRUE(buildForBoard(R"(
        .ASSUME ADL=1
        XDEF    _main
        XREF    __start
MARK    EQU     0FFB000h                ; in RAM, in no segment
        SEGMENT DATA
init:   DB      11h, 22h, 33h, 44h
        SEGMENT BSS
zeros:  DS      300
        SEGMENT CODE
_main:  LD      A,(MARK)
        OR      A,A
        JR      NZ,check
        INC     A
        LD      (MARK),A
        LD      (init),A
        LD      (init+3),A
        LD      HL,zeros
        LD      DE,zeros+1
        LD      BC,299
        LD      (HL),5Ah
        LDIR
        JP      __start
check:  LD      HL,1
        LD      A,(init)
        CP      A,11h
        RET     NZ
        LD      HL,2
        LD      A,(init+3)
        CP      A,44h
        RET     NZ
        LD      HL,zeros
        LD      DE,300
m1:     LD      A,(HL)
        OR      A,A
        JR      NZ,bad
        INC     HL
        DEC     DE
        LD      A,D
        OR      A,E
        JR      NZ,m1
        LD      HL,0
        RET
bad:    LD      HL,3
        RET
        END
)")) << log;
  ToolRun r = run(true);
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(Program, AtexitFunctionsRunLastFirstThenTheConsoleShowsThem) {
  ASSERT_TRUE(build(R"(
        .ASSUME ADL=1
        XDEF    _main
        XREF    _atexit, _putch
        SEGMENT CODE
_main:  LD      HL,one
        PUSH    HL
        CALL    _atexit
        POP     BC
        LD      HL,two
        PUSH    HL
        CALL    _atexit
        POP     BC
        LD      HL,three
        PUSH    HL
        CALL    _atexit
        POP     BC
        LD      HL,'m'
        PUSH    HL
        CALL    _putch
        POP     BC
        LD      HL,3
        RET
one:    LD      HL,'1'
        JR      put
two:    LD      HL,'2'
        JR      put
three:  LD      HL,'3'
put:    PUSH    HL
        CALL    _putch
        POP     BC
        RET
        END
)")) << log;
  ToolRun r = run(true);
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_NE(r.output.find("m321\nHALT at "), std::string::npos) << r.output;
}

TEST_F(Program, AbortEndsAtOnceWithStatusThreeAndLinksOnlyWhereCalled) {
  ASSERT_TRUE(build(R"(
        .ASSUME ADL=1
        XDEF    _main
        XREF    _atexit, _putch, _abort
        SEGMENT CODE
_main:  LD      HL,one
        PUSH    HL
        CALL    _atexit
        POP     BC
        CALL    _abort
        LD      HL,9
        RET
one:    LD      HL,'1'
        PUSH    HL
        CALL    _putch
        POP     BC
        RET
        END
)")) << log;
  ToolRun r = run(true);
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_EQ(r.output.find("1\nHALT at "), std::string::npos) << r.output;  // the atexit function did not run
  EXPECT_NE(r.output.find("HALT at "), std::string::npos) << r.output;
  EXPECT_NE(readText(scratch.dir / "main.map").find("abort.asm"), std::string::npos);
}

TEST_F(Program, LongjmpReturnsToSetjmpWithItsValue) {
  // setjmp, a call two levels down that longjmps with 0 (setjmp gives 1),
  // then once more with 7; main returns the sum of the values seen, 8, and
  // its frame pointer must have come back.
  ASSERT_TRUE(build(R"(
        .ASSUME ADL=1
        XDEF    _main
        XREF    _setjmp, _longjmp
        SEGMENT BSS
env:    DS      12
sum:    DS      3
count:  DS      1
        SEGMENT CODE
_main:  PUSH    IX
        LD      IX,0ABCDEh
        LD      HL,env
        PUSH    HL
        CALL    _setjmp
        POP     BC
        LD      DE,(sum)
        ADD     HL,DE
        LD      (sum),HL
        LD      A,(count)
        INC     A
        LD      (count),A
        CP      A,3
        JR      NC,m2
        LD      IX,0                    ; spoilt: longjmp must restore it
        CALL    deeper
m2:     LD      BC,0ABCDEh
        PUSH    IX
        POP     HL
        OR      A,A
        SBC     HL,BC
        LD      HL,99
        JR      NZ,m3
        LD      HL,(sum)
m3:     POP     IX
        RET
deeper: PUSH    BC
        PUSH    BC
        CALL    deepest
        RET
deepest:
        LD      A,(count)
        LD      HL,0
        CP      A,1
        JR      Z,d1
        LD      HL,7
d1:     PUSH    HL
        LD      HL,env
        PUSH    HL
        CALL    _longjmp
        END
)")) << log;
  ToolRun r = run(true);
  EXPECT_EQ(r.status, 8) << r.output;
}

TEST_F(Program, InterruptsGoThroughTheVectorTable) {
  // The jump slot of UART0 (source 12) at 200h + 4 x 12, filled as
  // __SET_VECTOR fills it; the transmitter-empty interrupt sets a flag that
  // main waits for.
  ASSERT_TRUE(build(R"(
        .ASSUME ADL=1
        XDEF    _main
        SEGMENT __VECTORS
        ORG     230h
        JP      isr
        SEGMENT BSS
flag:   DS      1
        SEGMENT CODE
_main:  LD      A,02h                   ; UART0: the transmitter-empty interrupt,
        OUT0    (0C1h),A                ; raised once a character has gone
        LD      A,'!'
        OUT0    (0C0h),A
        EI
m1:     LD      A,(flag)
        OR      A,A
        JR      Z,m1
        LD      HL,5
        RET
isr:    PUSH    AF
        XOR     A,A
        OUT0    (0C1h),A                ; no more of it
        LD      A,1
        LD      (flag),A
        POP     AF
        EI
        RETI
        END
)")) << log;
  ToolRun r = run(true);
  EXPECT_EQ(r.status, 5) << r.output;
  EXPECT_NE(r.output.find("!\nHALT at "), std::string::npos) << r.output;
}

// --- the libraries

TEST(Libraries, EveryRoutineLinksFromCrtAndCrtd) {
  for (const char* lib : {"crt.lib", "crtd.lib"}) {
    Scratch scratch("all");
    std::ostringstream src;
    src << "\t.ASSUME ADL=1\n\tSEGMENT CODE\n";
    for (const Contract& c : contracts()) src << "\tXREF " << c.name << "\n\tCALL " << c.name << "\n";
    src << "\tEND\n";
    const std::string link =
        "-FORMAT=INTEL\nRANGE ROM $000000 : $01FFFF\nRANGE RAM $040000 : $04FFFF\n"
        "all = all.obj, \"" +
        buildDir() + "/lib/std/" + lib + "\"\n";
    std::string log;
    ASSERT_TRUE(buildProgram(scratch.dir, {{"all.asm", src.str()}}, "all", link, &log)) << log;
    EXPECT_EQ(contracts().size(), 131u);
    EXPECT_EQ(log.find("not defined"), std::string::npos) << lib << "\n" << log;
    EXPECT_EQ(log.find("contains errors or warnings"), std::string::npos) << lib << "\n" << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << lib << "\n" << log;
  }
}

// An empty main links the start-up, exit, the empty chip set-up and the
// stub of printf's float conversions, nothing else of the libraries.
TEST(Libraries, AnEmptyMainLinksLittleMoreThanTheStartUp) {
  Scratch scratch("empty_main");
  std::ofstream(scratch.dir / "e.asm")
      << "\t.ASSUME ADL=1\n\tXDEF _main\n\tSEGMENT CODE\n_main:\tLD HL,0\n\tRET\n\tEND\n";
  ToolRun cc = runTool(scratch.dir, "vexacc", {"-asm", "-link", "-of:intel", "-map", "-cpu:VEXAP53", "e.asm"});
  ASSERT_EQ(cc.status, 0) << cc.output;
  std::ifstream map(scratch.dir / "e.map");
  std::set<std::string> modules;
  for (std::string line; std::getline(map, line);) {
    if (line.rfind("Module: ", 0) != 0) continue;
    std::string path = line.substr(8, line.find(' ', 8) - 8);
    modules.insert(fs::path(path).filename().string());
  }
  EXPECT_EQ(modules, (std::set<std::string>{"chipnone.asm", "e.asm", "exit.asm", "fpdumy.asm", "startup.asm"}));
  size_t bytes = 0;
  std::ifstream hex(scratch.dir / "e.hex");
  for (std::string line; std::getline(hex, line);)
    if (line.size() > 9 && line.substr(7, 2) == "00") bytes += std::stoul(line.substr(1, 2), nullptr, 16);
  EXPECT_LT(bytes, 400u);
}

}  // namespace
}  // namespace velmora::rt::test

namespace velmora::rt::test {
namespace {

// The text of the first element <name ...>...</name> in text.
std::string element(const std::string& text, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("<" + name + "(\\s[^>]*)?>"))) return "";
  const size_t start = size_t(m.position(0) + m.length(0));
  return text.substr(start, text.find("</" + name + ">", start) - start);
}

// The value of a project template's option in the "Standard" project type.
std::string templateOption(const std::string& projects, const std::string& name) {
  const size_t standard = projects.find("<project type=\"Standard\">");
  std::smatch m;
  std::string rest = projects.substr(standard);
  if (!std::regex_search(rest, m, std::regex("<option name=\"" + name + "\"[^>]*>([^<]*)</option>"))) return "";
  return m[1];
}

// The IDE's build names its run-time files from the CPU data and the
// project options: a library is the base name, the model's first letter,
// the optlink letter (S for on, D for off) and D for debug; the start-up
// object the base name and the model letter. For every option a project
// may take, each name is a file of a lib folder the CPU data lists.
TEST(Libraries, EveryNameTheIdesBuildAsksForIsInTheInstallation) {
  const std::string cpus = readText(fs::path(buildDir()) / "config/DefaultCpuConfigs.xml");
  const std::string projects = readText(fs::path(buildDir()) / "config/projects.config");
  const std::string rtl = element(cpus, "RTL");
  ASSERT_FALSE(rtl.empty());
  const std::string model = templateOption(projects, "model");
  ASSERT_FALSE(model.empty());
  std::vector<fs::path> folders;
  std::stringstream subpaths(element(rtl, "lib_subpaths"));
  for (std::string sub; std::getline(subpaths, sub, ',');) folders.push_back(fs::path(buildDir()) / "lib" / sub);
  if (folders.empty()) folders.push_back(fs::path(buildDir()) / "lib");
  auto base = [&](const std::string& key, const std::string& fallback) {
    const std::string v = element(rtl, key);
    return v.empty() ? fallback : v;
  };
  std::set<std::string> names;
  names.insert(base("startup_basename", "startup") + model.substr(0, 1) + ".obj");
  std::stringstream startupModules(element(rtl, "startup_modules"));
  for (std::string m; std::getline(startupModules, m, ',');) names.insert(m);
  names.insert(base("fpdumy_basename", "fpdumy") + model.substr(0, 1) + ".obj");
  for (bool optlink : {false, true})
    for (bool debug : {false, true})
      for (bool multithread : {false, true}) {
        auto library = [&](const std::string& stem) {
          return stem + model.substr(0, 1) + (optlink ? "S" : "D") + (debug ? "D" : "") + ".lib";
        };
        const std::string crt = base("crt_basename", "crt"), fp = base("fplib_basename", "fp");
        names.insert(library(base("chelp_basename", "chelp")));
        names.insert(library(crt));
        names.insert(library(crt + (multithread ? "M" : "S")));
        names.insert(library("nokernel"));
        names.insert(library(fp));
        names.insert(library(fp + (multithread ? "M" : "S")));
      }
  for (const std::string& name : names) {
    bool found = false;
    for (const fs::path& folder : folders) found = found || fs::exists(folder / name);
    EXPECT_TRUE(found) << name << " is in no lib folder of the CPU data";
  }
  EXPECT_GE(names.size(), 30u);
}

}  // namespace
}  // namespace velmora::rt::test
