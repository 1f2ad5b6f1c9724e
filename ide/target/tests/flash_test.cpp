// The driver's flash commands, the option-bit translations, OTP operations
// with their status events, and the debug tool's versions and firmware
// (the driver's own upgrade, and the in-circuit programmer's upgrade by the
// IDE).
#include <gtest/gtest.h>

#include <future>

#include "family_fixture.h"
#include "firmwarechecksum.h"
#include "targetmessages.h"
#include "xstateregistry.h"

using namespace targettest;
using Link = velmora::target::XtTargetComm;
namespace vt = velmora::target;

namespace {

const std::string kPellaCpu =
    "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>"
    "<Memory><romSize readOnly=\"true\">4096</romSize><MemorySpaces readOnly=\"true\">" +
    space("ROM", "C", 16) + space("RAM", "D", 16) +
    "</MemorySpaces></Memory><hasOtpProgramming readOnly=\"true\">true</hasOtpProgramming>"
    "<UserOptions readOnly=\"true\"><hasReadOption>true</hasReadOption><optionSize>4</optionSize>"
    "<OptionBit name=\"0\"><description>first</description><bitPosition>3</bitPosition></OptionBit>"
    "<OptionBit name=\"1\"><description>second</description><bitPosition>5</bitPosition></OptionBit>"
    "</UserOptions>";

class Flash : public ::testing::Test {
protected:
    void SetUp() override {
        install.linkDrivers(fakeDriverPath());
        ASSERT_TRUE(fake.bind(fakeDriverPath()));
    }
    Link& connect(const std::string& target = "VexaP53_Eval", const std::string& group = "Draxi", int kind = 0) {
        install.start(target, "Simulator", group);
        XDebugTool* tool = install.makeTool("Tool", kind);
        EXPECT_NE(tool, nullptr);
        EXPECT_EQ(install.connect(), 0);
        Link& link = install.link();
        fake.reset();
        install.output.clear();
        return link;
    }
    Link& connectFamily(const std::string& group, const std::string& cpuXml, int kind = 0) {
        FamilySpec f;
        f.group = group;
        f.cpuXml = cpuXml;
        f.drivers = "<ethernetEmulator>obVexaHollin.so</ethernetEmulator>";
        addFamily(install, f);
        return connect("TestCpu_Eval", group, kind);
    }
    Installation install;
    FakeDriver fake;
};

ObDriverStatus st(uint32_t status, uint32_t step = 0, uint32_t expected = 0, uint32_t checksum = 0) {
    return ObDriverStatus{status, step, expected, checksum};
}

}  // namespace

