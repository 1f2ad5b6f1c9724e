// Numbers, names, bytes with position and checksum, and opening files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "fixture.h"

namespace velmora::objlib::test {
namespace {

std::vector<uint8_t> written(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::vector<uint8_t> out;
    for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<uint8_t>(c));
    return out;
}

struct IoTest : ::testing::Test {
    TestHost host;
    OmContext lib{host};
    TempDir dir;
};

TEST_F(IoTest, NumberEncodings) {
    struct Case {
        uint32_t value;
        const char* bytes;
    } cases[] = {{0, "00"},
                 {127, "7F"},
                 {128, "81 80"},
                 {255, "81 FF"},
                 {256, "82 01 00"},
                 {65535, "82 FF FF"},
                 {65536, "83 01 00 00"},
                 {0x01000000, "84 01 00 00 00"},
                 {0xFFFFFFFF, "84 FF FF FF FF"}};
    for (auto& c : cases) {
        std::FILE* f = std::tmpfile();
        lib.om_put_number(c.value, f);
        EXPECT_EQ(hex(written(f)), c.bytes) << c.value;
        std::fclose(f);
        // and back through the reader
        OmModule* m = open_bytes(lib, dir, obj(c.bytes), 1, "n.bin");
        EXPECT_EQ(lib.om_get_number(m), c.value);
        EXPECT_EQ(m->read_position, static_cast<long>(obj(c.bytes).size()));
        lib.close_module(m);
    }
    std::FILE* f = std::tmpfile();
    lib.om_put_number32(5, f);
    EXPECT_EQ(hex(written(f)), "84 00 00 00 05");
    std::fclose(f);
    EXPECT_TRUE(host.fatals.empty());
}

TEST_F(IoTest, ReadingNumberPrefixes) {
    OmModule* m = open_bytes(lib, dir, obj("80 85 01"));
    EXPECT_EQ(lib.om_get_number(m), 0u);  // 80 alone: an omitted field
    EXPECT_TRUE(host.fatals.empty());
    EXPECT_EQ(lib.om_get_number(m), 0u);  // more than four bytes
    EXPECT_EQ(host.fatal_numbers(), std::vector<int>{54});
}

TEST_F(IoTest, EndOfFileInsideNumberReportsEachMissingByte) {
    OmModule* m = open_bytes(lib, dir, obj("83 01"));
    EXPECT_EQ(lib.om_get_number(m), 0x010000u);
    EXPECT_EQ(host.fatal_numbers(), (std::vector<int>{77, 77}));
    EXPECT_EQ(m->read_position, 2);
}

TEST_F(IoTest, NameLengthForms) {
    struct Case {
        size_t length;
        const char* prefix;
    } cases[] = {{0, "00"}, {127, "7F"}, {128, "DE 80"}, {255, "DE FF"}, {256, "DF 01 00"}};
    for (auto& c : cases) {
        std::string name(c.length, 'q');
        std::FILE* f = std::tmpfile();
        lib.om_put_name(name, f);
        auto bytes = written(f);
        std::fclose(f);
        std::string prefix = c.prefix;
        size_t prefix_bytes = (prefix.size() + 1) / 3;
        ASSERT_EQ(bytes.size(), prefix_bytes + c.length);
        EXPECT_EQ(hex(std::vector<uint8_t>(bytes.begin(), bytes.begin() + prefix_bytes)), prefix);
        OmModule* m = open_bytes(lib, dir, bytes, 1, "name.bin");
        EXPECT_EQ(lib.om_get_name(m), name);
        lib.close_module(m);
    }
    EXPECT_TRUE(host.fatals.empty());
}

// A name read from a module kept in memory leaves the module as a name read
// through its stream does: the same name, position, checksums, last byte
// seen and messages, for names whole, empty, long and cut short by the end.
TEST_F(IoTest, NamesReadInPlaceLeaveTheModuleAsAStreamDoes) {
    const char* const cases[] = {"03 41 42 43 E1", "03 41 42 43", "00 E1", "05 41 42", "DE 02 58 59 E1", "7F 41"};
    for (const char* bytes : cases) {
        struct State {
            std::string name;
            long position;
            int checksum, previous, last;
            std::vector<int> fatals;
        } got[2];
        for (int kept = 0; kept < 2; ++kept) {
            lib.read_whole_files = kept == 1;
            host.fatals.clear();
            OmModule* m = open_bytes(lib, dir, obj(bytes), 1, "n.bin");
            ASSERT_NE(m, nullptr);
            ASSERT_EQ(static_cast<bool>(m->image), kept == 1);
            got[kept].name = lib.om_get_name(m);
            got[kept].position = m->read_position;
            got[kept].checksum = m->read_checksum;
            got[kept].previous = m->previous_read_checksum;
            got[kept].last = m->last_byte;
            got[kept].fatals = host.fatal_numbers();
            lib.close_module(m);
        }
        EXPECT_EQ(got[1].name, got[0].name) << bytes;
        EXPECT_EQ(got[1].position, got[0].position) << bytes;
        EXPECT_EQ(got[1].checksum, got[0].checksum) << bytes;
        EXPECT_EQ(got[1].previous, got[0].previous) << bytes;
        EXPECT_EQ(got[1].last, got[0].last) << bytes;
        EXPECT_EQ(got[1].fatals, got[0].fatals) << bytes;
    }
}

TEST_F(IoTest, BadNamePrefixIsFatalAndEndsTheProgram) {
    OmModule* m = open_bytes(lib, dir, obj("85 41"));
    EXPECT_EQ(lib.om_get_name(m), "");
    EXPECT_EQ(host.fatal_numbers(), std::vector<int>{52});
    EXPECT_EQ(host.exits, std::vector<int>{-1});
}

TEST_F(IoTest, PushBackRestoresPositionAndChecksum) {
    OmModule* m = open_bytes(lib, dir, obj("10 20 30"));
    lib.om_get_byte(m);
    long pos = m->read_position;
    uint8_t sum = m->read_checksum;
    int b = lib.om_get_byte(m);
    EXPECT_EQ(b, 0x20);
    EXPECT_EQ(m->read_checksum, 0x30);
    EXPECT_EQ(lib.om_unget_byte(b, m), pos);
    EXPECT_EQ(m->read_checksum, sum);
    EXPECT_EQ(lib.om_get_byte(m), 0x20);
}

TEST_F(IoTest, MissingStreamAndEndOfFile) {
    EXPECT_EQ(lib.om_get_byte(nullptr), 0);
    lib.om_put_byte(1, nullptr);
    OmModule* m = open_bytes(lib, dir, obj("01"));
    lib.om_get_byte(m);
    EXPECT_EQ(lib.om_get_byte(m), 0);
    EXPECT_EQ(host.fatal_numbers(), (std::vector<int>{69, 69, 77}));
    EXPECT_EQ(m->read_position, 1);
}

TEST_F(IoTest, SearchPathOrder) {
    std::filesystem::create_directories(dir.path() + "/one");
    std::filesystem::create_directories(dir.path() + "/two");
    dir.write("two/only.obj", obj("E1"));
    lib.search_dir1 = dir.path() + "/one";
    lib.search_dir2 = dir.path() + "/two";
    std::string found;
    std::FILE* f = lib.om_open_file("only.obj", "rb", &found);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(found, dir.path() + "/two/only.obj");  // where it was found, not the name
    EXPECT_EQ(lib.om_open_file("nowhere.obj", "rb"), nullptr);
    EXPECT_TRUE(host.fatals.empty());
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(IoTest, NameComparisonAndFileNames) {
    EXPECT_EQ(OmContext::name_cmp("Code", "CODE"), 0);
    EXPECT_EQ(OmContext::name_cmp(static_cast<const char*>(nullptr), nullptr), 0);
    EXPECT_NE(OmContext::name_cmp("CODE", nullptr), 0);
    EXPECT_NE(OmContext::name_cmp("CODE", "DATA"), 0);

    std::string out;
    EXPECT_EQ(lib.base_file_name("lib/sub\\main.obj", out), 1);
    EXPECT_EQ(out, "main.obj");
    EXPECT_EQ(lib.module_name_from_path("a/b/main.x.obj", out), 1);
    EXPECT_EQ(out, "main");
    EXPECT_EQ(lib.base_file_name(nullptr, out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(lib.base_file_name(("d/" + std::string(128, 'n')).c_str(), out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(host.fatal_numbers(), std::vector<int>{52});
}

}  // namespace
}  // namespace velmora::objlib::test
