// Error codes and their texts.
//
// Failures travel as 32-bit codes. The device's own codes (below 13) have
// fixed texts; every other code names its category in bits 28-31, and its
// description comes from "ICEError.ini" in the settings folder (one section
// per category name, keys the numbers in decimal) or, for USB errors, from
// the USB error table.
#pragma once
#include <cstdint>
#include <string>

namespace velmora::driver {

// The device's own error codes.
enum ObErrorCode : uint32_t {
  OB_SUCCESS = 0,
  OB_INVALID_PARAMETER = 1,
  OB_OUT_OF_MEMORY = 2,
  OB_UNSUPPORTED = 3,
  OB_TARGET_HALTED = 4,
  OB_TARGET_RESET = 5,
  OB_TARGET_RUNNING = 6,
  OB_NO_COMMUNICATION = 7,
  OB_DEBUGGER_DISABLED = 9,
  OB_CANCELLED = 10,
  OB_COMMAND_FAILED = 11,
  OB_DEVICE_ERROR = 12,
};

// Codes of the command, protocol and link layers.
inline constexpr uint32_t kNoCommandScript = 0x30000000;  // no template for a command
inline constexpr uint32_t kUsbErrorBase = 0x40000000;     // + USB error number

// The text of a device code; null when the code is not one of the device's.
const char* deviceErrorText(uint32_t code);
// The USB error table: 1-22 their texts, 0 "", others "Unknown Error.".
std::string usbErrorText(uint32_t number);
// The message for a code outside the device's table, composed from its
// category, number and description; cut to 1023 characters.
std::string formatErrorText(uint32_t code);
// Whether formatErrorText describes category 4 from the USB table (the USB
// driver) or counts it among the unlisted ones (the network and serial
// drivers, whose libraries switch it off when they load).
void setUsbErrorCategory(bool served);
// The device's table first, then formatErrorText: how the cable devices
// report any code.
std::string errorTextOf(uint32_t code);
// An ObErrorCode as the result of a handle function.
int toResult(uint32_t code);

}  // namespace velmora::driver
