// Shifts: left (kind 0), arithmetic right (1) and logical right (2) of 8,
// 16, 24 and 32 bits. Small constant counts become chains of single-bit
// instructions; counts of 8 and 16 (and 24 for 32-bit values) move whole
// bytes, partly by pushing values and popping them back one or two bytes
// further up or down (the stack shuffles, which keep the stack balanced:
// every byte pushed is popped again or stepped over with INC SP); with
// speed (a few of them without), a 16-bit value's small counts and counts
// a little past 8, and a 32-bit value's small counts, shift its bytes in
// registers; a 32-bit right shift by 3 to 15 shifts left into a fifth byte
// and steps down whole bytes, with speed or while the routine is not worth
// linking in; all other counts call a run-time routine. The thresholds are
// the table below.
//
// A 32-bit shift whose result only the operations right after it read may
// take them with it: an AND, OR or XOR with a constant (each byte masked
// while the bytes are apart in registers), a truncation (the bits taken
// where they lie), the other half of a rotation by whole bytes, or a run
// that only moves whole bytes of one value (one byte permutation). A
// widening that only a shift reads, as its count, is not made.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "routines.h"

namespace velmora::cg::expand {

namespace {

enum Kind : int { SHL = 0, SHRS = 1, SHRU = 2 };

struct ShiftRow {
  int width;
  int kind;
  int32_t chainBelow;       // constant counts below this take the chain (0: none)
  bool byteMove8;           // a count of 8 moves bytes in registers
  bool shuffle;             // counts of 8 and 16 shuffle on the stack, with speed
  bool byteForm24;          // a count of 24 moves the bytes
  const char* routine;      // any count
  const char* byteRoutine;  // a constant count in A (16 and 24 bits)
  // 16 bits: constant counts up to bitChain shift H and L a bit at a
  // time, and counts of 9 to 8 + pastByte move the byte and shift the one
  // left (0: none), with speed (fewer without, below); the rest call the
  // routine.
  int32_t bitChain = 0;
  int32_t pastByte = 0;
};
constexpr ShiftRow kShifts[] = {
    {8, SHL, 5, false, false, false, "__bshl", nullptr},
    {8, SHRS, 6, false, false, false, "__bshrs", nullptr},
    {8, SHRU, 6, false, false, false, "__bshru", nullptr},
    {16, SHL, 8, true, false, false, "__sshl", "__sshl_b", 0, 7},
    {16, SHRS, 0, true, false, false, "__sshrs", "__sshrs_b", 4, 4},
    {16, SHRU, 0, true, false, false, "__sshru", "__sshru_b", 4, 4},
    {24, SHL, 8, false, true, false, "__ishl", "__ishl_b"},
    {24, SHRS, 0, false, true, false, "__ishrs", "__ishrs_b"},
    {24, SHRU, 0, false, true, false, "__ishru", "__ishru_b"},
    {32, SHL, 0, false, true, true, "__lshl", nullptr},
    {32, SHRS, 0, false, true, true, "__lshrs", nullptr},
    {32, SHRU, 0, false, true, true, "__lshru", nullptr},
};

const ShiftRow& row_of(int width, int kind) {
  for (const ShiftRow& r : kShifts)
    if (r.width == width && r.kind == kind) return r;
  return kShifts[0];
}

bool imm_is(const Op& b, int32_t v) { return b.mode == am::IMMSCALAR && b.value == v; }

// The rows' counts with speed; without it no more than the bytes of the
// call (LD A,n and CALL: six) and three more, which the routine left out
// of the program (some fifty bytes) pays for: a shift by 1 bit at a time,
// by 9 to 11 past the byte.
int32_t bit_chain16(CgContext& cx, const ShiftRow& r) {
  return optimise_for_speed(cx) ? r.bitChain : std::min<int32_t>(r.bitChain, 1);
}
int32_t past_byte16(CgContext& cx, const ShiftRow& r) {
  return optimise_for_speed(cx) ? r.pastByte : std::min<int32_t>(r.pastByte, 3);
}

// The least count of a logical right shift that keeps only the top bits
// of H: from 13 the form takes at most three bytes more than the call.
int32_t top_bits_from16(CgContext& cx) { return optimise_for_speed(cx) ? 12 : 13; }

// A constant count of 9 to 8 + the row's pastByte.
bool past_byte(CgContext& cx, const ShiftRow& r, const Op& b) {
  return b.mode == am::IMMSCALAR && b.value > 8 && b.value <= 8 + past_byte16(cx, r) && b.value < 16;
}

void repeat(CgContext& cx, int instruction, std::initializer_list<const CgOperand*> operands, int32_t times) {
  for (int32_t i = 0; i < times; ++i) emit(cx, instruction, operands);
}

// The byte register holding bits 0 to 7 of a 24-bit register.
Op lowest_byte(CgContext& cx, const Op& u) {
  Op next{};
  REFERNEXT(cx, next, u);
  next.reg = attached_register(cx, next.reg);
  return next;
}

// --- 8 bits

void shift8(CgContext& cx, const ShiftRow& r, Op d, Op a, Op b) {
  IOCHECK8(cx, a);
  IOCHECK8(cx, b);
  Op areg = fixed(cx, reg::A), breg = fixed(cx, reg::B);
  if (b.mode == am::IMMSCALAR && b.value < r.chainBelow) {
    move8(cx, areg, a);
    for (int32_t i = 0; i < b.value; ++i) {
      if (r.kind == SHL) emit(cx, ins::ADD, {&areg, &areg});
      else emit(cx, r.kind == SHRS ? xins::SRA() : ins::SRL, {&areg});
    }
    move8(cx, d, areg);
    return;
  }
  if (r.kind == SHL) {
    Op t1 = temp(cx, PC_TEMP8), t2 = temp(cx, PC_TEMP8);
    move8(cx, t1, a);
    move8(cx, t2, b);
    move8(cx, areg, t1);
    move8(cx, breg, t2);
    call_routine(cx, r.routine);
    Op t3 = temp(cx, PC_TEMP8);
    move8(cx, t3, areg);
    move8(cx, d, t3);
    return;
  }
  move8(cx, breg, b);
  if (r.kind == SHRS) {
    Op ra{};
    REFER(cx, ra, a);
    emit(cx, ins::LD, {&areg, &ra});
  } else {
    move8(cx, areg, a);
  }
  call_routine(cx, r.routine);
  Op t = temp(cx, PC_TEMP8);
  move8(cx, t, areg);
  move8(cx, d, t);
}

// --- 16 and 24 bits

using Move = void (*)(CgContext&, Op, Op);

// HL := a; LD A,count; CALL the routine taking the count in A; d := HL.
void call_with_byte_count(CgContext& cx, Move move, const ShiftRow& r, const Op& d, const Op& a, Op b) {
  Op hl = fixed(cx, reg::HL), areg = fixed(cx, reg::A);
  move(cx, hl, a);
  b.value &= 0xFF;
  emit(cx, ins::LD, {&areg, &b});
  call_routine(cx, r.byteRoutine);
  move(cx, d, hl);
}

// The value in HL through a temporary of the width, the count's low byte
// in A for the routine's byte form: a count of 256 or more is past every
// width as much as the byte's, and the call does without the step that
// makes a byte of the count in BC (and its module).
void call_with_count(CgContext& cx, Move move, int selector, const ShiftRow& r, const Op& d, const Op& a, const Op& b) {
  Op t1 = temp(cx, selector), hl = fixed(cx, reg::HL);
  move(cx, t1, a);
  if (r.byteRoutine) {
    // The count's byte straight into A, before HL takes the value (the
    // byte of a register may come through HL).
    Op areg = fixed(cx, reg::A);
    if (selector == PC_TEMP16) scalar16TOscalar8(cx, areg, b);
    else scalar24TOscalar8(cx, areg, b);
    move(cx, hl, t1);
    call_routine(cx, r.byteRoutine);
    move(cx, d, hl);
    return;
  }
  Op t2 = temp(cx, selector);
  move(cx, t2, b);
  move(cx, hl, t1);
  move(cx, fixed(cx, reg::BC), t2);
  call_routine(cx, r.routine);
  move(cx, d, hl);
}

void shift16(CgContext& cx, const ShiftRow& r, Op d, Op a, Op b) {
  IOCHECK16(cx, a);
  IOCHECK16(cx, b);
  Op hl = fixed(cx, reg::HL), h = fixed(cx, reg::H), l = fixed(cx, reg::L), areg = fixed(cx, reg::A);
  if (b.mode == am::IMMSCALAR && b.value < r.chainBelow) {
    move16(cx, hl, a);
    repeat(cx, ins::ADD, {&hl, &hl}, b.value);
    move16(cx, d, hl);
  } else if (r.kind == SHRU && b.mode == am::IMMSCALAR && b.value >= top_bits_from16(cx) && b.value < 16) {
    // The top 16 - k bits alone: H turned left round A until they are its
    // lowest, then masked (LD A,H; RLCA...; AND; LD L,A; LD H,0), two to
    // four bytes more than the call and a cycle a bit.
    Op zero = imm(cx, 0), mask = imm(cx, (1 << (16 - b.value)) - 1);
    move16(cx, hl, a);
    emit(cx, ins::LD, {&areg, &h});
    repeat(cx, xins::named("RLCA"), {nullptr}, 16 - b.value);
    emit(cx, ins::AND, {&areg, &mask});
    emit(cx, ins::LD, {&l, &areg});
    emit(cx, ins::LD, {&h, &zero});
    move16(cx, d, hl);
  } else if (r.byteMove8 && (is_immediate_value(b, 8) || past_byte(cx, r, b))) {
    Op zero = imm(cx, 0);
    move16(cx, hl, a);
    if (r.kind == SHL) {
      emit(cx, ins::LD, {&h, &l});
      emit(cx, ins::LD, {&l, &zero});
    } else if (r.kind == SHRS) {
      emit(cx, ins::LD, {&l, &h});
      emit(cx, ins::LD, {&areg, &h});
      emit(cx, ins::ADD, {&areg, &areg});
      emit(cx, ins::SBC, {&areg, &areg});
      emit(cx, ins::LD, {&h, &areg});
    } else {
      emit(cx, ins::LD, {&l, &h});
      emit(cx, ins::LD, {&h, &zero});
    }
    // Past the byte: the byte left over shifts on its own (the high byte of
    // a right shift is its fill, the low byte of a left shift 0).
    for (int32_t i = 8; i < b.value; ++i) {
      if (r.kind == SHL) emit(cx, ins::ADD, {&hl, &hl});
      else emit(cx, r.kind == SHRS ? xins::SRA() : ins::SRL, {&l});
    }
    move16(cx, d, hl);
  } else if (b.mode == am::IMMSCALAR && b.value >= 1 && b.value <= bit_chain16(cx, r)) {
    // H then L, the bit between them through the carry.
    move16(cx, hl, a);
    for (int32_t i = 0; i < b.value; ++i) {
      emit(cx, r.kind == SHRS ? xins::SRA() : ins::SRL, {&h});
      emit(cx, xins::named("RR"), {&l});
    }
    move16(cx, d, hl);
  } else if (b.mode == am::IMMSCALAR) {
    call_with_byte_count(cx, move16, r, d, a, b);
  } else {
    call_with_count(cx, move16, PC_TEMP16, r, d, a, b);
  }
}

void shift24(CgContext& cx, const ShiftRow& r, Op d, Op a, Op b) {
  IOCHECK24(cx, a);
  IOCHECK24(cx, b);
  Op hl = fixed(cx, reg::HL), sp = fixed(cx, reg::SP);
  const bool shuffle = r.shuffle && optimise_for_speed(cx) && (imm_is(b, 8) || imm_is(b, 16));
  if (r.kind == SHL && b.mode == am::IMMSCALAR && b.value < r.chainBelow) {
    if (b.value < 0) {
      move24(cx, d, imm(cx, 0));
      return;
    }
    move24(cx, hl, a);
    repeat(cx, ins::ADD, {&hl, &hl}, b.value);
    move24(cx, d, hl);
    return;
  }
  if (shuffle) {
    const bool by8 = b.value == 8;
    if (r.kind == SHL) {
      // 00 00 00 under the value: popped one or two bytes lower, the value
      // gains zero bytes at its low end.
      move24(cx, hl, a);
      emit(cx, ins::PUSH, {&hl});
      emit(cx, ins::UEXT, {&hl});
      emit(cx, ins::PUSH, {&hl});
      emit(cx, ins::INC, {&sp});
      if (by8) {
        emit(cx, ins::INC, {&sp});
        emit(cx, ins::POP, {&hl});
      } else {
        emit(cx, ins::POP, {&hl});
        emit(cx, ins::INC, {&sp});
      }
      emit(cx, ins::INC, {&sp});
      move24(cx, d, hl);
    } else if (r.kind == SHRS) {
      // The value over its sign fill, popped one or two bytes higher.
      Op t = temp(cx, PC_TEMP24), af = fixed(cx, reg::AF);
      move24(cx, t, a);
      emit(cx, ins::DEC, {&sp});
      emit(cx, ins::PUSH, {&t});
      emit(cx, ins::INC, {&sp});
      emit(cx, ins::POP, {&af});
      emit(cx, ins::SEXT, {&hl});
      emit(cx, ins::PUSH, {&hl});
      emit(cx, ins::PUSH, {&t});
      emit(cx, ins::INC, {&sp});
      if (!by8) emit(cx, ins::INC, {&sp});
      emit(cx, ins::POP, {&t});
      if (by8) emit(cx, ins::INC, {&sp});
      emit(cx, ins::INC, {&sp});
      move24(cx, d, t);
    } else {
      // The value over 00 00 00, popped one or two bytes higher.
      emit(cx, ins::UEXT, {&hl});
      emit(cx, ins::PUSH, {&hl});
      move24(cx, hl, a);
      emit(cx, ins::PUSH, {&hl});
      emit(cx, ins::INC, {&sp});
      if (!by8) emit(cx, ins::INC, {&sp});
      emit(cx, ins::POP, {&hl});
      if (by8) emit(cx, ins::INC, {&sp});
      emit(cx, ins::INC, {&sp});
      move24(cx, d, hl);
    }
    return;
  }
  if (b.mode == am::IMMSCALAR) call_with_byte_count(cx, move24, r, d, a, b);
  else call_with_count(cx, move24, PC_TEMP24, r, d, a, b);
}

// --- 32 bits

// --- a shift expanded together with the operations that read its result

bool named(const CgOperation* o, std::string_view name) {
  return o && o->descriptor && o->descriptor->name && name == o->descriptor->name;
}

bool is_register(const CgOperand* o, const Op& t) { return o && o->mode == am::REGDIR && t.reg && o->reg == t.reg; }

// Whether a 32-bit value in memory may be volatile: then the operations
// that each read it must each read it.
bool volatile_value(CgContext& cx, const Op& x) {
  return x.mode != am::REGDIR && x.mode != am::IMMSCALAR &&
         (is_volatile_memory(cx, x) || is_volatile_memory(cx, plus(x, 1)));
}

// Whether t is a temporary that `writer` alone writes and that no
// operation from the one being expanded on names but `writer` and
// `reader`, which takes it as a source: then its value need not be made
// where the reader can do without it.
bool read_only_by(CgContext& cx, const Op& t, const CgOperation* writer, const CgOperation* reader) {
  const CgMachine& m = machine(cx);
  if (t.mode != am::REGDIR || !t.reg || t.reg->variables || !is_register(writer->operands[0], t) ||
      !std::binary_search(m.writtenOnce.begin(), m.writtenOnce.end(), t.reg))
    return false;
  for (const CgOperation* o = m.head; o; o = o->next)
    for (int i = 0; i < 4; ++i)
      if (o->operands[i] && o->operands[i]->reg == t.reg && !(o == writer && i == 0) && !(o == reader && i > 0))
        return false;
  return true;
}

// Takes the operation after the one being expanded out of the list: its
// work is done.
void drop_following(CgContext& cx) {
  CgMachine& m = machine(cx);
  CgOperation* n = m.head->next;
  m.head->next = n->next;
  if (n->next) n->next->prev = m.head;
  else m.tail = m.head;
  free_operation(n);
}

// An AND, OR or XOR of the shift's result with a constant right after the
// shift, the only reader of that result: the constant meets each byte
// while the bytes are apart in registers, and HL's upper byte needs no
// trip of its own through the stack. An AND that keeps whole low bytes is
// left to its own form (a truncation and a widening).
struct Combine {
  bool found = false;
  int instruction = 0;
  uint32_t k = 0;
  Op d{};
};

Combine combine_after(CgContext& cx, const Op& d) {
  const CgOperation* next = machine(cx).head ? machine(cx).head->next : nullptr;
  int instruction = 0;
  if (named(next, "scalarAND32")) instruction = ins::AND;
  else if (named(next, "scalarOR32")) instruction = ins::OR;
  else if (named(next, "scalarXOR32")) instruction = ins::XOR;
  else return {};
  const CgOperand *x = next->operands[1], *y = next->operands[2];
  if (is_register(y, d)) std::swap(x, y);
  if (!next->operands[0] || !is_register(x, d) || !y || y->mode != am::IMMSCALAR ||
      !read_only_by(cx, d, machine(cx).head, next))
    return {};
  const uint32_t k = uint32_t(y->value);
  if (instruction == ins::AND && ((k & 0xFFFFFF00) == 0 || k == 0xFFFF || k == 0xFFFFFF || k == 0xFFFFFFFF)) return {};
  return {true, instruction, k, *next->operands[0]};
}

uint32_t byte_of(uint32_t k, int i) { return (k >> (8 * i)) & 0xFF; }

bool keeps_byte(int instruction, uint32_t k) { return instruction == ins::AND ? k == 0xFF : k == 0; }
bool decides(int instruction, uint32_t k) {
  return (instruction == ins::AND && k == 0) || (instruction == ins::OR && k == 0xFF);
}
// Whether logic_byte_imm takes A for the byte.
bool takes_a(int instruction, uint32_t k) { return !keeps_byte(instruction, k) && !decides(instruction, k); }

// A with its byte of the constant.
void combine_a(CgContext& cx, int instruction, uint32_t k) {
  if (keeps_byte(instruction, k)) return;
  Op areg = fixed(cx, reg::A);
  if (instruction == ins::XOR && k == 0xFF) {
    emit(cx, ins::CPL, {nullptr});
    return;
  }
  Op n = imm(cx, int32_t(k));
  emit(cx, instruction, {&areg, &n});
}

// L and H, which a POP HL has just written, with their bytes of the
// constant. Where the constant decides both, H still goes through A: with
// H and L both written and not read, the pop would look dead, and the
// upper byte it brings would go with it.
void combine_hl(CgContext& cx, int instruction, uint32_t k0, uint32_t k1) {
  const bool both = decides(instruction, k0) && decides(instruction, k1);
  logic_byte_imm(cx, instruction, fixed(cx, reg::H), k1, both);
  logic_byte_imm(cx, instruction, fixed(cx, reg::L), k0);
}

// x << 8n and x >> (32 - 8n) of one value, combined by the operation after
// the second (OR, ADD or XOR, which agree on bits apart), each read by it
// alone: the rotation of E:HL by n bytes, its bytes moved through the stack
// (8 to 11 bytes, where the two shifts and the combination took 30 to 45).
bool rotate_bytes(CgContext& cx, const ShiftRow& r, const Op& d, const Op& a, const Op& b) {
  if (r.kind == SHRS || b.mode != am::IMMSCALAR || (b.value != 8 && b.value != 16 && b.value != 24)) return false;
  const CgOperation* other = machine(cx).head ? machine(cx).head->next : nullptr;
  const CgOperation* join = other ? other->next : nullptr;
  if (!named(other, r.kind == SHL ? "scalarSHRU32" : "scalarSHL32") || !other->operands[0] || !other->operands[1] ||
      !other->operands[2] || other->operands[2]->mode != am::IMMSCALAR || other->operands[2]->value != 32 - b.value ||
      !same_operand(*other->operands[1], a) || volatile_value(cx, a))
    return false;
  if (!(named(join, "scalarOR32") || named(join, "scalarADD32") || named(join, "scalarXOR32")) || !join->operands[0])
    return false;
  const Op t = *other->operands[0];
  const CgOperand *x = join->operands[1], *y = join->operands[2];
  if (!((is_register(x, d) && is_register(y, t)) || (is_register(x, t) && is_register(y, d))) ||
      !read_only_by(cx, d, machine(cx).head, join) || !read_only_by(cx, t, other, join))
    return false;
  const Op result = *join->operands[0];
  const int32_t n = (r.kind == SHL ? b.value : 32 - b.value) / 8;
  Op e = fixed(cx, reg::E), dreg = fixed(cx, reg::D), de = fixed(cx, reg::DE), hl = fixed(cx, reg::HL),
     h = fixed(cx, reg::H), l = fixed(cx, reg::L), sp = fixed(cx, reg::SP), af = fixed(cx, reg::AF),
     areg = fixed(cx, reg::A);
  move32(cx, e, a);
  // From the top, E:HL holds x3 x2 x1 x0 (x2 the upper byte of HL).
  if (n == 1) {
    // x2 x1 x0 x3: x2 comes down into A (POP AF takes the byte above H),
    // HL goes a byte up, and L takes x3.
    emit(cx, ins::LD, {&dreg, &e});
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::POP, {&af});
    emit(cx, ins::DEC, {&sp});
    emit(cx, ins::LD, {&e, &areg});
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::DEC, {&sp});
    emit(cx, ins::POP, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::LD, {&l, &dreg});
  } else if (n == 2) {
    // x1 x0 x3 x2: x3 and x0 (in E and D) pushed above x0 x1 x2, and HL
    // popped from x2.
    emit(cx, ins::LD, {&areg, &h});
    emit(cx, ins::LD, {&dreg, &l});
    emit(cx, ins::PUSH, {&de});
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::POP, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::LD, {&e, &areg});
  } else {
    // x0 x3 x2 x1: x3 (in E) pushed above x0 x1 x2, and HL popped from x1.
    emit(cx, ins::LD, {&dreg, &l});
    emit(cx, ins::PUSH, {&de});
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::POP, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::LD, {&e, &dreg});
  }
  move32(cx, result, e);
  drop_following(cx);
  drop_following(cx);
  return true;
}

