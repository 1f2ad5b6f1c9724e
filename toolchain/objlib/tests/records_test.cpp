// The record reader: module-level records and section types.
#include <gtest/gtest.h>

#include "fixture.h"

namespace velmora::objlib::test {
namespace {

// Feeds record texts to the reader and checks the sections, variables and module fields they set,
// and the numbers of the fatals and warnings raised. read() turns a text into bytes, opens them as
// a new module and calls read_record until the bytes are used up. The context and the host live as
// long as the test, so settings, fatals and warnings carry over from one read to the next; loops
// over cases that compare the host's lists clear them first.
struct RecordsTest : ::testing::Test {
    TestHost host;
    OmContext lib{host};
    TempDir dir;
    int files = 0;

    // Reads every record of the fixture into a fresh module.
    OmModule* read(const std::string& text) {
        auto bytes = obj(text + " E1");
        OmModule* m = open_bytes(lib, dir, bytes, files + 1, "r" + std::to_string(files + 1) + ".obj");
        ++files;
        // Reading goes on after a fatal, so what is left of a bad record is taken for new records
        // and can raise further fatals.
        while (m->read_position < static_cast<long>(bytes.size()) && !m->at_eof) {
            long before = m->read_position;
            lib.read_record(m);
            // A record that leaves the position where it was would be read again without end.
            if (m->read_position == before) break;
        }
        return m;
    }
};

TEST_F(RecordsTest, SectionWithoutSpaceNumberGetsTheDefaultSpace) {
    // The record stops after the name, so the section has no space number and falls under local
    // number 0, for which the default space is made.
    OmModule* m = read("E6 #1 C3 C4 'CODE'");
    OmSection* s = m->section(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, 12);
    EXPECT_EQ(s->name, "CODE");
    OmSpace* space = lib.local_space(m, 0);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->name, "_OMF_DEFAULT");
    OmSegment* seg = lib.find_segment("code");
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->space, space);
    EXPECT_EQ(lib.find_binding(m, 1)->segment, seg);
    EXPECT_TRUE(host.fatals.empty());
    EXPECT_TRUE(host.warnings.empty()) << host.warnings[0].text;
}

TEST_F(RecordsTest, SecondSectionTypeRecordReusesTheSlot) {
    // The second record warns with the section's name and wins: type 12 from the first becomes
    // type 1. The table has 1 + 10 = 11 slots.
    OmModule* m = read("E6 #1 C3 C4 'CODE' E6 #1 C1 D3 D0 'CODE'");
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{43});
    EXPECT_EQ(host.warning_args[0], "CODE");
    EXPECT_EQ(m->section(1)->type, 1);
    EXPECT_EQ(m->sections.size(), 11u);  // grown to n + 10
}

// The bytes C1 to DA stand for the letters A to Z, so C1 D3 D0 is A, S, P. A combination that is
// not known gives type 196 and a fatal whose number depends on where the letters stopped making
// sense; fatal 0 in the table means none is expected.
TEST_F(RecordsTest, SectionTypeLetters) {
    struct Case {
        const char* letters;
        int type;
        int fatal;
    } cases[] = {
        {"C1 D3 D0", 1, 0}, {"C1 D3 D2", 2, 0},    {"C1 D3 C4", 3, 0},    {"C2", 13, 0},         {"C3 D0", 10, 0},
        {"C3 D2", 11, 0},   {"C3 C4", 12, 0},      {"C5 C1 D0", 4, 0},    {"C5 C1 D2", 5, 0},    {"C5 C1 C4", 6, 0},
        {"C5 DA", 16, 0},   {"C5", 14, 0},         {"CD", 15, 0},         {"D4", 17, 0},         {"DA C3 D0", 7, 0},
        {"DA C3 D2", 8, 0}, {"DA C3 C4", 9, 0},    {"DA CD", 18, 0},      {"C1 D3 C1", 196, 44}, {"C1 C1", 196, 43},
        {"C3 C1", 196, 46}, {"C5 C1 C1", 196, 47}, {"DA C3 C1", 196, 50}, {"DA C1", 196, 51},    {"D1", 196, 45},
    };
    for (auto& c : cases) {
        host.fatals.clear();
        OmModule* m = read(std::string("E6 #1 ") + c.letters + " 'S'");
        EXPECT_EQ(m->section(1)->type, c.type) << c.letters;
        std::vector<int> expected;
        if (c.fatal) expected.push_back(c.fatal);
        auto got = host.fatal_numbers();
        // Only the first fatal belongs to the letters. For a valid combination the list must still
        // be empty, as one left over fails the comparison.
        if (!got.empty()) got.resize(1);
        EXPECT_EQ(got, expected) << c.letters;
    }
}

