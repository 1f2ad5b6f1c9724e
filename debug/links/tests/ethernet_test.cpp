// The network link against the fake cable on 127.0.0.1 in this process:
// frames, replies and their statuses, the cable's own messages, time-outs
// with the reachability check, the target rate, the pod's differences and
// the error texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "errortext.h"
#include "ethernetlink.h"
#include "frames.h"
#include "links_test_util.h"
#include "protocol.h"

using namespace velmora;
using namespace velmora::driver;
using namespace velmora::links;
using namespace velmora::links::test;

TEST(FrameAssembler, KeepsFrameBoundaries) {
  // The first two bytes are the length, low byte first, and count themselves: 0x14 is 20, that is
  // 3 bytes of head and 17 of filling.
  std::string frame20 = std::string("\x14\x00\x00", 3) + std::string(17, 'a');
  std::string frame16 = std::string("\x10\x00\x00", 3) + std::string(13, 'b');
  // Each case feeds its pieces in order and lists the frames that must come out. In the oversize
  // case the length 0x20 announces 32 bytes against a limit of 16, so 2 + 30 bytes are passed
  // over, while the frame of exactly 16 bytes behind them is still accepted.
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> frames;
    size_t maxFrame;
  } cases[] = {
      {"20 bytes in two reads", {frame20.substr(0, 10), frame20.substr(10)}, {frame20}, 8448},
      {"16 bytes in reads of 2, 5 and 9",
       {frame16.substr(0, 2), frame16.substr(2, 5), frame16.substr(7)},
       {frame16},
       65535},
      {"surplus starts the next frame", {frame16 + frame20.substr(0, 4), frame20.substr(4)}, {frame16, frame20}, 8448},
      {"frames under 5 bytes are dropped", {std::string("\x04\x00\x00\x01", 4) + frame16}, {frame16}, 8448},
      {"a length below 2 is skipped", {std::string("\x00\x00", 2) + frame16}, {frame16}, 8448},
      {"an oversize frame is dropped whole",
       {std::string("\x20\x00", 2) + std::string(30, 'x'), frame16},
       {frame16},
       16},
  };
  for (const auto& c : cases) {
    FrameAssembler a(c.maxFrame);
    std::vector<std::string> got;
    for (const auto& piece : c.pieces) {
      a.append(piece);
      // Emptied after every piece, since one piece can complete a frame and begin the next.
      std::string f;
      while (a.next(f)) got.push_back(f);
    }
    EXPECT_EQ(got, c.frames) << c.name;
    // Bytes left over would be taken for the start of the next frame, so dropped frames must leave
    // nothing behind either.
    EXPECT_EQ(a.pendingBytes(), 0u) << c.name;
  }
}

namespace {

struct NetworkLink : ::testing::Test {
  void SetUp() override {
    cable = startCable();
    server = std::make_unique<fakecable::TcpCableServer>(cable);
    ASSERT_TRUE(server->start(0));
    // The timings outlive a test, so what an earlier one changed is undone before the waits are
    // shortened. A lost reply then costs 150 ms a wait.
    ethernetTiming() = EthernetTiming{};
    ethernetTiming().replyMs = 150;
    pingTiming().replyMs = 100;
  }
  void TearDown() override {
    endCurrentLink();
    // The maker is shared by the whole process, so a scripted one would otherwise answer the pings
    // of later tests.
    setEchoChannelMaker(nullptr);
    server->stop();
  }
  // The port is a 32-bit word in bytes 0 to 3 and the address is text from byte 4 on, unlike the
  // configuration block of the module tests, which has the address first and the port at byte 16.
  ObLinkParams params(uint16_t port) const {
    ObLinkParams p{};
    p.kind = OB_LINK_NETWORK;
    uint32_t word = port;
    std::memcpy(p.data, &word, 4);
    std::strcpy(reinterpret_cast<char*>(p.data + 4), "127.0.0.1");
    return p;
  }
  // A failed open is reported but does not stop the test, and the link is made current in either
  // case, so that endCurrentLink in TearDown finds it.
  std::shared_ptr<EthernetLink> openLink(bool pod = false) {
    auto link = std::make_shared<EthernetLink>(pod);
    ObLinkParams p = params(server->port());
    EXPECT_EQ(link->open(&p), 0u);
    setCurrentLink(link);
    return link;
  }
  void answerPings(bool answers) {
    setEchoChannelMaker([answers] { return std::make_unique<ScriptedEcho>(answers); });
  }

