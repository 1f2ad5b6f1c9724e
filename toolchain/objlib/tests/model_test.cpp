// Spaces, segments, groups and section bindings.
#include <gtest/gtest.h>

#include "fixture.h"

namespace velmora::objlib::test {
namespace {

// Reads short record texts into modules and checks the spaces, segments and groups they leave in
// the context. read() writes the text to a file, opens it as the next module and reads its records
// to the end; the tests then look things up through the context. One context serves every module
// of a test, so a later read meets what an earlier one made. The host's fatals pile up as well, so
// later checks look at the last one.
struct ModelTest : ::testing::Test {
    TestHost host;
    OmContext lib{host};
    TempDir dir;
    int files = 0;

    // Each file takes the next number and name, since a number that is still open is refused.
    OmModule* read(const std::string& text) {
        auto bytes = obj(text + " E1");
        OmModule* m = open_bytes(lib, dir, bytes, files + 1, "s" + std::to_string(files + 1) + ".obj");
        ++files;
        read_records_to_end(lib, m);
        return m;
    }
};

TEST_F(ModelTest, LocalSpacesMapToGlobalSpacesByName) {
    OmModule* a = read("FB #1 'CODE' 'C'");
    // The same name in another case joins the first module's space, which keeps its own spelling
    // and second name.
    OmModule* b = read("FB #1 'code'");
    EXPECT_EQ(lib.local_space(a, 1), lib.local_space(b, 1));
    EXPECT_EQ(lib.spaces().size(), 1u);
    EXPECT_EQ(lib.local_space(a, 1)->number, 1);
    EXPECT_EQ(lib.local_space(a, 1)->second_name, "C");
    EXPECT_EQ(*lib.local_space_name(b, 1), "CODE");
    EXPECT_EQ(lib.local_space_number(b, "Code"), 1u);
    EXPECT_EQ(lib.find_space_by_number(1), lib.find_space_by_name("CODE"));
    // One name under two local numbers is fatal 9; one local number given twice is fatal 10.
    read("FB #1 'DATA' FB #2 'DATA'");
    EXPECT_EQ(host.fatal_numbers(), std::vector<int>{9});
    read("FB #3 'X' FB #3 'X'");
    EXPECT_EQ(host.fatal_numbers().back(), 10);
    read("FB #0 'Z'");
    EXPECT_EQ(host.warning_numbers(), std::vector<int>{14});
    EXPECT_EQ(host.warning_args[0], "0");
}

TEST_F(ModelTest, DefaultSpaceTakesTheNameGivenLater) {
    // The section refers to space 4 before the FB record names it, so a space is made on the spot;
    // the FB record must then rename that one, not add a second.
    OmModule* m = read("E6 #1 C3 D0 'CODE' #0 #0 #4 FB #4 'ROM'");
    OmSpace* s = lib.local_space(m, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, "ROM");
    EXPECT_EQ(lib.space_of_segment_name("code"), s);
    EXPECT_EQ(lib.find_segment("CODE", s)->name, "CODE");
    EXPECT_TRUE(host.fatals.empty());
}

TEST_F(ModelTest, SegmentsCollectBindingsOfEveryModule) {
    OmModule* a = read("FB #1 'ROM' E6 #1 C3 D0 'CODE' #0 #0 #1 E6 #2 C3 C4 #0 #0 #0 #1");
    OmModule* b = read("FB #1 'ROM' E6 #3 C3 D0 'CODE' #0 #0 #1");
    OmSegment* code = lib.find_segment("CODE");
    ASSERT_EQ(code->bindings.size(), 2u);
    EXPECT_EQ(code->bindings[0]->module, a);
    EXPECT_EQ(code->bindings[1]->module, b);
    EXPECT_EQ(code->bindings[1]->section, 3u);
    EXPECT_EQ(a->section(1)->segment_number, code->number);
    EXPECT_EQ(lib.find_segment("Segment_2")->bindings.size(), 1u);  // ST without a name
    EXPECT_EQ(lib.find_binding(b, 3), code->bindings[1].get());
    EXPECT_EQ(lib.find_binding(b, 3), code->bindings[1].get());
    EXPECT_EQ(lib.find_binding(b, 9), nullptr);
    EXPECT_EQ(lib.segment_type_text(code), "normal code");

    lib.close_module(a);
    // A segment lasts as long as some module binds it: code stays through b's binding, while
    // Segment_2 had only a's.
    EXPECT_EQ(code->bindings.size(), 1u);
    EXPECT_EQ(lib.find_segment("Segment_2"), nullptr);  // left without bindings
    lib.close_module(b);
    EXPECT_TRUE(lib.spaces().empty());
    lib.space_id("AGAIN", std::nullopt);
    EXPECT_EQ(lib.spaces().front()->number, 1);  // numbering starts again
}

TEST_F(ModelTest, GroupsOfSpaces) {
    // ROM refers to group 1, which is declared; RAM refers to group 2, which no FD record
    // declares.
    OmModule* m = read("FD #1 'ALL' FB #1 'ROM' 'R' #1 FB #2 'RAM' 'D' #2");
    OmGroup* all = lib.local_group(m, 1);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->spaces.size(), 1u);
    EXPECT_EQ(lib.find_space_by_name("ROM")->group, all);
    OmGroup* made = lib.local_group(m, 2);  // made for the space record
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "* Default_2 *");
    EXPECT_EQ(*lib.local_group_name(m, 2), "* Default_2 *");
    EXPECT_EQ(lib.local_group_number(m, "all"), 1u);
    EXPECT_EQ(lib.find_group("ALL"), all);
    EXPECT_EQ(lib.find_group_by_number(2), made);
    read("FD #1 'G' FD #1 'G'");
    EXPECT_EQ(host.fatal_numbers(), std::vector<int>{20});
    read("FD #1 'H' FD #2 'H'");
    EXPECT_EQ(host.fatal_numbers().back(), 19);
    // RAM is the group's only space, so taking it out removes the group and its local number too.
    lib.remove_space_from_group(made, lib.find_space_by_name("RAM"));
    EXPECT_EQ(lib.find_group_by_number(2), nullptr);
    EXPECT_EQ(lib.local_group(m, 2), nullptr);
    lib.add_space_to_group(nullptr, nullptr);
    lib.add_space_to_group(all, nullptr);
    EXPECT_EQ(host.fatal_numbers().back(), 62);
}

