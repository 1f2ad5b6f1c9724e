// The grammar's adapters to the instruction encoder: the encoder sees the
// parser's value stack, the form scratch records and the assembler's
// services only through EncoderHost, implemented here over AsmContext.
//
// An operand record is the TokenValue of its stack entry; its class code is
// kept in the record's first spare word.
//
// Layer: statements (README.md).
#include "statement_actions.h"

#include <optional>

#include "encoder/encoder.h"
#include "encoder/interpreter.h"
#include "expr.h"
#include "items.h"
#include "messages.h"
#include "parser.h"
#include "segments.h"
#include "values.h"

namespace {

TokenValue* tv(asm_encoder::Record* r) { return reinterpret_cast<TokenValue*>(r); }
asm_encoder::Record* rec(TokenValue* v) { return reinterpret_cast<asm_encoder::Record*>(v); }

class ParserHost final : public asm_encoder::EncoderHost {
 public:
  explicit ParserHost(AsmContext& cx) : cx_(cx), st_(parser_state(cx)) {}

  asm_encoder::Record* stack_value(int from_top) override { return rec(&st_.values[st_.depth - from_top]); }
  void set_reduction_value(asm_encoder::Record* record) override { st_.reduction = tv(record); }
  asm_encoder::Record* scratch(int index) override {
    st_.scratch_in_use |= 1u << index;
    return rec(&st_.form_scratch[index]);
  }
  void zero_scratch(int count) override {
    AsmParserState& st = st_;
    // Only records handed out since they were last emptied can hold anything.
    unsigned used = st.scratch_in_use & ((1u << count) - 1);
    st.scratch_in_use &= ~used;
    for (int i = 0; used; ++i, used >>= 1) {
      if (used & 1) clear_value(st.form_scratch[i]);
    }
  }

  int32_t class_code(asm_encoder::Record* r) override { return tv(r)->spare[0]; }
  void set_class_code(asm_encoder::Record* r, int32_t code) override { tv(r)->spare[0] = code; }
  std::optional<int32_t> constant_value(asm_encoder::Record* r) override {
    ExprRef& e = tv(r)->expr;
    if (!e) {
      return std::nullopt;
    }
    if (!is_const(e.get())) fold(e);  // a constant folds to itself
    return is_const(e.get()) ? std::optional<int32_t>(e->value) : std::nullopt;
  }
  bool is_absolute(asm_encoder::Record* r) override { return ::is_absolute(cx_, tv(r)->expr.get()) != 0; }
  void set_constant_value(asm_encoder::Record* r, int32_t value) override {
    // A register rule's code is the constant its token carries already, on
    // top of the stack: constants are never changed in place, so it is shared.
    const ExprRef& top = st_.values[st_.depth].expr;
    if (is_const(top.get()) && top->value == value) tv(r)->expr = top;
    else tv(r)->expr = make_const(value);
  }
  void copy_value(asm_encoder::Record* to, asm_encoder::Record* from) override { tv(to)->expr = tv(from)->expr; }

  void clear_pending(asm_encoder::Record* r) override { tv(r)->pack.clear(); }
  // The class's fields are the record's pending actions; the one built from
  // the operand's value (a checked class has one) carries the check to its
  // field.
  void defer_check(asm_encoder::Record* r, asm_encoder::ClassCheck check) override {
    const AsmExpr* operand = tv(r)->expr.get();
    for (AsmPackAction& a : tv(r)->pack) {
      if (!a.value || is_const(a.value.get())) continue;
      // The field holds the operand as written, or the operand negated or
      // mapped by the class (its first operand): the check is of the operand.
      uint8_t where;
      if (a.value.get() == operand) where = 0;
      else if ((a.value->op == OP_NEG || a.value->op == OP_MAP) && a.value->left == operand) where = kCheckInner;
      else continue;
      a.check = uint8_t(uint8_t(check) | where);
      a.check_operand = uint8_t(cx_.operand_number);
    }
  }
  void add_pack_action(asm_encoder::Record* r, asm_encoder::BitPosition first, asm_encoder::BitPosition last,
                       const asm_encoder::FieldValue& value) override {
    if (value.is_constant && !value.map) {
      ::add_constant_pack_action(cx_, *tv(r), first.base, first.per_position, last.base, last.per_position,
                                 value.constant);
      return;
    }
    add_expression_action(*tv(r), first, last, value);
  }
  // A class field's constant, queued straight from its descriptor.
  void add_constant_action(asm_encoder::Record* r, const asm_encoder::ClassField& f, int32_t value) {
    ::add_constant_pack_action(cx_, *tv(r), f.first, f.first_per_position, f.last, f.last_per_position, value);
  }
  // constant_value(r).value_or(0), with a constant value read at once.
  int32_t constant_code(asm_encoder::Record* r) {
    const ExprRef& e = tv(r)->expr;
    if (is_const(e.get())) return e->value;
    return constant_value(r).value_or(0);
  }
  void apply_pack_actions(asm_encoder::Record* r, int position, int) override {
    if (!tv(r)->pack.empty()) flush_pack_actions(cx_, *tv(r), position);
  }
  // Fixed fields flushed from an empty queue are placed newest first, so the
  // oldest wins where two overlap, as the flush would place them.
  bool place_fixed_fields(asm_encoder::Record* r, uint16_t begin, uint16_t count) {
    if (!tv(r)->pack.empty()) return false;
    for (int i = count - 1; i >= 0; --i) {
      const asm_encoder::FixedField& f = asm_encoder::kFixedFields[begin + i];
      place_constant_field(cx_, f.first, f.last - f.first + 1, f.value);
    }
    return true;
  }

