// One long function end to end: main with 20,000 statements v = v * k + i
// (v a volatile 32-bit global, k and i locals) is compiled as a user
// compiles it (vexacc -asm, the defaults), linked into a ROM large enough
// for its 660 KB of code, run to its HALT on the simulator, and leaves in
// `out` what the same statements give in 32-bit arithmetic. A function
// that long numbers its pseudo registers past 16 bits and has the peephole
// rules delete instructions the walk has passed many thousands of times.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>

#include "tool_folder.h"

namespace velmora::cg {
namespace {

namespace fs = std::filesystem;

constexpr int kStatements = 20000;
constexpr uint32_t kFactor = 3, kIncrement = 7, kStart = 1;

std::string long_main(int statements) {
  std::string s = "volatile unsigned long v = " + std::to_string(kStart) +
                  ";\nunsigned long out;\n\nint main(void)\n{\n" + "  unsigned k = " + std::to_string(kFactor) +
                  ", i = " + std::to_string(kIncrement) + ";\n";
  for (int n = 0; n < statements; ++n) s += "  v = v * k + i;\n";
  s += "  out = v;\n  return 0;\n}\n";
  return s;
}

// The tools of the build tree with room for a long compilation under the
// sanitizers.
constexpr int kLongRun = 1800000;

TEST(LongFunction, TwentyThousandStatementsRunToTheHostsResult) {
  for (const char* tool : {"vexacc", "vexafe", "vexaopt", "vexacg", "vexaasm", "vexalink", "simrun"})
    if (!testing::ToolFolder::has_tool(tool)) GTEST_SKIP() << "the tree has no " << tool;
  if (!fs::exists(testing::ToolFolder::build_path("lib/std/crt.lib"))) GTEST_SKIP() << "no run-time library yet";
  uint32_t expected = kStart;
  for (int n = 0; n < kStatements; ++n) expected = expected * kFactor + kIncrement;

  testing::ToolFolder folder("longfunction");
  folder.write("long.c", long_main(kStatements));
  platform::RunResult cc = folder.run("vexacc", {"-asm", "-nolink", "-cpu:VexaP53", "long.c"}, kLongRun);
  ASSERT_FALSE(cc.timedOut);
  ASSERT_EQ(cc.status.code, 0) << cc.output;
  folder.write("long.lnk", testing::ToolFolder::megabyte_rom_link_file("long"));
  platform::RunResult link = folder.run("vexalink", {"@long.lnk"}, kLongRun);
  ASSERT_EQ(link.status.code, 0) << link.output;
  ASSERT_TRUE(fs::exists(folder.dir / "long.lod")) << link.output;
  std::smatch at;
  const std::string map = folder.read("long.map");
  ASSERT_TRUE(std::regex_search(map, at, std::regex("\n_out\\s+D:([0-9A-F]+)"))) << map.substr(0, 2000);
  platform::RunResult run = folder.run("simrun", {"-dump", at[1].str() + ",4", "long.lod"}, kLongRun);
  ASSERT_EQ(run.status.code, 0) << run.output;
  std::vector<uint8_t> got = testing::ToolFolder::dumped_bytes(run.output);
  ASSERT_GE(got.size(), 4u) << run.output;
  const uint32_t value = got[0] | got[1] << 8 | got[2] << 16 | uint32_t(got[3]) << 24;
  EXPECT_EQ(value, expected);
}

}  // namespace
}  // namespace velmora::cg
