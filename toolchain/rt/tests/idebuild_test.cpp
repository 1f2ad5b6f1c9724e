// A C project as the IDE builds it (through projtool): the start-up
// modules and libraries of lib/vexa the CPU data names, the link
// configuration's directives from the tools INI, then the program runs on
// the simulator. Until vexacc compiles C, main is an assembly module.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"

namespace velmora::rt::test {
namespace {

// main returns the initialised byte (copied from ROM) plus the zeroed one
// (cleared) plus the length of a string kept in ROM.
const char* const kMain = R"(        .ASSUME ADL=1
        XDEF    _main
        SEGMENT DATA
seven:  DB      7
        SEGMENT BSS
zero:   DS      1
        SEGMENT STRSECT
str:    DB      "abc", 0
        SEGMENT CODE
_main:  LD      A,(seven)
        LD      B,A
        LD      A,(zero)
        ADD     A,B
        LD      HL,str
        LD      B,A
count:  LD      A,(HL)
        OR      A,A
        JR      Z,done
        INC     B
        INC     HL
        JR      count
done:   LD      HL,0
        LD      L,B
        RET
        END
)";

TEST(IdeBuild, StandardProjectLinksTheRunTimeAndRuns) {
  for (const char* config : {"standard", "AllRam"}) {
    SCOPED_TRACE(config);
    Scratch scratch(std::string("rt_ide_build_") + config);
    ToolRun made = runTool(scratch.dir, "projtool", {"new", "demo", "Standard", "Executable", "VexaP53"});
    ASSERT_EQ(made.status, 0) << made.output;
    std::ofstream(scratch.dir / "main.asm") << kMain;
    std::string project = readText(scratch.dir / "demo.velmoraproj");
    auto at = project.find("<files>");
    ASSERT_NE(at, std::string::npos);
    project.insert(at + 7, "\n<file filter-key=\"\">main.asm</file>");
    // The link configuration of every build configuration.
    const std::string option = "<option name=\"linkconfig\" type=\"string\" change-action=\"build\">";
    if (std::string(config) != "standard") {
      for (at = project.find(option + "standard<"); at != std::string::npos; at = project.find(option + "standard<"))
        project.replace(at + option.size(), 8, config);
    }
    std::ofstream(scratch.dir / "demo.velmoraproj") << project;

    ToolRun built = runTool(scratch.dir, "projtool", {"build", "demo.velmoraproj"});
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(built.output.find("is not defined"), std::string::npos) << built.output;
    EXPECT_EQ(built.output.find("contains errors or warnings"), std::string::npos) << built.output;
    EXPECT_NE(built.output.find("Build succeeded."), std::string::npos) << built.output;
    const std::string linkFile = readText(scratch.dir / "Debug/demo_Debug.linkcmd");
    EXPECT_NE(linkFile.find("DEFINE __heapbot"), std::string::npos) << linkFile;

    ToolRun run = runTool(scratch.dir / "Debug", "simrun", {"demo.hex"});
    EXPECT_NE(run.output.find("HALT"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("HL=00000A"), std::string::npos) << run.output;
  }
}

// The bundled C example, as the main job of ./run builds it: a C module
// with printf calling an assembly module, its UART0 output checked.
TEST(IdeBuild, BundledCExampleBuildsAndPrints) {
  Scratch scratch("rt_c_example");
  if (std::string why = whyCannotRunC(scratch.dir); !why.empty()) GTEST_SKIP() << why;
  const fs::path example = fs::path(buildDir()) / "src/examples/hello";
  for (const auto& entry : fs::directory_iterator(example))
    fs::copy_file(entry.path(), scratch.dir / entry.path().filename());
  ToolRun built = runTool(scratch.dir, "projtool", {"build", "hello.velmoraproj"});
  ASSERT_EQ(built.status, 0) << built.output;
  ToolRun run = runTool(scratch.dir / "Debug", "simrun", {"-driver", "-cpu", "VexaP53", "-uart0", "-", "hello.hex"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Hello from the Vexa\nsum of 3i+1 for i = 1..10: 175\n"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace velmora::rt::test
