#include "image695.h"

#include "formats_test_util.h"
#include "ieee695_image.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace ieee695test;

// The image files of one test are bytes.
struct ImageDir : formatstest::FileDir {
    std::string write(const std::string& name, const Bytes& bytes) const { return writeBytes(name, bytes); }
};

struct Block {
    uint8_t kind;
    uint32_t start;
    Bytes bytes;
};

int allBlocks(IeeeAbsFile& file, std::vector<Block>& blocks, int capacity, uint32_t split1 = 0) {
    Bytes buffer(capacity > 0 ? capacity : 1);
    for (int guard = 0; guard < 10000; ++guard) {
        uint8_t kind = 0;
        uint32_t start = 0, length = 0;
        int r = file.readBlock(kind, start, buffer.data(), length, capacity, split1);
        if (r != IeeeAbsFile::Ok) return r;
        if (length) blocks.push_back({kind, start, Bytes(buffer.begin(), buffer.begin() + length)});
    }
    return -1;
}

}  // namespace

TEST(IeeeAbsFile, ReadsBlocksOfSections) {
    ImageDir dir;
    Bytes data =
        cat({asp(1, 0x1000), ld({1, 2, 3}), {0xEE, 0x05}, ld({4}), asp(2, 0x8000), ld({9, 9}), {0xE5, 0x01}, ld({7})});
    const Bytes sections = cat({section(1, 0x21), section(2, 0x42)});
    IeeeAbsFile file(dir.write("a.abs", image(sections, data)));
    std::vector<Block> blocks;
    EXPECT_EQ(allBlocks(file, blocks, 1024), IeeeAbsFile::EndOfData);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].kind, 0x21);
    EXPECT_EQ(blocks[0].start, 0x1000u);
    EXPECT_EQ(blocks[0].bytes, (Bytes{1, 2, 3, 4}));  // a checksum record between loads is passed over
    EXPECT_EQ(blocks[1].kind, 0x42);
    EXPECT_EQ(blocks[1].start, 0x8000u);
    EXPECT_EQ(blocks[1].bytes, (Bytes{9, 9}));
    EXPECT_EQ(blocks[2].kind, 0x21);  // a section change ends the block
    EXPECT_EQ(blocks[2].start, 0x8002u);
    EXPECT_EQ(file.progressPercent(), 100);
    EXPECT_FALSE(file.bigEndian());
    EXPECT_EQ(file.bitsPerMau(), 8u);

    uint32_t sum = 0;
    EXPECT_TRUE(IeeeAbsFile::checksumOfFile(dir.write("a.abs", image(sections, data)), sum));
    EXPECT_EQ(sum, 1u + 2 + 3 + 4 + 9 + 9 + 7);
}

TEST(IeeeAbsFile, CapacityRepeatsAndUnitSizes) {
    ImageDir dir;
    // Capacity 100 over one load of 250 bytes: 100, 100 and 50 in a row.
    IeeeAbsFile big(dir.write("big.abs", image(section(0, 3), cat({asp(0, 0x200), ld(run(0, 250))}))));
    std::vector<Block> blocks;
    EXPECT_EQ(allBlocks(big, blocks, 100), IeeeAbsFile::EndOfData);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].start, 0x200u + 100);
    EXPECT_EQ(blocks[2].start, 0x200u + 200);
    EXPECT_EQ(blocks[2].bytes, run(200, 50));

    // A repeat count of 3 before a load of two bytes gives them three times.
    IeeeAbsFile rep(dir.write("re.abs", image(section(0, 3), cat({asp(0, 0x10), re(3), ld({0xA, 0xB})}))));
    blocks.clear();
    EXPECT_EQ(allBlocks(rep, blocks, 64), IeeeAbsFile::EndOfData);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].start, 0x10u);
    EXPECT_EQ(blocks[0].bytes, (Bytes{0xA, 0xB, 0xA, 0xB, 0xA, 0xB}));

    // 16-bit units with a section factor of 2: 8-bit units, 4 units are 4 bytes.
    Layout wide;
    wide.bitsPerMau = 16;
    IeeeAbsFile units(dir.write("u.abs", image(section(0, 3, 2), cat({asp(0, 0), ld(4, {1, 2, 3, 4})}), wide)));
    EXPECT_EQ(units.readHeader(), IeeeAbsFile::Ok);
    EXPECT_EQ(units.sectionMauBits(0), 8u);
    blocks.clear();
    EXPECT_EQ(allBlocks(units, blocks, 64), IeeeAbsFile::EndOfData);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].bytes, (Bytes{1, 2, 3, 4}));
}

