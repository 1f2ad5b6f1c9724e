// The support routines on the simulator against C++ models: shifts, add
// and subtract, logic, multiply, divide and remainder, compares, widening,
// frames, calls, case tables, large-displacement loads and stores, and
// fraction multiplies. Every call seeds all registers with marks and checks
// that the registers outside the routine's written set keep them.
#include <gtest/gtest.h>

#include "harness.h"
#include "reciprocal.h"

namespace velmora::rt::test {
namespace {

constexpr uint32_t kS = 0x80, kZ = 0x40, kV = 0x04, kC = 0x01;

struct Bench : ::testing::Test {
  RoutineBench& bench = RoutineBench::instance();
  std::mt19937& random = bench.random();
  void SetUp() override { ASSERT_TRUE(bench.ok()) << bench.log(); }
  // Random bits under a mask.
  uint32_t any(uint32_t mask) { return std::uniform_int_distribution<uint32_t>(0, 0xFFFFFFFF)(random) & mask; }
  // A value of a width: an edge now and then, random bits otherwise.
  uint32_t value(int bits) {
    const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    switch (any(7)) {
      case 0: return 0;
      case 1: return mask;
      case 2: return 1u << (bits - 1);
      case 3: return (1u << (bits - 1)) - 1;
      case 4: return any(0xFF) & mask;
      default: return any(mask);
    }
  }
};

uint32_t maskOf(int bits) { return bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }
int64_t signedOf(uint32_t v, int bits) {
  int64_t s = int64_t(v & maskOf(bits));
  if (s & (int64_t(1) << (bits - 1))) s -= int64_t(1) << bits;
  return s;
}

// Values that find the edges of a width.
std::vector<uint32_t> edges(int bits) {
  const uint32_t mask = maskOf(bits), top = 1u << (bits - 1);
  return {
      0, 1, 2, 3, 7, top - 1, top, top + 1, mask, mask - 1, 0x5A5A5A5A & mask, 0xA5A5A5A5 & mask, 0x12345678 & mask};
}

// A 32-bit value as E:HL or A:BC.
Values inEHL(uint32_t v) { return {{rDE, v >> 24}, {rHL, v & 0xFFFFFF}}; }
Values inABC(uint32_t v) { return {{rA, v >> 24}, {rBC, v & 0xFFFFFF}}; }
uint32_t fromEHL(const Regs& r) { return (r[rDE] & 0xFF) << 24 | r[rHL]; }
uint32_t fromABC(const Regs& r) { return (r[rA] & 0xFF) << 24 | r[rBC]; }
Values join(Values a, const Values& b) {
  for (const auto& [k, v] : b) a[k] = v;
  return a;
}

// --- shifts

uint32_t shl(uint32_t v, uint32_t n, int bits) { return n >= uint32_t(bits) ? 0 : (v << n) & maskOf(bits); }
uint32_t shru(uint32_t v, uint32_t n, int bits) { return n >= uint32_t(bits) ? 0 : (v & maskOf(bits)) >> n; }
uint32_t shrs(uint32_t v, uint32_t n, int bits) {
  return uint32_t(signedOf(v, bits) >> (n >= uint32_t(bits) ? bits - 1 : n)) & maskOf(bits);
}

const uint32_t kCounts[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 200, 255};

TEST_F(Bench, EightBitShifts) {
  for (uint32_t v : edges(8))
    for (uint32_t n : kCounts) {
      if (n > 255) continue;
      const Values in = {{rA, v}, {rBC, n << 8 | any(0xFF00FF)}};
      EXPECT_EQ(bench.call("__bshl", in)[rA], shl(v, n, 8)) << v << " << " << n;
      EXPECT_EQ(bench.call("__bshru", in)[rA], shru(v, n, 8)) << v << " >> " << n;
      EXPECT_EQ(bench.call("__bshrs", in)[rA], shrs(v, n, 8)) << v << " >> " << n;
    }
}

TEST_F(Bench, SixteenAndTwentyFourBitShifts) {
  struct Form {
    const char* name;
    int bits;
    uint32_t (*model)(uint32_t, uint32_t, int);
    bool countInA;
  } forms[] = {{"__sshl", 16, shl, false},   {"__sshru", 16, shru, false},  {"__sshrs", 16, shrs, false},
               {"__sshl_b", 16, shl, true},  {"__sshru_b", 16, shru, true}, {"__sshrs_b", 16, shrs, true},
               {"__ishl", 24, shl, false},   {"__shl", 24, shl, false},     {"__ishru", 24, shru, false},
               {"__ishrs", 24, shrs, false}, {"__ishl_b", 24, shl, true},   {"__ishru_b", 24, shru, true},
               {"__ishrs_b", 24, shrs, true}};
  for (const Form& f : forms) {
    std::vector<uint32_t> values = edges(f.bits);
    for (int i = 0; i < 40; ++i) values.push_back(value(f.bits));
    for (uint32_t v : values)
      for (uint32_t n : kCounts) {
        // A 16-bit value's upper byte is no part of it; a 16-bit count in BC
        // has one too.
        const uint32_t hl = f.bits == 16 ? v | any(0xFF0000) : v;
        Values in = {{rHL, hl}};
        if (f.countInA) in[rA] = n;
        else in[rBC] = f.bits == 16 ? n | any(0xFF0000) : n;
        const Regs r = bench.call(f.name, in);
        EXPECT_EQ(r[rHL] & maskOf(f.bits), f.model(v, n, f.bits)) << f.name << " " << hex(v) << " by " << n;
      }
    // Counts in BC above a byte.
    if (!f.countInA)
      for (uint32_t n : {0x100u, 0x1234u, 0xFFFFu}) {
        const Regs r = bench.call(f.name, {{rHL, 0x8421}, {rBC, n}});
        EXPECT_EQ(r[rHL] & maskOf(f.bits), f.model(0x8421, n, f.bits)) << f.name << " by " << n;
      }
  }
}

TEST_F(Bench, ThirtyTwoBitShifts) {
  struct Form {
    const char* name;
    uint32_t (*model)(uint32_t, uint32_t, int);
  } forms[] = {{"__lshl", shl}, {"__lshru", shru}, {"__lshrs", shrs}};
  for (const Form& f : forms) {
    std::vector<uint32_t> values = edges(32);
    for (int i = 0; i < 40; ++i) values.push_back(value(32));
    for (uint32_t v : values)
      for (uint32_t n : kCounts) {
        // The count is L alone: E:HL may hold a wider count loaded whole.
        const Regs r = bench.call(f.name, join(inABC(v), {{rHL, n | any(0xFFFF00)}}));
        EXPECT_EQ(fromABC(r), f.model(v, n, 32)) << f.name << " " << std::hex << v << " by " << std::dec << n;
      }
  }
}

// --- add, subtract, logic

TEST_F(Bench, ThirtyTwoBitAddSubtractAndLogic) {
  struct Form {
    const char* name;
    uint32_t (*model)(uint32_t, uint32_t);
  } forms[] = {{"__ladd", [](uint32_t a, uint32_t b) { return a + b; }},
               {"__lsub", [](uint32_t a, uint32_t b) { return a - b; }},
               {"__land", [](uint32_t a, uint32_t b) { return a & b; }},
               {"__lor", [](uint32_t a, uint32_t b) { return a | b; }},
               {"__lxor", [](uint32_t a, uint32_t b) { return a ^ b; }}};
  std::vector<uint32_t> values = edges(32);
  values.push_back(0xFFFFFF);
  values.push_back(0x1000000);
  for (const Form& f : forms) {
    for (uint32_t a : values)
      for (uint32_t b : values)
        EXPECT_EQ(fromEHL(bench.call(f.name, join(inEHL(a), inABC(b)))), f.model(a, b))
            << f.name << " " << std::hex << a << " " << b;
    for (int i = 0; i < 200; ++i) {
      uint32_t a = value(32), b = value(32);
      EXPECT_EQ(fromEHL(bench.call(f.name, join(inEHL(a), inABC(b)))), f.model(a, b))
          << f.name << " " << std::hex << a << " " << b;
    }
  }
  for (uint32_t a : values)
    for (uint32_t b : {0u, 1u, 0x7Fu, 0x80u, 0xFFu})
      EXPECT_EQ(fromEHL(bench.call("__ladd_b", join(inEHL(a), {{rA, b}}))), a + b) << std::hex << a << " " << b;
}

TEST_F(Bench, LogicAndNegation) {
  struct Binary {
    const char* name;
    int bits;
    uint32_t (*model)(uint32_t, uint32_t);
  } binary[] = {{"__sand", 16, [](uint32_t a, uint32_t b) { return a & b; }},
                {"__sor", 16, [](uint32_t a, uint32_t b) { return a | b; }},
                {"__sxor", 16, [](uint32_t a, uint32_t b) { return a ^ b; }},
                {"__iand", 24, [](uint32_t a, uint32_t b) { return a & b; }},
                {"__ior", 24, [](uint32_t a, uint32_t b) { return a | b; }},
                {"__ixor", 24, [](uint32_t a, uint32_t b) { return a ^ b; }}};
  for (const Binary& f : binary)
    for (int i = 0; i < 300; ++i) {
      uint32_t a = value(24), b = value(24);
      EXPECT_EQ(bench.call(f.name, {{rHL, a}, {rBC, b}})[rHL] & maskOf(f.bits), f.model(a, b) & maskOf(f.bits))
          << f.name << " " << hex(a) << " " << hex(b);
    }
  struct Unary {
    const char* name;
    int bits;
    uint32_t (*model)(uint32_t);
  } unary[] = {{"__snot", 16, [](uint32_t a) { return ~a; }}, {"__sneg", 16, [](uint32_t a) { return 0 - a; }},
               {"__inot", 24, [](uint32_t a) { return ~a; }}, {"__ineg", 24, [](uint32_t a) { return 0 - a; }},
               {"__lnot", 32, [](uint32_t a) { return ~a; }}, {"__lneg", 32, [](uint32_t a) { return 0 - a; }}};
  for (const Unary& f : unary) {
    std::vector<uint32_t> values = edges(f.bits);
    for (int i = 0; i < 100; ++i) values.push_back(value(f.bits));
    for (uint32_t a : values) {
      uint32_t got = f.bits == 32 ? fromEHL(bench.call(f.name, inEHL(a))) : bench.call(f.name, {{rHL, a}})[rHL];
      EXPECT_EQ(got & maskOf(f.bits), f.model(a) & maskOf(f.bits)) << f.name << " " << hex(a);
    }
  }
}

// --- multiply, divide, remainder

// Quotient and remainder as the routines define them: towards zero, the
// remainder with the dividend's sign; by 0 all ones unsigned, -1 (1 for a
// negative dividend) signed, with the dividend as remainder; the overflow
// of the most negative value by -1 wraps.
uint32_t quotient(uint32_t a, uint32_t b, int bits, bool isSigned) {
  const uint32_t m = maskOf(bits);
  a &= m;
  b &= m;
  if (!isSigned) return b == 0 ? m : a / b;
  int64_t sa = signedOf(a, bits), sb = signedOf(b, bits);
  if (sb == 0) return uint32_t(sa < 0 ? 1 : -1) & m;
  return uint32_t(sa / sb) & m;
}
uint32_t remainder(uint32_t a, uint32_t b, int bits, bool isSigned) {
  const uint32_t m = maskOf(bits);
  a &= m;
  b &= m;
  if (!isSigned) return b == 0 ? a : a % b;
  int64_t sa = signedOf(a, bits), sb = signedOf(b, bits);
  if (sb == 0) return a;
  return uint32_t(sa % sb) & m;
}

TEST_F(Bench, MultiplyDivideAndRemainder) {
  struct Form {
    const char* name;
    int bits;
    char op;  // '*', '/', '%'
    bool isSigned;
  } forms[] = {
      {"__bmulu", 8, '*', false},  {"__bmuls", 8, '*', true},  {"__bdivu", 8, '/', false},  {"__bdivs", 8, '/', true},
      {"__bremu", 8, '%', false},  {"__brems", 8, '%', true},  {"__smulu", 16, '*', false}, {"__smuls", 16, '*', true},
      {"__sdivu", 16, '/', false}, {"__sdivs", 16, '/', true}, {"__sremu", 16, '%', false}, {"__srems", 16, '%', true},
      {"__imulu", 24, '*', false}, {"__imuls", 24, '*', true}, {"__idivu", 24, '/', false}, {"__idivs", 24, '/', true},
      {"__iremu", 24, '%', false}, {"__irems", 24, '%', true}, {"__lmulu", 32, '*', false}, {"__lmuls", 32, '*', true},
      {"__ldivu", 32, '/', false}, {"__ldivs", 32, '/', true}, {"__lremu", 32, '%', false}, {"__lrems", 32, '%', true}};
  for (const Form& f : forms) {
    const uint32_t m = maskOf(f.bits);
    std::vector<std::pair<uint32_t, uint32_t>> cases;
    for (uint32_t a : edges(f.bits))
      for (uint32_t b : edges(f.bits)) cases.emplace_back(a, b);
    const uint32_t top = 1u << (f.bits - 1);
    cases.emplace_back(top, m);  // the most negative by -1
    for (int i = 0; i < 300; ++i) cases.emplace_back(value(f.bits), i % 3 ? value(f.bits) : any(0x1F));
    for (auto [a, b] : cases) {
      const uint32_t want = f.op == '*'   ? (a * b) & m
                            : f.op == '/' ? quotient(a, b, f.bits, f.isSigned)
                                          : remainder(a, b, f.bits, f.isSigned);
      uint32_t got = 0;
      if (f.bits == 8) {
        // Multiply and divide take B and C; remainders A and C.
        Values in = f.op == '%' ? Values{{rA, a}, {rBC, b | any(0xFFFF00)}} : Values{{rBC, a << 8 | b | any(0xFF0000)}};
        got = bench.call(f.name, in)[rA];
      } else if (f.bits == 32) {
        got = fromEHL(bench.call(f.name, join(inEHL(a), inABC(b))));
      } else {
        const uint32_t junk = f.bits == 16 ? 0xFF0000 : 0;
        // The 16-bit multiply takes its first factor in BC.
        Values in = f.op == '*' && f.bits == 16 ? Values{{rBC, a | any(junk)}, {rHL, b | any(junk)}}
                                                : Values{{rHL, a | any(junk)}, {rBC, b | any(junk)}};
        got = bench.call(f.name, in)[rHL] & m;
      }
      EXPECT_EQ(got, want) << f.name << " " << std::hex << a << " " << f.op << " " << b;
    }
  }
  // __imul_b: a 24-bit value by an unsigned byte.
  for (int i = 0; i < 300; ++i) {
    uint32_t a = value(24), b = i < 8 ? std::vector<uint32_t>{0, 1, 2, 3, 5, 127, 128, 255}[i] : any(0xFF);
    EXPECT_EQ(bench.call("__imul_b", {{rHL, a}, {rA, b}})[rHL], (a * b) & 0xFFFFFF) << hex(a) << " " << b;
  }
}

// Dividends made from a divisor, a quotient and a remainder, so that every
// size of quotient meets every size of divisor: the late start of small
// quotients ends at 255, byte steps end at a divisor of 127, 16-bit
// dividends skip their upper byte, and a shifted remainder may pass the
// width.
TEST_F(Bench, DivisionsOfEveryQuotientSize) {
  const uint32_t quotients[] = {0, 1, 2, 3, 127, 128, 254, 255, 256, 257, 511, 65535, 65536, 0xFFFFFF, 0x1000000};
  const int divisorBits[] = {1, 2, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32};
  for (int bits : {16, 24, 32}) {
    const uint32_t m = maskOf(bits);
    const char* const names[] = {bits == 16   ? "__sdivu"
                                 : bits == 24 ? "__idivu"
                                              : "__ldivu",
                                 bits == 16   ? "__sremu"
                                 : bits == 24 ? "__iremu"
                                              : "__lremu",
                                 bits == 16   ? "__sdivs"
                                 : bits == 24 ? "__idivs"
                                              : "__ldivs",
                                 bits == 16   ? "__srems"
                                 : bits == 24 ? "__irems"
                                              : "__lrems"};
    for (int db : divisorBits) {
      if (db > bits) continue;
      for (uint32_t q : quotients)
        for (int k = 0; k < 3; ++k) {
          const uint32_t top = 1u << (db - 1);
          const uint32_t d = k == 0 ? top : k == 1 ? (top | (top - 1)) : (top | any(top - 1));
          const uint32_t r = k == 0 ? 0 : k == 1 ? d - 1 : any(0xFFFFFFFF) % d;
          const uint64_t n64 = uint64_t(d) * q + r;
          if (n64 > m) continue;
          const uint32_t n = uint32_t(n64);
          for (int i = 0; i < 4; ++i) {
            const bool isSigned = i >= 2, rem = i % 2;
            const uint32_t want = rem ? remainder(n, d, bits, isSigned) : quotient(n, d, bits, isSigned);
            uint32_t got;
            if (bits == 32) got = fromEHL(bench.call(names[i], join(inEHL(n), inABC(d))));
            else got = bench.call(names[i], {{rHL, n}, {rBC, d}})[rHL] & m;
            EXPECT_EQ(got, want) << names[i] << " " << hex(n) << ", " << hex(d);
          }
        }
    }
  }
}

// The short ways through the divisions stay short. 32 bits: a quotient
// below 256 (gcd's remainders, a small value printed) takes eight steps,
// and a large one all 32 but no more than that. 16 and 24 bits: a divisor
// below 128 takes byte steps, and a 16-bit dividend skips its upper byte.
// The ceilings stand above today's cycles and well below the slower ways'.
TEST_F(Bench, DivisionsTakeTheirShortWays) {
  const struct Row {
    const char* name;
    uint32_t a, b, ceiling;
  } rows[] = {
      {"__lrems", 1134903170, 701408733, 450},
      {"__lrems", 3932160, 1474560, 450},
      {"__lremu", 55, 34, 400},
      {"__ldivu", 1234, 10, 400},
      {"__ldivu", 0xFFFFFFFF, 10, 1000},
      {"__iremu", 60000, 26, 350},
      {"__irems", 13, 6, 420},
      {"__sremu", 60000, 26, 400},
      {"__idivu", 0xFFFFFF, 10, 450},
      {"__idivu", 0xFFFFFF, 1000, 700},
      {"__sdivu", 65535, 300, 560},
  };
  for (const Row& r : rows) {
    uint32_t cycles = 0;
    bench.call(r.name, r.name[2] == 'l' ? join(inEHL(r.a), inABC(r.b)) : Values{{rHL, r.a}, {rBC, r.b}}, &cycles);
    EXPECT_LE(cycles, r.ceiling) << r.name << " " << r.a << ", " << r.b;
  }
}

// Quotients and remainders by a constant byte through its reciprocal, as the
// compiler calls them (x in HL, the multiplier in BC, the divisor and the
// shift in D and E), against the host's division: every 16-bit value by
// 26, every ninth by 255, the edges and random values for every divisor
// that has a reciprocal. HL's upper byte comes back 0, and A, BC and DE unchanged.
TEST_F(Bench, DivisionsByAConstantByteThroughItsReciprocal) {
  int divisors = 0;
  for (uint32_t d = 3; d < 256; ++d) {
    const auto k = ir::reciprocal16(d);
    if (!k) continue;
    ++divisors;
    std::vector<uint32_t> xs;
    if (d == 26 || d == 255) {
      for (uint32_t x = 0; x < 0x10000; x += d == 26 ? 1 : 9) xs.push_back(x);
    } else {
      for (uint32_t x : {0u, 1u, d - 1, d, d + 1, 0xFFFFu, 0xFFFEu, 0x8000u, 0xFFFFu / d * d, 0xFFFFu / d * d - 1})
        xs.push_back(x);
      for (int i = 0; i < 60; ++i) xs.push_back(any(0xFFFF));
    }
    std::vector<RoutineBench::BulkIn> in;
    for (uint32_t x : xs)
      in.push_back(
          {any(0xFF), k->multiplier | any(0xFF0000), d << 8 | uint32_t(k->shift) | any(0xFF0000), x | any(0xFF0000)});
    for (const char* name : {"__sdivu_k", "__sremu_k"}) {
      const bool rem = name[3] == 'r';
      const std::vector<RoutineBench::BulkOut> out = bench.bulk(name, in);
      ASSERT_EQ(out.size(), in.size()) << name;
      int wrong = 0;
      for (size_t i = 0; i < in.size() && wrong < 5; ++i) {
        const uint32_t x = in[i].hl & 0xFFFF, want = rem ? x % d : x / d;
        const bool kept = out[i].a == in[i].a && out[i].bc == in[i].bc && out[i].de == in[i].de;
        if (out[i].hl != want || !kept) {
          ++wrong;
          ADD_FAILURE() << name << " " << x << " by " << d << ": HL " << hex(out[i].hl) << " for " << want
                        << (kept ? "" : ", A, BC or DE changed");
        }
      }
    }
  }
  EXPECT_EQ(divisors, 155);
  for (int64_t d : {7, 100, 1, 2, 64, 256}) EXPECT_FALSE(ir::reciprocal16(d)) << d;
}

// The remainder by a constant byte and the 32-bit multiply stay quick: a
// program's remainders by 26 and 6 (a random letter, a place in a cycle)
// and its products by a 32-bit constant (a random number generator) call
// them in its hot loops. The ceilings stand a little above today's cycles
// (the call's included) and below the cycles of the routines before them
// (some 180 and 214).
TEST_F(Bench, RemainderByAConstantByteAndTheLongMultiplyStayQuick) {
  for (const auto& [d, ceiling] : {std::pair<uint32_t, uint32_t>{26, 145}, {6, 145}, {255, 145}}) {
    const auto k = ir::reciprocal16(d);
    ASSERT_TRUE(k) << d;
    uint32_t cycles = 0;
    const Regs out =
        bench.call("__sremu_k", {{rHL, 60001}, {rBC, k->multiplier}, {rDE, d << 8 | uint32_t(k->shift)}}, &cycles);
    EXPECT_EQ(out[rHL], 60001 % d) << d;
    EXPECT_LE(cycles, ceiling) << "__sremu_k by " << d;
  }
  uint32_t cycles = 0;
  const uint32_t a = 0x89ABCDEF, b = 1664525;
  EXPECT_EQ(fromEHL(bench.call("__lmulu", join(inEHL(a), inABC(b)), &cycles)), a * b);
  EXPECT_LE(cycles, 210u) << "__lmulu";
}

// --- compares

TEST_F(Bench, ComparesLeaveTheFlagsOfTheSubtraction) {
  struct Form {
    const char* name;
    int bits;
  } forms[] = {{"__scmps", 16}, {"__scmpu", 16}, {"__icmps", 24}, {"__icmpu", 24}, {"__lcmps", 32}, {"__lcmpu", 32}};
  for (const Form& f : forms) {
    std::vector<std::pair<uint32_t, uint32_t>> cases;
    for (uint32_t a : edges(f.bits))
      for (uint32_t b : edges(f.bits)) cases.emplace_back(a, b);
    for (int i = 0; i < 200; ++i) {
      uint32_t a = value(f.bits);
      // Equal high parts find the flags' hardest cases.
      cases.emplace_back(a, i % 2 ? value(f.bits) : (a & ~0xFFFFu) | any(0xFFFF));
    }
    for (auto [a, b] : cases) {
      const uint32_t m = maskOf(f.bits);
      Regs r = f.bits == 32 ? bench.call(f.name, join(inEHL(a), inABC(b)))
                            : bench.call(f.name, {{rHL, a | (f.bits == 16 ? any(0xFF0000) : 0)},
                                                  {rBC, b | (f.bits == 16 ? any(0xFF0000) : 0)}});
      const bool less = signedOf(a, f.bits) < signedOf(b, f.bits);
      EXPECT_EQ(bool(r[rF] & kZ), (a & m) == (b & m)) << f.name << " " << std::hex << a << " " << b;
      EXPECT_EQ(bool(r[rF] & kC), (a & m) < (b & m)) << f.name << " " << std::hex << a << " " << b;
      EXPECT_EQ(bool(r[rF] & kS) != bool(r[rF] & kV), less) << f.name << " " << std::hex << a << " " << b;
    }
  }
}

TEST_F(Bench, ComparesWithZero) {
  struct Form {
    const char* name;
    int bits;
  } forms[] = {{"__scmpzero", 16}, {"__icmpzero", 24}, {"__lcmpzero", 32}};
  for (const Form& f : forms) {
    std::vector<uint32_t> values = edges(f.bits);
    for (uint32_t v : {0x100u, 0x10000u, 0x1000000u, 0x80000000u}) values.push_back(v & maskOf(f.bits));
    for (int i = 0; i < 50; ++i) values.push_back(value(f.bits));
    for (uint32_t v : values) {
      Regs r = f.bits == 32 ? bench.call(f.name, inEHL(v))
                            : bench.call(f.name, {{rHL, v | (f.bits == 16 ? any(0xFF0000) : 0)}});
      EXPECT_EQ(r[rF] & (kS | kZ | kV | kC), (v == 0 ? kZ : 0) | (v >> (f.bits - 1) ? kS : 0))
          << f.name << " " << std::hex << v;
    }
  }
}

TEST_F(Bench, SetflagMakesTheSignTellTheSignedResult) {
  for (uint32_t f = 0; f < 256; ++f) {
    Regs r = bench.call("__setflag", {{rF, f}});
    const bool s = f & kS, v = f & kV;
    EXPECT_EQ(bool(r[rF] & kS), s != v) << std::hex << f;
    EXPECT_EQ(r[rF] & ~(kS | kV), f & ~(kS | kV)) << std::hex << f;
    EXPECT_EQ(r[rF] & kV, 0u) << std::hex << f;
  }
}

// --- widening

TEST_F(Bench, Widening) {
  for (uint32_t v : edges(16)) {
    const uint32_t bc = v | any(0xFF0000);
    EXPECT_EQ(bench.call("__stoiu", {{rBC, bc}})[rHL], v);
    EXPECT_EQ(bench.call("__stoi", {{rBC, bc}})[rHL], uint32_t(signedOf(v, 16)) & 0xFFFFFF);
  }
  for (uint32_t v : edges(24)) {
    Regs r = bench.call("__itol", {{rBC, v}});
    EXPECT_EQ(fromABC(r), uint32_t(signedOf(v, 24))) << hex(v);
  }
}

}  // namespace
}  // namespace velmora::rt::test

