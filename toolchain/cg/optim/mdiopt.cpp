// mdiopt, the data-flow optimiser over machine instructions.
//
// Each run builds a flow graph and sweeps over it until a sweep changes
// nothing. A sweep solves liveness, then walks every block backwards: the
// peephole rules try each instruction first; an instruction whose results
// nobody reads goes; a register move whose destination can be replaced by
// its source in every later read goes (move coalescing); an instruction
// whose result is only moved elsewhere computes into the final register at
// once (definition targeting). Before allocation the last, unchanged sweep
// also records every register's live ranges and weighted use count, which
// graph colouring then works from.
//
// A sweep is a deterministic function of the state it begins from, so a
// run before allocation whose first sweep would begin from the very state
// the last run's final sweep began from takes what that sweep left instead
// (FixedPoint): the pipeline's second run over the first's result.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_set>

#include "dataflow.h"

namespace velmora::cg {

namespace {

// A run that keeps changing is cut short; every sweep leaves valid code.
constexpr int kMaxSweeps = 200;
constexpr int kMaxBlockPasses = 200;

CgRegister* relation_target(const CgRegister* r, int kind) {
  CgRelation* rel = find_relation(r, kind);
  return rel ? rel->target : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- operands

bool fits_with(CgContext& cx, CgInstr* instr, int position, const CgOperandImage& replacement) {
  CgInstr copy = *instruction_of(instr);
  CgOperandImage image = replacement;
  copy.operands[position] = &image;
  return instr_length(cx, &copy) >= 0;
}

void set_operand(CgContext& cx, CgInstr* instr, int position, const CgOperandImage& replacement) {
  auto* copy = cx.pools.make<CgOperandImage>(ir::IrPool::Main);
  *copy = replacement;
  copy->opFlags = (copy->opFlags & ~0xFFu) | kImageCopy;
  instr->operands[position] = copy;
  if (FlowState* st = optimizer(cx).flow_tables().walking) st->operand_written(instr, copy);
}

void reshape_instruction(CgContext& cx, CgInstr* instr, int number, std::initializer_list<const CgOperandImage*> ops) {
  const CgInstrDescriptor* d = instruction_descriptor(number);
  instr->instruction = d;
  instr->operandCount = d->operandCount;
  int i = 0;
  for (const CgOperandImage* o : ops) {
    if (i >= 3) break;
    if (o) set_operand(cx, instr, i, *o);
    else instr->operands[i] = empty_operand(cx);
    ++i;
  }
  for (; i < 3; ++i) instr->operands[i] = empty_operand(cx);
  instr->form = nullptr;
}

void rebuild_instruction(CgContext& cx, CgInstr* instr, int check) {
  instr = instruction_of(instr);
  if (instr->operandCount) {
    instr->form = match_instr_form(cx, instr);
    if (!instr->form) internal_error(cx, 24, check);
  } else {
    instr->form = nullptr;
  }
  int length = instr_length(cx, instr);
  if (length < 0) internal_error(cx, 24, check);
  instr->width = uint8_t(length);
}

void rewrite_instruction(CgContext& cx, CgInstr* instr, int number, std::initializer_list<const CgOperandImage*> ops) {
  reshape_instruction(cx, instr, number, ops);
  rebuild_instruction(cx, instr, 1);
}

// ---------------------------------------------------------------- numbering

void number_instructions(CgContext& cx, int section) {
  int32_t count = 0;
  CgInstr* pendingDirectives = nullptr;  // the first directive still waiting for a number
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is_item(e)) {
      if (!pendingDirectives) pendingDirectives = e;
      continue;
    }
    ++count;
    for (CgInstr* d = pendingDirectives; d && d != e; d = d->next) d->number = count;
    pendingDirectives = nullptr;
    e->number = count;
    if (e->kind == CgInstr::AsmInstruction && e->extra.recognised) e->extra.recognised->number = count;
  }
  for (CgInstr* d = pendingDirectives; d; d = d->next) d->number = count + 1;
}

// ---------------------------------------------------------------- state

FlowState::FlowState(CgContext& c, int s)
    : cx(c),
      m(machine(c)),
      section(s),
      count(machine(c).setBytes * 8),
      tables(optimizer(c).flow_tables()),
      allowedUnion(kFixedSetBytes) {
  // What the last run left is cleared; new entries come clean.
  for (int r : touched) {
    isTouched[size_t(r)] = 0;
    tables.pending[size_t(r)].clear();
    tables.nextDef[size_t(r)] = nullptr;
    tables.lastUse[size_t(r)] = nullptr;
  }
  touched.clear();
  if (pending.size() < size_t(count)) {
    tables.pending.resize(size_t(count));
    tables.nextDef.resize(size_t(count), nullptr);
    tables.lastUse.resize(size_t(count), nullptr);
    isTouched.resize(size_t(count), 0);
  }
  registers.assign(size_t(count), nullptr);
  useRecords.assign(size_t(count), nullptr);
  for (int n = 0; n < kFixedRegisters && n < count; ++n) registers[size_t(n)] = &cx.registers[n];
  if (!m.coloringStarted) {
    int base = kFixedRegisters;
    for (CgRegisterClass& c2 : m.classes) {
      for (CgRegisterList* l = c2.registers; l; l = l->next) {
        int n = base + l->reg->index;
        if (n < count) registers[size_t(n)] = l->reg;
      }
      base += c2.count;
    }
  }
  for (CgRegisterClass& c2 : m.classes)
    for (int n = 1; n < kFixedRegisters; ++n)
      if (bitset_test(c2.allowed, n)) allowedUnion.set(n);
  uses.resize(m.setBytes);
  defs.resize(m.setBytes);
  for (RegisterSet& s2 : scratch) s2.resize(m.setBytes);
  tables.walking = this;
}

FlowState::~FlowState() {
  if (tables.walking == this) tables.walking = nullptr;
}

void FlowState::operand_written(const CgInstr* e, const CgOperandImage* o) {
  if (newCopies.empty() || !e || !o) return;
  for (const CgRegister* r : {o->reg, o->indexReg}) {
    auto at = r ? newCopies.find(r) : newCopies.end();
    if (at != newCopies.end()) at->second = std::max(at->second, e->number);
  }
}

namespace {

// Whether an operand is as the memo kept it, word by word: the library's
// comparison of any length costs more than the image's few words.
bool same_image(const unsigned char* kept, const CgOperandImage* o) {
  static_assert(sizeof(CgOperandImage) % sizeof(uint64_t) == 0);
  const auto* now = reinterpret_cast<const unsigned char*>(o);
  uint64_t differ = 0;
  for (size_t k = 0; k < sizeof(CgOperandImage); k += sizeof(uint64_t)) {
    uint64_t a, b;
    std::memcpy(&a, kept + k, sizeof a);
    std::memcpy(&b, now + k, sizeof b);
    differ |= a ^ b;
  }
  return differ == 0;
}

}  // namespace

int memo_register_sets(CgContext& cx, FlowTables& tables, CgInstr* q, RegisterSet* read, RegisterSet* written,
                       uint32_t* accessOut) {
  const int setBytes = machine(cx).setBytes;
  CgInstr* i = instruction_of(q);
  constexpr int kBits = 12;
  if (tables.registerSets.empty()) tables.registerSets.resize(size_t(1) << kBits);
  uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(q)) >> 4) * 0x9E3779B97F4A7C15ull;
  RegisterSetsMemo& memo = tables.registerSets[size_t(h >> (64 - kBits))];
  const uint64_t generation = register_model_generation();
  bool same = memo.kept && memo.entry == q && memo.instruction == i && memo.descriptor == i->instruction &&
              memo.kind == q->kind && memo.operandCount == i->operandCount && memo.generation == generation &&
              memo.setBytes == setBytes;
  for (int k = 0; k < 3 && same; ++k)
    same = memo.operands[k] == i->operands[k] && (!i->operands[k] || same_image(memo.images[k], i->operands[k]));
  if (same) {
    auto refill = [&](RegisterSet* s, const uint8_t* bytes, int from, int to) {
      if (!s) return;
      s->resize(setBytes);
      if (setBytes <= RegisterSetsMemo::kBytes) {
        s->copy_bytes(bytes, setBytes);
        return;
      }
      s->zero();
      for (int k = from; k < to; ++k) s->set(memo.numbers[k]);
    };
    refill(read, memo.readBytes, 0, memo.reads);
    refill(written, memo.writtenBytes, memo.reads, memo.reads + memo.writes);
    if (accessOut) *accessOut = memo.access;
    if (memo.result == 0) i->width = memo.width;
    return memo.result;
  }
  // What the sets are worked out from, as it is before: working them out
  // may change an operand (an immediate read as an address), and then the
  // next question works them out again.
  memo.kept = true;
  memo.entry = q;
  memo.instruction = i;
  memo.descriptor = i->instruction;
  memo.kind = q->kind;
  memo.operandCount = i->operandCount;
  memo.generation = generation;
  memo.setBytes = setBytes;
  for (int k = 0; k < 3; ++k) {
    memo.operands[k] = i->operands[k];
    if (i->operands[k]) std::memcpy(memo.images[k], i->operands[k], sizeof(CgOperandImage));
  }
  RegisterSet& r = read ? *read : tables.read;
  RegisterSet& w = written ? *written : tables.written;
  uint32_t access = 0;
  memo.result = instruction_register_sets(cx, q, &r, &w, &access);
  if (accessOut) *accessOut = access;
  memo.access = access;
  memo.width = i->width;
  memo.reads = memo.writes = 0;
  bool fits = true;
  if (setBytes <= RegisterSetsMemo::kBytes) {
    // The sets keep the size they were asked at (a register beyond it grows them).
    fits = r.bytes() == setBytes && w.bytes() == setBytes;
    std::memcpy(memo.readBytes, r.data(), size_t(std::min(r.bytes(), RegisterSetsMemo::kBytes)));
    std::memcpy(memo.writtenBytes, w.data(), size_t(std::min(w.bytes(), RegisterSetsMemo::kBytes)));
  } else {
    for_each_register(r, [&](int n) {
      if (memo.reads < RegisterSetsMemo::kNumbers) memo.numbers[memo.reads++] = n;
      else fits = false;
    });
    for_each_register(w, [&](int n) {
      if (memo.reads + memo.writes < RegisterSetsMemo::kNumbers) memo.numbers[memo.reads + memo.writes++] = n;
      else fits = false;
    });
  }
  // A new relation or register made on the way, or too many registers,
  // leave nothing to keep.
  if (!fits || register_model_generation() != generation) memo.kept = false;
  return memo.result;
}

