// The records of the compiler's intermediate representation (.ir1, .ir2).
//
// Every pass between the C front end and the code generator speaks one
// binary file: a 12-byte header, chained 32-byte blocks of 40-byte statement
// nodes, each followed by its expression trees, symbols, types and constants
// in depth-first order, and a string table. These structs are those records
// in memory. Each one keeps the bytes it was read from (`raw`) beside its
// named fields: the writer takes every byte that no named field covers from
// `raw`, so a file read and written again comes out as it went in. Offsets
// in the file become pointers here; the `raw` copy keeps the stored values.
//
// Records are trivially destructible and come zero-filled from the pools
// (pools.h); nothing here owns memory.
//
// How to build a module and write it: see module.h.
#pragma once
#include <cstdint>
#include <cstring>

#include "softfloat.h"

namespace velmora::ir {

// Node classes (IrNode::nodeClass). Any other number reads like FCALL.
namespace nk {
enum : int32_t {
  DECLARATION = 0,
  BEGIN = 1,
  END = 2,
  ASSIGN = 3,
  CALL = 4,
  BRANCH = 5,
  CASE = 6,
  RETURN = 7,
  LABEL_DEF = 8,
  LINK = 9,
  SELECT = 10,
  SIZEOF = 11,
  LIST = 12,
  DATUM = 13,
  FCALL = 14,
  REF = 15,
  SLICE = 16,
  NEGATE = 17,
  COMP = 18,
  ADD = 19,
  SUB = 20,
  MUL = 21,
  DIV = 22,
  REM = 23,
  MOD = 24,
  AND = 25,
  OR = 26,
  XOR = 27,
  EQ = 28,
  NEQ = 29,
  LEQ = 30,
  LT = 31,
  GEQ = 32,
  GT = 33,
  ULEQ = 34,
  ULT = 35,
  UGEQ = 36,
  UGT = 37,
  DEREFERENCE = 38,
  ADDRESS = 39,
  CONVERT = 40,
  SHL = 41,
  SHR = 42,
  BOOL_NOT = 43,
  EOA = 44,
  OPTION = 45,
  PASSTHRU = 46,
};
inline constexpr int32_t kCount = 47;
}  // namespace nk

// Type kinds (IrType::typeKind). Any other kind has nothing after it.
namespace tk {
enum : int32_t {
  ARRAY = 0,
  BIT_VECTOR = 1,
  BOOLEAN = 2,
  CHARACTER = 3,
  FIXED_POINT = 4,
  FLOAT_POINT = 5,
  INTEGER = 6,
  RECORD = 7,
  POINTER = 8,
  STRING = 9,
  PRODUCT = 10,
  FUNCTION = 11,
  VVOID = 12,
  ARGUMENT = 13,
  FIELD = 14,
  AUX_TYPE = 15,
  FORWARD_REF = 16,
};
inline constexpr int32_t kCount = 17;
}  // namespace tk

// Symbol kinds (IrSymbol::symbolKind).
namespace sk {
enum : int32_t { TYPE = 0, LABEL = 1, VARIABLE = 2, PROCEDURE = 3, NO_TYPE = 4, MEMBER = 5, TYPED = 6 };
}  // namespace sk

// Datum kinds (IrDatum::datumKind).
namespace dk {
enum : int32_t {
  IDENTIFIER = 0,
  INTEGER = 1,
  FLOAT = 2,
  TYPE = 3,
  ROM_STRING = 4,
  NEAR_STRING = 5,
  PAGE0_STRING = 6,
  FAR_STRING = 7,
  EROM_STRING = 8,
  STRING = 256,
  WIDE_STRING = 512,
  ROM_WIDE_STRING = 516,
  NEAR_WIDE_STRING = 517,
  PAGE0_WIDE_STRING = 518,
  FAR_WIDE_STRING = 519,
  EROM_WIDE_STRING = 520,
};
}  // namespace dk

// A string datum's kind: 0 not a string, 1 narrow, 2 wide (its length counts
// 16-bit characters).
inline int string_datum_width(int32_t datumKind) {
  if ((datumKind >= dk::ROM_STRING && datumKind <= dk::EROM_STRING) || datumKind == dk::STRING) return 1;
  if (datumKind == dk::WIDE_STRING || (datumKind >= dk::ROM_WIDE_STRING && datumKind <= dk::EROM_WIDE_STRING)) return 2;
  return 0;
}
// Kinds 256 and 512 carry the characters' address in memory; the other
// string kinds keep the stored string reference.
inline bool string_datum_resolved(int32_t datumKind) { return datumKind == dk::STRING || datumKind == dk::WIDE_STRING; }

// A symbol of these kinds is followed in the file by its type tree.
inline bool symbol_has_type_tree(int32_t symbolKind) {
  return symbolKind == sk::TYPE || symbolKind == sk::VARIABLE || symbolKind == sk::PROCEDURE ||
         symbolKind == sk::MEMBER || symbolKind == sk::TYPED;
}

// Flags of a variable symbol.
namespace vf {
enum : uint32_t {
  IMPORT = 0x1,
  EXPORT = 0x2,
  INTRINSIC = 0x4,
  IN_PARAMETER = 0x8,
  OUT_PARAMETER = 0x10,
  REF_PARAMETER = 0x20,
  READ_ONLY = 0x40,
  OPT_SPEED = 0x80,
  OPT_SIZE = 0x100,
  GENERATED = 0x200,
  INITIALISED = 0x400,
  VOLATILE = 0x800,
  NEAR = 0x1000,
  FAR = 0x2000,
  TEMPORARY = 0x4000,
  IGNORE = 0x8000,
  PLACEMENT_MASK = 0x30000,
  AT_NEXT = 0x10000,
  AT_ADDRESS = 0x20000,
  ALIGNED = 0x30000,
  ADDRESS_TAKEN = 0x40000,
  NEAR2 = 0x80000,
};
}  // namespace vf

// Flags of a procedure symbol.
namespace pf {
enum : uint32_t {
  IMPORT = 0x1,
  EXPORT = 0x2,
  CONCURRENT = 0x4,
  VAR_ARGS = 0x8,
  NEAR = 0x10,
  FAR = 0x20,
  INTERRUPT = 0x40,
  INTERRUPT2 = 0x80,
  REENTRANT = 0x100,
  NMI = 0x1000,
  INTS_ENABLED = 0x2000,
  INTS_DISABLED = 0x4000,
  // Set by the optimiser: called only by name, from this module, and
  // calling nothing itself; its arguments may travel in registers. With
  // LOOPS as well, its code holds a loop.
  LOCAL_CALLS = 0x8000,
  LOOPS = 0x10000,
};
}  // namespace pf

// Flags of a label symbol.
namespace lf {
enum : uint32_t { IMPORT = 0x1, EXPORT = 0x2, LOCAL = 0x4, DEBUG = 0x10 };
}  // namespace lf

// AUX_TYPE attributes (word A of a qualifier record).
namespace qa {
enum : uint32_t {
  FUNC0 = 0x1,
  FUNC1 = 0x2,
  CONST = 0x2000,
  VOLATILE = 0x4000,
  VOID = 0x8000,
  ENUM = 0x20000,
  TYPEDEF_NAME = 0x40000,
  BANK1 = 0x80000,
  BANK0 = 0x100000,
  IO = 0x200000,
  NONREENTRANT = 0x400000,
  REENTRANT = 0x800000,
  NEAR = 0x1000000,
  FAR = 0x2000000,
  ALIGN = 0x4000000,
  NEAR2 = 0x8000000,
  NUMBER = 0x10000000,
  VAR_ARG_MARK = 0x40000000,
  ERROR = 0x80000000,
};
}  // namespace qa

struct IrNode;
struct IrSymbol;
struct IrType;
// The code generator's register-binding list of a variable; defined there.
struct IrRegisterBinding;

inline uint32_t load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void store32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void store16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// One basic block: a chain of statement nodes.
struct IrBlock {
  static constexpr int kSize = 32;
  uint8_t raw[kSize];  // as stored
  IrNode* firstNode;
  IrNode* lastNode;
  uint32_t nextBlockOffset;  // 0 for the last block of the file
  int32_t level;
  int32_t blockNumber;
};

// Consecutive INTEGER elements of an initialiser's LIST whose records differ
// in their value alone, as a reader that packs them keeps them
// (IrFileReader::set_pack_integer_runs): the first element's node stands
// for them all, and its datum's run holds every value, the first's too.
struct IrIntegerRun {
  uint32_t count;
  uint32_t capacity;
  int32_t* values;
};

// The 12-byte record after a DATUM node.
struct IrDatum {
  static constexpr int kSize = 12;
  uint8_t raw[kSize];  // as stored
  int32_t datumKind;
  IrSymbol* symbol;      // IDENTIFIER: null when no symbol was read at that offset
  int32_t intValue;      // INTEGER
  SoftFloat floatValue;  // FLOAT
  IrType* type;          // TYPE: the type tree after the record
  const char* chars;     // strings: the characters in the string table
  uint16_t length;       // strings: characters (16-bit ones for the wide kinds)
  uint32_t stringRef;    // strings: the reference as stored
  IrIntegerRun* run;     // INTEGER: the packed elements from this one, if any
};

// A statement node (40 bytes in the file) or an expression node (its first
// byte gives its length, at least 28).
struct IrNode {
  static constexpr int kStatementSize = 40;
  static constexpr int kMinExpressionSize = 28;
  uint8_t raw[kStatementSize];  // the first 40 bytes as stored
  const uint8_t* extra;         // bytes 40 and on of a longer expression node
  uint8_t length;
  int8_t operandCount;  // children used, 0 to 3
  uint8_t nextUse;      // bit i and bit 4+i: next-use flags of child i
  uint8_t nodeLabel;
  int32_t nodeClass;
  IrNode* child[3];
  IrNode* next;  // next statement; next element of a LIST
  // Statement nodes only:
  const char* sourceFile;
  uint32_t sourceFileRef;
  int32_t line;
  IrNode* prev;
  // What hangs from the node:
  IrDatum* datum;              // DATUM
  IrType* type;                // SIZEOF, CONVERT
  IrSymbol* symbol;            // DECLARATION; LABEL_DEF (the label)
  uint32_t labelExtension[3];  // LABEL_DEF: the 12-byte extension as stored
};

// A symbol. Field positions in `raw` are memory positions: the file leaves
// out byte 1, so file position p is memory position p + 1.
struct IrSymbol {
  static constexpr int kMaxSize = 71;
  uint8_t raw[kMaxSize];  // memory image as stored
  uint8_t length;         // memory size: file size + 1
  int32_t symbolKind;
  const char* name;
  uint32_t nameRef;
  uint32_t flags;  // label, variable, procedure
  int32_t lexicalLevel;
  IrType* type;  // type, variable, member, kind 6; procedure: result type
  // label
  IrBlock* definingBlock;
  int32_t uses;  // label, variable
  // variable
  uint32_t address;  // placement 2: the address; placement 3: the alignment
  uint8_t nearSpace;
  int32_t staticLevel;
  int32_t useCount;
  int32_t rawUses;
  IrRegisterBinding* registerBindings;  // the code generator's, not stored
  int32_t frameOffset;                  // the code generator's, not stored
  void* definingItem;                   // the code generator's: what defines a label in the function's lists
  // procedure
  int32_t nonLeafCount;
  int32_t argumentCount;
  uint8_t hints;
  // member
  int32_t offset;  // bytes into the enclosing record
  int32_t auSize;  // bits of the bit field's allocation unit
  int32_t bitOffset;
};

// A type record. The words A to E (word[0..4]) are as stored; where the
// file names a record that follows, the pointer fields hold it.
struct IrType {
  static constexpr int kSize = 25;
  uint8_t raw[kSize];    // as stored (bytes 0..24)
  const uint8_t* extra;  // bytes 25 and on of a longer record
  uint8_t length;
  int32_t typeKind;
  uint32_t word[5];       // A..E
  IrType* ref[5];         // the type named by word A..E (see accessors)
  IrNode* tree;           // ARRAY dynamic bound, STRING length
  IrSymbol* symbol;       // RECORD tag, ARGUMENT parameter, FIELD member, FORWARD_REF declaration
  const char* func1Name;  // AUX_TYPE func1: the name at word B (null for 0)
  // RECORD: the size and alignment once computed (layout.h).
  enum : uint8_t { kBitsKnown = 1, kAlignKnown = 2, kLayingOut = 4, kAligning = 8 };
  uint8_t layoutState;
  int32_t recordBits;
  int32_t recordAlign;

