// Floating constants that are infinities, end to end: a C program whose
// constants overflow compiles with the front end's warning (vexacc -asm
// -link), and the simulator's memory holds, for each variable, the bits the
// host's own IEEE arithmetic gives for the same text. The code generator's
// lines for a double infinity go through vexaasm too, against the host's
// double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "cg_fixture.h"
#include "tool_folder.h"

namespace velmora::cg::testing {
namespace {

namespace fs = std::filesystem;

uint32_t host_single(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

std::vector<uint8_t> little_endian(uint64_t bits, int bytes) {
  std::vector<uint8_t> v;
  for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(bits >> (8 * i)));
  return v;
}

// A variable of the program, its initialiser as the C text, the value the
// host computes for it (doubles are 32 bits wide on the target, so every
// value is the host's float of it).
struct Variable {
  const char* name;
  const char* declaration;
  float host;
};

const float kInf = std::numeric_limits<float>::infinity();

// Initialised data, a folded overflow, finite neighbours that keep their
// decimal text, and two variables main stores constants into.
const Variable kVariables[] = {
    {"a", "double a = 1e309;", float(std::strtod("1e309", nullptr))},
    {"b", "double b = -1e309;", float(std::strtod("-1e309", nullptr))},
    {"c", "float c = 1e39f;", std::strtof("1e39", nullptr)},
    {"d", "float d = -1e39f;", std::strtof("-1e39", nullptr)},
    {"g", "float g = 1e38f * 10.0f;", std::strtof("1e38", nullptr) * 10.0f},
    {"h", "float h = 1.5f;", 1.5f},
    {"i", "float i = -0.1f;", -0.1f},
    {"k", "float k;", -kInf},
    {"l", "double l;", kInf},
};
const char kMain[] = "int main(void) { k = -1e39f; l = 1e309; return 0; }\n";

// The address of a public name in the linker's map ("_a   D:00B9 t ...").
uint32_t address_in_map(const std::string& map, const std::string& name) {
  size_t line = map.find("\n" + name + " ");
  if (line == std::string::npos) return 0;
  size_t colon = map.find(':', line + 1);
  return uint32_t(std::stoul(map.substr(colon + 1, 6), nullptr, 16));
}

TEST(Infinities, ConstantsThatOverflowCompileToTheInfinityOfTheirSign) {
  for (const char* tool : {"vexacc", "vexafe", "vexaopt", "vexacg", "vexaasm", "vexalink", "simrun"})
    if (!ToolFolder::has_tool(tool)) GTEST_SKIP() << "the tree has no " << tool;
  if (!fs::exists(ToolFolder::build_path("lib/std/crt.lib"))) GTEST_SKIP() << "the run-time library is not built yet";
  ToolFolder folder("infinity");
  std::string program;
  for (const Variable& v : kVariables) program += std::string(v.declaration) + "\n";
  folder.write("t.c", program + kMain);

  platform::RunResult cc = folder.run("vexacc", {"-asm", "-link", "-keepasm", "-map", "-of:intel", "t.c"});
  ASSERT_EQ(cc.status.code, 0) << cc.output;
  EXPECT_NE(cc.output.find("WARNING (159) Floating constant \"1e309\" is out of range"), std::string::npos)
      << cc.output;
  EXPECT_EQ(cc.output.find("ERROR"), std::string::npos) << cc.output;
  const std::string src = folder.read("t.src");
  EXPECT_EQ(src.find("\tDF\t+INF"), std::string::npos) << src;
  EXPECT_EQ(src.find("\tDF\t-INF"), std::string::npos) << src;
  EXPECT_NE(src.find("\tDF\t1.5\n"), std::string::npos) << src;  // finite constants as before

  const std::string map = folder.read("t.map");
  std::vector<std::string> args;
  for (const Variable& v : kVariables) {
    uint32_t address = address_in_map(map, std::string("_") + v.name);
    ASSERT_NE(address, 0u) << v.name << "\n" << map;
    char range[32];
    std::snprintf(range, sizeof range, "%X,4", address);
    args.insert(args.end(), {"-dump", range});
  }
  args.push_back("t.hex");
  platform::RunResult run = folder.run("simrun", args);
  ASSERT_EQ(run.status.code, 0) << run.output;
  ASSERT_NE(run.output.find("HALT"), std::string::npos) << run.output;
  std::vector<uint8_t> got = ToolFolder::dumped_bytes(run.output);
  ASSERT_EQ(got.size(), 4 * std::size(kVariables)) << run.output;
  for (size_t n = 0; n < std::size(kVariables); ++n) {
    const uint32_t bits = uint32_t(got[4 * n]) | uint32_t(got[4 * n + 1]) << 8 | uint32_t(got[4 * n + 2]) << 16 |
                          uint32_t(got[4 * n + 3]) << 24;
    EXPECT_EQ(bits, host_single(kVariables[n].host)) << kVariables[n].declaration << "\n" << src;
  }
  EXPECT_TRUE(std::isinf(kVariables[0].host) && std::isinf(kVariables[4].host));  // the reference is what it says
}

// A double of 64 bits reaches the code generator only from an intermediate
// file of another front end; its infinities assemble to the host's double.
struct DoubleLines : CgFixture {};

TEST_F(DoubleLines, AssembleToTheHostsInfinities) {
  if (!ToolFolder::has_tool("vexaasm")) GTEST_SKIP() << "the tree has no vexaasm";
  select_space(cx, sec::DATA_SECT);
  EMIT(cx, ".DEFINE_DOUBLE", {kFloatPosInf});
  EMIT(cx, ".DEFINE_DOUBLE", {kFloatNegInf});
  EMIT(cx, ".DEFINE_DOUBLE", {kFloatOne});
  EMIT(cx, ".FILE_END");
  ToolFolder folder("infinity-dd");
  folder.write("d.src", flushed());
  platform::RunResult a = folder.run("vexaasm", {"-cpu:VexaR26", "-list", "d.src"});
  ASSERT_EQ(a.status.code, 0) << a.output;
  EXPECT_EQ(a.output.find("ERROR"), std::string::npos) << a.output;
  // The object bytes of the listing's lines, in memory order.
  std::vector<uint8_t> bytes;
  std::istringstream listing(folder.read("d.lst"));
  for (std::string line; std::getline(listing, line);) {
    std::istringstream fields(line);
    std::string pc, word;
    if (!(fields >> pc) || pc.size() != 6 || pc.find_first_not_of("0123456789ABCDEF") != std::string::npos) continue;
    while (fields >> word && word.size() == 8 && word.find_first_not_of("0123456789ABCDEF") == std::string::npos)
      for (size_t i = 0; i < 8; i += 2) bytes.push_back(uint8_t(std::stoul(word.substr(i, 2), nullptr, 16)));
  }
  std::vector<uint8_t> expected;
  for (double d : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1.0}) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    std::vector<uint8_t> b = little_endian(bits, 8);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  EXPECT_EQ(bytes, expected) << folder.read("d.lst");
}

}  // namespace
}  // namespace velmora::cg::testing
