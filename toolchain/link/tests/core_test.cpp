// The linker core: free ranges and first fit, linker expressions, binding
// and locating of module sections, late binding and the undefined-symbol
// checks, on modules written with the object library's writer.
#include "core.h"

#include <algorithm>
#include <climits>
#include <random>

#include "hexout_fixture.h"
#include "mapfile.h"

namespace velmora::link {
namespace {

using test::OutputTest;
using test::TestSection;

// Turns the ranges into plain pairs, which the tests can compare and print. Both ends are
// inclusive.
std::vector<std::pair<uint32_t, uint32_t>> pairs(const std::vector<AddressRange>& r) {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (auto& x : r) v.emplace_back(x.low, x.high);
    return v;
}

// Free ranges follow a different rule from the ranges of one RANGE command: there 0 - 9 and 10 -
// 20 become one, here touching ranges stay apart.
TEST(FreeRanges, AddingAndTidying) {
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> added, result;
    } cases[] = {
        {{{5, 9}, {10, 20}}, {{5, 9}, {10, 20}}},    // touching ranges stay two
        {{{5, 15}, {10, 20}}, {{5, 20}}},            // overlapping ones join
        {{{0, 100}, {10, 20}}, {{0, 100}}},          // a range inside another goes
        {{{50, 60}, {0, 10}}, {{0, 10}, {50, 60}}},  // kept in address order
        {{{0, 10}, {0, 10}}, {{0, 10}}},             // the same range once
    };
    for (auto& c : cases) {
        std::vector<AddressRange> r;
        // The ranges go in one by one in the order listed, and the result is checked after the
        // tidying, so the pair of calls is tested together.
        for (auto& [lo, hi] : c.added) add_free_range(r, lo, hi);
        tidy_free_ranges(r);
        EXPECT_EQ(pairs(r), c.result);
    }
}

TEST(FreeRanges, FirstFit) {
    // Zero for align or page means no such demand, and an empty segment list means the segment has
    // no ranges of its own. An empty at means nothing fits.
    struct Case {
        std::vector<AddressRange> free, segment;
        uint32_t align, page, size;
        std::optional<uint32_t> at;
    } cases[] = {
        {{{0x10, 0x1F}}, {}, 0, 0, 0x10, 0x10},
        {{{0x10, 0x1F}}, {}, 0, 0, 0x11, std::nullopt},
        {{{0x11, 0x30}}, {}, 4, 0, 4, 0x14},
        {{{0x11, 0x30}}, {}, 0, 0x10, 4, 0x20},
        {{{0x00, 0x0F}, {0x40, 0x7F}}, {}, 0, 0, 0x20, 0x40},
        {{{0x00, 0xFF}}, {{0x80, 0x8F}}, 0, 0, 0x10, 0x80},
        {{{0x00, 0xFF}}, {{0x80, 0x8F}}, 0, 0, 0x11, std::nullopt},
        {{{0x90, 0xFF}}, {{0x80, 0xA0}}, 0, 0, 0x10, 0x90},
        {{{0x00, 0x0F}}, {}, 0, 0, 0, 0x00},
    };
    // High ends are inclusive, so 0x10 to 0x1F holds exactly 0x10 units and 0x11 fail. Start 0x11
    // moves to 0x14 for an alignment of 4 and to 0x20 for a page of 0x10. A segment's own ranges
    // cut down the free ones: 0x90 to 0xFF with 0x80 to 0xA0 leaves 0x90 to 0xA0. Size 0 fits at
    // the first free address.
    for (auto& c : cases) EXPECT_EQ(find_fit(c.free, c.segment, c.align, c.page, c.size), c.at);
    // Both demands hold for the result: 4 alone would give 0x14, the page raises it to 0x20.
    EXPECT_EQ(align_up(0x11, 4, 0x10), 0x20u);
    // Rounding up the last address would wrap round to 0, so the value stays where it is.
    EXPECT_EQ(align_up(0xFFFFFFFF, 4, 0), 0xFFFFFFFFu);
    // No ranges at all means no limit.
    EXPECT_TRUE(range_covers(0x10, 0x20, {}));
    EXPECT_TRUE(range_covers(0x10, 0x20, {{0x10, 0x1F}}));
    // The second argument is the address after the last one used, so 0x20 is covered by a range
    // that ends at 0x1F and 0x21 is not.
    EXPECT_FALSE(range_covers(0x10, 0x21, {{0x10, 0x1F}}));
    // An end of 0 passes even though the base lies outside the range.
    EXPECT_TRUE(range_covers(0x10, 0, {{0x20, 0x30}}));
}

// Drives the core the way a link does: a test loads modules, gives commands, calls bind() and then
// looks at addresses and warnings. The overlay list is declared before the core, which is given a
// pointer to it.
struct Core : OutputTest {
    std::vector<OverlayRecord> overlays;
    LinkCore core{link, &overlays};

