// The OTP programmer and the flash chips of obTestDriver.so.
#include "test_programmer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "immortal.h"
#include "tokens.h"

#define OB_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace velmora::driver {

namespace {

const uint32_t kRegisterSpace = 3;
const uint32_t kMaxRom = 0x10000;

struct Chip {
  uint32_t space = 0;
  uint32_t base = 0;
  uint32_t span = 0;
  uint32_t pageSize = 0;
  uint8_t identify = 0x90;
  uint8_t readArray = 0xF0;
  std::vector<uint8_t> idBytes;  // read at base + i while identifying
  bool identifying = false;
  std::map<uint32_t, uint8_t> contents;  // by address; erased bytes are absent

  uint8_t byteAt(uint32_t address) const {
    auto found = contents.find(address);
    return found == contents.end() ? 0xFF : found->second;
  }
};

struct Models {
  std::mutex guard;
  // The OTP part and what control 287 handed the programmer.
  std::vector<uint8_t> device = std::vector<uint8_t>(kMaxRom, 0xFF);
  uint32_t optionWord = 0xFFFFFFFF;
  uint32_t stuckBits = 0;
  int64_t badByte = -1;       // an address of the part that will not program
  int64_t refusedWrite = -1;  // an address of the memory whose writes fail
  uint32_t romSize = 0;
  uint32_t optionSize = 0;
  std::vector<uint8_t> algorithm;
  // The flash chips, and the calls that reached them.
  std::vector<Chip> chips;
  std::map<std::string, int> refuseFrom;  // "erase", "program": the call number from which they fail
  std::map<std::string, int> callCounts;
  std::vector<std::string> calls;
  // The driver space of the code space (memory space 6).
  uint32_t codeSpace = 0;
};

Models& models() {
  static Models* m = velmora::platform::makeImmortal<Models>();  // outlives the library's unload
  return *m;
}

// The chip holding the address (in the space, when one is named).
Chip* chipAt(Models& m, uint32_t address, int64_t space = -1) {
  for (Chip& c : m.chips)
    if ((space < 0 || c.space == space) && address >= c.base && address - c.base < c.span) return &c;
  return nullptr;
}

uint32_t byteSum(const Models& m) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < m.romSize; ++i) sum += m.device[i];
  return sum;
}

// Counts the call; true when the test wants it refused.
bool refused(Models& m, const std::string& op) {
  const int n = ++m.callCounts[op];
  auto found = m.refuseFrom.find(op);
  return found != m.refuseFrom.end() && n >= found->second;
}

template <class T>
const T* at(uint32_t token) {
  return velmora::platform::tokenTarget<const T>(token);
}

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

}  // namespace

void ObTestProgrammer::postStatus(uint32_t status, uint32_t step, uint32_t expected, uint32_t checksum) {
  Pending p;
  p.status = std::make_unique<ObDriverStatus>(ObDriverStatus{status, step, expected, checksum});
  p.data = std::make_unique<uint32_t[]>(2);
  p.data[0] = 0;
  p.data[1] = velmora::platform::issueToken(p.status.get());
  p.record.code = OB_EVENT_STATUS;
  p.record.data = velmora::platform::issueToken(p.data.get());
  {
    std::lock_guard<std::mutex> g(pendingGuard_);
    pending_.push_back(std::move(p));
  }
  queuedEvent_.set();
}

bool ObTestProgrammer::takePending(ObEventRecord* out) {
  std::lock_guard<std::mutex> g(pendingGuard_);
  if (pending_.empty()) return false;
  *out = pending_.front().record;
  delivered_.push_back(std::move(pending_.front()));
  pending_.pop_front();
  return true;
}

