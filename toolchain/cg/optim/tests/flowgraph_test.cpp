// The flow graph: blocks cut at labels, jumps, returns and calls; their
// successors and predecessors; dominators; loop depths; liveness.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "optim_fixture.h"

namespace velmora::cg {
namespace {

using testing::OptimFixture;

struct FlowGraph : OptimFixture {
  CgBlock* graph = nullptr;
  ~FlowGraph() override { free_flow_graph(graph); }
  std::vector<CgBlock*> build(const std::string& text) {
    emit(text);
    number();
    graph = build_flow_graph(cx, code);
    std::vector<CgBlock*> blocks;
    for (CgBlock* b = graph; b; b = b->next) blocks.push_back(b);
    return blocks;
  }
  std::vector<int> depths() {
    std::vector<int> out;
    for (CgBlock* b = graph; b; b = b->next) out.push_back(b->loopDepth);
    return out;
  }
  std::string set_names(const RegisterSet& s) {
    std::string out;
    for (int n = 1; n < 54; ++n)
      if (s.test(n)) out += (out.empty() ? "" : ",") + std::string(cx.registers[n].name);
    return out;
  }
};

TEST_F(FlowGraph, AStraightFunctionIsOneBlockWithoutSuccessors) {
  auto b = build("LD A, 1\nLD B, A\nRET");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]->successor1, nullptr);
  EXPECT_EQ(b[0]->successor2, nullptr);
  EXPECT_EQ(b[0]->loopDepth, 0);
}

TEST_F(FlowGraph, BlocksEndAtJumpsCallsAndLabels) {
  auto b = build(
      "LD A, 1\n"
      "CP A, 2\n"
      "JR Z, L2\n"  // block 0: conditional jump two blocks ahead
      "CALL _f\n"   // block 1: a call ends its block
      "L1:\n"       // block 2
      "LD A, 3\n"
      "L2:\n"  // block 3
      "RET");
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0]->successor1, b[3]);
  EXPECT_EQ(b[0]->successor2, b[1]);
  EXPECT_EQ(b[1]->successor1, b[2]);
  EXPECT_EQ(b[2]->successor1, b[3]);
  EXPECT_EQ(b[3]->successor1, nullptr);
  ASSERT_EQ(b[3]->predecessors.size(), 2u);
  EXPECT_EQ(b[3]->predecessors[0], b[0]);
  EXPECT_EQ(b[3]->predecessors[1], b[2]);
}

TEST_F(FlowGraph, LoopDepthsCountBackEdges) {
  // A block jumping to its own label: a loop of that block alone.
  build("LD A, 0\nL1:\nINC A\nJR NZ, L1\nRET");
  EXPECT_EQ(depths(), (std::vector<int>{0, 1, 0}));
  free_flow_graph(graph);
  graph = nullptr;
  cx.sections[code].first = cx.sections[code].last = nullptr;

  // Nested loops: the inner blocks 2, the outer-only ones 1.
  build(
      "LD B, 0\n"
      "OUTER:\n"
      "LD C, 0\n"
      "INNER:\n"
      "INC C\n"
      "JR NZ, INNER\n"
      "INC B\n"
      "JR NZ, OUTER\n"
      "RET");
  EXPECT_EQ(depths(), (std::vector<int>{0, 1, 2, 1, 0}));
}

TEST_F(FlowGraph, AHeaderWithTwoBackEdgesCountsTwice) {
  build(
      "LD A, 0\n"
      "TOP:\n"
      "INC A\n"
      "JR Z, TOP\n"
      "DEC B\n"
      "JR NZ, TOP\n"
      "RET");
  EXPECT_EQ(depths(), (std::vector<int>{0, 2, 1, 0}));
}

