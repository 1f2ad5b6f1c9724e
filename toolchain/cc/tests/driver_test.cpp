// vexacc run as a user runs it, in a temporary installation whose bin/
// holds stand-in compiler passes beside the real vexaasm and vexalink.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace velmora::cc {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

const char* kModuleA =
    "        .global main\n"
    "        .extern helper\n"
    "        SEGMENT CODE\n"
    "main:   .byte 1,2,3\n"
    "        .word helper\n";
const char* kModuleB =
    "        .global helper\n"
    "        SEGMENT CODE\n"
    "helper: .byte 44h,55h\n";
const char* kDemoCommands =
    "-FORMAT=INTEL\n"
    "RANGE ROM $1000 - $1FFF\n"
    "RANGE RAM $8000 - $80FF\n"
    "LOCATE CODE AT $1100\n"
    "demo = a.obj, b.obj\n";

// A program of the build with args, run in a folder, both its streams in
// one.
platform::SpawnOptions tool_options(const std::string& tool, const std::vector<std::string>& args,
                                    const fs::path& folder) {
  platform::SpawnOptions o;
  o.argv = {(fs::path(VELMORA_BUILD_DIR) / "bin" / tool).string()};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.workDir = folder.string();
  o.mergeErrors = true;
  return o;
}
int exit_status(const platform::RunResult& r) { return r.status.exited ? r.status.code : -1; }

struct Driver : ::testing::Test {
  fs::path root, home, work;
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vexacc-XXXXXX").string();
    root = mkdtemp(tmpl.data());
    home = root / "inst";
    work = root / "work";
    fs::create_directories(home / "bin");
    fs::create_directories(home / "lib" / "std");
    fs::create_directories(work);
    for (const char* pass : {"vexafe", "vexaopt", "vexacg", "swap"})
      fs::create_symlink(CC_STANDIN, home / "bin" / pass);
    for (const char* tool : {"vexaasm", "vexalink"})
      fs::create_symlink(fs::path(VELMORA_BUILD_DIR) / "bin" / tool, home / "bin" / tool);
  }
  void TearDown() override { fs::remove_all(root); }

  platform::SpawnOptions options(const std::vector<std::string>& args, const fs::path& folder) {
    platform::SpawnOptions o = tool_options("vexacc", args, folder);
    o.environment = {"VELMORA_HOME=" + home.string(), "OSTRAARG"};
    return o;
  }
  // Runs vexacc in the work folder; its exit status.
  int run(const std::vector<std::string>& args, std::string* output = nullptr, const fs::path& folder = {}) {
    platform::RunResult r = platform::runProcess(options(args, folder.empty() ? work : folder), 60000);
    EXPECT_TRUE(r.started) << r.error;
    if (output) *output = r.output;
    return exit_status(r);
  }
  std::string log() { return read_file(work / "passes.log"); }
  bool exists(const std::string& name) { return fs::exists(work / name); }
  void put(const std::string& name, const std::string& text) { write_file(work / name, text); }
  // Runs vexacc with args, its input a pipe (on which a hanging pass
  // waits), and once a pass says it started sends signal to the driver
  // alone, as a user's kill would; waits for the run's end. What it wrote
  // in text, whether the signal went in signalled.
  void interrupt(const std::vector<std::string>& args, int signal, platform::ChildProcess& vexacc, std::string& text,
                 bool& signalled) {
    platform::SpawnOptions o = options(args, work);
    o.input = platform::SpawnOptions::Stream::Pipe;
    ASSERT_TRUE(vexacc.start(o));
    signalled = false;
    vexacc.readOutput(
        [&](const char* p, size_t n, bool) {
          text.append(p, n);
          if (!signalled && text.find("started\n") != std::string::npos) {
            ::kill(vexacc.pid(), signal);
            signalled = true;
          }
        },
        60000);
    ASSERT_TRUE(vexacc.wait(60000));
  }
};

// Runs a program of the build by hand in a folder.
int run_tool(const std::string& tool, const std::vector<std::string>& args, const fs::path& folder) {
  return exit_status(platform::runProcess(tool_options(tool, args, folder), 60000));
}

