// How the passes split OSTRAARG and read their option lists.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "passargs.h"

namespace velmora::ir {
namespace {

using Words = std::vector<std::string>;

TEST(PassArgs, SplitsTheEnvironmentValue) {
  EXPECT_EQ(split_env_args(""), Words{});
  // Quotes stay on the words, and the blank at the end adds no empty word.
  EXPECT_EQ(split_env_args("\"m.c\" \"m.lis\" \"m.ir1\" 106:B=0,106:A=0, "),
            (Words{"\"m.c\"", "\"m.lis\"", "\"m.ir1\"", "106:B=0,106:A=0,"}));
  // Two blanks in a row do produce an empty word, so later arguments move up one position.
  EXPECT_EQ(split_env_args("x.ir2  y.src 0"), (Words{"x.ir2", "", "y.src", "0"}));
  EXPECT_EQ(split_env_args("\"a b.ir2\"\tout 3"), (Words{"\"a b.ir2\"", "out", "3"}));
  EXPECT_EQ(split_env_args("\"open to the end"), Words{"\"open to the end"});
  EXPECT_EQ(strip_quotes("\"a b.ir2\""), "a b.ir2");
}

TEST(PassArgs, EnvironmentReplacesTheCommandLine) {
  char prog[] = "vexacg", a1[] = "x.ir2";
  char* argv[] = {prog, a1, nullptr};
  // The variable is cleared first, since the environment running the test may have set it, and
  // again at the end so that later tests don't inherit it.
  unsetenv("OSTRAARG");
  EXPECT_EQ(pass_arguments(2, argv), Words{"x.ir2"});
  // A variable that is set but empty still replaces the command line, giving no arguments at all.
  setenv("OSTRAARG", "", 1);
  EXPECT_EQ(pass_arguments(2, argv), Words{});
  setenv("OSTRAARG", "a b", 1);
  EXPECT_EQ(pass_arguments(2, argv), (Words{"a", "b"}));
  unsetenv("OSTRAARG");
}

TEST(PassArgs, PutsIntermediateFilesInTheTemporaryFolder) {
  EXPECT_EQ(temp_folder_path("", "sub/m.ir1"), "sub/m.ir1");
  EXPECT_EQ(temp_folder_path("/var/build", "sub/m.ir1"), "/var/build/m.ir1");
  EXPECT_EQ(temp_folder_path("/var/build/", "a\\b\\m.ir2"), "/var/build/m.ir2");
  // Only the part after the last slash, backslash or colon of the file is kept, and backslashes in
  // the folder become slashes.
  EXPECT_EQ(temp_folder_path("t\\x", "c:m.ir1"), "t/x/m.ir1");
  EXPECT_EQ(temp_folder_path("t", "m.ir1"), "t/m.ir1");
}

TEST(PassArgs, ReadsOptionLists) {
  struct Case {
    const char* list;
    std::vector<std::pair<int, std::string>> items;
  } cases[] = {
      {"", {}},
      {"13,14,", {{13, ""}, {14, ""}}},
      {"106:B=0, 106:A=0,", {{106, "B=0"}, {106, "A=0"}}},
      {"52:large", {{52, "large"}}},                // no closing comma
      {"35:\"a,b\",48,", {{35, "a,b"}, {48, ""}}},  // quoted commas
      {"x:1,5,,7:", {{5, ""}, {7, ""}}},            // ids that are not numbers
      {"231:DISABLE 431,", {{231, "DISABLE 431"}}},
      {"2:abc,", {{2, "abc"}}},
      {" -3:v,", {{-3, "v"}}},
  };
  // Items are reported in list order, repeated ids included; empty items and those without a
  // numeric id are skipped.
  for (const Case& c : cases) {
    std::vector<std::pair<int, std::string>> got;
    cg_parse_options(c.list, [&](int id, const std::string& v) { got.emplace_back(id, v); });
    EXPECT_EQ(got, c.items) << c.list;
  }
  // A long value must arrive whole, without being cut to some buffer size.
  std::string longValue(5000, 'v');
  std::string value;
  cg_parse_options("35:" + longValue + ",", [&](int, const std::string& v) { value = v; });
  EXPECT_EQ(value, longValue);
}

TEST(PassArgs, ScansDecimalsAsPrintfReadsThem) {
  int v = 0;
  // Leading blanks are skipped and the scan stops at the first character that is no digit. At
  // least one digit is required, so a lone minus sign fails.
  EXPECT_TRUE(scan_decimal("  42xyz", v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(scan_decimal("-7", v));
  EXPECT_EQ(v, -7);
  EXPECT_FALSE(scan_decimal("abc", v));
  EXPECT_FALSE(scan_decimal("", v));
  EXPECT_FALSE(scan_decimal("-", v));
}

}  // namespace
}  // namespace velmora::ir