// Each case: the predecessors of blocks 0..n-1, then for every block the
// blocks that dominate it.
TEST_F(FlowGraph, DominatorsAreThoseOnEveryPathFromAStart) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> pred;
    std::vector<std::vector<int>> dominatedBy;
  } cases[] = {
      // 0 -> 1, 0 -> 2, 1 -> 2
      {"diamond half", {{}, {0}, {0, 1}}, {{0}, {0, 1}, {0, 2}}},
      // 0 -> 1 -> 2 -> 1 (a loop), 2 -> 3; the entry's own predecessor 3 is not followed
      {"loop", {{3}, {0, 2}, {1}, {2}}, {{0}, {0, 1}, {0, 1, 2}, {0, 1, 2, 3}}},
      // 2 has no predecessors: a start of its own, dominating 3 alone
      {"second start", {{}, {0}, {}, {2}, {1, 3}}, {{0}, {0, 1}, {2}, {2, 3}, {4}}},
      // 2 and 3 only reach each other: every block dominates them
      {"unreached cycle", {{}, {0, 3}, {3}, {2}}, {{0}, {0, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}}},
      // a longer way round does not count: 0 -> 1 -> 2 -> 3 and 0 -> 3
      {"shortcut", {{}, {0}, {1}, {0, 2}}, {{0}, {0, 1}, {0, 1, 2}, {0, 3}}},
  };
  for (const Case& c : cases) {
    int n = int(c.pred.size());
    DominatorTree tree;
    compute_dominators(tree, c.pred, n);
    for (int i = 0; i < n; ++i) {
      std::vector<int> by;
      for (int j = 0; j < n; ++j)
        if (tree.dominates(j, i)) by.push_back(j);
      EXPECT_EQ(by, c.dominatedBy[size_t(i)]) << c.name << ", block " << i;
    }
  }
}

// The dominators of every block as sets, refined from "all blocks" until
// they hold: slow, but with nothing in common with the tree's own way.
std::vector<std::vector<bool>> dominator_sets(const std::vector<std::vector<int>>& pred) {
  size_t n = pred.size();
  auto starts = [&](size_t i) { return i == 0 || pred[i].empty(); };
  std::vector<std::vector<bool>> dom(n, std::vector<bool>(n, true));
  for (size_t i = 0; i < n; ++i)
    if (starts(i)) {
      dom[i].assign(n, false);
      dom[i][i] = true;
    }
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < n; ++i) {
      if (starts(i)) continue;
      std::vector<bool> d(n, true);
      for (int p : pred[i])
        for (size_t j = 0; j < n; ++j) d[j] = d[j] && dom[size_t(p)][j];
      d[i] = true;
      if (d != dom[i]) {
        dom[i] = d;
        changed = true;
      }
    }
  }
  return dom;
}

// Random graphs of up to 60 blocks, sparse and dense, with loops, more
// than one start, unreached parts and edges into the entry: dominance and
// the immediate dominators agree with the sets.
TEST(Dominators, RandomGraphsAgreeWithTheDominatorSets) {
  std::mt19937 rng(20261230);
  for (int round = 0; round < 3000; ++round) {
    int n = 1 + int(rng() % 60);
    int edges = int(rng() % unsigned(3 * n + 1));
    std::vector<std::vector<int>> pred(static_cast<size_t>(n));
    for (int e = 0; e < edges; ++e) {
      int to = int(rng() % unsigned(n)), from = int(rng() % unsigned(n));
      // Mostly forward edges, so that most blocks are reached from the entry.
      if (rng() % 4 != 0 && from > to) std::swap(from, to);
      pred[size_t(to)].push_back(from);
    }
    for (auto& l : pred) {
      std::sort(l.begin(), l.end());
      l.erase(std::unique(l.begin(), l.end()), l.end());
    }
    std::vector<std::vector<bool>> sets = dominator_sets(pred);
    // What a start reaches, the entry's own predecessors left out.
    std::vector<bool> reached(size_t(n), false);
    for (bool grew = true; grew;) {
      grew = false;
      for (int i = 0; i < n; ++i) {
        bool r = i == 0 || pred[size_t(i)].empty();
        for (int p : pred[size_t(i)]) r = r || (i != 0 && reached[size_t(p)]);
        if (r && !reached[size_t(i)]) reached[size_t(i)] = grew = true;
      }
    }
    DominatorTree tree;
    compute_dominators(tree, pred, n);
    for (int i = 0; i < n; ++i) {
      int strict = 0, expected;
      for (int j = 0; j < n; ++j) {
        ASSERT_EQ(tree.dominates(j, i), bool(sets[size_t(i)][size_t(j)]))
            << "round " << round << ": does " << j << " dominate " << i;
        if (j != i && sets[size_t(i)][size_t(j)]) ++strict;
      }
      if (i == 0 || pred[size_t(i)].empty()) {
        expected = -1;
      } else if (!reached[size_t(i)]) {
        expected = -2;
      } else {
        // The strict dominator with one strict dominator fewer of its own;
        // none when two starts reach the block.
        expected = -1;
        for (int j = 0; j < n; ++j)
          if (j != i && sets[size_t(i)][size_t(j)]) {
            int own = 0;
            for (int k = 0; k < n; ++k) own += k != j && sets[size_t(j)][size_t(k)];
            if (own == strict - 1) expected = j;
          }
      }
      ASSERT_EQ(tree.idom[size_t(i)], expected) << "round " << round << ", block " << i;
    }
  }
}

