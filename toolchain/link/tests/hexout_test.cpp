// S-records, Intel hex (sorting, record length, extended linear addresses,
// copies, padding) and the output checksums, through real module files and
// real output files.
#include "hexout.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "hexout_fixture.h"

namespace velmora::link::test {
namespace {

struct HexOutput : OutputTest {
    TextOutput text{link};

    std::vector<std::string> lines(const std::string& file) {
        std::vector<std::string> out;
        std::istringstream in(read(file));
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    // Data-record lengths of a hex file, in order.
    std::vector<int> lengths(const std::string& file) {
        std::vector<int> out;
        for (auto& l : lines(file))
            if (l.size() > 9 && l.compare(7, 2, "00") == 0) out.push_back(std::stoi(l.substr(1, 2), nullptr, 16));
        return out;
    }
};

TEST_F(HexOutput, SRecordHeaderTextIsThirtyCharacters) {
    objlib::OmModule m;
    m.module_name = "main";
    m.format_version = 2;
    m.format_revision = 5;
    m.processor_name = "CPU";
    EXPECT_EQ(TextOutput::srecord_header_text(m), "main              2: 5CPU     ");
    m.module_name = "a_module_name_longer_than_eighteen";
    m.format_version = 0x13;
    m.format_revision = 0x1C;
    m.processor_name = "PROCESSOR9";
    EXPECT_EQ(TextOutput::srecord_header_text(m), "a_module_name_long3:12PROCESSO");
}

TEST_F(HexOutput, SRecordsEndToEnd) {
    auto* m = module("prog.obj", "prog", {{"CODE", "CP", "ROM", 3, {1, 2, 3}}, {"DATA", "CD", "RAM", 1, {0xAA}}});
    ASSERT_NE(m, nullptr);
    place(m, 1, 0x123456);
    place(m, 2, 0x40);
    link.lib.start_address.set = true;
    link.lib.start_address.value = 0x100;
    link.options.srec_name = path("prog.srec");
    EXPECT_EQ(run([&] { text.write_srecords(); }), std::nullopt) << out.str();
    EXPECT_EQ(read(path("prog.srec")),
              "S021000070726F672020202020202020202020202020313A20305645584132342020D1\n"
              "S20712345601020356\n"
              "S1040040AA11\n"
              "S9030100FB\n");
    EXPECT_EQ(text.srec_checksum & 0xFFFFFF, 0x0006BDu);
    ASSERT_FALSE(link.created_outputs.empty());
    EXPECT_EQ(link.created_outputs.front(), path("prog.srec"));

    // Termination records by the start address: S8 for three bytes, S7 for four.
    for (auto [start, last] : {std::pair<uint32_t, const char*>{0x123456, "S804123456"}, {0x1000000, "S70501000000"}}) {
        link.lib.start_address.value = start;
        ASSERT_EQ(run([&] { text.write_srecords(); }), std::nullopt);
        auto l = lines(path("prog.srec"));
        EXPECT_EQ(l.back().substr(0, l.back().size() - 2), last);
    }
}

TEST_F(HexOutput, SRecordCopiesGoToEveryTargetAndCountEachTime) {
    std::FILE* f = std::fopen(path("c.srec").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::vector<objlib::OmCopyRecord> copies{{nullptr, 0x1000, 0x1000}, {nullptr, 0x2000, 0x2000}};
    const uint8_t data[] = {1, 2};
    DataRun r;
    r.start = data;
    r.end = data + 2;
    r.address = 0x10;
    r.output_kind = kSrecData;
    r.output_stream = f;
    r.copies = &copies;
    text.write_output_record(r);
    std::fclose(f);
    EXPECT_EQ(read(path("c.srec")), "S10510000102E7\nS10520000102D7\n");
    EXPECT_EQ(text.srec_checksum, 6u);
}

TEST_F(HexOutput, SRecordsSkipTheNullSpace) {
    auto* m = module("n.obj", "n", {{"GONE", "CP", "NULL", 2, {9, 9}}, {"KEPT", "CP", "ROM", 1, {7}}});
    ASSERT_NE(m, nullptr);
    place(m, 1, 0x10);
    place(m, 2, 0x20);
    link.options.srec_name = path("n.srec");
    ASSERT_EQ(run([&] { text.write_srecords(); }), std::nullopt);
    auto l = lines(path("n.srec"));
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[1], "S104002007D4");
}

// Every byte value in every place of a record, sixteen and four at a time
// and alone, against the C library's formatting of the same line.
TEST(HexRecordText, EveryByteValueInEveryPlace) {
    for (size_t n : {1u, 4u, 5u, 7u, 8u, 15u, 16u, 17u, 20u, 31u, 32u, 33u, 48u, 63u, 64u, 255u}) {
        for (int first = 0; first < 256; ++first) {
            std::vector<uint8_t> bytes(n);
            unsigned sum = 0x12 + 0x34 + static_cast<unsigned>(n);
            for (size_t i = 0; i < n; ++i) sum += bytes[i] = static_cast<uint8_t>(first * 7 + i * 13);
            char field[16];
            std::snprintf(field, sizeof field, ":%02X%04X%02X", static_cast<unsigned>(n), 0x1234u, 0u);
            std::string expected = field;
            for (uint8_t b : bytes) {
                std::snprintf(field, sizeof field, "%02X", b);
                expected += field;
            }
            std::snprintf(field, sizeof field, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
            expected += field;
            ASSERT_EQ(hex_record(0, 0x1234, bytes), expected) << n << " " << first;
        }
    }
}

TEST_F(HexOutput, IntelHexRecordLengthFromOneBlock) {
    std::vector<uint8_t> block(100);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
    auto* m = module("b.obj", "b", {{"CODE", "CP", "ROM", 100, block}});
    ASSERT_NE(m, nullptr);
    place(m, 1, 0x200);
    link.options.intel = true;
    link.options.hex_name = path("b.hex");
    struct Case {
        uint32_t record_size;
        std::vector<int> lengths;
    } cases[] = {{64, {64, 36}}, {32, {32, 32, 32, 4}}, {100, {100}}};
    for (auto& c : cases) {
        link.options.record_size = c.record_size;
        ASSERT_EQ(run([&] { text.write_intel_hex(); }), std::nullopt) << out.str();
        EXPECT_EQ(lengths(path("b.hex")), c.lengths) << c.record_size;
        auto l = lines(path("b.hex"));
        EXPECT_EQ(l.back(), ":00000001FF");
        EXPECT_EQ(l.front().substr(0, 9), ":" +
                                              std::string(c.record_size == 100  ? "64"
                                                          : c.record_size == 64 ? "40"
                                                                                : "20") +
                                              "020000");
        EXPECT_FALSE(exists(path("b.hex_tmp")));
        EXPECT_EQ(read(path("b.hex")).find('%'), std::string::npos);
    }
    uint32_t sum = 0;
    for (uint8_t b : block) sum += b;
    EXPECT_EQ(text.intel_checksum, sum);
    // The first record in full, checksum included.
    link.options.record_size = 16;
    ASSERT_EQ(run([&] { text.write_intel_hex(); }), std::nullopt);
    EXPECT_EQ(lines(path("b.hex")).front(), ":10020000000102030405060708090A0B0C0D0E0F76");
}

// Reads an Intel hex file back into the bytes it loads, by address, the way
// a programmer would: every line's checksum checked, extended linear address
// records setting the upper half. Empty when a line is malformed.
std::map<uint32_t, uint8_t> load_intel_hex(const std::string& text, bool& ended) {
    std::map<uint32_t, uint8_t> image;
    ended = false;
    uint32_t upper = 0;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        std::vector<uint8_t> b;
        if (l.size() < 11 || l[0] != ':' || l.size() % 2 == 0) return {};
        for (size_t i = 1; i < l.size(); i += 2)
            b.push_back(static_cast<uint8_t>(std::stoi(l.substr(i, 2), nullptr, 16)));
        uint8_t sum = 0;
        for (uint8_t x : b) sum = static_cast<uint8_t>(sum + x);
        if (sum != 0 || b.size() != b[0] + 5u) return {};
        uint32_t address = (upper << 16) | (b[1] << 8 | b[2]);
        if (b[3] == 0)
            for (size_t i = 0; i < b[0]; ++i) image[address + static_cast<uint32_t>(i)] = b[4 + i];
        else if (b[3] == 4) upper = static_cast<uint32_t>(b[4] << 8 | b[5]);
        else if (b[3] == 1) ended = true;
    }
    return image;
}

// Sections placed out of address order, one across a 64 KB page edge and
// two meeting end to end: whatever the record length, the hex file loads
// exactly the bytes placed, each at its address, in ascending records.
TEST_F(HexOutput, IntelHexLoadsBackTheBytesPlaced) {
    struct Placed {
        uint32_t base, size;
    } placed[] = {{0x30000, 40}, {0x1FFE0, 70}, {0x400, 100}, {0x464, 3}, {0x20100, 1}};
    std::map<uint32_t, uint8_t> expected;
    int n = 0;
    for (const Placed& p : placed) {
        std::vector<uint8_t> bytes(p.size);
        for (uint32_t i = 0; i < p.size; ++i) bytes[i] = static_cast<uint8_t>(p.base * 7 + i * 13 + 1);
        std::string name = "s" + std::to_string(n++);
        auto* m = module(name + ".obj", name, {{"CODE_" + name, "CP", "ROM", p.size, bytes}});
        ASSERT_NE(m, nullptr);
        place(m, 1, p.base);
        for (uint32_t i = 0; i < p.size; ++i) expected[p.base + i] = bytes[i];
    }
    link.options.intel32 = true;
    link.options.hex_name = path("r.hex");
    for (uint32_t size : {1u, 16u, 64u, 255u}) {
        link.options.record_size = size;
        ASSERT_EQ(run([&] { text.write_intel_hex(); }), std::nullopt) << out.str();
        bool ended = false;
        EXPECT_EQ(load_intel_hex(read(path("r.hex")), ended), expected) << size;
        EXPECT_TRUE(ended);
        for (auto& l : lines(path("r.hex"))) {
            if (l.compare(7, 2, "00") != 0) continue;
            EXPECT_LE(std::stoul(l.substr(1, 2), nullptr, 16), size) << l;
        }
    }
    EXPECT_FALSE(exists(path("r.hex_tmp")));
}

// The lines of an image's bytes as the sorted writer makes them, from a
// model of the image alone: each run of adjoining bytes cut from its start
// into records as long as the size and the 64 KB page allow.
std::string expected_hex_lines(const std::map<uint32_t, uint8_t>& image, uint32_t size) {
    std::string text;
    uint16_t upper = 0;
    for (auto at = image.begin(); at != image.end();) {
        std::vector<uint8_t> bytes;
        const uint32_t address = at->first;
        for (; at != image.end() && at->first == address + bytes.size() && bytes.size() < size &&
               (bytes.empty() || (at->first & 0xFFFF) != 0);
             ++at)
            bytes.push_back(at->second);
        if (address >> 16 != upper) {
            upper = static_cast<uint16_t>(address >> 16);
            text += hex_record(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
        }
        text += hex_record(0, static_cast<uint16_t>(address), bytes);
    }
    return text + ":00000001FF\n";
}

// Sections of many records each, some adjoining and one across a 64 KB
// page edge: placed in the order of the modules (whose records come in
// address order, their lines made as they come), and placed so that a late
// one lies below the others (after many lines were made, which then go,
// the records sorted as before) or a middle one does. Every placing and
// record length gives the lines of the image's bytes, which a model makes
// without the writer.
TEST_F(HexOutput, IntelHexOfRecordsInAndOutOfAddressOrder) {
    const uint32_t sizes[] = {9000, 12000, 3000, 15000, 8000};
    std::vector<objlib::OmModule*> modules;
    std::vector<std::vector<uint8_t>> data;
    for (size_t k = 0; k < std::size(sizes); ++k) {
        data.emplace_back(sizes[k]);
        for (uint32_t i = 0; i < sizes[k]; ++i) data[k][i] = static_cast<uint8_t>(k * 31 + i * 7 + (i >> 8));
        const std::string name = "o" + std::to_string(k);
        modules.push_back(module(name + ".obj", name, {{"CODE_" + name, "CP", "ROM", sizes[k], data[k]}}));
        ASSERT_NE(modules.back(), nullptr);
    }
    const std::vector<std::vector<uint32_t>> placings = {
        {0x1000, 0x1000 + 9000, 0x8000, 0xF000, 0x1C000},  // adjoining, then over the page edge
        {0x11000, 0x14000, 0x17000, 0x19000, 0x100},       // the last below them all
        {0x2000, 0x20000, 0x8000, 0x30000, 0x40000},       // one in the middle below the one before
    };
    link.options.intel32 = true;
    link.options.hex_name = path("o.hex");
    for (size_t p = 0; p < placings.size(); ++p) {
        std::map<uint32_t, uint8_t> image;
        for (size_t k = 0; k < modules.size(); ++k) {
            place(modules[k], 1, placings[p][k]);
            for (uint32_t i = 0; i < sizes[k]; ++i) image[placings[p][k] + i] = data[k][i];
        }
        for (uint32_t size : {16u, 64u, 255u}) {
            link.options.record_size = size;
            ASSERT_EQ(run([&] { text.write_intel_hex(); }), std::nullopt) << out.str();
            EXPECT_EQ(read(path("o.hex")), expected_hex_lines(image, size)) << "placing " << p << " size " << size;
        }
    }
    for (auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("o.hex."), std::string::npos) << e.path();
}

// A hex file that outgrows what the disk takes while its lines are made as
// the records come fails the link, and the file from before stays.
TEST_F(HexOutput, IntelHexOnAFullDiskFailsTheLinkAndKeepsTheOldFile) {
    std::vector<uint8_t> big(60000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 5);
    auto* m = module("h.obj", "h", {{"CODE", "CP", "ROM", static_cast<uint32_t>(big.size()), big}});
    ASSERT_NE(m, nullptr);
    place(m, 1, 0x100);
    link.options.intel32 = true;
    link.options.hex_name = path("h.hex");
    std::ofstream(path("h.hex")) << "old\n";
    EXPECT_EQ(run_with_file_limit(20000, [&] { text.write_intel_hex(); }), -1);
    EXPECT_EQ(read(path("h.hex")), "old\n");
    EXPECT_NE(out.str().find("WARNING (741)"), std::string::npos) << out.str();
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++entries;
    EXPECT_EQ(entries, 2u);  // h.obj and the old h.hex
}

// Runs handed straight to the record writer, then sorted.
struct HexSort : HexOutput {
    std::FILE* temp = nullptr;
    objlib::OmSpace* rom = nullptr;
    std::vector<std::vector<uint8_t>> keep;

    void SetUp() override {
        HexOutput::SetUp();
        link.lib.space_id("ROM", std::nullopt);
        rom = link.lib.find_space_by_name("ROM");
        temp = std::fopen(path("t.hex_tmp").c_str(), "w");
    }
    void data(uint32_t address, size_t n, uint8_t first = 0,
              const std::vector<objlib::OmCopyRecord>* copies = nullptr) {
        keep.emplace_back(n);
        for (size_t i = 0; i < n; ++i) keep.back()[i] = static_cast<uint8_t>(first + i);
        DataRun r;
        r.start = keep.back().data();
        r.end = r.start + n;
        r.address = address;
        r.output_kind = kHexData;
        r.output_stream = temp;
        r.space = rom;
        r.copies = copies;
        text.write_output_record(r);
    }
    std::vector<std::string> finish() {
        DataRun end;
        end.output_kind = kHexEnd;
        end.output_stream = temp;
        text.write_output_record(end);
        std::fclose(temp);
        EXPECT_TRUE(text.sort_hex_file(path("t.hex_tmp"), path("t.hex"))) << out.str();
        return lines(path("t.hex"));
    }
};

TEST_F(HexSort, OutOfOrderRecordsAreSortedAndRecut) {
    link.options.record_size = 32;
    data(0x40, 16, 0x40);
    data(0x00, 64, 0x00);
    auto l = finish();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(lengths(path("t.hex")), (std::vector<int>{32, 32, 16}));
    EXPECT_EQ(l[0].substr(0, 9), ":20000000");
    EXPECT_EQ(l[1].substr(0, 9), ":20002000");
    EXPECT_EQ(l[2], ":10004000404142434445464748494A4B4C4D4E4F38");
}

// Records come out by address wherever they are in the 32 bits of it, and
// those of one address in the order they were made: random one-byte
// records, none adjoining another, many sharing an address.
TEST_F(HexSort, RecordsByAddressThoseOfOneAddressInTheOrderMade) {
    link.options.intel32 = true;
    std::mt19937 random(11);
    std::vector<std::pair<uint32_t, uint8_t>> made;
    for (int i = 0; i < 300; ++i) {
        uint32_t address =
            made.empty() || random() % 4 ? (random() % 0x1000000u) & ~1u : made[random() % made.size()].first;
        if (random() % 8 == 0) address |= 0xAB000000u;
        made.push_back({address, static_cast<uint8_t>(i)});
        data(address, 1, static_cast<uint8_t>(i));
    }
    std::stable_sort(made.begin(), made.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::string> expected;
    uint16_t upper = 0;
    for (auto [address, byte] : made) {
        if (address >> 16 != upper) {
            upper = static_cast<uint16_t>(address >> 16);
            expected.push_back(hex_record(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)}));
        }
        expected.push_back(hex_record(0, static_cast<uint16_t>(address), {byte}));
    }
    expected.push_back(":00000001FF\n");
    std::vector<std::string> got;
    for (auto& l : finish()) got.push_back(l + "\n");
    EXPECT_EQ(got, expected);
}

// Records made in the order of their addresses, many sharing one, come out
// as they were made: the same as the stable sort of them.
TEST_F(HexSort, RecordsMadeInOrderComeOutAsMade) {
    link.options.intel32 = true;
    std::mt19937 random(12);
    std::vector<std::pair<uint32_t, uint8_t>> made;
    uint32_t address = 0x10;
    for (int i = 0; i < 300; ++i) {
        if (random() % 3 == 0) address += 2 + 2 * (random() % 0x800u);
        made.push_back({address, static_cast<uint8_t>(i)});
        data(address, 1, static_cast<uint8_t>(i));
    }
    std::vector<std::string> expected;
    uint16_t upper = 0;
    for (auto [at, byte] : made) {
        if (at >> 16 != upper) {
            upper = static_cast<uint16_t>(at >> 16);
            expected.push_back(hex_record(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)}));
        }
        expected.push_back(hex_record(0, static_cast<uint16_t>(at), {byte}));
    }
    expected.push_back(":00000001FF\n");
    std::vector<std::string> got;
    for (auto& l : finish()) got.push_back(l + "\n");
    EXPECT_EQ(got, expected);
}

TEST_F(HexSort, ExtendedLinearAddressesWithIntel32) {
    link.options.intel32 = true;
    data(0x2FFF0, 4, 1);
    data(0x10000, 2, 5);
    auto l = finish();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], ":020000040001F9");
    EXPECT_EQ(l[1], ":020000000506F3");
    EXPECT_EQ(l[2], ":020000040002F8");
    EXPECT_EQ(l[3], ":04FFF0000102030403");
    EXPECT_EQ(l[4], ":00000001FF");
}