TEST(IeeeAbsFile, AddressChangesAndSplits) {
    ImageDir dir;
    // An ASP to a new address ends the block; the next starts there.
    IeeeAbsFile moved(dir.write("m.abs", image(section(0, 3), cat({asp(0, 0x100), ld({1}), asp(0, 0x300), ld({2})}))));
    std::vector<Block> blocks;
    EXPECT_EQ(allBlocks(moved, blocks, 64), IeeeAbsFile::EndOfData);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].start, 0x300u);

    // A split address ends a block with its byte, within a load and between loads.
    Bytes data = cat({asp(0, 0xFFF8), ld(run(0, 16)), asp(0, 0x1FFF8), ld(run(0, 8)), ld(run(8, 8))});
    IeeeAbsFile split(dir.write("s.abs", image(section(0, 3), data)));
    blocks.clear();
    Bytes buffer(64);
    for (;;) {
        uint8_t kind;
        uint32_t start, length;
        int r = split.readBlock(kind, start, buffer.data(), length, 64, 0xFFFF, 0x1FFFF);
        if (r != IeeeAbsFile::Ok) break;
        if (length) blocks.push_back({kind, start, Bytes(buffer.begin(), buffer.begin() + length)});
    }
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].start, 0xFFF8u);
    EXPECT_EQ(blocks[0].bytes, run(0, 8));
    EXPECT_EQ(blocks[1].start, 0x10000u);
    EXPECT_EQ(blocks[2].start, 0x1FFF8u);
    EXPECT_EQ(blocks[2].bytes.size(), 8u);
    EXPECT_EQ(blocks[3].start, 0x20000u);
}

TEST(IeeeAbsFile, AddressRangeKeepsThePass) {
    ImageDir dir;
    Bytes data = cat({asp(1, 0x1000), ld(run(0, 10)), asp(2, 0x40), ld({1, 2}), asp(1, 0x3000), ld({5})});
    IeeeAbsFile file(dir.write("r.abs", image(cat({section(1, 0x21), section(2, 0x42)}), data)));
    uint32_t low = 0, high = 0;
    ASSERT_TRUE(file.getAddressRange(low, high));
    EXPECT_EQ(low, 0x40u);
    EXPECT_EQ(high, 0x3000u);

    // Part way through the pass the range is taken and the pass goes on.
    Bytes buffer(64);
    uint8_t kind;
    uint32_t start, length;
    ASSERT_EQ(file.readBlock(kind, start, buffer.data(), length, 64), IeeeAbsFile::Ok);
    EXPECT_EQ(start, 0x1000u);
    ASSERT_TRUE(file.getAddressRange(low, high, 0x21));
    EXPECT_EQ(low, 0x1000u);
    EXPECT_EQ(high, 0x3000u);
    ASSERT_TRUE(file.getAddressRange(low, high, 0x42));
    EXPECT_EQ(low, 0x40u);
    EXPECT_EQ(high, 0x41u);
    EXPECT_FALSE(file.getAddressRange(low, high, 0x7));
    ASSERT_EQ(file.readBlock(kind, start, buffer.data(), length, 64), IeeeAbsFile::Ok);
    EXPECT_EQ(kind, 0x42);
    EXPECT_EQ(start, 0x40u);
    EXPECT_EQ(length, 2u);

    // A one-byte image has a range of one address.
    IeeeAbsFile one(dir.write("one.abs", image(section(0, 3), cat({asp(0, 0x77), ld({1})}))));
    ASSERT_TRUE(one.getAddressRange(low, high));
    EXPECT_EQ(low, 0x77u);
    EXPECT_EQ(high, 0x77u);
}

