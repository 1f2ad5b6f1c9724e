// The flash part of the core configuration: its device databases, the state
// of a programming job and the programmer's settings through extensions,
// on small installations and on the shipped data with a real project.
#include "programming_fixture.h"

#include "xflashloader.h"
#include "xstateregistry.h"

using namespace progtest;

namespace {

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

// An external chip database: one maker with a chip of four page entries
// (three valid) and its sequences, and two makers whose names hold the
// characters a path text would read as syntax.
const char* const kFlashDevices =
    "<FlashDevices>"
    "<Manufacture name=\"Acme\"><Flash_Device name=\"AX29\"><deviceSize>3FFFF</deviceSize>"
    "<page>0 FFF</page><page>1000,1FFF</page><page>2000 ; 2FFF</page><page>3000</page>"
    "<readArray>F0</readArray>"
    "<Sequence name=\"Identify\"><Address>555</Address><Data>AA</Data><Address>2AA</Address><Data>55</Data>"
    "<Address>555</Address></Sequence>"
    "<Sequence name=\"Manufacturer ID\"><Address>0</Address><Data> 01 </Data></Sequence>"
    "<Sequence name=\"Device ID\"><Address>1</Address><Data>A4</Data><Address>2</Address><Data>7 </Data></Sequence>"
    "</Flash_Device><Flash_Device name=\"AX30\"/></Manufacture>"
    "<Manufacture name=\"A]/B\"><Flash_Device name=\"D/1\"><deviceSize>FF</deviceSize></Flash_Device></Manufacture>"
    "<Manufacture name=\"A\"><Flash_Device name=\"D\"><deviceSize>7F</deviceSize></Flash_Device></Manufacture>"
    "</FlashDevices>";

// Tests in this fixture prepare their configuration files first and call start() afterwards,
// because the device databases are read during start() and a later edit stays unseen until
// loadDeviceFiles() runs.
class FlashDb : public ProgrammingTest {
protected:
    // Families 0, 2 and 4 beside the shipped Vexa family, each with a CPU
    // of its own and no internal-flash entry.
    void addFamilies() {
        // The CPU names matter to the callers: the tests reach each new CPU through a target named
        // after it, such as T0_Eval for T0. None of the three gets an entry in CpuFlashDevice.xml,
        // which is what exposes the built-in defaults.
        for (const auto& [group, cpu] : {std::pair{"Tirra", "T0"}, {"Pella", "P2"}, {"Quarn", "Q4"}}) {
            FamilySpec f;
            f.group = group;
            f.family = std::string(group) + "Family";
            f.cpu = cpu;
            addFamily(install, f);
        }
    }
    void useExternalFlash() {
        // This edits the installation's file by exact text, so it has to run before start(). The
        // element is spelled out with its attribute, and a differently written element would not
        // be matched.
        replaceIn(install.root / "config" / "DefaultCpuConfigs.xml",
                  "<hasExternalFlash readOnly=\"true\">false</hasExternalFlash>",
                  "<hasExternalFlash readOnly=\"true\">true</hasExternalFlash>");
    }
    // Both values are stored in the current target, so a target must be selected first. A failing
    // ASSERT leaves this helper alone; the calling test carries on with whatever selection was
    // reached.
    void selectChip(const std::string& maker, const std::string& chip) {
        ASSERT_TRUE(flash()->setExtFlashManufacturer(maker));
        ASSERT_TRUE(flash()->setExtFlashDevice(chip));
    }
};

}  // namespace

