// 32-bit shifts, masks, rotations and complements as C code: a table of
// expressions of a value x and a count k, each compiled by vexacc into a
// function of its own, run over values with every byte pattern and counts
// from 0 to 31 on simrun, and every result compared with the host's. They
// cover a shift by a constant followed by an AND, OR or XOR with a
// constant (bytes the constant keeps, decides, complements or combines), a
// pair of shifts of one value by whole bytes combined into a rotation,
// whole bytes of a value moved, cleared and combined, right shifts
// truncated to 8 or 16 bits, shifts of 16 to 32 bits by a count widened
// from 8, 16 or 24 bits, and complements and negations.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "tool_run.h"

namespace velmora::cg {
namespace {

namespace fs = std::filesystem;

// Each expression is C for the target and C++ for the host alike: x is
// uint32_t, k uint8_t, and a constant's UL only widens the host's
// arithmetic above the 32 bits the result keeps.
struct Expression {
  const char* text;
  uint32_t (*host)(uint32_t x, uint8_t k);
};

#define EXPRESSION(e)                                                      \
  {                                                                        \
#e, [](uint32_t x, uint8_t k) -> uint32_t { (void)k; return uint32_t(e); } \
  }
const Expression kExpressions[] = {
    // A shift right by a constant, then a constant over its bytes.
    EXPRESSION((x >> 1) & 0x55555555UL),
    EXPRESSION((x >> 2) & 0x33333333UL),
    EXPRESSION((x >> 1) & 0xFF0000FFUL),
    EXPRESSION((x >> 2) | 0x00FFFF00UL),
    EXPRESSION((x >> 1) ^ 0xFF00FF0FUL),
    EXPRESSION((x >> 3) & 0x1F1F1F1FUL),
    EXPRESSION((x >> 4) & 0x0F0F0F0FUL),
    EXPRESSION((x >> 5) & 0x12000034UL),
    EXPRESSION((x >> 6) | 0x80000001UL),
    EXPRESSION((x >> 7) ^ 0xFFFF00FFUL),
    EXPRESSION((x >> 5) & 0xFFFF00FFUL),
    EXPRESSION((uint32_t)((int32_t)x >> 1) & 0x7FFFFFF0UL),
    EXPRESSION((uint32_t)((int32_t)x >> 3) ^ 0x0000FFFFUL),
    EXPRESSION((uint32_t)((int32_t)x >> 6) | 0x00F000F0UL),
    EXPRESSION(((x >> 2) & 0x33333333UL) | ((x & 0x33333333UL) << 2)),
    EXPRESSION(((x >> 4) & 0x0F0F0F0FUL) + ((x & 0x0F0F0F0FUL) << 4)),
    // Rotations by whole bytes, combined by OR, ADD or XOR.
    EXPRESSION((x << 8) | (x >> 24)),
    EXPRESSION((x >> 8) | (x << 24)),
    EXPRESSION((x << 16) | (x >> 16)),
    EXPRESSION((x >> 16) + (x << 16)),
    EXPRESSION((x << 24) ^ (x >> 8)),
    EXPRESSION((x >> 24) + (x << 8)),
    // Whole bytes moved, cleared and combined: swapped, reversed, some
    // kept where they are, one wanted twice.
    EXPRESSION(((x >> 8) & 0x00FF00FFUL) | ((x & 0x00FF00FFUL) << 8)),
    EXPRESSION((x >> 24) | ((x >> 8) & 0xFF00UL) | ((x << 8) & 0xFF0000UL) | (x << 24)),
    EXPRESSION(((x >> 16) & 0xFFUL) | ((x << 16) & 0xFF0000UL) | (x & 0xFF00UL)),
    EXPRESSION(((x << 8) & 0xFF00FF00UL) + ((x >> 8) & 0x00FF00FFUL)),
    EXPRESSION((x >> 24) ^ (x & 0x00FFFF00UL)),
    EXPRESSION((x >> 16) | (x << 24)),
    EXPRESSION(((x << 8) & 0xFF00UL) | ((x << 16) & 0xFF0000UL) | (x >> 24)),
    EXPRESSION((x & 0xFF00FF00UL) | ((x >> 16) & 0xFFUL) | ((x << 16) & 0xFF0000UL)),
    // A value in registers shifted right and truncated.
    EXPRESSION((uint16_t)((x + k) >> 16)),
    EXPRESSION((uint16_t)((x + k) >> 8)),
    EXPRESSION((uint16_t)((int32_t)(x + k) >> 16)),
    EXPRESSION((uint8_t)((x ^ k) >> 24)),
    EXPRESSION((uint8_t)((x - k) >> 16)),
    EXPRESSION((uint8_t)((x + k) >> 8)),
    EXPRESSION((uint16_t)((x + k) >> 3)),
    EXPRESSION((uint16_t)((x ^ k) >> 7)),
    EXPRESSION((uint16_t)((x - k) >> 11)),
    EXPRESSION((uint16_t)((int32_t)(x + k) >> 9)),
    EXPRESSION((uint8_t)((x + k) >> 1)),
    EXPRESSION((uint8_t)((x + k) >> 5)),
    EXPRESSION((uint8_t)((x - k) >> 13)),
    EXPRESSION((uint8_t)((int32_t)(x ^ k) >> 19)),
    // Counts of 8, 16 and 24 bits.
    EXPRESSION(x >> k),
    EXPRESSION(x << k),
    EXPRESSION((uint32_t)((int32_t)x >> k)),
    EXPRESSION(x >> (uint16_t)(k + 1u) % 32u),
    EXPRESSION(x << ((32u - k) & 31u)),
    EXPRESSION((x >> k) | (x << ((32u - k) & 31u))),
    EXPRESSION((uint32_t)((int32_t)x >> (int)(k & 15u))),
    EXPRESSION((uint16_t)((uint16_t)x >> (k & 15u))),
    EXPRESSION((uint16_t)((uint16_t)x << (k & 15u))),
    EXPRESSION((uint16_t)((int16_t)x >> (k & 15u))),
    EXPRESSION(((unsigned)x & 0xFFFFu) << (k & 7u) & 0xFFFFu),
    EXPRESSION((unsigned)(x & 0xFFFFFu) >> (k & 15u)),
    EXPRESSION((int)(x & 0x7FFFFu) >> (k % 19u)),
    EXPRESSION((uint16_t)((uint16_t)x >> (uint8_t)(k >> 1))),
    EXPRESSION((uint16_t)((uint16_t)x << (uint8_t)(k >> 1))),
    EXPRESSION((unsigned)(x & 0xFFFFFu) >> (uint8_t)(k >> 1)),
    // Complements and negations, of 32 bits and of fewer.
    EXPRESSION(~x),
    EXPRESSION(0UL - x),
    EXPRESSION(x&(0UL - x)),
    EXPRESSION(~(x >> k) & x),
    EXPRESSION((uint16_t) ~(uint16_t)x),
    EXPRESSION((uint16_t)(0u - (uint16_t)x)),
    EXPRESSION(~(unsigned)(uint16_t)x & 0xFFFFu),
};
#undef EXPRESSION

const uint32_t kValues[] = {0,           0xFFFFFFFFu, 0x80000000u, 0x00000001u, 0x12345678u, 0x89ABCDEFu,
                            0x00FF00FFu, 0xFF00FF00u, 0x7F80017Eu, 0xC3A5965Au, 0x00800080u, 0xDEADBEEFu};
constexpr int kCounts = 32;

using test::read;
using test::run;
using test::Scratch;
using test::ToolRun;

// The program: a function per expression, called for every value and
// count (the value and the count from tables in RAM, so that nothing is
// known when the functions are compiled); each expression's results for a
// count are folded into its word of `out` in the order of the values (h *
// 33 + r, which loses no bit of an error).
std::string program() {
  std::string text = "#include <stdint.h>\n";
  const size_t n = std::size(kExpressions);
  text +=
      "uint32_t out[" + std::to_string(n * kCounts) + "];\nuint32_t xs[" + std::to_string(std::size(kValues)) + "] = {";
  for (uint32_t v : kValues) text += std::to_string(v) + "UL, ";
  text += "};\nuint8_t ks[" + std::to_string(kCounts) + "];\n";
  for (size_t i = 0; i < n; ++i)
    text += "uint32_t f" + std::to_string(i) + "(uint32_t x, uint8_t k) { return " + kExpressions[i].text + "; }\n";
  text += "int main(void) {\n  uint8_t v, c;\n  uint32_t x;\n";
  text += "  for (c = 0; c < " + std::to_string(kCounts) + "; c++) ks[c] = c;\n";
  text += "  for (v = 0; v < " + std::to_string(std::size(kValues)) + "; v++) {\n    for (c = 0; c < " +
          std::to_string(kCounts) + "; c++) {\n      x = xs[v] + c;\n";
  for (size_t i = 0; i < n; ++i)
    text += "      out[" + std::to_string(i * kCounts) + " + c] = out[" + std::to_string(i * kCounts) +
            " + c] * 33UL + f" + std::to_string(i) + "(x, ks[c]);\n";
  text += "    }\n  }\n  return 0;\n}\n";
  return text;
}

// The bytes simrun's dump prints from `at` ("00A0D3: 12 34 ..." lines).
std::vector<uint8_t> dumped(const std::string& report, uint32_t at, size_t count) {
  std::vector<uint8_t> bytes(count);
  std::vector<bool> seen(count);
  static const std::regex line(R"(^([0-9A-Fa-f]{6}):((?: [0-9A-Fa-f]{2})+))");
  std::istringstream in(report);
  std::smatch m;
  for (std::string text; std::getline(in, text);) {
    if (!std::regex_search(text, m, line)) continue;
    uint32_t a = uint32_t(std::stoul(m[1], nullptr, 16));
    std::istringstream hex(m[2]);
    for (std::string b; hex >> b; ++a)
      if (a >= at && a < at + count) {
        bytes[a - at] = uint8_t(std::stoul(b, nullptr, 16));
        seen[a - at] = true;
      }
  }
  for (bool s : seen)
    if (!s) return {};
  return bytes;
}

TEST(WideBits, ShiftsMasksAndRotationsOfALongGiveTheHostsResultsAtEveryLevel) {
  const std::string source = program();
  const size_t n = std::size(kExpressions), results = n * kCounts;
  for (const char* level : {"-noopt", "", "-optsize", "-optspeed"}) {
    SCOPED_TRACE(*level ? level : "defaults");
    Scratch s("wide-bits");
    ASSERT_FALSE(s.dir.empty());
    std::ofstream(s.dir / "m.c") << source;
    std::vector<std::string> args = {"-asm", "-link", "-map", "-keepasm", "-quiet"};
    if (*level) args.push_back(level);
    args.push_back("m.c");
    ToolRun cc = run(s.dir, "vexacc", args);
    ASSERT_TRUE(fs::exists(s.dir / "m.lod")) << cc.text;
    std::smatch m;
    const std::string map = read(s.dir / "m.map");
    ASSERT_TRUE(std::regex_search(map, m, std::regex(R"(\n_out\s+D:([0-9A-Fa-f]+))"))) << map;
    const uint32_t at = uint32_t(std::stoul(m[1], nullptr, 16));
    char dump[40];
    std::snprintf(dump, sizeof dump, "%X,%zu", at, results * 4);
    ToolRun sim = run(s.dir, "simrun", {"-max-cycles", "200000000", "-dump", dump, "m.lod"});
    ASSERT_EQ(sim.status, 0) << sim.text;
    const std::vector<uint8_t> bytes = dumped(sim.text, at, results * 4);
    ASSERT_EQ(bytes.size(), results * 4) << sim.text;
    for (size_t i = 0; i < n; ++i) {
      int wrong = 0;
      for (int c = 0; c < kCounts; ++c) {
        uint32_t expected = 0;
        for (uint32_t v : kValues) expected = expected * 33 + kExpressions[i].host(v + uint32_t(c), uint8_t(c));
        const uint8_t* b = &bytes[(i * kCounts + c) * 4];
        const uint32_t got = b[0] | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        if (got != expected && wrong++ < 3)
          ADD_FAILURE() << kExpressions[i].text << " with k = " << c << ": " << std::hex << got << ", the host "
                        << expected;
      }
    }
  }
}

}  // namespace
}  // namespace velmora::cg
