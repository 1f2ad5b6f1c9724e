// The operation dispatcher (labels, inline assembly, debug records and case
// values written at once, every other operation handed to its expansion
// routine, the result moved where the operation wants it), the intrinsic
// entries, the registers an instruction reads and writes, and the
// register-use records of the allocator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_fixture.h"

namespace velmora::cg {
namespace {

using testing::MachineFixture;

// What the fake expansion routines saw and what they do.
struct Seen {
  std::vector<std::string> calls;
  CgRegister* resultRegister = nullptr;  // the register a routine leaves its result in
  int moves = 0;
} seen;

std::string describe(CgOperand* const items[4], const int32_t numbers[2]) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += items[i] ? (items[i]->reg ? items[i]->reg->name : "i") : "-";
  return s + ":" + std::to_string(numbers[0]) + "," + std::to_string(numbers[1]);
}

int record(CgContext&, CgOperand* const items[4], const int32_t numbers[2]) {
  seen.calls.push_back(describe(items, numbers));
  if (seen.resultRegister) items[0]->reg = seen.resultRegister;
  return 0;
}

int move(CgContext&, CgOperand* const items[4], const int32_t[2]) {
  ++seen.moves;
  seen.calls.push_back(std::string("move ") + items[0]->reg->name + "," + items[1]->reg->name);
  return 0;
}

struct Dispatch : MachineFixture {
  Dispatch() {
    seen = Seen{};
    for (int n : {20, 43, 117, int(op::scalarMOVE8), 9, 39, int(op::IRETURN), int(op::CALL), 118})
      set_expansion_routine(cx, n, record);
    set_expansion_routine(cx, op::scalarMOVE24, move);
    set_expansion_routine(cx, op::scalarMOVE16, move);
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (CgInstr* e = cx.sections[cx.current].first; e; e = e->next) out.push_back(printed(e));
    return out;
  }
  CgOperand typed(const char* name, IrType* type) {
    CgOperand o = reg(name);
    o.type = type;
    return o;
  }
};

TEST_F(Dispatch, DirectivesAreWrittenAtOnce) {
  size_t before = lines().size();
  CgOperand label = addr(symbol("L__4", ir::sk::LABEL));
  gen_op(cx, op::LABEL, {&label});
  CgOpArgs text;
  text.text = "\tLD A,%FF ; 5%";
  gen_op(cx, op::ASM, text);
  CgOperand bc = reg("BC");
  cx.services->gen_debug_op(cx, ".SYM_REG", ".REG 8", bc.reg);
  CgOpArgs value;
  value.numbers[0] = 300;
  value.numbers[1] = 32;
  gen_op(cx, op::CASEVAL, value);
  value.numbers[1] = 8;
  value.numbers[0] = 7;
  gen_op(cx, op::CASEVAL, value);
  expand_operations(cx);
  EXPECT_EQ(m.head, nullptr);
  EXPECT_EQ(m.tail, nullptr);
  std::vector<std::string> all = lines();
  std::vector<std::string> added(all.begin() + long(before), all.end());
  EXPECT_EQ(added, (std::vector<std::string>{"L__4:\n", "\tLD A,%FF ; 5%\n", ".REG 8\n", "\tDW\t300\n", "\tDB\t0\n",
                                             "\tDB\t7\n"}));
}

TEST_F(Dispatch, RoutinesGetItemsAndNumbers) {
  CgOperand a = reg("A"), b = reg("B"), c = reg("C");
  gen_op(cx, 20, {&a, &b, &c});
  c.value = 5;
  gen_op(cx, 9, {&a, &b, &c});  // addressDEREF8: its third operand as a number
  CgOpArgs field;
  field.operands = {&a, &b};
  field.numbers[0] = 10;
  field.numbers[1] = 3;
  gen_op(cx, 39, field);
  CgOpArgs iret;
  iret.numbers[0] = 1;
  gen_op(cx, op::IRETURN, iret);
  expand_operations(cx);
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"ABC-:0,0", "AB--:5,0", "AB--:10,3", "----:1,0"}));
}

