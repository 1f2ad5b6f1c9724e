// The reading of ICMP echo replies as the sockets receive them: with the IP
// header a raw socket keeps (its length given by the packet) or without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netsock.h"

namespace velmora::platform {
namespace {

// An echo reply (type 0) with identifier, sequence and data.
std::vector<uint8_t> reply(uint16_t id, uint16_t seq, const std::string& data) {
  std::vector<uint8_t> p = {0, 0, 0, 0, uint8_t(id >> 8), uint8_t(id), uint8_t(seq >> 8), uint8_t(seq)};
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

std::vector<uint8_t> withIpHeader(uint8_t versionAndLength, const std::vector<uint8_t>& icmp, size_t options = 0) {
  std::vector<uint8_t> p(20 + options, 0);
  p[0] = versionAndLength;
  p[9] = 1;  // ICMP
  p.insert(p.end(), icmp.begin(), icmp.end());
  return p;
}

TEST(EchoReply, DatagramAndRawPackets) {
  std::string data;
  const std::vector<uint8_t> icmp = reply(0x1234, 7, "EEEE");
  EXPECT_TRUE(echoReplyData(icmp.data(), icmp.size(), false, 0, 7, data));
  EXPECT_EQ(data, "EEEE");
  // A datagram socket's identifier is the kernel's: not compared.
  EXPECT_TRUE(echoReplyData(icmp.data(), icmp.size(), false, 0x9999, 7, data));
  EXPECT_FALSE(echoReplyData(icmp.data(), icmp.size(), false, 0, 8, data));
  EXPECT_FALSE(echoReplyData(icmp.data(), 7, false, 0, 7, data));
  std::vector<uint8_t> request = icmp;
  request[0] = 8;
  EXPECT_FALSE(echoReplyData(request.data(), request.size(), false, 0, 7, data));

  data.clear();
  const std::vector<uint8_t> raw = withIpHeader(0x45, icmp);
  EXPECT_TRUE(echoReplyData(raw.data(), raw.size(), true, 0x1234, 7, data));
  EXPECT_EQ(data, "EEEE");
  EXPECT_FALSE(echoReplyData(raw.data(), raw.size(), true, 0x1235, 7, data));
  // A header with 8 bytes of options (length 7 words).
  const std::vector<uint8_t> options = withIpHeader(0x47, icmp, 8);
  EXPECT_TRUE(echoReplyData(options.data(), options.size(), true, 0x1234, 7, data));
  // A header longer than the packet.
  const std::vector<uint8_t> longer = withIpHeader(0x4F, icmp);
  EXPECT_FALSE(echoReplyData(longer.data(), longer.size(), true, 0x1234, 7, data));
}

// A header length below 20 bytes is no IP packet. With a length of 0 the
// packet's own first bytes were once read as the ICMP message: a packet
// beginning with 0 (an echo reply's type) passed for the reply.
TEST(EchoReply, HeaderShorterThanAnyIpHeaderIsNoReply) {
  std::vector<uint8_t> packet = reply(0x1234, 7, std::string(20, 'E'));
  std::string data = "kept";
  EXPECT_FALSE(echoReplyData(packet.data(), packet.size(), true, 0x1234, 7, data));
  for (uint8_t words = 1; words < 5; ++words) {
    packet[0] = uint8_t(0x40 | words);
    EXPECT_FALSE(echoReplyData(packet.data(), packet.size(), true, 0x1234, 7, data)) << int(words);
  }
  EXPECT_EQ(data, "kept");
}

}  // namespace
}  // namespace velmora::platform
