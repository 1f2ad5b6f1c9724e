// The reachability check; see ping.h.
#include "ping.h"

#include <mutex>

#include "immortal.h"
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

struct Makers {
  std::mutex guard;
  EchoChannelMaker maker;
};

Makers& makers() {
  static Makers* m = platform::makeImmortal<Makers>();
  return *m;
}

std::unique_ptr<EchoChannel> makeChannel() {
  EchoChannelMaker maker;
  {
    std::lock_guard<std::mutex> g(makers().guard);
    maker = makers().maker;
  }
  if (maker) return maker();
  auto system = std::make_unique<SystemEcho>();
  if (!system->open()) return nullptr;
  return system;
}

}  // namespace

void setEchoChannelMaker(EchoChannelMaker maker) {
  std::lock_guard<std::mutex> g(makers().guard);
  makers().maker = std::move(maker);
}

PingTiming& pingTiming() {
  static PingTiming timing;
  return timing;
}

uint32_t pingHost(const std::string& host, uint32_t defaultCount, uint32_t count) {
  if (count == 0) count = defaultCount;
  std::string ip;
  if (!platform::resolveIPv4(host, ip)) return kPingUnresolved;
  std::unique_ptr<EchoChannel> channel = makeChannel();
  if (!channel) return kPingNoHandle;
  const std::string data(32, 'E');
  for (uint32_t i = 0; i < count; ++i) {
    std::string reply;
    if (channel->echo(ip, data, 255, pingTiming().replyMs, reply) && reply == data) return 0;
  }
  return kPingNoReply;
}

}  // namespace velmora::links