    void commands(const std::string& line) { link.parse_command_line(line); }
    uint32_t value_of(const std::string& expression) {
        // This drops the commands recorded so far, so value_of belongs after bind(), when they
        // have been worked off.
        link.model.commands.clear();
        commands("DEFINE x = " + expression);
        return core.eval_link_expr(link.model.commands.back().expression.get());
    }
    void bind() {
        link.lib.space_id("NULL", std::string("~"));  // as the driver does after reading the commands
        // The order matters. Commands are prepared before any space is bound, and the late
        // bindings come last because their expressions, such as BASE OF CODE in a DEFINE, ask for
        // addresses that bind_spaces sets.
        core.preprocess_commands();
        core.bind_spaces();
        core.reread_externals();
        core.late_bindings();
    }
    // Base and top live in the link model's record of a segment, not in the object library's
    // segment. The top there is one past the last address.
    const LinkSegment& seg(const std::string& name) { return link.model.segment(link.lib.find_segment(name.c_str())); }
    // Sections count from 1 in the order in which module() lists them. The section must have a
    // binding, as the result is dereferenced.
    uint32_t base_of(objlib::OmModule* m, uint32_t section) { return link.lib.find_binding(m, section)->base; }
};

TEST_F(Core, ExpressionValues) {
    // CODE will take 0x100 to 0x11F; EMPTY has size 0 and is there for the TOP query.
    module("m.obj", "m", {{"CODE", "CP", "ROM", 0x20, {}}, {"EMPTY", "CP", "ROM", 0, {}}});
    commands("RANGE ROM $100 - $1FF");
    commands("LOCATE CODE AT $100");
    bind();
    // Arithmetic is signed and 32 bits wide: -8 >> 1 keeps its sign, 7 / -2 drops the fraction to
    // give -3, and 1 << 33 shifts by 1. TOP is the last used address, 0x11F, and FREEMEM the one
    // after it, 0x120. An unknown name and an unset MAXLENGTH give 0 without a warning.
    struct Case {
        const char* expression;
        uint32_t value;
    } cases[] = {
        {"-8 >> 1", static_cast<uint32_t>(-4)},
        {"1 << 33", 2},
        {"7 / -2", static_cast<uint32_t>(-3)},
        {"~0 ^ 5", ~5u},
        {"BASE OF CODE", 0x100},
        {"LENGTH OF CODE", 0x20},
        {"TOP OF CODE", 0x11F},
        {"TOP OF EMPTY", 0},  // an empty segment's top is 0, not 0 - 1
        {"TOP OF ROM", 0x11F},
        {"LOWADDR OF ROM", 0x100},
        {"HIGHADDR OF ROM", 0x1FF},
        {"FREEMEM OF ROM", 0x120},
        {"BASE OF NOSUCH", 0},
        {"MAXLENGTH OF ROM", 0},
    };
    for (auto& c : cases) EXPECT_EQ(value_of(c.expression), c.value) << c.expression;
    // Checked before the division by zero below, which is meant to warn.
    EXPECT_EQ(out.str().find("WARNING"), std::string::npos) << out.str();
    // Division by zero does not trap: invalid expression and 0.
    EXPECT_EQ(value_of("1 / 0"), 0u);
    EXPECT_NE(out.str().find("WARNING (717) --> Invalid expression."), std::string::npos);
}

// Follows two modules through placement: a located segment built from two fragments, a segment
// placed by first fit and one in another space.
TEST_F(Core, LocateRangeOrderAndRelocatableSegments) {
    auto* a = module("a.obj", "a", {{"CODE", "CP", "ROM", 0x10, {}}, {"DATA", "CD", "RAM", 4, {}}});
    auto* b = module("b.obj", "b", {{"CODE", "CP", "ROM", 0x08, {}}, {"TABLE", "CP", "ROM", 0x30, {}}});
    commands("RANGE ROM $1000 - $10FF");
    commands("RANGE RAM $8000 - $80FF");
    // The address holds for the whole segment. Its fragment from a takes 0x1080 to 0x108F and the
    // one from b follows at 0x1090.
    commands("LOCATE CODE AT $1080");
    commands("SEQUENCE TABLE, CODE");
    bind();
    EXPECT_EQ(base_of(a, 1), 0x1080u);  // LOCATE; fragments follow one another
    EXPECT_EQ(base_of(b, 1), 0x1090u);
    EXPECT_EQ(base_of(b, 2), 0x1000u);  // first fit below the located code
    EXPECT_EQ(base_of(a, 2), 0x8000u);
    EXPECT_EQ(seg("CODE").base, 0x1080u);
    // 0x1080 + 0x10 + 0x08, one past the last unit.
    EXPECT_EQ(seg("CODE").top, 0x1098u);
    // The section's relocation base R1 is the bound address.
    EXPECT_EQ(link.lib.find_variable("R1", a)->value, 0x1080u);
    auto* rom = link.lib.find_space_by_name("ROM");
    // The space loses 0x1000 to 0x102F to TABLE and 0x1080 to 0x1097 to CODE, which leaves the gap
    // between them and the rest above.
    EXPECT_EQ(pairs(rom->free_ranges),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0x1030, 0x107F}, {0x1098, 0x10FF}}));
    EXPECT_EQ(out.str().find("WARNING"), std::string::npos) << out.str();
}

TEST_F(Core, SegmentThatFitsNowhereGoesToTheSpaceHighAndIsOutOfRange) {
    // Each fragment alone would fit, the segment as a whole does not.
    module("a.obj", "a", {{"FIRST", "CP", "ROM", 0x10, {}}, {"BIG", "CP", "ROM", 0x0C, {}}});
    module("b.obj", "b", {{"BIG", "CP", "ROM", 0x0C, {}}});
    // FIRST takes 0x00 to 0x0F and leaves 0x10 units. The two fragments of BIG need 0x18 together,
    // so first fit finds no place.
    commands("RANGE ROM 0 - $1F");
    bind();
    EXPECT_EQ(seg("FIRST").base, 0u);
    // Binding goes on after a failed fit: BIG is put behind FIRST, runs to 0x27, past the range's
    // end at 0x1F, and is reported.
    EXPECT_EQ(seg("BIG").base, 0x10u);  // the space's high at that point
    EXPECT_NE(out.str().find("WARNING (747) --> BIG has an out of range address of"), std::string::npos) << out.str();
}

TEST_F(Core, OverlappingLocatesAreNotedForTheMap) {
    module("a.obj", "a", {{"ONE", "CP", "ROM", 0x10, {}}, {"TWO", "CP", "ROM", 0x10, {}}});
    commands("RANGE ROM 0 - $FF");
    commands("LOCATE ONE AT $20");
    // ONE covers 0x20 to 0x2F and TWO 0x28 to 0x37, so they share 0x28 to 0x2F. The second is the
    // one reported.
    commands("LOCATE TWO AT $28");
    bind();
    ASSERT_EQ(link.model.placed.size(), 1u);
    EXPECT_EQ(link.model.placed[0].name, "TWO");
    // The core writes to the list whose address it was given in the fixture.
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_NE(out.str().find("WARNING (747) --> Segment overlap occurs while binding the segment 'TWO'"),
              std::string::npos)
        << out.str();
}

