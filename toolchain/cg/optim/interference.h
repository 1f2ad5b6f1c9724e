// Which live ranges meet, for building the interference graph of graph
// colouring without comparing every pair of register-use records, nor
// every range of one record with every range of another.
//
// meeting_records finds, in one sweep over all ranges by their first
// instruction, the records whose ranges meet; RangeIndexes keeps each
// record's ranges sorted and indexed, so that the pairs of ranges that
// meet between two records are found directly, and answers
// ranges_compatible from them. The records' ranges must not change while
// their indexes are in use.
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "optim.h"

namespace velmora::cg {

// Intervals of instruction numbers sorted by their first, each with the
// range it stands for, and the latest last of every stretch of them.
class IntervalIndex {
 public:
  struct Entry {
    int first, last;
    const CgLiveRange* range;
  };
  explicit IntervalIndex(std::vector<Entry> entries);
  // Calls f(entry) for each interval meeting lo..hi until f answers true;
  // answers whether it did.
  template <class F>
  bool any_meeting(int lo, int hi, F&& f) const {
    const size_t end = size_t(
        std::upper_bound(entries_.begin(), entries_.end(), hi, [](int h, const Entry& e) { return h < e.first; }) -
        entries_.begin());
    return visit(1, 0, size_, end, lo, f);
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  template <class F>
  bool visit(size_t node, size_t from, size_t to, size_t end, int lo, F& f) const {
    if (from >= end || latest_[node] < lo) return false;
    if (to - from == 1) return f(entries_[from]);
    const size_t mid = (from + to) / 2;
    return visit(2 * node, from, mid, end, lo, f) || visit(2 * node + 1, mid, to, end, lo, f);
  }
  std::vector<Entry> entries_;
  size_t size_ = 1;
  std::vector<int> latest_;  // a tree over the entries: the latest last below each node
};

// A record's ranges indexed as they are, and as ranges_compatible joins
// them where one runs on into the next.
struct RangeIndex {
  explicit RangeIndex(const CgRegisterUse* u);
  IntervalIndex raw;
  IntervalIndex joined;
};

class RangeIndexes {
 public:
  const RangeIndex& of(const CgRegisterUse* u);
  // The pairs of ranges that meet, x of a and y of b, each once: f(x, y)
  // until f answers true; answers whether it did.
  template <class F>
  bool meeting_pairs(const CgRegisterUse* a, const CgRegisterUse* b, F&& f) {
    const RangeIndex& ia = of(a);
    const RangeIndex& ib = of(b);
    if (ia.raw.entries().size() <= ib.raw.entries().size()) {
      for (const CgLiveRange* x = a->ranges; x; x = x->next)
        if (ib.raw.any_meeting(x->first->number, x->last->number,
                               [&](const IntervalIndex::Entry& y) { return f(x, y.range); }))
          return true;
    } else {
      for (const CgLiveRange* y = b->ranges; y; y = y->next)
        if (ia.raw.any_meeting(y->first->number, y->last->number,
                               [&](const IntervalIndex::Entry& x) { return f(x.range, y); }))
          return true;
    }
    return false;
  }
  // ranges_compatible(a, b).
  bool compatible(const CgRegisterUse* a, const CgRegisterUse* b);

 private:
  std::unordered_map<const CgRegisterUse*, std::unique_ptr<RangeIndex>> indexes_;
};

// For each record, the indexes of the records with a range meeting one of
// its own, ascending.
std::vector<std::vector<uint32_t>> meeting_records(const std::vector<CgRegisterUse*>& records);

}  // namespace velmora::cg
