// Register-pair copies end to end: tests/pairs/pairs.c built as a user
// builds it (vexacc -asm -link -map) at each optimisation level and with
// arguments in registers, and run to its HALT on the simulator, leaves in
// `out` what the host computes from the same file; the defaults exchange DE
// and HL where a copy's source dies, and HL with the stack where a copy to
// BC meets the POP of HL, count loops down in B and test frame bits in
// place.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>

#include "tool_folder.h"

namespace velmora::cg {
namespace {

namespace host {
#define main pairs_main
#include "pairs/pairs.c"
#undef main
}  // namespace host

namespace fs = std::filesystem;

struct PairCopies : ::testing::TestWithParam<const char*> {};

TEST_P(PairCopies, GiveTheHostsResults) {
  for (const char* tool : {"vexacc", "vexafe", "vexacg", "vexaasm", "vexalink", "simrun"})
    if (!testing::ToolFolder::has_tool(tool)) GTEST_SKIP() << "the tree has no " << tool;
  if (!fs::exists(testing::ToolFolder::build_path("lib/std/crt.lib"))) GTEST_SKIP() << "no run-time library yet";
  host::pairs_main();

  testing::ToolFolder folder("pairs");
  fs::copy_file(fs::path(VELMORA_TEST_DATA) / "tests" / "pairs" / "pairs.c", folder.dir / "pairs.c");
  std::vector<std::string> args = {"-asm", "-link", "-map", "-keepasm"};
  if (*GetParam()) args.push_back(GetParam());
  args.push_back("pairs.c");
  platform::RunResult cc = folder.run("vexacc", args);
  ASSERT_TRUE(fs::exists(folder.dir / "pairs.lod")) << cc.output;
  std::smatch at;
  const std::string map = folder.read("pairs.map");
  ASSERT_TRUE(std::regex_search(map, at, std::regex("\n_out\\s+D:([0-9A-F]+)"))) << map;
  platform::RunResult run = folder.run("simrun", {"-dump", at[1].str() + ",40", "pairs.lod"});
  ASSERT_EQ(run.status.code, 0) << run.output;
  std::vector<uint8_t> got = testing::ToolFolder::dumped_bytes(run.output);
  ASSERT_EQ(got.size(), 64u) << run.output;
  for (size_t k = 0; k < 16; ++k) {
    uint32_t value = got[4 * k] | got[4 * k + 1] << 8 | got[4 * k + 2] << 16 | uint32_t(got[4 * k + 3]) << 24;
    EXPECT_EQ(value, host::out[k]) << "out[" << k << "] with \"" << GetParam() << "\"\n" << folder.read("pairs.src");
  }
  if (!*GetParam()) {
    EXPECT_NE(folder.read("pairs.src").find("\tEX\tDE,HL\n"), std::string::npos);
    EXPECT_NE(folder.read("pairs.src").find("\tEX\t(SP),HL\n\tPOP\tBC\n"), std::string::npos);
    EXPECT_NE(folder.read("pairs.src").find("\tLD\tB,%FF\n"), std::string::npos);
    EXPECT_NE(folder.read("pairs.src").find("\tDJNZ\t"), std::string::npos);
    EXPECT_NE(folder.read("pairs.src").find("\tBIT\t%0,(IX+"), std::string::npos);
  }
}

const char* const kLevelNames[] = {"Defaults", "OptSize", "GlobalOpt", "NoOpt", "FastCall"};

INSTANTIATE_TEST_SUITE_P(Levels, PairCopies, ::testing::Values("", "-optsize", "-globalopt", "-noopt", "-fastcall"),
                         [](const auto& info) { return std::string(kLevelNames[info.index]); });

}  // namespace
}  // namespace velmora::cg
