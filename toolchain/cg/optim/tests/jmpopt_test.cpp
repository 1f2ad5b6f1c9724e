// Jump optimisation on operation lists written as text, one operation per
// "; "-separated item:
//   L1:            the label operation of local label L1 (U1: a label of the
//                  function's intermediate file, a goto's or the front end's;
//                  X1: an exported one, which is never removed)
//   JUMP L1        and BEQ/BNE (scalar branches), TSET/TRESET (8-bit bit
//                  tests, label in slot 2): jumps that count one use of L1
//   CASE           a computed jump; MOVE, RETURN, DEBUG as they are
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "optim_fixture.h"

namespace velmora::cg {
namespace {

using testing::OptimFixture;

struct Jmpopt : OptimFixture {
  struct Name {
    const char* text;
    int number;
  };
  static constexpr Name kNames[] = {{"JUMP", op::JUMP},
                                    {"BEQ", 242},
                                    {"BNE", 243},
                                    {"TSET", 234},
                                    {"TRESET", 235},
                                    {"CASE", op::CASE},
                                    {"MOVE", op::scalarMOVE8},
                                    {"RETURN", op::RETURN},
                                    {"DEBUG", op::DEBUG}};

  ir::IrSymbol* label(const std::string& name) {
    ir::IrSymbol* l = sym(name);
    if (name[0] == 'L') l->flags |= ir::lf::LOCAL;
    if (name[0] == 'X') l->flags |= ir::lf::EXPORT;
    return l;
  }

  void build(const std::string& text) {
    std::istringstream in(text);
    CgOperand a = reg("A"), bit = imm(3);
    for (std::string item; std::getline(in, item, ';');) {
      item = trim(item);
      if (item.back() == ':') {
        CgOperand l = addr(label(item.substr(0, item.size() - 1)));
        l.symbol->definingItem = gen_op(cx, op::LABEL, {&l});
        continue;
      }
      std::string mnemonic = item.substr(0, item.find(' '));
      int number = -1;
      for (const Name& n : kNames)
        if (mnemonic == n.text) number = n.number;
      ASSERT_GE(number, 0) << item;
      if (number == op::DEBUG) {
        CgOpArgs args;
        args.text = ".LINE 1";
        gen_op(cx, op::DEBUG, args);
      } else if (item.find(' ') != std::string::npos) {
        CgOperand l = addr(label(item.substr(item.find(' ') + 1)));
        ++l.symbol->uses;
        if (number == 234 || number == 235) gen_op(cx, number, {&a, &bit, &l});
        else gen_op(cx, number, {&l});
      } else if (number == op::CASE) {
        gen_op(cx, number, {&a, &bit, &bit});
      } else if (number == op::scalarMOVE8) {
        gen_op(cx, number, {&a, &a});
      } else {
        gen_op(cx, number, {});
      }
    }
  }

