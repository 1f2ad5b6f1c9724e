// vexaopt as the driver runs it: the real program of the build tree, its
// arguments from OSTRAARG or the command line, its exit status, its
// messages, and what it leaves behind when it fails; and through vexacc,
// whose second pass it is.
#include "opt_test_util.h"

namespace velmora::opt::test {
namespace {

const char* kSource = "int f(int a, int b) { int x = 6; return a * b + a * b + x; }\n";

struct Folder : TestFolder {
  Folder() : TestFolder("prog") {
    compile_c(*this, kSource, "m");
    ir1 = read_file(*this / "m.ir1");
  }
  std::string ir1;
  int run(const std::vector<std::string>& args, std::string* out = nullptr) {
    return run_program(path, "vexaopt", args, out);
  }
  int run_env(const std::string& ostraarg, std::string* out = nullptr) {
    return run_program(path, "vexaopt", {}, out, &ostraarg);
  }
  bool has(const std::string& name) { return fs::exists(path / name); }
};

TEST(Vexaopt, ReadsItsArgumentsFromOstraargLikeTheOtherPasses) {
  Folder d;
  std::string out;
  // The count of the first pass comes back as the exit status.
  EXPECT_EQ(d.run_env("\"m.ir1\" \"m.ir2\" 3 116,24, ", &out), 3) << out;
  ASSERT_TRUE(d.has("m.ir2"));
  EXPECT_NE(read_file(d / "m.ir2"), d.ir1);
  EXPECT_NE(out.find("CSE f(1): a * b kept in"), std::string::npos) << out;
  // OSTRAARG replaces the command line; -noopt gives the file back as it came.
  EXPECT_EQ(d.run_env("m.ir1 n.ir2 0 12, ", &out), 0) << out;
  EXPECT_EQ(out, "");
  EXPECT_EQ(read_file(d / "n.ir2"), d.ir1);
  EXPECT_EQ(d.run({"m.ir1", "c.ir2", "0", "12,"}, &out), 0) << out;
  EXPECT_EQ(read_file(d / "c.ir2"), d.ir1);
}

TEST(Vexaopt, ExitStatusCountsItsOwnWarningsUpTo254) {
  Folder d;
  std::string out;
  EXPECT_EQ(d.run({"m.ir1", "m.ir2", "2", "", "extra"}, &out), 3) << out;
  EXPECT_NE(out.find("vexaopt : WARNING (7) Argument \"extra\" ignored"), std::string::npos) << out;
  EXPECT_EQ(d.run({"m.ir1", "m.ir2", "254", "", "extra"}, &out), 254) << out;
  // A count that is no number counts none.
  EXPECT_EQ(d.run({"m.ir1", "m.ir2", "x"}, &out), 0) << out;
}

// The words the IDE's projects store for bit-field packing pass, as vexacc
// hands them on.
TEST(Vexaopt, BitFieldPackingTakesTheProjectsWords) {
  Folder d;
  for (const char* value : {"220:compatible,", "220:tight,", "220:normal,", "220:2,"}) {
    std::string out;
    EXPECT_EQ(d.run({"m.ir1", "m.ir2", "0", value}, &out), 0) << value << "\n" << out;
  }
}

TEST(Vexaopt, FailuresNameTheirCauseAndLeaveNoOutput) {
  Folder d;
  std::string ir1 = d.ir1;
  write_file(d / "short.ir1", ir1.substr(0, ir1.size() / 2));
  write_file(d / "empty.ir1", "");
  std::string bent = ir1;
  bent[0] = char(0xf0);  // the first block far outside the file
  write_file(d / "bent.ir1", bent);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "vexaopt : ERROR (1) No intermediate file given"},
      {{"m.ir1"}, "vexaopt : ERROR (2) No output file given"},
      {{"missing.ir1", "out.ir2", "0"}, "vexaopt : ERROR (3) Cannot open intermediate file \"missing.ir1\""},
      {{"short.ir1", "out.ir2", "0"}, "vexaopt : ERROR (4) Intermediate file \"short.ir1\" is damaged: "},
      {{"empty.ir1", "out.ir2", "0"}, "vexaopt : ERROR (4) Intermediate file \"empty.ir1\" is damaged: "},
      {{"bent.ir1", "out.ir2", "0"}, "vexaopt : ERROR (4) Intermediate file \"bent.ir1\" is damaged: "},
      {{"m.ir1", "out.ir2", "0", "1:abc,"}, "vexaopt : ERROR (6) Illegal value \"abc\" for option CACHE2"},
      {{"m.ir1", "out.ir2", "0", "15:,"}, "vexaopt : ERROR (6) Illegal value \"\" for option TEMPATH"},
      {{"m.ir1", "out.ir2", "0", "52:q,"}, "vexaopt : ERROR (6) Illegal value \"q\" for option MODEL"},
      {{"m.ir1", "out.ir2", "0", "5:24bits,"}, "vexaopt : ERROR (6) Illegal value \"24bits\" for option INTSIZE"},
      {{"m.ir1", "out.ir2", "0", "220:loose,"}, "vexaopt : ERROR (6) Illegal value \"loose\" for option BFPACK"},
      {{"m.ir1", "nofolder/out.ir2", "0"}, "vexaopt : ERROR (5) Cannot write file \"nofolder/out.ir2\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // An old output goes too.
    bool named = c.args.size() > 1 && c.args[1] == "out.ir2";
    if (named) write_file(d / "out.ir2", "an old one");
    std::string out;
    EXPECT_EQ(d.run(c.args, &out), 255);
    EXPECT_EQ(out.find(c.message), 0u) << out;
    if (named) {
      EXPECT_FALSE(d.has("out.ir2"));
    }
  }
}

TEST(Vexaopt, BadValueInAPragmaFailsTheRun) {
  TestFolder d("pragma");
  ASSERT_TRUE(compile_c(d, "#pragma cache2:lots\nint f(void) { return 1; }\n", "p"));
  std::string out;
  EXPECT_EQ(run_program(d.path, "vexaopt", {"p.ir1", "p.ir2", "0"}, &out), 255);
  EXPECT_NE(out.find("Illegal value \"lots\" for option CACHE2"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(d.path / "p.ir2"));
}

TEST(Vexaopt, TempathHoldsBothIntermediateFiles) {
  Folder d;
  fs::create_directories(d.path / "tmp");
  fs::rename(d.path / "m.ir1", d.path / "tmp/m.ir1");
  std::string out;
  EXPECT_EQ(d.run({"sub/m.ir1", "other/m.ir2", "0", "15:tmp,"}, &out), 0) << out;
  EXPECT_TRUE(d.has("tmp/m.ir2"));
}

TEST(Vexaopt, IsTheDriversSecondPass) {
  TestFolder d("driver");
  write_file(d / "m.c", kSource);
  std::string out;
  ASSERT_EQ(run_program(d.path, "vexacc", {"-nocode", "-keepir1", "-keepir2", "-noopt", "m.c"}, &out), 0) << out;
  EXPECT_EQ(read_file(d / "m.ir2"), read_file(d / "m.ir1"));
  ASSERT_EQ(run_program(d.path, "vexacc", {"-nocode", "-keepir1", "-keepir2", "-globalopt", "-trace2", "m.c"}, &out), 0)
      << out;
  EXPECT_NE(read_file(d / "m.ir2"), read_file(d / "m.ir1"));
  EXPECT_NE(out.find("GLOBALOPT f(1): x kept in a register"), std::string::npos) << out;
  // -genprintf reaches this pass.
  write_file(d / "p.c", "__stackargs int printf(const char *format, ...);\nvoid f(int a) { printf(\"%d\\n\", a); }\n");
  ASSERT_EQ(run_program(d.path, "vexacc", {"-nocode", "-genprintf", "-trace2", "p.c"}, &out), 0) << out;
  EXPECT_NE(out.find("GENPRINTF f(2): printf \"%d\\n\" as 2 calls"), std::string::npos) << out;
}

// A module whose functions are all exported is read, optimised and written
// a function at a time; TRACE2 holds the module whole. Both give the same
// file, whatever stands between the functions (data, a prototype), with
// code the passes change (a tail call, a loop) and with a static function
// (then both hold the module whole), at each set of switches the driver
// passes.
TEST(Vexaopt, AModuleReadAFunctionAtATimeComesOutAsWhenHeldWhole) {
  // Tables of numbers, whose runs the reading a function at a time holds
  // as values: one long, one of rows, one with a pointer among its
  // numbers, and a function's own (then the module is held whole).
  std::string table = "const unsigned char tab[] = {";
  for (int i = 0; i < 3000; ++i) table += std::to_string((i * 37 + i / 7) & 255) + (i % 16 == 15 ? ",\n" : ", ");
  table +=
      "};\nint rows[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};\nint x;\n"
      "int *mixed[] = {0, 0, &x, 0, 0};\nlong wide[] = {1, 2, 3, 70000, 70001, -5};\n"
      "int pick(int i) { return tab[i] + rows[i & 1][i & 3]; }\n";
  std::string local = "int f(int i) { static const int t[] = {4, 5, 6, 7, 8, 9}; return t[i]; }\n";
  const std::string sources[] = {
      table,
      local,
      "extern int ext(int);\nint total;\n"
      "int fact(int n, int acc) { if (n <= 1) return acc; return fact(n - 1, acc * n); }\n"
      "const unsigned char tab[] = { 1, 2, 3, 250, 7 };\n"
      "int sum(const unsigned char *p, int n) { int s = 0; while (n--) s += *p++; return s + ext(s); }\n"
      "long big;\nvoid add(long k) { big = big * k + 5 % 3; total += sum(tab, 5) + fact(4, 1); }\n",
      "static int twice(int a) { return a + a; }\nint g = 3;\nint use(int b) { int x = 6; return twice(b) * x + g; }\n",
      "int proto(int);\nint c, d;\nint f(int a) { int b = a * c + d; if (b > 100) b -= 7; return b ^ proto(b); }\n",
  };
  const char* switches[] = {"", "48,", "116,", "12,", "40,116,", "117,141,143,145,119,131,133,135,137,218,"};
  for (size_t i = 0; i < std::size(sources); ++i) {
    TestFolder d("pieces");
    std::string name = "m";
    name += std::to_string(i);
    compile_c(d, sources[i], name);
    for (const char* sw : switches) {
      SCOPED_TRACE(sources[i].substr(0, 200) + " with " + sw);
      std::string out;
      ASSERT_EQ(run_program(d.path, "vexaopt", {name + ".ir1", "pieces.ir2", "0", sw}, &out), 0) << out;
      ASSERT_EQ(run_program(d.path, "vexaopt", {name + ".ir1", "whole.ir2", "0", std::string(sw) + "24,"}, &out), 0)
          << out;
      EXPECT_EQ(read_file(d / "pieces.ir2"), read_file(d / "whole.ir2"));
    }
  }
}

}  // namespace
}  // namespace velmora::opt::test
