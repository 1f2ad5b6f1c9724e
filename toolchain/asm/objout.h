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
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asm_context.h"

namespace velmora::objlib {
class ObjectWriter;
}
struct OutputStream;

// Writes the whole module to `path`. Returns false after a write failure
// (reported, file removed); an object that cannot be opened ends the run
// with exit code 1 after error 523.
bool write_object_file(AsmContext& cx, const std::string& path);

// Writes an expression in IEEE 695 form (operators after their operands).
void write_expression(AsmContext& cx, velmora::objlib::ObjectWriter& w, const AsmExpr* e);

// The object spill of a streamed run (outstream.h), in the object's folder;
// null when it cannot be made.
std::unique_ptr<AsmExtension> open_object_spill(AsmContext& cx);
// Writes a done record's data-part bytes to the spill; for a record that
// waits, leaves its place (the end writes it from the record).
void spill_data_record(AsmContext& cx, OutputStream& os, StatementRecord& r);
// Whether the record has any data-part bytes for spill_data_record.
inline bool spills_data(const StatementRecord& r) {
  return r.kind == STMT_ITEM || r.kind == STMT_DATA || r.kind == STMT_LOCATION || r.kind == STMT_STRUCT_ORG;
}
// Leaves the place of a record that waits; answers the hole's number (-1:
// none was left).
long spill_data_hole(AsmContext& cx, StatementRecord& r);
// spill_data_record for each done record from `first` to `last` (inclusive)
// of the run's list.
void spill_data_run(AsmContext& cx, OutputStream& os, StatementRecord* first, StatementRecord* last);
// A record that waited, done now: its bytes fill hole number `hole`.
void fill_data_hole(AsmContext& cx, long hole, StatementRecord& r);
// The end of the streamed run: notes the records of the holes still open
// (those of the lines still waiting), which the object's data part is
// written from.
void note_open_holes(AsmContext& cx);

// A segment's section number and whether its addresses are absolute.
inline uint32_t section_number(const SymbolEntry* segment) { return segment && segment->seg ? segment->seg->index : 0; }

// The first character of the address space's second name (0 when none).
int space_character(const SymbolEntry* space);