TEST_F(RecordsTest, SectionValues) {
    // The EC record sets 8 bits for the module, and the E2 C6 records change that per section: -2
    // multiplies, giving 8 * 2 = 16 for section 1, and 2 divides, giving 8 / 2 = 4 for section 2.
    OmModule* m = read(
        "EC #8 #1 CD E6 #1 C3 C4 'DATA' #0 #0 #1 E7 #1 #2 #0 E2 D3 #1 #-1 "
        "E6 #2 C1 D3 C4 'ABS' #0 #0 #1 E2 D2 #2 #4096 E2 D2 #2 #8192 E2 CC #2 #256 "
        "E2 C6 #1 #-2 E2 C6 #2 #2 E2 C1 #1 #5 E2 C2 #1 #6 E2 CD #1 #7");
    OmSection* s1 = m->section(1);
    EXPECT_EQ(s1->alignment, 2u);
    // A size of -1 is not kept as a huge unsigned number: it becomes 0 with a flag, which tells
    // the section from one that has no size yet.
    EXPECT_EQ(s1->size, 0u);
    EXPECT_TRUE(s1->empty_but_present);
    EXPECT_EQ(s1->mau_size, 16u);
    EXPECT_EQ(m->section(2)->mau_size, 4u);
    EXPECT_EQ(lib.find_variable("A1", m)->value, 5u);
    EXPECT_EQ(lib.find_variable("B1", m)->value, 6u);
    EXPECT_EQ(lib.find_variable("M1", m)->value, 7u);
    EXPECT_EQ(lib.find_variable("R2", m)->value, 8192u);
    EXPECT_EQ(lib.find_variable("L1", m)->value, 256u);  // named by the space number
    // Section 2 is given two bases, 4096 and then 8192. The segment keeps the lowest and the
    // highest of them, while the variable R2 and the binding keep the last.
    OmSegment* abs = lib.find_segment("ABS");
    EXPECT_EQ(abs->lowest_base, 4096u);
    EXPECT_EQ(abs->highest_base, 8192u);
    EXPECT_EQ(abs->placement, 1);
    EXPECT_EQ(lib.find_binding(m, 2)->base, 8192u);
    // The L value was given for section 2, but it is stored with the space that the section lies
    // in.
    OmSpace* space = lib.local_space(m, 1);
    EXPECT_TRUE(space->highest_known);
    EXPECT_EQ(space->highest_base, 256u);
    EXPECT_TRUE(host.fatals.empty());
    EXPECT_TRUE(host.warnings.empty()) << host.warnings[0].text;
}

TEST_F(RecordsTest, SizeAboveTheLimitIsFatal) {
    // The E7 record's last number is the limit, here 4096, and the size of 8192 exceeds it.
    read("E6 #1 C3 C4 'BIG' E7 #1 #0 #4096 E2 D3 #1 #8192");
    EXPECT_EQ(host.fatal_numbers(), std::vector<int>{91});
}

