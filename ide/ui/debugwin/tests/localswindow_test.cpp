// The Locals window over a target of the test's own: the command's words
// into the list, locals leaving and staying in scope, the frame selector.
#include <gtest/gtest.h>

#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "localsbar.h"
#include "watchelement.h"

using namespace debugwintest;

namespace {

std::vector<std::string> topLevel(const LocalsBar& bar) {
    std::vector<std::string> names;
    WatchElementList* list = bar.locals();
    if (!list) return names;
    const int rows = list->countRows();
    for (int row = 0; row < rows; ++row)
        if (const WatchElement* e = list->findByRow(row))
            if (e->getDepth() == 0) names.push_back(e->getExpression());
    return names;
}

TEST(LocalsBarTest, TheCommandsWordsBecomeTheListAndStayingLocalsKeepTheirElements) {
    FakeManager f;
    LocalsBar bar(f.manager);
    struct Step {
        const char* text;
        std::vector<std::string> shown;
    };
    // The "#" form shows its bare name; new locals come last in the
    // command's order; a local out of scope goes.
    const Step steps[] = {
        {"#main(/p/hello.c) count buf ", {"main", "count", "buf"}},
        {"#scale(/p/hello.c) count  x\r\n", {"count", "scale", "x"}},
        {"#scale(m) x count ", {"count", "scale", "x"}},
        {"", {}},
        {"#noparen y ", {"noparen", "y"}},
    };
    WatchElement* count = nullptr;
    for (const Step& step : steps) {
        bar.syncLocals(step.text);
        EXPECT_EQ(topLevel(bar), step.shown) << step.text;
        if (!count && bar.locals()->findByRow(1)) {
            count = bar.locals()->findByRow(1);
            count->setExpanded(true);
        } else if (count && !step.shown.empty() && step.shown[0] == "count") {
            // The same element, still expanded.
            EXPECT_EQ(bar.locals()->findByRow(0), count);
            EXPECT_TRUE(count->isExpanded());
        }
    }
    // Names are fixed: only values can be edited.
    bar.syncLocals("a ");
    EXPECT_FALSE(bar.control().canEdit(0, 0));
    EXPECT_FALSE(bar.control().canEdit(bar.control().rowCount() - 1, 0));
}

TEST(LocalsBarTest, AFetchAsksTheCommandOnlyWhileStoppedAndTheSelectorFollowsTheStack) {
    FakeManager f;
    FakeTarget target;
    registerDebugWindowClasses(f.manager);
    ASSERT_TRUE(f.manager.createDebugBars(false));
    auto* bar = dynamic_cast<LocalsBar*>(f.manager.findBar("Locals"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->barId(), 38002);
    EXPECT_EQ(bar->getCommandId(), 32921);
    bar->fetchData(false);
    EXPECT_EQ(target.commands, std::vector<std::string>{"SHOW WATCH FUNCTION"});

    target.stackText = "scale(3)\nmain()\n\nlast";
    target.selectedFrame = 1;
    bar->redisplay();
    EXPECT_EQ(bar->frames(), (std::vector<std::string>{"scale(3)", "main()", "", "last"}));
    EXPECT_EQ(bar->selectedFrame(), 1);
    bar->onFrameSelected(0);
    EXPECT_EQ(target.selectedFrame, 0);
    bar->onFrameSelected(-1);
    EXPECT_EQ(target.selectedFrame, 0);
    // The selector keeps its list until the next redisplay.
    target.stackText = "main()";
    EXPECT_EQ(bar->frames().size(), 4u);
    bar->redisplay();
    EXPECT_EQ(bar->frames(), std::vector<std::string>{"main()"});
    // A session's start and end leave the list.
    bar->syncLocals("k ");
    f.manager.onDebugEnd();
    EXPECT_EQ(topLevel(*bar), std::vector<std::string>{"k"});
}

}  // namespace

namespace {

// The three columns share the list's width by what their texts need: all
// of them whole when they fit, otherwise the values first.
TEST(WatchColumnsTest, EachColumnFitsItsWidestTextWhenTheListIsWideEnough) {
    const struct {
        int total;
        std::vector<int> wanted, widths;
    } cases[] = {
        {300, {60, 90, 60}, {90, 120, 90}},   // room to spare, shared equally
        {200, {50, 90, 60}, {50, 90, 60}},    // exactly enough
        {190, {50, 90, 70}, {50, 90, 50}},    // short: the values whole, the rest split
        {190, {80, 180, 70}, {47, 95, 48}},   // values capped at half the width
        {190, {120, 20, 120}, {63, 63, 64}},  // the values never below a third
        {0, {10, 10, 10}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const std::vector<int> got = WatchCtrl::fitColumns(c.total, c.wanted);
        EXPECT_EQ(got, c.widths) << c.total;
        if (c.total > 0) EXPECT_EQ(got[0] + got[1] + got[2], c.total);
    }
}

}  // namespace

namespace {

// Once the user sized "Expression" by its divider, that width holds and
// "Value" and "Address" share the rest; a width not less than the list's is
// forgotten, and the columns fit their texts again.
TEST(WatchColumnsTest, TheFirstColumnKeepsTheWidthTheUserGaveIt) {
    WatchCtrl control;
    const std::vector<int> wanted = {60, 90, 60};
    EXPECT_EQ(control.columnWidths(300, wanted), WatchCtrl::fitColumns(300, wanted));
    control.setColumn0Width(150);
    EXPECT_EQ(control.columnWidths(300, wanted), (std::vector<int>{150, 75, 75}));
    EXPECT_EQ(control.columnWidths(301, wanted), (std::vector<int>{150, 75, 75}));  // halves, rounded down
    // A negative width changes nothing.
    EXPECT_EQ(control.columnWidths(-1, wanted), (std::vector<int>{150, 75, 75}));
    EXPECT_EQ(control.column0Width(), 150);
    // The list made narrower than the column: the user's width goes.
    EXPECT_EQ(control.columnWidths(150, wanted), WatchCtrl::fitColumns(150, wanted));
    EXPECT_EQ(control.column0Width(), -1);
    EXPECT_EQ(control.shownWidths(), WatchCtrl::fitColumns(150, wanted));
}

// The header's clicks sort ascending, then descending, then ascending; a
// sort from the menu sets the direction the next click takes.
TEST(WatchColumnsTest, HeaderClicksTakeTurnsAndTheMenuSetsTheNextDirection) {
    WatchCtrl control;
    const struct {
        int menu;  // -1: a header click
        int next;
    } steps[] = {{-1, 1}, {-1, 0}, {-1, 1}, {1, 1}, {-1, 0}, {0, 0}, {-1, 1}};
    for (const auto& s : steps) {
        if (s.menu < 0) control.headerClicked();
        else control.sortByExpression(s.menu);
        EXPECT_EQ(control.nextSortDirection(), s.next);
    }
    // Without a list nothing was sorted.
    EXPECT_EQ(control.sortedDirection(), -1);
}

}  // namespace