TEST_F(FlashDb, ProcessorKeysFallBackToTheFamilyKeyByKey) {
    // The two levels overlap in one key on purpose: size stands in both the family and the
    // processor, flashPageSize in the family alone and infoPageSize in the processor alone. Each
    // lookup therefore shows which level answered.
    install.write("config/CpuFlashDevice.xml",
                  "<Db><Family name=\"Vexa\"><size>FFFF</size><flashPageSize>1FF</flashPageSize>"
                  "<DisableBurnVerify/><eraseEnable>x</eraseEnable>"
                  "<Processor name=\"VexaP53\"><size>1FFFF</size><infoPageSize>200</infoPageSize></Processor>"
                  "</Family></Db>");
    start("VexaP53_Eval", "Simulator");
    EXPECT_EQ(flash()->getFlashSize(), 0x1FFFFu);    // the processor's own
    EXPECT_EQ(flash()->getFlashPageSize(), 0x1FFu);  // the family's
    EXPECT_EQ(flash()->getInfoPageSize(), 0x200u);
    EXPECT_TRUE(flash()->hasInfoPage());
    EXPECT_FALSE(flash()->isBurnVerifyEnabled());  // an empty element says so
    EXPECT_TRUE(flash()->hasEraseEnable());
    EXPECT_FALSE(flash()->hasMassErase());  // family 1 asks the file
    // The path ends in a slash, so the name of a key can be appended to it directly.
    EXPECT_EQ(flash()->cpuPath(true), "/Family[@name=Vexa]/Processor[@name=VexaP53]/");
    // VexaR26 has no Processor element, so every key comes from the family: the size drops from
    // 1FFFFh to FFFFh, and the information page is gone because infoPageSize was given for VexaP53
    // only.
    install.select("VexaR26_Eval", "Simulator");
    EXPECT_EQ(flash()->getFlashSize(), 0xFFFFu);
    EXPECT_FALSE(flash()->hasInfoPage());
}

TEST_F(FlashDb, DefaultsOfTheOtherFamilies) {
    addFamilies();
    start("VexaP53_Eval", "Simulator");
    // Page sizes without keys: 512 bytes for families 0 and 2, 2048 for the
    // others; the three families that always have a mass erase.
    const struct {
        const char* target;
        // The value is the last offset in a page, not its length: 1FFh means 512 bytes and 7FFh
        // means 2048.
        unsigned page;
        bool massErase;
    } cases[] = {{"T0_Eval", 0x1FF, true}, {"P2_Eval", 0x1FF, true}, {"Q4_Eval", 0x7FF, true}};
    for (const auto& c : cases) {
        install.select(c.target, "");
        EXPECT_EQ(flash()->getFlashPageSize(), c.page) << c.target;
        EXPECT_EQ(flash()->hasMassErase(), c.massErase) << c.target;
        // There is no default for the flash size as there is for the page size; a missing entry
        // reads as 0.
        EXPECT_EQ(flash()->getFlashSize(), 0u) << c.target;
        // Internal flash needs the current family's entry, whichever CPU is
        // named.
        EXPECT_FALSE(flash()->isFlashSupported(0, "VexaP53")) << c.target;
    }
    install.select("VexaP53_Eval", "");
    // The reverse of the check in the loop: T0 has no entry of its own, yet the answer is yes
    // because the current family is Vexa again.
    EXPECT_TRUE(flash()->isFlashSupported(0, "T0"));
    EXPECT_TRUE(flash()->hasMassErase());  // the shipped entry has eraseCmdMass
}

