// Structured assembly: conditions, the block stack, generated labels and
// the jumps between them. The jumps are made short where they can be; the
// layout lets them grow at the end when their targets are out of reach.
//
// Layer: statements (README.md).
#include "structured.h"

#include <cstdio>

#include "directive_state.h"
#include "items.h"
#include "messages.h"
#include "parser_actions.h"
#include "symbols.h"

namespace {

// Turns block directives into labels, compares and Z80 jumps as the grammar actions run. Condition
// actions leave a number in their result, and sa_compare also leaves a CP in cx.statement_fields;
// the block action that uses it must close that CP before it emits a jump, because
// emit_structured_branch empties those fields. Opening a block pushes a StructuredBlock whose
// labels the later directives define and jump to, and the closing directive pops it. Tests that
// guard a body are inverted, so the jump is taken when the condition fails. The block stack, label
// counter and scratch record are shared through DirectiveState.
enum BlockKind { kIf = 0, kWhile = 1, kRepeat = 2 };
constexpr int kInstrCp = 357;

// A condition's record: number = the condition value, spare[0] = 1 for a
// comparison (its CP waits in the statement's pending fields).
bool is_comparison(const TokenValue& condition) { return condition.spare[0] == 1; }

// Bits are numbered from the most significant bit of the first byte, so 0 to 7 is the opcode byte
// and 8 to 15 the byte after it.
void fixed(AsmContext& cx, TokenValue& record, int first, int last, int32_t value) {
  add_pack_action(cx, record, first, 0, last, 0, make_const(value));
}

void operand_result(AsmContext& cx, TokenValue& r) { set_reduction_value(cx, &r); }

// Closes the compare that the condition assembled as an item of its own.
void close_compare(AsmContext& cx, const TokenValue& condition) {
  // A flag condition assembles no CP, so there is nothing to close for it.
  if (!is_comparison(condition)) return;
  cx.current_instruction = kInstrCp;
  close_item(cx);
}

void define_here(AsmContext& cx, const ExprRef& label) {
  if (label && label->symbol) define_label_entry(cx, label->symbol, SCOPE_LOCAL);
}

void jump(AsmContext& cx, const ExprRef& target) { emit_structured_branch(cx, 0, false, target); }

DirectiveState& state(AsmContext& cx) { return directive_state(cx); }

// The pointer leads into the stack itself: labels must be read through it before the block is
// popped. It is null when no block is open.
StructuredBlock* top(AsmContext& cx) {
  auto& blocks = state(cx).blocks;
  return blocks.empty() ? nullptr : &blocks.back();
}

void nesting_error(AsmContext& cx, const char* text) { asm_error(cx, 40, "%s", text); }

TokenValue& condition_of(AsmContext& cx, int index) { return rhs_value(cx, index); }

}  // namespace

TokenValue& branch_scratch(AsmContext& cx) { return directive_state(cx).branch_scratch; }

// With keep_open the fields stay in the record and only the instruction is noted; the caller then
// applies them and closes the item.
void emit_generated_jr(AsmContext& cx, bool keep_open, TokenValue& record) {
  cx.current_instruction = kInstrJr;
  if (!keep_open) {
    apply_pack_actions(cx, record, 0, 0);
    close_item(cx);
  }
}

void emit_generated_jp(AsmContext& cx, bool keep_open, TokenValue& record) {
  cx.current_instruction = kInstrJp;
  if (!keep_open) {
    apply_pack_actions(cx, record, 0, 0);
    close_item(cx);
  }
}

namespace {

// own_item closes this jump at once, which a sequence of two jumps needs for its first one.
// Otherwise the fields stay in the scratch record for emit_structured_branch to finish.
void short_jump(AsmContext& cx, int opcode, const ExprRef& target, bool own_item) {
  TokenValue& rec = branch_scratch(cx);
  add_pack_action(cx, rec, 0, 0, 7, 0, make_const(opcode));
  // JR counts from the address after itself, so the statement's size is added to its start: a
  // two-byte JR at 0x100 to 0x110 stores 0x110 - 0x102 = 0x0E.
  ExprRef here = make_expr(cx, OP_ADD, make_expr(cx, OP_PC), make_expr(cx, OP_STMT_SIZE));
  add_pack_action(cx, rec, 8, 0, 15, 0, make_expr(cx, OP_SUB, target, here));
  emit_generated_jr(cx, !own_item, rec);
}

// Used for the parity and sign flags, for which the Z80 has no relative jump; the item is left
// open for emit_structured_branch.
void long_jump(AsmContext& cx, int opcode, const ExprRef& target) {
  TokenValue& rec = branch_scratch(cx);
  add_pack_action(cx, rec, 0, 0, 7, 0, make_const(opcode));
  add_address_field(cx, rec, target, 1);
  emit_generated_jp(cx, true, rec);
}

}  // namespace