// An else-if chain: test k falls through to test k + 1 or goes to its arm,
// and every arm and the last test join in one block. Every test is
// dominated by the one before, every arm by its test, the join by the
// first test alone; built in time for many thousands of links.
TEST(Dominators, ALongElseIfChainJoinsUnderItsFirstTest) {
  const int links = 20000;
  // Blocks: test k is 2k, its arm 2k + 1, the join 2 * links.
  const int join = 2 * links;
  std::vector<std::vector<int>> pred(size_t(join) + 1);
  for (int k = 0; k < links; ++k) {
    if (k > 0) pred[size_t(2 * k)].push_back(2 * k - 2);
    pred[size_t(2 * k + 1)].push_back(2 * k);
    pred[size_t(join)].push_back(2 * k + 1);
  }
  pred[size_t(join)].push_back(join - 2);
  std::sort(pred[size_t(join)].begin(), pred[size_t(join)].end());
  DominatorTree tree;
  compute_dominators(tree, pred, join + 1);
  EXPECT_EQ(tree.idom[0], -1);
  for (int k = 1; k < links; ++k) ASSERT_EQ(tree.idom[size_t(2 * k)], 2 * k - 2) << "test " << k;
  for (int k = 0; k < links; ++k) ASSERT_EQ(tree.idom[size_t(2 * k + 1)], 2 * k) << "arm " << k;
  EXPECT_EQ(tree.idom[size_t(join)], 0);
  EXPECT_TRUE(tree.dominates(join - 2, join - 1));
  EXPECT_FALSE(tree.dominates(join - 2, join));
}

// A loop whose predecessor walk needs more than 199 block ids pending at
// once is too large for the optimiser.
TEST_F(FlowGraph, ALoopTooLargeForTheWorkStackEndsTheRun) {
  auto loop = [&](int predecessors) {
    std::string text = "HEAD:\nNOP\n";
    for (int k = 0; k < predecessors; ++k) text += "P" + std::to_string(k) + ":\nJR BODY\n";
    text += "BODY:\nJR HEAD\n";
    return text;
  };
  build(loop(199));
  EXPECT_EQ(graph->loopDepth, 1);
  free_flow_graph(graph);
  graph = nullptr;
  cx.sections[code].first = cx.sections[code].last = nullptr;
  cx.line = 7;
  EXPECT_EQ(exit_status([&] { build(loop(200)); }), -1);
  EXPECT_NE(console().find("Internal Error(2000) On line 7 of \"t.c\""), std::string::npos) << console();
}

TEST_F(FlowGraph, LivenessFollowsReadsBeforeWrites) {
  auto b = build(
      "LD A, B\n"  // block 0 reads B, writes A
      "JR Z, L2\n"
      "LD C, 1\n"  // block 1 writes C, nobody reads it
      "L2:\n"
      "LD (@x), A\n"  // block 2 reads A
      "RET");
  for (CgBlock* x : b) clear_block_sets(cx, x);
  // The sets mdiopt's walk would leave.
  b[0]->use.set(reg::B);
  b[0]->def.set(reg::A);
  b[1]->def.set(reg::C);
  b[2]->use.set(reg::A);
  solve_liveness(cx, graph);
  EXPECT_EQ(set_names(b[0]->liveIn), "B");
  EXPECT_EQ(set_names(b[0]->liveOut), "A");
  EXPECT_EQ(set_names(b[1]->liveIn), "A");
  EXPECT_EQ(set_names(b[1]->liveOut), "A");
  EXPECT_EQ(set_names(b[2]->liveOut), "");
}