TEST_F(FlashDb, ChipsSequencesAndPages) {
    install.write("config/FlashDevice.xml", kFlashDevices);
    start("VexaP53_Eval", "Simulator");
    XFlashData* f = flash();
    std::vector<FlashSequenceStep> steps;
    ASSERT_TRUE(f->readSequence("Acme", "AX29", "Identify", steps));
    // The third address has no data after it and still becomes a step, with empty data. Whoever
    // plays a sequence must expect such a half-filled step.
    EXPECT_EQ(steps, (std::vector<FlashSequenceStep>{{"555", "AA"}, {"2AA", "55"}, {"555", ""}}));
    std::string text;
    ASSERT_TRUE(f->readManufacturerId("Acme", "AX29", text, &steps));
    // The file holds the byte with a blank on either side; the text and the step both come back
    // trimmed.
    EXPECT_EQ(text, "01");
    EXPECT_EQ(steps, (std::vector<FlashSequenceStep>{{"0", "01"}}));
    ASSERT_TRUE(f->readDeviceId("Acme", "AX29", text, nullptr));
    // The data of all steps is trimmed and joined in order, so A4 and "7 " give A47. The null
    // pointer shows that the steps themselves are optional.
    EXPECT_EQ(text, "A47");
    // A marker that must survive: a failed readSequence leaves the caller's list as it was,
    // instead of emptying it.
    steps = {{"kept", ""}};
    EXPECT_FALSE(f->readSequence("Acme", "AX29", "", steps));
    EXPECT_FALSE(f->readSequence("Acme", "", "Identify", steps));
    EXPECT_EQ(steps.size(), 1u);
    // AX30 is an empty element, so the chip is known but has no sequence to take an ID from.
    EXPECT_FALSE(f->readManufacturerId("Acme", "AX30", text, nullptr));

    std::vector<std::string> names;
    ASSERT_TRUE(f->getManufacturers(names));
    // The names come in the order of the file, not sorted.
    EXPECT_EQ(names, (std::vector<std::string>{"Acme", "A]/B", "A"}));
    ASSERT_TRUE(f->getFlashDevices("Acme", names));
    EXPECT_EQ(names, (std::vector<std::string>{"AX29", "AX30"}));
    EXPECT_FALSE(f->getFlashDevices("Nobody", names));

    // Names are compared whole, whatever characters they hold.
    EXPECT_EQ(f->getManufacturerDeviceValue("A]/B", "D/1", "deviceSize"), "FF");
    // "A" is also the beginning of "Acme" and of "A]/B"; the answer 7F shows that the maker with
    // exactly this name was found.
    EXPECT_EQ(f->getManufacturerDeviceValue("A", "D", "deviceSize"), "7F");
    EXPECT_EQ(f->getManufacturerDeviceValue("A]", "D", "deviceSize"), "");
    // Pasted into a path text, this name would close the bracket early and go on to the chip D.
    // Compared as a whole name it matches no chip, so the value is empty.
    EXPECT_EQ(f->getManufacturerDeviceValue("A", "D]/deviceSize", "deviceSize"), "");

    // The selected chip, through the target's values.
    EXPECT_EQ(f->getDeviceSize(), 0u);
    // The list starts with an entry so that the failure can be seen to clear it. This differs from
    // readSequence and getManufacturers, which leave the caller's list alone when they fail.
    Ranges ranges{{1, 2}};
    EXPECT_FALSE(f->getExternalPageRanges(ranges));
    EXPECT_TRUE(ranges.empty());
    selectChip("Acme", "AX29");
    EXPECT_EQ(f->getDeviceSize(), 0x3FFFFu);
    EXPECT_EQ(f->getDeviceValue("readArray", true), "F0");
    // The same sequence as read above by name, now found through the maker and chip stored in the
    // target; its three steps include the one without data.
    ASSERT_TRUE(f->getSequence("Identify", steps));
    EXPECT_EQ(steps.size(), 3u);
    // Blanks, commas and semicolons separate alike; one number is no page.
    ASSERT_TRUE(f->getExternalPageRanges(ranges));
    EXPECT_EQ(ranges, (Ranges{{0, 0xFFF}, {0x1000, 0x1FFF}, {0x2000, 0x2FFF}}));
    // This counts the page elements of the chip, including the one with a single number, so it can
    // exceed the number of ranges: four against three here.
    EXPECT_EQ(f->countPages(true), 4);
    EXPECT_EQ(f->countPages(false), 0);
    EXPECT_EQ(f->devicePath(true), "/Manufacture[@name=Acme]/Flash_Device[@name=AX29]/");
}

TEST_F(FlashDb, MissingOrBrokenFilesAnswerEmpty) {
    // The two databases fail in different ways, one file being absent and the other not well
    // formed, and the queries below must cope with both without a prior check.
    fs::remove(install.root / "config" / "CpuFlashDevice.xml");
    install.write("config/FlashDevice.xml", "<FlashDevices><Manufacture name=\"Acme\">");  // never closed
    start("VexaP53_Eval", "Simulator");
    XFlashData* f = flash();
    EXPECT_FALSE(f->areDevicesLoaded());
    std::vector<std::string> names{"kept"};
    EXPECT_FALSE(f->getManufacturers(names));
    // The failed query has not touched the list.
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
    EXPECT_FALSE(f->isFlashSupported(0, ""));
    EXPECT_FALSE(f->isFlashSupported(1, ""));
    EXPECT_FALSE(f->isFlashSupported(2, ""));
    EXPECT_EQ(f->getFlashSize(), 0u);
    EXPECT_FALSE(f->hasInfoPage());
    EXPECT_EQ(f->countPages(true), 0);
    // A file that appears later is read by the next load.
    fs::copy(buildPath("config/CpuFlashDevice.xml"), install.root / "config" / "CpuFlashDevice.xml");
    // FlashDevice.xml is still broken at this point, so a true result does not mean that both
    // databases are usable.
    EXPECT_TRUE(f->loadDeviceFiles());
    // The new data serves the target already selected; no restart or new selection is needed.
    EXPECT_EQ(f->getFlashSize(), 0x1FFFFu);
}