// Runs a program of the build in a folder: its exit status (-1 for a
// signal) and what it printed on both streams.
int run_tool_output(const std::string& tool, const std::vector<std::string>& args, const fs::path& folder,
                    std::string& output) {
  platform::SpawnOptions o = tool_options(tool, args, folder);
  o.environment = {"OSTRAARG"};  // the passes as a user starts them
  platform::RunResult r = platform::runProcess(o, 60000);
  output = r.output;
  return exit_status(r);
}

// Every program of the toolchain as a user meets it: its help switch
// prints its usage and succeeds; no arguments give the usage or a line
// that says what is missing.
TEST_F(Driver, EveryProgramAnswersItsHelpSwitchAndNoArguments) {
  const struct {
    const char* tool;
    const char* help;
    const char* usage;  // a piece of the usage text
    int bare;           // the status without arguments
  } cases[] = {
      {"vexaasm", "-help", "-define:<name>[=<value>]", 255},
      {"vexacc", "-help", "-[no]keepasm", 1},
      {"vexalink", "-help", "<executable> = <object list>", 0},
      {"vexalib", "-help", "<libname> = <operator><objfile>", 0},
      {"irview", "--help", "irview irfile [options]", 1},
      {"webembed", "--help", "webembed <output directory> <filename.ext>", 1},
      {"vexafe", "--help", "usage: vexafe <source.c>", 255},
      {"vexaopt", "--help", "usage: vexaopt <input.ir1> <output.ir2>", 255},
      {"vexacg", "--help", "usage: vexacg <input.ir1 or .ir2> <output.src>", 255},
      {"simrun", "--help", "usage: simrun", 2},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(run_tool_output(c.tool, {c.help}, work, out), 0) << c.tool << "\n" << out;
    EXPECT_NE(out.find(c.usage), std::string::npos) << c.tool << "\n" << out;
    EXPECT_EQ(run_tool_output(c.tool, {}, work, out), c.bare) << c.tool << "\n" << out;
    EXPECT_FALSE(out.empty()) << c.tool;
  }
  EXPECT_TRUE(fs::is_empty(work));  // no file was made of a help switch
}

// A folder where a program reads a file is refused with a message and a
// failure, never a crash.
TEST_F(Driver, EveryReaderRefusesAFolder) {
  for (const char* name : {"dir.asm", "dir.c", "dir.ir1", "dir.lnk", "dir.obj", "dir.lib", "dir.hex", "dir.srec"})
    fs::create_directories(work / name);
  const struct {
    const char* tool;
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {"vexaasm", {"-cpu:VexaP53", "dir.asm"}, "Cannot open source input file \"dir.asm\""},
      {"vexacc", {"-cpu:VexaP53", "dir.c"}, "Cannot open source file \"dir.c\""},
      {"vexacc", {"-cpu:VexaP53", "dir.asm"}, "Cannot open source input file \"dir.asm\""},
      {"vexalink", {"@dir.lnk"}, "Cannot open file \"dir.lnk\""},
      {"vexalink", {"x", "=", "dir.obj"}, "\"dir.obj\""},
      {"vexalib", {"@dir.lnk"}, "Cannot open file \"dir.lnk\""},
      {"vexalib", {"dir.lib", "=", "LIST"}, "Could not create Library: dir.lib."},
      {"irview", {"dir.ir1"}, "Could not open file \"dir.ir1\""},
      {"webembed", {"dir.c"}, "Unable to open dir.c"},
      {"vexafe", {"dir.c"}, "Cannot open source file \"dir.c\""},
      {"vexaopt", {"dir.ir1", "x.ir2"}, "Cannot open intermediate file \"dir.ir1\""},
      {"vexacg", {"dir.ir1", "x.src", "0"}, "\"dir.ir1\""},
      {"simrun", {"dir.hex"}, "simrun: cannot read dir.hex: it is a folder"},
      {"simrun", {"-driver", "dir.srec"}, "simrun: cannot read dir.srec: it is a folder"},
  };
  for (const auto& c : cases) {
    std::string out;
    const int status = run_tool_output(c.tool, c.args, work, out);
    EXPECT_GT(status, 0) << c.tool << " " << c.args.back() << "\n" << out;  // a signal (an abort) gives -1
    EXPECT_NE(out.find(c.said), std::string::npos) << c.tool << " " << c.args.back() << "\n" << out;
    EXPECT_EQ(out.find("terminate called"), std::string::npos) << c.tool << "\n" << out;
  }
}

