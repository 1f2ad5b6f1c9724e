// Graph colouring: every pseudo register of the function onto a fixed
// register.
//
// The allocator works on the register-use records mdiopt left: one per
// pseudo register and per fixed register some class may take, each with
// the instruction ranges over which it is live and a weighted use count.
// Two records interfere when their ranges overlap and some class could put
// them in the same register, unless a copy joins them and they hold one
// value wherever both live. The pseudo registers are coloured one at a
// time, those with the densest uses first (see gcolor()), into a fixed
// register that none of their coloured neighbours holds and that keeps
// their pairing relations (the two halves of a 16-bit value sit in B-C, D-E
// or H-L): the register their copies join most, else the first free one.
// When none is free the allocator rewrites a pseudo register that only
// moves values into frame memory operands, or takes a neighbour's register
// and keeps both values apart with spill and unspill code around the
// instructions that need them. Spill slots lie below the locals; the frame
// grows by them.
//
// A value whose bytes code reads on its own (the B and C of a 24-bit
// value, each a pseudo register related to it as its SON) is coloured with
// its bytes as one family, over every instruction where one of them lives:
// the bytes take their places in the value's register, and when the value
// waits in a slot, so do they, every read of the value as a whole or of a
// byte reloading what it reads.
#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "interference.h"
#include "phases.h"

