// EthernetLink: the link of the network debug cable and of the debug pod,
// over a TCP connection.
//
// TcpTransport is the socket layer: it connects (a close stops a connect in
// progress) and cuts the byte stream into frames. One reader thread per
// link waits for bytes, takes the frames under one receive lock shared by
// every link of the process, and hands replies to the waiting command and
// the cable's own messages to the devices as target events. Commands are
// serialised by the link's lock; a command whose reply is late checks that
// the cable still answers pings, and gives up after five reply time-outs.
// The link also carries the cable's firmware upgrade over TFTP.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "event.h"
#include "frames.h"
#include "link.h"
#include "netsock.h"

namespace velmora::links {

// Codes of the network links.
inline constexpr uint32_t kConnectStopped = 0xE000000C;  // a close ended the connect
inline constexpr uint32_t kPeerClosed = 100001;          // the cable closed the connection
inline constexpr uint32_t kUpgradeFailed = 0xE0000012;
inline constexpr size_t kMaxNetworkFrame = 8448;

// The waits of the network links, in ms, and the TFTP server's port.
struct EthernetTiming {
  uint32_t replyMs = 10000;        // one reply time-out
  uint32_t replyTimeouts = 5;      // time-outs before a command gives up
  uint32_t upgradePauseMs = 1000;  // after each upload or read-back attempt
  uint16_t tftpPort = 69;
};
EthernetTiming& ethernetTiming();

class TcpTransport {
 public:
  // 0, 1 when stopped while connecting, or a Winsock number.
  uint32_t connect(const std::string& ip, uint16_t port);
  // Sends a frame; -1 without a connection. A failed send is not reported:
  // the reply wait finds it out.
  int send(const std::string& frame);
  // Waits for bytes and reads them; false once stopped. code: 0, the
  // Winsock number of a failed read, or kPeerClosed.
  bool receive(uint32_t& code);
  // The next whole frame received.
  bool nextFrame(std::string& frame) { return frames_.next(frame); }
  void stop() { stream_.stop(); }
  void close() { stream_.close(); }
  bool connected() const { return stream_.isOpen(); }

 private:
  platform::TcpStream stream_;
  FrameAssembler frames_{kMaxNetworkFrame};
};

class EthernetLink : public driver::ObLink {
 public:
  // pod: the debug pod's handling of the cable's "not responding" message.
  explicit EthernetLink(bool pod = false);
  ~EthernetLink() override;

  uint32_t sendCommand(const std::string& request, uint32_t extraMs) override;
  uint32_t sendQuery(const std::string& request, std::string& reply, uint32_t extraMs) override;
  uint32_t open(const driver::ObLinkParams* params) override;
  uint32_t close() override;
  int abort() override;
  uint32_t downloadFirmware(const driver::ObLinkParams* params, const uint8_t* image, uint32_t length,
                            uint32_t* bytesDone, const std::atomic<int32_t>* cancel, std::string& message) override;
  uint32_t setTargetClock(uint32_t clockHz) override;
  uint32_t synchronize() override;

  uint32_t targetBaudRate() const { return baudRate_; }
  // Handles one received frame as the reader thread does.
  void processFrame(const std::string& frame);

 private:
  uint32_t exchange(const std::string& request, std::string* reply, uint32_t extraMs);
  void readerThread();
  std::string ip() const;

  bool pod_;
  TcpTransport transport_;
  platform::Event replyEvent_{platform::Event::Reset::Manual};
  std::thread reader_;
  std::atomic<bool> opened_{false};
  std::atomic<bool> closing_{false};
  std::atomic<bool> opening_{false};
  std::atomic<bool> busy_{false};
  std::mutex replyGuard_;  // the reply text and code
  std::string replyText_;
  uint32_t replyError_ = 0;
  std::atomic<uint32_t> connectionLost_{0};
  driver::ObLinkParams params_{};
  std::recursive_mutex linkGuard_;
  std::atomic<uint32_t> baudRate_{0};
};

}  // namespace velmora::links
