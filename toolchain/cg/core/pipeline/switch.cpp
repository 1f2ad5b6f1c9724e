// Switch statements. Optimising for speed, a switch becomes a balanced
// search tree over ranges of its case values: a single value is tested with
// a compare, a dense run of values jumps through an inline table of label
// addresses. Optimising for size it becomes one CASE operation, whose
// expansion calls the run-time search routine, and the table that routine
// reads after the call (a 16-bit count, the minimum of a dense table, the
// values and labels, the default label).
//
// The case routines and the table values hold at most 24 bits, so a 32-bit
// selector never reaches CASE: it is compared with each case in turn.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "pipeline.h"
#include "support.h"

namespace velmora::cg {

namespace {

constexpr uint32_t kReferencedFromSwitch = 4;  // label flag
constexpr uint32_t kTableLabel = 8;            // label flag: its address is written as data

CgOperand label_operand(IrSymbol* label) {
  CgOperand o{};
  o.isOperand = 1;
  o.mode = am::SYMADDR;
  o.symbol = label;
  o.labelName = label ? label->name : nullptr;
  return o;
}

CgOperand new_label(CgContext& cx) {
  CgOperand o{};
  make_local_label(cx, o);
  return o;
}

void define_label(CgSelector& s, CgOperand& label) { place_label(s, label); }

void use_label(IrSymbol* label) {
  if (label) label->uses += 1;
}

void jump_to(CgContext& cx, IrSymbol* label) {
  CgOperand target = label_operand(label);
  use_label(label);
  gen_op(cx, op::JUMP, {&target});
}

CgOperand immediate(CgContext& cx, int32_t value, IrType* type = nullptr) {
  CgOperand o{};
  make_int_immediate(cx, o, value);
  if (type) o.type = type;
  return o;
}

int selector_bits(const CgOperand& o) {
  if (is_bit_type(o)) return 1;
  if (is_int8_type(o)) return 8;
  if (is_int16_type(o)) return 16;
  if (is_int32_type(o)) return 32;
  return 24;
}

uint32_t temp_mask(int bits) { return bits <= 8 ? 0x2 : bits <= 16 ? 0x4 : bits <= 24 ? 0x1000 : 0x8; }

// A label written into a table keeps "_" for every "$" of its name: the
// symbol's name changes, so every later use of the label agrees.
void table_slot(CgContext& cx, IrSymbol* label) {
  if (label && label->name && std::strchr(label->name, '$')) {
    std::string name = label->name;
    for (char& c : name)
      if (c == '$') c = '_';
    label->name = cx.pools.pool_strdup(name.c_str());
  }
  if (label) label->flags |= kTableLabel;
  use_label(label);
  CgOperand target = label_operand(label);
  gen_op(cx, op::SWBRANCH, {&target});
}

void case_value(CgContext& cx, int32_t value, int32_t bits) {
  CgOpArgs args;
  args.numbers[0] = value;
  args.numbers[1] = bits;
  gen_op(cx, op::CASEVAL, args);
}

// Compares the selector with a value; the relation carries its true and
// false jump lists. A relation decided at compile time has none, or, when
// it always holds, one JUMP as its true list.
CgOperand compare_selector(CgSelector& s, int relation, const CgOperand& selector, int32_t value) {
  CgOperand r{};
  r.block_size = relation;
  // A byte or word selector is compared with the value's own bits (a case
  // of -6 on a signed byte is the byte FAh, which an 8-bit compare takes).
  const int bits = selector_bits(selector);
  if (bits < 24) value = int32_t(uint32_t(value) & ((1u << bits) - 1));
  CgOperand v = immediate(s.cx, value);
  gen_compare(s, r, selector, v);
  if (is_constant_relation(r)) {
    const bool always = pred_true(r);
    r.true_list = r.false_list = nullptr;
    if (always) {
      gen_op(s.cx, op::JUMP, {&s.cx.placeholder_label_operand});
      patch_list_new(s, r.true_list);
    }
  }
  return r;
}

void resolve(CgSelector& s, void* list, IrSymbol* label) {
  if (list) patch_list_resolve(s, list, label_operand(label));
}

// A new label, defined here, that the list's jumps go to.
void resolve_here(CgSelector& s, void* list) {
  CgOperand l = new_label(s.cx);
  define_label(s, l);
  if (list) patch_list_resolve(s, list, l);
}

// ---------------------------------------------------------------- the tree form

struct Range {
  Range* next = nullptr;
  Range* left = nullptr;
  Range* right = nullptr;
  IrSymbol* label = nullptr;
  uint32_t lo = 0, hi = 0;
  CgCaseEntry* first = nullptr;
};

void sort_cases(CgCaseEntry*& cases) {
  // Exchange sort by unsigned value; the list normally arrives sorted.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (CgCaseEntry* c = cases; c && c->next; c = c->next)
      if (uint32_t(c->value) > uint32_t(c->next->value)) {
        std::swap(c->value, c->next->value);
        std::swap(c->label, c->next->label);
        swapped = true;
      }
  }
}

// Cases of value v join the range ending at hi when v continues it.
bool continues_range(uint32_t hi, uint32_t v) { return v == hi || v == hi + 1; }

// Neighbouring ranges merge while the cases fill at least 66 percent of
// the span they would cover together (a merged span counts its holes);
// the range at 0 never takes one ending at all ones.
bool ranges_merge(uint32_t lo, uint32_t hi, uint32_t nextLo, uint32_t nextHi) {
  if (nextHi == 0xFFFFFFFFu && lo == 0) return false;
  const uint32_t span = hi - lo + 1, nextSpan = nextHi - nextLo + 1;
  return (span + nextSpan) * 100u / (nextHi - lo + 1) >= 66u;
}

Range* build_ranges(CgContext& cx, std::vector<Range>& store, CgCaseEntry* cases, IrSymbol* defaultLabel) {
  if (defaultLabel) defaultLabel->flags |= kReferencedFromSwitch;
  for (CgCaseEntry* c = cases; c; c = c->next)
    if (c->label) c->label->flags |= kReferencedFromSwitch;
  size_t count = 0;
  for (CgCaseEntry* c = cases; c; c = c->next) ++count;
  store.reserve(count);
  Range* head = nullptr;
  Range* last = nullptr;
  for (CgCaseEntry* c = cases; c; c = c->next) {
    const uint32_t v = uint32_t(c->value);
    if (last && continues_range(last->hi, v)) {
      last->hi = v;
      continue;
    }
    Range& r = store.emplace_back();
    r.lo = r.hi = v;
    r.first = c;
    (last ? last->next : head) = &r;
    last = &r;
  }
  for (Range* r = head; r; r = r->next) {
    while (Range* n = r->next) {
      if (!ranges_merge(r->lo, r->hi, n->lo, n->hi)) break;
      r->hi = n->hi;
      r->next = n->next;
    }
  }
  for (Range* r = head; r; r = r->next) {
    if (r->lo == r->hi) {
      r->label = r->first->label;
    } else {
      CgOperand l = new_label(cx);
      r->label = l.symbol;
    }
  }
  return head;
}

Range* balance(Range* first, size_t n) {
  if (n == 0) return nullptr;
  const size_t at = n / 2;
  Range* root = first;
  for (size_t i = 0; i < at; ++i) root = root->next;
  const size_t before = n - 1 - (n - 1) / 2, after = (n - 1) / 2;
  root->left = balance(first, before);
  root->right = balance(root->next, after);
  return root;
}

struct TreeEmitter {
  CgSelector& s;
  CgContext& cx;
  const CgOperand& selector;
  IrSymbol* defaultLabel;

