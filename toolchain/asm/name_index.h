// The symbol table's name index: from a name to the newest entry of that
// name (older entries of the name hang off it). Open addressing with linear
// probing over a power-of-two table; the key is the entry's own name, so the
// index stores one pointer and one hash per name and never copies a name.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

struct SymbolEntry;

class NameIndex {
 public:
  NameIndex() : slots_(1024) {}

  SymbolEntry* find(std::string_view name) const;
  // Makes `entry` the newest entry of its name (inserting the name if new).
  void set(std::string_view name, SymbolEntry* entry);
  size_t size() const { return used_; }

 private:
  struct Slot {
    uint64_t hash = 0;
    SymbolEntry* head = nullptr;
  };
  static uint64_t hash_of(std::string_view name) {
    uint64_t h = 1469598103934665603ull;
    for (char c : name) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
    return h | 1;  // 0 marks an empty slot
  }
  void grow();
  std::vector<Slot> slots_;
  size_t used_ = 0;
};
