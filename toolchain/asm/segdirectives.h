// The actions behind the directives that move assembly into another
// segment or to another address (.sect, .ASECT, ORG), that declare a
// function's frame segment for the linker's call-graph analysis (.FRAME)
// and that name the program's start address (END with an operand).
//
// Layer: statements (README.md).
#pragma once
#include <string>

#include "asm_context.h"

// `origin` null: no origin operand.
void select_segment(AsmContext& cx, const std::string& name, ExprRef* origin);
void set_origin(AsmContext& cx, ExprRef& origin);
// END with an operand: a local label or a value, kept for the end.
void start_address_directive(AsmContext& cx, const ExprRef& address);
// Records the start address (the END line is the current line).
void set_start_address(AsmContext& cx, const ExprRef& address);
void define_frame(AsmContext& cx, TokenValue& function, TokenValue& segment, TokenValue& space);
void define_frame_named(AsmContext& cx, const std::string& function, TokenValue& segment, TokenValue& space);
