// Macros and the line-level pre-processor.
//
// Every logical line passes through preprocess_line before the parser sees
// it: the conditional-assembly directives, the macro definitions and calls,
// the equate forms (EQU, SET, VAR, GREGISTER, .EVAL, .ASG) and the source
// directives of the line reader are acted on here, and consumed. A macro
// call expands the body textually into queued lines that the line reader
// delivers before the next line of the file.
//
// Layer: statements (README.md).
#pragma once
#include <string>

#include "asm_context.h"

// True when the line was consumed (the parser does not see it).
bool preprocess_line(AsmContext& cx);
// The same for a line that begins with a name (`first` is that name).
bool labelled_line(AsmContext& cx, const std::string& first);
void define_macro(AsmContext& cx, const std::string& name);
// Calls the macro `name` with the operands after the scanner's position;
// false when `name` is no macro (or is written as a label definition).
bool try_macro_call(AsmContext& cx, const std::string& name);
int parse_macro_arguments(AsmContext& cx, SymbolEntry* macro);
void expand_macro(AsmContext& cx, SymbolEntry* macro);
void macro_exit(AsmContext& cx);
// Ends every expansion under way: the lines still queued are dropped.
void abandon_expansion(AsmContext& cx);
void finish_macro_line(AsmContext& cx);
// Whether parameter n (from 1) of the innermost call received an argument.
bool macro_argument_given(AsmContext& cx, int n);
// Number of arguments the innermost call received; -1 outside expansions.
int macro_arguments_given(AsmContext& cx);
void set_macro_delimiters(AsmContext& cx, char opening);
void set_macro_depth_limit(AsmContext& cx, ExprRef& value);
// Defines `name` as the line's label (inside a structure: as its field).
void define_name_as_label(AsmContext& cx, const std::string& name);
