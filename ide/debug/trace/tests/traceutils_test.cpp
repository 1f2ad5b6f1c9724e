// Bit fields, frames and hexadecimal text, with an independent model of the
// bit numbering (a frame as a string of bits, most significant first).
#include <gtest/gtest.h>

#include <random>

#include "traceutils.h"

using TraceUtils::Except;

namespace {

// Checks the bit field, frame and hexadecimal helpers at their limits and against a second,
// simpler implementation. codeOf turns a thrown Except into its code, so good and bad fields can
// share one table. bitsOf spells a frame as a string of bits, on which the random test repeats
// every read and write by plain indexing. Bit 0 is the highest bit of the first byte throughout.
int codeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Except& e) {
        return e.code;
    }
    // 0 stands for "nothing thrown". Exceptions of other types pass through and fail the test.
    return 0;
}

// The model: bit i of the frame is character i of the string.
std::string bitsOf(const std::vector<std::uint8_t>& frame) {
    std::string s;
    for (std::uint8_t b : frame)
        for (int i = 7; i >= 0; --i) s += ((b >> i) & 1) ? '1' : '0';
    return s;
}

}  // namespace

TEST(TraceBits, BoundsGiveTheirCodes) {
    const std::vector<std::uint8_t> eight(8, 0);
    std::vector<std::uint8_t> frame(8, 0);
    const struct {
        int offset, width, code;
    } cases[] = {{48, 16, 0}, {56, 16, -3}, {64, 1, -2}, {0, 0, -1}, {0, 33, -1}, {-1, 1, -2}, {63, 1, 0}, {62, 3, -3}};
    // In a frame of 64 bits, 48 + 16 just fits, and 56 + 16 = 72 runs past the end and gives -3.
    // An offset outside the frame gives -2, and a width outside 1 to 32 gives -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "/" + std::to_string(c.width));
        EXPECT_EQ(codeOf([&] { TraceUtils::GetFrameBits(eight, c.offset, c.width); }), c.code);
        EXPECT_EQ(codeOf([&] { TraceUtils::SetFrameBits(frame, c.offset, c.width, 0xFFFFFFFF); }), c.code);
    }
    const std::vector<std::uint8_t> empty;
    // Width and offset are both wrong here, and -1 shows that the width is checked first.
    EXPECT_EQ(codeOf([&] { TraceUtils::GetFrameBits(empty, 0, 40); }), -1);
    EXPECT_EQ(codeOf([&] { TraceUtils::GetFrameBits(empty, 0, 1); }), -2);
    try {
        // The table above already shows that this field throws; here the details stored in the
        // exception are checked.
        TraceUtils::GetFrameBits(eight, 56, 16);
    } catch (const Except& e) {
        EXPECT_EQ(e.text, "GetFrameBits");
        EXPECT_EQ(e.bitOffset, 56);
        EXPECT_EQ(e.width, 16);
    }
    try {
        TraceUtils::SetFrameBits(frame, 0, 0, 1);
    } catch (const Except& e) {
        EXPECT_EQ(e.text, "SetFrameBits");
    }
}

TEST(TraceBits, DocumentedFields) {
    std::vector<std::uint8_t> frame(8, 0);
    // The value is wider than the field, and its low 12 bits are written. The high half of byte 2
    // must stay 0.
    TraceUtils::SetFrameBits(frame, 20, 12, 0xFFFF);
    EXPECT_EQ(frame, (std::vector<std::uint8_t>{0, 0, 0x0F, 0xFF, 0, 0, 0, 0}));

    std::vector<std::uint8_t> zero(8, 0);
    // The field crosses a byte border: A goes to the low half of byte 0 and B to the high half of
    // byte 1.
    TraceUtils::SetFrameBits(zero, 4, 8, 0xAB);
    EXPECT_EQ(zero[0], 0x0A);
    EXPECT_EQ(zero[1], 0xB0);
    EXPECT_EQ(TraceUtils::GetFrameBits(zero, 4, 8), 0xABu);

    std::vector<std::uint8_t> wide(8, 0);
    // The widest field at an odd offset touches five bytes, so a 32-bit window over the frame
    // would not be enough.
    TraceUtils::SetFrameBits(wide, 4, 32, 0x89ABCDEF);
    EXPECT_EQ(wide, (std::vector<std::uint8_t>{0x08, 0x9A, 0xBC, 0xDE, 0xF0, 0, 0, 0}));
    EXPECT_EQ(TraceUtils::GetFrameBits(wide, 4, 32), 0x89ABCDEFu);
}

