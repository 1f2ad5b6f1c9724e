// The DFU firmware download; see dfu.h.
#include "dfu.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "errortext.h"

namespace velmora::driver {

namespace {

constexpr const char* kStatusTexts[16] = {
    nullptr,
    "%s ERROR: The file input is not targeted for use by this device\r",
    "%s The file input is for this device, but fails a vendor-specific verification test.\r",
    "%s The USB device is unable to write to memory.\r",
    "%s The USB memory erase function failed.\r",
    "%s The USB memory erase check failed\r",
    "%s The USB program memory function failed.\r",
    "%s The USB programmed memory failed verification.\r",
    "%sThe file selected does not fit in the USB device memory\r",
    "%s The USB device received a DFU_DNLOAD with length of 0, but the device does not think it has all of the "
    "data yet.\r",
    "%s The USB device has encountered a firmware error\r",
    "%s The USB device encountered a vendor-specific error\r",
    "%s The USB device detected an unexpected USB reset signal.\r",
    "%s The USB device detected an unexpected power on reset.\r",
    "%s The USB device encountered an unknown error.\r",
    "%s The USB device stalled an unexpected request.\r",
};

bool tolerated(uint8_t status) { return status == 6 || status == 7 || status == 9 || status == 10 || status == 15; }

void sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Appends a text whose "%s" stands for the message so far, keeping the
// message within the caller's buffer.
void append(std::string* message, const char* format) {
  if (!message) return;
  std::string text = format;
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, *message);
  else text = *message + text;
  if (text.size() > kDfuMessageSize - 1) text.resize(kDfuMessageSize - 1);
  *message = text;
}

uint32_t request(UsbDevice& device, uint8_t type, uint8_t req, uint16_t value, uint16_t length, uint8_t* data,
                 uint32_t* returned = nullptr) {
  platform::UsbSetup s{type, req, value, 0, length};
  uint32_t n = 0;
  uint32_t rc = device.controlTransfer(s, data, &n);
  if (returned) *returned = n;
  return rc;
}

}  // namespace

DfuTiming& dfuTiming() {
  static DfuTiming timing;
  return timing;
}

uint32_t dfuClearStatus(UsbDevice& device) { return request(device, 0x20, 4, 0, 0, nullptr); }

uint32_t dfuGetStatus(UsbDevice& device, DfuStatus& status, std::string* message, bool tolerant, bool clearOnError) {
  uint8_t raw[6] = {};
  if (uint32_t rc = request(device, 0xA0, 3, 0, 6, raw)) {
    append(message, "%s USB control transfer failed when attempting to get the status");
    return rc;
  }
  status.status = raw[0];
  status.pollTimeoutMs = uint32_t{raw[1]} | uint32_t{raw[2]} << 8 | uint32_t{raw[3]} << 16;
  status.state = raw[4];
  status.string = raw[5];
  uint32_t rc = 0;
  if (status.status != 0) {
    bool forgiven = message && status.status <= 15 && tolerant && tolerated(status.status);
    if (!forgiven) {
      if (status.status <= 15) append(message, kStatusTexts[status.status]);
      rc = kUsbErrorBase + status.status;
    }
  }
  if ((status.status != 0 && clearOnError) || status.state == DFU_ERROR) dfuClearStatus(device);
  return rc;
}

