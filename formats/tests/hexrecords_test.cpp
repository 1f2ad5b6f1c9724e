// Intel hex and S-record lines: the fields of each form as the image readers
// and the simulator's loader take them, against records written by the
// documented rules.
#include "hexrecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace vf = velmora::formats;

namespace {

std::string hex2(unsigned v) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFFu);
    return buf;
}

// An Intel hex line: the checksum is the two's complement of the byte sum.
std::string intelHex(unsigned type, unsigned address, const std::vector<uint8_t>& data) {
    unsigned sum = unsigned(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::string line = ":" + hex2(unsigned(data.size())) + hex2(address >> 8) + hex2(address) + hex2(type);
    for (uint8_t b : data) {
        line += hex2(b);
        sum += b;
    }
    return line + hex2(0x100 - (sum & 0xFF));
}

// An S-record line: the checksum is the one's complement of the byte sum
// after the type.
std::string sRecord(char type, unsigned addressBytes, uint32_t address, const std::vector<uint8_t>& data) {
    const unsigned count = addressBytes + unsigned(data.size()) + 1;
    unsigned sum = count;
    std::string line = std::string("S") + type + hex2(count);
    for (unsigned i = addressBytes; i-- > 0;) {
        line += hex2(address >> (8 * i));
        sum += (address >> (8 * i)) & 0xFF;
    }
    for (uint8_t b : data) {
        line += hex2(b);
        sum += b;
    }
    return line + hex2(~sum);
}

}  // namespace

TEST(HexRecords, IntelHexLinesOfBothForms) {
    struct Case {
        std::string line;
        bool imageReader, loader;  // a record of the form
    } cases[] = {
        {":0300300002337A1E", true, true},   {":0300300002337A1Exx", true, true},  // characters after the checksum
        {":0300300002337A1E  ", true, true}, {":0300300002337A1E\t", true, true},  // trailing blanks
        {":0300300002337A", false, false},                                         // shorter than its count
        {":00000001FF", true, true},         {":0000000", false, false},
        {"0300300002337A1E", false, false},  {"", false, false},
    };
    for (const Case& c : cases) {
        vf::HexRecord r;
        EXPECT_EQ(vf::decodeIntelHexLine(c.line, vf::kImageReaderForm, r), c.imageReader) << c.line;
        EXPECT_EQ(vf::decodeIntelHexLine(c.line, vf::kSimulatorLoaderForm, r), c.loader) << c.line;
    }
    vf::HexRecord r;
    ASSERT_TRUE(vf::decodeIntelHexLine(":0300300002337A1E", vf::kImageReaderForm, r));
    EXPECT_EQ(r.count, 3u);
    EXPECT_EQ(r.address, 0x0030u);
    EXPECT_EQ(r.type, "00");
    EXPECT_EQ(r.data, (std::vector<uint8_t>{0x02, 0x33, 0x7A}));
    EXPECT_EQ(r.recorded, 0x1Eu);
    EXPECT_TRUE(r.checksumOk());
    ASSERT_TRUE(vf::decodeIntelHexLine(":0300300002337A1F", vf::kImageReaderForm, r));
    EXPECT_FALSE(r.checksumOk());
    EXPECT_EQ(r.computed, 0x1Eu);
}

TEST(HexRecords, SRecordLinesOfBothForms) {
    struct Case {
        std::string line;
        bool imageReader, loader;
    } cases[] = {
        {"S1130000285F245F2212226A000424290008237C2A", true, true},
        {"S5030003F9", true, false},  // a count record: the loader takes none
        {"S9030000FC", true, true},
        {"S4030000FC", false, false},
        {"S1130000285F245F2212226A000424290008237C", false, false},
        {"S1130000285F245F2212226A000424290008237C2A  ", true, true},  // trailing blanks are not read
        {"S102", false, false},
        {"S1", false, false},
        {"X1130000", false, false},
    };
    for (const Case& c : cases) {
        vf::HexRecord r;
        EXPECT_EQ(vf::decodeSRecordLine(c.line, vf::kImageReaderForm, r), c.imageReader) << c.line;
        EXPECT_EQ(vf::decodeSRecordLine(c.line, vf::kSimulatorLoaderForm, r), c.loader) << c.line;
    }
    vf::HexRecord r;
    ASSERT_TRUE(vf::decodeSRecordLine("S1130000285F245F2212226A000424290008237C2A", vf::kImageReaderForm, r));
    EXPECT_EQ(r.type, "1");
    EXPECT_EQ(r.typeValue, 1u);
    EXPECT_EQ(r.count, 0x13u);
    EXPECT_EQ(r.address, 0u);
    EXPECT_EQ(r.data.size(), 16u);
    EXPECT_TRUE(r.checksumOk());
}

