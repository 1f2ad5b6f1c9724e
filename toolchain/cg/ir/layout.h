// Type sizes, alignment and record layout of the Vexa target.
//
// The front end lays out its records with these routines and the code
// generator sizes its data with them, so both agree on every offset. They
// read a TargetSettings record: the sizes (in bits) and alignments (in
// bytes) of the target's types and the bit-field rules, as the code
// generator's configuration file and pass options set them. The defaults are
// those of the shipped "Vexa.ini": 24-bit int and pointers, 24-bit bit-field
// units, 32-bit double.
//
// Laying out a record writes into its member symbols (byte offset,
// allocation-unit width, bit offset) and caches the record's size in the
// RECORD type. Integer arithmetic wraps in 32 bits, as on the target.
#pragma once
#include <cstdint>

#include "ir.h"

namespace velmora::ir {

struct TargetSettings {
  int32_t ProcessorFamily = 0;
  int32_t MemoryModel = 0;
  int32_t AllocateConstsInRAM = 0;
  int32_t BackwardCompatibleBitfields = 1;
  int32_t AUsSizedByType = 1;
  int32_t BitfieldsOverlapAUs = 0;
  int32_t NewAUatTypeChange = 1;
  int32_t BitfieldSize = 24;
  int32_t CharSize = 8;
  int32_t ShortSize = 16;
  int32_t IntSize = 24;
  int32_t LongSize = 32;
  int32_t FloatSize = 32;
  int32_t DoubleSize = 32;
  int32_t PointerSize = 24;
  int32_t NearPointerSize = 24;
  int32_t FarPointerSize = 24;
  int32_t Bank0PointerSize = 24;
  int32_t Bank1PointerSize = 24;
  int32_t FunctionPointerSize = 24;
  int32_t CharAlignment = 1;
  int32_t ShortAlignment = 1;
  int32_t IntAlignment = 1;
  int32_t LongAlignment = 1;
  int32_t FloatAlignment = 1;
  int32_t DoubleAlignment = 1;
  int32_t LongDoubleAlignment = 1;
  int32_t PointerAlignment = 1;
  int32_t NearPointerAlignment = 1;
  int32_t FarPointerAlignment = 1;
  int32_t Bank0PointerAlignment = 1;
  int32_t Bank1PointerAlignment = 1;
  int32_t FunctionPointerAlignment = 1;
};

// Bits of the unsigned value (its highest set bit, counted from 1), at least 1.
int bits_needed(uint32_t v);
// 1 for 0; otherwise bits_needed of v (of ~v when negative) plus 1.
int signed_bits_needed(int32_t v);
// a rounded up to a multiple of b (a when b is 0).
int32_t round_up(int32_t a, int32_t b);
// The first AUX_TYPE of the type's qualifier chain whose attribute has any
// of the bits, looking through ARRAY to the element type; null when none.
IrType* find_qualifier(IrType* type, uint32_t bits);

class TypeLayout {
 public:
  explicit TypeLayout(const TargetSettings& settings) : s_(settings) {}
  const TargetSettings& settings() const { return s_; }

  // Size in bits; -1 when it cannot be known (an open array).
  int32_t type_bits(IrType* type);
  int32_t type_bytes(IrType* type) { return int32_t((int64_t(type_bits(type)) + 7) / 8); }
  int32_t type_alignment(IrType* type);
  int32_t record_alignment(IrType* fieldList);
  // offset rounded up to a multiple of the type's alignment times 8.
  int32_t align_to_type(int32_t offset, IrType* type);
  // The memory-space attributes of what a pointer to this type points at.
  uint32_t pointer_space_bits(IrType* target);

  // Record layout; offsets are bits from the record's start.
  struct Unit {
    int32_t freeBits = 0;  // left in the current allocation unit
    int32_t typeSize = 0;  // the current unit's type size
    int32_t start = 0;     // bit offset where it starts
  };
  int32_t layout_bit_field(Unit& unit, int32_t offset, IrType* field);
  int32_t layout_fields(Unit& unit, int32_t offset, IrType* fieldList);
  int32_t layout_union(IrType* fieldList);

  // Deeper walks than this (a record that contains itself in a damaged
  // file) count as unknown.
  static constexpr int kMaxDepth = 256;

 private:
  int32_t record_bits(IrType* record);
  int32_t declared_bits(IrType* field);

  const TargetSettings& s_;
  int depth_ = 0;
};

}  // namespace velmora::ir