int ObTestProgrammer::getEvent(ObEventRecord* out, bool wait, int32_t timeoutMs) {
  if (state() == OB_STATE_CLOSED || !out) return 1;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  // The device's own wait, in slices short enough that a status posted
  // meanwhile goes out soon after.
  for (;;) {
    if (takePending(out)) return 0;
    int32_t slice = 10;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return 1;
      slice = static_cast<int32_t>(std::min<long long>(slice, left));
    }
    if (ObDevice::getEvent(out, wait, slice) == 0) return 0;
    if (!wait || state() == OB_STATE_CLOSED) return takePending(out) ? 0 : 1;
  }
}

void ObTestProgrammer::clearEvents() {
  {
    std::lock_guard<std::mutex> g(pendingGuard_);
    for (auto* list : {&pending_, &delivered_}) {
      for (Pending& p : *list) {
        velmora::platform::releaseToken(p.record.data);
        velmora::platform::releaseToken(p.data[1]);
      }
      list->clear();
    }
  }
  ObDevice::clearEvents();
}

int ObTestProgrammer::extendedMemory(uint32_t optionWord, uint32_t optionSize, uint32_t romSize, uint32_t algorithm,
                                     uint32_t length) {
  return guarded([&] {
    requireState(OB_NEED_OPEN);
    if (romSize == 0 || romSize > kMaxRom || (length > 0 && at<uint8_t>(algorithm) == nullptr))
      raiseError(OB_INVALID_PARAMETER);
    Models& m = models();
    std::lock_guard<std::mutex> g(m.guard);
    m.romSize = romSize;
    m.optionSize = optionSize;
    const uint8_t* bytes = at<uint8_t>(algorithm);
    m.algorithm.assign(bytes, bytes + length);
    m.calls.push_back("algorithm " + hex(romSize) + " " + hex(optionSize) + " " + hex(optionWord) + " " +
                      std::to_string(length));
    return 0u;
  });
}

int ObTestProgrammer::otpOperation(uint32_t subCode, uint32_t word) {
  return guarded([&] {
    requireState(OB_NEED_OPEN);
    Models& m = models();
    std::unique_lock<std::mutex> g(m.guard);
    m.calls.push_back("otp " + std::to_string(subCode));
    // Without an algorithm the programmer does not know the part.
    if (m.romSize == 0) raiseError(OB_COMMAND_FAILED);
    auto& ram = memory(m.codeSpace);
    switch (subCode) {
      case 0:
        for (uint32_t i = 0; i < m.romSize; ++i)
          if (m.device[i] != 0xFF) {
            g.unlock();
            postStatus(1, i, 0xFF, 0);
            return 0u;
          }
        break;
      case 1:
        for (uint32_t i = 0; i < m.romSize; ++i) ram[i] = m.device[i];
        break;
      case 2:
        for (uint32_t i = 0; i < m.romSize; ++i)
          if (static_cast<int64_t>(i) != m.badByte) m.device[i] &= ram[i];
        [[fallthrough]];
      case 3:
        for (uint32_t i = 0; i < m.romSize; ++i)
          if (m.device[i] != ram[i]) {
            const uint32_t expected = ram[i];
            g.unlock();
            postStatus(1, i, expected, 0);
            return 0u;
          }
        break;
      case 4:
        if (auto* out = velmora::platform::tokenTarget<uint32_t>(word)) *out = m.optionWord;
        else raiseError(OB_INVALID_PARAMETER);
        return 0u;
      case 5: m.optionWord = (m.optionWord & word) | (m.optionWord & m.stuckBits); return 0u;
      default: raiseError(OB_UNSUPPORTED);
    }
    const uint32_t sum = byteSum(m), half = m.romSize / 2;
    g.unlock();
    postStatus(2, half, 0, 0);
    postStatus(3, 0, 0, sum);
    return 0u;
  });
}

