// The flash programmer in the other CPU families, on the test driver as a
// USB OTP programmer or the fifth family's in-circuit programmer: block
// sizes and texts by family, the Morva external-interface bits, the Pella
// option bits, the flash checksum, and the fifth family's programming path.
#include "driverflash_fixture.h"

#include "xdebugtoolregistry.h"

using namespace progtest;
using Link = velmora::target::XtTargetComm;

namespace {

// One cable of every USB product a tool kind looks for.
struct EveryUsbTool : XIUsbEnumerator {
    bool enumerate(std::vector<UsbDeviceInfo>& out) override {
        out.clear();
        for (unsigned product = 16; product <= 21; ++product) {
            UsbDeviceInfo d;
            d.interfaceGuid = "5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55";
            d.productId = product;
            d.serialNumber = "T" + std::to_string(product);
            d.hardwareId = "USB\\VID_1A71&PID_00" + std::to_string(product) + "&REV_0104";
            out.push_back(d);
        }
        return true;
    }
};

// A memory space with its own range.
std::string rangedSpace(const std::string& name, const std::string& prefix, int bits, const std::string& lower,
                        const std::string& upper) {
    return "<Space name=\"" + name + "\"><prefix>" + prefix + "</prefix><addressSize>" + std::to_string(bits) +
           "</addressSize><mauSize>8</mauSize><defaultLower>" + lower + "</defaultLower><defaultUpper>" + upper +
           "</defaultUpper><rangeLower>" + lower + "</rangeLower><rangeUpper>" + upper + "</rangeUpper></Space>";
}

// A CPU of 16-bit code space with an information space of 16 bytes at 10h
// holding two option bytes at 12h (options at bits 3 and 9).
std::string optionCpu(int optionSize = 2) {
    return "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>"
           "<Memory><romSize readOnly=\"true\">65536</romSize><MemorySpaces readOnly=\"true\">" +
           space("ROM", "C", 16) + space("RAM", "D", 16) + rangedSpace("FlashInfo", "I", 16, "10", "1F") +
           "</MemorySpaces></Memory>"
           "<UserOptions readOnly=\"true\"><hasReadOption>true</hasReadOption><optionSize>" +
           std::to_string(optionSize) +
           "</optionSize><optionAddress>12</optionAddress>"
           "<OptionBit name=\"0\"><description>first</description><bitPosition>3</bitPosition></OptionBit>"
           "<OptionBit name=\"1\"><description>second</description><bitPosition>9</bitPosition></OptionBit>"
           "</UserOptions>";
}

class Families : public DriverFlash {
protected:
    // A family of its own on the test driver, its target using the internal
    // flash, connected through a USB OTP programmer (no register cache) or,
    // for the fifth family, its in-circuit programmer.
    void startFamily(const std::string& group, const std::string& cpuXml, const std::string& flashXml) {
        FamilySpec f;
        f.group = group;
        f.cpuXml = cpuXml;
        f.flashXml = flashXml;
        f.targetXml = "<ExtFlash><usingInternal>true</usingInternal><usingExternal>false</usingExternal></ExtFlash>";
        addFamily(install, f);
        // The register scripts of the Vexa family serve the in-circuit
        // programmer's register cache.
        install.write("config/Test.ini", readText(install.root / "config" / "VexaFlash.ini"));
        install.link("obVexaUsb.so", buildPath("tests/obTestDriver.so"));
        start("TestCpu_Eval", "Simulator", group);
        install.tools()->setUsbEnumerator(std::make_shared<EveryUsbTool>());
        if (group == "Quarn") ASSERT_NE(install.makeTool("QuarnFlashIsp", 11), nullptr);
        ASSERT_NE(install.makeTool("Programmer", 9), nullptr);
        install.link().connectPollMs = 5;
        setReply("RR 15;", 0, "\x00\x00\x00\x00", 4);
        codeSpace(0);
    }
    // The same installation started again (after its files changed).
    void restart(const std::string& group) {
        install.stop();
        start("TestCpu_Eval", "Simulator", group);
        install.tools()->setUsbEnumerator(std::make_shared<EveryUsbTool>());
        if (!install.tools()->setCurrentTool("Programmer")) ASSERT_NE(install.makeTool("Programmer", 9), nullptr);
        install.link().connectPollMs = 5;
        codeSpace(0);
    }
    // Block sizes, the chip-select text of error 3 and, for the fifth
    // family, its in-circuit programmer on every connect.
    void checkRules(const char* group, int family, int blockSize, bool chipSelectText) {
        startFamily(group, "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>",
                    "<size>FFFF</size>");
        XFlashLoader loader;
        ASSERT_TRUE(loader.connect()) << group;
        EXPECT_EQ(loader.writeBlockSize, blockSize) << group;
        EXPECT_EQ(loader.readBlockSize, blockSize) << group;
        EXPECT_EQ(install.cpus()->getFamilyNumber(), family);
        flash()->clearMessages();
        loader.errorText(3);
        EXPECT_EQ(messages().back().find("Chip Select or RAM") != std::string::npos, chipSelectText) << group;
        EXPECT_EQ(messages().back() == "[ERROR] Code (3) : Target is in a reset state", !chipSelectText);
        if (family == 4) {
            EXPECT_EQ(install.tools()->getCurrentToolName(), "QuarnFlashIsp");
            EXPECT_TRUE(driverCalls("reset").empty());
            ASSERT_TRUE(install.tools()->setCurrentTool("Programmer"));
            ASSERT_TRUE(loader.connect());
            EXPECT_EQ(install.tools()->getCurrentToolName(), "QuarnFlashIsp");
        } else {
            EXPECT_FALSE(driverCalls("reset").empty());
        }
        loader.disconnect();
        EXPECT_FALSE(install.link().isConnected());
    }
};

const char* const kFlashEntry = "<size>FFFF</size><flashPageSize>1FF</flashPageSize>";

}  // namespace

