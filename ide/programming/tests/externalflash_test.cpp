// External flash on the test driver's chips: inspection and identification,
// command sequences, programming across a chip boundary, erases in batches,
// serial numbers in a chip, and the refusals.
#include <tuple>

#include "driverflash_fixture.h"

using namespace progtest;

namespace {

class ExternalFlash : public DriverFlash {
protected:
    void SetUp() override {
        DriverFlash::SetUp();
        externalFlashData();
        startVexa();
        useChips();
    }
};

}  // namespace

TEST_F(ExternalFlash, InspectedProgrammedAndVerified) {
    // One block at the first chip's start, one across into the second chip.
    std::vector<uint8_t> a(256), b(256);
    for (int i = 0; i < 256; ++i) a[i] = static_cast<uint8_t>(i), b[i] = static_cast<uint8_t>(255 - i);
    const fs::path file = install.root / "ext.hex";
    writeHex(file, {{0x400000, a}, {0x47FF80, b}});
    settings.files = {file.string()};

    XFlashLoader loader;
    ASSERT_TRUE(loader.inspectFlash());
    // Eight pages a chip, keys in chip order; each chip select identified.
    ASSERT_EQ(flash()->pages().size(), 16u);
    EXPECT_EQ(flash()->pages().back().key, 16);
    EXPECT_EQ(flash()->pages().back().name, "CS1");
    EXPECT_EQ(selectedKeys(), (std::vector<int>{1, 8, 9}));
    int found = 0;
    for (const std::string& m : messages()) found += m == "Found Manuf 0x01 Device ID 0xA4 (Acme AX29)";
    EXPECT_EQ(found, 2);
    EXPECT_TRUE(flash()->isExternalFlashSelected());
    EXPECT_FALSE(flash()->isInternalFlashSelected());
    EXPECT_TRUE(flash()->isExternalDeviceIdentified());

    ASSERT_TRUE(loader.programFlash(false));
    // The block across the boundary goes to each chip in one write.
    EXPECT_EQ(chipCalls("program"), (std::vector<std::string>{"program 400000 256 addresses entries 3 verify 80/80",
                                                              "program 47FF80 128 addresses entries 3 verify 80/80",
                                                              "program 480000 128 addresses entries 3 verify 80/80"}));
    EXPECT_EQ(chip(0x400000, 256), a);
    EXPECT_EQ(chip(0x47FF80, 256), b);
    EXPECT_TRUE(hasMessage("Flashing complete."));
    ASSERT_TRUE(loader.verifyFiles());
    EXPECT_TRUE(hasMessage("Verify successful."));

    // Erasing the selected pages: three pages, one a batch.
    flash()->clearMessages();
    ASSERT_TRUE(loader.erase(false));
    EXPECT_EQ(chipCalls("erase"), (std::vector<std::string>{"erase 1 addresses 400000 entries 4 verify 80/80",
                                                            "erase 1 addresses 470000 entries 4 verify 80/80",
                                                            "erase 1 addresses 480000 entries 4 verify 80/80"}));
    EXPECT_TRUE(hasMessage("External flash erase complete."));
    EXPECT_EQ(chip(0x400000, 256), std::vector<uint8_t>(256, 0xFF));
}

