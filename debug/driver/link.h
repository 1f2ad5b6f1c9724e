// The link to the debug hardware.
//
// A driver talks to its hardware through one link object: requests go out,
// replies come back, and unsolicited event packets reach the devices'
// signal slots. ObLink is the interface every transport implements (USB,
// Ethernet, serial; tests use a scripted link); the process holds at most
// one link at a time, the current link, which the command layer and the
// device operations exchange through.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace velmora::driver {

// Status words of the link layer (0 is success).
inline constexpr uint32_t kLinkFactoryRefused = 0xE0000001;  // unknown or unsupported link kind
inline constexpr uint32_t kLinkNotOpen = 0xE0000002;         // no link, or no reply event
inline constexpr uint32_t kLinkNoReply = 0xE0000003;         // no reply within the retries; no cable
inline constexpr uint32_t kLinkDown = 0xE0000004;
inline constexpr uint32_t kLinkWentDown = 0xE000000E;
inline constexpr uint32_t kLinkException = 0xE000000F;
inline constexpr uint32_t kLinkNoClockTable = 0xE0000010;
inline constexpr uint32_t kLinkNoDriverGuid = 0xE0000011;

// The link record the device builds from its open block (260 bytes):
// the link kind, then the kind's data.
struct ObLinkParams {
  uint32_t kind;
  uint8_t data[256];
};
static_assert(sizeof(ObLinkParams) == 260);

class ObLink {
 public:
  ObLink() = default;
  ObLink(const ObLink&) = delete;
  ObLink& operator=(const ObLink&) = delete;
  virtual ~ObLink() = default;

  // One exchange: the request out, the reply's status back. extraMs
  // lengthens the wait for the reply (0: keep the current wait).
  virtual uint32_t sendCommand(const std::string& request, uint32_t extraMs) = 0;
  // As sendCommand, handing back the reply data.
  virtual uint32_t sendQuery(const std::string& request, std::string& reply, uint32_t extraMs) = 0;
  virtual uint32_t open(const ObLinkParams* params) = 0;
  virtual uint32_t close() = 0;
  // Non-zero when the abort signal was raised.
  virtual int abort() = 0;
  virtual uint32_t getLinkKind() { return kind_; }
  // cancel points to a word that becomes 1 to cancel; message is in and out.
  virtual uint32_t downloadFirmware(const ObLinkParams* params, const uint8_t* image, uint32_t length,
                                    uint32_t* bytesDone, const std::atomic<int32_t>* cancel, std::string& message) {
    (void)params, (void)image, (void)length, (void)bytesDone, (void)cancel, (void)message;
    return 0xFFFFFFFFu;  // not supported
  }
  virtual uint32_t setTargetClock(uint32_t clockHz) {
    (void)clockHz;
    return 0;
  }
  virtual uint32_t synchronize() { return 0; }

 protected:
  uint32_t kind_ = 4;  // a bare link has no kind
};

// The process's current link; null while there is none. A caller keeps the
// link alive for its exchange even when another thread ends it meanwhile.
std::shared_ptr<ObLink> currentLink();
// Makes link the current one; the link it replaces is closed.
void setCurrentLink(std::shared_ptr<ObLink> link);
// Closes and drops the current link; the close's status, 0 without a link.
uint32_t endCurrentLink();

// The exchange helpers of the command layer: 0xE0000002 without a link.
uint32_t sendCommand(const std::string& request, uint32_t extraMs = 0);
uint32_t sendQuery(const std::string& request, std::string& reply, uint32_t extraMs = 0);

// The driver's mutex wrapper: a mutex no thread owns at creation, and a
// scope lock that takes a mutex (or none) and releases it at scope end.
class Mutex {
 public:
  bool lock() {
    m_.lock();
    return true;
  }
  bool unlock() {
    m_.unlock();
    return true;
  }

 private:
  std::mutex m_;
};

class MutexLock {
 public:
  explicit MutexLock(Mutex* m) : m_(m), locked_(m && m->lock()) {}
  ~MutexLock() {
    if (m_) m_->unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
  bool locked() const { return locked_; }

 private:
  Mutex* m_;
  bool locked_;
};

}  // namespace velmora::driver
