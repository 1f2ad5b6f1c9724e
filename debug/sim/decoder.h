// Instruction table and decoder.
//
// The table (forms.txt, turned into C++ at build time) lists every form of
// the instruction set, grouped by mnemonic, in matching order. A form carries
// its pattern, its length, the description of its operands (which the small
// operand interpreter here turns into an InstructionRecord), the operand
// formatters of the disassembler and its eleven pipeline stage entries.
#pragma once

#include <cstdint>

#include "registers.h"

#pragma GCC visibility push(hidden)
namespace vexa {

struct OperandSlot {
  RegisterId reg = kNoRegister;
  uint32_t value = 0;
  RegisterId indirect = kNoRegister;
  uint32_t address = 0;
  uint32_t offset = 0;
  uint32_t displacement = 0;
};

struct InstructionRecord {
  OperandSlot operand[3];
};

using StageAction = void (*)(const InstructionRecord& record, const uint8_t* bytes, uint8_t phase);

enum class OperandKind : uint8_t {
  None,
  Register,       // a fixed register
  RegisterField,  // r, rr, qq, rx, ry, rrS, rr3 from an opcode field
  Immediate,      // n, mn, Mmn
  Relative,       // e
  Field,          // b, p (scaled by 8), m
  Indirect,       // (BC), (HL), ...
  Indexed,        // (IX+d), (IY+d)
  Address,        // (n), (mn), (Mmn)
  Offset,         // IX+d, IY+d
  Condition,      // cc
  Fixed,          // C, NC, Z, NZ of JR; AF'
};

enum class Formatter : uint8_t {
  None,
  Register,
  Indirect,
  Indexed,
  Offset,
  Immediate,
  ModeImmediate,
  Address,
  ModeAddress,
  Port,
  Condition,
  Fixed,
};

enum RegisterTable : uint8_t { kTableR, kTableRR, kTableQQ, kTableRX, kTableRY, kTableRRS, kTableRR3 };
enum FieldKind : uint8_t { kFieldBit, kFieldRestart, kFieldMode };

struct OperandSpec {
  OperandKind kind = OperandKind::None;
  Formatter formatter = Formatter::None;
  uint8_t reg = 0;         // register (fixed, indirect, index register)
  uint8_t table = 0;       // register table / field kind / fixed text index
  uint8_t fieldByte = 0;   // byte holding a field
  uint8_t fieldShift = 0;  // lowest bit of the field
  uint8_t dataPos = 0;     // first data byte (immediate, displacement, offset)
  uint8_t dataBytes = 0;   // 1, 2 or 3
};

struct StageEntry {
  StageAction action;
  uint8_t bothPhases;
};

struct PatternGroup;

struct FormEncoding {
  uint8_t lengthCode;
  uint8_t value[6];
  uint8_t mask[6];
  OperandSpec operands[3];
  void decodeOperands(const uint8_t* bytes, InstructionRecord& record) const;
};

struct InstructionForm {
  const FormEncoding* encoding;
  const PatternGroup* group;
  StageEntry stages[11];
  const InstructionForm* next;
  // Derived once from the table: cheap facts the engine needs per fetch.
  uint16_t index;
  uint8_t shortBits;    // length in bits without ADL mode
  uint8_t longBits;     // length in bits with ADL mode
  uint16_t actionMask;  // bit k: stage k holds a non-empty entry
  // Entry k: the first stage from k on that holds work, -100 when none.
  int8_t workFrom[16];
  void deriveWorkFrom();
};

struct PatternGroup {
  const char* mnemonic;
  uint8_t value[6];
  uint8_t mask[6];
  const InstructionForm* forms;
  uint8_t operandCount;
  uint8_t minimumLength;
  uint32_t flags;  // bit 0: calls, bit 1: returns
};

constexpr int kGroupCount = 371;
constexpr int kFormCount = 1137;
extern const PatternGroup* const patternGroups;  // kGroupCount groups in matching order
extern const InstructionForm* const instructionForms;

struct DecodeResult {
  const InstructionForm* form;
  unsigned bits;
};

// First matching form of the six bytes, with its length in bits at the
// current ADL mode; no form and length 0 when nothing matches.
DecodeResult decodeInstruction(const uint8_t* bytes);
// The same, by the literal scan of every group (tests compare both).
DecodeResult decodeInstructionByScan(const uint8_t* bytes, unsigned adl);
DecodeResult decodeInstructionAt(const uint8_t* bytes, unsigned adl);

uint32_t extractBits(uint32_t spec, const uint8_t* bytes);

const char* registerName(RegisterId r);

}  // namespace vexa
#pragma GCC visibility pop
