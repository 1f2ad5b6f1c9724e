// vexaasm end to end: switches, start-up messages, include search, line
// counts and exit codes, run from the build tree in a temporary folder.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm_test_util.h"
#include "driver.h"

namespace fs = std::filesystem;

namespace {

class VexaasmTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir("vexaasm_test"); }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name) << text;
  }

  // Runs vexaasm with the arguments in the test folder; returns the status.
  int run(std::vector<std::string> args) { return run_vexaasm(dir_, std::move(args), &out_); }

  bool said(const std::string& text) const { return out_.find(text) != std::string::npos; }

  fs::path dir_;
  std::string out_;
};

TEST_F(VexaasmTest, SwitchMatching) {
  struct {
    const char* text;
    int index;
  } cases[] = {
      {"l", -1}, {"list", 3}, {"LIST", 3}, {"nol", -1}, {"nolist", 4}, {"listm", 16}, {"dummy", 0},
      {"du", 0}, {"xyz", 0},  {"he", 35},  {"q", -1},   {"qu", 8},     {"cpu", 39},
  };
  for (auto k : cases) EXPECT_EQ(lookup_switch(k.text), k.index) << k.text;
  EXPECT_EQ(process_status(-1), 255);
  EXPECT_EQ(process_status(-3), 253);
  EXPECT_EQ(process_status(-256), 1);
  EXPECT_EQ(process_status(0), 0);
}

TEST_F(VexaasmTest, UnknownAmbiguousHelpAndNoSource) {
  EXPECT_EQ(run({"-l", "x.asm"}), 255);
  EXPECT_TRUE(said("ERROR (608) Ambiguous switch 'l'")) << out_;
  EXPECT_EQ(run({"-frobnicate", "x.asm"}), 255);
  EXPECT_TRUE(said("ERROR (608) Unknown switch 'frobnicate'")) << out_;
  // Asked for the usage or the version without a source: that is all the
  // run does, and it succeeds.
  const std::string usage =
      "-[no]igcase    -[no]list       -pagewidth:<n>    -pagelength:<n>\n"
      "-[no]quiet     -[no]genobj     -[no]sdiopt       -[no]debug\n"
      "-[no]listmac   -[no]warns      -trace            -relist:<mapfile>\n"
      "-listoff       -[no]delayopt   -[no]stallcheck   -[no]hazardcheck\n"
      "-name          -include:<path> -help             -version\n"
      "-define:<name>[=<value>]       -metrics          -cpu:<name>\n";
  EXPECT_EQ(run({"-help"}), 0);
  EXPECT_EQ(out_, usage);
  EXPECT_EQ(run({"-HELP", "-quiet"}), 0);
  EXPECT_EQ(out_, usage);
  EXPECT_EQ(run({"-version"}), 0);
  EXPECT_EQ(out_, "Tarvane Vexa Macro Assembler Version 4.3 (19073001)");
  // Nothing to assemble and nothing asked: the usage, and the run fails.
  EXPECT_EQ(run({}), 255);
  EXPECT_EQ(out_, usage);
  EXPECT_EQ(run({"-quiet", "-nolist"}), 255);
  EXPECT_EQ(out_, usage);
  // A switch that fails still fails the run that asks for the usage.
  EXPECT_EQ(run({"-help", "-cpu:nosuchcpu"}), 255);
  EXPECT_TRUE(said("ERROR (554) ASM: Unsupported CPU nosuchcpu")) << out_;
}

