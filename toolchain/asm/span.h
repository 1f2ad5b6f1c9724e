// Span-dependent instructions and branch padding: the layout of each
// segment's records at the end of assembly.
//
// Relative jumps (JR, DJNZ) are encoded short while the source is read; at
// the end of assembly each segment's jumps whose targets lie out of reach,
// in another segment or outside the module are re-encoded in their absolute
// form (JP, or DEC B and JP NZ for DJNZ), and everything after them moves.
// A jump only grows, so the passes converge.
//
// Branch padding (.PADBRANCH) puts a zero byte behind jumps and LDIR that
// another instruction follows directly; it is decided here too, before the
// jumps are sized, since the sizing must see an item without its pad.
//
// Layer: layout (README.md).
#pragma once
#include <memory>
#include <vector>

#include "asm_context.h"

// The layout's run state, owned by the context: the record a jump's
// absolute form is built in, and the streamed output (outstream.h) when the
// run streams.
struct LayoutState : AsmExtension {
  TokenValue branch_record;
  std::unique_ptr<AsmExtension> stream;
  // The absolute forms of the jumps grown so far, one for each first bytes
  // and address mode: the fields the form's encoding gave, over the target
  // it was made for. A form whose fields are numbers and the target's bytes
  // alone (`usable`) is given to the next jumps of its kind by a copy with
  // their own target in place of its.
  struct LongForm {
    uint8_t first = 0, second = 0;
    bool adl = false;
    bool usable = false;
    ExprRef target;
    std::vector<ItemField> fields;
  };
  std::vector<LongForm> long_forms;
};
LayoutState& layout_state(AsmContext& cx);

struct SpanCandidate {
  int32_t width = 0;  // displacement width in bits
  int32_t sequence = 0;
  bool has_field = true;  // false once reported out of range
  StatementRecord* statement = nullptr;
};

// The final pass: start address, branch padding and sizing, field folding
// (unless `fold_items` is false) and the public-label check.
void finalise_statements(AsmContext& cx, bool fold_items);
// Sizing of the current segment's span-dependent statements.
void resolve_span_dependent(AsmContext& cx);
int relax_branch(AsmContext& cx, StatementRecord* statement, SpanCandidate* candidate);
// Pack actions of the absolute form into `record`, chosen by the item's
// first byte; `target` is the jump's target.
void encode_long_branch(AsmContext& cx, TokenValue& record, const std::vector<uint8_t>& bytes, const ExprRef& target);
bool is_local_target(AsmContext& cx, const StatementRecord* statement);
// The displacement width of a relative jump's instruction (0: not one).
int span_displacement_width(const StatementRecord& record);

// Branch padding.
bool pad_branch(AsmContext& cx, StatementRecord* item);
bool unpad_branch(AsmContext& cx, StatementRecord* item);
void pad_segment_branches(AsmContext& cx, SymbolEntry* segment);
const ItemField* last_field_without_pad(const StatementRecord& item);
const AsmExpr* first_symbol_in_expression(const AsmExpr* e);