int register_sets(CgContext& cx, CgInstr* e, RegisterSet* read, RegisterSet* written, uint32_t* access) {
  return memo_register_sets(cx, optimizer(cx).flow_tables(), e, read, written, access);
}

void FlowState::first_touch(int r) {
  // An untouched register's entries are clean: undoing the touch cleans them again.
  if (logging) log_change(StateChange::Touched, r, nullptr);
  isTouched[size_t(r)] = 1;
  touched.push_back(r);
  tables.pending[size_t(r)].clear();
  tables.nextDef[size_t(r)] = nullptr;
  tables.lastUse[size_t(r)] = block && block->liveOut.test(r) ? block->last : nullptr;
}

void FlowState::log_change(StateChange::Kind kind, int r, CgInstr* e) {
  changes.push_back(StateChange{kind, false, r, e, keptDropped + keptUses.size(), 0});
}

void FlowState::log_bit(const RegisterSet& s, StateChange::Kind kind, int r, bool on) {
  if (s.test(r) == on) return;
  log_change(kind, r, nullptr);
  changes.back().bit = !on;
}

void FlowState::mention(const CgInstr* e, int r) {
  if (!e || e->number < 0) return;
  if (size_t(e->number) >= mentions.size()) mentions.resize(size_t(e->number) + 1);
  std::vector<int>& at = mentions[size_t(e->number)];
  if (at.empty()) mentioned.push_back(e->number);
  if (at.empty() || at.back() != r) at.push_back(r);
}

void FlowState::set_uses(int r, std::vector<PendingUse> uses) {
  std::vector<PendingUse>& list = tables.pending[size_t(r)];
  if (logging) {
    log_change(StateChange::Uses, r, nullptr);
    changes.back().count = uint32_t(list.size());
    keptUses.insert(keptUses.end(), list.begin(), list.end());
  }
  if (uses.empty()) {
    list.clear();  // the list keeps its room for the uses to come
    return;
  }
  list = std::move(uses);
}

void FlowState::begin_walk() {
  logging = false;
  changes.clear();
  changesDropped = 0;
  keptUses.clear();
  keptDropped = 0;
  checkpoints.clear();
  changedFrom = INT32_MIN;
  lookedAbove = INT32_MAX;
  liveOutChanged = false;
  walkGeneration = register_model_generation();
  relationsChanged.clear();
  newCopies.clear();
  sinceCheckpoint = 0;
}

void FlowState::relate(int kind, const CgOperand& a, const CgOperand* b) {
  const bool known = register_model_generation() == walkGeneration;
  // A relation goes on a register as the new head of its list; a fixed
  // register takes none.
  const CgRelation* aWas = a.reg ? a.reg->relations : nullptr;
  const CgRelation* bWas = b && b->reg ? b->reg->relations : nullptr;
  CONSTRAN(cx, kind, a, b);
  if (!known) return;
  if (a.reg && a.reg->relations != aWas) relationsChanged.push_back(a.reg);
  if (b && b->reg && b->reg->relations != bWas) relationsChanged.push_back(b->reg);
  walkGeneration = register_model_generation();
}

int32_t FlowState::last_reaching_changed_relations(int32_t above) {
  // Relations are recorded on pseudo registers and their working copies
  // alone, each with its inverse on the partner when that is one of them
  // too; the fixed registers keep the relations of the register table,
  // among themselves. A register that leads to one whose relations changed
  // is then one of those, or the first register of the way, and every
  // relation of the way into one of them has its inverse: going from the
  // changed registers along the relations of pseudo registers and copies
  // meets every register that leads to them.
  auto takesRelations = [](const CgRegister* r) { return r->kind == 3 || r->kind == 4 || r->kind == 5; };
  std::vector<const CgRegister*> leading;
  std::unordered_set<const CgRegister*> met;
  for (const CgRegister* r : relationsChanged)
    if (r && met.insert(r).second) leading.push_back(r);
  for (size_t k = 0; k < leading.size(); ++k)
    for (const CgRelation* rel = leading[k]->relations; rel; rel = rel->next)
      if (rel->target && takesRelations(rel->target) && met.insert(rel->target).second) leading.push_back(rel->target);
  // Where they are all copies made since the walk began, the instructions
  // given them are known.
  int32_t lastNaming = INT32_MIN;
  bool copiesOnly = true;
  for (const CgRegister* r : leading) {
    auto at = newCopies.find(r);
    if (at == newCopies.end()) {
      copiesOnly = false;
      break;
    }
    lastNaming = std::max(lastNaming, at->second);
  }
  if (copiesOnly) return lastNaming > above ? lastNaming : INT32_MIN;
  auto leads = [&](const CgRegister* r) { return r && met.count(r) != 0; };
  // The entries are numbered in their order before each run, and the walks
  // insert none: the first found from the end is the last.
  for (CgInstr* e = cx.sections[section].last; e && e->number > above; e = e->prev) {
    if (!is_machine_instruction(e)) continue;
    CgInstr* i = instruction_of(e);
    for (int k = 0; k < i->operandCount && k < 3; ++k) {
      const CgOperandImage* o = i->operands[k];
      if (o && (leads(o->reg) || leads(o->indexReg))) return e->number;
    }
  }
  return INT32_MIN;
}

void FlowState::reach(CgInstr* e) {
  if (!indexing || !tables.checkpoints || ++sinceCheckpoint < kCheckpointEvery) return;
  sinceCheckpoint = 0;
  // Below a change the walk cannot come back here.
  if (e->number <= changedFrom) return;
  logging = true;
  checkpoints.push_back(WalkCheckpoint{e, e->number, changesDropped + changes.size(), failedPairRename, lookedAbove});
  // The log of a very long block is kept from the oldest checkpoints
  // within its bound; going back further walks from the block's end.
  if (changes.size() > kChangesKept && checkpoints.size() > 1) {
    checkpoints.erase(checkpoints.begin(), checkpoints.begin() + std::ptrdiff_t(checkpoints.size() / 2));
    while (changesDropped < checkpoints.front().changes) {
      changes.pop_front();
      ++changesDropped;
    }
    const size_t keptFrom = changes.empty() ? keptDropped + keptUses.size() : changes.front().kept;
    while (keptDropped < keptFrom) {
      keptUses.pop_front();
      ++keptDropped;
    }
  }
}

