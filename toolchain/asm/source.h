// Source files and line input: the stack of open files, include search and
// logical lines (comments, continuation, string joining).
//
// Layer: input (README.md).
#pragma once
#include <string>

#include "asm_context.h"

bool open_source_file(AsmContext& cx, const std::string& name, bool report);
// The include search: the name as given, beside the including file (none:
// empty), the installation's include folder, then the include path. The
// file is opened for reading and its path left in `opened`; null: not found.
std::FILE* find_source_file(const AsmContext& cx, const std::string& name, const std::string& including,
                            std::string* opened);
void close_source_file(AsmContext& cx);
void skip_to_end_of_file(AsmContext& cx);
// False at the end of input.
bool read_source_line(AsmContext& cx);
// Line-level directives of this layer; the pre-processor dispatches them.
void include_directive(AsmContext& cx, const std::string& operand);
void title_directive(AsmContext& cx, const std::string& operand, bool subtitle);
void comment_directive(AsmContext& cx, size_t position);
