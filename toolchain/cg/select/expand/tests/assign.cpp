// The tests' register assigner; see assign.h.
#include "assign.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "machine.h"

namespace velmora::cg::testing {

namespace {

struct Pseudo {
  CgRegister* reg;
  int first, last;
  std::vector<int> candidates;
  int group;
};

bool has_relation(const CgRegister* r, int kind, const CgRegister* target) {
  for (const CgRelation* rel = r ? r->relations : nullptr; rel; rel = rel->next)
    if (rel->kind == kind && rel->target == target) return true;
  return false;
}

// Fixed registers a and b share a byte: the same, or one a son (at any
// depth) of the other.
bool below(CgContext& cx, int parent, int son, int depth = 0) {
  if (parent == son) return true;
  if (depth > 4) return false;
  for (const CgRelation* rel = cx.registers[parent].relations; rel; rel = rel->next)
    if (rel->kind == SON && rel->target && rel->target->kind != 3 && below(cx, rel->target->number, son, depth + 1))
      return true;
  return false;
}

}  // namespace

bool assign_fixed_registers(CgContext& cx, CgInstr* from, std::string* why) {
  std::vector<CgInstr*> list;
  for (CgInstr* e = from ? from->next : cx.sections[cx.current].first; e; e = e->next)
    if (e->kind == CgInstr::Instruction) list.push_back(e);

  std::vector<Pseudo> pseudos;
  std::map<CgRegister*, int> index;
  for (int i = 0; i < int(list.size()); ++i)
    for (int k = 0; k < list[size_t(i)]->operandCount && k < 3; ++k) {
      CgOperandImage* o = list[size_t(i)]->operands[k];
      if (!o || !o->reg || o->reg->kind != 3) continue;
      auto [it, added] = index.emplace(o->reg, int(pseudos.size()));
      if (added) pseudos.push_back(Pseudo{o->reg, i, i, {}, int(pseudos.size())});
      pseudos[size_t(it->second)].last = i;
    }

  // The registers related to those: a byte's partner decides which byte it
  // is even when the partner itself is never named. A 32-bit temporary that
  // only holds its parts is not a register of its own.
  for (size_t i = 0; i < pseudos.size(); ++i)
    for (const CgRelation* rel = pseudos[i].reg->relations; rel; rel = rel->next) {
      CgRegister* q = rel->target;
      if (!q || q->kind != 3 || index.count(q) || (q->pclass && q->pclass->index == 2)) continue;
      index.emplace(q, int(pseudos.size()));
      pseudos.push_back(Pseudo{q, int(list.size()), -1, {}, int(pseudos.size())});
    }

  // A parent and its sons are one value: each lives as long as any of them.
  std::vector<int> parent(pseudos.size());
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int x) {
    while (parent[size_t(x)] != x) x = parent[size_t(x)];
    return x;
  };
  for (Pseudo& p : pseudos)
    for (const CgRelation* rel = p.reg->relations; rel; rel = rel->next)
      if ((rel->kind == SON || rel->kind == PARENT) && index.count(rel->target))
        parent[size_t(root(index[rel->target]))] = root(index[p.reg]);
  std::map<int, std::pair<int, int>> span;
  for (size_t i = 0; i < pseudos.size(); ++i) {
    auto [it, added] = span.emplace(root(int(i)), std::pair{pseudos[i].first, pseudos[i].last});
    it->second.first = std::min(it->second.first, pseudos[i].first);
    it->second.second = std::max(it->second.second, pseudos[i].last);
  }
  for (size_t i = 0; i < pseudos.size(); ++i) {
    pseudos[i].group = root(int(i));
    std::tie(pseudos[i].first, pseudos[i].last) = span[pseudos[i].group];
  }

  // The fixed registers each instruction names or changes.
  std::vector<std::vector<int>> touched(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    RegisterSet read, written;
    uint32_t access = 0;
    instruction_register_sets(cx, list[i], &read, &written, &access);
    for (int n = 1; n < kFixedRegisters; ++n)
      if (read.test(n) || written.test(n)) touched[i].push_back(n);
    for (int k = 0; k < list[i]->operandCount && k < 3; ++k) {
      const CgOperandImage* o = list[i]->operands[k];
      if (o && o->reg && o->reg->kind != 3 && o->reg->number > 0) touched[i].push_back(o->reg->number);
    }
  }
  auto overlap = [&](int a, int b) { return below(cx, a, b) || below(cx, b, a); };

