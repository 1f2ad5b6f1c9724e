// EthernetLink and TcpTransport; see ethernetlink.h.
#include "ethernetlink.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "device.h"
#include "errortext.h"
#include "immortal.h"
#include "ping.h"
#include "protocol.h"
#include "tftp.h"
#include "transferlog.h"
#include "usblink.h"

namespace velmora::links {

using namespace velmora::driver;

namespace {

// One frame at a time is handled in the whole process, whichever link it
// came on.
std::mutex& receiveMutex() {
  static std::mutex* m = platform::makeImmortal<std::mutex>();
  return *m;
}

void pauseMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string addressOf(const ObLinkParams& p) {
  const char* text = reinterpret_cast<const char*>(p.data + 4);
  return std::string(text, strnlen(text, 16));
}

uint32_t portOf(const ObLinkParams& p) {
  uint32_t port;
  std::memcpy(&port, p.data, 4);
  return port;
}

}  // namespace

EthernetTiming& ethernetTiming() {
  static EthernetTiming timing;
  return timing;
}

// --- transport ---------------------------------------------------------------

uint32_t TcpTransport::connect(const std::string& ip, uint16_t port) {
  frames_.clear();
  return stream_.connect(ip, port);
}

int TcpTransport::send(const std::string& frame) {
  if (!stream_.isOpen()) return -1;
  stream_.send(frame.data(), frame.size());
  return 0;
}

bool TcpTransport::receive(uint32_t& code) {
  code = 0;
  if (!stream_.waitReadable()) return false;
  char buffer[kMaxNetworkFrame];
  for (;;) {
    long n = stream_.read(buffer, sizeof buffer, &code);
    if (n == -2) break;
    if (n == 0) {
      code = kPeerClosed;
      break;
    }
    if (n < 0) break;
    frames_.append(buffer, static_cast<size_t>(n));
  }
  return !stream_.stopped();
}

// --- link ----------------------------------------------------------------------

EthernetLink::EthernetLink(bool pod) : pod_(pod) { kind_ = OB_LINK_NETWORK; }

EthernetLink::~EthernetLink() { close(); }

std::string EthernetLink::ip() const { return addressOf(params_); }

uint32_t EthernetLink::open(const ObLinkParams* params) {
  if (!params) return kLinkNotOpen;
  if (opened_ || reader_.joinable()) close();
  params_ = *params;
  closing_ = false;
  connectionLost_ = 0;
  uint32_t port = portOf(params_);
  opening_ = true;
  uint32_t rc = port == 0 || port > 65535 ? platform::winsockCode(EADDRNOTAVAIL)
                                          : transport_.connect(ip(), static_cast<uint16_t>(port));
  if (rc == platform::TcpStream::kStopped || (rc == 0 && closing_)) rc = kConnectStopped;
  if (rc != 0) {
    transport_.close();
    opening_ = false;
    return rc;
  }
  replyEvent_.reset();
  opened_ = true;
  reader_ = std::thread([this] { readerThread(); });
  opening_ = false;
  sendCommand("RF0=0", 0);  // the cable's answer changes nothing
  return 0;
}

uint32_t EthernetLink::close() {
  closing_ = true;
  transport_.stop();
  // A connect in progress ends by itself once stopped; it cleans up.
  while (opening_) pauseMs(1);
  if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
  replyEvent_.set();
  transport_.close();
  opened_ = false;
  return 0;
}

int EthernetLink::abort() {
  close();
  return 1;
}

uint32_t EthernetLink::sendCommand(const std::string& request, uint32_t extraMs) {
  return exchange(request, nullptr, extraMs);
}

uint32_t EthernetLink::sendQuery(const std::string& request, std::string& reply, uint32_t extraMs) {
  return exchange(request, &reply, extraMs);
}

uint32_t EthernetLink::exchange(const std::string& request, std::string* reply, uint32_t extraMs) {
  std::lock_guard<std::recursive_mutex> g(linkGuard_);
  if (!opened_ || closing_) return kLinkNotOpen;
  // Once the cable has dropped the connection no reply can come: every
  // command answers why at once instead of waiting out its time-outs.
  if (uint32_t lost = connectionLost_) return lost;
  const EthernetTiming& timing = ethernetTiming();
  uint32_t timeout = timing.replyMs + extraMs;
  logRecord(LOG_REQUEST, request, true);
  busy_ = true;
  {
    std::lock_guard<std::mutex> r(replyGuard_);
    replyError_ = 0;
    replyText_.clear();
  }
  std::string frame = framePacket(request);
  replyEvent_.reset();
  logRecord(LOG_SEND_TIME, nullptr, 0);
  transport_.send(frame);
  bool replied = false;
  for (uint32_t timeouts = 0;;) {
    if (closing_) break;
    if (replyEvent_.wait(timeout)) {
      replied = true;
      break;
    }
    if (closing_) break;
    if (uint32_t rc = pingHost(ip(), 2, 2)) {
      broadcastSignal(OB_SIGNAL_NOT_RESPONDING);
      busy_ = false;
      return rc;
    }
    if (++timeouts >= timing.replyTimeouts) break;
  }
  busy_ = false;
  // A close during the wait wakes it; the command did not get its reply.
  if (closing_) return kLinkWentDown;
  logRecord(LOG_TIMES, nullptr, 0);
  std::lock_guard<std::mutex> r(replyGuard_);
  if (!replied) return replyError_ == kLinkDown ? kLinkDown : kLinkNoReply;
  if (replyError_ != 0) return replyError_;
  if (reply) *reply = replyText_;
  replyEvent_.reset();
  return 0;
}

void EthernetLink::readerThread() {
  while (!closing_) {
    uint32_t code = 0;
    if (!transport_.receive(code)) break;
    std::lock_guard<std::mutex> g(receiveMutex());
    logRecord(LOG_RECEIVE_TIME, nullptr, 0);
    std::string frame;
    while (transport_.nextFrame(frame)) {
      logRecord(LOG_PACKET, frame);
      processFrame(frame);
    }
    if (code != 0) {
      connectionLost_ = code;
      {
        std::lock_guard<std::mutex> r(replyGuard_);
        replyError_ = code;
      }
      replyEvent_.set();
      break;
    }
  }
}

void EthernetLink::processFrame(const std::string& frame) {
  if (frame.size() < 5) return;
  int kind = packetKind(frame);
  if (kind == 0) {
    std::string data;
    uint32_t status = readReplyFrame(frame, data);
    {
      std::lock_guard<std::mutex> r(replyGuard_);
      if (status == 0) {
        replyText_ = std::move(data);
        if (replyError_ != kLinkDown) replyError_ = 0;
      } else {
        replyError_ = status;
      }
    }
    replyEvent_.set();
  } else if (kind == 1) {
    int32_t signal = static_cast<int8_t>(frame[3]);
    if (signal == OB_SIGNAL_NOT_RESPONDING) {
      {
        std::lock_guard<std::mutex> r(replyGuard_);
        replyError_ = kLinkDown;
      }
      if (pod_) {
        // The pod ends a waiting command at once and tells the devices in
        // every case.
        replyEvent_.set();
      } else if (busy_) {
        return;
      }
    }
    broadcastSignal(signal);
  }
}

uint32_t EthernetLink::downloadFirmware(const ObLinkParams* params, const uint8_t* image, uint32_t length,
                                        uint32_t* bytesDone, const std::atomic<int32_t>* cancel, std::string& message) {
  if (!params) return kUpgradeFailed;
  const ObLinkParams config = *params, own = params_;
  bool reopen = opened_ && !closing_;
  if (reopen) close();
  const EthernetTiming& timing = ethernetTiming();
  TftpClient client(addressOf(config), timing.tftpPort);
  char name[32];
  std::snprintf(name, sizeof name, "fw%lx", static_cast<unsigned long>(std::time(nullptr)));
  uint32_t acknowledged = 0;
  for (int attempt = 0; attempt < 4 && (attempt == 0 || acknowledged < length); ++attempt) {
    acknowledged = client.upload(image, length, name, cancel);
    if (bytesDone) *bytesDone = acknowledged;
    pauseMs(timing.upgradePauseMs);
  }
  bool ok = acknowledged >= length;
  if (ok) {
    std::vector<uint8_t> back;
    bool haveBuffer = true;
    try {
      back.resize(length);
    } catch (const std::bad_alloc&) {
      haveBuffer = false;  // no room to compare: the upload stands
    }
    if (haveBuffer) {
      uint32_t got = 0;
      for (int attempt = 0; attempt < 4 && (attempt == 0 || got < length); ++attempt) {
        got = client.download(back.data(), length, name, cancel);
        pauseMs(timing.upgradePauseMs);
      }
      ok = got == length && (length == 0 || std::memcmp(back.data(), image, length) == 0);
    }
  }
  uint32_t rc = 0;
  if (ok) {
    uint8_t answer[6];
    client.download(answer, sizeof answer, "reboot", nullptr);
  } else {
    rc = kUpgradeFailed;
    if (!cancel || !*cancel) {
      message = client.errorText();
      if (client.socketError()) message += ": " + formatErrorText(client.socketError());
      if (message.size() > 255) message.resize(255);
    }
  }
  if (reopen) open(&own);
  return rc;
}

uint32_t EthernetLink::setTargetClock(uint32_t clockHz) {
  uint32_t rate = 0;
  uint32_t rc = sendTargetRate(*this, clockHz, &rate);
  if (rc == 0) baudRate_ = rate;
  return rc;
}

uint32_t EthernetLink::synchronize() { return sendSynchronize(*this); }

}  // namespace velmora::links
