// The Flash Loader's external flash over the test driver's chips: the
// device tree of the flash-device database with the stored device ticked,
// its base and units, what a click on a device does by the flash in use,
// a stored device the database lost, and auto-detection picking the chip
// that answers while clicks change nothing.
#include "driverflash_fixture.h"
#include "flashloaderdlg.h"

#include <fstream>

using namespace progtest;

namespace {

class FlashLoaderExternal : public DriverFlash {
protected:
    void SetUp() override {
        DriverFlash::SetUp();
        externalFlashData();
        startVexa();
        useChips();
    }
    std::string stored() { return flash()->getExtFlashManufacturer() + "/" + flash()->getExtFlashDevice(); }
};

TEST_F(FlashLoaderExternal, TheTreeTicksTheStoredDeviceWithItsBaseAndUnits) {
    ASSERT_TRUE(flash()->setExtFlashUnits(9));  // out of range: 1, stored
    FlashLoaderDlg d;
    ASSERT_TRUE(d.initDialog());
    ASSERT_TRUE(d.externalAvailable);
    ASSERT_EQ(d.deviceTree.size(), 2u);
    EXPECT_EQ(d.deviceTree[0].name, "Zeta");  // database order
    EXPECT_EQ(d.deviceTree[1].name, "Acme");
    EXPECT_EQ(d.deviceTree[1].devices, (std::vector<std::string>{"AX29", "AX29J"}));
    EXPECT_EQ(d.chosenMaker, 1);
    EXPECT_EQ(d.chosenDevice, 0);
    EXPECT_TRUE(d.deviceTree[1].expanded);
    EXPECT_FALSE(d.deviceTree[0].expanded);
    EXPECT_TRUE(d.baseControlsEnabled);
    EXPECT_EQ(d.flashBaseText, "400000");
    EXPECT_EQ(d.units, 1);
    EXPECT_EQ(flash()->getExtFlashUnits(), 1);
    EXPECT_TRUE(d.autoDetectShown);
    EXPECT_FALSE(d.autoDetect);
    // The block list holds the chip's pages.
    bool external = false;
    for (const FlashBlockLine& line : d.blocks) external |= line.text.find("EXT") != std::string::npos;
    EXPECT_TRUE(external);

    // A new base reads the target again.
    d.flashBaseText = "480000";
    d.flashBaseLeft();
    EXPECT_EQ(flash()->getExtFlashAddress(), 0x480000);
    d.unitsChosen(2);
    EXPECT_EQ(flash()->getExtFlashUnits(), 2);
}

TEST_F(FlashLoaderExternal, AClickOnADeviceFollowsTheFlashInUse) {
    struct Case {
        bool internal, external;  // in use before the click
        int device;               // clicked under Acme: 0 the ticked AX29, 1 AX29J
        bool internalAfter, externalAfter;
        int chosenAfter;  // -1: none ticked
        const char* storedAfter;
    };
    for (const Case& c :
         {Case{true, false, 1, true, true, 1, "Acme/AX29J"}, Case{true, true, 1, true, true, 1, "Acme/AX29J"},
          Case{true, true, 0, true, false, -1, "Acme/AX29"}, Case{false, true, 1, false, true, 1, "Acme/AX29J"},
          Case{false, true, 0, false, false, -1, "/"}, Case{false, false, 1, false, true, 1, "Acme/AX29J"}}) {
        SCOPED_TRACE(std::to_string(c.internal) + std::to_string(c.external) + std::to_string(c.device));
        ASSERT_TRUE(flash()->setExtFlashManufacturer("Acme"));
        ASSERT_TRUE(flash()->setExtFlashDevice("AX29"));
        ASSERT_TRUE(flash()->setUsingExternalFlash(true));
        ASSERT_TRUE(flash()->setUsingInternalFlash(true));
        FlashLoaderDlg d;
        ASSERT_TRUE(d.initDialog());
        ASSERT_EQ(d.chosenMaker, 1);
        flash()->setUsingInternalFlash(c.internal);
        flash()->setUsingExternalFlash(c.external);
        if (!c.external) d.chosenMaker = d.chosenDevice = -1;
        d.deviceClicked(1, c.device);
        EXPECT_EQ(flash()->isUsingInternalFlash(), c.internalAfter);
        EXPECT_EQ(flash()->isUsingExternalFlash(), c.externalAfter);
        EXPECT_EQ(d.chosenDevice, c.chosenAfter);
        EXPECT_EQ(d.baseControlsEnabled, c.chosenAfter >= 0);
        EXPECT_EQ(stored(), c.storedAfter);
        // Neither flash in use: nothing to erase, program or view.
        const bool inUse = c.internalAfter || c.externalAfter;
        EXPECT_EQ(d.eraseEnabled, inUse);
        EXPECT_EQ(d.memoryEnabled, inUse);
    }
}

TEST_F(FlashLoaderExternal, AStoredDeviceTheDatabaseLostIsNoDevice) {
    ASSERT_TRUE(flash()->setExtFlashDevice("AX30"));
    FlashLoaderDlg d;
    ASSERT_TRUE(d.initDialog());
    EXPECT_EQ(d.chosenMaker, -1);
    EXPECT_FALSE(d.baseControlsEnabled);
    EXPECT_FALSE(flash()->isUsingExternalFlash());
    EXPECT_EQ(stored(), "/");
    // A manufacturer clicked changes nothing.
    d.deviceClicked(0, -1);
    EXPECT_FALSE(flash()->isUsingExternalFlash());
}

TEST_F(FlashLoaderExternal, AutoDetectionTicksTheChipThatAnswersAndClicksChangeNothing) {
    ASSERT_TRUE(flash()->setExtFlashManufacturer("Zeta"));
    ASSERT_TRUE(flash()->setExtFlashDevice("Z8"));
    FlashLoaderDlg d;
    ASSERT_TRUE(d.initDialog());
    ASSERT_EQ(d.chosenMaker, 0);
    d.autoDetectClicked(true);
    bool on = false;
    ASSERT_TRUE(flash()->getExtFlashAutoSelect(on));
    EXPECT_TRUE(on);
    EXPECT_EQ(stored(), "Acme/AX29");
    EXPECT_EQ(d.chosenMaker, 1);
    EXPECT_EQ(d.chosenDevice, 0);
    EXPECT_TRUE(d.deviceTree[1].expanded);
    EXPECT_NE(d.operations.log().find("External flash device \"AX29\" selected during auto-detection."),
              std::string::npos)
        << d.operations.log();
    d.deviceClicked(1, 1);
    EXPECT_EQ(stored(), "Acme/AX29");
    EXPECT_EQ(d.chosenDevice, 0);
    EXPECT_TRUE(d.baseControlsEnabled);
}

TEST_F(FlashLoaderExternal, FlashBaseAndUnitsAreGreyedWhileTheExternalFlashIsNotInUse) {
    // Only the internal flash in use: no device ticked, base and units grey.
    ASSERT_TRUE(flash()->setUsingExternalFlash(false));
    ASSERT_TRUE(flash()->setUsingInternalFlash(true));
    FlashLoaderDlg d;
    ASSERT_TRUE(d.initDialog());
    EXPECT_EQ(d.chosenMaker, -1);
    EXPECT_FALSE(d.baseControlsEnabled);
    // Auto-detection finds and ticks the chip that answers, but the external
    // flash is still not in use: they stay grey.
    d.autoDetectClicked(true);
    EXPECT_EQ(stored(), "Acme/AX29");
    EXPECT_EQ(d.chosenMaker, 1);
    EXPECT_FALSE(flash()->isUsingExternalFlash());
    EXPECT_FALSE(d.baseControlsEnabled);
}

// The Vexa parts moved into another family group: the Tirra and Pella
// groups always use the internal flash and never the external one, whatever
// the target stored; the Draxi group keeps what was stored.
class FlashLoaderFamilies : public DriverFlash, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        DriverFlash::SetUp();
        externalFlashData();
        const std::string group = GetParam();
        for (const fs::path& file :
             {install.root / "config" / "DefaultCpuConfigs.xml", install.root / "targets" / "VexaP53_Eval.ttgt"}) {
            std::string text = readText(file);
            for (size_t at = text.find("Draxi"); at != std::string::npos; at = text.find("Draxi", at + group.size()))
                text.replace(at, 5, group);
            std::ofstream(file) << text;
        }
        start("VexaP53_Eval", "Simulator", group);
        ASSERT_NE(install.makeTool("Pod", 1), nullptr);
        install.link().connectPollMs = 5;
        setReply("RR 15;", 0, "\x00\xE0\xFF\x00", 4);
        codeSpace(1);
        useChips();
        ASSERT_TRUE(flash()->setUsingInternalFlash(false));
    }
};

TEST_P(FlashLoaderFamilies, OnlyTirraAndPellaForceTheInternalFlash) {
    const bool forced = std::string(GetParam()) != "Draxi";
    FlashLoaderDlg d;
    ASSERT_TRUE(d.initDialog());
    EXPECT_TRUE(d.internalAvailable);
    EXPECT_EQ(flash()->isUsingInternalFlash(), forced);
    EXPECT_EQ(flash()->isUsingExternalFlash(), !forced);
    EXPECT_EQ(d.internalInUse, forced);
    EXPECT_EQ(d.chosenMaker, forced ? -1 : 1);
    EXPECT_EQ(d.baseControlsEnabled, !forced);
}

INSTANTIATE_TEST_SUITE_P(Groups, FlashLoaderFamilies, ::testing::Values("Draxi", "Tirra", "Pella"));

}  // namespace