  // The fixed registers holding a value between an instruction and the
  // next (the code runs straight through): a pseudo register living across
  // that point must not take one of them, or it spoils a value a sequence
  // set in a fixed register and reads later.
  std::vector<std::vector<int>> liveAfter(list.size());
  {
    std::vector<bool> live(size_t(kFixedRegisters), false);
    for (size_t i = list.size(); i-- > 0;) {
      for (int n = 1; n < kFixedRegisters; ++n)
        if (live[size_t(n)]) liveAfter[i].push_back(n);
      RegisterSet read, written;
      uint32_t access = 0;
      instruction_register_sets(cx, list[i], &read, &written, &access);
      for (int n = 1; n < kFixedRegisters; ++n)
        if (written.test(n) && !read.test(n))
          for (int m = 1; m < kFixedRegisters; ++m)
            if (below(cx, n, m)) live[size_t(m)] = false;
      for (int n = 1; n < kFixedRegisters; ++n)
        if (read.test(n)) live[size_t(n)] = true;
    }
  }

  for (Pseudo& p : pseudos) {
    const uint8_t* allowed = p.reg->pclass ? p.reg->pclass->allowed : nullptr;
    for (int n = 1; allowed && n < kFixedRegisters; ++n) {
      if (!bitset_test(allowed, n)) continue;
      bool free = true;
      for (int i = std::max(p.first, 0); i <= p.last && i < int(list.size()) && free; ++i) {
        for (int g : touched[size_t(i)]) free = free && !overlap(n, g);
        if (i < p.last)
          for (int g : liveAfter[size_t(i)]) free = free && !overlap(n, g);
      }
      if (free) p.candidates.push_back(n);
    }
    if (p.candidates.empty()) {
      if (why) *why = std::string("no register for ") + p.reg->name;
      return false;
    }
  }

  // The operands' registers as they were, to try again after a failed
  // form check.
  std::vector<std::pair<CgOperandImage*, CgRegister*>> slots;
  for (CgInstr* e : list)
    for (int k = 0; k < e->operandCount && k < 3; ++k)
      if (e->operands[k] && e->operands[k]->reg && e->operands[k]->reg->kind == 3)
        slots.emplace_back(e->operands[k], e->operands[k]->reg);

  std::vector<int> chosen(pseudos.size(), 0);
  long budget = 200000;
  auto consistent = [&](size_t i) {
    const Pseudo& p = pseudos[i];
    CgRegister* f = &cx.registers[chosen[i]];
    for (size_t j = 0; j < i; ++j) {
      const Pseudo& q = pseudos[j];
      CgRegister* g = &cx.registers[chosen[j]];
      for (const CgRelation* rel = p.reg->relations; rel; rel = rel->next) {
        if (rel->target != q.reg) continue;
        switch (rel->kind) {
          case NEXT:
          case ATTACH:
            if (!has_relation(f, NEXT, g)) return false;
            break;
          case PREVIOUS:
          case LINKED:
            if (!has_relation(g, NEXT, f)) return false;
            break;
          case SON:
            if (!has_relation(f, SON, g)) return false;
            break;
          case PARENT:
            if (!has_relation(g, SON, f)) return false;
            break;
          default: break;
        }
      }
      const bool live = p.first <= q.last && q.first <= p.last;
      if (live && p.group != q.group && overlap(chosen[i], chosen[j])) return false;
      if (p.group == q.group && chosen[i] == chosen[j]) return false;
    }
    return true;
  };
  auto forms_hold = [&] {
    for (auto& [image, reg] : slots) image->reg = &cx.registers[chosen[size_t(index[reg])]];
    bool ok = true;
    for (CgInstr* e : list) {
      if (!e->operandCount) continue;
      e->form = match_instr_form(cx, e);
      ok = ok && e->form;
    }
    if (!ok)
      for (auto& [image, reg] : slots) image->reg = reg;
    return ok;
  };
  std::vector<size_t> at(pseudos.size(), 0);
  size_t i = 0;
  while (true) {
    if (--budget < 0) break;
    if (i == pseudos.size()) {
      if (forms_hold()) return true;
      if (i == 0) break;
      --i;
      ++at[i];
      continue;
    }
    if (at[i] >= pseudos[i].candidates.size()) {
      at[i] = 0;
      if (i == 0) break;
      --i;
      ++at[i];
      continue;
    }
    chosen[i] = pseudos[i].candidates[at[i]];
    if (consistent(i)) ++i;
    else ++at[i];
  }
  if (why) *why = "no assignment of " + std::to_string(pseudos.size()) + " pseudo registers";
  return false;
}

}  // namespace velmora::cg::testing