TEST_F(HexSort, MergedRecordsStopAtThePageBoundary) {
    link.options.intel32 = true;
    data(0xFFF8, 16, 0);
    auto l = finish();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].substr(0, 9), ":08FFF800");
    EXPECT_EQ(l[1], ":020000040001F9");
    EXPECT_EQ(l[2].substr(0, 9), ":08000000");
}

// Pieces of a few blocks, some across a 64 KB page boundary, made in a
// random order: whatever the record size, the sorted file holds each block
// cut from its start into records as long as the size and the page allow,
// which a small model of the image makes independently of the writer.
struct HexSortSizes : HexSort, ::testing::WithParamInterface<uint32_t> {};

TEST_P(HexSortSizes, AdjoiningPiecesMakeRecordsAsLongAsTheSizeAndPageAllow) {
    const uint32_t size = GetParam();
    link.options.intel32 = true;
    link.options.record_size = size;
    std::mt19937 random(size);
    // Blocks: their start and length, none touching another.
    const std::vector<std::pair<uint32_t, uint32_t>> blocks = {
        {0x0FFF0, 300}, {0x10400, 1}, {0x2FF00, 700}, {0x50000, 64}, {0x5FFFF, 2}};
    std::map<uint32_t, uint8_t> image;
    std::vector<std::pair<uint32_t, uint32_t>> pieces;
    for (auto [start, length] : blocks)
        for (uint32_t at = start; at < start + length;) {
            uint32_t n = std::min<uint32_t>(start + length - at, 1 + random() % 70);
            pieces.push_back({at, n});
            at += n;
        }
    std::shuffle(pieces.begin(), pieces.end(), random);
    for (auto [at, n] : pieces) {
        const uint8_t first = static_cast<uint8_t>(random());
        for (uint32_t i = 0; i < n; ++i) image[at + i] = static_cast<uint8_t>(first + i);
        data(at, n, first);
    }
    std::vector<std::string> expected;
    uint16_t upper = 0;
    for (auto [start, length] : blocks)
        for (uint32_t at = start; at < start + length;) {
            uint32_t n = std::min({start + length - at, size, 0x10000 - (at & 0xFFFF)});
            if (at >> 16 != upper) {
                upper = static_cast<uint16_t>(at >> 16);
                expected.push_back(hex_record(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)}));
            }
            std::vector<uint8_t> bytes;
            for (uint32_t i = 0; i < n; ++i) bytes.push_back(image.at(at + i));
            expected.push_back(hex_record(0, static_cast<uint16_t>(at), bytes));
            at += n;
        }
    expected.push_back(":00000001FF\n");
    std::vector<std::string> got;
    for (auto& l : finish()) got.push_back(l + "\n");
    EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(RecordSizes, HexSortSizes, ::testing::Values(16u, 64u, 255u));

