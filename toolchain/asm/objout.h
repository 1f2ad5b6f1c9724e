// The assembler's object output: one relocatable IEEE 695 object module per
// run, written through the object-module library's writer. The header and
// part 0 come first, then the debug part (the compiler's debug directives
// when the source held them, else the assembler's own blocks with -debug),
// the data part (every segment's items), and last the info, external,
// section and start-address parts and the module end.
//
// The module is written to a temporary file beside the object and renamed
// over it only when everything was written, so a failed write leaves no
// partial object behind.
//
// Layer: object (README.md).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asm_context.h"
#include "outstream.h"

namespace velmora::objlib {
class ObjectWriter;
}

// Writes the whole module to `path`. Returns false after a write failure
// (reported, file removed); an object that cannot be opened ends the run
// with exit code 1 after error 523.
bool write_object_file(AsmContext& cx, const std::string& path);

// Writes an expression in IEEE 695 form (operators after their operands).
void write_expression(AsmContext& cx, velmora::objlib::ObjectWriter& w, const AsmExpr* e);

// The object writer's sink of a streamed run (outstream.h): the spill of
// the data part, in the object's folder; null when it cannot be made.
std::unique_ptr<ObjectSink> open_object_spill(AsmContext& cx);

// A segment's section number and whether its addresses are absolute.
inline uint32_t section_number(const SymbolEntry* segment) { return segment && segment->seg ? segment->seg->index : 0; }

// The first character of the address space's second name (0 when none).
int space_character(const SymbolEntry* space);
