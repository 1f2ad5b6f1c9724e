// The conformance set (tests/conformance): one program per area, each
// printing its results, with the output expected of it.
//
// - The expected outputs are the host's answers: each program is compiled
//   for the host (long as 32 bits, results that do not depend on int's
//   width) and must print exactly its .expected file.
// - Each program passes vexafe without a message, and its intermediate file
//   keeps to the selection grammar's shapes.
// - On the target: vexacc -asm -link -of:intel, then simrun with UART0's
//   output, must print the same. This needs the whole chain (vexacg, the
//   run-time library's start-up and crt.lib, simrun's UART output); while a
//   part is missing the test is skipped and says which.
#include <gtest/gtest.h>

#include <algorithm>

#include "fe.h"
#include "fe_test_util.h"
#include "ir_shapes.h"

namespace velmora::fe::test {
namespace {

namespace fs = std::filesystem;

const fs::path kConformance = fs::path(VELMORA_TEST_DATA) / "tests/conformance";
const std::string kBuild = VELMORA_BUILD_DIR;

std::vector<std::string> programs() {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(kConformance)) {
    if (e.path().extension() == ".c") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs a program in dir; its standard output and error in *out.
int run(const fs::path& dir, const std::string& exe, std::vector<std::string> args, std::string* out) {
  return runIn(dir, exe, std::move(args), out, {}, true);
}

// Whether vexacc compiles and links a trivial C program that then runs:
// the files of the chain can all exist before its passes make code.
std::string chainRunsC() {
  static const std::string why = [] {
    auto dir = fs::temp_directory_path() / ("fe_conf_probe_" + std::to_string(getpid()));
    fs::create_directories(dir);
    writeFile(dir / "probe.c", "int main(void) { return 7; }\n");
    std::string out;
    std::string result;
    if (run(dir, kBuild + "/bin/vexacc", {"-asm", "-link", "-of:intel", "probe.c"}, &out) != 0)
      result = "vexacc cannot compile C yet";
    else if (run(dir, kBuild + "/bin/simrun", {"probe.hex"}, &out) != 0 || out.find("HL=000007") == std::string::npos)
      result = "a compiled C program does not run yet";
    fs::remove_all(dir);
    return result;
  }();
  return why;
}

// What of the chain is not there yet ("" when all of it is).
std::string missingChain(bool needUart) {
  for (const char* p : {"vexacc", "vexacg", "vexaasm", "vexalink", "simrun"}) {
    if (!fs::exists(kBuild + "/bin/" + p)) return std::string("bin/") + p + " is not built";
  }
  for (const char* f : {"lib/std/startup.obj", "lib/std/crt.lib"}) {
    if (!fs::exists(kBuild + "/" + f)) return std::string(f) + " (the run-time library) is not built";
  }
  if (std::string why = chainRunsC(); !why.empty()) return why;
  if (needUart) {
    std::string usage;
    run(fs::temp_directory_path(), kBuild + "/bin/simrun", {}, &usage);
    if (usage.find("-uart0") == std::string::npos) return "simrun cannot pass UART0's output yet";
  }
  return "";
}

class Conformance : public ::testing::TestWithParam<std::string> {};

TEST_P(Conformance, HostPrintsTheExpectedOutput) {
  const std::string name = GetParam();
  auto dir = makeTempDir("fe_conf_host");
  std::string out;
  ASSERT_EQ(
      run(dir, VELMORA_C_COMPILER,
          {"-std=c99", "-O0", "-w", "-I", kConformance.string(), (kConformance / (name + ".c")).string(), "-o", "prog"},
          &out),
      0)
      << out;
  ASSERT_EQ(run(dir, (dir / "prog").string(), {}, &out), 0);
  EXPECT_EQ(out, readFile(kConformance / (name + ".expected")));
  fs::remove_all(dir);
}

TEST_P(Conformance, FrontEndAcceptsItWithinTheGrammar) {
  const std::string name = GetParam();
  auto dir = makeTempDir("fe_conf_fe");
  fs::copy_file(kConformance / (name + ".c"), dir / (name + ".c"));
  fs::copy_file(kConformance / "conf.h", dir / "conf.h");
  std::string out;
  EXPECT_EQ(runVexafe(dir, {name + ".c", name + ".lis", name + ".ir1", ""}, &out), 0) << out;
  EXPECT_EQ(out, "");
  std::string error;
  auto m = ir::read_ir_module((dir / (name + ".ir1")).string(), &error);
  ASSERT_TRUE(m) << error;
  ir::IrModule scratch("");
  ShapeChecker checker(scratch);
  for (const std::string& p : checker.check(*m)) ADD_FAILURE() << name << ": " << p;
  fs::remove_all(dir);
}

TEST_P(Conformance, TargetPrintsTheExpectedOutput) {
  std::string missing = missingChain(true);
  if (!missing.empty()) GTEST_SKIP() << "the conformance set runs on the simulator once the chain exists: " << missing;
  const std::string name = GetParam();
  auto dir = makeTempDir("fe_conf_target");
  fs::copy_file(kConformance / (name + ".c"), dir / (name + ".c"));
  fs::copy_file(kConformance / "conf.h", dir / "conf.h");
  std::string out;
  ASSERT_EQ(run(dir, kBuild + "/bin/vexacc", {"-asm", "-link", "-of:intel", name + ".c"}, &out), 0) << out;
  ASSERT_EQ(
      run(dir, kBuild + "/bin/simrun", {"-driver", "-uart0", "-", "-max-cycles", "400000000", name + ".hex"}, &out), 0)
      << out;
  // simrun says first what it loaded; the program's own lines follow.
  if (out.rfind("Loaded ", 0) == 0) out.erase(0, out.find('\n') + 1);
  std::string expected = readFile(kConformance / (name + ".expected"));
  EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Programs, Conformance, ::testing::ValuesIn(programs()),
                         [](const auto& info) { return info.param; });

// Programs of the set that once stopped the compiler at every level (the
// initialisers of automatic arrays of one-member structures and unions) or
// gave another answer than the host's with the optimisations (regress: a
// 32-bit byte swap written out at its call over a call's result), built at
// each of the five levels.
const char* const kEveryLevel[] = {"aggregates2d", "regress"};
const char* const kLevels[] = {"-noopt", "", "-globalopt", "-optsize", "-optspeed"};
const char* const kLevelNames[] = {"NoOpt", "Defaults", "GlobalOpt", "OptSize", "OptSpeed"};

class ConformanceLevels : public ::testing::TestWithParam<std::tuple<const char*, size_t>> {};

TEST_P(ConformanceLevels, TargetPrintsTheExpectedOutput) {
  std::string missing = missingChain(true);
  if (!missing.empty()) GTEST_SKIP() << "the conformance set runs on the simulator once the chain exists: " << missing;
  const std::string name = std::get<0>(GetParam());
  const std::string level = kLevels[std::get<1>(GetParam())];
  auto dir = makeTempDir("fe_conf_levels");
  fs::copy_file(kConformance / (name + ".c"), dir / (name + ".c"));
  fs::copy_file(kConformance / "conf.h", dir / "conf.h");
  std::vector<std::string> args = {"-asm", "-link", "-of:intel"};
  if (!level.empty()) args.push_back(level);
  args.push_back(name + ".c");
  std::string out;
  ASSERT_EQ(run(dir, kBuild + "/bin/vexacc", args, &out), 0) << out;
  ASSERT_EQ(
      run(dir, kBuild + "/bin/simrun", {"-driver", "-uart0", "-", "-max-cycles", "400000000", name + ".hex"}, &out), 0)
      << out;
  if (out.rfind("Loaded ", 0) == 0) out.erase(0, out.find('\n') + 1);
  std::string expected = readFile(kConformance / (name + ".expected"));
  EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Programs, ConformanceLevels,
                         ::testing::Combine(::testing::ValuesIn(kEveryLevel),
                                            ::testing::Range(size_t(0), std::size(kLevels))),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_" + kLevelNames[std::get<1>(info.param)];
                         });

// The first thing a new user tries: main returns fib(20).
TEST(ConformanceFib, MainReturnsFib20InHL) {
  std::string missing = missingChain(false);
  if (!missing.empty()) GTEST_SKIP() << "fib runs on the simulator once the chain exists: " << missing;
  auto dir = makeTempDir("fe_fib");
  fs::copy_file(fs::path(VELMORA_TEST_DATA) / "tests/data/fib.c", dir / "fib.c");
  std::string out;
  ASSERT_EQ(run(dir, kBuild + "/bin/vexacc", {"-asm", "-link", "-of:intel", "fib.c"}, &out), 0) << out;
  ASSERT_EQ(run(dir, kBuild + "/bin/simrun", {"fib.hex"}, &out), 0) << out;
  EXPECT_NE(out.find("HALT"), std::string::npos) << out;
  EXPECT_NE(out.find("HL=001A6D"), std::string::npos) << out;
  fs::remove_all(dir);
}

// Texts longer than any buffer of the chain: a string literal of 100,000
// characters on a line of its own (the line is copied into the assembly as
// a comment) and identifiers of 300 characters that differ only at their end,
// built at every level for a CPU with room for them and run.
TEST(ConformanceLongTexts, LiteralsLinesAndIdentifiersOfAnyLength) {
  std::string missing = missingChain(true);
  if (!missing.empty()) GTEST_SKIP() << "long texts run on the simulator once the chain exists: " << missing;
  const std::string stem(299, 'n');
  std::string source = "#include <stdio.h>\n#include <string.h>\n";
  source += "static const char big[] = \"" + std::string(100000, 'q') + "\";\n";
  source += "int " + stem + "a = 3, " + stem + "b = 4;\n";
  source += "int main(void) {\n  printf(\"%u %d %d\\n\", (unsigned)strlen(big), " + stem + "a, " + stem +
            "b);\n  return 0;\n}\n";
  for (std::string level : {"-noopt", "", "-globalopt"}) {
    SCOPED_TRACE(level.empty() ? "default" : level);
    auto dir = makeTempDir("fe_conf_long");
    writeFile(dir / "long.c", source);
    std::vector<std::string> args = {"-asm", "-link", "-cpu:VexaR26"};
    if (!level.empty()) args.push_back(level);
    args.push_back("long.c");
    std::string out;
    ASSERT_EQ(run(dir, kBuild + "/bin/vexacc", args, &out), 0) << out;
    ASSERT_EQ(run(dir, kBuild + "/bin/simrun", {"-driver", "-uart0", "-", "-max-cycles", "40000000", "long.lod"}, &out),
              0)
        << out;
    EXPECT_NE(out.find("\n100000 3 4\n"), std::string::npos) << out.substr(0, 2000);
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace velmora::fe::test
