// Small value and name utilities shared across the assembler.
#pragma once
#include <string_view>

#include "asm_context.h"

bool constant_in_range(const AsmExpr* e, int32_t low, int32_t high);
void check_field_range(AsmContext& cx, const AsmExpr* e, int width);
// The same for a constant field value held as a number.
void check_constant_field_range(AsmContext& cx, int32_t value, int width);
uint32_t float_word_to_ieee(uint32_t word);
int32_t binary_constant_value(AsmContext& cx, std::string_view text);
ExprRef string_to_expression(AsmContext& cx, std::string_view text);
int adl_mode(AsmContext& cx);
