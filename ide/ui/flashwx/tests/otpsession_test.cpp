// The OTP Programming dialog's presenter over the real OTP service, on the
// driver core's test driver as a USB OTP programmer (the installation has
// no CPU with OTP programming, so the test makes a family of its own):
// opening reads the stored device, serialization and file; Load File then
// Burn put the example and the serial number into the part and step the
// number; a connection that fails opens nothing.
#include "programming_fixture.h"

#include "otpcore.h"
#include "xotpdata.h"

using namespace progtest;

namespace {

class OtpSessionTest : public ProgrammingTest {
protected:
    void SetUp() override {
        ProgrammingTest::SetUp();
        addOtpFamily(install);
        writeHex(install.root / "config" / "p8.hex", {{0, std::vector<uint8_t>(20, 0xA5)}});
        install.link("obVexaUsb.so", buildPath("tests/obTestDriver.so"));
        ASSERT_TRUE(lib.open(buildPath("tests/obTestDriver.so"))) << lib.error();
        fresh = lib.function<void (*)()>("obTest_OtpFresh");
        deviceBytes = lib.function<int (*)(unsigned, unsigned char*, int)>("obTest_OtpDevice");
        ASSERT_TRUE(fresh && deviceBytes);
        fresh();
        start("P8_Eval", "Simulator", "Pella");
        usb = std::make_shared<FakeUsb>();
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
    }
    void TearDown() override {
        install.stop();
        if (fresh) fresh();
        ProgrammingTest::TearDown();
    }
    std::shared_ptr<FakeUsb> usb;
    velmora::platform::DynamicLibrary lib;
    void (*fresh)() = nullptr;
    int (*deviceBytes)(unsigned, unsigned char*, int) = nullptr;
};

}  // namespace

TEST_F(OtpSessionTest, LoadFileAndBurnProgramThePartWithItsSerialNumber) {
    OtpSession s;
    ASSERT_TRUE(s.open());
    ASSERT_GE(s.deviceIndex, 0);
    EXPECT_EQ(s.devices[static_cast<size_t>(s.deviceIndex)], "P8");
    EXPECT_FALSE(s.sessionMode);
    EXPECT_EQ(s.hexPath, sumHex());
    EXPECT_EQ(s.dlg.padChoice, OtpDlg::PadFF);
    EXPECT_EQ(s.dlg.digits(), 4);  // a 4 KB part
    EXPECT_EQ(s.dlg.serialText, "0100");
    EXPECT_EQ(s.dlg.addressText, "0FF0");
    EXPECT_EQ(s.dlg.log().rfind("Connected to: \r\nUSB OTP Programmer", 0), 0u) << s.dlg.log();

    ASSERT_TRUE(s.dlg.runOperation(OtpDlg::LoadFile));
    ASSERT_TRUE(s.dlg.runOperation(OtpDlg::Burn));
    const std::string& log = s.dlg.log();
    EXPECT_NE(log.find("[INFO] HexFile Loading successful."), std::string::npos) << log;
    EXPECT_NE(log.find("[INFO] Burn successful.\r\n   Device Checksum = 0x"), std::string::npos) << log;
    // The part holds the example and, at 0FF0h, the serial number.
    std::vector<uint8_t> part(0x1000);
    deviceBytes(0, part.data(), static_cast<int>(part.size()));
    for (const auto& [address, value] : hexBytes(sumHex())) ASSERT_EQ(part[address], value) << address;
    EXPECT_EQ(part[0xFF0], 0x01);
    EXPECT_EQ(part[0xFF1], 0x00);
    // The next part gets the next number, shown and stored.
    EXPECT_EQ(otp()->serial->value, 0x101u);
    EXPECT_EQ(s.dlg.serialNumber, 0x101u);
}

TEST_F(OtpSessionTest, AConnectionThatFailsOpensNoDialog) {
    usb->serials.clear();
    OtpSession s;
    EXPECT_FALSE(s.open());
}
