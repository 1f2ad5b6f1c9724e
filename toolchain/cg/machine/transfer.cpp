// Register transfers: one value copied from one operand to another once code
// selection is over, as the dispatcher's result moves, the allocator's
// register copies and the spill and save slots need it.
//
// The copy is one machine instruction when some form does it: the forms that
// move a value carry the move operation they implement (forms.tab, column
// "move", operand 1 the destination and operand 2 the source), and the first
// form of that operation that takes both operands, and whose instruction's
// semantic routine accepts them, becomes the instruction. LD is tried first,
// then every instruction in table order. When none fits, the move expansion
// of the value's width writes the copy.
#include <cstring>

#include "machine.h"

namespace velmora::cg {

int transfer_move_operation(CgContext& cx, const CgOperand& source) {
  if (is_array_type(source) || is_record_type(source)) {
    // An aggregate moves as its address: a pointer into its memory space.
    IrType* p = is_near_space(source)    ? cx.near_pointer_type
                : is_far_space(source)   ? cx.far_pointer_type
                : is_rom_space(source)   ? cx.const_pointer_type
                : is_bank0_space(source) ? cx.bank0_pointer_type
                : is_bank1_space(source) ? cx.bank1_pointer_type
                                         : cx.char_pointer_type;
    int bits = cx.layout.type_bits(p);
    return bits == 8 ? op::scalarMOVE8 : bits == 16 ? op::scalarMOVE16 : bits == 32 ? op::scalarMOVE32 : -1;
  }
  if (is_bit_type(source)) return op::scalarMOVE1;
  if (is_int8_type(source)) return op::scalarMOVE8;
  if (is_int16_type(source)) return op::scalarMOVE16;
  if (is_int24_type(source)) return op::scalarMOVE24;
  if (is_int32_type(source)) return op::scalarMOVE32;
  if (is_float_type(source)) return op::floatMOVE32;
  if (is_double_type(source)) return op::floatMOVE64;
  return -1;
}

namespace {

bool position_takes(const CgInstrForm* f, int position, uint32_t mode) {
  for (const CgOperandKind* k = f->operands[position]; k; k = k->next)
    if (k->mode == mode) return true;
  return false;
}

// The expansion that copies a value no single instruction moves. A value
// of 16 or 32 bits goes through the move of its own width: the 24-bit move
// would write a byte past a 16-bit object and leave the high byte of a
// 32-bit one behind.
int fallback_move(CgContext& cx, const CgOperand& destination, const CgOperand& source) {
  if (is_int8_type(source) || is_int8_type(destination)) return op::scalarMOVE8;
  int move = -1;
  if (is_array_type(source) || is_record_type(source)) move = transfer_move_operation(cx, source);
  else if (is_int16_type(source)) move = op::scalarMOVE16;
  else if (is_int32_type(source) ||
           ((is_float_type(source) || is_double_type(source)) && cx.layout.type_bits(value_type(source)) == 32))
    move = op::scalarMOVE32;
  return move == op::scalarMOVE16 || move == op::scalarMOVE32 ? move : op::scalarMOVE24;
}

}  // namespace

bool form_accepts_operands(int form, const CgOperand& source, const CgOperand& destination, int* destinationPosition,
                           int* sourcePosition) {
  const CgInstrForm* f = instruction_form(form);
  if (!f || !f->operands[kMoveDestination] || !f->operands[kMoveSource]) return false;
  if (!position_takes(f, kMoveDestination, destination.mode)) return false;
  if (destination.value < -128 || destination.value > 127) return false;
  if (!position_takes(f, kMoveSource, source.mode)) return false;
  *destinationPosition = kMoveDestination;
  *sourcePosition = kMoveSource;
  return true;
}

const CgInstrForm* find_move_form(CgContext& cx, const CgInstrDescriptor* d, const CgOperand& destination,
                                  const CgOperand& source, int* destinationPosition, int* sourcePosition) {
  int move = transfer_move_operation(cx, source);
  if (move < 0) return nullptr;
  for (auto* n = static_cast<const CgFormNode*>(d->forms); n; n = n->next) {
    int form = form_number(n->form);
    if (form_move_operation(form) == move &&
        form_accepts_operands(form, source, destination, destinationPosition, sourcePosition))
      return n->form;
  }
  return nullptr;
}

void gen_transfer(CgContext& cx, CgOperand& destination, CgOperand& source) {
  for (int k = -1; k < ins::kCount; ++k) {
    const CgInstrDescriptor* d = instruction_descriptor(k < 0 ? ins::LD : k);
    int at = 0, from = 0;
    const CgInstrForm* form = find_move_form(cx, d, destination, source, &at, &from);
    if (!form) continue;
    // Ask the instruction's semantic routine of a scratch instruction first:
    // the form's kinds say nothing of the registers and ranges it tests.
    CgInstr probe{};
    probe.kind = CgInstr::Instruction;
    probe.instruction = d;
    probe.operandCount = d->operandCount;
    for (auto& slot : probe.operands) slot = empty_operand(cx);
    CgOperandImage dst = destination, src = source;
    probe.operands[at] = &dst;
    probe.operands[from] = &src;
    uint32_t access = 0;
    int chosen = -1;
    if (semantic_routine(cx, &probe, nullptr, nullptr, &access, &chosen) != 0) continue;

    auto* instr = cx.pools.make<CgInstr>(ir::IrPool::Main);
    instr->kind = CgInstr::Instruction;
    instr->instruction = d;
    // The form the routine took: a move form's kinds admit the operands by
    // their modes alone, and one that names IY would print IY for IX.
    instr->form = instruction_form(chosen);
    instr->operandCount = d->operandCount;
    for (auto& slot : instr->operands) slot = empty_operand(cx);
    auto copy = [&](const CgOperand& o) {
      auto* image = cx.pools.make<CgOperandImage>(ir::IrPool::Main);
      *image = static_cast<const CgOperandImage&>(o);
      image->opFlags = (image->opFlags & ~0xFFu) | kImageCopy;
      // A register written or read here is one the function uses, as for
      // every other instruction: the calls of later functions rely on it.
      note_used_register(cx, *image);
      return image;
    };
    instr->operands[at] = copy(destination);
    instr->operands[from] = copy(source);
    instr->fileIndex = 0;
    instr->location = cx.sections[cx.current].location;
    append_line(cx, instr);
    if (cx.sw.trace) {
      std::fprintf(cx.console, "TRANSFER %d: CR: ", current_section_kind(cx));
      print_instr(cx, nullptr, instr);
    }
    return;
  }
  const CgOperationDescriptor& d = operation_descriptor(cx, fallback_move(cx, destination, source));
  if (!d.semantic_subroutine) internal_error(cx, 52, 1);
  CgOperand* items[4] = {&destination, &source, nullptr, nullptr};
  int32_t numbers[2] = {};
  d.semantic_subroutine(cx, items, numbers);
}

}  // namespace velmora::cg
