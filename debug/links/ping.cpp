// The reachability check; see ping.h.
#include "ping.h"

#include <mutex>

#include "immortal.h"
#include "makerslot.h"
#include "netsock.h"

namespace velmora::links {

namespace {

class SystemEcho : public EchoChannel {
 public:
  bool open() { return socket_.open(); }
  bool echo(const std::string& ip, const std::string& data, int ttl, int timeoutMs, std::string& reply) override {
    return socket_.request(ip, data, ttl, timeoutMs, reply);
  }

 private:
  platform::EchoSocket socket_;
};

MakerSlot<EchoChannel>& makers() {
  static auto* m = platform::makeImmortal<MakerSlot<EchoChannel>>();
  return *m;
}

std::unique_ptr<EchoChannel> makeChannel() {
  // An installed maker replaces the system's sockets entirely: its null is passed on, and pingHost
  // answers kPingNoHandle as it does when the system's socket fails to open.
  if (EchoChannelMaker maker = makers().get()) return maker();
  auto system = std::make_unique<SystemEcho>();
  if (!system->open()) return nullptr;
  return system;
}

}  // namespace

void setEchoChannelMaker(EchoChannelMaker maker) { makers().set(std::move(maker)); }

PingTiming& pingTiming() {
  static PingTiming timing;
  return timing;
}

uint32_t pingHost(const std::string& host, uint32_t defaultCount, uint32_t count) {
  // With defaultCount 0 as well, the loop sends nothing and the answer is kPingNoReply.
  if (count == 0) count = defaultCount;
  std::string ip;
  if (!platform::resolveIPv4(host, ip)) return kPingUnresolved;
  std::unique_ptr<EchoChannel> channel = makeChannel();
  if (!channel) return kPingNoHandle;
  const std::string data(32, 'E');
  for (uint32_t i = 0; i < count; ++i) {
    std::string reply;
    // A failed request and a reply with other data each use up one attempt. With count 3, wrong
    // data first and the right 32 bytes second give 0 after two requests.
    if (channel->echo(ip, data, 255, pingTiming().replyMs, reply) && reply == data) return 0;
  }
  return kPingNoReply;
}

}  // namespace velmora::links
