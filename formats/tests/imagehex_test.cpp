#include "imagehex.h"

#include "formats_test_util.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// A temporary folder for the image files of one test.
using ImageDir = formatstest::FileDir;

std::string hex2(unsigned v) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFFu);
    return buf;
}

// One Intel hex line with its checksum.
std::string ihex(unsigned type, unsigned address, const std::vector<uint8_t>& data) {
    unsigned sum = unsigned(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::string line = ":" + hex2(unsigned(data.size())) + hex2(address >> 8) + hex2(address) + hex2(type);
    for (uint8_t b : data) {
        line += hex2(b);
        sum += b;
    }
    return line + hex2(0x100 - (sum & 0xFF)) + "\n";
}

// One S-record line with its checksum.
std::string srec(int type, uint32_t address, const std::vector<uint8_t>& data) {
    const int addressLength = type == 2 || type == 8 ? 3 : (type == 3 || type == 7 ? 4 : 2);
    unsigned count = unsigned(addressLength + data.size() + 1);
    unsigned sum = count;
    std::string line = "S" + std::to_string(type) + hex2(count);
    for (int i = addressLength - 1; i >= 0; --i) {
        line += hex2(address >> (8 * i));
        sum += (address >> (8 * i)) & 0xFF;
    }
    for (uint8_t b : data) {
        line += hex2(b);
        sum += b;
    }
    return line + hex2(~sum) + "\n";
}

std::vector<uint8_t> bytesFrom(uint8_t first, size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

struct Block {
    uint32_t start;
    std::vector<uint8_t> bytes;
};

// Every block of a reader, and the result that ended the pass.
template <class Reader>
int allBlocks(Reader& reader, std::vector<Block>& blocks, int capacity, uint32_t split1 = 0, uint32_t split2 = 0) {
    std::vector<uint8_t> buffer(capacity > 0 ? capacity : 1);
    for (int guard = 0; guard < 10000; ++guard) {
        uint32_t start = 0, length = 0;
        int r = reader.readBlock(start, buffer.data(), length, capacity, split1, split2);
        if (r != ImageData) return r;
        if (length) blocks.push_back({start, std::vector<uint8_t>(buffer.begin(), buffer.begin() + length)});
    }
    return -1;
}

}  // namespace

// Image text a reader refuses, and the error text it gives ("%s" for
// the file's path).
struct ErrorCase {
    std::string text;
    const char* message;
};

// Each case in a file of its own (extension ext): reading its blocks ends in
// ImageError with the case's message.
template <class Reader, std::size_t N>
void expectErrors(const ImageDir& dir, const ErrorCase (&cases)[N], const std::string& ext) {
    int i = 0;
    for (const auto& c : cases) {
        std::string path = dir.write("e" + std::to_string(i++) + ext, c.text);
        Reader file(path);
        std::vector<Block> blocks;
        EXPECT_EQ(allBlocks(file, blocks, 64), ImageError) << c.text;
        std::string expect = c.message;
        expect.replace(expect.find("%s"), 2, path);
        EXPECT_EQ(file.errorText(), expect);
    }
}

TEST(IntelHexFile, ExtendedLinearAddressMovesData) {
    ImageDir dir;
    IntelHexFile file(dir.write("a.hex", ":020000040001F9\n:0400100001020304E2\n:00000001FF\n"));
    std::vector<Block> blocks;
    EXPECT_EQ(allBlocks(file, blocks, 1024), ImageEnd);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].start, 65552u);
    EXPECT_EQ(blocks[0].bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(file.progressPercent(), 100);
}

