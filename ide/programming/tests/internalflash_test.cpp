// Internal flash of the Vexa family on the test driver: the controller's
// keys (the divider, registers named by CPU register), erases by runs of
// pages and of the whole array, programming and verifying files in blocks,
// the information page's serial number, and the failures.
#include "driverflash_fixture.h"

using namespace progtest;

namespace {

class InternalFlash : public DriverFlash {
protected:
    void SetUp() override {
        DriverFlash::SetUp();
        startVexa();
    }
    // A file with bytes in the given 1 KB pages of VexaP53's flash.
    std::string fileWithPages(const std::string& name, std::initializer_list<uint32_t> pages) {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> runs;
        for (uint32_t p : pages) runs.push_back({p * 0x400, std::vector<uint8_t>(0x40, static_cast<uint8_t>(p))});
        writeHex(install.root / name, runs);
        return (install.root / name).string();
    }
    uint8_t registerByte(uint32_t address) {
        uint8_t b = 0;
        EXPECT_TRUE(install.link().readMemory(8, address, 1, &b));
        return b;
    }
};

}  // namespace

TEST_F(InternalFlash, TheDividerAndTheUnlock) {
    install.write("config/CpuFlashDevice.xml", readText(buildPath("config/CpuFlashDevice.xml")));
    XtTarget* t = install.target();
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    // The shipped factor at the board's 50 MHz: the most the register takes.
    ASSERT_TRUE(loader.unlockFlashController());
    EXPECT_EQ(registerByte(0xF9), 0xFF);
    // The key bytes before each of the two protected writes.
    std::vector<std::string> writes = chipCalls("register");
    const std::vector<std::string> unlock{"register F5=B6", "register F5=49"};
    ASSERT_GE(writes.size(), 8u);
    EXPECT_EQ(writes[writes.size() - 7], "register FB=0");
    EXPECT_EQ(std::vector<std::string>(writes.end() - 6, writes.end() - 4), unlock);
    EXPECT_EQ(writes[writes.size() - 4], "register F9=FF");
    EXPECT_EQ(std::vector<std::string>(writes.end() - 3, writes.end() - 1), unlock);
    EXPECT_EQ(writes.back(), "register FA=0");

    const struct {
        int clock;
        const char* limit;
        uint8_t divider;
    } cases[] = {{1000, "", 250},
                 {1001, "", 251},
                 {2000, "", 255},
                 // A limit of 500 is no limit to 500: its low byte is written.
                 {2000, "<flashFqMax>1F4</flashFqMax>", 0xF4},
                 {2000, "<flashFqMax>C8</flashFqMax>", 200}};
    for (const auto& c : cases) {
        install.stop();
        install.write("config/CpuFlashDevice.xml",
                      "<Db><Family name=\"Vexa\"><flashFqDiv>F9</flashFqDiv><freqdiv>0.25</freqdiv>" +
                          std::string(c.limit) + "<size>1FFFF</size></Family></Db>");
        startVexa();
        t = install.target();
        ASSERT_TRUE(t->setIntValue(2091, c.clock, true));
        XFlashLoader each;
        ASSERT_TRUE(each.connect());
        ASSERT_TRUE(each.unlockFlashController());
        EXPECT_EQ(registerByte(0xF9), c.divider) << c.clock << " " << c.limit;
    }
}

TEST_F(InternalFlash, RegistersByKey) {
    install.stop();
    install.write("config/CpuFlashDevice.xml",
                  "<Db><Family name=\"Vexa\"><size>1FFFF</size><flashKey>@A</flashKey><regKey>F5</regKey>"
                  "<Unlock_Sequence1>1B6</Unlock_Sequence1><flashCtrl>F8</flashCtrl></Family></Db>");
    startVexa();
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    // "@" names a CPU register; the value is the key's low byte.
    clearCalls();
    ASSERT_TRUE(loader.writeFlashRegisterFromKey("flashKey", "Unlock_Sequence1"));
    EXPECT_FALSE(driverCalls("writeRegister 0 ").empty());
    EXPECT_NE(driverCalls("writeRegister 0 ").back().find(" 182"), std::string::npos);
    // Two hexadecimal digits address the internal I/O.
    ASSERT_TRUE(loader.writeFlashRegisterFromKey("regKey", "Unlock_Sequence1"));
    EXPECT_EQ(chipCalls("register").back(), "register F5=B6");
    // Missing keys write nothing and say nothing.
    const size_t messages = flash()->getMessages().size();
    EXPECT_FALSE(loader.writeFlashRegisterFromKey("nosuch", "Unlock_Sequence1"));
    EXPECT_FALSE(loader.writeFlashRegister("nosuch", 1));
    EXPECT_EQ(flash()->getMessages().size(), messages);
    // The Vexa control register's bit 3 enables the internal flash.
    ASSERT_TRUE(loader.setFlashController(false));
    EXPECT_EQ(registerByte(0xF8) & 0x08, 0);
    ASSERT_TRUE(loader.setFlashController(true));
    EXPECT_EQ(registerByte(0xF8) & 0x08, 0x08);
}

