// The reachability check of the network cables: ICMP echo requests.
//
// pingHost sends up to count requests of 32 bytes 'E' and answers 0 at the
// first reply that brings the same data back. The echoes go through an
// EchoChannel; by default the system's ICMP sockets, and a test installs
// its own to make a host silent or answer wrong data.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmora::links {

inline constexpr uint32_t kPingNoHandle = 0xE0000009;    // no ICMP socket
inline constexpr uint32_t kPingUnresolved = 0xE000000A;  // the host name does not resolve
inline constexpr uint32_t kPingNoReply = 0xE0000003;     // no good echo reply

class EchoChannel {
 public:
  virtual ~EchoChannel() = default;
  // One echo request to a dotted address: true with the reply's data.
  virtual bool echo(const std::string& ip, const std::string& data, int ttl, int timeoutMs, std::string& reply) = 0;
};

using EchoChannelMaker = std::function<std::unique_ptr<EchoChannel>()>;
// Installs the channel maker (an empty one goes back to the system's). The
// maker answers null when no channel can be had.
void setEchoChannelMaker(EchoChannelMaker maker);

// The wait for each reply, in ms.
struct PingTiming {
  int replyMs = 1000;
};
PingTiming& pingTiming();

// count 0 takes defaultCount.
uint32_t pingHost(const std::string& host, uint32_t defaultCount, uint32_t count);

}  // namespace velmora::links