TEST_F(Dispatch, ACallLeavesItsArgumentRegistersForTheInstruction) {
  bitset_set(m.callStackArguments, reg::BC);
  CgOperand f = addr(symbol("_f"));
  gen_op(cx, op::CALL, {&f});
  std::memset(m.callStackArguments, 0, kFixedSetBytes);
  bitset_set(m.callStackArguments, reg::DE);
  gen_op(cx, op::CALL, {&f});
  CgOperation* first = m.head;
  dispatch_operation(cx, first);
  EXPECT_TRUE(bitset_test(m.callArguments, reg::BC));
  gen_instr(cx, ins::CALL, {nullptr, &f});
  EXPECT_TRUE(bitset_test(static_cast<const uint8_t*>(last()->callRecord), reg::BC));
  dispatch_operation(cx, first->next);
  EXPECT_FALSE(bitset_test(m.callArguments, reg::BC));
  EXPECT_TRUE(bitset_test(m.callArguments, reg::DE));
}

TEST_F(Dispatch, AResultLeftElsewhereIsMovedWhereItBelongs) {
  // An 8-bit add whose routine leaves the sum in C: one LD A,C.
  CgOperand a = typed("A", cx.int8_type), b = typed("B", cx.int8_type);
  seen.resultRegister = R("C");
  gen_op(cx, 20, {&a, &a, &b});
  size_t before = lines().size();
  expand_operations(cx);
  std::vector<std::string> all = lines();
  EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), (std::vector<std::string>{"\tLD\tA,C\n"}));
  // A move keeps what its routine left.
  gen_op(cx, op::scalarMOVE8, {&a, &b});
  expand_operations(cx);
  EXPECT_EQ(lines().size(), all.size());
}

TEST_F(Dispatch, WideResultsMoveEveryRegisterPart) {
  // A 16-bit result in B (then C) left in D (then E): a byte move per
  // register, each one LD.
  CgOperand bb = typed("B", cx.int16_type);
  seen.resultRegister = R("D");
  gen_op(cx, 43, {&bb, &bb, &bb});
  size_t before = lines().size();
  expand_operations(cx);
  std::vector<std::string> all = lines();
  EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()),
            (std::vector<std::string>{"\tLD\tB,D\n", "\tLD\tC,E\n"}));
  EXPECT_EQ(seen.moves, 0);
  // A 32-bit result in E:HL left in A:BC: E from A, then HL from BC.
  CgOperand e = typed("E", cx.int32_type);
  seen.resultRegister = R("A");
  set_expansion_routine(cx, 89, record);  // scalarADD32
  gen_op(cx, 89, {&e, &e, &e});
  before = lines().size();
  expand_operations(cx);
  all = lines();
  EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()),
            (std::vector<std::string>{"\tLD\tE,A\n", "\tLD\tHL,BC\n"}));
  // A 64-bit float in eight 8-bit registers: eight byte moves.
  seen = Seen{};
  CgOperand t[8], s[8];
  for (int i = 0; i < 8; ++i) {
    t[i] = pseudo(16);
    s[i] = pseudo(16);
    if (i) {
      CONSTRAN(cx, NEXT, t[i - 1], &t[i]);
      CONSTRAN(cx, NEXT, s[i - 1], &s[i]);
    }
  }
  t[0].type = cx.double_type;
  seen.resultRegister = s[0].reg;
  gen_op(cx, 118, {&t[0], &t[0]});  // floatCMP64 takes no transfer ...
  gen_op(cx, 117, {&t[0], &t[0]});  // ... floatMOVE32 neither
  set_expansion_routine(cx, 119, record);
  gen_op(cx, 119, {&t[0], &t[0], &t[0]});  // floatADD64 does
  before = lines().size();
  expand_operations(cx);
  all = lines();
  EXPECT_EQ(all.size() - before, 8u);
  for (size_t i = before; i < all.size(); ++i) EXPECT_EQ(all[i].rfind("\tLD\tPC_TEMP8_", 0), 0u) << all[i];
}

TEST_F(Dispatch, AnOperationWithoutRoutineIsAnInternalError) {
  CgOperand a = reg("A");
  cx.line = 12;
  gen_op(cx, 22, {&a, &a, &a});  // scalarADDC8
  EXPECT_EQ(exit_status([&] { expand_operations(cx); }), -1);
  EXPECT_EQ(console(), "Internal Error(5201) On line 12 of \"t.c\"\n");
  // The operation that stopped the run is freed with the machine.
}