TEST_F(ExternalFlash, TheChipSelection) {
    XFlashLoader loader;
    // Auto-selection off: the maker must be known, whatever the device.
    ASSERT_TRUE(flash()->setExtFlashManufacturer(""));
    EXPECT_FALSE(loader.inspectFlash());
    EXPECT_EQ(messages().back(), "Could not determine flash device selection");
    EXPECT_EQ(loader.lastError, 1);
    // Nothing is erased then, which is no success.
    EXPECT_FALSE(loader.erase(false));
    EXPECT_FALSE(loader.eraseInternalPages());
    EXPECT_TRUE(chipCalls("erase").empty());

    // Auto-selection on: every chip of the database is tried at the
    // external flash's address, the first to answer is taken.
    ASSERT_TRUE(install.target()->setBoolValue(2258, true, true));
    flash()->clearMessages();
    ASSERT_TRUE(loader.inspectFlash());
    EXPECT_EQ(flash()->getExtFlashManufacturer(), "Acme");
    EXPECT_EQ(flash()->getExtFlashDevice(), "AX29");
    EXPECT_EQ(flash()->pages().size(), 16u);

    // A list the dialog has made is answered at once.
    flash()->clearPages();
    flash()->addPage(7, 1, 2, 1, true, "kept");
    flash()->setPageListValid(true);
    ASSERT_TRUE(loader.gatherTargetInfo(false));
    ASSERT_EQ(flash()->pages().size(), 1u);
    EXPECT_EQ(flash()->pages().front().name, "kept");
    // Except while command scripts run.
    {
        XStateGuard scripts("commands running");
        ASSERT_TRUE(loader.gatherTargetInfo(false));
        EXPECT_EQ(flash()->pages().size(), 16u);
    }
    flash()->setPageListValid(false);

    // A chip that does not answer: one warning, its pages not used.
    chipClear();
    codeSpace(1);
    flash()->clearMessages();
    ASSERT_TRUE(install.target()->setBoolValue(2258, false, true));
    // Without flash files every page would be wanted: the external flash is
    // needed and has no page.
    EXPECT_FALSE(loader.inspectFlash());
    EXPECT_EQ(loader.lastError, 1);
    int warnings = 0;
    for (const std::string& m : messages()) warnings += m.rfind("Warning: Page 0x", 0) == 0;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(hasMessage("Warning: Page 0x400000 not found"));
    EXPECT_TRUE(hasMessage("No external flash pages found."));
    EXPECT_TRUE(selectedKeys().empty());
}

TEST_F(ExternalFlash, CommandSequences) {
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    chipCalls("");  // the identification before
    auto commands = [&] { return chipCalls("command"); };
    const size_t before = commands().size();
    ASSERT_TRUE(loader.runSequence({{"XXX", "AA"}, {"555", "55"}}, 0x400000));
    std::vector<std::string> now = commands();
    EXPECT_EQ(std::vector<std::string>(now.begin() + before, now.end()),
              (std::vector<std::string>{"command 400000 AA", "command 400555 55"}));
    ASSERT_TRUE(loader.runSequence({{"", "AA"}, {"", "55"}}, 0x400000));
    now = commands();
    EXPECT_EQ(std::vector<std::string>(now.end() - 2, now.end()),
              (std::vector<std::string>{"command 400000 AA", "command 400000 55"}));
    // Fewer addresses than bytes: nothing is written.
    const size_t count = commands().size();
    EXPECT_FALSE(loader.runSequence({{"555", "AA"}, {"", "55"}}, 0x400000));
    EXPECT_FALSE(loader.runSequence({}, 0x400000));
    EXPECT_EQ(commands().size(), count);
}

TEST_F(ExternalFlash, ErasesGoInBatches) {
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    std::vector<uint32_t> starts, ends;
    for (uint32_t i = 0; i < 10; ++i) {
        starts.push_back(0x410000 + i * 0x10000);
        ends.push_back(0x41FFFF + i * 0x10000);
    }
    // Ten pages in batches of two; the chip boundary cuts the fourth.
    ASSERT_TRUE(loader.eraseExternalRange(starts.data(), ends.data(), 10));
    std::vector<std::string> erases = chipCalls("erase");
    ASSERT_EQ(erases.size(), 6u);
    EXPECT_EQ(erases[0], "erase 2 addresses 410000 420000 entries 4 verify 80/80");
    EXPECT_EQ(erases[3], "erase 1 addresses 470000 entries 4 verify 80/80");
    EXPECT_EQ(erases[4], "erase 2 addresses 480000 490000 entries 4 verify 80/80");
    EXPECT_EQ(erases[5], "erase 1 addresses 4A0000 entries 4 verify 80/80");
    EXPECT_TRUE(hasMessage("External flash erase complete."));
    // Cancelled after the first batch: the rest stays.
    chipClear();
    codeSpace(1);
    useChips();
    flash()->clearMessages();
    install.prompt.cancelWhen = [](int) { return true; };
    EXPECT_FALSE(loader.eraseExternalRange(starts.data(), ends.data(), 10));
    install.prompt.cancelWhen = nullptr;
    EXPECT_EQ(chipCalls("erase").size(), 1u);
    EXPECT_EQ(loader.lastError, 2);
    EXPECT_TRUE(hasMessage("Operation canceled by user."));
    EXPECT_FALSE(hasMessage("External flash erase complete."));
    // A chip that refuses: the driver's error, nothing more.
    chipRefuse("erase", 2);
    flash()->clearMessages();
    EXPECT_FALSE(loader.eraseExternalRange(starts.data(), ends.data(), 10));
    EXPECT_EQ(messages().back(), "[ERROR] Code (255) : Communication error");
    EXPECT_EQ(loader.lastError, 1);
}