TEST_F(RecordsTest, SectionRecordFaults) {
    // The first two cases differ in the table alone: with no section defined it is empty and 5
    // lies beyond it, while section 1 grows it to 11 slots, so that 5 is inside but undefined.
    struct Case {
        const char* text;
        std::vector<int> fatals;
    } cases[] = {
        {"E2 D3 #5 #1", {48}},                  // section beyond the table
        {"E6 #1 C3 C4 'A' E2 D3 #5 #1", {49}},  // slot not defined
        {"E2 D4 #1 #1", {55}},                  // AS with letter T
        {"EA", {42}},                           // unknown record
        {"E6 #1 C3 C4 'A' E2 C6 #1 #0", {39}},  // MAU ratio 0
        {"F1 CE #9 #0 #1", {5}},                // ATN of an undefined name
        {"E2 CE #9 #1", {1}},                   // ASN of an undefined name
        {"E3 #10 #5", {42}},                    // relocation base letter out of range
        {"F1 D4", {42}},
    };
    for (auto& c : cases) {
        host.fatals.clear();
        read(c.text);
        auto got = host.fatal_numbers();
        // Only surplus entries are cut; a list that is too short still fails.
        if (got.size() > c.fatals.size()) got.resize(c.fatals.size());  // what follows is resync noise
        EXPECT_EQ(got, c.fatals) << c.text;
    }
}