namespace velmora::rt::test {
namespace {

// --- frames and calls

TEST_F(Bench, FramesholdTheCallersIxAndMakeRoomForLocals) {
  const uint32_t s = RoutineBench::kStack;
  for (uint32_t size : {1u, 2u, 3u, 7u, 10u, 11u, 127u, 128u, 300u, 5000u}) {
    const uint32_t ix = any(0xFFFFFF);
    Regs r = bench.call("__frameset", {{rHL, (0u - size) & 0xFFFFFF}, {rIX, ix}});
    // As at the entry of a function: its return address at S, the saved
    // IX at S-3 = the new IX, the first argument at IX+6.
    EXPECT_EQ(r[rIX], s - 3) << size;
    std::vector<uint8_t> saved = bench.simulator().read(s - 3, 3);
    EXPECT_EQ(uint32_t(saved[0] | saved[1] << 8 | saved[2] << 16), ix) << size;
    EXPECT_LE(r[rSPL], s - 3 - size) << size;
    EXPECT_GE(r[rSPL], s - 6 - size) << size;
  }
  const uint32_t ix = any(0xFFFFFF);
  Regs r = bench.call("__frameset0", {{rIX, ix}});
  EXPECT_EQ(r[rIX], s - 3);
  EXPECT_EQ(r[rSPL], s - 3);
  std::vector<uint8_t> saved = bench.simulator().read(s - 3, 3);
  EXPECT_EQ(uint32_t(saved[0] | saved[1] << 8 | saved[2] << 16), ix);
}

TEST_F(Bench, IndirectCallGoesToTheAddressInIY) {
  Regs r =
      bench.call("__indcall", join(join(inEHL(0x12345678), inABC(0x01010101)), {{rIY, bench.addressOf("__ladd")}}));
  EXPECT_EQ(fromEHL(r), 0x13355779u);
}

// --- case tables

// A switch as the code generator lays it out: the call, for the D forms a
// JP (HL), the table; the targets are landing pads that each call the
// bench's stop, so the return address they leave tells which one ran.
struct CaseTable {
  std::vector<uint8_t> table;
  uint32_t cases = 0;
};

constexpr uint32_t kSwitchAt = 0x030000, kPads = 0x031000;
uint32_t pad(uint32_t k) { return kPads + 4 * k; }  // k = the default's pad for cases + 1 ... any number

void put24(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back(x >> 8 & 0xFF);
  v.push_back(x >> 16 & 0xFF);
}

struct Switches : Bench {
  // Runs the switch; answers the pad that was reached (-1 for none) and
  // checks that only HL and the flags changed.
  int dispatch(const std::string& routine, const std::vector<uint8_t>& table, uint32_t selector, uint32_t pads) {
    const bool d = routine.back() == 'D';
    std::vector<uint8_t> code = {0xCD};
    put24(code, bench.addressOf(routine));
    if (d) code.push_back(0xE9);  // JP (HL)
    code.insert(code.end(), table.begin(), table.end());
    bench.simulator().write(kSwitchAt, code);
    std::vector<uint8_t> landing;
    for (uint32_t k = 0; k < pads; ++k) {
      landing.push_back(0xCD);
      put24(landing, bench.stop());
    }
    bench.simulator().write(kPads, landing);
    Regs before = randomRegs(random);
    before[rHL] = selector;
    Regs after = before;
    if (!bench.simulator().run(after, kSwitchAt, bench.stop(), std::chrono::seconds(20), nullptr)) {
      ADD_FAILURE() << routine << " never reached a target";
      return -1;
    }
    for (int i = 0; i < kCellCount; ++i) {
      Cell c = Cell(i);
      if (c == cH || c == cL || c == cHLU || c == cF || c == cSP) continue;
      EXPECT_EQ(cellValue(after, c), cellValue(before, c)) << routine << " changed " << cellName(c);
    }
    EXPECT_EQ(after[rSPL], before[rSPL] - 3) << routine;
    std::vector<uint8_t> ret = bench.simulator().read(after[rSPL], 3);
    const uint32_t from = (ret[0] | ret[1] << 8 | ret[2] << 16) - 4;
    if (from < kPads || (from - kPads) % 4 || (from - kPads) / 4 >= pads) return -1;
    return int((from - kPads) / 4);
  }
};

// The case table of sorted values with w-byte values: pad i for case i,
// the default's pad after them.
std::vector<uint8_t> caseTable(const std::vector<uint32_t>& values, int w) {
  std::vector<uint8_t> t = {uint8_t(values.size()), uint8_t(values.size() >> 8)};
  for (size_t i = 0; i < values.size(); ++i) {
    for (int b = 0; b < w; ++b) t.push_back(values[i] >> (8 * b) & 0xFF);
    put24(t, pad(uint32_t(i)));
  }
  put24(t, pad(uint32_t(values.size())));
  return t;
}

TEST_F(Switches, CaseTablesOfEachWidth) {
  struct Form {
    const char* plain;
    const char* debug;
    int w;
  } forms[] = {{"__case8", "__case8D", 1},
               {"__case16", "__case16D", 2},
               {"__case24", "__case24D", 3},
               {"__case", "__case24D", 3}};
  for (const Form& f : forms) {
    const uint32_t mask = maskOf(8 * f.w);
    std::vector<std::vector<uint32_t>> tables = {{}, {5}, {1, 300 & mask}, {0, 1, 2, 3}, {0, mask}};
    for (int i = 0; i < 6; ++i) {
      std::set<uint32_t> v;
      const int n = int(any(31)) + 1;
      while (int(v.size()) < n) v.insert(any(mask));
      tables.emplace_back(v.begin(), v.end());
    }
    for (const auto& values : tables) {
      const std::vector<uint8_t> table = caseTable(values, f.w);
      std::vector<uint32_t> selectors = {0, 1, mask, mask + 1, 0xFFFFFF, 0x100, 0x10000};
      for (uint32_t v : values) selectors.insert(selectors.end(), {v, v + 1, (v - 1) & 0xFFFFFF, v | 0x800000});
      for (uint32_t sel : selectors) {
        sel &= 0xFFFFFF;
        int want = int(values.size());
        for (size_t i = 0; i < values.size(); ++i)
          if (values[i] == sel) want = int(i);
        for (const char* routine : {f.plain, f.debug})
          EXPECT_EQ(dispatch(routine, table, sel, uint32_t(values.size() + 1)), want)
              << routine << " " << values.size() << " cases, selector " << hex(sel);
      }
    }
  }
}

TEST_F(Switches, DenseTables) {
  struct Dense {
    uint32_t first, count;
  } dense[] = {{0, 4}, {0, 1}, {10, 20}, {0xFFFFF0, 16}, {0x7FFFFE, 5}, {100, 0}};
  for (const Dense& d : dense) {
    std::vector<uint8_t> t = {uint8_t(d.count), uint8_t(d.count >> 8)};
    put24(t, d.first);
    for (uint32_t k = 0; k <= d.count; ++k) put24(t, pad(k));
    std::vector<uint32_t> selectors = {0,           0xFFFFFF, d.first, d.first + d.count, d.first + d.count - 1,
                                       d.first - 1, 0x800000};
    for (uint32_t k = 0; k < d.count; k += 3) selectors.push_back(d.first + k);
    for (uint32_t sel : selectors) {
      sel &= 0xFFFFFF;
      const uint32_t place = (sel - d.first) & 0xFFFFFF;
      const int want = int(place < d.count ? place : d.count);
      for (const char* routine : {"__seqcase", "__seqcaseD"})
        EXPECT_EQ(dispatch(routine, t, sel, d.count + 1), want)
            << routine << " from " << hex(d.first) << " count " << d.count << " selector " << hex(sel);
    }
  }
}

// --- loads and stores beyond a byte's displacement

TEST_F(Bench, LargeDisplacementLoadsAndStores) {
  constexpr uint32_t kBase = 0x020000;
  for (const char* index : {"ix", "iy"}) {
    const Reg base = index[1] == 'x' ? rIX : rIY;
    for (int32_t d : {-500, -257, -129, 128, 255, 300, 4000}) {
      std::vector<uint8_t> bytes(4);
      for (auto& b : bytes) b = uint8_t(any(0xFF));
      const uint32_t at = kBase + d;
      bench.simulator().write(at, bytes);
      const uint32_t word = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
      const Values where = {{base, kBase}, {rBC, uint32_t(d) & 0xFFFFFF}};
      const std::string ix = index;
      EXPECT_EQ(bench.call("__bld" + ix, where)[rA], bytes[0]);
      EXPECT_EQ(bench.call("__sld" + ix, where)[rHL], word & 0xFFFF);
      EXPECT_EQ(bench.call("__ild" + ix, where)[rHL], word);
      EXPECT_EQ(fromEHL(bench.call("__lld" + ix, where)), word | uint32_t(bytes[3]) << 24);
      const uint32_t v = any(0xFFFFFFFF);
      bench.call("__bst" + ix, join(where, {{rA, v & 0xFF}}));
      EXPECT_EQ(bench.simulator().read(at, 4), (std::vector<uint8_t>{uint8_t(v), bytes[1], bytes[2], bytes[3]}));
      bench.call("__sst" + ix, join(where, {{rHL, v & 0xFFFFFF}}));
      EXPECT_EQ(bench.simulator().read(at, 4), (std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), bytes[2], bytes[3]}));
      bench.call("__ist" + ix, join(where, {{rHL, v & 0xFFFFFF}}));
      EXPECT_EQ(bench.simulator().read(at, 4),
                (std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), bytes[3]}));
      bench.call("__lst" + ix, join(where, inEHL(~v)));
      EXPECT_EQ(bench.simulator().read(at, 4),
                (std::vector<uint8_t>{uint8_t(~v), uint8_t(~v >> 8), uint8_t(~v >> 16), uint8_t(~v >> 24)}));
    }
  }
}

