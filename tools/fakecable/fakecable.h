// The fake debug cable: a USB device, as the USB layer sees it, whose target
// is our own simulator (bin/vexasim.so, loaded by full path).
//
// It answers the descriptors and the DFU class requests, takes request
// packets on its out pipe, runs their command texts in a small command
// language of its own (items ended by ";", hexadecimal operands, a block
// of raw bytes after the operand that counts it, "$" closing a request) and
// queues reply and event packets on its in pipe. Over the simulator's
// memory it keeps the CPU's flash controller (internal I/O F5h-FFh), the
// flash pages and the information page, where programming only clears bits.
// Its identity (ids, serial number, packet size, versions) comes from a
// small INI file. Tests add faults through FakeFaults.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "usb.h"

namespace velmora::fakecable {

struct Identity {
  uint16_t vendorId = 0x1A71;
  uint16_t productId = 16;
  std::string serial = "VEYL0001";
  std::string guid = "5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55";
  uint32_t packetSize = 4224;
  uint8_t hardwareVersion = 2;
  uint8_t firmwareMajor = 1;
  uint8_t firmwareMinor = 4;
  uint16_t deviceId = 0x0053;
  uint8_t revision = 1;
  std::string cpu = "VexaP53";
  uint32_t clockHz = 20000000;
  uint32_t flashSize = 131072;
  uint32_t pageSize = 1024;
};

// Reads the identity from an INI file (section "Identity"); missing keys
// keep their defaults.
Identity readIdentity(const std::string& path);

// One fault setting: a test sets it while the cable's threads read it.
template <class T>
class Knob {
 public:
  Knob(T value = T{}) : value_(value) {}
  Knob(const Knob& other) : value_(other.value_.load()) {}
  Knob& operator=(const Knob& other) {
    value_ = other.value_.load();
    return *this;
  }
  Knob& operator=(T value) {
    value_ = value;
    return *this;
  }
  operator T() const { return value_.load(); }
  // Sets the value and answers the one before.
  T exchange(T value) { return value_.exchange(value); }
  // Counts a positive value down by one; false when it was not positive.
  bool takeOne() {
    T v = value_.load();
    while (v > 0 && !value_.compare_exchange_weak(v, v - 1)) {
    }
    return v > 0;
  }

 private:
  std::atomic<T> value_;
};

// The piece sizes of the next reply, taken once.
class ReplyPieces {
 public:
  ReplyPieces() = default;
  ReplyPieces(const ReplyPieces& other) : sizes_(other.take(false)) {}
  ReplyPieces& operator=(const ReplyPieces& other) { return *this = other.take(false); }
  ReplyPieces& operator=(std::vector<size_t> sizes) {
    std::lock_guard<std::mutex> g(guard_);
    sizes_ = std::move(sizes);
    return *this;
  }
  // The sizes, emptied unless only looked at.
  std::vector<size_t> take(bool empty = true) const {
    std::lock_guard<std::mutex> g(guard_);
    std::vector<size_t> out = sizes_;
    if (empty) sizes_.clear();
    return out;
  }

 private:
  mutable std::mutex guard_;
  mutable std::vector<size_t> sizes_;
};

// What tests make go wrong.
struct FakeFaults {
  Knob<int> dropReplies = 0;              // requests answered with nothing
  Knob<uint8_t> replyStatus = 0;          // status of the next reply, then 0 again
  Knob<bool> shortWrites = false;         // out transfers take one byte less
  Knob<uint8_t> dfuBlockStatus = 0;       // bStatus reported while blocks are polled
  Knob<bool> dfuNeverIdle = false;        // the download polls never reach dfuDNLOAD-IDLE
  Knob<bool> dfuStatusSticky = false;     // DFU_CLRSTATUS leaves the status
  Knob<bool> failStatusRequests = false;  // DFU_GETSTATUS fails as a transfer
  Knob<bool> failReads = false;           // reads of the in pipe fail
  // The frame transports (TCP, pseudo-terminal):
  ReplyPieces replyPieces;             // the next reply goes out in pieces of these sizes
  Knob<bool> closeConnection = false;  // the next request closes the connection instead
};

// The reply-data coding of the cable: hex pairs, runs of four and more
// bytes as counted runs.
std::string encodeReplyData(const std::string& bytes);

class FakeCable : public platform::UsbBackend, public std::enable_shared_from_this<FakeCable> {
 public:
  // simulatorPath: the simulator library by full path.
  FakeCable(Identity identity, std::string simulatorPath);
  ~FakeCable() override;
  // False (with the reason) when the simulator cannot be loaded.
  bool start(std::string* error = nullptr);

  bool list(std::vector<platform::UsbDeviceInfo>& out) override;
  std::unique_ptr<platform::UsbHandle> open(const std::string& path) override;

  FakeFaults& faults() { return faults_; }
  // Block numbers and lengths of the DFU downloads received.
  std::vector<std::pair<uint16_t, uint32_t>> dfuBlocks();
  uint8_t firmwareMajor();
  uint8_t firmwareMinor();
  // The request texts received, for tests.
  std::vector<std::string> requests();
  // Puts raw bytes on the in pipe, as if the cable had sent them.
  void injectPacket(const std::string& bytes);
  // The simulated CPU's cycle counter (between the run's steps).
  uint32_t cycles();
  // Runs one command text as the cable does; the reply data, or a status.
  uint8_t execute(const std::string& text, std::string& reply);
  // Takes one request frame as the cable does: runs it and queues its
  // reply (and the events it causes) for the host.
  void handleFrame(const std::string& frame);
  // The next frame for the host, waiting up to timeoutMs; false when none.
  bool takeOutgoing(std::string& frame, int timeoutMs);
  void clearOutgoing();
  // Takes a firmware image as the cable's running firmware: its first two
  // bytes are its version.
  void installFirmware(const std::string& image);
  // The rate the host last switched the serial line to (57600 at first).
  uint32_t lineRate();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  FakeFaults faults_;
};

}  // namespace velmora::fakecable
