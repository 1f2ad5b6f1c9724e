// The records the code generator's parts share: operands, registers,
// section lines, directives and the forms by which instructions print.
//
// Everything here is a plain record made zero-filled in the pools (velmora_ir
// pools.h) or kept in a static table, linked by pointers, so that code
// selection, the machine description and the optimisation phases (other
// folders of toolchain/cg) can build on them.
#pragma once
#include <cstdint>
#include <string>

#include "ir.h"
#include "softfloat.h"

namespace velmora::cg {

using ir::IrNode;
using ir::IrSymbol;
using ir::IrType;

struct CgRegister;

// Addressing modes of an operand (CgOperandImage::mode).
namespace am {
enum : uint32_t {
  NONE = 0,
  REGDIR = 0x4,
  REGIND = 0x5,
  INDEXREG = 0x8,
  IMMSCALAR = 0x10,
  REG_PLUS = 0x14,
  INDEXED = 0x15,
  FLOAT_IMM = 0x1000,
  BITFIELD = 0x4000,
  SYMADDR = 0x8010,
  ABSADDR = 0x8011,
  SYM_PLUS_REG = 0x8015,
  ALT_PAIR = 0x10000000,
  CONDITION = 0xC0000000,
};
// The condition c (0 NZ, 1 Z, 2 NC, 3 C, 4 PO, 5 PE, 6 P, 7 M) as a mode.
inline constexpr uint32_t condition(int c) { return CONDITION + uint32_t(c) * 0x1000000u; }
inline constexpr bool is_condition(uint32_t mode) {
  return (mode & 0xF8000000u) == CONDITION && (mode & 0xFFFFFF) == 0;
}
}  // namespace am

// The operand image: what operations and machine instructions keep a copy of.
struct CgOperandImage {
  uint32_t opFlags;  // 0x100 member offset; a copy in an instruction holds 56 in its low byte
  uint32_t mode;
  CgRegister* reg;
  int32_t value;
  IrSymbol* symbol;
  CgRegister* indexReg;
  int32_t value2;
  int32_t value3;
  SoftFloat floatValue;
  int32_t bitWidth;
  int32_t bitOffset;
  int32_t operandClass;  // 0 address or memory at a symbol, 1 register, 3 constant
  IrType* type;
};
inline constexpr uint32_t kImageCopy = 56;  // the low byte of opFlags in a stored copy

struct CgCaseEntry {
  int32_t value;
  IrSymbol* label;
  CgCaseEntry* next;
};

// The value record of code selection.
struct CgOperand : CgOperandImage {
  CgCaseEntry* case_list;
  int32_t isOperand;  // 1 an operand value, 0 a token record
  void* false_list;
  IrNode* node;
  const char* labelName;
  void* true_list;
  int32_t block_size;     // also relop_class
  int32_t relation_kind;  // 1 folded comparison, 2 jump lists
};

// --- registers

enum RelationKind : int32_t {
  PARENT = 0,
  SON,
  NEXT,
  PREVIOUS,
  SAME,
  ALIAS,
  NOT_PARENT,
  NOT_SON,
  NOT_NEXT,
  NOT_PREVIOUS,
  NOT_SAME,
  NOT_ALIAS_NAME,
  ATTACH,
  RETURN_REG,
  ARG_REG,
  VARIABLE_REG,
  DYNAMIC_BASE,
  LINKED,
  MEMORY_ALIAS,
  EVEN,
  ODD,
  READ_ALIAS,
  WRITE_ALIAS,
  AUX1,
  AUX2,
};

struct CgRelation {
  int32_t kind;
  CgRegister* target;
  CgRelation* next;
};

struct CgVariableLink {
  IrSymbol* symbol;
  CgVariableLink* next;
};

struct CgRegisterClass;

struct CgRegister {
  const char* name;
  uint8_t flags;
  int8_t width;        // bits; negative once a pseudo register is coloured
  uint8_t saved;       // kept across calls
  uint8_t special;     // SP, PC, IEF1, IEF2, IM: reserved
  CgOperand* operand;  // the register's own register-direct operand
  int16_t number;      // fixed: 0-53; pseudo: its class index
  int32_t index;       // fixed: the encoding, which orders argument registers; pseudo: its running
                       // number in the class, which a long function takes past 16 bits
  int32_t kind;        // 0 fixed, 2 reserved parameter, 3 pseudo, 4 and 5 working copies
  CgRelation* relations;
  int32_t useCount;
  int32_t state;
  CgVariableLink* variables;
  CgRegisterClass* pclass;
};

// A pseudo-register class: the kinds of values its registers serve for and
// the fixed registers they may be coloured into. The classes of a run lie in
// one array in index order (the machine description's), which is how a
// pseudo register's number is counted.
struct CgRegisterList {
  CgRegister* reg;
  CgRegisterList* next;
};
struct CgRegisterClass {
  const char* name;
  int8_t width;            // bits of every register of the class
  uint32_t argumentMask;   // type kinds taken as register arguments; bit 30 outgoing, bit 31 incoming
  uint32_t localMask;      // type kinds taken as register locals
  uint32_t temporaryMask;  // type kinds taken as temporaries
  int32_t localLimit;
  int32_t localsUsed;
  int32_t index;
  int32_t count;              // pseudo registers made so far: the next one's index
  int32_t first;              // the number of its first pseudo register: past the fixed ones and the classes before
  const uint8_t* allowed;     // the fixed registers it may take (8 bytes)
  uint8_t* working;           // this function's copy (7 bytes), made on first use
  CgRegisterList* registers;  // newest first
};

inline constexpr int kFixedRegisters = 54;  // NONE and 1 to 53
// Numbers of the fixed registers the core names.
namespace reg {
enum : int {
  NONE = 0,
  A = 1,
  B = 2,
  C = 3,
  D = 4,
  E = 5,
  H = 6,
  L = 7,
  BC = 8,
  DE = 9,
  HL = 10,
  IX = 19,
  IY = 20,
  SP = 21,
  AF = 23,
  I = 17,
  R = 18,
  MB = 41
};
}  // namespace reg

// --- directives and section lines

struct DirectiveEntry {
  const char* name;
  int kind;
  int unit;
  const char* format;
};

// What the machine description fills in (its forms and descriptors): the
// operand kinds by which an instruction's operands print.
using OperandTextRoutine = char* (*)(char* buffer, const CgOperandImage* operand);
struct CgOperandKind {
  uint32_t mode;
  OperandTextRoutine text;
  const void* constraint[2];
  const void* restrictedTo;  // the instructions the kind is limited to; null for any
  const CgOperandKind* next;
};
struct CgInstrForm {
  const CgOperandKind* operands[3];
  uint8_t lengthBits;
};
struct CgInstrDescriptor {
  const char* mnemonic;
  uint8_t lengthBits;
  uint8_t operandCount;
  const void* forms;
  uint32_t flags;
};

// One element of a section list: a directive line or a machine instruction.
struct CgInstr {
  enum Kind : int32_t { Directive = 0, Instruction = 1, AsmInstruction = 2 };
  int32_t kind;
  uint8_t flags[2];
  uint8_t width;
  uint8_t operandCount;
  uint8_t fileIndex;
  uint16_t line;
  int32_t location;
  int32_t number;                        // given by the phases' numbering
  const DirectiveEntry* directive;       // directive lines
  const CgInstrDescriptor* instruction;  // machine instructions
  const CgInstrForm* form;
  const char* text;  // a directive line's text
  union {
    IrSymbol* label;      // ".DEFINE_LABEL"
    CgRegister* reg;      // ".SYM_REG", ".DEFINE_DEBUG"
    CgInstr* recognised;  // kind 2: the instruction read from inline assembly
    int32_t number;
  } extra;
  const void* callRecord;
  int32_t stackArguments = -1;  // a call: the bytes of its pushed arguments; -1 not known
  CgInstr* next;
  CgInstr* prev;
  CgOperandImage* operands[3];
};

// Section kinds of the memory-space table.
namespace sec {
enum : int {
  CODE_SECT = 0,
  NEAR_CODE_SECT,
  FAR_CODE_SECT,
  INIT_DATA_SECT,
  NEAR_INIT_DATA_SECT,
  FAR_INIT_DATA_SECT,
  DATA_SECT,
  NEAR_DATA_SECT,
  FAR_DATA_SECT,
  STRING_SECT,
  NEAR_STRING_SECT,
  FAR_STRING_SECT,
  TEXT_SECT,
  NEAR_TEXT_SECT,
  FAR_TEXT_SECT,
  PARM_INIT_SECT,
  NEAR_LOCAL_SECT,
  FAR_LOCAL_SECT,
  LOCAL_SECT,
  PLACEMENT_SECT,
};
}  // namespace sec

inline constexpr int kSpaces = 9;

}  // namespace velmora::cg

namespace velmora::ir {
// A register holding a variable: the entries of IrSymbol::registerBindings.
struct IrRegisterBinding {
  cg::CgOperandImage operand;
  IrRegisterBinding* next;
};
}  // namespace velmora::ir
