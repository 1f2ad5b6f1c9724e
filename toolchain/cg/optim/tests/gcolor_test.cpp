// Graph colouring: interference by overlapping ranges, the order of the
// pseudo list, pairs of 8-bit registers, spilling into frame memory
// operands or through a neighbour's register, and the checks that stop it.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "optim_fixture.h"

namespace velmora::cg {
namespace {

using testing::OptimFixture;

struct Gcolor : OptimFixture {
  std::vector<CgInstr*> items;
  // n NOPs, numbered 1 to n, for ranges to span.
  void nops(int n) {
    for (int i = 0; i < n; ++i) emit("NOP");
    number();
    items = instructions();
  }
  // A live range of a register from instruction `from` to `to` (1-based).
  void live(CgRegister* r, int from, int to, int count = 1) {
    record_register_use(cx, register_number(r), items[size_t(from - 1)], items[size_t(to - 1)], count, 0, nullptr);
  }
  void live(const std::string& pseudo, int from, int to, int count = 1) {
    live(pseudos.at(pseudo).reg, from, to, count);
  }
  std::string colour(const std::string& pseudo) {
    const CgRegister* r = pseudos.at(pseudo).reg;
    return r->kind == 5 ? r->name : "(uncoloured)";
  }
  int colour_status() {
    return exit_status([&] { velmora::cg::gcolor(cx); });
  }
};

TEST_F(Gcolor, RangesMeetingAtOneInstructionAreCompatible) {
  nops(8);
  struct Case {
    std::vector<std::pair<int, int>> a, b;
    bool compatible;
  };
  const Case cases[] = {
      {{{1, 3}}, {{3, 5}}, true},           // one ends where the other starts
      {{{1, 4}}, {{3, 5}}, false},          // two instructions in common
      {{{1, 2}}, {{4, 6}}, true},           // apart
      {{{5, 5}}, {{3, 7}}, false},          // one instruction inside the other
      {{{1, 3}, {6, 8}}, {{3, 6}}, false},  // meeting twice
      {{{3, 5}}, {{3, 3}}, true},           // the same start, touching only there
  };
  for (const Case& c : cases) {
    CgRegisterUse a{}, b{};
    std::vector<CgLiveRange> ra, rb;
    ra.reserve(4);
    rb.reserve(4);
    for (auto [f, l] : c.a) ra.push_back({items[size_t(f - 1)], items[size_t(l - 1)], nullptr, nullptr});
    for (auto [f, l] : c.b) rb.push_back({items[size_t(f - 1)], items[size_t(l - 1)], nullptr, nullptr});
    for (size_t i = 0; i + 1 < ra.size(); ++i) ra[i].next = &ra[i + 1];
    for (size_t i = 0; i + 1 < rb.size(); ++i) rb[i].next = &rb[i + 1];
    a.ranges = &ra[0];
    b.ranges = &rb[0];
    EXPECT_EQ(ranges_compatible(&a, &b), c.compatible) << c.a.front().first << "-" << c.a.front().second;
    EXPECT_EQ(ranges_compatible(&b, &a), c.compatible);
  }
}

TEST_F(Gcolor, TemporariesMeetingAtOneInstructionShareARegister) {
  pseudo("a", 16);
  pseudo("b", 16);
  pseudo("c", 16);
  pseudo("d", 16);
  nops(8);
  live("a", 1, 3);
  live("b", 3, 5);  // meets a at 3
  live("c", 5, 6);
  live("d", 4, 8);  // overlaps b by two
  ASSERT_EQ(colour_status(), -999) << console();
  EXPECT_EQ(colour("a"), colour("b"));
  EXPECT_NE(colour("b"), colour("d"));
}

// A value whose copy into HL is the only place it meets HL takes HL itself
// (the copy becomes LD HL,HL); one that meets HL anywhere else keeps the
// first free pair, and one copied into another pair takes that one.
struct HlCopy {
  const char* second;  // instruction 4
  int hlFrom;          // HL's second range starts here and runs to 5
  const char* colour;
};
void PrintTo(const HlCopy& c, std::ostream* os) { *os << c.second << " with HL from " << c.hlFrom; }

struct CopiedIntoHl : Gcolor, ::testing::WithParamInterface<HlCopy> {};

TEST_P(CopiedIntoHl, TakesHlWhereItMeetsHlOnlyAtCopies) {
  const HlCopy& c = GetParam();
  pseudo("a", 15);
  emit("LD HL, 7");
  emit("LD %a, HL");
  emit("NOP");
  emit(c.second);
  emit("NOP");
  number();
  items = instructions();
  live(&cx.registers[reg::HL], 1, 2);
  live("a", 2, 4);
  live(&cx.registers[reg::HL], c.hlFrom, 5);
  ASSERT_EQ(colour_status(), -999) << console();
  EXPECT_EQ(colour("a"), c.colour);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopiedIntoHl,
                         ::testing::Values(HlCopy{"LD HL, %a", 4, "HL"},    // met at both copies
                                           HlCopy{"ADD HL, %a", 4, "BC"},   // read beside HL, not copied
                                           HlCopy{"LD HL, %a", 3, "BC"},    // HL live across a's instruction 3
                                           HlCopy{"LD DE, %a", 4, "DE"}));  // copied into DE; HL busy at 4

TEST_F(Gcolor, ThePseudoListIsOrderedByFallingCost) {
  // PC_LOCAL8 takes B, C, D and E, first come first served; the main list
  // holds A 5, B 9, C 9, D 5 (records are listed newest first).
  for (const char* n : {"A", "B", "C", "D"}) pseudo(n, 13);
  nops(4);
  live("D", 1, 4, 5);
  live("C", 1, 4, 9);
  live("B", 1, 4, 9);
  live("A", 1, 4, 5);
  ASSERT_EQ(colour_status(), -999) << console();
  EXPECT_EQ(colour("C"), "B");
  EXPECT_EQ(colour("B"), "C");
  EXPECT_EQ(colour("A"), "D");
  EXPECT_EQ(colour("D"), "E");
}

// Over lives of one length the costlier value comes first; over lives of
// different lengths the value with the most uses for its length does: a
// long-lived value used at both ends waits for the one used all through a
// short stretch, and is the one left without a register.
TEST_F(Gcolor, TheDensestUsesAreColouredFirst) {
  for (const char* n : {"long", "short", "other"}) pseudo(n, 13);  // B, C, D, E
  nops(12);
  live("long", 1, 12, 6);
  live("short", 3, 5, 4);
  live("other", 3, 5, 4);
  for (const char* r : {"D", "E"}) live(R(r), 1, 12);
  ASSERT_EQ(colour_status(), -999) << console();
  EXPECT_EQ(colour("short"), "B");
  EXPECT_EQ(colour("other"), "C");
  EXPECT_EQ(colour("long"), "(uncoloured)");  // named by no instruction here: a frame slot
}

// A copy of a value that neither then changes, read while the value lives
// on (the operand of ADD HL,rr copied from a loop's counter), takes the
// value's register: the copy goes. A copy that is written again, or whose
// source is, keeps a register of its own.
struct Copies : Gcolor, ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(Copies, ShareTheirSourcesRegisterWhereNeitherChanges) {
  pseudo("v", 14);
  pseudo("t", 7);
  emit(GetParam().first);
  number();
  items = instructions();
  live("v", 1, 5, 4);
  live("t", 2, 3);
  ASSERT_EQ(colour_status(), -999) << console();
  EXPECT_EQ(colour("t") == colour("v"), GetParam().second) << colour("t") << " " << colour("v");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Copies,
    ::testing::Values(std::pair{"LD %v, (IX+3)\nLD %t, %v\nADD HL, %t\nINC %v\nLD (IX+3), %v", true},
                      std::pair{"LD %v, (IX+3)\nLD %t, %v\nINC %t\nINC %v\nLD (IX+3), %v", false},
                      std::pair{"LD %v, (IX+3)\nLD %t, %v\nINC %v\nADD HL, %t\nLD (IX+3), %v", false}));

TEST_F(Gcolor, ASixteenBitPairTakesNeighbouringEightBitRegisters) {
  CgOperand& hi = pseudo("hi", 16);
  CgOperand& lo = pseudo("lo", 16);
  CONSTRAN(cx, NEXT, hi, &lo);
  nops(4);
  live("hi", 1, 4);
  live("lo", 1, 4);
  live(R("B"), 1, 4);  // B-C is taken
  ASSERT_EQ(colour_status(), -999) << console();
  // A's NEXT is BC, not 8 bits: D-E.
  EXPECT_EQ(colour("hi"), "D");
  EXPECT_EQ(colour("lo"), "E");
}

TEST_F(Gcolor, APairThatNeverLivesTogetherIsTakenApart) {
  CgOperand& hi = pseudo("hi", 16);
  CgOperand& lo = pseudo("lo", 16);
  CONSTRAN(cx, NEXT, hi, &lo);
  nops(4);
  live("hi", 1, 2);
  live("lo", 3, 4);
  ASSERT_EQ(colour_status(), -999) << console();
  EXPECT_EQ(find_relation(hi.reg, NEXT), nullptr);
  EXPECT_NE(find_relation(hi.reg, ATTACH), nullptr);
  EXPECT_EQ(colour("hi"), "A");
  EXPECT_EQ(colour("lo"), "A");
}

TEST_F(Gcolor, AColouredByteKeepsItsPairFromAWiderNeighbour) {
  pseudo("x", 13);  // B, C, D, E
  pseudo("y", 14);  // BC, DE, HL
  nops(4);
  live("x", 1, 4, 9);
  live("y", 1, 4, 1);
  ASSERT_EQ(colour_status(), -999) << console();
  EXPECT_EQ(colour("x"), "B");
  EXPECT_EQ(colour("y"), "DE");
  EXPECT_TRUE(bitset_test(cx.used_registers, reg::B));
  EXPECT_TRUE(bitset_test(cx.used_registers, reg::DE));
}

// A 24-bit value whose bytes are read on their own, as code selection
// makes them (the high byte NEXT to the low one, both SONs of the value):
// the bytes take the same bytes of the value's register, and the value is
// kept out of a register that code uses while one of its bytes is still to
// be read, though the value itself is no longer read there.
struct ValueBytes : Gcolor, ::testing::WithParamInterface<bool> {};

TEST_P(ValueBytes, TakeTheirPlaceInTheValuesRegisterWhereTheyOutliveIt) {
  CgOperand& w = pseudo("w", 14);  // BC, DE, HL
  CgOperand& hi = pseudo("hi", 16);
  CgOperand& lo = pseudo("lo", 16);
  CONSTRAN(cx, NEXT, hi, &lo);
  // The relations in either order: the bytes go by their place.
  CONSTRAN(cx, SON, w, GetParam() ? &hi : &lo);
  CONSTRAN(cx, SON, w, GetParam() ? &lo : &hi);
  emit("LD %w, (IX+3)\nLD A, %hi\nPUSH %w\nLD BC, 5\nLD A, %lo\nNOP");
  number();
  items = instructions();
  live("w", 1, 3);
  live("hi", 1, 2);
  live("lo", 1, 5, 9);
  for (const char* r : {"BC", "B", "C"}) live(R(r), 4, 6);
  ASSERT_EQ(colour_status(), -999) << console();
  EXPECT_EQ(colour("w"), "DE");
  EXPECT_EQ(colour("hi"), "D");
  EXPECT_EQ(colour("lo"), "E");
}

INSTANTIATE_TEST_SUITE_P(Orders, ValueBytes, ::testing::Bool());

TEST_F(Gcolor, AFunctionWithoutPseudoRegistersKeepsItsFrame) {
  cx.frameSize = -6;
  emit("LD A, (IX-1)\nLD (IX+6), A\nRET");
  all_phases();
  EXPECT_EQ(cx.frameSize, -6);
  EXPECT_EQ(m.spillInstructions, 0);
  EXPECT_EQ(listing(), "LD\tA,(IX+%FFFFFFFF)\nLD\t(IX+%6),A\nRET\n");
}

TEST_F(Gcolor, APairOfWideRegistersWithoutANeighbourStops) {
  // BC and DE have no NEXT register: a 24-bit pair has no colour.
  CgOperand& p = pseudo("p", 0);
  CgOperand& q = pseudo("q", 0);
  CONSTRAN(cx, NEXT, p, &q);
  nops(3);
  live("p", 1, 3);
  live("q", 1, 3);
  cx.line = 12;
  EXPECT_EQ(colour_status(), -1);
  EXPECT_NE(console().find("Internal Error(1205) On line 12 of \"t.c\""), std::string::npos) << console();
}

TEST_F(Gcolor, NoRegisterOfTheClassAndNoParentStops) {
  // p may take HL or IY, both live throughout, and each of p's readers
  // also reads one of them: neither can be freed around p's uses.
  pseudo("p", 6);
  emit("LD %p, (IX+3)\nLD (%p), H\nLD (IY+1), %p\nNOP");
  number();
  items = instructions();
  live("p", 1, 3);
  for (const char* r : {"HL", "IY"}) live(R(r), 1, 4);
  EXPECT_EQ(colour_status(), -1);
  EXPECT_NE(console().find("Internal Error(1202)"), std::string::npos) << console() << colour("p") << "\n" << listing();
}

// A stand-in for code selection's 8-bit move: what IX cannot reach goes
// through IY.
int move8(CgContext& cx, CgOperand* const items[4], const int32_t*) {
  CgOperand dst = *items[0], src = *items[1];
  for (CgOperand* o : {&dst, &src})
    if (o->mode == am::INDEXED && o->value < -128) {
      CgOperand iy{}, base{};
      iy.isOperand = base.isOperand = 1;
      iy.mode = am::REGDIR;
      iy.reg = &cx.registers[reg::IY];
      base.mode = am::REG_PLUS;
      base.reg = &cx.registers[reg::IX];
      base.value = -128;
      gen_instr(cx, ins::LEA, {&iy, &base});
      o->reg = &cx.registers[reg::IY];
      o->value += 128;
    }
  gen_instr(cx, ins::LD, {&dst, &src});
  return 0;
}

struct Spilling : Gcolor {
  // p is wanted while B, C, D and E all hold values; it only moves values.
  void build(int32_t frame) {
    set_expansion_routine(cx, op::scalarMOVE8, move8);
    pseudo("p", 13);
    emit("LD %p, A\nNOP\nNOP\nLD A, %p\nLD (IX+1), A");
    number();
    items = instructions();
    for (CgInstr* e : items) e->line = uint16_t(10 * e->number);
    live("p", 1, 4);
    for (const char* r : {"B", "C", "D", "E"}) live(R(r), 1, 5);
    cx.frameSize = frame;
    ASSERT_EQ(colour_status(), -999) << console();
  }
};

TEST_F(Spilling, ARegisterThatOnlyMovesValuesBecomesAFrameSlot) {
  build(-120);
  EXPECT_EQ(colour("p"), "(uncoloured)");
  EXPECT_EQ(listing(), "LD\t(IX+%FFFFFF87),A\nNOP\nNOP\nLD\tA,(IX+%FFFFFF87)\nLD\t(IX+%1),A\n");
  EXPECT_EQ(cx.frameSize, -121);
}

TEST_F(Spilling, ASlotOutOfReachOfIxIsNotAMemoryOperand) {
  build(-128);
  // p takes a neighbour's register, whose value waits in a slot meanwhile.
  EXPECT_NE(colour("p"), "(uncoloured)");
  std::string out = listing();
  EXPECT_EQ(out.find("%FFFFFF7F)"), std::string::npos) << out;
  int spills = 0, unspills = 0;
  for (CgInstr* e = cx.sections[code].first; e; e = e->next) {
    if (e->kind != CgInstr::Instruction) continue;
    bool marked = false;
    for (int i = 0; i < e->operandCount; ++i) {
      spills += (e->operands[i]->opFlags & 0x200) != 0;
      unspills += (e->operands[i]->opFlags & 0x400) != 0;
      marked = marked || (e->operands[i]->opFlags & 0x600);
    }
    // Each carries the line and number of the instruction it serves.
    if (marked) {
      EXPECT_TRUE(e->number == 1 || e->number == 4) << printed(e);
      EXPECT_EQ(e->line, 10 * e->number) << printed(e);
    }
  }
  EXPECT_GT(spills, 0) << out;
  EXPECT_GT(unspills, 0) << out;
  EXPECT_EQ(m.spillInstructions, spills + unspills);
  EXPECT_NE(out.find("\t; spill"), std::string::npos) << out;
  EXPECT_NE(out.find("\t; unspill"), std::string::npos) << out;
  EXPECT_LT(cx.frameSize, -128);
}

// Spill code against a run of the code it leaves: straight-line 8-bit
// moves and additions between registers and frame slots, as listing()
// prints them. A slot read before anything was written to it reads as EEh.
struct SpillRuns : Spilling {
  std::map<std::string, int> regs;
  std::map<int32_t, int> frame;
  int& at(const std::string& op) {
    if (op.rfind("(IX+%", 0) == 0) {
      int32_t d = int32_t(std::stoul(op.substr(5, op.size() - 6), nullptr, 16));
      return frame.try_emplace(d, 0xEE).first->second;
    }
    return regs.at(op);
  }
  void run(const std::string& code) {
    std::istringstream in(code);
    for (std::string line; std::getline(in, line);) {
      std::string mnemonic = line.substr(0, line.find('\t'));
      if (mnemonic == "NOP") continue;
      std::string ops = line.substr(mnemonic.size() + 1);
      ops = ops.substr(0, ops.find('\t'));
      std::string dst = ops.substr(0, ops.find(',')), src = ops.substr(ops.find(',') + 1);
      if (mnemonic == "LD") at(dst) = at(src);
      else if (mnemonic == "ADD") at(dst) = (at(dst) + at(src)) & 0xFF;
      else FAIL() << line;
    }
  }
  // Colours the function, runs it with A = 11h, B = 22h, C = 33h, D = 44h,
  // E = 55h; false when colouring stopped.
  bool colour_and_run() {
    set_expansion_routine(cx, op::scalarMOVE8, move8);
    cx.frameSize = -3;
    if (colour_status() != -999) return false;
    regs = {{"A", 0x11}, {"B", 0x22}, {"C", 0x33}, {"D", 0x44}, {"E", 0x55}};
    run(listing());
    return true;
  }
};

TEST_F(SpillRuns, AValueReadBeforeItsWriteInRangeOrderUsesTheSlotTheWriteFilled) {
  // The later range comes first in the list: p's read is met before its write.
  pseudo("p", 13);
  emit("LD %p, A\nNOP\nNOP\nLD A, %p\nLD (IX+1), A");
  number();
  items = instructions();
  live("p", 1, 2);
  live("p", 4, 4);
  for (const char* r : {"B", "C", "D", "E"}) live(R(r), 1, 5);
  ASSERT_TRUE(colour_and_run()) << console();
  EXPECT_EQ(frame[1], 0x11) << listing();
  EXPECT_EQ(regs, (std::map<std::string, int>{{"A", 0x11}, {"B", 0x22}, {"C", 0x33}, {"D", 0x44}, {"E", 0x55}}))
      << listing();
}

TEST_F(SpillRuns, ANeighbourColouredThroughSpillCodeKeepsItsValueWhenDisplaced) {
  // p takes a busy register through spill code, so its value lives in its
  // slot; q then takes p's register, and what the register holds around
  // q's instructions must not land in p's slot.
  pseudo("p", 13);
  pseudo("q", 13);
  emit("LD %p, A\nLD %q, A\nADD A, %q\nNOP\nADD A, %p\nLD (IX+1), A");
  number();
  items = instructions();
  for (const char* r : {"B", "C", "D", "E"}) live(R(r), 1, 6);
  live("p", 1, 5, 9);
  live("q", 2, 3, 1);
  ASSERT_TRUE(colour_and_run()) << console();
  ASSERT_EQ(colour("q"), colour("p"));
  EXPECT_EQ(frame[1], 0x33) << listing();
  EXPECT_EQ(regs, (std::map<std::string, int>{{"A", 0x33}, {"B", 0x22}, {"C", 0x33}, {"D", 0x44}, {"E", 0x55}}))
      << listing();
}

TEST_F(SpillRuns, ReadersThatLoadTheBusyRegistersWholeLetTheValueTakeOne) {
  // Every register p may take is busy, and every reader but one loads one
  // of them from p: the value the register held dies there, so p may sit in
  // it for that reader.
  pseudo("p", 13);
  emit("LD %p, A\nLD B, %p\nADD A, %p\nLD C, %p\nLD D, %p\nLD E, %p\nNOP");
  number();
  items = instructions();
  live("p", 1, 6);
  for (const char* r : {"B", "C", "D", "E"}) live(R(r), 1, 7);
  ASSERT_TRUE(colour_and_run()) << console();
  EXPECT_EQ(regs, (std::map<std::string, int>{{"A", 0x22}, {"B", 0x11}, {"C", 0x11}, {"D", 0x11}, {"E", 0x11}}))
      << listing();
}

// Spill slots are shared by values that never live together: the frame
// grows by what lives at once, not by every value ever spilled.
struct SharedSlots : SpillRuns {
  // Two values that only move bytes, each kept in the frame while B, C, D
  // and E are busy; their ranges as given.
  void build(int pFrom, int pTo, int qFrom, int qTo) {
    pseudo("p", 13);
    pseudo("q", 13);
    emit("LD %p, A\nLD %q, B\nLD A, %p\nLD (IX+1), A\nLD A, %q\nLD (IX+2), A\nNOP");
    number();
    items = instructions();
    for (const char* r : {"B", "C", "D", "E"}) live(R(r), 1, 7);
    live("p", pFrom, pTo);
    live("q", qFrom, qTo);
  }
};

TEST_F(SharedSlots, ValuesThatLiveTogetherKeepSlotsOfTheirOwn) {
  build(1, 3, 2, 5);
  ASSERT_TRUE(colour_and_run()) << console();
  EXPECT_EQ(listing(),
            "LD\t(IX+%FFFFFFFC),A\nLD\t(IX+%FFFFFFFB),B\nLD\tA,(IX+%FFFFFFFC)\nLD\t(IX+%1),A\n"
            "LD\tA,(IX+%FFFFFFFB)\nLD\t(IX+%2),A\nNOP\n");
  EXPECT_EQ(cx.frameSize, -5);
  EXPECT_EQ(frame[1], 0x11) << listing();
  EXPECT_EQ(frame[2], 0x22) << listing();
}

TEST_F(SharedSlots, ValuesThatNeverLiveTogetherShareASlot) {
  // p lives over 1-3 only (what 2 loads into q is not read), q over 5 after
  // B is reloaded into it: the instructions are the same, the ranges apart.
  pseudo("p", 13);
  pseudo("q", 13);
  emit("LD %p, A\nNOP\nLD A, %p\nLD (IX+1), A\nLD %q, B\nLD A, %q\nLD (IX+2), A\nNOP");
  number();
  items = instructions();
  for (const char* r : {"B", "C", "D", "E"}) live(R(r), 1, 8);
  live("p", 1, 3);
  live("q", 5, 6);
  ASSERT_TRUE(colour_and_run()) << console();
  // Before, each had a slot of its own: (IX-4) and (IX-5), a frame of 5.
  EXPECT_EQ(listing(),
            "LD\t(IX+%FFFFFFFC),A\nNOP\nLD\tA,(IX+%FFFFFFFC)\nLD\t(IX+%1),A\n"
            "LD\t(IX+%FFFFFFFC),B\nLD\tA,(IX+%FFFFFFFC)\nLD\t(IX+%2),A\nNOP\n");
  EXPECT_EQ(cx.frameSize, -4);
  EXPECT_EQ(frame[1], 0x11) << listing();
  EXPECT_EQ(frame[2], 0x22) << listing();
}

TEST_F(Spilling, APointerFreesHlByItsHighByteWhenNothingElseFits) {
  // p may take HL or IY; H is busy and p's reader reads IY. Only H's parent
  // HL is left: H's value waits in a slot around p's instructions.
  set_expansion_routine(cx, op::scalarMOVE8, move8);
  pseudo("p", 6);
  emit("LD %p, (IX+3)\nLD A, (%p)\nLD (IY+1), %p\nLD (IX+1), H");
  number();
  items = instructions();
  live("p", 1, 3);
  for (const char* r : {"H", "IY"}) live(R(r), 1, 4);
  cx.frameSize = -3;
  ASSERT_EQ(colour_status(), -999) << console();
  EXPECT_EQ(colour("p"), "HL");
  EXPECT_EQ(listing(),
            "LD\t(IX+%FFFFFFFC),H\t; spill\n"
            "LD\tHL,(IX+%3)\n"
            "LD\t(IX+%FFFFFFFB),H\t; spill\n"
            "LD\tH,(IX+%FFFFFFFC)\t; unspill\n"
            "LD\t(IX+%FFFFFFFC),H\t; spill\n"
            "LD\tH,(IX+%FFFFFFFB)\t; unspill\n"
            "LD\tA,(HL)\n"
            "LD\tH,(IX+%FFFFFFFC)\t; unspill\n"
            "LD\t(IX+%FFFFFFFC),H\t; spill\n"
            "LD\tH,(IX+%FFFFFFFB)\t; unspill\n"
            "LD\t(IY+%1),HL\n"
            "LD\tH,(IX+%FFFFFFFC)\t; unspill\n"
            "LD\t(IX+%1),H\n");
}

// An 8-bit product as code selection writes it: the two bytes of a 24-bit
// pair are loaded one at a time, the pair multiplied by MLT, and the low
// byte of the product read back alone. The second byte comes from C, the
// last use of the value in BC, while DE and HL hold values throughout, so
// the pair has to take a busy register through spill code. The listing
// runs on a byte model of the registers and the frame: the product must
// come out and the other registers keep their values.
struct PairSpillRuns : Spilling, ::testing::WithParamInterface<int> {
  std::map<std::string, int> regs;  // bytes: A B C D E H L and the upper bytes BCU DEU HLU
  std::map<int32_t, int> frame;
  static int32_t displacement(const std::string& op) {
    return int32_t(std::stoul(op.substr(5, op.size() - 6), nullptr, 16));
  }
  // The bytes of a register, low first.
  static std::vector<std::string> bytes_of(const std::string& r) {
    if (r.size() == 2 && r != "IX" && r != "IY") return {r.substr(1, 1), r.substr(0, 1), r + "U"};
    return {r};
  }
  int& byte_at(int32_t d) { return frame.try_emplace(d, 0xEE).first->second; }
  void run(const std::string& code) {
    std::istringstream in(code);
    for (std::string line; std::getline(in, line);) {
      std::string mnemonic = line.substr(0, line.find('\t'));
      if (mnemonic == "NOP") continue;
      std::string ops = line.substr(mnemonic.size() + 1);
      ops = ops.substr(0, ops.find('\t'));
      if (mnemonic == "MLT") {
        std::vector<std::string> b = bytes_of(ops);
        int product = regs.at(b[0]) * regs.at(b[1]);
        regs[b[0]] = product & 0xFF;
        regs[b[1]] = product >> 8;
        regs[b[2]] = 0;
        continue;
      }
      ASSERT_EQ(mnemonic, "LD") << line;
      std::string dst = ops.substr(0, ops.find(',')), src = ops.substr(ops.find(',') + 1);
      bool toFrame = dst.rfind("(IX+%", 0) == 0, fromFrame = src.rfind("(IX+%", 0) == 0;
      std::vector<std::string> reg = bytes_of(toFrame ? src : dst);
      for (size_t i = 0; i < reg.size(); ++i) {
        if (toFrame) byte_at(displacement(dst) + int32_t(i)) = regs.at(reg[i]);
        else if (fromFrame) regs[reg[i]] = byte_at(displacement(src) + int32_t(i));
        else regs[reg[i]] = regs.at(bytes_of(src)[i]);
      }
    }
  }
};

// The last instruction DE and HL are live at: the value p displaces dies at
// the product (as in the program that showed the fault), or lives on past
// the read of the product's byte, when it is reloaded between the two.
TEST_P(PairSpillRuns, APairBuiltAByteAtATimeKeepsBothBytesAcrossSpillCode) {
  const int busyUntil = GetParam();
  CgOperand& p = pseudo("p", 14);
  CgOperand& h = pseudo("h", 16);
  CgOperand& l = pseudo("l", 16);
  CONSTRAN(cx, NEXT, h, &l);
  CONSTRAN(cx, SON, p, &l);
  CONSTRAN(cx, SON, p, &h);
  emit("LD BC, (IX+6)\nLD %h, (IX+3)\nLD %l, C\nMLT %p\nLD (IX+1), %l\nNOP");
  number();
  items = instructions();
  live(R("BC"), 1, 3);
  for (const char* r : {"DE", "HL"}) live(R(r), 1, busyUntil);
  live("p", 2, 5);
  live("h", 2, 4);
  live("l", 3, 5);
  set_expansion_routine(cx, op::scalarMOVE8, move8);
  cx.frameSize = -3;
  ASSERT_EQ(colour_status(), -999) << console();
  const std::string out = listing();
  ASSERT_NE(out.find("; spill"), std::string::npos) << out;
  regs = {{"A", 0x11}, {"B", 0x22},   {"C", 0x33}, {"BCU", 0},  {"D", 0x44},
          {"E", 0x55}, {"DEU", 0x66}, {"H", 0x77}, {"L", 0x88}, {"HLU", 0x99}};
  frame = {{3, 0x13}, {6, 0x0B}, {7, 0x01}, {8, 0x00}};
  run(out);
  EXPECT_EQ(frame[1], 0x13 * 0x0B) << out;  // D1h
  if (busyUntil < 6) return;
  for (auto [r, v] :
       std::map<std::string, int>{{"D", 0x44}, {"E", 0x55}, {"DEU", 0x66}, {"H", 0x77}, {"L", 0x88}, {"HLU", 0x99}})
    EXPECT_EQ(regs[r], v) << r << "\n" << out;
}

INSTANTIATE_TEST_SUITE_P(DisplacedValue, PairSpillRuns, ::testing::Values(4, 6));

// Every register p may take is busy: BC, HL and A throughout, DE with q
// (coloured first), E on its own later. p takes E through spill code,
// displacing E's own value, which lives only later; q's low byte lives in
// E meanwhile and must come through p's write of E (random program 105
// lost it and compared a 0 for 1).
struct ByteInAPair : PairSpillRuns {
  // Colours q into DE and p into E through spill code and runs the listing
  // on the byte model, q's value at IX+3 and p's at IX+6: q comes out whole
  // at IX+9, E's own value at IX+15 and p at IX+1. Answers the listing.
  std::string colour_and_run() {
    set_expansion_routine(cx, op::scalarMOVE8, move8);
    cx.frameSize = -3;
    EXPECT_EQ(colour_status(), -999) << console();
    EXPECT_EQ(colour("q"), "DE");
    EXPECT_EQ(colour("p"), "E");
    if (HasFailure()) return {};
    const std::string out = listing();
    regs = {{"A", 0x11}, {"B", 0x22},   {"C", 0x33}, {"BCU", 0},  {"D", 0x44},
            {"E", 0x55}, {"DEU", 0x66}, {"H", 0x77}, {"L", 0x88}, {"HLU", 0x99}};
    frame = {{3, 0x31}, {4, 0x32}, {5, 0x33}, {6, 0x60}, {12, 0xC0}};
    run(out);
    EXPECT_EQ(frame[9], 0x31) << out;
    EXPECT_EQ(frame[10], 0x32) << out;
    EXPECT_EQ(frame[11], 0x33) << out;
    EXPECT_EQ(frame[15], 0xC0) << out;
    EXPECT_EQ(frame[1], 0x60) << out;
    return out;
  }
};

TEST_F(ByteInAPair, AValueInTheWholePairOutlivesTheByteTakenThroughSpillCode) {
  pseudo("q", 14);
  pseudo("p", 16);
  emit("LD %q, (IX+3)\nLD %p, (IX+6)\nNOP\nLD (IX+9), %q\nLD E, (IX+12)\nLD (IX+15), E\nLD (IX+1), %p\nNOP");
  number();
  items = instructions();
  live("q", 1, 4, 9);
  live("p", 2, 7);
  for (const char* r : {"BC", "HL", "A"}) live(R(r), 1, 8);
  live(R("E"), 5, 6);
  colour_and_run();
}

// The same with q live around a read of p: reloading p's value into E
// for the read must not leave q with p's byte.
TEST_F(ByteInAPair, AValueInTheWholePairOutlivesAReadOfTheByte) {
  pseudo("q", 14);
  pseudo("p", 16);
  emit(
      "LD %p, (IX+6)\nLD %q, (IX+3)\nLD (IX+1), %p\nNOP\nLD (IX+9), %q\nLD E, (IX+12)\nLD (IX+15), E\n"
      "LD (IX+2), %p\nNOP");
  number();
  items = instructions();
  live("q", 2, 5, 9);
  live("p", 1, 8);
  for (const char* r : {"BC", "HL", "A"}) live(R(r), 1, 9);
  live(R("E"), 6, 7);
  const std::string out = colour_and_run();
  EXPECT_EQ(frame[2], 0x60) << out;
}

// q and p may take BC or DE only. BC holds a value throughout that both
// are loaded from, so neither can borrow it, and DE's own value lives only
// at the end: q takes DE through spill code, and its value waits in its
// slot, in DE only at its own instructions. p, live in between, takes DE
// from q: at p's instructions DE holds nothing of q's, and nothing is saved
// around them for q. The listing runs on the byte model: both values come
// out, and so do BC and DE's own.
struct SlotHome : PairSpillRuns {};

TEST_F(SlotHome, AValueColouredThroughSpillCodeIsNotSavedAroundAnotherValuesInstructions) {
  pseudo("q", 0);
  pseudo("p", 0);
  emit(
      "LD %q, BC\nLD %p, BC\nNOP\nLD (IX+9), %p\nLD DE, (IX+18)\nLD (IX+12), %q\nLD (IX+21), DE\n"
      "LD (IX+24), BC");
  number();
  items = instructions();
  live(R("BC"), 1, 8);
  live(R("DE"), 5, 7);
  live("q", 1, 6, 9);
  live("p", 2, 4);
  set_expansion_routine(cx, op::scalarMOVE24, move8);
  cx.frameSize = -3;
  ASSERT_EQ(colour_status(), -999) << console();
  ASSERT_EQ(colour("q"), "DE");
  ASSERT_EQ(colour("p"), "DE");
  const std::string out = listing();
  // Slots for q, p and DE's own value; none for q's value around p's.
  EXPECT_EQ(out,
            "LD\tDE,BC\nLD\t(IX+%FFFFFFFA),DE\t; spill\n"
            "LD\tDE,BC\nLD\t(IX+%FFFFFFF4),DE\t; spill\n"
            "NOP\n"
            "LD\tDE,(IX+%FFFFFFF4)\t; unspill\nLD\t(IX+%9),DE\n"
            "LD\tDE,(IX+%12)\n"
            "LD\t(IX+%FFFFFFF7),DE\t; spill\nLD\tDE,(IX+%FFFFFFFA)\t; unspill\nLD\t(IX+%C),DE\n"
            "LD\tDE,(IX+%FFFFFFF7)\t; unspill\n"
            "LD\t(IX+%15),DE\nLD\t(IX+%18),BC\n");
  EXPECT_EQ(cx.frameSize, -12);
  regs = {{"A", 0x11}, {"B", 0x22},   {"C", 0x33}, {"BCU", 0x44}, {"D", 0x55},
          {"E", 0x66}, {"DEU", 0x77}, {"H", 0x88}, {"L", 0x99},   {"HLU", 0xAA}};
  frame = {{18, 0x12}, {19, 0x34}, {20, 0x56}};
  run(out);
  for (int32_t at : {9, 12, 24}) {
    EXPECT_EQ(frame[at], 0x33) << at << "\n" << out;
    EXPECT_EQ(frame[at + 1], 0x22) << at << "\n" << out;
    EXPECT_EQ(frame[at + 2], 0x44) << at << "\n" << out;
  }
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(frame[21 + i], frame[18 + i]) << out;
}

}  // namespace
}  // namespace velmora::cg
