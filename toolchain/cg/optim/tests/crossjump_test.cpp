// Cross jumping and redundant-load removal on finished instruction lists
// with their flow graph.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "optim_fixture.h"

namespace velmora::cg {
namespace {

using testing::OptimFixture;

struct LatePhases : OptimFixture {
  CgBlock* graph = nullptr;
  ~LatePhases() override { free_flow_graph(graph); }

  void reset() {
    free_flow_graph(graph);
    graph = nullptr;
    m.free_instr_list(cx);
    cx.sections[code].first = cx.sections[code].last = nullptr;
    cx.labelCounter = 0;
  }
  // The listing after the phase ran over the text, one line per entry,
  // a blank between mnemonic and operands, numbers without their mark.
  template <class Phase>
  std::string after(const std::string& text, Phase phase) {
    reset();
    lines(text);
    number();
    graph = build_flow_graph(cx, code);
    int status = exit_status([&] { phase(cx, graph); });
    EXPECT_EQ(status, -999) << console();
    std::string out = plain();
    // The list is linked both ways and its ends are right.
    CgInstr* last = nullptr;
    for (CgInstr* e = cx.sections[code].first; e; e = e->next) {
      EXPECT_EQ(e->prev, last);
      last = e;
    }
    EXPECT_EQ(cx.sections[code].last, last);
    return out;
  }
  // The text's lines; one that starts with "asm " is inline assembly.
  void lines(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (line.rfind("asm ", 0) == 0) emit_asm_text(cx, ("\t" + line.substr(4) + "\n").c_str());
      else emit(line);
      at = end + 1;
    }
  }
  std::string plain() {
    std::string out;
    for (char c : listing())
      if (c != '%') out += c == '\t' ? ' ' : c;
    return out;
  }
  std::string cross(const std::string& text) {
    return after(text, [](CgContext& c, CgBlock* g) { cross_jump(c, g); });
  }
  std::string loads(const std::string& text) {
    return after(text, [](CgContext& c, CgBlock* g) { reaching_definitions(c, g); });
  }
};

// Two blocks continue into L3; the first jumps there, the second falls in.
constexpr const char* kTwoLoads =
    "JR Z, L2\n"
    "LD A, 1\n"
    "LD B, 2\n"
    "LD C, 3\n"
    "JMP L3\n"
    "L2:\n"
    "LD A, 4\n"
    "LD B, 2\n"
    "LD C, 3\n"
    "L3:\n"
    "RET\n";

TEST_F(LatePhases, CrossJumpingSharesTheCommonTailOfTwoBlocks) {
  EXPECT_EQ(cross(kTwoLoads), "JR Z,L2\nLD A,1\nJMP L__0\nL2:\nLD A,4\nL__0:\nLD B,2\nLD C,3\nL3:\nRET\n");
  CgInstr* jump = cx.sections[code].first->next->next;
  IrSymbol* m = jump->operands[0]->symbol;
  EXPECT_EQ(m->uses, 1);
  ASSERT_NE(m->definingItem, nullptr);
  EXPECT_TRUE(is_label(static_cast<CgInstr*>(m->definingItem)));
  EXPECT_EQ(static_cast<CgInstr*>(m->definingItem)->extra.label, m);
}

TEST_F(LatePhases, CrossJumpingLeavesWhatItMustNotShare) {
  const char* cases[] = {
      // The last instructions before the jump differ.
      "JR Z, L2\nLD B, 2\nLD C, 9\nJMP L3\nL2:\nLD B, 2\nLD C, 3\nL3:\nRET\n",
      // One predecessor has two successors.
      "JR Z, L2\nLD B, 2\nJR NZ, L3\nJMP L3\nL2:\nLD B, 2\nL3:\nRET\n",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    reset();
    lines(text);
    std::string before = plain();
    EXPECT_EQ(cross(text), before);
  }
  // Inline assembly is never cut out of the jumping block: the comparison
  // ends there.
  EXPECT_EQ(cross("JR Z, L2\nLD B, 2\nasm ld a,7\nLD C, 3\nJMP L3\nL2:\nLD B, 2\nLD C, 3\nL3:\nRET\n"),
            "JR Z,L2\nLD B,2\nld a,7\nJMP L__0\nL2:\nLD B,2\nL__0:\nLD C,3\nL3:\nRET\n");
  // Reduced optimisation with debug information leaves the code alone.
  apply_option_list(cx, "218,", nullptr);  // -reduceopt
  cx.keys[key::DebugInfo] = 1;
  EXPECT_EQ(cross(kTwoLoads), "JR Z,L2\nLD A,1\nLD B,2\nLD C,3\nJMP L3\nL2:\nLD A,4\nLD B,2\nLD C,3\nL3:\nRET\n");
  cx.keys[key::DebugInfo] = 0;
  EXPECT_NE(cross(kTwoLoads).find("JMP L__0"), std::string::npos);
}

TEST_F(LatePhases, CrossJumpingStopsAtALabelAndLooksAtTwoPredecessors) {
  // The label L5 ends the comparison: only LD C,3 is shared.
  EXPECT_EQ(cross("JR Z, L2\nLD A, 1\nLD B, 2\nLD C, 3\nJMP L3\nL2:\nLD A, 1\nLD B, 2\nL5:\nLD C, 3\nL3:\nRET\n"),
            "JR Z,L2\nLD A,1\nLD B,2\nJMP L__0\nL2:\nLD A,1\nLD B,2\nL5:\nL__0:\nLD C,3\nL3:\nRET\n");
  // L3 has three predecessors; the one after it keeps its copy.
  EXPECT_EQ(cross("JR Z, L2\nLD A, 1\nLD B, 2\nJMP L3\nL2:\nLD A, 4\nLD B, 2\nL3:\nRET\nL4:\nLD B, 2\nJMP L3\n"),
            "JR Z,L2\nLD A,1\nJMP L__0\nL2:\nLD A,4\nL__0:\nLD B,2\nL3:\nRET\nL4:\nLD B,2\nJMP L3\n");
  // The block that falls in comes first: the other one is the jumping one.
  EXPECT_EQ(cross("JR Z, L4\nLD A, 1\nLD B, 2\nL3:\nRET\nL4:\nLD A, 4\nLD B, 2\nJMP L3\n"),
            "JR Z,L4\nLD A,1\nL__0:\nLD B,2\nL3:\nRET\nL4:\nLD A,4\nJMP L__0\n");
}

TEST_F(LatePhases, RedundantLoadsGo) {
  struct Case {
    const char* before;
    const char* after;  // null: unchanged
  } cases[] = {
      // The only predecessor ends with the same load.
      {"LD A, 5\nL1:\nLD A, 5\nRET", "LD A,5\nL1:\nRET\n"},
      {"LD HL, BC\nLD A, 1\nL1:\nLD HL, BC\nRET", "LD HL,BC\nLD A,1\nL1:\nRET\n"},
      // Both predecessors load it, one through a jump.
      {"JR Z, L2\nLD A, 5\nJMP L3\nL2:\nLD A, 5\nL3:\nLD A, 5\nRET",
       "JR Z,L2\nLD A,5\nJMP L3\nL2:\nLD A,5\nL3:\nRET\n"},
      // A call after the load, a move into the register after it, the same
      // value through another instruction, or a changed part of the source.
      {"LD A, 5\nCALL _f\nL1:\nLD A, 5\nRET", nullptr},
      {"LD A, 5\nLD A, B\nL1:\nLD A, 5\nRET", nullptr},
      {"LD.LIS HL, 5\nL1:\nLD HL, 5\nRET", nullptr},
      {"LD HL, BC\nLD C, 1\nL1:\nLD HL, BC\nRET", nullptr},
      {"LD HL, BC\nLD BC, 7\nL1:\nLD HL, BC\nRET", nullptr},
      // The function's entry has no predecessors.
      {"LD A, 5\nRET", nullptr},
      // One path does not load it.
      {"LD A, 5\nJR Z, L2\nLD A, 6\nL2:\nLD A, 5\nRET", nullptr},
      // Changed in its own block before the load.
      {"LD A, 5\nL1:\nINC A\nLD A, 5\nRET", nullptr},
      // An exchange writes the register through its second operand.
      {"LD HL, 5\nEX DE, HL\nL1:\nLD HL, 5\nRET", nullptr},
      // Inline assembly that writes the register, read or not.
      {"LD A, 5\nasm ld a,7\nL1:\nLD A, 5\nRET", nullptr},
      {"LD A, 5\nasm frobnicate a\nL1:\nLD A, 5\nRET", nullptr},
      // Around a loop, the block that jumps back writes the whole of L.
      {"LD L, 5\nL1:\nLD L, 5\nCP A, 3\nJR Z, L2\nL2:\nLD L, 5\nLD HL, 0\nJR NZ, L1\nRET",
       "LD L,5\nL1:\nLD L,5\nCP A,3\nJR Z,L2\nL2:\nLD HL,0\nJR NZ,L1\nRET\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    reset();
    lines(c.before);
    std::string before = plain();
    EXPECT_EQ(loads(c.before), c.after ? c.after : before);
  }
  apply_option_list(cx, "218,", nullptr);  // -reduceopt
  EXPECT_EQ(loads("LD A, 5\nL1:\nLD A, 5\nRET"), "LD A,5\nL1:\nLD A,5\nRET\n");
}

// The instruction list run as it stands, over the 8-bit registers and the
// zero flag: what the registers hold at the RET.
std::map<int, int> run(Section& section) {
  std::map<const IrSymbol*, CgInstr*> labels;
  for (CgInstr* e = section.first; e; e = e->next)
    if (is_label(e)) labels[e->extra.label] = e;
  std::map<int, int> r;
  bool zero = false;
  auto value = [&](const CgOperandImage* o) { return o->mode == am::REGDIR ? r[o->reg->number] : o->value & 0xFF; };
  CgInstr* e = section.first;
  for (int steps = 0; e && steps < 10000; ++steps) {
    CgInstr* next = e->next;
    if (e->kind == CgInstr::Instruction) {
      const CgOperandImage* const* o = e->operands;
      switch (instruction_number(e->instruction)) {
        case ins::LD: r[o[0]->reg->number] = value(o[1]); break;
        case ins::INC: zero = (r[o[0]->reg->number] = (r[o[0]->reg->number] + 1) & 0xFF) == 0; break;
        case ins::ADD: zero = (r[reg::A] = (r[reg::A] + value(o[1])) & 0xFF) == 0; break;
        case ins::CP: zero = r[reg::A] == value(o[1]); break;
        case ins::JMP: next = labels.at(o[0]->symbol); break;
        case ins::JR:
          if (o[0]->mode == 0 || (o[0]->mode == am::condition(1)) == zero) next = labels.at(o[1]->symbol);
          break;
        case ins::RET: return r;
        default: ADD_FAILURE() << "no model for " << e->instruction->mnemonic; return r;
      }
    }
    e = next;
  }
  ADD_FAILURE() << "the program does not reach its RET";
  return r;
}

// Random programs of joins whose two ways in end alike, one of them by a
// jump (laid out before the join, or after the function's RET): what they
// compute is the same after cross jumping and redundant-load removal, as
// the optimiser runs them.
TEST_F(LatePhases, RandomJoinsComputeTheSameAfterwards) {
  const char* const regs[] = {"A", "B", "C", "D", "E"};
  int shared = 0, removed = 0;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto op = [&]() -> std::string {
      std::string x = regs[pick(5)], y = regs[pick(5)];
      switch (pick(4)) {
        case 0: return "LD " + x + ", " + std::to_string(pick(4));
        case 1: return "LD " + x + ", " + y;
        case 2: return "INC " + x;
        default: return "ADD A, " + y;
      }
    };
    auto ops = [&](int n) {
      std::string out;
      for (int i = 0; i < n; ++i) out += op() + "\n";
      return out;
    };
    std::string text, outOfLine;
    for (const char* x : regs) text += std::string("LD ") + x + ", " + std::to_string(pick(4)) + "\n";
    for (int k = 0, joins = 1 + pick(3); k < joins; ++k) {
      std::string n = std::to_string(k), common = ops(pick(4));
      text += "CP A, " + std::to_string(pick(4)) + "\nJR Z, E" + n + "\n" + ops(1 + pick(2)) + common;
      if (pick(2)) {
        text += "JMP J" + n + "\nE" + n + ":\n" + ops(1 + pick(2)) + common;
      } else {
        outOfLine += "E" + n + ":\n" + ops(1 + pick(2)) + common + "JMP J" + n + "\n";
      }
      text += "J" + n + ":\n" + ops(pick(3));
    }
    text += "RET\n" + outOfLine;
    SCOPED_TRACE(text);
    reset();
    emit(text);
    std::map<int, int> expected = run(cx.sections[code]);
    size_t before = instructions().size();
    number();
    m.graph = build_flow_graph(cx, code);
    int status = exit_status([&] {
      m.cross_jump(cx);
      shared += int(before - instructions().size());
      before = instructions().size();
      m.reaching_definitions(cx);
      removed += int(before - instructions().size());
    });
    ASSERT_EQ(status, -999) << console();
    EXPECT_EQ(run(cx.sections[code]), expected) << plain();
  }
  // Both phases found work to do.
  EXPECT_GT(shared, 50);
  EXPECT_GT(removed, 5);
}

}  // namespace
}  // namespace velmora::cg