  SettingsFolder settings;
  std::shared_ptr<fakecable::FakeCable> cable;
  std::unique_ptr<fakecable::TcpCableServer> server;
};

}  // namespace

TEST_F(NetworkLink, OpensWithItsHelloAndExchanges) {
  auto link = openLink();
  EXPECT_EQ(link->getLinkKind(), uint32_t{OB_LINK_NETWORK});
  std::string reply;
  EXPECT_EQ(link->sendQuery("ID;", reply, 0), 0u);
  EXPECT_EQ(reply, std::string("\x53\x00\x01", 3));
  // The hello is sent by open itself and therefore comes before the ID query.
  EXPECT_EQ(cable->requests().front(), "RF0=0");
  // The status of a reply ends up in the low byte of the code: 0x0A and 0x80 are kept whole, but
  // 0x7F comes out as 0x0F. A fault status serves one reply, as the query after the loop succeeds
  // without clearing it.
  struct Case {
    uint8_t status;
    uint32_t code;
  } cases[] = {{0x0A, 0x2000000A}, {0x7F, 0x2000000F}, {0x80, 0x20000080}};
  for (const auto& c : cases) {
    cable->faults().replyStatus = c.status;
    EXPECT_EQ(link->sendCommand("TS;", 0), c.code) << int{c.status};
  }
  // A reply in two pieces is still one reply.
  cable->faults().replyPieces = {10};
  EXPECT_EQ(link->sendQuery("ID;", reply, 0), 0u);
  EXPECT_EQ(reply, std::string("\x53\x00\x01", 3));
  EXPECT_EQ(link->close(), 0u);
  EXPECT_EQ(link->sendCommand("TS;", 0), kLinkNotOpen);
}

TEST_F(NetworkLink, RefusedAndClosedConnections) {
  EthernetLink link;
  platform::TcpListener unused;
  // Port 0 lets the system choose a free port, so the number is known to be unused once the
  // listener is closed.
  ASSERT_EQ(unused.open("127.0.0.1", 0), 0u);
  ObLinkParams p = params(unused.port());
  unused.close();  // nothing listens there now
  // 10061 is the Winsock number for a refused connection, given here as it stands so that
  // formatErrorText finds its category.
  EXPECT_EQ(link.open(&p), 10061u);
  EXPECT_EQ(formatErrorText(10061).rfind("WINSOCK ERROR 10061: ", 0), 0u) << formatErrorText(10061);
  auto open = openLink();
  cable->faults().closeConnection = true;
  EXPECT_EQ(open->sendCommand("TS;", 0), kPeerClosed);
  // Later commands answer at once instead of waiting for a reply that
  // cannot come.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(open->sendCommand("TS;", 0), kPeerClosed);
  // The limit is shorter than a single reply wait of 150 ms, so a command that waited even once
  // would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(NetworkLink, LateRepliesAndThePingCheck) {
  auto link = openLink();
  SignalRecorder device;
  int pings = 0;
  // The maker refers to the local counter, so it has to be replaced before this test returns;
  // answerPings does that below.
  setEchoChannelMaker([&pings] { return std::make_unique<ScriptedEcho>(true, std::string(32, 'E'), &pings); });
  cable->faults().dropReplies = 1;
  EXPECT_EQ(link->sendCommand("TS;", 0), kLinkNoReply);
  EXPECT_EQ(pings, 5);  // one check after each of the five time-outs
  // A cable that stops answering pings ends the command with the ping's
  // code and tells the devices.
  answerPings(false);
  cable->faults().dropReplies = 1;
  // The first time-out is followed by a failing ping, which ends the command instead of letting it
  // wait again.
  EXPECT_EQ(link->sendCommand("TS;", 0), kPingNoReply);
  EXPECT_TRUE(device.waitFor(OB_SIGNAL_NOT_RESPONDING));
}

