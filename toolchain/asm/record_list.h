// The run's statement records: every record of the source is appended to
// the run's list (source order) and to its segment's list (address order)
// here, for the line being read.
//
// A stage that lets records go before the end of assembly (the streamed
// output) registers a RecordListener on the context: the list has it make
// every record, so it hears of each and can hand back the records it has
// let go. The list knows nothing else of that stage.
//
// Layer: core (README.md).
#pragma once
#include "asm_context.h"

class RecordListener {
 public:
  virtual ~RecordListener() = default;
  // A record for the current line, before it is filled in and joins the
  // lists: one let go, to be used again, or a new one from the context's
  // store. The lines read before it may be completed here.
  virtual StatementRecord& make_record(AsmContext& cx) = 0;
};

// Appends a record of `kind` for the current line to `segment` and the run's
// list; the caller fills the kind-specific fields.
StatementRecord* append_statement_to(AsmContext& cx, int kind, SymbolEntry* segment);
// The same for the current segment.
inline StatementRecord* append_statement(AsmContext& cx, int kind) {
  return append_statement_to(cx, kind, cx.current_segment);
}

// Made part of their callers: each item asks for both.
inline Segment& current_seg(AsmContext& cx) { return *cx.current_segment->seg; }
// Bits per memory unit of the current segment's address space.
inline int mau_width(AsmContext& cx) {
  if (!cx.current_segment || !cx.current_segment->seg->space) return 8;
  return cx.current_segment->seg->space->space->mau_width;
}
