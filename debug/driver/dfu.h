// The firmware download of the USB debug cable, by the USB Device Firmware
// Upgrade class: the cable is detached into its DFU mode, the image goes in
// numbered 4096-byte blocks with a status poll after each, a zero-length
// block ends it and the cable is reset into the new firmware. Progress and
// failures are reported in a message text for the user.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "usbaccess.h"

namespace velmora::driver {

// The six bytes of DFU_GETSTATUS.
struct DfuStatus {
  uint8_t status = 0;
  uint32_t pollTimeoutMs = 0;
  uint8_t state = 0;
  uint8_t string = 0;
};

enum DfuState : uint8_t { DFU_APP_IDLE = 0, DFU_IDLE = 2, DFU_DNLOAD_IDLE = 5, DFU_ERROR = 10 };

// Pauses of the download, shortened by tests.
struct DfuTiming {
  uint32_t afterDetachMs = 1000;
  uint32_t betweenAttemptsMs = 2000;
  uint32_t idlePollMs = 1000;
  uint32_t finalCheckMs = 1000;
  uint32_t afterSuccessMs = 5000;
  bool usePollTimeout = true;  // wait the cable's bwPollTimeout between block polls
  // The most the waits between one block's polls add up to, whatever
  // bwPollTimeout the cable asks for (24 bits: up to 4.6 hours a poll):
  // the link's response time-out. A block still busy then is not accepted.
  uint32_t longestBlockWaitMs = 10000;
};
DfuTiming& dfuTiming();

inline constexpr uint32_t kDfuNeverReady = 23;
inline constexpr uint32_t kDfuBlockSize = 4096;
// The firmware text buffer of the firmware-upgrade control.
inline constexpr size_t kDfuMessageSize = 256;

uint32_t dfuGetStatus(UsbDevice& device, DfuStatus& status, std::string* message, bool tolerant, bool clearOnError);
uint32_t dfuClearStatus(UsbDevice& device);
uint32_t dfuDownload(UsbDevice& device, const std::string& guid, const std::string& serial, const uint8_t* image,
                     uint32_t length, uint32_t* progress, std::string* message, const std::atomic<int32_t>* cancel,
                     uint16_t detachTimeoutMs);

}  // namespace velmora::driver
