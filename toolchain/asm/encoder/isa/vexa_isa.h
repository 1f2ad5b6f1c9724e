// What the assembler and the code generator agree on about the Vexa
// instruction set, kept in one place: the names of the registers and their
// codes in the encodings (which also order a compiler's argument
// registers), the condition names with their codes, the restart vectors,
// and the ranges of the 8-bit immediates, displacements, bit numbers and
// interrupt modes.
//
// The assembler's encoder encodes with these; the code generator's machine
// description tests its operands against them, so an instruction the code
// generator accepts is one the assembler encodes.
//
// Layer: machine (README.md).
#pragma once
#include <cstdint>
#include <string_view>

namespace vexa_isa {

struct RegisterCode {
  std::string_view name;
  int code;
};
// The registers that an encoding field names, with their codes.
inline constexpr RegisterCode kRegisterCodes[] = {
    {"B", 0},  {"C", 1},  {"D", 2},  {"E", 3},  {"H", 4},  {"L", 5},  {"A", 7},
    {"BC", 0}, {"DE", 1}, {"HL", 2}, {"SP", 3}, {"AF", 3}, {"IX", 8}, {"IY", 9},
};
// The register's code; -1 for a register no field names.
constexpr int register_code(std::string_view name) {
  for (const RegisterCode& r : kRegisterCodes)
    if (r.name == name) return r.code;
  return -1;
}

// The conditions, by code (NZ 0 ... M 7).
inline constexpr std::string_view kConditionNames[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
constexpr int condition_code(std::string_view name) {
  for (int c = 0; c < 8; ++c)
    if (kConditionNames[c] == name) return c;
  return -1;
}

// RST's vectors: 0, 8, ... 56, coded 0 to 7.
constexpr bool is_restart_vector(int32_t v) { return v >= 0 && v <= 56 && v % 8 == 0; }
constexpr int restart_code(int32_t v) { return is_restart_vector(v) ? v / 8 : 0; }

// An 8-bit immediate: its bits above the low eight all zero or all one
// (0..255 and -256..-1).
constexpr bool fits_byte(int32_t v) {
  uint32_t high = static_cast<uint32_t>(v) & 0xFFFFFF00u;
  return high == 0 || high == 0xFFFFFF00u;
}
// The signed displacement of an index register.
constexpr bool fits_displacement(int32_t v) { return v >= -128 && v <= 127; }
constexpr bool is_bit_number(int32_t v) { return v >= 0 && v <= 7; }
constexpr bool is_interrupt_mode(int32_t v) { return v >= 0 && v <= 2; }

}  // namespace vexa_isa