namespace velmora::cg {

namespace {

enum Direction { Both, PreviousOnly, NextOnly };

constexpr int kTemp32 = 2;  // PC_TEMP32: coloured through its partners
constexpr int32_t kNoScore = 0x2AAAAAAA;

struct Colouring {
  CgContext& cx;
  CgOptimizer& o;
  std::vector<CgRegisterUse*> pseudo;  // most expensive first
  std::vector<CgRegisterUse*> all;     // the main list as colouring found it, then the pseudo list
  // Each pseudo register's record.
  std::unordered_map<const CgRegister*, CgRegisterUse*> recordOf;
  // The families (find_families): each member's head, each head's members.
  std::unordered_map<const CgRegisterUse*, CgRegisterUse*> familyOf;
  std::unordered_map<const CgRegisterUse*, std::vector<CgRegisterUse*>> familyMembers;
  // The pseudo registers each one is copied into or from, where the two
  // hold one value wherever both live: they need no two registers.
  std::unordered_map<const CgRegisterUse*, std::vector<CgRegisterUse*>> copyPartners;
  // The pseudo registers coloured through spill code: each one's value
  // lives in its slot and is in its register only at its own instructions.
  std::unordered_set<const CgRegisterUse*> slotHomes;
  // The entries spill code put around instructions. Two values coloured
  // into one register through spill code can meet at one instruction (one
  // read, the other written); each one's moves must stand around the
  // other's, not between them.
  std::unordered_set<const CgInstr*> spillEntries;
  // The spill slots handed out so far, each with the instruction spans over
  // which some value is kept in it. A value whose spans meet no other
  // value's in a slot of its width takes that slot: values that never live
  // together share, so the frame stays small (and within IX's reach).
  struct Slot {
    int32_t offset;
    int32_t width;
    bool shared;  // false: a machine register's, kept for the whole function
    std::vector<std::pair<int, int>> spans;
  };
  std::vector<Slot> slots;
};

bool is_pseudo_record(const CgRegisterUse* u) { return u->reg && u->reg->kind == 3; }
bool is_fixed_record(const CgRegisterUse* u) {
  return u->number > 0 && u->number < kFixedRegisters && u->reg && u->reg->kind != 3;
}

const uint8_t* working_set(const CgRegisterClass* c) { return c->working ? c->working : c->allowed; }
const uint8_t* class_set(const CgRegister* r) { return r && r->pclass ? working_set(r->pclass) : nullptr; }

CgRegister* relation_target(const CgRegister* r, int kind) {
  CgRelation* rel = find_relation(r, kind);
  return rel ? rel->target : nullptr;
}

CgRegisterUse* record_of(Colouring& k, const CgRegister* r) {
  auto at = k.recordOf.find(r);
  return at == k.recordOf.end() ? nullptr : at->second;
}

bool is_temp32(const CgRegister* r) { return r->pclass && r->pclass->index == kTemp32; }

// A family: pseudo registers joined by SON and PARENT relations, a value
// and the bytes of it that are read on their own (the B and C of a 24-bit
// value), and further values those bytes are bytes of (a copy of the value
// that the bytes were first made of). The relations put every byte into
// its place in its parent's register, so every value of a family takes
// the same register: the family is coloured once, through its first value
// (its head), over the instructions where any of its registers lives.
bool in_families(const CgRegister* r) { return r && r->kind == 3 && !is_temp32(r); }

CgRegisterUse* family_head(const Colouring& k, const CgRegisterUse* u) {
  auto at = k.familyOf.find(u);
  return at == k.familyOf.end() ? nullptr : at->second;
}
const std::vector<CgRegisterUse*>* family_members(const Colouring& k, const CgRegisterUse* u) {
  const CgRegisterUse* head = family_head(k, u);
  auto at = head ? k.familyMembers.find(head) : k.familyMembers.end();
  return at == k.familyMembers.end() ? nullptr : &at->second;
}
// Whether some relation makes r a value whose bytes are registers of theirs.
bool has_pseudo_son(const CgRegister* r) {
  for (CgRelation* rel = r->relations; rel; rel = rel->next)
    if (rel->kind == SON && in_families(rel->target)) return true;
  return false;
}

void find_families(Colouring& k, const std::vector<CgRegisterUse*>& records) {
  std::unordered_map<const CgRegisterUse*, const CgRegisterUse*> up;
  auto find = [&](const CgRegisterUse* u) {
    while (up.count(u) && up[u] != u) u = up[u] = up[up[u]];
    return u;
  };
  for (CgRegisterUse* u : records) {
    if (!is_pseudo_record(u) || !in_families(u->reg)) continue;
    up.emplace(u, u);
    for (CgRelation* rel = u->reg->relations; rel; rel = rel->next) {
      if ((rel->kind != SON && rel->kind != PARENT) || !in_families(rel->target)) continue;
      CgRegisterUse* t = record_of(k, rel->target);
      if (!t) continue;
      up.emplace(t, t);
      const CgRegisterUse *a = find(u), *b = find(t);
      if (a != b) up[b] = a;
    }
  }
  // The head: the first value with bytes of its own, in the records' order.
  std::unordered_map<const CgRegisterUse*, CgRegisterUse*> headOf;
  for (CgRegisterUse* u : records)
    if (up.count(u) && has_pseudo_son(u->reg)) headOf.emplace(find(u), u);
  for (CgRegisterUse* u : records) {
    if (!up.count(u)) continue;
    auto head = headOf.find(find(u));
    if (head == headOf.end()) continue;
    k.familyOf[u] = head->second;
    k.familyMembers[head->second].push_back(u);
  }
  for (auto it = k.familyMembers.begin(); it != k.familyMembers.end();) {
    if (it->second.size() > 1) {
      ++it;
      continue;
    }
    k.familyOf.erase(it->first);
    it = k.familyMembers.erase(it);
  }
}

bool meets(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < kFixedSetBytes; ++i)
    if (a[i] & b[i]) return true;
  return false;
}

// --- interference

// The register a record stands for: its fixed register, or the pseudo
// register's own number.
int record_register(const CgRegisterUse* u) { return is_pseudo_record(u) ? register_number(u->reg) : u->number; }

// Whether a and b live together only at instructions that copy one into
// the other whole (LD HL,p where p's value ends and HL's begins, or back):
// after such a copy both hold the same value, so one register serves both
// and the copy goes. Every overlap must be a single such instruction.
// A fixed record's register stands for its whole pair as well (the records
// of H and L meet a value copied into HL).
bool meet_only_at_copies(CgContext& cx, const CgRegisterUse* a, const CgRegisterUse* b, RangeIndexes& indexes) {
  const int ra = record_register(a), rb = record_register(b);
  auto pair_of = [&](const CgRegisterUse* u, int r) {
    if (is_pseudo_record(u)) return r;
    const CgRegister* parent = relation_target(&cx.registers[r], PARENT);
    return parent ? register_number(parent) : r;
  };
  const int pa = pair_of(a, ra), pb = pair_of(b, rb);
  auto names = [](int reg, int r, int p) { return reg == r || reg == p; };
  bool met = false;
  // Each pair of ranges that meet (in no particular order: any that fails decides).
  const bool failed = indexes.meeting_pairs(a, b, [&](const CgLiveRange* x, const CgLiveRange* y) {
    const int lo = std::max(x->first->number, y->first->number), hi = std::min(x->last->number, y->last->number);
    if (hi != lo) return true;
    CgInstr* c = x->first->number == lo ? x->first : y->first;
    if (c->number != lo || c->kind != CgInstr::Instruction || !is_machine_instruction(c) ||
        instruction_id(c) != ins::LD || c->operandCount != 2 || !is_register_operand(c->operands[0]) ||
        !is_register_operand(c->operands[1]))
      return true;
    const int to = register_of(c->operands[0]), from = register_of(c->operands[1]);
    if (!((names(to, ra, pa) && names(from, rb, pb)) || (names(to, rb, pb) && names(from, ra, pa)))) return true;
    met = true;
    return false;
  });
  return !failed && met;
}

// Whether u is a plain value: no bytes of its own, no pair it is part of,
// no pairing with a neighbour.
bool stands_alone(const CgRegisterUse* u) {
  for (CgRelation* rel = u->reg->relations; rel; rel = rel->next)
    if (rel->kind == SON || rel->kind == PARENT) return false;
  return !has_pairing_relation(u->reg);
}

// The pairs of pseudo registers that a copy joins (LD a,b) and that hold
// the same value wherever both are live: every instruction where their
// ranges overlap writes neither, but for a copy of one into the other. A
// copy's destination that is only read while its source lives on (the
// operand of ADD HL,rr copied from a loop's counter) then shares the
// source's register, and the copy goes.
void find_copy_partners(Colouring& k) {
  CgContext& cx = k.cx;
  std::vector<std::pair<CgRegisterUse*, CgRegisterUse*>> pairs;
  auto pseudo_record = [&](const CgOperandImage* o) -> CgRegisterUse* {
    if (!is_register_operand(o) || o->reg->kind != 3) return nullptr;
    return record_of(k, o->reg);
  };
  for (CgInstr* c = cx.sections[cx.current].first; c; c = c->next) {
    if (c->kind != CgInstr::Instruction || instruction_id(c) != ins::LD || c->operandCount != 2) continue;
    CgRegisterUse* a = pseudo_record(c->operands[0]);
    CgRegisterUse* b = pseudo_record(c->operands[1]);
    if (!a || !b || a == b || width_of(a->reg) != width_of(b->reg) || !stands_alone(a) || !stands_alone(b)) continue;
    const uint8_t *ca = class_set(a->reg), *cb = class_set(b->reg);
    if (!ca || !cb || !meets(ca, cb)) continue;
    pairs.emplace_back(std::min(a, b), std::max(a, b));
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  RegisterSet read(k.o.setBytes), written(k.o.setBytes);
  for (auto [a, b] : pairs) {
    const int na = register_number(a->reg), nb = register_number(b->reg);
    auto is_copy_between = [&](CgInstr* c) {
      if (c->kind != CgInstr::Instruction || instruction_id(c) != ins::LD || c->operandCount != 2) return false;
      const int to = register_of(c->operands[0]), from = register_of(c->operands[1]);
      return is_register_operand(c->operands[0]) && is_register_operand(c->operands[1]) &&
             ((to == na && from == nb) || (to == nb && from == na));
    };
    bool same = true;
    for (const CgLiveRange* x = a->ranges; x && same; x = x->next)
      for (const CgLiveRange* y = b->ranges; y && same; y = y->next) {
        const int lo = std::max(x->first->number, y->first->number), hi = std::min(x->last->number, y->last->number);
        if (hi < lo) continue;
        CgInstr* c = x->first->number >= y->first->number ? x->first : y->first;
        for (; c && c->number <= hi && same; c = c->next) {
          if (c->number < lo || !is_machine_instruction(c) || is_copy_between(c)) continue;
          uint32_t access = 0;
          register_sets(cx, c, &read, &written, &access);
          if (written.test(na) || written.test(nb)) same = false;
        }
      }
    if (!same) continue;
    k.copyPartners[a].push_back(b);
    k.copyPartners[b].push_back(a);
  }
}

bool copy_partners(const Colouring& k, const CgRegisterUse* a, const CgRegisterUse* b) {
  auto at = k.copyPartners.find(a);
  return at != k.copyPartners.end() && std::find(at->second.begin(), at->second.end(), b) != at->second.end();
}

// The edges of all 18 classes at once: p -> s for the first class by which
// p is relevant and s qualifies, in the order a walk class by class would
// add them.
void build_interference(Colouring& k, const std::vector<CgRegisterUse*>& records) {
  CgContext& cx = k.cx;
  CgMachine& m = k.o;
  size_t n = records.size();
  std::vector<uint32_t> relevant(n, 0), asPseudo(n, 0), asFixed(n, 0);
  for (size_t i = 0; i < n; ++i) {
    CgRegisterUse* u = records[i];
    uint8_t withParents[kFixedSetBytes] = {};
    if (is_fixed_record(u)) {
      RegisterSet s(kFixedSetBytes);
      mark_register_parents(cx, &s, &cx.registers[u->number], false);
      std::memcpy(withParents, s.data(), kFixedSetBytes);
    }
    for (int a = 0; a < kRegisterClasses; ++a) {
      const uint8_t* R = working_set(&m.classes[a]);
      if (is_pseudo_record(u)) {
        const uint8_t* own = class_set(u->reg);
        if (own && meets(own, R)) relevant[i] |= 1u << a;
        if ((u->reg->pclass && u->reg->pclass->index == a) || (own && meets(own, R))) asPseudo[i] |= 1u << a;
      } else if (is_fixed_record(u) && meets(withParents, R)) {
        relevant[i] |= 1u << a;
        asFixed[i] |= 1u << a;
      }
    }
  }
  // Records none of whose ranges meet are compatible: each record is
  // compared only with those whose ranges meet its own (in the records'
  // order, as a walk over all of them would).
  const std::vector<std::vector<uint32_t>> meeting = meeting_records(records);
  RangeIndexes indexes;
  struct Edge {
    int cls;
    size_t s;
  };
  std::vector<Edge> edges;
  for (size_t i = 0; i < n; ++i) {
    if (!relevant[i]) continue;
    bool pseudoP = is_pseudo_record(records[i]);
    edges.clear();
    for (size_t j : meeting[i]) {
      uint32_t qualifies = is_pseudo_record(records[j]) ? asPseudo[j] : (pseudoP ? asFixed[j] : 0);
      uint32_t both = relevant[i] & qualifies;
      if (!both || indexes.compatible(records[i], records[j])) continue;
      if (pseudoP != is_pseudo_record(records[j]) && meet_only_at_copies(cx, records[i], records[j], indexes)) continue;
      if (pseudoP && copy_partners(k, records[i], records[j])) continue;
      edges.push_back({__builtin_ctz(both), j});
    }
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.cls < b.cls; });
    // As add_edge for each in turn: every neighbour once, after those the
    // record has, without a walk over its list per edge.
    std::unordered_set<const CgRegisterUse*> has;
    CgInterference** tail = &records[i]->interferences;
    for (; *tail; tail = &(*tail)->next) has.insert((*tail)->use);
    for (const Edge& e : edges) {
      if (!has.insert(records[e.s]).second) continue;
      *tail = new CgInterference{records[e.s], nullptr};
      tail = &(*tail)->next;
    }
    // A pair whose parts never live together need not sit in neighbouring
    // registers.
    CgRegister* r = records[i]->reg;
    if (pseudoP && !find_relation(r, PARENT)) {
      for (CgRelation* rel = r->relations; rel; rel = rel->next) {
        if (rel->kind != PREVIOUS && rel->kind != NEXT) continue;
        bool neighbour = false;
        for (CgInterference* x = records[i]->interferences; x && !neighbour; x = x->next)
          neighbour = x->use->reg == rel->target;
        if (!neighbour) {
          rel->kind = rel->kind == PREVIOUS ? LINKED : ATTACH;
          register_model_changed();
        }
      }
    }
  }
}

// --- candidates

RegisterSet candidate_set(Colouring& k, CgRegisterUse* u) {
  CgContext& cx = k.cx;
  RegisterSet set(kFixedSetBytes);
  const uint8_t* allowed = class_set(u->reg);
  for (int n = 1; n < kFixedRegisters && allowed; ++n)
    if (bitset_test(allowed, n)) mark_register_set(cx, &set, &cx.registers[n], true);
  for (CgInterference* x = u->interferences; x; x = x->next) {
    CgRegisterUse* nb = x->use;
    if (is_pseudo_record(nb)) continue;
    int number = nb->number < kFixedRegisters ? nb->number : register_number(nb->reg);
    if (number > 0 && number < kFixedRegisters) unmark_register_set(cx, &set, &cx.registers[number], true);
  }
  return set;
}

RegisterSet partner_set(Colouring& k, CgRegister* partner) {
  if (CgRegisterUse* u = record_of(k, partner)) return candidate_set(k, u);
  RegisterSet set(kFixedSetBytes);
  const uint8_t* allowed = class_set(partner);
  for (int n = 1; n < kFixedRegisters && allowed; ++n)
    if (bitset_test(allowed, n)) mark_register_set(k.cx, &set, &k.cx.registers[n], true);
  return set;
}