TEST_F(InternalFlash, ErasingByRunsOfPages) {
    settings.files = {fileWithPages("pages.hex", {0, 1, 5})};
    XFlashLoader loader;
    ASSERT_TRUE(loader.eraseInternalPages());
    EXPECT_EQ(chipCalls("eraseInternal"), (std::vector<std::string>{"eraseInternal 0 2 0", "eraseInternal 5 1 0"}));
    EXPECT_EQ(messages().back(), "Internal flash erase complete.");
    // A file ending in the last page closes its run there.
    chipClear();
    codeSpace(1);
    settings.files = {fileWithPages("last.hex", {126, 127})};
    ASSERT_TRUE(loader.eraseInternalPages());
    EXPECT_EQ(chipCalls("eraseInternal"), std::vector<std::string>{"eraseInternal 126 2 0"});

    // The serial number's page, alone, when it is included.
    settings.files = {fileWithPages("first.hex", {0})};
    settings.values = {{"snenable", XuInt96(1u)}, {"snaddress", XuInt96(7u * 0x400 + 0x10)}, {"snsize", XuInt96(2u)}};
    chipClear();
    codeSpace(1);
    ASSERT_TRUE(loader.eraseInternalPages());
    EXPECT_EQ(chipCalls("eraseInternal"), std::vector<std::string>{"eraseInternal 0 1 0"});
    settings.values["includeserial"] = XuInt96(1u);
    chipClear();
    codeSpace(1);
    ASSERT_TRUE(loader.eraseInternalPages());
    EXPECT_EQ(chipCalls("eraseInternal"), (std::vector<std::string>{"eraseInternal 0 1 0", "eraseInternal 7 1 0"}));

    // A refused run stops the walk.
    chipClear();
    codeSpace(1);
    chipRefuse("eraseInternal", 1);
    flash()->clearMessages();
    settings.files = {fileWithPages("pages.hex", {0, 1, 5})};
    EXPECT_FALSE(loader.eraseInternalPages());
    EXPECT_EQ(chipCalls("eraseInternal").size(), 1u);
    EXPECT_TRUE(hasMessage("Failed to erase internal flash address 0x000000 -- 0x0007FF"));
}

TEST_F(InternalFlash, ErasingTheWholeArray) {
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    // 128 pages of 1 KB: the sizes divided, not their highest offsets.
    ASSERT_TRUE(loader.eraseInternalAllPages());
    EXPECT_EQ(chipCalls("eraseInternal"), std::vector<std::string>{"eraseInternal 0 128 0"});
    // The status register's bit 1 tells of a refusal.
    const uint8_t refused = 0x02;
    ASSERT_TRUE(install.link().writeMemory(8, 0xFB, 1, &refused));
    EXPECT_FALSE(loader.eraseInternalAllPages());
    EXPECT_EQ(messages().back(), "Failed to erase internal flash. Flash may be protected");
    // With "Do Not Erase Info Page" the erase goes page by page.
    settings.values["eraseinfopage"] = XuInt96(1u);
    chipClear();
    codeSpace(1);
    const uint8_t clear = 0;
    ASSERT_TRUE(install.link().writeMemory(8, 0xFB, 1, &clear));
    ASSERT_TRUE(loader.erase(false));
    EXPECT_EQ(chipCalls("eraseInternal"), std::vector<std::string>{"eraseInternal 0 128 0"});
    // Without it, the mass erase (and the information page after it).
    settings.values["eraseinfopage"] = XuInt96(0u);
    chipClear();
    codeSpace(1);
    ASSERT_TRUE(loader.erase(false));
    EXPECT_EQ(chipCalls("eraseInternal"), (std::vector<std::string>{"eraseInternal 0 -1 0", "eraseInternal 128 1 0"}));
    // The information page's own erase; a refused register write fails it.
    ASSERT_TRUE(loader.eraseInfoPage());
    EXPECT_EQ(chipCalls("register").back(), "register FF=2");
}

