// TargetAddress: an address of the target as the debugger hands it from a
// breakpoint or a command down to the target link, typed: the memory space
// it lies in, the value within that space and the space's address width.
// Address texts ("C#000203") are made from it only where a person reads one
// or types one, and where a file keeps one.
//
// A debug address (the debug information's form of an address) carries the
// tag of its memory space in bits 28-31; the drivers, their breakpoints and
// the address texts take the 28 bits below the tag. withoutSpaceTag and
// movedWithinSpace are the one place that says so.
#pragma once
#include <cstdint>

namespace velmora::target {

constexpr uint32_t kSpaceTagShift = 28;
constexpr uint32_t kAddressBitsMask = (1u << kSpaceTagShift) - 1;

constexpr uint32_t withoutSpaceTag(uint32_t address) { return address & kAddressBitsMask; }

// A debug address moved by an offset within its space: the tag stays, the
// address below it wraps round within its 28 bits.
constexpr uint32_t movedWithinSpace(uint32_t address, uint32_t offset) {
    return (address & ~kAddressBitsMask) | withoutSpaceTag(address + offset);
}

struct TargetAddress {
    int space = -1;      // the memory space's id; -1 for an address of no space
    uint32_t value = 0;  // within the space: below 2^width when the width is known
    int width = 0;       // the space's address size in bits; 0 for none

    // An address that names no space (a bare number of the command language).
    static TargetAddress plain(uint32_t value) { return TargetAddress{-1, value, 0}; }

    // The address as a driver takes it.
    uint32_t driverAddress() const { return withoutSpaceTag(value); }
};

}  // namespace velmora::target