// --- byte permutations

// Where each byte of a 32-bit value comes from, from the low end: a byte
// of one value x (0 to 3), or zero.
using ByteMap = std::array<int8_t, 4>;
constexpr int8_t kZeroByte = -1;

struct MappedTemporary {
  const CgRegister* reg;
  ByteMap map;
};

bool written_once(CgContext& cx, const CgRegister* r) {
  const CgMachine& m = machine(cx);
  return std::binary_search(m.writtenOnce.begin(), m.writtenOnce.end(), r);
}

// The map of an operand: x itself, or a temporary of the group.
std::optional<ByteMap> map_of(const std::vector<MappedTemporary>& maps, const CgOperand* o, const Op& x) {
  if (!o) return std::nullopt;
  if (same_operand(*o, x)) return ByteMap{0, 1, 2, 3};
  if (o->mode != am::REGDIR) return std::nullopt;
  for (const MappedTemporary& t : maps)
    if (t.reg == o->reg) return t.map;
  return std::nullopt;
}

bool whole_bytes(uint32_t k) {
  for (int i = 0; i < 4; ++i)
    if (byte_of(k, i) != 0 && byte_of(k, i) != 0xFF) return false;
  return true;
}

// The map of what operation o makes, where it moves, clears or combines
// whole bytes of mapped values: a shift by 8, 16 or 24, an AND with a mask
// of whole bytes, an OR, ADD or XOR of two maps with no byte in common
// (which then agree). `combines` tells the last.
std::optional<ByteMap> step_map(const CgOperation* o, const Op& x, const std::vector<MappedTemporary>& maps,
                                bool& combines) {
  combines = false;
  const CgOperand *p = o->operands[1], *q = o->operands[2];
  if (!o->operands[0] || !p || !q) return std::nullopt;
  const bool left = named(o, "scalarSHL32");
  if (left || named(o, "scalarSHRU32")) {
    const std::optional<ByteMap> a = map_of(maps, p, x);
    if (!a || q->mode != am::IMMSCALAR || (q->value != 8 && q->value != 16 && q->value != 24)) return std::nullopt;
    const int n = q->value / 8;
    ByteMap r{};
    for (int i = 0; i < 4; ++i) {
      const int from = left ? i - n : i + n;
      r[i] = from >= 0 && from < 4 ? (*a)[from] : kZeroByte;
    }
    return r;
  }
  if (named(o, "scalarAND32")) {
    if (p->mode == am::IMMSCALAR) std::swap(p, q);
    const std::optional<ByteMap> a = map_of(maps, p, x);
    if (!a || q->mode != am::IMMSCALAR || !whole_bytes(uint32_t(q->value))) return std::nullopt;
    ByteMap r = *a;
    for (int i = 0; i < 4; ++i)
      if (byte_of(uint32_t(q->value), i) == 0) r[i] = kZeroByte;
    return r;
  }
  if (named(o, "scalarOR32") || named(o, "scalarADD32") || named(o, "scalarXOR32")) {
    const std::optional<ByteMap> a = map_of(maps, p, x), b = map_of(maps, q, x);
    if (!a || !b) return std::nullopt;
    ByteMap r{};
    for (int i = 0; i < 4; ++i) {
      if ((*a)[i] != kZeroByte && (*b)[i] != kZeroByte) return std::nullopt;
      r[i] = (*a)[i] != kZeroByte ? (*a)[i] : (*b)[i];
    }
    combines = true;
    return r;
  }
  return std::nullopt;
}