TEST_F(Driver, AnAssemblyProjectLinksAsByHand) {
  put("a.asm", kModuleA);
  put("b.asm", kModuleB);
  put("demo.lnk", kDemoCommands);
  std::string out;
  ASSERT_EQ(run({"-asm", "a.asm", "b.asm", "-linksw:@demo.lnk", "-link"}, &out), 0) << out;
  fs::path byHand = root / "hand";
  fs::create_directories(byHand);
  write_file(byHand / "a.asm", kModuleA);
  write_file(byHand / "b.asm", kModuleB);
  write_file(byHand / "demo.lnk", kDemoCommands);
  ASSERT_EQ(run_tool("vexaasm", {"a.asm"}, byHand), 0);
  ASSERT_EQ(run_tool("vexaasm", {"b.asm"}, byHand), 0);
  ASSERT_EQ(run_tool("vexalink", {"@demo.lnk"}, byHand), 0);
  std::string hex = read_file(work / "demo.hex");
  EXPECT_FALSE(hex.empty());
  EXPECT_EQ(hex, read_file(byHand / "demo.hex"));
  EXPECT_FALSE(exists("a.lnk"));  // the user's command file, none of ours
}

TEST_F(Driver, KeepLnkWritesTheLinkerCommandFile) {
  put("a.obj", "");
  std::string out;
  ASSERT_EQ(run({"-keeplnk", "a.obj"}, &out), 0) << out;
  std::string lib = (home / "lib" / "std").string() + "/";
  EXPECT_EQ(read_file(work / "a.lnk"),
            "-format = OMF695\n"
            "\n"
            "\"a\" = \"" +
                lib + "startup.obj\",\"a.obj\",\"" + lib + "crt.lib\",\"" + lib +
                "fpdumy.obj\"\n"
                "ORDER DATA,TEXT\n"
                "RANGE MEMORY $0:$ffff\n"
                "COPY DATA ROM\n"
                "LOCATE .startup at 0\n"
                "GROUP MEMORY = ROM, RAM\n"
                "define __low_romdata = copy base of DATA\n"
                "define __low_data = base of DATA\n"
                "define __len_data = length of DATA\n"
                "define __low_bss = base of BSS\n"
                "define __len_bss = length of BSS\n"
                "define __heaptop = top of MEMORY\n"
                "define __stack = highaddr of MEMORY\n"
                "define __heapbot = top of MEMORY + 1\n"
                "define __vector_base = base of DATA\n"
                "define __low_romcode = copy base of CODE\n"
                "define __low_code = base of CODE\n"
                "define __len_code = length of CODE\n"
                "define __copy_code_to_ram = 0\n"
                "NOMAP\n");
  EXPECT_EQ(out.find("Linker"), std::string::npos);  // no linker ran
}

TEST_F(Driver, CommandFileListsObjectsLibrariesAndSettings) {
  fs::create_directories(work / "sub");
  fs::create_directories(work / "out");
  for (const char* f : {"a.obj", "sub/B.OBJ", "m.lib", "notes.txt"}) put(f, "");
  std::string out;
  ASSERT_EQ(run({"-keeplnk", "-rom:1000", "-debug", "-fplib", "-hexfile:out/prog.hex", "-startup:my.obj", "-linksw:-x",
                 "a.obj", "sub/*.OBJ", "m.lib"},
                &out),
            0)
      << out;
  EXPECT_NE(out.find("CC: Illegal address range \"1000\"\n"), std::string::npos) << out;
  std::string lnk = read_file(work / "out" / "prog.lnk");
  std::string lib = (home / "lib" / "std").string() + "/";
  EXPECT_NE(lnk.find("-format = OMF695\n-x\n\"out/prog\" = \"my.obj\",\"sub/B.OBJ\",\"a.obj\",\"m.lib\",\"" + lib +
                     "crtd.lib\",\"" + lib + "fplib.lib\"\n"),
            std::string::npos)
      << lnk;
  EXPECT_NE(lnk.find("RANGE MEMORY 0000:$ffff\n"), std::string::npos);
  EXPECT_EQ(lnk.find("NOMAP"), std::string::npos);
  // A file of no kind the driver knows fails the run, which says so.
  EXPECT_EQ(run({"-keeplnk", "a.obj", "notes.txt"}, &out), 255);
  EXPECT_NE(out.find("CC: \"notes.txt\" is not a C source (.c), an assembly source (.asm), an object (.obj) or a "
                     "library (.lib)\n"),
            std::string::npos)
      << out;
  // A command file that cannot be written ends the run.
  EXPECT_EQ(run({"-keeplnk", "-hexfile:none/prog.hex", "a.obj"}, &out), 1);
  EXPECT_NE(out.find("CC: Cannot create file \"none/prog.lnk\" \n"), std::string::npos) << out;
}

