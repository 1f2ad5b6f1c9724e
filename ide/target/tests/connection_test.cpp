// Connecting a target through the driver its debug tool selects: the open
// block by tool kind, the worker under a progress display that can cancel,
// the USB cable to use, the read-protection check, and disconnecting.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "family_fixture.h"
#include "xstateregistry.h"

using namespace targettest;
using Link = velmora::target::XtTargetComm;

namespace {

class Connection : public ::testing::Test {
protected:
    void SetUp() override {
        install.linkDrivers(fakeDriverPath());
        ASSERT_TRUE(fake.bind(fakeDriverPath()));
    }
    void start(const std::string& tool = "Simulator") {
        install.start("VexaP53_Eval", tool);
        install.link().connectPollMs = 5;
    }
    Installation install;
    FakeDriver fake;
};

}  // namespace

// The event thread waits in the driver a time-out at a time: a wait that
// ends with nothing (an answer of 0 with no event) keeps it waiting and
// listening; a failed wait (a broken or closed session) ends it, and it
// releases a waiter on the stop event as it goes.
TEST_F(Connection, EventThreadOutlivesQuietWaitsAndEndsOnAFailedOne) {
    start();
    Link& link = install.link();
    ASSERT_EQ(link.connect(true), 0);
    ASSERT_TRUE(link.hasEventThread());
    const int waited = fake.eventWaits();
    ASSERT_TRUE(waitUntil([&] { return fake.eventWaits() >= waited + 3; }));
    EXPECT_TRUE(link.hasEventThread());
    fake.postMessage("still listening");
    EXPECT_TRUE(waitUntil([&] { return install.output.has("still listening", 1); }));

    fake.setResult(0x10003, 1);  // every wait fails from here on
    EXPECT_TRUE(waitUntil([&] { return !link.hasEventThread(); }));
    fake.setResult(0x10003, 0);
    EXPECT_TRUE(link.disconnect());
    EXPECT_EQ(link.runState(), velmora::target::kDisconnected);
}

TEST_F(Connection, SimulatorSessionFromConnectToDisconnect) {
    start();
    Link& link = install.link();
    ASSERT_EQ(link.connect(true), 0);
    EXPECT_EQ(link.runState(), velmora::target::kStopped);
    EXPECT_TRUE(install.output.has("Connected to target Simulator", 1));

    const auto opens = fake.calls("open");
    ASSERT_EQ(opens.size(), 1u);
    const std::string bin = install.root.string() + "/bin/";
    EXPECT_EQ(std::string(opens[0].payload.begin(), opens[0].payload.end()),
              bin + "|SimCore=vexasim.so|SimUART=Tuart.so|SimTimer=Ttimer.so");
    EXPECT_EQ(opens[0].word(0), 3u);
    EXPECT_EQ(opens[0].word(1), 0u);
    EXPECT_EQ(opens[0].word(2), 2u);  // little-endian CPU
    for (size_t i = 16; i < 276; ++i) ASSERT_EQ(opens[0].byte(i), 0) << i;

    // The settings record went with control 260 and the event thread runs.
    ASSERT_EQ(fake.controls(260).size(), 1u);
    EXPECT_TRUE(link.hasEventThread());
    ASSERT_EQ(link.breakpointTable().size(), 5u);
    EXPECT_EQ(link.breakpointTable()[0].eventId, 1);
    EXPECT_EQ(link.breakpointTable()[4].eventId, 5);
    EXPECT_EQ(link.registerCache().size(), 22u);
    EXPECT_EQ(link.connect(true), 1);  // connected already: nothing changes
    EXPECT_EQ(fake.calls("open").size(), 1u);

    ASSERT_TRUE(link.setBreakpoint(0x100, 1, false));
    EXPECT_TRUE(link.disconnect());
    EXPECT_FALSE(link.hasEventThread());
    EXPECT_EQ(link.runState(), velmora::target::kDisconnected);
    EXPECT_TRUE(link.breakpointTable().empty());
    EXPECT_TRUE(link.registerCache().empty());
    const auto trace = fake.trace();
    // The breakpoint was cleared before the session closed.
    auto clear = std::find(trace.begin(), trace.end(), "clearEvent");
    auto close = std::find(trace.begin(), trace.end(), "close");
    EXPECT_LT(clear, close);
    EXPECT_FALSE(link.disconnect());
}

