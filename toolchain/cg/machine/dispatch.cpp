// The operation dispatcher, the intrinsic entries and the register-use
// records.
//
// At a function's end the operation list becomes machine instructions: the
// dispatcher writes labels, inline assembly, debug records and case values
// itself and hands every other operation to its expansion routine (code
// selection's). A routine may leave an operation's result in a register of
// its choice and say so by rewriting operand 0; the dispatcher then moves it
// to where the operation wants it. The register-use records, with their
// live ranges and weighted costs, are what the register allocator colours.
#include <algorithm>
#include <cstring>

#include "machine.h"
#include "vexa_isa.h"

namespace velmora::cg {

bool no_transfer_operation(int n) {
  return (n >= 9 && n <= 14) || n == 19 || (n >= 38 && n <= 42) || (n >= 61 && n <= 65) || (n >= 84 && n <= 88) ||
         (n >= 107 && n <= 111) || n == 117 || n == 118 || n == 124 || (n >= 153 && n <= 231) || (n >= 234 && n <= 271);
}

namespace {

const CgIntrinsic kIntrinsics[] = {
    {"REFER", 2},   {"REFERNEXT", 2},    {"GETREG32", 1},   {"REFERNEXT32", 2},      {"REFER32", 3},   {"ISINTIO", 2},
    {"ISEXTIO", 2}, {"IOCHECK8", 1},     {"IOCHECK16", 1},  {"IOCHECK24", 1},        {"IOCHECK32", 1}, {"__ei", 0},
    {"__di", 0},    {"__SET_VECTOR", 2}, {"LOADARGS32", 2}, {"LOADARGS32_ARITH", 2}, {nullptr, 0}};

// The width in bits a register operand's value has, for the transfer of
// its further register parts.
int value_bits(const CgOperand& o) {
  if (is_double_type(o)) return 64;
  if (is_float_type(o) || is_int32_type(o)) return 32;
  if (is_int16_type(o)) return 16;
  if (is_int24_type(o) || is_pointer_type(o) || is_array_type(o)) return 24;
  return 0;
}

bool same_image(const CgOperandImage& a, const CgOperandImage& b) {
  return a.mode == b.mode && a.reg == b.reg && a.value == b.value && a.symbol == b.symbol && a.indexReg == b.indexReg &&
         a.value2 == b.value2 && a.value3 == b.value3 &&
         std::memcmp(&a.floatValue, &b.floatValue, sizeof a.floatValue) == 0 && a.bitWidth == b.bitWidth &&
         a.bitOffset == b.bitOffset && a.operandClass == b.operandClass && a.type == b.type && a.opFlags == b.opFlags;
}

// An ASM operation keeps its text as a format, every "%" doubled; what goes
// out is what the format prints: the text as the user wrote it.
std::string formatted_asm_text(const std::string& stored) {
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    out.push_back(stored[i]);
    if (stored[i] == '%' && i + 1 < stored.size() && stored[i + 1] == '%') ++i;
  }
  return out;
}

void emit_case_value(CgContext& cx, const CgOperation* o) {
  auto* datum = cx.pools.make<ir::IrDatum>(ir::IrPool::Main);
  datum->datumKind = ir::dk::INTEGER;
  datum->intValue = o->integer;
  auto* node = cx.pools.make<ir::IrNode>(ir::IrPool::Main);
  node->nodeClass = ir::nk::DATUM;
  node->datum = datum;
  IrType* type = o->width == 8 ? cx.int8_type : o->width == 16 ? cx.int16_type : cx.int24_type;
  node->type = type;
  const ir::IrNode* cursor = node;
  int32_t total = 0;
  emit_initializer_value(cx, type, cursor, total);
}

}  // namespace

// --- dispatch

namespace {

// The pseudo registers that one operation alone names first, no relation
// tying them to another (a written byte or part of them).
void note_registers_written_once(CgMachine& m) {
  std::vector<const CgRegister*> written;
  for (const CgOperation* o = m.head; o; o = o->next) {
    const CgOperand* first = o->operands[0];
    if (first && first->mode == am::REGDIR && first->reg && first->reg->kind == 3) written.push_back(first->reg);
  }
  std::sort(written.begin(), written.end());
  m.writtenOnce.clear();
  for (size_t i = 0; i < written.size();) {
    size_t j = i + 1;
    while (j < written.size() && written[j] == written[i]) ++j;
    if (j == i + 1 && !written[i]->relations) m.writtenOnce.push_back(written[i]);
    i = j;
  }
}

}  // namespace

