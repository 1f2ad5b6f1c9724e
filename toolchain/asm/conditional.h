// Conditional assembly: IF and its family, ELIF, ELSE and ENDIF decide line
// by line, before parsing, which source lines are assembled. The levels form
// a stack; while the innermost level is false the following lines are read
// and dropped without expansion, substitution or parsing.
//
// Layer: statements (README.md).
#pragma once
#include "asm_context.h"
#include "symbols.h"

void push_condition(AsmContext& cx, int32_t value);
// The handler of a conditional directive whose keyword token is `code`; the
// scanner stands after the keyword. False when `code` is none of them.
bool conditional_directive(AsmContext& cx, int code);
bool is_conditional_opener(int code);
bool is_conditional_token(int code);
void skip_false_block(AsmContext& cx);
// ENDIF's effect without its listing marks (MACEXIT uses it).
void close_condition(AsmContext& cx);

// The rest of the line from the scanner's position as a pre-processor
// value, made a number: non-zero integer, non-zero
// floating value, non-empty string.
int32_t preprocessor_integer(AsmContext& cx);
