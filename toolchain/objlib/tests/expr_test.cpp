// The expression reader and evaluator.
#include <gtest/gtest.h>

#include "fixture.h"

namespace velmora::objlib::test {
namespace {

struct ExprTest : ::testing::Test {
    TestHost host;
    OmContext lib{host};
    TempDir dir;
    int files = 0;
    OmModule* m = nullptr;

    uint32_t eval(const std::string& text) {
        // A record identifier ends every expression, as in a real record.
        m = open_bytes(lib, dir, obj(text + " E1"), files + 1, "e" + std::to_string(files + 1) + ".bin");
        ++files;
        return lib.om_read_value(m);
    }
};

TEST_F(ExprTest, ValuesOfByteStrings) {
    struct Case {
        const char* bytes;
        uint32_t value;
    } cases[] = {
        {"05 90 03 90 A6", 2},
        {"03 90 05 90 A6", 0xFFFFFFFE},
        {"02 90 03 90 A5 90 04 90 A8", 20},
        {"#-7 90 02 90 A7", static_cast<uint32_t>(-3)},
        {"07 90 02 90 AB", 1},
        {"#-1 90 01 90 AC", 0},  // unsigned comparison: false
        {"01 90 #-1 90 AC", 1},
        {"03 90 09 90 A9", 9},
        {"03 90 09 90 AA", 3},
        {"03 90 03 90 AE", 1},
        {"03 90 04 90 AF", 1},
        {"#-5 90 A2", 5},
        {"05 90 A3", static_cast<uint32_t>(-5)},
        {"00 90 A4", 0xFFFFFFFF},
        {"A1 90 A4", 0},
        {"0C 90 0A 90 B0", 8},
        {"0C 90 0A 90 B1", 14},
        {"0C 90 0A 90 B2", 6},
        {"A1 90 A0 90 B0", 0},
        {"A1 90 A0 90 B1", 1},
        {"#43981 90 04 90 07 90 B3", 0xC},                   // bits 4..7 of 0xABCD
        {"#65535 90 00 90 04 90 07 90 B4", 0xFF0F},          // bits 4..7 cleared
        {"01 90 20 90 B9 07", 1},                            // shift by 32 is by 0
        {"#-16 90 02 90 B9 06", static_cast<uint32_t>(-4)},  // arithmetic right
        {"03 90 04 90 B9 05", 3004},                         // the host's function 5
        {"A1 90 B6 90 05 90 B7 90 07 90 B8", 5},
        {"A0 90 B6 90 05 90 B7 90 07 90 B8", 7},
        {"A0 90 B6 90 A1 90 B6 90 01 90 B7 90 02 90 B8 90 B7 90 #300 90 B8", 300},
        {"#255 90 #1000 90 A5", 1255},
        {"05 90 A0 90 #150 90 B5", 5},
    };
    for (auto& c : cases) {
        EXPECT_EQ(eval(c.bytes), c.value) << c.bytes;
        EXPECT_TRUE(host.fatals.empty()) << c.bytes;
        EXPECT_TRUE(host.warnings.empty()) << c.bytes;
        host.fatals.clear();
        host.warnings.clear();
    }
}

TEST_F(ExprTest, FaultsAndTheirMessages) {
    struct Case {
        const char* bytes;
        uint32_t value;
        std::vector<int> fatals;
        std::vector<int> warnings;
    } cases[] = {
        {"05 90 03 E1", 0, {24}, {}},           // two numbers without an operator
        {"07 90 00 90 AB", 0, {59}, {}},        // modulo zero
        {"07 90 00 90 A7", 0, {89}, {}},        // divide by zero
        {"01 90 21 90 B9 07", 0, {}, {46}},     // shift beyond 32
        {"A1 90 01 90 A5", 2, {83}, {}},        // truth value as number
        {"05 90 B7", 5, {22}, {}},              // else without if
        {"05 90 B8", 5, {23}, {}},              // end without if
        {"A5", 0, {81, 81}, {}},                // stack underflow
        {"01 90 05 90 02 90 B3", 0, {36}, {}},  // ext range
        {"01 90 00 90 20 90 B3", 0, {12}, {}},
        {"01 90 01 90 05 90 02 90 B4", 0, {31}, {}},
        {"01 90 01 90 00 90 20 90 B4", 0, {29}, {}},
        {"05 90 A1 90 #150 90 B5", 5, {150}, {}},  // error term with a true condition
        {"05 90 B9 09", 5, {26}, {}},              // unknown function
        {"05 90 0A 90 04 90 B9 04", 5, {}, {12}},  // in-block across a block
        {"05 90 06 90 04 90 B9 04", 5, {}, {}},
        {"FF", 0, {25, 24}, {}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(eval(c.bytes), c.value) << c.bytes;
        EXPECT_EQ(host.fatal_numbers(), c.fatals) << c.bytes;
        EXPECT_EQ(host.warning_numbers(), c.warnings) << c.bytes;
        host.fatals.clear();
        host.warnings.clear();
    }
}

TEST_F(ExprTest, SingleNumberLeavesNextByteUnread) {
    EXPECT_EQ(eval("07 E1"), 7u);
    EXPECT_EQ(lib.om_get_byte(m), 0xE1);
}

TEST_F(ExprTest, StackOverflowAt26Pushes) {
    std::string text = "01";
    for (int i = 1; i < 26; ++i) text += " 90 01";
    eval(text);
    EXPECT_EQ(host.fatal_numbers(), (std::vector<int>{80}));
}

TEST_F(ExprTest, UnknownVariableIsZeroAndNotKnown) {
    EXPECT_EQ(eval("C1 05"), 0u);
    EXPECT_FALSE(lib.last_value_known());
    EXPECT_EQ(eval("C1 05 90 B9 01"), 0u);  // function 1: known? -> false
    EXPECT_EQ(eval("05 90 B9 01"), 1u);
    EXPECT_TRUE(host.fatals.empty());
}

TEST_F(ExprTest, VariablesAndPlacementFunctions) {
    m = open_bytes(lib, dir, obj("D2 03 90 10 90 A5 E1 B9 0A 90 C9 07 E1 B9 0B 90 C9 07 E1 B9 0A 01"), 99, "vars.bin");
    lib.set_variable_value(lib.new_variable("R3", m), 0x1000);
    OmVariable* i7 = lib.new_variable("I7", m);
    i7->value = 0x4242;
    i7->edit().unit_offset = 3;
    EXPECT_EQ(lib.om_read_value(m), 0x1010u);
    lib.om_get_byte(m);
    EXPECT_EQ(lib.om_read_value(m), 0x4242u);
    lib.om_get_byte(m);
    EXPECT_EQ(lib.om_read_value(m), 3u);
    lib.om_get_byte(m);
    EXPECT_TRUE(host.fatals.empty());
    EXPECT_EQ(lib.om_read_value(m), 0u);  // function 10 not followed by a separator
    EXPECT_EQ(host.fatal_numbers(), std::vector<int>{83});
}

TEST_F(ExprTest, TransFunctionGoesToTheHostNotToStdout) {
    EXPECT_EQ(eval("B9 02"), 0u);
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(host.warnings[0].text, "NOTE: FUNCTION TRANS IS NOT IMPLEMENTED.\n");
}

TEST_F(ExprTest, SkipToTermStopsAtEndOfFile) {
    // A false if-term without an else: the search for the else meets the end
    // of the file; with a host whose fatal callback returns, it must stop.
    EXPECT_EQ(eval("A0 90 B6 90 05 90 81 B7"), 0u);
    auto f = host.fatal_numbers();
    EXPECT_FALSE(f.empty());
    EXPECT_EQ(f.front(), 77);
    EXPECT_LT(f.size(), 5u);
}

TEST_F(ExprTest, BitHelpers) {
    EXPECT_EQ(lib.extract_bits(0xFFFFFFFF, 0, 31), 0xFFFFFFFFu);
    EXPECT_EQ(lib.extract_bits(0x80000000, 31, 31), 1u);
    EXPECT_EQ(lib.insert_bits_value(0, 0xFF, 28, 31), 0xF0000000u);
    EXPECT_TRUE(host.fatals.empty());
}

}  // namespace
}  // namespace velmora::objlib::test