TEST_F(VexaasmTest, CpuWarningLineCountAndSuccess) {
  std::string src;
  for (int i = 0; i < 10; ++i) src += "; line\n";
  write("ten.asm", src);
  EXPECT_EQ(run({"ten.asm"}), 0) << out_;
  EXPECT_TRUE(said("WARNING (586) No -CPU set, using _VEXAP53=1")) << out_;
  EXPECT_TRUE(said("Tarvane Vexa Macro Assembler Version 4.3 (19073001)"));
  EXPECT_TRUE(said("Lines Assembled: 11\n")) << out_;
  // A name without extension gets ".asm"; switches after the name are ignored.
  EXPECT_EQ(run({"-cpu:vexar17", "-list-quiet", "ten", "-bogus"}), 0) << out_;
  EXPECT_FALSE(said("No -CPU set"));
  EXPECT_FALSE(said("Lines Assembled"));  // -quiet came through the joined argument
  EXPECT_EQ(run({"-cpu=nosuchcpu", "ten.asm"}), 255);
  EXPECT_TRUE(said("ERROR (554) ASM: Unsupported CPU nosuchcpu")) << out_;
  EXPECT_TRUE(said("WARNING (586) No -CPU set, using _VEXAP53=1"));
  EXPECT_EQ(run({"-pagelength:5", "-pagewidth:1000", "-define:N=-5", "-define:N=-5", "ten.asm"}), 0);
  EXPECT_TRUE(said("WARNING (586) Illegal page length: 5")) << out_;
  EXPECT_TRUE(said("WARNING (586) Illegal page width: 1000"));
  EXPECT_TRUE(said("WARNING (586) N already defined to -5, redefining to -5"));
}

TEST_F(VexaasmTest, DefinesNamesAndSwitchArguments) {
  write("d.asm", "; nothing\n");
  EXPECT_EQ(
      run({"-cpu:VEXAR26", "-define:S='abc", "-define=T='xy'", "-define:T='z'", "-name", "-pagewidth:wide", "d.asm"}),
      0)
      << out_;
  EXPECT_TRUE(said("Error: Illegal string equate 'S='abc'\n"));
  EXPECT_TRUE(said("WARNING (586) Define ignored: T already defined"));
  EXPECT_TRUE(said("WARNING (586) Illegal page width switch argument: \"wide\""));
  EXPECT_TRUE(said("\nd.asm\n"));  // -name prints the source name
  run({"-relist:my-map.map", "-name", "-nolist", "-quiet", "d.asm"});
  EXPECT_TRUE(said("Relisting d.asm\n")) << out_;
}

TEST_F(VexaasmTest, ContinuationAndCommentLines) {
  // A ";" line is never continued; a blank line ending in a backslash is
  // joined with the next, which counts one more line assembled.
  write("c.asm", "* star comment\n; ends in a backslash \\\n  \\\n; joined\n* last line comment\n");
  EXPECT_EQ(run({"-cpu:vexap53", "c.asm"}), 0) << out_;
  EXPECT_TRUE(said("Lines Assembled: 4\n")) << out_;
}

TEST_F(VexaasmTest, IncludeSearchOrder) {
  // b.inc exists beside the including file and in a -include folder; the
  // one beside wins. Its recursive self-inclusion names the file it opened.
  write("main.asm", "INCLUDE sub/a.inc\n");
  write("sub/a.inc", "INCLUDE b.inc\n");
  write("sub/b.inc", "INCLUDE b.inc\n");
  write("extra/b.inc", "; never read\n");
  write("extra/c.inc", "INCLUDE c.inc\n");
  EXPECT_EQ(run({"-cpu:vexap53", "-include:\"extra;other\"", "main.asm"}), 255);
  EXPECT_TRUE(said("----- File: sub/b.inc -----")) << out_;
  EXPECT_TRUE(said("ERROR (532) Recursive inclusion of file \"b.inc\"")) << out_;
  // Not beside: found through the -include list (after leading blanks).
  write("main2.asm", "INCLUDE c.inc\n");
  EXPECT_EQ(run({"-cpu:vexap53", "-include:nothere; extra", "main2.asm"}), 255);
  EXPECT_TRUE(said("----- File: extra/c.inc -----")) << out_;
  // The installation's include folder comes before the -include list.
  std::string name = "asmfront_probe_" + std::to_string(getpid()) + ".inc";
  fs::path installed = fs::path(VELMORA_BUILD_DIR) / "include" / name;
  fs::create_directories(installed.parent_path());
  std::ofstream(installed) << "INCLUDE " << name << "\n";
  write("extra/" + name, "; never read\n");
  write("main3.asm", "INCLUDE " + name + "\n");
  int status = run({"-cpu:vexap53", "-include:extra", "main3.asm"});
  fs::remove(installed);
  EXPECT_EQ(status, 255);
  EXPECT_TRUE(said("----- File: " + installed.string() + " -----")) << out_;
}

