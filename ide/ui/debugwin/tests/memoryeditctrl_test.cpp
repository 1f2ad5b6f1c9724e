// The Memory View's memory control: only the ROM space listed, the first
// view on it with 16 units a row, the next one on the previous choice, and
// the address the user left handed back.
#include <gtest/gtest.h>

#include "memoryeditctrl.h"

namespace {

struct RomCtrl : MemoryEditCtrl {
    RomCtrl() : MemoryEditCtrl("VexaP53") {
        DisplaySpace rom;
        rom.displayPrefix = rom.workingPrefix = "c#";  // the label matches in any case
        rom.upper = 0xFFFF;
        rom.addressBits = 16;
        rom.members = {{0, "CODE"}};
        DisplaySpace ram = rom;
        ram.displayPrefix = ram.workingPrefix = "D#";
        ram.members = {{3, "IDATA"}};
        spaces()["Rom"] = rom;
        spaces()["Ram"] = ram;
    }
    bool romFacts(std::string& romType, std::string& label) override {
        romType = "Rom";
        label = "C";
        return true;
    }
};

TEST(MemoryEditCtrlTest, TheFirstViewShowsTheRomSpaceAndTheNextThePreviousChoice) {
    MemoryEditCtrl::lastSpace().clear();
    MemoryEditCtrl::lastRowSize() = "16";
    {
        RomCtrl first;
        first.initDisplay();
        EXPECT_EQ(first.spaces().count("Ram"), 0u);
        EXPECT_EQ(first.spaceList(), std::vector<std::string>{"Rom"});
        EXPECT_EQ(first.currentSpaceName(), "Rom");
        EXPECT_EQ(first.rowSizeText(), "16");
        first.setRowSize("8");
        first.setAddressText("C#1234");
        EXPECT_EQ(first.getAddressText(), "C#1234");
    }
    EXPECT_EQ(MemoryEditCtrl::lastSpace(), "Rom");
    EXPECT_EQ(MemoryEditCtrl::lastRowSize(), "8");
    RomCtrl next;
    next.initDisplay();
    EXPECT_EQ(next.currentSpaceName(), "Rom");
    EXPECT_EQ(next.rowSizeText(), "8");
    MemoryEditCtrl::lastRowSize() = "16";
    MemoryEditCtrl::lastSpace().clear();
}

}  // namespace