TEST_F(ExternalFlash, SerialNumbersInAChip) {
    writeHex(install.root / "ext.hex", {{0x400000, std::vector<uint8_t>(16, 0x11)}});
    settings.files = {(install.root / "ext.hex").string()};
    settings.values = {{"snenable", XuInt96(1u)},         {"includeserial", XuInt96(1u)}, {"sn", XuInt96(0x1234u)},
                       {"snaddress", XuInt96(0x400100u)}, {"snsize", XuInt96(3u)},        {"snstep", XuInt96(1u)}};
    XFlashLoader loader;
    ASSERT_TRUE(loader.burnSerialNumber(true));
    EXPECT_EQ(chip(0x400100, 3), (std::vector<uint8_t>{0x00, 0x12, 0x34}));
    EXPECT_TRUE(hasMessage("Serial read complete."));
    EXPECT_EQ(messages().back(), "Serial number written.");
    EXPECT_EQ(settings.values["sn"], XuInt96(0x1235u));
    ASSERT_TRUE(loader.readSerialNumber());
    EXPECT_EQ(settings.values["sn"], XuInt96(0x1234u));

    // Over bytes already programmed the read-back differs: the number is
    // put back and not stepped.
    settings.values["sn"] = XuInt96(0x5678u);
    flash()->clearMessages();
    EXPECT_FALSE(loader.burnSerialNumber(true));
    EXPECT_EQ(messages().back(), "Failed to burn serial number.");
    EXPECT_EQ(settings.values["sn"], XuInt96(0x5678u));

    // A number in no page of the list: nothing reaches the chips.
    settings.values["erasebeforeburn"] = XuInt96(1u);
    settings.values["snaddress"] = XuInt96(0x500000u);
    flash()->clearMessages();
    chipCalls("");
    const size_t writes = chipCalls("program").size(), erases = chipCalls("erase").size();
    EXPECT_FALSE(loader.burnSerialNumber(true));
    EXPECT_EQ(messages().back(), "Serial number write failed.");
    EXPECT_EQ(chipCalls("program").size(), writes);
    EXPECT_EQ(chipCalls("erase").size(), erases);
    // Within a selected page: the page is read, erased and written again.
    const std::vector<uint8_t> data(16, 0x11);
    ASSERT_TRUE(loader.writeRange(0x400000, data.data(), 16));
    settings.values["snaddress"] = XuInt96(0x400100u);
    settings.values["sn"] = XuInt96(0x9ABCu);
    flash()->clearMessages();
    ASSERT_TRUE(loader.burnSerialNumber(true));
    EXPECT_EQ(chip(0x400100, 3), (std::vector<uint8_t>{0x00, 0x9A, 0xBC}));
    EXPECT_EQ(chip(0x400000, 2), (std::vector<uint8_t>{0x11, 0x11}));  // the page's other bytes kept
}

TEST_F(ExternalFlash, InterruptJumpTables) {
    ASSERT_TRUE(flash()->setExtFlashDevice("AX29J"));
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    flash()->setPageSelected(0, true);
    ASSERT_TRUE(loader.writeInterruptJumpTables(26));
    // Entry 26 of the table at 100h: a long jump to 40000h + 5 x 26.
    uint8_t entry[5] = {};
    ASSERT_TRUE(install.link().readMemory(6, 0x100 + 130, 5, entry));
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 5), (std::vector<uint8_t>{0x5B, 0xC3, 0x82, 0x00, 0x04}));
    ASSERT_TRUE(loader.writeInterruptJumpTables(0));
    ASSERT_TRUE(install.link().readMemory(6, 0x100, 5, entry));
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 5), (std::vector<uint8_t>{0x5B, 0xC3, 0x00, 0x00, 0x04}));
    // An address in neither flash.
    flash()->clearMessages();
    const uint8_t bytes[4] = {};
    EXPECT_FALSE(loader.writeRange(0x900000, bytes, 4));
    EXPECT_EQ(messages(), (std::vector<std::string>{"[ERROR] Invalid Address Range", "Begin 0x900000 End 0x900003 "}));
}

