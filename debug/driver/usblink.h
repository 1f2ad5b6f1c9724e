// ObUsbLink: the link over the USB debug cable. Requests go out on the
// write pipe; one reader thread reads the read pipe, hands replies to the
// waiting sender and forwards the cable's event packets to the devices.
// Whole exchanges are serialised by one mutex.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "event.h"
#include "link.h"
#include "usbaccess.h"

namespace velmora::driver {

// The link status of a reply packet's two status characters (0: success).
uint32_t replyStatusOf(const std::string& packet);

class ObUsbLink : public ObLink {
 public:
  ObUsbLink();
  ~ObUsbLink() override;

  uint32_t sendCommand(const std::string& request, uint32_t extraMs) override;
  uint32_t sendQuery(const std::string& request, std::string& reply, uint32_t extraMs) override;
  uint32_t open(const ObLinkParams* params) override;
  uint32_t close() override;
  int abort() override;
  uint32_t downloadFirmware(const ObLinkParams* params, const uint8_t* image, uint32_t length, uint32_t* bytesDone,
                            const std::atomic<int32_t>* cancel, std::string& message) override;
  uint32_t setTargetClock(uint32_t clockHz) override;
  uint32_t synchronize() override;

  uint32_t currentResponseTimeout() const { return currentTimeout_; }
  bool isDown() const { return linkDown_; }

 private:
  uint32_t exchange(const std::string& request, std::string* reply, uint32_t extraMs);
  void readerThread();
  void handlePacket(const std::string& packet);

  UsbDevice device_;
  std::unique_ptr<platform::Event> replyEvent_;
  std::thread reader_;
  std::atomic<bool> linkDown_{false};
  std::atomic<bool> inSending_{false};
  std::atomic<uint32_t> status_{0};
  // The last reply's data: written by the reader thread, read by the sender
  // after the reply event, under replyGuard_ (a cable may send a second
  // reply while the sender takes the first).
  std::mutex replyGuard_;
  std::string replyData_;
  std::string serial_;
  uint32_t baseTimeout_;
  uint32_t writeTimeout_;
  std::atomic<uint32_t> currentTimeout_;
  uint32_t retries_;
  uint32_t readPipe_;
  uint32_t writePipe_;
  uint32_t receiveSize_;
  std::mutex exchangeGuard_;
};

}  // namespace velmora::driver
