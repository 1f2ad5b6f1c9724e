// Constant texts to values, as the scanner reads them. Each conversion
// takes the constant's text as written (digits, underscores between them
// and the radix suffix) and reports an overflow as the constant's error.
//
// Layer: scanner (README.md).
#pragma once
#include <string_view>

#include "asm_context.h"

// The value of a hexadecimal digit (-1: none).
int hex_digit(char c);
void convert_decimal(AsmContext& cx, int32_t* out, std::string_view text);
void convert_hex(AsmContext& cx, int32_t* out, std::string_view text);
bool is_hex_with_suffix(std::string_view text);
void parse_octal(AsmContext& cx, int32_t* out, std::string_view text);
int32_t binary_constant_value(AsmContext& cx, std::string_view text);
void convert_float(AsmContext& cx, SoftFloat* out, std::string_view text);
ExprRef char_constant(std::string_view text);
