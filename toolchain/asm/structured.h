// Structured assembly: .$IF / .$ELSEIF / .$ELSE / .$ENDIF, .$WHILE / .$WEND,
// .$REPEAT / .$UNTIL, .$BREAK and .$CONTINUE. The actions keep a stack of
// open blocks, make up labels "_L" and six digits, define them where the
// branches meet and emit the jumps between them. A condition is a CPU flag
// or a comparison of A with an operand, which first assembles a CP.
#pragma once
#include "asm_context.h"

// Condition values: flags are 0xC0000000 plus the condition's code shifted
// left by 24; comparisons are their relation code 1..6.
int32_t invert_condition(int32_t condition);
ExprRef new_generated_label(AsmContext& cx);
void emit_structured_branch(AsmContext& cx, int32_t condition, bool invert, const ExprRef& target);
void check_open_blocks_at_end(AsmContext& cx);
void check_mismatched_block(AsmContext& cx);

// Grammar actions.
void sa_flag(AsmContext& cx, int code);
void sa_relation(AsmContext& cx, int relation);
void sa_register(AsmContext& cx, int code);
void sa_immediate(AsmContext& cx, int arg);
void sa_indirect_hl(AsmContext& cx, int arg);
void sa_indexed(AsmContext& cx, int prefix);  // prefix 0xDD or 0xFD, negated for "-"
void sa_index_half(AsmContext& cx, int which); // 0 IXH, 1 IXL, 2 IYH, 3 IYL
void sa_flag_condition(AsmContext& cx, int arg);
void sa_compare(AsmContext& cx, int arg);
void sa_if(AsmContext& cx, int arg);
void sa_elseif(AsmContext& cx, int arg);
void sa_else(AsmContext& cx, int arg);
void sa_endif(AsmContext& cx, int arg);
void sa_while(AsmContext& cx, int arg);
void sa_wend(AsmContext& cx, int arg);
void sa_repeat(AsmContext& cx, int arg);
void sa_until(AsmContext& cx, int arg);
void sa_break(AsmContext& cx, int conditional);
void sa_continue(AsmContext& cx, int conditional);
