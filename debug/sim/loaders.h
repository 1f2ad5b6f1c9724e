// Image loaders of upload_target: the IEEE 695 absolute file the linker
// writes, Motorola S-records and Intel hex. Each writes its data into
// simulated memory and, when the image names a start address, moves the
// program counter there; every failure is reported through the message
// channel and ends that load.
#pragma once

#include <cstdint>

#pragma GCC visibility push(hidden)
namespace vexa {

// kind 0: S-records, 1: Intel hex, any other: IEEE 695 absolute.
void uploadImage(const char* path, uint32_t kind);

// The IEEE 695 reader's status bits.
enum Ieee695Status : uint32_t {
  kNoTrailer = 0x001,
  kNoData = 0x002,
  kNoSections = 0x004,
  kBadRecord = 0x020,
  kBadFileName = 0x040,
  kBadString = 0x080,
  kNameMemory = 0x100,
  kLoadOverflow = 0x400,
};
// Reads the file into memory; returns the status, and the start address
// when the trailer was read without error.
uint32_t readIeee695Absolute(const char* path, uint32_t& start, bool& haveStart);

}  // namespace vexa
#pragma GCC visibility pop