TEST_F(NetworkLink, LateRepliesWithTheSystemsPing) {
  // Sending ICMP needs a permission that the process may lack; without it the link's check would
  // fail for a reason that has nothing to do with the cable.
  if (!canPing()) GTEST_SKIP() << "no ICMP socket for this process";
  auto link = openLink();
  cable->faults().dropReplies = 1;
  EXPECT_EQ(link->sendCommand("TS;", 0), kLinkNoReply);
}

TEST_F(NetworkLink, NotRespondingMessages) {
  answerPings(true);
  auto link = openLink();
  // The injected packets have the length 5 in their first two bytes and the signal in the fourth:
  // 03 is not responding, 04 is halted.
  SignalRecorder device;
  // Idle: the devices hear of it.
  cable->injectPacket(std::string("\x05\x00\x01\x03\x00", 5));
  EXPECT_TRUE(device.waitFor(OB_SIGNAL_NOT_RESPONDING));
  // While a command waits, the cable only fails that command.
  ethernetTiming().replyTimeouts = 2;
  cable->faults().dropReplies = 1;
  // The message is sent 50 ms into the first wait of 150 ms, so it meets a command that is still
  // waiting for its dropped reply.
  std::thread inject([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cable->injectPacket(std::string("\x05\x00\x01\x03\x00", 5));
  });
  size_t before = device.codes().size();
  EXPECT_EQ(link->sendCommand("TS;", 0), kLinkDown);
  inject.join();
  // The count is compared after the join, when the message has surely been sent: it failed the
  // command and was not passed on to the devices.
  EXPECT_EQ(device.codes().size(), before);
  // Other messages reach the devices as they are.
  cable->injectPacket(std::string("\x05\x00\x01\x04\x00", 5));
  EXPECT_TRUE(device.waitFor(OB_SIGNAL_HALTED));
}

TEST_F(NetworkLink, ThePodEndsTheCommandAtOnce) {
  answerPings(true);
  // With a wait of 5 s, an end within 2 s can only come from the message, not from a time-out.
  // Unlike the cable, the pod also passes the message on to the devices.
  ethernetTiming().replyMs = 5000;
  auto link = openLink(true);
  SignalRecorder device;
  cable->faults().dropReplies = 1;
  std::thread inject([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cable->injectPacket(std::string("\x05\x00\x01\x03\x00", 5));
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link->sendCommand("TS;", 0), kLinkDown);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  inject.join();
  EXPECT_TRUE(device.waitFor(OB_SIGNAL_NOT_RESPONDING));
}

TEST_F(NetworkLink, TargetRate) {
  settings.write("rates.ini",
                 "[SET_TARGET_RESET_DELAY]\n1=DLY %X;\n[SET_TARGET_COMWAIT]\n1=CW %X;\n"
                 "[SET_TARGET_BAUDRATE]\n1=BAUD %02X%02X%02X;\n");
  setCommandScriptPath(settings / "rates.ini");
  auto link = openLink();
  // BAUD carries the rate as three bytes, high byte first: 01C200 is 115200. The expected rates
  // are nine tenths of an eighth of the clock, so 921600 gives 103680 (019500), and 115200 once
  // that eighth is above 115200, as 921608 / 8 = 115201 is. The waits are 10000000 divided by the
  // rate: 10000000 / 90000 = 111, or 6F.
  struct Case {
    uint32_t clock;
    const char* sent;
  } cases[] = {
      // waits 86, 96, 86, 111 and 10000 (capped) ms, in hexadecimal
      {18432000, "DLY 56;CW 56;BAUD 01C200;"}, {921600, "DLY 60;CW 60;BAUD 019500;"},
      {921608, "DLY 56;CW 56;BAUD 01C200;"},   {800000, "DLY 6F;CW 6F;BAUD 015F90;"},
      {1000, "DLY 2710;CW 2710;BAUD 000070;"},
  };
  for (const auto& c : cases) {
    link->setTargetClock(c.clock);
    // The three commands for a clock go out as one request, so the last request holds them all.
    EXPECT_EQ(cable->requests().back(), c.sent) << c.clock;
  }
  // The rate is kept when the cable took it; a clock below 9 Hz sends nothing.
  setCommandScriptPath(settings / "VexaFlash.ini");
  EXPECT_EQ(link->setTargetClock(800000), 0u);
  EXPECT_EQ(link->targetBaudRate(), 90000u);
  size_t sent = cable->requests().size();
  EXPECT_EQ(link->setTargetClock(8), 1u);
  // The return value alone would not show that nothing was sent, so the requests are counted too.
  EXPECT_EQ(cable->requests().size(), sent);
  EXPECT_EQ(link->synchronize(), 0u);
  EXPECT_EQ(cable->requests().back(), "SYNC;");
}

TEST_F(NetworkLink, CloseEndsAWaitingCommand) {
  answerPings(true);
  ethernetTiming().replyMs = 5000;
  auto link = openLink();
  cable->faults().dropReplies = 1;
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    link->close();
  });
  // kLinkWentDown rather than kLinkNotOpen shows that the command was already waiting when the
  // close came; otherwise it would have been turned away at the start.
  EXPECT_EQ(link->sendCommand("TS;", 0), kLinkWentDown);
  closer.join();
}