// The CPU named with -cpu goes to the assembler, and the link takes that
// CPU's memory from its description: ROM and RAM in ranges of their own.
// Without a description (or with -rom or -ram) the single range stays.
TEST_F(Driver, TheCpuReachesTheAssemblerAndBringsItsMemory) {
  fs::create_directories(home / "config");
  fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "config" / "VexaR26.tcpu", home / "config" / "VexaR26.tcpu");
  put("m.asm", kModuleB);
  std::string out;
  ASSERT_EQ(run({"-spawn", "-keeplnk", "-cpu:vexar26", "-asm", "m.asm"}, &out), 0) << out;
  EXPECT_NE(out.find("-QUIET -CPU:VexaR26 -SDIOPT \"m.asm\""), std::string::npos) << out;
  EXPECT_EQ(out.find("586"), std::string::npos) << out;
  std::string lnk = read_file(work / "m.lnk");
  EXPECT_NE(lnk.find("RANGE ROM $000000:$01ffff\nRANGE RAM $ffa000:$ffbfff\n"), std::string::npos) << lnk;
  EXPECT_NE(lnk.find("define __stack = highaddr of RAM\n"), std::string::npos) << lnk;
  EXPECT_EQ(lnk.find("MEMORY"), std::string::npos) << lnk;
  ASSERT_EQ(run({"-keeplnk", "-cpu:VexaR17", "m.obj"}, &out), 0) << out;  // no description here
  EXPECT_NE(read_file(work / "m.lnk").find("RANGE MEMORY $0:$ffff\n"), std::string::npos);
  ASSERT_EQ(run({"-keeplnk", "-cpu:VexaR26", "-ram:8000-ffff", "m.obj"}, &out), 0) << out;
  EXPECT_NE(read_file(work / "m.lnk").find("RANGE MEMORY $0:$ffff\n"), std::string::npos);
}

TEST_F(Driver, PassesGetTheirArgumentsInTheEnvironment) {
  put("m.c", "int x;\n");
  std::string out;
  ASSERT_EQ(run({"-asm", "-define:A", "-define:B", "m.c"}, &out), 0) << out;
  EXPECT_EQ(log(),
            "vexafe argc=1 OSTRAARG=[\"m.c\" \"m.lis\" \"m.ir1\" 106:B=0,106:A=0, ]\n"
            "vexaopt argc=1 OSTRAARG=[\"m.ir1\" \"m.ir2\" 0  ]\n"
            "vexacg argc=1 OSTRAARG=[\"m.ir2\" \"m.src\" 0  ]\n");
  EXPECT_TRUE(exists("m.obj"));
  for (const char* gone : {"m.ir1", "m.ir2", "m.src"}) EXPECT_FALSE(exists(gone)) << gone;
  EXPECT_NE(out.find("Tarvane Vexa ANSI C Compiler, Version 3.4 (19101101)"), std::string::npos);
  EXPECT_NE(out.find("m.c\n"), std::string::npos);

  ASSERT_EQ(run({"-asm", "-keepir1", "-keepir2", "-keepasm", "m.c"}, &out), 0) << out;
  for (const char* kept : {"m.ir1", "m.ir2", "m.src", "m.obj"}) EXPECT_TRUE(exists(kept)) << kept;
}

TEST_F(Driver, WarningCountsCarryFromPassToPass) {
  put("m.c", "");
  put("vexafe.exit", "3");
  put("vexaopt.exit", "5");
  std::string out;
  ASSERT_EQ(run({"-quiet", "m.c"}, &out), 0) << out;
  EXPECT_NE(log().find("vexaopt argc=1 OSTRAARG=[\"m.ir1\" \"m.ir2\" 3  ]"), std::string::npos) << log();
  EXPECT_NE(log().find("vexacg argc=1 OSTRAARG=[\"m.ir2\" \"m.src\" 5  ]"), std::string::npos) << log();
  EXPECT_TRUE(exists("m.src"));  // no -asm: the assembly stays, no object
  EXPECT_FALSE(exists("m.obj"));
  // NOCODE stops after the optimiser; the count is the run's status, shown
  // when the banner flag is clear at the end.
  fs::remove(work / "passes.log");
  EXPECT_EQ(run({"-nocode", "m.c", "-noquiet"}, &out), 5) << out;
  EXPECT_EQ(log().find("vexacg"), std::string::npos);
  EXPECT_NE(out.find("\n    0 Errors\n    5 Warnings\n\n"), std::string::npos) << out;
}