TEST(HexRecords, OtherCharactersAsDigitsByForm) {
    // 'G' is 16 and 'z' is 35: the image readers cut each pair to a byte,
    // the loader shifts each digit in, so the field can pass 8 bits.
    EXPECT_EQ(vf::hexRecordDigit('7'), 7);
    EXPECT_EQ(vf::hexRecordDigit('f'), 15);
    EXPECT_EQ(vf::hexRecordDigit('G'), 16);
    EXPECT_EQ(vf::hexRecordDigit('z'), 35);
    EXPECT_EQ(vf::hexRecordDigit('!'), '!' - 55);
    vf::HexRecord r;
    ASSERT_TRUE(vf::decodeIntelHexLine(":010000000G00", vf::kImageReaderForm, r));
    EXPECT_EQ(r.data[0], 0x10);  // 0*16 + 16
    ASSERT_TRUE(vf::decodeIntelHexLine(":01000000z0zz", vf::kImageReaderForm, r));
    EXPECT_EQ(r.data[0], (35 * 16) & 0xFF);
    EXPECT_EQ(r.recorded, (35 * 16 + 35) & 0xFFu);
    ASSERT_TRUE(vf::decodeIntelHexLine(":01000000z0zz", vf::kSimulatorLoaderForm, r));
    EXPECT_EQ(r.data[0], ((35 << 4) | 0) & 0xFF);
    EXPECT_EQ(r.recorded, (35u << 4) | 35u);
    EXPECT_FALSE(r.checksumOk());
}

TEST(HexRecords, LeadingFieldsInHexadecimalDigitsOnly) {
    struct Case {
        std::string line;
        bool head;  // count, address and type read
        uint32_t count, address, type;
        bool value;  // an extended address value read
        uint32_t addressValue;
    } cases[] = {
        {":0300300002337A1E", true, 3, 0x30, 0, true, 0x0233},
        {":02000004ffFF0C", true, 2, 0, 4, true, 0xFFFF},  // either case
        {"x02000002120000", true, 2, 0, 2, true, 0x1200},  // the mark is the reader's
        {":00000001FF", true, 0, 0, 1, false, 0},
        {":02000004FF", true, 2, 0, 4, false, 0},    // the value cut short
        {":02000004FFG0", true, 2, 0, 4, false, 0},  // a value digit that is none
        {":00000001", true, 0, 0, 1, false, 0},      // nothing after the type
        {":0000000", false, 0, 0, 0, false, 0},      // the type cut short
        {":0G000001FF", false, 0, 0, 0, false, 0},   // a count digit that is none
        {":00 00001FF", false, 0, 0, 0, false, 0},   // an address digit that is none
        {":0000000\n", false, 0, 0, 0, false, 0},    // a line end inside the type
        {"", false, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        vf::IntelHexHead h;
        ASSERT_EQ(vf::decodeIntelHexHead(c.line, h), c.head) << c.line;
        if (c.head) {
            EXPECT_EQ(h.count, c.count) << c.line;
            EXPECT_EQ(h.address, c.address) << c.line;
            EXPECT_EQ(h.type, c.type) << c.line;
        }
        uint32_t value = 0;
        ASSERT_EQ(vf::decodeIntelHexAddressValue(c.line, value), c.value) << c.line;
        if (c.value) EXPECT_EQ(value, c.addressValue) << c.line;
    }
    const std::string digits = "0123456789abcdefABCDEF";
    for (int c = -1; c < 256; ++c) {
        const auto at = c < 0 ? std::string::npos : digits.find(char(c));
        const int want = at == std::string::npos ? -1 : at < 16 ? int(at) : int(at) - 6;
        EXPECT_EQ(vf::strictHexDigit(c), want) << c;
    }
    EXPECT_EQ(vf::strictHexDigit(char(0xB0)), -1);  // a high character of a signed char
    uint32_t v = 7;
    EXPECT_FALSE(vf::strictHexField("12", 1, 2, v));
    EXPECT_FALSE(vf::strictHexField("12", 3, 0, v));
    EXPECT_TRUE(vf::strictHexField("12", 2, 0, v));
    EXPECT_EQ(v, 0u);
}

TEST(HexRecords, ReadBackWhatTheRulesWrite) {
    std::mt19937 random(92);
    for (int i = 0; i < 500; ++i) {
        std::vector<uint8_t> data(random() % 33);
        for (uint8_t& b : data) b = uint8_t(random());
        const unsigned type = random() % 6;
        const unsigned address = random() & 0xFFFF;
        for (const vf::HexRecordForm& form : {vf::kImageReaderForm, vf::kSimulatorLoaderForm}) {
            vf::HexRecord r;
            ASSERT_TRUE(vf::decodeIntelHexLine(intelHex(type, address, data), form, r));
            EXPECT_TRUE(r.checksumOk());
            EXPECT_EQ(r.address, address);
            EXPECT_EQ(r.typeValue, type);
            EXPECT_EQ(r.data, data);
            vf::IntelHexHead head;
            ASSERT_TRUE(vf::decodeIntelHexHead(intelHex(type, address, data), head));
            EXPECT_EQ(head.count, data.size());
            EXPECT_EQ(head.address, address);
            EXPECT_EQ(head.type, type);
            const char types[] = {'1', '2', '3', '7', '8', '9'};
            const char t = types[random() % 6];
            const unsigned width = t == '2' || t == '8' ? 3 : t == '3' || t == '7' ? 4 : 2;
            const uint32_t at = uint32_t(random()) >> (8 * (4 - width));
            ASSERT_TRUE(vf::decodeSRecordLine(sRecord(t, width, at, data), form, r));
            EXPECT_TRUE(r.checksumOk());
            EXPECT_EQ(r.address, at);
            EXPECT_EQ(r.data, data);
        }
    }
}
