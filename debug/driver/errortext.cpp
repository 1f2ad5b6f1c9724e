// Error codes and their texts; see errortext.h.
#include "errortext.h"
#include "immortal.h"

#include <atomic>

#include "settings.h"
#include "utilities.h"

namespace velmora::driver {

namespace {

constexpr const char* kDeviceTexts[] = {
    "Operation completed successfully",
    "Invalid Parameter",
    "Not enough memory to complete the operation",
    "Operation is not supported",
    "Target is in HALT or SLEEP",
    "Target reset",
    "Unable to perform operation while target is running",
    "Unable to communicate with target",
    nullptr,  // there is no code 8
    "On-chip debugger is disabled",
    "Operation cancelled",
    "Command failed",
    "Device error",
};

constexpr const char* kUsbTexts[] = {
    "",
    "Failed to get configuration descriptor.",
    "Configuration size mismatched.",
    "No interface found for this device.",
    "Interface descriptor size mismatched.",
    "No Endpoints found for this device.",
    "Invalid endpoint descriptor.",
    "Endpoint size mismatched.",
    "Device does not have a serial number.",
    "Failed to open the USB device. It may be in use or it may not exist.",
    "control transfer failed.",
    "Invalid string descriptor index.",
    "Device has not been open or intialized.",
    "Endpoint has an invalid direction.",
    "Failed to write data. Unable to open endpoint pipe.",
    "Failed to read data.",
    "Failed to write data.",
    "User cancellation.",
    "Failed to write all data.",
    "Failed to Reset Device",
    "Operation terminated due to timeout.",
    "Failed to read data. Unable to open endpoint pipe.",
    "Failed to enumerate USB devices from the registry",
};

// Category names by bits 28-31; null for the categories without one.
constexpr const char* kCategories[16] = {
    "WINSOCK ERROR", "SERIAL ERROR", "DTLI ERROR", "DTL ERROR",     "USB_ERROR", "SHELL_ERROR",
    nullptr,         nullptr,        nullptr,      nullptr,         nullptr,     nullptr,
    "FLASH_ERROR",   nullptr,        "COM ERROR",  "GENERAL ERROR",
};

constexpr size_t kMessageLimit = 1023;

std::string cut(std::string text) {
  if (text.size() > kMessageLimit) text.resize(kMessageLimit);
  return text;
}

// The error-text file's reader, made once on the settings folder of its
// first use: a later open that moves the settings folder does not move it.
const IniFile& errorTextReader() {
  static const IniFile* reader = platform::makeImmortal<IniFile>(settingsFolder(), kErrorTextIni);
  return *reader;
}

std::atomic<bool> usbCategoryServed{true};

}  // namespace

void setUsbErrorCategory(bool served) { usbCategoryServed = served; }

const char* deviceErrorText(uint32_t code) { return code < std::size(kDeviceTexts) ? kDeviceTexts[code] : nullptr; }

std::string usbErrorText(uint32_t number) {
  return number < std::size(kUsbTexts) ? kUsbTexts[number] : "Unknown Error.";
}

std::string formatErrorText(uint32_t code) {
  const IniFile& reader = errorTextReader();
  uint32_t category = code >> 28;
  uint32_t number = code & 0x0FFFFFFF;
  if (category == 4 && usbCategoryServed) return cut(formatted("%s %d: %s", "USB_ERROR", number, usbErrorText(number)));
  const char* name = category == 4 ? nullptr : kCategories[category];
  if (!name) return cut(formatted("Communication Error in EmuLink.dll. Error %u is unknown", code));
  std::string description;
  if (reader.getString(name, std::to_string(number), "", description) && !description.empty())
    return cut(formatted("%s %d: %s", name, number, description));
  return cut(formatted("%s %d. Error Description can not be found in %s", name, number, kErrorTextIni));
}

std::string errorTextOf(uint32_t code) {
  if (const char* own = deviceErrorText(code)) return own;
  return formatErrorText(code);
}

int toResult(uint32_t code) {
  switch (code) {
    case OB_SUCCESS: return 0;
    case OB_OUT_OF_MEMORY: return 3;
    case OB_UNSUPPORTED: return 2;
    default: return 1;
  }
}

}  // namespace velmora::driver