void encode_structured_branch(AsmContext& cx, const ExprRef& target, int32_t condition, const std::string& new_label) {
  if (uint32_t(condition) >= 0xC0000000u && uint32_t(condition) <= 0xC7000000u) {
    static const int kCodes[] = {0x20, 0x28, 0x30, 0x38, 0xE2, 0xEA, 0xF2, 0xFA};
    // The top byte less 0xC0 is the index into the opcodes: 0xC1000000 gives 1, which is 0x28, JR
    // Z. Indexes 0 to 3 have a short form, 4 to 7 need JP.
    int i = int((uint32_t(condition) >> 24) - 0xC0);
    if (i < 4) short_jump(cx, kCodes[i], target, false);
    else long_jump(cx, kCodes[i], target);
    return;
  }
  switch (condition) {
    case 0: short_jump(cx, 0x18, target, false); break;
    case 1: short_jump(cx, 0x28, target, false); break;
    case 2: short_jump(cx, 0x20, target, false); break;
    // After CP, greater means neither zero nor carry. With A = 5 against 5, JR Z skips to the own
    // label; with 6, JR NC reaches the target; with 4, carry is set and both jumps fall through.
    // Both items are closed here because the label must stand after them.
    case 3: {
      TokenValue label;
      store_generated_label(cx, label, new_label);
      SymbolEntry* s = sym_lookup(cx, new_label, SYM_UNDEFINED);
      if (!s) s = sym_add(cx, new_label, SYM_UNDEFINED);
      label.symbol = s;
      short_jump(cx, 0x28, make_symbol_ref(cx, s), true);
      short_jump(cx, 0x30, target, true);
      define_generated_label(cx, label);
      break;
    }
    case 4: short_jump(cx, 0x38, target, false); break;
    case 5: short_jump(cx, 0x30, target, false); break;
    // Less or equal is zero or carry, so two jumps share one target and no extra label is needed.
    // The second stays open for the caller.
    case 6:
      short_jump(cx, 0x28, target, true);
      short_jump(cx, 0x38, target, false);
      break;
    default: break;
  }
}

void store_generated_label(AsmContext&, TokenValue& operand, const std::string& name) { operand.text = name; }

// The symbol is used when the caller has set it; otherwise the name is looked up, and added if the
// table has no such entry.
void define_generated_label(AsmContext& cx, TokenValue& operand) {
  SymbolEntry* s = operand.symbol;
  if (!s) s = sym_lookup(cx, operand.text, SYM_UNDEFINED);
  if (!s) s = sym_add(cx, operand.text, SYM_UNDEFINED);
  if (s) define_label_entry(cx, s, SCOPE_LOCAL);
}

// Relations pair up as 1 with 2, 3 with 6 and 4 with 5. Condition 0, the unconditional jump, has
// no opposite and comes back unchanged.
int32_t invert_condition(int32_t condition) {
  switch (condition) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 6;
    case 6: return 3;
    case 4: return 5;
    case 5: return 4;
    default: break;
  }
  uint32_t c = uint32_t(condition);
  // Opposite flags differ only in the lowest bit of the code, so one XOR swaps them: 0xC2000000
  // (NC) becomes 0xC3000000 (C).
  if (c >= 0xC0000000u && c <= 0xC7000000u && (c & 0x00FFFFFFu) == 0) return int32_t(c ^ 0x01000000u);
  return condition;
}

ExprRef new_generated_label(AsmContext& cx) {
  char name[32];
  // The counter is shared with the own labels of emit_structured_branch, so the two never take the
  // same number. Number 7 gives "_L000007".
  std::snprintf(name, sizeof name, "_L%06ld", long(state(cx).generated_labels++));
  SymbolEntry* s = sym_lookup(cx, name, SYM_UNDEFINED);
  if (!s) s = sym_add(cx, name, SYM_UNDEFINED);
  return make_symbol_ref(cx, s);
}