// A failed range query leaves the pass where it was, so a reader that asks
// for the range between blocks meets the bad record instead of starting over.
TEST(IeeeAbsFile, FailedRangeKeepsThePass) {
    ImageDir dir;
    Layout noTrailer;
    noTrailer.trailer = false;
    Bytes bytes = image(section(0, 3), {0x20, 0xE6}, noTrailer);
    // The module end's offset, the last of the header's eight, lies past the file.
    const Bytes past = num4(0x10000);
    const size_t moduleEndOffset = 18 + 7 * 8 + 3;  // header, seven entries, "AS W 7"
    ASSERT_EQ(bytes[moduleEndOffset], 0x84);
    std::copy(past.begin(), past.end(), bytes.begin() + moduleEndOffset);
    std::string path = dir.write("loop.abs", bytes);
    const std::string expect = "Bad record in file " + path;

    IeeeAbsFile plain(path);
    std::vector<Block> blocks;
    EXPECT_EQ(allBlocks(plain, blocks, 64), IeeeAbsFile::BadRecord);
    EXPECT_EQ(plain.errorText(), expect);

    IeeeAbsFile asking(path);
    uint32_t low = 0, high = 0;
    int r = IeeeAbsFile::Ok;
    int calls = 0;
    for (; calls < 100 && r == IeeeAbsFile::Ok; ++calls) {
        EXPECT_FALSE(asking.getAddressRange(low, high));
        uint8_t kind;
        uint32_t start, length;
        r = asking.readBlock(kind, start, nullptr, length, 0);
    }
    EXPECT_EQ(r, IeeeAbsFile::BadRecord);
    EXPECT_LT(calls, 100);
    EXPECT_EQ(asking.errorText(), expect);
}

TEST(IeeeAbsFile, DataPartLastReadsToTheEnd) {
    ImageDir dir;
    Layout last;
    last.trailer = false;
    last.moduleEnd = false;
    IeeeAbsFile file(dir.write("l.abs", image(section(0, 3), cat({asp(0, 0x10), ld({1, 2}), ld({3})}), last)));
    std::vector<Block> blocks;
    EXPECT_EQ(allBlocks(file, blocks, 64), IeeeAbsFile::EndOfData);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].bytes, (Bytes{1, 2, 3}));
    uint8_t kind;
    uint32_t start, length;
    EXPECT_EQ(file.readBlock(kind, start, nullptr, length, 0), IeeeAbsFile::EndOfData);
}

TEST(IeeeAbsFile, NumbersAndNames) {
    ImageDir dir;
    Bytes name256(256, 'n');
    Bytes bytes = cat({{0x84, 0x12, 0x34, 0x56, 0x78},
                       {0x7F},
                       {0x80},
                       {0xDF, 0x01, 0x00},
                       name256,
                       {0xDE, 0x03, 'a', 'b', 'c'},
                       {0xE0},
                       {0x85, 1, 2, 3, 4, 5}});
    std::string path = dir.write("n.bin", bytes);
    IeeeAbsFile file(path);
    uint32_t value = 0;
    ASSERT_EQ(file.readNumber(value), IeeeAbsFile::Ok);
    EXPECT_EQ(value, 305419896u);
    ASSERT_EQ(file.readNumber(value), IeeeAbsFile::Ok);
    EXPECT_EQ(value, 0x7Fu);
    ASSERT_EQ(file.readNumber(value), IeeeAbsFile::Ok);
    EXPECT_EQ(value, 0u);
    std::string text;
    ASSERT_EQ(file.readString(text), IeeeAbsFile::Ok);
    EXPECT_EQ(text.size(), 256u);
    ASSERT_EQ(file.readString(text), IeeeAbsFile::Ok);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(file.readString(text), IeeeAbsFile::BadString);
    EXPECT_EQ(file.errorText(), "Bad string in file " + path);
    EXPECT_EQ(file.readNumber(value), IeeeAbsFile::NumberTooLarge);
    EXPECT_EQ(file.errorText(), "Number exceeds 32-bits in file " + path);
    EXPECT_EQ(file.position(), 5u + 1 + 1 + 3 + 256 + 5 + 1 + 1);
}

