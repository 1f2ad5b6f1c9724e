// Small routines that code selection's expansions, the optimisers and the
// register allocator share: operation numbers by width, walks over an
// instruction list past its directives, searches for the operand of an
// instruction that names a register, and the deletion of an instruction.
#include <cstring>

#include "machine.h"

namespace velmora::cg {

namespace {
int by_width(int bits, int w8, int w16, int w24, int w32) {
  return bits <= 8 ? w8 : bits <= 16 ? w16 : bits <= 24 ? w24 : w32;
}
const char* name_of(const CgInstr* e) {
  if (!e) return "";
  if (e->kind == CgInstr::Instruction)
    return e->instruction && e->instruction->mnemonic ? e->instruction->mnemonic : "";
  return e->directive && e->directive->name ? e->directive->name : "";
}
}  // namespace

int move_op_for_width(int bits) { return by_width(bits, 38, 61, 84, 107); }
int neg_op_for_width(int bits) { return by_width(bits, 37, 60, 83, 106); }
int shl_op_for_width(int bits) { return by_width(bits, 33, 56, 79, 102); }
int add_op_for_width(int bits) { return by_width(bits, 20, 43, 66, 89); }
int sub_op_for_width(int bits) { return by_width(bits, 21, 44, 67, 90); }
int mulu_op_for_width(int bits) { return by_width(bits, 24, 47, 70, 93); }
int push_op_for_width(int bits) { return by_width(bits, 258, 259, 260, 261); }
int float_move_op_for_width(int bits) { return bits > 32 ? 124 : 117; }
int float_push_op_for_width(int bits) { return bits > 32 ? 263 : 262; }

// --- entries

bool is_label(const CgInstr* e) {
  return e && e->kind == CgInstr::Directive && std::strcmp(name_of(e), ".DEFINE_LABEL") == 0;
}
bool is_instruction_or_label(const CgInstr* e) { return e && (e->kind == CgInstr::Instruction || is_label(e)); }
bool is_inline_asm(const CgInstr* e) {
  return e && e->kind != CgInstr::Instruction && std::strcmp(name_of(e), ".DEFINE_ASM") == 0;
}
bool is_conditional_jump(const CgInstr* e) {
  return e && e->kind == CgInstr::Instruction && e->instruction && (e->instruction->flags & iflag::CONDITIONAL_JUMP);
}

CgInstr* next_instruction(CgInstr* e) {
  for (e = e ? e->next : nullptr; e; e = e->next)
    if (e->kind != CgInstr::Directive || is_label(e)) return e;
  return nullptr;
}
CgInstr* prev_instruction(CgInstr* e) {
  for (e = e ? e->prev : nullptr; e; e = e->prev)
    if (e->kind != CgInstr::Directive || is_label(e)) return e;
  return nullptr;
}
CgInstr* next_instruction_or_asm(CgInstr* e) {
  for (e = e ? e->next : nullptr; e; e = e->next)
    if (e->kind != CgInstr::Directive || is_label(e) || is_inline_asm(e)) return e;
  return nullptr;
}
CgInstr* next_real_instruction(CgInstr* e) {
  for (e = e ? e->next : nullptr; e; e = e->next) {
    if (is_label(e)) return nullptr;
    if (e->kind != CgInstr::Directive) return e;
  }
  return nullptr;
}
CgInstr* prev_real_instruction(CgInstr* e) {
  for (e = e ? e->prev : nullptr; e; e = e->prev) {
    if (is_label(e)) return nullptr;
    if (e->kind != CgInstr::Directive) return e;
  }
  return nullptr;
}

// --- operand searches: the access word gives each operand a nibble, the
// first operand the top one.

int find_register_operand(CgInstr* instr, int n, uint32_t access) {
  instr = instruction_of(instr);
  for (int i = 0; i < instr->operandCount && i < 3; ++i, access <<= 4) {
    const CgOperandImage* o = instr->operands[i];
    if (!o) continue;
    uint32_t nibble = access >> 28;
    if ((nibble & 4) && (o->mode & 0x4) && register_number(o->reg) == n) return i;
    if ((o->mode & 0x5) == 0x5 && register_number(o->reg) == n) return i;
    if ((o->mode & 0x8) && o->indexReg && register_number(o->indexReg) == n) return i;
  }
  return -1;
}

int find_written_register_operand(CgInstr* instr, int n, uint32_t access) {
  instr = instruction_of(instr);
  for (int i = 0; i < instr->operandCount && i < 3; ++i, access <<= 4) {
    const CgOperandImage* o = instr->operands[i];
    if (!o) continue;
    uint32_t nibble = access >> 28;
    if ((nibble & 8) && (o->mode & 0x4) && register_number(o->reg) == n && (!(o->mode & 0x1) || (o->mode & 0x700000)))
      return i;
  }
  return -1;
}

int find_register_update_operand(CgInstr* instr, int n, uint32_t access) {
  int i = find_register_operand(instr, n, access);
  if (i < 0) return -1;
  const CgOperandImage* o = instruction_of(instr)->operands[i];
  return (o->mode & 0x700000) && register_number(o->reg) == n ? i : -1;
}

int find_register_operand_from(CgInstr* instr, int start, uint32_t access, uint32_t mask) {
  instr = instruction_of(instr);
  for (int i = 0; i < instr->operandCount && i < 3; ++i, access <<= 4) {
    const CgOperandImage* o = instr->operands[i];
    if (i < start || !o) continue;
    if ((access & mask & 0xF0000000u) && (o->mode & 0x4)) return i;
  }
  return -1;
}

bool writes_memory_alias_register(CgInstr* instr, uint32_t access) {
  instr = instruction_of(instr);
  for (int i = 0; i < instr->operandCount && i < 3; ++i, access <<= 4) {
    const CgOperandImage* o = instr->operands[i];
    if (o && ((access >> 28) & 8) && o->mode == am::REGDIR && find_relation(o->reg, MEMORY_ALIAS)) return true;
  }
  return false;
}

int runtime_routine_of_call(CgContext& cx, CgInstr* instr) {
  instr = instruction_of(instr);
  for (int i = 0; i < instr->operandCount && i < 3; ++i) {
    const CgOperandImage* o = instr->operands[i];
    if (!o || o->mode != am::SYMADDR) continue;
    for (size_t k = 0; k < cx.runtimeRoutines.size(); ++k)
      if (o->symbol && cx.runtimeRoutines[k]->symbol == o->symbol) return int(k);
    return -1;
  }
  return -1;
}

namespace {
// A call of a run-time routine whose name holds one of the two texts.
bool calls_routine_named(CgInstr* instr, const char* a, const char* b) {
  if (!(instr->instruction->flags & iflag::CALL) || instr->operandCount < 2 || !instr->operands[1]) return false;
  const IrSymbol* s = instr->operands[1]->symbol;
  return s && s->name && (std::strstr(s->name, a) || std::strstr(s->name, b));
}

bool memory_access(CgInstr* instr, uint32_t access, uint32_t direct, uint32_t through) {
  for (int i = 0; i < instr->operandCount && i < 3; ++i, access <<= 4) {
    const CgOperandImage* o = instr->operands[i];
    uint32_t nibble = access >> 28;
    if ((nibble & direct) || (o && (nibble & through) && (o->mode & 0x1))) return true;
  }
  return false;
}
}  // namespace

bool stores_to_memory(CgContext&, CgInstr* instr, uint32_t access) {
  instr = instruction_of(instr);
  if (!instr->instruction) return false;
  if (calls_routine_named(instr, "stix", "stiy")) return true;
  if (instruction_number(instr->instruction) == ins::LDIR) return true;
  return memory_access(instr, access, 2, 8);
}

bool loads_from_memory(CgContext&, CgInstr* instr, uint32_t access) {
  instr = instruction_of(instr);
  if (!instr->instruction) return false;
  if (calls_routine_named(instr, "ldix", "ldiy")) return true;
  if (instruction_number(instr->instruction) == ins::LDIR) return true;
  return memory_access(instr, access, 1, 4);
}

// --- editing

void release_label_reference(CgInstr* instr) {
  if (!instr || instr->operandCount == 0) return;
  CgOperandImage* last = instr->operands[instr->operandCount - 1];
  if (last && last->mode == am::SYMADDR && last->symbol) --last->symbol->uses;
}

bool delete_instruction(CgContext& cx, CgInstr* e, CgBlockBounds* block) {
  CgMachine& m = machine(cx);
  if (e->prev) e->prev->next = e->next;
  if (e->next) e->next->prev = e->prev;
  // An entry at either end of a section list moves that end.
  for (Section& s : cx.sections) {
    if (s.first == e) s.first = e->next;
    if (s.last == e) s.last = e->prev;
  }
  if (e->kind == CgInstr::Instruction && e->instruction && (e->instruction->flags & iflag::JUMP))
    release_label_reference(e);
  for (int i = 0; i < e->operandCount && i < 3; ++i)
    if (e->operands[i] && (e->operands[i]->opFlags & 0x600)) --m.spillInstructions;
  if (!block) return false;
  if (block->first == e && block->last == e) {
    block->first = block->last = nullptr;
    return true;
  }
  if (block->first == e) block->first = next_instruction(e);
  if (block->last == e) block->last = prev_instruction(e);
  return false;
}

// --- builders

void emit_label(CgContext& cx, const CgOperand& item) {
  const char* name = item.symbol && item.symbol->name ? item.symbol->name : "";
  EMIT(cx, ".DEFINE_LABEL", {name, &item});
}

void sync_label_number(CgOperand& item) { item.labelName = item.symbol ? item.symbol->name : nullptr; }

bool take_next_register(CgContext& cx, CgOperand& item, const CgOperand& source, uint8_t* freeSet) {
  item.isOperand = 1;
  item.mode = am::REGDIR;
  item.operandClass = 1;
  item.opFlags &= ~0x700u;
  item.reg = nullptr;
  for (CgRelation* r = source.reg ? source.reg->relations : nullptr; r; r = r->next) {
    CgRegister* t = r->target;
    if (r->kind != NEXT || !t || t->kind != 0 || t->number <= 0 || t->number >= kFixedRegisters) continue;
    if (!bitset_test(freeSet, t->number)) continue;
    item.reg = t;
    bitset_set(cx.used_registers, t->number);
    bitset_clear(freeSet, t->number);
    return true;
  }
  return false;
}

}  // namespace velmora::cg
