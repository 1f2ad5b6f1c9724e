// Memory map and bus: the space table, the fixed regions, the wrapping
// reads and writes, and the port map.
#include "memory.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core.h"
#include "observe.h"
#include "peripherals.h"

namespace vexa {

namespace {
// Turns a simulated address into host storage in two steps: the top three bits pick a space, then
// the masked offset picks a region, and one copy loop moves bytes in either direction. Regions
// have no storage until allocateMemory runs, and until then reads give zeros. The data unit
// functions sit on top and add trace entries during a run. I/O ports take a separate path, a table
// of 256 entry pointers that initPortMap fills and mapPort changes.
MemoryRegion codeDataRegion{3, 0, 0xFFFFFF, {}, nullptr};
MemoryRegion extIoRegion{5, 0, 0xFFFF, {}, nullptr};
MemoryRegion intIoRegion{5, 0, 0xFF, {}, nullptr};
}  // namespace

// Row order must match SpaceIndex. RAM and ROM point at the same region, so a byte written at
// 0x80001234 is also read at 0x00001234.
MemorySpace memorySpaces[kSpaceCount] = {
    {"RAM", 'D', 0x80000000u, 0xFFFFFF, 0, 0xFFFFFF, 6, 8, &codeDataRegion},
    {"ROM", 'C', 0x00000000u, 0xFFFFFF, 0, 0xFFFFFF, 6, 8, &codeDataRegion},
    {"EXTIO", 'E', 0x40000000u, 0xFFFF, 0, 0xFFFF, 4, 8, &extIoRegion},
    {"INTIO", 'I', 0x20000000u, 0xFF, 0, 0xFF, 2, 8, &intIoRegion},
};

const MemorySpace* exactSpaceOfAddress(uint32_t address) {
  uint32_t top = address & 0xE0000000u;
  for (auto& s : memorySpaces)
    if (s.spaceBits == top) return &s;
  return nullptr;
}

// Top bits that match no row, such as 0x60000000, fall back to the data space, so callers get a
// usable space for any address.
MemorySpace& spaceOfAddress(uint32_t address) {
  const MemorySpace* s = exactSpaceOfAddress(address);
  return s ? const_cast<MemorySpace&>(*s) : memorySpaces[kDataSpace];
}

uint8_t* codeDataUnits = nullptr;

void allocateMemory() {
  // Code and data share their region; allocate each region once.
  for (MemoryRegion* r : {&codeDataRegion, &extIoRegion, &intIoRegion}) {
    // The old block is freed before the new one is requested, so a repeated call does not hold two
    // 16 MB blocks at once. Its contents are lost.
    r->units.reset();
    r->units.reset(static_cast<uint8_t*>(std::calloc(size_t(r->highest - r->lowest) + 1, 1)));
    if (!r->units) {
      // Clears the raw pointer before throwing, since it may still refer to the block freed above.
      codeDataUnits = nullptr;
      throw std::bad_alloc();
    }
  }
  codeDataUnits = codeDataRegion.units.get();
}

void releaseMemory() {
  for (MemoryRegion* r : {&codeDataRegion, &extIoRegion, &intIoRegion}) r->units.reset();
  codeDataUnits = nullptr;
}

namespace {

MemoryRegion* findRegion(const MemorySpace& space, uint32_t masked) {
  for (MemoryRegion* r = space.regions; r; r = r->next)
    if (r->lowest <= masked && masked <= r->highest) return r;
  return nullptr;
}

// One walk for both directions; a run that reaches the region's end goes on
// at the space's start, so accesses wrap inside their space.
template <bool Write>
void transfer(uint32_t address, uint8_t* data, uint32_t count) {
  const MemorySpace& space = spaceOfAddress(address);
  uint32_t offset = address & 0x1FFFFFFFu;
  while (count > 0) {
    uint32_t masked = offset & space.addressMask;
    MemoryRegion* region = findRegion(space, masked);
    if (!region || region->kind == 0 || !region->units) {
      // The rest of the buffer is zeroed, so a caller does not see stale bytes. The miss is
      // reported only during a run and clears runState, which keeps later misses quiet until it is
      // set again.
      if (!Write) std::memset(data, 0, count);
      if (runState.load(std::memory_order_relaxed) != 0) {
        logMessage(kMessageError,
                   Write ? "Write to non-existent memory address %06lX" : "Read from non-existent memory address %06lX",
                   (unsigned long)(offset & 0xFFFFFF));
        runState.store(0, std::memory_order_relaxed);
      }
      return;
    }
    uint32_t position = masked - region->lowest;
    // Bytes left up to and including the region's last one. For 4 bytes at data offset FFFFFEh the
    // first run is 2, then the offset becomes 1000000h masked to 0 and the other 2 come from the
    // start.
    uint32_t run = region->highest - masked + 1;
    if (run > count) run = count;
    if (Write) std::memcpy(region->units.get() + position, data, run);
    else std::memcpy(data, region->units.get() + position, run);
    data += run;
    count -= run;
    offset = (region->highest + 1) & space.addressMask;
  }
}

}  // namespace

void readMemory(uint32_t address, uint8_t* destination, uint32_t count) {
  transfer<false>(address, destination, count);
}

void writeMemory(uint32_t address, const uint8_t* source, uint32_t count) {
  transfer<true>(address, const_cast<uint8_t*>(source), count);
}

void readInstructionUnits(uint32_t address, unsigned adl, uint8_t* destination, uint32_t count) {
  // Dropping the top byte also clears the space bits, which selects the code space.
  address &= 0xFFFFFF;
  if (adl) {
    readMemory(address, destination, count);
    return;
  }
  const uint32_t page = address & 0xFF0000;
  while (count != 0) {
    // In 16-bit mode, 4 units at 12FFFEh split into 2 from 12FFFEh and 2 from 120000h.
    const uint32_t low = address & 0xFFFF, piece = std::min<uint32_t>(count, 0x10000 - low);
    readMemory(page | low, destination, piece);
    destination += piece;
    count -= piece;
    address = page;
  }
}

uint8_t readDataUnit(uint32_t address) {
  uint8_t v = 0;
  readMemory(address, &v, 1);
  // Checked after the read because a failed read clears runState, and then no access is recorded.
  // The write below is recorded before it is attempted.
  if (traceRecording && runState.load(std::memory_order_relaxed) != 0) recordReadAccess(address, v);
  return v;
}

void writeDataUnit(uint32_t address, uint32_t value) {
  if (traceRecording && runState.load(std::memory_order_relaxed) != 0) recordWriteAccess(address, value);
  uint8_t v = uint8_t(value);
  writeMemory(address, &v, 1);
}

// Port map.

namespace {
uint32_t unimplementedRead(uint32_t) { return 0; }
uint32_t unimplementedWrite(uint32_t, uint32_t) { return 0; }
// The low four bits index the bytes, so ports 16 to 20 reach interruptBytes 0 to 4.
uint32_t controllerRead(uint32_t port) { return interruptBytes[port & 15]; }
uint32_t controllerWrite(uint32_t port, uint32_t byte) {
  interruptBytes[port & 15] = uint8_t(byte);
  return 0;
}

const PortEntry* portMap[256];
}  // namespace

const PortEntry unimplementedPort{unimplementedRead, unimplementedWrite, unimplementedRead};
const PortEntry interruptControllerPort{controllerRead, controllerWrite, controllerRead};

// Resets all 256 entries, so mapPort calls must come after it, and cpuIndex must be set before it.
void initPortMap() {
  for (auto& p : portMap) p = &unimplementedPort;
  if (cpuIndex == 2)
    for (uint32_t p = 16; p <= 20; ++p) portMap[p] = &interruptControllerPort;
}

void mapPort(uint32_t port, const PortEntry* entry) { portMap[port & 0xFF] = entry ? entry : &unimplementedPort; }

// A slot is null until initPortMap has run, and the fallback covers that case.
const PortEntry* portEntry(uint32_t port) { return portMap[port & 0xFF] ? portMap[port & 0xFF] : &unimplementedPort; }

uint8_t portRead(uint32_t port) {
  // With any of bits 8 to 15 set, a port reads FFh and ignores writes, without reaching the map.
  // An unmapped port below 100h reads 0 instead.
  if (port & 0xFF00) return 0xFF;
  syncPeripherals();
  return uint8_t(portEntry(port)->read(port));
}

void portWrite(uint32_t port, uint8_t byte) {
  if (port & 0xFF00) return;
  syncPeripherals();
  portEntry(port)->write(port, byte);
}

uint8_t portPeek(uint32_t port, uint32_t* destination) {
  uint8_t v = 0xFF;
  if (!(port & 0xFF00)) {
    syncPeripherals();
    v = uint8_t(portEntry(port)->peek(port));
  }
  // Only the low byte is replaced: 0x12345678 with a port value of 0x9A becomes 0x1234569A. A null
  // destination is allowed.
  if (destination) *destination = (*destination & 0xFFFFFF00u) | v;
  return v;
}

}  // namespace vexa
