// The pass over the source, line by line (see line_loop.cpp).
//
// Layer: scanner (README.md).
#pragma once
#include "asm_context.h"

void assemble_lines(AsmContext& cx);
// Replaces the names of string equates in the current line by their texts.
void substitute_string_equates(AsmContext& cx);