void emit_structured_branch(AsmContext& cx, int32_t condition, bool invert, const ExprRef& target) {
  // Inverting comes before the label test below: a block opened on relation 6 is emitted as
  // relation 3 and so needs the extra label.
  if (invert) condition = invert_condition(condition);
  // Fields still pending here are dropped, so a CP must already be closed or set aside by the
  // caller.
  cx.statement_fields.clear();
  TokenValue& record = branch_scratch(cx);
  record.pack.clear();
  std::string own_label;
  if (condition == 3) {
    // Greater-than takes two jumps around a label of its own.
    char name[32];
    std::snprintf(name, sizeof name, "_L%06ld", long(state(cx).generated_labels++));
    own_label = name;
  }
  encode_structured_branch(cx, target, condition, own_label);
  // Finishes the jump that the encoder left open. For a condition value it does not know, nothing
  // was packed and no item is made.
  if (!record.pack.empty()) {
    apply_pack_actions(cx, record, 0, 0);
    close_item(cx);
  }
}

// Reports each block still open, innermost first, and leaves the stack empty.
void check_open_blocks_at_end(AsmContext& cx) {
  auto& blocks = state(cx).blocks;
  while (!blocks.empty()) {
    switch (blocks.back().kind) {
      case kIf: phase_error(cx, 45, "Missing .$endif at end-of-file"); break;
      case kWhile: phase_error(cx, 46, "Missing .$wend at end-of-file"); break;
      default: phase_error(cx, 47, "Missing .$repeat at end-of-file"); break;
    }
    blocks.pop_back();
  }
}

// Names the innermost open block only and does not pop it, so the stack is the same afterwards.
void check_mismatched_block(AsmContext& cx) {
  StructuredBlock* b = top(cx);
  if (!b) return;
  switch (b->kind) {
    case kIf: phase_error(cx, 40, "Mismatched .$IF/.$ENDIF pair."); break;
    case kWhile: phase_error(cx, 40, "Mismatched .$WHILE/.$WEND pair."); break;
    default: phase_error(cx, 40, "Mismatched .$REPEAT/.$UNTIL pair."); break;
  }
}

// ---------------------------------------------------------------- conditions

void sa_flag(AsmContext& cx, int code) {
  TokenValue& r = fresh_result(cx);
  // The code goes into the top byte, which keeps flags apart from the small relation numbers: code
  // 3 gives 0xC3000000.
  r.number = int32_t(0xC0000000u + (uint32_t(code) << 24));
  operand_result(cx, r);
}

void sa_relation(AsmContext& cx, int relation) {
  TokenValue& r = fresh_result(cx);
  r.number = relation;
  operand_result(cx, r);
}

// CP r: 10111 and the register code.
void sa_register(AsmContext& cx, int code) {
  TokenValue& r = fresh_result(cx);
  fixed(cx, r, 0, 4, 0x17);
  // Register code 2 gives 10111 010, which is 0xBA, CP D.
  fixed(cx, r, 5, 7, code);
  operand_result(cx, r);
}

void sa_immediate(AsmContext& cx, int) {
  ExprRef value = rhs_value(cx, 1).expr;
  TokenValue& r = fresh_result(cx);
  fixed(cx, r, 0, 7, 0xFE);
  // The mask reduces the value to one byte, so -1 is stored as 0xFF.
  add_pack_action(cx, r, 8, 0, 15, 0, make_expr(cx, OP_AND, value, make_const(255)));
  operand_result(cx, r);
}

void sa_indirect_hl(AsmContext& cx, int) {
  TokenValue& r = fresh_result(cx);
  fixed(cx, r, 0, 7, 0xBE);
  operand_result(cx, r);
}

// "(" IX "+" n ")" and "(" IX "-" n ")".
void sa_indexed(AsmContext& cx, int prefix) {
  ExprRef d = rhs_value(cx, 4).expr;
  // The sign of the prefix carries the operator. For (IX-5) the prefix is -0xDD and the
  // displacement becomes -5, stored as 0xFB, so the bytes are DD BE FB.
  if (prefix < 0) d = make_expr(cx, OP_NEG, d);
  TokenValue& r = fresh_result(cx);
  fixed(cx, r, 0, 7, prefix < 0 ? -prefix : prefix);
  fixed(cx, r, 8, 15, 0xBE);
  add_pack_action(cx, r, 16, 0, 23, 0, make_expr(cx, OP_AND, d, make_const(255)));
  operand_result(cx, r);
}

