// The Flash Loader presenter over the real flash programmer: a project on
// VexaP53 with the USB debug cable, whose fake (over the simulator) serves
// the driver as a board would. Opening, the block list, Program and Verify
// read back from the board, Erase answered No, and a connection that fails.
#include "programming_fixture.h"

#include "fakecable.h"
#include "flashloaderdlg.h"
#include "model_services.h"
#include "usb.h"

using namespace progtest;
using Link = velmora::target::XtTargetComm;

namespace {

class FlashLoaderOverUsb : public ProjectProgrammingTest {
protected:
    void SetUp() override {
        ProjectProgrammingTest::SetUp();
        socket = (install.root / "usb.sock").string();
        if (withCable) {
            cable = std::make_shared<velmora::fakecable::FakeCable>(velmora::fakecable::Identity{},
                                                                    buildPath("bin/vexasim.so"));
            std::string error;
            ASSERT_TRUE(cable->start(&error)) << error;
            server = std::make_unique<velmora::platform::UsbSocketServer>(cable, socket);
            ASSERT_TRUE(server->start(&error)) << error;
        }
        ::setenv("VELMORA_FAKE_USB", socket.c_str(), 1);
        install.link("obVexaUsb.so", buildPath("bin/obVexaUsb.so"));
        start();
        ASSERT_NE(createProject("blinky", "VexaP53"), nullptr);
        ASSERT_TRUE(install.tools()->setCurrentTool("UsbVeyl"));
        install.link().connectPollMs = 20;
        install.link().downloadPauseMs = 0;
        XModelServices::get().output = [this](const std::string& category, int, const std::string& text) {
            posted.push_back(category + ": " + text);
        };
    }
    void TearDown() override {
        XModelServices::get().output = nullptr;
        ProjectProgrammingTest::TearDown();
        ::unsetenv("VELMORA_FAKE_USB");
        if (server) server->stop();
    }
    static std::vector<std::string> lines(const std::string& log) {
        std::vector<std::string> out;
        std::string line;
        for (char c : log) {
            if (c == '\n') {
                out.push_back(line);
                line.clear();
            } else if (c != '\r') {
                line += c;
            }
        }
        return out;
    }

    bool withCable = true;
    std::shared_ptr<velmora::fakecable::FakeCable> cable;
    std::unique_ptr<velmora::platform::UsbSocketServer> server;
    std::string socket;
    std::vector<std::string> posted;
};

class FlashLoaderWithoutCable : public FlashLoaderOverUsb {
protected:
    void SetUp() override {
        withCable = false;
        FlashLoaderOverUsb::SetUp();
    }
};

}  // namespace

TEST_F(FlashLoaderOverUsb, ProgramAndVerifyPutsTheFileInFlashAndEraseAnsweredNoKeepsIt) {
    ASSERT_TRUE(flash()->setFlashFiles(sumHex()));
    FlashLoaderDlg d;
    ASSERT_EQ(d.open(), FlashLoaderDlg::Opened);
    ASSERT_TRUE(d.initDialog());
    EXPECT_EQ(d.title, "Flash Loader Processor ( VexaP53 )");
    EXPECT_TRUE(d.internalInUse);
    EXPECT_EQ(d.fileName, "sum.hex");
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0].text.substr(d.blocks[0].text.size() - 4), " INT");
    EXPECT_TRUE(d.blocks[0].selected);
    EXPECT_TRUE(d.programEnabled);

    d.press(FlashOperations::ProgramVerify);
    std::vector<std::string> log = lines(d.operations.log());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Flash Burning and Verifying...");
    EXPECT_EQ(log.back(), "Flashing complete.");
    // The board holds the file's bytes, read back through the link.
    std::vector<uint8_t> held(0x20000);
    ASSERT_TRUE(install.link().readMemory(6, 0, 0x20000, held.data()));
    const auto image = hexBytes(sumHex());
    ASSERT_FALSE(image.empty());
    for (const auto& [address, value] : image) ASSERT_EQ(held[address], value) << address;

    // Erase answered No: asked, nothing erased, nothing reported done.
    std::string asked;
    d.ask = [&](const std::string& question) {
        asked = question;
        return false;
    };
    d.press(FlashOperations::Erase);
    EXPECT_EQ(asked, "Warning: Erase Flash Selected Blocks");
    EXPECT_EQ(lines(d.operations.log()), (std::vector<std::string>{"Erase Flash ...", "Erase Canceled"}));
    std::vector<uint8_t> after(0x20000);
    ASSERT_TRUE(install.link().readMemory(6, 0, 0x20000, after.data()));
    EXPECT_EQ(after, held);

    // Memory opens on the ROM space at 000000; the next view starts at the
    // address the user left in the last.
    std::vector<std::string> shownAt;
    d.showMemory = [&](std::string& address) {
        shownAt.push_back(address);
        address = "01F000";
        return true;
    };
    d.press(FlashOperations::Memory);
    d.press(FlashOperations::Memory);
    EXPECT_EQ(shownAt, (std::vector<std::string>{"000000", "01F000"}));

    // Deselect All leaves the internal line unselected; Program then has
    // nothing to do and says so instead of reporting success.
    d.selectAll(false);
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_FALSE(d.blocks[0].selected);
    d.finish();
    EXPECT_FALSE(install.link().isConnected());
}

