// The data parts of many modules read ahead on threads hand the host what
// reading them one after another hands it: the same runs in the same order,
// the same messages, the modules left in the same state. A module whose
// reading ahead meets a message is read in its turn, and so is every module
// after it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fixture.h"

namespace velmora::objlib::test {
namespace {

// Module k defines p<k> and refers to its own, to the next module's, and to
// a symbol nobody defines. Its data are literal bytes and the externals'
// values in brackets wide enough for them, in records of one to four items,
// loading in two places of its section; a module named `odd` loads a value
// too wide for its field as well, which is a message.
std::vector<std::string> write_modules(const TempDir& dir, int count, int odd, std::mt19937& random) {
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::vector<std::string> files;
    for (int k = 0; k < count; ++k) {
        const std::string own = "'p" + std::to_string(k) + "'", next = "'p" + std::to_string((k + 1) % count) + "'";
        const std::string externals = "E5 #1 E8 #1 " + own + " F1 C9 #1 #0 #0 E2 C9 #1 #" +
                                      std::to_string(0x1000 * (k + 1)) + " E9 #1 " + own + " E9 #2 " + next +
                                      " E9 #3 'nowhere'";
        std::string part = "E5 #1";
        for (unsigned r = 0, records = 20 + pick(80); r < records; ++r) {
            if (r == 10) part += " E2 D0 #1 #" + std::to_string(512 + pick(256));  // a new place
            part += " E4";
            for (unsigned i = 0, items = 1 + pick(4); i < items; ++i) {
                if (pick(2)) {
                    const unsigned n = 1 + pick(4);
                    char text[8];
                    std::snprintf(text, sizeof text, " %02X", 8 * n);
                    part += text;
                    for (unsigned b = 0; b < n; ++b) {
                        std::snprintf(text, sizeof text, " %02X", pick(256));
                        part += text;
                    }
                } else {
                    part += " BE D8 #" + std::to_string(1 + pick(3)) + " #32 BF";
                }
            }
        }
        if (k == odd) part += " E4 BC D8 #2 #8 BD";  // a value of more than 8 bits
        auto image = module_image({{2, "FB #1 'DATA' E6 #1 C3 C4 'D' #0 #0 #1"}, {3, externals}, {5, part}},
                                  "m" + std::to_string(k));
        files.push_back(dir.write("m" + std::to_string(k) + ".obj", image));
    }
    return files;
}

// Every module opened and loaded as the linker loads them (its stream let
// go until a pass takes it again); none when one cannot be opened.
std::vector<OmModule*> load_modules(OmContext& lib, const std::vector<std::string>& files) {
    lib.read_whole_files = true;
    lib.set_data_buffer_size(64);
    std::vector<OmModule*> modules;
    for (size_t k = 0; k < files.size(); ++k) {
        OmModule* m = lib.open_module(static_cast<int>(k + 1), files[k], "rb");
        if (!m) return {};
        for (int p : {9, 0, 1, 2, 3}) lib.set_part(p, m);
        lib.release_pass_stream(m->stream);
        m->stream = nullptr;
        m->open = false;
        modules.push_back(m);
    }
    return modules;
}

// What a pass does around a module's part, as the linker's data pass does.
void open_for_pass(OmContext& lib, OmModule* m) {
    m->stream = lib.pass_stream(m);
    m->open = true;
    m->at_eof = false;
    lib.set_current_module(m);
}

void close_after_pass(OmContext& lib, OmModule* m) {
    lib.release_pass_stream(m->stream);
    m->stream = nullptr;
    m->open = false;
}

// Every module loaded, then their data parts read with that many threads:
// what the host was handed and the state left, as text.
std::string link_data(const std::vector<std::string>& files, unsigned threads, size_t& read_ahead,
                      int* told = nullptr) {
    TestHost host;
    OmContext lib{host};
    const std::vector<OmModule*> modules = load_modules(lib, files);
    if (modules.empty()) return "a module could not be opened";
    std::string out;
    auto open = [&](OmModule* m) {
        out += "open " + m->file_name.substr(m->file_name.rfind('/') + 1) + "\n";
        open_for_pass(lib, m);
        return true;
    };
    auto close = [&](OmModule* m) { close_after_pass(lib, m); };
    int reading_here = 0;
    lib.read_data_parts(modules, threads, open, close, [&] { ++reading_here; });
    if (told) *told = reading_here;
    read_ahead = lib.data_parts_read_ahead();
    for (auto& r : host.runs)
        out += std::to_string(r.address) + ":" + hex(r.bytes) + " bit " + std::to_string(r.bit_position) + " in " +
               (r.space ? r.space->name : "?") + "\n";
    for (auto& f : host.fatals) out += "fatal " + f.text;
    for (auto& w : host.warnings) out += "warning " + w.text;
    for (OmModule* m : modules) {
        out += m->module_name + " at " + std::to_string(m->read_position) + " sum " + std::to_string(m->read_checksum) +
               " place " + std::to_string(lib.find_variable("P1", m)->value) + " current " +
               std::to_string(lib.find_binding(m, 1)->current) + " referred";
        for (OmVariable* v : m->variables)
            if (v->letter == om::letter('X'))
                for (uint32_t s : v->info().sections) out += " " + v->name + "/" + std::to_string(s);
        out += "\n";
    }
    out += "last section " + std::to_string(lib.current_section) + " address " +
           std::to_string(lib.data.current_address) + "\n";
    return out;
}

TEST(DataPartsAhead, HandOnWhatReadingInTurnHandsOn) {
    constexpr int kModules = 48;
    struct Case {
        int odd;            // the module whose reading gives a message (none: -1)
        size_t read_ahead;  // modules handed on from the threads
    } cases[] = {{-1, kModules}, {20, 20}, {0, 0}, {kModules - 1, kModules - 1}};
    std::mt19937 random(7);
    for (const Case& c : cases) {
        TempDir dir;
        const auto files = write_modules(dir, kModules, c.odd, random);
        size_t in_turn = 1, ahead = 0;
        int told = 0;
        const std::string expected = link_data(files, 0, in_turn, &told);
        EXPECT_EQ(in_turn, 0u);
        EXPECT_EQ(told, 1) << "the host hears once that modules are read in turn";
        for (unsigned threads : {1u, 3u}) {
            EXPECT_EQ(link_data(files, threads, ahead, &told), expected)
                << "odd " << c.odd << ", " << threads << " threads";
            EXPECT_EQ(ahead, c.read_ahead) << "odd " << c.odd << ", " << threads << " threads";
            // Before the first module read in turn, and only then.
            EXPECT_EQ(told, c.odd >= 0 ? 1 : 0) << "odd " << c.odd << ", " << threads << " threads";
        }
        if (c.odd >= 0) {
            EXPECT_NE(expected.find("warning"), std::string::npos) << "the odd module gives its message";
        }
    }
}

// A host that ends the reading (by throwing, as a message that ends the
// program does) from any of its callbacks ends it at once, with every
// thread stopped.
TEST(DataPartsAhead, HostThatEndsTheReadingEndsItAtOnce) {
    std::mt19937 random(3);
    TempDir dir;
    const auto files = write_modules(dir, 40, -1, random);
    struct Ended {};
    for (int where : {0, 1, 2}) {
        for (int at : {0, 25, 39}) {
            TestHost host;
            OmContext lib{host};
            const std::vector<OmModule*> modules = load_modules(lib, files);
            ASSERT_EQ(modules.size(), files.size());
            auto open = [&](OmModule* m) {
                if (where == 0 && m == modules[at]) throw Ended{};
                open_for_pass(lib, m);
                return true;
            };
            auto close = [&](OmModule* m) {
                close_after_pass(lib, m);
                if (where == 1 && m == modules[at]) throw Ended{};
            };
            auto here = [&] {
                if (where == 2) throw Ended{};
            };
            if (where == 2) modules[at]->sections.clear();  // refused ahead, read here
            EXPECT_THROW(lib.read_data_parts(modules, 3, open, close, here), Ended) << where << " " << at;
        }
    }
}

}  // namespace
}  // namespace velmora::objlib::test
