// Data loading into the host's buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>

#include "fixture.h"

namespace velmora::objlib::test {
namespace {

struct DataTest : ::testing::Test {
    TestHost host;
    OmContext lib{host};
    TempDir dir;
    int files = 0;
    OmModule* m = nullptr;

    void SetUp() override { lib.set_data_buffer_size(64); }

    // A module with one relocatable data section 1 (in space 1), then the
    // given records; the buffer is flushed at the end, as the data part does.
    void load(const std::string& records, const std::string& ad = "EC #8 #1 CD") {
        auto bytes = obj(ad + " FB #1 'DATA' E6 #1 C3 C4 'D' #0 #0 #1 " + records);
        m = open_bytes(lib, dir, bytes, files + 1, "d" + std::to_string(files + 1) + ".obj");
        ++files;
        while (m->read_position < static_cast<long>(bytes.size()) && !m->at_eof) {
            long before = m->read_position;
            lib.read_record(m);
            if (m->read_position == before) break;
        }
        lib.flush_data();
    }
    std::string all_bytes() const {
        std::vector<uint8_t> out;
        for (auto& r : host.runs) out.insert(out.end(), r.bytes.begin(), r.bytes.end());
        return hex(out);
    }
};

TEST_F(DataTest, LiteralBitsAdvanceTheAddress) {
    load("E5 #1 E4 10 AB CD");
    ASSERT_EQ(host.runs.size(), 1u);
    EXPECT_EQ(hex(host.runs[0].bytes), "AB CD");
    EXPECT_EQ(host.runs[0].address, 0u);
    EXPECT_EQ(lib.data.current_address, 2u);
    EXPECT_EQ(lib.find_binding(m, 1)->current, 2u);
    EXPECT_EQ(lib.find_variable("P1", m)->value, 2u);
    EXPECT_EQ(host.runs[0].space, lib.local_space(m, 1));
    EXPECT_TRUE(host.fatals.empty()) << host.fatals[0].text;
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(DataTest, RangeChecksOfItems) {
    struct Case {
        const char* item;
        const char* bytes;
        int warnings15;
    } cases[] = {
        {"BC #256 #8 BD", "00", 2},                              // general and unsigned checks
        {"BA #-1 #8 BB", "FF", 0},  {"BA #128 #8 BB", "80", 1},  // fits unsigned, not signed
        {"BC #255 #8 BD", "FF", 0}, {"BE #65535 #16 BF", "FF FF", 0}, {"BE #-32768 #16 BF", "80 00", 0},
    };
    for (auto& c : cases) {
        host.runs.clear();
        host.warnings.clear();
        load(std::string("E5 #1 E4 ") + c.item);
        EXPECT_EQ(all_bytes(), c.bytes) << c.item;
        int n = 0;
        for (int w : host.warning_numbers()) n += w == 15;
        EXPECT_EQ(n, c.warnings15) << c.item;
    }
}

TEST_F(DataTest, RangeHookDecides) {
    host.range_answer = true;
    load("E5 #1 E4 BE #1 #8 BF");
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{15});
}

TEST_F(DataTest, LeastSignificantFirstSwapsMauPairs) {
    load("E5 #1 E4 BE #1193046 BF", "EC #8 #3 CC");  // 0x123456, three MAUs
    EXPECT_EQ(all_bytes(), "34 12 56");
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{16});
    host.runs.clear();
    host.warnings.clear();
    load("E5 #1 E4 BE #305419896 #32 BF", "EC #8 #3 CC");  // 0x12345678
    EXPECT_EQ(all_bytes(), "34 12 78 56");
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(DataTest, RepeatLoadsSeveralTimes) {
    load("E5 #1 F7 #3 ED #2 AA BB ED #1 CC");
    EXPECT_EQ(all_bytes(), "AA BB AA BB AA BB CC");
    EXPECT_EQ(lib.data.current_address, 7u);
}

TEST_F(DataTest, FullBufferIsHandedOnInRuns) {
    std::string ld = "E5 #1 ED #64";
    for (int i = 0; i < 64; ++i) ld += " 11";
    ld += " ED #1 22";
    load(ld);
    ASSERT_EQ(host.runs.size(), 2u);
    EXPECT_EQ(host.runs[0].bytes.size(), 64u);
    EXPECT_EQ(host.runs[0].address, 0u);
    EXPECT_EQ(hex(host.runs[1].bytes), "22");
    EXPECT_EQ(host.runs[1].address, 64u);
}

TEST_F(DataTest, SetLocationStartsANewRun) {
    load("E5 #1 ED #2 01 02 E2 D0 #1 #256 ED #1 03");
    ASSERT_EQ(host.runs.size(), 2u);
    EXPECT_EQ(host.runs[0].address, 0u);
    EXPECT_EQ(host.runs[1].address, 256u);
    EXPECT_EQ(hex(host.runs[1].bytes), "03");
    EXPECT_EQ(lib.find_binding(m, 1)->current, 257u);
}

TEST_F(DataTest, WidthZeroEndsTheRecord) {
    load("E5 #1 E4 BE #5 #0 BF 08 FF E1");
    EXPECT_EQ(all_bytes(), "");
    EXPECT_TRUE(host.fatals.empty());
}

TEST_F(DataTest, BadItemsAreFatal) {
    load("E5 #1 E4 BE #5 #40 BF E1");
    EXPECT_EQ(host.fatal_numbers(), std::vector<int>{42});
    host.fatals.clear();
    load("E5 #1 E4 BA #5 #8 BD");  // closing byte of another kind
    EXPECT_EQ(host.fatal_numbers().front(), 42);
}

TEST_F(DataTest, BufferOfSizeZero) {
    lib.set_data_buffer_size(0);
    load("E5 #1 ED #2 01 02 E1");
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{3});
    EXPECT_TRUE(host.fatals.empty());  // the stream stays in step
}

TEST_F(DataTest, CopySegmentsTravelWithTheRun) {
    load("FB #2 'ROM' FC 'ROM' #1 #4096 E5 #1 ED #1 01 E5 #0");
    ASSERT_EQ(host.runs.size(), 1u);
    EXPECT_EQ(host.runs[0].copies, 1u);
    EXPECT_EQ(host.runs[0].space, lib.find_space_by_name("ROM"));
    EXPECT_TRUE(lib.data.copies.empty());  // SB 0 dropped the list
    EXPECT_EQ(lib.data.current_address, 1u);
    OmSegment* copy = lib.find_space_by_name("ROM")->segments.front().get();
    EXPECT_TRUE(copy->is_copy);
    EXPECT_EQ(lib.segment_type_text(copy), "* segment copy *    ");
}

TEST_F(DataTest, LoadSplitsAtTheNextFragment) {
    auto bytes = obj("EC #8 #1 CD FB #1 'DATA' E6 #1 C3 C4 'D' #0 #0 #1 E5 #1 ED #4 01 02 03 04");
    m = open_bytes(lib, dir, bytes);
    for (int i = 0; i < 4; ++i) lib.read_record(m);  // up to SB
    OmBinding* b = lib.find_binding(m, 1);
    lib.add_fragment(b, 2);  // the host split the section after two MAUs
    lib.read_record(m);
    lib.flush_data();
    ASSERT_EQ(host.runs.size(), 2u);
    EXPECT_EQ(hex(host.runs[0].bytes), "01 02");
    EXPECT_EQ(host.runs[1].address, 2u);
    EXPECT_EQ(b->current, 2u);
    EXPECT_EQ(b->next_fragment->current, 4u);
    EXPECT_EQ(hex(host.runs[1].bytes), "03 04");
}

TEST_F(DataTest, AddressHookGivesTheNextAddress) {
    host.address_step = 2;  // e.g. a host that counts in half-units
    load("E5 #1 ED #2 01 02");
    EXPECT_EQ(lib.find_binding(m, 1)->current, 4u);
    EXPECT_EQ(lib.data.run_address, 4u);
}

// Random data parts read two ways: through the module's own stream, whose
// buffer lets whole-byte loads be taken at once, and through an unbuffered
// stream that gives one byte at a time. Plain loads, loads of odd bit
// counts, expressions, repeats, LD records and new locations, in units of
// one byte or two, into buffers of every size (some smaller than a load,
// which is an error): the runs handed on, the messages and the module's
// reading state (position, checksums) are the same both ways.
TEST(DataReading, BufferedAndByteByByteReadingAgree) {
    std::mt19937 random(7);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    auto hex2 = [](unsigned b) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", b & 0xFF);
        return std::string(text);
    };
    auto bytes = [&](unsigned n) {
        std::string out;
        for (unsigned i = 0; i < n; ++i) out += " " + hex2(pick(256));
        return out;
    };
    TempDir dir;
    for (int round = 0; round < 300; ++round) {
        std::string part = "E5 #1";
        for (unsigned r = 0, records = 1 + pick(12); r < records; ++r) {
            switch (pick(8)) {
                case 0: {
                    unsigned n = 1 + pick(20);
                    part += " ED #" + std::to_string(n) + bytes(n);
                    break;
                }
                case 1: part += " F7 #" + std::to_string(1 + pick(3)); break;
                case 2: part += " E2 D0 #1 #" + std::to_string(pick(300)); break;
                default: {
                    part += " E4";
                    for (unsigned i = 0, items = 1 + pick(4); i < items; ++i) {
                        unsigned kind = pick(10);
                        if (kind == 0) {
                            part += " BE #" + std::to_string(pick(256)) + " #8 BF";
                        } else if (kind == 1) {
                            unsigned bits = 1 + pick(40);  // not whole bytes
                            part += " " + hex2(bits) + bytes((bits + 7) / 8);
                        } else {
                            unsigned n = 1 + pick(kind == 2 ? 15 : 4);
                            part += " " + hex2(8 * n) + bytes(n);
                        }
                    }
                }
            }
        }
        // Units of a byte, and in every other round of two bytes.
        const std::string ad = round % 2 ? "EC #16 #1 CD" : "EC #8 #1 CD";
        auto image = module_image({{2, "FB #1 'DATA' E6 #1 C3 C4 'D' #0 #0 #1"}, {5, part}}, "m", ad);
        std::string file = dir.write("r" + std::to_string(round) + ".obj", image);
        size_t buffer = 1 + pick(64);
        auto read = [&](bool byte_by_byte) {
            TestHost host;
            OmContext lib{host};
            lib.read_whole_files = !byte_by_byte;  // as the linker reads
            lib.set_data_buffer_size(buffer);
            OmModule* m = lib.open_module(1, file, "rb");
            if (!m) return std::string("no module");
            if (byte_by_byte) std::setvbuf(m->stream, nullptr, _IONBF, 0);
            for (int p : {9, 2, 5}) lib.set_part(p, m);
            lib.flush_data();
            std::string out;
            for (auto& r : host.runs)
                out += std::to_string(r.address) + ":" + hex(r.bytes) + "/" + std::to_string(r.bit_position) + " ";
            for (auto& f : host.fatals) out += "fatal " + std::to_string(f.index) + " ";
            for (auto& w : host.warnings) out += "warning " + std::to_string(w.index) + " ";
            out += "at " + std::to_string(m->read_position) + " sum " + std::to_string(m->read_checksum) + " " +
                   std::to_string(m->previous_read_checksum) + " last " + std::to_string(m->last_byte) + " address " +
                   std::to_string(lib.data.current_address);
            return out;
        };
        EXPECT_EQ(read(false), read(true)) << "round " << round << ": " << part;
    }
}