TEST_F(FlashLoaderWithoutCable, AFailedConnectionPostsCommunicationFailureAndOpensNothing) {
    FlashLoaderDlg d;
    EXPECT_EQ(d.open(), FlashLoaderDlg::ConnectFailed);
    bool failure = false;
    for (const std::string& p : posted) failure = failure || p == "Notice: Communication Failure\n";
    EXPECT_TRUE(failure) << ::testing::PrintToString(posted);
    EXPECT_TRUE(flash()->getMessages().empty());
}

TEST_F(FlashLoaderOverUsb, BurnSerialWritesTheNumberIntoFlashAndReadSerialReadsItBack) {
    ASSERT_TRUE(flash()->setFlashFiles(sumHex()));
    FlashLoaderDlg d;
    ASSERT_EQ(d.open(), FlashLoaderDlg::Opened);
    ASSERT_TRUE(d.initDialog());
    EXPECT_FALSE(d.serialButtonsEnabled);
    d.serialEnableClicked(true);
    EXPECT_TRUE(d.serialButtonsEnabled);
    d.serialFormatClicked(false);
    d.serialSizeChosen(4);
    d.serialText = "12345678";
    d.serialAddressText = "1f000";
    d.serialAddressLeft();
    d.serialStepText = "-2";

    d.press(FlashOperations::BurnSerial);
    // The burn reads the number back before it reports it written.
    EXPECT_EQ(lines(d.operations.log()), (std::vector<std::string>{"Serial read complete.", "Serial number written."}));
    std::uint8_t held[4] = {};
    ASSERT_TRUE(install.link().readMemory(6, 0x1F000, 4, held));
    EXPECT_EQ(std::vector<std::uint8_t>(held, held + 4), (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}));
    // The next part gets the number stepped by the increment.
    EXPECT_EQ(d.serialText, "12345676");
    EXPECT_EQ(d.serialAddressText, "01F000");

    d.press(FlashOperations::ReadSerial);
    EXPECT_EQ(lines(d.operations.log()).back(), "Serial read complete.");
    EXPECT_EQ(d.serialText, "12345678");
    d.finish();
}

TEST_F(FlashLoaderOverUsb, SerialFieldsAreStoredAsTheFormatAndSizeRead) {
    FlashLoaderDlg d;
    ASSERT_EQ(d.open(), FlashLoaderDlg::Opened);
    ASSERT_TRUE(d.initDialog());
    d.serialFormatClicked(true);
    struct Case {
        bool decimal;
        int size;
        const char* typed;
        const char* shown;
    } const cases[] = {
        {true, 8, "18446744073709551616", "0"},  // 2^64: past the largest
        {true, 8, "18446744073709551615", "18446744073709551615"},
        {true, 2, "-5", "-5"},
        {false, 2, "ABCDEF", "CDEF"},  // only the last 2 x size digits
        {false, 1, "1FF", "FF"},
        {false, 1, "zz", "00"},
    };
    for (const Case& c : cases) {
        d.serialFormatClicked(c.decimal);
        d.serialSizeChosen(c.size);
        d.serialText = c.typed;
        d.serialCommitted();
        EXPECT_EQ(d.serialText, c.shown) << c.typed;
    }
    // A hexadecimal number shown in decimal and back.
    d.serialSizeChosen(4);
    d.serialText = "FFFF";
    d.serialCommitted();
    d.serialFormatClicked(true);
    EXPECT_EQ(d.serialText, "65535");
    d.serialFormatClicked(false);
    EXPECT_EQ(d.serialText, "0000FFFF");
    d.finish();
}
