// Type sizes, alignment and record layout: see layout.h.
#include "layout.h"

namespace velmora::ir {

namespace {

// Target arithmetic: 32-bit two's complement with wrap-around.
int32_t wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

bool is_aux(const IrType* t, uint32_t attribute) { return t && t->typeKind == tk::AUX_TYPE && t->word[0] == attribute; }

// The BIT_VECTOR a field's type is, past its qualifiers; null for an
// ordinary field.
IrType* bit_vector_of(IrType* t) {
  for (int guard = 0; t && guard < TypeLayout::kMaxDepth; ++guard) {
    if (t->typeKind == tk::BIT_VECTOR) return t;
    if (t->typeKind != tk::AUX_TYPE) return nullptr;
    t = t->ref[2];
  }
  return nullptr;
}

IrSymbol* field_member(IrType* field) { return field ? field->symbol : nullptr; }
IrType* field_type(IrType* field) {
  IrSymbol* m = field_member(field);
  return m ? m->type : nullptr;
}

}  // namespace

int bits_needed(uint32_t v) {
  int n = 1;
  while (v >>= 1) ++n;
  return n;
}

int signed_bits_needed(int32_t v) {
  if (v == 0) return 1;
  uint32_t u = v < 0 ? ~uint32_t(v) : uint32_t(v);
  return bits_needed(u) + 1;
}

int32_t round_up(int32_t a, int32_t b) {
  if (b == 0) return a;
  int64_t q = (int64_t(a) + b - 1) / b;
  return wrap(q * b);
}

IrType* find_qualifier(IrType* t, uint32_t bits) {
  for (int guard = 0; t && guard < TypeLayout::kMaxDepth; ++guard) {
    if (t->typeKind == tk::ARRAY) {
      t = t->ref[3];
    } else if (t->typeKind == tk::AUX_TYPE) {
      if (t->word[0] & bits) return t;
      t = t->ref[2];
    } else {
      return nullptr;
    }
  }
  return nullptr;
}

namespace {
struct Deeper {
  int& depth;
  explicit Deeper(int& d) : depth(d) { ++depth; }
  ~Deeper() { --depth; }
  bool too_deep() const { return depth > TypeLayout::kMaxDepth; }
};
}  // namespace

uint32_t TypeLayout::pointer_space_bits(IrType* t) {
  uint32_t defaults = 0;
  switch (s_.MemoryModel) {
    case 0: defaults = qa::NEAR; break;
    case 3: defaults = qa::FAR; break;
    case 4: defaults = qa::NEAR2; break;
    default: break;
  }
  int guard = 0;
  while (t && guard++ < kMaxDepth && (t->typeKind == tk::ARRAY || is_aux(t, qa::VOLATILE) || is_aux(t, qa::ALIGN)))
    t = t->typeKind == tk::ARRAY ? t->ref[3] : t->ref[2];
  uint32_t bits = 0;
  bool constSeen = false;
  while (t && t->typeKind == tk::AUX_TYPE && guard++ < kMaxDepth) {
    uint32_t attribute = t->word[0];
    if (attribute == qa::CONST) {
      if (constSeen && s_.AllocateConstsInRAM == 0)
        defaults = (s_.ProcessorFamily == 1024 && s_.MemoryModel == 3) ? qa::BANK0 : qa::BANK1;
      constSeen = true;
    }
    if (s_.ProcessorFamily == 1280 && (attribute == qa::NEAR || attribute == qa::NEAR2))
      attribute = t->word[1] == 16 ? qa::NEAR : qa::NEAR2;
    bits |= attribute;
    t = t->ref[2];
  }
  if (t && t->typeKind == tk::FUNCTION) bits |= 0x2;
  if (!(bits & (qa::NEAR2 | qa::FAR | qa::NEAR | qa::IO | qa::BANK0 | qa::BANK1))) bits |= defaults;
  return bits;
}

int32_t TypeLayout::type_bits(IrType* t) {
  if (!t) return 0;
  Deeper d(depth_);
  if (d.too_deep()) return -1;
  switch (t->typeKind) {
    case tk::ARRAY: {
      if (t->word[0] == 1 || t->c() == -1) return -1;
      int32_t element = type_bits(t->ref[3]);
      if (element < 0) return -1;
      return wrap((int64_t(t->c()) - t->b() + 1) * element);
    }
    case tk::BIT_VECTOR: return t->a();
    case tk::CHARACTER: return 8;
    case tk::FIXED_POINT: return bits_needed(t->word[3] - t->word[2]);
    case tk::INTEGER: return bits_needed(t->word[1] - t->word[0]);
    case tk::FLOAT_POINT: return s_.FloatSize;
    case tk::RECORD: return record_bits(t);
    case tk::POINTER: {
      uint32_t bits = pointer_space_bits(t->ref[0]);
      if (bits & 0x2) return s_.FunctionPointerSize;
      if (bits & qa::BANK0) return s_.Bank0PointerSize;
      if (bits & qa::FAR) return s_.FarPointerSize;
      if (bits & qa::NEAR2) return s_.NearPointerSize;
      if (bits & qa::NEAR) return s_.ProcessorFamily == 1280 ? s_.FarPointerSize : s_.NearPointerSize;
      if (bits & qa::BANK1) return s_.Bank1PointerSize;
      return s_.PointerSize;
    }
    case tk::FUNCTION: return s_.ProcessorFamily == 1024 ? s_.Bank0PointerSize : s_.Bank1PointerSize;
    case tk::AUX_TYPE: return type_bits(t->ref[2]);
    case tk::FORWARD_REF: return t->symbol ? type_bits(t->symbol->type) : 0;
    default: return 0;
  }
}

int32_t TypeLayout::type_alignment(IrType* t) {
  if (!t) return 0;
  Deeper d(depth_);
  if (d.too_deep()) return 0;
  switch (t->typeKind) {
    case tk::ARRAY: return type_alignment(t->ref[3]);
    case tk::CHARACTER: return s_.CharAlignment;
    case tk::FIXED_POINT:
    case tk::INTEGER: {
      int n = t->typeKind == tk::INTEGER ? bits_needed(t->word[1] - t->word[0]) : bits_needed(t->word[3] - t->word[2]);
      if (n <= s_.CharSize) return s_.CharAlignment;
      if (n <= s_.ShortSize) return s_.ShortAlignment;
      if (n <= s_.IntSize) return s_.IntAlignment;
      if (n <= s_.LongSize) return s_.LongAlignment;
      return 0;
    }
    case tk::FLOAT_POINT:
      if (t->float_digits() <= s_.FloatSize / 3) return s_.FloatAlignment;
      if (t->float_digits() <= s_.DoubleSize / 3) return s_.DoubleAlignment;
      return s_.LongDoubleAlignment;
    case tk::RECORD: {
      if (t->layoutState & IrType::kAlignKnown) return t->recordAlign;
      // A record met again inside itself (a damaged file) adds nothing.
      if (t->layoutState & IrType::kAligning) return 0;
      t->layoutState |= IrType::kAligning;
      int32_t a = record_alignment(t->ref[1]);
      t->layoutState = uint8_t((t->layoutState & ~IrType::kAligning) | IrType::kAlignKnown);
      t->recordAlign = a;
      return a;
    }
    case tk::POINTER: {
      uint32_t bits = pointer_space_bits(t->ref[0]);
      if (bits & 0x2) return s_.FunctionPointerAlignment;
      if (bits & qa::BANK0) return s_.Bank0PointerAlignment;
      if (bits & qa::FAR) return s_.FarPointerAlignment;
      if (bits & (qa::NEAR | qa::NEAR2)) return s_.NearPointerAlignment;
      if (bits & qa::BANK1) return s_.Bank1PointerAlignment;
      return s_.PointerAlignment;
    }
    case tk::AUX_TYPE: return type_alignment(t->ref[2]);
    case tk::FORWARD_REF: return t->symbol ? type_alignment(t->symbol->type) : 0;
    default: return 0;
  }
}

int32_t TypeLayout::record_alignment(IrType* list) {
  Deeper d(depth_);
  if (d.too_deep() || !list) return 0;
  int32_t best = 0;
  for (IrType* p = list; p;) {
    int32_t a;
    IrType* next = nullptr;
    if (p->typeKind == tk::PRODUCT) {
      a = p->ref[0] ? record_alignment(p->ref[0]) : 0;
      next = p->ref[1];
    } else if (p->typeKind == tk::FIELD) {
      IrType* ft = field_type(p);
      a = bit_vector_of(ft) ? 1 : type_alignment(ft);
    } else {
      a = 1;
    }
    if (a > best) best = a;
    p = next;
  }
  return best;
}

int32_t TypeLayout::align_to_type(int32_t offset, IrType* t) {
  int32_t a = type_alignment(t);
  return a == 0 ? offset : round_up(offset, wrap(int64_t(a) * 8));
}

int32_t TypeLayout::record_bits(IrType* t) {
  if (t->layoutState & IrType::kBitsKnown) return t->recordBits;
  // A record that contains itself (only a damaged file can say so) is empty
  // where it meets itself.
  if (t->layoutState & IrType::kLayingOut) return 0;
  t->layoutState |= IrType::kLayingOut;
  int32_t size;
  if (t->record_union()) {
    size = layout_union(t->ref[1]);
  } else {
    Unit unit;
    size = layout_fields(unit, 0, t->ref[1]);
    size = layout_bit_field(unit, size, nullptr);
  }
  size = align_to_type(size, t);
  t->layoutState = uint8_t((t->layoutState & ~IrType::kLayingOut) | IrType::kBitsKnown);
  t->recordBits = size;
  return size;
}

int32_t TypeLayout::declared_bits(IrType* bv) { return type_bits(bv->ref[1]); }

int32_t TypeLayout::layout_bit_field(Unit& u, int32_t offset, IrType* field) {
  IrType* bv = field ? bit_vector_of(field_type(field)) : nullptr;
  IrSymbol* m = field_member(field);
  if (!s_.BackwardCompatibleBitfields) {
    if (!bv || !m) {
      offset = wrap(int64_t(offset) + u.freeBits);
      u.freeBits = 0;
      u.start = offset;
      return offset;
    }
    int32_t w = bv->a();
    bool overlap = false;
    m->bitOffset = 0;
    int32_t declared = declared_bits(bv);
    if (s_.NewAUatTypeChange && declared != u.typeSize) {
      offset = wrap(int64_t(offset) + u.freeBits);
      u.freeBits = 0;
      u.start = offset;
    }
    if (u.freeBits < w) {
      if (s_.BitfieldsOverlapAUs) {
        m->bitOffset = -u.freeBits;
        w = wrap(int64_t(w) - u.freeBits);
        overlap = true;
      }
      offset = wrap(int64_t(offset) + u.freeBits);
      u.freeBits = 0;
      u.typeSize = declared;
      if (!s_.AUsSizedByType) {
        u.freeBits = s_.BitfieldSize ? s_.BitfieldSize : round_up(w, 8);
      } else {
        offset = align_to_type(offset, bv->ref[1]);
        u.freeBits = declared;
      }
      u.start = offset;
    }
    if (w == 0) {
      offset = wrap(int64_t(offset) + u.freeBits);
      u.freeBits = 0;
      u.start = offset;
    }
    m->offset = u.start / 8;
    m->auSize = wrap(int64_t(offset) + u.freeBits - u.start);
    if (!overlap) m->bitOffset = wrap(int64_t(offset) - u.start);
    u.freeBits = wrap(int64_t(u.freeBits) - w);
    return wrap(int64_t(offset) + w);
  }

  if (!bv || !m) {
    offset = round_up(offset, u.typeSize);
    u.typeSize = 0;
    u.start = offset;
    return offset;
  }
  int32_t w = bv->a();
  int32_t size = s_.BitfieldSize ? s_.BitfieldSize : declared_bits(bv);
  if (u.typeSize == 0) {
    offset = round_up(offset, size);
    u.start = offset;
  } else if (size != u.typeSize) {
    offset = round_up(round_up(offset, u.typeSize), size);
    u.start = offset;
  }
  u.typeSize = size;
  if (w == 0 || int64_t(u.typeSize) < int64_t(offset) - u.start + w) {
    offset = round_up(offset, u.typeSize);
    u.start = offset;
  }
  m->offset = u.start / 8;
  m->auSize = u.typeSize;
  m->bitOffset = wrap(int64_t(offset) - u.start);
  return wrap(int64_t(offset) + w);
}

int32_t TypeLayout::layout_fields(Unit& u, int32_t offset, IrType* list) {
  Deeper d(depth_);
  if (d.too_deep()) return offset;
  for (IrType* p = list; p;) {
    IrType* next = nullptr;
    if (p->typeKind == tk::PRODUCT) {
      offset = layout_fields(u, offset, p->ref[0]);
      next = p->ref[1];
    } else if (p->typeKind == tk::FIELD) {
      IrSymbol* m = field_member(p);
      if (m) {
        m->auSize = 0;
        m->bitOffset = 0;
        IrType* ft = m->type;
        if (bit_vector_of(ft)) {
          offset = layout_bit_field(u, offset, p);
        } else {
          offset = layout_bit_field(u, offset, nullptr);
          offset = align_to_type(offset, ft);
          m->offset = offset / 8;
          offset = wrap(int64_t(offset) + type_bits(ft));
        }
      }
    }
    p = next;
  }
  return offset;
}

int32_t TypeLayout::layout_union(IrType* list) {
  Deeper d(depth_);
  if (d.too_deep()) return 0;
  int32_t largest = 0;
  Unit u;
  for (IrType* p = list; p;) {
    IrType* next = nullptr;
    int32_t size = 0;
    if (p->typeKind == tk::PRODUCT) {
      size = p->ref[0] ? layout_union(p->ref[0]) : 0;
      next = p->ref[1];
    } else if (p->typeKind == tk::FIELD) {
      if (IrSymbol* m = field_member(p)) {
        m->offset = 0;
        m->auSize = 0;
        m->bitOffset = 0;
        if (bit_vector_of(m->type)) {
          layout_bit_field(u, 0, nullptr);
          layout_bit_field(u, 0, p);
          size = m->auSize;
        } else {
          size = type_bits(m->type);
        }
      }
    }
    if (size > largest) largest = size;
    p = next;
  }
  return largest;
}

}  // namespace velmora::ir
