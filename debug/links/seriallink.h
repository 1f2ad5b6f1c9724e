// SerialLink: the link of the serial debug cable, over a COM port.
//
// "COM<n>" is the device that key COM<n> of section "SerialPorts" in
// driver.ini names, else /dev/ttyS<n-1>. The link opens the port at 57600
// baud, sends a break and, for another rate, switches the cable and the
// port to it and resynchronises. A reader thread assembles the cable's
// frames and watches the line for errors (an overrun pulses DTR). A command
// is written, its reply awaited and, after a time-out that a resynchronis-
// ation mends or an overrun, sent again, up to "CommRetry" attempts.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "frames.h"
#include "link.h"
#include "serialport.h"

namespace velmora::links {

// Codes of the serial link.
inline constexpr uint32_t kSerialLineError = 0x10000000;  // + system error of a failed write
inline constexpr uint32_t kSerialWriteShort = 0x10000004;
inline constexpr uint32_t kSerialNoPort = 0x10000005;
inline constexpr uint32_t kSerialPortBusy = 0x10000006;
inline constexpr uint32_t kSerialSetupFailed = 0xE000000B;
inline constexpr uint32_t kSerialRateFailed = 0xE000000C;
inline constexpr uint32_t kSerialBreakFailed = 0xE000000D;

// Pauses of the link that driver.ini does not set, in ms.
struct SerialTiming {
  uint32_t startMs = 10;    // after the reader starts
  uint32_t switchMs = 500;  // after the port changes its rate
  int lineCheckMs = 100;    // how often an idle line is checked for errors
};
SerialTiming& serialTiming();

// The port the link opens: the system's by default; a test installs a fake.
using SerialPortMaker = std::function<std::unique_ptr<platform::SerialPort>()>;
void setSerialPortMaker(SerialPortMaker maker);

// The device of port number n.
std::string serialDeviceOf(uint32_t number);

class SerialLink : public driver::ObLink {
 public:
  SerialLink();
  ~SerialLink() override;

  uint32_t sendCommand(const std::string& request, uint32_t extraMs) override;
  uint32_t sendQuery(const std::string& request, std::string& reply, uint32_t extraMs) override;
  uint32_t open(const driver::ObLinkParams* params) override;
  uint32_t close() override;
  int abort() override;

 private:
  uint32_t openSteps(const driver::ObLinkParams& params);
  uint32_t breakPulse();
  uint32_t writeFrame(const std::string& frame);
  uint32_t waitReply(uint32_t timeoutMs);
  bool resynchronize(uint32_t timeoutMs);
  void resetForCommand(bool dropReceived);
  void readerThread();
  void processMessage(const std::string& frame);

  // Settings of driver.ini.
  uint32_t responseMs_, serialTimeoutMs_, breakOnMs_, breakOffMs_, dtrWaitMs_, retries_;

  std::unique_ptr<platform::SerialPort> port_;
  std::thread reader_;
  std::recursive_mutex linkGuard_;
  // What the reader hands to the commanding thread.
  std::mutex stateGuard_;
  std::condition_variable changed_;
  bool replied_ = false, lineError_ = false, stopped_ = false;
  uint32_t replyError_ = 0;
  uint32_t lineErrors_ = 0;
  std::string replyText_;
  FrameAssembler frames_;
};

}  // namespace velmora::links
