// The Locals and Special Function Registers windows over a C program
// stopped on the simulator: main's locals listed by the command language
// and their values as the target holds them (read back through the target
// link), new values after a step; the CPU's peripheral groups offered.
#include <gtest/gtest.h>

#include "cmdactions.h"
#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "localsbar.h"
#include "project.h"
#include "session_fixture.h"
#include "sfrbar.h"
#include "watchelement.h"

using namespace debugtest;
using debugwintest::FakeManager;

namespace {

const char* const kCountC =
    "int twice(int v)\n"
    "{\n"
    "    return v + v;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    volatile int i;\n"
    "    volatile int sum = 0;\n"
    "    for (i = 1; i <= 3; i++)\n"
    "        sum += twice(i);\n"
    "    return sum;\n"
    "}\n";

class LocalsSession : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        velmora::cmdactions::installDebuggerCommandActions();
        registerDebugWindowClasses(f.manager);
        ASSERT_TRUE(f.manager.createDebugBars(false));
        for (const char* title : {"Locals", "Special Function Registers"})
            f.manager.showBar(f.manager.findBar(title), true);
        locals = dynamic_cast<LocalsBar*>(f.manager.findBar("Locals"));
        sfr = dynamic_cast<SpecialFunctionRegBar*>(f.manager.findBar("Special Function Registers"));
        sfr->edit().setVisibleSize(100, 10);
    }
    void TearDown() override {
        f.manager.onDebugEnd();
        SessionTest::TearDown();
    }
    void refresh() {
        f.manager.fetchVisibleBars(false);
        f.queue.pump();
    }
    const WatchElement* local(const std::string& name) {
        WatchElementList* list = locals->locals();
        const int rows = list ? list->countRows() : 0;
        for (int row = 0; row < rows; ++row)
            if (const WatchElement* e = list->findByRow(row); e && e->getExpression() == name) return e;
        return nullptr;
    }
    // What the target holds in the variable, by the command language's
    // address of it and the link.
    long targetValue(const std::string& name) {
        return std::stol(local(name)->getValueText(), nullptr, WatchBar::hexadecimalDisplay() ? 16 : 10);
    }
    FakeManager f;
    LocalsBar* locals = nullptr;
    SpecialFunctionRegBar* sfr = nullptr;
};

TEST_F(LocalsSession, MainsLocalsShowWithTheirValuesAndTheSfrGroupsAreOffered) {
    ASSERT_NE(makeProject("count", "Standard", "count.c", kCountC), nullptr);
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    f.manager.onDebugStart();
    for (const char* title : {"Locals", "Special Function Registers"})
        f.manager.showBar(f.manager.findBar(title), true);
    // Over "sum = 0" and into the loop, to the line that adds.
    for (int n = 0; n < 6 && stopLine() != "count.c:10"; ++n) ASSERT_TRUE(step(Debugger::kStepOver));
    ASSERT_EQ(stopLine(), "count.c:10");
    refresh();
    ASSERT_NE(local("i"), nullptr);
    ASSERT_NE(local("sum"), nullptr);
    ASSERT_NE(local("main"), nullptr);  // the scope's function, by its bare name
    EXPECT_EQ(local("v"), nullptr);
    EXPECT_EQ(targetValue("i"), 1);
    // Round the loop to its end: i and sum as the program computed them.
    for (int n = 0; n < 20 && stopLine() != "count.c:11"; ++n) ASSERT_TRUE(step(Debugger::kStepOver));
    ASSERT_EQ(stopLine(), "count.c:11");
    refresh();
    EXPECT_EQ(targetValue("i"), 4);
    EXPECT_EQ(targetValue("sum"), 2 + 4 + 6);
    EXPECT_TRUE(locals->control().isValueChanged(*local("i")));
    EXPECT_FALSE(locals->frames().empty());
    EXPECT_EQ(locals->frames()[0].rfind("main(", 0), 0u) << locals->frames()[0];

    // The peripherals' groups, "standard" left out.
    const auto& box = sfr->groupBox();
    for (const char* group : {"UART0", "UART1", "TMR0", "TMR1", "TMR2", "TMR3"})
        EXPECT_NE(std::find(box.begin(), box.end(), group), box.end()) << group;
    for (const std::string& group : box) EXPECT_NE(group, "standard");
    EXPECT_FALSE(sfr->currentGroup().empty());
}

// A value is red only against what the window showed before in the same
// function: the first display after the stop is all black, however the
// values were read before the session reached it; a step that changes a
// local marks it, the one that stays the same stays black.
TEST_F(LocalsSession, TheFirstDisplayOfAStopIsBlackAndAStepMarksOnlyWhatChanged) {
    ASSERT_NE(makeProject("count", "Standard", "count.c", kCountC), nullptr);
    f.manager.onDebugStart();
    for (const char* title : {"Locals", "Special Function Registers"})
        f.manager.showBar(f.manager.findBar(title), true);
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    refresh();
    ASSERT_NE(local("main"), nullptr);
    for (const char* name : {"main", "i", "sum"})
        EXPECT_FALSE(locals->control().isValueChanged(*local(name))) << name << " at " << stopLine();
    for (int n = 0; n < 6 && stopLine() != "count.c:10"; ++n) {
        ASSERT_TRUE(step(Debugger::kStepOver));
        if (n == 0) {
            refresh();
            ASSERT_NE(local("main"), nullptr);
            for (const char* name : {"main", "i", "sum"})
                EXPECT_FALSE(locals->control().isValueChanged(*local(name))) << name << " at " << stopLine();
        }
    }
    ASSERT_EQ(stopLine(), "count.c:10");
    refresh();
    ASSERT_NE(local("i"), nullptr);
    // Round the loop to its end: i and sum new, main's address the same.
    for (int n = 0; n < 20 && stopLine() != "count.c:11"; ++n) ASSERT_TRUE(step(Debugger::kStepOver));
    refresh();
    ASSERT_EQ(targetValue("i"), 4);
    EXPECT_TRUE(locals->control().isValueChanged(*local("i")));
    EXPECT_TRUE(locals->control().isValueChanged(*local("sum")));
    EXPECT_FALSE(locals->control().isValueChanged(*local("main")));
    // Read again in the other radix: the texts differ, the values do not,
    // so the marks stay as the step left them.
    locals->showValuesInRadix(WatchBar::hexadecimalDisplay() ? 10 : 16);
    EXPECT_TRUE(locals->control().isValueChanged(*local("i")));
    EXPECT_FALSE(locals->control().isValueChanged(*local("main")));
    locals->showValuesInRadix(WatchBar::hexadecimalDisplay() ? 10 : 16);
}

}  // namespace