void sa_index_half(AsmContext& cx, int which) {
  // The prefix byte makes CP H and CP L (0xBC, 0xBD) act on the halves of IX or IY: which = 2
  // gives FD BC. The argument indexes both tables and must be 0 to 3.
  static const int kPrefix[] = {0xDD, 0xDD, 0xFD, 0xFD};
  static const int kCode[] = {0xBC, 0xBD, 0xBC, 0xBD};
  TokenValue& r = fresh_result(cx);
  fixed(cx, r, 0, 7, kPrefix[which]);
  fixed(cx, r, 8, 15, kCode[which]);
  operand_result(cx, r);
}

// "(" flag ")"
void sa_flag_condition(AsmContext& cx, int) {
  TokenValue& r = fresh_result(cx);
  r.number = rhs_value(cx, 2).number;
  operand_result(cx, r);
}

// "(" A relation operand ")": the CP is assembled into the pending fields.
void sa_compare(AsmContext& cx, int) {
  const int32_t relation = rhs_value(cx, 3).number;
  // Empties the fields first, so that the pending item holds the bytes of the CP alone.
  cx.statement_fields.clear();
  apply_pack_actions(cx, rhs_value(cx, 4), 0, 0);
  cx.operand_number = 1;
  cx.current_instruction = kInstrCp;
  TokenValue& r = fresh_result(cx);
  r.number = relation;
  // Tells close_compare that a CP is waiting; without this mark the next branch would clear it
  // unassembled.
  r.spare[0] = 1;
  operand_result(cx, r);
}

// ---------------------------------------------------------------- blocks

void sa_if(AsmContext& cx, int) {
  TokenValue& c = condition_of(cx, 2);
  // The CP has to be an item before the jump, both because it sets the flags and because emitting
  // the jump clears the pending fields.
  close_compare(cx, c);
  StructuredBlock b;
  b.kind = kIf;
  b.exit_label = new_generated_label(cx);
  b.next_label = new_generated_label(cx);
  // Copied before the block is moved onto the stack, since the local block no longer holds its
  // labels after that.
  ExprRef next = b.next_label;
  state(cx).blocks.push_back(std::move(b));
  emit_structured_branch(cx, c.number, true, next);
}

void sa_elseif(AsmContext& cx, int) {
  StructuredBlock* b = top(cx);
  if (!b) return nesting_error(cx, "No previous .$IF statement");
  if (b->kind == kWhile) return nesting_error(cx, "Illegal nesting of .$IF/.$ELSE/.$ELSEIF inside .$WHILE loop");
  if (b->kind == kRepeat) return nesting_error(cx, "Illegal nesting of .$IF/.$ELSE/.$ELSEIF inside .$REPEAT loop");
  TokenValue& c = condition_of(cx, 2);
  const int32_t condition = c.number;
  // The compare follows the label of its own branch: it waits while the
  // jump to the end and the label are placed.
  std::vector<ItemField> compare;
  int32_t compare_instruction = cx.current_instruction;
  // jump() clears the pending fields through emit_structured_branch, so a CP left there would be
  // lost.
  if (is_comparison(c)) compare = std::move(cx.statement_fields);
  cx.statement_fields.clear();
  ExprRef exit = b->exit_label;
  jump(cx, exit);
  b = top(cx);
  // A failed test of the arm before lands here, behind the jump that ends that arm's body. The
  // block then gets a fresh next label for this arm's own test.
  define_here(cx, b->next_label);
  b->next_label = new_generated_label(cx);
  ExprRef next = b->next_label;
  if (is_comparison(c)) {
    cx.statement_fields = std::move(compare);
    cx.current_instruction = compare_instruction;
    close_compare(cx, c);
  }
  emit_structured_branch(cx, condition, true, next);
}

void sa_else(AsmContext& cx, int) {
  StructuredBlock* b = top(cx);
  if (!b || b->kind != kIf) return;
  ExprRef exit = b->exit_label;
  jump(cx, exit);
  b = top(cx);
  define_here(cx, b->next_label);
  // Records that next_label is now defined, so that sa_endif does not define it a second time.
  b->else_seen = 1;
}

void sa_endif(AsmContext& cx, int) {
  StructuredBlock* b = top(cx);
  if (!b || b->kind != kIf) return;
  // Without an ELSE the last failed test still needs a place to land, which is the end of the
  // block. Defining the label again after an ELSE would report it as already defined.
  if (!b->else_seen) define_here(cx, b->next_label);
  define_here(cx, b->exit_label);
  state(cx).blocks.pop_back();
}