TEST_F(Families, TirraRules) { checkRules("Tirra", 0, 1024, false); }
TEST_F(Families, PellaRules) { checkRules("Pella", 2, 1024, false); }
TEST_F(Families, MorvaRules) { checkRules("Morva", 3, 3800, true); }
TEST_F(Families, QuarnRules) { checkRules("Quarn", 4, 2048, false); }

TEST_F(Families, TheMorvaExternalInterface) {
    // The bits of extct by the size of the internal flash; the other bits
    // stay as they are.
    const struct {
        const char* size;
        uint8_t enabled;
    } cases[] = {{"0FFFF", 0x10}, {"07FFF", 0x20}, {"03FFFF", 0x00}};
    // (Written with a leading 0, so that no other entry's size is taken for
    // this one's.)
    startFamily("Morva", "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>",
                "<extct>F7</extct><size>0FFFF</size>");
    std::string size = "0FFFF";
    for (const auto& c : cases) {
        if (size != c.size) {
            replaceIn(install.root / "config" / "CpuFlashDevice.xml", "<size>" + size + "</size>",
                      std::string("<size>") + c.size + "</size>");
            size = c.size;
            restart("Morva");
        }
        XFlashLoader loader;
        ASSERT_TRUE(loader.connect());
        const uint8_t start = 0xCF;
        ASSERT_TRUE(install.link().writeMemory(14, 0xF7, 1, &start));
        ASSERT_TRUE(loader.setFlashController(true)) << c.size;
        uint8_t byte = 0;
        ASSERT_TRUE(install.link().readMemory(14, 0xF7, 1, &byte));
        EXPECT_EQ(byte, 0xCF | c.enabled) << c.size;
        ASSERT_TRUE(loader.setFlashController(false));
        ASSERT_TRUE(install.link().readMemory(14, 0xF7, 1, &byte));
        EXPECT_EQ(byte, 0xFF) << c.size;
        loader.disconnect();
    }
}

TEST_F(Families, PellaControllerWithoutRegisters) {
    startFamily("Pella", optionCpu(), "<size>FFFF</size><flashCtrl>0F8</flashCtrl>");
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    clearCalls();
    EXPECT_TRUE(loader.setFlashController(true));
    EXPECT_TRUE(driverCalls("readMemory").empty());
    replaceIn(install.root / "config" / "CpuFlashDevice.xml", "<flashCtrl>0F8</flashCtrl>", "");
    loader.disconnect();
    restart("Pella");
    XFlashLoader again;
    ASSERT_TRUE(again.connect());
    EXPECT_FALSE(again.setFlashController(true));
}

