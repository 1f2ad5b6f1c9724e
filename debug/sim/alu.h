// Arithmetic units of the simulated CPU: the ALU for 8/16/24-bit operands,
// the rotate/shift unit, the multiplier and the decimal adjust. Every flag
// the CPU computes is written here (except where an instruction family sets
// flags of its own).
#pragma once

#include <cstdint>

namespace vexa {

// Operand width (16 or 24 bits) of the word operations for the instruction
// now executing; the engine sets it from the instruction's long-mode flag.
extern uint8_t aluLongMode;

int aluOperate(uint32_t a, uint32_t b, uint32_t& dest, int code);
void setHalfCarry(uint32_t a, uint32_t b, int rule);
void setOverflowParity(uint32_t a, uint32_t b, uint32_t r, int rule);
void rotateShift(uint32_t value, uint32_t& dest, int code);
void multiply8(uint32_t a, uint32_t b, uint32_t& dest, int mode);
void decimalAdjust();

inline bool evenParity(uint32_t v) { return (__builtin_popcount(v & 0xFF) & 1) == 0; }

}  // namespace vexa
