// The link map: a whole map of a small two-module link against a committed
// copy, and the cases that change single sections.
#include "mapfile.h"
#include "hexout_fixture.h"

namespace velmora::link::test {
namespace {

std::string data_file(const std::string& name) { return std::string(VELMORA_TEST_DATA) + "/tests/data/out/" + name; }

// The working directory belongs to the whole process, so SetUp keeps the old one and TearDown puts
// it back before the base fixture cleans up. Bare file names such as "prog.map" then resolve
// inside dir. a and b stay null until two_modules() has run.
struct MapTest : OutputTest {
    objlib::OmModule* a = nullptr;
    objlib::OmModule* b = nullptr;
    std::filesystem::path saved_cwd;

    void SetUp() override {
        OutputTest::SetUp();
        saved_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        relative = true;
    }
    void TearDown() override {
        std::filesystem::current_path(saved_cwd);
        OutputTest::TearDown();
    }

    // The segment must already exist, so the modules that bring it in are made first. A failed
    // ASSERT here returns from this helper but not from the test that called it. top is one past
    // the last byte: a segment at 0x100 with 0x30 bytes has top 0x130.
    void set_segment(const char* name, uint32_t base, uint32_t top) {
        objlib::OmSegment* seg = link.lib.find_segment(name);
        ASSERT_NE(seg, nullptr) << name;
        auto& ls = link.model.segment(seg);
        ls.base = base;
        ls.top = top;
    }
    // The bounds go into the linker's model, while the prefix goes onto the library's own space
    // record. That prefix is what stands before the colon in the printed addresses, as in
    // "C:0100".
    void set_space(const char* name, uint32_t low, uint32_t high, const char* prefix) {
        objlib::OmSpace* s = link.lib.find_space_by_name(name);
        ASSERT_NE(s, nullptr) << name;
        auto& ls = link.model.space(s);
        ls.low = low;
        ls.high = high;
        s->second_name = prefix;
    }
    // Two modules: a calls b's helper and an undefined symbol.
    void two_modules() {
        link.lib.call_graph = true;
        // Publics and externals are set before the module() call they are meant for. Each public
        // is a name, the number of its section in that module, and its address: main is in section
        // 1 at 0x100.
        next_publics = {{"main", 1, 0x100}, {"counter", 2, 0x8000}};
        next_externals = {"helper", "missing"};
        a = module("a.obj", "a", {{"CODE", "CP", "ROM", 0x10, {}}, {"DATA", "CD", "RAM", 4, {}}}, 8, "VEXA24",
                   {{"main", {1}, {"helper", "nowhere"}}, {"isr_timer", {1}, {}}, {"_i_timer", {1}, {}}});
        next_publics = {{"helper", 1, 0x110}};
        // CODE2 has no bytes and gets no address here. The test of the open segment relies on it
        // being present and empty.
        b = module("b.obj", "b", {{"CODE", "CP", "ROM", 0x20, {}}, {"CODE2", "CP", "ROM", 0, {}}}, 8, "VEXA24",
                   {{"helper", {1}, {}}});
        ASSERT_TRUE(a && b);
        place(a, 1, 0x100);
        place(a, 2, 0x8000);
        // b's CODE follows a's directly: 0x100 + 0x10 = 0x110, which is also the address given to
        // helper. It ends at 0x110 + 0x20 = 0x130, the top used for the segment and the space
        // below. Changing a section size means changing these numbers and the committed map with
        // them.
        place(b, 1, 0x110);
        set_segment("CODE", 0x100, 0x130);
        set_space("ROM", 0x100, 0x130, "C");
        set_space("RAM", 0x8000, 0x8004, "D");
        // Valid ranges include their last address, unlike the tops above. The highest address also
        // sets how wide addresses are printed, here four digits.
        link.lib.find_space_by_name("ROM")->valid_ranges = {{0, 0xFFFF}};
        link.lib.find_space_by_name("RAM")->valid_ranges = {{0x8000, 0x8FFF}};
        link.lib.start_address.set = true;
        link.lib.start_address.value = 0x100;
        link.lib.start_address.module_name = "a";
        link.lib.start_address.module = a;
        link.lib.start_address.section = 1;
        link.options.map_name = path("prog.map");
    }
    // Each call makes a new LinkMap and writes to the same file, so a test can change an option
    // and compare two results. options.map_name must already be path("prog.map"), since that is
    // the file read back. Without a graph or text output the map is built from the link alone.
    std::string write_map(const CallGraph* graph = nullptr, const TextOutput* text = nullptr) {
        LinkMap map(link, text, graph);
        EXPECT_EQ(run([&] { map.write_link_map(); }), std::nullopt) << out.str();
        return read(path("prog.map"));
    }
    // Returns the text from title up to, but not including, next. The search for next starts
    // behind the title, so an earlier occurrence does not cut the result short. A missing title
    // gives an empty string; an empty or missing next gives the rest of the map.
    std::string section(const std::string& map, const std::string& title, const std::string& next) {
        size_t from = map.find(title);
        if (from == std::string::npos) return {};
        size_t to = next.empty() ? std::string::npos : map.find(next, from + title.size());
        return map.substr(from, to == std::string::npos ? std::string::npos : to - from);
    }
};

TEST_F(MapTest, WholeMapOfATwoModuleLink) {
    two_modules();
    link.command_log = std::tmpfile();
    std::fputs("out = a.obj, b.obj\n", link.command_log);
    CallGraph graph(link);
    // The graph is built before the map is given it, and the checksum is set by hand because this
    // test writes no S-record file.
    graph.build_call_graph();
    TextOutput text(link);
    text.srec_checksum = 0x1234;
    link.options.srec_name = "prog.srec";
    std::string map = write_map(&graph, &text);
    std::string expected = read(data_file("basic.map"));
    EXPECT_EQ(map, expected) << out.str();
    // On a mismatch the map is kept beside dir, not in it, so that it can be compared with the
    // committed copy.
    if (map != expected) std::ofstream(dir + "/../basic.map.actual") << map;
}

TEST_F(MapTest, NoHeadingStartsTitlesWithALineFeed) {
    two_modules();
    std::string with = write_map();
    link.options.heading = false;
    std::string without = write_map();
    for (const char* title : {"SPACE ALLOCATION:", "SEGMENTS WITHIN MODULES:", "EXTERNAL DEFINITIONS:",
                              "SYMBOL CROSS REFERENCE:", "UNDEFINED SYMBOL CROSS REFERENCE:"}) {
        // The characters before the title matter: "SYMBOL CROSS REFERENCE:" is also the tail of
        // "UNDEFINED SYMBOL CROSS REFERENCE:", and without the line feed in front a search for the
        // first would be met by the second.
        EXPECT_NE(with.find(std::string("\f\n") + title), std::string::npos) << title;
        EXPECT_NE(without.find(std::string("\n\n") + title), std::string::npos) << title;
    }
    EXPECT_EQ(without.find('\f'), std::string::npos);
}

TEST_F(MapTest, MovedSectionShowsItsSegmentAndModulesWithoutSectionsAreLeftOut) {
    two_modules();
    // c has an external but no sections, so it takes part in the link and still has nothing to
    // list under the modules.
    next_externals = {"main"};
    ASSERT_NE(module("c.obj", "c", {}), nullptr);
    // b's CODE went into a segment of another name.
    objlib::OmBinding* bb = link.lib.find_binding(b, 1);
    objlib::OmSegment* other = link.lib.find_or_add_segment(link.lib.find_space_by_name("ROM"), "FAST");
    // Just the binding is pointed at the new segment; the section keeps the name CODE, which is
    // where "(was CODE)" comes from. The address stays as placed: 0x110 to 0x110 + 0x20 - 1 =
    // 0x12F.
    bb->segment = other;
    std::string map = write_map();
    std::string modules = section(map, "SEGMENTS WITHIN MODULES:", "EXTERNAL DEFINITIONS:");
    EXPECT_NE(modules.find("    Segment: FAST (was CODE)                     C:0110      C:012F       20h\n"),
              std::string::npos)
        << modules;
    // The space after the name keeps a module whose name merely starts with c from matching.
    EXPECT_EQ(modules.find("Module: c "), std::string::npos);
}

// The columns of a module's segment lines and of the symbol lines are those
// of the C library's "%-W.Ws" and "%8lx": names longer than a column are
// cut at its width, shorter ones padded, sizes right-aligned in eight places.
TEST_F(MapTest, SegmentAndSymbolColumnsCutAndPadAsPrintfDoes) {
    // The cases lie on both sides of each column's limit: names well below it, names that fill it
    // exactly, and longer ones. "a_module_of_16ch" is one character over the module column of 15
    // and must lose its last letter.
    struct Case {
        std::string segment, symbol, module;
        uint32_t size;
    } cases[] = {
        {"CODE", "main", "m", 0x20},
        {"A_SEGMENT_NAME_OF_EXACTLY_30CH", "a_symbol_name_of_exactly_32_char", "module_15_chars", 0x1234},
        {"A_SEGMENT_NAME_LONGER_THAN_THIRTY_CHARACTERS", "a_public_symbol_name_longer_than_thirty_two",
         "a_module_name_longer_than_fifteen", 0xABCDE},
        {"S", "s", "a_module_of_16ch", 1},
    };
    auto printf_line = [](const char* format, auto... values) {
        char buf[512];
        std::snprintf(buf, sizeof buf, format, values...);
        return std::string(buf);
    };
    uint32_t base = 0;
    for (const Case& c : cases) {
        next_publics = {{c.symbol, 1, base}};
        objlib::OmModule* m = module(c.module + ".obj", c.module, {{c.segment, "CP", "ROM", c.size, {}}});
        ASSERT_NE(m, nullptr);
        place(m, 1, base);
        // The step is larger than the biggest section, 0xABCDE bytes, so the sections cannot
        // overlap. After four cases base is 0x400000 and the space ends at 0x3FFFFF.
        base += 0x100000;
    }
    set_space("ROM", 0, base - 1, "C");
    link.lib.find_space_by_name("ROM")->valid_ranges = {{0, base - 1}};
    link.options.map_name = path("prog.map");
    std::string map = write_map();
    for (const Case& c : cases) {
        std::string segment_line = printf_line("    Segment: %-30.30s ", c.segment.c_str());
        size_t at = map.find(segment_line);
        ASSERT_NE(at, std::string::npos) << segment_line << "\n" << map;
        // The + 1 takes the line feed into the line, because size_end ends with one and is
        // compared with the line's tail.
        std::string line = map.substr(at, map.find('\n', at) + 1 - at);
        // %lx needs an unsigned long, hence the cast from uint32_t. For 0xABCDE the tail is four
        // spaces, "abcdeh" and a line feed.
        std::string size_end = printf_line(" %8lxh\n", static_cast<unsigned long>(c.size));
        ASSERT_GE(line.size(), size_end.size());
        EXPECT_EQ(line.substr(line.size() - size_end.size()), size_end) << line;
        // The leading line feed ties the symbol to the start of a line. In the symbol lines the
        // segment column is 32 wide and ends the line, whereas a module's segment lines cut the
        // same name at 30.
        EXPECT_NE(map.find(printf_line("\n%-32.32s ", c.symbol.c_str())), std::string::npos) << map;
        EXPECT_NE(map.find(printf_line(" %-15.15s %-32.32s\n", c.module.c_str(), c.segment.c_str())), std::string::npos)
            << map;
    }
}

// The map makes its address columns in place; they read as the library's
// own formatting of the address has them, for every prefix form and every
// width a space's highest address asks for.
TEST_F(MapTest, AddressColumnsReadAsTheLibraryFormatsThem) {
    next_publics = {{"sym", 1, 0}};
    objlib::OmModule* m = module("w.obj", "w", {{"CODE", "CP", "ROM", 0x10, {}}});
    ASSERT_NE(m, nullptr);
    place(m, 1, 0);
    objlib::OmSpace* rom = link.lib.find_space_by_name("ROM");
    objlib::GlobalSymbol* sym = link.lib.find_global_symbol("sym");
    ASSERT_TRUE(rom && sym && sym->definition);
    objlib::OmBinding* binding = link.lib.find_binding(m, 1);
    ASSERT_NE(binding, nullptr);
    // An empty prefix and no prefix at all must both read as an address without one; p is null for
    // the two of them below.
    const std::optional<std::string> prefixes[] = {std::string("C"), std::string("\"Q"), std::string(), std::nullopt};
    // The limits come in pairs around the points where another hex digit is needed, such as 0xFFFF
    // and 0x10000. The values are not held to the limit: 0x12345678 is also printed in a space
    // that ends at 0xFF, and must still agree with the library.
    const uint32_t highest[] = {0xFF, 0x100, 0xFFFF, 0x10000, 0xFFFFFF, 0x1000000, 0xFFFFFFFF};
    const uint32_t values[] = {0,       1,       0xF,      0xFF,      0x100,      0xFFF0,    0xFFFF,
                               0x10000, 0xABCDE, 0xFFFFFF, 0x1000000, 0x12345678, 0xFFFFFFF0};
    link.lib.address_format = 3;
    // One map serves all the rounds while prefix, range and addresses change beneath it, so text
    // kept from an earlier round would show up as a mismatch.
    LinkMap map(link);
    for (const auto& prefix : prefixes)
        for (uint32_t high : highest) {
            rom->second_name = prefix;
            rom->valid_ranges = {{0, high}};
            const char* p = prefix && !prefix->empty() ? prefix->c_str() : nullptr;
            // This is asked after valid_ranges has been replaced, since the width follows from the
            // new range.
            const uint32_t end = link.lib.space_highest_end(rom);
            for (uint32_t v : values) {
                sym->definition->value = v;
                EXPECT_EQ(map.symbol_address_text(sym->definition), link.lib.format_address_padded(v, p, end))
                    << (prefix ? *prefix : "(none)") << " " << high << " " << v;
                // The symbol's text comes from its definition's value, but the module rows come
                // from the binding's base, so both are set to v.
                binding->base = v;
                std::ostringstream rows;
                map.write_module_segments(rows, m);
                // The second column is the last byte, not the end. For v = 0xFFFFFFF0 the sum
                // wraps to 0 in 32 bits and the - 1 brings it to 0xFFFFFFFF.
                const std::string row = " " + link.lib.format_address_padded(v, p, end) + " " +
                                        link.lib.format_address_padded(v + 0x10 - 1, p, end) + "       10h\n";
                EXPECT_NE(rows.str().find(row), std::string::npos) << row << rows.str();
            }
        }
}

TEST_F(MapTest, NoPublicSymbolsEndsTheSectionWithACountOfZero) {
    ASSERT_NE(module("p.obj", "p", {{"CODE", "CP", "ROM", 2, {}}}), nullptr);
    link.options.map_name = path("prog.map");
    // The cross reference is asked for, yet with no public symbols its section must be left out
    // altogether.
    link.options.xref = true;
    std::string map = write_map();
    EXPECT_NE(map.find("EXTERNAL DEFINITIONS:\n=====================\n0 external symbol(s).\n"), std::string::npos)
        << map;
    EXPECT_EQ(map.find("SYMBOL CROSS REFERENCE"), std::string::npos);
}

TEST_F(MapTest, SortOrdersOfExternalDefinitions) {
    two_modules();
    struct Case {
        SortKey key;
        bool up;
        std::vector<std::string> order;
    } cases[] = {
        {SortKey::Name, true, {"counter", "helper", "main"}},
        {SortKey::Name, false, {"main", "helper", "counter"}},
        {SortKey::Address, true, {"main", "helper", "counter"}},   // C: before D:
        {SortKey::Address, false, {"counter", "helper", "main"}},  // greatest text first
    };
    for (auto& c : cases) {
        link.options.sort = c.key;
        link.options.sort_ascending = c.up;
        std::string defs = section(write_map(), "EXTERNAL DEFINITIONS:", "external symbol(s)");
        std::vector<size_t> at;
        // The line feed and the space around the name match it as a whole entry at the start of a
        // line.
        for (auto& n : c.order) at.push_back(defs.find("\n" + n + " "));
        // This has to come before the order check: npos is the largest size_t, so a missing last
        // name would otherwise pass as being in order.
        for (size_t i = 0; i < at.size(); ++i) ASSERT_NE(at[i], std::string::npos) << c.order[i];
        EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << defs;
    }
}

TEST_F(MapTest, OpenSegmentWithoutSizeShowsTopBelowItsBase) {
    two_modules();
    // CODE2 is empty but holds an open-size section: it is listed, and its
    // top (never set) is its base, printed as base - 1.
    objlib::OmSegment* seg = link.lib.find_segment("CODE2");
    auto& ls = link.model.segment(seg);
    ls.base = 0x200;
    ls.top = 0;
    ls.contains_open = true;
    std::string map = write_map();
    EXPECT_NE(map.find("CODE2              normal code              C:0200      C:01FF        0h\n"), std::string::npos)
        << section(map, "SEGMENTS WITHIN SPACE:", "SEGMENTS WITHIN MODULES");
    // An empty space (base equal to its end) is not listed.
    link.lib.space_id("EMPTY", std::nullopt);
    EXPECT_EQ(write_map().find("EMPTY"), std::string::npos);
}

TEST_F(MapTest, OverlaysAndCommandRecords) {
    two_modules();
    a->comments = {"-DSYM=1", "-MAP"};
    // Each record names either a space or a segment and leaves the other pointer null. The first
    // has length 0x1FF - 0x100 + 1 = 100h. The second ends below its base, and its expected length
    // is ffffffffh, which is 0x1FF - 0x200 in 32 bits.
    std::vector<OverlayRecord> overlays{{link.lib.find_space_by_name("ROM"), nullptr, 0x100, 0x1FF},
                                        {nullptr, link.lib.find_segment("CODE"), 0x200, 0x1FF}};
    LinkMap map(link, nullptr, nullptr, &overlays);
    ASSERT_EQ(run([&] { map.write_link_map(); }), std::nullopt);
    std::string m = read("prog.map");
    EXPECT_NE(m.find("\nSEGMENT OVERLAYS:\n=================\n\n"
                     "Name                                        Base         Top     Length\n"
                     "------------------------------------ ----------- ----------- ----------\n"
                     "Space: ROM                                C:0100      C:01FF       100h\n"
                     "Section: CODE                             C:0200      C:01FF  ffffffffh\n"),
              std::string::npos)
        << m;
    EXPECT_TRUE(overlays.empty());  // printed once, then freed
    EXPECT_NE(m.find("\n\nCOMMAND LINE INSTRUCTIONS:\n==========================\n"
                     "Module: a (File: a.obj) Version: 1:0\n\nCommand 1: (-DSYM=1)\nCommand 2: (-MAP)\n"),
              std::string::npos)
        << m;
}

TEST_F(MapTest, MapNameFromTheFirstModule) {
    ASSERT_NE(module("first.v1.obj", "first", {}), nullptr);
    // The default drops everything from the first dot: "first.v1.obj" gives "first.map", not
    // "first.v1.map". The same object is asked again after the option is set, so the name may not
    // be fixed when the map is constructed.
    LinkMap map(link);
    EXPECT_EQ(map.map_name(), "first.map");
    link.options.map_name = "given.map";
    EXPECT_EQ(map.map_name(), "given.map");
}

TEST_F(MapTest, DateHonoursSourceDateEpoch) {
    const char* saved = std::getenv("SOURCE_DATE_EPOCH");
    // The text is copied because setenv may invalidate what getenv returned. From then on saved
    // just tells an unset variable from an empty one, so that the right state is restored at the
    // end.
    std::string keep = saved ? saved : "";
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    EXPECT_EQ(map_date_text(), "Tue Nov 14 22:13:20 2023\n");
    // This date checks the padding: day, hour and minute have one digit and are written with a
    // leading zero. Both texts are in UTC and end with a line feed.
    setenv("SOURCE_DATE_EPOCH", "315626635", 1);
    EXPECT_EQ(map_date_text(), "Wed Jan 02 02:03:55 1980\n");
    if (saved) setenv("SOURCE_DATE_EPOCH", keep.c_str(), 1);
    else unsetenv("SOURCE_DATE_EPOCH");
}

TEST_F(MapTest, OneLinkWritesEveryOutputAndTheConsoleSummary) {
    two_modules();
    link.options.srec_name = "prog.srec";
    link.options.intel = true;
    link.options.hex_name = "prog.hex";
    link.options.omf695 = true;
    link.options.lod_name = "prog.lod";
    link.options.object = true;
    link.options.obj_name = "prog.obj";
    LinkOutputs outputs(link);
    ASSERT_EQ(run([&] {
                  outputs.build_call_graph();
                  outputs.write_outputs();
                  outputs.write_link_map();
              }),
              std::nullopt)
        << out.str();
    for (const char* f : {"prog.srec", "prog.hex", "prog.lod", "prog.obj", "prog.map"}) EXPECT_TRUE(exists(f)) << f;
    // Files are listed in the order they were created, not the order the options were set. The map
    // is not among them, which is why it outlives the deletion at the end.
    EXPECT_EQ(link.created_outputs, (std::vector<std::string>{"prog.lod", "prog.obj", "prog.hex", "prog.srec"}));
    std::ostringstream console;
    outputs.write_console_summary(console);
    // rfind with position 0 can match at the very start alone, so this tests how the summary
    // begins.
    EXPECT_EQ(console.str().rfind("\f\nSPACE ALLOCATION:\n", 0), 0u);
    // No data bytes: only the S-records' header text counts.
    EXPECT_NE(console.str().find("OUTPUT CHECKSUM\n===============\nprog.hex             000000\n"
                                 "prog.srec            000516\nprog.lod             000000\n\n"),
              std::string::npos)
        << console.str();
    std::string map = read("prog.map");
    EXPECT_NE(map.find("    4 C:0110      1   helper"), std::string::npos);
    // With WARN=FATAL and a warning the driver deletes what was created;
    // the map stays.
    link.options.warn_fatal = true;
    link.link_warning(49);
    // The fatal warning ends the link by an exit, which run() hands back as -1. The files were
    // seen to exist above, so their absence now shows that they were deleted.
    EXPECT_EQ(run([&] { link.delete_outputs_if_fatal(); }), -1);
    for (const char* f : {"prog.srec", "prog.hex", "prog.lod", "prog.obj"}) EXPECT_FALSE(exists(f)) << f;
    EXPECT_TRUE(exists("prog.map"));
}

}  // namespace
}  // namespace velmora::link::test
