// Module contexts, variables, parts and library directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fixture.h"

namespace velmora::objlib::test {
namespace {

struct ModuleTest : ::testing::Test {
    TestHost host;
    OmContext lib{host};
    TempDir dir;
};

TEST_F(ModuleTest, HashBuckets) {
    EXPECT_EQ(OmContext::om_hash("__ab", 20, true), 0u);
    EXPECT_EQ(OmContext::om_hash("__bz", 20, true), 19u);
    EXPECT_EQ(OmContext::om_hash("__a", 20, true), 18u);  // by the character rule
    EXPECT_EQ(OmContext::om_hash("A", 50, true), 16u);
    EXPECT_EQ(OmContext::om_hash("a", 50, false), 16u);
    EXPECT_EQ(OmContext::om_hash("", 20, true), 1u);  // 0 becomes 1
}

TEST_F(ModuleTest, VariablesByLetter) {
    OmModule* m = open_bytes(lib, dir, obj("E1"));
    EXPECT_EQ(lib.new_variable("Q1", m), nullptr);
    EXPECT_EQ(lib.new_variable("I123456789", m), nullptr);  // ten characters
    EXPECT_EQ(host.fatal_numbers(), (std::vector<int>{27, 87}));
    OmVariable* l = lib.new_variable("L2", m);
    lib.set_variable_value(l, 0x400);
    EXPECT_TRUE(l->defined);
    EXPECT_EQ(lib.find_variable("L2", m), l);
    EXPECT_EQ(lib.find_variable("l2", m), nullptr);  // case-sensitive by default
    lib.case_sensitive = false;
    EXPECT_EQ(lib.find_variable("l2", m), l);
    EXPECT_EQ(lib.find_variable("L2", nullptr), nullptr);
    EXPECT_EQ(host.fatal_numbers().back(), 71);
}

// A variable looked up by letter and number is the one its name's text
// finds: the newest of the same name, the letter's case mattering only when
// names are case-sensitive; numbers too long for a name find nothing.
TEST_F(ModuleTest, LookupByLetterAndNumberFindsWhatTheNameFinds) {
    OmModule* m = open_bytes(lib, dir, obj("E1"));
    for (const char* name : {"W0", "W5", "w5", "P12", "P12", "I99999999", "X123", "x7", "R07", "L1"})
        ASSERT_NE(lib.new_variable(name, m), nullptr) << name;
    struct Case {
        char letter;
        uint32_t number;
    } cases[] = {{'W', 0}, {'W', 5}, {'w', 5}, {'P', 12}, {'p', 12}, {'I', 99999999},   {'X', 123},
                 {'X', 7}, {'x', 7}, {'R', 7}, {'L', 1},  {'L', 2},  {'S', 1234567890}, {'N', 0}};
    for (bool sensitive : {true, false}) {
        lib.case_sensitive = sensitive;
        for (const Case& k : cases) {
            std::string text = std::string(1, k.letter) + std::to_string(k.number);
            EXPECT_EQ(lib.find_variable(k.letter, k.number, m), lib.find_variable(text, m)) << text << sensitive;
        }
    }
    lib.case_sensitive = true;
    EXPECT_EQ(lib.find_variable('P', 12, m)->serial, lib.find_variable("P12", m)->serial);
    EXPECT_EQ(lib.find_variable('R', 7, m), nullptr);  // "R07" is not written as R7
    EXPECT_EQ(lib.find_variable('w', 5, m)->name, "w5");
    EXPECT_TRUE(host.fatal_numbers().empty());
}

// Thousands of variables of random letters (either case) and numbers, many
// of one name made again, looked up between the makings: each lookup finds
// what a walk over every variable made so far finds, the newest of the name
// (also the look-ups that keep what they found).
TEST_F(ModuleTest, LookupsAgreeWithAWalkOverEveryVariable) {
    OmModule* m = open_bytes(lib, dir, obj("E1"));
    std::mt19937 random(16);
    const char letters[] = "WwPpIiXxLlNnSsRr";
    auto any_name = [&] {
        std::string name(1, letters[random() % 16]);
        uint32_t number =
            random() % 4 == 0 ? static_cast<uint32_t>(random() % 100000000u) : static_cast<uint32_t>(random() % 40);
        return name + std::to_string(number);
    };
    auto walked = [&](const std::string& name) -> OmVariable* {
        OmVariable* found = nullptr;
        for (OmVariable* v : m->variables) {
            bool same = lib.case_sensitive ? v->name == name : OmContext::name_cmp(v->name, name) == 0;
            if (same) found = v;  // the walk meets them in the order made
        }
        return found;
    };
    for (int step = 0; step < 3000; ++step) {
        lib.case_sensitive = step % 1000 < 500;
        std::string name = any_name();
        if (step % 3 != 2) ASSERT_NE(lib.new_variable(name, m), nullptr) << name;
        std::string probe = random() % 2 ? name : any_name();
        OmVariable* expected = walked(probe);
        ASSERT_EQ(lib.find_variable(probe, m), expected) << probe << " at step " << step;
        uint32_t number = static_cast<uint32_t>(std::stoul(probe.substr(1)));
        ASSERT_EQ(lib.find_variable(probe[0], number, m), expected) << probe << " at step " << step;
        // The parts' and the sections' places, kept between look-ups, are
        // what the walk finds too (a section's place is made when missing).
        const uint32_t k = number % 8;
        ASSERT_EQ(lib.part_variable(static_cast<int>(k), m), walked("W" + std::to_string(k)))
            << k << " at step " << step;
        OmVariable* place = lib.section_place(k, m);
        ASSERT_NE(place, nullptr);
        ASSERT_EQ(place, walked("P" + std::to_string(k))) << k << " at step " << step;
    }
    EXPECT_GT(m->variables.size(), 1500u);
    EXPECT_TRUE(host.fatal_numbers().empty());
}

TEST_F(ModuleTest, ExternalValueFollowsItsDefinition) {
    OmModule* m = open_bytes(lib, dir, obj("E1"));
    OmVariable* x = lib.new_variable("X1", m);
    x->edit().symbol_name = "ext";
    x->value = 77;  // its default
    GlobalSymbol* pending = nullptr;
    EXPECT_EQ(lib.variable_value(x, &pending), 77u);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->name, "ext");
    OmVariable* def = lib.new_public_variable(0, "ext", 0x1234);
    EXPECT_EQ(def->name, "I100001");
    lib.current_section = 4;
    EXPECT_EQ(lib.variable_value(x), 0x1234u);
    auto sections = [&] { return std::vector<uint32_t>(x->info().sections.begin(), x->info().sections.end()); };
    EXPECT_EQ(sections(), (std::vector<uint32_t>{0, 4}));
    // Each section once, in the order first referred from, past the few
    // kept in place too: as a plain list that adds what it lacks has them.
    std::vector<uint32_t> model{0, 4};
    for (uint32_t n : {4u, 7u, 0u, 9u, 12u, 3u, 9u, 200u, 7u, 5u}) {
        lib.current_section = n;
        EXPECT_EQ(lib.variable_value(x), 0x1234u);
        if (std::find(model.begin(), model.end(), n) == model.end()) model.push_back(n);
        EXPECT_EQ(sections(), model) << "after " << n;
    }
    EXPECT_EQ(x->info().sections.size(), model.size());
}

// A module opened for reading keeps its file's bytes: the passes that read
// it again see them as they were when it was opened, even when the file has
// changed or gone since, and a member of a library reads the library's.
TEST_F(ModuleTest, ReopenedModuleReadsTheBytesItWasOpenedWith) {
    lib.read_whole_files = true;
    std::vector<uint8_t> first{0xE0, 0x01, 'A', 0x02, 'B', 'C', 0xE1};
    OmModule* m = open_bytes(lib, dir, first);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->image);
    EXPECT_EQ(std::vector<uint8_t>(m->image->begin(), m->image->end()), first);
    dir.write("t.obj", {0xE0, 0x00, 0xE1});
    struct Case {
        bool removed;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        if (c.removed) std::remove((dir.path() + "/t.obj").c_str());
        std::FILE* f = lib.reopen_module_file(m);
        ASSERT_NE(f, nullptr) << c.removed;
        std::vector<uint8_t> back;
        for (int b; (b = std::fgetc(f)) != EOF;) back.push_back(static_cast<uint8_t>(b));
        std::fclose(f);
        EXPECT_EQ(back, first) << c.removed;
    }
    OmModule* member = lib.open_module(2, "t.obj", "rb", m->image);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->image, m->image);
    ASSERT_TRUE(lib.om_seek(member, 3));
    EXPECT_EQ(lib.om_get_byte(member), 0x02);
    EXPECT_EQ(lib.om_get_byte(member), 'B');
    // Opened for writing, or by a host that reads files part by part:
    // nothing kept, and a reopen opens the file again.
    OmModule* w = lib.open_module(3, dir.path() + "/w.obj", "w+b");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->image);
    lib.read_whole_files = false;
    OmModule* parts = lib.open_module(4, dir.write("p.obj", first), "rb");
    ASSERT_NE(parts, nullptr);
    EXPECT_FALSE(parts->image);
    std::FILE* again = lib.reopen_module_file(parts);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::fgetc(again), 0xE0);
    std::fclose(again);
    EXPECT_TRUE(host.fatal_numbers().empty());
}

