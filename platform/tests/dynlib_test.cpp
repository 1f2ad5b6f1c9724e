/*
 * Loads a small plugin through DynamicLibrary and checks what callers rely on: symbols come back
 * typed and callable, a failed lookup leaves an error naming both symbol and library, and a handle
 * moved from or closed is no longer open. Further tests pin down which names may be opened, and
 * that plugin and program agree on tokens.
 */
#include "dynlib.h"

#include "test_util.h"
#include "tokens.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using velmora::platform::test::testBinPath;

TEST(DynamicLibrary, OpensByFullPathAndFindsSymbols) {
  DynamicLibrary lib;
  ASSERT_TRUE(lib.open(testBinPath("plat_test_plugin.so"))) << lib.error();
  EXPECT_TRUE(lib.isOpen());
  auto answer = lib.function<int (*)()>("platTestAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);

  EXPECT_EQ(lib.symbol("noSuchSymbol"), nullptr);
  EXPECT_NE(lib.error().find("noSuchSymbol"), std::string::npos);
  EXPECT_NE(lib.error().find("plat_test_plugin.so"), std::string::npos);

  DynamicLibrary moved = std::move(lib);
  EXPECT_FALSE(lib.isOpen());
  EXPECT_TRUE(moved.isOpen());
  moved.close();
  EXPECT_FALSE(moved.isOpen());
  EXPECT_EQ(moved.symbol("platTestAnswer"), nullptr);
}

TEST(DynamicLibrary, RefusesSearchPathAndEscapingNames) {
  const std::string bin = std::string(VELMORA_BUILD_DIR) + "/tests";
  DynamicLibrary lib;
  EXPECT_TRUE(lib.openInFolder(bin, "plat_test_plugin.so")) << lib.error();
  // A bare name would go through the loader's search path.
  EXPECT_FALSE(lib.open("libc.so.6"));
  EXPECT_FALSE(lib.isOpen());
  // Both functions must refuse the same names. Two dots are refused wherever they stand, so
  // a..b.so fails although it leads to no other folder.
  for (const char* name : {"", "../tests/plat_test_plugin.so", "sub/x.so", "sub\\x.so", "..", "a..b.so"}) {
    EXPECT_FALSE(lib.openInFolder(bin, name)) << name;
    EXPECT_FALSE(DynamicLibrary::isPlainName(name)) << name;
  }
  EXPECT_FALSE(lib.open(bin + "/NoSuch.so"));
  EXPECT_NE(lib.error().find("NoSuch.so"), std::string::npos);
}

TEST(DynamicLibrary, PluginSharesTheProgramsTokenTable) {
  DynamicLibrary lib;
  ASSERT_TRUE(lib.open(testBinPath("plat_test_plugin.so"))) << lib.error();
  auto issue = lib.function<unsigned (*)(const void*)>("platTestIssueToken");
  ASSERT_NE(issue, nullptr);
  int object = 0;
  Token t = issue(&object);
  ASSERT_NE(t, 0u);
  // The token was issued by code inside the plugin. With a token table of its own there, this side
  // could not resolve the number.
  EXPECT_EQ(tokenTarget<int>(t), &object);
  EXPECT_EQ(issueToken(&object), t);
  EXPECT_TRUE(releaseToken(t));
}
