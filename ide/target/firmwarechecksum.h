// The 16-bit checksum of a firmware image sent to the in-circuit flash
// programmer. The programmer's firmware computes the same sum over what it
// received, from the same start value, and the upgrade compares the two.
#pragma once
#include <cstdint>

namespace velmora::target {

// Shared with the programmer's firmware; only its low 16 bits matter.
constexpr uint32_t kFirmwareChecksumStart = 0x00A55A;

// Adds the image bytes: every byte that is not FFh adds (byte - FFh).
inline uint32_t addImageBytes(uint32_t sum, const uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (bytes[i] != 0xFF) sum += uint32_t{bytes[i]} - 0xFFu;
    return sum;
}

// Adds bytes at their plain value (the serial number).
inline uint32_t addPlainBytes(uint32_t sum, const uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) sum += bytes[i];
    return sum;
}

}  // namespace velmora::target