TEST_F(Connection, OpenBlocksOfTheLinkKinds) {
    start();
    Link& link = install.link();
    XCpu* cpu = install.target()->getCpu();

    XDebugTool* serial = install.makeTool("Com3", 0);
    ASSERT_NE(serial, nullptr);
    serial->setIntValue(6031, 3, true);
    serial->setIntValue(6030, 115200, true);
    std::string error;
    ASSERT_TRUE(link.buildOpenBlock(0, cpu, serial, error));
    const ObConfigBlock& b = link.openBlock();
    EXPECT_EQ(b.linkKind, 1u);
    EXPECT_EQ(b.linkData[1], 3);
    uint32_t baud = 0;
    std::memcpy(&baud, b.linkData + 4, 4);
    EXPECT_EQ(baud, 115200u);
    EXPECT_EQ(b.linkData[8], 8);
    EXPECT_EQ(b.linkData[9], 1);
    EXPECT_EQ(link.openText(), install.root.string() + "/config/VexaFlash.ini");

    XDebugTool* tcp = install.makeTool("Pod", 1);
    ASSERT_NE(tcp, nullptr);
    tcp->setStringValue(6090, "192.168.100.200x", true);  // 16 characters: no terminator
    tcp->setIntValue(6091, 4040, true);
    ASSERT_TRUE(link.buildOpenBlock(1, cpu, tcp, error));
    EXPECT_EQ(link.openBlock().linkKind, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(link.openBlock().linkData), 16), "192.168.100.200x");
    uint32_t port = 0;
    std::memcpy(&port, link.openBlock().linkData + 16, 4);
    EXPECT_EQ(port, 4040u);

    XDebugTool* usb = install.makeTool("Cable", 2);
    usb->setStringValue(6060, std::string(300, 'S'), true);
    ASSERT_TRUE(link.buildOpenBlock(2, cpu, usb, error));
    EXPECT_EQ(link.openBlock().linkKind, 3u);
    EXPECT_EQ(link.openBlock().linkData[254], 'S');
    EXPECT_EQ(link.openBlock().linkData[255], 0);  // at most 255 bytes

    EXPECT_FALSE(link.buildOpenBlock(13, cpu, usb, error));
    EXPECT_EQ(error, "Invalid communication type specified.");
}

TEST_F(Connection, SerialToolConnectsThroughItsDriver) {
    start();
    XDebugTool* serial = install.makeTool("Com3", 0);
    ASSERT_NE(serial, nullptr);
    Link& link = install.link();
    ASSERT_EQ(link.connect(true), 0);
    EXPECT_TRUE(install.output.has("Connected to target VexaP53_Eval", 1));
    const auto opens = fake.calls("open");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].word(4), 1u);
    EXPECT_FALSE(link.isSimulatorSession());
}

TEST_F(Connection, FailuresLeaveTheLinkDisconnected) {
    start();
    Link& link = install.link();
    // The driver refuses the open and reports its own text.
    fake.setOpenError(2);
    EXPECT_EQ(link.connect(true), 1);
    EXPECT_EQ(link.runState(), velmora::target::kDisconnected);
    EXPECT_TRUE(install.output.has("The fake cable does not answer.", 3));
    fake.setOpenError(0);

    // The settings record refused: the session closes, no event thread.
    fake.setResult(260, 5);
    EXPECT_EQ(link.connect(true), 1);
    EXPECT_FALSE(link.hasEventThread());
    EXPECT_EQ(fake.trace().back(), "close");
    fake.setResult(260, 0);

    // A driver library missing from the installation.
    std::filesystem::remove(install.root / "bin" / "obVexaSerial.so");
    install.makeTool("Com3", 0);
    EXPECT_EQ(link.connect(true), 1);
    EXPECT_TRUE(install.output.has("Unable to load " + install.root.string() + "/bin/obVexaSerial.so", 3));
    EXPECT_EQ(link.runState(), velmora::target::kDisconnected);
}