// Whether pseudo register r can take fixed register n (with `count`, how
// many of the registers it would need are taken instead of failing).
bool colourable(Colouring& k, const RegisterSet& set, int n, CgRegister* r, Direction dir, int* count, int depth) {
  CgContext& cx = k.cx;
  if (n <= 0 || n >= kFixedRegisters || depth > 8) return false;
  CgRegister* f = &cx.registers[n];
  if (!set.test(n)) {
    if (!count) return false;
    ++*count;
  }
  if (!count) {
    if (width_of(f) != width_of(r)) return false;
    for (CgRelation* rel = f->relations; rel; rel = rel->next)
      if (rel->kind == SON && rel->target && !set.test(register_number(rel->target))) return false;
  }
  for (CgRelation* rel = r->relations; rel; rel = rel->next) {
    CgRelation* related = nullptr;
    if (!relation_satisfied(*rel, f, n, &related)) return false;
    bool previous = rel->kind == PREVIOUS && dir != NextOnly;
    bool next = rel->kind == NEXT && dir != PreviousOnly;
    if (!(previous || next) || !rel->target) continue;
    CgRegister* partnerFixed = relation_target(f, rel->kind);
    if (!partnerFixed) return false;
    CgRegister* partner = rel->target;
    if (partner->kind != 3) {
      if (register_number(partner) != register_number(partnerFixed)) return false;
      continue;
    }
    RegisterSet ps = partner_set(k, partner);
    if (!colourable(k, ps, register_number(partnerFixed), partner, previous ? PreviousOnly : NextOnly, count,
                    depth + 1))
      return false;
  }
  return true;
}

bool can_colour(Colouring& k, const RegisterSet& set, int n, CgRegister* r, Direction dir) {
  return colourable(k, set, n, r, dir, nullptr, 0);
}

bool count_conflicts(Colouring& k, const RegisterSet& set, int n, CgRegister* r, Direction dir, int* count) {
  *count = 0;
  return colourable(k, set, n, r, dir, count, 0);
}

// --- colouring

void mark_used(CgContext& cx, int n) {
  RegisterSet used = RegisterSet::of(cx.used_registers);
  mark_register_set(cx, &used, &cx.registers[n], true);
  std::memcpy(cx.used_registers, used.data(), kFixedSetBytes);
}

// The pseudo register becomes a coloured copy of fixed register n.
void take_fixed(CgContext& cx, CgRegister* r, int n) {
  CgRegister saved = *r;
  *r = cx.registers[n];
  r->index = saved.index;
  r->relations = saved.relations;
  r->pclass = saved.pclass;
  r->variables = saved.variables;
  r->kind = 5;
  r->width = int8_t(-width_of(&cx.registers[n]));
  register_model_changed();
}

bool is_son_of(const CgRegister* son, const CgRegister* parent) {
  for (CgRelation* rel = parent->relations; rel; rel = rel->next)
    if (rel->kind == SON && rel->target == son) return true;
  return false;
}
// Which of a pair of bytes of `parent` a son is: 1 the high one (its NEXT
// is a son of the same parent: B of BC), 0 the low one (its PREVIOUS is:
// C), -1 neither.
int byte_position(const CgRegister* son, const CgRegister* parent) {
  for (CgRelation* rel = son->relations; rel; rel = rel->next) {
    if (rel->kind == NEXT && rel->target && is_son_of(rel->target, parent)) return 1;
    if (rel->kind == PREVIOUS && rel->target && is_son_of(rel->target, parent)) return 0;
  }
  return -1;
}

void colour_related(Colouring& k, CgRegister* r, int n, int depth) {
  CgContext& cx = k.cx;
  if (depth > 8) return;
  CgRegister* fixedR = &cx.registers[n];
  CgRelation* cursor = fixedR->relations;
  for (CgRelation* rel = r->relations; rel; rel = rel->next) {
    if (rel->kind != PARENT && rel->kind != SON) continue;
    CgRelation* match = cursor;
    while (match && match->kind != rel->kind) match = match->next;
    if (!match) return;
    CgRegister* t = rel->target;
    CgRelation* byPlace = nullptr;
    // A byte of a pair takes the same byte of the fixed pair, whatever the
    // order the two lists name them in.
    if (rel->kind == SON && t) {
      const int place = byte_position(t, r);
      for (CgRelation* f = fixedR->relations; f && place >= 0 && !byPlace; f = f->next)
        if (f->kind == SON && f->target && byte_position(f->target, fixedR) == place) byPlace = f;
    }
    CgRelation* to = byPlace ? byPlace : match;
    if (t && t->kind == 3 && !(t->pclass && t->pclass->index == kTemp32) && to->target) {
      int fixed = register_number(to->target);
      take_fixed(cx, t, fixed);
      bitset_set(cx.used_registers, fixed);
      if (CgRegisterUse* u = record_of(k, t)) {
        u->previous = u->number;
        u->number = fixed;
      }
      colour_related(k, t, fixed, depth + 1);
    }
    cursor = match->next;
  }
}

void assign_colour(Colouring& k, CgRegisterUse* u, int n, int depth = 0) {
  CgContext& cx = k.cx;
  CgRegister* r = u->reg;
  if (!r || r->kind != 3 || width_of(r) != width_of(&cx.registers[n]) || depth > 8) return;
  u->previous = u->number;
  u->number = n;
  take_fixed(cx, r, n);
  mark_used(cx, n);
  for (CgRelation* rel = cx.registers[n].relations; rel; rel = rel->next)
    if (rel->kind == ALIAS || rel->kind == READ_ALIAS || rel->kind == WRITE_ALIAS) {
      auto* copy = static_cast<CgRelation*>(cx.pools.mem_alloc(sizeof(CgRelation)));
      *copy = *rel;
      copy->next = r->relations;
      r->relations = copy;
      register_model_changed();
    }
  for (CgRelation* rel = r->relations; rel; rel = rel->next) {
    if (rel->kind == PARENT || rel->kind == SON) {
      colour_related(k, r, n, 0);
    } else if (rel->kind == PREVIOUS || rel->kind == NEXT) {
      CgRegister* fixedPartner = relation_target(&cx.registers[n], rel->kind);
      if (!fixedPartner) internal_error(cx, 12, 1);  // a pairing the fixed register lacks
      CgRegisterUse* partner = rel->target ? record_of(k, rel->target) : nullptr;
      if (partner) assign_colour(k, partner, register_number(fixedPartner), depth + 1);
      else if (rel->target && rel->target->kind == 3 && width_of(rel->target) == width_of(fixedPartner))
        take_fixed(cx, rel->target, register_number(fixedPartner));
    }
  }
}

void record_as_use_of(Colouring& k, CgRegisterUse* u, int n) {
  CgContext& cx = k.cx;
  std::vector<CgLiveRange> ranges;
  for (CgLiveRange* r = u->ranges; r; r = r->next) ranges.push_back(*r);
  CgRegister* parent = relation_target(&cx.registers[n], PARENT);
  int p = parent ? register_number(parent) : -1;
  for (const CgLiveRange& r : ranges) {
    record_register_use(cx, n, r.first, r.last, u->cost, 1, r.owner);
    if (p > 0 && p != reg::AF && p != 42) record_register_use(cx, p, r.first, r.last, u->cost, 1, r.owner);
  }
}

// --- spill code

int unit(CgContext& cx) { return unit_bits(cx, sec::DATA_SECT); }

// The instruction spans of the records' ranges.
using Spans = std::vector<std::pair<int, int>>;
void add_spans(Spans& spans, const CgRegisterUse* u) {
  for (CgLiveRange* r = u ? u->ranges : nullptr; r; r = r->next)
    if (r->first && r->last) spans.emplace_back(r->first->number, r->last->number);
}
bool spans_meet(const Spans& a, const Spans& b) {
  for (const auto& x : a)
    for (const auto& y : b)
      if (x.first <= y.second && y.first <= x.second) return true;
  return false;
}

// A slot of `width` units for a value kept over `spans`: one whose values
// never live where this one does, else a fresh one. Unshared slots are
// for values kept there across the whole function.
int32_t spill_slot_for(Colouring& k, int32_t width, const Spans& spans, bool shared) {
  if (shared)
    for (Colouring::Slot& s : k.slots)
      if (s.shared && s.width == width && !spans_meet(s.spans, spans)) {
        s.spans.insert(s.spans.end(), spans.begin(), spans.end());
        return s.offset;
      }
  int32_t slot = k.o.spillArea;
  k.o.spillArea += width;
  k.o.frameGrowth -= width;
  k.slots.push_back({slot, width, shared, spans});
  return slot;
}