// A pseudo register that a block reads on a path where nothing wrote it
// (as the rest of a pair whose bytes are written one at a time is) is live from
// its first write on, not from the function's entry; a fixed register read
// that way comes into the function and stays live from the entry.
TEST_F(FlowGraph, APseudoRegisterIsLiveOnlyWhereSomePathWroteIt) {
  pseudo("p", 16);
  auto b = build(
      "LD A, 1\n"  // block 0 writes neither
      "JR Z, L2\n"
      "LD %p, (IX+3)\n"  // block 1 writes p
      "L2:\n"
      "LD (IX+4), %p\n"  // block 2 reads p and B
      "LD (IX+5), B\n"
      "RET");
  ASSERT_EQ(b.size(), 3u);
  for (CgBlock* x : b) clear_block_sets(cx, x);
  const int p = register_number(pseudos.at("p").reg);
  b[0]->def.set(reg::A);
  b[1]->def.set(p);
  b[2]->use.set(p);
  b[2]->use.set(reg::B);
  solve_liveness(cx, graph);
  EXPECT_FALSE(b[0]->liveIn.test(p));
  EXPECT_FALSE(b[0]->liveOut.test(p));
  EXPECT_TRUE(b[1]->liveOut.test(p));
  EXPECT_TRUE(b[2]->liveIn.test(p));
  EXPECT_EQ(set_names(b[0]->liveIn), "B");
  EXPECT_EQ(set_names(b[1]->liveIn), "B");
}

TEST_F(FlowGraph, AComputedJumpReachesEveryBlockItIsAPredecessorOf) {
  auto b = build("JP (HL)\nL1:\nRET\nL2:\nRET\nL3:\nRET");
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0]->endsInComputedJump, 1);
  for (CgBlock* x : b) clear_block_sets(cx, x);
  b[1]->use.set(reg::A);
  b[2]->use.set(reg::B);
  b[3]->use.set(reg::C);
  // L1 and L2 have the jump as their first predecessor, L3 as its third:
  // what L3 reads is live at the jump all the same.
  b[3]->predecessors = {b[1], b[2], b[0]};
  solve_liveness(cx, graph);
  EXPECT_EQ(set_names(b[0]->liveOut), "A,B,C");
}

// A dispatch through a case table (a computed jump, or the call of a case
// routine, with the table right after it) reaches every label the table
// names, also a label that other code falls into: what that label's block
// reads is live at the dispatch, and a value loaded before the label is not
// there when the dispatch jumps to it.
struct CaseTableGraph : FlowGraph {
  void check(const char* dispatch) {
    emit(std::string("LD HL, 5\n") + dispatch + "\nTAB:");
    for (const char* target : {"L1", "L3"}) EMIT(cx, ".DEFINE_PASSTHRU", {"\tDW24\t%s\t\n", target});
    auto b = build(
        "L1:\n"  // block 2: named by the table, nothing else reaches it
        "RET\n"
        "L2:\n"  // block 3: only falls into L3
        "LD A, 1\n"
        "L3:\n"  // block 4: falls in from L2, and named by the table
        "LD (@x), A\n"
        "RET");
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0]->endsInComputedJump, 1);
    for (int target : {2, 4}) {
      const auto& p = b[size_t(target)]->predecessors;
      EXPECT_NE(std::find(p.begin(), p.end(), b[0]), p.end()) << "block " << target;
    }
    for (CgBlock* x : b) clear_block_sets(cx, x);
    b[0]->def.set(reg::HL);
    b[3]->def.set(reg::A);
    b[4]->use.set(reg::A);
    solve_liveness(cx, graph);
    EXPECT_EQ(set_names(b[0]->liveOut), "A");
  }
};

TEST_F(CaseTableGraph, AComputedJumpIsAPredecessorOfEveryTarget) { check("JP (HL)"); }
TEST_F(CaseTableGraph, ACaseRoutineCallIsAPredecessorOfEveryTarget) { check("CALL __case8"); }

}  // namespace
}  // namespace velmora::cg
