// IEEE 695 numbers and names: the two decoders over a byte source and over
// bytes in memory, against numbers written by the documented rule.
#include "ieee695.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ieee = velmora::formats::ieee695;
using Bytes = std::vector<uint8_t>;

namespace {

// The number as the linker writes it: one byte below 0x80, else the
// shortest count of bytes, most significant first.
Bytes written(uint32_t v) {
    if (v < 0x80) return {static_cast<uint8_t>(v)};
    Bytes digits;
    for (uint32_t rest = v; rest; rest >>= 8) digits.insert(digits.begin(), static_cast<uint8_t>(rest));
    digits.insert(digits.begin(), static_cast<uint8_t>(0x80 + digits.size()));
    return digits;
}

// A byte source over the bytes after the first.
struct Source {
    const Bytes& bytes;
    std::size_t at = 1;
    bool operator()(uint32_t& b) {
        if (at >= bytes.size()) return false;
        b = bytes[at++];
        return true;
    }
};

}  // namespace

TEST(Ieee695Numbers, DecodesEachForm) {
    struct Case {
        Bytes bytes;
        unsigned most;
        ieee::Item item;
        uint32_t value;
        std::size_t used;
    } cases[] = {
        {{0x00}, 4, ieee::Item::Ok, 0, 1},
        {{0x7F}, 4, ieee::Item::Ok, 0x7F, 1},
        {{0x80}, 4, ieee::Item::Ok, 0, 1},  // no bytes: zero
        {{0x81, 0x80}, 4, ieee::Item::Ok, 0x80, 2},
        {{0x82, 0x12, 0x34}, 4, ieee::Item::Ok, 0x1234, 3},
        {{0x84, 0x12, 0x34, 0x56, 0x78}, 4, ieee::Item::Ok, 0x12345678, 5},
        {{0x85, 1, 2, 3, 4, 5}, 4, ieee::Item::TooLong, 99, 0},
        {{0x85, 1, 2, 3, 4, 5}, 8, ieee::Item::Ok, 0x02030405, 6},  // the low 32 bits
        {{0x88, 1, 2, 3, 4, 5, 6, 7, 8}, 8, ieee::Item::Ok, 0x05060708, 9},
        {{0x89, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 8, ieee::Item::TooLong, 99, 0},
        {{0x83, 0x12, 0x34}, 4, ieee::Item::Ended, 99, 0},
        {{0x81}, 4, ieee::Item::Ended, 99, 0},
    };
    for (const Case& c : cases) {
        uint32_t value = 99;
        Source next{c.bytes};
        EXPECT_EQ(ieee::decodeNumber(c.bytes[0], next, value, c.most), c.item) << int(c.bytes[0]);
        EXPECT_EQ(value, c.value) << int(c.bytes[0]);
        uint32_t inMemory = 99;
        std::size_t used = 0;
        EXPECT_EQ(ieee::decodeNumber(c.bytes.data(), c.bytes.size(), inMemory, used, c.most), c.item);
        EXPECT_EQ(inMemory, c.value);
        EXPECT_EQ(used, c.used);
    }
    uint32_t value = 99;
    std::size_t used = 0;
    EXPECT_EQ(ieee::decodeNumber(nullptr, 0, value, used), ieee::Item::Ended);
}

TEST(Ieee695Numbers, ReadsBackWhatTheWriterWrites) {
    std::mt19937 random(695);
    std::vector<uint32_t> values = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0xFFFF, 0x10000, 0xFFFFFF, 0x1000000, 0xFFFFFFFF};
    for (int i = 0; i < 2000; ++i) values.push_back(random() >> (random() % 32));
    for (uint32_t v : values) {
        const Bytes bytes = written(v);
        uint32_t value = 0;
        std::size_t used = 0;
        ASSERT_EQ(ieee::decodeNumber(bytes.data(), bytes.size(), value, used), ieee::Item::Ok) << v;
        EXPECT_EQ(value, v);
        EXPECT_EQ(used, bytes.size());
        EXPECT_TRUE(ieee::isNumberStart(bytes[0]));
    }
}

TEST(Ieee695Numbers, TellsTheBytesThatStartANumber) {
    EXPECT_FALSE(ieee::isNumberStart(-1));
    EXPECT_TRUE(ieee::isNumberStart(0x84));
    EXPECT_FALSE(ieee::isNumberStart(0x85));
    EXPECT_TRUE(ieee::isNumberStart(0x88, 8));
    EXPECT_FALSE(ieee::isNumberStart(ieee::kLongName1));
    EXPECT_EQ(ieee::numberBytes(0x7F), 0u);
    EXPECT_EQ(ieee::numberBytes(0x83), 3u);
    EXPECT_EQ(ieee::numberBytes(0xFF), ieee::kAnyLength);
}

TEST(Ieee695Names, DecodesEachLengthForm) {
    struct Case {
        Bytes bytes;
        ieee::Item item;
        uint32_t length;
        std::size_t head;
    } cases[] = {
        {{0x00}, ieee::Item::Ok, 0, 1},          {{0x05, 'a'}, ieee::Item::Ok, 5, 1},
        {{0xDE, 0x80}, ieee::Item::Ok, 0x80, 2}, {{0xDF, 0x01, 0x02}, ieee::Item::Ok, 0x102, 3},
        {{0xDE}, ieee::Item::Ended, 99, 0},      {{0xDF, 0x01}, ieee::Item::Ended, 99, 0},
        {{0x80}, ieee::Item::NotAName, 99, 0},   {{0xE0}, ieee::Item::NotAName, 99, 0},
    };
    for (const Case& c : cases) {
        uint32_t length = 99;
        Source next{c.bytes};
        EXPECT_EQ(ieee::decodeNameLength(c.bytes[0], next, length), c.item) << int(c.bytes[0]);
        EXPECT_EQ(length, c.length);
        uint32_t inMemory = 99;
        std::size_t head = 0;
        EXPECT_EQ(ieee::decodeNameLength(c.bytes.data(), c.bytes.size(), inMemory, head), c.item);
        EXPECT_EQ(inMemory, c.length);
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(ieee::isNameStart(c.bytes[0]), c.item != ieee::Item::NotAName);
        // A short name is one whose head is its first byte alone.
        EXPECT_EQ(ieee::isShortNameStart(c.bytes[0]), c.item == ieee::Item::Ok && c.head == 1);
    }
    EXPECT_FALSE(ieee::isShortNameStart(-1));
    EXPECT_FALSE(ieee::isNameStart(-1));
}

TEST(Ieee695Codes, LettersAndRecords) {
    EXPECT_EQ(ieee::letter('A'), 0xC1);
    EXPECT_EQ(ieee::letter('W'), 0xD7);
    EXPECT_TRUE(ieee::isRecordCode(ieee::kMB));
    EXPECT_TRUE(ieee::isRecordCode(0xFD));
    EXPECT_FALSE(ieee::isRecordCode(0xDF));
    EXPECT_FALSE(ieee::isRecordCode(0xFE));
}