TEST_F(ExternalFlash, AWriteSequenceEndsAtItsFirstStepWithoutAddress) {
    install.stop();
    // The first chip's (Zeta's) sequence: its second step has no address.
    replaceIn(install.root / "config" / "FlashDevice.xml",
              "<Sequence name=\"Write\"><Address>555</Address><Data>AA</Data><Address>2AA</Address><Data>55</Data>"
              "<Address>555</Address><Data>A0</Data></Sequence>",
              "<Sequence name=\"Write\"><Address>555</Address><Data>AA</Data><Address></Address><Data>55</Data>"
              "<Address>555</Address><Data>A0</Data></Sequence>");
    startVexa();
    useChips();
    ASSERT_TRUE(flash()->setExtFlashManufacturer("Zeta"));
    ASSERT_TRUE(flash()->setExtFlashDevice("Z8"));
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    flash()->addPage(1, 0x410000, 0x41FFFF, 1, true, "CS0");
    const uint8_t bytes[4] = {1, 2, 3, 4};
    ASSERT_TRUE(loader.writeExternal(0x412340, bytes, 4));
    // Only the first step's address, from the block's 64 KB page; every
    // entry still has an address.
    EXPECT_EQ(chipCalls("sequence").back(), "sequence 410555 0 0");
    EXPECT_EQ(chipCalls("program").back(), "program 412340 4 addresses entries 3 verify 80/80");
}

namespace {

// A chip around the internal flash, which the target maps to 20000h: pages
// that reach into it from below, lie inside it and leave it above.
class AroundInternalFlash : public DriverFlash {
protected:
    void SetUp() override {
        DriverFlash::SetUp();
        externalFlashData();
        insertBefore(install.root / "config" / "FlashDevice.xml", "</FlashDevices>",
                     "<Manufacture name=\"Mid\"><Flash_Device name=\"M1\"><deviceSize>3FFFF</deviceSize>"
                     "<page>0 17FFF</page><page>18000 1FFFF</page><page>20000 37FFF</page><readArray>F0</readArray>"
                     "<Sequence name=\"Identify\"><Address>555</Address><Data>90</Data></Sequence>"
                     "<Sequence name=\"Manufacturer ID\"><Address>0</Address><Data>C2</Data></Sequence>"
                     "<Sequence name=\"Device ID\"><Address>1</Address><Data>22</Data></Sequence>"
                     "</Flash_Device></Manufacture>");
        startVexa();
        XtTarget* t = install.target();
        ASSERT_TRUE(t->setUnsignedValue(2154, 2, true));
        for (const auto& [id, value] : {std::pair{2180, 1u}, {2181, 4u}, {2182, 8u}})
            ASSERT_TRUE(t->setUnsignedValue(id, value, true));
        XFlashData* f = flash();
        ASSERT_TRUE(f->setUsingExternalFlash(true));
        ASSERT_TRUE(f->setExtFlashAddress(0x10000));
        ASSERT_TRUE(f->setExtFlashUnits(1));
        ASSERT_TRUE(f->setExtFlashManufacturer("Mid"));
        ASSERT_TRUE(f->setExtFlashDevice("M1"));
        const unsigned char codes[] = {0xC2, 0x22};
        chipAdd(0x10000, 0x40000, 0x8000, 0x90, 0xF0, codes, 2);
    }
};

}  // namespace

TEST_F(AroundInternalFlash, PagesAreCutAtTheInternalFlash) {
    XFlashLoader loader;
    ASSERT_TRUE(loader.inspectFlash());
    EXPECT_EQ(flash()->getInternalFlashBase(), 0x20000u);
    std::vector<std::tuple<int, uint32_t, uint32_t, int>> pages;
    for (const FlashPage& p : flash()->pages()) pages.emplace_back(p.key, p.start, p.end, p.used);
    EXPECT_EQ(pages, (std::vector<std::tuple<int, uint32_t, uint32_t, int>>{
                         {1, 0x10000, 0x1FFFF, 1}, {2, 0x28000, 0x2FFFF, 0}, {3, 0x40000, 0x47FFF, 1}}));
    EXPECT_TRUE(hasMessage("Found Manuf 0xC2 Device ID 0x22 (Mid M1)"));
}