  // Named views of the words, by kind.
  int32_t a() const { return int32_t(word[0]); }
  int32_t b() const { return int32_t(word[1]); }
  int32_t c() const { return int32_t(word[2]); }
  int32_t d() const { return int32_t(word[3]); }
  bool array_dynamic() const { return word[0] == 1; }
  IrType* array_element() const { return ref[3]; }
  IrType* bitvector_base() const { return ref[1]; }
  IrType* pointer_target() const { return ref[0]; }
  IrType* function_result() const { return ref[1]; }
  bool function_var_args() const { return (word[2] & 0xff) != 0; }
  int32_t function_arg_count() const { return int8_t(word[2] >> 8); }
  bool record_union() const { return word[0] != 0; }
  IrType* record_fields() const { return ref[1]; }
  IrType* product_item() const { return ref[0]; }
  IrType* product_next() const { return ref[1]; }
  IrType* argument_type() const { return ref[1]; }
  uint32_t aux_attribute() const { return word[0]; }
  uint32_t aux_value() const { return word[1]; }
  IrType* aux_qualified() const { return ref[2]; }
  SoftFloat fixed_delta() const { return SoftFloat{{word[0], word[1]}}; }
  int32_t float_digits() const { return int32_t(word[0]); }
  SoftFloat float_largest() const { return SoftFloat{{word[1], word[2]}}; }
  SoftFloat float_smallest() const { return SoftFloat{{word[3], word[4]}}; }
};

// The type a SIZEOF, CONVERT or type DATUM node carries; null for others.
inline IrType* node_type(const IrNode* node) {
  if (!node) return nullptr;
  if (node->nodeClass == nk::SIZEOF || node->nodeClass == nk::CONVERT) return node->type;
  if (node->nodeClass == nk::DATUM && node->datum && node->datum->datumKind == dk::TYPE) return node->datum->type;
  return nullptr;
}

// The type a FORWARD_REF stands for: its declaration's type (null without).
inline IrType* resolve_forward(IrType* t) {
  if (t && t->typeKind == tk::FORWARD_REF) return t->symbol ? t->symbol->type : nullptr;
  return t;
}

}  // namespace velmora::ir
