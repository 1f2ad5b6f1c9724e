// The machine description of the code generator: the abstract operations
// that code selection lists, the Vexa machine instructions with their 125
// descriptors and 749 forms, the semantic routines that tell an
// instruction's form, registers and operand access, the register model
// (fixed registers, pseudo-register classes, relations and register bit
// sets), the operation dispatcher and the small operation and operand
// utilities the later phases share.
//
// The machine is data. operations.tab, instructions.tab, forms.tab,
// classes.tab and selectors.tab are turned into C++ arrays at build time;
// the forms are compiled once into operand kinds and template tests and run
// by one interpreter (forms.cpp), so a form is checked against its
// description by reading its row.
//
// A run's state lives in one CgMachine, made after the context and
// installed as its services (main does it; tests make their own). The
// functions below reach it through machine(cx).
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "context.h"
#include "regset.h"

namespace velmora::cg {

// ---------------------------------------------------------------- operations

// Numbers of the operations the machine description itself names.
namespace op {
enum : int {
  scalarMOVE1 = 14,
  scalarCMP8 = 19,
  scalarMOVE8 = 38,
  scalarMOVE16 = 61,
  scalarMOVE24 = 84,
  scalarMOVE32 = 107,
  floatMOVE32 = 117,
  floatMOVE64 = 124,
  JUMP = 228,
  CALL = 229,
  RETURN = 230,
  IRETURN = 231,
  scalarBRANCHEQ = 242,
  scalarPUSH8 = 258,
  BLOCKMOVE = 270,
  CASE = 271,
  NOP = 272,
  LABEL = 273,
  ASM = 274,
  DEBUG = 275,
  SWBRANCH = 276,
  CASEVAL = 277,
  Operand = 278,
  This = 279,
};
inline constexpr int kCount = 280;
// The bit-field operations, whose last two arguments are numbers.
inline constexpr bool is_bitfield(int n) {
  return (n >= 39 && n <= 41) || (n >= 62 && n <= 64) || (n >= 85 && n <= 87) || (n >= 108 && n <= 110);
}
inline constexpr bool is_dereference(int n) { return n >= 9 && n <= 12; }
}  // namespace op

// An expansion routine of code selection. The dispatcher fills the items
// and numbers an operation's descriptor calls for (see dispatch_operation):
// items[0..3] the operands (null where the operation passes a number or
// nothing), numbers[0..1] the integers of IRETURN, addressDEREF and the
// bit-field operations.
using CgExpansionRoutine = int (*)(CgContext& cx, CgOperand* const items[4], const int32_t numbers[2]);

struct CgOperationDescriptor {
  const char* name;
  int32_t operand_count;
  int32_t result_operand;  // 0, or -1 when the operation defines no operand
  int32_t reads_flags;     // the conditional branches
  int32_t sets_flags;      // the expansion may change the condition flags
  int32_t is_branch;
  int32_t is_typed;
  CgExpansionRoutine semantic_subroutine;  // filled by code selection; null: none
};
// The 280 operations as the table gives them, by number (no routines).
const CgOperationDescriptor* operation_rows();
// The run's descriptor of an operation, whose routine code selection
// installs with set_expansion_routine.
const CgOperationDescriptor& operation_descriptor(CgContext& cx, int number);
void set_expansion_routine(CgContext& cx, int number, CgExpansionRoutine routine);

struct CgOperation {
  int32_t number = 0;
  const CgOperationDescriptor* descriptor = nullptr;
  const char* file = nullptr;
  uint16_t line = 0;
  int32_t sequence = 0;
  uint8_t* argument_registers = nullptr;  // CALL: the call's register arguments (7 bytes), owned
  int32_t stack_argument_bytes = -1;      // CALL: the bytes its pushed arguments take; -1 not known
  // The slots: operand copies (owned), or the numbers and text of the
  // operations that carry those instead.
  CgOperand* operands[4] = {};
  int32_t integer = 0;        // IRETURN: nonzero for RETN; CASEVAL: the value
  int32_t width = 0;          // CASEVAL: its width in bits
  std::string text;           // ASM and DEBUG
  CgRegister* reg = nullptr;  // DEBUG ".SYM_REG": the register it names
  CgOperation* next = nullptr;
  CgOperation* prev = nullptr;
};

// What make_operation is given besides the number: operand records (each is
// copied), or the numbers, text or directive of the operations that take
// those.
struct CgOpArgs {
  std::array<const CgOperand*, 4> operands{};
  int32_t numbers[2] = {};       // bit-field offset and width; IRETURN; CASEVAL value and width
  std::string_view text{};       // ASM: the inline text; DEBUG: the formatted directive text
  std::string_view directive{};  // DEBUG: the directive's name
  CgRegister* reg = nullptr;     // DEBUG ".SYM_REG"
};

CgOperation* make_operation(CgContext& cx, int number, const CgOpArgs& args);
CgOperation* gen_op(CgContext& cx, int number, const CgOpArgs& args);
CgOperation* gen_op(CgContext& cx, int number, std::initializer_list<const CgOperand*> operands);
CgOperation* insert_op_after(CgContext& cx, CgOperation* after, int number, const CgOpArgs& args);
// A DEBUG operation of a directive and its arguments, formatted at once; a
// ".SYM_REG" record keeps the register it names (its last argument). An
// unknown directive ends the run in the directive lookup.
CgOperation* gen_debug(CgContext& cx, std::string_view directive, std::initializer_list<EmitArg> args);
// Frees the operation's operand copies and the record; the operation that
// followed it.
CgOperation* free_operation(CgOperation* operation);

// ---------------------------------------------------------------- registers

// The type kinds by which values are put in registers.
namespace tkind {
enum : uint32_t {
  BIT = 1,
  INT8 = 2,
  INT16 = 4,
  INT32 = 8,
  FLOAT = 16,
  DOUBLE = 32,
  POINTER = 64,
  CONST_POINTER = 128,
  NEAR_POINTER = 256,
  FAR_POINTER = 512,
  BANK0_POINTER = 1024,
  BANK1_POINTER = 2048,
  INT24 = 4096,
};
inline constexpr uint32_t kOutgoingArguments = 0x40000000u;
inline constexpr uint32_t kIncomingParameters = 0x80000000u;
}  // namespace tkind

inline constexpr int kRegisterClasses = 18;
inline constexpr int kFixedSetBytes = 7;
// A call's record of its register arguments: the registers they come in,
// then those of them that are 24-bit registers carrying a value of 16 bits
// or fewer, whose upper byte the callee never reads.
inline constexpr int kCallRecordBytes = 2 * kFixedSetBytes;

// Marks an operand register with its relations into a set; the flag says
// whether the register is written (its parents then change too).
void mark_register_set(CgContext& cx, RegisterSet* set, CgRegister* reg, bool withParents);
void unmark_register_set_full(CgContext& cx, RegisterSet* set, CgRegister* reg, bool withParents);
void mark_register_sons(CgContext& cx, RegisterSet* set, CgRegister* reg, bool withParents);
void unmark_register_set(CgContext& cx, RegisterSet* set, CgRegister* reg, bool withParents);
void mark_register_parents(CgContext& cx, RegisterSet* set, CgRegister* reg, bool withParents);
void unmark_register_parents(CgContext& cx, RegisterSet* set, CgRegister* reg, bool withParents);
void mark_register_aliases(CgContext& cx, RegisterSet* set, CgRegister* reg, bool withParents);
void unmark_register_aliases(CgContext& cx, RegisterSet* set, CgRegister* reg);
void add_read_aliases(CgContext& cx, RegisterSet& target, const RegisterSet& source);
void mark_frame_registers(RegisterSet& set);

CgRelation* find_relation(const CgRegister* reg, int kind);
// Records a relation between the registers of two operands, and its inverse
// on the partner, on pseudo registers and working copies only.
void CONSTRAN(CgContext& cx, int kind, const CgOperand& a, const CgOperand* b = nullptr);

CgRegister* register_by_number(CgContext& cx, int number);
bool is_temporary_pseudo(const CgRegister* reg);
bool has_pairing_relation(const CgRegister* reg);
CgRegister* attached_register(CgContext& cx, const CgRegister* reg);
CgRegister* leading_son(CgContext& cx, const CgRegister* reg);
CgRegister* previous_register(const CgRegister* reg);
void GET2ND(CgContext& cx, CgOperand& result, const CgOperand& source);
bool relation_satisfied(const CgRelation& relation, const CgRegister* candidate, int number, CgRelation** related);
bool is_pseudo_register_index(const CgRegister* reg, int index);
// A register against a 7-byte set: a pseudo register when every register
// its class may take is in the set.
bool in_register_class(const CgRegister* reg, const uint8_t* set);
bool same_register(const CgRegister* a, const CgRegister* b);

void size_register_sets(CgContext& cx);
CgRegister* new_pseudo_register(CgContext& cx, CgRegisterClass* pclass);
// Every class without pseudo registers again (they lived in the function's
// pool memory).
void forget_pseudo_registers(CgContext& cx);
// A count that moves whenever the register model changes in a way that can
// change an instruction's register sets: a relation added, a pseudo
// register made (which moves the numbers of the classes after its own).
uint64_t register_model_generation();
// Moves the count for a change it cannot see by itself: a pseudo register
// coloured in place, a pairing loosened, the classes emptied.
void register_model_changed();
CgRegister* pick_register_from_set(CgContext& cx, const uint8_t* set);
void set_register_operand(CgContext& cx, CgOperand& item, int selector);
void new_temp_register(CgContext& cx, CgOperand& item, uint32_t kind);
uint32_t type_kind_of(const CgOperand& op);
// The classes' working allowed sets from their static sets, and the locals
// counters cleared (at each procedure's start).
void refresh_register_classes(CgContext& cx);

// ---------------------------------------------------------------- instructions

// The instruction numbers the machine description itself names.
namespace ins {
enum : int {
  UEXT = 0,
  SEXT = 1,
  LD_LIL = 2,
  LD_SIL = 3,
  LD_LIS = 4,
  LD_SIS = 5,
  SBC_SIS = 13,
  PUSH_SIS = 19,
  PEA = 20,
  ADD_SIS = 42,
  LEA = 27,
  JP_SIS = 44,
  TSTIO = 48,
  OUT0 = 51,
  IN0 = 52,
  TST = 53,
  MLT = 54,
  OUT = 59,
  IN = 64,
  RST = 65,
  RETN = 66,
  RETI = 67,
  RET = 68,
  CALL = 69,
  DJNZ = 70,
  JMP = 71,
  JR = 72,
  JP = 73,
  RES = 74,
  SET = 75,
  BIT = 76,
  SRL = 79,
  IM = 90,
  EI = 91,
  DI = 92,
  HALT = 93,
  NOP = 94,
  NEG = 97,
  CPL = 98,
  DEC = 100,
  INC = 101,
  CP = 102,
  XOR = 103,
  OR = 104,
  AND = 105,
  SBC = 106,
  SUB = 107,
  ADD = 108,
  ADC = 109,
  LDIR = 116,
  EXX = 118,
  EX = 119,
  POP = 120,
  PUSH = 121,
  RCF = 122,
  CLRA = 123,
  LD = 124,
};
inline constexpr int kCount = 125;
inline constexpr int kForms = 749;
}  // namespace ins

// Descriptor flag bits.
namespace iflag {
enum : uint32_t {
  CALL = 0x40,
  RETURN = 0x80,
  CONDITIONAL_JUMP = 0x100,
  JUMP = 0x200,
  MOVE = 0x400,
  DELAYED = 0x800,
  NOP = 0x2000
};
}

// A descriptor's list of forms, in the order match_instr_form tries them.
struct CgFormNode {
  const CgInstrForm* form;
  const CgFormNode* next;
};

// What the interpreter knows of an instruction besides its CgInstrDescriptor.
struct CgInstrInfo {
  int number;
  uint8_t delay;
  const uint8_t* defaultUses;  // 7 bytes, or null
  const uint8_t* defaultDefs;
  uint8_t code[4];
  uint8_t codeBytes;
  int firstRow, rowCount;  // the routine's forms in its own order of trial
};

const CgInstrDescriptor* instruction_descriptor(int number);
const CgInstrInfo& instruction_info(const CgInstrDescriptor* d);
int instruction_number(const CgInstrDescriptor* d);
const CgInstrForm* instruction_form(int number);
int form_number(const CgInstrForm* form);
const CgInstrDescriptor* find_instruction_descriptor(std::string_view mnemonic);
// Which operation a form moves (the register transfer searches these), and
// which positions take the destination and the source: -1 for none.
int form_move_operation(int form);
inline constexpr int kMoveDestination = 0, kMoveSource = 1;
// A form's instruction, and what its template asks of an operand position in
// the table's notation ("" for a position the form does not have).
int form_instruction(int form);
std::string_view form_operand_notation(int form, int position);

// The shared empty operand of absent positions.
CgOperandImage* empty_operand(CgContext& cx);

int check_operand_kinds(const CgInstr* instr, int form);
// The instruction's semantic routine: 0 when it takes the operands, with
// the registers read and written, the access word and the form number.
int semantic_routine(CgContext& cx, const CgInstr* instr, RegisterSet* uses, RegisterSet* defs, uint32_t* access,
                     int* form);
const CgInstrForm* match_instr_form(CgContext& cx, CgInstr* instr, const CgFormNode** cursor = nullptr);
void gen_instr(CgContext& cx, int number, std::initializer_list<const CgOperand*> operands);
// Records a fixed register an instruction's operand names in the function's
// used registers.
void note_used_register(CgContext& cx, const CgOperandImage& operand);
int instr_length(CgContext& cx, CgInstr* instr);
int instruction_register_sets(CgContext& cx, CgInstr* instr, RegisterSet* read, RegisterSet* written, uint32_t* access);
void collect_operand_registers(CgContext& cx, RegisterSet* readSet, RegisterSet* writtenSet, const void* tree,
                               CgOperandImage* const* operands, int position, bool written, bool alsoRead, int depth);

// An encoding field: field is start bit << 8 | width, bits counted from the
// most significant bit of byte 0. A null buffer is left alone.
void set_bit_field(uint8_t* buffer, int field, uint32_t value);
// The one operand-field writer: what a field of an instruction's encoding
// holds, and how an operand's register, value or mode becomes it.
struct CgOperandField {
  enum Source : uint8_t {
    REG,
    REG8,
    PAIR,
    PAIR8,
    PAIR9,
    SHORT,
    EXTPAIR,
    CONDITION,
    RESTART,
    VALUE,
    NEG_VALUE,
    LE16,
    LE24,
    RELATIVE,
    CONSTANT
  };
  Source source;
  int16_t start;  // bit
  int8_t width;   // bits (LE16 and LE24: whole bytes written low first)
  int32_t constant;
};
void write_operand_field(uint8_t* buffer, const CgOperandField& field, const CgInstr* instr, const CgOperandImage* op);

// ---------------------------------------------------------------- dispatch

// Copies a value from one operand to another: one instruction whose form
// moves a value of the source's type (appended to the current section), or
// the move expansion of the value's width.
void gen_transfer(CgContext& cx, CgOperand& destination, CgOperand& source);
// The move operation that copies the source's value (an aggregate's by its
// address); -1 for a type no move takes.
int transfer_move_operation(CgContext& cx, const CgOperand& source);
// The first form of the descriptor, in its list's order, that moves the
// source's value and takes both operands, with their positions; null.
const CgInstrForm* find_move_form(CgContext& cx, const CgInstrDescriptor* d, const CgOperand& destination,
                                  const CgOperand& source, int* destinationPosition, int* sourcePosition);
// Whether a move form takes the destination (its displacement within a
// byte) and the source in its two positions.
bool form_accepts_operands(int form, const CgOperand& source, const CgOperand& destination, int* destinationPosition,
                           int* sourcePosition);
// The operations whose expansion leaves the result where the operation wants
// it: the dispatcher moves no result after them.
bool no_transfer_operation(int number);
void expand_operations(CgContext& cx);
void dispatch_operation(CgContext& cx, CgOperation* op);

// One intrinsic: a name the code calls like a function and the routine of
// code selection that expands it inline, with the arguments it takes.
using CgIntrinsicBody = int (*)(CgContext& cx, CgOperand* const* args);
struct CgIntrinsic {
  const char* name;
  int arguments;
};
// The sixteen intrinsics, in search order.
const CgIntrinsic* intrinsic_table();
int find_intrinsic(std::string_view name);  // -1 for none
void set_intrinsic_body(CgContext& cx, int index, CgIntrinsicBody body);
int call_intrinsic(CgContext& cx, int index, CgOperand* const* items);

struct CgRegisterUse;
struct CgRangeChunk;
struct CgLiveRange {
  CgInstr* first;
  CgInstr* last;
  void* owner;
  CgLiveRange* next;
  CgRangeChunk* chunk = nullptr;  // its run of the list, once the list is long enough to have runs
};
// A run of consecutive ranges of a long list, with bounds of their first
// and last instructions, so that a search of the list passes a run none of
// whose ranges can take a new one without looking at each. The bounds only
// widen as ranges grow: they may be loose, never too narrow.
struct CgRangeChunk {
  CgLiveRange* head = nullptr;
  CgLiveRange* tail = nullptr;
  int count = 0;
  CgInstr* minFirst = nullptr;
  CgInstr* maxFirst = nullptr;
  CgInstr* minLast = nullptr;
  CgInstr* maxLast = nullptr;
  CgRangeChunk* next = nullptr;
  int index = 0;  // in the list's order
};
struct CgInterference {
  CgRegisterUse* use;
  CgInterference* next;
};
struct CgRegisterUse {
  uint16_t cost = 0;
  int32_t number = 0;
  int32_t previous = 0;
  CgRegister* reg = nullptr;
  int32_t spillSlot = -1;
  CgLiveRange* ranges = nullptr;
  CgInterference* interferences = nullptr;
  CgRegisterUse* next = nullptr;
  // What record_register_use knows of the ranges, so that a range met
  // beside the last one (a backward walk meets them one above the other),
  // after all of them or at the list's end is placed without a search of
  // the whole list: the range last taken or placed (the finger), the one
  // before it and the earliest first instruction of those before it; the
  // same of the list's last range; the latest last instruction of all, and
  // of the ranges after the finger when known.
  CgLiveRange* finger = nullptr;
  CgLiveRange* fingerPrev = nullptr;
  CgInstr* fingerAbove = nullptr;
  CgLiveRange* tail = nullptr;
  CgLiveRange* tailPrev = nullptr;
  CgInstr* tailAbove = nullptr;
  CgInstr* lastMost = nullptr;
  bool beyondKnown = false;
  CgInstr* beyond = nullptr;
  // The runs of the list, made when a search first meets a long list and
  // kept as ranges join it (the list grows only through record_register_use).
  std::vector<std::unique_ptr<CgRangeChunk>> chunks;
  // The runs in the list's order, and over them a tree of the earliest
  // first instruction of each half, so that a search from the list's head
  // finds the first run that may take a range without passing the runs
  // before it one by one.
  std::vector<CgRangeChunk*> runOrder;
  std::vector<CgInstr*> runEarliest;
  size_t runLeaves = 0;
};
// `known`, when the caller has it, is the register's record in the list,
// which then need not be searched.
CgRegisterUse* record_register_use(CgContext& cx, int number, CgInstr* from, CgInstr* to, int count, int depth,
                                   void* owner, CgRegisterUse* known = nullptr);
CgRegisterUse* new_register_use(CgContext& cx, int number);
void insert_use_range(CgLiveRange** list, CgLiveRange* range, void* owner);
void reset_register_uses(CgRegisterUse* first);
void free_register_uses(CgContext& cx, CgRegisterUse* first);
CgRegisterUse* find_register_use(CgRegisterUse* first, const CgRegister* reg);
bool register_uses_interfere(const CgRegisterUse* a, const CgRegisterUse* b);
CgRegisterUse* find_interfering_use(const CgRegisterUse* a, const CgRegister* reg);

// ---------------------------------------------------------------- utilities

int move_op_for_width(int bits);
int neg_op_for_width(int bits);
int shl_op_for_width(int bits);
int add_op_for_width(int bits);
int sub_op_for_width(int bits);
int mulu_op_for_width(int bits);
int push_op_for_width(int bits);
int float_move_op_for_width(int bits);
int float_push_op_for_width(int bits);

bool is_label(const CgInstr* e);
bool is_instruction_or_label(const CgInstr* e);
bool is_inline_asm(const CgInstr* e);
bool is_conditional_jump(const CgInstr* e);
CgInstr* next_instruction(CgInstr* e);
CgInstr* prev_instruction(CgInstr* e);
CgInstr* next_instruction_or_asm(CgInstr* e);
CgInstr* next_real_instruction(CgInstr* e);
CgInstr* prev_real_instruction(CgInstr* e);
// The instruction an entry stands for: the wrapped one of a kind 2 entry.
inline CgInstr* instruction_of(CgInstr* e) {
  return e && e->kind == CgInstr::AsmInstruction && e->extra.recognised ? e->extra.recognised : e;
}

int find_register_operand(CgInstr* instr, int number, uint32_t access);
int find_written_register_operand(CgInstr* instr, int number, uint32_t access);
int find_register_update_operand(CgInstr* instr, int number, uint32_t access);
int find_register_operand_from(CgInstr* instr, int start, uint32_t access, uint32_t mask);
bool writes_memory_alias_register(CgInstr* instr, uint32_t access);
// The index of the run-time routine a call instruction calls; -1 for none.
int runtime_routine_of_call(CgContext& cx, CgInstr* instr);
bool stores_to_memory(CgContext& cx, CgInstr* instr, uint32_t access);
bool loads_from_memory(CgContext& cx, CgInstr* instr, uint32_t access);

// The first and last entries of a flow-graph block, which a deletion keeps
// right.
struct CgBlockBounds {
  CgInstr* first;
  CgInstr* last;
};
// Unlinks the entry; true when it was the block's only entry (the caller
// then resets the block's register sets).
bool delete_instruction(CgContext& cx, CgInstr* e, CgBlockBounds* block);
void release_label_reference(CgInstr* instr);

void emit_label(CgContext& cx, const CgOperand& item);
void sync_label_number(CgOperand& item);
bool take_next_register(CgContext& cx, CgOperand& item, const CgOperand& source, uint8_t* freeSet);

// ---------------------------------------------------------------- the state of a run

class CgMachine : public CgServices {
 public:
  // Installs itself as the context's services; the destructor puts the
  // stand-ins back.
  explicit CgMachine(CgContext& cx);
  ~CgMachine() override;
  CgMachine(const CgMachine&) = delete;
  CgMachine& operator=(const CgMachine&) = delete;