void sa_while(AsmContext& cx, int) {
  TokenValue& c = condition_of(cx, 2);
  StructuredBlock b;
  b.kind = kWhile;
  b.top_label = new_generated_label(cx);
  b.next_label = new_generated_label(cx);
  b.exit_label = new_generated_label(cx);
  ExprRef exit = b.exit_label;
  ExprRef loop_top = b.top_label;
  state(cx).blocks.push_back(std::move(b));
  // The compare waits in the pending fields while the top label is placed.
  std::vector<ItemField> compare = std::move(cx.statement_fields);
  int32_t compare_instruction = cx.current_instruction;
  cx.statement_fields.clear();
  // The top label stands before the CP, so each pass compares again instead of testing stale
  // flags.
  define_here(cx, loop_top);
  cx.statement_fields = std::move(compare);
  cx.current_instruction = compare_instruction;
  close_compare(cx, c);
  emit_structured_branch(cx, c.number, true, exit);
}

void sa_wend(AsmContext& cx, int) {
  StructuredBlock* b = top(cx);
  if (!b) return nesting_error(cx, "No previous .$WHILE statement");
  if (b->kind == kIf) return nesting_error(cx, "Illegal nesting of .WHILE inside .$IF/.$ELSE/.$ELSEIF");
  if (b->kind == kRepeat) return nesting_error(cx, "Illegal nesting of .$WHILE inside .$REPEAT loop");
  define_here(cx, b->next_label);
  ExprRef loop_top = b->top_label;
  jump(cx, loop_top);
  // Defined behind the jump back, so that a failed test and .$BREAK both leave the loop.
  define_here(cx, top(cx)->exit_label);
  state(cx).blocks.pop_back();
}

void sa_repeat(AsmContext& cx, int) {
  StructuredBlock b;
  b.kind = kRepeat;
  b.top_label = new_generated_label(cx);
  b.next_label = new_generated_label(cx);
  b.exit_label = new_generated_label(cx);
  ExprRef loop_top = b.top_label;
  state(cx).blocks.push_back(std::move(b));
  define_here(cx, loop_top);
}

void sa_until(AsmContext& cx, int) {
  StructuredBlock* b = top(cx);
  if (!b) return nesting_error(cx, "No previous .$REPEAT statement");
  if (b->kind == kIf) return nesting_error(cx, "Illegal nesting of .$REPEAT inside .$IF/.$ELSE/.$ELSEIF");
  if (b->kind == kWhile) return nesting_error(cx, "Illegal nesting of .$REPEAT inside .$WHILE loop");
  TokenValue& c = condition_of(cx, 2);
  std::vector<ItemField> compare = std::move(cx.statement_fields);
  int32_t compare_instruction = cx.current_instruction;
  cx.statement_fields.clear();
  // The label stands before the CP, so a .$CONTINUE that jumps here runs the comparison before the
  // closing test.
  define_here(cx, b->next_label);
  cx.statement_fields = std::move(compare);
  cx.current_instruction = compare_instruction;
  close_compare(cx, c);
  ExprRef loop_top = top(cx)->top_label;
  // Loops while the condition is false: relation 1 is inverted to 2 and becomes JR NZ to the top.
  // When it holds, control falls through to the exit label.
  emit_structured_branch(cx, c.number, true, loop_top);
  define_here(cx, top(cx)->exit_label);
  state(cx).blocks.pop_back();
}

// .$BREAK, .$BREAK .$IF condition.
void sa_break(AsmContext& cx, int conditional) {
  StructuredBlock* b = top(cx);
  // Only the innermost block is looked at, so an open .$IF on top refuses the directive even when
  // a loop encloses it.
  if (!b || b->kind == kIf) return nesting_error(cx, "Illegal placement of .$break");
  ExprRef exit = b->exit_label;
  if (!conditional) return jump(cx, exit);
  TokenValue& c = condition_of(cx, 3);
  close_compare(cx, c);
  // Not inverted, unlike the block tests: the jump itself is what should happen when the condition
  // holds.
  emit_structured_branch(cx, c.number, false, exit);
}

// .$CONTINUE, .$CONTINUE .$IF condition: a WHILE re-tests at its top, a
// REPEAT goes to its closing test.
void sa_continue(AsmContext& cx, int conditional) {
  StructuredBlock* b = top(cx);
  if (!b || b->kind == kIf) return nesting_error(cx, "Illegal placement of .$continue");
  ExprRef target = b->kind == kWhile ? b->top_label : b->next_label;
  if (!conditional) return jump(cx, target);
  TokenValue& c = condition_of(cx, 3);
  close_compare(cx, c);
  emit_structured_branch(cx, c.number, false, target);
}
