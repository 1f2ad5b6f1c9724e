// The Memory View dialog: the view made for the CPU and moved to the given
// address, the answer taken from its address box on Close only, and the
// view's choice remembered for the next dialog.
#include <gtest/gtest.h>

#include "memorydlg.h"

namespace {

struct RomView : MemoryEditCtrl {
    explicit RomView(const std::string& cpu) : MemoryEditCtrl(cpu) {}
    void loadSpacesFromLinker() override {
        DisplaySpace rom;
        rom.displayPrefix = rom.workingPrefix = "C#";
        rom.upper = 0xFFFF;
        rom.addressBits = 16;
        rom.members = {{0, "CODE"}};
        spaces()["ROM"] = rom;
    }
    bool romFacts(std::string& romType, std::string& label) override {
        romType = "ROM";
        label = "C";
        return true;
    }
    void lockedFetch(bool) override {}
};

std::unique_ptr<MemoryEditCtrl> romView(const std::string& cpu) { return std::make_unique<RomView>(cpu); }

TEST(MemoryDlgTest, TheAnswerIsTheAddressBoxOnCloseAndTheGivenAddressOtherwise) {
    struct Case {
        const char* given;
        const char* typed;  // nullptr: nothing typed
        bool close;         // false: Escape
        const char* answer;
    };
    for (const Case& c :
         {Case{"000000", nullptr, true, "000000"}, Case{"001000", "C#2000", true, "C#2000"},
          Case{"001000", "C#2000", false, "001000"}, Case{"", nullptr, true, ""}, Case{"", "0040", true, "0040"}}) {
        SCOPED_TRACE(std::string(c.given) + " " + (c.typed ? c.typed : "-"));
        MemoryEditCtrl::lastSpace().clear();
        MemoryDlg d("VexaP53", {"ROM"}, c.given);
        d.makeView = romView;
        ASSERT_TRUE(d.initDialog());
        ASSERT_NE(d.view(), nullptr);
        EXPECT_EQ(d.view()->currentSpaceName(), "ROM");
        if (*c.given) {
            EXPECT_EQ(d.view()->getAddressText(), c.given);
        }
        // Typed in the box without Enter: the view has not moved yet.
        if (c.typed) d.view()->setAddressBoxText(c.typed);
        if (c.close) d.onOk();
        d.destroy();
        EXPECT_EQ(d.view(), nullptr);
        EXPECT_EQ(d.getAddressText(), c.answer);
    }
}

TEST(MemoryDlgTest, TheGivenAddressMovesTheViewAndNoViewMeansNoDialog) {
    MemoryEditCtrl::lastSpace().clear();
    MemoryDlg d("VexaP53", {"ROM"}, "C#1230");
    d.makeView = romView;
    ASSERT_TRUE(d.initDialog());
    EXPECT_EQ(d.view()->startAddress(), 0x1230u);
    d.destroy();
    EXPECT_EQ(MemoryEditCtrl::lastSpace(), "ROM");
    MemoryEditCtrl::lastSpace().clear();

    MemoryDlg none("VexaP53", {"ROM"}, "0");
    none.makeView = [](const std::string&) { return std::unique_ptr<MemoryEditCtrl>(); };
    EXPECT_FALSE(none.initDialog());
    none.onOk();
    EXPECT_EQ(none.getAddressText(), "0");
}

}  // namespace