// The record of a register that was fixed from the start (not a coloured
// pseudo register, which also carries a fixed register's number).
bool is_machine_register_record(const CgRegisterUse* u) { return is_fixed_record(u) && u->reg->kind != 5; }

// A slot for u's value in register n's width while p takes a register
// through spill code: all of that code stands at p's instructions, so the
// slot is busy over p's ranges and u's own. A machine register keeps the
// slot it got first, for the whole function, while that slot is wide
// enough: C's one-byte slot cannot take all of BC when a later p takes the
// pair, and BC stored there would run past the frame's end into the stack.
// Each store and reload of its value lie at one instruction, so a wider
// slot taken from then on leaves the code already placed right.
void assign_spill_slot(Colouring& k, CgRegisterUse* u, int n, const CgRegisterUse* p) {
  const int32_t width = width_of(&k.cx.registers[n]) / unit(k.cx);
  if (is_machine_register_record(u) && u->spillSlot != -1)
    for (const Colouring::Slot& s : k.slots)
      if (s.offset == u->spillSlot && s.width >= width) return;
  Spans spans;
  add_spans(spans, u);
  add_spans(spans, p);
  u->spillSlot = spill_slot_for(k, width, spans, !is_machine_register_record(u));
}

int displacement(CgContext& cx, int slot, const CgRegister* r) { return cx.frameSize - slot - width_of(r) / unit(cx); }

// A move between register n and its slot, linked in before `before` (at the
// end of the list when null), with the instruction's line and number.
void emit_move(Colouring& k, CgInstr* at, CgInstr* before, int n, int slot, bool spill) {
  CgContext& cx = k.cx;
  CgMachine& m = k.o;
  CgRegister* r = &cx.registers[n];
  int width = width_of(r);
  int operation = width == 8    ? op::scalarMOVE8
                  : width == 16 ? op::scalarMOVE16
                  : width == 24 ? op::scalarMOVE24
                  : width == 32 ? op::scalarMOVE32
                                : -1;
  if (operation < 0) internal_error(cx, 12, 0);  // no move of that width
  CgOperand reg{};
  static_cast<CgOperandImage&>(reg) = fixed_register_operand(cx, n);
  reg.isOperand = 1;
  CgOperand slotOperand{};
  slotOperand.isOperand = 1;
  slotOperand.mode = am::INDEXED;
  slotOperand.reg = &cx.registers[reg::IX];
  slotOperand.value = displacement(cx, slot, r);
  slotOperand.type = reg.type;
  Section& s = cx.sections[cx.current];
  CgInstr* tail = s.last;
  CgOperand& dst = spill ? slotOperand : reg;
  CgOperand& src = spill ? reg : slotOperand;
  const CgOperationDescriptor& d = operation_descriptor(cx, operation);
  if (d.semantic_subroutine) {
    CgOperand* items[4] = {&dst, &src, nullptr, nullptr};
    int32_t numbers[2] = {};
    d.semantic_subroutine(cx, items, numbers);
  } else {
    gen_transfer(cx, dst, src);
  }
  // Cut them off the end ...
  CgInstr* last = nullptr;
  CgInstr* first = cut_appended(s, tail, &last);
  if (!first) return;
  for (CgInstr* e = first; e; e = e->next) {
    e->line = at->line;
    e->fileIndex = at->fileIndex;
    e->number = at->number;
    if (e->kind != CgInstr::Instruction) continue;
    for (int i = 0; i < e->operandCount && i < 3; ++i) {
      CgOperandImage* o = e->operands[i];
      if (o && (o->mode & 0x1) && (o->mode & 0x4)) {
        o->opFlags |= spill ? 0x200u : 0x400u;
        ++m.spillInstructions;
      }
    }
  }
  // ... and link them in before `before`.
  link_chain(s, first, last, before ? before->prev : s.last, before);
  for (CgInstr* e = first; e; e = e == last ? nullptr : e->next) k.spillEntries.insert(e);
}

// The first of the spill code already standing before c (c itself when
// none does), and the entry after the spill code already standing after c
// (null at the end of the list).
// (Spill code carries the number of the instruction it stands around.)
CgInstr* before_spill_code(const Colouring& k, CgInstr* c) {
  const int number = c->number;
  while (c->prev && c->prev->number == number && k.spillEntries.count(c->prev)) c = c->prev;
  return c;
}
CgInstr* after_spill_code(const Colouring& k, CgInstr* c) {
  CgInstr* e = c->next;
  while (e && e->number == c->number && k.spillEntries.count(e)) e = e->next;
  return e;
}

CgRegisterUse* fixed_record(Colouring& k, int n) {
  for (CgRegisterUse* u = k.o.uses; u; u = u->next)
    if (u->number == n && is_fixed_record(u)) return u;
  return nullptr;
}

// The fixed registers R is made of or is part of.
RegisterSet registers_over(CgContext& cx, int R) {
  RegisterSet over(kFixedSetBytes);
  mark_register_set(cx, &over, &cx.registers[R], true);
  return over;
}

// Where some of a set of records live: the instruction numbers n with
// first <= n < last in one of their ranges, by a
// binary search over the ranges sorted by their first instruction, so that
// spill code along a long life asks it at every instruction without a walk
// over every neighbour's every range.
class Lives {
 public:
  void add(const CgRegisterUse* u) {
    for (const CgLiveRange* r = u ? u->ranges : nullptr; r; r = r->next)
      if (r->first && r->last) spans_.emplace_back(r->first->number, r->last->number);
    ready_ = false;
  }
  bool at(const CgInstr* c) {
    if (!ready_) {
      std::sort(spans_.begin(), spans_.end());
      highest_.resize(spans_.size());
      int h = INT32_MIN;
      for (size_t i = 0; i < spans_.size(); ++i) highest_[i] = h = std::max(h, spans_[i].second);
      ready_ = true;
    }
    const int n = c->number;
    auto end = std::upper_bound(spans_.begin(), spans_.end(), std::pair<int, int>{n, INT32_MAX});
    return end != spans_.begin() && highest_[size_t(end - spans_.begin()) - 1] > n;
  }

 private:
  std::vector<std::pair<int, int>> spans_;
  std::vector<int> highest_;  // the latest end among the spans up to each
  bool ready_ = true;
};

// The part of R that c reads (or writes, given the written set), with its
// offset into the slots; -1 for none. A slot's offset counts from the
// highest byte down (a move of w bits to slot s reaches the w bits below
// the frame minus s), so in R's slot the low byte (C of BC) lies at offset
// bytes(R) - 1 and the byte above it (B) at bytes(R) - 2.
int partial_register(Colouring& k, const RegisterSet& read, const std::vector<CgRegister*>& values, CgRegisterUse* d,
                     int R, int* offset) {
  CgContext& cx = k.cx;
  const int bytes = width_of(&cx.registers[R]) / unit(cx);
  CgRegister* fixedR = &cx.registers[R];
  for (CgRegister* x : values) {
    if (x && x->kind == 5 && d) x = register_by_number(cx, d->previous);
    for (CgRelation* rel = x ? x->relations : nullptr; rel; rel = rel->next) {
      if (rel->kind != SON || !rel->target || !read.test(register_number(rel->target))) continue;
      const int place = byte_position(rel->target, x);
      CgRegister* s0 = nullptr;
      for (CgRelation* f = fixedR->relations; f && !s0; f = f->next)
        if (f->kind == SON && f->target && byte_position(f->target, fixedR) == 1) s0 = f->target;
      if (!s0) s0 = relation_target(fixedR, SON);
      if (!s0) return -1;
      if (place == 1 || (place < 0 && find_relation(rel->target, NEXT))) {
        *offset = bytes - 2;
        return register_number(s0);
      }
      CgRegister* partner = relation_target(s0, NEXT);
      if (!partner) partner = relation_target(s0, ATTACH);
      if (!partner) internal_error(cx, 12, 4);
      if (place == 0 || find_relation(rel->target, PREVIOUS)) {
        *offset = bytes - 1;
        return register_number(partner);
      }
    }
  }
  return -1;
}

bool names_register(CgInstr* c, int n, uint32_t access) {
  CgInstr* i = instruction_of(c);
  for (int k = 0; k < i->operandCount && k < 3; ++k, access <<= 4) {
    const CgOperandImage* o = i->operands[k];
    if (!o) continue;
    if ((o->mode & 0x4) && o->reg && register_number(o->reg) == n && (((access >> 28) & 4) || (o->mode & 0x1)))
      return true;
    if ((o->mode & 0x8) && o->indexReg && register_number(o->indexReg) == n) return true;
  }
  return false;
}