bool ObTestProgrammer::programmerWrite(uint32_t space, uint32_t address, uint32_t count, const void* buffer) {
  Models& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  if (space == kRegisterSpace) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i) m.calls.push_back("register " + hex(address + i) + "=" + hex(bytes[i]));
    return false;
  }
  if (space != m.codeSpace) return false;
  if (m.refusedWrite >= 0 && static_cast<uint64_t>(m.refusedWrite) >= address &&
      static_cast<uint64_t>(m.refusedWrite) < uint64_t{address} + count)
    raiseError(OB_DEVICE_ERROR);
  Chip* chip = chipAt(m, address, space);
  if (chip == nullptr) return false;
  // What reaches a chip by plain writes are its commands.
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  for (uint32_t i = 0; i < count; ++i) {
    if (bytes[i] == chip->identify) chip->identifying = true;
    if (bytes[i] == chip->readArray) chip->identifying = false;
  }
  m.calls.push_back("command " + hex(address) + " " + hex(count == 0 ? 0 : bytes[0]));
  return true;
}

bool ObTestProgrammer::programmerRead(uint32_t space, uint32_t address, uint32_t count, void* buffer) {
  Models& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  if (space != m.codeSpace) return false;
  bool any = false;
  for (uint32_t i = 0; i < count && !any; ++i) any = chipAt(m, address + i, space) != nullptr;
  if (!any) return false;
  // A read may reach over several chips and memory beside them.
  auto& ram = memory(space);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t a = address + i;
    const Chip* chip = chipAt(m, a, space);
    uint8_t value = 0;
    if (chip == nullptr) {
      value = ram[a & 0xFFFFFF];
    } else {
      const uint32_t offset = a - chip->base;
      value = chip->identifying && offset < chip->idBytes.size() ? chip->idBytes[offset] : chip->byteAt(a);
    }
    static_cast<uint8_t*>(buffer)[i] = value;
  }
  return true;
}

// Control 264: byte 0 the no-address flag; words 1 the page starts, 2 their
// count, 3 the sequence's data, 4 its addresses, 5 its entries, 6 and 7 the
// verify value and mask.
int ObTestProgrammer::eraseExternalFlash(const void* record) {
  return guarded([&] {
    requireState(OB_NEED_OPEN);
    const auto* p = static_cast<const uint32_t*>(record);
    const bool dataOnly = (p[0] & 0xFF) != 0;
    const uint32_t* starts = at<uint32_t>(p[1]);
    const uint32_t count = p[2];
    if (count > 0 && starts == nullptr) raiseError(OB_INVALID_PARAMETER);
    Models& m = models();
    std::lock_guard<std::mutex> g(m.guard);
    std::string line = "erase " + std::to_string(count) + (dataOnly ? " data" : " addresses");
    for (uint32_t i = 0; i < count; ++i) line += " " + hex(starts[i]);
    line += " entries " + std::to_string(p[5]) + " verify " + hex(p[6]) + "/" + hex(p[7]);
    m.calls.push_back(line);
    if (refused(m, "erase")) raiseError(OB_DEVICE_ERROR);
    for (uint32_t i = 0; i < count; ++i) {
      Chip* chip = chipAt(m, starts[i]);
      if (chip == nullptr) raiseError(OB_DEVICE_ERROR);
      const uint32_t page = chip->pageSize == 0 ? 1 : chip->pageSize;
      chip->contents.erase(chip->contents.lower_bound(starts[i]), chip->contents.lower_bound(starts[i] + page));
    }
    return 0u;
  });
}

