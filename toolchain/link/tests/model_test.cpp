// The linker's data model.
#include <gtest/gtest.h>

#include "link.h"

namespace velmora::link {
namespace {

TEST(LinkModel, NodeSets) {
    NodeSet a(20), b(20);
    nodeset_add(a, 1);
    nodeset_add(a, 9);
    nodeset_add(a, 0);  // nothing
    // Nodes count from 1 and fill each byte from its highest bit, so node 1 is 0x80 of byte 0 and
    // node 9 is 0x80 of byte 1. Node 0 stands for no node. Twenty nodes need three bytes.
    EXPECT_EQ(a.bytes[0], 0x80);
    EXPECT_EQ(a.bytes[1], 0x80);
    EXPECT_TRUE(nodeset_has(a, 9));
    EXPECT_FALSE(nodeset_has(a, 0));
    EXPECT_FALSE(nodeset_has(a, 2));
    nodeset_add(b, 2);
    // The result tells whether a gained a node, so merging the same set a second time gives false.
    EXPECT_TRUE(nodeset_merge(a, b));
    EXPECT_FALSE(nodeset_merge(a, b));
    EXPECT_TRUE(nodeset_has_first(a, 2));
    EXPECT_FALSE(nodeset_has_first(a, 3));
    EXPECT_FALSE(nodeset_has_first(a, 0));
    EXPECT_EQ(a.bytes.size(), 3u);
}

TEST(LinkModel, SectionTypesByName) {
    struct Case {
        // Case does not matter, and text after a full match is ignored, as in "ASRfoo". A longer
        // form that fails does not fall back to a shorter one: "EAX" has no type although "E" has.
        const char* name;
        std::optional<int> type;
    } cases[] = {
        {"asp", 1}, {"ASRfoo", 2}, {"ASD", 3}, {"EAP", 4},  {"EAR", 5}, {"EAD", 6}, {"ZCP", 7}, {"ZCR", 8}, {"ZCD", 9},
        {"CP", 10}, {"CR", 11},    {"cd", 12}, {"B", 13},   {"EX", 14}, {"E", 14},  {"M", 15},  {"EZ", 16}, {"T", 17},
        {"ZM", 18}, {"AX", {}},    {"CX", {}}, {"EAX", {}}, {"ZQ", {}}, {"Q", {}},  {"", {}},
    };
    for (auto& c : cases) EXPECT_EQ(section_type_of_name(c.name), c.type) << c.name;
}

TEST(LinkModel, RangesStaySorted) {
    std::vector<AddressRange> list;
    insert_range(list, new_value_pair(0x200, 0x2FF));
    insert_range(list, new_value_pair(0x000, 0x0FF));
    insert_range(list, new_value_pair(0x100, 0x1FF));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].low, 0x000u);
    EXPECT_EQ(list[1].low, 0x100u);
    EXPECT_EQ(list[2].high, 0x2FFu);
    // The pair is kept as given, not swapped, so a low above its high can mark a forbidden range.
    AddressRange forbidden = new_value_pair(1, 0);
    EXPECT_LT(forbidden.high, forbidden.low);
}

TEST(LinkModel, LinkerFactsHangOnLibraryRecords) {
    objlib::OmSpace space;
    objlib::OmSegment seg;
    objlib::OmGroup group;
    LinkModel model;
    LinkSpace& ls = model.space(&space);
    ls.maxlength = 100;
    // The first request creates the entry and later ones return the same object, so values set
    // through the reference persist.
    EXPECT_EQ(&model.space(&space), &ls);
    EXPECT_EQ(model.space(&space).maxlength, 100u);
    EXPECT_EQ(model.segment(&seg).number, 1u);
    EXPECT_EQ(model.group(&group).group, &group);
    CopyTarget& t = model.add_copy_target(&seg, "ROM", 1, 0x8000);
    EXPECT_EQ(t.at_address, 0x8000u);
    // Space names are compared without regard to case, so "rom" finds the target made for "ROM".
    CopyTarget& again = model.add_copy_target(&seg, "rom", 0, 0);
    EXPECT_EQ(again.at_address, 0x8000u);  // the existing one, unchanged
    // A new target goes to the front of the list.
    model.add_copy_target(&seg, "RAM", 0, 0);
    EXPECT_EQ(model.segment(&seg).copy_targets.front().space_name, "RAM");
    model.type_limits[3].maxlength = 9;
    model.clear_type_limits();
    EXPECT_EQ(model.type_limits[3].maxlength, 0u);
}

}  // namespace
}  // namespace velmora::link