TEST_F(VexaasmTest, ExitCodes) {
  EXPECT_EQ(run({"-cpu:vexap53", "missing.asm"}), 1);
  EXPECT_TRUE(said("ERROR (523) Cannot open source input file \"missing.asm\"")) << out_;
  write("inc.asm", "INCLUDE nothere.inc\n");
  EXPECT_EQ(run({"-cpu:vexap53", "inc.asm"}), 1);
  EXPECT_TRUE(said("ERROR (523) Cannot open include file \"nothere.inc\""));
  // A folder is no source, whether named or reached by an empty name beside
  // the including file; it used to read as an empty file with no error.
  fs::create_directories(dir_ / "folder.inc");
  for (const char* line : {"INCLUDE \"\"\n", "INCLUDE folder.inc\n"}) {
    write("inc.asm", line);
    EXPECT_EQ(run({"-cpu:vexap53", "inc.asm"}), 1) << line;
    EXPECT_TRUE(said("ERROR (523) Cannot open include file")) << line << out_;
  }
  EXPECT_EQ(run({"-cpu:vexap53", "folder.inc"}), 1);
  EXPECT_TRUE(said("ERROR (523) Cannot open source input file \"folder.inc\"")) << out_;
  // Three errors: 253; three hundred errors must not read as success.
  std::string three, many;
  for (int i = 0; i < 3; ++i) three += "INCLUDE three.asm\n";
  for (int i = 0; i < 300; ++i) many += "INCLUDE many.asm\n";
  write("three.asm", three);
  write("many.asm", many);
  EXPECT_EQ(run({"-cpu:vexap53", "three.asm"}), 253);
  EXPECT_TRUE(said("\n\nErrors: 3\nWarnings: 0\n"));
  EXPECT_EQ(run({"-cpu:vexap53", "many.asm"}), 1);
  EXPECT_TRUE(said("Errors: 300\n"));
}

// One source a run: a second source, a missing file or a switch after the
// source is named in a warning (even under -nowarns); only the source's
// object is written.
TEST_F(VexaasmTest, ArgumentsAfterTheSourceAreNamed) {
  write("a1.asm", " NOP\n END\n");
  write("b1.asm", " NOP\n END\n");
  const struct {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"-cpu:VexaP53", "a1.asm", "b1.asm"}, "'b1.asm' after the source 'a1.asm'"},
      {{"-cpu:VexaP53", "-nowarns", "a1.asm", "nonexist.asm"}, "'nonexist.asm' after the source 'a1.asm'"},
      {{"-cpu:VexaP53", "a1", "-debug", "b1.asm"}, "'-debug b1.asm' after the source 'a1'"},
  };
  for (const auto& c : cases) {
    fs::remove(dir_ / "a1.obj");
    EXPECT_EQ(run(c.args), 0) << c.named;
    EXPECT_TRUE(said(std::string("WARNING (586) Only one source file is assembled: ") + c.named + " is ignored"))
        << out_;
    EXPECT_TRUE(said("Warnings: 1\n")) << out_;
    EXPECT_TRUE(fs::exists(dir_ / "a1.obj")) << c.named;
    EXPECT_FALSE(fs::exists(dir_ / "b1.obj")) << c.named;
  }
  EXPECT_EQ(run({"-cpu:VexaP53", "a1.asm"}), 0) << out_;
  EXPECT_FALSE(said("Only one source")) << out_;
}

}  // namespace
