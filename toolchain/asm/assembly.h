// The assembler put together: a new context gets each stage's hooks, and
// after the last source line the end of assembly runs the later stages in
// their order (see assembly.cpp).
//
// Layer: program (README.md).
#pragma once
#include "asm_context.h"

// The line loop's end hook: settles what needed the whole source (branch
// sizes, values, public labels), writes the object module and then the
// listing, or the re-listing from a linker map; prints the totals.
void end_of_assembly(AsmContext& cx);
