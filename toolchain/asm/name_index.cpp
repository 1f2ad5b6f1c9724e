// The symbol table's name index (see name_index.h).
#include "name_index.h"

#include "records.h"

SymbolEntry* NameIndex::find(std::string_view name, uint64_t hash) const {
  uint64_t h = stored(hash);
  size_t mask = slots_.size() - 1;
  for (size_t i = home(h);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.hash) return nullptr;
    if (s.hash == h && s.head->name == name) return s.head;
  }
}

void NameIndex::set(std::string_view name, SymbolEntry* entry) {
  if ((used_ + 1) * 2 > slots_.size()) grow();
  uint64_t h = stored(hash_of(name));
  size_t mask = slots_.size() - 1;
  for (size_t i = home(h);; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (!s.hash) {
      s.hash = h;
      s.head = entry;
      ++used_;
      return;
    }
    if (s.hash == h && s.head->name == name) {
      s.head = entry;
      return;
    }
  }
}

void NameIndex::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (!s.hash) continue;
    size_t i = home(s.hash);
    while (slots_[i].hash) i = (i + 1) & mask;
    slots_[i] = s;
  }
}
