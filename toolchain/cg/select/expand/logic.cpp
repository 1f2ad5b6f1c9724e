// Bitwise AND, OR and XOR, one's complement and two's-complement negation.
// Eight bits go through the accumulator, with RES or SET for a mask of one
// bit; an AND whose mask keeps only the low 8, 16 or 24 bits is a
// truncation and a zero extension (the masks are the table below); 16
// bits go through A a byte at a time, and with speed 24 and 32 bits too;
// a complement or negation is 0 - a (- 1) in HL, with speed, or for size
// while its routine is not worth linking in; all else wider than 8 bits
// calls a run-time routine.
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "routines.h"

namespace velmora::cg::expand {

namespace {

// The highest set bit of a value: the bit a one-bit mask names.
int32_t bit_number(uint32_t v) {
  int32_t k = 0;
  while (v >>= 1) ++k;
  return k;
}

// A in, the operation, A out; a symbol-address b loaded into BC first.
void logic8(CgContext& cx, int instruction, bool exchange, Op d, Op a, Op b) {
  IOCHECK8(cx, a);
  IOCHECK8(cx, b);
  if (exchange && a.mode == am::IMMSCALAR) std::swap(a, b);
  Op areg = fixed(cx, reg::A);
  if (b.mode == am::ABSADDR) {
    Op bc = fixed(cx, reg::BC), c = fixed(cx, reg::C), rb{};
    REFER(cx, rb, b);
    emit(cx, ins::LD, {&bc, &rb});
    move8(cx, areg, a);
    emit(cx, instruction, {&areg, &c});
    move8(cx, d, areg);
    return;
  }
  move8(cx, areg, a);
  Op r{};
  REFER(cx, r, b);
  if (b.mode == am::IMMSCALAR && instruction == ins::AND) {
    const uint32_t cleared = ~uint32_t(b.value) & 0xFF;
    if (is_power_of_two_immediate(imm(cx, int32_t(cleared)), 0, 7)) {
      Op bit = imm(cx, bit_number(cleared));
      emit(cx, ins::RES, {&bit, &areg});
    } else {
      r.value = b.value & 0xFF;
      if (r.value != 0xFF) emit(cx, ins::AND, {&areg, &r});
    }
  } else if (b.mode == am::IMMSCALAR && instruction == ins::OR && is_power_of_two_immediate(b, 0, 7)) {
    Op bit = imm(cx, bit_number(uint32_t(b.value)));
    emit(cx, ins::SET, {&bit, &areg});
  } else {
    emit(cx, instruction, {&areg, &r});
  }
  move8(cx, d, areg);
}

// The masks an AND turns into a truncation and a zero extension, by width:
// those of the low byte (the mask bits the test looks at), 0xFFFF and
// 0xFFFFFF; the mask that keeps every bit moves the value.
struct AndRow {
  int width;
  uint32_t byteTest;  // (v AND byteTest) = 0: the mask fits the low byte
  bool word;          // 0xFFFF truncates to 16 bits
  bool triple;        // 0xFFFFFF truncates to 24 bits
  uint32_t all;       // the mask that keeps every bit
};
constexpr AndRow kAnd[] = {
    {16, 0xFFFF00, false, false, 0xFFFF},
    {24, 0xFFFF00, true, false, 0xFFFFFF},
    {32, 0xFFFFFF00, true, true, 0xFFFFFFFF},
};

using Convert = void (*)(CgContext&, Op, Op);
Convert truncation(int from, int to) {
  if (from == 16) return scalar16TOscalar8;
  if (from == 24) return to == 8 ? scalar24TOscalar8 : scalar24TOscalar16;
  return to == 8 ? scalar32TOscalar8 : to == 16 ? scalar32TOscalar16 : scalar32TOscalar24;
}
Convert extension(int from, int to) {
  if (from == 8) return to == 16 ? scalarU8TOscalar16 : to == 24 ? scalarU8TOscalar24 : scalarU8TOscalar32;
  if (from == 16) return to == 24 ? scalarU16TOscalar24 : scalarU16TOscalar32;
  return scalarU24TOscalar32;
}

void move_width(CgContext& cx, int width, const Op& d, const Op& s) {
  switch (width) {
    case 16: move16(cx, d, s); break;
    case 24: move24(cx, d, s); break;
    default: move32(cx, d, s); break;
  }
}

}  // namespace

void scalarAND8(CgContext& cx, Op d, Op a, Op b) { logic8(cx, ins::AND, true, d, a, b); }
void scalarOR8(CgContext& cx, Op d, Op a, Op b) { logic8(cx, ins::OR, true, d, a, b); }
void scalarXOR8(CgContext& cx, Op d, Op a, Op b) { logic8(cx, ins::XOR, false, d, a, b); }

namespace {

// The 8-bit temporary that holds the byte of a value made by an AND with a
// constant of one byte (the rest of the value zero), or null.
const Op* byte_value(CgContext& cx, const Op& v) {
  if (v.mode != am::REGDIR || !v.reg) return nullptr;
  for (const auto& [value, byte] : machine(cx).byteValues)
    if (value == v.reg) return &byte;
  return nullptr;
}

// An OR or XOR of 16, 24 or 32 bits with such a value: the other operand in
// HL (E:HL) with its low byte combined with the byte alone, the rest as it
// is (for 32 bits some 40 cycles fewer than every byte, and the widened
// value is not made unless something else reads it).
bool logic_with_byte(CgContext& cx, int width, int instruction, Op d, Op a, Op b) {
  if (instruction == ins::AND) return false;
  const Op* byte = byte_value(cx, b);
  if (!byte) {
    byte = byte_value(cx, a);
    std::swap(a, b);
  }
  if (!byte) return false;
  Op hl = fixed(cx, reg::HL), l = fixed(cx, reg::L), e = fixed(cx, reg::E), areg = fixed(cx, reg::A), t = *byte;
  switch (width) {
    case 16:
      IOCHECK16(cx, a);
      move16(cx, hl, a);
      break;
    case 24:
      IOCHECK24(cx, a);
      move24(cx, hl, a);
      break;
    default:
      IOCHECK32(cx, a);
      move32(cx, e, a);
      break;
  }
  emit(cx, ins::LD, {&areg, &l});
  emit(cx, instruction, {&areg, &t});
  emit(cx, ins::LD, {&l, &areg});
  move_width(cx, width, d, width == 32 ? e : hl);
  return true;
}

// Whether d, the result of the AND being expanded, is a temporary that no
// other operation writes: what it holds wherever it is read is what this
// AND makes.
bool sole_write_of_and(CgContext& cx, const Op& d) {
  const CgMachine& m = machine(cx);
  if (d.mode != am::REGDIR || !d.reg || d.reg->variables || !m.head || !m.head->operands[0] ||
      m.head->operands[0]->reg != d.reg || std::string_view(m.head->descriptor->name).substr(0, 9) != "scalarAND")
    return false;
  return std::binary_search(m.writtenOnce.begin(), m.writtenOnce.end(), d.reg);
}

// A 16-bit AND, OR or XOR goes through A a byte at a time, L with C and H
// with B, instead of calling its routine, also for size: six bytes, two
// more than the call, where the routine takes 45 bytes of the program.
struct InlineRow {
  const char* routine;
  int instruction;
};
constexpr InlineRow kInline16[] = {{"__sand", ins::AND}, {"__sor", ins::OR}, {"__sxor", ins::XOR}};
// The same for 24 and 32 bits: the low bytes through A as for 16, the
// upper bytes of the pairs reached through the stack. About 45 cycles
// where the call takes about 100.
constexpr InlineRow kInlineWide[] = {{"__iand", ins::AND}, {"__ior", ins::OR}, {"__ixor", ins::XOR},
                                     {"__land", ins::AND}, {"__lor", ins::OR}, {"__lxor", ins::XOR}};

// Whether a byte of the constant decides its byte of the result.
bool decides_byte(int instruction, uint32_t k) {
  return (instruction == ins::AND && k == 0) || (instruction == ins::OR && k == 0xFF);
}

bool logic16_inline(CgContext& cx, const char* routine, Op d, Op a, Op b) {
  const InlineRow* row = nullptr;
  for (const InlineRow& r : kInline16)
    if (std::string_view(r.routine) == routine) row = &r;
  if (!row) return false;
  IOCHECK16(cx, a);
  IOCHECK16(cx, b);
  Op areg = fixed(cx, reg::A), h = fixed(cx, reg::H), l = fixed(cx, reg::L);
  if (a.mode == am::IMMSCALAR) std::swap(a, b);
  if (b.mode == am::IMMSCALAR) {
    // A constant combines with each byte as an immediate (LD A,L; AND A,n;
    // LD L,A), not through BC: two bytes fewer, and BC stays free. A byte
    // the constant leaves as it is is not touched, one it decides is
    // loaded.
    Op t = temp(cx, PC_TEMP16), hl = fixed(cx, reg::HL);
    move16(cx, t, a);
    move16(cx, hl, t);
    for (int i = 0; i < 2; ++i) {
      Op& r = i == 0 ? l : h;
      const uint32_t k = uint32_t(b.value) >> (8 * i) & 0xFF;
      const bool keeps = (row->instruction == ins::AND && k == 0xFF) || (row->instruction != ins::AND && k == 0);
      if (keeps) continue;
      Op n = imm(cx, int32_t(k));
      if (decides_byte(row->instruction, k)) {
        emit(cx, ins::LD, {&r, &n});
        continue;
      }
      emit(cx, ins::LD, {&areg, &r});
      emit(cx, row->instruction, {&areg, &n});
      emit(cx, ins::LD, {&r, &areg});
    }
    move16(cx, d, hl);
    return true;
  }
  Op t1 = temp(cx, PC_TEMP16), t2 = temp(cx, PC_TEMP16), hl = fixed(cx, reg::HL), bc = fixed(cx, reg::BC);
  Op hi = fixed(cx, reg::B), lo = fixed(cx, reg::C);
  move16(cx, t1, a);
  move16(cx, t2, b);
  move16(cx, hl, t1);
  move16(cx, bc, t2);
  emit(cx, ins::LD, {&areg, &l});
  emit(cx, row->instruction, {&areg, &lo});
  emit(cx, ins::LD, {&l, &areg});
  emit(cx, ins::LD, {&areg, &h});
  emit(cx, row->instruction, {&areg, &hi});
  emit(cx, ins::LD, {&h, &areg});
  move16(cx, d, hl);
  return true;
}

// An OR or XOR of 32 bits with a value that is zero above its lowest one
// or two bytes: the other operand in E:HL, L (and H) combined with the low
// bytes of that value in BC, E and the upper byte of HL as they are; when
// both are, the operation of 16 bits, widened. Six bytes at most where
// every byte took 21 and a trip through the stack.
bool logic_with_word(CgContext& cx, int instruction, Op d, Op a, Op b) {
  if (instruction == ins::AND) return false;
  int bytes = narrow_bytes(cx, b, 32);
  if (bytes > 2) {
    bytes = narrow_bytes(cx, a, 32);
    std::swap(a, b);
  }
  if (bytes > 2 || a.mode == am::IMMSCALAR) return false;
  // For size, a byte or two more than the call, while the routine is not
  // worth linking in.
  if (!inline_form(cx, instruction == ins::OR ? "__lor" : "__lxor", 2)) return false;
  IOCHECK32(cx, a);
  IOCHECK32(cx, b);
  Op w = temp(cx, PC_TEMP16);
  scalar32TOscalar16(cx, w, b);
  if (narrow_bytes(cx, a, 32) <= 2) {
    // Both zero above their low 16 bits: the operation of 16 bits, widened.
    Op v = temp(cx, PC_TEMP16), r = temp(cx, PC_TEMP16);
    scalar32TOscalar16(cx, v, a);
    logic16_inline(cx, instruction == ins::OR ? "__sor" : "__sxor", r, v, w);
    scalarU16TOscalar32(cx, d, r);
    return true;
  }
  Op e = fixed(cx, reg::E), bc = fixed(cx, reg::BC), areg = fixed(cx, reg::A);
  move32(cx, e, a);
  move16(cx, bc, w);
  const int pairs[2][2] = {{reg::L, reg::C}, {reg::H, reg::B}};
  for (int i = 0; i < bytes; ++i) {
    Op mine = fixed(cx, pairs[i][0]), other = fixed(cx, pairs[i][1]);
    emit(cx, ins::LD, {&areg, &mine});
    emit(cx, instruction, {&areg, &other});
    emit(cx, ins::LD, {&mine, &areg});
  }
  move32(cx, d, e);
  return true;
}

}  // namespace

void logic_byte_imm(CgContext& cx, int instruction, Op reg, uint32_t k, bool read) {
  Op areg = fixed(cx, reg::A);
  const bool identity = instruction == ins::AND ? k == 0xFF : k == 0;
  if (identity) return;
  if (decides_byte(instruction, k) && !read) {
    Op byte = imm(cx, int32_t(k));
    emit(cx, ins::LD, {&reg, &byte});
    return;
  }
  emit(cx, ins::LD, {&areg, &reg});
  if (instruction == ins::XOR && k == 0xFF) {
    emit(cx, ins::CPL, {nullptr});
  } else {
    Op byte = imm(cx, int32_t(k));
    emit(cx, instruction, {&areg, &byte});
  }
  emit(cx, ins::LD, {&reg, &areg});
}

namespace {

// The upper byte of HL where PUSH HL leaves it, at SP+2, combined there
// through A and popped back with H and L: one trip through the stack
// instead of shifting HL a byte down and back.
void combine_upper_on_stack(CgContext& cx, int instruction, uint32_t upper) {
  Op hl = fixed(cx, reg::HL), sp = fixed(cx, reg::SP), at = fixed(cx, reg::HL, am::REGIND), two = imm(cx, 2),
     areg = fixed(cx, reg::A);
  emit(cx, ins::PUSH, {&hl});
  emit(cx, ins::LD, {&hl, &two});
  emit(cx, ins::ADD, {&hl, &sp});
  // A byte the constant decides is stored, one bit cleared or set is RES or
  // SET where it lies: two bytes where A took four.
  const uint32_t cleared = ~upper & 0xFF;
  if (decides_byte(instruction, upper)) {
    Op byte = imm(cx, int32_t(upper));
    emit(cx, ins::LD, {&at, &byte});
  } else if (instruction == ins::AND && is_power_of_two_immediate(imm(cx, int32_t(cleared)), 0, 7)) {
    Op bit = imm(cx, bit_number(cleared));
    emit(cx, ins::RES, {&bit, &at});
  } else if (instruction == ins::OR && is_power_of_two_immediate(imm(cx, int32_t(upper)), 0, 7)) {
    Op bit = imm(cx, bit_number(upper));
    emit(cx, ins::SET, {&bit, &at});
  } else {
    emit(cx, ins::LD, {&areg, &at});
    if (instruction == ins::XOR && upper == 0xFF) {
      emit(cx, ins::CPL, {nullptr});
    } else {
      Op byte = imm(cx, int32_t(upper));
      emit(cx, instruction, {&areg, &byte});
    }
    emit(cx, ins::LD, {&at, &areg});
  }
  emit(cx, ins::POP, {&hl});
}

// The bytes of an in-place operation on a frame variable with a constant:
// eight where the byte goes through A (seven for CPL), four where the
// constant decides it, none where it keeps it.
int in_place_bytes(int width, int instruction, uint32_t v) {
  int n = 0;
  for (int i = 0; i < width / 8; ++i) {
    const uint32_t k = (v >> (8 * i)) & 0xFF;
    const bool identity = instruction == ins::AND ? k == 0xFF : k == 0;
    if (identity) continue;
    n += decides_byte(instruction, k) ? 4 : (instruction == ins::XOR && k == 0xFF) ? 7 : 8;
  }
  return n;
}

// The run-time routine of a 24- or 32-bit AND, OR or XOR.
const char* wide_routine(int width, int instruction) {
  for (const InlineRow& r : kInlineWide)
    if (r.instruction == instruction && (r.routine[2] == 'l') == (width == 32)) return r.routine;
  return "";
}

// A frame variable combined with a constant into itself: each byte where
// it lies, through A, without loading the value into E:HL and storing it
// back (and without the trip of HL's upper byte through the stack). With
// speed always (about ten cycles a changed byte, against some fifty for
// the value through E:HL); without, when it takes no more bytes than the
// call's own loads and stores would.
bool logic_in_place(CgContext& cx, int width, int instruction, const Op& d, const Op& a, uint32_t v) {
  const int bytes = width / 8;
  if (!(d.mode == am::INDEXED && is_index_base(d.reg) && fits8(d.value) && fits8(int64_t(d.value) + bytes - 1) &&
        same_operand(d, a)))
    return false;
  // The call's own bytes: the value loaded from the frame and stored back
  // (LD HL,(IX+d) and LD (IX+d),HL, with LD E,(IX+d+3) and LD (IX+d+3),E for
  // 32 bits), the constant loaded (LD BC,n, and LD A,n) and the CALL.
  const int32_t call = width == 32 ? 22 : 14;
  if (!optimise_for_speed(cx) && in_place_bytes(width, instruction, v) > call &&
      !inline_form(cx, wide_routine(width, instruction), in_place_bytes(width, instruction, v) - call))
    return false;
  for (int i = 0; i < bytes; ++i) logic_byte_imm(cx, instruction, plus(d, i), (v >> (8 * i)) & 0xFF);
  return true;
}

// A 24- or 32-bit value and a constant: each byte of E:HL with its byte of
// the constant as an immediate, so that neither BC nor A holds the constant
// and the upper byte of HL goes through the stack only when its byte of the
// constant changes it.
//
// The register model knows HL as H and L alone: once both are written
// without being read, the load of the value looks dead and goes, and with
// it the upper byte the result keeps (or combines). So when the constant
// decides both L and H, the value is read as a whole first: by PUSH HL
// when the upper byte changes, else H goes through A.
bool logic_wide_imm(CgContext& cx, int width, int instruction, Op d, Op a, Op b) {
  if (a.mode == am::IMMSCALAR) std::swap(a, b);
  if (b.mode != am::IMMSCALAR) return false;
  const uint32_t v = uint32_t(b.value);
  if (logic_in_place(cx, width, instruction, d, a, v)) return true;
  Op hl = fixed(cx, reg::HL), h = fixed(cx, reg::H), l = fixed(cx, reg::L), e = fixed(cx, reg::E);
  if (width == 32) {
    IOCHECK32(cx, a);
    move32(cx, e, a);
    logic_byte_imm(cx, instruction, e, (v >> 24) & 0xFF);
  } else {
    IOCHECK24(cx, a);
    move24(cx, hl, a);
  }
  const uint32_t low = v & 0xFF, middle = (v >> 8) & 0xFF, upper = (v >> 16) & 0xFF;
  const bool upperChanges = instruction == ins::AND ? upper != 0xFF : upper != 0;
  const bool lowDecided = decides_byte(instruction, low) && decides_byte(instruction, middle);
  if (lowDecided && decides_byte(instruction, upper)) {
    // Every byte of HL decided (AND with 0, OR with FFh): one whole load,
    // which writes the upper byte too.
    Op k = imm(cx, int32_t(v & 0xFFFFFF));
    emit(cx, ins::LD, {&hl, &k});
  } else if (lowDecided && upperChanges) {
    // PUSH HL reads the value as a whole, so its load stays; the decided
    // bytes are loaded once POP HL has brought the combined upper byte back.
    combine_upper_on_stack(cx, instruction, upper);
    Op kl = imm(cx, int32_t(low)), kh = imm(cx, int32_t(middle));
    emit(cx, ins::LD, {&l, &kl});
    emit(cx, ins::LD, {&h, &kh});
  } else if (instruction == ins::XOR && (v & 0xFFFFFF) == 0xFFFFFF) {
    // All of HL complemented: 0 - HL - 1, in eight bytes rather than the
    // sixteen of three CPLs with the upper byte's trip through the stack.
    Op t = temp(cx, PC_TEMP24_NO_IY);
    move24(cx, t, hl);
    emit(cx, ins::RCF);
    emit(cx, ins::SBC, {&hl, &hl});
    emit(cx, ins::SBC, {&hl, &t});
    emit(cx, ins::DEC, {&hl});
  } else {
    logic_byte_imm(cx, instruction, l, low);
    logic_byte_imm(cx, instruction, h, middle, lowDecided);
    if (upperChanges) combine_upper_on_stack(cx, instruction, upper);
  }
  if (width == 32) move32(cx, d, e);
  else move24(cx, d, hl);
  return true;
}

// HL op BC of 24 bits (and, for 32 bits, E op A first): L with C and H
// with B through A; then PUSH BC, INC SP, POP AF gives A the upper byte of
// BC (POP AF takes the byte above B as A; the steps of SP keep the stack
// where it was), which is combined with the upper byte of HL where PUSH HL
// leaves it, at SP+2, and POP HL brings it back: 27 cycles and 13 bytes for
// the upper bytes, where taking HL's upper byte down into H and back up
// again through the stack as well took 35 and 17.
bool logic_wide_inline(CgContext& cx, int width, const char* routine, Op d, Op a, Op b) {
  const InlineRow* row = nullptr;
  for (const InlineRow& r : kInlineWide)
    if (std::string_view(r.routine) == routine) row = &r;
  if (!row) return false;
  // A frame variable and a constant into itself first: the form in place
  // weighs its own bytes against the call's, and is not charged again as a
  // form through registers.
  {
    Op x = a, k = b;
    if (x.mode == am::IMMSCALAR) std::swap(x, k);
    if (k.mode == am::IMMSCALAR && logic_in_place(cx, width, row->instruction, d, x, uint32_t(k.value))) return true;
  }
  // For size the calls, but for the first uses in a module while their
  // inline forms (some twelve bytes more each; a 32-bit OR of two values
  // in registers eighteen, its 22 bytes against the CALL) cost less than
  // the routine.
  const bool constant = a.mode == am::IMMSCALAR || b.mode == am::IMMSCALAR;
  if (!inline_form(cx, routine, !constant && width == 32 && row->instruction == ins::OR ? 18 : 12)) return false;
  if (logic_wide_imm(cx, width, row->instruction, d, a, b)) return true;
  Op hl = fixed(cx, reg::HL), bc = fixed(cx, reg::BC), sp = fixed(cx, reg::SP), areg = fixed(cx, reg::A),
     h = fixed(cx, reg::H), l = fixed(cx, reg::L), hi = fixed(cx, reg::B), lo = fixed(cx, reg::C),
     e = fixed(cx, reg::E);
  if (width == 32) {
    IOCHECK32(cx, a);
    IOCHECK32(cx, b);
    LOADARGS32(cx, a, b);
    emit(cx, row->instruction, {&areg, &e});
    emit(cx, ins::LD, {&e, &areg});
  } else {
    IOCHECK24(cx, a);
    IOCHECK24(cx, b);
    Op t1 = temp(cx, PC_TEMP24), t2 = temp(cx, PC_TEMP24);
    move24(cx, t1, a);
    move24(cx, t2, b);
    move24(cx, hl, t1);
    move24(cx, bc, t2);
  }
  emit(cx, ins::LD, {&areg, &l});
  emit(cx, row->instruction, {&areg, &lo});
  emit(cx, ins::LD, {&l, &areg});
  emit(cx, ins::LD, {&areg, &h});
  emit(cx, row->instruction, {&areg, &hi});
  emit(cx, ins::LD, {&h, &areg});
  Op af = fixed(cx, reg::AF);
  emit(cx, ins::PUSH, {&bc});
  emit(cx, ins::INC, {&sp});
  emit(cx, ins::POP, {&af});
  emit(cx, ins::DEC, {&sp});
  Op at = fixed(cx, reg::HL, am::REGIND), two = imm(cx, 2);
  emit(cx, ins::PUSH, {&hl});
  emit(cx, ins::LD, {&hl, &two});
  emit(cx, ins::ADD, {&hl, &sp});
  emit(cx, row->instruction, {&areg, &at});
  emit(cx, ins::LD, {&at, &areg});
  emit(cx, ins::POP, {&hl});
  if (width == 32) move32(cx, d, e);
  else move24(cx, d, hl);
  return true;
}

}  // namespace

void logic_call(CgContext& cx, int width, const char* routine, Op d, Op a, Op b) {
  const int instruction = routine[3] == 'o' ? ins::OR : routine[3] == 'x' ? ins::XOR : ins::AND;
  if (logic_with_byte(cx, width, instruction, d, a, b)) return;
  if (width == 32 && logic_with_word(cx, instruction, d, a, b)) return;
  if (width == 16 && logic16_inline(cx, routine, d, a, b)) return;
  if (width != 16 && logic_wide_inline(cx, width, routine, d, a, b)) return;
  if (width == 32) {
    IOCHECK32(cx, a);
    IOCHECK32(cx, b);
    LOADARGS32(cx, a, b);
    call_routine(cx, routine);
    move32(cx, d, fixed(cx, reg::E));
    return;
  }
  auto move = width == 16 ? move16 : move24;
  width == 16 ? IOCHECK16(cx, a) : IOCHECK24(cx, a);
  width == 16 ? IOCHECK16(cx, b) : IOCHECK24(cx, b);
  const int selector = width == 16 ? PC_TEMP16 : PC_TEMP24;
  Op t1 = temp(cx, selector), t2 = temp(cx, selector), hl = fixed(cx, reg::HL);
  move(cx, t1, a);
  move(cx, t2, b);
  move(cx, hl, t1);
  move(cx, fixed(cx, reg::BC), t2);
  call_routine(cx, routine);
  move(cx, d, hl);
}

void scalarAND(CgContext& cx, int width, Op d, Op a, Op b) {
  switch (width) {
    case 16:
      IOCHECK16(cx, a);
      IOCHECK16(cx, b);
      break;
    case 24:
      IOCHECK24(cx, a);
      IOCHECK24(cx, b);
      break;
    default:
      IOCHECK32(cx, a);
      IOCHECK32(cx, b);
      break;
  }
  const AndRow& row = width == 16 ? kAnd[0] : width == 24 ? kAnd[1] : kAnd[2];
  if (width == 32 && (a.mode == am::IMMSCALAR || b.mode == am::IMMSCALAR) && permute_bytes(cx, d)) return;
  const uint32_t v = uint32_t(b.value);
  if (b.mode == am::IMMSCALAR) {
    if ((v & row.byteTest) == 0) {
      Op t = temp(cx, PC_TEMP8);
      truncation(width, 8)(cx, t, a);
      if (v != 0xFF) scalarAND8(cx, t, t, imm(cx, int32_t(v)));
      extension(8, width)(cx, d, t);
      if (sole_write_of_and(cx, d)) machine(cx).byteValues.emplace_back(d.reg, t);
      return;
    }
    if (v == row.all) {
      move_width(cx, width, d, a);
      return;
    }
    if (row.word && v == 0xFFFF) {
      Op t = temp(cx, PC_TEMP16);
      truncation(width, 16)(cx, t, a);
      extension(16, width)(cx, d, t);
      return;
    }
    if (row.triple && v == 0xFFFFFF) {
      Op t = temp(cx, PC_TEMP24);
      truncation(width, 24)(cx, t, a);
      extension(24, width)(cx, d, t);
      return;
    }
  }
  logic_call(cx, width, width == 16 ? "__sand" : width == 24 ? "__iand" : "__land", d, a, b);
}

void unary(CgContext& cx, int operation, Op d, Op a) {
  const std::string_view name = operation_rows()[operation].name;
  const bool negate = name.substr(0, 9) == "scalarNEG";
  const int width = std::atoi(name.data() + 9);
  switch (width) {
    case 8: {
      IOCHECK8(cx, a);
      Op areg = fixed(cx, reg::A);
      move8(cx, areg, a);
      emit(cx, negate ? ins::NEG : ins::CPL, {nullptr});
      move8(cx, d, areg);
      return;
    }
    case 16:
    case 24: {
      auto move = width == 16 ? move16 : move24;
      width == 16 ? IOCHECK16(cx, a) : IOCHECK24(cx, a);
      Op hl = fixed(cx, reg::HL);
      // Inline, 0 - a in HL from another pair (SBC.SIS for 16 bits), and
      // for the complement 0 - a - 1: a byte or two more than the call, or
      // three, while the routine is not worth linking in.
      const char* routine = width == 16 ? (negate ? "__sneg" : "__snot") : (negate ? "__ineg" : "__inot");
      if (inline_form(cx, routine, (width == 16 ? 2 : 1) + (negate ? 0 : 1))) {
        Op u = temp(cx, width == 16 ? PC_TEMP16 : PC_TEMP24), hl2 = hl;
        move(cx, u, a);
        emit(cx, ins::RCF);
        emit(cx, ins::SBC, {&hl, &hl2});
        emit(cx, width == 16 ? ins::SBC_SIS : ins::SBC, {&hl, &u});
        if (!negate) emit(cx, ins::DEC, {&hl});
        Op t = temp(cx, width == 16 ? PC_TEMP16 : PC_TEMP24);
        move(cx, t, hl);
        move(cx, d, t);
        return;
      }
      move(cx, hl, a);
      call_routine(cx, routine);
      Op t = temp(cx, width == 16 ? PC_TEMP16 : PC_TEMP24);
      move(cx, t, hl);
      move(cx, d, t);
      return;
    }
    default: {
      IOCHECK32(cx, a);
      Op e = fixed(cx, reg::E);
      move32(cx, e, a);
      // Inline, HL as for 24 bits, E complemented first or negated with
      // the borrow after: eleven bytes, seven more than the call, while
      // the routine is not worth linking in.
      if (inline_form(cx, negate ? "__lneg" : "__lnot", 7)) {
        // BC, not a temporary, takes the low part: the allocator could give
        // a temporary DE, whose E holds the high byte.
        Op hl = fixed(cx, reg::HL), hl2 = hl, areg = fixed(cx, reg::A), u = fixed(cx, reg::BC);
        move24(cx, u, hl);
        if (!negate) {
          emit(cx, ins::LD, {&areg, &e});
          emit(cx, ins::CPL, {nullptr});
          emit(cx, ins::LD, {&e, &areg});
        }
        emit(cx, ins::RCF);
        emit(cx, ins::SBC, {&hl, &hl2});
        emit(cx, ins::SBC, {&hl, &u});
        if (negate) {
          // LD A,0 keeps the borrow, which XOR A,A would clear.
          Op zero = imm(cx, 0);
          emit(cx, ins::LD, {&areg, &zero});
          emit(cx, ins::SBC, {&areg, &e});
          emit(cx, ins::LD, {&e, &areg});
        } else {
          emit(cx, ins::DEC, {&hl});
        }
        move32(cx, d, e);
        return;
      }
      call_routine(cx, negate ? "__lneg" : "__lnot");
      move32(cx, d, e);
      return;
    }
  }
}

}  // namespace velmora::cg::expand
