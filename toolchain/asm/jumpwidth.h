// The displacement width of a relative jump's instruction, read from the
// instruction's table entry where the encoder is built in: span sizing and
// the streamed output's window ask it of every item, so it is inline.
//
// Layer: layout (README.md).
#pragma once

#include <cstddef>

#include "records.h"

#if __has_include("encoder.h")
#include "encoder.h"
#define VELMORA_ASM_HAS_ENCODER 1

// 0 when the record has no instruction or its instruction is no relative
// jump.
inline int table_displacement_width(const StatementRecord& r) {
  if (!r.instruction) return 0;
  auto* e = static_cast<const asm_encoder::InstructionEntry*>(r.instruction);
  ptrdiff_t n = e - asm_encoder::instruction_table;
  if (n < 0 || n >= asm_encoder::kInstructionCount) return 0;
  return e->relative_branch ? e->displacement_width : 0;
}
#endif