void expand_operations(CgContext& cx) {
  CgMachine& m = machine(cx);
  note_registers_written_once(m);
  m.byteValues.clear();
  m.narrowValues.clear();
  while (CgOperation* o = m.head) {
    dispatch_operation(cx, o);
    // The operation leaves the list only once it is done, so that a run that
    // ends inside it still frees it with the rest.
    m.head = free_operation(o);
    if (m.head) m.head->prev = nullptr;
  }
  m.head = m.tail = nullptr;
}

void dispatch_operation(CgContext& cx, CgOperation* o) {
  CgMachine& m = machine(cx);
  cx.line = o->line;
  cx.file = o->file;
  switch (o->number) {
    case op::LABEL: {
      const CgOperand* label = o->operands[0];
      const char* name = label && label->symbol && label->symbol->name ? label->symbol->name : "";
      EMIT(cx, ".DEFINE_LABEL", {name, label});
      return;
    }
    case op::ASM: emit_asm_text(cx, formatted_asm_text(o->text).c_str()); return;
    case op::DEBUG:
      EMIT(cx, ".DEFINE_DEBUG", {o->text});
      if (o->text.find(".REG") != std::string::npos && cx.sections[cx.current].last)
        cx.sections[cx.current].last->extra.reg = o->reg;
      return;
    case op::CASEVAL: emit_case_value(cx, o); return;
    default: break;
  }
  const CgOperationDescriptor& d = *o->descriptor;
  if (!d.semantic_subroutine) internal_error(cx, 52, 1);
  if (o->number == op::CALL) m.callStackBytes = o->stack_argument_bytes;
  if (o->number == op::CALL && o->argument_registers) {
    std::memcpy(m.callArguments, o->argument_registers, kCallRecordBytes);
    delete[] o->argument_registers;
    o->argument_registers = nullptr;
  }
  if (d.operand_count > 4) internal_error(cx, 52, 0);
  CgOperand items[4]{};
  CgOperand* passed[4] = {};
  int32_t numbers[2] = {};
  if (o->number == op::IRETURN) {
    items[0].value = o->integer;
    numbers[0] = o->integer;
  } else {
    for (int i = 0; i < d.operand_count; ++i) {
      if (o->operands[i]) items[i] = *o->operands[i];
      items[i].isOperand = 1;
    }
    for (int i = 0; i < d.operand_count; ++i) passed[i] = &items[i];
    if (d.operand_count == 3 && op::is_dereference(o->number)) {
      numbers[0] = items[2].value;
      passed[2] = nullptr;
    }
    if (d.operand_count == 4 && op::is_bitfield(o->number)) {
      numbers[0] = items[2].value;
      numbers[1] = items[3].value;
      passed[2] = passed[3] = nullptr;
    }
  }
  d.semantic_subroutine(cx, passed, numbers);

  if (no_transfer_operation(o->number) || !o->operands[0] || same_image(items[0], *o->operands[0])) return;
  CgOperand& t = items[1];
  t = *o->operands[0];
  t.isOperand = 1;
  const int bits = value_bits(t);
  const bool registers = items[0].mode == am::REGDIR && t.mode == am::REGDIR && t.reg && items[0].reg;
  if (!registers || std::abs(int(t.reg->width)) <= 0 || bits <= std::abs(int(t.reg->width))) {
    gen_transfer(cx, t, items[0]);
    return;
  }
  // A value wider than the registers that hold it moves register part by
  // register part, each as a value of its register's width, until the parts
  // cover it.
  for (int covered = 0;;) {
    const int w = std::abs(int(t.reg->width));
    IrType* part = w <= 8 ? cx.int8_type : w <= 16 ? cx.int16_type : w <= 24 ? cx.int24_type : cx.int32_type;
    t.type = items[0].type = part;
    gen_transfer(cx, t, items[0]);
    covered += w;
    if (w <= 0 || covered >= bits) return;
    GET2ND(cx, t, t);
    GET2ND(cx, items[0], items[0]);
  }
}

// --- intrinsics

const CgIntrinsic* intrinsic_table() { return kIntrinsics; }

int find_intrinsic(std::string_view name) {
  for (int i = 0; kIntrinsics[i].name; ++i)
    if (name == kIntrinsics[i].name) return i;
  return -1;
}

void set_intrinsic_body(CgContext& cx, int index, CgIntrinsicBody body) {
  if (index < 0 || index >= 16) internal_error(cx, 51, 0);
  machine(cx).intrinsics[size_t(index)] = body;
}

