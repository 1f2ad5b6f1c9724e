// Same meaning, judged by a machine of its own (ir_machine.h): programs run
// from the front end's .ir1 and from the optimiser's .ir2 give the same
// results, and those the host says they must.
//
// - The front end's conformance set: each program's console output, from
//   the .ir1 and from the .ir2 of every switch setting, is its .expected
//   file; with -noopt the .ir2 is the .ir1 byte for byte; every .ir2 keeps
//   to the selection grammar's shapes.
// - Random integer programs (random_c.h) whose results the generator
//   computes on the host: the same results from the .ir1 and from the .ir2
//   with every switch on.
#include <algorithm>
#include <optional>

#include "ir_machine.h"
#include "opt_test_util.h"
#include "random_c.h"

namespace velmora::opt::test {
namespace {

namespace host {
#define main webs_main
#include "webs/webs.c"
#undef main
}  // namespace host

class ConformanceSet : public ::testing::TestWithParam<std::string> {};

TEST_P(ConformanceSet, RunsAlikeBeforeAndAfterEverySwitchSetting) {
  const std::string name = GetParam();
  TestFolder dir("conf");
  copy_conformance_program(name, dir.path);
  bool ok = false;
  std::string messages = compile_file(dir / (name + ".c"), dir / (name + ".ir1"), &ok);
  ASSERT_TRUE(ok) << messages;
  const std::string expected = read_file(kConformance / (name + ".expected"));
  std::string error;
  auto ir1 = ir::read_ir_module(dir / (name + ".ir1"), &error);
  ASSERT_TRUE(ir1) << error;
  MachineResult before = IrMachine(*ir1).run();
  ASSERT_TRUE(before.ok) << before.error;
  EXPECT_EQ(before.console, expected);

  struct Setting {
    const char* what;
    const char* options;
  } settings[] = {
      {"noopt", "12,"},
      {"defaults", ""},
      {"globalopt", "116,"},
      {"globalopt noalias", "116,40,"},
      {"globalopt without local parts", "116,131,147,"},
  };
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.what);
    auto ir2 = optimise_file(dir / (name + ".ir1"), dir / (name + ".ir2"), s.options);
    ASSERT_TRUE(ir2);
    if (std::string(s.options) == "12,") {
      EXPECT_EQ(read_file(dir / (name + ".ir2")), read_file(dir / (name + ".ir1")));
    }
    for (const std::string& p : shape_problems(*ir2)) ADD_FAILURE() << p;
    EXPECT_TRUE(lines_kept_in_order(*ir1, *ir2));
    MachineResult after = IrMachine(*ir2).run();
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.console, expected);
    EXPECT_EQ(after.value, before.value);
  }
}

// Runs a module on the machine: main's value and chk's bytes.
struct Outcome {
  MachineResult run;
  uint32_t checksum = 0;
};
Outcome run_module(const ir::IrModule& m) {
  IrMachine machine(m);
  Outcome o;
  o.run = machine.run();
  std::vector<uint8_t> chk = machine.global("chk");
  for (size_t i = 0; i < chk.size() && i < 4; ++i) o.checksum |= uint32_t(chk[i]) << (8 * i);
  return o;
}

// <stem>.ir1 optimised with the options, checked against the selection
// grammar's shapes (and, given the module before, its line order), and run.
std::optional<Outcome> run_optimised(const TestFolder& dir, const std::string& stem, const char* options,
                                     const ir::IrModule* before = nullptr) {
  auto ir2 = optimise_file(dir / (stem + ".ir1"), dir / (stem + ".ir2"), options);
  if (!ir2) return std::nullopt;
  for (const std::string& problem : shape_problems(*ir2)) ADD_FAILURE() << problem;
  if (before) EXPECT_TRUE(lines_kept_in_order(*before, *ir2));
  return run_module(*ir2);
}

// Seeds in blocks, so that CTest runs the blocks side by side.
constexpr uint32_t kSeedBlock = 10, kSeedBlocks = 12;