// --- the pod's target set-up and the error texts --------------------------------------

TEST(PodVariants, DebugClockAndTargetStart) {
  SettingsFolder settings;
  auto link = std::make_shared<driver::test::ScriptedLink>(OB_LINK_NETWORK);
  setCurrentLink(link);
  resetProtocolState();
  // The cable computes the divider; the pod takes it from the table,
  // 8 while the table is empty.
  setNetworkTargetProfile(NetworkTargetProfile{});
  EXPECT_EQ(clockDivider(20000000, 0), 4u);
  setNetworkTargetProfile(NetworkTargetProfile{1, true});
  EXPECT_EQ(clockDivider(20000000, 0), 8u);
  // The table is read as first clock, last clock and divider, in MHz. 15 MHz lies in both 1 to 20
  // and 10 to 50, so the flag decides between the dividers 4 and 2.
  settings.addSettings("WdiClockSettings=1:20:4; 10:50:2");
  ObInitRecord record{};
  record.cpuClock = 15000000;
  record.alternateDivider = 1;
  link->defaultReply = std::string(1, '\x01');
  EXPECT_EQ(initTarget(record), 1u);
  EXPECT_EQ(link->requests.front(), "INIT 1 2;");  // the second overlapping entry with the flag
  EXPECT_EQ(clockDivider(15000000, 0), 4u);
  setNetworkTargetProfile(NetworkTargetProfile{});
  link->requests.clear();
  EXPECT_EQ(initTarget(record), 1u);
  // With the default profile the same record starts with INIT 5 instead of INIT 1. Only the
  // beginning is compared.
  EXPECT_EQ(link->requests.front().rfind("INIT 5 ", 0), 0u);
  endCurrentLink();
}

TEST(LinkErrorTexts, ByCategory) {
  driver::test::TempDir dir;
  dir.write("ICEError.ini",
            "[DTLI ERROR]\n10=A register access of the target failed.\n"
            "[WINSOCK ERROR]\n10061=Refused.\n");
  // Only the folder of this path matters: VexaFlash.ini is never written, and the texts come from
  // the ICEError.ini beside it.
  setCommandScriptPath(dir / "VexaFlash.ini");
  setUsbErrorCategory(false);
  // The low part of the code is the key in its section: 0x2000000A looks up 10. The next code
  // looks up 11, which the section lacks, and gets the fallback text.
  EXPECT_EQ(formatErrorText(0x2000000A), "DTLI ERROR 10: A register access of the target failed.");
  EXPECT_EQ(formatErrorText(0x2000000B), "DTLI ERROR 11. Error Description can not be found in ICEError.ini");
  EXPECT_EQ(formatErrorText(10061), "WINSOCK ERROR 10061: Refused.");
  EXPECT_EQ(formatErrorText(0x40000011), "Communication Error in EmuLink.dll. Error 1073741841 is unknown");
  // The same code is unknown without this switch and becomes USB error 0x11 = 17 with it. The
  // switch is global, so it is set explicitly before each group of checks.
  setUsbErrorCategory(true);
  EXPECT_EQ(formatErrorText(0x40000011).rfind("USB_ERROR 17: ", 0), 0u);
  setCommandScriptPath("");
}