// Random fields against the model, reading and writing.
TEST(TraceBits, RandomFieldsAgreeWithABitStringModel) {
    // The fixed seed gives the same fields in every run, so a failure can be repeated.
    std::mt19937 random(52);
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::uint8_t> frame(1 + random() % 16);
        for (auto& b : frame) b = static_cast<std::uint8_t>(random());
        const int bits = static_cast<int>(frame.size()) * 8;
        const int width = 1 + static_cast<int>(random() % 32);
        // Frames of one to three bytes can be narrower than the field. Skipping them also keeps
        // the divisor below at 1 or more.
        if (width > bits) continue;
        const int offset = static_cast<int>(random() % static_cast<unsigned>(bits - width + 1));
        const std::string before = bitsOf(frame);
        std::uint32_t expected = 0;
        for (int i = 0; i < width; ++i) expected = (expected << 1) | (before[offset + i] == '1' ? 1 : 0);
        ASSERT_EQ(TraceUtils::GetFrameBits(frame, offset, width), expected);

        const std::uint32_t value = static_cast<std::uint32_t>(random());
        TraceUtils::SetFrameBits(frame, offset, width, value);
        std::string model = before;
        // Bits of the value above the width are ignored. The whole frame is compared afterwards,
        // so a change outside the field is found too.
        for (int i = 0; i < width; ++i) model[offset + i] = ((value >> (width - 1 - i)) & 1) ? '1' : '0';
        ASSERT_EQ(bitsOf(frame), model) << offset << "/" << width;
    }
}

TEST(TraceBits, FramesOfABuffer) {
    const std::vector<std::uint8_t> twenty(20, 7);
    EXPECT_EQ(TraceUtils::frameCount(twenty, 8), 2u);
    // A frame size of 0 counts as no frames instead of a division by zero.
    EXPECT_EQ(TraceUtils::frameCount(twenty, 0), 0u);
    EXPECT_EQ(TraceUtils::frameCount({}, 8), 0u);
    std::vector<std::uint8_t> out{1, 2, 3};
    // 20 bytes hold frames 0 and 1; the four bytes left over are not a frame 2.
    EXPECT_FALSE(TraceUtils::getFrame(twenty, 8, 2, out));
    EXPECT_FALSE(TraceUtils::getFrame(twenty, 8, -1, out));
    EXPECT_FALSE(TraceUtils::getFrame({}, 8, 0, out));
    // A failed call leaves the caller's vector as it was.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(TraceUtils::getFrame(twenty, 8, 1, out));
    EXPECT_EQ(out, std::vector<std::uint8_t>(8, 7));
}

TEST(TraceHex, BytesAndTextBothWays) {
    EXPECT_EQ(TraceUtils::bytesToHex({0x00, 0x5A, 0xFF}), "005AFF");
    EXPECT_EQ(TraceUtils::bytesToHex({}), "");
    std::vector<std::uint8_t> bytes{9};
    TraceUtils::hexToBytes("005aFF", bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x00, 0x5A, 0xFF}));
    TraceUtils::hexToBytes("ABC", bytes);
    // With an odd length the last digit stands alone and becomes the low half: C gives 0x0C.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xAB, 0x0C}));
    // A piece that does not begin with a digit is 0; one whose second
    // character is no digit is its first digit.
    TraceUtils::hexToBytes("zz5g 1-1", bytes);
    // The pieces are "zz", "5g", " 1" and "-1". A leading blank or sign is not skipped, so the
    // last two are 0 as well.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x00, 0x05, 0x00, 0x00}));
    TraceUtils::hexToBytes("", bytes);
    EXPECT_TRUE(bytes.empty());
    // Both characters are read as digits; "0b" is no prefix.
    EXPECT_EQ(parseHexByte("0b"), 0x0B);
    EXPECT_EQ(parseHexByte("F"), 0x0F);
    EXPECT_EQ(parseHexByte("x1"), 0);
}
