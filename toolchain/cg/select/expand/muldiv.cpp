// Multiply, divide and remainder, and the float and fract (fixed-point)
// arithmetic. The 8-bit multiply uses MLT on a register pair whose two bytes
// hold the factors (the integer keeps the product's low byte, the unsigned
// fract its high byte); the 24-bit multiply by 2, 3, 4, 6, 8, 16 or 32
// adds; everything else calls a run-time routine. Floats are held like
// 32-bit integers and computed entirely by run-time routines in A:BC and
// E:HL.
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "reciprocal.h"
#include "routines.h"

namespace velmora::cg::expand {

namespace {

using Move = void (*)(CgContext&, Op, Op);

// A turned right s bits (the other way round where that is shorter).
void rotate_a_right(CgContext& cx, int s) {
  const int left = s > 4;
  for (int i = 0; i < (left ? 8 - s : s); ++i) emit(cx, xins::named(left ? "RLCA" : "RRCA"), {nullptr});
}

void io_check(CgContext& cx, int width, Op& o) {
  switch (width) {
    case 8: IOCHECK8(cx, o); break;
    case 16: IOCHECK16(cx, o); break;
    case 24: IOCHECK24(cx, o); break;
    default: IOCHECK32(cx, o); break;
  }
}

// HL := a, BC := b through two temporaries of the width, the routine, d := HL.
void through_hl_bc(CgContext& cx, int width, const char* routine, const Op& d, const Op& a, const Op& b) {
  Move move = width == 16 ? move16 : move24;
  const int selector = width == 16 ? PC_TEMP16 : PC_TEMP24;
  Op t1 = temp(cx, selector), t2 = temp(cx, selector), hl = fixed(cx, reg::HL);
  move(cx, t1, a);
  move(cx, t2, b);
  move(cx, hl, t1);
  move(cx, fixed(cx, reg::BC), t2);
  call_routine(cx, routine);
  move(cx, d, hl);
}

void through_e_hl(CgContext& cx, const char* routine, const Op& d, const Op& a, const Op& b) {
  LOADARGS32(cx, a, b);
  call_routine(cx, routine);
  move32(cx, d, fixed(cx, reg::E));
}

// The 24-bit multiplications by a small constant that take additions: the
// doublings of t, or HL := t doubled and u (a copy of t) added.
struct AddRow {
  int32_t factor;
  int doublings;  // ADD HL,HL after LD HL,t
  int additions;  // ADD HL,u
};
constexpr AddRow kAdds[] = {
    {2, 1, 0}, {4, 2, 0}, {8, 3, 0}, {16, 4, 0}, {32, 5, 0}, {3, 1, 1}, {6, 2, 2},
};
constexpr int32_t kByteFactorLow = 1, kByteFactorHigh = 255;

// The quotients and remainders by operation: the routine, and for 8 bits
// which register takes the dividend.
struct DivideRow {
  const char* operation;
  const char* routine;
};
constexpr DivideRow kDivides[] = {
    {"scalarDIVU8", "__bdivu"},   {"scalarDIVS8", "__bdivs"},   {"scalarREMU8", "__bremu"},
    {"scalarREMS8", "__brems"},   {"scalarDIVU16", "__sdivu"},  {"scalarDIVS16", "__sdivs"},
    {"scalarREMU16", "__sremu"},  {"scalarREMS16", "__srems"},  {"scalarDIVU24", "__idivu"},
    {"scalarDIVS24", "__idivs"},  {"scalarREMU24", "__iremu"},  {"scalarREMS24", "__irems"},
    {"scalarDIVU32", "__ldivu"},  {"scalarDIVS32", "__ldivs"},  {"scalarREMU32", "__lremu"},
    {"scalarREMS32", "__lrems"},  {"fractDIVU8", "__bdivu"},    {"fractDIVS8", "__bdivs"},
    {"fractDIVU16", "__sdivu"},   {"fractDIVS16", "__sdivs"},   {"fractDIVU24", "__idivu"},
    {"fractDIVS24", "__idivs"},   {"fractDIVU32", "__ldivu"},   {"fractDIVS32", "__ldivs"},
    {"fractMULS8", "__frbmuls"},  {"fractMULU16", "__frsmulu"}, {"fractMULS16", "__frsmuls"},
    {"fractMULU24", "__frimulu"}, {"fractMULS24", "__frimuls"},
};

const DivideRow& divide_row(CgContext& cx, int operation) {
  const char* name = operation_rows()[operation].name;
  for (const DivideRow& r : kDivides)
    if (std::strcmp(r.operation, name) == 0) return r;
  internal_error(cx, 14, 4);
}

int width_of_name(const char* name) {
  const size_t n = std::strlen(name);
  return name[n - 1] == '8' && !(n >= 2 && name[n - 2] == '1') ? 8 : std::atoi(name + n - 2);
}

// A byte's quotient by a constant byte from one MLT: x / d == (x * m) >> (8
// + s) for every byte x with m = ceil(2^(8+s) / d) below 256, for the least
// s where that holds (checked over all bytes; 40 takes m 205, s 5).
struct ByteReciprocal {
  int32_t multiplier;
  int shift;
};

std::optional<ByteReciprocal> byte_reciprocal(int32_t divisor) {
  if (divisor < 2 || divisor > 255) return std::nullopt;
  const uint32_t d = uint32_t(divisor);
  for (int s = 0; s < 8; ++s) {
    const uint32_t m = ((1u << (8 + s)) + d - 1) / d;
    if (m > 255) break;
    bool exact = true;
    for (uint32_t x = 0; x < 256 && exact; ++x) exact = (x * m) >> (8 + s) == x / d;
    if (exact) return ByteReciprocal{int32_t(m), s};
  }
  return std::nullopt;
}

// h NEXT l, the two bytes of a new 24-bit temporary p, for MLT p.
Op byte_pair(CgContext& cx, Op& h, Op& l) {
  Op p = temp(cx, PC_TEMP24);
  h = temp(cx, PC_TEMP8);
  l = temp(cx, PC_TEMP8);
  relate(cx, NEXT, h, l);
  relate(cx, SON, p, l);
  relate(cx, SON, p, h);
  return p;
}

// The quotient or remainder of a byte by a constant byte in registers: the
// product's high byte, turned right s bits round A and masked, is the
// quotient; the remainder is x less the quotient times d (a second MLT).
// Some twenty bytes and thirty cycles, against the call's twelve bytes and
// some 140 cycles, and the routine's 65 bytes.
constexpr int32_t kByteReciprocalCallBytes = 12, kByteReciprocalBytes = 13, kByteRemainderBytes = 7;

bool divide_byte_by_reciprocal(CgContext& cx, bool remainder, int32_t divisor, const Op& d, const Op& a) {
  const auto k = byte_reciprocal(divisor);
  if (!k) return false;
  const int32_t bytes = kByteReciprocalBytes + std::min(k->shift, 8 - k->shift) + (remainder ? kByteRemainderBytes : 0);
  const char* routine = remainder ? "__sremu_k" : "__sdivu_k";
  const int32_t extra = bytes - kByteReciprocalCallBytes;
  // Where the module calls the routine anyway, speed too keeps the call
  // unless the form is no longer: its cycles are not worth growing for.
  if (extra > 0 && module_linked_anyway(cx, routine)) return false;
  if (!inline_form(cx, routine, extra)) return false;
  Op x = temp(cx, PC_TEMP8), areg = fixed(cx, reg::A);
  move8(cx, x, a);
  Op h{}, l{};
  Op p = byte_pair(cx, h, l);
  move8(cx, h, x);
  move8(cx, l, imm(cx, k->multiplier));
  emit(cx, ins::MLT, {&p});
  move8(cx, areg, h);
  if (k->shift) {
    Op mask = imm(cx, 0xFF >> k->shift);
    rotate_a_right(cx, k->shift);
    emit(cx, ins::AND, {&areg, &mask});
  }
  if (remainder) {
    Op h2{}, l2{};
    Op p2 = byte_pair(cx, h2, l2);
    move8(cx, h2, areg);
    move8(cx, l2, imm(cx, divisor));
    emit(cx, ins::MLT, {&p2});
    move8(cx, areg, x);
    emit(cx, ins::SUB, {&areg, &l2});
  }
  Op t = temp(cx, PC_TEMP8);
  move8(cx, t, areg);
  move8(cx, d, t);
  return true;
}

// An unsigned byte or 16-bit value by a constant byte: the reciprocal's
// four byte products in place of eight or sixteen division steps (a byte
// widened to 16 bits: one routine serves both widths).
void divide_by_reciprocal(CgContext& cx, int width, bool remainder, const ir::Reciprocal16& k, int32_t divisor, Op d,
                          Op a) {
  if (width == 8 && divide_byte_by_reciprocal(cx, remainder, divisor, d, a)) return;
  Op hl = fixed(cx, reg::HL);
  if (width == 8) {
    Op t = temp(cx, PC_TEMP8);
    move8(cx, t, a);
    emit(cx, ins::UEXT, {&hl});
    move8(cx, fixed(cx, reg::L), t);
  } else {
    Op t = temp(cx, PC_TEMP16);
    move16(cx, t, a);
    move16(cx, hl, t);
  }
  move16(cx, fixed(cx, reg::BC), imm(cx, int32_t(k.multiplier)));
  move16(cx, fixed(cx, reg::DE), imm(cx, divisor << 8 | k.shift));
  call_routine(cx, remainder ? "__sremu_k" : "__sdivu_k");
  if (width == 8) {
    Op t = temp(cx, PC_TEMP8);
    move8(cx, t, fixed(cx, reg::L));
    move8(cx, d, t);
  } else {
    move16(cx, d, hl);
  }
}

// A 16-bit value by a constant of a few bits, as doublings and additions
// in HL from the constant's top bit down: HL := t, then for each bit below
// ADD HL,HL and, where the bit is set, ADD HL,u (a copy of t). The sum's
// low 16 bits are the product's whatever HL's upper byte holds, signed or
// not. Against the call (the factors into BC and HL, LD HL,n and CALL: some
// eight bytes) the chain costs its steps and the copy; taken while those
// bytes more stay within the routine's, or always with speed, where a step
// is a cycle against the routine's three MLTs and its saves.
constexpr int kMaxMultiplySteps = 14;

bool multiply16_by_additions(CgContext& cx, const char* routine, const Op& d, const Op& value, uint32_t factor) {
  if (factor < 2) return false;
  int top = 15;
  while (!(factor >> top & 1)) --top;
  const int additions = std::popcount(factor) - 1, steps = top + additions;
  if (steps > kMaxMultiplySteps) return false;
  const int32_t callBytes = 8, extra = steps + (additions ? 2 : 0) - callBytes;
  if (!inline_form(cx, routine, extra)) return false;
  Op t = temp(cx, PC_TEMP16), hl = fixed(cx, reg::HL), hl2 = hl;
  move16(cx, t, value);
  Op u{};
  if (additions) {
    u = temp(cx, PC_TEMP16);
    move16(cx, u, t);
  }
  move16(cx, hl, t);
  for (int bit = top - 1; bit >= 0; --bit) {
    emit(cx, ins::ADD, {&hl, &hl2});
    if (factor >> bit & 1) emit(cx, ins::ADD, {&hl, &u});
  }
  move16(cx, d, hl);
  return true;
}

// The same chain for a 24-bit value in HL (t, a temporary that HL may
// take) by a constant byte, against LD A,n and the call of __imul_b (six
// bytes): HL := t, and a copy u where the factor has more than one bit.
bool multiply24_by_additions(CgContext& cx, const char* routine, const Op& t, uint32_t factor) {
  if (factor < 2 || factor > 0xFF) return false;
  int top = 7;
  while (!(factor >> top & 1)) --top;
  const int additions = std::popcount(factor) - 1, steps = top + additions;
  if (steps > kMaxMultiplySteps) return false;
  const int32_t callBytes = 6, extra = steps + (additions ? 2 : 0) - callBytes;
  if (!inline_form(cx, routine, extra)) return false;
  Op hl = fixed(cx, reg::HL), hl2 = hl;
  Op u{};
  if (additions) {
    u = temp(cx, PC_BC_DE_IY);
    emit(cx, ins::LD, {&u, &t});
  }
  emit(cx, ins::LD, {&hl, &t});
  for (int bit = top - 1; bit >= 0; --bit) {
    emit(cx, ins::ADD, {&hl, &hl2});
    if (factor >> bit & 1) emit(cx, ins::ADD, {&hl, &u});
  }
  return true;
}

}  // namespace

void multiply8(CgContext& cx, bool fract, Op d, Op a, Op b) {
  if (!fract) {
    IOCHECK8(cx, a);
    IOCHECK8(cx, b);
  }
  Op p = temp(cx, PC_TEMP24), h = temp(cx, PC_TEMP8), l = temp(cx, PC_TEMP8);
  relate(cx, NEXT, h, l);
  relate(cx, SON, p, l);
  relate(cx, SON, p, h);
  move8(cx, h, a);
  move8(cx, l, b);
  emit(cx, ins::MLT, {&p});
  move8(cx, d, fract ? h : l);
}

void scalarMUL16(CgContext& cx, const char* routine, Op d, Op a, Op b) {
  IOCHECK16(cx, a);
  IOCHECK16(cx, b);
  Op value = a, byte = b;
  if (value.mode == am::IMMSCALAR) std::swap(value, byte);
  // For size a factor of one byte takes the 24-bit multiply by a byte where
  // the module links that routine anyway (the product's low 16 bits are the
  // same whatever HL's upper byte holds, signed or not): the 16-bit routine
  // stays out of the program, and LD A,n is shorter than LD HL,n.
  if (!optimise_for_speed(cx) && byte.mode == am::IMMSCALAR && (byte.value & 0xFFFF) >= kByteFactorLow &&
      (byte.value & 0xFFFF) <= kByteFactorHigh && module_linked_anyway(cx, "__imul_b")) {
    Op t = temp(cx, PC_TEMP16), hl = fixed(cx, reg::HL), areg = fixed(cx, reg::A), factor = imm(cx, byte.value & 0xFF);
    move16(cx, t, value);
    move16(cx, hl, t);
    emit(cx, ins::LD, {&areg, &factor});
    call_routine(cx, "__imul_b");
    move16(cx, d, hl);
    return;
  }
  if (byte.mode == am::IMMSCALAR && multiply16_by_additions(cx, routine, d, value, uint32_t(byte.value) & 0xFFFF))
    return;
  Op t1 = temp(cx, PC_TEMP16), t2 = temp(cx, PC_TEMP16), hl = fixed(cx, reg::HL);
  move16(cx, t1, a);
  move16(cx, t2, b);
  move16(cx, fixed(cx, reg::BC), t1);
  move16(cx, hl, t2);
  call_routine(cx, routine);
  move16(cx, d, hl);
}

void scalarMUL24(CgContext& cx, const char* routine, Op d, Op a, Op b) {
  IOCHECK24(cx, a);
  IOCHECK24(cx, b);
  if (b.mode != am::IMMSCALAR || b.value < kByteFactorLow || b.value > kByteFactorHigh) {
    through_hl_bc(cx, 24, routine, d, a, b);
    return;
  }
  Op t = temp(cx, PC_HL_IY), hl = fixed(cx, reg::HL);
  move24(cx, t, a);
  const AddRow* add = nullptr;
  for (const AddRow& r : kAdds)
    if (r.factor == b.value) add = &r;
  if (!add && multiply24_by_additions(cx, routine, t, uint32_t(b.value))) {
    move24(cx, d, hl);
    return;
  }
  if (!add) {
    Op areg = fixed(cx, reg::A), factor = imm(cx, b.value & 0xFF);
    emit(cx, ins::LD, {&hl, &t});
    emit(cx, ins::LD, {&areg, &factor});
    call_routine(cx, "__imul_b");
  } else if (add->additions == 0) {
    // The doublings in HL: no form adds a register that may be HL or IY to
    // itself.
    emit(cx, ins::LD, {&hl, &t});
    for (int i = 0; i < add->doublings; ++i) emit(cx, ins::ADD, {&hl, &hl});
  } else {
    Op u = temp(cx, PC_BC_DE_IY);
    emit(cx, ins::LD, {&u, &t});
    emit(cx, ins::LD, {&hl, &t});
    for (int i = 0; i < add->doublings; ++i) emit(cx, ins::ADD, {&hl, &hl});
    for (int i = 0; i < add->additions; ++i) emit(cx, ins::ADD, {&hl, &u});
  }
  move24(cx, d, hl);
}

void divide(CgContext& cx, int operation, Op d, Op a, Op b) {
  const char* name = operation_rows()[operation].name;
  const DivideRow& r = divide_row(cx, operation);
  const bool fract = std::strncmp(name, "fract", 5) == 0;
  const int width = width_of_name(name);
  io_check(cx, width, a);
  io_check(cx, width, b);
  if (width == 32) {
    through_e_hl(cx, r.routine, d, a, b);
    return;
  }
  // The operation's name ends in its signedness and its width.
  const bool remainder = std::strncmp(name + 6, "REM", 3) == 0;
  const bool isSigned = name[std::strlen(name) - (width == 8 ? 2 : 3)] == 'S';
  if (!fract && !isSigned && width <= 16 && !cx.sw.noOpt && b.mode == am::IMMSCALAR)
    if (const auto k = ir::reciprocal16(b.value)) {
      divide_by_reciprocal(cx, width, remainder, *k, int32_t(b.value), d, a);
      return;
    }
  Op areg = fixed(cx, reg::A), breg = fixed(cx, reg::B), creg = fixed(cx, reg::C);
  if (width == 8) {
    if (remainder) {
      move8(cx, creg, b);
      if (isSigned) {
        Op ra{};
        REFER(cx, ra, a);
        emit(cx, ins::LD, {&areg, &ra});
      } else {
        move8(cx, areg, a);
      }
    } else {
      move8(cx, breg, a);
      if (fract && isSigned) {
        Op rb{};
        REFER(cx, rb, b);
        emit(cx, ins::LD, {&creg, &rb});
      } else {
        move8(cx, creg, b);
      }
    }
    call_routine(cx, r.routine);
    if (fract) {
      move8(cx, d, areg);
    } else {
      Op t = temp(cx, PC_TEMP8);
      move8(cx, t, areg);
      move8(cx, d, t);
    }
    return;
  }
  if (!fract) {
    through_hl_bc(cx, width, r.routine, d, a, b);
    return;
  }
  // The fract quotients move the divisor straight into BC.
  Move move = width == 16 ? move16 : move24;
  const int selector = width == 16 ? PC_TEMP16 : PC_TEMP24;
  Op t = temp(cx, selector), hl = fixed(cx, reg::HL);
  move(cx, t, a);
  move(cx, hl, t);
  move(cx, fixed(cx, reg::BC), b);
  call_routine(cx, r.routine);
  Op t2 = temp(cx, selector);
  move(cx, t2, hl);
  move(cx, d, t2);
}

void float_arith(CgContext& cx, const char* routine, Op d, Op a, Op b) {
  LOADARGS32_ARITH(cx, a, b);
  call_routine(cx, routine);
  result_from_abc(cx, d);
}

void floatNEG32(CgContext& cx, Op d, Op a) {
  move32(cx, fixed(cx, reg::A), a);
  call_routine(cx, "__fneg");
  result_from_abc(cx, d);
}

void fract_arith(CgContext& cx, int operation, Op d, Op a, Op b) {
  const char* name = operation_rows()[operation].name;
  if (std::strcmp(name, "fractMULU8") == 0) {
    multiply8(cx, true, d, a, b);
    return;
  }
  if (std::strncmp(name, "fractDIV", 8) == 0) {
    divide(cx, operation, d, a, b);
    return;
  }
  const DivideRow& r = divide_row(cx, operation);
  const int width = width_of_name(name);
  if (width == 8) {
    move8(cx, fixed(cx, reg::H), a);
    move8(cx, fixed(cx, reg::L), b);
    call_routine(cx, r.routine);
    move8(cx, d, fixed(cx, reg::A));
    return;
  }
  Move move = width == 16 ? move16 : move24;
  Op hl = fixed(cx, reg::HL);
  move(cx, hl, a);
  move(cx, fixed(cx, reg::BC), b);
  call_routine(cx, r.routine);
  move(cx, d, hl);
}

}  // namespace velmora::cg::expand
