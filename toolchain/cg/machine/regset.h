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

class RegisterSet {
 public:
  static constexpr int kMinBytes = 7;
  explicit RegisterSet(int bytes = kMinBytes) : bytes_(size_t(std::max(bytes, kMinBytes)), 0) {}
  // A copy of a fixed 7-byte set.
  static RegisterSet of(const uint8_t* fixed, int bytes = kMinBytes) {
    RegisterSet s(bytes);
    std::memcpy(s.data(), fixed, size_t(kMinBytes));
    return s;
  }

  int bytes() const { return int(bytes_.size()); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  void resize(int bytes) { bytes_.resize(size_t(std::max(bytes, kMinBytes)), 0); }

  bool test(int n) const { return n >= 0 && n < bytes() * 8 && bitset_test(data(), n); }
  void set(int n) {
    if (n < 0) return;
    if (n >= bytes() * 8) resize(n / 8 + 1);
    bitset_set(data(), n);
  }
  void clear(int n) {
    if (n >= 0 && n < bytes() * 8) bitset_clear(data(), n);
  }

  void zero() { std::fill(bytes_.begin(), bytes_.end(), uint8_t(0)); }
  void fill() { std::fill(bytes_.begin(), bytes_.end(), uint8_t(0xFF)); }
  // The first 7 bytes from a fixed set, the rest left as they are.
  void copy_fixed(const uint8_t* fixed) { std::memcpy(data(), fixed, size_t(kMinBytes)); }
  void copy(const RegisterSet& o) { bytes_ = o.bytes_; }
  void or_with(const RegisterSet& o) {
    if (o.bytes() > bytes()) resize(o.bytes());
    for (int i = 0; i < o.bytes(); ++i) bytes_[size_t(i)] |= o.bytes_[size_t(i)];
  }
  void and_with(const RegisterSet& o) {
    for (int i = 0; i < bytes(); ++i) bytes_[size_t(i)] &= i < o.bytes() ? o.bytes_[size_t(i)] : 0;
  }
  void and_not(const RegisterSet& o) {
    for (int i = 0; i < std::min(bytes(), o.bytes()); ++i) bytes_[size_t(i)] &= uint8_t(~o.bytes_[size_t(i)]);
  }
  bool empty() const {
    return std::all_of(bytes_.begin(), bytes_.end(), [](uint8_t b) { return b == 0; });
  }
  bool equal(const RegisterSet& o) const {
    for (int i = 0; i < std::max(bytes(), o.bytes()); ++i)
      if (byte(i) != o.byte(i)) return false;
    return true;
  }
  // Every bit of o is in this set.
  bool subset(const RegisterSet& o) const {
    for (int i = 0; i < o.bytes(); ++i)
      if ((o.byte(i) & ~byte(i)) != 0) return false;
    return true;
  }
  bool disjoint(const RegisterSet& o) const {
    for (int i = 0; i < std::min(bytes(), o.bytes()); ++i)
      if ((byte(i) & o.byte(i)) != 0) return false;
    return true;
  }

 private:
  uint8_t byte(int i) const { return i < bytes() ? bytes_[size_t(i)] : 0; }
  std::vector<uint8_t> bytes_;
};

}  // namespace velmora::cg