// What loading a module's data part gives, read from memory (runs taken at
// once) or through a stream a byte at a time (every value evaluated where it
// stands), with a data buffer of the size and the host's range check
// answering as given: the runs and their bytes end to end, the messages and
// the reading state after it, as one text that two ways of reading must
// agree on.
std::string read_data_part(const std::string& file, size_t buffer, bool byte_by_byte,
                           std::optional<bool> answer = std::nullopt) {
    TestHost host;
    host.range_answer = answer;
    OmContext lib{host};
    lib.read_whole_files = !byte_by_byte;
    lib.set_data_buffer_size(buffer);
    OmModule* m = lib.open_module(1, file, "rb");
    if (!m) return "no module";
    if (byte_by_byte) std::setvbuf(m->stream, nullptr, _IONBF, 0);
    for (int p : {9, 2, 3, 5}) lib.set_part(p, m);
    lib.flush_data();
    std::string out;
    std::vector<uint8_t> loaded;
    for (auto& r : host.runs) {
        out += std::to_string(r.address) + ":" + hex(r.bytes) + " ";
        loaded.insert(loaded.end(), r.bytes.begin(), r.bytes.end());
    }
    out += "loaded " + hex(loaded) + " ";
    for (auto& f : host.fatals) out += "fatal " + f.text;
    for (auto& w : host.warnings) out += "warning " + w.text;
    out += "at " + std::to_string(m->read_position) + " sum " + std::to_string(m->read_checksum) + " " +
           std::to_string(m->previous_read_checksum) + " last " + std::to_string(m->last_byte) + " address " +
           std::to_string(lib.data.current_address);
    return out;
}

