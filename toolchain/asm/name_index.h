// The symbol table's name index: from a name to the newest entry of that
// name (older entries of the name hang off it). Open addressing with linear
// probing over a power-of-two table; the key is the entry's own name, so the
// index stores one pointer and one hash per name and never copies a name.
//
// The hash ignores the case of ASCII letters, so the spellings of a name in
// upper and in lower case are looked up with the hash the scanner computes
// while it reads the name as written.
//
// Layer: core (README.md).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"

// Characters with the ASCII lower-case letters made upper case.
struct FoldedCharacters {
  unsigned char c[256];
};
constexpr FoldedCharacters folded_characters() {
  FoldedCharacters t{};
  for (int i = 0; i < 256; ++i) t.c[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
  return t;
}
inline constexpr FoldedCharacters kFolded = folded_characters();

class NameIndex {
 public:
  NameIndex() : slots_(1024) {}

  // Hashing in steps, one character at a time, as a scanner reads a name.
  static constexpr uint64_t kHashStart = 1469598103934665603ull;
  static uint64_t hash_step(uint64_t h, char c) {
    return (h ^ kFolded.c[static_cast<unsigned char>(c)]) * 1099511628211ull;
  }
  static uint64_t hash_of(std::string_view name) {
    uint64_t h = kHashStart;
    for (char c : name) h = hash_step(h, c);
    return h;
  }

  SymbolEntry* find(std::string_view name) const { return find(name, hash_of(name)); }
  // `hash` is hash_of(name).
  inline SymbolEntry* find(std::string_view name, uint64_t hash) const;
  // Makes `entry` the newest entry of its name (inserting the name if new)
  // and answers the entry it replaces as the newest (null for a new name).
  SymbolEntry* set(std::string_view name, SymbolEntry* entry);
  size_t size() const { return used_; }
  // Changes whenever a name's newest entry changes: a look-up's answer
  // stays good while the generation is the same.
  uint64_t generation() const { return generation_; }

 private:
  struct Slot {
    uint64_t hash = 0;
    SymbolEntry* head = nullptr;
  };
  static uint64_t stored(uint64_t h) { return h | 1; }  // 0 marks an empty slot
  // The home slot: the hash spread by a multiplication, whose middle bits
  // depend on all of the hash (the bit `stored` sets included).
  size_t home(uint64_t stored_hash) const {
    return size_t((stored_hash * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
  }
  void grow();
  std::vector<Slot> slots_;
  size_t used_ = 0;
  uint64_t generation_ = 0;
};

inline SymbolEntry* NameIndex::find(std::string_view name, uint64_t hash) const {
  const uint64_t h = stored(hash);
  const size_t mask = slots_.size() - 1;
  const size_t n = name.size();
  for (size_t i = home(h);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.hash) return nullptr;
    if (s.hash != h) continue;
    // Names are short: compared here, with the other spellings of the name
    // (same hash) told apart at their first differing letter.
    const std::string& other = s.head->name;
    if (other.size() != n) continue;
    size_t k = 0;
    while (k < n && other[k] == name[k]) ++k;
    if (k == n) return s.head;
  }
}
