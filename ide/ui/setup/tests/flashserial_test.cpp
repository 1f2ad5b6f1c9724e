// The Flash Loader's serial value and address fields.
#include <gtest/gtest.h>

#include "flashserial.h"

namespace {

using namespace flashserial;

// Checks how typed serial numbers and addresses become numbers. Decimal text ignores the size, so
// 1234 survives a size of 1, while hexadecimal is cut and padded to two digits per byte.
TEST(FlashSerialTest, SerialValuesReadAndShownByFormatAndSize) {
    struct Case {
        std::string text;
        bool decimal;
        int size;
        std::string shown;
    };
    const Case cases[] = {
        {"18446744073709551615", true, 8, "18446744073709551615"},  // 2^64 - 1 kept
        {"18446744073709551616", true, 8, "0"},                     // 2^64 stored as 0
        {"-5", true, 2, "-5"},
        {"1234", true, 1, "1234"},
        {"ab12cd", false, 2, "12CD"},  // only the last four digits count
        {"00ff", false, 1, "FF"},
        {"zz", false, 2, "0000"},
        {"", true, 4, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(showSerial(readSerial(c.text, c.decimal, c.size), c.decimal, c.size), c.shown) << c.text;
    // Checked apart from the round trip, where a fault in reading could be hidden by a matching
    // one in showing.
    EXPECT_EQ(readSerial("12CD", false, 2), XuInt96(0x12CDu));
    // Showing cuts by itself too: one byte of 0x1234 is 34.
    EXPECT_EQ(showSerial(XuInt96(0x1234u), false, 1), "34");
}

TEST(FlashSerialTest, AddressFieldsReadLeniently) {
    struct Case {
        std::string text;
        size_t max;
        uint32_t value;
    };
    // At most max characters count, so "1234567" loses its 7; reading stops at the first character
    // that is no digit, so "12G4" gives 0x12. A minus sign wraps around in 32 bits.
    const Case cases[] = {
        {"FFA000", 6, 0xFFA000},  {"  0x1F", 6, 0x1F},   {"12G4", 6, 0x12}, {"", 6, 0}, {"zz", 6, 0},
        {"1234567", 6, 0x123456}, {"-1", 6, 0xFFFFFFFF}, {"0x", 6, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(readHexField(c.text, c.max), c.value) << c.text;
}

}  // namespace
