// A project on a CPU family with OTP programming (the installation has
// none), whose USB OTP programmer is the driver core's test driver: the
// part P8 of 4 KB, its stored serialization at 0FF0h and the example as
// the file to load.
#pragma once
#include "programming_fixture.h"

#include "xotpdata.h"

namespace progtest {

class OtpProgrammerTest : public ProgrammingTest {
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

}  // namespace progtest