TEST_F(InternalFlash, SmallPagesCountedBySize) {
    // 64 KB of 256-byte pages: 256 pages, not 0xFFFF / 0xFF.
    install.stop();
    install.write("config/CpuFlashDevice.xml",
                  "<Db><Family name=\"Vexa\"><size>FFFF</size><flashPageSize>FF</flashPageSize></Family></Db>");
    startVexa();
    XFlashLoader loader;
    ASSERT_TRUE(loader.connect());
    ASSERT_TRUE(loader.eraseInternalAllPages());
    EXPECT_EQ(chipCalls("eraseInternal"), std::vector<std::string>{"eraseInternal 0 256 0"});
    EXPECT_EQ(messages().back(), "Internal flash erase complete.");
}

TEST_F(InternalFlash, ProgrammingAndVerifyingFiles) {
    // The first file one block, the second three blocks apart.
    const std::string a = fileWithPages("a.hex", {0});
    const std::string b = fileWithPages("b.hex", {8, 16, 24});
    settings.files = {a, b};
    XFlashLoader loader;
    ASSERT_TRUE(loader.programFlash(true));
    EXPECT_EQ(chipCalls("programInternal").size(), 4u);
    EXPECT_TRUE(hasMessage("File flashed with verification: a.hex "));
    EXPECT_TRUE(hasMessage("File flashed with verification: b.hex "));
    // The block read back in pieces of 4090 bytes: 64 bytes, one piece.
    EXPECT_FALSE(driverCalls("readMemory 1 0 64").empty());

    // A block of 5000 bytes reads back as 4090 and 910.
    std::vector<uint8_t> big(5000, 0x77);
    ASSERT_TRUE(install.link().programInternalFlash(0x8000, 5000, big.data(), 0));
    clearCalls();
    ASSERT_TRUE(loader.verifyBlock(0x8000, big.data(), 5000));
    EXPECT_EQ(driverCalls("readMemory 1 "),
              (std::vector<std::string>{"readMemory 1 32768 4090", "readMemory 1 36858 910"}));
    clearCalls();
    EXPECT_TRUE(loader.verifyBlock(0x8000, big.data(), 0));
    EXPECT_TRUE(driverCalls("readMemory").empty());
    big[4500] = 0;
    flash()->clearMessages();
    EXPECT_FALSE(loader.verifyBlock(0x8000, big.data(), 5000));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"Failed at address = 0x009194", "Expected Data=0x00, Read Data=0x77"}));

    // The second file's third block refused: the first file's lines stand.
    chipClear();
    codeSpace(1);
    chipRefuse("programInternal", 4);
    flash()->clearMessages();
    EXPECT_FALSE(loader.programFlash(false));
    EXPECT_TRUE(hasMessage("File flashed: a.hex "));
    EXPECT_TRUE(hasMessage("Flash File Checksum::0x000000"));
    EXPECT_TRUE(hasMessage("[ERROR] Code (255) : Communication error"));
    EXPECT_EQ(messages().back(), "Flashing failed for file b.hex ");
    EXPECT_EQ(loader.lastError, 1);
    // One file alone: the driver's error only.
    settings.files = {b};
    chipRefuse("programInternal", 1);
    flash()->clearMessages();
    EXPECT_FALSE(loader.programFlash(false));
    EXPECT_EQ(messages().back(), "[ERROR] Code (255) : Communication error");
}