TEST(IntelHexFile, ExtendedSegmentAddressAndEndRecord) {
    ImageDir dir;
    std::string text = ":020000021234B6\r\n" + ihex(0, 0x00F0, {0xAA}) + ":00000001FF\r\n" + ihex(0, 0x0000, {0xBB});
    IntelHexFile file(dir.write("seg.hex", text));
    std::vector<Block> blocks;
    EXPECT_EQ(allBlocks(file, blocks, 64), ImageEnd);
    ASSERT_EQ(blocks.size(), 1u);  // nothing after the end record
    EXPECT_EQ(blocks[0].start, 74800u);
    EXPECT_EQ(blocks[0].bytes, std::vector<uint8_t>{0xAA});
    // Every later call is the end as well.
    uint32_t start, length;
    uint8_t buf[64];
    EXPECT_EQ(file.readBlock(start, buf, length, 64), ImageEnd);
}

TEST(IntelHexFile, LastRecordWithoutEndRecordOrLineEnd) {
    ImageDir dir;
    std::string last = ihex(0, 0x0010, {5, 6});
    last.pop_back();
    IntelHexFile file(dir.write("noend.hex", ihex(0, 0x0000, {1, 2}) + "\n" + last));
    std::vector<Block> blocks;
    EXPECT_EQ(allBlocks(file, blocks, 64), ImageEnd);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].start, 0x10u);
    EXPECT_EQ(blocks[1].bytes, (std::vector<uint8_t>{5, 6}));
}

TEST(IntelHexFile, Errors) {
    ImageDir dir;
    std::string goodData = ihex(0, 0x100, {1, 2, 3});
    std::string badSum = goodData;
    badSum[badSum.size() - 2] = badSum[badSum.size() - 2] == '0' ? '1' : '0';
    const ErrorCase cases[] = {
        {badSum, "Invalid checksum in file %s"},
        {ihex(2, 0, {0x12, 0x34, 0x56}), "Error Record type 0x02 with Bad Size in file %s"},
        {ihex(4, 0, {0x12}), "Error Record type 0x04 with Bad Size in file %s"},
        {ihex(5, 0, {0, 0, 0, 0}), "Error cannot handle record type 0x5 in file %s"},
        {":0000000\n", "Invalid Hex Record in file %s"},
        {"0400100001020304E2\n", "Invalid Hex Record in file %s"},
        {":0400100001020304\n", "Invalid Hex Record in file %s"},
        {":" + std::string(530, '0') + "\n", "Invalid Hex Record in file %s"},
    };
    expectErrors<IntelHexFile>(dir, cases, ".hex");

    IntelHexFile missing(dir.path("missing.hex"));
    EXPECT_EQ(missing.errorText(), "Unable to open " + dir.path("missing.hex"));
    uint32_t address, count;
    uint8_t data[256];
    EXPECT_EQ(missing.readRecord(address, data, count), ImageError);

    std::string path = dir.write("cap.hex", goodData);
    IntelHexFile big(path);
    uint32_t start, length;
    std::vector<uint8_t> buffer(10241);
    EXPECT_EQ(big.readBlock(start, buffer.data(), length, 10241), ImageError);
    EXPECT_EQ(big.errorText(), "Size Limit 10241 exceeded MAX 10240 in file " + path);
}

TEST(IntelHexFile, OtherRecordTypesAndDigits) {
    ImageDir dir;
    // A start-address record is passed over; lower-case digits read as capitals.
    std::string data = ihex(0, 0x20, {0xAB, 0xCD});
    for (char& c : data) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    IntelHexFile file(dir.write("t.hex", ihex(3, 0, {0, 0, 0x12, 0x34}) + "\n" + data + ihex(1, 0, {})));
    uint32_t address = 0, count = 0;
    uint8_t bytes[256];
    ASSERT_EQ(file.readRecord(address, bytes, count), ImageData);
    EXPECT_EQ(address, 0x20u);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(file.readRecord(address, bytes, count), ImageEnd);

    struct {
        char c;
        int value;
    } digits[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 0}, {'G', 0}, {' ', 0}};
    for (const auto& d : digits) EXPECT_EQ(hexDigitValue(d.c), d.value) << d.c;
}

