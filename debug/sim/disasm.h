// Disassembler: instruction bytes to fixed-width 80-character lines, and the
// address texts (D#001234) and memory-as-text operations shared by the
// simulator's commands.
#pragma once

#include <cstdint>
#include <string>

#include "decoder.h"

#pragma GCC visibility push(hidden)
namespace vexa {

constexpr int kLineWidth = 80;

// Writes count lines of 80 characters (the 80th a carriage return) for the
// instructions in bytes (6 x count bytes at most are read); returns the
// memory units covered.
uint32_t formatInstructionLines(const uint8_t* bytes, uint32_t address, char* text, int16_t count, uint32_t pcBias);

// The text of one operand of a decoded instruction.
std::string formatOperand(const InstructionForm& form, int position, const OperandSlot& slot, const uint8_t* bytes);

// Address texts.
int formatAddressText(uint32_t address, char* buffer);
std::string formatAddressText(uint32_t address);
uint32_t parseAddressText(const char* text);
std::string addAddressTexts(const char* a, const char* b);
std::string subtractAddressTexts(const char* a, const char* b);
std::string hexText8(uint32_t value);

// Memory as text: unitBytes 1, 2, 3 or 4.
std::string dumpMemory(const char* addressText, int unitBytes, int count);
std::string readPointer(const char* addressText, int unitBytes, int count);
void fillMemory(const char* addressText, const char* values, int unitBytes, int count);
// 32-bit floating values as decimal texts, and decimal texts stored as
// 32-bit floating values.
std::string dumpFloats(const char* addressText, int count);
void fillFloats(const char* addressText, const char* values, int count);

}  // namespace vexa
#pragma GCC visibility pop