// A pass over a module whose bytes are kept reads them in place: every such
// module gets the context's one stream, which giving it back leaves open
// (should anything read it, it ends); a module read part by part gets a
// stream of its own.
TEST_F(ModuleTest, PassStreamsOfKeptModulesAreTheContextsOwn) {
    lib.read_whole_files = true;
    const std::vector<uint8_t> bytes{0xE0, 0x01, 'A', 0x02, 'B', 'C', 0xE1};
    OmModule* a = open_bytes(lib, dir, bytes, 1, "a.obj");
    OmModule* b = open_bytes(lib, dir, bytes, 2, "b.obj");
    ASSERT_TRUE(a && b && a->image && b->image);
    std::FILE* kept = lib.pass_stream(a);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(lib.pass_stream(b), kept);
    std::FILE* load_stream = a->stream;
    a->stream = kept;
    ASSERT_TRUE(lib.om_seek(a, 3));
    EXPECT_EQ(lib.om_get_byte(a), 0x02);
    EXPECT_EQ(lib.om_get_byte(a), 'B');
    lib.release_pass_stream(kept);
    a->stream = load_stream;
    EXPECT_EQ(std::fgetc(kept), EOF);
    EXPECT_EQ(lib.pass_stream(b), kept);
    lib.read_whole_files = false;
    OmModule* parts = lib.open_module(3, dir.write("p.obj", bytes), "rb");
    ASSERT_NE(parts, nullptr);
    std::FILE* own = lib.pass_stream(parts);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, kept);
    EXPECT_EQ(std::fgetc(own), 0xE0);
    lib.release_pass_stream(own);
    // Opened from a file read ahead, or as a library's member, a module is
    // read in place from the start.
    lib.read_whole_files = true;
    const std::string ahead_path = dir.write("r.obj", bytes);
    lib.prefetch_files({ahead_path});
    OmModule* ahead = lib.open_module(4, ahead_path, "rb");
    lib.end_prefetch();
    ASSERT_TRUE(ahead && ahead->image);
    EXPECT_EQ(ahead->stream, kept);
    EXPECT_EQ(lib.om_get_byte(ahead), 0xE0);
    OmModule* member = lib.open_module(5, "m.obj", "rb", a->image);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->stream, kept);
    ASSERT_TRUE(lib.om_seek(member, 5));
    EXPECT_EQ(lib.om_get_byte(member), 'C');
    // Closed while modules are open on it, it leaves them without a stream.
    lib.close_pass_stream();
    EXPECT_EQ(ahead->stream, nullptr);
    EXPECT_EQ(member->stream, nullptr);
    EXPECT_TRUE(host.fatal_numbers().empty());
}

