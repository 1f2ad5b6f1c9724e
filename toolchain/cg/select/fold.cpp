// Constant folding: an operator whose operands are both constants is
// computed at compile time, and the reduction goes on with the result.
//
// Every value is a 32-bit word and every step wraps modulo 2^32, as on the
// target; the host's signed overflow never takes part (the words are
// unsigned, and only the documented signed steps read them as signed).
// Fixed-point constants have the binary point at the top: a signed word is
// its value / 2^31 (1.31), an unsigned one its value / 2^32 (0.32).
#include "select.h"

namespace velmora::cg {

uint32_t fixed_negate(uint32_t a) { return a == 0x80000000u ? 0x7FFFFFFFu : 0u - a; }

uint32_t fixed_multiply_unsigned(uint32_t a, uint32_t b) {
  if (a == 0 || b == 0) return 0;
  const uint32_t ah = a >> 16, al = a & 0xFFFF, bh = b >> 16, bl = b & 0xFFFF;
  // The carry out of m is lost and the low product truncated, as the
  // target's library does it.
  const uint32_t m = ah * bl + al * bh + ((al * bl) >> 16);
  return ah * bh + (m >> 16);
}

namespace {

// A signed fixed-point operation done on magnitudes one bit up.
uint32_t fixed_signed(uint32_t a, uint32_t b, uint32_t (*unsigned_op)(uint32_t, uint32_t)) {
  const bool sa = a & 0x80000000u, sb = b & 0x80000000u;
  if (sa) a = fixed_negate(a);
  if (sb) b = fixed_negate(b);
  uint32_t r = unsigned_op(a << 1, b << 1) >> 1;
  if (sa != sb) r = fixed_negate(r);
  return r;
}

}  // namespace

uint32_t fixed_multiply_signed(uint32_t a, uint32_t b) { return fixed_signed(a, b, fixed_multiply_unsigned); }

int fixed_compare_unsigned(uint32_t a, uint32_t b) {
  const uint32_t d = a - b;
  if (d == 0) return 0;
  return (d & 0x80000000u) ? -1 : 1;
}

uint32_t fixed_divide_unsigned(uint32_t a, uint32_t b) {
  if (a == 0 || b == 0 || fixed_compare_unsigned(a, b) != -1) return 0;
  // Restoring division on a 32-bit remainder: quotient bits 31 down to 1.
  uint32_t r = a, q = 0;
  for (int n = 32; n >= 1; --n) {
    if (r == b) {
      if (n < 32) q |= 1u << n;
      break;
    }
    if (r > b) {
      r -= b;
      if (n < 32) q |= 1u << n;
    }
    r <<= 1;
  }
  return q;
}

uint32_t fixed_divide_signed(uint32_t a, uint32_t b) { return fixed_signed(a, b, fixed_divide_unsigned); }

CgOperand& FOLD(CgContext& cx, CgOperand& result, int nodeClass, const CgOperand& left, const CgOperand* right) {
  const uint32_t a = uint32_t(left.value);
  const uint32_t b = right ? uint32_t(right->value) : 0;
  const bool fixed = is_fixed_or_float_immediate(left);
  const bool isSigned = is_signed_type(left) && right && is_signed_type(*right);
  const bool unary = nodeClass == ir::nk::NEGATE || nodeClass == ir::nk::COMP;
  // What the result takes over when an operand is a symbol's address.
  const CgOperand* address = left.mode == am::SYMADDR                        ? &left
                             : !unary && right && right->mode == am::SYMADDR ? right
                                                                             : nullptr;
  const int32_t addressClass = address ? address->operandClass : 0;
  IrType* addressType = address ? address->type : nullptr;
  IrSymbol* addressSymbol = address ? address->symbol : nullptr;

  uint32_t r = 0;
  switch (nodeClass) {
    case ir::nk::NEGATE: r = fixed ? fixed_negate(a) : 0u - a; break;
    case ir::nk::COMP: r = ~a; break;
    case ir::nk::ADD: r = a + b; break;
    case ir::nk::SUB: r = a - b; break;
    case ir::nk::MUL:
      r = !fixed ? a * b : isSigned ? fixed_multiply_signed(a, b) : fixed_multiply_unsigned(a, b);
      break;
    case ir::nk::DIV:
      if (b == 0) r = 0;
      else if (fixed) r = isSigned ? fixed_divide_signed(a, b) : fixed_divide_unsigned(a, b);
      else if (!isSigned) r = a / b;
      else if (a == 0x80000000u && b == 0xFFFFFFFFu)
        r = 0x80000000u;  // the one quotient that does not fit: wraps, as on the target
      else r = uint32_t(int32_t(a) / int32_t(b));
      break;
    case ir::nk::REM:
      if (b == 0 || (isSigned && a == 0x80000000u && b == 0xFFFFFFFFu)) r = 0;
      else r = isSigned ? uint32_t(int32_t(a) % int32_t(b)) : a % b;
      break;
    case ir::nk::AND: r = a & b; break;
    case ir::nk::OR: r = a | b; break;
    case ir::nk::XOR: r = a ^ b; break;
    case ir::nk::SHL: r = a << (b & 31); break;
    case ir::nk::SHR: r = isSigned ? uint32_t(int32_t(a) >> (b & 31)) : a >> (b & 31); break;
    default: std::fprintf(cx.console, "\n***** FOLD -- Unexpected op type: %d *****\n", nodeClass); cg_exit(cx, -1);
  }

  result.isOperand = 1;
  result.opFlags &= ~0x600u;
  result.value = int32_t(r);
  result.symbol = nullptr;
  if (address) {
    result.mode = am::SYMADDR;
    result.operandClass = addressClass;
    result.type = addressType;
    result.symbol = addressSymbol;
  } else {
    result.mode = am::IMMSCALAR;
    result.operandClass = 3;
    result.type = int_type_for(cx, int32_t(r));
  }
  result.value2 = int32_t(r);
  return result;
}

void immediate_log2(CgContext& cx, CgOperand& result, CgOperand& source) {
  if (source.mode == am::FLOAT_IMM) float_to_int_rounded(&source.floatValue, &source.value);
  const uint32_t v = uint32_t(source.value);
  int n = 0;
  for (int bit = 31; bit >= 0; --bit)
    if (v & (1u << bit)) {
      n = bit;
      break;
    }
  result.isOperand = 1;
  result.mode = am::IMMSCALAR;
  result.operandClass = 3;
  result.value = result.value2 = n;
  result.symbol = nullptr;
  result.type = cx.int8_type;
  result.opFlags &= ~0x600u;
  result.block_size = n;
}

}  // namespace velmora::cg
