// The reachability check and the firmware transfer: the TFTP client against
// the fake cable's TFTP peer (for its faults) and against the system's TFTP
// server, and the network link's whole upgrade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ethernetlink.h"
#include "links_test_util.h"
#include "tftp.h"
#include "tftp_server.h"

using namespace velmora;
using namespace velmora::driver;
using namespace velmora::links;
using namespace velmora::links::test;

// The reply counts as good only when its data equals the 32 letters E that the first case uses.
// Each case also checks how many echo requests went out: a good first reply ends the call after
// one, while silence, a wrong last byte or only 16 bytes leads to a second.
TEST(PingHost, RepliesAndTheirData) {
  pingTiming().replyMs = 100;
  int sent = 0;
  struct Case {
    bool answers;
    std::string data;
    uint32_t result;
    int requests;
  } cases[] = {
      {true, std::string(32, 'E'), 0, 1},
      {false, std::string(), kPingNoReply, 2},
      {true, std::string(31, 'E') + "F", kPingNoReply, 2},  // wrong data counts as no reply
      {true, std::string(16, 'E'), kPingNoReply, 2},
  };
  for (const auto& c : cases) {
    sent = 0;
    // The maker captures the loop's case by reference, so it is valid only inside this pass; the
    // next assignment replaces it before the case is gone.
    setEchoChannelMaker([&] { return std::make_unique<ScriptedEcho>(c.answers, c.data, &sent); });
    EXPECT_EQ(pingHost("127.0.0.1", 3, 2), c.result);
    EXPECT_EQ(sent, c.requests);
  }
  setEchoChannelMaker([] { return nullptr; });
  EXPECT_EQ(pingHost("127.0.0.1", 2, 0), kPingNoHandle);
  // The maker still returns no channel here, so this result also shows that a name that cannot be
  // resolved is reported ahead of a missing channel.
  EXPECT_EQ(pingHost("no such host.invalid", 2, 0), kPingUnresolved);
  // The scripted maker must go before the real ping, which would otherwise end with kPingNoHandle.
  setEchoChannelMaker(nullptr);
  if (canPing()) {
    EXPECT_EQ(pingHost("127.0.0.1", 2, 0), 0u);
  }
}

TEST(TftpPackets, BuildAndRead) {
  TftpPacket p;
  ASSERT_TRUE(parseTftpPacket(tftpRequest(TftpPacket::WriteRequest, "fw1"), p));
  EXPECT_EQ(p.opcode, TftpPacket::WriteRequest);
  EXPECT_EQ(p.data, "fw1");
  EXPECT_EQ(p.mode, "octet");
  ASSERT_TRUE(parseTftpPacket(tftpError(3), p));
  EXPECT_EQ(p.number, 3);
  EXPECT_EQ(p.data, "Disk full or allocation exceeded");
  EXPECT_EQ(std::string(tftpErrorText(9)), "Undefined error code");
  // The explicit lengths keep the zero bytes, at which a plain literal would stop. This packet has
  // its opcode but only half of its block number, and the next has a file name without the closing
  // zero.
  EXPECT_FALSE(parseTftpPacket(std::string("\x00\x03\x00", 3), p));
  EXPECT_FALSE(parseTftpPacket(std::string("\x00\x01no-end", 8), p));
}

namespace {

struct FakePeer : ::testing::Test {
  void SetUp() override {
    tftpTiming().replyMs = 200;
    ASSERT_TRUE(peer.start(0));
  }
  std::string image(size_t n) {
    std::string s(n, '\0');
    // Byte i is 7i + 3 cut to 8 bits (3, 10, 17 and so on), so neighbouring bytes differ and a
    // lost or shifted byte shows up in a comparison.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 3);
    return s;
  }
  uint32_t upload(const std::string& data, TftpClient& client) {
    return client.upload(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()), "fw1");
  }
  fakecable::TftpPeer peer;
};

using Blocks = std::vector<std::pair<uint16_t, size_t>>;

}  // namespace