TEST_F(Connection, ARegisterDescriptionOutsideTheImageIsRefused) {
    // A standard register whose index is not below the group's count.
    std::string treg;
    {
        std::ifstream in(install.root / "config" / "Vexa.treg");
        treg.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t pc = treg.find("<index>21</index>");
    ASSERT_NE(pc, std::string::npos);
    treg.replace(pc, 17, "<index>40</index>");
    install.write("config/Vexa.treg", treg);
    start();
    Link& link = install.link();
    EXPECT_EQ(link.connect(true), 1);
    EXPECT_TRUE(install.output.has("Failed to initialize Register Cache.", 3));
    EXPECT_EQ(link.runState(), velmora::target::kDisconnected);
    EXPECT_FALSE(link.hasEventThread());
}

TEST_F(Connection, CancelWhileTheDriverOpens) {
    start();
    Link& link = install.link();
    fake.holdOpen(1);
    // The user cancels once the driver sits in its open.
    install.prompt.cancelWhen = [&](int) { return fake.openPending() != 0; };
    EXPECT_EQ(link.connect(true), 2);
    EXPECT_EQ(link.runState(), velmora::target::kDisconnected);
    ASSERT_EQ(fake.controls(270).size(), 1u);
    for (int p : install.prompt.positionsSeen()) EXPECT_LE(p, 75);
    fake.holdOpen(0);
    install.prompt.cancelWhen = nullptr;
    EXPECT_EQ(link.connect(true), 0);
}

TEST_F(Connection, ProgressStaysBelowThreeQuartersWhileTheWorkerRuns) {
    start();
    Link& link = install.link();
    link.connectPollMs = 1;
    fake.holdOpen(1);
    std::thread release([&] {
        // Long enough for the display to climb past where it must stop.
        for (;;) {
            const auto seen = install.prompt.positionsSeen();
            if (std::count(seen.begin(), seen.end(), 75) > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Many more polls than it took to get there.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        fake.holdOpen(0);
    });
    EXPECT_EQ(link.connect(false), 0);
    release.join();
    const auto positions = install.prompt.positionsSeen();
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 100);
    for (size_t i = 0; i + 1 < positions.size(); ++i) EXPECT_LE(positions[i], 75);
    // Without the initialisation: no settings record, no event thread.
    EXPECT_EQ(link.runState(), velmora::target::kConnectedNoDebug);
    EXPECT_TRUE(fake.controls(260).empty());
    EXPECT_FALSE(link.hasEventThread());
    // A run that would wait for a stop no thread reports fails at once.
    EXPECT_FALSE(link.go(true));
}

TEST_F(Connection, UsbCableResolution) {
    start("UsbVeyl");
    auto usb = std::make_shared<FakeUsb>();
    install.tools()->setUsbEnumerator(usb);
    Link& link = install.link();
    XDebugTool* tool = install.tools()->getCurrentTool();

    EXPECT_FALSE(link.resolveUsbDevice());
    EXPECT_TRUE(install.output.has("No USB Veyl has been detected.\nPlease connect a cable and try again.", 3));

    // One cable: its serial number replaces the configured one.
    tool->setStringValue(6060, "OTHER0001", true);
    usb->serials = {"VEYL0001"};
    ASSERT_EQ(link.connect(true), 0);
    std::string serial;
    tool->getStringValue(6060, serial);
    EXPECT_EQ(serial, "VEYL0001");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fake.calls("open")[0].record.data() + 20)), "VEYL0001");
    link.disconnect();

    // Two cables and no serial number of more than six characters.
    usb->serials = {"VEYL0001", "VEYL0002"};
    tool->setStringValue(6060, "000000", true);
    EXPECT_EQ(link.connect(true), 1);
    EXPECT_TRUE(
        install.output.has("No USB Veyl serial number has been specified.\nPlease select a USB Veyl serial "
                           "number for your debug tool and try again.",
                           3));
    tool->setStringValue(6060, "VEYL0009", true);
    EXPECT_EQ(link.connect(true), 1);
    EXPECT_TRUE(
        install.output.has("The USB Veyl serial number specified does not match any device connected to "
                           "this computer.\nPlease select a different USB Veyl serial number for your debug "
                           "tool and try again.",
                           3));
    tool->setStringValue(6060, "VEYL0002", true);
    EXPECT_EQ(link.connect(true), 0);
}

