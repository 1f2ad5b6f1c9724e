// The arithmetic and logic actions (rules 111 to 173): the operators of one
// class (one bit, 8, 16, 24 and 32 bits, float) whose operands the grammar
// has already brought to that class. The operator is the node class of the
// rule's first token; the width is the rule's argument. Each action folds
// constants, applies the identities of its operator, and otherwise emits one
// operation into a fresh temporary. The result always carries the type of
// the left operand (of the operand, for the unary ones).
#include "action_support.h"

namespace velmora::cg::act {

using ir::nk::ADD;
using ir::nk::SUB;

namespace {

int operator_of(CgSelector& s) { return int(arg(s, 1)->opFlags); }

// Multiplication's operand order, by width and kind: swapped (temporary,
// right, left) when the left operand is a constant.
bool multiply_swaps(int bits, bool fract, bool isSigned) {
  switch (bits) {
    case 8: return fract;
    case 16:
    case 24: return !fract && isSigned;
    default: return !fract;
  }
}

void emit_binary(CgSelector& s, int operation, CgOperand& t, const CgOperand& left, const CgOperand& right,
                 bool swapConstantLeft) {
  if (swapConstantLeft && is_const_operand(left)) gen_op(s.cx, operation, {&t, &right, &left});
  else gen_op(s.cx, operation, {&t, &left, &right});
}

void zero_result(CgSelector& s, CgOperand& r) { make_int_immediate(s.cx, r, 0); }

// A division or remainder by the constant 0: reported, and the value is 0
// so that the statement still selects.
void divided_by_zero(CgSelector& s, CgOperand& r) {
  diagnostic(s.cx, 24, 0);
  zero_result(s, r);
}

// k when the divisor is the immediate 2^k with 1 <= k <= limit, else 0;
// the exponent is left in the auxiliary record.
int divisor_exponent(CgSelector& s, const CgOperand& divisor, int limit) {
  if (!is_power_of_two_immediate(divisor, 1, limit)) return 0;
  CgOperand d = divisor;
  immediate_log2(s.cx, s.aux(), d);
  return s.aux().value;
}

// The binary integer operator of width N: the first case that applies.
void integer_binary(CgSelector& s, int op, int N, const CgOperand& left, const CgOperand& right, CgOperand& r) {
  CgContext& cx = s.cx;
  const bool leftSigned = is_signed_type(left);
  if (folds(left, right)) {
    FOLD(cx, r, op, left, &right);
    return;
  }
  switch (op) {
    case ADD:
      if (is_immediate_value(left, 0)) {
        r = right;
      } else if (is_immediate_value(right, 0)) {
        r = left;
      } else {
        make_temp(s, r, N);
        emit_binary(s, opn::scalar(opn::ADD, N), r, left, right, true);
      }
      return;
    case SUB:
      if (is_immediate_value(right, 0)) {
        r = left;
      } else if (is_immediate_value(left, 0)) {
        make_temp(s, r, N);
        gen_op(cx, opn::scalar(opn::NEG, N), {&r, &right});
      } else {
        make_temp(s, r, N);
        gen_op(cx, opn::scalar(opn::SUB, N), {&r, &left, &right});
      }
      return;
    case ir::nk::MUL: {
      if (is_immediate_value(left, 1)) {
        r = right;
        return;
      }
      if (is_immediate_value(right, 1)) {
        r = left;
        return;
      }
      if (is_immediate_value(left, 0) || is_immediate_value(right, 0)) {
        zero_result(s, r);
        return;
      }
      make_temp(s, r, N);
      const bool fract = is_fixed_or_float_immediate(left);
      if (fract) {
        emit_binary(s, opn::fract_mul(leftSigned, N), r, left, right, multiply_swaps(N, true, leftSigned));
        return;
      }
      if (is_const_operand(right) && gen_multiply_by_constant(s, r, left, right)) return;
      if (is_const_operand(left) && gen_multiply_by_constant(s, r, right, left)) return;
      emit_binary(s, opn::scalar(leftSigned ? opn::MULS : opn::MULU, N), r, left, right,
                  multiply_swaps(N, false, leftSigned));
      return;
    }
    case ir::nk::DIV: {
      const int K = N == 8 ? 8 : N == 32 ? 32 : 16;
      if (is_immediate_value(right, 1)) {
        r = left;
      } else if (is_immediate_value(left, 0)) {
        zero_result(s, r);
      } else if (is_immediate_value(right, 0)) {
        divided_by_zero(s, r);
      } else if (is_fixed_or_float_immediate(left)) {
        make_temp(s, r, N);
        gen_op(cx, opn::fract_div(leftSigned, N), {&r, &left, &right});
      } else if (!leftSigned && divisor_exponent(s, right, K)) {
        make_temp(s, r, N);
        gen_op(cx, opn::scalar(opn::SHRU, N), {&r, &left, &s.aux()});
      } else {
        make_temp(s, r, N);
        gen_op(cx, opn::scalar(leftSigned ? opn::DIVS : opn::DIVU, N), {&r, &left, &right});
      }
      return;
    }
    case ir::nk::REM:
      if (is_immediate_value(left, 0)) {
        zero_result(s, r);
      } else if (is_immediate_value(right, 0)) {
        divided_by_zero(s, r);
      } else if (is_immediate_value(right, 1)) {
        zero_result(s, r);
      } else if (const int k = leftSigned ? 0 : divisor_exponent(s, right, N)) {
        if (k == N) {
          r = left;
        } else {
          make_int_immediate(cx, s.aux(), int32_t((uint32_t(1) << k) - 1u));
          make_temp(s, r, N);
          gen_op(cx, opn::scalar(opn::AND, N), {&r, &left, &s.aux()});
        }
      } else {
        make_temp(s, r, N);
        gen_op(cx, opn::scalar(leftSigned ? opn::REMS : opn::REMU, N), {&r, &left, &right});
      }
      return;
    case ir::nk::AND:
    case ir::nk::OR:
    case ir::nk::XOR: {
      const opn::Scalar k = op == ir::nk::AND ? opn::AND : op == ir::nk::OR ? opn::OR : opn::XOR;
      make_temp(s, r, N);
      emit_binary(s, opn::scalar(k, N), r, left, right, true);
      return;
    }
    case ir::nk::SHL:
      make_temp(s, r, N);
      gen_op(cx, opn::scalar(opn::SHL, N), {&r, &left, &right});
      return;
    case ir::nk::SHR:
      make_temp(s, r, N);
      gen_op(cx, opn::scalar(leftSigned ? opn::SHRS : opn::SHRU, N), {&r, &left, &right});
      return;
    default: internal_error(cx, 5, 3);
  }
}

}  // namespace

void int_binary(CgSelector& s, int32_t bits) {
  const CgOperand &left = *arg(s, 2), &right = *arg(s, 3);
  CgOperand& r = fresh_result(s, 2);
  integer_binary(s, operator_of(s), bits, left, right, r);
  r.type = left.type;
  leave(s, &r);
}

void int_unary(CgSelector& s, int32_t bits) {
  const CgOperand& operand = *arg(s, 2);
  const int op = operator_of(s);
  CgOperand& r = fresh_result(s);
  if (folds(operand)) {
    FOLD(s.cx, r, op, operand, nullptr);
  } else {
    make_temp(s, r, bits);
    gen_op(s.cx, opn::scalar(op == ir::nk::COMP ? opn::NOT : opn::NEG, bits), {&r, &operand});
  }
  r.type = operand.type;
  leave(s, &r);
}

void bit_unary(CgSelector& s, int32_t) {
  const CgOperand& operand = *arg(s, 2);
  const int op = operator_of(s);
  CgOperand& r = fresh_result(s);
  if (folds(operand)) {
    FOLD(s.cx, r, op, operand, nullptr);
  } else {
    make_temp(s, r, 1);
    gen_op(s.cx, opn::scalarNOT1, {&r, &operand});  // for both: a one-bit value's negation is its complement
  }
  r.type = operand.type;
  leave(s, &r);
}

void bit_binary(CgSelector& s, int32_t) {
  const CgOperand &left = *arg(s, 2), &right = *arg(s, 3);
  const int op = operator_of(s);
  CgOperand& r = fresh_result(s);
  if (folds(left, right)) {
    FOLD(s.cx, r, op, left, &right);
  } else {
    make_temp(s, r, 1);
    const int operation = op == ir::nk::AND ? opn::scalarAND1 : op == ir::nk::OR ? opn::scalarOR1 : opn::scalarXOR1;
    emit_binary(s, operation, r, left, right, true);
  }
  r.type = left.type;
  leave(s, &r);
}

// The float64 rules emit the same 32-bit float operations as the float32
// ones; only the temporary's kind differs.
void float_unary(CgSelector& s, int32_t bits) {
  const CgOperand& operand = *arg(s, 2);
  CgOperand& r = fresh_result(s);
  if (is_const_operand(operand)) {
    fold_float(s.cx, r, ir::nk::NEGATE, operand, nullptr);
  } else {
    new_temp_register(s.cx, r, bits > 32 ? 0x20 : 0x10);
    gen_op(s.cx, opn::floating(opn::FNEG, 32), {&r, &operand});
  }
  r.type = operand.type;
  leave(s, &r);
}

void float_binary(CgSelector& s, int32_t bits) {
  const CgOperand &left = *arg(s, 2), &right = *arg(s, 3);
  const int op = operator_of(s);
  CgOperand& r = fresh_result(s);
  if (is_const_operand(left) && is_const_operand(right)) {
    fold_float(s.cx, r, op, left, &right);
  } else {
    new_temp_register(s.cx, r, bits > 32 ? 0x20 : 0x10);
    const opn::Float k = op == ADD ? opn::FADD : op == SUB ? opn::FSUB : op == ir::nk::MUL ? opn::FMUL : opn::FDIV;
    emit_binary(s, opn::floating(k, 32), r, left, right, op == ADD || op == ir::nk::MUL);
  }
  r.type = left.type;
  leave(s, &r);
}

}  // namespace velmora::cg::act