// Whether c loads fixed register n (or the register n is part of) whole
// without reading it: the value n held before c is dead there, so nothing
// needs to keep it around c, and p may be reloaded into n for c to read.
bool overwrites_whole(CgContext& cx, CgInstr* c, int n, const RegisterSet& read, uint32_t access) {
  if (c->kind != CgInstr::Instruction || c->operandCount < 1 || ((access >> 28) & 0xC) != 8) return false;
  const CgOperandImage* o = c->operands[0];
  if (!is_register_operand(o) || !o->reg) return false;
  int w = register_number(o->reg);
  bool part = w == n;
  for (CgRelation* rel = cx.registers[n].relations; rel && !part; rel = rel->next)
    part = rel->kind == PARENT && rel->target && register_number(rel->target) == w;
  if (!part || read.test(w)) return false;
  for (CgRelation* rel = cx.registers[w].relations; rel; rel = rel->next)
    if (rel->kind == SON && rel->target && read.test(register_number(rel->target))) return false;
  return true;
}

// p will use d's register R: wherever p's register is used, d's value moves
// out of R to d's slot and p's value is kept in p's slot.
//
// p's slot is taken at the first instruction that needs it, whether that
// one writes or reads p (the ranges are not walked in program order), and
// serves every instruction. A coloured d may itself have been coloured
// through spill code: its own slot is then the home of its value, which R
// holds only at d's own instructions, so saving R there would overwrite
// it; such a d waits in a fresh slot, and only where R holds its value.
//
// `whole`, when given, is the register p takes where it is wider than d's
// (p in BC with d in C): all of it moves out of the way, so that a value in
// the rest of it (a pair's B beside d's C) is kept as well.
void insert_spill_code(Colouring& k, CgRegisterUse* p, CgRegisterUse* d, int whole = 0) {
  CgContext& cx = k.cx;
  CgOptimizer& o = k.o;
  o.spilled = true;
  k.slotHomes.insert(p);
  // The values of p's family (p and any copy its bytes also belong to)
  // and their bytes all live in the slot.
  std::vector<CgRegister*> values = {p->reg};
  std::vector<int> valueNumbers = {register_number(p->reg)};
  if (const std::vector<CgRegisterUse*>* members = family_members(k, p))
    for (CgRegisterUse* m : *members) {
      k.slotHomes.insert(m);
      if (m != p && has_pseudo_son(m->reg)) {
        values.push_back(m->reg);
        valueNumbers.push_back(register_number(m->reg));
      }
    }
  auto any_value = [&](auto&& test) { return std::any_of(valueNumbers.begin(), valueNumbers.end(), test); };
  int R = whole > 0 ? whole : d->number < kFixedRegisters ? d->number : register_number(d->reg);
  CgRegisterUse* own = fixed_record(k, R);
  // Where d, R's own record and the values coloured into R or a register
  // over a part X of it live, gathered once for the whole of p's ranges.
  //
  // A value is in its register at c, in one of its ranges, unless it was
  // coloured through spill code: it is then in its register only at its own
  // instructions, around which its moves stand, and at any other
  // instruction it waits in its slot. `namesR` says whether c names a fixed
  // register over the one in question (it may then be one of the value's
  // own). The neighbour whose register p takes is not the only value R may
  // hold: with p in E, a value coloured into DE loses its low byte when p
  // is written (the fixed registers' own records cover their parts and the
  // pairs they make).
  Lives dLives, ownLives;
  dLives.add(d);
  ownLives.add(own);
  const bool dWaitsInSlot = k.slotHomes.count(d) != 0;
  auto d_holds_value = [&](const CgInstr* c, bool namesR) { return dLives.at(c) && (namesR || !dWaitsInSlot); };
  struct Over {
    Lives fixed, values, slotted;  // X's own record; values kept in registers, and in slots
  };
  std::unordered_map<int, Over> overs;
  auto over = [&](int X) -> Over& {
    auto [at, fresh] = overs.try_emplace(X);
    if (fresh) {
      at->second.fixed.add(fixed_record(k, X));
      const RegisterSet overlapping = registers_over(cx, X);
      for (CgInterference* x = p->interferences; x; x = x->next) {
        const CgRegisterUse* nb = x->use;
        if (nb == p || !nb->reg || nb->reg->kind != 5 || !overlapping.test(nb->number)) continue;
        (k.slotHomes.count(nb) ? at->second.slotted : at->second.values).add(nb);
      }
    }
    return at->second;
  };
  // Whether a value coloured before p is in X, a part of X or a register X
  // is part of, at c.
  auto coloured_value = [&](int X, const CgInstr* c, bool namesR) {
    Over& o = over(X);
    return o.values.at(c) || (namesR && o.slotted.at(c));
  };
  bool pSlot = false;
  auto p_slot = [&] {
    if (!pSlot) assign_spill_slot(k, p, R, p);
    pSlot = true;
    return p->spillSlot;
  };
  bool dSlot = false;
  auto d_slot = [&] {
    if (!dSlot) assign_spill_slot(k, d, R, p);
    dSlot = true;
    return d->spillSlot;
  };
  RegisterSet read(o.setBytes), written(o.setBytes);
  const RegisterSet overR = registers_over(cx, R);
  std::vector<CgLiveRange> ranges;
  for (CgLiveRange* r = p->ranges; r; r = r->next) ranges.push_back(*r);
  for (const CgLiveRange& range : ranges) {
    for (CgInstr* c = range.first; c && c->number <= range.last->number; c = c->next) {
      if (!is_machine_instruction(c) || c->number < range.first->number) continue;
      uint32_t access = 0;
      register_sets(cx, c, &read, &written, &access);
      size_t flag = size_t(c->number);
      if (flag >= o.spillFlags.size()) o.spillFlags.resize(flag + 1, 0);
      CgInstr* after = c->next;
      // c may name only a part of p (B or C of a pair in BC): a read of a
      // part does not count as a read of p, and a write of one leaves the
      // rest of R as it was, often holding d's value. Only the parts c
      // reads come from p's slot, and only the part it writes goes back.
      const bool whole = any_value([&](int n) { return names_register(c, n, access); });
      const bool reads = any_value([&](int n) { return read.test(n); });
      int readOffset = 0, writeOffset = 0;
      const int readPart = whole ? -1 : partial_register(k, read, values, d, R, &readOffset);
      const bool writes = any_value([&](int n) { return written.test(n); }) ||
                          partial_register(k, written, values, d, R, &writeOffset) > 0;
      bool namesR = false;
      for (int n = 1; n < kFixedRegisters && !namesR; ++n) namesR = overR.test(n) && (read.test(n) || written.test(n));
      // d's value leaves R before any other spill code at c and comes back
      // after all of it; p's own value is loaded right before c and stored
      // right after it.
      if (writes) {
        bool keepD = d_holds_value(c, namesR) || ownLives.at(c) || coloured_value(R, c, namesR);
        int32_t ds = keepD ? d_slot() : 0, ps = p_slot();
        // Written by name (a destination operand), p is written whole.
        const bool named = whole || any_value([&](int n) { return names_register(c, n, 0xFFFFFFFFu); });
        int writePart = named || reads ? -1 : partial_register(k, written, values, d, R, &writeOffset);
        if (writePart <= 0) writePart = R, writeOffset = 0;
        if (keepD) emit_move(k, c, before_spill_code(k, c), R, ds, true);
        if (reads) emit_move(k, c, c, R, ps, false);
        else if (readPart > 0) emit_move(k, c, c, readPart, ps + readOffset, false);
        if (after) {
          emit_move(k, c, c->next, writePart, ps + writeOffset, true);
          if (keepD) emit_move(k, c, after_spill_code(k, c), R, ds, false);
        }
      } else if (reads || readPart > 0) {
        // A slot of its own for d's value: sharing slot 0 with p's could
        // overwrite the value about to be reloaded.
        const int32_t ps = p_slot();
        o.spillFlags[flag] = 1;
        // Read neither by name nor through a byte of its own, p is read
        // through a register it is part of (its pair pushed whole): all of
        // it comes back.
        const bool all = whole || readPart <= 0;
        const int X = all ? R : readPart, offset = all ? 0 : readOffset;
        if (X > 0) {
          // Reloading a part of R displaces that part of d's value as well.
          bool live = over(X).fixed.at(c) || (X != R && (d_holds_value(c, namesR) || ownLives.at(c))) ||
                      coloured_value(X, c, namesR);
          bool keepD = live && !overwrites_whole(cx, c, X, read, access);
          const int32_t ds = keepD ? d_slot() : 0;
          if (keepD) emit_move(k, c, before_spill_code(k, c), X, ds + offset, true);
          emit_move(k, c, c, X, ps + offset, false);
          if (keepD) emit_move(k, c, after_spill_code(k, c), X, ds + offset, false);
        }
      }
      if (c == range.last || !after) break;
      // Past what was placed after c.
      CgInstr* next = after_spill_code(k, c);
      if (!next) break;
      c = next->prev;
    }
  }
}