TEST_F(HexSort, PlainIntelWarnsOnceAboveSixtyFourK) {
    data(0x10000, 1, 1);
    data(0x20010, 1, 2);
    auto l = finish();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], ":0100000001FE");  // the low 16 bits only
    EXPECT_EQ(l[1], ":0100100002ED");
    std::string o = out.str();
    size_t at = o.find("WARNING (747) --> Address 10000 is out of range for Intel-16 output format");
    EXPECT_NE(at, std::string::npos) << o;
    EXPECT_EQ(o.find("WARNING (747)", at + 1), std::string::npos);
}

TEST_F(HexSort, CopiesWriteTheDataTwiceAndCountTwice) {
    std::vector<objlib::OmCopyRecord> copies{{rom, 0x2000, 0x2000}, {rom, 0x1000, 0x1000}};
    data(0x10, 3, 1, &copies);
    auto l = finish();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], ":03100000010203E7");
    EXPECT_EQ(l[1], ":03200000010203D7");
    EXPECT_EQ(text.intel_checksum, 12u);
}

TEST_F(HexSort, PaddedImageFillsTheValidRanges) {
    rom->valid_ranges = {{0x00, 0x07}, {0x10, 0x13}};
    link.options.pad_hex = true;
    link.options.pad_byte = 0xEE;
    link.options.pad_length = 0x13;
    data(0x02, 2, 0xA0);
    auto l = finish();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], ":08000000EEEEA0A1EEEEEEEE23");
    EXPECT_EQ(l[1], ":04001000EEEEEEEE34");
    EXPECT_EQ(text.intel_checksum, 0xEEu * 10 + 0xA0 + 0xA1);  // data and pad bytes
}