TEST(ImageBlocks, ContiguousRecordsAgainstCapacity) {
    ImageDir dir;
    // Intel hex blocks stay below the capacity, S-record blocks may reach it.
    IntelHexFile hex(dir.write("c.hex", ihex(0, 0x100, bytesFrom(0, 16)) + ihex(0, 0x110, bytesFrom(16, 16))));
    std::vector<Block> blocks;
    EXPECT_EQ(allBlocks(hex, blocks, 32), ImageEnd);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].bytes.size(), 16u);
    EXPECT_EQ(blocks[1].start, 0x110u);

    SRecordFile s(dir.write("c.s19", srec(1, 0x100, bytesFrom(0, 16)) + srec(1, 0x110, bytesFrom(16, 16))));
    blocks.clear();
    EXPECT_EQ(allBlocks(s, blocks, 32), ImageEnd);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].start, 0x100u);
    EXPECT_EQ(blocks[0].bytes, bytesFrom(0, 32));

    // A gap ends a block; blocks come in file order.
    SRecordFile gap(dir.write("g.s19", srec(1, 0x200, {1}) + srec(1, 0x100, {2}) + srec(1, 0x101, {3})));
    blocks.clear();
    EXPECT_EQ(allBlocks(gap, blocks, 32), ImageEnd);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].start, 0x200u);
    EXPECT_EQ(blocks[1].bytes, (std::vector<uint8_t>{2, 3}));

    // A record larger than the caller's buffer is refused, never overrun.
    IntelHexFile small(dir.write("s.hex", ihex(0, 0, bytesFrom(0, 32)) + ihex(0, 0x40, {1})));
    std::vector<uint8_t> buffer(16);
    uint32_t start, length;
    EXPECT_EQ(small.readBlock(start, buffer.data(), length, 16), ImageError);
    EXPECT_NE(small.errorText().find("Buffer size limit exceeded in file "), std::string::npos);
}

TEST(ImageBlocks, SplitAddressesEndBlocks) {
    ImageDir dir;
    // 0x0FFF0 to 0x1000F, laid out three ways: records meeting at the split,
    // a record beginning at the split, and one record across it.
    const std::string lowSegment = ihex(4, 0, {0, 0});
    struct Layout {
        const char* name;
        std::string hex, srecords;
    } layouts[] = {
        {"meet", lowSegment + ihex(0, 0xFFF0, bytesFrom(0, 16)) + ihex(4, 0, {0, 1}) + ihex(0, 0, bytesFrom(16, 16)),
         srec(2, 0x0FFF0, bytesFrom(0, 16)) + srec(2, 0x10000, bytesFrom(16, 16))},
        {"at", lowSegment + ihex(0, 0xFFF0, bytesFrom(0, 15)) + ihex(0, 0xFFFF, bytesFrom(15, 17)),
         srec(2, 0x0FFF0, bytesFrom(0, 15)) + srec(2, 0x0FFFF, bytesFrom(15, 17))},
        {"across", lowSegment + ihex(0, 0xFFF0, bytesFrom(0, 32)), srec(2, 0x0FFF0, bytesFrom(0, 32))},
    };
    for (const auto& layout : layouts) {
        for (int kind = 0; kind < 2; ++kind) {
            std::vector<Block> blocks;
            int r;
            if (kind == 0) {
                IntelHexFile f(dir.write(std::string(layout.name) + ".hex", layout.hex));
                r = allBlocks(f, blocks, 1024, 0x0FFFF);
            } else {
                SRecordFile f(dir.write(std::string(layout.name) + ".s28", layout.srecords));
                r = allBlocks(f, blocks, 1024, 0x0FFFF);
            }
            SCOPED_TRACE(std::string(layout.name) + (kind == 0 ? " hex" : " s-records"));
            EXPECT_EQ(r, ImageEnd);
            ASSERT_EQ(blocks.size(), 2u);
            EXPECT_EQ(blocks[0].start, 0x0FFF0u);
            EXPECT_EQ(blocks[0].bytes, bytesFrom(0, 16));
            EXPECT_EQ(blocks[1].start, 0x10000u);
            EXPECT_EQ(blocks[1].bytes, bytesFrom(16, 16));
        }
    }
    // The second split address counts as well.
    IntelHexFile f(dir.write("two.hex", ihex(0, 0x1F8, bytesFrom(0, 16)) + ihex(0, 0x208, bytesFrom(16, 8))));
    std::vector<Block> blocks;
    EXPECT_EQ(allBlocks(f, blocks, 1024, 0x0FFFF, 0x1FF), ImageEnd);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].start, 0x1F8u);
    EXPECT_EQ(blocks[0].bytes, bytesFrom(0, 8));
    EXPECT_EQ(blocks[1].start, 0x200u);
    EXPECT_EQ(blocks[1].bytes, bytesFrom(8, 16));
}