TEST_F(Dispatch, IntrinsicsAreFoundByName) {
  EXPECT_EQ(find_intrinsic("REFER"), 0);
  EXPECT_EQ(find_intrinsic("LOADARGS32_ARITH"), 15);
  EXPECT_EQ(find_intrinsic("refer"), -1);
  EXPECT_EQ(intrinsic_table()[2].arguments, 1);
  EXPECT_EQ(intrinsic_table()[11].arguments, 0);
  static int got = -1;
  set_intrinsic_body(cx, 4, [](CgContext&, CgOperand* const* args) {
    got = (args[0] ? 1 : 0) + (args[1] ? 2 : 0) + (args[2] ? 4 : 0);
    return 0;
  });
  CgOperand x = reg("A");
  CgOperand* items[5] = {&x, &x, &x, &x, &x};
  call_intrinsic(cx, 4, items);  // REFER32 takes three
  EXPECT_EQ(got, 7);
}

TEST_F(Dispatch, InstructionsReadAndWriteRegistersThroughTheirOperands) {
  auto sets = [&](int number, std::initializer_list<const CgOperand*> ops) {
    gen_instr(cx, number, ops);
    RegisterSet read, written;
    uint32_t access = 0;
    EXPECT_EQ(instruction_register_sets(cx, last(), &read, &written, &access), 0);
    return names(read) + " / " + names(written);
  };
  CgOperand b = reg("B"), bc = reg("BC"), de = reg("DE"), hl = ind("HL"), a = reg("A"), n = imm(3), x = idx("IY", 2),
            p = pseudo(16);
  EXPECT_EQ(sets(ins::LD, {&b, &a}), "A / B,BC");
  EXPECT_EQ(sets(ins::LD, {&bc, &de}), "D,E,DE / B,C,BC");
  EXPECT_EQ(sets(ins::LD, {&hl, &b}), "B,H,L,HL / ");  // a store reads its address register
  EXPECT_EQ(sets(ins::LD, {&x, &n}), "IY,IYH,IYL,IYU / ");
  EXPECT_EQ(sets(ins::INC, {&p}), "PC_TEMP8_0 / S,Z,V,HC,N,CF,PC_TEMP8_0");
  EXPECT_EQ(last()->width, 8);
  gen_instr(cx, ins::NOP, {});
  EXPECT_EQ(instruction_register_sets(cx, last(), nullptr, nullptr, nullptr), 0);
  EMIT(cx, ".DEFINE_DEBUG", {".LINE 1\n"});
  EXPECT_EQ(exit_status([&] { instruction_register_sets(cx, last(), nullptr, nullptr, nullptr); }), -1);
  EXPECT_EQ(console(), "Internal Error(3001) On line 0 of \"t.c\"\n");
}