TEST_F(FakePeer, BlocksOfAnUpload) {
  TftpClient client("127.0.0.1", peer.port());
  EXPECT_EQ(upload(image(1024), client), 1024u);
  // 1024 bytes fill two blocks exactly, so an empty third block has to tell the server that the
  // file is over.
  EXPECT_EQ(peer.blocks(), (Blocks{{1, 512}, {2, 512}, {3, 0}}));
  EXPECT_EQ(peer.files()["fw1"], image(1024));
  EXPECT_EQ(upload(image(100), client), 100u);
  // The peer's block list grows across uploads, so only its last entry belongs to this one. 100
  // bytes are already a short block, and no empty one follows.
  EXPECT_EQ(peer.blocks().back(), (std::pair<uint16_t, size_t>{1, 100}));
  std::string back(2000, '\0');
  EXPECT_EQ(client.download(reinterpret_cast<uint8_t*>(back.data()), 2000, "fw1"), 100u);
  EXPECT_EQ(back.substr(0, 100), image(100));
  EXPECT_TRUE(client.errorText().empty()) << client.errorText();
}

TEST_F(FakePeer, DuplicateAcknowledgements) {
  TftpClient client("127.0.0.1", peer.port());
  peer.faults().staleAcks = 1;  // once: the block goes again and the upload ends well
  EXPECT_EQ(upload(image(100), client), 100u);
  EXPECT_EQ(peer.blocks(), (Blocks{{1, 100}, {1, 100}}));
  peer.faults().staleAcks = -1;  // always: at most three more sends
  // Block 1 goes out once and then three more times, each answered by the old acknowledgement. The
  // fourth such answer finds no retry left, which gives the 2 + 4 blocks counted below.
  EXPECT_EQ(upload(image(100), client), 0u);
  EXPECT_EQ(client.errorText(), "incorrect block number in ACK packet");
  EXPECT_EQ(peer.blocks().size(), 2u + 4u);
}

TEST_F(FakePeer, ErrorPacketsAndSilence) {
  TftpClient client("127.0.0.1", peer.port());
  peer.faults().errorCode = 3;
  EXPECT_EQ(upload(image(100), client), 0u);
  EXPECT_EQ(client.errorText(), "Disk full or allocation exceeded");
  // Code 9 lies beyond the client's table of texts and falls back to its entry 0.
  peer.faults().errorCode = 9;
  upload(image(100), client);
  EXPECT_EQ(client.errorText(), "Undefined error code");
  // Fresh faults clear the error code; with it still set, the silent case would not be tested
  // alone.
  peer.faults() = fakecable::TftpFaults{};
  peer.faults().silent = true;
  // The peer's request list still holds the two uploads above, so the count below starts from
  // here.
  size_t before = peer.requests().size();
  EXPECT_EQ(upload(image(100), client), 0u);
  EXPECT_EQ(client.errorText(), "did not receive ACK packet");
  EXPECT_EQ(client.socketError(), 10060u);
  auto requests = peer.requests();
  EXPECT_EQ(std::count_if(requests.begin() + static_cast<long>(before), requests.end(),
                          [](const auto& r) { return r.first == TftpPacket::WriteRequest; }),
            4);  // the request and three more
  std::string back(10, '\0');
  EXPECT_EQ(client.download(reinterpret_cast<uint8_t*>(back.data()), 10, "fw1"), 0u);
  EXPECT_EQ(client.errorText(), "did not receive DATA packet");
}

TEST_F(FakePeer, OnlyTheServersTransferPortCounts) {
  TftpClient client("127.0.0.1", peer.port());
  peer.faults().strayPacket = true;
  // 600 bytes need two blocks, 512 and 88. The packet from a foreign port must be answered with an
  // error and must not end the transfer, so the upload still reports its full length.
  EXPECT_EQ(upload(image(600), client), 600u);
  EXPECT_TRUE(peer.strayAnswered());
  EXPECT_EQ(peer.files()["fw1"], image(600));
}