// NN records name N variables by number: found again by the name's text
// (its own way of looking), a number given twice warns with the first name
// and keeps the second, and a name of more than nine characters is fatal
// whichever way the number is written.
TEST_F(RecordsTest, NameRecordsMakeTheirNVariables) {
    // The limit falls between the two long numbers: N99999999 has nine characters and is made,
    // N100000000 has ten and is not.
    struct Case {
        const char* text;
        const char* looked_up;
        const char* symbol;  // the variable's name text, null for none
        std::vector<int> warnings, fatals;
    } cases[] = {
        {"F0 #5 'A'", "N5", "A", {}, {}},
        {"F0 #5 'A'", "n5", "A", {}, {}},
        {"F0 #5 'A' F0 #5 'B'", "N5", "B", {10}, {}},
        {"F0 #5 'A' F0 #6 'B'", "N6", "B", {}, {}},
        {"F0 #99999999 'C'", "N99999999", "C", {}, {}},
        {"F0 #100000000 'D'", "N100000000", nullptr, {}, {87}},
        {"F0 #4000000000 'E'", "N4000000000", nullptr, {}, {87}},
        {"F0 #7 'F' F1 CE #7 #0 #7 #2", "N7", "F", {}, {}},
    };
    for (auto& c : cases) {
        host.fatals.clear();
        host.warnings.clear();
        host.warning_args.clear();
        OmModule* m = read(c.text);
        EXPECT_EQ(host.warning_numbers(), c.warnings) << c.text;
        EXPECT_EQ(host.fatal_numbers(), c.fatals) << c.text;
        if (!host.warnings.empty()) EXPECT_EQ(host.warning_args[0], "A") << c.text;
        // Off for the look-up alone, so that "n5" finds N5. The setting belongs to the context, so
        // it is put back before the next case is read.
        lib.case_sensitive = false;
        OmVariable* v = lib.find_variable(c.looked_up, m);
        lib.case_sensitive = true;
        if (!c.symbol) {
            EXPECT_EQ(v, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(v, nullptr) << c.text;
        EXPECT_EQ(v->info().symbol_name, c.symbol) << c.text;
        // The variable keeps the capital N it was made with, even when it was found as "n5".
        EXPECT_EQ(v->name, std::string(c.looked_up).replace(0, 1, "N")) << c.text;
    }
    // The attribute record of the last case reached the variable.
    OmModule* m = read("F0 #7 'F' F1 CE #7 #0 #7 #2");
    // In F1 CE #7 #0 #7 #2 the first 7 picks the variable N7, the 0 is its type and the second 7
    // the attribute number.
    EXPECT_EQ(lib.find_variable("N7", m)->info().attr_type, 0u);
    EXPECT_EQ(lib.find_variable("N7", m)->info().attr_number, 7u);
}

// NX records name X variables by number the same way: the variable is
// found by its name's text, and a number named twice warns with the
// variable's name and refers to the second symbol.
TEST_F(RecordsTest, ExternalNameRecordsMakeTheirXVariables) {
    host.warnings.clear();
    host.warning_args.clear();
    OmModule* m = read("E9 #3 'ext' E9 #4 'more' E9 #3 'other'");
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{10});
    ASSERT_FALSE(host.warning_args.empty());
    EXPECT_EQ(host.warning_args[0], "X3");
    struct Case {
        const char* name;
        const char* symbol;
    } cases[] = {{"X3", "other"}, {"X4", "more"}, {"X5", nullptr}};
    for (auto& c : cases) {
        OmVariable* v = lib.find_variable(c.name, m);
        if (!c.symbol) {
            EXPECT_EQ(v, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->info().symbol_name, c.symbol) << c.name;
        EXPECT_EQ(v->module, m) << c.name;
    }
}

TEST_F(RecordsTest, HugeSectionNumberDoesNotGrowTheTable) {
    // Each of the three records is refused with fatal 48, the two E6 records before any slot is
    // made, so a number from the file cannot make the table huge.
    OmModule* m = read("E6 #4000000000 C3 C4 'X' E6 #70000 C3 C4 'Y' E2 D3 #4000000000 #1");
    EXPECT_EQ(host.fatal_numbers(), (std::vector<int>{48, 48, 48}));
    EXPECT_TRUE(m->sections.empty());
    m = read("E6 #65535 C3 C4 'Z'");
    // The highest number allowed. The ten spare slots are cut off here: 65535 + 10 would be 65545,
    // but the table ends at 65536.
    EXPECT_EQ(m->sections.size(), 65536u);
    EXPECT_EQ(m->section(65535)->name, "Z");
}

TEST_F(RecordsTest, Checksums) {
    auto check = [&](const char* text) {
        host.warnings.clear();
        auto bytes = obj(text);
        OmModule* m = open_bytes(lib, dir, bytes, files + 1, "c" + std::to_string(files + 1));
        ++files;
        // The bytes are taken one by one, as read_record would start on a header at E0. They add
        // up to 0x122, of which 0x22 is kept.
        for (int i = 0; i < 3; ++i) lib.om_get_byte(m);
        EXPECT_EQ(m->read_checksum, 0xE0 + 0x01 + 0x41 - 0x100);
        lib.read_record(m);
        return host.warning_numbers();
    };
    EXPECT_EQ(check("E0 01 41 EE #239"), std::vector<int>{});
    EXPECT_EQ(check("E0 01 41 EE 6E"), std::vector<int>{6});
    // The value read from the record comes first, then the one worked out from the bytes.
    EXPECT_EQ(host.warning_args[0], "(0000006E not equal 000000EF)");
}

TEST_F(RecordsTest, ChecksumNeedsAReadOrWriteMode) {
    OmModule* m = open_bytes(lib, dir, obj("EE 00 EF"));
    // Changed only after opening, so the bytes can still be read while the checksum records find a
    // mode that is neither reading nor writing.
    m->mode = "a";
    lib.read_record(m);
    lib.read_record(m);
    EXPECT_EQ(host.fatal_numbers(), (std::vector<int>{40, 41}));
}

TEST_F(RecordsTest, AttributesOfTheModule) {
    // Each F1 CE record follows the F0 record that defines its number, since an attribute of an
    // undefined name is fatal.
    OmModule* m = read(
        "F0 #37 'NN37' F1 CE #37 #0 #37 #4 #2 "
        "F0 #38 'NN38' F1 CE #38 #0 #38 #3 "
        "F0 #51 'NN51' F1 CE #51 #0 #51 #0 #0 #0 #0 #0 #0 'a comment' "
        "F0 #52 'NN52' F1 CE #52 #0 #52 #1 "
        "F0 #50 'NN50' F1 CE #50 #0 #50 #2024 #3 #7 #9 #5 #1");
    EXPECT_EQ(m->format_version, 4);
    EXPECT_EQ(m->format_revision, 2);
    EXPECT_EQ(m->format_type, 3);
    // Attribute 38 with the value 3 sets this flag on the context, not on the module.
    EXPECT_TRUE(lib.absolute_module_read);
    EXPECT_EQ(m->comments, std::vector<std::string>{"a comment"});
    EXPECT_EQ(m->execution_status, 1);
    // The record gives year, month, day, hour, minute and second; the text puts month and day
    // before the year.
    EXPECT_EQ(m->creation_date, "03/07/2024 09:05:01");
    EXPECT_TRUE(host.fatals.empty());
}

// The creation date's fields are at least two digits (the year four), cut
// to their byte (the year to 16 bits), and as wide as their value needs.
TEST_F(RecordsTest, CreationDateFields) {
    // In the last case 65537 is cut to 1 and padded to 0001, 257 becomes 01, 256 becomes 00, and
    // 511 becomes 255, which takes three digits.
    struct Case {
        const char* values;
        const char* date;
    } cases[] = {
        {"#2024 #12 #31 #23 #59 #59", "12/31/2024 23:59:59"},
        {"#7 #1 #2 #0 #0 #0", "01/02/0007 00:00:00"},
        {"#65535 #255 #200 #100 #99 #10", "255/200/65535 100:99:10"},
        {"#65537 #257 #256 #511 #0 #1", "01/00/0001 255:00:01"},
    };
    for (const Case& c : cases) {
        OmModule* m = read(std::string("F0 #50 'NN50' F1 CE #50 #0 #50 ") + c.values);
        EXPECT_EQ(m->creation_date, c.date) << c.values;
    }
    EXPECT_TRUE(host.fatals.empty());
}

TEST_F(RecordsTest, CaseSensitivityAttribute) {
    // The header is read before attribute 39 turns case sensitivity off, so the name already
    // stored has to be changed to capitals afterwards. The module that settled the question is
    // remembered as the reference.
    OmModule* m = read("E0 'cpu' 'Mixed' F0 #39 'N' F1 CE #39 #0 #39 #1");
    EXPECT_FALSE(lib.case_sensitive);
    EXPECT_EQ(lib.case_reference, m);
    EXPECT_EQ(m->module_name, "MIXED");
    read("F0 #39 'N' F1 CE #39 #0 #39 #2");  // a module that wants case: mismatch
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{4});
}

TEST_F(RecordsTest, NamesAndStartAddress) {
    // The start address is written as a pair between BE and BF: the value 256 and the section 1 it
    // belongs to.
    OmModule* a = read("E0 'cpu' 'first' F0 #5 'five' F0 #5 'again' E2 C7 BE #256 #1 BF");
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{10});
    EXPECT_EQ(lib.find_variable("N5", a)->info().symbol_name, "again");
    ASSERT_TRUE(lib.start_address.set);
    EXPECT_EQ(lib.start_address.value, 256u);
    EXPECT_EQ(lib.start_address.section, 1u);
    EXPECT_EQ(lib.start_address.module, a);
    host.warnings.clear();
    // A second start address only warns; the first one stays in force.
    read("E0 'cpu' 'second' E2 C7 #512");
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{47});
    EXPECT_EQ(lib.start_address.value, 256u);
    // The start address refers to its module, so it goes when that module is closed.
    lib.close_module(a);
    EXPECT_FALSE(lib.start_address.set);
}

TEST_F(RecordsTest, BlocksAreReadAndDropped) {
    read(
        "F8 01 #0 'name' F8 04 #0 'f' #1 #2 #3 #4 F8 05 #0 'g' #1 #2 F8 0A #0 'a' 'b' #1 "
        "F8 0B #0 'seg' #0 #1 D2 #1 F9 #16 F9 F2 #1 C1 #2 E1");
    EXPECT_TRUE(host.fatals.empty());
    // Type 07 is not among the blocks the reader knows. Only the first fatal is checked, as the
    // bytes after it may raise more.
    read("F8 07 #0");
    EXPECT_EQ(host.fatal_numbers().front(), 42);
}

}  // namespace
}  // namespace velmora::objlib::test