  // The label a subtree starts at, made when the subtree exists.
  IrSymbol* subtree_label(Range* subtree, CgOperand& entry) {
    if (!subtree) return defaultLabel;
    entry = new_label(cx);
    return entry.symbol;
  }

  void emit(Range* node, CgOperand* entry) {
    if (!node) return;
    if (entry && entry->symbol) define_label(s, *entry);
    CgOperand leftEntry{}, rightEntry{};
    if (node->lo == node->hi) {
      const uint32_t v = node->lo;
      CgOperand eq = compare_selector(s, ir::nk::EQ, selector, int32_t(v & 0xFFFFFFu) << 8 >> 8);
      const bool decided = !eq.true_list && !eq.false_list;
      resolve(s, eq.true_list, node->label);
      if (decided) jump_to(cx, defaultLabel);
      if (!node->left && !node->right) {
        resolve(s, eq.false_list, defaultLabel);
        return;
      }
      if (v != 0xFFFFFFFFu) {
        resolve_here(s, eq.false_list);
        CgOperand gt = compare_selector(s, ir::nk::UGT, selector, int32_t(v));
        resolve(s, gt.true_list, subtree_label(node->right, rightEntry));
        if (!node->left) resolve(s, gt.false_list, defaultLabel);
        else resolve_here(s, gt.false_list);
      } else if (eq.false_list) {
        resolve_here(s, eq.false_list);
      }
      emit(node->left, nullptr);
      emit(node->right, &rightEntry);
      return;
    }
    // A dense range: bounds checks, then a jump through its inline table.
    if (node->lo != 0) {
      CgOperand lt = compare_selector(s, ir::nk::ULT, selector, int32_t(node->lo));
      resolve(s, lt.true_list, subtree_label(node->left, leftEntry));
      resolve_here(s, lt.false_list);
    }
    if (node->hi != 0xFFFFFFFFu) {
      CgOperand gt = compare_selector(s, ir::nk::UGT, selector, int32_t(node->hi));
      resolve(s, gt.true_list, subtree_label(node->right, rightEntry));
      resolve_here(s, gt.false_list);
    }
    const int code = find_space(cx, sec::CODE_SECT);
    const int W = code >= 0 ? cx.spaces[code].pointerBits : 24;
    CgOperand t{};
    new_temp_register(cx, t, temp_mask(W));
    // A run of negative values on a signed selector widens it with its
    // sign: the table's index is the distance from the run's (negative)
    // start. (Below a run of values from 0 up either widening serves: the
    // bounds checks have sent the negative ones elsewhere.)
    const bool negativeRun = is_signed_type(selector) != 0 && (node->lo >> 31) != 0;
    gen_op(cx, convert_op_for_widths(W, selector_bits(selector), negativeRun), {&t, &selector});
    CgOperand p{};
    new_temp_register(cx, p, temp_mask(W));
    CgOperand three = immediate(cx, 3);
    if (!gen_multiply_by_constant(s, p, t, three)) gen_op(cx, mulu_op_for_width(W), {&p, &t, &three});
    t = p;
    CgOperand base = label_operand(node->label);
    base.value = -int32_t(node->lo * 3u);
    use_label(node->label);
    gen_op(cx, add_op_for_width(W), {&t, &t, &base});
    t.mode |= 1;  // through the register
    CgOperand j{};
    new_temp_register(cx, j, 0x1000);
    gen_op(cx, move_op_for_width(W), {&j, &t});
    gen_op(cx, op::JUMP, {&j});
    CgOperand table = label_operand(node->label);
    define_label(s, table);
    CgCaseEntry* c = node->first;
    for (uint32_t v = node->lo;; ++v) {
      while (c && uint32_t(c->value) < v) c = c->next;
      IrSymbol* target = c && uint32_t(c->value) == v ? c->label : defaultLabel;
      use_label(target);
      CgOperand slot = label_operand(target);
      gen_op(cx, op::SWBRANCH, {&slot});
      if (v == node->hi) break;
    }
    emit(node->left, &leftEntry);
    emit(node->right, &rightEntry);
  }
};

void tree_form(CgPipeline& p, const CgOperand& selectorIn, IrSymbol* defaultLabel, CgCaseEntry* cases) {
  CgContext& cx = p.cx;
  select_space(cx, sec::CODE_SECT);
  if (is_const_operand(selectorIn)) {
    const int32_t v = int32_t(uint32_t(selectorIn.value) << 8) >> 8;
    IrSymbol* target = defaultLabel;
    for (CgCaseEntry* c = cases; c; c = c->next)
      if (c->value == v) {
        target = c->label;
        break;
      }
    jump_to(cx, target);
    return;
  }
  if (!cases) {
    // Nothing to test: the switch goes to its default.
    jump_to(cx, defaultLabel);
    return;
  }
  std::vector<Range> store;
  sort_cases(cases);
  Range* ranges = build_ranges(cx, store, cases, defaultLabel);
  size_t n = 0;
  for (Range* r = ranges; r; r = r->next) ++n;
  Range* root = balance(ranges, n);

  const int bits = selector_bits(selectorIn);
  CgOperand selector{};
  new_temp_register(cx, selector, bits <= 8 ? 0x2 : bits <= 16 ? 0x4 : 0x1000);
  gen_op(cx, bits <= 8 ? op::scalarMOVE8 : bits <= 16 ? op::scalarMOVE16 : op::scalarMOVE24, {&selector, &selectorIn});
  CgOperand start = new_label(cx);
  define_label(p.s, start);
  use_label(start.symbol);
  TreeEmitter{p.s, cx, selector, defaultLabel}.emit(root, nullptr);
}

// ---------------------------------------------------------------- the table form

// One compare and branch per case, then the default.
void compare_chain(CgContext& cx, const CgOperand& selector, IrSymbol* defaultLabel, CgCaseEntry* cases) {
  const int bits = selector_bits(selector);
  const int compare = bits <= 8 ? op::scalarCMP8 : bits <= 16 ? 42 : bits <= 24 ? 65 : 88;
  for (CgCaseEntry* c = cases; c; c = c->next) {
    CgOperand v = immediate(cx, c->value, cx.int32_type);
    gen_op(cx, compare, {&selector, &v});
    CgOperand target = label_operand(c->label);
    use_label(c->label);
    gen_op(cx, op::scalarBRANCHEQ, {&target});
  }
  jump_to(cx, defaultLabel);
}

void table_form(CgPipeline& p, const CgOperand& selector, IrSymbol* defaultLabel, CgCaseEntry* cases) {
  CgContext& cx = p.cx;
  uint32_t n = 0;
  for (CgCaseEntry* c = cases; c; c = c->next) ++n;
  if (n == 0) {
    // No case: the switch goes to its default (falling into the body would
    // run statements no case reaches).
    jump_to(cx, defaultLabel);
    return;
  }
  if (n == 1 || is_int32_type(selector)) {
    if (is_const_operand(selector)) {
      IrSymbol* target = defaultLabel;
      for (CgCaseEntry* c = cases; c; c = c->next)
        if (c->value == selector.value) target = c->label;
      jump_to(cx, target);
      return;
    }
    compare_chain(cx, selector, defaultLabel, cases);
    return;
  }
  CgCaseEntry* last = cases;
  while (last->next) last = last->next;
  const uint32_t min = uint32_t(cases->value), max = uint32_t(last->value);
  const uint32_t w = max < 256 ? 1 : max > 65535 ? 3 : 2;
  bool dense = max != 0xFFFFFFFFu && max - min + 1 <= (w + 3) * n / 3 - 1;
  if (dense) {
    // Every missing value between two cases goes to the default.
    for (CgCaseEntry* c = cases; c->next; c = c->next)
      while (uint32_t(c->next->value) != uint32_t(c->value) + 1) {
        auto* hole = static_cast<CgCaseEntry*>(cx.pools.mem_alloc(sizeof(CgCaseEntry)));
        hole->value = int32_t(uint32_t(c->value) + 1);
        hole->label = defaultLabel;
        hole->next = c->next;
        c->next = hole;
        c = hole;
      }
    n = max - min + 1;
  }
  CgOperand table = new_label(cx);
  table.symbol->type = cx.int8_type;
  table.symbol->flags |= kTableLabel;
  use_label(table.symbol);
  CgOperand width = immediate(cx, int32_t(8 * w), cx.int32_type);
  CgOperand sequential = immediate(cx, dense ? 1 : 0, cx.int32_type);
  gen_op(cx, op::CASE, {&selector, &width, &sequential});
  define_label(p.s, table);
  p.switches.push_back({cx.line, table.symbol, cases, defaultLabel});
  for (CgCaseEntry* c = cases; c; c = c->next) use_label(c->label);
  use_label(defaultLabel);
  case_value(cx, int32_t(n), 16);
  if (dense) case_value(cx, int32_t(min), 24);
  for (CgCaseEntry* c = cases; c; c = c->next) {
    if (!dense) case_value(cx, c->value, int32_t(8 * w));
    table_slot(cx, c->label);
  }
  table_slot(cx, defaultLabel);
}

// ---------------------------------------------------------------- the size choice

// Optimising for size, the table form calls a search routine that the
// program then links in (some eighty to two hundred bytes), while the
// compare tree calls none. The tree is the routine's inline form: a module
// takes it while its trees together cost fewer extra bytes than the routine
// would add. The bytes of both forms are estimated here from the cases, as
// the two forms above lay them out.

// A compare of the selector with a constant and its conditional JP.
int32_t tree_compare_bytes(int bits) { return bits <= 8 ? 7 : 12; }

int32_t tree_bytes(const std::vector<std::pair<uint32_t, uint32_t>>& ranges, size_t first, size_t n, int bits) {
  if (n == 0) return 0;
  const size_t at = first + n / 2;
  const size_t before = n - 1 - (n - 1) / 2, after = (n - 1) / 2;
  const auto [lo, hi] = ranges[at];
  int32_t bytes = 0;
  if (lo == hi) {
    bytes += tree_compare_bytes(bits);
    if (n > 1 && lo != 0xFFFFFFFFu) bytes += tree_compare_bytes(bits);
  } else {
    if (lo != 0) bytes += tree_compare_bytes(bits);
    if (hi != 0xFFFFFFFFu) bytes += tree_compare_bytes(bits);
    // Widen, times three, add the table's address, load and jump; then the
    // table of 24-bit targets.
    bytes += 13 + 3 * int32_t(hi - lo + 1);
  }
  return bytes + tree_bytes(ranges, first, before, bits) + tree_bytes(ranges, at + 1, after, bits);
}

bool tree_pays_for_size(CgContext& cx, const CgOperand& selector, CgCaseEntry* cases) {
  if (!cx.sw.optSize || is_int32_type(selector)) return false;
  std::vector<uint32_t> values;
  for (CgCaseEntry* c = cases; c; c = c->next) values.push_back(uint32_t(c->value));
  // One case or none: the table form calls no routine either.
  if (values.size() < 2) return false;
  // The table form's layout (see table_form): the cases arrive sorted.
  const uint32_t n = uint32_t(values.size()), min = values.front(), max = values.back();
  const uint32_t w = max < 256 ? 1 : max > 65535 ? 3 : 2;
  const bool dense = max != 0xFFFFFFFFu && max - min + 1 <= (w + 3) * n / 3 - 1;
  const bool debug = cx.sw.debug != 0;
  const char* routine = dense    ? (debug ? "__seqcaseD" : "__seqcase")
                        : w == 1 ? (debug ? "__case8D" : "__case8")
                        : w == 2 ? (debug ? "__case16D" : "__case16")
                                 : (debug ? "__case24D" : "__case24");
  // The selector into HL, the call, the count, the minimum or the values,
  // the targets and the default.
  const int32_t table =
      2 + 4 + (debug ? 1 : 0) + 2 + (dense ? 3 + 3 * int32_t(max - min + 1) : int32_t(n * (w + 3))) + 3;
  // The tree form's ranges (see build_ranges), in unsigned order.
  std::sort(values.begin(), values.end());
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  for (uint32_t v : values) {
    if (!ranges.empty() && continues_range(ranges.back().second, v)) ranges.back().second = v;
    else ranges.emplace_back(v, v);
  }
  std::vector<std::pair<uint32_t, uint32_t>> merged;
  for (size_t i = 0; i < ranges.size(); ++i) {
    auto r = ranges[i];
    while (i + 1 < ranges.size() && ranges_merge(r.first, r.second, ranges[i + 1].first, ranges[i + 1].second)) {
      r.second = ranges[i + 1].second;
      ++i;
    }
    merged.push_back(r);
  }
  const int32_t tree = 2 + tree_bytes(merged, 0, merged.size(), selector_bits(selector));
  return expand::inline_form(cx, routine, tree - table);
}

}  // namespace