TEST_F(Driver, PassesCanBeLeftOut) {
  put("m.c", "");
  put("m.ir1", "old");
  std::string out;
  ASSERT_EQ(run({"-novexafe", "-novexaopt", "m.c"}, &out), 0) << out;
  EXPECT_EQ(log(), "vexacg argc=1 OSTRAARG=[\"m.ir1\" \"m.src\" 0  ]\n");
  EXPECT_EQ(read_file(work / "m.ir1"), "old");  // not made by this run, so kept
  fs::remove(work / "passes.log");
  ASSERT_EQ(run({"-novexafe", "m.c"}, &out), 0) << out;
  EXPECT_EQ(log(),
            "vexaopt argc=1 OSTRAARG=[\"m.ir1\" \"m.ir2\" 0  ]\n"
            "vexacg argc=1 OSTRAARG=[\"m.ir2\" \"m.src\" 0  ]\n");
  EXPECT_TRUE(exists("m.ir1"));
}

TEST_F(Driver, AnyFailureFailsTheRunAndSkipsTheLink) {
  put("a.c", "");
  put("b.c", "");
  put("vexacg.exit", "1");  // anything but 0 from the code generator fails
  std::string out;
  EXPECT_EQ(run({"-asm", "-keeplnk", "a.c"}, &out), 255) << out;
  EXPECT_FALSE(exists("a.lnk"));
  EXPECT_FALSE(exists("a.obj"));
  fs::remove(work / "vexacg.exit");
  put("vexafe.exit", "255");
  fs::remove(work / "passes.log");
  EXPECT_EQ(run({"-asm", "-keeplnk", "a.c"}, &out), 255) << out;
  EXPECT_EQ(log().find("vexaopt"), std::string::npos);
  EXPECT_FALSE(exists("a.ir1"));
  fs::remove(work / "vexafe.exit");
  // An assembly error in the generated source fails the first file; the
  // second still compiles, but the run fails and nothing is linked.
  put("standin.src", "        SEGMENT CODE\n        bogus junk\n");
  EXPECT_EQ(run({"-asm", "-keeplnk", "a.c"}, &out), 255) << out;
  EXPECT_NE(out.find("ERROR (501)"), std::string::npos) << out;
  EXPECT_TRUE(exists("a.src"));  // kept for the user to see
  fs::remove(work / "standin.src");
  put("vexacg.exit", "3");
  EXPECT_EQ(run({"-asm", "-keeplnk", "a.c", "b.c"}, &out), 255) << out;
  EXPECT_FALSE(exists("a.lnk"));
  EXPECT_EQ(run({"-asm", "-morva", "b.c"}, &out), 255);
  EXPECT_NE(out.find("\nCC: Unsupported CPU selected\n"), std::string::npos);
}