  // --- what the core asks
  CgOperation* gen_op(CgContext& cx, int operation, std::initializer_list<const CgOperand*> operands) override;
  CgOperation* gen_debug_op(CgContext& cx, std::string_view directive, const std::string& text,
                            CgRegister* reg) override;
  void gen_instr(CgContext& cx, int descriptor, std::initializer_list<const CgOperand*> operands) override;
  const CgInstrDescriptor* find_instruction(const std::string& mnemonic) override;
  const CgInstrForm* match_instr_form(CgContext& cx, CgInstr* instruction) override;
  CgMachine* machine() override { return this; }

  CgContext& cx;

  // --- the operation list of the current function
  CgOperation* head = nullptr;
  CgOperation* tail = nullptr;
  // While the list is expanded: the pseudo registers that one operation of
  // it alone names as its first operand (so writes) and that no relation
  // ties to another register, in address order; and those of them that an
  // AND with a constant of one byte has written, each with the 8-bit
  // temporary that holds that byte (the rest of the value is zero).
  std::vector<const CgRegister*> writtenOnce;
  std::vector<std::pair<const CgRegister*, CgOperand>> byteValues;
  // And those of them whose value is zero above its lowest bytes (a zero
  // extension, a logical right shift by whole bytes), with the count of
  // the bytes that may not be (looked up by register, so that a long
  // function's many do not make each lookup a walk).
  std::unordered_map<const CgRegister*, int> narrowValues;
  std::array<CgOperationDescriptor, op::kCount> operations{};
  std::array<CgIntrinsicBody, 16> intrinsics{};