TEST_F(Flash, EraseAndProgramBlocks) {
    Link& link = connect();
    ASSERT_TRUE(link.massEraseFlash());
    auto erases = fake.controls(262);
    ASSERT_EQ(erases.size(), 2u);
    EXPECT_EQ(erases[1].param(0), 128u);
    ASSERT_TRUE(link.eraseFlashPages(3, 2, 0));
    EXPECT_EQ(fake.controls(262).back().param(0), 3u);
    EXPECT_EQ(fake.controls(262).back().param(1), 2u);

    const uint32_t starts[] = {0x400000, 0x401000};
    const uint32_t seqData[] = {0xAA, 0x55};
    const uint32_t seqAddr[] = {0x400555, 0x4002AA};
    ASSERT_TRUE(link.eraseExternalFlash(starts, 2, 0, seqData, seqAddr, 2, 0x80, 0xFF));
    auto e = fake.controls(264).back();
    EXPECT_EQ(e.param(0), 0u);
    EXPECT_NE(e.param(1), 0u);
    EXPECT_EQ(e.param(2), 2u);
    EXPECT_NE(e.param(4), 0u);
    EXPECT_EQ(e.param(5), 2u);
    EXPECT_EQ(e.param(6), 0x80u);
    EXPECT_EQ(e.param(7), 0xFFu);
    EXPECT_EQ(e.payload.size(), 8u);
    ASSERT_TRUE(link.eraseExternalFlash(starts, 2, 1, seqData, seqAddr, 2, 0x80, 0xFF));
    EXPECT_EQ(fake.controls(264).back().param(4), 0u);  // no addresses for a data-only sequence

    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(link.programExternalFlash(0x400010, 3, bytes, 1, seqData, seqAddr, 2, 0x40, 0x7F));
    auto p = fake.controls(265).back();
    EXPECT_EQ(p.param(0), 1u);
    EXPECT_EQ(p.param(1), 0x400010u);
    EXPECT_EQ(p.param(3), 3u);
    EXPECT_NE(p.param(4), 0u);
    EXPECT_EQ(p.param(5), 0u);
    EXPECT_EQ(p.param(6), 0u);
    EXPECT_EQ(p.param(8), 0x40u);
    EXPECT_EQ(p.param(9), 0x7Fu);
    EXPECT_EQ(p.payload, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(link.programExternalFlash(0x400010, 3, bytes, 0, seqData, seqAddr, 2, 0x40, 0x7F));
    p = fake.controls(265).back();
    EXPECT_EQ(p.param(4), 0u);
    EXPECT_NE(p.param(5), 0u);
    EXPECT_NE(p.param(6), 0u);

    const uint8_t record[7] = {1, 2, 3, 0x44, 0x33, 0x22, 0x11};
    ASSERT_TRUE(link.ispControl(record));
    const auto isp = fake.controls(274).back();
    EXPECT_EQ(isp.param(0), 17u);
    EXPECT_EQ(std::vector<uint8_t>(isp.record.begin() + 104, isp.record.begin() + 111),
              std::vector<uint8_t>(record, record + 7));

    // The ROM's byte sum, masked to its addresses; a failed read gives none.
    const std::vector<uint8_t> rom(0x20000, 0x80);
    fake.poke(1, 0, rom.data(), static_cast<unsigned>(rom.size()));
    uint32_t sum = 5;
    ASSERT_TRUE(link.readFlashImage(sum));
    EXPECT_EQ(sum, (0x20000u * 0x80) & 0xFFFFFF);
    fake.setResult(0x10002, 1);
    sum = 5;
    EXPECT_FALSE(link.readFlashImage(sum));
    EXPECT_EQ(sum, 5u);
}

TEST_F(Flash, NothingInASimulatorSessionAndNothingForNoBytes) {
    install.start("VexaP53_Eval", "Simulator");
    Link& link = install.link();
    const uint8_t bytes[] = {1};
    EXPECT_TRUE(link.programExternalFlash(0, 0, bytes, 0, nullptr, nullptr, 0, 0, 0));  // not even connected
    link.connectPollMs = 5;
    ASSERT_EQ(link.connect(true), 0);
    fake.reset();
    EXPECT_FALSE(link.massEraseFlash());
    EXPECT_FALSE(link.eraseFlashPages(0, 1, 0));
    EXPECT_FALSE(link.programInternalFlash(0, 1, bytes, 0));
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(Flash, CancelGoesPastTheLinkMutex) {
    Link& link = connect();
    std::promise<void> held, release;
    std::thread holder([&] {
        XuMutexLock lock(&link.linkMutex());
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_TRUE(link.cancelOperation());
    release.set_value();
    holder.join();
    const auto cancels = fake.controls(270);
    ASSERT_EQ(cancels.size(), 1u);
    for (size_t at = 4; at < cancels[0].record.size(); ++at) ASSERT_EQ(cancels[0].record[at], 0) << at;
}

TEST_F(Flash, OptionBitsOfTirraAskBeforeTheyAreProgrammed) {
    Link& link = connectFamily("Tirra",
                               "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency>"
                               "</Clock>");
    link.sessionOptionBitWarning = true;
    const uint8_t data[] = {0xFF, 0x7F, 0xFF, 0xFF};
    install.prompt.answer = XPROMPT_ANSWER_NO;
    EXPECT_FALSE(link.programInternalFlash(0, 4, data, 0));
    ASSERT_EQ(install.prompt.questions.size(), 1u);
    EXPECT_EQ(install.prompt.questions[0].text,
              "The operation will program the Flash Option bits location (0-1)\nwith data other than \"FF\". You "
              "may lose your ability to\nconnect to the target again if improper option bits are \nprogrammed. "
              "Please review the Product Specification for \nOption Bits information or the FAQ\n\nDo you want to "
              "continue ?");
    EXPECT_EQ(install.prompt.questions[0].preset, XPROMPT_ANSWER_NO);
    EXPECT_TRUE(install.output.has("Unable to write Option Bits. Flash programming canceled.", 1));
    EXPECT_TRUE(fake.controls(263).empty());
    install.prompt.answer = XPROMPT_ANSWER_YES;
    EXPECT_TRUE(link.programInternalFlash(0, 4, data, 0));
    EXPECT_EQ(fake.controls(263).size(), 1u);
    // Past the option bits: no question.
    EXPECT_TRUE(link.programInternalFlash(2, 2, data, 0));
    EXPECT_EQ(install.prompt.questions.size(), 2u);
    // One command on this family.
    ASSERT_TRUE(link.massEraseFlash());
    EXPECT_EQ(fake.controls(262).size(), 1u);
    // Without the session's warning nothing is asked.
    link.sessionOptionBitWarning = false;
    EXPECT_TRUE(link.programInternalFlash(0, 4, data, 0));
    EXPECT_EQ(install.prompt.questions.size(), 2u);
}

TEST_F(Flash, OptionBitTranslation) {
    Link& link = connectFamily("Pella", kPellaCpu);
    uint32_t word = 0;
    link.readOptionBits(0, word);
    EXPECT_EQ(word, 0xFFFFFFFFu);
    link.readOptionBits(0b01, word);
    EXPECT_EQ(word, 0xFFFFFFF7u);
    uint32_t flags = 0;
    link.writeOptionBits(0xFFFFFFDF, flags);
    EXPECT_EQ(flags, 0b10u);
}

TEST_F(Flash, OtpOperations) {
    Link& link = connectFamily("Pella", kPellaCpu, 8);
    // A blank check that fails at 1234h, where 5Ah reads back.
    const uint8_t actual[] = {0x5A};
    fake.poke(0, 0x1234, actual, 1);
    ObDriverStatus failure = st(1, 0x1234, 0x77);
    fake.setOtpScript(&failure, 1);
    EXPECT_FALSE(link.otpBlankCheck());
    EXPECT_TRUE(install.output.has("Failed at 0x1234.\r\n Expected: 0xFF, Actual: 0x5A", 3));
    auto block = fake.controls(272).back();
    EXPECT_EQ(block.param(0), 0u);
    EXPECT_EQ(block.param(1), 0u);
    EXPECT_NE(std::find(install.prompt.progressTexts.begin(), install.prompt.progressTexts.end(),
                        "begin OTP BlankCheck|Blankchecking...."),
              install.prompt.progressTexts.end());
    // The others report the expected byte of the record.
    EXPECT_FALSE(link.otpProgram());
    EXPECT_TRUE(install.output.has("Failed at 0x1234.\r\n Expected: 0x77, Actual: 0x5A", 3));

    // Verify keeps the checksum to the ROM's 16 bits.
    const ObDriverStatus done[] = {st(2, 100), st(3, 0, 0, 0x12345678)};
    fake.setOtpScript(done, 2);
    uint32_t checksum = 0;
    ASSERT_TRUE(link.otpVerify(checksum));
    EXPECT_EQ(checksum, 0x5678u);
    ASSERT_TRUE(link.otpCopyToRam(checksum));
    EXPECT_EQ(fake.controls(272).back().param(0), 1u);

    // Reading the checksum keeps the emulated ROM as it was.
    std::vector<uint8_t> rom(4096);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i);
    fake.poke(0, 0, rom.data(), 4096);
    fake.setOtpFill(4096, 0xEE);
    ASSERT_TRUE(link.otpReadChecksum(checksum));
    EXPECT_EQ(checksum, 0x5678u);
    std::vector<uint8_t> after(4096);
    fake.peek(0, 0, after.data(), 4096);
    EXPECT_EQ(after, rom);
    // When the ROM cannot be saved nothing is sent.
    const size_t commands = fake.controls(272).size();
    fake.setResult(0x10002, 2);
    checksum = 9;
    EXPECT_FALSE(link.otpReadChecksum(checksum));
    EXPECT_EQ(checksum, 9u);
    EXPECT_EQ(fake.controls(272).size(), commands);
    fake.setResult(0x10002, 0);

    // A cancel while the driver reports progress.
    const ObDriverStatus slow[] = {st(2, 0), st(2, 1000), st(2, 2000), st(3)};
    fake.setOtpScript(slow, 4);
    install.prompt.cancelWhen = [](int) { return true; };
    EXPECT_FALSE(link.otpProgram());
    EXPECT_TRUE(install.output.has("User canceled.", 3));
    install.prompt.cancelWhen = nullptr;
    // The rest of that operation's reports pass before the next begins.
    fake.postMessage("drained");
    ASSERT_TRUE(install.output.waitFor("drained"));

    // A refused command: false, no message of its own.
    install.output.clear();
    fake.setResult(272, 4);
    EXPECT_FALSE(link.otpBlankCheck());
    EXPECT_TRUE(install.output.texts().empty());
    fake.setResult(272, 0);

    // Short commands.
    fake.setAnswers(0, 0, 0xA5A5, 0);
    uint32_t word = 0;
    ASSERT_TRUE(link.otpSetParameters(&word));
    EXPECT_EQ(word, 0xA5A5u);
    ASSERT_TRUE(link.otpSubOperation5(0x1234));
    EXPECT_EQ(fake.controls(272).back().param(0), 5u);
    EXPECT_EQ(fake.controls(272).back().param(1), 0x1234u);
    ASSERT_TRUE(link.control287(0xF0F0, 11, 22, "ALGO", 4));
    const auto c = fake.controls(287).back();
    EXPECT_EQ(c.param(0), 11u);
    EXPECT_EQ(c.param(1), 0xF0F0u);
    EXPECT_EQ(c.param(2), 22u);
    EXPECT_EQ(c.param(3), 4u);
    EXPECT_EQ(std::string(c.payload.begin(), c.payload.end()), "ALGO");

    // The session ends while an operation waits for its status.
    fake.setOtpScript(nullptr, 0);
    const size_t sent = fake.controls(272).size();
    auto waiting = std::async(std::launch::async, [&] { return link.otpBlankCheck(); });
    ASSERT_TRUE(waitUntil([&] { return fake.controls(272).size() > sent; }));
    fake.postEvent(259);
    EXPECT_FALSE(waiting.get());
    EXPECT_TRUE(install.output.has("Target not response. Timeout!", 3));
}

TEST_F(Flash, VersionTexts) {
    fake.setSession("HW: 0102 FW: 0304, release", 0, 2, 1, 5);
    Link& link = connect();
    std::string hw, fw, rest;
    ASSERT_TRUE(link.readFirmwareFileVersion(hw, fw, rest));
    EXPECT_EQ(hw, "0102");
    EXPECT_EQ(fw, "0304");
    EXPECT_EQ(rest, "release");
    ASSERT_TRUE(link.checkFirmwareVersion(hw, fw));
    EXPECT_EQ(hw, "0102 ");
    EXPECT_EQ(fw, "0304, release");

    link.disconnect();
    fake.setSession("FW: 0304", 0, 2, 1, 5);
    ASSERT_EQ(link.connect(true), 0);
    ASSERT_TRUE(link.readFirmwareFileVersion(hw, fw, rest));
    EXPECT_EQ(hw, "");
    EXPECT_EQ(fw, "0304");
    link.disconnect();
    hw = fw = "kept";
    EXPECT_FALSE(link.checkFirmwareVersion(hw, fw));
    EXPECT_EQ(hw, "kept");

    // The Draxi cable's firmware comes from the USB device registry.
    auto usb = std::make_shared<FakeUsb>();
    usb->productId = 21;
    usb->serials = {"DX0001"};
    install.tools()->setUsbEnumerator(usb);
    XDebugTool* draxi = install.makeTool("Draxi", 12);
    draxi->setStringValue(6060, "DX0001", true);
    ASSERT_TRUE(link.checkFirmwareVersion(hw, fw));
    EXPECT_EQ(fw, "1.04");
    EXPECT_EQ(hw, "kept");
}

TEST_F(Flash, FirmwareThroughTheDriver) {
    Link& link = connect();
    std::vector<char> image(10000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 13);
    const std::string path = (install.root / "fw.bin").string();
    std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    ASSERT_TRUE(link.upgradeFirmware(path));
    const auto c = fake.controls(266).back();
    EXPECT_EQ(c.param(1), 10000u);
    EXPECT_EQ(std::vector<char>(c.payload.begin(), c.payload.end()), image);
    fake.setResult(266, 4);
    EXPECT_FALSE(link.upgradeFirmware(path));
    EXPECT_FALSE(link.upgradeFirmware((install.root / "none.bin").string()));
    std::ofstream((install.root / "empty.bin").string());
    EXPECT_FALSE(link.upgradeFirmware((install.root / "empty.bin").string()));
    EXPECT_EQ(fake.controls(266).size(), 2u);
}

TEST_F(Flash, InCircuitProgrammerFirmware) {
    FamilySpec f;
    f.group = "Quarn";
    f.cpuXml = "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>";
    addFamily(install, f);
    install.start("TestCpu_Eval", "Simulator", "Quarn");
    auto usb = std::make_shared<FakeUsb>();
    usb->productId = 20;
    usb->serials = {"0A1B2C3D4E"};
    install.tools()->setUsbEnumerator(usb);
    XDebugTool* isp = install.makeTool("Isp", 11);
    ASSERT_NE(isp, nullptr);
    Link& link = install.link();
    link.connectPollMs = 5;
    link.firmwareStepMs = 0;
    fake.setSession("HW: 0001 FW: 0002, Quarn ISP version 0105", 0, 2, 0, 0);
    const std::string hex = (install.root / "isp.hex").string();
    std::ofstream(hex) << ":0410000001FF0304E5\n:02200000AABB79\n:00000001FF\n";

    ASSERT_TRUE(link.upgradeFirmware(hex));
    EXPECT_TRUE(install.output.has("The same firmware version, 0105 was programmed.", 1));
    EXPECT_EQ(link.runState(), vt::kDisconnected);
    std::vector<uint32_t> subCodes;
    for (const auto& c : fake.controls(274)) subCodes.push_back(c.param(0));
    EXPECT_EQ(subCodes, (std::vector<uint32_t>{18, 19, 19, 19, 20}));
    const auto blocks = fake.controls(274);
    EXPECT_EQ(blocks[1].param(1), 0x1000u);
    EXPECT_EQ(blocks[1].payload, (std::vector<uint8_t>{1, 0xFF, 3, 4}));
    EXPECT_EQ(blocks[2].param(1), 0x2000u);
    EXPECT_EQ(blocks[3].param(1), 0xFFFBu);
    EXPECT_EQ(blocks[3].payload, (std::vector<uint8_t>{0x0A, 0x1B, 0x2C, 0x3D, 0x4E}));
    const uint8_t image[] = {1, 0xFF, 3, 4, 0xAA, 0xBB};
    const uint8_t serial[] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    const uint32_t sum = vt::addPlainBytes(vt::addImageBytes(vt::kFirmwareChecksumStart, image, 6), serial, 5) & 0xFFFF;
    EXPECT_EQ(blocks[4].param(1), sum);

    // A new version after the upgrade.
    fake.setNextVersion("HW: 0001 FW: 0002, Quarn ISP version 0106");
    ASSERT_TRUE(link.upgradeFirmware(hex));
    EXPECT_TRUE(install.output.has("Firmware upgrade succeeded.", 1));

    // The programmer's checksum differs.
    fake.setProgrammerChecksum(1);
    EXPECT_FALSE(link.upgradeFirmware(hex));
    EXPECT_TRUE(install.output.has("Firmware Checksum does not match. Firmware Upgrade failed.", 3));
    EXPECT_EQ(link.runState(), vt::kDisconnected);
    // A programmer that refuses the checksum read: no comparison.
    fake.setResult(0x30000 + 20, 4);
    EXPECT_TRUE(link.upgradeFirmware(hex));
    fake.setResult(0x30000 + 20, 0);
    // A file that cannot be read.
    EXPECT_FALSE(link.upgradeFirmware((install.root / "none.hex").string()));
    EXPECT_TRUE(install.output.has(" Firmware Upgrade failed.", 3));
    // The commands go only to the programmer.
    install.makeTool("Com", 0);
    EXPECT_FALSE(link.ispCommand18());
}