TEST_F(Driver, FileArguments) {
  std::string out;
  EXPECT_EQ(run({"x"}, &out), 255);
  EXPECT_NE(out.find("CC: No file(s) \"x.c\" found\n"), std::string::npos) << out;
  // A kind comes from the extension, compared without case; a name keeps
  // its case; an assembly source in a folder is assembled where it is.
  fs::create_directories(work / "sub");
  put("sub/M.ASM", kModuleB);
  put("my.c.bak", "");
  ASSERT_EQ(run({"sub/M.ASM"}, &out), 0) << out;
  EXPECT_TRUE(exists("M.obj"));
  // Another kind of file is not compiled, and the run fails saying so.
  EXPECT_EQ(run({"my.c.bak"}, &out), 255);
  EXPECT_NE(out.find("CC: \"my.c.bak\" is not a C source"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(work / "passes.log"));
  // Nothing to do at all is said too.
  EXPECT_EQ(run({}, &out), 1);
  EXPECT_NE(out.find("CC: No file given\nGeneral:\n"), std::string::npos) << out;
  EXPECT_EQ(run({"-asm"}, &out), 1);
  EXPECT_NE(out.find("CC: No file given\n"), std::string::npos) << out;
  EXPECT_EQ(run({"-version"}, &out), 0);
  put("A.C", "");
  ASSERT_EQ(run({"*.C"}, &out), 0) << out;
  EXPECT_NE(log().find("\"A.C\" \"A.lis\" \"A.ir1\""), std::string::npos) << log();
  EXPECT_TRUE(exists("A.src"));
}

TEST_F(Driver, SwitchErrorsEndTheRun) {
  struct Case {
    std::vector<std::string> args;
    const char* text;
    int status;
  } cases[] = {
      {{"-l"}, "CC: Ambiguous switch \"-l\"\n", 1},
      {{"-zork:1", "a.c"}, "CC: Unknown switch \"-zork\"\n", 1},
      {{"-"}, "CC: Ambiguous switch \"-\"\n", 1},
      {{"-intsize"}, "CC: Argument required for \"-INTSIZE\" switch\n", 1},
      {{"-cpu:z80"}, "CC: Unsupported CPU \"z80\"\n", 1},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(run(c.args, &out), c.status) << c.text;
    EXPECT_NE(out.find(c.text), std::string::npos) << out;
  }
}

TEST_F(Driver, ConfigurationFilesAndForcedSwitches) {
  put("m.c", "");
  write_file(home / "bin" / "vexacc.con", "-define:FROMBIN -list\n");
  put("vexacc.con", "-nolist ; the current folder overrides the installation\n");
  put("vexacc.fix", "-intsize:24\n");
  std::string out;
  ASSERT_EQ(run({"-intsize:16", "-listinc-debug", "m.c"}, &out), 0) << out;
  // NOLIST replaced LIST; the forced INTSIZE replaced the command line's;
  // -listinc-debug gave two switches; a define read from a file keeps its text.
  EXPECT_EQ(log().substr(0, log().find('\n')),
            "vexafe argc=1 OSTRAARG=[\"m.c\" \"m.lis\" \"m.ir1\" 5:24,6,48,19,106:FROMBIN, ]");
  put("vexacc.con", "-link:x\n");
  EXPECT_EQ(run({"m.c"}, &out), 1);
  EXPECT_NE(out.find("CC: No argument allowed for \"-LINK\" switch\n"), std::string::npos) << out;
}

TEST_F(Driver, SwapModeRunsEveryProgramThroughSwap) {
  put("m.c", "");
  std::string out;
  ASSERT_EQ(run({"-swap", "m.c"}, &out), 0) << out;
  std::string bin = (home / "bin").string();
  EXPECT_NE(log().find("swap argc=6 [" + bin + "/vexafe] [\"m.c\"] [\"m.lis\"] [\"m.ir1\"] [74,] OSTRAARG unset"),
            std::string::npos)
      << log();
  put("swap.status", "255");  // the status file decides
  EXPECT_EQ(run({"-swap", "m.c"}, &out), 255);
  EXPECT_FALSE(exists("ostrastat.$$$"));
  fs::remove(work / "swap.status");
  put("swap.exit", "255");  // without one, swap's own status
  EXPECT_EQ(run({"-swap", "m.c"}, &out), 255);
}

TEST_F(Driver, SpawnAndWatchShowEachStep) {
  put("m.c", "");
  std::string out;
  ASSERT_EQ(run({"-watch", "-spawn", "-asm", "-time", "m.c"}, &out), 0) << out;
  std::string bin = (home / "bin").string();
  for (const std::string& line :
       std::vector<std::string>{"Front-End\n", "Optimizer\n", "Code Generator\n", "Assembler\n", "----- VEXAFE_WAIT:\n",
                                "----- ASM_WAIT:\n" + bin + "/vexaasm -QUIET-NOIGCASE-NOLIST -SDIOPT \"m.src\"\n",
                                "time elapsed: ", "     vexacg time: "})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(Driver, AnInterruptEndsTheChildAndTheRun) {
  put("m.c", "");
  put("vexaopt.hang", "");
  platform::ChildProcess vexacc;
  std::string text;
  bool signalled = false;
  ASSERT_NO_FATAL_FAILURE(interrupt({"-asm", "m.c"}, SIGINT, vexacc, text, signalled));
  EXPECT_TRUE(signalled) << text;
  EXPECT_NE(text.find("\n\nCompilation Aborted\n"), std::string::npos) << text;
  EXPECT_EQ(vexacc.status().code, 255);
  EXPECT_EQ(log().find("vexacg"), std::string::npos);
}

// SIGTERM (a kill, timeout's) and SIGINT sent to the driver alone, while a
// pass runs: the pass is stopped, the run fails, and no intermediate file
// stays, the complete ones and the one being written alike.
TEST_F(Driver, AnInterruptStopsThePassAndLeavesNoIntermediates) {
  put("big.c", "");
  const struct {
    const char* hanging;
    int signal;
  } cases[] = {{"vexaopt.hang", SIGTERM}, {"vexacg.hang", SIGINT}, {"vexafe.hang", SIGTERM}};
  for (const auto& c : cases) {
    put(c.hanging, "");
    platform::ChildProcess vexacc;
    std::string text;
    bool signalled = false;
    ASSERT_NO_FATAL_FAILURE(interrupt({"-asm", "-link", "big.c"}, c.signal, vexacc, text, signalled));
    EXPECT_TRUE(signalled) << text;
    EXPECT_NE(text.find("\n\nCompilation Aborted\n"), std::string::npos) << text;
    EXPECT_EQ(vexacc.status().code, 255) << c.hanging;
    for (const char* left : {"big.ir1", "big.ir2", "big.src", "big.obj", "big.lnk"})
      EXPECT_FALSE(exists(left)) << left << " after " << c.hanging;
    // The pass is gone too (the driver waited for it, so no zombie stays).
    const std::string role = std::string(c.hanging).substr(0, std::string(c.hanging).find('.'));
    const pid_t pass = pid_t(std::atoi(read_file(work / (role + ".pid")).c_str()));
    ASSERT_GT(pass, 0);
    EXPECT_NE(::kill(pass, 0), 0) << role << " still runs";
    fs::remove(work / c.hanging);
  }
}

// A pass that fails leaves no output of its own behind; what the earlier
// passes made goes as well unless kept.
TEST_F(Driver, AFailedPassLeavesNoIntermediates) {
  put("m.c", "");
  for (const char* failing : {"vexaopt.exit", "vexacg.exit"}) {
    put(failing, "255");
    std::string out;
    EXPECT_EQ(run({"-asm", "m.c"}, &out), 255) << out;
    for (const char* left : {"m.ir1", "m.ir2", "m.src", "m.obj"}) EXPECT_FALSE(exists(left)) << left << " " << failing;
    fs::remove(work / failing);
  }
  // Kept on request only when complete.
  put("vexacg.exit", "255");
  std::string out;
  EXPECT_EQ(run({"-asm", "-keepir1", "-keepir2", "-keepasm", "m.c"}, &out), 255) << out;
  EXPECT_TRUE(exists("m.ir1"));
  EXPECT_TRUE(exists("m.ir2"));
  EXPECT_FALSE(exists("m.src"));
}

// Two inputs that would write one object are refused, both named, before
// any pass runs or any file is written.
TEST_F(Driver, TwoInputsForOneObjectAreRefused) {
  fs::create_directories(work / "sub");
  put("v.c", "");
  put("v.asm", kModuleB);
  put("sub/v.c", "");
  put("v.obj", "old");
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"-asm", "-link", "v.c", "v.asm"}, "CC: \"v.c\" and \"v.asm\" would both write \"v.obj\"\n"},
      {{"-asm", "v.asm", "sub/v.c"}, "CC: \"v.asm\" and \"sub/v.c\" would both write \"v.obj\"\n"},
      {{"-asm", "v", "-debug", "v.c"}, "CC: \"v.c\" and \"v.c\" would both write \"v.obj\"\n"},
      {{"-asm", "-link", "v.c", "v.obj"}, "CC: \"v.c\" would write \"v.obj\", which is given as an input\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(run(c.args, &out), 1) << c.said;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(work / "passes.log")) << c.said;
    EXPECT_EQ(read_file(work / "v.obj"), "old") << c.said;
  }
  // Objects of different names still go together.
  put("w.asm", kModuleB);
  std::string out;
  EXPECT_EQ(run({"-asm", "v.c", "w.asm"}, &out), 0) << out;
}

}  // namespace
}  // namespace velmora::cc