// A store through (HL), (IX) or (IY), with or without a displacement, reads
// its address register and writes no register, whatever it stores: an
// allocator that took the address register as written would drop the
// instructions that set it up.
TEST_F(Dispatch, StoresThroughARegisterReadItAndWriteNoRegister) {
  struct Case {
    int instruction;
    const char* name;
    CgOperand address, source;
    const char* base;
  };
  const Case cases[] = {
      {ins::LD, "LD (IY),n", ind("IY"), imm(-1), "IY"},
      {ins::LD, "LD (IY+d),n", idx("IY", 3), imm(5), "IY"},
      {ins::LD, "LD (IX),n", ind("IX"), imm(5), "IX"},
      {ins::LD, "LD (IX+d),n", idx("IX", -3), imm(5), "IX"},
      {ins::LD, "LD (HL),n", ind("HL"), imm(5), "HL"},
      {ins::LD, "LD (IY),r", ind("IY"), reg("B"), "IY"},
      {ins::LD, "LD (IX),r", ind("IX"), reg("B"), "IX"},
      {ins::LD, "LD (IX+d),r", idx("IX", -3), reg("B"), "IX"},
      {ins::LD, "LD (IX),rr", ind("IX"), reg("BC"), "IX"},
      {ins::LD, "LD (IX+d),rr", idx("IX", -6), reg("DE"), "IX"},
      {ins::LD, "LD (HL),rr", ind("HL"), reg("BC"), "HL"},
      {ins::LD, "LD (HL),IY", ind("HL"), reg("IY"), "HL"},
      {ins::LD, "LD (HL),IX", ind("HL"), reg("IX"), "HL"},
      {ins::LD_LIL, "LD.LIL (IY),n", ind("IY"), imm(5), "IY"},
      {ins::LD_LIL, "LD.LIL (IY+d),rr", idx("IY", 3), reg("BC"), "IY"},
      {ins::LD_LIL, "LD.LIL (IY),IX", ind("IY"), reg("IX"), "IY"},
      {ins::LD_LIL, "LD.LIL (IX+d),IY", idx("IX", -6), reg("IY"), "IX"},
      {ins::LD_LIL, "LD.LIL (HL),DE", ind("HL"), reg("DE"), "HL"},
      {ins::LD_SIL, "LD.SIL (IY),r", ind("IY"), reg("B"), "IY"},
      {ins::LD_SIL, "LD.SIL (HL),n", ind("HL"), imm(5), "HL"},
      {ins::LD_LIS, "LD.LIS (IX),n", ind("IX"), imm(5), "IX"},
      {ins::LD_LIS, "LD.LIS (IY+d),IY", idx("IY", 3), reg("IY"), "IY"},
      {ins::LD_SIS, "LD.SIS (IY+d),rr", idx("IY", 3), reg("DE"), "IY"},
      {ins::LD_SIS, "LD.SIS (HL),BC", ind("HL"), reg("BC"), "HL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gen_instr(cx, c.instruction, {&c.address, &c.source});
    RegisterSet read, written;
    uint32_t access = 0;
    ASSERT_EQ(instruction_register_sets(cx, last(), &read, &written, &access), 0);
    EXPECT_EQ(names(written), "");
    EXPECT_NE(("," + names(read) + ",").find(std::string(",") + c.base + ","), std::string::npos) << names(read);
    EXPECT_EQ(access >> 28, 0xAu);  // memory written through operand 0
  }
}

struct RegisterUses : MachineFixture {
  std::vector<CgInstr*> at;
  RegisterUses() {
    for (int i = 0; i < 10; ++i) {
      gen_instr(cx, ins::NOP, {});
      last()->number = i;
      at.push_back(last());
    }
  }
  std::string ranges(CgRegisterUse* u) {
    std::string s;
    for (CgLiveRange* r = u->ranges; r; r = r->next)
      s += std::to_string(r->first->number) + "-" + std::to_string(r->last->number) + " ";
    return s;
  }
};

TEST_F(RegisterUses, CostsAreWeightedByDepthAndVariables) {
  CgRegisterUse* u = record_register_use(cx, reg::BC, at[1], at[2], 3, 2, nullptr);
  EXPECT_EQ(u->cost, 63);
  EXPECT_EQ(u->spillSlot, -1);
  CgOperand v = pseudo(11);
  CONSTRAN(cx, VARIABLE_REG, v);
  CgRegisterUse* w = record_register_use(cx, register_number(v.reg), at[1], at[2], 3, 2, nullptr);
  EXPECT_EQ(w->cost, 1575);
  EXPECT_EQ(find_register_use(m.uses, v.reg), w);
  EXPECT_EQ(find_register_use(m.uses, R("DE")), nullptr);
}

TEST_F(RegisterUses, RangesMergeOrStandApart) {
  CgRegisterUse* u = record_register_use(cx, reg::DE, at[2], at[4], 1, 0, nullptr);
  record_register_use(cx, reg::DE, at[4], at[2], 1, 0, nullptr);  // the same range, swapped
  EXPECT_EQ(ranges(u), "2-4 ");
  EXPECT_EQ(u->cost, 2);
  record_register_use(cx, reg::DE, at[5], at[6], 1, 0, nullptr);  // adjacent: widens
  EXPECT_EQ(ranges(u), "2-6 ");
  record_register_use(cx, reg::DE, at[8], at[9], 1, 0, nullptr);  // apart: a range of its own
  EXPECT_EQ(ranges(u), "8-9 2-6 ");
  record_register_use(cx, reg::DE, at[0], at[3], 1, 0, nullptr);
  EXPECT_EQ(ranges(u), "8-9 0-6 ");
  // Interference through a shared spill slot.
  CgRegisterUse* h = record_register_use(cx, reg::HL, at[0], at[1], 1, 0, nullptr);
  CgRegisterUse* b = record_register_use(cx, reg::BC, at[0], at[1], 1, 0, nullptr);
  u->interferences = new CgInterference{h, nullptr};
  EXPECT_TRUE(register_uses_interfere(u, h));
  EXPECT_FALSE(register_uses_interfere(u, b));
  h->spillSlot = b->spillSlot = 4;
  EXPECT_TRUE(register_uses_interfere(u, b));
  EXPECT_EQ(find_interfering_use(u, R("HL")), h);
  reset_register_uses(m.uses);
  EXPECT_EQ(u->interferences, nullptr);
  EXPECT_EQ(h->spillSlot, -1);
}

}  // namespace
}  // namespace velmora::cg
