// The IEEE 695 outputs: the absolute file read back through the formats
// library's image reader and through the object-module library, its part
// pointers, its attribute records, and the relocatable variant's section
// part.
#include "ieeeout.h"

#include "hexout_fixture.h"
#include "image695.h"

namespace velmora::link::test {
namespace {

// Gives two upper-case digits per byte with a single space between pairs, so 0x0E, 0xA0 become "0E
// A0" and no bytes give an empty string. The expected strings in the tests depend on exactly this
// spacing.
std::string hexs(const std::vector<uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += (out.empty() ? "" : " ") + std::string(buf);
    }
    return out;
}

// Each test builds a small linked program in the inherited link, has IeeeOutput write it, then
// checks the bytes or reads the file back. The writer also leaves its checksum in text, which the
// first test compares with the one computed from the file.
struct IeeeTest : OutputTest {
    TextOutput text{link};
    objlib::OmModule* a = nullptr;

    // One module: 4 code bytes at C:0100, 2 data bytes at D:8000, public
    // symbols in both sections.
    void program(bool start = true, uint32_t code_mau = 0) {
        // The middle number is the section index: 1 is CODE and 2 is DATA, the same indexes that
        // place() uses below. The values are absolute, so they have to agree with the addresses
        // given there.
        next_publics = {{"main", 1, 0x100}, {"counter", 2, 0x8000}};
        a = module("a.obj", "a",
                   {{"CODE", "CP", "ROM", 4, {0xDE, 0xAD, 0xBE, 0xEF}, code_mau}, {"DATA", "CD", "RAM", 2, {1, 2}}});
        ASSERT_NE(a, nullptr);
        place(a, 1, 0x100);
        place(a, 2, 0x8000);
        // These letters appear in the file: each section record in part 2 ends its names with one,
        // 43 for C and 44 for D.
        link.lib.find_space_by_name("ROM")->second_name = "C";
        link.lib.find_space_by_name("RAM")->second_name = "D";
        // Without a start address the writer makes no trailer part and pointer 6 stays 0, which
        // the tests calling program(false) rely on.
        if (start) {
            link.lib.start_address.set = true;
            link.lib.start_address.value = 0x100;
            link.lib.start_address.module_name = "a";
            link.lib.start_address.module = a;
        }
        link.options.omf695 = true;
        link.options.lod_name = path("a.lod");
    }
    void write_lod() {
        IeeeOutput ieee(link, text);
        // No value from run() means that the link was not ended. A failed ASSERT here leaves only
        // this helper, and the calling test goes on.
        ASSERT_EQ(run([&] { ieee.write_absolute_output(); }), std::nullopt) << out.str();
    }
    std::vector<uint8_t> bytes(const std::string& file) {
        std::string s = read(file);
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    // The 32-bit value of part pointer n in the header.
    uint32_t part_pointer(const std::vector<uint8_t>& b, int n) {
        // A pointer record is E2 D7, the part number, 84 and four bytes with the highest first: E2
        // D7 02 84 00 00 01 2C gives 300 for part 2. The first match from the start of the file is
        // taken, and the bound on i keeps all eight bytes inside the vector.
        for (size_t i = 0; i + 7 < b.size(); ++i)
            if (b[i] == 0xE2 && b[i + 1] == 0xD7 && b[i + 2] == n && b[i + 3] == 0x84)
                return (uint32_t(b[i + 4]) << 24) | (uint32_t(b[i + 5]) << 16) | (uint32_t(b[i + 6]) << 8) | b[i + 7];
        // The 0 returned next also means an absent part, so the failure is recorded here to tell a
        // missing record from a null pointer.
        ADD_FAILURE() << "no pointer " << n;
        return 0;
    }
};

TEST_F(IeeeTest, AbsoluteFileReadsBackThroughTheCoreImageReader) {
    program();
    write_lod();
    IeeeAbsFile f(path("a.lod"));
    ASSERT_EQ(f.readHeader(), IeeeAbsFile::Ok) << f.errorText();
    EXPECT_EQ(f.bitsPerMau(), 8u);
    struct Block {
        uint32_t start;
        std::vector<uint8_t> data;
    } expected[] = {{0x100, {0xDE, 0xAD, 0xBE, 0xEF}}, {0x8000, {1, 2}}};
    for (auto& e : expected) {
        uint8_t kind = 0, buffer[64];
        uint32_t start = 0, length = 0;
        ASSERT_EQ(f.readBlock(kind, start, buffer, length, sizeof buffer), IeeeAbsFile::Ok) << f.errorText();
        EXPECT_EQ(start, e.start);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + length), e.data);
    }
    uint8_t kind = 0;
    uint32_t start = 0, length = 0;
    // Both blocks have been consumed, so no buffer is needed: the call has to report the end of
    // the data and not a third block.
    EXPECT_EQ(f.readBlock(kind, start, nullptr, length, 0), IeeeAbsFile::EndOfData) << f.errorText();
    uint32_t sum = 0;
    ASSERT_TRUE(IeeeAbsFile::checksumOfFile(path("a.lod"), sum));
    // The bytes add up to 827, more than one byte can hold, so a sum cut to 8 bits would not pass.
    EXPECT_EQ(sum, 0xDEu + 0xAD + 0xBE + 0xEF + 1 + 2);
    EXPECT_EQ(text.ieee_checksum, sum);
    EXPECT_EQ(link.created_outputs.front(), path("a.lod"));
}