int call_intrinsic(CgContext& cx, int index, CgOperand* const* items) {
  if (index < 0 || index >= 16 || !machine(cx).intrinsics[size_t(index)]) internal_error(cx, 51, 0);
  CgOperand* args[3] = {};
  for (int i = 0; i < kIntrinsics[index].arguments; ++i) args[i] = items[i];
  return machine(cx).intrinsics[size_t(index)](cx, args);
}

// --- register uses

CgRegisterUse* new_register_use(CgContext& cx, int number) {
  CgMachine& m = machine(cx);
  auto* u = new CgRegisterUse{};
  u->number = number;
  u->reg = register_by_number(cx, number);
  u->next = m.uses;
  m.uses = u;
  return u;
}

void insert_use_range(CgLiveRange** list, CgLiveRange* range, void* owner) {
  for (CgLiveRange* r = *list; r; r = r->next)
    if (r->first == range->first && r->last == range->last) {
      delete range;
      return;
    }
  range->owner = owner;
  CgLiveRange** at = list;
  while (*at && (*at)->first->number > range->first->number) at = &(*at)->next;
  range->next = *at;
  *at = range;
}

namespace {

// Whether the range r takes from..to: it meets it, lies next to it or
// shares an end with it; r grows to cover it.
bool takes(CgLiveRange* r, CgInstr* from, CgInstr* to) {
  const int f = from->number, t = to->number, s = r->first->number, e = r->last->number;
  if (s <= f && t <= e) {
  } else if (f <= s && e <= t) {
    r->first = from;
    r->last = to;
  } else if (f >= s && f <= e && t > e) {
    r->last = to;
  } else if (f < s && t >= s && t <= e) {
    r->first = from;
  } else if (next_instruction(to) == r->first) {
    r->first = from;
  } else if (prev_instruction(from) == r->last) {
    r->last = to;
  } else if (r->first == from) {
    if (t > e) r->last = to;
  } else if (r->last == to) {
    if (f < s) r->first = from;
  } else {
    return false;
  }
  return true;
}

// --- the runs of a long range list

// A run's length when runs are made or split, and the length of a list
// that gets runs at its first search.
constexpr int kRunLength = 32;
constexpr int kListWithRuns = 64;

void widen(CgRangeChunk* c, const CgLiveRange* r) {
  auto low = [](CgInstr*& bound, CgInstr* e) {
    if (!bound || e->number < bound->number) bound = e;
  };
  auto high = [](CgInstr*& bound, CgInstr* e) {
    if (!bound || e->number > bound->number) bound = e;
  };
  low(c->minFirst, r->first);
  high(c->maxFirst, r->first);
  low(c->minLast, r->last);
  high(c->maxLast, r->last);
}

// The run of `count` ranges from `head`, its bounds exact.
void fill_run(CgRangeChunk* c, CgLiveRange* head, int count) {
  c->head = head;
  c->count = 0;
  c->minFirst = c->maxFirst = c->minLast = c->maxLast = nullptr;
  for (CgLiveRange* r = head; r && c->count < count; r = r->next) {
    r->chunk = c;
    c->tail = r;
    ++c->count;
    widen(c, r);
  }
}

CgInstr* earlier_of(CgInstr* a, CgInstr* b) { return !a || (b && b->number < a->number) ? b : a; }

void build_run_tree(CgRegisterUse* u) {
  u->runOrder.clear();
  for (CgRangeChunk* c = u->ranges ? u->ranges->chunk : nullptr; c; c = c->next) {
    c->index = int(u->runOrder.size());
    u->runOrder.push_back(c);
  }
  size_t leaves = 1;
  while (leaves < u->runOrder.size()) leaves *= 2;
  u->runLeaves = leaves;
  u->runEarliest.assign(2 * leaves, nullptr);
  for (size_t i = 0; i < u->runOrder.size(); ++i) u->runEarliest[leaves + i] = u->runOrder[i]->minFirst;
  for (size_t i = leaves - 1; i >= 1; --i)
    u->runEarliest[i] = earlier_of(u->runEarliest[2 * i], u->runEarliest[2 * i + 1]);
}

// The run's earliest first instruction has come earlier.
void note_run_earliest(CgRegisterUse* u, const CgRangeChunk* c) {
  size_t i = u->runLeaves + size_t(c->index);
  u->runEarliest[i] = c->minFirst;
  for (i /= 2; i >= 1; i /= 2) {
    CgInstr* e = earlier_of(u->runEarliest[2 * i], u->runEarliest[2 * i + 1]);
    if (e == u->runEarliest[i]) break;
    u->runEarliest[i] = e;
  }
}

// The first run, in the list's order, with a range beginning at or before
// instruction number x (null for none), and the earliest first instruction
// of the runs before it (of all, for none).
CgRangeChunk* first_run_reaching(const CgRegisterUse* u, int x, CgInstr*& earlier) {
  earlier = nullptr;
  const std::vector<CgInstr*>& tree = u->runEarliest;
  if (!tree[1] || tree[1]->number > x) {
    earlier = tree[1];
    return nullptr;
  }
  size_t i = 1;
  while (i < u->runLeaves) {
    CgInstr* left = tree[2 * i];
    if (left && left->number <= x) {
      i = 2 * i;
    } else {
      earlier = earlier_of(earlier, left);
      i = 2 * i + 1;
    }
  }
  return u->runOrder[i - u->runLeaves];
}

void make_runs(CgRegisterUse* u) {
  u->chunks.clear();
  CgRangeChunk* before = nullptr;
  for (CgLiveRange* r = u->ranges; r;) {
    auto c = std::make_unique<CgRangeChunk>();
    fill_run(c.get(), r, kRunLength);
    r = c->tail->next;
    if (before) before->next = c.get();
    before = c.get();
    u->chunks.push_back(std::move(c));
  }
  build_run_tree(u);
}

// x has just been placed after `prev` (at the list's head for none).
void join_run(CgRegisterUse* u, CgLiveRange* x, CgLiveRange* prev) {
  CgRangeChunk* c = nullptr;
  if (prev ? !prev->chunk : x->next && !x->next->chunk) {
    // A range joined the list some other way: the runs are made again.
    make_runs(u);
    return;
  }
  if (prev) {
    c = prev->chunk;
    if (c->tail == prev) c->tail = x;
  } else if (x->next) {
    c = x->next->chunk;
    c->head = x;
  }
  if (!c) {
    make_runs(u);
    return;
  }
  x->chunk = c;
  ++c->count;
  widen(c, x);
  if (c->count <= 2 * kRunLength) {
    note_run_earliest(u, c);
    return;
  }
  auto rest = std::make_unique<CgRangeChunk>();
  const int total = c->count;
  CgLiveRange* tail = c->tail;
  fill_run(c, c->head, kRunLength);
  fill_run(rest.get(), c->tail->next, total - kRunLength);
  rest->tail = tail;
  rest->next = c->next;
  c->next = rest.get();
  u->chunks.push_back(std::move(rest));
  build_run_tree(u);
}

// Whether some range of the run may take from..to (before and after being
// the instructions next to it): one may meet it, begin right after it or
// end right before it.
bool run_may_take(const CgRangeChunk* c, int f, int t, const CgInstr* before, const CgInstr* after) {
  if (c->minFirst->number <= t && c->maxLast->number >= f) return true;
  if (after && c->minFirst->number <= after->number && after->number <= c->maxFirst->number) return true;
  return before && c->minLast->number <= before->number && before->number <= c->maxLast->number;
}

// from..to joins the register's ranges: the first range of the list that
// takes it does, else it goes into the list before the first range that
// begins at or before it. A backward walk meets a register's ranges one
// above the other, and a walk over the blocks in order meets each block's
// after those of the blocks before, so most ranges go beside the range the
// record last took or placed (the finger), at the list's end, or at its
// head. What the record knows of those places (the earliest first
// instruction of the ranges before them, the latest last instruction of
// those after the finger or of all) shows when no other range can take the
// new one, and the search of the whole list is left out.
void add_range(CgRegisterUse* u, CgInstr* from, CgInstr* to, void* owner) {
  const int f = from->number, t = to->number;
  CgInstr* before = prev_instruction(from);
  CgInstr* after = next_instruction(to);
  // A range ending below this neither meets nor lies next to from..to.
  const int near = before ? before->number : f;
  auto lower = [](CgInstr* a, CgInstr* b) { return !a || (b && b->number < a->number) ? b : a; };
  // No range beginning at or after `first` takes from..to: they begin
  // after its end and not next to it.
  auto all_after = [&](CgInstr* first) {
    return !first || (first->number > t && (!after || after->number < first->number));
  };
  CgLiveRange* taken = nullptr;
  CgLiveRange* takenPrev = nullptr;  // the range before `taken`
  CgInstr* takenAbove = nullptr;     // the earliest first instruction of the ranges before it
  bool placed = false;
  auto place_after = [&](CgLiveRange* prev, CgInstr* above) {
    CgLiveRange*& link = prev ? prev->next : u->ranges;
    taken = new CgLiveRange{from, to, owner, link};
    link = taken;
    takenPrev = prev;
    takenAbove = above;
    placed = true;
  };
  // The range `at` (after `prev`, with `above` the earliest first before
  // it) is the first that may take from..to: it does, or, when none after
  // it does either (`rest`), the new range goes before or after it.
  auto try_at = [&](CgLiveRange* at, CgLiveRange* prev, CgInstr* above, bool rest) {
    if (takes(at, from, to)) {
      taken = at;
      takenPrev = prev;
      takenAbove = above;
      return true;
    }
    if (!rest) return false;
    if (at->first->number <= f) place_after(prev, above);
    else place_after(at, lower(above, at->first));
    return true;
  };
  CgLiveRange* oldTail = u->tail;
  CgLiveRange* start = u->ranges;  // where a search begins, the range before it, and their earliest first
  CgLiveRange* startPrev = nullptr;
  CgInstr* startAbove = nullptr;
  bool done = false;
  if (u->ranges && u->lastMost->number < near) {
    // Every range ends before it: it heads the list, and the rest lies after it.
    u->beyond = u->lastMost;
    u->beyondKnown = true;
    place_after(nullptr, nullptr);
    done = true;
  }
  if (!done && u->finger && all_after(u->fingerAbove)) {
    start = u->finger;
    startPrev = u->fingerPrev;
    startAbove = u->fingerAbove;
    const bool rest = u->beyondKnown && (!u->beyond || u->beyond->number < near);
    done = try_at(u->finger, u->fingerPrev, u->fingerAbove, rest);
    // Placed before the finger, what lies after it is the finger and what
    // lay after the finger; taken by it or placed after it, what lay after it.
    if (placed && takenPrev != u->finger && (!u->beyond || u->finger->last->number > u->beyond->number))
      u->beyond = u->finger->last;
  }
  if (!done && u->tail && all_after(u->tailAbove)) {
    // Nothing before the list's last range takes it.
    CgLiveRange* last = u->tail;
    done = try_at(last, u->tailPrev, u->tailAbove, true);
    u->beyond = placed && takenPrev != last ? last->last : nullptr;
    u->beyondKnown = true;
  }
  if (!done) {
    // A search, which may change or place a range anywhere below where it began.
    u->beyondKnown = false;
    if (u->chunks.empty()) {
      int length = 0;
      for (CgLiveRange* r = u->ranges; r && length <= kListWithRuns; r = r->next) ++length;
      if (length > kListWithRuns) make_runs(u);
    }
    const bool runs = !u->chunks.empty();
    // A run that begins here: passed whole when none of its ranges can
    // take from..to (or, placing it, when all of them begin after it).
    auto passed = [&](CgLiveRange*& r, CgLiveRange*& prev, CgInstr*& earliest, bool placing) {
      if (!runs || !r->chunk || r != r->chunk->head) return false;
      const CgRangeChunk* c = r->chunk;
      if (placing ? c->minFirst->number <= f : run_may_take(c, f, t, before, after)) return false;
      earliest = lower(earliest, c->minFirst);
      prev = c->tail;
      r = prev->next;
      return true;
    };
    // From the list's head, the runs before the first that has a range
    // beginning at or before from..to's end or the instructions next to it
    // are passed at once: none of theirs meets it or lies next to it.
    auto from_head = [&](CgLiveRange*& r, CgLiveRange*& prev, CgInstr*& earliest, int reach) {
      if (!runs || r != u->ranges) return;
      CgRangeChunk* c = first_run_reaching(u, reach, earliest);
      prev = c ? (c->index > 0 ? u->runOrder[size_t(c->index - 1)]->tail : nullptr) : u->runOrder.back()->tail;
      r = c ? c->head : nullptr;
    };
    int reach = t;
    if (after) reach = std::max(reach, after->number);
    if (before) reach = std::max(reach, before->number);
    CgLiveRange* prev = startPrev;
    CgInstr* earliest = startAbove;
    CgLiveRange* r = start;
    from_head(r, prev, earliest, reach);
    for (; r;) {
      if (passed(r, prev, earliest, false)) continue;
      if (takes(r, from, to)) {
        taken = r;
        takenPrev = prev;
        takenAbove = earliest;
        break;
      }
      earliest = lower(earliest, r->first);
      prev = r;
      r = r->next;
    }
    if (!taken) {
      prev = startPrev;
      earliest = startAbove;
      r = prev ? prev->next : u->ranges;
      from_head(r, prev, earliest, f);
      for (; r && r->first->number > f;) {
        if (passed(r, prev, earliest, true)) continue;
        prev = r;
        earliest = lower(earliest, r->first);
        r = r->next;
      }
      place_after(prev, earliest);
    }
  }
  if (!u->chunks.empty()) {
    if (placed) {
      join_run(u, taken, takenPrev);
    } else if (!taken->chunk) {
      make_runs(u);
    } else {
      widen(taken->chunk, taken);
      note_run_earliest(u, taken->chunk);
    }
  }
  // The list's last range and what lies before it.
  if (!oldTail) {
    u->tail = taken;
    u->tailPrev = nullptr;
    u->tailAbove = nullptr;
  } else if (placed && takenPrev == oldTail) {
    u->tail = taken;
    u->tailPrev = oldTail;
    u->tailAbove = lower(u->tailAbove, oldTail->first);
  } else if (taken != oldTail) {
    if (placed && taken->next == oldTail) u->tailPrev = taken;
    u->tailAbove = lower(u->tailAbove, taken->first);
  }
  if (!u->lastMost || taken->last->number > u->lastMost->number) u->lastMost = taken->last;
  u->finger = taken;
  u->fingerPrev = takenPrev;
  u->fingerAbove = takenAbove;
}

}  // namespace