CgInstr* FlowState::go_back() {
  if (!logging || liveOutChanged || register_model_generation() != walkGeneration || !block->first) return nullptr;
  if (!relationsChanged.empty()) {
    changedFrom = std::max(changedFrom, last_reaching_changed_relations(changedFrom));
    relationsChanged.clear();
  }
  // The nearest checkpoint below every change and every instruction the
  // rules below it read.
  while (!checkpoints.empty() &&
         !(checkpoints.back().number > changedFrom && checkpoints.back().lookedAbove > changedFrom))
    checkpoints.pop_back();
  if (checkpoints.empty()) return nullptr;
  const WalkCheckpoint c = checkpoints.back();
  while (changesDropped + changes.size() > c.changes) {
    StateChange& x = changes.back();
    const size_t r = size_t(x.r);
    switch (x.kind) {
      case StateChange::Touched:
        isTouched[r] = 0;
        touched.pop_back();
        tables.pending[r].clear();
        tables.nextDef[r] = nullptr;
        tables.lastUse[r] = nullptr;
        break;
      case StateChange::NextDef: tables.nextDef[r] = x.instr; break;
      case StateChange::LastUse: tables.lastUse[r] = x.instr; break;
      case StateChange::Pushed: tables.pending[r].pop_back(); break;
      case StateChange::Uses: {
        auto from = keptUses.begin() + std::ptrdiff_t(x.kept - keptDropped);
        tables.pending[r].assign(from, from + x.count);
        keptUses.erase(from, keptUses.end());
        break;
      }
      case StateChange::DefBit:
        if (x.bit) block->def.set(x.r);
        else block->def.clear(x.r);
        break;
      case StateChange::UseBit:
        if (x.bit) block->use.set(x.r);
        else block->use.clear(x.r);
        break;
    }
    changes.pop_back();
  }
  ++tables.wentBack;
  failedPairRename = c.failedPairRename;
  lookedAbove = c.lookedAbove;
  changedFrom = INT32_MIN;
  changed = false;
  sinceCheckpoint = 0;
  return c.at;
}

void FlowState::keep_range(int r, CgInstr* from, CgInstr* to, int usesCount) {
  CgRegisterUse*& known = useRecords[size_t(r)];
  // The records of a sweep are all made here: a register without one has
  // none in the machine's list yet, which need not be searched for it.
  if (!known) known = new_register_use(cx, r);
  known = record_register_use(cx, r, from, to ? to : from, usesCount, block->loopDepth, block, known);
}

void FlowState::add_use_with_sons(int r, CgInstr* q, int operand) {
  add_use(r, q, operand);
  CgRegister* x = reg(r);
  for (CgRelation* rel = x ? x->relations : nullptr; rel; rel = rel->next)
    if (rel->kind == SON && rel->target) add_use(register_number(rel->target), q, operand);
}

void FlowState::forget(CgInstr* e) {
  if (!indexing) {
    // A short block: every register the walk has met (and no log is kept).
    for (int r : touched) {
      auto& list = tables.pending[size_t(r)];
      list.erase(std::remove_if(list.begin(), list.end(), [&](const PendingUse& u) { return u.instr == e; }),
                 list.end());
      if (nextDef[size_t(r)] == e) tables.nextDef[size_t(r)] = definition_below(r, e);
      if (lastUse[size_t(r)] == e) {
        CgInstr* lowest = nullptr;
        for (const PendingUse& u : list)
          if (!lowest || u.instr->number > lowest->number) lowest = u.instr;
        tables.lastUse[size_t(r)] = block->liveOut.test(r) ? block->last : lowest;
      }
    }
    return;
  }
  static const std::vector<int> none;
  const std::vector<int>& named = e == block->last                                        ? touched
                                  : e->number >= 0 && size_t(e->number) < mentions.size() ? mentions[size_t(e->number)]
                                                                                          : none;
  // What forgetting a register changes is its own: the order does not count.
  for (int r : std::vector<int>(named))
    if (r >= 0 && r < count && isTouched[size_t(r)]) forget_in(r, e);
}

void FlowState::forget_in(int r, CgInstr* e) {
  const auto& list = pending[size_t(r)];
  if (std::any_of(list.begin(), list.end(), [&](const PendingUse& u) { return u.instr == e; })) {
    if (logging) {
      std::vector<PendingUse> kept;
      kept.reserve(list.size());
      for (const PendingUse& u : list)
        if (u.instr != e) kept.push_back(u);
      set_uses(r, std::move(kept));
    } else {
      auto& own = tables.pending[size_t(r)];
      own.erase(std::remove_if(own.begin(), own.end(), [&](const PendingUse& u) { return u.instr == e; }), own.end());
    }
  }
  if (nextDef[size_t(r)] == e) set_next_def(r, definition_below(r, e));
  if (lastUse[size_t(r)] == e) {
    CgInstr* lowest = nullptr;
    for (const PendingUse& u : pending[size_t(r)])
      if (!lowest || u.instr->number > lowest->number) lowest = u.instr;
    set_last_use(r, block->liveOut.test(r) ? block->last : lowest);
  }
}

CgInstr* FlowState::definition_below(int r, CgInstr* e) {
  if (e == block->last) return nullptr;
  RegisterSet written(m.setBytes);
  for (CgInstr* j = e->next; j; j = j->next) {
    if (is_machine_instruction(j)) {
      // A call may change any fixed register; inline assembly is not looked into.
      if (j->kind == CgInstr::AsmInstruction || (instruction_flags(j) & iflag::CALL)) {
        if (r < kFixedRegisters || j->kind == CgInstr::AsmInstruction) return j;
      } else {
        memo_register_sets(cx, tables, j, nullptr, &written, nullptr);
        if (written.test(r)) return j;
      }
    }
    if (j == block->last) break;
  }
  return nullptr;
}

void FlowState::remove(CgInstr* e) {
  if (ruleAt && e != ruleAt && e->number > ruleAt->number) removedBelow = true;
  note_change(e);
  forget(e);
  delete_in_block(cx, e, block);
  changed = true;
}

bool FlowState::dead_after(int r) { return !block->liveOut.test(r) || block->def.test(r); }

bool FlowState::live_below(int r) { return (block->liveOut.test(r) && !block->def.test(r)) || block->use.test(r); }

bool FlowState::not_redefined_before(int r, const CgInstr* i) {
  touch(r);
  const CgInstr* d = nextDef[size_t(r)];
  return !d || d->number >= i->number;
}

bool FlowState::chain_check(int r) {
  touch(r);
  RegisterSet w(m.setBytes);
  for (const PendingUse& u : pending[size_t(r)]) {
    if (instruction_flags(u.instr) & iflag::CALL) {
      int k = listed_routine_of_call(cx, u.instr);
      if (k < 0 || !bitset_test(routine_sets(cx, k).writes, r)) return false;
      continue;
    }
    memo_register_sets(cx, tables, u.instr, nullptr, &w, nullptr);
    if (w.test(r)) return false;
  }
  return true;
}

bool FlowState::pair_check(int r, const CgInstr* i) {
  CgRegister* son = relation_target(reg(r), SON);
  CgRegister* next = son ? relation_target(son, NEXT) : nullptr;
  CgRegister* previous = next ? relation_target(next, PREVIOUS) : nullptr;
  for (CgRegister* x : {son, next, previous}) {
    if (!x) continue;
    int n = register_number(x);
    touch(n);
    if (nextDef[size_t(n)] && nextDef[size_t(n)]->number < i->number) return false;
  }
  return true;
}

bool FlowState::read_before(int r, const CgInstr* i) {
  auto used = [&](int n) {
    touch(n);
    for (const PendingUse& u : pending[size_t(n)])
      if (u.instr->number < i->number) return true;
    return false;
  };
  if (used(r)) return true;
  CgRegister* x = reg(r);
  for (CgRelation* rel = x ? x->relations : nullptr; rel; rel = rel->next)
    if (rel->kind == SON && rel->target && used(register_number(rel->target))) return true;
  return false;
}

bool FlowState::sons_unused(int r) {
  // The SON registers are read only where r itself is, and die with it.
  CgRegister* x = reg(r);
  touch(r);
  for (CgRelation* rel = x ? x->relations : nullptr; rel; rel = rel->next) {
    if (rel->kind != SON || !rel->target) continue;
    int n = register_number(rel->target);
    touch(n);
    if (!dead_after(n)) return false;
    // Below r's next definition the part holds the new value, when that
    // definition writes the part too: after LD B,n the C of BC still holds
    // what it held, and a read of BC below reads it.
    CgInstr* below = nextDef[size_t(r)];
    bool partWrittenBelow = false;
    if (below) {
      RegisterSet written(m.setBytes);
      memo_register_sets(cx, tables, below, nullptr, &written, nullptr);
      partWrittenBelow = written.test(n);
    }
    for (const PendingUse& u : pending[size_t(n)]) {
      if (partWrittenBelow && u.instr->number > below->number) continue;
      bool alsoR = false;
      for (const PendingUse& v : pending[size_t(r)]) alsoR = alsoR || v.instr == u.instr;
      if (!alsoR) return false;
    }
  }
  return true;
}

