// The OTP operations on the test driver's OTP programmer, reached as a USB
// OTP programmer (tool kind 9) of the OTP family: loading the example into
// the programmer's memory, burning it with a serial number and option bits,
// verifying, blank checks, checksums, and every refusal with its text.
#include "programming_fixture.h"

#include <sstream>

#include "xotpops.h"

using namespace progtest;

namespace {

const uint32_t kRom = 0x1000;

class OtpOps : public ProgrammingTest {
protected:
    void SetUp() override {
        ProgrammingTest::SetUp();
        addOtpFamily(install);
        // The part's algorithm: two records, 20 bytes.
        writeHex(install.root / "config" / "p8.hex", {{0, std::vector<uint8_t>(20, 0xA5)}});
        install.link("obVexaUsb.so", buildPath("tests/obTestDriver.so"));
        ASSERT_TRUE(lib.open(buildPath("tests/obTestDriver.so"))) << lib.error();
        fresh = lib.function<void (*)()>("obTest_OtpFresh");
        badByte = lib.function<void (*)(int)>("obTest_OtpBadByte");
        stuckBits = lib.function<void (*)(unsigned)>("obTest_OtpStuckBits");
        refuseWrite = lib.function<void (*)(int)>("obTest_OtpRefuseWrite");
        deviceBytes = lib.function<int (*)(unsigned, unsigned char*, int)>("obTest_OtpDevice");
        algorithmOf = lib.function<int (*)(unsigned char*, int, unsigned*)>("obTest_OtpAlgorithm");
        callsOf = lib.function<int (*)(char*, int)>("obTest_Calls");
        clear = lib.function<void (*)()>("obTest_Clear");
        ASSERT_TRUE(fresh && badByte && stuckBits && refuseWrite && deviceBytes && callsOf && clear);
        fresh();
        clear();
        start("P8_Eval", "Simulator", "Pella");
        auto usb = std::make_shared<FakeUsb>();
        usb->productId = 18;
        usb->serials = {"OTP0001"};
        install.tools()->setUsbEnumerator(usb);
        ASSERT_NE(install.makeTool("Programmer", 9), nullptr);
        install.link().connectPollMs = 5;
        XOtpData* d = otp();
        d->setDeviceName("P8");
        OtpSerial serial;
        serial.mode = 2;
        serial.size = 2;
        serial.address = 0xFF0;
        serial.value = 0x100;
        d->setSerial(serial);
        OtpLoadFileInfo info;
        info.path = sumHex();
        info.pad = true;
        info.padValue = 0xFF;
        d->setLoadFileInfo(info);
        ops = install.config->getOtpRegistry()->getOtpOps();
    }
    void TearDown() override {
        install.stop();
        fresh();
        clear();
        ProgrammingTest::TearDown();
    }
    std::vector<uint8_t> device() {
        std::vector<uint8_t> out(kRom);
        deviceBytes(0, out.data(), static_cast<int>(out.size()));
        return out;
    }
    // The scripted device's writes into its code space ("address count").
    std::vector<std::string> memoryWrites() {
        std::vector<char> buffer(1 << 20);
        callsOf(buffer.data(), static_cast<int>(buffer.size()));
        std::vector<std::string> out;
        std::istringstream in(buffer.data());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("writeMemory 0 ", 0) == 0) out.push_back(line.substr(14));
        return out;
    }
    // The image the example should leave in the part: its bytes over 0xFF,
    // the serial number's bytes at 0FF0h.
    std::vector<uint8_t> expectedImage(uint32_t serial) {
        std::vector<uint8_t> image(kRom, 0xFF);
        for (const auto& [a, b] : hexBytes(sumHex())) image[a] = b;
        image[0xFF0] = static_cast<uint8_t>(serial >> 8);
        image[0xFF1] = static_cast<uint8_t>(serial);
        return image;
    }
    static uint32_t byteSum(const std::vector<uint8_t>& bytes) {
        uint32_t sum = 0;
        for (uint8_t b : bytes) sum += b;
        return sum;
    }
    void setMask(uint32_t mask) { ASSERT_TRUE(install.target()->setUnsignedValue(2401, mask, true)); }

    velmora::platform::DynamicLibrary lib;
    void (*fresh)() = nullptr;
    void (*badByte)(int) = nullptr;
    void (*stuckBits)(unsigned) = nullptr;
    void (*refuseWrite)(int) = nullptr;
    int (*deviceBytes)(unsigned, unsigned char*, int) = nullptr;
    int (*algorithmOf)(unsigned char*, int, unsigned*) = nullptr;
    int (*callsOf)(char*, int) = nullptr;
    void (*clear)() = nullptr;
    XOtpOps* ops = nullptr;
};

}  // namespace