TEST_F(Core, RangeMergingAndMaxlength) {
    module("a.obj", "a", {{"CODE", "CP", "ROM", 0x30, {}}});
    // Adjacent ranges of one RANGE merge into one; a maxlength smaller than
    // the segment warns.
    commands("RANGE ROM $100 - $10F, $110 - $1FF");
    // CODE is 0x30 units long, that is 48 against a limit of 32. The limit leads to a warning and
    // does not stop the placement.
    commands("MAXLENGTH CODE $20");
    bind();
    auto* rom = link.lib.find_space_by_name("ROM");
    EXPECT_EQ(pairs(rom->valid_ranges), (std::vector<std::pair<uint32_t, uint32_t>>{{0x100, 0x1FF}}));
    // This base depends on the merge: 0x30 units do not fit in $100 - $10F alone, and first fit
    // would have gone on to 0x110.
    EXPECT_EQ(seg("CODE").base, 0x100u);
    EXPECT_NE(out.str().find("WARNING (701) --> 48 is larger than CODE maxlength 32."), std::string::npos) << out.str();
}

TEST_F(Core, CopyPlacesTheSegmentInTheTargetSpace) {
    module("a.obj", "a", {{"INIT", "CD", "RAM", 6, {1, 2, 3, 4, 5, 6}}, {"CODE", "CP", "ROM", 2, {9, 9}}});
    commands("RANGE ROM $400 - $4FF");
    commands("RANGE RAM $2000 - $20FF");
    // The segment itself stays in RAM; ROM gets a second segment marked as a copy, with an address
    // of its own.
    commands("COPY INIT ROM AT $480");
    bind();
    EXPECT_EQ(seg("INIT").base, 0x2000u);
    objlib::OmSegment* copy = nullptr;
    // The copy is found by its flag within the target space, since looking up INIT is how the
    // original is reached above.
    for (auto& s : link.lib.find_space_by_name("ROM")->segments)
        if (s->is_copy) copy = s.get();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(link.model.segment(copy).base, 0x480u);
    // One past the end of the six units, while COPY TOP OF below names the last one, 0x485.
    EXPECT_EQ(link.model.segment(copy).top, 0x486u);
    EXPECT_EQ(value_of("COPY BASE OF INIT"), 0x480u);
    EXPECT_EQ(value_of("COPY TOP OF INIT"), 0x485u);
}

TEST_F(Core, DefineLocateOfATypeAndStartAddress) {
    // To be set before module(), which writes these publics into the module it creates: entry is
    // in section 1 with value 4.
    next_publics = {{"entry", 1, 4}};
    auto* a = module("a.obj", "a", {{"CODE", "CP", "ROM", 0x10, {}}});
    commands("LOCATE CODE AT $300");
    // CP is a section type, not a segment. The command is refused with a warning and CODE keeps
    // its address of 0x300.
    commands("LOCATE CP AT $10");
    commands("DEFINE entry = 4");  // the symbol's own value: silent
    // 0x300 + 0x100 gives 0x400, and the start address below is 0x300 + 2. Both need CODE to be
    // bound first.
    commands("DEFINE limit = BASE OF CODE + $100");
    commands("START ADDRESS BASE OF CODE + 2");
    bind();
    EXPECT_EQ(base_of(a, 1), 0x300u);
    // The module's own definition stays in place; the DEFINE with the same value does not take it
    // over.
    EXPECT_EQ(link.lib.find_global_symbol("entry")->definition->module, a);
    EXPECT_EQ(link.lib.find_global_symbol("limit")->definition->value, 0x400u);
    EXPECT_EQ(link.lib.start_address.value, 0x302u);
    EXPECT_EQ(link.lib.start_address.module_name, "*User Defined*");
    EXPECT_NE(out.str().find("WARNING (704) --> Locate of a type is invalid.  Type \"10\"."), std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("WARNING (714)"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("WARNING (909)"), std::string::npos) << out.str();
}

TEST_F(Core, UndefinedSymbolsAreReported) {
    next_externals = {"missing"};
    module("a.obj", "a", {{"CODE", "CP", "ROM", 4, {}}});
    bind();
    // The check is a separate step after binding. It names the file that refers to the symbol and
    // raises the undefined count.
    core.check_undefined_symbols();
    EXPECT_NE(out.str().find("WARNING (724) --> Symbol missing (" + path("a.obj") + ") is not defined."),
              std::string::npos)
        << out.str();
    EXPECT_EQ(link.undefined(), 1);
}

// A segment that bears a space's name cannot be ordered by that name: the
// user is told, and it is bound after the other segments of its space.
TEST_F(Core, SegmentNamedLikeASpaceIsBoundLastWithWarning723) {
    auto* a = module("a.obj", "a",
                     {{"RAM", "CP", "ROM", 0x10, {}}, {"CODE", "CP", "ROM", 0x08, {}}, {"DATA", "CD", "RAM", 4, {}}});
    commands("RANGE ROM $1000 - $10FF");
    commands("RANGE RAM $8000 - $80FF");
    bind();
    EXPECT_NE(out.str().find("WARNING (723) --> \"RAM\" has not been ordered."), std::string::npos) << out.str();
    // CODE is listed second in the module but bound first; the segment called RAM follows at
    // 0x1000 + 8.
    EXPECT_EQ(base_of(a, 2), 0x1000u);
    EXPECT_EQ(base_of(a, 1), 0x1008u);
    EXPECT_EQ(base_of(a, 3), 0x8000u);
    // The odd name causes this one warning and nothing else.
    EXPECT_EQ(link.warnings(), 1);
}

TEST_F(Core, SymbolOfASegmentMovedToNullIsNotAccessible) {
    next_publics = {{"gone", 1, 0}};
    module("a.obj", "a", {{"DROP", "CP", "ROM", 4, {}}});
    // Set between the two modules, so that the reference to gone is written into b, not a.
    next_externals = {"gone"};
    module("b.obj", "b", {{"CODE", "CP", "ROM", 4, {}}});
    // NULL is a space here: the segment is moved into it and its contents leave the link's memory.
    commands("CHANGE DROP = NULL");
    bind();
    // The symbol still has a definition, and its section still has a binding. This is what sets
    // the case apart from an undefined symbol.
    auto* def = link.lib.find_global_symbol("gone")->definition;
    auto* bnd = link.lib.find_binding(def->module, def->section);
    ASSERT_NE(bnd, nullptr);
    ASSERT_NE(bnd->segment, nullptr);
    EXPECT_EQ(bnd->segment->space, link.lib.null_space()) << bnd->segment->space->name << out.str();
    // The reference comes from a live section of b.
    for (auto* ref : link.lib.find_global_symbol("gone")->references)
        if (ref->info().sections.empty()) ref->edit().sections.add(1);
    // A different message from the plain undefined one: it names the symbol, the file that refers
    // to it and the segment that was moved.
    core.check_undefined_symbols();
    EXPECT_NE(out.str().find("WARNING (758) --> Symbol gone (" + path("b.obj") +
                             ") is not accessible because its segment, DROP, has been moved to the NULL space"),
              std::string::npos)
        << out.str();
}

}  // namespace
}  // namespace velmora::link

