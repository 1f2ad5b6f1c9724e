// The symbol table's name index (see name_index.h).
//
// Layer: core (README.md).
#include "name_index.h"

// Inserts a name or replaces its head by linear probing; growth re-places slots by their stored
// hash alone.
SymbolEntry* NameIndex::set(std::string_view name, SymbolEntry* entry) {
  ++generation_;
  // At least half the slots stay empty, so probes end: with 1024, the 513th name doubles the
  // table.
  if ((used_ + 1) * 2 > slots_.size()) grow();
  uint64_t h = stored(hash_of(name));
  size_t mask = slots_.size() - 1;
  for (size_t i = home(h);; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (!s.hash) {
      s.hash = h;
      s.head = entry;
      ++used_;
      return nullptr;
    }
    if (s.hash == h && s.head->name == name) {
      SymbolEntry* older = s.head;
      s.head = entry;
      return older;
    }
  }
}

void NameIndex::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (!s.hash) continue;
    // home() masks with the new size, so the swap must come first.
    size_t i = home(s.hash);
    while (slots_[i].hash) i = (i + 1) & mask;
    slots_[i] = s;
  }
}
