// Text helpers and the formatter.
#include <gtest/gtest.h>

#include <cstdint>

#include "xuexception.h"
#include "xustring.h"

// The second argument of the trim calls is a set of characters, not a word: "__x_ _" loses
// underscores and blanks at both ends in whatever order they stand.
TEST(XuString, TrimTokenizeJoinReplace) {
    std::string s = "__x_ _";
    EXPECT_EQ(XuString::trim(s, "_ "), "x");
    s = "_ _ ";
    EXPECT_EQ(XuString::trim(s, "_ "), "");
    s = "";
    EXPECT_EQ(XuString::trim(s, "_ "), "");
    s = "  a b  ";
    EXPECT_EQ(XuString::trimLeft(s, " "), "a b  ");
    // An empty set trims nothing.
    EXPECT_EQ(XuString::trimmed("xxaxx", ""), "xxaxx");

    std::vector<std::string> tokens{"keep"};
    // Tokens are appended to what the vector holds, so callers that want a fresh list must clear
    // it. Empty pieces between, before or after separators are dropped.
    XuString::tokenize(";a;;b;", tokens, ";");
    EXPECT_EQ(tokens, (std::vector<std::string>{"keep", "a", "b"}));
    tokens.clear();
    XuString::tokenize(";;;", tokens, ";");
    EXPECT_TRUE(tokens.empty());
    // Without separators the whole text is a single token.
    XuString::tokenize("a;b", tokens, "");
    EXPECT_EQ(tokens, (std::vector<std::string>{"a;b"}));

    EXPECT_EQ(XuString::join({}, ","), "");
    EXPECT_EQ(XuString::join({"a"}, ","), "a");
    EXPECT_EQ(XuString::join({"a", "b", "c"}, ", "), "a, b, c");

    // Inserted text is not searched again. Otherwise replacing "a" with "aa" would never end; here
    // three letters become exactly six.
    s = "aaa";
    EXPECT_EQ(XuString::replaceAll(s, "a", "aa"), "aaaaaa");
    // An empty search text matches nothing and returns the input unchanged.
    EXPECT_EQ(XuString::replaced("abc", "", "x"), "abc");
    EXPECT_EQ(XuString::replaced("a.b.c", ".", "::"), "a::b::c");
}