class RandomPrograms : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RandomPrograms, GiveTheHostsResultsBeforeAndAfterOptimisation) {
  TestFolder dir("random");
  for (uint32_t seed = GetParam() * kSeedBlock + 1; seed <= (GetParam() + 1) * kSeedBlock; ++seed) {
    RandomProgram p = random_program(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + p.source);
    auto ir1 = compile_c(dir, p.source, "r");
    ASSERT_TRUE(ir1);
    Outcome before = run_module(*ir1);
    ASSERT_TRUE(before.run.ok) << before.run.error;
    ASSERT_EQ(before.run.value, p.result);
    ASSERT_EQ(before.checksum, p.checksum);
    for (const char* options : {"", kAllOn, "116,40,"}) {
      SCOPED_TRACE(std::string("options ") + options);
      std::optional<Outcome> after = run_optimised(dir, "r", options, ir1.get());
      ASSERT_TRUE(after);
      ASSERT_TRUE(after->run.ok) << after->run.error;
      ASSERT_EQ(after->run.value, p.result);
      ASSERT_EQ(after->checksum, p.checksum);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPrograms, ::testing::Range(uint32_t(0), kSeedBlocks));

// A local set afresh between calls is split into values of its own, some
// kept in registers and some in the frame, with a statement that reads one
// and makes the other: the host's result at every setting.
TEST(LocalsSplitBetweenCalls, GiveTheHostsResult) {
  const int expected = host::webs_main();
  TestFolder dir("webs");
  auto ir1 = compile_c(dir, read_file(fs::path(VELMORA_SOURCE_DIR) / "toolchain/opt/tests/webs/webs.c"), "w");
  ASSERT_TRUE(ir1);
  Outcome before = run_module(*ir1);
  ASSERT_TRUE(before.run.ok) << before.run.error;
  EXPECT_EQ(before.run.value, expected);
  for (const char* options : {"", kAllOn, "116,40,"}) {
    SCOPED_TRACE(std::string("options ") + options);
    std::optional<Outcome> after = run_optimised(dir, "w", options);
    ASSERT_TRUE(after);
    ASSERT_TRUE(after->run.ok) << after->run.error;
    EXPECT_EQ(after->run.value, expected);
  }
}

// The wider shapes of random_c.h (structures, pointers, the comma operator,
// qualified results), small programs, through the front end and every
// switch setting of the optimiser, against the generator's results.
class RandomShapePrograms : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RandomShapePrograms, GiveTheHostsResultsBeforeAndAfterOptimisation) {
  TestFolder dir("random_shapes");
  RandomShapes shapes;
  shapes.aggregates = shapes.small = true;
  for (uint32_t seed = GetParam() * kSeedBlock + 1; seed <= (GetParam() + 1) * kSeedBlock; ++seed) {
    RandomProgram p = random_program(seed, shapes);
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + p.source);
    auto ir1 = compile_c(dir, p.source, "r");
    ASSERT_TRUE(ir1);
    Outcome before = run_module(*ir1);
    ASSERT_TRUE(before.run.ok) << before.run.error;
    ASSERT_EQ(before.run.value, p.result);
    ASSERT_EQ(before.checksum, p.checksum);
    // Not NOALIAS: these programs write through pointers to named objects.
    for (const char* options : {"", kAllOn, "116,"}) {
      SCOPED_TRACE(std::string("options ") + options);
      std::optional<Outcome> after = run_optimised(dir, "r", options);
      ASSERT_TRUE(after);
      ASSERT_TRUE(after->run.ok) << after->run.error;
      ASSERT_EQ(after->run.value, p.result);
      ASSERT_EQ(after->checksum, p.checksum);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomShapePrograms, ::testing::Range(uint32_t(0), uint32_t(10)));

INSTANTIATE_TEST_SUITE_P(Programs, ConformanceSet, ::testing::ValuesIn(conformance_programs()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace velmora::opt::test
