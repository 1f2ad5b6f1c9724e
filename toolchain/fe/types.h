// The C types of the front end. Every type is one immutable record made by
// the TypeTable, which shares pointer, array and qualified forms, so that
// equal types are mostly equal pointers. Sizes follow the target: char 8,
// short 16, int 24, long 32 bits, pointers 24, float = double = IEEE single.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "diag.h"
#include "token.h"

namespace velmora::fe {

enum class TypeKind : uint8_t {
  Void,
  Bool,
  Char,
  SChar,
  UChar,
  Short,
  UShort,
  Int,
  UInt,
  Long,
  ULong,
  Float,
  Double,
  LongDouble,
  Enum,
  Pointer,
  Array,
  Function,
  Struct,
  Union
};

// Qualifiers; the two I/O spaces are the Vexa extensions __INTIO (internal
// I/O, reached with IN0/OUT0) and __EXTIO (external I/O, through BC).
enum : uint8_t {
  QConst = 1,
  QVolatile = 2,
  QRestrict = 4,
  QIntIO = 8,
  QExtIO = 16,
};

struct Type;
struct Symbol;

struct Field {
  Ident* name = nullptr;
  const Type* type = nullptr;
  int bitWidth = -1;  // -1: not a bit-field
  SrcLoc loc;
  // Layout.
  int32_t offset = 0;     // bytes from the start of the record
  int32_t unitWidth = 0;  // bit-fields: width of the allocation unit in bits
  int32_t bitOffset = 0;  // bit-fields: first bit within the unit
};

struct Record {
  bool isUnion = false;
  Ident* tag = nullptr;
  SrcLoc loc;
  bool complete = false;
  bool laidOut = false;
  std::vector<Field> fields;
  int32_t size = 0;  // bytes
  int32_t align = 1;
  uint32_t id = 0;  // numbers anonymous tags in the intermediate file
  void* ir = nullptr;
  const Field* find(const Ident* name) const {
    for (const Field& f : fields) {
      if (f.name == name) return &f;
    }
    return nullptr;
  }
};

struct EnumInfo {
  Ident* tag = nullptr;
  bool complete = false;
};

struct Param {
  const Type* type = nullptr;
  Ident* name = nullptr;
  SrcLoc loc;
};

struct Type {
  TypeKind kind = TypeKind::Int;
  uint8_t quals = 0;
  const Type* unqual = this;   // the same type without qualifiers
  const Type* base = nullptr;  // pointer target, array element, function result
  int32_t count = -1;          // array: element count, -1 unknown
  Record* record = nullptr;
  EnumInfo* enumInfo = nullptr;
  // Functions.
  std::vector<Param> params;
  bool variadic = false;
  bool prototype = false;  // false: declared without a parameter list
  bool stackArgs = false;  // __stackargs: arguments always on the stack

  bool is(TypeKind k) const { return kind == k; }
  bool isVoid() const { return kind == TypeKind::Void; }
  bool isInteger() const { return kind <= TypeKind::ULong && kind >= TypeKind::Bool; }
  bool isIntegerOrEnum() const { return isInteger() || kind == TypeKind::Enum; }
  bool isFloating() const {
    return kind == TypeKind::Float || kind == TypeKind::Double || kind == TypeKind::LongDouble;
  }
  bool isArithmetic() const { return isIntegerOrEnum() || isFloating(); }
  bool isPointer() const { return kind == TypeKind::Pointer; }
  bool isScalar() const { return isArithmetic() || isPointer(); }
  bool isArray() const { return kind == TypeKind::Array; }
  bool isFunction() const { return kind == TypeKind::Function; }
  bool isRecord() const { return kind == TypeKind::Struct || kind == TypeKind::Union; }
  bool isAggregate() const { return isArray() || isRecord(); }
  bool isConst() const { return quals & QConst; }
  bool isVolatile() const { return quals & QVolatile; }
  bool isIO() const { return quals & (QIntIO | QExtIO); }
};

class TypeTable {
 public:
  explicit TypeTable(bool charSigned);

  const Type* basic(TypeKind k) const { return basic_[int(k)]; }
  const Type* voidType() const { return basic(TypeKind::Void); }
  const Type* intType() const { return basic(TypeKind::Int); }
  const Type* uintType() const { return basic(TypeKind::UInt); }
  const Type* longType() const { return basic(TypeKind::Long); }
  const Type* charType() const { return basic(TypeKind::Char); }
  const Type* wcharType() const { return basic(TypeKind::UShort); }
  const Type* floatType() const { return basic(TypeKind::Float); }
  const Type* doubleType() const { return basic(TypeKind::Double); }

  const Type* qualified(const Type* t, uint8_t quals);
  const Type* unqualified(const Type* t) { return t->unqual; }
  const Type* pointerTo(const Type* target);
  const Type* arrayOf(const Type* element, int32_t count);
  const Type* function(const Type* result, std::vector<Param> params, bool variadic, bool prototype, bool stackArgs);
  const Type* recordType(Record* r);
  const Type* enumType(EnumInfo* e);
  Record* newRecord(bool isUnion, Ident* tag, SrcLoc loc);
  EnumInfo* newEnum(Ident* tag);

  // Whether plain char is signed (CHARTYPE).
  bool charSigned() const { return charSigned_; }

 private:
  Type* make(const Type& proto);
  std::deque<Type> types_;
  std::deque<Record> records_;
  std::deque<EnumInfo> enums_;
  const Type* basic_[int(TypeKind::LongDouble) + 1] = {};
  std::map<std::pair<const Type*, uint8_t>, const Type*> qualified_;
  std::map<const Type*, const Type*> pointers_;
  std::map<std::pair<const Type*, int32_t>, const Type*> arrays_;
  std::map<const void*, const Type*> tagged_;
  bool charSigned_;
};

// Sizes in bytes (0 for void, functions and incomplete types); alignment is
// 1 for every type of this target.
int32_t typeSize(const Type* t);
// Width in bits of an integer type and its signedness.
int intWidth(const Type* t);
bool isSignedInt(const Type* t, const TypeTable& tt);
// C type compatibility (qualifiers of the top level compared too).
bool compatible(const Type* a, const Type* b);
// The text of a type for messages ("int *", "struct s").
std::string typeName(const Type* t);

}  // namespace velmora::fe