TEST_F(Connection, ReadProtection) {
    start();
    XDebugTool* serial = install.makeTool("Com3", 0);  // not a simulator: flash commands go out
    ASSERT_NE(serial, nullptr);
    Link& link = install.link();
    fake.setAnswers(5, 0xBEEF, 0, 0);

    // Answered no: the connection fails.
    install.prompt.answer = XPROMPT_ANSWER_NO;
    EXPECT_EQ(link.connect(true), 1);
    ASSERT_EQ(install.prompt.questions.size(), 1u);
    EXPECT_EQ(install.prompt.questions[0].text,
              "On-chip Debugger is disabled because Flash Read Protect is enabled.\nThe CRC Checksum of the flash "
              "memory is 0xBEEF\nTo enable on-chip debugger, the flash must be mass-erased.\nDo you want to "
              "mass-erase the flash?");
    EXPECT_EQ(install.prompt.questions[0].preset, XPROMPT_ANSWER_NO);
    // The CRC covered the flash from 0 over the settings' memory size.
    const auto crc = fake.controls(273);
    ASSERT_EQ(crc.size(), 1u);
    EXPECT_EQ(crc[0].param(0), 0u);
    EXPECT_EQ(crc[0].param(1), 0x20000u);

    // Answered yes: a mass erase (pages 0/all, then the information page)
    // and the settings once more.
    install.prompt.answer = XPROMPT_ANSWER_YES;
    fake.reset();
    fake.setAnswers(5, 0, 0, 0);
    ASSERT_EQ(link.connect(true), 0);
    const auto erases = fake.controls(262);
    ASSERT_EQ(erases.size(), 2u);
    EXPECT_EQ(erases[0].param(0), 0u);
    EXPECT_EQ(erases[0].param(1), 0xFFFFFFFFu);
    EXPECT_EQ(erases[1].param(0), 128u);
    EXPECT_EQ(erases[1].param(1), 1u);
    EXPECT_EQ(fake.controls(260).size(), 2u);
    link.disconnect();

    // With the offer switched off the part connects without a question.
    install.prompt.questions.clear();
    Link::massEraseOffered() = false;
    EXPECT_EQ(link.connect(true), 0);
    EXPECT_TRUE(install.prompt.questions.empty());
    Link::massEraseOffered() = true;
}

TEST_F(Connection, TargetRunningStateFollowsTheRunState) {
    start();
    Link& link = install.link();
    ASSERT_EQ(link.connect(true), 0);
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    EXPECT_FALSE(states->isStateActive("target running"));
    ASSERT_TRUE(link.setBreakpoint(0x1234, 1, false));
    ASSERT_TRUE(link.go(false));
    EXPECT_TRUE(states->isStateActive("target running"));
    fake.setRegister(21, 0x1234);
    fake.postEvent(2);
    // The break comes through the event thread, which ends the running state.
    ASSERT_TRUE(link.stopEvent().wait(5000));
    EXPECT_EQ(link.runState(), velmora::target::kStopped);
    EXPECT_EQ(link.stoppedProgramCounter(), 0x1234u);
    EXPECT_FALSE(states->isStateActive("target running"));
    XuSingleton<XStateRegistry>::release();
}

TEST_F(Connection, ReadProtectionOnAPartThatMustBePowerCycled) {
    // The session's version word ends in 5678h (22136): a part of that
    // device id whose first "A" revision is 6000h needs a power cycle after
    // the mass erase.
    replaceIn(install.root / "config/DefaultCpuConfigs.xml", "<checkOnDebug>false</checkOnDebug>",
              "<checkOnDebug>true</checkOnDebug><deviceId>22136</deviceId>"
              "<Rev><id>10</id><version>B0</version></Rev><Rev><id>6000</id><version>A1</version></Rev>");
    start();
    install.makeTool("Com", 0);
    fake.setAnswers(5, 0, 0, 0);
    Link& link = install.link();
    EXPECT_EQ(link.connect(true), 1);
    ASSERT_EQ(install.prompt.questions.size(), 1u);
    EXPECT_EQ(install.prompt.questions[0].text,
              "On-chip Debugger is disabled because Flash Read Protect is enabled.\nTo enable on-chip debugger, "
              "the flash must be mass-erased and the target power must be recycled.\nDo you want to mass-erase the "
              "flash?");
    EXPECT_EQ(fake.controls(262).size(), 2u);
    ASSERT_EQ(install.prompt.messages.size(), 1u);
    EXPECT_EQ(install.prompt.messages[0].first,
              "The flash is completely erased. The debugger will be terminated. Please recycle target power before "
              "restarting the debugger.");
    EXPECT_EQ(install.prompt.messages[0].second, XPROMPT_WARNING);
    EXPECT_EQ(link.runState(), velmora::target::kDisconnected);
}
