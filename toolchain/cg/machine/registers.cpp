// The register model: relations between registers, marking along them in
// register bit sets, pseudo registers and their classes, and the register
// operands that code selection asks for.
//
// The fixed registers and their relations are the core's register table.
// Pseudo registers come from the 18 classes of classes.tab; they are taken
// from the heap (not the function's pool) because their classes keep them
// listed for the whole file, and so are the relations recorded on them.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <sstream>

#include "machine.h"

namespace velmora::cg {

namespace {

struct ClassRow {
  int index;
  const char* name;
  int width;
  const char* arguments;
  const char* locals;
  int localLimit;
  const char* temporaries;
  const char* registers;
};
#include "cg_classes_table.inc"
static_assert(sizeof kClassRows / sizeof kClassRows[0] == kRegisterClasses);

struct SelectorRow {
  int selector;
  const char* registers;
};
#include "cg_selectors_table.inc"

// A set of fixed registers named in a table ("BC DE HL").
std::array<uint8_t, 8> fixed_set(const char* names) {
  std::array<uint8_t, 8> set{};
  std::istringstream words(names);
  std::string w;
  while (words >> w) {
    int n = fixed_register_number(w);
    if (n > 0) bitset_set(set.data(), n);
  }
  return set;
}

uint32_t kind_mask(const char* names) {
  static const std::pair<const char*, uint32_t> kKinds[] = {{"bit", tkind::BIT},
                                                            {"int8", tkind::INT8},
                                                            {"int16", tkind::INT16},
                                                            {"int24", tkind::INT24},
                                                            {"int32", tkind::INT32},
                                                            {"float", tkind::FLOAT},
                                                            {"double", tkind::DOUBLE},
                                                            {"ptr", tkind::POINTER},
                                                            {"cptr", tkind::CONST_POINTER},
                                                            {"nptr", tkind::NEAR_POINTER},
                                                            {"fptr", tkind::FAR_POINTER},
                                                            {"b0ptr", tkind::BANK0_POINTER},
                                                            {"b1ptr", tkind::BANK1_POINTER},
                                                            {"out", tkind::kOutgoingArguments},
                                                            {"in", tkind::kIncomingParameters}};
  uint32_t mask = 0;
  std::istringstream words(names);
  std::string w;
  while (words >> w)
    for (const auto& k : kKinds)
      if (w == k.first) mask |= k.second;
  return mask;
}

struct StaticSets {
  std::array<std::array<uint8_t, 8>, kRegisterClasses> allowed;
  std::array<std::array<uint8_t, 8>, 15> selectors;
};
const StaticSets& static_sets() {
  static const StaticSets sets = [] {
    StaticSets s{};
    for (const ClassRow& r : kClassRows) s.allowed[size_t(r.index)] = fixed_set(r.registers);
    for (const SelectorRow& r : kSelectorRows) s.selectors[size_t(r.selector - 54)] = fixed_set(r.registers);
    return s;
  }();
  return sets;
}

// A coloured pseudo register stands for its fixed register when relations
// are followed.
CgRegister* effective(CgContext& cx, CgRegister* r) {
  if (r && r->width < 0 && r->kind == 5 && r->number > 0 && r->number < kFixedRegisters)
    return &cx.registers[r->number];
  return r;
}

bool recordable(const CgRegister* r) { return r && (r->kind == 3 || r->kind == 4 || r->kind == 5); }

// The inverse of a relation kind on the partner; -1 for none.
int inverse_kind(int kind) {
  switch (kind) {
    case PARENT: return SON;
    case SON: return PARENT;
    case NEXT: return PREVIOUS;
    case PREVIOUS: return NEXT;
    case SAME: return SAME;
    case ALIAS: return ALIAS;
    case NOT_PARENT: return NOT_SON;
    case NOT_SON: return NOT_PARENT;
    case NOT_NEXT: return NOT_PREVIOUS;
    case NOT_PREVIOUS: return NOT_NEXT;
    case NOT_SAME: return NOT_SAME;
    case NOT_ALIAS_NAME: return NOT_ALIAS_NAME;
    case ATTACH: return LINKED;
    case READ_ALIAS: return READ_ALIAS;
    case WRITE_ALIAS: return WRITE_ALIAS;
    default: return -1;
  }
}

bool takes_partner(int kind) {
  return !(kind >= RETURN_REG && kind <= DYNAMIC_BASE) && !(kind >= MEMORY_ALIAS && kind <= ODD);
}

std::atomic<uint64_t> modelGeneration{0};

void add_relation(CgContext& cx, CgRegister* r, int kind, CgRegister* partner) {
  modelGeneration.fetch_add(1, std::memory_order_relaxed);
  auto* rel = static_cast<CgRelation*>(cx.pools.mem_alloc(sizeof(CgRelation)));
  rel->kind = kind;
  rel->target = partner;
  rel->next = r->relations;
  r->relations = rel;
}

// One marking walk: which relations it follows and whether it adds or
// removes. A register already in the wanted state ends the walk there,
// except for the parents' walk, which always goes on.
enum Walk { MarkFull, UnmarkFull, MarkSons, UnmarkSons, MarkParents, UnmarkParents, MarkAliases, UnmarkAliases };

void walk(CgContext& cx, RegisterSet* set, CgRegister* reg, bool withParents, Walk w, int depth = 0) {
  if (!set || !reg || depth > 64) return;
  reg = effective(cx, reg);
  int n = register_number(reg);
  bool add = w == MarkFull || w == MarkSons || w == MarkParents || w == MarkAliases;
  if (add) {
    if (set->test(n) && w != MarkParents) return;
    set->set(n);
  } else {
    if (!set->test(n)) return;
    set->clear(n);
  }
  for (CgRelation* rel = reg->relations; rel; rel = rel->next) {
    CgRegister* t = rel->target;
    if (!t) continue;
    bool aliasWalk = rel->kind == ALIAS || rel->kind == READ_ALIAS ||
                     (rel->kind == WRITE_ALIAS && (withParents || w == UnmarkAliases));
    switch (w) {
      case MarkFull:
      case UnmarkFull:
        if (rel->kind == PARENT && withParents)
          walk(cx, set, t, withParents, w == MarkFull ? MarkParents : UnmarkParents, depth + 1);
        else if (rel->kind == SON) walk(cx, set, t, withParents, w == MarkFull ? MarkSons : UnmarkSons, depth + 1);
        else if (aliasWalk) walk(cx, set, t, withParents, w, depth + 1);
        break;
      case MarkSons:
      case UnmarkSons:
        if (rel->kind == SON || aliasWalk) walk(cx, set, t, withParents, w, depth + 1);
        break;
      case MarkParents:
      case UnmarkParents:
        if (rel->kind == PARENT || rel->kind == READ_ALIAS || (rel->kind == WRITE_ALIAS && withParents))
          walk(cx, set, t, withParents, w, depth + 1);
        break;
      case MarkAliases:
      case UnmarkAliases:
        if (aliasWalk) walk(cx, set, t, withParents, w, depth + 1);
        break;
    }
  }
}

IrType* integer_type_of_width(CgContext& cx, int w) {
  w = w < 0 ? -w : w;
  if (w == 1) return cx.bit_type;
  if (w <= 8) return cx.int8_type;
  if (w <= 16) return cx.int16_type;
  if (w > 24) return cx.int32_type;
  return cx.int24_type;
}

// A register operand with nothing in it yet: valid, register direct, the
// register-operand class, the spill marks and the bit below them cleared.
void clear_register_operand(CgOperand& item) {
  item.isOperand = 1;
  item.mode = am::REGDIR;
  item.operandClass = 1;
  item.reg = nullptr;
  item.opFlags &= ~0x700u;
}

}  // namespace

// --- relations

CgRelation* find_relation(const CgRegister* reg, int kind) {
  for (CgRelation* r = reg ? reg->relations : nullptr; r; r = r->next)
    if (r->kind == kind) return r;
  return nullptr;
}

void CONSTRAN(CgContext& cx, int kind, const CgOperand& a, const CgOperand* b) {
  CgRegister* subject = a.reg;
  CgRegister* partner = takes_partner(kind) && b ? b->reg : nullptr;
  if (recordable(subject)) add_relation(cx, subject, kind, partner);
  if (!takes_partner(kind)) return;
  if (!recordable(partner)) return;
  int inverse = inverse_kind(kind);
  if (inverse < 0) {
    std::fprintf(stdout, "\n ***** CONSTRAN -- Illegal Relation Class: %d *****\n", kind);
    std::fflush(stdout);
    std::abort();
  }
  add_relation(cx, partner, inverse, subject);
}

bool is_temporary_pseudo(const CgRegister* reg) {
  return reg && register_number(reg) >= kFixedRegisters && !find_relation(reg, VARIABLE_REG);
}

bool has_pairing_relation(const CgRegister* reg) {
  for (CgRelation* r = reg ? reg->relations : nullptr; r; r = r->next)
    if (r->kind == NEXT || r->kind == PREVIOUS || r->kind == EVEN || r->kind == ODD || r->kind == AUX1 ||
        r->kind == AUX2)
      return true;
  return false;
}

namespace {
CgRegister* next_or_attached(const CgRegister* reg) {
  for (CgRelation* r = reg ? reg->relations : nullptr; r; r = r->next)
    if (r->kind == NEXT || r->kind == ATTACH) return r->target;
  return nullptr;
}
}  // namespace

CgRegister* attached_register(CgContext& cx, const CgRegister* reg) {
  CgRegister* t = next_or_attached(reg);
  if (!t) internal_error(cx, 35, 1);
  return t;
}

void GET2ND(CgContext& cx, CgOperand& result, const CgOperand& source) {
  CgRegister* t = next_or_attached(source.reg);
  if (!t) internal_error(cx, 35, 0);
  IrType* type = source.type;
  result = CgOperand{};
  result.isOperand = 1;
  result.mode = am::REGDIR;
  result.operandClass = 1;
  result.reg = t;
  result.type = type;
}

CgRegister* leading_son(CgContext& cx, const CgRegister* reg) {
  for (CgRelation* r = reg ? reg->relations : nullptr; r; r = r->next) {
    if (r->kind != SON || !r->target) continue;
    CgRegister* prev = previous_register(r->target);
    bool prevIsSon = false;
    for (CgRelation* s = reg->relations; s && prev; s = s->next)
      if (s->kind == SON && s->target == prev) prevIsSon = true;
    if (!prevIsSon) return r->target;
  }
  internal_error(cx, 35, 3);
}

CgRegister* previous_register(const CgRegister* reg) {
  CgRelation* r = find_relation(reg, PREVIOUS);
  return r ? r->target : nullptr;
}

bool relation_satisfied(const CgRelation& rel, const CgRegister* candidate, int n, CgRelation** related) {
  auto width = [](const CgRegister* r) { return r ? std::abs(int(r->width)) : 0; };
  auto put = [&](CgRelation* r) {
    if (related) *related = r;
    return r;
  };
  switch (rel.kind) {
    case PARENT: return find_relation(candidate, PARENT) != nullptr;
    case NEXT: {
      CgRelation* r = put(find_relation(candidate, NEXT));
      return r && width(r->target) == width(candidate);
    }
    case PREVIOUS: return put(find_relation(candidate, PREVIOUS)) != nullptr;
    case SAME: return n == register_number(rel.target);
    case NOT_SAME: return n != register_number(rel.target);
    // The negative relations reach a pseudo register only as copies of
    // relations that hold; a candidate without the related register has
    // nothing that could contradict them.
    case NOT_PARENT: {
      CgRelation* r = put(find_relation(candidate, PARENT));
      return !r || (register_number(r->target) != n && width(r->target) == width(candidate));
    }
    case NOT_SON: {
      CgRelation* r = put(find_relation(rel.target, PARENT));
      return !r || (register_number(r->target) != n && width(r->target) == width(candidate));
    }
    case NOT_NEXT: {
      CgRelation* r = put(find_relation(candidate, PREVIOUS));
      return !r || (r->target != rel.target && width(r->target) == width(candidate));
    }
    case NOT_PREVIOUS: {
      CgRelation* r = put(find_relation(candidate, NEXT));
      return !r || (r->target != rel.target && width(r->target) == width(candidate));
    }
    case AUX1:
    case AUX2: return put(find_relation(candidate, rel.kind)) != nullptr;
    default: return true;
  }
}

// --- register identity

CgRegister* register_by_number(CgContext& cx, int number) {
  if (number >= 0 && number < kFixedRegisters) return &cx.registers[number];
  CgMachine& m = machine(cx);
  int base = kFixedRegisters;
  for (size_t k = 0; k < size_t(kRegisterClasses); ++k) {
    CgRegisterClass& c = m.classes[k];
    if (number < base + c.count) {
      int index = number - base;
      const std::vector<CgRegister*>& byIndex = m.pseudoByIndex[k];
      if (byIndex.size() == size_t(c.count) && byIndex[size_t(index)]->index == index) return byIndex[size_t(index)];
      // A list not made by new_pseudo_register alone is searched.
      for (CgRegisterList* l = c.registers; l; l = l->next)
        if (l->reg->index == index) return l->reg;
      break;
    }
    base += c.count;
  }
  internal_error(cx, 30, 0);
}

bool is_pseudo_register_index(const CgRegister* reg, int index) {
  return reg && reg->kind == 3 && reg->number == index;
}

bool same_register(const CgRegister* a, const CgRegister* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->kind == 3 || b->kind == 3) return false;
  return a->number == b->number;
}

