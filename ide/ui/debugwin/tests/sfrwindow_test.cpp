// The Special Function Registers windows over a CPU and a target of the
// test's own: the group box, the saved group, the reads by group index,
// the address under the mouse and Enter.
#include <gtest/gtest.h>

#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "sfrbar.h"

using namespace debugwintest;

namespace {

class GroupTarget : public FakeTarget {
public:
    std::map<unsigned, std::string> groupText;
    std::vector<unsigned> reads;
    bool readRegisterGroupText(std::string& text, unsigned group) override {
        reads.push_back(group);
        auto it = groupText.find(group);
        if (it == groupText.end()) return false;
        text = it->second;
        return true;
    }
};

class SfrTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpecialFunctionRegBar::clearGroups();
        SpecialFunctionRegBar::cpuGroupNames = [this](std::vector<std::string>& names) {
            names = cpuGroups;
            return true;
        };
        SpecialFunctionRegBar::registerAddress = [this](const std::string& name, int& address) {
            auto it = addresses.find(name);
            address = it == addresses.end() ? 0 : it->second;
            return true;
        };
        registerDebugWindowClasses(f.manager);
        ASSERT_TRUE(f.manager.createDebugBars(false));
        target.groupText = {{1, "TMR0_CTL=05 TMR0_RR=1234\r"}, {2, "U0THR=41\r"}, {3, "U1THR=42\r"}, {0, "A=00\r"}};
    }
    void TearDown() override {
        SpecialFunctionRegBar::cpuGroupNames = nullptr;
        SpecialFunctionRegBar::registerAddress = nullptr;
        SpecialFunctionRegBar::clearGroups();
    }
    SpecialFunctionRegBar* bar(int n = 0) {
        const std::string title =
            n == 0 ? "Special Function Registers" : "Special Function Registers (" + std::to_string(n + 1) + ")";
        auto* b = dynamic_cast<SpecialFunctionRegBar*>(f.manager.findBar(title));
        b->edit().setVisibleSize(80, 10);
        f.manager.showBar(b, true);
        return b;
    }
    FakeManager f;
    GroupTarget target;
    std::vector<std::string> cpuGroups = {"standard", "TMR0", "UART0", "uart1", "TMR1"};
    std::map<std::string, int> addresses = {{"TMR0_CTL", 0x80}, {"TMR0_RR", 0x181}};
};

TEST_F(SfrTest, TheBoxListsEveryGroupButStandardAndAnEmptySavedNameShowsTheFirstAboveZero) {
    SpecialFunctionRegBar* b = bar();
    b->clearData();
    // Sorted without regard to case; "standard" never listed.
    EXPECT_EQ(b->groupBox(), (std::vector<std::string>{"TMR0", "TMR1", "UART0", "uart1"}));
    // Byte-wise the first name above index 0 is TMR0 (index 1).
    EXPECT_EQ(b->currentGroup(), "TMR0");
    EXPECT_EQ(b->groupBoxSelection(), 0);
    ASSERT_FALSE(target.reads.empty());
    EXPECT_EQ(target.reads.back(), 1u);
    // Laid out as the Registers window does: the line's fields as wide as
    // its widest.
    EXPECT_EQ(b->edit().text().substr(0, 26), "TMR0_CTL= 05  TMR0_RR=1234");

    // The box's choice reads that group by its index in the description.
    b->onGroupSelected(3);
    EXPECT_EQ(b->currentGroup(), "uart1");
    EXPECT_EQ(target.reads.back(), 3u);
    EXPECT_NE(b->edit().text().find("U1THR=42"), std::string::npos);
}

TEST_F(SfrTest, EachWindowKeepsItsOwnGroupAndASavedStandardIsStillShown) {
    SpecialFunctionRegBar* one = bar(0);
    SpecialFunctionRegBar* two = bar(1);
    EXPECT_EQ(two->barId(), 38121);
    one->clearData();
    two->clearData();
    two->onGroupSelected(2);
    f.manager.onDebugEnd();
    EXPECT_EQ(one->savedGroup(), "TMR0");
    EXPECT_EQ(two->savedGroup(), "UART0");
    // At the next start each restores its own; a group the CPU lost falls
    // back to the first above index 0.
    cpuGroups = {"standard", "UART0", "TMR0"};
    f.manager.showBar(one, true);
    f.manager.showBar(two, true);
    one->clearData();
    two->clearData();
    EXPECT_EQ(one->currentGroup(), "TMR0");
    EXPECT_EQ(two->currentGroup(), "UART0");
    EXPECT_EQ(target.reads.back(), 1u);  // UART0 moved to index 1
    two->selectGroup("NOSUCH");
    EXPECT_EQ(two->currentGroup(), "TMR0");  // the first above index 0 by name
    EXPECT_EQ(target.reads.back(), 2u);

    // "standard" is not in the box, but the map holds it.
    one->selectGroup("standard");
    EXPECT_EQ(one->currentGroup(), "standard");
    EXPECT_EQ(target.reads.back(), 0u);
}

TEST_F(SfrTest, TheMouseShowsTheAddressOfTheFieldUnderItAndFailedReadsKeepTheValues) {
    SpecialFunctionRegBar* b = bar();
    b->clearData();
    const std::string text = b->edit().text();
    ASSERT_EQ(text.substr(0, 26), "TMR0_CTL= 05  TMR0_RR=1234");
    ASSERT_EQ(b->spans().size(), 2u);
    struct Case {
        int position;
        const char* shown;
    };
    // Name, "=", value and the first separator blank belong to the field;
    // the second blank to none.
    for (const Case& c :
         {Case{0, " Address: 0x80"}, Case{8, " Address: 0x80"}, Case{9, " Address: 0x80"}, Case{11, " Address: 0x80"},
          Case{12, " Address: 0x80"}, Case{13, " "}, Case{14, " Address: 0x181"}, Case{25, " Address: 0x181"}}) {
        b->onSfrEditNotify(2, c.position);
        EXPECT_EQ(b->addressText(), c.shown) << c.position;
    }
    // A read that fails leaves what was shown.
    target.groupText.erase(1);
    f.manager.fetchVisibleBars(false);
    b->redisplay();
    EXPECT_EQ(b->edit().text().substr(0, 12), "TMR0_CTL= 05");
    // Enter writes the field's register.
    const int value = b->valueRanges()[0].first;
    b->edit().setSelection(value, value);
    b->edit().typeChar('7');
    b->edit().keyDown(MaskedEdit::KeyEnter);
    EXPECT_EQ(target.writtenRegisters["TMR0_CTL"], "75");
}

TEST_F(SfrTest, AHiddenWindowReadsNothingAndNoGroupMeansNoData) {
    auto* hidden = dynamic_cast<SpecialFunctionRegBar*>(f.manager.findBar("Special Function Registers (3)"));
    hidden->clearData();
    EXPECT_TRUE(target.reads.empty());
    f.manager.fetchVisibleBars(false);
    EXPECT_TRUE(target.reads.empty());

    cpuGroups = {"standard"};
    SpecialFunctionRegBar::clearGroups();
    SpecialFunctionRegBar* b = bar();
    b->clearData();
    EXPECT_TRUE(b->groupBox().empty());
    EXPECT_EQ(b->edit().text(), "Register data unavailable");
}

}  // namespace
