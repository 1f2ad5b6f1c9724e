// Span-dependent instructions and branch padding.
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
#pragma once
#include <string>
#include <vector>

#include "asm_context.h"

inline constexpr int kInstrDjnz = 325;
inline constexpr int kInstrJr = 327;
inline constexpr int kInstrJp = 328;
inline constexpr int kInstrLdir = 371;

struct SpanCandidate {
  int32_t width = 0;     // displacement width in bits
  int32_t sequence = 0;
  bool has_field = true; // false once reported out of range
  StatementRecord* statement = nullptr;
};

// Sizing of the current segment's span-dependent statements.
void resolve_span_dependent(AsmContext& cx);
int relax_branch(AsmContext& cx, StatementRecord* statement, SpanCandidate* candidate);
// Pack actions of the absolute form into `record`, chosen by the item's
// first byte; `target` is the jump's target.
void encode_long_branch(AsmContext& cx, TokenValue& record, const std::vector<uint8_t>& bytes, const ExprRef& target);
void shift_following_statements(AsmContext& cx, StatementRecord* statement, int growth);
bool is_local_target(AsmContext& cx, const StatementRecord* statement);
// The displacement width of a relative jump's instruction (0: not one).
int span_displacement_width(const StatementRecord& record);

// Branch padding.
void set_padbranch_mode(AsmContext& cx, int mode);
bool pad_branch(AsmContext& cx, StatementRecord* item);
bool unpad_branch(AsmContext& cx, StatementRecord* item);
void pad_segment_branches(AsmContext& cx, SymbolEntry* segment);
// In line: the streamed output and the listing ask for every item.
inline bool item_is_padded(const StatementRecord& r) { return r.kind == STMT_ITEM && r.words[2] != 0; }
inline int item_size_without_pad(const StatementRecord& r) { return item_is_padded(r) ? r.size - 1 : r.size; }
const ItemField* last_field_without_pad(const StatementRecord& item);
const AsmExpr* first_symbol_in_expression(const AsmExpr* e);

// Jumps that structured assembly generates. The caller empties the
// statement's fields, calls encode_structured_branch and closes the item.
void emit_generated_jr(AsmContext& cx, bool keep_open, TokenValue& record);
void emit_generated_jp(AsmContext& cx, bool keep_open, TokenValue& record);
// Relation 3 needs a label of its own: `new_label` names it.
void encode_structured_branch(AsmContext& cx, const ExprRef& target, int32_t condition,
                              const std::string& new_label = {});
// Generated labels: the name goes into `operand`; define_generated_label
// defines that name as a label at the current location.
void store_generated_label(AsmContext& cx, TokenValue& operand, const std::string& name);
void define_generated_label(AsmContext& cx, TokenValue& operand);
// The record the structured branches are built in.
TokenValue& branch_scratch(AsmContext& cx);