bool in_register_class(const CgRegister* reg, const uint8_t* set) {
  if (!reg) return false;
  if (reg->kind != 3) return reg->number >= 0 && reg->number < kFixedSetBytes * 8 && bitset_test(set, reg->number);
  const CgRegisterClass* c = reg->pclass;
  if (!c) return false;
  const uint8_t* candidates = c->working ? c->working : c->allowed;
  for (int i = 0; i < kFixedSetBytes; ++i)
    if ((candidates[i] & ~set[i]) != 0) return false;
  return true;
}

// --- marking

void mark_register_set(CgContext& cx, RegisterSet* s, CgRegister* r, bool p) { walk(cx, s, r, p, MarkFull); }
void unmark_register_set_full(CgContext& cx, RegisterSet* s, CgRegister* r, bool p) { walk(cx, s, r, p, UnmarkFull); }
void mark_register_sons(CgContext& cx, RegisterSet* s, CgRegister* r, bool p) { walk(cx, s, r, p, MarkSons); }
void unmark_register_set(CgContext& cx, RegisterSet* s, CgRegister* r, bool p) { walk(cx, s, r, p, UnmarkSons); }
void mark_register_parents(CgContext& cx, RegisterSet* s, CgRegister* r, bool p) { walk(cx, s, r, p, MarkParents); }
void unmark_register_parents(CgContext& cx, RegisterSet* s, CgRegister* r, bool p) { walk(cx, s, r, p, UnmarkParents); }
void mark_register_aliases(CgContext& cx, RegisterSet* s, CgRegister* r, bool p) { walk(cx, s, r, p, MarkAliases); }
void unmark_register_aliases(CgContext& cx, RegisterSet* s, CgRegister* r) { walk(cx, s, r, false, UnmarkAliases); }

