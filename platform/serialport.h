// Serial ports through termios, for the serial debug link.
//
// The port is opened for this process alone (TIOCEXCL, and an exclusive
// lock that other openers of the device see), set to raw 8N1 with RTS/CTS
// handshake, and read and written without blocking; a wait ends when bytes
// arrive, when stop() is called from another thread, or after its time-out.
// Line errors come from the port's error counters. The methods are virtual:
// a test puts a fake port in its place to make line errors happen.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "wakepipe.h"

namespace velmora::platform {

class SerialPort {
 public:
  enum class Open { Ok, Missing, Busy };
  enum class Wait { Data, Idle, Stopped };
  // Line-error bits, as the links report them.
  static constexpr uint32_t kReceiveOverflow = 0x01;
  static constexpr uint32_t kOverrun = 0x02;
  static constexpr uint32_t kParity = 0x04;
  static constexpr uint32_t kFraming = 0x08;
  static constexpr uint32_t kBreak = 0x10;

  SerialPort();
  virtual ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Busy: another program holds the port, or access is denied.
  virtual Open open(const std::string& device);
  virtual void close();
  virtual bool isOpen() const { return fd_ >= 0; }
  // Raw 8N1 at the rate, RTS/CTS handshake, DTR held on; false for a rate
  // the system does not know.
  virtual bool configure(uint32_t baud);
  virtual bool setBaud(uint32_t baud);
  // Drops what waits in both directions.
  virtual bool purge();
  virtual bool setBreak(bool on);
  virtual bool setDtr(bool on);
  // The line errors since the last call (bits above).
  virtual uint32_t takeLineErrors();
  virtual Wait wait(int timeoutMs);
  // What has arrived, appended to out; the count.
  virtual size_t read(std::string& out);
  // Writes all bytes: 0, or the system's error number (EIO for a write
  // that stopped short).
  virtual int write(const char* data, size_t size);
  // Makes a wait in progress, and every later one, return Stopped.
  virtual void stop();

 private:
  int fd_ = -1;
  WakePipe wake_;
  std::atomic<bool> stopped_{false};
  bool haveCounts_ = false;
  int counts_[5] = {};
};

}  // namespace velmora::platform