  void asm_error(int number, const std::string& text) override { ::asm_error(cx_, number, "%s", text.c_str()); }
  void count_metric(int kind, const std::string& name) override { ::count_metric(cx_, kind, name); }
  bool counts_metrics() override { return cx_.settings.metrics; }
  int selected_cpu() override { return cx_.settings.cpu; }
  void mark_statement_code() override { item_add_size(cx_, 0); }
  int& operand_number() override { return cx_.operand_number; }
  int& current_instruction() override { return cx_.current_instruction; }

 private:
  __attribute__((noinline)) void fold(ExprRef& e) { eval_in_place(cx_, e); }

  // A field whose value is built from the operand's expression.
  __attribute__((noinline)) void add_expression_action(TokenValue& record, asm_encoder::BitPosition first,
                                                       asm_encoder::BitPosition last,
                                                       const asm_encoder::FieldValue& value) {
    ::add_pack_action(cx_, record, first.base, first.per_position, last.base, last.per_position,
                      field_value(record, value));
  }

  ExprRef field_value(const TokenValue& record, const asm_encoder::FieldValue& v) {
    if (v.is_constant) {
      return with_map(make_const(v.constant), v);
    }
    ExprRef e = record.expr ? record.expr : make_const(0);
    using asm_encoder::ValueOp;
    switch (v.op) {
      case ValueOp::None: break;
      case ValueOp::Low8: e = make_expr(cx_, OP_AND, e, shared_const(cx_, 255)); break;
      case ValueOp::Shift8: e = make_expr(cx_, OP_SHR, e, shared_const(cx_, 8)); break;
      case ValueOp::Shift8Low8:
        e = make_expr(cx_, OP_AND, make_expr(cx_, OP_SHR, e, shared_const(cx_, 8)), shared_const(cx_, 255));
        break;
      case ValueOp::Shift16: e = make_expr(cx_, OP_SHR, e, shared_const(cx_, 16)); break;
      case ValueOp::Negate: e = make_expr(cx_, OP_NEG, e); break;
      case ValueOp::Relative:
        e = make_expr(cx_, OP_SUB, e, make_expr(cx_, OP_ADD, make_expr(cx_, OP_PC), make_expr(cx_, OP_STMT_SIZE)));
        break;
    }
    return with_map(e, v);
  }

  // A map becomes the expression's MAP operator over its pairs.
  ExprRef with_map(ExprRef e, const asm_encoder::FieldValue& v) {
    if (!v.map || v.map_count == 0) {
      return e;
    }
    ExprRef pairs;
    for (int i = 0; i < v.map_count; ++i) {
      ExprRef pair = make_expr(cx_, OP_MAP_PAIR, make_const(v.map[i].key), make_const(v.map[i].value));
      pairs = pairs ? make_expr(cx_, OP_OR, pairs, pair) : pair;
    }
    return make_expr(cx_, OP_MAP, e, pairs);
  }

  AsmContext& cx_;
  AsmParserState& st_;
};

}  // namespace

void enc_class_handler(AsmContext& cx, int class_id) {
  ParserHost host(cx);
  asm_encoder::interpret::run_class_handler(host, class_id);
}

void enc_class_error(AsmContext& cx, int class_id) {
  ParserHost host(cx);
  asm_encoder::interpret::run_class_error(host, class_id);
}

void enc_register_code(AsmContext& cx, int code) {
  AsmParserState& st = parser_state(cx);
  if (st.rule_length != 1) {
    ParserHost host(cx);
    asm_encoder::interpret::register_code_action(host, code);
    return;
  }
  // A register rule has the register alone on its right side, and the left
  // side takes its slot: the record the interpreter's register action makes
  // in scratch record 0 (the code as a constant and as the class code,
  // nothing else), which the parser would copy there, is made in the slot.
  TokenValue& slot = st.values[st.depth];
  if (!is_const(slot.expr.get()) || slot.expr->value != code) slot.expr = make_const(code);
  slot.symbol = nullptr;
  slot.text.clear();
  slot.number = 0;
  slot.spare[0] = code;
  slot.spare[1] = slot.spare[2] = slot.spare[3] = 0;
  slot.pack.clear();
  st.reduction = &slot;
}

void enc_form(AsmContext& cx, int form_id) {
  ParserHost host(cx);
  asm_encoder::interpret::run_form(host, form_id);
}

void enc_suffix(AsmContext& cx, int suffix) {
  ParserHost host(cx);
  asm_encoder::interpret::pack_suffix(host, static_cast<asm_encoder::Suffix>(suffix));
}

void enc_suffix_group(AsmContext& cx, int) {
  ParserHost host(cx);
  asm_encoder::interpret::end_suffixed_group(host);
}

void enc_close(AsmContext& cx, int close_id) {
  ParserHost host(cx);
  asm_encoder::interpret::run_close_action(host, close_id);
}
