// Programs whose lists grow with the source, each built as a user builds
// it (vexacc -asm) and, where the program fits the simulator's memory,
// linked and run to its HALT: a list goes through the intermediate files
// as a chain of records thousands long (a switch's cases, a call's
// arguments, an initialiser's elements), which every pass must write and
// read back however long it is; an else-if chain is a statement within a
// statement as deep as it is long. What each program leaves in `out` is what
// the host computes from the same cases. Deep nesting the source really
// has is still refused, with a message.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tool_folder.h"

namespace velmora::ir {
namespace {

namespace fs = std::filesystem;
using cg::testing::ToolFolder;

constexpr int kLong = 5000;  // longer than any nesting a pass accepts

// A switch of `cases` cases, each a value of its own, asked for a few
// selectors in and out of its range.
std::string switch_program(int cases, const std::vector<int>& selectors) {
  std::string s = "unsigned long out[8];\nunsigned long f(int s)\n{\n  unsigned long r = 0;\n  switch (s) {\n";
  for (int i = 0; i < cases; ++i)
    s += "  case " + std::to_string(i) + ": r = " + std::to_string(i * 7919 % 100003) +
         "UL + (unsigned long)s; break;\n";
  s += "  default: r = 77; break;\n  }\n  return r;\n}\n\nint main(void)\n{\n";
  for (size_t k = 0; k < selectors.size(); ++k)
    s += "  out[" + std::to_string(k) + "] = f(" + std::to_string(selectors[k]) + ");\n";
  return s + "  return 0;\n}\n";
}
// The same values through a chain of `cases` else-ifs.
std::string else_if_program(int cases, const std::vector<int>& selectors) {
  std::string s = "unsigned long out[8];\nunsigned long f(int s)\n{\n";
  for (int i = 0; i < cases; ++i)
    s += std::string(i ? "  else if" : "  if") + " (s == " + std::to_string(i) + ") return " +
         std::to_string(i * 7919 % 100003) + "UL + (unsigned long)s;\n";
  s += "  else return 77;\n}\n\nint main(void)\n{\n";
  for (size_t k = 0; k < selectors.size(); ++k)
    s += "  out[" + std::to_string(k) + "] = f(" + std::to_string(selectors[k]) + ");\n";
  return s + "  return 0;\n}\n";
}
uint32_t switch_value(int cases, int s) { return s >= 0 && s < cases ? uint32_t(s * 7919 % 100003 + s) : 77; }

// A table of `count` bytes read at a few indices.
std::string table_program(int count, const std::vector<int>& indices) {
  std::string s = "unsigned long out[8];\nunsigned char t[" + std::to_string(count) + "] = {";
  for (int i = 0; i < count; ++i) s += (i ? ", " : "") + std::to_string(i * 37 % 251);
  s += "};\n\nint main(void)\n{\n";
  for (size_t k = 0; k < indices.size(); ++k)
    s += "  out[" + std::to_string(k) + "] = t[" + std::to_string(indices[k]) + "];\n";
  return s + "  return 0;\n}\n";
}

// A call of `count` arguments: more than the frame the simulator's RAM
// holds, so it is compiled and assembled only.
std::string call_program(int count) {
  std::string s = "long g(int n, ...);\nlong f(void)\n{\n  return g(";
  for (int i = 0; i < count; ++i) s += (i ? ", " : "") + std::to_string(i % 100);
  return s + ");\n}\n";
}

std::string nested_parentheses(int depth) {
  return "int f(int a)\n{\n  return " + std::string(size_t(depth), '(') + "a" + std::string(size_t(depth), ')') +
         ";\n}\n";
}

struct Shape {
  const char* name;
  std::function<std::string()> source;
  std::vector<uint32_t> out;  // empty: compiled only
  const char* refusal;        // the message of a program refused, or null
};

// The tools of the build tree with room for a long compilation under the
// sanitizers.
constexpr int kLongRun = 1800000;

std::vector<Shape> shapes() {
  const std::vector<int> selectors = {0, 1, 2, kLong / 2 + 1, kLong - 1, kLong, -3, 3 * kLong + 5};
  std::vector<uint32_t> cases;
  for (int s : selectors) cases.push_back(switch_value(kLong, s));
  const std::vector<int> indices = {0, 1, 4095, 4096, 4097, kLong / 2, kLong - 2, kLong - 1};
  std::vector<uint32_t> bytes;
  for (int i : indices) bytes.push_back(uint32_t(i * 37 % 251));
  return {
      {"switch of 5,000 cases", [=] { return switch_program(kLong, selectors); }, cases, nullptr},
      {"chain of 5,000 else-ifs", [=] { return else_if_program(kLong, selectors); }, cases, nullptr},
      {"table of 5,000 bytes", [=] { return table_program(kLong, indices); }, bytes, nullptr},
      {"call of 5,000 arguments", [] { return call_program(kLong); }, {}, nullptr},
      {"10,000 nested parentheses", [] { return nested_parentheses(10000); }, {}, "Nesting too deep"},
  };
}

TEST(LongChains, CompileAndRunToTheHostsResults) {
  for (const char* tool : {"vexacc", "vexafe", "vexaopt", "vexacg", "vexaasm", "vexalink", "simrun"})
    if (!ToolFolder::has_tool(tool)) GTEST_SKIP() << "the tree has no " << tool;
  if (!fs::exists(ToolFolder::build_path("lib/std/crt.lib"))) GTEST_SKIP() << "no run-time library yet";
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    ToolFolder folder("longchains");
    folder.write("p.c", shape.source());
    platform::RunResult cc = folder.run("vexacc", {"-asm", "-nolink", "-cpu:VexaP53", "p.c"}, kLongRun);
    ASSERT_FALSE(cc.timedOut);
    if (shape.refusal) {
      EXPECT_NE(cc.status.code, 0) << cc.output;
      EXPECT_NE(cc.output.find(shape.refusal), std::string::npos) << cc.output;
      EXPECT_FALSE(fs::exists(folder.dir / "p.obj"));
      continue;
    }
    ASSERT_EQ(cc.status.code, 0) << cc.output;
    ASSERT_TRUE(fs::exists(folder.dir / "p.obj")) << cc.output;
    if (shape.out.empty()) continue;
    folder.write("p.lnk", ToolFolder::megabyte_rom_link_file("p"));
    platform::RunResult link = folder.run("vexalink", {"@p.lnk"}, kLongRun);
    ASSERT_EQ(link.status.code, 0) << link.output;
    std::smatch at;
    const std::string map = folder.read("p.map");
    ASSERT_TRUE(std::regex_search(map, at, std::regex("\n_out\\s+D:([0-9A-F]+)"))) << map.substr(0, 2000);
    platform::RunResult run = folder.run("simrun", {"-dump", at[1].str() + ",20", "p.lod"}, kLongRun);
    ASSERT_EQ(run.status.code, 0) << run.output;
    const std::vector<uint8_t> got = ToolFolder::dumped_bytes(run.output);
    ASSERT_GE(got.size(), 4 * shape.out.size()) << run.output;
    for (size_t k = 0; k < shape.out.size(); ++k) {
      const uint32_t value = got[4 * k] | got[4 * k + 1] << 8 | got[4 * k + 2] << 16 | uint32_t(got[4 * k + 3]) << 24;
      EXPECT_EQ(value, shape.out[k]) << "out[" << k << "]";
    }
  }
}

}  // namespace
}  // namespace velmora::ir