TEST_F(IeeeTest, AbsoluteFileReadsBackThroughTheObjectLibrary) {
    program();
    write_lod();
    std::ostringstream out2;
    // A second context keeps the symbols and start address read from the file apart from those
    // program() put into link; otherwise the checks below could pass on the old values.
    LinkContext back(out2);
    back.lib.set_data_buffer_size(64);
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> runs;
    back.output_data = [&](LinkContext&, const DataRun& r) {
        // The run's bytes are copied, so the later comparison does not depend on the reader's
        // buffer.
        runs.emplace_back(r.address, std::vector<uint8_t>(r.start, r.end));
    };
    auto status = run([&] {
        objlib::OmModule* m = back.lib.open_module(1, path("a.lod"), "rb");
        ASSERT_NE(m, nullptr);
        back.lib.set_part(9, m);
        // Part 6 is included because this program has a start address, which is checked at the
        // end. Part 4 is left out, as the file has no debug part.
        for (int part : {0, 1, 2, 3, 5, 6}) back.lib.set_part(part, m);
        back.lib.flush_data();
        EXPECT_EQ(m->processor_name, "VEXA24");
        EXPECT_EQ(m->mau_size, 8u);
    });
    EXPECT_EQ(status, std::nullopt) << out2.str();
    EXPECT_EQ(back.errors(), 0) << out2.str();
    EXPECT_EQ(back.warnings(), 0) << out2.str();
    ASSERT_EQ(runs.size(), 2u) << out2.str();
    EXPECT_EQ(runs[0].first, 0x100u);
    EXPECT_EQ(runs[0].second, (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(runs[1].first, 0x8000u);
    objlib::GlobalSymbol* main_symbol = back.lib.find_global_symbol("main");
    ASSERT_TRUE(main_symbol && main_symbol->definition);
    EXPECT_EQ(main_symbol->definition->value, 0x100u);
    EXPECT_TRUE(back.lib.start_address.set);
    EXPECT_EQ(back.lib.start_address.value, 0x100u);
}

TEST_F(IeeeTest, PartPointersAndAttributes) {
    program(false);
    write_lod();
    auto b = bytes(path("a.lod"));
    // Header: MB, the processor, the output's name, AD 8 bits, 3 MAUs.
    std::string name = path("a.lod");
    ASSERT_GT(b.size(), 10u + name.size());
    EXPECT_EQ(b[0], 0xE0);
    EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 8), "VEXA24");
    // The first 8 bytes are E0, a length and the six letters of the processor; one more length
    // byte precedes the output's name. With a 20-character name, the record is at offset 29.
    size_t ad = 8 + 1 + name.size();
    EXPECT_EQ((std::vector<uint8_t>(b.begin() + static_cast<long>(ad), b.begin() + static_cast<long>(ad) + 3)),
              (std::vector<uint8_t>{0xEC, 8, 3}));
    // Without a start address there is no trailer; without the record
    // copier no debug part: both pointers stay 0. The others point at
    // their parts.
    EXPECT_EQ(part_pointer(b, 6), 0u);
    EXPECT_EQ(part_pointer(b, 4), 0u);
    // The part numbers are not in file order: the parts follow each other as 0, 1, 5, 2, 3, 7.
    // This is why part 1 is cut off at w5 and part 2 at w3 below.
    uint32_t w0 = part_pointer(b, 0), w1 = part_pointer(b, 1), w5 = part_pointer(b, 5);
    uint32_t w2 = part_pointer(b, 2), w3 = part_pointer(b, 3), w7 = part_pointer(b, 7);
    EXPECT_TRUE(w0 < w1 && w1 < w5 && w5 < w2 && w2 < w3 && w3 < w7)
        << w0 << " " << w1 << " " << w5 << " " << w2 << " " << w3 << " " << w7;
    EXPECT_EQ(b[w7], 0xE1);
    // The closing part is the single byte E1, and nothing may follow it.
    EXPECT_EQ(w7 + 1, b.size());
    // W0: ATN 37 (version 1:0), 38 (absolute: 1), 39 (case sensitive: 2).
    std::vector<uint8_t> adx(b.begin() + w0, b.begin() + w1);
    // Each attribute is a pair of records: F0 with the index and the name, here "ATN_37" in ASCII,
    // then F1 CE with the index, a 0, the number again and the values. Hexadecimal 25 is 37.
    EXPECT_EQ(hexs(adx),
              "F0 25 06 41 54 4E 5F 33 37 F1 CE 25 00 25 01 00 "
              "F0 26 06 41 54 4E 5F 33 38 F1 CE 26 00 26 01 "
              "F0 27 06 41 54 4E 5F 33 39 F1 CE 27 00 27 02");
    // W1 begins with ATN 50, the creation time from SOURCE_DATE_EPOCH
    // (2023-11-14 22:13:20), and ends with ATN 52 (0: clean) and ATN 56.
    std::vector<uint8_t> env(b.begin() + w1, b.begin() + w5);
    // The year does not fit the one-byte number form, so 82 announces two bytes, 07 E7, for 2023.
    // Month, day, hour, minute and second take one byte each: 0B 0E 16 0D 14.
    EXPECT_EQ(hexs(std::vector<uint8_t>(env.begin(), env.begin() + 22)),
              "F0 32 06 41 54 4E 5F 35 30 F1 CE 32 00 32 82 07 E7 0B 0E 16 0D 14");
    // Each of the two attributes takes 15 bytes, 9 for the name record and 6 for the value, hence
    // the last 30.
    EXPECT_EQ(hexs(std::vector<uint8_t>(env.end() - 30, env.end())),
              "F0 34 06 41 54 4E 5F 35 32 F1 CE 34 00 34 00 F0 38 06 41 54 4E 5F 35 36 F1 CE 38 00 38 00");
    // W2: one ST, ASL and ASF per space that received data, in order of use.
    std::vector<uint8_t> sections(b.begin() + w2, b.begin() + w3);
    EXPECT_EQ(hexs(sections),
              "E6 01 C1 D3 D0 03 52 4F 4D 00 00 43 E2 CC 01 00 E2 C6 01 01 "
              "E6 02 C1 D3 D0 03 52 41 4D 00 00 44 E2 CC 02 00 E2 C6 02 01");
}

