// What keeps a long function linear, each against a plain form of the same
// work:
// - mdiopt's walk of a long block goes back to a checkpoint after a rule
//   deleted an instruction it had passed; the code it leaves is what walks
//   from the block's end leave, for long random blocks of rule patterns,
//   also where the walk's renames give registers new relations;
// - record_register_use places a range beside the last one or at either
//   end of the list without searching it; the lists are those the search
//   of the whole list builds (a model of it here), for random sequences of
//   ranges shaped as the walks record them and for random ones;
// - the interference sweep and the range indexes answer as comparing every
//   pair of records and every pair of ranges does.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>

#include "dataflow.h"
#include "interference.h"
#include "optim_fixture.h"

namespace velmora::cg {
namespace {

using testing::OptimFixture;

struct Fixture : OptimFixture {
  void TestBody() override {}
};

// Snippets of code the rules before and after allocation rewrite, some
// deleting an instruction below the one they are tried on.
const char* const kSnippets[] = {
    "LD B, C\nLD C, B\nLD (IX+2), C",
    "LD (@x), A\nLD A, (@x)\nLD (IX+1), A",
    "LD DE, (IX+3)\nLD HL, DE\nADD HL, BC\nLD (IX+6), HL",
    "LD HL, 5\nPUSH HL\nPOP BC\nLD HL, 2\nADD HL, BC\nLD (IX+1), HL",
    "PUSH DE\nPOP HL\nLD (IX+3), HL",
    "LD DE, HL\nLD HL, 7\nADD HL, DE\nLD (IX+3), HL",
    "INC A\nLD (IX+4), A",
    "LD B, C\nLD (IX+2), B",
    "LD A, 0\nLD (IX+5), A",
    "PUSH BC\nLD A, 1\nPOP BC\nLD (IX+1), A",
    "LD A, (IX+7)\nADD A, B\nLD (IX+7), A",
    "LD HL, (IX+9)\nLD (@y), HL\nLD HL, (@y)\nLD (IX+12), HL",
};

std::string long_block(uint32_t seed, int snippets) {
  std::mt19937 rng(seed);
  std::string code;
  for (int k = 0; k < snippets; ++k)
    code += std::string(kSnippets[std::uniform_int_distribution<size_t>(0, std::size(kSnippets) - 1)(rng)]) + "\n";
  return code + "RET\n";
}

std::string compiled(const std::string& code, bool checkpoints, size_t* wentBack) {
  Fixture f;
  f.m.flow_tables().checkpoints = checkpoints;
  f.emit(code);
  f.all_phases();
  *wentBack = f.m.flow_tables().wentBack;
  return f.listing();
}

// The same with moves between byte temporaries whose destination carries a
// relation to a third one, read at the block's end: coalescing such a move
// gives the source the relation, and the third the inverse, in the middle
// of a walk, which goes back to a checkpoint only below every instruction
// naming one of them.
std::string compiled_with_relations(uint32_t seed, int snippets, bool checkpoints, size_t* wentBack) {
  Fixture f;
  f.m.flow_tables().checkpoints = checkpoints;
  std::mt19937 rng(seed);
  std::string code, tail;
  for (int k = 0; k < snippets; ++k) {
    if (k % 5 == 2) {
      const std::string n = std::to_string(k), s = "s" + n, d = "d" + n, x = "x" + n;
      f.pseudo(s, 16);
      f.pseudo(x, 16);
      CONSTRAN(f.cx, NOT_SAME, f.pseudo(d, 16), &f.pseudos.at(x));
      code += "LD %" + s + ", (IX+3)\nLD %" + d + ", %" + s + "\nLD A, %" + d + "\nADD A, %" + d + "\nLD (IX+4), A\n";
      code += "LD %" + x + ", (IX+5)\n";
      tail += "LD A, %" + x + "\nADD A, %" + x + "\nLD (IX+6), A\n";
      continue;
    }
    code += std::string(kSnippets[std::uniform_int_distribution<size_t>(0, std::size(kSnippets) - 1)(rng)]) + "\n";
  }
  f.emit(code + tail + "RET\n");
  f.all_phases();
  *wentBack = f.m.flow_tables().wentBack;
  return f.listing();
}

TEST(LongBlocks, GoingBackToACheckpointLeavesWhatWalksFromTheEndLeave) {
  size_t total = 0;
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    const std::string code = long_block(seed, 300);
    size_t back = 0, none = 0;
    const std::string fromCheckpoints = compiled(code, true, &back);
    const std::string fromTheEnd = compiled(code, false, &none);
    EXPECT_EQ(none, 0u);
    total += back;
    ASSERT_EQ(fromCheckpoints, fromTheEnd) << "seed " << seed;
  }
  // The blocks made the walks go back often enough to mean something.
  EXPECT_GT(total, 100u);
}

TEST(LongBlocks, RenamesThatAddRelationsLeaveWhatWalksFromTheEndLeave) {
  size_t total = 0;
  for (uint32_t seed : {5u, 6u, 7u}) {
    size_t back = 0, none = 0;
    const std::string fromCheckpoints = compiled_with_relations(seed, 300, true, &back);
    const std::string fromTheEnd = compiled_with_relations(seed, 300, false, &none);
    EXPECT_EQ(none, 0u);
    total += back;
    ASSERT_EQ(fromCheckpoints, fromTheEnd) << "seed " << seed;
  }
  EXPECT_GT(total, 100u);
}

// --- live ranges

// The range list as record_register_use built it by searching the whole
// list: the first range that meets from..to, lies next to it or shares an
// end with it takes it; else it goes before the first range beginning at
// or before it.
struct ModelList {
  std::list<std::pair<CgInstr*, CgInstr*>> ranges;
  void add(CgInstr* from, CgInstr* to) {
    if (from->number > to->number) std::swap(from, to);
    const int f = from->number, t = to->number;
    for (auto& r : ranges) {
      const int s = r.first->number, e = r.second->number;
      if (s <= f && t <= e) {
      } else if (f <= s && e <= t) {
        r = {from, to};
      } else if (f >= s && f <= e && t > e) {
        r.second = to;
      } else if (f < s && t >= s && t <= e) {
        r.first = from;
      } else if (next_instruction(to) == r.first) {
        r.first = from;
      } else if (prev_instruction(from) == r.second) {
        r.second = to;
      } else if (r.first == from) {
        if (t > e) r.second = to;
      } else if (r.second == to) {
        if (f < s) r.first = from;
      } else {
        continue;
      }
      return;
    }
    auto at = ranges.begin();
    while (at != ranges.end() && at->first->number > f) ++at;
    ranges.insert(at, {from, to});
  }
};

std::string text_of(const CgRegisterUse* u) {
  std::string s;
  for (const CgLiveRange* r = u->ranges; r; r = r->next)
    s += "[" + std::to_string(r->first->number) + "," + std::to_string(r->last->number) + "]";
  return s;
}
std::string text_of(const ModelList& m) {
  std::string s;
  for (const auto& [first, last] : m.ranges)
    s += "[" + std::to_string(first->number) + "," + std::to_string(last->number) + "]";
  return s;
}

struct Ranges : ::testing::Test {
  Fixture f;
  std::vector<CgInstr*> at;  // the instructions, by position
  Ranges() {
    std::string code;
    for (int k = 0; k < 400; ++k) code += "LD (IX+1), A\n";
    f.emit(code + "RET\n");
    f.number();
    at = f.instructions();
  }
  ~Ranges() override { free_register_uses(f.cx, f.m.uses); }
};

TEST_F(Ranges, AreKeptAsASearchOfTheWholeListKeepsThem) {
  std::mt19937 rng(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const int n = int(at.size());
  for (int shape = 0; shape < 7; ++shape) {
    CgRegisterUse* u = new_register_use(f.cx, reg::A);
    ModelList model;
    int point = n - 1;  // a walk's place, moving up
    for (int k = 0; k < 600; ++k) {
      int from = 0, to = 0;
      switch (shape) {
        case 0:  // a backward walk: short ranges one above the other
          point = std::max(1, point - 1 - pick(3));
          from = point - pick(2);
          to = point + pick(3);
          break;
        case 1:  // the same with a range to the end now and then (a value live out)
          point = std::max(1, point - 1 - pick(3));
          from = point - pick(2);
          to = pick(6) == 0 ? n - 1 : point + pick(3);
          break;
        case 2: {  // blocks in order, each walked backwards
          const int block = (k / 20) * 20 % (n - 25);
          from = block + 19 - (k % 20) - pick(2);
          to = from + pick(3);
          break;
        }
        case 5:  // a backward walk that goes back down now and then, meeting its ranges again
          point = pick(8) == 0 ? std::min(n - 2, point + 5 + pick(6)) : std::max(1, point - 1 - pick(2));
          from = point - pick(2);
          to = point + pick(3);
          break;
        case 6:  // single instructions anywhere: many lie next to one another
          from = to = pick(n);
          break;
        default:  // anywhere, sharing ends and lying next to others
          from = pick(n);
          to = std::min(n - 1, from + pick(shape == 3 ? 4 : 40));
          break;
      }
      from = std::clamp(from, 0, n - 1);
      to = std::clamp(to, 0, n - 1);
      record_register_use(f.cx, reg::A, at[size_t(from)], at[size_t(to)], 1, 0, nullptr, u);
      model.add(at[size_t(from)], at[size_t(to)]);
      if (k % 50 == 0 || k == 599) {
        ASSERT_EQ(text_of(u), text_of(model)) << "shape " << shape << " range " << k;
      }
    }
  }
}

// A long list of single instructions two apart, made in a shuffled order so
// that most ranges are searched for; then each gap's neighbour before or
// after it joins the one next to it, wherever that stands in the list.
TEST_F(Ranges, JoinTheRangeNextToThemInALongList) {
  std::mt19937 rng(3);
  const int n = int(at.size());
  for (int side = 0; side < 2; ++side) {
    CgRegisterUse* u = new_register_use(f.cx, reg::A);
    ModelList model;
    std::vector<int> points, joining;
    for (int p = 0; p + 2 < n; p += 3) {
      points.push_back(p);
      joining.push_back(side == 0 ? p + 2 : p + 1);  // next to p + 3, or to p
    }
    std::shuffle(points.begin(), points.end(), rng);
    std::shuffle(joining.begin(), joining.end(), rng);
    for (const std::vector<int>* list : {&points, &joining})
      for (int p : *list) {
        record_register_use(f.cx, reg::A, at[size_t(p)], at[size_t(p)], 1, 0, nullptr, u);
        model.add(at[size_t(p)], at[size_t(p)]);
      }
    ASSERT_EQ(text_of(u), text_of(model)) << "side " << side;
  }
}

// --- interference

TEST_F(Ranges, MeetAndAreCompatibleAsComparingEveryPairFinds) {
  std::mt19937 rng(11);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const int n = int(at.size());
  std::vector<CgRegisterUse*> records;
  for (int k = 0; k < 60; ++k) {
    // Fixed records with many short ranges, pseudo-like ones with a few;
    // ends shared and ranges next to each other on purpose.
    auto* u = new CgRegisterUse{};
    const int ranges = k % 6 == 0 ? 40 : 1 + pick(3);
    for (int r = 0; r < ranges; ++r) {
      const int from = k % 6 == 0 ? (r * n / ranges + pick(3)) % n : pick(n);
      const int to = std::min(n - 1, from + (pick(4) == 0 ? pick(60) : pick(3)));
      u->ranges = new CgLiveRange{at[size_t(from)], at[size_t(to)], nullptr, u->ranges};
    }
    records.push_back(u);
  }
  auto meet = [](const CgRegisterUse* a, const CgRegisterUse* b) {
    for (const CgLiveRange* x = a->ranges; x; x = x->next)
      for (const CgLiveRange* y = b->ranges; y; y = y->next)
        if (std::max(x->first->number, y->first->number) <= std::min(x->last->number, y->last->number)) return true;
    return false;
  };
  const std::vector<std::vector<uint32_t>> meeting = meeting_records(records);
  RangeIndexes indexes;
  int incompatible = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    std::vector<uint32_t> expected;
    for (size_t j = 0; j < records.size(); ++j)
      if (j != i && meet(records[i], records[j])) expected.push_back(uint32_t(j));
    EXPECT_EQ(meeting[i], expected) << "record " << i;
    for (size_t j = 0; j < records.size(); ++j) {
      if (j == i) continue;
      const bool plain = ranges_compatible(records[i], records[j]);
      EXPECT_EQ(indexes.compatible(records[i], records[j]), plain) << i << " and " << j;
      incompatible += !plain;
    }
  }
  EXPECT_GT(incompatible, 100);
  for (CgRegisterUse* u : records) {
    for (CgLiveRange* r = u->ranges; r;) {
      CgLiveRange* next = r->next;
      delete r;
      r = next;
    }
    delete u;
  }
}

}  // namespace
}  // namespace velmora::cg