// Whether the temporaries the group's operations but its last make are
// read by no operation outside the group.
bool read_within(CgContext& cx, const std::vector<const CgOperation*>& group) {
  for (size_t k = 0; k + 1 < group.size(); ++k) {
    const CgRegister* t = group[k]->operands[0]->reg;
    for (const CgOperation* o = machine(cx).head; o; o = o->next) {
      if (std::find(group.begin(), group.end(), o) != group.end()) continue;
      for (const CgOperand* operand : o->operands)
        if (operand && operand->reg == t) return false;
    }
  }
  return true;
}

// E:HL made from x's bytes by the map. The result's bytes 2 and 1 go into
// H and L, which PUSH HL, DEC SP, POP HL, INC SP takes a byte up, then
// byte 0 into L and byte 3 into E; where byte 2 stays x's, H and L are set
// in place. x's byte 2, where another byte takes it, comes down into A
// first (POP AF takes the byte above H as A); a byte that a register holds
// and a later one wants is copied into D, C or B before the register is
// set.
void emit_byte_map(CgContext& cx, const ByteMap& map, const Op& x, const Op& d) {
  const bool up = map[2] != 2;
  struct Write {
    int reg;
    int8_t source;
    bool shuffle = false;
  };
  std::vector<Write> writes;
  if (up) writes = {{reg::H, map[2]}, {reg::L, map[1]}, {0, 0, true}, {reg::L, map[0]}, {reg::E, map[3]}};
  else writes = {{reg::L, map[0]}, {reg::H, map[1]}, {reg::E, map[3]}};
  Op e = fixed(cx, reg::E), hl = fixed(cx, reg::HL), sp = fixed(cx, reg::SP), af = fixed(cx, reg::AF);
  move32(cx, e, x);
  // What each register holds: a byte of x, or nothing (-2).
  std::array<int8_t, 8> holds{};
  holds.fill(-2);
  const int regs[] = {reg::A, reg::B, reg::C, reg::D, reg::E, reg::H, reg::L};
  auto slot = [&](int r) {
    for (int i = 0; i < 7; ++i)
      if (regs[i] == r) return i;
    return 7;
  };
  holds[slot(reg::L)] = 0;
  holds[slot(reg::H)] = 1;
  holds[slot(reg::E)] = 3;
  if (map[0] == 2 || map[1] == 2 || map[3] == 2) {
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::POP, {&af});
    emit(cx, ins::DEC, {&sp});
    holds[slot(reg::A)] = 2;
  }
  auto holder = [&](int8_t b) {
    for (int i = 0; i < 7; ++i)
      if (holds[i] == b) return regs[i];
    return -1;
  };
  for (size_t w = 0; w < writes.size(); ++w) {
    if (writes[w].shuffle) {
      emit(cx, ins::PUSH, {&hl});
      emit(cx, ins::DEC, {&sp});
      emit(cx, ins::POP, {&hl});
      emit(cx, ins::INC, {&sp});
      holds[slot(reg::H)] = holds[slot(reg::L)];
      holds[slot(reg::L)] = -2;
      continue;
    }
    const int r = writes[w].reg;
    const int8_t want = writes[w].source;
    if (holds[slot(r)] == want) continue;
    // Keep what r holds where a later write still wants it.
    const int8_t held = holds[slot(r)];
    bool wanted = false;
    for (size_t v = w + 1; v < writes.size(); ++v) wanted = wanted || (!writes[v].shuffle && writes[v].source == held);
    if (held >= 0 && wanted) {
      int kept = 0;
      for (int s : {reg::D, reg::C, reg::B})
        if (holds[slot(s)] == -2 && !kept) kept = s;
      bool elsewhere = false;
      for (int i = 0; i < 7; ++i) elsewhere = elsewhere || (regs[i] != r && holds[i] == held);
      if (!elsewhere) {
        Op to = fixed(cx, kept), from = fixed(cx, r);
        emit(cx, ins::LD, {&to, &from});
        holds[slot(kept)] = held;
      }
    }
    Op to = fixed(cx, r);
    if (want == kZeroByte) {
      Op zero = imm(cx, 0);
      emit(cx, ins::LD, {&to, &zero});
    } else {
      Op from = fixed(cx, holder(want));
      emit(cx, ins::LD, {&to, &from});
    }
    holds[slot(r)] = want;
  }
  move32(cx, d, e);
}

}  // namespace

