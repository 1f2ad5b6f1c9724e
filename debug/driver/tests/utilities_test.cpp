#include "utilities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace velmora::driver;

namespace {
std::string failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const XuException& e) {
    EXPECT_EQ(e.getCode(), -1);
    EXPECT_EQ(e.getSeverity(), 2);
    EXPECT_EQ(e.getSource(), "");
    return e.getMessage();
  }
  return "<no failure>";
}
}  // namespace

TEST(DriverFormat, FormatsLikePrintf) {
  EXPECT_EQ(formatted("%2x.%02x", 1u, 5u), " 1.05");
  EXPECT_EQ(formatted("%s-%S|%%|%c", "ab", "cd", 'Z'), "ab-cd|%|Z");
  EXPECT_EQ(formatted("%06X %d %hd %u", 0xABCu, -5, 0x10001, 7u), "000ABC -5 1 7");
  EXPECT_EQ(formatted("%*d|%-*d|%.*s", 4, 7, 3, 1, 2, "xyz"), "   7|1  |xy");
  EXPECT_EQ(formatted("%s", static_cast<const char*>(nullptr)), "(null)");
  EXPECT_EQ(formatted("%.2f %g", 1.5, 0.25), "1.50 0.25");
  EXPECT_EQ(formatted(""), "");
  std::string self = "%02X%s";
  EXPECT_EQ(format(self, self, 0xAu, "!"), "0A!");  // a text formatted into itself
}

TEST(DriverFormat, RefusesWhatDoesNotFitItsValues) {
  struct Case {
    std::function<void()> f;
    const char* message;
  } cases[] = {
      {[] { formatted("%D", 1); }, kUnknownFormattingOption},  // a capitalised %d
      {[] { formatted("%E", 1.0); }, kUnknownFormattingOption},
      {[] { formatted("%n", 0); }, kUnknownFormattingOption},  // never writes through a value
      {[] { formatted("%I64X", 1); }, kI64NotSupported},
      {[] { formatted("%X %X", 1); }, kUnknownFormattingOption},  // no value left
      {[] { formatted("%s", 1); }, kUnknownFormattingOption},     // an integer for a text
      {[] { formatted("%X", "text"); }, kUnknownFormattingOption},
      {[] { formatted("%f", 1); }, kUnknownFormattingOption},
      {[] { formatted("abc%"); }, kUnknownFormattingOption},
      {[] { formatted("%*d", -40, 1); }, kFormatOverrun},  // a negative width counts 0 in the estimate
      {[] { formatted("%999999999d", 1); }, kFormatOverrun},
      // Widths the estimate does not count: refused, not padded first.
      {[] { formatted("%00922456825f", 2.5); }, kFormatOverrun},
      {[] { formatted("%*x", -999999999, 1u); }, kFormatOverrun},
  };
  for (auto& c : cases) EXPECT_EQ(failureOf(c.f), c.message);
  std::string out = "kept";
  EXPECT_EQ(failureOf([&] { format(out, "%D", 1); }), kUnknownFormattingOption);
  EXPECT_EQ(out, "kept");
}

// The C library is the reference: random integer conversions with flags,
// widths and precisions format as snprintf formats them.
TEST(DriverFormat, AgreesWithTheCLibrary) {
  std::mt19937 rng(1);
  const char letters[] = "diouxX";
  const char* flags[] = {"", "-", "0", "#", " ", "+", "-#"};
  for (int i = 0; i < 2000; ++i) {
    std::string spec = std::string("%") + flags[rng() % 7];
    if (rng() % 2) spec += std::to_string(rng() % 12);
    if (rng() % 2) spec += "." + std::to_string(rng() % 10);
    char letter = letters[rng() % 6];
    spec += letter;
    uint32_t v = rng();
    char expect[128];
    if (letter == 'd' || letter == 'i') std::snprintf(expect, sizeof expect, spec.c_str(), static_cast<int>(v));
    else std::snprintf(expect, sizeof expect, spec.c_str(), v);
    ASSERT_EQ(formatted("<" + spec + ">", v), std::string("<") + expect + ">") << spec;
  }
}

TEST(DriverText, TrimReplaceLowerCompare) {
  std::string t = "  ab  ";
  EXPECT_EQ(trim(t, " "), "ab");
  t = "   ";
  EXPECT_EQ(trim(t, " "), "");
  t = " x ";
  EXPECT_EQ(trim(t, ""), " x ");
  t = "--x+-";
  EXPECT_EQ(trimLeft(t, "-"), "x+-");
  EXPECT_EQ(trimRight(t, "+-"), "x");
  t = "%S and %S";
  EXPECT_EQ(replaceAll(t, "%S", "%s"), "%s and %s");
  t = "aa";
  EXPECT_EQ(replaceAll(t, "a", "aa"), "aaaa");
  t = "AbC";
  EXPECT_EQ(toLower(t), "abc");
  EXPECT_EQ(compareNoCase("driver.ini", "DRIVER.INI"), 0);
  EXPECT_LT(compareNoCase("a", "B"), 0);
}

TEST(DriverText, ExceptionsCompareAndAssign) {
  XuException a("eeek!"), b("eeek!"), c("other");
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  a = c;
  EXPECT_EQ(a.getMessage(), "other");
}