CgInstr* FlowState::sole_reader(int r, CgInstr* from, int* operand) {
  RegisterSet own(m.setBytes), read(m.setBytes), written(m.setBytes);
  mark_register_set(cx, &own, reg(r), false);
  CgInstr* reader = nullptr;
  for (CgInstr* e = from->next; e; e = e->next) {
    if (is_machine_instruction(e)) {
      uint32_t access = 0;
      memo_register_sets(cx, tables, e, &read, &written, &access);
      if (listed_routine_of_call(cx, e) >= 0 || (instruction_flags(e) & iflag::CALL)) return nullptr;
      bool reads = !read.disjoint(own), writes = written.subset(own);
      if (reads) {
        if (reader || writes || e->kind != CgInstr::Instruction) return nullptr;
        int k = find_register_operand(e, r, access);
        if (k < 0) return nullptr;
        reader = e;
        if (operand) *operand = k;
      } else if (writes) {
        return reader;
      } else if (!written.disjoint(own)) {
        return nullptr;  // a part of r changes while its value may still be wanted
      }
    }
    if (e == block->last) break;
  }
  bool escapes = false;
  for_each_register(own, [&](int n) { escapes = escapes || block->liveOut.test(n); });
  return escapes ? nullptr : reader;
}

CgInstr* FlowState::next_item(CgInstr* q) {
  if (q == block->last) return nullptr;
  for (CgInstr* e = q->next; e; e = e->next) {
    if (is_item(e)) return e;
    if (e == block->last) return nullptr;
  }
  return nullptr;
}

namespace {

bool ix_based(const CgOperandImage* o) { return o && (o->mode & 0x1) && o->reg && register_number(o->reg) == reg::IX; }

// The bytes an instruction moves through its memory operand: the width of
// the register it loads or stores, a byte for the rest (LD (IX+d),n, the
// shifts and increments in memory).
int32_t memory_bytes(CgInstr* e) {
  for (int k = 0; k < e->operandCount && k < 3; ++k)
    if (is_register_operand(e->operands[k])) return std::max(1, width_of(e->operands[k]->reg) / 8);
  return 1;
}

// An instruction that may store to memory without naming where.
bool stores_somewhere(CgContext& cx, CgInstr* j, uint32_t access) {
  if (!stores_to_memory(cx, j, access)) return false;
  uint32_t a = access;
  for (int k = 0; k < j->operandCount && k < 3; ++k, a <<= 4)
    if ((a >> 28) & 2) return false;
  return true;
}

}  // namespace

bool FlowState::memory_check(const CgOperandImage* x, CgInstr* q, CgInstr* i) {
  if (x->mode == am::IMMSCALAR || x->mode == am::SYMADDR) return false;
  if (is_volatile_memory(cx, *x) || x->mode == am::REGDIR) return true;
  for (CgRegister* base : {x->reg, x->indexReg})
    if (base && (x->mode & 0x4)) {
      int n = register_number(base);
      touch(n);
      if (nextDef[size_t(n)] && nextDef[size_t(n)]->number < i->number) return true;
    }
  bool xDirect = x->mode == am::ABSADDR, xFrame = ix_based(x);
  for (CgInstr* j = q->next; j && j != i; j = j->next) {
    if (!is_machine_instruction(j)) continue;
    uint32_t access = 0;
    memo_register_sets(cx, tables, j, nullptr, nullptr, &access);
    CgInstr* ji = instruction_of(j);
    if (stores_somewhere(cx, ji, access)) return true;
    uint32_t a = access;
    for (int k = 0; k < ji->operandCount && k < 3; ++k, a <<= 4) {
      if (!((a >> 28) & 2)) continue;
      const CgOperandImage* w = ji->operands[k];
      bool wDirect = w->mode == am::ABSADDR, wFrame = ix_based(w);
      if (!xDirect && !xFrame) return true;
      if (!wDirect && !wFrame) return true;
      if (wDirect == xDirect) {
        CgOperand a1{}, a2{};
        static_cast<CgOperandImage&>(a1) = *w;
        static_cast<CgOperandImage&>(a2) = *x;
        if (same_operand(a1, a2)) return true;
      }
    }
  }
  return false;
}

bool frame_address_taken(CgContext& cx, int section) {
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is_machine_instruction(e)) continue;
    if (e->kind != CgInstr::Instruction || is_inline_asm(e)) return true;
    for (int k = 0; k < e->operandCount && k < 3; ++k) {
      const CgOperandImage* o = e->operands[k];
      if (!o || o->mode == 0) continue;
      if (o->indexReg && register_number(o->indexReg) == reg::IX) return true;
      if (o->reg && register_number(o->reg) == reg::IX && o->mode != am::INDEXED) return true;
    }
  }
  return false;
}

bool FlowState::frame_addressed() {
  if (frameAddressed < 0) frameAddressed = frame_address_taken(cx, section) ? 1 : 0;
  return frameAddressed != 0;
}