// Control 265: byte 0 the no-address flag; words 1 the address, 2 the data,
// 3 its length, 4 (no addresses) or 5 the sequence's data, 6 its addresses,
// 7 its entries, 8 and 9 the verify value and mask.
int ObTestProgrammer::programExternalFlash(const void* record) {
  return guarded([&] {
    requireState(OB_NEED_OPEN);
    const auto* p = static_cast<const uint32_t*>(record);
    const bool dataOnly = (p[0] & 0xFF) != 0;
    const uint32_t address = p[1], length = p[3];
    const uint8_t* data = at<uint8_t>(p[2]);
    if (length > 0 && data == nullptr) raiseError(OB_INVALID_PARAMETER);
    Models& m = models();
    std::lock_guard<std::mutex> g(m.guard);
    m.calls.push_back("program " + hex(address) + " " + std::to_string(length) + (dataOnly ? " data" : " addresses") +
                      " entries " + std::to_string(p[7]) + " verify " + hex(p[8]) + "/" + hex(p[9]));
    // The sequence's addresses as the driver takes them, one an entry.
    if (const uint32_t* addresses = dataOnly ? nullptr : at<uint32_t>(p[6])) {
      std::string line = "sequence";
      for (uint32_t i = 0; i < p[7]; ++i) line += " " + hex(addresses[i]);
      m.calls.push_back(line);
    }
    if (refused(m, "program")) raiseError(OB_DEVICE_ERROR);
    for (uint32_t i = 0; i < length; ++i) {
      Chip* chip = chipAt(m, address + i);
      if (chip == nullptr) raiseError(OB_DEVICE_ERROR);
      const uint8_t value = chip->byteAt(address + i) & data[i];
      if (value == 0xFF) chip->contents.erase(address + i);
      else chip->contents[address + i] = value;
    }
    return 0u;
  });
}

// Control 262: words 0 the first page, 1 the count, 2 the flag.
int ObTestProgrammer::eraseInternalFlash(const void* record) {
  return guarded([&] {
    requireState(OB_NEED_OPEN);
    const auto* p = static_cast<const uint32_t*>(record);
    Models& m = models();
    std::lock_guard<std::mutex> g(m.guard);
    m.calls.push_back("eraseInternal " + std::to_string(p[0]) + " " + std::to_string(static_cast<int32_t>(p[1])) + " " +
                      std::to_string(p[2] & 0xFF));
    if (refused(m, "eraseInternal")) raiseError(OB_DEVICE_ERROR);
    return 0u;
  });
}

// Control 263: words 0 the flag, 1 the address, 2 the data, 3 its length.
int ObTestProgrammer::programInternalFlash(const void* record) {
  return guarded([&] {
    requireState(OB_NEED_OPEN);
    const auto* p = static_cast<const uint32_t*>(record);
    const uint32_t address = p[1], length = p[3];
    const uint8_t* data = at<uint8_t>(p[2]);
    if (length > 0 && data == nullptr) raiseError(OB_INVALID_PARAMETER);
    Models& m = models();
    std::lock_guard<std::mutex> g(m.guard);
    m.calls.push_back("programInternal " + hex(address) + " " + std::to_string(length));
    if (refused(m, "programInternal")) raiseError(OB_DEVICE_ERROR);
    auto& rom = memory(m.codeSpace);
    for (uint32_t i = 0; i < length; ++i) rom[(address + i) & 0xFFFFFF] = data[i];
    return 0u;
  });
}

// Control 274: word 0 the sub-code; sub-code 17 carries seven bytes.
int ObTestProgrammer::extendedOperation(const void* record) {
  return guarded([&] {
    requireState(OB_NEED_OPEN);
    const auto* p = static_cast<const uint32_t*>(record);
    if (p[0] != 17) raiseError(OB_UNSUPPORTED);
    const auto* bytes = reinterpret_cast<const uint8_t*>(p + 1);
    std::string line = "isp";
    for (int i = 0; i < 7; ++i) line += " " + hex(bytes[i]);
    Models& m = models();
    std::lock_guard<std::mutex> g(m.guard);
    m.calls.push_back(line);
    if (refused(m, "isp")) raiseError(OB_DEVICE_ERROR);
    return 0u;
  });
}

}  // namespace velmora::driver

using velmora::driver::models;

// A fresh part in the socket: blank, its option word all ones, nothing
// stuck or refused; the programmer forgets its algorithm.
OB_TEST_EXPORT void obTest_OtpFresh() {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  std::fill(m.device.begin(), m.device.end(), 0xFF);
  m.optionWord = 0xFFFFFFFF;
  m.stuckBits = 0;
  m.badByte = m.refusedWrite = -1;
  m.romSize = m.optionSize = 0;
  m.algorithm.clear();
  m.calls.clear();
}