  std::string text() {
    std::string out;
    for (CgOperation* o = m.head; o; o = o->next) {
      if (!out.empty()) out += "; ";
      if (o->number == op::LABEL) {
        out += std::string(o->operands[0]->symbol->name) + ":";
        continue;
      }
      for (const Name& n : kNames)
        if (o->number == n.number) out += n.text;
      if (is_jump_operation(o) && o->number != op::CASE)
        out += std::string(" ") + o->operands[label_slot(o)]->symbol->name;
    }
    // The list is linked both ways and its tail is right.
    CgOperation* last = nullptr;
    for (CgOperation* o = m.head; o; o = o->next) {
      EXPECT_EQ(o->prev, last);
      last = o;
    }
    EXPECT_EQ(m.tail, last);
    return out;
  }
};

TEST_F(Jmpopt, TidiesTheJumpsOfAnOperationList) {
  struct Case {
    const char* before;
    const char* after;
    const char* uses;  // label=count after the run
  } cases[] = {
      // A jump to the next label goes, and the label when unused.
      {"MOVE; JUMP L1; L1:; RETURN", "MOVE; RETURN", "L1=0"},
      {"JUMP L1; DEBUG; L1:; L2:; RETURN", "DEBUG; RETURN", "L1=0"},
      // A branch over a jump becomes the opposite branch.
      {"BEQ L1; JUMP L2; L1:; MOVE; L2:; RETURN", "BNE L2; MOVE; L2:; RETURN", "L1=0 L2=1"},
      {"TSET L1; JUMP L2; L1:; MOVE; L2:; RETURN", "TRESET L2; MOVE; L2:; RETURN", "L1=0 L2=1"},
      // Jump chains: to the label the target jumps to, but not to itself.
      {"JUMP L1; MOVE; L1:; JUMP L2; MOVE; L2:; RETURN", "JUMP L2; MOVE; JUMP L2; MOVE; L2:; RETURN", "L2=2"},
      {"JUMP L1; MOVE; L1:; JUMP L1", "JUMP L1; MOVE; L1:; JUMP L1", "L1=2"},
      // A jump to a run of labels moves to the last of them.
      {"JUMP L1; MOVE; L1:; L2:; L3:; MOVE; RETURN", "JUMP L3; MOVE; L3:; MOVE; RETURN", "L1=0 L2=0 L3=1"},
      // A RETURN right after a jump goes.
      {"JUMP L1; RETURN; MOVE; L1:; RETURN", "JUMP L1; MOVE; L1:; RETURN", "L1=1"},
      // After a jump, an unused local label goes with the code up to the
      // next label, DEBUG kept; exported labels always stay.
      {"JUMP X2; L9:; MOVE; DEBUG; MOVE; X2:; RETURN", "DEBUG; X2:; RETURN", "X2=0"},
      {"JUMP X2; X9:; MOVE; X2:; RETURN", "JUMP X2; X9:; MOVE; X2:; RETURN", "X9=0"},
      {"CASE; L1:; MOVE; X2:; RETURN", "CASE; X2:; RETURN", ""},
      {"MOVE; L1:; MOVE; RETURN", "MOVE; MOVE; RETURN", ""},
      // The labels of the intermediate file go like local ones once unused
      // (a goto to the next line, the front end's return label).
      {"MOVE; JUMP U1; U1:; RETURN", "MOVE; RETURN", "U1=0"},
      {"JUMP U2; U9:; MOVE; U2:; RETURN", "RETURN", "U2=0 U9=0"},
      {"BEQ U1; U2:; MOVE; U1:; RETURN", "BEQ U1; MOVE; U1:; RETURN", "U1=1"},
      // A branch followed by a label it does not name stays.
      {"BEQ L1; X2:; MOVE; L1:; RETURN", "BEQ L1; X2:; MOVE; L1:; RETURN", "L1=1"},
      // A loop of jumps settles.
      {"L1:; JUMP L2; MOVE; L2:; JUMP L1", "L1:; JUMP L1; MOVE; JUMP L1", "L1=2 L2=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    for (CgOperation* o = m.head; o;) o = free_operation(o);
    m.head = m.tail = nullptr;
    symbols.clear();
    build(c.before);
    jmpopt(cx);
    EXPECT_EQ(text(), c.after);
    std::istringstream uses(c.uses);
    for (std::string u; uses >> u;)
      EXPECT_EQ(std::to_string(symbols.at(u.substr(0, u.find('=')))->uses), u.substr(u.find('=') + 1)) << u;
  }
}

TEST_F(Jmpopt, InvertingSwapsEachPairOfBranches) {
  const int pairs[][2] = {{234, 235}, {236, 237}, {238, 239}, {240, 241}, {242, 243}, {244, 247},
                          {245, 246}, {248, 251}, {249, 250}, {252, 253}, {254, 257}, {255, 256}};
  CgOperand l = addr(label("L1"));
  for (const auto& p : pairs)
    for (int side = 0; side < 2; ++side) {
      CgOperation* o = gen_op(cx, p[side], {&l, &l, &l});
      invert_branch(cx, o);
      EXPECT_EQ(o->number, p[1 - side]);
      EXPECT_STREQ(o->descriptor->name, operation_rows()[p[1 - side]].name);
    }
  CgOperation* jump = gen_op(cx, op::JUMP, {&l});
  invert_branch(cx, jump);
  EXPECT_EQ(jump->number, op::JUMP);
}

// What an operation list does: the MOVEs it runs, by their line, for
// branches that go by their own line and the number of MOVEs run so far
// (a branch and its opposite disagree, wherever jmpopt moves them).
std::string trace(const CgMachine& m) {
  std::map<const IrSymbol*, CgOperation*> at;
  for (CgOperation* o = m.head; o; o = o->next)
    if (o->number == op::LABEL) at[o->operands[0]->symbol] = o;
  std::string out;
  int moves = 0;
  CgOperation* o = m.head;
  for (int steps = 0; o; ++steps) {
    if (steps > 10000) return out + " loops";
    if (moves >= 100) return out + " ...";
    CgOperation* next = o->next;
    const bool holds = (o->line * 7 + moves * 13) % 3 == 0;
    const IrSymbol* target = is_jump_operation(o) ? o->operands[label_slot(o)]->symbol : nullptr;
    switch (o->number) {
      case op::scalarMOVE8: out += " " + std::to_string(o->line), ++moves; break;
      case op::RETURN: return out + " return";
      case op::JUMP: next = at.at(target); break;
      case 242:
      case 234:
        if (holds) next = at.at(target);
        break;
      case 243:
      case 235:
        if (!holds) next = at.at(target);
        break;
      default: break;
    }
    o = next;
  }
  return out + " end";
}

// Random lists of MOVEs, jumps, branches, labels (local or not), DEBUG and
// RETURN operations do the same after jmpopt; no label counts fewer uses
// than the jumps that name it.
TEST_F(Jmpopt, RandomListsDoTheSameAfterwards) {
  int shorter = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (CgOperation* o = m.head; o;) o = free_operation(o);
    m.head = m.tail = nullptr;
    symbols.clear();
    const int items = 10 + pick(20), labels = 1 + pick(6);
    std::vector<int> labelAt(static_cast<size_t>(labels));
    for (int& at : labelAt) at = pick(items);
    std::string names;
    CgOperand a = reg("A"), bit = imm(1);
    auto name = [&](int k) { return std::string(k % 3 ? "L" : k % 2 ? "U" : "X") + std::to_string(k); };
    for (int i = 0; i < items; ++i) {
      for (int k = 0; k < labels; ++k)
        if (labelAt[size_t(k)] == i) {
          cx.line = 1000 + k;
          CgOperand l = addr(label(name(k)));
          l.symbol->definingItem = gen_op(cx, op::LABEL, {&l});
          names += " " + name(k) + ":";
        }
      cx.line = i + 1;
      // Now and then a branch over a jump to the label that comes next.
      int over = -1;
      for (int k = 0; k < labels; ++k)
        if (labelAt[size_t(k)] == i + 1 && pick(2)) over = k;
      CgOperand l = addr(label(name(over >= 0 ? over : pick(labels))));
      const int kind = over >= 0 ? 8 + pick(8) : pick(20);
      if (kind < 8) {
        gen_op(cx, op::scalarMOVE8, {&a, &a});
        names += " MOVE";
      } else if (kind < 16) {
        static constexpr int kJumps[] = {op::JUMP, op::JUMP, op::JUMP, 242, 243, 234, 235};
        const int number = kJumps[pick(7)];
        ++l.symbol->uses;
        if (number == 234 || number == 235) gen_op(cx, number, {&a, &bit, &l});
        else gen_op(cx, number, {&l});
        names += " " + std::to_string(number) + ">" + l.symbol->name;
        if (over >= 0) {
          CgOperand j = addr(label(name(pick(labels))));
          ++j.symbol->uses;
          gen_op(cx, op::JUMP, {&j});
          names += std::string(" 228>") + j.symbol->name;
        }
      } else if (kind < 18) {
        CgOpArgs args;
        args.text = ".LINE 1";
        gen_op(cx, op::DEBUG, args);
        names += " DEBUG";
      } else {
        gen_op(cx, op::RETURN, {});
        names += " RETURN";
      }
    }
    gen_op(cx, op::RETURN, {});
    SCOPED_TRACE(names);
    const std::string before = trace(m);
    int count = 0;
    for (CgOperation* o = m.head; o; o = o->next) ++count;
    jmpopt(cx);
    const std::string after = text();
    EXPECT_EQ(trace(m), before) << after;
    std::map<const IrSymbol*, int> named;
    for (CgOperation* o = m.head; o; o = o->next) {
      if (is_jump_operation(o)) ++named[o->operands[label_slot(o)]->symbol];
      --count;
    }
    for (const auto& [l, n] : named) EXPECT_GE(l->uses, n) << l->name << "\n" << after;
    shorter += count > 0;
  }
  EXPECT_GT(shorter, 150);
}

}  // namespace
}  // namespace velmora::cg
