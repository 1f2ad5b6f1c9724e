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
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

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

// The bits are kept in 64-bit words, in the byte order above (byte i of the
// set is byte i % 8 of word i / 8 in memory), and a summary with one bit per
// word says which words may hold bits. The wide, mostly empty sets of a file
// with many pseudo registers are so cleared, combined and scanned over the
// words in use; a set of a function's registers (up to 32 bytes) and its
// summary sit inside the set, so making and combining one allocates nothing.
class RegisterSet {
 public:
  static constexpr int kMinBytes = 7;
  explicit RegisterSet(int bytes = kMinBytes) { resize(bytes); }
  // A copy of a fixed 7-byte set.
  static RegisterSet of(const uint8_t* fixed, int bytes = kMinBytes) {
    RegisterSet s(bytes);
    s.copy_fixed(fixed);
    return s;
  }

  int bytes() const { return bytes_; }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bits_.at()); }
  // Writing through data() makes every word one that may hold bits.
  uint8_t* data() {
    mark_all_words();
    return reinterpret_cast<uint8_t*>(bits_.at());
  }
  // Calls f(i) for every byte i that holds bits, in ascending order.
  template <class F>
  void for_each_byte(F&& f) const {
    for_each_word([&](int w) {
      if constexpr (std::endian::native == std::endian::little) {
        // Byte k of the word in memory is its bits 8k to 8k+7.
        for (uint64_t rest = bits_.at()[w]; rest;) {
          int k = __builtin_ctzll(rest) >> 3;
          rest &= ~(uint64_t(0xFF) << (8 * k));
          f(w * 8 + k);
        }
      } else {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(bits_.at() + w);
        for (int k = 0; k < 8; ++k)
          if (b[k]) f(w * 8 + k);
      }
    });
  }
  void resize(int bytes) {
    const int size = std::max(bytes, kMinBytes);
    if (size == bytes_) return;
    const int words = word_count(size);
    if (size < bytes_) {
      // What lies beyond the new size is dropped: the invariant is that no
      // bit is set past the last byte, nor a summary bit past the last word.
      uint8_t* b = reinterpret_cast<uint8_t*>(bits_.at());
      for (int i = size; i < words * 8; ++i) b[i] = 0;
      std::fill(bits_.at() + words, bits_.at() + word_count(bytes_), uint64_t(0));
      const int summaryWords = summary_words(words);
      std::fill(summary_.at() + summaryWords, summary_.at() + summary_count(), uint64_t(0));
      if (words % 64) summary_.at()[summaryWords - 1] &= ~uint64_t(0) >> (64 - words % 64);
    } else {
      bits_.grow(words);
      summary_.grow(summary_words(words));
    }
    bytes_ = size;
    words_ = words;
    summaryWords_ = summary_words(words);
  }

  bool test(int n) const { return n >= 0 && n < bytes_ * 8 && bitset_test(data(), n); }
  void set(int n) {
    if (n < 0) return;
    if (n >= bytes_ * 8) resize(n / 8 + 1);
    bitset_set(reinterpret_cast<uint8_t*>(bits_.at()), n);
    mark_word(n >> 6);
  }
  void clear(int n) {
    if (n >= 0 && n < bytes_ * 8) bitset_clear(reinterpret_cast<uint8_t*>(bits_.at()), n);
  }

  void zero() {
    for_each_word([&](int w) { bits_.at()[w] = 0; });
    std::fill(summary_.at(), summary_.at() + summary_count(), uint64_t(0));
  }
  void fill() {
    std::memset(bits_.at(), 0xFF, size_t(bytes_));
    mark_all_words();
  }
  // The first 7 bytes from a fixed set, the rest left as they are.
  void copy_fixed(const uint8_t* fixed) {
    std::memcpy(bits_.at(), fixed, size_t(kMinBytes));
    mark_word(0);
  }
  // The first `count` bytes (no more than the set's size) from `from`, the
  // rest cleared.
  void copy_bytes(const uint8_t* from, int count) {
    zero();
    std::memcpy(bits_.at(), from, size_t(count));
    for (int w = 0; w < word_count(count); ++w)
      if (bits_.at()[w]) mark_word(w);
  }
  void copy(const RegisterSet& o) {
    if (o.bytes_ != bytes_) {
      *this = o;
      return;
    }
    zero();
    o.for_each_word([&](int w) {
      bits_.at()[w] = o.bits_.at()[w];
      mark_word(w);
    });
  }
  void or_with(const RegisterSet& o) {
    if (o.bytes_ > bytes_) resize(o.bytes_);
    o.for_each_word([&](int w) {
      if (!o.bits_.at()[w]) return;
      bits_.at()[w] |= o.bits_.at()[w];
      mark_word(w);
    });
  }
  void and_with(const RegisterSet& o) {
    for_each_word([&](int w) { bits_.at()[w] &= o.word(w); });
  }
  void and_not(const RegisterSet& o) {
    for_each_word([&](int w) { bits_.at()[w] &= ~o.word(w); });
  }
  bool empty() const {
    bool none = true;
    for_each_word([&](int w) { none = none && bits_.at()[w] == 0; });
    return none;
  }
  bool equal(const RegisterSet& o) const {
    bool same = true;
    for_each_word([&](int w) { same = same && word(w) == o.word(w); });
    o.for_each_word([&](int w) { same = same && word(w) == o.word(w); });
    return same;
  }
  // Every bit of o is in this set.
  bool subset(const RegisterSet& o) const {
    bool in = true;
    o.for_each_word([&](int w) { in = in && (o.word(w) & ~word(w)) == 0; });
    return in;
  }
  bool disjoint(const RegisterSet& o) const {
    bool apart = true;
    for_each_word([&](int w) { apart = apart && (word(w) & o.word(w)) == 0; });
    return apart;
  }

 private:
  // Words held inside up to N of them, on the heap beyond; growing keeps
  // them and clears the new ones.
  template <int N>
  class Words {
   public:
    Words() = default;
    Words(const Words& o) { *this = o; }
    ~Words() = default;
    Words& operator=(const Words& o) {
      if (this == &o) return *this;
      grow(o.count_);
      std::copy(o.at(), o.at() + o.count_, at());
      std::fill(at() + o.count_, at() + count_, uint64_t(0));
      return *this;
    }
    uint64_t* at() { return words_; }
    const uint64_t* at() const { return words_; }
    void grow(int count) {
      if (count > capacity_) {
        auto bigger = std::make_unique<uint64_t[]>(size_t(count));  // cleared
        std::copy(at(), at() + count_, bigger.get());
        heap_ = std::move(bigger);
        words_ = heap_.get();
        capacity_ = count;
      }
      if (count > count_) count_ = count;
    }

   private:
    uint64_t inline_[N] = {};
    std::unique_ptr<uint64_t[]> heap_;
    uint64_t* words_ = inline_;  // inline_ or the heap's
    int capacity_ = N;
    int count_ = 0;  // the words ever in use (cleared when given up)
  };

  static int word_count(int bytes) { return (bytes + 7) / 8; }
  static int summary_words(int words) { return (words + 63) / 64; }
  int summary_count() const { return summaryWords_; }
  uint64_t word(int w) const { return w < words_ ? bits_.at()[w] : 0; }
  void mark_word(int w) { summary_.at()[w >> 6] |= uint64_t(1) << (w & 63); }
  void mark_all_words() {
    for (int w = 0; w < words_; ++w) mark_word(w);
  }
  // Calls f(w) for every word w that may hold bits, in ascending order; f
  // may clear words.
  template <class F>
  void for_each_word(F&& f) const {
    const uint64_t* s = summary_.at();
    for (int k = 0, n = summary_count(); k < n; ++k)
      for (uint64_t rest = s[k]; rest; rest &= rest - 1) f(k * 64 + __builtin_ctzll(rest));
  }

  Words<4> bits_;
  Words<1> summary_;
  int bytes_ = 0;
  int words_ = 0;         // word_count(bytes_)
  int summaryWords_ = 0;  // summary_words(words_)
};

}  // namespace velmora::cg