// A run of operations from the one being expanded (a shift by whole bytes,
// or an AND with a mask of them) that only move, clear and combine whole
// bytes of one value x (shifts by 8, 16 and 24, ANDs with
// masks of whole bytes, ORs, ADDs and XORs of values with no byte in
// common), each temporary of the run read within it alone: its bytes put
// where the run puts them, in one sequence (some 15 bytes, where the run
// of operations took 40 and more). Only runs that combine, of three
// operations or more: a single shift or mask has forms of its own as
// short.
bool permute_bytes(CgContext& cx, const Op& d) {
  CgMachine& m = machine(cx);
  const CgOperation* head = m.head;
  if (!head || !head->operands[0] || !head->operands[1] || !head->operands[2] || !same_operand(*head->operands[0], d))
    return false;
  Op x = *head->operands[1];
  if (named(head, "scalarAND32") && x.mode == am::IMMSCALAR) x = *head->operands[2];
  if (x.mode == am::IMMSCALAR || volatile_value(cx, x)) return false;
  std::vector<MappedTemporary> maps;
  std::vector<const CgOperation*> group;
  size_t last = 0;
  ByteMap result{};
  bool combined = false;
  for (const CgOperation* o = head; o; o = o->next) {
    bool combines = false;
    const std::optional<ByteMap> map = step_map(o, x, maps, combines);
    if (!map) break;
    group.push_back(o);
    combined = combined || combines;
    if (combined && group.size() >= 3 && read_within(cx, group)) {
      last = group.size();
      result = *map;
    }
    const CgOperand* t = o->operands[0];
    if (t->mode != am::REGDIR || !t->reg || t->reg->variables || !written_once(cx, t->reg) || same_operand(*t, x))
      break;
    maps.push_back({t->reg, *map});
  }
  // With x's byte 2 kept in place, H and L both set without either being
  // read would make the load of x look dead, and that byte with it.
  if (!last || (result[2] == 2 && result[0] != 0 && result[1] != 1)) return false;
  IOCHECK32(cx, x);
  emit_byte_map(cx, result, x, *group[last - 1]->operands[0]);
  for (size_t k = 1; k < last; ++k) drop_following(cx);
  return true;
}