TEST_F(FlashDb, PageListOrderAndCursor) {
    start("VexaP53_Eval", "Simulator");
    XFlashData* f = flash();
    // Every output gets a recognisable value beforehand, so that a failed call can be shown to
    // write nothing.
    int32_t key = -7, used = -7;
    uint32_t first = 7, last = 7;
    bool selected = true;
    std::string name = "kept";
    EXPECT_FALSE(f->firstPage(key, first, last, used, selected, name));
    EXPECT_EQ(key, -7);
    EXPECT_EQ(name, "kept");
    // The pages are added out of address order, and keys 2 and 4 share the start 1000h, to tell
    // the order of the list from the order of insertion.
    f->addPage(1, 0x2000, 0x2FFF, 1, false, "CS0");
    f->addPage(2, 0x1000, 0x1FFF, 1, false, "CS0");
    f->addPage(3, 0x3000, 0x3FFF, 0, false, "");
    f->addPage(4, 0x1000, 0x1FFF, 1, true, "CS1");
    std::vector<int32_t> keys;
    for (bool more = f->firstPage(key, first, last, used, selected, name); more;
         more = f->nextPage(key, first, last, used, selected, name))
        keys.push_back(key);
    // The walk goes by start address, and pages with the same start keep the order in which they
    // were added: 2 and 4 at 1000h, then 1 at 2000h and 3 at 3000h.
    EXPECT_EQ(keys, (std::vector<int32_t>{2, 4, 1, 3}));
    EXPECT_FALSE(f->nextPage(key, first, last, used, selected, name));
    // Running off the end leaves the outputs at the last page delivered, so a caller must go by
    // the return value and not by the key.
    EXPECT_EQ(key, 3);

    // Key 0 is the internal flash alone.
    f->setPageSelected(0, true);
    EXPECT_TRUE(f->isInternalFlashSelected());
    // Key 4 was added as selected and is still the single selected page: selecting the internal
    // flash changes no page of the list.
    for (const FlashPage& p : f->pages()) EXPECT_EQ(p.selected, p.key == 4);
    f->setPageSelected(1, true);
    // Key 3 is last because it has the highest start, and selecting key 1 has not spilled over to
    // it.
    EXPECT_TRUE(f->pages().back().key == 3 && !f->pages().back().selected);
    f->clearPages();
    // Clearing the list also leaves the cursor with nothing to continue from.
    EXPECT_FALSE(f->nextPage(key, first, last, used, selected, name));
    EXPECT_FALSE(f->isExternalDeviceIdentified());
}

