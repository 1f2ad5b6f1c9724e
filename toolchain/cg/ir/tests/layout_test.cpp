// Type sizes, alignment and record layout.
#include <gtest/gtest.h>

#include "layout.h"
#include "module.h"

namespace velmora::ir {
namespace {

// The last three checks fix round_up: 17 goes up to 24, a multiple stays as it is, and an
// alignment of 0 returns the value unchanged.
TEST(Layout, BitCounts) {
  struct Case {
    int64_t v;
    int bits, signedBits;
  } cases[] = {{0, 1, 1},   {1, 1, 2},     {127, 7, 8},       {128, 8, 9},       {254, 8, 9},
               {-1, 32, 2}, {-129, 32, 9}, {8388607, 23, 24}, {-8388608, 32, 24}};
  for (const Case& c : cases) {
    // The unsigned count works on the bit pattern, so -1 becomes 0xFFFFFFFF and takes 32 bits,
    // while the signed count gives it 2. Zero still takes one bit in both counts, and 127 takes 7
    // bits unsigned but 8 with its sign.
    EXPECT_EQ(bits_needed(uint32_t(c.v)), c.bits) << c.v;
    EXPECT_EQ(signed_bits_needed(int32_t(c.v)), c.signedBits) << c.v;
  }
  EXPECT_EQ(round_up(17, 8), 24);
  EXPECT_EQ(round_up(16, 8), 16);
  EXPECT_EQ(round_up(5, 0), 5);
}

TEST(Layout, SizesOfScalarsArraysAndPointers) {
  IrModule m;
  TargetSettings s;  // the shipped defaults
  TypeLayout l(s);
  IrType* i8 = m.integer_type(-128, 127);
  IrType* u16 = m.integer_type(0, 65535);
  IrType* i24 = m.integer_type(-8388608, 8388607);
  EXPECT_EQ(l.type_bits(i8), 8);
  EXPECT_EQ(l.type_bits(u16), 16);
  EXPECT_EQ(l.type_bits(i24), 24);
  EXPECT_EQ(l.type_bits(m.integer_type(INT32_MIN, INT32_MAX)), 32);
  EXPECT_EQ(l.type_bits(m.character_type()), 8);
  EXPECT_EQ(l.type_bits(m.float_type(6, kFloatOne, kFloatOne)), 32);
  EXPECT_EQ(l.type_bits(m.array_of(i24, 0, 9)), 240);
  // An upper bound below the lower one makes an array of unknown length. Its size in bits is the
  // marker -1, but in bytes it is 0, so callers that test for an open array have to ask for bits.
  IrType* open = m.array_of(i24, 0, -1);
  EXPECT_EQ(l.type_bits(open), -1);
  EXPECT_EQ(l.type_bytes(open), 0);
  EXPECT_EQ(l.type_bits(m.pointer_to(i8)), 24);
  EXPECT_EQ(l.type_bits(m.function_type(i8)), 24);
  EXPECT_EQ(l.type_bits(m.qualified(qa::VOLATILE, u16)), 16);
  EXPECT_EQ(l.type_bytes(m.bit_vector(3, i8)), 1);
  EXPECT_EQ(l.type_bits(m.void_type()), 0);
  // A forward reference takes the size of the type its symbol holds, here 16 bits, and one without
  // a symbol counts as 0.
  EXPECT_EQ(l.type_bits(m.forward_ref(m.type_name("T", u16))), 16);
  EXPECT_EQ(l.type_bits(m.forward_ref(nullptr)), 0);
}

// Each size setting gets a different value from 10 to 15, so the result alone tells which setting
// the layout chose.
TEST(Layout, PointerSpacesPickTheirSizes) {
  IrModule m;
  TargetSettings s;
  s.PointerSize = 10;
  s.NearPointerSize = 11;
  s.FarPointerSize = 12;
  s.Bank0PointerSize = 13;
  s.Bank1PointerSize = 14;
  s.FunctionPointerSize = 15;
  TypeLayout l(s);
  IrType* c = m.character_type();
  auto ptr = [&](IrType* t) { return l.type_bits(m.pointer_to(t)); };
  EXPECT_EQ(ptr(c), 11);  // the small model's near default
  EXPECT_EQ(ptr(m.qualified(qa::CONST, c)), 11);
  EXPECT_EQ(ptr(m.qualified(qa::CONST, m.qualified(qa::CONST, c))), 14);  // const twice: bank 1
  EXPECT_EQ(ptr(m.qualified(qa::FAR, c)), 12);
  EXPECT_EQ(ptr(m.qualified(qa::BANK0, c)), 13);
  EXPECT_EQ(ptr(m.qualified(qa::VOLATILE, m.qualified(qa::BANK1, c))), 14);
  EXPECT_EQ(ptr(m.function_type(c)), 15);
  EXPECT_EQ(ptr(m.array_of(m.qualified(qa::FAR, c), 0, 3)), 12);
  // The layout already exists when the settings change, and the next size follows the change: the
  // same unqualified target goes from 11 to 12 under model 3 and to 10 under model 1.
  s.MemoryModel = 3;
  EXPECT_EQ(ptr(c), 12);
  s.MemoryModel = 1;
  EXPECT_EQ(ptr(c), 10);
  s.ProcessorFamily = 1024;
  s.MemoryModel = 3;
  // With family 1024 a doubly const target takes the bank 0 size, 13, where the shipped family
  // gave 14. Once constants are allocated in RAM it falls back to the far size of model 3.
  EXPECT_EQ(ptr(m.qualified(qa::CONST, m.qualified(qa::CONST, c))), 13);
  s.AllocateConstsInRAM = 1;
  EXPECT_EQ(ptr(m.qualified(qa::CONST, m.qualified(qa::CONST, c))), 12);
  s.ProcessorFamily = 1280;
  EXPECT_EQ(ptr(m.qualified(qa::NEAR, c, 16)), 12);  // near counts as far here
  EXPECT_EQ(ptr(m.qualified(qa::NEAR, c, 0)), 11);   // the second near form
  // Under these two families a function type no longer uses FunctionPointerSize (15): 1280 gives
  // the bank 1 size and 1024 the bank 0 size.
  EXPECT_EQ(l.type_bits(m.function_type(c)), 14);
  s.ProcessorFamily = 1024;
  EXPECT_EQ(l.type_bits(m.function_type(c)), 13);
}

// A struct of the members, laid out; their (byte offset, unit, bit offset).
struct Laid {
  int32_t bits;
  std::vector<std::array<int32_t, 3>> members;
};
Laid lay_out(IrModule& m, TypeLayout& l, const std::vector<IrSymbol*>& members, bool isUnion = false) {
  IrType* r = m.record_type(members, isUnion);
  // The size must be asked for first, because that computation writes offset, unit and bit offset
  // into the member symbols that the loop below copies.
  Laid out{l.type_bits(r), {}};
  for (IrSymbol* s : members) out.members.push_back({s->offset, s->auSize, s->bitOffset});
  return out;
}

TEST(Layout, StructsPlaceFieldsByAlignment) {
  IrModule m;
  TargetSettings s;
  TypeLayout l(s);
  IrType* i24 = m.integer_type(-8388608, 8388607);
  Laid a = lay_out(m, l, {m.member("c", m.character_type()), m.member("i", i24)});
  EXPECT_EQ(a.bits, 32);
  EXPECT_EQ(a.members[1][0], 1);
  s.IntAlignment = 2;  // ints on even bytes
  // A new record is built after the alignment changes, since a record keeps the layout it was
  // first given. The int now moves from byte 1 to byte 2 and ends at byte 5, and the size is
  // rounded up to 6 bytes, 48 bits.
  IrType* r = m.record_type({m.member("c", m.character_type()), m.member("i", i24)});
  EXPECT_EQ(l.type_bits(r), 48);
  EXPECT_EQ(l.type_alignment(r), 2);
  EXPECT_EQ(l.type_bits(r), 48);  // cached
}

TEST(Layout, BitFieldsInTheShippedUnits) {
  IrModule m;
  TargetSettings s;  // backward-compatible bit fields in 24-bit units
  TypeLayout l(s);
  IrType* i = m.integer_type(-8388608, 8388607);
  Laid a =
      lay_out(m, l,
              {m.member("a", m.bit_vector(3, i)), m.member("b", m.bit_vector(5, i)), m.member("c", m.character_type()),
               m.member("d", m.bit_vector(20, i)), m.member("e", m.bit_vector(10, i)),
               m.member("z", m.bit_vector(0, i)), m.member("f", m.bit_vector(1, i))});
  // Fields a and b share the first unit and the char closes it. The unit of d starts at byte 6,
  // the next multiple of 3 after the char at byte 3. Field e needs 10 bits where only 4 are left,
  // so it opens byte 9, and the zero-width z makes f start a new unit at byte 12.
  std::vector<std::array<int32_t, 3>> expected = {{0, 24, 0}, {0, 24, 3},  {3, 0, 0},  {6, 24, 0},
                                                  {9, 24, 0}, {12, 24, 0}, {12, 24, 0}};
  EXPECT_EQ(a.members, expected);
  EXPECT_EQ(a.bits, 15 * 8);
}

TEST(Layout, BitFieldsByTypeWithOverlap) {
  IrModule m;
  TargetSettings s;
  s.BackwardCompatibleBitfields = 0;
  s.NewAUatTypeChange = 1;
  s.AUsSizedByType = 1;
  s.BitfieldSize = 0;
  TypeLayout l(s);
  IrType* u8 = m.integer_type(0, 255);
  // Layout results are stored in the member symbols, so each run gets new ones.
  auto three = [&] {
    return std::vector<IrSymbol*>{m.member("a", m.bit_vector(3, u8)), m.member("b", m.bit_vector(3, u8)),
                                  m.member("c", m.bit_vector(6, u8))};
  };
  Laid a = lay_out(m, l, three());
  std::vector<std::array<int32_t, 3>> apart = {{0, 8, 0}, {0, 8, 3}, {1, 8, 0}};
  EXPECT_EQ(a.members, apart);
  EXPECT_EQ(a.bits, 16);
  s.BitfieldsOverlapAUs = 1;
  Laid o = lay_out(m, l, three());
  // The bit offset -2 is counted from byte 1: c starts at bit 6 of byte 0, right after b, and
  // crosses into byte 1.
  std::vector<std::array<int32_t, 3>> overlapping = {{0, 8, 0}, {0, 8, 3}, {1, 8, -2}};
  EXPECT_EQ(o.members, overlapping);
  // Without units sized by type the unit is the field rounded to bytes.
  s.BitfieldsOverlapAUs = 0;
  s.AUsSizedByType = 0;
  Laid r =
      lay_out(m, l, {m.member("a", m.bit_vector(3, u8)), m.member("b", m.bit_vector(12, m.integer_type(0, 65535)))});
  std::vector<std::array<int32_t, 3>> rounded = {{0, 8, 0}, {1, 16, 0}};
  EXPECT_EQ(r.members, rounded);
}

TEST(Layout, UnionsTakeTheirLargestMember) {
  IrModule m;
  TargetSettings s;
  TypeLayout l(s);
  IrType* i = m.integer_type(-8388608, 8388607);
  Laid u = lay_out(m, l,
                   {m.member("c", m.character_type()), m.member("l", m.integer_type(INT32_MIN, INT32_MAX)),
                    m.member("b", m.bit_vector(4, i))},
                   true);
  EXPECT_EQ(u.bits, 32);
  // Every member starts at byte 0. Only the bit field has a unit; plain members report 0.
  std::vector<std::array<int32_t, 3>> expected = {{0, 0, 0}, {0, 0, 0}, {0, 24, 0}};
  EXPECT_EQ(u.members, expected);
}

TEST(Layout, ARecordThatContainsItselfEnds) {
  IrModule m;
  TargetSettings s;
  TypeLayout l(s);
  // The tag exists before its type so that the record can refer to it. While the record is being
  // laid out, the inner reference adds nothing, which leaves the 8 bits of the char.
  IrSymbol* tag = m.type_name("Loop", nullptr);
  tag->type = m.record_type({m.member("self", m.forward_ref(tag)), m.member("c", m.character_type())});
  EXPECT_EQ(l.type_bits(tag->type), 8);
  EXPECT_GE(l.type_alignment(tag->type), 0);
}

TEST(Layout, QualifiersAreFoundThroughArrays) {
  IrModule m;
  IrType* inner = m.qualified(qa::CONST, m.character_type());
  IrType* t = m.qualified(qa::VOLATILE, m.array_of(inner, 0, 3));
  EXPECT_EQ(find_qualifier(t, qa::CONST), inner);
  // One matching bit of the mask is enough: t carries only VOLATILE, yet it is returned, because
  // the search goes from the outside in.
  EXPECT_EQ(find_qualifier(t, qa::VOLATILE | qa::CONST), t);
  EXPECT_EQ(find_qualifier(t, qa::FAR), nullptr);
  EXPECT_EQ(find_qualifier(nullptr, qa::FAR), nullptr);
}

}  // namespace
}  // namespace velmora::ir
