// Memory map, bus and I/O port map of the simulated CPU.
//
// An address word is 32 bits: the top three bits select one of four spaces,
// the rest is an offset masked by the space. Code and data share one 16 MB
// storage; the two I/O spaces have plain storage of their own that only
// address texts, loaders and memory commands reach. I/O instructions go
// through the 256-entry port map to the peripheral models instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#pragma GCC visibility push(hidden)
namespace vexa {

// Storage that starts as zeros: taken with calloc, whose fresh pages are
// zero already and only touched when the program uses them (a 16 MB
// memory that a short run hardly reads costs no time to clear).
struct FreeUnits {
  void operator()(uint8_t* p) const { std::free(p); }
};

struct MemoryRegion {
  uint32_t kind = 0;
  uint32_t lowest = 0;
  uint32_t highest = 0;
  std::unique_ptr<uint8_t[], FreeUnits> units;  // all units of the region, zero at init; null before
  MemoryRegion* next = nullptr;
};

struct MemorySpace {
  const char* name;
  char letter;
  uint32_t spaceBits;
  uint32_t addressMask;
  uint32_t lowest;
  uint32_t highest;
  int addressDigits;
  int unitWidth;
  MemoryRegion* regions;
};

enum SpaceIndex { kDataSpace = 0, kCodeSpace = 1, kExtIoSpace = 2, kIntIoSpace = 3 };
constexpr int kSpaceCount = 4;
extern MemorySpace memorySpaces[kSpaceCount];

// The space of an address (the data space when no space's bits match).
MemorySpace& spaceOfAddress(uint32_t address);
// The first space whose bits equal the address's top bits, or null.
const MemorySpace* exactSpaceOfAddress(uint32_t address);

void allocateMemory();
// Frees all simulated memory; every address then reads as absent.
void releaseMemory();
void readMemory(uint32_t address, uint8_t* destination, uint32_t count);
void writeMemory(uint32_t address, const uint8_t* source, uint32_t count);
// Units of the code space as a fetch at `address` in the given mode sees
// them: in ADL mode the 24-bit address runs on (wrapping at FFFFFFh); in
// 16-bit mode only its low 16 bits advance, so an instruction that crosses
// FFFFh reads its later units from the start of the same page, where the
// program counter goes on too.
void readInstructionUnits(uint32_t address, unsigned adl, uint8_t* destination, uint32_t count);
// One unit of an instruction's memory cycle (or of an input file), entered
// in the clock's trace lists while the trace channel records.
uint8_t readDataUnit(uint32_t address);
void writeDataUnit(uint32_t address, uint32_t value);

// The code/data storage itself, for the fetch path and the instructions'
// memory cycles (16 MB, or null before init).
extern uint8_t* codeDataUnits;
inline uint8_t* codeStorage() { return codeDataUnits; }

// One entry of the port map: a built-in entry or a peripheral model's
// read, write and side-effect-free read (its getsfr), with the model
// interface's types.
struct PortEntry {
  uint32_t (*read)(uint32_t port);
  uint32_t (*write)(uint32_t port, uint32_t byte);
  uint32_t (*peek)(uint32_t port);
};
extern const PortEntry unimplementedPort;
extern const PortEntry interruptControllerPort;

void initPortMap();
void mapPort(uint32_t port, const PortEntry* entry);
const PortEntry* portEntry(uint32_t port);
uint8_t portRead(uint32_t port);
void portWrite(uint32_t port, uint8_t byte);
uint8_t portPeek(uint32_t port, uint32_t* destination);

}  // namespace vexa
#pragma GCC visibility pop
