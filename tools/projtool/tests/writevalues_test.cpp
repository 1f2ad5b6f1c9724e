// The check of projtool's write values: what the debugger would read only
// in part, or cut to the unit, is refused with the reason.
#include <gtest/gtest.h>

#include "writevalues.h"

TEST(WriteValues, MalformedOrTooWideValuesAreRefused) {
    const struct {
        const char* text;
        int kind, unit;
        unsigned count;
        const char* problem;
    } cases[] = {
        {"1F 07", 0, 1, 2, ""},
        {"0x1f", 0, 1, 1, ""},
        {"000FF", 0, 1, 1, ""},
        {"FFFFFF", 2, 3, 1, ""},
        {"-1.5e3", 4, 4, 1, ""},
        {".5 +INF", 5, 8, 2, ""},
        {"1 2", 0, 1, 3, ""},
        {"ZZ", 0, 1, 1, "value \"ZZ\" is no hexadecimal number"},
        {"0x", 0, 1, 1, "value \"0x\" is no hexadecimal number"},
        {"-1", 2, 3, 1, "value \"-1\" is no hexadecimal number"},
        {"1FF", 0, 1, 1, "value \"1FF\" does not fit in 1 byte"},
        {"1000000", 2, 3, 1, "value \"1000000\" does not fit in 3 bytes"},
        {"1.5x", 4, 4, 1, "value \"1.5x\" is no decimal number"},
        {"e3", 5, 8, 1, "value \"e3\" is no decimal number"},
        {"1 2", 0, 1, 1, "2 values for a count of 1"},
        {"  ", 0, 1, 1, "no value to write"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(projtool::checkWriteValues(c.text, c.kind, c.unit, c.count), c.problem) << c.text;
}