TEST_F(InternalFlash, VerifyingFiles) {
    const std::string a = fileWithPages("a.hex", {0}), b = fileWithPages("b.hex", {2});
    settings.files = {a, b};
    XFlashLoader loader;
    ASSERT_TRUE(loader.programFlash(false));
    ASSERT_TRUE(loader.verifyFiles());
    // With the file offset the file's byte at 20h is flash at 1020h.
    settings.values["offset"] = XuInt96(0x1000u);
    const std::vector<uint8_t> shifted(0x40, 0);
    ASSERT_TRUE(install.link().programInternalFlash(0x1000, 0x40, shifted.data(), 0));
    const uint8_t other = 0x55;
    ASSERT_TRUE(install.link().programInternalFlash(0x1020, 1, &other, 0));
    settings.files = {a};
    flash()->clearMessages();
    EXPECT_FALSE(loader.verifyFiles());
    EXPECT_TRUE(hasMessage("In File " + a + " : Failed at Address = 0x001020"));
    EXPECT_TRUE(hasMessage("Expected Data=0x00, Read Data=0x55"));
    EXPECT_EQ(loader.lastError, 0);
    settings.values.erase("offset");

    // A mismatch in the first file: the second is read, not reported.
    ASSERT_TRUE(install.link().programInternalFlash(0x10, 1, &other, 0));
    settings.files = {a, b};
    flash()->clearMessages();
    EXPECT_FALSE(loader.verifyFiles());
    EXPECT_FALSE(hasMessage("Program in flash verified for file " + b));
    EXPECT_FALSE(hasMessage("Verify successful."));
    // A cancel in the first file ends the run.
    const auto secondFile = [&] {
        return std::count(install.prompt.progressTexts.begin(), install.prompt.progressTexts.end(),
                          "Verifying With File " + b);
    };
    const auto before = secondFile();
    install.prompt.cancelWhen = [](int) { return true; };
    flash()->clearMessages();
    EXPECT_FALSE(loader.verifyFiles());
    install.prompt.cancelWhen = nullptr;
    int cancels = 0;
    for (const std::string& m : messages()) cancels += m == "Operation canceled by user.";
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(loader.lastError, 2);
    EXPECT_EQ(secondFile(), before);
    // The early refusals.
    settings.files.clear();
    flash()->clearMessages();
    EXPECT_FALSE(loader.verifyFiles());
    EXPECT_EQ(messages().back(), "No file selected.");
    EXPECT_FALSE(loader.programFlash(false));
    EXPECT_EQ(messages().back(), "No file selected.");
}

TEST_F(InternalFlash, SerialNumbers) {
    settings.files = {fileWithPages("a.hex", {0})};
    settings.values = {{"snenable", XuInt96(1u)},        {"includeserial", XuInt96(1u)}, {"sn", XuInt96(0x1234u)},
                       {"snaddress", XuInt96(0x1FF00u)}, {"snsize", XuInt96(3u)},        {"snstep", XuInt96(0x100u)}};
    XFlashLoader loader;
    ASSERT_TRUE(loader.programFlash(false));
    uint8_t bytes[3] = {};
    ASSERT_TRUE(install.link().readMemory(6, 0x1FF00, 3, bytes));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), (std::vector<uint8_t>{0x00, 0x12, 0x34}));
    EXPECT_EQ(settings.values["sn"], XuInt96(0x1334u));
    // Read back under a script: the digits, and the connection closed.
    {
        XStateGuard scripts("commands running");
        flash()->clearMessages();
        ASSERT_TRUE(loader.readSerialNumber());
        EXPECT_EQ(messages(), (std::vector<std::string>{"Serial Read::0x001234", "Serial read complete."}));
        EXPECT_FALSE(install.link().isConnected());
    }
    EXPECT_EQ(settings.values["sn"], XuInt96(0x1234u));
    // Settings the number needs.
    settings.values.erase("snsize");
    flash()->clearMessages();
    EXPECT_FALSE(loader.readSerialNumber());
    EXPECT_EQ(messages().back(), "Unable to access data needed for this operation.");
    EXPECT_FALSE(loader.burnSerialNumber(true));
    EXPECT_EQ(messages().back(), "Unable to access data needed for this operation.");
    // Outside the flash.
    settings.values["snsize"] = XuInt96(2u);
    settings.values["snaddress"] = XuInt96(0x1FFFFu);
    EXPECT_FALSE(loader.readSerialNumber());
    EXPECT_EQ(messages().back(), "Address out of range::0x020001 ");
}

