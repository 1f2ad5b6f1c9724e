// Formatted texts of any length: those that fit the short buffer and those
// that must be formatted again at their full length come out as snprintf
// makes them.
#include "printf.h"

#include <gtest/gtest.h>

#include <string>

using velmora::platform::formatText;

TEST(FormatText, TextsOfEveryLengthAsTheCLibraryMakesThem) {
  for (size_t length : {0u, 1u, 254u, 255u, 256u, 257u, 1000u, 70000u}) {
    std::string word(length, 'x');
    std::string text = formatText("<%s|%5d|%-6.2f>", word.c_str(), 42, 3.14159);
    EXPECT_EQ(text, "<" + word + "|   42|3.14  >") << length;
  }
  EXPECT_EQ(formatText("%s", ""), "");
  EXPECT_EQ(formatText("%08lX %c", 0xABCDEFul, 'z'), "00ABCDEF z");
}
