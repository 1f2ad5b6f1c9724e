// Crafted and damaged object files: whatever the bytes, reading ends, uses
// bounded memory and reports through the host (whose callbacks here return,
// the hardest case for the reader).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "fixture.h"

namespace velmora::objlib::test {
namespace {

// Pieces that real records are made of, so damaged files reach deep into the
// record readers rather than failing at the first byte.
const char* const kPieces[] = {
    "E0 'cpu' 'm'",
    "EC #8 #3 CC",
    "E2 D7 #3 #32:60",
    "E6 #1 C3 D0 'CODE'",
    "E6 #2 C1 D3 C4 'D' #0 #0 #1",
    "E7 #1 #2 #4096",
    "E2 D3 #1 #-1",
    "E2 D2 #2 #4096",
    "E2 CC #1 #0",
    "E2 C6 #1 #-2",
    "E5 #1",
    "E5 #2",
    "ED #3 01 02 03",
    "E4 10 AB CD",
    "E4 BA #-1 #8 BB",
    "E4 BE D2 #1 90 #4 90 A5 #24 BF",
    "F7 #2",
    "E2 D0 #1 #256",
    "E8 #1 'pub'",
    "E9 #1 'ext'",
    "F1 C9 #1 #0 #21 #0",
    "E2 C9 #1 D8 #1 90 01 90 A5",
    "F1 D8 #1 #1 #0 #2",
    "F4 #1 #0 #5",
    "F0 #5 'n'",
    "F1 CE #5 #0 #50 #2024 #1 #2 #3 #4 #5",
    "E2 CE #5 #9",
    "FB #1 'ROM' 'R' #1",
    "FD #1 'G'",
    "FC 'ROM' #1 #16",
    "F8 0A #0 'a' 'b' #1",
    "F8 14 #40 #0 #512 #256",
    "F9",
    "EE #0",
    "EF",
    "E2 C7 BE #5 BF",
    "E2 C5 'f' #1",
    "E2 C3 'g'",
    "A1 90 B6 90 05",
    "B9 0A 90 C9 01",
    "85",
    "DF FF FF",
    "E6 #4000000000 C3 C4 'X'",
    "C0",
    "90",
    "BB",
    "E3 #75 #1",
    "F2 #1 C1 #2",
    "E1",
};

constexpr int kFiles = 300;
constexpr unsigned kSeed = 1700000000;

// A file of up to 40 random pieces with up to three bytes damaged; `text`
// gets the pieces, for the failure message.
std::vector<uint8_t> damaged_soup(std::mt19937& rng, std::string& text) {
    text.clear();
    int pieces = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < pieces; ++i) text += std::string(kPieces[rng() % std::size(kPieces)]) + " ";
    auto bytes = obj(text);
    for (int k = static_cast<int>(rng() % 4); k > 0 && !bytes.empty(); --k)
        bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    return bytes;
}

TEST(Robustness, RandomRecordSoupReadsToTheEnd) {
    TempDir dir;
    std::mt19937 rng(kSeed);
    for (int file = 0; file < kFiles; ++file) {
        TestHost host;
        OmContext lib(host);
        lib.set_data_buffer_size(8);
        lib.call_graph = true;
        lib.tilde_mode = 1;
        std::string text;
        auto bytes = damaged_soup(rng, text);
        OmModule* m = open_bytes(lib, dir, bytes, 1, "soup.obj");
        ASSERT_NE(m, nullptr);
        for (int part : {9, 0, 1, 2, 3, 4, 5, 6, 7, 8}) lib.set_part(part, m);
        std::fseek(m->stream, 0, SEEK_SET);
        m->read_position = 0;
        m->at_eof = false;
        long guard = 0;
        while (!m->at_eof && guard++ < 100000) {
            long before = m->read_position;
            lib.read_record(m);
            if (m->read_position == before) lib.om_get_byte(m);  // step over what stopped it
        }
        EXPECT_LT(guard, 100000) << text;
        EXPECT_LE(m->sections.size(), 65536u);
        lib.resolve_pending();
        lib.close_module(m);
    }
}

// The linker reads modules from their bytes kept in memory, the librarian
// through a stream: the same damaged soup read both ways (the stream giving
// a byte at a time) leaves the same messages, data runs and reading state
// after every part, wherever the bytes end.
TEST(Robustness, RandomRecordSoupReadsAlikeFromMemoryAndFromAStream) {
    TempDir dir;
    std::mt19937 rng(kSeed + 1);
    for (int file = 0; file < kFiles; ++file) {
        std::string text;
        auto bytes = damaged_soup(rng, text);
        std::string path = dir.write("soup" + std::to_string(file) + ".obj", bytes);
        auto read = [&](bool from_memory) {
            TestHost host;
            OmContext lib(host);
            lib.read_whole_files = from_memory;
            lib.set_data_buffer_size(8);
            lib.call_graph = true;
            OmModule* m = lib.open_module(1, path, "rb");
            if (!m) return std::string("no module");
            if (!from_memory) std::setvbuf(m->stream, nullptr, _IONBF, 0);
            std::string out;
            auto state = [&] {
                out += std::to_string(m->read_position) + "/" + std::to_string(m->read_checksum) + "/" +
                       std::to_string(m->previous_read_checksum) + "/" + std::to_string(m->last_byte) +
                       (m->at_eof ? "/eof " : " ");
            };
            for (int part : {9, 0, 1, 2, 3, 4, 5, 6, 7, 8}) {
                lib.set_part(part, m);
                state();
            }
            lib.om_seek(m, 0);
            for (long guard = 0; !m->at_eof && guard < 100000; ++guard) {
                long before = m->read_position;
                lib.read_record(m);
                if (m->read_position == before) lib.om_get_byte(m);
            }
            state();
            for (auto& f : host.fatals) out += "fatal " + f.text;
            for (auto& w : host.warnings) out += "warning " + w.text;
            for (auto& r : host.runs) out += std::to_string(r.address) + ":" + hex(r.bytes) + " ";
            lib.for_each_global_symbol([&](const GlobalSymbol& s) { out += s.name + " "; });
            return out;
        };
        EXPECT_EQ(read(true), read(false)) << hex(bytes);
    }
}

}  // namespace
}  // namespace velmora::objlib::test