TEST_F(InternalFlash, TheInformationPage) {
    // The register road: the row by the processor's shift.
    settings.values = {{"useinfopage", XuInt96(1u)},
                       {"sn", XuInt96(0xABu)},
                       {"snaddress", XuInt96(0x180u)},
                       {"snsize", XuInt96(1u)},
                       {"snstep", XuInt96(1u)}};
    for (const auto& [target, row] : {std::pair{"VexaP53_Eval", "2"}, {"VexaR17_Eval", "1"}}) {
        install.stop();
        startVexa(target);
        XFlashLoader loader;
        loader.burnSerialNumber(true);
        const std::vector<std::string> writes = chipCalls("register FD=");
        ASSERT_FALSE(writes.empty()) << target;
        // The burn's row first, then the read-back's (the reading rule).
        EXPECT_EQ(writes[writes.size() - 2], std::string("register FD=") + row) << target;
        EXPECT_EQ(writes.back(), "register FD=1") << target;
        chipClear();
    }
    // Out of the page.
    settings.values["snaddress"] = XuInt96(0x1FF0u);
    XFlashLoader loader;
    flash()->clearMessages();
    EXPECT_FALSE(loader.burnSerialNumber(true));
    EXPECT_EQ(messages().back(), "Failed to write serial (out of range).");
    EXPECT_FALSE(loader.readSerialNumber());
    EXPECT_EQ(messages().back(), "Failed to read serial number. Address out of range");
    // With byte-blast the page reads as the code space.
    install.stop();
    insertBefore(install.root / "config" / "CpuFlashDevice.xml", "<Processor name=\"VexaN44\">", "<byteBlast/>");
    startVexa();
    settings.values["snaddress"] = XuInt96(0x180u);
    clearCalls();
    XFlashLoader blast;
    blast.readSerialNumber();
    EXPECT_FALSE(driverCalls("readMemory 1 384 1").empty());
    EXPECT_TRUE(driverCalls("readMemory 3 246").empty());
}

TEST_F(InternalFlash, ConnectionAndRefusals) {
    XFlashLoader loader;
    EXPECT_TRUE(loader.leaveConnected);
    ASSERT_TRUE(loader.connect());
    EXPECT_FALSE(loader.leaveConnected);
    EXPECT_EQ(loader.writeBlockSize, 10240);
    EXPECT_EQ(loader.readBlockSize, 4090);
    EXPECT_FALSE(driverCalls("reset").empty());
    // A second connect reuses the connection: no reset, no unlock.
    clearCalls();
    ASSERT_TRUE(loader.connect());
    EXPECT_TRUE(driverCalls("reset").empty());
    loader.disconnect();
    EXPECT_FALSE(install.link().isConnected());
    // A loader made while the target is connected never closes it.
    ASSERT_EQ(install.connect(), 0);
    XFlashLoader guest;
    ASSERT_TRUE(guest.connect());
    EXPECT_TRUE(guest.leaveConnected);
    settings.files.clear();
    EXPECT_FALSE(guest.programFlash(false));
    guest.disconnect();
    EXPECT_TRUE(install.link().isConnected());

    // The driver's error texts.
    flash()->clearMessages();
    for (int code : {1, 2, 3, 4, 5, 160, 255, 7}) EXPECT_FALSE(guest.errorText(code));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "[ERROR] Code (1) : Target is running", "[ERROR] Code (2) : Target is in a halt state",
                  "[ERROR] Code (3) : Chip Select or RAM is setup Incorrectly.\n 1) Check RAM range\n 2) "
                  "Check chip select configuration for Flash/RAM\n",
                  "[ERROR] Code (4) : Target failed self test", "[ERROR] Code (5) : Flash burn and verify failed",
                  "[ERROR] Code (160) : Flash is protected.", "[ERROR] Code (255) : Communication error",
                  "[ERROR] Code (7) : Unknown error occurred."}));

    // No flash in use; no target at all.
    ASSERT_TRUE(flash()->setUsingInternalFlash(false));
    flash()->clearMessages();
    settings.files = {"x.hex"};
    EXPECT_FALSE(guest.erase(false));
    EXPECT_EQ(messages().back(), "No flash device selected.");
    uint32_t sum = 0;
    EXPECT_FALSE(guest.calculateChecksum(sum));
    EXPECT_EQ(messages().back(), "Internal flash device is not selected.");
    install.link().disconnect();
    install.targets()->setCurrentTarget("");
    XFlashLoader lost;
    EXPECT_FALSE(lost.connect());
    EXPECT_EQ(messages().back(), "Unable to access target.");
    EXPECT_EQ(lost.lastError, 1);
}