CgRegisterUse* record_register_use(CgContext& cx, int number, CgInstr* from, CgInstr* to, int count, int depth,
                                   void* owner, CgRegisterUse* known) {
  CgMachine& m = machine(cx);
  auto settle = [](CgInstr* e) {
    while (e && !is_instruction_or_label(e) && e->kind != CgInstr::AsmInstruction) e = e->next;
    return instruction_of(e);
  };
  from = settle(from);
  to = settle(to);
  CgRegisterUse* u = known;
  for (CgRegisterUse* k = m.uses; k && !u; k = k->next)
    if (k->number == number) u = k;
  if (!u) u = new_register_use(cx, number);
  if (from && to) {
    if (from->number > to->number) std::swap(from, to);
    add_range(u, from, to, owner);
  }
  CgRegister* r = u->reg;
  uint32_t weight = find_relation(r, VARIABLE_REG) || find_relation(r, ARG_REG) ? 25 : 1;
  uint32_t cost = u->cost + uint32_t(depth * 10 + 1) * uint32_t(count) * weight;
  u->cost = uint16_t(cost);
  return u;
}

namespace {
void free_interferences(CgRegisterUse* u) {
  for (CgInterference* i = u->interferences; i;) {
    CgInterference* next = i->next;
    delete i;
    i = next;
  }
  u->interferences = nullptr;
}
}  // namespace

