// Items and pack actions: how a statement's encoders describe its bit fields
// and how the fields become the statement's bytes.
//
// Bits are numbered from the most significant bit of the first byte (bit 0
// is 0x80 of byte 0); a field's value ends in its last bit.
//
// Layer: statements (README.md).
#pragma once
#include <string>
#include <vector>

#include "asm_context.h"

void add_pack_action(AsmContext& cx, TokenValue& record, const ExprRef& first_bit, const ExprRef& last_bit,
                     const ExprRef& value);
// The same with the bit positions as numbers: base + per_position * P.
void add_pack_action(AsmContext& cx, TokenValue& record, int32_t first_base, int32_t first_per_position,
                     int32_t last_base, int32_t last_per_position, const ExprRef& value);

// Grows a pending-action list (kept out of line: the lists keep their room
// from statement to statement).
__attribute__((noinline)) void make_pack_room(std::vector<AsmPackAction>& pack);
// A new action at the end of the record's list, with its bit positions as
// numbers; the caller gives it its value.
inline AsmPackAction& append_pack_action(TokenValue& record, int32_t first_base, int32_t first_per_position,
                                         int32_t last_base, int32_t last_per_position) {
  if (record.pack.size() == record.pack.capacity()) make_pack_room(record.pack);
  AsmPackAction& a = record.pack.emplace_back();
  a.first_base = first_base;
  a.first_per_position = first_per_position;
  a.last_base = last_base;
  a.last_per_position = last_per_position;
  return a;
}
// The same as add_pack_action with a constant value, kept as a number until
// the fields settle.
inline void add_constant_pack_action(AsmContext&, TokenValue& record, int32_t first_base, int32_t first_per_position,
                                     int32_t last_base, int32_t last_per_position, int32_t value) {
  append_pack_action(record, first_base, first_per_position, last_base, last_per_position).constant = value;
}
void apply_pack_actions(AsmContext& cx, TokenValue& record, int32_t position, int32_t mask);
// One action of a flush whose value or bit positions are expressions.
void apply_expression_action(AsmContext& cx, AsmPackAction& a, int32_t position);
// Whether field x shares a bit with bits first..last.
inline bool field_overlaps(const ItemField& x, int first, int last) {
  const int xl = x.first + x.width - 1;
  return (x.first >= first && x.first <= last) || (x.first <= first && xl >= first);
}
void add_field(AsmContext& cx, int first, int width, ExprRef value);
void add_constant_field(AsmContext& cx, int first, int width, int32_t value);
// The same with its usual case (no field overlapped, room in the list) done
// here.
inline void place_constant_field(AsmContext& cx, int first, int width, int32_t value) {
  std::vector<ItemField>& f = cx.statement_fields;
  const int last = first + width - 1;
  for (const ItemField& x : f) {
    if (field_overlaps(x, first, last)) {
      add_constant_field(cx, first, width, value);
      return;
    }
  }
  if (f.size() == f.capacity()) {
    add_constant_field(cx, first, width, value);
    return;
  }
  f.emplace_back(uint8_t(first), uint8_t(width), value);
}
// apply_pack_actions in its caller.
inline void flush_pack_actions(AsmContext& cx, TokenValue& record, int32_t position) {
  // Newest first: among one flush the oldest action wins where two overlap.
  for (auto it = record.pack.rbegin(); it != record.pack.rend(); ++it) {
    AsmPackAction& a = *it;
    if (a.value || a.first_bit || a.last_bit) {
      apply_expression_action(cx, a, position);
      continue;
    }
    const int32_t first = a.first_base + a.first_per_position * position;
    const int32_t last = a.last_base + a.last_per_position * position;
    place_constant_field(cx, first, last - first + 1, a.constant);
  }
  record.pack.clear();
}
// Sorts, folds, range-checks and merges the statement's pending fields; each
// settled field has its value expression.
void settle_fields(AsmContext& cx);
void free_field_list(AsmContext& cx);
void add_address_field(AsmContext& cx, TokenValue& record, const ExprRef& value, int byte);
void close_item(AsmContext& cx);
// The plan by which number fields of this layout (first bit and width of
// each, in list order) settle, as close_item settles them: false when
// close_item would not settle them by a plan (none, more than eight, a
// field of no width), the plan unused then.
bool make_settle_plan(SettlePlan& plan, const uint8_t* firsts, const uint8_t* widths, size_t n);
// Closes the statement whose pending fields are numbers laid out as the
// plan's, `values` theirs in list order, as close_item closes them (the
// statement's pending list is emptied). False, nothing done, where
// close_item would not settle them by the plan (with -items, while an
// instruction is encoded again). With `fit` the caller knows that every
// value fits its field's width, and no range is checked.
bool close_number_item(AsmContext& cx, const SettlePlan& plan, const int32_t* values, bool fit = false);
// The plan by which a layout of numbers and trees (`trees[i]` whether list
// field i is one; `numbers[i]` the number of each other) settles, as
// close_item settles it while the trees fold to themselves: false, the
// plan unused, where close_item would settle it otherwise (no tree, more
// fields than a plan holds, a field of no width, a number out of range).
bool make_tree_plan(TreePlan& plan, const uint8_t* firsts, const uint8_t* widths, const bool* trees,
                    const int32_t* numbers, size_t n);
