// The USB debug driver against the fake cable: USB access, the USB link and
// the firmware download in this process, and obVexaUsb.so loaded by a host
// as the IDE loads it, talking to the fake over its socket.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "dfu.h"
#include "driver_binding.h"
#include "driver_session.h"
#include "driver_test_util.h"
#include "errortext.h"
#include "dynlib.h"
#include "fakecable.h"
#include "obrecords.h"
#include "protocol.h"
#include "session_stress.h"
#include "settings.h"
#include "tokens.h"
#include "usbaccess.h"
#include "usblink.h"

using namespace velmora;
using namespace velmora::driver;
using fakecable::FakeCable;

namespace {

const std::string kGuid = "5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55";

// A temporary settings folder with the installation's driver files.
class TempFolder : public test::TempDir {
 public:
  void copyConfig(const std::string& name) const {
    std::filesystem::copy_file(std::string(VELMORA_BUILD_DIR) + "/config/" + name, *this / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
};

std::shared_ptr<FakeCable> startCable() {
  auto cable = std::make_shared<FakeCable>(fakecable::Identity{}, std::string(VELMORA_BUILD_DIR) + "/bin/vexasim.so");
  std::string error;
  EXPECT_TRUE(cable->start(&error)) << error;
  return cable;
}

struct InProcess : ::testing::Test {
  void SetUp() override {
    cable = startCable();
    platform::setUsbBackend(cable);
    dir.copyConfig("driver.ini");
    dir.copyConfig("ICEError.ini");
    dir.copyConfig("VexaFlash.ini");
    setCommandScriptPath(dir / "VexaFlash.ini");
    dfuTiming() = DfuTiming{0, 0, 0, 0, 0, false};
  }
  void TearDown() override {
    endCurrentLink();
    platform::setUsbBackend(nullptr);
    setCommandScriptPath("");
  }
  TempFolder dir;
  std::shared_ptr<FakeCable> cable;
};

class NoCables : public platform::UsbBackend {
 public:
  bool list(std::vector<platform::UsbDeviceInfo>& out) override {
    out.clear();
    return true;
  }
  std::unique_ptr<platform::UsbHandle> open(const std::string&) override { return nullptr; }
};

}  // namespace

TEST_F(InProcess, UsbDeviceErrors) {
  UsbDevice device;
  EXPECT_EQ(device.open(kGuid, "nope"), USB_NO_SERIAL);
  EXPECT_EQ(device.open(kGuid, "veyl0001"), 0u);  // serial numbers match in any case
  EXPECT_EQ(device.pipeCount(), 2u);
  uint8_t buf[16];
  uint32_t n = 0;
  EXPECT_EQ(device.readPipe(1, buf, sizeof buf, &n, 100), USB_WRONG_DIRECTION);
  EXPECT_EQ(device.readPipe(5, buf, sizeof buf, &n, 100), USB_NOT_OPEN);
  EXPECT_EQ(device.readPipe(0, buf, sizeof buf, &n, 20), USB_TIMEOUT);
  cable->faults().shortWrites = true;
  std::string packet = framePacket("TS;");
  EXPECT_EQ(device.writePipe(1, reinterpret_cast<const uint8_t*>(packet.data()), static_cast<uint32_t>(packet.size()),
                             &n, 100),
            USB_WRITE_SHORT);
  cable->faults().shortWrites = false;
  device.cancel();
  EXPECT_EQ(device.readPipe(0, buf, sizeof buf, &n, kUsbWaitForever), USB_CANCELLED);
  device.close();
  platform::setUsbBackend(std::make_shared<NoCables>());
  EXPECT_EQ(device.open(kGuid, "VEYL0001"), USB_NOT_FOUND);
  EXPECT_EQ(usbErrorText(22), "Failed to enumerate USB devices from the registry");
  EXPECT_EQ(parseGuid("{" + kGuid + "}"), std::vector<uint8_t>(16, 0));
}

TEST_F(InProcess, LinkExchangesAndStatuses) {
  auto link = std::make_shared<ObUsbLink>();
  ObLinkParams params{};
  params.kind = 3;
  ASSERT_EQ(link->open(&params), 0u);
  setCurrentLink(link);
  std::string reply;
  EXPECT_EQ(link->sendQuery("ID;", reply, 0), 0u);
  EXPECT_EQ(reply, std::string("\x53\x00\x01", 3));
  struct Case {
    uint8_t status;
    uint32_t code;
  } cases[] = {{0x0A, 0x2000000A}, {0x7F, 0x2000000F}, {0xFF, 0x20000080}};
  for (const auto& c : cases) {
    cable->faults().replyStatus = c.status;
    EXPECT_EQ(link->sendCommand("TS;", 0), c.code);
  }
  EXPECT_EQ(replyStatusOf(std::string("\x07\x00\x00G0", 5)), 0x2000000Fu);
  EXPECT_EQ(link->sendCommand("TS;", 20000), 0u);
  EXPECT_EQ(link->currentResponseTimeout(), 10000u + 20000u);  // kept for later exchanges
  EXPECT_EQ(link->sendCommand("TS;", 0), 0u);
  EXPECT_EQ(link->currentResponseTimeout(), 30000u);
  // setTargetClock: 20 MHz gives rate 115200 and delay 86; 921600 Hz gives
  // 103680 and 96; below 9 Hz nothing is sent.
  EXPECT_EQ(link->setTargetClock(20000000), 0u);
  EXPECT_EQ(cable->requests().back(), "DLY;CW;BAUD 01C200;");
  EXPECT_EQ(link->setTargetClock(921600), 0u);
  EXPECT_EQ(cable->requests().back(), "DLY;CW;BAUD 019500;");
  size_t before = cable->requests().size();
  EXPECT_EQ(link->setTargetClock(8), 1u);
  EXPECT_EQ(cable->requests().size(), before);
  endCurrentLink();
}

TEST_F(InProcess, NoRetriesMeansNoWait) {
  dir.write("driver.ini", "[EMULINK]\nUsbDriverGUID=" + kGuid + "\nCommRetry=0\n");
  ObUsbLink link;
  ObLinkParams params{};
  params.kind = 3;
  ASSERT_EQ(link.open(&params), 0u);
  EXPECT_EQ(link.sendCommand("TS;", 0), kLinkNoReply);
  dir.write("driver.ini", "[EMULINK]\n");
  ObUsbLink noGuid;
  EXPECT_EQ(noGuid.open(&params), kLinkNoDriverGuid);
}

TEST_F(InProcess, FirmwareDownloadInBlocks) {
  UsbDevice device;
  std::string message;
  uint32_t progress = 0;
  std::vector<uint8_t> image(10000, 0x11);
  image[0] = 2;
  image[1] = 7;
  EXPECT_EQ(dfuDownload(device, kGuid, "VEYL0001", image.data(), 10000, &progress, &message, nullptr, 32767), 0u)
      << message;
  EXPECT_EQ(progress, 10000u);
  using Blocks = std::vector<std::pair<uint16_t, uint32_t>>;
  EXPECT_EQ(cable->dfuBlocks(), (Blocks{{0, 4096}, {1, 4096}, {2, 1808}, {3, 0}}));
  EXPECT_EQ(cable->firmwareMajor(), 2);
  EXPECT_EQ(cable->firmwareMinor(), 7);
  EXPECT_FALSE(device.isOpen());
}

TEST_F(InProcess, FirmwareDownloadCases) {
  using Blocks = std::vector<std::pair<uint16_t, uint32_t>>;
  UsbDevice device;
  std::string message;
  uint32_t progress = 0;
  // An empty image sends only the closing block.
  EXPECT_EQ(dfuDownload(device, kGuid, "VEYL0001", nullptr, 0, &progress, &message, nullptr, 32767), 0u);
  EXPECT_EQ(cable->dfuBlocks(), (Blocks{{0, 0}}));
  // A tolerated status during the blocks does not stop the download; the
  // strict check at the end fails it.
  std::vector<uint8_t> image(5000, 0x22);
  cable->faults().dfuBlockStatus = 7;
  cable->faults().dfuStatusSticky = true;
  message.clear();
  EXPECT_EQ(dfuDownload(device, kGuid, "VEYL0001", image.data(), 5000, &progress, &message, nullptr, 32767),
            kUsbErrorBase + 7);
  EXPECT_EQ(progress, 5000u);
  EXPECT_NE(message.find("The USB programmed memory failed verification."), std::string::npos) << message;
  EXPECT_NE(message.find("Error encountered while attempting to download the firmware"), std::string::npos);
  cable->faults() = fakecable::FakeFaults{};
  // A cancel during a block ends after it; the closing block still goes.
  std::atomic<int32_t> cancel{1};
  size_t sent = cable->dfuBlocks().size();
  EXPECT_EQ(dfuDownload(device, kGuid, "VEYL0001", image.data(), 5000, &progress, &message, &cancel, 32767), 0u);
  Blocks after = cable->dfuBlocks();
  EXPECT_EQ(Blocks(after.begin() + static_cast<long>(sent), after.end()), (Blocks{{0, 4096}, {1, 0}}));
  // A cable whose status requests fail is not fit for the upgrade.
  cable->faults().failStatusRequests = true;
  message.clear();
  EXPECT_EQ(dfuDownload(device, kGuid, "VEYL0001", image.data(), 5000, &progress, &message, nullptr, 32767),
            uint32_t{USB_CONTROL_FAILED});
  EXPECT_EQ(message,
            "\r\nThe device selected is not compatible with the firmware upgrade option.\r\nFailed to initialize USB "
            "DFU data transfer");
  // A block whose polls never settle is sent 21 times, then the download ends.
  cable->faults() = fakecable::FakeFaults{};
  cable->faults().dfuNeverIdle = true;
  sent = cable->dfuBlocks().size();
  EXPECT_EQ(dfuDownload(device, kGuid, "VEYL0001", image.data(), 100, &progress, &message, nullptr, 32767),
            kDfuNeverReady);
  EXPECT_EQ(cable->dfuBlocks().size() - sent, 21u);
}

// --- obVexaUsb.so ------------------------------------------------------------------

namespace {

using test::StatusLog;

struct UsbDriverModule : ::testing::Test, test::DriverBinding {
  void SetUp() override {
    cable = startCable();
    server = std::make_unique<platform::UsbSocketServer>(cable, dir / "usb.sock");
    std::string error;
    ASSERT_TRUE(server->start(&error)) << error;
    ::setenv("VELMORA_FAKE_USB", (dir / "usb.sock").c_str(), 1);
    dir.copyConfig("driver.ini");
    dir.copyConfig("ICEError.ini");
    dir.copyConfig("VexaFlash.ini");
    script = dir / "VexaFlash.ini";
    ASSERT_TRUE(lib.open(std::string(VELMORA_BUILD_DIR) + "/bin/obVexaUsb.so")) << lib.error();
    ASSERT_TRUE(bind(lib));
    config.hostWord0 = 3;
    config.byteOrder = 2;
    config.linkKind = OB_LINK_USB;  // empty serial: the first cable
    config.scriptPath = platform::issueToken(script.c_str());
    StatusLog::clear();
  }
  void TearDown() override {
    ::unsetenv("VELMORA_FAKE_USB");
    server->stop();
  }
  ObHandle* openSession(int expectError = 0) {
    int error = -1;
    ObHandle* h = open(&config, StatusLog::callback, &error);
    EXPECT_EQ(error, expectError);
    return h;
  }
  int connect(ObHandle* h) { return control(h, test::connectBlock()); }
  int controlWith(ObHandle* h, uint32_t code, std::initializer_list<uint32_t> params, uint32_t v1 = 0,
                  uint32_t v2 = 0) {
    ObControlBlock b{};
    b.code = code;
    b.value1 = v1;
    b.value2 = v2;
    size_t i = 0;
    for (uint32_t p : params) b.params[i++] = p;
    return control(h, b);
  }
  static std::string lastStatus() { return StatusLog::last(); }
  TempFolder dir;
  std::shared_ptr<FakeCable> cable;
  std::unique_ptr<platform::UsbSocketServer> server;
  std::string script;
  platform::DynamicLibrary lib;
  ObConfigBlock config{};
};

}  // namespace

// A session on the fake cable: versions, connect, a program run to a
// breakpoint, registers, a mass erase and a flash program read back, a
// firmware upgrade and the new version in the next session.
TEST_F(UsbDriverModule, ASessionOnTheFakeCable) {
  ObHandle* h = openSession();
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(platform::tokenTarget<char>(h->versionText), "HW: 2 FW: 1.4");
  ASSERT_EQ(connect(h), 0);
  EXPECT_EQ(h->targetId, 0x00530001u);

  test::runToBreakpoint(*this, h);

  // Mass erase, then 16 bytes programmed at 0 read back.
  ASSERT_EQ(controlWith(h, OB_CTL_ERASE_INTERNAL_FLASH, {0, 0xFFFFFFFFu}), 0) << lastStatus();
  uint8_t back[16] = {};
  void* target = back;
  ASSERT_EQ(readMem(h, 0, 0, 0, 16, 0, &target), 0);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 16), std::vector<uint8_t>(16, 0xFF));
  uint8_t data[16];
  for (int i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
  ASSERT_EQ(controlWith(h, OB_CTL_PROGRAM_INTERNAL_FLASH, {0, 0, platform::issueToken(data), 16}), 0);
  ASSERT_EQ(readMem(h, 0, 0, 0, 16, 0, &target), 0);
  EXPECT_EQ(std::memcmp(back, data, 16), 0);

  // The firmware upgrade closes the session's device; a new session shows
  // the new version.
  std::vector<uint8_t> image(10000, 0x5A);
  image[0] = 3;
  image[1] = 1;
  ASSERT_EQ(controlWith(h, OB_CTL_UPGRADE_FIRMWARE, {platform::issueToken(image.data()), 10000}), 0) << lastStatus();
  using Blocks = std::vector<std::pair<uint16_t, uint32_t>>;
  EXPECT_EQ(cable->dfuBlocks(), (Blocks{{0, 4096}, {1, 4096}, {2, 1808}, {3, 0}}));
  EXPECT_EQ(close(h), 0);
  ObHandle* again = openSession();
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(platform::tokenTarget<char>(again->versionText), "HW: 2 FW: 3.1");
  EXPECT_EQ(close(again), 0);
}

// A program's cycles to its HALT on the fake cable are those simrun counts
// for the same program on the simulator without a driver, the HALT's pass
// counted, every run: a loop of additions and one counted down, in 16-bit
// mode from a flushed pipeline (simrun's reset; on the cable a new program
// counter), relative jumps only, so that the program runs the same at
// simrun's address 0 and in the cable's RAM.
TEST_F(UsbDriverModule, CyclesToTheHaltAreThoseWithoutTheDriver) {
  const std::vector<uint8_t> program = {0x06, 0x0A, 0x3E, 0x00,  // LD B,10 / LD A,0
                                        0x3C, 0x80, 0x10, 0xFC,  // loop: INC A / ADD A,B / DJNZ loop
                                        0x0E, 0x06,              // LD C,6
                                        0x81, 0x0D, 0x20, 0xFC,  // add: ADD A,C / DEC C / JR NZ,add
                                        0x76};                   // HALT
  char b[8];
  std::snprintf(b, sizeof b, "%02X", unsigned(program.size()));
  std::string hex = std::string(":") + b + "000000";
  unsigned sum = unsigned(program.size());
  for (uint8_t v : program) {
    std::snprintf(b, sizeof b, "%02X", v);
    hex += b;
    sum += v;
  }
  std::snprintf(b, sizeof b, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  hex += std::string(b) + "\n:00000001FF\n";
  const std::string simrun =
      std::string(VELMORA_BUILD_DIR) + "/bin/simrun -cpu VexaP53 '" + dir.write("p.hex", hex) + "'";
  FILE* p = popen(simrun.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string report;
  for (int c; (c = std::fgetc(p)) != EOF;) report.push_back(static_cast<char>(c));
  pclose(p);
  const auto at = report.find("HALT at 00000E after ");
  ASSERT_NE(at, std::string::npos) << report;
  const uint32_t plain = uint32_t(std::strtoul(report.c_str() + at + 21, nullptr, 10));

  ObHandle* h = openSession();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(connect(h), 0);
  ASSERT_EQ(writeMem(h, 0, 0, 0xFFE000, uint32_t(program.size()), 0, program.data()), 0);
  for (int run = 0; run < 3; ++run) {
    ASSERT_EQ(controlWith(h, OB_CTL_WRITE_REGISTER, {0, 14, 0}), 0) << lastStatus();  // ADL
    ASSERT_EQ(controlWith(h, OB_CTL_WRITE_REGISTER, {0, 21, 0xFFE000}), 0) << lastStatus();
    const uint32_t before = cable->cycles();
    ASSERT_EQ(controlWith(h, OB_CTL_RUN, {}), 0) << lastStatus();
    ObEventRecord event{};
    ASSERT_EQ(getEvent(h, &event, 10000, 1), 0);
    EXPECT_EQ(event.code, OB_EVENT_HALT);
    EXPECT_EQ(cable->cycles() - before, plain) << report;
    // Out of the halt for the next run: the cable reconnects the target.
    ASSERT_EQ(controlWith(h, OB_CTL_RUN, {}, 1, 1), 0) << lastStatus();
  }
  EXPECT_EQ(close(h), 0);
}

// Sessions of the USB driver on the fake cable, closed while other threads
// read memory, wait for events and step on them: each call completes or
// answers 1, no close hangs, and no reply is lost to the next session (a
// session opens in some 100 ms, so 200 of them).
TEST_F(UsbDriverModule, SessionsCloseWhileOtherThreadsUseThem) {
  const auto figures = test::stressSessions(
      *this,
      [&]() -> ObHandle* {
        ObHandle* h = openSession();
        if (h) EXPECT_EQ(connect(h), 0) << lastStatus();
        return h;
      },
      200, 0xFFE000);
  EXPECT_EQ(figures.sessions, 200);
}

TEST_F(UsbDriverModule, WithoutACableOpenFails) {
  ::setenv("VELMORA_FAKE_USB", (dir / "nothing-here.sock").c_str(), 1);
  EXPECT_EQ(openSession(2), nullptr);
  ASSERT_FALSE(StatusLog::all().empty());
  EXPECT_EQ(StatusLog::last().rfind("COM ERROR 3: ", 0), 0u) << StatusLog::last();
}

TEST_F(InProcess, LinkReaderCases) {
  dir.write("driver.ini",
            "[EMULINK]\nUsbDriverGUID=" + kGuid + "\nUsbMaxBufferSize=4096\nDTLiResponseTimeout=100\nCommRetry=1\n");
  auto link = std::make_shared<ObUsbLink>();
  ObLinkParams params{};
  params.kind = 3;
  ASSERT_EQ(link->open(&params), 0u);
  // A reply longer than one read comes in two and is handled as one packet.
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 37 % 251);
  std::string text = "SP 1 FF0000;WB BB8 " + bytes + ";";
  ASSERT_EQ(link->sendCommand(text, 0), 0u);
  std::string reply;
  ASSERT_EQ(link->sendQuery("SP 1 FF0000;RB BB8;", reply, 0), 0u);
  EXPECT_TRUE(reply == bytes) << reply.size();
  // Packets too short to carry a kind and status are dropped.
  cable->injectPacket(std::string("\x03\x00\x00", 3));
  EXPECT_EQ(link->sendQuery("ID;", reply, 0), 0u);
  EXPECT_EQ(reply, std::string("\x53\x00\x01", 3));
  // "Not responding" during an exchange does not wake the sender.
  cable->faults().dropReplies = 1;
  cable->injectPacket(std::string("\x05\x00\x01\x03\x00", 5));
  EXPECT_EQ(link->sendCommand("TS;", 0), kLinkNoReply);
  // After a failed read the link is down: requests fail without being sent,
  // and the close sends nothing.
  cable->faults().failReads = true;
  cable->injectPacket(std::string("\x05\x00\x01\x02\x00", 5));  // wakes the waiting read
  for (int i = 0; i < 1000 && !link->isDown(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(link->isDown());
  size_t sent = cable->requests().size();
  EXPECT_EQ(link->sendCommand("TS;", 0), kLinkDown);
  link->close();
  EXPECT_EQ(cable->requests().size(), sent);
}

// A reply that reaches the host in several short transfers is taken only
// when all its bytes have arrived, however it is cut: after its length
// field, inside its status, or in three pieces (a short second read is no
// end of the packet).
TEST_F(InProcess, LinkReaderTakesAPacketInShortReads) {
  dir.write("driver.ini", "[EMULINK]\nUsbDriverGUID=" + kGuid + "\nDTLiResponseTimeout=20000\nCommRetry=1\n");
  auto link = std::make_shared<ObUsbLink>();
  ObLinkParams params{};
  params.kind = 3;
  ASSERT_EQ(link->open(&params), 0u);
  std::string data;
  for (int i = 0; i < 200; ++i) data += static_cast<char>(i * 13 % 256);
  const std::string packet = framePacket("000000" + fakecable::encodeReplyData(data));
  const std::vector<std::vector<size_t>> cuts = {{3}, {4, 9}, {7, 20}, {1, 1, 1, 1, 1}, {packet.size() - 1}};
  for (const auto& cut : cuts) {
    // The cable takes the request and answers nothing; the test sends the
    // reply in its pieces once the request has arrived.
    cable->faults().dropReplies = 1;
    const size_t before = cable->requests().size();
    std::thread pieces([&] {
      for (int i = 0; i < 20000 && cable->requests().size() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      size_t at = 0;
      for (size_t n : cut) {
        cable->injectPacket(packet.substr(at, n));
        at += n;
      }
      cable->injectPacket(packet.substr(at));
    });
    std::string reply;
    const uint32_t status = link->sendQuery("SP 1 FF0000;RB C8;", reply, 0);
    pieces.join();
    EXPECT_EQ(status, 0u) << cut.size() << " cuts, the first after " << cut[0];
    EXPECT_TRUE(reply == data) << cut.size() << " cuts, the first after " << cut[0] << ": " << reply.size() << " bytes";
  }
  // The link still answers as before.
  std::string reply;
  EXPECT_EQ(link->sendQuery("ID;", reply, 0), 0u);
  EXPECT_EQ(reply, std::string("\x53\x00\x01", 3));
  link->close();
}