void add_read_aliases(CgContext& cx, RegisterSet& target, const RegisterSet& source) {
  if (&target == &source) {
    RegisterSet copy = source;
    add_read_aliases(cx, target, copy);
    return;
  }
  // Sets that hold pseudo registers are wide and mostly empty: only the
  // bytes in use are looked at.
  const uint8_t* d = source.data();
  source.for_each_byte([&](int i) {
    for_each_bit(i, d[i], [&](int n) {
      CgRegister* r = n < kFixedRegisters ? &cx.registers[n] : register_by_number(cx, n);
      for (CgRelation* rel = r->relations; rel; rel = rel->next)
        if (rel->kind == READ_ALIAS && rel->target) target.set(register_number(rel->target));
    });
  });
}

void mark_frame_registers(RegisterSet& set) {
  set.set(reg::IX);
  set.set(reg::SP);
  set.set(22);  // PC
}

// --- pseudo registers

void size_register_sets(CgContext& cx) {
  CgMachine& m = machine(cx);
  int registers = kFixedRegisters;
  if (!m.coloringStarted)
    for (const CgRegisterClass& c : m.classes) registers += c.count;
  m.setBytes = std::max((registers + 7) / 8, kFixedSetBytes);
}

void forget_pseudo_registers(CgContext& cx) {
  CgMachine& m = machine(cx);
  for (CgRegisterClass& c : m.classes) {
    c.registers = nullptr;
    c.count = 0;
    c.first = kFixedRegisters;
  }
  for (std::vector<CgRegister*>& byIndex : m.pseudoByIndex) byIndex.clear();
  register_model_changed();
}