namespace {

// The bytes of LD L,n and the call.
constexpr int32_t kCallBytes32 = 6;

// A right shift of a register by a constant k whose result a truncation to
// 8 or 16 bits right after it alone reads, keeping none of the fill: the
// bits the truncation keeps taken from E:HL where they lie, shifted left
// (HL alone while they lie within it) until they fill whole bytes, then
// those bytes: H or E, HL popped a byte higher, or the upper byte of HL
// brought down into A through the stack (with E into D for 16 bits). For
// 16 bits from k = 3 nine bytes, where the shift's step down through the
// stack and the truncation took 22. A value in memory is left to the
// shift's own forms, which load whole bytes from their address.
bool truncated_bits(CgContext& cx, const ShiftRow& r, const Op& d, const Op& a, int32_t k) {
  const CgOperation* next = machine(cx).head ? machine(cx).head->next : nullptr;
  const int width = named(next, "scalar32TOscalar16") ? 16 : named(next, "scalar32TOscalar8") ? 8 : 0;
  if (!width || a.mode != am::REGDIR || k < 1 || k + width > 32 || !next->operands[0] ||
      !is_register(next->operands[1], d) || !read_only_by(cx, d, machine(cx).head, next))
    return false;
  // The bits from k up, shifted left to start at bit 8, 16 or 24.
  const int32_t top = width == 16 ? (k <= 8 ? 8 : 16) : k <= 8 ? 8 : k <= 16 ? 16 : 24;
  // For size no more bytes than LD L,k and the call, while the routine is
  // not worth linking in: a bit three bytes where E takes part, one else,
  // and four to six for the bytes taken.
  const int32_t bits = width == 8 && k == 1 ? 4 : (top - k) * (top + width > 24 ? 3 : 1);
  const int32_t taken = width == 8 && top != 16 ? 0 : width == 16 && top == 16 ? 6 : 4;
  if (top != k && !inline_form(cx, r.routine, bits + taken - kCallBytes32)) return false;
  Op e = fixed(cx, reg::E), hl = fixed(cx, reg::HL), h = fixed(cx, reg::H), l = fixed(cx, reg::L),
     sp = fixed(cx, reg::SP), af = fixed(cx, reg::AF), areg = fixed(cx, reg::A), dreg = fixed(cx, reg::D),
     de = fixed(cx, reg::DE);
  const Op to = *next->operands[0];
  move32(cx, e, a);
  if (width == 8 && k == 1) {
    // One bit down is shorter: H into L through the carry.
    emit(cx, ins::SRL, {&h});
    emit(cx, xins::named("RR"), {&l});
    move8(cx, to, l);
    drop_following(cx);
    return true;
  }
  for (int32_t i = k; i < top; ++i) {
    emit(cx, ins::ADD, {&hl, &hl});
    if (top + width > 24) emit(cx, xins::named("RL"), {&e});
  }
  if (width == 8 && top != 16) {
    move8(cx, to, top == 8 ? h : e);
  } else if (width == 16 && top == 8) {
    // HL popped a byte higher: bits 8 to 23 in L and H.
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::POP, {&hl});
    emit(cx, ins::DEC, {&sp});
    move16(cx, to, hl);
  } else {
    // The upper byte of HL into A (POP AF takes the byte above H), with E
    // into D for 16 bits.
    if (width == 16) emit(cx, ins::LD, {&dreg, &e});
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::POP, {&af});
    emit(cx, ins::DEC, {&sp});
    if (width == 8) {
      move8(cx, to, areg);
    } else {
      emit(cx, ins::LD, {&e, &areg});
      move16(cx, to, de);
    }
  }
  drop_following(cx);
  return true;
}

