// Jump optimisation on operation lists written as text, one operation per
// "; "-separated item:
//   L1:            the label operation of local label L1 (U1: a label of the
//                  program's own, which is never removed)
//   JUMP L1        and BEQ/BNE (scalar branches), TSET/TRESET (8-bit bit
//                  tests, label in slot 2): jumps that count one use of L1
//   CASE           a computed jump; MOVE, RETURN, DEBUG as they are
#include <gtest/gtest.h>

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
  static constexpr Name kNames[] = {{"JUMP", op::JUMP},  {"BEQ", 242},  {"BNE", 243},  {"TSET", 234},
                                    {"TRESET", 235},      {"CASE", op::CASE}, {"MOVE", op::scalarMOVE8},
                                    {"RETURN", op::RETURN}, {"DEBUG", op::DEBUG}};

  ir::IrSymbol* label(const std::string& name) {
    ir::IrSymbol* l = sym(name);
    if (name[0] == 'L') l->flags |= ir::lf::LOCAL;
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
        if (number == 234 || number == 235)
          gen_op(cx, number, {&a, &bit, &l});
        else
          gen_op(cx, number, {&l});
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
      // next label, DEBUG kept; the program's own labels always stay.
      {"JUMP U2; L9:; MOVE; DEBUG; MOVE; U2:; RETURN", "DEBUG; U2:; RETURN", "U2=0"},
      {"JUMP U2; U9:; MOVE; U2:; RETURN", "JUMP U2; U9:; MOVE; U2:; RETURN", "U9=0"},
      {"CASE; L1:; MOVE; U2:; RETURN", "CASE; U2:; RETURN", ""},
      {"MOVE; L1:; MOVE; RETURN", "MOVE; MOVE; RETURN", ""},
      // A branch followed by a label it does not name stays.
      {"BEQ L1; U2:; MOVE; L1:; RETURN", "BEQ L1; U2:; MOVE; L1:; RETURN", "L1=1"},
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

}  // namespace
}  // namespace velmora::cg