uint64_t register_model_generation() { return modelGeneration.load(std::memory_order_relaxed); }
void register_model_changed() { modelGeneration.fetch_add(1, std::memory_order_relaxed); }

CgRegister* new_pseudo_register(CgContext& cx, CgRegisterClass* c) {
  CgMachine& m = machine(cx);
  auto* r = static_cast<CgRegister*>(cx.pools.mem_alloc(sizeof(CgRegister)));
  std::string name = std::string(c->name) + "_" + std::to_string(c->count);
  r->name = cx.pools.heap_strdup(name.c_str());
  r->number = int16_t(c->index);
  r->index = c->count;
  r->kind = 3;
  r->width = c->width;
  r->pclass = c;
  ++c->count;
  // The classes after c number their registers one further on.
  for (CgRegisterClass* later = c + 1; later < m.classes + kRegisterClasses; ++later) ++later->first;
  modelGeneration.fetch_add(1, std::memory_order_relaxed);
  auto* node = static_cast<CgRegisterList*>(cx.pools.mem_alloc(sizeof(CgRegisterList)));
  node->reg = r;
  node->next = c->registers;
  c->registers = node;
  if (c >= m.classes && c < m.classes + kRegisterClasses) {
    std::vector<CgRegister*>& byIndex = m.pseudoByIndex[size_t(c - m.classes)];
    if (byIndex.size() + 1 == size_t(c->count)) byIndex.push_back(r);
  }
  if (m.coloringStarted) internal_error(cx, 15, 0);
  return r;
}

