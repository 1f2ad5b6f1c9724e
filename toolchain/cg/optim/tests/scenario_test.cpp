// The first program a user compiles, end to end as the user runs the tools:
// C through vexafe, vexacg under several option lists, vexaasm, vexalink
// with the run-time library, and the simulator, which must leave the same
// results in RAM whatever the options.
//
// It needs the whole code generator (code selection, its expansions and
// the per-function pipeline) and the run-time library; until the tree has
// them it says so and skips.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tool_folder.h"

namespace velmora::cg {
namespace {

namespace fs = std::filesystem;

// What main stores from FFA000h, one 3-byte int each.
const uint8_t kExpected[0x30] = {
    0x07, 0x00, 0x00,  // sub(10, 3)
    0x37, 0x00, 0x00,  // sum(10)
    0x03, 0x00, 0x00,  // t(0, -8000000, 8000000)
    0x40, 0x00, 0x00,  // f60(5): 5 + 59
    0x5D, 0x01, 0x00,  // f200(150): 150 + 199
    0x0E, 0x00, 0x00,  // add3(1, 2, 3)
    0x46, 0x00, 0x00,  // sw(7)
    0x05, 0x00, 0x00,  // sw(4): the default
    0x2A, 0x00, 0x00,  // m6(7)
    0x23, 0x00, 0x00,  // m5(7), through __imul_b
    0x00, 0x00, 0x00,  // t(1, 5, -5)
    0x29, 0x00, 0x00,  // gonext(20)
};

// NOOPT, DEBUG, OPTSIZE, FASTCALLS, REDUCEOPT.
const char* const kOptionLists[] = {"", "12,", "48,", "13,", "159,", "218,"};

// The program in a folder of its own, and what the tree can run it with.
struct ScenarioFolder {
  testing::ToolFolder folder{"scenario"};
  ScenarioFolder() {
    for (const char* file : {"t.c", "start.asm"})
      fs::copy_file(fs::path(VELMORA_TEST_DATA) / "tests" / "scenario" / file, folder.dir / file);
  }
  // Whether vexacg writes code for a function yet (and not the refusal of
  // the core alone, or a module without its functions' code).
  bool translates_functions() {
    folder.write("probe.c", "int one(void) { return 1; }\n");
    if (folder.run("vexafe", {"probe.c", "probe.lis", "probe.ir2", ""}).status.code != 0) return false;
    platform::RunResult r = folder.run("vexacg", {"probe.ir2", "probe.src", "0"});
    return r.status.code == 0 && std::regex_search(folder.read("probe.src"), std::regex("\n\\s+RET\\b"));
  }
  // Why the tree cannot compile the program yet; empty when it can.
  std::string missing() {
    for (const char* tool : {"vexafe", "vexacg", "vexaasm", "vexalink", "simrun"})
      if (!testing::ToolFolder::has_tool(tool)) return std::string("the tree has no ") + tool;
    if (!fs::exists(testing::ToolFolder::build_path("lib/std/crt.lib"))) return "the run-time library is not built yet";
    if (!translates_functions()) return "vexacg does not translate functions yet";
    return "";
  }
};

struct Scenario : ::testing::TestWithParam<const char*>, ScenarioFolder {};
struct ScenarioSource : ::testing::Test, ScenarioFolder {};

TEST_P(Scenario, ResultsInRam) {
  fs::path library = testing::ToolFolder::build_path("lib/std/crt.lib");
  if (std::string why = missing(); !why.empty()) GTEST_SKIP() << why;

  platform::RunResult fe = folder.run("vexafe", {"t.c", "t.lis", "t.ir2", ""});
  ASSERT_EQ(fe.status.code, 0) << fe.output;
  std::vector<std::string> cg = {"t.ir2", "t.src", "0"};
  if (*GetParam()) cg.push_back(GetParam());
  platform::RunResult gen = folder.run("vexacg", cg);
  ASSERT_EQ(gen.status.code, 0) << gen.output;
  std::string src = folder.read("t.src");
  EXPECT_FALSE(std::regex_search(src, std::regex("\\bPC_[A-Z0-9_]+_[0-9]+\\b"))) << "a pseudo register\n" << src;
  EXPECT_EQ(src.find("?????"), std::string::npos) << src;
  for (const char* file : {"start.asm", "t.src"}) {
    platform::RunResult a = folder.run("vexaasm", {"-cpu:VexaR26", file});
    ASSERT_EQ(a.status.code, 0) << file << "\n" << a.output << "\n" << src;
    ASSERT_EQ(a.output.find("ERROR"), std::string::npos) << a.output;
  }
  folder.write("t.lnk", testing::ToolFolder::link_commands("start.obj, t.obj, " + library.string()));
  platform::RunResult l = folder.run("vexalink", {"@t.lnk"});
  ASSERT_EQ(l.status.code, 0) << l.output;
  platform::RunResult s = folder.run("simrun", {"-dump", "FFA000,30", "t.hex"});
  ASSERT_EQ(s.status.code, 0) << s.output;
  ASSERT_NE(s.output.find("HALT"), std::string::npos) << s.output;
  std::vector<uint8_t> got = testing::ToolFolder::dumped_bytes(s.output);
  ASSERT_EQ(got.size(), sizeof kExpected) << s.output;
  for (size_t i = 0; i < sizeof kExpected; ++i)
    EXPECT_EQ(int(got[i]), int(kExpected[i])) << "FFA0" << std::hex << i << " with options \"" << GetParam() << "\"\n"
                                              << s.output;
}

TEST_F(ScenarioSource, OptimisedCodeIsNoLongerAndAGotoToTheNextStatementLeavesNoJump) {
  if (std::string why = missing(); !why.empty()) GTEST_SKIP() << why;
  platform::RunResult fe = folder.run("vexafe", {"t.c", "t.lis", "t.ir2", ""});
  ASSERT_EQ(fe.status.code, 0) << fe.output;
  // The instruction lines of the module with the options, and of gonext.
  auto compile = [&](const char* options, std::string* gonext) {
    std::vector<std::string> cg = {"t.ir2", "t.src", "0"};
    if (*options) cg.push_back(options);
    platform::RunResult gen = folder.run("vexacg", cg);
    EXPECT_EQ(gen.status.code, 0) << gen.output;
    std::string src = folder.read("t.src");
    size_t start = src.find("\n_gonext:"), end = src.find("\n_main:");
    if (start != std::string::npos && end != std::string::npos && start < end) *gonext = src.substr(start, end - start);
    const std::regex instruction("\n\t[A-Z]");
    return std::distance(std::sregex_iterator(src.begin(), src.end(), instruction), std::sregex_iterator());
  };
  std::string optimised, plain;
  auto lines = compile("", &optimised);
  auto noopt = compile("12,", &plain);
  EXPECT_LE(lines, noopt);
  // The jump optimisation runs with NOOPT too.
  for (const std::string* f : {&optimised, &plain}) {
    ASSERT_NE(*f, "");
    EXPECT_FALSE(std::regex_search(*f, std::regex("\t(JR|JP|JMP)\\s[^\n]*next"))) << *f;
  }
}

const char* const kOptionNames[] = {"Defaults", "NoOpt", "Debug", "OptSize", "FastCalls", "ReduceOpt"};

INSTANTIATE_TEST_SUITE_P(Options, Scenario, ::testing::ValuesIn(kOptionLists),
                         [](const auto& info) { return std::string(kOptionNames[info.index]); });

}  // namespace
}  // namespace velmora::cg