TEST_F(FakePeer, TheWholeUpgrade) {
  SettingsFolder settings;
  ethernetTiming().tftpPort = peer.port();
  ethernetTiming().upgradePauseMs = 0;
  auto cable = startCable();
  fakecable::TftpPeer withCable(cable);
  ASSERT_TRUE(withCable.start(0));
  // The link must talk to the peer that is tied to the cable, as only that one can pass the stored
  // image on to it; this replaces the fixture peer's port set above.
  ethernetTiming().tftpPort = withCable.port();
  EthernetLink link;
  ObLinkParams params{};
  params.kind = OB_LINK_NETWORK;
  std::strcpy(reinterpret_cast<char*>(params.data + 4), "127.0.0.1");
  std::string firmware = image(3000);
  // The fake cable takes its version from the first two bytes of the image after the reboot. The
  // pattern alone would give 3 and 10, so 7 and 2 are set for the checks below.
  firmware[0] = 7;
  firmware[1] = 2;
  uint32_t done = 0;
  std::string message;
  ASSERT_EQ(
      link.downloadFirmware(&params, reinterpret_cast<const uint8_t*>(firmware.data()), 3000, &done, nullptr, message),
      0u)
      << message;
  EXPECT_EQ(done, 3000u);
  auto requests = withCable.requests();
  // The order matters: the image is written, the same file is read back for comparison, and only
  // then does reading the name "reboot" make the cable restart.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].first, TftpPacket::WriteRequest);
  EXPECT_EQ(requests[0].second.rfind("fw", 0), 0u);
  EXPECT_EQ(requests[1], (std::pair<int, std::string>{TftpPacket::ReadRequest, requests[0].second}));
  EXPECT_EQ(requests[2], (std::pair<int, std::string>{TftpPacket::ReadRequest, "reboot"}));
  EXPECT_EQ(withCable.files()[requests[0].second], firmware);
  EXPECT_EQ(cable->firmwareMajor(), 7);
  EXPECT_EQ(cable->firmwareMinor(), 2);

  // A read-back that differs in one byte fails the upgrade; no reboot.
  withCable.faults().corruptReadBack = true;
  EXPECT_EQ(
      link.downloadFirmware(&params, reinterpret_cast<const uint8_t*>(firmware.data()), 3000, &done, nullptr, message),
      kUpgradeFailed);
  requests = withCable.requests();
  EXPECT_NE(requests.back().second, "reboot");
  // A silent server: four uploads of four requests each, and the text with
  // the socket's reason.
  withCable.faults() = fakecable::TftpFaults{};
  withCable.faults().silent = true;
  size_t before = withCable.requests().size();
  message.clear();
  EXPECT_EQ(
      link.downloadFirmware(&params, reinterpret_cast<const uint8_t*>(firmware.data()), 3000, &done, nullptr, message),
      kUpgradeFailed);
  auto all = withCable.requests();
  EXPECT_EQ(std::count_if(all.begin() + static_cast<long>(before), all.end(),
                          [](const auto& r) { return r.first == TftpPacket::WriteRequest; }),
            4 * 4);
  // Only the start of the message is compared, since the reason after the number is not fixed by
  // this test.
  EXPECT_EQ(message.rfind("did not receive ACK packet: WINSOCK ERROR 10060: ", 0), 0u) << message;
}

TEST(SystemTftpServer, UploadAndReadBackByteForByte) {
  if (const std::string why = TftpServer::whyNot(); !why.empty()) GTEST_SKIP() << why;
  // Declared before the server, the folder outlives the server object, which is destroyed first.
  driver::test::TempDir root;
  TftpServer server;
  ASSERT_TRUE(server.start(root.path())) << "in.tftpd did not start";
  // A real server gets a longer wait. It is set here because the fixture's 200 ms would remain in
  // the shared timing when the tests run in one process.
  tftpTiming().replyMs = 2000;
  TftpClient client("127.0.0.1", server.port());
  // The sizes cover an empty file, one short block, an exact multiple of 512 that needs an empty
  // last block, and a long run: 70000 bytes are 136 full blocks and one of 368.
  for (uint32_t size : {0u, 100u, 1024u, 70000u}) {
    std::string data(size, '\0');
    // This pattern repeats only every 2048 bytes, so four blocks in a row all differ and a block
    // stored in a neighbour's place is noticed.
    for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131) >> 3);
    std::string name = "fw" + std::to_string(size);
    ASSERT_EQ(client.upload(reinterpret_cast<const uint8_t*>(data.data()), size, name), size) << client.errorText();
    EXPECT_EQ(driver::test::readAll(root / name), data);
    // The ten spare bytes let a file that came back too long show in the returned count; a buffer
    // of the exact size would cut it off unseen.
    std::string back(size + 10, '\0');
    EXPECT_EQ(client.download(reinterpret_cast<uint8_t*>(back.data()), size + 10, name), size) << client.errorText();
    EXPECT_EQ(back.substr(0, size), data);
  }
  uint8_t six[6];
  // The server has no such file and answers with an error packet, so nothing is written to the
  // buffer and the text comes from the client's table.
  EXPECT_EQ(client.download(six, 6, "reboot"), 0u);
  EXPECT_EQ(client.errorText(), "File not found");
}