// --- spilling

// The instructions in u's ranges that read u, in range order, with the
// fixed registers each reads and writes and its access word. Whether a
// fixed register is free of u's uses is asked for each candidate register
// of u, and nothing changes in between; working out an instruction's
// register sets once for all the candidates, rather than once per
// candidate, keeps a long-lived pseudo register's spill choice linear in
// its ranges. The walk goes only as far as some question has needed.
class UseReaders {
 public:
  struct Reader {
    CgInstr* instr;
    RegisterSet read, written;  // the fixed registers only
    uint32_t access;
  };

  UseReaders(Colouring& k, CgRegisterUse* u)
      : cx_(k.cx),
        un_(register_number(u->reg)),
        range_(u->ranges),
        at_(range_ ? range_->first : nullptr),
        read_(k.o.setBytes),
        written_(k.o.setBytes) {
    if (const std::vector<CgRegisterUse*>* members = family_members(k, u))
      for (CgRegisterUse* m : *members)
        if (m != u) sons_.push_back(register_number(m->reg));
  }

  // The i-th reader, or null when u's ranges hold fewer.
  const Reader* at(size_t i) {
    while (i >= found_.size())
      if (!walk_to_next()) return nullptr;
    return &found_[i];
  }

 private:
  bool walk_to_next() {
    for (; range_; range_ = range_->next, at_ = range_ ? range_->first : nullptr) {
      while (at_ && at_->number <= range_->last->number) {
        CgInstr* c = at_;
        at_ = c == range_->last ? nullptr : c->next;
        if (!is_machine_instruction(c)) continue;
        uint32_t access = 0;
        register_sets(cx_, c, &read_, &written_, &access);
        bool reads = read_.test(un_);
        for (int son : sons_) reads = reads || read_.test(son);
        if (!reads) continue;
        const RegisterSet& read = read_;
        const RegisterSet& written = written_;
        found_.push_back({c, RegisterSet::of(read.data()), RegisterSet::of(written.data()), access});
        return true;
      }
    }
    return false;
  }

  CgContext& cx_;
  int un_;
  std::vector<int> sons_;  // the numbers of its family's other registers: a reader of one reads u
  CgLiveRange* range_;     // the range being walked
  CgInstr* at_;            // its next instruction to look at; null once it is done
  RegisterSet read_, written_;
  std::vector<Reader> found_;
};

// Whether u can take fixed register n (or a register n is part of) with
// spill code: no instruction reading u also reads or writes n, unless it
// loads n whole.
bool register_free_of_uses(Colouring& k, UseReaders& readers, int n) {
  CgContext& cx = k.cx;
  RegisterSet nSet(kFixedSetBytes);
  nSet.set(n);
  for (CgRelation* rel = cx.registers[n].relations; rel; rel = rel->next)
    if (rel->kind == SON && rel->target) nSet.set(register_number(rel->target));
  for (size_t i = 0; const UseReaders::Reader* r = readers.at(i); ++i)
    if ((!r->read.disjoint(nSet) || !r->written.disjoint(nSet)) &&
        !overwrites_whole(cx, r->instr, n, r->read, r->access))
      return false;
  return true;
}

CgRegisterUse* choose_neighbour(Colouring& k, CgRegisterUse* u, UseReaders& readers, const RegisterSet& set,
                                int* count) {
  const uint8_t* allowed = class_set(u->reg);
  CgRegisterUse* chosen = nullptr;
  int32_t best = kNoScore;
  for (CgInterference* x = u->interferences; x; x = x->next) {
    CgRegisterUse* nb = x->use;
    if (nb == u || is_pseudo_record(nb)) continue;
    int n = nb->number;
    if (n <= 0 || n >= kFixedRegisters || !allowed || !bitset_test(allowed, n)) continue;
    int conflicts = 0;
    if (!count_conflicts(k, set, n, u->reg, Both, &conflicts) || !register_free_of_uses(k, readers, n)) continue;
    int32_t d = ranges_compatible(nb, u) ? 1 : 0;
    if ((nb->cost < u->cost && d < 3 * best) || d < best) {
      best = d;
      chosen = nb;
      *count = conflicts;
    }
  }
  return chosen;
}

// HL is left to the neighbours of other registers first; only when no
// other parent qualifies is a byte of HL displaced, since stopping the
// compilation is worse than the spill code HL then needs.
CgRegisterUse* choose_parent_register(Colouring& k, CgRegisterUse* u, UseReaders& readers, const RegisterSet& set,
                                      int* count, int* n) {
  CgContext& cx = k.cx;
  const uint8_t* allowed = class_set(u->reg);
  RegisterSet search(kFixedSetBytes);
  for (int i = 1; i < kFixedRegisters; ++i)
    if (set.test(i) && allowed && bitset_test(allowed, i)) search.set(i);
  bool withHl = search.test(reg::HL);
  search.clear(reg::HL);
  CgRegisterUse* chosen = nullptr;
  for (int round = 0; round < 2 && !chosen; ++round) {
    if (round == 1) {
      if (!withHl) break;
      search.set(reg::HL);
    }
    int32_t best = kNoScore;
    for (CgInterference* x = u->interferences; x; x = x->next) {
      CgRegisterUse* nb = x->use;
      if (nb == u || is_pseudo_record(nb) || nb->number <= 0 || nb->number >= kFixedRegisters) continue;
      CgRegister* parent = relation_target(&cx.registers[nb->number], PARENT);
      if (!parent) continue;
      int p = register_number(parent);
      int conflicts = 0;
      if (!search.test(p) || !count_conflicts(k, set, p, u->reg, Both, &conflicts) ||
          !register_free_of_uses(k, readers, p))
        continue;
      int32_t d = ranges_compatible(nb, u) ? 1 : 0;
      if ((nb->cost < u->cost && d < 3 * best) || d < best) {
        best = d;
        chosen = nb;
        *count = conflicts;
        *n = p;
      }
    }
  }
  if (!chosen) {
    // Every neighbour whose register would do is wider than u (BC, DE and
    // HL around a byte): a byte of one of them, moved out of the way
    // around u's uses as a whole.
    int32_t best = kNoScore;
    for (CgInterference* x = u->interferences; x; x = x->next) {
      CgRegisterUse* nb = x->use;
      if (nb == u || is_pseudo_record(nb) || nb->number <= 0 || nb->number >= kFixedRegisters) continue;
      if (!register_free_of_uses(k, readers, nb->number)) continue;
      for (CgRelation* rel = cx.registers[nb->number].relations; rel; rel = rel->next) {
        if (rel->kind != SON || !rel->target) continue;
        int son = register_number(rel->target);
        int conflicts = 0;
        if (!allowed || !bitset_test(allowed, son) || !count_conflicts(k, set, son, u->reg, Both, &conflicts)) continue;
        int32_t d = ranges_compatible(nb, u) ? 1 : 0;
        if ((nb->cost < u->cost && d < 3 * best) || d < best) {
          best = d;
          chosen = nb;
          *count = conflicts;
          *n = son;
        }
      }
    }
  }
  if (!chosen) internal_error(cx, 12, 2);  // no properly constrained register
  return chosen;
}

void spill_conflicts(Colouring& k, CgRegisterUse* u, int f, const RegisterSet& set, Direction dir, int depth) {
  if (depth > 8) return;
  if (!set.test(f))
    for (CgInterference* x = u->interferences; x; x = x->next)
      if (x->use != u && !is_pseudo_record(x->use) && x->use->number == f) {
        insert_spill_code(k, u, x->use);
        break;
      }
  for (CgRelation* rel = u->reg->relations; rel; rel = rel->next) {
    bool previous = rel->kind == PREVIOUS && dir != NextOnly;
    bool next = rel->kind == NEXT && dir != PreviousOnly;
    if (!(previous || next) || !rel->target) continue;
    CgRegisterUse* partner = record_of(k, rel->target);
    if (!partner) continue;
    RegisterSet ps = candidate_set(k, partner);
    CgRelation* related = nullptr;
    if (!relation_satisfied(*rel, &k.cx.registers[f], f, &related) || !related || !related->target) continue;
    spill_conflicts(k, partner, register_number(related->target), ps, previous ? PreviousOnly : NextOnly, depth + 1);
  }
}

