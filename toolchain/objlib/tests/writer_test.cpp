// Writing modules with ObjectWriter and reading them back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fixture.h"
#include "writer.h"

namespace velmora::objlib::test {
namespace {

// Modules are written through ObjectWriter and checked two ways: against the exact bytes in the
// file, which this helper loads whole, and by reading them back through the library. Each test
// closes a module before loading its file, so that buffered output has reached it. Position,
// checksum and last byte live in the module, not in the writer, and are compared there while it is
// still open.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct WriterTest : ::testing::Test {
    TestHost host;
    OmContext lib{host};
    TempDir dir;
};

// Numbers below 128 take one byte; larger ones take 80 hex plus the byte count, then the value
// with the high byte first, so 65536 becomes 83 01 00 00. number32 uses the four-byte form even
// for 5. Names carry their length in front, and a variable's letter has its top bit set, turning R
// (52) into D2.
TEST_F(WriterTest, PrimitiveEncodings) {
    std::string path = dir.path() + "/p.obj";
    OmModule* m = lib.open_module(1, path, "w+b");
    ASSERT_NE(m, nullptr);
    ObjectWriter w(lib, m);
    w.number(0);
    w.number(128);
    w.number(65536);
    w.number(0xFFFFFFFF);
    w.number32(5);
    w.name("AB");
    w.variable('R', 2);
    w.variable('G');
    w.separator();
    w.function(6);
    EXPECT_EQ(m->write_position, 26);
    lib.close_module(m);
    EXPECT_EQ(hex(file_bytes(path)), "00 81 80 83 01 00 00 84 FF FF FF FF 84 00 00 00 05 02 41 42 D2 02 C7 90 B9 06");
}

TEST_F(WriterTest, WrittenModuleReadsBack) {
    std::string path = dir.path() + "/round.obj";
    OmModule* out = lib.open_module(1, path, "w+b");
    ObjectWriter w(lib, out);
    w.module_begin("assembler", "round");
    w.address_descriptor(8, 3);
    // Reserves eight records of eight bytes, one for each part, whose offsets begin_part fills in
    // later. Parts 4 and 6 are never begun, so theirs stay 0 in the dump.
    w.part_placeholders();
    // The header takes 17 + 4 bytes and the placeholders 64, so part 0 starts at 85, the 55 in the
    // dump.
    w.begin_part(0);
    w.name_record(38, "NN38");
    w.attribute_n(38, 0, 38, {2});
    w.begin_part(1);
    w.name_record(50, "NN50");
    w.attribute_n(50, 0, 50, {2024, 3, 7, 9, 5, 1});
    w.name_record(51, "NN51");
    // With no numbers given, six zeros fill their places before the text, which follows with its
    // length, 19 (13 hex).
    w.attribute_n(51, 0, 51, {}, "written by the test");
    w.checksum();
    w.begin_part(5);
    w.section_begin(1);
    w.load({0x11, 0x22}, 2);
    // Applies to the load after it, so the single byte 33 appears twice in the data.
    w.repeat(2);
    w.load({0x33}, 1);
    // A relocated value: the base of section 1 plus 4, written in 24 bits. The expression is in
    // postfix order, with the operator after both operands.
    w.byte(om::LR);
    w.byte(om::kOpenUnchecked);
    w.variable('R', 1);
    w.separator();
    w.number(4);
    w.separator();
    w.op(om::kPlus);
    w.number(24);
    w.byte(om::kCloseUnchecked);
    w.begin_part(3);
    w.external_name(1, "ext");
    w.section_begin(1);
    w.public_name(2, "start");
    w.attribute_i(2, 0, 19, 0);
    // Leaves the assignment open; the calls that follow supply its expression, section base plus
    // 2.
    w.assign_begin('I', 2);
    w.variable('R', 1);
    w.separator();
    w.number(2);
    w.separator();
    w.op(om::kPlus);
    w.begin_part(2);
    w.space_record(1, "ROM", "R");
    w.section_type(1, "CP", "CODE", 1);
    w.section_alignment(1, 1);
    w.assign('S', 1, 8);
    w.assign('R', 1, 0x1000);
    w.checksum();
    w.begin_part(7);
    w.module_end();
    lib.close_module(out);

    EXPECT_EQ(dump_records(file_bytes(path)),
              "MB 09 61 73 73 65 6D 62 6C 65 72 05 72 6F 75 6E 64\n"
              "AD 08 03 CD\n"
              "ASW 00 84 00 00 00 55\n"
              "ASW 01 84 00 00 00 62\n"
              "ASW 02 84 00 00 00 D3\n"
              "ASW 03 84 00 00 00 B4\n"
              "ASW 04 84 00 00 00 00\n"
              "ASW 05 84 00 00 00 9F\n"
              "ASW 06 84 00 00 00 00\n"
              "ASW 07 84 00 00 00 F6\n"
              "NN 26 04 4E 4E 33 38\n"
              "ATN 26 00 26 02\n"
              "NN 32 04 4E 4E 35 30\n"
              "ATN 32 00 32 82 07 E8 03 07 09 05 01\n"
              "NN 33 04 4E 4E 35 31\n"
              "ATN 33 00 33 00 00 00 00 00 00 13 77 72 69 74 74 65 6E 20 62 79 20 74 68 65 20 74 65 73 74\n"
              "CS 81 93\n"
              "SB 01\n"
              "LD 02 11 22\n"
              "RE 02\n"
              "LD 01 33\n"
              "LR BE D2 01 90 04 90 A5 18 BF\n"
              "NX 01 03 65 78 74\n"
              "SB 01\n"
              "NI 02 05 73 74 61 72 74\n"
              "ATI 02 00 13 00\n"
              "ASI 02 D2 01 90 02 90 A5\n"
              "SPACE 01 03 52 4F 4D 01 52\n"
              "ST 01 C3 D0 04 43 4F 44 45 00 00 01\n"
              "SA 01 01\n"
              "ASS 01 08\n"
              "ASR 01 82 10 00\n"
              "CS 49\n"
              "ME\n");

    lib.set_data_buffer_size(64);
    OmModule* m = lib.open_module(2, path, "rb");
    // The parts are read in a different order from the file's. Part 2 gives section 1 its base,
    // 1000 hex, which the symbol in part 3 and the data in part 5 both need.
    for (int part : {9, 0, 1, 2, 3, 5}) lib.set_part(part, m);
    EXPECT_TRUE(host.fatals.empty()) << host.fatals[0].text;
    EXPECT_TRUE(host.warnings.empty()) << host.warnings[0].text;
    EXPECT_EQ(m->module_name, "round");
    EXPECT_EQ(m->maus_per_address, 3u);
    // Built from the six numbers 2024, 3, 7, 9, 5, 1, with single digits padded.
    EXPECT_EQ(m->creation_date, "03/07/2024 09:05:01");
    EXPECT_EQ(m->comments, std::vector<std::string>{"written by the test"});
    EXPECT_EQ(m->section(1)->type, 10);
    EXPECT_EQ(m->section(1)->size, 8u);
    EXPECT_EQ(lib.local_space(m, 1)->name, "ROM");
    EXPECT_EQ(lib.find_global_symbol("start")->definition->value, 0x1002u);
    ASSERT_EQ(host.runs.size(), 1u);
    EXPECT_EQ(host.runs[0].address, 0x1000u);
    // Two loaded bytes, the repeated 33, then 1000 + 4 hex as three bytes with the high byte
    // first. All seven fit the 64-byte buffer and arrive as one run.
    EXPECT_EQ(hex(host.runs[0].bytes), "11 22 33 33 00 10 04");
}

TEST_F(WriterTest, PatchLeavesPositionAndChecksumAlone) {
    std::string path = dir.path() + "/patch.obj";
    OmModule* m = lib.open_module(1, path, "w+b");
    ObjectWriter w(lib, m);
    w.part_placeholders();
    long pos = m->write_position;
    uint8_t sum = m->write_checksum;
    // Goes back into bytes already written, so the position must be restored or the module end
    // would overwrite a placeholder.
    w.patch_part(4, 0x01020304);
    EXPECT_EQ(m->write_position, pos);
    EXPECT_EQ(m->write_checksum, sum);
    w.module_end();
    lib.close_module(m);
    auto bytes = file_bytes(path);
    // Placeholders start at offset 0 here, so part 4 lies at 4 * 8 = 32.
    EXPECT_EQ(hex({bytes.begin() + 32, bytes.begin() + 40}), "E2 D7 04 84 01 02 03 04");
    EXPECT_EQ(bytes.back(), 0xE1);
}

// A block of bytes leaves the file, position, checksum and last byte as the
// same bytes put one at a time do.
TEST_F(WriterTest, BlockOfBytesMatchesSingleBytes) {
    std::vector<uint8_t> data;
    // The factor is odd, so the first 256 entries take every byte value once before the pattern
    // repeats.
    for (int i = 0; i < 300; ++i) data.push_back(static_cast<uint8_t>(i * 37 + 5));
    // Covers nothing, one byte, one below 256 and a length above it. Both files are truncated and
    // written afresh each round.
    for (size_t n : {size_t(0), size_t(1), size_t(255), data.size()}) {
        std::string one = dir.path() + "/one.obj", block = dir.path() + "/block.obj";
        OmModule* a = lib.open_module(1, one, "w+b");
        OmModule* b = lib.open_module(2, block, "w+b");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ObjectWriter wa(lib, a), wb(lib, b);
        // Starts both modules from the same state that is not blank, so an empty block must leave
        // the last byte at 7.
        wa.number(7);
        wb.number(7);
        for (size_t i = 0; i < n; ++i) wa.byte(data[i]);
        wb.bytes(data.data(), n);
        EXPECT_EQ(a->write_position, b->write_position) << n;
        EXPECT_EQ(a->write_checksum, b->write_checksum) << n;
        EXPECT_EQ(a->last_byte, b->last_byte) << n;
        lib.close_module(a);
        lib.close_module(b);
        EXPECT_EQ(file_bytes(one), file_bytes(block)) << n;
    }
}

}  // namespace
}  // namespace velmora::objlib::test