// Calls of external routines load the same bracketed values again and
// again (a CALL's address a byte at a time): a run of records keeps the
// values it has evaluated. Read from memory, where runs are taken at once,
// and through a stream a byte at a time, where every value is evaluated
// where it stands, random runs of such records give the same runs, messages
// and reading state: values of externals (defined, defined twice over,
// undefined), values that begin alike and differ later, values of the
// section's own location (which moves as the buffer is handed on), shifts
// too wide (a message every time), in every kind of bracket and width.
TEST(DataReading, ValuesNamedAgainLoadAsWhereTheyStand) {
    std::mt19937 random(11);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const char* const kValues[] = {
        "D8 #X",                // the external itself
        "D8 #X 90 #255 90 B0",  // its low byte
        "D8 #X 90 #8 90 B9 06 90 #255 90 B0",
        "D8 #X 90 #16 90 B9 06",  // its high byte: begins as the one before
        "D8 #X 90 #16 90 B9 06 90 #1 90 A5",
        "D8 #X 90 #40 90 B9 06",  // too wide a shift
        "D0 #1",                  // where section 1 is loading
        "D0 #1 90 D8 #X 90 A6",
        "#300 90 D8 #X 90 A5",
    };
    TempDir dir;
    for (int round = 0; round < 200; ++round) {
        // The first round: an external whole, then a value kept, then one
        // that begins as it does evaluated before it in one record.
        std::string part = "E5 #1";
        if (round == 0)
            part +=
                " E4 BE D8 #1 #24 BF E4 BE D8 #1 90 #16 90 B9 06 #8 BF"
                " E4 BE D8 #1 90 #16 90 B9 06 90 #1 90 A5 #8 BF BE D8 #1 90 #16 90 B9 06 #8 BF";
        for (unsigned r = 0, records = round == 0 ? 0 : 1 + pick(60); r < records; ++r) {
            part += " E4";
            for (unsigned i = 0, items = 1 + pick(4); i < items; ++i) {
                if (pick(3) == 0) {
                    unsigned n = 1 + pick(3);
                    char count[8];
                    std::snprintf(count, sizeof count, " %02X", 8 * n);
                    part += count;
                    for (unsigned k = 0; k < n; ++k) {
                        char b[8];
                        std::snprintf(b, sizeof b, " %02X", pick(256));
                        part += b;
                    }
                    continue;
                }
                std::string value = kValues[pick(std::size(kValues))];
                const std::string x = std::to_string(1 + pick(7));  // X7 is not declared
                for (size_t at; (at = value.find("#X")) != std::string::npos;) value.replace(at, 2, "#" + x);
                static const char* const kBrackets[][2] = {{"BA", "BB"}, {"BC", "BD"}, {"BE", "BF"}};
                const auto& bracket = kBrackets[pick(3)];
                part += std::string(" ") + bracket[0] + " " + value + " #" + std::to_string(8 * (1 + pick(4))) + " " +
                        bracket[1];
            }
        }
        // Publics of two values, five externals naming them (two the same),
        // one naming nothing defined.
        const std::string externals =
            "E5 #1 E8 #1 'pa' F1 C9 #1 #0 #0 E2 C9 #1 #1193046 E8 #2 'pb' F1 C9 #2 #0 #0 E2 C9 #2 #-16 "
            "E9 #1 'pa' E9 #2 'pb' E9 #3 'pa' E9 #4 'pb' E9 #5 'pa' E9 #6 'nowhere'";
        auto image = module_image({{2, "FB #1 'DATA' E6 #1 C3 C4 'D' #0 #0 #1"}, {3, externals}, {5, part}});
        std::string file = dir.write("v" + std::to_string(round) + ".obj", image);
        const size_t buffer = round % 3 ? 64 : 1 + pick(64);
        const std::string from_memory = read_data_part(file, buffer, false);
        EXPECT_EQ(from_memory, read_data_part(file, buffer, true)) << "round " << round << ": " << part;
        // The externals' values are in the image (0x123456 loaded whole).
        if (round == 0) {
            EXPECT_NE(from_memory.find("12 34 56"), std::string::npos) << from_memory;
        }
    }
}