TEST_F(IeeeTest, WideSectionUnitsGiveANegativeRatio) {
    // The code section counts in 16-bit units while the module's are 8 bits.
    program(false, 16);
    write_lod();
    auto b = bytes(path("a.lod"));
    // The ratio is 16 / 8 = 2, stored negated as a four-byte two's complement number after the 84
    // prefix.
    std::vector<uint8_t> asf{0xE2, 0xC6, 0x01, 0x84, 0xFF, 0xFF, 0xFF, 0xFE};  // -2
    EXPECT_NE(std::search(b.begin(), b.end(), asf.begin(), asf.end()), b.end()) << hexs(b);
    // DATA keeps the module's own unit, so its ratio is a plain 1.
    std::vector<uint8_t> equal{0xE2, 0xC6, 0x02, 0x01};
    EXPECT_NE(std::search(b.begin(), b.end(), equal.begin(), equal.end()), b.end());
    IeeeAbsFile f(path("a.lod"));
    ASSERT_EQ(f.readHeader(), IeeeAbsFile::Ok) << f.errorText();
    uint8_t kind = 0, buffer[16];
    uint32_t start = 0, length = 0;
    ASSERT_EQ(f.readBlock(kind, start, buffer, length, sizeof buffer), IeeeAbsFile::Ok) << f.errorText();
    EXPECT_EQ(length, 4u);  // two 16-bit units
}

