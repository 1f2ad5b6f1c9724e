// The call-graph pass: levels, recursion, frame levels per space, shared
// frame sizes and the binding order it leaves, from modules that carry
// call-graph records.
#include "callgraph.h"
#include "hexout_fixture.h"

namespace velmora::link::test {
namespace {

// Builds call graphs from small in-memory modules and checks the levels, recursion marks, frame
// sizes and binding order that come out. A test first adds its modules, through program() or
// module(), then calls build_call_graph() once, and only then looks functions up with node(). The
// graph is bound to the fixture's link, so both see the same modules and library settings.
struct CallGraphTest : OutputTest {
    CallGraph graph{link};
    void SetUp() override {
        OutputTest::SetUp();
        link.lib.call_graph = true;
    }
    CallNode* node(const std::string& name) {
        for (auto& n : graph.nodes)
            if (n->name() == name) return n.get();
        // ADD_FAILURE marks the test failed but lets it run on, so a node must still be returned
        // for the caller to dereference.
        ADD_FAILURE() << "no node " << name;
        static CallNode none;
        return &none;
    }
    // One code section per function, named after it.
    void program(const std::string& file, const std::vector<TestFunction>& functions) {
        std::vector<TestSection> sections;
        std::vector<TestFunction> fs = functions;
        for (size_t i = 0; i < functions.size(); ++i) {
            sections.push_back({"code_" + functions[i].name, "CP", "ROM", 2, {}});
            // Section numbers count from 1 in the order of the module's list: function 0 names
            // section 1.
            fs[i].sections = {static_cast<uint32_t>(i + 1)};
        }
        // A failed ASSERT returns from this helper only; the test body goes on after it.
        ASSERT_NE(module(file, file, sections, 8, "VEXA24", fs), nullptr);
    }
};

TEST_F(CallGraphTest, ThreadsGetLevelsOfTheirOwnAndCalleesGoDeeper) {
    // x is called by f and by k. The longest path, main-f-g-k-x, sets its level, so it lands at 6,
    // below k at 5, and not at 4 beside g. _i_tick has no caller and takes a level of its own
    // between main and f.
    program("a.obj", {{"main", {}, {"f"}},
                      {"_i_tick", {}, {}},
                      {"f", {}, {"g", "x"}},
                      {"g", {}, {"k"}},
                      {"k", {}, {"x"}},
                      {"x", {}, {}}});
    graph.build_call_graph();
    struct Case {
        const char* name;
        int level;
    } cases[] = {{"main", 1}, {"_i_tick", 2}, {"f", 3}, {"g", 4}, {"k", 5}, {"x", 6}};
    for (auto& c : cases) EXPECT_EQ(node(c.name)->level, c.level) << c.name;
    EXPECT_FALSE(graph.recursion_present);
    EXPECT_EQ(node("x")->call_count, 2u);
    // levels is indexed from 0 while level numbers start at 1, so levels[0] holds level 1.
    ASSERT_EQ(graph.levels.size(), 6u);
    EXPECT_EQ(graph.levels[0].functions.front()->name(), "main");
    // Every function reachable from main is in its set.
    for (const char* reached : {"f", "g", "k", "x"})
        EXPECT_TRUE(nodeset_has(node("main")->callees, node(reached)->number));
    EXPECT_FALSE(nodeset_has(node("main")->callees, node("_i_tick")->number));
}

TEST_F(CallGraphTest, RecursionIsMarkedAndGetsNoFrameLevel) {
    // r calls itself, a and b call each other, and main calls into both cycles without being on
    // one.
    program("r.obj", {{"main", {}, {"r", "a"}}, {"r", {}, {"r"}}, {"a", {}, {"b"}}, {"b", {}, {"a"}}});
    graph.build_call_graph();
    EXPECT_TRUE(graph.recursion_present);
    EXPECT_TRUE(node("r")->recursive);
    EXPECT_TRUE(node("a")->recursive);  // through b
    EXPECT_TRUE(node("b")->recursive);
    EXPECT_FALSE(node("main")->recursive);
    EXPECT_EQ(node("main")->level, 1);
    for (const char* f : {"r", "a", "b"})
        for (auto& ref : node(f)->sections) EXPECT_EQ(ref.level, 0) << f;
    EXPECT_EQ(node("main")->sections.front().level, 1);
}

TEST_F(CallGraphTest, FramesOfOneLevelShareTheirSegment) {
    // f1 lists section 3, its code, and then section 2, its 4-byte FRAME. f2 is defined only in
    // the second module, and "nowhere" in neither.
    ASSERT_NE(
        module("a.obj", "a",
               {{"code_main", "CP", "ROM", 2, {}}, {"FRAME", "CD", "RAM", 4, {}}, {"code_f1", "CP", "ROM", 2, {}}}, 8,
               "VEXA24", {{"main", {1}, {"f1", "f2", "nowhere"}}, {"f1", {3, 2}, {}}}),
        nullptr);
    ASSERT_NE(module("b.obj", "b", {{"FRAME", "CD", "RAM", 10, {}}, {"code_f2", "CP", "ROM", 2, {}}}, 8, "VEXA24",
                     {{"f2", {2, 1}, {}}}),
              nullptr);
    graph.build_call_graph();
    EXPECT_EQ(node("f1")->level, 2);
    EXPECT_EQ(node("f2")->level, 2);
    auto* ram = link.lib.find_space_by_name("RAM");
    auto& records = graph.space_levels[ram];
    // main has no RAM section, so level 2 is the only record; its largest frame is the greater of
    // 4 and 10.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].number, 2);
    EXPECT_EQ(records[0].largest_frame, 10u);
    EXPECT_EQ(records[0].functions.size(), 2u);
    auto frame_of = [&](const char* f) {
        for (auto& ref : node(f)->sections)
            if (ref.fragment->module->section(ref.fragment->section)->name == "FRAME") return ref.frame_size;
        // Matches neither expected size, so a function without a FRAME section fails the checks
        // below.
        return 0xFFFFFFFFu;
    };
    EXPECT_EQ(frame_of("f1"), 4u);
    EXPECT_EQ(frame_of("f2"), 10u);
    // The frame segment is on RAM's binding order once; the code segments
    // are on ROM's, level by level.
    auto& ram_order = link.model.space(ram).binding_order;
    // Both modules bring a FRAME section, yet the segment is listed once.
    ASSERT_EQ(ram_order.size(), 1u);
    EXPECT_EQ(ram_order[0]->name, "FRAME");
    auto& rom_order = link.model.space(link.lib.find_space_by_name("ROM")).binding_order;
    ASSERT_EQ(rom_order.size(), 3u);
    // Only main's place is pinned; f1 and f2 share a level and their order is left open.
    EXPECT_EQ(rom_order[0]->name, "code_main");
}

TEST_F(CallGraphTest, CalleeInTheCallersModuleWins) {
    program("a.obj", {{"main", {}, {"helper"}}, {"helper", {}, {}}});
    program("b.obj", {{"other", {}, {"helper"}}, {"helper", {}, {}}});
    graph.build_call_graph();
    CallNode* a_helper = nullptr;
    CallNode* b_helper = nullptr;
    // The conditional picks which pointer to assign; program() uses the file name as the module
    // name too.
    for (auto& n : graph.nodes)
        if (n->name() == "helper") (n->function->module->module_name == "a.obj" ? a_helper : b_helper) = n.get();
    ASSERT_TRUE(a_helper && b_helper);
    // Were both calls bound to one helper, it would have two callers here or none.
    EXPECT_EQ(a_helper->callers.size(), 1u);
    EXPECT_EQ(a_helper->callers[0]->name(), "main");
    EXPECT_EQ(b_helper->callers[0]->name(), "other");
}

}  // namespace
}  // namespace velmora::link::test
