// The C library as vexacc builds it for the target: a program of its main
// paths, compiled and linked with -fplib, runs on the simulator and must
// print over UART0 what the same program prints on the host. Waits until
// the compiler writes code that runs and the C library is in the
// run-time libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"

namespace velmora::rt::test {
namespace {

// Why the target's C library cannot be tried yet ("" when it can).
std::string whyNotYet(const fs::path& dir) {
  if (std::string why = whyCannotRunC(dir); !why.empty()) return why;
  fs::path why = fs::path(buildDir()) / "toolchain/rt/cobj/plain/crt.list.why";
  if (fs::exists(why)) return "the C library is not built: " + readText(why);
  return "";
}

// Every module goes through the front end and the optimiser cleanly (with
// the multithreaded variant's define too), whether or not the code
// generator can take it yet: declarations and definitions agree, and only
// what the Vexa compiler accepts is used.
TEST(LibcOnTarget, EveryModulePassesTheFrontEndAndOptimiser) {
  Scratch scratch("rt_libc_front");
  int modules = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(VELMORA_TEST_DATA) / "libc")) {
    if (entry.path().extension() != ".c") continue;
    ++modules;
    // The modules with the program's state come in a multithreaded variant.
    const std::string name = entry.path().filename().string();
    const bool variants = name == "malloc.c" || name == "printf.c" || name == "putchar.c";
    for (bool multithread : {false, true}) {
      if (multithread && !variants) continue;
      std::vector<std::string> args = {"-quiet", "-nocode", entry.path().string()};
      if (multithread) args.insert(args.begin(), "-define:__MULTITHREAD");
      ToolRun run = runTool(scratch.dir, "vexacc", args);
      EXPECT_EQ(run.status, 0) << run.output;
      // Nothing reported but the note that no CPU was named.
      std::stringstream lines(run.output);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.find("ERROR") == std::string::npos &&
                    (line.find("WARNING") == std::string::npos || line.find("WARNING (586)") != std::string::npos))
            << line;
      }
    }
  }
  EXPECT_GE(modules, 30);
}

TEST(LibcOnTarget, ProgramPrintsWhatTheHostPrints) {
  Scratch scratch("rt_libc_target");
  std::string why = whyNotYet(scratch.dir);
  if (!why.empty()) GTEST_SKIP() << why;
  fs::path source = fs::path(VELMORA_TEST_DATA) / "tests/programs/clib.c";
  fs::copy_file(source, scratch.dir / "clib.c");

  ToolRun host = runTool(scratch.dir, VELMORA_C_COMPILER, {"-std=c99", "-w", "clib.c", "-o", "clib_host", "-lm"});
  ASSERT_EQ(host.status, 0) << host.output;
  ToolRun expected = runTool(scratch.dir, (scratch.dir / "clib_host").string(), {});
  ASSERT_EQ(expected.status, 0);

  ToolRun cc = runTool(scratch.dir, "vexacc", {"-asm", "-link", "-of:intel", "-fplib", "clib.c"});
  ASSERT_EQ(cc.status, 0) << cc.output;
  ToolRun run = runTool(scratch.dir, "simrun", {"-driver", "-uart0", "-", "-max-cycles", "400000000", "clib.hex"});
  EXPECT_EQ(run.status, 0) << run.output;
  // simrun reports the image it loaded before the program's own lines.
  std::string printed = run.output;
  if (printed.rfind("Loaded ", 0) == 0) printed.erase(0, printed.find('\n') + 1);
  EXPECT_EQ(printed.substr(0, expected.output.size()), expected.output) << run.output;
}

}  // namespace
}  // namespace velmora::rt::test