CgRegister* pick_register_from_set(CgContext& cx, const uint8_t* set) {
  CgRegister* best = nullptr;
  for (int n = 1; n < kFixedRegisters; ++n)
    if (bitset_test(set, n) && (!best || cx.registers[n].index < best->index)) best = &cx.registers[n];
  if (best) {
    RegisterSet used = RegisterSet::of(cx.used_registers);
    mark_register_aliases(cx, &used, best, true);
    std::memcpy(cx.used_registers, used.data(), kFixedSetBytes);
  }
  return best;
}

void set_register_operand(CgContext& cx, CgOperand& item, int selector) {
  CgMachine& m = machine(cx);
  clear_register_operand(item);
  if (selector >= 1 && selector <= 53) item.reg = &cx.registers[selector];
  else if (selector >= 54 && selector <= 68)
    item.reg = pick_register_from_set(cx, static_sets().selectors[size_t(selector - 54)].data());
  else if (selector >= 69 && selector <= 86) item.reg = new_pseudo_register(cx, &m.classes[selector - 69]);
  else internal_error(cx, 15, 1);
  item.type = item.reg ? integer_type_of_width(cx, item.reg->width) : cx.int24_type;
}

uint32_t type_kind_of(const CgOperand& o) {
  if (is_pointer_type(o)) {
    if (is_near_space(o)) return tkind::NEAR_POINTER;
    if (is_far_space(o)) return tkind::FAR_POINTER;
    if (is_rom_space(o)) return tkind::CONST_POINTER;
    if (is_near_or_bank0_space(o)) return tkind::BANK0_POINTER;
    if (is_bank1_object(o)) return tkind::BANK1_POINTER;
    return tkind::POINTER;
  }
  if (is_float_type(o)) return tkind::FLOAT;
  if (is_double_type(o)) return tkind::DOUBLE;
  if (is_bit_type(o)) return tkind::BIT;
  if (is_int8_type(o)) return tkind::INT8;
  if (is_int16_type(o)) return tkind::INT16;
  if (is_int24_type(o)) return tkind::INT24;
  return tkind::INT32;
}

