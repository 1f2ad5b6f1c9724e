// Code quality (tests/programs/cbench): three small embedded programs, CRC-32
// with a table made at run time, the string functions a program writes for
// itself, and recursion (fib, Ackermann, Hanoi, gcd). Each leaves a 16-bit
// checksum in `volatile uint16_t result` and returns from main; none calls
// the C library or holds a string literal, a constant table or initialised
// data, so their bytes are code and the run-time routines they call.
//
// Each is built as a new user builds it, `vexacc -asm -link -map`, with the
// defaults and with -optsize, and run to its HALT with simrun: `result` must
// hold the host's value. Its bytes (every code segment of every module in
// the link map but the start-up object and the float stub) and its cycles
// to the HALT are written to the test's output beside the figures the
// programs are held to: the reference's code bytes and cycles, which the
// code generator is to reach and then stay within. Until it does, each
// program is held to its own figures of today instead, so that nothing
// grows back; the check against the reference is the disabled test below.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "harness.h"
#include "program_figures.h"

namespace velmora::rt::test {
namespace {

struct CodeQualityProgram {
  const char* name;
  uint16_t result;      // what the host computes (host check below)
  long referenceBytes;  // the figures to reach
  long referenceCycles;
  // Today's figures with the defaults and with -optsize (bytes, cycles),
  // which may only fall: lower them with each gain.
  long bytes, cycles, optsizeBytes, optsizeCycles;
};

const CodeQualityProgram kPrograms[] = {
    {"crc32", 50914, 508, 247481, 498, 197847, 498, 197847},
    {"strings", 61639, 1317, 122219, 1295, 110105, 1295, 110105},
    {"recurse", 37477, 768, 231251, 738, 219497, 738, 219497},
};

void PrintTo(const CodeQualityProgram& p, std::ostream* os) { *os << p.name; }

fs::path programDir() { return fs::path(VELMORA_TEST_DATA) / "tests/programs/cbench"; }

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

class CodeQuality : public ::testing::TestWithParam<CodeQualityProgram> {};

// The result is the host's: the programs keep to <stdint.h> types, so
// their results do not depend on the width of int.
TEST_P(CodeQuality, HostComputesTheResult) {
  const CodeQualityProgram& p = GetParam();
  Scratch scratch(std::string("cq_host_") + p.name);
  fs::copy_file(programDir() / (std::string(p.name) + ".c"), scratch.dir / "p.c");
  std::ofstream(scratch.dir / "h.c") << "#include <stdint.h>\n#include <stdio.h>\nextern volatile uint16_t result;\n"
                                        "int bench_main(void);\n"
                                        "int main(void) { bench_main(); printf(\"%u\\n\", (unsigned)result); return 0; }\n";
  ToolRun harness = runTool(scratch.dir, VELMORA_C_COMPILER, {"-std=c99", "-w", "-c", "h.c"});
  ASSERT_EQ(harness.status, 0) << harness.output;
  ToolRun cc = runTool(scratch.dir, VELMORA_C_COMPILER, {"-std=c99", "-w", "-Dmain=bench_main", "p.c", "h.o", "-o", "p"});
  ASSERT_EQ(cc.status, 0) << cc.output;
  ToolRun run = runTool(scratch.dir, (scratch.dir / "p").string(), {});
  EXPECT_EQ(run.output, std::to_string(p.result) + "\n");
}

TEST_P(CodeQuality, GivesItsResultWithTheDefaultsAndWithOptsizeAndKeepsItsFigures) {
  const CodeQualityProgram& p = GetParam();
  Scratch scratch(std::string("cq_") + p.name);
  if (std::string why = whyCannotRunC(scratch.dir); !why.empty()) GTEST_SKIP() << why;
  const struct {
    const char* level;
    long bytes, cycles;
  } levels[] = {{"", p.bytes, p.cycles}, {"-optsize", p.optsizeBytes, p.optsizeCycles}};
  for (const auto& l : levels) {
    SCOPED_TRACE(*l.level ? l.level : "default switches");
    Built b = build_and_run(scratch.dir / (*l.level ? l.level + 1 : "default"), p.name, l.level);
    ASSERT_TRUE(b.failure.empty()) << b.failure;
    EXPECT_EQ(b.result, p.result);
    std::printf("| %s %s | %ld bytes (reference %ld, %.2fx) | %ld cycles (reference %ld, %.2fx) |\n", p.name,
                *l.level ? l.level : "defaults", b.bytes, p.referenceBytes, double(b.bytes) / double(p.referenceBytes),
                b.cycles, p.referenceCycles, double(b.cycles) / double(p.referenceCycles));
    // A little room, for a correction that costs an instruction or two.
    EXPECT_LE(b.bytes, l.bytes + l.bytes / 50) << p.name << " has grown";
    EXPECT_LE(b.cycles, l.cycles + l.cycles / 50) << p.name << " has slowed down";
  }
}

// The goal: with the defaults and with -optsize, each program within the
// reference's bytes and cycles.
struct ReferenceFigures : ::testing::TestWithParam<CodeQualityProgram> {};

TEST_P(ReferenceFigures, AreReachedWithTheDefaultsAndWithOptsize) {
  const CodeQualityProgram& p = GetParam();
  Scratch scratch(std::string("cq_ref_") + p.name);
  if (std::string why = whyCannotRunC(scratch.dir); !why.empty()) GTEST_SKIP() << why;
  for (const char* level : {"", "-optsize"}) {
    SCOPED_TRACE(*level ? level : "default switches");
    Built b = build_and_run(scratch.dir / (*level ? level + 1 : "default"), p.name, level);
    ASSERT_TRUE(b.failure.empty()) << b.failure;
    EXPECT_EQ(b.result, p.result);
    EXPECT_LE(b.bytes, p.referenceBytes);
    EXPECT_LE(b.cycles, p.referenceCycles);
  }
}

INSTANTIATE_TEST_SUITE_P(Reached, ReferenceFigures, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Programs, CodeQuality, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::rt::test
