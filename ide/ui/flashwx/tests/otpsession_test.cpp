// The OTP Programming dialog's presenter over the real OTP service, on the
// driver core's test driver as a USB OTP programmer (the installation has
// no CPU with OTP programming, so the test makes a family of its own):
// opening reads the stored device, serialization and file; Load File then
// Burn put the example and the serial number into the part and step the
// number; a connection that fails opens nothing.
#include "otp_fixture.h"
#include "otpcore.h"

using namespace progtest;
using OtpSessionTest = OtpProgrammerTest;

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

TEST_F(OtpSessionTest, ViewEditMemoryOpensOnThePartsCpuAndKeepsTheAddressLeft) {
    OtpSession s;
    ASSERT_TRUE(s.open());
    EXPECT_EQ(s.memoryCpu(), "P8");
    std::vector<std::string> seen;
    const auto run = [&](const std::string& cpu, std::string& address) {
        seen.push_back(cpu + " " + address);
        address = "C#0123";
        return true;
    };
    ASSERT_TRUE(s.viewMemory(run));
    ASSERT_TRUE(s.viewMemory(run));
    EXPECT_EQ(seen, (std::vector<std::string>{"P8 0000", "P8 C#0123"}));
    // A part whose CPU is unknown opens nothing.
    s.devices = {"NoSuchPart"};
    s.deviceIndex = 0;
    EXPECT_EQ(s.memoryCpu(), "");
    EXPECT_FALSE(s.viewMemory(run));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(OtpSessionTest, AConnectionThatFailsOpensNoDialog) {
    usb->serials.clear();
    OtpSession s;
    EXPECT_FALSE(s.open());
}