// The constant counts that shift a bit at a time in registers: a left
// shift, three bytes a bit, up to 2 always (fewer bytes than the call)
// and up to 7 with speed; a right shift, twelve bytes and eight more a
// bit (eight cycles a bit), up to 2 with speed: from 3 the left shift
// into a fifth byte and the step down (four bytes and four cycles a bit
// of 8 - k) takes fewer bytes and fewer cycles. Without the optimisers
// up to 4 as before: the step pushes D unset, which the plain allocation
// then keeps live through the function and saves around its calls.
int32_t bit_chain32(CgContext& cx, const ShiftRow& r) {
  if (r.kind == SHL) return optimise_for_speed(cx) ? 7 : 2;
  if (!optimise_for_speed(cx)) return 0;
  return cx.sw.noOpt ? 4 : 2;
}

// A frame variable's four bytes, all within reach of (IX+d) or (IY+d).
bool framed32(const Op& o) {
  return o.mode == am::INDEXED && is_index_base(o.reg) && fits8(o.value) && fits8(int64_t(o.value) + 3);
}

// The counts of a right shift of a frame variable into itself that shift
// its bytes where they lie, four instructions a bit (16 bytes, some 28
// cycles): against loading the value into A:BC, moving it into E:HL
// through the stack and storing it back (about 30 bytes and 50 cycles for
// a bit, 8 more cycles each bit after), two bits with speed; without, one,
// two bytes fewer than the call.
int32_t in_place_chain32(CgContext& cx) { return optimise_for_speed(cx) ? 2 : 1; }

// A right shift by a constant k of 3 to 15 but 8 as a left shift and a
// step down by whole bytes: with A as a fifth byte above E:HL (the sign
// fill, or zero), the 40-bit A:E:HL shifts left 8q - k bits, q = 1 for k
// below 8 and 2 above, and its bytes from q up are the result, which the
// stack puts back into E:HL. Its bytes: the fill (three for a signed
// value, one else), four a bit, eight for one byte down, and for two
// seven and the new fill (two unsigned, three signed).
int32_t byte_step_bytes(const ShiftRow& r, int32_t k) {
  const int32_t q = k < 8 ? 1 : 2, n = 8 * q - k;
  const bool sign = r.kind == SHRS;
  return (sign ? 3 : 1) + 4 * n + (q == 1 ? 8 : sign ? 10 : 9);
}

void byte_step_right32(CgContext& cx, const ShiftRow& r, const Op& d, const Op& a, int32_t k) {
  Op areg = fixed(cx, reg::A), hl = fixed(cx, reg::HL), e = fixed(cx, reg::E), dreg = fixed(cx, reg::D);
  Op de = fixed(cx, reg::DE), sp = fixed(cx, reg::SP), zero = imm(cx, 0);
  const int32_t q = k < 8 ? 1 : 2, n = 8 * q - k;
  const Combine then = q == 1 ? combine_after(cx, d) : Combine{};
  move32(cx, e, a);
  if (r.kind == SHRS) {
    emit(cx, ins::LD, {&areg, &e});
    emit(cx, xins::RLA(), {nullptr});
    emit(cx, ins::SBC, {&areg, &areg});
  } else {
    emit(cx, ins::XOR, {&areg, &areg});
  }
  // ADD HL,HL carries bit 23 into E, RL E bit 31 into A (RLA, a byte
  // and a cycle fewer than RL A; the flags it leaves are not read).
  for (int32_t i = 0; i < n; ++i) {
    emit(cx, ins::ADD, {&hl, &hl});
    emit(cx, xins::named("RL"), {&e});
    emit(cx, xins::RLA(), {nullptr});
  }
  // Pushed, L, H, the upper byte of HL, E, D, and the upper byte of DE
  // lie upwards from the stack pointer; HL is popped from the byte q, the
  // bytes under it stepped over first and those above it after.
  // D is set before it is pushed, though its byte is never read back: a
  // push of a register nothing set would keep it live from the function's
  // entry, which the allocator then saves around every call.
  if (q == 2) emit(cx, ins::LD, {&dreg, &areg});
  if (then.found) {
    // A, E, the upper byte of HL and H hold the result's bytes from the
    // top: E, which goes up into HL, meets its byte of the constant first
    // (A kept in D meanwhile where it is wanted), the others once HL is
    // popped.
    const int x = then.instruction;
    const bool keep = takes_a(x, byte_of(then.k, 2));
    if (keep) emit(cx, ins::LD, {&dreg, &areg});
    logic_byte_imm(cx, x, e, byte_of(then.k, 2));
    emit(cx, ins::PUSH, {&de});
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::POP, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::INC, {&sp});
    if (keep) emit(cx, ins::LD, {&areg, &dreg});
    combine_a(cx, x, byte_of(then.k, 3));
    emit(cx, ins::LD, {&e, &areg});
    combine_hl(cx, x, byte_of(then.k, 0), byte_of(then.k, 1));
    move32(cx, then.d, e);
    drop_following(cx);
    return;
  }
  emit(cx, ins::PUSH, {&de});
  emit(cx, ins::PUSH, {&hl});
  repeat(cx, ins::INC, {&sp}, q);
  emit(cx, ins::POP, {&hl});
  repeat(cx, ins::INC, {&sp}, 3 - q);
  if (q == 1) {
    emit(cx, ins::LD, {&e, &areg});
  } else if (r.kind == SHRS) {
    emit(cx, xins::RLA(), {nullptr});
    emit(cx, ins::SBC, {&areg, &areg});
    emit(cx, ins::LD, {&e, &areg});
  } else {
    emit(cx, ins::LD, {&e, &zero});
  }
  move32(cx, d, e);
}

