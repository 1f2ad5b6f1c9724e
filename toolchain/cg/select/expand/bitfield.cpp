// Bit-field loads and stores through the 24-bit word that holds the field.
// The offset counts from the word's most significant bit: a field of width
// w at offset o occupies bits 23-o down to 24-o-w, and in memory the byte at
// address + 2 holds bits 16 to 23. A whole aligned byte or half-word of a
// word in memory, or a single bit set to a constant, is accessed directly;
// any other field is isolated with shifts and masks.
#include <algorithm>

#include "routines.h"

namespace velmora::cg::expand {

namespace {

bool memory_word(const Op& word) { return is_memory(word); }

// A copy of the word that addresses its byte k (a REGIND word becomes
// indexed).
Op byte_of(const Op& word, int32_t k) {
  Op b = with_mode(word, word.mode | am::IMMSCALAR);
  b.value += k;
  return b;
}

// The byte of a whole aligned half-word field, by its offset.
int32_t half_word_byte(int32_t o) { return o % 16 == 8 ? ((24 - o) >> 4) - 1 : (24 - o) >> 4; }
int32_t byte_field_byte(int32_t o) { return ((24 - o) >> 3) - 1; }

}  // namespace

void bitfield_load(CgContext& cx, bool isSigned, Op d, Op word, int32_t o, int32_t w) {
  o %= 24;
  if (o == 0 && w == 24) {
    move24(cx, d, word);
    return;
  }
  if (w == 16 && (o % 16 == 0 || o % 16 == 8) && memory_word(word)) {
    Op field = byte_of(word, half_word_byte(o));
    isSigned ? scalarS16TOscalar24(cx, d, field) : scalarU16TOscalar24(cx, d, field);
    return;
  }
  if (w == 8 && o % 8 == 0 && memory_word(word)) {
    Op field = byte_of(word, byte_field_byte(o));
    isSigned ? scalarS8TOscalar24(cx, d, field) : scalarU8TOscalar24(cx, d, field);
    return;
  }
  Op s{};
  REFER(cx, s, word);
  const int right = isSigned ? 1 : 2;
  if (o > 0) {
    Op t = temp(cx, PC_TEMP24);
    shift(cx, 24, 0, t, s, imm(cx, o));
    shift(cx, 24, right, d, t, imm(cx, 24 - w));
  } else {
    shift(cx, 24, right, d, s, imm(cx, 24 - w));
  }
}

void bitfield_store(CgContext& cx, Op word, Op value, int32_t o, int32_t w) {
  o %= 24;
  if (w == 1 && memory_word(word) && word.mode != am::REGIND && value.mode == am::IMMSCALAR) {
    Op t = byte_of(word, byte_field_byte(o - o % 8));
    if (!(is_index_base(t.reg) && t.mode != am::ABSADDR && t.value >= -127 && t.value <= 127)) {
      t.mode &= ~kMemoryBit;
      Op hl = fixed(cx, reg::HL);
      move24(cx, hl, t);
      t = fixed(cx, reg::HL, am::REGIND);
    }
    Op bit = imm(cx, 7 - o % 8);
    emit(cx, (value.value & 1) ? ins::SET : ins::RES, {&bit, &t});
    return;
  }
  if (o == 0 && w == 24) {
    move24(cx, word, value);
    return;
  }
  if (w == 16 && (o % 16 == 0 || o % 16 == 8) && memory_word(word)) {
    scalar24TOscalar16(cx, byte_of(word, half_word_byte(o)), value);
    return;
  }
  if (w == 8 && o % 8 == 0 && memory_word(word)) {
    scalar24TOscalar8(cx, byte_of(word, byte_field_byte(o)), value);
    return;
  }
  // Code selection gives fields that lie within the word; one that would
  // not is cut at the word's low end rather than shifted by a negative count.
  const int32_t width = std::clamp(w, 1, 24);
  const int32_t shiftCount = std::max(0, 24 - width - o);
  const uint32_t mask = (((uint32_t(1) << width) - 1) << shiftCount) & 0xFFFFFFu;
  Op t = temp(cx, PC_TEMP24);
  scalarAND(cx, 24, t, word, imm(cx, int32_t(~mask)));
  Op v{};
  REFER(cx, v, value);
  if (is_const_operand(v)) {
    v.value = int32_t((uint32_t(v.value) << shiftCount) & mask);
    if (v.value != 0) logic_call(cx, 24, "__ior", t, t, v);
  } else {
    Op u = temp(cx, PC_TEMP24);
    shift(cx, 24, 0, u, v, imm(cx, shiftCount));
    scalarAND(cx, 24, u, u, imm(cx, int32_t(mask)));
    logic_call(cx, 24, "__ior", t, t, u);
  }
  move24(cx, word, t);
}

}  // namespace velmora::cg::expand
