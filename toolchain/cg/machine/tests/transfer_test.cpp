// Register transfers: the copy one instruction does when a form moves the
// value and takes both operands, else the move expansion of the value's
// width; the trace of the instructions made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_fixture.h"

namespace velmora::cg {
namespace {

using testing::MachineFixture;

std::vector<std::string> expanded;

template <int Operation>
int expansion(CgContext&, CgOperand* const items[4], const int32_t[2]) {
  expanded.push_back(operation_rows()[Operation].name);
  (void)items;
  return 0;
}

struct Transfer : MachineFixture {
  Transfer() {
    expanded.clear();
    set_expansion_routine(cx, op::scalarMOVE8, expansion<op::scalarMOVE8>);
    set_expansion_routine(cx, op::scalarMOVE16, expansion<op::scalarMOVE16>);
    set_expansion_routine(cx, op::scalarMOVE24, expansion<op::scalarMOVE24>);
    set_expansion_routine(cx, op::scalarMOVE32, expansion<op::scalarMOVE32>);
  }
  CgOperand typed(CgOperand o, IrType* t) {
    o.type = t;
    return o;
  }
  // What the copy appended: the instruction's text, or the expansion asked.
  std::string transfer(CgOperand d, CgOperand s) {
    CgInstr* before = last();
    expanded.clear();
    gen_transfer(cx, d, s);
    if (last() == before) return expanded.empty() ? "nothing" : "expand " + expanded.back();
    EXPECT_TRUE(expanded.empty());
    return printed(last());
  }
};

TEST_F(Transfer, OneInstructionWhenAFormMovesTheValue) {
  ir::IrSymbol* g = symbol("_g");
  struct Case {
    CgOperand d, s;
    const char* text;
  } cases[] = {
      {typed(reg("B"), cx.int8_type), typed(reg("A"), cx.int8_type), "\tLD\tB,A\n"},
      {typed(idx("IX", -3), cx.int8_type), typed(reg("C"), cx.int8_type), "\tLD\t(IX+%FFFFFFFD),C\n"},
      {typed(reg("E"), cx.int8_type), typed(idx("IY", 127), cx.int8_type), "\tLD\tE,(IY+%7F)\n"},
      {typed(reg("L"), cx.int8_type), typed(ind("HL"), cx.int8_type), "\tLD\tL,(HL)\n"},
      {typed(reg("D"), cx.int8_type), typed(imm(7), cx.int8_type), "\tLD\tD,%7\n"},
      {typed(mem(g), cx.int8_type), typed(reg("A"), cx.int8_type), "\tLD\t(_g),A\n"},
      {typed(reg("A"), cx.int8_type), typed(mem(g, 2), cx.int8_type), "\tLD\tA,(_g+2)\n"},
      {reg("DE"), reg("HL"), "\tLD\tDE,HL\n"},
      {idx("IX", 6), reg("BC"), "\tLD\t(IX+%6),BC\n"},
      {reg("HL"), ind("IY"), "\tLD\tHL,(IY)\n"},
      {mem(g), reg("HL"), "\tLD\t(_g),HL\n"},
      {reg("BC"), typed(mem(g), cx.int24_type), "\tLD\tBC,(_g)\n"},
      {reg("IX"), typed(addr(g, 3), cx.int24_type), "\tLD\tIX,_g+3\n"},
      {typed(reg("HL"), cx.int16_type), typed(reg("DE"), cx.int16_type), "\tLD.SIS\tHL,DE\n"},
      {typed(idx("IX", -6), cx.int16_type), typed(reg("HL"), cx.int16_type), "\tLD.SIS\t(IX+%FFFFFFFA),HL\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(transfer(c.d, c.s), c.text);
}

TEST_F(Transfer, TheInstructionIsTheSectionsNewLastLine) {
  EMIT(cx, ".COMMENT", {";before"});
  CgInstr* label = last();
  cx.line = 42;
  CgOperand b = typed(reg("B"), cx.int8_type), a = typed(reg("A"), cx.int8_type);
  gen_transfer(cx, b, a);
  CgInstr* made = last();
  ASSERT_NE(made, label);
  EXPECT_EQ(made->prev, label);
  EXPECT_EQ(label->next, made);
  EXPECT_EQ(made->next, nullptr);
  EXPECT_EQ(made->line, 42);
  EXPECT_EQ(made->fileIndex, 0);
  EXPECT_EQ(made->instruction, instruction_descriptor(ins::LD));
  // The instruction keeps copies: the operands may change afterwards.
  b.reg = R("C");
  EXPECT_EQ(printed(made), "\tLD\tB,A\n");
  EXPECT_EQ(made->operands[2], empty_operand(cx));
  // Both registers count as used by the function, as for any instruction.
  EXPECT_TRUE(bitset_test(cx.used_registers, reg::B));
  EXPECT_TRUE(bitset_test(cx.used_registers, reg::A));
  EXPECT_FALSE(bitset_test(cx.used_registers, reg::C));
}

TEST_F(Transfer, WithoutAFittingFormTheMoveExpansionOfTheWidthCopies) {
  for (int k : {key::PointerSize, key::NearPointerSize, key::FarPointerSize}) cx.keys[k] = 24;  // as Vexa.ini has them
  cx.refresh_target();
  ir::IrSymbol* g = symbol("_g");
  CgOperand array = mem(g);
  array.type = cx.array_type;
  struct Case {
    CgOperand d, s;
    const char* how;
  } cases[] = {
      // A displacement beyond a byte is no form's.
      {typed(idx("IX", 200), cx.int8_type), typed(reg("A"), cx.int8_type), "expand scalarMOVE8"},
      {idx("IX", -129), reg("HL"), "expand scalarMOVE24"},
      // An 8-bit destination takes the 8-bit move whatever the source.
      {typed(reg("A"), cx.int8_type), imm(300), "expand scalarMOVE8"},
      // An array moves as its 24-bit address, which no form is tagged with.
      {reg("HL"), array, "expand scalarMOVE24"},
      // No 16-bit form stores to memory at an address: the 16-bit move, not
      // a 24-bit store that would overwrite the byte after the object.
      {typed(mem(g), cx.int16_type), typed(reg("HL"), cx.int16_type), "expand scalarMOVE16"},
      // A 32-bit value: its own move, not the 24-bit one that leaves its
      // high byte behind.
      {typed(mem(g), cx.int32_type), typed(reg("E"), cx.int32_type), "expand scalarMOVE32"},
      {typed(mem(g), cx.float_type), typed(reg("E"), cx.float_type), "expand scalarMOVE32"},
  };
  for (const Case& c : cases) EXPECT_EQ(transfer(c.d, c.s), c.how) << &c - cases;
}

TEST_F(Transfer, FormsAreFoundInTheirDescriptorsOrder) {
  CgOperand d = typed(reg("B"), cx.int8_type), s = typed(reg("A"), cx.int8_type);
  int at = -1, from = -1;
  const CgInstrForm* f = find_move_form(cx, instruction_descriptor(ins::LD), d, s, &at, &from);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(form_number(f), 322);
  EXPECT_EQ(at, 0);
  EXPECT_EQ(from, 1);
  // Another instruction has no form of this move; an untagged form of LD
  // takes the operands but is no move of theirs.
  EXPECT_EQ(find_move_form(cx, instruction_descriptor(ins::ADD), d, s, &at, &from), nullptr);
  EXPECT_FALSE(form_accepts_operands(322, s, typed(idx("IX", 1), cx.int8_type), &at, &from));
  EXPECT_TRUE(form_accepts_operands(207, s, typed(idx("IX", 127), cx.int8_type), &at, &from));
  EXPECT_FALSE(form_accepts_operands(207, s, typed(idx("IX", 128), cx.int8_type), &at, &from));
}

TEST_F(Transfer, TheTraceShowsEachInstructionMade) {
  cx.sw.trace = 1;
  CgOperand b = typed(reg("B"), cx.int8_type), a = typed(reg("A"), cx.int8_type);
  gen_transfer(cx, b, a);
  CgOperand far = typed(idx("IX", 300), cx.int8_type);
  gen_transfer(cx, far, a);  // an expansion: its own instructions are not traced here
  EXPECT_EQ(console(), "TRANSFER 0: CR: \t0: LD\tB,A\n");
  cx.sw.trace = 0;
  gen_transfer(cx, b, a);
  EXPECT_EQ(console(), "TRANSFER 0: CR: \t0: LD\tB,A\n");
}

}  // namespace
}  // namespace velmora::cg
