// Target Flash Settings over a test installation holding an external
// flash-device database: the internal flash item, the device tree as a list
// of check boxes of which at most one is ticked, units kept to 1..8, the
// record changed only at OK, and the auto-detect box acting at once.
#include <gtest/gtest.h>

#include <fstream>

#include "composer.h"
#include "headless.h"
#include "project.h"
#include "targetflashdlg.h"
#include "ui_fixture.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xflashdata.h"
#include "xprojectregistry.h"

namespace {

namespace fs = std::filesystem;

class TargetFlashDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(install.root / "config" / "FlashDevice.xml")
            << "<FlashDevices><Manufacture name=\"Zeta\"><Flash_Device name=\"Z8\"/></Manufacture>"
               "<Manufacture name=\"Acme\"><Flash_Device name=\"AX29\"/><Flash_Device name=\"AX29J\"/>"
               "</Manufacture></FlashDevices>\n";
        ide = std::make_unique<HeadlessIde>(true);
        const fs::path folder = fs::path(install.dir.path()) / "work" / "blinky";
        fs::create_directories(folder);
        ProjectParams params("Executable", "Standard");
        ASSERT_TRUE(ide->config()->getProjectRegistry()->createProject((folder / "blinky.velmoraproj").string(),
                                                                       "VexaP53", true, true, false, &params));
        flash = ide->config()->getFlashData();
    }
    uitest::Installation install;
    std::unique_ptr<HeadlessIde> ide;
    XFlashData* flash = nullptr;
};

TEST_F(TargetFlashDialogTest, TheShippedVexaCpuOffersItsInternalFlashOnly) {
    TargetFlashSettings record;
    record.usingInternal = true;
    record.usingExternal = true;
    record.manufacturer = "Acme";
    record.device = "AX29";
    TargetFlashDialog dlg("VexaP53", &record, flash);
    dlg.onInitDialog();
    EXPECT_TRUE(dlg.internalShown);
    EXPECT_TRUE(dlg.internalTicked);
    EXPECT_FALSE(dlg.externalShown);
    EXPECT_TRUE(dlg.tree.empty());
    EXPECT_TRUE(dlg.messages.empty());
    dlg.onInternalClicked();
    dlg.onOK();
    EXPECT_TRUE(dlg.isChanged());
    EXPECT_FALSE(record.usingInternal);
    // A device the CPU cannot reach is dropped.
    EXPECT_FALSE(record.usingExternal);
    EXPECT_EQ(record.manufacturer, "");
}

// The Vexa family given external flash, as a board with a flash chip has.
class ExternalFlashTest : public TargetFlashDialogTest {
protected:
    void SetUp() override {
        const fs::path cpus = install.root / "config" / "DefaultCpuConfigs.xml";
        std::ifstream in(fs::read_symlink(cpus));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string off = "<hasExternalFlash readOnly=\"true\">false</hasExternalFlash>";
        ASSERT_NE(text.find(off), std::string::npos);
        text.replace(text.find(off), off.size(), "<hasExternalFlash readOnly=\"true\">true</hasExternalFlash>");
        // And the automatic detection of the chip.
        const std::string group = "<familyGroup>Draxi</familyGroup>";
        ASSERT_NE(text.find(group), std::string::npos);
        text.insert(text.find(group), "<ExtFlash><externalAutoSelect>false</externalAutoSelect></ExtFlash>");
        fs::remove(cpus);
        std::ofstream(cpus) << text;
        TargetFlashDialogTest::SetUp();
    }
};

TEST_F(ExternalFlashTest, TheDeviceTreeTicksOneDeviceAtMost) {
    TargetFlashSettings record;
    record.usingExternal = true;
    record.manufacturer = "acme";
    record.device = "ax29";  // the database's AX29, in another case
    record.units = 0;
    record.externalAddress = 0x200000;
    TargetFlashDialog dlg("VexaP53", &record, flash);
    dlg.onInitDialog();
    ASSERT_TRUE(dlg.externalShown);
    ASSERT_EQ(dlg.tree.size(), 2u);
    EXPECT_EQ(dlg.tree[1].name, "Acme");
    EXPECT_EQ(dlg.tree[1].devices, (std::vector<std::string>{"AX29", "AX29J"}));
    EXPECT_EQ(dlg.chosenManufacturer, 1);
    EXPECT_EQ(dlg.chosenDevice, 0);
    EXPECT_TRUE(dlg.tree[1].expanded);
    EXPECT_FALSE(dlg.tree[0].expanded);
    EXPECT_EQ(dlg.baseText, "200000");
    // Units 0 shows as 1 once a device is ticked.
    EXPECT_EQ(dlg.unitSelected, 0);
    EXPECT_TRUE(dlg.externalControlsEnabled);

    struct Step {
        int manufacturer, device;
        int chosenManufacturer, chosenDevice;
        bool enabled;
    };
    const Step steps[] = {
        {0, 0, 0, 0, true},     // the tick moves to Zeta Z8
        {0, 0, -1, -1, false},  // clicked again: unticked
        {1, 1, 1, 1, true},     // Acme AX29J
        {5, 0, 1, 1, true},     // no such manufacturer: nothing
    };
    for (const Step& s : steps) {
        dlg.onDeviceClicked(s.manufacturer, s.device);
        EXPECT_EQ(dlg.chosenManufacturer, s.chosenManufacturer) << s.manufacturer << "," << s.device;
        EXPECT_EQ(dlg.chosenDevice, s.chosenDevice) << s.manufacturer << "," << s.device;
        EXPECT_EQ(dlg.externalControlsEnabled, s.enabled) << s.manufacturer << "," << s.device;
    }
    dlg.onUnitsSelected(2);
    dlg.baseText = "zz";  // not a number: 0
    dlg.onOK();
    EXPECT_TRUE(dlg.isChanged());
    EXPECT_EQ(record.manufacturer, "Acme");
    EXPECT_EQ(record.device, "AX29J");
    EXPECT_EQ(record.units, 3);
    EXPECT_EQ(record.externalAddress, 0u);
}

TEST_F(ExternalFlashTest, AStoredDeviceInAnotherCaseIsNoChangeAndUnitsZeroStoreAsOne) {
    TargetFlashSettings record;
    record.usingExternal = true;
    record.manufacturer = "Acme";
    record.device = "ax29";
    record.units = 0;
    TargetFlashDialog dlg("VexaP53", &record, flash);
    dlg.onInitDialog();
    dlg.onOK();
    // The name stays as stored; only the units out of range changed.
    EXPECT_EQ(record.device, "ax29");
    EXPECT_EQ(record.units, 1);
    EXPECT_TRUE(dlg.isChanged());

    TargetFlashDialog again("VexaP53", &record, flash);
    again.onInitDialog();
    again.onOK();
    EXPECT_FALSE(again.isChanged());
}

TEST_F(ExternalFlashTest, AutoDetectIsWrittenAtOnceAndCancelKeepsIt) {
    TargetFlashSettings record;
    ASSERT_TRUE(flash->activeTargetSupportsExtFlashAutoSelect());
    record.autoSelectSupported = true;
    flash->setExternalDeviceIdentified(true);
    TargetFlashDialog dlg("VexaP53", &record, flash);
    dlg.onInitDialog();
    EXPECT_TRUE(dlg.autoDetectShown);
    dlg.onAutoDetectClicked(true);
    // Cancel: no OK, the record as it was, the target's flag already set.
    bool flag = false;
    ASSERT_TRUE(flash->getExtFlashAutoSelect(flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(flash->isExternalDeviceIdentified());
    EXPECT_FALSE(record.externalAutoSelect);
}

}  // namespace
