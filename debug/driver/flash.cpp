// Flash programming primitives; see flash.h.
#include "flash.h"
#include "immortal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "commands.h"
#include "link.h"
#include "protocol.h"

namespace velmora::driver {

namespace {

constexpr uint32_t kSavedRegisters[11] = {21, 14, 0, 1, 2, 3, 4, 10, 11, 17, 18};
constexpr uint32_t kLargestBuffer = 2048;

struct FlashState {
  std::mutex guard;
  uint32_t bufferAddress = 0;
  uint32_t bufferSize = 0;
  bool internal = false;
  bool hasRamCopy = false;
  std::vector<uint8_t> ramCopy;
  int32_t registers[11] = {};
  uint8_t controller[8] = {};
  uint8_t ramControl[2] = {};
  std::atomic<int32_t> agentByData{-1};
  std::atomic<int32_t> agentByAddress{-1};
  FlashTiming timing;
};

FlashState& state() {
  static FlashState* s = platform::makeImmortal<FlashState>();
  return *s;
}

uint8_t byteAt(const std::string& s, size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; }

uint32_t readIo(uint32_t address, uint8_t* value) { return readMemoryBlock(3, address, 1, value); }
uint32_t writeIo(uint32_t address, uint8_t value) { return writeMemoryBlock(3, address, 1, &value); }

uint32_t unlock() {
  for (uint8_t b : kFlashUnlockSequence)
    if (uint32_t rc = writeIo(FLASH_KEY, b)) return rc;
  return 0;
}

void appendAddress(std::string& block, uint32_t address) {
  block += static_cast<char>(address & 0xFF);
  block += static_cast<char>((address >> 8) & 0xFF);
  block += static_cast<char>((address >> 16) & 0xFF);
}

uint32_t exchangeQuery(const std::string& text, std::string& reply, uint32_t extraMs) {
  return sendQuery(text, reply, extraMs);
}

uint32_t extraForErase() {
  auto link = currentLink();
  return link && link->getLinkKind() == 1 ? 30000 : 0;
}

uint32_t bufferAddress() {
  std::lock_guard<std::mutex> g(state().guard);
  return state().bufferAddress;
}

uint32_t bufferSize() {
  std::lock_guard<std::mutex> g(state().guard);
  return state().bufferSize;
}

uint32_t selectBuffer(const char* name, bool internal, uint32_t address, uint32_t size, bool saveState) {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ;
  if (uint32_t rc = lookupCommandScript(name, templ)) return rc;
  FlashState& s = state();
  if (saveState) {
    bool otherKind;
    {
      std::lock_guard<std::mutex> g(s.guard);
      otherKind = s.hasRamCopy && s.internal != internal;
    }
    if (otherKind) releaseFlashBuffer();
    saveTargetState();
  }
  if (uint32_t rc = sendCommand(templ, 0)) return rc;
  uint32_t target = internal ? (address | 0xFF0000) : address;
  uint32_t bytes = std::min(size, kLargestBuffer);
  bool saveRam;
  {
    std::lock_guard<std::mutex> g(s.guard);
    s.bufferAddress = target;
    s.bufferSize = bytes;
    s.internal = internal;
    saveRam = saveState && !s.hasRamCopy;
  }
  if (saveRam) {
    std::vector<uint8_t> copy(bytes);
    if (readMemoryBlock(0, target, bytes, copy.data()) == 0) {
      std::lock_guard<std::mutex> g(s.guard);
      s.ramCopy = std::move(copy);
      s.hasRamCopy = true;
    }
  }
  return 0;
}

}  // namespace

FlashTiming& flashTiming() { return state().timing; }

bool getFlashBuffer(uint32_t* address, uint32_t* size) {
  FlashState& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  if (size) *size = s.bufferSize;
  if (address) *address = s.internal ? (uint32_t{s.ramControl[1]} << 16) | (s.bufferAddress & 0xFFFF) : s.bufferAddress;
  return s.hasRamCopy;
}

uint32_t useInternalRamBuffer(uint32_t address, uint32_t size, bool saveState) {
  return selectBuffer("CONFIGURE_FLASH_INTRAM", true, address, size, saveState);
}

uint32_t useExternalRamBuffer(uint32_t address, uint32_t size, bool saveState) {
  return selectBuffer("CONFIGURE_FLASH_EXTRAM", false, address, size, saveState);
}

void saveTargetState() {
  FlashState& s = state();
  {
    std::lock_guard<std::mutex> g(s.guard);
    if (s.hasRamCopy) return;
  }
  int32_t registers[11] = {};
  for (size_t i = 0; i < 11; ++i) getRegisterScript(kSavedRegisters[i], &registers[i]);
  uint8_t controller[8] = {}, ramControl[2] = {};
  readMemoryBlock(3, FLASH_CONTROL, 8, controller);
  readMemoryBlock(3, 0xB4, 2, ramControl);
  std::lock_guard<std::mutex> g(s.guard);
  std::copy(std::begin(registers), std::end(registers), s.registers);
  std::copy(std::begin(controller), std::end(controller), s.controller);
  std::copy(std::begin(ramControl), std::end(ramControl), s.ramControl);
}

void restoreTargetState() {
  FlashState& s = state();
  int32_t registers[11];
  uint8_t controller[8], ramControl[2];
  {
    std::lock_guard<std::mutex> g(s.guard);
    std::copy(std::begin(s.registers), std::end(s.registers), registers);
    std::copy(std::begin(s.controller), std::end(s.controller), controller);
    std::copy(std::begin(s.ramControl), std::end(s.ramControl), ramControl);
  }
  for (size_t i = 0; i < 11; ++i) setRegisterScript(kSavedRegisters[i], static_cast<uint32_t>(registers[i]));
  writeMemoryBlock(3, FLASH_CONTROL, 8, controller);
  unlock();
  writeIo(FLASH_DIVIDER, controller[1]);
  unlock();
  writeIo(FLASH_PROTECT, controller[2]);
  writeMemoryBlock(3, 0xB4, 2, ramControl);
}

uint32_t releaseFlashBuffer() {
  FlashState& s = state();
  std::vector<uint8_t> copy;
  uint32_t address;
  {
    std::lock_guard<std::mutex> g(s.guard);
    if (!s.hasRamCopy) return 0;
    copy = std::move(s.ramCopy);
    s.ramCopy.clear();
    s.hasRamCopy = false;
    address = s.bufferAddress;
  }
  writeMemoryBlock(0, address, static_cast<uint32_t>(copy.size()), copy.data());
  restoreTargetState();
  return 0;
}

uint32_t flashDivider(uint32_t clockHz) {
  double d = std::ceil(static_cast<double>(clockHz) * 5.1e-6);
  return d > 255 ? 255 : static_cast<uint32_t>(d);
}

uint32_t unprotectFlash() {
  uint8_t protect = 0, control = 0;
  if (uint32_t rc = readIo(FLASH_PROTECT, &protect)) return rc;
  if (protect == 0) return 0;
  uint32_t divider = flashDivider(targetCpuClock());
  if (uint32_t rc = readIo(FLASH_CONTROL, &control)) return rc;
  if (uint32_t rc = writeIo(FLASH_CONTROL, control | 0x08)) return rc;
  if (uint32_t rc = unlock()) return rc;
  if (uint32_t rc = writeIo(FLASH_DIVIDER, static_cast<uint8_t>(divider))) return rc;
  if (uint32_t rc = unlock()) return rc;
  return writeIo(FLASH_PROTECT, 0);
}

uint32_t erasePage(uint32_t page) {
  if (uint32_t rc = writeIo(FLASH_PAGE, static_cast<uint8_t>(page))) return rc;
  if (uint32_t rc = writeIo(FLASH_PAGE_CONTROL, 2)) return rc;
  std::this_thread::sleep_for(std::chrono::milliseconds(state().timing.pageEraseMs));
  uint8_t busy = 0;
  if (uint32_t rc = readIo(FLASH_PAGE_CONTROL, &busy)) return rc;
  return (busy & 2) ? kFlashPageEraseBusy : 0;
}

uint32_t writeInfoPage(uint32_t offset, const uint8_t* data, uint32_t count) {
  uint8_t rowLength = 0;
  if (uint32_t rc = writeIo(FLASH_COLUMN, 0xFF)) return rc;
  if (uint32_t rc = readIo(FLASH_COLUMN, &rowLength)) return rc;
  uint32_t L = uint32_t{rowLength} + 1;
  if (offset >= 2 * L) return 0;
  count = std::min(count, 2 * L - offset);
  uint8_t column = static_cast<uint8_t>(offset % L), row = static_cast<uint8_t>(offset / L);
  if (uint32_t rc = writeIo(FLASH_PAGE, 0x80)) return rc;
  if (uint32_t rc = writeIo(FLASH_COLUMN, column)) return rc;
  if (uint32_t rc = writeIo(FLASH_ROW, row)) return rc;
  bool selfAdvancing = true;
  for (uint32_t i = 0; i < count; ++i) {
    if (uint32_t rc = writeIo(FLASH_DATA, data[i])) return rc;
    column = static_cast<uint8_t>(column + 1);
    if (column == static_cast<uint8_t>(L)) {
      column = 0;
      ++row;
    }
    if (i == 0) {
      uint8_t now = 0;
      if (uint32_t rc = readIo(FLASH_COLUMN, &now)) return rc;
      selfAdvancing = now == column;
    }
    if (!selfAdvancing) {
      if (uint32_t rc = writeIo(FLASH_COLUMN, column)) return rc;
      if (uint32_t rc = writeIo(FLASH_ROW, row)) return rc;
    }
  }
  return 0;
}

uint32_t eraseInternalFlashScript(uint32_t pageRegister, uint32_t firstPage, uint32_t pageCount,
                                  uint32_t controlRegister, uint32_t eraseValue, uint32_t statusRegister,
                                  uint32_t busyMask, uint32_t last) {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ, text, reply;
  if (uint32_t rc = lookupCommandScript("ERASE_INT_FLASH", templ)) return rc;
  if (uint32_t rc =
          formatCommand(text, templ, pageCount & 0xFF, firstPage & 0xFF, eraseValue & 0xFF, pageRegister & 0xFF,
                        controlRegister & 0xFF, statusRegister & 0xFF, busyMask & 0xFF, last & 0xFF, bufferAddress()))
    return rc;
  return exchangeQuery(text, reply, extraForErase());
}

uint32_t writeInternalFlash(uint32_t flashAddress, const uint8_t* data, uint32_t count, bool loadLoader) {
  if (!currentLink()) return kLinkNotOpen;
  uint32_t buffer = bufferAddress(), size = bufferSize();
  if (loadLoader) {
    std::string templ, text;
    if (uint32_t rc = lookupCommandScript("SET_INT_FLASH_WRITE_LOADER", templ)) return rc;
    if (uint32_t rc = formatCommand(text, templ, (buffer >> 16) & 0xFF, (buffer >> 8) & 0xFF, buffer & 0xFF)) return rc;
    if (uint32_t rc = sendCommand(text, 0)) return rc;
  }
  return writeBlockInChunks(
      "WRITE_INT_FLASH_BLOCK_FROM_RAM", writeChunkLimit(), flashAddress, data, count,
      [&](const std::string& t, const Chunk& c, std::string& out) {
        return formatCommand(out, t, buffer, static_cast<uint32_t>(c.length), size, c.address);
      },
      [](const std::string& reply) { return !reply.empty() && reply[0] == 0 ? kFlashInternalWriteRefused : 0u; });
}

static uint32_t eraseExternal(const char* name, const std::string& block0, const std::vector<uint32_t>& values,
                              const uint32_t* addresses, uint32_t addressCount, uint8_t* failByte) {
  if (!currentLink()) return kLinkNotOpen;
  std::string templ, text, reply;
  if (uint32_t rc = lookupCommandScript(name, templ)) return rc;
  if (failByte) *failByte = 0;
  std::vector<FormatValue> args(values.begin(), values.end());
  args.emplace_back(addressCount >> 16);
  args.emplace_back(addressCount >> 8);
  args.emplace_back(addressCount & 0xFF);
  args.emplace_back(3 * addressCount);
  try {
    vformat(text, templ, args);
  } catch (const XuException&) {
    return kTemplateMismatch;
  }
  std::string block1;
  for (uint32_t i = 0; i < addressCount; ++i) appendAddress(block1, addresses[i]);
  spliceBlocks(text, {{"#B0", block0.data(), block0.size()}, {"#B1", block1.data(), block1.size()}});
  if (uint32_t rc = exchangeQuery(text, reply, extraForErase())) return rc;
  if (reply.empty() || reply[0] == 0) {
    if (failByte) *failByte = byteAt(reply, 1);
    return kFlashExternalEraseRefused;
  }
  return 0;
}

uint32_t eraseExternalFlashByData(const uint32_t* addresses, uint32_t addressCount, const uint8_t* sequence,
                                  uint32_t sequenceLength, uint32_t parameterA, uint32_t parameterB,
                                  uint8_t* failByte) {
  std::string block0(reinterpret_cast<const char*>(sequence), sequence ? sequenceLength : 0);
  return eraseExternal(
      "ERASE_EXT_FLASH_BYDATA", block0,
      {bufferAddress(), sequenceLength & 0xFFFF, 0xFFFFFFu, sequenceLength, parameterA & 0xFF, parameterB & 0xFF},
      addresses, addressCount, failByte);
}

static std::string entryBlock(const uint32_t* entryAddresses, const uint8_t* entryData, uint32_t entryCount) {
  std::string block;
  for (uint32_t i = 0; i < entryCount; ++i) {
    appendAddress(block, entryAddresses[i]);
    block += static_cast<char>(entryData[i]);
  }
  return block;
}

uint32_t eraseExternalFlashByAddress(const uint32_t* addresses, uint32_t addressCount, const uint32_t* entryAddresses,
                                     const uint8_t* entryData, uint32_t entryCount, uint32_t parameterA,
                                     uint32_t parameterB, uint8_t* failByte) {
  std::string block0 = entryBlock(entryAddresses, entryData, entryCount);
  return eraseExternal("ERASE_EXT_FLASH_BYADDRESS", block0,
                       {bufferAddress(), entryCount, 0xFFFFFFu, static_cast<uint32_t>(block0.size()), parameterA & 0xFF,
                        parameterB & 0xFF},
                       addresses, addressCount, failByte);
}

static int32_t agentStatusOf(const std::string& reply) {
  if ((byteAt(reply, 1) & 0x80) || (byteAt(reply, 2) & 0x80)) return -1;
  return static_cast<int8_t>(byteAt(reply, 0));
}

static uint32_t writeExternal(std::atomic<int32_t>& agentStatus, const std::string& agentText, uint32_t flashAddress,
                              const uint8_t* data, uint32_t count, uint32_t writeValue, bool loadAgent) {
  if (loadAgent || agentStatus == -1) {
    std::string reply;
    if (uint32_t rc = exchangeQuery(agentText, reply, 0)) return rc;
    agentStatus = agentStatusOf(reply);
  }
  uint32_t buffer = bufferAddress(), size = bufferSize();
  int32_t status = agentStatus;
  return writeBlockInChunks(
      "WRITE_EXT_FLASH_BLOCK_FROM_RAM", writeChunkLimit(), flashAddress, data, count,
      [&](const std::string& t, const Chunk& c, std::string& out) {
        return formatCommand(out, t, buffer, status, writeValue, static_cast<uint32_t>(c.length), size, c.address);
      },
      [](const std::string& reply) { return reply.empty() || reply[0] == 0 ? kFlashExternalWriteRefused : 0u; });
}

uint32_t writeExternalFlashByData(uint32_t flashAddress, const uint8_t* data, uint32_t count, const uint8_t* agent,
                                  uint32_t agentLength, uint32_t agentValueD, uint32_t agentValueE, uint32_t writeValue,
                                  bool loadAgent) {
  if (!currentLink()) return kLinkNotOpen;
  std::string text;
  FlashState& s = state();
  if (loadAgent || s.agentByData == -1) {
    std::string templ;
    if (uint32_t rc = lookupCommandScript("LOAD_EXTWRITE_FLASH_BYDATA_AGENT", templ)) return rc;
    uint32_t b = bufferAddress();
    if (uint32_t rc = formatCommand(text, templ, agentLength, agentValueE & 0xFF, agentValueD & 0xFF, (b >> 16) & 0xFF,
                                    (b >> 8) & 0xFF, b & 0xFF))
      return rc;
    spliceBlock(text, "#B", agent, agent ? agentLength : 0);
  }
  return writeExternal(s.agentByData, text, flashAddress, data, count, writeValue, loadAgent);
}

uint32_t writeExternalFlashByAddress(uint32_t flashAddress, const uint8_t* data, uint32_t count,
                                     const uint32_t* entryAddresses, const uint8_t* entryData, uint32_t entryCount,
                                     uint32_t agentValueD, uint32_t agentValueE, uint32_t writeValue, bool loadAgent) {
  if (!currentLink()) return kLinkNotOpen;
  std::string text;
  FlashState& s = state();
  if (loadAgent || s.agentByAddress == -1) {
    std::string templ;
    if (uint32_t rc = lookupCommandScript("LOAD_EXTWRITE_FLASH_BYADDRESS_AGENT", templ)) return rc;
    std::string block = entryBlock(entryAddresses, entryData, entryCount);
    uint32_t b = bufferAddress();
    if (uint32_t rc = formatCommand(text, templ, entryCount, static_cast<uint32_t>(block.size()), agentValueE & 0xFF,
                                    agentValueD & 0xFF, (b >> 16) & 0xFF, (b >> 8) & 0xFF, b & 0xFF))
      return rc;
    spliceBlock(text, "#B", block.data(), block.size());
  }
  return writeExternal(s.agentByAddress, text, flashAddress, data, count, writeValue, loadAgent);
}

int32_t agentStatusByData() { return state().agentByData; }
int32_t agentStatusByAddress() { return state().agentByAddress; }

void resetFlashState() {
  FlashState& s = state();
  std::lock_guard<std::mutex> g(s.guard);
  s.bufferAddress = s.bufferSize = 0;
  s.internal = s.hasRamCopy = false;
  s.ramCopy.clear();
  s.agentByData = -1;
  s.agentByAddress = -1;
}

}  // namespace velmora::driver
