// The operation and operand utilities: walks over an instruction list past
// its directives, searches for the operand that names a register, the
// deletion of an instruction, and the register-operand builders.
#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace velmora::cg {
namespace {

using testing::MachineFixture;

struct Utilities : MachineFixture {
  // LD A,B / .LINE / L: / LD B,A: an instruction, a directive, a label, an
  // instruction.
  CgInstr *first = nullptr, *directive = nullptr, *label = nullptr, *second = nullptr;
  void SetUp() override {
    CgOperand a = reg("A"), b = reg("B");
    gen_instr(cx, ins::LD, {&a, &b});
    first = last();
    EMIT(cx, ".DEFINE_DEBUG", {".LINE 3\n"});
    directive = last();
    CgOperand l = addr(symbol("L__1", ir::sk::LABEL));
    EMIT(cx, ".DEFINE_LABEL", {"L__1", &l});
    label = last();
    gen_instr(cx, ins::LD, {&b, &a});
    second = last();
  }
};

TEST_F(Utilities, WalkersStepPastDirectives) {
  EXPECT_TRUE(is_label(label));
  EXPECT_FALSE(is_label(directive));
  EXPECT_TRUE(is_instruction_or_label(first));
  EXPECT_FALSE(is_instruction_or_label(directive));
  EXPECT_EQ(next_instruction(first), label);
  EXPECT_EQ(prev_instruction(second), label);
  EXPECT_EQ(next_real_instruction(first), nullptr);  // the label comes first
  EXPECT_EQ(prev_real_instruction(second), nullptr);
  EXPECT_EQ(next_real_instruction(label), second);
  EXPECT_EQ(next_instruction(second), nullptr);
  emit_asm_text(cx, "\tSCRAMBLE 1");
  EXPECT_EQ(next_instruction_or_asm(second), last());
  EXPECT_TRUE(is_inline_asm(last()));
}

TEST_F(Utilities, SearchesFindTheOperandNamingARegister) {
  // LD A,B: A written, B read.
  uint32_t access = 0x84000000;
  EXPECT_EQ(find_register_operand(first, reg::B, access), 1);
  EXPECT_EQ(find_register_operand(first, reg::A, access), -1);
  EXPECT_EQ(find_written_register_operand(first, reg::A, access), 0);
  EXPECT_EQ(find_written_register_operand(first, reg::B, access), -1);
  EXPECT_EQ(find_register_operand_from(first, 0, access, 0x80000000), 0);
  EXPECT_EQ(find_register_operand_from(first, 1, access, 0x40000000), 1);
  EXPECT_EQ(find_register_update_operand(first, reg::B, access), -1);
  // LD A,(HL) names HL as its address whatever the access word says.
  CgOperand a = reg("A"), hl = ind("HL");
  gen_instr(cx, ins::LD, {&a, &hl});
  EXPECT_EQ(find_register_operand(last(), reg::HL, 0), 1);
  EXPECT_TRUE(loads_from_memory(cx, last(), 0x85000000));
  EXPECT_FALSE(stores_to_memory(cx, last(), 0x85000000));
  gen_instr(cx, ins::LDIR, {});
  EXPECT_TRUE(stores_to_memory(cx, last(), 0));
}

TEST_F(Utilities, DeletingKeepsTheListAndTheBlockRight) {
  CgOperand l = addr(label->extra.label);
  l.symbol->uses = 0;
  gen_instr(cx, ins::JP, {nullptr, &l});
  CgInstr* jump = last();
  EXPECT_EQ(l.symbol->uses, 1);
  CgBlockBounds block{first, jump};
  EXPECT_FALSE(delete_instruction(cx, jump, &block));
  EXPECT_EQ(l.symbol->uses, 0);
  EXPECT_EQ(block.last, second);
  EXPECT_EQ(last(), second);
  CgInstr* before = first->prev;
  EXPECT_FALSE(delete_instruction(cx, first, &block));
  EXPECT_EQ(block.first, label);
  EXPECT_EQ(directive->prev, before);
  EXPECT_EQ(before ? before->next : cx.sections[cx.current].first, directive);
  CgBlockBounds only{second, second};
  EXPECT_TRUE(delete_instruction(cx, second, &only));
  EXPECT_EQ(only.first, nullptr);
  EXPECT_EQ(only.last, nullptr);
  // A spill store lowers the function's spill count.
  m.spillInstructions = 1;
  CgOperand b = reg("B"), slot = idx("IX", -3);
  slot.opFlags = 0x200;
  gen_instr(cx, ins::LD, {&slot, &b});
  delete_instruction(cx, last(), nullptr);
  EXPECT_EQ(m.spillInstructions, 0);
}

TEST_F(Utilities, TakeNextRegisterTakesAFreePart) {
  uint8_t freeSet[7] = {};
  bitset_set(freeSet, reg::C);
  CgOperand item{}, b = reg("B");
  std::memset(cx.used_registers, 0, sizeof cx.used_registers);
  EXPECT_TRUE(take_next_register(cx, item, b, freeSet));
  EXPECT_EQ(item.reg, R("C"));
  EXPECT_EQ(item.mode, am::REGDIR);
  EXPECT_TRUE(bitset_test(cx.used_registers, reg::C));
  EXPECT_FALSE(bitset_test(freeSet, reg::C));
  EXPECT_FALSE(take_next_register(cx, item, b, freeSet));  // C is no longer free
  EXPECT_EQ(item.reg, nullptr);
}

TEST_F(Utilities, LabelsAndRuntimeCalls) {
  CgOperand l = addr(symbol("L__7", ir::sk::LABEL));
  sync_label_number(l);
  EXPECT_STREQ(l.labelName, "L__7");
  emit_label(cx, l);
  EXPECT_TRUE(is_label(last()));
  EXPECT_STREQ(last()->text, "L__7:");
  cx.runtimeRoutines.push_back(new_operand(cx, am::SYMADDR));
  cx.runtimeRoutines.back()->symbol = symbol("__stix");
  CgOperand target = *cx.runtimeRoutines.back();
  gen_instr(cx, ins::CALL, {nullptr, &target});
  EXPECT_EQ(runtime_routine_of_call(cx, last()), int(cx.runtimeRoutines.size()) - 1);
  EXPECT_TRUE(stores_to_memory(cx, last(), 0));
  EXPECT_EQ(runtime_routine_of_call(cx, first), -1);
}

}  // namespace
}  // namespace velmora::cg
