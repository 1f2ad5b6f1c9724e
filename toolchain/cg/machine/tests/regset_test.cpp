// Register bit sets against a plain vector of bits: random sets and
// operations, wide sets with few bits and sets with many, as the phases of
// a file with many pseudo registers combine them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "regset.h"

namespace velmora::cg {
namespace {

using Bits = std::vector<bool>;

Bits bits_of(const RegisterSet& s, int n) {
  Bits b(size_t(n), false);
  for (int i = 0; i < n; ++i) b[size_t(i)] = s.test(i);
  return b;
}

TEST(RegisterSets, OperationsMatchAPlainVectorOfBits) {
  std::mt19937 rng(7);
  constexpr int kBits = 4000 * 8;
  for (int round = 0; round < 200; ++round) {
    // Few bits, or enough to make a set count as full.
    int count = round % 4 == 3 ? 600 : int(rng() % 12);
    auto make = [&](RegisterSet& s, Bits& b) {
      for (int k = 0; k < count; ++k) {
        int n = int(rng() % (round % 2 ? kBits : 64));
        s.set(n);
        b[size_t(n)] = true;
      }
    };
    RegisterSet a(4000), c(4000);
    Bits x(kBits, false), y(kBits, false);
    make(a, x);
    make(c, y);
    EXPECT_EQ(a.empty(), std::none_of(x.begin(), x.end(), [](bool v) { return v; }));
    bool subset = true, disjoint = true;
    for (int i = 0; i < kBits; ++i) {
      subset = subset && (!y[size_t(i)] || x[size_t(i)]);
      disjoint = disjoint && !(x[size_t(i)] && y[size_t(i)]);
    }
    EXPECT_EQ(a.subset(c), subset);
    EXPECT_EQ(a.disjoint(c), disjoint);
    EXPECT_EQ(c.disjoint(a), disjoint);
    RegisterSet copy(4000);
    copy.set(int(rng() % kBits));
    copy.copy(a);
    EXPECT_TRUE(copy.equal(a));
    EXPECT_EQ(bits_of(copy, kBits), x);
    switch (round % 3) {
      case 0:
        a.or_with(c);
        for (int i = 0; i < kBits; ++i) x[size_t(i)] = x[size_t(i)] || y[size_t(i)];
        break;
      case 1:
        a.and_with(c);
        for (int i = 0; i < kBits; ++i) x[size_t(i)] = x[size_t(i)] && y[size_t(i)];
        break;
      case 2:
        a.and_not(c);
        for (int i = 0; i < kBits; ++i) x[size_t(i)] = x[size_t(i)] && !y[size_t(i)];
        break;
    }
    EXPECT_EQ(bits_of(a, kBits), x) << round;
    EXPECT_EQ(a.equal(c), x == y);
    int first = -1;
    a.for_each_byte([&](int i) {
      EXPECT_GT(i, first);
      first = i;
    });
    a.zero();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(bits_of(a, kBits), Bits(kBits, false));
  }
}

TEST(RegisterSets, FixedSetsFillAndGrowth) {
  const uint8_t fixed[7] = {0x40, 0, 0, 0, 0, 0, 0x01};
  RegisterSet s = RegisterSet::of(fixed, 10);
  EXPECT_TRUE(s.test(1));
  EXPECT_TRUE(s.test(55));
  EXPECT_FALSE(s.test(0));
  s.set(200);  // beyond the size: the set grows
  EXPECT_GE(s.bytes(), 26);
  EXPECT_TRUE(s.test(200));
  s.clear(1);
  EXPECT_FALSE(s.test(1));
  s.fill();
  EXPECT_TRUE(s.test(199));
  s.zero();
  EXPECT_TRUE(s.empty());
  s.data()[3] = 0x10;  // a write through the bytes
  EXPECT_TRUE(s.test(27));
  EXPECT_FALSE(s.empty());
}

// A byte emptied by clear or and_with and set again is still one byte: a
// walk over the set meets each register once.
TEST(RegisterSets, ABitSetAgainIsVisitedOnce) {
  RegisterSet s(400), mask(400);
  s.set(100);
  s.clear(100);
  s.set(101);
  s.set(9);
  s.and_with(mask);
  s.set(9);
  s.set(101);
  std::vector<int> bytes;
  s.for_each_byte([&](int i) { bytes.push_back(i); });
  EXPECT_EQ(bytes, (std::vector<int>{1, 12}));
}

// A set loaded from bytes holds those bytes' registers and no others, as
// the register-set memo gives back an answer it kept as bytes.
TEST(RegisterSets, BytesCopiedInReplaceTheSet) {
  RegisterSet s(28);
  for (int n : {5, 100, 220}) s.set(n);
  const uint8_t bytes[28] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
  s.copy_bytes(bytes, 28);
  std::vector<int> set;
  for (int n = 0; n < 28 * 8; ++n)
    if (s.test(n)) set.push_back(n);
  EXPECT_EQ(set, (std::vector<int>{0, 79}));
  std::vector<int> walked;
  s.for_each_byte([&](int i) { walked.push_back(i); });
  EXPECT_EQ(walked, (std::vector<int>{0, 9}));
}

// A set sized down (a function with fewer registers than the last) drops
// what lay beyond the new size, and what it grows back into is empty; the
// sizes go across the inside storage and the summary's words.
TEST(RegisterSets, ShrinkingDropsTheBitsBeyond) {
  for (int wide : {32, 40, 600}) {
    for (int narrow : {7, 20, 31}) {
      RegisterSet s(wide);
      for (int n : {3, narrow * 8 - 1, narrow * 8, wide * 8 - 1}) s.set(n);
      s.resize(narrow);
      EXPECT_EQ(s.bytes(), narrow);
      EXPECT_TRUE(s.test(3));
      EXPECT_TRUE(s.test(narrow * 8 - 1));
      EXPECT_FALSE(s.test(narrow * 8));
      s.resize(wide);
      std::vector<int> set;
      for (int n = 0; n < wide * 8; ++n)
        if (s.test(n)) set.push_back(n);
      EXPECT_EQ(set, (std::vector<int>{3, narrow * 8 - 1})) << wide << " " << narrow;
      RegisterSet other(wide);
      other.set(3);
      other.set(narrow * 8 - 1);
      EXPECT_TRUE(s.equal(other));
      s.fill();
      s.resize(narrow);
      s.resize(wide);
      EXPECT_FALSE(s.test(narrow * 8)) << wide << " " << narrow;
    }
  }
}

}  // namespace
}  // namespace velmora::cg
