// The benchmark set (tests/programs/bench): small C programs of integer
// arithmetic, structures, pointers, recursion, switch, long arithmetic,
// floating point, the string functions and printf, and values at the edge
// of large frames. Each is built as a new user builds it, `vexacc -asm
// -link -of:intel -fplib b.c`, and again with -noopt, -globalopt and
// -optsize (the frame program also with -optspeed), runs with simrun
// (UART0 to its standard output) and must print its .expected and exit
// with 0. Built with -optsize each program takes no more bytes than with
// -noopt, counted over the whole image the user flashes (its own code and
// every run-time routine linked in, without the start-up). The .expected files are what the host's compiler and C
// library make of the same program, which one test checks, so printf's table of formats is measured against the host's
// printf and snprintf.
//
// Each program's cycles and image bytes under the first three builds, and
// its whole-program bytes with -noopt and -optsize, are written to the
// test's output as a table row. Cycles depend a little on the pace
// of the UART model, which runs beside the CPU, so they are reported only.
#include <fstream>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "program_figures.h"

namespace velmora::rt::test {
namespace {

const char* const kPrograms[] = {"intarith",  "structs", "pointers", "recursion", "switch",
                                 "longarith", "float",   "strings",  "printf",    "farframe"};
// Programs whose code differs most between the levels: built with every one.
const char* const kEveryLevel[] = {"farframe"};

fs::path programDir() { return fs::path(VELMORA_TEST_DATA) / "tests/programs/bench"; }

// What a run printed on UART0: simrun reports the image it loaded before
// and the halt after.
std::string uartText(const std::string& out) {
  size_t start = out.rfind("Loaded ", 0) == 0 ? out.find('\n') + 1 : 0;
  size_t end = out.find("HALT at ", start);
  if (end == std::string::npos) end = out.find("No breakpoint within ", start);
  return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

long number(const std::string& out, const char* pattern) {
  std::smatch m;
  return std::regex_search(out, m, std::regex(pattern)) ? std::stol(m[1]) : -1;
}

class BenchmarkSet : public ::testing::TestWithParam<const char*> {};

// The expectations are the host's: the programs keep within a 24-bit int
// and wrap their longs at 32 bits by masks, so the host prints the same.
TEST_P(BenchmarkSet, HostPrintsTheExpectedLines) {
  const std::string name = GetParam();
  Scratch scratch("bench_host_" + name);
  fs::copy_file(programDir() / (name + ".c"), scratch.dir / (name + ".c"));
  ToolRun cc = runTool(scratch.dir, VELMORA_C_COMPILER, {"-std=c99", "-w", name + ".c", "-o", name, "-lm"});
  ASSERT_EQ(cc.status, 0) << cc.output;
  ToolRun run = runTool(scratch.dir, (scratch.dir / name).string(), {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, readText(programDir() / (name + ".expected")));
}

TEST_P(BenchmarkSet, PrintsItsLinesOnTheSimulatorWithEveryOptimisation) {
  const std::string name = GetParam();
  Scratch scratch("bench_" + name);
  if (std::string why = whyCannotRunC(scratch.dir); !why.empty()) GTEST_SKIP() << why;
  const std::string expected = readText(programDir() / (name + ".expected"));
  ASSERT_FALSE(expected.empty());
  std::vector<const char*> builds = {"", "-noopt", "-globalopt", "-optsize"};
  for (const char* p : kEveryLevel)
    if (name == p) builds.push_back("-optspeed");
  long cycles[5], bytes[5], rom[5];
  for (size_t i = 0; i < builds.size(); ++i) {
    SCOPED_TRACE(*builds[i] ? builds[i] : "default switches");
    fs::path dir = scratch.dir / (*builds[i] ? builds[i] + 1 : "default");
    fs::create_directories(dir);
    fs::copy_file(programDir() / (name + ".c"), dir / "b.c");
    std::vector<std::string> args = {"-asm", "-link", "-map", "-of:intel", "-fplib"};
    if (*builds[i]) args.push_back(builds[i]);
    args.push_back("b.c");
    ToolRun cc = runTool(dir, "vexacc", args);
    ASSERT_EQ(cc.status, 0) << cc.output;
    ToolRun run = runTool(dir, "simrun", {"-driver", "-uart0", "-", "-max-cycles", "50000000", "b.hex"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(uartText(run.output), expected) << run.output;
    cycles[i] = number(run.output, "Cycles: ([0-9]+)");
    bytes[i] = number(run.output, "^Loaded ([0-9]+) bytes");
    rom[i] = figures::rom_bytes(readText(dir / "b.map"));
  }
  EXPECT_LE(rom[3], rom[1]) << name << ": more bytes with -optsize than with -noopt";
  std::printf("| %s | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %ld |\n", name.c_str(), cycles[0], cycles[1], cycles[2],
              bytes[0], bytes[1], bytes[2], rom[1], rom[3]);
}

// Without the float library, printf's float conversions come from the stub
// object: every name the C library asks for is defined, and %e prints "?".
TEST(FloatStub, PrintfLinksAndRunsWithoutTheFloatLibrary) {
  Scratch scratch("float_stub");
  if (std::string why = whyCannotRunC(scratch.dir); !why.empty()) GTEST_SKIP() << why;
  std::ofstream(scratch.dir / "s.c")
      << "#include <stdio.h>\nint main(void) { printf(\"%d %e\\n\", 175, 1.5); return 0; }\n";
  ToolRun cc = runTool(scratch.dir, "vexacc", {"-asm", "-link", "-of:intel", "s.c"});
  ASSERT_EQ(cc.status, 0) << cc.output;
  EXPECT_EQ(cc.output.find("is not defined"), std::string::npos) << cc.output;
  ToolRun run = runTool(scratch.dir, "simrun", {"-driver", "-uart0", "-", "-max-cycles", "20000000", "s.hex"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(uartText(run.output), "175 ?\n") << run.output;
}

INSTANTIATE_TEST_SUITE_P(Programs, BenchmarkSet, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace velmora::rt::test