// --- fraction multiplies

// The product of two fractions with f fraction bits each, rounded down to f
// bits; a signed -1 x -1 gives the largest fraction.
uint32_t fractProduct(uint32_t a, uint32_t b, int bits, bool isSigned) {
  const uint32_t m = maskOf(bits);
  if (!isSigned) return uint32_t((uint64_t(a & m) * (b & m)) >> bits);
  const int64_t sa = signedOf(a, bits), sb = signedOf(b, bits);
  if (sa == -(int64_t(1) << (bits - 1)) && sb == sa) return m >> 1;
  const int64_t p = sa * sb;
  // Arithmetic shift: rounds towards minus infinity.
  return uint32_t((p >= 0 ? p >> (bits - 1) : -((-p + (int64_t(1) << (bits - 1)) - 1) >> (bits - 1)))) & m;
}

TEST_F(Bench, FractionMultiplies) {
  struct Form {
    const char* name;
    int bits;
    bool isSigned;
  } forms[] = {{"__frbmuls", 8, true},
               {"__frsmulu", 16, false},
               {"__frsmuls", 16, true},
               {"__frimulu", 24, false},
               {"__frimuls", 24, true}};
  for (const Form& f : forms) {
    std::vector<std::pair<uint32_t, uint32_t>> cases;
    for (uint32_t a : edges(f.bits))
      for (uint32_t b : edges(f.bits)) cases.emplace_back(a, b);
    for (int i = 0; i < 200; ++i) cases.emplace_back(value(f.bits), value(f.bits));
    for (auto [a, b] : cases) {
      const uint32_t want = fractProduct(a, b, f.bits, f.isSigned);
      const uint32_t got = f.bits == 8 ? bench.call(f.name, {{rHL, a << 8 | b}})[rA]
                                       : bench.call(f.name, {{rHL, a}, {rBC, b}})[rHL] & maskOf(f.bits);
      EXPECT_EQ(got, want) << f.name << " " << std::hex << a << " x " << b;
    }
  }
}

}  // namespace
}  // namespace velmora::rt::test