TEST_F(ModuleTest, ReadVariableNames) {
    OmModule* m = open_bytes(lib, dir, obj("C9 #100005 C7 C0 D7 03 E0"));
    EXPECT_EQ(lib.read_variable_name(m), "I100005");
    EXPECT_EQ(lib.read_variable_name(m), "G");
    EXPECT_EQ(lib.read_variable_name(m), std::nullopt);
    EXPECT_EQ(lib.read_variable_name(m), "W3");
    EXPECT_EQ(lib.read_variable_name(m), std::nullopt);
    EXPECT_EQ(host.fatal_numbers(), std::vector<int>{85});
    EXPECT_EQ(lib.om_get_byte(m), 0xE0);  // pushed back
}

TEST_F(ModuleTest, OpenSelectClose) {
    OmModule* a = open_bytes(lib, dir, obj("E1"), 1, "a.obj");
    OmModule* b = open_bytes(lib, dir, obj("E1"), 2, "b.obj");
    EXPECT_EQ(lib.current_module(), b);
    EXPECT_EQ(open_bytes(lib, dir, obj("E1"), 2, "c.obj"), nullptr);
    EXPECT_EQ(host.fatal_numbers(), std::vector<int>{18});
    EXPECT_EQ(lib.open_module(3, dir.path() + "/missing.obj", "rb"), nullptr);
    EXPECT_EQ(host.fatals.size(), 1u);
    EXPECT_EQ(lib.select_module(1), a);
    EXPECT_EQ(lib.current_module(), a);
    lib.close_module(a);
    EXPECT_EQ(lib.select_module(1), nullptr);
    EXPECT_EQ(lib.select_module(2), b);
    lib.close_module(b);
    EXPECT_EQ(lib.current_module(), nullptr);
    lib.close_module(nullptr);
    EXPECT_EQ(host.fatal_numbers().back(), 69);
}