// A module calls each of a few routines from many places, with records
// alike byte for byte, which a run loads once and then copies. Runs of such
// records, drawn from a few, read from memory and a byte at a time through
// a stream (every record loaded where it stands) give the same runs,
// messages and reading state, whatever the buffer's size (handed on in the
// middle of a record too) and whatever the host's range check answers:
// records of externals' bytes, of a value out of range (a message every
// time), of a value not kept (the section's own location), of two values
// and of literal bytes among them.
TEST(DataReading, RecordsAlikeLoadAsWhereTheyStand) {
    const char* const kRecords[] = {
        "E4 08 CD BE D8 #1 90 #255 90 B0 #8 BF BE D8 #1 90 #8 90 B9 06 90 #255 90 B0 #8 BF"
        " BE D8 #1 90 #16 90 B9 06 #8 BF",
        "E4 08 CD BE D8 #2 90 #255 90 B0 #8 BF BE D8 #2 90 #8 90 B9 06 90 #255 90 B0 #8 BF"
        " BE D8 #2 90 #16 90 B9 06 #8 BF",
        "E4 08 C3 BE D8 #3 #24 BF",                  // an external undefined
        "E4 BA D8 #2 #8 BB 10 12 34",                // out of range (signed) each time
        "E4 BE D8 #1 90 #40 90 B9 06 #16 BF 08 00",  // too wide a shift: a message each time
        "E4 08 DD BE D0 #1 #24 BF",                  // the place, which moves
        "E4 10 C6 0E 18 DD 77 01",                   // literal bytes only
        "E4 BE D8 #1 #24 BF BC D8 #2 90 #16 90 B9 06 #8 BD",
    };
    const std::string externals =
        "E5 #1 E8 #1 'pa' F1 C9 #1 #0 #0 E2 C9 #1 #1193046 E8 #2 'pb' F1 C9 #2 #0 #0 E2 C9 #2 #-16 "
        "E9 #1 'pa' E9 #2 'pb' E9 #3 'nowhere'";
    std::mt19937 random(13);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    TempDir dir;
    for (int round = 0; round < 150; ++round) {
        std::string part = "E5 #1";
        for (unsigned r = 0, records = 1 + pick(80); r < records; ++r) part += std::string(" ") + kRecords[pick(8)];
        auto image = module_image({{2, "FB #1 'DATA' E6 #1 C3 C4 'D' #0 #0 #1"}, {3, externals}, {5, part}});
        std::string file = dir.write("a" + std::to_string(round) + ".obj", image);
        const size_t buffer = round % 2 ? 64 : 4 + pick(40);
        std::optional<bool> answer;
        if (round % 5 == 1) answer = round % 10 == 1;
        const std::string from_memory = read_data_part(file, buffer, false, answer);
        EXPECT_EQ(from_memory, read_data_part(file, buffer, true, answer)) << "round " << round << ": " << part;
        if (round == 0) {
            // The first external's address, 0x123456, a byte at a time.
            EXPECT_EQ(from_memory.find("fatal"), std::string::npos) << from_memory;
        }
    }
}

}  // namespace
}  // namespace velmora::objlib::test