TEST_F(HexSort, UnreadableTemporaryFileFails) {
    std::fclose(temp);
    std::remove(path("t.hex_tmp").c_str());
    EXPECT_FALSE(text.sort_hex_file(path("t.hex_tmp"), path("t.hex")));
    EXPECT_FALSE(exists(path("t.hex")));
    EXPECT_NE(out.str().find("WARNING (732)"), std::string::npos);
    temp = nullptr;
}

TEST_F(HexOutput, FailedSortFailsTheLinkAndLeavesNoHexFile) {
    auto* m = module("s.obj", "s", {{"CODE", "CP", "ROM", 2, {1, 2}}});
    ASSERT_NE(m, nullptr);
    link.options.intel = true;
    // The final name is a folder: the sorted file cannot take its place.
    link.options.hex_name = path("s.hex");
    std::filesystem::create_directory(path("s.hex"));
    EXPECT_EQ(run([&] { text.write_intel_hex(); }), -1);
    EXPECT_TRUE(std::filesystem::is_directory(path("s.hex")));
    EXPECT_FALSE(exists(path("s.hex_tmp")));
    for (auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("s.hex."), std::string::npos) << e.path();
}

TEST_F(HexOutput, UncreatableOutputIsWarnedAndSkipped) {
    auto* m = module("u.obj", "u", {{"CODE", "CP", "ROM", 1, {1}}});
    ASSERT_NE(m, nullptr);
    link.options.srec_name = path("no/such/folder/u.srec");
    EXPECT_EQ(run([&] { text.write_srecords(); }), std::nullopt);
    EXPECT_NE(out.str().find("WARNING (751) --> Error opening output file \"" + link.options.srec_name + "\"."),
              std::string::npos);
    EXPECT_TRUE(link.created_outputs.empty());
}

