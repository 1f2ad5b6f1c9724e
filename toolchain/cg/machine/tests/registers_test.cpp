// The register model: relations recorded by CONSTRAN, marking along
// relations, pseudo registers with their numbers and classes, register
// operands from selectors, and the internal checks of the model.
#include <gtest/gtest.h>
#include <signal.h>

#include "machine_fixture.h"

namespace velmora::cg {
namespace {

using testing::MachineFixture;

struct Registers : MachineFixture {
  // Lists the relations in the order of the chain, newest first. A relation without a target is
  // shown by its kind alone.
  std::string relations(const CgRegister* r) {
    static const char* const kNames[] = {
        "PARENT",     "SON",          "NEXT",         "PREVIOUS", "SAME",           "ALIAS",  "NOT_PARENT",
        "NOT_SON",    "NOT_NEXT",     "NOT_PREVIOUS", "NOT_SAME", "NOT_ALIAS_NAME", "ATTACH", "RETURN_REG",
        "ARG_REG",    "VARIABLE_REG", "DYNAMIC_BASE", "LINKED",   "MEMORY_ALIAS",   "EVEN",   "ODD",
        "READ_ALIAS", "WRITE_ALIAS",  "AUX1",         "AUX2"};
    std::string out;
    for (CgRelation* rel = r->relations; rel; rel = rel->next) {
      if (!out.empty()) out += ", ";
      // The kind is used directly as an index, so kNames must keep the order of the relation
      // kinds; a kind added in the middle would make the later names wrong.
      out += kNames[rel->kind];
      if (rel->target) out += std::string(" ") + rel->target->name;
    }
    return out;
  }
  std::string marked(const char* name, bool withParents) {
    // The set starts empty at the machine's current size, and names() lists it in ascending
    // register number, whatever order the marking took.
    RegisterSet s(m.setBytes);
    mark_register_set(cx, &s, R(name), withParents);
    return names(s);
  }
};

TEST_F(Registers, ConstranRecordsOnPseudoRegistersAndTheirInverse) {
  CgOperand p = pseudo(16), q = pseudo(16), r = pseudo(16), b = reg("B");
  // VARIABLE_REG keeps no partner: the relation has no target, and q, though passed, gets no
  // inverse.
  CONSTRAN(cx, VARIABLE_REG, p, &q);
  EXPECT_EQ(relations(p.reg), "VARIABLE_REG");
  EXPECT_EQ(relations(q.reg), "");

  // The inverse goes to the partner: NEXT on one side gives PREVIOUS on the other, as ATTACH gives
  // LINKED below. Names count from 0 within a class, so p, q and r are PC_TEMP8_0, _1 and _2.
  CONSTRAN(cx, NEXT, q, &r);
  EXPECT_EQ(relations(q.reg), "NEXT PC_TEMP8_2");
  EXPECT_EQ(relations(r.reg), "PREVIOUS PC_TEMP8_1");
  CONSTRAN(cx, NEXT, q, &p);
  EXPECT_EQ(find_relation(q.reg, NEXT)->target, p.reg);  // the newest comes first

  CgOperand s = pseudo(14), t = pseudo(14);
  CONSTRAN(cx, ATTACH, s, &t);
  EXPECT_EQ(relations(s.reg), "ATTACH PC_TEMP24_1");
  EXPECT_EQ(relations(t.reg), "LINKED PC_TEMP24_0");

  // A fixed register keeps the list the register table gives it.
  std::string before = relations(b.reg);
  // Only the pseudo register's side is recorded here; the fixed partner B gets no PARENT in
  // return.
  CONSTRAN(cx, SON, s, &b);
  EXPECT_EQ(relations(s.reg), "SON B, ATTACH PC_TEMP24_1");
  EXPECT_EQ(relations(b.reg), before);
  CgOperand c = reg("C");
  CONSTRAN(cx, LINKED, b, &c);  // between fixed registers: nothing, not even the check
  EXPECT_EQ(relations(b.reg), before);
  CONSTRAN(cx, LINKED, s, &b);  // onto a fixed partner: no inverse needed
  EXPECT_EQ(find_relation(s.reg, LINKED)->target, b.reg);
}

TEST_F(Registers, ConstranStopsAtARelationWithoutInverse) {
  CgOperand p = pseudo(16), b = reg("B");
  // Here the partner is the pseudo register, so an inverse would have to be recorded on it, and
  // LINKED has none. The abort happens in the child process of the death test, so this process
  // goes on.
  EXPECT_EXIT(CONSTRAN(cx, LINKED, b, &p), ::testing::KilledBySignal(SIGABRT), "");
}

TEST_F(Registers, MarkingFollowsTheRelations) {
  // Marking upwards does not come down again: B brings in its parent BC but not the other half, C.
  // Sons are marked whether or not parents are asked for, as the BC lines show.
  EXPECT_EQ(marked("B", true), "B,BC");
  EXPECT_EQ(marked("B", false), "B");
  EXPECT_EQ(marked("BC", true), "B,C,BC");
  EXPECT_EQ(marked("BC", false), "B,C,BC");
  EXPECT_EQ(marked("IY", true), "IY,IYH,IYL,IYU");
  EXPECT_EQ(marked("A", true), "A,AF");
  EXPECT_EQ(marked("S", true), "S,F");
  EXPECT_EQ(marked("MBASE", false), "MBASE,MB");

  RegisterSet s(m.setBytes);
  mark_register_set(cx, &s, R("HL"), true);
  // Unmarking L with its parents also takes out HL, which is no longer whole; H stays.
  unmark_register_set_full(cx, &s, R("L"), true);
  EXPECT_EQ(names(s), "H");
  mark_register_set(cx, nullptr, R("HL"), true);  // no set: nothing
}

TEST_F(Registers, PseudoRegistersAreNumberedAfterTheClassesBeforeThem) {
  for (int c = 0; c < 16; ++c) {
    pseudo(c);
    pseudo(c);
  }
  CgOperand t = pseudo(16);
  // The two registers in each of the 16 classes before it come first, after the 54 fixed
  // registers: 54 + 32 = 86. The number follows from the class counts, so another register in an
  // earlier class would move it.
  EXPECT_EQ(register_number(t.reg), 54 + 32);
  EXPECT_STREQ(t.reg->name, "PC_TEMP8_0");
  EXPECT_EQ(register_by_number(cx, 86), t.reg);
  // A class chains its newest register first, so the first one made, number 54, is the second in
  // the chain.
  EXPECT_EQ(register_by_number(cx, 54), m.classes[0].registers->next->reg);
  EXPECT_EQ(register_by_number(cx, reg::HL), R("HL"));
  // 86 is the highest number in use, so 87 is an internal error and not a null result.
  EXPECT_EQ(exit_status([&] { register_by_number(cx, 87); }), -1);
  EXPECT_EQ(console(), "Internal Error(3000) On line 0 of \"t.c\"\n");
}

// Every pseudo register is found again by its number, in classes of many
// registers made in turns; once a function's registers are forgotten, the
// next function's registers of the same numbers are the ones found.
TEST_F(Registers, EveryPseudoRegisterIsFoundByItsNumber) {
  for (int function = 0; function < 2; ++function) {
    std::vector<CgRegister*> made;
    for (int i = 0; i < 300; ++i)
      for (int c : {3, 16, 14}) made.push_back(pseudo(c).reg);
    // The numbers are asked for only when all registers exist, since each new register shifts
    // those of later classes. With 300 in each class, class 3 has 54 to 353, class 14 has 354 to
    // 653 and class 16 has 654 to 953.
    for (CgRegister* r : made) {
      ASSERT_EQ(register_by_number(cx, register_number(r)), r) << r->name;
    }
    forget_pseudo_registers(cx);
    EXPECT_EQ(m.classes[16].count, 0);
    EXPECT_EQ(m.classes[16].registers, nullptr);
  }
}

TEST_F(Registers, SetSizeCountsPseudoRegistersUntilColouring) {
  size_register_sets(cx);
  // 54 fixed registers need 7 bytes; ten pseudo registers make 64 bits, exactly 8 bytes.
  EXPECT_EQ(m.setBytes, 7);
  for (int i = 0; i < 10; ++i) pseudo(16);
  size_register_sets(cx);
  EXPECT_EQ(m.setBytes, 8);
  // Once colouring has started the sets cover the fixed registers alone, so a pseudo register
  // would have no bit in them. Making one is therefore an internal error.
  m.coloringStarted = true;
  size_register_sets(cx);
  EXPECT_EQ(m.setBytes, 7);
  EXPECT_EQ(exit_status([&] { pseudo(16); }), -1);
  EXPECT_EQ(console(), "Internal Error(1500) On line 0 of \"t.c\"\n");
}

TEST_F(Registers, PickTakesTheLowestArgumentOrder) {
  auto pick = [&](std::initializer_list<const char*> regs) {
    uint8_t set[7] = {};
    for (const char* r : regs) bitset_set(set, fixed_register_number(r));
    CgRegister* r = pick_register_from_set(cx, set);
    return std::string(r ? r->name : "none");
  };
  EXPECT_EQ(pick({"BC", "DE", "HL"}), "BC");
  // The argument order decides, not the order in which the registers are given: A is named first,
  // yet B is picked.
  EXPECT_EQ(pick({"A", "B"}), "B");
  EXPECT_EQ(pick({"IX", "IY"}), "IX");
  EXPECT_EQ(pick({}), "none");
  // Picking also records the choice as used; the candidate that lost stays unmarked.
  EXPECT_TRUE(bitset_test(cx.used_registers, reg::IX));
  EXPECT_FALSE(bitset_test(cx.used_registers, reg::IY));
  // No selector mask holds register 0.
  for (int s = 54; s <= 68; ++s) {
    // Selectors 54 to 68 lie between the fixed registers, 0 to 53, and the register classes, which
    // start at 69.
    CgOperand o{};
    set_register_operand(cx, o, s);
    ASSERT_NE(o.reg, nullptr) << s;
    EXPECT_NE(o.reg->number, 0) << s;
  }
}

TEST_F(Registers, SelectorsMakeRegisterOperands) {
  CgOperand o{};
  // Stale flags are planted to show that the call resets them.
  o.opFlags = 0x700;
  set_register_operand(cx, o, reg::HL);
  EXPECT_EQ(o.reg, R("HL"));
  EXPECT_EQ(o.mode, am::REGDIR);
  EXPECT_EQ(o.opFlags, 0u);
  EXPECT_EQ(o.operandClass, 1);
  EXPECT_EQ(o.type, cx.int24_type);
  set_register_operand(cx, o, reg::A);
  // The same operand is filled again and again, so each call must replace the type: A is 8 bits
  // wide where HL was 24.
  EXPECT_EQ(o.type, cx.int8_type);
  set_register_operand(cx, o, 69);
  EXPECT_STREQ(o.reg->name, "PC_BC_DE_IY_0");
  EXPECT_EQ(o.reg->kind, 3);
  // 69 + 17 = 86 selects the last class, so 87 is the first selector out of range.
  set_register_operand(cx, o, 86);
  EXPECT_STREQ(o.reg->name, "PC_IND_0");
  EXPECT_EQ(o.type, cx.int24_type);
  EXPECT_EQ(exit_status([&] { set_register_operand(cx, o, 87); }), -1);
  EXPECT_EQ(console(), "Internal Error(1501) On line 0 of \"t.c\"\n");
}

TEST_F(Registers, TemporariesComeFromTheFirstClassOfTheirKind) {
  CgOperand o{};
  new_temp_register(cx, o, tkind::INT16);
  EXPECT_STREQ(o.reg->name, "PC_TEMP16_NO_IY_0");
  EXPECT_EQ(o.type, cx.int16_type);
  new_temp_register(cx, o, tkind::INT8);
  EXPECT_STREQ(o.reg->name, "PC_TEMP8_0");
  new_temp_register(cx, o, tkind::INT32);
  EXPECT_STREQ(o.reg->name, "PC_TEMP32_0");
  EXPECT_EQ(find_relation(o.reg, ATTACH), nullptr);  // its high byte comes from code selection
  EXPECT_EQ(exit_status([&] { new_temp_register(cx, o, tkind::NEAR_POINTER); }), -1);
  EXPECT_EQ(console(), "Internal Error(1500) On line 0 of \"t.c\"\n");
}

TEST_F(Registers, RelatedRegisters) {
  EXPECT_EQ(attached_register(cx, R("B")), R("C"));
  EXPECT_EQ(attached_register(cx, R("E")), R("HL"));
  EXPECT_EQ(leading_son(cx, R("HL")), R("H"));
  EXPECT_EQ(leading_son(cx, R("IY")), R("IYU"));
  EXPECT_EQ(previous_register(R("C")), R("B"));
  CgOperand hi = reg("A"), lo{};
  // The second operand gets the register attached to the first, here BC for A, but takes its type
  // from the first operand and not from the width of BC.
  GET2ND(cx, lo, hi);
  EXPECT_EQ(lo.reg, R("BC"));
  EXPECT_EQ(lo.mode, am::REGDIR);
  EXPECT_EQ(lo.type, hi.type);
  EXPECT_TRUE(has_pairing_relation(R("B")));
  EXPECT_FALSE(has_pairing_relation(R("IX")));
  CgOperand p = pseudo(16);
  EXPECT_TRUE(is_temporary_pseudo(p.reg));
  // VARIABLE_REG is what ends the temporary state; no partner is needed for it.
  CONSTRAN(cx, VARIABLE_REG, p);
  EXPECT_FALSE(is_temporary_pseudo(p.reg));
  EXPECT_FALSE(is_temporary_pseudo(R("A")));
  EXPECT_EQ(exit_status([&] { attached_register(cx, R("IX")); }), -1);
  EXPECT_EQ(console(), "Internal Error(3501) On line 0 of \"t.c\"\n");
}

TEST_F(Registers, RelationsSatisfiedByACandidate) {
  // With a null target the relation asks whether the candidate has a suitable partner of its own,
  // which is handed back through the last argument; that argument may be null.
  CgRelation next{NEXT, nullptr, nullptr};
  CgRelation* related = nullptr;
  EXPECT_TRUE(relation_satisfied(next, R("B"), reg::B, &related));  // B's NEXT C is 8 bits too
  EXPECT_EQ(related->target, R("C"));
  EXPECT_FALSE(relation_satisfied(next, R("A"), reg::A, nullptr));  // A's NEXT BC is wider
  CgRelation same{SAME, R("DE"), nullptr};
  EXPECT_TRUE(relation_satisfied(same, R("DE"), reg::DE, nullptr));
  EXPECT_FALSE(relation_satisfied(same, R("HL"), reg::HL, nullptr));
  CgRelation parent{PARENT, nullptr, nullptr};
  EXPECT_FALSE(relation_satisfied(parent, R("IX"), reg::IX, nullptr));
}

TEST_F(Registers, AClassRegisterIsInASetWhenAllItsCandidatesAre) {
  refresh_register_classes(cx);
  CgRegisterClass& arg8 = m.classes[5];
  // The candidates are set by hand to exactly A and B, so the results do not depend on what the
  // refresh worked out.
  std::memset(arg8.working, 0, kFixedSetBytes);
  bitset_set(arg8.working, reg::A);
  bitset_set(arg8.working, reg::B);
  CgOperand p = pseudo(5);
  uint8_t abc[7] = {}, ac[7] = {};
  for (int r : {reg::A, reg::B, reg::C}) bitset_set(abc, r);
  for (int r : {reg::A, reg::C}) bitset_set(ac, r);
  EXPECT_TRUE(in_register_class(p.reg, abc));
  // One missing candidate is enough: B could still be chosen, and it is not in the set. A fixed
  // register, as C below, is simply looked up.
  EXPECT_FALSE(in_register_class(p.reg, ac));
  EXPECT_FALSE(in_register_class(nullptr, abc));
  EXPECT_TRUE(in_register_class(R("C"), abc));
}

TEST_F(Registers, APseudoRegisterIsNoFixedRegister) {
  CgOperand hlIy = pseudo(6), indx = pseudo(10);
  uint8_t hlOrIy[7] = {}, pairs[7] = {}, wide[7] = {};
  for (int r : {reg::HL, reg::IY}) bitset_set(hlOrIy, r);
  for (int r : {reg::BC, reg::DE, reg::HL}) bitset_set(pairs, r);
  for (int r : {reg::BC, reg::DE, reg::HL, reg::IX, reg::IY}) bitset_set(wide, r);
  EXPECT_TRUE(in_register_class(hlIy.reg, hlOrIy));
  EXPECT_TRUE(in_register_class(hlIy.reg, wide));
  EXPECT_FALSE(in_register_class(hlIy.reg, pairs));
  EXPECT_FALSE(same_register(hlIy.reg, R("HL")));
  // PC_INDX is class 10, as HL is register 10: still not HL.
  EXPECT_EQ(indx.reg->number, reg::HL);
  EXPECT_FALSE(same_register(indx.reg, R("HL")));
  EXPECT_TRUE(same_register(indx.reg, indx.reg));
  EXPECT_TRUE(same_register(R("HL"), R("HL")));
  EXPECT_FALSE(same_register(nullptr, R("HL")));
}

TEST(RegisterSets, GrowRatherThanWriteOutside) {
  RegisterSet a, b;
  a.set(3);
  a.set(60);
  // Bit 60 lies in byte 7, so the set grows to 8 bytes. Testing a bit beyond the end, as 200
  // below, just gives false.
  EXPECT_EQ(a.bytes(), 8);
  EXPECT_TRUE(a.test(60));
  EXPECT_FALSE(b.test(200));
  b.set(3);
  // The argument is the smaller set: a holds 3 and 60, b only 3, so a.subset(b) is true and the
  // reverse is false.
  EXPECT_TRUE(a.subset(b));
  EXPECT_FALSE(b.subset(a));
  EXPECT_FALSE(a.disjoint(b));
  a.and_not(b);
  EXPECT_TRUE(a.disjoint(b));
  b.or_with(a);
  EXPECT_TRUE(b.test(60));
  b.clear(3);
  b.clear(60);
  EXPECT_TRUE(b.empty());
  // The sizes differ, but missing bytes count as zero, so two empty sets are equal.
  EXPECT_TRUE(b.equal(RegisterSet(20)));
  uint8_t raw[7] = {};
  bitset_set(raw, 10);
  // Bits count from the top of each byte: 10 is byte 1, bit 2, which is 0x80 >> 2 = 0x20.
  EXPECT_EQ(raw[1], 0x20);
}

}  // namespace
}  // namespace velmora::cg