namespace velmora::link {
namespace {

// A library file: the LIBRARY header, one directory block per member (its
// public names, as listed), then the members' module images.
struct LibraryMember {
    std::string file;  // a module file written by the fixture
    // Need not agree with what the module defines. A name with a leading tilde is a deferred
    // listing.
    std::vector<std::string> listed;
};

// Builds the file in memory in two passes, because the directory comes before the blocks and
// images whose offsets it holds.
std::vector<uint8_t> library_image(const std::vector<LibraryMember>& members) {
    // A name is one length byte followed by its characters, so the length must fit in that byte.
    auto name = [](std::vector<uint8_t>& v, const std::string& s) {
        v.push_back(static_cast<uint8_t>(s.size()));
        v.insert(v.end(), s.begin(), s.end());
    };
    // A lead byte and then four bytes, highest first: 40 becomes 84 00 00 00 28.
    auto n32 = [](std::vector<uint8_t>& v, uint32_t x) {
        v.push_back(0x84);
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
    };
    std::vector<std::vector<uint8_t>> images;
    for (auto& m : members) {
        std::string bytes = OutputTest::read(m.file);
        images.emplace_back(bytes.begin(), bytes.end());
    }
    // Every number is written in 32 bits, so the layout does not depend on
    // the values: lay it out once with zeros, then for real.
    std::vector<uint8_t> out;
    // Zero during the first pass and filled in by it; the second pass writes these offsets before
    // it reaches the places they point to.
    std::vector<uint32_t> block_at(members.size()), member_at(members.size());
    for (int pass = 0; pass < 2; ++pass) {
        // Starts over from an empty buffer, since offsets are taken from its size.
        out.clear();
        out.push_back(0xE0);
        name(out, "LIBRARY");
        name(out, "mylib");
        out.insert(out.end(), {0xEC, 0x08, 0x01, 0xCD});
        for (size_t k = 0; k < members.size(); ++k) {
            // Members are numbered from 2, so member k has number k + 2.
            out.insert(out.end(), {0xE2, 0xD7, static_cast<uint8_t>(k + 2)});
            n32(out, block_at[k]);
        }
        for (size_t k = 0; k < members.size(); ++k) {
            block_at[k] = static_cast<uint32_t>(out.size());
            out.insert(out.end(), {0xF8, 0x14});
            n32(out, 40);
            n32(out, 0);
            // Points forward to the module image, whose offset is set further down and is
            // therefore the one from the pass before.
            n32(out, member_at[k]);
            n32(out, static_cast<uint32_t>(images[k].size()));
            // Listed names are numbered from 1 anew in each member's block.
            uint8_t i = 1;
            for (auto& p : members[k].listed) {
                out.insert(out.end(), {0xE8, i++});
                name(out, p);
            }
            out.push_back(0xF9);
        }
        out.push_back(0xE1);
        for (size_t k = 0; k < members.size(); ++k) {
            member_at[k] = static_cast<uint32_t>(out.size());
            out.insert(out.end(), images[k].begin(), images[k].end());
        }
    }
    return out;
}

// Adds library files to the core fixture: member() writes a module file, write_library() packs
// such files together, and the link sees them once the library is loaded.
struct LibrarySearch : Core {
    // Writes a module file without loading it.
    std::string member(const std::string& file, const std::string& name, std::vector<test::TestPublic> publics,
                       std::vector<std::string> externals) {
        std::ostringstream sink;
        // A separate link writes the member, so the link under test knows nothing of it or of its
        // symbols until the search brings it in.
        LinkContext scratch(sink);
        std::string p = path(file);
        objlib::OmModule* m = scratch.lib.open_module(1, p, "w+b");
        objlib::ObjectWriter w(scratch.lib, m);
        w.module_begin("VEXA24", name);
        w.address_descriptor(8, 3);
        w.part_placeholders();
        w.begin_part(2);
        w.space_record(1, "ROM");
        // Gives a member a code section of 4 units, which its publics refer to.
        w.section_type(1, "CP", "LIBCODE", 1);
        w.assign('S', 1, 4);
        w.begin_part(3);
        test::write_names(w, publics, externals);  // the publics all name section 1
        w.begin_part(7);
        w.module_end();
        // Closed here because library_image() reads the bytes back from disk.
        scratch.lib.close_module(m);
        return p;
    }
    void write_library(const std::string& file, const std::vector<LibraryMember>& members) {
        auto bytes = library_image(members);
        // The stream is a temporary that ends with this statement, which flushes and closes the
        // file before a test loads it.
        std::ofstream(path(file), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Empty if the symbol is unknown, has no definition or has one that belongs to no module, so a
    // test can compare without checking pointers.
    std::string defining_module(const std::string& symbol) {
        auto* s = link.lib.find_global_symbol(symbol);
        return s && s->definition && s->definition->module ? s->definition->module->module_name : "";
    }
};

TEST_F(LibrarySearch, LoadedModulesPullInWhatTheyReferTo) {
    std::string a = member("ma.obj", "ma", {{"alpha", 1, 0}}, {"beta"});
    std::string b = member("mb.obj", "mb", {{"beta", 1, 0}}, {});
    std::string c = member("mc.obj", "mc", {{"unused", 1, 0}}, {});
    // The chain is two steps long: main needs alpha from ma, and ma in turn needs beta from mb. No
    // one asks for mc.
    write_library("my.lib", {{a, {"alpha"}}, {b, {"beta"}}, {c, {"unused"}}});
    next_externals = {"alpha"};
    module("main.obj", "main", {{"CODE", "CP", "ROM", 4, {}}});
    link.load_object_file(path("my.lib"));
    // Runs before bind(), as the members it loads bring sections that still have to be placed.
    core.resolve_externals();
    EXPECT_EQ(defining_module("alpha"), "ma");
    EXPECT_EQ(defining_module("beta"), "mb");
    EXPECT_EQ(link.lib.find_global_symbol("unused"), nullptr);  // not needed, not loaded
    bind();
    core.check_undefined_symbols();
    EXPECT_EQ(link.undefined(), 0) << out.str();
    EXPECT_EQ(out.str().find("FATAL"), std::string::npos) << out.str();
}

// The search done the plain way, as a model: walk every symbol in table
// order, for each unresolved one compare its name with every listed public
// of every library member, load the first member that lists it and start
// the walk again from the front; then try the deferred names, oldest first.
struct PlainSearch {
    LinkContext& link;
    LinkCore& core;
    std::vector<objlib::GlobalSymbol*> deferred;  // oldest first
    // True in the first pass, when listings with a tilde are put off, and false in the second.
    bool deferral = true;

    // Returns true when the symbol is dealt with, either defined by a loaded member or put on the
    // deferred list, and false when this library does not help.
    bool search_library(objlib::OmModule* library, objlib::GlobalSymbol* symbol) {
        for (auto& entry : library->directories) {
            // Passes over empty slots and members that are loaded, deleted or list nothing.
            if (!entry || entry->loaded || entry->deleted || entry->publics.empty()) continue;
            for (auto& [var, name] : entry->publics) {
                // For gamma, a listing of ~gamma defers the symbol at once, even if a later member
                // lists it plainly. In the second pass names are compared as written, so ~gamma no
                // longer matches and a plain listing is needed.
                if (deferral && !name.empty() && name[0] == '~') {
                    if (name.substr(1) == symbol->name) {
                        deferred.push_back(symbol);
                        return true;
                    }
                    continue;
                }
                if (name != symbol->name) continue;
                // Marked before loading, so the same member is not picked twice, even if it turns
                // out not to define the name.
                entry->loaded = true;
                core.load_library_module(entry.get());
                // A member may list a name without defining it. The break then leaves its names
                // and the search goes on with the next member.
                if (symbol->definition) return true;
                break;
            }
        }
        return false;
    }
    bool search_libraries(objlib::GlobalSymbol* symbol) {
        // Goes by index and reads the size again each time, because loading a member adds to the
        // list of modules during the walk.
        for (size_t i = 0; i < link.modules.size(); ++i)
            if (link.modules[i]->is_library() && search_library(link.modules[i], symbol)) return true;
        return false;
    }
    void resolve() {
        link.lib.tilde_mode = 1;
        // Ends because each restart either loads a member, which is then marked, or defers a
        // symbol, which is then skipped; both are limited in number.
        for (bool restart = true; restart;) {
            restart = false;
            // A snapshot of the table, since loading a member can add symbols to it while it is
            // being walked.
            std::vector<objlib::GlobalSymbol*> symbols;
            link.lib.for_each_global_symbol(
                [&](const objlib::GlobalSymbol& s) { symbols.push_back(const_cast<objlib::GlobalSymbol*>(&s)); });
            for (objlib::GlobalSymbol* s : symbols) {
                // A symbol that is defined or that no one refers to needs no search.
                if (s->definition || s->references.empty()) continue;
                if (std::find(deferred.begin(), deferred.end(), s) != deferred.end()) continue;
                if (search_libraries(s)) {
                    restart = true;
                    break;
                }
            }
        }
        // The second pass starts here; tilde_mode is switched together with the flag.
        deferral = false;
        link.lib.tilde_mode = 0;
        for (objlib::GlobalSymbol* s : std::vector<objlib::GlobalSymbol*>(deferred)) {
            // A member loaded for another name may have defined this one in the meantime.
            if (s->definition) continue;
            // The first deferred name that no library can supply ends the pass, and later ones are
            // not tried. The linker has to match this too.
            if (!search_libraries(s)) break;
        }
    }
};

// Random libraries whose members list names they may or may not define,
// some listings deferred, members that need one another and programs that
// need some of them: the linker loads the same members in the same order as
// the plain search, and every symbol ends up defined by the same module.
TEST_F(LibrarySearch, LoadsWhatThePlainSearchLoadsInItsOrder) {
    // A fixed seed makes a failing round repeatable. Taking the remainder instead of using a
    // standard distribution keeps the numbers the same with other library implementations.
    std::mt19937 random(16);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Forty names are few enough that members define the same ones and refer to each other often.
    auto name = [&]() { return "s" + std::to_string(pick(40)); };
    for (int round = 0; round < 25; ++round) {
        // The round number goes into the file names, so the rounds do not overwrite each other's
        // files.
        std::string at = "r" + std::to_string(round) + "_";
        std::vector<std::string> files;  // in load order
        // One or two libraries with 4 to 15 members, each defining one to three names.
        for (int l = 0, libraries = 1 + pick(2); l < libraries; ++l) {
            std::vector<LibraryMember> members;
            for (int k = 0, count = 4 + pick(12); k < count; ++k) {
                std::string id = at + "l" + std::to_string(l) + "m" + std::to_string(k);
                std::vector<test::TestPublic> publics;
                std::vector<std::string> externals, listed;
                for (int i = 0, n = 1 + pick(3); i < n; ++i) {
                    std::string s = name();
                    publics.push_back({s, 1, static_cast<uint32_t>(i)});
                    // About one listing in five is deferred.
                    listed.push_back(pick(5) == 0 ? "~" + s : s);
                }
                if (pick(4) == 0) listed.push_back(name());  // listed but not defined
                for (int i = 0, n = pick(4); i < n; ++i) externals.push_back(name());
                members.push_back({member(id + ".obj", id, publics, externals), listed});
            }
            write_library(at + std::to_string(l) + ".lib", members);
            files.push_back(path(at + std::to_string(l) + ".lib"));
        }
        for (int p = 0, programs = 1 + pick(2); p < programs; ++p) {
            std::string id = at + "main" + std::to_string(p);
            std::vector<std::string> externals;
            for (int i = 0, n = 1 + pick(5); i < n; ++i) externals.push_back(name());
            // A program may land before, between or after the libraries. The added 1 makes the end
            // of the list a possible place.
            files.insert(files.begin() + pick(static_cast<int>(files.size()) + 1),
                         member(id + ".obj", id, {{id, 1, 0}}, externals));
        }
        // Modules stay in load order, as the order is part of what is compared. Symbols are
        // sorted, so the order of the symbol table does not matter.
        auto outcome = [&](LinkContext& l) {
            std::vector<std::string> result;
            for (auto* m : l.modules) result.push_back(m->module_name);
            std::vector<std::string> defined;
            l.lib.for_each_global_symbol([&](const objlib::GlobalSymbol& s) {
                defined.push_back(s.name + "=" +
                                  (s.definition && s.definition->module ? s.definition->module->module_name : "?"));
            });
            std::sort(defined.begin(), defined.end());
            result.insert(result.end(), defined.begin(), defined.end());
            return result;
        };
        // One stream per link, so that the messages can be compared as well.
        std::ostringstream sink_a, sink_b;
        LinkContext fast(sink_a), plain(sink_b);
        for (auto& f : files) fast.load_object_file(f);
        for (auto& f : files) plain.load_object_file(f);
        LinkCore fast_core(fast), plain_core(plain);
        fast_core.resolve_externals();
        // Runs on a second link that loaded the same files in the same order; the deferred list
        // and the flag start with their defaults.
        PlainSearch{plain, plain_core}.resolve();
        EXPECT_EQ(outcome(fast), outcome(plain)) << "round " << round;
        EXPECT_EQ(sink_a.str(), sink_b.str()) << "round " << round;
    }
}

TEST_F(LibrarySearch, ADeferredListingIsSatisfiedByAPlainOneInTheSecondPass) {
    std::string first = member("m1.obj", "m1", {{"gamma", 1, 1}}, {});
    std::string second = member("m2.obj", "m2", {{"gamma", 1, 2}}, {});
    // The member with the tilde comes first, so the first pass defers gamma there and does not
    // reach m2. The second pass then loads m2 for its plain listing, although m1 defines gamma as
    // well.
    write_library("my.lib", {{first, {"~gamma"}}, {second, {"gamma"}}});
    next_externals = {"gamma"};
    module("main.obj", "main", {{"CODE", "CP", "ROM", 4, {}}});
    link.load_object_file(path("my.lib"));
    core.resolve_externals();
    EXPECT_EQ(defining_module("gamma"), "m2");
    EXPECT_EQ(out.str().find("FATAL"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace velmora::link

namespace velmora::link {
namespace {

TEST_F(Core, OrderByAddressOverlayAndOrderedSpaces) {
    auto* a = module("a.obj", "a",
                     {{"FIRST", "CP", "ROM", 0x10, {}},
                      {"SECOND", "CP", "ROM", 0x08, {}},
                      {"OVL", "CD", "RAM", 8, {}},
                      {"LATER", "CD", "XRAM", 4, {}}});
    auto* b = module("b.obj", "b", {{"OVL", "CD", "RAM", 4, {}}});
    commands("RANGE ROM $100 - $1FF");
    // Turns round the order in the module: SECOND takes 0x100 to 0x107 and FIRST follows at 0x108.
    commands("ORDER BY ADDRESS SECOND, FIRST");
    // The fragments of 8 and 4 units share one base, so the segment takes up 8 units and not 12.
    commands("OVERLAY OVL");
    // The names are spaces here, not segments. XRAM has no range of its own and goes on at 8, the
    // end of the longer overlaid fragment.
    commands("ORDER RAM, XRAM");
    bind();
    EXPECT_EQ(base_of(a, 2), 0x100u);  // SECOND first, then FIRST above it
    EXPECT_EQ(base_of(a, 1), 0x108u);
    EXPECT_EQ(base_of(a, 3), 0u);  // overlaid: one base for both modules
    EXPECT_EQ(base_of(b, 1), 0u);
    EXPECT_EQ(overlays.size(), 1u);  // listed in the map, but asked for: no warning
    // XRAM follows RAM in the order, so it starts where RAM ends.
    EXPECT_EQ(base_of(a, 4), 8u);
    EXPECT_EQ(out.str().find("WARNING"), std::string::npos) << out.str();
}

TEST_F(Core, OrderByAddressOfASpaceOrAnUnknownNameIsIgnored) {
    module("a.obj", "a", {{"CODE", "CP", "ROM", 4, {}}});
    // One name is a space and the other nothing at all. Each is dropped with its own warning and
    // the binding goes on.
    commands("ORDER BY ADDRESS ROM, NOSUCH");
    bind();
    EXPECT_NE(out.str().find("WARNING (742) --> Order by address command not valid for spaces; command ignored "
                             "for space ROM"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("WARNING (742) --> No segment NOSUCH defined; order by address command ignored for "
                             "NOSUCH"),
              std::string::npos)
        << out.str();
}

}  // namespace
}  // namespace velmora::link

namespace velmora::link {
namespace {

TEST_F(Core, SpacesOfAGroupShareItsRangeWithoutOverlapping) {
    auto* a = module("a.obj", "a", {{"CODE", "CP", "PROG", 0x10, {}}, {"VARS", "CD", "DATA", 0x08, {}}});
    // Given after the module, whose sections create the two spaces that GROUP looks up.
    commands("GROUP MEM = PROG, DATA");
    commands("RANGE MEM $200 - $2FF");
    bind();
    EXPECT_EQ(base_of(a, 1), 0x200u);
    // CODE in PROG takes 0x200 to 0x20F of the shared range, so VARS starts behind it.
    EXPECT_EQ(base_of(a, 2), 0x210u);  // not over the code of the other member space
    // The queries accept a group's name and answer for its member spaces together.
    EXPECT_EQ(value_of("BASE OF MEM"), 0x200u);
    EXPECT_EQ(value_of("LOWADDR OF MEM"), 0x200u);
    EXPECT_EQ(value_of("HIGHADDR OF MEM"), 0x2FFu);
    EXPECT_EQ(out.str().find("WARNING"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace velmora::link

namespace velmora::link {
namespace {

TEST_F(Core, ChangeRenamesAndMovesSegments) {
    auto* a = module("a.obj", "a", {{"OLD", "CP", "ROM", 4, {}}, {"MOVEME", "CD", "ROM", 4, {}}});
    commands("RANGE ROM $100 - $1FF");
    commands("RANGE RAM $800 - $8FF");
    // NEW is not a space, so this renames the segment; the next command names a space and so moves
    // the segment there.
    commands("CHANGE OLD = NEW");
    commands("CHANGE MOVEME = RAM");
    // No section of the module lies in RAM, so the space is created by hand before the commands
    // are worked off.
    link.lib.space_id("RAM", std::nullopt);
    bind();
    auto* old = link.lib.find_segment("OLD");
    // The old segment may be gone or may remain without bindings; either is accepted.
    EXPECT_TRUE(!old || old->bindings.empty());
    ASSERT_NE(link.lib.find_segment("NEW"), nullptr);
    EXPECT_EQ(a->section(1)->name, "NEW");
    EXPECT_EQ(base_of(a, 1), 0x100u);
    auto* moved = link.lib.find_binding(a, 2);
    EXPECT_EQ(moved->segment->space->name, "RAM");
    // The address comes from the range of the new space, not from that of ROM.
    EXPECT_EQ(moved->base, 0x800u);
    EXPECT_EQ(out.str().find("WARNING"), std::string::npos) << out.str();
}

TEST_F(Core, CommandsNamingNothingWarn) {
    module("a.obj", "a", {{"CODE", "CP", "ROM", 4, {}}});
    struct Case {
        const char* command;
        const char* warning;
    } cases[] = {
        {"COPY NOSEG ROM", "WARNING (738) --> Segment \"NOSEG\" is not defined."},
        {"COPY CODE NOSPACE", "WARNING (740) --> Space \"NOSPACE\" is not defined."},
        {"SPLITTABLE NOSEG", "WARNING (742) --> WARNING: Invalid segment \"NOSEG\" in SPLITTABLE command"},
        {"CHANGE ROM = NOGROUP", ""},  // a plain rename of the space
    };
    // The commands are recorded first and judged together by the single preprocess_commands call
    // below; no space has to be bound for these warnings.
    for (auto& c : cases) commands(c.command);
    link.lib.space_id("NULL", std::string("~"));
    core.preprocess_commands();
    for (auto& c : cases)
        if (*c.warning) {
            EXPECT_NE(out.str().find(c.warning), std::string::npos) << c.command << "\n" << out.str();
        }
    // CHANGE on a space to an unused name renames it, and the space is then found under that name.
    EXPECT_NE(link.lib.find_space_by_name("NOGROUP"), nullptr);
}

TEST_F(Core, CopiedSplittableSegmentWarnsAndSplittableFragmentsFitApart) {
    auto* a = module("a.obj", "a", {{"PIECES", "CP", "ROM", 0x0C, {}}, {"DATA", "CD", "RAM", 2, {}}});
    auto* b = module("b.obj", "b", {{"PIECES", "CP", "ROM", 0x0C, {}}});
    commands("RANGE ROM 0 - $0F, $20 - $2F");
    commands("COPY DATA ROM");
    commands("SPLITTABLE PIECES, DATA");
    bind();
    // Together 0x18 units fit in no free range; split, each fragment fits.
    EXPECT_EQ(base_of(a, 1), 0u);
    // After the first fragment 4 units are left below 0x10, too few for 0x0C, so the second goes
    // to the next range.
    EXPECT_EQ(base_of(b, 1), 0x20u);
    EXPECT_NE(out.str().find("WARNING (753) --> Segment 'DATA' being copied is splittable"), std::string::npos)
        << out.str();
}

TEST_F(Core, FixrangeLocatesAtTheLowerBound) {
    auto* a = module("a.obj", "a", {{"VEC", "CP", "ROM", 8, {}}});
    commands("FIXRANGE VEC $40 - $7F");
    bind();
    EXPECT_EQ(base_of(a, 1), 0x40u);
    // FIXRANGE claims the whole range: the segment is 8 units long, yet its top is one past $7F
    // and not 0x48.
    EXPECT_EQ(seg("VEC").top, 0x80u);
}

}  // namespace
}  // namespace velmora::link

namespace velmora::link {
namespace {

// Frames are laid out by the call graph: a callee's frame lies behind its caller's, and functions
// that are not active at the same time share addresses.
TEST_F(Core, FramesOfOneThreadFormACompiledStack) {
    link.lib.call_graph = true;
    using test::TestFunction;
    // The last list gives for each function its name, its section numbers and the functions it
    // calls: _n_main owns sections 1 and 2 and calls f and g.
    auto* a = module("a.obj", "a",
                     {{"code", "CP", "ROM", 8, {}},
                      {"F_main", "CD", "RAM", 4, {}},
                      {"F_f", "CD", "RAM", 2, {}},
                      {"F_g", "CD", "RAM", 3, {}},
                      {"F_idle", "CD", "RAM", 5, {}}},
                     8, "VEXA24", {{"_n_main", {1, 2}, {"f", "g"}}, {"f", {3}, {}}, {"g", {4}, {}}, {"idle", {5}, {}}});
    commands("RANGE ROM 0 - $FF");
    commands("RANGE RAM $100 - $1FF");
    // The graph is built from the loaded module and handed to the core before bind(), which uses
    // it to place the frames.
    CallGraph graph(link);
    graph.build_call_graph();
    core.graph = &graph;
    link.options.colour = true;
    bind();
    EXPECT_EQ(base_of(a, 1), 0u);      // code is not a frame: bound as usual
    EXPECT_EQ(base_of(a, 2), 0x100u);  // the root's frame
    EXPECT_EQ(base_of(a, 3), 0x104u);  // callees of one caller share addresses
    EXPECT_EQ(base_of(a, 4), 0x104u);
    EXPECT_EQ(base_of(a, 5), 0u);  // an uncalled function's frame takes no memory
    EXPECT_EQ(link.lib.find_variable("R3", a)->value, 0x104u);
    // The stack's block is no longer free.
    auto* ram = link.lib.find_space_by_name("RAM");
    // The block is 7 units long: 4 for the root and 3 for g, the larger of the two callees. So
    // 0x100 to 0x106 is taken.
    EXPECT_EQ(pairs(ram->free_ranges), (std::vector<std::pair<uint32_t, uint32_t>>{{0x107, 0x1FF}}));
    EXPECT_EQ(out.str().find("WARNING"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace velmora::link

namespace velmora::link {
namespace {

TEST_F(Core, TraceGoesToTheCommandLog) {
    module("a.obj", "a", {{"CODE", "CP", "ROM", 4, {}}});
    link.options.trace = true;
    // A temporary file stands in for the command log, set before the commands so that it is there
    // when they are traced.
    link.command_log = std::tmpfile();
    commands("RANGE ROM $10 - $1F");
    commands("LOCATE NOSUCH AT 5");
    commands("DEFINE size = LENGTH OF CODE + 1");
    bind();
    // Output and input on one FILE need a repositioning in between, and reading has to start at
    // the beginning.
    std::rewind(link.command_log);
    std::string log;
    // The character is held in an int so that EOF stays distinct from a byte of 0xFF.
    for (int c; (c = std::fgetc(link.command_log)) != EOF;) log.push_back(static_cast<char>(c));
    for (const char* line :
         {"# Binding Process #\n", "DEBUG Binding Space: <ROM>\n",
          "DEBUG Binding Relocatable Segment: <CODE> Module: <a>\n", "DEBUG        TEST1 Segment base is in range.\n",
          "DEBUG Set Rn Segment: <CODE>  Module: <a>  R01 (", "# Late Binding Process #\n",
          "DEBUG Locate <NOSUCH> not bound\n", "DEBUG Range <ROM> Numeric (00000010)  : Numeric (0000001F) ",
          "DEBUG Define <size> Length Top of <CODE> (00000014)  - Base of <CODE> (00000010)  ADD Numeric (00000001) "
          "\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

}  // namespace
}  // namespace velmora::link

namespace velmora::link {
namespace {

TEST_F(Core, RangesMergeWithinOneCommandOnly) {
    module("a.obj", "a", {{"CODE", "CP", "ROM", 4, {}}, {"VARS", "CD", "RAM", 4, {}}, {"X", "CD", "XRAM", 4, {}}});
    // The same two ranges are given in one command, in one command in reverse, and in two
    // commands. Only the last form keeps them apart.
    struct Case {
        const char* space;
        std::vector<std::string> commands;
        std::vector<std::pair<uint32_t, uint32_t>> valid;
    } cases[] = {
        {"ROM", {"RANGE ROM 0 - 9, 10 - 20"}, {{0, 20}}},
        {"RAM", {"RANGE RAM 10 - 20, 0 - 9"}, {{0, 20}}},
        {"XRAM", {"RANGE XRAM 0 - 9", "RANGE XRAM 10 - 20"}, {{0, 9}, {10, 20}}},
    };
    for (auto& c : cases)
        for (auto& line : c.commands) commands(line);
    bind();
    for (auto& c : cases) EXPECT_EQ(pairs(link.lib.find_space_by_name(c.space)->valid_ranges), c.valid) << c.space;
    // Two touching free ranges stay two: a segment that needs both does not fit.
    EXPECT_EQ(pairs(link.lib.find_space_by_name("XRAM")->free_ranges),
              (std::vector<std::pair<uint32_t, uint32_t>>{{4, 9}, {10, 20}}));
}

}  // namespace
}  // namespace velmora::link

namespace velmora::link {
namespace {

TEST_F(Core, LocatedSpaceAndLateLocate) {
    auto* a = module("a.obj", "a",
                     {{"CODE", "CP", "ROM", 0x10, {}},
                      {"TAIL", "CP", "ROM", 4, {}},
                      {"REST", "CP", "ROM", 2, {}},
                      {"VARS", "CD", "RAM", 2, {}}});
    // Names a space, not a segment, and sets where the space begins.
    commands("LOCATE RAM AT $400");
    commands("LOCATE CODE AT $100");
    // The end of CODE is 0x10F, so TAIL goes to 0x110.
    commands("LOCATE TAIL AT TOP OF CODE + 1");  // evaluated once CODE is bound
    bind();
    EXPECT_EQ(base_of(a, 1), 0x100u);
    EXPECT_EQ(base_of(a, 2), 0x110u);
    // Located segments do not push the others up: ROM has no range, so its free memory begins at
    // 0.
    EXPECT_EQ(base_of(a, 3), 0u);      // the first free place below
    EXPECT_EQ(base_of(a, 4), 0x400u);  // a located space starts at its address
    EXPECT_EQ(value_of("BASE OF RAM"), 0x400u);
    EXPECT_EQ(out.str().find("WARNING"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace velmora::link
