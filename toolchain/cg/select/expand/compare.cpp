// Compares and conditional branches. A compare leaves the flags as for
// a - b; a branch jumps to its target when the flags tell its relation (GE
// and LT signed, UGE and ULT unsigned). A signed relation is the sign and
// overflow flags being equal (GE) or different (LT), which takes a short
// jump pattern with optimise for speed and a run-time routine otherwise.
//
// An 8-bit compare with 0 is OR A,A, which leaves the parity in the
// overflow flag: the zero-test flag tells the next signed branch to test the
// sign alone. A signed 8-bit compare with another constant for a signed
// branch flips the sign bit of both sides (XOR A,80h; CP A,n^80h), which
// orders them as unsigned bytes: the flag (2) tells the branch to test the
// carry alone. A constant n below 127 on the left is the same compare the
// other way round, b against n+1 (n >= b is b < n+1): the flag (3) tells
// the branch that the carry means greater or equal. Every compare sets it,
// to 1, 2 or 3 only for those forms, so a branch always reads what its own
// compare left.
#include <string_view>

#include "routines.h"

namespace velmora::cg::expand {

namespace {

// The zero-test flag's value after a compare whose sides had their sign
// bits flipped.
constexpr int32_t kBiasedCompare = 2;
// And after one that compared the right side with the left one plus 1.
constexpr int32_t kBiasedSwapped = 3;

int32_t swap_zero_test_flag(CgContext& cx, int32_t value) {
  int32_t& flag = machine(cx).zeroTestFlag;
  const int32_t previous = flag;
  flag = value;
  return previous;
}

// A jump on the flags one instruction tests: JR for Z, NZ, NC and C, JP for
// the others.
void jump_if(CgContext& cx, int c, const Op& target) {
  Op cond = condition(c);
  emit(cx, c <= CY ? ins::JR : ins::JP, {&cond, &target});
}

// An indirect jump to a computed target: HL := target; JP (HL).
void jump_to(CgContext& cx, const Op& target) {
  Op hl = fixed(cx, reg::HL), at = fixed(cx, reg::HL, am::REGIND);
  move24(cx, hl, target);
  emit(cx, ins::JP, {nullptr, &at});
}

bool is_label(const Op& target) { return target.mode == am::SYMADDR; }

// The branches one conditional jump does, by operation: the condition to a
// label target, and the conditions (one or two) that skip the indirect jump
// to a computed one.
struct BranchRow {
  const char* operation;
  int taken;
  int skip1;
  int skip2;  // -1: none
};
constexpr BranchRow kBranches[] = {
    {"scalarBRANCHEQ", Z, NZ, -1}, {"floatBRANCHEQ", Z, NZ, -1},    {"scalarBRANCHNE", NZ, Z, -1},
    {"floatBRANCHNE", NZ, Z, -1},  {"scalarBRANCHUGE", NC, CY, -1}, {"scalarBRANCHULT", CY, NC, -1},
    {"floatBRANCHGE", P, M, -1},   {"floatBRANCHLT", M, Z, P},
};

// The bytes the inline signed branch (JP, JP, JR, JP: 14) takes beyond the
// call of __setflag and one JP (8).
constexpr int32_t kSignedBranchExtra = 6;

// The name of the operation after the one being expanded, empty when
// there is none.
std::string_view next_operation(CgContext& cx) {
  const CgOperation* o = machine(cx).head;
  const CgOperation* n = o ? o->next : nullptr;
  return n && n->number >= 0 ? std::string_view(operation_rows()[n->number].name) : std::string_view();
}

// Whether the next operation is a branch on equal or not equal, an unsigned
// branch (the carry alone), or a signed one.
bool next_branch_reads_zero(CgContext& cx) {
  const std::string_view n = next_operation(cx);
  return n == "scalarBRANCHEQ" || n == "scalarBRANCHNE";
}
bool next_branch_reads_carry(CgContext& cx) {
  const std::string_view n = next_operation(cx);
  return n == "scalarBRANCHUGE" || n == "scalarBRANCHULT";
}
bool next_branch_reads_zero_or_carry(CgContext& cx) {
  return next_branch_reads_zero(cx) || next_branch_reads_carry(cx);
}
bool next_branch_is_signed(CgContext& cx) {
  const std::string_view n = next_operation(cx);
  return n == "scalarBRANCHGE" || n == "scalarBRANCHLT";
}

// A signed branch to a label: the sign alone after an 8-bit compare with 0,
// else the sign and overflow flags together.
void signed_branch(CgContext& cx, bool greaterOrEqual, const Op& target) {
  const int sign = greaterOrEqual ? P : M;
  const int32_t form = swap_zero_test_flag(cx, 0);
  if (form == kBiasedCompare || form == kBiasedSwapped) {
    jump_if(cx, greaterOrEqual == (form == kBiasedCompare) ? NC : CY, target);
  } else if (form) {
    jump_if(cx, sign, target);
  } else if (optimise_for_speed(cx) || inline_form(cx, "__setflag", kSignedBranchExtra)) {
    // GE: taken when S = V; LT: when S != V. For size while it costs less
    // than linking the routine in.
    Op l1 = new_label(cx), l2 = new_label(cx);
    jump_if(cx, greaterOrEqual ? P : M, l1);
    jump_if(cx, PE, target);
    emit(cx, ins::JR, {nullptr, &l2});
    define_label(cx, l1);
    jump_if(cx, PO, target);
    define_label(cx, l2);
  } else {
    call_routine(cx, "__setflag");
    jump_if(cx, sign, target);
  }
}

}  // namespace

void scalarCMP8(CgContext& cx, Op a, Op b) {
  IOCHECK8(cx, a);
  IOCHECK8(cx, b);
  Op areg = fixed(cx, reg::A);
  // A (the value) against the constant k with both sign bits flipped.
  auto biased_compare = [&](const Op& value, int32_t k, int32_t form) {
    Op bit7 = imm(cx, 0x80), biased = imm(cx, (k ^ 0x80) & 0xFF);
    move8(cx, areg, value);
    emit(cx, ins::XOR, {&areg, &bit7});
    emit(cx, ins::CP, {&areg, &biased});
    swap_zero_test_flag(cx, form);
  };
  if (is_integer_immediate(a) && !is_integer_immediate(b) && int8_t(a.value & 0xFF) < 127 && is_signed_type(b) &&
      next_branch_is_signed(cx)) {
    biased_compare(b, a.value + 1, kBiasedSwapped);
    return;
  }
  if (is_integer_immediate(b) && !is_immediate_value(b, 0) && is_signed_type(a) && next_branch_is_signed(cx)) {
    biased_compare(a, b.value, kBiasedCompare);
    return;
  }
  move8(cx, areg, a);
  if (is_immediate_value(b, 0)) {
    emit(cx, ins::OR, {&areg, &areg});
    swap_zero_test_flag(cx, 1);
    return;
  }
  swap_zero_test_flag(cx, 0);
  Op r{};
  REFER(cx, r, b);
  if (b.mode == am::ABSADDR) {
    Op hl = fixed(cx, reg::HL), address = with_mode(r, r.mode & ~kMemoryBit), at = fixed(cx, reg::HL, am::REGIND);
    emit(cx, ins::LD, {&hl, &address});
    emit(cx, ins::CP, {&areg, &at});
  } else {
    emit(cx, ins::CP, {&areg, &r});
  }
}

namespace {
// 16 and 24 bits: HL - b with the carry clear, or the run-time test of a
// value against 0 when optimising for size. A 16-bit value against 0 for
// a branch on the zero or carry flag is LD A,H; OR A,L: Z when it is 0,
// and the carry clear, as a subtraction of 0 leaves it (32 bits the same
// with their four bytes, below).
void compare_hl(CgContext& cx, int width, Op a, Op b) {
  swap_zero_test_flag(cx, 0);
  Op hl = fixed(cx, reg::HL);
  auto move = width == 16 ? move16 : move24;
  if (width == 16 && is_immediate_value(b, 0) && next_branch_reads_zero_or_carry(cx)) {
    Op areg = fixed(cx, reg::A), h = fixed(cx, reg::H), l = fixed(cx, reg::L);
    move(cx, hl, a);
    emit(cx, ins::LD, {&areg, &h});
    emit(cx, ins::OR, {&areg, &l});
    return;
  }
  // 16 bits against a multiple of 256 for an unsigned branch: the high byte
  // alone decides (x < k*256 exactly when x>>8 < k), LD A,H; CP A,k.
  if (width == 16 && is_integer_immediate(b) && (b.value & 0xFF) == 0 && (b.value & 0xFFFF) != 0 &&
      next_branch_reads_carry(cx)) {
    Op areg = fixed(cx, reg::A), h = fixed(cx, reg::H), high = imm(cx, (b.value >> 8) & 0xFF);
    move(cx, hl, a);
    emit(cx, ins::LD, {&areg, &h});
    emit(cx, ins::CP, {&areg, &high});
    return;
  }
  // Against 0 for a signed branch the sign bit alone decides: into the
  // carry (LD A,H; RLA for 16 bits, ADD HL,HL for 24), which the branch
  // reads as after a compare with the sign bits flipped (carry: less).
  if (is_immediate_value(b, 0) && next_branch_is_signed(cx)) {
    move(cx, hl, a);
    if (width == 16) {
      Op areg = fixed(cx, reg::A), h = fixed(cx, reg::H);
      emit(cx, ins::LD, {&areg, &h});
      emit(cx, xins::RLA(), {nullptr});
    } else {
      Op hl2 = fixed(cx, reg::HL);
      emit(cx, ins::ADD, {&hl, &hl2});
    }
    swap_zero_test_flag(cx, kBiasedCompare);
    return;
  }
  // 0 against a 16-bit value for a signed branch: 0 < b exactly when 8000h
  // is below b with its sign bit flipped, which the borrow of 8000h minus
  // that tells (LD A,H; XOR A,80h; LD H,A; XOR A,A; SUB A,L; LD A,80h;
  // SBC A,H), read as after a compare with the sign bits flipped.
  if (width == 16 && is_immediate_value(a, 0) && next_branch_is_signed(cx)) {
    Op areg = fixed(cx, reg::A), h = fixed(cx, reg::H), l = fixed(cx, reg::L), bit7 = imm(cx, 0x80);
    move(cx, hl, b);
    emit(cx, ins::LD, {&areg, &h});
    emit(cx, ins::XOR, {&areg, &bit7});
    emit(cx, ins::LD, {&h, &areg});
    emit(cx, ins::XOR, {&areg, &areg});
    emit(cx, ins::SUB, {&areg, &l});
    emit(cx, ins::LD, {&areg, &bit7});
    emit(cx, ins::SBC, {&areg, &h});
    swap_zero_test_flag(cx, kBiasedCompare);
    return;
  }
  // 24 bits against 0 for an equal or not-equal branch: ADD HL,SP; OR A,A;
  // SBC HL,SP gives HL back and Z exactly when it is 0, with no second
  // register (where a 0 in a pair would push a value kept there out to the
  // frame). The carry is the addition's, so a branch that reads it takes
  // the subtraction below.
  if (width == 24 && is_immediate_value(b, 0) && next_branch_reads_zero(cx)) {
    Op sp = fixed(cx, reg::SP);
    move(cx, hl, a);
    emit(cx, ins::ADD, {&hl, &sp});
    emit(cx, ins::RCF);
    emit(cx, ins::SBC, {&hl, &sp});
    return;
  }
  // For size the routine, unless the module's compares with 0 inline (LD
  // BC,0 and SBC HL,BC: three bytes more than the call) cost less.
  if (is_immediate_value(b, 0) && optimise_for_size(cx) &&
      !inline_form(cx, width == 16 ? "__scmpzero" : "__icmpzero", 3)) {
    move(cx, hl, a);
    call_routine(cx, width == 16 ? "__scmpzero" : "__icmpzero");
    return;
  }
  Op t = temp(cx, width == 16 ? PC_TEMP16 : PC_TEMP24);
  move(cx, t, b);
  move(cx, hl, a);
  emit(cx, ins::RCF);
  emit(cx, width == 16 ? ins::SBC_SIS : ins::SBC, {&hl, &t});
}
}  // namespace

void scalarCMP16(CgContext& cx, Op a, Op b) {
  IOCHECK16(cx, a);
  IOCHECK16(cx, b);
  compare_hl(cx, 16, a, b);
}

void scalarCMP24(CgContext& cx, Op a, Op b) {
  IOCHECK24(cx, a);
  IOCHECK24(cx, b);
  compare_hl(cx, 24, a, b);
}

void scalarCMP32(CgContext& cx, Op a, Op b) {
  IOCHECK32(cx, a);
  IOCHECK32(cx, b);
  swap_zero_test_flag(cx, 0);
  Op areg = fixed(cx, reg::A);
  // A value in the frame or behind IY, its four bytes within reach.
  const bool inReach = a.mode == am::INDEXED && is_index_base(a.reg) && fits8(a.value) && fits8(int64_t(a.value) + 3);
  // Against 0 for a signed branch the sign bit alone decides (as for 16
  // and 24 bits): the top byte's bit 7 into the carry.
  if (is_immediate_value(b, 0) && next_branch_is_signed(cx)) {
    if (inReach) {
      Op top = plus(a, 3);
      emit(cx, ins::LD, {&areg, &top});
    } else {
      Op e = fixed(cx, reg::E);
      move32(cx, e, a);
      emit(cx, ins::LD, {&areg, &e});
    }
    emit(cx, xins::RLA(), {nullptr});
    swap_zero_test_flag(cx, kBiasedCompare);
    return;
  }
  // In memory, the OR of its bytes where they lie.
  if (is_immediate_value(b, 0) && inReach && next_branch_reads_zero_or_carry(cx)) {
    emit(cx, ins::LD, {&areg, &a});
    for (int k = 1; k < 4; ++k) {
      Op next = plus(a, k);
      emit(cx, ins::OR, {&areg, &next});
    }
    return;
  }
  if (is_immediate_value(b, 0) && next_branch_reads_zero_or_carry(cx)) {
    // The OR of the four bytes: E with L, then, with the upper byte of HL
    // brought into H through the stack (the middle one into L), with both.
    Op e = fixed(cx, reg::E), h = fixed(cx, reg::H), l = fixed(cx, reg::L), hl = fixed(cx, reg::HL),
       sp = fixed(cx, reg::SP);
    move32(cx, e, a);
    emit(cx, ins::LD, {&areg, &e});
    emit(cx, ins::OR, {&areg, &l});
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::POP, {&hl});
    emit(cx, ins::DEC, {&sp});
    emit(cx, ins::OR, {&areg, &l});
    emit(cx, ins::OR, {&areg, &h});
    return;
  }
  if (is_immediate_value(b, 0) && optimise_for_size(cx)) {
    move32(cx, fixed(cx, reg::E), a);
    call_routine(cx, "__lcmpzero");
    return;
  }
  const bool isSigned = is_signed_type(a);
  LOADARGS32(cx, a, b);
  call_routine(cx, isSigned ? "__lcmps" : "__lcmpu");
}