// Closes the statement whose pending fields are laid out as the plan's, the
// numbers its and the trees folding to themselves, as close_item closes it
// (the pending list is emptied). False, nothing done, where close_item
// would close it otherwise (a tree that folds or owes a check, with
// -items, while an instruction is encoded again).
bool close_tree_item(AsmContext& cx, const TreePlan& plan);
int32_t swap_maus_value(AsmContext& cx, int32_t value, int mau_width, int count);
ExprRef swap_maus_expr(AsmContext& cx, const ExprRef& e, int mau_width, int count);
// Byte image of constant fields (listing and tests): bit 0 is 0x80 of byte 0.
std::vector<uint8_t> fields_to_bytes(const std::vector<ItemField>& fields, bool* all_constant);
void fold_item_fields(AsmContext& cx, std::vector<ItemField>& fields);

// The range check an operand class still owes a field (ItemField::check):
// taken from the field before its value is folded, made once the value is
// known, with the message the class gives an operand known at once.
struct OperandCheck {
  ExprRef written;  // the operand as written (before a minus form negates it or a map translates it)
  uint8_t check = 0;
  uint8_t operand = 0;
};
OperandCheck take_operand_check(const ItemField& f);
// Makes the check when the field's value, `folded`, is known now; true when
// it is made (or none is owed): the field owes none any more.
bool make_operand_check(AsmContext& cx, const OperandCheck& c, const AsmExpr* folded);
void trace_items(AsmContext& cx, std::FILE* out, const std::vector<ItemField>& fields);

// What a settled statement record's item holds: the current byte values of
// its fields, most significant bit first, in a 6-byte buffer (*end_bit gets
// the highest end bit of its fields), and the instruction number it was
// encoded as (-1: none). The span code, the listing and the object writer
// read items through these.
std::vector<uint8_t> item_bits(AsmContext& cx, const StatementRecord& item, int* end_bit);
int item_instruction_number(const StatementRecord& r);
// The instruction table's entry of an instruction number (null: none), the
// context's instruction_entry.
const void* instruction_table_entry(AsmContext& cx, int number);

// Instruction numbers the assembler's own code makes or looks for.
inline constexpr int kInstrDjnz = 325;
inline constexpr int kInstrJr = 327;
inline constexpr int kInstrJp = 328;
inline constexpr int kInstrLdir = 371;

// Branch padding (.PADBRANCH): the mode each item closed takes, and whether
// an item carries its pad byte (words[2], set by the layout at the end).
// In line: the streamed output and the listing ask for every item.
void set_padbranch_mode(AsmContext& cx, int mode);
inline bool item_is_padded(const StatementRecord& r) { return r.kind == STMT_ITEM && r.words[2] != 0; }
inline int item_size_without_pad(const StatementRecord& r) { return item_is_padded(r) ? r.size - 1 : r.size; }