TEST_F(Families, PellaOptionBits) {
    startFamily("Pella", optionCpu(), kFlashEntry);
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    Link& link = install.link();
    // A blank information page: the option bytes are written alone.
    const std::vector<uint8_t> blank(16, 0xFF);
    ASSERT_TRUE(link.writeMemory(10, 0x10, 16, blank.data()));
    clearCalls();
    ASSERT_TRUE(loader.programOptionBits(0b01));
    EXPECT_EQ(driverCalls("writeMemory 3 "), std::vector<std::string>{"writeMemory 3 18 2"});
    EXPECT_TRUE(chipCalls("eraseInternal").empty());
    uint8_t bytes[2] = {};
    ASSERT_TRUE(link.readMemory(10, 0x12, 2, bytes));
    EXPECT_EQ(bytes[0], 0xF7);  // bit 3 cleared: the first option on
    EXPECT_EQ(bytes[1], 0xFF);
    uint32_t value = 0;
    ASSERT_TRUE(loader.readOptionBits(value));
    EXPECT_EQ(value, 0b01u);

    // A page in use: erased, then written whole where it was read, the
    // option bytes at 12h.
    std::vector<uint8_t> page(16, 0xFF);
    page[0] = 0x5A;
    ASSERT_TRUE(link.writeMemory(10, 0x10, 16, page.data()));
    clearCalls();
    ASSERT_TRUE(loader.programOptionBits(0b10));
    EXPECT_EQ(chipCalls("eraseInternal").back(), "eraseInternal 3 1 1");
    EXPECT_EQ(driverCalls("writeMemory 3 "), std::vector<std::string>{"writeMemory 3 16 16"});
    std::vector<uint8_t> back(16);
    ASSERT_TRUE(link.readMemory(10, 0x10, 16, back.data()));
    EXPECT_EQ(back[0], 0x5A);
    EXPECT_EQ(back[2], 0xFF);
    EXPECT_EQ(back[3], 0xFD);  // bit 9: the second option on
    ASSERT_TRUE(loader.readOptionBits(value));
    EXPECT_EQ(value, 0b10u);

    // An erase the driver refuses.
    chipRefuse("eraseInternal", 1);
    flash()->clearMessages();
    EXPECT_FALSE(loader.programOptionBits(0b01));
    EXPECT_EQ(messages().back(), "[ERROR] Communication failure.");
}

TEST_F(Families, OptionBitsElsewhere) {
    // The Tirra family has option bytes but does not program them here.
    startFamily("Tirra", optionCpu(), kFlashEntry);
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    clearCalls();
    uint32_t value = 77;
    EXPECT_TRUE(loader.programOptionBits(1));
    EXPECT_TRUE(loader.readOptionBits(value));
    EXPECT_EQ(value, 77u);
    EXPECT_TRUE(driverCalls("writeMemory").empty());
    EXPECT_TRUE(driverCalls("readMemory").empty());
}

TEST_F(Families, OptionBytesThatDoNotFit) {
    startFamily("Pella", optionCpu(5), kFlashEntry);
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    uint32_t value = 0;
    EXPECT_FALSE(loader.readOptionBits(value));
    EXPECT_FALSE(loader.programOptionBits(1));
}

TEST_F(Families, TheFlashChecksum) {
    startFamily("Pella", optionCpu(), "<size>5FFF</size>");
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    const std::vector<uint8_t> ones(0x6000, 0xFF);
    ASSERT_TRUE(install.link().writeMemory(6, 0, 0x6000, ones.data()));
    clearCalls();
    uint32_t sum = 0;
    ASSERT_TRUE(loader.calculateChecksum(sum));
    // Six pieces of 4096; the sum kept to the 16-bit code space, four digits.
    const std::vector<std::string> reads = driverCalls("readMemory 0 ");
    ASSERT_EQ(reads.size(), 6u);
    EXPECT_EQ(reads[5], "readMemory 0 20480 4096");
    EXPECT_EQ(sum, (0x6000u * 0xFF) & 0xFFFF);
    EXPECT_EQ(messages().back(), "Flash Checksum = 0xA000");
    // A cancel after the second piece: no sum.
    install.prompt.cancelWhen = [](int position) { return position >= 16; };
    flash()->clearMessages();
    EXPECT_FALSE(loader.calculateChecksum(sum));
    install.prompt.cancelWhen = nullptr;
    EXPECT_EQ(messages(), std::vector<std::string>{"Operation canceled by user."});
    EXPECT_EQ(loader.lastError, 2);
}

TEST_F(Families, AChecksumOfOnePiece) {
    startFamily("Pella", optionCpu(), "<size>7FF</size>");
    XFlashLoader loader;
    uint32_t sum = 0;
    ASSERT_TRUE(loader.calculateChecksum(sum));
    EXPECT_EQ(driverCalls("readMemory 0 "), std::vector<std::string>{"readMemory 0 0 2048"});
}