TEST_F(ModuleTest, HeaderAndPartsOfAModule) {
    auto image = module_image({{0, "F0 #38 'NN38' F1 CE #38 #0 #38 #2"},
                               {1, "F0 #50 'NN50' F1 CE #50 #0 #50 #2024 #3 #7 #9 #5 #1"},
                               {2, "E6 #1 C3 D0 'CODE' E2 D3 #1 #16"}});
    OmModule* m = open_bytes(lib, dir, image);
    lib.set_part(9, m);
    EXPECT_EQ(m->processor_name, "assembler");
    EXPECT_EQ(m->module_name, "m");
    EXPECT_EQ(m->mau_size, 8u);
    EXPECT_EQ(m->header_count, 1);
    lib.set_part(0, m);
    EXPECT_EQ(m->format_type, 2);
    lib.set_part(1, m);
    EXPECT_EQ(m->creation_date, "03/07/2024 09:05:01");
    lib.set_part(2, m);
    ASSERT_NE(m->section(1), nullptr);
    EXPECT_EQ(m->section(1)->type, 10);
    EXPECT_EQ(m->section(1)->size, 16u);
    EXPECT_TRUE(host.fatals.empty());
    EXPECT_TRUE(host.warnings.empty()) << host.warnings[0].text;

    lib.set_part(9, m);  // a second header read
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{11});
    EXPECT_EQ(host.warning_args[0], "1 of 1");
    EXPECT_EQ(m->header_count, 2);
}

TEST_F(ModuleTest, InvalidPartNumberReadsThePartAtThePosition) {
    auto image = module_image({{0, "F0 #38 'NN38' F1 CE #38 #0 #38 #3"}});
    OmModule* m = open_bytes(lib, dir, image);
    lib.set_part(9, m);
    lib.set_part(8, m);  // the position is where part 0 begins
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{17});
    EXPECT_TRUE(lib.absolute_module_read);  // part 0 was read
    EXPECT_EQ(host.warning_args[0], "8");
}

