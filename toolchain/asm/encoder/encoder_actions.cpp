// The operand separator's action (see encoder_actions.h).
//
// Layer: statements (README.md).
#include "encoder_actions.h"

#include "asm_context.h"

void enc_operand_separator(AsmContext& cx, int /*arg*/) { cx.operand_number += 1; }
