// Random programs with automatic arrays of two and three dimensions of
// one-member structures and unions (char, int and long members) and their
// initialisers (random_c.h, oneMember; every other seed with the
// structures of `aggregates` too): seeds 1 to 30 at -noopt, the defaults,
// -globalopt, -optsize and -optspeed, each giving the result the generator
// computed, with no internal error. Such arrays, set element by element,
// once stopped the code generator at every level.
#include <gtest/gtest.h>

#include <cstdio>

#include "opt_test_util.h"
#include "random_c.h"

namespace velmora::opt::test {
namespace {

constexpr uint32_t kSeeds = 30, kShards = 10;
const char* const kLevels[] = {"-noopt", "", "-globalopt", "-optsize", "-optspeed"};

// What of the chain is missing ("" when all of it is there).
std::string missing() {
  const std::string build = VELMORA_BUILD_DIR;
  for (const char* p : {"vexacc", "vexafe", "vexaopt", "vexacg", "vexaasm", "vexalink", "simrun"})
    if (!fs::exists(build + "/bin/" + p)) return std::string("bin/") + p + " is not built";
  for (const char* f : {"lib/std/startup.obj", "lib/std/crt.lib"})
    if (!fs::exists(build + "/" + f)) return std::string(f) + " (the run-time library) is not built";
  return "";
}

class OneMemberPrograms : public ::testing::TestWithParam<uint32_t> {};

TEST_P(OneMemberPrograms, GiveTheirResultAtEveryLevel) {
  if (std::string why = missing(); !why.empty()) GTEST_SKIP() << "the programs run once the chain exists: " << why;
  TestFolder dir("onemember");
  for (uint32_t seed = 1 + GetParam(); seed <= kSeeds; seed += kShards) {
    RandomShapes shapes;
    shapes.oneMember = true;
    shapes.aggregates = seed % 2 == 0;
    shapes.small = true;
    const RandomProgram p = random_program(seed, shapes);
    write_file(dir / "r.c", p.source);
    char hl[16];
    std::snprintf(hl, sizeof hl, "HL=%06X", unsigned(p.result) & 0xffffffu);
    for (const char* level : kLevels) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " " + (*level ? level : "(defaults)"));
      std::vector<std::string> args = {"-asm", "-link", "-of:intel"};
      if (*level) args.push_back(level);
      args.push_back("r.c");
      std::string out;
      ASSERT_EQ(run_program(dir.path, "vexacc", args, &out), 0) << out << "\n" << p.source;
      ASSERT_EQ(run_program(dir.path, "simrun", {"-max-cycles", "100000000", "r.hex"}, &out), 0) << out;
      EXPECT_NE(out.find(hl), std::string::npos) << "expected " << hl << "\n" << out << "\n" << p.source;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, OneMemberPrograms, ::testing::Range(uint32_t(0), kShards));

}  // namespace
}  // namespace velmora::opt::test