TEST_F(ModuleTest, AbsentPartLocatesAtZero) {
    auto image = module_image({{2, "E6 #1 C3 D0 'CODE'"}});
    OmModule* m = open_bytes(lib, dir, image);
    lib.set_part(9, m);
    lib.current_part = 3;
    lib.locate_part(m);
    EXPECT_EQ(m->read_position, 0);
    lib.set_part(3, m);  // W3 = 0: nothing to read
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(ModuleTest, InfoPartRecordSequence) {
    struct Case {
        const char* part;
        std::vector<int> warnings;
        std::string arg;
    } cases[] = {
        {"F0 #38 'A' F1 CE #38 #0 #38 #2 E2 CE #38 #5 F0 #39 'B' F1 CE #39 #0 #39 #2 E2 CE #39 #1", {}, ""},
        {"F1 CE #0 #0 #38 #2", {28}, "0"},
        {"F0 #38 'A' F0 #39 'B'", {28}, "1"},
        {"F0 #38 'A' E5 #1", {19}, "0000E500"},
    };
    int n = 0;
    for (auto& c : cases) {
        TestHost h;
        OmContext l(h);
        auto image = module_image({{0, c.part}});
        OmModule* m = open_bytes(l, dir, image, 1, "i" + std::to_string(++n) + ".obj");
        l.set_part(0, m);
        EXPECT_EQ(h.warning_numbers(), c.warnings) << c.part;
        if (!c.warnings.empty()) {
            EXPECT_EQ(h.warning_args[0], c.arg) << c.part;
        }
    }
}

TEST_F(ModuleTest, LibraryDirectory) {
    // Two directory blocks reached through W2 and W3.
    auto block1 = obj("F8 14 #40 #0 #512 #256 E8 #1 'alpha' E8 #2 '~beta' E9 #1 'gamma' F9");
    auto block2 = obj("F8 14 #40 #0 #768 #256 E8 #1 'delta' F9");
    auto head = obj("E0 'LIBRARY' 'mylib' EC #8 #1 CD");
    size_t header = head.size() + 2 * 8;
    size_t off2 = header, off3 = header + block1.size();
    auto w = obj("E2 D7 #2 #32:" + std::to_string(off2) + " E2 D7 #3 #32:" + std::to_string(off3));
    head.insert(head.end(), w.begin(), w.end());
    head.insert(head.end(), block1.begin(), block1.end());
    head.insert(head.end(), block2.begin(), block2.end());
    lib.tilde_mode = 2;  // counts as off while directories are read
    OmModule* m = open_bytes(lib, dir, head, 1, "lib.lib");
    lib.set_part(9, m);
    ASSERT_EQ(lib.libraries(), m);
    ASSERT_EQ(m->directories.size(), 2u);
    auto& d1 = *m->directories[0];
    EXPECT_EQ(d1.number, 2);
    EXPECT_EQ(d1.offset, 512u);
    EXPECT_EQ(d1.length, 256u);
    ASSERT_EQ(d1.publics.size(), 2u);
    EXPECT_EQ(d1.publics[0], (std::pair<std::string, std::string>{"I1", "alpha"}));
    EXPECT_EQ(d1.publics[1].second, "~beta");
    ASSERT_EQ(d1.externals.size(), 1u);
    EXPECT_EQ(d1.externals[0].second, "gamma");
    EXPECT_EQ(m->directories[1]->number, 3);
    EXPECT_EQ(m->directories[1]->offset, 768u);
    EXPECT_EQ(lib.find_global_symbol("alpha"), nullptr);  // directory names define nothing
    EXPECT_TRUE(host.fatals.empty()) << host.fatals[0].text;
    EXPECT_TRUE(host.warnings.empty()) << host.warnings[0].text;
    EXPECT_EQ(lib.tilde_mode, 2);

    lib.close_module(m);
    EXPECT_EQ(lib.libraries(), nullptr);
}

TEST_F(ModuleTest, LibraryPartsAndRemovedMembers) {
    // The librarian's layout: every number in five bytes, each attribute
    // record of parts 0 and 1 led by its name record, and a removed
    // member's block flagged 1 at its second field.
    auto n = [](uint32_t v) { return "#32:" + std::to_string(v); };
    auto attribute = [&](uint32_t k, uint32_t kind, const std::string& items) {
        return "F0 " + n(k) + " 'ATN_" + std::to_string(k) + "' F1 CE " + n(k) + " " + n(0) + " " + n(kind) + " " +
               items;
    };
    std::string part0 =
        attribute(37, 37, n(1) + " " + n(0)) + " " + attribute(38, 38, n(4)) + " " + attribute(39, 39, n(2));
    std::string part1 =
        attribute(50, 50, n(2024) + " " + n(5) + " " + n(6) + " " + n(7) + " " + n(8) + " " + n(9)) + " " +
        attribute(150, 51,
                  n(0) + " " + n(0) + " " + n(0) + " " + n(0) + " " + n(0) + " " + n(0) + " 'lib.lib = +a.obj'") +
        " " + attribute(52, 52, n(1));
    std::string block2 = "F8 14 " + n(0) + " " + n(1) + " " + n(512) + " " + n(256) + " E8 " + n(1) + " 'alpha' F9";
    std::string block3 = "F8 14 " + n(0) + " " + n(0) + " " + n(768) + " " + n(256) + " E8 " + n(1) + " 'beta' F9";
    std::string text = "E0 'LIBRARY' 'lib.lib' EC " + n(0) + " " + n(0);
    size_t at0 = obj(text).size() + 4 * 12, at1 = at0 + obj(part0).size();
    size_t at2 = at1 + obj(part1).size(), at3 = at2 + obj(block2).size();
    size_t at[] = {at0, at1, at2, at3};
    for (uint32_t k = 0; k < 4; ++k) text += " E2 D7 " + n(k) + " " + n(static_cast<uint32_t>(at[k]));
    text += " " + part0 + " " + part1 + " " + block2 + " " + block3;
    OmModule* m = open_bytes(lib, dir, obj(text), 1, "lib.lib");
    lib.set_part(9, m);
    EXPECT_TRUE(host.fatals.empty()) << host.fatals[0].text;
    EXPECT_TRUE(host.warnings.empty()) << host.warnings[0].text;
    EXPECT_EQ(m->format_type, 4);
    EXPECT_EQ(m->creation_date, "05/06/2024 07:08:09");
    EXPECT_EQ(m->comments, std::vector<std::string>{"lib.lib = +a.obj"});
    EXPECT_EQ(m->execution_status, 1);
    ASSERT_EQ(m->directories.size(), 2u);
    EXPECT_TRUE(m->directories[0]->deleted);
    EXPECT_FALSE(m->directories[1]->deleted);
    EXPECT_EQ(m->directories[1]->publics[0].second, "beta");
    EXPECT_EQ(m->path, m->file_name);  // found under its own name
}

// A library's directory stays in the order of its entries' numbers, a new
// entry going before the first of a higher number (so after those of its
// own); an entry asked for without a number takes the one after the highest
// (a number kept in 16 bits counting as what is kept).
TEST_F(ModuleTest, DirectoryEntriesInTheOrderOfTheirNumbers) {
    OmModule* library = open_bytes(lib, dir, obj("E0 'LIBRARY' 'l' E1"), 1, "l.lib");
    lib.set_part(9, library);
    std::vector<OmDirectoryEntry*> made;
    for (int number : {7, 3, 0, 5, 0, 3, 70000, 0, 4000})
        made.push_back(lib.add_directory_entry(library, nullptr, number));
    std::vector<int> numbers;
    for (auto& e : library->directories) numbers.push_back(e->number);
    EXPECT_EQ(numbers, (std::vector<int>{3, 3, 5, 7, 8, 9, 4000, 4464, 4465}));
    EXPECT_EQ(library->directories[0].get(), made[1]);  // the first 3 before the second
    EXPECT_EQ(library->directories[1].get(), made[5]);
    EXPECT_EQ(library->last_directory, made.back());
    EXPECT_EQ(host.warning_numbers(), (std::vector<int>{37, 37, 37}));  // no W8, W9, W4465
}

TEST_F(ModuleTest, LibraryMemberPartsAreOffsetByTheMember) {
    // A member module stored at offset 100 of a file: its W values are
    // relative to the member, but a W value of 0 stays 0.
    auto member = module_image({{2, "E6 #1 C3 D0 'CODE'"}});
    std::vector<uint8_t> file(100, 0);
    file.insert(file.end(), member.begin(), member.end());
    OmModule* lib_module = open_bytes(lib, dir, obj("E0 'LIBRARY' 'l' E1"), 1, "l.lib");
    lib.set_part(9, lib_module);
    OmModule* m = open_bytes(lib, dir, file, 2, "member.lib");
    OmDirectoryEntry* e = lib.add_directory_entry(lib_module, m, 5);
    e->offset = 100;
    lib.set_part(9, m);
    EXPECT_EQ(m->module_name, "m");
    lib.set_part(2, m);
    ASSERT_NE(m->section(1), nullptr);
    EXPECT_EQ(m->section(1)->name, "CODE");
    lib.current_part = 3;
    lib.locate_part(m);
    EXPECT_EQ(m->read_position, 0);
}

TEST_F(ModuleTest, DuplicateModuleNames) {
    OmModule* a = open_bytes(lib, dir, module_image({}, "same"), 1, "a.obj");
    OmModule* b = open_bytes(lib, dir, module_image({}, "same"), 2, "b.obj");
    lib.set_part(9, a);
    lib.set_part(9, b);
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{38});
    EXPECT_EQ(host.warning_args[0], "same");
}

}  // namespace
}  // namespace velmora::objlib::test