TEST_F(HexOutput, FullDiskFailsTheLinkAndKeepsTheOldFile) {
    std::vector<uint8_t> big(4000, 0x55);
    auto* m = module("f.obj", "f", {{"CODE", "CP", "ROM", 4000, big}});
    ASSERT_NE(m, nullptr);
    link.options.srec_name = path("f.srec");
    std::ofstream(path("f.srec")) << "old\n";
    auto status = run_with_file_limit(2048, [&] { text.write_srecords(); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(read(path("f.srec")), "old\n");
    EXPECT_NE(out.str().find("WARNING (741)"), std::string::npos) << out.str();
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++entries;
    EXPECT_EQ(entries, 2u);  // f.obj and the old f.srec
}

// An output of the name from before is replaced by the new one, whatever
// the name was: a file of its own, a read-only one, a second name of
// another file or a link to one; what the name led to keeps its old bytes.
TEST_F(HexOutput, AnOutputFromBeforeIsReplacedAndWhatItNamedIsKept) {
    auto* m = module("r.obj", "r", {{"CODE", "CP", "ROM", 2, {1, 2}}});
    ASSERT_NE(m, nullptr);
    const std::string target = path("r.srec"), other = path("other.srec");
    link.options.srec_name = target;
    ASSERT_EQ(run([&] { text.write_srecords(); }), std::nullopt) << out.str();
    const std::string fresh = read(target);
    ASSERT_FALSE(fresh.empty());
    namespace fs = std::filesystem;
    for (const std::string how : {"file", "read-only", "hard link", "symbolic link"}) {
        SCOPED_TRACE(how);
        fs::remove(target);
        fs::remove(other);
        const bool own = how == "file" || how == "read-only";
        std::ofstream(own ? target : other) << "old\n";
        if (how == "read-only") fs::permissions(target, fs::perms::owner_read);
        if (how == "hard link") fs::create_hard_link(other, target);
        if (how == "symbolic link") fs::create_symlink("other.srec", target);
        EXPECT_EQ(run([&] { text.write_srecords(); }), std::nullopt) << out.str();
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(read(target), fresh);
        if (!own) {
            EXPECT_EQ(read(other), "old\n");
        }
    }
    for (auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("r.srec."), std::string::npos) << e.path();
}

TEST_F(HexOutput, OutputChecksumSection) {
    text.srec_checksum = 0x12345678;
    text.intel_checksum = 0xAB;
    text.ieee_checksum = 0x1000000;
    link.options.srec_name = "out/prog.srec";
    link.options.hex_name = "prog.hex";
    link.options.lod_name = "prog.lod";
    struct Case {
        bool srec, intel, omf695;
        const char* expected;
    } cases[] = {
        {true, false, false, "\nOUTPUT CHECKSUM\n===============\nprog.srec            345678\n\n"},
        {true, true, true,
         "\nOUTPUT CHECKSUM\n===============\nprog.hex             0000AB\nprog.srec            345678\n"
         "prog.lod             000000\n\n"},
        {false, false, false, ""},
    };
    for (auto& c : cases) {
        link.options.srec = c.srec;
        link.options.intel = c.intel;
        link.options.omf695 = c.omf695;
        std::ostringstream s;
        text.write_output_checksums(s);
        EXPECT_EQ(s.str(), c.expected);
    }
    // A link that fails under WARN=FATAL reports no sums.
    link.options.srec = true;
    link.options.warn_fatal = true;
    link.link_warning(49);
    std::ostringstream s;
    text.write_output_checksums(s);
    EXPECT_EQ(s.str(), "");
}

}  // namespace
}  // namespace velmora::link::test