  // --- registers
  CgRegisterClass classes[kRegisterClasses]{};
  // Each class's pseudo registers by index, as new_pseudo_register makes
  // them and forget_pseudo_registers drops them: the class lists run newest
  // first, and finding a register by number in them cost a walk over every
  // register made after it.
  std::array<std::vector<CgRegister*>, kRegisterClasses> pseudoByIndex{};
  bool coloringStarted = false;   // no pseudo register may be made once set
  int setBytes = kFixedSetBytes;  // the register set size
  // The argument registers of code selection's current call, which a CALL
  // operation takes a copy of; those of the last CALL dispatched, which the
  // call instruction takes a copy of.
  uint8_t callStackArguments[kCallRecordBytes] = {};
  uint8_t callArguments[kCallRecordBytes] = {};
  // The stack argument bytes of the CALL operation being expanded; -1 none.
  int32_t callStackBytes = -1;
  int32_t spillInstructions = 0;

  // --- the function being expanded, as code selection and the spill
  // allocator keep it: what the frame and interrupt expansions read.
  struct Frame {
    IrSymbol* procedure = nullptr;  // its procedure flags: interrupt kind, NMI
    int32_t paramOffset = 6;        // IX offset of the next stack parameter
    int32_t localOffset = 0;        // 0, or minus the size of the local area
    bool callsFunctions = false;    // the function calls others (not a leaf)
  } frame;
  // Set by an 8-bit compare with 0 (OR A,A), which leaves the overflow flag
  // meaningless; the next signed branch then tests the sign alone.
  int32_t zeroTestFlag = 0;
  CgRegisterUse* uses = nullptr;

  CgOperandImage emptyOperand{};

 private:
  CgServices* previous_;
};

// The machine of the context's run; internal error 5/3 when none is installed.
CgMachine& machine(CgContext& cx);

}  // namespace velmora::cg