void floatCMP32(CgContext& cx, Op a, Op b) {
  IOCHECK32(cx, a);
  IOCHECK32(cx, b);
  swap_zero_test_flag(cx, 0);
  LOADARGS32(cx, a, b);
  call_routine(cx, "__fcmp");
}

void branch(CgContext& cx, int operation, const Op& target) {
  const char* name = operation_rows()[operation].name;
  const bool ge = std::string_view(name) == "scalarBRANCHGE", lt = std::string_view(name) == "scalarBRANCHLT";
  if (ge || lt) {
    if (is_label(target)) {
      signed_branch(cx, ge, target);
      return;
    }
    // The sign alone skips the jump (GE); Z or P (LT).
    Op l = new_label(cx);
    const int32_t form = swap_zero_test_flag(cx, 0);
    if (form == kBiasedCompare || form == kBiasedSwapped) {
      jump_if(cx, ge == (form == kBiasedCompare) ? CY : NC, l);
    } else if (ge) {
      jump_if(cx, M, l);
    } else {
      jump_if(cx, Z, l);
      jump_if(cx, P, l);
    }
    jump_to(cx, target);
    define_label(cx, l);
    return;
  }
  for (const BranchRow& r : kBranches) {
    if (std::string_view(name) != r.operation) continue;
    if (is_label(target)) {
      jump_if(cx, r.taken, target);
      return;
    }
    Op l = new_label(cx);
    jump_if(cx, r.skip1, l);
    if (r.skip2 >= 0) jump_if(cx, r.skip2, l);
    jump_to(cx, target);
    define_label(cx, l);
    return;
  }
  internal_error(cx, 14, 3);
}

}  // namespace velmora::cg::expand