int convert_op_for_widths(int to, int from, bool extendSign) {
  if (to == from) return move_op_for_width(to);
  auto column = [](int bits) { return bits <= 8 ? 0 : bits <= 16 ? 1 : bits <= 24 ? 2 : 3; };
  if (extendSign && column(from) < column(to)) {
    static constexpr int kSigned[4][4] = {
        {0, 0, 0, 0},
        {165, 0, 0, 0},      // to 16 bits, from 8
        {166, 171, 0, 0},    // to 24, from 8 and 16
        {167, 173, 178, 0},  // to 32, from 8, 16 and 24
    };
    return kSigned[column(to)][column(from)];
  }
  static constexpr int kTable[4][4] = {
      {169, 169, 175, 180},  // to 8 bits, from 8, 16, 24, 32
      {162, 61, 176, 181},   // to 16
      {163, 170, 84, 182},   // to 24
      {164, 172, 177, 107},  // to 32
  };
  return kTable[column(to)][column(from)];
}

void gen_case_dispatch(CgPipeline& p, const CgOperand& selector, const CgOperand& defaultLabel, CgCaseEntry* cases) {
  if (!is_int32_type(selector) &&
      (p.cx.sw.optSpeed || is_const_operand(selector) || tree_pays_for_size(p.cx, selector, cases)))
    tree_form(p, selector, defaultLabel.symbol, cases);
  else table_form(p, selector, defaultLabel.symbol, cases);
}

const CgSwitchRecord* find_switch_record(const CgPipeline& p, const char* labelName) {
  if (!labelName) return nullptr;
  for (const CgSwitchRecord& r : p.switches)
    if (r.tableLabel && r.tableLabel->name &&
        std::strncmp(labelName, r.tableLabel->name, std::strlen(r.tableLabel->name)) == 0)
      return &r;
  return nullptr;
}

void free_switch_records(CgPipeline& p) { p.switches.clear(); }

}  // namespace velmora::cg
