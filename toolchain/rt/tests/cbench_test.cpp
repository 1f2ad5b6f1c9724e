// Code quality (tests/programs/cbench): small embedded programs, each
// leaving a 16-bit checksum in `volatile uint16_t result` and returning
// from main; none calls the C library or holds a string literal, a constant
// table or initialised data, so their bytes are code and the run-time
// routines they call. Three of them are measured against a reference
// compiler's figures: CRC-32 with a table made at run time, the string
// functions a program writes for itself, and recursion (fib, Ackermann,
// Hanoi, gcd). The others are programs of the kinds embedded code is made
// of, each beside the reference's figures for a program of its kind:
// sorting (insertion sort, and bubble sort with an early exit over many
// equal values), a linked list of structures in an array, bit manipulation
// on 32-bit and 8-bit values, a framed-packet receiver as a switch of ten
// states, and a 16-tap Q15 filter; and the bubble sort alone, inlined into
// main, whose flag lives across a loop that needs every register pair.
// Two more are measured against the reference's figures for the same
// source: lists in a pool of structures walked through pointers to their
// links, with each node's place in the pool from a pointer difference
// (pool), and bit manipulation on 16- and 32-bit values: population
// counts, bit reversal, parity, rotations and masks (bitops).
//
// Each is built as a new user builds it, `vexacc -asm -link -map`, at every
// optimisation level (-noopt, the defaults, -globalopt, -optsize and
// -optspeed) and run to its HALT with simrun: `result` must hold the host's
// value at each. Its bytes (every code segment of every module in the link
// map but the start-up object and the float stub) and its cycles to the
// HALT are written to the test's output. No level takes more cycles than
// -noopt but -optsize, which takes no more bytes than -noopt, and -optspeed
// takes no more cycles than the defaults. With the
// defaults and with -optsize each program keeps within its own figures of
// today, so that nothing grows back, and where it has reached its goal (at
// most the reference's bytes, at most the reference's cycles, and for the
// three measured programs at most 0.8 of them) it is held to the goal too;
// the goals still open are the disabled test below.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "harness.h"
#include "program_figures.h"

