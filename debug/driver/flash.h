// Flash programming primitives: a RAM buffer on the target through which
// data reaches the flash, the save and restore of the target state the
// buffer and the flash set-up disturb, the CPU's flash controller driven
// through its internal I/O registers, and the flash command scripts whose
// execution on the debug hardware erases and writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::driver {

// The two bytes that unlock the Vexa flash controller, written one at a
// time to its key register before each write of the divider or the
// protection register.
inline constexpr uint8_t kFlashUnlockSequence[2] = {0xB6, 0x49};

// Flash-controller registers in the internal I/O space.
enum FlashRegister : uint32_t {
  FLASH_KEY = 0xF5,
  FLASH_DATA = 0xF6,
  FLASH_CONTROL = 0xF8,
  FLASH_DIVIDER = 0xF9,
  FLASH_PROTECT = 0xFA,
  FLASH_STATUS = 0xFB,
  FLASH_PAGE = 0xFC,
  FLASH_ROW = 0xFD,
  FLASH_COLUMN = 0xFE,
  FLASH_PAGE_CONTROL = 0xFF,
};

inline constexpr uint32_t kFlashExternalWriteRefused = 0xC0000007;
inline constexpr uint32_t kFlashExternalEraseRefused = 0xC0000008;
inline constexpr uint32_t kFlashInternalWriteRefused = 0xC0000009;
inline constexpr uint32_t kFlashPageEraseBusy = 0xC000000A;

// Pauses of the primitives, shortened by tests.
struct FlashTiming {
  uint32_t pageEraseMs = 10;
};
FlashTiming& flashTiming();

// The buffer's address as the target sees it and its size; whether a copy
// of the RAM it overlays is held.
bool getFlashBuffer(uint32_t* address, uint32_t* size);
uint32_t useInternalRamBuffer(uint32_t address, uint32_t size, bool saveState);
uint32_t useExternalRamBuffer(uint32_t address, uint32_t size, bool saveState);
// Puts the saved RAM and target state back.
uint32_t releaseFlashBuffer();
void saveTargetState();
void restoreTargetState();
// The divider for a CPU clock: ceil(clock x 5.1e-6), at most 255.
uint32_t flashDivider(uint32_t clockHz);
uint32_t unprotectFlash();
uint32_t erasePage(uint32_t page);
uint32_t writeInfoPage(uint32_t offset, const uint8_t* data, uint32_t count);
uint32_t eraseInternalFlashScript(uint32_t pageRegister, uint32_t firstPage, uint32_t pageCount,
                                  uint32_t controlRegister, uint32_t eraseValue, uint32_t statusRegister,
                                  uint32_t busyMask, uint32_t last);
uint32_t writeInternalFlash(uint32_t flashAddress, const uint8_t* data, uint32_t count, bool loadLoader);
uint32_t eraseExternalFlashByData(const uint32_t* addresses, uint32_t addressCount, const uint8_t* sequence,
                                  uint32_t sequenceLength, uint32_t parameterA, uint32_t parameterB, uint8_t* failByte);
uint32_t eraseExternalFlashByAddress(const uint32_t* addresses, uint32_t addressCount, const uint32_t* entryAddresses,
                                     const uint8_t* entryData, uint32_t entryCount, uint32_t parameterA,
                                     uint32_t parameterB, uint8_t* failByte);
uint32_t writeExternalFlashByData(uint32_t flashAddress, const uint8_t* data, uint32_t count, const uint8_t* agent,
                                  uint32_t agentLength, uint32_t agentValueD, uint32_t agentValueE, uint32_t writeValue,
                                  bool loadAgent);
uint32_t writeExternalFlashByAddress(uint32_t flashAddress, const uint8_t* data, uint32_t count,
                                     const uint32_t* entryAddresses, const uint8_t* entryData, uint32_t entryCount,
                                     uint32_t agentValueD, uint32_t agentValueE, uint32_t writeValue, bool loadAgent);
// The agents' statuses (-1: none loaded).
int32_t agentStatusByData();
int32_t agentStatusByAddress();
// Forgets buffer, copies and agents (for tests).
void resetFlashState();

}  // namespace velmora::driver
