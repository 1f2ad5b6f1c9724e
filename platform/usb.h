// Raw USB access.
//
// Devices are listed with their ids, serial number, the text of their first
// interface (a debug cable names its driver's interface class there) and a
// path by which they are opened; an opened device makes control and bulk
// transfers with time-outs, selects a configuration and resets. Bulk
// transfers end early, with Cancelled, once abort() has been called.
//
// The transfers go to a backend: libusb-1.0 by default, or, when the
// environment names a socket in VELMORA_FAKE_USB, the fake cable serving
// there (the developer tool `fakecable --usb <socket>`), or a backend a test
// installs in its own process.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::platform {

enum class UsbResult : uint32_t { Ok = 0, Timeout, Cancelled, Failed, NoDevice, Stalled };

struct UsbDeviceInfo {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t bcdDevice = 0;  // the device's release number
  std::string serial;
  std::string interfaceText;
  std::string path;
};

// The 8-byte setup packet of a control transfer.
struct UsbSetup {
  uint8_t requestType;  // bit 7: device to host
  uint8_t request;
  uint16_t value;
  uint16_t index;
  uint16_t length;
};

class UsbHandle {
 public:
  virtual ~UsbHandle() = default;
  // data holds setup.length bytes, in or out by the request type;
  // transferred gets the data stage's byte count.
  virtual UsbResult control(const UsbSetup& setup, uint8_t* data, uint32_t* transferred, uint32_t timeoutMs) = 0;
  // A bulk transfer on an endpoint address (bit 7: in). timeoutMs 0 waits
  // without limit.
  virtual UsbResult bulk(uint8_t endpoint, uint8_t* data, uint32_t length, uint32_t* transferred,
                         uint32_t timeoutMs) = 0;
  // Ends the pending and every later bulk transfer with Cancelled.
  virtual void abort() = 0;
  virtual UsbResult setConfiguration(int value) = 0;
  virtual UsbResult reset() = 0;
};

class UsbBackend {
 public:
  virtual ~UsbBackend() = default;
  // False when USB cannot be reached at all.
  virtual bool list(std::vector<UsbDeviceInfo>& out) = 0;
  virtual std::unique_ptr<UsbHandle> open(const std::string& path) = 0;
};

bool usbListDevices(std::vector<UsbDeviceInfo>& out);
std::unique_ptr<UsbHandle> usbOpen(const std::string& path);
// Installs a backend for this process; null goes back to the default.
void setUsbBackend(std::shared_ptr<UsbBackend> backend);

// The client of a backend served on a local socket.
std::shared_ptr<UsbBackend> makeSocketUsbBackend(const std::string& socketPath);

// Serves a backend on a local socket until stopped or destroyed.
class UsbSocketServer {
 public:
  UsbSocketServer(std::shared_ptr<UsbBackend> backend, std::string socketPath);
  ~UsbSocketServer();
  UsbSocketServer(const UsbSocketServer&) = delete;
  UsbSocketServer& operator=(const UsbSocketServer&) = delete;
  // False (with the reason) when the socket cannot be bound.
  bool start(std::string* error = nullptr);
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace velmora::platform
