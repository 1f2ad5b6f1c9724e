// UsbDevice; see usbaccess.h.
#include "usbaccess.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "utilities.h"

namespace velmora::driver {

std::vector<uint8_t> parseGuid(const std::string& text) {
  std::vector<uint8_t> guid(16, 0);
  static const int groups[] = {8, 4, 4, 4, 12};
  if (text.size() < 36) return guid;
  std::string hex;
  size_t at = 0;
  for (int g = 0; g < 5; ++g) {
    if (g > 0 && text[at++] != '-') return std::vector<uint8_t>(16, 0);
    for (int i = 0; i < groups[g]; ++i, ++at) {
      if (!std::isxdigit(static_cast<unsigned char>(text[at]))) return std::vector<uint8_t>(16, 0);
      hex += text[at];
    }
  }
  for (size_t i = 0; i < 16; ++i) guid[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return guid;
}

bool UsbDevice::identifyDevice(const platform::UsbDeviceInfo& device, UsbDeviceRecord& record) {
  if (device.path.empty()) return false;
  std::string instance =
      formatted("USB\\VID_%04X&PID_%04X\\", uint32_t{device.vendorId}, uint32_t{device.productId}) + device.serial;
  std::string lower = instance;
  toLower(lower);
  size_t first = lower.find_first_of("#vid_");
  if (first == std::string::npos) return false;
  size_t slash = lower.find('\\', first + 1);
  if (slash == std::string::npos) return false;
  std::string ids = lower.substr(first, slash - first);
  trimLeft(ids, "#\\/.?");
  unsigned short vid = 0, pid = 0;
  if (std::sscanf(ids.c_str(), "vid_%4hx&pid_%4hx", &vid, &pid) != 2) return false;
  record.vendorId = vid;
  record.productId = pid;
  record.serialNumber = instance.substr(slash + 1);
  record.devicePath = device.path;
  return true;
}

bool UsbDevice::findDevices(const std::string& guid, std::vector<UsbDeviceRecord>& records) {
  records.clear();
  std::vector<uint8_t> wanted = parseGuid(guid);
  if (wanted == std::vector<uint8_t>(16, 0)) return false;
  std::vector<platform::UsbDeviceInfo> devices;
  if (!platform::usbListDevices(devices)) return false;
  for (const auto& d : devices) {
    UsbDeviceRecord r;
    if (parseGuid(d.interfaceText) == wanted && identifyDevice(d, r)) records.push_back(r);
  }
  return !records.empty();
}

bool UsbDevice::restartDevice(const std::string& guid, const std::string& serial) {
  std::vector<uint8_t> wanted = parseGuid(guid);
  std::vector<platform::UsbDeviceInfo> devices;
  if (!platform::usbListDevices(devices)) return false;
  for (const auto& d : devices) {
    UsbDeviceRecord r;
    if (parseGuid(d.interfaceText) != wanted || !identifyDevice(d, r)) continue;
    if (compareNoCase(r.serialNumber, serial) != 0) continue;
    auto h = platform::usbOpen(d.path);
    return h && h->reset() == platform::UsbResult::Ok;
  }
  return false;
}

uint32_t UsbDevice::open(const std::string& guid, const std::string& serial) {
  std::vector<UsbDeviceRecord> records;
  if (!findDevices(guid, records)) {
    if (!restartDevice(guid, serial) || !findDevices(guid, records)) return USB_NOT_FOUND;
  }
  const UsbDeviceRecord* match = nullptr;
  for (const auto& r : records)
    if (compareNoCase(r.serialNumber, serial) == 0) {
      match = &r;
      break;
    }
  if (!match) return USB_NO_SERIAL;
  close();
  handle_ = platform::usbOpen(match->devicePath);
  if (!handle_) return USB_OPEN_FAILED;
  devicePath_ = match->devicePath;
  if (uint32_t rc = probe()) return rc;
  uint32_t rc = readConfiguration();
  selectConfiguration(1);
  return rc;
}

void UsbDevice::close() {
  if (handle_) handle_->abort();
  handle_.reset();
  configuration_.clear();
  pipes_.clear();
  devicePath_.clear();
}

void UsbDevice::cancel() {
  if (handle_) handle_->abort();
}

uint32_t UsbDevice::controlTransfer(const platform::UsbSetup& setup, uint8_t* data, uint32_t* returned) {
  if (returned) *returned = 0;
  if (!handle_) return USB_CONTROL_FAILED;
  return handle_->control(setup, data, returned, 5000) == platform::UsbResult::Ok ? 0u : uint32_t{USB_CONTROL_FAILED};
}

uint32_t UsbDevice::getDescriptor(uint8_t type, uint8_t index, uint16_t length, uint8_t* buffer, uint32_t* returned) {
  platform::UsbSetup s{0x80, 6, static_cast<uint16_t>(type << 8 | index), static_cast<uint16_t>(type == 3 ? 0x0809 : 0),
                       length};
  return controlTransfer(s, buffer, returned);
}

uint32_t UsbDevice::probe() {
  uint8_t scratch[18];
  uint32_t n = 0;
  return getDescriptor(1, 0, sizeof scratch, scratch, &n);
}

uint32_t UsbDevice::readConfiguration() {
  configuration_.clear();
  pipes_.clear();
  uint8_t head[9];
  uint32_t n = 0;
  if (getDescriptor(2, 0, 9, head, &n)) return USB_NO_CONFIGURATION;
  uint16_t total = static_cast<uint16_t>(head[2] | head[3] << 8);
  if (n != 9 || head[0] < 9 || total < 18) return USB_CONFIGURATION_SIZE;
  std::string config(total, '\0');
  if (getDescriptor(2, 0, total, reinterpret_cast<uint8_t*>(config.data()), &n)) return USB_NO_CONFIGURATION;
  if (n != total) return USB_CONFIGURATION_SIZE;
  auto byte = [&](size_t i) { return static_cast<uint8_t>(config[i]); };
  size_t at = byte(0);
  // To the first interface descriptor, then to its first endpoint.
  while (at + 1 < config.size() && byte(at) != 0 && byte(at + 1) != 4) at += byte(at);
  if (at + 1 >= config.size() || byte(at) == 0) return USB_NO_INTERFACE;
  if (byte(at) < 9 || at + 9 > config.size()) return USB_INTERFACE_SIZE;
  uint8_t endpoints = byte(at + 4);
  std::vector<uint8_t> pipes;
  if (endpoints > 0) {
    at += byte(at);
    while (at + 1 < config.size() && byte(at) != 0 && byte(at + 1) != 5) at += byte(at);
    if (at + 1 >= config.size() || byte(at) == 0) return USB_NO_ENDPOINTS;
    for (uint8_t e = 0; e < endpoints; ++e) {
      if (at + 1 >= config.size() || byte(at) == 0) return USB_NO_ENDPOINTS;
      if (byte(at + 1) != 5) return USB_BAD_ENDPOINT;
      if (byte(at) < 7 || at + 7 > config.size()) return USB_ENDPOINT_SIZE;
      pipes.push_back(byte(at + 2));
      at += byte(at);
    }
  }
  configuration_ = std::move(config);
  pipes_ = std::move(pipes);
  return 0;
}

uint32_t UsbDevice::transfer(uint32_t pipe, uint8_t* data, uint32_t size, uint32_t* moved, uint32_t timeoutMs,
                             bool in) {
  if (moved) *moved = 0;
  if (!handle_ || pipes_.empty() || pipe >= pipes_.size()) return USB_NOT_OPEN;
  uint8_t endpoint = pipes_[pipe];
  if (((endpoint & 0x80) != 0) != in) return USB_WRONG_DIRECTION;
  if (in) std::memset(data, 0, size);
  if (timeoutMs == 1) return in ? uint32_t{USB_READ_FAILED} : uint32_t{USB_WRITE_FAILED};
  uint32_t n = 0;
  auto r = handle_->bulk(endpoint, data, size, &n, timeoutMs == kUsbWaitForever ? 0 : timeoutMs);
  if (moved) *moved = n;
  switch (r) {
    case platform::UsbResult::Ok: return !in && n < size ? uint32_t{USB_WRITE_SHORT} : 0u;
    case platform::UsbResult::Cancelled: return USB_CANCELLED;
    case platform::UsbResult::Timeout: return USB_TIMEOUT;
    default: return in ? uint32_t{USB_READ_FAILED} : uint32_t{USB_WRITE_FAILED};
  }
}

uint32_t UsbDevice::readPipe(uint32_t pipe, uint8_t* buffer, uint32_t size, uint32_t* read, uint32_t timeoutMs) {
  return transfer(pipe, buffer, size, read, timeoutMs, true);
}

uint32_t UsbDevice::writePipe(uint32_t pipe, const uint8_t* data, uint32_t size, uint32_t* written,
                              uint32_t timeoutMs) {
  // The bulk layer takes one buffer for both directions; a write only reads it.
  return transfer(pipe, const_cast<uint8_t*>(data), size, written, timeoutMs, false);
}

uint32_t UsbDevice::selectConfiguration(int value) {
  if (handle_) handle_->setConfiguration(value);
  return 0;
}

uint32_t UsbDevice::resetDevice() {
  return handle_ && handle_->reset() == platform::UsbResult::Ok ? 0u : uint32_t{USB_RESET_FAILED};
}

}  // namespace velmora::driver
