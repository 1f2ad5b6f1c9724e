// TraceUtils: the bit fields of trace frames, the whole frames of a trace
// buffer, and bytes as hexadecimal text.
//
// Bits are numbered from 0 at the most significant bit of byte 0 (mask
// 0x80); a field is (bit offset, width 1 to 32) and its value is the number
// its bits form, the bit at the highest offset the least significant. Every
// piece of trace code reads and writes fields through these two functions;
// trigger events keep their data and masks, and trace files their frames, as
// the hexadecimal text made here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace TraceUtils {

// The failure of a bit access: the function's name, a code (-1 bad width,
// -2 bad offset, -3 field runs past the end), and what was asked for.
struct Except {
    std::string text;
    int code;
    int bitOffset;
    int width;
};

std::uint32_t GetFrameBits(const std::vector<std::uint8_t>& frame, int bitOffset, int width);
// Writes the low width bits of value; the other bits keep their values.
void SetFrameBits(std::vector<std::uint8_t>& frame, int bitOffset, int width, std::uint32_t value);

// The number of whole frames in the buffer (0 for a frame size of 0).
unsigned frameCount(const std::vector<std::uint8_t>& buffer, unsigned frameSize);
// Frame index of the buffer into out (replacing what it held); false, out
// unchanged, when the frame does not lie wholly inside the buffer.
bool getFrame(const std::vector<std::uint8_t>& buffer, unsigned frameSize, int index, std::vector<std::uint8_t>& out);

// Two upper-case digits per byte, no separators.
std::string bytesToHex(const std::vector<std::uint8_t>& bytes);
void appendHex(std::string& out, const std::uint8_t* bytes, std::size_t count);
// Two characters per byte from the start; a last single character is a
// byte of its own. A piece that does not begin with a hexadecimal digit is
// 0; one whose second character is no digit is its first digit alone.
void hexToBytes(const std::string& text, std::vector<std::uint8_t>& out);
// Appends the bytes of count characters of text, as hexToBytes reads them.
void appendHexBytes(const char* text, std::size_t count, std::vector<std::uint8_t>& out);

}  // namespace TraceUtils

// One or two characters of hexadecimal text as a byte (as hexToBytes reads
// each piece).
std::uint8_t parseHexByte(const std::string& text);
