// C types: the type table, sizes, compatibility and names. See types.h.
#include "types.h"

namespace velmora::fe {

// Builds C types as nodes held in TypeTable and handed out by pointer, and works out size,
// signedness, compatibility and printed names from them. The basic types are made once, here;
// pointers, arrays, qualified forms and tagged types are looked up in a map first, so an equal
// request gets the same node back and compatible can often stop at pointer equality. Function
// types are made anew on each call and need the structural comparison. The size of a struct or
// union is read from its Record when asked, so it follows a later completion.
TypeTable::TypeTable(bool charSigned) : charSigned_(charSigned) {
  for (int k = 0; k <= int(TypeKind::LongDouble); ++k) {
    Type p;
    p.kind = TypeKind(k);
    basic_[k] = make(p);
  }
}

Type* TypeTable::make(const Type& proto) {
  types_.push_back(proto);
  Type* t = &types_.back();
  // Needed even when proto is a copy of another node, whose unqual points elsewhere; qualified
  // then redirects it for its own new node. Nodes point at each other, so types_ must keep
  // addresses stable.
  t->unqual = t;
  return t;
}

// Adds quals to those t already has; it never removes any.
const Type* TypeTable::qualified(const Type* t, uint8_t quals) {
  // A qualified array is an array of qualified elements.
  if (t->kind == TypeKind::Array) {
    if ((quals & ~t->base->quals) == 0) return t;
    return arrayOf(qualified(t->base, quals), t->count);
  }
  quals = uint8_t(quals | t->quals);
  if (quals == t->quals) return t;
  // The key is the unqualified node plus the full set, so const then volatile finds the same node
  // as volatile then const.
  const Type* u = t->unqual;
  if (quals == 0) return u;
  auto key = std::make_pair(u, quals);
  auto it = qualified_.find(key);
  if (it != qualified_.end()) return it->second;
  // The copy shares the Record pointer, so a struct completed later is complete in its qualified
  // forms too.
  Type* q = make(*u);
  q->quals = quals;
  q->unqual = u;
  qualified_[key] = q;
  return q;
}

const Type* TypeTable::pointerTo(const Type* target) {
  auto it = pointers_.find(target);
  if (it != pointers_.end()) return it->second;
  Type p;
  p.kind = TypeKind::Pointer;
  p.base = target;
  const Type* t = make(p);
  pointers_[target] = t;
  return t;
}

// A negative count stands for an array of unknown size, which typeSize gives as 0 and typeName
// prints as "[]".
const Type* TypeTable::arrayOf(const Type* element, int32_t count) {
  auto key = std::make_pair(element, count);
  auto it = arrays_.find(key);
  if (it != arrays_.end()) return it->second;
  Type p;
  p.kind = TypeKind::Array;
  p.base = element;
  p.count = count;
  const Type* t = make(p);
  arrays_[key] = t;
  return t;
}

const Type* TypeTable::function(const Type* result, std::vector<Param> params, bool variadic, bool prototype,
                                bool stackArgs) {
  Type p;
  p.kind = TypeKind::Function;
  p.base = result;
  p.params = std::move(params);
  p.variadic = variadic;
  p.prototype = prototype;
  p.stackArgs = stackArgs;
  return make(p);
}

Record* TypeTable::newRecord(bool isUnion, Ident* tag, SrcLoc loc) {
  records_.emplace_back();
  Record* r = &records_.back();
  r->isUnion = isUnion;
  r->tag = tag;
  r->loc = loc;
  // Taken after the insertion, so ids start at 1.
  r->id = uint32_t(records_.size());
  return r;
}

EnumInfo* TypeTable::newEnum(Ident* tag) {
  enums_.emplace_back();
  enums_.back().tag = tag;
  return &enums_.back();
}

// One node per Record, found by its address: two structs with the same tag in different scopes
// stay different types. isUnion must be set before the first call, as the kind is fixed then.
const Type* TypeTable::recordType(Record* r) {
  auto it = tagged_.find(r);
  if (it != tagged_.end()) return it->second;
  Type p;
  p.kind = r->isUnion ? TypeKind::Union : TypeKind::Struct;
  p.record = r;
  const Type* t = make(p);
  tagged_[r] = t;
  return t;
}

const Type* TypeTable::enumType(EnumInfo* e) {
  auto it = tagged_.find(e);
  if (it != tagged_.end()) return it->second;
  Type p;
  p.kind = TypeKind::Enum;
  p.enumInfo = e;
  const Type* t = make(p);
  tagged_[e] = t;
  return t;
}

// Size in bytes. Void, functions, arrays of unknown size and incomplete records all give 0, so a
// caller that must tell them apart has to look at the kind.
int32_t typeSize(const Type* t) {
  switch (t->kind) {
    case TypeKind::Void: return 0;
    case TypeKind::Bool:
    case TypeKind::Char:
    case TypeKind::SChar:
    case TypeKind::UChar: return 1;
    case TypeKind::Short:
    case TypeKind::UShort: return 2;
    case TypeKind::Int:
    case TypeKind::UInt:
    case TypeKind::Enum:
    case TypeKind::Pointer: return 3;
    case TypeKind::Long:
    case TypeKind::ULong:
    case TypeKind::Float:
    case TypeKind::Double:
    case TypeKind::LongDouble: return 4;
    case TypeKind::Array: {
      if (t->count < 0) return 0;
      // The product is formed in 64 bits and capped: 600000000 elements of long make 2400000000
      // bytes, which comes back as 0x7fffffff instead of a negative size.
      int64_t n = int64_t(t->count) * typeSize(t->base);
      return n > 0x7fffffff ? 0x7fffffff : int32_t(n);
    }
    case TypeKind::Function: return 0;
    case TypeKind::Struct:
    case TypeKind::Union: return t->record->complete ? t->record->size : 0;
  }
  return 0;
}

int intWidth(const Type* t) {
  switch (t->kind) {
    case TypeKind::Bool:
    case TypeKind::Char:
    case TypeKind::SChar:
    case TypeKind::UChar: return 8;
    case TypeKind::Short:
    case TypeKind::UShort: return 16;
    case TypeKind::Long:
    case TypeKind::ULong: return 32;
    // Int, UInt and Enum land here, but so do pointers and floating kinds, so the result is an
    // integer width only for integer types.
    default: return 24;
  }
}

bool isSignedInt(const Type* t, const TypeTable& tt) {
  switch (t->kind) {
    case TypeKind::Char: return tt.charSigned();
    case TypeKind::SChar:
    case TypeKind::Short:
    case TypeKind::Int:
    case TypeKind::Long:
    case TypeKind::Enum: return true;
    default: return false;
  }
}

bool compatible(const Type* a, const Type* b) {
  if (a == b) return true;
  if (a->quals != b->quals) return false;
  if (a->kind != b->kind) {
    // An enumeration is compatible with int, its underlying type.
    return (a->kind == TypeKind::Enum && b->kind == TypeKind::Int) ||
           (a->kind == TypeKind::Int && b->kind == TypeKind::Enum);
  }
  switch (a->kind) {
    case TypeKind::Pointer: return compatible(a->base, b->base);
    case TypeKind::Array:
      // An unknown size matches any: int[] goes with int[5], but int[4] does not.
      if (a->count >= 0 && b->count >= 0 && a->count != b->count) return false;
      return compatible(a->base, b->base);
    case TypeKind::Function: {
      if (!compatible(a->base, b->base)) return false;
      // Unless both sides have a prototype, the result types alone decide.
      if (a->prototype && b->prototype) {
        if (a->variadic != b->variadic || a->params.size() != b->params.size()) return false;
        for (size_t i = 0; i < a->params.size(); ++i) {
          // Qualifiers on the parameter itself are ignored, so f(const int) matches f(int); those
          // behind a pointer still count.
          if (!compatible(a->params[i].type->unqual, b->params[i].type->unqual)) return false;
        }
        return a->stackArgs == b->stackArgs;
      }
      return true;
    }
    case TypeKind::Struct:
    // Identity, not members, is compared, so a struct that points to itself causes no endless
    // recursion.
    case TypeKind::Union: return a->record == b->record;
    case TypeKind::Enum: return a->enumInfo == b->enumInfo;
    default: return true;
  }
}

namespace {

// Leaves a space after each word, ready for a type name to follow; the pointer case of typeName
// has to strip the last one.
void appendQuals(std::string& s, uint8_t q) {
  if (q & QConst) s += "const ";
  if (q & QVolatile) s += "volatile ";
  if (q & QRestrict) s += "restrict ";
  if (q & QIntIO) s += "__INTIO ";
  if (q & QExtIO) s += "__EXTIO ";
}

}  // namespace

std::string typeName(const Type* t) {
  // Indexed by the TypeKind value, so the order must match the enumeration from Void to
  // LongDouble.
  static const char* const kNames[] = {"void",          "_Bool",          "char",   "signed char",  "unsigned char",
                                       "short",         "unsigned short", "int",    "unsigned int", "long",
                                       "unsigned long", "float",          "double", "long double"};
  std::string s;
  switch (t->kind) {
    case TypeKind::Pointer: {
      s = typeName(t->base);
      // Stars are joined, giving "char **", while a qualified pointer as target gives "char *
      // const *".
      s += s.back() == '*' ? "*" : " *";
      if (t->quals) {
        s += " ";
        appendQuals(s, t->quals);
        s.pop_back();
      }
      return s;
    }
    case TypeKind::Array: {
      std::string dims;
      const Type* e = t;
      // Walks from the outermost dimension inwards, so an array of 2 arrays of 3 int reads
      // "int[2][3]".
      for (; e->isArray(); e = e->base) {
        dims += "[" + (e->count >= 0 ? std::to_string(e->count) : std::string()) + "]";
      }
      return typeName(e) + dims;
    }
    case TypeKind::Function: {
      s = typeName(t->base) + " (";
      for (size_t i = 0; i < t->params.size(); ++i) {
        if (i) s += ", ";
        s += typeName(t->params[i].type);
      }
      if (t->variadic) s += t->params.empty() ? "..." : ", ...";
      // Keeps "int (void)", a prototype without parameters, apart from "int ()", which has no
      // prototype.
      if (t->prototype && t->params.empty() && !t->variadic) s += "void";
      return s + ")";
    }
    default: break;
  }
  appendQuals(s, t->quals);
  switch (t->kind) {
    case TypeKind::Struct:
    case TypeKind::Union:
      s += t->kind == TypeKind::Struct ? "struct " : "union ";
      s += t->record->tag ? t->record->tag->name : "<anonymous>";
      return s;
    case TypeKind::Enum:
      s += "enum ";
      s += t->enumInfo->tag ? t->enumInfo->tag->name : "<anonymous>";
      return s;
    default: return s + kNames[int(t->kind)];
  }
}

}  // namespace velmora::fe
