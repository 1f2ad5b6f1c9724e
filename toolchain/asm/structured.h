// Structured assembly: .$IF / .$ELSEIF / .$ELSE / .$ENDIF, .$WHILE / .$WEND,
// .$REPEAT / .$UNTIL, .$BREAK and .$CONTINUE. The actions keep a stack of
// open blocks, make up labels "_L" and six digits, define them where the
// branches meet and emit the jumps between them. A condition is a CPU flag
// or a comparison of A with an operand, which first assembles a CP.
//
// Layer: statements (README.md).
#pragma once
#include <string>

#include "asm_context.h"

// Jumps that structured assembly generates. The caller empties the
// statement's fields, calls encode_structured_branch and closes the item.
void emit_generated_jr(AsmContext& cx, bool keep_open, TokenValue& record);
void emit_generated_jp(AsmContext& cx, bool keep_open, TokenValue& record);
// Relation 3 needs a label of its own: `new_label` names it.
void encode_structured_branch(AsmContext& cx, const ExprRef& target, int32_t condition,
                              const std::string& new_label = {});
// Generated labels: the name goes into `operand`; define_generated_label
// defines that name as a label at the current location.
void store_generated_label(AsmContext& cx, TokenValue& operand, const std::string& name);
void define_generated_label(AsmContext& cx, TokenValue& operand);
// The record the structured branches are built in.
TokenValue& branch_scratch(AsmContext& cx);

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
void sa_indexed(AsmContext& cx, int prefix);    // prefix 0xDD or 0xFD, negated for "-"
void sa_index_half(AsmContext& cx, int which);  // 0 IXH, 1 IXL, 2 IYH, 3 IYL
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