// A byte of the part that will not program (-1: none).
OB_TEST_EXPORT void obTest_OtpBadByte(int address) {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  m.badByte = address;
}

// Option bits that stay as they are when the option word is programmed.
OB_TEST_EXPORT void obTest_OtpStuckBits(unsigned bits) {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  m.stuckBits = bits;
}

// Writes into the programmer's memory that cover the address fail (-1:
// none).
OB_TEST_EXPORT void obTest_OtpRefuseWrite(int address) {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  m.refusedWrite = address;
}

// The part's bytes from address (what fits of count), its option word, and
// the algorithm the programmer holds; each returns the full length.
OB_TEST_EXPORT int obTest_OtpDevice(unsigned address, unsigned char* out, int count) {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  for (int i = 0; i < count && address + i < m.device.size(); ++i) out[i] = m.device[address + i];
  return static_cast<int>(m.device.size());
}

OB_TEST_EXPORT unsigned obTest_OtpOptionWord() {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  return m.optionWord;
}

OB_TEST_EXPORT int obTest_OtpAlgorithm(unsigned char* out, int size, unsigned* romSize) {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  if (romSize) *romSize = m.romSize;
  for (int i = 0; i < size && static_cast<size_t>(i) < m.algorithm.size(); ++i) out[i] = m.algorithm[i];
  return static_cast<int>(m.algorithm.size());
}

// The programmer's and the chips' calls ("name args" a line).
OB_TEST_EXPORT int obTest_ProgrammerCalls(char* buffer, int size) {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  std::string all;
  for (const auto& c : m.calls) all += c + "\n";
  if (buffer && size > 0) {
    const size_t n = std::min<size_t>(all.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, all.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(all.size());
}

// A flash chip at base of span bytes (in the code space) with erase pages of
// pageSize bytes; it
// answers its identification bytes at base and up after the identify
// command byte, until the read-array byte. Blank (0xFF) when added.
OB_TEST_EXPORT void obTest_ChipAdd(unsigned base, unsigned span, unsigned pageSize, unsigned identify,
                                   unsigned readArray, const unsigned char* idBytes, int idCount) {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  velmora::driver::Chip c;
  c.space = m.codeSpace;
  c.base = base;
  c.span = span;
  c.pageSize = pageSize;
  c.identify = static_cast<uint8_t>(identify);
  c.readArray = static_cast<uint8_t>(readArray);
  if (idBytes && idCount > 0) c.idBytes.assign(idBytes, idBytes + idCount);
  m.chips.push_back(c);
}

// A control fails from its n-th call on ("erase" and "program" for 264 and
// 265, "eraseInternal" and "programInternal" for 262 and 263, "isp"; n 0
// never).
OB_TEST_EXPORT void obTest_ChipRefuse(const char* operation, int n) {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  if (n <= 0) m.refuseFrom.erase(operation);
  else m.refuseFrom[operation] = n;
  m.callCounts[operation] = 0;
}

// No chips, no refusals, no calls, the code space 0.
OB_TEST_EXPORT void obTest_ChipClear() {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  m.codeSpace = 0;
  m.chips.clear();
  m.refuseFrom.clear();
  m.callCounts.clear();
  m.calls.clear();
}

// The driver space of the code space from now on.
OB_TEST_EXPORT void obTest_CodeSpace(unsigned space) {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  m.codeSpace = space;
}

// A chip's bytes from address (what fits of count; 0xFF where erased).
OB_TEST_EXPORT void obTest_ChipBytes(unsigned address, unsigned char* out, int count) {
  auto& m = models();
  std::lock_guard<std::mutex> g(m.guard);
  for (int i = 0; i < count; ++i) {
    const velmora::driver::Chip* c = velmora::driver::chipAt(m, address + i);
    out[i] = c ? c->byteAt(address + i) : 0xFF;
  }
}