void shift32(CgContext& cx, const ShiftRow& r, Op d, Op a, Op b) {
  IOCHECK32(cx, a);
  IOCHECK32(cx, b);
  // A logical right shift by k leaves 32 - k bits.
  if (r.kind == SHRU && b.mode == am::IMMSCALAR && b.value >= 1 && b.value < 32)
    note_narrow_value(cx, d, (32 - b.value + 7) / 8);
  if (rotate_bytes(cx, r, d, a, b)) return;
  if (b.mode == am::IMMSCALAR && (b.value == 8 || b.value == 16 || b.value == 24) && r.kind != SHRS &&
      permute_bytes(cx, d))
    return;
  if (r.kind != SHL && b.mode == am::IMMSCALAR && truncated_bits(cx, r, d, a, b.value)) return;
  Op areg = fixed(cx, reg::A), hl = fixed(cx, reg::HL), l = fixed(cx, reg::L), sp = fixed(cx, reg::SP);
  Op zero = imm(cx, 0);
  if (r.kind != SHL && b.mode == am::IMMSCALAR && b.value >= 1 && b.value <= in_place_chain32(cx) && framed32(d) &&
      same_operand(d, a)) {
    // The high byte first, each lower one taking the carry.
    Op b3 = plus(d, 3), b2 = plus(d, 2), b1 = plus(d, 1);
    for (int32_t i = 0; i < b.value; ++i) {
      emit(cx, r.kind == SHRS ? xins::SRA() : ins::SRL, {&b3});
      emit(cx, xins::named("RR"), {&b2});
      emit(cx, xins::named("RR"), {&b1});
      emit(cx, xins::named("RR"), {&d});
    }
    return;
  }
  // The routine with the count in L, the value in A:BC.
  auto by_routine = [&] {
    if (b.mode == am::IMMSCALAR) {
      move32(cx, areg, a);
      Op count = with_value(b, b.value & 0xFF);
      emit(cx, ins::LD, {&l, &count});
    } else {
      LOADARGS32_ARITH(cx, a, b);
    }
    call_routine(cx, r.routine);
    result_from_abc(cx, d);
  };
  // For size a right shift by one bit, some ten bytes more than the call,
  // while the routine is not worth linking in for the module.
  if (b.mode == am::IMMSCALAR && b.value >= 1 &&
      (b.value <= bit_chain32(cx, r) || (r.kind != SHL && b.value == 1 && inline_form(cx, r.routine, 10)))) {
    Op e = fixed(cx, reg::E);
    if (r.kind == SHL) {
      // E:HL: ADD HL,HL carries bit 23 into RL E.
      move32(cx, e, a);
      for (int32_t i = 0; i < b.value; ++i) {
        emit(cx, ins::ADD, {&hl, &hl});
        emit(cx, xins::named("RL"), {&e});
      }
      move32(cx, d, e);
      return;
    }
    // A:BC: the upper byte of BC into H (the middle one into L) through
    // the stack, then A, H, L and C a bit at a time through the carry, and
    // H and L back a byte higher in HL over C: the result in E:HL.
    Op bc = fixed(cx, reg::BC), h = fixed(cx, reg::H), c = fixed(cx, reg::C);
    move32(cx, areg, a);
    emit(cx, ins::PUSH, {&bc});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::POP, {&hl});
    emit(cx, ins::DEC, {&sp});
    const Combine then = combine_after(cx, d);
    for (int32_t i = 0; i < b.value; ++i) {
      emit(cx, r.kind == SHRS ? xins::SRA() : ins::SRL, {&areg});
      emit(cx, xins::named("RR"), {&h});
      emit(cx, xins::named("RR"), {&l});
      emit(cx, xins::named("RR"), {&c});
    }
    if (then.found) {
      // A, H, L and C hold the result's bytes from the top: each meets its
      // byte of the constant before H and L go a byte up, C as it goes
      // into L.
      const int x = then.instruction;
      combine_a(cx, x, byte_of(then.k, 3));
      emit(cx, ins::LD, {&e, &areg});
      const bool both = decides(x, byte_of(then.k, 2)) && decides(x, byte_of(then.k, 1));
      logic_byte_imm(cx, x, h, byte_of(then.k, 2), both);
      logic_byte_imm(cx, x, l, byte_of(then.k, 1));
      emit(cx, ins::PUSH, {&hl});
      emit(cx, ins::DEC, {&sp});
      emit(cx, ins::POP, {&hl});
      emit(cx, ins::INC, {&sp});
      const uint32_t k0 = byte_of(then.k, 0);
      if (decides(x, k0)) {
        Op n = imm(cx, int32_t(k0));
        emit(cx, ins::LD, {&l, &n});
      } else {
        emit(cx, ins::LD, {&areg, &c});
        combine_a(cx, x, k0);
        emit(cx, ins::LD, {&l, &areg});
      }
      move32(cx, then.d, e);
      drop_following(cx);
      return;
    }
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::DEC, {&sp});
    emit(cx, ins::POP, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::LD, {&l, &c});
    emit(cx, ins::LD, {&e, &areg});
    move32(cx, d, e);
    return;
  }
  const int32_t k = b.mode == am::IMMSCALAR ? b.value : 0;
  if (r.kind != SHL && k >= 3 && k < 16 && k != 8 &&
      (optimise_for_speed(cx) || inline_form(cx, r.routine, byte_step_bytes(r, k) - kCallBytes32))) {
    byte_step_right32(cx, r, d, a, k);
    return;
  }
  const bool by24 = r.byteForm24 && imm_is(b, 24);
  // For size the shuffle (a few bytes more than LD L,n and the call) while
  // the routine is not worth linking in for the module.
  const bool shuffle = r.shuffle && (imm_is(b, 8) || imm_is(b, 16)) && inline_form(cx, r.routine, 4);
  if (!by24 && !shuffle) {
    by_routine();
    return;
  }
  const bool by8 = b.value == 8;
  if (r.kind == SHL && !by24) {
    // In E:HL, with no register but A besides: by 8, the upper byte of HL
    // comes down into A (POP AF takes the byte above H as A) and goes to E,
    // and HL is popped a byte higher, L then cleared; by 16, H goes to E, L
    // to H and 0 to L, which the same pop takes a byte higher. Eleven and
    // ten bytes, with four and two pushes and pops where two copies of the
    // low part over zeros took five and a register of the allocator's.
    Op e = fixed(cx, reg::E), h = fixed(cx, reg::H), af = fixed(cx, reg::AF);
    move32(cx, e, a);
    if (by8) {
      emit(cx, ins::PUSH, {&hl});
      emit(cx, ins::INC, {&sp});
      emit(cx, ins::POP, {&af});
      emit(cx, ins::DEC, {&sp});
      emit(cx, ins::LD, {&e, &areg});
    } else {
      emit(cx, ins::LD, {&e, &h});
      emit(cx, ins::LD, {&h, &l});
      emit(cx, ins::LD, {&l, &zero});
    }
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::DEC, {&sp});
    emit(cx, ins::POP, {&hl});
    emit(cx, ins::INC, {&sp});
    emit(cx, ins::LD, {&l, &zero});
    move32(cx, d, e);
    return;
  }
  Op t = temp(cx, PC_TEMP32), lo{}, hi{};
  if (r.kind == SHRS && !by24) {
    // The high byte and its sign fill above the low part, popped one or two
    // bytes higher.
    Op u = temp(cx, PC_TEMP24), w{};
    REFERNEXT(cx, w, u);
    Op x = lowest_byte(cx, u);
    REFER32(cx, lo, hi, t);
    move32(cx, t, a);
    emit(cx, ins::LD, {&x, &hi});
    emit(cx, ins::LD, {&areg, &hi});
    emit(cx, xins::RLA(), {nullptr});
    emit(cx, ins::SBC, {&areg, &areg});
    if (!by8) emit(cx, ins::LD, {&w, &areg});
    emit(cx, ins::LD, {&hi, &areg});
    emit(cx, ins::PUSH, {&u});
    emit(cx, ins::PUSH, {&lo});
    emit(cx, ins::INC, {&sp});
    if (by8) {
      emit(cx, ins::POP, {&lo});
      emit(cx, ins::INC, {&sp});
    } else {
      emit(cx, ins::INC, {&sp});
      emit(cx, ins::POP, {&lo});
    }
    emit(cx, ins::INC, {&sp});
    move32(cx, d, t);
    return;
  }
  REFER32(cx, lo, hi, t);
  if (r.kind == SHL && by24) {
    if (a.mode == am::REGDIR) {
      Op alo{}, ahi{};
      REFER32(cx, alo, ahi, a);
      move8(cx, hi, lowest_byte(cx, alo));
    } else {
      move8(cx, hi, a);
    }
    emit(cx, ins::LD, {&lo, &zero});
    move32(cx, d, t);
    return;
  }
  if (r.kind == SHRS && by24) {
    move32(cx, t, a);
    emit(cx, ins::LD, {&areg, &hi});
    emit(cx, xins::RLA(), {nullptr});
    emit(cx, ins::SBC, {&areg, &areg});
    emit(cx, ins::SBC, {&hl, &hl});
    emit(cx, ins::LD, {&l, &hi});
    move24(cx, lo, hl);
    emit(cx, ins::LD, {&hi, &areg});
    move32(cx, d, t);
    return;
  }
  if (by24) {
    move32(cx, t, a);
    emit(cx, ins::LD, {&areg, &hi});
    emit(cx, ins::UEXT, {&hl});
    emit(cx, ins::LD, {&l, &areg});
    move24(cx, lo, hl);
    emit(cx, ins::LD, {&hi, &zero});
    move32(cx, d, t);
    return;
  }
  // Logical right by 8 or 16.
  Op copy = a;
  switch (a.mode) {
    case am::IMMSCALAR: move32(cx, d, imm(cx, int32_t(uint32_t(a.value) >> b.value))); return;
    case am::REGDIR: {
      Op alo{}, ahi{};
      REFER32(cx, alo, ahi, copy);
      emit(cx, ins::UEXT, {&hl});
      emit(cx, ins::LD, {&l, &ahi});
      emit(cx, ins::PUSH, {&hl});
      emit(cx, ins::PUSH, {&alo});
      emit(cx, ins::INC, {&sp});
      if (by8) {
        emit(cx, ins::POP, {&lo});
        emit(cx, ins::INC, {&sp});
      } else {
        emit(cx, ins::INC, {&sp});
        emit(cx, ins::POP, {&lo});
      }
      emit(cx, ins::INC, {&sp});
      emit(cx, ins::LD, {&hi, &zero});
      move32(cx, d, t);
      return;
    }
    case am::REGIND:
    case am::INDEXED:
    case am::ABSADDR:
    case am::REG_PLUS: {
      if (copy.mode == am::REGIND) {
        copy.mode = am::INDEXED;
        copy.value = 0;
      }
      if (!by8 && copy.mode == am::INDEXED && framed32(copy)) {
        // Bits 16 to 31 are the two bytes from (IX+d+2) or (IY+d+2): loaded
        // into a cleared BC a byte at a time, without the trip through the
        // stack that steps over the third byte.
        Op bc = fixed(cx, reg::BC), breg = fixed(cx, reg::B), c = fixed(cx, reg::C), b2 = plus(copy, 2),
           b3 = plus(copy, 3);
        emit(cx, ins::LD, {&bc, &zero});
        emit(cx, ins::LD, {&c, &b2});
        emit(cx, ins::LD, {&breg, &b3});
        emit(cx, ins::XOR, {&areg, &areg});
        move32(cx, d, areg);
        return;
      }
      // Bits 8 to 31 of the value are the three bytes from address + 1.
      copy.value += 1;
      if (!by8) {
        emit(cx, ins::UEXT, {&hl});
        emit(cx, ins::PUSH, {&hl});
      }
      move24(cx, lo, copy);
      if (!by8) {
        emit(cx, ins::PUSH, {&lo});
        emit(cx, ins::INC, {&sp});
        emit(cx, ins::POP, {&lo});
        emit(cx, ins::INC, {&sp});
        emit(cx, ins::INC, {&sp});
      }
      emit(cx, ins::LD, {&hi, &zero});
      move32(cx, d, t);
      return;
    }
    default:
      report(cx, "FATAL - hscalarSHRU32 %08x", a.mode);
      call_routine(cx, r.routine);
      result_from_abc(cx, d);
      return;
  }
}

}  // namespace

