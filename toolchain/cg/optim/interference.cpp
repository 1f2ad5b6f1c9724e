// Which live ranges meet: the sweep over all ranges and the per-record
// range indexes of interference.h.
#include "interference.h"

namespace velmora::cg {

IntervalIndex::IntervalIndex(std::vector<Entry> entries) : entries_(std::move(entries)) {
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.first != b.first ? a.first < b.first : a.last < b.last; });
  while (size_ < entries_.size()) size_ *= 2;
  latest_.assign(2 * size_, INT_MIN);
  for (size_t i = 0; i < entries_.size(); ++i) latest_[size_ + i] = entries_[i].last;
  for (size_t n = size_ - 1; n > 0; --n) latest_[n] = std::max(latest_[2 * n], latest_[2 * n + 1]);
}

namespace {

std::vector<IntervalIndex::Entry> raw_entries(const CgRegisterUse* u) {
  std::vector<IntervalIndex::Entry> out;
  for (const CgLiveRange* r = u->ranges; r; r = r->next) out.push_back({r->first->number, r->last->number, r});
  return out;
}

// The ranges by their first and last, a range that begins right after the
// one before it ends joined to it.
std::vector<IntervalIndex::Entry> joined_entries(const CgRegisterUse* u) {
  std::vector<std::pair<int, int>> all;
  for (const CgLiveRange* r = u->ranges; r; r = r->next) all.push_back({r->first->number, r->last->number});
  std::sort(all.begin(), all.end());
  std::vector<IntervalIndex::Entry> out;
  for (const auto& [first, last] : all) {
    if (!out.empty() && out.back().last + 1 == first) out.back().last = last;
    else out.push_back({first, last, nullptr});
  }
  return out;
}

}  // namespace

RangeIndex::RangeIndex(const CgRegisterUse* u) : raw(raw_entries(u)), joined(joined_entries(u)) {}

const RangeIndex& RangeIndexes::of(const CgRegisterUse* u) {
  std::unique_ptr<RangeIndex>& index = indexes_[u];
  if (!index) index = std::make_unique<RangeIndex>(u);
  return *index;
}

bool RangeIndexes::compatible(const CgRegisterUse* a, const CgRegisterUse* b) {
  // Compatible when the ranges meet nowhere, or at one instruction where
  // one record's range ends and the other's begins, the lists joined where
  // a range runs on into the next touching only end to start.
  int total = 0;
  const CgLiveRange *mx = nullptr, *my = nullptr;  // the one pair that meets, when only one does
  meeting_pairs(a, b, [&](const CgLiveRange* x, const CgLiveRange* y) {
    int lo = std::max(x->first->number, y->first->number), hi = std::min(x->last->number, y->last->number);
    total += std::max(0, hi - lo + 1);
    mx = x;
    my = y;
    return total > 1;
  });
  if (total > 1) return false;
  if (total == 0) return true;
  const int xf = mx->first->number, xl = mx->last->number, yf = my->first->number, yl = my->last->number;
  if (xl != yf && xf != yl) return false;
  if (xf == yf || xl == yl) {
    const IntervalIndex& ja = of(a).joined;
    const IntervalIndex& jb = of(b).joined;
    const IntervalIndex& small = ja.entries().size() <= jb.entries().size() ? ja : jb;
    const IntervalIndex& large = &small == &ja ? jb : ja;
    for (const IntervalIndex::Entry& p : small.entries())
      if (large.any_meeting(p.first, p.last,
                            [&](const IntervalIndex::Entry& q) { return !(p.last == q.first || q.last == p.first); }))
        return false;
  }
  return true;
}

std::vector<std::vector<uint32_t>> meeting_records(const std::vector<CgRegisterUse*>& records) {
  struct Span {
    int first, last;
    uint32_t owner;
  };
  std::vector<Span> all;
  for (size_t i = 0; i < records.size(); ++i)
    for (const CgLiveRange* r = records[i]->ranges; r; r = r->next)
      all.push_back({r->first->number, r->last->number, uint32_t(i)});
  std::sort(all.begin(), all.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
  // Each range meets those begun before it that are still live where it begins.
  std::vector<std::vector<uint32_t>> meets(records.size());
  std::vector<Span> live;
  for (const Span& s : all) {
    for (size_t k = 0; k < live.size();) {
      if (live[k].last < s.first) {
        live[k] = live.back();
        live.pop_back();
        continue;
      }
      if (live[k].owner != s.owner) {
        meets[s.owner].push_back(live[k].owner);
        meets[live[k].owner].push_back(s.owner);
      }
      ++k;
    }
    live.push_back(s);
  }
  for (std::vector<uint32_t>& m : meets) {
    std::sort(m.begin(), m.end());
    m.erase(std::unique(m.begin(), m.end()), m.end());
  }
  return meets;
}

}  // namespace velmora::cg