void colour_constrained(Colouring& k, CgRegisterUse* u) {
  RegisterSet set = candidate_set(k, u);
  int best = 0x7FFFFFFF, chosen = -1;
  int count = 0;
  UseReaders readers(k, u);
  if (CgRegisterUse* nb = choose_neighbour(k, u, readers, set, &count)) {
    chosen = nb->number;
    best = count;
  }
  const uint8_t* allowed = class_set(u->reg);
  for (int i = 0; i < kFixedRegisters && allowed; ++i) {
    if (!bitset_test(allowed, i)) continue;
    int c = 0;
    if (count_conflicts(k, set, i, u->reg, Both, &c) && c < best) {
      best = c;
      chosen = i;
    }
  }
  if (chosen < 0) internal_error(k.cx, 12, 5);  // no register for a pair-constrained pseudo register
  spill_conflicts(k, u, chosen, set, Both, 0);
  assign_colour(k, u, chosen);
}

bool spill_to_memory_operands(Colouring& k, CgRegisterUse* u) {
  CgContext& cx = k.cx;
  CgOptimizer& o = k.o;
  if (!u->ranges || u->ranges->next) return false;
  // Its family's other registers are named in other instructions, which
  // the slot does not reach.
  if (family_head(k, u)) return false;
  CgLiveRange* range = u->ranges;
  int n = register_number(u->reg);
  auto names = [&](CgInstr* c) {
    CgInstr* i = instruction_of(c);
    for (int j = 0; j < i->operandCount && j < 3; ++j)
      if (register_of(i->operands[j]) == n) return j;
    return -1;
  };
  for (CgInstr* c = range->first; c && c->number <= range->last->number; c = c->next) {
    if (is_machine_instruction(c) && names(c) >= 0) {
      if (c->kind != CgInstr::Instruction || instruction_id(c) != ins::LD || !is_register_operand(c->operands[0]) ||
          !is_register_operand(c->operands[1]))
        return false;
    }
    if (c == range->last) break;
  }
  int32_t savedArea = o.spillArea, savedGrowth = o.frameGrowth;
  const size_t savedSlots = k.slots.size();
  u->spillSlot = -1;
  int widthUnits = width_of(u->reg) / unit(cx);
  Spans spans;
  add_spans(spans, u);
  u->spillSlot = spill_slot_for(k, widthUnits, spans, true);
  int32_t d = cx.frameSize - widthUnits - u->spillSlot;
  if (d < -128) {
    // A shared slot keeps its other values; only u's spans leave it.
    if (k.slots.size() == savedSlots)
      for (Colouring::Slot& s : k.slots)
        if (s.offset == u->spillSlot && s.shared) s.spans.resize(s.spans.size() - spans.size());
    k.slots.resize(savedSlots);
    o.spillArea = savedArea;
    o.frameGrowth = savedGrowth;
    u->spillSlot = -1;
    return false;
  }
  for (CgInstr* c = range->first; c && c->number <= range->last->number; c = c->next) {
    int j = is_machine_instruction(c) ? names(c) : -1;
    if (j >= 0) {
      auto* slot = cx.pools.make<CgOperandImage>(ir::IrPool::Main);
      *slot = *c->operands[j];
      slot->mode = am::INDEXED;
      slot->reg = &cx.registers[reg::IX];
      slot->value = d;
      slot->opFlags = (slot->opFlags & ~0xFFu) | kImageCopy;
      c->operands[j] = slot;
      c->form = match_instr_form(cx, c);
      if (!c->form) internal_error(cx, 24, 1);  // the rewritten move has no form
      c->width = uint8_t(std::max(0, instr_length(cx, c)));
    }
    if (c == range->last) break;
  }
  o.spilled = true;
  return true;
}

void colour_by_spilling(Colouring& k, CgRegisterUse* u) {
  if (has_pairing_relation(u->reg)) {
    colour_constrained(k, u);
    return;
  }
  if (spill_to_memory_operands(k, u)) return;
  RegisterSet set = candidate_set(k, u);
  int count = 0;
  UseReaders readers(k, u);
  if (CgRegisterUse* nb = choose_neighbour(k, u, readers, set, &count)) {
    int n = nb->number;
    insert_spill_code(k, u, nb);
    assign_colour(k, u, n);
    return;
  }
  int parent = -1;
  CgRegisterUse* nb = choose_parent_register(k, u, readers, set, &count, &parent);
  // Only nb's part of the parent moves aside, unless another neighbour
  // holds a value in the rest of it.
  int whole = 0;
  const RegisterSet over = registers_over(k.cx, parent);
  for (CgInterference* x = u->interferences; x && !whole; x = x->next) {
    const CgRegisterUse* other = x->use;
    if (other == u || other == nb || is_pseudo_record(other) || other->number <= 0 || other->number >= kFixedRegisters)
      continue;
    if (other->number != nb->number && over.test(other->number)) whole = parent;
  }
  insert_spill_code(k, u, nb, whole);
  assign_colour(k, u, parent);
}

// The fixed register whose value c, a load of a frame slot, reads back: the
// register the nearest store to that slot before c in c's straight run
// stored, while that register was not written since; 0 for none.
int stored_from(CgContext& cx, CgInstr* c) {
  const CgOperandImage* slot = c->operands[1];
  if (!slot || slot->mode != am::INDEXED || !slot->reg || register_number(slot->reg) != reg::IX) return 0;
  const int bytes = std::max(1, width_of(c->operands[0]->reg) / 8);
  RegisterSet read(machine(cx).setBytes), written(machine(cx).setBytes);
  std::vector<int> changed;
  for (CgInstr* e = c->prev; e; e = e->prev) {
    if (is_label(e)) return 0;
    if (!is_machine_instruction(e)) continue;
    if (instruction_flags(e) & (iflag::CALL | iflag::JUMP | iflag::RETURN)) return 0;
    const CgOperandImage* to = e->operandCount == 2 ? e->operands[0] : nullptr;
    if (e->kind == CgInstr::Instruction && instruction_id(e) == ins::LD && to && to->mode == am::INDEXED && to->reg &&
        register_number(to->reg) == reg::IX && to->value == slot->value && is_register_operand(e->operands[1])) {
      const int r = register_of(e->operands[1]);
      if (r <= 0 || r >= kFixedRegisters || std::find(changed.begin(), changed.end(), r) != changed.end()) return 0;
      return r;
    }
    uint32_t access = 0;
    register_sets(cx, e, &read, &written, &access);
    for (int n = 1; n < kFixedRegisters; ++n)
      if (written.test(n)) changed.push_back(n);
    // A store over the slot's bytes by other means ends the search; an
    // operand that is no register is taken for as wide as a long.
    if (to && to->mode == am::INDEXED && to->reg && register_number(to->reg) == reg::IX) {
      const int stored =
          is_register_operand(e->operandCount == 2 ? e->operands[1] : nullptr) ? width_of(e->operands[1]->reg) / 8 : 4;
      if (to->value < slot->value + bytes && slot->value < to->value + stored) return 0;
    }
  }
  return 0;
}

// The fixed registers u's value is copied into or from within u's ranges
// (a result reaching the return register, an operand of a 16-bit add, a
// parameter arriving in its register, also through the frame slot it was
// stored to on arrival), most copies first: u in one makes its copies
// no-ops, where another register would keep the copy and the move back.
std::vector<std::pair<int, int>> preferred_registers(CgContext& cx, CgRegisterUse* u) {
  const int n = register_number(u->reg);
  std::vector<std::pair<int, int>> counts;  // (weighted copies, register)
  auto add = [&](int other, int weight) {
    auto at = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.second == other; });
    if (at == counts.end()) counts.push_back({weight, other});
    else at->first += weight;
  };
  for (const CgLiveRange* r = u->ranges; r; r = r->next)
    for (CgInstr* c = r->first; c; c = c->next) {
      const bool move = c->kind == CgInstr::Instruction && is_machine_instruction(c) && instruction_id(c) == ins::LD &&
                        c->operandCount == 2 && is_register_operand(c->operands[0]);
      if (move && is_register_operand(c->operands[1])) {
        const int to = register_of(c->operands[0]), from = register_of(c->operands[1]);
        const int other = to == n ? from : from == n ? to : -1;
        if (other > 0 && other < kFixedRegisters && width_of(&cx.registers[other]) == width_of(u->reg)) add(other, 1);
      } else if (move && register_of(c->operands[0]) == n) {
        // Through the frame the copy is a store and a load, and whether the
        // frame is needed at all may hang on them.
        if (int from = stored_from(cx, c); from > 0 && width_of(&cx.registers[from]) == width_of(u->reg)) add(from, 3);
      }
      if (c == r->last) break;
    }
  return counts;
}

