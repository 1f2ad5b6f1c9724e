// The run's statement records: every record of the source is appended to
// the run's list (source order) and to its segment's list (address order)
// here, for the line being read.
//
// A stage that lets records go before the end of assembly (the streamed
// output) registers a RecordListener on the context: the list tells it of
// every record it makes, and takes back the records it has let go, to be
// used again. The list knows nothing else of that stage.
//
// Layer: core (README.md).
#pragma once
#include "asm_context.h"

class RecordListener {
 public:
  virtual ~RecordListener() = default;
  // Before a record for the current line is made (the lines read before it
  // may be completed here): sets whether it is the first record of its
  // source line, and answers a record let go to be used again (null: a new
  // one is made).
  virtual StatementRecord* before_record(AsmContext& cx, bool& first_of_line) = 0;
  // The record made, of its kind, before it joins the lists.
  virtual void record_made(StatementRecord& r, bool first_of_line) = 0;
};

// Appends a record of `kind` for the current line to `segment` and the run's
// list; the caller fills the kind-specific fields.
StatementRecord* append_statement_to(AsmContext& cx, int kind, SymbolEntry* segment);
// The same for the current segment.
inline StatementRecord* append_statement(AsmContext& cx, int kind) {
  return append_statement_to(cx, kind, cx.current_segment);
}

Segment& current_seg(AsmContext& cx);
// Bits per memory unit of the current segment's address space.
int mau_width(AsmContext& cx);