bool shift_by_widened_count(CgContext& cx, int from, const Op& d, const Op& s) {
  CgMachine& m = machine(cx);
  const CgOperation* next = m.head ? m.head->next : nullptr;
  int kind = -1, width = 0;
  for (int w : {16, 24, 32}) {
    const std::string n = std::to_string(w);
    if (named(next, "scalarSHL" + n)) kind = SHL;
    else if (named(next, "scalarSHRS" + n)) kind = SHRS;
    else if (named(next, "scalarSHRU" + n)) kind = SHRU;
    if (kind >= 0) {
      width = w;
      break;
    }
  }
  if (kind < 0 || width <= from || !next->operands[0] || !next->operands[1] || !is_register(next->operands[2], d) ||
      is_register(next->operands[1], d) || !read_only_by(cx, d, m.head, next))
    return false;
  Op a = *next->operands[1];
  // A value beyond the reach of a displacement loads through a routine,
  // which takes HL.
  if (a.mode == am::INDEXED && !fits8(a.value)) return false;
  const ShiftRow& r = row_of(width, kind);
  Op count = temp(cx, PC_TEMP8);
  auto count_byte = [&] {
    switch (from) {
      case 8: move8(cx, count, s); break;
      case 16: scalar16TOscalar8(cx, count, s); break;
      default: scalar24TOscalar8(cx, count, s); break;
    }
  };
  if (width == 32) {
    IOCHECK32(cx, a);
    count_byte();
    move32(cx, fixed(cx, reg::A), a);
    move8(cx, fixed(cx, reg::L), count);
    call_routine(cx, r.routine);
    result_from_abc(cx, *next->operands[0]);
  } else {
    // The routine's byte form, the count in A.
    width == 16 ? IOCHECK16(cx, a) : IOCHECK24(cx, a);
    const Move move = width == 16 ? move16 : move24;
    Op t = temp(cx, width == 16 ? PC_TEMP16 : PC_TEMP24), hl = fixed(cx, reg::HL);
    move(cx, t, a);
    count_byte();
    move(cx, hl, t);
    move8(cx, fixed(cx, reg::A), count);
    call_routine(cx, r.byteRoutine);
    move(cx, *next->operands[0], hl);
  }
  drop_following(cx);
  return true;
}

void result_from_abc(CgContext& cx, const Op& d) {
  Op r{};
  GETREG32(cx, r);
  move32(cx, r, fixed(cx, reg::A));
  move32(cx, d, r);
}

void shift(CgContext& cx, int width, int kind, Op d, Op a, Op b) {
  const ShiftRow& r = row_of(width, kind);
  switch (width) {
    case 8: shift8(cx, r, d, a, b); break;
    case 16: shift16(cx, r, d, a, b); break;
    case 24: shift24(cx, r, d, a, b); break;
    default: shift32(cx, r, d, a, b); break;
  }
}

}  // namespace velmora::cg::expand
