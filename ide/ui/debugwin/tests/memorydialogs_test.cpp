// The memory dialogs' checks: ranges, values, file names, bytes per line.
#include <gtest/gtest.h>

#include "memorydialogs.h"

using namespace memorydialogs;

TEST(MemoryDialogsTest, PresetsAndLimitsFollowTheDigits) {
    EXPECT_EQ(presetValue(0, 2), "FF");
    EXPECT_EQ(presetValue(1, 2), "7F");
    EXPECT_EQ(presetValue(2, 2), "00");
    EXPECT_EQ(presetValue(1, 4), "7FFF");
    EXPECT_EQ(highestAddress(4), 0xFFFFu);
    EXPECT_EQ(highestAddress(6), 0xFFFFFFu);
    EXPECT_EQ(highestAddress(8), 0xFFFFFFFFu);
}

TEST(MemoryDialogsTest, FillChecksTheRangeThenATypedValue) {
    struct Case {
        const char *start, *end, *value;
        bool other;
        const char* message;
    };
    const Case cases[] = {
        {"10", "1f", "ab", true, ""},
        {"", "20", "1", true, kBadRange},     // empty is 0: below the limit
        {"20", "1F", "FF", false, kBadRange},  // start above end
        {"0F", "20", "FF", false, kBadRange},  // below the lower limit 0x10
        {"10", "10000", "FF", false, kBadRange},
        {"1G", "20", "FF", false, kBadRange},
        {"10", "20", "", true, kBadValue},
        {"10", "20", "x1", true, kBadValue},
        {"10", "20", "x1", false, ""},  // a preset needs no check
    };
    for (const Case& c : cases) {
        FillMemoryRequest r;
        r.startText = c.start;
        r.endText = c.end;
        r.value = c.value;
        r.addressDigits = 4;
        r.lower = 0x10;
        r.upper = 0;  // the digits' highest address
        EXPECT_EQ(checkFill(r, c.other), c.message) << c.start << "-" << c.end << " " << c.value;
        if (!*c.message && c.other) EXPECT_EQ(r.endText, c.end == std::string("1f") ? "1F" : c.end);
    }
}

TEST(MemoryDialogsTest, SaveAndLoadWantAFileABytesPerLineAndAnAddressInside) {
    SaveMemoryRequest save;
    save.format = 0;
    save.startText = "0";
    save.endText = "ff";
    save.addressDigits = 4;
    save.upper = 0xFF;
    EXPECT_EQ(checkSave(save, nullptr), kNoFile);
    save.fileName = "out.txt";
    for (const char* bad : {"", "0", "-3", "12x"}) {
        const std::string other = bad;
        EXPECT_EQ(checkSave(save, &other), kBadBytesPerLine) << bad;
    }
    const std::string twelve = "12";
    EXPECT_EQ(checkSave(save, &twelve), "");
    EXPECT_EQ(save.valuesPerLine, 12);
    EXPECT_EQ(save.endText, "FF");
    save.format = 1;  // bytes per line only matter for text
    const std::string junk = "junk";
    EXPECT_EQ(checkSave(save, &junk), "");
    save.endText = "100";
    EXPECT_EQ(checkSave(save, nullptr), kBadRange);

    LoadMemoryRequest load;
    load.addressDigits = 4;
    load.lower = 0x100;
    load.upper = 0x1FF;
    load.startText = "180";
    EXPECT_EQ(checkLoad(load), kNoFile);
    load.fileName = "in.bin";
    EXPECT_EQ(checkLoad(load), "");
    for (const char* bad : {"FF", "200", "1z0"}) {
        load.startText = bad;
        EXPECT_EQ(checkLoad(load), kBadRange) << bad;
    }
}
