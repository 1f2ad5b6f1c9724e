// The assignment actions (rules 49 to 110): one row per form, run by one
// routine. The linearizer puts the source before the destination, so in
// ASSIGN source destination $2 is the source and $3 the destination, and in
// the fused forms ASSIGN ADD a b destination $3 and $4 are the operands and
// $5 the destination. Every row emits its operations destination first and
// passes the destination up.
#include "action_support.h"

namespace velmora::cg::act {

namespace {

enum class Form : uint8_t {
  Move,        // one operation (destination, source)
  Widen,       // the signed or unsigned widening by the source's signedness
  FusedSame,   // ADD or SUB of the destination's width into the destination
  FusedOther,  // ADD or SUB in a temporary of the operands' width, then converted
  FieldFused,  // ADD or SUB brought to 24 bits and stored into a bit field
  FieldByte,   // a 1- or 8-bit value stored into a bit field through 24 bits
  FieldUnit,   // a 16- or 24-bit value stored by the bit-field unit's store
  Field32,     // a 32-bit value cut to 24 bits and stored into a bit field
  Block,       // BLOCKMOVE of the destination's size
};

struct AssignRow {
  int rule;
  Form form;
  int op;    // Move: the operation; FusedSame, FusedOther, FieldFused: ADD or SUB (node class)
  int from;  // the operands' width in bits
  int to;    // the destination's width in bits
};

using F = Form;
constexpr int A = ir::nk::ADD, S = ir::nk::SUB;
// The rows by rule; op is an operation number for Move, the node class for
// the fused forms.
constexpr AssignRow kAssignRows[] = {
    {49, F::Move, opn::scalar(opn::MOVE, 8), 1, 1},
    {50, F::Move, opn::scalar8TOscalar1, 8, 1},
    {51, F::Move, opn::scalar16TOscalar1, 16, 1},
    {52, F::Move, opn::scalar24TOscalar1, 24, 1},
    {53, F::Move, opn::scalar32TOscalar1, 32, 1},
    {54, F::FieldByte, 0, 1, 0},
    {55, F::Widen, 0, 1, 8},
    {56, F::Move, opn::scalar(opn::MOVE, 8), 8, 8},
    {57, F::FusedSame, A, 8, 8},
    {58, F::FusedSame, S, 8, 8},
    {59, F::Move, opn::scalar16TOscalar8, 16, 8},
    {60, F::Move, opn::scalar24TOscalar8, 24, 8},
    {61, F::Move, opn::scalar32TOscalar8, 32, 8},
    {62, F::FusedOther, A, 32, 8},
    {63, F::FieldFused, A, 8, 0},
    {64, F::FieldFused, S, 8, 0},
    {65, F::FieldByte, 0, 8, 0},
    {66, F::Move, opn::scalar(opn::MOVE, 16), 16, 16},
    {67, F::FusedSame, A, 16, 16},
    {68, F::FusedOther, A, 8, 16},
    {69, F::FusedSame, S, 16, 16},
    {70, F::FusedOther, S, 8, 16},
    {71, F::Widen, 0, 8, 16},
    {72, F::Move, opn::scalar24TOscalar16, 24, 16},
    {73, F::Move, opn::scalar32TOscalar16, 32, 16},
    {74, F::FusedOther, A, 32, 16},
    {75, F::FieldFused, A, 16, 0},
    {76, F::FieldFused, S, 16, 0},
    {77, F::FieldUnit, 0, 16, 0},
    {78, F::Move, opn::scalar(opn::MOVE, 24), 24, 24},
    {79, F::FusedSame, A, 24, 24},
    {80, F::FusedOther, A, 8, 24},
    {81, F::FusedOther, A, 16, 24},
    {82, F::FusedOther, A, 32, 24},
    {83, F::FusedSame, S, 24, 24},
    {84, F::FusedOther, S, 8, 24},
    {85, F::FusedOther, S, 32, 24},
    {86, F::FusedOther, S, 16, 24},
    {87, F::Widen, 0, 8, 24},
    {88, F::Widen, 0, 16, 24},
    {89, F::Move, opn::scalar32TOscalar24, 32, 24},
    {90, F::FieldFused, A, 24, 0},
    {91, F::FieldFused, S, 24, 0},
    {92, F::FieldUnit, 0, 24, 0},
    {93, F::Move, opn::scalar(opn::MOVE, 32), 32, 32},
    {94, F::FusedSame, A, 32, 32},
    {95, F::FusedOther, A, 8, 32},
    {96, F::FusedOther, A, 16, 32},
    {97, F::FusedOther, A, 24, 32},
    {98, F::FusedSame, S, 32, 32},
    {99, F::FusedOther, S, 8, 32},
    {100, F::FusedOther, S, 16, 32},
    {101, F::FusedOther, S, 24, 32},
    {102, F::Widen, 0, 8, 32},
    {103, F::Widen, 0, 16, 32},
    {104, F::Widen, 0, 24, 32},
    {105, F::FieldFused, A, 32, 0},
    {106, F::FieldFused, S, 32, 0},
    {107, F::Field32, 0, 32, 0},
    {108, F::Move, opn::floating(opn::FMOVE, 32), 32, 32},
    {109, F::Move, opn::floating(opn::FMOVE, 64), 64, 64},
    {110, F::Block, opn::BLOCKMOVE, 0, 0},
};
constexpr int kFirstRule = 49;
static_assert(sizeof kAssignRows / sizeof kAssignRows[0] == 110 - kFirstRule + 1);
constexpr bool rows_in_order() {
  for (int i = 0; i < int(sizeof kAssignRows / sizeof kAssignRows[0]); ++i)
    if (kAssignRows[i].rule != kFirstRule + i) return false;
  return true;
}
static_assert(rows_in_order());

int arithmetic(int nodeClass, int bits) { return opn::scalar(nodeClass == ir::nk::ADD ? opn::ADD : opn::SUB, bits); }

// The bit-field store of a value of `bits` bits in the unit the bit-field
// size option chooses.
int field_store(CgContext& cx) {
  const int32_t unit = cx.keys[key::BitfieldSize];
  return opn::scalar(opn::BFSTORE, unit <= 8 ? 8 : unit <= 16 ? 16 : unit <= 24 ? 24 : 32);
}

void store_field(CgSelector& s, CgOperand& destination, const CgOperand& value, int operation) {
  CgOpArgs args;
  args.operands = {&destination, &value};
  args.numbers[0] = destination.bitOffset;
  args.numbers[1] = destination.bitWidth;
  gen_op(s.cx, operation, args);
}

// A value of `bits` bits in 24 bits (aux), for the 24-bit bit-field store.
const CgOperand& in_24_bits(CgSelector& s, const CgOperand& value, int bits) {
  if (bits == 24) return value;
  make_temp(s, s.aux(), 24);
  gen_op(s.cx, int_conversion(bits, 24, is_signed_type(value)), {&s.aux(), &value});
  return s.aux();
}

// A 32-bit frame variable, not volatile, whose four bytes (IX+d) or (IY+d)
// reach: what the shift and logic expansions change where it lies.
bool framed32(CgContext& cx, const CgOperand& o) {
  const bool indexBase =
      o.reg && (o.reg == cx.registerOperands[reg::IX].reg || o.reg == cx.registerOperands[reg::IY].reg);
  return o.mode == am::INDEXED && indexBase && o.value >= -128 && o.value + 3 <= 127 && !is_volatile_operand(o);
}

// The operation before the move, stepping over line marks; null for none.
CgOperation* last_operation(CgOperation* o) {
  while (o && o->number == opn::DEBUG) o = o->prev;
  return o;
}

// A pseudo register of the selection's own: not a register variable's.
bool is_selection_temporary(const CgOperand& t) {
  return t.mode == am::REGDIR && t.reg && t.reg->kind == 3 && !t.reg->variables;
}

// The operation defines the temporary t (its result is t's register).
bool defines(const CgOperation* o, const CgOperand& t) {
  return o && o->descriptor && is_selection_temporary(t) && o->descriptor->result_operand == 0 && o->operands[0] &&
         o->operands[0]->mode == am::REGDIR && o->operands[0]->reg == t.reg;
}

bool is_right_shift32(const CgOperation* o) {
  return o->number == opn::scalar(opn::SHRU, 32) || o->number == opn::scalar(opn::SHRS, 32);
}
bool is_logic32(const CgOperation* o) {
  return o->number == opn::scalar(opn::AND, 32) || o->number == opn::scalar(opn::OR, 32) ||
         o->number == opn::scalar(opn::XOR, 32);
}

// x = x >> k, x = x op K (K a constant) and x = (x >> k) op K of a 32-bit
// frame variable x: the operations the selection made into temporaries
// take x itself as their destination (and the shifted x as the logic's
// operand), so that the expansions change x's bytes where they lie instead
// of loading, combining and storing the whole value. Each temporary is the
// value of one tree node and read once, by the operation after it, and K
// cannot be x, so x holding the shifted value before the logic changes
// nothing else (x is not volatile). True when the move is no longer needed.
bool into_place32(CgSelector& s, const CgOperand& destination, const CgOperand& value) {
  CgContext& cx = s.cx;
  if (value.mode != am::REGDIR || !value.reg || !framed32(cx, destination)) return false;
  CgOperation* last = last_operation(machine(cx).tail);
  if (!defines(last, value)) return false;
  CgOperand* x = last->operands[1];
  CgOperand* y = last->operands[2];
  if (!x || !y) return false;
  if (is_right_shift32(last)) {
    if (!same_operand(*x, destination) || y->mode != am::IMMSCALAR) return false;
    *last->operands[0] = destination;
    return true;
  }
  if (!is_logic32(last)) return false;
  if (x->mode == am::IMMSCALAR) std::swap(x, y);
  if (y->mode != am::IMMSCALAR) return false;
  if (same_operand(*x, destination)) {
    *last->operands[0] = destination;
    return true;
  }
  CgOperation* shift = last_operation(last->prev);
  if (!defines(shift, *x) || !is_right_shift32(shift) || !shift->operands[1] || !shift->operands[2] ||
      !same_operand(*shift->operands[1], destination) || shift->operands[2]->mode != am::IMMSCALAR)
    return false;
  // Without speed only a shift by one bit, the one shifted in place: its
  // four bytes in the frame take fewer bytes than the value's trip through
  // registers, even where the logic's call then loads it again. A longer
  // shift goes through registers, where the logic takes it.
  if (!cx.sw.optSpeed && shift->operands[2]->value != 1) return false;
  const CgOperand k = *y;
  *shift->operands[0] = destination;
  *last->operands[0] = destination;
  *last->operands[1] = destination;
  *last->operands[2] = k;
  return true;
}

}  // namespace

void assign(CgSelector& s, int32_t) {
  CgContext& cx = s.cx;
  const AssignRow& row = kAssignRows[s.rule - kFirstRule];
  const bool fused = row.form == F::FusedSame || row.form == F::FusedOther || row.form == F::FieldFused;
  CgOperand& destination = *arg(s, fused ? 5 : 3);
  CgOperand* a = arg(s, fused ? 3 : 2);
  CgOperand* b = fused ? arg(s, 4) : nullptr;
  switch (row.form) {
    case F::Move:
      if (s.rule == 93 && into_place32(s, destination, *a)) break;
      gen_op(cx, row.op, {&destination, a});
      break;
    case F::Widen: gen_op(cx, int_conversion(row.from, row.to, is_signed_type(*a)), {&destination, a}); break;
    case F::FusedSame: {
      CgOperand& r = fresh_result(s);
      if (folds(*a, *b)) {
        FOLD(cx, r, row.op, *a, b);
        gen_op(cx, opn::scalar(opn::MOVE, row.to), {&destination, &r});
      } else if (row.op == ir::nk::SUB && is_immediate_value(*a, 0)) {
        gen_op(cx, opn::scalar(opn::NEG, row.to), {&destination, b});
      } else {
        gen_op(cx, arithmetic(row.op, row.to), {&destination, a, b});
      }
      break;
    }
    case F::FusedOther: {
      CgOperand& t = fresh_result(s, 2);
      if (s.rule == 70 && folds(*a, *b)) {
        FOLD(cx, s.aux(), row.op, *a, b);
        gen_op(cx, opn::scalar(opn::MOVE, 16), {&destination, &s.aux()});
        break;
      }
      make_temp(s, t, row.from);
      if (s.rule == 70 && is_immediate_value(*a, 0)) gen_op(cx, opn::scalar(opn::NEG, 8), {&t, b});
      else gen_op(cx, arithmetic(row.op, row.from), {&t, a, b});
      gen_op(cx, int_conversion(row.from, row.to, is_signed_type(*a)), {&destination, &t});
      break;
    }
    case F::FieldFused: {
      CgOperand& r = fresh_result(s, 2);
      // Rule 63 folds an address plus a constant too.
      if (s.rule == 63 ? is_const_operand(*a) && is_const_operand(*b) : folds(*a, *b)) {
        FOLD(cx, r, row.op, *a, b);
      } else {
        make_temp(s, r, row.from);
        gen_op(cx, arithmetic(row.op, row.from), {&r, a, b});
      }
      r.type = a->type;
      destination.mode &= ~am::BITFIELD;
      store_field(s, destination, in_24_bits(s, r, row.from), opn::scalar(opn::BFSTORE, 24));
      break;
    }
    case F::FieldByte: {
      CgOperand& r = fresh_result(s);
      destination.mode &= ~am::BITFIELD;
      if (is_const_operand(*a)) {
        store_field(s, destination, *a, opn::scalar(opn::BFSTORE, 24));
      } else {
        make_temp(s, r, 24);
        gen_op(cx, int_conversion(8, 24, is_signed_type(*a)), {&r, a});
        store_field(s, destination, r, opn::scalar(opn::BFSTORE, 24));
      }
      break;
    }
    case F::FieldUnit:
      destination.mode &= ~am::BITFIELD;
      store_field(s, destination, *a, field_store(cx));
      break;
    case F::Field32: {
      CgOperand& r = fresh_result(s);
      destination.mode &= ~am::BITFIELD;
      make_temp(s, r, 24);
      gen_op(cx, opn::scalar32TOscalar24, {&r, a});
      store_field(s, destination, r, opn::scalar(opn::BFSTORE, 24));
      break;
    }
    case F::Block: {
      CgOperand& size = fresh_result(s);
      make_int_immediate(cx, size, destination.block_size);
      gen_block_move(s, destination, *a, size);
      break;
    }
  }
  leave(s, &destination);
}

}  // namespace velmora::cg::act