void colour_one(Colouring& k, CgRegisterUse* u) {
  RegisterSet set = candidate_set(k, u);
  // The registers u's copies make it prefer, most copies first: those it
  // is copied into or from, and those of the values u is a copy of or that
  // are copies of u, already coloured (each of which the copy joins once).
  std::vector<std::pair<int, int>> preferred = preferred_registers(k.cx, u);
  if (auto partners = k.copyPartners.find(u); partners != k.copyPartners.end())
    for (CgRegisterUse* x : partners->second) {
      if (x->reg->kind != 5 || k.slotHomes.count(x)) continue;
      auto at = std::find_if(preferred.begin(), preferred.end(), [&](const auto& e) { return e.second == x->number; });
      if (at == preferred.end()) preferred.push_back({1, x->number});
      else ++at->first;
    }
  std::stable_sort(preferred.begin(), preferred.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  for (auto [copies, n] : preferred) {
    if (!can_colour(k, set, n, u->reg, Both)) continue;
    assign_colour(k, u, n);
    record_as_use_of(k, u, n);
    return;
  }
  for (int n = 1; n < kFixedRegisters; ++n) {
    if (!can_colour(k, set, n, u->reg, Both)) continue;
    assign_colour(k, u, n);
    record_as_use_of(k, u, n);
    return;
  }
  colour_by_spilling(k, u);
}

}  // namespace

bool ranges_compatible(const CgRegisterUse* a, const CgRegisterUse* b) {
  auto overlap = [](const CgLiveRange* x, const CgLiveRange* y) {
    int lo = std::max(x->first->number, y->first->number), hi = std::min(x->last->number, y->last->number);
    return std::max(0, hi - lo + 1);
  };
  int total = 0;
  for (CgLiveRange* x = a->ranges; x; x = x->next)
    for (CgLiveRange* y = b->ranges; y; y = y->next) {
      total += overlap(x, y);
      if (total > 1) return false;
    }
  if (total == 0) return true;
  for (CgLiveRange* x = a->ranges; x; x = x->next)
    for (CgLiveRange* y = b->ranges; y; y = y->next) {
      if (!overlap(x, y)) continue;
      int xf = x->first->number, xl = x->last->number, yf = y->first->number, yl = y->last->number;
      if (xl != yf && xf != yl) return false;
      if (xf == yf || xl == yl) {
        // Joined where one range runs on into the next, the lists may only
        // touch end to start.
        auto merged = [](const CgLiveRange* list) {
          std::vector<std::pair<int, int>> out;
          std::vector<std::pair<int, int>> all;
          for (const CgLiveRange* r = list; r; r = r->next) all.push_back({r->first->number, r->last->number});
          std::sort(all.begin(), all.end());
          for (auto& r : all) {
            if (!out.empty() && out.back().second + 1 == r.first) out.back().second = r.second;
            else out.push_back(r);
          }
          return out;
        };
        for (auto& p : merged(a->ranges))
          for (auto& q : merged(b->ranges)) {
            int lo = std::max(p.first, q.first), hi = std::min(p.second, q.second);
            if (hi - lo + 1 > 0 && !(p.second == q.first || q.second == p.first)) return false;
          }
        return true;
      }
    }
  return true;
}

void gcolor(CgContext& cx) {
  CgOptimizer& o = optimizer(cx);
  o.spilled = false;
  o.spillArea = 0;
  o.coloringStarted = true;
  o.frameGrowth = 0;
  int last = 0;
  for (CgInstr* e = cx.sections[cx.current].first; e; e = e->next) last = std::max(last, e->number);
  o.spillFlags.assign(size_t(last) + 2, 0);
  Colouring k{cx, o, {}, {}, {}, {}, {}, {}};
  // The records out of the main list go back to it however colouring ends.
  struct Rejoin {
    Colouring& k;
    ~Rejoin() {
      for (CgRegisterUse* u : k.pseudo) {
        u->next = k.o.uses;
        k.o.uses = u;
      }
      k.pseudo.clear();
    }
  } rejoin{k};

  std::vector<CgRegisterUse*> records;
  for (CgRegisterUse* u = o.uses; u; u = u->next) {
    records.push_back(u);
    if (is_pseudo_record(u)) k.recordOf.emplace(u->reg, u);
  }
  // A value whose bytes are read on their own is live wherever one of them
  // is: the bytes sit in its register's parts, so their register is its
  // register, and spill code that moves it moves them (and a read of it as
  // a whole, a push of the pair, must find the bytes in place).
  find_families(k, records);
  for (CgRegisterUse* u : records) {
    CgRegisterUse* head = family_head(k, u);
    if (!head || head == u) continue;
    std::vector<CgLiveRange> ranges;
    for (CgLiveRange* r = u->ranges; r; r = r->next) ranges.push_back(*r);
    for (const CgLiveRange& r : ranges)
      record_register_use(cx, register_number(head->reg), r.first, r.last, 0, 0, r.owner, head);
  }
  find_copy_partners(k);
  build_interference(k, records);

  // The pseudo registers leave the main list.
  CgRegisterUse** link = &o.uses;
  std::vector<CgRegisterUse*> moved;
  while (CgRegisterUse* u = *link) {
    if (u->number >= kFixedRegisters) {
      *link = u->next;
      u->next = nullptr;
      moved.push_back(u);
    } else {
      link = &u->next;
    }
  }
  // The order of colouring: the values whose uses are densest first. A
  // value's cost counts its uses, each weighted by its loop's depth (and a
  // variable's or argument's uses by 25, which the order counts as 2: a
  // variable's value is wanted again where a temporary's dies, but what a
  // register saves at a use is much the same); spread over a long life, few
  // uses gain less from a register than a short-lived value's, and losing
  // it costs them a load or store at those few uses only, where the
  // short-lived value, a copy or an operand made for one instruction, would
  // need its spill code around that very instruction, inside the loop.
  std::unordered_map<const CgRegisterUse*, uint64_t> key;
  for (CgRegisterUse* u : moved) {
    uint64_t span = 0;
    for (CgLiveRange* r = u->ranges; r; r = r->next)
      span += uint64_t(std::max(0, r->last->number - r->first->number)) + 1;
    const uint64_t weight = find_relation(u->reg, VARIABLE_REG) || find_relation(u->reg, ARG_REG) ? 25 : 1;
    key[u] = (uint64_t(u->cost / weight * (weight > 1 ? 2 : 1)) << 16) / std::max<uint64_t>(span, 1);
  }
  // Highest key first. A record that comes as the highest so far goes
  // before those of its key already there; any other goes after them.
  struct Place {
    uint64_t key;
    bool ahead;  // came as the highest so far
    size_t arrival;
    CgRegisterUse* u;
  };
  std::vector<Place> places;
  uint64_t highest = 0;
  for (size_t i = 0; i < moved.size(); ++i) {
    const uint64_t kk = key[moved[i]];
    places.push_back({kk, i == 0 || kk >= highest, i, moved[i]});
    highest = std::max(highest, kk);
  }
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    if (a.key != b.key) return a.key > b.key;
    if (a.ahead != b.ahead) return a.ahead;
    return a.ahead ? a.arrival > b.arrival : a.arrival < b.arrival;
  });
  for (const Place& pl : places) k.pseudo.push_back(pl.u);

  // Uses of B count for BC.
  std::vector<CgRegisterUse*> fixedRecords;
  for (CgRegisterUse* u = o.uses; u; u = u->next)
    if (u->number > 0 && u->number < kFixedRegisters) fixedRecords.push_back(u);
  for (CgRegisterUse* u : fixedRecords) {
    CgRegister* parent = relation_target(&cx.registers[u->number], PARENT);
    int p = parent ? register_number(parent) : -1;
    if (p <= 0 || p == reg::AF || p == 42) continue;
    std::vector<CgLiveRange> ranges;
    for (CgLiveRange* r = u->ranges; r; r = r->next) ranges.push_back(*r);
    for (const CgLiveRange& r : ranges) record_register_use(cx, p, r.first, r.last, u->cost, 1, r.owner);
  }
  for (CgRegisterUse* u = o.uses; u; u = u->next)
    if (u->number > 0 && u->number < kFixedRegisters) mark_used(cx, u->number);

  for (CgRegisterUse* u : k.pseudo) {
    if (!is_pseudo_record(u) || (u->reg->pclass && u->reg->pclass->index == kTemp32)) continue;
    // A family is placed through its head.
    if (CgRegisterUse* head = family_head(k, u); head && head != u && is_pseudo_record(head)) colour_one(k, head);
    if (is_pseudo_record(u)) colour_one(k, u);
  }
  // A 32-bit temporary that no partner took is coloured by itself: no
  // pseudo register is left for the output.
  for (CgRegisterUse* u : k.pseudo)
    if (is_pseudo_record(u) && u->spillSlot == -1) colour_one(k, u);

  for (CgRegisterUse* u : k.pseudo) {
    u->next = o.uses;
    o.uses = u;
  }
  k.pseudo.clear();
  reset_register_uses(o.uses);
  free_register_uses(cx, o.uses);
  o.uses = nullptr;
  o.spillFlags.clear();
  if (o.spilled) cx.frameSize += o.frameGrowth;
}

}  // namespace velmora::cg
