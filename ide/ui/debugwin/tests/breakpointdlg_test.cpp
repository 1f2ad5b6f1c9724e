// The Breakpoints dialog: the row texts, and that only OK applies the
// removals and the check boxes.
#include <gtest/gtest.h>

#include "breakpoint.h"
#include "breakpointdlg.h"
#include "breakpointmanager.h"

namespace {

// Checks the texts of the dialog's rows, then that removals and check boxes wait in the dialog
// until onOk or a successful goToCode hands them to the BreakpointManager. The fixture empties the
// manager before and after a test, because breakpoints left over would appear as extra rows. Tests
// change the rows directly, as the user would, and compare the manager's numbers and enabled flags
// afterwards.
struct BreakpointDlgTest : ::testing::Test {
    BreakpointManager* manager = BreakpointManager::acquire();
    BreakpointDlgTest() { manager->removeAll(); }
    ~BreakpointDlgTest() override {
        // Has to come before release(), after which the pointer is no longer used.
        manager->removeAll();
        BreakpointManager::release();
    }
    std::vector<int> enabledOnes() {
        std::vector<int> numbers;
        for (int n : manager->getAll())
            if (manager->getBreakpoint(n)->enabled) numbers.push_back(n);
        return numbers;
    }
};

}  // namespace

TEST_F(BreakpointDlgTest, RowTextsByKind) {
    Breakpoint line("/p/hello.c", 42);
    Breakpoint bare(0x1F3u);
    bare.preserveType = Breakpoint::kAddress;
    bare.addressText.clear();
    Breakpoint named = bare;
    named.addressText = "C:0001F3";
    Breakpoint symbol("/p/hello.c", 0);
    symbol.preserveType = Breakpoint::kSymbol;
    symbol.symbol = "scale";
    const std::pair<const Breakpoint*, const char*> cases[] = {
        {&line, "[003] /p/hello.c:42"},
        {&bare, "[003] 01f3"},
        {&named, "[003] C:0001F3"},
        {&symbol, "[003] /p/hello.c:scale"},
    };
    // Numbers are padded to three digits and bare addresses to four, so 3 and 0x1F3 give "[003]
    // 01f3"; longer ones, such as 1234 and 0x12345 below, keep all their digits.
    for (const auto& [b, text] : cases) EXPECT_EQ(BreakpointDlg::rowText(3, *b), text);
    bare.address = 0x12345;
    EXPECT_EQ(BreakpointDlg::rowText(1234, bare), "[1234] 12345");
}

TEST_F(BreakpointDlgTest, OnlyOkAppliesRemovalsAndCheckBoxes) {
    const int a = manager->addBreakpoint(Breakpoint("/p/a.c", 10));
    const int b = manager->addBreakpoint(Breakpoint("/p/a.c", 20));
    {
        // This dialog is destroyed at the end of the block without onOk, so both breakpoints must
        // survive, still enabled.
        BreakpointDlg d;
        d.initDialog();
        ASSERT_EQ(d.rows().size(), 2u);
        EXPECT_TRUE(d.rows()[0].checked);
        d.rows()[0].selected = true;
        d.removeSelected();
        d.enableAll(false);
        // Cancel: the dialog goes away without OK.
    }
    EXPECT_EQ(manager->getAll(), (std::vector<int>{a, b}));
    EXPECT_EQ(enabledOnes(), (std::vector<int>{a, b}));

    BreakpointDlg d;
    d.initDialog();
    d.rows()[0].selected = true;
    d.removeSelected();
    d.enableAll(false);
    d.onOk();
    // The row of a was removed and the row of b unticked, so b stays in the manager but disabled.
    EXPECT_EQ(manager->getAll(), std::vector<int>{b});
    EXPECT_TRUE(enabledOnes().empty());

    // Go to Code: nothing without a focused row, or when the file does not
    // show the line; OK when it does.
    BreakpointDlg g;
    g.initDialog();
    std::vector<std::pair<std::string, int>> shown;
    // The hook captures this by reference, so its answer can be changed between calls.
    bool fileHasLine = false;
    g.goToSource = [&](const std::string& path, int line) {
        shown.emplace_back(path, line);
        return fileHasLine;
    };
    EXPECT_FALSE(g.goToCode());
    g.rows()[0].focused = true;
    // Ticks b in the dialog alone. The goToCode that fails must not carry this to the manager; the
    // one that succeeds must.
    g.enableAll(true);
    EXPECT_FALSE(g.goToCode());
    EXPECT_TRUE(enabledOnes().empty());
    fileHasLine = true;
    EXPECT_TRUE(g.goToCode());
    EXPECT_EQ(shown.back(), std::make_pair(std::string("/p/a.c"), 20));
    EXPECT_EQ(enabledOnes(), std::vector<int>{b});

    BreakpointDlg all;
    all.initDialog();
    all.removeAll();
    EXPECT_TRUE(all.rows().empty());
    all.onOk();
    EXPECT_TRUE(manager->getAll().empty());
    // The rows and the manager are already empty here; removing and confirming once more must do
    // no harm.
    all.removeAll();
    all.onOk();
}