namespace velmora::rt::test {
namespace {

struct CodeQualityProgram {
  const char* name;
  uint16_t result;       // what the host computes (host check below)
  long referenceBytes;   // the reference's figures: bytes of its size-optimised build,
  long referenceCycles;  // cycles of its default build
  long goalCycles;       // the cycles to reach with the defaults
  bool goalReached;      // whether the defaults are held to the goal yet
  // Today's figures with the defaults and with -optsize (bytes, cycles),
  // which may only fall: lower them with each gain.
  long bytes, cycles, optsizeBytes, optsizeCycles;
};

const CodeQualityProgram kPrograms[] = {
    {"crc32", 50914, 508, 247481, 197985, true, 491, 193583, 491, 193583},
    {"strings", 61639, 1317, 122219, 97775, true, 1255, 97668, 1254, 97694},
    {"recurse", 37477, 768, 231251, 185000, true, 695, 184156, 690, 186270},
    {"sort", 45563, 833, 453165, 453165, true, 624, 367788, 599, 372778},
    {"list", 44009, 1396, 163838, 163838, true, 921, 125150, 917, 125178},
    {"bits", 31266, 2256, 716166, 716166, true, 1891, 657580, 1746, 1107592},
    {"fsm", 61331, 1293, 262469, 262469, true, 1240, 241627, 1239, 253582},
    {"fir", 26004, 1044, 580761, 580761, true, 1024, 428945, 1034, 481099},
    {"bubble", 44832, 0, 0, 0, false, 279, 236885, 279, 236885},
    // Measured on the programs themselves: the reference's size-optimised
    // build without its start-up, and its default build to the HALT.
    {"pool", 5892, 1631, 501492, 501492, true, 1563, 383387, 1546, 382174},
    {"bitops", 24993, 2674, 420353, 420353, true, 2510, 338322, 2339, 454479},
};

void PrintTo(const CodeQualityProgram& p, std::ostream* os) { *os << p.name; }

fs::path programDir() { return fs::path(VELMORA_TEST_DATA) / "tests/programs/cbench"; }

const char* const kLevels[] = {"-noopt", "", "-globalopt", "-optsize", "-optspeed"};

struct Built {
  std::string failure;  // empty when it built, ran and left its result
  long bytes = -1, cycles = -1;
  uint16_t result = 0;
};

Built build_and_run(const fs::path& dir, const std::string& name, const char* level) {
  Built b;
  fs::create_directories(dir);
  fs::copy_file(programDir() / (name + ".c"), dir / (name + ".c"), fs::copy_options::overwrite_existing);
  std::vector<std::string> args = {"-asm", "-link", "-map"};
  if (*level) args.push_back(level);
  args.push_back(name + ".c");
  ToolRun cc = runTool(dir, "vexacc", args);
  const std::string map = readText(dir / (name + ".map"));
  if (cc.status != 0 && !fs::exists(dir / (name + ".lod"))) {
    b.failure = "vexacc failed:\n" + cc.output;
    return b;
  }
  std::optional<uint32_t> at = figures::data_address(map, "_result");
  if (!at) {
    b.failure = "no _result in the link map";
    return b;
  }
  char dump[32];
  std::snprintf(dump, sizeof dump, "%X,2", *at);
  ToolRun run = runTool(dir, "simrun", {"-max-cycles", "50000000", "-dump", dump, name + ".lod"});
  std::optional<uint16_t> result = figures::dumped_word(run.output, *at);
  if (run.status != 0 || !result) {
    b.failure = "simrun failed:\n" + run.output;
    return b;
  }
  b.result = *result;
  b.cycles = figures::cycles_of(run.output);
  b.bytes = figures::rom_bytes(map);
  if (b.bytes < 0 || b.cycles < 0) b.failure = "no bytes or cycles:\n" + run.output;
  return b;
}

const char* level_name(const char* level) { return *level ? level : "defaults"; }

// Every level's figures of a program, or a failure.
std::map<std::string, Built> build_every_level(const CodeQualityProgram& p, const fs::path& dir) {
  std::map<std::string, Built> built;
  for (const char* level : kLevels) built[level] = build_and_run(dir / (*level ? level + 1 : "default"), p.name, level);
  return built;
}

class CodeQuality : public ::testing::TestWithParam<CodeQualityProgram> {};

// The result is the host's: the programs keep to <stdint.h> types, so
// their results do not depend on the width of int.
TEST_P(CodeQuality, HostComputesTheResult) {
  const CodeQualityProgram& p = GetParam();
  Scratch scratch(std::string("cq_host_") + p.name);
  fs::copy_file(programDir() / (std::string(p.name) + ".c"), scratch.dir / "p.c");
  std::ofstream(scratch.dir / "h.c")
      << "#include <stdint.h>\n#include <stdio.h>\nextern volatile uint16_t result;\n"
         "int bench_main(void);\n"
         "int main(void) { bench_main(); printf(\"%u\\n\", (unsigned)result); return 0; }\n";
  ToolRun harness = runTool(scratch.dir, VELMORA_C_COMPILER, {"-std=c99", "-w", "-c", "h.c"});
  ASSERT_EQ(harness.status, 0) << harness.output;
  ToolRun cc =
      runTool(scratch.dir, VELMORA_C_COMPILER, {"-std=c99", "-w", "-Dmain=bench_main", "p.c", "h.o", "-o", "p"});
  ASSERT_EQ(cc.status, 0) << cc.output;
  ToolRun run = runTool(scratch.dir, (scratch.dir / "p").string(), {});
  EXPECT_EQ(run.output, std::to_string(p.result) + "\n");
}

TEST_P(CodeQuality, GivesItsResultAtEveryLevelNoneSlowerThanNooptAndKeepsItsFigures) {
  const CodeQualityProgram& p = GetParam();
  Scratch scratch(std::string("cq_") + p.name);
  if (std::string why = whyCannotRunC(scratch.dir); !why.empty()) GTEST_SKIP() << why;
  std::map<std::string, Built> built = build_every_level(p, scratch.dir);
  for (const char* level : kLevels) {
    const Built& b = built[level];
    SCOPED_TRACE(level_name(level));
    ASSERT_TRUE(b.failure.empty()) << b.failure;
    EXPECT_EQ(b.result, p.result);
    std::printf("| %s %s | %ld bytes | %ld cycles |", p.name, level_name(level), b.bytes, b.cycles);
    if (p.referenceBytes > 0)
      std::printf(" reference %ld bytes (%.2fx), %ld cycles (%.2fx) |", p.referenceBytes,
                  double(b.bytes) / double(p.referenceBytes), p.referenceCycles,
                  double(b.cycles) / double(p.referenceCycles));
    std::printf("\n");
  }
  const Built& noopt = built["-noopt"];
  for (const char* level : {"", "-globalopt", "-optspeed"})
    EXPECT_LE(built[level].cycles, noopt.cycles)
        << p.name << " takes more cycles with " << level_name(level) << " than with -noopt";
  EXPECT_LE(built["-optsize"].bytes, noopt.bytes) << p.name << " takes more bytes with -optsize than with -noopt";
  EXPECT_LE(built["-optspeed"].cycles, built[""].cycles)
      << p.name << " takes more cycles with -optspeed than with the defaults";
  // A little room, for a correction that costs an instruction or two.
  const struct {
    const char* level;
    long bytes, cycles;
  } today[] = {{"", p.bytes, p.cycles}, {"-optsize", p.optsizeBytes, p.optsizeCycles}};
  for (const auto& t : today) {
    SCOPED_TRACE(level_name(t.level));
    EXPECT_LE(built[t.level].bytes, t.bytes + t.bytes / 50) << p.name << " has grown";
    EXPECT_LE(built[t.level].cycles, t.cycles + t.cycles / 50) << p.name << " has slowed down";
  }
  if (p.goalReached) {
    EXPECT_LE(built[""].bytes, p.referenceBytes);
    EXPECT_LE(built[""].cycles, p.goalCycles);
    EXPECT_LE(built["-optsize"].bytes, p.referenceBytes);
  } else if (p.referenceBytes > 0) {
    std::printf("| %s | goal not reached yet: %ld of %ld bytes, %ld of %ld cycles with the defaults |\n", p.name,
                built[""].bytes, p.referenceBytes, built[""].cycles, p.goalCycles);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, CodeQuality, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// The goals still open: with the defaults at most the reference's bytes
// and the goal's cycles, with -optsize at most the reference's bytes.
struct OpenGoals : ::testing::TestWithParam<CodeQualityProgram> {};

TEST_P(OpenGoals, AreReachedWithTheDefaultsAndWithOptsize) {
  const CodeQualityProgram& p = GetParam();
  Scratch scratch(std::string("cq_goal_") + p.name);
  if (std::string why = whyCannotRunC(scratch.dir); !why.empty()) GTEST_SKIP() << why;
  Built defaults = build_and_run(scratch.dir / "default", p.name, "");
  Built optsize = build_and_run(scratch.dir / "optsize", p.name, "-optsize");
  ASSERT_TRUE(defaults.failure.empty()) << defaults.failure;
  ASSERT_TRUE(optsize.failure.empty()) << optsize.failure;
  EXPECT_LE(defaults.bytes, p.referenceBytes);
  EXPECT_LE(defaults.cycles, p.goalCycles);
  EXPECT_LE(optsize.bytes, p.referenceBytes);
}

std::vector<CodeQualityProgram> open_goals() {
  std::vector<CodeQualityProgram> open;
  for (const CodeQualityProgram& p : kPrograms)
    if (!p.goalReached && p.referenceBytes > 0) open.push_back(p);
  return open;
}

INSTANTIATE_TEST_SUITE_P(DISABLED_Open, OpenGoals, ::testing::ValuesIn(open_goals()),
                         [](const auto& info) { return std::string(info.param.name); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OpenGoals);

}  // namespace
}  // namespace velmora::rt::test