TEST_F(IeeeTest, FullDiskEndsTheLinkAndLeavesNothingBehind) {
    std::vector<uint8_t> big(3000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
    // The input object is made before the file limit applies. Its 3000 bytes of data exceed the
    // 1024 allowed, so the output cannot be completed.
    a = module("big.obj", "big", {{"CODE", "CP", "ROM", 3000, big}});
    ASSERT_NE(a, nullptr);
    link.options.omf695 = true;
    link.options.lod_name = path("big.lod");
    IeeeOutput ieee(link, text);
    auto status = run_with_file_limit(1024, [&] { ieee.write_absolute_output(); });
    EXPECT_EQ(status, -1);
    EXPECT_NE(out.str().find("FATAL ERROR"), std::string::npos) << out.str();
    size_t entries = 0;
    // Counting every entry in the folder also catches a partial output left under some other name.
    for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++entries;
    EXPECT_EQ(entries, 1u);  // big.obj only
}

TEST_F(IeeeTest, EnvironmentStatusFollowsTheCounters) {
    program(false);
    struct Case {
        int warnings;
        uint8_t status;
    } cases[] = {{0, 0}, {1, 1}};
    for (auto& c : cases) {
        // Warnings add up in the shared link from case to case, so each case gives the number to
        // add. The first case has to be the one with none.
        for (int i = 0; i < c.warnings; ++i) link.link_warning(49);
        write_lod();
        auto b = bytes(path("a.lod"));
        // Only the value record is searched for, with 34 being 52 in hexadecimal; its last byte is
        // the status.
        std::vector<uint8_t> atn52{0xF1, 0xCE, 0x34, 0x00, 0x34, c.status};
        EXPECT_NE(std::search(b.begin(), b.end(), atn52.begin(), atn52.end()), b.end()) << c.warnings;
    }
}

TEST_F(IeeeTest, ObjectVariantKeepsSpacesSectionsAndPublics) {
    program(false);
    link.options.object = true;
    link.options.obj_name = path("out.obj");
    IeeeOutput ieee(link, text);
    ASSERT_EQ(run([&] { ieee.write_ieee_output(); }), std::nullopt) << out.str();
    auto b = bytes(path("out.obj"));
    EXPECT_NE(part_pointer(b, 2), 0u);
    EXPECT_NE(part_pointer(b, 3), 0u);  // publics were written
    EXPECT_EQ(part_pointer(b, 5), 0u);  // no record copier installed
    // Read it back: the spaces, the sections with their sizes, the publics.
    std::ostringstream out2;
    LinkContext back(out2);
    auto status = run([&] {
        objlib::OmModule* m = back.lib.open_module(1, path("out.obj"), "rb");
        ASSERT_NE(m, nullptr);
        back.lib.set_part(9, m);
        for (int part : {0, 1, 2, 3}) back.lib.set_part(part, m);
        // Inside the lambda a failed ASSERT returns from the lambda only, so run() still yields no
        // status and the checks after it are carried out.
        ASSERT_NE(m->section(1), nullptr);
        EXPECT_EQ(m->section(1)->name, "CODE");
        EXPECT_EQ(m->section(1)->size, 4u);
        EXPECT_EQ(m->section(2)->name, "DATA");
    });
    EXPECT_EQ(status, std::nullopt) << out2.str();
    EXPECT_EQ(back.errors(), 0) << out2.str();
    EXPECT_NE(back.lib.find_space_by_name("RAM"), nullptr);
    objlib::GlobalSymbol* counter = back.lib.find_global_symbol("counter");
    ASSERT_TRUE(counter && counter->definition);
    // The symbol has to come back tied to DATA, the second section, and not merely as a number.
    EXPECT_EQ(counter->definition->section, 2u);
}

}  // namespace
}  // namespace velmora::link::test
