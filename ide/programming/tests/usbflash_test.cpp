// The flash programmer end to end on the Vexa internal flash: a project on
// VexaP53 with the USB debug cable, whose fake (over the simulator) serves
// bin/obVexaUsb.so as a board would; the example's image programmed with a
// serial number, read back, verified and summed.
#include "programming_fixture.h"

#include "fakecable.h"
#include "usb.h"
#include "xflashloader.h"

using namespace progtest;
using Link = velmora::target::XtTargetComm;

namespace {

class UsbFlash : public ProjectProgrammingTest {
protected:
    void SetUp() override {
        ProjectProgrammingTest::SetUp();
        cable = std::make_shared<velmora::fakecable::FakeCable>(velmora::fakecable::Identity{},
                                                                buildPath("bin/vexasim.so"));
        std::string error;
        ASSERT_TRUE(cable->start(&error)) << error;
        socket = (install.root / "usb.sock").string();
        server = std::make_unique<velmora::platform::UsbSocketServer>(cable, socket);
        ASSERT_TRUE(server->start(&error)) << error;
        ::setenv("VELMORA_FAKE_USB", socket.c_str(), 1);
        install.link("obVexaUsb.so", buildPath("bin/obVexaUsb.so"));
        start();
        project = createProject("blinky", "VexaP53");
        ASSERT_NE(project, nullptr);
        ASSERT_TRUE(install.tools()->setCurrentTool("UsbVeyl"));
        install.link().connectPollMs = 20;
        install.link().downloadPauseMs = 0;
    }
    void TearDown() override {
        ProjectProgrammingTest::TearDown();
        ::unsetenv("VELMORA_FAKE_USB");
        if (server) server->stop();
    }
    std::vector<std::string> messages() { return flash()->getMessages(); }
    bool hasMessageStarting(const std::string& text) {
        for (const std::string& m : messages())
            if (m.rfind(text, 0) == 0) return true;
        return false;
    }

    std::shared_ptr<velmora::fakecable::FakeCable> cable;
    std::unique_ptr<velmora::platform::UsbSocketServer> server;
    std::string socket;
    Project* project = nullptr;
};

}  // namespace

TEST_F(UsbFlash, TheExampleWithASerialNumber) {
    XFlashData* f = flash();
    ASSERT_TRUE(f->setFlashFiles(sumHex()));
    ASSERT_TRUE(f->setEraseBeforeBurn(true));
    ASSERT_TRUE(f->setUsePageErase(false));
    ASSERT_TRUE(f->setSnEnable(true));
    ASSERT_TRUE(f->setIncludeSerial(true));
    ASSERT_TRUE(f->setSn(XuInt96(0x1234u)));
    ASSERT_TRUE(f->setSnSize(2));
    ASSERT_TRUE(f->setSnStep(XuInt96(0x10u)));
    ASSERT_TRUE(f->setSnAddress(0x1FFF0));

    XFlashLoader loader;
    f->clearMessages();
    ASSERT_TRUE(loader.programFlash(true));
    for (const char* text : {"Internal flash erase complete.", "File flashed with verification: sum.hex ",
                             "Flash File Checksum::0x0017AB", "Flashing complete.", "Serial number written."})
        EXPECT_TRUE(hasMessage(text)) << text;
    EXPECT_EQ(loader.lastError, 0);

    // Flash holds the image, the number at its address, erased bytes
    // elsewhere.
    std::vector<uint8_t> expected(0x20000, 0xFF);
    for (const auto& [a, b] : hexBytes(sumHex())) expected[a] = b;
    expected[0x1FFF0] = 0x12;
    expected[0x1FFF1] = 0x34;
    std::vector<uint8_t> flashBytes(0x20000);
    Link& link = install.link();
    ASSERT_TRUE(link.readMemory(6, 0, 0x20000, flashBytes.data()));
    EXPECT_EQ(flashBytes, expected);
    XuInt96 sn;
    ASSERT_TRUE(f->getSn(sn));
    EXPECT_EQ(sn, XuInt96(0x1244u));

    f->clearMessages();
    ASSERT_TRUE(loader.verifyFiles());
    EXPECT_TRUE(hasMessage("Program in flash verified for file " + sumHex()));
    EXPECT_EQ(messages().back(), "Verify successful.");

    f->clearMessages();
    uint32_t sum = 0;
    ASSERT_TRUE(loader.calculateChecksum(sum));
    EXPECT_EQ(messages().back(), "Flash Checksum = 0xFDCD3C");
    // An independent sum of what was read back.
    uint32_t own = 0;
    for (uint8_t b : flashBytes) own += b;
    EXPECT_EQ(sum, own & 0xFFFFFF);

    // A byte changed on the board.
    const uint8_t zero = 0;
    ASSERT_TRUE(link.programInternalFlash(0x21, 1, &zero, 0));
    f->clearMessages();
    EXPECT_FALSE(loader.verifyFiles());
    EXPECT_TRUE(hasMessage("In File " + sumHex() + " : Failed at Address = 0x000021"));
    EXPECT_TRUE(hasMessage("Expected Data=0x22, Read Data=0x00"));
    EXPECT_FALSE(hasMessage("Verify successful."));
    loader.disconnect();
    EXPECT_FALSE(link.isConnected());
}