TEST_F(OtpOps, TheExampleBurntWithItsSerialNumber) {
    std::string text;
    EXPECT_FALSE(ops->describeTool(text));  // not connected yet
    ASSERT_EQ(ops->loadHexFile(), XOtpOps::Success) << ops->errorText;
    // Eight pad blocks of 512 bytes over the ROM, then the image in one.
    std::vector<std::string> writes = memoryWrites();
    ASSERT_EQ(writes.size(), 9u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(writes[i], std::to_string(512 * i) + " 512");
    EXPECT_EQ(writes[8], "0 " + std::to_string(hexBytes(sumHex()).size()));
    // The algorithm went with the part's ROM size.
    std::vector<unsigned char> algorithm(64);
    unsigned romSize = 0;
    EXPECT_EQ(algorithmOf(algorithm.data(), 64, &romSize), 20);
    EXPECT_EQ(romSize, kRom);
    EXPECT_EQ(otp()->changeFlags, 0);

    ASSERT_TRUE(ops->describeTool(text));
    EXPECT_EQ(text.rfind("USB OTP Programmer", 0), 0u) << text;

    uint32_t checksum = 0;
    ASSERT_EQ(ops->program(checksum), XOtpOps::Success) << ops->errorText;
    const std::vector<uint8_t> image = expectedImage(0x100);
    EXPECT_EQ(device(), image);
    EXPECT_EQ(checksum, byteSum(image) & 0xFFFF);
    EXPECT_EQ(otp()->serial->value, 0x101u);

    uint32_t verified = 0;
    ASSERT_EQ(ops->verify(verified), XOtpOps::Success) << ops->errorText;
    EXPECT_EQ(verified, checksum);
    uint32_t deviceSum = 0, memorySum = 0;
    ASSERT_EQ(ops->deviceChecksum(deviceSum), XOtpOps::Success);
    EXPECT_EQ(deviceSum, checksum);
    ASSERT_EQ(ops->memoryChecksum(memorySum), XOtpOps::Success);
    EXPECT_EQ(memorySum, checksum);

    // The part is no longer blank; its first byte is the example's.
    EXPECT_EQ(ops->blankCheck(), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Failed at 0x0000.\r\n Expected: 0xFF, Actual: 0x5B");

    // A byte changed in the programmer's memory fails the verify.
    const uint8_t changed = 0x00;
    ASSERT_TRUE(install.link().writeMemoryByName("C", 0x21, 1, &changed));
    EXPECT_EQ(ops->verify(verified), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText.rfind("Failed at 0x0021.", 0), 0u) << ops->errorText;
    // Copying the part back into the memory mends it.
    uint32_t copied = 0;
    ASSERT_EQ(ops->copyToRam(copied), XOtpOps::Success);
    EXPECT_EQ(copied, checksum);
    EXPECT_EQ(ops->verify(verified), XOtpOps::Success);
}

TEST_F(OtpOps, OptionBits) {
    ASSERT_EQ(ops->loadHexFile(), XOtpOps::Success) << ops->errorText;
    // Both option bits wanted: bits 3 and 5 of the part's word cleared.
    setMask(3);
    EXPECT_EQ(ops->getOptionWord(), 0xFFFFFFD7u);
    uint32_t checksum = 0;
    ASSERT_EQ(ops->program(checksum), XOtpOps::Success) << ops->errorText;
    uint32_t mask = 0;
    ASSERT_EQ(ops->readOptionBits(mask), XOtpOps::Success);
    EXPECT_EQ(mask, 3u);

    // A new part whose read-protect bit does not program.
    fresh();
    stuckBits(1u << 5);
    ASSERT_EQ(ops->loadHexFile(), XOtpOps::Success) << ops->errorText;
    const uint32_t serial = otp()->serial->value;
    EXPECT_EQ(ops->program(checksum), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Optionbits programming failure:\r\n  -Read protect\r\n");
    EXPECT_EQ(otp()->serial->value, serial);  // not advanced
    // Both differing: a line each.
    setMask(0);
    EXPECT_EQ(ops->verifyOptionBits(), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Optionbits programming failure:\r\n  -Watchdog at reset\r\n");
    fresh();
    stuckBits(0xFF);
    setMask(3);
    ASSERT_EQ(ops->loadHexFile(), XOtpOps::Success);
    EXPECT_EQ(ops->program(checksum), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Optionbits programming failure:\r\n  -Watchdog at reset\r\n  -Read protect\r\n");
}

TEST_F(OtpOps, SerialNumbersAndTheirRefusals) {
    // Without serial numbers nothing is written at their address.
    OtpSerial serial = *otp()->serial;
    serial.mode = 0;
    otp()->setSerial(serial);
    ASSERT_EQ(ops->loadHexFile(), XOtpOps::Success);
    uint32_t checksum = 0;
    ASSERT_EQ(ops->program(checksum), XOtpOps::Success) << ops->errorText;
    EXPECT_EQ(device()[0xFF0], 0xFF);
    EXPECT_EQ(otp()->serial->value, 0x100u);

    // The number's bytes, most significant first.
    serial.mode = 1;
    serial.value = 0x1234;
    serial.address = 0x800;
    otp()->setSerial(serial);
    ASSERT_EQ(ops->writeSerialNumber(), XOtpOps::Success);
    uint8_t bytes[2] = {};
    ASSERT_TRUE(install.link().readMemoryByName("C", 0x800, 2, bytes));
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);

    // A serial number that cannot be written: the part is not burnt.
    fresh();
    serial.mode = 2;
    serial.address = 0xFF0;
    otp()->setSerial(serial);
    ASSERT_EQ(ops->loadHexFile(), XOtpOps::Success);
    refuseWrite(0xFF1);
    EXPECT_EQ(ops->program(checksum), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Writing to location 0x0FF0 failed.");
    EXPECT_EQ(device(), std::vector<uint8_t>(kRom, 0xFF));
    EXPECT_EQ(otp()->serial->value, 0x1234u);
    // Nor is an image loaded whose write fails.
    refuseWrite(0x200);
    EXPECT_EQ(ops->loadHexFile(), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Writing to location 0x0200 failed.");
    refuseWrite(0x30);
    EXPECT_EQ(ops->loadHexFile(), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Writing to location 0x0000 failed.");
}

TEST_F(OtpOps, HexFilesAreWrittenInBlocks) {
    const fs::path file = install.root / "blocks.hex";
    OtpLoadFileInfo info;
    info.path = file.string();
    const struct {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> runs;
        std::vector<std::string> writes;
    } cases[] = {
        // Contiguous records join; a gap starts a new block.
        {{{0x0000, std::vector<uint8_t>(32, 1)}, {0x0100, std::vector<uint8_t>(16, 2)}}, {"0 32", "256 16"}},
        // A block is written once it holds more than 4096 bytes.
        {{{0x0000, std::vector<uint8_t>(5000, 3)}}, {"0 4112", "4112 888"}},
    };
    for (const auto& c : cases) {
        writeHex(file, c.runs);
        otp()->setLoadFileInfo(info);
        clear();
        ASSERT_EQ(ops->loadHexFile(), XOtpOps::Success) << ops->errorText;
        EXPECT_EQ(memoryWrites(), c.writes);
    }
    // Padding with zeros: eight blocks of 512 first.
    info.pad = true;
    info.padValue = 0;
    otp()->setLoadFileInfo(info);
    clear();
    ASSERT_EQ(ops->loadHexFile(), XOtpOps::Success);
    const std::vector<std::string> writes = memoryWrites();
    ASSERT_EQ(writes.size(), 10u);
    EXPECT_EQ(writes[7], "3584 512");
    EXPECT_EQ(writes[8], "0 4112");
    // A cancel after the first record: no block written.
    info.pad = false;
    otp()->setLoadFileInfo(info);
    clear();
    install.prompt.cancelWhen = [](int) { return true; };
    EXPECT_EQ(ops->loadHexFile(), XOtpOps::Cancelled);
    EXPECT_EQ(ops->errorText, "User Canceled");
    EXPECT_TRUE(memoryWrites().empty());
    install.prompt.cancelWhen = nullptr;
    // A file that does not read, and none at all.
    info.path = (install.root / "none.hex").string();
    otp()->setLoadFileInfo(info);
    EXPECT_EQ(ops->loadHexFile(), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Unable to open " + info.path);
    info.path.clear();
    otp()->setLoadFileInfo(info);
    EXPECT_EQ(ops->loadHexFile(), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "No Intel Hex File Specified.");
}

TEST_F(OtpOps, RefusalsAndTheirTexts) {
    // A device without an algorithm, then one whose file is missing.
    otp()->setDeviceName("P9R");
    EXPECT_EQ(ops->blankCheck(), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "No OTP algorithm found for this device.");
    EXPECT_EQ(ops->loadAlgorithm("gone.hex"), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Unable to open " + (install.root / "config" / "gone.hex").string());
    // A part that will not program one byte.
    otp()->setDeviceName("P8");
    ASSERT_EQ(ops->loadHexFile(), XOtpOps::Success);
    badByte(0x11);
    uint32_t checksum = 7;
    EXPECT_EQ(ops->program(checksum), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText.rfind("Failed at 0x0011.\r\n Expected: 0x", 0), 0u) << ops->errorText;
    EXPECT_EQ(otp()->serial->value, 0x100u);

    // No target: each in its own words.
    ops->disconnect();
    install.targets()->setCurrentTarget("");
    EXPECT_EQ(ops->connect(), XOtpOps::NoConnection);
    EXPECT_EQ(ops->errorText, "No Target Selected.");
    checksum = 7;
    EXPECT_EQ(ops->program(checksum), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Unable to Find Target");
    EXPECT_EQ(ops->loadHexFile(), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Unable to Find Default target");
    EXPECT_EQ(ops->getOptionWord(), 0xFFFFFFFFu);
    EXPECT_EQ(checksum, 7u);
}

TEST_F(OtpOps, AConnectionThatFails) {
    install.tools()->setUsbEnumerator(std::make_shared<FakeUsb>());  // the programmer is unplugged
    EXPECT_EQ(ops->connect(), XOtpOps::NoConnection);
    EXPECT_EQ(ops->errorText, "");
    EXPECT_EQ(otp()->changeFlags, kOtpDeviceChanged);
    uint32_t checksum = 0;
    EXPECT_EQ(ops->verify(checksum), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Unable to Connect to Target");
    EXPECT_EQ(ops->loadHexFile(), XOtpOps::Failure);
    EXPECT_EQ(ops->errorText, "Unable to Connect to Target");
}
