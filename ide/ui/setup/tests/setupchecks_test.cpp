/*
 * Runs tables of cases through the free functions behind the setup dialogs: name and address
 * checks, the order of cable replies, and the conversion between hertz and megahertz text. A typed
 * frequency passes through normaliseMegahertzEntry first and checkMegahertzEntry second, and an
 * empty refusal means it was accepted. The functions keep no state between the cases shown, so the
 * rows can stand in any order.
 */
#include "setupchecks.h"

#include <gtest/gtest.h>

#include <random>

#include "xdebugtoolregistry.h"

namespace {

EthernetDeviceInfo cable(const std::string& ip) {
    EthernetDeviceInfo info;
    info.ipAddress = ip;
    return info;
}

TEST(SetupChecks, TargetNamesThatWouldLeaveTheirFolderAreRefused) {
    // Separators of either kind are refused, as are the empty name and the two dot names. Leading
    // dots alone do no harm: ..x is an ordinary name.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "/abs"}) EXPECT_FALSE(isValidTargetName(bad)) << bad;
    for (const char* good : {"MyBoard", "VexaP53_Eval", "board.v2", "..x"})
        EXPECT_TRUE(isValidTargetName(good)) << good;
}

TEST(SetupChecks, CableAddressesCompareByPartCountThenPartTextIgnoringCase) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"10.0.0.10", "10.0.0.9", -1},                            // parts are text: 10 before 9
        {"10.0.0.9", "10.0.0.10", 1},  {"1.2.3", "1.2.3.4", -1},  // fewer parts first
        {"1.2.3.4.5", "9.9.9.9", 1},   {"a-b:c", "A.B.C", 0},     // ".", ":" and "-" all separate
        {"1..2.3.4", "1.2.3.4", 0},                               // empty parts dropped
        {"fe:80", "FE:81", -1},
    };
    // The result is compared as exactly -1, 0 or 1, not just by its sign.
    for (const auto& c : cases)
        EXPECT_EQ(compareCableIpAddress(cable(c.a), cable(c.b)), c.expected) << c.a << " " << c.b;
}

TEST(SetupChecks, SortingKeepsEqualRepliesInTheirOrder) {
    // The first and last replies share an address and differ only in name, so an unstable sort
    // could swap them.
    std::vector<EthernetDeviceInfo> replies{cable("10.0.0.9"), cable("10.0.0.10"), cable("10.0.0.9")};
    replies[0].name = "first";
    replies[2].name = "second";
    sortCableReplies(replies);
    EXPECT_EQ(replies[0].ipAddress, "10.0.0.10");
    EXPECT_EQ(replies[1].name, "first");
    EXPECT_EQ(replies[2].name, "second");
}

TEST(SetupChecks, IpAddressTexts) {
    struct Case {
        const char* text;
        bool allowEmpty;
        bool valid;
    } cases[] = {
        {"", true, true},
        {"", false, false},
        {"127.0.0.1", false, true},
        {"255.255.255.255", false, true},
        {"300.1.1.1", true, false},
        {"1.2.3", true, false},
        {"1.2.3.4.5", false, false},
        {"1..2.3.4", false, true},  // empty parts dropped
        {"a.b.c.d", false, true},   // no leading digits reads as 0
        {"1.2.3.-1", false, false},
    };
    // allowEmpty excuses only the empty text. 300 is above 255, and 1.2.3 and 1.2.3.4.5 have the
    // wrong number of parts.
    for (const auto& c : cases) EXPECT_EQ(isValidIpAddressText(c.text, c.allowEmpty), c.valid) << '"' << c.text << '"';
}

TEST(SetupChecks, MegahertzTexts) {
    EXPECT_EQ(megahertzText(18432000, "%2.5f"), "18.43200");
    EXPECT_EQ(megahertzText(18432000, "%6.3f"), "18.432");
    // Five decimals round 0.032768 up, so this text would read back as 32770 Hz; six decimals are
    // needed to keep single hertz.
    EXPECT_EQ(megahertzText(32768, "%2.5f"), "0.03277");
    EXPECT_EQ(megahertzTextToHertz("18.432"), 18432000);
    EXPECT_EQ(megahertzTextToHertz("18.43200"), 18432000);
    EXPECT_EQ(megahertzTextToHertz(""), 0);
}

// Every whole frequency in hertz written with six decimals of megahertz (as
// the entries keep it) reads back as the same hertz.
TEST(SetupChecks, MegahertzTextsReadBackAsTheHertzTheyShow) {
    // The fixed seed repeats the same frequencies on each run, so a failure can be reproduced.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<long long> hertz(32, 20000000);
    for (int i = 0; i < 20000; ++i) {
        // The first two rounds use fixed frequencies. Fractions such as 0.062843 have no exact
        // binary form, so reading them back has to round, not cut off.
        const long long h = i < 2 ? (i == 0 ? 62843 : 8008) : hertz(random);
        const std::string text = megahertzText(static_cast<double>(h), "%.6f");
        ASSERT_EQ(megahertzTextToHertz(text), h) << text;
        ASSERT_EQ(megahertzTextToHertz(normaliseMegahertzEntry(text)), h) << text;
    }
}

TEST(SetupChecks, FreeFrequencyEntryIsNormalisedAndRangeChecked) {
    struct Case {
        const char* typed;
        const char* normalised;
        const char* refusal;
    } cases[] = {
        {"20", "20.000", ""},
        {"20.0000001", "20.000000", ""},
        {"20.5", "20.5", kClockFrequencyOutOfRange},
        {"0.00003", "0.00003", kClockFrequencyOutOfRange},  // 30 Hz
        {"0.000032", "0.000032", ""},                       // 32 Hz
        {"", "", kEnterValidClockFrequency},
        {"abc", "abc.000", kClockFrequencyOutOfRange},
    };
    // Normalising cuts to six decimals before the range check, so 20.0000001 becomes 20.000000 and
    // passes as exactly 20 MHz. abc merely gains its decimals and is then refused by range.
    for (const auto& c : cases) {
        std::string entry = normaliseMegahertzEntry(c.typed);
        EXPECT_EQ(entry, c.normalised) << c.typed;
        EXPECT_EQ(checkMegahertzEntry(entry), c.refusal) << c.typed;
    }
}

}  // namespace