// A run of unsuitable characters becomes one "_", then underscores at the ends go: in "Debug (Rev
// A)" the "(" turns into "_" and the one from ")" is trimmed. Blanks inside stay. If nothing
// useful remains, the call fails and the text keeps its original form.
TEST(XuString, ToIdentifier) {
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    } cases[] = {
        {"Debug (Rev A)", true, "Debug _Rev A"},
        {"( ) []", false, "( ) []"},
        {"a//b", true, "a_b"},
        {"Release", true, "Release"},
        {"x$&+,\\:;\"'y", true, "x_y"},
        {"_", false, "_"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(XuString::toIdentifier(s), c.ok) << c.in;
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(XuString, CaseAndBool) {
    std::string s = " x y";
    // The first letter of a word is raised and the others are lowered, while runs of blanks keep
    // their length.
    EXPECT_EQ(XuString::capitalize(s), " X Y");
    s = "ABC";
    EXPECT_EQ(XuString::capitalize(s), "Abc");
    s = "hello   big WORLD";
    EXPECT_EQ(XuString::capitalize(s), "Hello   Big World");
    EXPECT_TRUE(XuString::toBool("TRUE"));
    // Only the word counts, in either letter case; a number is not read as true.
    EXPECT_FALSE(XuString::toBool("1"));
    EXPECT_EQ(XuString::fromBool(false), "false");
    EXPECT_TRUE(XuString::equalsNoCase("AbC", "aBc"));
    // Only the sign of the result is checked, not its size.
    EXPECT_LT(XuString::compareNoCase("abc", "ABD"), 0);
    EXPECT_GT(XuString::compareNoCase("abcd", "ABC"), 0);
    EXPECT_EQ(XuString::upperCopy("a1b"), "A1B");
    s = "ab";
    EXPECT_EQ(XuString::padRight(s, 4, '.'), "ab..");
    // The text already has four characters from the call above, and a smaller width does not
    // shorten it.
    EXPECT_EQ(XuString::padRight(s, 2, '.'), "ab..");
    EXPECT_EQ(XuString::left("abc", 5), "abc");
    EXPECT_EQ(XuString::right("abc", 2), "bc");
    s = "a-b-";
    EXPECT_EQ(XuString::removeChar(s, '-'), "ab");
}

TEST(XuString, NumberConversions) {
    EXPECT_EQ(XuString::parseInt("0x1F", 16), 31);
    EXPECT_EQ(XuString::parseInt("ff", 16), 255);
    // Reading stops at the first character that is no digit of the base, and with no digits at all
    // the result is 0. A caller cannot tell "abc" from "0" by the value.
    EXPECT_EQ(XuString::parseInt("12abc", 10), 12);
    EXPECT_EQ(XuString::parseInt("  -7", 10), -7);
    EXPECT_EQ(XuString::parseInt("abc", 10), 0);
    EXPECT_EQ(XuString::parseInt("101", 2), 5);
    EXPECT_EQ(XuString::toInt("17", 8), 15);
    EXPECT_EQ(XuString::fromInt(255, 16), "FF");
    // Base 16 shows the 32-bit pattern of a negative number, whereas base 10 writes a minus sign.
    EXPECT_EQ(XuString::fromInt(-1, 16), "FFFFFFFF");
    EXPECT_EQ(XuString::fromInt(-5, 10), "-5");
    EXPECT_EQ(XuString::fromInt(0, 2), "0");
    EXPECT_EQ(XuString::fromLong(5, 2), "101");
}

TEST(XuString, Format) {
    EXPECT_EQ(XuString::format("100%%"), "100%");
    EXPECT_EQ(XuString::format("%5s|", "ab"), "   ab|");
    EXPECT_EQ(XuString::format("%-4d|%04X", 7, 0xab), "7   |00AB");
    // The star takes the width from the arguments, here 4, ahead of the value 3.
    EXPECT_EQ(XuString::format("%*d", 4, 3), "   3");
    EXPECT_EQ(XuString::format("%.2s", "abcdef"), "ab");
    // I64 marks a 64-bit argument, and the casts give the variadic call exactly that type.
    EXPECT_EQ(XuString::format("%I64d", static_cast<long long>(INT64_C(-1234567890123))), "-1234567890123");
    EXPECT_EQ(XuString::format("%I64X", static_cast<unsigned long long>(UINT64_C(0x123456789A))), "123456789A");
    EXPECT_EQ(XuString::format("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(XuString::format("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(XuString::format("%.3f", 1.5), "1.500");
    EXPECT_EQ(XuString::format("%S", L"wide"), "wide");
    EXPECT_EQ(XuString::format(""), "");

    std::string out = "old";
    // The old content is replaced, not extended.
    EXPECT_EQ(XuString::formatInto(out, "%d-%u", -1, 2u), "-1-2");

    // Runs the call and checks the message, code and severity of the exception. A call that
    // returns normally is recorded as a failure, so a missing exception cannot pass unnoticed.
    auto expectThrow = [](const std::string& message, auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no exception for " << message;
        } catch (const XuException& e) {
            EXPECT_EQ(e.getMessage(), message);
            EXPECT_EQ(e.getCode(), -1);
            EXPECT_EQ(e.getSeverity(), 2);
        }
    };
    // Shared by the failing calls below; it must still read "kept" at the end, which shows that a
    // rejected format leaves the output alone even after valid leading text such as "ab".
    std::string kept = "kept";
    expectThrow("Unknown formatting option", [&] { XuString::formatInto(kept, "%E", 1.0); });
    expectThrow("Unknown formatting option", [&] { XuString::formatInto(kept, "50%"); });
    expectThrow("Unknown formatting option", [&] { XuString::formatInto(kept, "%I64s", "x"); });
    int count = 0;
    expectThrow("Unknown formatting option", [&] { XuString::formatInto(kept, "ab%n", &count); });
    // The option itself is known, so the width of 500 is refused with a different message.
    expectThrow("eeek!", [&] { XuString::formatInto(kept, "%500f", 1.0); });
    EXPECT_EQ(kept, "kept");
    EXPECT_EQ(count, 0);
}