TEST_F(ModelTest, NullSpaceAndHighestEnd) {
    lib.space_id("NULL", std::string("~"));
    ASSERT_NE(lib.null_space(), nullptr);
    EXPECT_EQ(lib.null_space()->second_name, "~");
    OmSpace* s = lib.find_space_by_number(static_cast<uint32_t>(lib.space_id("ROM", std::nullopt)));
    s->valid_ranges = {{0, 0x7FFF}, {0x8000, 0xBFFF}};
    s->free_ranges = {{0x100, 0x1FF}};
    // The higher of the valid ends 0x7FFF and 0xBFFF; joining a group that reaches 0xFFFFFF raises
    // the answer.
    EXPECT_EQ(lib.space_highest_end(s), 0xBFFFu);
    OmGroup* g = lib.find_group_by_number(static_cast<uint32_t>(lib.group_id("G", std::nullopt)));
    g->ranges = {{0, 0xFFFFFF}};
    lib.add_space_to_group(g, s);
    EXPECT_EQ(lib.space_highest_end(s), 0xFFFFFFu);
    EXPECT_EQ(OmContext::list_max_value({}), 0u);
}

TEST_F(ModelTest, CopySegmentNeedsItsBinding) {
    // No E6 record came first, so the module has no binding for the FC record to use; besides the
    // fatal, the host is asked to exit with -1.
    read("FB #1 'ROM' FC 'ROM' #7 #256");
    EXPECT_EQ(host.fatal_numbers(), std::vector<int>{70});
    EXPECT_EQ(host.exits, std::vector<int>{-1});
}

}  // namespace
}  // namespace velmora::objlib::test
