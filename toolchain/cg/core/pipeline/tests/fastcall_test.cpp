// Calls with arguments in registers (-fastcall), end to end: C through
// vexafe, vexacg in-process under several option lists, vexaasm, vexalink
// with the run-time library, and the simulator, whose RAM must hold the
// results a hand computes. The fixture mixes register arguments with
// pushed ones (two longs, a long after a pointer), nests a call among the
// arguments of a call whose registers it uses itself, returns a record, and
// counts a register parameter down with n--.
#include <gtest/gtest.h>

#include "tool_folder.h"
#include "vexacg_in_process.h"

namespace velmora::cg::testing {
namespace {

namespace fs = std::filesystem;

const uint8_t kExpected[] = {
    0x07, 0x00, 0x00,  // lsub(10L, 3L)
    0x7B, 0x00, 0x00,  // g2(g2(1, 2), 3)
    0x4E, 0x01, 0x00,  // f3(1, g2(2, 3), 4): 334
    0x46, 0x00, 0x00,  // first(s, t): 'A' + 5
    0x04, 0x00, 0x00,  // make(3, 4).y
    0x7B, 0x00, 0x00,  // bytes(1, 2, g2(0, 3))
    0x36, 0x00, 0x00,  // down(10): 10 + 9 + ... + 2
};

struct FastCalls : ::testing::TestWithParam<const char*> {};

TEST_P(FastCalls, ResultsInRam) {
  fs::path library = ToolFolder::build_path("lib/std/crt.lib");
  for (const char* tool : {"vexafe", "vexaasm", "vexalink", "simrun"})
    if (!ToolFolder::has_tool(tool)) GTEST_SKIP() << "the tree has no " << tool;
  if (!fs::exists(library)) GTEST_SKIP() << "the run-time library is not built yet";
  ToolFolder folder("fastcall");
  fs::copy_file(fs::path(VELMORA_TEST_DATA) / "tests" / "fastcall" / "t.c", folder.dir / "t.c");
  fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "toolchain/cg/optim/tests/scenario/start.asm", folder.dir / "start.asm");
  fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "toolchain/cg/Vexa.ini", folder.dir / "Vexa.ini");

  platform::RunResult fe = folder.run("vexafe", {"t.c", "t.lis", "t.ir2", ""});
  ASSERT_EQ(fe.status.code, 0) << fe.output;
  auto [status, messages] = vexacg_in_process(folder.dir, "t.ir2", "t.src", GetParam());
  ASSERT_EQ(status, 0) << messages;
  std::string src = folder.read("t.src");
  for (const char* file : {"start.asm", "t.src"}) {
    platform::RunResult a = folder.run("vexaasm", {"-cpu:VexaR26", file});
    ASSERT_EQ(a.status.code, 0) << file << "\n" << a.output << "\n" << src;
  }
  folder.write("t.lnk", ToolFolder::link_commands("start.obj, t.obj, " + library.string()));
  platform::RunResult l = folder.run("vexalink", {"@t.lnk"});
  ASSERT_EQ(l.status.code, 0) << l.output;
  platform::RunResult s = folder.run("simrun", {"-dump", "FFA000,15", "t.hex"});
  ASSERT_EQ(s.status.code, 0) << s.output;
  ASSERT_NE(s.output.find("HALT"), std::string::npos) << s.output;
  std::vector<uint8_t> got = ToolFolder::dumped_bytes(s.output);
  ASSERT_EQ(got.size(), sizeof kExpected) << s.output;
  for (size_t i = 0; i < sizeof kExpected; ++i)
    EXPECT_EQ(int(got[i]), int(kExpected[i])) << "FFA0" << std::hex << i << "\n" << src;
}

// Stack arguments alone; registers; registers without optimisation, for
// size, with debug information, with reduced optimisation.
const char* const kOptionLists[] = {"", "159,", "12,159,", "13,159,", "48,159,", "218,159,"};
const char* const kOptionNames[] = {"StackOnly",        "Registers",      "RegistersNoOpt",
                                    "RegistersOptSize", "RegistersDebug", "RegistersReduceOpt"};

INSTANTIATE_TEST_SUITE_P(Options, FastCalls, ::testing::ValuesIn(kOptionLists),
                         [](const auto& info) { return std::string(kOptionNames[info.index]); });

}  // namespace
}  // namespace velmora::cg::testing
