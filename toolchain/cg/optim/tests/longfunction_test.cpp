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

// The linker's command file of the CPU's own (vexacc -keeplnk) with a ROM
// of a megabyte.
std::string link_file() {
  const std::string lib = testing::ToolFolder::build_path("lib/std").string();
  return "-format = OMF695\n\n\"long\" = \"" + lib + "/startup.obj\",\"long.obj\",\"" + lib + "/crt.lib\",\"" + lib +
         "/fpdumy.obj\"\nORDER DATA,TEXT\nRANGE ROM $000000:$0fffff\nRANGE RAM $ffa000:$ffbfff\nCOPY DATA ROM\n"
         "LOCATE .startup at $000000\n"
         "define __low_romdata = copy base of DATA\ndefine __low_data = base of DATA\ndefine __len_data = length of "
         "DATA\n"
         "define __low_bss = base of BSS\ndefine __len_bss = length of BSS\ndefine __heaptop = highaddr of RAM\n"
         "define __stack = highaddr of RAM\ndefine __heapbot = top of RAM + 1\ndefine __vector_base = base of DATA\n"
         "define __low_romcode = copy base of CODE\ndefine __low_code = base of CODE\n"
         "define __len_code = length of CODE\ndefine __copy_code_to_ram = 0\n";
}

// The tools of the build tree with room for a long compilation under the
// sanitizers.
platform::RunResult run_long(const testing::ToolFolder& folder, const std::string& tool,
                             const std::vector<std::string>& args) {
  platform::SpawnOptions o;
  o.argv = {(testing::ToolFolder::build_path("bin") / tool).string()};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.workDir = folder.dir.string();
  o.environment = {"OSTRAARG"};
  o.mergeErrors = true;
  return platform::runProcess(o, 1800000);
}

TEST(LongFunction, TwentyThousandStatementsRunToTheHostsResult) {
  for (const char* tool : {"vexacc", "vexafe", "vexaopt", "vexacg", "vexaasm", "vexalink", "simrun"})
    if (!testing::ToolFolder::has_tool(tool)) GTEST_SKIP() << "the tree has no " << tool;
  if (!fs::exists(testing::ToolFolder::build_path("lib/std/crt.lib"))) GTEST_SKIP() << "no run-time library yet";
  uint32_t expected = kStart;
  for (int n = 0; n < kStatements; ++n) expected = expected * kFactor + kIncrement;

  testing::ToolFolder folder("longfunction");
  folder.write("long.c", long_main(kStatements));
  platform::RunResult cc = run_long(folder, "vexacc", {"-asm", "-nolink", "-cpu:VexaP53", "long.c"});
  ASSERT_FALSE(cc.timedOut);
  ASSERT_EQ(cc.status.code, 0) << cc.output;
  folder.write("long.lnk", link_file());
  platform::RunResult link = run_long(folder, "vexalink", {"@long.lnk"});
  ASSERT_EQ(link.status.code, 0) << link.output;
  ASSERT_TRUE(fs::exists(folder.dir / "long.lod")) << link.output;
  std::smatch at;
  const std::string map = folder.read("long.map");
  ASSERT_TRUE(std::regex_search(map, at, std::regex("\n_out\\s+D:([0-9A-F]+)"))) << map.substr(0, 2000);
  platform::RunResult run = run_long(folder, "simrun", {"-dump", at[1].str() + ",4", "long.lod"});
  ASSERT_EQ(run.status.code, 0) << run.output;
  std::vector<uint8_t> got = testing::ToolFolder::dumped_bytes(run.output);
  ASSERT_GE(got.size(), 4u) << run.output;
  const uint32_t value = got[0] | got[1] << 8 | got[2] << 16 | uint32_t(got[3]) << 24;
  EXPECT_EQ(value, expected);
}

}  // namespace
}  // namespace velmora::cg
