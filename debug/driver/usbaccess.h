// UsbDevice: the debug cable as the USB link and the firmware download see
// it. It finds the cables of one interface class (the class's GUID text
// names the cable's driver), opens one by serial number, reads its
// configuration to learn its pipes (the interface's endpoints in order) and
// moves data: bulk reads and writes on numbered pipes, control transfers, a
// configuration select and a reset. Every operation answers a USB error
// number (0 success); the link reports them as 0x40000000 + n.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "usb.h"

namespace velmora::driver {

enum UsbError : uint32_t {
  USB_OK = 0,
  USB_NO_CONFIGURATION = 1,
  USB_CONFIGURATION_SIZE = 2,
  USB_NO_INTERFACE = 3,
  USB_INTERFACE_SIZE = 4,
  USB_NO_ENDPOINTS = 5,
  USB_BAD_ENDPOINT = 6,
  USB_ENDPOINT_SIZE = 7,
  USB_NO_SERIAL = 8,
  USB_OPEN_FAILED = 9,
  USB_CONTROL_FAILED = 10,
  USB_NOT_OPEN = 12,
  USB_WRONG_DIRECTION = 13,
  USB_WRITE_PIPE = 14,
  USB_READ_FAILED = 15,
  USB_WRITE_FAILED = 16,
  USB_CANCELLED = 17,
  USB_WRITE_SHORT = 18,
  USB_RESET_FAILED = 19,
  USB_TIMEOUT = 20,
  USB_READ_PIPE = 21,
  USB_NOT_FOUND = 22,
};

inline constexpr uint32_t kUsbWaitForever = 0xFFFFFFFFu;

struct UsbDeviceRecord {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string serialNumber;
  std::string devicePath;
};

// The 16 bytes of a GUID text "8-4-4-4-12"; all zero for any other text.
std::vector<uint8_t> parseGuid(const std::string& text);

class UsbDevice {
 public:
  UsbDevice() = default;
  ~UsbDevice() { close(); }
  UsbDevice(const UsbDevice&) = delete;
  UsbDevice& operator=(const UsbDevice&) = delete;

  static bool findDevices(const std::string& guid, std::vector<UsbDeviceRecord>& records);
  // The record of a listed device, from its instance name
  // "USB\VID_xxxx&PID_xxxx\<serial>".
  static bool identifyDevice(const platform::UsbDeviceInfo& device, UsbDeviceRecord& record);
  static bool restartDevice(const std::string& guid, const std::string& serial);

  uint32_t open(const std::string& guid, const std::string& serial);
  void close();
  void cancel();
  bool isOpen() const { return handle_ != nullptr; }

  uint32_t controlTransfer(const platform::UsbSetup& setup, uint8_t* data, uint32_t* returned);
  uint32_t getDescriptor(uint8_t type, uint8_t index, uint16_t length, uint8_t* buffer, uint32_t* returned);
  uint32_t probe();
  uint32_t readConfiguration();
  uint32_t readPipe(uint32_t pipe, uint8_t* buffer, uint32_t size, uint32_t* read, uint32_t timeoutMs);
  uint32_t writePipe(uint32_t pipe, const uint8_t* data, uint32_t size, uint32_t* written, uint32_t timeoutMs);
  uint32_t selectConfiguration(int value);
  uint32_t resetDevice();
  size_t pipeCount() const { return pipes_.size(); }

 private:
  uint32_t transfer(uint32_t pipe, uint8_t* data, uint32_t size, uint32_t* moved, uint32_t timeoutMs, bool in);

  std::unique_ptr<platform::UsbHandle> handle_;
  std::string configuration_;
  std::vector<uint8_t> pipes_;  // endpoint addresses in descriptor order
  std::string devicePath_;
};

}  // namespace velmora::driver
