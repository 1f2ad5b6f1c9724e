// Register bit sets: one bit per register number, most significant bit
// first (register n is bit 0x80 >> n % 8 of byte n / 8), as the register
// allocator, the optimisers and the instruction semantic routines combine
// them byte by byte.
//
// The fixed sets of the machine description (class masks, default sets,
// call argument sets) are 7-byte arrays; the sets that may also hold pseudo
// registers are RegisterSets of the register set size. A RegisterSet grows
// when a register beyond it is added (pseudo registers made since it was
// sized), so no bit is ever written outside it; a test beyond it is false.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velmora::cg {

inline bool bitset_test(const uint8_t* set, int n) { return n >= 0 && (set[n >> 3] & (0x80 >> (n & 7))) != 0; }
inline void bitset_set(uint8_t* set, int n) { set[n >> 3] |= uint8_t(0x80 >> (n & 7)); }
inline void bitset_clear(uint8_t* set, int n) { set[n >> 3] &= uint8_t(~(0x80 >> (n & 7))); }
// Calls f(n) for every register n whose bit is set in byte i of a set
// (`bits`), lowest first: the highest bit set is the lowest register.
template <class F>
void for_each_bit(int i, uint8_t bits, F&& f) {
  for (unsigned rest = bits; rest;) {
    int b = __builtin_clz(rest) - 24;
    rest &= ~(0x80u >> b);
    f(i * 8 + b);
  }
}

// The bytes that may hold bits are listed (or, when there are many, the set
// counts as full), so that the wide, mostly empty sets of a file with many
// pseudo registers are cleared, combined and scanned over the bytes in use.
class RegisterSet {
 public:
  static constexpr int kMinBytes = 7;
  explicit RegisterSet(int bytes = kMinBytes) : bytes_(size_t(std::max(bytes, kMinBytes)), 0) {}
  // A copy of a fixed 7-byte set.
  static RegisterSet of(const uint8_t* fixed, int bytes = kMinBytes) {
    RegisterSet s(bytes);
    s.copy_fixed(fixed);
    return s;
  }

  int bytes() const { return int(bytes_.size()); }
  const uint8_t* data() const { return bytes_.data(); }
  // Writing through data() makes every byte one that may hold bits.
  uint8_t* data() {
    make_full();
    return bytes_.data();
  }
  // Calls f(i) for every byte i that may hold bits, in ascending order.
  template <class F>
  void for_each_byte(F&& f) const {
    if (full_) {
      for (int i = 0; i < bytes(); ++i) f(i);
      return;
    }
    sort_listed();
    for (int i : listed_) f(i);
  }
  void resize(int bytes) {
    int size = std::max(bytes, kMinBytes);
    if (size < this->bytes() && !full_)
      listed_.erase(std::remove_if(listed_.begin(), listed_.end(), [&](int i) { return i >= size; }), listed_.end());
    bytes_.resize(size_t(size), 0);
  }

  bool test(int n) const { return n >= 0 && n < bytes() * 8 && bitset_test(bytes_.data(), n); }
  void set(int n) {
    // The common case, a byte already in use, without the bookkeeping.
    if (n >= 0 && size_t(n >> 3) < bytes_.size() && (full_ || bytes_[size_t(n >> 3)])) {
      bitset_set(bytes_.data(), n);
      return;
    }
    if (n < 0) return;
    if (n >= bytes() * 8) resize(n / 8 + 1);
    note(n >> 3);
    bitset_set(bytes_.data(), n);
  }
  void clear(int n) {
    if (n >= 0 && n < bytes() * 8) bitset_clear(bytes_.data(), n);
  }

  void zero() {
    if (full_)
      std::fill(bytes_.begin(), bytes_.end(), uint8_t(0));
    else
      for (int i : listed_) bytes_[size_t(i)] = 0;
    listed_.clear();
    full_ = false;
    sorted_ = true;
  }
  void fill() {
    std::fill(bytes_.begin(), bytes_.end(), uint8_t(0xFF));
    make_full();
  }
  // The first 7 bytes from a fixed set, the rest left as they are.
  void copy_fixed(const uint8_t* fixed) {
    for (int i = 0; i < kMinBytes; ++i) {
      if (fixed[i]) note(i);
      bytes_[size_t(i)] = fixed[i];
    }
  }
  void copy(const RegisterSet& o) {
    if (o.bytes() != bytes() || o.full_) {
      *this = o;
      return;
    }
    zero();
    for (int i : o.listed_) bytes_[size_t(i)] = o.bytes_[size_t(i)];
    listed_ = o.listed_;
    sorted_ = o.sorted_;
  }
  void or_with(const RegisterSet& o) {
    if (o.bytes() > bytes()) resize(o.bytes());
    o.for_each_byte([&](int i) {
      if (!o.bytes_[size_t(i)]) return;
      note(i);
      bytes_[size_t(i)] |= o.bytes_[size_t(i)];
    });
  }
  void and_with(const RegisterSet& o) {
    for_each_byte([&](int i) { bytes_[size_t(i)] &= o.byte(i); });
  }
  void and_not(const RegisterSet& o) {
    for_each_byte([&](int i) { bytes_[size_t(i)] &= uint8_t(~o.byte(i)); });
  }
  bool empty() const {
    bool none = true;
    for_each_byte([&](int i) { none = none && bytes_[size_t(i)] == 0; });
    return none;
  }
  bool equal(const RegisterSet& o) const {
    bool same = true;
    for_each_byte([&](int i) { same = same && byte(i) == o.byte(i); });
    o.for_each_byte([&](int i) { same = same && byte(i) == o.byte(i); });
    return same;
  }
  // Every bit of o is in this set.
  bool subset(const RegisterSet& o) const {
    bool in = true;
    o.for_each_byte([&](int i) { in = in && (o.byte(i) & ~byte(i)) == 0; });
    return in;
  }
  bool disjoint(const RegisterSet& o) const {
    bool apart = true;
    const RegisterSet& fewer = o.full_ || (!full_ && listed_.size() < o.listed_.size()) ? *this : o;
    const RegisterSet& other = &fewer == this ? o : *this;
    fewer.for_each_byte([&](int i) { apart = apart && (fewer.byte(i) & other.byte(i)) == 0; });
    return apart;
  }

 private:
  // Past this many listed bytes the set counts as full.
  static constexpr size_t kListed = 48;
  uint8_t byte(int i) const { return i < bytes() ? bytes_[size_t(i)] : 0; }
  void note(int i) {
    if (full_ || bytes_[size_t(i)]) return;
    if (listed_.size() >= kListed) {
      make_full();
      return;
    }
    // A byte cleared to zero stays listed, so it can come again: sorting
    // drops the repeat.
    if (!listed_.empty() && listed_.back() >= i) sorted_ = false;
    listed_.push_back(i);
  }
  void make_full() {
    full_ = true;
    listed_.clear();
    sorted_ = true;
  }
  void sort_listed() const {
    if (sorted_) return;
    std::sort(listed_.begin(), listed_.end());
    listed_.erase(std::unique(listed_.begin(), listed_.end()), listed_.end());
    sorted_ = true;
  }
  std::vector<uint8_t> bytes_;
  mutable std::vector<int> listed_;  // every byte not zero is among them, unless full_
  mutable bool sorted_ = true;
  bool full_ = false;
};

}  // namespace velmora::cg