void new_temp_register(CgContext& cx, CgOperand& item, uint32_t kind) {
  CgMachine& m = machine(cx);
  CgRegisterClass* c = nullptr;
  for (CgRegisterClass& k : m.classes)
    if (k.temporaryMask & kind) {
      c = &k;
      break;
    }
  if (!c) internal_error(cx, 15, 0);
  clear_register_operand(item);
  item.reg = new_pseudo_register(cx, c);
  int width = 0;
  auto pointer_bits = [&](int kindOfSpace) {
    int s = find_space(cx, kindOfSpace);
    return s >= 0 ? int(cx.spaces[s].pointerBits) : 0;
  };
  switch (kind) {
    // The kinds whose width is counted against the class's: the others fit.
    case tkind::BIT: item.type = cx.bit_type; break;
    case tkind::INT8: item.type = cx.int8_type; break;
    case tkind::INT16:
      item.type = cx.int16_type;
      width = 16;
      break;
    case tkind::INT32: item.type = cx.int32_type; break;
    case tkind::FLOAT: item.type = cx.float_type; break;
    case tkind::DOUBLE:
      item.type = cx.double_type;
      width = 64;
      break;
    case tkind::INT24:
      item.type = cx.int24_type;
      width = 24;
      break;
    case tkind::POINTER:
      item.type = cx.char_pointer_type;
      width = pointer_bits(6);
      break;
    case tkind::CONST_POINTER: item.type = cx.const_pointer_type; break;
    case tkind::NEAR_POINTER:
      item.type = cx.near_pointer_type;
      width = pointer_bits(7);
      break;
    case tkind::FAR_POINTER:
      item.type = cx.far_pointer_type;
      width = pointer_bits(8);
      break;
    case tkind::BANK0_POINTER: item.type = cx.bank0_pointer_type; break;
    case tkind::BANK1_POINTER: item.type = cx.bank1_pointer_type; break;
    default: break;
  }
  // A value wider than the class's registers takes further registers of the
  // class, each attached to the one before.
  int remaining = width - c->width;
  CgOperand previous = item;
  while (remaining > 0) {
    CgOperand piece{};
    clear_register_operand(piece);
    piece.reg = new_pseudo_register(cx, c);
    CONSTRAN(cx, ATTACH, previous, &piece);
    previous = piece;
    remaining -= c->width;
  }
}

void refresh_register_classes(CgContext& cx) {
  for (CgRegisterClass& c : machine(cx).classes) {
    if (!c.working) c.working = static_cast<uint8_t*>(cx.pools.mem_alloc(kFixedSetBytes));
    std::memcpy(c.working, c.allowed, kFixedSetBytes);
    c.localsUsed = 0;
  }
}

void init_register_classes(CgMachine& m) {
  for (CgRegisterClass& c : m.classes) c.first = kFixedRegisters;
  for (const ClassRow& r : kClassRows) {
    CgRegisterClass& c = m.classes[r.index];
    c = CgRegisterClass{};
    c.name = r.name;
    c.width = int8_t(r.width);
    c.argumentMask = kind_mask(r.arguments);
    c.localMask = kind_mask(r.locals);
    c.temporaryMask = kind_mask(r.temporaries);
    c.localLimit = r.localLimit;
    c.index = r.index;
    c.first = kFixedRegisters;
    c.allowed = static_sets().allowed[size_t(r.index)].data();
  }
}

}  // namespace velmora::cg
