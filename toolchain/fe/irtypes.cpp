// C types as intermediate-file types, and record layout. See irtypes.h.
#include "irtypes.h"

#include "context.h"

namespace velmora::fe {

using namespace velmora::ir;

IrTypeMap::IrTypeMap(IrModule& module, const FeOptions& options) : m_(module), options_(options), layout_(settings_) {
  settings_.BitfieldSize = options.bitfieldSize;
  intProto_.kind = TypeKind::Int;
  intType_ = &intProto_;
}

IrType* IrTypeMap::integer(TypeKind k) {
  auto it = integers_.find(k);
  if (it != integers_.end()) return it->second;
  int32_t lo = 0, hi = 0;
  switch (k) {
    case TypeKind::Bool:
    case TypeKind::UChar:
      lo = 0;
      hi = 255;
      break;
    case TypeKind::SChar:
      lo = -128;
      hi = 127;
      break;
    case TypeKind::Char:
      if (options_.charSigned) {
        lo = -128;
        hi = 127;
      } else {
        lo = 0;
        hi = 255;
      }
      break;
    case TypeKind::Short:
      lo = -32768;
      hi = 32767;
      break;
    case TypeKind::UShort:
      lo = 0;
      hi = 65535;
      break;
    case TypeKind::Int:
    case TypeKind::Enum:
      lo = -8388608;
      hi = 8388607;
      break;
    case TypeKind::UInt:
      lo = 0;
      hi = 16777215;
      break;
    case TypeKind::Long:
      lo = INT32_MIN;
      hi = INT32_MAX;
      break;
    case TypeKind::ULong:
      lo = 0;
      hi = -1;
      break;
    default: break;
  }
  IrType* t = m_.integer_type(lo, hi);
  integers_[k] = t;
  return t;
}

IrType* IrTypeMap::get(const Type* t) {
  auto it = cache_.find(t);
  if (it != cache_.end()) return it->second;
  IrType* r = build(t);
  cache_[t] = r;
  return r;
}

std::string irName(const std::string& name) {
  constexpr size_t kLongest = 200;
  if (name.size() <= kLongest) return name;
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  static const char digits[] = "0123456789abcdef";
  std::string tail = "_";
  for (int shift = 28; shift >= 0; shift -= 4) tail += digits[(h >> shift) & 15];
  return name.substr(0, kLongest - tail.size()) + tail;
}

IrType* IrTypeMap::resultType(const Type* fn) {
  // A function's value is no object: qualifiers of its result type mean
  // nothing, and the result is passed as the unqualified type.
  IrType* result = get(fn->base->unqual);
  if (fn->stackArgs || fn->variadic) result = m_.qualified(qa::FUNC0, result);
  return result;
}

IrType* IrTypeMap::build(const Type* t) {
  IrType* base = nullptr;
  switch (t->kind) {
    case TypeKind::Void: base = m_.void_type(); break;
    case TypeKind::Float:
    case TypeKind::Double:
    case TypeKind::LongDouble:
      if (!float_) {
        SoftFloat largest, smallest;
        float_from_text("3.40282347E+38", &largest);
        float_from_text("1.17549435E-38", &smallest);
        float_ = m_.float_type(6, largest, smallest);
      }
      base = float_;
      break;
    case TypeKind::Pointer: base = m_.pointer_to(get(t->base)); break;
    case TypeKind::Array: base = m_.array_of(get(t->base), 0, t->count < 0 ? -1 : t->count - 1); break;
    case TypeKind::Function: base = m_.function_type(resultType(t), int(t->params.size()), t->variadic); break;
    case TypeKind::Struct:
    case TypeKind::Union: base = m_.forward_ref(tagSymbol(t->record)); break;
    default: base = integer(t->kind); break;
  }
  // Qualifiers, innermost first: const, volatile, then the I/O space.
  if (t->quals & QConst) base = m_.qualified(qa::CONST, base);
  if (t->quals & QVolatile) base = m_.qualified(qa::VOLATILE, base);
  if (t->quals & QIntIO) base = m_.qualified(qa::NEAR, base);
  if (t->quals & QExtIO) base = m_.qualified(qa::FAR, base);
  return base;
}

IrSymbol* IrTypeMap::tagSymbol(Record* r) {
  if (r->ir) return static_cast<IrSymbol*>(r->ir);
  std::string name = r->tag ? irName(r->tag->name) : "__tag" + std::to_string(r->id);
  // Until the record is complete it has no members.
  IrSymbol* s = m_.type_name(name, m_.record_type({}, r->isUnion, nullptr));
  s->type->symbol = s;
  r->ir = s;
  records_.push_back(r);
  return s;
}

void IrTypeMap::layOut(Record* r) {
  IrSymbol* tag = tagSymbol(r);
  std::vector<IrSymbol*> members;
  for (const Field& f : r->fields) {
    IrType* ft = get(f.type);
    if (f.bitWidth >= 0) ft = m_.bit_vector(f.bitWidth, ft);
    members.push_back(m_.member(f.name ? irName(f.name->name) : "", ft));
  }
  tag->type = m_.record_type(members, r->isUnion, tag);
  int32_t bits = layout_.type_bits(tag->type);
  for (size_t i = 0; i < r->fields.size(); ++i) {
    r->fields[i].offset = members[i]->offset;
    r->fields[i].unitWidth = members[i]->auSize;
    r->fields[i].bitOffset = members[i]->bitOffset;
    members_[&r->fields[i]] = members[i];
  }
  r->size = bits < 0 ? 0 : (bits + 7) / 8;
  r->align = 1;
  r->complete = true;
  r->laidOut = true;
}

}  // namespace velmora::fe