TEST_F(FlashDb, FlashFileBlocksAndRanges) {
    start("VexaP53_Eval", "Simulator");
    XFlashData* f = flash();
    // Nothing known: every range counts as holding data.
    EXPECT_TRUE(f->rangeHasFileData(0x400, 0x7FF));
    writeHex(install.root / "a.hex", {{0x0000, std::vector<uint8_t>(0x400, 1)}});
    writeHex(install.root / "b.hex", {{0x8000, std::vector<uint8_t>(0x100, 2)}});
    settings.files = {(install.root / "a.hex").string(), (install.root / "b.hex").string()};
    ASSERT_TRUE(f->scanFlashFiles());
    uint32_t low = 0, high = 0;
    ASSERT_TRUE(f->getCheckedRange(low, high));
    EXPECT_EQ(low, 0u);
    // The checked range runs from the lowest to the highest byte across all files and ignores the
    // gap between them: 8000h + 100h - 1 = 80FFh.
    EXPECT_EQ(high, 0x80FFu);
    // The blocks are 0-3FFh and 8000h-80FFh, and both bounds of a query are inclusive. 3FFh-400h
    // holds data through its first byte and 7F00h-8000h through its last, while 400h-7FFh lies
    // wholly in the gap.
    const struct {
        uint32_t low, high;
        bool data;
    } cases[] = {
        {0x400, 0x7FF, false}, {0x3FF, 0x400, true}, {0x7F00, 0x8000, true}, {0x8100, 0xFFFF, false}, {0, 0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(f->rangeHasFileData(c.low, c.high), c.data) << std::hex << c.low << "-" << c.high;
    // The offset moves the files.
    settings.values["offset"] = XuInt96(0x1000u);
    // The offset is applied when the question is asked: without a new scan the first block now
    // answers at 1000h-13FFh, and 0-FFFh has become empty.
    EXPECT_TRUE(f->rangeHasFileData(0x1000, 0x1000));
    EXPECT_FALSE(f->rangeHasFileData(0, 0xFFF));
    // The serial number's address, the upper bound left out.
    EXPECT_FALSE(f->isSerialAddressInRange(0, 0x100));
    settings.values["snaddress"] = XuInt96(0x100u);
    EXPECT_TRUE(f->isSerialAddressInRange(0, 0x101));
    EXPECT_FALSE(f->isSerialAddressInRange(0, 0x100));

    // A file without data records: the extent is left inverted.
    std::ofstream(install.root / "empty.hex") << ":00000001FF\n";
    settings.files = {(install.root / "empty.hex").string()};
    ASSERT_TRUE(f->scanFlashFiles());
    ASSERT_TRUE(f->getCheckedRange(low, high));
    // The scan succeeds and a range is reported, but its low end is above its high end. Code that
    // uses the range has to test for this before computing a length from it.
    EXPECT_EQ(low, 0xFFFFFFu);
    EXPECT_EQ(high, 0u);
    // A file that cannot be read ends the scan; then every range has data.
    settings.files = {(install.root / "none.hex").string()};
    // The failed scan also drops what earlier scans found. Answering "has data" is the cautious
    // choice, since a page wrongly taken as empty would be left out.
    EXPECT_FALSE(f->scanFlashFiles());
    EXPECT_TRUE(f->rangeHasFileData(0x400, 0x7FF));
    f->resetCheckedRange();
    EXPECT_FALSE(f->getCheckedRange(low, high));
}

TEST_F(FlashDb, ProgramRangeAndProgrammableRanges) {
    install.write("config/FlashDevice.xml", kFlashDevices);
    useExternalFlash();
    start("VexaP53_Eval", "Simulator");
    XFlashData* f = flash();
    // The stored flash size is the last offset, 1FFFFh, so this base puts the end of the internal
    // flash at 10000h + 1FFFFh = 2FFFFh.
    f->setInternalFlashBase(0x10000);
    uint32_t low = 1, high = 1;
    // Internal flash only: its whole range once selected.
    EXPECT_FALSE(f->getProgramRange(low, high));
    f->setPageSelected(0, true);
    ASSERT_TRUE(f->getProgramRange(low, high));
    EXPECT_EQ(low, 0x10000u);
    EXPECT_EQ(high, 0x2FFFFu);
    EXPECT_TRUE(f->isRangeProgrammable(0, 0x10000, 0x2FFFF));
    // FFFFh is one byte below the base; a range that starts outside is refused even though its end
    // lies inside.
    EXPECT_FALSE(f->isRangeProgrammable(0, 0xFFFF, 0x10000));

    // Both: nothing selected, then one selected used page of key 3.
    ASSERT_TRUE(f->setUsingExternalFlash(true));
    f->setPageSelected(0, false);
    f->addPage(1, 0x400000, 0x400FFF, 1, false, "CS0");
    // This page is selected but marked as not in use, so it adds nothing and the program range
    // stays undefined until key 3 comes.
    f->addPage(2, 0x401000, 0x401FFF, 0, true, "CS0");
    EXPECT_FALSE(f->getProgramRange(low, high));
    f->addPage(3, 0x402000, 0x402FFF, 1, true, "CS0");
    ASSERT_TRUE(f->getProgramRange(low, high));
    EXPECT_EQ(low, 0x402000u);
    EXPECT_EQ(high, 0x402FFFu);
    // External only: from the first selected page in use to the last.
    f->addPage(4, 0x403000, 0x403FFF, 1, true, "CS0");
    ASSERT_TRUE(f->setUsingInternalFlash(false));
    ASSERT_TRUE(f->getProgramRange(low, high));
    EXPECT_EQ(low, 0x402000u);
    // Keys 3 and 4 are both selected and in use, so the range joins them: 402000h from the first
    // and 403FFFh from the second.
    EXPECT_EQ(high, 0x403FFFu);
    // Both ends must lie in selected pages in use.
    EXPECT_TRUE(f->isRangeProgrammable(1, 0x402100, 0x403000));
    // The end lies in key 3, but 400100h is in key 1, which is not selected.
    EXPECT_FALSE(f->isRangeProgrammable(1, 0x400100, 0x402000));

    // Internal flash while command scripts run, even unselected.
    EXPECT_FALSE(f->isRangeProgrammable(0, 0x10000, 0x100FF));
    {
        // The named state holds for as long as the guard lives. The inner block ends it, so that
        // the checks after it run under normal rules again.
        XStateGuard scripts("commands running");
        EXPECT_TRUE(f->isRangeProgrammable(0, 0x10000, 0x100FF));
    }
    // With neither kind of flash in use there is no range, although selected pages are still in
    // the list.
    ASSERT_TRUE(f->setUsingExternalFlash(false));
    EXPECT_FALSE(f->getProgramRange(low, high));
}

TEST_F(FlashDb, MessagesAndTheTargetsValues) {
    start("VexaP53_Eval", "Simulator");
    XFlashData* f = flash();
    EXPECT_EQ(f->firstMessage(), "");
    f->addMessage("one");
    f->addMessage("two");
    // firstMessage() also sets the cursor that nextMessage() moves on, so the calls below depend
    // on their order. Past the end the cursor stays put and answers empty until firstMessage()
    // rewinds it.
    EXPECT_EQ(f->firstMessage(), "one");
    EXPECT_EQ(f->nextMessage(), "two");
    EXPECT_EQ(f->nextMessage(), "");
    EXPECT_EQ(f->nextMessage(), "");
    EXPECT_EQ(f->firstMessage(), "one");
    f->clearMessages();
    EXPECT_EQ(f->nextMessage(), "");

    ASSERT_TRUE(f->setExtFlashAddress(0x400000));
    ASSERT_TRUE(f->setExtFlashUnits(2));
    EXPECT_EQ(f->getExtFlashAddress(), 0x400000);
    EXPECT_EQ(f->getExtFlashUnits(), 2);
    EXPECT_TRUE(f->isUsingInternalFlash());
    std::string text;
    f->getProcessorName(text);
    EXPECT_EQ(text, "VexaP53");
    f->getFamilyName(text);
    EXPECT_EQ(text, "Vexa");
    bool autoSelect = true;
    // The getter and the setter both refuse for this target, so callers have to check the result
    // instead of relying on the flag they passed in.
    EXPECT_FALSE(f->getExtFlashAutoSelect(autoSelect));
    EXPECT_FALSE(f->setExtFlashAutoSelect(true));
    EXPECT_FALSE(f->activeCpuHasNvds());

    // Without a target: empty values, refused settings.
    install.targets()->setCurrentTarget("");
    // The preset 5 must still be there at the end: without a target the external RAM getters fail
    // and leave their output alone, while the plain getters return 0 or an empty text.
    int value = 5;
    EXPECT_EQ(f->getExtFlashManufacturer(), "");
    EXPECT_FALSE(f->setExtFlashManufacturer("Acme"));
    EXPECT_FALSE(f->setExtFlashDevice("AX29"));
    // The same question was answered with true above, so the no comes from the missing target.
    EXPECT_FALSE(f->isUsingInternalFlash());
    EXPECT_FALSE(f->setUsingInternalFlash(true));
    EXPECT_FALSE(f->setUsingExternalFlash(true));
    EXPECT_EQ(f->getExtFlashAddress(), 0);
    EXPECT_FALSE(f->setExtFlashAddress(1));
    EXPECT_EQ(f->getExtFlashUnits(), 0);
    EXPECT_FALSE(f->setExtFlashUnits(1));
    EXPECT_FALSE(f->getExtRamLower(value));
    EXPECT_FALSE(f->getExtRamUpper(value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(f->activeTargetSupportsExtFlashAutoSelect());
}

TEST_F(FlashDb, SettingsGoThroughTheExtensions) {
    start("VexaP53_Eval", "Simulator");
    XFlashData* f = flash();
    // With the one extension taken away nobody keeps the settings: each getter must return false
    // and leave its preset output unchanged, and a setter has nowhere to store.
    f->removeExtension(&settings);
    bool on = true;
    int32_t size = 9;
    XuInt96 sn(7u);
    std::string path = "kept";
    EXPECT_FALSE(f->getSnEnable(on));
    EXPECT_FALSE(f->getSnSize(size));
    EXPECT_FALSE(f->getSn(sn));
    EXPECT_FALSE(f->getFlashFiles(path));
    EXPECT_TRUE(on);
    EXPECT_EQ(size, 9);
    EXPECT_EQ(sn, XuInt96(7u));
    EXPECT_EQ(path, "kept");
    // A missing answer counts as disabled here, whereas getSnEnable() left the caller's true in
    // place. The two are not interchangeable when no extension answers.
    EXPECT_FALSE(f->isSnEnabled());
    EXPECT_FALSE(f->setSn(XuInt96(1u)));

    EXPECT_FALSE(f->addExtension(nullptr));
    f->addExtension(&settings);
    // Adding the same extension twice keeps one entry, so it is not asked twice.
    f->addExtension(&settings);
    EXPECT_EQ(f->getExtensions().size(), 1u);
    settings.values["snenable"] = XuInt96(1u);
    EXPECT_TRUE(f->isSnEnabled());
    // Slots the project does not keep answer only when an extension does.
    int32_t mode = 3;
    EXPECT_FALSE(f->getSnMode(mode));
    EXPECT_EQ(mode, 3);

    // The project's files become the one file given, and are rescanned.
    writeHex(install.root / "a.hex", {{0x100, std::vector<uint8_t>(0x10, 1)}});
    settings.files = {"old.hex", "older.hex"};
    // The single path replaces both old entries instead of being added to them, and the scan
    // follows within the same call: 10h bytes from 100h give the block 100h-10Fh.
    EXPECT_TRUE(f->setFlashFiles((install.root / "a.hex").string()));
    EXPECT_EQ(settings.files, std::vector<std::string>{(install.root / "a.hex").string()});
    ASSERT_TRUE(f->getFlashFiles(path));
    EXPECT_EQ(path, settings.files[0]);
    EXPECT_EQ(f->fileBlocks(), (Ranges{{0x100, 0x10F}}));
    // From here the extension declines the file list. The setter reports that, but its rescan
    // still runs and finds no files, so the old block must not linger.
    settings.filesHandled = false;
    EXPECT_FALSE(f->setFlashFiles("other.hex"));
    EXPECT_TRUE(f->fileBlocks().empty());  // rescanned all the same
}

TEST_F(FlashDb, SerialNumbersStepWithinTheirSize) {
    addFamilies();
    start("VexaP53_Eval", "Simulator");
    XFlashData* f = flash();
    const struct {
        unsigned serial, step;
        int size;
        // A sum that does not fit into the size starts again at 0; it is not cut to the low bytes.
        // FFF8h + 10h = 10008h needs more than two bytes and gives 0, not 8.
        unsigned next;
    } cases[] = {{0xFF, 1, 1, 0}, {0xFE, 1, 1, 0xFF}, {0x1234, 0x10, 2, 0x1244}, {0xFFF8, 0x10, 2, 0}};
    for (const auto& c : cases) {
        settings.values["sn"] = XuInt96(c.serial);
        settings.values["snstep"] = XuInt96(c.step);
        settings.values["snsize"] = XuInt96(static_cast<unsigned>(c.size));
        f->advanceSerialNumber();
        EXPECT_EQ(settings.values["sn"], XuInt96(c.next)) << std::hex << c.serial;
    }
    // Twelve bytes: the whole 96 bits, wrapping past the top.
    settings.values["sn"] = XuInt96(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    settings.values["snstep"] = XuInt96(2u);
    settings.values["snsize"] = XuInt96(12u);
    f->advanceSerialNumber();
    // At the full width there is no larger value to compare with, so the addition wraps by itself:
    // all ones plus 2 is 1, unlike the return to 0 for smaller sizes.
    EXPECT_EQ(settings.values["sn"], XuInt96(1u));

    // The fifth family steps by its mode: none without one, pseudo-random
    // with 2, by the step otherwise.
    install.select("Q4_Eval", "");
    settings.values["sn"] = XuInt96(1u);
    settings.values["snstep"] = XuInt96(0x10u);
    settings.values["snsize"] = XuInt96(2u);
    f->advanceSerialNumber();
    // No mode has been set yet, so the number stays at 1 although a step is present.
    EXPECT_EQ(settings.values["sn"], XuInt96(1u));
    settings.values["snmode"] = XuInt96(2u);
    f->advanceSerialNumber();
    // The result is a fixed value and not 1 + 10h = 11h: the step is ignored in this mode, and the
    // same number must lead to the same successor in every run.
    EXPECT_EQ(settings.values["sn"], XuInt96(0x68F8u));
    settings.values["snmode"] = XuInt96(1u);
    f->advanceSerialNumber();
    // Plain stepping goes on from the pseudo-random value: 68F8h + 10h = 6908h.
    EXPECT_EQ(settings.values["sn"], XuInt96(0x6908u));
}

// The shipped data and a new project on VexaP53, as a new user has them.
TEST_F(ProjectProgrammingTest, ShippedDataAndAProjectOnVexaP53) {
    start();
    Project* project = createProject("blinky", "VexaP53");
    ASSERT_NE(project, nullptr);
    XFlashData* f = flash();
    EXPECT_TRUE(f->isFlashSupported(0, ""));
    EXPECT_FALSE(f->isFlashSupported(1, ""));
    EXPECT_EQ(f->getFlashSize(), 0x1FFFFu);
    EXPECT_FALSE(f->isExternalDeviceIdentified());

    ASSERT_TRUE(f->setFlashFiles(sumHex()));
    std::vector<std::string> files;
    ASSERT_TRUE(f->queryFlashFiles(files));
    EXPECT_EQ(files.size(), 1u);
    EXPECT_TRUE(f->rangeHasFileData(0, 0x1FF));
    EXPECT_FALSE(f->rangeHasFileData(0x10000, 0x1FFFF));

    uint32_t low = 1, high = 1;
    // The shipped setup uses the internal flash, but using it is not enough; the range exists once
    // key 0 is selected.
    EXPECT_FALSE(f->getProgramRange(low, high));
    f->setPageSelected(0, true);
    ASSERT_TRUE(f->getProgramRange(low, high));
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 0x1FFFFu);

    ASSERT_TRUE(f->setSn(XuInt96(0x1234u)));
    ASSERT_TRUE(f->setSnStep(XuInt96(0x10u)));
    ASSERT_TRUE(f->setSnSize(2));
    f->advanceSerialNumber();
    Configuration* cfg = project->getActiveConfiguration();
    // The project stores the number as 24 hexadecimal digits, the full 96 bits, whatever the
    // serial size: twenty zeros and then 1234h + 10h = 1244h.
    EXPECT_EQ(cfg->optionText("FlashProgrammer", "sn"), std::string(20, '0') + "1244");
    ASSERT_TRUE(f->setSn(XuInt96(0xFFF8u)));
    f->advanceSerialNumber();
    // The preset 5 makes sure that the zero is really read back from the project, where the step
    // past two bytes has put it.
    XuInt96 sn(5u);
    ASSERT_TRUE(f->getSn(sn));
    EXPECT_TRUE(sn.isZero());
}

TEST(ProgrammingParts, TargetCommunicationsLoaderIsQuiet) {
    // The registration has to come before makeFlashLoader(), which hands out the loader through
    // the interface of the target library.
    registerProgrammingParts();
    std::unique_ptr<velmora::target::XIFlashLoader> made = velmora::target::makeFlashLoader();
    // The cast only borrows the object to look at its fields; it remains owned by made. A null
    // result would mean that some other loader was supplied.
    auto* loader = dynamic_cast<XFlashLoader*>(made.get());
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(loader->quiet);
    EXPECT_TRUE(loader->leaveConnected);
    EXPECT_EQ(loader->lastError, 0);
    EXPECT_FALSE(loader->verifyWrites);
}