uint32_t dfuDownload(UsbDevice& device, const std::string& guid, const std::string& serial, const uint8_t* image,
                     uint32_t length, uint32_t* progress, std::string* message, const std::atomic<int32_t>* cancel,
                     uint16_t detachTimeoutMs) {
  const DfuTiming& t = dfuTiming();
  bool openOnEntry = device.isOpen();
  uint32_t result = 0;
  DfuStatus status;

  // Into DFU mode.
  bool ready = false;
  for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
    if (!device.isOpen()) {
      result = device.open(guid, serial);
      if (result || !device.isOpen()) {
        if (!result) result = USB_OPEN_FAILED;
        append(message, "%s\r\nCould not open the USB device");
        continue;
      }
    }
    result = dfuGetStatus(device, status, message, true, false);
    if (result) {
      device.close();
      if (message) *message = "\r\nThe device selected is not compatible with the firmware upgrade option.";
      continue;
    }
    if (status.state != DFU_APP_IDLE) {
      dfuClearStatus(device);
      result = 0;
    } else {
      result = request(device, 0x20, 0, detachTimeoutMs, 0, nullptr);
      device.resetDevice();
    }
    sleepMs(t.afterDetachMs);
    if (device.probe() == 0) {
      ready = true;
      break;
    }
    // The cable restarted in its DFU mode: find it again.
    device.close();
    result = device.open(guid, serial);
    if (result == 0) {
      if (message) message->clear();
      ready = true;
      break;
    }
    device.close();
    sleepMs(t.betweenAttemptsMs);
  }
  if (result) {
    append(message, "%s\r\nFailed to initialize USB DFU data transfer");
    return result;
  }

  // Wait for dfuIDLE.
  device.probe();
  bool idle = false;
  uint32_t error = 0;
  for (int i = 0; i < 10 && !idle; ++i) {
    if (i > 0) sleepMs(t.idlePollMs);
    error = dfuGetStatus(device, status, message, true, true);
    if (error) break;
    idle = status.state == DFU_IDLE;
  }
  if (!idle) {
    if (!openOnEntry) device.close();
    append(message, "%s\r\nFailed to put device into DFU mode");
    return error ? error : kDfuNeverReady;
  }

  // The blocks.
  uint16_t block = 0;
  uint32_t sent = 0;
  int retries = 0;
  bool cancelled = false;
  error = 0;
  if (progress) *progress = 0;
  while (sent < length) {
    uint32_t n = std::min(kDfuBlockSize, length - sent);
    uint32_t moved = 0;
    uint32_t rc = request(device, 0x20, 1, block, static_cast<uint16_t>(n), const_cast<uint8_t*>(image + sent), &moved);
    bool accepted = false;
    if (rc == 0) {
      accepted = true;
      if (message) message->clear();
      dfuGetStatus(device, status, message, true, true);
      if (status.state == DFU_ERROR) accepted = false;
      uint32_t waited = 0;
      for (int poll = 0; accepted; ++poll) {
        if (poll == 100 || (t.usePollTimeout && poll > 0 && waited >= t.longestBlockWaitMs)) {
          accepted = false;
          break;
        }
        if (t.usePollTimeout) {
          const uint32_t wait = std::min(status.pollTimeoutMs, t.longestBlockWaitMs - waited);
          sleepMs(wait);
          waited += wait;
        }
        rc = dfuGetStatus(device, status, message, true, true);
        if (rc || status.state == DFU_ERROR) {
          accepted = false;
          break;
        }
        if (status.state == DFU_DNLOAD_IDLE || status.state == DFU_IDLE) break;
      }
    }
    if (accepted) {
      retries = 0;
      sent += moved;
      if (progress) *progress = sent;
      ++block;
    } else {
      if (++retries > 20) {
        error = rc ? rc : kDfuNeverReady;
        break;
      }
      std::string scratch;
      dfuGetStatus(device, status, &scratch, true, true);
    }
    if (cancel && *cancel == 1) {
      cancelled = true;
      break;
    }
  }

  // The end.
  if (!error) {
    error = request(device, 0x20, 1, block, 0, nullptr);
    if (!cancelled && error == 0) {
      error = dfuGetStatus(device, status, message, true, true);
      if (error == 0) {
        sleepMs(t.finalCheckMs);
        error = dfuGetStatus(device, status, message, false, true);
      }
      device.resetDevice();
    }
  }
  if (!openOnEntry) device.close();
  if (error == 0) {
    sleepMs(t.afterSuccessMs);
    return 0;
  }
  if (message && !message->empty()) append(message, "%s\n");
  append(message, "%sError encountered while attempting to download the firmware");
  return error;
}

}  // namespace velmora::driver