TEST(IntelHexFile, ChecksumWithAndWithoutFill) {
    ImageDir dir;
    std::string path = dir.write("sum.hex", ihex(0, 0, {1, 2}) + ihex(1, 0, {}));
    uint32_t sum = 0;
    EXPECT_TRUE(IntelHexFile::checksumOfFile(path, sum, false, 0, 0));
    EXPECT_EQ(sum, 3u);
    IntelHexFile file(path);
    EXPECT_TRUE(file.checksum(sum, true, 4, 255));
    EXPECT_EQ(sum, 513u);
    sum = 77;
    EXPECT_FALSE(IntelHexFile::checksumOfFile(dir.write("bad.hex", "garbage\n"), sum, false, 0, 0));
    EXPECT_EQ(sum, 77u);
}

TEST(SRecordFile, RecordTypesAndAddresses) {
    ImageDir dir;
    std::string text = srec(0, 0, {'h', 'd', 'r'}) + srec(2, 0x123456, {9, 8, 7}) + srec(3, 0x89ABCDEF, {1}) +
                       srec(1, 0x10, {}) + srec(5, 3, {}) + srec(8, 0x123456, {});
    text.pop_back();  // the last line has no line end
    SRecordFile file(dir.write("t.s28", text));
    uint32_t address = 0, count = 0;
    uint8_t data[256];
    ASSERT_EQ(file.readRecord(address, data, count), ImageData);
    EXPECT_EQ(address, 0x123456u);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(data[2], 7);
    ASSERT_EQ(file.readRecord(address, data, count), ImageData);
    EXPECT_EQ(address, 0x89ABCDEFu);
    EXPECT_EQ(file.readRecord(address, data, count), ImageEnd);
    EXPECT_EQ(file.entryAddress(), 0x123456u);
    EXPECT_EQ(file.progressPercent(), 100);

    // The data of a last line without a line end is part of the image.
    std::string last = srec(1, 0x20, {4, 5});
    last.pop_back();
    SRecordFile tail(dir.write("tail.s19", srec(1, 0x10, {1}) + "\r\n" + last));
    std::vector<Block> blocks;
    EXPECT_EQ(allBlocks(tail, blocks, 64), ImageEnd);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].bytes, (std::vector<uint8_t>{4, 5}));
}

TEST(SRecordFile, Errors) {
    ImageDir dir;
    std::string badSum = srec(1, 0x10, {1, 2});
    badSum[badSum.size() - 2] = badSum[badSum.size() - 2] == '0' ? '1' : '0';
    const ErrorCase cases[] = {
        {"S4050000000000\n", "Invalid S-Record in file %s"},
        {"S6050000000000\n", "Invalid S-Record in file %s"},
        {"X1050000000000\n", "Invalid S-Record in file %s"},
        {"S1FF0000\n", "Invalid S-Record in file %s"},  // shorter than its count
        {badSum, "Invalid checksum in file %s"},
        {"S1" + std::string(520, '0') + "\n", "Error reading file %s"},
    };
    expectErrors<SRecordFile>(dir, cases, ".s19");
    SRecordFile missing(dir.path("none.s19"));
    std::vector<Block> blocks;
    EXPECT_EQ(allBlocks(missing, blocks, 64), ImageError);
    EXPECT_EQ(missing.errorText(), "Unable to open " + dir.path("none.s19"));
}
