// Message texts and address and section-type texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "fixture.h"
#include "messages.h"

namespace velmora::objlib::test {
namespace {

TEST(Messages, TablesAreComplete) {
    for (int i = 0; i <= om::kLastFatal; ++i) EXPECT_NE(fatal_message(i), nullptr) << i;
    for (int i = 0; i <= om::kLastWarning; ++i) EXPECT_NE(warning_message(i), nullptr) << i;
    EXPECT_STREQ(fatal_message(60), "Malloc failure.");
    EXPECT_STREQ(fatal_message(91), "Segment %s is larger than %dK.");
    EXPECT_STREQ(warning_message(47),
                 "Start address is already defined.\n\t(Definition in module: \"%s\" is ignored.)");
}

TEST(Messages, FatalAndWarningTexts) {
    TestHost host;
    OmContext lib(host);
    struct Case {
        bool fatal;
        int index;
        const char* text;
        const char* expected;
    } without_module[] = {
        {true, 60, nullptr, "FATAL ERROR (1060) --> Malloc failure.\n"},
        {true, 93, nullptr, "FATAL ERROR (1093) --> Error message is not defined.\n"},
        {true, 91, nullptr, "FATAL ERROR (1091) --> Segment %s is larger than %dK.\n"},
        {false, 50, "my own text", "my own text\n"},
        {false, 51, nullptr, "WARNING (951) --> Warning message is not defined.\n"},
        {false, 3, nullptr, "WARNING (903) --> Data buffer size is zero.\n"},
        {false, 11, nullptr, "WARNING (911) --> Header part already defined.  Header count is \"\".\n"},
    };
    for (auto& c : without_module) {
        std::string got = c.fatal ? lib.fatal_text(c.index) : lib.warning_text(c.index, c.text);
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(lib.fatal_count(), 3);
    EXPECT_EQ(lib.warning_count(), 4);
}

TEST(Messages, TextsWhileAModuleIsCurrent) {
    TestHost host;
    OmContext lib(host);
    TempDir dir;
    OmModule* m = open_bytes(lib, dir, obj("E1"), 1, "prog.obj");
    m->read_position = 0x1234;
    lib.data.run_address = 0x100;
    lib.data.handed_on = 0x10;
    EXPECT_EQ(lib.warning_text(11, "2 of 3"), "WARNING (911) (00000110 " + m->file_name +
                                                  ")--> Header part already defined.  Header count is \"2 of 3\".\n");
    EXPECT_EQ(lib.fatal_text(42),
              "(Module: " + m->file_name + " 00001234) FATAL ERROR (1042) --> Invalid record id.\n");
    EXPECT_EQ(m->execution_status, 2);
    EXPECT_EQ(lib.warning_text(50, "plain"), "plain\n");
}

TEST(Messages, FatalAlwaysReachesTheHost) {
    // Even when the host's callback returns, each fatal message is counted
    // so the host can end non-zero afterwards.
    TestHost host;
    OmContext lib(host);
    lib.om_get_byte(nullptr);
    lib.om_get_number(nullptr);
    EXPECT_EQ(lib.fatals_reported(), 2);
    EXPECT_EQ(host.fatals.size(), 2u);
}

TEST(Messages, AddressTexts) {
    TestHost host;
    OmContext lib(host);
    struct Case {
        int format;
        uint32_t address;
        const char* space;
        std::optional<uint32_t> highest;
        const char* text;
        const char* padded;
    } cases[] = {
        {0, 0x1234, nullptr, {}, "00001234", "   00001234"},
        {2, 0x12345678, nullptr, {}, "1234:5678", "  1234:5678"},
        {3, 0x12, "ROM", 255u, "R:12", "       R:12"},
        {3, 0x1234, "ROM", 0xFFFFu, "R:1234", "     R:1234"},
        {3, 0x123456, "ROM", 16777215u, "R:123456", "   R:123456"},
        {3, 0x123456, nullptr, 16777216u, "00123456", "   00123456"},
        {3, 0x42, "\"DATA", 0xFFu, "D:42", "       D:42"},
        {3, 0x42, nullptr, {}, "00000042", "   00000042"},
    };
    for (auto& c : cases) {
        lib.address_format = c.format;
        EXPECT_EQ(lib.format_address(c.address, c.space, c.highest), c.text);
        EXPECT_EQ(lib.format_address_padded(c.address, c.space, c.highest), c.padded);
    }
}

// The space-prefixed address of random addresses and spaces against the C
// library's formatting of the same widths: at least as many upper-case hex
// digits as the space's highest address needs, more when the address needs
// them.
TEST(Messages, AddressTextsAgreeWithPrintf) {
    TestHost host;
    OmContext lib(host);
    lib.address_format = 3;
    std::mt19937 random(3);
    for (int i = 0; i < 2000; ++i) {
        uint32_t address = static_cast<uint32_t>(random()) >> (random() % 32);
        std::optional<uint32_t> highest;
        if (random() % 5) highest = static_cast<uint32_t>(random()) >> (random() % 32);
        int width = !highest ? 8 : *highest < 256 ? 2 : *highest <= 0xFFFF ? 4 : *highest <= 0xFFFFFF ? 6 : 8;
        char text[32];
        std::snprintf(text, sizeof text, "%0*lX", width, static_cast<unsigned long>(address));
        EXPECT_EQ(lib.format_address(address, "CODE", highest), std::string("C:") + text) << address;
    }
}

TEST(Messages, SectionTypeTexts) {
    EXPECT_EQ(OmContext::section_type_text(0), "<UNDEFINED>");
    EXPECT_EQ(OmContext::section_type_text(1), "absolute code");
    EXPECT_EQ(OmContext::section_type_text(12), "normal data");
    EXPECT_EQ(OmContext::section_type_text(14), "common data section");
    EXPECT_EQ(OmContext::section_type_text(15), "common data section");
    EXPECT_EQ(OmContext::section_type_text(18), "common short/reloc");
    EXPECT_EQ(OmContext::section_type_text(196), "<UNDEFINED>");
    TestHost host;
    OmContext lib(host);
    OmSegment copy;
    copy.is_copy = true;
    EXPECT_EQ(lib.segment_type_text(&copy), "* segment copy *    ");
    OmSegment empty;
    EXPECT_EQ(lib.segment_type_text(&empty), "<UNDEFINED>");
}

}  // namespace
}  // namespace velmora::objlib::test