bool FlowState::slot_check(const CgOperandImage* x, CgInstr* q, CgInstr* i, bool exact) {
  if (x->mode != am::INDEXED) return false;
  if (is_volatile_memory(cx, *x)) return true;  // each access to a volatile local stays
  if (!exact) return true;
  const int32_t xBytes = memory_bytes(instruction_of(q));
  for (CgInstr* j = q->next; j && j != i; j = j->next) {
    if (!is_machine_instruction(j)) continue;
    uint32_t access = 0;
    memo_register_sets(cx, tables, j, nullptr, nullptr, &access);
    CgInstr* ji = instruction_of(j);
    if (stores_somewhere(cx, ji, access)) return true;
    uint32_t a = access;
    for (int k = 0; k < ji->operandCount && k < 3; ++k, a <<= 4) {
      const CgOperandImage* w = ji->operands[k];
      if (!((a >> 28) & 2) || w->mode == am::ABSADDR) continue;
      // A store through a pointer may reach a local whose address was
      // taken (a union's byte written through its address); one at the same
      // base reaches the slot where any of its bytes meet the slot's.
      if (w->mode != am::INDEXED || register_of(w) != register_of(x)) {
        if (register_of(x) == reg::IX && !frame_addressed()) continue;
        return true;
      }
      if (w->value < x->value + xBytes && x->value < w->value + memory_bytes(ji)) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- flags

bool flags_dead_after(CgContext& cx, CgInstr* e) {
  static const int kFlags[] = {11, 12, 13, 14, 15, 16, 24, 42};  // S Z V HC N CF P F
  RegisterSet r(machine(cx).setBytes), w(machine(cx).setBytes);
  for (CgInstr* j = e->next; j; j = j->next) {
    if (is_label(j)) return false;
    if (!is_machine_instruction(j)) continue;
    uint32_t f = instruction_flags(j);
    if (f & iflag::CALL) {
      int k = listed_routine_of_call(cx, j);
      if (k < 0) return true;  // a function reads no flags of its caller
      for (int n : kFlags)
        if (bitset_test(routine_sets(cx, k).reads, n)) return false;
      continue;
    }
    register_sets(cx, j, &r, &w, nullptr);
    for (int n : kFlags)
      if (r.test(n)) return false;
    if (f & iflag::RETURN) return true;
    if (f & iflag::JUMP) return false;
    if (sets_compare_flags(w)) return true;
  }
  return true;
}

bool sets_compare_flags(const RegisterSet& written) {
  for (int n : {12, 13, 14, 15, 16})  // Z V HC N CF: what the rewrites define
    if (!written.test(n)) return false;
  return true;
}

// ---------------------------------------------------------------- renaming

namespace {

enum Direction { Both, PreviousOnly, NextOnly };

bool runs_through_rmw(FlowState& st, int r) {
  st.touch(r);
  CgInstr* l = st.lastUse[size_t(r)];
  CgInstr* d = st.nextDef[size_t(r)];
  return l && d && l->number >= d->number;
}

bool pair_test(FlowState& st, int p, Direction dir, int depth) {
  if (p < 0 || depth > 16) return depth <= 16;
  if (!st.defs.test(p)) {
    if (!runs_through_rmw(st, p)) return false;
    if (!(instruction_flags(st.nextDef[size_t(p)]) & iflag::MOVE)) return false;
  }
  CgRegister* x = st.reg(p);
  if (dir != NextOnly)
    if (CgRegister* prev = relation_target(x, PREVIOUS))
      if (!pair_test(st, register_number(prev), NextOnly, depth + 1)) return false;
  if (dir != PreviousOnly)
    if (CgRegister* next = relation_target(x, NEXT))
      if (!pair_test(st, register_number(next), Both, depth + 1)) return false;
  return true;
}

bool relations_hold(CgRegister* d, CgRegister* cand, Direction dir, int depth) {
  if (depth > 16) return false;
  int n = register_number(cand);
  for (CgRelation* rel = d->relations; rel; rel = rel->next) {
    CgRelation* related = nullptr;
    if (!relation_satisfied(*rel, cand, n, &related)) return false;
    if (rel->kind == PREVIOUS && dir != NextOnly && rel->target && related && related->target)
      if (!relations_hold(rel->target, related->target, PreviousOnly, depth + 1)) return false;
    if (rel->kind == NEXT && dir != PreviousOnly && rel->target && related && related->target)
      if (!relations_hold(rel->target, related->target, NextOnly, depth + 1)) return false;
  }
  return true;
}

CgOperand operand_of(CgRegister* r) {
  CgOperand o{};
  o.isOperand = 1;
  o.mode = am::REGDIR;
  o.reg = r;
  return o;
}

bool copied_kind(int kind) {
  return kind == SON || kind == SAME || kind == NOT_NEXT || kind == NOT_PREVIOUS || kind == NOT_SAME;
}

// The register that takes d's place: s itself, or for a fixed s a working
// copy that carries d's relations.
CgRegister* renamed_register(FlowState& st, CgRegister* d, CgRegister* s) {
  if (!d->relations) return s;
  if (s->kind == 3) {
    CgOperand so = operand_of(s);
    for (CgRelation* rel = d->relations; rel; rel = rel->next)
      if (copied_kind(rel->kind) && rel->target) {
        CgOperand t = operand_of(rel->target);
        st.relate(rel->kind, so, &t);
      }
    return s;
  }
  auto* copy = static_cast<CgRegister*>(st.cx.pools.pool_alloc(sizeof(CgRegister)));
  *copy = *s;
  copy->kind = 4;
  copy->relations = nullptr;
  st.newCopies.emplace(copy, INT32_MIN);
  CgOperand co = operand_of(copy);
  auto add = [&](int kind, CgRegister* target) {
    CgOperand t = operand_of(target);
    st.relate(kind, co, &t);
  };
  for (CgRelation* rel = d->relations; rel; rel = rel->next)
    if (copied_kind(rel->kind) && rel->target) add(rel->kind, rel->target);
  for (CgRelation* rel = s->relations; rel; rel = rel->next)
    if ((copied_kind(rel->kind) || rel->kind == NEXT || rel->kind == PREVIOUS) && rel->target)
      add(rel->kind, rel->target);
  return copy;
}

void replace_register(CgOperandImage* o, int d, CgRegister* to) {
  if (o->reg && register_number(o->reg) == d) o->reg = to;
  if ((o->mode & 0x8) && o->indexReg && register_number(o->indexReg) == d) o->indexReg = to;
}

bool writes_through(CgContext& cx, CgInstr* instr, int operand) {
  uint32_t access = 0;
  register_sets(cx, instr, nullptr, nullptr, &access);
  return operand >= 0 && ((access >> (28 - 4 * operand)) & 8);
}

void rename_uses(FlowState& st, int d, CgRegister* to, Direction dir, int depth) {
  if (d < 0 || !to || depth > 16) return;
  st.touch(d);
  int n = register_number(to);
  st.touch(n);
  // The lists are changed through copies while the walk keeps its log.
  std::vector<PendingUse> copy;
  if (st.logging) copy = st.pending[size_t(d)];
  std::vector<PendingUse>& list = st.logging ? copy : st.tables.pending[size_t(d)];
  size_t keep = list.size();
  while (keep > 0 && !list[keep - 1].replaced) --keep;
  bool defined = false;
  for (size_t k = list.size(); k > keep; --k) {
    PendingUse u = list[k - 1];
    if (u.operand >= 0) {
      CgInstr* i = instruction_of(u.instr);
      auto* copy = st.cx.pools.make<CgOperandImage>(ir::IrPool::Main);
      *copy = *i->operands[u.operand];
      replace_register(copy, d, to);
      i->operands[u.operand] = copy;
      st.operand_written(i, copy);
      rebuild_instruction(st.cx, i, 0);
      st.note_change(u.instr);
      if (!defined && writes_through(st.cx, i, u.operand)) {
        st.set_next_def(n, u.instr);
        defined = true;
      }
    }
    st.add_use(n, u.instr, u.operand);
  }
  list.resize(keep);
  auto later = [](const PendingUse& a, const PendingUse& b) { return a.instr->number > b.instr->number; };
  if (st.logging) {
    st.set_uses(d, std::move(copy));
    std::vector<PendingUse> moved = st.pending[size_t(n)];
    std::stable_sort(moved.begin(), moved.end(), later);
    st.set_uses(n, std::move(moved));
  } else {
    auto& moved = st.tables.pending[size_t(n)];
    std::stable_sort(moved.begin(), moved.end(), later);
  }
  CgRegister* dr = st.reg(d);
  for (CgRelation* rel = dr ? dr->relations : nullptr; rel; rel = rel->next) {
    if (!rel->target) continue;
    if (rel->kind == PREVIOUS && dir != NextOnly)
      rename_uses(st, register_number(rel->target), relation_target(to, PREVIOUS), PreviousOnly, depth + 1);
    if (rel->kind == NEXT && dir != PreviousOnly)
      rename_uses(st, register_number(rel->target), relation_target(to, NEXT), NextOnly, depth + 1);
  }
}

// Whether s's register may take d's place in all of d's pending uses; when
// it may, the uses are rewritten. Mode 0 coalesces a move, mode 1 targets a
// definition.
bool can_rename(FlowState& st, int d, const CgOperandImage* so, int mode) {
  CgRegister* dr = st.reg(d);
  CgRegister* sr = so ? so->reg : nullptr;
  if (!dr || !sr) return false;
  int s = register_number(sr);
  if (s < 0 || s >= st.count) return false;
  st.touch(d);
  st.touch(s);
  // 1. Fixed registers and register variables never become temporaries.
  if (!is_temporary_pseudo(dr) && is_temporary_pseudo(sr)) return false;
  if (is_special(dr) || is_special(sr)) return false;
  // 2. A temporary keeps to its class.
  if (mode == 0 && is_temporary_pseudo(dr) && dr->pclass) {
    const uint8_t* allowed = dr->pclass->working ? dr->pclass->working : dr->pclass->allowed;
    if (is_temporary_pseudo(sr) && sr->pclass) {
      const uint8_t* other = sr->pclass->working ? sr->pclass->working : sr->pclass->allowed;
      for (int i = 0; i < kFixedSetBytes; ++i)
        if (other[i] & ~allowed[i]) return false;
    } else if (s >= kFixedRegisters || !bitset_test(allowed, s)) {
      return false;
    }
  }
  // 3.
  if (mode == 1)
    for (CgRelation* rel = sr->relations; rel; rel = rel->next)
      if (rel->kind == SON && rel->target) {
        int son = register_number(rel->target);
        st.touch(son);
        if (!st.pending[size_t(son)].empty()) return false;
      }
  // 4. Every reader takes s.
  for (const PendingUse& u : st.pending[size_t(d)]) {
    if (u.operand < 0) {
      if (has_pairing_relation(dr) && dr->kind == 3) continue;
      return false;
    }
    if (u.instr->kind != CgInstr::Instruction) return false;  // inline assembly is written as its text
    CgOperandImage image = *u.instr->operands[u.operand];
    replace_register(&image, d, sr);
    if (!fits_with(st.cx, u.instr, u.operand, image)) return false;
  }
  // 5. Liveness.
  if (st.block->liveOut.test(d)) return false;
  if (mode == 0 && runs_through_rmw(st, d) && st.lastUse[size_t(s)]) return false;
  if (mode == 1 && !st.pending[size_t(s)].empty()) return false;
  CgInstr* sDef = st.nextDef[size_t(s)];
  CgInstr* dLast = st.lastUse[size_t(d)];
  if (sDef && dLast && sDef->number < dLast->number) return false;
  // 6. Pairs.
  if (has_pairing_relation(dr) && !pair_test(st, d, Both, 0)) {
    st.failedPairRename = d;
    return false;
  }
  // 7. Relations.
  if (dr->relations) {
    if (dr->kind != 3) return false;
    for (int k : {AUX1, AUX2, EVEN, ODD})
      if ((find_relation(dr, k) != nullptr) != (find_relation(sr, k) != nullptr)) return false;
    if (!relations_hold(dr, sr, Both, 0)) return false;
  }
  // 8. Rewrite.
  rename_uses(st, d, renamed_register(st, dr, sr), Both, 0);
  return true;
}

bool is_plain_move(CgContext& cx, CgInstr* q, uint32_t access) {
  return (instruction_flags(q) & iflag::MOVE) && !loads_from_memory(cx, q, access) && !stores_to_memory(cx, q, access);
}

// ---------------------------------------------------------------- the block pass

void reset_block(FlowState& st, CgBlock* b) {
  st.begin_walk();
  for (int32_t n : st.mentioned) st.mentions[size_t(n)].clear();
  st.mentioned.clear();
  int items = 0;
  for (CgInstr* e = b->first; e && items <= FlowState::kLongBlock; e = e->next) {
    ++items;
    if (e == b->last) break;
  }
  st.indexing = items > FlowState::kLongBlock;
  for (int r : st.touched) {
    st.isTouched[size_t(r)] = 0;
    st.tables.pending[size_t(r)].clear();
    st.tables.nextDef[size_t(r)] = nullptr;
    st.tables.lastUse[size_t(r)] = nullptr;
  }
  st.touched.clear();
  st.block = b;
  st.failedPairRename = -1;
  b->def.resize(st.m.setBytes);
  b->use.resize(st.m.setBytes);
  b->def.zero();
  b->use.zero();
  CgContext& cx = st.cx;
  CgInstr* last = b->last;
  if (is_block_ending_call(cx, last)) {
    // The call defines its result registers.
    CgInstr* call = instruction_of(last);
    const IrSymbol* callee = call_target(last);
    uint8_t results[kFixedSetBytes] = {};
    if (callee && !call->flags[0]) {
      IrType* t = callee->symbolKind == ir::sk::PROCEDURE ? callee->type : callee_result_type(callee->type);
      return_registers_of_type(cx, t, results);
    }
    RegisterSet set(st.m.setBytes);
    for (int n = 1; n < kFixedRegisters; ++n)
      if (bitset_test(results, n)) mark_register_sons(cx, &set, &cx.registers[n], false);
    for_each_register(set, [&](int r) { st.close_range(r, last); });
    // The call reads its register arguments: a use each, so that the
    // block's upward uses carry them into the blocks that load them (a
    // condition's value computed before the call's own block), and after
    // the results' definitions, since an argument may travel in a register
    // a result comes back in (E of a function returning a long). They end
    // at the call: nothing of them lives after it for the call-save pass
    // to keep.
    if (call->callRecord) {
      RegisterSet arguments(st.m.setBytes);
      for (int n = 1; n < kFixedRegisters; ++n)
        if (bitset_test(static_cast<const uint8_t*>(call->callRecord), n))
          mark_register_set(cx, &arguments, &cx.registers[n], false);
      for_each_register(arguments, [&](int r) { st.add_use(r, last, -1); });
    }
  }
  mark_frame_registers(b->liveOut);
  if ((instruction_flags(last) & iflag::RETURN) && cx.functionResultType) {
    uint8_t results[kFixedSetBytes] = {};
    return_registers_of_type(cx, cx.functionResultType, results);
    RegisterSet set(st.m.setBytes);
    for (int n = 1; n < kFixedRegisters; ++n)
      if (bitset_test(results, n)) mark_register_sons(cx, &set, &cx.registers[n], false);
    for_each_register(set, [&](int r) {
      b->liveOut.set(r);
      st.touch(r);
      st.add_use(r, last, -1);
    });
  }
}

// Whether q stays whatever becomes of its results.
bool must_stay(FlowState& st, CgInstr* q) {
  CgContext& cx = st.cx;
  if (q->kind == CgInstr::AsmInstruction) return true;
  CgInstr* i = instruction_of(q);
  if (stores_to_memory(cx, i, st.access)) return true;
  if (writes_memory_alias_register(i, st.access)) return true;
  for (int k = 0; k < i->operandCount && k < 3; ++k) {
    const CgOperandImage* o = i->operands[k];
    if (!o || o->mode == 0) continue;
    if (is_volatile_operand(*o)) return true;
  }
  bool special = false;
  for (const RegisterSet* s : {&st.uses, &st.defs})
    for_each_register(*s, [&](int r) { special = special || st.special(r); });
  if (special) return true;
  uint32_t f = instruction_flags(q);
  if (f & (iflag::JUMP | iflag::RETURN | iflag::CALL | iflag::NOP) || instruction_id(q) == ins::NOP) return true;
  // An instruction that writes no register is there for what else it does.
  return st.defs.empty();
}

// Whether the instruction being walked writes only part of the 24-bit
// pair r. The register model knows BC, DE, HL and IX by their two low bytes
// alone: a write of one of those marks the pair written too, but the pair's
// upper byte keeps its earlier value, so that value is not dead. The pair is
// written whole only where every byte the model knows of it is written with
// it (a 24-bit load, POP, exchange); a pair whose bytes are all known (IY)
// is tracked through them and needs no such care.
bool writes_part_of_pair(FlowState& st, int r) {
  if (r < 1 || r >= kFixedRegisters) return false;
  const CgRegister& pair = st.cx.registers[r];
  if (pair.width != 24) return false;
  int known = 0;
  bool allWritten = true;
  for (const CgRelation* rel = pair.relations; rel; rel = rel->next) {
    if (rel->kind != SON || !rel->target) continue;
    known += rel->target->width;
    if (!st.defs.test(register_number(rel->target))) allWritten = false;
  }
  return known > 0 && known < 24 && !allWritten;
}

bool is_dead(FlowState& st) {
  CgBlock* b = st.block;
  bool dead = true;
  // A pair written only in part is needed below through its bytes, which a
  // read of the whole pair reads too.
  for_each_register(st.defs, [&](int r) {
    if (!dead || writes_part_of_pair(st, r)) return;
    if ((b->liveOut.test(r) && !b->def.test(r)) || b->use.test(r)) dead = false;
  });
  return dead;
}

// Move coalescing and self-move removal; true when q was deleted.
bool coalesce(FlowState& st, CgInstr* q) {
  CgContext& cx = st.cx;
  CgInstr* i = instruction_of(q);
  if (!is_plain_move(cx, i, st.access)) return false;
  int wi = find_register_operand_from(i, 0, st.access, 0x80000000u);
  int ri = find_register_operand_from(i, 0, st.access, 0x40000000u);
  if (wi < 0 || ri < 0) return false;
  // q's registers as the walk has just looked them up.
  RegisterSet& r = st.scratch[0];
  RegisterSet& w = st.scratch[1];
  r.copy(st.uses);
  w.copy(st.defs);
  // What the registers' read and write aliases add does not count.
  for (RegisterSet* s : {&r, &w}) {
    RegisterSet& named = st.scratch[2];
    named.copy(*s);
    for_each_register(named, [&](int n) {
      if (n < 1 || n >= kFixedRegisters) return;
      for (CgRelation* rel = cx.registers[n].relations; rel; rel = rel->next)
        if ((rel->kind == READ_ALIAS || rel->kind == WRITE_ALIAS) && rel->target)
          unmark_register_aliases(cx, s, rel->target);
    });
  }
  if (r.equal(w)) {
    st.remove(q);
    return true;
  }
  if (st.m.coloringStarted) return false;
  int d = register_of(i->operands[wi]);
  if (d < 0 || d >= st.count) return false;
  st.touch(d);
  if (st.pending[size_t(d)].empty()) return false;
  if (!can_rename(st, d, i->operands[ri], 0)) return false;
  st.close_range(d, q);
  st.changed = true;
  return false;
}

// Definition targeting: q computes straight into the register its result is
// moved to.
void target_definitions(FlowState& st, CgInstr* q) {
  CgContext& cx = st.cx;
  if (q->kind != CgInstr::Instruction) return;
  uint32_t access = st.access;
  for (int j = 0; j < q->operandCount && j < 3; ++j) {
    uint32_t nibble = (access >> (28 - 4 * j)) & 0xF;
    const CgOperandImage* o = q->operands[j];
    if (!(nibble & 8) || !is_register_operand(o)) continue;
    int mr = register_of(o);
    if (mr < 0 || mr >= st.count) continue;
    if (find_register_operand(q, mr, access) == j) continue;
    st.touch(mr);
    CgInstr* move = st.lastUse[size_t(mr)];
    if (!move || move->kind != CgInstr::Instruction) continue;
    uint32_t moveAccess = 0;
    memo_register_sets(cx, st.tables, move, nullptr, nullptr, &moveAccess);
    if (!is_plain_move(cx, move, moveAccess)) continue;
    int wi = find_register_operand_from(move, 0, moveAccess, 0x80000000u);
    if (wi < 0 || !is_register_operand(move->operands[wi])) continue;
    CgOperandImage w = *move->operands[wi];
    CgOperandImage replacement = *o;
    replacement.reg = w.reg;
    if (!fits_with(cx, q, j, replacement)) continue;
    if (!can_rename(st, mr, &w, 1)) continue;
    set_operand(cx, q, j, replacement);
    rebuild_instruction(cx, q, 0);
    st.note_change(q);
    st.close_range(mr, q);
    st.remove(move);
    // q's registers have changed.
    st.current_register_sets(q);
    access = st.access;
  }
}

// The operands of an instruction that name a register, as the operand
// searches of the machine description answer them, with each operand's
// register numbers looked up once for all the registers of the instruction.
struct OperandRegisters {
  int count = 0;
  const CgOperandImage* operand[3] = {};
  uint32_t nibble[3] = {};
  int reg[3] = {};    // the number of the operand's register (0 for none)
  int index[3] = {};  // of its index register; -1 for none

  OperandRegisters(CgInstr* i, uint32_t access) {
    count = std::min<int>(i->operandCount, 3);
    for (int k = 0; k < count; ++k, access <<= 4) {
      const CgOperandImage* o = i->operands[k];
      operand[k] = o;
      nibble[k] = access >> 28;
      if (!o) continue;
      reg[k] = register_number(o->reg);
      index[k] = (o->mode & 0x8) && o->indexReg ? register_number(o->indexReg) : -1;
    }
  }
  // As find_register_operand.
  int read(int n) const {
    for (int k = 0; k < count; ++k) {
      const CgOperandImage* o = operand[k];
      if (!o) continue;
      if ((nibble[k] & 4) && (o->mode & 0x4) && reg[k] == n) return k;
      if ((o->mode & 0x5) == 0x5 && reg[k] == n) return k;
      if (index[k] >= 0 && index[k] == n) return k;
    }
    return -1;
  }
  // As find_written_register_operand.
  int written(int n) const {
    for (int k = 0; k < count; ++k) {
      const CgOperandImage* o = operand[k];
      if (o && (nibble[k] & 8) && (o->mode & 0x4) && reg[k] == n && (!(o->mode & 0x1) || (o->mode & 0x700000)))
        return k;
    }
    return -1;
  }
  // As find_register_update_operand.
  int updated(int n) const {
    int k = read(n);
    return k >= 0 && (operand[k]->mode & 0x700000) && reg[k] == n ? k : -1;
  }
};

void bookkeeping(FlowState& st, CgInstr* q) {
  CgContext& cx = st.cx;
  CgInstr* i = instruction_of(q);
  const OperandRegisters named(i, st.access);
  RegisterSet& both = st.scratch[0];
  both.copy(st.defs);
  both.or_with(st.uses);
  for_each_register(both, [&](int r) {
    if (r >= st.count) return;
    bool written = st.defs.test(r), read = st.uses.test(r);
    int readOp = read ? named.read(r) : -1;
    if (written) {
      int writeOp = named.written(r);
      if (writeOp < 0) writeOp = named.updated(r);
      if (read && writeOp == readOp) {
        st.touch(r);
        st.record_range(r, q, st.lastUse[size_t(r)], int(st.pending[size_t(r)].size()) + 1);
        st.record_def(r, q);
      } else if (r == st.failedPairRename) {
        RegisterSet withParents(st.m.setBytes);
        mark_register_parents(cx, &withParents, st.reg(r), true);
        for_each_register(withParents, [&](int p) {
          st.record_def(p, q);
          st.add_use(p, q, writeOp, true);
        });
      } else {
        // A byte write leaves the rest of a pair as it was: for the block's
        // liveness the pair passes through, neither defined nor read, so
        // that a read of the whole pair below keeps its earlier load.
        const bool part = !read && writes_part_of_pair(st, r);
        const bool defined = st.block->def.test(r), used = st.block->use.test(r);
        st.close_range(r, q);
        if (part) {
          if (!defined) st.set_def_bit(r, false);
          if (used) st.set_use_bit(r, true);
        }
      }
    }
    if (read) st.add_use(r, q, readOp);
  });
}

void walk_instruction(FlowState& st, CgInstr* q) {
  CgContext& cx = st.cx;
  st.current_register_sets(q);
  // A rule may change what lies below q, which the walk has already read;
  // the walk then starts again. Once the block has been walked as often as
  // it may be, the rules rest: a change below would leave what the walk
  // knows stale for the rest of it (a register's readers lost, and its
  // load taken for dead).
  if (q->kind != CgInstr::AsmInstruction && st.mayWalkAgain) {
    st.ruleAt = q;
    RuleResult r = peephole_rules(st, q);
    st.ruleAt = nullptr;
    if (st.removedBelow && st.mayWalkAgain) return;
    if (r == RuleResult::Handled) {
      st.changed = true;
      return;
    }
    if (r == RuleResult::Changed) st.changed = true;
    // A rule that did not match left q as it was.
    if (r != RuleResult::NoMatch) st.current_register_sets(q);
  }
  // Both are plain questions; the cheap one goes first.
  if (is_dead(st) && !must_stay(st, q)) {
    st.remove(q);
    return;
  }
  // Calls of run-time routines read and write what their contract says.
  CgInstr* i = instruction_of(q);
  bool routineCall = false;
  if (instruction_flags(q) & iflag::CALL) {
    int k = runtime_routine_of_call(cx, i);
    if (k >= 0) {
      routineCall = true;
      const CgOptimizer::RoutineSets& sets = routine_sets(cx, k);
      for (int n = 1; n < kFixedRegisters; ++n)
        if (bitset_test(sets.reads, n)) st.uses.set(n);
      if (i->flags[0]) {
        uint8_t results[kFixedSetBytes] = {};
        if (i->operandCount > 1 && i->operands[1])
          return_registers_of_type(cx, callee_result_type(i->operands[1]->type), results);
        for (int n = 1; n < kFixedRegisters; ++n)
          if (bitset_test(results, n)) mark_register_sons(cx, &st.defs, &cx.registers[n], false);
      } else {
        for (int n = 1; n < kFixedRegisters; ++n)
          if (bitset_test(sets.writes, n)) st.defs.set(n);
      }
    }
  }
  if (!routineCall) {
    if (coalesce(st, q)) return;
    if (!st.m.coloringStarted) target_definitions(st, q);
  }
  bookkeeping(st, q);
}

void finish_block(FlowState& st, CgBlock* b) {
  if (st.recordUses && b->first) {
    auto record = [&](int r) {
      st.touch(r);
      CgInstr* last = st.lastUse[size_t(r)];
      if (!last || !st.recordable(r)) return;
      CgRegister* x = st.reg(r);
      bool liveIn = b->liveIn.test(r);
      const PendingUse* first = st.first_use(r);
      int uses = int(st.pending[size_t(r)].size());
      if (liveIn || !first || st.nextDef[size_t(r)] != first->instr) {
        if (liveIn && !find_relation(x, SON)) {
          st.record_range(r, b->first, last, uses);
          if (CgRegister* parent = relation_target(x, PARENT)) {
            int p = register_number(parent);
            if (st.recordable(p)) st.record_range(p, b->first, last, uses);
          }
        }
      } else {
        st.record_range(r, first->instr, last, uses);
      }
    };
    std::vector<int> registers = st.touched;
    for_each_register(b->liveOut, [&](int r) {
      if (r < st.count && !st.isTouched[size_t(r)]) registers.push_back(r);
    });
    for (int r : registers) record(r);
  }
}

bool run_block_pass(FlowState& st, CgBlock* b) {
  bool restarted = false;
  for (int walk = 0;; ++walk) {
    st.changed = false;
    // Below the last pass's changes a walk from the end would meet what that
    // pass met and change nothing: the pass begins at the checkpoint there.
    CgInstr* e = walk == 0 && st.resumable == b ? st.go_back() : nullptr;
    st.resumable = nullptr;
    if (!e) {
      reset_block(st, b);
      e = b->last;
    }
    st.mayWalkAgain = walk < kMaxBlockPasses;
    bool stale = false;
    while (e && b->first && e->number >= b->first->number) {
      CgInstr* prev = e->prev;
      if (is_machine_instruction(e)) {
        st.reach(e);
        walk_instruction(st, e);
      }
      if (st.removedBelow) {
        st.removedBelow = false;
        // What the walk knows of the instructions below is stale (and so
        // are the block's use and definition sets): walk it again, from a
        // checkpoint below the change where there is one, else from its
        // end, unless it has been walked again from there too often
        // already. Going back to a checkpoint follows a deletion, so a
        // block is gone back over fewer times than it has instructions.
        if (st.mayWalkAgain) {
          restarted = true;
          if (CgInstr* from = st.go_back()) {
            e = from;
            continue;
          }
          stale = true;
          break;
        }
      }
      // A rule may have deleted the entry above; go on from one still listed.
      while (prev && prev->prev && prev->prev->next != prev) prev = prev->prev;
      if (prev && !prev->prev && st.cx.sections[st.section].first != prev) prev = nullptr;
      if (e == b->first) break;
      e = prev;
    }
    if (stale) {
      restarted = true;
      continue;
    }
    finish_block(st, b);
    // A pass whose rules rested walks the next from the end.
    if (st.changed && st.mayWalkAgain) st.resumable = b;
    return st.changed || restarted;
  }
}

bool optimize_block(FlowState& st, CgBlock* b) {
  st.resumable = nullptr;
  bool any = false;
  for (int pass = 0; pass < kMaxBlockPasses && b->first; ++pass) {
    if (!run_block_pass(st, b)) break;
    any = true;
    st.recordUses = false;
  }
  return any;
}

// ---------------------------------------------------------------- fixed points

template <class T>
void append(std::vector<unsigned char>& out, const T& value) {
  const auto* p = reinterpret_cast<const unsigned char*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// A set as its size, then either its bytes or, when that is shorter, the
// bytes holding bits each with its index. A block's sets are wide (a bit
// per pseudo register of the file) and mostly empty: kept whole for every
// block they made the copies a sweep is compared and restored by grow with
// blocks times registers. Either way a set has one image, so two images
// are equal exactly when the sets are.
void append_set(std::vector<unsigned char>& out, const RegisterSet& s) {
  append(out, s.bytes());
  int held = 0;
  s.for_each_byte([&](int) { ++held; });
  const bool sparse = size_t(held) * (sizeof(int) + 1) < size_t(s.bytes());
  out.push_back(sparse ? 1 : 0);
  if (!sparse) {
    out.insert(out.end(), s.data(), s.data() + s.bytes());
    return;
  }
  append(out, held);
  s.for_each_byte([&](int i) {
    append(out, i);
    out.push_back(s.data()[i]);
  });
}

// An entry's fields as a sweep reads them, but its number.
void append_entry(std::vector<unsigned char>& out, const CgInstr* e) {
  append(out, *e);
  std::memset(out.data() + out.size() - sizeof(CgInstr) + offsetof(CgInstr, number), 0, sizeof e->number);
}

void capture_sweep_start(SweepStart& s, CgContext& cx, int section, CgBlock* graph) {
  s.entries.clear();
  s.numbers.clear();
  s.bytes.clear();
  s.generation = register_model_generation();
  s.setBytes = machine(cx).setBytes;
  // What the walks read of the context.
  append(s.bytes, cx.functionResultType);
  append(s.bytes, bool(cx.sw.fastCalls));
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    s.entries.push_back(e);
    s.numbers.push_back(e->number);
    append_entry(s.bytes, e);
    if (!is_machine_instruction(e)) continue;
    CgInstr* i = instruction_of(e);
    if (i != e) {
      s.numbers.push_back(i->number);
      append_entry(s.bytes, i);
    }
    for (const CgOperandImage* o : i->operands)
      if (o) append(s.bytes, *o);
  }
  auto id = [](const CgBlock* b) { return b ? b->id : -1; };
  for (CgBlock* b = graph; b; b = b->next) {
    append(s.bytes, b->first);
    append(s.bytes, b->last);
    for (int n : {b->id, id(b->successor1), id(b->successor2), b->loopDepth, int(b->endsInComputedJump),
                  int(b->delayCount), int(b->predecessors.size())})
      append(s.bytes, n);
    for (const CgBlock* p : b->predecessors) append(s.bytes, id(p));
    for (const RegisterSet* set : {&b->def, &b->use, &b->liveIn, &b->liveOut}) append_set(s.bytes, *set);
  }
}

// Whether a sweep begins from the same state as one before it. The numbers
// may differ where their order does not: every comparison of two entries'
// numbers then answers the same.
bool same_sweep_start(const SweepStart& a, const SweepStart& b) {
  if (a.generation != b.generation || a.setBytes != b.setBytes || a.entries != b.entries || a.bytes != b.bytes ||
      a.numbers.size() != b.numbers.size())
    return false;
  for (size_t k = 1; k < a.numbers.size(); ++k) {
    bool aRises = a.numbers[k] > a.numbers[k - 1], bRises = b.numbers[k] > b.numbers[k - 1];
    if (a.numbers[k] < a.numbers[k - 1] || b.numbers[k] < b.numbers[k - 1] || aRises != bRises) return false;
  }
  return true;
}

void save_block_sets(std::vector<unsigned char>& out, CgBlock* graph) {
  out.clear();
  for (CgBlock* b = graph; b; b = b->next)
    for (const RegisterSet* set : {&b->def, &b->use, &b->liveIn, &b->liveOut}) append_set(out, *set);
}

void restore_block_sets(const std::vector<unsigned char>& in, CgBlock* graph) {
  size_t at = 0;
  for (CgBlock* b = graph; b; b = b->next)
    for (RegisterSet* set : {&b->def, &b->use, &b->liveIn, &b->liveOut}) {
      int bytes = 0;
      std::memcpy(&bytes, in.data() + at, sizeof bytes);
      at += sizeof bytes;
      set->resize(bytes);
      if (!in[at++]) {
        set->copy_bytes(in.data() + at, bytes);
        at += size_t(bytes);
        continue;
      }
      int held = 0;
      std::memcpy(&held, in.data() + at, sizeof held);
      at += sizeof held;
      set->zero();
      for (int k = 0; k < held; ++k) {
        int i = 0;
        std::memcpy(&i, in.data() + at, sizeof i);
        at += sizeof i;
        for_each_bit(i, in[at++], [&](int n) { set->set(n); });
      }
    }
}

}  // namespace

void mdiopt(CgContext& cx, int section) {
  CgOptimizer& o = optimizer(cx);
  CgMachine& m = o;
  FlowTables& tables = o.flow_tables();
  FixedPoint& reached = tables.fixedPoint;
  // The last run's fixed point serves this run only, while the records it
  // left are still the machine's.
  const bool mayResume = reached.reached && !m.coloringStarted && m.uses == reached.uses;
  reached.reached = false;
  free_flow_graph(o.graph);
  o.graph = nullptr;
  if (!mayResume) {
    free_register_uses(cx, m.uses);
    m.uses = nullptr;
  }
  CgBlock* graph = build_flow_graph(cx, section);
  o.graph = graph;
  if (!graph) {
    free_register_uses(cx, m.uses);
    m.uses = nullptr;
    return;
  }
  FlowState st(cx, section);
  // Each block is walked until a walk changes nothing, so that its use and
  // definition sets are those of its code when liveness is first solved: a
  // rule's change leaves the sets of the walk that made it stale (a read it
  // folded away still counted), and a first sweep that changes nothing
  // would keep the liveness solved from them.
  bool firstWalksChanged = false;
  for (CgBlock* b = graph; b; b = b->next) {
    clear_block_sets(cx, b);
    if (b->first && optimize_block(st, b)) firstWalksChanged = true;
  }
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    st.recordUses = !m.coloringStarted;
    solve_liveness(cx, graph);
    if (!m.coloringStarted) capture_sweep_start(tables.sweepStart, cx, section, graph);
    if (sweep == 0 && mayResume && !firstWalksChanged && same_sweep_start(reached.start, tables.sweepStart)) {
      // This sweep would repeat the last run's last one: change nothing,
      // record the same uses and leave the same sets.
      restore_block_sets(reached.endSets, graph);
      std::swap(reached.start, tables.sweepStart);
      reached.reached = true;
      st.block = nullptr;
      return;
    }
    if (st.recordUses) {
      free_register_uses(cx, m.uses);
      m.uses = nullptr;
      st.useRecords.assign(st.useRecords.size(), nullptr);
    }
    bool changed = false;
    for (CgBlock* b = graph; b; b = b->next) {
      if (!b->first) continue;
      if (optimize_block(st, b)) {
        st.recordUses = false;
        changed = true;
      }
    }
    if (!changed) {
      if (!m.coloringStarted && tables.sweepStart.generation == register_model_generation()) {
        std::swap(reached.start, tables.sweepStart);
        save_block_sets(reached.endSets, graph);
        reached.uses = m.uses;
        reached.reached = true;
      }
      break;
    }
  }
  st.block = nullptr;
}

}  // namespace velmora::cg