TEST_F(Families, FileChecksumsInTheCodeSpacesWidth) {
    startFamily("Pella", optionCpu(), kFlashEntry);
    // 292 bytes of FFh and one of 69h: 74565, 12345h.
    std::vector<uint8_t> bytes(292, 0xFF);
    bytes.push_back(0x69);
    writeHex(install.root / "sum.hex", {{0x100, bytes}});
    settings.files = {(install.root / "sum.hex").string()};
    XFlashLoader loader;
    ASSERT_TRUE(loader.programFlash(false));
    EXPECT_TRUE(hasMessage("Flash File Checksum::0x2345"));
}

TEST_F(Families, TheFifthFamilysPath) {
    startFamily("Quarn",
                "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>"
                "<Memory><romSize readOnly=\"true\">32768</romSize><MemorySpaces readOnly=\"true\">" +
                    space("ROM", "C", 16) + "</MemorySpaces></Memory>",
                "<size>7FFF</size>");
    flash()->setPageSelected(0, true);  // as the dialog selects the internal flash
    const fs::path a = install.root / "a.hex", b = install.root / "b.hex";
    writeHex(a, {{0x200, std::vector<uint8_t>(256, 2)}, {0x0000, std::vector<uint8_t>(256, 1)}});
    writeHex(b, {{0x4000, std::vector<uint8_t>(16, 3)}});
    settings.files = {a.string(), b.string()};
    XFlashLoader loader;
    // Records out of order: the segments in ascending order; the first file
    // only.
    ASSERT_TRUE(loader.programFlash(false));
    EXPECT_EQ(chipCalls("programInternal"),
              (std::vector<std::string>{"programInternal 0 256", "programInternal 200 256"}));
    EXPECT_EQ(messages().back(), "Flashing complete.");
    // Filled with zeros over the whole flash, in pieces of 2048.
    chipClear();
    settings.values["fillmode"] = XuInt96(2u);
    ASSERT_TRUE(loader.programFlash(false));
    const std::vector<std::string> pieces = chipCalls("programInternal");
    ASSERT_EQ(pieces.size(), 16u);
    EXPECT_EQ(pieces.back(), "programInternal 7800 2048");
    uint8_t gap = 0xEE;
    ASSERT_TRUE(install.link().readMemory(6, 0x150, 1, &gap));
    EXPECT_EQ(gap, 0x00);
    // Filling with FFh is no filling.
    chipClear();
    settings.values["fillmode"] = XuInt96(3u);
    settings.values["fillvalue"] = XuInt96(0xFFu);
    ASSERT_TRUE(loader.programFlash(false));
    EXPECT_EQ(chipCalls("programInternal").size(), 2u);
    // A segment beyond the image is refused before anything is written.
    writeHex(a, {{0x7F80, std::vector<uint8_t>(256, 4)}});
    settings.values["fillmode"] = XuInt96(2u);
    chipClear();
    flash()->clearMessages();
    EXPECT_FALSE(loader.programFlash(false));
    EXPECT_EQ(messages(), (std::vector<std::string>{"[ERROR] Invalid Address Range", "Begin 0x007F80 End 0x00807F "}));
    EXPECT_TRUE(chipCalls("programInternal").empty());
    // The flash options, the word taken from the part.
    writeHex(a, {{0x0000, std::vector<uint8_t>(16, 1)}});
    settings.values.erase("fillmode");
    settings.values["writeoptions"] = XuInt96(1u);
    settings.values["optionflags"] = XuInt96(0b101u);
    const uint8_t word[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_TRUE(install.link().programInternalFlash(0x3C, 4, word, 0));
    chipClear();
    flash()->clearMessages();
    ASSERT_TRUE(loader.programFlash(false));
    EXPECT_EQ(chipCalls("isp"), std::vector<std::string>{"isp 1 1 0 11 22 33 44"});
    EXPECT_EQ(messages().back(), "Flash options write complete.");
    // The word from the settings instead.
    settings.values["useoptionword"] = XuInt96(1u);
    settings.values["optionword"] = XuInt96(0xA1B2C3D4u);
    chipClear();
    ASSERT_TRUE(loader.programFlash(false));
    EXPECT_EQ(chipCalls("isp"), std::vector<std::string>{"isp 1 1 0 D4 C3 B2 A1"});
}