void reset_register_uses(CgRegisterUse* first) {
  for (CgRegisterUse* u = first; u; u = u->next) {
    u->spillSlot = -1;
    free_interferences(u);
  }
}

void free_register_uses(CgContext& cx, CgRegisterUse* first) {
  CgMachine* m = cx.services ? cx.services->machine() : nullptr;
  for (CgRegisterUse* u = first; u;) {
    CgRegisterUse* next = u->next;
    free_interferences(u);
    for (CgLiveRange* r = u->ranges; r;) {
      CgLiveRange* n = r->next;
      delete r;
      r = n;
    }
    delete u;
    u = next;
  }
  if (m && m->uses == first) m->uses = nullptr;
}

CgRegisterUse* find_register_use(CgRegisterUse* first, const CgRegister* reg) {
  int n = register_number(reg);
  for (CgRegisterUse* u = first; u; u = u->next)
    if (u->number == n) return u;
  return nullptr;
}

bool register_uses_interfere(const CgRegisterUse* a, const CgRegisterUse* b) {
  for (CgInterference* i = a->interferences; i; i = i->next) {
    if (i->use == b) return true;
    if (b->spillSlot != -1 && i->use->spillSlot == b->spillSlot) return true;
  }
  return false;
}

CgRegisterUse* find_interfering_use(const CgRegisterUse* a, const CgRegister* reg) {
  int n = register_number(reg);
  for (CgInterference* i = a->interferences; i; i = i->next)
    if (i->use->number == n) return i->use;
  return nullptr;
}

}  // namespace velmora::cg
