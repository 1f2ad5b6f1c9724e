// The Optionbits sheet: bits modulo 32, OK storing the configuration tab
// only, the device read with its read-protection note, the remembered tab.
#include <gtest/gtest.h>

#include "optionbitssheet.h"

namespace {

// Plays both the part and the configuration: stored is the configuration's mask, device is what
// the part holds and programmed is the last mask burned. They are kept apart so a test can tell
// which one an action touched.
struct FakeSource : OptionbitsSource {
    std::vector<std::string> names;
    bool target = true, readOk = true;
    uint32_t stored = 0, device = 0, programmed = 0;
    int status = 0, stores = 0, programs = 0;
    bool descriptions(std::vector<std::string>& out) override {
        out = names;
        return !names.empty();
    }
    bool hasTarget() override { return target; }
    uint32_t targetMask() override { return stored; }
    void setTargetMask(uint32_t m) override {
        stored = m;
        ++stores;
    }
    bool programOptionBits(uint32_t m) override {
        programmed = m;
        ++programs;
        return true;
    }
    bool readOptionBits(uint32_t& m) override {
        // The mask is filled in even when the read reports failure, so a page that ignored the
        // result would show bit 0 ticked in the failing case of the second test.
        m = device;
        return readOk;
    }
    bool targetStatus(int& s) override {
        s = status;
        return true;
    }
};

TEST(OptionbitsSheetTest, ItemsBeyond32ShareBitsAndOkStoresTheConfigurationTab) {
    FakeSource src;
    // 34 items run two past the 32 bits: item 32 falls on bit 0 and item 33 on bit 1.
    for (int i = 0; i < 34; ++i) src.names.push_back("bit " + std::to_string(i));
    src.stored = 0x2;  // bit 1: items 1 and 33
    OptionbitsSheet sheet(src);
    // The remembered page is shared by all sheets, so each test sets it before initDialog instead
    // of relying on what the last one left.
    OptionbitsSheet::rememberedPage() = 1;
    sheet.initDialog();  // opens on Device; Configuration never shown
    EXPECT_EQ(sheet.activePage(), 1);
    sheet.onOk();
    EXPECT_EQ(src.stores, 1);
    EXPECT_EQ(src.stored, 0x2u);
    OptionbitsPage& config = sheet.page(0);
    EXPECT_TRUE(config.checks()[1]);
    EXPECT_TRUE(config.checks()[33]);
    EXPECT_FALSE(config.checks()[0]);
    config.toggle(32);  // bit 0
    EXPECT_EQ(config.mask(), 0x3u);
    config.onProgram();
    EXPECT_EQ(src.programmed, 0x3u);
    EXPECT_EQ(src.stored, 0x2u);  // Program does not store
    sheet.selectPage(0);
    sheet.onDestroy();
    EXPECT_EQ(OptionbitsSheet::rememberedPage(), 0);
}

TEST(OptionbitsSheetTest, TheDeviceTabReadsThePartAndNotesReadProtection) {
    struct Case {
        bool target, readOk;
        int status;
        bool checked, note;
    };
    // The note needs a successful read and a nonzero status. Without a target or with a failed
    // read, both the ticks and the note stay empty.
    for (const Case& c : {Case{true, true, 5, true, true}, Case{true, true, 0, true, false},
                          Case{true, false, 5, false, false}, Case{false, true, 5, false, false}}) {
        FakeSource src;
        src.names = {"Read protect", "Watchdog"};
        src.device = 0x1;
        src.target = c.target;
        src.readOk = c.readOk;
        src.status = c.status;
        OptionbitsSheet::rememberedPage() = 0;
        OptionbitsSheet sheet(src);
        sheet.initDialog();
        sheet.selectPage(1);
        OptionbitsPage& device = sheet.page(1);
        EXPECT_EQ(device.checks()[0], c.checked);
        EXPECT_EQ(device.note().empty(), !c.note);
        device.toggle(1);  // read-only
        EXPECT_FALSE(device.checks()[1]);
        sheet.onOk();
        // With no target, OK stores nothing at all.
        EXPECT_EQ(src.stores, c.target ? 1 : 0);
        EXPECT_EQ(src.stored, 0u);  // the configuration's own (empty) mask
    }
}

}  // namespace
