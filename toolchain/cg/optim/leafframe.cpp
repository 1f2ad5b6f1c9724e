// A function that calls nothing keeps its frame in IY, which every call may
// change and so no caller keeps a value in across one: the prologue's
// PUSH IX and the epilogue's POP IX go (four bytes and some ten cycles a
// call), LD IX,0; ADD IX,SP becomes LD IY,0; ADD IY,SP, and each frame
// access moves over to IY. IY then holds the stack pointer at entry, where
// IX held it less the saved IX: a parameter at IX+d (d from 6) is at
// IY+d-3, and the locals, reserved below the stack pointer as before, stay
// at the same displacements below the new frame pointer.
//
// Only where the frame is IX's alone: the function uses IY nowhere else,
// holds no inline assembly and no interrupt return, and names IX only in
// the prologue and epilogue, in frame accesses and in LEA from the frame.
// A frame access between IX+0 and IX+5 (the saved IX, the return address)
// leaves the frame as it is.
#include "dataflow.h"
#include "optim.h"
#include "phases.h"

namespace velmora::cg {

namespace {

CgOperandImage* opnd(CgInstr* e, int k) { return instruction_of(e)->operands[k]; }

bool is_ix(int r) { return r == reg::IX || r == 26 || r == 27 || r == 34; }  // IX, IXH, IXL, IXU
bool is_iy(int r) { return r == reg::IY || r == 28 || r == 29 || r == 35; }  // IY, IYH, IYL, IYU

// The instruction's id when it is `id` with its first operand register r.
bool is_on(CgInstr* e, int id, int r) {
  return e && e->kind == CgInstr::Instruction && instruction_id(e) == id && register_of(opnd(e, 0)) == r &&
         is_register_operand(opnd(e, 0));
}

// The instruction after e, past labels and lines; null at inline assembly.
CgInstr* following_instruction(CgInstr* e) {
  for (e = e ? e->next : nullptr; e && e->kind != CgInstr::Instruction; e = e->next)
    if (e->kind == CgInstr::AsmInstruction) return nullptr;
  return e;
}

}  // namespace

bool frame_in_iy(CgContext& cx, int section) {
  CgInstr* push = nullptr;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (e->kind == CgInstr::AsmInstruction || is_inline_asm(e)) return false;
    if (e->kind == CgInstr::Instruction) {
      push = e;
      break;
    }
  }
  CgInstr* load = following_instruction(push);
  CgInstr* add = following_instruction(load);
  if (!is_on(push, ins::PUSH, reg::IX) || !is_on(load, ins::LD, reg::IX) || !is_on(add, ins::ADD, reg::IX)) return false;
  // The prologue's zero is an address without a symbol.
  const CgOperandImage* zero = opnd(load, 1);
  if (!(zero->mode & am::IMMSCALAR) || zero->symbol || zero->value != 0 || register_of(opnd(add, 1)) != reg::SP)
    return false;
  std::vector<CgInstr*> pops, stackLoads;
  std::vector<std::pair<CgInstr*, int>> accesses;  // instruction, operand
  for (CgInstr* e = add->next; e; e = e->next) {
    if (e->kind == CgInstr::AsmInstruction || is_inline_asm(e)) return false;
    if (e->kind != CgInstr::Instruction) continue;
    const int id = instruction_id(e);
    if (id == ins::RETI || id == ins::RETN || id == ins::CALL || id == ins::RST) return false;
    if (is_on(e, ins::POP, reg::IX)) {
      pops.push_back(e);
      continue;
    }
    if (id == ins::LD && register_of(opnd(e, 0)) == reg::SP && is_register_operand(opnd(e, 1)) &&
        register_of(opnd(e, 1)) == reg::IX) {
      stackLoads.push_back(e);
      continue;
    }
    CgInstr* x = instruction_of(e);
    for (int k = 0; k < x->operandCount; ++k) {
      const CgOperandImage* o = x->operands[k];
      if (!o || o->mode == 0) continue;
      const int r = register_of(o);
      if (is_iy(r)) return false;
      if (!is_ix(r)) continue;
      const bool frame = r == reg::IX && (o->mode == am::INDEXED || (o->mode == am::REG_PLUS && id == ins::LEA));
      if (!frame || (o->value >= 0 && o->value < 6)) return false;
      accesses.emplace_back(e, k);
    }
  }
  if (pops.size() != 1) return false;

  const CgOperandImage iy = fixed_register_operand(cx, reg::IY), sp = fixed_register_operand(cx, reg::SP);
  const CgOperandImage start = *zero;
  reshape_instruction(cx, load, ins::LD, {&iy, &start});
  rebuild_instruction(cx, load, 1);
  reshape_instruction(cx, add, ins::ADD, {&iy, &sp});
  rebuild_instruction(cx, add, 1);
  for (CgInstr* e : stackLoads) {
    reshape_instruction(cx, e, ins::LD, {&sp, &iy});
    rebuild_instruction(cx, e, 1);
  }
  for (auto [e, k] : accesses) {
    CgOperandImage o = *opnd(e, k);
    o.reg = iy.reg;
    if (o.value >= 6) o.value -= 3;
    set_operand(cx, e, k, o);
    rebuild_instruction(cx, e, 1);
  }
  delete_instruction(cx, pops.front(), nullptr);
  delete_instruction(cx, push, nullptr);
  for (int r : {int(reg::IY), 28, 29, 35}) bitset_set(cx.used_registers, r);
  return true;
}

}  // namespace velmora::cg
