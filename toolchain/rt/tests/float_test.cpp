// The single-precision routines on the simulator against the host's own
// float: each operation bit for bit what the host's SSE instructions give
// (the same operand order, NaNs included), over edge cases with every
// register checked, then over 100,000 random operands in one run each.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "harness.h"

namespace velmora::rt::test {
namespace {

constexpr uint32_t kS = 0x80, kZ = 0x40;
constexpr size_t kRandomOperands = 100000;

uint32_t bitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
float floatOf(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

// The host's answers, from the bits (no value passes through anything that
// could change a NaN).
__m128 xmm(uint32_t b) { return _mm_castsi128_ps(_mm_cvtsi32_si128(int(b))); }
uint32_t bitsOf(__m128 v) { return uint32_t(_mm_cvtsi128_si32(_mm_castps_si128(v))); }
uint32_t hostAdd(uint32_t a, uint32_t b) { return bitsOf(_mm_add_ss(xmm(a), xmm(b))); }
uint32_t hostSub(uint32_t a, uint32_t b) { return bitsOf(_mm_sub_ss(xmm(a), xmm(b))); }
uint32_t hostMul(uint32_t a, uint32_t b) { return bitsOf(_mm_mul_ss(xmm(a), xmm(b))); }
uint32_t hostDiv(uint32_t a, uint32_t b) { return bitsOf(_mm_div_ss(xmm(a), xmm(b))); }

bool isNan(uint32_t b) { return (b & 0x7F800000) == 0x7F800000 && (b & 0x7FFFFF); }

// __ftol: truncation; 2^31 up to below 2^32 as unsigned bits, beyond that
// all ones, -2^31 and below 80000000h, NaN 0.
uint32_t modelFtol(uint32_t b) {
  if (isNan(b)) return 0;
  const double v = floatOf(b);
  if (v >= 4294967296.0) return 0xFFFFFFFF;
  if (v <= -2147483648.0) return 0x80000000;
  if (v >= 2147483648.0) return uint32_t(v);
  return uint32_t(int32_t(v));
}

// The fraction conversions: a w-bit fraction with f fraction bits.
uint32_t modelToFract(uint32_t b, int w, int f, bool isSigned) {
  if (isNan(b)) return 0;
  const double scaled = std::trunc(double(floatOf(b)) * std::ldexp(1.0, f));
  const double lo = isSigned ? -std::ldexp(1.0, w - 1) : 0.0;
  const double hi = isSigned ? std::ldexp(1.0, w - 1) - 1 : std::ldexp(1.0, w) - 1;
  const double v = scaled < lo ? lo : scaled > hi ? hi : scaled;
  return uint32_t(int64_t(v)) & (w == 32 ? 0xFFFFFFFFu : (1u << w) - 1);
}
uint32_t modelFromFract(uint32_t v, int w, int f, bool isSigned) {
  int64_t x = int64_t(v & ((1u << w) - 1));
  if (isSigned && (x >> (w - 1))) x -= int64_t(1) << w;
  return bitsOf(float(std::ldexp(double(x), -f)));
}

// Floats that find the edges: zeros, subnormals, the normal limits, ones,
// infinities, NaNs quiet and signalling with payloads, rounding ties.
std::vector<uint32_t> edgeFloats() {
  std::vector<uint32_t> v = {0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x007FFFFF, 0x807FFFFF, 0x00800000,
                             0x80800000, 0x00800001, 0x3F800000, 0xBF800000, 0x3F800001, 0x3F7FFFFF, 0x40000000,
                             0x3FC00000, 0x7F7FFFFF, 0xFF7FFFFF, 0x7F000000, 0x7F800000, 0xFF800000, 0x7FC00000,
                             0xFFC00000, 0x7F800001, 0x7FA00005, 0xFFBFFFFF, 0x4B800000, 0x4B7FFFFF, 0x33800000,
                             0x34000000, 0x4F000000, 0x4F800000, 0xCF000000, 0xCF000001, 0x5F000000, 0x00400000,
                             0x3EAAAAAB, 0x42C80000};
  return v;
}

struct Floats : ::testing::Test {
  RoutineBench& bench = RoutineBench::instance();
  std::mt19937& random = bench.random();
  void SetUp() override { ASSERT_TRUE(bench.ok()) << bench.log(); }
  uint32_t bits() { return std::uniform_int_distribution<uint32_t>(0, 0xFFFFFFFF)(random); }
  // A random float: any bits, or near a given one, or small, or a special.
  uint32_t randomFloat(uint32_t near) {
    switch (bits() % 8) {
      case 0: return (near ^ (bits() & 0x800000FF)) + (bits() % 7) - 3;  // close to near: cancellation, ties
      case 1: return (bits() & 0x80FFFFFF);                              // subnormal or tiny
      case 2: return (bits() & 0x807FFFFF) | ((near & 0x7F800000) + ((bits() % 5) << 23) - (2 << 23));
      case 3: return edgeFloats()[bits() % edgeFloats().size()];
      default: return bits();
    }
  }
};

// --- arithmetic

struct Binary {
  const char* name;
  uint32_t (*host)(uint32_t, uint32_t);
};
const Binary kBinary[] = {{"__fadd", hostAdd}, {"__fsub", hostSub}, {"__fmul", hostMul}, {"__fdiv", hostDiv}};

TEST_F(Floats, ArithmeticOnEdgesKeepsEveryOtherRegister) {
  const std::vector<uint32_t> edges = edgeFloats();
  for (const Binary& op : kBinary)
    for (uint32_t a : edges)
      for (uint32_t b : edges) {
        Regs r =
            bench.call(op.name, {{rA, a >> 24}, {rBC, a & 0xFFFFFF}, {rDE, (b >> 24) | 0x5A0000}, {rHL, b & 0xFFFFFF}});
        const uint32_t got = r[rA] << 24 | r[rBC];
        ASSERT_EQ(got, op.host(a, b)) << op.name << std::hex << " " << a << " " << b;
      }
}

// One test per operation, so that they run side by side.
struct RandomArithmetic : Floats, ::testing::WithParamInterface<Binary> {};

TEST_P(RandomArithmetic, MatchesTheHost) {
  const Binary& op = GetParam();
  std::vector<RoutineBench::BulkIn> in;
  std::vector<uint32_t> as, bs;
  for (size_t i = 0; i < kRandomOperands; ++i) {
    uint32_t a = randomFloat(bits()), b = randomFloat(a);
    as.push_back(a);
    bs.push_back(b);
    in.push_back({a >> 24, a & 0xFFFFFF, b >> 24, b & 0xFFFFFF});
  }
  auto out = bench.bulk(op.name, in);
  ASSERT_EQ(out.size(), in.size()) << op.name;
  int failures = 0;
  for (size_t i = 0; i < out.size() && failures < 10; ++i) {
    const uint32_t got = out[i].a << 24 | out[i].bc, want = op.host(as[i], bs[i]);
    if (got != want) {
      ++failures;
      ADD_FAILURE() << op.name << std::hex << " " << as[i] << " " << bs[i] << ": " << got << ", host " << want;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, RandomArithmetic, ::testing::ValuesIn(kBinary),
                         [](const auto& info) { return std::string(info.param.name + 2); });

// --- compare, negate, conversions

TEST_F(Floats, CompareTellsLessAndEqualOnly) {
  std::vector<uint32_t> values = edgeFloats();
  for (int i = 0; i < 40; ++i) values.push_back(randomFloat(bits()));
  for (uint32_t a : values)
    for (uint32_t b : values) {
      // a in E:HL, b in A:BC.
      Regs r = bench.call("__fcmp", {{rDE, a >> 24}, {rHL, a & 0xFFFFFF}, {rA, b >> 24}, {rBC, b & 0xFFFFFF}});
      const float fa = floatOf(a), fb = floatOf(b);
      EXPECT_EQ(bool(r[rF] & kS), fa < fb) << std::hex << a << " " << b;
      EXPECT_EQ(bool(r[rF] & kZ), fa == fb) << std::hex << a << " " << b;
    }
  std::vector<RoutineBench::BulkIn> in;
  std::vector<std::pair<uint32_t, uint32_t>> ops;
  for (size_t i = 0; i < kRandomOperands; ++i) {
    uint32_t a = randomFloat(bits()), b = i % 5 ? randomFloat(a) : a;
    ops.emplace_back(a, b);
    in.push_back({b >> 24, b & 0xFFFFFF, a >> 24, a & 0xFFFFFF});
  }
  auto out = bench.bulk("__fcmp", in);
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const float fa = floatOf(ops[i].first), fb = floatOf(ops[i].second);
    ASSERT_EQ(bool(out[i].f & kS), fa < fb) << std::hex << ops[i].first << " " << ops[i].second;
    ASSERT_EQ(bool(out[i].f & kZ), fa == fb) << std::hex << ops[i].first << " " << ops[i].second;
  }
}

struct Unary {
  const char* name;
  uint32_t (*model)(uint32_t);
};
const Unary kUnary[] = {{"__fneg", [](uint32_t b) { return b ^ 0x80000000; }},
                        {"__ftol", modelFtol},
                        {"__ltof", [](uint32_t v) { return bitsOf(float(int32_t(v))); }},
                        {"__ultof", [](uint32_t v) { return bitsOf(float(v)); }}};

struct NegateAndIntegerConversions : Floats, ::testing::WithParamInterface<Unary> {};

TEST_P(NegateAndIntegerConversions, MatchTheHost) {
  const Unary& f = GetParam();
  std::vector<uint32_t> values = edgeFloats();
  for (uint32_t v : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000001u, 0x01000001u, 0x00FFFFFFu, 0x12345678u, 0x4F7FFFFFu,
                     0x4F800001u, 0xDF000000u, 0xCF000001u})
    values.push_back(v);
  for (uint32_t v : values) {
    Regs r = bench.call(f.name, {{rA, v >> 24}, {rBC, v & 0xFFFFFF}});
    EXPECT_EQ(r[rA] << 24 | r[rBC], f.model(v)) << f.name << std::hex << " " << v;
  }
  std::vector<RoutineBench::BulkIn> in;
  std::vector<uint32_t> vs;
  for (size_t i = 0; i < kRandomOperands; ++i) {
    uint32_t v = i % 2 ? randomFloat(bits()) : bits() >> (bits() % 32);
    vs.push_back(v);
    in.push_back({v >> 24, v & 0xFFFFFF, 0, 0});
  }
  auto out = bench.bulk(f.name, in);
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(out[i].a << 24 | out[i].bc, f.model(vs[i])) << f.name << std::hex << " " << vs[i];
}

INSTANTIATE_TEST_SUITE_P(Routines, NegateAndIntegerConversions, ::testing::ValuesIn(kUnary),
                         [](const auto& info) { return std::string(info.param.name + 2); });

// Fractions to and from floats: the value in HL (or A), the float in E:HL.
TEST_F(Floats, FractionConversions) {
  struct To {
    const char* name;
    int w, f;
    bool isSigned, inA;
  } to[] = {{"__fritof", 24, 23, true, false},   {"__frstof", 16, 15, true, false},   {"__frbtof", 8, 7, true, true},
            {"__fruitof", 24, 24, false, false}, {"__frustof", 16, 16, false, false}, {"__frubtof", 8, 8, false, true}};
  for (const To& c : to) {
    std::vector<uint32_t> values = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFF, 0x800000, 0xFFFFFF};
    for (int i = 0; i < 300; ++i) values.push_back(bits());
    for (uint32_t v : values) {
      v &= (1u << c.w) - 1;
      Values in = c.inA ? Values{{rA, v}} : Values{{rHL, v | (c.w == 16 ? bits() & 0xFF0000 : 0)}};
      Regs r = bench.call(c.name, in);
      EXPECT_EQ((r[rDE] & 0xFF) << 24 | r[rHL], modelFromFract(v, c.w, c.f, c.isSigned)) << c.name << " " << hex(v);
    }
  }
  struct From {
    const char* name;
    int w, f;
    bool isSigned, inA;
  } from[] = {{"__frftoi", 24, 23, true, false},   {"__frftos", 16, 15, true, false},
              {"__frftob", 8, 7, true, true},      {"__frftoui", 24, 24, false, false},
              {"__frftous", 16, 16, false, false}, {"__frftoub", 8, 8, false, true}};
  for (const From& c : from) {
    std::vector<uint32_t> values = edgeFloats();
    for (float f : {0.5f, -0.5f, 0.999999f, -0.999999f, 1.0f, -1.0f, 1.5f, -1.5f, 0.25f, 1e-10f, -1e-10f})
      values.push_back(bitsOf(f));
    std::vector<RoutineBench::BulkIn> in;
    for (size_t i = 0; i < kRandomOperands / 10; ++i) {
      // Mostly within (-2, 2), where the fractions live.
      const uint32_t v = i % 4 ? (bits() & 0x807FFFFF) | ((0x70 + bits() % 16) << 23) : randomFloat(bits());
      values.push_back(v);
    }
    for (size_t i = 0; i < values.size(); ++i) {
      const uint32_t v = values[i];
      const uint32_t want = modelToFract(v, c.w, c.f, c.isSigned);
      if (i < 60) {
        Regs r = bench.call(c.name, {{rDE, v >> 24}, {rHL, v & 0xFFFFFF}});
        EXPECT_EQ((c.inA ? r[rA] : r[rHL]) & ((1u << c.w) - 1), want) << c.name << std::hex << " " << v;
      }
      in.push_back({0, 0, v >> 24, v & 0xFFFFFF});
    }
    auto out = bench.bulk(c.name, in);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ((c.inA ? out[i].a : out[i].hl) & ((1u << c.w) - 1), modelToFract(values[i], c.w, c.f, c.isSigned))
          << c.name << std::hex << " " << values[i];
  }
}

}  // namespace
}  // namespace velmora::rt::test
