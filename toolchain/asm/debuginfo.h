// The object's debug part from the compiler's debug directives
// (debug_directives.h): a block of type definitions, a block of the
// module's variables and functions, and a block of line numbers.
//
// Layer: object (README.md).
#pragma once
#include "asm_context.h"
#include "debug_directives.h"

namespace velmora::objlib {
class ObjectWriter;
}

// Writes the object's debug part from the directive records (the writer's
// part 4 has begun). Malformed sequences end the run with a fatal message.
void write_compiler_debug_part(AsmContext& cx, velmora::objlib::ObjectWriter& w);