TEST(IeeeAbsFile, RefusedFiles) {
    ImageDir dir;
    const Bytes sections = section(0, 3);
    Bytes badHeader = image(sections, cat({asp(0, 0), ld({1})}));
    Bytes cutHeader(badHeader.begin(), badHeader.begin() + 12);
    badHeader[0] = 0xE1;
    Bytes truncated = image(sections, cat({asp(0, 0), ld({1, 2, 3})}));
    truncated.resize(truncated.size() - 5);  // inside the load record
    Layout noEnd;
    noEnd.moduleEnd = false;
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
        const char* message;  // empty: left as it was
    } cases[] = {
        {"header", badHeader, IeeeAbsFile::InvalidHeader, "Invalid header in file %s"},
        {"cut header", cutHeader, IeeeAbsFile::InvalidHeader, "Invalid header in file %s"},
        {"lr", image(sections, cat({asp(0, 0), {0xE4}})), IeeeAbsFile::UnsupportedRecord,
         "Unsupported record (LR) in file %s"},
        {"ir", image(sections, {0xE3}), IeeeAbsFile::UnsupportedRecord, "Unsupported record (IR) in file %s"},
        {"lt", image(sections, {0xFA}), IeeeAbsFile::UnsupportedRecord, "Unsupported record (LT) in file %s"},
        {"asr", image(sections, {0xE2, 0xD2}), IeeeAbsFile::UnsupportedRecord, ""},
        {"as?", image(sections, {0xE2, 0xC1}), IeeeAbsFile::BadRecord, ""},
        {"unknown", image(sections, {0xF0}), IeeeAbsFile::BadRecord, "Bad record in file %s"},
        {"index", image(sections, asp(256, 0)), IeeeAbsFile::BadRecord, "Bad record in file %s"},
        // Counts taken from the file are bounded by what the image can hold.
        {"repeat", image(sections, cat({asp(0, 0), re(0xFFFFFFFF), ld({1, 2})})), IeeeAbsFile::BadRecord,
         "Bad record in file %s"},
        {"wrap", image(sections, cat({asp(0, 0xFFFFFFF0), ld(run(0, 32))})), IeeeAbsFile::BadRecord,
         "Bad record in file %s"},
        {"load count", image(sections, cat({asp(0, 0), ld(200, {1, 2})})), IeeeAbsFile::BadRecord,
         "Bad record in file %s"},
        {"truncated", truncated, IeeeAbsFile::BadRecord, "Bad record in file %s"},
        {"no module end", image(sections, cat({asp(0, 0), ld({1})}), noEnd), IeeeAbsFile::ReadError,
         "Error reading file %s"},
    };
    int i = 0;
    for (const auto& c : cases) {
        std::string path = dir.write("bad" + std::to_string(i++) + ".abs", c.bytes);
        IeeeAbsFile file(path);
        std::vector<Block> blocks;
        EXPECT_EQ(allBlocks(file, blocks, 1024), c.result) << c.name;
        std::string expect = c.message;
        if (!expect.empty()) expect.replace(expect.find("%s"), 2, path);
        EXPECT_EQ(file.errorText(), expect) << c.name;
        uint32_t sum = 0;
        EXPECT_FALSE(IeeeAbsFile::checksumOfFile(path, sum)) << c.name;
    }
    IeeeAbsFile missing(dir.write("x", {}) + ".none");
    uint8_t kind;
    uint32_t start, length;
    EXPECT_EQ(missing.readBlock(kind, start, nullptr, length, 0), IeeeAbsFile::ReadError);
    EXPECT_NE(missing.errorText().find("Unable to open "), std::string::npos);
}

TEST(IeeeAbsFile, SectionRecordsAreChecked) {
    ImageDir dir;
    Bytes badAsl = cat({{0xE6},
                        num(1),
                        {0xC1, 0xD3, 0xD0},
                        str("X"),
                        num(0),
                        num(0),
                        num(1),
                        {0xE2, 0xCC},
                        num(2),
                        num(0),
                        {0xE2, 0xC6},
                        num(1),
                        num(1)});
    Bytes badAsf = cat({{0xE6},
                        num(1),
                        {0xC1, 0xD3, 0xD0},
                        str("X"),
                        num(0),
                        num(0),
                        num(1),
                        {0xE2, 0xCC},
                        num(1),
                        num(0),
                        {0xE2, 0xC6},
                        num(3),
                        num(1)});
    Bytes badKind = cat({{0xE6}, num(1), {0xC1, 0xD3, 0xC1}});
    Bytes badIndex = cat({{0xE6}, num(300)});
    struct Case {
        Bytes sections;
        const char* prefix;
    } cases[] = {
        {badAsl, "Invalid ASL record in file "},
        {badAsf, "Invalid ASF record in file "},
        {badKind, "Invalid ST record in file "},
        {badIndex, "Index out of range in ST record in file "},
    };
    for (const auto& c : cases) {
        std::string path = dir.write("st.abs", image(c.sections, {}));
        IeeeAbsFile file(path);
        EXPECT_EQ(file.readHeader(), IeeeAbsFile::BadRecord) << c.prefix;
        EXPECT_EQ(file.errorText().rfind(std::string(c.prefix) + path + " at location ", 0), 0u) << file.errorText();
    }
}
