// Repeated runs moved into a routine of their own, checked through the
// real tools: the size the pass reckons with is what the assembler makes of
// each instruction, and a program whose main repeats its calls gets
// smaller and still computes what the host computes (the program itself
// runs with the end-to-end programs).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "optim.h"
#include "tool_folder.h"

namespace velmora::cg {
namespace {

namespace fs = std::filesystem;

bool has_tools() {
  for (const char* tool : {"vexacc", "vexafe", "vexaopt", "vexacg", "vexaasm"})
    if (!testing::ToolFolder::has_tool(tool)) return false;
  return true;
}

std::string compile(testing::ToolFolder& folder, const std::string& name, std::vector<std::string> options) {
  const std::string source = name + ".c";
  if (!fs::exists(folder.dir / source))
    fs::copy_file(fs::path(VELMORA_TEST_DATA) / "tests" / name / source, folder.dir / source);
  std::vector<std::string> args = {"-asm", "-nolink", "-keepasm", "-keeplst"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(source);
  folder.run("vexacc", args);
  return folder.read(name + ".lst");
}

// Every instruction of the listings of the test programs, at each level:
// the estimate gives the bytes the assembler encoded. Jumps are left out,
// since the assembler picks their length by distance.
TEST(Outline, EstimatesGiveTheAssemblersBytes) {
  if (!has_tools()) GTEST_SKIP() << "the tree has no compiler";
  testing::ToolFolder folder("estimate");
  const std::regex line("^[0-9A-F]{6} ((?:[0-9A-F]{2,8} ?)+)\\s+A\\s+\\d+\\s+\\t([A-Z0-9.]+)\\t?([^\\t;]*)");
  int checked = 0;
  std::string wrong;
  for (const char* name : {"pairs", "compares", "frames", "divides", "outline", "volatile"})
    for (const char* level : {"", "-noopt", "-optsize", "-fastcall"}) {
      std::vector<std::string> options;
      if (*level) options.push_back(level);
      std::istringstream lst(compile(folder, name, options));
      for (std::string text; std::getline(lst, text);) {
        std::smatch m;
        if (!std::regex_search(text, m, line)) continue;
        const std::string mnemonic = m[2], operands = std::regex_replace(m[3].str(), std::regex("\\s+$"), "");
        if (mnemonic == "JR" || mnemonic == "JP" || mnemonic == "DJNZ" || mnemonic.starts_with("D")) continue;
        std::string object = m[1];
        object.erase(std::remove(object.begin(), object.end(), ' '), object.end());
        const int bytes = int(object.size() / 2);
        ++checked;
        const int estimate = estimated_bytes(mnemonic, operands);
        if (estimate != bytes)
          wrong +=
              mnemonic + "\t" + operands + ": " + std::to_string(estimate) + " for " + std::to_string(bytes) + "\n";
      }
    }
  EXPECT_GT(checked, 2000);
  EXPECT_EQ(wrong, "");
}

// The three calls main repeats outside loops become one routine each time
// they repeat; the loop's repeats stay in place, and so does the recursive
// function's.
TEST(Outline, RepeatsOutsideLoopsMoveIntoOneRoutine) {
  if (!has_tools()) GTEST_SKIP() << "the tree has no compiler";
  testing::ToolFolder folder("outline");
  compile(folder, "outline", {});
  const std::string outlined = folder.read("outline.src");
  compile(folder, "outline", {"-debug"});
  const std::string inPlace = folder.read("outline.src");
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_GE(count(outlined, "\tCALL\tL__"), 3) << outlined;
  EXPECT_EQ(count(inPlace, "\tCALL\tL__"), 0) << inPlace;
  // The loop in main calls mix four times a round, and walk calls it twice
  // on each level of its recursion: all in place. (Walk's code ends at its
  // symbol table; it may return at more than one place.)
  const size_t loop = outlined.find("_walk:");
  ASSERT_NE(loop, std::string::npos);
  const size_t end = outlined.find("* _walk *", loop);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(count(outlined.substr(loop, end - loop), "\tCALL\t_mix"), 2) << outlined;
}

}  // namespace
}  // namespace velmora::cg
